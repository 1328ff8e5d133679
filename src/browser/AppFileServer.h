// Answers the browser's requests for `file:///` addresses from the running app's archive or
// from disk, as a function of the browser host's settings and the request's address; the
// browser host hands the response to the engine.
//
// The address's path is the address with every "file:///" removed, cut before the first "?"
// and percent-decoded as UTF-8 (a "#" is not special; dropping fragments is the engine layer's
// part). Its "." and ".." steps are resolved and doubled "/" dropped before any lookup, so no
// spelling of ".." (a decoded "%2e%2e", "%2f") climbs out of the archive folder or the app
// folder. It is looked up, in this order:
//   1. in the archive, as the entry AppDirName + "/" + path (ASCII letter case ignored), when
//      AppDirName is not empty and an archive is given;
//   2. in the app folder, as the file AppDirPath + path (AppDirPath ends with "/"), unless the
//      path climbs above the folder;
//   3. as the absolute file "/" + the address with every "file:///" removed, percent-decoded
//      but not cut at "?", its steps resolved (this serves full paths such as the preview's
//      start page, and files the app's pages name by their full path).
// An entry or file that is found but cannot be read counts as not found there.
//
// The app's own files are the archive's entries when an archive is given (a compiled app),
// and the files inside the app folder when none is (the designer's preview). Everything else
// that is served (a file beside the program, a file the third lookup finds elsewhere) is not
// the app's own: its response says so, and the browser serves it under an origin of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/webview/WebView.h"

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
  // True for one of the app's own files (see above).
  bool FromAppFiles = true;
  // The absolute path of the disk file that was read; empty for an archive entry.
  QString FilePath;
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

  // The response as the browser engine takes it (the content type with its charset).
  static Platform::TWebResponse ToWebResponse(TAppFileResponse Response);

  // The MIME type sent for `Path`: the type of its file-name part (the text after its last
  // "\" or ":") by its extension, but "text/javascript" whenever the text from the path's last
  // "." is ".js" or ".mjs" (ASCII letter case ignored).
  static QString MIMETypeOfPath(const QString& Path);
};

}  // namespace Lumetra::Browser
