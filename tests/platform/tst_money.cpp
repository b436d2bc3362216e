/*
 * Tests a fixed-point money type whose raw value counts ten-thousandths of a unit, so 12.5 is
 * 125000 raw. The tests cover parsing, pattern formatting, integer arithmetic that throws on
 * overflow, rounding half away from zero, and an exact intermediate type that is rounded only once
 * at the end. Most checks are data-driven pairs: a slot ending in _data adds rows, and the slot of
 * the same name fetches each row and compares. initTestCase sets a decimal-comma locale before any
 * other slot runs, so every later parse and format check also shows that the locale is ignored.
 */
#include "platform/data/Money.h"

#include <QLocale>
#include <QVariant>
#include <QTest>

#include <functional>
#include <limits>
#include <stdexcept>

using data::Money;

namespace data {
// readable failures in QCOMPARE
char *toString(const Money &m)
{
    // QTest finds this overload through argument-dependent lookup, so it must sit in namespace
    // data. Four decimals show every raw unit, so two amounts that differ by one unit also differ
    // in a failure message.
    return QTest::toString(m.format(QStringLiteral("0.0000")));
}
} // namespace data

namespace {
// Range ends for the raw count. kMin has no positive counterpart, so negating it must overflow,
// while -kMax is still representable.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Builds an amount directly from its raw count of ten-thousandths without going through parse;
// m(1) is 0.0001.
Money m(qint64 raw) { return Money::fromRaw(raw); }
} // namespace

// Each private slot runs as one test case in declaration order, and a slot ending in _data
// supplies the rows for the slot of the same name without the suffix.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void format_data();
    void format();
    void toStringAndDebug();
    void arithmetic();
    void overflowThrows();
    void scaled_data();
    void scaled();
    void roundedTo_data();
    void roundedTo();
    void exactRoundedOnce_data();
    void exactRoundedOnce();
    void exactStaysExact();
    void exactFailures();
    void ordering();
    void variant();
    void manySmallAmountsSumExactly();
};

// Runs once before all other slots, and the locale set here stays in effect for the whole run.
void TestMoney::initTestCase()
{
    // A decimal comma locale must change nothing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Accepted rows give the expected raw count. Rejected rows carry 0 there, which is never read
// because ok is false. A comma is accepted only as a group separator: groups of three after a
// first group of one to three digits. A point is accepted only as the decimal separator, and at
// most four decimals may follow it.
void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("whole") << "12" << true << Q_INT64_C(120000);
    QTest::newRow("one decimal") << "12.5" << true << Q_INT64_C(125000);
    QTest::newRow("four decimals negative") << "-12.3456" << true << Q_INT64_C(-123456);
    QTest::newRow("grouped") << "1,234.50" << true << Q_INT64_C(12345000);
    QTest::newRow("grouped millions") << "1,234,567.0001" << true << Q_INT64_C(12345670001);
    QTest::newRow("dollar grouped") << "$1,234.50" << true << Q_INT64_C(12345000);
    // Brackets mean negative, as in accounting notation, and may enclose a dollar sign but not a
    // minus sign.
    QTest::newRow("brackets negative") << "(12.00)" << true << Q_INT64_C(-120000);
    QTest::newRow("brackets dollar") << "($3.10)" << true << Q_INT64_C(-31000);
    QTest::newRow("blanks around") << "  7.25 \t" << true << Q_INT64_C(72500);
    QTest::newRow("plus") << "+3" << true << Q_INT64_C(30000);
    QTest::newRow("minus before dollar") << "-$5" << true << Q_INT64_C(-50000);
    QTest::newRow("minus after dollar") << "$-5" << true << Q_INT64_C(-50000);
    QTest::newRow("fraction only") << ".5" << true << Q_INT64_C(5000);
    QTest::newRow("trailing point") << "5." << true << Q_INT64_C(50000);
    QTest::newRow("smallest unit") << "0.0001" << true << Q_INT64_C(1);
    QTest::newRow("leading zeros") << "007.10" << true << Q_INT64_C(71000);
    QTest::newRow("minus zero") << "-0.00" << true << Q_INT64_C(0);
    // This is kMax written with four decimals, the largest text parse accepts.
    QTest::newRow("largest") << "922337203685477.5807" << true << kMax;
    // The negative end accepted here is -kMax, with grouping; kMin lies one unit further out and
    // has no row of its own.
    QTest::newRow("largest negative") << "-922,337,203,685,477.5807" << true << -kMax;

    QTest::newRow("empty") << "" << false << Q_INT64_C(0);
    QTest::newRow("blanks") << "   " << false << Q_INT64_C(0);
    QTest::newRow("letters") << "abc" << false << Q_INT64_C(0);
    QTest::newRow("trailing garbage") << "12a" << false << Q_INT64_C(0);
    QTest::newRow("five decimals") << "12.34567" << false << Q_INT64_C(0);
    // Five decimals are refused even when the fifth is zero, so the digit count decides and not
    // the value.
    QTest::newRow("five zero decimals") << "1.00000" << false << Q_INT64_C(0);
    QTest::newRow("two points") << "1.2.3" << false << Q_INT64_C(0);
    QTest::newRow("decimal comma") << "12,5" << false << Q_INT64_C(0);
    QTest::newRow("short group") << "1,23" << false << Q_INT64_C(0);
    QTest::newRow("long first group") << "1234,567" << false << Q_INT64_C(0);
    QTest::newRow("leading comma") << ",123" << false << Q_INT64_C(0);
    QTest::newRow("trailing comma") << "1,234," << false << Q_INT64_C(0);
    QTest::newRow("comma in fraction") << "1.2,3" << false << Q_INT64_C(0);
    QTest::newRow("inner blank") << "1 234" << false << Q_INT64_C(0);
    QTest::newRow("double sign") << "--5" << false << Q_INT64_C(0);
    QTest::newRow("plus minus") << "+-5" << false << Q_INT64_C(0);
    QTest::newRow("trailing minus") << "5-" << false << Q_INT64_C(0);
    QTest::newRow("sign inside brackets") << "(-5)" << false << Q_INT64_C(0);
    QTest::newRow("open bracket only") << "(5" << false << Q_INT64_C(0);
    QTest::newRow("dollar only") << "$" << false << Q_INT64_C(0);
    QTest::newRow("point only") << "." << false << Q_INT64_C(0);
    QTest::newRow("minus only") << "-" << false << Q_INT64_C(0);
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662") << false << Q_INT64_C(0);
    // One unit past kMax must be refused rather than wrap to a negative amount.
    QTest::newRow("just over the range") << "922337203685477.5808" << false << Q_INT64_C(0);
    QTest::newRow("far over the range") << "99999999999999999999" << false << Q_INT64_C(0);
}

// Checks that parse succeeds exactly on the ok rows; the raw count is compared only when a value
// came back.
void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    const std::optional<Money> v = Money::parse(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(v->raw(), raw);
}

// Patterns use the spreadsheet number-format style. A 0 forces a digit, and a # shows a digit only
// when needed. A comma anywhere in the integer part turns on groups of three. Sections split by ;
// cover positive, negative and zero values, and quoted text is copied as is. Values are rounded
// half away from zero from the raw count, so 1.005 (raw 10050) shows as 1.01.
void TestMoney::format_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // "0.00", the default display
    QTest::newRow("0.00 plain") << Q_INT64_C(125000) << "0.00" << "12.50";
    QTest::newRow("0.00 zero") << Q_INT64_C(0) << "0.00" << "0.00";
    QTest::newRow("0.00 negative") << Q_INT64_C(-125000) << "0.00" << "-12.50";
    QTest::newRow("0.00 half up") << Q_INT64_C(50) << "0.00" << "0.01";
    QTest::newRow("0.00 half negative") << Q_INT64_C(-50) << "0.00" << "-0.01";
    QTest::newRow("0.00 below half") << Q_INT64_C(49) << "0.00" << "0.00";
    // Raw -49 is -0.0049, which rounds to zero at two decimals, and the minus sign is dropped
    // rather than shown as -0.00.
    QTest::newRow("0.00 tiny negative, no minus zero") << Q_INT64_C(-49) << "0.00" << "0.00";
    QTest::newRow("0.00 1.005") << Q_INT64_C(10050) << "0.00" << "1.01";
    QTest::newRow("0.00 -2.675") << Q_INT64_C(-26750) << "0.00" << "-2.68";
    // 9.9995 rounds at two decimals to 10.00, carrying into the integer digits.
    QTest::newRow("0.00 carry into whole") << Q_INT64_C(99995) << "0.00" << "10.00";

    // optional leading digits
    QTest::newRow("#.00 below one") << Q_INT64_C(5000) << "#.00" << ".50";
    QTest::newRow("#.00 zero") << Q_INT64_C(0) << "#.00" << ".00";
    QTest::newRow("#.00 whole") << Q_INT64_C(120000) << "#.00" << "12.00";
    QTest::newRow("###.00 more digits than places") << Q_INT64_C(12345000) << "###.00" << "1234.50";
    QTest::newRow("###.00 small") << Q_INT64_C(50000) << "###.00" << "5.00";
    // With # and no forced digit, zero produces no characters at all.
    QTest::newRow("# zero is empty") << Q_INT64_C(0) << "#" << "";

    // grouping
    QTest::newRow("#,###.00 millions") << Q_INT64_C(12345678910) << "#,###.00" << "1,234,567.89";
    // 999.995 rounds to 1000.00, and the separator appears because rounding added a fourth integer
    // digit.
    QTest::newRow("#,###.00 rounds into a group") << Q_INT64_C(9999950) << "#,###.00" << "1,000.00";
    QTest::newRow("#,###.00 three digits") << Q_INT64_C(1230000) << "#,###.00" << "123.00";
    QTest::newRow("#,###.00 zero") << Q_INT64_C(0) << "#,###.00" << ".00";
    QTest::newRow("#,###.00 negative") << Q_INT64_C(-12345000) << "#,###.00" << "-1,234.50";
    QTest::newRow("#,##0.00 zero") << Q_INT64_C(0) << "#,##0.00" << "0.00";
    QTest::newRow("#,##0.00 thousand") << Q_INT64_C(10000000) << "#,##0.00" << "1,000.00";
    QTest::newRow("$#,##0.00") << Q_INT64_C(12345000) << "$#,##0.00" << "$1,234.50";
    QTest::newRow("$#,##0.00 negative") << Q_INT64_C(-50000) << "$#,##0.00" << "-$5.00";
    // The comma's position does not matter; its presence alone turns on grouping.
    QTest::newRow("$,0.00 comma anywhere") << Q_INT64_C(12345670000) << "$,0.00" << "$1,234,567.00";

    // leading zeros and decimals
    QTest::newRow("00.00 pads") << Q_INT64_C(50000) << "00.00" << "05.00";
    // Leading zeros set a minimum width but never truncate, so 123.456 still shows all three
    // integer digits.
    QTest::newRow("00.00 wider value") << Q_INT64_C(1234560) << "00.00" << "123.46";
    QTest::newRow("0.000") << Q_INT64_C(15000) << "0.000" << "1.500";
    QTest::newRow("0 half away") << Q_INT64_C(25000) << "0" << "3";
    QTest::newRow("0 half away negative") << Q_INT64_C(-25000) << "0" << "-3";
    QTest::newRow("0 below half") << Q_INT64_C(24999) << "0" << "2";
    QTest::newRow("0.## trims") << Q_INT64_C(15000) << "0.##" << "1.5";
    // 1.0001 rounds to 1.00, the optional # decimals drop both zeros, and the point goes with
    // them.
    QTest::newRow("0.## whole drops point") << Q_INT64_C(10001) << "0.##" << "1";
    QTest::newRow("0.0# keeps one") << Q_INT64_C(20000) << "0.0#" << "2.0";
    QTest::newRow("six decimals pad") << Q_INT64_C(12345) << "0.000000" << "1.234500";
    // Only the first point counts as the decimal point, so this pattern gives two decimals.
    QTest::newRow("second point ignored") << Q_INT64_C(12345) << "0.0.0" << "1.23";

    // sections
    QTest::newRow("negative section") << Q_INT64_C(-50000) << "#,##0.00;(#,##0.00)" << "(5.00)";
    QTest::newRow("negative section, positive") << Q_INT64_C(50000) << "#,##0.00;(#,##0.00)" << "5.00";
    QTest::newRow("empty sections, zero") << Q_INT64_C(0) << "#,###.00;;" << ".00";
    // An empty negative section falls back to the first section with a leading minus.
    QTest::newRow("empty sections, negative") << Q_INT64_C(-50000) << "#,###.00;;" << "-5.00";
    QTest::newRow("zero section") << Q_INT64_C(0) << "0.00;-0.00;'nil'" << "nil";
    // The section is chosen after rounding: -0.004 rounds to zero and so takes the zero section.
    QTest::newRow("zero section after rounding") << Q_INT64_C(-40) << "0.00;-0.00;'nil'" << "nil";
    QTest::newRow("two sections, zero uses first") << Q_INT64_C(0) << "0.00;(0.00)" << "0.00";

    // literals
    QTest::newRow("quoted suffix") << Q_INT64_C(125000) << "0.00' USD'" << "12.50 USD";
    QTest::newRow("double-quoted prefix") << Q_INT64_C(125000) << "\"Total: \"0.00" << "Total: 12.50";
    QTest::newRow("quoted specials") << Q_INT64_C(10000) << "0' #,0.;'" << "1 #,0.;";
    // E has no exponent meaning here and is copied as text.
    QTest::newRow("exponent is literal") << Q_INT64_C(10000) << "0E+" << "1E+";

    // empty pattern: the plain amount
    QTest::newRow("general fraction") << Q_INT64_C(125000) << "" << "12.5";
    QTest::newRow("general whole negative") << Q_INT64_C(-30000) << "" << "-3";
    QTest::newRow("general zero") << Q_INT64_C(0) << "" << "0";
    QTest::newRow("general smallest") << Q_INT64_C(1) << "" << "0.0001";

    // range ends: no wrap when rounding up or taking the magnitude
    QTest::newRow("max grouped") << kMax << "#,##0.0000" << "922,337,203,685,477.5807";
    // Rounding kMax to a whole unit goes past the raw range. format still prints the rounded
    // digits, whereas roundedTo(0) on the same value throws (see overflowThrows).
    QTest::newRow("max rounded up") << kMax << "0" << "922337203685478";
    // kMin's magnitude has no qint64 form, so format must not negate the raw count to print it.
    QTest::newRow("min") << kMin << "0.0000" << "-922337203685477.5808";
}

void TestMoney::format()
{
    QFETCH(qint64, raw);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(m(raw).format(pattern), expected);
}

void TestMoney::toStringAndDebug()
{
    // toString uses two decimals, and -0.0012345 as raw -12345 is -1.2345, which rounds to -1.23.
    QCOMPARE(m(-12345).toString(), QStringLiteral("-1.23"));
    QCOMPARE(Money().toString(), QStringLiteral("0.00"));

    QString text;
    // QDebug output shows all four decimals inside a Money( ) wrapper.
    QDebug(&text) << m(-12300);
    QCOMPARE(text.trimmed(), QStringLiteral("Money(-1.2300)"));

    // what format shows, parse reads back
    for (qint64 raw : {Q_INT64_C(0), Q_INT64_C(1), Q_INT64_C(-123456789), kMax, -kMax}) {
        const Money v = m(raw);
        // Round trip through the grouped four-decimal dollar format, including both range ends.
        // Everything format writes here must parse back to the identical amount.
        QCOMPARE(Money::parse(v.format(QStringLiteral("$#,##0.0000"))), std::optional<Money>(v));
    }
}

void TestMoney::arithmetic()
{
    const Money a = *Money::parse(QStringLiteral("10.25"));
    const Money b = *Money::parse(QStringLiteral("0.3333"));
    // 10.25 + 0.3333 is 102500 + 3333 = 105833 raw.
    QCOMPARE((a + b).raw(), Q_INT64_C(105833));
    QCOMPARE((a - b).raw(), Q_INT64_C(99167));
    QCOMPARE((b - a).raw(), Q_INT64_C(-99167));
    QCOMPARE((-a).raw(), Q_INT64_C(-102500));
    // Multiplying by an integer scales the raw count (3333 * 3 = 9999), in either operand order.
    QCOMPARE((b * 3).raw(), Q_INT64_C(9999));
    QCOMPARE((3 * b).raw(), Q_INT64_C(9999));
    QCOMPARE((a * -2).raw(), Q_INT64_C(-205000));
    QCOMPARE(Money::fromUnits(-7).raw(), Q_INT64_C(-70000));

    // A default Money is zero; after adding a and b and subtracting a, only b is left.
    Money total;
    total += a;
    total += b;
    total -= a;
    QCOMPARE(total, b);
}

// Every operation whose true result lies outside the qint64 raw range must throw
// std::overflow_error rather than wrap. Each case runs in its own try block, so a failure reports
// the case by name.
void TestMoney::overflowThrows()
{
    const Money max = m(kMax);
    const Money min = m(kMin);
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"add", [&] { (void)(max + m(1)); }},
        {"subtract", [&] { (void)(min - m(1)); }},
        {"negate the minimum", [&] { (void)(-min); }},
        {"multiply", [&] { (void)(max * 2); }},
        {"multiply the minimum by -1", [&] { (void)(min * -1); }},
        {"add assign", [&] { Money t = max; t += m(1); }},
        {"from units", [&] { (void)Money::fromUnits(kMax / 10000 + 1); }},
        {"scaled", [&] { (void)max.scaled(3, 2); }},
        {"mulRate", [&] { (void)max.mulRate(Money::fromUnits(2)); }},
        {"rounded up past the end", [&] { (void)max.roundedTo(0); }},
    };
    // Exception types other than overflow_error are not caught here and end the slot as a failure.
    for (const auto &[name, op] : cases) {
        bool thrown = false;
        try {
            op();
        } catch (const std::overflow_error &) {
            thrown = true;
        }
        QVERIFY2(thrown, name);
    }
    // the edges themselves are fine
    QCOMPARE((max - m(1) + m(1)).raw(), kMax);
    QCOMPARE((-max).raw(), -kMax);
    // A zero denominator is reported as domain_error, separately from overflow.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, m(10000).scaled(1, 0));
}

// scaled(n, d) multiplies the raw count by n/d and rounds half away from zero, and the signs of n
// and d combine as in ordinary division.
void TestMoney::scaled_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("1.5% of 100") << Q_INT64_C(1000000) << Q_INT64_C(15) << Q_INT64_C(1000) << Q_INT64_C(15000);
    // 100000 / 3 is 33333.33 raw, which rounds down; the next row's 200000 / 3 is 66666.67, which
    // rounds up to 66667.
    QTest::newRow("third rounds down") << Q_INT64_C(100000) << Q_INT64_C(1) << Q_INT64_C(3) << Q_INT64_C(33333);
    QTest::newRow("two thirds rounds up") << Q_INT64_C(200000) << Q_INT64_C(1) << Q_INT64_C(3) << Q_INT64_C(66667);
    QTest::newRow("half a unit up") << Q_INT64_C(1) << Q_INT64_C(1) << Q_INT64_C(2) << Q_INT64_C(1);
    QTest::newRow("half a unit negative") << Q_INT64_C(-1) << Q_INT64_C(1) << Q_INT64_C(2) << Q_INT64_C(-1);
    QTest::newRow("negative denominator") << Q_INT64_C(1) << Q_INT64_C(1) << Q_INT64_C(-2) << Q_INT64_C(-1);
    QTest::newRow("both negative") << Q_INT64_C(-200000) << Q_INT64_C(1) << Q_INT64_C(-3) << Q_INT64_C(66667);
    // 7 * 7 / 100 is 0.49 raw, just under half a unit, so it rounds to 0.
    QTest::newRow("just below half") << Q_INT64_C(7) << Q_INT64_C(7) << Q_INT64_C(100) << Q_INT64_C(0);
    // wide intermediate product
    QTest::newRow("large intermediate") << kMax << Q_INT64_C(1000000) << Q_INT64_C(2000000) << (kMax / 2 + 1);
}

void TestMoney::scaled()
{
    QFETCH(qint64, raw);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    QFETCH(qint64, expected);
    QCOMPARE(m(raw).scaled(numerator, denominator).raw(), expected);
}

// roundedTo(d) rounds to d decimals half away from zero but keeps the four-decimal scale: 0.125 at
// 2 decimals becomes raw 1300, that is 0.13.
void TestMoney::roundedTo_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("0.125 at 2") << Q_INT64_C(1250) << 2 << Q_INT64_C(1300);
    QTest::newRow("-0.125 at 2") << Q_INT64_C(-1250) << 2 << Q_INT64_C(-1300);
    QTest::newRow("2.5 at 0") << Q_INT64_C(25000) << 0 << Q_INT64_C(30000);
    QTest::newRow("-2.5 at 0") << Q_INT64_C(-25000) << 0 << Q_INT64_C(-30000);
    QTest::newRow("1.0049 at 2") << Q_INT64_C(10049) << 2 << Q_INT64_C(10000);
    QTest::newRow("1.2345 at 3") << Q_INT64_C(12345) << 3 << Q_INT64_C(12350);
    QTest::newRow("four is exact") << Q_INT64_C(12345) << 4 << Q_INT64_C(12345);
    // Decimals above four change nothing; the next row shows that decimals below zero act as zero,
    // so 1.5 becomes 2.
    QTest::newRow("more than four") << Q_INT64_C(12345) << 6 << Q_INT64_C(12345);
    QTest::newRow("below zero counts as zero") << Q_INT64_C(15000) << -1 << Q_INT64_C(20000);
}

void TestMoney::roundedTo()
{
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(qint64, expected);
    QCOMPARE(m(raw).roundedTo(decimals).raw(), expected);
}

// Each row names an operation on two parsed amounts. The exact result, rounded once to the given
// decimals, must equal the parsed expected text.
void TestMoney::exactRoundedOnce_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // A product with more decimals than an amount holds: rounded once from
    // the exact value, never first to four decimals (1.00495 -> 1.0050 -> 1.01).
    QTest::newRow("1.00495 at 2") << "2.0099" << "*" << "0.5" << 2 << "1.00";
    QTest::newRow("-1.00495 at 2") << "-2.0099" << "*" << "0.5" << 2 << "-1.00";
    QTest::newRow("1.00505 at 2") << "2.0101" << "*" << "0.5" << 2 << "1.01";
    QTest::newRow("1.00495 at 4") << "2.0099" << "*" << "0.5" << 4 << "1.0050";
    QTest::newRow("1.004949 at 4") << "1.0001" << "*" << "1.0048" << 4 << "1.0049";
    QTest::newRow("half of the smallest") << "0.0001" << "*" << "0.5" << 4 << "0.0001";
    QTest::newRow("negative half of the smallest") << "-0.0001" << "*" << "0.5" << 4 << "-0.0001";
    QTest::newRow("below half of the smallest") << "0.0001" << "*" << "0.4999" << 4 << "0.0000";
    // 1234.5678 * 0.015 is exactly 18.518517, which rounds to 18.52.
    QTest::newRow("interest 1.5%") << "1234.5678" << "*" << "0.015" << 2 << "18.52";
    // 1234.5678 * 0.0125 is exactly 15.4320975, which rounds to 15.43.
    QTest::newRow("interest 1.25%") << "1234.5678" << "*" << "0.0125" << 2 << "15.43";
    QTest::newRow("negative times negative") << "-2.5" << "*" << "-0.5" << 0 << "1";
    QTest::newRow("whole amounts") << "12" << "*" << "3" << 2 << "36.00";
    // Quotients: no finite decimal value at all.
    QTest::newRow("third") << "1" << "/" << "3" << 2 << "0.33";
    QTest::newRow("two thirds") << "2" << "/" << "3" << 2 << "0.67";
    QTest::newRow("negative two thirds") << "-2" << "/" << "3" << 2 << "-0.67";
    QTest::newRow("by a negative") << "2" << "/" << "-3" << 4 << "-0.6667";
    // 100 / 7 is 14.2857..., which rounds to 14.29.
    QTest::newRow("split of 100 in 7") << "100" << "/" << "7" << 2 << "14.29";
    QTest::newRow("half exactly") << "0.01" << "/" << "8" << 3 << "0.001";
    QTest::newRow("just below half") << "0.0049" << "/" << "1" << 2 << "0.00";
    // Sums keep exactness too.
    QTest::newRow("sum") << "0.125" << "+" << "0.0001" << 2 << "0.13";
    QTest::newRow("difference") << "0.125" << "-" << "0.0001" << 2 << "0.12";
    // Decimals outside 0..4.
    QTest::newRow("below 0 as 0") << "5" << "/" << "2" << -1 << "3";
    QTest::newRow("above 4 as 4") << "1" << "/" << "3" << 9 << "0.3333";
}

// Exact values come from times or dividedBy, or from converting an amount to data::Exact and
// adding or subtracting another amount. Only rounded turns the result back into Money.
void TestMoney::exactRoundedOnce()
{
    QFETCH(QString, a);
    QFETCH(QString, op);
    QFETCH(QString, b);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    const Money x = *Money::parse(a), y = *Money::parse(b), e = *Money::parse(expected);
    data::Exact v;
    if (op == QLatin1String("*")) v = x.times(y);
    else if (op == QLatin1String("/")) v = x.dividedBy(y);
    else if (op == QLatin1String("+")) v = data::Exact(x) + y;
    else v = data::Exact(x) - y;
    QCOMPARE(v.rounded(decimals), e);
}

void TestMoney::exactStaysExact()
{
    // Exact holds quotients without rounding them, so dividing by a number and then multiplying by
    // it restores the amount.
    const Money ten = Money::fromUnits(10);
    // A third of 10, times 3, is 10 again: nothing was rounded on the way.
    QCOMPARE((ten.dividedBy(Money::fromUnits(3)) * Money::fromUnits(3)).rounded(4), ten);
    // times(1, 3) is an exact third; at four decimals it is 3.3333, raw 33333.
    QCOMPARE(ten.times(1, 3).rounded(4), m(33333));
    QCOMPARE((ten.times(1, 3) * 3).rounded(4), ten);
    // Thirds of thirds, summed back.
    data::Exact sum;
    // Nine exact ninths of 10 sum back to 10, and the Exact comparison after the loop shows no
    // rounding crept in.
    for (int i = 0; i < 9; ++i) sum = sum + ten.times(1, 9);
    QCOMPARE(sum.rounded(4), ten);
    QVERIFY(sum == data::Exact(ten));
    // Days of interest: 1.5 % a month on 1,000.00 for 7 of 30 days.
    const Money principal = Money::fromUnits(1000);
    // 1000 * 0.015 is 15 per month, and 15 * 7 / 30 is exactly 3.5, shown at two decimals as 3.50.
    QCOMPARE((principal.times(*Money::parse("0.015")) * 7 / 30).rounded(2), *Money::parse("3.50"));
    // The largest amount passes through unchanged.
    QCOMPARE(data::Exact(m(kMax)).rounded(4), m(kMax));
    QCOMPARE(data::Exact(m(kMin)).rounded(4), m(kMin));
}

// A zero divisor throws domain_error. overflow_error is thrown when rounding back to Money leaves
// the raw range, or when the exact intermediate itself cannot be held.
void TestMoney::exactFailures()
{
    QVERIFY_THROWS_EXCEPTION(std::domain_error, m(10000).dividedBy(Money()));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, m(10000).times(1, 0));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, data::Exact(m(1)) / qint64(0));
    // Beyond the range when it becomes an amount again.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, m(kMax).times(m(20000)).rounded(4));
    // kMax at zero decimals rounds up past the raw range.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, data::Exact(m(kMax)).rounded(0));
    // Beyond what the fraction can hold on the way.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, m(kMax).times(m(kMax)).operator*(m(kMax)));
}

// Sorting uses Money's ordering over the raw count, and includes a duplicate and both range ends.
void TestMoney::ordering()
{
    QList<Money> list = {m(5), m(-10), m(0), m(kMax), m(kMin), m(5)};
    std::sort(list.begin(), list.end());
    QCOMPARE(list, (QList<Money>{m(kMin), m(-10), m(0), m(5), m(5), m(kMax)}));
    QVERIFY(m(1) > m(0));
    QVERIFY(m(-1) < m(0));
    QVERIFY(m(3) != m(4));
    // The three-way comparison yields strong_ordering, so equal amounts are interchangeable.
    QVERIFY((m(7) <=> m(7)) == std::strong_ordering::equal);
}

// Money must be registered as a Qt meta type, and QVariant equality must use Money's own
// comparison.
void TestMoney::variant()
{
    const Money a = m(-123456);
    const QVariant v = QVariant::fromValue(a);
    QCOMPARE(v.metaType(), QMetaType::fromType<Money>());
    QCOMPARE(v.value<Money>(), a);
    QVERIFY(v == QVariant::fromValue(m(-123456)));
    QVERIFY(v != QVariant::fromValue(m(123456)));
}

void TestMoney::manySmallAmountsSumExactly()
{
    // 100,000 typed amounts from 0.01 upwards with varied cents; the total
    // must equal the integer sum of cents, to the last unit.
    Money total;
    // Running total of integer cents, used as the reference result.
    qint64 cents = 0;
    for (int i = 0; i < 100000; ++i) {
        // The fixed formula makes the run repeatable; c ranges from 1 to 100003 cents, so at most
        // 1000.03 per amount.
        const qint64 c = 1 + (qint64(i) * 7919) % 100003;
        cents += c;
        // Writes c as whole units and a zero-padded two-digit cent part, e.g. c = 7920 gives
        // 79.20, so each text is valid input for parse.
        const QString text = QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
        const std::optional<Money> amount = Money::parse(text);
        QVERIFY(amount);
        total += *amount;
    }
    // One cent is 100 raw units, so the raw total must be exactly cents * 100.
    QCOMPARE(total.raw(), cents * 100);
    const QString expected = QStringLiteral("%1.%2")
                                 .arg(cents / 100)
                                 .arg(cents % 100, 2, 10, QLatin1Char('0'));
    // The two-decimal display must match the integer reference with no rounding drift.
    QCOMPARE(total.format(QStringLiteral("0.00")), expected);

    // and taken back out one by one it comes to zero exactly
    for (int i = 0; i < 100000; ++i)
        total -= m((1 + (qint64(i) * 7919) % 100003) * 100);
    // Subtracting the same 100,000 amounts, rebuilt from raw counts, must return exactly to the
    // zero of a default Money.
    QCOMPARE(total, Money());
}

QTEST_MAIN(TestMoney)
#include "tst_money.moc"
