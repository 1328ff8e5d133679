// The type or the name of a resource: a 16-bit id or a string. Strings are compared without
// regard to case; like the system, the key keeps them in upper case.
#pragma once

#include <QString>
#include <QtGlobal>

namespace Lumetra::Platform {

class TResourceKey {
 public:
  TResourceKey() = default;
  // An integer id (MAKEINTRESOURCE).
  static TResourceKey FromId(quint16 Id);
  // A string name, kept upper-cased.
  static TResourceKey FromName(const QString& Name);

  bool IsId() const { return FIsId; }
  quint16 Id() const { return FId; }
  // The upper-cased name; empty for an id.
  const QString& Name() const { return FName; }
  // "#16" for an id, the name otherwise (for messages).
  QString ToString() const;

  // Names before ids; names in ordinal order of their upper-case code units, ids ascending:
  // the order of the entries of a resource directory.
  friend bool operator<(const TResourceKey& A, const TResourceKey& B);
  friend bool operator==(const TResourceKey& A, const TResourceKey& B) {
    return A.FIsId == B.FIsId && A.FId == B.FId && A.FName == B.FName;
  }

 private:
  bool FIsId = true;
  quint16 FId = 0;
  QString FName;
};

// Well-known resource types.
namespace ResourceType {
constexpr quint16 Icon = 3;
constexpr quint16 GroupIcon = 14;
constexpr quint16 Version = 16;
}  // namespace ResourceType

}  // namespace Lumetra::Platform
