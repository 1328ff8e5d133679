/*
 * Writes and removes the per-user files that tie a MIME type to a program and an icon. Every path
 * is built from DataFolder, so when that folder is empty, Write, Files, Exists and NotifyChanged
 * do nothing or give nothing. Write goes package, icons, desktop entry, and lets xdg-mime set the
 * default only when the entry was written. Remove deletes the files and edits mimeapps.list line
 * by line. Files are written through WriteFileAtomically, tools run through ProcessRunner with a
 * timeout, and every failure is ignored.
 */
#include "platform/desktop/FileTypeAssociation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QXmlStreamWriter>
#include <map>

#include "platform/files/AtomicFile.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/process/ProcessRunner.h"

namespace Lumetra::Platform {

namespace {

// How long one of the desktop's tools may take before it is given up.
constexpr int ToolTimeoutMs = 60000;

// Compared with a trimmed line, so spaces around the header still match it.
const QByteArray DefaultApplicationsGroup = QByteArrayLiteral("[Default Applications]");

// The user's data folder with a trailing "/", or empty when it cannot be determined.
QString DataFolder() {
  const QString folder = SpecialFolders().Path(TSpecialFolder::LocalAppData);
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

// Writes `Bytes` to `Path`, making its folder first; a failure is skipped.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  // mkpath makes every missing parent, such as …/icons/hicolor/48x48/mimetypes, before the atomic
  // write; its result and the write's error text are both dropped.
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QString ignored;
  WriteFileAtomically(Path, Bytes, ignored);
}

// Runs one of the desktop's tools when it is installed.
void RunTool(const QString& Name, const QStringList& Arguments) {
  const QString program = QStandardPaths::findExecutable(Name);
  if (program.isEmpty()) return;
  TProcessOptions options;
  options.CaptureOutput = true;  // their notes are of no use to the user
  options.CloseStdin = true;
  options.TimeoutMs = ToolTimeoutMs;
  // The outcome is not examined: a tool that fails or times out leaves the written files as they
  // are.
  ProcessRunner().RunAndWait(program, Arguments, options);
}

bool HoldsControlCharacter(const QString& Text) {
  // Tab and newline are in Other_Control too, so a path holding either is rejected.
  for (const QChar c : Text)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

// `Text` as a string value of a desktop entry (a control character cannot occur in it here).
QString EntryString(const QString& Text) {
  QString escaped = Text;
  // Example: a\b becomes a\\b.
  return escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// Every square image of the icon file by its size.
std::map<int, QImage> IconImages(const QString& IconFilePath) {
  std::map<int, QImage> images;
  QImageReader reader(IconFilePath);
  // A do-while so the first image is read even when the format holds only one and jumpToNextImage
  // is false.
  do {
    const QImage image = reader.read();
    // Images that are not square are dropped, and a later image of the same width replaces an
    // earlier one.
    if (!image.isNull() && image.width() == image.height()) images[image.width()] = image;
  } while (reader.jumpToNextImage());
  return images;
}

// The image of `Size` pixels: the icon's own, else its nearest larger, else its largest scaled.
QImage IconImage(const std::map<int, QImage>& Images, int Size) {
  // lower_bound gives the smallest size not below Size. Example: with images of 16, 32 and 48,
  // Size 24 takes 32 scaled down, and Size 128 finds none and takes 48 scaled up. Images must not
  // be empty, since rbegin is dereferenced.
  const auto found = Images.lower_bound(Size);
  const QImage& source = found != Images.end() ? found->second : Images.rbegin()->second;
  if (source.width() == Size) return source;
  return source.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray Png(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // An empty array marks a failed encoding, which WriteIcons skips.
  return Image.save(&buffer, "PNG") ? bytes : QByteArray();
}

// The line's end ("\n", "\r\n" or nothing at the end of the file) and the line without it.
QByteArray LineEnd(const QByteArray& Line) {
  // "\r\n" is tested first because it also ends in '\n'.
  if (Line.endsWith("\r\n")) return QByteArrayLiteral("\r\n");
  return Line.endsWith('\n') ? QByteArrayLiteral("\n") : QByteArray();
}

}  // namespace

TFileTypeAssociation::TFileTypeAssociation(const QString& MimeType, const QString& Description,
                                           const QString& Glob, const QString& DesktopFileName,
                                           const QString& ApplicationName)
    : FMimeType(MimeType),
      FDescription(Description),
      FGlob(Glob),
      FDesktopFileName(DesktopFileName),
      FApplicationName(ApplicationName) {}

QString TFileTypeAssociation::IconName() const {
  // The icon name the desktop's MIME database derives from a type: its "/" becomes "-".
  return QString(FMimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString TFileTypeAssociation::PackageFilePath() const {
  const QString data = DataFolder();
  // Example: type application/x-example gives <data>mime/packages/application-x-example.xml.
  return data.isEmpty()
             ? QString()
             : data + QStringLiteral("mime/packages/") + IconName() + QStringLiteral(".xml");
}

QString TFileTypeAssociation::DesktopFilePath() const {
  const QString data = DataFolder();
  return data.isEmpty() ? QString() : data + QStringLiteral("applications/") + FDesktopFileName;
}

QString TFileTypeAssociation::MimeAppsListPath() {
  const QString config = SpecialFolders().Path(TSpecialFolder::AppData);
  return config.isEmpty() ? QString() : config + QStringLiteral("/mimeapps.list");
}

QStringList TFileTypeAssociation::IconFilePaths() const {
  const QString data = DataFolder();
  QStringList paths;
  if (data.isEmpty()) return paths;
  // Paths come in pairs per size, mimetypes before apps, which is the order WriteIcons relies on
  // with 2*i and 2*i+1.
  for (const int size : IconSizes)
    for (const char* context : {"mimetypes", "apps"})
      paths << QStringLiteral("%1icons/hicolor/%2x%2/%3/%4.png")
                   .arg(data)
                   .arg(size)
                   .arg(QLatin1String(context), IconName());
  return paths;
}

QStringList TFileTypeAssociation::Files() const {
  if (DataFolder().isEmpty()) return {};
  // Package first, then the 14 icon paths (7 sizes, 2 contexts each), then the desktop entry.
  return QStringList{PackageFilePath()} + IconFilePaths() + QStringList{DesktopFilePath()};
}

bool TFileTypeAssociation::Exists() const {
  const QStringList files = Files();
  // Without this, an empty list would leave the loop to report true.
  if (files.isEmpty()) return false;
  for (const QString& file : files)
    if (!QFileInfo(file).isFile()) return false;
  return true;
}

void TFileTypeAssociation::WritePackage() const {
  QByteArray xml;
  QXmlStreamWriter writer(&xml);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeDefaultNamespace(
      QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
  writer.writeStartElement(QStringLiteral("mime-info"));
  writer.writeStartElement(QStringLiteral("mime-type"));
  writer.writeAttribute(QStringLiteral("type"), FMimeType);
  writer.writeTextElement(QStringLiteral("comment"), FDescription);
  // Attributes written right after writeEmptyElement belong to that empty element.
  writer.writeEmptyElement(QStringLiteral("icon"));
  writer.writeAttribute(QStringLiteral("name"), IconName());
  writer.writeEmptyElement(QStringLiteral("glob"));
  writer.writeAttribute(QStringLiteral("pattern"), FGlob);
  writer.writeAttribute(QStringLiteral("case-sensitive"), QStringLiteral("true"));
  // writeEndDocument closes the still-open mime-type and mime-info elements.
  writer.writeEndDocument();
  WriteFile(PackageFilePath(), xml);
}

void TFileTypeAssociation::WriteIcons(const QString& IconFilePath) const {
  const std::map<int, QImage> images = IconImages(IconFilePath);
  // Also keeps IconImage from being called with no image to fall back on.
  if (images.empty()) return;
  const QStringList paths = IconFilePaths();
  for (size_t i = 0; i < IconSizes.size(); ++i) {
    const QByteArray png = Png(IconImage(images, IconSizes[i]));
    // A size whose PNG cannot be encoded leaves both of its files unwritten.
    if (png.isEmpty()) continue;
    // One file for the type's files, one for the desktop entry.
    WriteFile(paths[2 * i], png);
    WriteFile(paths[2 * i + 1], png);
  }
}

bool TFileTypeAssociation::WriteDesktopEntry(const QString& ProgramPath) const {
  const QString program = ExecProgram(ProgramPath);
  if (program.isEmpty()) return false;
  // %f lets the desktop pass one file path; MimeType ends with ';', as a list value of a desktop
  // entry does.
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=%1\n"
                            "Exec=%2 %f\n"
                            "Icon=%3\n"
                            "MimeType=%4;\n"
                            "Terminal=false\n")
                            .arg(EntryString(FApplicationName), program, IconName(), FMimeType);
  WriteFile(DesktopFilePath(), entry.toUtf8());
  return true;
}

void TFileTypeAssociation::Write(const QString& ProgramPath, const QString& IconFilePath) const {
  if (DataFolder().isEmpty()) return;
  WritePackage();
  WriteIcons(IconFilePath);
  // xdg-mime is asked to set the default only when there is an entry for it to name.
  if (WriteDesktopEntry(ProgramPath))
    RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), FDesktopFileName, FMimeType});
}

void TFileTypeAssociation::Remove() const {
  // Each removal is tried and a failure ignored; mimeapps.list is still edited even when Files is
  // empty, as its path comes from another folder.
  for (const QString& file : Files()) QFile::remove(file);
  const QString listPath = MimeAppsListPath();
  QFile file(listPath);
  if (listPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
  QByteArray list = file.readAll();
  file.close();
  // An unchanged list is not rewritten, so the file keeps its bytes.
  if (!RemoveDefaultApplication(list, FMimeType, FDesktopFileName)) return;
  QString ignored;
  WriteFileAtomically(listPath, list, ignored);
}

void TFileTypeAssociation::NotifyChanged() {
  const QString data = DataFolder();
  if (data.isEmpty()) return;
  RunTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("mime")});
  RunTool(QStringLiteral("update-desktop-database"), {data + QStringLiteral("applications")});
  // The icons are found through the folder's cache: without one, every lookup of a name the
  // folder lacks (a program's every themed image) tries each folder the theme lists.
  const QString icons = data + QStringLiteral("icons/hicolor");
  // The cache is rebuilt only when the icon folder exists.
  if (QFileInfo(icons).isDir())
    RunTool(QStringLiteral("gtk-update-icon-cache"),
            {QStringLiteral("--quiet"), QStringLiteral("--force"),
             QStringLiteral("--ignore-theme-index"), icons});
}

QString TFileTypeAssociation::ExecProgram(const QString& Path) {
  if (Path.isEmpty() || HoldsControlCharacter(Path)) return {};
  // Example: /opt/a$b 50% becomes "/opt/a\$b 50%%", and EntryString then turns the backslash into
  // \\.
  QString quoted = QStringLiteral("\"");
  for (const QChar c : Path) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += QLatin1Char('\\');
    // '%' is doubled rather than escaped because the Exec line gives '%' its own codes, such as
    // the %f that follows the program.
    quoted += c == u'%' ? QStringLiteral("%%") : QString(c);
  }
  return EntryString(quoted + QLatin1Char('"'));
}

bool TFileTypeAssociation::RemoveDefaultApplication(QByteArray& List, const QString& MimeType,
                                                    const QString& DesktopFileName) {
  const QByteArray type = MimeType.toUtf8();
  const QByteArray desktop = DesktopFileName.toUtf8();
  QByteArray result;
  bool inDefaults = false;
  bool changed = false;
  qsizetype start = 0;
  // Each pass takes one line with its own end, so a kept line is copied byte for byte, and a last
  // line without a newline is handled too.
  while (start < List.size()) {
    const qsizetype newline = List.indexOf('\n', start);
    const qsizetype end = newline < 0 ? List.size() : newline + 1;
    const QByteArray line = List.mid(start, end - start);
    start = end;
    const QByteArray lineEnd = LineEnd(line);
    const QByteArray text = line.chopped(lineEnd.size());
    const QByteArray trimmed = text.trimmed();
    // Every header sets inDefaults anew, so the next group ends the default applications.
    if (trimmed.startsWith('[')) inDefaults = trimmed == DefaultApplicationsGroup;
    const qsizetype equals = text.indexOf('=');
    // Lines outside the group, without '=', or for another type are copied as they were; the key
    // is compared after trimming.
    if (!inDefaults || equals < 0 || text.left(equals).trimmed() != type) {
      result += line;
      continue;
    }
    const QByteArray value = text.mid(equals + 1).trimmed();
    QByteArrayList names;
    for (const QByteArray& name : value.split(';'))
      if (!name.trimmed().isEmpty()) names << name.trimmed();
    if (!names.contains(desktop)) {
      result += line;
      continue;
    }
    changed = true;
    // removeAll also drops duplicate mentions of the entry.
    names.removeAll(desktop);
    // Example: "text/x=a.desktop;ours.desktop;" becomes "text/x=a.desktop;" with its own line end,
    // while "text/x=ours.desktop" is dropped whole. Key and '=' are kept verbatim.
    if (!names.isEmpty())
      result +=
          text.left(equals + 1) + names.join(';') + (value.endsWith(';') ? ";" : "") + lineEnd;
  }
  // List is left untouched unless some line changed.
  if (changed) List = result;
  return changed;
}

}  // namespace Lumetra::Platform
