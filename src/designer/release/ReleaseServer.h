// The update server the designer asks for new releases: its base address, the access value of
// the installer's download, the three addresses built from them (the latest release date, the
// release history, the installer) and what each of the three answers may take. The build's
// settings give the values; a build without an update server has an empty address and asks
// nothing. A test puts its own local server in their place, with the authority that signed its
// certificate.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "designer/release/TransferLimits.h"

namespace Lumetra::Designer {

struct TReleaseServer {
  // The scheme and authority, no path ("https://host" or "https://host:port").
  QString BaseAddress;
  // Letters and digits; it appears in no log or message (see TReleaseTransfer).
  QString AccessValue;
  // Authorities trusted besides the system's, for the release requests of this process only.
  QList<QSslCertificate> ExtraCaCertificates;
  // The release date is one line, the history a text of some pages, the installer a program;
  // each may take a while on a slow line, never without end.
  TTransferLimits VersionLimits{16 * 1024, 20 * 1000};
  TTransferLimits HistoryLimits{4 * 1024 * 1024, 2 * 60 * 1000};
  TTransferLimits InstallerLimits{512 * 1024 * 1024, 60 * 60 * 1000};

  // Whether there is a server to ask (the build named one).
  bool IsSet() const { return !BaseAddress.isEmpty(); }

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
