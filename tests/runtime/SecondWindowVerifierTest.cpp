// The proof that a second-window start comes from an unlocked instance of the same app.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "runtime/InstanceServerThread.h"
#include "runtime/SecondWindowVerifier.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Runtime;
using namespace Lumetra::Tests;

namespace {

// Every case starts a server for this ID; cases that ask with another ID must be refused.
const QString AppID = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

// Each case starts its own server, which publishes its socket path and token in the environment.
// The case then changes that environment and asks VerifyStart. Whatever VerifyStart answers, it
// must remove both variables.
TEST(SecondWindowVerifier, OnlyTheInstancesOwnTokenForItsOwnAppIsAccepted) {
  struct TCase {
    const char* Name;
    std::function<void()> Change;  // what happens to the inherited environment
    QString AskingAppID;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
      {"the inherited token", [] {}, AppID, true},
      {"another app's ID", [] {}, QStringLiteral("other-app"), false},
      {"a wrong token", [] { qputenv(TSecondWindowVerifier::TokenVariable, QByteArray(64, 'a')); },
       AppID, false},
      {"a shortened token",
       [] {
         // This keeps only the first 10 bytes, so a prefix of the real token must not pass.
         qputenv(TSecondWindowVerifier::TokenVariable,
                 qgetenv(TSecondWindowVerifier::TokenVariable).left(10));
       },
       AppID, false},
      {"no token", [] { qunsetenv(TSecondWindowVerifier::TokenVariable); }, AppID, false},
      {"no server", [] { qunsetenv(TSecondWindowVerifier::ServerVariable); }, AppID, false},
      {"a server outside the runtime folder",
       [] { qputenv(TSecondWindowVerifier::ServerVariable, "/tmp/lumetra-app-x-1.socket"); }, AppID,
       false},
      {"a token with a line end",
       [] {
         // Text after a line end must make the token fail, not be cut off and ignored.
         qputenv(TSecondWindowVerifier::TokenVariable,
                 qgetenv(TSecondWindowVerifier::TokenVariable) + "\nx");
       },
       AppID, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh server per iteration gives each case its own token; the previous server is destroyed
    // when the iteration ends.
    TInstanceServerThread server(AppID);
    ASSERT_TRUE(server.Started());
    // The path is read before Change runs, so it is the one the server published.
    const QString path = qEnvironmentVariable(TSecondWindowVerifier::ServerVariable);
    EXPECT_TRUE(QFileInfo(path).exists());
    c.Change();
    EXPECT_EQ(TSecondWindowVerifier::VerifyStart(c.AskingAppID), c.Accepted);
    // Whatever the answer, nothing this process starts inherits the proof.
    EXPECT_FALSE(qEnvironmentVariableIsSet(TSecondWindowVerifier::ServerVariable));
    EXPECT_FALSE(qEnvironmentVariableIsSet(TSecondWindowVerifier::TokenVariable));
  }
}

// VerifyStart removes the variables, so each round puts them back; the same path and token must
// pass again and again while the server lives.
TEST(SecondWindowVerifier, TheTokenServesEveryWindowWhileTheInstanceRuns) {
  TInstanceServerThread server(AppID);
  ASSERT_TRUE(server.Started());
  const QByteArray path = qgetenv(TSecondWindowVerifier::ServerVariable);
  const QByteArray token = qgetenv(TSecondWindowVerifier::TokenVariable);
  for (int window = 0; window < 3; ++window) {
    qputenv(TSecondWindowVerifier::ServerVariable, path);
    qputenv(TSecondWindowVerifier::TokenVariable, token);
    EXPECT_TRUE(TSecondWindowVerifier::VerifyStart(AppID)) << window;
  }
}

// The scope ends the server. Afterwards the saved path and token, though unchanged, must be
// refused.
TEST(SecondWindowVerifier, AnEndedInstanceConfirmsNothing) {
  QByteArray path, token;
  {
    TInstanceServerThread server(AppID);
    path = qgetenv(TSecondWindowVerifier::ServerVariable);
    token = qgetenv(TSecondWindowVerifier::TokenVariable);
  }
  qputenv(TSecondWindowVerifier::ServerVariable, path);
  qputenv(TSecondWindowVerifier::TokenVariable, token);
  EXPECT_FALSE(TSecondWindowVerifier::VerifyStart(AppID));
}

}  // namespace
