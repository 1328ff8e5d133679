// The release check against a real HTTPS server on 127.0.0.1: the server's release date
// against the built-in one, and every way the check cannot be made (a text without a readable
// date, an error status, a redirect to plain http, a certificate of another authority or for
// another host, a server that never answers) raising its error instead of passing for "up to
// date". The start-up check's lines for each outcome.
#include <gtest/gtest.h>

#include <QStringList>

#include "ai/FakeHttpServer.h"
#include "designer/release/ProgramServerUtils.h"
#include "designer/release/ReleaseCheckError.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ReleaseSupport.h"
#include "designer/release/ReleaseTransfer.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Designer;
using Lumetra::Ai::Tests::FakeAnswer;
using Lumetra::Ai::Tests::TFakeHttpScript;
using Lumetra::Designer::Tests::TestAccessValue;
using Lumetra::Designer::Tests::TLocalReleaseServer;
using Lumetra::Designer::Tests::TThrowAwayCertificates;

namespace {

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

    TOutcome outcome = TOutcome::Failed;
    QString error;
    try {
      outcome =
          TProgramServerUtils::NewProgramVersionExists() ? TOutcome::Newer : TOutcome::NotNewer;
    } catch (const TReleaseCheckError& Error) {
      error = Error.Message();
    }
    EXPECT_EQ(outcome, check.Expected) << error.toStdString();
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
    QStringList lines;
    bool shown = false;
    TProgramServerUtils::CheckAtStart([&lines](const QString& Line) { lines << Line; },
                                      [&shown] { shown = true; });
    EXPECT_EQ(lines, QStringList({"Searching for new releases...", c.Outcome}));
    EXPECT_EQ(shown, c.Shown);
  }
}

// A failure of the dialog shown for a newer release does not escape the start-up check.
TEST(ReleaseCheck, TheStartUpCheckOutlivesAFailingDialog) {
  TLocalReleaseServer server;
  server.Http.AddScript(VersionText("(9/13/2026)"));
  QStringList lines;
  EXPECT_NO_THROW(
      TProgramServerUtils::CheckAtStart([&lines](const QString& Line) { lines << Line; },
                                        [] { throw std::runtime_error("the dialog failed"); }));
  EXPECT_EQ(lines.size(), 2);
}

// The download's access value goes to the server and nowhere else: an error that names the
// address the server sent the client on to holds neither that address nor the value.
TEST(ReleaseCheck, TheErrorTextHoldsNoAddressAndNoAccessValue) {
  TLocalReleaseServer server;
  server.Http.AddScript(Redirect(QStringLiteral("http://127.0.0.1:%1/getfile/?f=Lumetra64.exe&p=%2")
                                     .arg(server.Http.Port())
                                     .arg(TestAccessValue)));
  TReleaseTransfer transfer;
  transfer.Start(TReleaseServer::Current().DownloadUrl());
  transfer.WaitForFinished();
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
