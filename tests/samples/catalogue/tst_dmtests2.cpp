// The catalogue data module on both engines: the current test and its
// datasets, copying a test into its group memberships, adding and pricing
// members, adding a test, blank codes, and the required-test list settings.
#include "tests/support/Catalogue.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/catalogue/dmTests2.h"
#include "tests/support/Checks.h"
#include "tests/support/TestApp.h"

using testsupport::count;

using data::Money;
using AddResult = TdmTests2::AddResult;
using MemberResult = TdmTests2::MemberResult;
using ListResult = TdmTests2::ListResult;

// Lets the data-driven addTest rows carry AddResult values in a column.
Q_DECLARE_METATYPE(TdmTests2::AddResult)

class TestDmTests2 : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<testsupport::TestApp> app;  // the settings store and window the lists are kept with
    // Points into the current app; init sets it again for each new app, so it must not be used
    // after cleanup.
    TdmTests2 *tests = nullptr;

    data::Db &db() { return app->db(); }
    // The display text of one field for every record, in dataset order.
    QStringList column(data::Dataset &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) out << ds.displayTextAt(r, ds.fieldByName(field).index());
        return out;
    }
    // A membership's columns as text, "|"-separated.
    QString membership(data::Db &on, const QString &group, const QString &sub)
    {
        // Columns come in a fixed order; index 8 is Price_1, kept as raw money units and shown
        // through Money, so a stored 150000 reads as 15.00.
        QSqlQuery q = on.exec(QStringLiteral("SELECT Test_Desc, Test_order, Units, Limits, Method, TestsCertCode, "
                                             "TestsDetLimit, StateCode, Price_1, Certified, CollectedHours FROM testsub "
                                             "WHERE Test_Code = :g AND Sub_Code = :s"),
                              {{"g", group}, {"s", sub}});
        QStringList out;
        // A membership that does not exist gives an empty string.
        if (q.next())
            for (int i = 0; i < 11; ++i)
                out << (i == 8 ? Money::fromRaw(q.value(i).toLongLong()).toString() : q.value(i).toString());
        // Releases the result before the connection is used again.
        q.finish();
        return out.join(QLatin1Char('|'));
    }
    QString memo(const QString &name)
    {
        // Reads one setting's memo text from Appl by name; a missing setting gives an empty
        // string.
        return db().scalar(QStringLiteral("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = :n"), {{"n", name}})
            .toString();
    }

private slots:
    void init();
    void cleanup();

    void syncTestOpensTheTestAndItsRows();
    void testCodeIsReadOnly();
    void groupQueryFollowsTheTest();
    void updateSubTestsCopiesIntoEveryGroup();
    void updateSubTestsOfATestInNoGroup();

    void addGroupItemsCopiesTheMember();
    void addGroupItemsWaitsForThePendingMember();
    void addGroupItemsSkipsAMissingTest();
    void priceMembersTakesCataloguePrices();

    void addTest_data();
    void addTest();
    void addTestTooLongAddsNothing();
    void deleteBlankTests();

    void addReqTest();
    void addReqTestKeepsAnotherDesksLine();
    void addReqTestWithoutCode();
};

// Each test gets a new scripted operator, a new app with its own database, and the seeded
// catalogue; tests then points at the new app's module.
void TestDmTests2::init()
{
    user = std::make_unique<ui::ScriptedSeam>();
    app = std::make_unique<testsupport::TestApp>();
    tests = &app->testsModule;
    catalogue::seed(db());
}

// Destroys app before user, the reverse of the order init made them in.
void TestDmTests2::cleanup()
{
    app.reset();
    user.reset();
}

// A group such as IOC has members but no methods, and a single test such as NO3 has methods but no
// members; both detail queries take the synced code as their parameter.
void TestDmTests2::syncTestOpensTheTestAndItsRows()
{
    for (const char *m : {"EPA 353.2", "SM 4500-NO3F"})
        db().exec(QStringLiteral("INSERT INTO TestMeth (Method, Test_Code, Units, Limits) VALUES (:m, 'NO3', 'mg/L', '10')"),
                  {{"m", m}});
    // A method of another test, which must not show among NO3's methods.
    db().exec(QStringLiteral("INSERT INTO TestMeth (Method, Test_Code, Units) VALUES ('EPA 300.0', 'NO2', 'mg/L')"));
    tests->Sync_Test(QStringLiteral("IOC"));
    QCOMPARE(tests->Query_Tests->recordCount(), 1);
    QCOMPARE(tests->Query_Tests->fieldByName("Test_Desc").asString(), QStringLiteral("Inorganic Chemicals"));
    QCOMPARE(column(*tests->Query_GroupTest, "Sub_Code"), QStringList({"NO3", "NO2", "FLUORIDE", "AS"}));
    QVERIFY(tests->Query_TestMeth->isEmpty());
    tests->Sync_Test(QStringLiteral("NO3"));
    QCOMPARE(column(*tests->Query_TestMeth, "Method"), QStringList({"EPA 353.2", "SM 4500-NO3F"}));
    QVERIFY(tests->Query_GroupTest->isEmpty());
    QCOMPARE(tests->Query_TestMeth->param(TdmTests2::ParamMethods).toString(), QStringLiteral("NO3"));
    QCOMPARE(tests->Query_GroupTest->param(TdmTests2::ParamGroup).toString(), QStringLiteral("NO3"));
    // Exact code: a code in another case is another test.
    tests->Sync_Test(QStringLiteral("no3"));
    QVERIFY(tests->Query_Tests->isEmpty());
}

// Setting Test_Code through Query_Tests throws DbError, yet the same edit can still change other
// fields and post them.
void TestDmTests2::testCodeIsReadOnly()
{
    tests->Sync_Test(QStringLiteral("NO3"));
    tests->Query_Tests->edit();
    QVERIFY_THROWS_EXCEPTION(data::DbError, tests->Query_Tests->fieldByName("Test_Code").setValue("NO3X"));
    tests->Query_Tests->fieldByName("Test_Desc").setValue(QStringLiteral("Nitrate as N"));
    tests->Query_Tests->post();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests WHERE Test_Code = 'NO3' AND Test_Desc = 'Nitrate as N'"), 1);
    // Other datasets on Tests may write the code (adding a test).
    tests->Table_Test->open();
    // Table_Test, used when adding a test, keeps Test_Code writable.
    QVERIFY(!tests->Table_Test->fieldByName("Test_Code").readOnly);
}

void TestDmTests2::groupQueryFollowsTheTest()
{
    // A test shown without Sync_Test brings its members along.
    tests->Query_Tests->setParam(TdmTests2::ParamTest, QStringLiteral("LEADCOPPER"));
    // Opening Query_Tests directly also opens Query_GroupTest with that test's members.
    tests->Query_Tests->open();
    QVERIFY(tests->Query_GroupTest->active());
    QCOMPARE(column(*tests->Query_GroupTest, "Sub_Code"), QStringList({"PB", "CU"}));
}

// IOC is synced first so the group query has been open before NO3 is edited; UpdateSubTests then
// copies NO3's fields into every testsub row with Sub_Code NO3 and returns how many, here IOC and
// NITRATES.
void TestDmTests2::updateSubTestsCopiesIntoEveryGroup()
{
    tests->Sync_Test(QStringLiteral("IOC"));
    tests->Sync_Test(QStringLiteral("NO3"));
    data::QueryDataset &q = *tests->Query_Tests;
    q.edit();
    q.fieldByName("Test_Desc").setValue(QStringLiteral("Nitrate 'as N'"));
    q.fieldByName("Test_order").setValue(10.5);
    q.fieldByName("Units").setValue(QStringLiteral("mg/L N"));
    q.fieldByName("Limits").setValue(QStringLiteral("10.0"));
    q.fieldByName("Method").setValue(QStringLiteral("EPA 353.2"));
    q.fieldByName("TestsCertCode").setValue(QStringLiteral("OR100021"));
    q.fieldByName("TestsDetLimit").setValue(QStringLiteral("0.05"));
    q.fieldByName("Certified").setValue(QStringLiteral("1045"));
    q.fieldByName("Price_1").setValue(QStringLiteral("19.50"));
    q.fieldByName("CollectedHours").setValue(24);
    q.post();
    QCOMPARE(tests->UpdateSubTests(), 2);

    // Both memberships, as another desk reads them; price, Certified and hours stay.
    const auto other = app->testDb().openAnother();
    // Test_Desc keeps its quotes, and the test's Certified value 1045 lands in StateCode; Price_1
    // 15.00, Certified OLD and CollectedHours 1 are the memberships' own, not the 19.50, 1045 and
    // 24 just posted.
    const QString expected = QStringLiteral("Nitrate 'as N'|10.5|mg/L N|10.0|EPA 353.2|OR100021|0.05|1045|15.00|OLD|1");
    QCOMPARE(membership(*other, "IOC", "NO3"), expected);
    QCOMPARE(membership(*other, "NITRATES", "NO3"), expected);
    // Other members are left alone.
    QCOMPARE(membership(*other, "IOC", "NO2"), QStringLiteral("Nitrite|11|mg/l||||||18.00|OLD|1"));
    // Only the two NO3 memberships now have a StateCode.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE StateCode IS NOT NULL"), 2);
}

// SN belongs to no group, so nothing is copied; with Query_Tests closed the call also returns 0.
void TestDmTests2::updateSubTestsOfATestInNoGroup()
{
    tests->Sync_Test(QStringLiteral("SN"));
    QCOMPARE(tests->UpdateSubTests(), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE StateCode IS NOT NULL"), 0);
    // Nothing open, nothing copied.
    tests->Query_Tests->close();
    QCOMPARE(tests->UpdateSubTests(), 0);
}

// AddGroupItems appends the PB member to the open group query and reports PB's catalogue price
// through the pointer; the row stays in insert state until posted.
void TestDmTests2::addGroupItemsCopiesTheMember()
{
    tests->Sync_Test(QStringLiteral("IOC"));
    Money price;
    QCOMPARE(tests->AddGroupItems(QStringLiteral("IOC"), QStringLiteral("PB"), &price), MemberResult::Added);
    QCOMPARE(price, *Money::parse("28.00"));
    data::QueryDataset &g = *tests->Query_GroupTest;
    QCOMPARE(g.state(), data::DsState::Insert);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'IOC'"), 4);  // not posted
    g.post();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'IOC'"), 5);
    QCOMPARE(membership(db(), "IOC", "PB"), QStringLiteral("Lead|21|mg/L|0.015|EPA 200.8||0.001|1030|28.00|1030|4320"));
    // PB's membership in LEADCOPPER is still its only other one.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Sub_Code = 'PB' AND Test_Code = 'LEADCOPPER'"), 1);
}

// While an added member is still in insert state, a second add returns Pending, leaves the price
// as it was and adds no row; moving to the first record posts the pending member, and then the add
// succeeds, giving PB, CU, AS and SN.
void TestDmTests2::addGroupItemsWaitsForThePendingMember()
{
    tests->Sync_Test(QStringLiteral("LEADCOPPER"));
    QCOMPARE(tests->AddGroupItems(QStringLiteral("LEADCOPPER"), QStringLiteral("AS")), MemberResult::Added);
    Money price = *Money::parse("1.00");
    QCOMPARE(tests->AddGroupItems(QStringLiteral("LEADCOPPER"), QStringLiteral("SN"), &price), MemberResult::Pending);
    QCOMPARE(price, *Money::parse("1.00"));
    QCOMPARE(tests->Query_GroupTest->recordCount(), 3);
    tests->Query_GroupTest->first();  // moving off posts the first member
    QCOMPARE(tests->AddGroupItems(QStringLiteral("LEADCOPPER"), QStringLiteral("SN")), MemberResult::Added);
    tests->Query_GroupTest->post();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'LEADCOPPER'"), 4);
}

// An unknown code and a known code in the wrong case both give NotFound and leave the group query
// browsing its four members.
void TestDmTests2::addGroupItemsSkipsAMissingTest()
{
    tests->Sync_Test(QStringLiteral("IOC"));
    QCOMPARE(tests->AddGroupItems(QStringLiteral("IOC"), QStringLiteral("GONE")), MemberResult::NotFound);
    QCOMPARE(tests->AddGroupItems(QStringLiteral("IOC"), QStringLiteral("pb")), MemberResult::NotFound);
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Browse);
    QCOMPARE(tests->Query_GroupTest->recordCount(), 4);
}

// Adds a member GONE with no catalogue test and a raw price of 900000, which reads as 90.00.
void TestDmTests2::priceMembersTakesCataloguePrices()
{
    db().exec(QStringLiteral("INSERT INTO testsub (Test_Code, Sub_Code, Test_order, Price_1) VALUES ('IOC', 'GONE', 40, 900000)"));
    tests->Sync_Test(QStringLiteral("IOC"));
    QCOMPARE(tests->MemberTotal(), *Money::parse("175.00"));  // 15 + 18 + 20 + 32 + 90 as stored
    QCOMPARE(tests->PriceMembers(), *Money::parse("88.00"));  // 18 + 18 + 20 + 32; GONE does not count
    // PriceMembers posts what it changes: the group query is back in browse, and another
    // connection sees IOC's NO3 at 18.00 while GONE keeps its stored price.
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Browse);
    const auto other = app->testDb().openAnother();
    QCOMPARE(other->scalar("SELECT Price_1 FROM testsub WHERE Test_Code = 'IOC' AND Sub_Code = 'NO3'").toLongLong(), 180000);
    QCOMPARE(other->scalar("SELECT Price_1 FROM testsub WHERE Sub_Code = 'GONE'").toLongLong(), 900000);
    // Another group's copy of the same member keeps its price.
    QCOMPARE(other->scalar("SELECT Price_1 FROM testsub WHERE Test_Code = 'NITRATES' AND Sub_Code = 'NO3'").toLongLong(), 150000);
}

// Each row gives the code typed, the result expected, and the code expected in Tests when added:
// codes are upper-cased, compared without regard to case against existing and retired codes, and
// matched as whole codes, not prefixes.
void TestDmTests2::addTest_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<AddResult>("expected");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new, upper-cased") << "zn" << AddResult::Added << "ZN";
    QTest::newRow("prefix of an existing code") << "NO" << AddResult::Added << "NO";
    QTest::newRow("longer than an existing code") << "NO3X" << AddResult::Added << "NO3X";
    QTest::newRow("existing, other case") << "no3" << AddResult::CodeInUse << "";
    QTest::newRow("retired") << "alk" << AddResult::CodeInUse << "";
    QTest::newRow("retired, mixed case") << "Cr-Old" << AddResult::CodeInUse << "";
    QTest::newRow("stored in lower case") << "SIO2" << AddResult::CodeInUse << "";
    QTest::newRow("empty") << "" << AddResult::EmptyCode << "";
    // A code of blanks only counts as empty.
    QTest::newRow("blanks") << "   " << AddResult::EmptyCode << "";
    // Quotes and comment marks are stored as typed.
    QTest::newRow("statement text") << "'; DROP--" << AddResult::Added << "'; DROP--";
}

void TestDmTests2::addTest()
{
    QFETCH(QString, typed);
    QFETCH(AddResult, expected);
    QFETCH(QString, stored);
    // A code kept in lower case, for the "stored in lower case" row.
    db().exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc) VALUES ('sio2', 'Silica')"));
    const int before = count(db(), "SELECT COUNT(*) FROM Tests");
    QCOMPARE(tests->AddTest(typed, QStringLiteral("Zinc")), expected);
    if (expected != AddResult::Added) {
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests"), before);
        return;
    }
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests"), before + 1);
    const auto other = app->testDb().openAnother();
    QSqlQuery q = other->exec(QStringLiteral("SELECT Test_Desc, TestsZDeleteFlag FROM Tests WHERE Test_Code = :c"), {{"c", stored}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Zinc"));
    QCOMPARE(q.value(1).toBool(), false);
    // The delete flag of the new test is written as false, not left null.
    QVERIFY(!q.value(1).isNull());
    q.finish();
    // Afterwards Table_Test can find the new test, and it is not Retired.
    QVERIFY(tests->Table_Test->locate("Test_Code", stored));
    QVERIFY(!TdmTests2::Retired(*tests->Table_Test));
}

void TestDmTests2::addTestTooLongAddsNothing()
{
    tests->Table_Test->open();
    // A 13-character code makes AddTest throw DbError; the table is back in browse, holding only
    // the seeded tests both in the dataset and in the database.
    QVERIFY_THROWS_EXCEPTION(data::DbError, tests->AddTest(QStringLiteral("ABCDEFGHIJKLM"), QStringLiteral("Too long")));
    QCOMPARE(tests->Table_Test->state(), data::DsState::Browse);
    QCOMPARE(tests->Table_Test->recordCount(), int(std::size(catalogue::kTests)));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests"), int(std::size(catalogue::kTests)));
}

void TestDmTests2::deleteBlankTests()
{
    db().exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc) VALUES ('', 'Test Name')"));
    db().exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc) VALUES ('   ', 'Test Name')"));
    // Codes that are empty or only blanks are deleted, and the count is returned; a second call
    // finds none and returns 0.
    QCOMPARE(tests->DeleteBlankTests(), 2);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests"), int(std::size(catalogue::kTests)));
    QCOMPARE(tests->DeleteBlankTests(), 0);
}

void TestDmTests2::addReqTest()
{
    // A list that does not exist yet is made (a new database has both lists).
    db().exec("DELETE FROM Appl WHERE ApplControlName IN ('ReqTestWell', 'ReqTestWaterSystem')");
    // Adding to a missing list makes its Appl row, a MEMO setting in the System group; each code
    // is stored as a line ending in CR LF.
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("NO3")), ListResult::Added);
    QCOMPARE(memo("ReqTestWell"), QStringLiteral("NO3\r\n"));
    QCOMPARE(db().scalar("SELECT ApplControlType FROM Appl WHERE ApplControlName = 'ReqTestWell'").toString(),
             QStringLiteral("MEMO"));
    QCOMPARE(db().scalar("SELECT ApplControlGroup FROM Appl WHERE ApplControlName = 'ReqTestWell'").toString(),
             QStringLiteral("System"));
    // A code already in the list is not added again, wherever it sits in the list.
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("NO3")), ListResult::AlreadyInList);
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("PB")), ListResult::Added);
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("NO3")), ListResult::AlreadyInList);
    QCOMPARE(memo("ReqTestWell"), QStringLiteral("NO3\r\nPB\r\n"));
    // The lists are separate settings.
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWaterSystem, QStringLiteral("NO3")), ListResult::Added);
    QCOMPARE(memo("ReqTestWaterSystem"), QStringLiteral("NO3\r\n"));
    QCOMPARE(memo("ReqTestWell"), QStringLiteral("NO3\r\nPB\r\n"));
}

// AddReqTest reads the stored memo on each call, so a line written by another connection counts as
// present and is kept when a new code is appended.
void TestDmTests2::addReqTestKeepsAnotherDesksLine()
{
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("NO3")), ListResult::Added);
    const auto other = app->testDb().openAnother();
    other->exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'ReqTestWell'"),
                {{"m", QStringLiteral("NO3\r\nCU\r\n")}});
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("CU")), ListResult::AlreadyInList);
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QStringLiteral("PB")), ListResult::Added);
    QCOMPARE(memo("ReqTestWell"), QStringLiteral("NO3\r\nCU\r\nPB\r\n"));
}

// An empty code returns NoCode and does not create the missing list.
void TestDmTests2::addReqTestWithoutCode()
{
    db().exec("DELETE FROM Appl WHERE ApplControlName = 'ReqTestWell'");
    QCOMPARE(TdmTests2::AddReqTest(TdmTests2::ListWell, QString()), ListResult::NoCode);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Appl WHERE ApplControlName = 'ReqTestWell'"), 0);
}

VELMORA_DB_TEST_MAIN(TestDmTests2)
#include "tst_dmtests2.moc"
