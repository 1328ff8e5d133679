// Starts a program several times under the current X display and measures, for each start, the
// time from the start of the process to the moment its page is shown, and the peak memory of
// the program with all its engine processes (the sum of their proportional set sizes) until
// shortly after that moment.
//   StartupBenchmark <label> <runs> [options] <program> [arguments...]
// The page is shown when a window's caption holds a marker (the benchmark page's "painted"
// marker unless told otherwise). Options:
//   --caption=<text>     the marker to look for in the captions
//   --hook-state=<line>  the page is shown when the designer's test hook (see
//                        src/designer/main/DesignerTestHook.h) writes this line instead
//   --own-home           every start gets HOME, XDG folders and a runtime folder of its own,
//                        fresh and removed after it (nothing is shared between starts)
//   --home=<folder>      every start uses the HOME and XDG folders under <folder>, kept from
//                        one start to the next (so a start after the first is a warm one, not
//                        the user's first); the runtime folder and the hook's folder are made
//                        anew for each start, as after a designer that has ended
//   --no-warm-up         counts the first start too (the caller has warmed up already)
// Prints one line per run and one summary line:
//   RESULT <label> <median ms to first paint> <median peak MiB>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/system/WindowTitles.h"

namespace {

const QString PaintedMarker = QStringLiteral("lumetra-bench-painted");

// The session of every process started here is its own, so the engine's helper processes are
// found by their session id.
std::vector<pid_t> SessionProcesses(pid_t Session) {
  std::vector<pid_t> Result;
  const QStringList Entries =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& Entry : Entries) {
    bool IsPid = false;
    const pid_t Pid = Entry.toInt(&IsPid);
    if (!IsPid) continue;
    QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!Stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray Line = Stat.readAll();
    // Fields after the command name in parentheses: state ppid pgrp session ...
    const int Close = Line.lastIndexOf(')');
    if (Close < 0) continue;
    const QList<QByteArray> Fields = Line.mid(Close + 2).split(' ');
    if (Fields.size() > 3 && Fields[3].toInt() == Session) Result.push_back(Pid);
  }
  return Result;
}

// Proportional set size of one process in KiB (0 when it is gone).
qint64 PssKiB(pid_t Pid) {
  QFile Rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(Pid));
  if (!Rollup.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& Line : Rollup.readAll().split('\n')) {
    if (Line.startsWith("Pss:")) return Line.mid(4).trimmed().split(' ').value(0).toLongLong();
  }
  return 0;
}

qint64 SessionPssKiB(pid_t Session) {
  qint64 Sum = 0;
  for (pid_t Pid : SessionProcesses(Session)) Sum += PssKiB(Pid);
  return Sum;
}

struct TOptions {
  QString Caption = PaintedMarker;
  QByteArray HookState;
  bool OwnHome = false;
  QString Home;
  bool WarmUp = true;
};

bool CaptionShown(const QString& Marker) {
  const QStringList Titles = Lumetra::Platform::WindowTitles().TopLevelWindowTitles();
  return std::any_of(Titles.begin(), Titles.end(),
                     [&Marker](const QString& Title) { return Title.contains(Marker); });
}

bool HookStateShown(const QString& HookFolder, const QByteArray& Line) {
  QFile State(HookFolder + QStringLiteral("/state.txt"));
  if (!State.open(QIODevice::ReadOnly)) return false;
  return State.readAll().split('\n').contains(Line);
}

// HOME, the XDG folders and a private runtime folder under `Root`, and the hook's folder.
QProcessEnvironment OwnHomeEnvironment(const QString& Root) {
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  const QString Home = Root + QStringLiteral("/home");
  const std::pair<const char*, QString> Folders[] = {
      {"HOME", Home},
      {"XDG_CONFIG_HOME", Home + QStringLiteral("/.config")},
      {"XDG_DATA_HOME", Home + QStringLiteral("/.local/share")},
      {"XDG_CACHE_HOME", Home + QStringLiteral("/.cache")},
      {"XDG_STATE_HOME", Home + QStringLiteral("/.local/state")},
      {"XDG_RUNTIME_DIR", Root + QStringLiteral("/runtime")},
      {"LUMETRA_TEST_DESIGNER_HOOK", Root + QStringLiteral("/hook")}};
  for (const auto& [Name, Folder] : Folders) {
    QDir().mkpath(Folder);
    Environment.insert(QLatin1String(Name), Folder);
  }
  QFile::setPermissions(Root + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return Environment;
}

void EndSession(QProcess& Process, pid_t Session) {
  ::kill(-Session, SIGTERM);
  if (!Process.waitForFinished(5000)) {
    ::kill(-Session, SIGKILL);
    Process.waitForFinished(5000);
  }
  // Helpers that outlive the main process.
  for (int Round = 0; Round < 50 && !SessionProcesses(Session).empty(); ++Round) {
    ::kill(-Session, SIGKILL);
    QThread::msleep(20);
  }
}

struct TRun {
  double PaintMs = 0;
  double PeakMiB = 0;
};

std::optional<TRun> RunOnce(const TOptions& Options, const QString& Program,
                            const QStringList& Arguments) {
  std::optional<QTemporaryDir> Root;
  QString HookFolder;
  QProcess Process;
  if (Options.OwnHome || !Options.Home.isEmpty()) {
    QString RootPath = Options.Home;
    if (Options.OwnHome) {
      Root.emplace(QDir::tempPath() + QStringLiteral("/lumetra-start-XXXXXX"));
      RootPath = Root->path();
    }
    for (const char* Fresh : {"/runtime", "/hook"})
      QDir(RootPath + QLatin1String(Fresh)).removeRecursively();
    const QProcessEnvironment Environment = OwnHomeEnvironment(RootPath);
    HookFolder = Environment.value(QStringLiteral("LUMETRA_TEST_DESIGNER_HOOK"));
    Process.setProcessEnvironment(Environment);
  }
  const auto Shown = [&] {
    return Options.HookState.isEmpty() ? CaptionShown(Options.Caption)
                                       : HookStateShown(HookFolder, Options.HookState);
  };
  Process.setProgram(Program);
  Process.setArguments(Arguments);
  Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setChildProcessModifier([] { ::setsid(); });
  QElapsedTimer Clock;
  Clock.start();
  Process.start();
  if (!Process.waitForStarted(10000)) {
    std::fprintf(stderr, "cannot start %s\n", qPrintable(Program));
    return std::nullopt;
  }
  const pid_t Session = static_cast<pid_t>(Process.processId());
  TRun Run;
  qint64 PeakKiB = 0;
  std::optional<qint64> PaintedAt;
  // Memory is followed for one and a half seconds after the first paint, when the page and
  // the engine have settled.
  while (Clock.elapsed() < 60000) {
    PeakKiB = std::max(PeakKiB, SessionPssKiB(Session));
    if (!PaintedAt && Shown()) PaintedAt = Clock.nsecsElapsed();
    if (PaintedAt && Clock.nsecsElapsed() - *PaintedAt > 1500000000LL) break;
    if (Process.state() == QProcess::NotRunning) break;
    QThread::msleep(5);
  }
  EndSession(Process, Session);
  if (!PaintedAt) {
    std::fprintf(stderr, "%s never showed its painted page\n", qPrintable(Program));
    return std::nullopt;
  }
  Run.PaintMs = *PaintedAt / 1e6;
  Run.PeakMiB = PeakKiB / 1024.0;
  return Run;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication App(argc, argv);
  const QStringList Words = QCoreApplication::arguments();
  TOptions Options;
  qsizetype Next = 3;
  for (; Next < Words.size() && Words[Next].startsWith(QLatin1String("--")); ++Next) {
    const QString& Option = Words[Next];
    if (Option.startsWith(QLatin1String("--caption=")))
      Options.Caption = Option.section(u'=', 1);
    else if (Option.startsWith(QLatin1String("--hook-state=")))
      Options.HookState = Option.section(u'=', 1).toUtf8();
    else if (Option == QLatin1String("--own-home"))
      Options.OwnHome = true;
    else if (Option.startsWith(QLatin1String("--home=")))
      Options.Home = QDir(Option.section(u'=', 1)).absolutePath();
    else if (Option == QLatin1String("--no-warm-up"))
      Options.WarmUp = false;
    else
      Next = Words.size();
  }
  const bool PrivateHome = Options.OwnHome || !Options.Home.isEmpty();
  if (Next >= Words.size() || (!Options.HookState.isEmpty() && !PrivateHome) ||
      (Options.OwnHome && !Options.Home.isEmpty())) {
    std::fprintf(stderr,
                 "usage: StartupBenchmark <label> <runs> [--caption=<text>] "
                 "[--hook-state=<line> (--own-home | --home=<folder>)] [--no-warm-up] "
                 "<program> [arguments...]\n");
    return 2;
  }
  const QString Label = Words[1];
  const int Runs = std::max(1, Words[2].toInt());
  const QString Program = Words[Next];
  const QStringList Arguments = Words.mid(Next + 1);

  // One start first to warm the page cache; it is not counted.
  if (Options.WarmUp && !RunOnce(Options, Program, Arguments)) return 1;
  std::vector<double> Paint, Peak;
  for (int I = 0; I < Runs; ++I) {
    const std::optional<TRun> Run = RunOnce(Options, Program, Arguments);
    if (!Run) return 1;
    std::printf("  %s run %d: first paint %.0f ms, peak memory %.1f MiB\n", qPrintable(Label),
                I + 1, Run->PaintMs, Run->PeakMiB);
    std::fflush(stdout);
    Paint.push_back(Run->PaintMs);
    Peak.push_back(Run->PeakMiB);
  }
  std::printf("RESULT %s %.0f %.1f\n", qPrintable(Label), Median(Paint), Median(Peak));
  return 0;
}
