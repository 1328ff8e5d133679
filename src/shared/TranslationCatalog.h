// The translation catalog of the interface texts (I18n/Lumetra.i18n): for each culture, the
// translation of English source texts, keyed by the English text itself.
//
// File format: UTF-8 text (a byte-order mark at the start is allowed), lines ending with LF or
// CR LF.
//   - A blank line, or a line whose first non-blank character is "#", is ignored.
//   - "[name]" starts the section of the culture of that name ("[es-ES]"); culture names are
//     compared without regard to case. A culture may have more than one section.
//   - Inside a section, "English text = translated text": the separator is the first "=" that
//     is not escaped; blanks and tabs around both texts are dropped.
//   - Escapes, in both texts: "\\" backslash, "\=" equals sign, "\n" line feed, "\t" tab,
//     "\s" blank (for a text that begins or ends with one), "\#" and "\[" (for an English text
//     that begins with them).
//   - A later entry for the same English text in the same culture replaces the earlier one. An
//     entry with an empty translation is no translation: the text stays English.
// A malformed line (not valid UTF-8, no separator, an empty English text, an unknown escape, an
// entry before any section, a broken section header) is skipped and noted in Errors(); the rest
// of the file is still used.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Lumetra::Shared {

class TTranslationCatalog {
 public:
  // Replaces the content with the file's; false (and an empty catalog) when it cannot be read.
  bool LoadFromFile(const QString& FilePath);
  // Replaces the content with the entries of `Text` in the format above.
  void LoadFromText(const QByteArray& Text);
  void Clear();

  // The translation of `Text` for `Culture`, or a null text when the catalog has none.
  QString Translation(const QString& Culture, const QString& Text) const;
  // The cultures that have at least one entry, spelled as in their first section, sorted.
  QStringList Cultures() const;
  bool IsEmpty() const { return FEntries.isEmpty(); }
  // One line per malformed line skipped by the latest load: "line <n>: <reason>".
  const QStringList& Errors() const { return FErrors; }

 private:
  struct TCulture {
    QString Name;
    QHash<QString, QString> Texts;  // English -> translation
  };
  QHash<QString, TCulture> FEntries;  // by lower-case culture name
  QStringList FErrors;
};

}  // namespace Lumetra::Shared
