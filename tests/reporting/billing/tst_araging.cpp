// Aging, interest and statements on both engines: the month boundaries and
// captions, invoices on every boundary day placed in their columns, interest
// amounts rounded once with the minimum and the numbers it spends, one
// interest invoice per customer and date (also against the database's own
// index), aging and interest as one unit that a second desk cannot enter,
// and "AR - Invoices" and the statements printed and read back.
#include "core/ktApplCtrl.h"
#include "platform/data/Dates.h"
#include "reporting/billing/ARAging.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/ReportProcess.h"
#include "reporting/templates/QR_AcctRec1.h"
#include "reporting/templates/qrxStatement.h"
#include "samples/labs/DataModule_Lab1.h"
#include "tests/support/ReportText.h"
#include "tests/support/AccountsFixture.h"

#include <QProcess>

using accountsfixture::money;
using accountsfixture::World;
using reporttext::lineWith;

namespace {

// The as-of date most tests age on; by the "mid June" row its bounds run from c0 06/01/2026 back
// to p3 03/31/2026.
const QDate jun15(2026, 6, 15);

// A money column as "0.00"; "null" for no value.
QString amount(const QVariant &v)
{
    // Null stays "null" rather than "0.00", so an aging column that was cleared can be told apart
    // from one holding zero.
    return v.isNull() ? QStringLiteral("null") : data::Money::fromRaw(v.toLongLong()).format(QStringLiteral("0.00"));
}

}  // namespace

// Each test gets a fresh World from init, and cleanup takes it down again, so no rows, settings or
// hooks carry from one test to the next.
class TestARAging : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // Points into the World's program; it dangles once w is reset, which is why cleanup clears it.
    TQR_AcctRec1 *acctRec = nullptr;
    TqrxStatement *statement = nullptr;
    // Built on the World's accounts, reports and lab modules, so it must be destroyed before w.
    std::unique_ptr<TReportProcess> run;
    // Folder where the Print hook renders pages; init checks it was created before any test relies
    // on it.
    QTemporaryDir dir;
    // Progress lines from the report process, in order; the OnMemoClear hook empties it.
    QStringList memo;
    // QMap::insert replaces, so a second print under the same name keeps only the latest pages;
    // statementsPrinted relies on this when it counts B2's lone page.
    QMap<QString, QList<QStringList>> pages;  // by report name

    // The aging engine that run's selections own, so hooks set on it here (OnMemo, Print, Today)
    // also act when Process drives it within the same test.
    TARAging &aging() { return run->Selections().Aging(); }
    // The number the invoice counter will hand out next; tests compare it before and after a run
    // to count how many numbers were spent.
    int nextInvoiceNo() { return w->count(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = 'InvoiceNo'")); }
    // The interest invoices: "customer number date total balance" (the aging
    // columns are the next aging's).
    QStringList interestInvoices()
    {
        // One line per interest invoice, those of Type 'SI', in number order.
        QStringList out;
        QSqlQuery q = w->db().exec(QStringLiteral("SELECT Customer_code, Invoice_No, Date_Run, Total, Balance, Paid, "
                                                  "Date_Paid, Check_No, Comment FROM Invoices WHERE Type = 'SI' "
                                                  "ORDER BY Invoice_No"));
        while (q.next()) {
            // Paid, Date_Paid, Check_No and Comment (columns 5 to 8) must still be null on a new
            // interest invoice; each filled one adds a line, so the comparison fails and shows
            // which column.
            for (int i = 5; i <= 8; ++i)
                if (!q.value(i).isNull()) out << QStringLiteral("unexpected value in column %1").arg(i);
            // Customer, number, run date, total and balance, e.g. "A1 2001 06/15/2026 1.23 1.23".
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toString(), q.value(1).toString(), data::formatDate(q.value(2).toDate()),
                            amount(q.value(3)), amount(q.value(4)));
        }
        return out;
    }
    QString ages(int invoice)
    {
        // The four aging columns of one invoice, joined with spaces in the order AgeCurrent,
        // Age30, Age60, Age90.
        QSqlQuery q = w->db().exec(
            QStringLiteral("SELECT AgeCurrent, Age30, Age60, Age90 FROM Invoices WHERE Invoice_No = :n"), {{"n", invoice}});
        // A missing invoice gives a text no expectation matches instead of reading an empty query.
        if (!q.next()) return QStringLiteral("no invoice");
        return QStringList{amount(q.value(0)), amount(q.value(1)), amount(q.value(2)), amount(q.value(3))}.join(u' ');
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // A new database world per test, so invoice numbers, counters and settings start the same
        // each time.
        w = std::make_unique<World>();
        acctRec = &w->program->acctRecReport;
        statement = &w->program->statementReport;
        run = std::make_unique<TReportProcess>(*w->acct, *w->reports, w->program->labModule);
        memo.clear();
        pages.clear();
        // Progress lines go to memo, so tests can check the exact order of the report process's
        // steps.
        run->OnMemo = [this](const QString &line) { memo << line; };
        run->OnMemoClear = [this] { memo.clear(); };
        // Prints by rendering to text: the files are named after the report with spaces turned
        // into underscores, and Printed is returned so the process goes on as if paper came out.
        run->Print = [this](TReportTemplate &report, const QString &name) {
            pages.insert(name, reporttext::render(report, dir, QString(name).replace(u' ', u'_')));
            return int(TfrmPrintCtrl::Printed);
        };
    }
    void cleanup()
    {
        // Reverse order of building: the process first, then the raw pointers into the world, then
        // the world they refer to.
        run.reset();
        statement = nullptr;
        acctRec = nullptr;
        w.reset();
    }

    void monthBoundsAndCaptions_data();
    void monthBoundsAndCaptions();
    void agingOnEveryBoundaryDay();
    void interestAmounts_data();
    void interestAmounts();
    void interestOncePerCustomerAndDate();
    void databaseHoldsOneInterestInvoicePerDate();
    void agingAndInterestAreOneUnit();
    void twoDesksCannotAgeAtOnce();
    void statementDateConditionOnlyWithCutOff();
    void accountsReceivablePrinted();
    void statementsPrinted();
    void statementNotAddressedWhileCustomerEdited();
    void queriesReadOnlyOpenInvoices();
};

// ---- boundaries ----------------------------------------------------------------------------

void TestARAging::monthBoundsAndCaptions_data()
{
    QTest::addColumn<QDate>("asOf");
    // c0 is the first of the as-of month, p1 the day before it and c1 the first of that month, and
    // so on back to p3, the day before c2.
    QTest::addColumn<QStringList>("bounds");  // c0 p1 c1 p2 c2 p3
    // Caption30 and Caption60 are "first-last" of the two previous months; Caption90 is "prior to"
    // joined to c2 with no space.
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("mid June") << jun15
                              << QStringList{"06/01/2026", "05/31/2026", "05/01/2026", "04/30/2026", "04/01/2026", "03/31/2026"}
                              << QStringList{"05/01-05/31", "04/01-04/30", "prior to04/01"};
    // March 1 puts p1 on the end of February: 02/28 in a common year, and 02/29 in the leap-year
    // row below.
    QTest::newRow("first of March, common year")
        << QDate(2025, 3, 1)
        << QStringList{"03/01/2025", "02/28/2025", "02/01/2025", "01/31/2025", "01/01/2025", "12/31/2024"}
        << QStringList{"02/01-02/28", "01/01-01/31", "prior to01/01"};
    QTest::newRow("first of March, leap year")
        << QDate(2024, 3, 1)
        << QStringList{"03/01/2024", "02/29/2024", "02/01/2024", "01/31/2024", "01/01/2024", "12/31/2023"}
        << QStringList{"02/01-02/29", "01/01-01/31", "prior to01/01"};
    // The last day of a month still ages against the first of that month, and p1 crosses into the
    // previous year: c0 01/01/2026, p1 12/31/2025.
    QTest::newRow("last of January")
        << QDate(2026, 1, 31)
        << QStringList{"01/01/2026", "12/31/2025", "12/01/2025", "11/30/2025", "11/01/2025", "10/31/2025"}
        << QStringList{"12/01-12/31", "11/01-11/30", "prior to11/01"};
}

void TestARAging::monthBoundsAndCaptions()
{
    QFETCH(QDate, asOf);
    QFETCH(QStringList, bounds);
    QFETCH(QStringList, captions);
    // MonthBounds is static, so no database or run is involved here.
    const TARAging::Bounds b = TARAging::MonthBounds(asOf);
    QCOMPARE((QStringList{data::formatDate(b.c0), data::formatDate(b.p1), data::formatDate(b.c1), data::formatDate(b.p2),
                          data::formatDate(b.c2), data::formatDate(b.p3)}),
             bounds);
    // Each caption is built from the same Bounds, so a wrong bound shows up in both comparisons.
    QCOMPARE((QStringList{TARAging::Caption30(b), TARAging::Caption60(b), TARAging::Caption90(b)}), captions);
}

// ---- aging ---------------------------------------------------------------------------------

void TestARAging::agingOnEveryBoundaryDay()
{
    // One invoice of A1: its number, run date, balance as text for money(), and the four expected
    // aging columns.
    struct Case {
        int number;
        QDate run;
        const char *balance;
        const char *ages;  // AgeCurrent Age30 Age60 Age90
    };
    // Each day on or around a boundary, checked one by one: dates from c0 onward, even after the
    // as-of date, are current; p3 and anything older fall in Age90; a zero balance or no run date
    // leaves all four columns null.
    const QList<Case> cases{
        {1, QDate(2026, 6, 30), "10", "10.00 null null null"},      // after the as-of date: current
        {2, jun15, "11", "11.00 null null null"},                    // the as-of date
        {3, QDate(2026, 6, 1), "12", "12.00 null null null"},       // c0
        {4, QDate(2026, 5, 31), "13", "null 13.00 null null"},      // p1
        {5, QDate(2026, 5, 1), "14", "null 14.00 null null"},       // c1
        {6, QDate(2026, 4, 30), "15", "null null 15.00 null"},      // p2
        {7, QDate(2026, 4, 1), "16", "null null 16.00 null"},       // c2
        {8, QDate(2026, 3, 31), "17", "null null null 17.00"},      // p3: the oldest column takes its boundary day
        {9, QDate(2026, 3, 30), "18", "null null null 18.00"},
        {10, QDate(2009, 1, 2), "19", "null null null 19.00"},
        {11, QDate(2026, 5, 15), "-12", "null -12.00 null null"},   // a credit ages too
        {12, QDate(2026, 5, 15), "0", "null null null null"},       // closed: all four cleared
        {13, QDate(), "20", "null null null null"},                 // no run date
    };
    // Every invoice has a total of "20"; its balance is set on its own, and case 13, with an
    // invalid date, stores Date_Run as null.
    for (const Case &c : cases) {
        QVariantMap more{{"Balance", money(c.balance)}};
        if (!c.run.isValid()) more.insert("Date_Run", QVariant());
        w->invoice(c.number, QStringLiteral("A1"), c.run, "20", more);
    }
    // What an earlier run left is replaced.
    w->db().exec(QStringLiteral("UPDATE Invoices SET Age90 = 1, Age30 = 1")).finish();

    // Age also sets the captions of the AR report's aging columns, checked below against the June
    // 15 bounds.
    QVERIFY(aging().Age(jun15));
    for (const Case &c : cases) QCOMPARE(ages(c.number), QString::fromLatin1(c.ages));
    QCOMPARE(acctRec->qrl30->text, QStringLiteral("05/01-05/31"));
    QCOMPARE(acctRec->qrl60->text, QStringLiteral("04/01-04/30"));
    QCOMPARE(acctRec->qrl90->text, QStringLiteral("prior to04/01"));
}

// ---- interest ------------------------------------------------------------------------------

void TestARAging::interestAmounts_data()
{
    // "MM/dd/yyyy=amount" per invoice of A1; the amount goes to money() as the balance, while the
    // total is "0".
    QTest::addColumn<QStringList>("balances");  // A1's invoices: "run date=balance"
    QTest::addColumn<QString>("interest");      // empty: none invoiced
    // At the default rate 0.001: 1234.56 × 0.001 = 1.23456, which rounds to 1.23.
    QTest::newRow("1,234.56") << QStringList{"05/10/2026=1234.56"} << "1.23";
    // 99 × 0.001 = 0.099 rounds to 0.10, which equals the minimum of 0.10, so it is invoiced.
    QTest::newRow("99.00 reaches the minimum") << QStringList{"05/10/2026=99"} << "0.10";
    // 90 × 0.001 = 0.09, below the 0.10 minimum: no interest invoice is stored.
    QTest::newRow("90.00 stays below it") << QStringList{"05/10/2026=90"} << "";
    // 0.10495 rounded once; rounded to four decimals first it would give 0.11.
    QTest::newRow("104.95 rounded once") << QStringList{"04/10/2026=60", "01/10/2026=44.95"} << "0.10";
    // Only the 100 counts: the -12 credit is left out, and 06/10 is on or after c0 (06/01), so it
    // is current; 100 × 0.001 = 0.10.
    QTest::newRow("credits and current invoices do not count")
        << QStringList{"05/10/2026=100", "05/11/2026=-12", "06/10/2026=500"} << "0.10";
}

void TestARAging::interestAmounts()
{
    QFETCH(QStringList, balances);
    QFETCH(QString, interest);
    // A1's invoices are numbered 1001 upward, apart from B2's 2001.
    int number = 1000;
    for (const QString &b : balances) {
        const QStringList parts = b.split(u'=');
        w->invoice(++number, QStringLiteral("A1"), *data::parseDate(parts[0]), "0",
                   {{"Balance", money(parts[1].toLatin1().constData())}});
    }
    // B2 owes only a current amount, so B2 is not overdue and spends no number.
    w->invoice(2001, QStringLiteral("B2"), QDate(2026, 6, 1), "500");  // current only: no interest
    const int first = nextInvoiceNo();

    // An empty customer code charges every overdue customer.
    QVERIFY(aging().AgeAndCharge(jun15, QString()));
    // Every overdue customer takes a number, invoiced or not.
    QCOMPARE(nextInvoiceNo(), first + 1);
    // The interest invoice takes the counter's value from before the run, is dated the as-of date,
    // and has total and balance equal to the interest.
    const QStringList expected =
        interest.isEmpty() ? QStringList() : QStringList{QStringLiteral("A1 %1 06/15/2026 %2 %2").arg(first).arg(interest)};
    QCOMPARE(interestInvoices(), expected);
    // The new interest invoice is expected with its amount in Age30.
    if (!interest.isEmpty()) QCOMPARE(ages(first), QStringLiteral("null %1 null null").arg(interest));
    // The settings were made with their defaults.
    QCOMPARE(w->appl->ApplVar(TARAging::SettingRate), QStringLiteral("0.001"));
    QCOMPARE(w->appl->ApplVar(TARAging::SettingMinimum), QStringLiteral("0.10"));
}

void TestARAging::interestOncePerCustomerAndDate()
{
    // At 0.001, A1's 1234.56 gives 1.23 and B2's 200 gives 0.20.
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "1234.56");
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 5, 10), "200");

    // One customer's statements: only it is charged; the aging covers everyone.
    QVERIFY(aging().AgeAndCharge(jun15, QStringLiteral("B2")));
    QCOMPARE(ages(1001), QStringLiteral("null 1234.56 null null"));
    // Only B2 took a number, so the counter is one past B2's interest invoice.
    const int first = nextInvoiceNo() - 1;
    QCOMPARE(interestInvoices(), QStringList{QStringLiteral("B2 %1 06/15/2026 0.20 0.20").arg(first)});

    // The same date again, for everyone: B2 is skipped without spending a number.
    QVERIFY(aging().AgeAndCharge(jun15, QString()));
    QVERIFY(aging().AgeAndCharge(jun15, QString()));
    QCOMPARE(nextInvoiceNo(), first + 2);
    QCOMPARE(interestInvoices(), (QStringList{QStringLiteral("B2 %1 06/15/2026 0.20 0.20").arg(first),
                                              QStringLiteral("A1 %1 06/15/2026 1.23 1.23").arg(first + 1)}));

    // A month later: another interest invoice, on the balance and the earlier interest.
    QVERIFY(aging().AgeAndCharge(QDate(2026, 7, 15), QStringLiteral("A1")));
    QCOMPARE(interestInvoices().last(), QStringLiteral("A1 %1 07/15/2026 1.24 1.24").arg(first + 2));
}

// Inserts rows straight into the database, with no aging run, to check its unique index on Type
// 'SI' by customer and run date.
void TestARAging::databaseHoldsOneInterestInvoicePerDate()
{
    // Same customer and date but another type (2), another customer (3) and another date (4) are
    // all accepted.
    w->invoice(1, QStringLiteral("A1"), jun15, "1.00", {{"Type", "SI"}});
    w->invoice(2, QStringLiteral("A1"), jun15, "5.00", {{"Type", "I1"}});   // other invoices of the day are fine
    w->invoice(3, QStringLiteral("B2"), jun15, "1.00", {{"Type", "SI"}});
    w->invoice(4, QStringLiteral("A1"), QDate(2026, 7, 15), "1.00", {{"Type", "SI"}});
    try {
        // The fifth row repeats A1, June 15 and Type 'SI', so the insert must fail.
        w->invoice(5, QStringLiteral("A1"), jun15, "2.00", {{"Type", "SI"}});
        QFAIL("a second interest invoice for the same customer and date was stored");
    } catch (const data::DbError &e) {
        // The error must be a uniqueness violation, not some other database failure.
        QCOMPARE(e.kind(), data::ErrorKind::UniqueViolation);
    }
}

void TestARAging::agingAndInterestAreOneUnit()
{
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "1234.56");
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 5, 10), "200");
    // No invoice counter: the interest cannot be numbered.
    w->db().exec(QStringLiteral("DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo'")).finish();
    try {
        aging().AgeAndCharge(jun15, QString());
        QFAIL("interest charged without a number");
    } catch (const data::DbError &e) {
        // The run throws, naming the customer it stopped at.
        QCOMPARE(e.message(), QStringLiteral("No invoice number for the interest of customer A1: no interest was charged."));
    }
    // The key lookup's own message reached the user once before the run gave up.
    QCOMPARE(w->user->texts(), QStringList{"Could not find key :InvoiceNo (APP0901)"});
    // Nothing of the run stays: neither the aging nor any interest.
    QCOMPARE(ages(1001), QStringLiteral("null null null null"));
    QCOMPARE(interestInvoices(), QStringList());

    // A rate that is no amount refuses the run before anything changes.
    w->appl->ApplVarWithDefault(TARAging::SettingRate, QStringLiteral("0.001"));
    w->appl->UpdateApplVar(TARAging::SettingRate, QStringLiteral("one percent"));
    // The run throws before aging, so A1's columns are still all null.
    QVERIFY_THROWS_EXCEPTION(data::DbError, aging().AgeAndCharge(jun15, QString()));
    QCOMPARE(ages(1001), QStringLiteral("null null null null"));
    // A rate of 0 charges nothing but still ages.
    w->appl->UpdateApplVar(TARAging::SettingRate, QStringLiteral("0"));
    QVERIFY(aging().AgeAndCharge(jun15, QString()));
    QCOMPARE(ages(1001), QStringLiteral("null 1234.56 null null"));
    QCOMPARE(interestInvoices(), QStringList());
}

// A second connection with its own accounts module stands in for another desk running the aging at
// the same time.
void TestARAging::twoDesksCannotAgeAtOnce()
{
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "1234.56");
    // The other desk: a connection and accounts module of its own.
    std::unique_ptr<data::Db> otherDb = w->t->openAnother();
    TDMAcctAr otherAccounts(otherDb.get());
    TARAging other(otherAccounts);
    QStringList otherMemo;
    other.OnMemo = [&](const QString &line) { otherMemo << line; };

    // While this desk is between its aging and its interest, the other one tries.
    bool tried = false, otherRan = true;
    // The "Applying Interest" line comes after the aging and before the interest, so the other
    // desk tries to age while this run is still open.
    aging().OnMemo = [&](const QString &line) {
        if (line != QLatin1String("Applying Interest")) return;
        tried = true;
        otherRan = other.Age(QDate(2026, 7, 15));
    };
    // The other desk's Age returns false and shows BusyText both in its memo and to the user, each
    // once.
    QVERIFY(aging().AgeAndCharge(jun15, QString()));
    QVERIFY(tried);
    QVERIFY(!otherRan);
    QCOMPARE(otherMemo, QStringList{TARAging::BusyText});
    QCOMPARE(w->user->texts(), QStringList{TARAging::BusyText});
    // This desk's run stands whole; the other desk ages once it is done.
    QCOMPARE(ages(1001), QStringLiteral("null 1234.56 null null"));
    QCOMPARE(interestInvoices().size(), 1);
    QVERIFY(other.Age(QDate(2026, 7, 15)));
    // For July 15 the bounds are c1 06/01 and c2 05/01, so the May 10 invoice falls between c2 and
    // p2 and lands in Age60.
    QCOMPARE(ages(1001), QStringLiteral("null null 1234.56 null"));
}

// ---- the reports ---------------------------------------------------------------------------

void TestARAging::statementDateConditionOnlyWithCutOff()
{
    // With an empty criteria, StatementsSql adds no date condition and no parameters.
    TReportCriteria c;
    data::Params p;
    QVERIFY(!TARAging::StatementsSql(c, p).contains(QLatin1String(":invoicedate")));
    QVERIFY(p.isEmpty());
    // The statement date alone still adds no condition.
    c.InvoiceDate = jun15;  // the statement date only
    QVERIFY(!TARAging::StatementsSql(c, p).contains(QLatin1String(":invoicedate")));
    // Only a cut-off adds "Date_Run <= :invoicedate", and the parameter called invoicedate carries
    // the cut-off date, not the invoice date.
    c.CutOffDate = QDate(2026, 5, 20);
    QVERIFY(TARAging::StatementsSql(c, p).contains(QLatin1String("Date_Run <= :invoicedate")));
    QCOMPARE(p, (data::Params{{"invoicedate", QDate(2026, 5, 20)}}));

    // Aged as of June 15, printed with a cut-off of May 20: the later May invoice stays off.
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "30");
    w->invoice(1002, QStringLiteral("A1"), QDate(2026, 5, 25), "40");
    w->invoice(1003, QStringLiteral("A1"), QDate(2026, 6, 2), "50", {{"Type", "SI"}});
    w->invoice(1004, QStringLiteral("A1"), QDate(2026, 6, 3), "50", {{"Type", "SI"}, {"Balance", money("0")}});
    QVERIFY(aging().Age(jun15));
    QStringList rows;
    // The Print hook reads the statement query's invoice numbers while the report is printing; by
    // the time PrintARStatements returns, that query is closed.
    aging().Print = [&](TReportTemplate &, const QString &) {
        rows = World::column(*w->acct->Query_Invoice, QStringLiteral("Invoice_No"));
        return int(TfrmPrintCtrl::Printed);
    };
    aging().PrintARStatements(c);
    QCOMPARE(rows, (QStringList{"1001", "1003"}));
    QVERIFY(!w->acct->Query_Invoice->active());
    // Without a cut-off, 1002 is listed too.
    c.CutOffDate = QDate();
    aging().PrintARStatements(c);
    QCOMPARE(rows, (QStringList{"1001", "1002", "1003"}));
    // No Invoice Date: the statements are dated the working date.
    aging().Today = [] { return QDate(2026, 6, 20); };
    c.InvoiceDate = QDate();
    aging().PrintARStatements(c);
    QCOMPARE(statement->qrlStatementDate->text, QStringLiteral("06/20/26"));
}

void TestARAging::accountsReceivablePrinted()
{
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "1234.56");
    w->invoice(1002, QStringLiteral("A1"), QDate(2026, 6, 10), "50");
    // 1003 is after the invoice date and 1005 is fully paid; neither may appear.
    w->invoice(1003, QStringLiteral("A1"), QDate(2026, 6, 16), "70");   // after the invoice date
    w->invoice(1004, QStringLiteral("B2"), QDate(2026, 3, 31), "99");
    w->invoice(1005, QStringLiteral("B2"), QDate(2026, 4, 2), "10", {{"Balance", money("0")}});
    TReportCriteria c;
    c.InvoiceDate = jun15;
    run->Process(Rpt8ARInvoices, c);
    // Unlike the statements, "AR - Invoices" runs no aging or interest step; the memo starts with
    // the report's name.
    QCOMPARE(memo, (QStringList{Rpt8ARInvoices, "Getting Data", "Ready to Print", "Report Complete"}));
    QCOMPARE(pages.keys(), QStringList{Rpt8ARInvoices});
    const QStringList &p = pages[Rpt8ARInvoices].at(0);
    QVERIFY(!lineWith(p, {"Billed on or before 06/15/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"Total Due", "Balance Due", "Payment Date", "05/01-05/31", "04/01-04/30", "prior to04/01"}).isEmpty());
    // Each row reads run date, number, total and balance.
    QCOMPARE(lineWith(p, {"1001"}), QStringLiteral("05/10/2026 1001 1,234.56 1,234.56"));
    QCOMPARE(lineWith(p, {"1002"}), QStringLiteral("06/10/2026 1002 50.00 50.00"));
    QCOMPARE(lineWith(p, {"1004"}), QStringLiteral("03/31/2026 1004 99.00 99.00"));
    QVERIFY(lineWith(p, {"1003"}).isEmpty());
    QVERIFY(lineWith(p, {"1005"}).isEmpty());
    // The query is closed again after printing.
    QVERIFY(!w->acct->Query_Invoice->active());
}

void TestARAging::statementsPrinted()
{
    // The owner's name heads each statement and the phone appears as "Voice:".
    w->db().exec(QStringLiteral("UPDATE Owner SET OwnerBusName = 'Velmora Water Laboratory', OwnerPhone = '503-555-0100'"))
        .finish();
    // The footer is stored with CRLF between its lines; each line ends up on its own line at the
    // foot of the page.
    w->db().exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'Statement Footer'"),
                 {{"m", QStringLiteral("Payment is due within 30 days.\r\nThank you for your business.")}})
        .finish();
    w->customer(QStringLiteral("A1"));
    // A1 gets a type 2 address before a type 1; B2 has only type 2 and C3 only type 1.
    w->address(QStringLiteral("A1"), QStringLiteral("2"));
    w->address(QStringLiteral("A1"), QStringLiteral("1"));
    w->customer(QStringLiteral("B2"));
    w->address(QStringLiteral("B2"), QStringLiteral("2"));
    w->customer(QStringLiteral("C3"));
    w->address(QStringLiteral("C3"), QStringLiteral("1"));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "1234.56");
    w->invoice(1002, QStringLiteral("A1"), QDate(2026, 3, 31), "100");
    w->invoice(1003, QStringLiteral("A1"), QDate(2026, 6, 5), "50");     // current: not on the statement
    w->invoice(1004, QStringLiteral("B2"), QDate(2026, 4, 10), "99");
    w->invoice(1005, QStringLiteral("C3"), QDate(2026, 6, 1), "500");    // current only: no page
    // Interest invoices are numbered from 2001.
    w->db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 2001 WHERE KeyFieldName = 'InvoiceNo'")).finish();
    const int first = nextInvoiceNo();

    TReportCriteria c;
    // The aging and interest are dated the cut-off (06/15), while the statements carry the invoice
    // date 06/16.
    c.CutOffDate = jun15;
    c.InvoiceDate = QDate(2026, 6, 16);
    run->Process(Rpt9Statements, c);
    QCOMPARE(memo, (QStringList{"Doing Aging", "Applying Interest", Rpt9Statements, "Getting Data", "Ready to Print",
                                "Report Complete"}));
    const QList<QStringList> &p = pages[Rpt9Statements];
    // C3 owes only a current amount and gets no page.
    QCOMPARE(p.size(), 2);  // one page per customer

    const QStringList &a = p[0];
    QCOMPARE(a.first(), QStringLiteral("Velmora Water Laboratory"));
    QVERIFY(a.contains(QStringLiteral("STATEMENT")));
    QVERIFY(!lineWith(a, {"Voice: 503-555-0100"}).isEmpty());
    QVERIFY(!lineWith(a, {"Statement Date", "06/16/26"}).isEmpty());
    // The first address in address-type order: the site address.
    QVERIFY(!lineWith(a, {"TO:", "A1 Site", "A1"}).isEmpty());
    QVERIFY(!lineWith(a, {"10 Main St"}).isEmpty());
    QVERIFY(!lineWith(a, {"Salem, OR 97301"}).isEmpty());
    QVERIFY(lineWith(a, {"A1 Billing"}).isEmpty());
    QVERIFY(!lineWith(a, {"Outstanding Invoices Due"}).isEmpty());
    QVERIFY(!lineWith(a, {"Date", "Invoice Number", "Amount"}).isEmpty());
    // The invoices in number order, the interest on 1,334.56 last.
    const qsizetype rows = a.indexOf(QStringLiteral("Date Invoice Number Amount")) + 1;
    // A1's overdue 1234.56 + 100 = 1334.56 gives 1.33 interest; the total due is 1234.56 + 100 +
    // 1.33 = 1335.89.
    QCOMPARE(a.mid(rows, 4), (QStringList{"05/10/2026 1001 1,234.56 A1", "03/31/2026 1002 100.00 A1",
                                          QStringLiteral("06/15/2026 %1 1.33 A1").arg(first), "TOTAL DUE $1,335.89"}));
    QVERIFY(lineWith(a, {"1003"}).isEmpty());
    QCOMPARE(a.mid(a.size() - 2), (QStringList{"Payment is due within 30 days.", "Thank you for your business."}));

    const QStringList &b = p[1];
    QVERIFY(!lineWith(b, {"TO:", "B2 Billing", "B2"}).isEmpty());
    // B2's 99 gives 0.099, which rounds to the 0.10 minimum: 99.10 in all.
    QCOMPARE(lineWith(b, {"1004"}), QStringLiteral("04/10/2026 1004 99.00 B2"));
    QCOMPARE(lineWith(b, {"06/15/2026"}), QStringLiteral("06/15/2026 %1 0.10 B2").arg(first + 1));
    QCOMPARE(lineWith(b, {"TOTAL DUE"}), QStringLiteral("TOTAL DUE $99.10"));  // reset after each customer
    QCOMPARE(b.last(), QStringLiteral("Thank you for your business."));

    // One customer's statement, run again for the date: no more interest, its page alone.
    c.CustCode = QStringLiteral("B2");
    // The second run finds B2 already charged for June 15, so the count of interest invoices stays
    // at two.
    run->Process(Rpt9Statements, c);
    QCOMPARE(pages[Rpt9Statements].size(), 1);
    QCOMPARE(lineWith(pages[Rpt9Statements][0], {"TOTAL DUE"}), QStringLiteral("TOTAL DUE $99.10"));
    QCOMPARE(interestInvoices().size(), 2);

    // A look at the layout (VELMORA_STATEMENT_PNG names a folder).
    if (const QByteArray png = qgetenv("VELMORA_STATEMENT_PNG"); !png.isEmpty()) {
        c.CustCode.clear();
        pages.clear();
        run->Print = [&](TReportTemplate &report, const QString &) {
            const QString pdf = QString::fromLocal8Bit(png) + QStringLiteral("/statement.pdf");
            report::exportPdf(report, pdf);
            QProcess::execute(QStringLiteral("pdftoppm"), {"-png", "-r", "60", pdf, QString::fromLocal8Bit(png) + "/statement"});
            return int(TfrmPrintCtrl::Printed);
        };
        run->Process(Rpt9Statements, c);
    }
}

void TestARAging::statementNotAddressedWhileCustomerEdited()
{
    w->customer(QStringLiteral("A1"));
    w->address(QStringLiteral("A1"), QStringLiteral("1"));
    w->customer(QStringLiteral("B2"));
    w->address(QStringLiteral("B2"), QStringLiteral("1"));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 5, 10), "40");
    QVERIFY(aging().Age(jun15));
    // The customer window edits B2.
    w->cust->Sync_Customer(QStringLiteral("B2"));
    w->cust->Query_Customer->edit();
    QString refused;
    // prepare is where addressing happens; the hook catches the refusal and reports NotPrinted.
    aging().Print = [&](TReportTemplate &report, const QString &) {
        try {
            report.prepare();
        } catch (const report::Error &e) {
            refused = e.message();
        }
        return int(TfrmPrintCtrl::NotPrinted);
    };
    aging().PrintARStatements(TReportCriteria{});
    // The message names A1, the customer being addressed, though B2 is the one being edited.
    QCOMPARE(refused, QStringLiteral("The statement of customer A1 cannot be addressed while a customer is being edited. "
                                     "Save or cancel the customer window's changes, then print again."));
    // The edit stays as it was.
    QVERIFY(w->cust->Query_Customer->inWriteState());
    QCOMPARE(w->cust->Query_Customer->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("B2"));
    w->cust->Query_Customer->cancel();
}

void TestARAging::queriesReadOnlyOpenInvoices()
{
    // Years of paid invoices and a few open ones.
    w->db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                "INSERT INTO Invoices (Customer_code, Invoice_No, Total, Paid, Balance, Type) "
                                "SELECT 'C' || CAST(i % 500 AS VARCHAR(5)), i, 1000000, 1000000, 0, 'I1' FROM n"))
        .finish();
    w->db().exec(QStringLiteral("UPDATE Invoices SET Date_Run = :run"), {{"run", QDate(2015, 1, 1)}}).finish();
    // Twenty open invoices for A1, dated the 10th of months 2 to 6 and then 1 (1 + i % 6).
    for (int i = 1; i <= 20; ++i) w->invoice(30000 + i, QStringLiteral("A1"), QDate(2026, 1 + i % 6, 10), "50");
    QVERIFY(aging().Age(jun15));
    // Fresh statistics for the planner after the bulk insert and the aging.
    w->db().exec(QStringLiteral("ANALYZE Invoices")).finish();

    const auto plan = [this](QString sql, data::Params params) {
        // PostgreSQL's plan text is in column 0 and SQLite's EXPLAIN QUERY PLAN detail in column
        // 3.
        const bool pg = w->db().isPostgres();
        // PostgreSQL prepares no EXPLAIN: the test's own dates are written in.
        if (pg) {
            // Every parameter here is a date, written as an ISO literal in quotes.
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                sql.replace(u':' + it.key(), u'\'' + it.value().toDate().toString(Qt::ISODate) + u'\'');
            params.clear();
        }
        QSqlQuery q = w->db().exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, params);
        QStringList lines;
        while (q.next()) lines << q.value(pg ? 0 : 3).toString();
        return lines.join(u'\n');
    };
    const TARAging::Bounds b = TARAging::MonthBounds(jun15);
    const data::Params bounds{{"c0", b.c0}, {"c1", b.c1}, {"p1", b.p1}, {"c2", b.c2}, {"p2", b.p2}, {"p3", b.p3}};
    // This local shadows the aging() member for the rest of the test.
    const QStringList &aging = TARAging::AgingStatements();
    for (int i = 0; i < aging.size(); ++i) {
        data::Params p;
        // Each statement gets only the bounds it names, as ":key".
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it)
            if (aging[i].contains(u':' + it.key())) p.insert(it.key(), it.value());
        const QString text = plan(aging[i], p);
        // The first aging statement must use the invoices_aged index and every later one
        // invoices_open.
        QVERIFY2(text.contains(i == 0 ? QLatin1String("invoices_aged") : QLatin1String("invoices_open")), qPrintable(text));
    }
    TReportCriteria c;
    c.InvoiceDate = jun15;
    c.CutOffDate = jun15;
    data::Params overdue, list, statements;
    // The overdue, AR invoices and statements selections must all read through invoices_open.
    const QStringList selections{TARAging::OverdueSql(QString(), overdue), TARAging::ARInvoicesSql(c, list),
                                 TARAging::StatementsSql(c, statements)};
    const QList<data::Params> params{overdue, list, statements};
    for (int i = 0; i < selections.size(); ++i) {
        const QString text = plan(selections[i], params[i]);
        QVERIFY2(text.contains(QLatin1String("invoices_open")), qPrintable(text));
    }
}

VELMORA_DB_TEST_MAIN(TestARAging)
#include "tst_araging.moc"
