// What the release check rests on: the release date built into the program, the reading of the
// server's Version.txt, which holds the latest release date in parentheses as month/day/year
// ("Lumetra (9/13/2026)"; anything before the "(" is ignored), the text of a release request's
// error box, and the check at the program's start. The check itself is TReleaseCheck.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QObject;

namespace Lumetra::Designer {

class TProgramServerUtils {
 public:
  // The release date of this program (the build's setting, 12 September 2026).
  static QDate BuiltInReleaseDate();
  // The date of a Version.txt text: after trimming, everything after the first "(" with every
  // ")" removed must be three decimal numbers separated by "/", month, day and year, forming a
  // valid date. An invalid date when it does not.
  static QDate ParseReleaseDate(const QString& Text);

  // The text of the error box of a release request that failed: `Headline`, the advice to
  // check the connection and the error's own message, each after blank lines. The advice and
  // its label are not translated.
  static QString FailureText(const QString& Headline, const QString& ErrorMessage);

  // The check at the program's start: writes "Searching for new releases..." through `Info` and
  // returns; the line of its outcome follows once the server has answered, and a newer release
  // is then shown with `ShowNewRelease`. A check that cannot be made writes "The program could
  // not search for new releases." instead of the greeting of the latest release. Any error of
  // `ShowNewRelease` is its own to report and ends there. The check belongs to `Owner`: freed
  // with it, it writes nothing more. A build without an update server writes nothing and asks
  // nothing.
  static void CheckAtStart(QObject* Owner, const std::function<void(const QString& Line)>& Info,
                           const std::function<void()>& ShowNewRelease);
};

}  // namespace Lumetra::Designer
