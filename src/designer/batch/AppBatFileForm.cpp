/*
 * Builds the batch compiler dialog: two options, a tip, and Help, OK and Cancel buttons in a
 * fixed-size layout. Execute makes the dialog on the stack, sends Help to the help dock and runs
 * it modally. FormShow fills the options from the configuration; OkButtonClick stores them back,
 * then runs a TBatFileModule under a busy cursor. A TBatFileError is shown in a message box and
 * the dialog stays open; otherwise the result is Ok.
 */
#include "designer/batch/AppBatFileForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "designer/batch/BatFileModule.h"
#include "designer/help/ProgramHelpDockForm.h"
#include "platform/dialogs/MessageDialogs.h"
#include "shared/MessageDialog.h"
#include "shared/ProgramConfig.h"

namespace Lumetra::Designer {

namespace {

// Minimum width of the tip label, in pixels.
constexpr int TipWidth = 360;

// The busy cursor while `Work` runs, restored also when it throws.
void WithBusyCursor(const std::function<void()>& Work) {
  // Only a GUI application has cursors; under a plain core application the work runs without
  // cursor calls.
  const bool shown = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (shown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    Work();
  } catch (...) {
    // The cursor is restored before the exception leaves, and the exception is rethrown unchanged.
    if (shown) QGuiApplication::restoreOverrideCursor();
    throw;
  }
  if (shown) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

TAppBatFileForm::TAppBatFileForm(QWidget* Parent)
    : TDialogForm(Parent, &KeptPosition<&Shared::TProgramConfig::AppBatFileForm>),
      OptionsGroupBox(new QGroupBox(this)),
      IncludeDebugCheckbox(new QCheckBox(OptionsGroupBox)),
      IncludePauseCheckbox(new QCheckBox(OptionsGroupBox)),
      FormTipText(new QLabel(this)),
      HelpButton(new QPushButton(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)) {
  setObjectName(QStringLiteral("AppBatFileForm"));
  setWindowTitle(FTranslator.T("Batch compiler"));
  SetPosition(Shared::TFormStartPosition::MainFormCenter);

  OptionsGroupBox->setObjectName(QStringLiteral("OptionsGroupBox"));
  OptionsGroupBox->setTitle(FTranslator.T("Options"));
  IncludeDebugCheckbox->setObjectName(QStringLiteral("IncludeDebugCheckbox"));
  IncludeDebugCheckbox->setText(FTranslator.T("Allow debug"));
  IncludePauseCheckbox->setObjectName(QStringLiteral("IncludePauseCheckbox"));
  IncludePauseCheckbox->setText(FTranslator.T("Pause process after compile"));
  // Pause is on by default; this stands when there is no configuration to load.
  IncludePauseCheckbox->setChecked(true);
  auto* options = new QVBoxLayout(OptionsGroupBox);
  options->addWidget(IncludeDebugCheckbox);
  options->addWidget(IncludePauseCheckbox);

  FormTipText->setObjectName(QStringLiteral("FormTipText"));
  FormTipText->setMinimumWidth(TipWidth);
  FormTipText->setText(FTranslator.T(
      "Click the OK button to create a BAT file ready to be used to compile the current app "
      "using the Ostrand Lumetra command line compiler."));

  HelpButton->setObjectName(QStringLiteral("HelpButton"));
  HelpButton->setText(FTranslator.T("Help"));
  connect(HelpButton, &QPushButton::clicked, this, &TAppBatFileForm::HelpButtonClick);
  OkButton->setText(FTranslator.T("OK"));
  connect(OkButton, &QPushButton::clicked, this, &TAppBatFileForm::OkButtonClick);

  // A dialog border: the size follows the contents, the user does not resize it.
  auto* layout = new QVBoxLayout(this);
  // The window takes its contents' size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(OptionsGroupBox);
  layout->addSpacing(6);
  AddTipAndButtons(*layout, *FormTipText, *FormTipText, *HelpButton, *OkButton, *CancelButton);

  // Tab order is OK, Cancel, Help, then the two options; focus starts on OK.
  setTabOrder(OkButton, CancelButton);
  setTabOrder(CancelButton, HelpButton);
  setTabOrder(HelpButton, IncludeDebugCheckbox);
  setTabOrder(IncludeDebugCheckbox, IncludePauseCheckbox);
  OkButton->setFocus();
}

Shared::TModalResult TAppBatFileForm::Execute() {
  // The form has no parent and is freed when Execute returns.
  TAppBatFileForm form;
  form.OnHelp = [](const QString& Topic, const QString& Anchor) {
    // Does nothing while the help dock does not exist.
    if (ProgramHelpDockForm) ProgramHelpDockForm->ShowHelpTopic(Topic, Anchor);
  };
  return form.ShowModal();
}

void TAppBatFileForm::HelpButtonClick() {
  if (OnHelp) OnHelp(QLatin1String(HelpTopic), QString());
}

void TAppBatFileForm::OkButtonClick() {
  // Options are stored before the write, so they are kept even when the save dialog is cancelled
  // or the write fails.
  StoreBatFileOptions();
  try {
    WithBusyCursor([this] {
      // The module is created and freed inside the busy-cursor work, so it is gone and the cursor
      // is back before any error box appears.
      const auto module = std::make_unique<TBatFileModule>();
      module->SetDebug(IncludeDebugCheckbox->isChecked());
      module->SetPause(IncludePauseCheckbox->isChecked());
      module->SaveBatFile();
    });
  } catch (const TBatFileError& Error) {
    // Reported once the module is freed and the cursor is back; the dialog stays open.
    Platform::MessageDialogs().ShowMessage(
        Error.Message(), Shared::TMessageDialog(FTranslator).Title(Shared::TMsgDlgType::Error),
        Platform::TMessageKind::Error, Platform::TMessageButton::Ok);
    return;
  }
  // Also reached when SaveBatFile writes nothing, for example with no current app or a cancelled
  // save dialog. Exceptions other than TBatFileError propagate past this line.
  SetModalResult(Shared::TModalResult::Ok);
}

void TAppBatFileForm::FormShow() {
  // Runs at every show, so saved options replace the constructor's defaults.
  LoadBatFileOptions();
  TDialogForm::FormShow();
}

void TAppBatFileForm::LoadBatFileOptions() {
  // Without a configuration the defaults stay: debug off, pause on.
  if (!Shared::ProgramConfig) return;
  IncludeDebugCheckbox->setChecked(Shared::ProgramConfig->BatFile->IncludeDebug);
  IncludePauseCheckbox->setChecked(Shared::ProgramConfig->BatFile->IncludePause);
}

void TAppBatFileForm::StoreBatFileOptions() {
  // Without a configuration nothing is kept for the next time.
  if (!Shared::ProgramConfig) return;
  Shared::ProgramConfig->BatFile->IncludeDebug = IncludeDebugCheckbox->isChecked();
  Shared::ProgramConfig->BatFile->IncludePause = IncludePauseCheckbox->isChecked();
}

}  // namespace Lumetra::Designer
