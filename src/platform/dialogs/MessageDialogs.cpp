/*
 * Keeps the chosen program title and the message-dialog service slot, whose default is
 * TQtMessageDialogs.
 */
#include "platform/dialogs/MessageDialogs.h"

#include <QCoreApplication>

#include "platform/ServiceSlot.h"
#include "platform/dialogs/QtMessageDialogs.h"

namespace Lumetra::Platform {

using MessageDialogsSlot = TServiceSlot<IMessageDialogs, TQtMessageDialogs>;

namespace {

// A function-local static is made on the first call, so it is ready even for callers during static
// set-up.
QString& ChosenTitle() {
  static QString title;
  return title;
}

}  // namespace

QString ProgramTitle() {
  // An empty title, whether set or never set, falls back to the application's name.
  return ChosenTitle().isEmpty() ? QCoreApplication::applicationName() : ChosenTitle();
}

void SetProgramTitle(const QString& Title) { ChosenTitle() = Title; }

IMessageDialogs& MessageDialogs() { return MessageDialogsSlot::Current(); }

void SetMessageDialogs(IMessageDialogs* dialogs) { MessageDialogsSlot::Replace(dialogs); }

}  // namespace Lumetra::Platform
