// The account and billing lists on both engines, each rendered to PDF from
// the selection the reports window makes and read back: captions, columns,
// groups, sums and page numbers, and the first chemistry test shown for a
// chemistry lab where a microbiology lab shows its test or sample type.
#include "reporting/templates/QRInvoiceSum.h"
#include "reporting/templates/QR_AcctRec1.h"
#include "reporting/templates/QR_EOMBillable2.h"
#include "reporting/templates/qrxARWriteoff.h"
#include "reporting/templates/qrxCOM.h"
#include "reporting/templates/qrxDailyLog4.h"
#include "reporting/templates/qrxNotReported.h"
#include "tests/support/ReportText.h"
#include "tests/support/AccountsFixture.h"

using accountsfixture::money;
using accountsfixture::World;
using reporttext::lineWith;

// Each slot works on a fresh World from init. It adds customers, labs or invoices, then opens the
// template's dataset with the SQL and parameters the reports window would use. It renders the
// template to a PDF in dir and compares the lines read back from each page. A line is found with
// lineWith, which returns an empty string when no line holds all the given words.
class TestAccountLists : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // One temporary folder for the whole class. init only checks that it is valid, and every
    // render writes its PDF here under a name given by the slot.
    QTemporaryDir dir;

    // Gives a report's dataset its selection in three steps: the SQL, then each named parameter
    // from params, then open. An empty map opens the statement with no parameters bound.
    void open(data::QueryDataset &q, const QString &sql, const data::Params &params = {})
    {
        q.setSql(sql);
        // Parameters are bound by key, so their order in the map doesn't matter.
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.open();
    }
    // A chemistry lab whose first test is Nitrate, and microbiology labs of "Routine" samples.
    void chemLab(const QString &labNo, const QString &customer, QVariantMap more = {})
    {
        // Test type "C" marks the lab as chemistry. The lists print this letter in their type
        // column.
        w->lab(labNo, customer, QStringLiteral("C"), more);
        // Copper gets test order 20 and Nitrate gets 10. Nitrate is inserted second but comes
        // first by order, and the lists expect "Nitrate" for this lab.
        w->chem(labNo, "20", QStringLiteral("CU"), QStringLiteral("Copper"));
        w->chem(labNo, "10", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
    }
    void microLab(const QString &labNo, const QString &customer, QVariantMap more = {})
    {
        // Test type "M" marks the lab as microbiology.
        w->lab(labNo, customer, QStringLiteral("M"), more);
        // One water row with sample type Routine and test COLI. The EOM list prints the sample
        // type ("Routine"), while the daily log and not-reported lists print the test ("COLI").
        w->h2o(labNo, QStringLiteral("Routine"), QStringLiteral("COLI"));
    }

private slots:
    // Runs before every slot, so no rows from one slot reach the next.
    void init()
    {
        QVERIFY(dir.isValid());
        // A new World per slot gives each test its own modules and data.
        w = std::make_unique<World>();
    }
    // Drops the World after each slot so its modules are destroyed before the next init.
    void cleanup() { w.reset(); }

    void eomBillable();
    void dailyLog();
    void invoiceSummary();
    void accountsReceivable();
    void accountsReceivableOverPages();
    void comBillable();
    void notReported();
    void writeOff();
};

void TestAccountLists::eomBillable()
{
    w->customer(QStringLiteral("A1"));
    w->customer(QStringLiteral("B2"));
    // The three billable labs share these values, so their rows differ only in customer, lab
    // number, type and test or sample.
    const QVariantMap done{{"Total_due", money("25")}, {"Balance", money("25")}, {"Tech", "JS"},
                           {"Date_reported", QDate(2026, 3, 2)}, {"Billing_type", "EOM"}};
    chemLab(QStringLiteral("L1"), QStringLiteral("A1"), done);
    microLab(QStringLiteral("L2"), QStringLiteral("A1"), done);
    microLab(QStringLiteral("L3"), QStringLiteral("B2"), done);
    // L4 overrides Balance to 0, and the SQL's balance > 0 leaves it out of the list.
    microLab(QStringLiteral("L4"), QStringLiteral("B2"), {{"Balance", money("0")}});  // nothing to bill
    // The outer join gives a chemistry lab null test and sample columns. Ordering by customer and
    // then lab number fixes the row order the comparisons below rely on.
    open(*w->reports->Query_LabsByDate,
         QStringLiteral("SELECT l.*, h.test, h.type_of_sample FROM Labs l LEFT OUTER JOIN LabsH2o h ON h.labno = l.labno "
                        "WHERE l.invoice_no IS NULL AND l.balance > 0 ORDER BY l.Customer_code, l.Labno"));
    TQR_EOMBillable2 qr(*w->acct, *w->reports);
    // The header label prints whatever text the caller puts in it.
    qr.lblEOMBillable2_HeaderInfo->text = QStringLiteral("Date Received <= 03/31/2026");
    const auto pages = reporttext::render(qr, dir, QStringLiteral("eombillable"));
    // Three rows fit on one page.
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QVERIFY(!lineWith(p, {"EOM Billable", "Page 1"}).isEmpty());
    QVERIFY(!lineWith(p, {"Date Received <= 03/31/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"Customer Code", "Lab No", "Test Type/Desc", "Price", "Tech", "Date Reported"}).isEmpty());
    // Columns in order: customer, lab, type, the first chemistry test by order, price from
    // Total_due with two decimals, tech, date reported and billing type.
    QCOMPARE(lineWith(p, {"L1"}), QStringLiteral("A1 L1 C Nitrate 25.00 JS 03/02/2026 EOM"));
    QCOMPARE(lineWith(p, {"L2"}), QStringLiteral("A1 L2 M Routine 25.00 JS 03/02/2026 EOM"));
    QCOMPARE(lineWith(p, {"L3"}), QStringLiteral("B2 L3 M Routine 25.00 JS 03/02/2026 EOM"));
    // Nothing prints for L4 because the selection never held it.
    QVERIFY(lineWith(p, {"L4"}).isEmpty());
    // The closing marker must be the very last text on the page.
    QCOMPARE(p.last(), QStringLiteral("*** End of Report ***"));
    // The results of the accounts module followed the billing selection for the printout only.
    QCOMPARE(w->acct->Query_Chem->masterSource(), w->acct->DataSource_LabLines);
    QCOMPARE(w->acct->Query_H2o->masterSource(), w->acct->DataSource_LabLines);
    // Query_Chem is closed again once the printout is done.
    QVERIFY(!w->acct->Query_Chem->active());
}

void TestAccountLists::dailyLog()
{
    // The customers' own CC flags differ: A1 has No and B2 has Yes. The list prints the lab's flag
    // and then the customer's.
    w->customer(QStringLiteral("A1"), {}, {{"Cc_OSHD", "No"}});
    w->customer(QStringLiteral("B2"), {}, {{"Cc_OSHD", "Yes"}});
    const QDate may1(2026, 5, 1), may2(2026, 5, 2);
    // L1 is invoiced and partly paid. Its row shows the invoice and paid amount first, and a total
    // with a thousands separator: 1234.5 prints as "1,234.50".
    chemLab(QStringLiteral("L1"), QStringLiteral("A1"),
            {{"Date_received", may1}, {"Total_due", money("1234.5")}, {"Paid", money("12.5")}, {"Invoice_no", 1001},
             {"Cc_oshd", "Yes"}, {"Date_reported", QDate(2026, 5, 3)}});
    // An invoice number of 0 prints no invoice and no paid amount, the same as a lab with no
    // invoice.
    microLab(QStringLiteral("L2"), QStringLiteral("B2"), {{"Date_received", may1}, {"Total_due", money("15")}, {"Invoice_no", 0}});
    // Paid 0 without an invoice still prints ".00" in the paid column.
    microLab(QStringLiteral("L3"), QStringLiteral("B2"), {{"Date_received", may1}, {"Total_due", money("10.5")}, {"Paid", money("0")}});
    // L4 and L5 fall on the second date received, so they form the second group.
    microLab(QStringLiteral("L4"), QStringLiteral("A1"), {{"Date_received", may2}, {"Total_due", money("20")}, {"Paid", money("20")}});
    microLab(QStringLiteral("L5"), QStringLiteral("B2"), {{"Date_received", may2}, {"Total_due", money("30")}});
    // The range starts on the first date and ends two weeks later, so all five labs are selected.
    open(*w->reports->Query_LabsByDateDaily,
         QStringLiteral("SELECT l.Customer_code, l.LabNo, l.Date_received, l.Tech, l.Total_due, l.Paid, l.TestType, "
                        "l.date_reported, l.Invoice_no, l.Billing_type, l.date_paid, h.test, l.cc_oshd, "
                        "c.cc_oshd AS CustCC_oshd FROM Labs l LEFT OUTER JOIN LabsH2o h ON h.labno = l.labno "
                        "LEFT OUTER JOIN Customer c ON c.customer_code = l.customer_code "
                        "WHERE l.date_received >= :logdate AND l.date_received <= :enddate ORDER BY l.labno"),
         {{"logdate", may1}, {"enddate", QDate(2026, 5, 15)}});
    TqrxDailyLog4 qr(*w->reports);
    // The title label prints its text as given, next to the fixed "Daily Log Report" heading.
    qr.qrTitle1->text = QStringLiteral("Paid Labs");
    const auto pages = reporttext::render(qr, dir, QStringLiteral("dailylog"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QVERIFY(!lineWith(p, {"Daily Log Report"}).isEmpty());
    QVERIFY(!lineWith(p, {"Paid Labs"}).isEmpty());
    QVERIFY(!lineWith(p, {"Inv#/Paid", "Lab No", "Customer Code", "Test Type/Desc", "Total Due", "Lab/Cust CC_OSHD", "Date Rep"})
                 .isEmpty());
    // Reading the row left to right: invoice 1001, paid 12.50, lab, customer, type C, first
    // chemistry test, total 1,234.50, then the lab's flag "Yes", the customer's flag "No" and the
    // date reported.
    QCOMPARE(lineWith(p, {"L1"}), QStringLiteral("1001 12.50 L1 A1 C Nitrate 1,234.50 Yes No 05/03/2026"));
    QCOMPARE(lineWith(p, {"L2"}), QStringLiteral("L2 B2 M COLI 15.00 Yes"));  // invoice 0: not invoiced
    QCOMPARE(lineWith(p, {"L3"}), QStringLiteral(".00 L3 B2 M COLI 10.50 Yes"));  // nothing paid: the mask's first section
    // One footer per date received: the count and the sums of paid and total due.
    const QStringList footers = p.filter(QStringLiteral("Count of Labs for this Date"));
    // Worked sums for the first date: paid is 12.5 + 0 = 12.50, there are three labs, and total
    // due is 1234.5 + 15 + 10.5 = 1,260.00. For the second date: paid is 20, there are two labs,
    // and total due is 20 + 30 = 50.00.
    QCOMPARE(footers, QStringList({"12.50 Count of Labs for this Date 3 1,260.00",
                                   "20.00 Count of Labs for this Date 2 50.00"}));
    // The first date's footer prints before L4, the first lab of the second date.
    QVERIFY(p.indexOf(footers[0]) < p.indexOf(lineWith(p, {"L4"})));
}

void TestAccountLists::invoiceSummary()
{
    // Invoice 1001 is partly paid: its balance of 250 and its date paid print beside the total of
    // 1000.
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 2), "1000", {{"Balance", money("250")}, {"Date_Paid", QDate(2026, 3, 20)}});
    // With no overrides, 1002 prints its balance equal to its total and leaves date paid empty.
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 3, 5), "25.5");
    // 1003 was run after the end date, so the parameters leave it out.
    w->invoice(1003, QStringLiteral("B2"), QDate(2026, 4, 5), "99");
    open(*w->acct->Query_Invoice,
         QStringLiteral("SELECT * FROM Invoices WHERE date_run >= :StartDate AND date_run <= :EndDate ORDER BY Invoice_no"),
         {{"StartDate", QDate(2026, 3, 1)}, {"EndDate", QDate(2026, 3, 31)}});
    TQRInvoiceSum qr(*w->acct);
    // The range label is printed exactly as set.
    qr.QRLabel_Spec->text = QStringLiteral("03/01/2026 - 03/31/2026");
    const auto pages = reporttext::render(qr, dir, QStringLiteral("invoicesum"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QVERIFY(!lineWith(p, {"Invoice Summary", "Page", "1"}).isEmpty());
    QVERIFY(!lineWith(p, {"03/01/2026 - 03/31/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"Customer Code", "Invoice No", "Invoice Date", "Invoice Total", "Balance", "Date Paid"}).isEmpty());
    QCOMPARE(lineWith(p, {"1001"}), QStringLiteral("A1 1001 03/02/2026 1,000.00 250.00 03/20/2026"));
    QCOMPARE(lineWith(p, {"1002"}), QStringLiteral("B2 1002 03/05/2026 25.50 25.50"));
    QVERIFY(lineWith(p, {"1003"}).isEmpty());
    // Grand totals, the last text on the page: invoices 1000 + 25.5 = $1,025.50 and balances 250 +
    // 25.5 = $275.50.
    QCOMPARE(p.last(), QStringLiteral("$1,025.50 $275.50"));
}

void TestAccountLists::accountsReceivable()
{
    // Each open invoice puts its balance in one aging bucket: current, 30, 60 or 90 days.
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 6, 3), "100", {{"AgeCurrent", money("100")}});
    // Invoice 1002 is partly paid, so its row shows the payment date and a balance of 50 against
    // its total of 80.
    w->invoice(1002, QStringLiteral("A1"), QDate(2026, 5, 10), "80",
               {{"Balance", money("50")}, {"Paid", money("30")}, {"Date_Paid", QDate(2026, 6, 1)}, {"Age30", money("50")}});
    w->invoice(1003, QStringLiteral("B2"), QDate(2026, 4, 2), "25.5", {{"Age60", money("25.5")}});
    w->invoice(1004, QStringLiteral("B2"), QDate(2026, 1, 2), "1000", {{"Age90", money("1000")}});
    // Balance 0 is dropped by balance <> 0, so B2 has two rows.
    w->invoice(1005, QStringLiteral("B2"), QDate(2026, 1, 2), "70", {{"Balance", money("0")}});
    // Grouping by customer depends on the rows arriving ordered by Customer_Code.
    open(*w->acct->Query_Invoice,
         QStringLiteral("SELECT * FROM Invoices WHERE date_run <= :invoicedate AND balance <> 0 "
                        "ORDER BY Customer_Code, Invoice_No"),
         {{"invoicedate", QDate(2026, 6, 15)}});
    TQR_AcctRec1 qr(*w->acct);
    // The template's own title, checked before any render.
    QCOMPARE(qr.ReportTitle(), QStringLiteral("Account's Receivable"));
    qr.QRLabel_Criteria->text = QStringLiteral("Billed on or before 06/15/2026");
    // The three older aging captions come from the caller, which works out their date ranges.
    qr.qrl30->text = QStringLiteral("05/01-05/31");
    qr.qrl60->text = QStringLiteral("04/01-04/30");
    qr.qrl90->text = QStringLiteral("prior to03/31");
    const auto pages = reporttext::render(qr, dir, QStringLiteral("acctrec"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QVERIFY(!lineWith(p, {"Accounts Receivable"}).isEmpty());
    QVERIFY(!lineWith(p, {"Billed on or before 06/15/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"Total Due", "Balance Due", "Payment Date", "05/01-05/31", "04/01-04/30", "prior to03/31"})
                 .isEmpty());
    // Each group prints the customer code, its rows, and then its four bucket sums. The total line
    // is the sum of all balances, 100 + 50 + 25.5 + 1000 = 1,175.50, followed by the bucket
    // totals.
    const QStringList expected{
        "A1",
        "06/03/2026 1001 100.00 100.00",
        "05/10/2026 1002 80.00 06/01/2026 50.00",
        "$100.00 $50.00 $0.00 $0.00",
        "B2",
        "04/02/2026 1003 25.50 25.50",
        "01/02/2026 1004 1,000.00 1,000.00",
        "$0.00 $0.00 $25.50 $1,000.00",  // an empty zero section of a mask takes the first
        "Total: $1,175.50 $100.00 $50.00 $25.50 $1,000.00",
        "Page - 1",
    };
    // The A1 group header is the first line that is exactly "A1". The page heading and column
    // titles come before it, so the index must be above 0.
    const int first = p.indexOf(QStringLiteral("A1"));
    QVERIFY(first > 0);
    // Comparing everything from A1 to the end means no extra line may appear between the groups,
    // the total and the page line.
    QCOMPARE(p.mid(first), expected);
}

void TestAccountLists::accountsReceivableOverPages()
{
    // 70 open invoices of one customer and one of another: the heading on
    // every page, the group and the totals once, where the rows end.
    for (int i = 1; i <= 70; ++i)
        w->invoice(1000 + i, QStringLiteral("A1"), QDate(2026, 6, 1), "10", {{"AgeCurrent", money("10")}});
    // One 60-day invoice for a second customer, so a second group follows the 70 rows.
    w->invoice(2001, QStringLiteral("B2"), QDate(2026, 4, 2), "5", {{"Age60", money("5")}});
    // With no WHERE clause, every invoice is selected.
    open(*w->acct->Query_Invoice, QStringLiteral("SELECT * FROM Invoices ORDER BY Customer_Code, Invoice_No"));
    TQR_AcctRec1 qr(*w->acct);
    qr.QRLabel_Criteria->text = QStringLiteral("Billed on or before 06/15/2026");
    const auto pages = reporttext::render(qr, dir, QStringLiteral("acctrec-pages"));
    // 70 A1 rows plus B2 run onto exactly two pages.
    QCOMPARE(pages.size(), 2);
    int rows = 0;
    for (int i = 0; i < 2; ++i) {
        const QStringList &p = pages[i];
        QVERIFY(!lineWith(p, {"Accounts Receivable"}).isEmpty());
        QVERIFY(!lineWith(p, {"Billed on or before 06/15/2026"}).isEmpty());
        QVERIFY(!lineWith(p, {"Total Due", "Balance Due", "Payment Date"}).isEmpty());
        // Each page ends with its own page line: "Page - 1", then "Page - 2".
        QCOMPARE(p.last(), QStringLiteral("Page - %1").arg(i + 1));
        for (const QString &l : p)
            if (l.startsWith(QLatin1String("06/01/2026 1"))) ++rows;
    }
    // Every A1 invoice printed once across the two pages.
    QCOMPARE(rows, 70);
    // The grand total is printed only where the rows end, not on the first page.
    QVERIFY(lineWith(pages[0], {"Total:"}).isEmpty());
    // 70 × 10 = 700 appears twice: in A1's current-bucket sum and in the total line's current
    // bucket.
    QCOMPARE(pages[1].filter(QStringLiteral("$700.00")).size(), 2);  // A1's footer and the total
    // Balance total 700 + 5 = 705, then the buckets: current 700, 30-day 0, 60-day 5, 90-day 0.
    QCOMPARE(lineWith(pages[1], {"Total:"}), QStringLiteral("Total: $705.00 $700.00 $0.00 $5.00 $0.00"));
    QVERIFY(!lineWith(pages[1], {"B2"}).isEmpty());
}

void TestAccountLists::comBillable()
{
    microLab(QStringLiteral("L1"), QStringLiteral("A1"),
             {{"Billing_type", "COM"}, {"Balance", money("15")}, {"Date_reported", QDate(2026, 3, 2)}});
    microLab(QStringLiteral("L2"), QStringLiteral("B2"),
             {{"Billing_type", "COM"}, {"Balance", money("15")}, {"Date_reported", QDate(2026, 3, 4)}});
    // L3 has no date reported, so the SQL's date_reported IS NOT NULL leaves it out.
    microLab(QStringLiteral("L3"), QStringLiteral("B2"), {{"Billing_type", "COM"}, {"Balance", money("15")}});
    open(*w->reports->qCOMOut_,
         QStringLiteral("SELECT * FROM Labs WHERE invoice_no IS NULL AND billing_type = 'COM' AND balance > 0 "
                        "AND date_reported IS NOT NULL"));
    TqrxCOM qr(*w->reports);
    const auto pages = reporttext::render(qr, dir, QStringLiteral("com"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QVERIFY(!lineWith(p, {"COM Labs ready to bill"}).isEmpty());
    QVERIFY(!lineWith(p, {"LabNO", "Customer Code", "Test Type", "Date Reported"}).isEmpty());
    // The row prints lab, customer, type letter and date reported, in the order of the column
    // titles.
    QCOMPARE(lineWith(p, {"L1"}), QStringLiteral("L1 A1 M 03/02/2026"));
    QCOMPARE(lineWith(p, {"L2"}), QStringLiteral("L2 B2 M 03/04/2026"));
    QVERIFY(lineWith(p, {"L3"}).isEmpty());
}

void TestAccountLists::notReported()
{
    chemLab(QStringLiteral("L1"), QStringLiteral("A1"), {{"Date_received", QDate(2026, 3, 2)}});
    microLab(QStringLiteral("L2"), QStringLiteral("B2"), {{"Date_received", QDate(2026, 3, 3)}});
    // L3 already has a date reported, so the selection drops it.
    microLab(QStringLiteral("L3"), QStringLiteral("B2"), {{"Date_received", QDate(2026, 3, 3)}, {"Date_reported", QDate(2026, 3, 5)}});
    open(*w->reports->qNotReported_,
         QStringLiteral("SELECT h.test, l.Customer_code, l.LabNo, l.Date_received, l.Tech, l.Total_due, l.Paid, "
                        "l.TestType, l.date_reported, l.Invoice_no, l.Billing_type, l.date_paid, l.cc_oshd "
                        "FROM Labs l LEFT OUTER JOIN LabsH2o h ON h.labno = l.labno "
                        "WHERE l.date_reported IS NULL AND l.date_received IS NOT NULL ORDER BY l.LabNo"));
    TqrxNotReported qr(*w->reports);
    const auto pages = reporttext::render(qr, dir, QStringLiteral("notreported"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    // This list prints the same heading as the daily log.
    QVERIFY(!lineWith(p, {"Daily Log Report"}).isEmpty());
    QVERIFY(!lineWith(p, {"LabNo", "Rec'd Date", "Customer Code", "Test Type", "Test"}).isEmpty());
    // The chemistry lab shows its first test by order. The microbiology lab below shows its water
    // test, not its sample type.
    QCOMPARE(lineWith(p, {"L1"}), QStringLiteral("L1 03/02/2026 A1 C Nitrate"));
    QCOMPARE(lineWith(p, {"L2"}), QStringLiteral("L2 03/03/2026 B2 M COLI"));
    QVERIFY(lineWith(p, {"L3"}).isEmpty());
}

void TestAccountLists::writeOff()
{
    // The water-system names print beside the customer codes on the write-off list.
    w->customer(QStringLiteral("A1"), {}, {{"WSName", "Alpha Water"}});
    w->customer(QStringLiteral("B2"), {}, {{"WSName", "Beta Springs"}});
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 1), "12.34");
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 3, 9), "1500");
    // Adds one Payments row with a fixed payment date. The invoice number is passed as text.
    const auto payment = [this](const char *customer, const char *invoice, const char *paid, const char *check) {
        w->insert(QStringLiteral("Payments"), {{"Customer_code", customer}, {"Invoice_no", invoice},
                                               {"Paid", money(paid)}, {"Check_No", check},
                                               {"Payment_Date", QDate(2026, 3, 20)}});
    };
    // A cheque number containing "off" in either case marks a write-off. Payment 4711 doesn't
    // match either LIKE.
    payment("A1", "1001", "12.34", "write off");
    payment("B2", "1002", "1234.5", "W/OFF");
    payment("B2", "1002", "100", "4711");
    // The join casts the invoice number to text to compare it with the payments' invoice_no. This
    // fills in the invoice's date run and the customer's water-system name.
    open(*w->acct->Query_Temp1,
         QStringLiteral("SELECT p.customer_code, p.invoice_no, p.payment_date, p.paid, c.wsname, i.date_run, p.check_no "
                        "FROM Payments p LEFT OUTER JOIN Invoices i ON CAST(i.invoice_no AS VARCHAR(12)) = p.invoice_no "
                        "LEFT OUTER JOIN Customer c ON c.customer_code = p.customer_code "
                        "WHERE p.check_no LIKE '%off%' OR p.check_no LIKE '%OFF%'"));
    TqrxARWriteoff qr(*w->acct);
    const auto pages = reporttext::render(qr, dir, QStringLiteral("writeoff"));
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    // The row prints the invoice's date run, not the payment date, and the cheque text as stored.
    QCOMPARE(lineWith(p, {"A1"}), QStringLiteral("A1 Alpha Water 03/01/2026 1001 12.34 write off"));
    QCOMPARE(lineWith(p, {"B2"}), QStringLiteral("B2 Beta Springs 03/09/2026 1002 1,234.50 W/OFF"));
    // The ordinary payment to B2 is absent.
    QVERIFY(lineWith(p, {"4711"}).isEmpty());
}

VELMORA_DB_TEST_MAIN(TestAccountLists)
#include "tst_accountlists.moc"
