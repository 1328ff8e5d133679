// The designer's hint window: every tool tip of the designer is shown in this one window of
// its own instead of the toolkit's, in Tahoma 9 points with a margin of 10 pixels on every
// side, wrapped at word ends within 600 pixels, hidden after GUI.HintsDuration seconds, and
// never shown while GUI.ShowHints is off (the controls keep their texts). Both settings are
// read at each hint, so a change in the program options applies to the next hint.
//
// The program makes one before its main window: it watches the whole application for tool tip
// requests (an application-wide event filter) while it lives. A request takes the text the
// toolkit would show: the hinted control's own tool tip or, for an item view, a tab bar or a
// control without one, what the toolkit finds there (an item's or a tab's tip, a parent's).
// The tips that controls show through the toolkit directly (a menu's, a web page's) stay the
// toolkit's, and are taken away at once while hints are off.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;

namespace Lumetra::Designer {

class TProgramHint : public QWidget {
  Q_OBJECT

 public:
  static constexpr int Margin = 10;     // pixels, on every side of the text
  static constexpr int MaxWidth = 600;  // pixels, of the text
  static constexpr const char* FontName = "Tahoma";
  static constexpr int FontSize = 9;  // points

  // Watches the application's tool tip requests from now on.
  TProgramHint();
  ~TProgramHint() override;

  // The text shown (or last shown).
  const QString& HintText() const { return FHintText; }
  // Hides the window when GUI.HintsDuration seconds have passed since the hint showed; its
  // interval is the hint's time-out (started afresh with each hint).
  QTimer* HideTimer() const { return FHideTimer; }

  // Shows `Text` as the hint of `Control` below and right of the screen point `GlobalPos`,
  // unless GUI.ShowHints is off. It hides when the mouse leaves `Control`, or `Area` of it
  // (control coordinates) when that is not empty, at a click, key press or wheel turn, and
  // at its time-out. An empty text hides the hint.
  void ActivateHint(QWidget* Control, const QPoint& GlobalPos, const QString& Text,
                    const QRect& Area = QRect());
  void HideHint();

  // The window's size for `Text`: the text wrapped at word ends within MaxWidth in the hint
  // font, plus the margin on every side.
  QSize HintSize(const QString& Text) const;
  // The hide time-out of the next hint in milliseconds: GUI.HintsDuration x 1000; a duration of
  // 0 or less leaves it to the toolkit's own rule (10 s, longer for a long text).
  static int HideTimeout(const QString& Text);
  // Whether hints are on (GUI.ShowHints; on without a configuration).
  static bool ShowHints();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  // The tip the toolkit would show at `Pos` of `Control` (tool tip request's coordinates),
  // with the control that owns it and the area it stands for; an empty text when there is
  // none.
  struct TFoundHint {
    QWidget* Control = nullptr;
    QString Text;
    QRect Area;
  };
  static TFoundHint FindHint(QWidget* Control, const QPoint& Pos);

  QTimer* const FHideTimer;
  QString FHintText;
  QPointer<QWidget> FControl;
  QRect FArea;
};

}  // namespace Lumetra::Designer
