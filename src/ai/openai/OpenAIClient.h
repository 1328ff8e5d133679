// A client of the OpenAI service's public API: streamed chat completions.
//
// CreateChatStream sends POST <base>chat/completions with the client's key as a bearer token
// and the body {"model":..,"messages":[{"role":..,"content":..},..],"stream":true}, then reads
// the answer's server-sent events while they arrive. The call blocks its caller but not the
// thread: it waits in a local event loop, so windows stay alive and the event callback may
// process pending events itself. The receive handler is never re-entered: a read that comes
// while the callback runs is taken up by the handler already running once the callback returns.
//
// The event callback runs once per data object of the stream (Piece set, Done false), then once
// when the stream ends with its "[DONE]" or with the end of the transfer (Piece null, Done
// true). Setting Cancel ends the transfer at once and the call returns normally; no further
// callback follows.
//
// Failures raise TOpenAIError, after the transfer has been cleaned up (IsRunning false again):
// an error status with the service's error object gives its "message", any other error status
// "HTTP <code> <reason>"; an error object inside the stream its message; a transport failure
// the transport's reason; time-outs say which wait ran out; an event longer than
// TStreamLineLimit::MaxBytes, finished or not, its failure text (the transfer ends at once,
// nothing more is read); an answer whose text passes TStreamAnswerLimit::MaxCharacters
// TStreamAnswerLimit::FailureText(), after the pieces up to the bound (the piece that passes it
// cut) have reached the event callback. Redirections are not followed (they would carry the key
// elsewhere) and fail with their status. Exceptions raised by the callbacks reach the caller as
// they are, after the same clean-up.
//
// The key never appears in a text this client makes: every occurrence of it (the key of the
// running call and the current one) is replaced by "***", also inside a message the service
// sends back (its answer to a wrong key quotes the key). Nothing is logged.
//
// TLS: the platform's default configuration, TLS 1.2 or later, certificates verified.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "ai/openai/OpenAIChatTypes.h"

class QNetworkAccessManager;

namespace Lumetra::Ai {
class TStreamRequest;
}

namespace Lumetra::Ai::OpenAI {

class TOpenAIClient {
 public:
  using TParamsProc = std::function<void(TOpenAIChatParams& Params)>;
  using TEventProc = std::function<void(const TOpenAIChatChunk* Piece, bool Done, bool& Cancel)>;

  static constexpr const char* DefaultBaseUrl = "https://api.openai.com/v1/";
  // What stands for the key in every text.
  static constexpr const char* KeyMask = "***";

  explicit TOpenAIClient(const QString& ApiKey);
  ~TOpenAIClient();
  TOpenAIClient(const TOpenAIClient&) = delete;
  TOpenAIClient& operator=(const TOpenAIClient&) = delete;

  // The key of the next call; a running call keeps the key it started with.
  void SetToken(const QString& ApiKey);

  // The service's address, ending in "/". For tests only, which point the client at a local
  // fake: no configuration or environment setting reaches it.
  void SetBaseUrl(const QUrl& BaseUrl);
  QUrl BaseUrl() const { return FBaseUrl; }

  // The streamed chat call (see above). The parameters callback runs first; the body is built
  // from what it leaves. A call made while one runs on the same client fails at once and sends
  // nothing: each dock has a client of its own and a second press cancels instead.
  void CreateChatStream(const TParamsProc& ParamsProc, const TEventProc& EventProc);
  bool IsRunning() const { return FRunning; }
  // Ends the running call at once, as Cancel set by its callback does: the call returns
  // normally and no further callback follows, also when the service has gone quiet. Nothing
  // happens when no call runs.
  void Cancel();

  // The body the call sends for `Params`, as bytes.
  static QByteArray ChatBody(const TOpenAIChatParams& Params);

  // Seconds allowed to connect and to send the request (together they bound the wait until
  // the request is sent), and the longest wait for the answer's next data.
  int ConnectionTimeout() const { return FConnectionTimeout; }
  void SetConnectionTimeout(int Value) { FConnectionTimeout = Value; }
  int SendTimeout() const { return FSendTimeout; }
  void SetSendTimeout(int Value) { FSendTimeout = Value; }
  int ResponseTimeout() const { return FResponseTimeout; }
  void SetResponseTimeout(int Value) { FResponseTimeout = Value; }

 private:
  QNetworkAccessManager& Manager();

  int FConnectionTimeout = 5;
  int FSendTimeout = 5;
  int FResponseTimeout = 300;
  QString FApiKey;
  QUrl FBaseUrl;
  bool FRunning = false;
  // The running call's transfer, while there is one.
  TStreamRequest* FStream = nullptr;
  std::unique_ptr<QNetworkAccessManager> FManager;
};

}  // namespace Lumetra::Ai::OpenAI
