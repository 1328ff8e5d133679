// The app file server over a sandbox folder, asked for hostile addresses: "..", its encoded
// spellings, backslashes, NULs, very long names. The served folder holds the app's files; a
// secret file lies beside it and another in a folder whose name starts like the app folder's.
// Whatever the address, a response that counts as one of the app's own files holds exactly an
// archive entry of the app or the bytes of a file that really lies inside the app folder, and
// neither secret is ever among the app's own files. An address that names no full path (it is
// read from the root, where the sandbox cannot be guessed) never gets a secret at all.
//
// Input: one byte of choices (bit 0: a compiled app's archive is given; bit 1: the address is
// the app folder's full path followed by the text), then the text of the address after
// "file:///" (UTF-8).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "browser/AppArchive.h"
#include "browser/AppFileServer.h"
#include "shared/Calculations.h"
#include "shared/CompilerArchive.h"

using namespace Lumetra;

namespace {

const QByteArray BesideSecret("secret beside the app folder");
const QByteArray SiblingSecret("secret in the folder named like the app folder");

struct TServedFolder {
  QString Root;    // holds everything below
  QString AppDir;  // the app folder, with a final "/"
  QString Canonical;
  std::map<QString, QByteArray> Entries;  // the archive's app entries, by lower-case name
  Browser::TAppArchive Archive;
};

TServedFolder& Served() {
  static TServedFolder* served = [] {
    auto* folder = new TServedFolder;
    folder->Root = Fuzz::FreshFolder();
    folder->AppDir = folder->Root + QStringLiteral("/app/");
    const std::pair<const char*, const char*> files[] = {
        {"index.html", "<p>index</p>"}, {"sub/page.js", "page()"},        {"a b.txt", "spaced"},
        {"%41.txt", "percent"},         {"back\\slash.txt", "backslash"}, {"..dots", "dots"},
    };
    for (const auto& [name, content] : files)
      Fuzz::WriteFile(folder->AppDir + QLatin1String(name), content);
    Fuzz::WriteFile(folder->Root + QStringLiteral("/secret.txt"), BesideSecret);
    Fuzz::WriteFile(folder->Root + QStringLiteral("/app-secret/secret.txt"), SiblingSecret);
    Fuzz::WriteFile(folder->Root + QStringLiteral("/appsecret.txt"), SiblingSecret);
    folder->Canonical = QFileInfo(folder->AppDir).canonicalFilePath() + QLatin1Char('/');

    const QString zipPath = folder->Root + QStringLiteral("/app.zip");
    Shared::TCompilerArchive writer(zipPath, Shared::GetArchivePassword());
    const std::pair<const char*, const char*> entries[] = {
        {"App/index.html", "<p>archived index</p>"},
        {"App/sub/page.js", "archived()"},
        {"App/Deep/Er/file.css", "p{}"},
        {"kvo.ini", "[settings]"},
    };
    for (const auto& [name, content] : entries) {
      writer.AddBytes(QLatin1String(name), content);
      if (QLatin1String(name).startsWith(QLatin1String("App/")))
        folder->Entries[QString::fromLatin1(name).toLower()] = content;
    }
    writer.Close();
    Fuzz::Check(folder->Archive.Open(Fuzz::ReadFile(zipPath), Shared::GetArchivePassword()) ==
                    Browser::TAppArchiveResult::Success,
                "the app archive does not open");
    return folder;
  }();
  return *served;
}

void WriteSeeds(const QDir& Folder) {
  const char* const addresses[] = {"index.html",
                                   "sub/page.js?x=1#top",
                                   "a%20b.txt",
                                   "%2541.txt",
                                   "../secret.txt",
                                   "%2e%2e/secret.txt",
                                   "sub/..%2f..%2fsecret.txt",
                                   "..\\secret.txt",
                                   "back\\slash.txt",
                                   "./sub/./../index.html",
                                   "..dots",
                                   "index.html%00.txt",
                                   "../app-secret/secret.txt",
                                   "../appsecret.txt",
                                   "SUB/PAGE.JS",
                                   "Deep/Er/file.css"};
  int n = 0;
  for (const char* address : addresses)
    for (const char choice : {'\0', '\1', '\2', '\3'})
      Fuzz::WriteSeed(Folder, QStringLiteral("address%1").arg(n++),
                      QByteArray(1, choice) + QByteArray(address));
  Fuzz::WriteSeed(Folder, QStringLiteral("long"),
                  QByteArray(1, '\3') + QByteArray(300, 'a') + "/" + QByteArray(5000, 'b'));
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 16384) return 0;
  TServedFolder& served = Served();
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const bool archived = bytes[0] & 1;
  const bool fullPath = bytes[0] & 2;
  QString address = QStringLiteral("file:///");
  if (fullPath) address += served.AppDir.mid(1);
  address += QString::fromUtf8(bytes.mid(1));

  const std::optional<Browser::TAppFileResponse> response = Browser::TAppFileServer::Serve(
      true, archived ? &served.Archive : nullptr, QStringLiteral("App"), served.AppDir, address);
  if (!response) return 0;

  const bool secret = response->Content == BesideSecret || response->Content == SiblingSecret;
  Fuzz::Check(fullPath || !secret, "a file outside the app folder was served for a name in it");
  if (response->FilePath.isEmpty()) {
    // An archive entry: only a compiled app has one, and it is one of the app's.
    Fuzz::Check(archived && response->FromAppFiles, "an archive entry was served without one");
    bool known = false;
    for (const auto& [name, content] : served.Entries)
      known = known || content == response->Content;
    Fuzz::Check(known, "an archive entry that is not the app's was served");
    return 0;
  }
  Fuzz::Check(response->Content == Fuzz::ReadFile(response->FilePath),
              "a served file's content is not the file's");
  if (!response->FromAppFiles) return 0;
  Fuzz::Check(!archived, "a disk file counted as a compiled app's own file");
  Fuzz::Check(!secret, "a secret counted as one of the app's files");
  const QString canonical = QFileInfo(response->FilePath).canonicalFilePath();
  Fuzz::Check(canonical.startsWith(served.Canonical),
              "a file outside the app folder counted as one of the app's files");
  return 0;
}
