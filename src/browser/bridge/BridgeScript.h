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
  // `call` member (CallMember) and the wrapper functions of the bridge's function table in
  // place of their marker lines: one statement assigning the object literal with call, hello,
  // isRuntime, the groups and events to window.kvo. The byte order mark is not part of the
  // returned text.
  static QString SharedJavascript();

  // The member `call: function (funcID, args) {...},` of window.kvo (CR LF line breaks, each
  // line ending with one): the page side of a bridge request. It posts {id, uuid, data} with a
  // fresh version-4-style uuid and returns a promise that the host's reply of that uuid
  // settles (resolved with its result on success, rejected with it otherwise); replies of
  // other uuids leave it alone, and a request never answered leaves it pending. The bridge
  // script and the designer's own pages' script share this one text.
  static QString CallMember();

  // The lines of the template that the call member and the wrapper functions replace.
  static QString CallMarker();
  static QString WrapperMarker();
};

}  // namespace Lumetra::Browser
