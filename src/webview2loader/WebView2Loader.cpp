// The engine loader library. It answers the engine's version when the engine can start: its
// libraries are loaded (this library links them, so it does not load without them), and the
// engine's helper process and its resource file are where the engine looks for them.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "platform/system/EngineLoaderAbi.h"

namespace {

constexpr const char* ProcessFileName = "QtWebEngineProcess";
constexpr const char* ResourceFileName = "qtwebengine_resources.pak";

// A folder named by an environment variable, else the engine's installed folder.
QString FolderFromEnvironment(const char* Variable, const QString& Installed) {
  const QByteArray value = qgetenv(Variable);
  return value.isEmpty() ? Installed : QFile::decodeName(value);
}

bool IsProgram(const QString& Path) {
  const QFileInfo info(Path);
  return info.isFile() && info.isExecutable();
}

// The helper process: in `PrivateFolder` when one is given, else where the engine looks for it
// (the variable QTWEBENGINEPROCESS_PATH names the file itself).
bool HasHelperProcess(const QString& PrivateFolder) {
  if (!PrivateFolder.isEmpty())
    return IsProgram(QDir(PrivateFolder).filePath(QLatin1String(ProcessFileName)));
  const QByteArray named = qgetenv("QTWEBENGINEPROCESS_PATH");
  if (!named.isEmpty()) return IsProgram(QFile::decodeName(named));
  return IsProgram(QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
                       .filePath(QLatin1String(ProcessFileName)));
}

bool HasResources() {
  const QString folder = FolderFromEnvironment(
      "QTWEBENGINE_RESOURCES_PATH",
      QDir(QLibraryInfo::path(QLibraryInfo::DataPath)).filePath(QStringLiteral("resources")));
  return QFileInfo(QDir(folder).filePath(QLatin1String(ResourceFileName))).isFile();
}

// `Text` as a NUL-terminated UTF-16 text in memory from malloc(); null when out of memory.
char16_t* NewUtf16(const QString& Text) {
  const size_t bytes = (static_cast<size_t>(Text.size()) + 1) * sizeof(char16_t);
  auto* out = static_cast<char16_t*>(std::malloc(bytes));
  if (!out) return nullptr;
  std::memcpy(out, Text.utf16(), bytes - sizeof(char16_t));
  out[Text.size()] = u'\0';
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t
GetAvailableCoreWebView2BrowserVersionString(const char16_t* browserExecutableFolder,
                                             char16_t** versionInfo) {
  constexpr int32_t Failure = 1;
  if (!versionInfo) return Failure;
  *versionInfo = nullptr;
  const QString privateFolder =
      browserExecutableFolder ? QString::fromUtf16(browserExecutableFolder) : QString();
  if (!HasHelperProcess(privateFolder) || !HasResources()) return Failure;
  const QString version = QString::fromLatin1(qWebEngineChromiumVersion());
  if (version.isEmpty()) return Failure;
  *versionInfo = NewUtf16(version);
  return *versionInfo ? 0 : Failure;
}
