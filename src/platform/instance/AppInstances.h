// One running instance of a program per user, and the hand-over of a later start's command
// line to it.
//
// The instance holds the exclusive lock of its name (TInstanceLock) and listens on a local
// socket beside it, "lumetra-<name>.socket" in the user's private runtime folder. That folder is
// the user's own and closed to everybody else (a link, another user's folder or one open to
// others is refused, and then there is no channel), so only the same user reaches the channel;
// both ends check the user of the other end as well. A later start finds the lock held, makes
// its arguments absolute against its own working folder (the instance runs in another one),
// sends them and ends once the instance has taken them.
//
// An ending instance (SetEnding) stops listening and tells the starts already connected that it
// is ending; it keeps the lock until it has written its files (Release). A start meanwhile, or
// one whose arguments nobody takes in time, waits for the lock and then runs as the instance,
// so a restart is never turned away. StartAfterRelease starts the program anew at the release.
//
// Wire format of a hand-over: the length of the rest (4 bytes, big-endian), then each argument
// in UTF-8 followed by a NUL byte; the instance answers "ok\n" when it takes them, "ending\n"
// when it is ending.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/instance/InstanceLock.h"

class QLocalServer;
class QLocalSocket;

namespace Lumetra::Platform {

class TAppInstances : public QObject {
  Q_OBJECT

 public:
  enum class TStartResult {
    First,       // this process is the instance; later starts hand their arguments to it
    HandedOver,  // the running instance took the arguments: this process ends now
    Alone,       // no private runtime folder, or an instance that neither answers nor ends:
                 // this process runs without the rule (reported on standard error)
  };

  struct TTimes {
    // How long a later start waits for the instance's answer, and the instance for a
    // connected start's arguments.
    int AnswerMs = 10000;
    // How long a later start waits in all for an instance that neither takes its arguments
    // nor releases the lock.
    int InstanceWaitMs = 60000;
  };

  // `Name`: a single path component naming the program ("designer").
  explicit TAppInstances(const QString& Name, QObject* Parent = nullptr);
  TAppInstances(const QString& Name, const TTimes& Times, QObject* Parent = nullptr);
  ~TAppInstances() override;

  // The channel of `Name` in the private runtime folder; empty when there is no such folder.
  static QString ChannelPath(const QString& Name);
  // `Arguments` with every relative path made absolute against `WorkingDir` and cleaned; empty
  // arguments stay empty.
  static QStringList AbsoluteArguments(const QStringList& Arguments, const QString& WorkingDir);

  // The single-instance check, before any window exists (it blocks while it waits). On First
  // the channel listens from now on and CmdLineReceived reports each later start's arguments.
  TStartResult Start(const QStringList& Arguments);
  bool IsListening() const;

  // The instance is ending (its window has closed): later starts wait for the release.
  void SetEnding();
  // At the release, `Program` is started with `Arguments` (detached), so that it finds the
  // instance free. Ask for it once the close of the window has been accepted.
  void StartAfterRelease(const QString& Program, const QStringList& Arguments = {});
  // Stops the channel and gives up the lock (also done when this object ends); call it once
  // the program has written its files. Then starts what StartAfterRelease asked for.
  void Release();

 signals:
  // The arguments a later start handed over (possibly none), delivered from the event loop.
  void CmdLineReceived(const QStringList& Arguments);

 private:
  void Listen();
  void HandleConnection(QLocalSocket* Socket);

  QString FName;
  TTimes FTimes;
  TInstanceLock FLock;
  QLocalServer* FServer = nullptr;
  bool FEnding = false;
  QString FRestartProgram;
  QStringList FRestartArguments;
};

}  // namespace Lumetra::Platform
