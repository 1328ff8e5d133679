// The handlers of kvo.base64.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TBase64Functions {
 public:
  TBase64Functions() = delete;

  // kvo.base64.decodeToFile({filePath, contents}): resolves `filePath` (required: "Missing
  // filePath") by the relative-path rule, creates its missing parent folders, decodes
  // `contents` (empty when not given: the file is then empty) and replaces the file with the
  // bytes. True. Contents that are not a text (an array or an object) or not valid Base64, and
  // a file that cannot be written, are failures with the reason as their text.
  //
  // The file is replaced atomically: a write that fails leaves an existing file whole and a
  // new one uncreated, where writing in place would leave it cut short.
  static TBridgeAnswer DecodeToFile(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
