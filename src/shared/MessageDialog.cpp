/*
 * One table drives both ways of asking. For a widget box it gives each offered button its standard
 * kind or role and its translated caption, and tags the button with its flag, which FindButton and
 * Execute read back. For the console it maps the flags to the message service's buttons and maps
 * the answer back. Unknown flags are dropped, and when none are left the box offers OK.
 */
#include "shared/MessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Lumetra::Shared {

namespace {

// The dynamic property under which each button keeps the int value of its TMsgDlgBtn.
constexpr char ButtonProperty[] = "LumetraMessageButton";

struct TButtonKind {
  TMsgDlgBtn Button;
  const char* Caption;                   // the English text, the catalog's key
  QMessageBox::StandardButton Standard;  // NoButton: a button of our own with `Role`
  QMessageBox::ButtonRole Role;
  Platform::TMessageButton Console;  // None: the console answer has no such button
};

// In the order the buttons are offered.
const TButtonKind ButtonKinds[] = {
    {TMsgDlgBtn::Yes, "Yes", QMessageBox::Yes, QMessageBox::YesRole, Platform::TMessageButton::Yes},
    {TMsgDlgBtn::No, "No", QMessageBox::No, QMessageBox::NoRole, Platform::TMessageButton::No},
    {TMsgDlgBtn::OK, "OK", QMessageBox::Ok, QMessageBox::AcceptRole, Platform::TMessageButton::Ok},
    {TMsgDlgBtn::Cancel, "Cancel", QMessageBox::Cancel, QMessageBox::RejectRole,
     Platform::TMessageButton::Cancel},
    {TMsgDlgBtn::Abort, "Abort", QMessageBox::Abort, QMessageBox::RejectRole,
     Platform::TMessageButton::Abort},
    {TMsgDlgBtn::Retry, "Retry", QMessageBox::Retry, QMessageBox::AcceptRole,
     Platform::TMessageButton::Retry},
    {TMsgDlgBtn::Ignore, "Ignore", QMessageBox::Ignore, QMessageBox::AcceptRole,
     Platform::TMessageButton::Ignore},
    {TMsgDlgBtn::All, "All", QMessageBox::NoButton, QMessageBox::YesRole,
     Platform::TMessageButton::None},
    {TMsgDlgBtn::NoToAll, "No to All", QMessageBox::NoToAll, QMessageBox::NoRole,
     Platform::TMessageButton::None},
    {TMsgDlgBtn::YesToAll, "Yes to All", QMessageBox::YesToAll, QMessageBox::YesRole,
     Platform::TMessageButton::None},
    {TMsgDlgBtn::Help, "Help", QMessageBox::Help, QMessageBox::HelpRole,
     Platform::TMessageButton::Help},
    {TMsgDlgBtn::Close, "Close", QMessageBox::Close, QMessageBox::RejectRole,
     Platform::TMessageButton::Close},
};

// A linear search over the twelve kinds. Null for None or for any value that is not one listed
// flag, such as a combination.
const TButtonKind* KindOf(TMsgDlgBtn Button) {
  for (const TButtonKind& kind : ButtonKinds)
    if (kind.Button == Button) return &kind;
  return nullptr;
}

QMessageBox::Icon IconOf(TMsgDlgType DlgType) {
  switch (DlgType) {
    case TMsgDlgType::Warning:
      return QMessageBox::Warning;
    case TMsgDlgType::Error:
      return QMessageBox::Critical;
    case TMsgDlgType::Information:
      return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
      return QMessageBox::Question;
    case TMsgDlgType::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

// Keeps only flags the table lists. For example, Yes|0x1000 gives Yes, and 0x1000 alone gives OK.
TMsgDlgButtons OfferedButtons(TMsgDlgButtons Buttons) {
  TMsgDlgButtons known;
  for (const TButtonKind& kind : ButtonKinds)
    if (Buttons.testFlag(kind.Button)) known |= kind.Button;
  return known ? known : TMsgDlgButtons(TMsgDlgBtn::OK);
}

}  // namespace

QString TMessageDialog::ButtonCaption(TMsgDlgBtn Button) const {
  const TButtonKind* kind = KindOf(Button);
  // An unknown button gets a null text. Otherwise the English caption is the translator's key.
  return kind ? GetText(QString::fromLatin1(kind->Caption)) : QString();
}

QString TMessageDialog::Title(TMsgDlgType DlgType) const {
  switch (DlgType) {
    case TMsgDlgType::Warning:
      return GetText(QStringLiteral("Warning"));
    case TMsgDlgType::Error:
      return GetText(QStringLiteral("Error"));
    case TMsgDlgType::Information:
      return GetText(QStringLiteral("Information"));
    case TMsgDlgType::Confirmation:
      return GetText(QStringLiteral("Confirmation"));
    case TMsgDlgType::Custom:
      break;
  }
  // Custom, and any kind not listed, takes the program's title untranslated.
  return Platform::ProgramTitle();
}

std::unique_ptr<QMessageBox> TMessageDialog::CreateDialog(const QString& Msg, TMsgDlgType DlgType,
                                                          TMsgDlgButtons Buttons,
                                                          TMsgDlgBtn DefaultButton,
                                                          const QString& Caption,
                                                          QWidget* Parent) const {
  auto box = std::make_unique<QMessageBox>(Parent);
  box->setIcon(IconOf(DlgType));
  box->setWindowTitle(Caption.isEmpty() ? Title(DlgType) : Caption);
  // Shown as written: the text may name a file or carry what a service or a page said, and no
  // markup in it becomes formatting or a link.
  box->setTextFormat(Qt::PlainText);
  box->setText(Msg);
  const TMsgDlgButtons offered = OfferedButtons(Buttons);
  for (const TButtonKind& kind : ButtonKinds) {
    if (!offered.testFlag(kind.Button)) continue;
    const QString caption = ButtonCaption(kind.Button);
    // A standard button keeps Qt's role and behaviour. All has no standard counterpart, so it is
    // added as a text button with the table's YesRole.
    QAbstractButton* button = kind.Standard != QMessageBox::NoButton
                                  ? box->addButton(kind.Standard)
                                  : box->addButton(caption, kind.Role);
    // Also set for standard buttons, replacing Qt's own text so that every caption comes from this
    // translator.
    button->setText(caption);
    // The tag that FindButton and Execute read. The box's own result codes are not used.
    button->setProperty(ButtonProperty, static_cast<int>(kind.Button));
  }
  // A DefaultButton that was not offered finds nothing and leaves Qt's choice of default. The cast
  // skips a button that is not a push button.
  if (auto* defaultButton = qobject_cast<QPushButton*>(FindButton(*box, DefaultButton)))
    box->setDefaultButton(defaultButton);
  return box;
}

QAbstractButton* TMessageDialog::FindButton(const QMessageBox& Box, TMsgDlgBtn Button) {
  // None is 0, the value toInt gives for a button without the property, so None must never match a
  // button.
  if (Button == TMsgDlgBtn::None) return nullptr;
  for (QAbstractButton* button : Box.buttons())
    if (button->property(ButtonProperty).toInt() == static_cast<int>(Button)) return button;
  return nullptr;
}

TMsgDlgBtn TMessageDialog::Execute(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                   TMsgDlgBtn DefaultButton, const QString& Caption) const {
  const TMsgDlgButtons offered = OfferedButtons(Buttons);
  // With no widget application, the message service answers instead, and its answer is mapped back
  // through the table.
  if (!CanShowWindows()) {
    Platform::TMessageButtons console;
    for (const TButtonKind& kind : ButtonKinds)
      if (offered.testFlag(kind.Button)) console |= kind.Console;
    const Platform::TMessageButton answer = Platform::MessageDialogs().ShowMessage(
        Msg, Caption.isEmpty() ? Title(DlgType) : Caption, DlgType, console);
    // An answer counts only when it is a real button and its kind was offered.
    for (const TButtonKind& kind : ButtonKinds)
      if (kind.Console == answer && answer != Platform::TMessageButton::None &&
          offered.testFlag(kind.Button))
        return kind.Button;
    // Any other answer falls back to DefaultButton when it was offered, else None.
    return offered.testFlag(DefaultButton) ? DefaultButton : TMsgDlgBtn::None;
  }
  const std::unique_ptr<QMessageBox> box =
      CreateDialog(Msg, DlgType, Buttons, DefaultButton, Caption, QApplication::activeWindow());
  // Run fires OnShow and then blocks in exec, or does whatever a runner set through SetRunner
  // does.
  Run(*box);
  // Null when no button was clicked. Otherwise the tagged flag is read back.
  QAbstractButton* pressed = box->clickedButton();
  return pressed ? static_cast<TMsgDlgBtn>(pressed->property(ButtonProperty).toInt())
                 : TMsgDlgBtn::None;
}

}  // namespace Lumetra::Shared
