/*
 * Tests the settings-file writer and reader. Projects are parsed by TProjectFile from fixture
 * files or from XML built by ProjectWith. FromProject turns them, together with separate compiler
 * values, into TAppSettings, and SaveToBytes writes those as UTF-16LE text with a byte-order mark,
 * an [App] header and one Key=value per CR LF line. The helpers Lines and WrittenValue decode
 * written bytes to check single keys, and Utf16LE builds input for LoadFromBytes. The reader tests
 * cover defaults, key matching, section handling and encodings.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include "shared/AppSettingsFile.h"
#include "shared/DefaultBrowserArguments.h"
#include "shared/PasswordVerifier.h"
#include "shared/ProjectFile.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using namespace Lumetra::Tests;

namespace {

// Lexical: project bytes are read from fixtures, nothing is looked up on the disk.
const QString ProjectPath = QStringLiteral("/work/MyApp/MyApp.kvo");

// Both the .kvo projects and the expected .ini outputs come from this fixtures folder in the
// source tree.
QByteArray Fixture(const QString& Name) {
  return ReadFileBytes(SourceDir() + QStringLiteral("shared/fixtures/appsettings/") + Name);
}

// The project as the compile reads it: AllowDebug and AllowZoom fall back to the compiler
// module's properties.
struct TCompile {
  // The parsed project; its Password and the fallback flags feed FromProject.
  TProjectFileData Project;
  // The compiler values passed to FromProject beside the project; tests may change them after
  // reading to show they take precedence.
  TAppSettingsCompilerValues Values;
};

// The fallback flags are stored before loading, so a project without AllowDebug or AllowZoom
// elements keeps them. A failed load is only reported, and the test goes on with whatever was
// read.
TCompile ReadProject(const QByteArray& Bytes, bool AllowDebug = false, bool AllowZoom = false) {
  TCompile compile;
  compile.Project.AllowDebug = AllowDebug;
  compile.Project.AllowZoom = AllowZoom;
  TProjectFile codec;
  EXPECT_TRUE(codec.LoadFromBytes(Bytes, ProjectPath, compile.Project))
      << codec.ErrorText().toStdString();
  const TProjectFileData& p = compile.Project;
  // Brace initialisation fills the fields in declaration order, so this list must follow the order
  // of TAppSettingsCompilerValues.
  compile.Values = {p.IndexHtmlFilePath, p.ID,        p.AppName,
                    p.AllowDebug,        p.AllowZoom, p.IncludeEdgeInstaller};
  return compile;
}

// Elements is pasted unescaped inside <App>, so it must be well-formed XML. The fixed IndexHtml
// Start.html is what the DirName test below expects to become "myapp".
QByteArray ProjectWith(const QString& Elements) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Lumetra><App>"
                         "<ID>{0DF79C26-9DAD-45C1-B79E-F8192038A845}</ID>"
                         "<IndexHtml>Start.html</IndexHtml>") +
          Elements + QStringLiteral("</App></Lumetra>\r\n"))
      .toUtf8();
}

QByteArray WrittenFor(const TCompile& Compile) {
  TAppSettings settings;
  // A failed FromProject is recorded, but whatever the settings hold is still written and
  // returned.
  EXPECT_TRUE(TAppSettingsFile::FromProject(Compile.Project, Compile.Values, settings));
  return TAppSettingsFile::SaveToBytes(settings);
}

// The text lines of written bytes (after the byte-order mark), split at CR LF only.
QStringList Lines(const QByteArray& Bytes) {
  // The two skipped bytes must be the little-endian byte-order mark. Splitting at CR LF only means
  // a stray CR or LF inside a value would stay within one line, so the line counts below would not
  // catch it; the full-file comparisons would.
  EXPECT_TRUE(Bytes.startsWith("\xFF\xFE"));
  QStringDecoder decode(QStringDecoder::Utf16LE);
  return QString(decode(Bytes.mid(2))).split(QStringLiteral("\r\n"));
}

// The value of Key in written bytes.
QString WrittenValue(const QByteArray& Bytes, const QString& Key) {
  // The '=' is part of the prefix, so asking for "ID" does not match an "IndexHtml=" line; the
  // first matching line wins.
  for (const QString& line : Lines(Bytes))
    if (line.startsWith(Key + QLatin1Char('='))) return line.mid(Key.size() + 1);
  // A missing key is a failure, even when the test expects an empty value.
  ADD_FAILURE() << "no line for " << Key.toStdString();
  return {};
}

QByteArray Utf16LE(const QString& Text) {
  QStringEncoder encode(QStringEncoder::Utf16LE);
  // Uses the same byte-order mark and encoding the writer emits, so LoadFromBytes reads these as
  // written files.
  return QByteArray("\xFF\xFE") + QByteArray(encode(Text));
}

}  // namespace

TEST(AppSettingsFile, WritesTheDefaultsOfAProjectWithoutOptionalElements) {
  const QByteArray bytes = WrittenFor(ReadProject(Fixture(QStringLiteral("defaults.kvo"))));
  EXPECT_EQ(bytes, Fixture(QStringLiteral("defaults.ini")));
  // 16 bytes: the 2-byte mark plus the 7 characters of "[App]\r\n" at 2 bytes each.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE[\0A\0p\0p\0]\0\r\0\n\0", 16)));
  const QStringList lines = Lines(bytes);
  // The header, one line per key, then the blank line and the empty piece after the final CR LF.
  ASSERT_EQ(lines.size(), 1 + TAppSettingsFile::KeyCount + 2);  // the text ends with two line ends
  EXPECT_EQ(lines.at(0), QStringLiteral("[App]"));
  EXPECT_EQ(lines.at(TAppSettingsFile::KeyCount + 1), QString());
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("ExcludeMasks")), QString());
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("Password")), QString());
  // A project without browser arguments gets the shared default string.
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("WebviewArguments")), DefaultBrowserArguments);
}

TEST(AppSettingsFile, WritesEveryValueOfAProjectOnItsOwnLine) {
  // The fixture's Name holds CR LF, its Theme a CR, its browser arguments two line breaks:
  // each break becomes one blank, so no value spills onto a line of its own.
  const QByteArray bytes = WrittenFor(ReadProject(Fixture(QStringLiteral("full.kvo"))));
  EXPECT_EQ(bytes, Fixture(QStringLiteral("full.ini")));
  // The same count as for the defaults proves no embedded break added a line.
  EXPECT_EQ(Lines(bytes).size(), 1 + TAppSettingsFile::KeyCount + 2);
}

// The directory name is the start page's folder name in lower case, including non-ASCII letters. A
// Windows-style path is split the same way, and a page directly under the root gives an empty
// name.
TEST(AppSettingsFile, TakesTheStartPageFolderAndFileName) {
  const QByteArray bytes = WrittenFor(ReadProject(ProjectWith({})));
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("DirName")), QStringLiteral("myapp"));
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("IndexHtml")), QStringLiteral("Start.html"));

  struct TCase {
    const char* StartPage;
    const char* DirName;
  };
  const TCase cases[] = {
      {"/work/MyApp/Start.html", "myapp"},
      {"/work/Apps/\u00c4pfel Und Birnen/index.html", "\u00e4pfel und birnen"},
      {"C:/Work/MyApp/Start.html", "myapp"},  // a Windows path kept from another system
      {"/Start.html", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TAppSettingsFile::GetAppDirName(QString::fromUtf8(c.StartPage)),
              QString::fromUtf8(c.DirName))
        << c.StartPage;
}

// The first check has no elements and both fallbacks true, so "1" is written. Explicit "0" and
// "false" both win over true fallbacks and are written as "0".
TEST(AppSettingsFile, UsesTheCompilerFallbacksAndValues) {
  // Without the elements the compiler module's properties decide; with them the project does.
  EXPECT_EQ(WrittenValue(WrittenFor(ReadProject(ProjectWith({}), true, true)),
                         QStringLiteral("AllowDebug")),
            QStringLiteral("1"));
  const QByteArray overridden = WrittenFor(ReadProject(
      ProjectWith(QStringLiteral("<AllowDebug>0</AllowDebug><AllowZoom>false</AllowZoom>")), true,
      true));
  EXPECT_EQ(WrittenValue(overridden, QStringLiteral("AllowDebug")), QStringLiteral("0"));
  EXPECT_EQ(WrittenValue(overridden, QStringLiteral("AllowZoom")), QStringLiteral("0"));

  TCompile compile = ReadProject(ProjectWith(QStringLiteral("<EdgeInstaller>0</EdgeInstaller>")));
  // Values are changed after reading. The written ID, Name and EdgeInstaller follow Values, even
  // though the project says EdgeInstaller 0.
  compile.Values.ID = QStringLiteral("CompiledID");
  compile.Values.Name = QStringLiteral("Compiled Name");
  compile.Values.EdgeInstaller = true;
  const QByteArray bytes = WrittenFor(compile);
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("ID")), QStringLiteral("CompiledID"));
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("Name")), QStringLiteral("Compiled Name"));
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("EdgeInstaller")), QStringLiteral("1"));
}

// Reading the same project twice gives different verifiers. Each verifies only the trimmed
// password, so trimming happens before hashing.
TEST(AppSettingsFile, WritesAVerifierOfTheTrimmedPasswordNeverThePassword) {
  const TCompile compile =
      ReadProject(ProjectWith(QStringLiteral("<Password>  s3cret word </Password>")));
  const QByteArray first = WrittenFor(compile);
  const QByteArray second = WrittenFor(compile);
  const QString firstVerifier = WrittenValue(first, QStringLiteral("Password"));
  const QString secondVerifier = WrittenValue(second, QStringLiteral("Password"));
  EXPECT_NE(firstVerifier, secondVerifier);  // a salt of its own for every executable
  for (const QByteArray& bytes : {first, second}) {
    const QString verifier = WrittenValue(bytes, QStringLiteral("Password"));
    EXPECT_TRUE(verifier.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    EXPECT_TRUE(TPasswordVerifier::Verify(verifier, QStringLiteral("s3cret word")));
    EXPECT_FALSE(TPasswordVerifier::Verify(verifier, QStringLiteral("  s3cret word ")));
    // The plain text must appear nowhere in the written lines.
    EXPECT_FALSE(Lines(bytes).join(QString()).contains(QStringLiteral("s3cret")));
  }

  const QByteArray blanks =
      WrittenFor(ReadProject(ProjectWith(QStringLiteral("<Password>   \t </Password>"))));
  // A password of blanks and tabs writes an empty value, not a verifier of an empty string.
  EXPECT_EQ(WrittenValue(blanks, QStringLiteral("Password")), QString());
  // A project built in memory, not read from a file, is trimmed too.
  TCompile inMemory = ReadProject(ProjectWith({}));
  inMemory.Project.Password = QStringLiteral("   ");
  EXPECT_EQ(WrittenValue(WrittenFor(inMemory), QStringLiteral("Password")), QString());
}

// An empty CDATA section writes an empty value, unlike a missing element, which gets the default
// arguments.
TEST(AppSettingsFile, WritesAnEmptyArgumentsSectionAsAnEmptyValue) {
  const QByteArray bytes = WrittenFor(ReadProject(
      ProjectWith(QStringLiteral("<WebviewArguments><![CDATA[]]></WebviewArguments>"))));
  EXPECT_EQ(WrittenValue(bytes, QStringLiteral("WebviewArguments")), QString());
}

// Each line break becomes one blank, and a CR LF pair counts as one break. "a\r\nb" becomes "a b",
// while "x\ry\n\nz" becomes "x y  z". The "[App]" and "ID=" text inside ExcludeMasks stays part of
// that value, so the read-back ID is untouched.
TEST(AppSettingsFile, KeepsLineBreaksInsideValuesFromSplittingLines) {
  TAppSettings settings;
  settings.ID = QStringLiteral("a\r\nb");
  settings.Name = QStringLiteral("x\ry\n\nz");
  settings.ExcludeMasks = QStringLiteral("*.tmp\n[App]\nID=evil");
  const QByteArray bytes = TAppSettingsFile::SaveToBytes(settings);
  EXPECT_EQ(Lines(bytes).size(), 1 + TAppSettingsFile::KeyCount + 2);
  const TAppSettings read = TAppSettingsFile::LoadFromBytes(bytes);
  EXPECT_EQ(read.ID, QStringLiteral("a b"));
  EXPECT_EQ(read.Name, QStringLiteral("x y  z"));
  EXPECT_EQ(read.ExcludeMasks, QStringLiteral("*.tmp [App] ID=evil"));
}

TEST(AppSettingsFile, ReadsBackWhatItWrites) {
  // The reader and writer agree on the fixture: reading it and writing it back gives the same
  // bytes, including Left at the int minimum.
  TAppSettings settings = TAppSettingsFile::LoadFromBytes(Fixture(QStringLiteral("full.ini")));
  EXPECT_EQ(settings.Name, QStringLiteral("Demo App & Co"));
  EXPECT_EQ(settings.WebviewArguments, QStringLiteral("  --lang=de --mute-audio   --incognito "));
  EXPECT_EQ(settings.Left, std::numeric_limits<int>::min());
  EXPECT_TRUE(settings.EdgeInstaller);
  EXPECT_FALSE(settings.ShowBrowserProgressBar);
  EXPECT_EQ(settings.WindowBorder, 5);
  EXPECT_EQ(TAppSettingsFile::SaveToBytes(settings), Fixture(QStringLiteral("full.ini")));

  // The written defaults, read back: the two keys whose reader defaults differ are present.
  const TAppSettings defaults =
      TAppSettingsFile::LoadFromBytes(Fixture(QStringLiteral("defaults.ini")));
  // The written defaults set these two flags opposite to the reader defaults, so the keys must be
  // present to read back this way.
  EXPECT_FALSE(defaults.EdgeInstaller);
  EXPECT_TRUE(defaults.ShowBrowserProgressBar);
  EXPECT_EQ(defaults.DirName, QStringLiteral("myapp"));
  EXPECT_EQ(defaults.InstallFormColor, -16777190);

  // Surrounding blanks, an empty IndexHtml and the int maximum must all survive a write and read
  // unchanged.
  settings.Theme = QStringLiteral("  padded  ");
  settings.Password = QStringLiteral("pbkdf2-sha256$1$AAAA$BBBB==");
  settings.IndexHtml = QString();
  settings.Top = std::numeric_limits<int>::max();
  EXPECT_EQ(TAppSettingsFile::LoadFromBytes(TAppSettingsFile::SaveToBytes(settings)), settings);
}

TEST(AppSettingsFile, AbsentOrUnusableKeysGetTheReaderDefaults) {
  const TAppSettings defaults;
  EXPECT_EQ(defaults.IndexHtml, QStringLiteral("index.html"));
  EXPECT_EQ(defaults.Theme, QStringLiteral("Windows"));
  EXPECT_TRUE(defaults.EdgeInstaller);
  EXPECT_FALSE(defaults.ShowBrowserProgressBar);
  EXPECT_EQ(defaults.WindowBorder, 2);
  EXPECT_EQ(defaults.Width, 800);
  EXPECT_EQ(defaults.Height, 600);
  EXPECT_EQ(defaults.Top, 50);
  EXPECT_EQ(defaults.InstallFormColor, -16777190);
  EXPECT_EQ(defaults.InstallIndicatorColor, 1);
  // Empty input, and a section with no keys, both give a default-constructed TAppSettings.
  EXPECT_EQ(TAppSettingsFile::LoadFromBytes(QByteArray()), defaults);
  EXPECT_EQ(TAppSettingsFile::LoadFromBytes(Utf16LE(QStringLiteral("[App]\r\n\r\n"))), defaults);

  struct TCase {
    const char* Text;
    std::function<bool(const TAppSettings&)> Holds;
  };
  // Section and key names match in any case, and IndexHtml keeps its default when absent.
  const TCase cases[] = {
      {"[app]\r\nid=X\r\nNAME=Y\r\ndIrNaMe=z",
       [](const TAppSettings& s) {
         return s.ID == QStringLiteral("X") && s.Name == QStringLiteral("Y") &&
                s.DirName == QStringLiteral("z") && s.IndexHtml == QStringLiteral("index.html");
       }},
      {"[APP]\r\nEdgeInstaller=abc\r\nAllowDebug=abc\r\nShowBrowserProgressBar=",
       [](const TAppSettings& s) {
         // Text that is not a number leaves a flag at its default, and so does an empty value.
         return s.EdgeInstaller && !s.AllowDebug && !s.ShowBrowserProgressBar;
       }},
      {"[App]\r\nAllowZoom=2\r\nAllowDebug=-1\r\nEdgeInstaller=0\r\nAllowInstances=true",
       [](const TAppSettings& s) {
         // Flags are read as integers: 2 and -1 count as true and 0 as false, while "true" does
         // not set AllowInstances.
         return s.AllowZoom && s.AllowDebug && !s.EdgeInstaller && !s.AllowInstances;
       }},
      {"[App]\r\nWidth=abc\r\nHeight=\r\nTop=12px\r\nLeft=99999999999\r\nWindowBorder=0",
       [](const TAppSettings& s) {
         // Non-numeric text, an empty value, a "px" suffix and a number beyond the int range all
         // fall back to defaults. A written 0, though, is kept.
         return s.Width == 800 && s.Height == 600 && s.Top == 50 && s.Left == 50 &&
                s.WindowBorder == 0;
       }},
      {"[App]\r\nInstallFormColor=-1\r\nMaxWidth=+640\r\nMinWidth= 42 \r\nMinHeight=0x10",
       [](const TAppSettings& s) {
         // A sign and surrounding blanks are accepted, giving 640 and 42, but "0x10" yields 0, not
         // 16.
         return s.InstallFormColor == -1 && s.MaxWidth == 640 && s.MinWidth == 42 &&
                s.MinHeight == 0;
       }},
      {"[Other]\r\nID=wrong\r\n[App]\r\nName=right\r\n[Later]\r\nName=wrong",
       [](const TAppSettings& s) { return s.ID.isEmpty() && s.Name == QStringLiteral("right"); }},
      {"[App]\r\nName=first\r\nname=second\r\n[App]\r\nNAME=third",
       [](const TAppSettings& s) { return s.Name == QStringLiteral("first"); }},
      {"[App]\r\nIndexHtml=\r\nTheme= Dark =2\r\n  Name  = spaced ",
       [](const TAppSettings& s) {
         return s.IndexHtml.isEmpty() && s.Theme == QStringLiteral(" Dark =2") &&
                s.Name == QStringLiteral(" spaced ");
       }},
      {"ID=outside\r\n[App]\r\nno equals sign\r\n=\r\n ID=inside",
       [](const TAppSettings& s) { return s.ID == QStringLiteral("inside"); }},
      {"[App]\nID=lf\rName=cr",
       [](const TAppSettings& s) {
         return s.ID == QStringLiteral("lf") && s.Name == QStringLiteral("cr");
       }},
  };
  for (const TCase& c : cases)
    EXPECT_TRUE(c.Holds(TAppSettingsFile::LoadFromBytes(Utf16LE(QString::fromUtf8(c.Text)))))
        << c.Text;
}

TEST(AppSettingsFile, RecognisesOtherEncodingsByTheirByteOrderMarks) {
  const QString text =
      QString::fromUtf8("[App]\r\nName=Gr\u00fc\u00dfe \u4f60\u597d\r\nWidth=640\r\n");
  QStringEncoder big(QStringEncoder::Utf16BE);
  // UTF-8 with and without a byte-order mark, UTF-16BE and UTF-16LE must all give the same
  // settings.
  const QByteArray forms[] = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      text.toUtf8(),
      QByteArray("\xFE\xFF") + QByteArray(big(text)),
      Utf16LE(text),
  };
  for (const QByteArray& bytes : forms) {
    const TAppSettings settings = TAppSettingsFile::LoadFromBytes(bytes);
    EXPECT_EQ(settings.Name, QString::fromUtf8("Gr\u00fc\u00dfe \u4f60\u597d"))
        << bytes.toHex().toStdString();
    EXPECT_EQ(settings.Width, 640);
  }
  // A cut-off last byte loses only that character.
  const TAppSettings cut =
      TAppSettingsFile::LoadFromBytes(Utf16LE(text + QStringLiteral("ID=ab")).chopped(1));
  EXPECT_EQ(cut.ID, QStringLiteral("a"));
}
