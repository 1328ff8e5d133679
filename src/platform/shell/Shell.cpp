#include "platform/shell/Shell.h"

#include <cerrno>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "platform/ServiceSlot.h"
#include "platform/process/ProcessRunner.h"

namespace Lumetra::Platform {

namespace {

// How long the file manager may take to answer: the bus's own default for a call, since it may
// first have to be started, on a machine that may be busy. Falling back to opening the folder
// too early would open a second window once the file manager is up.
constexpr int FileManagerTimeoutMs = 25000;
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

// A failed call: `text` goes to *errorText when it is given.
bool Failure(QString* errorText, const QString& text) {
  if (errorText) *errorText = text;
  return false;
}

// The system's own words for a path where nothing is.
QString NothingThereText() { return qt_error_string(ENOENT); }

bool StartXdgOpen(const QString& target, QString* errorText) {
  QString reason;
  if (ProcessRunner().StartDetached(QStringLiteral("xdg-open"), {target}, {}, nullptr, &reason))
    return true;
  return Failure(errorText, QStringLiteral("xdg-open could not be started: ") + reason);
}

// An existing file or folder by its absolute path, so that none can pass for an option of
// xdg-open, or an address as it is.
bool OpenTarget(const QString& target, QString* errorText) {
  const QFileInfo info(target);
  if (!target.isEmpty() && Exists(info)) return StartXdgOpen(info.absoluteFilePath(), errorText);
  if (IsAddress(target)) return StartXdgOpen(target, errorText);
  return Failure(errorText, NothingThereText());
}

bool ShowItemInFileManager(const QString& absolutePath, QString& errorText) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    errorText = QStringLiteral("No session bus: ") + bus.lastError().message();
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)} << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, FileManagerTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  errorText = QStringLiteral("No file manager answered: ") +
              (reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
  return false;
}

}  // namespace

bool TShell::Open(const QString& Target) { return OpenTarget(Target, nullptr); }

bool TShell::OpenProgram(const QString& FilePath, const QStringList& Arguments,
                         QString* ErrorText) {
  QFileInfo info(FilePath);
  if (!FilePath.isEmpty() && !Exists(info) && !FilePath.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(FilePath);
    if (!found.isEmpty()) info.setFile(found);
  }
  if (!FilePath.isEmpty() && info.isFile() && info.isExecutable())
    return ProcessRunner().StartDetached(info.absoluteFilePath(), Arguments, {}, nullptr,
                                         ErrorText);
  return OpenTarget(FilePath, ErrorText);
}

bool TShell::Explore(const QString& FilePath, QString* ErrorText) {
  const QFileInfo info(FilePath);
  if (FilePath.isEmpty() || !Exists(info)) return Failure(ErrorText, NothingThereText());
  QString managerError, openError;
  if (ShowItemInFileManager(info.absoluteFilePath(), managerError)) return true;
  if (StartXdgOpen(info.absolutePath(), &openError)) return true;
  return Failure(ErrorText, managerError + QStringLiteral("; ") + openError);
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
