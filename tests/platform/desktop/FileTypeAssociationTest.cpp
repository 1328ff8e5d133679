// The desktop's association of a file type with a program, checked with the desktop's own
// tools: the Exec line as desktop-file-validate reads it and as GLib starts it, the default
// line that is removed from mimeapps.list and nothing else, the icons from an .ico file, and
// which files count.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStandardPaths>

#include "platform/desktop/FileTypeAssociation.h"
#include "platform/process/RecordingProcessRunner.h"
#include "support/FakePrograms.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TFileTypeAssociation;
using namespace Lumetra::Tests;

namespace {

const QString Type = QStringLiteral("application/x-lumetra-test");
const QString DesktopFile = QStringLiteral("lumetra-test.desktop");

TFileTypeAssociation TestAssociation() {
  return TFileTypeAssociation(Type, QStringLiteral("Test <files> & more"),
                              QStringLiteral("*.ltest"), DesktopFile,
                              QStringLiteral("Lumetra Test"));
}

QString DataHome() { return qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/'); }

// The desktop's tool `Name`; a test failure when it is not installed (scripts/setup-debian.sh
// installs them).
QString DesktopTool(const QString& Name) {
  const QString tool = QStandardPaths::findExecutable(Name);
  EXPECT_FALSE(tool.isEmpty()) << Name.toStdString() << " is not installed";
  return tool;
}

// A stand-in program at `Path` that records its own path and its arguments in "<Path>.args".
void WriteRecordingProgram(const QString& Path) { WriteScript(Path, RecordCallBesideScript()); }

// An .ico file holding one PNG image of each size, filled with its colour.
QByteArray IconFile(const std::vector<std::pair<int, QColor>>& Images) {
  std::vector<QByteArray> pngs;
  for (const auto& [size, colour] : Images) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pngs.push_back(png);
  }
  QByteArray ico;
  const auto put16 = [&](int v) { ico.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
  const auto put32 = [&](qint64 v) {
    put16(int(v & 0xffff));
    put16(int((v >> 16) & 0xffff));
  };
  put16(0);
  put16(1);
  put16(int(Images.size()));
  qint64 offset = 6 + 16 * qint64(Images.size());
  for (size_t i = 0; i < Images.size(); ++i) {
    const int size = Images[i].first;
    ico.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
    ico.append('\0').append('\0');
    put16(1);
    put16(32);
    put32(pngs[i].size());
    put32(offset);
    offset += pngs[i].size();
  }
  for (const QByteArray& png : pngs) ico.append(png);
  return ico;
}

QString IconPath(int Size, const char* Context) {
  return DataHome() + QStringLiteral("icons/hicolor/%1x%1/%2/application-x-lumetra-test.png")
                          .arg(Size)
                          .arg(QLatin1String(Context));
}

TEST(FileTypeAssociation, TheExecProgramIsQuotedAsDesktopEntriesQuote) {
  struct TCase {
    QString Path;
    QString Program;  // as it stands in the file
  };
  const TCase cases[] = {
      {"/opt/Lumetra/Lumetra.exe", R"("/opt/Lumetra/Lumetra.exe")"},
      {"/opt/My Apps/Lumetra.exe", R"("/opt/My Apps/Lumetra.exe")"},
      {"/opt/it's/Lumetra.exe", R"("/opt/it's/Lumetra.exe")"},
      // Escaped for the quotes, then each backslash escaped for the entry's string value.
      {R"(/opt/a"b/L)", R"("/opt/a\\"b/L")"},
      {"/opt/a`b/L", R"("/opt/a\\`b/L")"},
      {"/opt/$HOME/L", R"("/opt/\\$HOME/L")"},
      {R"(/opt/a\b/L)", R"("/opt/a\\\\b/L")"},
      {"/opt/100%/L", R"("/opt/100%%/L")"},
      {"/opt/Ünïcödé/L", R"("/opt/Ünïcödé/L")"},
      // No Exec line can name a path holding a control character.
      {"/opt/a\tb/L", ""},
      {"/opt/a\nb/L", ""},
      {"/opt/a\rb/L", ""},
      {QStringLiteral("/opt/a") + QChar(0x7f) + "b/L", ""},
      {QStringLiteral("/opt/a") + QChar(0x85) + "b/L", ""},
      {"", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TFileTypeAssociation::ExecProgram(c.Path), c.Program) << c.Path.toStdString();
}

// The desktop's own reader of entries accepts each written entry, and GLib starts the program
// by its exact path with the file as its only argument.
TEST(FileTypeAssociation, TheDesktopReadsTheEntryAndStartsTheProgramByItsPath) {
  const QString validate = DesktopTool(QStringLiteral("desktop-file-validate"));
  const QString gio = DesktopTool(QStringLiteral("gio"));
  ASSERT_FALSE(validate.isEmpty() || gio.isEmpty());
  const QString document = NewTempDir(QStringLiteral("documents")) + "my file.ltest";
  WriteFileBytes(document, "test");
  // GLib looks the program up by the Exec line's first word before it turns "%%" into "%", so
  // it never finds a program whose path holds "%"; the entry is still valid.
  const struct {
    QString Folder;
    bool Starts;
  } cases[] = {{"plain", true},         {"with blanks", true}, {"dollar $HOME", true},
               {"quote \" here", true}, {"back`tick", true},   {"back\\slash", true},
               {"it's", true},          {"100%", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder.toStdString());
    const QString program = NewTempDir(QStringLiteral("install")) + c.Folder + "/Lumetra.exe";
    WriteRecordingProgram(program);
    TestAssociation().Write(program, QString());
    const QString entry = TestAssociation().DesktopFilePath();
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(ReadFileBytes(entry).contains(
        ("\nExec=" + TFileTypeAssociation::ExecProgram(program) + " %f\n").toUtf8()));
    const TProgramRun validation = RunProgram(validate, {entry});
    EXPECT_EQ(validation.ExitCode, 0)
        << validation.Out.toStdString() << validation.Err.toStdString();
    if (!c.Starts) continue;
    const TProgramRun launch = RunProgram(gio, {"launch", entry, document});
    EXPECT_EQ(launch.ExitCode, 0) << launch.Err.toStdString();
    ASSERT_TRUE(WaitForFile(program + ".args"));
    EXPECT_EQ(RecordedLines(program + ".args"), (QStringList{program, document}));
  }
}

TEST(FileTypeAssociation, RemovingTheDefaultTakesOutTheEntryAndNothingElse) {
  struct TCase {
    const char* Name;
    QByteArray Before;
    QByteArray After;  // equal to Before: nothing changed
  };
  const TCase cases[] = {
      {"the only line", "[Default Applications]\napplication/x-lumetra-test=lumetra-test.desktop\n",
       "[Default Applications]\n"},
      {"among other lines and groups",
       "# mine\n[Added Associations]\napplication/x-lumetra-test=lumetra-test.desktop;\n\n"
       "[Default Applications]\ntext/plain=gedit.desktop\n"
       "application/x-lumetra-test=lumetra-test.desktop\nimage/png=eog.desktop\n",
       "# mine\n[Added Associations]\napplication/x-lumetra-test=lumetra-test.desktop;\n\n"
       "[Default Applications]\ntext/plain=gedit.desktop\nimage/png=eog.desktop\n"},
      {"one of a list",
       "[Default Applications]\napplication/x-lumetra-test=a.desktop;lumetra-test.desktop;\n",
       "[Default Applications]\napplication/x-lumetra-test=a.desktop;\n"},
      {"windows line ends and no last line end",
       "[Default Applications]\r\ntext/plain=gedit.desktop\r\n"
       "application/x-lumetra-test = lumetra-test.desktop",
       "[Default Applications]\r\ntext/plain=gedit.desktop\r\n"},
      {"another program as the default",
       "[Default Applications]\napplication/x-lumetra-test=other.desktop\n",
       "[Default Applications]\napplication/x-lumetra-test=other.desktop\n"},
      {"another type", "[Default Applications]\napplication/x-lumetra-test2=lumetra-test.desktop\n",
       "[Default Applications]\napplication/x-lumetra-test2=lumetra-test.desktop\n"},
      {"outside the defaults",
       "[Removed Associations]\napplication/x-lumetra-test=lumetra-test.desktop\n",
       "[Removed Associations]\napplication/x-lumetra-test=lumetra-test.desktop\n"},
      {"empty", "", ""},
  };
  for (const TCase& c : cases) {
    QByteArray list = c.Before;
    EXPECT_EQ(TFileTypeAssociation::RemoveDefaultApplication(list, Type, DesktopFile),
              c.After != c.Before)
        << c.Name;
    EXPECT_EQ(list, c.After) << c.Name;
  }
}

TEST(FileTypeAssociation, WriteThenRemoveLeavesTheUsersOtherFilesAsTheyWere) {
  TRecordingProcessRunner runner;
  const QString icon = NewTempDir(QStringLiteral("icons")) + "Types.ico";
  WriteFileBytes(icon, IconFile({{16, Qt::red}, {48, Qt::green}, {256, Qt::blue}}));
  const QString program = NewTempDir(QStringLiteral("install")) + "Lumetra.exe";
  WriteRecordingProgram(program);
  const QString list = TFileTypeAssociation::MimeAppsListPath();
  const QByteArray before =
      "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\n";
  WriteFileBytes(list, before);
  const QString otherEntry = DataHome() + "applications/other.desktop";
  WriteFileBytes(otherEntry, "[Desktop Entry]\n");

  ASSERT_FALSE(TestAssociation().Exists());
  TestAssociation().Write(program, icon);
  EXPECT_TRUE(TestAssociation().Exists());

  // The type: its description (escaped as XML), its glob with case, its icon.
  const QString package =
      QString::fromUtf8(ReadFileBytes(DataHome() + "mime/packages/application-x-lumetra-test.xml"));
  EXPECT_TRUE(package.contains(R"(<mime-type type="application/x-lumetra-test">)"))
      << package.toStdString();
  EXPECT_TRUE(package.contains("<comment>Test &lt;files&gt; &amp; more</comment>"))
      << package.toStdString();
  EXPECT_TRUE(package.contains(R"(<glob pattern="*.ltest" case-sensitive="true"/>)"))
      << package.toStdString();
  EXPECT_TRUE(package.contains(R"(<icon name="application-x-lumetra-test"/>)"))
      << package.toStdString();
  // Each icon size from the .ico: its own image, else the nearest larger one, scaled.
  const std::pair<int, QColor> expected[] = {{16, Qt::red},   {24, Qt::green}, {32, Qt::green},
                                             {48, Qt::green}, {64, Qt::blue},  {128, Qt::blue},
                                             {256, Qt::blue}};
  for (const auto& [size, colour] : expected)
    for (const char* context : {"mimetypes", "apps"}) {
      const QImage image(IconPath(size, context));
      EXPECT_EQ(image.size(), QSize(size, size)) << size << context;
      EXPECT_EQ(image.pixelColor(size / 2, size / 2), colour) << size << context;
    }
  // The entry, made the type's default by xdg-mime.
  const QString entry = QString::fromUtf8(ReadFileBytes(TestAssociation().DesktopFilePath()));
  for (const char* line :
       {"[Desktop Entry]", "Type=Application", "Name=Lumetra Test",
        "Icon=application-x-lumetra-test", "MimeType=application/x-lumetra-test;"})
    EXPECT_TRUE(entry.split('\n').contains(QString::fromUtf8(line))) << line;
  ASSERT_EQ(runner.RunsOf("xdg-mime").size(), 1u);
  EXPECT_EQ(runner.RunsOf("xdg-mime")[0].Arguments,
            (QStringList{"default", "lumetra-test.desktop", "application/x-lumetra-test"}));
  EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(list))
                  .split('\n')
                  .contains("application/x-lumetra-test=lumetra-test.desktop"));
  // Writing does not notify; notifying runs both tools on the user's folders.
  EXPECT_TRUE(runner.RunsOf("update-mime-database").empty());
  TFileTypeAssociation::NotifyChanged();
  ASSERT_EQ(runner.RunsOf("update-mime-database").size(), 1u);
  EXPECT_EQ(runner.RunsOf("update-mime-database")[0].Arguments, QStringList{DataHome() + "mime"});
  ASSERT_EQ(runner.RunsOf("update-desktop-database").size(), 1u);
  EXPECT_EQ(runner.RunsOf("update-desktop-database")[0].Arguments,
            QStringList{DataHome() + "applications"});
  // The icon folder's cache (lookups without one try every folder of the theme).
  ASSERT_EQ(runner.RunsOf("gtk-update-icon-cache").size(), 1u);
  EXPECT_EQ(
      runner.RunsOf("gtk-update-icon-cache")[0].Arguments,
      (QStringList{"--quiet", "--force", "--ignore-theme-index", DataHome() + "icons/hicolor"}));

  TestAssociation().Remove();
  EXPECT_FALSE(TestAssociation().Exists());
  for (const QString& file : TestAssociation().Files())
    EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_TRUE(QFileInfo::exists(otherEntry));
  // Whatever xdg-mime did to the list's layout, only the type's line is gone.
  EXPECT_FALSE(ReadFileBytes(list).contains("application/x-lumetra-test"));
  EXPECT_TRUE(ReadFileBytes(list).contains("[Default Applications]\ntext/plain=gedit.desktop\n"));
  EXPECT_TRUE(ReadFileBytes(list).contains("[Added Associations]"));
}

TEST(FileTypeAssociation, EveryFileCountsAndAnUnreadableIconWritesNoIcons) {
  const QString program = NewTempDir(QStringLiteral("install")) + "Lumetra.exe";
  WriteRecordingProgram(program);
  const QString icon = NewTempDir(QStringLiteral("icons")) + "One.ico";
  WriteFileBytes(icon, IconFile({{16, Qt::red}}));
  TestAssociation().Write(program, icon);
  const QStringList files = TestAssociation().Files();
  // The type, two icons of each size, the entry.
  EXPECT_EQ(files.size(), qsizetype(2 + 2 * TFileTypeAssociation::IconSizes.size()));
  // An icon file with a single image gives every size from it.
  EXPECT_EQ(QImage(IconPath(256, "apps")).pixelColor(128, 128), QColor(Qt::red));
  for (const QString& file : files) {
    ASSERT_TRUE(TestAssociation().Exists());
    const QByteArray bytes = ReadFileBytes(file);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(TestAssociation().Exists()) << file.toStdString();
    WriteFileBytes(file, bytes);
  }

  TestAssociation().Remove();
  WriteFileBytes(icon, "not an icon");
  TestAssociation().Write(program, icon);
  EXPECT_FALSE(QFileInfo::exists(IconPath(16, "mimetypes")));
  EXPECT_TRUE(QFileInfo::exists(TestAssociation().DesktopFilePath()));
  EXPECT_FALSE(TestAssociation().Exists());
}

TEST(FileTypeAssociation, AProgramNoEntryCanNameWritesNoEntryAndNoDefault) {
  TRecordingProcessRunner runner;
  const QString program = NewTempDir(QStringLiteral("install")) + "new\nline/Lumetra.exe";
  TestAssociation().Write(program, QString());
  EXPECT_FALSE(QFileInfo::exists(TestAssociation().DesktopFilePath()));
  EXPECT_TRUE(runner.RunsOf("xdg-mime").empty());
  EXPECT_FALSE(TestAssociation().Exists());
}

TEST(FileTypeAssociation, MissingToolsAreSkippedSilently) {
  TRecordingProcessRunner runner;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(NewTempDir(QStringLiteral("empty-path"))));
  const QString program = NewTempDir(QStringLiteral("install")) + "Lumetra.exe";
  TestAssociation().Write(program, QString());
  TFileTypeAssociation::NotifyChanged();
  qputenv("PATH", path);
  EXPECT_TRUE(runner.Runs.empty());
  EXPECT_TRUE(QFileInfo::exists(TestAssociation().DesktopFilePath()));
}

}  // namespace
