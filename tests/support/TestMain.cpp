// Entry point of every test program. Before anything else it gives the process a private
// HOME, XDG folders, temporary folder and runtime folder, so that no test ever reads or writes
// the real user's files, and runs Qt headless.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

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
  namespace fs = std::filesystem;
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

}  // namespace

int main(int argc, char** argv) {
  const std::string root = MakeTestRoot();
  Isolate(root);
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (!std::getenv("LUMETRA_KEEP_TEST_ROOT")) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
