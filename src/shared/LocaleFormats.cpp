#include "shared/LocaleFormats.h"

namespace Lumetra::Shared {

namespace {

bool IsFieldSeparator(QChar C) { return C.isSpace() || C == u','; }

// `Format` without its first unquoted run of "t" (the time zone), with the brackets around it
// and the separators that set it apart from the field before it (or, first in the pattern,
// after it); none: `Format` as it is.
QString WithoutFirstTimeZone(const QString& Format) {
  bool quoted = false;
  for (qsizetype i = 0; i < Format.size(); ++i) {
    if (Format[i] == u'\'') quoted = !quoted;
    if (quoted || Format[i] != u't') continue;
    qsizetype begin = i;
    qsizetype end = i;
    while (end < Format.size() && Format[end] == u't') ++end;
    if (begin > 0 && Format[begin - 1] == u'(' && end < Format.size() && Format[end] == u')') {
      --begin;
      ++end;
    }
    const qsizetype field = begin;
    while (begin > 0 && IsFieldSeparator(Format[begin - 1])) --begin;
    if (begin == field || begin == 0)
      while (end < Format.size() && IsFieldSeparator(Format[end])) ++end;
    return Format.left(begin) + Format.mid(end);
  }
  return Format;
}

}  // namespace

QString TLocaleFormats::ShortDateFormat(const QLocale& Locale) {
  QString format = Locale.dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

QString TLocaleFormats::LongTimeFormat(const QLocale& Locale) {
  QString format = Locale.timeFormat(QLocale::LongFormat);
  for (;;) {
    const QString shorter = WithoutFirstTimeZone(format);
    if (shorter == format) return format.trimmed();
    format = shorter;
  }
}

QString TLocaleFormats::ShortDate(const QDate& Date, const QLocale& Locale) {
  return Locale.toString(Date, ShortDateFormat(Locale));
}

QString TLocaleFormats::ShortDateLongTime(const QDateTime& Moment, const QLocale& Locale) {
  return ShortDate(Moment.date(), Locale) + u' ' +
         Locale.toString(Moment.time(), LongTimeFormat(Locale));
}

}  // namespace Lumetra::Shared
