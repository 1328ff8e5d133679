// The release check against a real HTTPS server on 127.0.0.1: the server's release date
// against the built-in one, and every way the check cannot be made (a text without a readable
// date, an error status, a redirect to plain http, a certificate of another authority or for
// another host, a server that never answers) ending as failed instead of passing for "up to
// date". A server that means harm (an answer without end, one that claims to be huge, a byte now
// and then) ends the check within its limits, having read no more than they allow. The start-up
// check's lines for each outcome, and none without an update server.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "ai/FakeHttpServer.h"
#include "designer/release/ProgramServerUtils.h"
#include "designer/release/ReleaseCheck.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseSupport.h"
#include "designer/release/ReleaseTransfer.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Ai::Tests::FakeAnswer;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Designer::Tests::TestAccessValue;
using Lumetra::Designer::Tests::THostileHttpsServer;
using Lumetra::Designer::Tests::THostileReleaseServer;
using Lumetra::Designer::Tests::TLocalReleaseServer;
using Lumetra::Designer::Tests::TThrowAwayCertificates;
using Lumetra::Tests::WaitUntil;

namespace {

constexpr int GenerousMs = 60000;

// Runs `Check` to its end; whether it ended.
bool RunCheck(TReleaseCheck& Check) {
  Check.Start();
  return WaitUntil([&Check] { return !Check.IsRunning(); }, GenerousMs);
}

enum class TOutcome { Newer, NotNewer, Failed };

TFakeHttpScript VersionText(const QByteArray& Text) {
  return FakeAnswer(200, "OK", "text/plain", Text);
}

TFakeHttpScript Redirect(const QString& Location) {
  TFakeHttpScript script = FakeAnswer(302, "Found", "text/plain", "moved");
  script.Headers.push_back({"Location", Location.toUtf8()});
  return script;
}

TFakeHttpScript NeverAnswers() {
  TFakeHttpScript script;
  script.StallBeforeHead = true;
  return script;
}

struct TCheckCase {
  const char* Name;
  // The server's answers, first to last; the redirect's target is the server's own `Target`
  // with the scheme given, empty for none.
  std::vector<TFakeHttpScript> Answers;
  TOutcome Expected;
  const char* RedirectScheme = "";
  TThrowAwayCertificates::TLeaf Leaf = TThrowAwayCertificates::TLeaf::Trusted;
};

std::vector<TCheckCase> CheckCases() {
  using TLeaf = TThrowAwayCertificates::TLeaf;
  return {
      {"the built-in day is not newer",
       {VersionText("Lumetra 2026.10 (9/12/2026)")},
       TOutcome::NotNewer},
      {"the next day is newer", {VersionText("Lumetra 2026.11 (9/13/2026)")}, TOutcome::Newer},
      {"an older release", {VersionText("(12/31/2025)")}, TOutcome::NotNewer},
      {"blanks and a line end around the text",
       {VersionText("  Lumetra (9/13/2026) \r\n")},
       TOutcome::Newer},
      {"no parenthesis", {VersionText("Lumetra 9/13/2026")}, TOutcome::Failed},
      {"two parts", {VersionText("(9/13)")}, TOutcome::Failed},
      {"a letter", {VersionText("(9/1x/2026)")}, TOutcome::Failed},
      {"a blank inside", {VersionText("( 9/13/2026)")}, TOutcome::Failed},
      {"month 13", {VersionText("(13/1/2026)")}, TOutcome::Failed},
      {"text after the parenthesis", {VersionText("(9/13/2026) beta")}, TOutcome::Failed},
      {"an empty answer", {VersionText("")}, TOutcome::Failed},
      {"not found", {FakeAnswer(404, "Not Found", "text/plain", "(9/13/2026)")}, TOutcome::Failed},
      {"a redirect to another https address is followed",
       {Redirect(QString()), VersionText("(9/13/2026)")},
       TOutcome::Newer,
       "https"},
      {"a redirect to plain http is refused",
       {Redirect(QString()), VersionText("(9/13/2026)")},
       TOutcome::Failed,
       "http"},
      {"a certificate of an untrusted authority",
       {VersionText("(9/13/2026)")},
       TOutcome::Failed,
       "",
       TLeaf::UntrustedAuthority},
      {"a certificate for another host name",
       {VersionText("(9/13/2026)")},
       TOutcome::Failed,
       "",
       TLeaf::OtherHost},
      {"a server that never answers", {NeverAnswers()}, TOutcome::Failed},
  };
}

TEST(ReleaseCheck, TheServersDateAgainstTheBuiltInOne) {
  for (TCheckCase& check : CheckCases()) {
    SCOPED_TRACE(check.Name);
    TLocalReleaseServer server(check.Leaf);
    const QString redirectScheme = QLatin1String(check.RedirectScheme);
    if (!redirectScheme.isEmpty()) {
      const QString target = QStringLiteral("%1://127.0.0.1:%2/moved/Version.txt")
                                 .arg(redirectScheme)
                                 .arg(server.Http.Port());
      check.Answers.front().Headers.back().second = target.toUtf8();
    }
    for (const TFakeHttpScript& answer : check.Answers) server.Http.AddScript(answer);

    TReleaseCheck releaseCheck;
    ASSERT_TRUE(RunCheck(releaseCheck));
    const TOutcome outcome =
        releaseCheck.Outcome() == TReleaseCheck::TOutcome::NewerRelease    ? TOutcome::Newer
        : releaseCheck.Outcome() == TReleaseCheck::TOutcome::LatestRelease ? TOutcome::NotNewer
                                                                           : TOutcome::Failed;
    const QString error = releaseCheck.ErrorText();
    EXPECT_EQ(outcome, check.Expected) << error.toStdString();
    EXPECT_EQ(releaseCheck.NewProgramVersionExists(), outcome == TOutcome::Newer);
    if (outcome == TOutcome::Failed) {
      EXPECT_FALSE(error.trimmed().isEmpty());
      // The address asked for is never part of the message.
      EXPECT_FALSE(error.contains(QLatin1String("127.0.0.1"))) << error.toStdString();
      EXPECT_FALSE(error.contains(QString::number(server.Http.Port()))) << error.toStdString();
    }
    const auto& requests = server.Http.Requests();
    if (!requests.empty()) {
      EXPECT_EQ(requests.front().Target, QByteArray(TReleaseServer::VersionPath));
      EXPECT_EQ(requests.front().Header("User-Agent"), QByteArray("Mozilla/5.0"));
    }
  }
}

// Every part of the release date is read as it is written, without a guess.
TEST(ReleaseCheck, ReadsTheDateInParentheses) {
  struct TCase {
    const char* Text;
    QDate Expected;
  };
  const TCase cases[] = {
      {"Lumetra (9/12/2026)", QDate(2026, 9, 12)},
      {"x (1/2/3) (4/5/6)", QDate()},  // only the first "(" counts; the rest spoils the year
      {"(02/29/2028)", QDate(2028, 2, 29)},
      {"(2/29/2027)", QDate()},
      {"(+9/13/2026)", QDate()},
      {"(9/13/2026/1)", QDate()},
      {"(9//2026)", QDate()},
      {"(9/13/\u0662\u0660\u0662\u0666)", QDate()},  // digits of another script
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TProgramServerUtils::ParseReleaseDate(QString::fromUtf8(c.Text)), c.Expected);
  }
  EXPECT_EQ(TProgramServerUtils::BuiltInReleaseDate(), QDate(2026, 9, 12));
}

// A server that means harm cannot hold the check nor fill the memory: an answer without end,
// one that claims to be far longer than a release date and one that sends a byte now and then
// (never silent long enough for the time-out) each end the check as failed within its limits,
// having read no more of the answer than the limits allow.
TEST(ReleaseCheck, AHostileServerEndsTheCheckWithinItsLimits) {
  for (const Lumetra::Designer::Tests::THostileAnswer& c :
       Lumetra::Designer::Tests::HostileAnswers) {
    SCOPED_TRACE(c.Name);
    // A short deadline keeps the test short; the drip would go on for ever.
    THostileReleaseServer server(
        c.Mode, [](TReleaseServer& Server) { Server.VersionLimits.DeadlineMs = 3000; });
    server.Https.ClaimedLength = c.ClaimedLength;
    server.Https.DripMs = 200;
    TReleaseCheck check;
    ASSERT_TRUE(RunCheck(check));
    EXPECT_EQ(check.Outcome(), TReleaseCheck::TOutcome::Failed);
    EXPECT_TRUE(check.ErrorText().startsWith(c.Error)) << check.ErrorText().toStdString();
    if (c.Mode == THostileHttpsServer::TMode::Flood) {
      EXPECT_EQ(check.ErrorText(), "The server's answer is longer than 16 KiB.");
    }
    EXPECT_LE(check.Received(), TReleaseServer::Current().VersionLimits.MaxBytes + 1);
    EXPECT_EQ(server.Https.Targets(), QList<QByteArray>{TReleaseServer::VersionPath});
    // The check has left the connection.
    EXPECT_TRUE(WaitUntil([&] { return server.Https.OpenConnections() == 0; }, GenerousMs));
  }
}

TEST(ReleaseCheck, TheStartUpCheckWritesTwoLinesInEveryOutcome) {
  struct TCase {
    const char* Name;
    TFakeHttpScript Answer;
    QString Outcome;
    bool Shown;
  };
  const TCase cases[] = {
      {"newer", VersionText("(9/13/2026)"), "A new product release has been found!", true},
      {"latest", VersionText("(9/12/2026)"), "Congrats! You are using the latest release!", false},
      {"failed", FakeAnswer(500, "Internal Server Error", "text/plain", ""),
       "The program could not search for new releases.", false},
      {"unreadable", VersionText("soon"), "The program could not search for new releases.", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLocalReleaseServer server;
    server.Http.AddScript(c.Answer);
    QObject owner;
    QStringList lines;
    bool shown = false;
    TProgramServerUtils::CheckAtStart(
        &owner, [&lines](const QString& Line) { lines << Line; }, [&shown] { shown = true; });
    // The first line at once, the outcome once the server has answered.
    EXPECT_EQ(lines, QStringList{"Searching for new releases..."});
    ASSERT_TRUE(
        WaitUntil([&] { return owner.findChildren<TReleaseCheck*>().isEmpty(); }, GenerousMs));
    EXPECT_EQ(lines, QStringList({"Searching for new releases...", c.Outcome}));
    EXPECT_EQ(shown, c.Shown);
  }
}

// A build without an update server makes no start-up check: no line, no request.
TEST(ReleaseCheck, WithoutAnUpdateServerTheStartUpCheckAsksNothing) {
  TLocalReleaseServer server;
  server.Http.AddScript(VersionText("(9/13/2026)"));
  TReleaseServer::Use({});
  QObject owner;
  QStringList lines;
  TProgramServerUtils::CheckAtStart(
      &owner, [&lines](const QString& Line) { lines << Line; }, [] {});
  EXPECT_EQ(lines, QStringList());
  EXPECT_TRUE(owner.findChildren<TReleaseCheck*>().isEmpty()) << "a check was started";
}

// A failure of the dialog shown for a newer release does not escape the start-up check; a
// check whose owner goes while it waits writes nothing more.
TEST(ReleaseCheck, TheStartUpCheckOutlivesAFailingDialogAndEndsWithItsOwner) {
  {
    TLocalReleaseServer server;
    server.Http.AddScript(VersionText("(9/13/2026)"));
    QObject owner;
    QStringList lines;
    TProgramServerUtils::CheckAtStart(
        &owner, [&lines](const QString& Line) { lines << Line; },
        [] { throw std::runtime_error("the dialog failed"); });
    EXPECT_TRUE(WaitUntil([&] { return lines.size() == 2; }, GenerousMs));
  }
  TLocalReleaseServer server;
  server.Http.AddScript(NeverAnswers());
  QStringList lines;
  {
    QObject owner;
    TProgramServerUtils::CheckAtStart(
        &owner, [&lines](const QString& Line) { lines << Line; }, [] {});
    ASSERT_TRUE(WaitUntil([&] { return !server.Http.Requests().empty(); }, GenerousMs));
  }
  // The server's silence would end the check after its time-out, which has passed by now.
  EXPECT_TRUE(Lumetra::Tests::WaitForTimerPeriods(TReleaseTransfer::TimeoutMs, 2));
  EXPECT_EQ(lines, QStringList{"Searching for new releases..."});
}

// The download's access value goes to the server and nowhere else: an error that names the
// address the server sent the client on to holds neither that address nor the value.
TEST(ReleaseCheck, TheErrorTextHoldsNoAddressAndNoAccessValue) {
  TLocalReleaseServer server;
  server.Http.AddScript(Redirect(QStringLiteral("http://127.0.0.1:%1/getfile/?f=Lumetra64.exe&p=%2")
                                     .arg(server.Http.Port())
                                     .arg(TestAccessValue)));
  TReleaseTransfer transfer;
  transfer.Start(TReleaseServer::Current().DownloadUrl(),
                 TReleaseServer::Current().InstallerLimits);
  ASSERT_TRUE(WaitUntil([&] { return !transfer.IsRunning(); }, GenerousMs));
  ASSERT_EQ(transfer.State(), TReleaseTransfer::TState::Failed);
  ASSERT_EQ(server.Http.Requests().size(), 1u);
  EXPECT_EQ(server.Http.Requests().front().Target,
            "/getfile/?f=Lumetra64.exe&p=" + TestAccessValue.toUtf8());
  const QString error = transfer.ErrorText();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(error.contains(TestAccessValue)) << error.toStdString();
  EXPECT_FALSE(error.contains(QLatin1String("127.0.0.1"))) << error.toStdString();
}

}  // namespace
