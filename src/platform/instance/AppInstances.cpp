#include "platform/instance/AppInstances.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "platform/folders/PrivateFolder.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/instance/LocalPeer.h"
#include "platform/process/ProcessRunner.h"

namespace Lumetra::Platform {

namespace {

// A start's arguments are a few paths: anything much longer is no hand-over.
constexpr quint32 MaxMessageBytes = 1 << 20;
constexpr qsizetype LengthBytes = 4;
constexpr qsizetype MaxAnswerBytes = 64;
// How often a waiting start asks for the lock again.
constexpr unsigned long PollMs = 50;
const QByteArray AcceptedAnswer = QByteArrayLiteral("ok\n");
const QByteArray EndingAnswer = QByteArrayLiteral("ending\n");

void Report(const QString& Text) { std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData()); }

QByteArray Message(const QStringList& Arguments) {
  QByteArray payload;
  for (const QString& argument : Arguments) payload += argument.toUtf8() + '\0';
  QByteArray message(LengthBytes, '\0');
  qToBigEndian<quint32>(quint32(payload.size()), message.data());
  return message + payload;
}

// The arguments of the message `Buffer` holds: none while it is incomplete; `Bad` is set when
// it can never become one (too long, more than one message, not UTF-8).
std::optional<QStringList> ReadMessage(const QByteArray& Buffer, bool& Bad) {
  if (Buffer.size() < LengthBytes) return std::nullopt;
  const quint32 length = qFromBigEndian<quint32>(Buffer.constData());
  const qsizetype whole = LengthBytes + qsizetype(length);
  Bad = length > MaxMessageBytes || Buffer.size() > whole;
  if (Bad || Buffer.size() < whole) return std::nullopt;
  // Every argument ends with its NUL byte.
  Bad = length > 0 && Buffer.back() != '\0';
  if (Bad) return std::nullopt;
  QStringList arguments;
  const QByteArray payload = Buffer.mid(LengthBytes);
  qsizetype start = 0;
  while (start < payload.size()) {
    const qsizetype end = payload.indexOf('\0', start);
    const QByteArray bytes = payload.mid(start, end - start);
    const QString argument = QString::fromUtf8(bytes);
    if (argument.toUtf8() != bytes) {
      Bad = true;
      return std::nullopt;
    }
    arguments << argument;
    start = end + 1;
  }
  return arguments;
}

// Hands `Message` to the instance listening on `Path`; true when it took it. False when nobody
// listens, the other end is another user's, the instance is ending or it does not answer in
// time: the start then waits for the lock.
bool HandOver(const QString& Path, const QByteArray& Message, int AnswerMs) {
  QLocalSocket socket;
  socket.connectToServer(Path);
  if (!socket.waitForConnected(AnswerMs) || !IsSameUserPeer(socket.socketDescriptor()))
    return false;
  const QDeadlineTimer deadline(AnswerMs);
  socket.write(Message);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  while (!socket.canReadLine()) {
    if (socket.bytesAvailable() > MaxAnswerBytes ||
        !socket.waitForReadyRead(int(deadline.remainingTime())))
      return false;
  }
  return socket.readLine(MaxAnswerBytes) == AcceptedAnswer;
}

}  // namespace

TAppInstances::TAppInstances(const QString& Name, QObject* Parent)
    : TAppInstances(Name, TTimes(), Parent) {}

TAppInstances::TAppInstances(const QString& Name, const TTimes& Times, QObject* Parent)
    : QObject(Parent), FName(Name), FTimes(Times) {}

TAppInstances::~TAppInstances() { Release(); }

QString TAppInstances::ChannelPath(const QString& Name) {
  const QString folder = SpecialFolders().Path(TSpecialFolder::Runtime);
  if (folder.isEmpty() || !IsPrivateFolder(folder, false)) return QString();
  return folder + QStringLiteral("/lumetra-") + Name + QStringLiteral(".socket");
}

QStringList TAppInstances::AbsoluteArguments(const QStringList& Arguments,
                                             const QString& WorkingDir) {
  const QDir folder(WorkingDir);
  QStringList absolute;
  for (const QString& argument : Arguments)
    absolute << (argument.isEmpty() ? argument
                                    : QDir::cleanPath(folder.absoluteFilePath(argument)));
  return absolute;
}

TAppInstances::TStartResult TAppInstances::Start(const QStringList& Arguments) {
  const QByteArray message = Message(AbsoluteArguments(Arguments, QDir::currentPath()));
  const QDeadlineTimer deadline(FTimes.InstanceWaitMs);
  for (;;) {
    switch (FLock.AcquireExclusive(FName)) {
      case TInstanceLock::TExclusive::Taken:
        Listen();
        return TStartResult::First;
      case TInstanceLock::TExclusive::Unavailable:
        Report(QStringLiteral("No private runtime folder holds the instance lock %1; this "
                              "start runs without the single-instance rule.")
                   .arg(TInstanceLock::LockFilePath(FName)));
        return TStartResult::Alone;
      case TInstanceLock::TExclusive::HeldElsewhere:
        break;
    }
    const QString channel = ChannelPath(FName);
    if (!channel.isEmpty() && HandOver(channel, message, FTimes.AnswerMs))
      return TStartResult::HandedOver;
    if (deadline.hasExpired()) {
      Report(
          QStringLiteral("The running instance neither takes this start's arguments nor "
                         "ends; this start runs beside it."));
      return TStartResult::Alone;
    }
    QThread::msleep(PollMs);
  }
}

void TAppInstances::Listen() {
  const QString path = ChannelPath(FName);
  if (path.isEmpty()) {
    Report(
        QStringLiteral("No private runtime folder can carry the instance's channel; later "
                       "starts wait for this one to end."));
    return;
  }
  // The lock is this process's: a file under the channel's name is left by an instance that
  // was killed.
  QLocalServer::removeServer(path);
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) {
    Report(QStringLiteral("The instance's channel %1 cannot be opened: %2")
               .arg(path, FServer->errorString()));
    delete FServer;
    FServer = nullptr;
    return;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) HandleConnection(socket);
  });
}

void TAppInstances::HandleConnection(QLocalSocket* Socket) {
  connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
  if (!IsSameUserPeer(Socket->socketDescriptor())) {
    Socket->abort();
    Socket->deleteLater();
    return;
  }
  // A start that sends nothing usable in time is dropped.
  QTimer::singleShot(FTimes.AnswerMs, Socket, [Socket] { Socket->abort(); });
  auto buffer = std::make_shared<QByteArray>();
  connect(Socket, &QLocalSocket::readyRead, Socket, [this, Socket, buffer] {
    if (Socket->state() != QLocalSocket::ConnectedState) return;
    buffer->append(Socket->readAll());
    bool bad = false;
    const std::optional<QStringList> arguments = ReadMessage(*buffer, bad);
    if (bad) {
      Socket->abort();
      return;
    }
    if (!arguments) return;
    if (FEnding) {
      Socket->write(EndingAnswer);
      Socket->disconnectFromServer();
      return;
    }
    // Taken only when the answer reaches the start, that is while it still waits for it.
    Socket->write(AcceptedAnswer);
    const bool answered = Socket->flush();
    Socket->disconnectFromServer();
    if (!answered) return;
    QTimer::singleShot(0, this, [this, received = *arguments] { emit CmdLineReceived(received); });
  });
}

bool TAppInstances::IsListening() const { return FServer && FServer->isListening(); }

void TAppInstances::SetEnding() {
  FEnding = true;
  // Closing removes the channel's file: later starts find nobody and wait for the lock.
  if (FServer) FServer->close();
}

void TAppInstances::StartAfterRelease(const QString& Program, const QStringList& Arguments) {
  FRestartProgram = Program;
  FRestartArguments = Arguments;
}

void TAppInstances::Release() {
  SetEnding();
  delete FServer;
  FServer = nullptr;
  FLock.Release();
  if (FRestartProgram.isEmpty()) return;
  const QString program = std::exchange(FRestartProgram, QString());
  QString error;
  if (!ProcessRunner().StartDetached(program, FRestartArguments, {}, nullptr, &error))
    Report(QStringLiteral("%1 could not be started again: %2").arg(program, error));
}

}  // namespace Lumetra::Platform
