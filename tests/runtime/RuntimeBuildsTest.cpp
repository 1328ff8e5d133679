// The two builds of the runtime host as the compiler takes them: each carries the stub
// resources the compiler edits, the icon changer replaces their icon, and each build uses the
// data subfolder and loader of its own identity.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "runtime/AppIcon.h"
#include "runtime/RuntimeStartupFixture.h"
#include "shared/SysUtils.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

using namespace Lumetra::Tests;

namespace {

struct TBuild {
  const char* Name;
  const char* Program;
  const char* Subfolder;
  const char* Loader;
};
const TBuild Builds[] = {{"Win64", RUNTIME_WIN64, "Win64", "WebView2LoaderWin64.dll"},
                         {"Win32", RUNTIME_WIN32, "Win32", "WebView2LoaderWin32.dll"}};

TEST(RuntimeBuilds, EachCarriesTheStubResourcesAndTakesANewIcon) {
  for (const TBuild& build : Builds) {
    SCOPED_TRACE(build.Name);
    const QByteArray bytes = ReadFileBytes(QString::fromLatin1(build.Program));
    // The version block's placeholder slots, in UTF-16.
    const QString version = QStringLiteral("FileVersion");
    EXPECT_TRUE(bytes.contains(
        QByteArray(reinterpret_cast<const char*>(version.utf16()), version.size() * 2)));
    const QIcon before =
        Lumetra::Runtime::TAppIcon::FromExecutable(QString::fromLatin1(build.Program));
    EXPECT_FALSE(before.isNull());

    const QString copy = NewTempDir(QStringLiteral("stub")) + "app.exe";
    WriteFileBytes(copy, bytes);
    const TProgramRun run =
        RunProgram(QStringLiteral(INSTALL_TREE "/Binaries/Win32/LumetraIcon.exe"),
                   {copy, QStringLiteral(INSTALL_TREE "/Images/Projects.ico")});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString();
    const QIcon after = Lumetra::Runtime::TAppIcon::FromExecutable(copy);
    ASSERT_FALSE(after.isNull());
    const QIcon expected(QStringLiteral(INSTALL_TREE "/Images/Projects.ico"));
    EXPECT_EQ(after.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
              expected.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(after.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
              before.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32));
  }
}

// Each build runs an app of its own identity: the engine's helpers of a killed app may still
// write to their data folder for a while, and the folder of one build must not be mistaken for
// a leftover of the other.
TEST(RuntimeBuilds, EachUsesTheDataFolderAndLoaderOfItsIdentity) {
  for (const TBuild& build : Builds) {
    SCOPED_TRACE(build.Name);
    TAppArchiveContent content;
    content.Settings.ID = DefaultAppSettings().ID + build.Name;
    content.Settings.AllowInstances = true;
    content.Loader.reset();
    const QByteArray loader = ReadFileBytes(QStringLiteral(ENGINE_LOADER));
    content.Extra = {{"WebView2LoaderWin64.dll", loader}, {"WebView2LoaderWin32.dll", loader}};
    const QString exe =
        MakeAppExecutable(MakeArchive(content.Entries()), QString::fromLatin1(build.Program));
    const QString localDir =
        Lumetra::Shared::TSysUtils::GetLocalAppDataDirPath() + content.Settings.ID + "/";
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // The loader finds no engine resources there: the start stops at its engine check (whose
    // message waits) with the loader in place, and never starts the engine.
    environment.insert(QStringLiteral("QTWEBENGINE_RESOURCES_PATH"),
                       NewTempDir(QStringLiteral("no-engine")));
    app.setProcessEnvironment(environment);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    app.start(exe, {});
    const QString own = localDir + build.Subfolder + "/" + build.Loader;
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(own); }));
    app.kill();
    app.waitForFinished();
    // The engine keeps its own files next to the loader; neither the other build's folder nor
    // its loader is made.
    EXPECT_EQ(QDir(localDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{build.Subfolder});
    const QStringList loaders = QDir(localDir + build.Subfolder)
                                    .entryList({QStringLiteral("WebView2Loader*")}, QDir::Files);
    EXPECT_EQ(loaders, QStringList{build.Loader});
  }
}

}  // namespace
