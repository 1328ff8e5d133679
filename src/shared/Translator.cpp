#include "shared/Translator.h"

#include "shared/I18nModule.h"
#include "shared/Localizer.h"

namespace Lumetra::Shared {

TTranslator::TTranslator(const TLocalizer* Localizer) : FLocalizer(Localizer) {}

QString TTranslator::GetText(const QString& Text) const {
  const TLocalizer* localizer =
      FLocalizer ? FLocalizer : (I18nModule ? I18nModule->Localizer.get() : nullptr);
  return localizer ? localizer->GetText(Text) : Text;
}

}  // namespace Lumetra::Shared
