// Print control's rules (TPrintControl) on both engines, without its window:
// the stored printer rows per user and report, the row edits, printing
// through the private CUPS server of ./test (queues velmora-pdf, velmora-tray
// and velmora-closed; see scripts/peers.sh) with the jobs' copies, paper
// sources and titles read back through IPP, and e-mailed PDFs received by the
// local SMTP test server.
#include "platform/os/Os.h"
#include "platform/print/Print.h"
#include "reporting/printing/PrintControl.h"
#include "tests/support/PrintControlFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>

#include <utility>

using namespace printcontroltest;
using Button = ui::Seam::Button;
using testsupport::ClosedQueue;
using testsupport::Job;
using testsupport::PdfQueue;
using testsupport::TrayQueue;
using testsupport::jobsAfter;
using testsupport::lastJob;
using testsupport::pdfText;

namespace {

// Looks up the queue by exact name among the installed printers and returns its paused flag. A
// name that matches no queue reads as not paused, so this also returns false after the queue has
// been removed.
bool queuePaused(const QString &queue)
{
    for (const print::Printer &p : print::printers())
        if (p.name == queue) return p.paused;
    return false;
}

// A post refused because another desk changed the row.
const QString ReadAgain =
    QStringLiteral("The record was changed by another user and has been read again: make the change again.");

}  // namespace

// Each slot gets its own database, settings, mailer and print control from init and loses them in
// cleanup. Tests that send real jobs or e-mails compare only jobs whose titles are this run's own,
// so jobs left by other runs do not count.
class TestPrintControl : public QObject, private Fixture {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> database;
    // Built from db() in init, so it must be made after the database and released before it.
    std::unique_ptr<TdmXAppl> settings;
    std::unique_ptr<TEmailSender> mailer;
    // Constructed with the settings pointer, so it is released first in cleanup while the settings
    // are still alive.
    std::unique_ptr<TPrintControl> pc;

    // The rows of a report for the user key, as a shown call prepares them.
    void prepare(TReportTemplate &report, const QString &reportName = {}, const QString &userKey = Lab)
    {
        // Begin alone is enough for a silent print. PrintCtrlPrep is what fills the shown rows,
        // and it stores a default-printer row when the report has none yet.
        pc->Begin(report, reportName, userKey);
        pc->PrintCtrlPrep();
    }

private slots:
    // The peers (print queues and the SMTP test server) are started once for all slots. The SMTP
    // server is stopped only in cleanupTestCase.
    void initTestCase() { startPeers(); }

    void init()
    {
        // Starts the per-slot fixture state before anything else is built on the database.
        beginTest();
        database = std::make_unique<testsupport::TestDb>();
        // The fixture's database pointer is set to the new database, which this class owns.
        t = database.get();
        // The settings read the fresh database. appl is then pointed at them so the fixture
        // helpers and the print control share one settings object.
        settings = std::make_unique<TdmXAppl>(db());
        appl = settings.get();
        mailer = std::make_unique<TEmailSender>();
        // The lambda reads the owner's mail settings from the database each time it is called, not
        // once here. This lets a slot change the Owner row after init.
        mailer->ownerSource = [this] { return ReadOwnerMail(db()); };
        pc = std::make_unique<TPrintControl>(appl);
        // Mail from the print control goes through this slot's TEmailSender and not any other
        // sender.
        pc->SendMailWithAttachment = [this](const QString &to, const QString &subject, const QString &body,
                                            const QString &file) {
            return mailer->SendMailWithAttachment(to, subject, body, file);
        };
        // This is a static, so it is set again on every init. The previous control is destroyed in
        // cleanup and would otherwise be left dangling.
        TestReport::source = pc.get();
    }

    void cleanup()
    {
        // Released in reverse order of creation: the control before the settings it was given, and
        // the settings before the database they were built from. endTest runs last.
        pc.reset();
        mailer.reset();
        settings.reset();
        database.reset();
        endTest();
    }

    void cleanupTestCase() { smtp.stop(); }

    // ---- names and texts --------------------------------------------------------------

    void cleanse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleansed");
        // " Lab 12/34 : Final?" loses its leading blank, slash, colon and question mark and
        // becomes "lab 1234  final", with two blanks where " : " stood.
        QTest::newRow("blanks, slash, colon, question") << " Lab 12/34 : Final?" << "lab 1234  final";
        QTest::newRow("every removed character") << "a|b\"c:d\\e<f>g/h*i?j" << "abcdefghij";
        QTest::newRow("inner blanks stay") << "  Chem  HD  " << "chem  hd";
        // Text made only of removed characters and blanks cleanses to an empty string.
        // pdfNamesDoNotCollide depends on this for its fallback case.
        QTest::newRow("nothing left") << " ?*: " << "";
    }
    void cleanse()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleansed);
        QCOMPARE(TPrintControl::Cleanse(name), cleansed);
    }

    void generatedPdfName_data()
    {
        // The name is the cleansed hint and report name, then the date digits as month, day and
        // year. After that comes the 12-hour time with no leading zero on the hour, joined as h,
        // mm, ss, and then am or pm.
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("name");
        // 15:05:12 becomes hour 3 with 05 and 12, giving 30512_pm. With no hint and no name, the
        // name starts with the date digits.
        QTest::newRow("no hint, no name") << "" << "" << QDateTime(QDate(2026, 12, 13), QTime(15, 5, 12))
                                          << "12132026_30512_pm.pdf";
        // 09:00:01 gives 90001_am. "Micro " and "Lab/1" come out as micro_lab1, with the date
        // digits right after it.
        QTest::newRow("hint and name") << "Micro " << "Lab/1" << QDateTime(QDate(2026, 1, 2), QTime(9, 0, 1))
                                       << "micro_lab101022026_90001_am.pdf";
        // At exactly 00:00 the time part is left out, so only the date digits and .pdf remain.
        QTest::newRow("midnight: the date alone") << "" << "" << QDateTime(QDate(2026, 3, 4), QTime(0, 0))
                                                  << "03042026.pdf";
    }
    void generatedPdfName()
    {
        QFETCH(QString, hint);
        QFETCH(QString, reportName);
        QFETCH(QDateTime, at);
        QFETCH(QString, name);
        QCOMPARE(TPrintControl::GeneratedPdfName(hint, reportName, at), name);
    }

    void specialTrim_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("trimmed");
        // Expected to keep the text up to and including the first closing bracket, which drops the
        // trailing port part.
        QTest::newRow("port after the bracket") << "HP LaserJet (Copy 2) on NE03:" << "HP LaserJet (Copy 2)";
        QTest::newRow("no bracket") << "velmora-pdf" << "velmora-pdf";
        // Only the first ")" counts, so "a) b) c" keeps "a)".
        QTest::newRow("first bracket") << "a) b) c" << "a)";
    }
    void specialTrim()
    {
        QFETCH(QString, name);
        QFETCH(QString, trimmed);
        QCOMPARE(TPrintControl::SpecialTrim(name), trimmed);
    }

    void splitCommaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // Commas and blanks both separate items, and the blanks round the items are dropped.
        QTest::newRow("commas") << "a@x.test,b@y.test" << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("comma and blank") << " a@x.test, b@y.test " << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("blank separates") << "a@x.test b@y.test" << QStringList{"a@x.test", "b@y.test"};
        // Double quotes keep the blank inside as one item, and the quotes themselves are removed.
        QTest::newRow("quoted keeps blanks") << "\"a b\",c" << QStringList{"a b", "c"};
        // Empty items, from ",," or a trailing comma, are dropped. Empty text gives an empty list.
        QTest::newRow("empty items dropped") << "a@x.test,,b@y.test," << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void splitCommaText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(TPrintControl::SplitCommaText(text), items);
    }

    void matchPrinter_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("match");
        const QString installed = "office-laser-2,office-laser,velmora-pdf";
        // An exact name wins even though "office-laser-2", which contains it, comes earlier in the
        // installed list.
        QTest::newRow("exact name before a longer one") << "office-laser" << "office-laser";
        QTest::newRow("contained") << "laser-2" << "office-laser-2";
        // With no exact match, the first installed name in list order that contains the wanted
        // text is taken.
        QTest::newRow("first that contains") << "office" << "office-laser-2";
        // Matching is case-sensitive, so a differently cased name finds nothing.
        QTest::newRow("case counts") << "Office-Laser" << "";
        QTest::newRow("windows name") << "HP LaserJet (Copy 2)" << "";
        // Empty wanted text matches nothing, even though every name contains the empty string.
        QTest::newRow("empty") << "" << "";
    }
    void matchPrinter()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, match);
        // The installed list order is what decides the "first that contains" case.
        QCOMPARE(TPrintControl::MatchPrinter({"office-laser-2", "office-laser", "velmora-pdf"}, wanted), match);
    }

    void paperSources()
    {
        // The list has 14 names, and a bin number is its index in this list. For example, 4 is
        // Manual and 7 is Auto.
        QCOMPARE(TPrintControl::BinNames(),
                 QStringList({"First", "Upper", "Lower", "Middle", "Manual", "Envelope", "EnvManual", "Auto", "Tractor",
                              "SmallFormat", "LargeFormat", "LargeCapacity", "Cassette", "Last"}));
        // Index 7 (Auto) maps to the IPP media source "auto", and 4 (Manual) to "manual".
        QCOMPARE(TPrintControl::BinMediaSource(7), QStringLiteral("auto"));
        QCOMPARE(TPrintControl::BinMediaSource(4), QStringLiteral("manual"));
        // Numbers outside 0 to 13 give an empty source and do not fail.
        QCOMPARE(TPrintControl::BinMediaSource(14), QString());
        QCOMPARE(TPrintControl::BinMediaSource(-1), QString());
        // The checks above need no print server. Everything after this reads the tray queue from
        // CUPS.
        VELMORA_REQUIRE_CUPS();
        // The tray queue (Auto, Upper, Lower, Manual, Envelope): each of its sources is one of ours.
        QStringList ours;
        // Collects the source of every bin number. Bins with no IPP source add empty strings,
        // which no queue source can equal.
        for (int i = 0; i < 14; ++i) ours << TPrintControl::BinMediaSource(i);
        const QStringList tray = print::mediaSources(TrayQueue);
        // The tray queue has five sources, and each must be one that some bin number maps to.
        // Otherwise a tray row could never reach it.
        QCOMPARE(tray.size(), 5);
        for (const QString &s : tray) QVERIFY2(ours.contains(s), qPrintable(s));
    }

    // ---- preparation and stored rows -------------------------------------------------

    void firstCallStoresDefaultPrinter_data()
    {
        // The stored user key is at most 64 characters. Keys up to that length are stored whole,
        // and an empty key stands for the login name.
        QTest::addColumn<QString>("userKey");
        QTest::addColumn<QString>("storedKey");  // empty: the user key itself
        QTest::newRow("fixed key") << Lab << "";
        QTest::newRow("long user name, not cut") << "laboratory.technician22" << "";
        QTest::newRow("domain login") << "WATERLAB\\maria.fernandez-rodriguez.sampling" << "";
        QTest::newRow("64 characters") << QString(64, u'u') << "";
        // "realm-user-" (11 characters) plus 70 x's makes 81 characters, of which only the first
        // 64 are stored.
        const QString longer = QStringLiteral("realm-user-") + QString(70, u'x');
        QTest::newRow("longer: its first 64") << longer << longer.left(64);
        QTest::newRow("operator") << "" << "";
    }
    void firstCallStoresDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(QString, userKey);
        QFETCH(QString, storedKey);
        // Works out the key the row should be stored under: the cut key if given, otherwise the
        // login name for an empty key, otherwise the key itself.
        const QString key = !storedKey.isEmpty() ? storedKey : userKey.isEmpty() ? os::userName() : userKey;
        TestReport rpt("Micro1");
        prepare(rpt, {}, userKey);
        QCOMPARE(pc->gsUserName, key);
        // With no stored row, preparation stores one for the default printer, here velmora-pdf,
        // with one copy.
        QList<StoredRow> rows = stored(key, "Micro1");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].printer, PdfQueue);
        QCOMPARE(rows[0].copies, 1);

        // The next call finds the row again and adds none.
        prepare(rpt, {}, userKey);
        QCOMPARE(stored(key, "Micro1").size(), 1);
        QCOMPARE(pc->rowCount(), 1);
        QCOMPARE(pc->gsUserName, key);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
    }

    void pageCountCaption_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("caption");
        // With the pagination flag, the caption is the template title with its page count. One
        // page uses the singular.
        QTest::newRow("three pages") << 3 << true << "Chem1 (3 pages)";
        QTest::newRow("one page") << 1 << true << "Chem1 (1 page)";
        // Without the flag, the caption is the report name passed to Begin, not the template
        // title.
        QTest::newRow("not asked for") << 3 << false << "Chem Report";
    }
    void pageCountCaption()
    {
        QFETCH(int, pages);
        QFETCH(bool, counted);
        QFETCH(QString, caption);
        // The row is stored under the report name, so preparation finds it and does not store a
        // default row.
        addRow(Lab, "Chem Report", PdfQueue, 1);
        TestReport rpt("Chem1", pages, counted ? QString(TReportTemplate::kUtilizesPagination) : QString());
        prepare(rpt, "Chem Report");
        QCOMPARE(pc->Caption, caption);
    }

    void locatePrinter_data()
    {
        QTest::addColumn<bool>("identFlag");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QList<int>>("copiesAfter");
        // The stored row is velmora-pdf with 2 copies. A different printer is added as a second
        // row, and the first keeps its 2.
        QTest::newRow("a new printer adds a row") << false << TrayQueue << 3 << QStringList{PdfQueue, TrayQueue}
                                                  << QList<int>{2, 3};
        QTest::newRow("the same printer changes copies") << false << PdfQueue << 4 << QStringList{PdfQueue}
                                                         << QList<int>{4};
        QTest::newRow("the same printer and copies") << false << PdfQueue << 2 << QStringList{PdfQueue}
                                                     << QList<int>{2};
        // The printer name is compared without regard to case, so the existing row takes the new
        // copies.
        QTest::newRow("the same printer, any case") << false << "VELMORA-PDF" << 5 << QStringList{PdfQueue}
                                                    << QList<int>{5};
        // A stored row whose name merely begins with the printer's belongs to another printer.
        QTest::newRow("the beginning of a stored name: a row of its own")
            << false << "velmora-p" << 5 << QStringList{PdfQueue, "velmora-p"} << QList<int>{2, 5};
        // A name with a port part is stored cut after its first bracket, as SpecialTrim does.
        QTest::newRow("stored up to its first bracket") << false << "HP LaserJet (Copy 2) on NE03:" << 1
                                                        << QStringList{PdfQueue, "HP LaserJet (Copy 2)"}
                                                        << QList<int>{2, 1};
        // With document identification on, every located printer gets a new row, even one already
        // stored.
        QTest::newRow("identification on: always a new row")
            << true << PdfQueue << 2 << QStringList{PdfQueue, PdfQueue} << QList<int>{2, 2};
    }
    void locatePrinter()
    {
        QFETCH(bool, identFlag);
        QFETCH(QString, printer);
        QFETCH(int, copies);
        QFETCH(QStringList, printers);
        QFETCH(QList<int>, copiesAfter);
        // The setting is written as the text True or False, not as a boolean.
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), identFlag ? QStringLiteral("True") : QStringLiteral("False"));
        addRow(Lab, "Invoice", PdfQueue, 2);
        TestReport rpt("Invoice");
        prepare(rpt);
        // A row is selected first so the test can check that LocatePrinter leaves the selection as
        // it was.
        pc->setSelectedRows({0});
        pc->LocatePrinter(printer, copies);
        const QList<StoredRow> rows = stored(Lab, "Invoice");
        QCOMPARE(printerNames(rows), printers);
        QList<int> c;
        for (const StoredRow &r : rows) c << r.copies;
        QCOMPARE(c, copiesAfter);
        // The printer's row is the current one; the rows shown are the stored ones; the selection stays.
        QCOMPARE(pc->rowCount(), rows.size());
        // The located row becomes the current one. That is the first row when no row was added,
        // and the new second row otherwise.
        QCOMPARE(pc->currentRow(), printers.size() == 1 ? 0 : 1);
        QCOMPARE(pc->rowValue(pc->currentRow(), "PrintCtrlCopies").toInt(), copiesAfter.last());
        QCOMPARE(pc->selectedRows(), QList<int>{0});
    }

    void rowEdits()
    {
        // Three rows in stored order: PDF with 1 copy, tray with 0 and the closed queue with 1.
        addRow(Lab, "Route List", PdfQueue, 1);
        addRow(Lab, "Route List", TrayQueue, 0);
        addRow(Lab, "Route List", ClosedQueue, 1);
        TestReport rpt("Route List");
        prepare(rpt);
        pc->setSelectedRows({0, 2});
        // setRecNo counts from 1, while selectedRows counts from 0. RecNo 1 is the PDF row, which
        // two increments take from 1 to 3 copies.
        pc->mPrintCtrl->setRecNo(1);
        pc->ModifyCopies(1);
        pc->ModifyCopies(1);
        pc->SetIdentificationText(QStringLiteral("Office copy"));
        pc->mPrintCtrl->setRecNo(2);
        // RecNo 2 is the tray row with 0 copies. Decrementing cannot go below zero, and SetBin(4)
        // gives that row the Manual bin.
        pc->ModifyCopies(-1);  // at 0 stays 0
        pc->SetBin(4);
        QCOMPARE(pc->selectedRows(), (QList<int>{0, 2}));  // edits keep the selection
        pc->mPrintCtrl->setRecNo(3);
        // Deleting the third row, which is index 2 in the selection, clears the whole selection
        // and not just that index.
        pc->DeleteCurrentRow();
        QCOMPARE(pc->rowCount(), 2);
        QVERIFY(pc->selectedRows().isEmpty());

        // Checks the stored outcome of the edits above.
        routeListEdited();
        QVERIFY(messages().isEmpty());
    }

    // Another desk deleted the row meanwhile: the edit is refused, nothing is
    // written, and the rows show what is stored.
    void rowDeletedByAnotherDesk()
    {
        addRow(Lab, "Invoice", PdfQueue, 1);
        TestReport rpt("Invoice");
        prepare(rpt);
        auto other = t->openAnother();
        // The second connection removes the row behind the control's back, so the control still
        // shows a row that no longer exists.
        other->exec(QStringLiteral("DELETE FROM printctrl"));
        pc->mPrintCtrl->setRecNo(1);
        try {
            pc->ModifyCopies(1);
            QFAIL("no error");
        } catch (const data::DbError &e) {
            QCOMPARE(e.kind(), data::ErrorKind::Changed);
        }
        QVERIFY(stored(Lab, "Invoice").isEmpty());
        // After the refusal the shown rows are read again, so the deleted row disappears from the
        // control too.
        QCOMPARE(pc->rowCount(), 0);
    }

    // Another desk changed the copies and added a tray row: a silent print and
    // the next preparation use what is stored; copies worked out from rows
    // that still show the old number are refused and the rows show the
    // stored ones.
    void anotherDesksRowsAreUsed()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", PdfQueue, 1);
        TestReport first(uniqueTitle("Invoice")), second(uniqueTitle("Invoice"));
        prepare(first, "Invoice");
        auto other = t->openAnother();
        // Copies become 3 through the other connection. The wait below lasts until the control's
        // table has noticed the change and is marked stale, for up to 60 s.
        other->exec(QStringLiteral("UPDATE printctrl SET PrintCtrlCopies = 3 WHERE PrintCtrlReportName = 'Invoice'"));
        QTRY_VERIFY_WITH_TIMEOUT(appl->tblPrintCtrl_->stale(), 60000);
        const int before = lastJob(PdfQueue);
        // Only Begin, with no new preparation, yet the silent print uses the stored 3 copies and
        // not the 1 read earlier.
        pc->Begin(second, "Invoice", Lab);
        QVERIFY(pc->PrintSilently());
        const QList<Job> jobs = jobsAfter(PdfQueue, before, {second.title});
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].copies, 3);

        // The other connection adds a tray row. Preparing again shows both rows once the table is
        // marked stale.
        other->exec(QStringLiteral("INSERT INTO printctrl (PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, "
                                   "PrintCtrlPrinterName, PrintCtrlCopies) VALUES (99999, :u, 'Invoice', :p, 2)"),
                    {{"u", Lab}, {"p", TrayQueue}});
        QTRY_VERIFY_WITH_TIMEOUT(appl->tblPrintCtrl_->stale(), 60000);
        prepare(first, "Invoice");
        QCOMPARE(pc->rowCount(), 2);
        // This time there is no wait for staleness. The edit itself must notice that the stored
        // copies (5) differ from the shown ones (3).
        other->exec(QStringLiteral("UPDATE printctrl SET PrintCtrlCopies = 5 WHERE PrintCtrlPrinterName = :p"),
                    {{"p", PdfQueue}});
        pc->mPrintCtrl->setRecNo(1);
        try {
            pc->ModifyCopies(1);
            QFAIL("no error");
        } catch (const data::DbError &e) {
            QCOMPARE(e.message(), ReadAgain);
        }
        // The stored row keeps 5 and does not become 4 from the old shown value plus one, and the
        // shown row is refreshed to 5.
        QCOMPARE(stored(Lab, "Invoice")[0].copies, 5);
        QCOMPARE(pc->rowValue(0, "PrintCtrlCopies").toInt(), 5);
        QCOMPARE(pc->rowCount(), 2);
    }

    // Another desk stored the report's first row between this desk's reading
    // of the rows and its storing of the default printer: one row, one job.
    void defaultRowOfAnotherDeskIsNotStoredAgain()
    {
        VELMORA_REQUIRE_CUPS();
        TestReport rpt(uniqueTitle("Statement"));
        auto other = t->openAnother();
        bool raced = false;
        // The hook runs after each open of the dataset. std::exchange makes the insert happen on
        // the first open only, because later calls find raced already true.
        pc->mPrintCtrl->afterOpen = [&](data::Dataset &) {
            if (std::exchange(raced, true)) return;
            // The row is inserted after the control has read no rows and before it stores the
            // default printer. Preparation must then see it and not store a second one.
            other->exec(QStringLiteral("INSERT INTO printctrl (PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, "
                                       "PrintCtrlPrinterName, PrintCtrlCopies) VALUES (78, :u, 'Statement', :p, 1)"),
                        {{"u", Lab}, {"p", PdfQueue}});
        };
        const int before = lastJob(PdfQueue);
        prepare(rpt, "Statement");
        QVERIFY(raced);
        QCOMPARE(stored(Lab, "Statement").size(), 1);
        QCOMPARE(pc->rowCount(), 1);
        QVERIFY(pc->PrintSelected());
        QCOMPARE(jobsAfter(PdfQueue, before, {rpt.title}).size(), 1);
    }

    // ---- printing ----------------------------------------------------------------------

    void nothingPrinted()
    {
        // Never prepared: a silent print has no rows.
        TestReport rpt("Chem1");
        // Begin without a preparation leaves no rows, so a silent print has nothing to print on.
        pc->Begin(rpt, {}, Lab);
        QVERIFY(!pc->PrintSilently());
        QCOMPARE(user->lastText(), QStringLiteral("No printers showing. (PCTL001)"));

        // A single row with 0 copies is prepared. Printing it yields nothing and gives the second
        // message.
        addRow(Lab, "Chem1", PdfQueue, 0);
        prepare(rpt);
        QVERIFY(!pc->PrintSelected());
        QCOMPARE(user->lastText(), QStringLiteral("Nothing printed. (PCTL002)"));
        // No output was ever laid out, so no identification text was recorded.
        QVERIFY(rpt.idents.isEmpty());  // never laid out
    }

    void printsStoredRowsWithCopiesAndTrays()
    {
        VELMORA_REQUIRE_CUPS();
        // Without this setting the rows' bins are not sent. paperSourcesOnlyWithPrintToBin covers
        // that case.
        setting(QStringLiteral("PrintToBin"), QStringLiteral("True"));
        addRow(Lab, "Invoice", PdfQueue, 2, NoBin, QStringLiteral("Office copy"));
        addRow(Lab, "Invoice", TrayQueue, 1, 4, QStringLiteral("Customer copy"));  // Manual
        // A row with 0 copies is skipped, so the tray queue gets only the bin-4 row's job.
        addRow(Lab, "Invoice", TrayQueue, 0, 2);                                     // no copies: not printed
        const int pdfBefore = lastJob(PdfQueue), trayBefore = lastJob(TrayQueue);
        // The second argument is the page count.
        TestReport rpt(uniqueTitle("Invoice Template"), 2);
        prepare(rpt, "Invoice");
        // Called after preparation and before printing, here and in the PrintToBin-off test.
        pc->GetSetup();
        QVERIFY(pc->PrintSelected());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));

        const QList<Job> pdf = jobsAfter(PdfQueue, pdfBefore, {rpt.title});
        QCOMPARE(pdf.size(), 1);
        QCOMPARE(pdf[0].copies, 2);
        // The PDF row has no bin, so its job carries no media source.
        QCOMPARE(pdf[0].mediaSource, QString());
        const QList<Job> tray = jobsAfter(TrayQueue, trayBefore, {rpt.title});
        QCOMPARE(tray.size(), 1);
        QCOMPARE(tray[0].copies, 1);
        QCOMPARE(tray[0].mediaSource, QStringLiteral("manual"));
        // Each output carried its own row's identification text, without the signature.
        QCOMPARE(rpt.idents, QStringList({"Office copy", "Customer copy"}));
        QCOMPARE(rpt.pdfFlags, QList<bool>({false, false}));
        QVERIFY(errLog().isEmpty());
        // The PDF queue's file is the report as it was sent.
        const QString file = testsupport::waitForPdf(pdf[0].id);
        QVERIFY2(!file.isEmpty(), "velmora-pdf wrote no file for the job");
        QVERIFY(pdfText(file).contains(QStringLiteral("IDENT[Office copy]")));
    }

    void paperSourcesOnlyWithPrintToBin()
    {
        VELMORA_REQUIRE_CUPS();
        // The row has bin 4 (Manual), but PrintToBin is not set.
        addRow(Lab, "Invoice", TrayQueue, 1, 4);
        const int before = lastJob(TrayQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        prepare(rpt, "Invoice");
        pc->GetSetup();
        QVERIFY(pc->PrintSelected());
        const QList<Job> tray = jobsAfter(TrayQueue, before, {rpt.title});
        QCOMPARE(tray.size(), 1);
        QCOMPARE(tray[0].mediaSource, QString());
    }

    void noRowsPrintsOnceOnTheDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Chem Worksheet"));
        // No stored rows and an empty report name: preparation stores the default printer under
        // the report's title.
        prepare(rpt);
        QVERIFY(pc->PrintSelected());
        const QList<Job> jobs = jobsAfter(PdfQueue, before, {rpt.title});
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].copies, 1);
        // The row is stored under the template title, because no report name was given.
        QCOMPARE(printerNames(stored(Lab, rpt.title)), QStringList{PdfQueue});
    }

    void silentPrintReusesTheLastPreparation()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", PdfQueue, 1);
        addRow(Lab, "Invoice", TrayQueue, 2);
        const int pdfBefore = lastJob(PdfQueue), trayBefore = lastJob(TrayQueue);
        TestReport first(uniqueTitle("Invoice")), second(uniqueTitle("Other")), third(uniqueTitle("Other"));
        const QStringList titles = {first.title, second.title, third.title};
        prepare(first, "Invoice");
        // Only the tray row, which has 2 copies, is selected for the printed invoice.
        pc->setSelectedRows({1});
        QVERIFY(pc->PrintSelected());
        // The next invoices print silently on the selected row only, whatever their name.
        pc->Begin(second, "Invoice 2", Lab);
        QVERIFY(pc->PrintSilently());
        pc->Begin(third, {}, QStringLiteral("someone"));
        QVERIFY(pc->PrintSilently());
        QCOMPARE(jobsAfter(PdfQueue, pdfBefore, titles).size(), 0);
        const QList<Job> tray = jobsAfter(TrayQueue, trayBefore, titles);
        QCOMPARE(tray.size(), 3);
        for (const Job &j : tray) QCOMPARE(j.copies, 2);
        // Silent prints under another user store nothing for that user.
        QCOMPARE(stored(QStringLiteral("someone"), third.title).size(), 0);
        // A silent print shows nothing to the user.
        QVERIFY(user->shown().isEmpty());
    }

    void refusedQueueIsReportedAndOthersPrint()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", ClosedQueue, 1);
        addRow(Lab, "Invoice", PdfQueue, 1);
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        prepare(rpt, "Invoice");
        // Overall failure is reported even though the PDF row still printed. One refused queue
        // does not stop the others.
        QVERIFY(!pc->PrintSelected());
        QCOMPARE(messages().size(), 1);
        // The message names the queue and includes CUPS's reason, which mentions not accepting
        // jobs.
        QVERIFY2(messages()[0].startsWith(QStringLiteral("The report was not printed on \"velmora-closed\": ")),
                 qPrintable(messages()[0]));
        QVERIFY2(messages()[0].contains(QStringLiteral("not accepting jobs"), Qt::CaseInsensitive), qPrintable(messages()[0]));
        const QStringList log = errLog();
        QCOMPARE(log.size(), 1);
        // The error log gets one PCTRL003 line naming the queue.
        QVERIFY2(log[0].startsWith(QStringLiteral("PCTRL003 Print failed on <velmora-closed>")), qPrintable(log[0]));
        QCOMPARE(jobsAfter(PdfQueue, before, {rpt.title}).size(), 1);

        // Silently too.
        TestReport next(uniqueTitle("Invoice"));
        pc->Begin(next, "Invoice", Lab);
        QVERIFY(!pc->PrintSilently());
        QCOMPARE(jobsAfter(PdfQueue, before, {next.title}).size(), 1);
        // Messages add up over the slot, so the silent print's refusal is the second one.
        QCOMPARE(messages().size(), 2);
    }

    void printerNotFound_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<int>("jobs");
        // The answer is given before printing. No makes the missing printer's row print nothing,
        // so the result is false.
        QTest::newRow("no: the row prints nothing") << int(Button::No) << false << 0;
        // Yes prints once on the default printer, with the missing row's 2 copies.
        QTest::newRow("yes: the default printer") << int(Button::Yes) << true << 1;
    }
    void printerNotFound()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(int, answer);
        QFETCH(bool, printed);
        QFETCH(int, jobs);
        // A printer name that CUPS does not have installed.
        addRow(Lab, "Invoice", QStringLiteral("HP LaserJet (Copy 2)"), 2);
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        prepare(rpt, "Invoice");
        user->answer(Button(answer));
        QCOMPARE(pc->PrintSelected(), printed);
        QCOMPARE(messages(), QStringList{"Printer \"HP LaserJet (Copy 2)\" not found. Would you like to print on the "
                                         "default printer?"});
        const auto &q = user->shown().last();
        // The question offers exactly Yes and No and uses the warning icon.
        QCOMPARE(q.buttons, Button::Yes | Button::No);
        QCOMPARE(q.icon, ui::Seam::Icon::Warning);
        QCOMPARE(errLog(), QStringList{"PCTRL002 Printer not found: <HP LaserJet (Copy 2)>"});
        const QList<Job> out = jobsAfter(PdfQueue, before, {rpt.title});
        QCOMPARE(out.size(), jobs);
        if (jobs) QCOMPARE(out[0].copies, 2);
    }

    void pauseAndResume()
    {
        VELMORA_REQUIRE_CUPS();
        // A queue of this test's own, made the default of this process only.
        const QString queue = QStringLiteral("velmora-prnctl-%1").arg(testsupport::engineName());
        QProcess add;
        // -E enables the queue, and the device discards whatever is printed.
        add.start(QStringLiteral("lpadmin"), {"-p", queue, "-E", "-v", "file:///dev/null"});
        QVERIFY(add.waitForFinished(60000));
        QCOMPARE(add.exitCode(), 0);
        // LPDEST chooses the default destination for this process only. Pause and resume act on
        // the default printer.
        qputenv("LPDEST", queue.toUtf8());
        QCOMPARE(print::defaultPrinter(), queue);

        QVERIFY(pc->PrinterPause().ok);
        QVERIFY(queuePaused(queue));
        QVERIFY(pc->PrinterResume().ok);
        QVERIFY(!queuePaused(queue));
        QVERIFY(user->shown().isEmpty());
        // The queue is removed again before the refused case, which changes the default to
        // velmora-closed.
        QProcess::execute(QStringLiteral("lpadmin"), {"-x", queue});

        // A queue whose policy refuses it: reported, not ignored.
        qputenv("LPDEST", ClosedQueue.toUtf8());
        const print::Result r = pc->PrinterPause();
        QVERIFY(!r.ok);
        // Pausing velmora-closed is refused by its policy. The error contains "not allowed" and is
        // shown to the user with the error icon.
        QVERIFY2(r.error.contains(QStringLiteral("not allowed")), qPrintable(r.error));
        QCOMPARE(user->lastText(), r.error);
        QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
        QVERIFY(!pc->PrinterResume().ok);
    }

    // ---- e-mail ---------------------------------------------------------------------------

    void emailedPdfReachesTheServer()
    {
        configureMail();
        // This row has 0 copies, so only the e-mail row produces output.
        addRow(Lab, "Micro1", PdfQueue, 0);  // the stored printer prints nothing here
        const QString cwd = QDir::currentPath();
        TestReport rpt("Micro1");
        rpt.Hint = QStringLiteral("Micro ");
        // A fixed clock makes the generated PDF name predictable.
        pc->clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(15, 5, 12)); };
        pc->BeginEmail(rpt, {}, Lab, QStringLiteral("client@customer.test, office@customer.test"), {});
        // BeginEmail adds an e-mail row after the stored printer row. With more than one address,
        // the row shows the first address followed by ",...".
        QCOMPARE(pc->rowCount(), 2);
        QCOMPARE(pc->rowValue(1, "PrintCtrlPrinterName").toString(), QStringLiteral("Email: client@customer.test,..."));
        // There is no report name, so the name is built from the hint and the fixed time.
        QCOMPARE(pc->pcPDFFileName, QStringLiteral("micro_12132026_30512_pm.pdf"));
        // E-mail rows are shown but never stored, neither before nor after sending.
        QCOMPARE(emailRowsStored(), 0);  // never stored
        QVERIFY(pc->PrintSelected());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(emailRowsStored(), 0);

        const QString pdf = pc->LastPdfFile;
        // Recorded so the fixture can deal with the file the send wrote.
        madeFiles << pdf;
        QCOMPARE(QFileInfo(pdf).absolutePath(), TPrintControl::SentPdfFolder());
        // In the user's data folder: an installed program's own folder is read-only.
        QCOMPARE(TPrintControl::SentPdfFolder(), QDir(os::dataDir()).filePath(QStringLiteral("sent_pdf")));
        QVERIFY(!TPrintControl::SentPdfFolder().startsWith(QCoreApplication::applicationDirPath()));
        // Another run may have made the same name meanwhile: then a number follows it.
        QVERIFY2(QRegularExpression("^micro_12132026_30512_pm(_\\d+)?\\.pdf$").match(QFileInfo(pdf).fileName()).hasMatch(),
                 qPrintable(pdf));
        // Writing the PDF must leave the working directory as it was.
        QCOMPARE(QDir::currentPath(), cwd);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("PRINTCTRL PROBE Micro1")));
        // The e-mailed PDF is signed unless SigOnEmail is turned off, and its identification text
        // is empty.
        QVERIFY(text.contains(QStringLiteral("SIGNED")));
        QVERIFY(text.contains(QStringLiteral("IDENT[]")));

        const QList<QJsonObject> got = smtp.messages();
        QCOMPARE(got.size(), 1);
        // Both addresses are delivered to, as one message.
        QCOMPARE(got[0].value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test"}));
        QCOMPARE(testsupport::headerOf(got[0], "Subject"), QStringLiteral("Report Micro1 attached"));
        // The body names the file actually written, including any number added to it.
        QCOMPARE(got[0].value("body").toString().trimmed(),
                 QStringLiteral("Please find %1 attached.").arg(QFileInfo(pdf).fileName()));
        const QJsonArray attachments = got[0].value("attachments").toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments[0].toObject().value("filename").toString(), QFileInfo(pdf).fileName());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The attachment's bytes must equal the file in sent_pdf.
        QCOMPARE(smtp.attachment(0, 0), f.readAll());

        // The recipients served that one send; clearing drops the e-mail row, the printer row stays.
        QVERIFY(pc->pcEmailAddresses.isEmpty());
        // ClearEmailAddress removes only the shown e-mail row. The stored printer row is
        // untouched.
        pc->ClearEmailAddress();
        QCOMPARE(pc->rowCount(), 1);
        QCOMPARE(printerNames(stored(Lab, "Micro1")), QStringList{PdfQueue});
        // A later silent print never mails the previous customer.
        TestReport next("Micro1");
        pc->Begin(next, {}, Lab);
        pc->PrintSilently();
        // The next silent print sends no second e-mail.
        QCOMPARE(smtp.messages().size(), 1);
    }

    // Addresses kept as "a; b": the row names the first, both receive the report.
    void emailRecipientsSeparatedBySemicolons()
    {
        configureMail();
        addRow(Lab, "Micro2", PdfQueue, 0);
        TestReport rpt("Micro2");
        // Addresses separated by a semicolon are split as well, and every one of them receives the
        // mail.
        pc->BeginEmail(rpt, "Micro2", Lab, QStringLiteral("client@customer.test;office@customer.test"),
                       fileName("semicolons"));
        QCOMPARE(pc->rowValue(1, "PrintCtrlPrinterName").toString(), QStringLiteral("Email: client@customer.test,..."));
        QVERIFY(pc->PrintSelected());
        madeFiles << pc->LastPdfFile;
        QCOMPARE(smtp.messages().value(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test"}));
    }

    void emailWithoutSignature()
    {
        configureMail();
        addRow(Lab, "Micro2", PdfQueue, 0);
        TestReport rpt("Micro2");
        // Turned off before BeginEmail, so the PDF is made unsigned.
        pc->SigOnEmail = false;
        pc->BeginEmail(rpt, "Micro2", Lab, QStringLiteral("client@customer.test"), fileName("one"));
        QVERIFY(pc->PrintSelected());
        madeFiles << pc->LastPdfFile;
        QCOMPARE(rpt.pdfFlags, QList<bool>{false});
        QVERIFY(!pdfText(pc->LastPdfFile).contains(QStringLiteral("SIGNED")));
        QCOMPARE(smtp.messages().value(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList{"client@customer.test"});
    }

    void emailSettingsMissing_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("subject") << "EmailSubject";
        QTest::newRow("body") << "EmailBody";
    }
    void emailSettingsMissing()
    {
        QFETCH(QString, empty);
        configureMail();
        // Empties one setting after configureMail has filled it. The send is then refused before
        // anything reaches the server.
        appl->UpdateApplVar(empty, QString());
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        pc->BeginEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), {});
        // With a single address the row shows it alone, without ",...".
        QCOMPARE(pc->rowValue(1, "PrintCtrlPrinterName").toString(), QStringLiteral("Email: client@customer.test"));
        QVERIFY(!pc->PrintSelected());
        // The message names the empty setting and where to fill it in.
        QCOMPARE(messages(), QStringList{QStringLiteral("The report was not e-mailed: the setting %1 is empty. Fill it "
                                                        "in the settings window: page Settings, tab \"Email\".")
                                             .arg(empty)});
        QVERIFY(smtp.messages().isEmpty());
        QCOMPARE(errLog().size(), 1);
        QVERIFY(errLog()[0].startsWith(QStringLiteral("PCTRL004 Email to <client@customer.test> not sent")));
    }

    void emailFailureIsReported()
    {
        configureMail();
        // Points the owner's mail server at an address where sending is expected to fail. This
        // works because the mailer reads the Owner row at send time.
        db().exec(QStringLiteral("UPDATE Owner SET OwnerSMTPServer = '127.0.0.1:1'"));
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        pc->BeginEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), fileName("refused"));
        QVERIFY(!pc->PrintSelected());
        madeFiles << pc->LastPdfFile;
        QCOMPARE(messages().size(), 1);
        // The mail error is shown after this fixed prefix, and the log line starts with PCTRL004.
        QVERIFY2(messages()[0].startsWith(QStringLiteral("The report was not e-mailed: ")), qPrintable(messages()[0]));
        QVERIFY(errLog().value(0).startsWith(QStringLiteral("PCTRL004")));
    }

    void pdfNamesDoNotCollide()
    {
        configureMail();
        addRow(Lab, "Micro1", PdfQueue, 0);
        const QString given = fileName("Lab 12/34 : Final?");
        // The expected file name is the cleansed given name with each blank made an underscore, so
        // a double blank gives two underscores.
        const QString cleansed = TPrintControl::Cleanse(given).replace(' ', '_');
        // Removes both names first, so files left by earlier runs do not move the numbering.
        for (const QString &n : {cleansed, cleansed + QStringLiteral("_2")})
            QFile::remove(QDir(TPrintControl::SentPdfFolder()).filePath(n));
        QStringList names;
        for (int i = 0; i < 2; ++i) {
            TestReport rpt("Micro1");
            pc->BeginEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), given);
            QVERIFY(pc->PrintSelected());
            // Clearing between sends stops the second BeginEmail from adding to the first's
            // addresses.
            pc->ClearEmailAddress();
            madeFiles << pc->LastPdfFile;
            names << QFileInfo(pc->LastPdfFile).fileName();
        }
        QCOMPARE(names[0], cleansed);
        // The second send with the same name gets _2 and does not overwrite the first file.
        QCOMPARE(names[1], cleansed + QStringLiteral("_2"));
        QCOMPARE(smtp.messages().size(), 2);
        // The second mail's body names the numbered file.
        QVERIFY(smtp.messages()[1].value("body").toString().contains(names[1]));

        // A name that cleanses to nothing (or to dots) falls back to the generated one.
        for (const QString &bad : {QStringLiteral(" ?*: "), QStringLiteral("..")}) {
            TestReport rpt("Micro1");
            pc->BeginEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), bad);
            QVERIFY(pc->PrintSelected());
            pc->ClearEmailAddress();
            madeFiles << pc->LastPdfFile;
            QCOMPARE(QFileInfo(pc->LastPdfFile).absolutePath(), TPrintControl::SentPdfFolder());
            // Matches eight date digits, an optional time part (absent at midnight) and an
            // optional collision number.
            QVERIFY2(QRegularExpression("^\\d{8}(_\\d+_[ap]m)?(_\\d+)?\\.pdf$").match(QFileInfo(pc->LastPdfFile).fileName()).hasMatch(),
                     qPrintable(pc->LastPdfFile));
        }
    }
};

VELMORA_DB_TEST_MAIN(TestPrintControl)
#include "tst_printcontrol.moc"
