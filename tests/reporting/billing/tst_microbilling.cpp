// The microbiology billing run on both engines: the acceptance run on a fresh
// database (invoices of the COM pass, stamps and batches of both passes, the
// counters, the memo, then the end-of-month run billing the EOM lab), the
// dates required, a Report By longer than the lab's column, passes without
// labs, counters without a number, a failure after the first invoice undoing
// the pass, labs reported or invoiced by another desk during a run,
// statistics taken when no lab was left open, two programs running it at
// once, and the reports window answering during a run.
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/Reports.h"
#include "tests/support/Probes.h"
#include "tests/support/AccountsFixture.h"
#include "tests/support/Checks.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using accountsfixture::money;
using accountsfixture::World;

namespace {

const QDate jun1(2023, 6, 1), jun5(2023, 6, 5), jun10(2023, 6, 10), jun11(2023, 6, 11), jun12(2023, 6, 12),
    jun30(2023, 6, 30);

// Turns a decimal amount into the raw integer the invoice columns hold, going through the
// fixture's money helper, so a column read with toLongLong can be compared with it.
qint64 raw(const char *amount)
{
    return money(amount).value<data::Money>().raw();
}

// The memo of a whole run over COM labs (count, unpaid) and EOM labs.
QStringList runMemo(int com, int unpaid, int eom)
{
    QStringList m{Rpt3MicroBio, "Getting Data"};
    // The COM steps appear only when the COM pass found labs: com is the count in Counting Labs
    // and unpaid the count of invoice records. For example, runMemo(3, 2, 1) covers the acceptance
    // labs: M1 to M3 counted, M1 and M3 invoiced, and M4 for the EOM pass.
    if (com > 0)
        m << QStringLiteral("Counting Labs (%1)").arg(com) << "Invoice Number Range" << "Assigning Invoices"
          << QStringLiteral("Creating Invoice Records (%1)").arg(unpaid) << "Building COM Micro Report and Invoices "
          << "Creating Invoice Records" << "Printing COM Micro Reports and Invoices";
    // Every memo has the EOM pull line, even when there were no COM labs. Its detail lines appear
    // only when eom is above zero, and the trailing space in the COM building line is part of the
    // expected text.
    m << "Pulling EOM Micro Reports";
    if (eom > 0) m << QStringLiteral("Assigning Date Reported (%1)").arg(eom) << "Printing EOM Micro Reports and Invoices";
    // A successful run always ends its memo with this line; failing runs are checked against their
    // own last line instead.
    m << "Report Complete";
    return m;
}

}  // namespace

// init gives each test a fresh World and run, so counters start from the same values in every
// test. memo and positions record what the run reports through its callbacks.
class TestMicroBilling : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // Built from the world's accounts, reports and lab module, and released before the world in
    // cleanup.
    std::unique_ptr<TReportProcess> run;
    QStringList memo;
    // Each progress value is recorded in order, including the resets to 0.
    QList<int> positions;

    // Exposes the run's microbilling part, so a test can replace its number-taking hooks and memo
    // callback, or call one pass alone.
    TMicroBilling &micro() { return run->Micro(); }
    data::Db &db() { return w->db(); }

    // The counter's next number; invalid when there is no such row.
    QVariant counter(const char *name)
    {
        // Reads the Key row by name. When no row exists the QVariant is invalid, which tells "no
        // such counter" apart from a counter set to 0.
        return w->value(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = :n"),
                        {{"n", QString::fromLatin1(name)}});
    }
    // A lab analysed on 06/01/2023 by a technician, not reported.
    void analysed(const QString &labNo, const QVariant &billingType, const char *balance, QVariantMap more = {})
    {
        // By default Balance and Total_due are equal, analysis and receipt fall on the 1st (before
        // the cut-off on the 10th), and technician JS is set. All of this makes the lab eligible
        // unless a test overrides it.
        QVariantMap v{{"Balance", money(balance)}, {"Total_due", money(balance)}, {"Date_analysis", jun1},
                      {"Time_analysis", "10:00"},  {"Tech", "JS"},                {"Date_received", jun1},
                      {"Billing_type", billingType}};
        // Entries in more replace the defaults. For M1 this gives Total_due 40 beside Balance 30
        // and Paid 10.
        for (auto it = more.cbegin(); it != more.cend(); ++it) v.insert(it.key(), it.value());
        w->lab(labNo, QStringLiteral("A"), QStringLiteral("M"), v);
    }
    // The acceptance labs: M1 unpaid COM (30.00, 10.00 paid), M2 COM with a
    // payment date, M3 without billing type or paid amount, M4 EOM; M5 analysed
    // after the cut-off, M6 without a technician.
    void acceptanceLabs()
    {
        // The customer has to exist before its labs are written.
        w->customer(QStringLiteral("A"));
        analysed(QStringLiteral("M1"), QStringLiteral("COM"), "30", {{"Total_due", money("40")}, {"Paid", money("10")}});
        analysed(QStringLiteral("M2"), QStringLiteral("COM"), "0", {{"Paid", money("25")}, {"Date_Paid", jun5}});
        analysed(QStringLiteral("M3"), QVariant(), "20");
        analysed(QStringLiteral("M4"), QStringLiteral("EOM"), "15");
        // M5 is analysed on the 11th, after the cut-off of the 10th, and M6 has no technician; the
        // acceptance test expects the run to leave both alone.
        analysed(QStringLiteral("M5"), QStringLiteral("COM"), "12", {{"Date_analysis", jun11}});
        analysed(QStringLiteral("M6"), QStringLiteral("COM"), "12", {{"Tech", QVariant()}});
    }
    // The cut-off is the 10th and the report date the 12th. Tests change only the reporter or
    // blank a date.
    TReportCriteria criteria(const QString &reportBy = QStringLiteral("KM"))
    {
        TReportCriteria c;
        c.CutOffDate = jun10;
        c.ReportDate = jun12;
        c.ReportBy = reportBy;
        return c;
    }
    // These are the four columns a run writes on a lab; they are all null while the lab is
    // unstamped.
    struct Stamp {
        QVariant invoice, reported, by, batch;
    };
    Stamp stamp(const QString &labNo)
    {
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT Invoice_no, Date_reported, Reported_by, Batch FROM Labs WHERE LabNo = :n"),
            {{"n", labNo}});
        if (!q.next()) return {};
        return {q.value(0), q.value(1), q.value(2), q.value(3)};
    }
    int stamped() { return w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Date_reported IS NOT NULL")); }
    int invoiceRows() { return w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices")); }
    QStringList messages() const { return testsupport::messages(*w->user); }
    // Fails and names the lab if any one of the four run-written columns holds a value.
    void verifyUntouched(const QString &labNo)
    {
        const Stamp s = stamp(labNo);
        QVERIFY2(s.invoice.isNull() && s.reported.isNull() && s.by.isNull() && s.batch.isNull(), qPrintable(labNo));
    }

private slots:
    // Printing answers Printed without a dialog, and Pause and PrinterResume do nothing, so a run
    // never waits on a person.
    void init()
    {
        w = std::make_unique<World>();
        run = std::make_unique<TReportProcess>(*w->acct, *w->reports, w->program->labModule);
        memo.clear();
        positions.clear();
        run->OnMemo = [this](const QString &line) { memo << line; };
        run->OnMemoClear = [this] { memo.clear(); };
        run->OnProgress = [this](int p) { positions << p; };
        run->Billing().Print = [](const QString &, bool) { return int(TfrmPrintCtrl::Printed); };
        run->Billing().Pause = [](int) {};
        run->Billing().PrinterResume = [] {};
        // The invoice counter starts at 3001, so the first invoices of a run are 3001, 3002 and so
        // on.
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 3001 WHERE KeyFieldName = 'InvoiceNo'"));
        // SQLEomCom starts each test as COM; the acceptance test checks that it is left as EOM
        // after a full run.
        SQLEomCom = QStringLiteral("COM");
    }
    void cleanup()
    {
        // The run goes first because it was built from the world's objects.
        run.reset();
        w.reset();
    }

    void acceptanceRun()
    {
        acceptanceLabs();
        // A fresh database has no PrintBatch row. After the run it reads 1502, so the first batch
        // handed out is 1500.
        QVERIFY(!counter("PrintBatch").isValid());
        run->Process(Rpt3MicroBio, criteria());

        // One MicorPrint message for each pass that printed, COM then EOM.
        QCOMPARE(messages(), QStringList({"MicorPrint", "MicorPrint"}));
        QCOMPARE(memo, runMemo(3, 2, 1));
        // The values match the memo's three COM labs and one EOM lab, and each pass ends back at
        // 0.
        QCOMPARE(positions, QList<int>({1, 2, 3, 0, 1, 0}));

        struct Expected {
            const char *lab;
            int invoice;  // 0: none
            int batch;
        };
        // M1 and M3 are the unpaid COM-pass labs and get 3001 and 3002 in that order. M2 (balance
        // 0, paid) is stamped without an invoice. M3, which has no billing type, joins the COM
        // batch 1500, while M4 takes the EOM pass's batch 1501.
        for (const Expected &e : {Expected{"M1", 3001, 1500}, Expected{"M2", 0, 1500}, Expected{"M3", 3002, 1500},
                                  Expected{"M4", 0, 1501}}) {
            const Stamp s = stamp(QString::fromLatin1(e.lab));
            // An expected invoice of 0 requires a null Invoice_no, not a zero.
            QCOMPARE(s.invoice.isNull(), e.invoice == 0);
            if (e.invoice) QCOMPARE(s.invoice.toInt(), e.invoice);
            QCOMPARE(s.reported.toDate(), jun12);
            QCOMPARE(s.by.toString(), QStringLiteral("KM"));
            QCOMPARE(s.batch.toInt(), e.batch);
        }
        verifyUntouched(QStringLiteral("M5"));
        verifyUntouched(QStringLiteral("M6"));

        struct Invoice {
            int number;
            const char *total, *paid;
        };
        QCOMPARE(invoiceRows(), 2);
        // The total is the lab's Balance, so M1's invoice is 30 and not its Total_due of 40, with
        // Paid 10. M3 is 20 with Paid 0.
        for (const Invoice &e : {Invoice{3001, "30", "10"}, Invoice{3002, "20", "0"}}) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT Customer_code, Date_Run, Total, Paid, Balance, Date_Paid, "
                                                   "Check_No, Type FROM Invoices WHERE Invoice_No = :n"),
                                    {{"n", e.number}});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("A"));
            QCOMPARE(q.value(1).toDate(), jun12);
            QCOMPARE(q.value(2).toLongLong(), raw(e.total));
            // Paid is stored even when it is zero.
            QVERIFY(!q.value(3).isNull());
            QCOMPARE(q.value(3).toLongLong(), raw(e.paid));
            // The Balance column repeats the total rather than total minus paid: 30 for M1
            // although 10 was paid.
            QCOMPARE(q.value(4).toLongLong(), raw(e.total));
            QVERIFY(q.value(5).isNull());
            QVERIFY(q.value(6).isNull());
            // Every COM-pass invoice carries type M1.
            QCOMPARE(q.value(7).toString(), QStringLiteral("M1"));
        }
        // Two batches (1500, 1501) and two invoice numbers (3001, 3002) were taken, leaving 1502
        // and 3003.
        QCOMPARE(counter("PrintBatch").toInt(), 1502);
        QCOMPARE(counter("InvoiceNo").toInt(), 3003);
        // Invoices lists the numbers written by this run and Stamped counts M1 to M4.
        QCOMPARE(micro().Invoices(), QList<int>({3001, 3002}));
        QCOMPARE(micro().Stamped(), 4);
        // The last pass's labs stay selected; its half is remembered.
        QCOMPARE(World::column(*w->acct->Query_BuildInv, QStringLiteral("LabNo")), QStringList{"M4"});
        QVERIFY(w->acct->DataSource_BuildInv->enabled());
        QCOMPARE(SQLEomCom, QStringLiteral("EOM"));

        // A second run finds nothing, and takes a batch for each pass.
        w->user->clear();
        // Every eligible lab is now stamped, so both passes report that they found none.
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(messages(), QStringList({TMicroBilling::NoComLabsText, TMicroBilling::NoEomLabsText}));
        QCOMPARE(memo, runMemo(0, 0, 0));
        // Each pass still takes a batch (1502 and 1503) even with no labs, while the invoice
        // counter stays at 3003.
        QCOMPARE(counter("PrintBatch").toInt(), 1504);
        QCOMPARE(counter("InvoiceNo").toInt(), 3003);

        // The end-of-month run bills the EOM lab, now reported.
        TReportCriteria eom;
        // End-of-month criteria set only the cut-off and invoice date at month end; no report date
        // or reporter is given.
        eom.CutOffDate = jun30;
        eom.InvoiceDate = jun30;
        w->user->clear();
        // The month-end bills run picks up M4 now that it is reported. Its invoice takes the next
        // number, 3003, and type I1 instead of the microbiology type M1.
        run->Process(Rpt2EOMBills, eom);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(stamp(QStringLiteral("M4")).invoice.toInt(), 3003);
        QCOMPARE(w->value(QStringLiteral("SELECT Type FROM Invoices WHERE Invoice_No = 3003")).toString(),
                 QStringLiteral("I1"));
        QCOMPARE(invoiceRows(), 3);
    }

    // A COM lab whose Balance and Paid were never filled is invoiced for 0.00,
    // its invoice's amounts stored, not empty.
    void emptyBalanceReadsAsZero()
    {
        w->customer(QStringLiteral("A"));
        analysed(QStringLiteral("E1"), QStringLiteral("COM"), "0");
        // analysed always fills Balance, so the nulls are written afterwards.
        db().exec(QStringLiteral("UPDATE Labs SET Balance = NULL, Paid = NULL WHERE LabNo = 'E1'"));
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(stamp(QStringLiteral("E1")).invoice.toInt(), 3001);
        QSqlQuery q = db().exec(QStringLiteral("SELECT Total, Paid, Balance FROM Invoices WHERE Invoice_No = 3001"));
        QVERIFY(q.next());
        // Total, Paid and Balance are each stored as 0, not as null.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!q.value(i).isNull());
            QCOMPARE(q.value(i).toLongLong(), 0LL);
        }
    }
    void datesRequired_data()
    {
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<bool>("reportDate");
        QTest::newRow("cut-off empty") << false << true;
        QTest::newRow("report date empty") << true << false;
        QTest::newRow("both empty") << false << false;
    }
    void datesRequired()
    {
        QFETCH(bool, cutOff);
        QFETCH(bool, reportDate);
        acceptanceLabs();
        TReportCriteria c = criteria();
        // A default QDate stands for an empty field.
        if (!cutOff) c.CutOffDate = {};
        if (!reportDate) c.ReportDate = {};
        run->Process(Rpt3MicroBio, c);
        // The refusal comes right after Getting Data, before any counting.
        QCOMPARE(memo, QStringList({Rpt3MicroBio, "Getting Data", "Report Not Executed - Please enter dates."}));
        // Missing dates are reported only in the memo, never in a message box.
        QVERIFY(messages().isEmpty());
        // The refusal comes before any number is taken: no batch row is created, the invoice
        // counter is unchanged, and nothing is stamped.
        QVERIFY(!counter("PrintBatch").isValid());
        QCOMPARE(counter("InvoiceNo").toInt(), 3001);
        QCOMPARE(stamped(), 0);
    }

    void reportByLength_data()
    {
        QTest::addColumn<QString>("reportBy");
        QTest::addColumn<bool>("runs");
        // Seven characters fit the lab's column; eight are refused before the run starts.
        QTest::newRow("seven characters") << QStringLiteral("KMKMKMK") << true;
        QTest::newRow("eight characters") << QStringLiteral("KMKMKMKM") << false;
    }
    void reportByLength()
    {
        QFETCH(QString, reportBy);
        QFETCH(bool, runs);
        acceptanceLabs();
        run->Process(Rpt3MicroBio, criteria(reportBy));
        if (runs) {
            // When accepted, the reporter is stored whole on the stamped labs.
            QCOMPARE(stamp(QStringLiteral("M1")).by.toString(), reportBy);
            QCOMPARE(memo.last(), TMicroBilling::CompleteText);
            return;
        }
        const QString refused = QStringLiteral("Report Not Executed - Report By holds at most 7 characters.");
        // The refusal text carries the column width, 7.
        QCOMPARE(TMicroBilling::ReportByTooLongText(7), refused);
        // Unlike missing dates, this refusal is shown to the user as well as written to the memo.
        QCOMPARE(messages(), QStringList{refused});
        QCOMPARE(memo, QStringList({Rpt3MicroBio, "Getting Data", refused}));
        QVERIFY(!counter("PrintBatch").isValid());
        QCOMPARE(counter("InvoiceNo").toInt(), 3001);
        QCOMPARE(stamped(), 0);
    }

    void passWithoutLabs_data()
    {
        QTest::addColumn<bool>("com");
        QTest::newRow("no COM labs") << false;
        QTest::newRow("no EOM labs") << true;
    }
    void passWithoutLabs()
    {
        QFETCH(bool, com);
        w->customer(QStringLiteral("A"));
        // Both labs share one type, so the other pass finds nothing.
        const QVariant type = com ? QVariant(QStringLiteral("COM")) : QVariant(QStringLiteral("EOM"));
        analysed(QStringLiteral("M1"), type, "10");
        analysed(QStringLiteral("M2"), type, "20");
        run->Process(Rpt3MicroBio, criteria());
        if (com) {
            QCOMPARE(messages(), QStringList({"MicorPrint", TMicroBilling::NoEomLabsText}));
            // Both COM labs have open balances (10 and 20), so both are counted and both are
            // invoiced.
            QCOMPARE(memo, runMemo(2, 2, 0));
            QCOMPARE(TMicroBilling::NoEomLabsText, QStringLiteral("Sorry -- There are no EOM Labs ready for billing (ART004)"));
        } else {
            QCOMPARE(messages(), QStringList({TMicroBilling::NoComLabsText, "MicorPrint"}));
            QCOMPARE(memo, runMemo(0, 0, 2));
            QCOMPARE(TMicroBilling::NoComLabsText, QStringLiteral("Sorry -- There are no COM Labs ready for billing (ART003)"));
        }
        // Each pass took its batch, also the one without labs.
        for (const char *lab : {"M1", "M2"}) QCOMPARE(stamp(QString::fromLatin1(lab)).batch.toInt(), com ? 1500 : 1501);
        // Both cases end at 1502, one batch for each pass.
        QCOMPARE(counter("PrintBatch").toInt(), 1502);
        QCOMPARE(invoiceRows(), com ? 2 : 0);
    }

    void counterWithoutNumber_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("expected");  // the messages
        QTest::addColumn<bool>("comWritten");
        // There are three failures. The InvoiceNo row is deleted, which gives the lookup message
        // and then the run's refusal. The first batch number is 0. Or the first batch is 1500 and
        // the second 0, which lets the COM pass finish before the EOM pass is refused.
        QTest::newRow("InvoiceNo missing")
            << "InvoiceNo"
            << QStringList{"Could not find key :InvoiceNo (APP0901)", TMicroBilling::NoNumberText("InvoiceNo")} << false;
        QTest::newRow("no first batch") << "PrintBatch" << QStringList{TMicroBilling::NoNumberText("PrintBatch")}
                                        << false;
        QTest::newRow("no second batch")
            << "second PrintBatch" << QStringList{"MicorPrint", TMicroBilling::NoNumberText("PrintBatch")} << true;
    }
    void counterWithoutNumber()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        QFETCH(bool, comWritten);
        acceptanceLabs();
        // takeFirst hands out 1500 on the first call and 0 on the second.
        QList<int> batches{1500, 0};
        if (failing == QLatin1String("InvoiceNo"))
            db().exec(QStringLiteral("DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo'"));
        else if (failing == QLatin1String("PrintBatch"))
            micro().TakeBatchNumber = [](const QString &) { return 0; };
        else
            micro().TakeBatchNumber = [&batches](const QString &) { return batches.takeFirst(); };
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(messages(), expected);
        QCOMPARE(memo.last(), expected.last());
        // No failing case reaches the complete line.
        QVERIFY(!memo.contains(TMicroBilling::CompleteText));
        // When the COM pass finished, M1 to M3 are stamped and two invoices written; otherwise
        // nothing is stamped or written.
        QCOMPARE(stamped(), comWritten ? 3 : 0);
        QCOMPARE(invoiceRows(), comWritten ? 2 : 0);
        // M4 of the EOM pass stays unstamped in every case.
        verifyUntouched(QStringLiteral("M4"));
        // Nothing selects labs of batch 0.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Batch = 0")), 0);
    }

    // Another program wrote an invoice under the pass's second number: the
    // insert after the first invoice fails and the whole pass is undone.
    void failureUndoesThePass()
    {
        acceptanceLabs();
        // An invoice numbered 3002 already exists for customer Z, so the pass's second insert
        // collides after 3001 succeeded.
        w->invoice(3002, QStringLiteral("Z"), jun1, "1");
        run->Process(Rpt3MicroBio, criteria());
        const QStringList shown = messages();
        // A single message: a fixed sentence, a newline, then detail that is not checked.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("The COM pass of the microbiology run failed and was undone; the run "
                                                    "was stopped.\n")),
                 qPrintable(shown[0]));
        QCOMPARE(memo.last(), shown[0]);
        QVERIFY(!memo.contains(TMicroBilling::CompleteText));
        // Even M2, which needed no invoice, and M4 of the EOM pass that never started stay
        // unstamped.
        for (const char *lab : {"M1", "M2", "M3", "M4"}) verifyUntouched(QString::fromLatin1(lab));
        // Only Z's invoice is left; invoice 3001 was rolled back with the rest.
        QCOMPARE(invoiceRows(), 1);
        // The numbers taken stay spent; the EOM pass never ran.
        QCOMPARE(counter("InvoiceNo").toInt(), 3003);
        // Only the COM pass's batch 1500 was taken.
        QCOMPARE(counter("PrintBatch").toInt(), 1501);
        QCOMPARE(positions.last(), 0);
        // The rows on screen show what the database holds.
        data::QueryDataset &labs = *w->acct->Query_BuildInv;
        // The dataset still holds the three COM-pass labs, with their report dates cleared to
        // match the database.
        QCOMPARE(labs.recordCount(), 3);
        for (int r = 0; r < labs.recordCount(); ++r)
            QVERIFY(labs.valueAt(r, labs.fieldByName(QStringLiteral("Date_reported")).index()).isNull());

        // The next run invoices them with new numbers.
        w->user->clear();
        // The rerun gets the next free numbers 3003 and 3004, while 3001 and 3002 stay unused. Its
        // batches are 1501 for COM and 1502 for EOM.
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(memo.last(), TMicroBilling::CompleteText);
        QCOMPARE(stamp(QStringLiteral("M1")).invoice.toInt(), 3003);
        QCOMPARE(stamp(QStringLiteral("M3")).invoice.toInt(), 3004);
        QCOMPARE(stamp(QStringLiteral("M1")).batch.toInt(), 1501);
        QCOMPARE(stamp(QStringLiteral("M4")).batch.toInt(), 1502);
    }

    // Just before the pass takes its numbers, another desk invoices M3 at
    // print and reports the paid lab M2: neither is invoiced or stamped twice;
    // both are skipped, counted, and the number counted for M3 stays spent.
    void labsTakenMeanwhileAreSkipped()
    {
        acceptanceLabs();
        // A second connection plays the other desk, whose writes the run does not control.
        auto other = w->t->openAnother();
        QList<int> asked;
        // This replaces the run's number-taking. Before giving the run its block, the other desk
        // takes a number, invoices M3 with it and reports M2.
        micro().TakeInvoiceNumbers = [&](int count) {
            asked << count;
            // The counter moves from 3001 to 3002, and RETURNING gives back the number taken,
            // 3001.
            const int theirs = other->scalar(QStringLiteral("UPDATE Key SET KeyNextNumber = KeyNextNumber + 1 "
                                                            "WHERE KeyFieldName = 'InvoiceNo' "
                                                            "RETURNING KeyNextNumber - 1"))
                                   .toInt();
            other->exec(QStringLiteral("UPDATE Labs SET Invoice_no = :n WHERE LabNo = 'M3'"), {{"n", theirs}});
            other->exec(QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Total, Balance, Type) "
                                       "VALUES ('A', :n, 200000, 200000, 'M1')"),
                        {{"n", theirs}});
            other->exec(QStringLiteral("UPDATE Labs SET Date_reported = :d WHERE LabNo = 'M2'"), {{"d", jun11}});
            // The run's block of count numbers starts at 3002. Two numbers (3002, 3003) leave the
            // counter at 3004.
            return dmXAppl->NextKeyBlock(QStringLiteral("InvoiceNo"), count);
        };
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(memo.last(), TMicroBilling::CompleteText);
        QCOMPARE(asked, QList<int>{2});  // M1 and M3, in one block
        // M2 and M3 are the two labs skipped.
        QCOMPARE(micro().Skipped(), 2);
        QVERIFY(memo.contains(TMicroBilling::SkippedText(2)));
        QCOMPARE(TMicroBilling::SkippedText(2), QStringLiteral("Skipped, reported or invoiced meanwhile (2)"));
        // M1 gets the first number of the block; 3003, counted for M3, is never used.
        QCOMPARE(stamp(QStringLiteral("M1")).invoice.toInt(), 3002);
        const Stamp m3 = stamp(QStringLiteral("M3"));
        QCOMPARE(m3.invoice.toInt(), 3001);
        // M3 keeps the other desk's invoice and gets no report date or batch.
        QVERIFY(m3.reported.isNull() && m3.batch.isNull());
        const Stamp m2 = stamp(QStringLiteral("M2"));
        QCOMPARE(m2.reported.toDate(), jun11);
        // M2 keeps the other desk's report date and gets no reporter or batch.
        QVERIFY(m2.by.isNull() && m2.batch.isNull());
        // One invoice per invoiced lab; the number counted for M3 stays spent.
        QCOMPARE(invoiceRows(), 2);
        QCOMPARE(micro().Invoices(), QList<int>{3002});
        QCOMPARE(counter("InvoiceNo").toInt(), 3004);
        QCOMPARE(World::column(*w->acct->Query_BuildInv, QStringLiteral("LabNo")), QStringList{"M4"});
    }

    // Every lab of a pass reported and invoiced by another desk's run
    // meanwhile: the pass takes no number, writes nothing and says so.
    void labsDoneElsewhereTakeNoNumber()
    {
        acceptanceLabs();
        QList<int> asked;
        // This returns 0 so that any call would be visible; the test expects no call at all.
        micro().TakeInvoiceNumbers = [&](int count) {
            asked << count;
            return 0;
        };
        auto other = w->t->openAnother();
        // The other run stamps the labs after this pass selected them.
        micro().OnMemo = [&](const QString &line) {
            memo << line;
            if (line == QLatin1String("Assigning Invoices"))
                other->exec(QStringLiteral("UPDATE Labs SET Date_reported = :d, Invoice_no = 999 "
                                           "WHERE LabNo IN ('M1', 'M2', 'M3')"),
                            {{"d", jun11}});
        };
        // The COM pass is called alone with batch 1500 and still counts as Done.
        QCOMPARE(micro().MicroCOM(Rpt3MicroBio, 1500, criteria()), TMicroBilling::Pass::Done);
        QVERIFY(asked.isEmpty());
        QVERIFY(memo.contains(TMicroBilling::SkippedText(3)));
        // The pass says the labs were done elsewhere, then still prints.
        QCOMPARE(messages(), QStringList({TMicroBilling::DoneElsewhereText(), "MicorPrint"}));
        QCOMPARE(counter("InvoiceNo").toInt(), 3001);
        QCOMPARE(invoiceRows(), 0);
        // Batch 1500 was given but written on no lab.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Batch IS NOT NULL")), 0);
    }

    // A lab numbered 0 is not invoiced: the COM pass invoices it.
    void labNumberedZeroIsInvoiced()
    {
        w->customer(QStringLiteral("A"));
        // An Invoice_no of 0 counts as not invoiced.
        analysed(QStringLiteral("M1"), QStringLiteral("COM"), "30", {{"Invoice_no", 0}});
        analysed(QStringLiteral("M2"), QStringLiteral("EOM"), "15", {{"Invoice_no", 0}});
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(memo.last(), TMicroBilling::CompleteText);
        QCOMPARE(stamp(QStringLiteral("M1")).invoice.toInt(), 3001);
        QCOMPARE(stamp(QStringLiteral("M1")).reported.toDate(), jun12);
        QCOMPARE(w->value(QStringLiteral("SELECT Type FROM Invoices WHERE Invoice_No = 3001")).toString(), QStringLiteral("M1"));
        QCOMPARE(stamp(QStringLiteral("M2")).reported.toDate(), jun12);
        // The EOM lab is reported but keeps its 0; only the COM pass invoices.
        QCOMPARE(stamp(QStringLiteral("M2")).invoice.toInt(), 0);
    }

    // Statistics taken while no lab was left open (just after a run) leave the
    // COM pass's statements linear in its labs: PostgreSQL's plan touches each
    // selected lab a few times, not once per other selected lab.
    void staleStatisticsKeepThePassLinear()
    {
        constexpr int kLabs = 2000;
        w->customer(QStringLiteral("A"));
        analysed(QStringLiteral("T"), QStringLiteral("COM"), "30");
        // Each copy takes T's listed columns, so every copy is an open COM lab of customer A.
        const QStringList labs = w->labCopies(kLabs, {"Customer_code", "TestType", "Balance", "Total_due", "Date_analysis",
                                                      "Time_analysis", "Tech", "Date_received", "Billing_type"});
        // The first statement closes every lab and the second reopens them; statistics are taken
        // in between, so they describe a table with no open labs.
        w->statisticsWhile(QStringLiteral("UPDATE Labs SET Invoice_no = 1, Date_reported = :d, Batch = 1"),
                           QStringLiteral("UPDATE Labs SET Invoice_no = NULL, Date_reported = NULL, Batch = NULL"),
                           {{"d", jun12}});

        // The plan check needs PostgreSQL. The other engine only runs the pass below.
        if (db().isPostgres()) {
            data::Params p{{QStringLiteral("labs"), data::textList(db(), labs)}};
            // OpenLabs gives the pass's condition for open labs, bound to the labs list in p.
            const QString open = TMicroBilling::OpenLabs(db(), criteria(), p);
            // Three statement shapes are checked: the count, an update joined through a subselect,
            // and a direct update. Batch 7 is only a value to write.
            const QStringList statements{
                QStringLiteral("SELECT COUNT(*) FROM Labs WHERE ") + open,
                QStringLiteral("UPDATE Labs SET Batch = 7 FROM (SELECT LabNo AS Lab FROM Labs WHERE ") + open
                    + QStringLiteral(") r WHERE Labs.LabNo = r.Lab"),
                QStringLiteral("UPDATE Labs SET Batch = 7 WHERE ") + open};
            // firstNotLinear returns an empty string when no statement's plan grows faster than
            // linearly in the labs, and a reason otherwise.
            const QString why = testsupport::firstNotLinear(db(), statements, p, kLabs, QStringLiteral("labs_pkey"));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        run->Process(Rpt3MicroBio, criteria());
        QCOMPARE(memo.last(), TMicroBilling::CompleteText);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no > 0 AND Date_reported = :d"),
                          {{"d", jun12}}),
                 kLabs);
        // One invoice for each copy.
        QCOMPARE(invoiceRows(), kLabs);
    }

    void twoProgramsRunAtOnce()
    {
        for (int c = 0; c < 4; ++c) {
            const QString customer = QStringLiteral("C%1").arg(c);
            w->customer(customer);
            for (int i = 0; i < 6; ++i) {
                const QString labNo = QStringLiteral("%1-%2").arg(customer).arg(i);
                // Labs 0 and 1 are COM, 2 and 3 have no type, and 4 and 5 are EOM.
                const QVariant type = i < 2 ? QVariant(QStringLiteral("COM")) : i < 4 ? QVariant() : QVariant("EOM");
                w->lab(labNo, customer, QStringLiteral("M"),
                       {{"Balance", money("12.5")}, {"Date_analysis", jun1}, {"Time_analysis", "9:00"}, {"Tech", "JS"},
                        {"Billing_type", type}, {"Date_Paid", i == 1 ? QVariant(jun5) : QVariant()}});
            }
        }
        QList<int> made;
        const QStringList args{w->t->dataSetting(), Rpt3MicroBio};
        // The probe program is started twice with the same arguments; made collects the invoice
        // numbers the programs wrote.
        const QString failed = probes::runTogether(QStringLiteral(EOMBILLS_PROBE), {args, args}, made);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Every lab stamped once; each unpaid COM lab (12) on one invoice of its own.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Date_reported IS NULL OR Batch IS NULL")), 0);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Invoice_no IS NOT NULL")), 12);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(DISTINCT Invoice_no) FROM Labs")), 12);
        QCOMPARE(invoiceRows(), 12);
        // Every invoice is referenced by exactly one lab.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices i WHERE 1 <> "
                                         "(SELECT COUNT(*) FROM Labs l WHERE l.Invoice_no = i.Invoice_No)")),
                 0);
        QCOMPARE(made.size(), 12);
        QCOMPARE(QSet<int>(made.cbegin(), made.cend()).size(), 12);
        // One block of numbers: the program that came second took none.
        QCOMPARE(counter("InvoiceNo").toInt(), 3013);
        // A batch per pass taken, none given twice.
        QVERIFY(counter("PrintBatch").toInt() >= 1502);
        // Each half was stamped whole by one program.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(DISTINCT Batch) FROM Labs")), 2);
    }

    // The window shows the run's progress and answers events meanwhile; its
    // buttons wait for the end and it does not close during the run.
    void windowAnswersDuringTheRun()
    {
        acceptanceLabs();
        // The report list entry maps this name to report 3, which the window then selects.
        w->listSetting(QStringLiteral("Reportlist"), {"Microbiological Reports & Invoices=3"});
        TfrmReports &win = *w->program->reports;
        win.show();
        QCOMPARE(win.selectedReport(), Rpt3MicroBio);
        // The dates are typed month first: cut-off 06/10, report 06/12.
        QTest::keyClicks(win.DBEdit1, QStringLiteral("06/10/2023"));
        QTest::keyClicks(win.DBEdit2, QStringLiteral("06/12/2023"));
        QTest::keyClicks(win.DBEdit3, QStringLiteral("KM"));
        bool during = false, processEnabled = true, closeEnabled = true;
        int bar = -1;
        // A zero-delay timer fires only if the run lets events through. It records the buttons and
        // the bar mid-run, then tries to close the window.
        QTimer::singleShot(0, &win, [&] {
            during = true;
            processEnabled = win.Button_Process->isEnabled();
            closeEnabled = win.BitBtn_Close->isEnabled();
            bar = win.ProgressBar1->value();
            win.reject();
        });
        // Returns only after the run ends.
        win.Button_ProcessClick();
        QVERIFY(during);
        QVERIFY(!processEnabled);
        QVERIFY(!closeEnabled);
        QVERIFY(bar > 0);
        // The reject attempted during the run did not close the window.
        QVERIFY(win.isVisible());
        // After the run both buttons are enabled again and the bar is back at 0.
        QVERIFY(win.Button_Process->isEnabled());
        QVERIFY(win.BitBtn_Close->isEnabled());
        QCOMPARE(win.ProgressBar1->value(), 0);
        // The window's memo holds the same lines as the acceptance run.
        QCOMPARE(win.Memo_Progress->toPlainText().split(u'\n'), runMemo(3, 2, 1));
        QCOMPARE(stamp(QStringLiteral("M1")).invoice.toInt(), 3001);
        // A screenshot is saved, named after the engine, only when the variable names a folder.
        if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
            win.grab().save(shots + QStringLiteral("/microbill-") + testsupport::engineName() + QStringLiteral(".png"));
        // Once the run is over, Close does close the window.
        win.BitBtn_CloseClick();
        QVERIFY(!win.isVisible());
    }
};

VELMORA_DB_TEST_MAIN(TestMicroBilling)
#include "tst_microbilling.moc"
