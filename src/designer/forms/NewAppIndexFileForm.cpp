/*
 * Builds the New command's dialog and keeps its OK button in step with the file system. The
 * constructor lays out a bold label, the path edit with a folder button at its trailing end, a
 * boxed tip, and the sample, OK and Cancel buttons, with OK bound to PickFileAction.
 * PickFileActionUpdate enables that action only while the edit's text names an existing file. It
 * runs on each text change, when the dialog shows, each time the window becomes active, and again
 * when OK is pressed. Execute creates a parentless dialog on the stack, runs it modally and reads
 * the edit only on the OK result.
 */
#include "designer/forms/NewAppIndexFileForm.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/widgets/ActionButton.h"
#include "designer/widgets/ActionIcon.h"
#include "designer/widgets/AppIndexOpenDialog.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/SysUtils.h"

namespace Lumetra::Designer {

namespace {

// The designed sizes: the edit's width and the tip's height.
constexpr int EditWidth = 393;
// The tip box's minimum height, so that a short translation does not shrink it below this.
constexpr int TipHeight = 70;
// The inner margin on all four sides between the box's border and the tip text.
constexpr int TipPadding = 10;

}  // namespace

TNewAppIndexFileForm::TNewAppIndexFileForm(QWidget* Parent)
    : TDialogForm(Parent, &KeptPosition<&Shared::TProgramConfig::NewAppIndexFileForm>),
      UserLabel(new QLabel(this)),
      AppIndexFileEdit(new QLineEdit(this)),
      AppIndexFileEditRightButton(new QAction(this)),
      TipPanel(new QFrame(this)),
      ActionTipText(new QLabel(TipPanel)),
      OpenSampleButton(new QPushButton(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      PickFileAction(new QAction(this)) {
  setObjectName(QStringLiteral("NewAppIndexFileForm"));
  setWindowTitle(FTranslator.T("New app's index.html file"));

  UserLabel->setObjectName(QStringLiteral("UserLabel"));
  UserLabel->setText(FTranslator.T("App's index.html path"));
  UserLabel->setToolTip(FTranslator.T("Type here the path of your app's index.html file"));
  // Starts from the label's current font, so only the weight changes while family and size stay as
  // they were.
  QFont bold = UserLabel->font();
  bold.setBold(true);
  UserLabel->setFont(bold);
  UserLabel->setBuddy(AppIndexFileEdit);

  AppIndexFileEdit->setObjectName(QStringLiteral("AppIndexFileEdit"));
  AppIndexFileEdit->setPlaceholderText(FTranslator.T("Here your app's index.html file path"));
  AppIndexFileEdit->setMinimumWidth(EditWidth);
  AppIndexFileEditRightButton->setObjectName(QStringLiteral("AppIndexFileEditRightButton"));
  AppIndexFileEditRightButton->setIcon(
      ActionIcon(*this, "folder-open", QStyle::SP_DialogOpenButton));
  AppIndexFileEditRightButton->setToolTip(FTranslator.T("Press here to choose an index.html file"));
  // Shown as a button inside the edit at its trailing end, which is the right end in left-to-right
  // layouts.
  AppIndexFileEdit->addAction(AppIndexFileEditRightButton, QLineEdit::TrailingPosition);
  connect(AppIndexFileEditRightButton, &QAction::triggered, this,
          &TNewAppIndexFileForm::AppIndexFileEditRightButtonClick);

  // The tip stands out on the edit fields' background, with a flat border.
  TipPanel->setObjectName(QStringLiteral("TipPanel"));
  TipPanel->setFrameShape(QFrame::Box);
  TipPanel->setBackgroundRole(QPalette::Base);
  TipPanel->setAutoFillBackground(true);
  TipPanel->setMinimumHeight(TipHeight);
  ActionTipText->setObjectName(QStringLiteral("ActionTipText"));
  ActionTipText->setText(FTranslator.T(
      "The directory in which your index.html is placed will be considered the root directory "
      "of your app. See the program's help file for more information and details."));
  auto* tipLayout = new QVBoxLayout(TipPanel);
  tipLayout->setContentsMargins(TipPadding, TipPadding, TipPadding, TipPadding);
  tipLayout->addWidget(ActionTipText);

  OpenSampleButton->setObjectName(QStringLiteral("OpenSampleButton"));
  OpenSampleButton->setText(FTranslator.T("Open a sample"));
  OpenSampleButton->setIcon(ActionIcon(*this, "folder", QStyle::SP_DirIcon));
  connect(OpenSampleButton, &QPushButton::clicked, this,
          &TNewAppIndexFileForm::OpenSampleButtonClick);

  PickFileAction->setObjectName(QStringLiteral("PickFileAction"));
  PickFileAction->setText(FTranslator.T("OK"));
  connect(PickFileAction, &QAction::triggered, this, &TNewAppIndexFileForm::PickFileActionExecute);
  OkButton->setIcon(ActionIcon(*this, "dialog-ok", QStyle::SP_DialogOkButton));
  BindButtonToAction(*OkButton, *PickFileAction);
  CancelButton->setIcon(ActionIcon(*this, "dialog-cancel", QStyle::SP_DialogCancelButton));

  // A typed path counts at once.
  connect(AppIndexFileEdit, &QLineEdit::textChanged, this,
          &TNewAppIndexFileForm::PickFileActionUpdate);
  // The edit is empty at this point, and QFileInfo of an empty path is not a file, so OK starts
  // disabled.
  PickFileActionUpdate();

  // A dialog border: the size follows the contents, the user does not resize it.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(UserLabel);
  layout->addWidget(AppIndexFileEdit);
  layout->addSpacing(12);
  AddTipAndButtons(*layout, *ActionTipText, *TipPanel, *OpenSampleButton, *OkButton, *CancelButton);

  AppIndexFileEdit->setFocus();
}

std::optional<QString> TNewAppIndexFileForm::Execute() {
  // The dialog lives on the stack and is destroyed when Execute returns; the path is copied out of
  // the edit before that.
  TNewAppIndexFileForm form;
  if (form.ShowModal() != Shared::TModalResult::Ok) return std::nullopt;
  // Returned as typed, neither trimmed nor made absolute. A relative path was checked against the
  // current working directory, as QFileInfo resolves it.
  return form.AppIndexFileEdit->text();
}

void TNewAppIndexFileForm::AppIndexFileEditRightButtonClick() {
  // A cancelled file dialog leaves the edit unchanged. A chosen file replaces its text, and
  // textChanged then recomputes OK.
  if (const std::optional<QString> chosen = ExecuteAppIndexOpenDialog())
    AppIndexFileEdit->setText(*chosen);
}

void TNewAppIndexFileForm::PickFileActionUpdate() {
  // isFile is false for a folder as well as for a missing path, so typing the app's folder itself
  // keeps OK disabled.
  PickFileAction->setEnabled(QFileInfo(AppIndexFileEdit->text()).isFile());
}

void TNewAppIndexFileForm::PickFileActionExecute() {
  // The file may have gone since the text was typed.
  PickFileActionUpdate();
  // If the file has gone, OK is now disabled and the dialog stays open.
  if (!PickFileAction->isEnabled()) return;
  SetModalResult(Shared::TModalResult::Ok);
}

void TNewAppIndexFileForm::OpenSampleButtonClick() {
  // The Cancel result is set before the folder is opened, so Execute returns none for this button.
  SetModalResult(Shared::TModalResult::Cancel);
  Shared::TSysUtils::ShellOpen(Shared::TProgramPaths::GetUserSamplesDirPath());
}

void TNewAppIndexFileForm::changeEvent(QEvent* Event) {
  // The base class runs first. The file is then checked again only when the window gains
  // activation, not when it loses it.
  TDialogForm::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) PickFileActionUpdate();
}

void TNewAppIndexFileForm::FormShow() {
  TDialogForm::FormShow();
  PickFileActionUpdate();
}

}  // namespace Lumetra::Designer
