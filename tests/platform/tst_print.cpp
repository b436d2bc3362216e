// Printing through the private CUPS server that ./test starts (queues
// velmora-pdf, velmora-tray and velmora-closed; see scripts/peers.sh).
#include "platform/data/Dataset.h"
#include "platform/print/Print.h"
#include "platform/print/SetupDialog.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <optional>

#include <cups/cups.h>

using report::BandType;
using testsupport::ClosedQueue;
using testsupport::PdfQueue;
using testsupport::TrayQueue;
using testsupport::jobAttributes;
using testsupport::pdfPagesAndSize;
using testsupport::waitForPdf;

namespace {

// Looks up a queue by name in a fresh print::printers() list on every call, so callers see the
// state after a pause or resume. It returns nullopt when no queue has that name; the callers here
// dereference the result directly, so the queue must exist.
std::optional<print::Printer> findPrinter(const QString &name)
{
    for (const print::Printer &p : print::printers())
        if (p.name == name) return p;
    return std::nullopt;
}

// Builds job options for one printer. An empty source and an empty title are passed through as
// they are.
print::JobOptions jobOn(const QString &printer, int copies = 1, const QString &source = {}, const QString &title = {})
{
    print::JobOptions o;
    o.printer = printer;
    o.copies = copies;
    o.mediaSource = source;
    o.title = title;
    return o;
}

// A two-page report with a marker text on each page.
void buildReport(report::Report &rpt, const QString &marker)
{
    // The report title becomes the job name when the job options give no title, as
    // printedJobArrivesWithCopiesAndSource checks.
    rpt.title = marker;
    rpt.addBand(BandType::Title, 10).addLabel(0, 0, 0, 6, marker);
    auto &summary = rpt.addBand(BandType::Summary, 10);
    // forceNewPage on the summary puts LASTPAGE on a page of its own, which gives the two pages
    // the printed-PDF checks expect.
    summary.forceNewPage = true;
    summary.addLabel(0, 0, 0, 6, QStringLiteral("LASTPAGE"));
    rpt.addBand(BandType::PageFooter, 8).addPageNumber(0, 0, 60, 5, QStringLiteral("Page %1 of %2"));
}

}  // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printerNames_data();
    void printerNames();
    void listsTheQueues();
    void mediaSources();
    void printedJobArrivesWithCopiesAndSource();
    void printsOnAPaperSourceOfTheTrayQueue();
    void refusedJobs_data();
    void refusedJobs();
    void pauseAndResume();
    void pauseWithoutRightsIsRefused();
    void previewPrintsOnTheDefaultPrinter();
    void setupDialog();
};

void TestPrint::initTestCase()
{
    VELMORA_REQUIRE_CUPS();
    QVERIFY2(!qEnvironmentVariableIsEmpty("VELMORA_TEST_CUPS_PDF_DIR"), "VELMORA_TEST_CUPS_PDF_DIR unset");
}

void TestPrint::printerNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "velmora-pdf" << true;
    // Underscores and parentheses are accepted. A blank, a slash, a hash, a quote or a control
    // character makes the name invalid.
    QTest::newRow("windows style") << "HP_LaserJet_(Copy_2)" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "HP LaserJet" << false;
    QTest::newRow("slash") << "../admin" << false;
    QTest::newRow("hash") << "a#b" << false;
    QTest::newRow("quote") << "a'b" << false;
    QTest::newRow("control") << "a\nb" << false;
}

void TestPrint::printerNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(print::isValidPrinterName(name), valid);
    // An invalid name must be refused before any queue operation is attempted, with the same
    // wording refusedJobs expects for a bad name.
    if (!valid) {
        const print::Result r = print::pauseQueue(name);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("not a valid printer name")), qPrintable(r.error));
    }
}

void TestPrint::listsTheQueues()
{
    QString error;
    const QList<print::Printer> list = print::printers(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList names;
    for (const auto &p : list) names << p.name;
    QVERIFY2(names.contains(PdfQueue) && names.contains(TrayQueue) && names.contains(ClosedQueue),
             qPrintable(names.join(QLatin1Char(','))));
    // The PDF queue must be the server's default, which previewPrintsOnTheDefaultPrinter also
    // relies on.
    QCOMPARE(print::defaultPrinter(), PdfQueue);
    QVERIFY(findPrinter(PdfQueue)->isDefault);
    QVERIFY(!findPrinter(TrayQueue)->isDefault);
    QCOMPARE(findPrinter(PdfQueue)->description, QStringLiteral("Velmora PDF"));
    QVERIFY(findPrinter(PdfQueue)->accepting);
    // The closed queue is listed even though it does not accept jobs, and its state message comes
    // through unchanged.
    const print::Printer closed = *findPrinter(ClosedQueue);
    QVERIFY(!closed.accepting);
    QCOMPARE(closed.stateMessage, QStringLiteral("Closed for the test"));
}

void TestPrint::mediaSources()
{
    QString error;
    const QStringList tray = print::mediaSources(TrayQueue, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The queue's five InputSlot choices, as CUPS names them.
    QCOMPARE(tray.size(), 5);
    QVERIFY2(tray.contains(QStringLiteral("auto")) && tray.contains(QStringLiteral("manual")),
             qPrintable(tray.join(QLatin1Char(','))));

    // An unknown queue gives an empty list and an error that names the queue.
    const QStringList none = print::mediaSources(QStringLiteral("velmora-no-such-queue"), &error);
    QVERIFY(none.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("velmora-no-such-queue")), qPrintable(error));
}

void TestPrint::printedJobArrivesWithCopiesAndSource()
{
    report::Report rpt;
    buildReport(rpt, QStringLiteral("PRINTPROBE"));
    // Three copies from source tray-2 on the PDF queue. The attributes the server recorded for the
    // job must carry both values.
    const print::JobResult job = report::printReport(rpt, jobOn(PdfQueue, 3, QStringLiteral("tray-2")));
    QVERIFY2(job.ok(), qPrintable(job.error));
    QCOMPARE(job.printer, PdfQueue);

    const testsupport::Job a = jobAttributes(PdfQueue, job.jobId);
    QVERIFY(a.found);
    QCOMPARE(a.copies, 3);
    QCOMPARE(a.mediaSource, QStringLiteral("tray-2"));
    QCOMPARE(a.name, QStringLiteral("PRINTPROBE"));

    const QString out = waitForPdf(job.jobId);
    QVERIFY2(!out.isEmpty(), "velmora-pdf wrote no file for the job");
    QCOMPARE(pdfPagesAndSize(out), QStringLiteral("2 612 x 792"));  // the report's Letter, not the queue's A4
    QVERIFY(testsupport::pdfText(out).contains(QStringLiteral("PRINTPROBE")));  // the document as it was sent
}

void TestPrint::printsOnAPaperSourceOfTheTrayQueue()
{
    const QStringList sources = print::mediaSources(TrayQueue);
    QVERIFY(sources.contains(QStringLiteral("manual")));
    const QString trayFile = qEnvironmentVariable("VELMORA_TEST_CUPS_TRAY_FILE");
    report::Report rpt;
    buildReport(rpt, QStringLiteral("TRAYPROBE"));
    // Here the paper source is one the queue itself lists, and the explicit title replaces the
    // report title as the job name.
    const print::JobResult job = report::printReport(rpt, jobOn(TrayQueue, 1, QStringLiteral("manual"), QStringLiteral("Tray")));
    QVERIFY2(job.ok(), qPrintable(job.error));
    const testsupport::Job a = jobAttributes(TrayQueue, job.jobId);
    QCOMPARE(a.copies, 1);
    QCOMPARE(a.mediaSource, QStringLiteral("manual"));
    QCOMPARE(a.name, QStringLiteral("Tray"));
}

void TestPrint::refusedJobs_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason");
    QTest::newRow("queue rejects jobs") << ClosedQueue << 1 << "" << "not accepting jobs";
    QTest::newRow("unknown queue") << "velmora-no-such-queue" << 1 << "" << "velmora-no-such-queue";
    // Zero copies is outside the allowed range of 1 to 9999.
    QTest::newRow("no copies") << PdfQueue << 0 << "" << "Copies must be between 1 and 9999";
    // A comma-separated pair of sources is not accepted as one source.
    QTest::newRow("two sources") << PdfQueue << 1 << "tray-1,tray-2" << "not a valid paper source";
    QTest::newRow("bad name") << "velmora pdf" << 1 << "" << "not a valid printer name";
}

void TestPrint::refusedJobs()
{
    QFETCH(QString, printer);
    QFETCH(int, copies);
    QFETCH(QString, source);
    QFETCH(QString, reason);
    report::Report rpt;
    buildReport(rpt, QStringLiteral("REFUSED"));
    const print::JobResult job = report::printReport(rpt, jobOn(printer, copies, source));
    QVERIFY(!job.ok());
    // A refused job never gets an id, so jobId stays 0. The reason is matched without regard to
    // case.
    QCOMPARE(job.jobId, 0);
    QVERIFY2(job.error.contains(reason, Qt::CaseInsensitive), qPrintable(job.error));
}

void TestPrint::pauseAndResume()
{
    // The tray queue must start unpaused, because the pause below has to be seen as a change.
    QVERIFY(!findPrinter(TrayQueue)->paused);
    const print::Result paused = print::pauseQueue(TrayQueue);
    QVERIFY2(paused.ok, qPrintable(paused.error));
    QVERIFY(findPrinter(TrayQueue)->paused);
    // A paused queue still takes jobs; they wait.
    report::Report rpt;
    buildReport(rpt, QStringLiteral("HELD"));
    // A job sent to a paused queue is still accepted.
    QVERIFY(report::printReport(rpt, jobOn(TrayQueue)).ok());
    // Resuming leaves the queue running for the tests that follow.
    const print::Result resumed = print::resumeQueue(TrayQueue);
    QVERIFY2(resumed.ok, qPrintable(resumed.error));
    QVERIFY(!findPrinter(TrayQueue)->paused);
}

void TestPrint::pauseWithoutRightsIsRefused()
{
    // The closed queue's policy lets nobody pause or resume it.
    const print::Result r = print::pauseQueue(ClosedQueue);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not pause printer \"velmora-closed\": not allowed")),
             qPrintable(r.error));
    // The refused pause must not have changed the queue's state.
    QVERIFY(!findPrinter(ClosedQueue)->paused);
    const print::Result resume = print::resumeQueue(ClosedQueue);
    QVERIFY(!resume.ok);
    QVERIFY(resume.error.contains(QStringLiteral("not allowed")));
}

void TestPrint::previewPrintsOnTheDefaultPrinter()
{
    report::Report rpt;
    buildReport(rpt, QStringLiteral("PREVIEWPROBE"));
    ui::ScriptedSeam user;
    // The scripted seam answers the modal preview by clicking its Print button and returning
    // Accepted.
    user.onModal([](QDialog &d) {
        d.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        return int(QDialog::Accepted);
    });
    QCOMPARE(report::preview(rpt), int(QDialog::Accepted));
    QCOMPARE(user.shown().size(), 1);  // the preview only: no error message

    // The newest job of the default queue is ours.
    cups_job_t *jobs = nullptr;
    // Lists every job of the PDF queue, finished ones included. The job with the highest id is
    // taken as the newest one.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, PdfQueue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int id = 0;
    QString title;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > id) {
            id = jobs[i].id;
            title = QString::fromUtf8(jobs[i].title);
        }
    // Frees the job array that cupsGetJobs2 allocated, before the title is compared.
    cupsFreeJobs(n, jobs);
    QCOMPARE(title, QStringLiteral("PREVIEWPROBE"));
    const QString out = waitForPdf(id);
    QVERIFY(!out.isEmpty());
    QCOMPARE(pdfPagesAndSize(out), QStringLiteral("2 612 x 792"));
}

void TestPrint::setupDialog()
{
    // The dialog opens on the printer and copy count it is given.
    print::SetupDialog onTray(TrayQueue, 4);
    QCOMPARE(onTray.printerName(), TrayQueue);
    QCOMPARE(onTray.copies(), 4);
    auto *combo = onTray.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
    // At least the three test queues appear in the printer list.
    QVERIFY(combo->count() >= 3);

    // An unknown printer opens on the default one.
    print::SetupDialog unknown(QStringLiteral("HP LaserJet (Copy 2)"), 1);
    QCOMPARE(unknown.printerName(), PdfQueue);

    ui::ScriptedSeam user;
    // The script picks the closed queue by its item data, which holds the queue name, and sets two
    // copies before accepting.
    user.onModal([](QDialog &d) {
        auto *c = d.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
        c->setCurrentIndex(c->findData(ClosedQueue));
        d.findChild<QSpinBox *>(QStringLiteral("seCopies"))->setValue(2);
        return int(QDialog::Accepted);
    });
    print::SetupDialog dialog;
    // execModal goes through the seam, so the scripted answer above runs when the dialog is shown.
    QCOMPARE(ui::seam().execModal(dialog), int(QDialog::Accepted));
    // The dialog lets the user choose the closed queue even though that queue refuses jobs.
    QCOMPARE(dialog.printerName(), ClosedQueue);
    QCOMPARE(dialog.copies(), 2);
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
