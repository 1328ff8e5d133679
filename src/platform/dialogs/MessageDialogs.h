// Message boxes: a text, a caption, an icon and a set of buttons; the answer is the button
// pressed. The programs reach them through a service that tests replace, so that no modal
// dialog ever waits for a person during a test.
#pragma once

#include <QFlags>
#include <QString>

namespace Lumetra::Platform {

enum class TMessageKind {
  Warning,
  Error,
  Information,
  Confirmation,
  Custom,  // no icon
};

enum class TMessageButton {
  None = 0,  // the box was closed without pressing a button
  Ok = 0x1,
  Cancel = 0x2,
  Yes = 0x4,
  No = 0x8,
  Abort = 0x10,
  Retry = 0x20,
  Ignore = 0x40,
  Close = 0x80,
  Help = 0x100,
};
Q_DECLARE_FLAGS(TMessageButtons, TMessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMessageButtons)

class IMessageDialogs {
 public:
  virtual ~IMessageDialogs() = default;
  // Shows a modal message box owned by the currently active window and returns the button
  // pressed.
  virtual TMessageButton ShowMessage(const QString& Text, const QString& Caption, TMessageKind Kind,
                                     TMessageButtons Buttons) = 0;
};

// The program's name as its boxes show it in their titles: what the program set, else the
// application's name (a compiled app's is its own Name). The executables' file names end in
// ".exe"; the names shown to the user do not.
QString ProgramTitle();
void SetProgramTitle(const QString& Title);

// The service in use: message boxes of the widget toolkit in a program with a graphical
// interface, lines on standard error otherwise (unless a test has put another in place).
IMessageDialogs& MessageDialogs();
// Puts `dialogs` in place (not owned); nullptr restores the default.
void SetMessageDialogs(IMessageDialogs* dialogs);

}  // namespace Lumetra::Platform
