// The desktop's shell: opening files, folders and addresses with their usual program, showing a
// file in the file manager, and running a program as administrator.
#pragma once

#include <QString>
#include <QStringList>

namespace Lumetra::Platform {

enum class TElevationOutcome {
  NotStarted,    // pkexec or the program could not be started
  Declined,      // the user dismissed the authentication or is not authorised
  Finished,      // the program ran and ended; ExitCode holds its exit status (128 + signal)
  StillRunning,  // the application began to quit while the program ran
};

struct TElevationResult {
  TElevationOutcome Outcome = TElevationOutcome::NotStarted;
  int ExitCode = -1;
};

class IShell {
 public:
  virtual ~IShell() = default;
  // Opens an existing file or folder, or an address ("https://...", "mailto:..."), with the
  // desktop's program for it (xdg-open). False when there is nothing to open or xdg-open cannot
  // be started.
  virtual bool Open(const QString& Target) = 0;
  // An executable file (a name without "/" is also looked up on PATH) is started detached with
  // `Arguments`; anything else is opened as with Open, without the arguments. False when there
  // is nothing to open or nothing could be started, with the reason in *ErrorText when that is
  // given (the system's text for "No such file or directory" when nothing is there).
  virtual bool OpenProgram(const QString& FilePath, const QStringList& Arguments,
                           QString* ErrorText = nullptr) = 0;
  // Shows the existing file or folder selected in the file manager (FileManager1 on the session
  // bus), else opens the folder that holds it. False when the path does not exist or neither
  // the file manager nor the folder's program could be reached, with the reason in *ErrorText
  // when that is given.
  virtual bool Explore(const QString& FilePath, QString* ErrorText = nullptr) = 0;
  // Runs the program as administrator through pkexec and waits for its end while the event
  // loop keeps running.
  virtual TElevationResult RunElevatedAndWait(const QString& FilePath,
                                              const QStringList& Arguments) = 0;
};

// The shell of a freedesktop.org desktop.
class TShell final : public IShell {
 public:
  bool Open(const QString& Target) override;
  bool OpenProgram(const QString& FilePath, const QStringList& Arguments,
                   QString* ErrorText = nullptr) override;
  bool Explore(const QString& FilePath, QString* ErrorText = nullptr) override;
  TElevationResult RunElevatedAndWait(const QString& FilePath,
                                      const QStringList& Arguments) override;
};

// The shell in use: TShell unless a test has put another in place.
IShell& Shell();
// Puts `shell` in place (not owned); nullptr restores TShell.
void SetShell(IShell* shell);

}  // namespace Lumetra::Platform
