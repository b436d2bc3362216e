// The invoice template on both engines, rendered to PDF and read back: its
// heading and lab lines, the address the address-control string names (and
// no other), the purchase-order caption, the footer lines of route customers,
// an invoice running over three pages, several invoices in one printout, and
// the datasets it leaves behind.
#include "platform/data/Dataset.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/templates/QR_Invoice3.h"
#include "tests/support/ReportText.h"
#include "tests/support/AccountsFixture.h"

using accountsfixture::money;
using accountsfixture::World;
using reporttext::lineWith;

// A QtTest class whose private slots are the test functions. QtTest runs init before each slot and
// cleanup after it, so every test starts from a freshly built world and report.
class TestQrInvoice3 : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // The report under test, built in init on the world's accounts module. It must be destroyed
    // before that world, which cleanup does by resetting it first.
    std::unique_ptr<TQR_Invoice3> qr;
    // Every render in a test writes its PDF into this directory under a name of its own. The
    // directory and its files go away when the test object is destroyed.
    QTemporaryDir dir;

    // The invoices of numbers first..last, as the callers select them.
    void selectInvoices(int first, int last)
    {
        // Reuses the accounts module's invoice query, the dataset the report walks. BETWEEN is
        // inclusive, so 1001..1002 selects both invoices. Ordering by number keeps page order
        // equal to invoice order, which the multi-invoice tests check page by page.
        data::QueryDataset &q = *w->acct->Query_Invoice;
        q.setSql(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :first AND :last ORDER BY Invoice_No"));
        q.setParam(QStringLiteral("first"), first);
        q.setParam(QStringLiteral("last"), last);
        q.open();
    }
    // Customer A1 with a site and a billing address, and invoice 1001 of two labs.
    void standardInvoice(const QString &ccRpt = {})
    {
        // The empty default control string sends the invoice to the billing address, as the
        // "billing" data row shows. The heading test therefore expects "A1 Billing" and "20 Main
        // St" rather than the site.
        w->customer(QStringLiteral("A1"), ccRpt);
        w->address(QStringLiteral("A1"), QStringLiteral("1"));
        w->address(QStringLiteral("A1"), QStringLiteral("2"));
        // The invoice total is 40, the sum of the two lab totals 25 + 15; the heading test reads
        // it back as "Total Due 40.00".
        w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 31), "40");
        w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("C"),
               {{"Invoice_no", 1001}, {"Location", "Well 1"}, {"Total_due", money("25")}, {"Po", "PO-77"}});
        // L1 gets two result rows. The heading test expects L1's printed line to name Nitrate, the
        // second of them.
        w->chem(QStringLiteral("L1"), "30", QStringLiteral("CU"), QStringLiteral("Copper"));
        w->chem(QStringLiteral("L1"), "10", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
        // A second lab of type "M" whose test comes from its h2o row, printed as "Routine" under
        // Test Performed.
        w->lab(QStringLiteral("L2"), QStringLiteral("A1"), QStringLiteral("M"),
               {{"Invoice_no", 1001}, {"Location", "Kitchen tap"}, {"Total_due", money("15")}});
        w->h2o(QStringLiteral("L2"), QStringLiteral("Routine"));
    }
    // Lab numbers are the invoice number and a three-digit counter, e.g. invoice 1001 with i = 7
    // gives "1001-007". Each lab is 10, so 90 labs match the invoice total of 900 and 50 labs
    // match 500. The shared "1001-" prefix is how the tests count and find lab lines.
    void manyLabs(int invoice, const QString &customer, int count)
    {
        for (int i = 1; i <= count; ++i)
            w->lab(QStringLiteral("%1-%2").arg(invoice).arg(i, 3, 10, QLatin1Char('0')), customer, QStringLiteral("M"),
                   {{"Invoice_no", invoice}, {"Total_due", money("10")}, {"Location", QStringLiteral("Tap %1").arg(i)}});
    }

private slots:
    void init();
    void cleanup();

    void headingLinesAndTotal();
    void addressedAsTheControlSays_data();
    void addressedAsTheControlSays();
    void noInvoiceAddressPrintsNothing();
    void purchaseOrderCaption();
    void routeFooter();
    void invoiceOverThreePages();
    void eachInvoiceOnPagesOfItsOwn();
    void leavesTheDatasetsAsTheCallerHadThem();
    void leavesTheCustomerQueriesAsTheCallerHadThem();
    void footerCarriesTheOutputsIdentification();
};

void TestQrInvoice3::init()
{
    // Every test renders into this directory, so a failed creation stops the test before any
    // output is attempted.
    QVERIFY(dir.isValid());
    w = std::make_unique<World>();
    // The owner row is the letterhead source. The display address is CRLF-separated and begins
    // with the business name, and the heading test expects the page's first line to be that name
    // with the street and city on later lines.
    w->db().exec(QStringLiteral("UPDATE Owner SET OwnerBusName = :n, OwnerDisplayAddress = :a, OwnerPhone = :p, "
                                "OwnerFax = :f"),
                 {{"n", "Velmora Water Lab"},
                  {"a", "Velmora Water Lab\r\n100 River Rd\r\nSalem, OR 97301"},
                  {"p", "503-555-0100"},
                  {"f", "503-555-0101"}});
    // The two general footer lines print after the total in this order. The route line is added
    // only for customers with route stops.
    w->listSetting(TQR_Invoice3::SettingFooter, {QStringLiteral("Payment is due within 30 days."), QStringLiteral("Thank you.")});
    w->listSetting(TQR_Invoice3::SettingFooterRoute, {QStringLiteral("Collected on our route.")});
    // Built after the owner row and settings are written, on the same accounts module the tests
    // later inspect.
    qr = std::make_unique<TQR_Invoice3>(*w->acct);
}

void TestQrInvoice3::cleanup()
{
    // Reset in reverse order of creation because the report holds a reference to the world's
    // accounts module.
    qr.reset();
    w.reset();
}

void TestQrInvoice3::headingLinesAndTotal()
{
    standardInvoice();
    selectInvoices(1001, 1001);
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("invoice"));
    // Two labs fit on one page, so the single-page checks below apply.
    QCOMPARE(pages.size(), 1);
    const QStringList &p = pages[0];
    QCOMPARE(p.first(), QStringLiteral("Velmora Water Lab"));
    QVERIFY(!lineWith(p, {"INVOICE"}).isEmpty());
    for (const char *letterhead : {"100 River Rd", "Salem, OR 97301", "Voice: 503-555-0100", "FAX: 503-555-0101"})
        QVERIFY2(!lineWith(p, {QString::fromLatin1(letterhead)}).isEmpty(), letterhead);
    QVERIFY(!lineWith(p, {"TO:", "A1 Billing", "A1"}).isEmpty());
    QVERIFY(!lineWith(p, {"20 Main St"}).isEmpty());
    QCOMPARE(p.filter(QStringLiteral("Salem, OR 97301")).size(), 2);  // the letterhead and the addressee
    QVERIFY(!lineWith(p, {"Invoice #", "1001"}).isEmpty());
    QVERIFY(!lineWith(p, {"Invoice Date:", "03/31/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"Customer PO #", "PO-77"}).isEmpty());
    QVERIFY(!lineWith(p, {"Lab #", "Location", "Test Performed", "Price"}).isEmpty());
    QVERIFY(!lineWith(p, {"L1", "Well 1", "Nitrate", "25.00"}).isEmpty());
    QVERIFY(!lineWith(p, {"L2", "Kitchen tap", "Routine", "15.00"}).isEmpty());
    QVERIFY(!lineWith(p, {"Total Due", "40.00"}).isEmpty());
    // A one-page invoice carries no continuation header.
    QVERIFY(lineWith(p, {"(Cont)"}).isEmpty());
    QCOMPARE(p.last(), QStringLiteral("A1"));  // the page footer: the customer (no print-control output)
    // The footer lines follow the total, in order.
    const int total = p.indexOf(lineWith(p, {"Total Due"}));
    // Takes the two lines right after the Total Due line. If that line were missing, indexOf gives
    // -1 and mid(0, 2) would compare the page's first two lines, which fails.
    QCOMPARE(p.mid(total + 1, 2), QStringList({"Payment is due within 30 days.", "Thank you."}));
}

// Each row gives the customer's control string, the address types created and the expected
// addressee. For example "AB" with types 1, 2 and 3 picks Billing, "RS" with 1 and 3 picks Admin,
// and an empty string with only type 2 still picks Billing.
void TestQrInvoice3::addressedAsTheControlSays_data()
{
    QTest::addColumn<QString>("ccRpt");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("addressee");
    QTest::newRow("site only") << "" << "1" << "A1 Site";
    QTest::newRow("billing") << "" << "12" << "A1 Billing";
    QTest::newRow("administrative") << "RS" << "13" << "A1 Admin";
    QTest::newRow("AB: report admin, invoice billing") << "AB" << "123" << "A1 Billing";
    QTest::newRow("only a billing address") << "" << "2" << "A1 Billing";
}

void TestQrInvoice3::addressedAsTheControlSays()
{
    QFETCH(QString, ccRpt);
    QFETCH(QString, types);
    QFETCH(QString, addressee);
    w->customer(QStringLiteral("A1"), ccRpt);
    for (QChar t : types) w->address(QStringLiteral("A1"), QString(t));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 31), "10");
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"), {{"Invoice_no", 1001}});
    selectInvoices(1001, 1001);
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("address"));
    QCOMPARE(pages.size(), 1);
    QVERIFY(!lineWith(pages[0], {"TO:", addressee}).isEmpty());
    // Derives the street from the addressee's suffix: Site gives "10 Main St", Billing "20 Main
    // St", anything else "30 Main St". This checks that name and street come from the same address
    // row.
    const QString street = QString(QChar(addressee.endsWith(QLatin1String("Site")) ? u'1' : addressee.endsWith(QLatin1String("Billing")) ? u'2' : u'3'))
                           + QStringLiteral("0 Main St");
    QVERIFY(!lineWith(pages[0], {street}).isEmpty());
}

void TestQrInvoice3::noInvoiceAddressPrintsNothing()
{
    // Invoices go to type 1 ("1 1 "), which this customer does not have: the
    // invoice is not sent to some other address.
    w->customer(QStringLiteral("A1"));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 31), "10");
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"), {{"Invoice_no", 1001}});
    selectInvoices(1001, 1001);
    try {
        // Layout must throw report::Error for this invoice; reaching QFAIL means it was laid out
        // anyway.
        qr->prepare();
        QFAIL("the invoice was laid out without an address");
    } catch (const report::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Invoice 1001 has no address: customer A1 has no address of type \"1\", "
                                             "which receives its invoices."));
    }
    // Export reports failure and leaves no file behind.
    QVERIFY(!report::exportPdf(*qr, dir.filePath(QStringLiteral("none.pdf"))).ok);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
    // The details were left as they were, closed.
    QVERIFY(!w->acct->Query_LabLines->active());
    // The report leaves no invoice parameter on the lab lines after failing.
    QVERIFY(w->acct->Query_LabLines->params().isEmpty());
}

void TestQrInvoice3::purchaseOrderCaption()
{
    standardInvoice();
    // Clearing Po on every lab removes the PO caption while the invoice date line stays, so only
    // the caption depends on Po.
    w->db().exec(QStringLiteral("UPDATE Labs SET Po = NULL"));
    selectInvoices(1001, 1001);
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("nopo"));
    QCOMPARE(pages.size(), 1);
    QVERIFY(lineWith(pages[0], {"Customer PO #"}).isEmpty());
    QVERIFY(!lineWith(pages[0], {"Invoice Date:"}).isEmpty());
}

void TestQrInvoice3::routeFooter()
{
    standardInvoice();
    w->customer(QStringLiteral("B2"));
    w->address(QStringLiteral("B2"), QStringLiteral("1"));
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 3, 31), "5");
    w->lab(QStringLiteral("L3"), QStringLiteral("B2"), QStringLiteral("M"), {{"Invoice_no", 1002}});
    // A1 has two stops on two routes and B2 has none. Only A1's page gets the route line, and it
    // appears once, not once per stop.
    w->routeStop(QStringLiteral("North"), QStringLiteral("A1"), 1);
    w->routeStop(QStringLiteral("South"), QStringLiteral("A1"), 3);
    selectInvoices(1001, 1002);
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("route"));
    QCOMPARE(pages.size(), 2);
    const auto footerOf = [](const QStringList &p) {
        const int total = p.indexOf(lineWith(p, {"Total Due"}));
        // Keeps the lines after Total Due, excluding the last line, which is the page footer. For
        // example, 20 lines with the total at index 15 gives mid(16, 3), indices 16 to 18.
        return p.mid(total + 1, p.size() - total - 2);  // up to the page footer
    };
    QCOMPARE(footerOf(pages[0]),
             QStringList({"Payment is due within 30 days.", "Thank you.", "Collected on our route."}));
    QCOMPARE(footerOf(pages[1]), QStringList({"Payment is due within 30 days.", "Thank you."}));
}

void TestQrInvoice3::invoiceOverThreePages()
{
    w->customer(QStringLiteral("A1"));
    w->address(QStringLiteral("A1"), QStringLiteral("1"));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 31), "900");
    // Ninety labs run this invoice onto exactly three pages with the layout's lines per page.
    manyLabs(1001, QStringLiteral("A1"), 90);
    selectInvoices(1001, 1001);
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("threepages"));
    QCOMPARE(pages.size(), 3);

    QVERIFY(!lineWith(pages[0], {"INVOICE"}).isEmpty());
    QVERIFY(!lineWith(pages[0], {"TO:", "A1 Site"}).isEmpty());
    QVERIFY(lineWith(pages[0], {"(Cont)"}).isEmpty());
    for (int page : {2, 3}) {
        const QStringList &p = pages[page - 1];
        // On each later page the continuation header puts the invoice number, "(Cont)", the
        // customer and the page number on one line. On failure the whole page text is printed.
        QVERIFY2(!lineWith(p, {"INVOICE # :", "1001", "(Cont)", "A1", QStringLiteral("Page: %1").arg(page)}).isEmpty(),
                 qPrintable(p.join('\n')));
        QVERIFY(!lineWith(p, {"Lab #", "Location", "Test Performed", "Price"}).isEmpty());
        // The addressee block appears only on the invoice's first page.
        QVERIFY(lineWith(p, {"TO:"}).isEmpty());
        QCOMPARE(p.last(), QStringLiteral("A1"));
    }
    // Every lab once, the total on the last page only.
    int lines = 0;
    // Counting lines that start with "1001-" across all pages shows that no lab is dropped or
    // repeated at a page break.
    for (const QStringList &p : pages)
        for (const QString &l : p)
            if (l.startsWith(QLatin1String("1001-"))) ++lines;
    QCOMPARE(lines, 90);
    QVERIFY(lineWith(pages[1], {"Total Due"}).isEmpty());
    QVERIFY(!lineWith(pages[2], {"Total Due", "900.00"}).isEmpty());
}

void TestQrInvoice3::eachInvoiceOnPagesOfItsOwn()
{
    w->customer(QStringLiteral("A1"));
    w->address(QStringLiteral("A1"), QStringLiteral("1"));
    w->customer(QStringLiteral("B2"));
    w->address(QStringLiteral("B2"), QStringLiteral("1"));
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 3, 31), "500");
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 3, 31), "20");
    // Fifty labs take invoice 1001 over two pages. Invoice 1002 must start on page 3 instead of
    // filling the rest of page 2.
    manyLabs(1001, QStringLiteral("A1"), 50);
    manyLabs(1002, QStringLiteral("B2"), 2);
    selectInvoices(1001, 1002);
    QStringList progress;
    // Collects every progress line emitted during the render for the check at the end.
    qr->OnProgress = [&progress](const QString &line) { progress << line; };
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("two"));
    QCOMPARE(pages.size(), 3);
    // Page 3 is invoice 1002's first page: its full heading, no continuation header.
    QVERIFY(!lineWith(pages[1], {"INVOICE # :", "1001", "(Cont)", "Page: 2"}).isEmpty());
    QVERIFY(lineWith(pages[2], {"(Cont)"}).isEmpty());
    QVERIFY(!lineWith(pages[2], {"TO:", "B2 Site"}).isEmpty());
    QVERIFY(!lineWith(pages[2], {"Invoice #", "1002"}).isEmpty());
    QVERIFY(!lineWith(pages[2], {"Total Due", "20.00"}).isEmpty());
    QVERIFY(lineWith(pages[2], {"1001-"}).isEmpty());
    // Each page footer names the customer whose invoice fills the page.
    QCOMPARE(pages[0].last(), QStringLiteral("A1"));
    QCOMPARE(pages[1].last(), QStringLiteral("A1"));
    QCOMPARE(pages[2].last(), QStringLiteral("B2"));
    QCOMPARE(progress, QStringList{QStringLiteral("1001ap")});  // the invoice the selection stands on
}

void TestQrInvoice3::leavesTheDatasetsAsTheCallerHadThem()
{
    standardInvoice();
    w->invoice(1002, QStringLiteral("A1"), QDate(2026, 3, 31), "5");
    w->lab(QStringLiteral("L3"), QStringLiteral("A1"), QStringLiteral("M"), {{"Invoice_no", 1002}});
    selectInvoices(1001, 1002);
    TDMAcctAr &a = *w->acct;
    // The end-of-month printing puts the lab lines on the invoice by parameter.
    a.Query_LabLines->setParam(TDMAcctAr::ParamInvoiceNo, 1001);
    a.Query_LabLines->open();
    a.Query_Chem->open();

    QCOMPARE(reporttext::render(*qr, dir, QStringLiteral("caller")).size(), 2);
    for (data::Dataset *d : {static_cast<data::Dataset *>(a.Query_LabLines), static_cast<data::Dataset *>(a.Query_CustomerR),
                             static_cast<data::Dataset *>(a.Query_H2o), static_cast<data::Dataset *>(a.Query_Chem),
                             static_cast<data::Dataset *>(a.Query_AddressR)})
        QVERIFY2(!d->active(), qPrintable(d->objectName()));
    QCOMPARE(a.Query_LabLines->params().value(TDMAcctAr::ParamInvoiceNo).toInt(), 1001);
    QVERIFY(a.Query_Chem->params().isEmpty());
    // The result rows follow the lab lines again.
    a.Query_LabLines->open();
    a.Query_Chem->open();
    QCOMPARE(a.Query_Chem->fieldByName(QStringLiteral("Test_desc")).asString(), QStringLiteral("Nitrate"));
    a.Query_LabLines->next();
    QVERIFY(a.Query_Chem->isEmpty());
}

void TestQrInvoice3::leavesTheCustomerQueriesAsTheCallerHadThem()
{
    standardInvoice();
    w->customer(QStringLiteral("B2"));
    w->address(QStringLiteral("B2"), QStringLiteral("1"));
    w->invoice(1002, QStringLiteral("B2"), QDate(2026, 3, 31), "5");
    w->lab(QStringLiteral("L3"), QStringLiteral("B2"), QStringLiteral("M"), {{"Invoice_no", 1002}});
    selectInvoices(1001, 1002);
    TDMAcctAr &a = *w->acct;
    // Opens the address query, reads its names and closes it again, so each call sees the address
    // link as it stands at that moment.
    const auto addressees = [&a] {
        a.Query_AddressR->open();
        const QStringList names = World::column(*a.Query_AddressR, QStringLiteral("Name"));
        a.Query_AddressR->close();
        return names;
    };

    // Following the invoices: afterwards the addresses follow the current invoice again.
    QCOMPARE(reporttext::render(*qr, dir, QStringLiteral("linked")).size(), 2);
    // After a render, moving the invoice query and reopening addresses yields that invoice's
    // customer's addresses, A1's for 1001 and B2's for 1002.
    a.Query_Invoice->first();
    QCOMPARE(addressees(), QStringList({"A1 Site", "A1 Billing"}));
    a.Query_Invoice->last();
    QCOMPARE(addressees(), QStringList({"B2 Site"}));

    // Put on one customer by the caller (a reprint): they stay on that customer.
    a.AddressControlSync(QStringLiteral("A1"));
    QCOMPARE(reporttext::render(*qr, dir, QStringLiteral("fixed")).size(), 2);
    QVERIFY(!a.Query_CustomerR->active());
    a.Query_Invoice->last();
    QCOMPARE(addressees(), QStringList({"A1 Site", "A1 Billing"}));
    a.Query_CustomerR->open();
    QCOMPARE(a.Query_CustomerR->fieldByName(QStringLiteral("Customer_code")).asString(), QStringLiteral("A1"));
}

void TestQrInvoice3::footerCarriesTheOutputsIdentification()
{
    standardInvoice();
    selectInvoices(1001, 1001);
    // Print control stands on the output being printed.
    data::MemDataset &rows = *w->program->printCtrl->rules().mPrintCtrl;
    rows.append();
    rows.fieldByName(QStringLiteral("PrintCtrlDocIdent")).setValue(QStringLiteral("OFFICE COPY"));
    rows.post();
    const auto pages = reporttext::render(*qr, dir, QStringLiteral("ident"));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].last(), QStringLiteral("A1 OFFICE COPY"));
}

VELMORA_DB_TEST_MAIN(TestQrInvoice3)
#include "tst_qr_invoice3.moc"
