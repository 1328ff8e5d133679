/*
 * Tests the letter-unshifting cipher and its helpers. UnshiftLetters in place and GetUnshiftedText
 * on a copy must agree, and keys outside capital letters must raise TCalculationsError.
 * FloorModulo must take the sign of its divisor, and the archive password built from the build
 * constants must equal unshifting them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ArchivePasswordSettings.h"
#include "shared/Calculations.h"

using namespace Lumetra::Shared;

namespace {

// Shifts every letter forward by its key letter: the operation UnshiftLetters undoes.
QString ShiftForward(const QString& Text, const QString& Key) {
  QString result = Text;
  for (qsizetype i = 0; i < result.size(); ++i) {
    const char16_t c = result.at(i).unicode();
    // Key letter A shifts by 0 and Z by 25, and the index advances on every character, letter or
    // not, just as the unshifting uses up key letters.
    const int shift = Key.at(i % Key.size()).unicode() - u'A';
    // Adding the shift, then taking % 26, wraps within the case: with key Z, 'Z' gives 25 + 25 =
    // 50 and 50 % 26 = 24, so 'Y'.
    if (c >= u'A' && c <= u'Z') result[i] = QChar(char16_t(u'A' + (c - u'A' + shift) % 26));
    if (c >= u'a' && c <= u'z') result[i] = QChar(char16_t(u'a' + (c - u'a' + shift) % 26));
  }
  return result;
}

// The message of the error UnshiftLetters raises for Key, empty when it raises none; Text
// must come back unchanged whenever it raises.
std::string KeyError(const QString& Key) {
  const QString original = QStringLiteral("Some text 1");
  QString text = original;
  try {
    UnshiftLetters(text, Key);
  } catch (const TCalculationsError& e) {
    // Each refused key is also checked to have left the text as it was.
    EXPECT_EQ(text, original) << "key " << Key.toStdString();
    return e.what();
  }
  return {};
}

}  // namespace

TEST(Calculations, UnshiftsLettersByTheirKeyLetter) {
  struct TCase {
    const char* Key;
    const char* Text;
    const char* Expected;
  };
  // With key AB on "aaaa", every second letter shifts back by 1 and wraps: 'a' is 0, and 0 - 1
  // becomes 25, so 'z'.
  const TCase cases[] = {
      {"B", "Hello, World 42!", "Gdkkn, Vnqkc 42!"},  // one back, case kept, others stay
      {"AB", "aaaa", "azaz"},
      {"AB", "a-aa", "a-az"},  // the hyphen uses up the second key letter
      {"C", "a", "y"},         // wraps to the end of the alphabet
      {"C", "A", "Y"},
      {"A", "Zz09 ~", "Zz09 ~"},
      {"Z", "Zz", "Aa"},
      {"ABC", "", ""},
      // Letters outside A to Z stay and use up a key letter.
      {"BCD", "\u00e9abc\u00c9", "\u00e9yyb\u00c9"},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    QString inPlace = text;
    UnshiftLetters(inPlace, QString::fromLatin1(c.Key));
    EXPECT_EQ(inPlace, QString::fromUtf8(c.Expected)) << c.Key << " / " << c.Text;
    // The copying form must give the same result as the in-place call on the untouched original.
    EXPECT_EQ(GetUnshiftedText(text, QString::fromLatin1(c.Key)), QString::fromUtf8(c.Expected));
  }
}

// The copy shares the original's data until it is written, so an in-place unshift on it must not
// reach the original.
TEST(Calculations, UnshiftingChangesOnlyItsOwnCopy) {
  const QString original = QStringLiteral("Shared");
  QString copy = original;
  UnshiftLetters(copy, QStringLiteral("B"));
  EXPECT_EQ(original, QStringLiteral("Shared"));
  EXPECT_EQ(copy, QStringLiteral("Rgzqdc"));
  EXPECT_EQ(GetUnshiftedText(original, QStringLiteral("B")), copy);
  EXPECT_EQ(original, QStringLiteral("Shared"));
}

TEST(Calculations, RefusesKeysOutsideCapitalLetters) {
  EXPECT_EQ(KeyError(QStringLiteral("AbC")), InvalidKeyCharacterMessage);
  EXPECT_EQ(KeyError(QStringLiteral("ABC1")), InvalidKeyCharacterMessage);
  EXPECT_EQ(KeyError(QStringLiteral("AB ")), InvalidKeyCharacterMessage);
  EXPECT_EQ(KeyError(QStringLiteral("@")), InvalidKeyCharacterMessage);  // just below "A"
  EXPECT_EQ(KeyError(QStringLiteral("[")), InvalidKeyCharacterMessage);  // just above "Z"
  // A capital letter beyond ASCII is refused as well.
  EXPECT_EQ(KeyError(QStringLiteral("\u00c4")), InvalidKeyCharacterMessage);
  // An empty key gets its own message instead of the character one.
  EXPECT_EQ(KeyError(QString()), EmptyKeyMessage);
  EXPECT_EQ(KeyError(QStringLiteral("XYZ")), "");
  // Pins the message text itself, not only the constant's identity.
  EXPECT_STREQ(InvalidKeyCharacterMessage, "Invalid character in CalculateWidth key.");
}

TEST(Calculations, FloorModuloHasTheSignOfTheDivisor) {
  struct TCase {
    int A, N, Expected;
  };
  // Results follow floor division: for -7 mod 3, floor(-7 / 3) = -3, and -7 - 3 * (-3) = 2. A
  // divisor of 0, and INT_MIN mod -1, are both expected to give 0.
  const TCase cases[] = {
      {0, 26, 0},
      {5, 26, 5},
      {26, 26, 0},
      {27, 26, 1},
      {-1, 26, 25},
      {-25, 26, 1},
      {-26, 26, 0},
      {-27, 26, 25},
      {25, 26, 25},
      {7, 3, 1},
      {-7, 3, 2},
      {7, -3, -2},
      {-7, -3, -1},
      {6, -3, 0},
      {5, 1, 0},
      {-5, -1, 0},
      {5, 0, 0},
      {std::numeric_limits<int>::min(), -1, 0},
      {std::numeric_limits<int>::min(), 26, 2},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FloorModulo(c.A, c.N), c.Expected) << c.A << " mod " << c.N;
}

TEST(Calculations, UndoesAForwardShift) {
  // The key holds Z and A to cover shifts of 25 and 0, and the text mixes cases, digits and
  // punctuation that must survive the round trip.
  const QString key = QStringLiteral("KEYWORDZA");
  const QString text = QStringLiteral("The quick brown Fox, 1234 jumps OVER the lazy dog!?");
  const QString shifted = ShiftForward(text, key);
  // Rules out a ShiftForward that changes nothing, which would let the round trip pass trivially.
  EXPECT_NE(shifted, text);
  EXPECT_EQ(GetUnshiftedText(shifted, key), text);
}

TEST(Calculations, BuildsTheArchivePasswordFromTheBuildConstants) {
  const QString scrambled = QString::fromLatin1(ArchivePasswordSettings::ScrambledText);
  const QString key = QString::fromLatin1(ArchivePasswordSettings::Key);
  ASSERT_EQ(scrambled.size(), 26);
  // The key is shorter than the text, so its letters repeat for the last five characters.
  ASSERT_EQ(key.size(), 21);
  const QString password = GetArchivePassword();
  ASSERT_EQ(password.size(), 26);
  // Compared without printing: the password appears in no test output.
  EXPECT_TRUE(password == GetUnshiftedText(scrambled, key));
  EXPECT_TRUE(GetArchivePassword() == password);  // the same value every time it is built
  // Unshifting keeps each letter's case and leaves every other character in place, checked
  // position by position against the scrambled constant.
  for (qsizetype i = 0; i < password.size(); ++i) {
    const QChar c = scrambled.at(i);
    const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    if (letter) {
      EXPECT_EQ(password.at(i).isUpper(), c.isUpper()) << "position " << i;
    } else {
      EXPECT_TRUE(password.at(i) == c) << "position " << i;
    }
  }
  // Shifting forward again must rebuild the scrambled constant, tying the password to the build
  // constants in both directions.
  EXPECT_TRUE(ShiftForward(password, key) == scrambled);
}
