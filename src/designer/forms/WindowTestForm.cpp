#include "designer/forms/WindowTestForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include "shared/AppSettingsFile.h"
#include "shared/StrUtils.h"

namespace Lumetra::Designer {

namespace {

constexpr int DesignClientWidth = 628;
constexpr int DesignClientHeight = 444;

}  // namespace

TWindowTestForm::TWindowTestForm(QWidget* Parent)
    : Shared::TForm(Parent),
      InfoTextLabel(new QLabel(this)),
      SaveButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      StatusBar(new QStatusBar(this)) {
  setObjectName(QStringLiteral("WindowTestForm"));
  setWindowTitle(FTranslator.T("[App name] - Window preview"));
  // White, with black text on it whatever the look (a dark look's light text would not show).
  // The texts get it too: under an application style sheet a child keeps the application's
  // palette.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  for (QWidget* widget : std::initializer_list<QWidget*>{this, InfoTextLabel, StatusBar})
    widget->setPalette(white);
  setAutoFillBackground(true);

  InfoTextLabel->setObjectName(QStringLiteral("InfoTextLabel"));
  InfoTextLabel->setWordWrap(true);
  InfoTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  InfoTextLabel->setText(FTranslator.T(
      "Resize this window and then use the Save button to apply this window size to your "
      "application window size."));

  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  SaveButton->setText(FTranslator.T("Save"));
  SaveButton->setToolTip(FTranslator.T(
      "Click on this button to save this window size, apply to your application window size "
      "settings and then close this window."));
  SaveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  SaveButton->setAutoDefault(true);
  SaveButton->setDefault(true);
  connect(SaveButton, &QPushButton::clicked, this,
          [this] { SetModalResult(Shared::TModalResult::Ok); });

  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setText(FTranslator.T("Cancel"));
  CancelButton->setToolTip(
      FTranslator.T("Click on this button to cancel the window size test and close this window."));
  CancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  CancelButton->setAutoDefault(true);
  connect(CancelButton, &QPushButton::clicked, this,
          [this] { SetModalResult(Shared::TModalResult::Cancel); });

  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);

  // The instruction at the top left, the buttons at the bottom right, the status bar below.
  // Only the app's own limits bound the window: the layout sets none.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 8);
  body->addWidget(InfoTextLabel);
  body->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SaveButton);
  buttons->addWidget(CancelButton);
  body->addLayout(buttons);
  layout->addLayout(body, 1);
  layout->addWidget(StatusBar);

  resize(DesignClientWidth, DesignClientHeight);
}

void TWindowTestForm::ApplyAppWindow(const QString& AppName, const Shared::TAppSettings& Settings) {
  setWindowTitle(
      Shared::TStrUtils::WindowTitleAsWritten(FTranslator.T("%s - Window preview", {AppName})));
  FWindowSettings.Apply(Settings);
}

bool TWindowTestForm::event(QEvent* Event) {
  const bool handled = Shared::TForm::event(Event);
  FWindowSettings.WindowEvent(Event);
  // The frame may arrive after the last resize: the outer size changes with it.
  if (Event->type() == QEvent::Move) FormResize();
  return handled;
}

void TWindowTestForm::showEvent(QShowEvent* Event) {
  Shared::TForm::showEvent(Event);
  FormShow();
  FormResize();
}

void TWindowTestForm::resizeEvent(QResizeEvent* Event) {
  Shared::TForm::resizeEvent(Event);
  FormResize();
}

void TWindowTestForm::keyPressEvent(QKeyEvent* Event) {
  // Enter that no focused button took saves, as the default button does.
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    SaveButton->click();
    return;
  }
  Shared::TForm::keyPressEvent(Event);
}

void TWindowTestForm::FormShow() {
  const int border = FWindowSettings.WindowBorder();
  InfoTextLabel->setVisible(border == 2 || border == 5);
}

void TWindowTestForm::FormResize() {
  const QSize outer = frameGeometry().size();
  const QString text = FTranslator.T(
      "Current size: %d x %d", {QString::number(outer.width()), QString::number(outer.height())});
  if (StatusBar->currentMessage() != text) StatusBar->showMessage(text);
}

}  // namespace Lumetra::Designer
