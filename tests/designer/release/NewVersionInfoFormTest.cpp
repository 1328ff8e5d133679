// The new-release dialog against a real HTTPS server on 127.0.0.1: the history arrives and
// enables the download, a history that cannot be loaded closes the dialog, the download writes
// exactly the served bytes, Cancel in the middle keeps a file already there and leaves no
// temporary file, the dialog cannot be closed while the installer downloads, a failed download
// says so, and the dialog's outcome shows the downloaded file instead of running it. A server
// that means harm (an answer without end, one that claims to be too long, a byte now and then)
// ends the history's and the installer's transfers within their limits. The save dialog starts
// in the desktop folder, or in the home folder when there is no desktop folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

#include "ai/FakeHttpServer.h"
#include "designer/DesignerTestServices.h"
#include "designer/release/NewVersionInfoForm.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseSupport.h"
#include "designer/release/ReleaseTransfer.h"
#include "platform/dialogs/RecordingMessageDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "shared/ProgramConfig.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Ai::Tests::FakeAnswer;
using Lumetra::Ai::Tests::FakePieces;
using Lumetra::Ai::Tests::TFakeEnding;
using Lumetra::Ai::Tests::TFakeFraming;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Designer::Tests::TestAccessValue;
using Lumetra::Designer::Tests::THostileReleaseServer;
using Lumetra::Designer::Tests::TLocalReleaseServer;
using Lumetra::Designer::Tests::TScriptedFileDialogs;
using Lumetra::Designer::Tests::UseTestReleaseServer;
using Lumetra::Platform::TMessageKind;
using Lumetra::Shared::TModalResult;
using Lumetra::Tests::TRecordingMessageDialogs;
using Lumetra::Tests::TRecordingShell;
using Lumetra::Tests::WaitUntil;

namespace {

constexpr int GenerousMs = 60000;
const QString Cancelled = "The download has been cancelled.";

// Bytes that no short pattern repeats in.
QByteArray Installer(qsizetype Size) {
  QByteArray bytes(Size, Qt::Uninitialized);
  quint32 state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = char(state & 0xFF);
  }
  return bytes;
}

// An answer of `Body` in pieces, framed by its length.
TFakeHttpScript InPieces(const QByteArray& Body, TFakeEnding Ending = TFakeEnding::Finish,
                         qsizetype Sent = -1) {
  TFakeHttpScript script = FakeAnswer(200, "OK", "application/octet-stream", "");
  script.Writes = FakePieces(Sent < 0 ? Body : Body.left(Sent), 16 * 1024);
  script.Ending = Ending;
  if (Ending == TFakeEnding::Stall)
    script.Headers.push_back({"Content-Length", QByteArray::number(Body.size())});
  script.Framing =
      Ending == TFakeEnding::Stall ? TFakeFraming::CloseDelimited : TFakeFraming::ContentLength;
  return script;
}

QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class NewVersionInfoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = std::make_unique<Lumetra::Shared::TProgramConfig>();
    Lumetra::Shared::ProgramConfig = FConfig.get();
    ASSERT_TRUE(FFolder.isValid());
    FTarget = FFolder.filePath(QStringLiteral("Lumetra64.exe"));
    FFileDialogs.Answer = FTarget;
  }
  void TearDown() override { Lumetra::Shared::ProgramConfig = nullptr; }

  // Runs `Form` modally; `During` acts on it once the run has started. A run that does not end
  // within a minute is a failure and is ended.
  static TModalResult RunModal(TNewVersionInfoForm& Form, const std::function<void()>& During) {
    QTimer::singleShot(0, &Form, During);
    QTimer::singleShot(GenerousMs, &Form, [&Form] {
      ADD_FAILURE() << "the dialog is still open";
      Form.hide();
    });
    return Form.ShowModal();
  }

  static bool WaitForHistory(TNewVersionInfoForm& Form) {
    return WaitUntil([&Form] { return Form.OkButton->isEnabled(); }, GenerousMs);
  }

  // A file the user chose to replace: `Bytes` at the chosen path.
  bool WriteTarget(const QByteArray& Bytes) const {
    QFile file(FTarget);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
  }

  // The files of the download's folder.
  QStringList FolderEntries() const {
    return QDir(FFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  std::unique_ptr<Lumetra::Shared::TProgramConfig> FConfig;
  TLocalReleaseServer FServer;
  TRecordingMessageDialogs FDialogs;
  TScriptedFileDialogs FFileDialogs;
  TRecordingShell FShell;
  QTemporaryDir FFolder;
  QString FTarget;
};

TEST_F(NewVersionInfoFormTest, TheHistoryArrivesAndEnablesTheDownload) {
  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain",
                                    "\xEF\xBB\xBF"
                                    "2026.11\r\n- Faster <b>compiles</b> \xC3\xBC\n"));
  TNewVersionInfoForm form;
  EXPECT_EQ(form.windowTitle(), "New release found!");
  EXPECT_EQ(form.OkButton->text(), "Download the latest release");
  EXPECT_GE(form.minimumWidth(), 657);
  EXPECT_GE(form.minimumHeight(), 450);
  bool disabledAtFirst = false;
  QString firstText;
  const TModalResult result = RunModal(form, [&] {
    disabledAtFirst = !form.OkButton->isEnabled();
    firstText = form.HistoryRichEdit->toPlainText();
    EXPECT_TRUE(WaitForHistory(form));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the busy cursor is gone
    form.CancelButton->click();
  });
  EXPECT_EQ(result, TModalResult::Cancel);
  EXPECT_TRUE(disabledAtFirst);
  EXPECT_EQ(firstText,
            "\nA new product release has been found and the program is getting the latest "
            "changes now...");
  // Shown as plain text, without its byte-order mark.
  EXPECT_EQ(form.HistoryRichEdit->toPlainText(), "2026.11\n- Faster <b>compiles</b> \u00FC\n");
  ASSERT_EQ(FServer.Http.Requests().size(), 1u);
  EXPECT_EQ(FServer.Http.Requests().front().Target, QByteArray(TReleaseServer::HistoryPath));
  EXPECT_TRUE(FDialogs.Shown.empty());
}

TEST_F(NewVersionInfoFormTest, AHistoryThatCannotBeLoadedClosesTheDialog) {
  FServer.Http.AddScript(FakeAnswer(404, "Not Found", "text/plain", "gone"));
  TNewVersionInfoForm form;
  const TModalResult result = RunModal(form, [] {});
  EXPECT_EQ(result, TModalResult::Cancel);
  EXPECT_FALSE(form.OkButton->isEnabled());
  ASSERT_EQ(FDialogs.Shown.size(), 1u);
  const QString text = FDialogs.Shown.front().Text;
  EXPECT_EQ(FDialogs.Shown.front().Kind, TMessageKind::Error);
  EXPECT_TRUE(text.startsWith(
      "\nSorry, an error occurs and the program cannot retrieve the latest changes.\n\n"
      "Please, check if your computer is connected to Internet.\n\nError message:\n\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Not Found")) << text.toStdString();
  EXPECT_FALSE(text.contains("127.0.0.1")) << text.toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(NewVersionInfoFormTest, TheDownloadWritesTheServedBytes) {
  const QByteArray installer = Installer(700 * 1024);
  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
  FServer.Http.AddScript(InPieces(installer));
  TNewVersionInfoForm form;
  const TModalResult result = RunModal(form, [&] {
    ASSERT_TRUE(WaitForHistory(form));
    form.OkButton->click();
  });
  EXPECT_EQ(result, TModalResult::Ok);
  EXPECT_EQ(form.DownloadedReleasePath(), FTarget);
  EXPECT_TRUE(ReadFile(FTarget) == installer);
  EXPECT_EQ(FolderEntries(), QStringList({"Lumetra64.exe"}));
  EXPECT_FALSE(form.DownloadProgressBar->isVisible());

  ASSERT_EQ(FFileDialogs.Asked.size(), 1u);
  const auto& asked = FFileDialogs.Asked.front();
  EXPECT_EQ(FFileDialogs.AskedKinds.front(), Lumetra::Platform::TFileDialogKind::Save);
  EXPECT_EQ(asked.Title, "Save the new release");
  EXPECT_EQ(asked.OkButtonText, "Save the new release");
  EXPECT_EQ(asked.FileName, "Lumetra64.exe");
  EXPECT_EQ(asked.DefaultExtension, "exe");
  EXPECT_TRUE(asked.OverwritePrompt);
  ASSERT_EQ(asked.FileTypes.size(), 1);
  EXPECT_EQ(asked.FileTypes.front().DisplayName, "Executable files");
  EXPECT_EQ(asked.FileTypes.front().Mask, "*.exe");

  ASSERT_EQ(FServer.Http.Requests().size(), 2u);
  const auto& download = FServer.Http.Requests().back();
  EXPECT_EQ(download.Target, "/getfile/?f=Lumetra64.exe&p=" + TestAccessValue.toUtf8());
  EXPECT_EQ(download.Header("User-Agent"), QByteArray("Mozilla/5.0"));
}

// Cancel in the middle of the transfer: the dialog refuses to close meanwhile, stays open
// after it, and the file the user chose to replace is as it was, with nothing beside it.
TEST_F(NewVersionInfoFormTest, CancelInTheMiddleKeepsTheFileThatWasThere) {
  const QByteArray before = "the installer downloaded last month";
  ASSERT_TRUE(WriteTarget(before));
  const QByteArray installer = Installer(512 * 1024);
  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
  FServer.Http.AddScript(InPieces(installer, TFakeEnding::Stall, 128 * 1024));
  TNewVersionInfoForm form;
  bool closeRefused = false;
  bool escapeRefused = false;
  bool openAfterCancel = false;
  QByteArray duringCancel;
  const TModalResult result = RunModal(form, [&] {
    ASSERT_TRUE(WaitForHistory(form));
    form.OkButton->click();
    ASSERT_TRUE(form.IsDownloading());
    ASSERT_TRUE(WaitUntil([&] { return form.DownloadProgressBar->value() > 0; }, GenerousMs));
    form.close();
    closeRefused = form.isVisible() && form.IsDownloading();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    FDialogs.OnShow = [&] { escapeRefused = form.isVisible(); };
    QApplication::sendEvent(&form, &escape);  // Escape is Cancel: it stops the download
    FDialogs.OnShow = nullptr;
    openAfterCancel = form.isVisible() && !form.IsDownloading() && form.OkButton->isEnabled() &&
                      !form.DownloadProgressBar->isVisible();
    duringCancel = ReadFile(FTarget);
    form.CancelButton->click();  // now it closes
  });
  EXPECT_EQ(result, TModalResult::Cancel);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(escapeRefused);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_EQ(FDialogs.Texts(), QStringList({Cancelled}));
  EXPECT_EQ(duringCancel, before);
  EXPECT_EQ(ReadFile(FTarget), before);
  EXPECT_EQ(FolderEntries(), QStringList({"Lumetra64.exe"}));
}

// A download that fails says so and leaves the dialog open, the file there untouched; the
// message holds neither the address nor the access value. Refused by the server, or a target
// that cannot be written.
TEST_F(NewVersionInfoFormTest, AFailedDownloadSaysSo) {
  const QByteArray before = "kept";
  ASSERT_TRUE(WriteTarget(before));
  const struct {
    const char* Name;
    bool Unwritable;
  } cases[] = {{"refused by the server", false}, {"a target that cannot be written", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FDialogs.Shown.clear();
    TLocalReleaseServer server;  // a server of its own, in place of the fixture's
    server.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
    server.Http.AddScript(FakeAnswer(403, "Forbidden", "text/plain", "no"));
    FFileDialogs.Answer =
        c.Unwritable ? FFolder.filePath(QStringLiteral("missing/Lumetra64.exe")) : FTarget;
    TNewVersionInfoForm form;
    bool stayedOpen = false;
    const TModalResult result = RunModal(form, [&] {
      ASSERT_TRUE(WaitForHistory(form));
      form.OkButton->click();
      ASSERT_TRUE(WaitUntil([&] { return !form.IsDownloading(); }, GenerousMs));
      stayedOpen = form.isVisible() && form.OkButton->isEnabled();
      form.CancelButton->click();
    });
    EXPECT_EQ(result, TModalResult::Cancel);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(FDialogs.Shown.size(), 1u);
    const QString text = FDialogs.Shown.front().Text;
    EXPECT_EQ(FDialogs.Shown.front().Kind, TMessageKind::Error);
    EXPECT_TRUE(text.contains("the program cannot download the new release")) << text.toStdString();
    EXPECT_FALSE(text.contains(TestAccessValue)) << text.toStdString();
    EXPECT_FALSE(text.contains("127.0.0.1")) << text.toStdString();
    EXPECT_EQ(ReadFile(FTarget), before);
    EXPECT_EQ(FolderEntries(), QStringList({"Lumetra64.exe"}));
  }
}

// The dialog's outcome: a downloaded installer is shown in the file manager, never started;
// a dialog closed without a download does nothing more.
TEST_F(NewVersionInfoFormTest, TheOutcomeShowsTheDownloadedFileWithoutRunningIt) {
  const QByteArray installer = Installer(40 * 1024);
  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
  FServer.Http.AddScript(InPieces(installer));
  // Drives the dialog ShowNewReleaseDialog makes: `Act` once its history has arrived.
  const auto drive = [](const std::function<void(TNewVersionInfoForm&)>& Act) {
    QTimer::singleShot(0, [Act] {
      TNewVersionInfoForm* form = nullptr;
      ASSERT_TRUE(WaitUntil(
          [&form] {
            for (QWidget* widget : QApplication::topLevelWidgets())
              if (auto* found = qobject_cast<TNewVersionInfoForm*>(widget);
                  found && found->isVisible())
                form = found;
            return form && form->OkButton->isEnabled();
          },
          GenerousMs));
      Act(*form);
    });
  };

  drive([](TNewVersionInfoForm& Form) { Form.OkButton->click(); });
  EXPECT_EQ(ShowNewReleaseDialog(), FTarget);
  EXPECT_TRUE(ReadFile(FTarget) == installer);
  EXPECT_EQ(FShell.Explored, QStringList({FTarget}));
  EXPECT_TRUE(FShell.Started.empty());
  ASSERT_EQ(FDialogs.Shown.size(), 1u);
  EXPECT_EQ(FDialogs.Shown.front().Kind, TMessageKind::Information);
  EXPECT_TRUE(FDialogs.Shown.front().Text.contains(FTarget));

  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
  drive([](TNewVersionInfoForm& Form) { Form.CancelButton->click(); });
  EXPECT_EQ(ShowNewReleaseDialog(), QString());
  EXPECT_EQ(FShell.Explored.size(), 1);
  EXPECT_EQ(FDialogs.Shown.size(), 1u);
}

// The save dialog starts in the user's desktop folder; without one, in the home folder (a
// dialog told a folder that does not exist opens wherever the designer was started).
TEST_F(NewVersionInfoFormTest, TheSaveDialogStartsOnTheDesktopOrElseAtHome) {
  const QString desktop = Lumetra::Shared::TSysUtils::GetUserDesktopDirPath();
  ASSERT_FALSE(desktop.isEmpty());
  ASSERT_NE(QDir::cleanPath(desktop), QDir::cleanPath(QDir::homePath()));
  FFileDialogs.Answer.reset();  // the dialog is cancelled: nothing is downloaded
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "a desktop folder" : "no desktop folder");
    if (exists)
      ASSERT_TRUE(QDir().mkpath(desktop));
    else
      ASSERT_TRUE(QDir(desktop).removeRecursively());
    FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
    FFileDialogs.Asked.clear();
    TNewVersionInfoForm form;
    RunModal(form, [&] {
      ASSERT_TRUE(WaitForHistory(form));
      form.OkButton->click();
      form.CancelButton->click();
    });
    ASSERT_EQ(FFileDialogs.Asked.size(), 1u);
    EXPECT_EQ(FFileDialogs.Asked.front().Folder, exists ? desktop : QDir::homePath());
  }
}

// A server that means harm cannot hold the dialog's transfers nor fill the memory: each of
// them ends within its limits, having read no more than they allow. The history's failure
// closes the dialog after its error box; the installer's leaves the dialog open, says so, and
// leaves the file that was there as it was, with nothing beside it.
TEST_F(NewVersionInfoFormTest, AHostileServerEndsTheTransfersWithinTheirLimits) {
  const QByteArray before = "kept";
  ASSERT_TRUE(WriteTarget(before));
  // The installer's bound is made small: an endless answer is cut at it all the same.
  const TTransferLimits installerLimits{1024 * 1024, 3000};
  const qint64 historyBound = TReleaseServer().HistoryLimits.MaxBytes;
  for (const bool installer : {false, true}) {
    for (const Tests::THostileAnswer& c : Tests::HostileAnswers) {
      SCOPED_TRACE(std::string(installer ? "the installer: " : "the history: ") + c.Name);
      FDialogs.Shown.clear();
      // Short deadlines keep the test short; a drip would go on for ever.
      const auto limited = [&installerLimits](TReleaseServer& Server) {
        Server.HistoryLimits.DeadlineMs = 3000;
        Server.InstallerLimits = installerLimits;
      };
      THostileReleaseServer hostile(c.Mode, limited);
      hostile.Https.ClaimedLength = c.ClaimedLength;
      hostile.Https.DripMs = 200;
      TNewVersionInfoForm form;
      bool stayedOpen = false;
      const TModalResult result = RunModal(form, [&] {
        if (!installer) return;  // the history's failure closes the dialog
        // A history that arrived, from a server of its own.
        TLocalReleaseServer history;
        history.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
        ASSERT_TRUE(WaitForHistory(form));
        UseTestReleaseServer(hostile.Https.Url(), limited);
        form.OkButton->click();
        ASSERT_TRUE(WaitUntil([&] { return !form.IsDownloading(); }, GenerousMs));
        stayedOpen = form.isVisible() && form.OkButton->isEnabled();
        form.CancelButton->click();
      });
      EXPECT_EQ(result, TModalResult::Cancel);
      EXPECT_EQ(stayedOpen, installer);
      ASSERT_EQ(FDialogs.Shown.size(), 1u);
      const QString text = FDialogs.Shown.front().Text;
      EXPECT_EQ(FDialogs.Shown.front().Kind, TMessageKind::Error);
      EXPECT_TRUE(text.contains(installer ? "the program cannot download the new release"
                                          : "the program cannot retrieve the latest changes"))
          << text.toStdString();
      EXPECT_TRUE(text.contains(c.Error)) << text.toStdString();
      const TReleaseTransfer& transfer = installer ? *form.ReleaseHttp : *form.HistoryHttp;
      EXPECT_LE(transfer.Received(), (installer ? installerLimits.MaxBytes : historyBound) + 1);
      EXPECT_EQ(ReadFile(FTarget), before);
      EXPECT_EQ(FolderEntries(), QStringList({"Lumetra64.exe"}));
      EXPECT_TRUE(WaitUntil([&] { return hostile.Https.OpenConnections() == 0; }, GenerousMs));
    }
  }
}

// The dialog keeps its place in the configuration.
TEST_F(NewVersionInfoFormTest, KeepsItsPlace) {
  FServer.Http.AddScript(FakeAnswer(200, "OK", "text/plain", "history"));
  Lumetra::Shared::TFormPosition& position = *FConfig->NewVersionInfoForm->Position;
  position.Left = 40;
  position.Top = 30;
  position.Width = 700;
  position.Height = 480;
  TNewVersionInfoForm form;
  QSize shownSize;
  RunModal(form, [&] {
    shownSize = form.size();
    form.resize(720, 500);
    form.CancelButton->click();
  });
  EXPECT_EQ(shownSize, QSize(700, 480));
  EXPECT_EQ(position.Width, 720);
  EXPECT_EQ(position.Height, 500);
}

}  // namespace
