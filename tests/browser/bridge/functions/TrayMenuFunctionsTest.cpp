// kvo.trayMenu through the real dispatcher with a fake window: the window's tray icon shown and
// hidden, its menu built like the main menu, and the icon's and the menu's clicks raised in
// the page.
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "MenuBridgeTestBench.h"
#include "browser/bridge/BridgeMenus.h"

using Lumetra::Browser::TBridgeMenus;
using namespace Lumetra::Tests;

namespace {

constexpr int ShowIconId = 14001;
constexpr int HideIconId = 14002;
constexpr int SetItemsId = 14003;
constexpr int UpdateItemId = 14004;

class TrayMenuFunctionsTest : public TMenuBridgeTest {
 protected:
  void SetUp() override {
    TMenuBridgeTest::SetUp();
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    Host.TrayIcon()->setIcon(icon);
    Host.Calls.clear();
  }
  QString Show() { return Call(Request(ShowIconId, {})); }
  QString Hide() { return Call(Request(HideIconId, {})); }
  TBridgeMenus& Menus() { return Module.Menus(); }
};

TEST_F(TrayMenuFunctionsTest, ShowsAndHidesTheWindowsTrayIconWithTheTrayMenu) {
  EXPECT_EQ(Show(), Succeeded());
  ASSERT_NE(Host.FTrayIcon, nullptr);
  EXPECT_TRUE(Host.FTrayIcon->isVisible());
  EXPECT_EQ(Host.FTrayIcon->contextMenu(), Menus().TrayPopupMenu());
  EXPECT_EQ(Show(), Succeeded());
  EXPECT_TRUE(Host.FTrayIcon->isVisible());
  // Shown to the user (the fake host's desktop has a tray; the window functions' tests and the
  // main window's own test cover a desktop without one).
  EXPECT_TRUE(Host.TrayIconShown());
  EXPECT_EQ(Hide(), Succeeded());
  EXPECT_FALSE(Host.FTrayIcon->isVisible());
  EXPECT_FALSE(Host.TrayIconShown());
  EXPECT_EQ(Hide(), Succeeded());
  EXPECT_TRUE(Host.Calls.filter("SetMenuBar").isEmpty());
}

TEST_F(TrayMenuFunctionsTest, AWindowWithoutATrayIconStillAnswersTrue) {
  Host.FOffersTrayIcon = false;
  Host.FTrayIcon.reset();
  EXPECT_EQ(Show(), Succeeded());
  EXPECT_EQ(Hide(), Succeeded());
  EXPECT_EQ(Menus().TrayIcon(), nullptr);
  EXPECT_FALSE(Host.TrayIconShown());
}

// A left click on the icon is the page's event; the other buttons are not (a right click opens
// the menu, which Qt or the desktop's tray does).
TEST_F(TrayMenuFunctionsTest, ALeftClickOnTheIconRaisesThePagesEvent) {
  ASSERT_EQ(Show(), Succeeded());
  for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                            QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Trigger})
    emit Host.FTrayIcon->activated(reason);
  EXPECT_EQ(Scripts, QStringList{"kvo.events.onTrayIconClick();"});
}

TEST_F(TrayMenuFunctionsTest, TheTrayMenuIsBuiltAndUpdatedLikeTheMainMenu) {
  const QString dir = NewTempDir("images");
  QPixmap image(4, 4);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(dir + "quit.png", "PNG"));
  EXPECT_EQ(SetItems(SetItemsId,
                     QStringLiteral(R"([{"caption": "Show", "id": "010"},)"
                                    R"( {"caption": "-", "id": 0},)"
                                    R"( {"caption": "More", "id": 2, "items": )"
                                    R"([{"caption": "Quit", "id": 3, "image": "%1quit.png"}]}])")
                         .arg(dir)),
            Succeeded());
  QMenu* menu = Menus().TrayPopupMenu();
  EXPECT_EQ(Structure(menu), "Show#10, -, More#2[Quit#3 img]");
  EXPECT_EQ(Menus().TrayMenu().Images().value(0).first, "TrayMenuImg0");
  EXPECT_EQ(Call(Request(UpdateItemId, {{"id", 10}, {"caption", "Open"}, {"enabled", "false"}})),
            Succeeded());
  EXPECT_EQ(Structure(menu), "Open#10 off, -, More#2[Quit#3 img]");
  ItemAt(menu, {2, 0})->trigger();
  EXPECT_EQ(Scripts, QStringList{R"(kvo.events.onTrayMenuItemClick("3");)"});

  EXPECT_EQ(SetItems(SetItemsId, R"({"caption": "A"})"), Failed("Wrong menu items JSON"));
  EXPECT_EQ(Structure(menu), "");
  EXPECT_EQ(Call(Request(UpdateItemId, {{"id", 10}})), Failed("No menu items"));
  EXPECT_EQ(Call(Request(SetItemsId, {})), Failed("Missing menu items"));
  EXPECT_EQ(Call(Request(UpdateItemId, {})), Failed("Missing item ID"));
  // The main menu is not touched.
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  EXPECT_EQ(Structure(Menus().MainMenuBar()), "");
}

// A caption "-" is a plain separator line in the menu and its submenus, laid out as the menu's
// own separators are; a line with text would be drawn as a heading. An update makes an item
// a line and a line an item again.
TEST_F(TrayMenuFunctionsTest, ADashCaptionIsAPlainSeparatorLine) {
  ASSERT_EQ(
      SetItems(SetItemsId, R"([{"caption": "A", "id": 1}, {"caption": "-", "id": 2},)"
                           R"( {"caption": "B", "id": 3, "items": [{"caption": "C", "id": 4},)"
                           R"( {"caption": "-", "id": 5}, {"caption": "D", "id": 6}]}])"),
      Succeeded());
  QMenu* menu = Menus().TrayPopupMenu();
  // A line between two items: the menu hides one at its end.
  QMenu plain;
  plain.addAction(QStringLiteral("A"));
  QAction* plainLine = plain.addSeparator();
  plain.addAction(QStringLiteral("B"));
  const int lineHeight = plain.actionGeometry(plainLine).height();
  QMenu* subMenu = ItemAt(menu, {2})->menu();
  ASSERT_NE(subMenu, nullptr);
  for (QAction* line : {ItemAt(menu, {1}), ItemAt(subMenu, {1})}) {
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isSeparator());
    EXPECT_EQ(line->text(), QString());
  }
  EXPECT_EQ(menu->actionGeometry(ItemAt(menu, {1})).height(), lineHeight);
  EXPECT_EQ(subMenu->actionGeometry(ItemAt(subMenu, {1})).height(), lineHeight);

  EXPECT_EQ(Call(Request(UpdateItemId, {{"id", 4}, {"caption", "-"}})), Succeeded());
  EXPECT_EQ(Call(Request(UpdateItemId, {{"id", 5}, {"caption", "E"}})), Succeeded());
  EXPECT_EQ(Structure(menu), "A#1, -, B#3[-, E#5, D#6]");
}

TEST_F(TrayMenuFunctionsTest, InTheDesignerOnlyTheNoticesAreShown) {
  SetMode(Module, TMode::Designer);
  for (const int id : {ShowIconId, HideIconId, SetItemsId, UpdateItemId})
    EXPECT_EQ(Call(Request(id, {{"items", "[]"}, {"id", 1}})), QString());
  QStringList notices;
  for (const auto& shown : Dialogs.Shown) notices << shown.Text;
  EXPECT_EQ(notices, (QStringList{"Calls to kvo.trayMenu.showIcon() works only at runtime.",
                                  "Calls to kvo.trayMenu.hideIcon() works only at runtime.",
                                  "Calls to kvo.trayMenu.setItems() works only at runtime.",
                                  "Calls to kvo.trayMenu.updateItem() works only at runtime."}));
  EXPECT_TRUE(Host.Calls.isEmpty());
  EXPECT_FALSE(Host.FTrayIcon->isVisible());
}

// The module takes its icon out of the tray when it goes; the window's icon outlives it and
// raises nothing any more.
TEST_F(TrayMenuFunctionsTest, TheIconIsHiddenWhenTheModuleGoes) {
  QStringList scripts;
  {
    Lumetra::Browser::TBrowserExternalModule module;
    Wire(module);
    SetMode(module, TMode::Runtime);
    module.ExecuteScript = [&](const QString& Script) { scripts << Script; };
    Send(module, Request(ShowIconId, {}));
    ASSERT_TRUE(Host.FTrayIcon->isVisible());
  }
  EXPECT_FALSE(Host.FTrayIcon->isVisible());
  EXPECT_EQ(Host.FTrayIcon->contextMenu(), nullptr);
  emit Host.FTrayIcon->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(scripts.isEmpty());
}

}  // namespace
