#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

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

// An account whose home in the user database is the file system's root (as system accounts
// often have) with HOME "/" too: its user folders are unknown, never folders at the root.
TEST(XdgSpecialFolders, AnAccountHomeAtTheRootIsNoHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a check as another user needs root";
  std::optional<uid_t> uid;
  ::setpwent();
  while (const passwd* account = ::getpwent())
    if (account->pw_uid != 0 && account->pw_dir && QByteArray(account->pw_dir) == "/") {
      uid = account->pw_uid;
      break;
    }
  ::endpwent();
  if (!uid) GTEST_SKIP() << "no account of this machine has its home at the root";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [uid] {
    qputenv("HOME", "/");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) qunsetenv(variable);
    if (::setgid(*uid) != 0 || ::setuid(*uid) != 0) std::_Exit(90);
    int failures = 0;
    for (const TSpecialFolder folder : {TSpecialFolder::Documents, TSpecialFolder::Desktop,
                                        TSpecialFolder::AppData, TSpecialFolder::LocalAppData}) {
      const QString path = TXdgSpecialFolders().Path(folder);
      if (path.isEmpty()) continue;
      std::fprintf(stderr, "a folder for want of a home: %s\n", path.toLocal8Bit().constData());
      ++failures;
    }
    std::_Exit(failures);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

namespace {

QString PrivateFallback() {
  return QDir::tempPath() + QStringLiteral("/lumetra-runtime-") + QString::number(::geteuid());
}

bool IsOwnPrivateFolder(const QString& Path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(Path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

// Locks and sockets go to the session's runtime folder when it is private to the user, else to
// a private folder of the user's own, made in the temporary folder; never to the shared
// temporary folder itself.
TEST(XdgSpecialFolders, TheRuntimeFolderIsAlwaysPrivate) {
  const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
  ASSERT_EQ(TXdgSpecialFolders().Path(TSpecialFolder::Runtime), session);
  struct TCase {
    const char* Name;
    std::function<QByteArray()> Value;
  };
  const std::vector<TCase> cases = {
      {"unset", [] { return QByteArray(); }},
      {"relative", [] { return QByteArray("runtime"); }},
      {"missing", [] { return QFile::encodeName(Lumetra::Tests::TestRoot() + "/no-such-folder"); }},
      {"open to others",
       [] {
         const QString folder = Lumetra::Tests::NewTempDir(QStringLiteral("open"));
         QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
         return QFile::encodeName(folder);
       }},
      {"a link to a private folder",
       [session] {
         const QString link = Lumetra::Tests::NewTempDir(QStringLiteral("link")) + "runtime";
         EXPECT_TRUE(QFile::link(session, link));
         return QFile::encodeName(link);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(PrivateFallback()).removeRecursively();
    const QByteArray value = c.Value();
    if (value.isNull())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(TXdgSpecialFolders().Path(TSpecialFolder::Runtime), PrivateFallback());
    EXPECT_TRUE(IsOwnPrivateFolder(PrivateFallback()));
  }
}

// A name that another user (or anything else) took first in the temporary folder, with
// something that is not a private folder of the user's (another user's folder, a link, a file,
// a folder open to others), gives way to a private folder in the user's own cache folder. Only
// when that name is taken too is there no runtime folder.
TEST(XdgSpecialFolders, ARuntimeFallbackThatIsNotPrivateGivesWayToTheCacheFolder) {
  qunsetenv("XDG_RUNTIME_DIR");
  const QString target = Lumetra::Tests::NewTempDir(QStringLiteral("target"));
  QFile::setPermissions(target,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  struct TCase {
    const char* Name;
    std::function<void(const QString&)> Plant;
  };
  std::vector<TCase> cases = {
      {"a link", [&](const QString& At) { EXPECT_TRUE(QFile::link(QDir::cleanPath(target), At)); }},
      {"open to others",
       [](const QString& At) {
         EXPECT_TRUE(QDir().mkdir(At));
         EXPECT_EQ(::chmod(QFile::encodeName(At).constData(), 0777), 0);
       }},
      {"a file", [](const QString& At) { Lumetra::Tests::WriteFileBytes(At, "squatted"); }},
  };
  if (::geteuid() == 0)
    cases.push_back({"another user's", [](const QString& At) {
                       EXPECT_TRUE(QDir().mkdir(At));
                       EXPECT_EQ(::chmod(QFile::encodeName(At).constData(), 0700), 0);
                       EXPECT_EQ(::chown(QFile::encodeName(At).constData(), 54321, 54321), 0);
                     }});
  const auto clear = [](const QString& At) {
    QFile::remove(At);
    QDir(At).removeRecursively();
  };
  struct TCache {
    const char* Name;
    QByteArray Variable;  // empty: unset
    QString Folder;
  };
  const QString home = qEnvironmentVariable("HOME");
  const QString other = QDir::cleanPath(Lumetra::Tests::NewTempDir(QStringLiteral("cache")));
  const TCache caches[] = {
      {"XDG_CACHE_HOME", QFile::encodeName(other + QStringLiteral("/missing/cache")),
       other + QStringLiteral("/missing/cache/lumetra-runtime")},
      {"no XDG_CACHE_HOME", QByteArray(), home + QStringLiteral("/.cache/lumetra-runtime")},
      {"a relative XDG_CACHE_HOME", QByteArray("cache"),
       home + QStringLiteral("/.cache/lumetra-runtime")},
  };
  for (const TCache& cache : caches) {
    if (cache.Variable.isEmpty())
      qunsetenv("XDG_CACHE_HOME");
    else
      qputenv("XDG_CACHE_HOME", cache.Variable);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(cache.Name) + ", " + c.Name);
      clear(PrivateFallback());
      clear(cache.Folder);
      c.Plant(PrivateFallback());
      EXPECT_EQ(TXdgSpecialFolders().Path(TSpecialFolder::Runtime), cache.Folder);
      EXPECT_TRUE(IsOwnPrivateFolder(cache.Folder));
      // Taken in both places: no runtime folder at all.
      clear(cache.Folder);
      c.Plant(cache.Folder);
      EXPECT_EQ(TXdgSpecialFolders().Path(TSpecialFolder::Runtime), QString());
      clear(cache.Folder);
    }
  }
  clear(PrivateFallback());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
}
