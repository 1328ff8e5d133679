/*
 * Pins the string helpers' behaviour case by case. JSON escaping is checked against exact expected
 * literals and also by parsing each result back through Qt's JSON reader. Splitting is checked
 * together with joining as a round trip. The MIME lookup is built from a built-in table merged
 * with a mime.types file. The remaining tests cover small text, random, quoting, URL, parsing,
 * path, search and variant conversions. The MIME table path is a static setting of TStrUtils, so
 * the MIME tests set it first and the fixture's TearDown puts back the default for whatever runs
 * next.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "shared/StrUtils.h"
#include "support/TestSupport.h"

using Lumetra::Shared::TArrayStrings;
using Lumetra::Shared::TStringSearchOption;
using Lumetra::Shared::TStringSearchOptions;
using Lumetra::Shared::TStrUtils;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

// The value a JSON reader gets back from `literal`.
QString ParseJsonString(const QString& literal) {
  // Wrapping the literal in brackets makes it a one-element JSON array, because fromJson accepts
  // only an array or object at the top level; the element is then read back as a string.
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
  // A parse failure is reported here but the function still returns, giving an empty string, so
  // the caller's comparison also fails and prints the literal.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.array().at(0).toString();
}

}  // namespace

TEST(StrUtilsJson, EscapesByTheTableAndParsesBack) {
  struct TCase {
    QString Value;
    QString Expected;
  };
  const TCase cases[] = {
      {QString(), QStringLiteral("\"\"")},
      {QStringLiteral("a/b\tc\u20AC\u00E9"), QStringLiteral("\"a\\/b\\tc\\u20ACé\"")},
      {QStringLiteral("say \"hi\" \\ bye"), QStringLiteral("\"say \\\"hi\\\" \\\\ bye\"")},
      {QStringLiteral("\b\t\n\f\r"), QStringLiteral("\"\\b\\t\\n\\f\\r\"")},
      {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x0B) + QChar(0x00),
       QStringLiteral("\"\\u0001\\u001F\\u000B\\u0000\"")},
      // U+0080..U+20AB stay as they are; the first escaped unit is U+20AC.
      {QString(QChar(0x7F)) + QChar(0x80) + QChar(0x2028) + QChar(0x20AB),
       QString(QChar('"')) + QChar(0x7F) + QChar(0x80) + QChar(0x2028) + QChar(0x20AB) +
           QChar('"')},
      {QString(QChar(0xFFFD)) + QChar(0xFEFF), QStringLiteral("\"\\uFFFD\\uFEFF\"")},
      // Each UTF-16 unit of a character outside the basic plane by itself.
      {QString::fromUcs4(U"\U0001F600"), QStringLiteral("\"\\uD83D\\uDE00\"")},
      {QStringLiteral("<\u00FF>"), QStringLiteral("\"<\u00FF>\"")},
  };
  // Each case is checked twice, against the exact literal and by parsing it back, so output that
  // looks right but is not valid JSON still fails.
  for (const TCase& c : cases) {
    const QString literal = TStrUtils::StringToJsonString(c.Value);
    EXPECT_EQ(literal, c.Expected) << c.Value.toStdString();
    EXPECT_EQ(ParseJsonString(literal), c.Value) << literal.toStdString();
  }
}

TEST(StrUtilsJson, EscapesEveryUnitThatNeedsIt) {
  // Every unit of the basic plane except lone surrogates, in one text, parses back unchanged.
  QString all;
  // A char32_t counter lets the loop pass 0xFFFF and stop; a 16-bit counter would wrap to 0 and
  // never end.
  for (char32_t u = 0; u <= 0xFFFF; ++u) {
    // Lone surrogates are left out because they would not survive the UTF-8 conversion in
    // ParseJsonString unchanged.
    if (u < 0xD800 || u > 0xDFFF) all += QChar(static_cast<char16_t>(u));
  }
  const QString literal = TStrUtils::StringToJsonString(all);
  EXPECT_EQ(ParseJsonString(literal), all);
  // Every output unit lies in [U+0020, U+20AC): no raw control character and nothing at or above
  // the escape threshold remains, since each escape is spelled in ASCII.
  for (const QChar c : literal) {
    EXPECT_GE(c.unicode(), 0x20);
    EXPECT_LT(c.unicode(), 0x20AC);
  }
}

TEST(StrUtilsExplode, SplitsAtEveryOccurrenceAndKeepsEmptyParts) {
  struct TCase {
    QString Separator;
    QString Value;
    TArrayStrings Expected;
  };
  // An empty separator yields the whole value as one part. Matching is exact in letter case and
  // runs left to right without overlap. With "--", the text "a---b--" splits at index 1, then at
  // index 5, giving "a", "-b" and an empty tail.
  const TCase cases[] = {
      {";", "a;;b;", {"a", "", "b", ""}},
      {";", "", {""}},
      {";", ";", {"", ""}},
      {";", "abc", {"abc"}},
      {"", "a;b", {"a;b"}},
      {"", "", {""}},
      {"--", "a---b--", {"a", "-b", ""}},
      {QStringLiteral("\u00B6"), QStringLiteral("tool\u00B6/a b\u00B6"), {"tool", "/a b", ""}},
      {"x", "aXbxc", {"aXb", "c"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TStrUtils::ExplodeStrings(c.Separator, c.Value), c.Expected)
        << c.Separator.toStdString() << " | " << c.Value.toStdString();
    if (!c.Separator.isEmpty()) {
      EXPECT_EQ(TStrUtils::ImplodeStrings(c.Separator, c.Expected), c.Value);
    }
  }
  // Joining no parts gives an empty text, whereas splitting an empty text gives one empty part, so
  // the two are not inverses at the empty list.
  EXPECT_EQ(TStrUtils::ImplodeStrings(";", {}), QString());
}

// TearDown restores the default table path after each test, so a test that points the static
// setting at a temp file or at nothing does not affect the next one.
class StrUtilsMime : public ::testing::Test {
 protected:
  void TearDown() override {
    TStrUtils::SetMimeTypesFilePath(TStrUtils::DefaultMimeTypesFilePath());
  }

  static QString WriteMimeTypes(const QByteArray& text) {
    const QString path = NewTempDir(QStringLiteral("mime")) + QStringLiteral("mime.types");
    WriteFileBytes(path, text);
    return path;
  }
};

TEST_F(StrUtilsMime, BuiltInTableAlone) {
  // An empty path leaves only the built-in table, so these expectations do not depend on the
  // machine's mime.types.
  TStrUtils::SetMimeTypesFilePath(QString());
  // The extension's letter case is folded. A name with no point, an empty name, a trailing point,
  // or a point found only in a folder name falls back to application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},
      {"INDEX.HTML", "text/html"},
      {"page.htm", "text/html"},
      {"site.css", "text/css"},
      {"app.js", "text/javascript"},
      {"logo.png", "image/x-png"},
      {"photo.jpg", "image/jpeg"},
      {"photo.JPEG", "image/jpeg"},
      {"drawing.svg", "image/svg+xml"},
      {"favicon.ico", "image/x-icon"},
      {"data.xml", "text/xml"},
      {"notes.txt", "text/plain"},
      {"module.wasm", "application/wasm"},
      {"font.woff2", "font/woff2"},
      {"README", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"archive.unknownext", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"/srv/app/", "application/octet-stream"},
      // The extension runs from the last point of the whole text, folders included.
      {"docs.old/readme", "application/octet-stream"},
      {"/srv/site.html/", "application/octet-stream"},
      {"img/My Logo.PNG", "image/x-png"},
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(TStrUtils::GetFileMIMEType(QString::fromUtf8(name)), QString::fromLatin1(type))
        << name;
}

TEST_F(StrUtilsMime, SystemTableOverridesAndExtends) {
  // The file covers the parser's edges: comment lines and trailing comments, a blank line, tabs
  // and runs of blanks, a mixed-case type, an extension already carrying a point, a duplicate
  // extension, a type with no slash, a type with no extensions, a CR LF ending and a last line
  // without a newline.
  TStrUtils::SetMimeTypesFilePath(
      WriteMimeTypes("# comment line mentioning text/x-nothing css\n"
                     "\n"
                     "image/png\t\t\tpng\n"
                     "Application/X-Custom   CUST .dotted   # trailing comment xyz\n"
                     "text/first  dup\n"
                     "text/second dup\n"
                     "no-slash-type lonely\n"
                     "text/no-extensions\n"
                     "text/windows-line\twin\r\n"
                     "text/last-line last"));
  const std::pair<const char*, const char*> cases[] = {
      {"logo.png", "image/png"},                 // the system's word replaces the built-in one
      {"a.cust", "application/x-custom"},        // lower-cased, point put in front
      {"a.DOTTED", "application/x-custom"},      // a point already present is kept
      {"a.dup", "text/second"},                  // a later line replaces an earlier one
      {"a.xyz", "application/octet-stream"},     // comments are no pairs
      {"a.lonely", "application/octet-stream"},  // a line without a type is skipped
      {"site.css", "text/css"},                  // built-in pairs the file lacks remain
      {"a.win", "text/windows-line"},            // a line may end with CR LF
      {"a.last", "text/last-line"},              // the last line needs no line end
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(TStrUtils::GetFileMIMEType(QString::fromLatin1(name)), QString::fromLatin1(type))
        << name;
}

TEST_F(StrUtilsMime, TableIsKeptUntilItsSourceChanges) {
  const QString path = WriteMimeTypes("image/first png\n");
  TStrUtils::SetMimeTypesFilePath(path);
  EXPECT_EQ(TStrUtils::GetFileMIMEType("a.png"), "image/first");
  // Rewriting the file alone changes nothing, because the table already loaded from it is kept.
  WriteFileBytes(path, "image/second png\n");
  EXPECT_EQ(TStrUtils::GetFileMIMEType("a.png"), "image/first");
  // Setting the same path again is what makes the file be read anew.
  TStrUtils::SetMimeTypesFilePath(path);
  EXPECT_EQ(TStrUtils::GetFileMIMEType("a.png"), "image/second");
  // An unreadable path drops the file's pairs instead of keeping the old ones, so the built-in
  // image/x-png answer returns.
  TStrUtils::SetMimeTypesFilePath(path + QStringLiteral(".missing"));
  EXPECT_EQ(TStrUtils::GetFileMIMEType("a.png"), "image/x-png");
}

TEST_F(StrUtilsMime, DefaultSourceIsTheSystemTable) {
  // The system's table is read by default: ".png" follows it when it names ".png".
  QFile file(TStrUtils::DefaultMimeTypesFilePath());
  // No path is set here, so lookups use the default source. The test reads that file itself,
  // treating a missing one as empty, and predicts the png answer from it, so it holds on machines
  // with or without such a table.
  const QByteArray system = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  // The pattern matches a line that starts with image/png and whose blank-separated words include
  // png as a whole word. MultilineOption makes ^ match at each line start.
  const bool systemMapsPng =
      QRegularExpression(QStringLiteral("^image/png\\s+(\\S+\\s+)*png(\\s|$)"),
                         QRegularExpression::MultilineOption)
          .match(QString::fromUtf8(system))
          .hasMatch();
  EXPECT_EQ(TStrUtils::GetFileMIMEType("logo.png"), systemMapsPng ? "image/png" : "image/x-png");
  // text/html is expected for INDEX.HTML whatever the system file says.
  EXPECT_EQ(TStrUtils::GetFileMIMEType("INDEX.HTML"), "text/html");
  EXPECT_EQ(TStrUtils::GetFileMIMEType("x.no-such-extension"), "application/octet-stream");
}

TEST(StrUtilsText, RepeatAndTrailingSlash) {
  EXPECT_EQ(TStrUtils::RepeatString("-", 5), "-----");
  EXPECT_EQ(TStrUtils::RepeatString("ab", 3), "ababab");
  // A zero count or an empty piece gives an empty result.
  EXPECT_EQ(TStrUtils::RepeatString("ab", 0), "");
  EXPECT_EQ(TStrUtils::RepeatString("", 7), "");

  // A slash is added only when the text does not already end with one. Doubled slashes are left as
  // they are, and an empty text becomes a lone slash.
  const std::pair<const char*, const char*> slashes[] = {
      {"http://localhost:11434", "http://localhost:11434/"},
      {"http://localhost:11434/", "http://localhost:11434/"},
      {"http://host/a//", "http://host/a//"},
      {"", "/"},
  };
  for (const auto& [url, expected] : slashes)
    EXPECT_EQ(TStrUtils::AddTrailingUrlSlash(url), expected) << url;
}

TEST(StrUtilsRandom, LengthAndAlphabet) {
  const QString alphabet =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
  QSet<QChar> seen;
  for (int i = 0; i < 200; ++i) {
    const QString name = TStrUtils::GetRandomString(10, alphabet);
    // ASSERT stops the test at the first wrong length, so the character checks below never run on
    // a short name.
    ASSERT_EQ(name.size(), 10);
    for (const QChar c : name) {
      EXPECT_TRUE(alphabet.contains(c)) << QString(c).toStdString();
      seen.insert(c);
    }
  }
  // 2000 draws from 62 characters reach far more than a handful of them.
  EXPECT_GT(seen.size(), 40);
  // A one-letter alphabet makes the output fully predictable. A zero or negative length, or an
  // empty alphabet, gives an empty string.
  EXPECT_EQ(TStrUtils::GetRandomString(4, "z"), "zzzz");
  EXPECT_EQ(TStrUtils::GetRandomString(0, alphabet), "");
  EXPECT_EQ(TStrUtils::GetRandomString(-3, alphabet), "");
  EXPECT_EQ(TStrUtils::GetRandomString(5, ""), "");

  // The result is the name, a hyphen and ten random characters. The characters are checked against
  // lower-case letters and digits only, so no capitals are expected.
  const QString suffixed = TStrUtils::GetControlRandomSuffix("button");
  ASSERT_EQ(suffixed.size(), QStringLiteral("button-").size() + 10);
  EXPECT_TRUE(suffixed.startsWith("button-"));
  // Seven is the length of "button-", so mid(7) is just the random part.
  for (const QChar c : suffixed.mid(7))
    EXPECT_TRUE(QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890").contains(c));
}

TEST(StrUtilsQuoting, JavascriptAndArguments) {
  // Quote characters become \x escapes with two lower-case hex digits, and unquoting reverses them
  // exactly. QuoteArguments also escapes colon and bar.
  EXPECT_EQ(TStrUtils::QuoteJavascript("it's \"x\""), "it\\x27s \\x22x\\x22");
  EXPECT_EQ(TStrUtils::UnquoteJavascript("it\\x27s \\x22x\\x22"), "it's \"x\"");
  EXPECT_EQ(TStrUtils::QuoteArguments("a:'b'|c"), "a\\x3a\\x27b\\x27\\x7cc");
  EXPECT_EQ(TStrUtils::UnquoteArguments("a\\x3a\\x27b\\x27\\x7cc"), "a:'b'|c");
  // Each line is trimmed, and empty lines, including the one after the final newline, are dropped.
  // The remaining lines are put in double quotes with their inner quotes escaped and joined by a
  // comma and a blank.
  EXPECT_EQ(TStrUtils::GetJavascriptArrayFromMultilineString("  one \n\ntwo's\n"),
            "\"one\", \"two\\x27s\"");
  EXPECT_EQ(TStrUtils::GetJavascriptArrayFromMultilineString(""), "");
}

TEST(StrUtilsUrl, ArgumentsAreSplitAtAmpersandAndDecoded) {
  struct TCase {
    QString Url;
    QStringList Expected;
  };
  // Arguments are split only at "&", so ";" stays inside a value. Percent escapes are decoded as
  // UTF-8, and the fragment is cut off. A URL with no query, or with an empty one, gives no
  // arguments.
  const TCase cases[] = {
      {"http://h/p?a=1&b=two+words&c=%C3%A9t%C3%A9", {"a=1", "b=two words", "c=\u00E9t\u00E9"}},
      // "+" becomes a blank before decoding, so an encoded plus stays a plus.
      {"http://h/p?sum=1%2B1+%3D+2", {"sum=1+1 = 2"}},
      {"http://h/p?x=1;y=2&z=%26", {"x=1;y=2", "z=&"}},
      {"http://h/p?q=a#frag", {"q=a"}},
      {"http://h/p", {}},
      {"http://h/p?", {}},
  };
  for (const TCase& c : cases) {
    // The stale entry shows that the call replaces the caller's list instead of appending to it.
    QStringList arguments{QStringLiteral("stale")};
    TStrUtils::GetUrlArguments(c.Url, arguments);
    EXPECT_EQ(arguments, c.Expected) << c.Url.toStdString();
  }
}

TEST(StrUtilsParsing, ResolutionZeroesAndCapitals) {
  struct TCase {
    QString Value;
    int Width;
    int Height;
  };
  // Only a lower-case x between two runs of digits counts, and it may sit anywhere in the text. On
  // failure both outputs become -1, and a width too large for int also fails.
  const TCase cases[] = {
      {"1920x1080", 1920, 1080},
      {"size: 800x600 px", 800, 600},
      {"1024X768", -1, -1},
      {"x600", -1, -1},
      {"", -1, -1},
      {"99999999999x10", -1, -1},
  };
  for (const TCase& c : cases) {
    // Both outputs start at 7 so that each case proves they are overwritten.
    int width = 7;
    int height = 7;
    TStrUtils::StrToResolution(c.Value, width, height);
    EXPECT_EQ(width, c.Width) << c.Value.toStdString();
    EXPECT_EQ(height, c.Height) << c.Value.toStdString();
  }

  // Padding never truncates. For a negative number the sign comes first and only the digits are
  // padded, so -5 at width 3 gives "-005".
  EXPECT_EQ(TStrUtils::AddLeadingZeroes(7, 3), "007");
  EXPECT_EQ(TStrUtils::AddLeadingZeroes(12345, 3), "12345");
  EXPECT_EQ(TStrUtils::AddLeadingZeroes(-5, 3), "-005");
  EXPECT_EQ(TStrUtils::AddLeadingZeroes(0, 0), "0");

  EXPECT_EQ(TStrUtils::Capitalize("hello"), "Hello");
  // A first letter such as é is left as it is.
  EXPECT_EQ(TStrUtils::Capitalize("\u00E9t\u00E9"), "\u00E9t\u00E9");
  EXPECT_EQ(TStrUtils::Capitalize(""), "");
}

TEST(StrUtilsPaths, CompilerCacheDir) {
  const QString appDir = NewTempDir(QStringLiteral("app"));
  const QString defaultDir = NewTempDir(QStringLiteral("default"));
  // The cache folder sits next to the app file and is named by the file name without its last
  // extension, plus the suffix: My.App.kvo gives My.App_cache/.
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(appDir + "My.App.kvo", "_cache", "temp", defaultDir),
            appDir + "My.App_cache/");
  // When the app file's folder does not exist, the same name is made under the default folder.
  // With no app file at all, the temp name is used there instead.
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(appDir + "gone/My.kvo", "_cache", "temp", defaultDir),
            defaultDir + "My_cache/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir("", "_cache", "temp", defaultDir), defaultDir + "temp/");
  // A default folder without its trailing slash gets one.
  QString bare = defaultDir;
  bare.chop(1);
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir("My.kvo", "_c", "temp", bare), defaultDir + "My_c/");
}

// The scheme check folds case and needs both slashes. The app and plugin checks match the folder
// prefix without regard to case but need the whole folder name, so "filesx/" does not count.
TEST(StrUtilsPaths, Prefixes) {
  EXPECT_TRUE(TStrUtils::FilePathIsHttpUrl("HTTPS://example.org"));
  EXPECT_TRUE(TStrUtils::FilePathIsHttpUrl("http://x"));
  EXPECT_FALSE(TStrUtils::FilePathIsHttpUrl("ftp://x"));
  EXPECT_FALSE(TStrUtils::FilePathIsHttpUrl("http:/x"));
  EXPECT_TRUE(TStrUtils::FilePathIsAppRelative("App/Files/a.txt"));
  EXPECT_FALSE(TStrUtils::FilePathIsAppRelative("app/filesx/a.txt"));
  EXPECT_TRUE(TStrUtils::FilePathIsPluginRelative("app/PLUGINS/p.js"));
  EXPECT_FALSE(TStrUtils::FilePathIsPluginRelative("app/files/p.js"));
}

TEST(StrUtilsSearch, OptionsAndWholeWords) {
  using O = TStringSearchOption;
  struct TCase {
    const char* Text;
    const char* Sub;
    TStringSearchOptions Options;
    bool Expected;
  };
  // Without Down the search runs towards the start from position 0 and finds nothing, and an empty
  // needle never matches. Letters on either side block a whole-word match, while parentheses, an
  // underscore or the text's edges do not.
  const TCase cases[] = {
      {"Hello World", "world", O::Down, true},
      {"Hello World", "world", O::Down | O::MatchCase, false},
      {"Hello World", "World", O::Down | O::MatchCase, true},
      {"Hello World", "World", O::MatchCase, false},  // towards the start from the start
      {"Hello World", "", O::Down, false},
      {"cat concat cat", "cat", O::Down | O::WholeWord, true},
      {"concatenate", "cat", O::Down | O::WholeWord, false},
      {"concat cat2 (cat)", "cat", O::Down | O::WholeWord, true},
      {"a_cat_b", "cat", O::Down | O::WholeWord, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TStrUtils::SubStringExists(c.Text, c.Sub, c.Options), c.Expected)
        << c.Text << " / " << c.Sub;
}

// Strings, integers, doubles and dates become text, with dates in yyyy-MM-dd form. An invalid
// variant, a bool and a string list each give an empty string.
TEST(StrUtilsVariant, OleVarToStr) {
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(QStringLiteral("text"))), "text");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(42)), "42");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(1.5)), "1.5");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(QDate(2026, 3, 4))), "2026-03-04");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant()), "");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(true)), "");
  EXPECT_EQ(TStrUtils::OleVarToStr(QVariant(QStringList{"a"})), "");
}
