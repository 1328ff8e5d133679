#include "ai/ollama/OllamaRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <optional>

#include "ai/StreamLineLimit.h"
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

// The state of one transfer while its reply runs.
class TOllamaRequest::TTransfer {
 public:
  QNetworkReply* Reply = nullptr;
  QEventLoop Loop;
  int Status = 0;
  // The handler runs (status below 300) or the answer only collects.
  bool Handled = false;
  bool InHandler = false;
  // Data came while the handler ran; it gets another pass.
  bool ReadWhileHandling = false;
  // This side ended the transfer (a stop, the handler, an exception, the send timer).
  bool AbortedHere = false;
  bool SendTimedOut = false;
  std::exception_ptr Failure;
};

TOllamaRequest::TOllamaRequest(const QString& ApiUrl,
                               const std::vector<TNameValuePair>& CustomHeaders)
    : FApiUrl(ApiUrl), FCustomHeaders(CustomHeaders) {}

TOllamaRequest::~TOllamaRequest() = default;

bool TOllamaRequest::ExecuteRequest(const QString& Url, const QByteArray& Body,
                                    const TReceiveHandler& Handler) {
  // One object runs one request at a time; a second one asked for meanwhile (from a callback
  // or from an event handled while this one waits) is refused, not nested.
  if (FIsRunning)
    throw TOllamaError(QStringLiteral("A request of this object is already running."));
  FStopped = false;
  FIsRunning = true;
  FPartialResponse.clear();
  FCompleteResponse.clear();
  struct TRunningFlag {
    bool& Flag;
    ~TRunningFlag() { Flag = false; }
  } running{FIsRunning};

  const std::optional<Shared::TJsonValue> body = Shared::TJsonValue::Parse(QString::fromUtf8(Body));
  const Shared::TJsonValue* stream = body ? body->Member(u"stream") : nullptr;
  FStreamed = stream && stream->BooleanValue();

  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(Url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  for (const auto& [name, value] : FCustomHeaders)
    request.setRawHeader(name.toUtf8(), value.toUtf8());
  // An inactivity time-out: the answer's data may take long in all, never long between reads.
  request.setTransferTimeout(qMax(0, FResponseTimeout) * 1000);

  TTransfer transfer;
  auto abortHere = [&transfer] {
    transfer.AbortedHere = true;
    if (transfer.Reply->isRunning()) transfer.Reply->abort();
  };
  // Runs the handler until no data is left that came while it ran; a failure in it ends the
  // transfer and is raised once the reply is cleaned up.
  auto handle = [&](bool BodyEnded) {
    if (transfer.InHandler) {
      transfer.ReadWhileHandling = true;
      return;
    }
    transfer.InHandler = true;
    try {
      do {
        transfer.ReadWhileHandling = false;
        bool abort = false;
        Handler(BodyEnded, abort);
        if (abort) {
          abortHere();
          break;
        }
      } while (transfer.ReadWhileHandling);
    } catch (...) {
      transfer.Failure = std::current_exception();
      abortHere();
    }
    transfer.InHandler = false;
  };

  transfer.Reply = manager.post(request, Body);
  QNetworkReply* reply = transfer.Reply;
  QTimer sendTimer;
  sendTimer.setSingleShot(true);
  QObject::connect(&sendTimer, &QTimer::timeout, reply, [&] {
    transfer.SendTimedOut = true;
    abortHere();
  });
  QObject::connect(reply, &QNetworkReply::requestSent, &sendTimer, &QTimer::stop);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    transfer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool handled = transfer.Status > 0 && transfer.Status < 300;
    if (handled && !transfer.Handled) {
      transfer.Handled = true;
      handle(false);
    }
    transfer.Handled = handled;
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    if (transfer.AbortedHere) return;
    const QByteArray bytes = reply->readAll();
    if (transfer.Handled) {
      FPartialResponse += bytes;
      handle(false);
      return;
    }
    // An error answer is read for its message only: what passes the bound is dropped.
    FPartialResponse +=
        bytes.left(qMax<qsizetype>(0, TStreamLineLimit::MaxBytes - FPartialResponse.size()));
  });
  QObject::connect(reply, &QNetworkReply::finished, &transfer.Loop, &QEventLoop::quit);
  sendTimer.start(qMax(0, FConnectionTimeout + FSendTimeout) * 1000);
  if (reply->isRunning()) transfer.Loop.exec();
  sendTimer.stop();
  if (!transfer.AbortedHere && reply->isOpen()) FPartialResponse += reply->readAll();
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  // The reply is the manager's child and goes with it; disconnecting keeps its last signals
  // from reaching the state above while both are destroyed.
  QObject::disconnect(reply, nullptr, nullptr, nullptr);

  if (transfer.Failure) std::rethrow_exception(transfer.Failure);
  if (FStopped) return false;
  if (transfer.SendTimedOut)
    throw TOllamaError(QStringLiteral("The request to %1 could not be sent within %2 seconds.")
                           .arg(Url)
                           .arg(FConnectionTimeout + FSendTimeout));
  if (transfer.Status >= 300) {
    if (FResponseErrorProc) {
      const std::optional<QString> serviceError = ServiceError(FPartialResponse);
      FResponseErrorProc(serviceError
                             ? *serviceError
                             : QStringLiteral("HTTP %1 %2").arg(transfer.Status).arg(reason));
    }
    return false;
  }
  if ((error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) &&
      !transfer.AbortedHere)
    throw TOllamaError(QStringLiteral("The service at %1 sent nothing for %2 seconds.")
                           .arg(Url)
                           .arg(FResponseTimeout));
  if (error != QNetworkReply::NoError && !transfer.AbortedHere)
    throw TOllamaError(QStringLiteral("The request to %1 failed: %2").arg(Url, errorText));
  if (!transfer.AbortedHere) {
    // The rest of the body, which may be a last line without its line end.
    handle(true);
    if (transfer.Failure) std::rethrow_exception(transfer.Failure);
    if (FStopped) return false;
  }
  if (const std::optional<QString> serviceError = ServiceError(FPartialResponse.trimmed())) {
    if (!FResponseErrorProc) throw TOllamaError(*serviceError);
    FResponseErrorProc(*serviceError);
    return false;
  }
  return !transfer.AbortedHere;
}

}  // namespace Lumetra::Ai::Ollama
