// Text functions shared by the designer, the runtime host and the console tools: JSON string
// quoting for the script bridge, the MIME type of a served file, splitting, joining and
// repeating texts, random names and a few escaping helpers.
// Every function reports failure through its result and raises nothing of its own.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Lumetra::Shared {

// A growable sequence of texts, owned by whoever holds it.
using TArrayStrings = QStringList;

// Options of SubStringExists.
enum class TStringSearchOption {
  Down = 0x1,       // search from the start towards the end
  MatchCase = 0x2,  // letter case must match
  WholeWord = 0x4,  // the match must not touch a letter or digit on either side
};
Q_DECLARE_FLAGS(TStringSearchOptions, TStringSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStringSearchOptions)

class TStrUtils {
 public:
  TStrUtils() = delete;

  // `value` as a JSON string literal, quotes included. Quote, backslash and "/" are escaped with
  // a backslash; U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r; every other
  // character below U+0020 and every UTF-16 unit from U+20AC up as \u and four upper-case hex
  // digits; everything else (U+0080..U+20AB included) is written as it is.
  static QString StringToJsonString(const QString& value);
  // The same, but with the units from `EscapeFrom` up written \u-escaped (0x10000: none; every
  // character from U+0020 up is then written as it is).
  static QString JsonQuoted(QStringView value, char32_t EscapeFrom);

  // MIME type of `FileName` by its extension: the text from its last ".", point included,
  // lower-cased. An extension the table lacks, or none, gives "application/octet-stream".
  // The table is the built-in list of extension -> type pairs overlaid by the system's
  // extension table (see SetMimeTypesFilePath), whose pairs replace the built-in ones. It is
  // built on first use and kept for the life of the process.
  static QString GetFileMIMEType(const QString& FileName);

  // The system's extension table laid over the built-in pairs: "/etc/mime.types".
  static QString DefaultMimeTypesFilePath();
  // Names the extension table (lines of a type followed by its extensions, "#" starts a
  // comment) that GetFileMIMEType lays over its built-in pairs; an empty path or a file that
  // cannot be read leaves the built-in pairs alone. The table is rebuilt on the next lookup.
  static void SetMimeTypesFilePath(const QString& FilePath);

  // `Value` split at every exact occurrence of `Separator`; empty parts are kept, so the result
  // always has at least one element. An empty `Separator` gives one element holding `Value`.
  static TArrayStrings ExplodeStrings(const QString& Separator, const QString& Value);
  // The elements joined with `Separator`; empty text for an empty array.
  static QString ImplodeStrings(const QString& Separator, const TArrayStrings& ArrayString);

  // `Value` concatenated `Count` times.
  static QString RepeatString(const QString& Value, quint32 Count);

  // `ALength` characters, each drawn uniformly from `ACharSequence` with the process's
  // pseudo-random generator. Empty for a length of 0 or less or an empty alphabet. Not secret.
  static QString GetRandomString(int ALength, const QString& ACharSequence);

  // `URL` with a trailing "/" unless it already ends with one; "" gives "/".
  static QString AddTrailingUrlSlash(const QString& URL);

  // Every "'" replaced by \x27, then every double quote by \x22 (backslashes are left alone).
  static QString QuoteJavascript(const QString& Value);
  // Every \x27 replaced by "'", then every \x22 by a double quote.
  static QString UnquoteJavascript(const QString& Value);
  // QuoteJavascript, then ":" as \x3a and "|" as \x7c.
  static QString QuoteArguments(const QString& Value);
  // UnquoteJavascript, then \x3a back to ":" and \x7c back to "|".
  static QString UnquoteArguments(const QString& Value);

  // `Value` for a caption that takes "&" as the mark of its shortcut key (a tab, a panel's
  // header, a menu item), so that it shows as written: every "&" doubled.
  static QString CaptionAsWritten(const QString& Value);
  // What such a caption `Value` shows: the marks dropped, "&&" as "&".
  static QString CaptionAsShown(const QString& Value);
  // `Value` for a window title, so that it shows as written: the modification mark "[*]" (which
  // a title drops or shows as "*") doubled.
  static QString WindowTitleAsWritten(const QString& Value);

  // The lines of `Value` (split at LF); each line that is not empty becomes a double-quoted
  // literal of its trimmed text passed through QuoteJavascript; the literals joined with ", ".
  static QString GetJavascriptArrayFromMultilineString(const QString& Value);

  // `Name`, "-" and 10 random characters of a-z and 0-9.
  static QString GetControlRandomSuffix(const QString& Name);

  // A cache folder path with a trailing "/": the app file's name without its extension plus
  // `Suffix` (or `TempCache` when `AppFilePath` is empty), inside the app file's folder when
  // that folder exists, otherwise inside `DefaultDir`.
  static QString GetCompilerCacheDir(const QString& AppFilePath, const QString& Suffix,
                                     const QString& TempCache, const QString& DefaultDir);

  // Empties `Arguments` and fills it with the query parameters of `URL`, one "name=value" item
  // per parameter (split at "&" only), each with "+" turned into a blank and then
  // percent-decoded as UTF-8.
  static void GetUrlArguments(const QString& URL, QStringList& Arguments);

  // Whether `ASubString` occurs in `AString`, searching from its start with `ASearchOptions`.
  // Without Down the search runs towards the start from the start, so it finds nothing; an
  // empty `ASubString` is never found. Whole words are bounded by characters below U+0100
  // other than ASCII letters and digits, or by either end of the text.
  static bool SubStringExists(const QString& AString, const QString& ASubString,
                              TStringSearchOptions ASearchOptions);

  // The text of `Value` when it holds a string, a number or a date; empty text otherwise.
  static QString OleVarToStr(const QVariant& Value);

  // `Number` in decimal with at least `Length` digits, padded with zeros after the sign.
  static QString AddLeadingZeroes(int Number, int Length);

  // Both -1; then, when "([0-9]+)x([0-9]+)" matches `Value` and both groups fit an integer,
  // the first and the second group.
  static void StrToResolution(const QString& Value, int& Width, int& Height);

  // `Value` with its first character upper-cased when it is a letter a to z.
  static QString Capitalize(const QString& Value);

  // Whether `Path` begins with "http://" or "https://", ignoring case.
  static bool FilePathIsHttpUrl(const QString& Path);
  // Whether `Path` begins with "app/files/", ignoring case.
  static bool FilePathIsAppRelative(const QString& Path);
  // Whether `Path` begins with "app/plugins/", ignoring case.
  static bool FilePathIsPluginRelative(const QString& Path);
};

}  // namespace Lumetra::Shared
