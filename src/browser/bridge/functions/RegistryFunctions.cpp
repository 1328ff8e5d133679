#include "browser/bridge/functions/RegistryFunctions.h"

#include <stdexcept>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/registry/Registry.h"

namespace Lumetra::Browser {

namespace {

using Platform::IRegistry;
using Platform::Registry;
using Platform::TRegistryStatus;

// A failure the call cannot answer: it ends without a reply, and the dispatcher logs the text.
[[noreturn]] void EndWithoutReply(const QString& Text) {
  throw std::runtime_error(Text.toStdString());
}

// Runs `Act` with the member `key`, or answers that it is missing.
template <typename TAct>
TBridgeAnswer WithKey(TBridgeCall& Call, TAct Act) {
  const QString key = Call.Text(u"key");
  if (key.isEmpty()) return Call.Fail(QStringLiteral("Missing registry key."));
  return Act(key);
}

// Runs `Act` with the members `key` and `name`, read in that order, or answers that the first
// of them is missing.
template <typename TAct>
TBridgeAnswer WithKeyAndName(TBridgeCall& Call, TAct Act) {
  return WithKey(Call, [&Call, &Act](const QString& Key) {
    const QString name = Call.Text(u"name");
    if (name.isEmpty()) return Call.Fail(QStringLiteral("Missing value name."));
    return Act(Key, name);
  });
}

TBridgeAnswer SucceedWith(TBridgeCall& Call, bool Value) {
  return Call.Succeed(TBridgeReply::BooleanResult(Value));
}

}  // namespace

TBridgeAnswer TRegistryFunctions::WriteValue(TBridgeCall& Call) {
  return WithKeyAndName(Call, [&Call](const QString& Key, const QString& Name) {
    const QString value = Call.Text(u"value");
    IRegistry& registry = Registry();
    if (!registry.CreateKey(Key)) return SucceedWith(Call, false);
    if (!registry.WriteString(Key, Name, value))
      EndWithoutReply(QStringLiteral("the registry refused to write the value: ") +
                      registry.LastError());
    return SucceedWith(Call, true);
  });
}

TBridgeAnswer TRegistryFunctions::ReadValue(TBridgeCall& Call) {
  return WithKeyAndName(Call, [&Call](const QString& Key, const QString& Name) {
    QString text;
    if (Registry().ReadString(Key, Name, text) == TRegistryStatus::WrongType)
      EndWithoutReply(
          QStringLiteral("the value \"%1\" of the key \"%2\" is not a text").arg(Name, Key));
    // A missing value or a key that cannot be opened reads as the empty text.
    return Call.Succeed(TBridgeReply::TextResult(text));
  });
}

TBridgeAnswer TRegistryFunctions::ValueExist(TBridgeCall& Call) {
  return WithKeyAndName(Call, [&Call](const QString& Key, const QString& Name) {
    return SucceedWith(Call, Registry().ValueExists(Key, Name));
  });
}

TBridgeAnswer TRegistryFunctions::DeleteValue(TBridgeCall& Call) {
  return WithKeyAndName(Call, [&Call](const QString& Key, const QString& Name) {
    return SucceedWith(Call, Registry().DeleteValue(Key, Name));
  });
}

TBridgeAnswer TRegistryFunctions::KeyExist(TBridgeCall& Call) {
  return WithKey(
      Call, [&Call](const QString& Key) { return SucceedWith(Call, Registry().KeyExists(Key)); });
}

TBridgeAnswer TRegistryFunctions::DeleteKey(TBridgeCall& Call) {
  return WithKey(
      Call, [&Call](const QString& Key) { return SucceedWith(Call, Registry().DeleteKey(Key)); });
}

}  // namespace Lumetra::Browser
