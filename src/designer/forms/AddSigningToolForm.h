// The dialog that adds a signing tool to the list of the program options, or edits one of it:
// the tool's name and its command line, which holds "%EXE%" where the executable's path goes.
// OK closes it only when the entry is one the list can take: a name no other tool of the list
// has (letter case counts), a command line with the placeholder, and neither holding the
// entries' separator "¶".
//
// The dialog is made for one use and shown modally. It knows the list as the options page holds
// it at the moment (SetSigningToolNames), not the saved configuration. It keeps its place in
// the configuration (AddSigningToolForm.Position): put back when it shows, kept when it closes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "designer/widgets/DialogForm.h"
#include "shared/Translator.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Lumetra::Designer {

class TAddSigningToolForm : public TDialogForm {
  Q_OBJECT

 public:
  // Shows a help topic at an anchor ("#name"); the help panel is the caller's.
  using THelpHandler = std::function<void(const QString& Topic, const QString& Anchor)>;

  // The help topic and anchor of the Help button.
  static constexpr const char* HelpTopic = "program-options.html";
  static constexpr const char* HelpAnchor = "#signing-options";

  explicit TAddSigningToolForm(QWidget* Parent = nullptr);

  // True while the dialog edits an existing entry (false after creation).
  bool ActLikeEditForm() const { return FActLikeEditForm; }
  void SetActLikeEditForm(bool Value) { FActLikeEditForm = Value; }

  // The names of the list's tools, in list order, and the position of the entry being edited
  // (the list's selected item; -1 for none). The name check of OK runs against them.
  void SetSigningToolNames(const QStringList& Names, int SelectedIndex);

  // What the Help button calls with HelpTopic and HelpAnchor; nothing happens while unset.
  THelpHandler OnHelp;

  QLabel* const SigningToolNameLabel;
  QLineEdit* const SigningToolNameEdit;
  QLabel* const SigningToolCmdLabel;
  QLineEdit* const SigningToolCmdEdit;
  QLabel* const FormTipText;
  QPushButton* const HelpButton;
  QPushButton* const OkButton;
  QPushButton* const CancelButton;
  QAction* const OkButtonAction;

  // OK is enabled only while neither edit is blank (after trimming).
  void OkButtonActionUpdate();
  // The checks of OK; the dialog closes with the OK result only when they pass, and otherwise
  // stays open with a message.
  void OkButtonActionExecute();
  void HelpButtonClick();

 private:
  // Whether `Name` is taken by another tool of the list.
  bool NameExists(const QString& Name) const;
  // A message box with an OK button; the dialog stays open, `Edit` takes the focus.
  void Refuse(const QString& Msg, QLineEdit* Edit);

  Shared::TTranslator FTranslator;
  bool FActLikeEditForm = false;
  QStringList FSigningToolNames;
  int FSelectedIndex = -1;
};

}  // namespace Lumetra::Designer
