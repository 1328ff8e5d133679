/*
 * Builds once a table of the culture names Qt knows, keyed by their lower-case form, for lookups
 * by name. The localizer translates through its catalog only while a culture is set. Its Qt
 * translator is made on first request and reads the same catalog and culture.
 */
#include "shared/Localizer.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

#include "shared/LocalizerQtTranslator.h"

namespace Lumetra::Shared {

namespace {

// The known cultures by lower-case name.
const QHash<QString, QString>& CultureTable() {
  // Built on first use. Names from both sources that are equal once lower-cased share one key, so
  // the later insert's spelling is kept.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> names;
    const auto add = [&names](const QString& Name) {
      if (!Name.isEmpty() && Name != QLatin1String("C")) names.insert(Name.toLower(), Name);
    };
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
      if (locale.language() == QLocale::C) continue;
      add(locale.name().replace(QLatin1Char('_'), QLatin1Char('-')));
      add(locale.bcp47Name());
    }
    return names;
  }();
  return table;
}

}  // namespace

TLocalizer::TLocalizer() = default;
TLocalizer::~TLocalizer() = default;

void TLocalizer::SetURI(const QString& URI) {
  FURI = URI;
  // An empty URI or a failed load ends in Clear, so the entries of the previous URI never stay.
  if (URI.isEmpty() || !FCatalog.LoadFromFile(URI)) FCatalog.Clear();
}

bool TLocalizer::SetCurrentCulture(const QString& Name) {
  FCurrentCulture = FindCulture(Name);
  return !FCurrentCulture.isEmpty();
}

QStringList TLocalizer::KnownCultures() {
  QStringList names = CultureTable().values();
  std::sort(names.begin(), names.end());
  return names;
}

QString TLocalizer::FindCulture(const QString& Name) {
  return CultureTable().value(Name.toLower());
}

QString TLocalizer::GetText(const QString& Text) const {
  if (FCurrentCulture.isEmpty()) return Text;
  const QString translation = FCatalog.Translation(FCurrentCulture, Text);
  // A null result means the catalog has no translation. An empty but non-null translation is
  // returned as it is.
  return translation.isNull() ? Text : translation;
}

QTranslator& TLocalizer::QtTranslator() {
  if (!FQtTranslator) FQtTranslator = std::make_unique<TLocalizerQtTranslator>(*this);
  return *FQtTranslator;
}

}  // namespace Lumetra::Shared
