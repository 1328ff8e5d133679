// One typed value of the per-user registry store.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Lumetra::Platform {

// The value kinds the store keeps, with the names they carry in the store file.
enum class TRegistryValueType {
  String,        // "REG_SZ": a text
  ExpandString,  // "REG_EXPAND_SZ": a text holding %VARIABLE% references, stored unexpanded
  DWord,         // "REG_DWORD": an unsigned 32-bit integer
  QWord,         // "REG_QWORD": an unsigned 64-bit integer
  Binary,        // "REG_BINARY": bytes
  MultiString,   // "REG_MULTI_SZ": a list of texts
};

class TRegistryValue {
 public:
  // An empty string value.
  TRegistryValue() = default;

  static TRegistryValue String(const QString& Text);
  static TRegistryValue ExpandString(const QString& Text);
  static TRegistryValue DWord(quint32 Number);
  static TRegistryValue QWord(quint64 Number);
  static TRegistryValue Binary(const QByteArray& Bytes);
  static TRegistryValue MultiString(const QStringList& Strings);

  TRegistryValueType Type() const { return FType; }
  // True for String and ExpandString.
  bool IsText() const;
  // The text of a String or ExpandString value; empty for the other kinds.
  const QString& Text() const { return FText; }
  // The number of a DWord or QWord value; 0 for the other kinds.
  quint64 Number() const { return FNumber; }
  // The bytes of a Binary value; empty for the other kinds.
  const QByteArray& Bytes() const { return FBytes; }
  // The texts of a MultiString value; empty for the other kinds.
  const QStringList& Strings() const { return FStrings; }

  bool operator==(const TRegistryValue& Other) const = default;

  // The kind's name in the store file ("REG_SZ", ...), and the kind of such a name.
  static QString TypeName(TRegistryValueType Type);
  static bool TypeFromName(const QString& Name, TRegistryValueType& Type);

 private:
  TRegistryValueType FType = TRegistryValueType::String;
  QString FText;
  quint64 FNumber = 0;
  QByteArray FBytes;
  QStringList FStrings;
};

}  // namespace Lumetra::Platform
