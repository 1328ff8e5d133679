// A site of another origin for the tests: an HTTP server on 127.0.0.1 with a page per path.
// Its pages tell what they could do by requesting /report?<what>=<result> (an image ping
// needs no permission of any origin); the server keeps each report.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace Lumetra::Tests {

class TSiteServer {
 public:
  struct TResource {
    QByteArray ContentType = "text/html; charset=utf-8";
    QByteArray Body;
    // Further header lines, each ending with "\r\n".
    QByteArray Headers;
  };

  TSiteServer() {
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // Serves `Body` at `Path` ("/frame.html").
  void Add(const QString& Path, const QByteArray& Body,
           const QByteArray& ContentType = "text/html; charset=utf-8",
           const QByteArray& Headers = {}) {
    FResources[Path] = {ContentType, Body, Headers};
  }

  // "http://127.0.0.1:<port>"
  QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
  QString Address(const QString& Path) const { return Origin() + Path; }

  // The reports so far, as "what=result".
  const QStringList& Reports() const { return FReports; }
  // The result of the report `What`; empty while none came.
  QString Report(const QString& What) const {
    for (const QString& report : FReports)
      if (report.startsWith(What + QLatin1Char('='))) return report.mid(What.size() + 1);
    return {};
  }
  // Every path asked for, in order.
  const QStringList& Requested() const { return FRequested; }

 private:
  void Answer(QTcpSocket* Socket) {
    const QByteArray head = Socket->peek(65536);
    if (!head.contains("\r\n\r\n")) return;
    Socket->readAll();
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl target(QString::fromLatin1(words.value(1)));
    FRequested.append(target.path());
    TResource resource;
    QByteArray status = "200 OK";
    if (target.path() == QLatin1String("/report")) {
      for (const auto& [key, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded))
        FReports.append(key + QLatin1Char('=') + value);
      resource = {"image/gif", QByteArray::fromBase64("R0lGODlhAQABAAAAACw="), {}};
    } else if (FResources.contains(target.path())) {
      resource = FResources.value(target.path());
    } else {
      status = "404 Not Found";
      resource.Body = "not here";
    }
    Socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + resource.ContentType +
                  "\r\nContent-Length: " + QByteArray::number(resource.Body.size()) + "\r\n" +
                  resource.Headers + "Connection: close\r\n\r\n" + resource.Body);
    Socket->disconnectFromHost();
  }

  QTcpServer FServer;
  QMap<QString, TResource> FResources;
  QStringList FReports;
  QStringList FRequested;
};

}  // namespace Lumetra::Tests
