// What the release tests share: the HTTPS server on 127.0.0.1 with its throw-away
// certificates, put in place of the build's update server for the test's lifetime, and the
// access value it is given.
#pragma once

#include <gtest/gtest.h>

#include "ai/FakeHttpServer.h"
#include "designer/release/ReleaseServer.h"
#include "designer/release/ThrowAwayCertificates.h"

namespace Lumetra::Designer::Tests {

inline const QString TestAccessValue = QStringLiteral("Zq4Wm8Xr2Tb6Yn1Kc5Vd9Hf3J");

class TLocalReleaseServer {
 public:
  explicit TLocalReleaseServer(
      TThrowAwayCertificates::TLeaf Leaf = TThrowAwayCertificates::TLeaf::Trusted) {
    EXPECT_TRUE(FCertificates.IsReady());
    EXPECT_TRUE(Http.IsListening());
    Http.UseTls(FCertificates.ServerTls(Leaf));
    TReleaseServer::Use({Http.Url(QString()), TestAccessValue, {FCertificates.Authority()}});
  }
  ~TLocalReleaseServer() { TReleaseServer::UseBuiltIn(); }
  TLocalReleaseServer(const TLocalReleaseServer&) = delete;
  TLocalReleaseServer& operator=(const TLocalReleaseServer&) = delete;

 private:
  TThrowAwayCertificates FCertificates;

 public:
  Ai::Tests::TFakeHttpServer Http;
};

}  // namespace Lumetra::Designer::Tests
