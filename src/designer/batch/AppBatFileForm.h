// The "Batch compiler" dialog: the two options of the script that compiles the current app
// (the compiler's debug switch, a pause at the end). OK stores them in the configuration
// (BatFile), where the dialog finds them preselected the next time, and hands them to a
// TBatFileModule, which asks for the file and writes it; a file that cannot be written is
// reported and the dialog stays open.
//
// The dialog is made for one use and shown modally (Execute). It keeps its place in the
// configuration (AppBatFileForm.Position): put back when it shows, kept when it closes.
#pragma once

#include <QString>
#include <functional>

#include "designer/widgets/DialogForm.h"
#include "shared/Translator.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Lumetra::Designer {

class TAppBatFileForm : public TDialogForm {
  Q_OBJECT

 public:
  // Shows a help topic at an anchor ("#name"; empty for none).
  using THelpHandler = std::function<void(const QString& Topic, const QString& Anchor)>;

  // The help topic of the Help button.
  static constexpr const char* HelpTopic = "cli-compiler.html";

  explicit TAppBatFileForm(QWidget* Parent = nullptr);

  // Makes the dialog, shows it modally over the main form and frees it; the result of the run.
  // Help goes to the designer's help panel.
  static Shared::TModalResult Execute();

  // What the Help button calls with HelpTopic and no anchor; nothing happens while unset.
  THelpHandler OnHelp;

  QGroupBox* const OptionsGroupBox;
  QCheckBox* const IncludeDebugCheckbox;
  QCheckBox* const IncludePauseCheckbox;
  QLabel* const FormTipText;
  QPushButton* const HelpButton;
  QPushButton* const OkButton;
  QPushButton* const CancelButton;

  void HelpButtonClick();
  void OkButtonClick();

 protected:
  void FormShow() override;

 private:
  void LoadBatFileOptions();
  void StoreBatFileOptions();

  Shared::TTranslator FTranslator;
};

}  // namespace Lumetra::Designer
