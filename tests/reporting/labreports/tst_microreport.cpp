// The micro report worker: the order of a lab's reports and invoices, the run
// over 25 labs of two customers with the lab window hidden (print control
// shown for labs 1 and 21, invoices and reports on their own queues, each
// lab's own site address, one mail per lab), Cancel ending the run, a
// rejecting queue in the summary, and the printer reset sent raw.
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/labreports/FormMicroReportProcess.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/dmCust.h"
#include "tests/support/MailPrintFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"

#include <QPushButton>
#include <QTextEdit>

using labfixture::money;
using Step = TMicroReportRun::Step;

class TestMicroReport : public QObject, private MailPrintFixture {
    Q_OBJECT

    TMicroReportRun *worker = nullptr;
    struct Shown {
        QString name;
        QString lab;
        bool email;
    };
    QList<Shown> shown;
    std::function<int(TfrmPrintCtrl &)> act;  // the operator in a print-control window; default: Print


    void script(int n)
    {
        for (int i = 0; i < n; ++i)
            user->onModal([this](QDialog &d) {
                auto &w = dynamic_cast<TfrmPrintCtrl &>(d);
                const bool email = !w.rules().pcEmailAddresses.isEmpty();
                shown << Shown{w.rules().gsReportName,
                               world->app().accountsModule.Query_BuildInv->fieldByName("LabNo").asString(), email};
                // A mail window sends the mail only.
                if (email) {
                    QList<int> rows;
                    for (int r = 0; r < w.rules().rowCount(); ++r)
                        if (w.rules().isEmailRow(r)) rows << r;
                    w.rules().setSelectedRows(rows);
                }
                if (act) {
                    const int r = act(w);
                    if (r >= 0) return r;
                }
                w.bbnPrint->click();
                return w.result();
            });
    }
    // Customer SITEA (site address mailed) and FARMB (site and business, no e-mail).
    void customers()
    {
        insert("Customer", {{"Customer_code", "SITEA"}, {"WSName", "Aspen Court"}});
        insert("CustAdd", {{"Customer_code", "SITEA"}, {"Atype", "1"}, {"Name", "Aspen Court"}, {"add", "4 Aspen Ct"},
                           {"City_st", "Bend"}, {"St", "OR"}, {"Zip", "97701"}, {"CustAddEmail", "aspen@court.test"},
                           {"CustAddEmailActive", true}});
        insert("Customer", {{"Customer_code", "FARMB"}, {"WSName", "Birch Farm"}});
        insert("CustAdd", {{"Customer_code", "FARMB"}, {"Atype", "1"}, {"Name", "Birch Farm"}, {"add", "77 Birch Ln"},
                           {"City_st", "Sisters"}, {"St", "OR"}, {"Zip", "97759"}});
    }
    // n labs, odd ones of SITEA, even ones of FARMB, each on its own unpaid invoice.
    void labs(int n)
    {
        data::Transaction tx(db());
        for (int i = 1; i <= n; ++i) {
            const QString labNo = QStringLiteral("26340-%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString customer = i % 2 ? QStringLiteral("SITEA") : QStringLiteral("FARMB");
            insert("Labs", {{"LabNo", labNo}, {"Customer_code", customer}, {"TestType", "M"}, {"Tech", "MB"},
                            {"Report_nox", "1"}, {"Billing_type", "COM"}, {"Invoice_no", 7000 + i},
                            {"Total_due", money("25.00")}, {"Balance", money("25.00")},
                            {"Date_reported", QDate(2026, 12, 14)}, {"Reported_by", "RR"}});
            insert("LabsH2o", {{"LabNo", labNo}, {"Customer_code", customer}, {"Type_of_sample", "Well"}, {"Test", "COLI"}});
            insert("Invoices", {{"Invoice_No", 7000 + i}, {"Customer_code", customer}, {"Date_Run", QDate(2026, 12, 14)},
                                {"Total", money("25.00")}, {"Balance", money("25.00")}});
        }
        tx.commit();
        data::QueryDataset &q = *world->app().accountsModule.Query_BuildInv;
        q.close();
        q.setSql("SELECT * FROM Labs WHERE LabNo LIKE '26340-%' ORDER BY LabNo");
        q.open();
    }
    // Only this queue in the window (the default printer's row replaced).
    static void onlyQueue(TfrmPrintCtrl &w, const QString &queue)
    {
        while (w.rules().rowCount() > 0) {
            w.rules().mPrintCtrl->first();
            w.rules().DeleteCurrentRow();
        }
        w.rules().LocatePrinter(queue, 1);
        w.rules().setSelectedRows({w.rules().currentRow()});
    }

private slots:
    void initTestCase() { startPeers(); }
    void cleanupTestCase() { smtp.stop(); }
    void init()
    {
        VELMORA_REQUIRE_CUPS();
        newWorld();
        worker = &world->app().microReport->Run();
        shown.clear();
        act = {};
        // Job titles of their own: the other engine's run prints on the same queues.
        QR_Invoice3->title = QStringLiteral("Invoice micro ") + testsupport::engineName();
        qrxMicro1Full->title = QStringLiteral("Micro1 micro ") + testsupport::engineName();
        mailThroughPeer();
    }
    void cleanup()
    {
        worker = nullptr;
        world.reset();
    }

    void order_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<QString>("steps");  // R<pos> / I<pos>
        QTest::newRow("Y, 1 1 ") << "1 1 " << "Y" << "1 1 " << "R1 I3 R2 I4";
        QTest::newRow("empty, 1221 swaps") << "1221" << "" << "2121" << "I3 R1 I4 R2";
        QTest::newRow("lower-case y takes the second order") << "1 1 " << "y" << "1 1 " << "I3 R1 I4 R2";
        QTest::newRow("Y does not swap") << "1221" << "Y" << "1221" << "R1 I3 R2 I4";
    }
    void order()
    {
        QFETCH(QString, control);
        QFETCH(QString, first);
        QFETCH(QString, swapped);
        QFETCH(QString, steps);
        const QList<Step> order = TMicroReportRun::Order(control, first);
        QStringList out;
        for (const Step &s : order) out << QStringLiteral("%1%2").arg(s.invoice ? 'I' : 'R').arg(s.position);
        QCOMPARE(control, swapped);
        QCOMPARE(out.join(' '), steps);
    }

    // 25 labs, lab window hidden: print control for labs 1 and 21; invoices on
    // the tray queue, reports on the PDF queue; one mail per SITEA lab.
    void runOf25Labs()
    {
        customers();
        labs(25);
        QVERIFY(!world->app().labWindow->isVisible());
        worker->FormShow();
        act = [](TfrmPrintCtrl &w) {
            if (w.rules().gsReportName == QLatin1String("Invoice")) onlyQueue(w, testsupport::TrayQueue);
            return -1;
        };
        script(40);
        const int trayBefore = testsupport::lastJob(testsupport::TrayQueue);
        const int pdfBefore = testsupport::lastJob(testsupport::PdfQueue);
        QCOMPARE(worker->PrintMicroReport(), QString());
        QStringList windows;
        int mails = 0;
        for (const Shown &s : shown) {
            if (s.email) ++mails;
            else windows << s.name + '@' + s.lab;
        }
        QCOMPARE(windows, (QStringList{"Invoice@26340-001", "Mirco1Full@26340-001", "Invoice@26340-021",
                                       "Mirco1Full@26340-021"}));
        QCOMPARE(mails, 13);
        QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 13, 60000);
        const auto invoices = testsupport::jobsAfter(testsupport::TrayQueue, trayBefore, {QR_Invoice3->title});
        QCOMPARE(invoices.size(), 25);
        const auto reports = testsupport::jobsAfter(testsupport::PdfQueue, pdfBefore, {qrxMicro1Full->title});
        QCOMPARE(reports.size(), 25);
        // Each lab's report carries its own customer's site address.
        const QString first = testsupport::pdfText(testsupport::waitForPdf(reports.value(0).id));
        const QString second = testsupport::pdfText(testsupport::waitForPdf(reports.value(1).id));
        QVERIFY2(first.contains("4 Aspen Ct") && first.contains("26340-001") && !first.contains("77 Birch Ln"), qPrintable(first));
        QVERIFY2(second.contains("77 Birch Ln") && second.contains("26340-002") && !second.contains("4 Aspen Ct"),
                 qPrintable(second));
    }

    // Cancel in the first window ends the run with one summary.
    void cancelAtLabOne()
    {
        customers();
        labs(3);
        worker->FormShow();
        act = [](TfrmPrintCtrl &w) {
            w.bbnCancel->click();
            return w.result();
        };
        script(5);
        const QString summary = worker->PrintMicroReport();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(summary, QStringLiteral("Not every microbiology report or invoice went out:\n"
                                         "Invoice 7001 to address 1: cancelled"));
        QCOMPARE(messages(), QStringList{summary});
    }

    // A rejecting invoice queue: the invoices are named in the summary, the reports still go.
    void rejectingQueueInSummary()
    {
        customers();
        labs(2);
        worker->FormShow();
        act = [](TfrmPrintCtrl &w) {
            if (w.rules().gsReportName == QLatin1String("Invoice")) onlyQueue(w, testsupport::ClosedQueue);
            return -1;
        };
        script(5);
        const QString summary = worker->PrintMicroReport();
        QVERIFY2(summary.contains("Invoice 7001 to address 1: not printed"), qPrintable(summary));
        QVERIFY2(summary.contains("Invoice 7002 to address 1: not printed"), qPrintable(summary));
        QVERIFY2(!summary.contains("Lab 26340"), qPrintable(summary));
    }

    // The flush: ESC "E" as a raw job on the microprinter queue; a refusal logged and shown once.
    void flushSendsTheReset()
    {
        world->setting("microprinter", testsupport::PdfQueue);
        worker->FormShow();
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        worker->FlushMemo();
        const auto jobs = testsupport::jobsAfter(testsupport::PdfQueue, before, {"Form_MicroReport"});
        // The other engine's run may flush meanwhile: every such job is the reset alone.
        QVERIFY(!jobs.isEmpty());
        for (const auto &job : jobs) {
            QFile out(testsupport::waitForPdf(job.id));
            QVERIFY(out.open(QIODevice::ReadOnly));
            QCOMPARE(out.readAll(), QByteArray("\x1b" "E"));
        }

        world->setting("microprinter", testsupport::ClosedQueue);
        worker->FormShow();
        customers();
        labs(1);
        script(3);
        worker->PrintMicroReport();
        worker->FlushMemo();
        const QStringList shownMessages = messages();
        QCOMPARE(shownMessages.filter("The printer reset could not be sent").size(), 1);
        QVERIFY(db().scalar("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'MICRO001'").toInt() >= 1);
    }
};

VELMORA_DB_TEST_MAIN(TestMicroReport)
#include "tst_microreport.moc"
