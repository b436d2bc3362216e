// The reports window and its selections on both engines: each report's
// selection from a small fixture (one-sided date ranges, optional criteria
// absent from the text, write-off check numbers, OSHD values made "Yes"),
// stray result rows removed before every Process, reports that need a date
// refusing an empty one, the lists printed through the print hook (rendered
// to PDF and read back), print control asked under the user key "ARTest",
// and the window's list, descriptions and criteria per report.
#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/Reports.h"
#include "reporting/templates/QR_EOMBillable2.h"
#include "reporting/templates/qrxARWriteoff.h"
#include "reporting/templates/qrxDailyLog4.h"
#include "reporting/templates/qrxNotReported.h"
#include "samples/labs/DataModule_Lab1.h"
#include "tests/support/ReportText.h"
#include "tests/support/AccountsFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using accountsfixture::money;
using accountsfixture::World;
using reporttext::lineWith;

namespace {

// The fixture's dates: March 2026 is the usual range, April 1 falls just after it, and the May
// dates serve the daily log.
const QDate mar1(2026, 3, 1), mar15(2026, 3, 15), mar31(2026, 3, 31), apr1(2026, 4, 1), may1(2026, 5, 1),
    may15(2026, 5, 15);

// Reads one field of each row as text, in row order; an inactive dataset gives an empty list.
QStringList column(data::Dataset &ds, const QString &field)
{
    QStringList out;
    if (!ds.active()) return out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldByName(field).index()).toString();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

}  // namespace

// Each test gets a new world and report process, with hooks that record the progress lines, the
// reports printed and their rendered pages, and the EDI windows shown.
class TestReports : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // Points into the world's program and is cleared in cleanup along with it.
    TDataModule_Lab1 *lab = nullptr;
    // Built in init on the world's accounts, reports and lab modules, and reset in cleanup before
    // the world.
    std::unique_ptr<TReportProcess> run;
    // Holds the PDFs that the Print hook renders.
    QTemporaryDir dir;

    // The progress lines, as OnMemo adds them and OnMemoClear empties them.
    QStringList memo;
    QStringList printed;                      // report names, in order
    QStringList edis;                         // report names the EDI window was shown for
    // Each report's rendered pages as lines. Printing the same report again replaces its entry, so
    // value(0) is the first page of the latest run.
    QMap<QString, QList<QStringList>> pages;  // by report name

    // Runs a report through the whole process: checks, selection and print. sel() gives the
    // selection step alone.
    void process(const QString &name, const TReportCriteria &c = {}) { run->Process(name, c); }
    TReportSelections &sel() { return run->Selections(); }
    QStringList labsOf(data::Dataset &ds) { return column(ds, QStringLiteral("LabNo")); }

    // A lab finished and unbilled: balance, analysis, report date and technician.
    void finishedLab(const QString &labNo, const QString &customer, QVariantMap more = {})
    {
        // The defaults make a lab that every billing selection takes: a balance of 10, analysed
        // and received on March 1, reported on March 15 by JS, billed EOM, with no invoice. An
        // entry in more replaces the default of the same key.
        QVariantMap v{{"Balance", money("10")}, {"Total_due", money("10")}, {"Date_analysis", mar1},
                      {"Time_analysis", "10:00"}, {"Date_reported", mar15}, {"Tech", "JS"},
                      {"Date_received", mar1}, {"Billing_type", "EOM"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) v.insert(it.key(), it.value());
        w->lab(labNo, customer, QStringLiteral("M"), v);
    }
    void payment(const char *customer, const char *invoice, const char *check)
    {
        // A payment of 5 on March 15; its check number is the field the write-off report matches.
        w->insert(QStringLiteral("Payments"), {{"Customer_code", customer}, {"Invoice_no", invoice},
                                               {"Paid", money("5")}, {"Check_No", check}, {"Payment_Date", mar15}});
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        w = std::make_unique<World>();
        lab = &w->program->labModule;
        run = std::make_unique<TReportProcess>(*w->acct, *w->reports, *lab);
        memo.clear();
        printed.clear();
        edis.clear();
        pages.clear();
        run->OnMemo = [this](const QString &line) { memo << line; };
        run->OnMemoClear = [this] { memo.clear(); };
        // The print hook records the name and renders the report to PDF in dir, under the name
        // with blanks made underscores and & removed. It answers Printed, so the process goes on
        // as it would after a real print.
        run->Print = [this](TReportTemplate &report, const QString &name) {
            printed << name;
            pages.insert(name, reporttext::render(report, dir, QString(name).replace(u' ', u'_').remove(u'&')));
            return int(TfrmPrintCtrl::Printed);
        };
        // Records each EDI window shown, and checks that the build data source is still enabled at
        // that moment.
        run->ShowEdi = [this](const QString &name, TEdiPass) {
            QVERIFY(w->acct->DataSource_BuildInv->enabled());
            edis << name;
        };
        // A global setting. Each test starts from COM, and microbiologySelection changes it.
        SQLEomCom = QStringLiteral("COM");
    }
    void cleanup()
    {
        // The process goes before the world it was built on.
        run.reset();
        lab = nullptr;
        w.reset();
    }

    void criteriaAreBoundAndOnlyWhenGiven_data();
    void criteriaAreBoundAndOnlyWhenGiven();
    void eomBillable_();
    void billingSelections();
    void microbiologySelection();
    void dailyLog_();
    void reportsThatNeedADate_data();
    void reportsThatNeedADate();
    void invoiceSummary();
    void oshdEdi();
    void comBillableAndNotReported();
    void ediChem();
    void writeOffReport();
    void strayResultRowsRemoved();
    void printsThroughPrintControlAsARTest();
    void reportBuilderNameSelectsNothing();
    void registryRowsConsistent();

    void windowListAndDescriptions();
    void windowCriteriaPerReport_data();
    void windowCriteriaPerReport();
    void windowCriteriaKeptAndReset();
    void windowProcess();
    void windowDateRowsAndSummaryPattern();
};

// ---- selections -----------------------------------------------------------------------

void TestReports::criteriaAreBoundAndOnlyWhenGiven_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QStringList>("params");
    // The expected parameters are sorted names; when given is false, no parameter is bound at all.
    QTest::newRow("EOM Bills, cut-off") << Rpt2EOMBills << true << QStringList{"cut1"};
    QTest::newRow("EOM Bills, none") << Rpt2EOMBills << false << QStringList{};
    QTest::newRow("On Demand, cut-off and customer") << Rpt4InvoiceDmd << true << QStringList{"CustCode", "cut1"};
    QTest::newRow("On Demand, none") << Rpt4InvoiceDmd << false << QStringList{};
    QTest::newRow("Micro, cut-off") << Rpt3MicroBio << true << QStringList{"cut1"};
    QTest::newRow("Micro, none") << Rpt3MicroBio << false << QStringList{};
    QTest::newRow("EOM Billable, cut-off") << Rpt1EOMBillable << true << QStringList{"cut1"};
    QTest::newRow("EDI, dates") << Rpt7OSHDEDI << true << QStringList{"EndDate", "StartDate"};
}

void TestReports::criteriaAreBoundAndOnlyWhenGiven()
{
    QFETCH(QString, report);
    QFETCH(bool, given);
    QFETCH(QStringList, params);
    TReportCriteria c;
    c.InvoiceDate = apr1;  // needed by the billing reports, never in their selection
    if (given) {
        c.CutOffDate = mar31;
        c.CustCode = QStringLiteral("A1");
        c.SampleDate = mar1;
        c.EndDate = mar31;
    } else {
        c.EndDate = mar31;  // the EDI report needs one date
    }
    // BuildSql only selects, into Query_BuildInv, without printing.
    QVERIFY(sel().BuildSql(report, c));
    data::QueryDataset &q = *w->acct->Query_BuildInv;
    QVERIFY(q.active());
    QVERIFY(w->acct->DataSource_BuildInv->enabled());
    // The values bound and the names in the statement must agree, so no parameter is left unbound
    // or unused.
    QCOMPARE(sorted(q.params().keys()), params);
    QCOMPARE(sorted(q.paramNames()), params);
    // No criterion value is in the text, not even as a comment.
    for (const QString &value : {QStringLiteral("2026"), QStringLiteral("03/31"), QStringLiteral("'A1'"), QStringLiteral("--")})
        QVERIFY2(!q.sql().contains(value), qPrintable(q.sql()));
}

void TestReports::eomBillable_()
{
    w->customer(QStringLiteral("A1"));
    // L1 is selected. L2 was received after the cut-off, L3 has no balance and L4 is invoiced
    // already.
    finishedLab(QStringLiteral("L1"), QStringLiteral("A1"), {{"Date_received", mar1}});
    finishedLab(QStringLiteral("L2"), QStringLiteral("A1"), {{"Date_received", apr1}});
    finishedLab(QStringLiteral("L3"), QStringLiteral("A1"), {{"Balance", money("0")}});
    finishedLab(QStringLiteral("L4"), QStringLiteral("A1"), {{"Invoice_no", 1001}});
    // The sample type of L1's LabsH2o row shows on its line.
    w->h2o(QStringLiteral("L1"), QStringLiteral("Routine"));
    TReportCriteria c;
    c.CutOffDate = mar31;
    process(Rpt1EOMBillable, c);
    QCOMPARE(printed, QStringList{Rpt1EOMBillable});
    const QStringList &p = pages[Rpt1EOMBillable].value(0);
    QVERIFY(!lineWith(p, {"Date Received <= 03/31/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"L1", "Routine"}).isEmpty());
    QVERIFY(lineWith(p, {"L2"}).isEmpty());
    QVERIFY(lineWith(p, {"L3"}).isEmpty());
    QVERIFY(lineWith(p, {"L4"}).isEmpty());
    // The report's dataset is closed again after printing.
    QVERIFY(!w->reports->Query_LabsByDate->active());
    QCOMPARE(memo, QStringList({Rpt1EOMBillable, "Getting Data", "Ready to Print"}));

    process(Rpt1EOMBillable);  // no cut-off: every unbilled lab with a balance
    const QStringList &all = pages[Rpt1EOMBillable].value(0);
    QVERIFY(!lineWith(all, {"No Cutoff Date"}).isEmpty());
    QVERIFY(!lineWith(all, {"L2"}).isEmpty());
}

void TestReports::billingSelections()
{
    w->customer(QStringLiteral("A1"));
    w->customer(QStringLiteral("B2"));
    // With the cut-off only L1, L2 and L10 qualify. L3 comes after it, L4 is billed COM, L5 has no
    // technician, L6 no report date, L7 no analysis date, L8 an invoice and L9 no balance.
    finishedLab(QStringLiteral("L1"), QStringLiteral("B2"), {{"Po", "P2"}});
    finishedLab(QStringLiteral("L2"), QStringLiteral("A1"), {{"Po", "P1"}});
    finishedLab(QStringLiteral("L3"), QStringLiteral("A1"), {{"Date_received", apr1}});  // after the cut-off
    finishedLab(QStringLiteral("L4"), QStringLiteral("A1"), {{"Billing_type", "COM"}});
    finishedLab(QStringLiteral("L5"), QStringLiteral("A1"), {{"Tech", QVariant()}});
    finishedLab(QStringLiteral("L6"), QStringLiteral("A1"), {{"Date_reported", QVariant()}});
    finishedLab(QStringLiteral("L7"), QStringLiteral("A1"), {{"Date_analysis", QVariant()}});
    finishedLab(QStringLiteral("L8"), QStringLiteral("A1"), {{"Invoice_no", 1001}});
    finishedLab(QStringLiteral("L9"), QStringLiteral("A1"), {{"Balance", money("0")}});
    finishedLab(QStringLiteral("L10"), QStringLiteral("A1"), {{"Po", "P1"}});
    data::QueryDataset &q = *w->acct->Query_BuildInv;

    TReportCriteria c;
    c.InvoiceDate = apr1;
    c.CutOffDate = mar31;
    // L10 and L2 share customer A1 and order P1, so the lab number decides, compared as text:
    // "L10" before "L2". B2's L1 comes last.
    QVERIFY(sel().BuildSql(Rpt2EOMBills, c));
    // Customer, purchase order (none first), lab number.
    QCOMPARE(labsOf(q), QStringList({"L10", "L2", "L1"}));
    c.CutOffDate = {};
    QVERIFY(sel().BuildSql(Rpt2EOMBills, c));
    // Without a cut-off L3 joins, and comes first since it has no purchase order.
    QCOMPARE(labsOf(q), QStringList({"L3", "L10", "L2", "L1"}));

    // On demand: any billing type, the customer's only when a code is given; by date received.
    c.CustCode = QStringLiteral("A1");
    c.CutOffDate = mar31;
    QVERIFY(sel().BuildSql(Rpt4InvoiceDmd, c));
    // With A1 and the cut-off, L4 joins because any billing type is taken, and B2's L1 drops out.
    QCOMPARE(labsOf(q), QStringList({"L4", "L10", "L2"}));
    c.CustCode.clear();
    c.CutOffDate = {};
    QVERIFY(sel().BuildSql(Rpt4InvoiceDmd, c));
    QCOMPARE(labsOf(q), QStringList({"L3", "L4", "L10", "L2", "L1"}));
}

void TestReports::microbiologySelection()
{
    // All but L6 are unreported. L1 is billed COM, L2 has no billing type and L3 is EOM; L4 was
    // analysed after the cut-off and L5 has no analysis time.
    finishedLab(QStringLiteral("L1"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Billing_type", "COM"}});
    finishedLab(QStringLiteral("L2"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Billing_type", QVariant()}});
    finishedLab(QStringLiteral("L3"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Billing_type", "EOM"}});
    finishedLab(QStringLiteral("L4"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Date_analysis", apr1}});
    finishedLab(QStringLiteral("L5"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Time_analysis", QVariant()}});
    finishedLab(QStringLiteral("L6"), QStringLiteral("A1"), {{"Billing_type", "COM"}});  // reported already
    TReportCriteria c;
    c.CutOffDate = mar31;
    SQLEomCom = QStringLiteral("COM");
    QVERIFY(sel().BuildSql(Rpt3MicroBio, c));
    // Under COM, a lab without a billing type is taken along with the COM ones: L1 and L2.
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L1", "L2"}));
    SQLEomCom = QStringLiteral("EOM");
    QVERIFY(sel().BuildSql(Rpt3MicroBio, c));
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L3"}));
    // Without a cut-off L4, analysed on April 1, joins; L5 is in neither list.
    c.CutOffDate = {};
    QVERIFY(sel().BuildSql(Rpt3MicroBio, c));
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L3", "L4"}));
}

void TestReports::dailyLog_()
{
    w->customer(QStringLiteral("A1"), {}, {{"Cc_OSHD", "No"}});
    // A microbiology lab received on the given date, with 20 due and paid as given, and one
    // LabsH2o row.
    const auto received = [this](const char *labNo, const QDate &date, const char *paid) {
        w->lab(QString::fromLatin1(labNo), QStringLiteral("A1"), QStringLiteral("M"),
               {{"Date_received", date}, {"Total_due", money("20")}, {"Paid", money(paid)}});
        w->h2o(QString::fromLatin1(labNo), QStringLiteral("Routine"));
    };
    // From May 1 to 15, paid only: L1 is a day early, L3 paid nothing and L5 is a day late, which
    // leaves L2 and L4.
    received("L1", QDate(2026, 4, 30), "20");
    received("L2", may1, "20");
    received("L3", may1, "0");
    received("L4", may15, "5");
    received("L5", QDate(2026, 5, 16), "5");

    TReportCriteria c;
    c.LogDate = may1;
    c.EndDate = may15;
    c.PaidOnly = true;
    process(Rpt5DailyLog, c);
    // Unlike the EOM billable report, the daily log ends its progress with Report Complete.
    QCOMPARE(memo, QStringList({Rpt5DailyLog, "Getting Data", "Ready to Print", "Report Complete"}));
    const QStringList &p = pages[Rpt5DailyLog].value(0);
    QVERIFY(!lineWith(p, {"Paid Labs"}).isEmpty());
    QVERIFY(!lineWith(p, {"L2"}).isEmpty());
    QVERIFY(!lineWith(p, {"L4"}).isEmpty());
    for (const char *out : {"L1", "L3", "L5"}) QVERIFY2(lineWith(p, {out}).isEmpty(), out);
    QVERIFY(!w->reports->Query_LabsByDateDaily->active());

    // The log date alone: received on or after it, paid or not.
    c.EndDate = {};
    c.PaidOnly = false;
    QVERIFY(sel().BuildSql(Rpt5DailyLog, c));
    QCOMPARE(labsOf(*w->reports->Query_LabsByDateDaily), QStringList({"L2", "L3", "L4", "L5"}));
    // The customer's Cc_OSHD value is listed with each lab.
    QCOMPARE(w->reports->Query_LabsByDateDaily->fieldByName(QStringLiteral("CustCC_oshd")).asString(), QStringLiteral("No"));
    process(Rpt5DailyLog, c);
    // The Paid Labs heading appears only when PaidOnly is set.
    QVERIFY(lineWith(pages[Rpt5DailyLog].value(0), {"Paid Labs"}).isEmpty());

    // No log date: nothing selected or printed.
    printed.clear();
    c.LogDate = {};
    // Cleared so that lastText shows only this run's message.
    w->user->clear();
    process(Rpt5DailyLog, c);
    QVERIFY(printed.isEmpty());
    QCOMPARE(memo.last(), QStringLiteral("Report Stopped.  Please Enter Log Date."));
    QCOMPARE(w->user->lastText(), QStringLiteral("Report Stopped.  Please Enter Log Date."));
}

void TestReports::reportsThatNeedADate_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("filled");  // the dates given: S sample, E end, I invoice, C cut-off, L log
    QTest::addColumn<QString>("missing");
    QTest::newRow("EOM Bills") << Rpt2EOMBills << "C" << "Invoice Date";
    QTest::newRow("Invoice On Demand") << Rpt4InvoiceDmd << "C" << "Invoice Date";
    QTest::newRow("AR - Invoices") << Rpt8ARInvoices << "C" << "Invoice Date";
    QTest::newRow("AR - Statements") << Rpt9Statements << "I" << "Cut-off Date";
    // The EDI report runs on an end date alone, while EDI Chem needs both dates; the invoice
    // summary and the write-off report need none.
    QTest::newRow("EDI Report, none") << Rpt7OSHDEDI << "" << "Sample Date";
    QTest::newRow("EDI Report, end only") << Rpt7OSHDEDI << "E" << "";
    QTest::newRow("EDI Chem, end only") << Rpt12OSHDEDICHEM << "E" << "Sample Date";
    QTest::newRow("EDI Chem, sample only") << Rpt12OSHDEDICHEM << "S" << "End Date";
    QTest::newRow("Daily Log, end only") << Rpt5DailyLog << "E" << "Log Date";
    QTest::newRow("Invoice Summary, none") << Rpt6InvoiceSum << "" << "";
    QTest::newRow("Write off, none") << Rpt13ARWriteoff << "" << "";
}

void TestReports::reportsThatNeedADate()
{
    QFETCH(QString, report);
    QFETCH(QString, filled);
    QFETCH(QString, missing);
    TReportCriteria c;
    if (filled.contains(u'S')) c.SampleDate = mar1;
    if (filled.contains(u'E')) c.EndDate = mar31;
    if (filled.contains(u'I')) c.InvoiceDate = mar31;
    if (filled.contains(u'C')) c.CutOffDate = mar31;
    if (filled.contains(u'L')) c.LogDate = mar1;
    // The registry's answer and the process's behaviour are checked against each other.
    QCOMPARE(TReportRegistry::MissingDate(report, c), missing);
    process(report, c);
    const QString stopped = QStringLiteral("Report Stopped.  Please Enter %1.").arg(missing);
    if (missing.isEmpty()) {
        QVERIFY(!memo.contains(stopped));
        QVERIFY(memo.contains(QStringLiteral("Getting Data")));
    } else {
        // A refused run leaves only the stop line and tells the user the same.
        QCOMPARE(memo, QStringList{stopped});
        QCOMPARE(w->user->lastText(), stopped);
        QVERIFY(printed.isEmpty());
    }
}

void TestReports::invoiceSummary()
{
    // Invoices dated February 28, March 1, March 31 and April 1.
    w->invoice(1001, QStringLiteral("A1"), QDate(2026, 2, 28), "10");
    w->invoice(1002, QStringLiteral("A1"), mar1, "20");
    w->invoice(1003, QStringLiteral("B2"), mar31, "30");
    w->invoice(1004, QStringLiteral("B2"), apr1, "40");
    data::QueryDataset &q = *w->acct->Query_Invoice;
    const auto numbers = [&q] { return column(q, QStringLiteral("Invoice_No")); };
    TReportCriteria c;
    c.EndDate = mar31;
    // An end date alone takes everything up to it, March 31 included.
    QVERIFY(sel().BuildSql(Rpt6InvoiceSum, c));
    QCOMPARE(numbers(), QStringList({"1001", "1002", "1003"}));
    // The summary selects into Query_Invoice and leaves the build query alone.
    QVERIFY(!w->acct->Query_BuildInv->active());
    c.StartDate = mar1;
    c.EndDate = {};
    QVERIFY(sel().BuildSql(Rpt6InvoiceSum, c));
    QCOMPARE(numbers(), QStringList({"1002", "1003", "1004"}));
    c.StartDate = {};
    QVERIFY(sel().BuildSql(Rpt6InvoiceSum, c));
    // With neither date, all four invoices are taken.
    QCOMPARE(numbers().size(), 4);

    c.StartDate = mar1;
    c.EndDate = mar31;
    process(Rpt6InvoiceSum, c);
    const QStringList &p = pages[Rpt6InvoiceSum].value(0);
    QVERIFY(!lineWith(p, {"03/01/2026 - 03/31/2026"}).isEmpty());
    QVERIFY(!lineWith(p, {"1002"}).isEmpty());
    QVERIFY(lineWith(p, {"1004"}).isEmpty());
    // Query_Invoice is closed again after printing.
    QVERIFY(!q.active());
}

void TestReports::oshdEdi()
{
    // A microbiology lab of customer A1 with the given Cc_oshd and collection date; more may add
    // Submitted.
    const auto micro = [this](const char *labNo, const char *ccOshd, const QDate &collected, QVariantMap more = {}) {
        more.insert(QStringLiteral("Cc_oshd"), QString::fromLatin1(ccOshd));
        more.insert(QStringLiteral("Date_collected"), collected);
        w->lab(QString::fromLatin1(labNo), QStringLiteral("A1"), QStringLiteral("M"), more);
    };
    // L1 to L3 hold other spellings of Yes and are taken. L4 is after the end date, L5 says No, L6
    // was submitted and L8 is chemistry; L7, submitted false, is taken.
    micro("L1", "YES", mar1);
    micro("L2", "y", mar15);
    micro("L3", "Yes ", mar31);
    micro("L4", "Yes", apr1);
    micro("L5", "No", mar15);
    micro("L6", "Yes", mar15, {{"Submitted", true}});
    micro("L7", "Yes", mar15, {{"Submitted", false}});
    w->lab(QStringLiteral("L8"), QStringLiteral("A1"), QStringLiteral("C"), {{"Cc_oshd", "Yes"}, {"Date_collected", mar15}});

    // PostgreSQL drops the blank that does not fit the column; SQLite keeps "Yes ".
    QStringList changed{"YES", "y"};
    if (w->value(QStringLiteral("SELECT Cc_oshd FROM Labs WHERE LabNo = 'L3'")).toString() == QLatin1String("Yes "))
        changed.insert(1, QStringLiteral("Yes "));
    TReportCriteria c;
    c.SampleDate = mar1;
    c.EndDate = mar31;
    process(Rpt7OSHDEDI, c);
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L1", "L2", "L3", "L7"}));
    // The changed values come first, one line each, in no set order, hence the sort.
    QCOMPARE(sorted(memo.mid(0, changed.size())), changed);  // the values made "Yes"
    QCOMPARE(memo.mid(changed.size()), QStringList({Rpt7OSHDEDI, "Getting Data", "Building Report 4 labs",
                                                    "Report Complete"}));
    QCOMPARE(edis, QStringList{Rpt7OSHDEDI});
    // After the run seven labs hold exactly Yes, every one but L5, so L1 to L3 were rewritten in
    // the table.
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Cc_oshd = 'Yes'")), 7);
    QCOMPARE(w->value(QStringLiteral("SELECT Cc_oshd FROM Labs WHERE LabNo = 'L5'")).toString(), QStringLiteral("No"));

    // One-sided ranges.
    c.EndDate = {};
    QVERIFY(sel().BuildSql(Rpt7OSHDEDI, c));
    // A sample date alone has no upper end, so L4 of April 1 joins.
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L1", "L2", "L3", "L4", "L7"}));
    c.SampleDate = {};
    c.EndDate = mar15;
    QVERIFY(sel().BuildSql(Rpt7OSHDEDI, c));
    // An end date alone takes the labs collected up to March 15.
    QCOMPARE(labsOf(*w->acct->Query_BuildInv), QStringList({"L1", "L2", "L7"}));
}

void TestReports::comBillableAndNotReported()
{
    // L1 is the one reported COM lab. Among the unreported ones, L2 is received by the cut-off, L4
    // on April 1 and L5 not at all.
    finishedLab(QStringLiteral("L1"), QStringLiteral("A1"), {{"Billing_type", "COM"}});
    finishedLab(QStringLiteral("L2"), QStringLiteral("A1"), {{"Billing_type", "COM"}, {"Date_reported", QVariant()}});
    finishedLab(QStringLiteral("L3"), QStringLiteral("A1"), {{"Billing_type", "EOM"}});
    finishedLab(QStringLiteral("L4"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Date_received", apr1}});
    finishedLab(QStringLiteral("L5"), QStringLiteral("A1"), {{"Date_reported", QVariant()}, {"Date_received", QVariant()}});
    process(Rpt10COMbillable);
    QCOMPARE(labsOf(*w->reports->qCOMOut_), QStringList{"L1"});
    // The build query is left open, with no rows.
    QVERIFY(w->acct->Query_BuildInv->active());
    QVERIFY(w->acct->Query_BuildInv->isEmpty());
    QVERIFY(!lineWith(pages[Rpt10COMbillable].value(0), {"L1"}).isEmpty());

    TReportCriteria c;
    c.CutOffDate = mar31;
    process(Rpt11NotReported, c);
    QCOMPARE(labsOf(*w->reports->qNotReported_), QStringList{"L2"});
    QVERIFY(!lineWith(pages[Rpt11NotReported].value(0), {"L2"}).isEmpty());
    // Without a cut-off L4 joins; L5, with no date received, is still out.
    QVERIFY(sel().BuildSql(Rpt11NotReported, {}));
    QCOMPARE(labsOf(*w->reports->qNotReported_), QStringList({"L2", "L4"}));
}

void TestReports::ediChem()
{
    // Only A1 has a state id; its labs carry the id and its water-system source into the list.
    w->customer(QStringLiteral("A1"), {}, {{"ID", "OR4100123"}, {"Water_System_Sources", "Well 1"}});
    w->customer(QStringLiteral("B2"));  // no state id
    const auto chemLab = [this](const char *labNo, const char *customer, const QDate &reported, const char *reportNo) {
        w->lab(QString::fromLatin1(labNo), QString::fromLatin1(customer), QStringLiteral("C"),
               {{"Date_reported", reported}, {"Report_nox", reportNo}});
        w->chem(QString::fromLatin1(labNo), "20", QStringLiteral("CU"), QStringLiteral("Copper"));
        w->chem(QString::fromLatin1(labNo), "10", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
    };
    // Taken are L1 and L2, reported at the two ends of March. Left out are L3, reported after it,
    // L4 with report number 1, and L5 of B2, which has no id.
    chemLab("L1", "A1", mar1, "2");
    chemLab("L2", "A1", mar31, "2");
    chemLab("L3", "A1", apr1, "2");
    chemLab("L4", "A1", mar15, "1");
    chemLab("L5", "B2", mar15, "2");
    TReportCriteria c;
    c.SampleDate = mar1;
    c.EndDate = mar31;
    process(Rpt12OSHDEDICHEM, c);
    data::QueryDataset &q = *w->acct->Query_Temp1;
    QCOMPARE(labsOf(q), QStringList({"L1", "L1", "L2", "L2"}));
    // Two rows per lab, NO3 before CU.
    QCOMPARE(column(q, QStringLiteral("Test_code")), QStringList({"NO3", "CU", "NO3", "CU"}));
    QCOMPARE(column(q, QStringLiteral("Id")).value(0), QStringLiteral("OR4100123"));
    QCOMPARE(column(q, QStringLiteral("Water_System_Sources")).value(0), QStringLiteral("Well 1"));
    // Progress ends after Getting Data; EDI Chem adds no Report Complete.
    QCOMPARE(memo, QStringList({Rpt12OSHDEDICHEM, "Getting Data"}));
    QCOMPARE(edis, QStringList{Rpt12OSHDEDICHEM});
}

void TestReports::writeOffReport()
{
    w->customer(QStringLiteral("A1"), {}, {{"WSName", "Alpha Water"}});
    w->customer(QStringLiteral("B2"), {}, {{"WSName", "Beta Springs"}});
    w->invoice(1001, QStringLiteral("A1"), mar1, "10");
    w->invoice(1002, QStringLiteral("A1"), mar31, "10");
    w->invoice(1003, QStringLiteral("A1"), apr1, "10");
    w->invoice(1004, QStringLiteral("B2"), mar15, "10");
    w->invoice(1005, QStringLiteral("A1"), QDate(2026, 2, 28), "10");
    // Within March 1 to April 1, only writeoff (invoice 1001) and W/OFF (1002) are taken.
    payment("A1", "1001", "writeoff");
    payment("A1", " 01002", "W/OFF");    // blanks and a leading zero: still invoice 1002
    payment("A1", "1003", "write off");  // run on the end date: out
    payment("B2", "1004", "Off");        // capital O, small f: not a write-off
    payment("B2", "1004", "4711");
    payment("A1", "1005", "off");        // before the start date
    payment("A1", "abc", "off");         // no invoice number: no run date
    TReportCriteria c;
    c.StartDate = mar1;
    c.EndDate = apr1;
    process(Rpt13ARWriteoff, c);
    data::QueryDataset &q = *w->acct->Query_Temp1;
    QCOMPARE(sorted(column(q, QStringLiteral("Check_No"))), QStringList({"W/OFF", "writeoff"}));
    const QStringList &p = pages[Rpt13ARWriteoff].value(0);
    QVERIFY(!lineWith(p, {"A1", "Alpha Water", "03/31/2026", "W/OFF"}).isEmpty());
    QVERIFY(lineWith(p, {"Off"}).isEmpty());

    // Without dates: every write-off, also one whose invoice is not found.
    process(Rpt13ARWriteoff, {});
    // Without dates the date filter drops away. The off payments of invoice 1005 and of abc are
    // taken, while Off and 4711 still are not.
    QCOMPARE(sorted(column(q, QStringLiteral("Check_No"))), QStringList({"W/OFF", "off", "off", "write off", "writeoff"}));
    // The invoice's customer.
    c = {};
    c.CustCode = QStringLiteral("B2");
    process(Rpt13ARWriteoff, c);
    // B2's payments hold no write-off. A1 has four, since abc finds no invoice and so no customer.
    QVERIFY(q.isEmpty());
    c.CustCode = QStringLiteral("A1");
    process(Rpt13ARWriteoff, c);
    QCOMPARE(q.recordCount(), 4);
}

void TestReports::strayResultRowsRemoved()
{
    // C1 is chemistry with a stray LabsH2o row; M1 is microbiology with two stray LabsChem rows.
    w->lab(QStringLiteral("C1"), QStringLiteral("A1"), QStringLiteral("C"));
    w->chem(QStringLiteral("C1"), "10", QStringLiteral("NO3"), QStringLiteral("Nitrate"));
    w->h2o(QStringLiteral("C1"), QStringLiteral("Routine"));  // stray
    w->lab(QStringLiteral("M1"), QStringLiteral("A1"), QStringLiteral("M"));
    w->h2o(QStringLiteral("M1"), QStringLiteral("Routine"));
    w->chem(QStringLiteral("M1"), "10", QStringLiteral("NO3"), QStringLiteral("Nitrate"));  // stray
    w->chem(QStringLiteral("M1"), "20", QStringLiteral("CU"), QStringLiteral("Copper"));    // stray
    // Another desk adds a stray row too.
    auto other = w->t->openAnother();
    // A second connection commits C2 with its stray row, so the removal must reach rows another
    // desk wrote too.
    other->exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType) VALUES ('C2', 'A1', 'C')"));
    other->exec(QStringLiteral("INSERT INTO LabsH2o (LabNo, Customer_code) VALUES ('C2', 'A1')"));

    // Even an empty report name removes the stray rows first. Nothing else happens, so no progress
    // line appears.
    process(QString());  // an empty entry: nothing else happens
    QVERIFY(memo.isEmpty());
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM LabsH2o")), 1);
    QCOMPARE(w->value(QStringLiteral("SELECT LabNo FROM LabsH2o")).toString(), QStringLiteral("M1"));
    QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM LabsChem")), 1);
    QCOMPARE(w->value(QStringLiteral("SELECT LabNo FROM LabsChem")).toString(), QStringLiteral("C1"));
    // The other connection sees the one remaining LabsH2o row.
    QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM LabsH2o")).toInt(), 1);
    // What was deleted is in the error log.
    QSqlQuery log = w->db().exec(QStringLiteral("SELECT ErrNbr, ErrMsg FROM errlog ORDER BY ErrMsg"));
    // The log is ordered by message, so the three lines compare in a set order.
    QStringList lines;
    while (log.next()) lines << log.value(0).toString() + u' ' + log.value(1).toString();
    // Each removal is logged under ARTDEL with its count, table and lab. A second
    // DeleteWrongSubrecords call then finds nothing and returns 0.
    QCOMPARE(lines, QStringList({"ARTDEL Deleted 1 LabsH2o row(s) of chemistry lab C1",
                                 "ARTDEL Deleted 1 LabsH2o row(s) of chemistry lab C2",
                                 "ARTDEL Deleted 2 LabsChem row(s) of microbiology lab M1"}));
    // Nothing more to clean the next time.
    QCOMPARE(sel().DeleteWrongSubrecords(), 0);
}

void TestReports::printsThroughPrintControlAsARTest()
{
    TfrmPrintCtrl &printCtrl = *w->program->printCtrl;
    // With no Print hook the process goes to the real print control; its dialog is rejected, so
    // nothing prints.
    run->Print = nullptr;
    w->user->onModal([](QDialog &) { return int(QDialog::Rejected); });
    TReportCriteria c;
    c.LogDate = may1;
    process(Rpt5DailyLog, c);
    // The print control was asked with the user key ARTestUser and the report's name.
    QCOMPARE(printCtrl.rules().gsUserName, ARTestUser);
    QCOMPARE(printCtrl.rules().gsReportName, Rpt5DailyLog);
}

void TestReports::reportBuilderNameSelectsNothing()
{
    TReportCriteria c;
    c.InvoiceDate = mar31;
    c.CutOffDate = mar31;
    process(QStringLiteral("Custom ReportBuilder list"), c);
    // An unknown name gets only its name and Getting Data as progress.
    QCOMPARE(memo, QStringList({"Custom ReportBuilder list", "Getting Data"}));
}

// Every report has its row, and each row's criteria can be typed: rows 1 and
// 2 edit dates, row 3 text, the lookup fills the customer code, and the dates
// a report needs are among those it shows.
void TestReports::registryRowsConsistent()
{
    const QStringList names{Rpt1EOMBillable, Rpt2EOMBills,   Rpt3MicroBio,     Rpt4InvoiceDmd,   Rpt5DailyLog,
                            Rpt6InvoiceSum,  Rpt7OSHDEDI,    Rpt8ARInvoices,   Rpt9Statements,   Rpt10COMbillable,
                            Rpt11NotReported, Rpt12OSHDEDICHEM, Rpt13ARWriteoff};
    // The registry holds exactly these thirteen reports.
    QCOMPARE(TReportRegistry::Reports().size(), names.size());
    // Member pointers let a row's field name set the matching date in a criteria value.
    const QMap<QString, QDate TReportCriteria::*> dates{
        {"CutOffDate", &TReportCriteria::CutOffDate},   {"EndDate", &TReportCriteria::EndDate},
        {"InvoiceDate", &TReportCriteria::InvoiceDate}, {"LogDate", &TReportCriteria::LogDate},
        {"ReportDate", &TReportCriteria::ReportDate},   {"SampleDate", &TReportCriteria::SampleDate},
        {"StartDate", &TReportCriteria::StartDate}};
    QMap<QString, data::ColType> types;
    for (const TCriteriaField &f : TReportRegistry::CriteriaFields()) types.insert(f.name, f.type);
    for (const QString &name : names) {
        const TReportEntry *report = TReportRegistry::Find(name);
        QVERIFY2(report && report->name == name, qPrintable(name));
        QVERIFY2(!report->description.isEmpty(), qPrintable(name));
        const auto &rows = report->criteria.rows;
        TReportCriteria shown;
        for (int i = 0; i < 3; ++i) {
            const QString context = QStringLiteral("%1, row %2").arg(name).arg(i + 1);
            // A row has a label exactly when its field is one of the criteria fields.
            QVERIFY2(rows[i].label.isEmpty() != types.contains(rows[i].field), qPrintable(context));
            if (rows[i].field.isEmpty()) continue;
            // Only rows 1 and 2 edit dates.
            QVERIFY2((types[rows[i].field] == data::ColType::Date) == (i < 2), qPrintable(context));
            // Each date a row shows is filled, so shown ends up holding every date the report
            // shows.
            if (dates.contains(rows[i].field)) shown.*dates[rows[i].field] = QDate(2026, 3, 1);
        }
        // A report with a lookup has CustCode as its third row.
        QVERIFY2(!report->criteria.lookup || rows[2].field == QLatin1String("CustCode"), qPrintable(name));
        // All it shows filled, it runs; nothing filled, it asks for its first date.
        QVERIFY2(TReportRegistry::MissingDate(name, shown).isEmpty(), qPrintable(name));
        // With nothing filled, the missing date named is the label of the report's first required
        // date, or none if it has none.
        QCOMPARE(TReportRegistry::MissingDate(name, {}), report->required.isEmpty() ? QString() : report->required[0].label);
    }
}

// ---- the window -----------------------------------------------------------------------

void TestReports::windowListAndDescriptions()
{
    // Entries are name=number. An entry without an equals sign gives an empty row, and a name the
    // registry lacks is listed with the description <unknown>.
    w->listSetting(QStringLiteral("Reportlist"), {"EOM Bills=1", "Daily Log=2", "AR - Invoices=3", "no equals sign",
                                                  "Weekly Thing=9"});
    TfrmReports &win = *w->program->reports;
    win.show();
    QCOMPARE(win.windowTitle(), QStringLiteral("Ortelle Reports"));
    QStringList names;
    for (int i = 0; i < win.cbReportList->count(); ++i) names << win.cbReportList->item(i)->text();
    QCOMPARE(names, QStringList({"EOM Bills", "Daily Log", "AR - Invoices", "", "Weekly Thing"}));
    // The first row is selected when the window is shown.
    QCOMPARE(win.selectedReport(), QStringLiteral("EOM Bills"));
    QCOMPARE(win.lblRptDesc->text(), TReportRegistry::Description(Rpt2EOMBills));
    win.cbReportList->setCurrentRow(4);
    QCOMPARE(win.lblRptDesc->text(), QStringLiteral("<unknown>"));
    // The empty entry: Process does nothing.
    win.cbReportList->setCurrentRow(3);
    QTest::mouseClick(win.Button_Process, Qt::LeftButton);
    // Process on the empty row writes no progress.
    QVERIFY(win.Memo_Progress->toPlainText().isEmpty());
    QCOMPARE(win.eomsleep, 2);

    // A picture of the window is saved only when VELMORA_SHOTS names a folder.
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty()) {
        win.cbReportList->setCurrentRow(1);
        win.DBEdit1->setText(QStringLiteral("05/01/2026"));
        win.Memo_Progress->setPlainText(QStringLiteral("Daily Log\nGetting Data\nReady to Print\nReport Complete"));
        win.grab().save(shots + QStringLiteral("/reports-") + testsupport::engineName() + QStringLiteral(".png"));
    }
}

void TestReports::windowCriteriaPerReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("labels");  // the three rows; empty: hidden
    QTest::addColumn<bool>("paidOnly");
    QTest::addColumn<bool>("lookup");
    QTest::newRow("1") << Rpt1EOMBillable << QStringList{"Cut-off Date", "", ""} << false << false;
    QTest::newRow("2") << Rpt2EOMBills << QStringList{"Cut-off Date", "Invoice Date", ""} << false << false;
    QTest::newRow("3") << Rpt3MicroBio << QStringList{"Cut-off Date", "Report Date", "Report By"} << false << false;
    QTest::newRow("4") << Rpt4InvoiceDmd << QStringList{"Cut-off Date", "Invoice Date", "Customer Code"} << false << true;
    QTest::newRow("5") << Rpt5DailyLog << QStringList{"Log Date", "End Date", ""} << true << false;
    QTest::newRow("6") << Rpt6InvoiceSum << QStringList{"Start Date", "End Date", ""} << false << false;
    QTest::newRow("7") << Rpt7OSHDEDI << QStringList{"Sample Date", "End Date", ""} << false << false;
    QTest::newRow("8") << Rpt8ARInvoices << QStringList{"Invoice Date", "", ""} << false << false;
    QTest::newRow("9") << Rpt9Statements << QStringList{"Cut-off Date", "Invoice Date", "Cust Code"} << false << true;
    QTest::newRow("10") << Rpt10COMbillable << QStringList{"", "", ""} << false << false;
    QTest::newRow("11") << Rpt11NotReported << QStringList{"Cut-off Date", "", ""} << false << false;
    QTest::newRow("12") << Rpt12OSHDEDICHEM << QStringList{"Sample Date", "End Date", ""} << false << false;
    QTest::newRow("13") << Rpt13ARWriteoff << QStringList{"Start Date", "End Date", "Cust Code"} << false << true;
}

void TestReports::windowCriteriaPerReport()
{
    QFETCH(QString, report);
    QFETCH(QStringList, labels);
    QFETCH(bool, paidOnly);
    QFETCH(bool, lookup);
    // Daily Log comes first and is selected on showing, so selecting row 1 proves that the rows,
    // boxes and buttons follow a change of report.
    w->listSetting(QStringLiteral("Reportlist"), {"Daily Log=1", report + QStringLiteral("=2")});
    TfrmReports &win = *w->program->reports;
    win.show();
    win.cbReportList->setCurrentRow(1);
    const QLabel *label[3] = {win.lblCrit1, win.lblCrit2, win.lblCrit3};
    const QLineEdit *edit[3] = {win.DBEdit1, win.DBEdit2, win.DBEdit3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(label[i]->isVisible(), !labels[i].isEmpty());
        QCOMPARE(edit[i]->isVisible(), !labels[i].isEmpty());
        if (!labels[i].isEmpty()) QCOMPARE(label[i]->text(), labels[i]);
    }
    QCOMPARE(win.dbcbPaidOnly->isVisible(), paidOnly);
    QCOMPARE(win.BitBtn_CustomerLookup->isVisible(), lookup);
    QCOMPARE(win.lblRptDesc->text(), TReportRegistry::Description(report));
    QVERIFY(win.isEnabled());
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty() && lookup)
        win.grab().save(shots + QStringLiteral("/reports-%1-%2.png").arg(QTest::currentDataTag(), testsupport::engineName()));
}

void TestReports::windowCriteriaKeptAndReset()
{
    w->listSetting(QStringLiteral("Reportlist"), {"Daily Log=1", "Invoice Summary=2", "AR - Write Off Report=3"});
    TfrmReports &win = *w->program->reports;
    win.show();
    QVERIFY(win.dbcbPaidOnly->isVisible());
    // Typed into End Date, row 2 of the Daily Log. Invoice Summary also shows End Date in row 2,
    // so the value stays and is shown completed as 05/15/2026.
    QTest::keyClicks(win.DBEdit2, QStringLiteral("5/15/26"));  // End Date, still being typed
    win.cbReportList->setCurrentRow(1);                          // Invoice Summary: Start, End
    QVERIFY(!win.dbcbPaidOnly->isVisible());
    QCOMPARE(win.DBEdit2->text(), QStringLiteral("05/15/2026"));
    // The write-off report keeps the Start and End dates and adds Cust Code in row 3.
    win.cbReportList->setCurrentRow(2);
    QTest::keyClicks(win.DBEdit3, QStringLiteral("A1"));
    QCOMPARE(win.criteria().EndDate, may15);
    QCOMPARE(win.criteria().CustCode, QStringLiteral("A1"));
    // A date that is no date is refused and the criteria keep their value.
    win.DBEdit1->setText(QStringLiteral("13/45/2026"));
    // setText first, then one typed key, so the box sees an edit; 13/45/20261 is no date.
    QTest::keyClicks(win.DBEdit1, QStringLiteral("1"));
    win.Button_ProcessClick();
    QVERIFY(w->user->lastText().contains(QStringLiteral("is not a valid date")));
    QVERIFY(!win.criteria().StartDate.isValid());

    // Closing closes the input dataset and disables the build data source. Shown again, the window
    // has empty criteria and boxes.
    win.BitBtn_CloseClick();
    QVERIFY(!win.memInput_->active());
    QVERIFY(!w->acct->DataSource_BuildInv->enabled());
    win.show();
    QCOMPARE(win.criteria().EndDate, QDate());
    QCOMPARE(win.criteria().CustCode, QString());
    QCOMPARE(win.DBEdit1->text(), QString());
}

void TestReports::windowProcess()
{
    w->listSetting(QStringLiteral("Reportlist"), {"Daily Log=1"});
    w->lab(QStringLiteral("L1"), QStringLiteral("A1"), QStringLiteral("M"), {{"Date_received", may1}, {"Paid", money("5")}});
    TfrmReports &win = *w->program->reports;
    // The window's own process prints through the test's hook.
    win.Run().Print = run->Print;
    win.show();
    QTest::mouseClick(win.Button_Process, Qt::LeftButton);
    // There is no log date yet, so only the stop line appears.
    QCOMPARE(win.Memo_Progress->toPlainText(), QStringLiteral("Report Stopped.  Please Enter Log Date."));
    QTest::keyClicks(win.DBEdit1, QStringLiteral("5/1/2026"));
    // PaidOnly is ticked; L1, received May 1 with 5 paid, is listed under Paid Labs.
    win.dbcbPaidOnly->click();
    QTest::mouseClick(win.Button_Process, Qt::LeftButton);
    QCOMPARE(win.Memo_Progress->toPlainText(),
             QStringLiteral("Daily Log\nGetting Data\nReady to Print\nReport Complete"));
    QCOMPARE(printed, QStringList{Rpt5DailyLog});
    QVERIFY(!lineWith(pages[Rpt5DailyLog].value(0), {"L1"}).isEmpty());
    QVERIFY(!lineWith(pages[Rpt5DailyLog].value(0), {"Paid Labs"}).isEmpty());
    // The busy state is ended after the run.
    QCOMPARE(w->user->busyDepth(), 0);
}

// The two date rows type dates as the program's date boxes do (a blank
// completes a part, leaving the box completes a partial date), and the
// Invoice Summary shows its span in the settings' date pattern.
void TestReports::windowDateRowsAndSummaryPattern()
{
    w->listSetting(QStringLiteral("Reportlist"), {"Invoice Summary=1"});
    // A date pattern in the settings, which the summary uses for its span.
    w->insert(QStringLiteral("Appl"), {{"ApplControlName", "DatePattern"}, {"ApplControlAsString", "yyyy-mm-dd"}});
    w->invoice(1002, QStringLiteral("A1"), mar15, "20");
    const QDateTime working = WorkingDate;
    // The working date becomes March 20, 2026, and the guard restores it when the test ends, even
    // after a failed check.
    WorkingDate = QDateTime(QDate(2026, 3, 20), QTime(9, 0));
    auto restore = qScopeGuard([&] { WorkingDate = working; });
    TfrmReports &win = *w->program->reports;
    win.Run().Print = run->Print;
    win.show();
    // The window must be active for the focus and key events to reach the boxes.
    win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win));

    // Start Date: "3 " gives the month, "1 " the day, a blank the year.
    win.DBEdit1->setFocus();
    QTest::keyClicks(win.DBEdit1, QStringLiteral("3 "));
    QCOMPARE(win.DBEdit1->text(), QStringLiteral("03/"));
    QTest::keyClicks(win.DBEdit1, QStringLiteral("1 "));
    QCOMPARE(win.DBEdit1->text(), QStringLiteral("03/01/"));
    QTest::keyClicks(win.DBEdit1, QStringLiteral(" "));
    // The blank takes the year from the working date: 26.
    QCOMPARE(win.DBEdit1->text(), QStringLiteral("03/01/26"));
    // End Date: a day alone, completed from the working date when the box is left.
    QTest::keyClick(win.DBEdit1, Qt::Key_Tab);
    QTRY_VERIFY(win.DBEdit2->hasFocus());
    // A day alone. Leaving the box completes it with the working date's month and year, March
    // 2026.
    QTest::keyClicks(win.DBEdit2, QStringLiteral("31"));
    QTest::keyClick(win.DBEdit2, Qt::Key_Tab);
    QTRY_VERIFY(!win.DBEdit2->hasFocus());
    QCOMPARE(win.DBEdit2->text(), QStringLiteral("03/31/2026"));
    QCOMPARE(win.criteria().StartDate, mar1);
    QCOMPARE(win.criteria().EndDate, mar31);

    QTest::mouseClick(win.Button_Process, Qt::LeftButton);
    QCOMPARE(printed, QStringList{Rpt6InvoiceSum});
    const QStringList &p = pages[Rpt6InvoiceSum].value(0);
    QVERIFY2(!lineWith(p, {"2026-03-01 - 2026-03-31"}).isEmpty(), qPrintable(p.join(u'\n')));
    QVERIFY(!lineWith(p, {"1002"}).isEmpty());
    // Closing resets the criteria, as windowCriteriaKeptAndReset shows.
    win.BitBtn_CloseClick();
}

VELMORA_DB_TEST_MAIN(TestReports)
#include "tst_reports.moc"
