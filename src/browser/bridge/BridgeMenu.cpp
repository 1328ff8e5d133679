/*
 * Builds a page-scripted menu, either a menu bar or a tray pop-up, from JSON item descriptions,
 * and runs a page script when a leaf item is clicked. SetItems parses the items text, clears the
 * menu and calls BuildMenuItem recursively; each call makes a QAction or a QMenu and sets its tag,
 * caption, enabled state and image. UpdateItem later finds an item through FindMenuItemById and
 * changes it. Answers the page should get go through Call.Fail or Call.Succeed; thrown exceptions
 * end the call without a reply.
 */
#include "browser/bridge/BridgeMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "browser/AppArchive.h"
#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/JsonValue.h"
#include "shared/WholeNumber.h"

namespace Lumetra::Browser {

namespace {

// "true" or "false" in any letter case, or a number: 0 is false, any other true. Anything else
// ends the call without a reply.
bool ReadEnabled(const QString& Text) {
  if (Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool isNumber = false;
  // The C locale always reads '.' as the decimal point, so "0.0" is false, "2" is true and "1,5"
  // throws; infinities and NaN are rejected too.
  const double number = QLocale::c().toDouble(Text, &isNumber);
  if (!isNumber || !std::isfinite(number))
    throw std::runtime_error("enabled is no Boolean: " + Text.toStdString());
  return number != 0;
}

// An id that is no whole number becomes tag 0, so such items share the tag of an item whose id is
// "0".
int TagOf(const QString& Id) { return Shared::ReadInt(Id).value_or(0); }

// A caption "-" makes a separator line. The line carries no text: the styles draw a
// separator's text as a heading beside it.
void SetCaption(QAction* Item, const QString& Caption) {
  // The separator flag is set both ways, so a later caption from UpdateItem can turn a separator
  // back into a text item.
  const bool separator = Caption == QLatin1String("-");
  Item->setSeparator(separator);
  Item->setText(separator ? QString() : Caption);
}

QByteArray ReadImageFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the image " + Path.toStdString() + ": " +
                             file.errorString().toStdString());
  return file.readAll();
}

// The bytes of the image `Reference` names: an entry of the app's archive, a file in the
// program's folder, or the path as given; none when no source has it.
std::optional<QByteArray> FindImage(const TAppArchive* Archive, const QString& Reference) {
  // NotOpen and EntryNotFound fall through to the file lookups; any other archive result throws
  // instead of trying the files.
  if (Archive) {
    QByteArray bytes;
    switch (Archive->Extract(Reference, bytes)) {
      case TAppArchiveResult::Success:
        return bytes;
      case TAppArchiveResult::NotOpen:
      case TAppArchiveResult::EntryNotFound:
        break;
      default:
        throw std::runtime_error("cannot read the image " + Reference.toStdString() +
                                 " from the app's archive");
    }
  }
  // A relative reference such as "icons/a.png" is tried first under the program's folder, then
  // against the current directory.
  for (const QString& path :
       {QCoreApplication::applicationDirPath() + QLatin1Char('/') + Reference, Reference}) {
    // A path that is a file but cannot be opened throws rather than falling back to the next
    // candidate.
    if (QFileInfo(path).isFile()) return ReadImageFile(path);
  }
  return std::nullopt;
}

}  // namespace

TBridgeMenu::TBridgeMenu(QWidget* Menu, QString ImagePrefix, QString ClickHook,
                         std::function<void(const QString& Script)> RunScript)
    : FMenu(Menu),
      FImagePrefix(std::move(ImagePrefix)),
      FClickHook(std::move(ClickHook)),
      FRunScript(std::move(RunScript)) {}

// With ClickHook "menuClick" and tag 7 this gives kvo.events.menuClick("7"); the tag is passed as
// quoted decimal text.
QString TBridgeMenu::ClickScript(int Tag) const {
  return QStringLiteral("kvo.events.%1(\"%2\");").arg(FClickHook).arg(Tag);
}

void TBridgeMenu::Clear() {
  if (!FMenu) return;
  // actions() returns a copy, so removing actions inside the loop does not disturb the iteration.
  for (QAction* item : FMenu->actions()) {
    FMenu->removeAction(item);
    if (QMenu* subMenu = item->menu()) {
      delete subMenu;  // with its own items and the action that opens it
    } else {
      delete item;
    }
  }
}

TBridgeAnswer TBridgeMenu::SetItems(TBridgeCall& Call, const std::function<void()>& OnItemsGiven) {
  const QString itemsText = Call.Text(u"items");
  // An empty text fails before OnItemsGiven runs.
  if (itemsText.isEmpty()) return Call.Fail(QStringLiteral("Missing menu items"));
  if (OnItemsGiven) OnItemsGiven();
  if (!FMenu) throw std::runtime_error("the menu is gone");
  const std::optional<Shared::TJsonValue> items = Shared::TJsonValue::Parse(itemsText);
  if (!items || !items->IsArray()) {
    Clear();
    return Call.Fail(QStringLiteral("Wrong menu items JSON"));
  }
  // A menu that already has items ignores a non-empty array and still answers true; an empty array
  // falls through and leaves the menu empty.
  if (!FMenu->actions().isEmpty() && !items->Elements().empty())
    return Call.Succeed(TBridgeReply::BooleanResult(true));
  Clear();
  // Emptying the list first makes image names start again at the prefix followed by 0.
  FImages.clear();
  for (const Shared::TJsonValue& description : items->Elements()) {
    // On a malformed description Clear removes the items built so far; an exception thrown while
    // building skips this and keeps them.
    if (!BuildMenuItem(Call, description, FMenu)) {
      Clear();
      return Call.Fail(QStringLiteral("Wrong menu item JSON"));
    }
  }
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

bool TBridgeMenu::BuildMenuItem(const TBridgeCall& Call, const Shared::TJsonValue& Description,
                                QWidget* Parent) {
  const Shared::TJsonValue* captionValue = Description.Member(u"caption");
  const Shared::TJsonValue* idValue = Description.Member(u"id");
  const std::optional<QString> caption = captionValue ? captionValue->ScalarText() : std::nullopt;
  const std::optional<QString> id = idValue ? idValue->ScalarText() : std::nullopt;
  if (!Description.IsObject() || !caption || !id) return false;

  const Shared::TJsonValue* subItems = Description.Member(u"items");
  // Any "items" member, whatever its type, makes a submenu; a non-array is caught only below,
  // after the item is already added.
  QMenu* subMenu = subItems ? new QMenu(Parent) : nullptr;
  QAction* item = subMenu ? subMenu->menuAction() : new QAction(Parent);
  // Adding before the sub-items are built keeps every level in description order.
  Parent->addAction(item);
  const int tag = TagOf(*id);
  item->setData(tag);
  SetCaption(item, *caption);
  if (const Shared::TJsonValue* enabled = Description.Member(u"enabled"))
    item->setEnabled(ReadEnabled(enabled->ScalarText().value_or(QString())));
  if (const Shared::TJsonValue* image = Description.Member(u"image")) {
    // Only the caption and the id make a description malformed: an image that is no text
    // fails as any member read as a text does, without a reply.
    const std::optional<QString> reference = image->ScalarText();
    if (!reference && !image->IsNull()) throw TBridgeMemberError(u"image");
    if (reference) SetItemImage(Call, item, *reference);
  }
  if (!subMenu) {
    // Only leaf items report clicks; the connection has `item` as its context, so it ends when the
    // item is deleted.
    QObject::connect(item, &QAction::triggered, item, [this, tag] {
      if (FRunScript) FRunScript(ClickScript(tag));
    });
    return true;
  }
  if (!subItems->IsArray()) return false;
  for (const Shared::TJsonValue& subItem : subItems->Elements()) {
    if (!BuildMenuItem(Call, subItem, subMenu)) return false;
  }
  return true;
}

void TBridgeMenu::SetItemImage(const TBridgeCall& Call, QAction* Item, const QString& Reference) {
  if (Reference.isEmpty()) return;
  const std::optional<QByteArray> bytes = FindImage(Call.Archive(), Reference);
  if (!bytes || bytes->isEmpty()) return;
  QPixmap pixmap;
  if (!pixmap.loadFromData(*bytes))
    throw std::runtime_error("the image " + Reference.toStdString() + " is no image");
  // The name counts the images before this one: the third image gets the prefix followed by "2".
  const QString name = FImagePrefix + QString::number(FImages.size());
  FImages.append({name, QIcon(pixmap)});
  Item->setIcon(FImages.last().second);
}

QAction* TBridgeMenu::FindMenuItemById(int Tag) const {
  if (!FMenu) return nullptr;
  // Wrapped in std::function so the lambda can call itself for nested submenus.
  const std::function<QAction*(const QList<QAction*>&)> find =
      [&](const QList<QAction*>& Items) -> QAction* {
    for (QAction* item : Items) {
      if (item->data().toInt() == Tag) return item;
      if (item->menu()) {
        if (QAction* found = find(item->menu()->actions())) return found;
      }
    }
    return nullptr;
  };
  return find(FMenu->actions());
}

TBridgeAnswer TBridgeMenu::UpdateItem(TBridgeCall& Call) {
  // The id and the menu answer first; the other members are read only then.
  const QString id = Call.Text(u"id");
  if (id.isEmpty()) return Call.Fail(QStringLiteral("Missing item ID"));
  const std::optional<int> tag = Shared::ReadInt(id);
  // -1 and any non-numeric id are rejected before the menu is checked.
  if (!tag || *tag == -1) return Call.Fail(QStringLiteral("Wrong item ID"));
  if (!FMenu || FMenu->actions().isEmpty()) return Call.Fail(QStringLiteral("No menu items"));
  const QString caption = Call.Text(u"caption");
  const QString enabled = Call.Text(u"enabled");
  const QString image = Call.Text(u"image");
  // An id that matches no item changes nothing, yet the call still answers true.
  if (QAction* item = FindMenuItemById(*tag)) {
    if (!caption.isEmpty()) SetCaption(item, caption);
    if (!enabled.isEmpty()) item->setEnabled(ReadEnabled(enabled));
    if (!image.isEmpty()) SetItemImage(Call, item, image);
  }
  return Call.Succeed(TBridgeReply::BooleanResult(true));
}

}  // namespace Lumetra::Browser
