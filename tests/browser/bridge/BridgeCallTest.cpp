// The call object through the real dispatcher: each call is answered at most once, a second
// answer is ignored with a warning, a failure thrown inside a handler ends the call without a
// reply (or after the reply it gave) with a warning, and the runtime-only rule stops a
// handler before it touches the window.
#include <QCoreApplication>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "BridgeTestBench.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeHost.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/AppSettingsFile.h"

using Lumetra::Browser::TBridgeAnswer;
using Lumetra::Browser::TBridgeCall;
using Lumetra::Browser::TBridgeHandler;
using Lumetra::Browser::TBridgeReply;
using Lumetra::Browser::TBrowserExternalModule;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TBridgeWarnings;
using Lumetra::Tests::TMode;

// Only an answer of the call makes the value a handler returns: a handler that does not answer
// does not compile.
static_assert(!std::is_default_constructible_v<TBridgeAnswer>);
// Handlers are plain function pointers, so they hold no state; the scripted module below overrides
// RunHandler and gets its behaviour from a std::function instead.
static_assert(std::is_same_v<TBridgeHandler, TBridgeAnswer (*)(TBridgeCall&)>);

namespace {

// A module serving every function with `Serve`.
class TScriptedModule : public TBrowserExternalModule {
 public:
  // The module routes every function id to Serve, so the id in the request only picks the name
  // that shows in warnings: 30001 gives kvo.files.fileExists, 60010 kvo.window.setSize and 60006
  // kvo.window.setTitle.
  std::function<TBridgeAnswer(TBridgeCall& Call)> Serve;

 protected:
  // The runtime-only check still runs before this override, as the last test shows: in designer
  // mode Serve is never called.
  TBridgeAnswer RunHandler(TBridgeCall& Call) override { return Serve(Call); }
};

class BridgeCallTest : public TBridgeTest {
 protected:
  // Each test starts at run time; the tests that need the designer preview switch with SetMode
  // themselves.
  void SetUp() override {
    TBridgeTest::SetUp();
    Wire(Scripted);
    SetMode(Scripted, TMode::Runtime);
  }
  TScriptedModule Scripted;
};

// Each case answers twice, or once; the first answer alone decides what is posted, and a later one
// leaves exactly one warning naming its kind.
TEST_F(BridgeCallTest, OnlyTheFirstAnswerCounts) {
  using TAnswers = std::function<TBridgeAnswer(TBridgeCall&)>;
  struct TCase {
    const char* Name;
    TAnswers Answers;
    QStringList Replies;
    QString Warning;
  };
  // %1 is the kind of the ignored second answer: "failure", "no reply" or "success".
  const QString again =
      QStringLiteral("kvo.files.fileExists() answered again (%1); the first answer stands");
  const TCase cases[] = {
      {"success, then failure",
       [](TBridgeCall& Call) {
         (void)Call.Succeed(TBridgeReply::BooleanResult(true));
         // The ignored second answer is still what the handler returns, and it posts nothing.
         return Call.Fail(QStringLiteral("late"));
       },
       {R"({"uuid": "a1", "success": true, "result": true})"},
       again.arg(QStringLiteral("failure"))},
      {"failure, then no reply",
       [](TBridgeCall& Call) {
         (void)Call.Fail(QStringLiteral("Missing \"filePath\""));
         // The failure is already posted with its text escaped as JSON; the later NoReply changes
         // nothing but the warning.
         return Call.NoReply();
       },
       {R"({"uuid": "a1", "success": false, "result": "Missing \"filePath\""})"},
       again.arg(QStringLiteral("no reply"))},
      {"no reply, then success",
       [](TBridgeCall& Call) {
         (void)Call.NoReply();
         // NoReply counts as the first answer, so this case posts nothing at all and the Succeed
         // after it is only warned about.
         return Call.Succeed(TBridgeReply::BooleanResult(true));
       },
       {},
       again.arg(QStringLiteral("success"))},
      {"one answer only",
       [](TBridgeCall& Call) { return Call.Succeed(TBridgeReply::TextResult(QString())); },
       {R"({"uuid": "a1", "success": true, "result": ""})"},
       QString()},
  };
  // Posted is cleared and a fresh TBridgeWarnings is made inside the loop, so each case is
  // compared only with its own replies and warnings.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Posted.clear();
    TBridgeWarnings warnings;
    bool answered = false;
    Scripted.Serve = [&](TBridgeCall& Call) {
      const TBridgeAnswer answer = c.Answers(Call);
      // Read after both answers, so it checks that the call stays answered even when its second
      // answer was ignored.
      answered = Call.Answered();
      return answer;
    };
    // The request's uuid "a1" comes back in every expected reply, which is how the page matches a
    // reply to its call.
    Send(Scripted, R"({"id": 30001, "uuid": "a1", "data": {"filePath": "x"}})");
    EXPECT_TRUE(answered);
    EXPECT_EQ(QStringList(Posted.begin(), Posted.end()), c.Replies);
    EXPECT_EQ(warnings.Texts, c.Warning.isEmpty() ? QStringList() : QStringList{c.Warning});
  }
}

TEST_F(BridgeCallTest, AFailureInsideAHandlerIsLoggedAndAnswersNothingMore) {
  struct TCase {
    const char* Name;
    std::function<TBridgeAnswer(TBridgeCall&)> Serve;
    QStringList Replies;
    QString Warning;
  };
  // A throw before any answer posts nothing; a throw after Succeed keeps the posted reply and only
  // changes the warning to "after its answer"; a thrown int is reported as of unknown type.
  const TCase cases[] = {
      {"before answering",
       [](TBridgeCall&) -> TBridgeAnswer { throw std::runtime_error("disk \"full\""); },
       {},
       QStringLiteral("kvo.window.setSize() failed, no reply: disk \"full\"")},
      {"after answering",
       [](TBridgeCall& Call) -> TBridgeAnswer {
         (void)Call.Succeed(TBridgeReply::BooleanResult(true));
         throw std::runtime_error("afterwards");
       },
       {R"({"uuid": "s1", "success": true, "result": true})"},
       QStringLiteral("kvo.window.setSize() failed after its answer: afterwards")},
      {"of no standard type",
       [](TBridgeCall&) -> TBridgeAnswer { throw 42; },
       {},
       QStringLiteral("kvo.window.setSize() failed, no reply: an exception of unknown type")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Posted.clear();
    TBridgeWarnings warnings;
    Scripted.Serve = c.Serve;
    Send(Scripted, R"({"id": 60010, "uuid": "s1", "data": {}})");
    EXPECT_EQ(QStringList(Posted.begin(), Posted.end()), c.Replies);
    EXPECT_EQ(warnings.Texts, QStringList{c.Warning});
    // The dispatcher goes on serving.
    Posted.clear();
    // Succeed with the text "1" posts result 1 unquoted, so the text is placed in the reply as
    // JSON, not as a string.
    Scripted.Serve = [](TBridgeCall& Call) { return Call.Succeed(QStringLiteral("1")); };
    // A new uuid after the failing call shows the dispatcher still serves and answers.
    Send(Scripted, R"({"id": 60010, "uuid": "s2", "data": {}})");
    EXPECT_EQ(QStringList(Posted.begin(), Posted.end()),
              QStringList{R"({"uuid": "s2", "success": true, "result": 1})"});
  }
}

TEST_F(BridgeCallTest, TheCallCarriesTheRequestTheModuleAndItsHost) {
  // The trailing slash matters: ResolvePath joins a relative "a.txt" onto it as "/opt/app/a.txt".
  Scripted.SetAppDirPath(QStringLiteral("/opt/app/"));
  const Lumetra::Shared::TAppSettings settings;
  Scripted.SetProjectINI(&settings);
  Scripted.Serve = [this, &settings](TBridgeCall& Call) {
    EXPECT_EQ(Call.Path(), QStringLiteral("files.writeTextFile"));
    EXPECT_EQ(Call.Request().Uuid(), QStringLiteral("w1"));
    EXPECT_EQ(Call.Request().MemberText(u"filePath"), QStringLiteral("a.txt"));
    EXPECT_EQ(Call.ResolvePath(QStringLiteral("a.txt")), QStringLiteral("/opt/app/a.txt"));
    EXPECT_EQ(Call.Host(), &Host);
    EXPECT_EQ(Call.Archive(), Scripted.ExeZip());
    EXPECT_EQ(Call.Settings(), &settings);
    // The bench wires no browser form, so the call gives null here.
    EXPECT_EQ(Call.BrowserForm(), nullptr);
    EXPECT_EQ(&Call.Menus(), &Scripted.Menus());
    // IsRuntime follows whether there is an archive, so after SetMode(Designer) below the same
    // handler answers false, giving the second reply.
    EXPECT_EQ(Call.IsRuntime(), Call.Archive() != nullptr);
    return Call.Succeed(TBridgeReply::BooleanResult(Call.IsRuntime()));
  };
  Send(Scripted, R"({"id": 30003, "uuid": "w1", "data": {"filePath": "a.txt"}})");
  SetMode(Scripted, TMode::Designer);
  Send(Scripted, R"({"id": 30003, "uuid": "w1", "data": {"filePath": "a.txt"}})");
  EXPECT_EQ(QStringList(Posted.begin(), Posted.end()),
            (QStringList{R"({"uuid": "w1", "success": true, "result": true})",
                         R"({"uuid": "w1", "success": true, "result": false})"}));
}

// The full-screen flag a handler sets through the call is the module's; a page script kept for
// later runs in the page while the module lives.
TEST_F(BridgeCallTest, TheCallActsOnTheModulesStateAndItsPage) {
  QStringList scripts;
  // Scripts are recorded instead of run, so the test can see whether and when one reaches the
  // page.
  Scripted.ExecuteScript = [&scripts](const QString& Script) { scripts << Script; };
  std::function<void()> later;
  Scripted.Serve = [&later](TBridgeCall& Call) {
    EXPECT_FALSE(Call.InFullscreen());
    Call.SetInFullscreen(true);
    EXPECT_TRUE(Call.InFullscreen());
    // DeferredPageScript returns a function instead of running the script; scripts stays empty
    // until later() is called after Send.
    later = Call.DeferredPageScript(QStringLiteral("kvo.events.onTrayIconClick();"));
    return Call.NoReply();
  };
  Send(Scripted, R"({"id": 50003, "uuid": "f1", "data": {}})");
  EXPECT_TRUE(Scripted.InFullscreen());
  EXPECT_TRUE(scripts.isEmpty());
  ASSERT_TRUE(later);
  later();
  EXPECT_EQ(scripts, QStringList{QStringLiteral("kvo.events.onTrayIconClick();")});
}

// The runtime host frees the module inside RequestAppClose: from then on the call gives none of
// the module's things, keeps nothing for later, and its answer posts nothing.
TEST_F(BridgeCallTest, AfterTheCloseRequestFreesTheModuleTheCallHoldsNothing) {
  // Made with new because the close callback deletes it while the call is still running.
  auto* doomed = new TScriptedModule;
  Wire(*doomed);
  SetMode(*doomed, TMode::Runtime);
  const Lumetra::Shared::TAppSettings settings;
  doomed->SetProjectINI(&settings);
  doomed->SetInFullscreen(true);
  int scripts = 0;
  doomed->ExecuteScript = [&scripts](const QString&) { ++scripts; };
  int requests = 0;
  // The module is deleted inside RequestAppClose, so everything the handler does afterwards runs
  // with its module gone.
  doomed->OnAppCloseRequest = [&requests, doomed](TBrowserExternalModule* Sender) {
    EXPECT_EQ(Sender, doomed);
    ++requests;
    delete Sender;
  };
  std::function<void()> later;
  bool served = false;
  doomed->Serve = [&](TBridgeCall& Call) {
    served = true;
    later = Call.DeferredPageScript(QStringLiteral("kvo.events.onTrayIconClick();"));
    EXPECT_TRUE(Call.IsRuntime());
    Call.RequestAppClose();
    EXPECT_EQ(requests, 1);
    // From here on every module-backed value comes back null or false, and SetInFullscreen is
    // accepted without effect.
    EXPECT_EQ(Call.Host(), nullptr);
    EXPECT_FALSE(Call.IsRuntime());
    EXPECT_EQ(Call.Archive(), nullptr);
    EXPECT_EQ(Call.Settings(), nullptr);
    EXPECT_EQ(Call.BrowserForm(), nullptr);
    EXPECT_FALSE(Call.InFullscreen());
    Call.SetInFullscreen(false);
    // A second close request does not reach the callback again, so requests stays 1 and the module
    // is not deleted twice.
    Call.RequestAppClose();
    EXPECT_EQ(requests, 1);
    // The answer is accepted but, with the module gone, nothing is posted, which the empty Posted
    // below checks.
    return Call.Succeed(TBridgeReply::BooleanResult(true));
  };
  Send(*doomed, R"({"id": 50001, "uuid": "c1", "data": {}})");
  EXPECT_TRUE(served);
  ASSERT_TRUE(later);
  // The script kept before the close runs nothing, since it belonged to the freed module.
  later();
  EXPECT_EQ(scripts, 0);
  EXPECT_TRUE(Posted.empty());
}

// Members read as texts: numbers as written, null as the default; an array or an object
// where a text is read ends the request without a reply, and the log says which member.
TEST_F(BridgeCallTest, MembersAreReadAsTextsAndAnArrayEndsTheCall) {
  // The second Text call gives "default" when contents is null, and the two values are joined with
  // "|" so one reply shows both.
  Scripted.Serve = [](TBridgeCall& Call) {
    const QString text = Call.Text(u"filePath") + QLatin1Char('|') +
                         Call.Text(u"contents", QStringLiteral("default"));
    return Call.Succeed(TBridgeReply::TextResult(text));
  };
  struct TCase {
    const char* Data;
    QStringList Replies;
    QStringList Warnings;
  };
  // 1.50 keeps its written digits rather than becoming 1.5, true reads as "true", and an empty
  // string stays empty instead of taking the default.
  const TCase cases[] = {
      {R"({"filePath": 1.50, "contents": null})",
       {R"({"uuid": "m1", "success": true, "result": "1.50|default"})"},
       {}},
      {R"({"filePath": true, "contents": ""})",
       {R"({"uuid": "m1", "success": true, "result": "true|"})"},
       {}},
      {R"({"filePath": "a", "contents": ["x"]})",
       {},
       {QStringLiteral("kvo.files.writeTextFile() failed, no reply: the member contents is an "
                       "array or an object, not a text")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Data);
    Posted.clear();
    TBridgeWarnings warnings;
    Send(Scripted, QStringLiteral(R"({"id": 30003, "uuid": "m1", "data": %1})")
                       .arg(QString::fromUtf8(c.Data)));
    EXPECT_EQ(QStringList(Posted.begin(), Posted.end()), c.Replies);
    EXPECT_EQ(warnings.Texts, c.Warnings);
  }
}

// A runtime-only function's handler never runs in the designer preview: the notice shows, the
// window is left alone, nothing is answered. At run time the same call acts and answers.
TEST_F(BridgeCallTest, TheRuntimeOnlyRuleStopsTheHandlerBeforeItActs) {
  int runs = 0;
  Scripted.Serve = [&runs](TBridgeCall& Call) {
    ++runs;
    // Host() is dereferenced directly, so an empty Host.Calls in designer mode proves the handler
    // never ran, not merely that it failed.
    Call.Host()->SetCaption(*Call.Request().MemberText(u"title"));
    return Call.Succeed(TBridgeReply::BooleanResult(true));
  };
  SetMode(Scripted, TMode::Designer);
  Send(Scripted, R"({"id": 60006, "uuid": "t1", "data": {"title": "New"}})");
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  EXPECT_TRUE(Posted.empty());
  // Exactly one notice, naming the function, is shown in the designer preview, and no reply is
  // posted.
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Text,
            QStringLiteral("Calls to kvo.window.setTitle() works only at runtime."));

  SetMode(Scripted, TMode::Runtime);
  Send(Scripted, R"({"id": 60006, "uuid": "t2", "data": {"title": "New"}})");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("SetCaption New")});
  EXPECT_EQ(QStringList(Posted.begin(), Posted.end()),
            QStringList{R"({"uuid": "t2", "success": true, "result": true})"});
  // At run time no further notice appears; the only one shown is still the designer's.
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
}

}  // namespace
