#include "browser/AppFileServer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "browser/AppArchive.h"
#include "shared/AppArchiveLayout.h"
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

// `Path` with its "." and ".." steps resolved and empty steps dropped, read from `Path`'s
// start; none when a ".." would climb above that start. A path that begins with "/" starts at
// the root, above which ".." stays (as the file system has it).
std::optional<QString> ResolvedSteps(const QString& Path) {
  const bool absolute = Path.startsWith(QLatin1Char('/'));
  QStringList steps;
  for (const QString& step : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (step == QLatin1String(".")) continue;
    if (step == QLatin1String("..")) {
      if (!steps.isEmpty())
        steps.removeLast();
      else if (!absolute)
        return std::nullopt;
      continue;
    }
    steps.append(step);
  }
  return (absolute ? QStringLiteral("/") : QString()) + steps.join(QLatin1Char('/'));
}

// True when `FilePath` (resolved, absolute) lies inside the folder `Folder`.
bool IsInsideFolder(const QString& FilePath, const QString& Folder) {
  const std::optional<QString> folder = ResolvedSteps(Folder);
  if (!folder || folder->isEmpty()) return false;
  const QString prefix = folder->endsWith(QLatin1Char('/')) ? *folder : *folder + QLatin1Char('/');
  return FilePath.startsWith(prefix);
}

struct TFound {
  QByteArray Content;
  QString FilePath;  // empty for an archive entry
};

std::optional<QByteArray> ReadArchiveEntry(const TAppArchive& Archive, const QString& Name) {
  QByteArray content;
  if (Archive.Extract(Name, content) != TAppArchiveResult::Success) return std::nullopt;
  return content;
}

std::optional<TFound> ReadDiskFile(const QString& Path) {
  if (!QFileInfo(Path).isFile()) return std::nullopt;
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return TFound{std::move(content), Path};
}

std::optional<TFound> FindContent(const TAppArchive* ExeZip, const QString& AppDirName,
                                  const QString& AppDirPath, const QString& Address,
                                  const QString& Path) {
  if (const std::optional<QString> inside = ResolvedSteps(Path)) {
    if (!AppDirName.isEmpty() && ExeZip) {
      if (auto content = ReadArchiveEntry(
              *ExeZip, Shared::TAppArchiveLayout::AppFileEntry(AppDirName, *inside)))
        return TFound{std::move(*content), QString()};
    }
    if (!inside->isEmpty()) {
      if (auto found = ReadDiskFile(AppDirPath + *inside)) return found;
    }
  }

  QString fullPath = Address;
  fullPath.remove(FileScheme, Qt::CaseSensitive);
  if (const auto decoded = PercentDecoded(fullPath)) {
    if (const auto resolved = ResolvedSteps(QLatin1Char('/') + *decoded))
      if (auto found = ReadDiskFile(*resolved)) return found;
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

Platform::TWebResponse TAppFileServer::ToWebResponse(TAppFileResponse Response) {
  Platform::TWebResponse web;
  web.MIMEType = Response.MIMEType + QStringLiteral("; charset=utf-8");
  web.Content = std::move(Response.Content);
  web.FromAppFiles = Response.FromAppFiles;
  web.FilePath = std::move(Response.FilePath);
  return web;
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

  std::optional<TFound> found = FindContent(ExeZip, AppDirName, AppDirPath, Address, path);
  if (!found) return std::nullopt;

  TAppFileResponse response;
  response.MIMEType = MIMETypeOfPath(path);
  response.Headers = QStringLiteral("Content-Type: %1; charset=utf-8").arg(response.MIMEType);
  response.Content = std::move(found->Content);
  response.FilePath = found->FilePath;
  // A compiled app's own files are its archive's; the preview's are its folder's.
  response.FromAppFiles =
      ExeZip ? response.FilePath.isEmpty() : IsInsideFolder(response.FilePath, AppDirPath);
  return response;
}

}  // namespace Lumetra::Browser
