// The compile of the current app from the main window, with the real compiler on a small app in
// an installation tree of the test's own: the messages of its road, the progress dialog that
// shows only after the delay and its cancel, the action's enabling, the save before a first
// compile, the window that stays open while a compile runs, and the compile's errors.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <functional>

#include "StubPaths.h"
#include "designer/DesignerTestServices.h"
#include "designer/docking/DockPanel.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/main/AppCompileProgressForm.h"
#include "designer/main/AppCompileRoad.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/MainForm.h"
#include "designer/main/ProgramMessagesDockForm.h"
#include "designer/project/AppModule.h"
#include "designer/project/AppsModule.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Shared::TProgramPaths;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::WaitUntil;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Compiles that never show their dialog: the delay is longer than any test runs.
constexpr int NeverMs = 24 * 60 * 60 * 1000;

// The texts of the "Compilation" lines, without their time stamps.
QStringList CompilationLines() {
  QStringList lines;
  if (!ProgramMessagesDockForm) return lines;
  for (QTreeWidgetItemIterator it(ProgramMessagesDockForm->MessagesTreeView); *it; ++it) {
    if ((*it)->text(0) != "Compilation") continue;
    for (int i = 0; i < (*it)->childCount(); ++i) {
      const QString text = (*it)->child(i)->text(0);
      const qsizetype separator = text.indexOf(" :: ");
      lines << (separator < 0 ? text : text.mid(separator + 4));
    }
  }
  return lines;
}

// The installation tree the compile reads: the placeholder runtime host as both builds, with
// their loaders; the window with its panels; a small app with its project file.
class AppCompileRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString install = NewTempDir("install");
    for (const QString build : {"Win64", "Win32"}) {
      const QString host = install + "Binaries/" + build + "/LumetraRuntime.dll";
      QDir().mkpath(QFileInfo(host).absolutePath());
      WriteFileBytes(host, ReadFileBytes(LUMETRA_PLACEHOLDER_STUB_PATH));
      QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);
      WriteFileBytes(install + "Binaries/" + build + "/WebView2Loader.dll", "loader");
    }
    TProgramPaths::SetProgramDirPath(install);

    FForm = std::make_unique<TMainForm>();
    FForm->show();
    SettleLayout();
    FAppDir = NewTempDir("app");
    WriteFileBytes(FAppDir + "index.html", "<html><body>Hello</body></html>");
    WriteFileBytes(FAppDir + "style.css", "body { color: teal; }");
  }

  void TearDown() override {
    // A test that failed inside a compile leaves no window behind that could not close.
    FForm.reset();
    TProgramPaths::SetProgramDirPath(QString());
  }

  // A saved project "Small.kvo" beside the start page, opened as the current app.
  TAppModule* OpenSavedApp(const QString& Name = "Small") {
    Lumetra::Shared::TProjectFileData data;
    data.ID = "small-app";
    data.AppName = Name;
    data.IndexHtmlFilePath = FAppDir + "index.html";
    const QString path = FAppDir + Name + ".kvo";
    Lumetra::Shared::TProjectFile codec;
    EXPECT_TRUE(codec.SaveToFile(data, path)) << codec.ErrorText().toStdString();
    TAppModule* app = AppsModule->OpenApp(path);
    EXPECT_EQ(AppsModule->CurrentApp(), app);
    return app;
  }

  // F9 into the window, made the active one first (the dialog of a compile may have been).
  void PressF9() const {
    FForm->activateWindow();
    ASSERT_TRUE(WaitUntil([this] { return FForm->isActiveWindow(); }));
    QTest::keyClick(FForm.get(), Qt::Key_F9);
  }

  QString Output(const QString& Name) const { return FAppDir + Name + "_Win64.exe"; }
  TAppCompileRoad& Road() const { return *FForm->CompileRoad(); }

  std::unique_ptr<TMainForm> FForm;
  QString FAppDir;
};

// F9 on a saved app: the start, the compiler's steps, the outcome and the elapsed time reach the
// messages; the action is disabled and the dialog exists (hidden, captioned with the app's
// name) while the compile runs; afterwards both are gone and the output is there.
TEST_F(AppCompileRoad, ASmallAppCompilesAndItsRoadIsLogged) {
  OpenSavedApp();
  EXPECT_EQ(Road().CompilerTimer->interval(), 100);
  Road().CompilerTimer->setInterval(NeverMs);
  int steps = 0;
  bool dialogShown = false;
  Road().OnCompilerStep = [&](const QString&) {
    ++steps;
    EXPECT_TRUE(FForm->IsCompiling());
    EXPECT_FALSE(FForm->MainActionsManager->CompileAppAction->isEnabled());
    // Only the compile waits for the compile: the app's other commands stay.
    EXPECT_TRUE(FForm->MainActionsManager->SaveAction->isEnabled());
    EXPECT_TRUE(FForm->MainActionsManager->AppOptionsAction->isEnabled());
    ASSERT_NE(AppCompileProgressForm, nullptr);
    EXPECT_EQ(AppCompileProgressForm->windowTitle(), "Compile Small");
    EXPECT_EQ(AppCompileProgressForm->parentWidget(), FForm.get());
    dialogShown = dialogShown || AppCompileProgressForm->isVisible();
  };
  ASSERT_TRUE(FForm->MainActionsManager->CompileAppAction->isEnabled());
  PressF9();

  EXPECT_GT(steps, 3);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(AppCompileProgressForm, nullptr);
  EXPECT_FALSE(FForm->IsCompiling());
  EXPECT_TRUE(FForm->MainActionsManager->CompileAppAction->isEnabled());
  EXPECT_TRUE(FForm->ProgramMessagesDockPanel->IsShowing());
  EXPECT_TRUE(QFileInfo(Output("Small")).isFile());

  const QStringList lines = CompilationLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines.first().startsWith("Compile starts at ")) << lines.first().toStdString();
  EXPECT_EQ(lines.at(1), "Loading app project file");
  EXPECT_EQ(lines.filter(QRegularExpression("^Adding \".*style\\.css\"$")).size(), 1)
      << lines.join('|').toStdString();
  EXPECT_EQ(lines.at(lines.size() - 2), "Build success.");
  EXPECT_TRUE(
      lines.last().contains(QRegularExpression("^Elapsed time: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")))
      << lines.last().toStdString();

  // A second compile starts with a fresh "Compilation" part.
  const int firstSteps = steps;
  PressF9();
  EXPECT_EQ(steps, 2 * firstSteps);
  EXPECT_EQ(CompilationLines().filter("Compile starts at ").size(), 1);
  EXPECT_EQ(CompilationLines().filter("Build success.").size(), 1);
}

// A step that comes after the delay shows the dialog, titled with the app's name as written; the
// user's cancel, whichever way it is asked, stops the compile at its next step: that step's text
// reaches neither the label nor the log, the outcome is "Build cancelled." and no output is
// written.
TEST_F(AppCompileRoad, AStepAfterTheDelayShowsTheDialogAndCancelStopsTheCompile) {
  const struct {
    const char* Way;
    std::function<void()> Ask;
  } cases[] = {
      {"the button",
       [] { QTest::mouseClick(AppCompileProgressForm->CancelButton, Qt::LeftButton); }},
      {"Escape", [] { QTest::keyClick(AppCompileProgressForm, Qt::Key_Escape); }},
      {"the frame's close", [] { AppCompileProgressForm->close(); }},
  };
  // The dialog's title names the app as written.
  OpenSavedApp()->SetAppName("Small [*]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    QStringList steps;
    bool shownAtSecondStep = false;
    QString shownTitle;
    Road().OnCompilerStep = [&](const QString& Msg) {
      steps << Msg;
      if (steps.size() == 1) {
        // The delay passes without the window's events running: the timer is due, and fires
        // when the step lets the events run.
        QElapsedTimer waited;
        waited.start();
        while (Road().CompilerTimer->isActive() && Road().CompilerTimer->remainingTime() != 0 &&
               waited.elapsed() < Lumetra::Tests::ReadyTimeoutMs)
          QThread::msleep(5);
      } else if (steps.size() == 2) {
        shownAtSecondStep = AppCompileProgressForm->isVisible();
        if (QWindow* window = AppCompileProgressForm->windowHandle()) shownTitle = window->title();
        // The user acts while the step lets the events run.
        QTimer::singleShot(0, AppCompileProgressForm, c.Ask);
      }
    };
    PressF9();

    ASSERT_GE(steps.size(), 2) << CompilationLines().join('|').toStdString();
    EXPECT_TRUE(shownAtSecondStep);
    EXPECT_EQ(shownTitle.toStdString(), "Compile Small [*]");
    EXPECT_EQ(CompilationLines().size(), 4) << CompilationLines().join('|').toStdString();
    EXPECT_TRUE(CompilationLines().value(0).startsWith("Compile starts at "));
    EXPECT_EQ(CompilationLines().value(1), steps.first());
    EXPECT_EQ(CompilationLines().value(2), "Build cancelled.");
    EXPECT_TRUE(CompilationLines().value(3).startsWith("Elapsed time: "));
    EXPECT_FALSE(QFileInfo::exists(Output("Small")));
    EXPECT_EQ(AppCompileProgressForm, nullptr);
    EXPECT_FALSE(FForm->IsCompiling());
  }
}

// The action: disabled without a current app (a program panel entered) and while a compile
// runs, where F9 starts no second compile.
TEST_F(AppCompileRoad, F9DoesNothingWithoutACurrentAppOrWhileACompileRuns) {
  EXPECT_FALSE(FForm->MainActionsManager->CompileAppAction->isEnabled());
  PressF9();
  EXPECT_TRUE(CompilationLines().isEmpty());

  TAppModule* app = OpenSavedApp();
  EXPECT_TRUE(FForm->MainActionsManager->CompileAppAction->isEnabled());
  AppsModule->SetCurrentApp(nullptr);
  EXPECT_FALSE(FForm->MainActionsManager->CompileAppAction->isEnabled());
  FForm->CompileAppActionExecute();
  EXPECT_TRUE(CompilationLines().isEmpty());

  AppsModule->SetCurrentApp(app);
  Road().CompilerTimer->setInterval(NeverMs);
  bool askedAgain = false;
  Road().OnCompilerStep = [&](const QString&) {
    if (askedAgain) return;
    askedAgain = true;
    QTest::keyClick(FForm.get(), Qt::Key_F9);
    FForm->MainActionsManager->CompileAppAction->trigger();
    FForm->CompileAppActionExecute();
  };
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(CompilationLines().filter("Compile starts at ").size(), 1);
  EXPECT_EQ(CompilationLines().filter("Build success.").size(), 1);
}

// An app never saved is saved first: a cancelled save dialog compiles nothing; a chosen file is
// written and compiled.
TEST_F(AppCompileRoad, ANewAppIsSavedBeforeItsFirstCompile) {
  Tests::TScriptedFileDialogs files;
  TAppModule* app = AppsModule->CreateApp(FAppDir + "index.html");
  ASSERT_TRUE(app->FilePath().isEmpty());
  Road().CompilerTimer->setInterval(NeverMs);

  files.Answer.reset();
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_EQ(files.Asked.size(), 1u);
  EXPECT_TRUE(CompilationLines().isEmpty());
  EXPECT_FALSE(FForm->IsCompiling());

  files.Answer = FAppDir + "Fresh.kvo";
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_TRUE(QFileInfo(*files.Answer).isFile());
  EXPECT_EQ(CompilationLines().filter("Build success.").size(), 1)
      << CompilationLines().join('|').toStdString();
  EXPECT_TRUE(QFileInfo(Output(app->AppName())).isFile());
}

// Changes not saved do not reach the output: the project file is compiled as last saved.
TEST_F(AppCompileRoad, AnAppChangedButNotSavedIsCompiledAsSaved) {
  TAppModule* app = OpenSavedApp("Saved");
  app->SetAppName("Renamed");
  Road().CompilerTimer->setInterval(NeverMs);
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_EQ(CompilationLines().filter("Build success.").size(), 1);
  EXPECT_TRUE(QFileInfo(Output("Saved")).isFile());
  EXPECT_FALSE(QFileInfo::exists(Output("Renamed")));
}

// Closing the window while a compile runs is refused and brings the dialog forward (also before
// the delay has passed); the compile runs to its end, and then the window closes.
TEST_F(AppCompileRoad, TheWindowStaysOpenWhileACompileRuns) {
  OpenSavedApp();
  Road().CompilerTimer->setInterval(NeverMs);
  bool closed = true;
  bool dialogForward = false;
  Road().OnCompilerStep = [&](const QString&) {
    if (dialogForward) return;
    closed = FForm->close();
    dialogForward = AppCompileProgressForm->isVisible();
  };
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(dialogForward);
  EXPECT_TRUE(FForm->isVisible());
  EXPECT_EQ(CompilationLines().filter("Build success.").size(), 1)
      << CompilationLines().join('|').toStdString();
  EXPECT_TRUE(FForm->close());
}

// What stops a compile: a project error arrives as an "Error: " line and the build fails; an
// error raised by the compile (a project file gone) is shown in an error box, with the window's
// state given back and no outcome written.
TEST_F(AppCompileRoad, TheCompilesErrorsAreShown) {
  Tests::TScriptedMessageDlg boxes;
  TAppModule* app = OpenSavedApp();
  Road().CompilerTimer->setInterval(NeverMs);

  QFile::remove(FAppDir + "index.html");
  FForm->MainActionsManager->CompileAppAction->trigger();
  EXPECT_TRUE(
      CompilationLines().contains("Error: This app do not have any existing index.html file."))
      << CompilationLines().join('|').toStdString();
  EXPECT_EQ(CompilationLines().value(CompilationLines().size() - 2), "Build failed.");
  EXPECT_TRUE(boxes.Asked.empty());

  QFile::remove(app->FilePath());
  FForm->MainActionsManager->CompileAppAction->trigger();
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.Asked[0].Text.contains("Small.kvo")) << boxes.Asked[0].Text.toStdString();
  EXPECT_TRUE(CompilationLines().filter("Build ").isEmpty());
  EXPECT_FALSE(FForm->IsCompiling());
  EXPECT_EQ(AppCompileProgressForm, nullptr);
  EXPECT_TRUE(FForm->MainActionsManager->CompileAppAction->isEnabled());
}

TEST(AppCompileRoadTimes, ElapsedTimesReadAsHoursMinutesSecondsAndMilliseconds) {
  const struct {
    qint64 Milliseconds;
    const char* Text;
  } cases[] = {
      {3250, "00:00:03.250"},
      {0, "00:00:00.000"},
      {-40, "00:00:00.000"},
      {((1 * 60 + 2) * 60 + 3) * 1000 + 4, "01:02:03.004"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TAppCompileRoad::ElapsedText(c.Milliseconds), c.Text) << c.Milliseconds;
  EXPECT_EQ(TAppCompileRoad::TimeText(QTime(9, 5, 7, 30)), "09:05:07.030");
}

// The format is the catalog's, in the current language.
TEST(AppCompileRoadTimes, TheTimeFormatIsTranslated) {
  Tests::TTranslatedTexts texts("[de-DE]\nhh:nn:ss.zzz = hh.nn.ss,zzz\n", "de-DE");
  EXPECT_EQ(TAppCompileRoad::TimeText(QTime(9, 5, 7, 30)), "09.05.07,030");
  EXPECT_EQ(TAppCompileRoad::ElapsedText(3250), "00.00.03,250");
}

}  // namespace
