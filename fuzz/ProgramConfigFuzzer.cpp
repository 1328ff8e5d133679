// The program configuration (General.xml in the user's configuration folder, here one below
// the sandbox): a file that reads stays as it was, and the configuration it gave, written and
// read again, writes the same bytes; a file that does not read leaves every value at its
// default and is moved aside whole, so the next write does not destroy it.
//
// Input: the bytes of General.xml.
#include <QFile>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/protection/UserDataProtection.h"
#include "shared/PersistentXml.h"
#include "shared/ProgramConfig.h"

using namespace Lumetra;
using Shared::TPersistentXml;
using Shared::TProgramConfig;

namespace {

// Every special folder below the sandbox.
class TSandboxFolders final : public Platform::ISpecialFolders {
 public:
  QString Path(Platform::TSpecialFolder Folder) const override {
    return Fuzz::Sandbox() + QStringLiteral("/special/%1").arg(int(Folder));
  }
};

// Protection that needs no key file: a mark before the data.
class TMarkProtection final : public Platform::IUserDataProtection {
 public:
  std::optional<QByteArray> Protect(const QByteArray& Data) override { return "fuzz:" + Data; }
  std::optional<QByteArray> Unprotect(const QByteArray& Blob) override {
    if (!Blob.startsWith("fuzz:")) return std::nullopt;
    return Blob.mid(5);
  }
};

void UseSandbox() {
  static TSandboxFolders folders;
  static TMarkProtection protection;
  Platform::SetSpecialFolders(&folders);
  Platform::SetUserDataProtection(&protection);
}

void WriteSeeds(const QDir& Folder) {
  Fuzz::CopySeeds(Folder, QStringLiteral("tests/shared/fixtures/config"), QStringLiteral("*.xml"));
  UseSandbox();
  QFile::remove(TProgramConfig::GetConfigFilePath());
  TProgramConfig config;
  config.DiscardAtEnd();
  config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-key");
  config.RecentFiles->RecentOpenedFiles = {QStringLiteral("/a/b.kvo"), QString(),
                                           QStringLiteral("/c & <d>.kvo")};
  config.MainForm->Position->Width = 640;
  if (const std::optional<QByteArray> bytes =
          TPersistentXml::Write(QStringLiteral("TProgramConfig"), config))
    Fuzz::WriteSeed(Folder, QStringLiteral("written.xml"), *bytes);
  // Text by entities the document declares itself.
  Fuzz::WriteSeed(Folder, QStringLiteral("entities.xml"),
                  "<!DOCTYPE data [<!ENTITY a \"0123456789012345678901234567890123456789\">]>"
                  "<data PropFormat=\"node\"><TProgramConfig><GUI><Language>&a;&a;&a;&a;&a;"
                  "</Language></GUI></TProgramConfig></data>");
  // The process ends without removing its sandbox.
  QDir(Fuzz::Sandbox()).removeRecursively();
}

QByteArray Written(const TProgramConfig& Config) {
  const std::optional<QByteArray> bytes =
      TPersistentXml::Write(QStringLiteral("TProgramConfig"), Config);
  Fuzz::Check(bytes.has_value(), "a configuration could not be written");
  return *bytes;
}

// Bytes the configuration gives when no file is there.
QByteArray Defaults() {
  static const QByteArray defaults = [] {
    TProgramConfig config;
    config.DiscardAtEnd();
    return Written(config);
  }();
  return defaults;
}

// Whether `Written`, read over `Config`, writes itself again.
bool ReadsBack(const QByteArray& Written, TProgramConfig& Config) {
  return TPersistentXml::Read(Written, QStringLiteral("TProgramConfig"), Config) ==
             TPersistentXml::TReadResult::Read &&
         ::Written(Config) == Written;
}

// Whether `Written` holds an element for every section that the defaults write.
bool HoldsEverySection(const QByteArray& Written) {
  for (const QByteArray& line : Defaults().split('\n'))
    if (line.startsWith("    <") && !line.startsWith("    </") && !Written.contains(line))
      return false;
  return true;
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  UseSandbox();
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const QString path = TProgramConfig::GetConfigFilePath();
  const QString aside = path + QStringLiteral(".bad");
  QFile::remove(path);
  QFile::remove(aside);
  const QByteArray defaults = Defaults();

  // The reader alone, on an object at its defaults.
  TProgramConfig probe;
  probe.DiscardAtEnd();
  TPersistentXml::TReadFootprint footprint;
  const TPersistentXml::TReadResult result =
      TPersistentXml::Read(bytes, QStringLiteral("TProgramConfig"), probe, &footprint);
  Fuzz::Check(footprint.TextChars <= bytes.size(), "reading held more text than the document has");
  const QByteArray once = Written(probe);
  probe.RecentFiles->FixRecentFiles();
  const QByteArray repaired = Written(probe);

  // The file at the program's start.
  Fuzz::WriteFile(path, bytes);
  QByteArray started;
  {
    TProgramConfig config;
    config.DiscardAtEnd();
    started = Written(config);
  }
  if (result != TPersistentXml::TReadResult::Read) {
    Fuzz::Check(once == defaults, "a file that does not read changed the configuration");
    Fuzz::Check(started == defaults, "a file that does not read gave values at the start");
    Fuzz::Check(!QFileInfo::exists(path) && Fuzz::ReadFile(aside) == bytes,
                "a file that does not read was not moved aside whole");
    return 0;
  }
  Fuzz::Check(Fuzz::ReadFile(path) == bytes && !QFileInfo::exists(aside),
              "a file that reads was changed or moved at the start");
  Fuzz::Check(started == repaired, "the start and the reader took other values from the file");

  // What it read, written and read again. A section whose values are all empty texts is left
  // out of the file and comes back with its defaults at the next start; read over the values
  // it was written from, the file gives the same bytes again.
  QFile::remove(path);
  TProgramConfig over;
  over.DiscardAtEnd();
  TPersistentXml::Read(bytes, QStringLiteral("TProgramConfig"), over);
  Fuzz::Check(ReadsBack(once, over), "a written configuration reads back other values");
  TProgramConfig again;
  again.DiscardAtEnd();
  Fuzz::Check(TPersistentXml::Read(once, QStringLiteral("TProgramConfig"), again) ==
                  TPersistentXml::TReadResult::Read,
              "a written configuration does not read");
  const QByteArray twice = Written(again);
  if (HoldsEverySection(once))
    Fuzz::Check(twice == once, "a written configuration reads back other values");
  TProgramConfig third;
  third.DiscardAtEnd();
  Fuzz::Check(ReadsBack(twice, third), "a written configuration reads back other values");
  return 0;
}
