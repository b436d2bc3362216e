// The customer data module on both engines: the address-control string and
// the datasets it leaves alone while an edit is pending, the address texts,
// source selection, blank addresses, and adding a customer with its defaults.
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/customers/Customer.h"
#include "samples/customers/dmCust.h"
#include "tests/support/Checks.h"
#include "tests/support/TestApp.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>

using testsupport::count;

using AddResult = TdmCust::AddResult;

// Helpers write rows straight to the tables with SQL, so the module under test sees only database
// state and none of it passes through its own datasets.
class TestDmCust : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestApp> app;
    // Not owned: it points at the TestApp's module and is invalid once cleanup resets app.
    TdmCust *cust = nullptr;
    std::unique_ptr<ui::ScriptedSeam> user;

    data::Db &db() { return app->db(); }

    // An empty ccRpt is stored as NULL, while an empty wsName is stored as an empty string.
    void customer(const QString &code, const QString &ccRpt = {}, const QString &wsName = {})
    {
        db().exec(QStringLiteral("INSERT INTO Customer (Customer_code, CCRpt, WSName) VALUES (:c, :r, :n)"),
                  {{"c", code}, {"r", ccRpt.isEmpty() ? QVariant() : ccRpt}, {"n", wsName}});
    }
    // Each extra column gets a numbered parameter, so {"Name": x} makes INSERT INTO CustAdd
    // (Customer_code,Atype,Name) VALUES (:c,:t,:v0).
    void address(const QString &code, const QString &type, const QVariantMap &columns = {})
    {
        QStringList cols{QStringLiteral("Customer_code"), QStringLiteral("Atype")};
        QStringList marks{QStringLiteral(":c"), QStringLiteral(":t")};
        data::Params p{{"c", code}, {"t", type}};
        int i = 0;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
            // add is an SQL keyword, so that column name is quoted.
            cols << (it.key() == QLatin1String("add") ? QStringLiteral("\"add\"") : it.key());
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        db().exec(QStringLiteral("INSERT INTO CustAdd (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), p);
    }
    void addSource(const QString &code, const QString &stateCode, const QString &sourceId = {})
    {
        // An omitted sourceId is stored as an empty string, not NULL.
        db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE, SouceID) VALUES (:c, :s, :i)"),
                  {{"c", code}, {"s", stateCode}, {"i", sourceId}});
    }
    void setDefaults(const QStringList &lines)
    {
        // The settings row is matched without regard to letter case and deleted first, so exactly
        // one defaults row exists after the insert.
        db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", TdmCust::SettingDefaults}});  // a new database has it
        // The default lines are stored as one memo, joined by CR LF.
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlType, ApplControlMemo) VALUES (:n, 'MEMO', :m)"),
                  {{"n", TdmCust::SettingDefaults}, {"m", lines.join(QStringLiteral("\r\n"))}});
    }
    QStringList column(data::Dataset &ds, const QString &field)
    {
        QStringList out;
        // Reads each row's display text by field index, over all rows of the dataset.
        for (int r = 0; r < ds.recordCount(); ++r) out << ds.displayTextAt(r, ds.fieldByName(field).index());
        return out;
    }

private slots:
    void init();
    void cleanup();

    void addressControl_data();
    void addressControl();
    void addressControlWritesOnlyWithinTheString();
    void addressControlReadsAnotherDesksChanges();
    void addressControlLeavesPendingEditsAlone_data();
    void addressControlLeavesPendingEditsAlone();
    void customerWindowShowsAnEditBegun_data();
    void customerWindowShowsAnEditBegun();

    void cityStZip_data();
    void cityStZip();
    void displayAddress_data();
    void displayAddress();
    void addressesFollowTheCustomer();

    void syncSourceID_data();
    void syncSourceID();
    void typedSourceBelongsToTheCustomer();

    void clearBlankNameAddress();

    void codeInUse_data();
    void codeInUse();
    void addCustomerWithDefaults();
    void addCustomerRefused_data();
    void addCustomerRefused();
    void addCustomerIsAllOrNothing_data();
    void addCustomerIsAllOrNothing();
    void addedCustomerReachesTheListAndOtherDesks();
    void desksAddingOneCodeAtOnce();
};

void TestDmCust::init()
{
    // The scripted seam is made before the app and destroyed after it in cleanup.
    user = std::make_unique<ui::ScriptedSeam>();
    app = std::make_unique<testsupport::TestApp>();
    cust = &app->custModule;
    // Tests read the global after each check, so it is reset to the same start value before every
    // test.
    AddrControl = QStringLiteral("1 1 ");
}

void TestDmCust::cleanup()
{
    app.reset();
    user.reset();
}

// ---- the customer window's edit state ----------------------------------------------------

void TestDmCust::customerWindowShowsAnEditBegun_data()
{
    QTest::addColumn<QString>("dataset");
    // Each row names a dataset that is found by objectName among the module's children.
    QTest::newRow("the customer") << "Query_Customer";
    QTest::newRow("an address") << "Query_Address";
    QTest::newRow("a source") << "Query_Source";
}

// The module tells; the window listens and shows its edit state.
void TestDmCust::customerWindowShowsAnEditBegun()
{
    QFETCH(QString, dataset);
    customer(QStringLiteral("K1"));
    address(QStringLiteral("K1"), QStringLiteral("1"));
    addSource(QStringLiteral("K1"), QStringLiteral("OR123"));
    cust->Sync_Customer(QStringLiteral("K1"));
    // "*" selects every source of K1, so the source dataset is not empty.
    cust->Sync_SourceID(QStringLiteral("K1"), QStringLiteral("*"));

    TfrmCustomer window(cust);
    QPushButton *save = window.BitBtn_Save, *lookup = window.BitBtn_CustomerLookup, *close = window.BitBtn_Close;
    QVERIFY(!save->isEnabled());
    QSignalSpy told(cust, &TdmCust::customerEditBegun);

    auto *ds = cust->findChild<data::Dataset *>(dataset);
    QVERIFY(ds && !ds->isEmpty());
    ds->edit();
    // The spy needs at least one signal, since more than one may come during a single edit.
    QVERIFY(told.count() >= 1);
    QVERIFY(save->isEnabled());
    // Once an edit begins, Save is enabled and default, the lookup loses default, and Close reads
    // "&Cancel".
    QVERIFY(save->isDefault());
    QVERIFY(!lookup->isDefault());
    QCOMPARE(close->text(), QStringLiteral("&Cancel"));
    // Cancelling drops the edit, so the module is not left with a pending change at cleanup.
    ds->cancel();
}

// ---- address control -----------------------------------------------------------------

void TestDmCust::addressControl_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("ccRpt");
    QTest::addColumn<QString>("expected");

    // Address types present, then the string for: no code, another code, CR, RS, BB, AB, RA, SR.
    const QStringList codes{"", "XX", "CR", "RS", "BB", "AB", "RA", "SR"};
    const struct {
        const char *types;
        QStringList outcomes;
    } table[] = {
        {"1", {"1 1 ", "1 1 ", "1 1 ", "1 1 ", "1 1 ", "1 1 ", "1 1 ", "1 1 "}},
        {"12", {"2 2 ", "2 2 ", "212 ", "212 ", "2 2 ", "2 2 ", "232 ", "1 2 "}},
        {"13", {"3 3 ", "3 3 ", "313 ", "313 ", "3 3 ", "3 3 ", "333 ", "1 3 "}},
        {"123", {"2 2 ", "2 2 ", "212 ", "212 ", "2 2 ", "3 2 ", "232 ", "1 2 "}},
    };
    // Four type sets by eight codes give 32 rows; e.g. types 13 with RA gives "333 ", and types
    // 123 with AB gives "3 2 ".
    for (const auto &row : table)
        for (int i = 0; i < codes.size(); ++i)
            QTest::addRow("types %s, code '%s'", row.types, qPrintable(codes[i]))
                << QString::fromLatin1(row.types) << codes[i] << row.outcomes[i];
}

void TestDmCust::addressControl()
{
    QFETCH(QString, types);
    QFETCH(QString, ccRpt);
    QFETCH(QString, expected);
    customer(QStringLiteral("OTHER"), QStringLiteral("SR"));
    address(QStringLiteral("OTHER"), QStringLiteral("1"));
    customer(QStringLiteral("K1"), ccRpt);
    for (const QChar type : types) address(QStringLiteral("K1"), type, {{"Name", QStringLiteral("Addr ") + type}});
    // The shared datasets stand elsewhere, on another row.
    cust->Sync_Customer(QStringLiteral("OTHER"));

    // With no edit pending the check returns true and leaves the customer and its sorted addresses
    // open, on the first address.
    QVERIFY(TfrmCustomer::AddressControlCheck(QStringLiteral("K1")));
    QCOMPARE(AddrControl, expected);
    // The customer and its addresses are left open, on the first address.
    QCOMPARE(cust->Query_Customer->fieldByName("Customer_code").asString(), QStringLiteral("K1"));
    QCOMPARE(cust->Query_Address->recordCount(), types.size());
    QCOMPARE(cust->Query_Address->recNo(), 1);
    QCOMPARE(cust->Query_Address->fieldByName("Atype").asString(), QStringLiteral("1"));
}

// Standing on the customer already, the check still shows what another desk
// saved since: its extra-copy code and the address it added.
void TestDmCust::addressControlReadsAnotherDesksChanges()
{
    customer(QStringLiteral("K1"));
    address(QStringLiteral("K1"), QStringLiteral("1"));
    QVERIFY(TfrmCustomer::AddressControlCheck(QStringLiteral("K1")));
    QCOMPARE(AddrControl, QStringLiteral("1 1 "));
    auto other = app->testDb().openAnother();
    other->exec(QStringLiteral("UPDATE Customer SET CCRpt = 'SR', WSName = 'Kestrel Water' WHERE Customer_code = 'K1'"));
    other->exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('K1', '2', 'Kestrel Billing')"));
    // QTRY polls until both datasets have been flagged stale by the other connection's changes,
    // giving up after 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(cust->Query_Address->stale() && cust->Query_Customer->stale(), 60000);
    QVERIFY(TfrmCustomer::AddressControlCheck(QStringLiteral("K1")));
    // SR with types 1 and 2 gives "1 2 ", so the check reread both the code and the new address.
    QCOMPARE(AddrControl, QStringLiteral("1 2 "));
    QCOMPARE(cust->Query_Customer->fieldByName("WSName").asString(), QStringLiteral("Kestrel Water"));
    QCOMPARE(cust->Query_Address->recordCount(), 2);
}

void TestDmCust::addressControlWritesOnlyWithinTheString()
{
    // The accounts module passes three characters.
    QString r;
    // The result takes the length of the string passed last: three characters in give "212", the
    // first three of "212 ".
    TdmCust::PrepAddrControl(QStringLiteral("RS"), QStringLiteral("12"), r, QStringLiteral("1 1"));
    QCOMPARE(r, QStringLiteral("212"));
    // One character in gives only "2", and an empty string gives an empty result.
    TdmCust::PrepAddrControl(QStringLiteral("RA"), QStringLiteral("123"), r, QStringLiteral("1"));
    QCOMPARE(r, QStringLiteral("2"));
    TdmCust::PrepAddrControl(QStringLiteral("BB"), QStringLiteral("2"), r, QString());
    QCOMPARE(r, QString());
}

void TestDmCust::addressControlLeavesPendingEditsAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    // SHOWN has code CR with types 1 and 2, giving "212 "; PRINTED has no code and types 1 and 3,
    // giving "3 3 ".
    QTest::newRow("the customer shown") << "SHOWN" << "212 ";
    QTest::newRow("another customer") << "PRINTED" << "3 3 ";
}

void TestDmCust::addressControlLeavesPendingEditsAlone()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    customer(QStringLiteral("SHOWN"), QStringLiteral("CR"));
    address(QStringLiteral("SHOWN"), QStringLiteral("1"), {{"Name", "Shown site"}});
    address(QStringLiteral("SHOWN"), QStringLiteral("2"), {{"Name", "Shown billing"}});
    customer(QStringLiteral("PRINTED"));
    address(QStringLiteral("PRINTED"), QStringLiteral("1"), {{"Name", "Printed site"}});
    address(QStringLiteral("PRINTED"), QStringLiteral("3"), {{"Name", "Printed admin"}});

    // The customer window shows SHOWN's billing address, half typed.
    cust->Sync_Customer(QStringLiteral("SHOWN"));
    cust->Sync_Address(QStringLiteral("SHOWN"));
    QVERIFY(cust->Query_Address->locate("Atype", "2"));
    cust->Query_Address->edit();
    cust->Query_Address->fieldByName("Name").setValue(QStringLiteral("Shown billing, new name"));

    // While an edit is pending the check returns false, yet still sets AddrControl for the target.
    QVERIFY(!TfrmCustomer::AddressControlCheck(target));
    QCOMPARE(AddrControl, expected);
    // Nothing moved, nothing posted or dropped.
    QCOMPARE(cust->Query_Address->state(), data::DsState::Edit);
    QCOMPARE(cust->Query_Address->fieldByName("Name").asString(), QStringLiteral("Shown billing, new name"));
    QCOMPARE(cust->Query_Address->fieldByName("Customer_code").asString(), QStringLiteral("SHOWN"));
    QCOMPARE(cust->Query_Customer->fieldByName("Customer_code").asString(), QStringLiteral("SHOWN"));
    // The old name is still the one stored, so nothing was posted.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Name = 'Shown billing'"), 1);

    // Once saved, printing brings the datasets onto the customer.
    cust->Query_Address->post();
    QVERIFY(TfrmCustomer::AddressControlCheck(target));
    QCOMPARE(AddrControl, expected);
    QCOMPARE(cust->Query_Customer->fieldByName("Customer_code").asString(), target);
    QCOMPARE(cust->Query_Address->fieldByName("Customer_code").asString(), target);
    QCOMPARE(cust->Query_Address->fieldByName("Atype").asString(), QStringLiteral("1"));
}

// ---- address texts ------------------------------------------------------------------

void TestDmCust::cityStZip_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("st");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << "X" << "YY" << "12345" << "X, YY  12345";
    QTest::newRow("long city") << "Klamath Falls" << "OR" << "97601-1234" << "Klamath Falls, OR  97601-1234";
    // All empty gives a comma, one space, then two spaces: ",   ".
    QTest::newRow("nothing") << "" << "" << "" << ",   ";
}

void TestDmCust::cityStZip()
{
    QFETCH(QString, city);
    QFETCH(QString, st);
    QFETCH(QString, zip);
    QFETCH(QString, expected);
    QCOMPARE(TdmCust::CityStZip(city, st, zip), expected);
    // The calculated field of both address datasets.
    address(QStringLiteral("K1"), QStringLiteral("1"),
            {{"City_st", city.isEmpty() ? QVariant() : city}, {"St", st}, {"Zip", zip}});
    cust->Sync_Address(QStringLiteral("K1"));
    QCOMPARE(cust->Query_Address->fieldByName("CityStZip").asString(), expected);
    cust->tblAddress->open();
    // The list dataset calculates the same field as the address query.
    QCOMPARE(cust->tblAddress->fieldByName("CityStZip").asString(), expected);
}

void TestDmCust::displayAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no contact") << "Abbott Springs Water Co" << "" << "1200 Main St"
                                << "Abbott Springs Water Co\r\n1200 Main St\r\nBend, OR  97701\r\n";
    QTest::newRow("contact") << "Abbott Springs Water Co" << "Dana Ruiz" << "1200 Main St"
                             << "Abbott Springs Water Co\r\nAttention: Dana Ruiz\r\n1200 Main St\r\nBend, OR  97701\r\n";
    // Empty name and street still keep their lines, as bare CR LF.
    QTest::newRow("no name, no street") << "" << "" << "" << "\r\n\r\nBend, OR  97701\r\n";
}

void TestDmCust::displayAddress()
{
    QFETCH(QString, name);
    QFETCH(QString, contact);
    QFETCH(QString, street);
    QFETCH(QString, expected);
    address(QStringLiteral("K1"), QStringLiteral("1"),
            {{"Name", name}, {"Contact", contact}, {"add", street}, {"City_st", "Bend"}, {"St", "OR"}, {"Zip", "97701"}});
    cust->Sync_Address(QStringLiteral("K1"));
    QCOMPARE(TdmCust::DisplayAddress(*cust->Query_Address), expected);
}

void TestDmCust::addressesFollowTheCustomer()
{
    customer(QStringLiteral("K1"));
    address(QStringLiteral("K1"), QStringLiteral("1"));
    customer(QStringLiteral("K2"));
    address(QStringLiteral("K2"), QStringLiteral("1"));
    address(QStringLiteral("K2"), QStringLiteral("2"));
    address(QStringLiteral("LOOSE"), QStringLiteral("1"));

    cust->Sync_Customer(QStringLiteral("K2"));
    // Syncing to K2 brings its addresses in type order.
    QCOMPARE(column(*cust->Query_Address, "Atype"), QStringList({"1", "2"}));
    QCOMPARE(cust->Query_Address->fieldByName("Customer_code").asString(), QStringLiteral("K2"));
    cust->Sync_Customer(QStringLiteral("K1"));
    QCOMPARE(column(*cust->Query_Address, "Customer_code"), QStringList({"K1"}));
    // Addresses of a code without a customer row.
    cust->Sync_Customer(QStringLiteral("LOOSE"));
    // LOOSE has no customer row, yet its address is shown, so addresses are selected by code
    // alone.
    QCOMPARE(column(*cust->Query_Address, "Customer_code"), QStringList({"LOOSE"}));
}

// ---- sources ------------------------------------------------------------------------------

void TestDmCust::syncSourceID_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"DIST-A", "WELL-1", "WELL-2"};
    QTest::newRow("star") << "*" << all;
    QTest::newRow("blank") << " " << all;
    // A tab, which is below a space, selects all sources just as a blank or "*" does.
    QTest::newRow("below blank") << "\t" << all;
    QTest::newRow("one source") << "WELL-1" << QStringList{"WELL-1"};
    // A named source must match in letter case, so "well-1" finds nothing.
    QTest::newRow("not the letter case") << "well-1" << QStringList{};
    QTest::newRow("unknown") << "WELL-9" << QStringList{};
    // An empty source leaves the earlier selection of K2's X-9 in place.
    QTest::newRow("empty: unchanged") << "" << QStringList{"X-9"};
}

void TestDmCust::syncSourceID()
{
    QFETCH(QString, source);
    QFETCH(QStringList, expected);
    // Sources are inserted out of order, yet the full selection must come back as DIST-A, WELL-1,
    // WELL-2.
    addSource(QStringLiteral("K1"), QStringLiteral("WELL-2"), "B");
    addSource(QStringLiteral("K1"), QStringLiteral("DIST-A"));
    addSource(QStringLiteral("K1"), QStringLiteral("WELL-1"), "A");
    addSource(QStringLiteral("K2"), QStringLiteral("X-9"));
    addSource(QStringLiteral("K2"), QStringLiteral("X-8"));
    cust->Sync_SourceID(QStringLiteral("K2"), QStringLiteral("X-9"));
    // The data source is disabled first, so the last check shows the sync enables it for any
    // non-empty source and leaves it alone for an empty one.
    cust->DataSource_Source->setEnabled(false);

    cust->Sync_SourceID(QStringLiteral("K1"), source);
    QCOMPARE(column(*cust->Query_Source, "WSFSTATECODE"), expected);
    QCOMPARE(cust->DataSource_Source->enabled(), !source.isEmpty());
}

void TestDmCust::typedSourceBelongsToTheCustomer()
{
    customer(QStringLiteral("K1"));
    cust->Sync_Customer(QStringLiteral("K1"));
    cust->Sync_SourceID(QStringLiteral("K1"), QStringLiteral("*"));
    cust->Query_Source->append();
    cust->Query_Source->fieldByName("WSFSTATECODE").setValue(QStringLiteral("WELL-3"));
    // A new source row gets the synced customer's code as soon as it is appended, before its post.
    QCOMPARE(cust->Query_Source->fieldByName("Customer_code").asString(), QStringLiteral("K1"));
    cust->Query_Source->post();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustSrc WHERE Customer_code = 'K1' AND WSFSTATECODE = 'WELL-3'"), 1);
}

// ---- blank addresses ---------------------------------------------------------------------

void TestDmCust::clearBlankNameAddress()
{
    address(QStringLiteral("K1"), QStringLiteral("1"), {{"Name", "Site"}});
    // Type 2 with nothing in it is deleted.
    address(QStringLiteral("K1"), QStringLiteral("2"));                                         // empty: goes
    address(QStringLiteral("K1"), QStringLiteral("3"), {{"add", "PO Box 12"}});                 // no name, a street
    // A type 1 address is kept even when empty.
    address(QStringLiteral("K2"), QStringLiteral("1"));                                         // an empty site stays
    address(QStringLiteral("K3"), QStringLiteral("2"),
            {{"Name", ""}, {"add", ""}, {"Phone", ""}, {"CustAddEmailActive", false}});         // empty texts: goes
    address(QStringLiteral("K3"), QStringLiteral("3"), {{"CustAddEmailActive", true}});         // a switch set
    // An audit column alone does not keep a row.
    address(QStringLiteral("K4"), QStringLiteral("2"), {{"CustAddzUserString", "desk2"}});       // audit only: goes
    address(QStringLiteral("K4"), QStringLiteral("3"), {{"CustAddEmail", "lab@abbott.example"}}); // an e-mail

    // Three rows go: K1 type 2, K3 type 2 and K4 type 2.
    QCOMPARE(cust->ClearBlankNameAddress(), 3);
    QSqlQuery q = db().exec(QStringLiteral("SELECT Customer_code, Atype FROM CustAdd ORDER BY Customer_code, Atype"));
    QStringList left;
    while (q.next()) left << q.value(0).toString() + q.value(1).toString();
    QCOMPARE(left, QStringList({"K11", "K13", "K21", "K33", "K43"}));
}

// ---- new customers --------------------------------------------------------------------------

void TestDmCust::codeInUse_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("address, same case") << "CustAdd" << "ABC" << "ABC" << true;
    // A code is in use when either table holds it in any letter case, including Ü against ü, but
    // only at the same length and with the same letters.
    QTest::newRow("address, other case") << "CustAdd" << "abc" << "ABC" << true;
    QTest::newRow("customer only") << "Customer" << "Abc" << "ABC" << true;
    QTest::newRow("longer code") << "CustAdd" << "ABCD" << "ABC" << false;
    QTest::newRow("quote in code") << "CustAdd" << "O'NEIL" << "o'neil" << true;
    QTest::newRow("umlaut, same text") << "CustAdd" << "ÜBER7" << "ÜBER7" << true;
    QTest::newRow("umlaut, other case") << "Customer" << "über7" << "ÜBER7" << true;
    QTest::newRow("other letter") << "CustAdd" << "UBER7" << "ÜBER7" << false;
}

void TestDmCust::codeInUse()
{
    QFETCH(QString, table);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, inUse);
    // The stored code goes into CustAdd as a type 2 address, or into Customer.
    if (table == QLatin1String("CustAdd")) address(stored, QStringLiteral("2"));
    else customer(stored);
    QCOMPARE(cust->CodeInUse(typed), inUse);
}

void TestDmCust::addCustomerWithDefaults()
{
    // Default keys are matched to column names without regard to letter case; the empty line is
    // passed over silently.
    setDefaults({"Cust_Cat=3", "billing_type=EOM", "Price=12.50", "Next_inorganic_due_inlast=03/15/2027", "Cc_OSHD=No",
                 "", "NoSuchColumn=1", "Po; DROP TABLE Customer=1", "Customer_code=HIJACK"});
    QStringList skipped;
    QCOMPARE(cust->AddCustomer(QStringLiteral("abc"), QStringLiteral("Abbott Springs Water Co"), &skipped), AddResult::Added);
    // Keys that are not columns, and Customer_code itself, are skipped and reported in order, so
    // defaults cannot change the code.
    QCOMPARE(skipped, QStringList({"NoSuchColumn", "Po; DROP TABLE Customer", "Customer_code"}));

    // The typed "abc" is stored as ABC.
    cust->Sync_Customer(QStringLiteral("ABC"));
    data::QueryDataset &c = *cust->Query_Customer;
    QCOMPARE(c.recordCount(), 1);
    QCOMPARE(c.fieldByName("WSName").asString(), QStringLiteral("Abbott Springs Water Co"));
    QCOMPARE(c.fieldByName("Cust_Cat").asString(), QStringLiteral("3"));
    QCOMPARE(c.fieldByName("Billing_Type").asString(), QStringLiteral("EOM"));
    // Price 12.50 is raw 125000, and 03/15/2027 is read as month, day, year.
    QCOMPARE(c.fieldByName("Price").asMoney(), data::Money::fromRaw(125000));
    QCOMPARE(c.fieldByName("Next_inorganic_due_inlast").asDate(), QDate(2027, 3, 15));
    QCOMPARE(c.fieldByName("Cc_OSHD").asString(), QStringLiteral("No"));
    // The add makes one type 1 address named after the customer.
    QCOMPARE(column(*cust->Query_Address, "Atype"), QStringList({"1"}));
    QCOMPARE(cust->Query_Address->fieldByName("Name").asString(), QStringLiteral("Abbott Springs Water Co"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 1);
    // The list shows the new address.
    QVERIFY(cust->tblAddress->locate({"Customer_code", "Atype"}, {"ABC", "1"}));
}

void TestDmCust::addCustomerRefused_data()
{
    QTest::addColumn<QString>("existing");  // "address" or "customer" row with code ABC, or none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<AddResult>("expected");
    QTest::newRow("empty code") << "" << "" << AddResult::EmptyCode;
    // A code of only spaces counts as empty.
    QTest::newRow("blank code") << "" << "   " << AddResult::EmptyCode;
    // A code held in either table, in any letter case, refuses the add, and neither table gains a
    // row.
    QTest::newRow("address holds it") << "address" << "abc" << AddResult::CodeInUse;
    QTest::newRow("customer holds it") << "customer" << "Abc" << AddResult::CodeInUse;
}

void TestDmCust::addCustomerRefused()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(AddResult, expected);
    if (existing == QLatin1String("address")) address(QStringLiteral("ABC"), QStringLiteral("2"));
    if (existing == QLatin1String("customer")) customer(QStringLiteral("ABC"));
    const int customers = count(db(), "SELECT COUNT(*) FROM Customer"), addresses = count(db(), "SELECT COUNT(*) FROM CustAdd");
    QCOMPARE(cust->AddCustomer(typed, QStringLiteral("Baker Creek")), expected);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), customers);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), addresses);
}

void TestDmCust::addCustomerIsAllOrNothing_data()
{
    QTest::addColumn<QString>("badDefault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusedField");  // named by the message
    // Each bad default, or a name too long for WSName, makes the add throw a DbError whose message
    // names the field in quotes.
    QTest::newRow("too long") << "Cust_Cat=12" << "Alder Creek" << "Cust_Cat";
    QTest::newRow("no amount") << "Price=twelve" << "Alder Creek" << "Price";
    QTest::newRow("no date") << "Next_organic_due_orlast=13/45/2027" << "Alder Creek" << "Next_organic_due_orlast";
    // Fits the address's Name (65), not the customer's WSName (50).
    QTest::newRow("name too long for the customer") << "" << QString(55, QLatin1Char('A')) << "WSName";
}

void TestDmCust::addCustomerIsAllOrNothing()
{
    QFETCH(QString, badDefault);
    QFETCH(QString, name);
    QFETCH(QString, refusedField);
    setDefaults({"Billing_Type=EOM", badDefault});
    cust->tblAddress->open();
    QString refusal;
    try {
        cust->AddCustomer(QStringLiteral("ABC"), name);
    } catch (const data::DbError &e) {
        refusal = e.message();
    }
    QVERIFY2(refusal.contains(QLatin1Char('\'') + refusedField + QLatin1Char('\'')), qPrintable(refusal));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 0);
    // After the failure the list is not left in an insert or edit, holds no row, and the customer
    // table is closed.
    QVERIFY(!cust->tblAddress->inWriteState());
    QCOMPARE(cust->tblAddress->recordCount(), 0);
    QVERIFY(!cust->Table_Customer->active());

    // Mended, the same code can be added.
    db().exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName = :n"), {{"n", TdmCust::SettingDefaults}});
    QCOMPARE(cust->AddCustomer(QStringLiteral("ABC"), QStringLiteral("Alder Creek")), AddResult::Added);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd WHERE Customer_code = 'ABC'"), 1);
}

// The add reads nothing back: the lookup's list is stale and shows the new
// address at its next read; another desk's datasets on both tables hear of it.
void TestDmCust::addedCustomerReachesTheListAndOtherDesks()
{
    address(QStringLiteral("AAA"), QStringLiteral("1"));
    cust->tblAddress->open();
    auto other = app->testDb().openAnother();
    // A second module on its own connection stands for another desk.
    TdmCust desk(other.get());
    desk.tblAddress->open();
    desk.Sync_Customer(QStringLiteral("ABC"));
    QVERIFY(desk.Query_Customer->isEmpty());

    QCOMPARE(cust->AddCustomer(QStringLiteral("abc"), QStringLiteral("Abbott Springs")), AddResult::Added);
    // The add marks the list stale; moving to its first row rereads it, showing AAA and ABC.
    QVERIFY(cust->tblAddress->stale());
    cust->tblAddress->first();
    QCOMPARE(column(*cust->tblAddress, "Customer_code"), QStringList({"AAA", "ABC"}));
    QCOMPARE(cust->tblAddress->fieldByName("Name").asString(), QString());
    QVERIFY(cust->tblAddress->locate({"Customer_code", "Atype"}, {"ABC", "1"}));
    QCOMPARE(cust->tblAddress->fieldByName("Name").asString(), QStringLiteral("Abbott Springs"));

    // The other desk's list and customer query are flagged stale, polled for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(desk.tblAddress->stale() && desk.Query_Customer->stale(), 60000);
    desk.tblAddress->first();
    QCOMPARE(column(*desk.tblAddress, "Customer_code"), QStringList({"AAA", "ABC"}));
    // refreshIfStale returns true as it rereads, so the new customer's name is shown.
    QVERIFY(desk.Query_Customer->refreshIfStale());
    QCOMPARE(desk.Query_Customer->fieldByName("WSName").asString(), QStringLiteral("Abbott Springs"));
}

// Four desks add the same code at once: one adds it, the others hear that it
// is in use, never a database error. PostgreSQL: their inserts meet at a
// table lock and are let go together.
void TestDmCust::desksAddingOneCodeAtOnce()
{
    auto holder = app->testDb().openAnother();
    // On PostgreSQL another connection holds a table lock on CustAdd in an open transaction, so
    // every desk's insert has to wait for it.
    if (holder->isPostgres()) {
        holder->exec(QStringLiteral("BEGIN"));
        holder->exec(QStringLiteral("LOCK TABLE CustAdd IN SHARE ROW EXCLUSIVE MODE"));
    }
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each probe gets the database setting, the same code and its own name.
        p->start(QStringLiteral(ADDCUSTOMER_PROBE), {app->testDb().dataSetting(), QStringLiteral("ÜBER7"), QStringLiteral("Desk %1").arg(i)});
        QVERIFY(p->waitForStarted(180000));
        desks.push_back(std::move(p));
    }
    // Generous: four sanitized processes start and connect on a busy machine.
    auto lineOf = [](QProcess &p) {
        // An empty string after 180 seconds without a line makes the comparison fail instead of
        // hanging.
        while (!p.canReadLine())
            if (!p.waitForReadyRead(180000)) return QString();
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    // Every desk must say "ready" before any is told to go.
    for (auto &p : desks) QCOMPARE(lineOf(*p), QString("ready"));
    for (auto &p : desks) {
        p->write("go\n");
        // Closing the write channel ends the probe's input after "go".
        p->closeWriteChannel();
    }
    if (holder->isPostgres()) {
        const QString waiting = QStringLiteral(
            "SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE NOT l.granted "
            "AND c.relname = 'custadd' AND c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())");
        // At least two desks must be waiting on CustAdd's lock before the rollback lets them go
        // together; the table name is lower case because PostgreSQL folds unquoted names.
        QTRY_VERIFY_WITH_TIMEOUT(holder->scalar(waiting).toInt() >= 2, 180000);
        holder->exec(QStringLiteral("ROLLBACK"));
    }
    QStringList answers;
    for (auto &p : desks) answers << lineOf(*p);
    // Sorted, the answers must be one "added" and three "in use", with exactly one row in each
    // table.
    answers.sort();
    QCOMPARE(answers, QStringList({"added", "in use", "in use", "in use"}));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Customer"), 1);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM CustAdd"), 1);
}

VELMORA_DB_TEST_MAIN(TestDmCust)
#include "tst_dmcust.moc"
