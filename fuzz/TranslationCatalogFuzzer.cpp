// The translation catalog: whatever a catalog file holds, an entry after it is still read (no
// line swallows the lines after it); reading the file and reading its bytes agree; the
// cultures listed are sorted and each finds its own entries by its name in any letter case;
// every skipped line is noted with a line number the file has.
//
// Input: the bytes of the catalog file.
#include <QFile>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "shared/TranslationCatalog.h"

using namespace Lumetra;
using Shared::TTranslationCatalog;

namespace {

void WriteSeeds(const QDir& Folder) {
  Fuzz::CopySeeds(Folder, QStringLiteral("resources/i18n"), QStringLiteral("*.i18n"));
  Fuzz::WriteSeed(Folder, QStringLiteral("escapes.i18n"),
                  "\xEF\xBB\xBF# comment\r\n[es-ES]\r\n\\s\\#x\\= = y\\n\\t\\\\\r\n"
                  "[ES-es]\nOpen = \nOpen = Abrir\n\\[a = b\n[broken\n= x\nno separator\n");
}

const QString ProbeCulture = QStringLiteral("zz-Probe");
const QString ProbeText = QStringLiteral("probe text");
const QString ProbeTranslation = QStringLiteral("probe translation");

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  // One file, written anew for every input.
  static const QString path = Fuzz::FreshFolder() + QStringLiteral("/Lumetra.i18n");
  Fuzz::WriteFile(path, bytes);
  TTranslationCatalog fromFile;
  Fuzz::Check(fromFile.LoadFromFile(path), "the catalog file could not be read");
  TTranslationCatalog fromBytes;
  fromBytes.LoadFromText(bytes);
  Fuzz::Check(
      fromFile.Cultures() == fromBytes.Cultures() && fromFile.Errors() == fromBytes.Errors(),
      "reading the file and reading its bytes disagree");

  const QStringList cultures = fromBytes.Cultures();
  for (qsizetype i = 1; i < cultures.size(); ++i)
    Fuzz::Check(cultures[i - 1].compare(cultures[i], Qt::CaseInsensitive) <= 0,
                "the cultures are not sorted");
  const qsizetype lines = bytes.count('\n') + 1;
  for (const QString& error : fromBytes.Errors()) {
    const qsizetype colon = error.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qsizetype line = error.mid(5, colon - 5).toLongLong(&ok);
    Fuzz::Check(error.startsWith(QLatin1String("line ")) && ok && line >= 1 && line <= lines,
                "a skipped line is noted with a line the file does not have");
  }

  // The same file with an entry of a culture of its own after it.
  QByteArray probed = bytes;
  probed += "\n[" + ProbeCulture.toUtf8() + "]\n" + ProbeText.toUtf8() + " = " +
            ProbeTranslation.toUtf8() + "\n";
  TTranslationCatalog catalog;
  catalog.LoadFromText(probed);
  Fuzz::Check(catalog.Translation(ProbeCulture, ProbeText) == ProbeTranslation &&
                  catalog.Translation(ProbeCulture.toUpper(), ProbeText) == ProbeTranslation,
              "an entry after the file's text is lost");
  for (const QString& culture : cultures)
    Fuzz::Check(catalog.Cultures().contains(culture), "an entry after the file lost a culture");
  return 0;
}
