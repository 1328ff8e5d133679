// fetch() for the app's own addresses. The engine's fetch() refuses every address of a custom
// scheme, while its XMLHttpRequest reaches them; pages and their dedicated workers expect
// fetch() as a browser gives it. A script replaces fetch() in every document and dedicated
// worker of the app scheme: an address that resolves to the app scheme (a relative one in an
// app document, "kvo-app://...", or "file:///..." that the view maps to the scheme) is fetched
// through XMLHttpRequest and answered with a real Response; every other address goes to the
// engine's own fetch() unchanged.
//
// The script goes through the same requests as any XMLHttpRequest of the document, so the
// origin rule of the scheme holds as before: it is installed only in documents of the app
// scheme, and the scheme handler still answers only the app's own documents.
//
// Workers run no document scripts: the interceptor marks the requests of a dedicated worker's
// scripts (its main script and, for a module worker, the modules it imports), and the scheme
// handler puts the script in front of what it serves for them.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class QWebEngineProfile;
class QWebEngineUrlRequestInfo;

namespace Lumetra::Platform {

// The script, on one line (it is put in front of the first line of a worker's script, whose
// line numbers stay as they were).
QString FetchShimScript();

// Runs FetchShimScript() in the main world of every document and frame of `Profile`'s pages,
// at document creation, before the scripts added after it.
void InstallFetchShim(QWebEngineProfile& Profile);

// Marks `Info` when it is a request for a dedicated worker's script.
void MarkWorkerScriptRequest(QWebEngineUrlRequestInfo& Info);
// True for the request headers of a request that MarkWorkerScriptRequest marked; a page
// cannot send the mark itself.
bool IsWorkerScriptRequest(const QMap<QByteArray, QByteArray>& RequestHeaders);

// `Script` (a worker's script as served) with FetchShimScript() in front, on its first line.
// A byte order mark stays first; a script that begins in strict mode still does.
QByteArray WithFetchShim(const QByteArray& Script);

}  // namespace Lumetra::Platform
