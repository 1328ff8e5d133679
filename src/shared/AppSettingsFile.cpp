/*
 * Converts TAppSettings to and from the bytes of the settings file, using one table that pairs
 * each key name with a pointer to a text, integer or Boolean member. The writer walks the table in
 * order, renders each value as a line, and encodes the text as UTF-16 little endian after a
 * byte-order mark. The reader decodes the bytes by their byte-order mark and collects the "App"
 * section's values by case-folded name. It then walks the same table to fill a default-constructed
 * TAppSettings. FromProject builds the settings a compile writes and makes a password verifier
 * only when the project has a password.
 */
#include "shared/AppSettingsFile.h"

#include <QHash>
#include <QStringList>
#include <iterator>
#include <variant>

#include "shared/ByteOrderMark.h"
#include "shared/PasswordVerifier.h"
#include "shared/ProjectFile.h"
#include "shared/WholeNumber.h"

namespace Lumetra::Shared {

namespace {

using TSettingsText = QString TAppSettings::*;
using TSettingsInteger = int TAppSettings::*;
using TSettingsBoolean = bool TAppSettings::*;

// The variant's alternative decides how the value is rendered on writing and parsed on reading.
struct TSettingsKey {
  const char* Name;
  std::variant<TSettingsText, TSettingsInteger, TSettingsBoolean> Member;
};

using S = TAppSettings;

// The keys in the order they are written.
const TSettingsKey SettingsKeys[] = {
    {"ID", &S::ID},
    {"Name", &S::Name},
    {"DirName", &S::DirName},
    {"IndexHtml", &S::IndexHtml},
    {"Theme", &S::Theme},
    {"Password", &S::Password},
    {"WebviewArguments", &S::WebviewArguments},
    {"AllowDebug", &S::AllowDebug},
    {"AllowZoom", &S::AllowZoom},
    {"AllowContextMenu", &S::AllowContextMenu},
    {"AllowInstances", &S::AllowInstances},
    {"DynamicAppTitle", &S::DynamicAppTitle},
    {"EdgeInstaller", &S::EdgeInstaller},
    {"ExcludeMasks", &S::ExcludeMasks},
    {"Top", &S::Top},
    {"Left", &S::Left},
    {"Width", &S::Width},
    {"Height", &S::Height},
    {"MaxWidth", &S::MaxWidth},
    {"MaxHeight", &S::MaxHeight},
    {"MinWidth", &S::MinWidth},
    {"MinHeight", &S::MinHeight},
    {"WindowStyle", &S::WindowStyle},
    {"WindowOrder", &S::WindowOrder},
    {"WindowBorder", &S::WindowBorder},
    {"WindowState", &S::WindowState},
    {"WindowPosition", &S::WindowPosition},
    {"ShowBrowserProgressBar", &S::ShowBrowserProgressBar},
    {"InstallFormColor", &S::InstallFormColor},
    {"InstallIndicatorColor", &S::InstallIndicatorColor},
    {"InstallIndicatorType", &S::InstallIndicatorType},
};
// A key added to the table without changing KeyCount, or the reverse, stops the build.
static_assert(std::size(SettingsKeys) == TAppSettingsFile::KeyCount);

const QLatin1String LineEnd("\r\n");
const QLatin1Char Slash('/');

// The part of Path after its last "/", all of it when it has none.
QString LastPathPart(const QString& Path) { return Path.mid(Path.lastIndexOf(Slash) + 1); }

// Text with every line break (CR LF, CR or LF) replaced by the one character With.
QString ReplaceLineBreaks(const QString& Text, QChar With) {
  // CR LF is replaced before lone CR and LF, so the pair becomes one character: "a\r\nb" with a
  // blank gives "a b", not "a  b".
  QString result = Text;
  result.replace(LineEnd, QString(With));
  result.replace(QLatin1Char('\r'), With);
  result.replace(QLatin1Char('\n'), With);
  return result;
}

QString ValueText(const TAppSettings& Settings, const TSettingsKey& Key) {
  // A line break would end the value's line: it becomes one blank.
  if (const auto* text = std::get_if<TSettingsText>(&Key.Member))
    return ReplaceLineBreaks(Settings.*(*text), QLatin1Char(' '));
  if (const auto* integer = std::get_if<TSettingsInteger>(&Key.Member))
    return QString::number(Settings.*(*integer));
  // Any Boolean is written as the text "1" or "0".
  return QLatin1String(Settings.*std::get<TSettingsBoolean>(Key.Member) ? "1" : "0");
}

// UTF-16 is decoded by hand, pairing the bytes after the two-byte mark; a lone trailing byte is
// dropped. For example, little-endian bytes 41 00 give 'A'.
QString DecodeText(const QByteArray& Bytes) {
  const auto utf16 = [&Bytes](bool LittleEndian) {
    constexpr qsizetype markSize = 2;
    QString text;
    text.reserve((Bytes.size() - markSize) / 2);
    for (qsizetype i = markSize; i + 1 < Bytes.size(); i += 2) {
      const auto first = uchar(Bytes.at(i));
      const auto second = uchar(Bytes.at(i + 1));
      text.append(
          QChar(LittleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second)));
    }
    return text;
  };
  switch (ByteOrderMarkOf(Bytes)) {
    case TTextEncoding::Utf16LE:
      return utf16(true);
    case TTextEncoding::Utf16BE:
      return utf16(false);
    case TTextEncoding::Utf8:
    case TTextEncoding::Unmarked:
      break;
  }
  // Marked UTF-8 and unmarked bytes both end up here and are read as UTF-8.
  return QString::fromUtf8(WithoutUtf8ByteOrderMark(Bytes));
}

// The values of the keys of section "App", by case-folded key name; the first of a name counts.
QHash<QString, QString> ReadSection(const QString& Text) {
  QHash<QString, QString> values;
  bool inSection = false;
  const QLatin1Char lineFeed('\n');
  // With every break normalised to LF, one split handles all three break styles.
  for (const QString& line : ReplaceLineBreaks(Text, lineFeed).split(lineFeed)) {
    const QString trimmed = line.trimmed();
    // "[ app ]" also matches, because the inner text is trimmed and compared without case. Any
    // other header ends the section until "[App]" comes again.
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      inSection =
          trimmed.mid(1, trimmed.size() - 2)
              .trimmed()
              .compare(QLatin1String(TAppSettingsFile::SectionName), Qt::CaseInsensitive) == 0;
      continue;
    }
    // The "=" is found in the untrimmed line, so the value keeps its blanks: "Width = 640 " gives
    // " 640 ". Lines without "=" and lines outside the section are skipped.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (!inSection || equals < 0) continue;
    const QString name = line.left(equals).trimmed().toCaseFolded();
    // Only the first line of a repeated name is kept.
    if (!values.contains(name)) values.insert(name, line.mid(equals + 1));
  }
  return values;
}

}  // namespace

QString TAppSettingsFile::GetAppDirName(const QString& StartPagePath) {
  // The slash index is clamped to 0, so "Start.html" or "/Start.html" gives an empty name. Only
  // "/" separates parts; backslashes do not.
  const qsizetype slash = qMax<qsizetype>(StartPagePath.lastIndexOf(Slash), 0);
  return LastPathPart(StartPagePath.left(slash)).toLower();
}

bool TAppSettingsFile::FromProject(const TProjectFileData& Project,
                                   const TAppSettingsCompilerValues& Values,
                                   TAppSettings& Settings) {
  // The result is built in a local so that Settings stays untouched when the verifier cannot be
  // made.
  TAppSettings result;
  result.ID = Values.ID;
  result.Name = Values.Name;
  result.DirName = GetAppDirName(Values.StartPagePath);
  result.IndexHtml = LastPathPart(Values.StartPagePath);
  result.Theme = Project.Theme;
  const QString password = Project.Password.trimmed();
  // A password that is blank after trimming leaves Password empty, so there is no verifier.
  if (!password.isEmpty() && !TPasswordVerifier::Create(password, result.Password)) return false;
  result.WebviewArguments = Project.WebviewArguments;
  result.AllowDebug = Values.AllowDebug;
  result.AllowZoom = Values.AllowZoom;
  result.AllowContextMenu = Project.AllowContextMenu;
  result.AllowInstances = Project.AllowInstances;
  result.DynamicAppTitle = Project.DynamicAppTitle;
  result.EdgeInstaller = Values.EdgeInstaller;
  result.ExcludeMasks = Project.ExcludeMasks;
  result.Top = Project.Top;
  result.Left = Project.Left;
  result.Width = Project.Width;
  result.Height = Project.Height;
  result.MaxWidth = Project.MaxWidth;
  result.MaxHeight = Project.MaxHeight;
  result.MinWidth = Project.MinWidth;
  result.MinHeight = Project.MinHeight;
  result.WindowStyle = Project.WindowStyle;
  result.WindowOrder = Project.WindowOrder;
  result.WindowBorder = Project.WindowBorder;
  result.WindowState = Project.WindowState;
  result.WindowPosition = Project.WindowPosition;
  result.ShowBrowserProgressBar = Project.ShowBrowserProgressBar;
  result.InstallFormColor = Project.EdgeInstallFormColor;
  result.InstallIndicatorColor = Project.EdgeInstallIndicatorColor;
  result.InstallIndicatorType = Project.EdgeInstallIndicatorType;
  Settings = result;
  return true;
}

QByteArray TAppSettingsFile::SaveToBytes(const TAppSettings& Settings) {
  QString text = QLatin1Char('[') + QLatin1String(SectionName) + QLatin1Char(']') + LineEnd;
  for (const TSettingsKey& key : SettingsKeys)
    text += QLatin1String(key.Name) + QLatin1Char('=') + ValueText(Settings, key) + LineEnd;
  // This extra CR LF gives the file's closing empty line.
  text += LineEnd;
  QByteArray bytes = ByteOrderMark(TTextEncoding::Utf16LE);
  bytes.reserve(bytes.size() + text.size() * 2);
  // Each UTF-16 unit is written low byte first, so '[' (005B) becomes 5B 00. Characters outside
  // the basic plane are already surrogate pairs in QString and pass through as two units.
  for (const QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}

TAppSettings TAppSettingsFile::LoadFromBytes(const QByteArray& Bytes) {
  const QHash<QString, QString> values = ReadSection(DecodeText(Bytes));
  // Every key that is absent or unparsable keeps this object's default.
  TAppSettings settings;
  for (const TSettingsKey& key : SettingsKeys) {
    // The table name is case-folded to match the keys ReadSection stored.
    const auto found = values.constFind(QLatin1String(key.Name).toString().toCaseFolded());
    if (found == values.constEnd()) continue;
    if (const auto* text = std::get_if<TSettingsText>(&key.Member)) {
      settings.*(*text) = *found;
      continue;
    }
    // A non-numeric integer or Boolean value is skipped. Text values are taken as they are, even
    // when empty. For example, "AllowZoom= 2 " reads as 2, which gives true.
    const std::optional<int> number = ReadInt(*found, {.Blanks = true});
    if (!number) continue;
    if (const auto* integer = std::get_if<TSettingsInteger>(&key.Member))
      settings.*(*integer) = *number;
    else
      settings.*std::get<TSettingsBoolean>(key.Member) = *number != 0;
  }
  return settings;
}

}  // namespace Lumetra::Shared
