/*
 * Builds the server's addresses and picks the server in use. A server set by Use wins until
 * UseBuiltIn clears it; otherwise it is the one from the build's settings. Both live in
 * function-local statics, so each is created on first use.
 */
#include "designer/release/ReleaseServer.h"

#include <optional>

#include "BuildSettings.h"

namespace Lumetra::Designer {

namespace {

std::optional<TReleaseServer>& Replacement() {
  static std::optional<TReleaseServer> server;
  return server;
}

const TReleaseServer& BuiltIn() {
  static const TReleaseServer server{QString::fromUtf8(Shared::BuildSettings::UpdateServer),
                                     QString::fromUtf8(Shared::BuildSettings::DownloadAccess),
                                     {}};
  return server;
}

QUrl At(const QString& BaseAddress, const char* Path) {
  // StrictMode makes a malformed address an invalid URL instead of one repaired by tolerant
  // parsing.
  return QUrl(BaseAddress + QLatin1String(Path), QUrl::StrictMode);
}

}  // namespace

QUrl TReleaseServer::VersionUrl() const { return At(BaseAddress, VersionPath); }

QUrl TReleaseServer::HistoryUrl() const { return At(BaseAddress, HistoryPath); }

QUrl TReleaseServer::DownloadUrl() const {
  QUrl url = At(BaseAddress, DownloadPath);
  // With the access value abc12, the query becomes f=Lumetra64.exe&p=abc12 after the download
  // path.
  url.setQuery(QStringLiteral("f=%1&p=%2").arg(QLatin1String(InstallerName), AccessValue));
  return url;
}

const TReleaseServer& TReleaseServer::Current() {
  return Replacement() ? *Replacement() : BuiltIn();
}

void TReleaseServer::Use(const TReleaseServer& Server) { Replacement() = Server; }

void TReleaseServer::UseBuiltIn() { Replacement().reset(); }

}  // namespace Lumetra::Designer
