// An HTTP server on 127.0.0.1 (a port of the system's choosing) for the AI clients' fuzz
// targets: every request it receives, once its head and body are in, is answered with the
// status (200 unless set), the content type given and the body set last, then the connection
// is closed. It runs on
// the event loop of the target's thread, which the clients' local loops keep turning.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "FuzzSupport.h"

namespace Lumetra::Fuzz {

class TScriptedHttpServer {
 public:
  explicit TScriptedHttpServer(QByteArray ContentType) : FContentType(std::move(ContentType)) {
    Check(FServer.listen(QHostAddress::LocalHost, 0), "cannot listen on 127.0.0.1");
    QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
  }

  // "http://127.0.0.1:<port>/".
  QString BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort());
  }
  // The body of the next answers.
  void SetBody(const QByteArray& Body) { FBody = Body; }
  // The status of the next answers.
  void SetStatus(int Status) { FStatus = Status; }

 private:
  void Accept() {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(*socket); });
    }
  }

  void Read(QTcpSocket& Socket) {
    QByteArray received = Socket.property("received").toByteArray() + Socket.readAll();
    Socket.setProperty("received", received);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0 || Socket.property("answered").toBool()) return;
    qsizetype length = 0;
    for (const QByteArray& line : received.left(headEnd).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      if (trimmed.toLower().startsWith("content-length:"))
        length = trimmed.mid(15).trimmed().toLongLong();
    }
    if (received.size() < headEnd + 4 + length) return;
    Socket.setProperty("answered", true);
    Socket.write("HTTP/1.1 " + QByteArray::number(FStatus) + (FStatus == 200 ? " OK" : " Refused") +
                 "\r\nContent-Type: " + FContentType + "\r\nContent-Length: " +
                 QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n");
    Socket.write(FBody);
    Socket.disconnectFromHost();
  }

  QTcpServer FServer;
  QByteArray FContentType;
  QByteArray FBody;
  int FStatus = 200;
};

}  // namespace Lumetra::Fuzz
