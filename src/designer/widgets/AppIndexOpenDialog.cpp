/*
 * Fills the platform file dialog's options with the labels, a single *.html filter and html as the
 * default extension, then shows an Open dialog and passes its result on unchanged.
 */
#include "designer/widgets/AppIndexOpenDialog.h"

#include "platform/dialogs/FileDialogs.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

namespace {

constexpr Shared::TTranslator Translator;

}  // namespace

std::optional<QString> ExecuteAppIndexOpenDialog() {
  Platform::TFileDialogOptions options;
  options.FileNameLabel = Translator.T("App's index.html");
  options.OkButtonText = Translator.T("Choose index.html");
  options.FileTypes = {{Translator.T("App's index.html files"), QStringLiteral("*.html")}};
  options.DefaultExtension = QStringLiteral("html");
  return Platform::FileDialogs().Show(Platform::TFileDialogKind::Open, options);
}

}  // namespace Lumetra::Designer
