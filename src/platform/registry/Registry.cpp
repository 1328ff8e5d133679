/*
 * Adds IRegistry's two string helpers, built only on the virtual ReadValue and WriteValue, plus
 * the process-wide registry accessor, which gives a TRegistryStore unless another registry has
 * been put into the shared slot.
 */
#include "platform/registry/Registry.h"

#include "platform/ServiceSlot.h"
#include "platform/registry/RegistryStore.h"

namespace Lumetra::Platform {

TRegistryStatus IRegistry::ReadString(const QString& Key, const QString& Name, QString& Text) {
  // Cleared first, so every non-Ok result, including WrongType from a value of another kind,
  // leaves Text empty.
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

using RegistrySlot = TServiceSlot<IRegistry, TRegistryStore>;

IRegistry& Registry() { return RegistrySlot::Current(); }

void SetRegistry(IRegistry* registry) { RegistrySlot::Replace(registry); }

}  // namespace Lumetra::Platform
