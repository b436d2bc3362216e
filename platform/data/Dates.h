#pragma once
// The program's dates as text: month/day/four-digit year and English names,
// whatever the locale of the machine. Nothing here consults QLocale.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace data {

// "MM/dd/yyyy" (12/14/2026); empty for a null or invalid date.
QString formatDate(const QDate &date);

// Short date and long time, "12/14/2026 5:07:09 PM"; at midnight exactly
// (seconds precision) the date alone. Empty for a null or invalid value.
QString formatDateTime(const QDateTime &dateTime);

// Month, day and four-digit year separated by '/', '-' or '.' (the same one
// twice); month and day one or two digits; blanks around the text allowed.
// Anything else, or a day that does not exist, gives nullopt.
std::optional<QDate> parseDate(const QString &text);

// A date as parseDate reads it, optionally followed by blanks and a time
// h:mm, h:mm:ss or h:mm:ss.zzz (24-hour, or 12-hour with AM/PM, A/P in any case).
// A date alone is midnight.
std::optional<QDateTime> parseDateTime(const QString &text);

// Dates as operators type them. The century of a year typed with one or two
// digits: the year with those last digits within currentYear - 50 ..
// currentYear + 49 (in 2026: 76 -> 1976, 75 -> 2075). Other years unchanged.
int expandTwoDigitYear(int year, int currentYear);

// As parseDate and parseDateTime, but the year may also have one or two
// digits (expandTwoDigitYear with the year of today; three digits are
// refused) or be left out with its separator: month and day alone are that
// day of today's year.
std::optional<QDate> parseTypedDate(const QString &text, const QDate &today = QDate::currentDate());
std::optional<QDateTime> parseTypedDateTime(const QString &text, const QDate &today = QDate::currentDate());

// Formats with the original runtime's date-time codes (letters in any case):
//   d dd ddd dddd   day, two-digit day, Sun, Sunday
//   ddddd dddddd    short date (mm/dd/yyyy), long date (dddd, mmmm d, yyyy)
//   m mm mmm mmmm   month, two-digit month, Jan, January;
//                   right after an h or hh code: minutes instead
//   yy yyyy         two-digit year, four-digit year
//   h hh            hour (12-hour when an am/pm code follows before the next h)
//   n nn  s ss      minute, second;  z zzz  milliseconds
//   am/pm a/p       "am"/"pm" or "a"/"p" in the case written; ampm: AM or PM
//   t tt            short time (h:mm AMPM), long time (h:mm:ss AMPM)
//   c               short date, and long time unless at midnight
//   / :             date and time separators ("/" and ":")
//   'x' "x"         literal text
// Any other character stands for itself. Empty for a null or invalid value.
QString formatLegacy(const QString &pattern, const QDateTime &dateTime);
QString formatLegacy(const QString &pattern, const QDate &date);

} // namespace data
