// The business report on both engines, through its controls: the checks and
// their order, micro and chemistry selections, public and private water
// systems (a blank id counts as none), the end date included, a micro lab
// without its LabsH2o row left out, the counts and an exact total over many
// small prices, equal to a walk over the rows; the grid and its export.
#include "reporting/reports/BusReport.h"
#include "samples/customers/DMAcctAr.h"
#include "platform/data/DbGrid.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/Workbook.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

using labfixture::money;

// Drives the one shown business report window through its radio groups, code box and buttons, then
// reads the labels, the listed dataset, the grid and the exported workbook. init rebuilds the
// tables before each test.
class TestBusReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void windowAtCreation();
    void checks_data();
    void checks();
    void microBoth();
    void publicChoice_data();
    void publicChoice();
    void chemWithCodeAndYes();
    void manySmallPricesExactly();
    void totalBeyondADoublesPrecision();
    void gridAndExport();
    void screenshot();

private:
    // Owns the fixture world, and with it the window. It is reset in cleanupTestCase before Today
    // and the file handler are put back.
    std::unique_ptr<labfixture::NewLabWorld> w;
    // Not owned: it points at the application's window. checks points it at a fresh window only
    // for the span of one getData call.
    TfrmBusReport *win = nullptr;
    // Receives every file URL that the export asks QDesktopServices to open, so no viewer starts.
    // gridAndExport reads the workbook path from its urls.
    testsupport::OpenCatcher opened;

    // The dataset the report lists its rows into. column and walked both read it, and init closes
    // it so that a refused run leaves it inactive.
    data::QueryDataset &list() { return *w->app().accountsModule.Query_Temp1; }
    QStringList column(const QString &field)
    {
        QStringList out;
        // An inactive dataset gives an empty list instead of a field lookup on a closed query.
        if (!list().active()) return out;
        const int c = list().fieldByName(field).index();
        for (int r = 0; r < list().recordCount(); ++r) out << list().valueAt(r, c).toString();
        return out;
    }
    void choose(QGroupBox *group, const QString &caption)
    {
        // Clicks each button whose text equals the caption. A caption that no button carries
        // clicks nothing and leaves the group's choice as it was.
        for (QRadioButton *b : group->findChildren<QRadioButton *>())
            if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
    }
    void typeDates(const QDate &begin, const QDate &end)
    {
        win->edbdate->setDate(begin);
        win->ededate->setDate(end);
    }
    void getData(const QString &type, const QString &publicId, const QString &code = {})
    {
        // An empty type or water-system choice leaves that group untouched, which is how checks
        // runs with a group unchosen.
        if (!type.isEmpty()) choose(win->rgTestType, type);
        if (!publicId.isEmpty()) choose(win->rgPublic, publicId);
        // Cleared first so that a code typed by an earlier call is not extended; an empty code
        // then types nothing.
        win->edtTestCode->clear();
        QTest::keyClicks(win->edtTestCode, code);
        QTest::mouseClick(win->Button1, Qt::LeftButton);
    }
    // In order: the rows listed, the rows with a price above zero, and the total as text.
    QStringList counts() const { return {win->lbRecCount->text(), win->lbRecCount2->text(), win->lbtotal->text()}; }
    // The counts as a walk over the listed rows finds them.
    QStringList walked(const QString &priceField)
    {
        data::Money total;
        int priced = 0;
        const int c = list().fieldByName(priceField).index();
        for (int r = 0; r < list().recordCount(); ++r) {
            const data::Money m = list().valueAt(r, c).value<data::Money>();
            // Only prices above zero are counted and added. microBoth's 25.00, 25.00 and 0.00 give
            // 3 rows, 2 priced and 50.00.
            if (m > data::Money()) {
                total += m;
                ++priced;
            }
        }
        // The total goes through the report's own TotalText, so these strings compare exactly with
        // the labels, separators included.
        return {QString::number(list().recordCount()), QString::number(priced), TBusReport::TotalText(total)};
    }
    void microLab(const QString &labNo, const QString &customer, const QDate &collected, const char *due,
                  bool h2o = true)
    {
        // Inserts a microbiology lab (test type M) of March. With h2o false its LabsH2o row is
        // left out, and the report then leaves the lab out.
        w->insert("Labs", {{"LabNo", labNo}, {"Customer_code", customer}, {"TestType", "M"},
                           {"Date_collected", collected}, {"Total_due", money(due)}, {"Month", "March"},
                           {"Col_by", "JT"}});
        if (h2o)
            w->insert("LabsH2o", {{"LabNo", labNo}, {"Customer_code", customer}, {"Type_of_sample", "Routine"},
                                  {"Test", "Total Coliform"}, {"Method", "Colilert"}});
    }
};

void TestBusReport::initTestCase()
{
    // File URLs go to opened until cleanupTestCase unsets the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    // A set today, 2025-03-31, makes the default dates known: 30 days back is 2025-03-01, as
    // windowAtCreation expects.
    TfrmBusReport::Today = [] { return QDate(2025, 3, 31); };
    w = std::make_unique<labfixture::NewLabWorld>();
    win = w->app().busReport.get();
    // The global window pointer and the application's window must be the same object.
    QCOMPARE(frmBusReport.get(), win);
    win->resize(1366, 768);
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
}

void TestBusReport::cleanupTestCase()
{
    win = nullptr;
    w.reset();
    TfrmBusReport::Today = [] { return QDate::currentDate(); };
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestBusReport::init()
{
    // The result rows and labs are emptied along with both customer tables, and the three
    // customers are made again below.
    for (const char *table : {"LabsChem", "LabsH2o", "Labs", "CustAdd", "Customer"})
        w->db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // PUB has a water-system id and counts as public. PRIV has none, and BLANK's id is only
    // blanks, so it counts as none.
    w->customer("PUB", {{"WSName", "Riverbend Water District"}, {"ID", "OR4100123"}});
    w->customer("PRIV", {{"WSName", "Jensen residence"}});
    w->customer("BLANK", {{"WSName", "Old Mill Cabin"}, {"ID", "  "}});
    // Closed so that checks can tell a run that read rows (active) from one refused by a check
    // (still inactive).
    list().close();
    typeDates(QDate(2025, 3, 1), QDate(2025, 3, 31));
    w->user->clear();
    opened.urls.clear();
}

void TestBusReport::windowAtCreation()
{
    QCOMPARE(win->windowTitle(), QString("Business Report"));
    // Created with the begin date 30 days back and the end date today, neither group chosen.
    TfrmBusReport fresh(w->app().accountsModule);
    // The fresh window is built apart from the shown one, so its dates and groups are as creation
    // left them.
    QCOMPARE(fresh.edbdate->date(), QDate(2025, 3, 1));
    QCOMPARE(fresh.ededate->date(), QDate(2025, 3, 31));
    QCOMPARE(fresh.edbdate->displayFormat(), QString("MM/dd/yyyy"));
    for (QGroupBox *g : {fresh.rgPublic, fresh.rgTestType})
        for (QRadioButton *b : g->findChildren<QRadioButton *>()) QVERIFY(!b->isChecked());
}

void TestBusReport::checks_data()
{
    QTest::addColumn<bool>("chem");
    QTest::addColumn<bool>("publicChosen");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");  // empty: the rows are read
    // Each check overrides the message of the one before it.
    QTest::newRow("no type, no public, no code") << false << false << "" << "Test type required";
    QTest::newRow("no type, no public, code") << false << false << "NITRATE" << "Test type required";
    QTest::newRow("no type, public, no code") << false << true << "" << "Test type required";
    QTest::newRow("no type, public, code") << false << true << "NITRATE" << "Test type required";
    QTest::newRow("chem, no public, no code") << true << false << "" << "Choose Public or Private water system";
    QTest::newRow("chem, no public, code") << true << false << "NITRATE" << "Choose Public or Private water system";
    QTest::newRow("chem, public, no code") << true << true << "" << "Chem test required";
    // Only with a test type, a water-system choice and a code are the rows read.
    QTest::newRow("chem, public, code") << true << true << "NITRATE" << "";
}

void TestBusReport::checks()
{
    QFETCH(bool, chem);
    QFETCH(bool, publicChosen);
    QFETCH(QString, code);
    QFETCH(QString, message);
    TfrmBusReport fresh(w->app().accountsModule);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // A stale count, so the last compare proves that even a refused run sets all three labels back
    // to 0, 0 and 0.00.
    fresh.lbRecCount->setText("7");
    // getData drives win, so win points at the fresh window for the one call and is restored on
    // the next line.
    TfrmBusReport *shown = std::exchange(win, &fresh);
    // "Both" stands for any water-system choice; an empty string leaves the group unchosen.
    getData(chem ? "Chem" : "", publicChosen ? "Both" : "", code);
    win = shown;
    QCOMPARE(w->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(list().active(), message.isEmpty());
    QCOMPARE((QStringList{fresh.lbRecCount->text(), fresh.lbRecCount2->text(), fresh.lbtotal->text()}),
             (QStringList{"0", "0", "0.00"}));
}

void TestBusReport::microBoth()
{
    // Of these six labs three are listed: March 1 and March 31, since both ends are included, and
    // the BLANK lab at 0.00, which counts as a row but not as priced. The lab without LabsH2o and
    // the two outside the range are not listed, giving 3, 2 and 50.00.
    microLab("20250301-001", "PUB", QDate(2025, 3, 1), "25.00");
    microLab("20250331-001", "PRIV", QDate(2025, 3, 31), "25.00");  // on the end date
    microLab("20250315-001", "BLANK", QDate(2025, 3, 15), "0.00");
    microLab("20250310-001", "PUB", QDate(2025, 3, 10), "40.00", false);  // without its LabsH2o row
    microLab("20250228-001", "PUB", QDate(2025, 2, 28), "25.00");        // the day before
    microLab("20250401-001", "PUB", QDate(2025, 4, 1), "25.00");         // the day after
    getData("Micro", "Both");
    QVERIFY(w->messages().isEmpty());
    QCOMPARE(counts(), QStringList({"3", "2", "50.00"}));
    QCOMPARE(counts(), walked("Total_due"));
    QCOMPARE(column("LabNo"), QStringList({"20250301-001", "20250315-001", "20250331-001"}));
    QStringList fields;
    // The names are lowercased so they compare the same on both engines.
    for (int i = 0; i < list().fieldCount(); ++i) fields << list().field(i).name().toLower();
    QCOMPARE(fields, QStringList({"customer_code", "labno", "invoice_no", "month", "date_collected", "col_by",
                                  "total_due", "date_paid", "type_of_sample", "test", "method", "id"}));
    // walked reads Total_due as data::Money, so its type is checked here too.
    QCOMPARE(list().fieldByName("Total_due").type(), data::ColType::Money);
    QCOMPARE(list().fieldByName("Date_collected").type(), data::ColType::Date);
}

void TestBusReport::publicChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("customers");
    QTest::newRow("Yes: an id") << "Yes" << QStringList{"PUB"};
    QTest::newRow("No: none, or blank") << "No" << QStringList{"BLANK", "PRIV"};
    QTest::newRow("Both") << "Both" << QStringList{"BLANK", "PRIV", "PUB"};
}

void TestBusReport::publicChoice()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, customers);
    // A customer whose id is an empty string. Like no id and a blank id, it is listed for No and
    // Both but not for Yes.
    w->customer("EMPTY", {{"ID", ""}});
    microLab("20250302-001", "PRIV", QDate(2025, 3, 2), "25.00");
    microLab("20250303-001", "BLANK", QDate(2025, 3, 3), "25.00");
    microLab("20250304-001", "PUB", QDate(2025, 3, 4), "25.00");
    microLab("20250305-001", "EMPTY", QDate(2025, 3, 5), "25.00");
    // For No the expected list becomes BLANK, EMPTY and PRIV once sorted.
    if (choice != "Yes") customers << "EMPTY";
    customers.sort();
    getData("Micro", choice);
    // Both sides are sorted, so the order of the rows does not matter.
    QStringList listed = column("Customer_code");
    listed.sort();
    QCOMPARE(listed, customers);
}

void TestBusReport::chemWithCodeAndYes()
{
    // Inserts a chemistry lab (test type C) with a NITRATE row at 18.00 and a LEAD row at 42.00.
    const auto chemLab = [&](const QString &labNo, const QString &customer, const QDate &collected) {
        w->insert("Labs", {{"LabNo", labNo}, {"Customer_code", customer}, {"TestType", "C"},
                           {"Date_collected", collected}, {"Total_due", money("60.00")}});
        for (const auto &[code, price] : {std::pair{"NITRATE", "18.00"}, std::pair{"LEAD", "42.00"}})
            w->insert("LabsChem", {{"LabNo", labNo}, {"Customer_code", customer}, {"Test_code", code},
                                   {"Test_desc", code}, {"Price", money(price)}, {"Results", "0.5"},
                                   {"Method", "EPA 300.0"}, {"LabID", "OR100001"}});
    };
    chemLab("20250305-001", "PUB", QDate(2025, 3, 5));
    chemLab("20250306-001", "PRIV", QDate(2025, 3, 6));
    chemLab("20250331-002", "PUB", QDate(2025, 3, 31));
    // This lab's NITRATE price is set to zero, so it is listed but not priced.
    w->db().exec("UPDATE LabsChem SET Price = :p WHERE LabNo = '20250331-002' AND Test_code = 'NITRATE'",
                 {{"p", money("0.00")}});
    // Yes keeps PUB's labs only, and the code keeps the NITRATE rows. 20250305-001 at 18.00 and
    // 20250331-002 at 0.00 give 2, 1 and 18.00.
    getData("Chem", "Yes", "NITRATE");
    QVERIFY(w->messages().isEmpty());
    QCOMPARE(column("LabNo"), QStringList({"20250305-001", "20250331-002"}));
    QCOMPARE(column("Test_code"), QStringList({"NITRATE", "NITRATE"}));
    QCOMPARE(counts(), QStringList({"2", "1", "18.00"}));
    QCOMPARE(counts(), walked("Price"));
    QStringList fields;
    // From index 8 on, the listed columns are the chemistry ones; the first eight are not checked
    // here.
    for (int i = 8; i < list().fieldCount(); ++i) fields << list().field(i).name().toLower();
    QCOMPARE(fields, QStringList({"test_code", "test_desc", "price", "results", "method", "labid"}));
}

// 100,000 prices of 0.01: the total is summed by the database as whole ten-thousandths.
void TestBusReport::manySmallPricesExactly()
{
    // A recursive query yields the numbers 1 to 100,000, one lab each.
    const QString numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) ";
    // Total_due 100 is a raw value in ten-thousandths, that is 0.01. 100,000 of them make
    // 10,000,000 ten-thousandths, which is 1,000.00.
    w->db().exec(numbers
                     + "INSERT INTO Labs (LabNo, Customer_code, TestType, Date_collected, Total_due) "
                       "SELECT 'B' || CAST(i AS VARCHAR(10)), 'PUB', 'M', :d, 100 FROM n",
                 {{"d", QDate(2025, 3, 20)}});
    // Each lab gets its LabsH2o row; without it the report would leave the lab out.
    w->db().exec("INSERT INTO LabsH2o (LabNo, Customer_code, Test) SELECT LabNo, Customer_code, 'TC' FROM Labs");
    getData("Micro", "Yes");
    QVERIFY(w->messages().isEmpty());
    QCOMPARE(counts(), QStringList({"100000", "100000", "1,000.00"}));
    QCOMPARE(counts(), walked("Total_due"));
}

// 2^60 ten-thousandths and 0.01: a double holds the sum only to 0.0256.
void TestBusReport::totalBeyondADoublesPrecision()
{
    microLab("20250302-001", "PUB", QDate(2025, 3, 2), "0.01");
    microLab("20250303-001", "PRIV", QDate(2025, 3, 3), "0.01");
    // 2^60 ten-thousandths is 115,292,150,460,684.6976. Plus 0.01 it is 115,292,150,460,684.7076,
    // shown as 115,292,150,460,684.71.
    w->db().exec("UPDATE Labs SET Total_due = :d WHERE LabNo = '20250303-001'",
                 {{"d", QVariant::fromValue(data::Money::fromRaw(qint64(1) << 60))}});
    getData("Micro", "Both");
    QVERIFY(w->messages().isEmpty());
    QCOMPARE(counts(), QStringList({"2", "2", "115,292,150,460,684.71"}));
    QCOMPARE(counts(), walked("Total_due"));
}

void TestBusReport::gridAndExport()
{
    // The workbook is read back by unpacking it with unzip, so the tool must be on the path.
    if (QStandardPaths::findExecutable("unzip").isEmpty()) QFAIL("unzip is needed to read the workbook back");
    microLab("20250301-001", "PUB", QDate(2025, 3, 1), "25.00");
    getData("Micro", "Both");
    // The Total_due column is found by name, and the same index is used in the workbook.
    const int due = win->DBGrid1->columns().indexOf("Total_due");
    QVERIFY(due >= 0);
    QCOMPARE(win->DBGrid1->model()->index(0, due).data().toString(), QString("25.00"));
    // Button2 exports; the file's URL reaches opened instead of a viewer.
    QTest::mouseClick(win->Button2, Qt::LeftButton);
    QVERIFY(w->messages().isEmpty());
    QCOMPARE(opened.urls.size(), 1);
    const testsupport::Workbook wb = testsupport::readWorkbook(opened.urls.first().toLocalFile());
    QCOMPARE(wb.sheetName, QString("Data Grid"));
    // The sheet holds a header row and the one lab.
    QCOMPARE(wb.rows.size(), 2);
    // The money goes into a number cell as 25, not as the text 25.00. The lab number, in column 1,
    // is a string cell.
    QCOMPARE(wb.rows.at(1).at(due), QString("25"));
    QCOMPARE(wb.types.at(1).at(due), QString());  // a number cell
    QCOMPARE(wb.rows.at(1).at(1), QString("20250301-001"));
    QCOMPARE(wb.types.at(1).at(1), QString("s"));
}

void TestBusReport::screenshot()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    // Runs only when the variable names a folder; otherwise the test is skipped.
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    const char *customers[] = {"RIVERBEND", "HILLTOP", "JENSEN", "CEDARCREEK"};
    w->customer("RIVERBEND", {{"WSName", "Riverbend Water District"}, {"ID", "OR4100123"}});
    w->customer("HILLTOP", {{"WSName", "Hilltop Mobile Park"}, {"ID", "OR4100456"}});
    w->customer("JENSEN", {{"WSName", "Jensen residence"}});
    w->customer("CEDARCREEK", {{"WSName", "Cedar Creek Estates"}, {"ID", "OR4100789"}});
    const char *dues[] = {"25.00", "25.00", "0.00", "32.50", "25.00", "18.75"};
    // Eighteen labs dated March 1 to 18, with customers taken in turn and dues in a cycle of six.
    // For i = 5 this gives lab 20250306-002, HILLTOP, 18.75.
    for (int i = 0; i < 18; ++i)
        microLab(QStringLiteral("202503%1-%2").arg(1 + i, 2, 10, QChar('0')).arg(1 + i % 4, 3, 10, QChar('0')),
                 customers[i % 4], QDate(2025, 3, 1 + i), dues[i % 6]);
    win->resize(1366, 768);
    getData("Micro", "Both");
    QVERIFY(win->grab().save(dir + "/busreport.png"));
}

VELMORA_DB_TEST_MAIN(TestBusReport)
#include "tst_busreport.moc"
