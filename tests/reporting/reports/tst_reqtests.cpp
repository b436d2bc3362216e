// Required tests on both engines, through the wired program's windows: the
// customer window's grids (WS, Well, Fill Tests, the cycle editor, Delete and
// Check Tests with GoTo Lab), the Chem Update of the update window (one
// fixture table; progress; two desks at once), and the required-test report
// window printing both lists through print control, read back as PDF.
#include "core/StartupValues.h"
#include "core/ktMain.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/reports/ReqTestRpt.h"
#include "reporting/templates/qrxReqTest.h"
#include "samples/customers/Customer.h"
#include "samples/customers/ReqTestRules.h"
#include "samples/customers/ReqTestWindows.h"
#include "samples/labs/Lab1.h"
#include "tests/support/Checks.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportText.h"
#include "tests/support/TestApp.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <latch>

using testsupport::count;

namespace {

// Drives the customer, update and report windows of a TestApp against a test database. Rows are
// seeded through small insert helpers, and results are read back with SQL or from the printed
// PDFs. Every test starts from init, which empties the required-test, lab, source, customer and
// work tables, resets the three Appl lists and points print control at a PdfPort; cleanup hides
// the customer window and restores the application's own port. A ScriptedSeam answers for the
// user: queued answers and modal handlers settle each question and dialog, and its record of shown
// messages is checked afterwards. Positions records progress steps.
const QString kDate = QStringLiteral("MM/dd/yyyy");

// An empty text gives a null variant of the QDate type rather than an empty string, so the column
// is written as a missing date; a text that does not match MM/dd/yyyy gives an invalid QDate.
QVariant date(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(QDate::fromString(text, kDate));
}

// Print control as the window reaches it: each list rendered to PDF and read back.
class PdfPort : public TPrintCtrlPort {
public:
    // Only a reference to the directory is kept; the test class declares dir before port, so the
    // directory is destroyed after the port.
    explicit PdfPort(const QTemporaryDir &dir) : dir_(dir) {}
    // One entry per list handed over, in order, with " (silent)" appended when the list was not to
    // be shown; init clears it, and its size also numbers the PDF files.
    QStringList names;
    // Overwritten by every print and not cleared by init, so a test reads it only after printing.
    QList<QStringList> pages;  // of the last list
    QList<QList<QStringList>> printed;  // of each list
    QString layout;            // its text as laid out, blank lines kept
    // Files are named after the count so far, so within one test the first list goes to list1.pdf
    // and the second to list2.pdf, overwriting files left by earlier tests. The same PDF is
    // rendered into page lines and read back once more as plain text for the layout checks. Every
    // call reports Printed.
    int PrnRptUser(TPrintedReport &report, const QString &name, const QString &, bool shown) override
    {
        names << name + (shown ? QString() : QStringLiteral(" (silent)"));
        const QString file = QStringLiteral("list%1").arg(names.size());
        pages = reporttext::render(report, dir_, file);
        printed << pages;
        layout = testsupport::pdfText(dir_.filePath(file + QStringLiteral(".pdf")));
        return Printed;
    }
    // No test takes the e-mail path: every call answers NotPrinted without rendering anything.
    int PrnRptEmail(TPrintedReport &, const QString &, const QString &, const QString &, const QString &) override
    {
        return NotPrinted;
    }
    print::Result PrinterResume() override { return {}; }
    QString DocIdent() const override { return {}; }

private:
    const QTemporaryDir &dir_;
};

// Progress as a test sees it.
class Positions : public ui::Progress {
public:
    // Every position in call order; the maximum and the text are ignored, so only the sequence of
    // positions can be checked.
    QList<int> at;
    void setMaximum(int) override {}
    void setPosition(int p) override { at << p; }
    void setText(const QString &) override {}
};

}  // namespace

// The tests share one TestApp, one scripted user and one PdfPort for the whole run, while the
// database rows are rebuilt before each test by init.
class TestReqTests : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestApp> app;
    // Holds the answers and modal handlers queued by a test and records what was shown; init
    // clears it so nothing carries over.
    std::unique_ptr<ui::ScriptedSeam> user;
    QTemporaryDir dir;
    std::unique_ptr<PdfPort> port;

    data::Db &db() { return app->db(); }
    // Builds one parameterised INSERT from the map: each column gets a placeholder :v0, :v1 and so
    // on, in the map's key order, so {Customer_code, ID} becomes INSERT INTO Customer
    // (Customer_code,ID) VALUES (:v0,:v1). Only the values are bound; the table and column names
    // go into the text as given.
    void insert(const QString &table, const QVariantMap &columns)
    {
        QStringList names, marks;
        data::Params p;
        int i = 0;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
            names << it.key();
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), p);
    }
    // Only overwrites the memo of an existing Appl row, since an UPDATE inserts nothing; the lists
    // are newline-separated codes, so "PB\nCU" holds two tests.
    void setting(const QString &name, const QString &memo)
    {
        db().exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = :n"), {{"n", name}, {"m", memo}});
    }
    // Every customer gets the same ID unless a test passes another, including a null or empty
    // variant.
    void customer(const QString &code, const QVariant &id = QStringLiteral("4100123"))
    {
        insert(QStringLiteral("Customer"), {{"Customer_code", code}, {"ID", id}});
    }
    // The short id may be a null variant, and the state code is an empty string unless one is
    // given.
    void source(const QString &code, const QVariant &shortId, const QString &stateCode = {})
    {
        insert(QStringLiteral("CustSrc"), {{"Customer_code", code}, {"SouceID", shortId}, {"WSFSTATECODE", stateCode}});
    }
    // Empty date texts store null Sampled or Required_by values through date().
    void reqtest(const QString &code, const QVariant &source, const QString &test, const QString &sampled = {},
                 const QString &requiredBy = {})
    {
        insert(QStringLiteral("reqtest"), {{"Customer_Code", code}, {"Source", source}, {"Test", test},
                                           {"Sampled", date(sampled)}, {"Required_by", date(requiredBy)}});
    }
    // "labno|customer|source|collected|received|test": "null" is no value; the test defaults to NO3.
    void lab(const QString &spec)
    {
        // Fields 0, 1, 3 and 4 are read unchecked, so every spec needs at least five fields. Only
        // the source field goes through value(), so an empty source field stays an empty string
        // rather than null. The sixth field is optional.
        const QStringList f = spec.split(u'|');
        const auto value = [&](int i) { return f.value(i) == QLatin1String("null") ? QVariant() : QVariant(f.value(i)); };
        insert(QStringLiteral("Labs"), {{"LabNo", f[0]}, {"Customer_code", f[1]}, {"SourceID", value(2)},
                                        {"Date_collected", f[3] == QLatin1String("null") ? date({}) : date(f[3])},
                                        {"Date_received", f[4] == QLatin1String("null") ? date({}) : date(f[4])}});
        // Each lab gets exactly one chemistry row with the same lab number and customer.
        insert(QStringLiteral("LabsChem"), {{"LabNo", f[0]}, {"Customer_code", f[1]},
                                            {"Test_code", f.value(5, QStringLiteral("NO3"))}});
    }
    // Rows come back as "source:test" in the database's order by source, then test; the expected
    // lists are written in that order, for example "WS:PB" ahead of "WS:cu".
    QStringList rowsOf(const QString &code)
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT Source, Test FROM reqtest WHERE Customer_Code = :c ORDER BY Source, Test"),
                                {{"c", code}});
        while (q.next()) out << q.value(0).toString() + u':' + q.value(1).toString();
        return out;
    }
    // A null source needs IS NULL, since "Source = :s" never matches NULL in SQL. The stored value
    // is accepted either as a date or as ISO text and is returned as MM/dd/yyyy, or as an empty
    // string when it is null or unreadable.
    QString sampled(const QString &code, const QVariant &source, const QString &test)
    {
        const QString sourceIs = source.isNull() ? QStringLiteral("Source IS NULL") : QStringLiteral("Source = :s");
        data::Params p{{"c", code}, {"t", test}};
        if (!source.isNull()) p.insert(QStringLiteral("s"), source);
        const QVariant v = db().scalar(QStringLiteral("SELECT Sampled FROM reqtest WHERE Customer_Code = :c AND Test = :t AND ")
                                           + sourceIs,
                                       p);
        const QDate d = v.toDate().isValid() ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? d.toString(kDate) : QString();
    }
    // Each call reuses the same customer window and shows it for the given code through the main
    // window.
    TfrmCustomer &showCustomer(const QString &code)
    {
        TfrmCustomer &win = *app->customerWindow;
        win.ShowCustInfo(&app->mainWindow, code);
        return win;
    }
    // A missing entry stops the whole run through qFatal instead of failing a single test.
    QAction *popup(TfrmCustomer &win, const char *name)
    {
        for (QAction *a : win.PopupReqTest->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        qFatal("no menu entry %s", name);
    }
    // Clicks Update on the update window, running Chem Update with the lists currently in Appl.
    void updateClick()
    {
        TfrmReqTestUpdate &u = *app->reqTestUpdate;
        QTest::mouseClick(u.btnUpdate, Qt::LeftButton);
    }

private slots:
    // The directory must be valid before the port takes a reference to it.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        app = std::make_unique<testsupport::TestApp>();
        user = std::make_unique<ui::ScriptedSeam>();
        port = std::make_unique<PdfPort>(dir);
    }
    // Each test starts from empty tables and from the default lists: PB and CU for water systems,
    // NO3 and CU for wells, and cycles 1Y and 3Y. CU is on both test lists.
    void init()
    {
        for (const char *table : {"reqtest", "LabsChem", "Labs", "CustSrc", "Customer", "rtempReqTest"})
            db().exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        setting(QStringLiteral("ReqTestWaterSystem"), QStringLiteral("PB\nCU"));
        setting(QStringLiteral("ReqTestWell"), QStringLiteral("NO3\nCU"));
        setting(QStringLiteral("Cycle"), QStringLiteral("1Y\n3Y"));
        user->clear();
        port->names.clear();
        port->printed.clear();
        // Every print in a test lands in this fixture's port until cleanup restores the
        // application's own.
        setPrintCtrlPort(port.get());
    }
    void cleanup()
    {
        // The customer window is hidden only when it was made, so a test that never opened it
        // leaves it unmade.
        if (app->customerWindow.made()) app->customerWindow->hide();
        setPrintCtrlPort(&app->printCtrlWindowPort);
    }
    void cleanupTestCase()
    {
        setPrintCtrlPort(&app->printCtrlWindowPort);
        user.reset();
        app.reset();
    }

    void newDatabaseHasTheLists();
    void fillTests_data();
    void fillTests();
    void choosingASourceWithoutTestsFillsIt();
    void cycleEditor();
    void deleteTest();
    void checkTestsAndGoToLab();
    void chemUpdate_data();
    void chemUpdate();
    void progress_data();
    void progress();
    void twoDesksAtOnce();
    void upcomingDueDates();
    void accountsWithoutDates_data();
    void accountsWithoutDates();
    void emptyListsPrint();
    void mainWindowActions();  // last: the start-up puts the program on a connection of its own
};

// Each name gets a fresh TestDb, where the list must exist exactly once as an Appl row with a null
// memo. init's setting() relies on these rows, because an UPDATE cannot create them.
void TestReqTests::newDatabaseHasTheLists()
{
    for (const char *name : {"ReqTestWaterSystem", "ReqTestWell", "Cycle"}) {
        testsupport::TestDb fresh;
        QCOMPARE(count(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Appl WHERE ApplControlName = :n AND ApplControlMemo IS NULL"),
                       {{"n", QString::fromLatin1(name)}}),
                 1);
    }
}

// Each row seeds customer C1 with sources and existing rows, performs one action a number of times
// on the tab it needs, and gives every row expected afterwards. Rows run twice check that a repeat
// adds no duplicates.
void TestReqTests::fillTests_data()
{
    QTest::addColumn<QString>("code");       // empty: no customer shown
    QTest::addColumn<QStringList>("sources");  // short ids; "null" for none
    QTest::addColumn<QStringList>("before");   // "source:test" rows there already
    QTest::addColumn<QString>("action");     // WS, Well, FillWS (popup on Customer Setup), FillWell (on Source ID)
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("after");

    const QStringList ws{"WS:CU", "WS:PB"};
    // With no sources, WS takes both lists: PB and CU from the water-system list plus NO3 from the
    // well list, with CU counted once, so three rows.
    QTest::newRow("WS without sources: well tests under WS") << "C1" << QStringList{} << QStringList{} << "WS" << 1
                                                             << QStringList{"WS:CU", "WS:NO3", "WS:PB"};
    QTest::newRow("WS with a source") << "C1" << QStringList{"A"} << QStringList{} << "WS" << 1 << ws;
    QTest::newRow("WS twice") << "C1" << QStringList{"A"} << QStringList{} << "WS" << 2 << ws;
    // Existing codes match regardless of case, so no3 and cu stop NO3 and CU from being added;
    // only PB is new, and the lower-case rows are kept.
    QTest::newRow("no3 beside NO3, cu beside CU") << "C1" << QStringList{} << QStringList{"WS:no3", "WS:cu"} << "WS" << 1
                                                  << QStringList{"WS:PB", "WS:cu", "WS:no3"};
    QTest::newRow("Well") << "C1" << QStringList{"A"} << QStringList{} << "Well" << 1 << QStringList{"A:CU", "A:NO3"};
    // A:NO3 is already there, so the first click adds only CU and the second adds nothing.
    QTest::newRow("Well twice") << "C1" << QStringList{"A"} << QStringList{"A:NO3"} << "Well" << 2
                                << QStringList{"A:CU", "A:NO3"};
    // A source whose short id is null or empty gets no rows, even after two clicks.
    QTest::newRow("Well without short id") << "C1" << QStringList{"null"} << QStringList{} << "Well" << 2 << QStringList{};
    QTest::newRow("Well with an empty short id") << "C1" << QStringList{""} << QStringList{} << "Well" << 1 << QStringList{};
    QTest::newRow("Well without sources") << "C1" << QStringList{} << QStringList{} << "Well" << 1 << QStringList{};
    QTest::newRow("Fill Tests on Customer Setup") << "C1" << QStringList{"A"} << QStringList{} << "FillWS" << 2 << ws;
    QTest::newRow("Fill Tests on Source ID") << "C1" << QStringList{"A"} << QStringList{} << "FillWell" << 1
                                             << QStringList{"A:CU", "A:NO3"};
    // With an empty code no customer is shown, nothing is inserted, and the grid checks below are
    // skipped.
    QTest::newRow("empty code") << "" << QStringList{} << QStringList{} << "WS" << 1 << QStringList{};
}

void TestReqTests::fillTests()
{
    QFETCH(QString, code);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(QStringList, after);
    // C1 exists in every row, even when the window is shown for the empty code.
    customer(QStringLiteral("C1"));
    for (const QString &s : sources) source(QStringLiteral("C1"), s == QLatin1String("null") ? QVariant() : QVariant(s));
    for (const QString &row : before) reqtest(QStringLiteral("C1"), row.section(u':', 0, 0), row.section(u':', 1));
    TfrmCustomer &win = showCustomer(code);
    const bool onSources = action == QLatin1String("Well") || action == QLatin1String("FillWell");
    // The popup's Fill Tests fills water-system tests on Customer Setup and well tests on Source
    // ID, so the tab decides which list it uses.
    win.PageControl1->setCurrentWidget(onSources ? win.Source_ID : win.Customer_Setup);
    for (int i = 0; i < times; ++i) {
        if (action == QLatin1String("WS")) QTest::mouseClick(win.BitBtn_WS, Qt::LeftButton);
        else if (action == QLatin1String("Well")) QTest::mouseClick(win.BitBtn_Well, Qt::LeftButton);
        else popup(win, "FillTests1")->trigger();
    }
    QCOMPARE(rowsOf(QStringLiteral("C1")), after);
    // No row of the table may raise a message box.
    QVERIFY(testsupport::messages(*user).isEmpty());
    if (code.isEmpty()) return;
    // Both tabs are visited before the grids are counted, so the counts are those shown after a
    // change of tab.
    win.PageControl1->setCurrentWidget(win.Customer_Setup);
    win.PageControl1->setCurrentWidget(win.Source_ID);
    // The grids show the rows of their source.
    const qsizetype wsRows = std::count_if(after.cbegin(), after.cend(), [](const QString &r) { return r.startsWith("WS:"); });
    QCOMPARE(win.dbgReqTest1->model()->rowCount(), int(wsRows));
    const qsizetype sourceRows = sources.isEmpty() ? 0 : std::count_if(after.cbegin(), after.cend(), [&](const QString &r) {
        return r.startsWith(sources[0] + u':');
    });
    QCOMPARE(win.dbgReqTest2->model()->rowCount(), int(sourceRows));
}

// Moving the source grid's cursor onto a source with no required tests fills it from the well
// list. A source that already has a row, here A with PB, is not touched.
void TestReqTests::choosingASourceWithoutTestsFillsIt()
{
    customer(QStringLiteral("C1"));
    source(QStringLiteral("C1"), QStringLiteral("A"));
    source(QStringLiteral("C1"), QStringLiteral("B"));
    reqtest(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral("PB"));
    TfrmCustomer &win = showCustomer(QStringLiteral("C1"));
    win.PageControl1->setCurrentWidget(win.Source_ID);
    // The window must be active for the focus and the Down key to reach the grid.
    QApplication::setActiveWindow(&win);
    QVERIFY(QTest::qWaitForWindowActive(&win));
    win.DBGrid_SourceId->setFocus();
    QTRY_VERIFY(win.DBGrid_SourceId->hasFocus());
    QCOMPARE(win.CurrentSourceId(), QStringLiteral("A"));
    QCOMPARE(rowsOf(QStringLiteral("C1")), (QStringList{"A:PB"}));  // A has a row: left alone
    QTest::keyClick(win.DBGrid_SourceId, Qt::Key_Down);
    QCOMPARE(win.CurrentSourceId(), QStringLiteral("B"));
    QCOMPARE(rowsOf(QStringLiteral("C1")), (QStringList{"A:PB", "B:CU", "B:NO3"}));
    QCOMPARE(win.dbgReqTest2->model()->rowCount(), 2);
}

void TestReqTests::cycleEditor()
{
    customer(QStringLiteral("C1"));
    reqtest(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("PB"));
    // This runs while PB is the only row, so only PB gets 5Y, a cycle outside the 1Y and 3Y list.
    db().exec(QStringLiteral("UPDATE reqtest SET Cycle = '5Y'"));  // no longer in the list
    reqtest(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("CU"));
    TfrmCustomer &win = showCustomer(QStringLiteral("C1"));
    data::DbGrid *grid = win.dbgReqTest1;
    const int column = grid->columns().indexOf(QStringLiteral("Cycle"));
    QVERIFY(column >= 0);
    const auto cycleOf = [&](const char *test) {
        return db().scalar(QStringLiteral("SELECT Cycle FROM reqtest WHERE Test = :t"), {{"t", QString::fromLatin1(test)}})
            .toString();
    };
    const auto openEditor = [&](int row) -> QComboBox * {
        // The earlier editor is removed through deferred delete, so without flushing it findChild
        // could still return the closed combo.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor closed before
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        grid->edit(grid->currentIndex());
        return grid->findChild<QComboBox *>(QStringLiteral("cycleEditor"));
    };
    // A visit to a stored cycle the list lacks keeps it.
    QComboBox *editor = openEditor(0);
    QVERIFY(editor);
    QCOMPARE(editor->currentText(), QStringLiteral("5Y"));
    QCOMPARE(editor->count(), 3);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(cycleOf("PB"), QStringLiteral("5Y"));
    // A cycle chosen from the list is stored and posted.
    editor = openEditor(1);
    QVERIFY(editor);
    QCOMPARE(editor->currentIndex(), -1);
    QCOMPARE(editor->count(), 2);
    editor->setCurrentIndex(editor->findText(QStringLiteral("3Y")));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(cycleOf("CU"), QStringLiteral("3Y"));
    QVERIFY(!app->custModule.qReqTest_->inWriteState());
    QVERIFY(win.cbCycle->isHidden());
}

void TestReqTests::deleteTest()
{
    customer(QStringLiteral("C1"));
    source(QStringLiteral("C1"), QStringLiteral("A"));
    reqtest(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("PB"));
    reqtest(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral("NO3"));
    TfrmCustomer &win = showCustomer(QStringLiteral("C1"));
    QApplication::setActiveWindow(&win);
    QVERIFY(QTest::qWaitForWindowActive(&win));
    win.dbgReqTest1->setFocus();
    // If focus never arrives, the failure message names the focused widget and the active window;
    // an editor inside the grid counts as focus on the grid.
    QTRY_VERIFY2(win.dbgReqTest1->hasFocus() || win.dbgReqTest1->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QStringLiteral("%1 %2").arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none",
                                                       QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : "none")));
    // No leaves both rows. The question names the test of the current row in the focused first
    // grid.
    user->answer(ui::Seam::Button::No);
    popup(win, "DeleteTest1")->trigger();
    QCOMPARE(testsupport::messages(*user), (QStringList{"PB - Delete this test?"}));
    QCOMPARE(rowsOf(QStringLiteral("C1")), (QStringList{"A:NO3", "WS:PB"}));
    user->answer(ui::Seam::Button::Yes);
    popup(win, "DeleteTest1")->trigger();
    QCOMPARE(rowsOf(QStringLiteral("C1")), (QStringList{"A:NO3"}));
    // Without the first grid focused: the source's grid.
    user->clear();
    win.PageControl1->setCurrentWidget(win.Source_ID);
    win.dbgReqTest2->setFocus();
    QTRY_VERIFY(win.dbgReqTest2->hasFocus());
    user->answer(ui::Seam::Button::Yes);
    popup(win, "DeleteTest1")->trigger();
    QCOMPARE(testsupport::messages(*user), (QStringList{"NO3 - Delete this test?"}));
    QCOMPARE(rowsOf(QStringLiteral("C1")), QStringList{});
}

// Of the four labs, C1's two NO3 labs are listed whatever their source, while the PB lab and C2's
// lab are left out, because C1's only required test is NO3.
void TestReqTests::checkTestsAndGoToLab()
{
    customer(QStringLiteral("C1"));
    customer(QStringLiteral("C2"));
    reqtest(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("NO3"));
    lab(QStringLiteral("20260301-001|C1|A|03/01/2026|03/02/2026"));
    lab(QStringLiteral("20260302-001|C1|null|03/02/2026|03/03/2026"));
    lab(QStringLiteral("20260302-002|C1|null|03/02/2026|03/03/2026|PB"));
    lab(QStringLiteral("20260303-001|C2|null|03/03/2026|03/04/2026"));
    TfrmCustomer &win = showCustomer(QStringLiteral("C1"));
    QStringList listed;
    QString shownLab;
    user->onModal([&](QDialog &d) {
        // The checks sit in an inner lambda because QCOMPARE returns from the function it is in on
        // failure, and the outer handler must still return an int.
        [&] {
            QCOMPARE(d.objectName(), QStringLiteral("frmVerifyTest"));
            QCOMPARE(d.windowTitle(), QStringLiteral("frmVerifyTest"));
        }();
        auto &check = static_cast<TfrmVerifyTest &>(d);
        QAbstractItemModel *m = check.dbgVerify->model();
        for (int r = 0; r < m->rowCount(); ++r) listed << m->index(r, 1).data().toString();
        // Row 1 is made current, so GoTo Lab opens the second listed lab, as the check on shownLab
        // expects.
        check.dbgVerify->setCurrentIndex(m->index(1, 0));
        return int(QDialog::Accepted);  // GoTo Lab
    });
    // Runs when the lab window is shown modally and keeps the lab number it displays.
    user->onModalWindow([&](QWidget &w) { shownLab = static_cast<TForm_Lab1 &>(w).EditLab->text(); });
    popup(win, "CheckTests1")->trigger();
    QCOMPARE(listed, (QStringList{"20260301-001", "20260302-001"}));
    QCOMPARE(shownLab, QStringLiteral("20260302-001"));
    // Once the lab window closes, its query is closed and its data source disabled.
    QVERIFY(!app->labModule.Query_Lab->active());
    QVERIFY(!app->labModule.DataSource_Lab->enabled());
    // The customer window shows its customer again.
    QCOMPARE(win.CustomerCode(), QStringLiteral("C1"));
    QCOMPARE(win.dbgReqTest1->model()->rowCount(), 1);
    // With the lab window open already: the platform says so, nothing else.
    app->labWindow->show();
    QVERIFY(app->labWindow->isVisible());
    user->clear();
    user->onModal([](QDialog &) { return int(QDialog::Accepted); });
    popup(win, "CheckTests1")->trigger();
    QStringList kinds;
    for (const auto &shown : user->shown()) kinds << shown.text;
    QCOMPARE(kinds, (QStringList{"frmVerifyTest", "Cannot make a visible window modal"}));
    app->labWindow->hide();
    // Close: nothing opens.
    user->clear();
    // Closing the check dialog opens no lab and shows no message.
    user->onModal([](QDialog &) { return int(QDialog::Rejected); });
    popup(win, "CheckTests1")->trigger();
    QVERIFY(testsupport::messages(*user).isEmpty());
}

// Each row: one customer's required test before and after one and two runs of
// "Chem Update". C1 has ID, source A (state code DIST-A); C2 also has a source
// DIST-A; NO3 and CU are well tests, PB and CU water-system tests.
void TestReqTests::chemUpdate_data()
{
    QTest::addColumn<QVariant>("id");        // C1's ID
    QTest::addColumn<QVariant>("source");    // of the required test
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("before");     // Sampled
    QTest::addColumn<QStringList>("labs");   // "labno|customer|source|collected|received[|test]"
    QTest::addColumn<QString>("once");
    QTest::addColumn<QString>("twice");
    const QVariant id = QStringLiteral("4100123"), ws = QStringLiteral("WS"), a = QStringLiteral("A");
    const QString no3 = QStringLiteral("NO3");
    // The Sampled value in "once" and "twice" is the received date of the matching lab; an empty
    // expectation means Sampled stays null.
    QTest::newRow("collected on Sampled") << id << ws << no3 << "03/01/2026" << QStringList{"L1|C1|null|03/01/2026|03/02/2026"}
                                          << "03/01/2026" << "03/01/2026";
    QTest::newRow("a later lab") << id << ws << no3 << "03/01/2026"
                                 << QStringList{"L1|C1|null|03/01/2026|03/02/2026", "L2|C1|null|04/10/2026|04/11/2026"}
                                 << "04/11/2026" << "04/11/2026";
    // The newest lab is the one with the greatest lab number, here L3, even though it was
    // collected earlier than L2.
    QTest::newRow("newest is the greatest number")
        << id << ws << no3 << "" << QStringList{"L2|C1|null|04/10/2026|04/11/2026", "L3|C1|null|02/01/2026|02/02/2026"}
        << "02/02/2026" << "02/02/2026";
    // A null ID leaves the row untouched, while an empty ID is still updated.
    QTest::newRow("no ID") << QVariant() << ws << no3 << "" << QStringList{"L1|C1|null|03/01/2026|03/02/2026"} << ""
                           << "";
    QTest::newRow("empty ID counts") << QVariant(QString("")) << ws << no3 << "" << QStringList{"L1|C1|null|03/01/2026|03/02/2026"}
                                     << "03/02/2026" << "03/02/2026";
    // A lab of C2 with the same state code as C1's source is not matched.
    QTest::newRow("another customer's DIST-A lab")
        << id << a << no3 << "" << QStringList{"L1|C2|DIST-A|03/01/2026|03/02/2026"} << "" << "";
    // Without a collection date the received date is taken on the first run, and the second run
    // leaves it as it is.
    QTest::newRow("no collection date: moves once, then stays")
        << id << ws << no3 << "" << QStringList{"L1|C1|null|null|05/01/2026"} << "05/01/2026" << "05/01/2026";
    // An existing Sampled that is later than the lab's received date is kept.
    QTest::newRow("no collection date never moves back")
        << id << ws << no3 << "05/10/2026" << QStringList{"L1|C1|null|null|05/01/2026"} << "05/10/2026" << "05/10/2026";
    QTest::newRow("no dates") << id << ws << no3 << "" << QStringList{"L1|C1|null|null|null"} << "" << "";
    QTest::newRow("no date received keeps Sampled")
        << id << ws << no3 << "01/05/2026" << QStringList{"L1|C1|null|03/01/2026|null"} << "01/05/2026" << "01/05/2026";
    // The received date is taken even when it falls before the collection date.
    QTest::newRow("received before collected")
        << id << ws << no3 << "" << QStringList{"L1|C1|null|05/10/2026|05/08/2026"} << "05/08/2026" << "05/08/2026";
    // A lab can name the source by its state code, as here, or by its short id, as in the next
    // row.
    QTest::newRow("a looked-up source") << id << a << no3 << "" << QStringList{"L1|C1|DIST-A|03/01/2026|03/02/2026"}
                                        << "03/02/2026" << "03/02/2026";
    QTest::newRow("the short id") << id << a << no3 << "" << QStringList{"L1|C1|A|03/01/2026|03/02/2026"} << "03/02/2026"
                                  << "03/02/2026";
    // With a match by short id and a match by state code, the later date wins: L1, not the greater
    // number L9.
    QTest::newRow("two candidates: the latest date")
        << id << a << no3 << "" << QStringList{"L9|C1|A|06/01/2026|06/02/2026", "L1|C1|DIST-A|06/19/2026|06/20/2026"}
        << "06/20/2026" << "06/20/2026";
    // An empty source and a null source match each other, in either direction.
    QTest::newRow("empty source, lab without") << id << QVariant(QString("")) << no3 << ""
                                               << QStringList{"L1|C1|null|03/01/2026|03/02/2026"} << "03/02/2026" << "03/02/2026";
    QTest::newRow("null source, lab with empty") << id << QVariant() << no3 << ""
                                                 << QStringList{"L1|C1||03/01/2026|03/02/2026"} << "03/02/2026" << "03/02/2026";
    // A WS required test does not match a lab that has a source.
    QTest::newRow("a lab of a source for WS") << id << ws << no3 << "" << QStringList{"L1|C1|A|03/01/2026|03/02/2026"} << ""
                                              << "";
    // CU is on both lists and is updated; NO2 is on neither list and stays null.
    QTest::newRow("a code in both lists") << id << ws << "CU" << "" << QStringList{"L1|C1|null|03/01/2026|03/02/2026|CU"}
                                          << "03/02/2026" << "03/02/2026";
    QTest::newRow("a test in neither list") << id << ws << "NO2" << "" << QStringList{"L1|C1|null|03/01/2026|03/02/2026|NO2"}
                                            << "" << "";
}

void TestReqTests::chemUpdate()
{
    QFETCH(QVariant, id);
    QFETCH(QVariant, source);
    QFETCH(QString, test);
    QFETCH(QString, before);
    QFETCH(QStringList, labs);
    QFETCH(QString, once);
    QFETCH(QString, twice);
    customer(QStringLiteral("C1"), id);
    customer(QStringLiteral("C2"));
    // this-> is needed because the fetched variable named source hides the helper.
    this->source(QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral("DIST-A"));
    this->source(QStringLiteral("C2"), QStringLiteral("A"), QStringLiteral("DIST-A"));
    reqtest(QStringLiteral("C1"), source, test, before);
    // C2's row must still have no Sampled after both runs, as checked below.
    reqtest(QStringLiteral("C2"), QStringLiteral("A"), QStringLiteral("PB"));  // C2 has rows too
    for (const QString &l : labs) lab(l);
    // The shared work table of other desks is no business of the update.
    insert(QStringLiteral("rtempReqTest"), {{"customer_code", "X9"}, {"sourceid", "WS"}});
    updateClick();
    QCOMPARE(sampled(QStringLiteral("C1"), source, test), once);
    updateClick();
    QCOMPARE(sampled(QStringLiteral("C1"), source, test), twice);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM reqtest WHERE Customer_Code = 'C2' AND Sampled IS NOT NULL")), 0);
    // The foreign X9 row survives both runs, so the count stays at 1.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM rtempReqTest")), 1);
    QVERIFY(testsupport::messages(*user).isEmpty());
}

void TestReqTests::progress_data()
{
    QTest::addColumn<int>("tests");
    QTest::addColumn<QList<int>>("first");  // the first positions
    QTest::addColumn<int>("last");
    QTest::newRow("1") << 1 << QList<int>{0} << 0;
    // For 15 tests the steps after the initial 0 begin 0, 0, 6, 13 and end at 86. For 250 tests
    // they begin with four zeros and end at 93, so the bar never reaches 100 here.
    QTest::newRow("15") << 15 << QList<int>{0, 0, 6, 13} << 86;
    QTest::newRow("250") << 250 << QList<int>{0, 0, 0, 0} << 93;
}

void TestReqTests::progress()
{
    QFETCH(int, tests);
    QFETCH(QList<int>, first);
    QFETCH(int, last);
    QStringList codes;
    for (int i = 0; i < tests; ++i) codes << QStringLiteral("T%1").arg(i);
    Positions seen;
    TReqTestRules::ChemUpdate(db(), codes, seen);
    QCOMPARE(seen.at.size(), tests + 1);  // 0 before the run, then one per test
    seen.at.removeFirst();
    QCOMPARE(seen.at.mid(0, first.size()), first);
    QCOMPARE(seen.at.last(), last);
    for (int p : std::as_const(seen.at)) QVERIFY2(p >= 0 && p <= 100, qPrintable(QString::number(p)));
    // Every position lies between 0 and 100 and never goes back.
    QVERIFY(std::is_sorted(seen.at.cbegin(), seen.at.cend()));
    // The window's bar takes them.
    setting(QStringLiteral("ReqTestWell"), codes.join(u'\n'));
    setting(QStringLiteral("ReqTestWaterSystem"), QString());
    updateClick();
    QCOMPARE(app->reqTestUpdate->ProgressBar1->value(), last);
}

// Two desks run the update at the same moment on connections of their own:
// both finish, neither empties the other's candidates.
void TestReqTests::twoDesksAtOnce()
{
    const int customers = 40;
    for (int c = 0; c < customers; ++c) {
        // Customer codes run K00 to K39, each with a NO3 and a PB required test under WS.
        const QString code = QStringLiteral("K%1").arg(c, 2, 10, QLatin1Char('0'));
        customer(code);
        reqtest(code, QStringLiteral("WS"), QStringLiteral("NO3"));
        reqtest(code, QStringLiteral("WS"), QStringLiteral("PB"));
        // The NO3 lab's received day is 2 for even customers and 3 for odd ones, which is why the
        // NO3 check below accepts either of two dates.
        lab(QStringLiteral("A%1|%2|null|03/01/2026|03/0%3/2026").arg(c).arg(code).arg(c % 2 + 2));
        lab(QStringLiteral("B%1|%2|null|03/01/2026|03/05/2026|PB").arg(c).arg(code));
    }
    const QStringList tests{"NO3", "PB"};
    // Both threads open their connection first and then wait here, so their runs start together.
    std::latch start(2);
    QStringList errors;
    QMutex guard;
    QList<QThread *> desks;
    for (int d = 0; d < 2; ++d) {
        desks << QThread::create([&, d] {
            try {
                // The connection is opened inside the thread that uses it, since a Qt SQL
                // connection belongs to the thread that creates it.
                std::unique_ptr<data::Db> own = app->testDb().openAnother(QStringLiteral("desk%1").arg(d));
                ui::NoProgress none;
                start.arrive_and_wait();
                // Each desk runs the update three times over the same two tests.
                for (int run = 0; run < 3; ++run) TReqTestRules::ChemUpdate(*own, tests, none);
            } catch (const data::DbError &e) {
                QMutexLocker lock(&guard);
                errors << e.message();
            }
        });
        desks.last()->start();
    }
    for (QThread *t : desks) {
        // Each thread gets up to 120 seconds to finish before the test fails.
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // Every one of the 40 customers must end with its PB row set to the PB lab's received date,
    // whichever desk wrote it.
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM reqtest WHERE Test = 'PB' AND Sampled = :d"),
                   {{"d", QDate(2026, 3, 5)}}),
             customers);
    QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM reqtest WHERE Test = 'NO3' AND Sampled IN (:a, :b)"),
                   {{"a", QDate(2026, 3, 2)}, {"b", QDate(2026, 3, 3)}}),
             customers);
}

void TestReqTests::mainWindowActions()
{
    // The program's start-up on this database: its actions then work.
    QSettings(AppIniName, QSettings::IniFormat).setValue("System/Data", app->testDb().dataSetting());
    QSignalSpy started(&app->mainWindow, &TfrmMain::startupFinished);
    app->mainWindow.show();
    QVERIFY(started.wait(120000));
    QVERIFY(app->mainWindow.databaseReady());
    QAction *update = app->mainWindow.action(QStringLiteral("UpdateReqdTests1"));
    QAction *status = app->mainWindow.action(QStringLiteral("StatusReqdTests1"));
    QVERIFY(update && status);
    QVERIFY(update->isEnabled() && status->isEnabled());
    customer(QStringLiteral("C1"));
    reqtest(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("PB"));
    lab(QStringLiteral("L1|C1|null|03/01/2026|03/02/2026|PB"));
    QStringList shown;
    // Two handlers are queued, one per modal window: the update window first, then the report
    // window.
    for (int i = 0; i < 2; ++i)
        user->onModal([&](QDialog &d) {
            shown << d.objectName() + u'|' + d.windowTitle();
            return int(QDialog::Rejected);
        });
    update->trigger();  // the update runs, then the window shows
    QCOMPARE(sampled(QStringLiteral("C1"), QStringLiteral("WS"), QStringLiteral("PB")), QStringLiteral("03/02/2026"));
    status->trigger();
    // Each entry is objectName|windowTitle; the report window's title differs from its name.
    QCOMPARE(shown, (QStringList{"frmReqTestUpdate|frmReqTestUpdate", "frmReqTestRpt|Required by Tests"}));
    QVERIFY(app->reqTestRpt->isModal());
}

void TestReqTests::upcomingDueDates()
{
    // The dialog's defaults are checked as an active date 730 days back, a start of today and an
    // end 180 days ahead, and the rows are placed around those edges.
    const QDate today = QDate::currentDate();
    const auto day = [&](int offset) { return today.addDays(offset).toString(kDate); };
    customer(QStringLiteral("B2"));
    customer(QStringLiteral("A1"));
    customer(QStringLiteral("Z9"));  // last collected a day too early
    lab(QStringLiteral("L1|A1|null|%1|%1").arg(day(-730)));
    lab(QStringLiteral("L2|B2|null|%1|%1").arg(day(-3)));
    // Z9's last lab is 731 days old, one day before the active date, so its row due in 5 days is
    // not printed.
    lab(QStringLiteral("L3|Z9|null|%1|%1").arg(day(-731)));
    reqtest(QStringLiteral("B2"), QStringLiteral("WS"), QStringLiteral("PB"), day(-400), day(0));
    reqtest(QStringLiteral("A1"), QStringLiteral("WS"), QStringLiteral("PB"), {}, day(180));
    reqtest(QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("NO3"), {}, day(10));
    reqtest(QStringLiteral("A1"), QStringLiteral("WS"), QStringLiteral("CU"), {}, day(181));  // after "Until:"
    reqtest(QStringLiteral("A1"), QStringLiteral("WS"), QStringLiteral("AS"), {}, day(-1));  // before "Starting:"
    reqtest(QStringLiteral("B2"), QStringLiteral("WS"), QStringLiteral("NO3"), {}, day(5));
    reqtest(QStringLiteral("Z9"), QStringLiteral("WS"), QStringLiteral("PB"), {}, day(5));
    // Only the PB rows get cycle 3Y, so only they show a cycle in the printed lines.
    db().exec(QStringLiteral("UPDATE reqtest SET Cycle = '3Y' WHERE Test = 'PB'"));
    TfrmReqTestRpt &win = *app->reqTestRpt;
    user->onModal([&](QDialog &) {
        [&] {
            QCOMPARE(win.edtActiveDate->date(), today.addDays(-730));
            QCOMPARE(win.edtStartingDate->date(), today);
            QCOMPARE(win.edtEndingDate->date(), today.addDays(180));
        }();
        QTest::mouseClick(win.btnUpdate, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    win.show();
    win.hide();
    ui::seam().execModal(win);
    // The Update button prints just this one list, on a single page.
    QCOMPARE(port->names, (QStringList{"OSHD Required by"}));
    QCOMPARE(port->pages.size(), 1);
    const QStringList &p = port->pages[0];
    QVERIFY(!reporttext::lineWith(p, {"OSHD Required by Test Report"}).isEmpty());
    QVERIFY(!reporttext::lineWith(p, {today.toString(kDate), "Page:", "1"}).isEmpty());
    QVERIFY(!reporttext::lineWith(p, {"Customer", "Source", "Test", "Sampled", "Cycle", "Required By"}).isEmpty());
    QStringList rows;
    for (const QString &l : p)
        if (l.startsWith("A1 ") || l.startsWith("B2 ") || l.startsWith("Z9 ")) rows << l;
    // Rows are ordered by customer, source and test, and empty Sampled and Cycle fields leave no
    // text, so A1's NO3 row reads customer, source, test and due date only. A1's CU and AS rows
    // fall outside the range and are missing.
    QCOMPARE(rows, (QStringList{QStringLiteral("A1 A NO3 %1").arg(day(10)), QStringLiteral("A1 WS PB 3Y %1").arg(day(180)),
                                QStringLiteral("B2 WS NO3 %1").arg(day(5)),
                                QStringLiteral("B2 WS PB %1 3Y %2").arg(day(-400), day(0))}));
    // A gap (an empty line) where the customer changes, none within one.
    const QStringList laid = port->layout.split(u'\n');
    QList<int> a1, b2;
    for (int i = 0; i < laid.size(); ++i) {
        if (laid[i].trimmed().startsWith("A1 ")) a1 << i;
        if (laid[i].trimmed().startsWith("B2 ")) b2 << i;
    }
    QCOMPARE(a1.size(), 2);
    QCOMPARE(a1[1] - a1[0], 1);
    QCOMPARE(b2[1] - b2[0], 1);
    const int a1Last = a1[1], b2First = b2[0];
    // B2's first row must be at least two lines below A1's last, with a blank line right after A1.
    QVERIFY2(b2First - a1Last >= 2 && laid[a1Last + 1].trimmed().isEmpty(), qPrintable(port->layout));
}

void TestReqTests::accountsWithoutDates_data()
{
    // Whether the WS pair is added for C1 depends only on the ID; the table gives the answer for
    // each ID.
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<bool>("wsPair");
    QTest::newRow("no ID") << QVariant() << false;
    QTest::newRow("empty") << QVariant(QString("")) << false;
    QTest::newRow("1") << QVariant(QString("1")) << false;
    QTest::newRow("0123") << QVariant(QString("0123")) << false;
    QTest::newRow("10") << QVariant(QString("10")) << true;
    QTest::newRow("1A") << QVariant(QString("1A")) << true;
    QTest::newRow("4100123") << QVariant(QString("4100123")) << true;
}

void TestReqTests::accountsWithoutDates()
{
    QFETCH(QVariant, id);
    QFETCH(bool, wsPair);
    const QString recent = QDate::currentDate().addDays(-10).toString(kDate);
    customer(QStringLiteral("C1"), id);
    source(QStringLiteral("C1"), QStringLiteral("A"));
    // The source without a short id gets no rows, while source A always gets the well pair.
    source(QStringLiteral("C1"), QVariant());  // no short id: no rows
    // A pair with any row is left alone; D1 has dates on all its rows.
    customer(QStringLiteral("D1"));
    // D1's only row uses a lower-case "ws" and has a Required_by date; it stays the only row and
    // D1 is not printed.
    reqtest(QStringLiteral("D1"), QStringLiteral("ws"), QStringLiteral("PB"), {}, QStringLiteral("01/01/2027"));
    customer(QStringLiteral("E1"));  // no lab recently: never listed
    lab(QStringLiteral("L1|C1|null|%1|%1").arg(recent));
    lab(QStringLiteral("L2|D1|null|%1|%1").arg(recent));
    // E1's lab is 800 days old. E1 still gets the WS pair filled but is not printed; only C1 is.
    lab(QStringLiteral("L3|E1|null|%1|%1").arg(QDate::currentDate().addDays(-800).toString(kDate)));
    TfrmReqTestRpt &win = *app->reqTestRpt;
    user->onModal([&](QDialog &) {
        QTest::mouseClick(win.Button1, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    ui::seam().execModal(win);
    QStringList expected{"A:CU", "A:NO3"};
    if (wsPair) expected << "WS:CU" << "WS:PB";
    QCOMPARE(rowsOf(QStringLiteral("C1")), expected);
    QCOMPARE(rowsOf(QStringLiteral("D1")), (QStringList{"ws:PB"}));
    QCOMPARE(rowsOf(QStringLiteral("E1")), (QStringList{"WS:CU", "WS:PB"}));
    // The bar ends at 100 after Button1 has gone through every customer.
    QCOMPARE(win.ProgressBar1->value(), 100);
    QCOMPARE(port->names, (QStringList{"Customers needing OSHD dates"}));
    QCOMPARE(port->pages.size(), 1);
    const QStringList &p = port->pages[0];
    QVERIFY(!reporttext::lineWith(p, {"Customers who do not have OSHD Required Test Dates"}).isEmpty());
    QVERIFY(!reporttext::lineWith(p, {"Customer Code"}).isEmpty());
    // Only lines consisting of one of the three codes are compared, and C1 is the only one.
    QCOMPARE(p.filter(QRegularExpression("^[CDE]1$")), QStringList{"C1"});
}

void TestReqTests::emptyListsPrint()
{
    // With no rows at all, both buttons still print: one page each, carrying the title and column
    // headers.
    TfrmReqTestRpt &win = *app->reqTestRpt;
    user->onModal([&](QDialog &) {
        QTest::mouseClick(win.btnUpdate, Qt::LeftButton);
        QTest::mouseClick(win.Button1, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    ui::seam().execModal(win);
    // The names show the order of the clicks: the due-date list from Update, then the list of
    // customers without dates from Button1.
    QCOMPARE(port->names, (QStringList{"OSHD Required by", "Customers needing OSHD dates"}));
    QCOMPARE(port->printed.size(), 2);
    for (const auto &pages : std::as_const(port->printed)) QCOMPARE(pages.size(), 1);
    const QStringList &due = port->printed[0][0], &without = port->printed[1][0];
    QVERIFY(!reporttext::lineWith(due, {"OSHD Required by Test Report"}).isEmpty());
    QVERIFY(!reporttext::lineWith(due, {"Customer", "Source", "Test", "Sampled", "Cycle", "Required By"}).isEmpty());
    QVERIFY(!reporttext::lineWith(without, {"Customers who do not have OSHD Required Test Dates"}).isEmpty());
    QVERIFY(!reporttext::lineWith(without, {"Customer Code"}).isEmpty());
}

VELMORA_DB_TEST_MAIN(TestReqTests)
#include "tst_reqtests.moc"
