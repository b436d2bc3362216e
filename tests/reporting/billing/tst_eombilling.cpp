// The end-of-month and on-demand billing runs on both engines: invoices per
// customer and purchase order with exact sums, the memo and the printing
// loop, a second run finding nothing, the review window with OK and Cancel
// and following another desk's change while it shows, a failure in the
// middle undoing the whole run, a counter without a number, an empty invoice
// date, labs and numbers of another desk left alone, lab numbers with quoting
// characters, statistics taken when nothing was left to bill, two programs
// running at once, and the invoices printed through print control on the PDF
// queue of ./test's CUPS server.
#include "platform/data/DbGrid.h"
#include "platform/data/SessionLock.h"
#include "platform/print/Print.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/ReportProcess.h"
#include "reporting/billing/ReviewInv.h"
#include "tests/support/Probes.h"
#include "tests/support/AccountsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/Checks.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

using accountsfixture::money;
using accountsfixture::World;

namespace {

const QDate mar1(2026, 3, 1), mar15(2026, 3, 15), mar31(2026, 3, 31), apr1(2026, 4, 1);

qint64 raw(const char *amount)
{
    return money(amount).value<data::Money>().raw();
}

}  // namespace

class TestEOMBilling : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    std::unique_ptr<TReportProcess> run;

    QStringList memo;
    struct Printed {
        int invoice;
        bool shown;
        QString report;
    };
    QList<Printed> printed;
    QList<int> pauses;
    int resumed = 0;

    TEOMBilling &billing() { return run->Billing(); }
    data::Db &db() { return w->db(); }

    void setCounter(int next)
    {
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n WHERE KeyFieldName = 'InvoiceNo'"), {{"n", next}});
    }
    int counter() { return w->count(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = 'InvoiceNo'")); }
    // A lab finished and ready for billing: balance, analysis, report date and technician.
    void readyLab(const QString &labNo, const QString &customer, const char *balance, QVariantMap more = {})
    {
        QVariantMap v{{"Balance", money(balance)}, {"Total_due", money(balance)}, {"Date_analysis", mar1},
                      {"Date_reported", mar15}, {"Tech", "JS"}, {"Date_received", mar1}, {"Billing_type", "EOM"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) v.insert(it.key(), it.value());
        w->lab(labNo, customer, QStringLiteral("M"), v);
    }
    TReportCriteria criteria(const QString &customer = {})
    {
        TReportCriteria c;
        c.InvoiceDate = apr1;
        c.CutOffDate = mar31;
        c.CustCode = customer;
        return c;
    }
    int labInvoice(const QString &labNo)
    {
        return w->value(QStringLiteral("SELECT Invoice_no FROM Labs WHERE LabNo = :n"), {{"n", labNo}}).toInt();
    }
    int invoiceRows() { return w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices")); }
    QStringList messages() const { return testsupport::messages(*w->user); }
    QList<int> printedInvoices() const
    {
        QList<int> out;
        for (const Printed &p : printed) out << p.invoice;
        return out;
    }
    // Customer A: labs of purchase orders P1, P1, P2; customer B: one lab
    // without a purchase order and one with an empty one.
    void purchaseOrders()
    {
        w->customer(QStringLiteral("A"));
        w->customer(QStringLiteral("B"));
        readyLab(QStringLiteral("L1"), QStringLiteral("A"), "10.0001", {{"Po", "P1"}});
        readyLab(QStringLiteral("L2"), QStringLiteral("A"), "20.0002", {{"Po", "P2"}});
        readyLab(QStringLiteral("L3"), QStringLiteral("A"), "12.50", {{"Po", "P1"}, {"Total_due", money("30")}, {"Paid", money("17.50")}});
        readyLab(QStringLiteral("L4"), QStringLiteral("B"), "7.25");
        readyLab(QStringLiteral("L5"), QStringLiteral("B"), "1.10", {{"Po", ""}});
        readyLab(QStringLiteral("L6"), QStringLiteral("B"), "5", {{"Billing_type", "COM"}});  // not billed at month end
    }

private slots:
    void init()
    {
        w = std::make_unique<World>();
        run = std::make_unique<TReportProcess>(*w->acct, *w->reports, w->program->labModule);
        memo.clear();
        printed.clear();
        pauses.clear();
        resumed = 0;
        run->OnMemo = [this](const QString &line) { memo << line; };
        run->OnMemoClear = [this] { memo.clear(); };
        billing().Print = [this](const QString &name, bool show) {
            // The invoice stands alone in Query_Invoice, as the template prints it.
            data::QueryDataset &inv = *w->acct->Query_Invoice;
            printed << Printed{inv.recordCount() == 1 ? inv.fieldByName(QStringLiteral("Invoice_No")).asInteger() : -1,
                               show, name};
            return int(TfrmPrintCtrl::Printed);
        };
        billing().Pause = [this](int ms) { pauses << ms; };
        billing().PrinterResume = [this] { ++resumed; };
        setCounter(5000);
    }
    void cleanup()
    {
        run.reset();
        w.reset();
    }

    void invoicesPerCustomerAndPurchaseOrder()
    {
        purchaseOrders();
        billing().eomsleep = 500;
        run->Process(Rpt2EOMBills, criteria());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));

        // Consecutive numbers: A/P1 (two labs), A/P2, B (no purchase order, empty or missing).
        QCOMPARE(labInvoice("L1"), 5000);
        QCOMPARE(labInvoice("L3"), 5000);
        QCOMPARE(labInvoice("L2"), 5001);
        QCOMPARE(labInvoice("L4"), 5002);
        QCOMPARE(labInvoice("L5"), 5002);
        QCOMPARE(labInvoice("L6"), 0);
        QCOMPARE(counter(), 5003);

        struct Expected {
            int number;
            const char *customer;
            const char *total;
        };
        QCOMPARE(invoiceRows(), 3);
        for (const Expected &e : {Expected{5000, "A", "22.5001"}, Expected{5001, "A", "20.0002"}, Expected{5002, "B", "8.35"}}) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT Customer_code, Date_Run, Total, Paid, Balance, Date_Paid, Check_No, "
                                                   "Type, AgeCurrent, Age30, Age60, Age90, Comment FROM Invoices "
                                                   "WHERE Invoice_No = :n"),
                                    {{"n", e.number}});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString::fromLatin1(e.customer));
            QCOMPARE(q.value(1).toDate(), apr1);
            // Sums are exact to the ten-thousandth.
            QCOMPARE(q.value(2).toLongLong(), raw(e.total));
            QCOMPARE(q.value(3).toLongLong(), 0);
            QCOMPARE(q.value(4).toLongLong(), raw(e.total));
            QCOMPARE(q.value(7).toString(), QStringLiteral("I1"));
            for (int c : {5, 6, 8, 9, 10, 11, 12}) QVERIFY2(q.value(c).isNull(), qPrintable(QString::number(c)));
        }

        QCOMPARE(memo, QStringList({Rpt2EOMBills, "Getting Data", "Counting Clients", "Invoice Number Range (3)",
                                    "Assigning Invoices", "Creating Invoice Records", "A  5000", "A  5001", "B  5002",
                                    "Ready to Print", "5000", "5000sp", "5001", "5001sp", "5002", "5002sp",
                                    "Report Complete"}));
        QCOMPARE(printedInvoices(), QList<int>({5000, 5001, 5002}));
        QCOMPARE(printed[0].shown, true);
        QCOMPARE(printed[1].shown, false);
        QCOMPARE(printed[2].shown, false);
        QCOMPARE(printed[2].report, Rpt2EOMBills);
        QCOMPARE(pauses, QList<int>({500, 500, 500}));
        QCOMPARE(resumed, 1);
        QCOMPARE(indexInvoice, 5000);
        QCOMPARE(indexClient, 3);
        QCOMPARE(billing().Invoices(), QList<int>({5000, 5001, 5002}));
        // Afterwards the selection holds the run's labs, Query_Invoice the last invoice printed.
        QCOMPARE(World::column(*w->acct->Query_BuildInv, QStringLiteral("LabNo")),
                 QStringList({"L1", "L3", "L2", "L4", "L5"}));
        QCOMPARE(w->acct->Query_Invoice->fieldByName(QStringLiteral("Invoice_No")).asInteger(), 5002);
    }

    // The microbiology run stamps labs with the other values.
    void assignInvoiceNumberWritesWhatIsGiven()
    {
        readyLab(QStringLiteral("L1"), QStringLiteral("A"), "5", {{"Reported_by", "OLD"}, {"Batch", 7}, {"Control_no", 1.5}});
        QVERIFY(run->Selections().BuildSql(Rpt4InvoiceDmd, criteria()));
        billing().AssignInvoiceNumber(0, QString(), 0, 0, QDateTime());
        QSqlQuery q = db().exec(QStringLiteral("SELECT Invoice_no, Reported_by, Batch, Control_no, Date_reported FROM Labs"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
        QCOMPARE(q.value(1).toString(), QStringLiteral("OLD"));
        QCOMPARE(q.value(2).toInt(), 7);
        QCOMPARE(q.value(4).toDate(), mar15);
        q.finish();
        billing().AssignInvoiceNumber(77, QStringLiteral("RR"), 1500, 2.25, QDateTime(apr1, QTime(9, 30)));
        q = db().exec(QStringLiteral("SELECT Invoice_no, Reported_by, Batch, Control_no, Date_reported FROM Labs"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 77);
        QCOMPARE(q.value(1).toString(), QStringLiteral("RR"));
        QCOMPARE(q.value(2).toInt(), 1500);
        QCOMPARE(q.value(3).toDouble(), 2.25);
        QCOMPARE(q.value(4).toDate(), apr1);
    }

    // One step per lab after the first, back to 0 past 95, and 0 at the end.
    void progressBarSteps()
    {
        data::Transaction tx(db());
        for (int i = 0; i < 100; ++i) readyLab(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"), "1");
        tx.commit();
        QList<int> positions;
        run->OnProgress = [&positions](int p) { positions << p; };
        run->Process(Rpt2EOMBills, criteria());
        QList<int> expected;
        for (int p = 1; p <= 96; ++p) expected << p;
        expected << 1 << 2 << 3 << 0;
        QCOMPARE(positions, expected);
        QCOMPARE(printedInvoices(), QList<int>{5000});
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(), raw("100"));
    }

    void secondRunFindsNothing()
    {
        purchaseOrders();
        run->Process(Rpt2EOMBills, criteria());
        printed.clear();
        resumed = 0;
        run->Process(Rpt2EOMBills, criteria());
        QCOMPARE(messages(), QStringList{TEOMBilling::NoLabsText});
        QCOMPARE(TEOMBilling::NoLabsText, QStringLiteral("Sorry -- There are no Labs ready for billing (ART001)"));
        QCOMPARE(memo, QStringList({Rpt2EOMBills, "Getting Data", "Ready to Print", "Report Complete"}));
        QVERIFY(printed.isEmpty());
        QCOMPARE(counter(), 5003);  // no number taken
        QCOMPARE(invoiceRows(), 3);
        QCOMPARE(indexInvoice, 0);
        QCOMPARE(indexClient, 0);

        // A lab finished since is billed by the next run.
        readyLab(QStringLiteral("L7"), QStringLiteral("A"), "3", {{"Po", "P1"}});
        w->user->clear();
        run->Process(Rpt2EOMBills, criteria());
        QCOMPARE(labInvoice("L7"), 5003);
        QCOMPARE(printedInvoices(), QList<int>{5003});
        QCOMPARE(invoiceRows(), 4);
    }

    void onDemand_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void onDemand()
    {
        QFETCH(bool, ok);
        w->customer(QStringLiteral("C"));
        w->customer(QStringLiteral("D"));
        // Any billing type; lab-number order gives P1, P2, P1.
        readyLab(QStringLiteral("L1"), QStringLiteral("C"), "12.50", {{"Po", "P1"}, {"Billing_type", "COM"}});
        readyLab(QStringLiteral("L2"), QStringLiteral("C"), "30.00", {{"Po", "P2"}});
        readyLab(QStringLiteral("L3"), QStringLiteral("C"), "7.25", {{"Po", "P1"}, {"Billing_type", QVariant()}});
        readyLab(QStringLiteral("L4"), QStringLiteral("D"), "9");
        QString total, caption;
        QStringList grid;
        bool readOnly = false;
        w->user->onModal([&](QDialog &d) {
            auto &r = static_cast<TForm_ReviewInv &>(d);
            total = r.Label_total->text();
            grid = World::column(*r.DBGrid1->dataSource()->dataset(), QStringLiteral("LabNo"));
            readOnly = r.DBGrid1->readOnly();
            caption = r.windowTitle();
            if (const QByteArray shots = qgetenv("VELMORA_SHOT_DIR"); !shots.isEmpty()) {
                r.show();
                r.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/review-%1.png").arg(testsupport::engineName()));
            }
            (ok ? r.BitBtn_OK : r.BitBtn_Cancel)->click();
            return r.result();
        });
        run->Process(Rpt4InvoiceDmd, criteria(QStringLiteral("C")));
        QCOMPARE(total, QStringLiteral("49.75"));
        QCOMPARE(caption, QStringLiteral("Invoice On Demand / Invoice Confirmation "));
        QVERIFY(readOnly);
        QCOMPARE(grid, QStringList({"L1", "L3", "L2"}));
        QCOMPARE(w->acct->AddrControlR().size(), 4);  // the customer queries stood on C
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        if (ok) {
            QCOMPARE(labInvoice("L1"), 5000);
            QCOMPARE(labInvoice("L3"), 5000);
            QCOMPARE(labInvoice("L2"), 5001);
            QCOMPARE(labInvoice("L4"), 0);
            QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(),
                     raw("19.75"));
            QCOMPARE(printedInvoices(), QList<int>({5000, 5001}));
            QCOMPARE(printed[0].report, Rpt2EOMBills);  // printed with the rows of "EOM Bills"
            QCOMPARE(memo.last(), QStringLiteral("Report Complete"));
        } else {
            for (const char *l : {"L1", "L2", "L3", "L4"}) QCOMPARE(labInvoice(l), 0);
            QCOMPARE(counter(), 5000);
            QCOMPARE(invoiceRows(), 0);
            QVERIFY(printed.isEmpty());
            QCOMPARE(resumed, 0);
            QCOMPARE(memo, QStringList({Rpt4InvoiceDmd, "Getting Data"}));
        }
    }

    // Another desk changes a lab while the review window shows the labs: the
    // grid and the total follow; OK invoices the lab as stored now.
    void reviewFollowsAnotherDesk()
    {
        w->customer(QStringLiteral("C"));
        readyLab(QStringLiteral("L1"), QStringLiteral("C"), "12.50");
        readyLab(QStringLiteral("L2"), QStringLiteral("C"), "30.00");
        auto other = w->t->openAnother();
        QString before, after, balance;
        w->user->onModal([&](QDialog &d) {
            auto &r = static_cast<TForm_ReviewInv &>(d);
            r.show();
            if (!QTest::qWaitForWindowExposed(&r)) return int(QDialog::Rejected);
            before = r.Label_total->text();
            other->exec(QStringLiteral("UPDATE Labs SET Balance = :b WHERE LabNo = 'L2'"), {{"b", money("20.25")}});
            (void)QTest::qWaitFor([&r] { return r.Label_total->text() == QLatin1String("32.75"); }, 60000);
            after = r.Label_total->text();
            data::Dataset &labs = *r.DBGrid1->dataSource()->dataset();
            if (labs.locate(QStringLiteral("LabNo"), QStringLiteral("L2"))) balance = labs.fieldByName(QStringLiteral("Balance")).asString();
            r.BitBtn_OK->click();
            r.hide();
            return r.result();
        });
        run->Process(Rpt4InvoiceDmd, criteria(QStringLiteral("C")));
        QCOMPARE(before, QStringLiteral("42.50"));
        QCOMPARE(after, QStringLiteral("32.75"));
        QCOMPARE(balance, QStringLiteral("20.25"));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(labInvoice("L2"), 5000);
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(), raw("32.75"));
    }

    void failureInTheMiddleUndoesTheRun()
    {
        purchaseOrders();
        // Another program wrote an invoice row under the run's second number:
        // its insert fails after the first invoice was written.
        w->invoice(5001, QStringLiteral("Z"), mar1, "1");
        bool thrown = false;
        try {
            run->Process(Rpt2EOMBills, criteria());
        } catch (const data::DbError &e) {
            thrown = e.kind() == data::ErrorKind::UniqueViolation;
        }
        QVERIFY(thrown);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NOT NULL")), 0);
        QCOMPARE(invoiceRows(), 1);
        QCOMPARE(counter(), 5003);  // the numbers taken stay spent
        QVERIFY(printed.isEmpty());
        QCOMPARE(indexClient, 0);
        QVERIFY(billing().Invoices().isEmpty());
        // The selection shows what the database holds.
        data::QueryDataset &labs = *w->acct->Query_BuildInv;
        QCOMPARE(labs.recordCount(), 5);
        for (int r = 0; r < labs.recordCount(); ++r)
            QVERIFY(labs.valueAt(r, labs.fieldByName(QStringLiteral("Invoice_no")).index()).isNull());

        // The next run bills them with new numbers.
        run->Process(Rpt2EOMBills, criteria());
        QCOMPARE(labInvoice("L1"), 5003);
        QCOMPARE(labInvoice("L5"), 5005);
        QCOMPARE(invoiceRows(), 4);
    }

    void counterWithoutNumber_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("counter missing") << true;
        QTest::newRow("no block of numbers") << false;
    }
    void counterWithoutNumber()
    {
        QFETCH(bool, missing);
        purchaseOrders();
        QStringList expected;
        if (missing) {
            db().exec(QStringLiteral("DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo'"));
            expected << QStringLiteral("Could not find key :InvoiceNo (APP0901)");
        } else {
            billing().TakeInvoiceNumbers = [](int) { return 0; };
        }
        expected << TEOMBilling::NoNumberText;
        run->Process(Rpt2EOMBills, criteria());
        QCOMPARE(messages(), expected);
        QCOMPARE(memo.last(), TEOMBilling::NoNumberText);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NOT NULL")), 0);
        QCOMPARE(invoiceRows(), 0);
        QVERIFY(printed.isEmpty());
        QCOMPARE(indexInvoice, 0);
    }

    void emptyInvoiceDateIsRefused()
    {
        purchaseOrders();
        QVERIFY(run->Selections().BuildSql(Rpt2EOMBills, criteria()));
        int taken = 0;
        billing().TakeInvoiceNumbers = [&taken](int count) {
            taken += count;
            return 9000;
        };
        QVERIFY(!billing().EOMBills(Rpt2EOMBills, QDate()));
        QCOMPARE(messages(), QStringList{QStringLiteral("Report Stopped.  Please Enter Invoice Date.")});
        QCOMPARE(taken, 0);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NOT NULL")), 0);
        QCOMPARE(invoiceRows(), 0);
    }

    // Another desk invoices a lab of the selection, and takes a number just
    // before the run takes its block: the run leaves both alone.
    void anotherDesksLabsAndNumbersLeftAlone()
    {
        purchaseOrders();
        QVERIFY(run->Selections().BuildSql(Rpt2EOMBills, criteria()));
        auto other = w->t->openAnother();
        other->exec(QStringLiteral("UPDATE Labs SET Invoice_no = 4242 WHERE LabNo = 'L3'"));
        QList<int> asked;
        billing().TakeInvoiceNumbers = [&](int count) {
            asked << count;
            // The lab window invoices a lab at print with the next number.
            const int theirs = other->scalar(QStringLiteral("UPDATE Key SET KeyNextNumber = KeyNextNumber + 1 "
                                                            "WHERE KeyFieldName = 'InvoiceNo' RETURNING KeyNextNumber - 1"))
                                   .toInt();
            other->exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, Invoice_no, Balance) "
                                       "VALUES ('X1', 'A', :n, 40000)"),
                        {{"n", theirs}});
            other->exec(QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Total, Balance) "
                                       "VALUES ('A', :n, 40000, 40000)"),
                        {{"n", theirs}});
            return dmXAppl->NextKeyBlock(QStringLiteral("InvoiceNo"), count);
        };
        QVERIFY(billing().EOMBills(Rpt2EOMBills, apr1));
        billing().EOMPrint(Rpt2EOMBills);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(asked, QList<int>{3});  // one block: A/P1 (L1 only now), A/P2, B
        QCOMPARE(labInvoice("X1"), 5000);
        QCOMPARE(labInvoice("L3"), 4242);
        QCOMPARE(labInvoice("L1"), 5001);
        QCOMPARE(labInvoice("L2"), 5002);
        QCOMPARE(labInvoice("L4"), 5003);
        QCOMPARE(labInvoice("L5"), 5003);
        QCOMPARE(counter(), 5004);
        // Sums and printing only of the run's own invoices.
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5001")).toLongLong(),
                 raw("10.0001"));
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(), 40000);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Invoice_No = 5000")), 1);
        QCOMPARE(printedInvoices(), QList<int>({5001, 5002, 5003}));
        QCOMPARE(billing().Invoices(), QList<int>({5001, 5002, 5003}));
        QCOMPARE(indexInvoice, 5001);
        QCOMPARE(indexClient, 3);
        QCOMPARE(World::column(*w->acct->Query_BuildInv, QStringLiteral("LabNo")), QStringList({"L1", "L2", "L4", "L5"}));
    }

    // Another desk's run holds the turn: this run waits for it, then stops,
    // takes no number and writes nothing; once the other lets go it bills.
    void anotherRunHoldingTheTurnStopsThisOne()
    {
        purchaseOrders();
        QVERIFY(run->Selections().BuildSql(Rpt2EOMBills, criteria()));
        auto other = w->t->openAnother();
        db().setLockTimeout(300);  // PostgreSQL: the wait for the turn inside the run's transaction
        {
            data::SessionLock theirs(*other, TEOMBilling::RunLockKey);
            QVERIFY(!billing().EOMBills(Rpt2EOMBills, apr1));
        }
        QCOMPARE(messages(), QStringList{TEOMBilling::BusyText});
        QCOMPARE(counter(), 5000);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NOT NULL")), 0);
        QCOMPARE(invoiceRows(), 0);
        QVERIFY(billing().Invoices().isEmpty());

        w->user->clear();
        QVERIFY(billing().EOMBills(Rpt2EOMBills, apr1));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(billing().Invoices(), QList<int>({5000, 5001, 5002}));
        QCOMPARE(counter(), 5003);
        QCOMPARE(invoiceRows(), 3);
    }

    // Every lab of the selection invoiced by another desk's run meanwhile: the
    // run takes no number, writes nothing and says so.
    void labsBilledElsewhereTakeNoNumber()
    {
        purchaseOrders();
        QVERIFY(run->Selections().BuildSql(Rpt2EOMBills, criteria()));
        auto other = w->t->openAnother();
        other->exec(QStringLiteral("UPDATE Labs SET Invoice_no = 4242 WHERE Billing_type = 'EOM'"));
        QVERIFY(!billing().EOMBills(Rpt2EOMBills, apr1));
        QCOMPARE(messages(), QStringList{TEOMBilling::BilledElsewhereText});
        QVERIFY(!messages().contains(TEOMBilling::NoTotalsText));
        QCOMPARE(counter(), 5000);
        QCOMPARE(invoiceRows(), 0);
        QCOMPARE(indexClient, 0);
        QVERIFY(billing().Invoices().isEmpty());
    }

    // A lab numbered 0 is not invoiced: every selection that bills takes it,
    // through the index of the labs still to invoice.
    void labNumberedZeroIsBilled_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("EOM Bills") << Rpt2EOMBills;
        QTest::newRow("Invoice On Demand") << Rpt4InvoiceDmd;
    }
    void labNumberedZeroIsBilled()
    {
        QFETCH(QString, report);
        w->customer(QStringLiteral("A"));
        readyLab(QStringLiteral("L1"), QStringLiteral("A"), "10", {{"Invoice_no", 0}});
        readyLab(QStringLiteral("L2"), QStringLiteral("A"), "5");
        readyLab(QStringLiteral("L3"), QStringLiteral("A"), "7", {{"Invoice_no", 77}});
        QVERIFY(run->Selections().BuildSql(report, criteria()));
        QCOMPARE(World::column(*w->acct->Query_BuildInv, QStringLiteral("LabNo")), QStringList({"L1", "L2"}));
        QVERIFY(billing().EOMBills(Rpt2EOMBills, apr1));
        QCOMPARE(labInvoice("L1"), 5000);
        QCOMPARE(labInvoice("L2"), 5000);
        QCOMPARE(labInvoice("L3"), 77);
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(), raw("15"));
    }

    // The selections of the labs still to invoice read the partial index, on
    // both engines.
    void unbilledSelectionsUseTheIndex()
    {
        w->db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                    "INSERT INTO Labs (LabNo, Customer_code, Invoice_no, Balance, Billing_type) "
                                    "SELECT 'H' || CAST(i AS VARCHAR(8)), 'A', i, 10000, 'EOM' FROM n"))
            .finish();
        readyLab(QStringLiteral("L1"), QStringLiteral("A"), "10", {{"Invoice_no", 0}});
        w->db().exec(QStringLiteral("ANALYZE Labs")).finish();
        for (const QString &report : {Rpt1EOMBillable, Rpt2EOMBills, Rpt4InvoiceDmd}) {
            TReportCriteria c = criteria();
            c.CutOffDate = {};  // no parameter: PostgreSQL explains no prepared statement
            QVERIFY(run->Selections().BuildSql(report, c));
            const bool pg = w->db().isPostgres();
            QSqlQuery q = w->db().exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                                       + w->acct->Query_BuildInv->sql());
            QStringList lines;
            while (q.next()) lines << q.value(pg ? 0 : 3).toString();
            QVERIFY2(lines.join(u'\n').contains(QLatin1String("labs_unbilled")), qPrintable(report + u'\n' + lines.join(u'\n')));
        }
    }

    // Lab numbers with the characters a list parameter quotes are billed as
    // they stand, and no other lab: the pieces of a number split apart are
    // labs that the month-end selection leaves out here.
    void oddLabNumbersAreBilled()
    {
        const QStringList odd{"L\"1", "L\\2", "L,3", "{L4}", "L 5", "NULL", "L'7", "L\\\"8", "Lé9"};
        for (const QString &n : odd) readyLab(n, QStringLiteral("A"), "1");
        for (const char *n : {"L", "3", "L4", "1", "L\\"}) readyLab(QString::fromUtf8(n), QStringLiteral("B"), "1", {{"Billing_type", "COM"}});
        run->Process(Rpt2EOMBills, criteria());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        for (const QString &n : odd) QVERIFY2(labInvoice(n) == 5000, qPrintable(n));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no > 0")), int(odd.size()));
        QCOMPARE(w->value(QStringLiteral("SELECT Total FROM Invoices WHERE Invoice_No = 5000")).toLongLong(),
                 raw("9"));
    }

    // Statistics taken while no lab was left to bill (just after a run) leave
    // the next run's statements linear in its labs: PostgreSQL's plan touches
    // each selected lab a few times, not once per other selected lab.
    void staleStatisticsKeepTheRunLinear()
    {
        constexpr int kLabs = 2000;
        readyLab(QStringLiteral("T"), QStringLiteral("A"), "1");
        const QStringList labs = w->labCopies(kLabs, {"Customer_code", "TestType", "Balance", "Total_due", "Date_analysis",
                                                      "Date_reported", "Tech", "Date_received", "Billing_type"});
        w->statisticsWhile(QStringLiteral("UPDATE Labs SET Invoice_no = 1"), QStringLiteral("UPDATE Labs SET Invoice_no = NULL"));

        if (db().isPostgres()) {
            const data::Params p{{QStringLiteral("labs"), data::textList(db(), labs)}};
            const QString selected = TEOMBilling::ReadyLabs(db());
            const QStringList statements{
                QStringLiteral("SELECT COUNT(*) ") + selected,
                QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT Customer_code, COALESCE(Po, '') AS P ") + selected
                    + QStringLiteral(") g"),
                QStringLiteral("UPDATE Labs SET Invoice_no = 7 FROM (SELECT LabNo AS Lab ") + selected
                    + QStringLiteral(") r WHERE Labs.LabNo = r.Lab")};
            const QString why = testsupport::firstNotLinear(db(), statements, p, kLabs, QStringLiteral("labs_pkey"));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        run->Process(Rpt2EOMBills, criteria());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no = 5000")), kLabs);
    }

    void twoProgramsBillEachLabOnce()
    {
        for (int c = 0; c < 6; ++c) {
            const QString customer = QStringLiteral("C%1").arg(c);
            w->customer(customer);
            for (int i = 0; i < 5; ++i)
                readyLab(QStringLiteral("%1-%2").arg(customer).arg(i), customer, "2.5",
                         {{"Po", i % 2 ? QVariant(QStringLiteral("P")) : QVariant()}});
        }
        QList<int> madeByProbes;
        const QString failed = probes::runTogether(QStringLiteral(EOMBILLS_PROBE),
                                                   QList<QStringList>(2, {w->t->dataSetting()}), madeByProbes);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Every lab once, every invoice once with the sum of its labs.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NULL")), 0);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(DISTINCT Invoice_no) FROM Labs")), 12);
        QCOMPARE(invoiceRows(), 12);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices i WHERE Total <> "
                                         "(SELECT SUM(Balance) FROM Labs l WHERE l.Invoice_no = i.Invoice_No)")),
                 0);
        std::sort(madeByProbes.begin(), madeByProbes.end());
        QCOMPARE(madeByProbes.size(), 12);  // each invoice made by one program
        QCOMPARE(QSet<int>(madeByProbes.cbegin(), madeByProbes.cend()).size(), 12);
        // The numbers of one run, one after the other: the program that came
        // second took none.
        QCOMPARE(madeByProbes.front(), 5000);
        QCOMPARE(madeByProbes.back(), 5011);
        QCOMPARE(counter(), 5012);
    }

    // ---- through print control ---------------------------------------------------------

    void printsThroughPrintControl_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("printed") << false;
        QTest::newRow("cancelled at the first invoice") << true;
    }
    void printsThroughPrintControl()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(bool, cancel);
        // The program's print control and invoice.
        const QString title = QStringLiteral("EOM-%1-%2").arg(testsupport::engineName()).arg(cancel);
        w->program->invoiceReport.title = title;
        const TEOMBilling defaults(*w->acct);
        billing().Print = defaults.Print;
        billing().PrinterResume = defaults.PrinterResume;

        purchaseOrders();
        for (const char *c : {"A", "B"}) w->address(QString::fromLatin1(c), QStringLiteral("1"));
        w->insert(QStringLiteral("printctrl"), {{"PrintCtrlID", 900},
                                                {"PrintCtrlUserName", ARTestUser},
                                                {"PrintCtrlReportName", Rpt2EOMBills},
                                                {"PrintCtrlPrinterName", "velmora-pdf"},
                                                {"PrintCtrlCopies", 1}});
        int windows = 0;
        w->user->onModal([&](QDialog &d) {
            ++windows;
            d.findChild<QPushButton *>(cancel ? QStringLiteral("bbnCancel") : QStringLiteral("bbnPrint"))->click();
            return d.result();
        });
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        run->Process(Rpt2EOMBills, criteria());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(windows, 1);  // the window for the first invoice only
        QCOMPARE(memo.last(), QStringLiteral("Report Complete"));
        if (cancel) {
            QCOMPARE(pauses.size(), 0);
            QVERIFY(!memo.contains(QStringLiteral("5001")));
        } else {
            QCOMPARE(pauses.size(), 3);
            QTRY_COMPARE_WITH_TIMEOUT(testsupport::jobsAfter(testsupport::PdfQueue, before, {title}).size(), 3, 60000);
            for (const char *line : {"5000ap", "5001ap", "5002ap"}) QVERIFY2(memo.contains(QString::fromLatin1(line)), line);
        }
        // The default queue is running after the loop.
        for (const print::Printer &p : print::printers())
            if (p.name == print::defaultPrinter()) QVERIFY(!p.paused);
        if (cancel) QCOMPARE(testsupport::jobsAfter(testsupport::PdfQueue, before, {title}).size(), 0);
    }
};

VELMORA_DB_TEST_MAIN(TestEOMBilling)
#include "tst_eombilling.moc"
