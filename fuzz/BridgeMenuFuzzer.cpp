// Menu descriptions of the bridge: a hostile description of items (what a page hands to
// mainMenu.setItems and trayMenu.setItems) and a hostile change of one item (updateItem), sent
// as a page sends them to a module in runtime mode. Each call is answered at most once; a
// description the menu bar took holds exactly the items it describes (captions, separators,
// tags read from the ids, sub-menus, the Boolean enabled texts), a click on each item that can
// be clicked asks the page's hook with that item's tag, and an update that was taken changed
// the first item with its id as it says.
//
// Input: the items text, optionally followed by a NUL and the `data` object of an updateItem.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "BridgeFuzzBench.h"
#include "PlainReaders.h"
#include "browser/bridge/BridgeMenus.h"
#include "shared/StrUtils.h"

using namespace Lumetra;

namespace {

using Shared::TJsonValue;

// Whether `Actions` are the items `Descriptions` describe, and a click on each that can be
// clicked runs its hook.
void CheckItems(Browser::TBrowserExternalModule& Module, const QList<QAction*>& Actions,
                const std::vector<TJsonValue>& Descriptions) {
  Fuzz::Check(Actions.size() == qsizetype(Descriptions.size()),
              "the menu holds another number of items than described");
  for (qsizetype i = 0; i < Actions.size(); ++i) {
    QAction* item = Actions[i];
    const TJsonValue& description = Descriptions[size_t(i)];
    const QString caption = description.Member(u"caption")->ScalarText().value_or(QString());
    const int tag = Fuzz::PlainWholeNumber(*description.Member(u"id")->ScalarText()).value_or(0);
    const bool separator = caption == QLatin1String("-");
    Fuzz::Check(item->isSeparator() == separator &&
                    item->text() == (separator ? QString() : caption) &&
                    item->data().toInt() == tag,
                "an item differs from its description");
    if (const TJsonValue* enabled = description.Member(u"enabled")) {
      const QString text = enabled->ScalarText().value_or(QString()).toLower();
      if (text == QLatin1String("true") || text == QLatin1String("false"))
        Fuzz::Check(item->isEnabled() == (text == QLatin1String("true")),
                    "an item's enabled state differs from its description");
    }
    const TJsonValue* subItems = description.Member(u"items");
    Fuzz::Check((item->menu() != nullptr) == (subItems != nullptr),
                "an item has a sub-menu exactly when it describes sub-items");
    if (subItems) {
      CheckItems(Module, item->menu()->actions(), subItems->Elements());
    } else if (item->isEnabled() && !separator) {
      QStringList scripts;
      Module.ExecuteScript = [&scripts](const QString& Script) { scripts << Script; };
      item->trigger();
      Module.ExecuteScript = {};
      Fuzz::Check(
          scripts ==
              QStringList{QStringLiteral("kvo.events.onMainMenuItemClick(\"%1\");").arg(tag)},
          "a click on an item does not report its tag");
    }
  }
}

// The first item tagged `Tag` below `Items`, depth first.
QAction* FirstTagged(const QList<QAction*>& Items, int Tag) {
  for (QAction* item : Items) {
    if (item->data().toInt() == Tag) return item;
    if (item->menu())
      if (QAction* found = FirstTagged(item->menu()->actions(), Tag)) return found;
  }
  return nullptr;
}

// After an updateItem that succeeded: the first item with its id took its non-empty caption
// and its Boolean enabled text.
void CheckUpdate(const QList<QAction*>& Items, const Browser::TBridgeRequest& Update) {
  const std::optional<int> tag = Fuzz::PlainWholeNumber(*Update.MemberText(u"id"));
  Fuzz::Check(tag && *tag != -1, "an update without a whole-number id was taken");
  QAction* item = FirstTagged(Items, *tag);
  if (!item) return;
  const QString caption = Update.MemberText(u"caption").value_or(QString());
  if (!caption.isEmpty())
    Fuzz::Check(item->isSeparator() == (caption == QLatin1String("-")) &&
                    (item->isSeparator() || item->text() == caption),
                "an updated item does not show its new caption");
  const QString enabled = Update.MemberText(u"enabled").value_or(QString()).toLower();
  if (enabled == QLatin1String("true") || enabled == QLatin1String("false"))
    Fuzz::Check(item->isEnabled() == (enabled == QLatin1String("true")),
                "an updated item's enabled state differs from the update");
}

QString Request(int Id, const QString& Uuid, const QString& Data) {
  return QStringLiteral(R"({"id": %1, "uuid": "%2", "data": %3})").arg(Id).arg(Uuid, Data);
}

QString ItemsData(const QString& Items) {
  return QStringLiteral(R"({"items": %1})").arg(Shared::TStrUtils::StringToJsonString(Items));
}

void WriteSeeds(const QDir& Folder) {
  // The items, and the change of one item when there is one.
  const char* const cases[][2] = {
      {R"([{"caption": "File", "id": "1", "items": [{"caption": "Open", "id": "2"}]}, )"
       R"({"caption": "Help", "id": 3}])",
       nullptr},
      {R"([{"caption": "&Edit", "id": "007", "enabled": "false", "items": [{"caption": "-", )"
       R"("id": "0"}, {"caption": "Cut", "id": "-5", "enabled": 1, "image": null}]}])",
       R"({"id": "-5", "enabled": "false"})"},
      {"[]", nullptr},
      {R"([{"caption": "A", "id": "9"}])", R"({"id": "9", "caption": "B", "enabled": "true"})"},
      {R"([{"caption": "A", "id": "x", "items": {}}])", nullptr},
      {R"([{"caption": 5, "id": 1.5, "enabled": "maybe"}])", R"({"id": 1.5})"},
      {R"([{"caption": "A", "id": "1", "image": "missing.png"}])", R"({"id": "-1"})"},
  };
  int n = 0;
  for (const auto& [items, update] : cases) {
    QByteArray seed(items);
    if (update) seed += '\0' + QByteArray(update);
    Fuzz::WriteSeed(Folder, QStringLiteral("case%1").arg(n++), seed);
  }
}

}  // namespace

LUMETRA_FUZZ_WIDGET_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16 * 1024) return 0;
  const QByteArray bytes = Fuzz::Bytes(Data, Size);
  const Fuzz::TTwoTexts texts = Fuzz::SplitAtNul(bytes);
  const QString& items = texts.First;
  const QString update = texts.Second.value_or(QString());

  QStringList messages{Request(12001, QStringLiteral("main"), ItemsData(items)),
                       Request(14003, QStringLiteral("tray"), ItemsData(items)),
                       Request(14001, QStringLiteral("show"), QStringLiteral("{}"))};
  if (!update.isEmpty()) {
    messages << Request(12002, QStringLiteral("main-update"), update)
             << Request(14004, QStringLiteral("tray-update"), update);
  }
  for (const QString& message : messages)
    if (!Fuzz::TBridgeFuzzBench::StaysInFolder(message)) return 0;

  const std::optional<TJsonValue> described = TJsonValue::Parse(items);
  static Fuzz::TBridgeFuzzBench bench;
  bench.Dispatch(Fuzz::TBridgeFuzzBench::TMode::Runtime, messages, {},
                 [&described](Browser::TBrowserExternalModule& Module,
                              const Fuzz::TBridgeFuzzBench::TOutcome& Outcome) {
                   if (!Outcome.Request || Outcome.Replies.empty()) return;
                   const std::optional<TJsonValue> reply =
                       TJsonValue::Parse(Outcome.Replies.front());
                   if (!reply->Member(u"success")->BooleanValue()) return;
                   QMenuBar* bar = Module.Menus().MainMenuBar();
                   if (Outcome.Request->Uuid() == QLatin1String("main")) {
                     Fuzz::Check(bar && described && described->IsArray(),
                                 "items that are no array were taken");
                     CheckItems(Module, bar->actions(), described->Elements());
                   } else if (Outcome.Request->Uuid() == QLatin1String("main-update")) {
                     CheckUpdate(bar->actions(), *Outcome.Request);
                   }
                 });
  return 0;
}
