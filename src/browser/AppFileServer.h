// Answers the browser's requests for `file:///` addresses from the running app's archive or
// from disk, as a function of the browser host's settings and the request's address; the
// browser host hands the response to the engine.
//
// The address's path is the address with every "file:///" removed, cut before the first "?"
// and percent-decoded as UTF-8 (a "#" is not special; dropping fragments is the engine layer's
// part). It is looked up, in this order:
//   1. in the archive, as the entry AppDirName + "/" + path (ASCII letter case ignored), when
//      AppDirName is not empty and an archive is given;
//   2. in the app folder, as the file AppDirPath + path (AppDirPath ends with "/");
//   3. as the absolute file "/" + the address with every "file:///" removed, percent-decoded
//      but not cut at "?" (this serves full paths such as the preview's start page).
// An entry or file that is found but cannot be read counts as not found there.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Lumetra::Browser {

class TAppArchive;

// What the browser is answered with.
struct TAppFileResponse {
  int StatusCode = 200;
  QString ReasonPhrase = QStringLiteral("OK");
  QString MIMEType;
  // The one header line: "Content-Type: <MIMEType>; charset=utf-8".
  QString Headers;
  // The whole file, owned by the response.
  QByteArray Content;
};

class TAppFileServer {
 public:
  TAppFileServer() = delete;

  // The response for a request of `Address`, or none when the browser is to go on with the
  // request by itself: when `HandleRequests` is false, when the address does not begin with
  // "file:///" (ASCII letter case ignored), and when no lookup finds the file. `ExeZip` may be
  // null (no archive). Every request reads its entry or file again; nothing is cached.
  static std::optional<TAppFileResponse> Serve(bool HandleRequests, const TAppArchive* ExeZip,
                                               const QString& AppDirName, const QString& AppDirPath,
                                               const QString& Address);

  // The MIME type sent for `Path`: the type of its file-name part (the text after its last
  // "\" or ":") by its extension, but "text/javascript" whenever the text from the path's last
  // "." is ".js" or ".mjs" (ASCII letter case ignored).
  static QString MIMETypeOfPath(const QString& Path);
};

}  // namespace Lumetra::Browser
