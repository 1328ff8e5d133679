/*
 * Looks up a text's translation through a localizer and fills its "%s" and "%d" placeholders with
 * values, left to right.
 */
#include "shared/Translator.h"

#include "shared/I18nModule.h"
#include "shared/Localizer.h"

namespace Lumetra::Shared {

QString TTranslator::GetText(const QString& Text) const {
  // The translator's own localizer comes first; otherwise the module's localizer is checked on
  // every call.
  const TLocalizer* localizer =
      FLocalizer ? FLocalizer : (I18nModule ? I18nModule->Localizer.get() : nullptr);
  return localizer ? localizer->GetText(Text) : Text;
}

QString TTranslator::T(const char* Text, const QStringList& Args) const {
  return FormatText(GetText(QString::fromUtf8(Text)), Args);
}

QString TTranslator::FormatText(const QString& Format, const QStringList& Args) {
  if (Args.isEmpty()) return Format;
  QString result;
  qsizetype next = 0;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    const bool placeholder = Format[i] == u'%' && i + 1 < Format.size() &&
                             (Format[i + 1] == u's' || Format[i + 1] == u'd');
    // "%s of %d" with {"3"} gives "3 of %d".
    if (placeholder && next < Args.size()) {
      result += Args[next++];
      ++i;
    } else {
      result += Format[i];
    }
  }
  return result;
}

}  // namespace Lumetra::Shared
