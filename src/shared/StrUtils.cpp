/*
 * Implements TStrUtils. MIME lookup goes through one process-wide table held in a function-local
 * cache. The first lookup builds it under the cache's mutex: first the built-in pairs, then the
 * extension table file over them. SetMimeTypesFilePath drops the table so that the next lookup
 * rebuilds it. Lookups hold a shared pointer, so a table being replaced stays alive for callers
 * still using it. Every other function is stateless; GetJavascriptArrayFromMultilineString builds
 * on ExplodeStrings, QuoteJavascript and ImplodeStrings.
 */
#include "shared/StrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <memory>

namespace Lumetra::Shared {

namespace {

QString OctetStream() { return QStringLiteral("application/octet-stream"); }

// Extension -> type pairs known without asking the system.
struct TMimePair {
  const char* Extension;
  const char* Type;
};

// Pairs from the extension table file replace these because the file is read after them; within
// this list, an extension given twice would keep its later pair.
constexpr TMimePair BuiltInMimeTypes[] = {
    // Pages, styles, scripts and data.
    {".html", "text/html"},
    {".htm", "text/html"},
    {".shtml", "text/html"},
    {".xhtml", "application/xhtml+xml"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".json", "application/json"},
    {".jsonld", "application/ld+json"},
    {".webmanifest", "application/manifest+json"},
    {".xml", "text/xml"},
    {".xsl", "text/xml"},
    {".txt", "text/plain"},
    {".text", "text/plain"},
    {".csv", "text/csv"},
    {".md", "text/markdown"},
    {".ics", "text/calendar"},
    {".vtt", "text/vtt"},
    {".rtf", "application/rtf"},
    {".wasm", "application/wasm"},
    // Images.
    {".png", "image/x-png"},
    {".apng", "image/apng"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpe", "image/jpeg"},
    {".gif", "image/gif"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".cur", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".svgz", "image/svg+xml"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    // Fonts.
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".eot", "application/vnd.ms-fontobject"},
    // Sound and video.
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".oga", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".flac", "audio/flac"},
    {".aac", "audio/aac"},
    {".m4a", "audio/mp4"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".weba", "audio/webm"},
    {".mp4", "video/mp4"},
    {".m4v", "video/mp4"},
    {".webm", "video/webm"},
    {".ogv", "video/ogg"},
    {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".mov", "video/quicktime"},
    {".avi", "video/x-msvideo"},
    // Documents and archives.
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".tar", "application/x-tar"},
    {".7z", "application/x-7z-compressed"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".odt", "application/vnd.oasis.opendocument.text"},
    {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {".odp", "application/vnd.oasis.opendocument.presentation"},
};

using TMimeTable = QHash<QString, QString>;

// Enters one pair the way every source does: both lower-cased, a point put in front of the
// extension when it lacks one, replacing what the table held for that extension.
void AddMimePair(TMimeTable& table, const QString& extension, const QString& type) {
  // A blank extension or type enters nothing, so a malformed source line can neither map "." alone
  // nor store an empty type.
  if (extension.isEmpty() || type.isEmpty()) return;
  QString key = extension.toLower();
  // Table files list extensions without a point ("html"), while lookup keys include it (".html"),
  // so both sources meet on the same key.
  if (!key.startsWith(QLatin1Char('.'))) key.prepend(QLatin1Char('.'));
  // insert replaces, so the later source wins; types are lower-cased too, so "Text/HTML" is stored
  // as "text/html".
  table.insert(key, type.toLower());
}

// The next field of `Line` separated by blanks, taken off its front; empty at the end.
QStringView TakeField(QStringView& Line) {
  // Example: for "  text/html  htm" the first call skips two blanks and returns "text/html",
  // leaving "  htm"; the next returns "htm" and leaves "", after which every call returns an empty
  // view.
  qsizetype start = 0;
  while (start < Line.size() && Line[start].isSpace()) ++start;
  qsizetype end = start;
  while (end < Line.size() && !Line[end].isSpace()) ++end;
  const QStringView field = Line.sliced(start, end - start);
  // Line now starts at the blank after the field; a CR left by CR LF line ends counts as a blank,
  // so it never becomes part of an extension.
  Line = Line.sliced(end);
  return field;
}

// Lays the pairs of an extension table file over `table`: each line names a type followed by
// its extensions, separated by blanks; "#" starts a comment. The file is read at a program's
// first served request, so it is taken in one read and split by hand.
void AddMimeTypesFile(TMimeTable& table, const QString& filePath) {
  // For an empty path or an unreadable file nothing is laid over, and the built-in pairs stay as
  // they are.
  if (filePath.isEmpty()) return;
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString text = QString::fromUtf8(file.readAll());
  // Lines are views into the one text, so no line is copied; the loop runs until rest is empty, so
  // a last line without LF is still read.
  for (QStringView rest(text); !rest.isEmpty();) {
    const qsizetype end = rest.indexOf(u'\n');
    QStringView line = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QStringView() : rest.sliced(end + 1);
    const qsizetype comment = line.indexOf(u'#');
    // Everything from "#" on is dropped, so a line that holds only a comment yields no type field.
    if (comment >= 0) line.truncate(comment);
    const QStringView type = TakeField(line);
    // A first field without "/" is not a type (a blank or comment-only line), so the line is
    // skipped; a type with no extensions enters nothing.
    if (!type.contains(u'/')) continue;
    const QString typeText = type.toString();
    for (QStringView extension = TakeField(line); !extension.isEmpty(); extension = TakeField(line))
      AddMimePair(table, extension.toString(), typeText);
  }
}

// The result is const so that it can be handed to readers after the lock is released, with no one
// changing it afterwards.
std::shared_ptr<const TMimeTable> BuildMimeTable(const QString& mimeTypesFilePath) {
  auto table = std::make_shared<TMimeTable>();
  for (const TMimePair& pair : BuiltInMimeTypes)
    AddMimePair(*table, QString::fromLatin1(pair.Extension), QString::fromLatin1(pair.Type));
  AddMimeTypesFile(*table, mimeTypesFilePath);
  return table;
}

// The process's table, built on first use from the named extension table file.
struct TMimeTableCache {
  QMutex Lock;
  // Starts as the system table; SetMimeTypesFilePath can change it before or after the first
  // build.
  QString FilePath = TStrUtils::DefaultMimeTypesFilePath();
  std::shared_ptr<const TMimeTable> Table;
};

TMimeTableCache& MimeTableCache() {
  // A function-local static is constructed once, thread-safely, on first use, and lives for the
  // rest of the process.
  static TMimeTableCache cache;
  return cache;
}

std::shared_ptr<const TMimeTable> CurrentMimeTable() {
  TMimeTableCache& cache = MimeTableCache();
  QMutexLocker locker(&cache.Lock);
  // Building under the lock means concurrent first lookups build the table once; the file is read
  // while the lock is held, so the other lookups wait for it.
  if (!cache.Table) cache.Table = BuildMimeTable(cache.FilePath);
  // A shared pointer rather than a reference keeps the table valid for this caller even if
  // SetMimeTypesFilePath drops it meanwhile.
  return cache.Table;
}

QString HexEscape(char16_t unit) {
  return QLatin1String("\\u") +
         QStringLiteral("%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0')).toUpper();
}

// A delimiter of whole-word search: below U+0100 and not an ASCII letter or digit.
bool IsWordDelimiter(QChar c) {
  // Example: "é" (U+00E9) counts as a delimiter, while any character from U+0100 up does not, so a
  // match touching it is no whole word.
  const char16_t u = c.unicode();
  if (u >= 0x100) return false;
  return !((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'));
}

}  // namespace

QString TStrUtils::StringToJsonString(const QString& value) { return JsonQuoted(value, 0x20AC); }

QString TStrUtils::JsonQuoted(QStringView value, char32_t EscapeFrom) {
  QString result;
  // Reserves for the case without escapes, the text plus two quotes; each escape grows the result
  // further.
  result.reserve(value.size() + 2);
  result += QLatin1Char('"');
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'"':
        result += QLatin1String("\\\"");
        break;
      case u'\\':
        result += QLatin1String("\\\\");
        break;
      // JSON allows "\/" for "/", so a JSON reader gets "/" back.
      case u'/':
        result += QLatin1String("\\/");
        break;
      case 0x08:
        result += QLatin1String("\\b");
        break;
      case 0x09:
        result += QLatin1String("\\t");
        break;
      case 0x0A:
        result += QLatin1String("\\n");
        break;
      case 0x0C:
        result += QLatin1String("\\f");
        break;
      case 0x0D:
        result += QLatin1String("\\r");
        break;
      default:
        if (u < 0x20 || u >= EscapeFrom)
          result += HexEscape(u);
        else
          result += c;
    }
  }
  result += QLatin1Char('"');
  return result;
}

QString TStrUtils::GetFileMIMEType(const QString& FileName) {
  // The last point decides, so "a.tar.gz" looks up ".gz"; a point in a folder name counts too, so
  // "dir.v2/readme" looks up ".v2/readme" and falls back to octet-stream.
  const qsizetype point = FileName.lastIndexOf(QLatin1Char('.'));
  if (point < 0) return OctetStream();
  // The table is fetched only when there is a point, so names without one never trigger its first
  // build.
  const std::shared_ptr<const TMimeTable> table = CurrentMimeTable();
  // Lower-cased to match the stored keys, so "PHOTO.JPG" finds ".jpg".
  return table->value(FileName.mid(point).toLower(), OctetStream());
}

QString TStrUtils::DefaultMimeTypesFilePath() { return QStringLiteral("/etc/mime.types"); }

void TStrUtils::SetMimeTypesFilePath(const QString& FilePath) {
  TMimeTableCache& cache = MimeTableCache();
  QMutexLocker locker(&cache.Lock);
  // Callers that fetched the table before keep their copy; the next lookup builds a new one from
  // this file.
  cache.FilePath = FilePath;
  cache.Table.reset();
}

// Example: separator ", " and "a, , b" give "a", "", "b"; an empty Value gives one empty element.
TArrayStrings TStrUtils::ExplodeStrings(const QString& Separator, const QString& Value) {
  if (Separator.isEmpty()) return {Value};
  TArrayStrings result;
  qsizetype start = 0;
  for (qsizetype found = Value.indexOf(Separator); found >= 0;
       found = Value.indexOf(Separator, start)) {
    result.append(Value.mid(start, found - start));
    start = found + Separator.size();
  }
  // The text after the last separator is always appended, even when empty, so "a¶" gives "a" and
  // "".
  result.append(Value.mid(start));
  return result;
}

QString TStrUtils::ImplodeStrings(const QString& Separator, const TArrayStrings& ArrayString) {
  return ArrayString.join(Separator);
}

QString TStrUtils::RepeatString(const QString& Value, quint32 Count) {
  return Value.repeated(static_cast<qsizetype>(Count));
}

QString TStrUtils::GetRandomString(int ALength, const QString& ACharSequence) {
  // Returns before allocating, so a negative length never reaches the QString constructor.
  if (ALength <= 0 || ACharSequence.isEmpty()) return {};
  QString result(ALength, Qt::Uninitialized);
  QRandomGenerator* generator = QRandomGenerator::global();
  const auto count = static_cast<quint32>(ACharSequence.size());
  // bounded(count) gives 0 to count-1, so every index is in range; a character listed twice in the
  // alphabet is drawn twice as often.
  for (int i = 0; i < ALength; ++i) result[i] = ACharSequence.at(generator->bounded(count));
  return result;
}

QString TStrUtils::AddTrailingUrlSlash(const QString& URL) {
  return URL.endsWith(QLatin1Char('/')) ? URL : URL + QLatin1Char('/');
}

QString TStrUtils::QuoteJavascript(const QString& Value) {
  QString result = Value;
  result.replace(QLatin1Char('\''), QLatin1String("\\x27"));
  result.replace(QLatin1Char('"'), QLatin1String("\\x22"));
  return result;
}

QString TStrUtils::UnquoteJavascript(const QString& Value) {
  QString result = Value;
  result.replace(QLatin1String("\\x27"), QLatin1String("'"));
  result.replace(QLatin1String("\\x22"), QLatin1String("\""));
  return result;
}

QString TStrUtils::QuoteArguments(const QString& Value) {
  QString result = QuoteJavascript(Value);
  // This runs after QuoteJavascript, so the \x27 and \x22 escapes it added contain no ":" or "|"
  // and pass through unchanged.
  result.replace(QLatin1Char(':'), QLatin1String("\\x3a"));
  result.replace(QLatin1Char('|'), QLatin1String("\\x7c"));
  return result;
}

QString TStrUtils::UnquoteArguments(const QString& Value) {
  // None of the four escapes contains another, so undoing the JavaScript ones first gives the same
  // result as the reverse order.
  QString result = UnquoteJavascript(Value);
  result.replace(QLatin1String("\\x3a"), QLatin1String(":"));
  result.replace(QLatin1String("\\x7c"), QLatin1String("|"));
  return result;
}

QString TStrUtils::CaptionAsWritten(const QString& Value) {
  // Example: "Save & Exit" becomes "Save && Exit", which CaptionAsShown turns back into "Save &
  // Exit".
  return QString(Value).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString TStrUtils::CaptionAsShown(const QString& Value) {
  QString shown;
  shown.reserve(Value.size());
  for (qsizetype i = 0; i < Value.size(); ++i) {
    // An "&" skips ahead and copies the next character, so "&&" gives "&" and "&File" gives
    // "File"; a final "&" with nothing after it is kept.
    if (Value[i] == QLatin1Char('&') && i + 1 < Value.size()) ++i;
    shown += Value[i];
  }
  return shown;
}

QString TStrUtils::WindowTitleAsWritten(const QString& Value) {
  // Example: "Draft [*]" becomes "Draft [*][*]".
  return QString(Value).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString TStrUtils::GetJavascriptArrayFromMultilineString(const QString& Value) {
  TArrayStrings literals;
  for (const QString& line : ExplodeStrings(QStringLiteral("\n"), Value)) {
    // The emptiness test runs before trimming, so a line of blanks, or a lone CR from CR LF input,
    // still gives the literal "". Example: "a\n\nb" gives "a", "b".
    if (!line.isEmpty())
      literals.append(QLatin1Char('"') + QuoteJavascript(line.trimmed()) + QLatin1Char('"'));
  }
  return ImplodeStrings(QStringLiteral(", "), literals);
}

QString TStrUtils::GetControlRandomSuffix(const QString& Name) {
  return QStringLiteral("%1-%2").arg(
      Name, GetRandomString(10, QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890")));
}

QString TStrUtils::GetCompilerCacheDir(const QString& AppFilePath, const QString& Suffix,
                                       const QString& TempCache, const QString& DefaultDir) {
  QString name = TempCache;
  QString folder = DefaultDir;
  if (!AppFilePath.isEmpty()) {
    // Only "/" separates here; without one, slash is -1, appDir is empty and the whole path is the
    // base name. Example: "/home/u/App.kvo" with Suffix ".cache" gives "/home/u/App.cache/".
    const qsizetype slash = AppFilePath.lastIndexOf(QLatin1Char('/'));
    const QString appDir = AppFilePath.left(slash + 1);
    QString baseName = AppFilePath.mid(slash + 1);
    const qsizetype point = baseName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is cut, so "My.App.kvo" gives "My.App"; a name without a point is
    // used whole.
    if (point >= 0) baseName.truncate(point);
    name = baseName + Suffix;
    // If the app's folder does not exist, or the path names none, the cache folder goes into
    // DefaultDir.
    if (!appDir.isEmpty() && QFileInfo(appDir).isDir()) folder = appDir;
  }
  // If DefaultDir is empty and no app folder is used, the result stays relative, such as
  // "App.cache/".
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + name + QLatin1Char('/');
}

void TStrUtils::GetUrlArguments(const QString& URL, QStringList& Arguments) {
  Arguments.clear();
  // Example: "page.html?a=1&b=x+y%21#top" gives "a=1" and "b=x y!"; the fragment is cut before
  // splitting.
  const qsizetype question = URL.indexOf(QLatin1Char('?'));
  if (question < 0) return;
  QString query = URL.mid(question + 1);
  const qsizetype hash = query.indexOf(QLatin1Char('#'));
  if (hash >= 0) query.truncate(hash);
  // Empty items from "&&" or a trailing "&" are skipped; items are not split at "=".
  for (QString item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    // "+" becomes a blank before decoding, so an encoded "%2B" still comes out as "+".
    item.replace(QLatin1Char('+'), QLatin1Char(' '));
    Arguments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(item.toUtf8())));
  }
}

bool TStrUtils::SubStringExists(const QString& AString, const QString& ASubString,
                                TStringSearchOptions ASearchOptions) {
  // Searching towards the start from the very start covers no position at all.
  if (ASubString.isEmpty() || !ASearchOptions.testFlag(TStringSearchOption::Down)) return false;
  const Qt::CaseSensitivity sensitivity = ASearchOptions.testFlag(TStringSearchOption::MatchCase)
                                              ? Qt::CaseSensitive
                                              : Qt::CaseInsensitive;
  const bool wholeWord = ASearchOptions.testFlag(TStringSearchOption::WholeWord);
  // Restarting one unit after each match tries every position. Example: searching "ab" as a whole
  // word in "xab ab" rejects the match after "x" and accepts the last one.
  for (qsizetype found = AString.indexOf(ASubString, 0, sensitivity); found >= 0;
       found = AString.indexOf(ASubString, found + 1, sensitivity)) {
    if (!wholeWord) return true;
    const qsizetype end = found + ASubString.size();
    // Only the characters beside the match are tested, not the match itself, so a substring that
    // holds blanks can still count as a whole word.
    const bool startsWord = found == 0 || IsWordDelimiter(AString.at(found - 1));
    const bool endsWord = end >= AString.size() || IsWordDelimiter(AString.at(end));
    if (startsWord && endsWord) return true;
  }
  return false;
}

QString TStrUtils::OleVarToStr(const QVariant& Value) {
  // Only these types give text; a bool, a byte array or an invalid QVariant gives empty text.
  // Numbers and dates are formatted by QVariant::toString.
  switch (Value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
      return Value.toString();
    default:
      return {};
  }
}

QString TStrUtils::AddLeadingZeroes(int Number, int Length) {
  // Widened to qint64 before negating, so -2147483648 gives its digits without overflow.
  const qint64 number = Number;
  const QString digits = QString::number(number < 0 ? -number : number);
  // Digits are never cut and the sign is not counted: (-7, 3) gives "-007", (1234, 2) gives
  // "1234", and a Length of 0 or less pads nothing.
  const QString padded = digits.rightJustified(qMax(Length, 0), QLatin1Char('0'));
  return number < 0 ? QLatin1Char('-') + padded : padded;
}

void TStrUtils::StrToResolution(const QString& Value, int& Width, int& Height) {
  Width = -1;
  Height = -1;
  // The pattern is not anchored, so the first match anywhere counts: "Screen 1920x1080@60" gives
  // 1920 and 1080, while "1920 x 1080" matches nothing.
  static const QRegularExpression pattern(QStringLiteral("([0-9]+)x([0-9]+)"));
  const QRegularExpressionMatch match = pattern.match(Value);
  if (!match.hasMatch()) return;
  bool widthOk = false;
  bool heightOk = false;
  const int width = match.captured(1).toInt(&widthOk);
  const int height = match.captured(2).toInt(&heightOk);
  // A group too long for int, as in "99999999999x1", makes toInt fail and leaves both at -1 rather
  // than setting only one.
  if (widthOk && heightOk) {
    Width = width;
    Height = height;
  }
}

QString TStrUtils::Capitalize(const QString& Value) {
  if (Value.isEmpty()) return Value;
  const char16_t first = Value.at(0).unicode();
  // Only ASCII a to z is changed; "élan" and "1st" come back unchanged.
  if (first < u'a' || first > u'z') return Value;
  QString result = Value;
  result[0] = QChar(first - u'a' + u'A');
  return result;
}

bool TStrUtils::FilePathIsHttpUrl(const QString& Path) {
  return Path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         Path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool TStrUtils::FilePathIsAppRelative(const QString& Path) {
  // The prefix is tested with "/" only, so "app\files\x" does not count.
  return Path.startsWith(QLatin1String("app/files/"), Qt::CaseInsensitive);
}

bool TStrUtils::FilePathIsPluginRelative(const QString& Path) {
  return Path.startsWith(QLatin1String("app/plugins/"), Qt::CaseInsensitive);
}

}  // namespace Lumetra::Shared
