#include "designer/main/AppCompileProgressForm.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace Lumetra::Designer {

TAppCompileProgressForm* AppCompileProgressForm = nullptr;

namespace {

// Shown as it stands in every language.
const QString CancellingText = QStringLiteral("Cancelling...");
const QString Ellipsis = QStringLiteral("...");

constexpr int Margin = 16;
constexpr int ProgressBarHeight = 17;
constexpr int CancelButtonWidth = 89;
constexpr int CancelButtonHeight = 25;

}  // namespace

// A dialog window with a title but no close box (nor any other frame button).
TAppCompileProgressForm::TAppCompileProgressForm(QWidget* Parent)
    : Shared::TForm(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ProgressLabel(new QLabel(this)),
      ProgressBar(new QProgressBar(this)),
      CancelButton(new QPushButton(this)) {
  setObjectName(QStringLiteral("AppCompileProgressForm"));
  setWindowTitle(FTranslator.T("Compile"));

  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->setFixedWidth(ProgressLabelWidth);
  ProgressLabel->setTextFormat(Qt::PlainText);
  SetProgressText(FTranslator.T("Compile app..."));

  // Endless: the compile does not know how far it is.
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(ProgressBarHeight);

  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setText(FTranslator.T("Cancel"));
  CancelButton->setFixedSize(CancelButtonWidth, CancelButtonHeight);
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, &TAppCompileProgressForm::CancelButtonClick);

  // A dialog border: the size is the designed one (taller only when the font needs it).
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Margin, Margin, DesignClientWidth - Margin - ProgressLabelWidth,
                             Margin - 3);
  layout->addWidget(ProgressLabel);
  layout->addSpacing(10);
  layout->addWidget(ProgressBar);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  setFixedSize(DesignClientWidth, std::max(DesignClientHeight, layout->sizeHint().height()));
}

void TAppCompileProgressForm::SetProgressText(const QString& Text) {
  FProgressText = Text;
  ProgressLabel->setText(ShortenAtWordEnd(Text, ProgressLabel->fontMetrics(), ProgressLabelWidth));
}

QString TAppCompileProgressForm::ShortenAtWordEnd(const QString& Text, const QFontMetrics& Metrics,
                                                  int Width) {
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  // The longest run of whole words that still fits with the ellipsis after it.
  for (qsizetype end = Text.lastIndexOf(u' '); end > 0; end = Text.lastIndexOf(u' ', end - 1)) {
    const QString words = Text.left(end).trimmed();
    if (!words.isEmpty() && Metrics.horizontalAdvance(words + Ellipsis) <= Width)
      return words + Ellipsis;
  }
  return Metrics.elidedText(Text, Qt::ElideRight, Width);
}

void TAppCompileProgressForm::CancelButtonClick() {
  if (FCancelled) return;
  CancelButton->setEnabled(false);
  FCancelled = true;
  setWindowTitle(CancellingText);
  CancelButton->setText(CancellingText);
  SetProgressText(CancellingText);
}

// The frame's close means Cancel: the dialog itself goes when the compile has ended.
void TAppCompileProgressForm::FormCloseQuery(bool& CanClose) {
  CanClose = false;
  CancelButtonClick();
}

void TAppCompileProgressForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    CancelButtonClick();
    return;
  }
  Shared::TForm::keyPressEvent(Event);
}

void TAppCompileProgressForm::showEvent(QShowEvent* Event) {
  Shared::TForm::showEvent(Event);
  if (!Event->spontaneous()) CentreOnParent();
}

void TAppCompileProgressForm::CentreOnParent() {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return;
  QRect frame = frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  move(frame.topLeft());
}

}  // namespace Lumetra::Designer
