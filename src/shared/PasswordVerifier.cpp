/*
 * Create derives a key from the password's UTF-8 bytes with a fresh salt and joins scheme, count,
 * salt and key with '$'. Verify splits such a text, checks each field strictly, derives again with
 * the stored count and salt, and compares the keys in constant time.
 */
#include "shared/PasswordVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>
#include <optional>

#include "shared/WholeNumber.h"

namespace Lumetra::Shared {

namespace {

const QChar FieldSeparator(u'$');

// Standard Base64 with padding and nothing else: the text must be exactly what encoding the
// decoded bytes gives back.
std::optional<QByteArray> DecodeBase64(const QString& Text) {
  const QByteArray encoded = Text.toLatin1();
  // Any character outside Latin-1 would not survive the round trip back to QString, so such text
  // is refused, as is empty text.
  if (encoded.isEmpty() || QString::fromLatin1(encoded) != Text) return std::nullopt;
  const QByteArray::FromBase64Result result =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  // Re-encoding must give the input back. This refuses unpadded or otherwise non-canonical text
  // that the decoder alone might accept.
  if (!result || result.decoded.toBase64() != encoded) return std::nullopt;
  return result.decoded;
}

}  // namespace

bool TPasswordVerifier::DeriveKey(const QByteArray& Password, const QByteArray& Salt,
                                  int Iterations, int KeyLength, QByteArray& Key) {
  if (Iterations < 1 || KeyLength < 1) return false;
  QByteArray derived(KeyLength, '\0');
  // The library returns 1 on success. Anything else leaves Key as it was.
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
  Verifier = QLatin1String(Scheme) + FieldSeparator + QString::number(Iterations) + FieldSeparator +
             QString::fromLatin1(salt.toBase64()) + FieldSeparator +
             QString::fromLatin1(key.toBase64());
  return true;
}

bool TPasswordVerifier::Verify(const QString& Verifier, const QString& Password) {
  // KeepEmptyParts means an empty field or an extra '$' changes the count and fails the four-part
  // check.
  const QStringList parts = Verifier.split(FieldSeparator, Qt::KeepEmptyParts);
  if (parts.size() != 4 || parts.at(0) != QLatin1String(Scheme)) return false;
  // A positive decimal count, digits only, up to MaxIterations.
  const std::optional<qint64> iterations =
      ReadWholeNumber(parts.at(1), 1, MaxIterations, {.Sign = false});
  const std::optional<QByteArray> salt = DecodeBase64(parts.at(2));
  const std::optional<QByteArray> stored = DecodeBase64(parts.at(3));
  // Lengths are checked against the constants, so a verifier made with other lengths never
  // matches.
  if (!iterations || !salt || !stored || salt->size() != SaltLength || stored->size() != KeyLength)
    return false;
  QByteArray derived;
  if (!DeriveKey(Password.toUtf8(), *salt, int(*iterations), KeyLength, derived)) return false;
  // Both buffers are KeyLength bytes by the check above. CRYPTO_memcmp's time does not depend on
  // where they differ.
  return CRYPTO_memcmp(derived.constData(), stored->constData(), size_t(KeyLength)) == 0;
}

}  // namespace Lumetra::Shared
