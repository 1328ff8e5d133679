// What the release tests share: the throw-away certificates of the test process, the HTTPS
// server on 127.0.0.1 put in place of the build's update server for the test's lifetime, the
// access value it is given, and a server that means harm put in place the same way, with the
// answers it gives.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "ai/FakeHttpServer.h"
#include "designer/release/HostileHttpsServer.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ThrowAwayCertificates.h"

namespace Lumetra::Designer::Tests {

inline const QString TestAccessValue = QStringLiteral("Zq4Wm8Xr2Tb6Yn1Kc5Vd9Hf3J");

// Made once for the test process (each test runs in a process of its own).
inline const TThrowAwayCertificates& ReleaseCertificates() {
  static const TThrowAwayCertificates certificates;
  return certificates;
}

// `Address` with the test's access value and authority put in place of the build's server,
// after `Adjust` has had its say (shorter limits, for instance).
inline void UseTestReleaseServer(const QString& Address,
                                 const std::function<void(TReleaseServer&)>& Adjust) {
  EXPECT_TRUE(ReleaseCertificates().IsReady());
  TReleaseServer server{Address, TestAccessValue, {ReleaseCertificates().Authority()}};
  if (Adjust) Adjust(server);
  TReleaseServer::Use(server);
}

// The answers of a server that means harm: one without end, one that claims far more than any
// limit allows, and one that sends a byte now and then (never silent for long); each with the
// start of the error it ends the transfer with.
struct THostileAnswer {
  const char* Name;
  THostileHttpsServer::TMode Mode;
  qint64 ClaimedLength;
  const char* Error;
};
inline const THostileAnswer HostileAnswers[] = {
    {"an answer without end", THostileHttpsServer::TMode::Flood, -1,
     "The server's answer is longer than"},
    {"an answer that claims a terabyte", THostileHttpsServer::TMode::Flood, qint64(1) << 40,
     "The server's answer is longer than"},
    {"a byte now and then", THostileHttpsServer::TMode::Drip, -1,
     "The server took too long to send its answer."},
};

class TLocalReleaseServer {
 public:
  explicit TLocalReleaseServer(
      TThrowAwayCertificates::TLeaf Leaf = TThrowAwayCertificates::TLeaf::Trusted) {
    EXPECT_TRUE(Http.IsListening());
    Http.UseTls(ReleaseCertificates().ServerTls(Leaf));
    UseTestReleaseServer(Http.Url(QString()), {});
  }
  ~TLocalReleaseServer() { TReleaseServer::UseBuiltIn(); }
  TLocalReleaseServer(const TLocalReleaseServer&) = delete;
  TLocalReleaseServer& operator=(const TLocalReleaseServer&) = delete;

  Ai::Tests::TFakeHttpServer Http;
};

class THostileReleaseServer {
 public:
  explicit THostileReleaseServer(THostileHttpsServer::TMode Mode,
                                 const std::function<void(TReleaseServer&)>& Adjust = {})
      : Https(Mode, ReleaseCertificates().ServerTls(TThrowAwayCertificates::TLeaf::Trusted)) {
    EXPECT_TRUE(Https.IsListening());
    UseTestReleaseServer(Https.Url(), Adjust);
  }
  ~THostileReleaseServer() { TReleaseServer::UseBuiltIn(); }
  THostileReleaseServer(const THostileReleaseServer&) = delete;
  THostileReleaseServer& operator=(const THostileReleaseServer&) = delete;

  THostileHttpsServer Https;
};

}  // namespace Lumetra::Designer::Tests
