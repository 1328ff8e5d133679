// The version information of an executable (the version resource, type 16 name 1) and queries
// on it: the stand-ins of asking a file for its version information and querying a value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/resources/ResourceSection.h"

namespace Lumetra::Platform {

class TVersionInfo {
 public:
  TVersionInfo() = delete;

  // The size of the file's version resource, found in the language a neutral lookup picks (so
  // a neutral-language block wins over the others); 0 when the file has none or cannot be read.
  static quint32 GetFileVersionInfoSize(const QString& FileName, const IResourceSection& Section);
  // Exactly the bytes of that resource; false when there is none.
  static bool GetFileVersionInfo(const QString& FileName, const IResourceSection& Section,
                                 QByteArray& Data);

  // Finds `SubBlock` in a version block: "\" for the fixed part, "\VarFileInfo\Translation",
  // "\StringFileInfo\040904E4\CompanyName". Path components are matched without regard to
  // case. On success `Offset` is the value's place in `Block` and `Length` its length: in
  // characters (with the terminating NUL) for a text value, in bytes otherwise. A malformed
  // node, or a value that does not lie inside its node, is not found.
  // `Bytes`, when given, receives the size in bytes of the value as checked to lie inside its
  // node: 2 x Length for a text value, Length otherwise. A caller that writes into the value
  // stays inside those bytes; the unit of Length alone depends on the node's type.
  static bool VerQueryValue(const QByteArray& Block, const QString& SubBlock, qsizetype& Offset,
                            quint32& Length, quint32* Bytes = nullptr);
};

}  // namespace Lumetra::Platform
