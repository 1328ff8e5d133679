// A push button bound to an action, as a form's button shows its action: the action's text,
// hint (its status tip, which the button shows as tool tip and status tip) and enabled state,
// kept up to date as the action changes; a click triggers the action.
#pragma once

class QAbstractButton;
class QAction;

namespace Lumetra::Designer {

void BindButtonToAction(QAbstractButton& Button, QAction& Action);

}  // namespace Lumetra::Designer
