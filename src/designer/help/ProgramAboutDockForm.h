// The about page (version, release date, operating system), in the about panel.
#pragma once

#include "designer/help/ProgramDocsDockForm.h"

namespace Lumetra::Designer {

class TProgramAboutDockForm : public TProgramDocsDockForm {
  Q_OBJECT

 public:
  explicit TProgramAboutDockForm(QWidget* Parent = nullptr);
  ~TProgramAboutDockForm() override;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramAboutDockForm* ProgramAboutDockForm;

}  // namespace Lumetra::Designer
