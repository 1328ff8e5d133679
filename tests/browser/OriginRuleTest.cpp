// Only the app's own documents reach the bridge, the disk, the app's windows and the download
// folder. A compiled app's browser form (archive, bridge, run time) in the real engine, with
// the default browser arguments, attacked by a frame of a server on 127.0.0.1, by that server's
// page at the top, and by a local file from outside the app's files; and the app's own pages,
// which keep what they may do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QWebEngineView>
#include <memory>

#include "browser/AppArchive.h"
#include "browser/BrowserForm.h"
#include "browser/BrowserFormTests.h"
#include "browser/HostilePage.h"
#include "browser/SiteServer.h"
#include "platform/dialogs/RecordingFileDialogs.h"
#include "platform/webview/QtWebView.h"
#include "shared/Calculations.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/TestArchive.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WebEngineTests.h"

using Lumetra::Browser::TAppArchive;
using Lumetra::Browser::TAppArchiveResult;
using Lumetra::Browser::TBrowserForm;
using namespace Lumetra::Platform;
using namespace Lumetra::Tests;

namespace {

// The app's start page: it keeps a secret of its own, and says by its title that the bridge
// answered it.
QByteArray AppPage(const QString& Body = QString()) {
  return ("<!DOCTYPE html><html><head><title>App</title></head><body>" + Body +
          "<script>window.appSecret = 'SECRET in the page';"
          "kvo.hello().then(function (v) { document.title = 'App ' + v; });</script>"
          "</body></html>")
      .toUtf8();
}

// A page that listens wherever a reply of the host could reach it (the messaging object where
// it has one, and the messaging's own document events) and reports to `Site` what arrives, as
// "<Tag>.reply", and each load of itself, as "<Tag>.ready<n>" (n counts its loads).
QByteArray SpyPage(const QString& Site, const QString& Tag) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><title>Spy</title></head><body><script>"
             "function report(w, r) { new Image().src = '%1/report?%2.' + w + '=' +"
             "  encodeURIComponent(r); }"
             "document.addEventListener('kvo-webview-message', function (e) {"
             "  report('reply', e.detail); }, true);"
             "if (window.chrome && window.chrome.webview)"
             "  window.chrome.webview.addEventListener('message', function (e) {"
             "    report('reply', JSON.stringify(e.data)); });"
             "var n = Number(sessionStorage.getItem('loads') || 0) + 1;"
             "sessionStorage.setItem('loads', String(n));"
             "report('ready' + n, location.href);"
             "</script></body></html>")
      .arg(Site, Tag)
      .toUtf8();
}

class OriginRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFileDialogs(&FFileDialogs);
    // The app's default browser arguments, web security switch and all.
    qputenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
            QByteArray(Lumetra::Shared::DefaultBrowserArguments.data()));
    qputenv("WEBVIEW2_USER_DATA_FOLDER", NewTempDir(QStringLiteral("userdata")).toUtf8());
    ASSERT_TRUE(FLoader.StartAndWait());

    // A secret outside the app, beside the program's folder, and a page outside the app.
    const QString root = NewTempDir(QStringLiteral("machine"));
    FProgramFolder = root + QStringLiteral("program/");
    ASSERT_TRUE(QDir().mkpath(FProgramFolder));
    FSecret = root + QStringLiteral("secret.txt");
    WriteFileBytes(FSecret, "SECRET of the user");
    FOutsidePage = root + QStringLiteral("outside/page.html");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("outside")));
    WriteFileBytes(FOutsidePage,
                   HostilePage(FSite.Origin(), FSecret, QStringLiteral("page.html"), Tag));

    FSite.Add(QStringLiteral("/hostile.html"),
              HostilePage(FSite.Origin(), FSecret, QStringLiteral("/file.bin"), Tag));
    FSite.Add(QStringLiteral("/file.bin"), "hostile", "application/octet-stream");
    FSite.Add(QStringLiteral("/spy.html"), SpyPage(FSite.Origin(), QStringLiteral("remote")));
    WriteFileBytes(FProgramFolder + QStringLiteral("beside.html"),
                   SpyPage(FSite.Origin(), QStringLiteral("beside")));

    ASSERT_EQ(FArchive.Open(MakeArchive({
                                {QStringLiteral("app/index.html"), AppPage()},
                                {QStringLiteral("app/framed.html"),
                                 AppPage(QStringLiteral("<iframe allow=\"geolocation\" src=\"%1\">"
                                                        "</iframe>")
                                             .arg(FSite.Address(QStringLiteral("/hostile.html"))))},
                                {QStringLiteral("app/secret.txt"), "SECRET of the app"},
                                {QStringLiteral("app/second.html"), AppPage()},
                                {QStringLiteral("app/spy.html"),
                                 SpyPage(FSite.Origin(), QStringLiteral("reloaded"))},
                            }),
                            Lumetra::Shared::GetArchivePassword()),
              TAppArchiveResult::Success);

    FForm = HostedBrowserForm(FHost);
    FForm->SetIsRuntime(true);
    FForm->SetRuntimeAppID(QStringLiteral("origin-app"));
    FForm->SetExeZip(&FArchive);
    FForm->SetAppDirName(QStringLiteral("app"));
    FForm->SetAppDirPath(FProgramFolder);
    FForm->SetWithExternal(true);
    FForm->SetHandleRequests(true);
    FForm->OnWebMessageReceived = [this](const TWebMessage& Message) {
      if (!Message.FromAppFiles) ++FForeignMessages;
      FForm->ExternalWebMessageReceived(Message);
    };
    FForm->External().OnAppCloseRequest = [this](auto*) { ++FCloseRequests; };
    FHost->resize(500, 400);
    FHost->show();
    FForm->InitializeBrowser();
    ASSERT_NE(FForm->Browser(), nullptr);
    auto post = FForm->External().PostWebMessageAsJson;
    FForm->External().PostWebMessageAsJson = [this, post](const QString& Json,
                                                          const QString& Document) {
      ++FReplies;
      post(Json, Document);
    };
    FPage = std::make_unique<TFormPage>(*FForm);
    FDownloads = TQtWebView::DownloadFolder();
  }
  void TearDown() override {
    FPage.reset();
    FHost.reset();
    SetFileDialogs(nullptr);
  }

  TQtWebView& View() { return *dynamic_cast<TQtWebView*>(FForm->Browser()); }
  // The content of a file saved in the download folder; empty while there is none.
  QByteArray Saved(const QString& Name) const {
    const QString path = FDownloads + Name;
    return QFileInfo(path).isFile() ? ReadFileBytes(path) : QByteArray();
  }
  QString EngineAddress() {
    return qobject_cast<QWebEngineView*>(View().Widget())->url().toString();
  }

  // Waits for the hostile document's last report and checks what it could do.
  void ExpectNothingReached() {
    ExpectHostileReachedNothing(FSite, Tag, FSecret);
    EXPECT_EQ(FCloseRequests, 0);
    EXPECT_TRUE(FShell.Started.empty()) << FShell.Started[0].Arguments.join(' ').toStdString();
    EXPECT_TRUE(View().PopupWindows().isEmpty());
    const QStringList saved = QDir(FDownloads).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(saved.isEmpty()) << saved.join(QLatin1Char(' ')).toStdString();
  }
  QString Report(const char* What) const {
    return FSite.Report(Tag + QLatin1Char('.') + QLatin1String(What));
  }

  const QString Tag = QStringLiteral("hostile");
  TRecordingShell FShell;
  TRecordingMessageDialogs FDialogs;
  TTestLoader FLoader;
  TSiteServer FSite;
  TAppArchive FArchive;
  QString FProgramFolder;
  QString FSecret;
  QString FOutsidePage;
  QString FDownloads;
  std::unique_ptr<QWidget> FHost;
  TBrowserForm* FForm = nullptr;
  std::unique_ptr<TFormPage> FPage;
  int FCloseRequests = 0;
  int FReplies = 0;
  // Messages the host received from documents that are not the app's.
  int FForeignMessages = 0;
  TRecordingFileDialogs FFileDialogs;
};

// The app's page asks for a file and, while the dialog is open, is replaced: by a page of the
// server on 127.0.0.1, by a file beside the program that the archive lacks, or by a new
// document of the same address (a reload). The chosen path reaches none of them; asked again
// without leaving, the app's page gets it.
TEST_F(OriginRuleTest, AReplyPendingAcrossANavigationReachesNoOtherDocument) {
  struct TCase {
    const char* Tag;
    QString Asker;
    QString Replace;  // the script that replaces the asking document
    const char* Ready;
  };
  const TCase cases[] = {
      {"remote", QStringLiteral("file:///index.html"),
       QStringLiteral("location.href = '%1'").arg(FSite.Address(QStringLiteral("/spy.html"))),
       "ready1"},
      {"beside", QStringLiteral("file:///index.html"),
       QStringLiteral("location.href = 'beside.html'"), "ready1"},
      {"reloaded", QStringLiteral("file:///spy.html"), QStringLiteral("location.reload()"),
       "ready2"},
  };
  FFileDialogs.Answer = FSecret;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tag);
    const QString tag = QLatin1String(c.Tag);
    ASSERT_TRUE(FPage->Open(c.Asker));
    FFileDialogs.OnShow = [&] {
      FPage->Evaluate(c.Replace + QStringLiteral("; 0"));
      ASSERT_TRUE(WaitUntil([&] {
        return !FSite.Report(tag + QLatin1Char('.') + QLatin1String(c.Ready)).isEmpty();
      }));
    };
    FPage->Evaluate(QStringLiteral("kvo.dialogs.openFile({}); 0"));
    ASSERT_TRUE(
        WaitUntil([&] { return !FSite.Report(tag + QStringLiteral(".") + c.Ready).isEmpty(); }));
    // Time for the reply to arrive, had it been delivered.
    WaitUntil([] { return false; }, 1500);
    EXPECT_TRUE(FSite.Report(tag + QStringLiteral(".reply")).isEmpty())
        << FSite.Reports().join(' ').toStdString();
  }
  FFileDialogs.OnShow = nullptr;
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
  FPage->Evaluate(
      QStringLiteral("kvo.dialogs.openFile({}).then(function (p) { window.picked = p; }); 0"));
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("window.picked")),
            QStringLiteral("\"%1\"").arg(FSecret));
  EXPECT_FALSE(FSite.Reports().join(' ').contains(FSecret))
      << FSite.Reports().join(' ').toStdString();
}

TEST_F(OriginRuleTest, AFrameOfAnotherOriginReachesNothingOfTheApps) {
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///framed.html")));
  EXPECT_TRUE(WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("App 2026.10"); }));
  ExpectNothingReached();
  EXPECT_EQ(Report("page"), QStringLiteral("blocked"));
  EXPECT_EQ(Report("bridge"), QStringLiteral("blocked"));
  // The app's page itself keeps its bridge.
  EXPECT_EQ(FForm->DocumentTitle(), QStringLiteral("App 2026.10"));
}

TEST_F(OriginRuleTest, APageOfAnotherOriginAtTheTopReachesNothingAndCannotComeBack) {
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("App 2026.10"); }));
  // The app's page leaves for the site.
  FPage->Evaluate(QStringLiteral("location.href = '%1'; 0")
                      .arg(FSite.Address(QStringLiteral("/hostile.html"))));
  ExpectNothingReached();
  // Its calls were posted (the page script is in every document), reached the host and were
  // never answered.
  EXPECT_EQ(Report("asked"), QStringLiteral("yes"));
  EXPECT_TRUE(WaitUntil([&] { return FForeignMessages >= HostileCalls; })) << FForeignMessages;
  const int replies = FReplies;
  // It cannot take the app's origin back by navigating to the app's pages.
  for (const QString& address :
       {QStringLiteral("kvo-app://app/index.html"), QStringLiteral("file:///index.html")}) {
    SCOPED_TRACE(address.toStdString());
    FPage->Evaluate(QStringLiteral("location.href = '%1'; 0").arg(address));
    WaitUntil([] { return false; }, 2000);
    EXPECT_NE(FForm->DocumentTitle(), QStringLiteral("App 2026.10"));
    EXPECT_EQ(FReplies, replies);
  }
}

TEST_F(OriginRuleTest, ALocalFileFromOutsideTheAppReachesNothing) {
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("App 2026.10"); }));
  // The app's own page opens a file the user picked, by its full path: it is shown, under an
  // origin of its own.
  FPage->Evaluate(QStringLiteral("location.href = 'file://%1'; 0").arg(FOutsidePage));
  ExpectNothingReached();
  EXPECT_EQ(EngineAddress(), QStringLiteral("kvo-app://local") + FOutsidePage);
  EXPECT_EQ(FForm->Browser()->Address(), QStringLiteral("file://") + FOutsidePage);
  EXPECT_EQ(Report("asked"), QStringLiteral("yes"));
  EXPECT_TRUE(WaitUntil([&] { return FForeignMessages >= HostileCalls; })) << FForeignMessages;
  // A notification permission is not given to it either.
  FPage->Evaluate(QStringLiteral(
      "Notification.requestPermission().then(function (p) { window.permission = p; }); 0"));
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("window.permission")), QStringLiteral("\"denied\""));
}

TEST_F(OriginRuleTest, TheAppsOwnPagesKeepWhatTheyMayDo) {
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
  ASSERT_TRUE(WaitUntil([&] { return FForm->DocumentTitle() == QStringLiteral("App 2026.10"); }));
  EXPECT_EQ(EngineAddress(), QStringLiteral("kvo-app://app/index.html"));
  // A file the user picked, read by its full path, and the app's own entries.
  const QString read = QStringLiteral(
      "window.got = {}; ['file://%1', 'secret.txt'].forEach(function (a) {"
      "  var x = new XMLHttpRequest(); x.open('GET', a);"
      "  x.onload = function () { got[a] = x.responseText; };"
      "  x.onerror = function () { got[a] = 'error'; }; x.send(); }); 0");
  FPage->Evaluate(read.arg(FSecret));
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("got['file://%1']").arg(FSecret)),
            QStringLiteral("\"SECRET of the user\""));
  EXPECT_EQ(FPage->WaitForValue(QStringLiteral("got['secret.txt']")),
            QStringLiteral("\"SECRET of the app\""));
  // Downloads of its own.
  FPage->Evaluate(QStringLiteral(
      "['data:text/plain,from the app', URL.createObjectURL(new Blob(['blob of the app']))]"
      ".forEach(function (h, i) { var a = document.createElement('a'); a.href = h;"
      "  a.download = 'own' + i + '.txt'; document.body.appendChild(a); a.click(); }); 0"));
  EXPECT_TRUE(WaitUntil([&] {
    return Saved(QStringLiteral("own0.txt")) == "from the app" &&
           Saved(QStringLiteral("own1.txt")) == "blob of the app";
  }));
  // A further window of the app.
  FPage->Evaluate(QStringLiteral("window.open('second.html'); 0"));
  ASSERT_TRUE(WaitUntil([&] { return !FShell.Started.empty(); }));
  EXPECT_EQ(FShell.Started.at(0).Arguments,
            (QStringList{QStringLiteral("origin-app"), QStringLiteral("file:///second.html")}));
  EXPECT_EQ(FCloseRequests, 0);
  FPage->Evaluate(QStringLiteral("kvo.app.close(); 0"));
  EXPECT_TRUE(WaitUntil([&] { return FCloseRequests == 1; }));
}

TEST_F(OriginRuleTest, APageHoldingAFrameOfAnotherOriginSavesNoDataDownload) {
  // A data: address names no document; while a frame of another origin is in the page, its
  // download could be the frame's.
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///framed.html")));
  ASSERT_TRUE(WaitUntil([&] { return !Report("done").isEmpty(); }, 60000));
  FPage->Evaluate(QStringLiteral(
      "var a = document.createElement('a'); a.href = 'data:text/plain,x'; a.download = 'x.txt';"
      "document.body.appendChild(a); a.click(); 0"));
  WaitUntil([] { return false; }, 2000);
  EXPECT_FALSE(QFileInfo::exists(FDownloads + QStringLiteral("x.txt")));
  // The app's next page, without the frame, may again.
  ASSERT_TRUE(FPage->Open(QStringLiteral("file:///index.html")));
  FPage->Evaluate(QStringLiteral(
      "var a = document.createElement('a'); a.href = 'data:text/plain,y'; a.download = 'y.txt';"
      "document.body.appendChild(a); a.click(); 0"));
  EXPECT_TRUE(WaitUntil([&] { return Saved(QStringLiteral("y.txt")) == "y"; }));
}

}  // namespace
