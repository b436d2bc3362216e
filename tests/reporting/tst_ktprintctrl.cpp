// Print control on both engines: the stored printer rows per user and report,
// the window's actions, printing through the private CUPS server of ./test
// (queues velmora-pdf, velmora-tray and velmora-closed; see scripts/peers.sh)
// with the jobs' copies and paper sources read back through IPP, and e-mailed
// PDFs received by the local SMTP test server.
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktUtilForm.h"
#include "platform/data/DbGrid.h"
#include "platform/os/Os.h"
#include "platform/print/Print.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/KTPrintCtrl.h"
#include "reporting/ktUtilEmail.h"
#include "reporting/templates/qrPrintCtrl.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>

#include <functional>

using testsupport::pdfText;
using testsupport::SmtpPeer;
using Button = ui::Seam::Button;

using testsupport::ClosedQueue;
using testsupport::Job;
using testsupport::PdfQueue;
using testsupport::TrayQueue;
using testsupport::jobsAfter;
using testsupport::lastJob;
using testsupport::pdfText;

namespace {

// User key that most cases store and look up their printctrl rows under; rows added with addRow
// and read back with stored must both use it to meet.
const QString Lab = QStringLiteral("ARTest");
// A null variant of int type: addRow's default bin, so a row carries no paper source.
// printsStoredRowsWithCopiesAndTrays expects such a row's job to have an empty media source.
const QVariant NoBin = QVariant(QMetaType::fromType<int>());

// Reads the pause state of one queue from the print server's list. A name not in the list reports
// false, so a queue that was never made reads as running.
bool queuePaused(const QString &queue)
{
    // The first entry with an equal name decides; the comparison is case-sensitive.
    for (const print::Printer &p : print::printers())
        if (p.name == queue) return p.paused;
    return false;
}

// A report of some pages that notes, at each layout, the identification text
// of the output being printed and isPDF.
class TestReport : public TReportTemplate {
public:
    // Each of the `pages` data rows starts a new page, because the detail band forces a break. So
    // `pages` = 3 lays out three pages per output. `keyword` becomes HelpKeyword, which
    // pageCountCaption sets to kUtilizesPagination to ask for the page count in the caption.
    explicit TestReport(const QString &reportTitle, int pages = 1, const QString &keyword = {})
    {
        setObjectName(QStringLiteral("qrTest"));
        title = reportTitle;
        HelpKeyword = keyword;
        // One integer column is enough: the detail band prints only a fixed label, so the rows
        // serve just to produce pages.
        rows_.addField({QStringLiteral("N"), data::ColType::Integer, 0});
        rows_.open();
        for (int i = 1; i <= pages; ++i) {
            rows_.append();
            rows_[QStringLiteral("N")].setValue(i);
            rows_.post();
        }
        dataset = &rows_;
        // Height 10 in the band's units. The label's text starts with the marker that the PDF
        // checks search for, followed by the title.
        auto &detail = addBand(report::BandType::Detail, 10);
        detail.forceNewPage = true;
        detail.addLabel(0, 0, 0, 6, QStringLiteral("PRINTCTRL PROBE ") + reportTitle);
        auto &footer = addBand(report::BandType::PageFooter, 10);
        // Both computed fields read frmPrintCtrl and isPDF at layout time, not at construction.
        // The footer therefore shows the identification text of the row being printed, and
        // "SIGNED" only while a PDF is being made.
        footer.addComputed(0, 0, 80, 5, [] { return QStringLiteral("IDENT[%1]").arg(currentIdent()); });
        footer.addComputed(100, 0, 40, 5, [] { return isPDF ? QStringLiteral("SIGNED") : QString(); });
        // Runs once per output laid out, not once per page: a two-page report printed on two rows
        // leaves two entries. An output that is never laid out leaves none.
        beforePrint = [this](report::Report &) {
            idents << currentIdent();
            pdfFlags << isPDF;
        };
    }

    // Empty when no window is set or its dataset has no current row (recNo 0). Otherwise it is the
    // current row's PrintCtrlDocIdent; a null column reads as empty, which is why e-mailed PDFs
    // show "IDENT[]".
    static QString currentIdent()
    {
        if (!frmPrintCtrl || frmPrintCtrl->mPrintCtrl->recNo() == 0) return {};
        return (*frmPrintCtrl->mPrintCtrl)[QStringLiteral("PrintCtrlDocIdent")].asString();
    }

    // One entry per layout, in print order; printsStoredRowsWithCopiesAndTrays compares it with
    // the rows' identification texts.
    QStringList idents;
    // Parallel to idents: isPDF at each layout. It is true only for a signed e-mail PDF, false for
    // printing, Save As PDF and unsigned mail.
    QList<bool> pdfFlags;

private:
    // In-memory dataset the report reads; it must outlive the report, so it is a member and not a
    // local of the constructor.
    data::MemDataset rows_;
};

// One printctrl row as read back by stored(). bin stays a QVariant so a null source can be told
// apart from index 0 ("First"); a null ident reads as an empty string.
struct StoredRow {
    QString printer;
    int copies = 0;
    QString ident;
    QVariant bin;
};

}  // namespace

// The fixtures are rebuilt in init and torn down in cleanup, so each test function starts on a new
// database and window. smtp and dir live for the whole run.
class TestKtPrintCtrl : public QObject {
    Q_OBJECT

    SmtpPeer smtp;
    // Holds the key file path set in initTestCase and the Save As PDF target. It is deleted with
    // its contents when the test object goes.
    QTemporaryDir dir;
    // Created in init; the application and seam built after it depend on it, so cleanup resets
    // them first.
    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<testsupport::TestApp> app;
    // Raw pointers into *app, valid only between init and cleanup; w is the window that PrnRptUser
    // and PrnRptEmail are called on.
    TdmXAppl *appl = nullptr;
    TfrmUtilForm *form = nullptr;
    TfrmPrintCtrl *w = nullptr;
    // PDFs written outside dir (into SentPdfFolder); cleanup removes them so later runs find the
    // folder as before.
    QStringList madeFiles;

    data::Db &db() { return t->db(); }

    // Inserts a row straight into the table, bypassing the window, so a test can preset what the
    // window loads. An empty ident is bound as a null string, so no ident means NULL rather than
    // ''.
    void addRow(const QString &userKey, const QString &reportName, const QString &printer, int copies,
                const QVariant &bin = NoBin, const QString &ident = {})
    {
        // Static, so ids keep rising across all test functions of the run. With pre-increment the
        // first row gets 1001, and no two rows of one run share an id.
        static int id = 1000;
        db().exec(QStringLiteral("INSERT INTO printctrl (PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, "
                                 "PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlBin, PrintCtrlDocIdent) "
                                 "VALUES (:id, :u, :r, :p, :c, :b, :i)"),
                  {{"id", ++id}, {"u", userKey}, {"r", reportName}, {"p", printer}, {"c", copies}, {"b", bin},
                   {"i", ident.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(ident)}});
    }

    // Rows for one user and report, ordered by PrintCtrlRowID. The tests rely on this order: a row
    // added in Setup comes after the preset ones, e.g. {PdfQueue, TrayQueue}.
    QList<StoredRow> stored(const QString &userKey, const QString &reportName)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlDocIdent, "
                                               "PrintCtrlBin FROM printctrl WHERE PrintCtrlUserName = :u AND "
                                               "PrintCtrlReportName = :r ORDER BY PrintCtrlRowID"),
                                {{"u", userKey}, {"r", reportName}});
        QList<StoredRow> rows;
        while (q.next()) rows << StoredRow{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3)};
        return rows;
    }

    // Just the printer names in stored order, for comparing whole row lists in one QCOMPARE.
    QStringList printerNames(const QList<StoredRow> &rows)
    {
        QStringList names;
        for (const StoredRow &r : rows) names << r.printer;
        return names;
    }

    // Counts rows whose printer starts with "Email" for any user or report. E-mail rows show as
    // "Email: ..." in the grid, so a nonzero count means one was written to the table.
    int emailRowsStored() { return db().rowCount(QStringLiteral("SELECT * FROM printctrl WHERE PrintCtrlPrinterName LIKE 'Email%'")); }

    // Each entry is "number message" in logging order, e.g. "PCTRL002 Printer not found: <...>",
    // so tests can match prefixes.
    QStringList errLog()
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT ErrNbr, ErrMsg FROM errlog ORDER BY ErrDTTM"));
        QStringList out;
        while (q.next()) out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return out;
    }

    // Writes one application variable through both calls with the same value; emailSettingsMissing
    // then blanks one with UpdateApplVar alone.
    void setting(const QString &name, const QString &value)
    {
        appl->ApplVarWithDefault(name, value);
        appl->UpdateApplVar(name, value);
    }

    // Answers the print-control window: act on it, then press one of its buttons.
    void onWindow(std::function<void(TfrmPrintCtrl &)> act, const QString &button = QStringLiteral("bbnPrint"))
    {
        // Registers a handler for the next modal dialog. The handler runs act on the filled
        // window, clicks the named button (default bbnPrint), and hands the window's result back
        // as the dialog's outcome. act may itself register handlers for the dialogs it opens, such
        // as Setup or the input form.
        user->onModal([act, button](QDialog &d) {
            auto &win = static_cast<TfrmPrintCtrl &>(d);
            if (act) act(win);
            // findChild is dereferenced unchecked: the button name must exist on the window, as
            // windowControls checks.
            win.findChild<QPushButton *>(button)->click();
            return win.result();
        });
    }

    // Adds the whole row to the selection without clearing it first.
    // silentCallReusesTheLastPreparation uses it so only the chosen row prints.
    static void selectRow(TfrmPrintCtrl &win, int row)
    {
        const QModelIndex i = win.dbgPrintCtrl->model()->index(row, 0);
        win.dbgPrintCtrl->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Only message boxes count; the window itself and other modals are left out, so
    // messages().isEmpty() means nothing was reported to the user.
    QStringList messages() const
    {
        QStringList m;
        for (const auto &s : user->shown())
            if (s.kind == ui::ScriptedSeam::Kind::Message) m << s.text;
        return m;
    }

    // A job title of this test's own (both engines run at once, beside other print tests).
    QString uniqueTitle(const QString &base)
    {
        // Static counter over the whole run, so each call differs even within one test. A title
        // looks like "<base> <engine> <pid>-<n>". jobsAfter filters the shared queues by it, so
        // jobs of the other engine's run or other print tests are not counted.
        static int n = 0;
        return QStringLiteral("%1 %2 %3-%4").arg(base, testsupport::engineName()).arg(QCoreApplication::applicationPid()).arg(++n);
    }

    // A unique file name for this engine's run (both engines run at once).
    QString fileName(const QString &base) const { return base + QLatin1Char(' ') + testsupport::engineName(); }

    // Points the Owner record's SMTP server at the local peer's port and fills sender name and
    // address. It then sets subject and body templates whose placeholders the e-mail path fills:
    // <reporttitle> becomes "Micro1" and <ATTACHEDFILENAME> the PDF's file name.
    void configureMail()
    {
        db().exec(QStringLiteral("UPDATE Owner SET OwnerEmail = :e, OwnerBusName = :n, OwnerSMTPServer = :s, "
                                 "OwnerZRowUpdateCnt = 0"),
                  {{"e", "lab@velmora.test"}, {"n", "Velmora Water Lab"}, {"s", QStringLiteral("127.0.0.1:%1").arg(smtp.port())}});
        setting(QStringLiteral("EmailSubject"), QStringLiteral("Report <reporttitle> attached"));
        setting(QStringLiteral("EmailBody"), QStringLiteral("Please find <ATTACHEDFILENAME> attached."));
    }

private slots:
    // The SMTP peer starts once for all tests; a failure aborts with its error text. The key-file
    // variable points at a path inside the temporary folder for the whole run.
    void initTestCase()
    {
        SmtpPeer::Options o;
        QString error;
        QVERIFY2(smtp.start(o, &error), qPrintable(error));
        qputenv("VELMORA_KEY_FILE", dir.filePath("default.key").toUtf8());
    }

    // smtp.clear() first, so smtp.messages() holds only what this test sends. The application is
    // built on the new database, and the three pointers are taken from it.
    void init()
    {
        smtp.clear();
        t = std::make_unique<testsupport::TestDb>();
        user = std::make_unique<ui::ScriptedSeam>();
        app = std::make_unique<testsupport::TestApp>(*t);
        appl = &app->applModule;
        form = &app->utilForm;
        w = &app->printCtrl;
    }

    // Destroys in reverse order of creation, then removes this test's PDFs. LPDEST is unset
    // because pauseAndResume sets it, and a leftover value would redirect later tests' default
    // printer.
    void cleanup()
    {
        app.reset();
        user.reset();
        t.reset();
        for (const QString &f : std::exchange(madeFiles, {})) QFile::remove(f);
        qunsetenv("LPDEST");
    }

    // The SMTP peer outlives every test and stops only here.
    void cleanupTestCase() { smtp.stop(); }

    // ---- rules --------------------------------------------------------------------

    void cleanse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleansed");
        // Worked case: lowercased, "/" ":" "?" removed, outer blanks trimmed. The blanks on both
        // sides of the colon remain, which leaves two blanks between "1234" and "final".
        QTest::newRow("blanks, slash, colon, question") << " Lab 12/34 : Final?" << "lab 1234  final";
        QTest::newRow("every removed character") << "a|b\"c:d\\e<f>g/h*i?j" << "abcdefghij";
        QTest::newRow("inner blanks stay") << "  Chem  HD  " << "chem  hd";
        // Everything removable gives an empty name. pdfNamesDoNotCollide relies on this to fall
        // back to a generated name.
        QTest::newRow("nothing left") << " ?*: " << "";
    }
    void cleanse()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleansed);
        QCOMPARE(TfrmPrintCtrl::Cleanse(name), cleansed);
    }

    void generatedPdfName_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("name");
        // The date comes first as eight digits, month then day then year. The time follows as a
        // 12-hour hour without a leading zero, two-digit minutes and seconds, then am or pm:
        // 15:05:12 gives "30512_pm".
        QTest::newRow("no hint, no name") << "" << "" << QDateTime(QDate(2026, 12, 13), QTime(15, 5, 12))
                                          << "12132026_30512_pm.pdf";
        // The hint and report name are joined, cleansed and lowercased ("micro lab1"), blanks
        // become underscores, and the date follows directly with no separator. 09:00:01 gives
        // "90001_am".
        QTest::newRow("hint and name") << "Micro " << "Lab/1" << QDateTime(QDate(2026, 1, 2), QTime(9, 0, 1))
                                       << "micro_lab101022026_90001_am.pdf";
        // At exactly midnight the time part and its underscores are left out entirely.
        QTest::newRow("midnight: the date alone") << "" << "" << QDateTime(QDate(2026, 3, 4), QTime(0, 0))
                                                  << "03042026.pdf";
    }
    void generatedPdfName()
    {
        QFETCH(QString, hint);
        QFETCH(QString, reportName);
        QFETCH(QDateTime, at);
        QFETCH(QString, name);
        QCOMPARE(TfrmPrintCtrl::GeneratedPdfName(hint, reportName, at), name);
    }

    void specialTrim_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("trimmed");
        // Everything after the first ")" is cut, so a port suffix after a bracketed name goes.
        QTest::newRow("port after the bracket") << "HP LaserJet (Copy 2) on NE03:" << "HP LaserJet (Copy 2)";
        QTest::newRow("no bracket") << "velmora-pdf" << "velmora-pdf";
        // The cut is at the first ")", not the last: "a) b) c" keeps only "a)".
        QTest::newRow("first bracket") << "a) b) c" << "a)";
    }
    void specialTrim()
    {
        QFETCH(QString, name);
        QFETCH(QString, trimmed);
        QCOMPARE(TfrmPrintCtrl::SpecialTrim(name), trimmed);
    }

    void splitCommaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // Both comma and blank separate items; blanks around an item are dropped.
        QTest::newRow("commas") << "a@x.test,b@y.test" << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("comma and blank") << " a@x.test, b@y.test " << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("blank separates") << "a@x.test b@y.test" << QStringList{"a@x.test", "b@y.test"};
        // Double quotes group an item so its inner blank does not split it; the quotes themselves
        // are removed.
        QTest::newRow("quoted keeps blanks") << "\"a b\",c" << QStringList{"a b", "c"};
        // Empty items between or after commas are dropped, and empty text gives an empty list.
        QTest::newRow("empty items dropped") << "a@x.test,,b@y.test," << QStringList{"a@x.test", "b@y.test"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void splitCommaText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(TfrmPrintCtrl::SplitCommaText(text), items);
    }

    void matchPrinter_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("match");
        const QString installed = "office-laser-2,office-laser,velmora-pdf";
        // An exact match wins even though "office-laser-2", which also contains the wanted name,
        // comes earlier in the list.
        QTest::newRow("exact name before a longer one") << "office-laser" << "office-laser";
        QTest::newRow("contained") << "laser-2" << "office-laser-2";
        // Without an exact match, the first installed name in list order that contains the wanted
        // text is taken.
        QTest::newRow("first that contains") << "office" << "office-laser-2";
        // Matching is case-sensitive, so a differently cased name finds nothing. A bracketed name
        // finds nothing either, since no installed name contains it.
        QTest::newRow("case counts") << "Office-Laser" << "";
        QTest::newRow("windows name") << "HP LaserJet (Copy 2)" << "";
        // An empty wanted name gives an empty match rather than the first entry, even though every
        // name contains the empty string.
        QTest::newRow("empty") << "" << "";
    }
    void matchPrinter()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, match);
        QCOMPARE(TfrmPrintCtrl::MatchPrinter({"office-laser-2", "office-laser", "velmora-pdf"}, wanted), match);
    }

    void paperSources()
    {
        // The window's paper-source names in index order; a row's PrintCtrlBin stores the index
        // into this list.
        QCOMPARE(TfrmPrintCtrl::BinNames(),
                 QStringList({"First", "Upper", "Lower", "Middle", "Manual", "Envelope", "EnvManual", "Auto", "Tractor",
                              "SmallFormat", "LargeFormat", "LargeCapacity", "Cassette", "Last"}));
        // Index 7 ("Auto") maps to the IPP media-source keyword "auto" and index 4 ("Manual") to
        // "manual". Indexes outside 0..13 give an empty string, which means no source is
        // requested.
        QCOMPARE(TfrmPrintCtrl::BinMediaSource(7), QStringLiteral("auto"));
        QCOMPARE(TfrmPrintCtrl::BinMediaSource(4), QStringLiteral("manual"));
        QCOMPARE(TfrmPrintCtrl::BinMediaSource(14), QString());
        QCOMPARE(TfrmPrintCtrl::BinMediaSource(-1), QString());
        VELMORA_REQUIRE_CUPS();
        // The tray queue (Auto, Upper, Lower, Manual, Envelope): each of its sources is one of ours.
        QStringList ours;
        // All 14 indexes are collected, empty results included, so every source the tray queue
        // offers can be looked up.
        for (int i = 0; i < 14; ++i) ours << TfrmPrintCtrl::BinMediaSource(i);
        // The tray queue is set up with five sources: Auto, Upper, Lower, Manual and Envelope.
        // Each must be producible from some bin index, or a stored bin could never reach it.
        const QStringList tray = print::mediaSources(TrayQueue);
        QCOMPARE(tray.size(), 5);
        for (const QString &s : tray) QVERIFY2(ours.contains(s), qPrintable(s));
    }

    // ---- the window ---------------------------------------------------------------

    void windowControls()
    {
        // The object name also keys the grid layout rows in ApplDG (DGFormName = 'frmPrintCtrl').
        QCOMPARE(w->objectName(), QStringLiteral("frmPrintCtrl"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Print Control"));
        const QList<QPair<QString, QString>> buttons = {{"bbnView", "&View"},       {"bbnPrint", "&Print"},
                                                        {"bbnSetup", "&Setup"},     {"bbnDelete", "&Delete"},
                                                        {"btnSaveAsPDF", "Save As PDF"}, {"bbnCancel", "&Cancel"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = w->findChild<QPushButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), caption);
        }
        // The signature box starts checked, so e-mailed PDFs are signed unless the user unchecks
        // it, as emailWithoutSignature does.
        QCOMPARE(w->cbSig->text(), QStringLiteral("Sig on Email"));
        QVERIFY(w->cbSig->isChecked());
        // The grid is read-only and allows extended selection of whole rows; rows change only
        // through the menu actions and buttons.
        QVERIFY(w->dbgPrintCtrl->readOnly());
        QCOMPARE(w->dbgPrintCtrl->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w->dbgPrintCtrl->selectionBehavior(), QAbstractItemView::SelectRows);
        // The paper-source combo holds all 14 bin names. It stays hidden until Paper Source is
        // chosen for a row.
        QCOMPARE(w->cbBin->count(), 14);
        QVERIFY(w->cbBin->isHidden());

        // A separator is rendered as "-", any other entry as "text|shortcut", so the whole menu
        // compares as one list including entries with no shortcut.
        QStringList entries;
        for (QAction *a : w->pmPrintCtrl->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
        QCOMPARE(entries, QStringList({"&Increase Copies|Ctrl+I", "&Decrease Copies|Ctrl+D", "-", "Paper Source|", "-",
                                       "Edit Identification &Text|Ctrl+T", "-", "&Save Datagrid|"}));

        // Escape is Cancel.
        user->onModal([](QDialog &d) {
            // Escape closes the window as a cancel; PrnRptUser then returns Cancelled.
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        });
        addRow(Lab, "Chem1", PdfQueue, 1);
        TestReport rpt("Chem1");
        // Even when cancelled, the window's caption has become the report name and the stored row
        // has been loaded, one record.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::Cancelled));
        QCOMPARE(w->windowTitle(), QStringLiteral("Chem1"));
        QCOMPARE(w->mPrintCtrl->recordCount(), 1);
    }

    void layoutStoredAndApplied_data()
    {
        QTest::addColumn<bool>("identFlag");
        QTest::newRow("identification off") << false;
        QTest::newRow("identification on") << true;
    }
    void layoutStoredAndApplied()
    {
        QFETCH(bool, identFlag);
        // The flag is written as "-1"/"FALSE" here and "True"/"False" elsewhere, so both spellings
        // are exercised.
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), identFlag ? QStringLiteral("-1") : QStringLiteral("FALSE"));
        addRow(Lab, "Chem1", PdfQueue, 2);
        TestReport rpt("Chem1");
        const int width = w->width();
        // Returns the window's result without pressing a button; only the layout the window set up
        // is examined.
        user->onModal([](QDialog &d) { return d.result(); });
        w->PrnRptUser(rpt, {}, Lab, true);

        // A database without a layout for the grid gets the window's own, stored.
        QCOMPARE(db().rowCount("SELECT * FROM ApplDG WHERE DGFormName = 'frmPrintCtrl' AND DGGrid = 'dbgPrintCtrl'"), 3);
        const data::DbGrid &g = *w->dbgPrintCtrl;
        QCOMPARE(g.columns().count(), 3);
        QCOMPARE(g.columns().title(0), QStringLiteral("Printer"));
        QCOMPARE(g.columns().title(1), QStringLiteral("Copies"));
        // The third column holds the identification text and is hidden unless the identification
        // flag is on. Its menu entry, separator and the window's width follow the same flag.
        QCOMPARE(g.isColumnHidden(2), !identFlag);
        QCOMPARE(w->EditIdentificationText1->isVisible(), identFlag);
        QCOMPARE(w->EditIdentificationText1->isEnabled(), identFlag);
        QCOMPARE(w->N2->isVisible(), identFlag);
        QCOMPARE(w->width() > width, identFlag);
        QCOMPARE(g.model()->data(g.model()->index(0, 0)).toString(), PdfQueue);
        QCOMPARE(g.model()->data(g.model()->index(0, 1)).toString(), QStringLiteral("2"));

        // The next program builds the grid from the store, with the labels as titles.
        TfrmPrintCtrl next;
        frmPrintCtrl = &next;
        user->onModal([](QDialog &d) { return d.result(); });
        next.PrnRptUser(rpt, {}, Lab, true);
        // The second window reads the stored layout: field name from the store and titles from the
        // labels.
        QCOMPARE(next.dbgPrintCtrl->columns().count(), 3);
        QCOMPARE(next.dbgPrintCtrl->columns().fieldName(0), QStringLiteral("PrintCtrlPrinterName"));
        QCOMPARE(next.dbgPrintCtrl->columns().title(0), QStringLiteral("Printer"));
        QCOMPARE(next.dbgPrintCtrl->columns().title(2), QStringLiteral("Identification Text"));
        // That message would mean the stored layout could not be applied to the grid.
        QVERIFY(!messages().contains(QStringLiteral("ktPrintCtrl: problem with APPLDG for dbgPrintCtrl")));
        frmPrintCtrl = w;
    }

    void firstCallStoresDefaultPrinter_data()
    {
        QTest::addColumn<QString>("userKey");
        // An empty column means the key to look up is the user key itself.
        QTest::addColumn<QString>("storedKey");  // empty: the user key itself
        QTest::newRow("fixed key") << Lab << "";
        QTest::newRow("long user name, not cut") << "laboratory.technician22" << "";
        QTest::newRow("domain login") << "WATERLAB\\maria.fernandez-rodriguez.sampling" << "";
        // A key of exactly 64 characters is kept whole.
        QTest::newRow("64 characters") << QString(64, u'u') << "";
        const QString longer = QStringLiteral("realm-user-") + QString(70, u'x');
        // Worked case: "realm-user-" is 11 characters, plus 70 gives 81, so only the first 64 are
        // stored.
        QTest::newRow("longer: its first 64") << longer << longer.left(64);
        // An empty user key falls back to the operating system's user name.
        QTest::newRow("operator") << "" << "";
    }
    void firstCallStoresDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(QString, userKey);
        QFETCH(QString, storedKey);
        // Expected key: the explicit cut key if given, else the OS user name for an empty key,
        // else the key unchanged.
        const QString key = !storedKey.isEmpty() ? storedKey : userKey.isEmpty() ? os::userName() : userKey;
        TestReport rpt("Micro1");
        onWindow({}, QStringLiteral("bbnCancel"));
        // With no row for this user and report, a row for PdfQueue with one copy is stored even
        // though the window was cancelled.
        QCOMPARE(w->PrnRptUser(rpt, {}, userKey, true), int(TfrmPrintCtrl::Cancelled));
        QList<StoredRow> rows = stored(key, "Micro1");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].printer, PdfQueue);
        QCOMPARE(rows[0].copies, 1);

        // The next call finds the row again and adds none.
        onWindow({}, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, userKey, true);
        // A second call finds the row under the same key and adds none; gsUserName holds the key
        // actually used.
        QCOMPARE(stored(key, "Micro1").size(), 1);
        QCOMPARE(w->mPrintCtrl->recordCount(), 1);
        QCOMPARE(w->gsUserName, key);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
    }

    void pageCountCaption_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("caption");
        // With the pagination keyword, the caption is the report title plus the page count, "3
        // pages", and singular for one page.
        QTest::newRow("three pages") << 3 << true << "Chem1 (3 pages)";
        QTest::newRow("one page") << 1 << true << "Chem1 (1 page)";
        // Without the keyword, the caption is the name passed in rather than the report title.
        QTest::newRow("not asked for") << 3 << false << "Chem Report";
    }
    void pageCountCaption()
    {
        QFETCH(int, pages);
        QFETCH(bool, counted);
        QFETCH(QString, caption);
        // The row is stored under the passed name "Chem Report", not the report title, so the
        // stored rows are found under the passed name.
        addRow(Lab, "Chem Report", PdfQueue, 1);
        TestReport rpt("Chem1", pages, counted ? QString(TReportTemplate::kUtilizesPagination) : QString());
        QString shown;
        user->onModal([&shown](QDialog &d) {
            shown = d.windowTitle();
            return d.result();
        });
        w->PrnRptUser(rpt, "Chem Report", Lab, true);
        QCOMPARE(shown, caption);
    }

    void setupChoice_data()
    {
        QTest::addColumn<bool>("identFlag");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QList<int>>("copiesAfter");
        // Cancelled Setup leaves the row and its 2 copies alone, and gsPrinterName stays empty.
        QTest::newRow("cancel changes nothing") << false << false << TrayQueue << 3 << QStringList{PdfQueue}
                                                << QList<int>{2};
        // A printer with no row of its own is appended after the existing row, carrying the chosen
        // copies.
        QTest::newRow("a new printer adds a row") << false << true << TrayQueue << 3
                                                  << QStringList{PdfQueue, TrayQueue} << QList<int>{2, 3};
        // Choosing the row's own printer updates that row's copies instead of adding one.
        QTest::newRow("the same printer changes copies") << false << true << PdfQueue << 4 << QStringList{PdfQueue}
                                                         << QList<int>{4};
        QTest::newRow("the same printer and copies") << false << true << PdfQueue << 2 << QStringList{PdfQueue}
                                                     << QList<int>{2};
        // With identification on, each accepted Setup appends a row, even for the same printer and
        // copies, so two outputs can carry different texts.
        QTest::newRow("identification on: always a new row")
            << true << true << PdfQueue << 2 << QStringList{PdfQueue, PdfQueue} << QList<int>{2, 2};
    }
    void setupChoice()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(bool, identFlag);
        QFETCH(bool, accept);
        QFETCH(QString, printer);
        QFETCH(int, copies);
        QFETCH(QStringList, printers);
        QFETCH(QList<int>, copiesAfter);
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), identFlag ? QStringLiteral("True") : QStringLiteral("False"));
        addRow(Lab, "Invoice", PdfQueue, 2);
        TestReport rpt("Invoice");
        QString opened;
        int openedCopies = 0;
        onWindow([&](TfrmPrintCtrl &win) {
            // Setup opens on the selected row's printer and copies. opened and openedCopies
            // capture them before the test changes the choice.
            selectRow(win, 0);  // Setup opens on the selected row's printer
            user->onModal([&](QDialog &d) {
                auto *combo = d.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
                auto *spin = d.findChild<QSpinBox *>(QStringLiteral("seCopies"));
                opened = combo->currentData().toString();
                openedCopies = spin->value();
                // The combo's item data holds the queue name; findData picks the entry for the
                // wanted printer.
                combo->setCurrentIndex(combo->findData(printer));
                spin->setValue(copies);
                return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            win.bbnSetup->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QCOMPARE(opened, PdfQueue);
        QCOMPARE(openedCopies, 2);
        const QList<StoredRow> rows = stored(Lab, "Invoice");
        QCOMPARE(printerNames(rows), printers);
        QList<int> c;
        for (const StoredRow &r : rows) c << r.copies;
        QCOMPARE(c, copiesAfter);
        // gsPrinterName holds the printer chosen in an accepted Setup and stays empty after a
        // cancel.
        QCOMPARE(w->gsPrinterName, accept ? printer : QString());
    }

    // A printer chosen that has no row of its own gets one, even when a stored
    // row's name begins with it; an equal name (any case) is its row.
    void chosenPrinterMatchesOnlyItsOwnRow_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QList<int>>("copiesAfter");
        QTest::newRow("longer name stays") << "velmora-pdf-color" << QStringList{"velmora-pdf-color", "velmora-pdf"}
                                           << QList<int>{2, 3};
        QTest::newRow("equal name") << "velmora-pdf" << QStringList{"velmora-pdf"} << QList<int>{3};
        QTest::newRow("equal but for case") << "VELMORA-PDF" << QStringList{"VELMORA-PDF"} << QList<int>{3};
    }
    void chosenPrinterMatchesOnlyItsOwnRow()
    {
        QFETCH(QString, storedName);
        QFETCH(QStringList, printers);
        QFETCH(QList<int>, copiesAfter);
        addRow(Lab, "Invoice", storedName, 2);
        TestReport rpt("Invoice");
        // LocatePrinter runs the same row lookup as an accepted Setup, with the printer and copies
        // given directly.
        onWindow([](TfrmPrintCtrl &win) { win.LocatePrinter(QStringLiteral("velmora-pdf"), 3); },
                 QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        const QList<StoredRow> rows = stored(Lab, "Invoice");
        QCOMPARE(printerNames(rows), printers);
        QList<int> c;
        for (const StoredRow &r : rows) c << r.copies;
        QCOMPARE(c, copiesAfter);
    }

    void rowAddedInSetupCanBeChanged()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", PdfQueue, 1);
        TestReport rpt("Invoice");
        onWindow([this](TfrmPrintCtrl &win) {
            user->onModal([](QDialog &d) {
                auto *combo = d.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
                combo->setCurrentIndex(combo->findData(TrayQueue));
                d.findChild<QSpinBox *>(QStringLiteral("seCopies"))->setValue(3);
                return int(QDialog::Accepted);
            });
            win.bbnSetup->click();
            // recNo counts from 1, so 2 is the row Setup just appended.
            QCOMPARE(win.mPrintCtrl->recNo(), 2);  // the new row is the current one
            // Increase Copies adds one (3 to 4) and writes it to the table at once: the stored
            // read happens while the window is still open.
            win.IncreaseCopies1->trigger();
            QCOMPARE(stored(Lab, "Invoice").value(1).copies, 4);
            // Delete removes the current row, the one just added, leaving the original PdfQueue
            // row.
            win.bbnDelete->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(printerNames(stored(Lab, "Invoice")), QStringList{PdfQueue});
    }

    void rowActions()
    {
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), QStringLiteral("True"));
        // With identification and PrintToBin on, both the Paper Source entry and N1 are visible.
        setting(QStringLiteral("PrintToBin"), QStringLiteral("True"));
        addRow(Lab, "Route List", PdfQueue, 1);
        addRow(Lab, "Route List", TrayQueue, 0);
        addRow(Lab, "Route List", ClosedQueue, 1);
        TestReport rpt("Route List");
        onWindow([this](TfrmPrintCtrl &win) {
            // Shortcuts need the window shown and active.
            win.show();
            QVERIFY(QTest::qWaitForWindowActive(&win));
            QVERIFY(win.PaperSource1->isVisible());
            QVERIFY(win.N1->isVisible());
            win.mPrintCtrl->setRecNo(1);
            // Two increases take row 1 from 1 to 3 copies.
            win.IncreaseCopies1->trigger();
            win.IncreaseCopies1->trigger();
            win.mPrintCtrl->setRecNo(2);
            // Decrease stops at zero: row 2 starts at 0 and stays 0.
            QTest::keyClick(win.dbgPrintCtrl, Qt::Key_D, Qt::ControlModifier);  // at 0 stays 0
            // Identification text through the shared input dialog.
            win.mPrintCtrl->setRecNo(1);
            // Ctrl+T opens the shared input form. It is captioned with the row's printer name and
            // labelled "Identification Text", and its accepted text becomes the row's ident.
            user->onModal([](QDialog &d) {
                auto &f = static_cast<TfrmUtilForm &>(d);
                f.Edit1->setText(QStringLiteral("Office copy"));
                return int(QDialog::Accepted);
            });
            QTest::keyClick(win.dbgPrintCtrl, Qt::Key_T, Qt::ControlModifier);
            // Paper source: the combo over the row; choosing writes the row's bin.
            win.mPrintCtrl->setRecNo(2);
            win.PaperSource1->trigger();
            QVERIFY(win.cbBin->isVisible());
            // Row 2's bin is null, so the combo opens with no entry selected.
            QCOMPARE(win.cbBin->currentIndex(), -1);
            win.cbBin->setCurrentIndex(4);
            // setCurrentIndex alone does not emit activated, which only user interaction triggers;
            // the signal is raised by hand so the window writes bin 4 and hides the combo.
            emit win.cbBin->activated(4);
            QVERIFY(!win.cbBin->isVisible());
            // Delete the third row, at once.
            win.mPrintCtrl->setRecNo(3);
            // Delete takes effect at once with no confirmation asked; the count drops to 2.
            win.bbnDelete->click();
            QCOMPARE(win.mPrintCtrl->recordCount(), 2);
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);

        const QList<StoredRow> rows = stored(Lab, "Route List");
        QCOMPARE(printerNames(rows), QStringList({PdfQueue, TrayQueue}));
        QCOMPARE(rows[0].copies, 3);
        QCOMPARE(rows[0].ident, QStringLiteral("Office copy"));
        QCOMPARE(rows[1].copies, 0);
        QCOMPARE(rows[1].bin.toInt(), 4);
        const auto &inputs = user->shown();
        QVERIFY(std::any_of(inputs.begin(), inputs.end(), [](const ui::ScriptedSeam::Shown &s) {
            return s.kind == ui::ScriptedSeam::Kind::Modal && s.caption == PdfQueue;
        }));
        QCOMPARE(form->Label1->text(), QStringLiteral("Identification Text"));
    }

    void nothingPrinted()
    {
        // Never prepared: a silent call has no rows.
        TestReport rpt("Chem1");
        // A silent call before any window was shown has no prepared rows, so it prints nothing and
        // reports PCTL001.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, false), int(TfrmPrintCtrl::NotPrinted));
        QCOMPARE(user->lastText(), QStringLiteral("No printers showing. (PCTL001)"));

        // The only row has 0 copies, so pressing Print sends nothing and reports PCTL002. The
        // report is never laid out, which leaves idents empty.
        addRow(Lab, "Chem1", PdfQueue, 0);
        onWindow({});
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::NotPrinted));
        QCOMPARE(user->lastText(), QStringLiteral("Nothing printed. (PCTL002)"));
        QVERIFY(rpt.idents.isEmpty());  // never laid out
    }

    // ---- printing ------------------------------------------------------------------

    void printsStoredRowsWithCopiesAndTrays()
    {
        VELMORA_REQUIRE_CUPS();
        // PrintToBin must be on for stored bins to reach the jobs; paperSourcesOnlyWithPrintToBin
        // covers the off case.
        setting(QStringLiteral("PrintToBin"), QStringLiteral("True"));
        addRow(Lab, "Invoice", PdfQueue, 2, NoBin, QStringLiteral("Office copy"));
        addRow(Lab, "Invoice", TrayQueue, 1, 4, QStringLiteral("Customer copy"));  // Manual
        // A row with 0 copies is skipped entirely, even though it has a bin.
        addRow(Lab, "Invoice", TrayQueue, 0, 2);                                     // no copies: not printed
        // Highest job ids before printing, so jobsAfter sees only jobs made by this call.
        const int pdfBefore = lastJob(PdfQueue), trayBefore = lastJob(TrayQueue);
        TestReport rpt(uniqueTitle("Invoice Template"), 2);
        onWindow({});
        QCOMPARE(w->PrnRptUser(rpt, "Invoice", Lab, true), int(TfrmPrintCtrl::Printed));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));

        const QList<Job> pdf = jobsAfter(PdfQueue, pdfBefore, {rpt.title});
        QCOMPARE(pdf.size(), 1);
        // Copies go as one job with an IPP copies count of 2, not as two jobs, and a row without a
        // bin asks for no source.
        QCOMPARE(pdf[0].copies, 2);
        QCOMPARE(pdf[0].mediaSource, QString());
        const QList<Job> tray = jobsAfter(TrayQueue, trayBefore, {rpt.title});
        QCOMPARE(tray.size(), 1);
        QCOMPARE(tray[0].copies, 1);
        // Bin 4 reaches the tray queue as media source "manual".
        QCOMPARE(tray[0].mediaSource, QStringLiteral("manual"));
        // Each output carried its own row's identification text, without the signature.
        QCOMPARE(rpt.idents, QStringList({"Office copy", "Customer copy"}));
        QCOMPARE(rpt.pdfFlags, QList<bool>({false, false}));
        QVERIFY(errLog().isEmpty());
    }

    void paperSourcesOnlyWithPrintToBin()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", TrayQueue, 1, 4);
        const int before = lastJob(TrayQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        onWindow({});
        QCOMPARE(w->PrnRptUser(rpt, "Invoice", Lab, true), int(TfrmPrintCtrl::Printed));
        const QList<Job> tray = jobsAfter(TrayQueue, before, {rpt.title});
        QCOMPARE(tray.size(), 1);
        // With PrintToBin unset, the stored bin 4 is ignored and the job asks for no media source.
        QCOMPARE(tray[0].mediaSource, QString());
    }

    void noRowsPrintsOnceOnTheDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Chem Worksheet"));
        onWindow({});
        // With no rows for this report, the window offers the default printer and Print sends one
        // job of one copy.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::Printed));
        const QList<Job> jobs = jobsAfter(PdfQueue, before, {rpt.title});
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].copies, 1);
        // The passed name is empty, so the default row is stored under the report title.
        QCOMPARE(printerNames(stored(Lab, rpt.title)), QStringList{PdfQueue});
    }

    void silentCallReusesTheLastPreparation()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", PdfQueue, 1);
        addRow(Lab, "Invoice", TrayQueue, 2);
        const int pdfBefore = lastJob(PdfQueue), trayBefore = lastJob(TrayQueue);
        TestReport first(uniqueTitle("Invoice")), second(uniqueTitle("Other")), third(uniqueTitle("Other"));
        const QStringList titles = {first.title, second.title, third.title};
        onWindow([](TfrmPrintCtrl &win) {
            // Only the second row (TrayQueue, 2 copies) is selected; the selected count label
            // shows 1.
            selectRow(win, 1);
            QCOMPARE(win.lbSelectedCount->text(), QStringLiteral("1"));
        });
        QCOMPARE(w->PrnRptUser(first, "Invoice", Lab, true), int(TfrmPrintCtrl::Printed));
        // The next invoices print silently on the selected row only, whatever their name.
        QCOMPARE(w->PrnRptUser(second, "Invoice 2", Lab, false), int(TfrmPrintCtrl::Silent));
        QCOMPARE(w->PrnRptUser(third, {}, QStringLiteral("someone"), false), int(TfrmPrintCtrl::Silent));
        QCOMPARE(jobsAfter(PdfQueue, pdfBefore, titles).size(), 0);
        const QList<Job> tray = jobsAfter(TrayQueue, trayBefore, titles);
        QCOMPARE(tray.size(), 3);
        for (const Job &j : tray) QCOMPARE(j.copies, 2);
        // A silent call stores no row for its own user and report.
        QCOMPARE(stored(QStringLiteral("someone"), third.title).size(), 0);
        // The window appeared once, for the first call; the silent calls showed nothing.
        QCOMPARE(user->shown().size(), 1);  // the window, once
    }

    void refusedQueueIsReportedAndOthersPrint()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", ClosedQueue, 1);
        addRow(Lab, "Invoice", PdfQueue, 1);
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        onWindow({});
        // The closed queue refuses the job, so the call returns NotPrinted even though the
        // PdfQueue row still prints.
        QCOMPARE(w->PrnRptUser(rpt, "Invoice", Lab, true), int(TfrmPrintCtrl::NotPrinted));
        QCOMPARE(messages().size(), 1);
        // The user sees the queue name and the server's refusal reason; the error log gets
        // PCTRL003 with the queue in angle brackets.
        QVERIFY2(messages()[0].startsWith(QStringLiteral("The report was not printed on \"velmora-closed\": ")),
                 qPrintable(messages()[0]));
        QVERIFY2(messages()[0].contains(QStringLiteral("not accepting jobs"), Qt::CaseInsensitive), qPrintable(messages()[0]));
        const QStringList log = errLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("PCTRL003 Print failed on <velmora-closed>")), qPrintable(log[0]));
        QCOMPARE(jobsAfter(PdfQueue, before, {rpt.title}).size(), 1);

        // Silently too.
        TestReport next(uniqueTitle("Invoice"));
        // A silent call repeats the same rows and reports the refusal again, so the message count
        // rises to 2.
        QCOMPARE(w->PrnRptUser(next, "Invoice", Lab, false), int(TfrmPrintCtrl::NotPrinted));
        QCOMPARE(jobsAfter(PdfQueue, before, {next.title}).size(), 1);
        QCOMPARE(messages().size(), 2);
    }

    void printerNotFound_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("jobs");
        // Answering No prints nothing for that row; Yes prints on the default printer with the
        // row's own copies, 2.
        QTest::newRow("no: the row prints nothing") << int(Button::No) << int(TfrmPrintCtrl::NotPrinted) << 0;
        QTest::newRow("yes: the default printer") << int(Button::Yes) << int(TfrmPrintCtrl::Printed) << 1;
    }
    void printerNotFound()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(int, jobs);
        // A name that matches no installed queue, so the window asks before printing.
        addRow(Lab, "Invoice", QStringLiteral("HP LaserJet (Copy 2)"), 2);
        const int before = lastJob(PdfQueue);
        TestReport rpt(uniqueTitle("Invoice"));
        onWindow([this, answer](TfrmPrintCtrl &) { user->answer(Button(answer)); });
        QCOMPARE(w->PrnRptUser(rpt, "Invoice", Lab, true), result);
        QCOMPARE(messages(), QStringList{"Printer \"HP LaserJet (Copy 2)\" not found. Would you like to print on the "
                                         "default printer?"});
        const auto &q = user->shown().last();
        // The question has Yes and No buttons with a warning icon, and the missing name is logged
        // as PCTRL002.
        QCOMPARE(q.buttons, Button::Yes | Button::No);
        QCOMPARE(q.icon, ui::Seam::Icon::Warning);
        QCOMPARE(errLog(), QStringList{"PCTRL002 Printer not found: <HP LaserJet (Copy 2)>"});
        const QList<Job> printed = jobsAfter(PdfQueue, before, {rpt.title});
        QCOMPARE(printed.size(), jobs);
        if (jobs) QCOMPARE(printed[0].copies, 2);
    }

    void pauseAndResume()
    {
        VELMORA_REQUIRE_CUPS();
        // A queue of this test's own, made the default of this process only.
        const QString queue = QStringLiteral("velmora-prnctl-%1").arg(testsupport::engineName());
        QProcess add;
        // -E enables the queue and accepts jobs; its device writes to /dev/null, so nothing is
        // kept.
        add.start(QStringLiteral("lpadmin"), {"-p", queue, "-E", "-v", "file:///dev/null"});
        QVERIFY(add.waitForFinished(30000));
        QCOMPARE(add.exitCode(), 0);
        // CUPS takes LPDEST as this process's default destination, and PrinterPause and
        // PrinterResume act on the default printer.
        qputenv("LPDEST", queue.toUtf8());
        QCOMPARE(print::defaultPrinter(), queue);

        QVERIFY(w->PrinterPause().ok);
        QVERIFY(queuePaused(queue));
        QVERIFY(w->PrinterResume().ok);
        QVERIFY(!queuePaused(queue));
        // Success shows nothing to the user.
        QVERIFY(user->shown().isEmpty());
        QProcess::execute(QStringLiteral("lpadmin"), {"-x", queue});

        // A queue whose policy refuses it: reported, not ignored.
        qputenv("LPDEST", ClosedQueue.toUtf8());
        const print::Result r = w->PrinterPause();
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("not allowed")), qPrintable(r.error));
        QCOMPARE(user->lastText(), r.error);
        QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
        QVERIFY(!w->PrinterResume().ok);
    }

    // ---- e-mail ---------------------------------------------------------------------

    void emailedPdfReachesTheServer()
    {
        configureMail();
        // The stored row has 0 copies, so the only output is the e-mailed PDF.
        addRow(Lab, "Micro1", PdfQueue, 0);  // the stored printer prints nothing here
        const QString cwd = QDir::currentPath();
        TestReport rpt("Micro1");
        // The hint becomes the "micro_" prefix of the generated file name.
        rpt.Hint = QStringLiteral("Micro ");
        int emailRowsDuring = -1;
        QString rowText;
        onWindow([&](TfrmPrintCtrl &win) {
            emailRowsDuring = emailRowsStored();
            // While the window is open it holds two records: the stored printer row and an e-mail
            // row after it.
            QCOMPARE(win.mPrintCtrl->recordCount(), 2);
            rowText = win.dbgPrintCtrl->model()->data(win.dbgPrintCtrl->model()->index(1, 0)).toString();
        });
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test, office@customer.test"), {}),
                 int(TfrmPrintCtrl::Printed));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // The e-mail row names only the first address, followed by ",...", when there are more.
        QCOMPARE(rowText, QStringLiteral("Email: client@customer.test,..."));
        // The e-mail row is never written to the table, neither while the window is open nor
        // after.
        QCOMPARE(emailRowsDuring, 0);  // never stored
        QCOMPARE(emailRowsStored(), 0);

        const QString pdf = w->LastPdfFile;
        madeFiles << pdf;
        QVERIFY(QFileInfo(pdf).isAbsolute());
        // The PDF goes to sent_pdf under the user's data folder, not under the program folder.
        QCOMPARE(QFileInfo(pdf).absolutePath(), TfrmPrintCtrl::SentPdfFolder());
        // In the user's data folder: an installed program's own folder is read-only.
        QCOMPARE(TfrmPrintCtrl::SentPdfFolder(), QDir(os::dataDir()).filePath(QStringLiteral("sent_pdf")));
        QVERIFY(!TfrmPrintCtrl::SentPdfFolder().startsWith(QCoreApplication::applicationDirPath()));
        // "micro_", eight date digits, then the time part unless it is exactly midnight. An
        // optional "_N" suffix appears when a file of that name already exists.
        QVERIFY2(QRegularExpression("^micro_\\d{8}(_\\d+_[ap]m)?(_\\d+)?\\.pdf$").match(QFileInfo(pdf).fileName()).hasMatch(),
                 qPrintable(pdf));
        // Writing the PDF leaves the working folder unchanged.
        QCOMPARE(QDir::currentPath(), cwd);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("PRINTCTRL PROBE Micro1")));
        // With the signature box checked, isPDF is true during layout, so "SIGNED" is printed; the
        // e-mail row has no ident, hence "IDENT[]".
        QVERIFY(text.contains(QStringLiteral("SIGNED")));
        QVERIFY(text.contains(QStringLiteral("IDENT[]")));

        const QList<QJsonObject> got = smtp.messages();
        QCOMPARE(got.size(), 1);
        // Both comma-separated addresses are recipients of a single message.
        QCOMPARE(got[0].value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test"}));
        QCOMPARE(testsupport::headerOf(got[0], "Subject"), QStringLiteral("Report Micro1 attached"));
        QCOMPARE(got[0].value("body").toString().trimmed(),
                 QStringLiteral("Please find %1 attached.").arg(QFileInfo(pdf).fileName()));
        const QJsonArray attachments = got[0].value("attachments").toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments[0].toObject().value("filename").toString(), QFileInfo(pdf).fileName());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The attachment received equals the file left on disk byte for byte.
        QCOMPARE(smtp.attachment(0, 0), f.readAll());

        // The window closed: the e-mail row and its recipients are gone, the printer row stays.
        QVERIFY(w->pcEmailAddresses.isEmpty());
        QCOMPARE(w->mPrintCtrl->recordCount(), 1);
        QCOMPARE(printerNames(stored(Lab, "Micro1")), QStringList{PdfQueue});
        // A later silent call never mails the previous customer.
        TestReport next("Micro1");
        // The silent call reuses the printer rows only; no second mail is sent.
        w->PrnRptUser(next, {}, Lab, false);
        QCOMPARE(smtp.messages().size(), 1);
    }

    // Addresses kept as "a; b": the row names the first, both receive the report.
    void emailRecipientsSeparatedBySemicolons()
    {
        configureMail();
        addRow(Lab, "Micro2", PdfQueue, 0);
        TestReport rpt("Micro2");
        QString rowText;
        onWindow([&rowText](TfrmPrintCtrl &win) {
            rowText = win.dbgPrintCtrl->model()->data(win.dbgPrintCtrl->model()->index(1, 0)).toString();
        });
        // Semicolons separate addresses too: the row names the first and both receive the report.
        QCOMPARE(w->PrnRptEmail(rpt, "Micro2", Lab, QStringLiteral("client@customer.test;office@customer.test"),
                                fileName("semicolons")),
                 int(TfrmPrintCtrl::Printed));
        madeFiles << w->LastPdfFile;
        QCOMPARE(rowText, QStringLiteral("Email: client@customer.test,..."));
        QCOMPARE(smtp.messages().value(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test"}));
    }

    void emailWithoutSignature()
    {
        configureMail();
        addRow(Lab, "Micro2", PdfQueue, 0);
        TestReport rpt("Micro2");
        // Unchecking the signature keeps isPDF false during layout, so the PDF has no "SIGNED".
        onWindow([](TfrmPrintCtrl &win) { win.cbSig->setChecked(false); });
        QCOMPARE(w->PrnRptEmail(rpt, "Micro2", Lab, QStringLiteral("client@customer.test"), fileName("one")),
                 int(TfrmPrintCtrl::Printed));
        madeFiles << w->LastPdfFile;
        QCOMPARE(rpt.pdfFlags, QList<bool>{false});
        QVERIFY(!pdfText(w->LastPdfFile).contains(QStringLiteral("SIGNED")));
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
        // Blanking one template makes the call return NotPrinted with a message naming the
        // setting. It logs PCTRL004 and sends nothing.
        appl->UpdateApplVar(empty, QString());
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        QString rowText;
        onWindow([&rowText](TfrmPrintCtrl &win) {
            rowText = win.dbgPrintCtrl->model()->data(win.dbgPrintCtrl->model()->index(1, 0)).toString();
        });
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), {}), int(TfrmPrintCtrl::NotPrinted));
        // With a single address the row text has no ",...".
        QCOMPARE(rowText, QStringLiteral("Email: client@customer.test"));
        QCOMPARE(messages(), QStringList{QStringLiteral("The report was not e-mailed: the setting %1 is empty. Fill it "
                                                        "in the settings window.")
                                             .arg(empty)});
        QVERIFY(smtp.messages().isEmpty());
        QCOMPARE(errLog().size(), 1);
        QVERIFY(errLog()[0].startsWith(QStringLiteral("PCTRL004 Email to <client@customer.test> not sent")));
    }

    void emailFailureIsReported()
    {
        configureMail();
        // Port 1 on loopback has no SMTP peer, so the connection fails. The PDF is still written
        // first, which is why LastPdfFile is recorded for removal.
        db().exec(QStringLiteral("UPDATE Owner SET OwnerSMTPServer = '127.0.0.1:1'"));
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        onWindow({});
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), fileName("refused")),
                 int(TfrmPrintCtrl::NotPrinted));
        madeFiles << w->LastPdfFile;
        QCOMPARE(messages().size(), 1);
        // The user message starts "The report was not e-mailed: " and the error log gets PCTRL004.
        QVERIFY2(messages()[0].startsWith(QStringLiteral("The report was not e-mailed: ")), qPrintable(messages()[0]));
        QVERIFY(errLog().value(0).startsWith(QStringLiteral("PCTRL004")));
    }

    void pdfNamesDoNotCollide()
    {
        configureMail();
        addRow(Lab, "Micro1", PdfQueue, 0);
        const QString given = fileName("Lab 12/34 : Final?");
        // The given name "Lab 12/34 : Final? <engine>" cleanses to "lab 1234  final <engine>",
        // lowercased. Blanks then become underscores and no extension is added, giving
        // "lab_1234__final_<engine>".
        const QString cleansed = TfrmPrintCtrl::Cleanse(given).replace(' ', '_');
        // The sent folder persists between runs, so earlier files of both names are removed first;
        // otherwise the expected suffixes would shift.
        for (const QString &n : {cleansed, cleansed + QStringLiteral("_2")})
            QFile::remove(QDir(TfrmPrintCtrl::SentPdfFolder()).filePath(n));
        QStringList names;
        for (int i = 0; i < 2; ++i) {
            TestReport rpt("Micro1");
            onWindow({});
            QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), given),
                     int(TfrmPrintCtrl::Printed));
            madeFiles << w->LastPdfFile;
            names << QFileInfo(w->LastPdfFile).fileName();
        }
        QCOMPARE(names[0], cleansed);
        // The second file with the same name gets "_2", and the body of the second mail names that
        // file.
        QCOMPARE(names[1], cleansed + QStringLiteral("_2"));
        QCOMPARE(smtp.messages().size(), 2);
        QVERIFY(smtp.messages()[1].value("body").toString().contains(names[1]));

        // A name that cleanses to nothing (or to dots) falls back to the generated one.
        for (const QString &bad : {QStringLiteral(" ?*: "), QStringLiteral("..")}) {
            TestReport rpt("Micro1");
            onWindow({});
            QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), bad),
                     int(TfrmPrintCtrl::Printed));
            madeFiles << w->LastPdfFile;
            QCOMPARE(QFileInfo(w->LastPdfFile).absolutePath(), TfrmPrintCtrl::SentPdfFolder());
            QVERIFY2(QRegularExpression("^\\d{8}(_\\d+_[ap]m)?(_\\d+)?\\.pdf$").match(QFileInfo(w->LastPdfFile).fileName()).hasMatch(),
                     qPrintable(w->LastPdfFile));
        }
    }

    void cancelRemovesTheEmailRow()
    {
        configureMail();
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        onWindow({}, QStringLiteral("bbnCancel"));
        // Cancelling an e-mail call returns Cancelled, drops the e-mail row and addresses, keeps
        // the printer row and sends nothing.
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), {}),
                 int(TfrmPrintCtrl::Cancelled));
        QCOMPARE(w->mPrintCtrl->recordCount(), 1);
        QVERIFY(w->pcEmailAddresses.isEmpty());
        QCOMPARE(printerNames(stored(Lab, "Micro1")), QStringList{PdfQueue});
        QVERIFY(smtp.messages().isEmpty());
        QCOMPARE(emailRowsStored(), 0);
    }

    void saveAsPdfAndView()
    {
        addRow(Lab, "Chem1", PdfQueue, 1);
        const QString target = dir.filePath(QStringLiteral("copy"));
        TestReport rpt("Chem1");
        QString folder, preview;
        onWindow([&](TfrmPrintCtrl &win) {
            // The next file prompt is answered with target; the prompt's text is then read as the
            // folder it opened in.
            user->answerFile(target);
            win.btnSaveAsPDF->click();
            folder = user->shown().last().text;
            // View opens the report's preview as a modal; its class name is captured and it is
            // dismissed.
            user->onModal([&preview](QDialog &d) {
                preview = d.metaObject()->className();
                return int(QDialog::Rejected);
            });
            win.bbnView->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        // Save As PDF opens its prompt in the program's folder and appends ".PDF" to the chosen
        // name.
        QCOMPARE(folder, QCoreApplication::applicationDirPath());
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".PDF")));
        QVERIFY(pdfText(target + QStringLiteral(".PDF")).contains(QStringLiteral("PRINTCTRL PROBE Chem1")));
        // A saved copy is laid out with isPDF false, so it carries no signature.
        QCOMPARE(rpt.pdfFlags.value(0), false);  // no signature on a saved copy
        QCOMPARE(preview, QStringLiteral("report::PreviewDialog"));
    }
};

VELMORA_DB_TEST_MAIN(TestKtPrintCtrl)
#include "tst_ktprintctrl.moc"
