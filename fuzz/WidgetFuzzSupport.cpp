#include "WidgetFuzzSupport.h"

#include <QtWidgets/QApplication>

namespace Lumetra::Fuzz {

int InitializeWidgets(TSeedWriter Writer) {
  if (!QCoreApplication::instance()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at the process's exit the toolkit's own statics may already be gone.
    new QApplication(argc, argv);
  }
  return Initialize(Writer);
}

}  // namespace Lumetra::Fuzz
