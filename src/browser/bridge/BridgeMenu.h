// One menu a page builds from script: the main window's menu bar or the tray icon's menu. The
// page describes the items as JSON (caption, id, enabled, image, sub-items), changes single
// items by id and hears of clicks on leaf items through its kvo.events hook.
//
// An item's id becomes its tag: the id's text read as a decimal whole number, 0 when it is
// none. Clicks report the tag in decimal ("007" reports "7"). A caption "-" is a separator
// line; "&" marks the access key.
//
// Images come from the running app's archive, the program's folder or the path as given, in
// that order; the first one found is added to the menu's images under the menu's image
// prefix and the count of images before it ("MainMenuImg0", ...). The images are dropped only
// when the items are rebuilt.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "browser/bridge/BridgeAnswer.h"

class QAction;

namespace Lumetra::Shared {
class TJsonValue;
}  // namespace Lumetra::Shared

namespace Lumetra::Browser {

class TAppArchive;
class TBridgeCall;

class TBridgeMenu {
 public:
  // `Menu` is the menu bar or the pop-up menu the items go into (not owned; it may be freed
  // before this object); `ClickHook` the member of kvo.events a click calls; `RunScript` runs
  // an event script in the page.
  TBridgeMenu(QWidget* Menu, QString ImagePrefix, QString ClickHook,
              std::function<void(const QString& Script)> RunScript);

  QWidget* Menu() const { return FMenu; }
  // The images added since the last rebuild, in order, with their names.
  const QList<QPair<QString, QIcon>>& Images() const { return FImages; }

  // setItems: the member `items` (JSON text of an array of item descriptions) is required
  // ("Missing menu items"); `OnItemsGiven` runs once it is there. A text that is not exactly
  // one array clears the menu ("Wrong menu items JSON"). A menu that has items keeps them when
  // a non-empty array comes: clearing it takes an empty array first. A malformed description
  // anywhere (no object, its caption or id no text, its sub-items no array) clears the menu
  // ("Wrong menu item JSON"). An `enabled` that is no Boolean, an `image` that is no text and an
  // image that cannot be read end the call without a reply, keeping the items built so far.
  TBridgeAnswer SetItems(TBridgeCall& Call, const std::function<void()>& OnItemsGiven = {});
  // updateItem: `id` is required ("Missing item ID") and must be a whole number other than -1
  // ("Wrong item ID"); an empty menu answers "No menu items". These come before the other
  // members are read (one given as an array or object then ends the call unanswered). The
  // first item with that tag, depth first, takes each non-empty one of `caption`, `enabled`
  // and `image`. True also when no item has the id.
  TBridgeAnswer UpdateItem(TBridgeCall& Call);

  // The script a click on the item tagged `Tag` runs in the page.
  QString ClickScript(int Tag) const;
  // The first item tagged `Tag`: each top-level item, then its sub-items depth first.
  QAction* FindMenuItemById(int Tag) const;
  // Removes every item.
  void Clear();

 private:
  // Adds an item made from `Description` at the end of `Parent` (the menu or a submenu), with
  // its sub-items; false when a description in it is malformed.
  bool BuildMenuItem(const TBridgeCall& Call, const Shared::TJsonValue& Description,
                     QWidget* Parent);
  // Gives `Item` the image `Reference` names, when one is found.
  void SetItemImage(const TBridgeCall& Call, QAction* Item, const QString& Reference);

  QPointer<QWidget> FMenu;
  QString FImagePrefix;
  QString FClickHook;
  std::function<void(const QString& Script)> FRunScript;
  QList<QPair<QString, QIcon>> FImages;
};

}  // namespace Lumetra::Browser
