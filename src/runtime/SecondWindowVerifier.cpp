/*
 * Implements the handshake between an unlocked instance and the second windows it starts. Start
 * opens a per-process local socket server and publishes its path and a random hex token through
 * the environment, and HandleConnection answers each same-user client's one-line request with
 * "yes" or "no". VerifyStart runs in the new process: it consumes both variables, checks that the
 * path lies directly under this app's prefix, and sends the same request. The line built by
 * Request must therefore match byte for byte on both sides.
 */
#include "runtime/SecondWindowVerifier.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/folders/SpecialFolders.h"
#include "platform/instance/LocalPeer.h"

namespace Lumetra::Runtime {

namespace {

constexpr int TokenBytes = 32;
constexpr qsizetype MaxRequestLength = 1024;

// The servers of `AppID` lie in the runtime folder and carry the ID in their name.
QString ServerPrefix(const QString& AppID) {
  const QString folder = Platform::SpecialFolders().Path(Platform::TSpecialFolder::Runtime);
  if (folder.isEmpty()) return QString();
  // For app "X" and runtime folder F the prefix is "F/lumetra-app-X-". An empty folder gives an
  // empty prefix, which both Start and VerifyStart treat as failure.
  return folder + QStringLiteral("/lumetra-app-") + AppID + QStringLiteral("-");
}

QByteArray Request(const QString& AppID, const QByteArray& Token) {
  // For ID "X" this is "X", a space, the 64 hex characters of the token and "\n".
  return AppID.toUtf8() + ' ' + Token + '\n';
}

}  // namespace

TSecondWindowVerifier::TSecondWindowVerifier(QObject* Parent) : QObject(Parent) {}

TSecondWindowVerifier::~TSecondWindowVerifier() {
  if (FServer) FServer->close();
}

bool TSecondWindowVerifier::IsListening() const { return FServer && FServer->isListening(); }

QString TSecondWindowVerifier::ServerPath() const {
  return FServer ? FServer->fullServerName() : QString();
}

bool TSecondWindowVerifier::Start(const QString& AppID) {
  // Variables inherited from a parent instance are cleared first, so a failed start leaves none
  // for this process's children.
  qunsetenv(ServerVariable);
  qunsetenv(TokenVariable);
  const QString prefix = ServerPrefix(AppID);
  unsigned char random[TokenBytes];
  if (prefix.isEmpty() || RAND_bytes(random, TokenBytes) != 1) return false;
  // The 32 random bytes become 64 hex characters; the raw bytes are then wiped from the stack.
  FToken = QByteArray(reinterpret_cast<const char*>(random), TokenBytes).toHex();
  OPENSSL_cleanse(random, sizeof(random));
  FAppID = AppID;
  delete FServer;
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path =
      prefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".socket");
  // A file left by an ended process of the same id would block the name.
  QLocalServer::removeServer(path);
  if (!FServer->listen(path)) {
    delete FServer;
    FServer = nullptr;
    return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) HandleConnection(socket);
  });
  qputenv(ServerVariable, QFile::encodeName(path));
  qputenv(TokenVariable, FToken);
  return true;
}

void TSecondWindowVerifier::HandleConnection(QLocalSocket* Socket) {
  // Any end of the connection frees the socket.
  connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
  if (!Platform::IsSameUserPeer(Socket->socketDescriptor())) {
    Socket->abort();
    Socket->deleteLater();
    return;
  }
  // A client that sends nothing usable in time is dropped.
  QTimer::singleShot(WaitMs, Socket, [Socket] { Socket->abort(); });
  connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket] {
    if (!Socket->canReadLine()) {
      // With no newline yet the server keeps waiting, but more than MaxRequestLength buffered
      // bytes without one ends the connection.
      if (Socket->bytesAvailable() > MaxRequestLength) Socket->abort();
      return;
    }
    const QByteArray line = Socket->readLine(MaxRequestLength);
    const QByteArray expected = Request(FAppID, FToken);
    // Sizes are compared first. CRYPTO_memcmp then compares without stopping at the first
    // differing byte, so the time taken does not show how much of the token matched.
    const bool match =
        line.size() == expected.size() &&
        CRYPTO_memcmp(line.constData(), expected.constData(), size_t(expected.size())) == 0;
    Socket->write(match ? "yes\n" : "no\n");
    Socket->disconnectFromServer();
  });
}

bool TSecondWindowVerifier::VerifyStart(const QString& AppID) {
  const QString path = QFile::decodeName(qgetenv(ServerVariable));
  const QByteArray token = qgetenv(TokenVariable);
  qunsetenv(ServerVariable);
  qunsetenv(TokenVariable);
  const QString prefix = ServerPrefix(AppID);
  if (path.isEmpty() || token.isEmpty() || prefix.isEmpty() || !path.startsWith(prefix) ||
      path.indexOf(QLatin1Char('/'), prefix.size()) >= 0 || token.contains('\n'))
    return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  // Each step waits at most WaitMs, and a server run by another user is refused before the token
  // is sent.
  if (!socket.waitForConnected(WaitMs) || !Platform::IsSameUserPeer(socket.socketDescriptor()))
    return false;
  socket.write(Request(AppID, token));
  if (!socket.waitForBytesWritten(WaitMs)) return false;
  while (!socket.canReadLine()) {
    if (socket.bytesAvailable() > MaxRequestLength || !socket.waitForReadyRead(WaitMs))
      return false;
  }
  // Anything other than exactly "yes\n" counts as a refusal.
  return socket.readLine(MaxRequestLength) == "yes\n";
}

}  // namespace Lumetra::Runtime
