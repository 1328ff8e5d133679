// The handlers of kvo.dialogs: the file and folder dialogs of the platform's dialog service.
//
// Every member is read before the dialog opens, and nothing of the module is touched after it
// has closed: the dialog runs a nested event loop in which the page's other requests are
// answered, and one of them (app.close) may free the module and the window owning the dialog.
#pragma once

#include <QList>
#include <QString>

#include "browser/bridge/BridgeAnswer.h"
#include "platform/dialogs/FileDialogs.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TDialogsFunctions {
 public:
  TDialogsFunctions() = delete;

  // kvo.dialogs.openFile({fileName, title = "Open file", fileTypes}): the chosen file's path,
  // or "" when the dialog was cancelled.
  static TBridgeAnswer OpenFile(TBridgeCall& Call);
  // kvo.dialogs.saveFile({fileName, title = "Save file", fileTypes, overwritePrompt = false}):
  // as openFile; `overwritePrompt` is true or false (a Boolean or its text), anything else
  // ends the call without a reply.
  static TBridgeAnswer SaveFile(TBridgeCall& Call);
  // kvo.dialogs.selFolder({title = "Save file"}): the chosen folder's path ending with "/", or
  // "" when the dialog was cancelled.
  static TBridgeAnswer SelFolder(TBridgeCall& Call);

  // The file types of the text `FileTypes`: the pieces between ";" that have exactly one "|",
  // each the display name before it and the mask after it; every other piece is skipped.
  // "Text files|*.txt;All files|*.*" gives two types; in "Images|*.png;*.jpg" the piece *.jpg
  // is skipped.
  static QList<Platform::TFileType> ParseFileTypes(const QString& FileTypes);
};

}  // namespace Lumetra::Browser
