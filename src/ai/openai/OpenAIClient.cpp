#include "ai/openai/OpenAIClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <stdexcept>

#include "ai/OrderedJsonWriter.h"
#include "ai/StreamAnswerLimit.h"
#include "ai/StreamLineLimit.h"
#include "ai/StreamRequest.h"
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

// One running call on the streaming core: what the stream brings goes to the event callback,
// and the way the transfer ended becomes the call's verdict.
class TChatStream final : public TStreamRequest {
 public:
  // `RunKey` is the key the call was sent with, `CurrentKey` the client's key, which may change
  // while the call runs; neither appears in a failure's text. The time-outs are the client's
  // when the call starts.
  TChatStream(QNetworkReply& Reply, const TOpenAIClient::TEventProc& EventProc,
              const QString& RunKey, const QString& CurrentKey, const TOpenAIClient& Client)
      : TStreamRequest(Reply, (Client.ConnectionTimeout() + Client.SendTimeout()) * 1000,
                       Client.ResponseTimeout() * 1000),
        FEventProc(EventProc),
        FRunKey(RunKey),
        FCurrentKey(CurrentKey),
        FSendTimeout(Client.ConnectionTimeout() + Client.SendTimeout()),
        FResponseTimeout(Client.ResponseTimeout()) {}

  // Runs the transfer, then raises its failure or hands out the end of the stream.
  void Execute();

 protected:
  void Receive(const QByteArray& Bytes) override;

 private:
  void HandleData(const QByteArray& Data);
  void Done();
  [[noreturn]] void Fail(const QString& Message) const;
  // The verdict on a transfer that ended by itself: a failure, or the end of the stream.
  void Finish();
  bool SuccessStatus() const { return Status() >= 200 && Status() <= 299; }

  const TOpenAIClient::TEventProc& FEventProc;
  const QString FRunKey;
  const QString& FCurrentKey;
  const int FSendTimeout;
  const int FResponseTimeout;
  TSseParser FParser;
  QByteArray FErrorBody;
  TStreamAnswerLimit FAnswerLimit;
};

void TChatStream::Execute() {
  Run();
  if (SendTimedOut())
    Fail(QStringLiteral("The service could not be reached in the time allowed (%1 s).")
             .arg(FSendTimeout));
  if (ResponseTimedOut())
    Fail(QStringLiteral("The service sent nothing in the time allowed (%1 s).")
             .arg(FResponseTimeout));
  if (Stopped()) return;
  Finish();
}

void TChatStream::Receive(const QByteArray& Bytes) {
  if (!SuccessStatus()) {
    FErrorBody += Bytes.left(MaxErrorBodyBytes - FErrorBody.size());
    return;
  }
  for (const QByteArray& data : FParser.Feed(Bytes)) {
    if (Stopped()) return;
    HandleData(data);
  }
  if (FParser.Overflowed() && !Stopped()) Fail(TStreamLineLimit::FailureText());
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
  TOpenAIChatChunk chunk = TOpenAIChatChunk::FromJson(object);
  // An answer past its bound: the piece that passes it is handed out cut, and the call fails
  // (unless it was cancelled meanwhile).
  const bool cut = FAnswerLimit.Take(chunk.Content);
  bool cancel = false;
  if (!(cut && chunk.Content.isEmpty())) FEventProc(&chunk, false, cancel);
  if (cancel) Stop();
  if (cut && !Stopped()) Fail(TStreamAnswerLimit::FailureText());
}

void TChatStream::Done() {
  bool cancel = false;
  FEventProc(nullptr, true, cancel);
}

void TChatStream::Finish() {
  const int status = Status();
  if (status != 0 && !SuccessStatus()) {
    const QString message = ErrorValueMessage(
        QJsonDocument::fromJson(FErrorBody).object().value(QLatin1String("error")));
    if (!message.isEmpty()) Fail(message);
    Fail(StatusText().trimmed());
  }
  if (Reply().error() != QNetworkReply::NoError) Fail(Reply().errorString());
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
  const TStreamRequest::TRunningFlag running(FRunning);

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
  TChatStream stream(*reply, eventProc, key, FApiKey, *this);
  FStream = &stream;
  const auto forget = qScopeGuard([this] { FStream = nullptr; });
  stream.Execute();
}

void TOpenAIClient::Cancel() {
  if (FStream) FStream->Stop();
}

}  // namespace Lumetra::Ai::OpenAI
