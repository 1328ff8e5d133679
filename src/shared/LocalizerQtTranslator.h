// A Qt translator that answers from a localizer: installed on the application, it gives the
// texts looked up through Qt's tr() the localizer's translation (whatever their context), and
// lets the lookup go on to the other translators when the catalog has none.
#pragma once

#include <QTranslator>

namespace Lumetra::Shared {

class TLocalizer;

class TLocalizerQtTranslator : public QTranslator {
 public:
  explicit TLocalizerQtTranslator(const TLocalizer& Localizer);

  QString translate(const char* Context, const char* SourceText,
                    const char* Disambiguation = nullptr, int N = -1) const override;
  bool isEmpty() const override;

 private:
  const TLocalizer& FLocalizer;
};

}  // namespace Lumetra::Shared
