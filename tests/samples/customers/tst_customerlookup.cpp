// The customer lookup, the add dialog and the source lookup on both engines:
// letter tabs, display choice, order, incremental search, Find, Select and
// adding a customer; the source lookup's height and its step to "DIST-A".
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/Checks.h"
#include "tests/support/TestApp.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

using testsupport::count;

namespace {

// Indices into the display combo. The numbers line up with Atype, so BillingOnly (2) keeps the
// type "2" rows and AdminOnly (3) keeps the type "3" rows, as displayChoice_data shows.
enum Display { All, SiteOnly, BillingOnly, AdminOnly };
// Passed to setLookupType. ByCode (0) orders the list by code with black header titles, and ByName
// (1) orders it by name with red ones, as orderAndTitleColour checks.
enum Sort { ByCode, ByName };
// Passed to setFindIn to pick the column that the Find text is searched in: 0 is the phone, 1 the
// street, 2 the name.
enum FindIn { Phone, Street, Name };

// One CustAdd row as plain C strings. init reads name as UTF-8 so that the accented capital
// survives; the other fields go in as written.
struct Addr {
    const char *code, *type, *name, *street, *phone;
};

// Customers of a water-testing laboratory: site, billing and admin addresses.
const Addr kAddresses[] = {
    {"ABBOTT", "1", "Abbott Springs Water Co", "1200 MAIN ST", "541-555-0101"},
    {"ABBOTT", "2", "Abbott Holdings", "PO Box 77", "541-555-0102"},
    {"BAKER", "1", "Baker Creek Mobile Home Park", "88 Main Street", "541-555-0140"},
    {"BAKER", "3", "Baker County Health", "3 Court Sq", "541-555-0199"},
    {"BEAR", "1", "bear valley ranch", "Rt 2 Box 14", "(541) 555-0123"},
    {"BLUE", "1", "Blue Heron Estates", "14 Heron Way", "541-555-0177"},
    {"CEDAR", "1", "Cedar Hills HOA", "500 Cedar Ln", "541-555-0150"},
    {"CEDAR", "2", "B&B Property Management", "2 Commerce Dr", "541-555-0151"},
    {"EAGLE", "1", "Eagle Rock Water District", "9 Summit Rd", "541-555-0160"},
    {"EMILE", "1", "\u00c9mile Water Users", "4 Rue Main", "541-555-0161"},
    {"OBRIEN", "1", "O'Brien Farms", "77 Old Mill Rd", "541-555-0170"},
    {"PCT", "1", "100% Spring Water Co", "6 Pine St", "541-555-0180"},
    {"SMITH1", "1", "Smith Acres Water Assn", "210 Smith Rd", "541-555-0190"},
    {"SMITHF", "1", "SMITHFIELD MUTUAL WATER", "1 Field Ave", "541-555-0191"},
    {"UNDER", "1", "North_Fork Utility", "3 North Fork Rd", "541-555-0192"},
};

}  // namespace

// Before every test it builds a fresh TestApp holding the 15 fixed addresses. It then drives the
// lookup, add and source forms through their widgets and slots and the scripted seam, and checks
// the rows of the datasets as well as what the grid shows.
class TestCustomerLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::ScriptedSeam> user;
    // Owns the database, the customer module and the forms. cust, add, lookup and sources are
    // borrowed from it in init and are no longer valid once cleanup resets it.
    std::unique_ptr<testsupport::TestApp> app;
    // The customer data module. Its tblAddress, query_Lookup_ and Query_Source are the datasets
    // these tests read back.
    TdmCust *cust = nullptr;
    TForm_Add *add = nullptr;
    TForm_CustomerLookup *lookup = nullptr;
    TfrmCustSourceLookup *sources = nullptr;

    // The app's own connection. The tests about another desk open a second one through
    // testDb().openAnother().
    data::Db &db() { return app->db(); }
    // The address table that the lookup grid shows. listed(), current() and currentName() all read
    // it, so they see whatever order and filter the form has set.
    data::TableDataset &list() { return *cust->tblAddress; }

    // The rows of the list as "code/type".
    QStringList listed()
    {
        QStringList out;
        // Field indices are looked up once. valueAt then reads row r by index from row 0 up to
        // recordCount, so every row the dataset holds is listed.
        const int code = list().fieldByName("Customer_code").index(), type = list().fieldByName("Atype").index();
        for (int r = 0; r < list().recordCount(); ++r)
            out << list().valueAt(r, code).toString() + '/' + list().valueAt(r, type).toString();
        return out;
    }
    QStringList found()
    {
        // The Find page's result set, listed in the same code/type form as listed() so that
        // find_data can compare plain string lists.
        data::QueryDataset &q = *cust->query_Lookup_;
        QStringList out;
        const int code = q.fieldByName("Customer_code").index(), type = q.fieldByName("Atype").index();
        for (int r = 0; r < q.recordCount(); ++r) out << q.valueAt(r, code).toString() + '/' + q.valueAt(r, type).toString();
        return out;
    }
    // The code at the list's cursor, which is where incremental search, locate and an add leave
    // it.
    QString current() { return list().fieldByName("Customer_code").asString(); }
    // 300 more site addresses (Q000..Q299, "Quarry Water 000"...), a billing address each, and two Z customers.
    void addManyCustomers()
    {
        // All 602 inserts share one transaction and become visible together at the commit.
        data::Transaction tx(db());
        for (int i = 0; i < 300; ++i) {
            // Three digits with leading zeros: i = 7 gives "007" and code "Q007", so the codes and
            // names sort in numeric order byte by byte.
            const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            // Each code gets a site row (type 1) and a billing row (type 2). That makes 300 site
            // rows for the default Site Only list.
            for (const char *type : {"1", "2"})
                db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES (:c, :t, :n)"),
                          {{"c", "Q" + n}, {"t", type}, {"n", "Quarry Water " + n}});
        }
        // The capitalised Zephyr falls under the Z tab by name. The lower-case "zz top ranch"
        // sorts after every capital in byte order and counts as no Z.
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('ZEPH', '1', 'Zephyr Springs')"));
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('ZZTOP', '1', 'zz top ranch')"));
        tx.commit();
    }
    QString currentName() { return list().fieldByName("Name").asString(); }

    // Shows the form without a modal loop and waits until the window is exposed, so the form's
    // show handling has run before the checks read anything.
    void showLookup()
    {
        lookup->show();
        QVERIFY(QTest::qWaitForWindowExposed(lookup));
    }
    // The add dialog answers with a code and a name.
    void answerAdd(const QString &code, const QString &name)
    {
        // Queues the reply to the next modal dialog. The seam hands over the dialog and takes the
        // returned value as its result, so the lookup's add goes on as if OK had been pressed.
        user->onModal([code, name](QDialog &d) {
            auto &a = static_cast<TForm_Add &>(d);
            // Shown before the fields are filled, because showing the add dialog empties them (see
            // addDialogEmptiesOnShow). Filling first would hand the lookup empty text.
            a.show();
            a.Edit_Code->setText(code);
            a.Edit_Desc->setText(name);
            // Hidden again because no dialog loop runs; the lambda's return value stands for the
            // dialog's result.
            a.hide();
            return int(QDialog::Accepted);
        });
    }

private slots:
    // QtTest runs init before and cleanup after each test function and each data row, so every row
    // starts from the same 15 addresses and an empty Customer table.
    void init();
    void cleanup();

    void showStartsOnSiteAddresses();
    // Each _data function fills QTest rows, and the slot of the same name runs once per row,
    // reading them with QFETCH.
    void letterTabs_data();
    void letterTabs();
    void displayChoice_data();
    void displayChoice();
    void orderAndTitleColour();
    void incrementalSearch_data();
    void incrementalSearch();
    void callerTextPositions();
    void find_data();
    void find();
    void findDoubleClickChoosesTheCustomer();
    void selectWithNothingFoundStaysOpen();
    void listDoubleClickSelects();

    void addCustomer();
    void addCustomerHiddenByTab();
    void returnSelectsAfterAnAdd();
    void addCustomerRefused_data();
    void addCustomerRefused();
    void addCustomerReportsUnknownDefaults();
    void addCustomerReadsNoWholeTable();
    void addDialogEmptiesOnShow();
    void controlCharactersRefused_data();
    void controlCharactersRefused();

    void anotherDesksCustomersShow();
    void longListReadsPages_data();
    void longListReadsPages();
    void anotherDesksCustomerFoundPastThePage();
    void lookupQueriesUseTheirIndexes_data();
    void lookupQueriesUseTheirIndexes();

    void sourceLookupSteps_data();
    void sourceLookupSteps();
    void sourceLookupHeightKeepsToDesign();
    void sourceLookupOk();
};

void TestCustomerLookup::init()
{
    // The seam is made before the app, and cleanup tears them down in the reverse order.
    user = std::make_unique<ui::ScriptedSeam>();
    app = std::make_unique<testsupport::TestApp>();
    cust = &app->custModule;
    add = app->addDialog.get();
    lookup = app->customerLookup.get();
    sources = app->custSourceLookup.get();
    // Named parameters carry quotes, "&", "%" and the UTF-8 name unchanged. The column "add" is
    // double-quoted so that the SQL keyword is read as a column name.
    for (const Addr &a : kAddresses)
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name, \"add\", Phone) VALUES (:c, :t, :n, :a, :p)"),
                  {{"c", a.code}, {"t", a.type}, {"n", QString::fromUtf8(a.name)}, {"a", a.street}, {"p", a.phone}});
}

void TestCustomerLookup::cleanup()
{
    // The app, with its forms and database, goes first, then the seam.
    app.reset();
    user.reset();
}

void TestCustomerLookup::showStartsOnSiteAddresses()
{
    // Every setting made here is one the show must undo: the All display, a tag of 1 and the query
    // dataset must come back as Site Only, tag 0 and tblAddress.
    lookup->ComboBox_DisplayAddress->setCurrentIndex(All);
    lookup->Button_Select->setProperty("tag", 1);
    cust->DataSource_Address->setDataset(cust->Query_Address);
    showLookup();
    QCOMPARE(lookup->windowTitle(), QStringLiteral("Customer Lookup"));
    QCOMPARE(cust->DataSource_Address->dataset(), static_cast<data::Dataset *>(cust->tblAddress));
    QCOMPARE(lookup->ComboBox_DisplayAddress->currentText(), QStringLiteral("Site Only"));
    QCOMPARE(lookup->Button_Select->property("tag").toInt(), 0);
    QVERIFY(lookup->Button_Select->isDefault());
    QVERIFY(!lookup->findPageShown());
    const QStringList rows = listed();
    // 12 of the 15 rows are site addresses. ABBOTT/2 and CEDAR/2 (billing) and BAKER/3 (admin) are
    // left out.
    QCOMPARE(rows.size(), 12);
    QVERIFY(std::all_of(rows.cbegin(), rows.cend(), [](const QString &r) { return r.endsWith("/1"); }));
    QCOMPARE(lookup->DBGrid_CustLookup->model()->rowCount(), 12);
    // No close box: the buttons close it.
    QVERIFY(!(lookup->windowFlags() & Qt::WindowCloseButtonHint));
    // Every column title is shown whole.
    const QHeaderView *header = lookup->DBGrid_CustLookup->horizontalHeader();
    // Compares each title's pixel width in the header font with its section width. A column that
    // is too narrow fails with its title named.
    for (int c = 0; c < header->count(); ++c) {
        const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(header->fontMetrics().horizontalAdvance(title) < header->sectionSize(c), qPrintable(title));
    }
}

void TestCustomerLookup::letterTabs_data()
{
    // The tab number is the letter's place in the alphabet and 0 is All: 2 is B, 5 is E, 17 is Q,
    // 26 is Z. A letter tab keeps site rows only whatever the display choice, while tab 0 after
    // Billing Only brings back every row of every type.
    QTest::addColumn<int>("sort");
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    // Only names that start with an upper-case B; never the billing address named B&B.
    QTest::newRow("B by name") << int(ByName) << int(SiteOnly) << 2 << QStringList{"BAKER/1", "BLUE/1"};
    // By code all three B codes match, BEAR included, although its name starts with a lower-case
    // b.
    QTest::newRow("B by code") << int(ByCode) << int(SiteOnly) << 2 << QStringList{"BAKER/1", "BEAR/1", "BLUE/1"};
    QTest::newRow("B by name, all addresses") << int(ByName) << int(All) << 2 << QStringList{"BAKER/1", "BLUE/1"};
    // Bytewise: an accented capital is no E.
    QTest::newRow("E by name") << int(ByName) << int(SiteOnly) << 5 << QStringList{"EAGLE/1"};
    // The codes are plain ASCII, so EMILE falls under E by code even though its name does not.
    QTest::newRow("E by code") << int(ByCode) << int(SiteOnly) << 5 << QStringList{"EAGLE/1", "EMILE/1"};
    // No code starts with Q until addManyCustomers runs, so the list is empty.
    QTest::newRow("Q: nothing") << int(ByCode) << int(SiteOnly) << 17 << QStringList{};
    QTest::newRow("All with billing only: every row") << int(ByCode) << int(BillingOnly) << 0
                                                      << QStringList{"ABBOTT/1", "ABBOTT/2", "BAKER/1", "BAKER/3", "BEAR/1",
                                                                     "BLUE/1", "CEDAR/1", "CEDAR/2", "EAGLE/1", "EMILE/1",
                                                                     "OBRIEN/1", "PCT/1", "SMITH1/1", "SMITHF/1", "UNDER/1"};
}

void TestCustomerLookup::letterTabs()
{
    QFETCH(int, sort);
    QFETCH(int, display);
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    showLookup();
    // The display choice is made before the tab, so the tab is the choice that decides the filter
    // here. displayChoice makes them in the other order.
    lookup->setLookupType(sort);
    lookup->ComboBox_DisplayAddress->setCurrentIndex(display);
    lookup->setTabIndex(tab);
    QStringList got = listed();
    if (sort == ByName) {  // compare as sets; the order test checks the order
        got.sort();
        expected.sort();
    }
    QCOMPARE(got, expected);
    // The grid's model has to agree with the dataset, so a view that was not refreshed fails here.
    QCOMPARE(lookup->DBGrid_CustLookup->model()->rowCount(), expected.size());
}

void TestCustomerLookup::displayChoice_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("billing") << int(BillingOnly) << QStringList{"ABBOTT/2", "CEDAR/2"};
    QTest::newRow("admin") << int(AdminOnly) << QStringList{"BAKER/3"};
    QTest::newRow("all") << int(All) << QStringList{"ABBOTT/1", "ABBOTT/2", "BAKER/1", "BAKER/3", "BEAR/1", "BLUE/1", "CEDAR/1",
                                                   "CEDAR/2", "EAGLE/1", "EMILE/1", "OBRIEN/1", "PCT/1", "SMITH1/1", "SMITHF/1",
                                                   "UNDER/1"};
}

void TestCustomerLookup::displayChoice()
{
    QFETCH(int, display);
    QFETCH(QStringList, expected);
    showLookup();
    lookup->setTabIndex(3);  // a letter tab is replaced by the display choice
    // Rows written by another desk show with the next choice.
    db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('ZED', '1', 'Zed')"));
    lookup->ComboBox_DisplayAddress->setCurrentIndex(display);
    // ZED sorts after UNDER by code, so it is appended last.
    if (display == All) expected << "ZED/1";
    QCOMPARE(listed(), expected);
    QVERIFY(cust->DataSource_Address->enabled());
}

void TestCustomerLookup::orderAndTitleColour()
{
    showLookup();
    lookup->setLookupType(ByName);
    QStringList names;
    // In byte order "SMITHFIELD" comes before "Smith Acres" because 'M' is below 'm', and the
    // accented capital comes after every ASCII letter.
    for (int r = 0; r < list().recordCount(); ++r)
        names << list().valueAt(r, list().fieldByName("Name").index()).toString();
    // Bytewise: digits, capitals, then lower case and accented letters.
    QCOMPARE(names, QStringList({"100% Spring Water Co", "Abbott Springs Water Co", "Baker Creek Mobile Home Park",
                                 "Blue Heron Estates", "Cedar Hills HOA", "Eagle Rock Water District", "North_Fork Utility",
                                 "O'Brien Farms", "SMITHFIELD MUTUAL WATER", "Smith Acres Water Assn", "bear valley ranch",
                                 "\u00c9mile Water Users"}));
    // Name order paints the header titles red and code order paints them black, so the colour
    // tells which key the list is sorted on.
    QCOMPARE(lookup->DBGrid_CustLookup->horizontalHeader()->palette().color(QPalette::ButtonText), QColor(Qt::red));
    lookup->setLookupType(ByCode);
    // By code, the site list runs from ABBOTT/1 to UNDER/1.
    QCOMPARE(listed().first(), QStringLiteral("ABBOTT/1"));
    QCOMPARE(listed().last(), QStringLiteral("UNDER/1"));
    QCOMPARE(lookup->DBGrid_CustLookup->horizontalHeader()->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

void TestCustomerLookup::incrementalSearch_data()
{
    // Matching ignores case but follows the list's byte order. So "smi" by name lands on
    // SMITHFIELD MUTUAL WATER, the first of the two Smith names, and "sm" by code finds SMITH1
    // before SMITHF because '1' sorts before 'F'.
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("smi by name, any case") << int(ByName) << "smi" << "SMITHFIELD MUTUAL WATER";
    QTest::newRow("smith a by name") << int(ByName) << "Smith A" << "Smith Acres Water Assn";
    QTest::newRow("lower-case name") << int(ByName) << "BEAR" << "bear valley ranch";
    QTest::newRow("code") << int(ByCode) << "sm" << "Smith Acres Water Assn";
    QTest::newRow("quote") << int(ByName) << "o'b" << "O'Brien Farms";
    // No code starts with zz before addManyCustomers runs, so the cursor stays where
    // incrementalSearch put it, on BLUE.
    QTest::newRow("no match stays") << int(ByCode) << "zz" << "Blue Heron Estates";
}

void TestCustomerLookup::incrementalSearch()
{
    QFETCH(int, sort);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    showLookup();
    lookup->setLookupType(sort);
    // The cursor starts on BLUE so that a search that moves nowhere can be seen.
    QVERIFY(list().locate("Customer_code", "BLUE"));
    // keyClicks sends one character at a time, so the search runs as each letter is typed.
    QTest::keyClicks(lookup->Edit_CustName, typed);
    QCOMPARE(currentName(), expected);
}

void TestCustomerLookup::callerTextPositions()
{
    // The order and the text are set before showing. The show itself moves the list to the first
    // code matching the caller's text ("cedar" to CEDAR) and selects that text, so typing replaces
    // it.
    lookup->setLookupType(ByCode);
    lookup->Edit_CustName->setText(QStringLiteral("cedar"));
    showLookup();
    QCOMPARE(current(), QStringLiteral("CEDAR"));
    QCOMPARE(lookup->Edit_CustName->selectedText(), QStringLiteral("cedar"));
}

void TestCustomerLookup::find_data()
{
    // Find matches the text anywhere in the chosen column, ignoring case, across every address
    // type, and lists the results in code/type order. "%", "_", a quote, a backslash and ":find"
    // are matched as plain characters, so none of them widens or breaks the search.
    QTest::addColumn<int>("in");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("street, any case") << int(Street) << "main" << QStringList{"ABBOTT/1", "BAKER/1", "EMILE/1"};
    // Only BEAR's "(541) 555-0123" contains "555-012"; every other number has 555-01 followed by
    // 0, 4, 5, 6, 7, 8 or 9. Phones are matched as written, punctuation included.
    QTest::newRow("phone as typed") << int(Phone) << "555-012" << QStringList{"BEAR/1"};
    // BAKER/3 is an admin address, so Find is not limited to site addresses.
    QTest::newRow("phone digits elsewhere") << int(Phone) << "0199" << QStringList{"BAKER/3"};
    QTest::newRow("name") << int(Name) << "water" << QStringList{"ABBOTT/1", "EAGLE/1", "EMILE/1", "PCT/1", "SMITH1/1",
                                                              "SMITHF/1"};
    QTest::newRow("name with quote") << int(Name) << "o'brien" << QStringList{"OBRIEN/1"};
    QTest::newRow("percent is a percent") << int(Name) << "%" << QStringList{"PCT/1"};
    QTest::newRow("underscore is an underscore") << int(Name) << "_" << QStringList{"UNDER/1"};
    QTest::newRow("ampersand") << int(Name) << "b&b" << QStringList{"CEDAR/2"};
    // The quoted statement is searched for, not run: find's last check shows that CustAdd still
    // holds its 15 rows.
    QTest::newRow("statement text") << int(Street) << "'; DROP TABLE CustAdd; --" << QStringList{};
    QTest::newRow("backslash") << int(Name) << "\\" << QStringList{};
    QTest::newRow("parameter mark") << int(Phone) << ":find" << QStringList{};
}

void TestCustomerLookup::find()
{
    QFETCH(int, in);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    showLookup();
    lookup->setFindIn(in);
    lookup->edFind->setText(text);
    QTest::mouseClick(lookup->btnFind, Qt::LeftButton);
    QCOMPARE(found(), expected);
    QVERIFY(lookup->findPageShown());
    QCOMPARE(lookup->dbgCustLookup2->model()->rowCount(), expected.size());
    // No search changes the table; it still has the 15 rows from init.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 15);
}

void TestCustomerLookup::findDoubleClickChoosesTheCustomer()
{
    showLookup();
    // Tab A would hide BLUE. Find still returns it, so the find page is not limited by the letter
    // tab.
    lookup->setTabIndex(1);  // A
    lookup->setFindIn(Name);
    lookup->edFind->setText(QStringLiteral("heron"));
    lookup->btnFindClick();
    QCOMPARE(found(), QStringList({"BLUE/1"}));
    QTest::mouseClick(lookup->Button_Select, Qt::LeftButton);  // Select on the find page
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QVERIFY(!lookup->isVisible());
    QVERIFY(!lookup->findPageShown());
    // After a select from the find page, the display reads All and the data source's cursor is on
    // the customer that was found.
    QCOMPARE(lookup->ComboBox_DisplayAddress->currentText(), QStringLiteral("All"));
    QCOMPARE(cust->DataSource_Address->dataset()->fieldByName("Customer_code").asString(), QStringLiteral("BLUE"));
}

void TestCustomerLookup::selectWithNothingFoundStaysOpen()
{
    showLookup();
    lookup->setFindIn(Name);
    lookup->edFind->setText(QStringLiteral("no such water"));
    lookup->btnFindClick();
    QCOMPARE(found(), QStringList());
    // Select with an empty result neither closes the form nor leaves the find page.
    lookup->Button_SelectClick();
    QVERIFY(lookup->isVisible());
    QVERIFY(lookup->findPageShown());
}

void TestCustomerLookup::listDoubleClickSelects()
{
    showLookup();
    QVERIFY(list().locate("Customer_code", "EAGLE"));
    // recNo is 1-based and model rows are 0-based, hence the minus one; column 1 is just some cell
    // in that row.
    const QModelIndex row = lookup->DBGrid_CustLookup->model()->index(list().recNo() - 1, 1);
    emit lookup->DBGrid_CustLookup->doubleClicked(row);
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(cust->DataSource_Address->dataset()->fieldByName("Customer_code").asString(), QStringLiteral("EAGLE"));
}

// ---- adding a customer -----------------------------------------------------------------

void TestCustomerLookup::addCustomer()
{
    showLookup();
    // Incremental search text, which the add must clear, as checked below.
    lookup->Edit_CustName->setText(QStringLiteral("bl"));
    answerAdd(QStringLiteral("alder"), QStringLiteral("Alder Creek Water Co"));
    QTest::mouseClick(lookup->Button_Add, Qt::LeftButton);
    // The seam records each dialog and message it shows. The first one here must be the add form.
    QCOMPARE(user->shown().first().text, QStringLiteral("Form_Add"));
    QVERIFY(lookup->Edit_CustName->text().isEmpty());
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    // A tag of 1 on Select marks that the lookup closed through an add; the next show resets it to
    // 0.
    QCOMPARE(lookup->Button_Select->property("tag").toInt(), 1);
    // The code typed as "alder" is stored in upper case as a site address (type 1). The name goes
    // to Customer.WSName and to CustAdd.Name.
    QCOMPARE(current(), QStringLiteral("ALDER"));
    QCOMPARE(list().fieldByName("Atype").asString(), QStringLiteral("1"));
    QCOMPARE(db().scalar("SELECT WSName FROM Customer WHERE Customer_code = 'ALDER'").toString(),
             QStringLiteral("Alder Creek Water Co"));
    QCOMPARE(db().scalar("SELECT Name FROM CustAdd WHERE Customer_code = 'ALDER'").toString(),
             QStringLiteral("Alder Creek Water Co"));
    // The next show starts over.
    showLookup();
    QCOMPARE(lookup->Button_Select->property("tag").toInt(), 0);
}

// Return selects at every showing, also after Add Customer had the focus the last time.
void TestCustomerLookup::returnSelectsAfterAnAdd()
{
    showLookup();
    // Waiting until the window is active lets focus and key events reach it.
    QVERIFY(QTest::qWaitForWindowActive(lookup));
    answerAdd(QStringLiteral("alder"), QStringLiteral("Alder Creek Water Co"));
    lookup->Button_Add->setFocus();
    // Space on the focused button clicks it, so Add Customer is the last control with focus before
    // the lookup hides.
    QTest::keyClick(lookup->Button_Add, Qt::Key_Space);
    QCOMPARE(current(), QStringLiteral("ALDER"));
    QVERIFY(!lookup->isVisible());
    // Forgets the recorded add dialog, so the empty check below sees only the second showing.
    user->clear();

    showLookup();
    QVERIFY(QTest::qWaitForWindowActive(lookup));
    QVERIFY(list().locate("Customer_code", "EAGLE"));
    // Return goes to whatever has focus. Select, the default button, has to take it and choose
    // EAGLE without any dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(user->shown().isEmpty(), qPrintable(user->texts().join(" | ")));  // no add dialog
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("EAGLE"));
}

void TestCustomerLookup::addCustomerHiddenByTab()
{
    showLookup();
    // Tab 26 is Z and Billing Only keeps type 2 rows, so both would hide a new ALDER site row; the
    // add must still land on it.
    lookup->setTabIndex(26);  // Z hides the new code
    lookup->ComboBox_DisplayAddress->setCurrentIndex(BillingOnly);
    answerAdd(QStringLiteral("alder"), QStringLiteral("Alder Creek Water Co"));
    lookup->Button_AddClick();
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("ALDER"));
    QCOMPARE(list().fieldByName("Atype").asString(), QStringLiteral("1"));
    // The add leaves the tab on All (0).
    QCOMPARE(lookup->tabIndex(), 0);
}

void TestCustomerLookup::addCustomerRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The table holds BAKER in upper case and the Z tab hides it, so the in-use check reads the
    // table rather than the list, and ignores case.
    QTest::newRow("in use, hidden by the tab") << "baker" << "That code is already in use";
    QTest::newRow("in use, other case") << "Abbott" << "That code is already in use";
    // An empty code is refused with a message of its own.
    QTest::newRow("empty") << "" << "A customer code is required";
}

void TestCustomerLookup::addCustomerRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    showLookup();
    lookup->setTabIndex(26);
    answerAdd(code, QStringLiteral("Someone Else"));
    lookup->Button_AddClick();
    QCOMPARE(user->lastText(), message);
    QVERIFY(lookup->isVisible());
    QCOMPARE(lookup->Button_Select->property("tag").toInt(), 0);
    // Nothing was written: there are still 15 addresses and no Customer row, which is how init
    // leaves the tables.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 15);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 0);
}

// A control character in typed search or code text is refused with a
// message: a NUL would otherwise match every row on one engine and show an
// SQL error on the other.
void TestCustomerLookup::controlCharactersRefused_data()
{
    // where picks the input: "find" is the Find box, "search" the incremental search box and
    // "code" the add dialog's code field.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::newRow("find, NUL") << "find" << QStringLiteral("wa") + QChar(0) + QStringLiteral("ter");
    QTest::newRow("find, tab") << "find" << QStringLiteral("main\t");
    QTest::newRow("find, line break") << "find" << QStringLiteral("main\nst");
    QTest::newRow("incremental search, NUL") << "search" << QStringLiteral("b") + QChar(0);
    QTest::newRow("new code, NUL") << "code" << QStringLiteral("ZED") + QChar(0);
    QTest::newRow("new code, tab") << "code" << QStringLiteral("ZED\t1");
}

void TestCustomerLookup::controlCharactersRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    showLookup();
    if (where == QLatin1String("find")) {
        lookup->setFindIn(Name);
        lookup->edFind->setText(text);
        lookup->btnFindClick();
        // A refused Find never switches to the find page.
        QVERIFY(!lookup->findPageShown());
    } else if (where == QLatin1String("search")) {
        // Setting the text alone triggers the check; no key events are needed.
        lookup->Edit_CustName->setText(text);
    } else {
        answerAdd(text, QStringLiteral("Zed Water"));
        lookup->Button_AddClick();
        // A refused code creates no Customer row.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 0);
    }
    // Every refused input shows the same kControlCharacterMessage, and the lookup stays open.
    QCOMPARE(user->lastText(), kControlCharacterMessage);
    QVERIFY(lookup->isVisible());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 15);
}

void TestCustomerLookup::addCustomerReportsUnknownDefaults()
{
    db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", TdmCust::SettingDefaults}});  // a new database has it
    // The memo holds key=value lines split by CRLF. Cust_Cat=2 is applied to the new customer,
    // Billing_Typ is named in a warning, and the add still succeeds.
    db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlType, ApplControlMemo) VALUES (:n, 'MEMO', :m)"),
              {{"n", TdmCust::SettingDefaults}, {"m", "Cust_Cat=2\r\nBilling_Typ=EOM"}});
    showLookup();
    answerAdd(QStringLiteral("ALDER"), QStringLiteral("Alder Creek Water Co"));
    lookup->Button_AddClick();
    QVERIFY(user->lastText().contains(QStringLiteral("Billing_Typ")));
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Warning);
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(db().scalar("SELECT Cust_Cat FROM Customer WHERE Customer_code = 'ALDER'").toString(), QStringLiteral("2"));
}

// Adding to long tables (300 more customers and addresses) reads the new
// code's rows and a page of the list: no dataset of the customer module holds
// more than a page at any step of the add.
void TestCustomerLookup::addCustomerReadsNoWholeTable()
{
    // 600 more addresses plus two Z rows, and 300 Customer rows below. Reading either whole table
    // would push the count far past 100.
    addManyCustomers();
    {
        data::Transaction tx(db());
        for (int i = 0; i < 300; ++i)
            db().exec(QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES (:c, :n)"),
                      {{"c", QStringLiteral("Q%1").arg(i, 3, 10, QLatin1Char('0'))}, {"n", "Quarry Water"}});
        tx.commit();
    }
    // Shared, so every wrapped handler and the test see one maximum. Each wrapper keeps the
    // handler it replaced as was and calls it after recording, so the module's own handling still
    // runs.
    auto most = std::make_shared<int>(0);
    // Wraps four handlers on each Dataset child of the customer module, so opening, refreshing,
    // posting or scrolling any of them reports its recordCount.
    for (data::Dataset *ds : cust->findChildren<data::Dataset *>())
        for (data::Dataset::Handler *h : {&ds->afterOpen, &ds->afterRefresh, &ds->afterPost, &ds->afterScroll})
            *h = [was = *h, most](data::Dataset &d) {
                *most = std::max(*most, d.recordCount());
                if (was) was(d);
            };
    // Opening the list reads its first page. The maximum is reset after that, so only the add's
    // reads count.
    showLookup();
    *most = 0;
    answerAdd(QStringLiteral("alder"), QStringLiteral("Alder Creek Water Co"));
    QTest::mouseClick(lookup->Button_Add, Qt::LeftButton);
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("ALDER"));
    // 300 Quarry customers plus ALDER.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 301);
    QCOMPARE(db().scalar("SELECT WSName FROM Customer WHERE Customer_code = 'ALDER'").toString(),
             QStringLiteral("Alder Creek Water Co"));
    // A maximum of 0 would mean no handler ran; 100 or more would mean some dataset held more than
    // a page.
    QVERIFY2(*most > 0 && *most < 100, qPrintable(QString::number(*most)));
}

void TestCustomerLookup::addDialogEmptiesOnShow()
{
    QCOMPARE(add->windowTitle(), QStringLiteral("Add Customer"));
    // Stale text set before the show; showing clears both fields and puts the focus on the code.
    add->Edit_Code->setText(QStringLiteral("OLD"));
    add->Edit_Desc->setText(QStringLiteral("Old name"));
    add->show();
    QVERIFY(QTest::qWaitForWindowActive(add));
    QVERIFY(add->Edit_Code->text().isEmpty());
    QVERIFY(add->Edit_Desc->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), add->Edit_Code);
    QTest::keyClicks(add->Edit_Code, QStringLiteral("X1"));
    // With a code entered, a click on BitBtn1 accepts the dialog.
    QTest::mouseClick(add->BitBtn1, Qt::LeftButton);
    QCOMPARE(add->result(), int(QDialog::Accepted));
}

// ---- source lookup -----------------------------------------------------------------------

void TestCustomerLookup::sourceLookupSteps_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("distAt");  // 1-based row of "DIST-A", 0 for none
    QTest::addColumn<int>("expected");
    // The expected row is DIST-A's but never beyond 11: with DIST-A at row 13 of 14 it stops at
    // 11. Without DIST-A it ends on row 11, or on the last row when there are fewer (5 of 5).
    QTest::newRow("first row") << 5 << 1 << 1;
    QTest::newRow("fourth row") << 12 << 4 << 4;
    QTest::newRow("tenth row") << 12 << 10 << 10;
    QTest::newRow("eleventh row: out of reach") << 14 << 11 << 11;
    QTest::newRow("beyond reach") << 14 << 13 << 11;
    QTest::newRow("none, many rows") << 14 << 0 << 11;
    QTest::newRow("none, few rows") << 5 << 0 << 5;
}

void TestCustomerLookup::sourceLookupSteps()
{
    QFETCH(int, rows);
    QFETCH(int, distAt);
    QFETCH(int, expected);
    // Listed by WSFSTATECODE: wells "A.." sort before "DIST-A", wells "W.." after it.
    for (int i = 1; i <= rows; ++i) {
        // Codes before DIST-A start with A and codes after it with W. For 12 rows with distAt 4
        // that gives A01, A02, A03, DIST-A, W05 … W12, putting DIST-A 4th in WSFSTATECODE order.
        // With distAt 0 every code starts with W.
        const QString code = i == distAt ? QStringLiteral("DIST-A")
                             : QStringLiteral("%1%2").arg(distAt && i < distAt ? 'A' : 'W').arg(i, 2, 10, QLatin1Char('0'));
        db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE) VALUES ('ABBOTT', :s)"), {{"s", code}});
    }
    // Loads ABBOTT's sources into Query_Source. FormShow then steps its cursor, which is read back
    // with the 1-based recNo.
    cust->Sync_SourceID(QStringLiteral("ABBOTT"), QStringLiteral("*"));
    sources->FormShow();
    QCOMPARE(cust->Query_Source->recNo(), expected);
}

void TestCustomerLookup::sourceLookupHeightKeepsToDesign()
{
    for (const char *code : {"DIST-A", "WELL-1", "WELL-2"})
        db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE) VALUES ('ABBOTT', :s)"), {{"s", code}});
    cust->Sync_SourceID(QStringLiteral("ABBOTT"), QStringLiteral("*"));
    // For 3 rows, 3 × 22.25 = 66.75, which rounds to 67. The design height less 193 and 10 more
    // are added, so a DesignHeight of 300 would give 67 + 107 + 10 = 184.
    const int expected = qRound(3 * 22.25) + TfrmCustSourceLookup::DesignHeight - 193 + 10;
    QCOMPARE(sources->heightFor(3), expected);
    // Three shows in a row must give the same height, so no show adds to the last one.
    for (int show = 0; show < 3; ++show) {
        sources->show();
        QVERIFY(QTest::qWaitForWindowExposed(sources));
        QCOMPARE(sources->height(), expected);
        sources->hide();
    }
}

void TestCustomerLookup::sourceLookupOk()
{
    for (const char *code : {"DIST-A", "WELL-1"})
        db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE) VALUES ('ABBOTT', :s)"), {{"s", code}});
    cust->Sync_SourceID(QStringLiteral("ABBOTT"), QStringLiteral("*"));
    QCOMPARE(sources->windowTitle(), QStringLiteral("Customer Source Lookup"));
    // A stale caption, which the show has to clear.
    sources->Label1->setText(QStringLiteral("stale"));
    sources->show();
    QVERIFY(QTest::qWaitForWindowExposed(sources));
    QVERIFY(sources->Label1->text().isEmpty());
    // btnMerge is shown only while tsFill is the current page.
    QVERIFY(!sources->btnMerge->isVisible());
    sources->PageControl1->setCurrentWidget(sources->tsFill);
    QVERIFY(sources->btnMerge->isVisible());
    sources->PageControl1->setCurrentWidget(sources->tsLookup);
    QVERIFY(!sources->btnMerge->isVisible());
    // WELL-1 sorts after DIST-A, so last() puts the cursor on it. Ok then writes that code into
    // Label1.
    cust->Query_Source->last();
    QTest::mouseClick(sources->btnOk, Qt::LeftButton);
    QCOMPARE(sources->result(), int(QDialog::Accepted));
    QCOMPARE(sources->Label1->text(), QStringLiteral("WELL-1"));
}

// Customers another desk adds or renames show in the open lookup at once and
// are found by typing; a lookup opened again reads them too.
void TestCustomerLookup::anotherDesksCustomersShow()
{
    showLookup();
    lookup->setLookupType(ByName);
    // A second connection standing for another desk. Its writes bypass the app's datasets.
    auto other = app->testDb().openAnother();
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('DEER', '1', 'Deer Park Water')"));
    // QTRY polls while the event loop runs, for up to 60 seconds, until the grid shows DEER as the
    // 13th site row with no user action.
    QTRY_COMPARE_WITH_TIMEOUT(lookup->DBGrid_CustLookup->model()->rowCount(), 13, 60000);
    QTest::keyClicks(lookup->Edit_CustName, QStringLiteral("deer"));
    QCOMPARE(current(), QStringLiteral("DEER"));

    // Hidden with the search cleared, so the next show starts from the list as it reads it.
    lookup->hide();
    lookup->Edit_CustName->clear();
    other->exec(QStringLiteral("UPDATE CustAdd SET Name = 'Deer Park Water District' WHERE Customer_code = 'DEER'"));
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('ELK', '1', 'Elk Run')"));
    // stale() turns true once the hidden list notices the other desk's changes. The next show must
    // read again: 12 + DEER + ELK = 14 rows, with the new name.
    QTRY_VERIFY_WITH_TIMEOUT(list().stale(), 60000);
    showLookup();
    QCOMPARE(listed().size(), 14);
    QTest::keyClicks(lookup->Edit_CustName, QStringLiteral("deer"));
    QCOMPARE(currentName(), QStringLiteral("Deer Park Water District"));
}

// A long list is read a page at a time: letter tabs, typed search and the
// end of the alphabet go to the database, and the list holds a few pages.
void TestCustomerLookup::longListReadsPages_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // "q250" is typed in lower case and found as code Q250, well beyond the first page, so the
    // search asks the database.
    QTest::newRow("typed past the first page") << int(ByCode) << 0 << "q250" << "Q250";
    // "Quarry Water 029" does not start with "quarry water 29", so the first match by name is
    // "Quarry Water 290", code Q290.
    QTest::newRow("typed name past the first page") << int(ByName) << 0 << "quarry water 29" << "Q290";
    QTest::newRow("Z tab by code") << int(ByCode) << 26 << "" << "ZEPH";
    QTest::newRow("Z tab by name: capitals only") << int(ByName) << 26 << "" << "ZEPH";
    QTest::newRow("Q tab, typed") << int(ByCode) << 17 << "Q19" << "Q190";
    // "zz top ranch" comes last in byte order, so the search has to reach the end of the list.
    QTest::newRow("lower-case name at the end") << int(ByName) << 0 << "ZZ T" << "ZZTOP";
}

void TestCustomerLookup::longListReadsPages()
{
    QFETCH(int, sort);
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    addManyCustomers();
    showLookup();
    lookup->setLookupType(sort);
    // Tab 0 stays as the show set it.
    if (tab > 0) lookup->setTabIndex(tab);
    QTest::keyClicks(lookup->Edit_CustName, typed);
    QCOMPARE(current(), expected);
    // The table holds 617 rows, 314 of them site rows, yet the list must hold fewer than 150.
    QVERIFY2(list().recordCount() < 150, qPrintable(QString::number(list().recordCount())));
    // The rows after it are the database's, site addresses only.
    list().next();
    // The row after the found one must be a site row read from the database, or the end of the
    // list.
    if (!list().eof()) QCOMPARE(list().fieldByName("Atype").asString(), QStringLiteral("1"));
    // Under the Q tab, Q191 directly follows Q190.
    if (expected == "Q190") QCOMPARE(current(), QStringLiteral("Q191"));
    if (tab == 26 && sort == ByName) QVERIFY(list().eof());  // "zz top ranch" is no Z
}

// A customer another desk adds past the first page is found by typing.
void TestCustomerLookup::anotherDesksCustomerFoundPastThePage()
{
    addManyCustomers();
    showLookup();
    lookup->setLookupType(ByName);
    auto other = app->testDb().openAnother();
    // Written after the first page was read, and without waiting for the list to notice. "Quarry
    // Water 2995" sorts after "Quarry Water 299", the last Q name, so the search has to read it
    // from the database.
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('R1', '1', 'Quarry Water 2995')"));
    QTest::keyClicks(lookup->Edit_CustName, QStringLiteral("quarry water 2995"));
    QCOMPARE(current(), QStringLiteral("R1"));
    // Q299 comes just before R1 by name, so the rows around the new customer are in order.
    list().prior();
    QCOMPARE(current(), QStringLiteral("Q299"));
}

// The lookup's and the new customer's statements take their indexes.
void TestCustomerLookup::lookupQueriesUseTheirIndexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("table");
    // Each row gives a statement, the index its plan must use and the table it must not scan
    // whole. @FOLD@ marks where the engine's case-folding expression goes.
    QTest::newRow("page by name") << "SELECT * FROM CustAdd WHERE Atype = :t AND (Name, Customer_code, Atype) > (:a, :b, :c) "
                                     "ORDER BY Name, Customer_code, Atype LIMIT 61"
                                  << "custadd_name" << "custadd";
    QTest::newRow("letter tab by name") << "SELECT * FROM CustAdd WHERE Atype = :t AND Name >= :a AND Name < :b "
                                           "ORDER BY Name, Customer_code, Atype LIMIT 61"
                                        << "custadd_name" << "custadd";
    QTest::newRow("code in use, addresses") << "SELECT Customer_code FROM CustAdd WHERE @FOLD@(Customer_code) = @FOLD@(:a) LIMIT 1"
                                            << "custadd_code_ci" << "custadd";
    QTest::newRow("code in use, customers") << "SELECT Customer_code FROM Customer WHERE @FOLD@(Customer_code) = @FOLD@(:a) LIMIT 1"
                                            << "customer_code_ci" << "customer";
    QTest::newRow("required tests") << "SELECT * FROM reqtest WHERE Customer_Code = :a ORDER BY ReqTestRowID"
                                    << "reqtest_customer_row" << "reqtest";
}

void TestCustomerLookup::lookupQueriesUseTheirIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QFETCH(QString, table);
    data::Db &d = db();
    // lowerExpr gives the engine's lower-case expression for the column, the form a case-folded
    // index such as custadd_code_ci would need to match.
    sql.replace("@FOLD@(Customer_code)", d.lowerExpr("Customer_code"));
    // The values are SQL literals with their quotes, ready to write into the text. QVariantMap
    // iterates its keys in the order a, b, c, t.
    const QVariantMap values{{"t", "'1'"}, {"a", "'Q'"}, {"b", "'R'"}, {"c", "'1'"}};
    data::Params p;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString folded = "@FOLD@(:" + it.key() + ")";
        // PostgreSQL prepares no EXPLAIN: the test's own texts are written in.
        if (d.isPostgres()) {
            sql.replace(folded, d.lowerExpr(it.value().toString()));
            // \b stops ":a" from matching inside a longer name, and the quoted literal replaces
            // the mark, so ":t" becomes '1'.
            sql.replace(QRegularExpression(":" + it.key() + "\\b"), it.value().toString());
        } else {
            sql.replace(folded, d.lowerExpr(":" + it.key()));
            // SQLite gets bound values without the quotes, and only for marks the statement still
            // contains; t, for example, is bound as 1.
            if (sql.contains(":" + it.key())) p.insert(it.key(), it.value().toString().remove('\''));
        }
    }
    // The test tables are tiny: the plan is the one an index makes possible
    // (a sort remains only where no index gives the order).
    if (d.isPostgres()) {
        // With sequential scans and explicit sorts turned off, PostgreSQL chooses an index
        // wherever one fits. Both are turned on again after the EXPLAIN, so later statements run
        // with the defaults.
        d.exec("SET enable_seqscan = off");
        d.exec("SET enable_sort = off");
    }
    // PostgreSQL takes EXPLAIN and SQLite takes EXPLAIN QUERY PLAN; the plan text is the first
    // column on PostgreSQL and the last column on SQLite.
    QSqlQuery q = d.exec((d.isPostgres() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql, p);
    QStringList plan;
    while (q.next()) plan << q.value(d.isPostgres() ? 0 : q.record().count() - 1).toString();
    // Ends the EXPLAIN's result before the settings are restored.
    q.finish();
    if (d.isPostgres()) {
        d.exec("SET enable_seqscan = on");
        d.exec("SET enable_sort = on");
    }
    // The plan lines are joined with line breaks, so the SCAN check below can anchor at the start
    // of a line.
    const QString text = plan.join('\n');
    // Index names are compared ignoring case, so custadd_name matches however the plan spells it.
    QVERIFY2(text.contains(index, Qt::CaseInsensitive), qPrintable(text));
    // No sort of the rows in a temporary tree, no scan of the whole table.
    QVERIFY2(!text.contains("TEMP B-TREE", Qt::CaseInsensitive) && !text.contains("Sort", Qt::CaseSensitive), qPrintable(text));
    // Matches a line that starts with SCAN and the table name, optionally after "--", as SQLite
    // reports a full scan, or PostgreSQL's "Seq Scan on" the table.
    QVERIFY2(!text.contains(QRegularExpression("(^|\\n)(--)?SCAN " + table + "( |$)|Seq Scan on " + table,
                                               QRegularExpression::CaseInsensitiveOption)),
             qPrintable(text));
}

VELMORA_DB_TEST_MAIN(TestCustomerLookup)
#include "tst_customerlookup.moc"
