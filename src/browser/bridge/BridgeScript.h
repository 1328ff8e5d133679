// The page-side script of the script bridge: it defines window.kvo, through which the pages of
// an app call the host's functions and through which the host raises events in the page. The
// browser form runs it in every document before the document's own scripts.
#pragma once

#include <QString>

namespace Lumetra::Browser {

class TBridgeScript {
 public:
  TBridgeScript() = delete;

  // The embedded script template (UTF-8 with a byte order mark, CR LF line breaks) with the
  // wrapper functions of the bridge's function table in place of its marker line: one
  // statement assigning the object literal with call, hello, isRuntime, the groups and events
  // to window.kvo. The byte order mark is not part of the returned text.
  static QString SharedJavascript();

  // The line of the template that the wrapper functions replace.
  static QString WrapperMarker();
};

}  // namespace Lumetra::Browser
