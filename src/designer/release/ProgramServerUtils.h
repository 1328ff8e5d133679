// The release check: whether the update server's latest release is newer than the release date
// built into the program. The server's Version.txt holds that date in parentheses as
// month/day/year ("Lumetra (9/13/2026)"); anything before the "(" is ignored.
//
// A check that cannot be made (no connection, a certificate or TLS failure, an error status, a
// time-out, a text without a readable date) raises TReleaseCheckError instead of passing for
// "no newer release", so that the user is never told the program is up to date when nobody
// knows. The request waits in a local loop that takes no user input, bounded by the request's
// time-out.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace Lumetra::Designer {

class TProgramServerUtils {
 public:
  // The release date of this program (the build's setting, 12 September 2026).
  static QDate BuiltInReleaseDate();
  // The date of a Version.txt text: after trimming, everything after the first "(" with every
  // ")" removed must be three decimal numbers separated by "/", month, day and year, forming a
  // valid date. An invalid date when it does not.
  static QDate ParseReleaseDate(const QString& Text);
  // Asks the server for its latest release date. Raises TReleaseCheckError when the check
  // cannot be made.
  static QDate FetchLatestReleaseDate();
  // True when the latest release is of a later day than BuiltInReleaseDate (the same day is not
  // newer). Raises TReleaseCheckError when the check cannot be made.
  static bool NewProgramVersionExists();

  // The text of the error box of a release request that failed: `Headline`, the advice to
  // check the connection and the error's own message, each after blank lines. The advice and
  // its label are not translated.
  static QString FailureText(const QString& Headline, const QString& ErrorMessage);

  // The check at the program's start: writes "Searching for new releases..." and then one line
  // of its outcome through `Info`; a newer release is then shown with `ShowNewRelease`. A check
  // that cannot be made writes "The program could not search for new releases." instead of the
  // greeting of the latest release. Any error of `ShowNewRelease` is its own to report and ends
  // here.
  static void CheckAtStart(const std::function<void(const QString& Line)>& Info,
                           const std::function<void()>& ShowNewRelease);
};

}  // namespace Lumetra::Designer
