/*
 * Drives a command-line compile. Construction starts the requisites check, whose error handler
 * shows a fixed fatal message. Init then prints the header, followed by either the usage text or
 * the compile. The compiler's status and error events both go to WriteConsoleLog, so each line the
 * compiler reports is time-stamped. Init sets FExitCode, which ExitCode returns afterwards.
 */
#include "cli/MainModule.h"

#include <QFileInfo>
#include <QTime>
#include <cstdio>
#include <iostream>
#include <string>

#include "BuildSettings.h"
#include "shared/CompilerModule.h"
#include "shared/I18nModule.h"
#include "shared/MessageDialog.h"
#include "shared/RequisitesModule.h"
#include "shared/StrUtils.h"

namespace Lumetra::Command {

using Shared::TCompilerModule;
using Shared::TStrUtils;

namespace {

// The closing notice of every run.
const char* const FooterNotice = "Thank you for building your apps with Ostrand Lumetra.";

QString TimeText(const QTime& Time) { return Time.toString(QStringLiteral("HH:mm:ss.zzz")); }

}  // namespace

TMainModule::TMainModule(const QStringList& Arguments) : FArguments(Arguments) {
  // The requisites check runs inside the constructor, before Init can print anything.
  DataModuleCreate();
}

TMainModule::~TMainModule() = default;

void TMainModule::DataModuleCreate() {
  FRequisitesModule = std::make_unique<Shared::TRequisitesModule>();
  // The handler captures this; the module is owned by this object, so the captured pointer lives
  // as long as the module does.
  FRequisitesModule->OnRequisiteError = [this](Shared::TRequisitesModule*) { RequisitesError(); };
  FRequisitesModule->CheckRequisites();
}

void TMainModule::RequisitesError() {
  // Not translated: the installation may be too broken for its catalog.
  Shared::I18nModule->MessageDlg().Execute(
      QStringLiteral("Ostrand Lumetra detect a problem with the program requisites and cannot "
                     "solve it. Please, reinstall Ostrand Lumetra. The program cannot continue "
                     "and must be terminated now."),
      Shared::TMsgDlgType::Custom, Shared::TMsgDlgBtn::OK, Shared::TMsgDlgBtn::None,
      QStringLiteral("Fatal error"));
}

void TMainModule::WriteConsoleLine(const QString& Text) {
  // A leading space and a trailing newline frame every line, and the UTF-8 encoding keeps
  // translated text intact.
  const QByteArray line = (QLatin1Char(' ') + Text + QLatin1Char('\n')).toUtf8();
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  // Flushing after each line makes output appear as it happens, even when stdout is a pipe.
  std::fflush(stdout);
}

void TMainModule::WriteConsoleLog(const QString& Text) {
  // Prefixes the wall-clock time to the millisecond, for example "14:03:07.250 :: Compilation
  // starts.".
  WriteConsoleLine(QStringLiteral("%1 :: %2").arg(TimeText(QTime::currentTime()), Text));
}

void TMainModule::ShowHeader() {
  const QString title = QStringLiteral("Ostrand Lumetra CLI %1")
                            .arg(QString::fromLatin1(Shared::BuildSettings::ProductVersion));
  // The rule is as many dashes as the title has characters, so the two lines match in length.
  const QString rule = TStrUtils::RepeatString(QStringLiteral("-"), quint32(title.size()));
  for (const QString& line : {QString(), rule, title, rule, QString(), QString()})
    WriteConsoleLine(line);
}

void TMainModule::ShowUsage() {
  // Only the file name of argument 0 is shown, so the usage text does not depend on the path the
  // program was started from.
  const QString program = QFileInfo(FArguments.value(0)).fileName();
  const QStringList lines = {
      Translator.T("Usage:"),
      QString(),
      Translator.T("%s \"Path\"", {program}),
      QString(),
      QString(),
      Translator.T("Path: Mandatory. The app's project file path."),
      QString(),
      Translator.T("/debug: Optional. Use to allow the developer tools."),
      QString(),
      QString(),
      Translator.T("Abstract:"),
      QString(),
      Translator.T("The Ostrand Lumetra's CLI version can compile your apps in a batch way."),
      Translator.T("The compile configuration as well other options are directly taken from"),
      Translator.T("the provided app's project file, which is the only one required argument."),
  };
  for (const QString& line : lines) WriteConsoleLine(line);
}

void TMainModule::ShowFooter() {
  const QString notice = QString::fromUtf8(FooterNotice);
  const QString rule = TStrUtils::RepeatString(QStringLiteral("-"), quint32(notice.size()));
  for (const QString& line : {QString(), QString(), rule, notice, rule, QString()})
    WriteConsoleLine(line);
}

void TMainModule::HandleCompilerStatus(const QString& Msg, bool& Cancel) {
  Q_UNUSED(Cancel);  // a command-line compile is never cancelled
  WriteConsoleLog(Msg);
}

void TMainModule::HandleCompilerError(const QString& ErrorMsg) { WriteConsoleLog(ErrorMsg); }

bool TMainModule::HasDebugSwitch() const {
  // Starts at 1 to skip the program path.
  for (qsizetype i = 1; i < FArguments.size(); ++i) {
    const QString& argument = FArguments.at(i);
    // Either prefix is accepted and the word ignores letter case, so "/debug" and "-DEBUG" both
    // count, while "--debug" does not.
    if ((argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-'))) &&
        argument.mid(1).compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

void TMainModule::Init() {
  ShowHeader();
  // The compiler lives on the stack for this run only; its handlers capture this, which outlives
  // it.
  TCompilerModule compiler;
  compiler.OnCompilerError = [this](TCompilerModule*, const QString& ErrorMsg) {
    HandleCompilerError(ErrorMsg);
  };
  compiler.OnCompilerStatus = [this](TCompilerModule*, const QString& Msg, bool& Cancel) {
    HandleCompilerStatus(Msg, Cancel);
  };
  compiler.SetAllowDebug(HasDebugSwitch());

  const QString projectPath = FArguments.value(1);
  if (!QFileInfo(projectPath).isFile()) {
    // Without any argument the usage is what was asked for. A project path that names no file
    // (a misspelt name, an empty variable in a batch file) compiled nothing: a failure, so the
    // script that called the compiler does not go on as if it had succeeded.
    FExitCode = FArguments.size() > 1 ? 1 : 0;
    ShowUsage();
    ShowFooter();
    // Waits for Enter; the end of standard input ends the wait too, so scripts never hang.
    std::string line;
    std::getline(std::cin, line);
    return;
  }

  QElapsedTimer elapsed;
  elapsed.start();
  WriteConsoleLog(QStringLiteral("Compilation starts."));
  // Command-line mode is switched on only for an actual compile, after the usage branch has
  // already returned.
  compiler.SetInCommandLineMode(true);
  compiler.CompileFromFile(projectPath);

  WriteConsoleLine(QString());
  // Success is read once CompileFromFile returns, and it alone decides the exit code and the
  // message.
  if (compiler.Success()) {
    FExitCode = 0;
    WriteConsoleLog(Translator.T("Success."));
  } else {
    FExitCode = 1;
    WriteConsoleLog(Translator.T("Failed."));
  }
  WriteConsoleLine(QString());
  WriteConsoleLine(
      Translator.T("Elapsed time: %s", {TimeText(QTime(0, 0).addMSecs(int(elapsed.elapsed())))}));
  ShowFooter();
}

}  // namespace Lumetra::Command
