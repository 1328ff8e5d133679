#include "designer/docking/DockPanel.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/StrUtils.h"

namespace Lumetra::Designer {

namespace {

// The area of a panel: every widget given to it as a child fills it, in the order they came.
class TDockPanelContent : public QWidget {
 public:
  explicit TDockPanelContent(QWidget* Parent) : QWidget(Parent), FLayout(new QVBoxLayout(this)) {
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
  }

 protected:
  void childEvent(QChildEvent* Event) override {
    QWidget::childEvent(Event);
    if (!Event->child()->isWidgetType()) return;
    if (Event->type() == QEvent::ChildAdded) {
      // A form parented here in its own constructor is not yet whole: take it in from the
      // event loop, or when it is polished (before it is first shown), whichever comes first.
      QPointer<QObject> child = Event->child();
      QMetaObject::invokeMethod(
          this, [this, child] { Adopt(child); }, Qt::QueuedConnection);
    } else if (Event->type() == QEvent::ChildPolished) {
      Adopt(Event->child());
    }
  }

 private:
  void Adopt(QObject* Child) {
    auto* widget = qobject_cast<QWidget*>(Child);
    if (!widget || widget->parent() != this || widget->isWindow()) return;
    if (FLayout->indexOf(widget) >= 0) return;
    FLayout->addWidget(widget);
  }

  QVBoxLayout* FLayout;
};

// Around the area of a panel: the area needs at most a third of the screen's free area across
// and down, so that three panels side by side (or one above the other) always fit the screen;
// a panel given less room than its form needs scrolls the form instead of overlapping others.
class TDockPanelScroller : public QScrollArea {
 public:
  TDockPanelScroller(QWidget* Parent, QWidget* Area) : QScrollArea(Parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(Area);
    Area->installEventFilter(this);
  }

  QSize minimumSizeHint() const override {
    QSize need = widget() ? widget()->minimumSizeHint() : QScrollArea::minimumSizeHint();
    if (const QScreen* shown = screen()) need = need.boundedTo(shown->availableSize() / 3);
    return need.expandedTo(QScrollArea::minimumSizeHint());
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // What the area needs has changed: the panel's layout asks again.
    if (Watched == widget() && Event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(Watched, Event);
  }
};

bool Contains(const QWidget* Outer, const QWidget* Inner) {
  return Inner && (Inner == Outer || Outer->isAncestorOf(Inner));
}

}  // namespace

TDockPanel::TDockPanel(const QString& Name, QWidget* Parent)
    : QDockWidget(Parent), FContent(new TDockPanelContent(this)) {
  setObjectName(Name);
  setWidget(new TDockPanelScroller(this, FContent));
  UpdateFeatures();
  connect(this, &QDockWidget::topLevelChanged, this, [this] { ShowCaption(); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
    if (OnEnter && Contains(this, Now) && !Contains(this, Old)) OnEnter();
  });
}

TDockPanel::~TDockPanel() = default;

QString TDockPanel::Caption() const { return FCaption; }

void TDockPanel::SetCaption(const QString& Value) {
  FCaption = Value;
  ShowCaption();
}

// Docked, the caption is the text of the panel's tab and header, which take "&" as the mark of
// a shortcut key; floating, it is the title of the panel's window.
void TDockPanel::ShowCaption() {
  const QString title = Shared::TStrUtils::WindowTitleAsWritten(FCaption);
  setWindowTitle(isFloating() ? title : Shared::TStrUtils::CaptionAsWritten(title));
}

void TDockPanel::SetClientKind(TDockClientKind Value) { FClientKind = Value; }

void TDockPanel::SetImageIndex(int Value) { FImageIndex = Value; }

void TDockPanel::SetButtons(TDockPanelButtons Value) {
  FButtons = Value;
  UpdateFeatures();
}

void TDockPanel::SetFloatable(bool Value) {
  FFloatable = Value;
  UpdateFeatures();
}

void TDockPanel::UpdateFeatures() {
  DockWidgetFeatures features = DockWidgetMovable;
  if (FButtons.testFlag(TDockPanelButton::Close)) features |= DockWidgetClosable;
  if (FFloatable) features |= DockWidgetFloatable;
  setFeatures(features);
}

void TDockPanel::ShowPanel() {
  show();
  raise();
}

void TDockPanel::Activate() {
  ShowPanel();
  if (!Contains(this, QApplication::focusWidget())) {
    // Back to where the focus was last in the panel, else to the panel's area itself.
    QWidget* target = FContent->focusWidget();
    if (!target || !target->isVisible() || !Contains(FContent, target)) target = FContent;
    target->setFocus(Qt::OtherFocusReason);
    // Moving in, the focus has run OnEnter.
    if (Contains(this, QApplication::focusWidget())) return;
  }
  if (OnEnter) OnEnter();
}

void TDockPanel::HidePanel() { hide(); }

bool TDockPanel::IsShowing() const { return !isHidden(); }

bool TDockPanel::ClosePanel() { return close(); }

void TDockPanel::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) {
    Event->ignore();
    return;
  }
  Event->accept();
  hide();
  // The close has run its course here: the handler may free the panel (the caller of close()
  // holds no reference to it afterwards).
  if (OnClose) OnClose();
}

bool TDockPanel::event(QEvent* Event) {
  // A press on the header (anywhere outside the content) begins what may become a drag; the
  // matching release ends it, wherever the panel was dropped.
  if (Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (mouse->button() == Qt::LeftButton &&
        !widget()->geometry().contains(mouse->position().toPoint())) {
      FDragging = true;
      if (OnStartDock) OnStartDock();
      // A press on the header makes the panel the active one, once the press is handled.
      QMetaObject::invokeMethod(
          this, [this] { Activate(); }, Qt::QueuedConnection);
    }
  } else if (Event->type() == QEvent::MouseButtonRelease) {
    if (FDragging && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
      FDragging = false;
      QPointer<TDockPanel> self = this;
      const bool handled = QDockWidget::event(Event);
      if (self && OnEndDock) OnEndDock();
      return handled;
    }
  } else if (Event->type() == QEvent::ParentChange) {
    // Put into a site or taken out of one: the caption follows (a panel made without a parent
    // is a window of its own until it is docked).
    const bool handled = QDockWidget::event(Event);
    ShowCaption();
    return handled;
  }
  return QDockWidget::event(Event);
}

}  // namespace Lumetra::Designer

// The meta-object code of this header is compiled with this file.
#include "moc_DockPanel.cpp"
