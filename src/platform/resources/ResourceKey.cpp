#include "platform/resources/ResourceKey.h"

namespace Lumetra::Platform {

TResourceKey TResourceKey::FromId(quint16 Id) {
  TResourceKey key;
  key.FId = Id;
  return key;
}

TResourceKey TResourceKey::FromName(const QString& Name) {
  TResourceKey key;
  key.FIsId = false;
  // Simple per-unit case mapping: the length of the name never changes.
  key.FName.resize(Name.size());
  for (qsizetype i = 0; i < Name.size(); ++i) key.FName[i] = Name[i].toUpper();
  return key;
}

QString TResourceKey::ToString() const { return FIsId ? QStringLiteral("#%1").arg(FId) : FName; }

bool operator<(const TResourceKey& A, const TResourceKey& B) {
  if (A.FIsId != B.FIsId) return !A.FIsId;
  if (A.FIsId) return A.FId < B.FId;
  return A.FName < B.FName;  // ordinal comparison of UTF-16 code units
}

}  // namespace Lumetra::Platform
