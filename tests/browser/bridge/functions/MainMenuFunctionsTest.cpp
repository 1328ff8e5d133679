// kvo.mainMenu through the real dispatcher with a fake window: the menu bar built from the
// page's descriptions, its failures in order, updates by id, images from the app's files and
// the clicks that reach the page's kvo.events hook.
#include <QBuffer>
#include <QImage>
#include <QMenuBar>

#include "MenuBridgeTestBench.h"
#include "browser/bridge/BridgeMenus.h"
#include "shared/TestArchive.h"

using namespace Lumetra::Tests;

namespace {

constexpr int SetItemsId = 12001;
constexpr int UpdateItemId = 12002;

QByteArray PngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class MainMenuFunctionsTest : public TMenuBridgeTest {
 protected:
  QMenuBar* Bar() { return Module.Menus().MainMenuBar(); }
  QString Update(const QJsonObject& Data) { return Call(Request(UpdateItemId, Data)); }
  QStringList ImageNames() {
    QStringList names;
    for (const auto& image : Module.Menus().MainMenu().Images()) names << image.first;
    return names;
  }
};

TEST_F(MainMenuFunctionsTest, BuildsTheBarAndReportsClicksOnLeavesOnly) {
  EXPECT_EQ(
      SetItems(SetItemsId, R"([{"caption": "File", "id": "1", "items": )"
                           R"([{"caption": "Open", "id": "2"}]}, {"caption": "Help", "id": 3}])"),
      Succeeded());
  EXPECT_EQ(Host.Calls, QStringList{"SetMenuBar"});
  ASSERT_EQ(Host.FMenuBar, Bar());
  EXPECT_EQ(Structure(Bar()), "File#1[Open#2], Help#3");

  ItemAt(Bar(), {0})->trigger();
  EXPECT_TRUE(Scripts.isEmpty()) << Scripts.join(" ").toStdString();
  ItemAt(Bar(), {0, 0})->trigger();
  ItemAt(Bar(), {1})->trigger();
  EXPECT_EQ(Scripts, (QStringList{R"(kvo.events.onMainMenuItemClick("2");)",
                                  R"(kvo.events.onMainMenuItemClick("3");)"}));
}

// Each description's members as the page may write them.
TEST_F(MainMenuFunctionsTest, ReadsCaptionsIdsAndEnabledAsWritten) {
  EXPECT_EQ(
      SetItems(SetItemsId, R"([{"caption": "&Edit", "id": "007", "enabled": "FALSE"},)"
                           R"( {"caption": "-", "id": "8"},)"
                           R"( {"caption": 12, "id": 7.0, "enabled": 0},)"
                           R"( {"caption": true, "id": "x", "enabled": 2, "image": null},)"
                           R"( {"caption": "Empty", "id": "-4", "enabled": "True", "items": []}])"),
      Succeeded());
  EXPECT_EQ(Structure(Bar()), "&Edit#7 off, -, 12#0 off, true#0, Empty#-4[]");
  ItemAt(Bar(), {0})->setEnabled(true);
  ItemAt(Bar(), {0})->trigger();
  ItemAt(Bar(), {4})->trigger();
  EXPECT_EQ(Scripts, QStringList{R"(kvo.events.onMainMenuItemClick("7");)"});
}

struct TSetItemsFailure {
  const char* Name;
  QJsonObject Data;
  QString Reply;  // empty: no reply
  bool Attached;  // the window has the bar afterwards
};

// The failures in their order. Missing items change nothing; wrong items JSON leaves the window
// with an empty bar whatever the menu held; a malformed description (only ever built into an
// empty menu) leaves none of the items built before it.
TEST_F(MainMenuFunctionsTest, SetItemsFailuresInOrder) {
  const TSetItemsFailure cases[] = {
      {"absent", {}, Failed("Missing menu items"), false},
      {"null", {{"items", QJsonValue::Null}}, Failed("Missing menu items"), false},
      {"empty", {{"items", ""}}, Failed("Missing menu items"), false},
      {"array member", {{"items", QJsonArray{}}}, QString(), false},
      {"object", {{"items", "{}"}}, Failed("Wrong menu items JSON"), true},
      {"number", {{"items", 5}}, Failed("Wrong menu items JSON"), true},
      {"broken",
       {{"items", "[{\"caption\": \"A\", \"id\": 1}"}},
       Failed("Wrong menu items JSON"),
       true},
      {"two arrays", {{"items", "[] []"}}, Failed("Wrong menu items JSON"), true},
      {"no caption",
       {{"items", R"([{"caption": "A", "id": 1}, {"id": 2}])"}},
       Failed("Wrong menu item JSON"),
       true},
      {"no id", {{"items", R"([{"caption": "A"}])"}}, Failed("Wrong menu item JSON"), true},
      {"caption object",
       {{"items", R"([{"caption": {}, "id": 1}])"}},
       Failed("Wrong menu item JSON"),
       true},
      {"element no object", {{"items", R"(["A"])"}}, Failed("Wrong menu item JSON"), true},
      {"items null",
       {{"items", R"([{"caption": "A", "id": 1, "items": null}])"}},
       Failed("Wrong menu item JSON"),
       true},
      {"deep",
       {{"items", R"([{"caption": "A", "id": 1, "items": [{"caption": "B"}]}])"}},
       Failed("Wrong menu item JSON"),
       true},
  };
  for (const TSetItemsFailure& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool malformedItem = c.Reply == Failed("Wrong menu item JSON");
    ASSERT_EQ(SetItems(SetItemsId, "[]"), Succeeded());
    if (!malformedItem) {
      ASSERT_EQ(SetItems(SetItemsId, R"([{"caption": "Old", "id": 1}])"), Succeeded());
    }
    Host.FMenuBar = nullptr;
    EXPECT_EQ(Call(Request(SetItemsId, c.Data)), c.Reply);
    EXPECT_EQ(Host.FMenuBar == Bar(), c.Attached);
    EXPECT_EQ(Structure(Bar()), c.Attached ? "" : "Old#1");
  }
}

// A menu with items keeps them against new items; an empty array clears it for the next.
TEST_F(MainMenuFunctionsTest, AMenuIsReplacedInTwoCalls) {
  ASSERT_EQ(SetItems(SetItemsId, R"([{"caption": "A", "id": 1}])"), Succeeded());
  EXPECT_EQ(SetItems(SetItemsId, R"([{"caption": "B", "id": 2}])"), Succeeded());
  EXPECT_EQ(Structure(Bar()), "A#1");
  EXPECT_EQ(SetItems(SetItemsId, "[]"), Succeeded());
  EXPECT_EQ(Structure(Bar()), "");
  EXPECT_EQ(SetItems(SetItemsId, R"([{"caption": "B", "id": 2}])"), Succeeded());
  EXPECT_EQ(Structure(Bar()), "B#2");
}

// An enabled that is no Boolean, and an image that is no text, end the call without a reply;
// the items before it stay, the item itself with them. Only a caption or an id makes the
// description malformed.
TEST_F(MainMenuFunctionsTest, AnEnabledOrImageOfTheWrongKindEndsTheCallWithoutAReply) {
  for (const char* member :
       {R"("enabled": "maybe")", R"("enabled": "")", R"("enabled": null)", R"("enabled": [true])",
        R"("image": [])", R"("image": ["open.png"])", R"("image": {"a": 1})"}) {
    SCOPED_TRACE(member);
    ASSERT_EQ(SetItems(SetItemsId, "[]"), Succeeded());
    EXPECT_EQ(SetItems(SetItemsId, QStringLiteral(R"([{"caption": "A", "id": 1}, )"
                                                  R"({"caption": "B", "id": 2, %1}, )"
                                                  R"({"caption": "C", "id": 3}])")
                                       .arg(member)),
              QString());
    EXPECT_EQ(Structure(Bar()), "A#1, B#2");
  }
}

struct TUpdateCase {
  const char* Name;
  QJsonObject Data;
  QString Reply;
  QString Structure;
};

TEST_F(MainMenuFunctionsTest, UpdateItemFailuresInOrderAndChanges) {
  EXPECT_EQ(Update({{"id", "1"}}), Failed("No menu items"));
  EXPECT_EQ(Update({{"id", "-1"}}), Failed("Wrong item ID"));
  // The id and the menu answer before the other members are read.
  EXPECT_EQ(Update({{"caption", QJsonArray{"X"}}}), Failed("Missing item ID"));
  EXPECT_EQ(Update({{"id", "x"}, {"enabled", QJsonObject{}}}), Failed("Wrong item ID"));
  EXPECT_EQ(Update({{"id", "1"}, {"image", QJsonArray{}}}), Failed("No menu items"));
  // The same id twice: the first one depth first, a submenu's items before the next top-level
  // item, takes the change.
  ASSERT_EQ(
      SetItems(SetItemsId, R"([{"caption": "A", "id": 5, "items": [{"caption": "S", "id": 9}]},)"
                           R"( {"caption": "B", "id": 9}])"),
      Succeeded());
  const QString built = "A#5[S#9], B#9";
  const TUpdateCase cases[] = {
      {"absent", {{"caption", "X"}}, Failed("Missing item ID"), built},
      {"empty", {{"id", ""}, {"caption", "X"}}, Failed("Missing item ID"), built},
      {"minus one", {{"id", "-1"}}, Failed("Wrong item ID"), built},
      {"no number", {{"id", "x"}}, Failed("Wrong item ID"), built},
      {"fraction", {{"id", 9.5}}, Failed("Wrong item ID"), built},
      {"unknown", {{"id", 77}, {"caption", "X"}}, Succeeded(), built},
      {"nothing to change", {{"id", 9}, {"caption", ""}, {"enabled", ""}}, Succeeded(), built},
      {"caption first match", {{"id", "09"}, {"caption", "T"}}, Succeeded(), "A#5[T#9], B#9"},
      {"enabled", {{"id", 5}, {"enabled", false}}, Succeeded(), "A#5 off[T#9], B#9"},
      {"enabled again", {{"id", 5}, {"enabled", "1"}}, Succeeded(), "A#5[T#9], B#9"},
      {"no Boolean", {{"id", 5}, {"enabled", "no"}}, QString(), "A#5[T#9], B#9"},
      {"caption no text", {{"id", 5}, {"caption", QJsonArray{"X"}}}, QString(), "A#5[T#9], B#9"},
      {"id of no item, image no text",
       {{"id", 77}, {"image", QJsonObject{}}},
       QString(),
       "A#5[T#9], B#9"},
      {"missing image", {{"id", 5}, {"image", "/nonexistent/x.png"}}, Succeeded(), "A#5[T#9], B#9"},
      {"a separator", {{"id", "9"}, {"caption", "-"}}, Succeeded(), "A#5[-], B#9"},
      {"no longer a separator", {{"id", "9"}, {"caption", "U"}}, Succeeded(), "A#5[U#9], B#9"},
  };
  for (const TUpdateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Update(c.Data), c.Reply);
    EXPECT_EQ(Structure(Bar()), c.Structure);
  }
}

// Images from the app's archive (any letter case of the entry's name) or from the path as
// given, named by their count since the last rebuild; updates add further ones.
TEST_F(MainMenuFunctionsTest, ImagesComeFromTheArchiveOrThePath) {
  ASSERT_EQ(Archive.Open(MakeArchive({{"site/img/open.png", PngBytes()}}),
                         Lumetra::Shared::GetArchivePassword()),
            Lumetra::Browser::TAppArchiveResult::Success);
  const QString dir = NewTempDir("images");
  WriteFileBytes(dir + "save.png", PngBytes());
  WriteFileBytes(dir + "empty.png", {});
  WriteFileBytes(dir + "text.png", "no image");
  const QString items =
      QStringLiteral(R"([{"caption": "Open", "id": 1, "image": "SITE/Img/Open.png"},)"
                     R"( {"caption": "Save", "id": 2, "image": "%1save.png"},)"
                     R"( {"caption": "None", "id": 3, "image": "%1empty.png"},)"
                     R"( {"caption": "Gone", "id": 4, "image": "%1gone.png"}])")
          .arg(dir);
  ASSERT_EQ(SetItems(SetItemsId, items), Succeeded());
  EXPECT_EQ(Structure(Bar()), "Open#1 img, Save#2 img, None#3, Gone#4");
  EXPECT_EQ(ImageNames(), (QStringList{"MainMenuImg0", "MainMenuImg1"}));

  EXPECT_EQ(Update({{"id", 3}, {"image", dir + "save.png"}}), Succeeded());
  EXPECT_EQ(ImageNames(), (QStringList{"MainMenuImg0", "MainMenuImg1", "MainMenuImg2"}));
  // Bytes that are no image end the call without a reply.
  EXPECT_EQ(Update({{"id", 4}, {"image", dir + "text.png"}}), QString());
  EXPECT_EQ(Structure(Bar()), "Open#1 img, Save#2 img, None#3 img, Gone#4");

  ASSERT_EQ(SetItems(SetItemsId, "[]"), Succeeded());
  EXPECT_TRUE(ImageNames().isEmpty());
  ASSERT_EQ(SetItems(SetItemsId, items), Succeeded());
  EXPECT_EQ(ImageNames(), (QStringList{"MainMenuImg0", "MainMenuImg1"}));
}

TEST_F(MainMenuFunctionsTest, InTheDesignerOnlyTheNoticeIsShown) {
  SetMode(Module, TMode::Designer);
  EXPECT_EQ(SetItems(SetItemsId, R"([{"caption": "A", "id": 1}])"), QString());
  EXPECT_EQ(Call(Request(UpdateItemId, {{"id", 1}})), QString());
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Calls to kvo.mainMenu.setItems() works only at runtime.");
  EXPECT_EQ(Dialogs.Shown[1].Text, "Calls to kvo.mainMenu.updateItem() works only at runtime.");
  EXPECT_TRUE(Host.Calls.isEmpty());
}

// The bar goes with the module that made it, also off the window showing it.
TEST_F(MainMenuFunctionsTest, TheBarIsFreedWithTheModule) {
  QWidget window;
  auto module = std::make_unique<Lumetra::Browser::TBrowserExternalModule>();
  Wire(*module);
  SetMode(*module, TMode::Runtime);
  Send(*module, Request(SetItemsId, {{"items", R"([{"caption": "A", "id": 1}])"}}));
  ASSERT_EQ(Host.FMenuBar, module->Menus().MainMenuBar());
  QPointer<QMenuBar> bar = Host.FMenuBar;
  bar->setParent(&window);
  module.reset();
  EXPECT_TRUE(bar.isNull());
  EXPECT_TRUE(window.findChildren<QMenuBar*>().isEmpty());
}

}  // namespace
