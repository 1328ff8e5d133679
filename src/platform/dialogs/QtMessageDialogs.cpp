/*
 * Maps the program's message kinds and buttons onto QMessageBox and runs it modally over the
 * active window, returning the mapped button that closed it. ButtonMap is the one translation
 * table and is used in both directions. Its order also decides which button stands for the answer
 * when there is no widget application and the message only goes to standard error.
 */
#include "platform/dialogs/QtMessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>

namespace Lumetra::Platform {

namespace {

// Order matters: the console fallback answers with the first entry here that the caller offered,
// so Yes|No answers Yes and Ok|Cancel answers Ok.
constexpr std::pair<TMessageButton, QMessageBox::StandardButton> ButtonMap[] = {
    {TMessageButton::Ok, QMessageBox::Ok},         {TMessageButton::Cancel, QMessageBox::Cancel},
    {TMessageButton::Yes, QMessageBox::Yes},       {TMessageButton::No, QMessageBox::No},
    {TMessageButton::Abort, QMessageBox::Abort},   {TMessageButton::Retry, QMessageBox::Retry},
    {TMessageButton::Ignore, QMessageBox::Ignore}, {TMessageButton::Close, QMessageBox::Close},
    {TMessageButton::Help, QMessageBox::Help},
};

QMessageBox::Icon IconOf(TMessageKind Kind) {
  switch (Kind) {
    case TMessageKind::Warning:
      return QMessageBox::Warning;
    case TMessageKind::Error:
      return QMessageBox::Critical;
    case TMessageKind::Information:
      return QMessageBox::Information;
    case TMessageKind::Confirmation:
      return QMessageBox::Question;
    // Custom falls through to the no-icon return below.
    case TMessageKind::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

TMessageButton WriteToStandardError(const QString& Text, const QString& Caption,
                                    TMessageButtons Buttons) {
  // Caption "Save" and text "Disk full" give the line "Save: Disk full"; an empty caption prints
  // the text alone.
  const QByteArray line =
      (Caption.isEmpty() ? Text : Caption + QStringLiteral(": ") + Text).toLocal8Bit();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
  for (const auto& [button, standard] : ButtonMap)
    if (Buttons.testFlag(button)) return button;
  // Reached when no mapped button was offered.
  return TMessageButton::None;
}

}  // namespace

TMessageButton TQtMessageDialogs::ShowMessage(const QString& Text, const QString& Caption,
                                              TMessageKind Kind, TMessageButtons Buttons) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return WriteToStandardError(Text, Caption, Buttons);

  QMessageBox::StandardButtons standardButtons;
  for (const auto& [button, standard] : ButtonMap)
    if (Buttons.testFlag(button)) standardButtons |= standard;
  // A box with no buttons could not be closed by a press, so an empty set shows Ok.
  if (!standardButtons) standardButtons = QMessageBox::Ok;
  QMessageBox box(IconOf(Kind), Caption, QString(), standardButtons, QApplication::activeWindow());
  // The text is shown as written: what it says may come from a file, a path, a page or a
  // service, and no markup in it becomes formatting or a link.
  box.setTextFormat(Qt::PlainText);
  box.setText(Text);
  const int pressed = box.exec();
  for (const auto& [button, standard] : ButtonMap)
    if (pressed == standard) return button;
  // A result that matches no entry of the map gives None.
  return TMessageButton::None;
}

}  // namespace Lumetra::Platform
