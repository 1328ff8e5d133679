// Objects whose typed properties are stored and read back by a generic walker. Each class lists
// its properties once, in declaration order, as a table of descriptors; the walkers of the
// configuration file visit that table, so adding a property is adding one line to it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace Lumetra::Shared {

class TPersistent;

enum class TPropertyKind {
  Text,           // QString; left out when empty
  ProtectedText,  // QString kept protected for the current user at rest; left out when empty
  Integer,        // 32-bit integer; always stored
  Int64,          // 64-bit integer; left out when 0
  Boolean,        // "1" or "0"; always stored
  Object,         // an owned TPersistent; left out when it would hold nothing
  Strings,        // a list of texts with its line count; always stored
};

// Where a property's value lives inside one object.
using TPropertyRef = std::variant<QString*, qint32*, qint64*, bool*, TPersistent*, QStringList*>;

struct TPropertyDescriptor {
  QString Name;
  TPropertyKind Kind;
  std::function<TPropertyRef(TPersistent&)> Get;
};

using TPropertyList = QList<TPropertyDescriptor>;

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  // The stored properties in declaration order.
  virtual const TPropertyList& Properties() const = 0;
};

namespace Detail {

inline TPropertyRef RefTo(QString& Value) { return &Value; }
inline TPropertyRef RefTo(qint32& Value) { return &Value; }
inline TPropertyRef RefTo(qint64& Value) { return &Value; }
inline TPropertyRef RefTo(bool& Value) { return &Value; }
inline TPropertyRef RefTo(QStringList& Value) { return &Value; }
template <class TObject>
requires std::is_base_of_v<TPersistent, TObject> TPropertyRef
RefTo(const std::unique_ptr<TObject>& Value) {
  return static_cast<TPersistent*>(Value.get());
}

template <class TValue>
constexpr TPropertyKind KindOf() {
  if constexpr (std::is_same_v<TValue, QString>)
    return TPropertyKind::Text;
  else if constexpr (std::is_same_v<TValue, qint32>)
    return TPropertyKind::Integer;
  else if constexpr (std::is_same_v<TValue, qint64>)
    return TPropertyKind::Int64;
  else if constexpr (std::is_same_v<TValue, bool>)
    return TPropertyKind::Boolean;
  else if constexpr (std::is_same_v<TValue, QStringList>)
    return TPropertyKind::Strings;
  else
    return TPropertyKind::Object;  // std::unique_ptr of a TPersistent
}

}  // namespace Detail

// One descriptor line: `Property("Language", &TGUIConfig::Language)`; the kind follows from the
// member's type.
template <class TOwner, class TValue>
TPropertyDescriptor Property(const char* Name, TValue TOwner::*Field) {
  static_assert(std::is_base_of_v<TPersistent, TOwner>);
  return {QString::fromLatin1(Name), Detail::KindOf<TValue>(), [Field](TPersistent& Object) {
            return Detail::RefTo(static_cast<TOwner&>(Object).*Field);
          }};
}

// A text that is stored protected for the current user and is plain in memory.
template <class TOwner>
TPropertyDescriptor ProtectedProperty(const char* Name, QString TOwner::*Field) {
  TPropertyDescriptor descriptor = Property(Name, Field);
  descriptor.Kind = TPropertyKind::ProtectedText;
  return descriptor;
}

}  // namespace Lumetra::Shared
