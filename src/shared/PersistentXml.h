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
    Read,           // the document was applied to the object
    NotWellFormed,  // not well-formed XML: the object is untouched
    NoObject,       // no element named `ClassName` below the document element: untouched
    Refused,        // beyond the reader's bounds (elements nested deeper than MaxDepth, a list
                    // line at an index of MaxListLines or more, more characters of text than
                    // the document has bytes, as entities it declares can give): untouched
  };

  // What a read held in memory, for callers that watch the reader's bounds.
  struct TReadFootprint {
    qint64 TextChars = 0;  // characters of text the parsed document held
  };

  // Parses the whole document first and applies it only when it is well-formed and within the
  // bounds. Names are compared without regard to case; unknown elements are ignored. A missing
  // object or list element leaves its value alone; a missing text element empties the text; a
  // missing 64-bit integer reads as 0; a missing integer or boolean, or one that does not parse
  // (booleans: "1", "true", "0", "false"), keeps its value. An element's text is all the text
  // inside it, that of nested elements included. A list takes Count lines (0 when Count is
  // missing or no number), each from its element "l" + i when present; lines past the last
  // present element are kept only up to MaxTrailingEmptyLines, so a damaged Count allocates
  // nothing large. A protected text that does not open is taken as it stands. The text held
  // while reading is that of the document once, however deep its elements nest, and never more
  // characters than the document has bytes.
  static TReadResult Read(const QByteArray& Document, const QString& ClassName, TPersistent& Object,
                          TReadFootprint* Footprint = nullptr);

  static constexpr qint64 MaxTrailingEmptyLines = 1024;
  // Far above what any stored object needs; a hostile file's nesting would otherwise exhaust the
  // stack when its tree is freed.
  static constexpr qint64 MaxDepth = 256;
  // A list line at a huge index would make the list that long: such a file is refused.
  static constexpr qint64 MaxListLines = 65536;
};

}  // namespace Lumetra::Shared
