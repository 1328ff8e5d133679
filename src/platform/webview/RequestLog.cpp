/*
 * Records recent page and frame requests together with whether the app's origin started them. It
 * also numbers each main-document load, so that a data: download can be judged by whether a
 * foreign document appeared after the shown document began loading.
 */
#include "platform/webview/RequestLog.h"

#include "platform/webview/AppScheme.h"

namespace Lumetra::Platform {

QString TRequestLog::Key(const QUrl& Address) {
  return Address.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

void TRequestLog::Note(const QUrl& Address, const QUrl& Initiator, TKind Kind) {
  const bool foreignInitiator = !Initiator.isEmpty() && !IsAppOrigin(Initiator);
  // A foreign initiator or a foreign frame marks the current generation, even when the request is
  // a resource that is not recorded after this.
  if (foreignInitiator || (Kind == TKind::SubFrame && !IsAppAddress(Address)))
    FForeignGeneration = FGeneration;
  if (Kind == TKind::Resource) return;
  FRecords.push_front({Key(Address), IsAppOrigin(Initiator)});
  if (FRecords.size() > size_t(Remembered)) FRecords.pop_back();
}

void TRequestLog::MainDocumentStarting() { FLoadingGeneration = ++FGeneration; }

void TRequestLog::MainDocumentLoaded(bool Success) {
  if (Success) FShownGeneration = FLoadingGeneration;
}

bool TRequestLog::IsAppDownload(const QUrl& Address) {
  const QString scheme = Address.scheme().toLower();
  if (scheme == QLatin1String("blob")) return IsAppAddress(QUrl(Address.path()));
  // Example: a load starts as generation 3 and shows, so shown is 3. A later foreign frame sets
  // foreign to 3, 3 < 3 fails, and the download is refused.
  if (scheme == QLatin1String("data")) return FForeignGeneration < FShownGeneration;
  const QString key = Key(Address);
  for (auto it = FRecords.begin(); it != FRecords.end(); ++it) {
    if (it->Address != key) continue;
    const bool byApp = it->ByApp;
    // Erased so that one recorded request vouches for one download only.
    FRecords.erase(it);
    return byApp;
  }
  return false;
}

}  // namespace Lumetra::Platform
