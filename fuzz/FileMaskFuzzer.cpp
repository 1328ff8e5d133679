// File-name masks: a mask that reads must agree, on every name, with a plain matcher that walks
// the mask text itself by backtracking; a mask that does not read raises only its own error.
//
// Input: the mask, a NUL, the name (both UTF-8).
#include <QChar>
#include <QList>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "shared/FileMask.h"

using namespace Lumetra;

namespace {

// Both mask and name characters go through this, so the comparisons below ignore case as
// QChar::toUpper sees it, e.g. "é" against "É".
char32_t Folded(char32_t Char) { return QChar::toUpper(Char); }

// Where the set starting at `Mask[From]` ("[") ends (its "]"), and whether `Char` is in it.
std::optional<std::pair<qsizetype, bool>> ReadSet(const QList<uint>& Mask, qsizetype From,
                                                  char32_t Char) {
  // A "!" right after "[" negates the set. A member followed by "-" and a character other than "]"
  // forms a range, so in "a[-]b" the "-" is a plain member. A "]" right after "[" closes an empty
  // set, so "[]" matches nothing, and a set with no "]" gives nullopt.
  qsizetype j = From + 1;
  bool negated = false;
  if (j < Mask.size() && Mask[j] == U'!') {
    negated = true;
    ++j;
  }
  bool inSet = false;
  while (j < Mask.size() && Mask[j] != U']') {
    if (j + 2 < Mask.size() && Mask[j + 1] == U'-' && Mask[j + 2] != U']') {
      inSet = inSet || (Char >= Folded(Mask[j]) && Char <= Folded(Mask[j + 2]));
      j += 3;
    } else {
      inSet = inSet || Char == Folded(Mask[j]);
      ++j;
    }
  }
  if (j >= Mask.size()) return std::nullopt;
  return std::pair{j, inSet != negated};
}

// Whether `Name[At...]` matches `Mask[From...]`; `Memo` keeps what was worked out.
bool Reference(const QList<uint>& Mask, qsizetype From, const QList<uint>& Name, qsizetype At,
               std::vector<signed char>& Memo) {
  // The memo is a (mask + 1) × (name + 1) table indexed by (From, At), with -1 meaning not worked
  // out yet. Each state is computed once, so masks like "**x*" stay polynomial.
  signed char& known = Memo[static_cast<size_t>(From * (Name.size() + 1) + At)];
  if (known >= 0) return known;
  bool result = false;
  // The end of the mask matches only the end of the name. A "*" either matches nothing (step past
  // it) or eats one character and stays on the same "*".
  if (From == Mask.size()) {
    result = At == Name.size();
  } else if (Mask[From] == U'*') {
    result = Reference(Mask, From + 1, Name, At, Memo) ||
             (At < Name.size() && Reference(Mask, From, Name, At + 1, Memo));
  } else if (At < Name.size()) {
    const char32_t c = Name[At];
    if (Mask[From] == U'?') {
      result = Reference(Mask, From + 1, Name, At + 1, Memo);
    } else if (Mask[From] == U'[') {
      const auto set = ReadSet(Mask, From, c);
      // An unclosed set fails this path; after a matching set, matching resumes just past its "]".
      result = set && set->second && Reference(Mask, set->first + 1, Name, At + 1, Memo);
    } else {
      result = Folded(Mask[From]) == c && Reference(Mask, From + 1, Name, At + 1, Memo);
    }
  }
  known = result ? 1 : 0;
  return result;
}

void WriteSeeds(const QDir& Folder) {
  const char* const cases[][2] = {{"*.*", "readme"},
                                  {"*.kvo", "App.KVO"},
                                  {"a?c", "abc"},
                                  {"[a-c]x", "Bx"},
                                  {"[!a-c]*", "dog"},
                                  {"**x*", "xx"},
                                  {"[]", "a"},
                                  {"a[-]b", "a-b"},
                                  {"*[0-9].txt", "v2.txt"},
                                  {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"}};
  int n = 0;
  for (const auto& [mask, name] : cases)
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++),
                    QByteArray(mask) + '\0' + QByteArray(name));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const Fuzz::TTwoTexts texts = Fuzz::SplitAtNul(bytes);
  if (!texts.Second) return 0;
  const QString& maskText = texts.First;
  const QString& nameText = *texts.Second;
  const QList<uint> mask = maskText.toUcs4();
  QList<uint> name = nameText.toUcs4();
  // The 200-code-point cap bounds the memo table and the recursion depth.
  if (mask.size() > 200 || name.size() > 200) return 0;

  std::optional<Shared::TFileMask> matcher;
  // Only TFileMaskError is caught, so any other exception from a mask that does not read escapes
  // and ends the run.
  try {
    matcher.emplace(maskText);
  } catch (const Shared::TFileMaskError&) {
    return 0;
  }
  // "*.*" is checked on its own because the mask must accept every name, including "readme" with
  // no dot, which the plain matcher would refuse.
  if (maskText == QLatin1String("*.*")) {
    Fuzz::Check(matcher->Matches(nameText), "\"*.*\" refused a name");
    return 0;
  }
  // The name is folded once here, and ReadSet and Reference fold only the mask side.
  for (uint& c : name) c = Folded(c);
  std::vector<signed char> memo(static_cast<size_t>((mask.size() + 1) * (name.size() + 1)), -1);
  Fuzz::Check(matcher->Matches(nameText) == Reference(mask, 0, name, 0, memo),
              "the mask and the plain matcher disagree");
  return 0;
}
