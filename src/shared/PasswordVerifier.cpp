#include "shared/PasswordVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>
#include <optional>

namespace Lumetra::Shared {

namespace {

const QChar KSeparator(u'$');

// Standard Base64 with padding and nothing else: the text must be exactly what encoding the
// decoded bytes gives back.
std::optional<QByteArray> DecodeBase64(const QString& Text) {
  const QByteArray encoded = Text.toLatin1();
  if (encoded.isEmpty() || QString::fromLatin1(encoded) != Text) return std::nullopt;
  const QByteArray::FromBase64Result result =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!result || result.decoded.toBase64() != encoded) return std::nullopt;
  return result.decoded;
}

// A positive decimal count, digits only, up to Max.
std::optional<int> ParseCount(const QString& Text, int Max) {
  if (Text.isEmpty()) return std::nullopt;
  qint64 value = 0;
  for (const QChar c : Text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
    if (value > Max) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return int(value);
}

}  // namespace

bool TPasswordVerifier::DeriveKey(const QByteArray& Password, const QByteArray& Salt,
                                  int Iterations, int KeyLength, QByteArray& Key) {
  if (Iterations < 1 || KeyLength < 1) return false;
  QByteArray derived(KeyLength, '\0');
  if (PKCS5_PBKDF2_HMAC(Password.constData(), int(Password.size()),
                        reinterpret_cast<const unsigned char*>(Salt.constData()), int(Salt.size()),
                        Iterations, EVP_sha256(), KeyLength,
                        reinterpret_cast<unsigned char*>(derived.data())) != 1)
    return false;
  Key = derived;
  return true;
}

bool TPasswordVerifier::Create(const QString& Password, QString& Verifier) {
  QByteArray salt(SaltLength, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltLength) != 1) return false;
  QByteArray key;
  if (!DeriveKey(Password.toUtf8(), salt, Iterations, KeyLength, key)) return false;
  Verifier = QLatin1String(Scheme) + KSeparator + QString::number(Iterations) + KSeparator +
             QString::fromLatin1(salt.toBase64()) + KSeparator +
             QString::fromLatin1(key.toBase64());
  return true;
}

bool TPasswordVerifier::Verify(const QString& Verifier, const QString& Password) {
  const QStringList parts = Verifier.split(KSeparator, Qt::KeepEmptyParts);
  if (parts.size() != 4 || parts.at(0) != QLatin1String(Scheme)) return false;
  const std::optional<int> iterations = ParseCount(parts.at(1), MaxIterations);
  const std::optional<QByteArray> salt = DecodeBase64(parts.at(2));
  const std::optional<QByteArray> stored = DecodeBase64(parts.at(3));
  if (!iterations || !salt || !stored || salt->size() != SaltLength || stored->size() != KeyLength)
    return false;
  QByteArray derived;
  if (!DeriveKey(Password.toUtf8(), *salt, *iterations, KeyLength, derived)) return false;
  return CRYPTO_memcmp(derived.constData(), stored->constData(), size_t(KeyLength)) == 0;
}

}  // namespace Lumetra::Shared
