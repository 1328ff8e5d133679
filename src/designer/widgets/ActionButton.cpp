#include "designer/widgets/ActionButton.h"

#include <QAbstractButton>
#include <QAction>

namespace Lumetra::Designer {

void BindButtonToAction(QAbstractButton& Button, QAction& Action) {
  const auto follow = [&Button, &Action] {
    Button.setText(Action.text());
    Button.setToolTip(Action.statusTip());
    Button.setStatusTip(Action.statusTip());
    Button.setEnabled(Action.isEnabled());
  };
  follow();
  QObject::connect(&Action, &QAction::changed, &Button, follow);
  QObject::connect(&Button, &QAbstractButton::clicked, &Action, &QAction::trigger);
}

}  // namespace Lumetra::Designer
