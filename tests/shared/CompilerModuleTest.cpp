/*
 * Drives TCompilerModule end to end from a project file and checks what it leaves on disk: two
 * executables, each built from a copied runtime with version strings and an icon and carrying an
 * encrypted ZIP archive of the app folder. Each test builds a fresh installation tree (the
 * fixture's SetUp, which points TProgramPaths at it) and a fresh app folder with its project file
 * (MakeApp), then runs a compile through TRun, which records every status and error and can cancel
 * at a chosen status. The archive is cut out of an output with TExeUtils and read back with libzip
 * and with the unzip tool, so entry names, order, storage method, encryption and contents are
 * checked by two readers. Further tests cover project errors, cancels from the status handler and
 * from the event loop, failures mid-write, signing tools and cleanup of the user Temp folder and
 * of staged files. TearDown clears the program folder path and the global ProgramConfig pointer,
 * which some tests aim at a local TProgramConfig.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <memory>

#include "StubPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/folders/XdgSpecialFolders.h"
#include "platform/resources/ElfResourceSection.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/VersionInfo.h"
#include "shared/AppSettingsFile.h"
#include "shared/Calculations.h"
#include "shared/CompilerModule.h"
#include "shared/ExeUtils.h"
#include "shared/PasswordVerifier.h"
#include "shared/ProgramConfig.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"
#include "shared/StreamError.h"
#include "support/FakePrograms.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace Lumetra::Platform;
using namespace Lumetra::Shared;
using namespace Lumetra::Tests;

namespace {

// Holds a space and a non-ASCII letter, so output file names, version strings and the packed
// settings are all checked with both; the name-checking cases replace it per project.
const QString AppName = QStringLiteral("Mein Büro");
// Saved into every project by MakeApp and compared with the ID the packed settings file carries;
// the bad-ID cases overwrite it.
const QString AppID = QStringLiteral("{6F1C2B9A-0D4E-4C1B-9A77-3E5D2F8B1C40}");
// Stored in the project; the packed settings are checked with TPasswordVerifier::Verify against
// this text rather than by comparing strings.
const QString Password = QStringLiteral("open sesame");

// Adds the execute bits for owner, group and others to whatever permissions the file already has.
void MakeExecutable(const QString& Path) {
  QFile::setPermissions(Path, QFile::permissions(Path) | QFileDevice::ExeOwner |
                                  QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// The parent folders are made first because the installation tree starts empty; the copy goes
// through bytes, so the execute bits are added afterwards.
void CopyExecutable(const QString& From, const QString& To) {
  QDir().mkpath(QFileInfo(To).absolutePath());
  WriteFileBytes(To, ReadFileBytes(From));
  MakeExecutable(To);
}

// An installation tree of the test's own: the placeholder stub as both runtime builds, the
// real icon changer, and small loader and installer files.
QString MakeInstallation() {
  // NewTempDir returns a folder ending in "/", which the relative paths below are appended to
  // directly.
  const QString root = NewTempDir(QStringLiteral("install"));
  const QString stub = QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH);
  // One placeholder stub serves as both runtime builds, so both outputs begin as copies of the
  // same file.
  CopyExecutable(stub, root + QStringLiteral("Binaries/Win64/LumetraRuntime.dll"));
  CopyExecutable(stub, root + QStringLiteral("Binaries/Win32/LumetraRuntime.dll"));
  CopyExecutable(QStringLiteral(LUMETRA_ICON_CHANGER),
                 root + QStringLiteral("Binaries/Win32/LumetraIcon.exe"));
  // The two loaders get different contents so that a check can tell which one went into which
  // output's archive.
  WriteFileBytes(root + QStringLiteral("Binaries/Win32/WebView2Loader.dll"), "loader 32\x01\x02");
  WriteFileBytes(root + QStringLiteral("Binaries/Win64/WebView2Loader.dll"), "loader 64\x03\x04");
  // Only a 32-bit installer exists; it is packed, into either build's archive, just when the
  // project sets IncludeEdgeInstaller.
  WriteFileBytes(root + QStringLiteral("Binaries/Win32/WebView2Installer.exe"), "installer");
  // Every TProgramPaths lookup now resolves inside this tree; a test that removed a file from it
  // calls MakeInstallation again to get a whole one.
  TProgramPaths::SetProgramDirPath(root);
  return root;
}

// The app's files, relative to the app folder, and their contents.
struct TAppFile {
  QString Path;
  QByteArray Content;
};

// Deterministic contents: byte i is (i * 31 + Seed * 7) modulo 256, so Seed 1 gives 7, 38, 69 for
// i = 0, 1, 2, and a different seed gives a different file of the same size.
QByteArray Bytes(int Size, int Seed) {
  QByteArray bytes(Size, Qt::Uninitialized);
  for (int i = 0; i < Size; ++i) bytes[i] = char((i * 31 + Seed * 7) & 0xFF);
  return bytes;
}

// Built once and shared by every test; besides ordinary files it covers a dot file, an empty file,
// an upper-case extension, a name with a space and a non-ASCII letter, a file inside a dot folder
// and a four-level path.
const QList<TAppFile>& AppFiles() {
  static const QList<TAppFile> files = {
      {QStringLiteral("index.html"), "<html><body>Start</body></html>"},
      {QStringLiteral(".hidden"), "hidden file"},
      {QStringLiteral("data.bin"), Bytes(70000, 1)},  // several blocks
      {QStringLiteral("empty.txt"), QByteArray()},
      {QStringLiteral("css/Site.CSS"), "body { color: red; }"},
      {QStringLiteral("img/Bild grün.png"), Bytes(3000, 2)},
      {QStringLiteral("sub/.config/x.txt"), "in a hidden folder"},
      {QStringLiteral("sub/deep/a/b.js"), "console.log('deep');"},
  };
  return files;
}

// Entry names, in the order the compile adds them: the files of a folder by name, then its
// subfolders by name.
QStringList AppEntries() {
  // Folder names are lower-cased ("MyApp" becomes "myapp"), the link to index.html appears as
  // alias.html, while the folder link "linked", the pipe, the project file and the outputs do not
  // appear; files sort by their bytes, which puts ".hidden" first.
  return {QStringLiteral("myapp/.hidden"),           QStringLiteral("myapp/alias.html"),
          QStringLiteral("myapp/data.bin"),          QStringLiteral("myapp/empty.txt"),
          QStringLiteral("myapp/index.html"),        QStringLiteral("myapp/css/Site.CSS"),
          QStringLiteral("myapp/img/Bild grün.png"), QStringLiteral("myapp/sub/.config/x.txt"),
          QStringLiteral("myapp/sub/deep/a/b.js")};
}

// One app on disk plus the project data that describes it; the compile only sees Data after Save
// writes it to ProjectPath.
struct TApp {
  QString WorkDir;      // the folder above the app folder
  QString AppDir;       // "MyApp/" inside it, with "/"
  QString ProjectPath;  // the project file
  // Edited by tests to make a case and then saved; fields left unset keep the project file's
  // defaults.
  TProjectFileData Data;

  // The outputs lie inside the app folder itself: for "Mein Büro" and Win64 this gives AppDir +
  // "Mein Büro_Win64.exe", which the packing tests check never ends up in an archive.
  QString Output(bool Win64) const {
    return AppDir + Data.AppName +
           (Win64 ? QStringLiteral("_Win64.exe") : QStringLiteral("_Win32.exe"));
  }
  // ASSERT_TRUE here returns only from Save when saving fails; the test that called it goes on,
  // with the failure recorded.
  void Save() const { ASSERT_TRUE(TProjectFile().SaveToFile(Data, ProjectPath)); }
};

// An app folder with a mixed-case name, subfolders, hidden files, a symbolic link to a folder
// and an icon; its project file beside the app folder.
TApp MakeApp() {
  TApp app;
  // Each call makes a new work folder, so apps of different cases never share files.
  app.WorkDir = NewTempDir(QStringLiteral("work"));
  app.AppDir = app.WorkDir + QStringLiteral("MyApp/");
  for (const TAppFile& file : AppFiles()) {
    // Parent folders are made per file, since paths such as sub/deep/a/b.js need three levels that
    // do not exist yet.
    QDir().mkpath(QFileInfo(app.AppDir + file.Path).absolutePath());
    WriteFileBytes(app.AppDir + file.Path, file.Content);
  }
  // "Other" lies outside the app folder; the link "linked" points at it, and the expected entry
  // list has no outside.txt, so the compile must not pack through a link to a folder.
  QDir().mkpath(app.WorkDir + QStringLiteral("Other"));
  WriteFileBytes(app.WorkDir + QStringLiteral("Other/outside.txt"), "outside");
  EXPECT_TRUE(
      QFile::link(app.WorkDir + QStringLiteral("Other"), app.AppDir + QStringLiteral("linked")));
  // A link to a file is packed with the file's content; a named pipe has none and is skipped.
  EXPECT_TRUE(QFile::link(app.AppDir + QStringLiteral("index.html"),
                          app.AppDir + QStringLiteral("alias.html")));
  // Made with mode 0600 inside the app folder; mkfifo returns 0 on success.
  EXPECT_EQ(::mkfifo(QFile::encodeName(app.AppDir + QStringLiteral("pipe")).constData(), 0600), 0);
  // The icon is written beside the project file, and IcoPath below names it relatively as
  // "app.ico".
  WriteFileBytes(app.WorkDir + QStringLiteral("app.ico"),
                 ReadFileBytes(QStringLiteral(LUMETRA_STUB_ICON_PATH)));
  app.ProjectPath = app.WorkDir + QStringLiteral("project.kvo");
  app.Data.ID = AppID;
  app.Data.AppName = AppName;
  // Absolute on disk; the packed settings later hold it as "index.html", relative to the app
  // folder.
  app.Data.IndexHtmlFilePath = app.AppDir + QStringLiteral("index.html");
  app.Data.CompanyName = QStringLiteral("Ostrand Samples");
  app.Data.ProgramID = QStringLiteral("Samples.Office");
  app.Data.IcoPath = QStringLiteral("app.ico");
  app.Data.Password = Password;
  // The script holds a non-ASCII letter, so the packed kvo-webviewjs entry is checked as its UTF-8
  // bytes.
  app.Data.WebviewJavascript = QStringLiteral("window.answer = 42; // ä");
  app.Save();
  return app;
}

// A compile with recorded statuses and errors; the handler may cancel at the n-th status.
struct TRun {
  QStringList Statuses;
  QStringList Errors;
  int CancelAt = 0;  // 1-based; 0 never
  bool Success = false;
  bool Cancelled = false;

  // A new module per call; its status handler records each message and sets Cancel when the count
  // reaches CancelAt, so CancelAt 3 cancels at the third status. Setup runs after both handlers
  // are set, which lets a test copy OnCompilerStatus and chain its own step behind the recording.
  // If CompileFromFile throws, Success and Cancelled are never read and stay false, which the
  // tests expecting a TStreamError rely on.
  void Compile(const QString& ProjectPath, std::function<void(TCompilerModule&)> Setup = {}) {
    TCompilerModule module;
    module.OnCompilerStatus = [this](TCompilerModule* Sender, const QString& Msg, bool& Cancel) {
      // The module must pass itself as the sender of every status.
      EXPECT_NE(Sender, nullptr);
      Statuses << Msg;
      if (Statuses.size() == CancelAt) Cancel = true;
    };
    module.OnCompilerError = [this](TCompilerModule*, const QString& Msg) { Errors << Msg; };
    if (Setup) Setup(module);
    module.CompileFromFile(ProjectPath);
    Success = module.Success();
    Cancelled = module.Cancelled();
  }
};

// The hidden file beside an output under which the compile makes it.
QString StagedOf(const QString& Output) {
  // For ".../MyApp/Mein Büro_Win64.exe" this gives ".../MyApp/.Mein Büro_Win64.partial.exe";
  // completeBaseName drops only the last suffix, so dots inside the app name stay.
  const QFileInfo output(Output);
  return output.absolutePath() + QStringLiteral("/.") + output.completeBaseName() +
         QStringLiteral(".partial.exe");
}

// The staged files (and the temporary files of their rewrites) left in a folder.
QStringList StagedFilesIn(const QString& Folder) {
  // Matches any name that contains ".partial.exe", which also catches rewrite temporaries named
  // after a staged file; Hidden and System are needed because staged names begin with a dot.
  return QDir(Folder)
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
      .filter(QStringLiteral(".partial.exe"));
}

// Outputs of an earlier, good compile of the app in both places.
struct TEarlierOutputs {
  // Contents of both outputs of one good compile, written unchanged into each case's app folder so
  // every case starts from the same earlier outputs.
  QByteArray Win64, Win32;
  void Put(const TApp& App) const {
    WriteFileBytes(App.Output(true), Win64);
    WriteFileBytes(App.Output(false), Win32);
  }
  // Byte-for-byte equality with the earlier outputs, plus no staged file left beside them.
  void ExpectKept(const TApp& App) const {
    EXPECT_EQ(ReadFileBytes(App.Output(true)), Win64);
    EXPECT_EQ(ReadFileBytes(App.Output(false)), Win32);
    EXPECT_TRUE(StagedFilesIn(App.AppDir).isEmpty())
        << StagedFilesIn(App.AppDir).join(QLatin1Char(' ')).toStdString();
  }
};

// After a compile that stopped: the earlier outputs as they were, or no output at all when
// there were none; nothing staged either way.
void ExpectOutputsUnchanged(const TApp& App, const TEarlierOutputs* Earlier) {
  // With earlier outputs, ExpectKept already checks the staged files, so the function returns;
  // without them, neither output may exist at all.
  if (Earlier) {
    Earlier->ExpectKept(App);
    return;
  }
  EXPECT_FALSE(QFileInfo::exists(App.Output(true)));
  EXPECT_FALSE(QFileInfo::exists(App.Output(false)));
  EXPECT_TRUE(StagedFilesIn(App.AppDir).isEmpty());
}

// Lists the user Temp folder; most tests expect it empty afterwards, so a compile must remove its
// own temporary folder whether it succeeds, fails, throws or is cancelled.
QStringList TempEntries() {
  return QDir(TProgramPaths::GetUserTempDir())
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// --- Reading the archive back ---

struct TEntryInfo {
  QString Name;
  // Starts at a value no entry reports, so an entry whose stat was never read cannot pass as
  // ZIP_CM_STORE, which is 0.
  quint16 Method = 0xFFFF;
  quint16 Encryption = 0;
  QByteArray Content;
};

// Each call cuts the archive out of the executable into a folder of its own, so archives of
// different outputs never overwrite each other.
QString ArchiveOf(const QString& Exe) {
  const QString zipPath = NewTempDir(QStringLiteral("zip")) + QStringLiteral("archive.zip");
  TExeUtils utils;
  utils.SetExePath(Exe);
  utils.ExtractZipFromExe(zipPath);
  return zipPath;
}

// Entries are returned in the archive's own order, which the tests compare against; if libzip
// cannot open the file, a failure is recorded and the list is empty.
QList<TEntryInfo> ReadArchive(const QString& ZipPath) {
  QList<TEntryInfo> entries;
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(ZipPath).constData(), ZIP_RDONLY, &error);
  if (!archive) {
    ADD_FAILURE() << "libzip cannot open the archive, error " << error;
    return entries;
  }
  // Set as the default password so every encrypted entry opens without giving a password per
  // entry.
  const QByteArray password = GetArchivePassword().toUtf8();
  zip_set_default_password(archive, password.constData());
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
    TEntryInfo entry;
    entry.Name = QString::fromUtf8(stat.name);
    entry.Method = stat.comp_method;
    entry.Encryption = stat.encryption_method;
    if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
      char block[8192];
      zip_int64_t got = 0;
      // Reads in 8192-byte blocks until zip_fread returns 0 at the end or -1 on an error; the
      // check after the loop fails on -1, for example when the password is wrong.
      while ((got = zip_fread(file, block, sizeof block)) > 0)
        entry.Content.append(block, qsizetype(got));
      EXPECT_EQ(got, 0) << "read error in " << stat.name;
      zip_fclose(file);
    } else {
      ADD_FAILURE() << "cannot open entry " << stat.name << ": " << zip_strerror(archive);
    }
    entries << entry;
  }
  zip_close(archive);
  return entries;
}

QStringList NamesOf(const QList<TEntryInfo>& Entries) {
  QStringList names;
  for (const TEntryInfo& entry : Entries) names << entry.Name;
  return names;
}

// The names Info-ZIP's unzip lists, after it has tested every entry with the password.
QStringList UnzipNames(const QString& ZipPath) {
  const QString password = GetArchivePassword();
  const QString test = ToolOutput(QStringLiteral(LUMETRA_UNZIP),
                                  {QStringLiteral("-t"), QStringLiteral("-P"), password, ZipPath});
  EXPECT_TRUE(test.contains(QStringLiteral("No errors detected"))) << test.toStdString();
  const QString listing =
      ToolOutput(QStringLiteral(LUMETRA_UNZIP), {QStringLiteral("-Z1"), ZipPath});
  return listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString VersionText(const QString& Exe, const QString& Key) {
  QByteArray block;
  if (!TVersionInfo::GetFileVersionInfo(Exe, TElfResourceSection(), block))
    return QStringLiteral("<none>");
  qsizetype offset = 0;
  quint32 length = 0;
  if (!TVersionInfo::VerQueryValue(block, QStringLiteral("\\StringFileInfo\\040904E4\\") + Key,
                                   offset, length))
    return QStringLiteral("<missing>");
  QString text;
  // The value is UTF-16 little-endian and length counts 16-bit units, so at most 2 * length bytes
  // are read, stopping early at a zero unit or at the end of the block; bytes '1', 0, '.', 0 give
  // "1.".
  for (qsizetype i = offset; i + 1 < block.size() && i < offset + 2 * qsizetype(length); i += 2) {
    const quint16 unit = quint16(quint8(block[i])) | quint16(quint8(block[i + 1]) << 8);
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text;
}

// The ids of the icon images in the executable's resources.
QList<quint16> IconIds(const QString& Exe) {
  TResourceModule module;
  QString error;
  EXPECT_TRUE(module.Load(Exe, TElfResourceSection(), error)) << error.toStdString();
  QList<quint16> ids;
  const auto& types = module.Tree().Types();
  // Type id 3 is the Windows resource type for icon images; without it the list stays empty.
  const auto icons = types.find(TResourceKey::FromId(3));
  if (icons == types.end()) return ids;
  for (const auto& [name, languages] : icons->second)
    if (name.IsId()) ids << name.Id();
  return ids;
}

// The last two statuses of a failed append of the output of that build: the failure, then the
// system's reason.
QStringList AppendFailure(bool Win64, const QString& Reason) {
  // The exact wording the compile reports, kept as written, followed by "Reason: " and the
  // system's text.
  return {Win64 ? QStringLiteral(
                      "Sorry, an error occur and the 64 bits compilation fails, please, try again")
                : QStringLiteral(
                      "Sorry, an error occur and the 32 bits compilation fails, please, try again"),
          QStringLiteral("Reason: ") + Reason};
}

// Statuses with the output paths (which differ between app folders) left out.
QStringList Masked(QStringList Statuses) {
  // The list is taken by value, so the caller's statuses stay unchanged; each status starting with
  // "Output at: " becomes just "Output at:".
  return Statuses.replaceInStrings(QRegularExpression(QStringLiteral("^Output at: .*")),
                                   QStringLiteral("Output at:"));
}

class CompilerModuleTest : public ::testing::Test {
 protected:
  // A whole installation per test, because some tests remove a runtime, loader or icon changer
  // from it.
  void SetUp() override { Installation = MakeInstallation(); }
  // ProgramConfig is reset because signing tests point it at a TProgramConfig that lives only
  // inside the test body.
  void TearDown() override {
    TProgramPaths::SetProgramDirPath(QString());
    ProgramConfig = nullptr;
  }
  QString Installation;
};

// --- The whole compile ---

TEST_F(CompilerModuleTest, CompilesBothOutputsWithTheirArchives) {
  TApp app = MakeApp();
  TRun run;
  // The module's debug setting is turned on here while the project sets none; the packed settings
  // are expected to carry it.
  run.Compile(app.ProjectPath, [](TCompilerModule& M) { M.SetAllowDebug(true); });
  ASSERT_TRUE(run.Success) << run.Statuses.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(run.Cancelled);
  EXPECT_TRUE(run.Errors.isEmpty());
  // The compile's temporary folder is gone and no staged file is left beside the outputs.
  EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(StagedFilesIn(app.AppDir).isEmpty());

  // Both executables are prepared (copy, version information, icon) before anything is packed; the
  // loader is packed, the installer is skipped because the project does not ask for it, and the
  // two archives are appended last, Win64 first.
  QStringList expectedStatuses = {QStringLiteral("Loading app project file"),
                                  QStringLiteral("Preparing the app for Windows 64 bits"),
                                  QStringLiteral("Adding author information for Windows 64 bits"),
                                  QStringLiteral("Adding the icon for the Windows 64 bits app"),
                                  QStringLiteral("Preparing the app for Windows 32 bits"),
                                  QStringLiteral("Adding author information for Windows 32 bits"),
                                  QStringLiteral("Adding the icon for the Windows 32 bits app"),
                                  QStringLiteral("Compiling the Edge WebView2 loader"),
                                  QStringLiteral("Skipping the optional Edge WebView2 installer"),
                                  QStringLiteral("Compiling app files")};
  // One "Adding" status per app entry, in the archive's order, and one pass only although two
  // archives are produced.
  for (const QString& entry : AppEntries())
    expectedStatuses << QStringLiteral("Adding \"%1\"").arg(entry);
  expectedStatuses << QStringLiteral("Compiling the app for Windows 64 bits")
                   << QStringLiteral("Output at: ") + app.Output(true)
                   << QStringLiteral("Compiling the app for Windows 32 bits")
                   << QStringLiteral("Output at: ") + app.Output(false);
  EXPECT_EQ(run.Statuses, expectedStatuses);

  for (const bool win64 : {true, false}) {
    SCOPED_TRACE(win64 ? "Win64" : "Win32");
    const QString exe = app.Output(win64);
    ASSERT_TRUE(QFileInfo(exe).isFile());
    const QString zipPath = ArchiveOf(exe);
    const QList<TEntryInfo> entries = ReadArchive(zipPath);
    // The build's own loader comes first under a name that carries its build, then the app
    // entries, then kvo.ini and kvo-webviewjs last.
    QStringList expected = {win64 ? QStringLiteral("WebView2LoaderWin64.dll")
                                  : QStringLiteral("WebView2LoaderWin32.dll")};
    expected << AppEntries() << QStringLiteral("kvo.ini") << QStringLiteral("kvo-webviewjs");
    EXPECT_EQ(NamesOf(entries), expected);
    EXPECT_EQ(UnzipNames(zipPath), expected);
    // Every entry is stored without compression and encrypted with traditional PKWARE encryption.
    for (const TEntryInfo& entry : entries) {
      EXPECT_EQ(entry.Method, ZIP_CM_STORE) << entry.Name.toStdString();
      EXPECT_EQ(entry.Encryption, ZIP_EM_TRAD_PKWARE) << entry.Name.toStdString();
    }
    ASSERT_EQ(entries.size(), expected.size());
    // The first entry must be byte for byte the installation's loader of the same build.
    EXPECT_EQ(entries[0].Content,
              ReadFileBytes(win64 ? TProgramPaths::GetWebView2LoaderDllWin64Path()
                                  : TProgramPaths::GetWebView2LoaderDllWin32Path()));
    // Entries 1 to N are the app files; dropping the "myapp/" prefix gives the path under AppDir,
    // and alias.html compares equal to index.html because reading it follows the link.
    for (int i = 0; i < AppEntries().size(); ++i) {
      const QString relative = entries[1 + i].Name.mid(QStringLiteral("myapp/").size());
      EXPECT_EQ(entries[1 + i].Content, ReadFileBytes(app.AppDir + relative))
          << relative.toStdString();
    }
    EXPECT_EQ(entries.last().Content, app.Data.WebviewJavascript.toUtf8());

    // The second-to-last entry is kvo.ini, parsed back into settings.
    const TAppSettings settings =
        TAppSettingsFile::LoadFromBytes(entries[entries.size() - 2].Content);
    EXPECT_EQ(settings.ID, AppID);
    EXPECT_EQ(settings.Name, AppName);
    // The folder name as packed, lower-cased from "MyApp".
    EXPECT_EQ(settings.DirName, QStringLiteral("myapp"));
    EXPECT_EQ(settings.IndexHtml, QStringLiteral("index.html"));
    EXPECT_TRUE(settings.AllowDebug);  // the compiler's fallback
    EXPECT_FALSE(settings.AllowZoom);
    EXPECT_FALSE(settings.EdgeInstaller);
    EXPECT_TRUE(TPasswordVerifier::Verify(settings.Password, Password));

    EXPECT_EQ(VersionText(exe, QStringLiteral("CompanyName")), QStringLiteral("Ostrand Samples"));
    EXPECT_EQ(VersionText(exe, QStringLiteral("ProductName")), AppName);
    EXPECT_EQ(VersionText(exe, QStringLiteral("OriginalFileName")),
              AppName + QStringLiteral(".exe"));
    EXPECT_EQ(VersionText(exe, QStringLiteral("ProgramID")), QStringLiteral("Samples.Office"));
    const QString version = win64 ? QString() : QStringLiteral("1.0.0.0");
    EXPECT_EQ(VersionText(exe, QStringLiteral("FileVersion")), version);
    EXPECT_EQ(VersionText(exe, QStringLiteral("ProductVersion")), version);
    const QList<quint16> icons = IconIds(exe);
    ASSERT_FALSE(icons.isEmpty());
    // The icon images start at TExeUtils::FirstIconId.
    EXPECT_EQ(icons.first(), TExeUtils::FirstIconId);
    // The output keeps execute permission.
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
  }
}

TEST_F(CompilerModuleTest, OutputChoicesAndTheInstaller) {
  struct TCase {
    bool Win32, Win64, Installer;
    bool ExpectWin32, ExpectWin64;
  };
  // The other three cases choose one or both outputs directly, with the installer on where both
  // are chosen or Win64 alone is.
  const TCase cases[] = {
      {false, false, false, false, true},  // both off: the Win64 executable
      {true, false, false, true, false},
      {false, true, true, false, true},
      {true, true, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("Win32 %1 Win64 %2 installer %3")
                     .arg(c.Win32)
                     .arg(c.Win64)
                     .arg(c.Installer)
                     .toStdString());
    TApp app = MakeApp();
    app.Data.OutputWin32 = c.Win32;
    app.Data.OutputWin64 = c.Win64;
    app.Data.IncludeEdgeInstaller = c.Installer;
    // Without an icon, the icon steps drop out of these compiles.
    app.Data.IcoPath.clear();
    app.Save();
    TRun run;
    run.Compile(app.ProjectPath);
    ASSERT_TRUE(run.Success);
    // Exactly one of the two installer statuses shows, matching the project's choice.
    EXPECT_EQ(
        run.Statuses.contains(QStringLiteral("Compiling the optional Edge WebView2 installer")),
        c.Installer);
    EXPECT_EQ(
        run.Statuses.contains(QStringLiteral("Skipping the optional Edge WebView2 installer")),
        !c.Installer);
    for (const bool win64 : {false, true}) {
      const bool expected = win64 ? c.ExpectWin64 : c.ExpectWin32;
      // An output exists exactly when the case expects it; stopping at a wrong file keeps the
      // archive checks from running on it.
      ASSERT_EQ(QFileInfo::exists(app.Output(win64)), expected) << win64;
      if (!expected) continue;
      QStringList names = NamesOf(ReadArchive(ArchiveOf(app.Output(win64))));
      QStringList head = {win64 ? QStringLiteral("WebView2LoaderWin64.dll")
                                : QStringLiteral("WebView2LoaderWin32.dll")};
      // The installer follows the loader directly, in the archive of either build.
      if (c.Installer) head << QStringLiteral("WebView2Installer.exe");
      EXPECT_EQ(names.mid(0, head.size()), head);
      // The app entries and the two settings entries follow the head, so nothing else is packed.
      EXPECT_EQ(names.size(), head.size() + AppEntries().size() + 2);
    }
  }
}

// The project file in the app folder is never packed, whatever its name; other project files
// are, except the one named after the app; earlier outputs are left out and overwritten.
TEST_F(CompilerModuleTest, ProjectFilesAndEarlierOutputsAreNotPacked) {
  // One project named after the app and one with a different name and an upper-case extension;
  // both must be left out.
  for (const QString& projectName :
       {AppName + QStringLiteral(".kvo"), QStringLiteral("renamed.KVO")}) {
    SCOPED_TRACE(projectName.toStdString());
    TApp app = MakeApp();
    // The project file now lies inside the app folder it describes.
    app.ProjectPath = app.AppDir + projectName;
    app.Save();
    // Another project file and a backup named after the app are ordinary files and are packed.
    WriteFileBytes(app.AppDir + QStringLiteral("other.kvo"), "another project");
    WriteFileBytes(app.AppDir + AppName + QStringLiteral(".kvo.bak"), "a backup");
    // Earlier outputs in the app folder must be neither packed nor left as they were.
    WriteFileBytes(app.Output(true), "an earlier output");
    WriteFileBytes(app.Output(false), "an earlier output");
    TRun run;
    run.Compile(app.ProjectPath);
    ASSERT_TRUE(run.Success);
    for (const bool win64 : {true, false}) {
      const QStringList names = NamesOf(ReadArchive(ArchiveOf(app.Output(win64))));
      EXPECT_FALSE(names.contains(QStringLiteral("myapp/") + projectName));
      EXPECT_TRUE(names.contains(QStringLiteral("myapp/other.kvo")));
      EXPECT_TRUE(names.contains(QStringLiteral("myapp/") + AppName + QStringLiteral(".kvo.bak")));
      EXPECT_FALSE(
          names.contains(QStringLiteral("myapp/") + AppName + QStringLiteral("_Win64.exe")));
      EXPECT_FALSE(
          names.contains(QStringLiteral("myapp/") + AppName + QStringLiteral("_Win32.exe")));
      // The text written above is replaced: the new output begins with the ELF header of the stub
      // it was built from.
      EXPECT_TRUE(ReadFileBytes(app.Output(win64))
                      .startsWith("\x7F"
                                  "ELF"));
    }
  }
}

// The program's own Temp and Config folders are never packed, even where they lie inside the
// app folder (here the documents folder is the app folder itself): the Win64 archive would
// otherwise carry the Win32 archive written just before it, and the configuration.
TEST_F(CompilerModuleTest, TheProgramsOwnUserFoldersAreNeverPacked) {
  TApp app = MakeApp();
  // Answers only the documents folder differently and passes every other folder through to the XDG
  // rules.
  struct TFolders final : ISpecialFolders {
    QString Documents;
    QString Path(TSpecialFolder Folder) const override {
      return Folder == TSpecialFolder::Documents ? Documents : TXdgSpecialFolders().Path(Folder);
    }
  } folders;
  // cleanPath drops the trailing "/" from AppDir.
  folders.Documents = QDir::cleanPath(app.AppDir);
  SetSpecialFolders(&folders);
  // The program's user folder under Documents now lies inside the app folder, at
  // "Ostrand/Lumetra/".
  const QString user = TProgramPaths::GetUserDocumentsFolder();
  ASSERT_EQ(user, app.AppDir + QStringLiteral("Ostrand/Lumetra/"));
  // A configuration file and another compile's archive give the Config and Temp folders contents
  // that would otherwise be packed.
  WriteFileBytes(TProgramPaths::GetUserConfigDir() + QStringLiteral("General.xml"), "<data/>");
  WriteFileBytes(TProgramPaths::GetUserTempDir() + QStringLiteral("otherCompile/abcdefghij"),
                 "archive");
  // A file of the user's own in the same folder must still be packed.
  WriteFileBytes(user + QStringLiteral("notes.txt"), "the user's own file");
  TRun run;
  run.Compile(app.ProjectPath);
  // Reset before the ASSERT below, which could return early and leave the global pointing at the
  // local folders object.
  SetSpecialFolders(nullptr);
  ASSERT_TRUE(run.Success) << run.Statuses.join(QLatin1Char('\n')).toStdString();
  for (const bool win64 : {true, false}) {
    SCOPED_TRACE(win64 ? "Win64" : "Win32");
    const QStringList names = NamesOf(ReadArchive(ArchiveOf(app.Output(win64))));
    EXPECT_TRUE(names.contains(QStringLiteral("myapp/Ostrand/Lumetra/notes.txt")));
    // A name filter on each folder prefix; no entry may lie under either.
    for (const char* folder : {"myapp/Ostrand/Lumetra/Temp/", "myapp/Ostrand/Lumetra/Config/"})
      EXPECT_TRUE(names.filter(QLatin1String(folder)).isEmpty()) << names.join(' ').toStdString();
  }
}

TEST_F(CompilerModuleTest, ExcludeMasksMatchNamesInAnySubfolderWithoutCase) {
  TApp app = MakeApp();
  // Masks are separated by ";", the empty one between ";;" removes nothing, and matching ignores
  // case: "*.css" takes Site.CSS, "b.?S" takes sub/deep/a/b.js, "EMPTY.*" takes empty.txt.
  app.Data.ExcludeMasks = QStringLiteral("*.css;b.?S;;EMPTY.*");
  app.Data.OutputWin32 = false;
  app.Data.IcoPath.clear();
  app.Save();
  TRun run;
  run.Compile(app.ProjectPath);
  ASSERT_TRUE(run.Success);
  const QStringList names = NamesOf(ReadArchive(ArchiveOf(app.Output(true))));
  QStringList expected = AppEntries();
  expected.removeAll(QStringLiteral("myapp/css/Site.CSS"));
  expected.removeAll(QStringLiteral("myapp/sub/deep/a/b.js"));
  expected.removeAll(QStringLiteral("myapp/empty.txt"));
  // Drops the loader in front and the two settings entries at the end: 9 app entries minus 3 give
  // 6, read as names.mid(1, 6).
  EXPECT_EQ(names.mid(1, names.size() - 3), expected);
}

// --- Project errors ---

TEST_F(CompilerModuleTest, ProjectErrorsStopTheCompileBeforeAnythingIsWritten) {
  struct TCase {
    const char* What;
    std::function<void(TApp&)> Change;
    QString Error;
    // Where the reader found the fault of a file that is not well-formed XML: its reason, with
    // that place, follows the error.
    QString FaultAt = QString();
  };
  // Makes a change that overwrites the project file with the given bytes instead of saving Data.
  const auto writeRaw = [](const QByteArray& Bytes) {
    return [Bytes](TApp& App) { WriteFileBytes(App.ProjectPath, Bytes); };
  };
  const QList<TCase> cases = {
      {"not XML", writeRaw("<App><ID>x</App"),
       QStringLiteral("Missing \"App\" node in the app project file"),
       QStringLiteral("(line 1, column 15)")},
      {"not XML, the fault further down",
       writeRaw("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Lumetra>\r\n  <App>\r\n    <ID>x</ID>\r\n"
                "    <Name>A & B</Name>\r\n  </App>\r\n</Lumetra>\r\n"),
       QStringLiteral("Missing \"App\" node in the app project file"),
       QStringLiteral("(line 5, column 14)")},
      {"no App", writeRaw("<Lumetra><Other/></Lumetra>"),
       QStringLiteral("Missing \"App\" node in the app project file")},
      {"empty ID",
       [](TApp& A) {
         A.Data.ID.clear();
         A.Save();
       },
       QStringLiteral("The App ID cannot be an empty string.")},
      {"no start page",
       [](TApp& A) {
         A.Data.IndexHtmlFilePath = A.AppDir + QStringLiteral("missing.html");
         A.Save();
       },
       QStringLiteral("This app do not have any existing index.html file.")},
      {"start page is a folder",
       [](TApp& A) {
         A.Data.IndexHtmlFilePath = A.AppDir + QStringLiteral("css");
         A.Save();
       },
       QStringLiteral("This app do not have any existing index.html file.")},
  };
  // The fixed cases plus the generated ID and name cases, all run by the same loop.
  QList<TCase> all = cases;
  // Each of these IDs is rejected: dot names, path separators of either kind, a space, a non-ASCII
  // letter and a tab.
  for (const QString& id : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                            QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a b"),
                            QStringLiteral("Büro"), QStringLiteral("a\tb")})
    all << TCase{"bad ID",
                 [id](TApp& A) {
                   A.Data.ID = id;
                   A.Save();
                 },
                 QString::fromUtf8(TCompilerModule::InvalidAppIDError)};
  all << TCase{"empty name",
               [](TApp& A) {
                 A.Data.AppName.clear();
                 A.Save();
               },
               QString::fromUtf8(TCompilerModule::EmptyAppNameError)};
  // Names with a parent step, a separator of either kind, a tab or U+0085, a Unicode control
  // character, are rejected.
  for (const QString& name :
       {QStringLiteral("../up"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
        QStringLiteral("a\tb"), QStringLiteral("a\u0085b")})
    all << TCase{"bad name",
                 [name](TApp& A) {
                   A.Data.AppName = name;
                   A.Save();
                 },
                 QString::fromUtf8(TCompilerModule::InvalidAppNameError)};
  for (const TCase& c : all) {
    SCOPED_TRACE(c.What);
    TApp app = MakeApp();
    c.Change(app);
    // Taken after the change, so the comparison after the compile shows that the compile itself
    // wrote nothing beside the app.
    const QStringList before = QDir(app.WorkDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    TRun run;
    run.Compile(app.ProjectPath);
    EXPECT_FALSE(run.Success);
    // A single error for a readable project; for XML that is not well-formed, the missing-node
    // error followed by the reader's reason ending in its place.
    if (c.FaultAt.isEmpty()) {
      EXPECT_EQ(run.Errors, QStringList{c.Error});
    } else {
      ASSERT_EQ(run.Errors.size(), 2) << run.Errors.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(run.Errors.at(0), c.Error);
      EXPECT_TRUE(
          run.Errors.at(1).startsWith(QStringLiteral("The project file is not well-formed XML: ")));
      EXPECT_TRUE(run.Errors.at(1).endsWith(c.FaultAt)) << run.Errors.at(1).toStdString();
    }
    // The compile stops right after loading, before any preparation status.
    EXPECT_EQ(run.Statuses, QStringList{QStringLiteral("Loading app project file")});
    EXPECT_EQ(QDir(app.WorkDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // An app named "../up" must not have produced an output outside the app folder or inside it.
    EXPECT_FALSE(QFileInfo::exists(app.AppDir + QStringLiteral("up_Win64.exe")));
    EXPECT_FALSE(QFileInfo::exists(app.WorkDir + QStringLiteral("up_Win64.exe")));
    EXPECT_TRUE(TempEntries().isEmpty());
  }
  // The three errors of the compile exactly as written.
  EXPECT_STREQ(TCompilerModule::MissingAppNodeError,
               "Missing \"App\" node in the app project file");
  EXPECT_STREQ(TCompilerModule::EmptyAppIDError, "The App ID cannot be an empty string.");
  EXPECT_STREQ(TCompilerModule::MissingIndexHtmlError,
               "This app do not have any existing index.html file.");
}

// A project file that does not exist throws a TStreamError out of CompileFromFile instead of
// reporting through OnCompilerError, and leaves no temporary folder.
TEST_F(CompilerModuleTest, AProjectFileThatCannotBeOpenedRaisesItsError) {
  TCompilerModule module;
  QStringList errors;
  module.OnCompilerError = [&](TCompilerModule*, const QString& Msg) { errors << Msg; };
  const QString missing = NewTempDir() + QStringLiteral("missing.kvo");
  EXPECT_THROW(module.CompileFromFile(missing), TStreamError);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_FALSE(module.Success());
  EXPECT_TRUE(TempEntries().isEmpty());
}

// --- Cancel ---

// Cancelling at any status leaves neither an output nor a temporary folder, and the outputs of
// an earlier compile byte for byte as they were.
TEST_F(CompilerModuleTest, CancelAtEveryStatusLeavesNothing) {
  const QString tool = NewTempDir(QStringLiteral("tool")) + QStringLiteral("sign.sh");
  // A tool that succeeds, so the signing steps appear in the full status list and every one of
  // them is a cancel point.
  WriteScript(tool, QStringLiteral("exit 0"));
  TProgramConfig config;
  // An entry is the tool's name, the ¶ sign, then a command line in which %EXE% stands for the
  // file to sign.
  config.SigningTools->SigningTools = {QStringLiteral("Sign\u00B6") + tool +
                                       QStringLiteral(" %EXE%")};
  // ProgramConfig is global; TearDown sets it back to null after the local config is gone.
  ProgramConfig = &config;
  // Each case gets a new app with the installer and the signing tool, so cancel points cover those
  // steps too.
  const auto prepare = [] {
    TApp app = MakeApp();
    app.Data.IncludeEdgeInstaller = true;
    app.Data.SigningToolName = QStringLiteral("Sign");
    app.Save();
    return app;
  };
  const TApp fullApp = prepare();
  TRun full;
  full.Compile(fullApp.ProjectPath);
  ASSERT_TRUE(full.Success);
  ASSERT_TRUE(
      full.Statuses.contains(QStringLiteral("Signing the app executable for Windows 32 bits")));
  const TEarlierOutputs earlier = {ReadFileBytes(fullApp.Output(true)),
                                   ReadFileBytes(fullApp.Output(false))};
  const int count = int(full.Statuses.size());
  // i runs from 0 to 2 * count + 1: n = i / 2 picks the status to cancel at and an odd i adds
  // earlier outputs, so i = 5 cancels at the second status with earlier outputs present, and n =
  // count cancels at the last.
  for (int i = 0; i <= 2 * count + 1; ++i) {
    const int n = i / 2;
    const bool withEarlier = i % 2 == 1;
    SCOPED_TRACE((n == 0 ? std::string("cancelled before the compile")
                         : "cancel at " + full.Statuses[n - 1].toStdString()) +
                 (withEarlier ? ", earlier outputs" : ", first compile"));
    TApp app = prepare();
    if (withEarlier) earlier.Put(app);
    TRun run;
    run.CancelAt = n;
    run.Compile(app.ProjectPath, [n](TCompilerModule& M) {
      // Cancelled before the compile starts: no status may be reported at all.
      if (n == 0) M.SetCancelled(true);
    });
    EXPECT_FALSE(run.Success);
    EXPECT_TRUE(run.Cancelled);
    ExpectOutputsUnchanged(app, withEarlier ? &earlier : nullptr);
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
    if (n == 0)
      EXPECT_TRUE(run.Statuses.isEmpty());
    else
      EXPECT_GE(run.Statuses.size(), n);
    // Up to the cancel, the statuses match the full compile's, with output paths masked because
    // each case has its own app folder.
    EXPECT_EQ(Masked(run.Statuses.mid(0, n)), Masked(full.Statuses.mid(0, n)));
    // A cancel while an archive is written stops the writer before its next entry.
    if (n > 0 && run.Statuses[n - 1].startsWith(QStringLiteral("Adding \""))) {
      EXPECT_EQ(run.Statuses.size(), n) << run.Statuses.last().toStdString();
    }
  }
}

// A cancel from outside while the archives are written (the designer's cancel button, seen
// while the writer lets events run between its blocks and entries) stops the compile inside
// either archive and leaves neither an output nor a temporary folder; earlier outputs stay as
// they were.
TEST_F(CompilerModuleTest, ACancelWhileTheArchivesAreWrittenLeavesNothing) {
  // One turn of the event loop each time the writer lets events run: the n-th turn cancels.
  struct TTicker {
    // Set while the compile runs and cleared after it, so turns left in the queue can tell the
    // module is gone.
    TCompilerModule* Module = nullptr;
    int Turns = 0;
    int CancelAt = 0;  // 0: never
  };
  // Posts one queued turn to the application object; a turn either cancels at the CancelAt-th
  // count or posts the next turn, so one turn is pending at a time and turns run only when the
  // writer lets events run. Self is the lambda itself, passed in so it can post itself again.
  const auto tick = [](std::shared_ptr<TTicker> Ticker, auto& Self) -> void {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Ticker, &Self] {
          // Turns still queued after the compile return here without touching the module, which no
          // longer exists.
          if (!Ticker->Module) return;  // the compile is over
          if (++Ticker->Turns == Ticker->CancelAt)
            Ticker->Module->SetCancelled(true);
          else
            Self(Ticker, Self);
        },
        Qt::QueuedConnection);
  };
  const auto compile = [&](int CancelAt, TApp& App, TRun& Run,
                           const TEarlierOutputs* Earlier = nullptr) {
    App = MakeApp();
    // 3 << 20 is 3,145,728 bytes, enough for the writer to let events run many times.
    WriteFileBytes(App.AppDir + QStringLiteral("large.bin"), Bytes(3 << 20, 3));  // many blocks
    if (Earlier) Earlier->Put(App);
    auto ticker = std::make_shared<TTicker>();
    ticker->CancelAt = CancelAt;
    Run.Compile(App.ProjectPath, [&](TCompilerModule& M) {
      ticker->Module = &M;
      // A copy of TRun's recording handler, so the wrapper below still records every status before
      // it starts the ticks.
      const TOnCompilerStatus record = M.OnCompilerStatus;
      M.OnCompilerStatus = [&, record](TCompilerModule* S, const QString& Msg, bool& Cancel) {
        record(S, Msg, Cancel);
        // Ticking starts when packing starts, so every turn falls while the archives are written.
        if (Msg == QStringLiteral("Compiling app files")) tick(ticker, tick);
      };
    });
    // The module lived inside TRun::Compile and is gone once it returns.
    ticker->Module = nullptr;
    return ticker->Turns;
  };
  TApp app;
  TRun full;
  // CancelAt 0 never cancels; this compile counts how many turns a whole compile takes and leaves
  // the earlier outputs.
  const int turns = compile(0, app, full);
  ASSERT_TRUE(full.Success);
  // The full compile must let events run more than twice per app entry.
  ASSERT_GT(turns, 2 * int(AppEntries().size()));
  const TEarlierOutputs earlier = {ReadFileBytes(app.Output(true)),
                                   ReadFileBytes(app.Output(false))};
  // Tries about eight turns spread over the whole compile: for 400 turns the step is 50, giving
  // turns 1, 51, up to 351, each with and without earlier outputs.
  for (int at = 1; at <= turns; at += std::max(1, turns / 8)) {
    for (const bool withEarlier : {false, true}) {
      SCOPED_TRACE(QStringLiteral("turn %1%2")
                       .arg(at)
                       .arg(withEarlier ? QStringLiteral(", earlier outputs") : QString())
                       .toStdString());
      TRun run;
      compile(at, app, run, withEarlier ? &earlier : nullptr);
      EXPECT_FALSE(run.Success);
      EXPECT_TRUE(run.Cancelled);
      // No output was appended, so each cancel fell while the archives were written.
      EXPECT_FALSE(run.Statuses.contains(QStringLiteral("Compiling the app for Windows 64 bits")));
      ExpectOutputsUnchanged(app, withEarlier ? &earlier : nullptr);
      EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
    }
  }
}

// An archive that cannot be written completely leaves no output: here an app file that can
// no longer be read when its turn comes.
TEST_F(CompilerModuleTest, AnAppFileThatCannotBeReadLeavesNoOutput) {
  TApp app = MakeApp();
  TRun run;
  EXPECT_THROW(run.Compile(app.ProjectPath,
                           [&](TCompilerModule& M) {
                             const TOnCompilerStatus record = M.OnCompilerStatus;
                             M.OnCompilerStatus = [&, record](TCompilerModule* S,
                                                              const QString& Msg, bool& Cancel) {
                               record(S, Msg, Cancel);
                               // ".hidden" is the first entry and data.bin the third, so data.bin
                               // is gone before the writer reaches it.
                               if (Msg == QStringLiteral("Adding \"myapp/.hidden\""))
                                 QFile::remove(app.AppDir + QStringLiteral("data.bin"));
                             };
                           }),
               TStreamError);
  EXPECT_FALSE(run.Success);
  EXPECT_FALSE(QFileInfo::exists(app.Output(true)));
  EXPECT_FALSE(QFileInfo::exists(app.Output(false)));
  EXPECT_TRUE(TempEntries().isEmpty());
}

// A compile that fails after the outputs were started leaves the outputs of an earlier compile
// byte for byte as they were, and nothing of its own beside them: an app file that can no
// longer be read when its turn comes, a full disk while an archive is written, a loader that
// is missing once the outputs are prepared.
TEST_F(CompilerModuleTest, AFailedCompileKeepsTheEarlierOutputs) {
  // One good compile provides the earlier outputs every case starts from.
  TApp first = MakeApp();
  TRun good;
  good.Compile(first.ProjectPath);
  ASSERT_TRUE(good.Success);
  const TEarlierOutputs earlier = {ReadFileBytes(first.Output(true)),
                                   ReadFileBytes(first.Output(false))};
  // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
  // the test process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit unlimited{};
  // The current limits, restored after each case.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  struct TCase {
    const char* Name;
    std::function<void(TApp&, TCompilerModule&)> Setup;
  };
  const TCase cases[] = {
      {"an app file that cannot be read",
       [](TApp& App, TCompilerModule& M) {
         const TOnCompilerStatus record = M.OnCompilerStatus;
         M.OnCompilerStatus = [&App, record](TCompilerModule* S, const QString& Msg, bool& Cancel) {
           record(S, Msg, Cancel);
           if (Msg == QStringLiteral("Adding \"myapp/.hidden\""))
             QFile::remove(App.AppDir + QStringLiteral("data.bin"));
         };
       }},
      {"a full disk",
       [&](TApp& App, TCompilerModule&) {
         // 4 << 20 bytes, written before the limit is set so that this file itself can still be
         // written.
         WriteFileBytes(App.AppDir + QStringLiteral("large.bin"), Bytes(4 << 20, 5));
         rlimit limited = unlimited;
         // The limit is the larger earlier output plus 1 MiB: the earlier outputs still fit, but
         // an archive holding the 4 MiB file cannot.
         limited.rlim_cur =
             rlim_t(std::max(earlier.Win64.size(), earlier.Win32.size()) + (1 << 20));
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
       }},
      {"a missing loader",
       [](TApp&, TCompilerModule&) {
         // The Win32 loader disappears before the compile starts.
         QFile::remove(TProgramPaths::GetWebView2LoaderDllWin32Path());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A whole installation per case, since the last case removes a loader.
    MakeInstallation();
    TApp app = MakeApp();
    earlier.Put(app);
    TRun run;
    EXPECT_THROW(run.Compile(app.ProjectPath, [&](TCompilerModule& M) { c.Setup(app, M); }),
                 TStreamError);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_FALSE(run.Success);
    // Each case fails only after the Win32 output was being prepared, so outputs had been started.
    EXPECT_TRUE(run.Statuses.contains(QStringLiteral("Preparing the app for Windows 32 bits")));
    earlier.ExpectKept(app);
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
  }

  // An output that cannot be put in place (something took its name while the compile ran)
  // fails the compile as a failed append; the staged files go.
  MakeInstallation();
  TApp app = MakeApp();
  earlier.Put(app);
  TRun run;
  run.Compile(app.ProjectPath, [&](TCompilerModule& M) {
    const TOnCompilerStatus record = M.OnCompilerStatus;
    M.OnCompilerStatus = [&, record](TCompilerModule* S, const QString& Msg, bool& Cancel) {
      record(S, Msg, Cancel);
      // "Output at" for Win64 is reported before the staged file takes the output's name, so a
      // folder put there at this moment makes that move fail.
      if (Msg == QStringLiteral("Output at: ") + app.Output(true)) {
        QFile::remove(app.Output(true));
        WriteFileBytes(app.Output(true) + QStringLiteral("/inside.txt"), "a folder now");
      }
    };
  });
  EXPECT_FALSE(run.Success);
  EXPECT_EQ(run.Statuses.mid(run.Statuses.size() - 2),
            AppendFailure(true, QStringLiteral("cannot put \"%1\" in place: Is a directory")
                                    .arg(Lumetra::Platform::StagingPathOf(app.Output(true)))));
  // The folder that took the name keeps its contents.
  EXPECT_EQ(ReadFileBytes(app.Output(true) + QStringLiteral("/inside.txt")), "a folder now");
  // The compile stopped at the Win64 output, so the earlier Win32 output is untouched.
  EXPECT_EQ(ReadFileBytes(app.Output(false)), earlier.Win32);
  EXPECT_TRUE(StagedFilesIn(app.AppDir).isEmpty());
}

// A compile that was killed leaves its staged file (and maybe a temporary file of a rewrite of
// it) beside the output. The next compile of that output removes them; neither they nor the
// staged file of an output this compile does not build are ever packed. Files of the user's
// that only look alike stay and are packed.
TEST_F(CompilerModuleTest, WhatAKilledCompileLeftGoesAtTheNextCompileAndIsNeverPacked) {
  TApp app = MakeApp();
  app.Data.OutputWin32 = false;
  app.Save();
  const QString staged64 = StagedOf(app.Output(true));
  // A name of the form a rewrite temporary takes: a dot, the staged file's name, a suffix and
  // ".tmp".
  const QString rewrite = app.AppDir + QLatin1Char('.') + QFileInfo(staged64).fileName() +
                          QStringLiteral(".2k9xq1.tmp");
  // The staged file of the Win32 output, which this compile does not build; it must stay and must
  // not be packed.
  const QString staged32 = StagedOf(app.Output(false));
  // Names that only look like staged files: one without the leading dot, one with an extra suffix.
  const QStringList usersOwn = {AppName + QStringLiteral("_Win64.partial.exe"),
                                QFileInfo(staged64).fileName() + QStringLiteral(".notes")};
  WriteFileBytes(app.Output(true), "the earlier output");
  WriteFileBytes(staged64, "half an output");
  WriteFileBytes(rewrite, "half a rewrite");
  WriteFileBytes(staged32, "half of the other output");
  for (const QString& name : usersOwn) WriteFileBytes(app.AppDir + name, "the user's");
  TRun run;
  run.Compile(app.ProjectPath);
  ASSERT_TRUE(run.Success) << run.Statuses.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(QFileInfo::exists(staged64));
  EXPECT_FALSE(QFileInfo::exists(rewrite));
  EXPECT_EQ(ReadFileBytes(staged32), "half of the other output");
  for (const QString& name : usersOwn) EXPECT_EQ(ReadFileBytes(app.AppDir + name), "the user's");
  const QStringList names = NamesOf(ReadArchive(ArchiveOf(app.Output(true))));
  QStringList expected = AppEntries();
  for (const QString& name : usersOwn) expected << QStringLiteral("myapp/") + name;
  expected.sort();
  // Loader and settings entries are dropped, and both lists are sorted because where the user's
  // files fall among the app entries is not checked here.
  QStringList packed = names.mid(1, names.size() - 3);
  packed.sort();
  EXPECT_EQ(packed, expected);
}

// Another compile's files in the user Temp folder are left alone.
TEST_F(CompilerModuleTest, OnlyTheCompilesOwnTemporaryFolderIsDeleted) {
  const QString foreign = TProgramPaths::GetUserTempDir() + QStringLiteral("otherCompile/");
  QDir().mkpath(foreign);
  WriteFileBytes(foreign + QStringLiteral("abcdefghij"), "another compile's archive");
  TApp app = MakeApp();
  QStringList tempDuringCompile;
  TRun run;
  run.Compile(app.ProjectPath, [&](TCompilerModule& M) {
    const TOnCompilerStatus record = M.OnCompilerStatus;
    M.OnCompilerStatus = [&, record](TCompilerModule* S, const QString& Msg, bool& Cancel) {
      record(S, Msg, Cancel);
      // Taken while the archives are appended, when this compile's temporary folder still exists.
      if (Msg.startsWith(QStringLiteral("Compiling the app for Windows 64")))
        tempDuringCompile = TempEntries();
    };
  });
  ASSERT_TRUE(run.Success);
  // This compile's folder beside the other one.
  EXPECT_EQ(tempDuringCompile.size(), 2);  // this compile's folder beside the other one
  EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("otherCompile")});
  EXPECT_EQ(ReadFileBytes(foreign + QStringLiteral("abcdefghij")),
            QByteArray("another compile's archive"));
  // And a project error deletes nothing of it either.
  app.Data.ID.clear();
  app.Save();
  TRun failed;
  failed.Compile(app.ProjectPath);
  EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("otherCompile")});
}

// --- Signing ---

// The tool signs the output before it is put in place (its staged file, whose name it gets);
// the signature it appends is in the output.
TEST_F(CompilerModuleTest, SigningToolRunsWithThePathAsOneArgument) {
  const QString toolDir = NewTempDir(QStringLiteral("tool"));
  const QString record = toolDir + QStringLiteral("record.txt");
  const QString tool = toolDir + QStringLiteral("sign tool.sh");
  // The script records each argument on its own line and then "---", appends "signature" to its
  // last argument, and exits with SIGN_EXIT or 0.
  WriteScript(
      tool, QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; last=$a; done >> '%1'; "
                           "echo --- >> '%1'; printf signature >> \"$last\"; exit ${SIGN_EXIT:-0}")
                .arg(record));
  const QString failing = toolDir + QStringLiteral("fail.sh");
  WriteScript(failing, QStringLiteral("exit 3"));
  TProgramConfig config;
  // "Broken" has a second ¶ and counts as malformed; "mytool" differs from "MyTool" only in case;
  // the first "MyTool" quotes a path with a space and an argument with one, and spells the
  // placeholder three ways. A second "MyTool" runs /bin/false, so a signed output shows that the
  // first entry of a name is the one used.
  config.SigningTools->SigningTools = {
      QStringLiteral("Broken\u00B6x\u00B6y"),
      QStringLiteral("mytool\u00B6/bin/false %EXE%"),
      QStringLiteral("MyTool\u00B6\"") + tool +
          QStringLiteral("\" --flag \"two words\" --in=%exe% %Exe%"),
      QStringLiteral("MyTool\u00B6/bin/false %EXE%"),
      QStringLiteral("Failing\u00B6") + failing + QStringLiteral(" %EXE%"),
      QStringLiteral("Missing\u00B6") + toolDir + QStringLiteral("no-such-tool %EXE%"),
  };
  ProgramConfig = &config;

  const auto notConfigured = [](const char* Name) {
    return QStringLiteral(
               "The signing tool \"%1\" is not configured; the app executables are not signed")
        .arg(QLatin1String(Name));
  };
  struct TCase {
    QString ToolName;
    QString Name;
    bool Runs;           // the signing statuses show
    bool Signs;          // and the tool signs
    QString LastStatus;  // the compile's last status, once per output (once for "not configured")
  };
  // The app name carries quotes, a semicolon, a command substitution and single quotes; the staged
  // path reaches the tool as one argument with none of them run by a shell. An empty tool name
  // skips signing without any message.
  const TCase cases[] = {
      {QStringLiteral("MyTool"), QStringLiteral("Quote\"d App; $(touch x) 'a'"), true, true,
       QString()},
      // No entry has exactly that name (letter case counts), or only a malformed one does: the
      // executables are not signed, which the compile says once.
      {QStringLiteral("MYTOOL"), AppName, false, false, notConfigured("MYTOOL")},
      {QStringLiteral("Broken"), AppName, false, false, notConfigured("Broken")},
      {QString(), AppName, false, false, QString()},
      {QStringLiteral("Failing"), AppName, true, false,
       QStringLiteral("The signing tool ended with exit code 3")},
      {QStringLiteral("Missing"), AppName, true, false,
       QStringLiteral("The signing tool could not be started")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ToolName.toStdString());
    QFile::remove(record);
    TApp app = MakeApp();
    app.Data.SigningToolName = c.ToolName;
    app.Data.AppName = c.Name;
    app.Data.IcoPath.clear();
    app.Save();
    TRun run;
    run.Compile(app.ProjectPath);
    // A tool that fails or is not there leaves the executables unsigned, and the compile a
    // success.
    ASSERT_TRUE(run.Success) << run.Statuses.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        run.Statuses.contains(QStringLiteral("Signing the app executable for Windows 64 bits")),
        c.Runs);
    EXPECT_EQ(
        run.Statuses.contains(QStringLiteral("Signing the app executable for Windows 32 bits")),
        c.Runs);
    if (!c.LastStatus.isEmpty()) {
      // A tool that ran reports its status once per output; a tool that is not configured is
      // reported once for the whole compile.
      EXPECT_EQ(run.Statuses.count(c.LastStatus), c.Runs ? 2 : 1);
      EXPECT_EQ(run.Statuses.last(), c.LastStatus);
    }
    EXPECT_EQ(run.Statuses.filter(QStringLiteral("is not configured")).size(),
              c.Runs || c.ToolName.isEmpty() ? 0 : 1);
    if (c.Signs) {
      // The tool receives the staged files, not the final outputs.
      const QString staged64 =
          app.AppDir + QLatin1Char('.') + c.Name + QStringLiteral("_Win64.partial.exe");
      const QString staged32 =
          app.AppDir + QLatin1Char('.') + c.Name + QStringLiteral("_Win32.partial.exe");
      // Every spelling of the placeholder becomes the staged path, "two words" stays one argument,
      // and the Win64 output is signed before the Win32 one.
      const QStringList expected = {QStringLiteral("--flag"),
                                    QStringLiteral("two words"),
                                    QStringLiteral("--in=") + staged64,
                                    staged64,
                                    QStringLiteral("---"),
                                    QStringLiteral("--flag"),
                                    QStringLiteral("two words"),
                                    QStringLiteral("--in=") + staged32,
                                    staged32,
                                    QStringLiteral("---")};
      EXPECT_EQ(RecordedLines(record), expected);
      // Nothing named "x" was created, so the command substitution in the app name never ran.
      EXPECT_FALSE(QFileInfo::exists(app.AppDir + QStringLiteral("x")));
      for (const bool win64 : {true, false}) {
        // The signature appended to the staged file is in the final output, so signing happens
        // before the move and the move keeps execute permission.
        EXPECT_TRUE(ReadFileBytes(app.Output(win64)).endsWith("signature")) << win64;
        EXPECT_TRUE(QFileInfo(app.Output(win64)).isExecutable()) << win64;
      }
      EXPECT_TRUE(StagedFilesIn(app.AppDir).isEmpty());
    } else {
      // A tool that is not configured or not named never runs the recording script.
      EXPECT_FALSE(QFileInfo::exists(record));
    }
  }
}

// A tool that asks for input (a password prompt) reads the end of its input at once, even
// while the compiling program's own standard input stays open, so the compile goes on.
TEST_F(CompilerModuleTest, TheSigningToolReadsTheEndOfItsInput) {
  const QString toolDir = NewTempDir(QStringLiteral("tool"));
  const QString record = toolDir + QStringLiteral("read.txt");
  WriteScript(toolDir + QStringLiteral("prompt.sh"), ReadStandardInputTo(record));
  TProgramConfig config;
  config.SigningTools->SigningTools = {QStringLiteral("Prompt\u00B6") + toolDir +
                                       QStringLiteral("prompt.sh %EXE%")};
  ProgramConfig = &config;
  TApp app = MakeApp();
  app.Data.SigningToolName = QStringLiteral("Prompt");
  app.Data.IcoPath.clear();
  app.Save();
  // Keeps the test program's own standard input open for the whole compile.
  const THeldOpenStandardInput input;
  TRun run;
  run.Compile(app.ProjectPath);
  EXPECT_TRUE(run.Success);
  // The tool ran once for each output and the compile finished without waiting on its input.
  EXPECT_EQ(RecordedLines(record), (QStringList{"0", "0"}));
}

// --- Failures of the programs the compile uses ---

TEST_F(CompilerModuleTest, IconChangerFailuresShowAndTheCompileGoesOn) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "icon changer missing" : "icon file not an icon");
    TApp app = MakeApp();
    // Either the icon changer is missing or the icon file is not an icon; both count as icon
    // errors, not as failures of the compile.
    if (missing)
      QFile::remove(TProgramPaths::GetLumetraIconChangerExePath());
    else
      WriteFileBytes(app.WorkDir + QStringLiteral("app.ico"), "not an icon");
    TRun run;
    run.Compile(app.ProjectPath);
    ASSERT_TRUE(run.Success);
    const int at64 =
        int(run.Statuses.indexOf(QStringLiteral("Adding the icon for the Windows 64 bits app")));
    const int at32 =
        int(run.Statuses.indexOf(QStringLiteral("Adding the icon for the Windows 32 bits app")));
    ASSERT_GE(at64, 0);
    ASSERT_GE(at32, 0);
    // The error status follows its icon status directly, for each build, and both outputs are
    // still produced.
    EXPECT_EQ(run.Statuses.value(at64 + 1),
              QStringLiteral("Error adding the icon for the Windows 64 bits app"));
    EXPECT_EQ(run.Statuses.value(at32 + 1),
              QStringLiteral("Error adding the icon for the Windows 32 bits app"));
    EXPECT_TRUE(QFileInfo::exists(app.Output(true)));
    EXPECT_TRUE(QFileInfo::exists(app.Output(false)));
  }
}

TEST_F(CompilerModuleTest, ARuntimeThatCannotBeCopiedStopsAsAFailedAppend) {
  for (const bool win64 : {true, false}) {
    SCOPED_TRACE(win64 ? "Win64" : "Win32");
    // A whole installation per build, since the other pass removed a runtime.
    MakeInstallation();
    QFile::remove(win64 ? TProgramPaths::GetLumetraRuntimeDllWin64Path()
                        : TProgramPaths::GetLumetraRuntimeDllWin32Path());
    TApp app = MakeApp();
    // The earlier outputs are neither edited and appended to, nor lost.
    const TEarlierOutputs earlier = {
        ReadFileBytes(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)) + "earlier 64",
        ReadFileBytes(QStringLiteral(LUMETRA_PLACEHOLDER_STUB_PATH)) + "earlier 32"};
    earlier.Put(app);
    TRun run;
    run.Compile(app.ProjectPath);
    EXPECT_FALSE(run.Success);
    EXPECT_FALSE(run.Cancelled);
    // The reason names the missing runtime and the system's text for it.
    EXPECT_EQ(
        run.Statuses.mid(run.Statuses.size() - 2),
        AppendFailure(win64, QStringLiteral("cannot read \"%1\": No such file or directory")
                                 .arg(win64 ? TProgramPaths::GetLumetraRuntimeDllWin64Path()
                                            : TProgramPaths::GetLumetraRuntimeDllWin32Path())));
    earlier.ExpectKept(app);
    EXPECT_TRUE(TempEntries().isEmpty());
  }
}

// A folder standing at an output's name cannot receive the runtime host: the compile stops as
// a failed append, and no copy is left in that folder nor packed from it.
TEST_F(CompilerModuleTest, AnOutputPathThatIsAFolderStopsAsAFailedAppend) {
  for (const bool win64 : {true, false}) {
    SCOPED_TRACE(win64 ? "Win64" : "Win32");
    TApp app = MakeApp();
    // A folder made at the output's name of one build.
    ASSERT_TRUE(QDir().mkpath(app.Output(win64)));
    TRun run;
    run.Compile(app.ProjectPath);
    EXPECT_FALSE(run.Success);
    EXPECT_EQ(run.Statuses.mid(run.Statuses.size() - 2),
              AppendFailure(win64, QStringLiteral("\"%1\" is a folder").arg(app.Output(win64))));
    EXPECT_TRUE(QFileInfo(app.Output(win64)).isDir());
    EXPECT_TRUE(
        QDir(app.Output(win64)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Outputs are put in place only after both builds are prepared, so even when the Win32 name is
    // the folder, no Win64 output exists.
    EXPECT_FALSE(QFileInfo::exists(app.Output(!win64)));
    EXPECT_TRUE(TempEntries().isEmpty());
  }
}

TEST_F(CompilerModuleTest, AMissingLoaderRaisesAfterTheCleanUp) {
  // The Win64 loader is missing when packing starts.
  QFile::remove(TProgramPaths::GetWebView2LoaderDllWin64Path());
  TApp app = MakeApp();
  TRun run;
  // The error leaves CompileFromFile as a TStreamError, but only after the compile's temporary
  // folder was removed.
  EXPECT_THROW(run.Compile(app.ProjectPath), TStreamError);
  EXPECT_TRUE(TempEntries().isEmpty());
}

}  // namespace
