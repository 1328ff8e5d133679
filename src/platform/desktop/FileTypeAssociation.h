// The desktop's association of a type of file with a program, in the freedesktop.org formats
// (the shared MIME database, the icon theme, desktop entries, MIME applications), for the
// current user alone. It is made of these files:
//   <XDG_DATA_HOME>/mime/packages/<package>.xml      the type: its description and the glob
//                                                    that names its files, matched with case
//   <XDG_DATA_HOME>/icons/hicolor/<n>x<n>/mimetypes/<icon>.png and .../apps/<icon>.png
//                                                    its icon in the sizes of IconSizes, for
//                                                    the files and for the desktop entry; the
//                                                    icon is named after the type
//   <XDG_DATA_HOME>/applications/<desktop file>      the desktop entry that opens such files
//                                                    with the program (Exec, MimeType)
// and of the type's line in the default applications of <XDG_CONFIG_HOME>/mimeapps.list,
// written by xdg-mime. The desktop learns of a change through update-mime-database,
// update-desktop-database and gtk-update-icon-cache (NotifyChanged). A tool that is not
// installed is skipped silently: the files still serve the desktops that read them themselves.
//
// Nothing is reported: a piece that cannot be written is skipped, and Exists tells what is
// there.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace Lumetra::Platform {

class TFileTypeAssociation {
 public:
  // The icon sizes written, each taken from the icon file's image of that size, or scaled from
  // its nearest larger (else largest) image.
  static constexpr std::array<int, 7> IconSizes{16, 24, 32, 48, 64, 128, 256};

  // `MimeType` such as "application/x-example", its `Description`, the `Glob` of its files
  // ("*.ext"), and the desktop entry's file name and the program's name that it shows.
  TFileTypeAssociation(const QString& MimeType, const QString& Description, const QString& Glob,
                       const QString& DesktopFileName, const QString& ApplicationName);

  // Writes the type, its icons from `IconFilePath` (an image file Qt reads, such as an .ico
  // holding several sizes) and the desktop entry that opens the type's files with
  // `ProgramPath`, then makes that entry the type's default application. A program path that
  // a desktop entry cannot name (empty, or holding a control character) writes no entry and
  // no default; an icon file that cannot be read writes no icons. The desktop is not notified.
  void Write(const QString& ProgramPath, const QString& IconFilePath) const;
  // Removes the files Write makes and the desktop entry from the type's default line (the line
  // goes when the entry was all it named); every other line of mimeapps.list stays byte for
  // byte as it was. The desktop is not notified.
  void Remove() const;
  // Whether every file Write makes exists; their contents are not compared. False when the
  // user's data folder cannot be determined.
  bool Exists() const;

  // The files Write makes (none when the user's data folder cannot be determined).
  QStringList Files() const;
  // The desktop entry's path, and that of the list of default applications.
  QString DesktopFilePath() const;
  static QString MimeAppsListPath();

  // Runs update-mime-database on the user's MIME folder, update-desktop-database on the
  // user's applications folder and gtk-update-icon-cache on the user's hicolor icon folder
  // (when it exists), each when it is installed.
  static void NotifyChanged();

  // `Path` as the program of a desktop entry's Exec line: inside double quotes with '"', '`',
  // '$' and '\' escaped by a backslash and '%' doubled, then escaped as the entry's string
  // values are (every backslash doubled). Empty when no Exec line can name it: an empty path,
  // or one holding a control character.
  static QString ExecProgram(const QString& Path);
  // Takes `DesktopFileName` out of the `MimeType` line of the "[Default Applications]" group
  // of a mimeapps.list; the line goes when it named nothing else. Whether `List` changed.
  static bool RemoveDefaultApplication(QByteArray& List, const QString& MimeType,
                                       const QString& DesktopFileName);

 private:
  QString IconName() const;
  QString PackageFilePath() const;
  QStringList IconFilePaths() const;
  void WritePackage() const;
  void WriteIcons(const QString& IconFilePath) const;
  bool WriteDesktopEntry(const QString& ProgramPath) const;

  QString FMimeType;
  QString FDescription;
  QString FGlob;
  QString FDesktopFileName;
  QString FApplicationName;
};

}  // namespace Lumetra::Platform
