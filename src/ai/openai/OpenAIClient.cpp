#include "ai/openai/OpenAIClient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <exception>
#include <stdexcept>

#include "ai/OrderedJsonWriter.h"
#include "ai/StreamLineLimit.h"
#include "ai/openai/OpenAIError.h"
#include "ai/openai/SseParser.h"

namespace Lumetra::Ai::OpenAI {

namespace {

// At most this much of an error answer's body is kept to read its message from.
constexpr qsizetype MaxErrorBodyBytes = 64 * 1024;

// The message of a JSON error value: {"message": ...} or a plain string; empty when neither.
QString ErrorValueMessage(const QJsonValue& Error) {
  if (Error.isString()) return Error.toString();
  return Error.toObject().value(QLatin1String("message")).toString();
}

// One running call: the reply, the local loop it waits in and what the stream has brought.
class TChatStream {
 public:
  // `RunKey` is the key the call was sent with, `CurrentKey` the client's key, which may change
  // while the call runs; neither appears in a failure's text.
  TChatStream(QNetworkReply* Reply, const TOpenAIClient::TEventProc& EventProc,
              const QString& RunKey, const QString& CurrentKey, const TOpenAIClient& Client)
      : FReply(Reply),
        FEventProc(EventProc),
        FRunKey(RunKey),
        FCurrentKey(CurrentKey),
        FClient(Client) {}

  void Run();

 private:
  void Connect();
  void OnReadyRead();
  void Consume(const QByteArray& Bytes);
  void HandleData(const QByteArray& Data);
  void Done();
  // Ends the transfer; the loop then returns.
  void Stop();
  [[noreturn]] void Fail(const QString& Message) const;
  // The verdict on a transfer that ended by itself: a failure, or the end of the stream.
  void Finish();
  int Status() const;

  QNetworkReply* FReply;
  const TOpenAIClient::TEventProc& FEventProc;
  const QString FRunKey;
  const QString& FCurrentKey;
  const TOpenAIClient& FClient;
  QEventLoop FLoop;
  QTimer FConnectTimer;
  QTimer FResponseTimer;
  TSseParser FParser;
  QByteArray FErrorBody;
  std::exception_ptr FError;
  bool FHandling = false;
  bool FStopped = false;  // the transfer was ended by us
  bool FConnectTimedOut = false;
  bool FResponseTimedOut = false;
};

void TChatStream::Run() {
  Connect();
  FConnectTimer.start((FClient.ConnectionTimeout() + FClient.SendTimeout()) * 1000);
  if (!FReply->isFinished()) FLoop.exec();
  FConnectTimer.stop();
  FResponseTimer.stop();
  QObject::disconnect(FReply, nullptr, &FLoop, nullptr);
  if (FError) std::rethrow_exception(FError);
  if (FConnectTimedOut)
    Fail(QStringLiteral("The service could not be reached in the time allowed (%1 s).")
             .arg(FClient.ConnectionTimeout() + FClient.SendTimeout()));
  if (FResponseTimedOut)
    Fail(QStringLiteral("The service sent nothing in the time allowed (%1 s).")
             .arg(FClient.ResponseTimeout()));
  if (FStopped) return;
  // The transfer ended by itself: what is left in the buffer, then the verdict.
  FHandling = true;
  Consume(FReply->readAll());
  FHandling = false;
  if (FError) std::rethrow_exception(FError);
  if (FStopped) return;
  Finish();
}

void TChatStream::Connect() {
  FConnectTimer.setSingleShot(true);
  FResponseTimer.setSingleShot(true);
  QObject::connect(&FConnectTimer, &QTimer::timeout, &FLoop, [this] {
    FConnectTimedOut = true;
    Stop();
  });
  QObject::connect(&FResponseTimer, &QTimer::timeout, &FLoop, [this] {
    FResponseTimedOut = true;
    Stop();
  });
  QObject::connect(FReply, &QNetworkReply::requestSent, &FLoop, [this] {
    FConnectTimer.stop();
    FResponseTimer.start(FClient.ResponseTimeout() * 1000);
  });
  QObject::connect(FReply, &QNetworkReply::metaDataChanged, &FLoop, [this] {
    FConnectTimer.stop();
    FResponseTimer.start(FClient.ResponseTimeout() * 1000);
  });
  QObject::connect(FReply, &QNetworkReply::readyRead, &FLoop, [this] { OnReadyRead(); });
  QObject::connect(FReply, &QNetworkReply::finished, &FLoop, [this] {
    FConnectTimer.stop();
    FResponseTimer.stop();
    FLoop.quit();
  });
}

void TChatStream::OnReadyRead() {
  // A read that arrives while the callback runs (it may process events) is left to the
  // handler already on the stack, which reads on until nothing is left.
  if (FHandling) return;
  FHandling = true;
  try {
    while (!FStopped && FReply->bytesAvailable() > 0) {
      FResponseTimer.start(FClient.ResponseTimeout() * 1000);
      Consume(FReply->readAll());
    }
  } catch (...) {
    FError = std::current_exception();
    Stop();
  }
  FHandling = false;
}

int TChatStream::Status() const {
  return FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void TChatStream::Consume(const QByteArray& Bytes) {
  if (Bytes.isEmpty()) return;
  const int status = Status();
  if (status < 200 || status > 299) {
    FErrorBody += Bytes.left(MaxErrorBodyBytes - FErrorBody.size());
    return;
  }
  for (const QByteArray& data : FParser.Feed(Bytes)) {
    if (FStopped) return;
    HandleData(data);
  }
  if (FParser.Overflowed() && !FStopped) Fail(TStreamLineLimit::FailureText());
}

void TChatStream::HandleData(const QByteArray& Data) {
  if (Data == "[DONE]") {
    Done();
    Stop();
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(Data);
  if (!document.isObject())
    Fail(QStringLiteral("The service sent a piece that is not a JSON object."));
  const QJsonObject object = document.object();
  if (object.contains(QLatin1String("error"))) {
    const QString message = ErrorValueMessage(object.value(QLatin1String("error")));
    Fail(message.isEmpty() ? QStringLiteral("The service reported an error.") : message);
  }
  const TOpenAIChatChunk chunk = TOpenAIChatChunk::FromJson(object);
  bool cancel = false;
  FEventProc(&chunk, false, cancel);
  if (cancel) Stop();
}

void TChatStream::Done() {
  bool cancel = false;
  FEventProc(nullptr, true, cancel);
}

void TChatStream::Stop() {
  if (FStopped) return;
  FStopped = true;
  FConnectTimer.stop();
  FResponseTimer.stop();
  FReply->abort();
  FLoop.quit();
}

void TChatStream::Finish() {
  const int status = Status();
  if (status != 0 && (status < 200 || status > 299)) {
    const QString message = ErrorValueMessage(
        QJsonDocument::fromJson(FErrorBody).object().value(QLatin1String("error")));
    if (!message.isEmpty()) Fail(message);
    const QString reason = FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    Fail(QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
  }
  if (FReply->error() != QNetworkReply::NoError) Fail(FReply->errorString());
  // The stream ended without its "[DONE]": an end all the same.
  Done();
}

void TChatStream::Fail(const QString& Message) const {
  QString text = Message;
  for (const QString& key : {FRunKey, FCurrentKey})
    if (!key.isEmpty()) text.replace(key, QLatin1String(TOpenAIClient::KeyMask));
  throw TOpenAIError(text);
}

}  // namespace

TOpenAIClient::TOpenAIClient(const QString& ApiKey)
    : FApiKey(ApiKey), FBaseUrl(QString::fromLatin1(DefaultBaseUrl)) {}

TOpenAIClient::~TOpenAIClient() = default;

void TOpenAIClient::SetToken(const QString& ApiKey) { FApiKey = ApiKey; }

void TOpenAIClient::SetBaseUrl(const QUrl& BaseUrl) { FBaseUrl = BaseUrl; }

QNetworkAccessManager& TOpenAIClient::Manager() {
  if (!FManager) FManager = std::make_unique<QNetworkAccessManager>();
  return *FManager;
}

QByteArray TOpenAIClient::ChatBody(const TOpenAIChatParams& Params) {
  TOrderedJsonWriter writer;
  writer.BeginObject();
  writer.Member(u"model", Params.Model);
  writer.Key(u"messages");
  writer.BeginArray();
  for (const TOpenAIChatMessage& message : Params.Messages) {
    writer.BeginObject();
    writer.Member(u"role", message.Role);
    writer.Member(u"content", message.Content);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Member(u"stream", Params.Stream);
  writer.EndObject();
  return writer.Utf8();
}

void TOpenAIClient::CreateChatStream(const TParamsProc& ParamsProc, const TEventProc& EventProc) {
  if (FRunning)
    throw TOpenAIError(QStringLiteral("A chat stream is already running on this client."));
  FRunning = true;
  struct TRunningGuard {
    bool& Running;
    ~TRunningGuard() { Running = false; }
  } guard{FRunning};

  TOpenAIChatParams params;
  if (ParamsProc) ParamsProc(params);
  if (!params.Stream)
    throw std::invalid_argument("the streamed chat call needs the stream parameter on");
  const QString key = FApiKey;
  for (const QChar c : key)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      throw TOpenAIError(QStringLiteral("The API key holds a control character."));

  QNetworkRequest request(QUrl(FBaseUrl.toString() + QLatin1String("chat/completions")));
  request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("Accept", "text/event-stream");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  request.setSslConfiguration(tls);

  std::unique_ptr<QNetworkReply> reply(Manager().post(request, ChatBody(params)));
  const TOpenAIClient::TEventProc eventProc =
      EventProc ? EventProc : TEventProc([](const TOpenAIChatChunk*, bool, bool&) {});
  TChatStream stream(reply.get(), eventProc, key, FApiKey, *this);
  stream.Run();
}

}  // namespace Lumetra::Ai::OpenAI
