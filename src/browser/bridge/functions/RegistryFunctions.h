// The handlers of kvo.registry: string values in the current user's registry (the store of
// platform/registry/Registry.h), in both modes.
//
// `key` is a key path with backslashes ("Software\MyApp\Settings"), `name` a value's name. The
// required members are read in that order and the first one missing (absent, null or empty)
// answers its failure: "Missing registry key.", then "Missing value name.". A key that cannot
// be opened (absent, or an invalid path) reads as false or as the empty text. Two failures end
// the call without a reply: a value that is not a text (a number, bytes, a list of texts) being
// read, and a write the store refuses after the key was opened.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TRegistryFunctions {
 public:
  TRegistryFunctions() = delete;

  // kvo.registry.writeValue({key, name, value}): opens the key, creating it and its missing
  // parents, and writes `value` (empty when not given) as a string value, replacing a value of
  // that name whatever its kind. True; false when the key cannot be opened or created.
  static TBridgeAnswer WriteValue(TBridgeCall& Call);
  // kvo.registry.readValue({key, name}): the stored text of a string or expandable string
  // value (never expanded); the empty text for a missing value or a key that cannot be opened.
  static TBridgeAnswer ReadValue(TBridgeCall& Call);
  // kvo.registry.valueExist({key, name}): whether the key exists and holds that value.
  static TBridgeAnswer ValueExist(TBridgeCall& Call);
  // kvo.registry.deleteValue({key, name}): whether the value existed and was deleted.
  static TBridgeAnswer DeleteValue(TBridgeCall& Call);
  // kvo.registry.keyExist({key}): whether the key exists.
  static TBridgeAnswer KeyExist(TBridgeCall& Call);
  // kvo.registry.deleteKey({key}): deletes the key with all its subkeys and values; whether it
  // existed and is gone (the root key is never deleted).
  static TBridgeAnswer DeleteKey(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
