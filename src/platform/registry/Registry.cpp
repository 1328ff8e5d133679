#include "platform/registry/Registry.h"

#include "platform/registry/RegistryStore.h"

namespace Lumetra::Platform {

TRegistryStatus IRegistry::ReadString(const QString& Key, const QString& Name, QString& Text) {
  Text.clear();
  TRegistryValue value;
  const TRegistryStatus status = ReadValue(Key, Name, value);
  if (status != TRegistryStatus::Ok) return status;
  if (!value.IsText()) return TRegistryStatus::WrongType;
  Text = value.Text();
  return TRegistryStatus::Ok;
}

bool IRegistry::WriteString(const QString& Key, const QString& Name, const QString& Text) {
  return WriteValue(Key, Name, TRegistryValue::String(Text));
}

namespace {
IRegistry* g_registry = nullptr;
}

IRegistry& Registry() {
  static TRegistryStore store;
  return g_registry ? *g_registry : store;
}

void SetRegistry(IRegistry* registry) { g_registry = registry; }

}  // namespace Lumetra::Platform
