/*
 * Parses catalog text into one table of English-to-translation pairs per culture, and answers
 * lookups from those tables. Each load starts by clearing the catalog, so a load replaces both the
 * earlier entries and the earlier errors. Each line is decoded alone and then read as a comment, a
 * section header or an entry. A header picks the culture that the entries after it fill. A bad
 * line is recorded and skipped, and the load goes on.
 */
#include "shared/TranslationCatalog.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "shared/ByteOrderMark.h"

namespace Lumetra::Shared {

namespace {

// Only space and tab count here; other white space stays part of the text.
bool IsBlank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

QStringView Trimmed(QStringView Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && IsBlank(Text[first])) ++first;
  while (last > first && IsBlank(Text[last - 1])) --last;
  // An all-blank input gives an empty view, which callers treat as a skipped line or an empty
  // text.
  return Text.sliced(first, last - first);
}

// The escapes: the character after the backslash and what it stands for.
constexpr std::pair<char16_t, char16_t> Escapes[] = {
    {u'\\', u'\\'}, {u'=', u'='}, {u'n', u'\n'}, {u't', u'\t'},
    {u's', u' '},   {u'#', u'#'}, {u'[', u'['},
};

// The text with its escapes resolved; nothing for an unknown escape or a lone final backslash.
std::optional<QString> Unescaped(QStringView Text) {
  QString result;
  result.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    if (c != QLatin1Char('\\')) {
      result += c;
      continue;
    }
    // A backslash at the very end has nothing to escape, so the whole text is refused.
    if (++i == Text.size()) return std::nullopt;
    const auto escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                     [&](const auto& E) { return E.first == Text[i]; });
    if (escape == std::end(Escapes)) return std::nullopt;
    result += QChar(escape->second);
  }
  return result;
}

// The position of the first "=" that is not escaped, or -1.
qsizetype SeparatorOf(QStringView Line) {
  for (qsizetype i = 0; i < Line.size(); ++i) {
    // Skipping the character after a backslash makes "a\=b=c" split at position 4, not 2.
    if (Line[i] == QLatin1Char('\\')) {
      ++i;
    } else if (Line[i] == QLatin1Char('=')) {
      return i;
    }
  }
  return -1;
}

}  // namespace

bool TTranslationCatalog::LoadFromFile(const QString& FilePath) {
  QFile file(FilePath);
  if (!file.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  LoadFromText(file.readAll());
  return true;
}

void TTranslationCatalog::Clear() {
  FEntries.clear();
  FErrors.clear();
}

void TTranslationCatalog::LoadFromText(const QByteArray& Text) {
  Clear();
  QByteArrayView rest = WithoutUtf8ByteOrderMark(Text);
  TCulture* section = nullptr;
  int lineNumber = 0;
  while (!rest.isEmpty()) {
    ++lineNumber;
    const qsizetype end = rest.indexOf('\n');
    QByteArrayView bytes = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    // Dropping a trailing CR lets CR LF files read the same as LF files.
    if (bytes.endsWith('\r')) bytes.chop(1);

    const auto fail = [&](const char* Reason) {
      FErrors << QStringLiteral("line %1: %2").arg(lineNumber).arg(QLatin1String(Reason));
    };
    // A new decoder for each line means invalid bytes fail only their own line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(bytes);
    if (decoder.hasError()) {
      fail("not valid UTF-8");
      continue;
    }
    const QStringView content = Trimmed(line);
    // Trimming comes first, so an indented "#" is still a comment; an English text that starts
    // with "#" needs "\#".
    if (content.isEmpty() || content.startsWith(QLatin1Char('#'))) continue;

    if (content.startsWith(QLatin1Char('['))) {
      // Clearing the section before the header is checked sends entries after a broken header to
      // errors, not to the previous culture.
      section = nullptr;
      const QStringView name = content.endsWith(QLatin1Char(']'))
                                   ? Trimmed(content.sliced(1, content.size() - 2))
                                   : QStringView();
      if (name.isEmpty() || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))) {
        fail("broken section header");
        continue;
      }
      // The table is keyed in lower case, so "[es-ES]" and "[ES-es]" fill one table; the first
      // spelling seen becomes Name.
      TCulture& culture = FEntries[name.toString().toLower()];
      if (culture.Name.isEmpty()) culture.Name = name.toString();
      section = &culture;
      continue;
    }

    if (!section) {
      fail("entry outside a culture section");
      continue;
    }
    const qsizetype separator = SeparatorOf(content);
    if (separator < 0) {
      fail("no \"=\" between the English text and its translation");
      continue;
    }
    const std::optional<QString> english = Unescaped(Trimmed(content.first(separator)));
    // Trimming happens before unescaping, so a "\s" at either end survives as a real blank.
    const std::optional<QString> translation = Unescaped(Trimmed(content.sliced(separator + 1)));
    if (!english || !translation) {
      fail("unknown escape");
      continue;
    }
    if (english->isEmpty()) {
      fail("empty English text");
      continue;
    }
    if (translation->isEmpty()) {
      // An empty translation also removes an earlier entry for the same text.
      section->Texts.remove(*english);
    } else {
      section->Texts.insert(*english, *translation);
    }
  }
  // Cultures whose entries were all removed, or that had only headers, are dropped here;
  // Cultures() and IsEmpty() then see only filled ones.
  FEntries.removeIf([](const auto& Entry) { return Entry.value().Texts.isEmpty(); });
}

QString TTranslationCatalog::Translation(const QString& Culture, const QString& Text) const {
  // The culture is matched in lower case, like the keys; a missing culture or text gives a null
  // QString.
  const auto culture = FEntries.constFind(Culture.toLower());
  if (culture == FEntries.constEnd()) return QString();
  return culture->Texts.value(Text);
}

QStringList TTranslationCatalog::Cultures() const {
  QStringList names;
  for (const TCulture& culture : FEntries) names << culture.Name;
  std::sort(names.begin(), names.end(), [](const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) < 0;
  });
  return names;
}

}  // namespace Lumetra::Shared
