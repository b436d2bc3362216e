// The lab window's rules on values: the three time-typing formats, the
// residual chlorine while typing and when the box is left, nitrate, the split
// location and SmallerNot0.
#include "samples/labs/LabEntry.h"
#include "samples/labs/LabResults.h"

#include <QTest>

// The lab window's value rules are tested without a database, and every slot takes its cases from
// the matching _data table.
class TestLabRules : public QObject {
    Q_OBJECT
private slots:
    void timeTyping_data();
    void timeTyping();
    void residualTyping_data();
    void residualTyping();
    void residualStored_data();
    void residualStored();
    void nitrate_data();
    void nitrate();
    void splitLocation_data();
    void splitLocation();
    void smallerNot0_data();
    void smallerNot0();
};

void TestLabRules::timeTyping_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("result");  // null: the text stays

    // Two clock times to type against: 16:17 in the afternoon and 9:05 in the morning.
    const QTime afternoon(16, 17), morning(9, 5);
    // The 12-hour format.
    QTest::newRow("AM: a lone blank is the hour now") << "hh:mm AM" << " " << afternoon << "04:";
    // The format is matched without regard to letter case.
    QTest::newRow("AM: lone blank before noon") << "hh:mm am" << " " << morning << "09:";
    QTest::newRow("AM: 3 and a blank") << "hh:mm AM" << "3 " << afternoon << "03:";
    QTest::newRow("AM: 10 and a blank") << "hh:mm AM" << "10 " << afternoon << "10:";
    // After a colon, a blank supplies the current minutes, 17, followed by a blank.
    QTest::newRow("AM: 10: and a blank takes the minutes now") << "hh:mm AM" << "10: " << afternoon << "10:17 ";
    // A single minute digit is padded, so 5 becomes 05.
    QTest::newRow("AM: 10:5 and a blank") << "hh:mm AM" << "10:5 " << afternoon << "10:05 ";
    // Texts of length 6 or 8, and texts with no trailing blank, return nothing and stay as typed.
    QTest::newRow("AM: length 6 stays") << "hh:mm AM" << "10:25 " << afternoon << QString();
    QTest::newRow("AM: length 8 stays") << "hh:mm AM" << "10:25 P " << afternoon << QString();
    QTest::newRow("AM: no blank at the end stays") << "hh:mm AM" << "10" << afternoon << QString();
    // The half of the day: the latest such time not after now; 13 to 23 and 00 as they read.
    QTest::newRow("AM: 25 and two blanks after 3: in the afternoon") << "hh:mm AM" << "03:25  " << afternoon << "03:25 PM";
    QTest::newRow("AM: the hour now in the afternoon") << "hh:mm AM" << "04:10  " << afternoon << "04:10 PM";
    // 16:18 would be a minute after 16:17, so the morning is taken.
    QTest::newRow("AM: a minute ahead of now") << "hh:mm AM" << "04:18  " << afternoon << "04:18 AM";
    // 21:00 would be after now, so 09:00 is read as morning.
    QTest::newRow("AM: a morning hour typed in the afternoon") << "hh:mm AM" << "09:00  " << afternoon << "09:00 AM";
    QTest::newRow("AM: 03:25 in the morning") << "hh:mm AM" << "03:25  " << morning << "03:25 AM";
    // An hour from 13 to 23 is shown in 12-hour form, so 15 becomes 03 PM.
    QTest::newRow("AM: 15:25 is an afternoon hour") << "hh:mm AM" << "15:25  " << morning << "03:25 PM";
    QTest::newRow("AM: 12:30 after noon") << "hh:mm AM" << "12:30  " << afternoon << "12:30 PM";
    // At 9:05, 12:30 PM would be later, so the time is half past midnight, 12:30 AM.
    QTest::newRow("AM: 12:30 before noon") << "hh:mm AM" << "12:30  " << morning << "12:30 AM";
    // A typed 00 is the hour after midnight and reads 12 AM whatever the current time.
    QTest::newRow("AM: 00:30 is after midnight") << "hh:mm AM" << "00:30  " << afternoon << "12:30 AM";
    QTest::newRow("AM: 11:15 in the morning") << "hh:mm AM" << "11:15  " << morning << "11:15 AM";
    // Four digits.
    QTest::newRow("2400: a lone blank is the hour now") << "2400" << " " << afternoon << "16";
    // Two digits and a blank add the current minutes, 25, making 1525.
    QTest::newRow("2400: 15 and a blank takes the minutes now") << "2400" << "15 " << QTime(16, 25) << "1525";
    // A single digit before the blank is left alone.
    QTest::newRow("2400: 1 and a blank stays") << "2400" << "1 " << afternoon << QString();
    QTest::newRow("2400: before ten") << "2400" << " " << morning << "09";
    // Hours and minutes with a colon.
    QTest::newRow("24:00: a lone blank is the hour now") << "24:00" << " " << afternoon << "16";
    QTest::newRow("24:00: 15 and a blank") << "24:00" << "15 " << afternoon << "15:";
    QTest::newRow("24:00: 15: and a blank") << "24:00" << "15: " << afternoon << "15:17";
    // Text of length 5 is left as typed.
    QTest::newRow("24:00: length 5 stays") << "24:00" << "15:1 " << afternoon << QString();
    // No format.
    QTest::newRow("no format") << "" << "3 " << afternoon << QString();
}

void TestLabRules::timeTyping()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QTime, now);
    QFETCH(QString, result);
    // TimeTyped returns nothing when the text should stay, and otherwise the full replacement
    // text.
    const std::optional<QString> got = TLabEntry::TimeTyped(format, typed, now);
    if (result.isNull()) {
        // On failure, the unexpected text is printed.
        QVERIFY2(!got, qPrintable(got.value_or(QString())));
    } else {
        QVERIFY(got);
        QCOMPARE(*got, result);
    }
}

void TestLabRules::residualTyping_data()
{
    // typed is the whole box content after a key; shown is what the box holds afterwards, and
    // message is the warning, empty when there is none.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");

    // An n followed by a slash completes to N/A.
    QTest::newRow("lower-case n and a slash") << "n/" << "N/A" << "";
    QTest::newRow("N and D") << "ND" << "ND@0.1" << "";
    QTest::newRow("nd") << "nd" << "ND@0.1" << "";
    // A lone N or n is kept in case a second letter follows.
    QTest::newRow("a lone N waits") << "N" << "N" << "";
    QTest::newRow("a lone n waits") << "n" << "n" << "";
    // A letter other than N, or a slash on its own, clears the box with a warning.
    QTest::newRow("the letter X") << "X" << "" << "Only N/A and numeric results allowed";
    QTest::newRow("a lone slash") << "/" << "" << "Only N/A and numeric results allowed";
    QTest::newRow("a question mark is let through") << "?" << "?" << "";
    QTest::newRow("a digit") << "5" << "5" << "";
    // A point alone is cleared with the format warning, but a point before or after a digit is
    // kept.
    QTest::newRow("a point") << "." << "" << "N/A, ND@0.1 or 99.99 style only";
    QTest::newRow("digit and point") << "1." << "1." << "";
    QTest::newRow("point and digit") << ".5" << ".5" << "";
    QTest::newRow("0.2") << "0.2" << "0.2" << "";
    // A wrong character after a valid start is dropped and the rest kept: 1a shows 1, and 1.2.
    // shows 1.2.
    QTest::newRow("a letter after a digit") << "1a" << "1" << "N/A, ND@0.1 or 99.99 style only";
    QTest::newRow("a second point") << "1.2." << "1.2" << "N/A, ND@0.1 or 99.99 style only";
    // 100 and 100.00 pass; anything above warns but stays in the box.
    QTest::newRow("exactly 100") << "100" << "100" << "";
    QTest::newRow("100.00") << "100.00" << "100.00" << "";
    QTest::newRow("100.01") << "100.01" << "100.01" << "Value must be less than 100.";
    QTest::newRow("150") << "150" << "150" << "Value must be less than 100.";
    // Two letters that form neither N/ nor ND are shown as typed, with no warning.
    QTest::newRow("two letters other than N/ and ND") << "NX" << "NX" << "";
}

void TestLabRules::residualTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    const TLabResults::Typed t = TLabResults::ResidualTyping(typed);
    QCOMPARE(t.text, shown);
    QCOMPARE(t.message, message);
}

void TestLabRules::residualStored_data()
{
    // Numbers are stored with at least two integer digits and exactly two decimals; a wider
    // integer part is kept, as 150.00 shows.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");  // null: refused

    QTest::newRow("N/A") << "N/A" << "N/A";
    QTest::newRow("ND@0.1") << "ND@0.1" << "ND@0.1";
    QTest::newRow("0.2") << "0.2" << "00.20";
    QTest::newRow("5") << "5" << "05.00";
    QTest::newRow("150") << "150" << "150.00";
    QTest::newRow("1.") << "1." << "01.00";
    QTest::newRow(".5") << ".5" << "00.50";
    // 0.125 rounds up to 00.13, and 0.1249 rounds down to 00.12.
    QTest::newRow("half away from zero") << "0.125" << "00.13";
    QTest::newRow("below half") << "0.1249" << "00.12";
    // A value already in stored form comes back unchanged.
    QTest::newRow("already stored") << "00.20" << "00.20";
    // Surrounding blanks are trimmed before the value is read.
    QTest::newRow("blanks around") << " 3 " << "03.00";
    QTest::newRow("a question mark") << "?" << QString();
    QTest::newRow("empty") << "" << QString();
    // N/A must be upper case and stand alone; a question mark or empty text is refused as well.
    QTest::newRow("n/a in lower case") << "n/a" << QString();
    QTest::newRow("N/A with more") << "N/A1" << QString();
}

void TestLabRules::residualStored()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // A nullopt return means the value is refused.
    const std::optional<QString> got = TLabResults::ResidualStored(value);
    if (stored.isNull()) {
        QVERIFY2(!got, qPrintable(got.value_or(QString())));
    } else {
        QVERIFY(got);
        QCOMPARE(*got, stored);
    }
}

void TestLabRules::nitrate_data()
{
    // Only a value of exactly ND takes the setting, and an empty setting stores an empty value.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("stored");

    QTest::newRow("ND takes the setting") << "ND" << "<0.5" << "<0.5";
    QTest::newRow("ND with an empty setting") << "ND" << "" << "";
    QTest::newRow("nd stays") << "nd" << "<0.5" << "nd";
    QTest::newRow("a value stays") << "3.2" << "<0.5" << "3.2";
    // A blank before ND stops the match, just as lower case does.
    QTest::newRow("ND with blanks stays") << " ND" << "<0.5" << " ND";
}

void TestLabRules::nitrate()
{
    QFETCH(QString, value);
    QFETCH(QString, setting);
    QFETCH(QString, stored);
    QCOMPARE(TLabResults::NitrateStored(value, setting), stored);
}

void TestLabRules::splitLocation_data()
{
    // The first 20 characters go to location and the rest to location2.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("location2");

    const QString first = QStringLiteral("12345678901234567890");
    QTest::newRow("45 characters") << first + QString(25, 'x') << first << QString(25, 'x');
    QTest::newRow("20 characters") << first << first << "";
    QTest::newRow("short") << "Kitchen tap" << "Kitchen tap" << "";
    // The second part is cut at 999 characters: of the 1200 extra characters, 201 are dropped.
    QTest::newRow("at most 999 more") << first + QString(1200, 'y') << first << QString(999, 'y');
}

void TestLabRules::splitLocation()
{
    QFETCH(QString, text);
    QFETCH(QString, location);
    QFETCH(QString, location2);
    const auto [a, b] = TLabResults::SplitLocation(text);
    QCOMPARE(a, location);
    QCOMPARE(b, location2);
}

void TestLabRules::smallerNot0_data()
{
    // The result is b when b is non-zero and below a, and otherwise a, so a b of 0 means no limit.
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("B smaller") << 5 << 3 << 3;
    QTest::newRow("B zero") << 5 << 0 << 5;
    QTest::newRow("B larger") << 5 << 7 << 5;
    QTest::newRow("equal") << 4 << 4 << 4;
    // A negative b is below 5 and is returned as it is.
    QTest::newRow("B negative") << 5 << -1 << -1;
}

void TestLabRules::smallerNot0()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, result);
    QCOMPARE(TLabEntry::SmallerNot0(a, b), result);
}

// Runs without a GUI application, since none of these rules need one.
QTEST_GUILESS_MAIN(TestLabRules)
#include "tst_labrules.moc"
