// The localizer of the interface texts: it holds the translation catalog (its URI, a file
// path) and the current culture, and turns English source texts into the current culture's
// translations. Its Qt translator lets the texts that Qt's own tr() looks up pass the same
// catalog once it is installed on the application.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "shared/TranslationCatalog.h"

class QTranslator;

namespace Lumetra::Shared {

class TLocalizer {
 public:
  TLocalizer();
  ~TLocalizer();
  TLocalizer(const TLocalizer&) = delete;
  TLocalizer& operator=(const TLocalizer&) = delete;

  // The catalog file. Setting it loads the file; an empty text, or a file that cannot be read,
  // leaves no catalog (every text stays English).
  const QString& URI() const { return FURI; }
  void SetURI(const QString& URI);

  // The culture name ("es-ES") of the current culture, or empty when none is set.
  const QString& CurrentCulture() const { return FCurrentCulture; }
  // Makes the known culture of that name (without regard to case) current and returns true; a
  // name that is not a known culture sets no culture and returns false.
  bool SetCurrentCulture(const QString& Name);
  // The names of the known cultures: every locale Qt knows, as "language-TERRITORY" and as its
  // short BCP 47 name ("es-ES", "es"), sorted.
  static QStringList KnownCultures();
  // The known culture's own spelling of `Name`, or empty when it is not known.
  static QString FindCulture(const QString& Name);

  // The catalog's translation of `Text` for the current culture, else `Text` unchanged.
  QString GetText(const QString& Text) const;

  const TTranslationCatalog& Catalog() const { return FCatalog; }
  // The Qt translator over this localizer (owned by it), to install on the application.
  QTranslator& QtTranslator();

 private:
  QString FURI;
  QString FCurrentCulture;
  TTranslationCatalog FCatalog;
  std::unique_ptr<QTranslator> FQtTranslator;
};

}  // namespace Lumetra::Shared
