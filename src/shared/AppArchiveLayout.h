// The layout of a compiled app's archive: the contract between the compiler that writes it and
// the runtime that reads it. Entry names use "/" between folders; the runtime looks them up
// without regard to case.
//
//   "WebView2LoaderWin64.dll"   the engine loader library of the Win64 build (Win64 output only)
//   "WebView2LoaderWin32.dll"   the same for the Win32 build (Win32 output only)
//   "WebView2Installer.exe"     the engine installer, when the app carries it
//   "<dir>/<path>"              each app file: <dir> is the app folder's name in lower case
//                               (TAppSettingsFile::GetAppDirName, the settings' DirName), <path>
//                               the file's path inside the app folder
//   "kvo.ini"                   the app settings (TAppSettingsFile)
//   "kvo-webviewjs"             the author's script run in every page, UTF-8
//
// The compiler writes them in the order listed.
#pragma once

#include <QString>

namespace Lumetra::Shared {

struct TAppArchiveLayout {
  static constexpr const char* LoaderWin64Entry = "WebView2LoaderWin64.dll";
  static constexpr const char* LoaderWin32Entry = "WebView2LoaderWin32.dll";
  static constexpr const char* InstallerEntry = "WebView2Installer.exe";
  static constexpr const char* SettingsEntry = "kvo.ini";
  static constexpr const char* PageScriptEntry = "kvo-webviewjs";

  // The entry of the app file at `RelativePath` ("/" between folders) inside the app folder
  // whose archive name is `DirName`.
  static QString AppFileEntry(const QString& DirName, const QString& RelativePath) {
    return DirName + QLatin1Char('/') + RelativePath;
  }
};

}  // namespace Lumetra::Shared
