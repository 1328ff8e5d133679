// One web message as the bridge dispatcher takes it: what the page posted and who posted it.
// The browser host makes it from the engine's message (TBrowserForm::ToBridgeMessage).
#pragma once

#include <QString>

namespace Lumetra::Browser {

struct TBridgeMessage {
  // The posted value as JSON text, as the browser serialised it (the browser's
  // WebMessageAsJson): a posted object arrives as an object, a posted string as a JSON string.
  QString JsonText;
  // The origin of the document that posted it ("kvo-app://app").
  QString SourceOrigin;
  // True when the sender is the app's own document (the top-level page the browser form
  // loaded), false for any other document, such as a frame.
  bool FromAppDocument = false;
  // The document that posted it (the browser's identity of that one document): the reply goes
  // to it and to no other.
  QString Document;
  // True when the message is handed over from the event loop already, one call each, as the
  // browser layer hands over every message: it is dispatched at once. Otherwise the dispatch
  // waits for the event loop.
  bool FromEventLoop = false;
};

}  // namespace Lumetra::Browser
