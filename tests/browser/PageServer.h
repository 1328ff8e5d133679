// A local HTTP server on 127.0.0.1 that answers every request with one HTML page.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace Lumetra::Tests {

// Serves the same page for any request path on a loopback port chosen at listen time; the page is
// captured by value in each handler, so the caller's buffer need not outlive the server.
class TPageServer {
 public:
  explicit TPageServer(const QByteArray& Page) {
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this, Page] {
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, Page] {
          // A request is answered only once the end of its header, "\r\n\r\n", is buffered within
          // the first 64 KiB; earlier readyRead signals leave the bytes unread and wait for more.
          if (!socket->peek(65536).contains("\r\n\r\n")) return;
          socket->readAll();
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Length: " +
              QByteArray::number(Page.size()) + "\r\nConnection: close\r\n\r\n" + Page);
          // The reply says Connection: close and the socket disconnects, which fires the
          // deleteLater connection below, so each socket frees itself.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  // Every path returns the same page, so /index.html here is only the address handed to the page
  // under test.
  QString Address() const {
    return QStringLiteral("http://127.0.0.1:%1/index.html").arg(FServer.serverPort());
  }

 private:
  QTcpServer FServer;
};

}  // namespace Lumetra::Tests
