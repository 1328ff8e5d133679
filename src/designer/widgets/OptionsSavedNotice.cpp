#include "designer/widgets/OptionsSavedNotice.h"

#include <QPalette>
#include <QTimer>

namespace Lumetra::Designer {

namespace {

// The space between the notice's text and its edge, and between the notice and its page's
// corner.
constexpr int Margin = 8;

}  // namespace

TOptionsSavedNotice::TOptionsSavedNotice(const QString& Caption, TPlacement Placement,
                                         QWidget* Page)
    : QLabel(Caption, Page), Timer(new QTimer(this)), FCaption(Caption), FPlacement(Placement) {
  setObjectName(QStringLiteral("OptionsSavedPanel"));
  setAlignment(Qt::AlignCenter);
  setMargin(Margin);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  hide();
  Timer->setObjectName(QStringLiteral("OptionsSavedTimer"));
  Timer->setInterval(ShowTime);
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, &TOptionsSavedNotice::HideNotice);
}

void TOptionsSavedNotice::ShowNotice() {
  if (QWidget* page = parentWidget()) {
    const QSize size = sizeHint().expandedTo(this->size());
    resize(size);
    if (FPlacement == TPlacement::TopRight)
      move(page->width() - width() - Margin, Margin);
    else
      move((page->width() - width()) / 2, (page->height() - height()) / 2);
  }
  raise();
  SetShown(true);
  Timer->start();
}

void TOptionsSavedNotice::HideNotice() {
  Timer->stop();
  if (isVisible()) SetShown(false);
}

void TOptionsSavedNotice::MoveToPage(QWidget* Page) {
  hide();
  Timer->stop();
  if (Page != parentWidget()) setParent(Page);
}

void TOptionsSavedNotice::enterEvent(QEnterEvent* Event) {
  QLabel::enterEvent(Event);
  HideNotice();
}

void TOptionsSavedNotice::SetShown(bool Shown) {
  setText(QString());
  setVisible(Shown);
  setText(FCaption);
}

}  // namespace Lumetra::Designer
