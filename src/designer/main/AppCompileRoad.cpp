/*
 * Runs one compile of the current app on the main thread with a new compiler module, whose error
 * and status callbacks feed the messages panel and the progress dialog. CompileCurrentApp sets the
 * window's shared flag, creates the hidden dialog and starts the one-shot timer. Each status step
 * lets pending events run, so the timer can show the dialog and a Cancel click can be passed back
 * to the compiler. EndCompile runs from a scope guard however the compile ends: it clears the
 * flag, stops the timer and frees the dialog.
 */
#include "designer/main/AppCompileRoad.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "designer/main/AppCompileProgressForm.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/project/AppModule.h"
#include "shared/CompilerModule.h"
#include "shared/StrUtils.h"

namespace Lumetra::Designer {

// The road is a child of the window and the timer a child of the road, so both are freed along
// with the window.
TAppCompileRoad::TAppCompileRoad(QWidget* Window, bool& IsCompiling)
    : QObject(Window), CompilerTimer(new QTimer(this)), FWindow(Window), FIsCompiling(IsCompiling) {
  CompilerTimer->setObjectName(QStringLiteral("CompilerTimer"));
  // The timeout is handled only while events run, which happens at the compiler's steps, so the
  // dialog appears at the first step after 100 ms.
  CompilerTimer->setInterval(ProgressDelayMs);
  CompilerTimer->setSingleShot(true);
  connect(CompilerTimer, &QTimer::timeout, this, &TAppCompileRoad::CompilerTimerTimer);
}

TAppCompileRoad::~TAppCompileRoad() = default;

bool TAppCompileRoad::CompileCurrentApp(const TAppModule& App) {
  // A second compile while one runs is refused before any state changes.
  if (FIsCompiling) return false;
  // The app may be closed while its compile runs: what the compile needs of it is taken now.
  const QString filePath = App.FilePath();
  const QString appName = App.AppName();

  // The flag is set before the guard exists; from then on, the guard is what clears it again.
  FIsCompiling = true;
  // However the compile ends (an error raised by the compiler included), the window gets its
  // state back.
  const auto end = qScopeGuard([this] { EndCompile(); });
  if (OnCompilingChanged) OnCompilingChanged();
  if (OnShowMessages) OnShowMessages();
  if (ProgramMessagesDockForm) ProgramMessagesDockForm->ResetCompilation();
  // Lets the panel, the cleared compilation part and the window's changed actions be handled
  // before the compile takes the thread.
  QCoreApplication::processEvents();

  // Declared after the guard, so the compiler is freed first and EndCompile runs after it.
  auto compiler = std::make_unique<Shared::TCompilerModule>();
  compiler->OnCompilerError = [this](Shared::TCompilerModule* Sender, const QString& ErrorMsg) {
    HandleCompilerError(Sender, ErrorMsg);
  };
  compiler->OnCompilerStatus = [this](Shared::TCompilerModule* Sender, const QString& Msg,
                                      bool& Cancel) { HandleCompilerStatus(Sender, Msg, Cancel); };
  compiler->OnCompilerStatusEx = [this](Shared::TCompilerModule* Sender, const QString& Msg,
                                        bool& Cancel) {
    HandleCompilerStatusEx(Sender, Msg, Cancel);
  };

  // Created hidden, and global so that the status handlers, the timer and EndCompile can all reach
  // it.
  AppCompileProgressForm = new TAppCompileProgressForm(FWindow);
  AppCompileProgressForm->setWindowTitle(
      Shared::TStrUtils::WindowTitleAsWritten(FTranslator.T("Compile %s", {appName})));

  // Started just before the compile begins, so the 100 ms count from here.
  CompilerTimer->start();

  QElapsedTimer elapsed;
  elapsed.start();
  if (ProgramMessagesDockForm)
    ProgramMessagesDockForm->Compiler(
        FTranslator.T("Compile starts at %s", {TimeText(QTime::currentTime())}));
  compiler->CompileFromFile(filePath);
  // Not reached when the compiler raises an error: the guard still ends the compile, but no
  // outcome line is written.
  WriteOutcome(compiler->Success(), compiler->Cancelled(), elapsed.elapsed());
  return compiler->Success();
}

void TAppCompileRoad::WriteOutcome(bool Success, bool Cancelled, qint64 ElapsedMs) {
  if (!ProgramMessagesDockForm) return;
  // Success is checked first, then Cancelled; any other ending is reported as failed.
  ProgramMessagesDockForm->Compiler(Success     ? FTranslator.T("Build success.")
                                    : Cancelled ? FTranslator.T("Build cancelled.")
                                                : FTranslator.T("Build failed."));
  ProgramMessagesDockForm->Compiler(FTranslator.T("Elapsed time: %s", {ElapsedText(ElapsedMs)}));
}

void TAppCompileRoad::EndCompile() {
  // The flag is cleared and the dialog freed before OnCompilingChanged, so the window already sees
  // the compile as ended when it is called.
  FIsCompiling = false;
  CompilerTimer->stop();
  delete AppCompileProgressForm;
  AppCompileProgressForm = nullptr;
  if (OnCompilingChanged) OnCompilingChanged();
}

void TAppCompileRoad::BringProgressForward() {
  // Nothing happens when no compile runs or its dialog is gone. Otherwise the timer is stopped,
  // since the dialog is shown now.
  if (!FIsCompiling || !AppCompileProgressForm) return;
  CompilerTimer->stop();
  AppCompileProgressForm->show();
  AppCompileProgressForm->raise();
  AppCompileProgressForm->activateWindow();
}

QString TAppCompileRoad::TimeText(const QTime& Time) {
  // The format is written with "nn" for the minutes, as every catalog has it ("mm" is the
  // month there).
  constexpr Shared::TTranslator Translator;
  QString format = Translator.T("hh:nn:ss.zzz");
  // For example, the untranslated "hh:nn:ss.zzz" becomes "hh:mm:ss.zzz", in which QTime reads "mm"
  // as minutes.
  format.replace(QLatin1String("nn"), QLatin1String("mm"));
  return Time.toString(format);
}

QString TAppCompileRoad::ElapsedText(qint64 Milliseconds) {
  // Negative durations clamp to zero; with the untranslated format, 1500 ms gives "00:00:01.500".
  return TimeText(QTime::fromMSecsSinceStartOfDay(static_cast<int>(qMax<qint64>(0, Milliseconds))));
}

void TAppCompileRoad::HandleCompilerError(Shared::TCompilerModule* /*Sender*/,
                                          const QString& ErrorMsg) {
  if (ProgramMessagesDockForm)
    ProgramMessagesDockForm->Error(FTranslator.T("Error: %s", {ErrorMsg}));
}

void TAppCompileRoad::HandleCompilerStatus(Shared::TCompilerModule* /*Sender*/, const QString& Msg,
                                           bool& Cancel) {
  HandleStatus(Msg, Cancel, true);
}

// The compiler never reports this kind of step; a caller that does gets the label only.
void TAppCompileRoad::HandleCompilerStatusEx(Shared::TCompilerModule* /*Sender*/,
                                             const QString& Msg, bool& Cancel) {
  HandleStatus(Msg, Cancel, false);
}

void TAppCompileRoad::HandleStatus(const QString& Msg, bool& Cancel, bool Log) {
  if (OnCompilerStep) OnCompilerStep(Msg);
  // The window stays usable: its events run, the timer may fire and Cancel may be clicked.
  QCoreApplication::processEvents();
  // Read after events ran, so a Cancel click made during them stops the compile at this very step;
  // without a dialog, the compile is never cancelled.
  Cancel = AppCompileProgressForm && AppCompileProgressForm->Cancelled();
  // A cancelled step is neither shown on the label nor logged.
  if (Cancel || !AppCompileProgressForm) return;
  AppCompileProgressForm->SetProgressText(Msg);
  // Only plain status steps are written to the panel; an Ex step changes only the label.
  if (Log && ProgramMessagesDockForm) ProgramMessagesDockForm->Compiler(Msg);
}

void TAppCompileRoad::CompilerTimerTimer() {
  CompilerTimer->stop();
  // Shows the dialog created at the compile's start, once ProgressDelayMs has passed.
  if (AppCompileProgressForm) AppCompileProgressForm->show();
}

}  // namespace Lumetra::Designer
