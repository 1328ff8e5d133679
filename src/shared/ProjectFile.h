// The app project file (*.kvo): the only persistent form of an app. One codec serves every
// reader and writer (the designer, the app compiler and the app settings writer), so they all
// apply the same layout and the same reading rules.
//
// Layout: UTF-8 with one byte-order mark, CR LF after every line, two spaces of indentation;
// the declaration, root `Lumetra`, one `App` holding one element per value in a fixed order, each
// written only when it differs from its default (`ID` and `IndexHtml` always), `Generator` last.
//
// Paths: in memory they use "/"; in the file they are written with "\" and are relative to the
// project file's folder (with ".." steps). On Linux there are no drives, so once the project has
// a file every "/"-rooted path is written relative; without a file it is written in full.
// A Windows full path found in a file ("C:\x", "C:/x", "C:x" or a network path "\\server\share")
// is a path on another drive: it is kept as it stands (with "/" in memory), never joined to the
// project folder, and written back unchanged with "\". It names nothing on this system, so the
// compiler finds no start page or icon there.
#pragma once

#include <QByteArray>
#include <QString>

#include "shared/DefaultBrowserArguments.h"

namespace Lumetra::Shared {

// Every value of an app project, with the default a new app gets (and a reader uses for a
// missing element). `ID` has no default: it is empty here; the designer gives a new app
// NewAppID().
struct TProjectFileData {
  static constexpr const char* DefaultAppName = "New App 1";
  static constexpr const char* DefaultTheme = "Windows";
  // The system colour for hot-tracked items ($FF00001A as a signed 32-bit number).
  static constexpr int DefaultEdgeInstallFormColor = -16777190;

  // A new identity: a GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
  // upper-case hexadecimal digits.
  static QString NewAppID();

  QString ID;
  QString AppName = QString::fromLatin1(DefaultAppName);
  // Full path of the start page; its folder is the app folder.
  QString IndexHtmlFilePath;
  QString CompanyName;
  QString FileDescription;
  QString FileVersion;
  QString InternalName;
  QString LegalCopyright;
  QString LegalTrademarks;
  QString OriginalFileName;
  QString ProgramID;
  QString ProductVersion;
  QString Comments;
  int Top = 50;
  int Left = 50;
  int Width = 800;
  int Height = 600;
  int MaxWidth = 0;
  int MaxHeight = 0;
  int MinWidth = 0;
  int MinHeight = 0;
  QString Theme = QString::fromLatin1(DefaultTheme);
  int WindowStyle = 0;     // 0 normal, 1 full screen
  int WindowBorder = 2;    // 0 none, 1 single, 2 sizeable, 3 dialog, 4 tool, 5 sizeable tool
  int WindowOrder = 0;     // 0 normal, 1 stay on top
  int WindowState = 0;     // 0 normal, 1 maximized
  int WindowPosition = 0;  // 0 desktop centre, 1 as designed
  bool ShowBrowserProgressBar = true;
  int EdgeInstallFormColor = DefaultEdgeInstallFormColor;
  int EdgeInstallIndicatorColor = 1;  // 0 black, 1 white
  int EdgeInstallIndicatorType = 0;   // 0 momentum dots, 1 rotating sector, 2 sector ring
  // The icon file as stored: relative to the project folder (or a full path), with "/".
  // TProjectFile::ResolveIcoPath() gives the file it names.
  QString IcoPath;
  bool AllowDebug = false;
  bool AllowZoom = false;
  bool AllowContextMenu = false;
  bool DynamicAppTitle = false;
  QString Password;
  bool IncludeEdgeInstaller = false;
  bool OutputWin32 = true;
  bool OutputWin64 = true;
  bool AllowInstances = false;
  QString ExcludeMasks;
  QString SigningToolName;
  QString WebviewJavascript;
  QString WebviewArguments = QString(DefaultBrowserArguments);

  bool operator==(const TProjectFileData&) const = default;
};

// The contents of the `Generator` element. Readers ignore it.
struct TProjectFileGenerator {
  QString Name;
  QString Website;
  QString Orders;
  QString EMail;
  // The rights notice; "%1" stands for the year.
  QString Copyright;
  // The year put into the notice; 0 means the current year at the time of writing.
  int Year = 0;

  // The product's own values (build settings), with the current year.
  static TProjectFileGenerator FromBuildSettings();
};

enum class TProjectFileError {
  None,
  CannotOpen,     // the file could not be read or written
  NotWellFormed,  // the bytes are not a well-formed XML document
  NoAppElement,   // well-formed, but neither the root nor a child of it is named "App"
  InvalidValue,   // a value cannot be written (a CDATA value holding "]]>", or a character
                  // that XML cannot carry)
};

class TProjectFile {
 public:
  // The ending of a project file's name, without its dot.
  static constexpr char Extension[] = "kvo";
  // `BaseName` with that ending: "MyApp" gives "MyApp.kvo", "*" the mask of every project file,
  // the empty text the ending itself with its dot.
  static QString FileNameOf(const QString& BaseName);
  // Whether the name of `Path` ends in the ending with its dot, letter case counting:
  // "App.kvo" does, "App.KVO" and "App.kvo.txt" do not.
  static bool IsProjectFileName(const QString& Path);

  TProjectFile();

  void SetGenerator(const TProjectFileGenerator& Generator) { FGenerator = Generator; }
  const TProjectFileGenerator& Generator() const { return FGenerator; }

  // Reading. On success every value found in the file is taken by its rule; a value whose
  // element is missing, or whose text its rule cannot use, keeps the value it has in Data (a
  // default-constructed TProjectFileData holds the defaults of the format; callers with other
  // fallbacks, such as an app's current ID, set them before). `IndexHtmlFilePath` is always
  // set: the stored path resolved against the project file's folder, the folder itself when
  // the element is missing. On failure Data is left as it was and Error()/ErrorText() tell why.
  bool LoadFromFile(const QString& FilePath, TProjectFileData& Data);
  // The same for bytes read from FilePath (whose folder is the base of the relative paths).
  bool LoadFromBytes(const QByteArray& Bytes, const QString& FilePath, TProjectFileData& Data);

  // Writing. The whole file as bytes, paths relative to the folder of FilePath (full paths
  // when FilePath is empty). Fails, leaving Bytes untouched, when a value cannot be written.
  bool SaveToBytes(const TProjectFileData& Data, const QString& FilePath, QByteArray& Bytes);
  // Builds the bytes first, then replaces the file atomically (written beside it, then renamed
  // into place), so a failure never damages an existing file.
  bool SaveToFile(const TProjectFileData& Data, const QString& FilePath);

  TProjectFileError Error() const { return FError; }
  QString ErrorText() const { return FErrorText; }

  // A full path in the stored form ("/" separators): relative to the folder of
  // ProjectFilePath, or unchanged when ProjectFilePath is empty, the path is not "/"-rooted or
  // it is a Windows path. A trailing "/" is kept, so ResolvePath() of the result gives FullPath
  // back for any clean path. The designer uses it for the icon field; the writer for
  // `IndexHtml`.
  static QString ToStoredPath(const QString& FullPath, const QString& ProjectFilePath);
  // A stored path ("\" or "/" separators) resolved against the folder of ProjectFilePath with
  // TSysUtils::ExpandFileNameRelBaseDir; a Windows full path is returned as it stands (with
  // "/"); the empty text gives the folder itself with a trailing "/".
  static QString ResolvePath(const QString& StoredPath, const QString& ProjectFilePath);
  // The icon file the compiler uses: the empty text for no icon, else ResolvePath().
  static QString ResolveIcoPath(const QString& IcoPath, const QString& ProjectFilePath);
  // True for a Windows full path: a drive letter and colon, or two leading separators.
  static bool IsWindowsFullPath(const QString& Path);

 private:
  bool Fail(TProjectFileError Error, const QString& Text);

  TProjectFileGenerator FGenerator;
  TProjectFileError FError = TProjectFileError::None;
  QString FErrorText;
};

}  // namespace Lumetra::Shared
