// The app password's stored verifier: a hostile verifier never accepts a password unless it is
// well-formed and its key is the one derived from that password; a verifier of the verifier's
// own form accepts its password and refuses another.
//
// Input: the stored verifier, a NUL, the typed password (both UTF-8). A verifier whose count
// asks for more than CheapRounds rounds is not checked as it stands (each check would take the
// whole derivation); one of its form with a small count is.
#include <QCryptographicHash>
#include <QStringList>

#include "FuzzSupport.h"
#include "shared/PasswordVerifier.h"
#include "shared/WholeNumber.h"

using namespace Lumetra;
using Shared::TPasswordVerifier;

namespace {

constexpr qint64 CheapRounds = 1000;

QString Base64(const QByteArray& Bytes) { return QString::fromLatin1(Bytes.toBase64()); }

QString VerifierOf(int Rounds, const QByteArray& Salt, const QByteArray& Key) {
  return QLatin1String(TPasswordVerifier::Scheme) +
         QStringLiteral("$%1$%2$%3").arg(Rounds).arg(Base64(Salt), Base64(Key));
}

void WriteSeeds(const QDir& Folder) {
  const QByteArray salt(TPasswordVerifier::SaltLength, 's');
  QByteArray key;
  if (TPasswordVerifier::DeriveKey("pw", salt, 3, TPasswordVerifier::KeyLength, key))
    Fuzz::WriteSeed(Folder, QStringLiteral("three-rounds"),
                    VerifierOf(3, salt, key).toUtf8() + '\0' + "pw");
  QString created;
  if (TPasswordVerifier::Create(QStringLiteral("p\u00e4ss w\u00f6rd"), created))
    Fuzz::WriteSeed(Folder, QStringLiteral("created"),
                    created.toUtf8() + '\0' + QStringLiteral("p\u00e4ss w\u00f6rd").toUtf8());
  Fuzz::WriteSeed(
      Folder, QStringLiteral("too-many-rounds"),
      VerifierOf(TPasswordVerifier::MaxIterations + 1, salt, key).toUtf8() + '\0' + "pw");
  Fuzz::WriteSeed(Folder, QStringLiteral("empty"), QByteArray(1, '\0'));
}

// Whether `Verifier` is of the verifier's form and its key is derived from `Password`, worked
// out with the plain Base64 decoder.
bool Matches(const QString& Verifier, const QString& Password) {
  const QStringList parts = Verifier.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String(TPasswordVerifier::Scheme)) return false;
  const std::optional<qint64> rounds =
      Shared::ReadWholeNumber(parts[1], 1, TPasswordVerifier::MaxIterations, {.Sign = false});
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray stored = QByteArray::fromBase64(parts[3].toLatin1());
  if (!rounds || Base64(salt) != parts[2] || Base64(stored) != parts[3] ||
      salt.size() != TPasswordVerifier::SaltLength || stored.size() != TPasswordVerifier::KeyLength)
    return false;
  QByteArray derived;
  return TPasswordVerifier::DeriveKey(Password.toUtf8(), salt, int(*rounds),
                                      TPasswordVerifier::KeyLength, derived) &&
         derived == stored;
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const Fuzz::TTwoTexts texts = Fuzz::SplitAtNul(bytes);
  if (!texts.Second) return 0;
  const QString& verifier = texts.First;
  const QString& password = *texts.Second;
  const QString other = password + QLatin1Char('x');

  const QStringList parts = verifier.split(QLatin1Char('$'));
  const std::optional<qint64> rounds =
      parts.size() > 1
          ? Shared::ReadWholeNumber(parts[1], 1, TPasswordVerifier::MaxIterations, {.Sign = false})
          : std::nullopt;
  if (!rounds || *rounds <= CheapRounds) {
    const bool accepted = TPasswordVerifier::Verify(verifier, password);
    Fuzz::Check(accepted == Matches(verifier, password),
                "the verifier and the plain check disagree");
  }

  // A verifier of the form with a salt and a small count of the input's own.
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  const QByteArray salt = digest.left(TPasswordVerifier::SaltLength);
  const int few = 1 + uchar(digest.at(20)) % 16;
  QByteArray key;
  Fuzz::Check(
      TPasswordVerifier::DeriveKey(password.toUtf8(), salt, few, TPasswordVerifier::KeyLength, key),
      "no key could be derived");
  const QString made = VerifierOf(few, salt, key);
  Fuzz::Check(TPasswordVerifier::Verify(made, password), "a verifier refused its own password");
  Fuzz::Check(!TPasswordVerifier::Verify(made, other), "a verifier accepted another password");

  // Now and then the verifier's own maker (each of its verifiers takes the full derivation).
  if (uchar(digest.at(21)) == 0) {
    QString created;
    Fuzz::Check(TPasswordVerifier::Create(password, created), "no verifier could be made");
    Fuzz::Check(TPasswordVerifier::Verify(created, password),
                "a made verifier refused its password");
    Fuzz::Check(!TPasswordVerifier::Verify(created, other),
                "a made verifier accepted another password");
  }
  return 0;
}
