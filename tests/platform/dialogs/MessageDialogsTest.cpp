/*
 * Checks the message-box service: the modal box it shows, with its parent, title, text, icon and
 * buttons, the button pressed, markup shown as plain text, and putting a fake service in its
 * place. AnswerNextBox polls with a timer while ShowMessage blocks in the box's modal loop. It
 * copies what the box shows into a TShownBox, then presses a standard button, which ends the box
 * and lets ShowMessage return the matching TMessageButton.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/dialogs/MessageDialogs.h"
#include "platform/dialogs/QtMessageDialogs.h"
#include "support/ShownText.h"

using namespace Lumetra::Platform;

namespace {

// What AnswerNextBox read off the box before pressing; members keep their defaults when no box or
// label was found.
struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  QWidget* Parent = nullptr;
  // How the box's label takes its text, and what it reads.
  Qt::TextFormat Format = Qt::AutoText;
  QString Read;
};

// Waits for the modal message box, notes what it shows and presses `Press` on it.
TShownBox AnswerNextBox(QMessageBox::StandardButton Press,
                        const std::function<TMessageButton()>& Show, TMessageButton& Pressed) {
  // Filled by the timer's lambda inside the modal loop and returned once Show has come back.
  TShownBox shown;
  QTimer timer;
  timer.setInterval(10);
  // Polls every 10 ms; ticks that come before the box is open find nothing and wait for the next
  // one.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer.stop();
    shown.Title = box->windowTitle();
    shown.Text = box->text();
    shown.Icon = box->icon();
    shown.Buttons = box->standardButtons();
    shown.Parent = box->parentWidget();
    // The label is looked up by object name. If none is found, Format stays AutoText and Read
    // stays empty, so the plain-text test fails rather than passing by default.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      shown.Format = label->textFormat();
      shown.Read = Lumetra::Tests::ShownText(*label);
    }
    // Press must be one of the buttons the call asked for, since button() gives null for a button
    // the box lacks.
    box->button(Press)->click();
  });
  timer.start();
  // Pressed is set only after the box has closed.
  Pressed = Show();
  return shown;
}

}  // namespace

TEST(MessageDialogs, ShowsAModalBoxOwnedByTheActiveWindow) {
  QWidget owner;
  owner.show();
  QApplication::setActiveWindow(&owner);
  // Confirms the offscreen platform took the active window; otherwise the parent check below would
  // not test anything.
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
  // An error message gets the critical icon.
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
        // Buttons combine with | into a set; the box shows exactly that set, and the Cancel
        // pressed maps back to TMessageButton::Cancel.
        return dialogs.ShowMessage(QStringLiteral("Go on?"), QStringLiteral("Confirm"),
                                   TMessageKind::Confirmation,
                                   TMessageButton::Yes | TMessageButton::Cancel);
      },
      pressed);
  EXPECT_EQ(pressed, TMessageButton::Cancel);
  // A confirmation gets the question icon.
  EXPECT_EQ(shown.Icon, QMessageBox::Question);
  EXPECT_EQ(shown.Buttons, QMessageBox::Yes | QMessageBox::Cancel);
}

// What a box tells may come from a service, a page or a file: markup in it shows as written,
// neither formatting nor a link.
TEST(MessageDialogs, ShowTheirTextAsWritten) {
  // Tags and a link. Shown as rich text, the label would read differently from this string, so
  // equality below means nothing was interpreted.
  const QString hostile = QStringLiteral(
      "The service said: <b>x</b><a href='file:///etc/passwd'>click here to fix</a>");
  TQtMessageDialogs dialogs;
  TMessageButton pressed = TMessageButton::None;
  const TShownBox shown = AnswerNextBox(
      QMessageBox::Ok,
      [&] {
        return dialogs.ShowMessage(hostile, QStringLiteral("Warning"), TMessageKind::Warning,
                                   TMessageButton::Ok);
      },
      pressed);
  EXPECT_EQ(shown.Format, Qt::PlainText);
  EXPECT_EQ(shown.Read.toStdString(), hostile.toStdString());
}

TEST(MessageDialogs, TestsCanPutTheirOwnServiceInPlace) {
  // Answers No to every call and keeps the last text it was given.
  struct TFake : IMessageDialogs {
    QString Seen;
    TMessageButton ShowMessage(const QString& Text, const QString&, TMessageKind,
                               TMessageButtons) override {
      Seen = Text;
      return TMessageButton::No;
    }
  } fake;
  // Puts the fake in place of the global service that MessageDialogs() gives.
  SetMessageDialogs(&fake);
  EXPECT_EQ(MessageDialogs().ShowMessage(QStringLiteral("x"), QString(), TMessageKind::Warning,
                                         TMessageButton::No),
            TMessageButton::No);
  EXPECT_EQ(fake.Seen, QStringLiteral("x"));
  // Null brings back the Qt service, checked next. Without this, later tests would reach the fake
  // after it is gone at the end of this scope.
  SetMessageDialogs(nullptr);
  EXPECT_NE(dynamic_cast<TQtMessageDialogs*>(&MessageDialogs()), nullptr);
}
