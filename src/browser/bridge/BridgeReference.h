// The reference of the script bridge for app authors, made from the bridge's function table
// (BridgeFunctions.h: groups, names, members with their defaults, what each function answers,
// runtime-only or not) and from the page script (the hooks of kvo.events with their defaults).
// Nothing of it is written anywhere else: docs/bridge.md is its Markdown and the designer's help
// shows its HTML (Help/en-US/bridge.html). The program in bridge/docs/ writes both
// (`cmake --build build --target bridge-reference` rewrites docs/bridge.md); a test checks
// that the committed file is what the table makes.
#pragma once

#include <QList>
#include <QString>

namespace Lumetra::Browser {

class TBridgeReference {
 public:
  TBridgeReference() = delete;

  // One hook of kvo.events, as the page script defines it.
  struct TEvent {
    QString Name;       // "onMainMenuItemClick"
    QString Parameter;  // "itemId"; empty for none
    QString Default;    // the default body's statements; empty for a hook that does nothing
    // When the host calls it, in the reference's words (Markdown); empty when the reference
    // has no words for a hook of that name.
    QString Description;
  };
  // The hooks of kvo.events in the page script, in its order.
  static QList<TEvent> Events();

  // The whole reference as Markdown (docs/bridge.md): LF line ends, one line per paragraph.
  static QString Markdown();
  // The same as a page of the designer's help, beside the other help pages of a language
  // folder (it uses ../docs.css and ../docs.js).
  static QString Html();

  // The anchor of a heading, as Markdown viewers make it: letters and digits in lower case,
  // "-" and "_" kept, blanks made "-", everything else dropped ("kvo.files.writeTextFile"
  // gives "kvofileswritetextfile", "Menu items" gives "menu-items").
  static QString Anchor(const QString& Heading);
};

}  // namespace Lumetra::Browser
