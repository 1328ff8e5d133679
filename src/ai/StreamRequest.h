// One HTTP answer read while it streams in, for both AI clients: the client builds the request
// and posts it, a subclass of TStreamRequest reads what arrives, and Run waits for the end.
//
// Run blocks its caller but not the thread's events: it waits in a local event loop, so
// windows keep painting and a callback may process pending events itself. Receive is never
// re-entered: what arrives while it runs stays in the reply and is handed over once it has
// returned, in order. An exception raised in HeadReceived or Receive ends the transfer and
// leaves Run after the clean-up, as it is.
//
// However fast the service sends, the reply holds about MaxReadBytes at most that were not
// handed over yet: past that the transport stops reading from the connection until the
// subclass has taken them, so a service faster than its reader fills no memory (and a reader
// that stops leaves little unread behind).
//
// Two waits are bounded. The send time-out runs from Run until the request has been sent (or
// the answer's head has come); the response time-out, when the client gives one, from then on
// until the next data, and again after each read. Either one ending stops the transfer and is
// told by SendTimedOut and ResponseTimedOut. A client may also bound the waits through the
// request itself (QNetworkRequest::setTransferTimeout); the reply's error then tells.
//
// How a subclass frames the bytes is its own (lines of JSON, server-sent events); the bounds
// that both clients apply are TStreamLineLimit on one streamed line (StreamLineLimit.h) and
// TStreamAnswerLimit on the text of the whole answer (StreamAnswerLimit.h).
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <exception>
#include <optional>

class QNetworkReply;

namespace Lumetra::Ai {

class TStreamRequest {
 public:
  // Holds a client's running flag set for its own life, so that the flag is clear again however
  // the request ends. A client refuses a request while its flag is set: one asked for
  // meanwhile (from a callback, or from an event handled while the first waits) is refused,
  // not nested.
  class TRunningFlag {
   public:
    explicit TRunningFlag(bool& Running) : FRunning(Running) { FRunning = true; }
    ~TRunningFlag() { FRunning = false; }
    TRunningFlag(const TRunningFlag&) = delete;
    TRunningFlag& operator=(const TRunningFlag&) = delete;

   private:
    bool& FRunning;
  };

  // About the most bytes the reply holds that were not handed over yet.
  static constexpr qint64 MaxReadBytes = 256 * 1024;

  // `Reply` is the posted request, which outlives this object. The time-outs are in
  // milliseconds; no response time-out leaves that wait to the request.
  TStreamRequest(QNetworkReply& Reply, int SendTimeoutMs, std::optional<int> ResponseTimeoutMs);
  virtual ~TStreamRequest();
  TStreamRequest(const TStreamRequest&) = delete;
  TStreamRequest& operator=(const TStreamRequest&) = delete;

  // Waits until the transfer has ended: by itself, by Stop, by a time-out or by an exception,
  // which is raised here once the reply is disconnected. When it ended by itself, what the
  // reply still holds goes to Receive before Run returns.
  void Run();
  // Ends the transfer; the loop then returns and Receive is called no more.
  void Stop();

  // The transfer was ended here: by Stop, a time-out or an exception.
  bool Stopped() const { return FStopped; }
  bool SendTimedOut() const { return FSendTimedOut; }
  bool ResponseTimedOut() const { return FResponseTimedOut; }
  // The answer's HTTP status; 0 before its head has come.
  int Status() const;
  // "HTTP <status> <reason phrase>", what stands for an error answer without a message.
  QString StatusText() const;
  QNetworkReply& Reply() const { return FReply; }

 protected:
  // The answer's head has come (the status is known); also when it changes.
  virtual void HeadReceived() {}
  // The next bytes of the answer, as read.
  virtual void Receive(const QByteArray& Bytes) = 0;

 private:
  void Connect();
  // Hands the head and every byte the reply holds to the subclass, unless a hand-over is on
  // the stack already; an exception ends the transfer.
  void Deliver();
  void RestartResponseTimer();
  void LimitReadBuffer();

  QNetworkReply& FReply;
  const int FSendTimeoutMs;
  const std::optional<int> FResponseTimeoutMs;
  QEventLoop FLoop;
  QTimer FSendTimer;
  QTimer FResponseTimer;
  std::exception_ptr FFailure;
  bool FDelivering = false;
  bool FHeadPending = false;
  bool FStopped = false;
  bool FSendTimedOut = false;
  bool FResponseTimedOut = false;
};

}  // namespace Lumetra::Ai
