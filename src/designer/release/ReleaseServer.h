// The update server the designer asks for new releases: its base address, the access value of
// the installer's download and the three addresses built from them (the latest release date,
// the release history, the installer). The build's settings give the values; a test puts its
// own local server in their place, with the authority that signed its certificate.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace Lumetra::Designer {

struct TReleaseServer {
  // The scheme and authority, no path ("https://host" or "https://host:port").
  QString BaseAddress;
  // Letters and digits; it appears in no log or message (see TReleaseTransfer).
  QString AccessValue;
  // Authorities trusted besides the system's, for the release requests of this process only.
  QList<QSslCertificate> ExtraCaCertificates;

  static constexpr const char* VersionPath =
      "/Tolp/Sites/Main/Views/Data/Ostrand/Lumetra/Version.txt";
  static constexpr const char* HistoryPath =
      "/Tolp/Sites/Main/Views/Data/Ostrand/Lumetra/History.txt";
  static constexpr const char* DownloadPath = "/getfile/";
  static constexpr const char* InstallerName = "Lumetra64.exe";

  QUrl VersionUrl() const;
  QUrl HistoryUrl() const;
  // DownloadPath with "?f=Lumetra64.exe&p=" and the access value.
  QUrl DownloadUrl() const;

  // The server in use: the build's, unless Use put another in place.
  static const TReleaseServer& Current();
  // Puts `Server` in place of the build's (tests: a local server and its authority).
  static void Use(const TReleaseServer& Server);
  // Back to the build's server.
  static void UseBuiltIn();
};

}  // namespace Lumetra::Designer
