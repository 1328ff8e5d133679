/*
 * Builds typed registry values and converts their kinds to and from the names the store file uses.
 * Each factory starts from a default value (a String with empty text, zero number and empty bytes
 * and lists) and sets only the kind and that kind's own field, so the other accessors keep
 * returning empty or 0. Both name lookups scan one shared table.
 */
#include "platform/registry/RegistryValue.h"

#include <array>
#include <utility>

namespace Lumetra::Platform {

namespace {

// Each kind appears once, so a lookup in either direction finds at most one match.
const std::array<std::pair<TRegistryValueType, const char*>, 6> TypeNames = {{
    {TRegistryValueType::String, "REG_SZ"},
    {TRegistryValueType::ExpandString, "REG_EXPAND_SZ"},
    {TRegistryValueType::DWord, "REG_DWORD"},
    {TRegistryValueType::QWord, "REG_QWORD"},
    {TRegistryValueType::Binary, "REG_BINARY"},
    {TRegistryValueType::MultiString, "REG_MULTI_SZ"},
}};

}  // namespace

// No type is set here because the default kind is already String.
TRegistryValue TRegistryValue::String(const QString& Text) {
  TRegistryValue value;
  value.FText = Text;
  return value;
}

TRegistryValue TRegistryValue::ExpandString(const QString& Text) {
  TRegistryValue value;
  value.FType = TRegistryValueType::ExpandString;
  value.FText = Text;
  return value;
}

TRegistryValue TRegistryValue::DWord(quint32 Number) {
  TRegistryValue value;
  value.FType = TRegistryValueType::DWord;
  value.FNumber = Number;
  return value;
}

TRegistryValue TRegistryValue::QWord(quint64 Number) {
  TRegistryValue value;
  value.FType = TRegistryValueType::QWord;
  value.FNumber = Number;
  return value;
}

TRegistryValue TRegistryValue::Binary(const QByteArray& Bytes) {
  TRegistryValue value;
  value.FType = TRegistryValueType::Binary;
  value.FBytes = Bytes;
  return value;
}

TRegistryValue TRegistryValue::MultiString(const QStringList& Strings) {
  TRegistryValue value;
  value.FType = TRegistryValueType::MultiString;
  value.FStrings = Strings;
  return value;
}

bool TRegistryValue::IsText() const {
  return FType == TRegistryValueType::String || FType == TRegistryValueType::ExpandString;
}

QString TRegistryValue::TypeName(TRegistryValueType Type) {
  for (const auto& [type, name] : TypeNames)
    if (type == Type) return QString::fromLatin1(name);
  return QString();
}

bool TRegistryValue::TypeFromName(const QString& Name, TRegistryValueType& Type) {
  for (const auto& [type, name] : TypeNames) {
    // The comparison is case-sensitive, so "reg_sz" is not a known name.
    if (Name == QLatin1String(name)) {
      Type = type;
      return true;
    }
  }
  // Type keeps whatever it held before when no name matches.
  return false;
}

}  // namespace Lumetra::Platform
