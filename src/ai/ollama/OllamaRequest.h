// One JSON request to an Ollama service over HTTP, its answer received while it streams in
// (on the streaming core, TStreamRequest). The call blocks its caller but not the thread's
// events: it waits in a local event loop, so windows keep painting and a button can call Stop.
// The receive handler is never re-entered; an exception raised in it (or in a callback it
// calls) ends the transfer and leaves ExecuteRequest after the clean-up, with IsRunning false
// again.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "ai/ollama/ResponseTypes.h"

class QNetworkRequest;

namespace Lumetra::Ai::Ollama {

using TNameValuePair = std::pair<QString, QString>;

class TOllamaRequest {
 public:
  TOllamaRequest(const QString& ApiUrl, const std::vector<TNameValuePair>& CustomHeaders);
  virtual ~TOllamaRequest();
  TOllamaRequest(const TOllamaRequest&) = delete;
  TOllamaRequest& operator=(const TOllamaRequest&) = delete;

  // Seconds allowed to connect and to send the request (together they bound the wait until
  // the request is sent).
  qint32 SendTimeout() const { return FSendTimeout; }
  void SetSendTimeout(qint32 Value) { FSendTimeout = Value; }
  qint32 ConnectionTimeout() const { return FConnectionTimeout; }
  void SetConnectionTimeout(qint32 Value) { FConnectionTimeout = Value; }
  // The longest wait, in seconds, for the next data of the answer.
  qint32 ResponseTimeout() const { return FResponseTimeout; }
  void SetResponseTimeout(qint32 Value) { FResponseTimeout = Value; }
  // The base address of the service's API, ending with "/"; a request keeps the address it
  // started with.
  const QString& ApiUrl() const { return FApiUrl; }
  void SetApiUrl(const QString& Value) { FApiUrl = Value; }
  const std::vector<TNameValuePair>& CustomHeaders() const { return FCustomHeaders; }

  bool Stopped() const { return FStopped; }
  bool IsRunning() const { return FIsRunning; }
  // Ends the running request at once, also when the service has gone quiet: its transfer
  // stops and no further block is read (the receive handler may end the block it is handling
  // where it stands, as the chat request does).
  void Stop();

 protected:
  // Called before the first block of a successful answer (status below 300), after each
  // block, and once more when the body has ended (BodyEnded), with PartialResponse holding
  // what is not handled yet. Setting Abort ends the transfer.
  using TReceiveHandler = std::function<void(bool BodyEnded, bool& Abort)>;

  // Sends `Body` by POST to `Url` with the custom headers and waits for the end of the answer.
  // An answer with an error status, or one whose remaining text is a JSON object with a
  // string "error", goes to ResponseErrorProc: the service's error text, or "HTTP <code>
  // <reason>" when the answer is no such object; without an error callback an error status
  // ends silently and an error inside a successful answer raises TOllamaError with its text.
  // Of an answer with an error status only the first TStreamLineLimit::MaxBytes are kept.
  // Connection, time-out and transfer failures raise TOllamaError. True when the answer came
  // to its end with a success status and no service error, and neither a stop nor the handler
  // ended it early.
  bool ExecuteRequest(const QString& Url, const QByteArray& Body, const TReceiveHandler& Handler);

  // The stop flag, handed to callbacks by reference.
  bool& StoppedFlag() { return FStopped; }
  // Raises "A request of this object is already running." while one is.
  void RefuseWhileRunning() const;
  // An error `Text` of the service: to ResponseErrorProc, or raised without one.
  void ReportError(const QString& Text) const;

  // The last body sent had "stream": true.
  bool FStreamed = true;
  // Bytes received and not yet handled.
  QByteArray FPartialResponse;
  // The message text of all chunks of the current request.
  QString FCompleteResponse;
  TResponseErrorProc FResponseErrorProc;

 private:
  class TTransfer;

  // The state of a new request: its flags and buffers reset, FStreamed read from `Body`.
  void BeginRequest(const QByteArray& Body);
  // The POST of a JSON body to `Url` with the custom headers; an inactivity time-out.
  QNetworkRequest NetworkRequest(const QString& Url) const;
  // ExecuteRequest's verdict on the transfer, once it has ended (see there).
  bool FinishRequest(TTransfer& Transfer, const QString& Url);
  // Raises the network error of a transfer that ended by itself, if it has one.
  void RaiseNetworkError(const TTransfer& Transfer, const QString& Url) const;

  qint32 FSendTimeout = 5;
  qint32 FConnectionTimeout = 5;
  qint32 FResponseTimeout = 300;
  QString FApiUrl;
  bool FStopped = false;
  bool FIsRunning = false;
  // The running request's transfer, while there is one.
  TTransfer* FTransfer = nullptr;
  std::vector<TNameValuePair> FCustomHeaders;
};

}  // namespace Lumetra::Ai::Ollama
