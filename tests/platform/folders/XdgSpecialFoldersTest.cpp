#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>

#include "platform/folders/XdgSpecialFolders.h"
#include "support/TestSupport.h"

using Lumetra::Platform::TSpecialFolder;
using Lumetra::Platform::TXdgSpecialFolders;

namespace {

QString AccountHome() { return QString::fromLocal8Bit(getpwuid(getuid())->pw_dir); }

}  // namespace

TEST(XdgSpecialFolders, FollowsTheXdgVariables) {
  const QString home = qEnvironmentVariable("HOME");
  TXdgSpecialFolders folders;
  EXPECT_EQ(folders.Path(TSpecialFolder::Documents), home + "/Documents");
  EXPECT_EQ(folders.Path(TSpecialFolder::Desktop), home + "/Desktop");
  EXPECT_EQ(folders.Path(TSpecialFolder::AppData), qEnvironmentVariable("XDG_CONFIG_HOME"));
  EXPECT_EQ(folders.Path(TSpecialFolder::LocalAppData), qEnvironmentVariable("XDG_DATA_HOME"));
  EXPECT_EQ(folders.Path(TSpecialFolder::Temp), QDir::cleanPath(qEnvironmentVariable("TMPDIR")));
  EXPECT_EQ(folders.Path(TSpecialFolder::Runtime), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

TEST(XdgSpecialFolders, UserDirsFileNamesTheDocumentsFolder) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  Lumetra::Tests::WriteFileBytes(config + "/user-dirs.dirs",
                                 "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(TXdgSpecialFolders().Path(TSpecialFolder::Documents),
            qEnvironmentVariable("HOME") + "/Papers");
}

TEST(XdgSpecialFolders, RelativeXdgVariablesAreIgnored) {
  qputenv("XDG_CONFIG_HOME", "relative/config");
  qputenv("XDG_DATA_HOME", "");
  const QString home = qEnvironmentVariable("HOME");
  TXdgSpecialFolders folders;
  EXPECT_EQ(folders.Path(TSpecialFolder::AppData), home + "/.config");
  EXPECT_EQ(folders.Path(TSpecialFolder::LocalAppData), home + "/.local/share");
}

// Without HOME the account's home folder from the user database is used: user files never land
// at the file system's root.
TEST(XdgSpecialFolders, NoHomeFallsBackToTheAccountsHome) {
  for (const char* value : {"", "/"}) {
    SCOPED_TRACE(value);
    qputenv("HOME", value);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    TXdgSpecialFolders folders;
    EXPECT_EQ(folders.Path(TSpecialFolder::Documents), AccountHome() + "/Documents");
    EXPECT_EQ(folders.Path(TSpecialFolder::Desktop), AccountHome() + "/Desktop");
    EXPECT_EQ(folders.Path(TSpecialFolder::AppData), AccountHome() + "/.config");
    EXPECT_EQ(folders.Path(TSpecialFolder::LocalAppData), AccountHome() + "/.local/share");
  }
}
