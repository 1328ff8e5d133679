#include "ai/StreamRequest.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

namespace Lumetra::Ai {

TStreamRequest::TStreamRequest(QNetworkReply& Reply, int SendTimeoutMs,
                               std::optional<int> ResponseTimeoutMs)
    : FReply(Reply), FSendTimeoutMs(SendTimeoutMs), FResponseTimeoutMs(ResponseTimeoutMs) {}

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
