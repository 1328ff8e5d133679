#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

#include "platform/protection/UserDataProtection.h"
#include "shared/PersistentXml.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "support/TestSupport.h"

using namespace Lumetra::Shared;
using Lumetra::Platform::IUserDataProtection;
using Lumetra::Platform::SetUserDataProtection;
using Lumetra::Platform::TUserDataProtection;
using Lumetra::Tests::NewTempDir;
using Lumetra::Tests::ReadFileBytes;
using Lumetra::Tests::SourceDir;
using Lumetra::Tests::WriteFileBytes;

namespace {

// Protection that is easy to read in a golden file: "stub:" before the data.
class TStubProtection : public IUserDataProtection {
 public:
  bool Fail = false;
  std::optional<QByteArray> Protect(const QByteArray& Data) override {
    if (Fail) return std::nullopt;
    return QByteArray("stub:") + Data;
  }
  std::optional<QByteArray> Unprotect(const QByteArray& Blob) override {
    if (!Blob.startsWith("stub:")) return std::nullopt;
    return Blob.mid(5);
  }
};

class ProgramConfigTest : public ::testing::Test {
 protected:
  void TearDown() override { SetUserDataProtection(nullptr); }

  static QString ConfigPath() { return TProgramConfig::GetConfigFilePath(); }
  static QByteArray ConfigBytes() { return ReadFileBytes(ConfigPath()); }
  static void WriteConfig(const QByteArray& Bytes) { WriteFileBytes(ConfigPath(), Bytes); }
  static QByteArray Fixture(const QString& Name) {
    return ReadFileBytes(SourceDir() + QStringLiteral("shared/fixtures/config/") + Name);
  }
  static QString NewFile(const QString& Folder, const QString& Name) {
    WriteFileBytes(Folder + Name, "project");
    return Folder + Name;
  }
  // `Depth` elements nested in one another, each holding `Text` before its child.
  static QByteArray Nested(qsizetype Depth, const QByteArray& Text) {
    return QByteArray("<a>" + Text).repeated(Depth) + QByteArray("</a>").repeated(Depth);
  }
  // A configuration document holding `Inner` inside its TProgramConfig element.
  static QByteArray Document(const QByteArray& Inner) {
    return "<data PropFormat=\"node\"><TProgramConfig>" + Inner + "</TProgramConfig></data>";
  }
  // A configuration document that declares the entity "e" as `Value` and gives the language as
  // `Uses` uses of it.
  static QByteArray WithEntity(const QByteArray& Value, qsizetype Uses) {
    return "<!DOCTYPE data [<!ENTITY e \"" + Value + "\">]>" +
           Document("<GUI><Language>" + QByteArray("&e;").repeated(Uses) + "</Language></GUI>");
  }
};

TEST_F(ProgramConfigTest, DefaultsAreWrittenExactly) {
  ASSERT_TRUE(ConfigPath().startsWith(Lumetra::Tests::TestRoot()));
  TProgramConfig config;
  config.SaveConfig();
  EXPECT_EQ(ConfigBytes(), Fixture(QStringLiteral("General-defaults.xml")));
}

TEST_F(ProgramConfigTest, EveryValueOffItsDefaultIsWrittenExactlyAndReadBack) {
  TStubProtection protection;
  SetUserDataProtection(&protection);
  const QString work = NewTempDir(QStringLiteral("recent"));
  const QString one = NewFile(work, QStringLiteral("one.kvo"));
  const QString two = NewFile(work, QStringLiteral("two & <three>.kvo"));
  const QStringList signingTools = {QStringLiteral("Tool A\u00b6/usr/bin/sign a"), QString(),
                                    QStringLiteral("Tool B\u00b6sign \"b\" & <c>")};
  {
    TProgramConfig config;
    config.GUI->Language = QStringLiteral("de-DE");
    config.GUI->ShowHints = false;
    config.GUI->DarkTheme = true;
    config.GUI->HintsDuration = 45;
    config.BatFile->IncludeDebug = true;
    config.BatFile->IncludePause = false;
    config.Behaviour->ExecCount = 42;
    config.Behaviour->ShowWelcomePage = false;
    config.Behaviour->DefaultAppWidth = 1024;
    config.Behaviour->DefaultAppHeight = -1;
    config.Behaviour->CheckForNewReleasesAtStart = false;
    config.RecentFiles->MaxRecentFiles = 5;
    config.RecentFiles->RecentOpenedFiles = {one, QString(), two};
    config.SigningTools->SigningTools = signingTools;
    config.AITools->CodeGenerationAITool = QStringLiteral("Open AI");
    config.AITools->ChatConversationAITool = QStringLiteral("Open AI");
    config.OllamaAIToolConfig->ApiUrl = QStringLiteral("http://192.168.1.5:11434/api/");
    config.OllamaAIToolConfig->CodeGenerationModel = QStringLiteral("llama3");
    config.OllamaAIToolConfig->ChatConversationModel = QStringLiteral("qwen");
    config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-test-key-1");
    config.OpenAIToolConfig->CodeGenerationModel = QStringLiteral("gpt-5");
    config.OpenAIToolConfig->ChatConversationModel = QStringLiteral("gpt-5-mini");
    config.MainForm->Position->Top = 10;
    config.MainForm->Position->Left = 20;
    config.MainForm->Position->Width = 1280;
    config.MainForm->Position->Height = 720;
    config.MainForm->Position->State = 2;
    config.AppBatFileForm->Position->Top = -5;
    config.AppBatFileForm->Position->Left = -6;
    config.AppBatFileForm->Position->Width = 300;
    config.AppBatFileForm->Position->Height = 200;
    config.NewVersionInfoForm->Position->Top = 1;
    config.NewVersionInfoForm->Position->Left = 2;
    config.NewVersionInfoForm->Position->Width = 3;
    config.NewVersionInfoForm->Position->Height = 4;
    config.NewVersionInfoForm->Position->State = 1;
    config.NewAppIndexFileForm->Position->Top = 7;
    config.NewAppIndexFileForm->Position->Left = 8;
    config.NewAppIndexFileForm->Position->Width = 640;
    config.NewAppIndexFileForm->Position->Height = 480;
    config.SaveConfig();
    QByteArray expected = Fixture(QStringLiteral("General-all-values.xml"));
    expected.replace("@WORK@", work.toUtf8());
    EXPECT_EQ(ConfigBytes(), expected);
  }
  // The run's end raised the counter; the rest reads back as written (the empty recent line is
  // no existing file and is dropped, the empty signing-tool line keeps its place).
  TProgramConfig config;
  EXPECT_EQ(config.GUI->Language, QStringLiteral("de-DE"));
  EXPECT_FALSE(config.GUI->ShowHints);
  EXPECT_TRUE(config.GUI->DarkTheme);
  EXPECT_EQ(config.GUI->HintsDuration, 45);
  EXPECT_TRUE(config.BatFile->IncludeDebug);
  EXPECT_FALSE(config.BatFile->IncludePause);
  EXPECT_EQ(config.Behaviour->ExecCount, 43);
  EXPECT_FALSE(config.Behaviour->ShowWelcomePage);
  EXPECT_EQ(config.Behaviour->DefaultAppWidth, 1024);
  EXPECT_EQ(config.Behaviour->DefaultAppHeight, -1);
  EXPECT_FALSE(config.Behaviour->CheckForNewReleasesAtStart);
  EXPECT_EQ(config.RecentFiles->MaxRecentFiles, 5);
  EXPECT_EQ(config.RecentFiles->RecentOpenedFiles, QStringList({one, two}));
  EXPECT_EQ(config.SigningTools->SigningTools, signingTools);
  EXPECT_EQ(config.AITools->CodeGenerationAITool, QStringLiteral("Open AI"));
  EXPECT_EQ(config.AITools->ChatConversationAITool, QStringLiteral("Open AI"));
  EXPECT_EQ(config.OllamaAIToolConfig->ApiUrl, QStringLiteral("http://192.168.1.5:11434/api/"));
  EXPECT_EQ(config.OllamaAIToolConfig->CodeGenerationModel, QStringLiteral("llama3"));
  EXPECT_EQ(config.OllamaAIToolConfig->ChatConversationModel, QStringLiteral("qwen"));
  EXPECT_EQ(config.OpenAIToolConfig->ApiKey, QStringLiteral("sk-test-key-1"));
  EXPECT_EQ(config.OpenAIToolConfig->CodeGenerationModel, QStringLiteral("gpt-5"));
  EXPECT_EQ(config.OpenAIToolConfig->ChatConversationModel, QStringLiteral("gpt-5-mini"));
  const auto position = [](const TFormConfig& Form) {
    const TFormPosition& p = *Form.Position;
    return QList<qint32>{p.Top, p.Left, p.Width, p.Height, p.State};
  };
  EXPECT_EQ(position(*config.MainForm), QList<qint32>({10, 20, 1280, 720, 2}));
  EXPECT_EQ(position(*config.AppBatFileForm), QList<qint32>({-5, -6, 300, 200, 0}));
  EXPECT_EQ(position(*config.NewVersionInfoForm), QList<qint32>({1, 2, 3, 4, 1}));
  EXPECT_EQ(position(*config.NewAppIndexFileForm), QList<qint32>({7, 8, 640, 480, 0}));
  EXPECT_EQ(position(*config.AddSigningToolForm), QList<qint32>({0, 0, 0, 0, 0}));
}

TEST_F(ProgramConfigTest, ReaderEdgeCases) {
  const QString work = NewTempDir(QStringLiteral("reader"));
  const QString existing = NewFile(work, QStringLiteral("existing.kvo"));
  struct TCase {
    const char* Name;
    QByteArray File;
    std::function<void(TProgramConfig&)> Check;
  };
  const TCase cases[] = {
      {"missing Language reads empty, missing integer and boolean keep their defaults",
       Document("<GUI><ShowHints>0</ShowHints></GUI>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.GUI->Language, QString());
         EXPECT_FALSE(c.GUI->ShowHints);
         EXPECT_FALSE(c.GUI->DarkTheme);
         EXPECT_EQ(c.GUI->HintsDuration, 30);
       }},
      {"missing sections keep every default, ExecCount 0 included",
       Document("<GUI><Language>fr-FR</Language></GUI>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.GUI->Language, QStringLiteral("fr-FR"));
         EXPECT_EQ(c.Behaviour->ExecCount, 0);
         EXPECT_TRUE(c.Behaviour->ShowWelcomePage);
         EXPECT_EQ(c.Behaviour->DefaultAppWidth, 800);
         EXPECT_EQ(c.Behaviour->DefaultAppHeight, 600);
         EXPECT_TRUE(c.Behaviour->CheckForNewReleasesAtStart);
         EXPECT_EQ(c.OllamaAIToolConfig->ApiUrl, QStringLiteral("http://127.0.0.1:11434/api/"));
         EXPECT_EQ(c.OpenAIToolConfig->CodeGenerationModel, QStringLiteral("gpt-5-nano"));
       }},
      {"names without regard to case, unknown elements and any order; root name and PropFormat "
       "are not checked",
       "<settings PropFormat=\"binary\"><Other/><tprogramCONFIG><Unknown>x</Unknown>"
       "<behaviour><EXECCOUNT>7</EXECCOUNT></behaviour>"
       "<gui><hintsduration>12</hintsduration><LANGUAGE>es-ES</LANGUAGE><language>xx</language></"
       "gui>"
       "</tprogramCONFIG></settings>",
       [](TProgramConfig& c) {
         EXPECT_EQ(c.GUI->Language, QStringLiteral("es-ES"));
         EXPECT_EQ(c.GUI->HintsDuration, 12);
         EXPECT_EQ(c.Behaviour->ExecCount, 7);
       }},
      {"booleans 1/true/0/false; values that do not parse keep their defaults",
       Document(
           "<GUI><ShowHints>false</ShowHints><DarkTheme>true</DarkTheme>"
           "<HintsDuration>abc</HintsDuration></GUI>"
           "<BatFile><IncludeDebug>yes</IncludeDebug><IncludePause>0</IncludePause></BatFile>"
           "<Behaviour><ExecCount>many</ExecCount><DefaultAppWidth>2147483648</DefaultAppWidth>"
           "<DefaultAppHeight> 480 "
           "</DefaultAppHeight><ShowWelcomePage>1</ShowWelcomePage></Behaviour>"),
       [](TProgramConfig& c) {
         EXPECT_FALSE(c.GUI->ShowHints);
         EXPECT_TRUE(c.GUI->DarkTheme);
         EXPECT_EQ(c.GUI->HintsDuration, 30);
         EXPECT_FALSE(c.BatFile->IncludeDebug);
         EXPECT_FALSE(c.BatFile->IncludePause);
         EXPECT_EQ(c.Behaviour->ExecCount, 0);
         EXPECT_EQ(c.Behaviour->DefaultAppWidth, 800);
         EXPECT_EQ(c.Behaviour->DefaultAppHeight, 480);
       }},
      {"list Count smaller than its line elements",
       Document("<SigningTools><SigningTools Count=\"2\"><l0>a</l0><l1>b</l1><l2>c</l2>"
                "</SigningTools></SigningTools>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.SigningTools->SigningTools, QStringList({"a", "b"}));
       }},
      {"list Count larger than its line elements; the first of two equal elements counts; "
       "spaces are kept",
       Document("<SigningTools><SigningTools count=\"4\"><L1> b </L1><l1>x</l1><l01>y</l01>"
                "</SigningTools></SigningTools>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.SigningTools->SigningTools, QStringList({"", " b ", "", ""}));
       }},
      {"list without a usable Count is empty",
       Document(
           "<SigningTools><SigningTools Count=\"many\"><l0>a</l0></SigningTools></SigningTools>"),
       [](TProgramConfig& c) { EXPECT_TRUE(c.SigningTools->SigningTools.isEmpty()); }},
      {"a damaged Count allocates no more than the lines present plus a bounded tail",
       Document("<SigningTools><SigningTools Count=\"2000000000\"><l0>a</l0><l5000>z</l5000>"
                "</SigningTools></SigningTools>"),
       [](TProgramConfig& c) {
         ASSERT_EQ(c.SigningTools->SigningTools.size(), 5001);
         EXPECT_EQ(c.SigningTools->SigningTools.first(), QStringLiteral("a"));
         EXPECT_EQ(c.SigningTools->SigningTools.last(), QStringLiteral("z"));
       }},
      {"a large Count with few lines keeps only the bounded tail of empty lines",
       Document("<SigningTools><SigningTools "
                "Count=\"2000000000\"><l0>a</l0></SigningTools></SigningTools>"),
       [](TProgramConfig& c) { EXPECT_EQ(c.SigningTools->SigningTools.size(), 1024); }},
      {"recent files: missing files dropped at start, then cut to MaxRecentFiles",
       Document("<RecentFiles><MaxRecentFiles>1</MaxRecentFiles><RecentOpenedFiles Count=\"3\">"
                "<l0>" +
                work.toUtf8() + "gone.kvo</l0><l1>" + existing.toUtf8() +
                "</l1>"
                "<l2>" +
                existing.toUtf8() + "</l2></RecentOpenedFiles></RecentFiles>"),
       [existing](TProgramConfig& c) {
         EXPECT_EQ(c.RecentFiles->RecentOpenedFiles, QStringList({existing}));
       }},
      {"a text element's text takes in that of nested elements, in document order",
       Document("<GUI><Language>de<x>-<y/></x>D<z>E</z></Language></GUI>"),
       [](TProgramConfig& c) { EXPECT_EQ(c.GUI->Language, QStringLiteral("de-DE")); }},
      {"list lines up to the largest index the reader takes",
       Document("<SigningTools><SigningTools Count=\"2000000000\"><l65535>z</l65535>"
                "</SigningTools></SigningTools>"),
       [](TProgramConfig& c) {
         ASSERT_EQ(c.SigningTools->SigningTools.size(), TPersistentXml::MaxListLines);
         EXPECT_EQ(c.SigningTools->SigningTools.last(), QStringLiteral("z"));
       }},
      {"elements nested as deep as the reader takes",
       Document("<GUI><Language>de-DE</Language>" + Nested(TPersistentXml::MaxDepth - 3, "") +
                "</GUI>"),
       [](TProgramConfig& c) { EXPECT_EQ(c.GUI->Language, QStringLiteral("de-DE")); }},
      {"a plain key of an earlier version is taken as it stands",
       Document("<OpenAIToolConfig><ApiKey>sk-plain-legacy_Key</ApiKey></OpenAIToolConfig>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.OpenAIToolConfig->ApiKey, QStringLiteral("sk-plain-legacy_Key"));
         EXPECT_EQ(c.OpenAIToolConfig->CodeGenerationModel, QString());
       }},
      {"Base64 text that is not a protected form is taken as it stands",
       Document("<OpenAIToolConfig><ApiKey>aGVsbG8=</ApiKey></OpenAIToolConfig>"),
       [](TProgramConfig& c) {
         EXPECT_EQ(c.OpenAIToolConfig->ApiKey, QStringLiteral("aGVsbG8="));
       }},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    WriteConfig(testCase.File);
    TProgramConfig config;
    testCase.Check(config);
    EXPECT_FALSE(QFileInfo::exists(ConfigPath() + QStringLiteral(".bad")));
  }
}

TEST_F(ProgramConfigTest, EmptyLanguageIsNotWrittenBack) {
  WriteConfig(Document("<GUI><ShowHints>1</ShowHints></GUI>"));
  {
    TProgramConfig config;
    config.SaveConfig();
    EXPECT_FALSE(ConfigBytes().contains("Language"));
  }
  TProgramConfig config;
  EXPECT_EQ(config.GUI->Language, QString());
}

TEST_F(ProgramConfigTest, SectionOfEmptyTextsIsLeftOutAndComesBackWithDefaults) {
  {
    TProgramConfig config;
    config.OpenAIToolConfig->ApiKey.clear();
    config.OpenAIToolConfig->CodeGenerationModel.clear();
    config.OpenAIToolConfig->ChatConversationModel.clear();
    config.AITools->CodeGenerationAITool.clear();
    config.AITools->ChatConversationAITool.clear();
    config.SaveConfig();
    const QByteArray bytes = ConfigBytes();
    EXPECT_FALSE(bytes.contains("OpenAIToolConfig"));
    EXPECT_FALSE(bytes.contains("AITools>"));
    EXPECT_TRUE(bytes.contains("<OllamaAIToolConfig>"));
  }
  TProgramConfig config;
  EXPECT_EQ(config.OpenAIToolConfig->CodeGenerationModel, QStringLiteral("gpt-5-nano"));
  EXPECT_EQ(config.OpenAIToolConfig->ChatConversationModel, QStringLiteral("gpt-5-nano"));
  EXPECT_EQ(config.AITools->CodeGenerationAITool, QStringLiteral("Ollama AI"));
  EXPECT_EQ(config.AITools->ChatConversationAITool, QStringLiteral("Ollama AI"));
}

TEST_F(ProgramConfigTest, FirstRunWritesExecCountOnlyAtItsEnd) {
  {
    TProgramConfig config;
    EXPECT_EQ(config.Behaviour->ExecCount, 0);
    config.SaveConfig();
    EXPECT_FALSE(ConfigBytes().contains("ExecCount"));
  }
  EXPECT_TRUE(ConfigBytes().contains("      <ExecCount>1</ExecCount>\r\n"));
  { TProgramConfig config; }
  TProgramConfig config;
  EXPECT_EQ(config.Behaviour->ExecCount, 2);
}

// A discarded run (a start that handed its command line over) leaves the file byte for byte.
TEST_F(ProgramConfigTest, ADiscardedRunWritesNothing) {
  { TProgramConfig config; }
  const QByteArray written = ConfigBytes();
  {
    TProgramConfig config;
    config.GUI->DarkTheme = !config.GUI->DarkTheme;
    config.DiscardAtEnd();
  }
  EXPECT_EQ(ConfigBytes(), written);
}

TEST_F(ProgramConfigTest, UnusableFileGivesDefaultsAndIsKeptAside) {
  const QByteArray language = "<GUI><Language>de-DE</Language></GUI>";
  const QByteArray files[] = {
      "<data PropFormat=\"node\"><TProgramConfig><GUI><Language>de-DE</Language></GUI>",  // cut off
      "",
      "<data PropFormat=\"node\"><Something/></data>",  // no configuration in it
      // Hostile or damaged: a list line at a huge index (it would take that many lines)...
      Document(language + "<SigningTools><SigningTools Count=\"2000000000\"><l1999999999>x"
                          "</l1999999999></SigningTools></SigningTools>"),
      Document(language + "<RecentFiles><RecentOpenedFiles Count=\"65537\"><l65536>x</l65536>"
                          "</RecentOpenedFiles></RecentFiles>"),
      // ... elements nested one level deeper than the reader takes, or 200,000 levels deep.
      Document(language + "<GUI>" + Nested(TPersistentXml::MaxDepth - 2, "") + "</GUI>"),
      Document(language + Nested(200000, "t")),
      // ... or an entity of its own used so often that the text would be a thousand times the
      // file's size.
      WithEntity(QByteArray(4000, 'x'), 1000),
  };
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.left(200).toStdString());
    WriteConfig(file);
    {
      TProgramConfig config;
      EXPECT_EQ(config.GUI->Language, QStringLiteral("en-US"));
      EXPECT_FALSE(QFileInfo::exists(ConfigPath()));
      EXPECT_EQ(ReadFileBytes(ConfigPath() + QStringLiteral(".bad")), file);
    }
    // The end of the run writes a well-formed file in its place.
    TProgramConfig config;
    EXPECT_EQ(config.Behaviour->ExecCount, 1);
    QFile::remove(ConfigPath());
  }
}

TEST_F(ProgramConfigTest, TextHeldWhileReadingGrowsWithTheFileNotWithItsDepth) {
  // 200 levels, each with 500 characters of text before its child: every level's text lies
  // inside all the levels above it.
  const QByteArray file =
      Document("<GUI><Language>de-DE</Language>" + Nested(200, QByteArray(500, 'x')) + "</GUI>");
  TProgramConfig config;
  TPersistentXml::TReadFootprint footprint;
  ASSERT_EQ(TPersistentXml::Read(file, QStringLiteral("TProgramConfig"), config, &footprint),
            TPersistentXml::TReadResult::Read);
  EXPECT_EQ(config.GUI->Language, QStringLiteral("de-DE"));
  EXPECT_GE(footprint.TextChars, 200 * 500);
  EXPECT_LE(footprint.TextChars, file.size());
}

TEST_F(ProgramConfigTest, TextOfEntitiesTheFileDeclaresCountsAgainstTheFilesSize) {
  struct TCase {
    QByteArray File;
    TPersistentXml::TReadResult Result;
    QString Language;
  };
  const TCase cases[] = {
      {WithEntity("de-DE", 1), TPersistentXml::TReadResult::Read, QStringLiteral("de-DE")},
      {WithEntity("x", 100), TPersistentXml::TReadResult::Read, QString(100, QLatin1Char('x'))},
      // Each use stands for 4,000 characters: the reader stops before it holds them all.
      {WithEntity(QByteArray(4000, 'x'), 1000), TPersistentXml::TReadResult::Refused,
       QStringLiteral("en-US")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.left(120).toStdString());
    TProgramConfig config;
    config.DiscardAtEnd();
    TPersistentXml::TReadFootprint footprint;
    EXPECT_EQ(TPersistentXml::Read(c.File, QStringLiteral("TProgramConfig"), config, &footprint),
              c.Result);
    EXPECT_EQ(config.GUI->Language, c.Language);
    EXPECT_LE(footprint.TextChars, c.File.size());
  }
}

TEST_F(ProgramConfigTest, RecentFilesOperations) {
  const QString work = NewTempDir(QStringLiteral("recent"));
  const QString a = NewFile(work, QStringLiteral("a.kvo"));
  const QString upper = NewFile(work, QStringLiteral("B.kvo"));
  const QString lower = NewFile(work, QStringLiteral("b.kvo"));
  const QString gone = work + QStringLiteral("gone.kvo");
  TRecentFilesConfig recent;

  recent.RecentOpenedFiles = {a, upper};
  recent.AddToRecents(lower);  // differs only by case: moved to the top, as now spelt
  EXPECT_EQ(recent.RecentOpenedFiles, QStringList({lower, a}));

  recent.RemoveRecent(a.toUpper());
  EXPECT_EQ(recent.RecentOpenedFiles, QStringList({lower}));
  recent.Clear();
  EXPECT_TRUE(recent.RecentOpenedFiles.isEmpty());

  struct TCase {
    qint32 Max;
    QStringList Before;
    QStringList After;
  };
  const TCase cases[] = {
      {10, {a, gone, upper, QString(), lower, work}, {a, upper, lower}},
      {2, {a, gone, upper, lower}, {a, upper}},
      {0, {a, upper}, {}},
      {-3, {a, upper}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Max);
    recent.MaxRecentFiles = c.Max;
    recent.RecentOpenedFiles = c.Before;
    recent.FixRecentFiles();
    EXPECT_EQ(recent.RecentOpenedFiles, c.After);
  }
  recent.MaxRecentFiles = 2;
  recent.RecentOpenedFiles = {a, upper};
  recent.AddToRecents(lower);
  EXPECT_EQ(recent.RecentOpenedFiles, QStringList({lower, a}));
}

TEST_F(ProgramConfigTest, KeyIsStoredProtectedAndReadBackPlain) {
  {
    TProgramConfig config;
    config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-secret-\u00e9-key");
  }
  const QByteArray bytes = ConfigBytes();
  EXPECT_FALSE(bytes.contains("sk-secret"));
  const qsizetype start = bytes.indexOf("<ApiKey>") + 8;
  const QByteArray stored = bytes.mid(start, bytes.indexOf("</ApiKey>") - start);
  EXPECT_TRUE(QByteArray::fromBase64(stored).startsWith("LUDP\x01"));

  TProgramConfig config;
  EXPECT_EQ(config.OpenAIToolConfig->ApiKey, QStringLiteral("sk-secret-\u00e9-key"));
  config.OpenAIToolConfig->ApiKey.clear();
  config.SaveConfig();
  EXPECT_FALSE(ConfigBytes().contains("ApiKey"));
}

TEST_F(ProgramConfigTest, KeyProtectedUnderAnotherKeyFileIsTakenAsItStands) {
  const QString keys = NewTempDir(QStringLiteral("keys"));
  TUserDataProtection first(keys + QStringLiteral("first.key"));
  TUserDataProtection second(keys + QStringLiteral("second.key"));
  SetUserDataProtection(&first);
  {
    TProgramConfig config;
    config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-key");
  }
  const QByteArray bytes = ConfigBytes();
  const qsizetype start = bytes.indexOf("<ApiKey>") + 8;
  const QString stored = QString::fromLatin1(bytes.mid(start, bytes.indexOf("</ApiKey>") - start));
  SetUserDataProtection(&second);
  TProgramConfig config;
  EXPECT_EQ(config.OpenAIToolConfig->ApiKey, stored);
}

// Signing commands may carry a password: the file is the user's alone, made so (0600) and
// brought back to it at the next write when its bits were opened wider meanwhile, whatever the
// umask. Both the explicit save and the one at the end of the run write it so.
TEST_F(ProgramConfigTest, TheFileIsReadableByTheUserAlone) {
  const auto mode = [] {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(ConfigPath()).constData(), &status), 0);
    return status.st_mode & 07777;
  };
  const mode_t umask = ::umask(0);
  {
    TProgramConfig config;
    config.SigningTools->SigningTools = {QStringLiteral("Sign\u00B6tool -pass secret %EXE%")};
    config.SaveConfig();
    EXPECT_EQ(mode(), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(ConfigPath()).constData(), 0666), 0);
    config.SaveConfig();
    EXPECT_EQ(mode(), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(ConfigPath()).constData(), 0644), 0);
  }
  EXPECT_EQ(mode(), 0600u);
  ::umask(umask);
  EXPECT_TRUE(ConfigBytes().contains("tool -pass secret"));
}

TEST_F(ProgramConfigTest, FailedSaveLeavesTheFileAndRaises) {
  TStubProtection protection;
  SetUserDataProtection(&protection);
  TProgramConfig config;
  config.SaveConfig();
  const QByteArray before = ConfigBytes();
  config.OpenAIToolConfig->ApiKey = QStringLiteral("sk-key");
  protection.Fail = true;
  EXPECT_THROW(config.SaveConfig(), TConfigWriteError);
  EXPECT_EQ(ConfigBytes(), before);
  protection.Fail = false;
}

TEST_F(ProgramConfigTest, WriteFailureAtTheEndIsReportedNotThrown) {
  auto config = std::make_unique<TProgramConfig>();
  // A folder in the file's place cannot be replaced by a file.
  QFile::remove(ConfigPath());
  ASSERT_TRUE(QDir().mkpath(ConfigPath()));
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(config.reset());
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("cannot be written"), std::string::npos) << output;
}

TEST_F(ProgramConfigTest, TextsWithCharactersXmlCannotHoldStayReadable) {
  {
    TProgramConfig config;
    config.SigningTools->SigningTools = {QStringLiteral("Tool") + QChar(1) + QChar(0xFFFE) +
                                         QStringLiteral("A\tB\u00b6cmd") + QChar(0xD800)};
  }
  TProgramConfig config;
  EXPECT_EQ(config.SigningTools->SigningTools, QStringList({QStringLiteral("ToolA\tB\u00b6cmd")}));
  EXPECT_EQ(config.Behaviour->ExecCount, 1);
}

}  // namespace
