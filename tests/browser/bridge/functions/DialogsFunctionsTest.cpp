// kvo.dialogs through the real dispatcher with a window host and a recording dialog service:
// what each dialog is shown with, the exact replies, members of every type, and the page's
// other requests while a dialog is open (among them one that frees the module).
#include <QPointer>
#include <optional>
#include <utility>

#include "../BridgeTestBench.h"

using Lumetra::Browser::TBrowserExternalModule;
using Lumetra::Platform::TFileDialogKind;
using Lumetra::Platform::TFileDialogOptions;
using Lumetra::Platform::TFileType;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

using DialogsFunctionsTest = TBridgeTest;

QString Reply(const char* Uuid, const QString& Result) {
  return QStringLiteral(R"({"uuid": "%1", "success": true, "result": %2})")
      .arg(QLatin1String(Uuid), Result);
}

// What each dialog is shown with, in both modes (none of them is runtime only).
TEST_F(DialogsFunctionsTest, DialogsAreShownWithTheirMembersOrDefaults) {
  const QList<TFileType> text{{"Text files", "*.txt"}, {"All files", "*.*"}};
  // The members the functions fill; the bridge leaves every other option at its default.
  struct TShown {
    QString Title;
    QString FileName;
    QList<TFileType> FileTypes;
    bool OverwritePrompt;
  };
  struct TCase {
    QString Request;
    TFileDialogKind Kind;
    TShown Options;
  };
  const TCase cases[] = {
      {R"({"id": 20001, "uuid": "u", "data": {}})",
       TFileDialogKind::Open,
       {"Open file", "", {}, false}},
      {R"({"id": 20001, "uuid": "u", "data": {"title": null, "fileName": null}})",
       TFileDialogKind::Open,
       {"Open file", "", {}, false}},
      {R"({"id": 20001, "uuid": "u", "data": {"title": "", "fileName": "a.txt",)"
       R"( "fileTypes": "Text files|*.txt;All files|*.*"}})",
       TFileDialogKind::Open,
       {"", "a.txt", text, false}},
      // Numbers and Booleans as written.
      {R"({"id": 20001, "uuid": "u", "data": {"title": 12.50, "fileName": true}})",
       TFileDialogKind::Open,
       {"12.50", "true", {}, false}},
      {R"({"id": 20002, "uuid": "u", "data": {}})",
       TFileDialogKind::Save,
       {"Save file", "", {}, false}},
      {R"({"id": 20002, "uuid": "u", "data": {"title": "Export", "fileName": "/tmp/x.csv",)"
       R"( "fileTypes": "Text files|*.txt;All files|*.*", "overwritePrompt": true}})",
       TFileDialogKind::Save,
       {"Export", "/tmp/x.csv", text, true}},
      {R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": "true"}})",
       TFileDialogKind::Save,
       {"Save file", {}, {}, true}},
      {R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": "false"}})",
       TFileDialogKind::Save,
       {"Save file", "", {}, false}},
      {R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": false}})",
       TFileDialogKind::Save,
       {"Save file", "", {}, false}},
      {R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": null}})",
       TFileDialogKind::Save,
       {"Save file", "", {}, false}},
      // The folder picker shares the save dialog's default title; it takes no file members.
      {R"({"id": 20003, "uuid": "u", "data": {}})",
       TFileDialogKind::Folder,
       {"Save file", "", {}, false}},
      {R"({"id": 20003, "uuid": "u", "data": {"title": "Pick", "fileName": "x",)"
       R"( "fileTypes": "A|*.a"}})",
       TFileDialogKind::Folder,
       {"Pick", "", {}, false}},
  };
  for (const TMode mode : {TMode::Runtime, TMode::Designer}) {
    SetMode(Module, mode);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Request.toStdString());
      FileDialogs.Shown.clear();
      Posted.clear();
      Send(c.Request);
      ASSERT_EQ(FileDialogs.Shown.size(), 1u);
      EXPECT_EQ(FileDialogs.Shown[0].Kind, c.Kind);
      const TFileDialogOptions& shown = FileDialogs.Shown[0].Options;
      EXPECT_EQ(shown.Title, c.Options.Title);
      EXPECT_EQ(shown.FileName, c.Options.FileName);
      EXPECT_EQ(shown.FileTypes, c.Options.FileTypes);
      EXPECT_EQ(shown.OverwritePrompt, c.Options.OverwritePrompt);
      EXPECT_TRUE(shown.OkButtonText.isEmpty() && shown.DefaultExtension.isEmpty() &&
                  shown.Folder.isEmpty());
      EXPECT_EQ(Posted, std::vector<QString>{Reply("u", R"("")")});
    }
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
}

// Only pieces with exactly one "|" are file types; one type has one mask.
TEST_F(DialogsFunctionsTest, FileTypesArePiecesOfExactlyTwoParts) {
  struct TCase {
    QString FileTypes;
    QList<TFileType> Types;
  };
  const TCase cases[] = {
      {"", {}},
      {"Images|*.png;*.jpg", {{"Images", "*.png"}}},
      {"Text files|*.txt;All files|*.*", {{"Text files", "*.txt"}, {"All files", "*.*"}}},
      {"A|*.a|B;C|*.c;;|;D|", {{"C", "*.c"}, {"", ""}, {"D", ""}}},
      {"no bar at all", {}},
      {"Web (htm)|*.htm;", {{"Web (htm)", "*.htm"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileTypes.toStdString());
    FileDialogs.Shown.clear();
    Send(QStringLiteral(R"({"id": 20001, "uuid": "u", "data": {"fileTypes": "%1"}})")
             .arg(c.FileTypes));
    ASSERT_EQ(FileDialogs.Shown.size(), 1u);
    EXPECT_EQ(FileDialogs.Shown[0].Options.FileTypes, c.Types);
  }
}

// Confirmed: the path as a JSON string (every "/" escaped), a folder always ending with "/";
// cancelled: "".
TEST_F(DialogsFunctionsTest, RepliesWithTheChosenPathOrNothing) {
  struct TCase {
    int Id;
    std::optional<QString> Answer;
    QString Result;
  };
  const TCase cases[] = {
      {20001, QStringLiteral("/home/u/a \"b\".txt"), R"("\/home\/u\/a \"b\".txt")"},
      {20001, std::nullopt, R"("")"},
      {20002, QStringLiteral("/home/u/new.txt"), R"("\/home\/u\/new.txt")"},
      {20002, std::nullopt, R"("")"},
      {20003, QStringLiteral("/home/u/Documents"), R"("\/home\/u\/Documents\/")"},
      {20003, QStringLiteral("/home/u/Documents/"), R"("\/home\/u\/Documents\/")"},
      {20003, QStringLiteral("/"), R"("\/")"},
      {20003, std::nullopt, R"("")"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    FileDialogs.Answer = c.Answer;
    Posted.clear();
    Send(QStringLiteral(R"({"id": %1, "uuid": "r1", "data": {}})").arg(c.Id));
    EXPECT_EQ(Posted, std::vector<QString>{Reply("r1", c.Result)});
  }
}

// A member that is no text, and an overwritePrompt that is no Boolean, end the call before any
// dialog opens, without a reply.
TEST_F(DialogsFunctionsTest, MembersOfTheWrongTypeEndTheCallWithoutADialog) {
  const QString requests[] = {
      R"({"id": 20001, "uuid": "u", "data": {"fileName": [1]}})",
      R"({"id": 20001, "uuid": "u", "data": {"title": {"a": 1}}})",
      R"({"id": 20001, "uuid": "u", "data": {"fileTypes": ["A|*.a"]}})",
      R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": 1}})",
      R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": "yes"}})",
      R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": ""}})",
      R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": "True"}})",
      R"({"id": 20002, "uuid": "u", "data": {"overwritePrompt": [true]}})",
      R"({"id": 20003, "uuid": "u", "data": {"title": [""]}})",
  };
  for (const QString& request : requests) {
    SCOPED_TRACE(request.toStdString());
    Lumetra::Tests::TBridgeWarnings warnings;
    Send(request);
    EXPECT_TRUE(FileDialogs.Shown.empty());
    EXPECT_TRUE(Posted.empty());
    EXPECT_EQ(warnings.Texts.size(), 1) << warnings.Texts.join('\n').toStdString();
  }
}

// While a dialog is open the page's other requests are answered; the dialog's reply follows.
TEST_F(DialogsFunctionsTest, OtherRequestsAreAnsweredWhileADialogIsOpen) {
  const QString hello = R"({"uuid": "h1", "success": true, "result": "2026.10"})";
  FileDialogs.Answer = QStringLiteral("/tmp/chosen.txt");
  bool answeredMeanwhile = false;
  bool shown = false;
  FileDialogs.OnShow = [&] {
    if (std::exchange(shown, true)) return;
    Module.BrowserWebMessageReceived(Message(R"({"id": 10001, "uuid": "h1", "data": {}})"));
    Lumetra::Tests::RunModalLoop([&] { return !Posted.empty(); });
    answeredMeanwhile = Posted == std::vector<QString>{hello};
  };
  Send(R"({"id": 20001, "uuid": "d1", "data": {}})");
  EXPECT_TRUE(answeredMeanwhile);
  EXPECT_EQ(Posted, (std::vector<QString>{hello, Reply("d1", R"("\/tmp\/chosen.txt")")}));
}

// The page closes the app while a dialog is open: the close frees the module, and the dialog's
// call ends quietly once the dialog returns, touching nothing of what was freed.
TEST_F(DialogsFunctionsTest, AppClosedWhileADialogIsOpen) {
  for (const int id : {20001, 20002, 20003}) {
    SCOPED_TRACE(id);
    auto* doomed = new TBrowserExternalModule;
    Wire(*doomed);
    SetMode(*doomed, TMode::Runtime);
    QPointer<TBrowserExternalModule> watch(doomed);
    doomed->OnAppCloseRequest = [](TBrowserExternalModule* Sender) { delete Sender; };
    FileDialogs.Answer = QStringLiteral("/tmp/x");
    FileDialogs.OnShow = [&] {
      doomed->BrowserWebMessageReceived(Message(R"({"id": 50001, "uuid": "c1", "data": {}})"));
      Lumetra::Tests::RunModalLoop([&] { return watch.isNull(); });
    };
    Posted.clear();
    doomed->BrowserWebMessageReceived(
        Message(QStringLiteral(R"({"id": %1, "uuid": "d1", "data": {}})").arg(id)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(Posted.empty());
  }
}

}  // namespace
