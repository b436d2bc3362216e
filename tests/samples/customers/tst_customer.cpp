// The customer window and its rules on both engines: showing a customer and
// going blank, the address-type selector and indicators, the display address
// and the Location rule, Save and Close, the code change (every table, all or
// nothing, refusals, a code taken meanwhile), the flips, the state web page,
// the site-address text and the settings' drop-down lists.
#include "core/dmXAppl.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "core/Add.h"
#include "samples/customers/Customer.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/CustomerRules.h"
#include "samples/customers/dmCust.h"
#include "tests/support/Checks.h"
#include "tests/support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>

using testsupport::count;

namespace {

// Catches what the window opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL handed to open is appended in arrival order; webPage expects no more than one after
    // a single click.
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by its name, the string "open" given to QDesktopServices::setUrlHandler
    // in webPage, so the two must stay the same or opened URLs never arrive here.
    void open(const QUrl &url) { urls << url; }
};

// The four schemes that webPage routes to the catcher. file and javascript are included so that a
// refused setting that still opened something would show up as a caught URL rather than reach the
// desktop. cleanup unsets all four again.
const char *const kSchemes[] = {"http", "https", "file", "javascript"};

}  // namespace

// init gives each test slot a fresh database, fresh modules, dialogs and customer window, and
// cleanup destroys them, so rows and triggers made by one test never reach the next. The helpers
// write rows straight through SQL and then drive the window.
class TestCustomer : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    // Holds scripted answers for message boxes and modal dialogs; a modal with nothing queued
    // counts as cancelled, which the calls marked "unscripted" below rely on.
    std::unique_ptr<ui::ScriptedSeam> user;
    // Each object is owned here, and init points the matching global (dmXAppl, dmCust, Form_Add,
    // Form_CustomerLookup, frmCustomer) at it, so the globals refer to this test's instances.
    std::unique_ptr<TdmXAppl> appl;
    std::unique_ptr<TdmCust> cust;
    std::unique_ptr<TForm_Add> add;
    std::unique_ptr<TForm_CustomerLookup> lookup;
    std::unique_ptr<TfrmCustomer> win;
    // A plain object passed as the sender when a test plays another window asking the customer
    // window to show a customer.
    QObject otherWindow;

    // The test database of the engine this run uses; it exists only between init and cleanup.
    data::Db &db() { return t->db(); }

    // Column names are spliced into the SQL text and values are bound as :v0, :v1 and so on.
    // QVariantMap walks its keys in sorted order, and one pass builds names, placeholders and
    // bindings, so each name lines up with its value: {WSName, Po} gives (Customer_code,Po,WSName)
    // VALUES (:c,:v0,:v1).
    void customer(const QString &code, const QVariantMap &columns = {})
    {
        QStringList cols{QStringLiteral("Customer_code")}, marks{QStringLiteral(":c")};
        data::Params p{{"c", code}};
        int i = 0;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
            cols << it.key();
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        db().exec(QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), p);
    }
    // Inserts one CustAdd row; callers often give only a name, leaving street, city, state and zip
    // at their defaults.
    void address(const QString &code, const QString &type, const QString &name, const QString &street = {},
                 const QString &city = {}, const QString &st = {}, const QString &zip = {})
    {
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name, \"add\", City_st, St, Zip) "
                                 "VALUES (:c, :t, :n, :a, :ci, :s, :z)"),
                  {{"c", code}, {"t", type}, {"n", name}, {"a", street}, {"ci", city}, {"s", st}, {"z", zip}});
    }
    // Any row of the same name, matched without regard to case, is removed before the insert, so
    // the new memo is the only setting of that name. Callers separate list items with \r\n.
    void setting(const QString &name, const QString &memo)
    {
        db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", name}});  // a new database has it
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlType, ApplControlMemo) VALUES (:n, 'MEMO', :m)"),
                  {{"n", name}, {"m", memo}});
    }
    // Returns the first column of the first row as text.
    QString stored(const QString &sql, const data::Params &p = {}) { return db().scalar(sql, p).toString(); }
    // Returns a field of the dataset's current row as text.
    QString field(data::Dataset &ds, const char *name) { return ds.fieldByName(QString::fromLatin1(name)).asString(); }

    // The window shows the customer as another window asks it to.
    void display(const QString &code)
    {
        // ShowCustInfo from a foreign sender loads the customer and shows the window; the check
        // confirms the code took.
        win->ShowCustInfo(&otherWindow, code);
        QCOMPARE(win->CustomerCode(), code);
    }
    // The lookup answers with the customer's site address.
    void answerLookup(const QString &code)
    {
        // Queues the answer for the next modal, which must be the customer lookup. The dialog is
        // shown and hidden once, then tblAddress is positioned on the code. Returning Accepted
        // makes the window show that row's customer, as the tests then check with CustomerCode.
        user->onModal([this, code](QDialog &d) {
            auto &l = static_cast<TForm_CustomerLookup &>(d);
            l.show();
            l.hide();
            cust->tblAddress->locate(QStringLiteral("Customer_code"), code);
            return int(QDialog::Accepted);
        });
    }
    // The add dialog, relabelled for the code change, answers with a code.
    void answerNewCode(const QString &code, QStringList *captions = nullptr)
    {
        // captions, when given, records the dialog's title and whether Label_Desc is hidden while
        // the dialog is up. This is how changeCodeMovesEveryTable sees the relabelling before it
        // is undone.
        user->onModal([code, captions](QDialog &d) {
            auto &a = static_cast<TForm_Add &>(d);
            if (captions) *captions << a.windowTitle() << (a.Label_Desc->isHidden() ? "hidden" : "shown");
            // The code is typed exactly as given; the window upper-cases it, so "new" becomes NEW.
            a.Edit_Code->setText(code);
            return int(QDialog::Accepted);
        });
    }
    // One row with the code in each table that holds a customer code.
    void rowsEverywhere(const QString &code, int n)
    {
        // l is the code with -1 appended and is the text key of most rows. i is n, the integer
        // invoice number of the Invoices and Credits rows, so callers give each code a different n
        // (1 for OLD, 2 for OTHER).
        const data::Params p{{"c", code}, {"l", code + "-1"}, {"i", n}};
        // One statement per table that carries a customer code, Customer last. rowsOf expects one
        // row in each table of TCustomerRules::CodeTables, so each table in that list needs a
        // statement here.
        const QStringList statements{
            "INSERT INTO Labs (LabNo, Customer_code) VALUES (:l, :c)",
            "INSERT INTO LabsH2o (LabNo, Customer_code) VALUES (:l, :c)",
            "INSERT INTO LabsChem (LabNo, Customer_code) VALUES (:l, :c)",
            "INSERT INTO Invoices (Invoice_No, Customer_code) VALUES (:i, :c)",
            "INSERT INTO Payments (Invoice_no, Customer_code) VALUES (:l, :c)",
            "INSERT INTO Credits (Invoice_no, Customer_code) VALUES (:i, :c)",
            "INSERT INTO CustSrc (WSFSTATECODE, Customer_code) VALUES (:l, :c)",
            "INSERT INTO CustAdd (Atype, Name, Customer_code) VALUES ('1', :l, :c)",
            "INSERT INTO reqtest (Test, Customer_Code) VALUES (:l, :c)",
            "INSERT INTO Route1 (Route_name, Customer_code) VALUES (:l, :c)",
            "INSERT INTO PayNew2 (Invoice_no, Customer_code) VALUES (:l, :c)",
            "INSERT INTO PayNew2s (Invoice_no, Customer_code) VALUES (:l, :c)",
            "INSERT INTO rtempReqTest (test_code, customer_code) VALUES (:l, :c)",
            "INSERT INTO editlog (LabNo, Customer_code) VALUES (:l, :c)",
            "INSERT INTO Customer (WSName, Customer_code) VALUES (:l, :c)"};
        for (const QString &s : statements) {
            data::Params q;
            // Each statement is given only those of c, l and i that it names as placeholders.
            for (const QString &k : {QStringLiteral("c"), QStringLiteral("l"), QStringLiteral("i")})
                if (s.contains(':' + k)) q.insert(k, p.value(k));
            db().exec(s, q);
        }
    }
    // Per table: the rows holding the code.
    QMap<QString, int> rowsOf(const QString &code)
    {
        QMap<QString, int> out;
        // Counts for exactly the tables TCustomerRules::CodeTables lists, so the comparison covers
        // the same tables the code change moves.
        for (const QString &table : TCustomerRules::CodeTables())
            out[table] = count(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Customer_code = :c").arg(table), {{"c", code}});
        return out;
    }
    // The expected rowsOf result when each table holds n rows of a code.
    QMap<QString, int> each(int n)
    {
        QMap<QString, int> out;
        for (const QString &table : TCustomerRules::CodeTables()) out[table] = n;
        return out;
    }
    // Makes every UPDATE of a Customer row fail with a known message, so a code change fails
    // partway. The tests then check that no table changed and that the message reached the
    // operator.
    void refuseCustomerUpdates()
    {
        // PostgreSQL needs a trigger function written in PL/pgSQL; SQLite raises the error from
        // the trigger body with RAISE(ABORT).
        if (db().isPostgres()) {
            db().exec(QStringLiteral("CREATE FUNCTION refuse_customer() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'customer updates refused by the test'; END $$ LANGUAGE plpgsql"));
            db().exec(QStringLiteral("CREATE TRIGGER refuse_customer BEFORE UPDATE ON Customer "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse_customer()"));
        } else {
            db().exec(QStringLiteral("CREATE TRIGGER refuse_customer BEFORE UPDATE ON Customer BEGIN "
                                     "SELECT RAISE(ABORT, 'customer updates refused by the test'); END"));
        }
    }
    // Three addresses whose names tell their first type.
    void threeAddresses(const QString &code, const QString &ccRpt)
    {
        // Types 1, 2 and 3 get the names Site row, Business row and Admin row, so flip results can
        // be read off the names alone.
        customer(code, {{"CCRpt", ccRpt}, {"WSName", "Pine Hollow Water"}});
        address(code, "1", "Site row", "12 Pine Rd", "Bend", "OR", "97701");
        address(code, "2", "Business row", "PO Box 9", "Bend", "OR", "97709");
        address(code, "3", "Admin row", "1 Court St", "Salem", "OR", "97301");
    }
    // Returns "type=name" strings sorted by Atype, such as {"1=Site row", "2=Business row",
    // "3=Admin row"} right after threeAddresses.
    QStringList namesByType(const QString &code)
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT Atype, Name FROM CustAdd WHERE Customer_code = :c ORDER BY Atype"),
                                {{"c", code}});
        while (q.next()) out << q.value(0).toString() + '=' + q.value(1).toString();
        return out;
    }

private slots:
    // Builds objects in dependency order: the database first, then the application and customer
    // modules over it, then the dialogs and window over the customer module.
    void init();
    void cleanup();

    void layoutAndDisabledWork();
    void showFromAnotherWindowThenBlank();
    void storedCrShownAsRs();
    void modalOnACustomerJustAdded();
    void selectorAndIndicators();
    void displayAddressAndLocation();
    void editStateAndSave();
    void priceCategoryIsRefusedWhereTyped_data();
    void priceCategoryIsRefusedWhereTyped();
    void closeAnswers_data();
    void closeAnswers();
    void anotherCustomerWithAnEditPendingAsks_data();
    void anotherCustomerWithAnEditPendingAsks();
    void comboListsFromSettings();
    void anotherDesksSaveShows();
    void saveRefusedReadsAgain();

    void changeCodeMovesEveryTable();
    void changeCodeFailureChangesNothing();
    void changeCodeRefusals_data();
    void changeCodeRefusals();
    void changeCodeTakenMeanwhile();

    void flip_data();
    void flip();
    void flipPartnerCheckedInTheDatabase();

    void addressControlOnDoubleClick();
    void webPage_data();
    void webPage();
    void siteAddress_data();
    void siteAddress();

    void pictures();
};

void TestCustomer::init()
{
    t = std::make_unique<testsupport::TestDb>();
    user = std::make_unique<ui::ScriptedSeam>();
    appl = std::make_unique<TdmXAppl>(&db());
    // Each global is set right after its object is made, before any later object that may use it
    // is built.
    dmXAppl = appl.get();
    cust = std::make_unique<TdmCust>(&db());
    dmCust = cust.get();
    add = std::make_unique<TForm_Add>();
    Form_Add = add.get();
    lookup = std::make_unique<TForm_CustomerLookup>(cust.get());
    Form_CustomerLookup = lookup.get();
    win = std::make_unique<TfrmCustomer>(cust.get(), appl.get());
    frmCustomer = win.get();
    // A fixed size keeps the layout of the shown window and the grabbed pictures the same on every
    // run.
    win->resize(1100, 640);
}

void TestCustomer::cleanup()
{
    // webPage's catcher is a local, so the handlers are unset here as well; a test that stops
    // early must leave no scheme routed to a destroyed object.
    for (const char *s : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    if (win) win->hide();
    // Objects are destroyed in reverse order of creation. The window and lookup hold the customer
    // module, and each module holds the database, which goes last.
    win.reset();
    lookup.reset();
    add.reset();
    cust.reset();
    appl.reset();
    user.reset();
    t.reset();
}

void TestCustomer::layoutAndDisabledWork()
{
    QCOMPARE(win->windowTitle(), QStringLiteral("Customer"));
    QVERIFY(!win->isModal());
    QCOMPARE(win->ComboBox_TestAdd->count(), 3);
    QCOMPARE(win->ComboBox_TestAdd->itemText(1), QStringLiteral("Billing"));
    QCOMPARE(win->DBComboBoxCc_OSHD->itemText(0), QStringLiteral("Yes"));
    QCOMPARE(win->btnDymo->toolTip(), QStringLiteral("Print Label"));
    QVERIFY(win->BitBtn_CustomerLookup->isDefault());
    QCOMPARE(win->PageControl1->tabText(0), QStringLiteral("Customer Setup"));
    QCOMPARE(win->PageControl1->tabText(1), QStringLiteral("Source ID"));
    QCOMPARE(win->DBGrid_SourceId->columns().fieldName(4), QStringLiteral("SourceName"));
    QCOMPARE(win->DBGrid_SourceId->columns().at(4).width, 205);
    QStringList menu;
    for (QAction *a : win->PopM_Cust->actions()) menu << a->text();
    // Empty texts are menu separators; the runs of spaces inside the first three texts are part of
    // the expected captions.
    QCOMPARE(menu, (QStringList{"Lookup    ALT-L", "Close       ALT-C", "Save        ALT-S", "", "Lab &History", "&Invoices",
                                "Change Cust Code", "", "Flip - Site <> Business", "Flip - Site <> Admin"}));
    // Work of other issues stays disabled until a handler is set.
    for (QWidget *w : {static_cast<QWidget *>(win->BitBtn_WS), static_cast<QWidget *>(win->BitBtn_Well),
                       static_cast<QWidget *>(win->btnDymo)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // Lab History and Invoices start disabled. setHandler, given the action's object name, enables
    // the action, and triggering it runs the handler once.
    QVERIFY(!win->LabHistory1->isEnabled());
    QVERIFY(!win->Invoices1->isEnabled());
    int ran = 0;
    win->setHandler(QStringLiteral("LabHistory1"), [&ran] { ++ran; });
    QVERIFY(win->LabHistory1->isEnabled());
    win->LabHistory1->trigger();
    QCOMPARE(ran, 1);
    // The cycle check box is hidden in this layout.
    QVERIFY(win->cbCycle->isHidden());
}

void TestCustomer::showFromAnotherWindowThenBlank()
{
    customer("K1", {{"WSName", "Juniper Acres"}});
    address("K1", "1", "Juniper Acres HOA", "4 Juniper Ln", "Redmond", "OR", "97756");
    address("K1", "2", QString());  // blank: deleted at the next show
    display("K1");
    QVERIFY(win->isVisible());
    QCOMPARE(win->Edit_WSName->text(), QStringLiteral("Juniper Acres"));
    QCOMPARE(win->EditName->text(), QStringLiteral("Juniper Acres HOA"));
    QVERIFY(!win->EditCustomer_code->isEnabled());
    QCOMPARE(win->PageControl1->currentWidget(), win->Customer_Setup);
    // The show removed the blank-named address and kept only the site row.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Customer_code = 'K1'"), 1);
    QVERIFY(cust->DataSource_Customer->enabled());
    // After a show requested by another window, FirstSender holds the customer window itself, not
    // otherWindow.
    QCOMPARE(win->FirstSender, static_cast<QObject *>(win.get()));

    // Shown again from the main window: no customer until Lookup.
    win->hide();
    // A plain show, as from the main window, disables all three data sources. Fields are then
    // empty and disabled and Save is off until a lookup picks a customer.
    win->show();
    QVERIFY(!cust->DataSource_Customer->enabled());
    QVERIFY(!cust->DataSource_Address->enabled());
    QVERIFY(!cust->DataSource_Source->enabled());
    QVERIFY(!win->BitBtn_Save->isEnabled());
    QVERIFY(win->EditName->text().isEmpty());
    QVERIFY(!win->EditName->isEnabled());

    // Lookup brings one; a cancelled lookup blanks the window.
    answerLookup("K1");
    win->BitBtn_CustomerLookupClick();
    QCOMPARE(win->CustomerCode(), QStringLiteral("K1"));
    QVERIFY(cust->DataSource_Address->enabled());
    QCOMPARE(win->EditCity_st->text(), QStringLiteral("Redmond"));
    QVERIFY(win->EditName->isEnabled());
    win->BitBtn_CustomerLookupClick();  // unscripted: cancelled
    // A cancelled lookup closes the customer query, empties the fields and darkens the Site
    // indicator.
    QVERIFY(!cust->Query_Customer->active());
    QVERIFY(win->EditName->text().isEmpty());
    QVERIFY(!win->IndicatorLit(win->ST_Site));
}

void TestCustomer::storedCrShownAsRs()
{
    customer("CR1", {{"CCRpt", "CR"}});
    address("CR1", "1", "Cedar Run");
    display("CR1");
    // Showing a customer whose CCRpt holds CR writes RS to the database at once, yet leaves no
    // pending edit, so Save stays disabled.
    QCOMPARE(stored("SELECT CCRpt FROM Customer WHERE Customer_code = 'CR1'"), QStringLiteral("RS"));
    QVERIFY(!win->BitBtn_Save->isEnabled());
}

void TestCustomer::modalOnACustomerJustAdded()
{
    customer("NEW1", {{"Po", "P"}});
    address("NEW1", "1", "Newberry Springs");
    QString shownCode;
    bool modal = false;
    // ShowModalFor runs the window itself as the modal, so the script receives win. d.show() is
    // what loads NEW1, which is why CustomerCode is read after it.
    user->onModal([&](QDialog &d) {
        d.show();  // the show handler displays the caller's customer
        shownCode = win->CustomerCode();
        modal = &d == win.get();
        cust->Query_Customer->edit();
        cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("P-NEW"));
        win->BitBtn_CloseClick();  // unscripted "Discard changes?": No, so the close saves
        // Returns the dialog's own result; after the close that result is Rejected, as
        // ShowModalFor then returns.
        return d.result();
    });
    QCOMPARE(win->ShowModalFor(&otherWindow, QStringLiteral("NEW1")), int(QDialog::Rejected));
    QVERIFY(modal);
    QCOMPARE(shownCode, QStringLiteral("NEW1"));
    QVERIFY(!win->isVisible());
    // The edit made inside the modal run was stored by the close.
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'NEW1'"), QStringLiteral("P-NEW"));
}

void TestCustomer::selectorAndIndicators()
{
    customer("S1");
    address("S1", "1", "Sage Flat Water", "9 Sage Rd", "Bend", "OR", "97701");
    address("S1", "3", "Sage Flat Board", "PO Box 3", "Bend", "OR", "97709");
    display("S1");
    // S1 has Site and Admin rows but no Billing row, and the indicators light one to one with the
    // stored types.
    QVERIFY(win->IndicatorLit(win->ST_Site));
    QVERIFY(!win->IndicatorLit(win->ST_Billing));
    QVERIFY(win->IndicatorLit(win->ST_Admin));

    // An existing type is shown, with its display address rebuilt.
    win->ComboBox_TestAdd->setCurrentIndex(2);
    // Index 2 is the third item, type 3; calling the change handler after setCurrentIndex plays
    // the operator's pick.
    win->ComboBox_TestAddChange();
    QCOMPARE(win->EditName->text(), QStringLiteral("Sage Flat Board"));
    // On screen the memo lines end in \n: name, street, then "City, ST  Zip" with two spaces
    // before the zip.
    QCOMPARE(win->DBMemoDisplayAddr->toPlainText(), QStringLiteral("Sage Flat Board\nPO Box 3\nBend, OR  97709\n"));
    QVERIFY(win->BitBtn_Save->isEnabled());  // the rebuild is an edit
    win->BitBtn_SaveClick();

    // A missing type: No leaves the shown address while the selector names the missing one.
    user->answer(ui::Seam::Button::No);
    // Index 1 is Billing, which S1 lacks; the question offers Yes and No.
    win->ComboBox_TestAdd->setCurrentIndex(1);
    win->ComboBox_TestAddChange();
    QCOMPARE(user->lastText(), QStringLiteral("Billing- This type of Address is not assigned"));
    QCOMPARE(user->shown().last().buttons, ui::Seam::Button::Yes | ui::Seam::Button::No);
    QCOMPARE(win->EditName->text(), QStringLiteral("Sage Flat Board"));
    // After No, no row is added and EditName still shows the Admin name.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Customer_code = 'S1'"), 2);

    // Yes adds it; the indicator follows.
    user->answer(ui::Seam::Button::Yes);
    // The selector still stands on Billing, so running the handler again repeats the question; Yes
    // inserts a type 2 row and moves the address query onto it.
    win->ComboBox_TestAddChange();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Customer_code = 'S1' AND Atype = '2'"), 1);
    QVERIFY(win->IndicatorLit(win->ST_Billing));
    QCOMPARE(field(*cust->Query_Address, "Atype"), QStringLiteral("2"));
    win->EditName->setText(QStringLiteral("Sage Flat Billing"));
    win->BitBtn_SaveClick();

    // Another customer: the selector is back on Site.
    customer("S2");
    address("S2", "1", "Second Site");
    display("S2");
    // Moving to another customer resets the selector to its first item and relights the indicators
    // from S2's rows.
    QCOMPARE(win->ComboBox_TestAdd->currentIndex(), 0);
    QVERIFY(!win->IndicatorLit(win->ST_Admin));
    QVERIFY(win->IndicatorLit(win->ST_Site));
}

void TestCustomer::displayAddressAndLocation()
{
    customer("L1");
    address("L1", "1", "Lone Pine", "1 Old Rd", "Sisters", "OR", "97759");
    display("L1");
    // Real focus changes and key events follow, because the window acts when focus leaves a field,
    // and focus only moves in an exposed window.
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));

    // Tabbing through an address field rebuilds the display address: an edit.
    win->EditContact->setFocus();
    // Only the contact text is set here; the window rebuilds the display address when focus later
    // leaves the field.
    win->EditContact->setText(QStringLiteral("Dana Reyes"));
    win->EditContact->setModified(true);
    // Typing and then erasing a character marks the field as edited by the keyboard and leaves the
    // set text intact. Moving focus to EditPhone then rebuilds the display address, which counts
    // as an edit.
    QTest::keyClicks(win->EditContact, QStringLiteral("x"));
    QTest::keyClick(win->EditContact, Qt::Key_Backspace);
    win->EditPhone->setFocus();
    QVERIFY(win->BitBtn_Save->isEnabled());
    QCOMPARE(win->BitBtn_Close->text(), QStringLiteral("&Cancel"));
    // The contact appears as an "Attention:" line between the name and the street.
    QCOMPARE(win->DBMemoDisplayAddr->toPlainText(),
             QStringLiteral("Lone Pine\nAttention: Dana Reyes\n1 Old Rd\nSisters, OR  97759\n"));

    // The site's street typed while the customer has no Location fills it.
    win->EditAdd->setFocus();
    // Typing 0 at the end of the street gives "1 Old Rd0". Leaving EditAdd copies it into the
    // still empty Location.
    QTest::keyClicks(win->EditAdd, QStringLiteral("0"));
    win->EditCity_st->setFocus();
    QCOMPARE(win->EditLocation->text(), QStringLiteral("1 Old Rd0"));
    win->BitBtn_SaveClick();
    QCOMPARE(stored("SELECT Location FROM Customer WHERE Customer_code = 'L1'"), QStringLiteral("1 Old Rd0"));
    QCOMPARE(stored("SELECT Contact FROM CustAdd WHERE Customer_code = 'L1'"), QStringLiteral("Dana Reyes"));
    // The stored memo uses \r\n line ends where the editor shows \n.
    QCOMPARE(stored("SELECT CustAddDisplayAddr FROM CustAdd WHERE Customer_code = 'L1'"),
             QStringLiteral("Lone Pine\r\nAttention: Dana Reyes\r\n1 Old Rd0\r\nSisters, OR  97759\r\n"));

    // A Location already there stays.
    win->EditAdd->setFocus();
    // Location now holds a value, so the new street "1 Old Rd01" is not copied into it.
    QTest::keyClicks(win->EditAdd, QStringLiteral("1"));
    win->EditCity_st->setFocus();
    QCOMPARE(win->EditLocation->text(), QStringLiteral("1 Old Rd0"));
    win->BitBtn_SaveClick();
    // After Save the window is idle again: Save is off, the close button reads &Close and Lookup
    // is the default button.
    QVERIFY(!win->BitBtn_Save->isEnabled());
    QCOMPARE(win->BitBtn_Close->text(), QStringLiteral("&Close"));
    QVERIFY(win->BitBtn_CustomerLookup->isDefault());
}

void TestCustomer::editStateAndSave()
{
    customer("E1", {{"Po", "PO-1"}});
    address("E1", "1", "Elk Ridge");
    db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE, SouceID) VALUES ('E1', 'SRC-01', 'A')"));
    display("E1");
    QVERIFY(!win->BitBtn_Save->isEnabled());
    // Editing the customer query directly, without touching any widget, is enough to enable Save,
    // make it the default button and turn Close into Cancel.
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-2"));
    QVERIFY(win->BitBtn_Save->isEnabled());
    QVERIFY(win->BitBtn_Save->isDefault());
    QVERIFY(!win->BitBtn_CustomerLookup->isDefault());
    QCOMPARE(win->BitBtn_Close->text(), QStringLiteral("&Cancel"));
    cust->Query_Source->edit();
    cust->Query_Source->fieldByName("SourceName").setValue(QStringLiteral("Well #1"));
    // One Save stores both the customer row and the source row.
    win->BitBtn_SaveClick();
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'E1'"), QStringLiteral("PO-2"));
    QCOMPARE(stored("SELECT SourceName FROM CustSrc WHERE Customer_code = 'E1'"), QStringLiteral("Well #1"));
    QVERIFY(!win->BitBtn_Save->isEnabled());

    // A customer just added in the lookup: Save also closes the window.
    lookup->Button_Select->setProperty("tag", 1);
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-3"));
    user->clear();
    // The tag of 1 on the lookup's Select button marks the customer as just added from the lookup.
    // With it, Save stores the edit and closes the window without asking anything.
    win->BitBtn_SaveClick();
    QVERIFY2(user->texts().isEmpty(), qPrintable(user->texts().join(" | ")));  // saved: nothing to discard
    QVERIFY(!win->isVisible());
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'E1'"), QStringLiteral("PO-3"));
}

// The price category picks one of the catalogue's five price levels: any
// other text is refused where it is typed, and the stored one stays.
void TestCustomer::priceCategoryIsRefusedWhereTyped_data()
{
    // typed replaces the stored 2; taken says whether the window accepts it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("7") << "7" << false;
    QTest::newRow("A") << "A" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("5") << "5" << true;
    QTest::newRow("blank") << "" << true;
}

void TestCustomer::priceCategoryIsRefusedWhereTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    customer("P1", {{"Cust_Cat", "2"}});
    address("P1", "1", "Pine Hollow");
    display("P1");
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->PageControl1->setCurrentWidget(win->Customer_Setup);
    user->clear();
    win->EditCust_Cat->setFocus();
    win->EditCust_Cat->selectAll();
    // keyClicks with an empty string types nothing, so a blank entry is made by deleting the
    // selected text.
    if (typed.isEmpty()) QTest::keyClick(win->EditCust_Cat, Qt::Key_Backspace);
    else QTest::keyClicks(win->EditCust_Cat, typed);
    // Leaving the field triggers the check. A refusal shows PriceCategoryRefusal's text and puts
    // the stored 2 back.
    win->EditPo->setFocus();
    QCOMPARE(testsupport::messages(*user), taken ? QStringList() : QStringList{TdmCust::PriceCategoryRefusal(typed)});
    QCOMPARE(win->EditCust_Cat->text(), taken ? typed : QStringLiteral("2"));
    // An accepted value reaches the database only through Save; a refused one never replaces the
    // stored 2.
    if (taken) QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QCOMPARE(stored("SELECT Cust_Cat FROM Customer WHERE Customer_code = 'P1'"), taken ? typed : QStringLiteral("2"));
}

// The window on screen shows what another desk saved, without a lookup: the
// customer's fields and an address it added (the Billing indicator).
void TestCustomer::anotherDesksSaveShows()
{
    customer("N1", {{"WSName", "Nutmeg Hollow"}, {"Po", "PO-1"}});
    address("N1", "1", "Nutmeg site");
    display("N1");
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QVERIFY(!win->IndicatorLit(win->ST_Billing));
    // A second connection plays another desk. Its committed changes reach this window without any
    // call from the test, so the QTRY checks poll for up to 60 seconds.
    auto other = t->openAnother();
    other->exec(QStringLiteral("UPDATE Customer SET WSName = 'Nutmeg Hollow Water', Po = 'PO-7' WHERE Customer_code = 'N1'"));
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('N1', '2', 'Nutmeg billing')"));
    QTRY_COMPARE_WITH_TIMEOUT(win->Edit_WSName->text(), QStringLiteral("Nutmeg Hollow Water"), 60000);
    QCOMPARE(win->EditPo->text(), QStringLiteral("PO-7"));
    QTRY_VERIFY_WITH_TIMEOUT(win->IndicatorLit(win->ST_Billing), 60000);
    // The refresh reloads the customer but keeps the shown address and starts no edit.
    QCOMPARE(win->EditName->text(), QStringLiteral("Nutmeg site"));  // still the site address
    QVERIFY(!win->BitBtn_Save->isEnabled());
}

// Save refused because another desk changed the customer meanwhile: the
// operator's typing stays, the rest shows what is stored, a second Save stores
// the typing over the stored row.
void TestCustomer::saveRefusedReadsAgain()
{
    customer("R1", {{"WSName", "Rowan Spring"}, {"Po", "PO-1"}, {"Location", "Gate"}});
    address("R1", "1", "Rowan site");
    display("R1");
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // The pending edit is made before the other desk's update, so Save meets a row that changed
    // after this window read it.
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-2"));
    t->openAnother()->exec(
        QStringLiteral("UPDATE Customer SET Po = 'PO-9', Location = 'Dock 4' WHERE Customer_code = 'R1'"));
    win->BitBtn_SaveClick();
    QCOMPARE(user->lastText(),
             QStringLiteral("The record was changed by another user and has been read again: make the change again."));
    // After the refusal the row is read again with the pending Po kept on top. The query stays in
    // edit and Save stays on, while Location shows the other desk's Dock 4.
    QVERIFY(cust->Query_Customer->inWriteState());
    QVERIFY(win->BitBtn_Save->isEnabled());
    QCOMPARE(win->EditPo->text(), QStringLiteral("PO-2"));
    QCOMPARE(win->EditLocation->text(), QStringLiteral("Dock 4"));
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'R1'"), QStringLiteral("PO-9"));
    // The row was read again, so this second Save goes through: it writes PO-2 and keeps Dock 4.
    win->BitBtn_SaveClick();
    QVERIFY(!cust->Query_Customer->inWriteState());
    QVERIFY(!win->BitBtn_Save->isEnabled());
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'R1'"), QStringLiteral("PO-2"));
    QCOMPARE(stored("SELECT Location FROM Customer WHERE Customer_code = 'R1'"), QStringLiteral("Dock 4"));
}

void TestCustomer::closeAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("po");
    QTest::addColumn<QString>("source");
    // Yes to "Discard changes?" leaves each stored value as it was; No saves all three edits.
    QTest::newRow("Yes discards") << int(ui::Seam::Button::Yes) << "Fir Grove" << "PO-1" << "Old well";
    QTest::newRow("No saves") << int(ui::Seam::Button::No) << "Fir Grove Water" << "PO-9" << "New well";
}

void TestCustomer::closeAnswers()
{
    QFETCH(int, answer);
    QFETCH(QString, name);
    QFETCH(QString, po);
    QFETCH(QString, source);
    customer("F1", {{"Po", "PO-1"}});
    address("F1", "1", "Fir Grove");
    db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE, SourceName) VALUES ('F1', 'S', 'Old well')"));
    display("F1");
    // The name is changed in the editor, using setModified and a key press so the editor counts as
    // edited, and also in the address dataset, so both paths carry the same pending name.
    win->EditName->setText(QStringLiteral("Fir Grove Water"));
    win->EditName->setModified(true);
    QTest::keyClick(win->EditName, Qt::Key_End);
    cust->DataSource_Address->dataset()->edit();
    cust->DataSource_Address->dataset()->fieldByName("Name").setValue(QStringLiteral("Fir Grove Water"));
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-9"));
    cust->Query_Source->edit();
    cust->Query_Source->fieldByName("SourceName").setValue(QStringLiteral("New well"));
    // The queued answer goes to the question that BitBtn_CloseClick asks.
    user->answer(ui::Seam::Button(answer));
    win->BitBtn_CloseClick();
    QCOMPARE(user->lastText(), QStringLiteral("Discard changes?"));
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Information);
    QVERIFY(!win->isVisible());
    QCOMPARE(stored("SELECT Name FROM CustAdd WHERE Customer_code = 'F1'"), name);
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'F1'"), po);
    QCOMPARE(stored("SELECT SourceName FROM CustSrc WHERE Customer_code = 'F1'"), source);
    // Closing also closes the source query.
    QVERIFY(!cust->Query_Source->active());

    // The title bar's close asks nothing and saves.
    display("F1");
    // display reopens F1 so that a fresh edit can meet the title bar's close.
    user->clear();
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-T"));
    // QWidget::close goes through the close event, which stores the pending Po without a question.
    win->close();
    QVERIFY(user->shown().isEmpty());
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'F1'"), QStringLiteral("PO-T"));
}

void TestCustomer::anotherCustomerWithAnEditPendingAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("po");
    QTest::addColumn<bool>("viaLookup");
    QTest::newRow("another window, Yes") << int(ui::Seam::Button::Yes) << "PO-1" << false;
    QTest::newRow("another window, No") << int(ui::Seam::Button::No) << "PO-2" << false;
    QTest::newRow("lookup, Yes") << int(ui::Seam::Button::Yes) << "PO-1" << true;
    QTest::newRow("lookup, No") << int(ui::Seam::Button::No) << "PO-2" << true;
}

void TestCustomer::anotherCustomerWithAnEditPendingAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, po);
    QFETCH(bool, viaLookup);
    customer("A1", {{"Po", "PO-1"}});
    address("A1", "1", "Aspen One");
    customer("A2");
    address("A2", "1", "Aspen Two");
    display("A1");
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-2"));
    // The answer goes to the "Discard changes?" question asked before the switch; either way the
    // window ends on A2.
    user->answer(ui::Seam::Button(answer));
    if (viaLookup) {
        answerLookup("A2");
        win->BitBtn_CustomerLookupClick();
    } else {
        win->ShowCustInfo(&otherWindow, QStringLiteral("A2"));
    }
    QCOMPARE(user->texts().first(), QStringLiteral("Discard changes?"));
    QCOMPARE(win->CustomerCode(), QStringLiteral("A2"));
    // Yes leaves PO-1 in the database; No stores PO-2 before moving on.
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'A1'"), po);
}

void TestCustomer::comboListsFromSettings()
{
    // ComboBoxFields lists the drop-downs whose items come from settings of the same name.
    // NoSuchBox matches no control on the window and is passed over.
    setting("ComboBoxFields", "CCRpt\r\nBilling_Type\r\nNoSuchBox");
    setting("CCRpt", "RS\r\nBB\r\nAB\r\nRA\r\nSR");
    setting("Billing_Type", "EOM\r\nCOM");
    customer("C1", {{"Billing_Type", "XYZ"}, {"CCRpt", "BB"}, {"Po", "P"}});
    address("C1", "1", "Canyon Creek");
    display("C1");
    QCOMPARE(win->DBComboBoxCCRpt->count(), 5);
    QCOMPARE(win->DBComboBoxCCRpt->currentText(), QStringLiteral("BB"));
    QCOMPARE(win->DBComboBoxBilling_Type->count(), 2);
    // FormObjectList is keyed by the upper-cased object name.
    QVERIFY(win->FormObjectList.contains(QStringLiteral("DBCOMBOBOXBILLING_TYPE")));
    // A stored value missing from its list is left as it is.
    QCOMPARE(win->DBComboBoxBilling_Type->currentIndex(), -1);
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("P2"));
    // An unrelated edit and Save leave the unlisted XYZ untouched.
    win->BitBtn_SaveClick();
    QCOMPARE(stored("SELECT Billing_Type FROM Customer WHERE Customer_code = 'C1'"), QStringLiteral("XYZ"));
    // Picking an item stores it.
    win->DBComboBoxBilling_Type->setCurrentIndex(1);
    // Qt emits activated only for a user's pick, not for setCurrentIndex, so the test emits it to
    // play the operator choosing item 1, COM.
    emit win->DBComboBoxBilling_Type->activated(1);
    win->BitBtn_SaveClick();
    QCOMPARE(stored("SELECT Billing_Type FROM Customer WHERE Customer_code = 'C1'"), QStringLiteral("COM"));
}

// ---- code change ----------------------------------------------------------------------------------------------

void TestCustomer::changeCodeMovesEveryTable()
{
    // OTHER's rows use invoice number 2 so they never clash with OLD's.
    rowsEverywhere("OLD", 1);
    rowsEverywhere("OTHER", 2);
    display("OLD");
    // A pending customer edit is carried through the change and stored under the new code.
    cust->Query_Customer->edit();
    cust->Query_Customer->fieldByName("Po").setValue(QStringLiteral("PO-PENDING"));
    QStringList captions;
    answerNewCode("new", &captions);
    // Yes answers the confirmation that reads "New code will be NEW".
    user->answer(ui::Seam::Button::Yes);
    win->ChangeCustCode();  // then the lookup: unscripted, cancelled
    // While the change asks for the code, the add dialog carries the old code in its title and
    // hides its description label.
    QCOMPARE(captions, (QStringList{"Change Customer Code /OLD/ to", "hidden"}));
    QVERIFY(user->texts().contains(QStringLiteral("New code will be NEW")));
    QCOMPARE(rowsOf("NEW"), each(1));
    QCOMPARE(rowsOf("OLD"), each(0));
    QCOMPARE(rowsOf("OTHER"), each(1));
    QCOMPARE(stored("SELECT Po FROM Customer WHERE Customer_code = 'NEW'"), QStringLiteral("PO-PENDING"));
    // The add dialog is itself again; the lookup was asked for the new code.
    QCOMPARE(add->windowTitle(), QStringLiteral("Add Customer"));
    // Afterwards the dialog's title and description widgets are as before, so a later Add Customer
    // is unaffected.
    QVERIFY(!add->Label_Desc->isHidden());
    QVERIFY(!add->Edit_Desc->isHidden());
    // After the change, the lookup's search field holds the new code.
    QCOMPARE(lookup->Edit_CustName->text(), QStringLiteral("NEW"));
}

void TestCustomer::changeCodeFailureChangesNothing()
{
    rowsEverywhere("OLD", 1);
    rowsEverywhere("OTHER", 2);
    refuseCustomerUpdates();
    display("OLD");
    answerNewCode("NEW");
    user->answer(ui::Seam::Button::Yes);
    win->ChangeCustCode();
    // The database's own error text reaches the operator in an error box.
    QVERIFY2(user->lastText().contains(QStringLiteral("customer updates refused by the test")), qPrintable(user->lastText()));
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
    // No table moved: each still holds OLD's row and none holds NEW. A failure anywhere undoes the
    // whole change.
    QCOMPARE(rowsOf("OLD"), each(1));
    QCOMPARE(rowsOf("NEW"), each(0));
    QCOMPARE(rowsOf("OTHER"), each(1));
    QCOMPARE(win->CustomerCode(), QStringLiteral("OLD"));
    // The add dialog is restored after a failure as well as after a success.
    QCOMPARE(add->windowTitle(), QStringLiteral("Add Customer"));
    QVERIFY(!add->Label_Desc->isHidden());
}

void TestCustomer::changeCodeRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Each row gives a setup statement, the typed code and the expected refusal. A code found in
    // any of the code tables is refused, with the typed text upper-cased and matched without
    // regard to case: "taken" meets TAKEN in Customer, ABC meets abc in CustAdd and stop meets
    // STOP in Route1.
    QTest::newRow("only in Customer") << "INSERT INTO Customer (Customer_code) VALUES ('TAKEN')" << "taken"
                                      << "TAKEN  is already in use";
    QTest::newRow("address in another case") << "INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('abc', '2', 'x')"
                                             << "ABC" << "ABC  is already in use";
    QTest::newRow("only in Labs") << "INSERT INTO Labs (LabNo, Customer_code) VALUES ('L-1', 'Labonly')" << "LABONLY"
                                  << "LABONLY  is already in use";
    QTest::newRow("only in route stops") << "INSERT INTO Route1 (Route_name, Customer_code) VALUES ('R', 'STOP')" << "stop"
                                         << "STOP  is already in use";
    // Empty and all-blank entries get the same refusal; a code over 12 characters is refused with
    // its length in the message.
    QTest::newRow("empty") << "" << "" << "A customer code is required";
    QTest::newRow("blanks") << "" << "   " << "A customer code is required";
    QTest::newRow("13 characters") << "" << "ABCDEFGHIJKLM"
                                   << "A customer code has at most 12 characters: ABCDEFGHIJKLM has 13";
}

void TestCustomer::changeCodeRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    rowsEverywhere("OLD", 1);
    if (!setup.isEmpty()) db().exec(setup);
    display("OLD");
    answerNewCode(typed);
    win->ChangeCustCode();
    QCOMPARE(user->lastText(), message);
    // A refusal comes before the confirmation question, so "New code will be" never shows and no
    // row moves.
    QVERIFY(!user->texts().join('|').contains(QStringLiteral("New code will be")));
    QCOMPARE(rowsOf("OLD"), each(1));
    QCOMPARE(add->windowTitle(), QStringLiteral("Add Customer"));
}

void TestCustomer::changeCodeTakenMeanwhile()
{
    rowsEverywhere("OLD", 1);
    // The rules are used directly, without the window, so that another desk's insert can fall
    // between the check and the change.
    TCustomerRules rules(db());
    // NEW is free at this point.
    QCOMPARE(rules.CodeRefusal(QStringLiteral("NEW")), QString());
    // Another desk takes the code (a lab of its own) before the change runs.
    auto other = t->openAnother();
    other->exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code) VALUES ('X-1', 'New')"));
    // ChangeCode checks again when it runs. The lab row with code New, in other case, makes NEW
    // taken, and nothing moves.
    QCOMPARE(rules.ChangeCode(QStringLiteral("OLD"), QStringLiteral("NEW")), QStringLiteral("NEW  is already in use"));
    QCOMPARE(rowsOf("OLD"), each(1));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Labs WHERE Customer_code = 'New'"), 1);
    // A customer of the code made while the rows move: the Customer key refuses it, nothing moves.
    if (db().isPostgres()) {
        // The trigger inserts a Customer RACE whenever CustAdd is updated, that is while the
        // change moves rows to RACE. The Customer key then refuses the move, and the whole change,
        // including the trigger's own insert, is undone.
        db().exec(QStringLiteral("CREATE FUNCTION race_customer() RETURNS trigger AS $$ BEGIN "
                                 "INSERT INTO Customer (Customer_code) VALUES ('RACE'); RETURN NULL; END $$ LANGUAGE plpgsql"));
        db().exec(QStringLiteral("CREATE TRIGGER race_customer AFTER UPDATE ON CustAdd "
                                 "FOR EACH STATEMENT EXECUTE FUNCTION race_customer()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER race_customer AFTER UPDATE ON CustAdd BEGIN "
                                 "INSERT INTO Customer (Customer_code) VALUES ('RACE'); END"));
    }
    QCOMPARE(rules.ChangeCode(QStringLiteral("OLD"), QStringLiteral("RACE")), QStringLiteral("RACE  is already in use"));
    QCOMPARE(rowsOf("OLD"), each(1));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer WHERE Customer_code = 'RACE'"), 0);
    // PostgreSQL's DROP TRIGGER names the table; SQLite's does not.
    db().exec(QStringLiteral("DROP TRIGGER race_customer") + (db().isPostgres() ? QStringLiteral(" ON CustAdd") : QString()));

    // A desk whose Customer row is gone meanwhile changes nothing either.
    other->exec(QStringLiteral("DELETE FROM Customer WHERE Customer_code = 'OLD'"));
    // The other desk has deleted OLD's Customer row, so the change finds nothing to update and
    // must throw rather than return.
    try {
        rules.ChangeCode(QStringLiteral("OLD"), QStringLiteral("FRESH"));
        QFAIL("the change went through");
    } catch (const data::DbError &e) {
        // The error kind is Changed, and no lab row has moved to FRESH.
        QCOMPARE(e.kind(), data::ErrorKind::Changed);
    }
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Labs WHERE Customer_code = 'FRESH'"), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Labs WHERE Customer_code = 'OLD'"), 1);
}

// ---- flip --------------------------------------------------------------------------------------------------------

void TestCustomer::flip_data()
{
    // shown is the type on screen before the flip, and menu is 2 for the Business flip or 3 for
    // the Admin flip. after lists the names by type, shownName is the name on screen afterwards,
    // and ccRpt and ccRptAfter are CCRpt before and after.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("ccRpt");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("ccRptAfter");
    const QStringList siteBusiness{"1=Business row", "2=Site row", "3=Admin row"};
    const QStringList siteAdmin{"1=Admin row", "2=Business row", "3=Site row"};
    // Tracing the first row: the site is shown, and the Business flip swaps the names of types 1
    // and 2. Type 1 stays on screen and now holds Business row, and CCRpt BB becomes CR. In these
    // rows CCRpt changes, to CR, only where the site was shown.
    QTest::newRow("site, business") << "1" << "2" << "BB" << siteBusiness << "Business row" << "CR";
    QTest::newRow("business, business") << "2" << "2" << "RS" << siteBusiness << "Site row" << "RS";
    QTest::newRow("admin, business") << "3" << "2" << "AB" << siteBusiness << "Admin row" << "AB";
    QTest::newRow("site, admin") << "1" << "3" << "AB" << siteAdmin << "Admin row" << "CR";
    QTest::newRow("admin, admin") << "3" << "3" << "BB" << siteAdmin << "Site row" << "BB";
    QTest::newRow("business, admin") << "2" << "3" << "SR" << siteAdmin << "Business row" << "SR";
}

void TestCustomer::flip()
{
    QFETCH(QString, shown);
    QFETCH(QString, menu);
    QFETCH(QString, ccRpt);
    QFETCH(QStringList, after);
    QFETCH(QString, shownName);
    QFETCH(QString, ccRptAfter);
    threeAddresses("P1", ccRpt);
    display("P1");
    // Selector items 0 to 2 stand for types 1 to 3. The Save commits the display-address rebuild
    // made by the change, so the flip starts with no pending edit.
    win->ComboBox_TestAdd->setCurrentIndex(shown.toInt() - 1);
    win->ComboBox_TestAddChange();
    win->BitBtn_SaveClick();
    (menu == "2" ? win->FlipSiteBusiness1 : win->FlipSiteAdmin1)->trigger();
    QCOMPARE(namesByType("P1"), after);
    // No CustAdd row of type 9 is left once the flip is done.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Atype = '9'"), 0);
    // The shown type is kept; only its contents change.
    QCOMPARE(field(*cust->Query_Address, "Atype"), shown);
    QCOMPARE(win->EditName->text(), shownName);
    // isFlip is false again after the flip.
    QVERIFY(!win->isFlip);
    QVERIFY(win->IndicatorLit(win->ST_Billing) && win->IndicatorLit(win->ST_Admin));
    // The extra-copy code waits for Save.
    QCOMPARE(field(*cust->Query_Customer, "CCRpt"), ccRptAfter);
    // The database still holds the old CCRpt while the query holds the new one.
    QCOMPARE(stored("SELECT CCRpt FROM Customer WHERE Customer_code = 'P1'"), ccRpt);
    QVERIFY(cust->Query_Customer->inWriteState());
    win->BitBtn_SaveClick();
    QCOMPARE(stored("SELECT CCRpt FROM Customer WHERE Customer_code = 'P1'"), ccRptAfter);
}

void TestCustomer::flipPartnerCheckedInTheDatabase()
{
    threeAddresses("P2", "RS");
    customer("P3");
    address("P3", "1", "Only a site");
    display("P3");
    // P3 has only a site, so both flips refuse with a message and leave its row alone.
    win->FlipSiteBusiness1->trigger();
    QCOMPARE(user->lastText(), QStringLiteral("Sorry there is no current Business Address"));
    win->FlipSiteAdmin1->trigger();
    QCOMPARE(user->lastText(), QStringLiteral("Sorry there is no current Admin Address"));
    QCOMPARE(namesByType("P3"), QStringList{"1=Only a site"});

    // The business address lit on screen but gone from the database.
    display("P2");
    QVERIFY(win->IndicatorLit(win->ST_Billing));
    // The indicator was lit from what was shown. The flip checks the database when triggered,
    // finds no type 2 row and refuses.
    t->openAnother()->exec(QStringLiteral("DELETE FROM CustAdd WHERE Customer_code = 'P2' AND Atype = '2'"));
    win->FlipSiteBusiness1->trigger();
    QCOMPARE(user->lastText(), QStringLiteral("Sorry there is no current Business Address"));
    QCOMPARE(namesByType("P2"), (QStringList{"1=Site row", "3=Admin row"}));
}

// ---- services ---------------------------------------------------------------------------------------------------

void TestCustomer::addressControlOnDoubleClick()
{
    threeAddresses("D1", "AB");
    display("D1");
    // Billing is shown and then saved, so the double click meets no pending edit.
    win->ComboBox_TestAdd->setCurrentIndex(1);
    win->ComboBox_TestAddChange();
    win->BitBtn_SaveClick();
    // With CCRpt AB the message lists 3 then 2, and the shown address stays Business row.
    QTest::mouseDClick(win->ST_Site, Qt::LeftButton);
    QCOMPARE(user->lastText(), QStringLiteral("Report/Bill Address's :3 2 "));
    QCOMPARE(win->EditName->text(), QStringLiteral("Business row"));
}

void TestCustomer::webPage_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("opened");   // empty: nothing opens
    QTest::addColumn<QString>("message");  // empty: none
    const QString base = QStringLiteral("https://yourwater.example.gov/inventory.php?pwsno=");
    const QString refused = QStringLiteral("The setting OSHDWeb must hold the web address (http:// or https://) of the "
                                           "state's water-system page; it holds \"%1\"");
    // Traced: with a valid base, ID 410012345 opens the base followed by 00123. The first two
    // characters are dropped and at most the next five are kept, as 41AB gives AB and 4100 gives
    // 00. An ID with another start, or no ID, opens nothing and shows nothing.
    QTest::newRow("nine characters") << base << "410012345" << base + "00123" << "";
    QTest::newRow("short") << base << "41AB" << base + "AB" << "";
    QTest::newRow("four characters") << base << "4100" << base + "00" << "";
    QTest::newRow("other state") << base << "420012345" << "" << "";
    QTest::newRow("no ID") << base << "" << "" << "";
    // The kept characters are percent-encoded before being appended: <&/> becomes %3C%26%2F%3E and
    // spaces become %20.
    QTest::newRow("characters of a URL") << base << "41<&/>" << base + "%3C%26%2F%3E" << "";
    QTest::newRow("http") << "http://state.example.org/ws/" << "41 0 1" << "http://state.example.org/ws/%200%201" << "";
    // The setting is checked only for an ID that would open a page. It must be an http or https
    // address with a host; otherwise a message quotes it and nothing opens. The last row shows an
    // empty setting passing silently when the ID opens nothing.
    QTest::newRow("empty setting") << "" << "410012345" << "" << refused.arg("");
    QTest::newRow("file") << "file:" << "410012345" << "" << refused.arg("file:");
    QTest::newRow("file path") << "file:///etc/" << "410012345" << "" << refused.arg("file:///etc/");
    QTest::newRow("javascript") << "javascript:" << "410012345" << "" << refused.arg("javascript:");
    QTest::newRow("no host") << "https://" << "410012345" << "" << refused.arg("https://");
    QTest::newRow("no setting, other state") << "" << "420012345" << "" << "";
}

void TestCustomer::webPage()
{
    QFETCH(QString, base);
    QFETCH(QString, id);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    setting(TCustomerRules::SettingOshdWeb, base);
    customer("W1", {{"ID", id}});
    address("W1", "1", "Willow Spring");
    display("W1");
    // OshdWeb holds the setting as it was read when the customer was shown.
    QCOMPARE(win->OshdWeb, base);
    UrlCatcher catcher;
    // Each scheme the window might open is routed to the catcher. The handlers are removed right
    // after the click, before any check can stop the test.
    for (const char *s : kSchemes) QDesktopServices::setUrlHandler(QString::fromLatin1(s), &catcher, "open");
    user->clear();
    win->BitBtn_OSHDWeb->click();
    for (const char *s : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    QCOMPARE(catcher.urls.size(), opened.isEmpty() ? 0 : 1);
    // Compared fully encoded, so the percent escapes are checked as written.
    if (!opened.isEmpty()) QCOMPARE(catcher.urls.first().toString(QUrl::FullyEncoded), opened);
    QCOMPARE(user->texts().join('|'), message);
}

void TestCustomer::siteAddress_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("text");
    // Lines are joined with a lone \r, and the last line is "City, ST Zip" with a single space.
    // Three and four lines give the same text, while two lines drop the name.
    QTest::newRow("three lines") << "T1" << 3 << "Tamarack Water\r44 Tamarack Rd\rLa Pine, OR 97739";
    QTest::newRow("four lines") << "T1" << 4 << "Tamarack Water\r44 Tamarack Rd\rLa Pine, OR 97739";
    QTest::newRow("two lines") << "T1" << 2 << "44 Tamarack Rd\rLa Pine, OR 97739";
    // T2 has no type 1 row, so the text is built from empty parts and keeps only its separators
    // and spaces.
    QTest::newRow("no site row") << "T2" << 3 << "\r\r,  ";
    QTest::newRow("no site row, two lines") << "T2" << 2 << "\r,  ";
}

void TestCustomer::siteAddress()
{
    QFETCH(QString, code);
    QFETCH(int, lines);
    QFETCH(QString, text);
    // The test inserts no Customer rows; the CustAdd rows alone give the expected text.
    address("T1", "1", "Tamarack Water", "44 Tamarack Rd", "La Pine", "OR", "97739");
    address("T1", "2", "Tamarack Billing", "PO Box 1", "Bend", "OR", "97709");
    address("T2", "2", "Billing only", "PO Box 2", "Bend", "OR", "97709");
    // Starting from "stale" shows that SiteAddress replaces the output string instead of appending
    // to it.
    QString result = QStringLiteral("stale");
    TfrmCustomer::SiteAddress(code, lines, result);
    QCOMPARE(result, text);
}

void TestCustomer::pictures()
{
    setting("ComboBoxFields", "CCRpt\r\nBilling_Type\r\nCustomer_Type\r\nReport_nox");
    setting("CCRpt", "RS\r\nBB\r\nAB\r\nRA\r\nSR");
    setting("Billing_Type", "EOM\r\nCOM");
    customer("PINEHOL", {{"WSName", "Pine Hollow Water Co"}, {"County", "Deschutes"}, {"ID", "4100123"},
                         {"Cc_OSHD", "Yes"}, {"Po", "2026-114"}, {"Cust_Cat", "2"}, {"CCRpt", "BB"},
                         {"Billing_Type", "EOM"}, {"Location", "12 Pine Rd"}, {"Water_System_Sources", "2 wells"},
                         {"Statecode", "C"}, {"Route", "North"}, {"Sequence", "4"}});
    // A second customer whose code begins with PINEHOL; the display address checked below is still
    // PINEHOL's own site.
    threeAddresses("PINEHOL-X", "RS");
    address("PINEHOL", "1", "Pine Hollow Water Co", "12 Pine Rd", "Bend", "OR", "97701");
    address("PINEHOL", "2", "Pine Hollow HOA", "PO Box 9", "Bend", "OR", "97709");
    // Two source rows and two required tests fill the Source ID page for its picture.
    db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE, SAMPLEPOINT, WSFNAME, SouceID, SourceName) "
                             "VALUES ('PINEHOL', 'WL-0012', 'SP-1', 'WELL #1', 'A', 'North well'), "
                             "('PINEHOL', 'DIST-A', 'SP-9', 'DISTRIBUTION', 'D', 'Distribution')"));
    db().exec(QStringLiteral("INSERT INTO reqtest (Customer_Code, Source, Test, Cycle) VALUES ('PINEHOL', 'WS', 'NITRATE', '1 Year'),"
                             " ('PINEHOL', 'A', 'ARSENIC', '3 Years')"));
    display("PINEHOL");
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // The handler, run with the Site item selected, builds the site's display address, and Save
    // stores it, leaving the window idle for the pictures.
    win->ComboBox_TestAddChange();  // the display address of the site
    win->BitBtn_SaveClick();
    QCOMPARE(win->DBMemoDisplayAddr->toPlainText(), QStringLiteral("Pine Hollow Water Co\n12 Pine Rd\nBend, OR  97701\n"));
    // Pictures are written only when this environment variable names a directory; otherwise each
    // page is only checked to render.
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    for (QWidget *page : {win->Customer_Setup, win->Source_ID}) {
        win->PageControl1->setCurrentWidget(page);
        // grab renders the window as it stands with each tab current in turn.
        const QImage shot = win->grab().toImage();
        QVERIFY(!shot.isNull());
        // File names carry the tab's object name and the engine name, so runs on the two engines
        // do not overwrite each other's pictures.
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("customer-%1-%2.png").arg(page->objectName(), testsupport::engineName()))));
    }
}

// The macro provides main for the test class; isPostgres and engineName tell the tests which
// engine a run uses.
VELMORA_DB_TEST_MAIN(TestCustomer)
#include "tst_customer.moc"
