// Helper program for the single-instance tests: one start of a program named "fixture".
//   AppInstancesFixture [arguments...]
// runs the single-instance check with its arguments and appends one line per event to the file
// that LUMETRA_INSTANCE_LOG names, each "<pid> <event>":
//   start first | start handed-over | start alone   the check's result
//   received[<tab><argument>]...                     the arguments a later start handed over
//   ending                                           the instance is ending
//   releasing                                        it gives up the instance now
// As the instance it obeys the arguments it receives, by the last component of the first one
// (they come as absolute paths):
//   quit           releases the instance and ends
//   restart        ends as the designer's restart does: ending, released, started anew
//   ending <file>  is ending (no channel, lock kept) until <file> exists, then releases and ends
// LUMETRA_INSTANCE_ANSWER_MS and LUMETRA_INSTANCE_WAIT_MS, when set, give the check's times.
// Exit code 0 after a hand-over or a release, 2 when it ran alone.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "platform/instance/AppInstances.h"

using Lumetra::Platform::TAppInstances;

namespace {

// As long as a test may run (tests/CMakeLists.txt).
constexpr int WaitLimitMs = 300000;

void Log(const QString& Event) {
  const QByteArray line =
      QByteArray::number(QCoreApplication::applicationPid()) + ' ' + Event.toUtf8() + '\n';
  const int file = ::open(qgetenv("LUMETRA_INSTANCE_LOG").constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  // One write per line: lines of several processes never mix.
  if (::write(file, line.constData(), size_t(line.size())) != line.size()) std::perror("write");
  ::close(file);
}

TAppInstances::TTimes Times() {
  TAppInstances::TTimes times;
  bool ok = false;
  const int answer = qEnvironmentVariableIntValue("LUMETRA_INSTANCE_ANSWER_MS", &ok);
  if (ok) times.AnswerMs = answer;
  const int wait = qEnvironmentVariableIntValue("LUMETRA_INSTANCE_WAIT_MS", &ok);
  if (ok) times.InstanceWaitMs = wait;
  return times;
}

void End(TAppInstances& Instances) {
  Log(QStringLiteral("releasing"));
  Instances.Release();
  QCoreApplication::quit();
}

void Obey(TAppInstances& Instances, const QStringList& Arguments) {
  QString line = QStringLiteral("received");
  for (const QString& argument : Arguments) line += QLatin1Char('\t') + argument;
  Log(line);
  const QString command = Arguments.isEmpty() ? QString() : QFileInfo(Arguments[0]).fileName();
  if (command == QLatin1String("quit")) {
    End(Instances);
  } else if (command == QLatin1String("restart")) {
    Instances.SetEnding();
    Instances.StartAfterRelease(QCoreApplication::applicationFilePath());
    End(Instances);
  } else if (command == QLatin1String("ending") && Arguments.size() == 2) {
    Instances.SetEnding();
    Log(QStringLiteral("ending"));
    auto* poll = new QTimer(&Instances);
    const QString file = Arguments[1];
    QObject::connect(poll, &QTimer::timeout, &Instances, [&Instances, poll, file] {
      if (!QFileInfo::exists(file)) return;
      poll->stop();
      End(Instances);
    });
    poll->start(20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  TAppInstances instances(QStringLiteral("fixture"), Times());
  switch (instances.Start(application.arguments().mid(1))) {
    case TAppInstances::TStartResult::HandedOver:
      Log(QStringLiteral("start handed-over"));
      return 0;
    case TAppInstances::TStartResult::Alone:
      Log(QStringLiteral("start alone"));
      return 2;
    case TAppInstances::TStartResult::First:
      Log(QStringLiteral("start first"));
      break;
  }
  QObject::connect(&instances, &TAppInstances::CmdLineReceived, &instances,
                   [&instances](const QStringList& Arguments) { Obey(instances, Arguments); });
  // No instance outlives the test that started it.
  QTimer::singleShot(WaitLimitMs, &application, [&instances] { End(instances); });
  return QCoreApplication::exec();
}
