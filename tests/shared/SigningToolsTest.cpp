// The one reading rule of the signing tool entries ("name¶command line") that the options page,
// the app options and the compiler share, and the exact name by which the compiler finds a tool.
#include <gtest/gtest.h>

#include <optional>

#include "shared/SigningTools.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Shared;

namespace {

const QString Sep(TSigningTools::Separator);

}  // namespace

TEST(SigningTools, AnEntryIsAToolOnlyWhenItSplitsIntoExactlyTwoParts) {
  const struct {
    QString Entry;
    std::optional<TSigningTool> Tool;
  } cases[] = {
      {"Sign" + Sep + "signtool sign %EXE%", TSigningTool{"Sign", "signtool sign %EXE%"}},
      // Name and command line stay as typed, blanks included.
      {" Sign " + Sep + " tool %exe% ", TSigningTool{" Sign ", " tool %exe% "}},
      // Ends with its only separator: a tool with an empty command line.
      {"Sign" + Sep, TSigningTool{"Sign", ""}},
      {Sep + "tool %EXE%", TSigningTool{"", "tool %EXE%"}},
      {"Sign" + Sep + "tool" + Sep + "%EXE%", std::nullopt},  // two separators
      {"Sign" + Sep + Sep, std::nullopt},
      {"signtool sign %EXE%", std::nullopt},  // none
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry.toStdString());
    EXPECT_EQ(TSigningTools::Read(c.Entry), c.Tool);
    if (c.Tool) {
      EXPECT_EQ(TSigningTools::Entry(*c.Tool), c.Entry);
    }
  }
}

TEST(SigningTools, ReadAllKeepsTheWellFormedEntriesInTheirOrder) {
  const QStringList entries = {"B" + Sep + "b %EXE%", "broken", "A" + Sep + "a" + Sep + "x",
                               "A" + Sep + "a %EXE%"};
  EXPECT_EQ(TSigningTools::ReadAll(entries),
            (QList<TSigningTool>{{"B", "b %EXE%"}, {"A", "a %EXE%"}}));
  EXPECT_TRUE(TSigningTools::ReadAll({}).isEmpty());
}

// The compiler's match: the first well-formed entry of exactly that name, letter case and
// blanks counting; a malformed entry of the name is passed over.
TEST(SigningTools, FindMatchesTheExactName) {
  const QStringList entries = {"Sign" + Sep + "bad" + Sep + "x", "sign" + Sep + "lower %EXE%",
                               "Sign" + Sep + "first %EXE%", "Sign" + Sep + "second %EXE%"};
  const struct {
    QString Name;
    std::optional<QString> CommandLine;
  } cases[] = {
      {"Sign", "first %EXE%"}, {"sign", "lower %EXE%"}, {"SIGN", std::nullopt},
      {"Sign ", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const std::optional<TSigningTool> tool = TSigningTools::Find(entries, c.Name);
    ASSERT_EQ(tool.has_value(), c.CommandLine.has_value());
    if (tool) {
      EXPECT_EQ(tool->CommandLine, *c.CommandLine);
    }
  }
}

TEST(SigningTools, ThePlaceholderMatchesInAnyLetterCase) {
  for (const char* command : {"tool %EXE%", "tool %exe%", "tool --in=%Exe%.tmp"})
    EXPECT_TRUE(TSigningTools::HasExePlaceholder(QString::fromUtf8(command))) << command;
  for (const char* command : {"tool", "tool EXE", "tool %EXE", "tool % EXE %"})
    EXPECT_FALSE(TSigningTools::HasExePlaceholder(QString::fromUtf8(command))) << command;
}
