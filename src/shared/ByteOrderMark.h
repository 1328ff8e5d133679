// The byte-order marks that open the text files the system reads and writes: UTF-8 (project
// files, configuration, catalogs, page scripts) and UTF-16 (the app settings file). One place
// spells the marks; readers detect or skip them here and writers put them first from here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Lumetra::Shared {

enum class TTextEncoding {
  Unmarked,  // no byte-order mark
  Utf8,      // EF BB BF
  Utf16LE,   // FF FE
  Utf16BE,   // FE FF
};

// The encoding the mark at the start of `Bytes` names.
TTextEncoding ByteOrderMarkOf(QByteArrayView Bytes);

// The mark of `Encoding` (no bytes for Unmarked), for a writer to start with.
QByteArray ByteOrderMark(TTextEncoding Encoding);

// `Bytes` after one leading UTF-8 mark; `Bytes` as they are when there is none.
QByteArrayView WithoutUtf8ByteOrderMark(QByteArrayView Bytes);

}  // namespace Lumetra::Shared
