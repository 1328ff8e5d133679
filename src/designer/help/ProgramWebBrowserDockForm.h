// The general web browser of the "Web Browser" panel: the maker's pages that the main window
// opens in it. It has no Home and no start page of its own; its pages' messages get the browser
// form's own handling.
#pragma once

#include "designer/help/ProgramDocsDockForm.h"

namespace Lumetra::Designer {

class TProgramWebBrowserDockForm : public TProgramDocsDockForm {
  Q_OBJECT

 public:
  explicit TProgramWebBrowserDockForm(QWidget* Parent = nullptr);
  ~TProgramWebBrowserDockForm() override;
};

// The designer's one such dock, set by the main window that creates it (cleared when it is
// freed).
extern TProgramWebBrowserDockForm* ProgramWebBrowserDockForm;

}  // namespace Lumetra::Designer
