/*
 * Answers Qt's lookups from the localizer's catalog for its current culture, ignoring context,
 * disambiguation and count. A null result makes Qt ask the next installed translator.
 */
#include "shared/LocalizerQtTranslator.h"

#include "shared/Localizer.h"

namespace Lumetra::Shared {

TLocalizerQtTranslator::TLocalizerQtTranslator(const TLocalizer& Localizer)
    : FLocalizer(Localizer) {}

QString TLocalizerQtTranslator::translate(const char* /*Context*/, const char* SourceText,
                                          const char* /*Disambiguation*/, int /*N*/) const {
  // With no culture set, the answer is null, so Qt keeps the source text or asks other
  // translators.
  if (!SourceText || FLocalizer.CurrentCulture().isEmpty()) return QString();
  return FLocalizer.Catalog().Translation(FLocalizer.CurrentCulture(),
                                          QString::fromUtf8(SourceText));
}

bool TLocalizerQtTranslator::isEmpty() const {
  return FLocalizer.CurrentCulture().isEmpty() || FLocalizer.Catalog().IsEmpty();
}

}  // namespace Lumetra::Shared
