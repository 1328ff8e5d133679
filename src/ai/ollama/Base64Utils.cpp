/*
 * Turns a file into Base64 text for a chat message's images, paired with its MIME type.
 * FileToBase64Data reads the whole file, raising Shared::TStreamError on a failed open or read,
 * then hands the bytes to BytesToBase64Lines.
 */
#include "ai/ollama/Base64Utils.h"

#include <QFile>

#include "shared/StrUtils.h"
#include "shared/StreamError.h"

namespace Lumetra::Ai::Ollama {

namespace {
// The MIME line length.
constexpr qsizetype Base64LineLength = 76;
}  // namespace

QString GetFileContentType(const QString& FileName) {
  return Shared::TStrUtils::GetFileMIMEType(FileName);
}

QString BytesToBase64Lines(const QByteArray& Bytes) {
  const QByteArray base64 = Bytes.toBase64();
  QByteArray lines;
  lines.reserve(base64.size() + (base64.size() / Base64LineLength + 1) * 2);
  // Example: 58 bytes give 80 characters, which become one full line of 76 with its CR LF and then
  // 4 characters without one; empty bytes give an empty string.
  for (qsizetype start = 0; start < base64.size(); start += Base64LineLength) {
    const QByteArray line = base64.mid(start, Base64LineLength);
    lines += line;
    if (line.size() == Base64LineLength) lines += "\r\n";
  }
  return QString::fromLatin1(lines);
}

TBase64Data FileToBase64Data(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Shared::TStreamError(
        QStringLiteral("Cannot open the file \"%1\": %2").arg(FileName, file.errorString()),
        FileName);
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw Shared::TStreamError(
        QStringLiteral("Cannot read the file \"%1\": %2").arg(FileName, file.errorString()),
        FileName);
  return {GetFileContentType(FileName), BytesToBase64Lines(bytes)};
}

}  // namespace Lumetra::Ai::Ollama
