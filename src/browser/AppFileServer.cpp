#include "browser/AppFileServer.h"

#include <QFile>
#include <QFileInfo>

#include "browser/AppArchive.h"
#include "shared/StrUtils.h"

namespace Lumetra::Browser {

namespace {

const QString FileScheme = QStringLiteral("file:///");

// `Text` percent-decoded, the decoded bytes read as UTF-8. Escapes that are not "%" and two
// hex digits stay as written. None when the result holds a NUL, which no file name can hold
// and which would cut the name short when it reaches the file system.
std::optional<QString> PercentDecoded(const QString& Text) {
  const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(Text.toUtf8()));
  if (decoded.contains(QChar(0))) return std::nullopt;
  return decoded;
}

std::optional<QByteArray> ReadArchiveEntry(const TAppArchive& Archive, const QString& Name) {
  QByteArray content;
  if (Archive.Extract(Name, content) != TAppArchiveResult::Success) return std::nullopt;
  return content;
}

std::optional<QByteArray> ReadDiskFile(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return std::nullopt;
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return content;
}

std::optional<QByteArray> FindContent(const TAppArchive* ExeZip, const QString& AppDirName,
                                      const QString& AppDirPath, const QString& Address,
                                      const QString& Path) {
  if (!AppDirName.isEmpty() && ExeZip) {
    if (auto content = ReadArchiveEntry(*ExeZip, AppDirName + QLatin1Char('/') + Path))
      return content;
  }
  if (auto content = ReadDiskFile(AppDirPath + Path)) return content;

  QString fullPath = Address;
  fullPath.remove(FileScheme, Qt::CaseSensitive);
  if (const auto decoded = PercentDecoded(fullPath)) {
    if (auto content = ReadDiskFile(QLatin1Char('/') + *decoded)) return content;
  }
  return std::nullopt;
}

}  // namespace

QString TAppFileServer::MIMETypeOfPath(const QString& Path) {
  const qsizetype separator =
      qMax(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char(':')));
  QString type = Shared::TStrUtils::GetFileMIMEType(Path.mid(separator + 1));
  const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    const QString extension = Path.mid(dot);
    if (extension.compare(QLatin1String(".js"), Qt::CaseInsensitive) == 0 ||
        extension.compare(QLatin1String(".mjs"), Qt::CaseInsensitive) == 0)
      type = QStringLiteral("text/javascript");
  }
  return type;
}

std::optional<TAppFileResponse> TAppFileServer::Serve(bool HandleRequests,
                                                      const TAppArchive* ExeZip,
                                                      const QString& AppDirName,
                                                      const QString& AppDirPath,
                                                      const QString& Address) {
  if (!HandleRequests) return std::nullopt;
  if (!Address.startsWith(FileScheme, Qt::CaseInsensitive)) return std::nullopt;

  QString path = Address;
  path.remove(FileScheme, Qt::CaseSensitive);
  const qsizetype query = path.indexOf(QLatin1Char('?'));
  if (query >= 0) path.truncate(query);
  const auto decoded = PercentDecoded(path);
  if (!decoded) return std::nullopt;
  path = *decoded;

  auto content = FindContent(ExeZip, AppDirName, AppDirPath, Address, path);
  if (!content) return std::nullopt;

  TAppFileResponse response;
  response.MIMEType = MIMETypeOfPath(path);
  response.Headers = QStringLiteral("Content-Type: %1; charset=utf-8").arg(response.MIMEType);
  response.Content = std::move(*content);
  return response;
}

}  // namespace Lumetra::Browser
