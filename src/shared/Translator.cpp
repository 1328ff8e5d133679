#include "shared/Translator.h"

namespace Lumetra::Shared {

TTranslator::TTranslator(const TLocalizer* Localizer) : FLocalizer(Localizer) {}

QString TTranslator::GetText(const QString& Text) const { return Text; }

}  // namespace Lumetra::Shared
