// The translator every module that shows text holds: it turns an English source text into the
// current interface language through the localisation module's localizer, and fills the
// text's placeholders with the caller's values.
#pragma once

#include <QString>
#include <QStringList>

namespace Lumetra::Shared {

class TLocalizer;

class TTranslator {
 public:
  // `Localizer` null: the localizer of the program's localisation module, when one exists.
  // Constant: a translator at namespace scope is ready before any code runs.
  explicit constexpr TTranslator(const TLocalizer* Localizer = nullptr) : FLocalizer(Localizer) {}

  // The catalog's translation of `Text` for the current culture, or `Text` itself when the
  // catalog has none (or there is no catalog, no culture or no localisation module).
  QString GetText(const QString& Text) const;
  // The translation of the English `Text` (UTF-8), its placeholders filled with `Args` as
  // FormatText fills them.
  QString T(const char* Text, const QStringList& Args = {}) const;

  // `Format` with each "%s" or "%d", in turn, replaced by the next of `Args`. The arguments'
  // own text is never searched again (an argument holding "%s" stays as it is), and the
  // placeholders beyond the last argument stay as they are written.
  static QString FormatText(const QString& Format, const QStringList& Args);

 private:
  const TLocalizer* FLocalizer;
};

}  // namespace Lumetra::Shared
