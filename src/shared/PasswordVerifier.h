// The stored form of an app password: a salted, slow hash that lets the runtime host check a
// typed password without the password itself being stored anywhere.
//
// Form: "pbkdf2-sha256$<iterations>$<salt>$<key>", the salt (16 bytes, fresh from the secure
// random source for every verifier) and the derived key (32 bytes) in standard Base64, the key
// derived with PBKDF2-HMAC-SHA256 from the password's UTF-8 bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace Lumetra::Shared {

class TPasswordVerifier {
 public:
  static constexpr const char* Scheme = "pbkdf2-sha256";
  static constexpr int Iterations = 100000;
  static constexpr int SaltLength = 16;
  static constexpr int KeyLength = 32;
  // The largest iteration count a check accepts: a verifier asking for more is treated as
  // malformed, so a tampered value cannot make every check take minutes.
  static constexpr int MaxIterations = 1000000;

  // A new verifier of Password with a fresh salt. False (Verifier untouched) when the secure
  // random source or the derivation fails.
  static bool Create(const QString& Password, QString& Verifier);

  // True when Verifier is well-formed and Password is the text it was made from. A value of
  // any other form (wrong part count or scheme, a count that is not a positive decimal number
  // up to MaxIterations, bad Base64, a salt or key of the wrong length) matches nothing. The
  // keys are compared in constant time.
  static bool Verify(const QString& Verifier, const QString& Password);

  // PBKDF2-HMAC-SHA256 of Password and Salt with Iterations rounds, KeyLength bytes long.
  // False (Key untouched) for a count or length below 1 or a failure of the library.
  static bool DeriveKey(const QByteArray& Password, const QByteArray& Salt, int Iterations,
                        int KeyLength, QByteArray& Key);
};

}  // namespace Lumetra::Shared
