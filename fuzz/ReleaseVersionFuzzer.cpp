// The release check's reading of the server's version answer: the date it reads agrees with a
// plain reading by pattern (month/day/year after the first "(", every ")" dropped), and a date
// it reads, written back in the server's form, reads the same.
//
// Input: the bytes of the server's answer.
#include <QDate>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "designer/release/ProgramServerUtils.h"

using namespace Lumetra;
using Designer::TProgramServerUtils;

namespace {

void WriteSeeds(const QDir& Folder) {
  const char* const answers[] = {
      "Lumetra (9/13/2026)", "  Lumetra (12/31/9999)\r\n", "(2/29/2024)",
      "Lumetra (2/29/2023)", "Lumetra ((1)/(2)/(2027)))",  "Lumetra (01/002/0000002026) (x)",
      "Lumetra (13/1/2026)", "Lumetra 9/13/2026",          "\xEF\xBB\xBFLumetra (\xD9\xA3/1/2026)"};
  int n = 0;
  for (const char* answer : answers)
    Fuzz::WriteSeed(Folder, QStringLiteral("answer%1").arg(n++), answer);
}

// The date by pattern: blanks at the end dropped, then after the first "(" with every ")"
// dropped, one to nine ASCII digits for each of month, day and year.
QDate PlainDate(const QString& Text) {
  const qsizetype open = Text.indexOf(QLatin1Char('('));
  if (open < 0) return {};
  QString rest = Text.mid(open + 1);
  while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
  rest.remove(QLatin1Char(')'));
  static const QRegularExpression pattern(
      QStringLiteral("\\A([0-9]{1,9})/([0-9]{1,9})/([0-9]{1,9})\\z"));
  const QRegularExpressionMatch match = pattern.match(rest);
  if (!match.hasMatch()) return {};
  return QDate(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString answer = QString::fromUtf8(Fuzz::Bytes(Data, Size));
  const QDate date = TProgramServerUtils::ParseReleaseDate(answer);
  Fuzz::Check(date == PlainDate(answer), "the release date and the plain reading disagree");
  if (!date.isValid()) return 0;
  const QString written =
      QStringLiteral("Lumetra (%1/%2/%3)").arg(date.month()).arg(date.day()).arg(date.year());
  Fuzz::Check(TProgramServerUtils::ParseReleaseDate(written) == date,
              "a date written in the server's form reads another date");
  return 0;
}
