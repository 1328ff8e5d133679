#include "browser/bridge/functions/FilesFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "browser/AppArchive.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "platform/files/AtomicFile.h"
#include "shared/AppSettingsFile.h"

namespace Lumetra::Browser {

namespace {

QString WriteFailure(const QString& Path, const QString& Reason) {
  return QStringLiteral("Cannot write the file \"%1\": %2").arg(Path, Reason);
}

// The lines of `Contents`: each CR, LF or CR LF ends one, and a final line end adds no empty
// line.
QStringList SplitLines(const QString& Contents) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < Contents.size(); ++i) {
    const QChar c = Contents[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << Contents.mid(start, i - start);
    if (c == QLatin1Char('\r') && i + 1 < Contents.size() && Contents[i + 1] == QLatin1Char('\n'))
      ++i;
    start = i + 1;
  }
  if (start < Contents.size()) lines << Contents.mid(start);
  return lines;
}

// The UTF-8 byte order mark, then every line followed by CR LF.
QByteArray TextFileBytes(const QString& Contents) {
  QByteArray bytes("\xEF\xBB\xBF");
  for (const QString& line : SplitLines(Contents)) bytes += line.toUtf8() + "\r\n";
  return bytes;
}

QString ExtractionFailure(TAppArchiveResult Result, const QString& Entry) {
  switch (Result) {
    case TAppArchiveResult::WrongPassword:
      return QStringLiteral("The archive entry \"%1\" cannot be decrypted").arg(Entry);
    case TAppArchiveResult::CorruptEntry:
      return QStringLiteral("The archive entry \"%1\" is damaged").arg(Entry);
    default:
      return QStringLiteral("The archive cannot be read");
  }
}

}  // namespace

TBridgeAnswer TFilesFunctions::FileExists(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  return Call.Succeed(TBridgeReply::BooleanResult(QFileInfo(Call.ResolvePath(filePath)).isFile()));
}

TBridgeAnswer TFilesFunctions::DeleteFile(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  const QString path = Call.ResolvePath(filePath);
  const QFileInfo info(path);
  bool deleted = false;
  if (info.isSymLink()) {
    deleted = !info.isDir() && QFile::remove(path);
  } else if (info.isFile()) {
    // Without its owner's write right the file counts as read-only and is kept.
    deleted = info.permissions().testFlag(QFileDevice::WriteOwner) && QFile::remove(path);
  }
  return Call.Succeed(TBridgeReply::BooleanResult(deleted));
}

TBridgeAnswer TFilesFunctions::WriteTextFile(TBridgeCall& Call) {
  const QString filePath = Call.Text(u"filePath");
  if (filePath.isEmpty()) return Call.Fail(QStringLiteral("Missing filePath"));
  // Read before anything is created, so that a `contents` that is no text changes nothing.
  QString contents;
  try {
    contents = Call.Text(u"contents");
  } catch (const TBridgeMemberError& Error) {
    return Call.Fail(QString::fromUtf8(Error.what()));
  }
  const QString path = Call.ResolvePath(filePath);
  // A folder that cannot be made shows as the write's own failure.
  QDir().mkpath(QFileInfo(path).path());
  QString error;
  if (!Platform::WriteFileAtomically(path, TextFileBytes(contents), error))
    return Call.Fail(WriteFailure(path, error));
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

TBridgeAnswer TFilesFunctions::ExtractFile(TBridgeCall& Call) {
  const QString sourceFile = Call.Text(u"sourceFile");
  if (sourceFile.isEmpty()) return Call.Fail(QStringLiteral("Missing sourceFile"));
  const QString targetFile = Call.Text(u"targetFile");
  if (targetFile.isEmpty()) return Call.Fail(QStringLiteral("Missing targetFile"));

  const TAppArchive* archive = Call.Archive();
  const Shared::TAppSettings* settings = Call.Settings();
  // No separator in between: "/data/list.json" names the entry "myapp/data/list.json".
  const QString entry = (settings ? settings->DirName : QString()) + sourceFile;
  if (!archive || !archive->HasEntry(entry)) return Call.Fail(QStringLiteral("File not found"));

  // The target is made first: one that cannot be (a folder, a missing folder above it) fails,
  // whatever the entry, and nothing is written.
  Platform::TAtomicFile target(targetFile);
  QString error;
  if (!target.Open(error)) return Call.Fail(WriteFailure(targetFile, error));
  // The whole entry is read before the target changes: a damaged one leaves it as it was.
  QByteArray content;
  if (const TAppArchiveResult result = archive->Extract(entry, content);
      result != TAppArchiveResult::Success)
    return Call.Fail(ExtractionFailure(result, entry));
  if (!target.Write(content, error) || !target.Commit(error))
    return Call.Fail(WriteFailure(targetFile, error));
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace Lumetra::Browser
