// The custom scheme the engine serves the app's files through. Its addresses have a fixed
// host, so relative links resolve inside it: kvo-app://app/<path> stands for file:///<path>.
//
// Two hosts, two origins. kvo-app://app holds the app's own documents and files only (the
// archive's entries, or the app folder in the designer's preview); it is the one origin that
// gets the bridge and the permissions. Any other local file a page is served (a file the user
// picked, a file beside the program) lives under kvo-app://local/<absolute path>: an origin of
// its own, so such a document is never same-origin with the app's pages and the engine keeps
// it away from them.
#pragma once

#include <QString>
#include <QUrl>

namespace Lumetra::Platform {

inline constexpr char AppSchemeName[] = "kvo-app";
inline constexpr char AppSchemeHost[] = "app";
inline constexpr char AppSchemeLocalHost[] = "local";

// "kvo-app://app": the origin of the app's own documents.
QString AppOrigin();
// True when `Origin` (a document's or a request initiator's origin, with or without a final
// "/") is AppOrigin().
bool IsAppOrigin(const QUrl& Origin);
// True for the initiator of a request that may be answered with the app's files or other
// local files: the app's own documents, or nobody (the host's own navigation, or the engine's
// history). A request started by any other document, an opaque one ("null") included, is not.
bool IsAppInitiator(const QUrl& Initiator);
// A JavaScript expression, true in the documents that have the page messaging and the host's
// page scripts: the app's own documents (its origin) and local `file:` documents. A remote
// page, a local file served under the app scheme's local host, a `data:` or blank document is
// none of them. The document's `window.location` cannot be redefined by its scripts.
QString MessagingDocumentCondition();
// "scheme://host[:port]" of an address ("null" for one that has no origin).
QString OriginOf(const QUrl& Address);

// Makes the scheme known to the engine (secure, host syntax). A program that shows web pages
// calls it first thing in main, before its application object exists; later calls do nothing.
void RegisterAppScheme();

// Everything the engine needs before the application object exists: the shared graphics
// contexts it asks for, and the app scheme. Programs and tests that show web pages call this
// first thing in main.
void PrepareWebEngine();

// True for an address that begins with "file:///" (ASCII letter case ignored).
bool IsFileAddress(const QUrl& Address);
// True for an address of the app's own documents: the app scheme with its host "app".
bool IsAppAddress(const QUrl& Address);
// True for an address of the app scheme's local host (kvo-app://local/<absolute path>).
bool IsLocalFileAddress(const QUrl& Address);
// kvo-app://local/<FilePath> for the absolute path of a local file.
QUrl LocalFileAddress(const QString& FilePath);

// file:///<path> -> kvo-app://app/<path>, keeping the path's escapes, query and fragment.
// Any other address comes back unchanged.
QUrl FileAddressToAppAddress(const QUrl& Address);
// kvo-app://app/<path> and kvo-app://local/<path> -> file:///<path>, keeping escapes, query
// and fragment. Any other address comes back unchanged.
QUrl AppAddressToFileAddress(const QUrl& Address);

}  // namespace Lumetra::Platform
