// The handlers of kvo.shell: opening documents and starting programs, showing a file in the
// file manager, running a console command and listing the desktop's windows. They act for the
// page in both modes, on the user's own machine: that is what these functions are for.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TShellFunctions {
 public:
  TShellFunctions() = delete;

  // kvo.shell.execute({filePath, arguments}): an executable file is started with `arguments`
  // split as a command line; a document, folder or address is opened with its usual program.
  // The path is taken as it is (a relative one against the current folder, not the app's).
  // True, or the system's reason as the failure ("No such file or directory").
  static TBridgeAnswer Execute(TBridgeCall& Call);
  // kvo.shell.explore({filePath}): shows the file selected in the file manager, else opens
  // its folder. True, or the reason as the failure.
  static TBridgeAnswer Explore(TBridgeCall& Call);
  // kvo.shell.command({command, workingDir, showWindow}): runs `command` with /bin/sh -c in
  // `workingDir` (the current folder when empty) and answers with everything it wrote to
  // standard output and standard error once it has ended; the empty text when it cannot be
  // started. The call holds the thread until the command has ended. `showWindow` is read but
  // has no effect: commands get no console window.
  static TBridgeAnswer Command(TBridgeCall& Call);
  // kvo.shell.windows(): the titles of the desktop's top-level windows, blank ones left out.
  static TBridgeAnswer Windows(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
