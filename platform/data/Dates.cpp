/*
 * Formats and reads dates and times in a fixed month/day/year layout and in a legacy pattern
 * language. formatLegacy runs LegacyFormatter over a pattern of letter codes, am/pm codes and
 * quoted text, and some codes expand into the built-in date and time patterns one nesting level
 * down. readDate and readDateTime do the parsing: the strict entry points want a four-digit year,
 * while the typed ones take the year of a given day, so a year may be short or left out. Each
 * parser trims the text and succeeds only when it reads all of it.
 */
#include "platform/data/Dates.h"

#include <QStringView>

namespace data {

namespace {

// Indexed with month - 1.
const char *const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
// Sunday first, as the runtime counts the days of the week.
const char *const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// These are the patterns that d runs of 5 or more, t and c expand to, written in the same codes.
constexpr QStringView kShortDate = u"mm/dd/yyyy";
constexpr QStringView kLongDate = u"dddd, mmmm d, yyyy";
constexpr QStringView kShortTime = u"h:mm AMPM";
constexpr QStringView kLongTime = u"h:mm:ss AMPM";

QChar upperAscii(QChar c)
{
    // Only a to z are raised; every other character, including non-ASCII letters, is returned as
    // it is.
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

bool isAsciiLetter(QChar c)
{
    const QChar u = upperAscii(c);
    return u >= u'A' && u <= u'Z';
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool startsWithNoCase(QStringView s, qsizetype at, QStringView what)
{
    return s.mid(at).startsWith(what, Qt::CaseInsensitive);
}

void appendNumber(QString &out, int value, int width)
{
    // A width of 0 gives no padding: 7 with width 2 gives "07", with width 0 gives "7".
    out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

class LegacyFormatter {
public:
    LegacyFormatter(const QDate &date, const QTime &time) : date_(date), time_(time) {}

    // level counts nested expansions of the built-in patterns.
    void append(QString &out, QStringView fmt, int level)
    {
        if (level > 2)
            return;   // nested codes go two levels deep at most
        // lastToken is the last letter code. It turns an m after an h into minutes: in "h:mm" the
        // colon is no letter, so H is still last and mm reads as N. In "mm/dd" the m is a month.
        QChar lastToken = u' ';
        // Once set, 12-hour mode holds for the later h codes at this level.
        bool use12 = false;
        qsizetype i = 0;
        while (i < fmt.size()) {
            const QChar starter = fmt[i];
            const qsizetype at = i++;
            QChar token = upperAscii(starter);
            if (isAsciiLetter(starter)) {
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // length of the run of the same letter, in any case
            auto count = [&] {
                int n = 1;
                while (i < fmt.size() && upperAscii(fmt[i]) == upperAscii(starter)) {
                    ++i;
                    ++n;
                }
                return n;
            };
            switch (token.unicode()) {
            case u'Y': {
                const int n = count();
                // For 2024, "y" and "yy" give "24" and "yyy" or more give "2024"; year 5 gives
                // "0005".
                if (n <= 2)
                    appendNumber(out, date_.year() % 100, 2);
                else
                    appendNumber(out, date_.year(), 4);
                break;
            }
            case u'M': {
                const int n = count();
                const int m = date_.month();
                // For March: "m" gives "3", "mm" "03", "mmm" "Mar" and four or more "March".
                if (n == 1)
                    appendNumber(out, m, 0);
                else if (n == 2)
                    appendNumber(out, m, 2);
                else if (n == 3)
                    out += QLatin1String(kShortMonths[m - 1]);
                else
                    out += QLatin1String(kLongMonths[m - 1]);
                break;
            }
            case u'D': {
                const int n = count();
                // QDate counts Monday as 1 and Sunday as 7; the modulo makes Sunday 0 to match the
                // day tables.
                const int dow = date_.dayOfWeek() % 7;   // Sunday = 0
                switch (n) {
                case 1: appendNumber(out, date_.day(), 0); break;
                case 2: appendNumber(out, date_.day(), 2); break;
                case 3: out += QLatin1String(kShortDays[dow]); break;
                case 4: out += QLatin1String(kLongDays[dow]); break;
                // Five d's give the short date and six or more the long date.
                case 5: append(out, kShortDate, level + 1); break;
                default: append(out, kLongDate, level + 1); break;
                }
                break;
            }
            case u'H': {
                const int n = count();
                // The look-ahead decides 12-hour mode for this h, even though the am/pm code comes
                // later in the pattern.
                if (amPmFollows(fmt, i))
                    use12 = true;
                int h = time_.hour();
                if (use12) {
                    // 0 becomes 12 and 13 to 23 become 1 to 11; for example, 15:07 with "h:mm
                    // AMPM" gives "3:07 PM".
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                appendNumber(out, h, n >= 2 ? 2 : 0);
                break;
            }
            case u'N':
                appendNumber(out, time_.minute(), count() >= 2 ? 2 : 0);
                break;
            case u'S':
                appendNumber(out, time_.second(), count() >= 2 ? 2 : 0);
                break;
            case u'Z': {
                const int n = count();
                // For 45 ms, "z" gives "45", "zz" "45" and "zzz" or more "045".
                appendNumber(out, time_.msec(), n == 1 ? 0 : qMin(n, 3));
                break;
            }
            case u'T':
                // A single t gives the short time; two or more give the long time.
                append(out, count() == 1 ? kShortTime : kLongTime, level + 1);
                break;
            case u'C':
                count();
                append(out, kShortDate, level + 1);
                // Milliseconds are not considered: a time of exactly midnight to the second leaves
                // out the time part.
                if (time_.hour() != 0 || time_.minute() != 0 || time_.second() != 0) {
                    out += u' ';
                    append(out, kLongTime, level + 1);
                }
                break;
            case u'A': {
                const bool pm = time_.hour() >= 12;
                if (startsWithNoCase(fmt, at, u"am/pm")) {
                    // For pm the second pair is taken, so "AM/PM" writes "PM" and "am/pm" writes
                    // "pm".
                    out += fmt.mid(pm ? at + 3 : at, 2);   // in the case the pattern writes it
                    i = at + 5;
                    use12 = true;
                } else if (startsWithNoCase(fmt, at, u"a/p")) {
                    out += fmt[pm ? at + 2 : at];
                    i = at + 3;
                    use12 = true;
                } else if (startsWithNoCase(fmt, at, u"ampm")) {
                    // The ampm code always writes upper case, whatever case the pattern uses.
                    out += pm ? QLatin1String("PM") : QLatin1String("AM");
                    i = at + 4;
                    use12 = true;
                } else {
                    // An a that starts none of the three codes is copied as it is.
                    out += starter;
                }
                break;
            }
            case u'/':
                // Separators are written as they are, with no locale separator put in their place.
                out += u'/';
                break;
            case u':':
                out += u':';
                break;
            case u'\'':
            case u'"': {
                // Quoted text is copied verbatim up to the same quote character; a quote left open
                // runs to the end of the pattern.
                qsizetype end = fmt.indexOf(starter, i);
                if (end < 0)
                    end = fmt.size();
                out += fmt.mid(i, end - i);
                i = qMin(end + 1, fmt.size());
                break;
            }
            default:
                out += starter;
                break;
            }
        }
    }

private:
    // After an h code: does an am/pm code come before the next h? Quoted text
    // is skipped; the first 'a' outside quotes decides.
    static bool amPmFollows(QStringView fmt, qsizetype from)
    {
        bool quoted = false;
        for (qsizetype p = from; p < fmt.size(); ++p) {
            const QChar c = fmt[p];
            if (c == u'\'' || c == u'"') {
                // Either quote character toggles the quoted state.
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                return startsWithNoCase(fmt, p, u"am/pm") || startsWithNoCase(fmt, p, u"a/p")
                    || startsWithNoCase(fmt, p, u"ampm");
            } else if (!quoted && (c == u'h' || c == u'H')) {
                // Another h coming first leaves this h in 24-hour mode.
                return false;
            }
        }
        return false;
    }

    QDate date_;
    QTime time_;
};

// Reads 1..maxDigits ASCII digits at s[pos]; advances pos.
std::optional<int> readNumber(QStringView s, qsizetype &pos, int minDigits, int maxDigits)
{
    int value = 0;
    int n = 0;
    // At most maxDigits are read and any further digits are left for the caller: "12345" with a
    // maximum of 4 gives 1234, with pos after the 4.
    while (pos < s.size() && n < maxDigits && isAsciiDigit(s[pos])) {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    if (n < minDigits)
        return std::nullopt;
    return value;
}

// Date at the start of s; pos is left after it. With a current year the year
// may also have one or two digits (typed dates, see expandTwoDigitYear) or be
// left out (the current year).
std::optional<QDate> readDate(QStringView s, qsizetype &pos, std::optional<int> currentYear = std::nullopt)
{
    const auto month = readNumber(s, pos, 1, 2);
    if (!month || pos >= s.size())
        return std::nullopt;
    // The second separator must equal this one: "3-4-2024" is read, "3/4-2024" is not.
    const QChar sep = s[pos];
    if (sep != u'/' && sep != u'-' && sep != u'.')
        return std::nullopt;
    ++pos;
    const auto day = readNumber(s, pos, 1, 2);
    if (!day)
        return std::nullopt;
    // Month and day alone are accepted only in typed mode, and only when they end the text or are
    // followed by whitespace.
    if (currentYear && (pos >= s.size() || s[pos].isSpace())) {
        // typed month and day alone: that day of the current year
        const QDate d(*currentYear, *month, *day);
        if (!d.isValid())
            return std::nullopt;
        return d;
    }
    if (pos >= s.size() || s[pos] != sep)
        return std::nullopt;
    ++pos;
    const qsizetype yearAt = pos;
    // Strict mode needs exactly four year digits; a digit right after them, as in a five-digit
    // year, rejects the date.
    auto year = readNumber(s, pos, currentYear ? 1 : 4, 4);
    if (!year || (pos < s.size() && isAsciiDigit(s[pos])))
        return std::nullopt;
    const qsizetype yearDigits = pos - yearAt;
    // A three-digit year is rejected even in typed mode.
    if (yearDigits == 3)
        return std::nullopt;
    // This is reached only in typed mode, since strict mode reads four digits. For example,
    // "1/2/5" typed in 2024 gives 2005.
    if (yearDigits <= 2)
        year = expandTwoDigitYear(*year, *currentYear);
    // QDate rejects impossible days such as 2/30.
    const QDate d(*year, *month, *day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> readDateTime(const QString &text, std::optional<int> currentYear);

} // namespace

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Years 1 to 9999 take the fast path; for example, 7 March 2024 gives "03/07/2024". Other
    // years go through arg.
    if (const int y = date.year(); y > 0 && y <= 9999) {
        // MM/dd/yyyy written digit by digit: a grid and every bound control show many.
        const int m = date.month(), d = date.day();
        const char16_t text[10] = {char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'/',
                                   char16_t(u'0' + d / 10), char16_t(u'0' + d % 10), u'/',
                                   char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                                   char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10)};
        return QString(reinterpret_cast<const QChar *>(text), 10);
    }
    return QStringLiteral("%1/%2/%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTime(const QDateTime &dateTime)
{
    // The c code gives the short date, plus the long time unless the time is exactly midnight.
    return formatLegacy(QStringLiteral("c"), dateTime);
}

std::optional<QDate> parseDate(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype pos = 0;
    const auto d = readDate(s, pos);
    // Trailing text fails the parse: "03/07/2024x" returns no value.
    if (!d || pos != s.size())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    return readDateTime(text, std::nullopt);
}

int expandTwoDigitYear(int year, int currentYear)
{
    // Values outside 0 to 99 are returned unchanged.
    if (year < 0 || year > 99)
        return year;
    // Two-digit years fall in the 100 years from currentYear - 50. With 2024 the base is 1974: 80
    // gives 1980, while 73 gives 1973, which is below the base and becomes 2073.
    const int base = currentYear - 50;
    int full = base - base % 100 + year;
    if (full < base)
        full += 100;
    return full;
}

std::optional<QDate> parseTypedDate(const QString &text, const QDate &today)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype pos = 0;
    const auto d = readDate(s, pos, today.year());
    if (!d || pos != s.size())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> parseTypedDateTime(const QString &text, const QDate &today)
{
    return readDateTime(text, today.year());
}

namespace {

std::optional<QDateTime> readDateTime(const QString &text, std::optional<int> currentYear)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype pos = 0;
    const auto d = readDate(s, pos, currentYear);
    if (!d)
        return std::nullopt;
    // A date alone reads as midnight.
    if (pos == s.size())
        return QDateTime(*d, QTime(0, 0));
    // The time must be separated from the date by whitespace.
    if (!s[pos].isSpace())
        return std::nullopt;
    while (pos < s.size() && s[pos].isSpace())
        ++pos;

    // Hours and minutes are required; seconds are optional, and a fraction is allowed only after
    // the seconds.
    auto hour = readNumber(s, pos, 1, 2);
    if (!hour || pos >= s.size() || s[pos] != u':')
        return std::nullopt;
    ++pos;
    const auto minute = readNumber(s, pos, 1, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    int msec = 0;
    if (pos < s.size() && s[pos] == u':') {
        ++pos;
        const auto sec = readNumber(s, pos, 1, 2);
        if (!sec)
            return std::nullopt;
        second = *sec;
        if (pos < s.size() && s[pos] == u'.') {
            ++pos;
            const qsizetype start = pos;
            const auto ms = readNumber(s, pos, 1, 3);
            if (!ms)
                return std::nullopt;
            msec = *ms;
            // The fraction is scaled to milliseconds: ".05" gives 50.
            for (qsizetype k = pos - start; k < 3; ++k)
                msec *= 10;   // ".5" is half a second
        }
    }
    // A third digit in a field fails the parse, as in "10:305".
    if (pos < s.size() && isAsciiDigit(s[pos]))
        return std::nullopt;

    const QStringView rest = s.mid(pos).trimmed();
    if (!rest.isEmpty()) {
        // The suffix may follow at once, as in "3:00pm", or after spaces; any other character
        // fails the parse.
        if (!s[pos].isSpace() && !isAsciiLetter(s[pos]))
            return std::nullopt;
        bool pm;
        if (rest.compare(u"am", Qt::CaseInsensitive) == 0 || rest.compare(u"a", Qt::CaseInsensitive) == 0)
            pm = false;
        else if (rest.compare(u"pm", Qt::CaseInsensitive) == 0 || rest.compare(u"p", Qt::CaseInsensitive) == 0)
            pm = true;
        else
            return std::nullopt;
        // With a suffix, hours run from 0 to 12: 12am gives 0, 12pm gives 12, 3pm gives 15, and
        // 13pm is rejected.
        if (*hour > 12)
            return std::nullopt;
        if (*hour == 12)
            *hour = 0;
        if (pm)
            *hour += 12;
    }
    // QTime rejects hours above 23, minutes above 59 and seconds above 59.
    const QTime t(*hour, *minute, second, msec);
    if (!t.isValid())
        return std::nullopt;
    return QDateTime(*d, t);
}

} // namespace

QString formatLegacy(const QString &pattern, const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    QString out;
    LegacyFormatter(dateTime.date(), dateTime.time()).append(out, pattern, 0);
    return out;
}

QString formatLegacy(const QString &pattern, const QDate &date)
{
    if (!date.isValid())
        return {};
    QString out;
    // A date alone is formatted at midnight, so time codes give values such as "12:00 AM".
    LegacyFormatter(date, QTime(0, 0)).append(out, pattern, 0);
    return out;
}

} // namespace data
