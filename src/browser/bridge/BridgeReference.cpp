/*
 * Builds the bridge reference as one list of blocks (headings, paragraphs, lists, tables, code)
 * from the function table in TBridgeFunctions and from the kvo.events hooks read out of the page
 * script. It then renders that same list either as Markdown or as an HTML page. Document()
 * assembles the sections in a fixed order, and Markdown() and Html() each build it afresh and map
 * every block through MarkdownBlock or HtmlBlock. Block texts hold Markdown inline text, which
 * InlineHtml converts for the HTML side. Link targets and heading ids both come from Anchor, so a
 * link resolves in either form.
 */
#include "browser/bridge/BridgeReference.h"

#include <QRegularExpression>
#include <QStringList>
#include <string_view>

#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeScript.h"
#include "shared/StrUtils.h"

namespace Lumetra::Browser {

namespace {

QString ToQString(std::string_view Text) {
  // The view's length is passed along, so the bytes need no terminating zero.
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// --- The document: a few kinds of block, rendered as Markdown or as HTML ---

enum class TBlockKind { Heading, Paragraph, List, Table, Code };

// Texts are Markdown inline text (`code` spans and [links](#anchor)), except a heading's and a
// code block's, which are plain.
struct TBlock {
  TBlockKind Kind = TBlockKind::Paragraph;
  int Level = 0;            // a heading's, 1 to 3
  QString Text;             // a heading, a paragraph or a code block
  QStringList Items;        // a list's items
  QList<QStringList> Rows;  // a table's rows, the header first
};

using TDocument = QList<TBlock>;

// Aggregate initialisation in field order (Kind, Level, Text, Items, Rows). Each maker fills only
// the fields its kind is rendered from and leaves the others empty.
TBlock Heading(int Level, const QString& Text) {
  return {TBlockKind::Heading, Level, Text, {}, {}};
}
TBlock Paragraph(const QString& Text) { return {TBlockKind::Paragraph, 0, Text, {}, {}}; }
TBlock List(const QStringList& Items) { return {TBlockKind::List, 0, {}, Items, {}}; }
TBlock Table(const QList<QStringList>& Rows) { return {TBlockKind::Table, 0, {}, {}, Rows}; }
TBlock CodeBlock(const QString& Text) { return {TBlockKind::Code, 0, Text, {}, {}}; }

// The text goes between backticks as it is, with no escaping; InlineHtml later turns each backtick
// pair into a code element.
QString CodeSpan(const QString& Text) { return QLatin1Char('`') + Text + QLatin1Char('`'); }
QString CodeSpan(std::string_view Text) { return CodeSpan(ToQString(Text)); }
QString Link(const QString& Text, const QString& Heading) {
  // The target is the anchor of the heading text, which is also the id HtmlBlock gives that
  // heading. For example, Link("`files.fileExists`", "kvo.files.fileExists") gives
  // "[`files.fileExists`](#kvofilesfileexists)".
  return QStringLiteral("[%1](#%2)").arg(Text, TBridgeReference::Anchor(Heading));
}

// --- What the reference says besides the table ---

// When the host calls each hook of kvo.events.
struct TEventWords {
  // Views of string literals, which lets the whole table below be constexpr.
  std::string_view Name;
  std::string_view Description;
};

// Events() attaches these words to the script's hooks by name. A hook in the script with no entry
// here gets an empty Description, and an entry whose hook the script lacks is never shown.
constexpr TEventWords EventWords[] = {
    {"onCloseQuery",
     "The user closes a compiled app's window (its close button, the window manager). The window "
     "stays open while the page decides: a hook that runs to its end keeps it open until the "
     "page calls `kvo.app.close()`, which closes it at once; a hook that throws, one that has not "
     "ended within 3 seconds, and any document on top that is not the app's own let the window "
     "close. The default closes the app."},
    {"onMainMenuItemClick",
     "A leaf item of the menu bar (`mainMenu.setItems`) is clicked; `itemId` is the item's id as "
     "a text of decimal digits (an id `\"007\"` reports `\"7\"`)."},
    {"onTrayMenuItemClick",
     "A leaf item of the tray icon's menu (`trayMenu.setItems`) is clicked; `itemId` as for the "
     "menu bar."},
    {"onTrayIconClick",
     "The tray icon (`trayMenu.showIcon`) is clicked with the left button; the right button "
     "opens its menu."},
    {"onNotificationClick",
     "A notification of `system.notification` is clicked, in the preview as well; `notifName` "
     "is the `name` it was shown with."},
};

QString EventDescription(const QString& Name) {
  // Linear search; the first entry with an equal name wins, and no match gives an empty string.
  for (const TEventWords& words : EventWords) {
    if (Name == ToQString(words.Name)) return ToQString(words.Description);
  }
  return {};
}

// Used both as the level-1 heading and, escaped, as the HTML page's title.
QString Title() { return QStringLiteral("The window.kvo bridge"); }

QString TopLevelSummary() { return QStringLiteral("The two functions directly on `window.kvo`."); }

// --- One function ---

QString MemberList(const TBridgeFunction& Function) {
  QStringList names;
  for (const TBridgeMember& member : Function.Members) {
    // Members whose Empty() is true are left out here, in Details and in the overview table alike.
    if (!member.Empty()) names << ToQString(member.Name);
  }
  return names.join(QStringLiteral(", "));
}

// "kvo.window.setSize({top, left, width, height})", "kvo.hello()".
QString Signature(const TBridgeFunction& Function) {
  // With no members the call is written "kvo.hello()" rather than "kvo.hello({})".
  const QString members = MemberList(Function);
  return QStringLiteral("kvo.") + TBridgeFunctions::Path(Function) + QLatin1Char('(') +
         (members.isEmpty() ? QString() : QLatin1Char('{') + members + QLatin1Char('}')) +
         QLatin1Char(')');
}

QString FunctionHeading(const TBridgeFunction& Function) {
  // Serves both as the level-3 heading text and as the link target for it, so the overview table
  // and the never-reply list link to the same anchor this produces.
  return QStringLiteral("kvo.") + TBridgeFunctions::Path(Function);
}

// A default as the page would write it: the Booleans as they are, any other text as a string.
QString DefaultValue(std::string_view Default) {
  // Only the exact words true and false stay bare. Any other default, a number included, goes
  // through StringToJsonString and is shown as a string, matching the rule that members are read
  // as texts.
  if (Default == "true" || Default == "false") return CodeSpan(Default);
  return CodeSpan(Shared::TStrUtils::StringToJsonString(ToQString(Default)));
}

QString MemberWords(const TBridgeMember& Member) {
  const QString name = CodeSpan(Member.Name);
  // Required and Current return at once; Optional breaks out and falls to the line that shows the
  // member's default value.
  switch (Member.Rule) {
    case TBridgeMemberRule::Required:
      return name + QStringLiteral(" (required)");
    case TBridgeMemberRule::Current:
      return name + QStringLiteral(" (default: the current value)");
    case TBridgeMemberRule::Optional:
      break;
  }
  return name + QStringLiteral(" (default ") + DefaultValue(Member.Default) + QLatin1Char(')');
}

QStringList Details(const TBridgeFunction& Function) {
  const TBridgeFunctionDoc& doc = Function.Doc;
  // The items come in this order: Members, Answers, then Fails with and No reply only when there
  // is something to say, then Runtime only and Identifier.
  QStringList items;
  QStringList members;
  for (const TBridgeMember& member : Function.Members) {
    if (!member.Empty()) members << MemberWords(member);
  }
  items << QStringLiteral("Members: ") +
               (members.isEmpty() ? QStringLiteral("none") : members.join(QStringLiteral(", ")));
  // NoReply takes precedence: doc.Returns is not shown at all for such a function.
  items << QStringLiteral("Answers: ") +
               (doc.NoReply ? QStringLiteral("never: the promise stays pending by design, the "
                                             "function acts all the same")
                            : ToQString(doc.Returns));
  if (!doc.Fails.empty()) items << QStringLiteral("Fails with: ") + ToQString(doc.Fails);
  // No reply merges the function's own Unanswered text with the preview case of a runtime-only
  // function, joined by "; ". The item is dropped when neither applies.
  QStringList unanswered;
  if (!doc.Unanswered.empty()) unanswered << ToQString(doc.Unanswered);
  if (Function.RuntimeOnly)
    unanswered << QStringLiteral("in the designer's preview, which shows \"") +
                      TBridgeFunctions::RuntimeOnlyNotice(Function) + QStringLiteral("\" instead");
  if (!unanswered.isEmpty())
    items << QStringLiteral("No reply: ") + unanswered.join(QStringLiteral("; "));
  items << QStringLiteral("Runtime only: ") +
               (Function.RuntimeOnly ? QStringLiteral("yes") : QStringLiteral("no"));
  // The number kvo.call takes as its first argument.
  items << QStringLiteral("Identifier: ") + QString::number(Function.IdNumber());
  return items;
}

void AddFunction(TDocument& Document, const TBridgeFunction& Function) {
  // Each function becomes four blocks: a level-3 heading (the target of links to it), its
  // signature, its summary and the details list.
  Document << Heading(3, FunctionHeading(Function)) << Paragraph(CodeSpan(Signature(Function)))
           << Paragraph(ToQString(Function.Doc.Summary)) << List(Details(Function));
}

// --- The whole document ---

QList<const TBridgeFunction*> FunctionsOf(std::string_view Group) {
  QList<const TBridgeFunction*> functions;
  // Keeps the order of All(). An empty Group selects the functions that sit directly on
  // window.kvo.
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    if (function.Group == Group) functions << &function;
  }
  return functions;
}

// The groups in the page object's order, the functions directly on window.kvo first.
QList<TBridgeGroup> GroupsInOrder() {
  // An unnamed group is put first so that the top-level functions (empty Group) lead. Its empty
  // summary is why AddGroups uses TopLevelSummary for it.
  QList<TBridgeGroup> groups{{"", {}}};
  for (const TBridgeGroup& group : TBridgeFunctions::Groups()) groups << group;
  return groups;
}

QString GroupHeading(std::string_view Group) {
  // "" gives "kvo", and "files" gives "kvo.files".
  return Group.empty() ? QStringLiteral("kvo") : QStringLiteral("kvo.") + ToQString(Group);
}

void AddIntroduction(TDocument& Document) {
  Document
      << Heading(1, Title())
      << Paragraph(QStringLiteral(
             "Every page of an app finds `window.kvo` ready before its own scripts run, in the "
             "compiled app and in the designer's preview. Its functions reach the user's "
             "machine: files and folders, dialogs, the window, menus and the tray, the registry, "
             "programs and commands. Only the app's own pages get answers: the pages served from "
             "the app's files under `kvo-app://app`. A page or frame of another origin has no "
             "`window.kvo`."));
}

void AddCalling(TDocument& Document) {
  QStringList neverReply;
  // Collected in the order of All(), each as a code-span link to its function's section.
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    if (function.Doc.NoReply)
      neverReply << Link(CodeSpan(TBridgeFunctions::Path(function)), FunctionHeading(function));
  }
  // The sample notice in the runtime-only item is made for WindowSetSize, and Find's result is
  // dereferenced, so that id has to be in the table.
  Document
      << Heading(2, QStringLiteral("Calling a function"))
      << CodeBlock(QStringLiteral(
             "const there = await kvo.files.fileExists({filePath: \"data/notes.txt\"});\n"
             "kvo.files.writeTextFile({filePath: \"data/notes.txt\", contents: \"Hello\"})\n"
             "  .then(() => console.log(\"written\"))\n"
             "  .catch((reason) => console.log(\"not written: \" + reason));"))
      << List(
             {QStringLiteral(
                  "Every function returns a promise. It resolves with the function's answer (a "
                  "text, `true` or `false`, an array of texts, or an object) and is rejected with "
                  "a text that tells why the call failed (\"Fails with\" below)."),
              QStringLiteral(
                  "A function with members takes one object holding them; one without takes no "
                  "argument. Give a function with members an object, `{}` at least: without one "
                  "the request carries no data, the host drops it and the promise never "
                  "settles."),
              QStringLiteral(
                  "Members are read as texts: a string as it is, a number as written (`640`, "
                  "`1.5`), `true` and `false` as those words. An absent or `null` member takes "
                  "its default. A required member that is absent, `null` or empty makes the call "
                  "fail with its \"Missing ...\" text."),
              QStringLiteral(
                  "A member given as an array or an object where a text is read ends the call "
                  "without a reply, unless the function says otherwise; so does a failure inside "
                  "a function that it does not answer itself (\"No reply\" below). The host logs "
                  "these as warnings (logging category `lumetra.bridge`)."),
              QStringLiteral("Some functions never reply by design: ") +
                  neverReply.join(QStringLiteral(", ")) +
                  QStringLiteral(". They act, but their promises stay pending: do not wait for "
                                 "them."),
              QStringLiteral(
                  "Runtime-only functions act only in a compiled app. In the designer's preview "
                  "they show a notice instead (\"%1\", with their own name) and never reply; "
                  "`kvo.isRuntime()` tells the two apart. The other functions act in the preview "
                  "as well, for the designer's own process and window.")
                  .arg(TBridgeFunctions::RuntimeOnlyNotice(
                      *TBridgeFunctions::Find(TBridgeFunctionId::WindowSetSize))),
              QStringLiteral(
                  "The host answers calls in any order, and the page matches each answer to its "
                  "call. A dialog is modal, and the page's other calls are answered while it is "
                  "open; `shell.command` is the exception: nothing else is answered until its "
                  "command has ended."),
              QStringLiteral(
                  "An answer goes only to the document that asked: once the page has gone (a "
                  "navigation or a reload) it is dropped."),
              QStringLiteral(
                  "`kvo.call(id, data)` is what every function calls: `kvo.files.fileExists(args)` "
                  "is `kvo.call(30001, args)`; each function's identifier is given below.")})
      << Heading(2, QStringLiteral("Paths"))
      << Paragraph(QStringLiteral(
             "The `files` and `folders` functions and `base64.decodeToFile` take a path beginning "
             "with `/` as it is; any other path lies below the app's folder, with every `\\` read "
             "as `/` (`\"data/notes.txt\"`, or `\"data\\\\notes.txt\"` in a script). Nothing "
             "else is changed: `..` steps go to the file system as they are, so a page may name "
             "any path. The app's folder is the folder of the compiled program, or in the "
             "designer's preview the folder of the app's start page. Other functions say how "
             "they take their paths."));
}

void AddMenuItems(TDocument& Document) {
  Document
      << Heading(2, QStringLiteral("Menu items"))
      << Paragraph(QStringLiteral(
             "The `items` of `mainMenu.setItems` and `trayMenu.setItems` is the JSON text of an "
             "array of item descriptions:"))
      << CodeBlock(QStringLiteral("kvo.mainMenu.setItems({items: JSON.stringify([\n"
                                  "  {caption: \"&File\", id: 1, items: [\n"
                                  "    {caption: \"Open\", id: 2},\n"
                                  "    {caption: \"-\", id: 0},\n"
                                  "    {caption: \"Quit\", id: 3}\n"
                                  "  ]}\n"
                                  "])});\n"
                                  "kvo.events.onMainMenuItemClick = function (itemId) {\n"
                                  "  if (itemId === \"3\") kvo.app.close();\n"
                                  "};"))
      << Table(
             {{QStringLiteral("member"), QStringLiteral("meaning")},
              {QStringLiteral("`caption`"),
               QStringLiteral("required: the item's text (a string, a number or a Boolean); `-` "
                              "makes a separator line, `&` marks the next letter as the access "
                              "key")},
              {QStringLiteral("`id`"),
               QStringLiteral("required: the item's identifier, read as a whole number (0 when it "
                              "is none); clicks report it, `updateItem` finds the item by it")},
              {QStringLiteral("`enabled`"),
               QStringLiteral("`true` or `false` in any letter case, or a number (0 is false); "
                              "absent: enabled")},
              {QStringLiteral("`image`"),
               QStringLiteral("an image (PNG, among others): a file of the compiled app by its "
                              "whole name there (the app folder's name in lower case, `/`, the "
                              "file's path in the folder: `\"myapp/icons/open.png\"`), else a "
                              "file of that name in the program's folder, else the path as given; "
                              "nothing found shows no image")},
              {QStringLiteral("`items`"),
               QStringLiteral("an array of sub-item descriptions: the item opens a submenu and "
                              "reports no click; absent, the item is a leaf whose click calls the "
                              "menu's event")}})
      << Paragraph(QStringLiteral(
             "A click on a leaf item calls `kvo.events.onMainMenuItemClick(itemId)` or "
             "`kvo.events.onTrayMenuItemClick(itemId)` with the item's id as a text of decimal "
             "digits."));
}

void AddEvents(TDocument& Document) {
  // Row 0 is the header: both renderers treat the first row of a table as its header.
  QList<QStringList> rows{{QStringLiteral("hook"), QStringLiteral("parameter"),
                           QStringLiteral("called when"), QStringLiteral("default")}};
  // In the script's order. An empty parameter shows "none" and an empty default body shows
  // "nothing".
  for (const TBridgeReference::TEvent& event : TBridgeReference::Events()) {
    rows << QStringList{
        CodeSpan(event.Name),
        event.Parameter.isEmpty() ? QStringLiteral("none") : CodeSpan(event.Parameter),
        event.Description,
        event.Default.isEmpty() ? QStringLiteral("nothing") : CodeSpan(event.Default)};
  }
  Document << Heading(2, QStringLiteral("Events"))
           << Paragraph(QStringLiteral(
                  "The host calls these members of `kvo.events` when something happens outside "
                  "the page, in the app's own document shown at that moment. A page sets its own "
                  "by assigning a function: `kvo.events.onTrayIconClick = function () { "
                  "kvo.window.setState(\"normal\"); };`."))
           << Table(rows);
}

void AddOverview(TDocument& Document) {
  QList<QStringList> rows{{QStringLiteral("function"), QStringLiteral("members"),
                           QStringLiteral("runtime only"), QStringLiteral("identifier")}};
  // One row per function, group by group, in the same order AddGroups writes the sections, each
  // name linking to its section.
  for (const TBridgeGroup& group : GroupsInOrder()) {
    for (const TBridgeFunction* function : FunctionsOf(group.Name)) {
      QStringList members;
      for (const TBridgeMember& member : function->Members) {
        if (!member.Empty()) members << CodeSpan(member.Name);
      }
      rows << QStringList{Link(FunctionHeading(*function), FunctionHeading(*function)),
                          members.join(QStringLiteral(", ")),
                          function->RuntimeOnly ? QStringLiteral("yes") : QStringLiteral("no"),
                          QString::number(function->IdNumber())};
    }
  }
  // The count comes from All(), while the rows come only from the groups GroupsInOrder yields. A
  // function appears in the table only when its Group is empty or named in Groups().
  Document << Heading(2, QStringLiteral("Functions"))
           << Paragraph(
                  QStringLiteral("All %1 functions, by group:").arg(TBridgeFunctions::All().size()))
           << Table(rows);
}

void AddGroups(TDocument& Document) {
  for (const TBridgeGroup& group : GroupsInOrder()) {
    // A level-2 section per group, followed by that group's function sections.
    Document << Heading(2, GroupHeading(group.Name))
             << Paragraph(group.Name.empty() ? TopLevelSummary() : ToQString(group.Summary));
    for (const TBridgeFunction* function : FunctionsOf(group.Name))
      AddFunction(Document, *function);
  }
}

TDocument Document() {
  // Built afresh on every call, and the sections always come in this order. Markdown() and Html()
  // each build their own copy.
  TDocument document;
  AddIntroduction(document);
  AddCalling(document);
  AddMenuItems(document);
  AddEvents(document);
  AddOverview(document);
  AddGroups(document);
  return document;
}

// --- Markdown ---

QString MarkdownCell(QString Text) { return Text.replace(QLatin1Char('|'), QStringLiteral("\\|")); }

// Each cell's pipes are escaped so they do not split columns: the cell a|b becomes a\|b, and the
// row is written as "| a\|b | c |".
QString MarkdownRow(const QStringList& Cells) {
  QStringList cells;
  for (const QString& cell : Cells) cells << MarkdownCell(cell);
  return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

// Each rendered block ends with a newline. Markdown() joins the blocks with one more newline,
// which leaves a blank line between blocks.
QString MarkdownBlock(const TBlock& Block) {
  switch (Block.Kind) {
    case TBlockKind::Heading:
      // The level gives the count of hash marks, so level 3 is written "###
      // kvo.files.writeTextFile".
      return QString(Block.Level, QLatin1Char('#')) + QLatin1Char(' ') + Block.Text +
             QLatin1Char('\n');
    case TBlockKind::Paragraph:
      return Block.Text + QLatin1Char('\n');
    case TBlockKind::List: {
      QString text;
      for (const QString& item : Block.Items)
        text += QStringLiteral("- ") + item + QLatin1Char('\n');
      return text;
    }
    case TBlockKind::Table: {
      // value(0) gives an empty list for a table without rows, which renders as an empty header
      // row. The separator has one "---|" per header cell, so four columns give
      // "|---|---|---|---|".
      QString text = MarkdownRow(Block.Rows.value(0));
      text += QLatin1Char('|') + QStringLiteral("---|").repeated(Block.Rows.value(0).size()) +
              QLatin1Char('\n');
      for (qsizetype row = 1; row < Block.Rows.size(); ++row) text += MarkdownRow(Block.Rows[row]);
      return text;
    }
    case TBlockKind::Code:
      // The fence is tagged js, since every code block here is page script.
      return QStringLiteral("```js\n") + Block.Text + QStringLiteral("\n```\n");
  }
  return {};
}

// --- HTML ---

QString Escaped(const QString& Text) { return Text.toHtmlEscaped(); }

// Markdown inline text as HTML: `code` spans and [links](#anchor); everything else escaped.
QString InlineHtml(const QString& Text) {
  // Matches [text](target), where text holds no ] and target holds no ) or whitespace. It is
  // compiled once and shared across calls.
  static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(([^)\s]+)\))"));
  QString html;
  qsizetype at = 0;
  // The text is scanned one character at a time. A code span is tried before a link, so a [ inside
  // backticks stays code text.
  while (at < Text.size()) {
    if (Text[at] == QLatin1Char('`')) {
      const qsizetype end = Text.indexOf(QLatin1Char('`'), at + 1);
      // When there is no closing backtick, indexOf returns -1; the lone backtick then falls
      // through and is escaped as an ordinary character.
      if (end > at) {
        html += QStringLiteral("<code>") + Escaped(Text.mid(at + 1, end - at - 1)) +
                QStringLiteral("</code>");
        at = end + 1;
        continue;
      }
    }
    if (Text[at] == QLatin1Char('[')) {
      // AnchorAtOffsetMatchOption requires the match to start exactly at this [. Without it, a
      // link further on could be matched and the text before it skipped.
      const QRegularExpressionMatch found = link.match(
          Text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      if (found.hasMatch()) {
        // The link text is converted recursively, so [`files.fileExists`](#kvofilesfileexists)
        // becomes an a element holding a code element.
        html += QStringLiteral("<a href=\"") + Escaped(found.captured(2)) + QStringLiteral("\">") +
                InlineHtml(found.captured(1)) + QStringLiteral("</a>");
        at = found.capturedEnd();
        continue;
      }
    }
    // Any other character is escaped alone, so &, <, > and quotes never reach the page raw.
    html += Escaped(Text.mid(at, 1));
    ++at;
  }
  return html;
}

QString HtmlRow(const QStringList& Cells, const QString& Tag) {
  QString html = QStringLiteral("<tr>");
  for (const QString& cell : Cells)
    html += QStringLiteral("<%1>%2</%1>").arg(Tag, InlineHtml(cell));
  return html + QStringLiteral("</tr>\n");
}

QString HtmlBlock(const TBlock& Block) {
  switch (Block.Kind) {
    case TBlockKind::Heading:
      // The id is Anchor of the text, the same value Link puts after #. The heading text is only
      // escaped, not converted, since headings are plain.
      return QStringLiteral("<h%1 id=\"%2\">%3</h%1>\n")
          .arg(QString::number(Block.Level), TBridgeReference::Anchor(Block.Text),
               Escaped(Block.Text));
    case TBlockKind::Paragraph:
      return QStringLiteral("<p>") + InlineHtml(Block.Text) + QStringLiteral("</p>\n");
    case TBlockKind::List: {
      QString html = QStringLiteral("<ul>\n");
      for (const QString& item : Block.Items)
        html += QStringLiteral("<li>") + InlineHtml(item) + QStringLiteral("</li>\n");
      return html + QStringLiteral("</ul>\n");
    }
    case TBlockKind::Table: {
      QString html = QStringLiteral("<table class=\"facts\">\n") +
                     HtmlRow(Block.Rows.value(0), QStringLiteral("th"));
      for (qsizetype row = 1; row < Block.Rows.size(); ++row)
        html += HtmlRow(Block.Rows[row], QStringLiteral("td"));
      return html + QStringLiteral("</table>\n");
    }
    case TBlockKind::Code:
      // A code block is escaped whole, with no inline conversion, so its backticks and brackets
      // appear as typed.
      return QStringLiteral("<pre><code>") + Escaped(Block.Text) +
             QStringLiteral("</code></pre>\n");
  }
  return {};
}

}  // namespace

QList<TBridgeReference::TEvent> TBridgeReference::Events() {
  // The object literal's last member, one line per hook:
  //   events: {
  //     onTrayIconClick: function () {},
  //   }
  static const QRegularExpression hook(
      QStringLiteral(R"(^\s*(\w+):\s*function\s*\(([^)]*)\)\s*\{(.*)\}\s*,?\s*$)"));
  // Each hook must sit on one line of the form name: function (params) { body }, with an optional
  // trailing comma. The body capture runs greedily to the last } on the line.
  QList<TEvent> events;
  bool inEvents = false;
  for (const QString& line :
       TBridgeScript::SharedJavascript().split(QRegularExpression(QStringLiteral("\r?\n")))) {
    if (!inEvents) {
      // Lines are skipped until one that trims to exactly "events: {". If the script has no such
      // line, the result is empty.
      inEvents = line.trimmed() == QLatin1String("events: {");
      continue;
    }
    // The first line within the block that starts with } ends the scan. Lines that do not match,
    // such as blanks, comments or a hook spread over several lines, are passed over.
    if (line.trimmed().startsWith(QLatin1Char('}'))) break;
    const QRegularExpressionMatch found = hook.match(line);
    if (!found.hasMatch()) continue;
    const QString name = found.captured(1);
    // For the line "onTrayIconClick: function () {}," this gives the name onTrayIconClick, an
    // empty parameter and an empty default.
    events << TEvent{name, found.captured(2).trimmed(), found.captured(3).trimmed(),
                     EventDescription(name)};
  }
  return events;
}

QString TBridgeReference::Anchor(const QString& Heading) {
  QString anchor;
  // QChar::isLetterOrNumber keeps non-ASCII letters too. Dots, backticks, brackets and other marks
  // vanish, so "Calling a function" gives "calling-a-function".
  for (const QChar character : Heading) {
    if (character.isLetterOrNumber() || character == QLatin1Char('-') ||
        character == QLatin1Char('_'))
      anchor += character.toLower();
    else if (character == QLatin1Char(' '))
      anchor += QLatin1Char('-');
  }
  return anchor;
}

QString TBridgeReference::Markdown() {
  // The notice goes first as an HTML comment, which Markdown viewers do not show.
  QStringList blocks{QStringLiteral(
      "<!-- Made from the bridge's function table (src/browser/bridge/BridgeFunctions.cpp) and "
      "its page script (resources/scripts/kvo.js) by `cmake --build build --target "
      "bridge-reference`; edit those, not this file. -->\n")};
  for (const TBlock& block : Document()) blocks << MarkdownBlock(block);
  return blocks.join(QLatin1Char('\n'));
}

QString TBridgeReference::Html() {
  QString body;
  for (const TBlock& block : Document()) body += HtmlBlock(block);
  // The help page's stylesheet and script are referenced from the parent folder; the title is
  // escaped and the body is put in as rendered.
  return QStringLiteral(
             "<!DOCTYPE html>\n"
             "<html lang=\"en\">\n"
             "<head>\n"
             "<meta charset=\"utf-8\">\n"
             "<title>%1 - Lumetra Help</title>\n"
             "<link rel=\"stylesheet\" href=\"../docs.css\">\n"
             "</head>\n"
             "<body>\n")
             .arg(Escaped(Title())) +
         body + QStringLiteral("<script src=\"../docs.js\"></script>\n</body>\n</html>\n");
}

}  // namespace Lumetra::Browser
