#include "designer/main/ProgramHint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <climits>

#include "shared/ProgramConfig.h"
#include "shared/StrUtils.h"

namespace Lumetra::Designer {

namespace {

// Where the hint goes from the mouse, as the toolkit places its own tips.
const QPoint CursorOffset(2, 16);
// The toolkit's own time-out for a tip without one: 10 s, and 40 ms for each character
// beyond the 100th.
constexpr int ToolkitHideTimeout = 10000;
constexpr int ToolkitLongTextStep = 40;
constexpr int ToolkitLongTextLength = 100;

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

bool IsModifierKey(int Key) {
  return Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt ||
         Key == Qt::Key_Meta || Key == Qt::Key_AltGr;
}

}  // namespace

TProgramHint::TProgramHint()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), FHideTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("ProgramHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(QFont(QLatin1String(FontName), FontSize));
  // The window's normal background is the one of the toolkit's tips.
  setBackgroundRole(QPalette::ToolTipBase);
  setForegroundRole(QPalette::ToolTipText);
  setAutoFillBackground(true);
  FHideTimer->setSingleShot(true);
  connect(FHideTimer, &QTimer::timeout, this, &TProgramHint::HideHint);
  qApp->installEventFilter(this);
}

TProgramHint::~TProgramHint() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
}

bool TProgramHint::ShowHints() {
  return !Shared::ProgramConfig || Shared::ProgramConfig->GUI->ShowHints;
}

int TProgramHint::HideTimeout(const QString& Text) {
  const qint64 seconds = Shared::ProgramConfig ? Shared::ProgramConfig->GUI->HintsDuration : 30;
  if (seconds > 0) return static_cast<int>(std::min<qint64>(seconds * 1000, INT_MAX));
  return ToolkitHideTimeout +
         ToolkitLongTextStep * std::max<qsizetype>(0, Text.size() - ToolkitLongTextLength);
}

QSize TProgramHint::HintSize(const QString& Text) const {
  const QRect text =
      QFontMetrics(font()).boundingRect(QRect(0, 0, MaxWidth, INT_MAX / 2), TextFlags, Text);
  return text.size() + QSize(2 * Margin, 2 * Margin);
}

void TProgramHint::ActivateHint(QWidget* Control, const QPoint& GlobalPos, const QString& Text,
                                const QRect& Area) {
  if (!ShowHints()) return;
  if (Text.isEmpty()) {
    HideHint();
    return;
  }
  if (FControl != Control) {
    if (FControl) disconnect(FControl, nullptr, this, nullptr);
    FControl = Control;
    if (Control) connect(Control, &QObject::destroyed, this, &TProgramHint::HideHint);
  }
  FArea = Area;
  FHintText = Text;

  QRect bounds(GlobalPos + CursorOffset, HintSize(Text));
  if (const QScreen* screen = QGuiApplication::screenAt(GlobalPos)) {
    // Kept on the screen: left of its right edge, above the mouse when below would not fit.
    const QRect free = screen->availableGeometry();
    if (bounds.right() > free.right()) bounds.moveRight(free.right());
    if (bounds.left() < free.left()) bounds.moveLeft(free.left());
    if (bounds.bottom() > free.bottom()) bounds.moveBottom(GlobalPos.y() - 1);
    if (bounds.top() < free.top()) bounds.moveTop(free.top());
  }
  setGeometry(bounds);
  update();
  show();
  FHideTimer->start(HideTimeout(Text));
}

void TProgramHint::HideHint() {
  FHideTimer->stop();
  hide();
}

TProgramHint::TFoundHint TProgramHint::FindHint(QWidget* Control, const QPoint& Pos) {
  if (auto* view = qobject_cast<QAbstractItemView*>(Control->parentWidget());
      view && view->viewport() == Control) {
    const QModelIndex index = view->indexAt(Pos);
    const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (!text.isEmpty()) return {Control, text, view->visualRect(index)};
  }
  if (auto* tabs = qobject_cast<QTabBar*>(Control)) {
    const int tab = tabs->tabAt(Pos);
    // A tip that repeats its tab's text shows what the tab shows (without shortcut marks).
    const QString tip = tab >= 0 ? tabs->tabToolTip(tab) : QString();
    if (!tip.isEmpty())
      return {Control, tip == tabs->tabText(tab) ? Shared::TStrUtils::CaptionAsShown(tip) : tip,
              tabs->tabRect(tab)};
  }
  return {Control, Control->toolTip(), QRect()};
}

bool TProgramHint::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ToolTip: {
      // Off: no control shows a tip. On: a control without a tip of its own lets the request
      // go on to its parent, as the toolkit does.
      if (!ShowHints()) {
        HideHint();
        return true;
      }
      auto* control = qobject_cast<QWidget*>(Watched);
      if (!control) return false;
      const auto* help = static_cast<QHelpEvent*>(Event);
      const TFoundHint found = FindHint(control, help->pos());
      if (found.Text.isEmpty()) return false;
      ActivateHint(found.Control, help->globalPos(), found.Text, found.Area);
      return true;
    }
    case QEvent::Show:
      // A tip that a control shows through the toolkit directly (a menu, a web page) goes at
      // once while hints are off.
      if (!ShowHints() && Watched->inherits("QTipLabel"))
        QTimer::singleShot(0, this, [] { QToolTip::hideText(); });
      break;
    case QEvent::MouseMove:
      if (isVisible() && Watched == FControl && !FArea.isNull() &&
          !FArea.contains(static_cast<QMouseEvent*>(Event)->position().toPoint()))
        HideHint();
      break;
    case QEvent::Leave:
    case QEvent::Hide:
      if (isVisible() && Watched == FControl) HideHint();
      break;
    case QEvent::KeyPress:
      if (isVisible() && !IsModifierKey(static_cast<QKeyEvent*>(Event)->key())) HideHint();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
      if (isVisible()) HideHint();
      break;
    default:
      break;
  }
  return false;
}

void TProgramHint::paintEvent(QPaintEvent* /*Event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(QRect(QPoint(Margin, Margin), rect().bottomRight()), TextFlags, FHintText);
}

}  // namespace Lumetra::Designer
