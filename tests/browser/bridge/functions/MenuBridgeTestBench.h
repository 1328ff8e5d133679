// What the menu and tray tests share: requests whose `items` is the JSON text a page's
// JSON.stringify gives, the scripts the module runs in the page, and a menu written out as one
// line of text.
#pragma once

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include "../BridgeTestBench.h"

namespace Lumetra::Tests {

class TMenuBridgeTest : public TBridgeTest {
 protected:
  void SetUp() override {
    TBridgeTest::SetUp();
    SetMode(Module, TMode::Runtime);
    Module.ExecuteScript = [this](const QString& Script) { Scripts << Script; };
  }

  // A request of function `Id` with `Data` as its data object.
  static QString Request(int Id, const QJsonObject& Data, const QString& Uuid = "m1") {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"id", Id}, {"uuid", Uuid}, {"data", Data}})
                                 .toJson(QJsonDocument::Compact));
  }
  // Sends `Json` and returns the one reply it got; empty when it got none.
  QString Call(const QString& Json) {
    Posted.clear();
    Send(Json);
    EXPECT_LE(Posted.size(), 1u);
    return Posted.empty() ? QString() : Posted[0];
  }
  QString SetItems(int Id, const QString& ItemsJson) {
    return Call(Request(Id, {{"items", ItemsJson}}));
  }

  static QString Succeeded(const QString& Result = "true") {
    return QStringLiteral(R"({"uuid": "m1", "success": true, "result": %1})").arg(Result);
  }
  static QString Failed(const QString& Text) {
    return QStringLiteral(R"({"uuid": "m1", "success": false, "result": "%1"})").arg(Text);
  }

  // The items of `Menu`, each as its text, "#" and its tag, "-" for a separator (followed by
  // its text, which the menus draw as a heading), " off" when disabled, " img" with an image,
  // and its sub-items in brackets: "&File#1[Open#2 img]".
  static QString Structure(const QWidget* Menu) {
    QStringList items;
    for (const QAction* item : Menu->actions()) {
      QString text =
          item->isSeparator() ? "-" + item->text() : item->text() + "#" + item->data().toString();
      if (!item->isEnabled()) text += " off";
      if (!item->icon().isNull()) text += " img";
      if (item->menu()) text += "[" + Structure(item->menu()) + "]";
      items << text;
    }
    return items.join(", ");
  }
  // The item of `Menu` at `Path` (indexes at each level).
  static QAction* ItemAt(const QWidget* Menu, std::initializer_list<int> Path) {
    QAction* item = nullptr;
    for (const int index : Path) {
      item = Menu->actions().value(index);
      if (!item) return nullptr;
      Menu = item->menu();
    }
    return item;
  }

  QStringList Scripts;
};

}  // namespace Lumetra::Tests
