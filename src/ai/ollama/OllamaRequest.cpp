#include "ai/ollama/OllamaRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QUrl>
#include <optional>

#include "ai/StreamLineLimit.h"
#include "ai/StreamRequest.h"
#include "ai/ollama/OllamaError.h"
#include "shared/JsonValue.h"

namespace Lumetra::Ai::Ollama {

namespace {

// The string member "error" of `Text` when it is a JSON object that has one.
std::optional<QString> ServiceError(const QByteArray& Text) {
  const std::optional<Shared::TJsonValue> value =
      Shared::TJsonValue::Parse(QString::fromUtf8(Text));
  if (!value || !value->IsObject()) return std::nullopt;
  const Shared::TJsonValue* error = value->Member(u"error");
  if (!error || !error->IsString()) return std::nullopt;
  return error->Text();
}

}  // namespace

// One request's transfer on the streaming core. While the answer's status is a success (below
// 300) its bytes go to FPartialResponse and the receive handler runs; an error answer is kept
// for its message only, and what passes TStreamLineLimit::MaxBytes of it is dropped. The
// inactivity time-out is the request's own (NetworkRequest).
class TOllamaRequest::TTransfer final : public TStreamRequest {
 public:
  TTransfer(TOllamaRequest& Request, QNetworkReply& Reply, const TReceiveHandler& Handler)
      : TStreamRequest(Reply, qMax(0, Request.FConnectionTimeout + Request.FSendTimeout) * 1000,
                       std::nullopt),
        FRequest(Request),
        FHandler(Handler) {}

  // One pass of the receive handler; the abort it asks for, or a stop of the request asked
  // for meanwhile (a callback's Stop), ends the transfer.
  void Handle(bool BodyEnded) {
    bool abort = false;
    FHandler(BodyEnded, abort);
    if (abort || FRequest.Stopped()) Stop();
  }

 protected:
  void HeadReceived() override {
    const bool handled = Status() > 0 && Status() < 300;
    // The handler's first pass comes before the first block, so that a stop asked for while
    // the head was awaited ends the transfer there.
    if (handled && !FHandled) {
      FHandled = true;
      Handle(false);
    }
    FHandled = handled;
  }

  void Receive(const QByteArray& Bytes) override {
    QByteArray& received = FRequest.FPartialResponse;
    if (FHandled) {
      received += Bytes;
      Handle(false);
      return;
    }
    received += Bytes.left(qMax<qsizetype>(0, TStreamLineLimit::MaxBytes - received.size()));
  }

 private:
  TOllamaRequest& FRequest;
  const TReceiveHandler& FHandler;
  bool FHandled = false;
};

TOllamaRequest::TOllamaRequest(const QString& ApiUrl,
                               const std::vector<TNameValuePair>& CustomHeaders)
    : FApiUrl(ApiUrl), FCustomHeaders(CustomHeaders) {}

TOllamaRequest::~TOllamaRequest() = default;

void TOllamaRequest::RefuseWhileRunning() const {
  if (FIsRunning)
    throw TOllamaError(QStringLiteral("A request of this object is already running."));
}

void TOllamaRequest::ReportError(const QString& Text) const {
  if (!FResponseErrorProc) throw TOllamaError(Text);
  FResponseErrorProc(Text);
}

bool TOllamaRequest::ExecuteRequest(const QString& Url, const QByteArray& Body,
                                    const TReceiveHandler& Handler) {
  RefuseWhileRunning();
  const TStreamRequest::TRunningFlag running(FIsRunning);
  BeginRequest(Body);
  QNetworkAccessManager manager;
  // The reply is the manager's child and goes with it, after the transfer.
  TTransfer transfer(*this, *manager.post(NetworkRequest(Url), Body), Handler);
  FTransfer = &transfer;
  const auto forget = qScopeGuard([this] { FTransfer = nullptr; });
  transfer.Run();
  return FinishRequest(transfer, Url);
}

void TOllamaRequest::Stop() {
  FStopped = true;
  if (FTransfer) FTransfer->Stop();
}

void TOllamaRequest::BeginRequest(const QByteArray& Body) {
  FStopped = false;
  FPartialResponse.clear();
  FCompleteResponse.clear();
  const std::optional<Shared::TJsonValue> body = Shared::TJsonValue::Parse(QString::fromUtf8(Body));
  const Shared::TJsonValue* stream = body ? body->Member(u"stream") : nullptr;
  FStreamed = stream && stream->BooleanValue();
}

QNetworkRequest TOllamaRequest::NetworkRequest(const QString& Url) const {
  QNetworkRequest request{QUrl(Url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  for (const auto& [name, value] : FCustomHeaders)
    request.setRawHeader(name.toUtf8(), value.toUtf8());
  // An inactivity time-out: the answer's data may take long in all, never long between reads.
  request.setTransferTimeout(qMax(0, FResponseTimeout) * 1000);
  return request;
}

bool TOllamaRequest::FinishRequest(TTransfer& Transfer, const QString& Url) {
  if (FStopped) return false;
  if (Transfer.SendTimedOut())
    throw TOllamaError(QStringLiteral("The request to %1 could not be sent within %2 seconds.")
                           .arg(Url)
                           .arg(FConnectionTimeout + FSendTimeout));
  if (Transfer.Status() >= 300) {
    if (FResponseErrorProc) {
      const std::optional<QString> serviceError = ServiceError(FPartialResponse);
      FResponseErrorProc(serviceError ? *serviceError : Transfer.StatusText());
    }
    return false;
  }
  if (!Transfer.Stopped()) {
    RaiseNetworkError(Transfer, Url);
    // The rest of the body, which may be a last line without its line end.
    Transfer.Handle(true);
    if (FStopped) return false;
  }
  if (const std::optional<QString> serviceError = ServiceError(FPartialResponse.trimmed())) {
    ReportError(*serviceError);
    return false;
  }
  return !Transfer.Stopped();
}

void TOllamaRequest::RaiseNetworkError(const TTransfer& Transfer, const QString& Url) const {
  const QNetworkReply::NetworkError error = Transfer.Reply().error();
  // The request's inactivity time-out cancels the reply.
  if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
    throw TOllamaError(QStringLiteral("The service at %1 sent nothing for %2 seconds.")
                           .arg(Url)
                           .arg(FResponseTimeout));
  if (error != QNetworkReply::NoError)
    throw TOllamaError(
        QStringLiteral("The request to %1 failed: %2").arg(Url, Transfer.Reply().errorString()));
}

}  // namespace Lumetra::Ai::Ollama
