// The translator every module that shows text holds: it turns an English source text into the
// current interface language through the localisation module's localizer.
#pragma once

#include <QString>

namespace Lumetra::Shared {

class TLocalizer;

class TTranslator {
 public:
  // `Localizer` null: the localizer of the program's localisation module, when one exists.
  explicit TTranslator(const TLocalizer* Localizer = nullptr);

  // The catalog's translation of `Text` for the current culture, or `Text` itself when the
  // catalog has none (or there is no catalog, no culture or no localisation module).
  QString GetText(const QString& Text) const;

 private:
  const TLocalizer* FLocalizer;
};

}  // namespace Lumetra::Shared
