/*
 * Adds classic form behaviour to top-level widgets on top of Qt's events. A modal run drives a
 * local event loop. SetModalResult, a close request, a hide issued by the program or the
 * destructor wakes that loop, and after each wake-up the run checks the result and asks
 * FormCloseQuery before ending. The corner preference is recorded whenever the native window is
 * created, and the first show issued by the program centres the form. The main form and the modal
 * runner are shared by all forms.
 */
#include "shared/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

namespace Lumetra::Shared {

namespace {

QPointer<QWidget>& MainFormSlot() {
  static QPointer<QWidget> form;
  return form;
}

TForm::TModalRunner& ModalRunner() {
  static TForm::TModalRunner runner;
  return runner;
}

}  // namespace

TForm::TForm(QWidget* Parent, Qt::WindowFlags Flags) : QWidget(Parent, Flags | Qt::Window) {}

TForm::~TForm() {
  // Wakes a modal run whose form is being destroyed; RunModalLoop then finds its guard gone and
  // returns Cancel without touching the form.
  if (FModalLoop) FModalLoop->exit();
}

void TForm::SetRoundedCorners(TRoundedCornerType Value) {
  FRoundedCorners = Value;
  ApplyRoundedCorners();
}

int TForm::GetCornerPreference() const {
  const TRoundedCornerType type =
      FRoundedCorners != TRoundedCornerType::rcDefault ? FRoundedCorners : DefaultRoundedCorners;
  return static_cast<int>(type);
}

void TForm::ApplyRoundedCorners() {
  // Before the native window exists nothing is recorded; event() calls this again once a window id
  // appears.
  if (!testAttribute(Qt::WA_WState_Created) || internalWinId() == 0) return;
  FSentCornerPreference = GetCornerPreference();
  ++FCornerPreferenceSendCount;
}

bool TForm::event(QEvent* Event) {
  const bool handled = QWidget::event(Event);
  // The native window has just been made (first show, or again after the toolkit recreated
  // it); its destruction changes the id to none.
  if (Event->type() == QEvent::WinIdChange && internalWinId() != 0) ApplyRoundedCorners();
  return handled;
}

QWidget* TForm::MainForm() { return MainFormSlot().data(); }

void TForm::SetMainForm(QWidget* Form) { MainFormSlot() = Form; }

void TForm::SetModalRunner(TModalRunner Runner) { ModalRunner() = std::move(Runner); }

void TForm::FormCloseQuery(bool& /*CanClose*/) {}

bool TForm::CanClose() {
  bool canClose = true;
  FormCloseQuery(canClose);
  return canClose;
}

void TForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (FModalLoop && Value != TModalResult::None) FModalLoop->quit();
}

void TForm::closeEvent(QCloseEvent* Event) {
  if (FModalLoop) {
    // A modal form closes by its result; the run asks whether it may.
    Event->ignore();
    // The close request only sets a result, Cancel unless one is pending, and wakes the loop;
    // RunModalLoop then asks CanClose and hides the form itself.
    SetModalResult(FModalResult != TModalResult::None ? FModalResult : TModalResult::Cancel);
    return;
  }
  if (CanClose()) {
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Only a hide issued by the program ends the run; RunModalLoop then finds no result and an
  // invisible form, and returns Cancel.
  if (FModalLoop && !Event->spontaneous()) FModalLoop->quit();
}

void TForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (!Event->spontaneous()) PlaceOnFirstShow();
}

void TForm::PlaceOnFirstShow() {
  if (FPlaced) return;
  FPlaced = true;
  QRect area;
  QWidget* mainForm = MainForm();
  if (FPosition == TFormStartPosition::MainFormCenter && mainForm && mainForm != this &&
      mainForm->isVisible()) {
    area = mainForm->frameGeometry();
  } else if (FPosition != TFormStartPosition::Designed) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      area = screen->availableGeometry();
  }
  if (area.isNull()) return;
  const QRect frame = frameGeometry();
  // Example: an available area from (0,0) to (1919,1079) has centre (959,539), so an 800x600 frame
  // goes to (559,239), shifted by the offset of pos() from the frame corner.
  move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) + (pos() - frame.topLeft()));
}

TModalResult TForm::ShowModal() {
  if (FModalLoop) return TModalResult::None;  // already running modally
  FModalResult = TModalResult::None;
  if (ModalRunner()) {
    const TModalResult result = ModalRunner()(*this);
    FModalResult = result;
    return result;
  }
  return RunModalLoop();
}

TModalResult TForm::RunModalLoop() {
  const Qt::WindowModality previousModality = windowModality();
  const bool wasVisible = isVisible();
  if (!wasVisible) setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  show();
  raise();
  activateWindow();
  QPointer<TForm> self(this);
  for (;;) {
    // Waits only while there is no result and the form is still visible; a loop woken without
    // either condition changing goes round and waits again.
    if (FModalResult == TModalResult::None && isVisible()) loop.exec(QEventLoop::DialogExec);
    if (!self) return TModalResult::Cancel;  // destroyed while running
    if (FModalResult == TModalResult::None) {
      if (!isVisible()) {
        FModalResult = TModalResult::Cancel;  // hidden from outside
        break;
      }
      continue;
    }
    if (CanClose()) break;
    // Refused: the result is cleared so the next pass waits again, and a form hidden in the
    // meantime is shown again.
    FModalResult = TModalResult::None;  // the form refused: the run goes on
    if (!isVisible()) show();
  }
  // Cleared before hide() so that hideEvent no longer treats the form as running modally.
  FModalLoop = nullptr;
  hide();
  if (!wasVisible) setWindowModality(previousModality);
  return FModalResult;
}

}  // namespace Lumetra::Shared
