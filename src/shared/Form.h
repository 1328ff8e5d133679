// The base of the programs' own top-level forms. It carries the window-corner preference that
// a desktop may apply to top-level windows, sent each time the native window is created, and
// what the forms need of a classic form: a modal run with a modal result, a say in whether the
// window may close, and placement at the centre of the main form or of the screen.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QEventLoop;

namespace Lumetra::Shared {

// The ordinal is the corner preference sent for the window: 0 lets the system decide, 1 asks
// for square corners, 2 for rounded ones, 3 for small rounded ones.
enum class TRoundedCornerType { rcDefault = 0, rcOff = 1, rcOn = 2, rcSmall = 3 };

// The preference of every form left at rcDefault. Rounded from the program's start.
inline TRoundedCornerType DefaultRoundedCorners = TRoundedCornerType::rcOn;

// How a modal run ended.
enum class TModalResult : int {
  None = 0,
  Ok = 1,
  Cancel = 2,
  Abort = 3,
  Retry = 4,
  Ignore = 5,
  Yes = 6,
  No = 7,
  Close = 8,
  Help = 9,
  TryAgain = 10,
  Continue = 11,
  All = 12,
  NoToAll = 13,
  YesToAll = 14,
};

// Where a form appears when it is first shown.
enum class TFormStartPosition {
  Designed,        // where it was put
  MainFormCenter,  // centred on the main form, on the screen while there is none
  ScreenCenter,    // centred on the primary screen
};

class TForm : public QWidget {
  Q_OBJECT

 public:
  // Runs a form modally in place of the form's own loop; returns the result of the run.
  using TModalRunner = std::function<TModalResult(TForm& Form)>;

  explicit TForm(QWidget* Parent = nullptr, Qt::WindowFlags Flags = Qt::Window);
  ~TForm() override;

  TRoundedCornerType RoundedCorners() const { return FRoundedCorners; }
  // Stores the choice and sends it at once when the window exists.
  void SetRoundedCorners(TRoundedCornerType Value);
  // The form's own choice unless it is rcDefault, then DefaultRoundedCorners; 0 to 3.
  int GetCornerPreference() const;
  // Sends the preference for the native window when it exists; does nothing before.
  void ApplyRoundedCorners();
  // What was sent: the last preference (-1 before the first) and how many times. Linux has
  // no corner attribute for windows, so sending it is recording it.
  int SentCornerPreference() const { return FSentCornerPreference; }
  int CornerPreferenceSendCount() const { return FCornerPreferenceSendCount; }

  // Shows the form modally and returns how the run ended: the result set with
  // SetModalResult, or TModalResult::Cancel when the window was closed (or hidden) without one.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  // During a modal run any result but TModalResult::None ends the run once the form agrees to
  // close.
  void SetModalResult(TModalResult Value);
  bool IsModalRunning() const { return FModalLoop != nullptr; }

  TFormStartPosition Position() const { return FPosition; }
  void SetPosition(TFormStartPosition Value) { FPosition = Value; }

  // The program's main form, the one MainFormCenter refers to (none until it is set).
  static QWidget* MainForm();
  static void SetMainForm(QWidget* Form);
  // Puts `Runner` in place of every form's modal loop (tests); an empty one restores it.
  static void SetModalRunner(TModalRunner Runner);

 protected:
  // Asked before the form closes (also before a modal run ends); clear CanClose to refuse.
  virtual void FormCloseQuery(bool& CanClose);

  bool event(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  bool CanClose();
  void PlaceOnFirstShow();
  TModalResult RunModalLoop();

  TRoundedCornerType FRoundedCorners = TRoundedCornerType::rcDefault;
  int FSentCornerPreference = -1;
  int FCornerPreferenceSendCount = 0;
  TModalResult FModalResult = TModalResult::None;
  QEventLoop* FModalLoop = nullptr;
  TFormStartPosition FPosition = TFormStartPosition::Designed;
  bool FPlaced = false;
};

}  // namespace Lumetra::Shared
