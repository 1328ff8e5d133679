// One panel of a dock site: a captioned frame around one form, which the user may arrange as a
// tab, beside other panels or floating, and close from its header. The program's panels carry
// a name, by which a saved layout finds them again; an app's panels have none.
//
// A form goes into the panel by being parented to Content() (it fills it).
#pragma once

#include <QDockWidget>
#include <QString>
#include <functional>

namespace Lumetra::Designer {

// What a panel holds: a document (it joins the tabs of the document area) or a tool (docked
// beside them).
enum class TDockClientKind { Document, Tool };

// The buttons of a panel's header.
enum class TDockPanelButton { Close = 0x1, Maximize = 0x2, Pin = 0x4 };
Q_DECLARE_FLAGS(TDockPanelButtons, TDockPanelButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDockPanelButtons)

class TDockPanel : public QDockWidget {
  Q_OBJECT

 public:
  // `Name` identifies the panel in layout files; empty: the panel is never saved or restored.
  explicit TDockPanel(const QString& Name = QString(), QWidget* Parent = nullptr);
  ~TDockPanel() override;

  // The panel's caption as written: its tab, its header and its floating window show it so
  // (an "&" in it marks no shortcut key).
  QString Caption() const;
  void SetCaption(const QString& Value);
  TDockClientKind ClientKind() const { return FClientKind; }
  void SetClientKind(TDockClientKind Value);
  // The image of the header (an index of the program's image list; -1: none).
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TDockPanelButtons Buttons() const { return FButtons; }
  void SetButtons(TDockPanelButtons Value);

  // The area the panel's form fills.
  QWidget* Content() const { return FContent; }

  // Shows the panel and brings it forward: the selected tab of its tabs, the focus not moved.
  void ShowPanel();
  // Makes the panel the one the user works in, as a click on its tab or its header does: shows
  // it, brings it forward and gives it the focus. OnEnter runs, also when the focus was in the
  // panel already or cannot be given (the window is not the active one).
  void Activate();
  // Hides the panel (no questions asked; OnClose does not run).
  void HidePanel();
  // True while the panel is shown in its site (a hidden tab counts as shown).
  bool IsShowing() const;
  // Closes the panel as its header's close button does: OnCloseQuery may keep it open;
  // otherwise it is hidden and OnClose runs. Returns whether it closed.
  bool ClosePanel();

  // Whether the panel is collapsed to a tab on its edge of the site until shown or pinned (kept
  // and carried by layouts; the panel itself is shown docked).
  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value) { FAutoHide = Value; }
  // Whether the user may drag the panel out into a floating window (its site's undock lock).
  bool Floatable() const { return FFloatable; }
  void SetFloatable(bool Value);

  // The focus has moved into the panel from outside it.
  std::function<void()> OnEnter;
  // May the panel close? Leave CanClose true to let it.
  std::function<void(bool& CanClose)> OnCloseQuery;
  // The panel has closed (it is hidden; it may be freed from here on).
  std::function<void()> OnClose;
  // The user has started to drag the panel, and has dropped it.
  std::function<void()> OnStartDock;
  std::function<void()> OnEndDock;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void UpdateFeatures();
  void ShowCaption();

  QString FCaption;
  QWidget* FContent = nullptr;
  TDockClientKind FClientKind = TDockClientKind::Tool;
  int FImageIndex = -1;
  TDockPanelButtons FButtons = TDockPanelButton::Close;
  bool FAutoHide = false;
  bool FFloatable = true;
  bool FDragging = false;
};

}  // namespace Lumetra::Designer
