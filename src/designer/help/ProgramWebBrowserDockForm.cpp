/*
 * Builds the web browser dock as a docs form with no page: no Home, no start page and no answered
 * requests.
 */
#include "designer/help/ProgramWebBrowserDockForm.h"

namespace Lumetra::Designer {

TProgramWebBrowserDockForm* ProgramWebBrowserDockForm = nullptr;

TProgramWebBrowserDockForm::TProgramWebBrowserDockForm(QWidget* Parent)
    : TProgramDocsDockForm(std::nullopt, Parent) {}

TProgramWebBrowserDockForm::~TProgramWebBrowserDockForm() = default;

}  // namespace Lumetra::Designer
