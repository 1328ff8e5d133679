/*
 * Walks every file matching `Filter` under a folder of the source tree, takes the first capture of
 * each `Pattern` match in its UTF-8 text, and writes each capture as a seed named "src-" plus the
 * hex SHA-1 of its bytes.
 */
#include "SourceSeeds.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include "FuzzSupport.h"

namespace Lumetra::Fuzz {

int CopyQuotedSeeds(const QDir& Folder, const QString& SourceRelative, const QString& Filter,
                    const QRegularExpression& Pattern) {
  const QString root = QStringLiteral(LUMETRA_SOURCE_DIR "/") + SourceRelative;
  QDirIterator files(root, {Filter}, QDir::Files, QDirIterator::Subdirectories);
  int written = 0;
  while (files.hasNext()) {
    QFile file(files.next());
    // Files that cannot be opened are skipped without notice.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    QRegularExpressionMatchIterator matches = Pattern.globalMatch(text);
    while (matches.hasNext()) {
      const QByteArray bytes = matches.next().captured(1).toUtf8();
      const QString name =
          QStringLiteral("src-") +
          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
      // Equal captures get the same name, yet each match still adds one to the count returned.
      WriteSeed(Folder, name, bytes);
      ++written;
    }
  }
  return written;
}

}  // namespace Lumetra::Fuzz
