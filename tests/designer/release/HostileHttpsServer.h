// An update server that means harm, on 127.0.0.1 and a port of the system's choosing, speaking
// HTTPS with the given certificate: every request it reads is answered 200 with a body that
// never ends, sent as fast as the client takes it (Flood) or one byte every DripMs (Drip), so
// that neither the silence of the connection nor the end of the answer ever stops the client.
// An answer may claim a length of its own (Content-Length) that the body never keeps to. It
// counts the body's bytes that have gone out to the client, and can drop its connections.
// The server lives on the event loop of its thread.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace Lumetra::Designer::Tests {

class THostileHttpsServer {
 public:
  enum class TMode { Flood, Drip };

  THostileHttpsServer(TMode Mode, const QSslConfiguration& Tls) : FMode(Mode) {
    FServer.Tls = Tls;
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
  }
  ~THostileHttpsServer() { DropConnections(); }
  THostileHttpsServer(const THostileHttpsServer&) = delete;
  THostileHttpsServer& operator=(const THostileHttpsServer&) = delete;

  bool IsListening() const { return FServer.isListening(); }
  // "https://127.0.0.1:<port>", without a path.
  QString Url() const { return QStringLiteral("https://127.0.0.1:%1").arg(FServer.serverPort()); }

  // The Content-Length the answers claim; none while negative.
  qint64 ClaimedLength = -1;
  // How long a dripping answer waits before each byte.
  int DripMs = 1000;

  // The request targets read so far, first to last.
  const QList<QByteArray>& Targets() const { return FTargets; }
  // The body bytes that have gone out to the clients so far, over every answer (what a
  // connection that was dropped still held unsent counts too).
  qint64 BodyBytesSent() const {
    qint64 pending = 0;
    for (const QPointer<QSslSocket>& socket : FSockets)
      if (socket) pending += Pending(*socket);
    return FBytesWritten - FHeadBytesWritten - pending;
  }
  // The connections a client still holds open.
  int OpenConnections() const {
    int open = 0;
    for (const QPointer<QSslSocket>& socket : FSockets)
      if (socket && socket->state() == QAbstractSocket::ConnectedState) ++open;
    return open;
  }
  // Ends every connection at once, the answers unfinished.
  void DropConnections() {
    for (const QPointer<QSslSocket>& socket : FSockets)
      if (socket) socket->abort();
  }

 private:
  // What waits to be encrypted and sent, at most, while flooding: the client sets the pace.
  static constexpr qint64 FloodBacklog = 256 * 1024;

  // What waits to be sent: the bytes to encrypt and the encrypted ones (about as many).
  static qint64 Pending(const QSslSocket& Socket) {
    return Socket.bytesToWrite() + Socket.encryptedBytesToWrite();
  }

  void Accept() {
    while (QTcpSocket* connection = FServer.nextPendingConnection()) {
      auto* socket = static_cast<QSslSocket*>(connection);
      FSockets << socket;
      QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { Read(socket); });
    }
  }

  void Read(QSslSocket* Socket) {
    QByteArray received = Socket->property("received").toByteArray() + Socket->readAll();
    Socket->setProperty("received", received);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0 || Socket->property("answered").toBool()) return;
    Socket->setProperty("answered", true);
    FTargets << received.left(received.indexOf("\r\n")).split(' ').value(1);
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (ClaimedLength >= 0) head += "Content-Length: " + QByteArray::number(ClaimedLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    Write(Socket, head);
    FHeadBytesWritten += head.size();
    auto* pace = new QTimer(Socket);
    QObject::connect(pace, &QTimer::timeout, Socket, [this, Socket] { Send(Socket); });
    pace->start(FMode == TMode::Flood ? 1 : DripMs);
    if (FMode == TMode::Flood) Send(Socket);
  }

  void Send(QSslSocket* Socket) {
    if (Socket->state() != QAbstractSocket::ConnectedState) return;
    if (FMode == TMode::Drip) {
      Write(Socket, "x");
      return;
    }
    static const QByteArray piece(64 * 1024, 'x');
    while (Pending(*Socket) < FloodBacklog) Write(Socket, piece);
  }

  void Write(QSslSocket* Socket, const QByteArray& Bytes) {
    FBytesWritten += Socket->write(Bytes);
    Socket->flush();
  }

  // TLS server sockets with the server's certificate.
  class TServer : public QTcpServer {
   public:
    QSslConfiguration Tls;

   protected:
    void incomingConnection(qintptr Descriptor) override {
      auto* socket = new QSslSocket(this);
      if (!socket->setSocketDescriptor(Descriptor)) {
        delete socket;
        return;
      }
      socket->setSslConfiguration(Tls);
      socket->startServerEncryption();
      addPendingConnection(socket);
    }
  };

  const TMode FMode;
  TServer FServer;
  QList<QPointer<QSslSocket>> FSockets;
  QList<QByteArray> FTargets;
  // Every byte handed to the sockets, heads included, and the heads' share of them.
  qint64 FBytesWritten = 0;
  qint64 FHeadBytesWritten = 0;
};

}  // namespace Lumetra::Designer::Tests
