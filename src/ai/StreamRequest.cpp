#include "ai/StreamRequest.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

namespace Lumetra::Ai {

TStreamRequest::TStreamRequest(QNetworkReply& Reply, int SendTimeoutMs,
                               std::optional<int> ResponseTimeoutMs)
    : FReply(Reply), FSendTimeoutMs(SendTimeoutMs), FResponseTimeoutMs(ResponseTimeoutMs) {
  LimitReadBuffer();
  // The reply starts its transfer from a call it has queued when it was posted; this one,
  // queued after it, passes the size on before any of the answer can have come.
  QMetaObject::invokeMethod(
      &FLoop, [this] { LimitReadBuffer(); }, Qt::QueuedConnection);
}

TStreamRequest::~TStreamRequest() = default;

void TStreamRequest::Run() {
  Connect();
  FSendTimer.start(FSendTimeoutMs);
  if (FReply.isRunning()) FLoop.exec();
  FSendTimer.stop();
  FResponseTimer.stop();
  // The reply may outlive this object; its last signals must not reach it.
  QObject::disconnect(&FReply, nullptr, &FLoop, nullptr);
  // An answer that ended by itself: what is left in the reply.
  if (!FStopped) Deliver();
  if (FFailure) std::rethrow_exception(FFailure);
}

void TStreamRequest::Connect() {
  FSendTimer.setSingleShot(true);
  FResponseTimer.setSingleShot(true);
  QObject::connect(&FSendTimer, &QTimer::timeout, &FLoop, [this] {
    FSendTimedOut = true;
    Stop();
  });
  QObject::connect(&FResponseTimer, &QTimer::timeout, &FLoop, [this] {
    FResponseTimedOut = true;
    Stop();
  });
  QObject::connect(&FReply, &QNetworkReply::requestSent, &FLoop, [this] {
    LimitReadBuffer();
    FSendTimer.stop();
    RestartResponseTimer();
  });
  QObject::connect(&FReply, &QNetworkReply::metaDataChanged, &FLoop, [this] {
    FSendTimer.stop();
    RestartResponseTimer();
    FHeadPending = true;
    Deliver();
  });
  QObject::connect(&FReply, &QNetworkReply::readyRead, &FLoop, [this] { Deliver(); });
  QObject::connect(&FReply, &QNetworkReply::finished, &FLoop, [this] {
    FSendTimer.stop();
    FResponseTimer.stop();
    FLoop.quit();
  });
}

void TStreamRequest::Deliver() {
  // What arrives while the subclass runs (it may process events) is left to the hand-over
  // already on the stack, which reads on until nothing is left.
  if (FDelivering) return;
  FDelivering = true;
  try {
    while (!FStopped) {
      if (std::exchange(FHeadPending, false)) {
        HeadReceived();
        continue;
      }
      if (FReply.bytesAvailable() <= 0) break;
      RestartResponseTimer();
      Receive(FReply.readAll());
    }
  } catch (...) {
    FFailure = std::current_exception();
    Stop();
  }
  FDelivering = false;
}

void TStreamRequest::LimitReadBuffer() {
  // The transport reads no more from the connection while this much waits in the reply. It
  // learns the size only once its transfer has started (a size set before is not passed on):
  // it is told again from the event loop, right after that start, and once the request has
  // gone, in case the start came later.
  FReply.setReadBufferSize(MaxReadBytes);
}

void TStreamRequest::RestartResponseTimer() {
  if (FResponseTimeoutMs && !FStopped) FResponseTimer.start(*FResponseTimeoutMs);
}

void TStreamRequest::Stop() {
  if (FStopped) return;
  FStopped = true;
  FSendTimer.stop();
  FResponseTimer.stop();
  if (FReply.isRunning()) FReply.abort();
  if (FLoop.isRunning()) FLoop.quit();
}

int TStreamRequest::Status() const {
  return FReply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString TStreamRequest::StatusText() const {
  return QStringLiteral("HTTP %1 %2")
      .arg(Status())
      .arg(FReply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

}  // namespace Lumetra::Ai
