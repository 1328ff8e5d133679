#include <gtest/gtest.h>

#include <QStringList>

#include "shared/PasswordVerifier.h"

using Lumetra::Shared::TPasswordVerifier;

namespace {

// Made with an independent PBKDF2 implementation: salt 00 01 .. 0F.
const QString UnicodeVerifier = QStringLiteral(
    "pbkdf2-sha256$100000$AAECAwQFBgcICQoLDA0ODw==$trmn14eaJqetmcWSJJwUWVLKUOyf765hiEQzeYnvalM=");
const QString UnicodePassword = QString::fromUtf8("p\u00e4ssw\u00f6rd");
// The password "x" with only 3 iterations: the stored count is the one used.
const QString ThreeRoundsVerifier = QStringLiteral(
    "pbkdf2-sha256$3$AAECAwQFBgcICQoLDA0ODw==$YLbqFAm2BufQH+Ohc7PGLhdIMUCGL0Sx74QiRHZCTYg=");

QString WithPart(const QString& Verifier, int Index, const QString& Part) {
  QStringList parts = Verifier.split(QLatin1Char('$'));
  parts[Index] = Part;
  return parts.join(QLatin1Char('$'));
}

QString Base64(const QByteArray& Bytes) { return QString::fromLatin1(Bytes.toBase64()); }

}  // namespace

TEST(PasswordVerifier, DerivesThePublishedPbkdf2Sha256Vectors) {
  struct TCase {
    const char* Password;
    const char* Salt;
    int Iterations;
    const char* Expected;
  };
  const TCase cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (const TCase& c : cases) {
    QByteArray key;
    ASSERT_TRUE(TPasswordVerifier::DeriveKey(c.Password, c.Salt, c.Iterations, 64, key));
    EXPECT_EQ(key.toHex(), QByteArray(c.Expected)) << c.Password;
  }
  QByteArray untouched("keep");
  EXPECT_FALSE(TPasswordVerifier::DeriveKey("p", "s", 0, 32, untouched));
  EXPECT_FALSE(TPasswordVerifier::DeriveKey("p", "s", 1, 0, untouched));
  EXPECT_EQ(untouched, QByteArray("keep"));
}

TEST(PasswordVerifier, EveryVerifierHasItsOwnSaltAndAcceptsItsPassword) {
  const QString password = QStringLiteral("open sesame");
  QString first, second;
  ASSERT_TRUE(TPasswordVerifier::Create(password, first));
  ASSERT_TRUE(TPasswordVerifier::Create(password, second));
  EXPECT_NE(first, second);
  for (const QString& verifier : {first, second}) {
    const QStringList parts = verifier.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4) << verifier.toStdString();
    EXPECT_EQ(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts.at(1), QStringLiteral("100000"));
    EXPECT_EQ(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    EXPECT_FALSE(verifier.contains(password));
    EXPECT_TRUE(TPasswordVerifier::Verify(verifier, password));
    EXPECT_FALSE(TPasswordVerifier::Verify(verifier, QStringLiteral("open sesame ")));
    EXPECT_FALSE(TPasswordVerifier::Verify(verifier, QStringLiteral("Open sesame")));
    EXPECT_FALSE(TPasswordVerifier::Verify(verifier, QString()));
  }
}

TEST(PasswordVerifier, ChecksTheUtf8BytesWithTheStoredSaltAndCount) {
  EXPECT_TRUE(TPasswordVerifier::Verify(UnicodeVerifier, UnicodePassword));
  EXPECT_FALSE(TPasswordVerifier::Verify(UnicodeVerifier, QStringLiteral("passwort")));
  // The same characters as Latin-1 bytes make another key.
  EXPECT_FALSE(
      TPasswordVerifier::Verify(UnicodeVerifier, QString::fromUtf8(UnicodePassword.toLatin1())));
  EXPECT_TRUE(TPasswordVerifier::Verify(ThreeRoundsVerifier, QStringLiteral("x")));
  EXPECT_FALSE(TPasswordVerifier::Verify(WithPart(ThreeRoundsVerifier, 1, QStringLiteral("4")),
                                         QStringLiteral("x")));
  QString created;
  ASSERT_TRUE(TPasswordVerifier::Create(UnicodePassword, created));
  EXPECT_TRUE(TPasswordVerifier::Verify(created, UnicodePassword));
}

TEST(PasswordVerifier, MalformedValuesMatchNothing) {
  const QString v = ThreeRoundsVerifier;
  const QString salt = v.split(QLatin1Char('$')).at(2);
  const QString key = v.split(QLatin1Char('$')).at(3);
  const QString malformed[] = {
      QString(),
      QStringLiteral("x"),
      QStringLiteral("pbkdf2-sha256"),
      QStringLiteral("$$$"),
      QStringLiteral("pbkdf2-sha256$3$") + salt,  // three parts
      v + QLatin1Char('$'),                       // five parts
      v + QStringLiteral("$extra"),
      QLatin1Char(' ') + v,
      v + QLatin1Char(' '),
      v + QLatin1Char('\n'),
      WithPart(v, 0, QStringLiteral("PBKDF2-SHA256")),
      WithPart(v, 0, QStringLiteral("pbkdf2-sha1")),
      WithPart(v, 0, QString()),
      WithPart(v, 1, QString()),
      WithPart(v, 1, QStringLiteral("0")),
      WithPart(v, 1, QStringLiteral("-3")),
      WithPart(v, 1, QStringLiteral("+3")),
      WithPart(v, 1, QStringLiteral(" 3")),
      WithPart(v, 1, QStringLiteral("3 ")),
      WithPart(v, 1, QStringLiteral("0x3")),
      WithPart(v, 1, QStringLiteral("3.0")),
      WithPart(v, 1, QStringLiteral("abc")),
      WithPart(v, 1, QStringLiteral("\u0663")),  // a digit, but not a decimal one of ASCII
      WithPart(v, 1, QStringLiteral("99999999999999999999999")),
      WithPart(v, 1, QStringLiteral("4294967299")),  // 3 after a 32-bit wrap
      WithPart(v, 2, QString()),
      WithPart(v, 2, QStringLiteral("!!!!")),
      WithPart(v, 2, salt.left(salt.size() - 2)),  // padding left off
      WithPart(v, 2, salt.left(10) + QLatin1Char('\n') + salt.mid(10)),
      WithPart(v, 2, salt.left(10) + QLatin1Char(' ') + salt.mid(10)),
      WithPart(v, 2, QString(salt).replace(QLatin1Char('A'), QLatin1Char('-'))),  // URL alphabet
      WithPart(v, 2, Base64(QByteArray(15, 'a'))),
      WithPart(v, 2, Base64(QByteArray(17, 'a'))),
      WithPart(v, 3, QString()),
      WithPart(v, 3, key.left(key.size() - 1)),
      WithPart(v, 3, Base64(QByteArray::fromBase64(key.toLatin1()).left(31))),
      WithPart(v, 3, Base64(QByteArray::fromBase64(key.toLatin1()) + 'x')),
      WithPart(v, 3, QString(key).replace(QLatin1Char('+'), QLatin1Char('-'))),
      WithPart(v, 3, Base64(QByteArray(32, '\0'))),
  };
  for (const QString& value : malformed) {
    EXPECT_FALSE(TPasswordVerifier::Verify(value, QStringLiteral("x"))) << value.toStdString();
    EXPECT_FALSE(TPasswordVerifier::Verify(value, QString())) << value.toStdString();
  }
}

TEST(PasswordVerifier, RefusesIterationCountsAboveTheLimit) {
  const QByteArray salt(16, 's');
  const auto verifierWith = [&salt](int Iterations) {
    QByteArray key;
    EXPECT_TRUE(TPasswordVerifier::DeriveKey("pw", salt, Iterations, 32, key));
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(Iterations).arg(Base64(salt), Base64(key));
  };
  EXPECT_TRUE(TPasswordVerifier::Verify(verifierWith(1), QStringLiteral("pw")));
  EXPECT_FALSE(TPasswordVerifier::Verify(verifierWith(TPasswordVerifier::MaxIterations + 1),
                                         QStringLiteral("pw")));
}
