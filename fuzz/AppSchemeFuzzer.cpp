// The app scheme's addresses as the engine hands them over: an address of the app host or the
// local host is mapped to its `file:///` address and answered by the app file server over a
// sandbox folder, the way the scheme's handler answers it. What the app host serves under the
// app's origin must be one of the app's own files: a plain check (the address's path, decoded
// and cleaned, below the app folder, the file really there) must agree with it. A file from
// elsewhere goes to the local host, whose address maps back to that very file. File addresses
// and app addresses map into each other and back unchanged.
//
// Input: the address (UTF-8), read as the engine's address text.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "browser/AppFileServer.h"
#include "platform/webview/AppScheme.h"

using namespace Lumetra;

namespace {

struct TFolder {
  QString AppDir;  // with a final "/"
  QString Canonical;
};

const TFolder& Folder() {
  static const TFolder folder = [] {
    const QString root = Fuzz::FreshFolder();
    TFolder made{root + QStringLiteral("/app/"), QString()};
    Fuzz::WriteFile(made.AppDir + QStringLiteral("index.html"), "<p>index</p>");
    Fuzz::WriteFile(made.AppDir + QStringLiteral("sub/page.js"), "page()");
    Fuzz::WriteFile(made.AppDir + QStringLiteral("a b.txt"), "spaced");
    Fuzz::WriteFile(root + QStringLiteral("/secret.txt"), "secret");
    Fuzz::WriteFile(root + QStringLiteral("/app2/secret.txt"), "secret");
    made.Canonical = QFileInfo(made.AppDir).canonicalFilePath() + QLatin1Char('/');
    return made;
  }();
  return folder;
}

// `Path` read from a root, above which ".." stays (QDir::cleanPath keeps such a step).
QString FromRoot(const QString& Path) {
  QStringList steps;
  for (const QString& step : Path.split(QLatin1Char('/'))) {
    if (step == QLatin1String(".."))
      steps.erase(steps.end() - qMin<qsizetype>(1, steps.size()), steps.end());
    else if (!step.isEmpty() && step != QLatin1String("."))
      steps << step;
  }
  return steps.join(QLatin1Char('/'));
}

// The plain check: the address's path (the address without any "file:///" in it, as the
// server takes it), percent-decoded, cut at the query and cleaned, read in the app folder or
// from the root, names the file served, and that file lies in the app folder. A path that
// itself begins with "/" is read in the app folder as from a root: its ".." steps stop at the
// folder, as they stop at the root of the file system.
bool PlainlyInside(const QString& FileAddress, const QString& FilePath) {
  QString path = FileAddress;
  path.remove(QStringLiteral("file:///"));
  const qsizetype query = path.indexOf(QLatin1Char('?'));
  if (query >= 0) path.truncate(query);
  path = QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
  const QString served = QFileInfo(FilePath).canonicalFilePath();
  QStringList readings = {Folder().AppDir + path, QLatin1Char('/') + path};
  if (path.startsWith(QLatin1Char('/'))) readings << Folder().AppDir + FromRoot(path);
  bool named = false;
  for (const QString& read : readings) {
    const QString cleaned = QDir::cleanPath(read);
    named =
        named || (QFileInfo(cleaned).isFile() && QFileInfo(cleaned).canonicalFilePath() == served);
  }
  return named && served.startsWith(Folder().Canonical);
}

void WriteSeeds(const QDir& Seeds) {
  const char* const addresses[] = {"kvo-app://app/index.html",
                                   "kvo-app://app/sub/page.js?x=1#f",
                                   "kvo-app://app/a%20b.txt",
                                   "kvo-app://app/../secret.txt",
                                   "kvo-app://app/%2e%2e/secret.txt",
                                   "kvo-app://app/sub/..%2F..%2Fsecret.txt",
                                   "kvo-app://app/..%5csecret.txt",
                                   "kvo-app://APP:80/index.html",
                                   "kvo-app://user@app/index.html",
                                   "kvo-app://local/etc/hostname",
                                   "kvo-app://local/tmp/../app/index.html",
                                   "kvo-app://app",
                                   "kvo-app://app/index.html%00.js",
                                   "file:///index.html?q#f",
                                   "file:///C:/app/index.html",
                                   "blob:kvo-app://app/1234"};
  int n = 0;
  for (const char* address : addresses)
    Fuzz::WriteSeed(Seeds, QStringLiteral("address%1").arg(n++), address);
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 8192) return 0;
  const QUrl address(QString::fromUtf8(Fuzz::Bytes(Data, Size)));

  // File addresses go into the scheme and come back as they were.
  if (Platform::IsFileAddress(address)) {
    const QUrl app = Platform::FileAddressToAppAddress(address);
    if (app != address) {
      Fuzz::Check(Platform::IsAppAddress(app), "a file address did not map to the app host");
      Fuzz::Check(Platform::AppAddressToFileAddress(app).toString(QUrl::FullyEncoded) ==
                      address.toString(QUrl::FullyEncoded),
                  "a file address mapped to the app host and back changed");
    }
  }

  const bool appHost = Platform::IsAppAddress(address);
  if (!appHost && !Platform::IsLocalFileAddress(address)) return 0;
  Fuzz::Check(!appHost || !Platform::IsLocalFileAddress(address), "an address of both hosts");
  if (Platform::IsAppOrigin(QUrl(Platform::OriginOf(address))))
    Fuzz::Check(appHost, "an address of another host has the app's origin");

  const QString fileAddress = Platform::AppAddressToFileAddress(address).toString(
      QUrl::FullyEncoded | QUrl::RemoveFragment);
  const std::optional<Browser::TAppFileResponse> response =
      Browser::TAppFileServer::Serve(true, nullptr, QString(), Folder().AppDir, fileAddress);
  if (!response) return 0;
  Fuzz::Check(!response->FilePath.isEmpty(), "a disk file was served without its path");
  if (appHost && response->FromAppFiles) {
    Fuzz::Check(PlainlyInside(fileAddress, response->FilePath),
                "the app's origin was served a file that is not plainly in the app folder");
    return 0;
  }
  // Served elsewhere: under the local host, whose address names exactly that file.
  const QUrl local = Platform::LocalFileAddress(response->FilePath);
  Fuzz::Check(Platform::IsLocalFileAddress(local) && !Platform::IsAppAddress(local) &&
                  !Platform::IsAppOrigin(QUrl(Platform::OriginOf(local))),
              "a file from elsewhere went to the app's origin");
  const QString back = Platform::AppAddressToFileAddress(local).toString(QUrl::FullyEncoded);
  const std::optional<Browser::TAppFileResponse> again =
      Browser::TAppFileServer::Serve(true, nullptr, QString(), Folder().AppDir, back);
  Fuzz::Check(again && QFileInfo(again->FilePath).canonicalFilePath() ==
                           QFileInfo(response->FilePath).canonicalFilePath(),
              "the local address of a served file names another file");
  return 0;
}
