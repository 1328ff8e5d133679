/*
 * Checks TProjectFile, which writes TProjectFileData as the project file's XML and reads it back,
 * both from bytes and from disk. Saves go through a codec with a fixed generator block, so their
 * output can be compared byte for byte with fixture files. Saved documents begin with a UTF-8
 * byte-order mark and use CRLF line ends. Tables cover which values are written only when they
 * differ from their defaults, how each kind of value is parsed, where the App element may stand,
 * which documents are refused while the caller's data stays as it was, which values make a save
 * fail without touching the file, and how the start page is stored relative to the project file
 * and resolved again.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "BuildSettings.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/FullProjectData.h"
#include "shared/ProjectFile.h"
#include "support/TestSupport.h"

using Lumetra::Shared::DefaultBrowserArguments;
using Lumetra::Shared::TProjectFile;
using Lumetra::Shared::TProjectFileData;
using Lumetra::Shared::TProjectFileError;
using Lumetra::Shared::TProjectFileGenerator;
using namespace Lumetra::Tests;

namespace {

// A fixed id keeps saved documents equal to the fixtures.
const QString AppId = QStringLiteral("{0DF79C26-9DAD-45C1-B79E-F8192038A845}");
// Lexical paths: writing to bytes never touches the disk.
const QString ProjectPath = QStringLiteral("/work/apps/demo/Demo.kvo");

QString Fixture(const QString& Name) {
  return SourceDir() + QStringLiteral("shared/fixtures/projectfile/") + Name;
}

// The generator with fixed values, so the expected files do not depend on the build or the year.
TProjectFile FixedCodec() {
  TProjectFile codec;
  codec.SetGenerator({QStringLiteral("Ostrand Lumetra"),
                      QStringLiteral("https://lumetra.example.org/"),
                      QStringLiteral("https://lumetra.example.org/store/"),
                      QStringLiteral("contact@lumetra.example.org"),
                      QStringLiteral("Copyright (c) %1 Ostrand. All rights reserved."), 2026});
  return codec;
}

// Only the id and the start page differ from a default-constructed data. The page lies in a site
// folder inside ProjectPath's folder, so it is stored relatively.
TProjectFileData DefaultApp() {
  TProjectFileData d;
  d.ID = AppId;
  d.IndexHtmlFilePath = QStringLiteral("/work/apps/demo/site/index.html");
  return d;
}

// EXPECT is used rather than ASSERT, so a failed save returns empty bytes and the caller's
// comparison then reports the mismatch.
QByteArray Save(const TProjectFileData& Data, const QString& FilePath = ProjectPath) {
  TProjectFile codec = FixedCodec();
  QByteArray bytes;
  EXPECT_TRUE(codec.SaveToBytes(Data, FilePath, bytes)) << codec.ErrorText().toStdString();
  return bytes;
}

// The lines inside `App` other than `ID`, `IndexHtml` and the `Generator` block.
QStringList ValueLines(const QByteArray& Bytes) {
  // mid(3) drops the three-byte UTF-8 byte-order mark before the text is split on CRLF.
  QStringList lines = QString::fromUtf8(Bytes.mid(3)).split(QStringLiteral("\r\n"));
  const qsizetype generator = lines.indexOf(QStringLiteral("    <Generator>"));
  // Example: for DefaultApp the lines are declaration, root, App, ID, IndexHtml and then Generator
  // at index 5. mid(4, 1) keeps only the IndexHtml line, which removeIf drops, leaving an empty
  // list. This relies on ID being written before every other value.
  lines = lines.mid(4, generator - 4);  // after declaration, root, App and ID
  lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("    <IndexHtml>")); });
  return lines;
}

// Wraps the given children in the same prefix as a saved file, byte-order mark included, with no
// generator, so a read sees only what each case supplies.
QByteArray AppDocument(const QString& Children) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Lumetra><App>" +
         Children.toUtf8() + "</App></Lumetra>\r\n";
}

}  // namespace

TEST(ProjectFile, DefaultAppWritesOnlyIdIndexAndGenerator) {
  // DefaultApp must write exactly default.kvo, so every value at its default is left out of the
  // file.
  EXPECT_EQ(Save(DefaultApp()), ReadFileBytes(Fixture(QStringLiteral("default.kvo"))));
}

TEST(ProjectFile, FullAppMatchesFileAndReadsBack) {
  const QByteArray expected = ReadFileBytes(Fixture(QStringLiteral("full.kvo")));
  EXPECT_EQ(Save(FullProjectData()), expected);

  const QString path = NewTempDir(QStringLiteral("full")) + QStringLiteral("demo/Demo.kvo");
  WriteFileBytes(path, expected);
  TProjectFile codec;
  TProjectFileData read;
  ASSERT_TRUE(codec.LoadFromFile(path, read)) << codec.ErrorText().toStdString();
  TProjectFileData want = FullProjectData();
  // The stored start page is relative, so it resolves against the folder the file now lies in
  // rather than against ProjectPath. cleanPath removes the file name and the demo folder before
  // site is added.
  want.IndexHtmlFilePath = QDir::cleanPath(path + QStringLiteral("/../../site/index.html"));
  want.Password = QStringLiteral("secret");  // texts are read back trimmed
  want.WebviewArguments = QStringLiteral("--lang=de\n--disable-gpu");  // XML line-end handling
  EXPECT_EQ(read, want);
  // IcoPath is kept relative, as stored but with forward slashes, rather than resolved against the
  // project folder.
  EXPECT_EQ(read.IcoPath, QStringLiteral("icons/app.ico"));
}

TEST(ProjectFile, SaveToFileWritesTheBytesAndReplacesAnExistingFile) {
  const QString path = NewTempDir() + QStringLiteral("Demo.kvo");
  WriteFileBytes(path, "old contents");
  TProjectFile codec = FixedCodec();
  TProjectFileData data = FullProjectData();
  // The file matches full.kvo only if the start page lies where FullProjectData's start page lies
  // relative to ProjectPath, so it is placed relative to this file's folder.
  data.IndexHtmlFilePath = QFileInfo(path).absolutePath() + QStringLiteral("/../site/index.html");
  ASSERT_TRUE(codec.SaveToFile(data, path)) << codec.ErrorText().toStdString();
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Fixture(QStringLiteral("full.kvo"))));
  // Only the target file is left: replacing it leaves no temporary or backup file, hidden ones
  // included.
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Demo.kvo")});
}

TEST(ProjectFile, GeneratorComesFromTheBuildSettingsWithTheCurrentYear) {
  TProjectFile codec;
  QByteArray bytes;
  // A default codec takes its generator from BuildSettings instead of from fixed values.
  ASSERT_TRUE(codec.SaveToBytes(DefaultApp(), ProjectPath, bytes));
  const QString copyright =
      QString::fromUtf8(Lumetra::Shared::BuildSettings::MakerCopyright)
          .replace(QLatin1String("%1"), QString::number(QDate::currentDate().year()));
  const QString text = QString::fromUtf8(bytes);
  EXPECT_TRUE(text.contains(QStringLiteral("      <Name>Ostrand Lumetra</Name>\r\n")));
  EXPECT_TRUE(text.contains(
      QStringLiteral("<Website>%1</Website>").arg(Lumetra::Shared::BuildSettings::MakerWebsite)));
  EXPECT_TRUE(text.contains(QStringLiteral("<Copyright>%1</Copyright>").arg(copyright)));
}

TEST(ProjectFile, WritesEachValueOnlyUnderItsCondition) {
  struct TCase {
    const char* What;
    std::function<void(TProjectFileData&)> Change;
    QStringList Lines;
  };
  // Each case changes DefaultApp and lists every line the save adds, and an empty list means the
  // value equals its default and is left out. For example, Top 50 adds nothing while Top 0 writes
  // <Top>0</Top>, and border 2 is left out while 5 is written. Names are compared
  // case-sensitively, and texts and passwords keep their blanks and are XML-escaped. The icon path
  // is written with backslashes. Script and arguments go into a CDATA section that keeps the
  // text's own line break. Empty arguments differ from the default, so they are written.
  const std::vector<TCase> cases = {
      {"default name", [](auto&) {}, {}},
      {"name in other case",
       [](auto& d) { d.AppName = QStringLiteral("new app 1"); },
       {QStringLiteral("    <Name>new app 1</Name>")}},
      {"name kept with its blanks",
       [](auto& d) { d.AppName = QStringLiteral(" A "); },
       {QStringLiteral("    <Name> A </Name>")}},
      {"version text",
       [](auto& d) { d.Comments = QStringLiteral("c"); },
       {QStringLiteral("    <Comments>c</Comments>")}},
      {"top 50", [](auto& d) { d.Top = 50; }, {}},
      {"top 0", [](auto& d) { d.Top = 0; }, {QStringLiteral("    <Top>0</Top>")}},
      {"width", [](auto& d) { d.Width = 801; }, {QStringLiteral("    <Width>801</Width>")}},
      {"height", [](auto& d) { d.Height = 0; }, {QStringLiteral("    <Height>0</Height>")}},
      {"max width",
       [](auto& d) { d.MaxWidth = -1; },
       {QStringLiteral("    <MaxWidth>-1</MaxWidth>")}},
      {"theme in other case",
       [](auto& d) { d.Theme = QStringLiteral("windows"); },
       {QStringLiteral("    <Theme>windows</Theme>")}},
      {"theme empty", [](auto& d) { d.Theme.clear(); }, {QStringLiteral("    <Theme></Theme>")}},
      {"border 2", [](auto& d) { d.WindowBorder = 2; }, {}},
      {"border 5",
       [](auto& d) { d.WindowBorder = 5; },
       {QStringLiteral("    <WindowBorder>5</WindowBorder>")}},
      {"progress bar off",
       [](auto& d) { d.ShowBrowserProgressBar = false; },
       {QStringLiteral("    <ShowBrowserProgressBar>0</ShowBrowserProgressBar>")}},
      {"default colour", [](auto& d) { d.EdgeInstallFormColor = -16777190; }, {}},
      {"plain colour",
       [](auto& d) { d.EdgeInstallFormColor = 0x0000FF; },
       {QStringLiteral("    <InstallFormColor>255</InstallFormColor>")}},
      {"indicator black",
       [](auto& d) { d.EdgeInstallIndicatorColor = 0; },
       {QStringLiteral("    <InstallIndicatorColor>0</InstallIndicatorColor>")}},
      {"icon",
       [](auto& d) { d.IcoPath = QStringLiteral("../icons/a b.ico"); },
       {QStringLiteral("    <IcoPath>..\\icons\\a b.ico</IcoPath>")}},
      {"debug",
       [](auto& d) { d.AllowDebug = true; },
       {QStringLiteral("    <AllowDebug>1</AllowDebug>")}},
      {"password as typed",
       [](auto& d) { d.Password = QStringLiteral(" p&w "); },
       {QStringLiteral("    <Password> p&amp;w </Password>")}},
      {"edge installer",
       [](auto& d) { d.IncludeEdgeInstaller = true; },
       {QStringLiteral("    <EdgeInstaller>1</EdgeInstaller>")}},
      {"win32 off",
       [](auto& d) { d.OutputWin32 = false; },
       {QStringLiteral("    <OutputWin32>0</OutputWin32>")}},
      {"instances",
       [](auto& d) { d.AllowInstances = true; },
       {QStringLiteral("    <AllowInstances>1</AllowInstances>")}},
      {"signing tool",
       [](auto& d) { d.SigningToolName = QStringLiteral("T"); },
       {QStringLiteral("    <SigningToolName>T</SigningToolName>")}},
      {"script",
       [](auto& d) { d.WebviewJavascript = QStringLiteral(" a\nb "); },
       {QStringLiteral("    <WebviewJavascript>"), QStringLiteral("      <![CDATA[ a"),
        QStringLiteral("b ]]>"), QStringLiteral("    </WebviewJavascript>")}},
      {"default arguments",
       [](auto& d) { d.WebviewArguments = QString(DefaultBrowserArguments); },
       {}},
      {"empty arguments",
       [](auto& d) { d.WebviewArguments.clear(); },
       {QStringLiteral("    <WebviewArguments>"), QStringLiteral("      <![CDATA[]]>"),
        QStringLiteral("    </WebviewArguments>")}},
      {"order",
       [](auto& d) {
         // These are set in the reverse of the file's order yet written as Name, Top,
         // AllowInstances, so the writer follows a fixed element order.
         d.AllowInstances = true;
         d.Top = 1;
         d.AppName = QStringLiteral("X");
       },
       {QStringLiteral("    <Name>X</Name>"), QStringLiteral("    <Top>1</Top>"),
        QStringLiteral("    <AllowInstances>1</AllowInstances>")}},
  };
  for (const TCase& c : cases) {
    TProjectFileData data = DefaultApp();
    c.Change(data);
    // c.What names the case in the failure message, since the loop has no SCOPED_TRACE.
    EXPECT_EQ(ValueLines(Save(data)), c.Lines) << c.What;
  }
}

TEST(ProjectFile, ReadsEachValueByTheRuleOfItsKind) {
  struct TCase {
    const char* What;
    QString Children;
    std::function<bool(const TProjectFileData&)> Check;
  };
  // Fields the document leaves out, or whose text is refused, keep the values of a
  // default-constructed data, and the checks compare with these.
  const TProjectFileData def;
  // Texts are trimmed of blanks and control characters, and entities and character references are
  // decoded. Only the first text node counts, so a comment cuts the value short. Only direct
  // children of App are read, and the first of repeated elements wins. Integers take an optional
  // sign and the whole int range, but no blanks, hex or out-of-range values. Booleans take exactly
  // true, false, 1 or 0. CDATA fields take the first section untrimmed and ignore plain text. The
  // icon path is trimmed and its backslashes become '/'.
  const std::vector<TCase> cases = {
      {"text trimmed of blanks and controls", QStringLiteral("<Name> \t\r\n My App \t\n</Name>"),
       [](auto& d) { return d.AppName == QStringLiteral("My App"); }},
      {"entities and character references", QStringLiteral("<Name>a&amp;b&#x41;&lt;</Name>"),
       [](auto& d) { return d.AppName == QStringLiteral("a&bA<"); }},
      {"text as CDATA", QStringLiteral("<Name><![CDATA[ <x> ]]></Name>"),
       [](auto& d) { return d.AppName == QStringLiteral("<x>"); }},
      {"first text only", QStringLiteral("<Name>ab<!-- c -->cd</Name>"),
       [](auto& d) { return d.AppName == QStringLiteral("ab"); }},
      {"empty element", QStringLiteral("<Theme></Theme><Password/>"),
       [](auto& d) { return d.Theme.isEmpty() && d.Password.isEmpty(); }},
      {"blank password", QStringLiteral("<Password>   </Password>"),
       [](auto& d) { return d.Password.isEmpty(); }},
      {"value in a grandchild is not found", QStringLiteral("<X><Name>n</Name></X>"),
       [&](auto& d) { return d.AppName == def.AppName; }},
      {"first of repeated elements", QStringLiteral("<Top>1</Top><Top>2</Top>"),
       [](auto& d) { return d.Top == 1; }},
      {"integers",
       QStringLiteral("<Top>-7</Top><Left>0</Left><Width>+12</Width>"
                      "<MinWidth>-2147483648</MinWidth><MaxWidth>2147483647</MaxWidth>"),
       [](auto& d) {
         // INT_MIN and INT_MAX themselves are accepted, as is a leading '+'.
         return d.Top == -7 && d.Left == 0 && d.Width == 12 && d.MinWidth == INT_MIN &&
                d.MaxWidth == INT_MAX;
       }},
      {"integers not trimmed", QStringLiteral("<Top>5 </Top><Left> 5</Left><Width>\n5</Width>"),
       [&](auto& d) { return d.Top == def.Top && d.Left == def.Left && d.Width == def.Width; }},
      {"integers that are not numbers",
       QStringLiteral("<Top>2147483648</Top><Left>-2147483649</Left><Width>0x10</Width>"
                      "<Height></Height><MaxWidth>-</MaxWidth><MinHeight>1.0</MinHeight>"),
       [&](auto& d) {
         // 2147483648 and -2147483649 lie one past int's range on each side, so like 0x10 and
         // empty text they leave the default.
         return d.Top == def.Top && d.Left == def.Left && d.Width == def.Width &&
                d.Height == def.Height && d.MaxWidth == 0 && d.MinHeight == 0;
       }},
      {"Booleans",
       QStringLiteral("<AllowZoom>true</AllowZoom><OutputWin64>false</OutputWin64>"
                      "<AllowDebug>1</AllowDebug><OutputWin32>0</OutputWin32>"),
       [](auto& d) { return d.AllowZoom && !d.OutputWin64 && d.AllowDebug && !d.OutputWin32; }},
      {"Booleans exactly",
       QStringLiteral("<AllowDebug> 1</AllowDebug><AllowZoom>True</AllowZoom>"
                      "<OutputWin32>0 </OutputWin32><OutputWin64>no</OutputWin64>"
                      "<AllowInstances/>"),
       [](auto& d) {
         // A blank on either side, another letter case, "no" and an empty element are not
         // Booleans, so each of these fields keeps its default.
         return !d.AllowDebug && !d.AllowZoom && d.OutputWin32 && d.OutputWin64 &&
                !d.AllowInstances;
       }},
      {"colour", QStringLiteral("<InstallFormColor>-16777201</InstallFormColor>"),
       [](auto& d) { return d.EdgeInstallFormColor == -16777201; }},
      {"CDATA untrimmed",
       QStringLiteral("<WebviewJavascript>\n  <![CDATA[  a();\n ]]>\n"
                      "</WebviewJavascript>"),
       [](auto& d) { return d.WebviewJavascript == QStringLiteral("  a();\n "); }},
      {"first CDATA section",
       QStringLiteral("<WebviewArguments>x<![CDATA[--a]]><![CDATA[--b]]></WebviewArguments>"),
       [](auto& d) { return d.WebviewArguments == QStringLiteral("--a"); }},
      {"empty CDATA", QStringLiteral("<WebviewArguments><![CDATA[]]></WebviewArguments>"),
       [](auto& d) { return d.WebviewArguments.isEmpty(); }},
      {"no CDATA section",
       QStringLiteral("<WebviewArguments>--x</WebviewArguments><WebviewJavascript>a()"
                      "</WebviewJavascript>"),
       [](auto& d) {
         // Without a CDATA section the plain text is ignored and both fields keep their defaults.
         return d.WebviewArguments == DefaultBrowserArguments && d.WebviewJavascript.isEmpty();
       }},
      {"elements out of order",
       QStringLiteral("<WebviewArguments><![CDATA[z]]></WebviewArguments><Top>3</Top>"
                      "<Name>N</Name><ID>{X}</ID>"),
       [](auto& d) {
         return d.WebviewArguments == QStringLiteral("z") && d.Top == 3 &&
                d.AppName == QStringLiteral("N") && d.ID == QStringLiteral("{X}");
       }},
      {"icon path kept as stored", QStringLiteral("<IcoPath> ..\\img\\a.ico </IcoPath>"),
       [](auto& d) { return d.IcoPath == QStringLiteral("../img/a.ico"); }},
  };
  for (const TCase& c : cases) {
    TProjectFile codec;
    TProjectFileData data;
    // Each case reads into a fresh data through AppDocument, with ProjectPath as the file that
    // paths are relative to.
    ASSERT_TRUE(codec.LoadFromBytes(AppDocument(c.Children), ProjectPath, data)) << c.What;
    EXPECT_TRUE(c.Check(data)) << c.What;
  }
}

TEST(ProjectFile, MissingElementsGiveTheDefaultsAndKeepTheId) {
  TProjectFile codec;
  TProjectFileData data;
  data.ID = AppId;
  // The caller's ID survives because the document has none. Every other field ends as in a default
  // data, and the missing IndexHtml resolves to the project folder.
  ASSERT_TRUE(codec.LoadFromBytes(AppDocument(QString()), ProjectPath, data));
  TProjectFileData want;
  want.ID = AppId;
  want.IndexHtmlFilePath = QStringLiteral("/work/apps/demo/");  // the project folder itself
  EXPECT_EQ(data, want);
}

TEST(ProjectFile, CallersFallbacksStandForMissingOrUnusableValues) {
  TProjectFile codec;
  TProjectFileData data;
  // Both are preset to true. AllowDebug is missing and AllowZoom's "yes" is refused, yet both keep
  // the caller's value, so the reader assigns only values it could parse.
  data.AllowDebug = data.AllowZoom = true;
  ASSERT_TRUE(codec.LoadFromBytes(AppDocument(QStringLiteral("<AllowZoom>yes</AllowZoom>")),
                                  ProjectPath, data));
  EXPECT_TRUE(data.AllowDebug);
  EXPECT_TRUE(data.AllowZoom);
}

TEST(ProjectFile, DefaultColourAndDefaultArgumentsAreNotWrittenBack) {
  // The colour equals DefaultEdgeInstallFormColor, the arguments equal DefaultBrowserArguments,
  // and site\index.html resolves to DefaultApp's page. Saving the data read therefore writes
  // default.kvo, because defaults read from a file are again left out.
  const QString children = QStringLiteral(
                               "<ID>%1</ID><IndexHtml>site\\index.html</IndexHtml>"
                               "<InstallFormColor>-16777190</InstallFormColor>"
                               "<WebviewArguments><![CDATA[%2]]></WebviewArguments>")
                               .arg(AppId, DefaultBrowserArguments);
  TProjectFile codec;
  TProjectFileData data;
  ASSERT_TRUE(codec.LoadFromBytes(AppDocument(children), ProjectPath, data));
  EXPECT_EQ(data.EdgeInstallFormColor, TProjectFileData::DefaultEdgeInstallFormColor);
  EXPECT_EQ(Save(data), ReadFileBytes(Fixture(QStringLiteral("default.kvo"))));
}

TEST(ProjectFile, FindsTheAppElementWhereverTheFormatAllows) {
  struct TCase {
    const char* What;
    QByteArray Bytes;
  };
  // App is found as the root itself or as the first App child of the root, whatever the root's
  // name, and elements beside it are ignored. The byte-order mark may be missing or repeated, and
  // a UTF-16 document is decoded according to its own mark.
  const std::vector<TCase> cases = {
      {"root named App", "<?xml version=\"1.0\"?>\n<App><Name>N</Name></App>"},
      {"no byte-order mark", "<Lumetra><App><Name>N</Name></App></Lumetra>"},
      {"two byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><Lumetra><App>"
       "<Name>N</Name></App></Lumetra>"},
      {"root name unchecked, first App child",
       "<Other><Name>X</Name><App><Name>N</Name></App><App><Name>Y</Name></App></Other>"},
      {"UTF-16 document", QByteArray("\xFF\xFE") +
                              [] {
                                const QString s = QStringLiteral(
                                    "<?xml version=\"1.0\" encoding=\"utf-16\"?>"
                                    "<Lumetra><App><Name>N</Name></App></Lumetra>");
                                // Copies the string's UTF-16 code units as raw bytes, two per
                                // character, after the FF FE mark.
                                return QByteArray(reinterpret_cast<const char*>(s.utf16()),
                                                  s.size() * 2);
                              }()},
  };
  for (const TCase& c : cases) {
    TProjectFile codec;
    TProjectFileData data;
    ASSERT_TRUE(codec.LoadFromBytes(c.Bytes, ProjectPath, data))
        << c.What << ": " << codec.ErrorText().toStdString();
    EXPECT_EQ(data.AppName, QStringLiteral("N")) << c.What;
  }
}

TEST(ProjectFile, FaultyDocumentsYieldNoValues) {
  struct TCase {
    const char* What;
    QByteArray Bytes;
    TProjectFileError Error;
  };
  // App must be the root or a child of it, and its name is compared case-sensitively. A fault
  // anywhere fails the whole read, even after App has been read.
  const std::vector<TCase> cases = {
      {"empty file", "", TProjectFileError::NotWellFormed},
      {"not XML", "\xEF\xBB\xBFhello", TProjectFileError::NotWellFormed},
      {"unclosed element", "<Lumetra><App><Name>N</Name></App>", TProjectFileError::NotWellFormed},
      {"fault after the values", "<Lumetra><App><Name>N</Name></App></Lumetra><x>",
       TProjectFileError::NotWellFormed},
      {"no App", "<Lumetra><Name>N</Name></Lumetra>", TProjectFileError::NoAppElement},
      {"App too deep", "<Lumetra><X><App><Name>N</Name></App></X></Lumetra>",
       TProjectFileError::NoAppElement},
      {"name case counts", "<Lumetra><app><Name>N</Name></app></Lumetra>",
       TProjectFileError::NoAppElement},
      // Each use of the entity stands for 4,000 characters: a thousand times the file's size.
      {"entities of its own",
       "<!DOCTYPE Lumetra [<!ENTITY e \"" + QByteArray(4000, 'x') +
           "\">]><Lumetra><App><Comments>" + QByteArray("&e;").repeated(1000) +
           "</Comments></App></Lumetra>",
       TProjectFileError::NotWellFormed},
  };
  for (const TCase& c : cases) {
    TProjectFile codec;
    TProjectFileData data;
    data.ID = AppId;
    const TProjectFileData before = data;
    // Each case fails with the listed error and a non-empty text, and the data, preset with an ID,
    // must stay exactly as it was.
    EXPECT_FALSE(codec.LoadFromBytes(c.Bytes, ProjectPath, data)) << c.What;
    EXPECT_EQ(codec.Error(), c.Error) << c.What;
    EXPECT_FALSE(codec.ErrorText().isEmpty()) << c.What;
    EXPECT_EQ(data, before) << c.What;
  }
  TProjectFile codec;
  TProjectFileData data;
  // A missing file gives CannotOpen and leaves a default data unchanged.
  EXPECT_FALSE(codec.LoadFromFile(NewTempDir() + QStringLiteral("missing.kvo"), data));
  EXPECT_EQ(codec.Error(), TProjectFileError::CannotOpen);
  EXPECT_EQ(data, TProjectFileData());
}

TEST(ProjectFile, ValuesTheFileCannotHoldLeaveTheFileUntouched) {
  struct TCase {
    const char* What;
    std::function<void(TProjectFileData&)> Change;
    const char* Message;
  };
  // Each value is one that XML cannot carry: "]]>" would end a CDATA section early, and the
  // control characters and the lone surrogate are not allowed characters. The message names the
  // offending sequence or character, the latter in U+ form.
  const std::vector<TCase> cases = {
      {"script", [](auto& d) { d.WebviewJavascript = QStringLiteral("a = x[y[0]]>1;"); }, "]]>"},
      {"arguments", [](auto& d) { d.WebviewArguments = QStringLiteral("--a]]>"); }, "]]>"},
      {"control character in a script",
       [](auto& d) { d.WebviewJavascript = QStringLiteral("a\x0C b"); }, "U+000c"},
      {"control character in a text", [](auto& d) { d.Comments = QStringLiteral("\x01"); },
       "U+0001"},
      {"lone surrogate", [](auto& d) { d.AppName = QString(QChar(0xD800)); }, "U+d800"},
  };
  for (const TCase& c : cases) {
    const QString path = NewTempDir() + QStringLiteral("Demo.kvo");
    const QByteArray original = ReadFileBytes(Fixture(QStringLiteral("full.kvo")));
    // A valid file is written first, so the failed save can be shown to leave it byte for byte
    // unchanged and to add no second file beside it.
    WriteFileBytes(path, original);
    TProjectFileData data = DefaultApp();
    c.Change(data);
    TProjectFile codec;
    EXPECT_FALSE(codec.SaveToFile(data, path)) << c.What;
    EXPECT_EQ(codec.Error(), TProjectFileError::InvalidValue) << c.What;
    EXPECT_TRUE(codec.ErrorText().contains(QLatin1String(c.Message)))
        << c.What << ": " << codec.ErrorText().toStdString();
    EXPECT_EQ(ReadFileBytes(path), original) << c.What;
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << c.What;
    // The preset bytes show that SaveToBytes leaves its output untouched on failure instead of
    // clearing it.
    QByteArray bytes = "kept";
    EXPECT_FALSE(codec.SaveToBytes(data, path, bytes));
    EXPECT_EQ(bytes, QByteArray("kept"));
  }
  // Characters outside the basic plane are fine.
  TProjectFileData data = DefaultApp();
  // A character outside the basic plane is a valid surrogate pair, unlike the lone surrogate
  // above.
  data.AppName = QStringLiteral("App \U0001F600");
  TProjectFile codec;
  QByteArray bytes;
  EXPECT_TRUE(codec.SaveToBytes(data, ProjectPath, bytes));
}

TEST(ProjectFile, SaveToAFolderThatDoesNotExistFails) {
  TProjectFile codec;
  // Missing folders are not created, so opening the file fails.
  EXPECT_FALSE(codec.SaveToFile(DefaultApp(), NewTempDir() + QStringLiteral("no/such/Demo.kvo")));
  EXPECT_EQ(codec.Error(), TProjectFileError::CannotOpen);
  EXPECT_FALSE(codec.ErrorText().isEmpty());
}

TEST(ProjectFile, StartPagePathsRoundTrip) {
  struct TCase {
    const char* What;
    QString ProjectFile;  // relative to the test folder, empty for a project without a file
    QString IndexHtml;    // in memory; "@" stands for the test folder
    QString Stored;
  };
  const std::vector<TCase> cases = {
      {"beside", QStringLiteral("app/Demo.kvo"), QStringLiteral("@app/index.html"),
       QStringLiteral("index.html")},
      {"below", QStringLiteral("app/Demo.kvo"), QStringLiteral("@app/site/web/index.html"),
       QStringLiteral("site\\web\\index.html")},
      {"one step up", QStringLiteral("app/proj/Demo.kvo"), QStringLiteral("@app/site/index.html"),
       QStringLiteral("..\\site\\index.html")},
      {"two steps up", QStringLiteral("a/b/Demo.kvo"), QStringLiteral("@c/index.html"),
       QStringLiteral("..\\..\\c\\index.html")},
      {"step looking like a drive", QStringLiteral("app/Demo.kvo"),
       QStringLiteral("@app/C:x/index.html"), QStringLiteral(".\\C:x\\index.html")},
      // The reader trims the stored text.
      {"name beginning with blanks", QStringLiteral("app/Demo.kvo"),
       QStringLiteral("@app/\t index.html"), QStringLiteral(".\\\t index.html")},
      {"name ending with blanks", QStringLiteral("app/Demo.kvo"),
       QStringLiteral("@app/site/index.html \t"), QStringLiteral("site\\index.html \t\\.")},
      {"Windows drive path", QStringLiteral("app/Demo.kvo"),
       QStringLiteral("C:/Work/My App/index.html"), QStringLiteral("C:\\Work\\My App\\index.html")},
      {"Windows network path", QStringLiteral("app/Demo.kvo"),
       QStringLiteral("//server/share/index.html"),
       QStringLiteral("\\\\server\\share\\index.html")},
  };
  for (const TCase& c : cases) {
    const QString dir = NewTempDir(QStringLiteral("paths"));
    const QString projectFile = dir + c.ProjectFile;
    TProjectFileData data = DefaultApp();
    // The test folder ends with a separator, so "@app/..." becomes a path below it.
    data.IndexHtmlFilePath = QString(c.IndexHtml).replace(QLatin1Char('@'), dir);
    const QByteArray bytes = Save(data, projectFile);
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(
        QStringLiteral("    <IndexHtml>%1</IndexHtml>\r\n").arg(c.Stored)))
        << c.What << ": " << bytes.toStdString();
    TProjectFile codec;
    TProjectFileData read;
    ASSERT_TRUE(codec.LoadFromBytes(bytes, projectFile, read)) << c.What;
    // Read against the same project file, the stored text must resolve back to exactly the path in
    // memory, blanks included.
    EXPECT_EQ(read.IndexHtmlFilePath, data.IndexHtmlFilePath) << c.What;
  }
}

// What a file's `IndexHtml` reads as is kept by a save: the saved file reads back the same
// start page, so the app folder (the start page's folder) stays where it was.
TEST(ProjectFile, AStartPageReadsBackTheSameAfterASave) {
  struct TCase {
    const char* What;
    QString Children;  // inside `App`
    QString Read;      // the start page it reads as, ProjectPath being the file
  };
  const auto page = [](const char* Stored) {
    return QStringLiteral("<IndexHtml>%1</IndexHtml>").arg(QLatin1String(Stored));
  };
  // Missing, empty or blank text gives the project folder with a separator. "." and ".." give
  // folders without one, and one or more trailing separators leave exactly one. For example,
  // "..\..\..\" climbs from /work/apps/demo/ through apps and work to "/". A leading backslash
  // makes the path a full one.
  const std::vector<TCase> cases = {
      {"missing", QString(), QStringLiteral("/work/apps/demo/")},
      {"empty", page(""), QStringLiteral("/work/apps/demo/")},
      {"blank", page("  "), QStringLiteral("/work/apps/demo/")},
      {"the folder", page("."), QStringLiteral("/work/apps/demo")},
      {"the folder with a separator", page(".\\"), QStringLiteral("/work/apps/demo/")},
      {"the folder above", page(".."), QStringLiteral("/work/apps")},
      {"the folder above with a separator", page("..\\"), QStringLiteral("/work/apps/")},
      {"a page beside the folder", page("..\\x\\index.html"),
       QStringLiteral("/work/apps/x/index.html")},
      {"nested page", page("site\\web\\index.html"),
       QStringLiteral("/work/apps/demo/site/web/index.html")},
      {"nested folder", page("site\\web"), QStringLiteral("/work/apps/demo/site/web")},
      {"nested folder with a separator", page("site\\web\\"),
       QStringLiteral("/work/apps/demo/site/web/")},
      {"nested folder with two separators", page("site/web//"),
       QStringLiteral("/work/apps/demo/site/web/")},
      {"up to the root", page("..\\..\\..\\"), QStringLiteral("/")},
      {"a step up to a name beginning with blanks", page("x\\..\\\t\t."),
       QStringLiteral("/work/apps/demo/\t\t.")},
      {"a name ending with blanks before a step", page("x \\."),
       QStringLiteral("/work/apps/demo/x ")},
      {"full folder with a separator", page("\\srv\\app\\"), QStringLiteral("/srv/app/")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TProjectFile codec;
    TProjectFileData first;
    ASSERT_TRUE(codec.LoadFromBytes(AppDocument(c.Children), ProjectPath, first));
    EXPECT_EQ(first.IndexHtmlFilePath, c.Read);
    // Reading, saving and reading again must give the same page and parent folder, and saving the
    // second read must reproduce the first save's bytes.
    const QByteArray saved = Save(first);
    TProjectFileData again;
    ASSERT_TRUE(codec.LoadFromBytes(saved, ProjectPath, again));
    EXPECT_EQ(again.IndexHtmlFilePath, first.IndexHtmlFilePath) << saved.toStdString();
    EXPECT_EQ(QFileInfo(again.IndexHtmlFilePath).path(), QFileInfo(first.IndexHtmlFilePath).path());
    EXPECT_EQ(Save(again), saved);
  }
}

TEST(ProjectFile, ProjectWithoutFileWritesTheFullPath) {
  TProjectFileData data = DefaultApp();
  data.IndexHtmlFilePath = QStringLiteral("/srv/apps/site/index.html");
  // With an empty project path there is no folder to be relative to, so the full path is written
  // with backslashes.
  EXPECT_TRUE(
      QString::fromUtf8(Save(data, QString()))
          .contains(QStringLiteral("<IndexHtml>\\srv\\apps\\site\\index.html</IndexHtml>")));
  // A full path in the file is kept whatever the project's folder.
  TProjectFile codec;
  TProjectFileData read;
  // The "x\.." step is collapsed on read, and a full path does not depend on ProjectPath's folder.
  ASSERT_TRUE(codec.LoadFromBytes(
      AppDocument(QStringLiteral("<IndexHtml>\\srv\\apps\\x\\..\\site\\index.html</IndexHtml>")),
      ProjectPath, read));
  EXPECT_EQ(read.IndexHtmlFilePath, data.IndexHtmlFilePath);
}

TEST(ProjectFile, StoredPathsResolveAgainstTheProjectFolder) {
  const QString project = QStringLiteral("/work/apps/demo/Demo.kvo");
  // ResolvePath turns backslashes into '/', drops "." and resolves ".." against the project file's
  // folder, so ..\icons\.\a.ico from /work/apps/demo/ gives /work/apps/icons/a.ico.
  EXPECT_EQ(TProjectFile::ResolvePath(QStringLiteral("..\\icons\\.\\a.ico"), project),
            QStringLiteral("/work/apps/icons/a.ico"));
  // An empty path gives the folder itself with a separator, while full paths, drive paths
  // included, are kept as they are.
  EXPECT_EQ(TProjectFile::ResolvePath(QString(), project), QStringLiteral("/work/apps/demo/"));
  EXPECT_EQ(TProjectFile::ResolvePath(QStringLiteral("/abs/a.ico"), project),
            QStringLiteral("/abs/a.ico"));
  EXPECT_EQ(TProjectFile::ResolvePath(QStringLiteral("C:\\icons\\a.ico"), project),
            QStringLiteral("C:/icons/a.ico"));
  EXPECT_EQ(TProjectFile::ResolveIcoPath(QStringLiteral("icons/a.ico"), project),
            QStringLiteral("/work/apps/demo/icons/a.ico"));
  // Unlike ResolvePath, ResolveIcoPath keeps an empty path empty instead of naming the folder.
  EXPECT_EQ(TProjectFile::ResolveIcoPath(QString(), project), QString());
  // ToStoredPath gives the relative form with '/', and returns the path unchanged when there is no
  // project file.
  EXPECT_EQ(TProjectFile::ToStoredPath(QStringLiteral("/work/apps/icons/a.ico"), project),
            QStringLiteral("../icons/a.ico"));
  EXPECT_EQ(TProjectFile::ToStoredPath(QStringLiteral("/work/apps/icons/a.ico"), QString()),
            QStringLiteral("/work/apps/icons/a.ico"));
}

TEST(ProjectFile, NewAppIdHasTheRegistryForm) {
  const QString id = TProjectFileData::NewAppID();
  // The id is braced, upper-case hex in groups of 8-4-4-4-12 digits.
  EXPECT_TRUE(
      QRegularExpression(
          QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
          .match(id)
          .hasMatch())
      << id.toStdString();
  EXPECT_NE(id, TProjectFileData::NewAppID());
}
