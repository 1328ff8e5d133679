/*
 * Builds the dialog that adds or edits a signing tool, and checks the entry before the dialog may
 * close with OK. The constructor lays out the two edits with their labels, a tip and the Help, OK
 * and Cancel buttons, and binds OK to OkButtonAction, whose enabled state OkButtonActionUpdate
 * recomputes on every keystroke in either edit. Pressing OK runs OkButtonActionExecute, which
 * refuses, in this order, a name holding the separator, a name already taken, a command line
 * holding the separator and one without the placeholder. The duplicate test reads the names, the
 * selected position and the edit mode that the caller must set before OK is pressed.
 */
#include "designer/forms/AddSigningToolForm.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/widgets/ActionButton.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/SigningTools.h"

namespace Lumetra::Designer {

namespace {

constexpr int EditWidth = 460;

// Blank means empty or whitespace only, so "   " keeps OK disabled; the checks that follow still
// use the untrimmed text.
bool IsBlank(const QLineEdit& Edit) { return Edit.text().trimmed().isEmpty(); }

// The two checks' messages are in English whatever the interface language (the box around
// them is localised).
constexpr const char* DuplicateNameText = "The signing tool name you type already exists.";
constexpr const char* NoPlaceholderText =
    "You did not use the %EXE% variable in the signing tool command line.";

}  // namespace

TAddSigningToolForm::TAddSigningToolForm(QWidget* Parent)
    : TDialogForm(Parent, &KeptPosition<&Shared::TProgramConfig::AddSigningToolForm>),
      SigningToolNameLabel(new QLabel(this)),
      SigningToolNameEdit(new QLineEdit(this)),
      SigningToolCmdLabel(new QLabel(this)),
      SigningToolCmdEdit(new QLineEdit(this)),
      FormTipText(new QLabel(this)),
      HelpButton(new QPushButton(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      OkButtonAction(new QAction(this)) {
  setObjectName(QStringLiteral("AddSigningToolForm"));
  setWindowTitle(FTranslator.T("Add signing tool"));
  SetPosition(Shared::TFormStartPosition::MainFormCenter);

  SigningToolNameLabel->setObjectName(QStringLiteral("SigningToolNameLabel"));
  SigningToolNameLabel->setText(FTranslator.T("Signing tool name"));
  SigningToolNameLabel->setBuddy(SigningToolNameEdit);
  SigningToolNameEdit->setObjectName(QStringLiteral("SigningToolNameEdit"));
  SigningToolNameEdit->setPlaceholderText(FTranslator.T("Type here the signing tool name"));
  SigningToolNameEdit->setMinimumWidth(EditWidth);

  SigningToolCmdLabel->setObjectName(QStringLiteral("SigningToolCmdLabel"));
  SigningToolCmdLabel->setText(FTranslator.T("Signing tool command line"));
  SigningToolCmdLabel->setBuddy(SigningToolCmdEdit);
  SigningToolCmdEdit->setObjectName(QStringLiteral("SigningToolCmdEdit"));
  SigningToolCmdEdit->setPlaceholderText(FTranslator.T("Type here the signing tool command line"));
  SigningToolCmdEdit->setMinimumWidth(EditWidth);

  FormTipText->setObjectName(QStringLiteral("FormTipText"));
  FormTipText->setText(FTranslator.T(
      "Place at the command line string the %EXE% variable / token, which will replaced at "
      "runtime with the quoted app executable path that you want to sign. See the program help "
      "for more information and details."));

  HelpButton->setObjectName(QStringLiteral("HelpButton"));
  HelpButton->setText(FTranslator.T("Help"));
  connect(HelpButton, &QPushButton::clicked, this, &TAddSigningToolForm::HelpButtonClick);

  OkButtonAction->setObjectName(QStringLiteral("OkButtonAction"));
  OkButtonAction->setText(FTranslator.T("OK"));
  connect(OkButtonAction, &QAction::triggered, this, &TAddSigningToolForm::OkButtonActionExecute);
  // OK is bound to OkButtonAction, so OK's handling and its enabled state are kept on the action
  // rather than on the button.
  BindButtonToAction(*OkButton, *OkButtonAction);
  connect(SigningToolNameEdit, &QLineEdit::textChanged, this,
          &TAddSigningToolForm::OkButtonActionUpdate);
  connect(SigningToolCmdEdit, &QLineEdit::textChanged, this,
          &TAddSigningToolForm::OkButtonActionUpdate);
  // Run once here because both edits are still empty and textChanged has not fired yet, so OK
  // starts disabled.
  OkButtonActionUpdate();

  // A dialog border: the size follows the contents, the user does not resize it.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(SigningToolNameLabel);
  layout->addWidget(SigningToolNameEdit);
  layout->addSpacing(6);
  layout->addWidget(SigningToolCmdLabel);
  layout->addWidget(SigningToolCmdEdit);
  layout->addSpacing(6);
  AddTipAndButtons(*layout, *FormTipText, *FormTipText, *HelpButton, *OkButton, *CancelButton);

  setTabOrder(SigningToolNameEdit, SigningToolCmdEdit);
  SigningToolNameEdit->setFocus();
}

// The list is copied, so later changes to the caller's list do not reach the check. SelectedIndex
// is stored unchecked; NameExists tests its range on each use.
void TAddSigningToolForm::SetSigningToolNames(const QStringList& Names, int SelectedIndex) {
  FSigningToolNames = Names;
  FSelectedIndex = SelectedIndex;
}

void TAddSigningToolForm::OkButtonActionUpdate() {
  OkButtonAction->setEnabled(!IsBlank(*SigningToolNameEdit) && !IsBlank(*SigningToolCmdEdit));
}

void TAddSigningToolForm::OkButtonActionExecute() {
  // Returns while either edit is blank, so the checks below can assume both texts hold more than
  // whitespace.
  if (!OkButtonAction->isEnabled()) return;
  const QString name = SigningToolNameEdit->text();
  const QString commandLine = SigningToolCmdEdit->text();
  // Converted once so that every contains test and every message uses the same separator text.
  const QString separator(Shared::TSigningTools::Separator);
  // Every reader splits an entry at each "¶" and ignores one that does not give exactly two
  // parts, so a name or a command holding it would be a tool that no list shows and that the
  // next save of the options deletes: it is refused here instead.
  if (name.contains(separator)) {
    Refuse(FTranslator.T("The signing tool name cannot contain the character \"%s\".", {separator}),
           SigningToolNameEdit);
    return;
  }
  // The name checks run before the command-line checks, so when both edits are at fault the name
  // is reported and focused first.
  if (NameExists(name)) {
    Refuse(QString::fromLatin1(DuplicateNameText), SigningToolNameEdit);
    return;
  }
  if (commandLine.contains(separator)) {
    Refuse(FTranslator.T("The signing tool command line cannot contain the character \"%s\".",
                         {separator}),
           SigningToolCmdEdit);
    return;
  }
  // HasExePlaceholder decides what counts as the placeholder; a command line without it stops here
  // with the focus on the command edit.
  if (!Shared::TSigningTools::HasExePlaceholder(commandLine)) {
    Refuse(QString::fromLatin1(NoPlaceholderText), SigningToolCmdEdit);
    return;
  }
  // Reached only after all four checks have passed.
  SetModalResult(Shared::TModalResult::Ok);
}

// Compares exactly, with letter case counting and no trimming: "Tool" and "tool" are different
// names. Outside edit mode any equal entry makes the name taken. In edit mode the test accepts the
// name when the selected entry itself has it. For example, with names {A, B}, index 1 and the name
// B, the name is not taken; with the name A it is taken.
bool TAddSigningToolForm::NameExists(const QString& Name) const {
  for (const QString& existing : FSigningToolNames) {
    if (existing != Name) continue;
    // The entry being edited may keep its own name.
    const bool ownName = FActLikeEditForm && FSelectedIndex >= 0 &&
                         FSelectedIndex < FSigningToolNames.size() &&
                         FSigningToolNames.at(FSelectedIndex) == Name;
    return !ownName;
  }
  return false;
}

// The box's title is TMessageDialog's custom-type title in this dialog's translator. No modal
// result is set here, so the dialog stays open.
void TAddSigningToolForm::Refuse(const QString& Msg, QLineEdit* Edit) {
  Platform::MessageDialogs().ShowMessage(
      Msg, Shared::TMessageDialog(FTranslator).Title(Shared::TMsgDlgType::Custom),
      Platform::TMessageKind::Custom, Platform::TMessageButton::Ok);
  // The edit at fault gets the focus so the user can correct it at once.
  Edit->setFocus();
}

void TAddSigningToolForm::HelpButtonClick() {
  if (OnHelp) OnHelp(QLatin1String(HelpTopic), QLatin1String(HelpAnchor));
}

}  // namespace Lumetra::Designer
