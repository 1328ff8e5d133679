// What the release tests share: the HTTPS server on 127.0.0.1 with the throw-away
// certificates of the test process, put in place of the build's update server for the test's lifetime, and the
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
    const TThrowAwayCertificates& certificates = Certificates();
    EXPECT_TRUE(certificates.IsReady());
    EXPECT_TRUE(Http.IsListening());
    Http.UseTls(certificates.ServerTls(Leaf));
    TReleaseServer::Use({Http.Url(QString()), TestAccessValue, {certificates.Authority()}});
  }
  ~TLocalReleaseServer() { TReleaseServer::UseBuiltIn(); }
  TLocalReleaseServer(const TLocalReleaseServer&) = delete;
  TLocalReleaseServer& operator=(const TLocalReleaseServer&) = delete;

  Ai::Tests::TFakeHttpServer Http;

 private:
  // Made once for the test process (each test runs in a process of its own).
  static const TThrowAwayCertificates& Certificates() {
    static const TThrowAwayCertificates certificates;
    return certificates;
  }
};

}  // namespace Lumetra::Designer::Tests
