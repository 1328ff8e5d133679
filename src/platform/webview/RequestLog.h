// What a view remembers of its pages' requests, to tell whether a download comes from one of
// the app's own documents: the engine hands a download over without naming the document that
// started it, but every request it makes passes the view first, with its initiator.
//
// A download of an app-scheme address needs nothing here: the scheme handler answers the app's
// own documents only. A download of another address counts as the app's own when the latest
// navigation-type request of that address (a page, a frame, a link with "download") was
// started by a document of the app's origin; a request the engine names no initiator for does
// not count, since an opaque document looks the same. A blob: address counts when it belongs to the
// app's origin. A data: address makes no request: it counts only while no document of another
// origin has been seen since the main page's current document began to load (a frame of another
// origin, or any request another origin started).
#pragma once

#include <QString>
#include <QUrl>
#include <deque>

namespace Lumetra::Platform {

class TRequestLog {
 public:
  enum class TKind {
    MainFrame,  // a page's own document (or a download the page's link asks for)
    SubFrame,   // a frame's document
    Resource,   // everything else: scripts, styles, images, XHR, ...
  };

  // How many navigation-type requests are remembered; older ones are forgotten.
  static constexpr int Remembered = 32;

  // Notes one request the engine is about to make.
  void Note(const QUrl& Address, const QUrl& Initiator, TKind Kind);
  // The main page starts loading a document, and has finished (Success: the document shows).
  void MainDocumentStarting();
  void MainDocumentLoaded(bool Success);

  // Whether a download of `Address` was asked for by one of the app's own documents. Takes the
  // remembered request of that address out.
  bool IsAppDownload(const QUrl& Address);

 private:
  struct TRecord {
    QString Address;
    bool ByApp = false;
  };
  static QString Key(const QUrl& Address);

  std::deque<TRecord> FRecords;  // newest first
  long long FGeneration = 0;
  long long FLoadingGeneration = 0;
  long long FShownGeneration = 0;
  long long FForeignGeneration = -1;
};

}  // namespace Lumetra::Platform
