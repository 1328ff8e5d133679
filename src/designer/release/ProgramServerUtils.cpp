#include "designer/release/ProgramServerUtils.h"

#include <QScopeGuard>
#include <QStringList>
#include <optional>

#include "BuildSettings.h"
#include "designer/release/ReleaseCheck.h"
#include "designer/release/ReleaseServer.h"
#include "shared/Translator.h"

namespace Lumetra::Designer {

namespace {

// A part of the date: decimal digits only, no sign, no blank.
std::optional<int> DecimalNumber(const QString& Part) {
  if (Part.isEmpty() || Part.size() > 9) return std::nullopt;
  int value = 0;
  for (const QChar c : Part) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

}  // namespace

QDate TProgramServerUtils::BuiltInReleaseDate() {
  return QDate::fromString(QString::fromUtf8(Shared::BuildSettings::ReleaseDate), Qt::ISODate);
}

QDate TProgramServerUtils::ParseReleaseDate(const QString& Text) {
  const QString trimmed = Text.trimmed();
  const qsizetype open = trimmed.indexOf(QLatin1Char('('));
  if (open < 0) return {};
  QString date = trimmed.mid(open + 1);
  date.remove(QLatin1Char(')'));
  const QStringList parts = date.split(QLatin1Char('/'));
  if (parts.size() != 3) return {};
  const std::optional<int> month = DecimalNumber(parts.at(0));
  const std::optional<int> day = DecimalNumber(parts.at(1));
  const std::optional<int> year = DecimalNumber(parts.at(2));
  if (!month || !day || !year) return {};
  return QDate(*year, *month, *day);  // invalid when the three form no date
}

QString TProgramServerUtils::FailureText(const QString& Headline, const QString& ErrorMessage) {
  // The advice and the label stay in English, as the boxes that use them do.
  return QLatin1String("\n") + Headline +
         QLatin1String(
             "\n\nPlease, check if your computer is connected to Internet.\n\n"
             "Error message:\n\n") +
         ErrorMessage;
}

void TProgramServerUtils::CheckAtStart(QObject* Owner,
                                       const std::function<void(const QString& Line)>& Info,
                                       const std::function<void()>& ShowNewRelease) {
  if (!TReleaseServer::Current().IsSet()) return;
  const Shared::TTranslator translator;
  Info(translator.T("Searching for new releases..."));
  auto* check = new TReleaseCheck(Owner);
  QObject::connect(check, &TReleaseCheck::Finished, check, [check, Info, ShowNewRelease] {
    const Shared::TTranslator translator;
    // Freed once the dialog, if any, has closed.
    const auto freed = qScopeGuard([check] { check->deleteLater(); });
    switch (check->Outcome()) {
      case TReleaseCheck::TOutcome::NewerRelease:
        break;
      case TReleaseCheck::TOutcome::LatestRelease:
        Info(translator.T("Congrats! You are using the latest release!"));
        return;
      default:
        Info(translator.T("The program could not search for new releases."));
        return;
    }
    Info(translator.T("A new product release has been found!"));
    try {
      if (ShowNewRelease) ShowNewRelease();
    } catch (const std::exception&) {
      // The start-up check never stops the program: the dialog reports its own failures.
    }
  });
  check->Start();
}

}  // namespace Lumetra::Designer
