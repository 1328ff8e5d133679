/*
 * Ties push buttons to actions. BindButtonToAction copies the action's text, status tip and
 * enabled state onto the button now and on every later change, and turns a click into the action's
 * trigger. InitAction and InitActionButton name and caption what a form builds before it binds
 * them.
 */
#include "designer/widgets/ActionButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QString>

namespace Lumetra::Designer {

void BindButtonToAction(QAbstractButton& Button, QAction& Action) {
  // The lambda holds both by reference; Qt drops the connection when either the action or the
  // button is destroyed, so it never runs after either is gone.
  const auto follow = [&Button, &Action] {
    Button.setText(Action.text());
    // Both tips come from the action's status tip, which InitAction sets to the hint.
    Button.setToolTip(Action.statusTip());
    Button.setStatusTip(Action.statusTip());
    Button.setEnabled(Action.isEnabled());
  };
  // Called once now, because changed is emitted only on later changes.
  follow();
  QObject::connect(&Action, &QAction::changed, &Button, follow);
  QObject::connect(&Button, &QAbstractButton::clicked, &Action, &QAction::trigger);
}

void InitAction(QAction& Action, const char* Name, const QString& Caption, const QString& Hint) {
  Action.setObjectName(QLatin1String(Name));
  Action.setText(Caption);
  Action.setToolTip(Hint);
  Action.setStatusTip(Hint);
}

void InitActionButton(QPushButton& Button, const char* Name, QAction& Action) {
  Button.setObjectName(QLatin1String(Name));
  Button.setAutoDefault(false);
  BindButtonToAction(Button, Action);
}

}  // namespace Lumetra::Designer
