// The app settings file "kvo.ini" that every compiled executable carries in its archive: the
// app's identity, start page, theme, password verifier, browser arguments, window geometry and
// behaviour, and the look of the browser engine's installation window.
//
// Format: UTF-16 little endian with a byte-order mark, lines ending in CR LF; the line "[App]",
// one "Key=value" line per setting in a fixed order, then one empty line. Values stand as they
// are, without quotes or escapes; Booleans are "1" or "0", integers signed decimal. A line
// break inside a value would end its line, so the writer puts one blank in its place.
//
// Readers match section and key names without regard to case; of keys sharing a name the
// first counts. A value is taken exactly as it stands after the first "=" (blanks included). A
// key that is absent gets the reader's default; a Boolean is read as an integer (0 false, any
// other number true); an integer or Boolean value that is not a signed 32-bit decimal number
// (blanks around it allowed) counts as absent.
#pragma once

#include <QByteArray>
#include <QString>

namespace Lumetra::Shared {

struct TProjectFileData;

// Every setting of the file, with the default a reader uses for an absent key. Two differ
// from what the writer puts in for a project without them: `EdgeInstaller` (written false)
// and `ShowBrowserProgressBar` (written true).
struct TAppSettings {
  static constexpr const char* DefaultIndexHtml = "index.html";
  static constexpr const char* DefaultTheme = "Windows";
  // The system colour for hot-tracked items ($FF00001A as a signed 32-bit number).
  static constexpr int DefaultInstallFormColor = -16777190;

  QString ID;       // empty: the runtime host ends silently
  QString Name;     // empty: the runtime host ends silently
  QString DirName;  // the archive folder of the app's files; empty: the runtime ends silently
  QString IndexHtml = QString::fromLatin1(DefaultIndexHtml);
  QString Theme = QString::fromLatin1(DefaultTheme);
  QString Password;          // empty: no password; else a TPasswordVerifier value
  QString WebviewArguments;  // blank: the default browser arguments
  bool AllowDebug = false;
  bool AllowZoom = false;
  bool AllowContextMenu = false;
  bool AllowInstances = false;
  bool DynamicAppTitle = false;
  bool EdgeInstaller = true;
  QString ExcludeMasks;  // ";"-joined masks of the app files left out of the archive
  int Top = 50;
  int Left = 50;
  int Width = 800;
  int Height = 600;
  int MaxWidth = 0;
  int MaxHeight = 0;
  int MinWidth = 0;
  int MinHeight = 0;
  int WindowStyle = 0;     // 1 full screen, else a normal window
  int WindowOrder = 0;     // 1 stays on top
  int WindowBorder = 2;    // 0 none, 1 single, 2 sizeable, 3 dialog, 4 tool, 5 sizeable tool
  int WindowState = 0;     // 1 maximized, else normal
  int WindowPosition = 0;  // 0 centred on the desktop, else placed by the system
  bool ShowBrowserProgressBar = false;
  int InstallFormColor = DefaultInstallFormColor;
  int InstallIndicatorColor = 1;  // 0 black, 1 white
  int InstallIndicatorType = 0;   // 0 momentum dots, 1 rotating sector, 2 sector ring

  bool operator==(const TAppSettings&) const = default;
};

// What the compile has already read from the project when it writes the settings.
struct TAppSettingsCompilerValues {
  QString StartPagePath;  // full path of the start page
  QString ID;
  QString Name;
  // The project's values, read with the compiler module's properties of the same names as
  // their fallbacks.
  bool AllowDebug = false;
  bool AllowZoom = false;
  bool EdgeInstaller = false;
};

class TAppSettingsFile {
 public:
  // The file's one section. (Its archive entry: TAppArchiveLayout::SettingsEntry.)
  static constexpr const char* SectionName = "App";
  // The number of settings, each written on a line of its own.
  static constexpr int KeyCount = 31;

  // The settings a compile writes for a project: `ID`, `Name`, `AllowDebug`, `AllowZoom` and
  // `EdgeInstaller` from the compile's values; `DirName` the name of the start page's folder
  // in lower case and `IndexHtml` the start page's file name; `Password` a fresh verifier of
  // the project's trimmed password, empty for none; everything else from the project as read.
  // False (Settings untouched) only when no verifier can be made.
  static bool FromProject(const TProjectFileData& Project, const TAppSettingsCompilerValues& Values,
                          TAppSettings& Settings);

  // The name of the folder that holds the start page, in lower case ("/work/MyApp/Start.html"
  // gives "myapp"): the first path part of the app's files in the archive.
  static QString GetAppDirName(const QString& StartPagePath);

  // The whole file as bytes.
  static QByteArray SaveToBytes(const TAppSettings& Settings);

  // The settings held by the bytes of a file: UTF-16 LE after its byte-order mark as written
  // (UTF-16 BE and UTF-8 are recognised by their byte-order marks; bytes without one are read
  // as UTF-8). Every key that is absent or unusable keeps the reader default.
  static TAppSettings LoadFromBytes(const QByteArray& Bytes);
};

}  // namespace Lumetra::Shared
