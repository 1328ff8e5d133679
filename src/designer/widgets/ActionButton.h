// A push button bound to an action, as a form's button shows its action: the action's text,
// hint (its status tip, which the button shows as tool tip and status tip) and enabled state,
// kept up to date as the action changes; a click triggers the action. Also the setting up of a
// form's action and of its button, which forms share.
#pragma once

class QAbstractButton;
class QAction;
class QPushButton;
class QString;

namespace Lumetra::Designer {

void BindButtonToAction(QAbstractButton& Button, QAction& Action);

// An action of a form: its object name, caption and hint (tool tip and status tip).
void InitAction(QAction& Action, const char* Name, const QString& Caption, const QString& Hint);
// A form's push button bound to `Action` that is never the default button of its window.
void InitActionButton(QPushButton& Button, const char* Name, QAction& Action);

}  // namespace Lumetra::Designer
