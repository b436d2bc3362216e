// Rounding, the system queries and the blank-row delete of ktUtil, on both engines.
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/os/Os.h"
#include "tests/support/Checks.h"
#include "tests/support/TestDb.h"

#include <QDir>

using testsupport::count;

using data::Money;

// Checks ktuSpreadRound against tables of decimal strings parsed as Money. Checks the
// temp-directory and OS-version queries against the os layer. Checks ktuCheckBlankRecord on a
// TestDb whose CustAdd rows are added per test.
class TestKtUtilRoutines : public QObject {
    Q_OBJECT

    // Made on first use: rounding and the system queries need no database.
    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<TdmXAppl> appl;

    // Builds the TestDb and the TdmXAppl on first call. appl only exists after db() has run, so a
    // test that uses appl->qTemp must call db() first; the blank-record tests do this through
    // addAddress.
    data::Db &db()
    {
        if (!t) {
            t = std::make_unique<testsupport::TestDb>();
            appl = std::make_unique<TdmXAppl>(t->db());
        }
        return t->db();
    }

    // Atype is always '1'. "add" is quoted because ADD is an SQL keyword. The blank-record test
    // counts a null QVariant as a NULL street and "" as an empty, non-NULL one.
    void addAddress(const QString &code, const QVariant &street)
    {
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, \"add\") VALUES (:c, '1', :a)"),
                     {{"c", code}, {"a", street}});
    }

private slots:
    // appl is reset before t because it was made from t's database. The next test starts with no
    // database until db() runs again.
    void cleanup()
    {
        appl.reset();
        t.reset();
    }

    // Halves round away from zero in both signs. For example, 0.125 at 2 gives 0.13, -0.125 gives
    // -0.13, and 2.5 at 0 gives 3.
    void spreadRound_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The cases the routine is known by.
        QTest::newRow("1.005 at 2") << 2 << "1.005" << "1.01";
        QTest::newRow("1.004 at 2") << 2 << "1.004" << "1.00";
        QTest::newRow("-2.675 at 2") << 2 << "-2.675" << "-2.68";
        QTest::newRow("0.125 at 2") << 2 << "0.125" << "0.13";
        QTest::newRow("-0.125 at 2") << 2 << "-0.125" << "-0.13";
        QTest::newRow("2.5 at 0") << 0 << "2.5" << "3";
        // Just below, at and above the half, both signs.
        QTest::newRow("0.0049 at 2") << 2 << "0.0049" << "0.00";
        QTest::newRow("0.0050 at 2") << 2 << "0.0050" << "0.01";
        QTest::newRow("0.0051 at 2") << 2 << "0.0051" << "0.01";
        // A negative value that rounds to nothing is expected as plain 0.00.
        QTest::newRow("-0.0049 at 2") << 2 << "-0.0049" << "0.00";
        QTest::newRow("-0.0050 at 2") << 2 << "-0.0050" << "-0.01";
        QTest::newRow("2.4999 at 0") << 0 << "2.4999" << "2";
        QTest::newRow("-2.5 at 0") << 0 << "-2.5" << "-3";
        QTest::newRow("-2.4999 at 0") << 0 << "-2.4999" << "-2";
        QTest::newRow("1.0005 at 3") << 3 << "1.0005" << "1.001";
        QTest::newRow("1.0004 at 3") << 3 << "1.0004" << "1.000";
        QTest::newRow("0.05 at 1") << 1 << "0.05" << "0.1";
        QTest::newRow("-0.05 at 1") << 1 << "-0.05" << "-0.1";
        // Large amounts keep every digit.
        QTest::newRow("large half") << 2 << "92233720368.125" << "92233720368.13";
        QTest::newRow("large negative half") << 2 << "-92233720368.125" << "-92233720368.13";
        // Nothing to round.
        QTest::newRow("zero") << 2 << "0" << "0.00";
        QTest::newRow("whole") << 2 << "17" << "17.00";
        // When decimals is at or above the value's own decimals, the value comes back unchanged.
        QTest::newRow("four decimals at 4") << 4 << "12.3456" << "12.3456";
        QTest::newRow("four decimals at 6") << 6 << "12.3456" << "12.3456";
        // A negative count of decimals is expected to act as 0, so 2.5 becomes 3.
        QTest::newRow("negative decimals as 0") << -1 << "2.5" << "3";
    }

    void spreadRound()
    {
        QFETCH(int, decimals);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const auto v = Money::parse(value), e = Money::parse(expected);
        // A typo in a table row fails here instead of dereferencing an empty parse.
        QVERIFY(v && e);
        QCOMPARE(ktuSpreadRound(decimals, *v), *e);
    }

    // A product or quotient is rounded once, from its exact value.
    void spreadRoundOfExactValues_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        // 2.0099 * 0.5 is exactly 1.00495. Rounded once at 2 it gives 1.00. Rounding first to
        // 1.0050 and then to 2 decimals would give 1.01.
        QTest::newRow("1.00495 at 2") << 2 << "2.0099" << "*" << "0.5" << "1.00";
        QTest::newRow("-1.00495 at 2") << 2 << "-2.0099" << "*" << "0.5" << "-1.00";
        QTest::newRow("1.00505 at 2") << 2 << "2.0101" << "*" << "0.5" << "1.01";
        // 1 / 8 is exactly 0.125, so the half rounds up to 0.13, as the parsed 0.125 does.
        QTest::newRow("0.125 as a quotient") << 2 << "1" << "/" << "8" << "0.13";
        QTest::newRow("-0.125 as a quotient") << 2 << "-1" << "/" << "8" << "-0.13";
        QTest::newRow("a third at 2") << 2 << "1" << "/" << "3" << "0.33";
        // Six decimals are expected to act as four here, so 1.00495 becomes 1.0050. Row "four
        // decimals at 6" shows a parsed Money keeps all four of its own decimals.
        QTest::newRow("1.00495 at 6 is at 4") << 6 << "2.0099" << "*" << "0.5" << "1.0050";
    }

    void spreadRoundOfExactValues()
    {
        QFETCH(int, decimals);
        QFETCH(QString, a);
        QFETCH(QString, op);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        const Money x = *Money::parse(a), y = *Money::parse(b);
        // Any op other than "*" divides. The Exact result goes straight to ktuSpreadRound with no
        // Money rounding in between.
        const data::Exact v = op == QLatin1String("*") ? x.times(y) : x.dividedBy(y);
        QCOMPARE(ktuSpreadRound(decimals, v), *Money::parse(expected));
    }

    void tempDirectory()
    {
        // "old" shows that the routine overwrites its out-parameter rather than appending to it.
        QString path = QStringLiteral("old");
        ktuGetTempDirectory(path);
        QCOMPARE(path, os::tempDir());
        QVERIFY(path.endsWith(QLatin1Char('/')));
        QVERIFY(QDir(path).exists());
    }

    void osVersion()
    {
        QString text;
        // The out-parameter must be filled, and with exactly what os::osVersion() gives.
        ktuGetOSVersion(text);
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, os::osVersion());
    }

    // Names in any case; a column that must be quoted on both engines.
    void checkBlankRecordDeletesNullRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Table and column names are matched whatever their case.
        QTest::newRow("as declared") << "CustAdd" << "add";
        QTest::newRow("other case") << "CUSTADD" << "ADD";
    }

    void checkBlankRecordDeletesNullRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // B and D hold NULL and C holds an empty string. Only A and C may survive, so an empty
        // text is not blank.
        addAddress("A", "1 Main St");
        addAddress("B", QVariant());
        addAddress("C", "");
        addAddress("D", QVariant());
        // appl exists here because addAddress already called db().
        ktuCheckBlankRecord(*appl->qTemp, table, column);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 2);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Customer_code IN ('A', 'C')"), 2);
        // The routine leaves the shared query closed after its delete.
        QVERIFY(!appl->qTemp->active());
    }

    // Names that are not in the schema never reach a statement.
    void checkBlankRecordRefusesUnknownNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("unknown table") << "NoSuchTable" << "add";
        QTest::newRow("unknown column") << "CustAdd" << "NoSuchColumn";
        // A table or column name carrying SQL must be refused as a whole name.
        QTest::newRow("statement in table") << "CustAdd WHERE 1=1; DELETE FROM Key; --" << "add";
        QTest::newRow("condition in column") << "CustAdd" << "Name IS NULL OR 1=1 OR Name";
        // A column already in quotes is refused too, so only bare names are accepted.
        QTest::newRow("quoted column") << "CustAdd" << "\"add\"";
    }

    void checkBlankRecordRefusesUnknownNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        addAddress("A", "1 Main St");
        addAddress("B", QVariant());
        // The Key count is taken before the call to show that no injected DELETE ran.
        const int keys = count(db(), "SELECT COUNT(*) FROM Key");
        try {
            ktuCheckBlankRecord(*appl->qTemp, table, column);
            QFAIL("no error");
        } catch (const data::DbError &e) {
            // Refusal is a DbError of kind UnknownName, raised before any statement runs.
            QCOMPARE(e.kind(), data::ErrorKind::UnknownName);
        }
        // B's NULL row is still there, so nothing was deleted when a name was refused.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 2);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Key"), keys);
    }
};

VELMORA_DB_TEST_MAIN(TestKtUtilRoutines)
#include "tst_ktutil_routines.moc"
