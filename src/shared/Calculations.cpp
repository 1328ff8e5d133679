#include "shared/Calculations.h"

#include "ArchivePasswordSettings.h"

namespace Lumetra::Shared {

namespace {

constexpr int AlphabetLength = 26;

bool IsCapital(char16_t C) { return C >= u'A' && C <= u'Z'; }
bool IsSmall(char16_t C) { return C >= u'a' && C <= u'z'; }

char16_t ShiftBack(char16_t C, char16_t Base, int Shift) {
  return char16_t(Base + FloorModulo(int(C) - Shift - int(Base), AlphabetLength));
}

}  // namespace

void UnshiftLetters(QString& Text, const QString& Key) {
  if (Key.isEmpty()) throw TCalculationsError(EmptyKeyMessage);
  for (const QChar c : Key)
    if (!IsCapital(c.unicode())) throw TCalculationsError(InvalidKeyCharacterMessage);
  // QString detaches on the first write, so other holders of the same text keep theirs.
  const qsizetype keyLength = Key.size();
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    const int shift = Key.at(i % keyLength).unicode() - u'A';
    if (IsCapital(c))
      Text[i] = QChar(ShiftBack(c, u'A', shift));
    else if (IsSmall(c))
      Text[i] = QChar(ShiftBack(c, u'a', shift));
  }
}

QString GetUnshiftedText(const QString& Text, const QString& Key) {
  QString result = Text;
  UnshiftLetters(result, Key);
  return result;
}

int FloorModulo(int A, int N) {
  // Every number divides evenly by 1 and -1; dividing by 0 has no remainder to give.
  if (N == 0 || N == 1 || N == -1) return 0;
  // C++ division truncates towards zero; move a remainder whose sign differs from N's over.
  const int remainder = A % N;
  return (remainder != 0 && (remainder < 0) != (N < 0)) ? remainder + N : remainder;
}

QString GetArchivePassword() {
  return GetUnshiftedText(QString::fromLatin1(ArchivePasswordSettings::ScrambledText),
                          QString::fromLatin1(ArchivePasswordSettings::Key));
}

}  // namespace Lumetra::Shared
