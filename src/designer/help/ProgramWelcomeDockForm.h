// The welcome page, shown at start-up in the "Welcome Page" panel.
#pragma once

#include "designer/help/ProgramDocsDockForm.h"

namespace Lumetra::Designer {

class TProgramWelcomeDockForm : public TProgramDocsDockForm {
  Q_OBJECT

 public:
  explicit TProgramWelcomeDockForm(QWidget* Parent = nullptr);
  ~TProgramWelcomeDockForm() override;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramWelcomeDockForm* ProgramWelcomeDockForm;

}  // namespace Lumetra::Designer
