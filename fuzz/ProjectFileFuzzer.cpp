// The app project file (*.kvo): a file that reads, written again by the project file's own
// writer, reads back the same values, and writing those gives the same bytes; reading it from
// disk and from its bytes agree; a file that does not read leaves the caller's values alone.
//
// Input: the bytes of the project file, read from a folder of the sandbox.
#include <QFile>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "shared/ProjectFile.h"

using namespace Lumetra;
using Shared::TProjectFile;
using Shared::TProjectFileData;

namespace {

// A writer whose generator does not change with the date.
TProjectFile FixedFile() {
  TProjectFile file;
  Shared::TProjectFileGenerator generator = Shared::TProjectFileGenerator::FromBuildSettings();
  generator.Year = 2026;
  file.SetGenerator(generator);
  return file;
}

void WriteSeeds(const QDir& Folder) {
  Fuzz::CopySeeds(Folder, QStringLiteral("tests/shared/fixtures"), QStringLiteral("*.kvo"));
  const QString path = QStringLiteral("/work/Apps/Demo/Demo.kvo");
  TProjectFileData app;
  app.ID = QStringLiteral("{0DF79C26-9DAD-45C1-B79E-F8192038A845}");
  app.IndexHtmlFilePath = QStringLiteral("/work/Apps/site/start page.html");
  app.IcoPath = QStringLiteral("C:/icons/app.ico");
  app.WebviewJavascript = QStringLiteral("  window.x = 1 < 2 && \"a\";\n");
  app.Password = QStringLiteral("p\u00e4ss");
  app.Width = -1;
  app.ExcludeMasks = QStringLiteral("*.map;tests\\*");
  QByteArray bytes;
  if (FixedFile().SaveToBytes(app, path, bytes))
    Fuzz::WriteSeed(Folder, QStringLiteral("written.kvo"), bytes);
  app.IndexHtmlFilePath = QStringLiteral("/work/Apps/Demo/");
  if (FixedFile().SaveToBytes(app, path, bytes))
    Fuzz::WriteSeed(Folder, QStringLiteral("folder.kvo"), bytes);
  // Start pages stored by hand: steps above the root, drives, network paths, folders.
  const char* const startPages[] = {"..\\..\\..\\..\\..\\..\\..\\..\\x.html",
                                    "C:x.html",
                                    "\\\\server\\share\\a.html",
                                    "a\\..\\..\\b\\",
                                    ".\\",
                                    "/abs/./path/../index.html",
                                    "./C:/x.html",
                                    "  sub dir\\index.html  "};
  Fuzz::WriteSeed(Folder, QStringLiteral("entities.kvo"),
                  "<!DOCTYPE Lumetra [<!ENTITY e \"0123456789\">]><Lumetra><App>"
                  "<Comments>&e;&e;</Comments></App></Lumetra>");
  int n = 0;
  for (const char* page : startPages)
    Fuzz::WriteSeed(Folder, QStringLiteral("start%1.kvo").arg(n++),
                    QByteArray("<Lumetra><App><IndexHtml>") + page + "</IndexHtml><IcoPath>" +
                        page + "</IcoPath></App></Lumetra>");
}

// The characters of the texts read from the file (those that differ from their defaults; the
// start page is left out, as it is resolved against the project's folder).
qsizetype TextRead(const TProjectFileData& Data) {
  static const TProjectFileData defaults;
  qsizetype size = 0;
  for (QString TProjectFileData::*text :
       {&TProjectFileData::ID, &TProjectFileData::AppName, &TProjectFileData::CompanyName,
        &TProjectFileData::FileDescription, &TProjectFileData::FileVersion,
        &TProjectFileData::InternalName, &TProjectFileData::LegalCopyright,
        &TProjectFileData::LegalTrademarks, &TProjectFileData::OriginalFileName,
        &TProjectFileData::ProgramID, &TProjectFileData::ProductVersion,
        &TProjectFileData::Comments, &TProjectFileData::Theme, &TProjectFileData::IcoPath,
        &TProjectFileData::Password, &TProjectFileData::ExcludeMasks,
        &TProjectFileData::SigningToolName, &TProjectFileData::WebviewJavascript,
        &TProjectFileData::WebviewArguments})
    if (Data.*text != defaults.*text) size += (Data.*text).size();
  return size;
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  // One file, written anew for every input.
  static const QString path = [] {
    const QString folder = Fuzz::FreshFolder() + QStringLiteral("/Apps/Demo");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Demo.kvo");
  }();
  Fuzz::WriteFile(path, bytes);

  TProjectFile file = FixedFile();
  TProjectFileData fromFile;
  const bool read = file.LoadFromFile(path, fromFile);
  TProjectFileData fromBytes;
  Fuzz::Check(FixedFile().LoadFromBytes(bytes, path, fromBytes) == read && fromBytes == fromFile,
              "reading the file and reading its bytes disagree");
  if (!read) {
    Fuzz::Check(fromFile == TProjectFileData(), "a file that does not read changed the values");
    Fuzz::Check(file.Error() != Shared::TProjectFileError::None && !file.ErrorText().isEmpty(),
                "a file that does not read gave no error");
    return 0;
  }

  Fuzz::Check(TextRead(fromFile) <= bytes.size(), "the values read hold more text than the file");

  QByteArray written;
  if (!file.SaveToBytes(fromFile, path, written)) {
    Fuzz::Check(file.Error() == Shared::TProjectFileError::InvalidValue,
                "a value that read could not be written for another reason");
    return 0;
  }
  TProjectFileData again;
  Fuzz::Check(FixedFile().LoadFromBytes(written, path, again), "a written file does not read");
  Fuzz::Check(again == fromFile, "a written file reads back other values");
  QByteArray rewritten;
  Fuzz::Check(FixedFile().SaveToBytes(again, path, rewritten) && rewritten == written,
              "writing what a written file read gives other bytes");
  return 0;
}
