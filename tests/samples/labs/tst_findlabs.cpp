// Find Labs on both engines, through its controls: the search as a table of
// text, field, "Invoiced" and date (a quote, '%', '_' and '\' found as typed,
// case folded alike on both engines, "École", an empty text beside a null
// location, the boundary date and the day before, invoice null/0/5001, a
// customer without a site address, the order); the date preset at every show
// and an unreadable date refused; the lab window's entries that show it and
// the double click that opens a lab and then switches it; the plan; a picture.
#include "samples/labs/FindLabs.h"
#include "core/dmxLookup.h"
#include "samples/labs/Lab1.h"
#include "tests/support/NewLabFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QToolButton>

#include "platform/data/DbGrid.h"

namespace {

// The preset is 60 days before the clock's day: 10/16/2026.
const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 0));
// With the clock at 12/15/2026, counting back 15 days reaches 11/30, 30 more reach 10/31 and 15
// more reach 10/16. Labs collected on this day are inside the preset range, and those of 10/15 are
// not.
const QDate kBoundary(2026, 10, 16);

// One row of the Labs table as initTestCase inserts it. Every row gets TestType "C". An invalid
// QVariant in location or invoice leaves that column out of the insert, so it is stored as null.
struct Lab {
    const char *labNo;
    const char *customer;
    QVariant location;
    QDate collected;
    // Rows here are null, 0 or 5001. The expected lists count null and 0 alike as not invoiced,
    // and only 5001 needs Invoiced ticked.
    QVariant invoice;
};

// Each odd location has a near miss beside it: "500 tap" would match "50%" if the percent sign
// acted as a wildcard, and "PumpXA well" would match "Pump_A" through the underscore. 20261020-007
// has no location at all. 20261015-001 sits one day before the boundary, 20261101-003 belongs to
// NOSITE, and HILL's two labs come first in every expected list.
const Lab kLabs[] = {
    {"20261016-001", "RIVER", "O'Brien's tap", kBoundary, {}},
    {"20261020-001", "RIVER", "50% tap", QDate(2026, 10, 20), {}},
    {"20261020-002", "RIVER", "500 tap", QDate(2026, 10, 20), {}},
    {"20261020-003", "RIVER", "Pump_A well", QDate(2026, 10, 20), {}},
    {"20261020-004", "RIVER", "PumpXA well", QDate(2026, 10, 20), {}},
    {"20261020-005", "RIVER", "Back\\slash sink", QDate(2026, 10, 20), {}},
    {"20261020-006", "RIVER", "École fountain", QDate(2026, 10, 20), {}},
    {"20261020-007", "RIVER", QVariant(), QDate(2026, 10, 20), {}},
    {"20261015-001", "RIVER", "Kitchen", QDate(2026, 10, 15), {}},
    {"20261101-001", "RIVER", "Kitchen", QDate(2026, 11, 1), 5001},
    {"20261101-002", "RIVER", "Kitchen", QDate(2026, 11, 1), 0},
    {"20261101-003", "NOSITE", "Kitchen", QDate(2026, 11, 1), {}},
    {"20261102-001", "HILL", "Kitchen", QDate(2026, 11, 2), {}},
    {"20261016-002", "HILL", "Kitchen", kBoundary, {}},
};

}  // namespace

// The world, the find window and the lab window are built once in initTestCase and shared by every
// test. So each test hides the window it showed and puts back any clock it changed, or the next
// test would start from its state.
class TestFindLabs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void windowAndControls();
    void search_data();
    void search();
    void datePresetAtEveryShow();
    void unreadableDateRefused();
    void labWindowEntriesShowIt();
    void doubleClickOpensThenSwitches();
    void queryPlan_data();
    void queryPlan();
    void screenshot();

private:
    std::unique_ptr<labfixture::NewLabWorld> w;
    // Borrowed from the application's windows, not owned; cleanupTestCase clears them before the
    // world holding the windows is reset.
    TfrmFindLabs *win = nullptr;
    TForm_Lab1 *labWin = nullptr;
    // Counted by the afterOpen hook on the lookup query: a search that runs adds exactly one, and
    // a refused search adds none.
    int opens = 0;

    data::QueryDataset &list() { return *w->app().lookupModule.qLabLookup_; }
    // Lab numbers of the lookup's rows in shown order. The list is empty while the query is
    // closed, as before the first search.
    QStringList listed()
    {
        QStringList out;
        data::Dataset &q = list();
        if (!q.active()) return out;
        const int c = q.fieldByName("LabNo").index();
        for (int r = 0; r < q.recordCount(); ++r) out << q.valueAt(r, c).toString();
        return out;
    }
    // Waits until the window is exposed, so the focus checks and the clicks that follow reach
    // laid-out widgets.
    void shown()
    {
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }
    // The operator types the criteria and clicks Find.
    void find(const QString &text, bool customerName, bool invoiced, const QString &date)
    {
        // The radio button is clicked on every call, but the check box only when its state
        // differs, because a click toggles it. A null date leaves the box as it is, which after a
        // show is the preset.
        win->edFind->clear();
        QTest::keyClicks(win->edFind, text);
        QTest::mouseClick(customerName ? win->rbCustomerName : win->rbLocation, Qt::LeftButton);
        if (win->cbInvoiced->isChecked() != invoiced) QTest::mouseClick(win->cbInvoiced, Qt::LeftButton);
        if (!date.isNull()) {
            // Focus plus select-all make the typed date replace the box's text rather than add to
            // it.
            win->DBEdit1->setFocus();
            win->DBEdit1->selectAll();
            QTest::keyClicks(win->DBEdit1, date);
        }
        QTest::mouseClick(win->btnFind, Qt::LeftButton);
    }
    // Rectangle of column 2 of a row in the result grid. It stays invalid until the grid has laid
    // that row out.
    QRect cell(int row)
    {
        auto *grid = win->dbgFindLab;
        return grid->visualRect(grid->model()->index(row, 2));
    }
    // Waits for the row to be laid out, then clicks once and double-clicks at the same point of
    // the viewport, the way the operator reaches a row.
    void doubleClick(int row)
    {
        QTRY_VERIFY(cell(row).isValid());
        QWidget *viewport = win->dbgFindLab->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(row).center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell(row).center());
    }
};

// Fixed clock, two customers with site addresses, NOSITE with only a billing address, and the labs
// of kLabs, all made once for the whole run.
void TestFindLabs::initTestCase()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    labWin = w->app().labWindow.get();
    win = w->app().findLabs.get();
    // The global frmFindLabs must be the application's find window, so code that reaches the
    // window through the global acts on the one under test.
    QCOMPARE(frmFindLabs, win);
    win->clock = [] { return kNow; };
    w->customer("RIVER", {{"WSName", "Riverbend Water District"}});
    // RIVER's address name is what the customer-name searches match: "saint-jean" and the folded
    // "ÉCOLE" both find RIVER's labs through it.
    w->db().exec("UPDATE CustAdd SET Name = 'École Saint-Jean', Phone = '541-555-0100' WHERE Customer_code = 'RIVER'");
    w->customer("HILL", {{"WSName", "Hilltop Mobile Park"}});
    // A customer with only a billing address: its labs are never found.
    w->insert("Customer", {{"Customer_code", "NOSITE"}, {"WSName", "No Site Co-op"}});
    w->insert("CustAdd", {{"Customer_code", "NOSITE"}, {"Atype", "2"}, {"Name", "Kitchen Billing"}});
    // Every lab is inserted the same way; only the location and invoice columns vary in whether
    // they are present.
    for (const Lab &l : kLabs) {
        QVariantMap row{{"LabNo", l.labNo}, {"Customer_code", l.customer}, {"TestType", "C"},
                        {"Date_collected", l.collected}};
        if (l.location.isValid()) row.insert("Location", l.location);
        if (l.invoice.isValid()) row.insert("Invoice_no", l.invoice);
        w->insert("Labs", row);
    }
    // The hook captures this, so cleanupTestCase removes it before the world goes.
    list().afterOpen = [this](data::Dataset &) { ++opens; };
}

void TestFindLabs::init()
{
    opens = 0;
    // Clears what user recorded, so each test's message checks see only what that test caused.
    w->user->clear();
}

void TestFindLabs::cleanupTestCase()
{
    // The hook is removed and the borrowed pointers cleared before the world, which owns the
    // windows and the query, is destroyed.
    list().afterOpen = {};
    win = nullptr;
    labWin = nullptr;
    w.reset();
}

// Captions and starting states as the window is built, then a show puts focus on the search text,
// and Close hides the window.
void TestFindLabs::windowAndControls()
{
    QCOMPARE(win->objectName(), QString("frmFindLabs"));
    QCOMPARE(win->windowTitle(), QString("Find Labs"));
    QCOMPARE(win->Label1->text(), QString("Find"));
    QCOMPARE(win->rgFind->title(), QString("Find in"));
    QCOMPARE(win->rbLocation->text(), QString("Location"));
    QCOMPARE(win->rbCustomerName->text(), QString("Customer Name"));
    QVERIFY(win->rbLocation->isChecked());
    QCOMPARE(win->cbInvoiced->text(), QString("Invoiced"));
    QVERIFY(!win->cbInvoiced->isChecked());
    QCOMPARE(win->Label2->text(), QString("On or After"));
    QCOMPARE(win->btnFind->text(), QString("&Find"));
    QCOMPARE(win->Button_Cancel->text(), QString("&Close"));
    // The grid is bound to the lookup module's dsLabLookup_, not to a data source of its own.
    QCOMPARE(win->dbgFindLab->dataSource(), w->app().lookupModule.dsLabLookup_);
    shown();
    QCOMPARE(QApplication::focusWidget(), win->edFind);
    QTest::mouseClick(win->Button_Cancel, Qt::LeftButton);
    QVERIFY(!win->isVisible());
}

// Each row is one search as the operator types it; labs is the expected lab numbers in shown
// order.
void TestFindLabs::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("customerName");
    QTest::addColumn<bool>("invoiced");
    QTest::addColumn<QString>("date");  // null: the preset 10/16/2026
    QTest::addColumn<QStringList>("labs");

    QTest::newRow("quote") << "O'Brien" << false << false << QString() << QStringList{"20261016-001"};
    // "500 tap" is left out, so '%' is matched as a character and not as a wildcard.
    QTest::newRow("percent as typed") << "50%" << false << false << QString() << QStringList{"20261020-001"};
    // "PumpXA well" is left out, so '_' matches only itself.
    QTest::newRow("underscore as typed") << "Pump_A" << false << false << QString() << QStringList{"20261020-003"};
    // The typed text is k\s, which occurs only in "Back\slash sink".
    QTest::newRow("backslash as typed") << "k\\s" << false << false << QString() << QStringList{"20261020-005"};
    // The text spans the space between two words, so it is matched as one piece, with case ignored
    // on both sides.
    QTest::newRow("case ignored") << "pump_a WELL" << false << false << QString() << QStringList{"20261020-003"};
    QTest::newRow("École as stored") << "École" << false << false << QString() << QStringList{"20261020-006"};
    QTest::newRow("école folded") << "ÉCOLE FOUNTAIN" << false << false << QString()
                                  << QStringList{"20261020-006"};
    // Not invoiced: null or 0; the day before the date, the customer without
    // a site address and the null location left out; by customer, then lab.
    QTest::newRow("empty text") << "" << false << false << QString()
                                << QStringList{"20261016-002", "20261102-001", "20261016-001", "20261020-001",
                                               "20261020-002", "20261020-003", "20261020-004", "20261020-005",
                                               "20261020-006", "20261101-002"};
    // Of the Kitchen labs, 20261015-001 is before the date, 20261101-001 has invoice 5001 and
    // 20261101-003 is NOSITE's, which leaves three.
    QTest::newRow("not invoiced") << "kitchen" << false << false << QString()
                                  << QStringList{"20261016-002", "20261102-001", "20261101-002"};
    // Ticking Invoiced adds 20261101-001, placed by its lab number among RIVER's.
    QTest::newRow("invoiced too") << "KITCHEN" << false << true << QString()
                                  << QStringList{"20261016-002", "20261102-001", "20261101-001", "20261101-002"};
    // 10/15/2026 brings in 20261015-001, which sorts before RIVER's November lab.
    QTest::newRow("the day before") << "kitchen" << false << false << "10/15/2026"
                                    << QStringList{"20261016-002", "20261102-001", "20261015-001", "20261101-002"};
    // 10/17/2026 drops HILL's 20261016-002, collected on the boundary day.
    QTest::newRow("the day after") << "kitchen" << false << false << "10/17/2026"
                                   << QStringList{"20261102-001", "20261101-002"};
    // The site address's name: the null location counts too.
    QTest::newRow("customer name") << "saint-jean" << true << false << "11/01/2026" << QStringList{"20261101-002"};
    // Folded, "ÉCOLE" matches 'École Saint-Jean'. From 10/20/2026 RIVER has seven labs that day,
    // 20261020-007 without a location included, plus 20261101-002, whose invoice 0 counts as not
    // invoiced.
    QTest::newRow("customer name, folded") << "ÉCOLE" << true << false << "10/20/2026"
                                           << QStringList{"20261020-001", "20261020-002", "20261020-003",
                                                          "20261020-004", "20261020-005", "20261020-006",
                                                          "20261020-007", "20261101-002"};
    // Only NOSITE's billing address has "billing" in its name. Even with Invoiced ticked and a
    // date in 2020, nothing is found.
    QTest::newRow("customer name without a site address") << "billing" << true << true << "01/01/2020"
                                                          << QStringList{};
    QTest::newRow("nothing found") << "no such tap" << false << true << QString() << QStringList{};
}

void TestFindLabs::search()
{
    QFETCH(QString, text);
    QFETCH(bool, customerName);
    QFETCH(bool, invoiced);
    QFETCH(QString, date);
    QFETCH(QStringList, labs);

    // Each row shows the window afresh, so the preset is checked before anything is typed.
    shown();
    QCOMPARE(win->DBEdit1->text(), QString("10/16/2026"));
    find(text, customerName, invoiced, date);
    // Exactly one open, also for a search that finds nothing.
    QCOMPARE(opens, 1);
    QCOMPARE(listed(), labs);
    QVERIFY(w->messages().isEmpty());
    if (!labs.isEmpty()) {
        // The row: the site address's name and phone, the customer's name, the lab.
        data::Dataset &q = list();
        q.first();
        // Each column the grid shows must be in the result; an index of -1 would mean the column
        // is absent.
        for (const char *field : {"Name", "Phone", "WSName", "LabNo", "Location", "Date_collected", "Invoice_no"})
            QVERIFY2(q.fieldByName(field).index() >= 0, field);
        // The first row's customer must be the one stored for the first expected lab, so no row is
        // paired with another customer's address.
        QCOMPARE(q.fieldByName("Customer_code").asString(),
                 w->value("SELECT Customer_code FROM Labs WHERE LabNo = :n", {{"n", labs.first()}}).toString());
    }
    // Hidden, so the next data row's show presets the date again.
    win->hide();
}

void TestFindLabs::datePresetAtEveryShow()
{
    // A date typed and searched reaches memDate's date1. A later show under another clock replaces
    // it with the date 60 days before that clock, while the search text set in between stays.
    shown();
    win->DBEdit1->setFocus();
    win->DBEdit1->selectAll();
    QTest::keyClicks(win->DBEdit1, "01/02/2026");
    QTest::mouseClick(win->btnFind, Qt::LeftButton);
    QCOMPARE(win->memDate->fieldByName("date1").value().toDate(), QDate(2026, 1, 2));
    win->hide();
    // Another day, another show: 60 days back from it; the text and choices stay.
    win->clock = [] { return QDateTime(QDate(2027, 3, 1), QTime(0, 5)); };
    win->edFind->setText("kitchen");
    shown();
    // 03/01/2027 less one day is 02/28, 28 more reach 01/31 and 31 more reach 12/31/2026: 60 days
    // in all.
    QCOMPARE(win->DBEdit1->text(), QString("12/31/2026"));
    QCOMPARE(win->edFind->text(), QString("kitchen"));
    win->hide();
    // The window is shared, so the clock is put back for the tests that follow.
    win->clock = [] { return kNow; };
}

void TestFindLabs::unreadableDateRefused()
{
    // A good search first gives a list to keep. Each unreadable date after it must leave the query
    // unopened, the list as it was, one message about the date, and the box back at the preset.
    shown();
    find("kitchen", false, false, QString());
    QCOMPARE(opens, 1);
    const QStringList before = listed();
    // "13/45/2026" has a month and a day out of range; "soon" is no date at all.
    for (const char *typed : {"13/45/2026", "soon"}) {
        w->user->clear();
        find("", false, true, typed);
        QCOMPARE(opens, 1);  // not searched
        QCOMPARE(listed(), before);
        QCOMPARE(w->messages().size(), 1);
        QVERIFY2(w->messages().at(0).contains("date", Qt::CaseInsensitive), qPrintable(w->messages().at(0)));
        QCOMPARE(win->DBEdit1->text(), QString("10/16/2026"));  // the date kept
    }
    // An emptied date box is refused too.
    w->user->clear();
    win->DBEdit1->setFocus();
    win->DBEdit1->clear();
    QTest::mouseClick(win->btnFind, Qt::LeftButton);
    QCOMPARE(opens, 1);
    // The emptied box has its own message, checked word for word.
    QCOMPARE(w->messages(), QStringList{"Please enter the On or After date."});
    win->hide();
}

void TestFindLabs::labWindowEntriesShowIt()
{
    // Both the menu entry FindLab1 and SpeedButton1 must show the find window modally. The handler
    // answers Rejected, so no lab is opened.
    QVERIFY(labWin->FindLab1->isEnabled());
    QVERIFY(labWin->SpeedButton1->isEnabled());
    int shows = 0;
    const auto onModal = [&](QDialog &dialog) {
        ++shows;
        // QCOMPARE returns from the function it sits in, which must return void, so it runs in its
        // own lambda inside a handler that returns an int.
        [&] { QCOMPARE(&dialog, static_cast<QDialog *>(win)); }();
        return int(QDialog::Rejected);
    };
    w->user->onModal(onModal);
    labWin->FindLab1->trigger();
    w->user->onModal(onModal);
    QTest::mouseClick(labWin->SpeedButton1, Qt::LeftButton);
    QCOMPARE(shows, 2);
    // Both shows are recorded; the second is recorded under the window's object name.
    QCOMPARE(w->user->shown().size(), 2);
    QCOMPARE(w->user->shown().at(1).text, QString("frmFindLabs"));
}

void TestFindLabs::doubleClickOpensThenSwitches()
{
    // The lab window is first opened on 20261020-001. Inside the modal show, "kitchen" lists
    // 20261016-002 and then 20261102-001. Double clicking each in turn must show it in the lab
    // window while the find window stays open.
    labWin->OpenLab("20261020-001");
    QVERIFY(labWin->isVisible());
    w->user->clear();
    QStringList shownLabs;
    bool stayed = false;
    w->user->onModal([&](QDialog &) {
        shown();
        find("kitchen", false, false, QString());
        doubleClick(0);
        shownLabs << labWin->EditLab->text();
        doubleClick(1);
        shownLabs << labWin->EditLab->text();
        stayed = win->isVisible();
        win->hide();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(labWin->SpeedButton1, Qt::LeftButton);
    QCOMPARE(shownLabs, QStringList({"20261016-002", "20261102-001"}));
    QVERIFY(stayed);
    QVERIFY(labWin->isVisible());
    // The lab dataset follows the last lab opened.
    QCOMPARE(w->lab->Query_Lab->fieldByName("LabNo").asString(), QString("20261102-001"));
    QVERIFY(w->messages().isEmpty());
    labWin->hide();
}

void TestFindLabs::queryPlan_data()
{
    QTest::addColumn<bool>("invoiced");
    QTest::addColumn<QString>("index");  // empty: any, but no scan of the whole table
    // With the invoiced labs, the date is the one narrowing of the labs (SQLite's plan).
    QTest::newRow("invoiced too") << true << "labs_datecollected";
    // Naming no index here leaves only the rule against reading the whole table.
    QTest::newRow("not invoiced") << false << "";
}

void TestFindLabs::queryPlan()
{
    QFETCH(bool, invoiced);
    QFETCH(QString, index);
    shown();
    // The plan is taken for the SQL and parameters a real search from 12/01/2026 left on the
    // lookup query.
    find("kitchen", false, invoiced, "12/01/2026");
    win->hide();
    const QString text = testsupport::queryPlan(w->db(), list().sql(), list().params());
    // PostgreSQL plans by its statistics: on these few rows it may start from
    // the site addresses and look the labs up by customer instead.
    if (!index.isEmpty() && !w->db().isPostgres()) QVERIFY2(text.contains(index, Qt::CaseInsensitive), qPrintable(text));
    // SQLite's "SCAN l" at the start of a line and PostgreSQL's "Seq Scan on labs" are the two
    // forms of a full read of the labs, and neither may appear.
    QVERIFY2(!text.contains(QRegularExpression("(^|\\n)SCAN l\\b|Seq Scan on labs", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(text));
}

void TestFindLabs::screenshot()
{
    // Runs only when the environment variable names a folder. An invoiced search from 01/01/2020
    // fills the grid before the window is grabbed at 1366 by 768.
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    win->resize(1366, 768);
    shown();
    find("", false, true, "01/01/2020");
    QVERIFY(win->grab().save(dir + "/findlabs.png"));
    win->hide();
}

VELMORA_DB_TEST_MAIN(TestFindLabs)
#include "tst_findlabs.moc"
