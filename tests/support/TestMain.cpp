// Entry point of every test program. Before anything else it gives the process a private
// HOME, XDG folders, temporary folder and runtime folder, so that no test ever reads or writes
// the real user's files, and runs Qt headless. A test labelled unit that starts the browser
// engine fails (tests/CMakeLists.txt gives the labels).
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string MakeTestRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumetra-test-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

void Isolate(const std::string& root) {
  const std::string home = root + "/home";
  const std::string runtime = root + "/runtime";
  for (const std::string& dir : {home, home + "/.config", home + "/.local/share", home + "/.cache",
                                 home + "/.local/state", root + "/tmp", root + "/work", runtime})
    fs::create_directories(dir);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  setenv("LUMETRA_TEST_ROOT", root.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  // No test talks to the user's own session bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/no-session-bus").c_str(), 1);
  // Nor to the machine's system bus: a test that reaches a power function by mistake asks a
  // socket nobody listens on, never the real session manager.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + root + "/no-system-bus").c_str(), 1);
  // No test draws on the user's own display, which every test running at once would share: Qt
  // runs headless, and the tests that need a display start their own (PrivateXServer.h).
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

// `Text` as one word of the shell.
std::string ShellQuoted(const std::string& Text) {
  std::string quoted = "'";
  for (const char c : Text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The engine starts its helper process by the name QTWEBENGINEPROCESS_PATH gives, in the test
// process and in every program the test runs. A stand-in there notes each start in
// `startedFile` and runs the real helper, so the test runs as it would. Whether it is in place
// (not when the engine is not installed).
bool WatchTheEngine(const std::string& root, const std::string& startedFile) {
  const char* named = std::getenv("QTWEBENGINEPROCESS_PATH");
  const QString helper = named && *named
                             ? QString::fromLocal8Bit(named)
                             : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                   QStringLiteral("/QtWebEngineProcess");
  const QFileInfo info(helper);
  if (!info.isFile() || !info.isExecutable()) return false;
  const std::string folder = root + "/engine";
  fs::create_directories(folder);
  const std::string standIn = folder + "/QtWebEngineProcess";
  std::ofstream(standIn) << "#!/bin/sh\n: > " << ShellQuoted(startedFile) << "\nexec "
                         << ShellQuoted(QFile::encodeName(helper).toStdString()) << " \"$@\"\n";
  fs::permissions(standIn, fs::perms::owner_all, fs::perm_options::replace);
  setenv("QTWEBENGINEPROCESS_PATH", standIn.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = MakeTestRoot();
  Isolate(root);
  const char* label = std::getenv("LUMETRA_TEST_LABEL");
  const std::string engineStarted = root + "/engine-started";
  const bool watched = label && std::string(label) == "unit" && WatchTheEngine(root, engineStarted);
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (watched && fs::exists(engineStarted)) {
    std::fprintf(stderr,
                 "This test started the browser engine, but it is labelled unit: the tests "
                 "that start the engine are labelled engine (tests/CMakeLists.txt).\n");
    result = 1;
  }
  if (!std::getenv("LUMETRA_KEEP_TEST_ROOT")) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
