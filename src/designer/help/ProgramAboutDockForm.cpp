/*
 * Builds the about dock as a docs form for the about page; the global pointer starts null until
 * set.
 */
#include "designer/help/ProgramAboutDockForm.h"

namespace Lumetra::Designer {

TProgramAboutDockForm* ProgramAboutDockForm = nullptr;

TProgramAboutDockForm::TProgramAboutDockForm(QWidget* Parent)
    : TProgramDocsDockForm(TDockPageInfo::TPage::About, Parent) {}

TProgramAboutDockForm::~TProgramAboutDockForm() = default;

}  // namespace Lumetra::Designer
