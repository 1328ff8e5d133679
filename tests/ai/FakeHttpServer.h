// An HTTP server for the AI clients' tests, in the test's own thread on 127.0.0.1 and a port of
// the system's choosing. Each request it receives is answered by the next script of its queue
// (the last one serves again when the queue runs out): a status line, headers, and the body as
// a list of writes, each sent after its own delay, framed as chunks, by Content-Length or by
// closing the connection. A script may stall (send nothing more and keep the connection) or
// close early (end the connection in the middle of the body). Every request is recorded, and
// so is a client that goes away before its answer has all gone out. A script may also flood:
// after its writes it sends the same bytes again and again, as fast as the client takes them,
// until the client goes (or a cap is reached, so that a client that never stops cannot keep a
// test running for ever).
// The server lives on the event loop of its thread, so a client that waits in a local event
// loop of the same thread is served while it waits. With UseTls it speaks HTTPS: each
// connection is a TLS server socket with the given certificate and key.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Lumetra::Ai::Tests {

using THttpHeader = std::pair<QByteArray, QByteArray>;

// One piece of the answer's body, sent `DelayMs` after the piece before it (after the head for
// the first one).
struct TFakeWrite {
  QByteArray Bytes;
  int DelayMs = 0;
};

enum class TFakeFraming {
  // Each write is one chunk; the last chunk follows the last write.
  Chunked,
  // The head carries the length of all writes together.
  ContentLength,
  // The body ends when the server closes the connection.
  CloseDelimited,
};

enum class TFakeEnding {
  // The body is ended as its framing says and the connection closed.
  Finish,
  // After the last write nothing more is sent; the connection stays open until the client
  // gives up or the server goes.
  Stall,
  // After the last write the connection is closed without ending the body (no last chunk,
  // fewer bytes than Content-Length says).
  CloseEarly,
};

struct TFakeHttpScript {
  int Status = 200;
  QByteArray Reason = "OK";
  // Sent as they are, after the status line and before the framing's own header.
  std::vector<THttpHeader> Headers;
  TFakeFraming Framing = TFakeFraming::Chunked;
  std::vector<TFakeWrite> Writes;
  TFakeEnding Ending = TFakeEnding::Finish;
  // Not even the head is sent: the server reads the request and then says nothing.
  bool StallBeforeHead = false;
  // After the writes, these bytes are written again and again (one write each) while the
  // client reads, until FloodCapBytes of them have gone out; the ending follows then.
  QByteArray Flood;
  qsizetype FloodCapBytes = qsizetype(256) * 1024 * 1024;
};

// A script whose body is `Body` in one write, framed by Content-Length.
inline TFakeHttpScript FakeAnswer(int Status, QByteArray Reason, QByteArray ContentType,
                                  QByteArray Body) {
  TFakeHttpScript script;
  script.Status = Status;
  script.Reason = std::move(Reason);
  script.Headers = {{"Content-Type", std::move(ContentType)}};
  script.Framing = TFakeFraming::ContentLength;
  script.Writes = {{std::move(Body), 0}};
  return script;
}

// `Bytes` as writes of `PieceSize` bytes each, sent one right after the other, except that the
// first write that begins at `HeldFrom` or later waits `HeldMs` first. A client that stops
// reading before that point has gone long before the rest would be sent.
inline std::vector<TFakeWrite> FakePieces(const QByteArray& Bytes, qsizetype PieceSize,
                                          qsizetype HeldFrom = -1, int HeldMs = 0) {
  std::vector<TFakeWrite> writes;
  bool held = false;
  for (qsizetype from = 0; from < Bytes.size(); from += PieceSize) {
    const bool hold = !held && HeldFrom >= 0 && from >= HeldFrom;
    held = held || hold;
    writes.push_back({Bytes.mid(from, PieceSize), hold ? HeldMs : 0});
  }
  return writes;
}

struct TFakeHttpRequest {
  QByteArray Method;
  // The request target as sent: the path and the query.
  QByteArray Target;
  QByteArray Version;
  std::vector<THttpHeader> Headers;
  QByteArray Body;

  // The value of the first header named `Name` (compared without regard to case); empty when
  // there is none.
  QByteArray Header(const QByteArray& Name) const {
    for (const auto& [name, value] : Headers)
      if (name.compare(Name, Qt::CaseInsensitive) == 0) return value;
    return {};
  }
  bool HasHeader(const QByteArray& Name) const {
    for (const auto& header : Headers)
      if (header.first.compare(Name, Qt::CaseInsensitive) == 0) return true;
    return false;
  }
};

class TFakeHttpServer {
 public:
  TFakeHttpServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
  }
  ~TFakeHttpServer() {
    // The connections go first, while the counts they keep are still there (only the server's
    // own: a TLS connection holds a socket of its own, which it deletes).
    qDeleteAll(FServer.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
  }
  TFakeHttpServer(const TFakeHttpServer&) = delete;
  TFakeHttpServer& operator=(const TFakeHttpServer&) = delete;

  bool IsListening() const { return FServer.isListening(); }
  quint16 Port() const { return FServer.serverPort(); }
  // "http://127.0.0.1:<port>" (https once UseTls was called) followed by `Path`.
  QString Url(const QString& Path = QStringLiteral("/")) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FServer.Tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(Port())
        .arg(Path);
  }
  // The connections from now on speak TLS with `Server` (its local certificate and key).
  void UseTls(const QSslConfiguration& Server) { FServer.Tls = Server; }

  void AddScript(TFakeHttpScript Script) { FScripts.push_back(std::move(Script)); }
  // Called after each write of an answer has gone out, with the write's index (counted over
  // the answer); lets a test act in the middle of a stream.
  std::function<void(int WriteIndex)> OnWritten;

  // The requests received so far, complete ones only, first to last.
  const std::vector<TFakeHttpRequest>& Requests() const { return FRequests; }
  int Connections() const { return FConnections; }
  // Answers whose every write has gone out (and whose body was ended, when the script ends it).
  int FinishedAnswers() const { return FFinished; }
  // Answers whose client closed the connection while writes of them were still to come.
  int DroppedAnswers() const { return FDropped; }
  // The bytes of floods written so far (over all answers), framing not counted.
  qsizetype FloodedBytes() const { return FFlooded; }

 private:
  struct TConnection {
    QPointer<QTcpSocket> Socket;
    QByteArray Received;
    bool Answered = false;
    // Every write of the answer has gone out.
    bool Ended = false;
  };

  void Accept() {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
      ++FConnections;
      auto connection = std::make_shared<TConnection>();
      connection->Socket = socket;
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, connection, socket] {
        if (connection->Answered && !connection->Ended) ++FDropped;
        socket->deleteLater();
      });
      QObject::connect(socket, &QTcpSocket::readyRead, socket,
                       [this, connection] { Read(connection); });
    }
  }

  void Read(const std::shared_ptr<TConnection>& Connection) {
    if (Connection->Answered || !Connection->Socket) return;
    Connection->Received += Connection->Socket->readAll();
    const qsizetype headEnd = Connection->Received.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    TFakeHttpRequest request;
    const QList<QByteArray> lines = Connection->Received.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    request.Version = first.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0) request.Headers.emplace_back(line.left(colon), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.Header("Content-Length").toLongLong();
    if (Connection->Received.size() - (headEnd + 4) < length) return;
    request.Body = Connection->Received.mid(headEnd + 4, length);
    FRequests.push_back(std::move(request));
    Connection->Answered = true;
    Answer(Connection, NextScript());
  }

  TFakeHttpScript NextScript() {
    if (FScripts.empty()) return FakeAnswer(500, "No Script", "text/plain", "no script");
    TFakeHttpScript script = FScripts.front();
    if (FScripts.size() > 1) FScripts.pop_front();
    return script;
  }

  void Answer(const std::shared_ptr<TConnection>& Connection, const TFakeHttpScript& Script) {
    if (Script.StallBeforeHead) return;
    QTcpSocket* socket = Connection->Socket;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(Script.Status) + ' ' + Script.Reason + "\r\n";
    for (const auto& [name, value] : Script.Headers) head += name + ": " + value + "\r\n";
    if (Script.Framing == TFakeFraming::Chunked) head += "Transfer-Encoding: chunked\r\n";
    if (Script.Framing == TFakeFraming::ContentLength) {
      qsizetype length = 0;
      for (const TFakeWrite& write : Script.Writes) length += write.Bytes.size();
      // An early close leaves the body one byte short of what the head says.
      if (Script.Ending == TFakeEnding::CloseEarly) ++length;
      head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    SendWrite(Connection, std::make_shared<TFakeHttpScript>(Script), 0);
  }

  void SendWrite(std::shared_ptr<TConnection> Connection, std::shared_ptr<TFakeHttpScript> Script,
                 int Index) {
    QTcpSocket* socket = Connection->Socket;
    if (!socket) return;
    if (Index == int(Script->Writes.size())) {
      if (!Script->Flood.isEmpty()) {
        Flood(Connection, Script, 0);
        return;
      }
      Connection->Ended = true;
      End(socket, *Script);
      return;
    }
    QTimer::singleShot(Script->Writes[Index].DelayMs, socket, [this, Connection, Script, Index] {
      QTcpSocket* current = Connection->Socket;
      if (!current) return;
      WriteBody(*current, *Script, Script->Writes[Index].Bytes);
      current->flush();
      if (OnWritten) OnWritten(Index);
      SendWrite(Connection, Script, Index + 1);
    });
  }

  // Writes the flood while the socket has little left to send, and goes on as it is sent.
  void Flood(const std::shared_ptr<TConnection>& Connection,
             const std::shared_ptr<TFakeHttpScript>& Script, qsizetype Sent) {
    QTcpSocket* socket = Connection->Socket;
    if (!socket) return;
    constexpr qint64 Queued = 256 * 1024;
    while (Sent < Script->FloodCapBytes && socket->bytesToWrite() < Queued) {
      WriteBody(*socket, *Script, Script->Flood);
      Sent += Script->Flood.size();
      FFlooded += Script->Flood.size();
    }
    if (Sent >= Script->FloodCapBytes) {
      Connection->Ended = true;
      End(socket, *Script);
      return;
    }
    QObject::connect(
        socket, &QTcpSocket::bytesWritten, socket,
        [this, Connection, Script, Sent] { Flood(Connection, Script, Sent); },
        Qt::SingleShotConnection);
  }

  static void WriteBody(QTcpSocket& Socket, const TFakeHttpScript& Script,
                        const QByteArray& Bytes) {
    if (Script.Framing == TFakeFraming::Chunked) {
      if (!Bytes.isEmpty())
        Socket.write(QByteArray::number(Bytes.size(), 16) + "\r\n" + Bytes + "\r\n");
    } else {
      Socket.write(Bytes);
    }
  }

  void End(QTcpSocket* Socket, const TFakeHttpScript& Script) {
    switch (Script.Ending) {
      case TFakeEnding::Stall:
        ++FFinished;
        return;
      case TFakeEnding::CloseEarly:
        // Pending bytes go out first; the peer then sees the end of the connection.
        Socket->disconnectFromHost();
        ++FFinished;
        return;
      case TFakeEnding::Finish:
        if (Script.Framing == TFakeFraming::Chunked) Socket->write("0\r\n\r\n");
        Socket->disconnectFromHost();
        ++FFinished;
        return;
    }
  }

  // Plain connections, or TLS server sockets once Tls is set.
  class TServer : public QTcpServer {
   public:
    std::optional<QSslConfiguration> Tls;

   protected:
    void incomingConnection(qintptr Descriptor) override {
      if (!Tls) {
        QTcpServer::incomingConnection(Descriptor);
        return;
      }
      auto* socket = new QSslSocket(this);
      if (!socket->setSocketDescriptor(Descriptor)) {
        delete socket;
        return;
      }
      socket->setSslConfiguration(*Tls);
      // A client that refuses the certificate ends the connection; nothing else is to do.
      socket->startServerEncryption();
      addPendingConnection(socket);
    }
  };

  TServer FServer;
  std::deque<TFakeHttpScript> FScripts;
  std::vector<TFakeHttpRequest> FRequests;
  int FConnections = 0;
  int FFinished = 0;
  int FDropped = 0;
  qsizetype FFlooded = 0;
};

}  // namespace Lumetra::Ai::Tests
