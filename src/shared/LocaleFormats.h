// The user's default date and time formats, as the system writes dates and times for people:
// the short date with the year in full, and the long time (hours, minutes and seconds, with the
// day period where the locale has one) without the time zone.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Lumetra::Shared {

class TLocaleFormats {
 public:
  TLocaleFormats() = delete;

  // The short date pattern of `Locale`; a two-digit year is widened to four digits.
  static QString ShortDateFormat(const QLocale& Locale);
  // The long time pattern of `Locale` without its time zone field (and the blanks, commas or
  // brackets that set it apart).
  static QString LongTimeFormat(const QLocale& Locale);

  static QString ShortDate(const QDate& Date, const QLocale& Locale = QLocale());
  // The short date, a space and the long time.
  static QString ShortDateLongTime(const QDateTime& Moment, const QLocale& Locale = QLocale());
};

}  // namespace Lumetra::Shared
