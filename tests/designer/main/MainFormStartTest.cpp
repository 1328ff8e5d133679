// The main window's start and end: the start-up lines in their order with the release check that
// follows them unless a project was named or the mouse moved sideways, the window's saved place
// put back and kept, and the offer to restart after a change of look.
#include <gtest/gtest.h>

#include <QCursor>
#include <QRadioButton>
#include <QTcpServer>
#include <memory>

#include "designer/DesignerTestServices.h"
#include "designer/docking/DockSite.h"
#include "designer/docking/DockingTestSupport.h"
#include "designer/main/MainActionsManager.h"
#include "designer/main/MainForm.h"
#include "designer/main/MainFormTestSupport.h"
#include "designer/main/ProgramOptionsDockForm.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseSupport.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "shared/ProgramConfig.h"
#include "support/EventLoopWait.h"
#include "support/TestSupport.h"

using namespace Lumetra::Designer;
using Lumetra::Designer::Tests::MessageLines;
using Lumetra::Designer::Tests::SettleLayout;
using Lumetra::Tests::TRecordingMessageDialogs;
using Lumetra::Tests::WaitForTimerPeriods;
using Lumetra::Tests::WaitUntil;

namespace {

const QString Searching = QStringLiteral("Searching for new releases...");
const QString CouldNotSearch = QStringLiteral("The program could not search for new releases.");

// The messages' lines, without the headings of their parts.
// A configuration of the window's own, and an update server that no one answers: a port of
// 127.0.0.1 where nothing listens.
class MainFormStart : public ::testing::Test {
 protected:
  void SetUp() override {
    Lumetra::Shared::ProgramConfig = FConfig.get();
    quint16 port = 0;
    {
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
      port = probe.serverPort();
    }
    TReleaseServer server;
    server.BaseAddress = QStringLiteral("https://127.0.0.1:%1").arg(port);
    server.AccessValue = QStringLiteral("A0000000000000000000000B0");
    TReleaseServer::Use(server);
  }
  void TearDown() override {
    FForm.reset();
    TReleaseServer::UseBuiltIn();
    Lumetra::Shared::ProgramConfig = nullptr;
  }
  TMainForm& Show(const QStringList& Arguments = {}) {
    FForm = std::make_unique<TMainForm>(Arguments);
    FForm->show();
    SettleLayout();
    return *FForm;
  }

  TRecordingMessageDialogs FDialogs;
  // The open's error box of a project that does not exist.
  Tests::TScriptedMessageDlg FBoxes;
  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig =
      std::make_unique<Lumetra::Shared::TProgramConfig>();
  std::unique_ptr<TMainForm> FForm;
};

TEST_F(MainFormStart, TheStartUpLinesComeInTheirOrderAndTheReleaseCheckLast) {
  Show();
  ASSERT_TRUE(WaitUntil([] { return MessageLines().contains(CouldNotSearch); }))
      << MessageLines().join('\n').toStdString();
  const QStringList lines = MessageLines();
  ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].startsWith("Program starts at ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("Program started. Elapsed time: ")) << lines[1].toStdString();
  EXPECT_TRUE(QStringList({"Welcome to Ostrand Lumetra!", "Enjoy your development session!",
                           "Thanks for creating with Ostrand!"})
                  .contains(lines[2]))
      << lines[2].toStdString();
  EXPECT_EQ(lines[3], Searching);
  EXPECT_EQ(lines[4], CouldNotSearch);
  EXPECT_TRUE(FDialogs.Shown.empty()) << "the start-up check shows no box";
}

// The check is asked for only as configured, not in a run that opens a project named on its
// command line (an upper-case extension names none), and not by a build without an update
// server.
TEST_F(MainFormStart, TheReleaseCheckRunsAsConfiguredAndNotWithAProject) {
  struct TCase {
    const char* Name;
    bool Configured;
    QStringList Arguments;
    bool Checked;
    bool Server = true;
  };
  const QString missing = Lumetra::Tests::NewTempDir(QStringLiteral("args")) + "App";
  const TCase cases[] = {
      {"configured", true, {}, true},
      {"switched off", false, {}, false},
      {"a project named", true, {missing + ".kvo"}, false},
      {"an upper-case extension", true, {missing + ".KVO"}, true},
      {"another file", true, {missing + ".txt"}, true},
      {"no update server", true, {}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Server) TReleaseServer::Use({});
    FConfig->Behaviour->CheckForNewReleasesAtStart = c.Configured;
    Show(c.Arguments);
    // However slow the machine, a timer of the check's period that started with the window has
    // fired by now.
    ASSERT_TRUE(WaitForTimerPeriods(3000, 2));
    if (c.Checked) {
      EXPECT_TRUE(WaitUntil([] { return MessageLines().contains(CouldNotSearch); }));
    }
    EXPECT_EQ(MessageLines().contains(Searching), c.Checked)
        << MessageLines().join('\n').toStdString();
    FForm.reset();
  }
}

// A server that sends a byte now and then holds the start-up check no longer than its deadline,
// and the window's loop goes on meanwhile: the check's first line shows alone while the server
// holds its connection, and the failure's line follows, the two lines as ever.
TEST_F(MainFormStart, AServerThatDripsHoldsTheStartUpCheckNoLongerThanItsDeadline) {
  Tests::THostileReleaseServer server(
      Tests::THostileHttpsServer::TMode::Drip,
      [](TReleaseServer& Server) { Server.VersionLimits.DeadlineMs = 4000; });
  server.Https.DripMs = 200;
  Show();
  // Seen from the window's own loop: the first line alone, then the server holding the
  // connection, still without an outcome.
  ASSERT_TRUE(WaitUntil([] { return MessageLines().contains(Searching); }));
  EXPECT_FALSE(MessageLines().contains(CouldNotSearch)) << "the check held the window's loop";
  ASSERT_TRUE(WaitUntil([&] {
    return server.Https.OpenConnections() == 1 || MessageLines().contains(CouldNotSearch);
  }));
  EXPECT_FALSE(MessageLines().contains(CouldNotSearch)) << "the check held the window's loop";
  ASSERT_TRUE(WaitUntil([] { return MessageLines().contains(CouldNotSearch); }));
  const QStringList lines = MessageLines();
  EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({Searching, CouldNotSearch}));
  EXPECT_TRUE(FDialogs.Shown.empty()) << "the start-up check shows no box";
}

// Moving the mouse sideways over the dock site before the check is due cancels it for this
// run; a mouse that stays where it is does not.
TEST_F(MainFormStart, AMouseMovedSidewaysOverTheDockSiteCancelsTheReleaseCheck) {
  TMainForm& form = Show();
  const QPoint start = form.DockSite->mapToGlobal(form.DockSite->rect().center());
  QCursor::setPos(start);
  ASSERT_TRUE(WaitForTimerPeriods(50, 3));
  QCursor::setPos(start + QPoint(40, 0));
  ASSERT_TRUE(WaitForTimerPeriods(3000, 2));
  EXPECT_FALSE(MessageLines().contains(Searching)) << MessageLines().join('\n').toStdString();
}

// The saved place and state come back at the first show and are kept at the close; a window
// never placed keeps its designed bounds.
TEST_F(MainFormStart, TheWindowsSavedPlaceComesBackAndIsKept) {
  Lumetra::Shared::TFormPosition& position = *FConfig->MainForm->Position;
  {
    TMainForm& form = Show();
    const QSize designed = form.size();
    form.resize(designed - QSize(100, 50));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(position.Width, designed.width() - 100);
    EXPECT_EQ(position.Height, designed.height() - 50);
    EXPECT_EQ(position.State, 0);
    FForm.reset();
  }
  // A place within the tests' small screen.
  position.Left = 40;
  position.Top = 30;
  position.Width = 600;
  position.Height = 440;
  TMainForm& placed = Show();
  EXPECT_EQ(placed.size(), QSize(600, 440));
  EXPECT_EQ(placed.pos(), QPoint(40, 30));
  FForm.reset();
  position.State = 2;
  TMainForm& maximized = Show();
  EXPECT_TRUE(WaitUntil([&] { return maximized.isMaximized(); }));
}

// A look other than the one the window started with offers a restart: No keeps the window,
// Yes closes it (the new designer starts once this one has ended).
TEST_F(MainFormStart, AChangeOfLookOffersARestart) {
  const QString question = QStringLiteral(
      "The interface option theme require to restart the program, do you want to restart now?");
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TMainForm& form = Show();
    form.MainActionsManager->ProgramOptionsAction->trigger();
    ASSERT_NE(ProgramOptionsDockForm, nullptr);
    FDialogs.Shown.clear();
    form.UpdateProgramOptionsAfterSave();
    EXPECT_TRUE(FDialogs.Shown.empty()) << "the look is unchanged";
    ProgramOptionsDockForm->DarkThemeRadioButton->setChecked(true);
    FDialogs.Answer =
        yes ? Lumetra::Platform::TMessageButton::Yes : Lumetra::Platform::TMessageButton::No;
    form.UpdateProgramOptionsAfterSave();
    EXPECT_EQ(FDialogs.Texts(), QStringList{question});
    EXPECT_EQ(form.isVisible(), !yes);
    FForm.reset();
  }
}

}  // namespace
