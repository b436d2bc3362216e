// Exact two-decimal numbers: typed text, the shortest display, conversion from
// doubles and money, checked arithmetic, and a field of that type.
#include "platform/data/Dataset.h"
#include "platform/data/Hundredths.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using data::Hundredths;

namespace data {
// QTest calls this overload when a QCOMPARE of two Hundredths fails, so the failure shows both the
// display text and the raw count, for example "10.5 (raw 1050)". It has to sit in namespace data
// so that argument-dependent lookup finds it, and the buffer it returns is allocated by
// QTest::toString for the framework to free.
char *toString(const Hundredths &h)
{
    return QTest::toString(QStringLiteral("%1 (raw %2)").arg(h.toString()).arg(h.raw()));
}
}  // namespace data

class TestHundredths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void toString_data();
    void toString();
    void fromDouble_data();
    void fromDouble();
    void arithmeticIsExactAndChecked();
    void field_data();
    void field();
};

// Runs once before all tests, and the default locale it sets stays for every later test, field()
// included. Parsing and display are therefore checked under a locale whose decimal separator is a
// comma.
void TestHundredths::initTestCase()
{
    // A decimal comma locale must change nothing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// raw is the count of hundredths, so "10.5" maps to 1050. Refused rows carry raw 0, which parse()
// never compares.
void TestHundredths::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("whole") << "10" << true << Q_INT64_C(1000);
    QTest::newRow("one decimal") << "10.5" << true << Q_INT64_C(1050);
    QTest::newRow("two decimals") << "10.01" << true << Q_INT64_C(1001);
    QTest::newRow("negative") << "-0.25" << true << Q_INT64_C(-25);
    QTest::newRow("plus") << "+3" << true << Q_INT64_C(300);
    QTest::newRow("fraction only") << ".5" << true << Q_INT64_C(50);
    QTest::newRow("trailing point") << "7." << true << Q_INT64_C(700);
    QTest::newRow("blanks around") << " 12.3 \t" << true << Q_INT64_C(1230);
    // A third decimal is refused rather than rounded, unlike fromDouble, which rounds.
    QTest::newRow("three decimals") << "10.005" << false << Q_INT64_C(0);
    QTest::newRow("comma") << "10,5" << false << Q_INT64_C(0);
    QTest::newRow("empty") << "" << false << Q_INT64_C(0);
    QTest::newRow("point alone") << "." << false << Q_INT64_C(0);
    QTest::newRow("letters") << "1a" << false << Q_INT64_C(0);
    QTest::newRow("exponent") << "1e2" << false << Q_INT64_C(0);
    QTest::newRow("two signs") << "--1" << false << Q_INT64_C(0);
    // The largest qint64 is 9223372036854775807 hundredths, that is 92233720368547758.07, so this
    // text is one hundredth too many and must be refused.
    QTest::newRow("beyond the range") << "92233720368547758.08" << false << Q_INT64_C(0);
}

void TestHundredths::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    const auto h = Hundredths::parse(text);
    QCOMPARE(h.has_value(), ok);
    // raw is read only when the text was accepted, since an empty result holds no value to
    // dereference.
    if (ok) QCOMPARE(h->raw(), raw);
}

void TestHundredths::toString_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << Q_INT64_C(1100) << "11";
    QTest::newRow("tenths") << Q_INT64_C(1050) << "10.5";
    QTest::newRow("hundredths") << Q_INT64_C(1001) << "10.01";
    QTest::newRow("zero") << Q_INT64_C(0) << "0";
    // -50 gives "-0.5": the sign is kept although the whole part is zero, and the trailing zero of
    // the hundredths is dropped.
    QTest::newRow("negative fraction") << Q_INT64_C(-50) << "-0.5";
    // The smallest qint64 has no positive counterpart, so this row checks the full text of a value
    // whose negation would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92233720368547758.08";
}

void TestHundredths::toString()
{
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(Hundredths::fromRaw(raw).toString(), text);
}

void TestHundredths::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("two decimals") << 10.01 << true << Q_INT64_C(1001);
    // 0.1 + 0.2 is slightly above 0.3 as a double, and rounding to hundredths still gives 30.
    QTest::newRow("binary noise") << 0.1 + 0.2 << true << Q_INT64_C(30);
    // 0.125 times 100 is exactly 12.5, and a half goes away from zero, so it becomes 13 and the
    // negative row becomes -13.
    QTest::newRow("half away from zero") << 0.125 << true << Q_INT64_C(13);
    QTest::newRow("negative half") << -0.125 << true << Q_INT64_C(-13);
    // 10.004 times 100 is 1000.4, which rounds down to 1000.
    QTest::newRow("below half") << 10.004 << true << Q_INT64_C(1000);
    QTest::newRow("not a number") << std::nan("") << false << Q_INT64_C(0);
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << Q_INT64_C(0);
    // 1e17 times 100 is 1e19, past the qint64 maximum of about 9.22e18, so it is refused.
    QTest::newRow("beyond the range") << 1e17 << false << Q_INT64_C(0);
}

void TestHundredths::fromDouble()
{
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    const auto h = Hundredths::fromDouble(value);
    QCOMPARE(h.has_value(), ok);
    if (ok) QCOMPARE(h->raw(), raw);
}

void TestHundredths::arithmeticIsExactAndChecked()
{
    // A hundred steps of 0.01 from 10 land exactly on 11.
    Hundredths h = Hundredths::fromUnits(10);
    // The loop adds raw 1 a hundred times: 1000 + 100 = 1100, which equals fromUnits(11) with no
    // accumulated error.
    for (int i = 0; i < 100; ++i) h += Hundredths::fromRaw(1);
    QCOMPARE(h, Hundredths::fromUnits(11));
    QCOMPARE(Hundredths::fromUnits(12) - Hundredths::fromRaw(1), Hundredths::fromRaw(1199));
    QVERIFY(Hundredths::fromRaw(1001) > Hundredths::fromUnits(10));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                             Hundredths::fromRaw(std::numeric_limits<qint64>::max()) + Hundredths::fromRaw(1));
    // fromUnits scales by 100. The maximum divided by 10 is about 9.22e17, which times 100 leaves
    // the range, so it throws instead of wrapping.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Hundredths::fromUnits(std::numeric_limits<qint64>::max() / 10));
}

// A field of the type takes numbers, doubles, amounts and typed text, and shows the shortest form.
void TestHundredths::field_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole number") << QVariant(12) << true << "12";
    QTest::newRow("double") << QVariant(10.01) << true << "10.01";
    // An amount with digits beyond the hundredths is rounded to two decimals. The half at its end
    // goes up here, which gives 11.26.
    QTest::newRow("amount") << QVariant::fromValue(data::Money::fromRaw(112550)) << true << "11.26";
    QTest::newRow("typed") << QVariant(QStringLiteral("10.5")) << true << "10.5";
    // Blank text is accepted and leaves the field empty, shown as "". field() then skips the
    // read-back checks.
    QTest::newRow("typed blank") << QVariant(QStringLiteral("  ")) << true << "";
    QTest::newRow("three decimals") << QVariant(QStringLiteral("10.005")) << false << "";
    QTest::newRow("text") << QVariant(QStringLiteral("ten")) << false << "";
}

void TestHundredths::field()
{
    QFETCH(QVariant, input);
    QFETCH(bool, ok);
    QFETCH(QString, shown);
    // The field is added before open(), and a row is appended before any value is set.
    data::MemDataset ds;
    data::Field &order = ds.addField({QStringLiteral("Test_Order"), data::ColType::Hundredths});
    ds.open();
    ds.append();
    // A refused input must throw DbError of kind Conversion whose message names the field. If
    // setValue returns normally, QFAIL ends the row.
    if (!ok) {
        try {
            order.setValue(input);
            QFAIL("the value was taken");
        } catch (const data::DbError &e) {
            QCOMPARE(e.kind(), data::ErrorKind::Conversion);
            QVERIFY2(e.message().contains(QLatin1String("is not a valid number value for field 'Test_Order'")),
                     qPrintable(e.message()));
        }
        return;
    }
    order.setValue(input);
    QCOMPARE(order.asString(), shown);
    if (!shown.isEmpty()) {
        // Reading back must match parsing the shown text. For example, "10.01" gives raw 1001 and
        // the double 10.01.
        QCOMPARE(order.asHundredths(), *Hundredths::parse(shown));
        QCOMPARE(order.asFloat(), Hundredths::parse(shown)->toDouble());
    }
}

QTEST_GUILESS_MAIN(TestHundredths)

#include "tst_hundredths.moc"
