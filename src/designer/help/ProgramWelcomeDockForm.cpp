#include "designer/help/ProgramWelcomeDockForm.h"

namespace Lumetra::Designer {

TProgramWelcomeDockForm* ProgramWelcomeDockForm = nullptr;

TProgramWelcomeDockForm::TProgramWelcomeDockForm(QWidget* Parent)
    : TProgramDocsDockForm(TDockPageInfo::TPage::Welcome, Parent) {}

TProgramWelcomeDockForm::~TProgramWelcomeDockForm() = default;

}  // namespace Lumetra::Designer
