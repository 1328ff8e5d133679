// The localized message box: its buttons and its title come through the translator. In a
// program without a widget application (the command-line compiler) the message goes to the
// message box service instead, which writes it to standard error.
#pragma once

#include <QFlags>
#include <QString>
#include <memory>

#include "platform/dialogs/MessageDialogs.h"
#include "shared/LocalizedDialog.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace Lumetra::Shared {

using TMsgDlgType = Platform::TMessageKind;

enum class TMsgDlgBtn {
  None = 0,  // as a result: the box was closed without a button
  Yes = 0x1,
  No = 0x2,
  OK = 0x4,
  Cancel = 0x8,
  Abort = 0x10,
  Retry = 0x20,
  Ignore = 0x40,
  All = 0x80,
  NoToAll = 0x100,
  YesToAll = 0x200,
  Help = 0x400,
  Close = 0x800,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

class TMessageDialog : public TLocalizedDialog {
 public:
  using TLocalizedDialog::TLocalizedDialog;

  // Shows `Msg` modally (as written: plain text, never markup), owned by the active window, with
  // the icon of `DlgType` and the `Buttons` (none: OK), `DefaultButton` being the default one when
  // offered; the title is `Caption`, or when that is empty the translated title of the kind (the
  // application's name for Custom). Returns the button pressed.
  TMsgDlgBtn Execute(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                     TMsgDlgBtn DefaultButton = TMsgDlgBtn::None,
                     const QString& Caption = QString()) const;

  // The box that Execute shows, not shown yet. Needs a widget application.
  std::unique_ptr<QMessageBox> CreateDialog(const QString& Msg, TMsgDlgType DlgType,
                                            TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                                            const QString& Caption,
                                            QWidget* Parent = nullptr) const;
  // The box's button that stands for `Button`, or null.
  static QAbstractButton* FindButton(const QMessageBox& Box, TMsgDlgBtn Button);
  // The translated caption of a button, and the title of a kind of box.
  QString ButtonCaption(TMsgDlgBtn Button) const;
  QString Title(TMsgDlgType DlgType) const;
};

}  // namespace Lumetra::Shared
