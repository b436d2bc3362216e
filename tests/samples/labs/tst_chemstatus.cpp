// The chemistry status window on both engines, as a clerk uses it: the
// statement built from the chosen columns (a table), the columns offered, the
// lab rows by results status and received date (the end day included, any
// lab-number pattern), the group and analyte test lists, a choice without
// columns, "Save as Default" with and without its setting row, the double
// click that opens the lab, "Preview" read back from its PDF, the export
// unzipped; pictures of both pages.
#include "samples/labs/ChemStatus.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/dmCombinedReports.h"
#include "platform/data/DbGrid.h"
#include "platform/data/SchemaScript.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportText.h"
#include "tests/support/Workbook.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>

using labfixture::money;
using Choice = TChemStatusRules::Choice;

namespace {

// One chemistry row to seed. Its lab number and customer also feed the Labs row, and a null
// results value marks the row as unreported.
struct ChemRow {
    const char *labNo;
    const char *customer;
    QDate received;
    const char *test;
    QVariant results;
    const char *price;
};

// Labs received on the last day of February, on 1 and 31 March, on 1 April;
// one numbered in another pattern; one of a customer without a Customer row.
const ChemRow kRows[] = {
    {"20250228-001", "CUST1", QDate(2025, 2, 28), "NITRATE", QVariant(), "18.00"},
    {"20250301-001", "CUST1", QDate(2025, 3, 1), "NITRATE", "1.2", "18.00"},
    {"20250301-002", "CUST2", QDate(2025, 3, 1), "NITRATE", QVariant(), "18.00"},
    {"20250331-001", "CUST2", QDate(2025, 3, 31), "NITRATE", "0.4", "25.00"},
    {"20250401-001", "CUST1", QDate(2025, 4, 1), "NITRATE", "2.0", "18.00"},
    {"W-0042", "CUST2", QDate(2025, 3, 15), "NITRATE", "3.1", "18.00"},
    {"20250310-009", "GONE", QDate(2025, 3, 10), "NITRATE", QVariant(), "18.00"},
    {"20250301-001", "CUST1", QDate(2025, 3, 1), "METALS", QVariant(), "40.00"},
    {"20250301-001", "CUST1", QDate(2025, 3, 1), "ARSENIC", "0.01", "0.00"},
    {"20250331-001", "CUST2", QDate(2025, 3, 31), "LEAD", QVariant(), "0.00"},
};

}  // namespace

// Drives the chemistry status window as a clerk would, through clicks, radios, date pickers and
// check lists, over one shared lab world that each test re-seeds from kRows in init.
class TestChemStatus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buildQuery_data();
    void buildQuery();
    void buildQueryRefusesColumnsNotOffered_data();
    void buildQueryRefusesColumnsNotOffered();
    void columnsOfferedAndFirstShow();
    void labRows_data();
    void labRows();
    void rowsFollowTheControls();
    void testLists_data();
    void testLists();
    void noColumnChosen();
    void saveAsDefault_data();
    void saveAsDefault();
    void doubleClickOpensTheLab();
    void previewReadBack();
    void columnsNeeded_data();
    void columnsNeeded();
    void exportToWorkbook();
    void screenshots();

private:
    // The lab world is built once in initTestCase and reset in cleanupTestCase, so its database
    // and application objects outlive each single test.
    std::unique_ptr<labfixture::NewLabWorld> w;
    // Not owned: init points it at the application's window, and cleanup only hides it and clears
    // the pointer.
    TfrmChemStatus *win = nullptr;
    // Catches the file URLs that the window asks the desktop to open. initTestCase registers it as
    // the file handler, so the export's workbook lands here and no viewer opens.
    testsupport::OpenCatcher opened;

    // The dataset whose rows the window lists for the chosen test. The tests read lab numbers and
    // field counts from it.
    data::QueryDataset &rows() { return *w->app().combinedReportsModule.q3_; }
    // The dataset behind the test grid. Its first field holds the test codes that clickTest and
    // testLists look up.
    data::QueryDataset &tests() { return *w->app().combinedReportsModule.q2_; }
    // Gives a field's values from every record as text, or an empty list when the dataset is not
    // open, as after a choice without columns.
    QStringList column(data::Dataset &q, const QString &field)
    {
        QStringList out;
        if (!q.active()) return out;
        // The field's index is looked up once, and records are then read by position.
        const int c = q.fieldByName(field).index();
        for (int r = 0; r < q.recordCount(); ++r) out << q.valueAt(r, c).toString();
        return out;
    }
    // The catalogue's name of a column, quoted, as the statement names it.
    QString quoted(const QString &table, const QString &name)
    {
        // The statement names the catalogue's spelling, so expected text built from this matches
        // whatever case the engine's catalogue stores.
        return data::quotedName(w->db().table(table).column(name)->name);
    }
    // Shows the window and waits until it is exposed, so that its first-show setup, such as the
    // dates and the page, has run before the test checks anything.
    void shown()
    {
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }
    static QListWidgetItem *item(QListWidget *list, const QString &name)
    {
        // MatchFixedString compares the whole text without regard to case.
        const auto found = list->findItems(name, Qt::MatchFixedString);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Ticks the columns on the Fields page, then goes back to Tests.
    void choose(const QStringList &chem, const QStringList &labs = {}, const QStringList &customer = {})
    {
        // The Fields page is made current first, so that switching back to Tests afterwards counts
        // as leaving Fields, which rebuilds the rows from the new ticks.
        win->PageControl1->setCurrentWidget(win->tsFields);
        const QList<QPair<QListWidget *, QStringList>> lists{
            {win->CheckListBox_Chem, chem}, {win->CheckListBox_Labs, labs}, {win->CheckListBox_Customer, customer}};
        // Any name not given is unticked, so each call states the whole choice rather than adding
        // to the one before.
        for (const auto &[list, names] : lists)
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        // Earlier messages are dropped here, so a test sees only the messages raised by leaving
        // the Fields page and by its own later steps.
        w->user->clear();
        win->PageControl1->setCurrentWidget(win->tsTests);
    }
    void clickRadio(QGroupBox *group, const QString &caption)
    {
        // Every radio whose caption matches is clicked. A caption that matches none clicks nothing
        // and raises no failure.
        for (QRadioButton *b : group->findChildren<QRadioButton *>())
            if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
    }
    // Clicks the test's row in the test grid.
    void clickTest(const QString &code)
    {
        // The grid row is found by the test code's position in the test dataset, which assumes the
        // grid shows that dataset's records in the same order.
        const int row = column(tests(), tests().field(0).name()).indexOf(code);
        QVERIFY2(row >= 0, qPrintable(code));
        // Waits until the grid has laid out the row, since a click on an invalid rectangle would
        // land nowhere.
        QTRY_VERIFY(win->DBGrid1->visualRect(win->DBGrid1->model()->index(row, 0)).isValid());
        QTest::mouseClick(win->DBGrid1->viewport(), Qt::LeftButton, {},
                          win->DBGrid1->visualRect(win->DBGrid1->model()->index(row, 0)).center());
    }
    // Types a date into a picker and confirms it with Enter.
    void typeDate(QDateEdit *edit, const QDate &date)
    {
        // The picker takes focus first, so the Enter key goes to it and commits the date as a
        // typed entry would.
        edit->setFocus();
        edit->setDate(date);
        QTest::keyClick(edit, Qt::Key_Enter);
    }
    // From and to are set before the status radio, and the NITRATE click comes last, so the final
    // listing reflects every control.
    void listNitrate(const QString &status, const QDate &from, const QDate &to)
    {
        typeDate(win->DateTimePicker1, from);
        typeDate(win->DateTimePicker2, to);
        clickRadio(win->rgResults, status);
        clickTest("NITRATE");
    }
};

void TestChemStatus::initTestCase()
{
    // Routes file URLs to the catcher's open slot for the whole run. cleanupTestCase removes the
    // handler after the world is gone.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    w = std::make_unique<labfixture::NewLabWorld>();
}

void TestChemStatus::cleanupTestCase()
{
    w.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestChemStatus::init()
{
    // Chemistry rows are cleared before the labs and customers they name, and subtests before
    // tests, so every test starts from the same seed.
    for (const char *table : {"LabsChem", "Labs", "CustAdd", "Customer", "testsub", "Tests"})
        w->db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // GONE gets no customer here, so its lab has no Customer row, and the join to Customer leaves
    // it out of every listing.
    w->customer("CUST1", {{"WSName", "Riverbend Water District"}, {"ID", "OR4100123"}});
    w->customer("CUST2", {{"WSName", "Hilltop Mobile Park"}});
    w->insert("Tests", {{"Test_Code", "METALS"}, {"Test_Desc", "Metals panel"}});
    w->insert("Tests", {{"Test_Code", "NITRATE"}, {"Test_Desc", "Nitrate-N"}});
    w->insert("testsub", {{"Test_Code", "METALS"}, {"Sub_Code", "ARSENIC"}});
    w->insert("testsub", {{"Test_Code", "METALS"}, {"Sub_Code", "LEAD"}});
    QSet<QString> labs;
    // kRows repeats some lab numbers for further tests, so the set inserts each Labs row once.
    // 20250301-001 gets one Labs row and three LabsChem rows, which gives 7 labs in all.
    for (const ChemRow &r : kRows) {
        if (!labs.contains(r.labNo))
            w->insert("Labs", {{"LabNo", r.labNo}, {"Customer_code", r.customer}, {"TestType", "C"},
                               {"Date_received", r.received}});
        labs << r.labNo;
        w->insert("LabsChem", {{"LabNo", r.labNo}, {"Customer_code", r.customer}, {"Test_code", r.test},
                               {"Results", r.results}, {"Price", money(r.price)},
                               {"LabsChemZUserString", "clerk"}});
    }
    // Fixes the window's idea of today, so the start date its first show sets does not depend on
    // the clock. cleanup restores the real date.
    TfrmChemStatus::Today = [] { return QDate(2025, 4, 15); };
    win = w->app().chemStatus.get();
    // The application's window and the global one must be the same object, or the clicks below
    // would drive a window that the global code never sees.
    QCOMPARE(frmChemStatus.get(), win);
    shown();
    // Every test starts from Unreported, Analyte Tests and no ticked columns.
    clickRadio(win->rgResults, "Unreported");
    clickRadio(win->rgGroupAnalyte, "Analyte Tests");
    choose({});
    // Drops the "Choose the fields" message that init's own empty choice may raise, so tests start
    // with no messages.
    w->user->clear();
    // Clears URLs from earlier tests, so exportToWorkbook's count of 1 counts only its own export.
    opened.urls.clear();
}

void TestChemStatus::cleanup()
{
    if (win) win->hide();
    win = nullptr;
    TfrmChemStatus::Today = [] { return QDate::currentDate(); };
}

void TestChemStatus::buildQuery_data()
{
    QTest::addColumn<Choice>("choice");
    // Each item is "alias table column", with an optional fourth word giving the alias that a
    // repeated name must get.
    QTest::addColumn<QStringList>("items");  // table, column, alias of a repeated name

    QTest::newRow("chemistry only: all three tables")
        << Choice{{"LabNo", "Results"}, {}, {}} << QStringList{"c LabsChem LabNo", "c LabsChem Results"};
    QTest::newRow("lab and customer only: still from the chemistry rows")
        << Choice{{}, {"Date_received"}, {"WSName"}} << QStringList{"l Labs Date_received", "m Customer WSName"};
    QTest::newRow("customer only") << Choice{{}, {}, {"ID"}} << QStringList{"m Customer ID"};
    // Columns are walked chemistry first, then lab, then customer. A name seen before gets _1:
    // LabNo from l becomes LabNo_1, and Customer_code from m becomes Customer_code_1.
    QTest::newRow("walked c., l., m.; a repeated name aliased")
        << Choice{{"Test_code", "LabNo", "Customer_code"}, {"LabNo", "Date_received"}, {"Customer_code", "WSName"}}
        << QStringList{"c LabsChem Test_code",        "c LabsChem LabNo",       "c LabsChem Customer_code",
                       "l Labs LabNo LabNo_1",         "l Labs Date_received",   "m Customer Customer_code Customer_code_1",
                       "m Customer WSName"};
    // No columns give an empty statement rather than a SELECT with an empty list.
    QTest::newRow("nothing chosen") << Choice{{}, {}, {}} << QStringList{};
}

void TestChemStatus::buildQuery()
{
    QFETCH(Choice, choice);
    QFETCH(QStringList, items);
    QStringList select;
    for (const QString &i : items) {
        const QStringList p = i.split(' ');
        // For example "c LabsChem LabNo" becomes c. followed by the quoted catalogue name of
        // LabsChem's LabNo.
        QString item = p[0] + '.' + quoted(p[1], p[2]);
        if (p.size() > 3) item += " AS " + data::quotedName(p[3]);
        select << item;
    }
    // All three tables are always joined, even when only lab or customer columns are chosen, so
    // rows still come one per chemistry row.
    const QString expected =
        select.isEmpty() ? QString()
                         : "SELECT " + select.join(", ")
                               + " FROM LabsChem c JOIN Labs l ON c.LabNo = l.LabNo"
                                 " JOIN Customer m ON c.Customer_code = m.Customer_code";
    QCOMPARE(win->rules().BuildQuery(choice), expected);
    // With nothing chosen there is no statement to run.
    if (expected.isEmpty()) return;
    // The statement runs on the engine.
    QVERIFY(w->db().exec(expected + " WHERE c.Test_code = :t", {{"t", "NITRATE"}}).isActive());
}

void TestChemStatus::buildQueryRefusesColumnsNotOffered_data()
{
    QTest::addColumn<Choice>("choice");
    // Audit columns and the generated row key are never offered, so BuildQuery must refuse them by
    // name.
    QTest::newRow("audit column") << Choice{{"LabsChemZUserString"}, {}, {}};
    // The refusal holds whatever the case of the name, as this lower-case Labs audit column shows.
    QTest::newRow("audit column, other case") << Choice{{}, {"labszdeleteflag"}, {}};
    QTest::newRow("generated key") << Choice{{"LabsChemRowID"}, {}, {}};
    // A name with a comma and extra text is no column, and it must be refused rather than spliced
    // into the list.
    QTest::newRow("no such column") << Choice{{}, {}, {"WSName, 1"}};
    QTest::newRow("text as a name") << Choice{{"LabNo FROM Labs; DELETE FROM Labs --"}, {}, {}};
}

void TestChemStatus::buildQueryRefusesColumnsNotOffered()
{
    QFETCH(Choice, choice);
    try {
        // Each choice must throw an unknown-name DbError. Building without error fails the test,
        // and any other exception escapes it.
        win->rules().BuildQuery(choice);
        QFAIL("built");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::UnknownName);
    }
    // All 7 seeded labs must remain, so the name that carries a DELETE never reached the engine.
    QCOMPARE(testsupport::count(w->db(), "SELECT COUNT(*) FROM Labs"), 7);
}

void TestChemStatus::columnsOfferedAndFirstShow()
{
    // The column lists as the catalogue orders them, without audit columns and keys.
    const auto names = [](QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    };
    const QStringList chem = names(win->CheckListBox_Chem);
    // The first eight chemistry columns in catalogue order, and the last one, pin the order the
    // lists follow. Saving relies on that order.
    QCOMPARE(chem.mid(0, 8), QStringList({"Customer_code", "LabNo", "Test_Order", "Test_code", "Test_desc", "Price",
                                          "Results", "Test_Date"}));
    QCOMPARE(chem.last(), QString("DTTM2"));
    for (const QString &n : chem) QVERIFY2(!n.startsWith("LabsChemZ", Qt::CaseInsensitive) && n != "LabsChemRowID", qPrintable(n));
    for (const QString &n : names(win->CheckListBox_Labs)) QVERIFY2(!n.startsWith("LabsZ", Qt::CaseInsensitive), qPrintable(n));
    QVERIFY(names(win->CheckListBox_Labs).contains("Date_received"));
    QCOMPARE(names(win->CheckListBox_Customer).first(), QString("Customer_code"));
    // The customer list offers every column of Customer, which shows that none of its columns were
    // filtered out.
    QCOMPARE(win->CheckListBox_Customer->count(), w->db().table("Customer").columns.size());

    // The show: the Tests page, the start date 1 January of (today - 1095 days), the end date today.
    win->hide();
    // The window was last shown under init's date, so it is hidden, re-dated and shown again to
    // run first-show setup once more.
    TfrmChemStatus::Today = [] { return QDate(2025, 1, 10); };
    // Leaving the window on Fields checks that a new show moves it back to the Tests page.
    win->PageControl1->setCurrentWidget(win->tsFields);
    shown();
    QCOMPARE(win->PageControl1->currentWidget(), win->tsTests);
    // 10 January 2025 less 1095 days, with 29 February 2024 between, is 11 January 2022, so the
    // year start is 1 January 2022.
    QCOMPARE(win->DateTimePicker1->date(), QDate(2022, 1, 1));
    // 31 December 2025 less 1095 days is exactly 1 January 2023, because the span holds 29
    // February 2024.
    QCOMPARE(TChemStatusRules::StartDate(QDate(2025, 12, 31)), QDate(2023, 1, 1));
    QCOMPARE(TChemStatusRules::StartDate(QDate(2024, 12, 31)), QDate(2022, 1, 1));  // over a leap day: 1 January 2022
    QCOMPARE(win->windowTitle(), QString("Chem Status"));
    // The statement memo is hidden from the clerk, yet labRows still reads its text.
    QVERIFY(!win->Memo1->isVisible());
}

void TestChemStatus::labRows_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("labs");

    // Unreported ignores the dates: 28 February and 1 March fall outside 2 to 3 March yet are
    // listed. 20250310-009 is also unreported, but its customer is gone.
    QTest::newRow("Unreported: any date, not the missing customer's")
        << "Unreported" << QDate(2025, 3, 2) << QDate(2025, 3, 3) << QStringList{"20250228-001", "20250301-002"};
    // Reported NITRATE rows are the 1 March, 15 March, 31 March and 1 April labs, and the end day
    // 31 March counts while 1 April falls out.
    QTest::newRow("Reported 1-31 March: 31 March and another pattern included")
        << "Reported" << QDate(2025, 3, 1) << QDate(2025, 3, 31)
        << QStringList{"20250301-001", "20250331-001", "W-0042"};
    QTest::newRow("All 1-31 March") << "All" << QDate(2025, 3, 1) << QDate(2025, 3, 31)
                                    << QStringList{"20250301-001", "20250301-002", "20250331-001", "W-0042"};
    // From and to on the same day still list that day's lab, so the end date counts inclusively.
    QTest::newRow("All, one day") << "All" << QDate(2025, 4, 1) << QDate(2025, 4, 1) << QStringList{"20250401-001"};
    // A start after the end gives no rows and no message.
    QTest::newRow("Reported, start after end") << "Reported" << QDate(2025, 4, 1) << QDate(2025, 3, 1) << QStringList{};
}

void TestChemStatus::labRows()
{
    QFETCH(QString, status);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, labs);
    // Lab and customer columns are ticked too, so each listing also runs through the Labs and
    // Customer joins.
    choose({"LabNo", "Results"}, {"Date_received"}, {"WSName"});
    listNitrate(status, from, to);
    QCOMPARE(column(rows(), "LabNo"), labs);
    // The count label shows the number of listed rows.
    QCOMPARE(win->lbcount->text(), QString::number(labs.size()));
    QVERIFY(w->messages().isEmpty());
    // The memo holds the statement used, built from the chosen chemistry column first.
    QVERIFY(win->Memo1->toPlainText().startsWith("SELECT c."));
}

// Each named event builds the rows again, from the controls as they stand.
void TestChemStatus::rowsFollowTheControls()
{
    choose({"LabNo"});
    listNitrate("Reported", QDate(2025, 3, 1), QDate(2025, 3, 31));
    // Reported in March: 20250301-001, 20250331-001 and W-0042.
    QCOMPARE(win->lbcount->text(), QString("3"));
    // A changed status.
    clickRadio(win->rgResults, "All");
    // All adds the unreported 20250301-002, and GONE's lab stays out.
    QCOMPARE(win->lbcount->text(), QString("4"));
    // A changed end date.
    typeDate(win->DateTimePicker2, QDate(2025, 4, 30));
    // An end date of 30 April brings in 20250401-001, making 5.
    QCOMPARE(win->lbcount->text(), QString("5"));
    // The end date's calendar closing.
    win->DateTimePicker2->setDate(QDate(2025, 3, 1));
    win->DateTimePicker2->calendarWidget()->window()->show();
    win->DateTimePicker2->calendarWidget()->window()->hide();
    QCOMPARE(win->lbcount->text(), QString("2"));
    // Leaving the Fields page with another choice: a row per chemistry row of the test.
    choose({"LabNo", "Results"});
    // Leaving Fields with LabNo and Results ticked rebuilds the rows with just those two fields.
    QCOMPARE(rows().fieldCount(), 2);
    // Another test clicked.
    clickRadio(win->rgResults, "Unreported");
    clickTest("LEAD");
    // LEAD's only row, with no results, belongs to 20250331-001.
    QCOMPARE(column(rows(), "LabNo"), QStringList{"20250331-001"});
}

void TestChemStatus::testLists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("codes");
    // METALS is the only code with subtests.
    QTest::newRow("group tests") << "Group Tests" << "All" << QStringList{"METALS"};
    // The analyte list leaves out the group code METALS, though LabsChem holds a row for it.
    QTest::newRow("analytes, All") << "Analyte Tests" << "All" << QStringList{"ARSENIC", "LEAD", "NITRATE"};
    // ARSENIC has a result, so it is not unreported.
    QTest::newRow("analytes, Unreported") << "Analyte Tests" << "Unreported" << QStringList{"LEAD", "NITRATE"};
    QTest::newRow("analytes, Reported") << "Analyte Tests" << "Reported" << QStringList{"ARSENIC", "NITRATE"};
}

void TestChemStatus::testLists()
{
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QStringList, codes);
    choose({"LabNo"});
    clickRadio(win->rgResults, status);
    // Clicking Group Tests first makes the chosen kind a change even when it is already Analyte
    // Tests from init, so the list is rebuilt.
    clickRadio(win->rgGroupAnalyte, "Group Tests");
    clickRadio(win->rgGroupAnalyte, kind);
    QCOMPARE(column(tests(), tests().field(0).name()), codes);
    // The status chosen later leaves the list as it was built.
    clickRadio(win->rgResults, status == "Reported" ? "Unreported" : "Reported");
    QCOMPARE(column(tests(), tests().field(0).name()), codes);
}

void TestChemStatus::noColumnChosen()
{
    clickRadio(win->rgResults, "All");
    // Clears anything raised by the status click, so only the test click's message is compared.
    w->user->clear();
    clickTest("NITRATE");
    QCOMPARE(w->messages(), QStringList{"Choose the fields to list on the Fields page."});
    // With no columns there is no statement, the rows dataset stays closed, and the count reads 0.
    QVERIFY(!rows().active());
    QCOMPARE(win->lbcount->text(), QString("0"));
}

void TestChemStatus::saveAsDefault_data()
{
    QTest::addColumn<bool>("rowsShipped");
    QTest::newRow("with the setting rows") << true;
    QTest::newRow("without them") << false;
}

void TestChemStatus::saveAsDefault()
{
    QFETCH(bool, rowsShipped);
    const QString names = "('CheckListBox_Chem', 'CheckListBox_Labs', 'CheckListBox_Customer')";
    // Setting rows keep each list under a row whose name and description are both the list's name.
    // The seed ships all three.
    QCOMPARE(testsupport::count(w->db(), "SELECT COUNT(*) FROM Appl WHERE ApplControlName IN " + names
                                             + " AND ApplControlDescription = ApplControlName"), 3);
    // Without its rows, saving must still store the lists and raise no message.
    if (!rowsShipped) w->db().exec("DELETE FROM Appl WHERE ApplControlName IN " + names);
    // Ticked in the order Results, LabNo, but stored in list order, LabNo before Results.
    choose({"Results", "LabNo"}, {}, {"WSName"});
    win->PageControl1->setCurrentWidget(win->tsFields);
    QTest::mouseClick(win->btnSave, Qt::LeftButton);
    QVERIFY(w->messages().isEmpty());
    const auto stored = [&](const QString &list) {
        // Stored names are one per line, with CRLF or LF endings, and empty lines are dropped.
        return w->db()
            .scalar("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = :n AND ApplControlDescription = :n",
                    {{"n", list}})
            .toString()
            .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    };
    // In list order, each list under its own name.
    QCOMPARE(stored("CheckListBox_Chem"), QStringList({"LabNo", "Results"}));
    // A list with nothing ticked stores no names.
    QCOMPARE(stored("CheckListBox_Labs"), QStringList());
    QCOMPARE(stored("CheckListBox_Customer"), QStringList({"WSName"}));

    // Read back by another window's first show; a stored name that is no offered column ticks nothing.
    w->list("CheckListBox_Labs", {"Date_received", "LabsZUserString", "NoSuchColumn"});
    // A new window built on the same modules reads the saved lists on its first show.
    TfrmChemStatus other(w->app().combinedReportsModule, w->app().applModule);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QCOMPARE(other.choice(), Choice({{"LabNo", "Results"}, {"Date_received"}, {"WSName"}}));
}

void TestChemStatus::doubleClickOpensTheLab()
{
    // The lab window the double click must open, checked against the window the seam reports.
    TForm_Lab1 *lab = w->app().labWindow.get();
    choose({"Results", "LabNo"});
    listNitrate("All", QDate(2025, 3, 1), QDate(2025, 3, 31));
    QString shownLab;
    w->user->onModalWindow([&](QWidget &window) {
        QCOMPARE(&window, static_cast<QWidget *>(lab));
        shownLab = lab->EditLab->text();
    });
    // All in March lists 20250301-001, 20250301-002, 20250331-001 and W-0042, so row 2 is
    // 20250331-001.
    const QRect cell = win->DBGrid2->visualRect(win->DBGrid2->model()->index(2, 0));
    // A single click first makes the row current, and the double click then opens the lab for that
    // row.
    QTest::mouseClick(win->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(win->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(shownLab, QString("20250331-001"));
    QVERIFY(w->messages().isEmpty());
    // Once the lab window closes, its lab query is closed and its data source is left enabled.
    QVERIFY(!w->lab->Query_Lab->active());
    QVERIFY(w->lab->DataSource_Lab->enabled());
    // The rows are read again afterwards.
    QCOMPARE(win->lbcount->text(), QString("4"));
    QVERIFY(rows().active());
}

void TestChemStatus::previewReadBack()
{
    choose({"LabNo"}, {}, {"WSName"});
    listNitrate("All", QDate(2025, 3, 1), QDate(2025, 3, 31));
    QTemporaryDir dir;
    QString pdf;
    // Only a preview dialog is handled. It is exported to a PDF, which is read back, and an export
    // failure leaves pdf empty.
    w->user->onModal([&](QDialog &d) {
        auto *preview = qobject_cast<report::PreviewDialog *>(&d);
        if (!preview) return int(QDialog::Rejected);
        pdf = dir.filePath("status.pdf");
        if (!report::exportPdf(preview->document(), pdf).ok) pdf.clear();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(win->btnPrint, Qt::LeftButton);
    QVERIFY(!pdf.isEmpty());
    const QStringList lines = reporttext::squeezed(testsupport::pdfText(pdf));
    // The heading carries today's clock date, not the window's fixed Today.
    QVERIFY2(!reporttext::lineWith(lines, {"To be Completed", QDate::currentDate().toString("MM/dd/yyyy")}).isEmpty(),
             qPrintable(lines.join('\n')));
    QVERIFY(!reporttext::lineWith(lines, {"NITRATE"}).isEmpty());
    QVERIFY(!reporttext::lineWith(lines, {"20250301-001", "Riverbend Water District"}).isEmpty());
    QVERIFY(!reporttext::lineWith(lines, {"20250301-002", "Hilltop Mobile Park"}).isEmpty());
    QVERIFY(!reporttext::lineWith(lines, {"20250331-001", "Hilltop Mobile Park"}).isEmpty());
    QVERIFY(!reporttext::lineWith(lines, {"W-0042", "Hilltop Mobile Park"}).isEmpty());
    // 20250228-001 falls outside 1 to 31 March, so it must not appear.
    QVERIFY(reporttext::lineWith(lines, {"20250228-001"}).isEmpty());
    QVERIFY(w->messages().isEmpty());
}

void TestChemStatus::columnsNeeded_data()
{
    QTest::addColumn<QStringList>("chem");
    QTest::addColumn<QStringList>("customer");
    // True clicks Print, false double-clicks the first row.
    QTest::addColumn<bool>("preview");  // else the double click
    QTest::addColumn<QString>("message");
    QTest::newRow("preview without WSName") << QStringList{"LabNo"} << QStringList{} << true << "WSName";
    QTest::newRow("preview without LabNo") << QStringList{"Results"} << QStringList{"WSName"} << true << "LabNo";
    QTest::newRow("double click without LabNo") << QStringList{"Results"} << QStringList{"WSName"} << false << "LabNo";
}

void TestChemStatus::columnsNeeded()
{
    QFETCH(QStringList, chem);
    QFETCH(QStringList, customer);
    QFETCH(bool, preview);
    QFETCH(QString, message);
    choose(chem, {}, customer);
    listNitrate("All", QDate(2025, 3, 1), QDate(2025, 3, 31));
    bool modal = false;
    // Any modal dialog or window would set the flag, and a missing column must stop before either
    // one opens.
    w->user->onModal([&](QDialog &) { modal = true; return int(QDialog::Rejected); });
    w->user->onModalWindow([&](QWidget &) { modal = true; });
    if (preview) {
        QTest::mouseClick(win->btnPrint, Qt::LeftButton);
    } else {
        const QRect cell = win->DBGrid2->visualRect(win->DBGrid2->model()->index(0, 0));
        QTest::mouseClick(win->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(win->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QCOMPARE(w->messages(), QStringList{message + " must be among the chosen fields."});
    QVERIFY(!modal);
    // Drops the handlers not taken.
    w->user.reset();
    w->user = std::make_unique<ui::ScriptedSeam>();
}

void TestChemStatus::exportToWorkbook()
{
    // The workbook is read back by unzipping it, so the test fails rather than skips when unzip is
    // missing.
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QFAIL("unzip is needed to read the workbook back");
    choose({"LabNo", "Price"}, {"Date_received"});
    // Reported on 31 March lists only 20250331-001, whose price is 25.00.
    listNitrate("Reported", QDate(2025, 3, 31), QDate(2025, 3, 31));
    QCOMPARE(win->DBGrid2->model()->index(0, 1).data().toString(), QString("25.00"));
    QTest::mouseClick(win->btnExport, Qt::LeftButton);
    QVERIFY(w->messages().isEmpty());
    // The export hands the file to the desktop once, and the catcher gets its URL.
    QCOMPARE(opened.urls.size(), 1);
    const testsupport::Workbook wb = testsupport::readWorkbook(opened.urls.first().toLocalFile());
    QCOMPARE(wb.sheetName, QString("Data Grid"));
    // A header row plus the one lab.
    QCOMPARE(wb.rows.size(), 2);
    QCOMPARE(wb.rows.at(1).at(0), QString("20250331-001"));
    // The price is stored as the number 25, so it has no type mark, while the lab number carries
    // the string type "s".
    QCOMPARE(wb.rows.at(1).at(1), QString("25"));
    QCOMPARE(wb.types.at(1).at(1), QString());  // a number
    QCOMPARE(wb.types.at(1).at(2), QString());  // a date, as a number
    QCOMPARE(wb.types.at(1).at(0), QString("s"));
}

void TestChemStatus::screenshots()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    // Pictures are saved only when the variable names a folder, and otherwise the test is skipped.
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    const char *systems[] = {"Cedar Creek Estates", "Pine Hollow School", "Lakeview RV Park", "Mill Street Cafe"};
    // 14 extra labs received 3 to 16 March. i=0 gives 20250303-001, and i=13 gives 20250316-014.
    for (int i = 0; i < 14; ++i) {
        const QString code = QStringLiteral("C%1").arg(200 + i);
        const QString labNo = QStringLiteral("202503%1-%2").arg(3 + i, 2, 10, QChar('0')).arg(i + 1, 3, 10, QChar('0'));
        // The first four labs get new customers, and the rest alternate between CUST1 and CUST2.
        if (i < 4) w->customer(code, {{"WSName", systems[i]}, {"ID", QStringLiteral("OR41%1").arg(1000 + i)}});
        const QString customer = i < 4 ? code : QStringLiteral("CUST%1").arg(1 + i % 2);
        w->insert("Labs", {{"LabNo", labNo}, {"Customer_code", customer}, {"TestType", "C"},
                           {"Date_received", QDate(2025, 3, 3 + i)}});
        w->insert("LabsChem", {{"LabNo", labNo}, {"Customer_code", customer}, {"Test_code", "NITRATE"},
                               {"Test_desc", "Nitrate-N"}, {"Price", money("18.00")},
                               {"Results", i % 3 ? QVariant() : QVariant("0.8")}});
    }
    // A fixed size, so the pictures come out the same from run to run.
    win->resize(1366, 768);
    choose({"LabNo", "Test_desc", "Results", "Price"}, {"Date_received"}, {"WSName", "ID"});
    listNitrate("All", QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(win->grab().save(dir + "/chemstatus-tests.png"));
    win->PageControl1->setCurrentWidget(win->tsFields);
    QVERIFY(win->grab().save(dir + "/chemstatus-fields.png"));
}

VELMORA_DB_TEST_MAIN(TestChemStatus)
#include "tst_chemstatus.moc"
