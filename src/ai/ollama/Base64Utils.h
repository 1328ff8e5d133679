// Files attached to chat messages, as Base64 text.
#pragma once

#include <QByteArray>
#include <QString>

namespace Lumetra::Ai::Ollama {

struct TBase64Data {
  // The MIME type of the file; never sent.
  QString ContentType;
  // The file's bytes in Base64, a CR LF after every 76th character (the end included).
  QString Data;

  QString ToString() const { return Data; }
};

// The MIME type of `FileName` by its extension.
QString GetFileContentType(const QString& FileName);
// The whole file in Base64; a file that cannot be read raises Shared::TStreamError.
TBase64Data FileToBase64Data(const QString& FileName);
// `Bytes` in standard Base64 with a CR LF after every 76th character, also at the very end when
// the text fills its last line.
QString BytesToBase64Lines(const QByteArray& Bytes);

}  // namespace Lumetra::Ai::Ollama
