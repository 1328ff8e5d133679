#include "platform/shell/Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "platform/ServiceSlot.h"
#include "platform/process/ProcessRunner.h"

namespace Lumetra::Platform {

namespace {

// How long the file manager may take to answer (it may first have to be started).
constexpr int FileManagerTimeoutMs = 5000;
// pkexec's own exit codes: the authentication dialog was dismissed, or the user is not
// authorised.
constexpr int PkexecDismissed = 126;
constexpr int PkexecNotAuthorised = 127;

bool Exists(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

// An address with a scheme of at least two letters ("https:", "mailto:", "file:").
bool IsAddress(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(text).hasMatch();
}

bool StartXdgOpen(const QString& target) {
  return ProcessRunner().StartDetached(QStringLiteral("xdg-open"), {target});
}

bool ShowItemInFileManager(const QString& absolutePath) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)} << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, FileManagerTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool TShell::Open(const QString& Target) {
  if (Target.isEmpty()) return false;
  const QFileInfo info(Target);
  // Local paths go over as absolute paths, so that none can pass for an option of xdg-open.
  if (Exists(info)) return StartXdgOpen(info.absoluteFilePath());
  if (IsAddress(Target)) return StartXdgOpen(Target);
  return false;
}

bool TShell::OpenProgram(const QString& FilePath, const QStringList& Arguments) {
  if (FilePath.isEmpty()) return false;
  QFileInfo info(FilePath);
  if (!Exists(info) && !FilePath.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(FilePath);
    if (!found.isEmpty()) info.setFile(found);
  }
  if (info.isFile() && info.isExecutable())
    return ProcessRunner().StartDetached(info.absoluteFilePath(), Arguments);
  return Open(FilePath);
}

bool TShell::Explore(const QString& FilePath) {
  if (FilePath.isEmpty()) return false;
  const QFileInfo info(FilePath);
  if (!Exists(info)) return false;
  if (ShowItemInFileManager(info.absoluteFilePath())) return true;
  return StartXdgOpen(info.absolutePath());
}

TElevationResult TShell::RunElevatedAndWait(const QString& FilePath, const QStringList& Arguments) {
  TElevationResult result;
  const QFileInfo info(FilePath);
  // Nothing to ask the user about when the program is not there.
  if (FilePath.isEmpty() || !info.isFile()) return result;
  TProcessOptions options;
  options.CloseStdin = true;
  options.Hidden = true;
  options.KeepEventLoopRunning = true;
  const TProcessResult run = ProcessRunner().RunAndWait(
      QStringLiteral("pkexec"), QStringList{info.absoluteFilePath()} + Arguments, options);
  switch (run.Outcome) {
    case TProcessOutcome::NotStarted:
    case TProcessOutcome::TimedOut:
      break;
    case TProcessOutcome::StillRunning:
      result.Outcome = TElevationOutcome::StillRunning;
      break;
    case TProcessOutcome::Exited:
    case TProcessOutcome::Signalled:
      if (run.Outcome == TProcessOutcome::Exited &&
          (run.ExitCode == PkexecDismissed || run.ExitCode == PkexecNotAuthorised)) {
        result.Outcome = TElevationOutcome::Declined;
      } else {
        result.Outcome = TElevationOutcome::Finished;
      }
      result.ExitCode = run.ExitCode;
      break;
  }
  return result;
}

using ShellSlot = TServiceSlot<IShell, TShell>;

IShell& Shell() { return ShellSlot::Current(); }

void SetShell(IShell* shell) { ShellSlot::Replace(shell); }

}  // namespace Lumetra::Platform
