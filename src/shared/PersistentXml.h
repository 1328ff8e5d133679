// The XML form of a TPersistent tree: a document element `data` with PropFormat="node" holding
// one element named after the object's class, and in it one element per property, written and
// read by walking the descriptor tables.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "shared/Persistent.h"

namespace Lumetra::Shared {

class TPersistentXml {
 public:
  TPersistentXml() = delete;

  // The whole document as bytes (UTF-8 with byte-order mark, no declaration, two spaces of
  // indentation, CR LF). Per property: texts are left out when empty, 64-bit integers when 0,
  // objects when they would hold nothing; integers and booleans ("1", "0") are always written;
  // a list is an element with Count and an element "l" + i for every non-empty line i. A list
  // or object element with no children is written as one empty element (`<Name Count="0" />`).
  // Characters that XML cannot carry are left out of texts. Nothing, with `Error` set, when a
  // protected text cannot be protected.
  static std::optional<QByteArray> Write(const QString& ClassName, const TPersistent& Object,
                                         QString* Error = nullptr);

  enum class TReadResult {
    rrRead,          // the document was applied to the object
    rrNotWellFormed, // not well-formed XML: the object is untouched
    rrNoObject,      // no element named `ClassName` below the document element: untouched
  };

  // Parses the whole document first and applies it only when it is well-formed. Names are
  // compared without regard to case; unknown elements are ignored. A missing object or list
  // element leaves its value alone; a missing text element empties the text; a missing 64-bit
  // integer reads as 0; a missing integer or boolean, or one that does not parse (booleans:
  // "1", "true", "0", "false"), keeps its value. A list takes Count lines (0 when Count is
  // missing or no number), each from its element "l" + i when present; lines past the last
  // present element are kept only up to MaxTrailingEmptyLines, so a damaged Count allocates
  // nothing large. A protected text that does not open is taken as it stands.
  static TReadResult Read(const QByteArray& Document, const QString& ClassName, TPersistent& Object);

  static constexpr qint64 MaxTrailingEmptyLines = 1024;
};

}  // namespace Lumetra::Shared
