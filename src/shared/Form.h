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
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrHelp = 9,
  mrTryAgain = 10,
  mrContinue = 11,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

// Where a form appears when it is first shown.
enum class TFormPosition {
  poDesigned,        // where it was put
  poMainFormCenter,  // centred on the main form, on the screen while there is none
  poScreenCenter,    // centred on the primary screen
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
  // SetModalResult, or mrCancel when the window was closed (or hidden) without one.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  // During a modal run any result but mrNone ends the run once the form agrees to close.
  void SetModalResult(TModalResult Value);
  bool IsModalRunning() const { return FModalLoop != nullptr; }

  TFormPosition Position() const { return FPosition; }
  void SetPosition(TFormPosition Value) { FPosition = Value; }

  // The program's main form, the one poMainFormCenter refers to (none until it is set).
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
  TModalResult FModalResult = mrNone;
  QEventLoop* FModalLoop = nullptr;
  TFormPosition FPosition = TFormPosition::poDesigned;
  bool FPlaced = false;
};

}  // namespace Lumetra::Shared
