// The designer's compile of the current app: one compiler module for one compile, run on the
// main thread, with its steps written into the "Compilation" part of the messages panel and
// into a progress dialog that shows only once the compile has taken 100 ms (at the first step
// after that). The dialog's Cancel stops the compile at its next step.
//
// A compile writes its start time, then the compiler's steps and errors, then "Build success.",
// "Build cancelled." or "Build failed." and the elapsed time. While it runs the window stays
// usable (every step lets the window's events run), so the window must not free what the
// compile uses: it asks IsCompiling before it closes, and refuses.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "shared/Translator.h"

class QTime;
class QTimer;
class QWidget;

namespace Lumetra::Shared {
class TCompilerModule;
}

namespace Lumetra::Designer {

class TAppModule;

class TAppCompileRoad : public QObject {
  Q_OBJECT

 public:
  // How long a compile runs before its progress dialog shows.
  static constexpr int ProgressDelayMs = 100;

  // `Window`: the main window, the progress dialog's parent. `IsCompiling`: the window's flag,
  // set by the compile while it runs.
  TAppCompileRoad(QWidget* Window, bool& IsCompiling);
  ~TAppCompileRoad() override;

  // Compiles `App` from its project file as last saved; false while another compile runs.
  // Returns whether the compile succeeded. An error raised by the compile goes on to the
  // caller once the compile's objects are freed, with no outcome line written.
  bool CompileCurrentApp(const TAppModule& App);
  bool IsCompiling() const { return FIsCompiling; }
  // The progress dialog of the running compile shown and raised (nothing while none runs).
  void BringProgressForward();

  // Shows the messages panel before a compile writes into it.
  std::function<void()> OnShowMessages;
  // After a compile starts and after it ends (the window's actions follow).
  std::function<void()> OnCompilingChanged;
  // Called first at every step the compiler reports, with its text; a test waits here.
  std::function<void(const QString& Msg)> OnCompilerStep;

  // One-shot, ProgressDelayMs, started with each compile.
  QTimer* const CompilerTimer;

  // "hh:nn:ss.zzz" (the format passes the translator) of `Time`; of `Milliseconds` as a
  // duration (none below zero).
  static QString TimeText(const QTime& Time);
  static QString ElapsedText(qint64 Milliseconds);

  void HandleCompilerError(Shared::TCompilerModule* Sender, const QString& ErrorMsg);
  void HandleCompilerStatus(Shared::TCompilerModule* Sender, const QString& Msg, bool& Cancel);
  void HandleCompilerStatusEx(Shared::TCompilerModule* Sender, const QString& Msg, bool& Cancel);
  void CompilerTimerTimer();

 private:
  // What both status handlers do; `Log` also writes the text as a compilation line.
  void HandleStatus(const QString& Msg, bool& Cancel, bool Log);
  // The compile's end, however it ends: flag cleared, timer off, dialog freed.
  void EndCompile();
  void WriteOutcome(bool Success, bool Cancelled, qint64 ElapsedMs);

  QWidget* const FWindow;
  bool& FIsCompiling;
  Shared::TTranslator FTranslator;
};

}  // namespace Lumetra::Designer
