// A compact JSON writer that keeps members in the order they are written, so that a request
// body comes out byte for byte as the service expects it. Strings escape the quotation mark,
// the backslash, the slash (as \/) and every control character; all other characters, non-ASCII
// ones included, are written as they are. Reals are written with at most 15 significant digits
// in general format, "." as decimal separator, whatever the locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace Lumetra::Ai {

class TOrderedJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object; the value follows.
  void Key(QStringView Name);
  void String(QStringView Value);
  void Boolean(bool Value);
  void Integer(qint64 Value);
  // A real in general format with at most 15 significant digits; a single-precision value is
  // widened first, so 0.1f is written 0.100000001490116. NaN and the infinities, which JSON
  // cannot hold, are written null.
  void Real(double Value);
  void Null();
  // Text already written as JSON (one whole value), put in as it is.
  void Raw(QStringView Json);

  // A member of the open object: Key and value in one call.
  void Member(QStringView Name, QStringView Value) {
    Key(Name);
    String(Value);
  }
  void Member(QStringView Name, const QString& Value) {
    Key(Name);
    String(Value);
  }
  void Member(QStringView Name, const char* Value) {
    Key(Name);
    String(QString::fromUtf8(Value));
  }
  void Member(QStringView Name, bool Value) {
    Key(Name);
    Boolean(Value);
  }
  void Member(QStringView Name, int Value) {
    Key(Name);
    Integer(Value);
  }
  void Member(QStringView Name, qint64 Value) {
    Key(Name);
    Integer(Value);
  }
  void Member(QStringView Name, float Value) {
    Key(Name);
    Real(Value);
  }
  void Member(QStringView Name, double Value) {
    Key(Name);
    Real(Value);
  }

  // What has been written so far.
  const QString& Text() const { return FText; }
  QByteArray Utf8() const { return FText.toUtf8(); }

  // `Value` as a JSON string literal, quotes included, escaped as above.
  static QString Quote(QStringView Value);
  // `Value` as a JSON number as Real writes it.
  static QString FormatReal(double Value);

 private:
  // Puts the comma between values of the open array or object.
  void BeforeValue();

  QString FText;
  // One entry per open array or object: whether it holds a value yet.
  std::vector<bool> FHasValue;
  // A member name was written and its value is still due.
  bool FAfterKey = false;
};

}  // namespace Lumetra::Ai
