// The bridge reference for app authors (docs/bridge.md and the help page): the committed file is
// what the bridge table makes, its links lead to its own headings, its Markdown has markup only
// where it means it, and what it says of required members, failures and replies is what the
// handlers do.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "BridgeTestBench.h"
#include "browser/bridge/BridgeFunctions.h"
#include "browser/bridge/BridgeMenus.h"
#include "browser/bridge/BridgeReference.h"

using Lumetra::Browser::TBridgeFunction;
using Lumetra::Browser::TBridgeFunctions;
using Lumetra::Browser::TBridgeMember;
using Lumetra::Browser::TBridgeMemberRule;
using Lumetra::Browser::TBridgeMenus;
using Lumetra::Browser::TBridgeReference;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::SourceDir;
using Lumetra::Tests::TBridgeTest;
using Lumetra::Tests::TMode;

namespace {

QString Text(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Every match of the first group of `Pattern` in `Text`.
QStringList Captures(const QString& Text, const QString& Pattern) {
  QStringList found;
  QRegularExpressionMatchIterator matches = QRegularExpression(Pattern).globalMatch(Text);
  while (matches.hasNext()) found << matches.next().captured(1);
  return found;
}

// Fails when a name is given twice; the names as a set.
QSet<QString> Unique(const QStringList& Names, const char* What) {
  QSet<QString> names;
  for (const QString& name : Names) {
    EXPECT_FALSE(names.contains(name)) << What << " given twice: " << qPrintable(name);
    names.insert(name);
  }
  return names;
}

}  // namespace

TEST(BridgeReference, CommittedFileIsWhatTheTableMakes) {
  const QString committed =
      QString::fromUtf8(ReadFileBytes(SourceDir() + QStringLiteral("../docs/bridge.md")));
  const QString made = TBridgeReference::Markdown();
  if (committed == made) return;
  const QStringList committedLines = committed.split(QLatin1Char('\n'));
  const QStringList madeLines = made.split(QLatin1Char('\n'));
  qsizetype line = 0;
  while (line < committedLines.size() && line < madeLines.size() &&
         committedLines[line] == madeLines[line])
    ++line;
  ADD_FAILURE() << "docs/bridge.md is not what the bridge table makes; first difference at line "
                << line + 1 << ":\n  committed: " << qPrintable(committedLines.value(line))
                << "\n  made:      " << qPrintable(madeLines.value(line))
                << "\nWrite it anew with: cmake --build build --target bridge-reference";
}

TEST(BridgeReference, TellsOfEveryFunctionAndEveryHookTheHostCalls) {
  const QString markdown = TBridgeReference::Markdown();
  QSet<QString> headings;
  for (const TBridgeFunction& function : TBridgeFunctions::All())
    headings << QStringLiteral("### kvo.") + TBridgeFunctions::Path(function);
  EXPECT_EQ(Unique(Captures(markdown, QStringLiteral("(?m)^(### .*)$")), "function heading"),
            headings);
  EXPECT_TRUE(markdown.contains(QStringLiteral("All 61 functions")));

  // The hooks come from the page script; each has its words, and every hook the host's own
  // scripts call is among them.
  QSet<QString> hooks;
  for (const TBridgeReference::TEvent& event : TBridgeReference::Events()) {
    EXPECT_FALSE(event.Description.isEmpty()) << qPrintable(event.Name);
    EXPECT_TRUE(markdown.contains(QStringLiteral("| `%1` |").arg(event.Name)))
        << qPrintable(event.Name);
    hooks.insert(event.Name);
  }
  TBridgeMenus menus([](const QString&) {});
  for (const QString& script : {menus.MainMenu().ClickScript(1), menus.TrayMenu().ClickScript(1),
                                QString::fromLatin1(TBridgeMenus::TrayIconClickScript),
                                QStringLiteral("kvo.events.onCloseQuery();"),
                                QStringLiteral("kvo.events.onNotificationClick(\"n\");")}) {
    const QString hook = Captures(script, QStringLiteral(R"(^kvo\.events\.(\w+)\()")).value(0);
    EXPECT_TRUE(hooks.contains(hook)) << qPrintable(script);
  }
  const QList<TBridgeReference::TEvent> events = TBridgeReference::Events();
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.front().Name, QStringLiteral("onCloseQuery"));
  EXPECT_EQ(events.front().Default, QStringLiteral("window.kvo.app.close();"));
  EXPECT_EQ(events.back().Parameter, QStringLiteral("notifName"));
}

// Both renderings: every heading's anchor once, and every link inside the page leads to one.
TEST(BridgeReference, LinksLeadToHeadingsOfTheirOwnPage) {
  const QString markdown = TBridgeReference::Markdown();
  QStringList anchors;
  for (const QString& heading : Captures(markdown, QStringLiteral("(?m)^#+ (.*)$")))
    anchors << TBridgeReference::Anchor(heading);
  const QSet<QString> markdownAnchors = Unique(anchors, "Markdown heading anchor");
  const QStringList markdownLinks = Captures(markdown, QStringLiteral(R"(\]\(#([^)]*)\))"));
  EXPECT_GE(markdownLinks.size(), 61);
  for (const QString& link : markdownLinks)
    EXPECT_TRUE(markdownAnchors.contains(link)) << qPrintable(link);

  const QString html = TBridgeReference::Html();
  const QSet<QString> ids =
      Unique(Captures(html, QStringLiteral(R"re(\sid="([^"]*)")re")), "HTML id");
  EXPECT_EQ(ids, markdownAnchors);
  const QStringList htmlLinks = Captures(html, QStringLiteral(R"re(href="#([^"]*)")re"));
  EXPECT_EQ(htmlLinks.size(), markdownLinks.size());
  for (const QString& link : htmlLinks) EXPECT_TRUE(ids.contains(link)) << qPrintable(link);

  EXPECT_EQ(TBridgeReference::Anchor(QStringLiteral("kvo.files.writeTextFile")),
            QStringLiteral("kvofileswritetextfile"));
  EXPECT_EQ(TBridgeReference::Anchor(QStringLiteral("Menu items")), QStringLiteral("menu-items"));
}

// Outside code, a Markdown viewer would read "*", "_", "\" and "<" as markup of their own (a
// mask "*.txt" would turn to italics), and an odd count of backquotes breaks a code span.
TEST(BridgeReference, MarkdownHasMarkupOnlyWhereItMeansIt) {
  bool inCode = false;
  qsizetype number = 0;
  for (const QString& line : TBridgeReference::Markdown().split(QLatin1Char('\n'))) {
    ++number;
    if (line.startsWith(QStringLiteral("```"))) {
      inCode = !inCode;
      continue;
    }
    if (inCode || line.startsWith(QStringLiteral("<!--"))) continue;
    EXPECT_EQ(line.count(QLatin1Char('`')) % 2, 0) << number << ": " << qPrintable(line);
    QString prose = line;
    prose.remove(QRegularExpression(QStringLiteral("`[^`]*`")));
    prose.remove(QStringLiteral("\\|"));
    for (const QChar markup : {u'*', u'_', u'\\', u'<'})
      EXPECT_FALSE(prose.contains(markup)) << number << ": " << qPrintable(line);
  }
  EXPECT_FALSE(inCode) << "a code block is not closed";
}

using BridgeReferenceHandlers = TBridgeTest;

// A required member left out gets the failure the reference names, whatever the members
// before it; the functions the reference says never reply post nothing.
TEST_F(BridgeReferenceHandlers, AnswerWhatTheReferenceSays) {
  SetMode(Module, TMode::Runtime);
  qsizetype checked = 0;
  for (const TBridgeFunction& function : TBridgeFunctions::All()) {
    const QString path = TBridgeFunctions::Path(function);
    QJsonObject given;
    for (const TBridgeMember& member : function.Members) {
      if (member.Empty()) break;
      if (member.Rule == TBridgeMemberRule::Required) {
        Posted.clear();
        Send(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("id"), function.IdNumber()},
                                      {QStringLiteral("uuid"), QStringLiteral("r1")},
                                      {QStringLiteral("data"), given}})
                .toJson(QJsonDocument::Compact)));
        ASSERT_EQ(Posted.size(), 1u) << qPrintable(path) << " without " << member.Name;
        const QJsonObject reply = QJsonDocument::fromJson(Posted.front().toUtf8()).object();
        EXPECT_FALSE(reply.value(QStringLiteral("success")).toBool()) << qPrintable(path);
        const QString failure = reply.value(QStringLiteral("result")).toString();
        EXPECT_TRUE(Text(function.Doc.Fails).contains(QStringLiteral("`\"%1\"`").arg(failure)))
            << qPrintable(path) << " answers " << qPrintable(failure);
        ++checked;
      }
      given.insert(Text(member.Name), QStringLiteral("x"));
    }
    if (function.Doc.NoReply) {
      Posted.clear();
      Send(QStringLiteral(R"({"id": %1, "uuid": "n1", "data": {}})").arg(function.IdNumber()));
      EXPECT_TRUE(Posted.empty()) << qPrintable(path);
    }
  }
  EXPECT_GE(checked, 25);
}
