// The accounts data modules on both engines: the address-control string of
// the accounts module and the customer it leaves its queries on, the
// datasets' selections and how they follow their masters, route customers,
// the negative-balance correction, deleting a lab, the payment split's
// balance, the customer-code change's queries and the first chemistry test
// of a lab.
#include "core/ktApplCtrl.h"
#include "tests/support/AccountsFixture.h"

#include <QSqlQuery>
#include <QPushButton>

using accountsfixture::money;
using accountsfixture::World;
using data::Money;

// Each test runs against a fresh World that init builds and cleanup drops, so no rows, dataset
// positions or module state carry from one test, or from one data row, to the next; w is null
// outside that span.
class TestDmAcctAr : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // Valid only between init and cleanup, because it goes through w, which is reset after every
    // test.
    data::Db &db() { return w->db(); }

private slots:
    // QtTest calls init before every test function and before each data row of a data-driven one,
    // so each row starts from an empty World too.
    void init() { w = std::make_unique<World>(); }
    void cleanup() { w.reset(); }

    // QtTest pairs each X_data with X and runs X once per row added there, fetching the row's
    // values with QFETCH.
    void addressControlSync_data();
    void addressControlSync();
    void addressControlSyncFixesTheCustomer();
    void addressControlSyncSeesAnotherDesk();
    void prepCustomerRFollowsAgain();

    void invoiceDatasetsFollowTheInvoice();
    void customerFollowsTheBillingSelection();
    void sumsAreExactMoney();
    void customerQueries();

    void isRouteCustomer();
    void correctNegInvoice_data();
    void correctNegInvoice();
    void correctNegInvoiceSaysSoWhenNothingMatched();
    void correctNegInvoiceFromTheSettingsWindow();
    void deleteLabTakesItsResultRows();
    void deleteLabOfAnotherCustomerDeletesNothing();
    void paymentSplitBalance();

    void changeCodeQueries();
    void labsOfAnInvoice();
    void getChemDesc();
};

// ---- address control -------------------------------------------------------------------------

void TestDmAcctAr::addressControlSync_data()
{
    // ccRpt is the customer's CCRpt code, each character of types adds one address of that type,
    // and expected is the four-character control string the sync must produce.
    QTest::addColumn<QString>("ccRpt");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("expected");
    QTest::newRow("site only") << "" << "1" << "1 1 ";
    QTest::newRow("site only, BB") << "BB" << "1" << "1 1 ";
    QTest::newRow("site and billing") << "" << "12" << "2 2 ";
    // A worked row: code CR with types 1 and 2 gives "212 ", where the same types without a code
    // give "2 2 ".
    QTest::newRow("CR as RS") << "CR" << "12" << "212 ";
    QTest::newRow("RS with admin") << "RS" << "13" << "313 ";
    QTest::newRow("AB, all three") << "AB" << "123" << "3 2 ";
    QTest::newRow("RA with billing only") << "RA" << "12" << "232 ";
    QTest::newRow("SR, all three") << "SR" << "123" << "1 2 ";
    QTest::newRow("other code") << "ZZ" << "13" << "3 3 ";
    // A customer with no address rows at all gets the same string as one with only a type 1
    // address.
    QTest::newRow("no address at all") << "" << "" << "1 1 ";
}

void TestDmAcctAr::addressControlSync()
{
    QFETCH(QString, ccRpt);
    QFETCH(QString, types);
    QFETCH(QString, expected);
    w->customer(QStringLiteral("K1"), ccRpt);
    for (QChar t : types) w->address(QStringLiteral("K1"), QString(t));
    // The global is seeded with a value no row expects, so the checks below prove the sync
    // overwrote it rather than leaving an earlier value in place.
    AddrControl = QStringLiteral("9999");

    w->acct->AddressControlSync(QStringLiteral("K1"));
    // The sync must leave the module's own copy and the global equal, and the global must stay
    // exactly four characters long.
    QCOMPARE(w->acct->AddrControlR(), expected);
    QCOMPARE(AddrControl, expected);
    QCOMPARE(AddrControl.size(), 4);
}

void TestDmAcctAr::addressControlSyncFixesTheCustomer()
{
    // Each customer gets its type 3 address before its type 1, so the expected order below shows
    // the sort is by type and not by insertion.
    for (const char *c : {"A1", "B2"}) {
        w->customer(QString::fromLatin1(c), {}, {{"WSName", QStringLiteral("System ") + QLatin1String(c)}});
        w->address(QString::fromLatin1(c), QStringLiteral("3"));
        w->address(QString::fromLatin1(c), QStringLiteral("1"));
    }
    w->invoice(1, QStringLiteral("A1"), QDate(2026, 3, 1), "10");
    w->invoice(2, QStringLiteral("B2"), QDate(2026, 3, 1), "20");
    TDMAcctAr &a = *w->acct;
    // The invoices are opened before the sync, so their cursor stands on A1 while the sync is
    // asked for B2.
    a.Query_Invoice->open();

    a.AddressControlSync(QStringLiteral("B2"));
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("WSName")).asString(), QStringLiteral("System B2"));
    // The customer's addresses in type order, the cursor on the first; CityStZip calculated.
    QCOMPARE(World::column(*a.Query_AddressR, QStringLiteral("Atype")), QStringList({"1", "3"}));
    // recNo counts from 1, so this is the first address of the sorted list.
    QCOMPARE(a.Query_AddressR->recNo(), 1);
    // The calculated field joins city, state and zip as "city, st  zip", with one space after the
    // comma and two before the zip.
    QCOMPARE(a.Query_AddressR->fieldByName(QStringLiteral("CityStZip")).asString(), QStringLiteral("Salem, OR  97301"));

    // Fixed: moving the invoices or the billing selection leaves them on B2.
    a.Query_Invoice->first();
    // Opening the billing selection over every lab would move a following customer dataset onto a
    // lab's customer; after the sync it must not.
    a.Query_BuildInv->setSql(QStringLiteral("SELECT * FROM Labs"));
    a.Query_BuildInv->open();
    QCOMPARE(a.Query_AddressR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("B2"));
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("B2"));
    // Closing and reopening the address dataset still lands on B2, so the fixed customer survives
    // a reopen and not only a cursor move.
    a.Query_AddressR->close();
    a.Query_AddressR->open();
    QCOMPARE(a.Query_AddressR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("B2"));
}

void TestDmAcctAr::addressControlSyncSeesAnotherDesk()
{
    w->customer(QStringLiteral("K1"));
    w->address(QStringLiteral("K1"), QStringLiteral("1"));
    w->acct->AddressControlSync(QStringLiteral("K1"));
    // The first sync reads K1 with its single type 1 address and no code.
    QCOMPARE(AddrControl, QStringLiteral("1 1 "));

    // Another desk gives the customer a billing address and the code "RS".
    auto other = w->t->openAnother();
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('K1', '2', 'K1 Billing')"));
    other->exec(QStringLiteral("UPDATE Customer SET CCRpt = 'RS' WHERE Customer_code = 'K1'"));

    // The second sync must reread both the customer's code and its addresses: RS with types 1 and
    // 2 gives "212 ", and the address dataset now holds both rows.
    w->acct->AddressControlSync(QStringLiteral("K1"));
    QCOMPARE(AddrControl, QStringLiteral("212 "));
    QCOMPARE(w->acct->Query_AddressR->recordCount(), 2);
}

void TestDmAcctAr::prepCustomerRFollowsAgain()
{
    for (const char *c : {"A1", "B2"}) {
        w->customer(QString::fromLatin1(c));
        w->address(QString::fromLatin1(c), QStringLiteral("1"));
    }
    w->invoice(1, QStringLiteral("A1"), QDate(2026, 3, 1), "10");
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"));
    TDMAcctAr &a = *w->acct;
    // Syncing to B2 fixes both customer datasets on B2 before PrepCustomerR undoes that.
    a.AddressControlSync(QStringLiteral("B2"));

    // PrepCustomerR closes both datasets and hands them back to their masters: reopened after the
    // invoices and the lab selection, they land on A1, the customer of the first invoice and of
    // lab L1, not on B2.
    a.PrepCustomerR();
    QVERIFY(!a.Query_AddressR->active());
    QVERIFY(!a.Query_CustomerR->active());
    a.Query_Invoice->open();
    a.Query_BuildInv->setSql(QStringLiteral("SELECT * FROM Labs"));
    a.Query_BuildInv->open();
    a.Query_AddressR->open();
    a.Query_CustomerR->open();
    QCOMPARE(a.Query_AddressR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("A1"));
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("A1"));
}

// ---- selections ----------------------------------------------------------------------------------

void TestDmAcctAr::invoiceDatasetsFollowTheInvoice()
{
    w->customer(QStringLiteral("B2"));
    w->customer(QStringLiteral("A1"));
    w->address(QStringLiteral("A1"), QStringLiteral("1"), {{"City_st", "Bend"}, {"St", "OR"}, {"Zip", "97701"}});
    w->address(QStringLiteral("B2"), QStringLiteral("2"));
    w->invoice(7, QStringLiteral("B2"), QDate(2026, 3, 1), "30");
    w->invoice(5, QStringLiteral("A1"), QDate(2026, 3, 1), "12.5");
    // A total of 0 leaves nothing owing, so invoice 6 is expected to drop out of the open-balance
    // list.
    w->invoice(6, QStringLiteral("A1"), QDate(2026, 3, 1), "0");   // paid up
    w->invoice(8, QStringLiteral("A1"), QDate(2026, 3, 1), "15");  // open
    // An explicit negative balance of -1 likewise keeps invoice 9 out of the list.
    w->invoice(9, QStringLiteral("A1"), QDate(2026, 3, 1), "9", {{"Balance", money("-1")}});
    w->lab(QStringLiteral("L2"), QStringLiteral("A1"), QStringLiteral("C"), {{"Invoice_no", 5}, {"Total_due", money("12.5")}, {"Po", "P7"}});
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"), {{"Invoice_no", 5}, {"Total_due", money("0")}});
    w->lab(QStringLiteral("L3"), QStringLiteral("B2"), QStringLiteral("M"), {{"Invoice_no", 7}});
    w->chem(QStringLiteral("L2"), "20", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
    w->chem(QStringLiteral("L2"), "10.5", QStringLiteral("PH"), QStringLiteral("pH"));
    w->h2o(QStringLiteral("L1"), QStringLiteral("Routine"));
    TDMAcctAr &a = *w->acct;

    // Open balances, by customer and number.
    a.Query_Invoice->open();
    // Only invoices with a balance above zero appear, sorted by customer code and then number:
    // A1's 5 and 8 before B2's 7, while 6 and 9 are left out.
    QCOMPARE(World::column(*a.Query_Invoice, QStringLiteral("Invoice_No")), QStringList({"5", "8", "7"}));
    // Money keeps four decimal places in its raw integer, so 12.5 is raw 125000.
    QCOMPARE(a.Query_Invoice->fieldByName(QStringLiteral("Total")).asMoney(), Money::fromRaw(125000));

    // The four detail datasets open against the current invoice, number 5 of A1, and the lab line
    // they follow.
    for (data::Dataset *d : {static_cast<data::Dataset *>(a.Query_LabLines), static_cast<data::Dataset *>(a.Query_AddressR),
                             static_cast<data::Dataset *>(a.Query_Chem), static_cast<data::Dataset *>(a.Query_H2o)})
        d->open();
    // Lab lines of invoice 5 come sorted by LabNo, L1 before L2, though L2 was inserted first; the
    // dataset carries nine fields.
    QCOMPARE(World::column(*a.Query_LabLines, QStringLiteral("LabNo")), QStringList({"L1", "L2"}));
    QCOMPARE(a.Query_LabLines->fieldCount(), 9);
    // The address dataset follows the invoice's customer, so it shows A1's Bend address.
    QCOMPARE(a.Query_AddressR->fieldByName(QStringLiteral("CityStZip")).asString(), QStringLiteral("Bend, OR  97701"));
    // Chemistry and water rows follow the current lab line, L1, which has a water row but no
    // chemistry rows.
    QVERIFY(a.Query_Chem->isEmpty());
    QCOMPARE(a.Query_H2o->fieldByName(QStringLiteral("Type_of_sample")).asString(), QStringLiteral("Routine"));

    a.Query_LabLines->next();  // L2: its chemistry rows in test order
    // L2's chemistry rows come ordered by the value given second to chem, 10.5 before 20, not by
    // insertion or by Test_code.
    QCOMPARE(World::column(*a.Query_Chem, QStringLiteral("Test_code")), QStringList({"PH", "NO3"}));
    QVERIFY(a.Query_H2o->isEmpty());

    // Moving to the last invoice, 7 of B2, makes lab lines and addresses switch to that invoice
    // and customer.
    a.Query_Invoice->last();  // invoice 7 of B2
    QCOMPARE(World::column(*a.Query_LabLines, QStringLiteral("LabNo")), QStringList({"L3"}));
    QCOMPARE(World::column(*a.Query_AddressR, QStringLiteral("Atype")), QStringList({"2"}));
}

void TestDmAcctAr::customerFollowsTheBillingSelection()
{
    w->customer(QStringLiteral("A1"), {}, {{"WSName", "Alpha"}});
    w->customer(QStringLiteral("B2"), {}, {{"WSName", "Beta"}});
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"));
    w->lab(QStringLiteral("L2"), QStringLiteral("B2"), QStringLiteral("M"));
    TDMAcctAr &a = *w->acct;
    a.Query_BuildInv->open();
    // With two labs on file, the selection's default statement still returns no row.
    QVERIFY(a.Query_BuildInv->isEmpty());  // the default selection finds no lab
    a.Query_BuildInv->setSql(QStringLiteral("SELECT * FROM Labs ORDER BY LabNo"));
    a.Query_BuildInv->open();
    // The customer dataset follows the selection's current lab: L1 belongs to A1, whose WSName is
    // Alpha, and the next lab L2 gives Beta.
    a.Query_CustomerR->open();
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("WSName")).asString(), QStringLiteral("Alpha"));
    a.Query_BuildInv->next();
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("WSName")).asString(), QStringLiteral("Beta"));

    // Live: a lab's invoice number is written through the selection.
    a.Query_BuildInv->edit();
    a.Query_BuildInv->fieldByName(QStringLiteral("Invoice_no")).setValue(41);
    a.Query_BuildInv->post();
    QCOMPARE(w->value(QStringLiteral("SELECT Invoice_no FROM Labs WHERE LabNo = 'L2'")).toInt(), 41);
}

void TestDmAcctAr::sumsAreExactMoney()
{
    w->customer(QStringLiteral("A1"));
    w->customer(QStringLiteral("B2"));
    const char *balances[] = {"12.50", "30.00", "7.25"};
    int i = 0;
    for (const char *b : balances)
        w->lab(QStringLiteral("L%1").arg(++i), QStringLiteral("A1"), QStringLiteral("C"),
               {{"Invoice_no", 100}, {"Balance", money(b)}});
    // L9's balance of 0.0001 is the smallest amount Money holds, raw 1; L8's invoice 102 lies
    // outside the range queried below.
    w->lab(QStringLiteral("L9"), QStringLiteral("B2"), QStringLiteral("C"), {{"Invoice_no", 101}, {"Balance", money("0.0001")}});
    w->lab(QStringLiteral("L8"), QStringLiteral("B2"), QStringLiteral("C"), {{"Invoice_no", 102}, {"Balance", money("5")}});
    w->lab(QStringLiteral("L7"), QStringLiteral("B2"), QStringLiteral("C"), {{"Invoice_no", 0}, {"Balance", money("5")}});
    TDMAcctAr &a = *w->acct;
    // A lab numbered 0 is not invoiced: it is on no invoice and in no sum.
    a.Query_SumLabs->setParam(QStringLiteral("FirstInv"), 0);
    a.Query_SumLabs->setParam(QStringLiteral("LastInv"), 99);
    a.Query_SumLabs->open();
    QVERIFY(a.Query_SumLabs->isEmpty());
    // The lab lines of invoice 0 are likewise empty, though L7 carries that number.
    a.Query_LabLines->setParam(TDMAcctAr::ParamInvoiceNo, 0);
    a.Query_LabLines->open();
    QVERIFY(a.Query_LabLines->isEmpty());
    a.Query_SumLabs->close();
    a.Query_SumLabs->setParam(QStringLiteral("FirstInv"), 100);
    a.Query_SumLabs->setParam(QStringLiteral("LastInv"), 101);
    // Invoices 100 to 101 give one row per customer: A1's three labs add up to 12.50 + 30.00 +
    // 7.25 = 49.75 with no rounding drift.
    a.Query_SumLabs->open();
    QCOMPARE(a.Query_SumLabs->recordCount(), 2);
    QCOMPARE(a.Query_SumLabs->fieldByName(TDMAcctAr::SumOfBalance).asMoney(), *Money::parse(QStringLiteral("49.75")));
    a.Query_SumLabs->next();
    QCOMPARE(a.Query_SumLabs->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("B2"));
    // B2's row holds only L9's raw 1, since L8 sits on invoice 102.
    QCOMPARE(a.Query_SumLabs->fieldByName(TDMAcctAr::SumOfBalance).asMoney(), Money::fromRaw(1));

    // Balances of invoices aged 30 days and more, per customer.
    w->invoice(1, QStringLiteral("A1"), QDate(2026, 1, 1), "10.10", {{"Age30", money("10.10")}});
    w->invoice(2, QStringLiteral("A1"), QDate(2025, 1, 1), "0.05", {{"Age90", money("0.05")}});
    w->invoice(3, QStringLiteral("A1"), QDate(2026, 3, 1), "99", {{"AgeCurrent", money("99")}});
    w->invoice(4, QStringLiteral("B2"), QDate(2026, 1, 1), "-12", {{"Age30", money("-12")}});
    a.qStatementInt_->open();
    QCOMPARE(World::column(*a.qStatementInt_, QStringLiteral("Customer_code")), QStringList({"A1"}));
    // The statement sum for A1 is 10.10 + 0.05 = 10.15.
    QCOMPARE(a.qStatementInt_->fieldByName(TDMAcctAr::SumOfBalance).asMoney(), *Money::parse(QStringLiteral("10.15")));
}

void TestDmAcctAr::customerQueries()
{
    w->customer(QStringLiteral("A1"));
    w->customer(QStringLiteral("B2"));
    // Payments go to A1, B2, A1, so a query for A1 must count two.
    for (const char *c : {"A1", "B2", "A1"})
        w->insert(QStringLiteral("Payments"), {{"Customer_code", c}, {"Amount_paid", money("5")}});
    // The column name holds a '#', so it is quoted in the insert; reads use the bare name Lab#.
    w->insert(QStringLiteral("Credits"), {{"Customer_code", "A1"}, {"\"Lab#\"", "L1"}});
    w->lab(QStringLiteral("L2"), QStringLiteral("A1"), QStringLiteral("C"));
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"));
    w->lab(QStringLiteral("L3"), QStringLiteral("B2"), QStringLiteral("M"));
    TDMAcctAr &a = *w->acct;
    a.Query_Payment->setParam(QStringLiteral("Customer_Code"), QStringLiteral("A1"));
    a.Query_Payment->open();
    QCOMPARE(a.Query_Payment->recordCount(), 2);
    a.Query_Credit->setParam(QStringLiteral("Customer_Code"), QStringLiteral("A1"));
    a.Query_Credit->open();
    QCOMPARE(a.Query_Credit->fieldByName(QStringLiteral("Lab#")).asString(), QStringLiteral("L1"));
    a.qryLabHist->setParam(QStringLiteral("Customer_code"), QStringLiteral("A1"));
    a.qryLabHist->open();
    // Lab history for A1 comes sorted by LabNo, L1 before L2, though L2 was inserted first.
    QCOMPARE(World::column(*a.qryLabHist, QStringLiteral("LabNo")), QStringList({"L1", "L2"}));
}

// ---- operations -------------------------------------------------------------------------------------

void TestDmAcctAr::isRouteCustomer()
{
    w->customer(QStringLiteral("R1"));
    w->customer(QStringLiteral("N1"));
    // R1 stands on two routes, and one stop is enough for it to count as a route customer.
    w->routeStop(QStringLiteral("North"), QStringLiteral("R1"), 1);
    w->routeStop(QStringLiteral("South"), QStringLiteral("R1"), 4);
    QVERIFY(w->acct->isRouteCustomer(QStringLiteral("R1")));
    QVERIFY(!w->acct->isRouteCustomer(QStringLiteral("N1")));
    // The lookup matches the code's letter case: "r1" is not R1.
    QVERIFY(!w->acct->isRouteCustomer(QStringLiteral("r1")));
}

void TestDmAcctAr::correctNegInvoice_data()
{
    // daysAgo dates the invoice back from the injected today, balance is its starting balance and
    // after is the balance expected once the correction has run.
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("after");
    QTest::newRow("yesterday") << 1 << "-5.00" << "0.00";
    QTest::newRow("today") << 0 << "-0.01" << "0.00";
    // Corrections reach back 179 days; an invoice exactly 180 days old keeps its negative balance.
    QTest::newRow("179 days") << 179 << "-5.00" << "0.00";
    QTest::newRow("exactly 180 days") << 180 << "-5.00" << "-5.00";
    QTest::newRow("181 days") << 181 << "-5.00" << "-5.00";
    // Positive and zero balances are never changed, whatever the age.
    QTest::newRow("positive") << 1 << "5.00" << "5.00";
    QTest::newRow("zero") << 1 << "0.00" << "0.00";
}

void TestDmAcctAr::correctNegInvoice()
{
    QFETCH(int, daysAgo);
    QFETCH(QString, balance);
    QFETCH(QString, after);
    const QDate today(2026, 5, 20);
    // Today is replaced by a fixed date, so the day counts in the rows do not depend on the clock.
    w->acct->Today = [today] { return today; };
    const QVariant b = QVariant::fromValue(*Money::parse(balance));
    w->invoice(1, QStringLiteral("A1"), today.addDays(-daysAgo), "20",
               {{"Balance", b}, {"Paid", money("25")}, {"Age30", b}});

    w->acct->CorrectNegInvoice();
    // The completion message is shown once, whether or not a row matched.
    QCOMPARE(w->user->texts(), QStringList{QStringLiteral("Correct Negitive Invoices complete")});
    QSqlQuery q = db().exec(QStringLiteral("SELECT Balance, Paid, Total, Age30 FROM Invoices"));
    QVERIFY(q.next());
    // format prints two decimals, so a corrected balance reads "0.00".
    QCOMPARE(Money::fromRaw(q.value(0).toLongLong()).format(), after);
    QCOMPARE(Money::fromRaw(q.value(1).toLongLong()).format(), QStringLiteral("25.00"));
    QCOMPARE(Money::fromRaw(q.value(2).toLongLong()).format(), QStringLiteral("20.00"));
    QCOMPARE(Money::fromRaw(q.value(3).toLongLong()).format(), balance);
}

void TestDmAcctAr::correctNegInvoiceSaysSoWhenNothingMatched()
{
    // With no invoices at all the correction returns a count of 0 and still reports completion.
    QCOMPARE(w->acct->CorrectNegInvoice(), 0);
    QCOMPARE(w->user->lastText(), QStringLiteral("Correct Negitive Invoices complete"));
}

void TestDmAcctAr::correctNegInvoiceFromTheSettingsWindow()
{
    // Today is not replaced here, so the invoice is dated one day before the real clock, well
    // inside the correction window.
    const QDate today = QDate::currentDate();
    w->invoice(1, QStringLiteral("A1"), today.addDays(-1), "20", {{"Balance", money("-5")}});
    TfrmApplCtrl &settings = *w->program->applCtrl;  // wired to the accounts module as in the program
    const auto balance = [this] {
        return Money::fromRaw(w->value(QStringLiteral("SELECT Balance FROM Invoices")).toLongLong()).format();
    };

    // The scripted user answers Cancel to the next question: only the confirmation is shown and
    // the balance stays at -5.00.
    w->user->answer(ui::Seam::Button::Cancel);
    settings.btnCorrect->click();
    QCOMPARE(w->user->texts(), QStringList{QStringLiteral("Correct Negitive Invoice Balances")});
    QCOMPARE(balance(), QStringLiteral("-5.00"));

    // Clearing the recorded texts lets the second click's messages be checked on their own.
    w->user->clear();
    // Answered Yes, the button runs the correction and the completion message follows the
    // question.
    w->user->answer(ui::Seam::Button::Yes);
    settings.btnCorrect->click();
    QCOMPARE(w->user->texts(),
             QStringList({"Correct Negitive Invoice Balances", "Correct Negitive Invoices complete"}));
    QCOMPARE(balance(), QStringLiteral("0.00"));
}

void TestDmAcctAr::deleteLabTakesItsResultRows()
{
    w->customer(QStringLiteral("A1"));
    for (const char *lab : {"L1", "L2"}) {
        w->lab(QString::fromLatin1(lab), QStringLiteral("A1"), QStringLiteral("C"));
        w->chem(QString::fromLatin1(lab), "1", QStringLiteral("PH"), QStringLiteral("pH"));
        w->chem(QString::fromLatin1(lab), "2", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
        // These labs are chemistry labs, yet each also gets a water row, so the delete must remove
        // water rows whatever the lab's type.
        w->h2o(QString::fromLatin1(lab), QStringLiteral("Routine"));  // a stray row
    }
    // DeleteLab returns true and removes L1's rows from all three tables while L2's remain.
    QVERIFY(w->acct->DeleteLab(QStringLiteral("A1"), QStringLiteral("L1")));
    for (const char *table : {"Labs", "LabsChem", "LabsH2o"}) {
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LabNo = 'L1'").arg(QLatin1String(table))), 0);
        QVERIFY(w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LabNo = 'L2'").arg(QLatin1String(table))) > 0);
    }
    // Only L2's two chemistry rows are left.
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM LabsChem")), 2);
}

void TestDmAcctAr::deleteLabOfAnotherCustomerDeletesNothing()
{
    w->customer(QStringLiteral("A1"));
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("C"));
    w->chem(QStringLiteral("L1"), "1", QStringLiteral("PH"), QStringLiteral("pH"));
    // B2 does not own L1, so DeleteLab returns false and every table keeps its rows.
    QVERIFY(!w->acct->DeleteLab(QStringLiteral("B2"), QStringLiteral("L1")));
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs")), 1);
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM LabsChem")), 1);
}

void TestDmAcctAr::paymentSplitBalance()
{
    TDMAcctAr &a = *w->acct;
    int totals = 0;
    // The hook is called once per post, so the counter shows each post reached it.
    a.OnPaySplitPosted = [&totals] { ++totals; };
    data::TableDataset &split = *a.Table_PaymentSplit;
    split.open();
    split.append();
    split.fieldByName(QStringLiteral("Invoice_no")).setValue(QStringLiteral("1001"));
    split.fieldByName(QStringLiteral("Total_due")).setAsString(QStringLiteral("100.00"));
    split.fieldByName(QStringLiteral("Paid")).setAsString(QStringLiteral("40.00"));
    // Balance is Total_due less Paid: 100.00 - 40.00 = 60.00, and the row is stored in PayNew2s.
    split.post();
    QCOMPARE(totals, 1);
    QCOMPARE(Money::fromRaw(w->value(QStringLiteral("SELECT Balance FROM PayNew2s")).toLongLong()).format(),
             QStringLiteral("60.00"));

    // A later change of the paid amount moves the balance with it.
    split.edit();
    // Paid of 100.005 gives 100.00 - 100.005 = -0.005, raw -50 at four decimals; the posted record
    // carries that balance.
    split.fieldByName(QStringLiteral("Paid")).setAsString(QStringLiteral("100.005"));
    split.post();
    QCOMPARE(totals, 2);
    QCOMPARE(split.fieldByName(QStringLiteral("Balance")).asMoney(), Money::fromRaw(-50));
}

// ---- the other two modules -------------------------------------------------------------------------

void TestDmAcctAr::changeCodeQueries()
{
    w->customer(QStringLiteral("OLD"));
    w->customer(QStringLiteral("KEEP"));
    for (const char *c : {"OLD", "KEEP"}) {
        const QString code = QString::fromLatin1(c);
        w->lab(code + QStringLiteral("-1"), code, QStringLiteral("C"));
        w->chem(code + QStringLiteral("-1"), "1", QStringLiteral("PH"), QStringLiteral("pH"));
        w->lab(code + QStringLiteral("-2"), code, QStringLiteral("M"));
        w->h2o(code + QStringLiteral("-2"), QStringLiteral("Routine"));
        w->invoice(code == QLatin1String("OLD") ? 1 : 2, code, QDate(2026, 3, 1), "5");
        w->insert(QStringLiteral("Payments"), {{"Customer_code", code}});
        w->insert(QStringLiteral("Credits"), {{"Customer_code", code}});
    }
    // The customer window's rewrite: each query opened with the old code, row by row.
    TDM_ChangeCode &c = *w->change;
    // Each of the six queries is opened with the old code and must find rows, or the rewrite loop
    // would prove nothing.
    for (data::QueryDataset *q : {c.Query_LabLines, c.Query_H2o, c.Query_Chem, c.Query_Invoice, c.Query_Payx, c.Query_Credit}) {
        q->setParam(TDM_ChangeCode::ParamCustomer, QStringLiteral("OLD"));
        q->open();
        QVERIFY2(!q->isEmpty(), qPrintable(q->objectName()));
        // A row whose code has changed no longer matches the parameter, so reopening drops it; the
        // loop ends when the query comes back empty.
        while (!q->isEmpty()) {
            q->first();
            q->edit();
            q->fieldByName(QStringLiteral("Customer_code")).setValue(QStringLiteral("NEW"));
            q->post();
            q->close();
            q->open();
        }
    }
    // No table keeps OLD, each now holds NEW, and KEEP's rows are untouched.
    for (const char *table : {"Labs", "LabsH2o", "LabsChem", "Invoices", "Payments", "Credits"}) {
        const QString t = QString::fromLatin1(table);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Customer_code = 'OLD'").arg(t)), 0);
        QVERIFY2(w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Customer_code = 'NEW'").arg(t)) > 0, table);
        QVERIFY2(w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Customer_code = 'KEEP'").arg(t)) > 0, table);
    }
}

void TestDmAcctAr::labsOfAnInvoice()
{
    w->customer(QStringLiteral("A1"));
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("C"), {{"Invoice_no", 1001}});
    w->lab(QStringLiteral("L2"), QStringLiteral("A1"), QStringLiteral("C"), {{"Invoice_no", 1001}});
    w->lab(QStringLiteral("L3"), QStringLiteral("A1"), QStringLiteral("C"), {{"Invoice_no", 1002}});
    w->lab(QStringLiteral("L4"), QStringLiteral("A1"), QStringLiteral("C"), {{"Invoice_no", 0}});
    data::QueryDataset &q = *w->change->Query_LabInvoice;
    // Invoice 0 is no invoice: its labs are not invoiced.
    q.setParam(TDM_ChangeCode::ParamInvoice, 0);
    q.open();
    QVERIFY(q.isEmpty());
    q.close();
    // Invoice 1001 holds L1 and L2.
    q.setParam(TDM_ChangeCode::ParamInvoice, 1001);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    // The void: the labs lose their invoice number and can be billed again.
    while (!q.isEmpty()) {
        q.first();
        q.edit();
        q.fieldByName(QStringLiteral("Invoice_no")).clear();
        q.post();
        q.close();
        q.open();
    }
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NULL")), 2);
    // L3, on invoice 1002, keeps its number.
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no = 1002")), 1);
}

void TestDmAcctAr::getChemDesc()
{
    w->customer(QStringLiteral("A1"));
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("C"));
    w->lab(QStringLiteral("L2"), QStringLiteral("A1"), QStringLiteral("C"));
    w->chem(QStringLiteral("L1"), "30", QStringLiteral("CU"), QStringLiteral("Copper"));
    w->chem(QStringLiteral("L1"), "10.01", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
    w->chem(QStringLiteral("L1"), "10.1", QStringLiteral("PB"), QStringLiteral("Lead"));
    // desc starts with a value no test expects, to show getChemDesc overwrites it.
    QString desc = QStringLiteral("stale");
    w->reports->getChemDesc(QStringLiteral("L1"), desc);
    // Of L1's rows, 10.01 is the lowest value given second to chem, so its description, Nitrate,
    // is returned; the helper query is closed afterwards.
    QCOMPARE(desc, QStringLiteral("Nitrate"));
    QVERIFY(!w->reports->q1_->active());
    w->reports->getChemDesc(QStringLiteral("L2"), desc);
    // A lab with no chemistry rows sets desc to an empty string instead of keeping the previous
    // Nitrate.
    QCOMPARE(desc, QString());
}

VELMORA_DB_TEST_MAIN(TestDmAcctAr)
#include "tst_dmacctar.moc"
