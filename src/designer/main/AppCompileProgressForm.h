// The small dialog of a running compile: the step the compiler is at, an endless progress bar
// and a Cancel button. The designer's compile makes it for one compile and shows it only when
// the compile takes a while.
//
// Cancel only asks: the dialog remembers it (Cancelled) and says "Cancelling..." in its caption,
// its label and its button, and the compile stops at its next step. The dialog has no close box;
// Escape and a close from the window frame ask for the cancel as the button does, and the
// dialog stays until the compile has ended.
#pragma once

#include <QString>

#include "shared/Form.h"
#include "shared/Translator.h"

class QCloseEvent;
class QFontMetrics;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace Lumetra::Designer {

class TAppCompileProgressForm : public Shared::TForm {
  Q_OBJECT

 public:
  // The client area as designed, and the width of the label.
  static constexpr int DesignClientWidth = 386;
  static constexpr int DesignClientHeight = 111;
  static constexpr int ProgressLabelWidth = 349;

  // `Parent`: the window the dialog belongs to and is centred on.
  explicit TAppCompileProgressForm(QWidget* Parent = nullptr);

  // True once the user asked to cancel (false at creation).
  bool Cancelled() const { return FCancelled; }

  // The label's text; shortened with "..." after the last whole word that fits.
  void SetProgressText(const QString& Text);
  QString ProgressText() const { return FProgressText; }

  // `Text` as it fits into `Width` pixels of `Metrics`: whole, or up to the end of a word
  // followed by "..." (a first word that does not fit alone is cut inside).
  static QString ShortenAtWordEnd(const QString& Text, const QFontMetrics& Metrics, int Width);

  QLabel* const ProgressLabel;
  QProgressBar* const ProgressBar;
  QPushButton* const CancelButton;

  void CancelButtonClick();

 protected:
  void FormCloseQuery(bool& CanClose) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void CentreOnParent();

  Shared::TTranslator FTranslator;
  QString FProgressText;
  bool FCancelled = false;
};

// The dialog of the compile that runs, set while a compile runs (by the compile that owns it).
extern TAppCompileProgressForm* AppCompileProgressForm;

}  // namespace Lumetra::Designer
