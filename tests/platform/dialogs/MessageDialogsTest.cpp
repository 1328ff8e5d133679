#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/dialogs/QtMessageDialogs.h"

using namespace Lumetra::Platform;

namespace {

struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  QWidget* Parent = nullptr;
};

// Waits for the modal message box, notes what it shows and presses `Press` on it.
TShownBox AnswerNextBox(QMessageBox::StandardButton Press,
                        const std::function<TMessageButton()>& Show, TMessageButton& Pressed) {
  TShownBox shown;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer.stop();
    shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
             box->parentWidget()};
    box->button(Press)->click();
  });
  timer.start();
  Pressed = Show();
  return shown;
}

}  // namespace

TEST(MessageDialogs, ShowsAModalBoxOwnedByTheActiveWindow) {
  QWidget owner;
  owner.show();
  QApplication::setActiveWindow(&owner);
  ASSERT_EQ(QApplication::activeWindow(), &owner);
  TQtMessageDialogs dialogs;
  TMessageButton pressed = TMessageButton::None;
  const TShownBox shown = AnswerNextBox(
      QMessageBox::Ok,
      [&] {
        return dialogs.ShowMessage(QStringLiteral("Something failed"), QStringLiteral("Error"),
                                   TMessageKind::Error, TMessageButton::Ok);
      },
      pressed);
  EXPECT_EQ(pressed, TMessageButton::Ok);
  EXPECT_EQ(shown.Title, QStringLiteral("Error"));
  EXPECT_EQ(shown.Text, QStringLiteral("Something failed"));
  EXPECT_EQ(shown.Icon, QMessageBox::Critical);
  EXPECT_EQ(shown.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(shown.Parent, &owner);
}

TEST(MessageDialogs, ReturnsTheButtonPressed) {
  TQtMessageDialogs dialogs;
  TMessageButton pressed = TMessageButton::None;
  const TShownBox shown = AnswerNextBox(
      QMessageBox::Cancel,
      [&] {
        return dialogs.ShowMessage(QStringLiteral("Go on?"), QStringLiteral("Confirm"),
                                   TMessageKind::Confirmation,
                                   TMessageButton::Yes | TMessageButton::Cancel);
      },
      pressed);
  EXPECT_EQ(pressed, TMessageButton::Cancel);
  EXPECT_EQ(shown.Icon, QMessageBox::Question);
  EXPECT_EQ(shown.Buttons, QMessageBox::Yes | QMessageBox::Cancel);
}

TEST(MessageDialogs, TestsCanPutTheirOwnServiceInPlace) {
  struct TFake : IMessageDialogs {
    QString Seen;
    TMessageButton ShowMessage(const QString& Text, const QString&, TMessageKind,
                               TMessageButtons) override {
      Seen = Text;
      return TMessageButton::No;
    }
  } fake;
  SetMessageDialogs(&fake);
  EXPECT_EQ(MessageDialogs().ShowMessage(QStringLiteral("x"), QString(), TMessageKind::Warning,
                                         TMessageButton::No),
            TMessageButton::No);
  EXPECT_EQ(fake.Seen, QStringLiteral("x"));
  SetMessageDialogs(nullptr);
  EXPECT_NE(dynamic_cast<TQtMessageDialogs*>(&MessageDialogs()), nullptr);
}
