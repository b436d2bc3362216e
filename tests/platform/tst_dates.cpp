#include "platform/data/Dataset.h"
#include "platform/data/Dates.h"

#include <QLocale>
#include <QTest>

#include <clocale>

using namespace data;

namespace {

// Run the whole test under a German machine: the environment is set before
// QCoreApplication reads it, the C library's locale where it is installed.
const bool germanEnvironment = [] {
    const QByteArray de = "de_DE.UTF-8";
    if (std::setlocale(LC_ALL, de.constData())) {
        qputenv("LC_ALL", de);
    } else {
        qunsetenv("LC_ALL");
        qputenv("LC_CTYPE", "C.UTF-8");
    }
    std::setlocale(LC_ALL, "C");
    qputenv("LANG", de);
    qputenv("LC_TIME", de);
    qputenv("LC_NUMERIC", de);
    return true;
}();

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

class TestDates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatDate_data();
    void formatDate();
    void parseDate_data();
    void parseDate();
    void parseDateTime_data();
    void parseDateTime();
    void expandTwoDigitYear_data();
    void expandTwoDigitYear();
    void parseTypedDate_data();
    void parseTypedDate();
    void parseTypedDateTime();
    void formatDateTime_data();
    void formatDateTime();
    void formatLegacy_data();
    void formatLegacy();
    void formatLegacyDateAndNull();
    void storedTextReadBack_data();
    void storedTextReadBack();
};

void TestDates::initTestCase()
{
    QVERIFY(germanEnvironment);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // the premise: Qt itself would write German names and day-first dates now
    QCOMPARE(QLocale().monthName(12), QStringLiteral("Dezember"));
    QCOMPARE(QLocale::system().language(), QLocale::German);
}

void TestDates::formatDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two-digit month and day") << QDate(2026, 12, 14) << "12/14/2026";
    QTest::newRow("leading zeros") << QDate(2027, 1, 5) << "01/05/2027";
    QTest::newRow("leap day") << QDate(2028, 2, 29) << "02/29/2028";
    QTest::newRow("short year padded") << QDate(999, 3, 4) << "03/04/0999";
    QTest::newRow("first year") << QDate(1, 1, 1) << "01/01/0001";
    QTest::newRow("last four-digit year") << QDate(9999, 12, 31) << "12/31/9999";
    QTest::newRow("five-digit year") << QDate(10000, 10, 9) << "10/09/10000";
    QTest::newRow("null") << QDate() << "";
}

void TestDates::formatDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(data::formatDate(date), expected);
}

void TestDates::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");   // null: refused

    QTest::newRow("full") << "12/14/2026" << QDate(2026, 12, 14);
    QTest::newRow("one-digit month and day") << "1/5/2027" << QDate(2027, 1, 5);
    QTest::newRow("dashes") << "01-05-2027" << QDate(2027, 1, 5);
    QTest::newRow("dots, month first all the same") << "1.5.2027" << QDate(2027, 1, 5);
    QTest::newRow("blanks around") << "  02/29/2028 " << QDate(2028, 2, 29);

    QTest::newRow("no such day") << "02/29/2027" << QDate();
    QTest::newRow("month 13") << "13/01/2026" << QDate();
    QTest::newRow("month 0") << "00/10/2026" << QDate();
    QTest::newRow("German order") << "14.12.2026" << QDate();
    QTest::newRow("two-digit year") << "12/14/26" << QDate();
    QTest::newRow("five-digit year") << "12/14/20266" << QDate();
    QTest::newRow("three-digit month") << "012/14/2026" << QDate();
    QTest::newRow("mixed separators") << "12/14-2026" << QDate();
    QTest::newRow("ISO") << "2026-12-14" << QDate();
    QTest::newRow("trailing text") << "12/14/2026x" << QDate();
    QTest::newRow("with a time") << "12/14/2026 10:00" << QDate();
    QTest::newRow("inner blank") << "12/ 14/2026" << QDate();
    QTest::newRow("month and day only") << "12/14" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestDates::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const std::optional<QDate> d = data::parseDate(text);
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TestDates::parseDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");   // invalid: refused

    QTest::newRow("date alone is midnight") << "12/14/2026" << dt(2026, 12, 14);
    QTest::newRow("24-hour") << "12/14/2026 17:07" << dt(2026, 12, 14, 17, 7);
    QTest::newRow("seconds") << "12/14/2026 17:07:09" << dt(2026, 12, 14, 17, 7, 9);
    QTest::newRow("PM") << "12/14/2026 5:07 PM" << dt(2026, 12, 14, 17, 7);
    QTest::newRow("pm with seconds") << "12/14/2026 5:07:09 pm" << dt(2026, 12, 14, 17, 7, 9);
    QTest::newRow("p joined") << "12/14/2026 5:07p" << dt(2026, 12, 14, 17, 7);
    QTest::newRow("AM") << "12/14/2026 9:30 AM" << dt(2026, 12, 14, 9, 30);
    QTest::newRow("12 AM is midnight") << "12/14/2026 12:00 AM" << dt(2026, 12, 14, 0, 0);
    QTest::newRow("12 PM is noon") << "12/14/2026 12:30 PM" << dt(2026, 12, 14, 12, 30);
    QTest::newRow("milliseconds") << "1/5/2027 08:00:01.5" << dt(2027, 1, 5, 8, 0, 1, 500);
    QTest::newRow("blanks") << "  1/5/2027   8:00  " << dt(2027, 1, 5, 8, 0);

    QTest::newRow("hour 25") << "12/14/2026 25:00" << QDateTime();
    QTest::newRow("13 PM") << "12/14/2026 13:00 PM" << QDateTime();
    QTest::newRow("minute 60") << "12/14/2026 5:60" << QDateTime();
    QTest::newRow("hour alone") << "12/14/2026 5" << QDateTime();
    QTest::newRow("unknown suffix") << "12/14/2026 5:07 XM" << QDateTime();
    QTest::newRow("no blank before time") << "12/14/20265:07" << QDateTime();
    QTest::newRow("bad date") << "02/30/2026 5:07" << QDateTime();
}

void TestDates::parseDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> d = data::parseDateTime(text);
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TestDates::expandTwoDigitYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<int>("expected");

    // the window is currentYear - 50 .. currentYear + 49
    QTest::newRow("2026: 76 is the first year") << 76 << 2026 << 1976;
    QTest::newRow("2026: 75 is the last year") << 75 << 2026 << 2075;
    QTest::newRow("2026: this year") << 26 << 2026 << 2026;
    QTest::newRow("2026: 00") << 0 << 2026 << 2000;
    QTest::newRow("2026: 99") << 99 << 2026 << 1999;
    QTest::newRow("2027: 27 is not 1927") << 27 << 2027 << 2027;
    QTest::newRow("2027: 77 is 1977") << 77 << 2027 << 1977;
    QTest::newRow("2027: 76 is 2076") << 76 << 2027 << 2076;
    QTest::newRow("2000: 50 is 1950") << 50 << 2000 << 1950;
    QTest::newRow("2000: 49 is 2049") << 49 << 2000 << 2049;
    QTest::newRow("2050: 00 is 2000") << 0 << 2050 << 2000;
    QTest::newRow("2050: 99 is 2099") << 99 << 2050 << 2099;
    QTest::newRow("2049: 99 is 1999") << 99 << 2049 << 1999;
    QTest::newRow("four digits unchanged") << 1927 << 2026 << 1927;
}

void TestDates::expandTwoDigitYear()
{
    QFETCH(int, year);
    QFETCH(int, currentYear);
    QFETCH(int, expected);
    QCOMPARE(data::expandTwoDigitYear(year, currentYear), expected);
}

void TestDates::parseTypedDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");   // null: refused

    const QDate feb2027(2027, 2, 3);
    QTest::newRow("eight characters") << "02/14/27" << feb2027 << QDate(2027, 2, 14);
    QTest::newRow("one-digit parts") << "5/3/7" << feb2027 << QDate(2007, 5, 3);
    QTest::newRow("last year of the window") << "12/31/76" << feb2027 << QDate(2076, 12, 31);
    QTest::newRow("first year of the window") << "01/01/77" << feb2027 << QDate(1977, 1, 1);
    QTest::newRow("window moves with today") << "01/01/77" << QDate(2028, 1, 1) << QDate(2077, 1, 1);
    QTest::newRow("four digits as typed") << "02/14/1927" << feb2027 << QDate(1927, 2, 14);
    QTest::newRow("dashes") << "2-14-27" << feb2027 << QDate(2027, 2, 14);
    QTest::newRow("leap day of a short year") << "2/29/28" << feb2027 << QDate(2028, 2, 29);

    QTest::newRow("no such day") << "02/30/27" << feb2027 << QDate();
    QTest::newRow("three-digit year") << "02/14/027" << feb2027 << QDate();
    QTest::newRow("month and day: this year") << "02/14" << feb2027 << QDate(2027, 2, 14);
    QTest::newRow("month and day at year end") << "12/31" << QDate(2026, 12, 31) << QDate(2026, 12, 31);
    QTest::newRow("2/29 in a leap year") << "2/29" << QDate(2028, 1, 1) << QDate(2028, 2, 29);
    QTest::newRow("2/29 in another year") << "2/29" << feb2027 << QDate();
    QTest::newRow("no year digits") << "02/14/" << feb2027 << QDate();
    QTest::newRow("day alone") << "17" << feb2027 << QDate();
    QTest::newRow("month 13") << "13/45/2027" << feb2027 << QDate();
    QTest::newRow("with a time") << "02/14/27 10:00" << feb2027 << QDate();
    QTest::newRow("empty") << "" << feb2027 << QDate();
}

void TestDates::parseTypedDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    const std::optional<QDate> d = data::parseTypedDate(text, today);
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TestDates::parseTypedDateTime()
{
    const QDate today(2027, 2, 3);
    QCOMPARE(data::parseTypedDateTime(QStringLiteral("02/14/27"), today), dt(2027, 2, 14));
    QCOMPARE(data::parseTypedDateTime(QStringLiteral("02/14/27 5:07 PM"), today), dt(2027, 2, 14, 17, 7));
    QCOMPARE(data::parseTypedDateTime(QStringLiteral("02/14/2027 17:07:09"), today), dt(2027, 2, 14, 17, 7, 9));
    QVERIFY(!data::parseTypedDateTime(QStringLiteral("02/14/27 25:00"), today));
    QVERIFY(!data::parseTypedDateTime(QStringLiteral("02/30/27"), today));
    QCOMPARE(data::parseTypedDateTime(QStringLiteral("5/3 8:15"), today), dt(2027, 5, 3, 8, 15));
    // the strict readers still refuse short years
    QVERIFY(!data::parseDateTime(QStringLiteral("02/14/27 5:07 PM")));
}

void TestDates::formatDateTime_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("afternoon") << dt(2026, 12, 14, 17, 7, 9) << "12/14/2026 5:07:09 PM";
    QTest::newRow("morning") << dt(2027, 1, 5, 9, 30) << "01/05/2027 9:30:00 AM";
    QTest::newRow("noon") << dt(2027, 1, 5, 12, 0) << "01/05/2027 12:00:00 PM";
    QTest::newRow("just after midnight") << dt(2027, 1, 5, 0, 0, 1) << "01/05/2027 12:00:01 AM";
    QTest::newRow("midnight shows the date alone") << dt(2027, 1, 5) << "01/05/2027";
    QTest::newRow("null") << QDateTime() << "";
}

void TestDates::formatDateTime()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(data::formatDateTime(value), expected);
    if (value.isValid())
        QCOMPARE(data::parseDateTime(expected), std::optional<QDateTime>(value));
}

void TestDates::formatLegacy_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    const QDateTime pm = dt(2026, 12, 14, 17, 7, 9, 5);   // a Monday
    const QDateTime am = dt(2027, 1, 5, 5, 7, 3);        // a Tuesday

    // the system's own patterns
    QTest::newRow("yyyymmdd") << "yyyymmdd" << pm << "20261214";
    QTest::newRow("mmmm") << "mmmm" << pm << "December";
    QTest::newRow("mm/dd/yy") << "mm/dd/yy" << pm << "12/14/26";
    QTest::newRow("hh:nn") << "hh:nn" << am << "05:07";
    QTest::newRow("mm/dd/yyyy hh:nn am/pm") << "mm/dd/yyyy hh:nn am/pm" << pm << "12/14/2026 05:07 pm";
    QTest::newRow("yyyymmdd-000") << "yyyymmdd-000" << pm << "20261214-000";
    QTest::newRow("MMDDYYYY") << "MMDDYYYY" << am << "01052027";
    QTest::newRow("MM/DD") << "MM/DD" << am << "01/05";
    QTest::newRow("yymmdd") << "yymmdd" << am << "270105";

    // day, month and year codes
    QTest::newRow("m/d/yy no zeros") << "m/d/yy" << am << "1/5/27";
    QTest::newRow("mmm d, yyyy") << "mmm d, yyyy" << pm << "Dec 14, 2026";
    QTest::newRow("ddd dddd") << "ddd dddd" << am << "Tue Tuesday";
    QTest::newRow("ddddd short date") << "ddddd" << am << "01/05/2027";
    QTest::newRow("dddddd long date") << "dddddd" << pm << "Monday, December 14, 2026";
    QTest::newRow("y is two digits") << "y" << am << "27";
    QTest::newRow("yyy is four digits") << "yyy" << am << "2027";

    // minutes: n, or m right after an h
    QTest::newRow("hh:mm is minutes") << "hh:mm" << am << "05:07";
    QTest::newRow("h mm after blank") << "h mm" << am << "5 07";
    QTest::newRow("hh'h'mm after quote") << "hh'h'mm" << am << "05h07";
    QTest::newRow("mm after dd is month") << "dd mm" << am << "05 01";
    QTest::newRow("letter between breaks it") << "hh x mm" << am << "05 x 01";

    // hours, 12 and 24
    QTest::newRow("24-hour without am/pm") << "HH:NN:SS" << pm << "17:07:09";
    QTest::newRow("h:mm:ss AM/PM") << "h:mm:ss AM/PM" << pm << "5:07:09 PM";
    QTest::newRow("am/pm case as written") << "h Am/pM" << pm << "5 pM";
    QTest::newRow("a/p") << "hh:nn a/p" << am << "05:07 a";
    QTest::newRow("A/P") << "hh:nn A/P" << pm << "05:07 P";
    QTest::newRow("ampm") << "h:nn ampm" << am << "5:07 AM";
    QTest::newRow("midnight is 12") << "hh:nn am/pm" << dt(2027, 1, 5, 0, 30) << "12:30 am";
    QTest::newRow("noon is 12 pm") << "h:nn am/pm" << dt(2027, 1, 5, 12, 30) << "12:30 pm";
    QTest::newRow("am/pm after next h ignored") << "h h am/pm" << pm << "17 5 pm";
    QTest::newRow("lone a is literal") << "h a" << pm << "17 a";

    // seconds, milliseconds, composite codes
    QTest::newRow("s ss") << "s ss" << am << "3 03";
    QTest::newRow("z zzz") << "z zzz" << pm << "5 005";
    QTest::newRow("t short time") << "t" << pm << "5:07 PM";
    QTest::newRow("tt long time") << "tt" << am << "5:07:03 AM";
    QTest::newRow("c with time") << "c" << pm << "12/14/2026 5:07:09 PM";
    QTest::newRow("c at midnight") << "c" << dt(2026, 12, 14) << "12/14/2026";

    // literals
    QTest::newRow("single quotes") << "'Lab' yyyy" << pm << "Lab 2026";
    QTest::newRow("double quotes") << "\"mm\"/mm" << pm << "mm/12";
    QTest::newRow("unterminated quote") << "yyyy'mm" << pm << "2026mm";
    QTest::newRow("other letters pass through") << "yyJ" << pm << "26J";
    QTest::newRow("empty pattern") << "" << pm << "";
}

void TestDates::formatLegacy()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(data::formatLegacy(pattern, value), expected);
}

void TestDates::formatLegacyDateAndNull()
{
    QCOMPARE(data::formatLegacy(QStringLiteral("yyyymmdd hh:nn"), QDate(2026, 12, 14)),
             QStringLiteral("20261214 00:00"));
    QCOMPARE(data::formatLegacy(QStringLiteral("yyyymmdd"), QDate()), QString());
    QCOMPARE(data::formatLegacy(QStringLiteral("yyyymmdd"), QDateTime()), QString());
}

// Dates and times as a database hands them over in text (SQLite), read into
// date and date-time fields; what does not make a date or time is null.
void TestDates::storedTextReadBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("date") << "2024-03-04" << QDate(2024, 3, 4) << dt(2024, 3, 4);
    QTest::newRow("date and time") << "2024-03-04 13:45:07" << QDate(2024, 3, 4) << dt(2024, 3, 4, 13, 45, 7);
    QTest::newRow("T and milliseconds") << "2024-03-04T13:45:07.250" << QDate(2024, 3, 4) << dt(2024, 3, 4, 13, 45, 7, 250);
    QTest::newRow("tenths") << "2024-12-31 23:59:59.5" << QDate(2024, 12, 31) << dt(2024, 12, 31, 23, 59, 59, 500);
    QTest::newRow("no such day") << "2024-02-30" << QDate() << QDateTime();
    QTest::newRow("no such hour") << "2024-03-04 25:00:00" << QDate(2024, 3, 4) << QDateTime();
    QTest::newRow("no such minute") << "2024-03-04 13:60:00" << QDate(2024, 3, 4) << QDateTime();
    QTest::newRow("letters") << "2024-0x-04" << QDate() << QDateTime();
}

void TestDates::storedTextReadBack()
{
    QFETCH(QString, stored);
    QFETCH(QDate, date);
    QFETCH(QDateTime, dateTime);
    MemDataset ds;
    const Field &d = ds.addField({QStringLiteral("D"), ColType::Date});
    const Field &t = ds.addField({QStringLiteral("T"), ColType::DateTime});
    const QVariant asDate = d.fromDb(QVariant(stored));
    const QVariant asDateTime = t.fromDb(QVariant(stored));
    QCOMPARE(asDate.isNull(), date.isNull());
    if (!date.isNull()) QCOMPARE(asDate.toDate(), date);
    QCOMPARE(asDateTime.isNull(), dateTime.isNull());
    if (!dateTime.isNull()) QCOMPARE(asDateTime.toDateTime(), dateTime);
}

QTEST_MAIN(TestDates)
#include "tst_dates.moc"
