// Writes the bridge reference made from the bridge's function table (TBridgeReference):
//   LumetraBridgeReference [--markdown <file>] [--html <file>]
// --markdown writes docs/bridge.md's text, --html the designer's help page. Each file is
// replaced as a whole, or left as it was when it cannot be written (exit code 1).
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "browser/bridge/BridgeReference.h"
#include "platform/files/AtomicFile.h"

namespace {

bool Write(const QString& Path, const QString& Text) {
  QString error;
  if (Lumetra::Platform::WriteFileAtomically(Path, Text.toUtf8(), error)) return true;
  std::fprintf(stderr, "Cannot write %s: %s\n", qPrintable(Path), qPrintable(error));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (arguments.isEmpty() || arguments.size() % 2 != 0) {
    std::fprintf(stderr, "Usage: LumetraBridgeReference [--markdown <file>] [--html <file>]\n");
    return 2;
  }
  bool written = true;
  for (qsizetype at = 0; at < arguments.size(); at += 2) {
    const QString& option = arguments[at];
    const QString& path = arguments[at + 1];
    if (option == QLatin1String("--markdown")) {
      written = Write(path, Lumetra::Browser::TBridgeReference::Markdown()) && written;
    } else if (option == QLatin1String("--html")) {
      written = Write(path, Lumetra::Browser::TBridgeReference::Html()) && written;
    } else {
      std::fprintf(stderr, "Unknown option %s\n", qPrintable(option));
      return 2;
    }
  }
  return written ? 0 : 1;
}
