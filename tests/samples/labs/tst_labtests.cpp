// The tests of a chemistry lab on both engines: the price of the category,
// the collection time and holding-time deadlines, the catalogue fill of a
// typed test, group expansion with exact orders and the cycle guard, the
// linked due date, the balance, and the road of one sample from arrival to
// its total and balance.
#include "tests/support/LabFixture.h"

#include "platform/data/Dates.h"

#include <QSqlQuery>

using data::Money;
using labfixture::money;
using labfixture::order;
using Button = ui::Seam::Button;

// Each test starts with no world, and one is built on the first call to w(), so the pure helpers
// tested here (prices, collection times, pushed dates) run without a database.
class TestLabTests : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::World> world_;  // made by the first test step that needs the database
    // Creates the World on first use; init and cleanup drop it so that no state carries across
    // tests.
    labfixture::World *w()
    {
        if (!world_) world_ = std::make_unique<labfixture::World>();
        return world_.get();
    }
    // The lab number used by every lab in this file, collected on the date below.
    const QString lab1 = QStringLiteral("20240115-001");
    const QDate collected{2024, 1, 15};

    // Shortcuts to the lab window's chemistry and lab datasets; calling either one builds the
    // world.
    data::Dataset &chem() { return *w()->lab->Query_LabChem; }
    data::Dataset &lab() { return *w()->lab->Query_Lab; }
    // Reads a chemistry field of the current record as text.
    QString chemText(const char *field) { return chem().fieldByName(QString::fromLatin1(field)).asString(); }

    // The catalogue of the road of one sample: a test, a group of two members and one member's own row.
    void catalogue()
    {
        // PH has prices of 10.00, 12.50 and 0 on levels 1 to 3, order 5, and a 48-hour hold; at
        // category 3 the zero third level falls back to 12.50.
        w()->insert("Tests", {{"Test_Code", "PH"}, {"Test_Desc", "pH"}, {"Test_order", 5.0},
                            {"Price_1", money("10.00")}, {"Price_2", money("12.50")}, {"Price_3", money("0")},
                            {"Units", "s.u."}, {"Limits", "6.5-8.5"}, {"Method", "SM4500-H B"},
                            {"Certified", "C1"}, {"TestsDetLimit", "0.1"}, {"CollectedHours", 48}});
        // METALS is the group: it is priced per level, has order 10 and no holding time, so its
        // row is done at once.
        w()->insert("Tests", {{"Test_Code", "METALS"}, {"Test_Desc", "Metals"}, {"Test_order", 10.0},
                            {"Price_1", money("100")}, {"Price_2", money("90")}, {"Price_3", money("80")},
                            {"Method", "EPA 200.8"}, {"TestsCertCode", "OR9"}, {"CollectedHours", 0}});
        // Arsenic has its own catalogue row, which supplies the detection limit and certification
        // code that its membership lacks.
        w()->insert("Tests", {{"Test_Code", "AS"}, {"Test_Desc", "Arsenic"}, {"Test_order", 30.0},
                            {"Price_1", money("25")}, {"TestsDetLimit", "0.005"}, {"TestsCertCode", "OR7"},
                            {"CollectedHours", 12}});
        // The membership rows carry columns that a member's row takes in place of the catalogue's.
        member("METALS", "AS", 1.0, {{"Test_Desc", "Arsenic"}, {"Units", "mg/L"}, {"Limits", "0.010"},
                                     {"Method", "EPA 200.8"}, {"StateCode", "1005"}, {"Certified", "Y"}});
        // Lead exists only as a member, with no Tests row of its own.
        member("METALS", "PB", 2.0, {{"Test_Desc", "Lead"}, {"Units", "mg/L"}, {"TestsDetLimit", "0.001"}});
    }
    // group, code and order are inserted last, so they override the same keys in more.
    void member(const char *group, const char *code, double memberOrder, QVariantMap more = {})
    {
        more.insert("Test_Code", group);
        more.insert("Sub_Code", code);
        more.insert("Test_order", memberOrder);
        w()->insert("testsub", more);
    }
    void customer(const QString &code, const QString &category, QVariantMap more = {})
    {
        more.insert("Customer_code", code);
        more.insert("Cust_Cat", category);
        w()->insert("Customer", more);
    }
    // A lab with its customer, shown as the lab window shows it.
    void showChemLab(const QString &time = QStringLiteral("930"), const QString &category = QStringLiteral("3"))
    {
        customer("C1", category);
        w()->chemLab(lab1, "C1", collected, time);
        w()->showLab(lab1);
    }

private slots:
    void init();
    void cleanup();

    void priceOfCategory_data();
    void priceOfCategory();
    void priceBreakStopsTheFillOnABadCategory();
    void fillThatFailsLeavesNoRow_data();
    void fillThatFailsLeavesNoRow();
    void totalBeyondTheRangeIsSaid();

    void collectionTime_data();
    void collectionTime();
    void deadlines_data();
    void deadlines();
    void fillWaitsForTheCollectionTime_data();
    void fillWaitsForTheCollectionTime();

    void fillCopiesTheCatalogue();
    void fillLabIdAndStateCode_data();
    void fillLabIdAndStateCode();
    void filledRowOnlyChangesItsCode();
    void unknownTestIsPostedUnpriced();
    void fillIsSwitchedByTheDataSource();

    void groupMembersTakeFreeOrders_data();
    void groupMembersTakeFreeOrders();
    void nestedGroupsExpandDepthFirst();
    void groupCycleIsExpandedOnce();
    void groupIsAddedWholeOrNotAtAll();

    void pushDate_data();
    void pushDate();
    void dueDatePromptAndWrite_data();
    void dueDatePromptAndWrite();
    void dueDateOfTheSource();
    void dueDateChangedMeanwhileIsKept();
    void dueDateLinkMustNameADueDate_data();
    void dueDateLinkMustNameADueDate();

    void balanceFollowsTotalAndPaid();
    void roadOfOneSample();
};

void TestLabTests::init()
{
    // The world is dropped rather than made; the first w() call in the test builds it.
    world_.reset();
}

void TestLabTests::cleanup()
{
    world_.reset();
}

// ---- price of the category --------------------------------------------------------------

void TestLabTests::priceOfCategory_data()
{
    // Five price levels and a category string; a zero at the chosen level falls back to lower
    // levels only.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<QString>("expected");  // empty: refused
    const QStringList road{"10.00", "12.50", "0", "0", "0"};
    QTest::newRow("3 falls back to 2") << "3" << road << "12.50";
    // Levels 3 and 2 are zero, so category 3 ends at level 1's 10.00 and never reads the 40 or 50
    // above it.
    QTest::newRow("3 falls back to 1") << "3" << QStringList{"10", "0", "0", "40", "50"} << "10.00";
    // Category 1 has no lower level, so a zero there is the price.
    QTest::newRow("1 never reaches up") << "1" << QStringList{"0", "12.50", "20", "30", "40"} << "0.00";
    // An empty category counts as 1.
    QTest::newRow("empty is 1") << "" << road << "10.00";
    QTest::newRow("5 its own level") << "5" << QStringList{"1", "2", "3", "4", "5.55"} << "5.55";
    QTest::newRow("all zero") << "4" << QStringList{"0", "0", "0", "0", "0"} << "0.00";
    // 0, 6 and a letter are refused with a DbError that names the category.
    QTest::newRow("0") << "0" << road << "";
    QTest::newRow("6") << "6" << road << "";
    QTest::newRow("letter") << "A" << road << "";
}

void TestLabTests::priceOfCategory()
{
    QFETCH(QString, category);
    QFETCH(QStringList, levels);
    QFETCH(QString, expected);
    std::array<Money, 5> prices;
    // Every level string here parses, so the optional is dereferenced directly.
    for (int i = 0; i < 5; ++i) prices[size_t(i)] = *Money::parse(levels[i]);
    if (expected.isEmpty()) {
        try {
            TLabTests::PriceOfCategory(prices, category);
            QFAIL("the category was taken");
        } catch (const data::DbError &e) {
            // The message must name the category exactly as it was given.
            QCOMPARE(e.message(), QStringLiteral("Price category '%1' is not a number from 1 to 5").arg(category));
        }
        return;
    }
    QCOMPARE(TLabTests::PriceOfCategory(prices, category).toString(), expected);
}

// A category that is no number from 1 to 5 stops the fill: the row stays in edit, unpriced.
void TestLabTests::priceBreakStopsTheFillOnABadCategory()
{
    catalogue();
    // Category 9 is not from 1 to 5, so pricing throws during the fill.
    showChemLab(QStringLiteral("930"), QStringLiteral("9"));
    QVERIFY_THROWS_EXCEPTION(data::DbError, w()->typeTest("PH"));
    // A test that cannot be priced leaves no row to be saved as if priced.
    QCOMPARE(chem().state(), data::DsState::Browse);
    // The row begun for PH is gone: the dataset is in browse with no records.
    QCOMPARE(chem().recordCount(), 0);
    // Saving afterwards writes no chemistry row.
    w()->lab->LabPostChanges();
    QCOMPARE(w()->value("SELECT COUNT(*) FROM LabsChem").toInt(), 0);
}

// A fill that fails after the row was begun leaves no row, and the lab's
// total as it was; a Save afterwards stores nothing of it.
void TestLabTests::fillThatFailsLeavesNoRow_data()
{
    // The one case expects the conversion message for Test_Order.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("order beyond hundredths") << "ODD" << "'10.005' is not a valid number value for field 'Test_Order'";
}

void TestLabTests::fillThatFailsLeavesNoRow()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    // Test_Order is held in hundredths (order 5 is stored as 500), so ODD's 10.005 cannot be
    // stored. BIG and the lab below carry 500000000000000, which is stored in ten-thousandths as
    // 5000000000000000000.
    w()->insert("Tests", {{"Test_Code", "ODD"}, {"Test_Desc", "Odd order"}, {"Test_order", 10.005}, {"Price_1", money("10")}});
    w()->insert("Tests", {{"Test_Code", "BIG"}, {"Test_Desc", "Big price"}, {"Test_order", 2.0},
                          {"Price_1", money("500000000000000")}});
    customer("C1", "1");
    w()->chemLab(lab1, "C1", collected, "930", {{"Total_due", money("500000000000000")}});
    w()->insert("LabsChem", {{"LabNo", lab1}, {"Customer_code", "C1"}, {"Test_Order", order("1")}, {"Test_code", "BIG"},
                             {"Test_desc", "Big price"}, {"Price", money("500000000000000")}});
    w()->showLab(lab1);

    try {
        w()->typeTest(code);
        QFAIL("the fill went through");
    } catch (const std::exception &e) {
        // The failure may arrive as a DbError or as another std::exception, and the message is
        // compared either way.
        const auto *dbError = dynamic_cast<const data::DbError *>(&e);
        QCOMPARE(dbError ? dbError->message() : QString::fromUtf8(e.what()), message);
    }
    QCOMPARE(chem().state(), data::DsState::Browse);
    // Only the BIG row inserted beforehand remains.
    QCOMPARE(chem().recordCount(), 1);
    w()->lab->LabPostChanges();
    // rows(lab1) lists each row as its displayed order followed by its code.
    QCOMPARE(w()->rows(lab1), QStringList{"1 BIG"});
    // The total still equals the single BIG row.
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 5000000000000000000LL);
}

// A sum of prices beyond the range of amounts is said as such on both
// engines, and the lab's total stays as it was.
void TestLabTests::totalBeyondTheRangeIsSaid()
{
    customer("C1", "1");
    w()->chemLab(lab1, "C1", collected, "930", {{"Total_due", money("40")}});
    // Two rows of 500000000000000 sum to 10^15, which is 10^19 in ten-thousandths and beyond the
    // largest 64-bit value of about 9.22 × 10^18.
    for (const char *o : {"1", "2"})
        w()->insert("LabsChem", {{"LabNo", lab1}, {"Customer_code", "C1"}, {"Test_Order", order(o)}, {"Test_code", "BIG"},
                                 {"Price", money("500000000000000")}});
    w()->showLab(lab1);
    try {
        w()->lab->Total_DueUpdate();
        QFAIL("the sum was taken");
    } catch (const data::DbError &e) {
        // The overflow is reported with Money's own range text.
        QCOMPARE(e.message(), Money::outOfRangeText());
    }
    QCOMPARE(lab().state(), data::DsState::Browse);
    QCOMPARE(lab().fieldByName("Total_due").asMoney(), *Money::parse("40"));
    // 40.00 is stored as 400000 and is unchanged.
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 400000);

    // A test that would take the total beyond the range is not saved: its post is refused, now and at Save.
    w()->insert("Tests", {{"Test_Code", "BIG"}, {"Test_Desc", "Big price"}, {"Test_order", 3.0},
                          {"Price_1", money("1")}});
    // The lab already holds two BIG rows, so adding even a price of 1 exceeds the range; the post
    // is refused here and again when the lab is saved.
    try {
        w()->typeTest("BIG");
        QFAIL("the test was saved");
    } catch (const data::DbError &e) {
        QCOMPARE(e.message(), Money::outOfRangeText());
    }
    QVERIFY_THROWS_EXCEPTION(data::DbError, w()->lab->LabPostChanges());
    // The rows and the stored total are as they were.
    QCOMPARE(w()->rows(lab1), (QStringList{"1 BIG", "2 BIG"}));
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 400000);
}

// A group's rows and the lab's total go in one transaction: a failure while
// the members are added takes back the group's row and every member added.
void TestLabTests::groupIsAddedWholeOrNotAtAll()
{
    catalogue();
    showChemLab();
    data::Db &db = w()->db();
    // A trigger that refuses any insert of PB is created in each engine's dialect, so the failure
    // comes on the last member of METALS.
    if (db.isPostgres()) {
        db.exec("CREATE FUNCTION refuse_lead() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF NEW.Test_code = 'PB' THEN RAISE EXCEPTION 'lead refused'; END IF; RETURN NEW; END $$");
        db.exec("CREATE TRIGGER refuse_lead BEFORE INSERT ON LabsChem FOR EACH ROW EXECUTE FUNCTION refuse_lead()");
    } else {
        db.exec("CREATE TRIGGER refuse_lead BEFORE INSERT ON LabsChem WHEN NEW.Test_code = 'PB' "
                "BEGIN SELECT RAISE(ABORT, 'lead refused'); END");
    }
    // METALS, AS and PB are added in one transaction, and PB's refusal takes back the group's row,
    // AS and the total.
    QVERIFY_THROWS_EXCEPTION(data::DbError, w()->typeTest("METALS"));
    QCOMPARE(w()->rows(lab1), QStringList());
    // Total_due was NULL before and stays NULL in both the database and the dataset.
    QVERIFY(w()->value("SELECT Total_due FROM Labs").isNull());
    QCOMPARE(chem().recordCount(), 0);
    QCOMPARE(lab().state(), data::DsState::Browse);
    QVERIFY(lab().fieldByName("Total_due").isNull());
    // The data source that expansion switches off is switched back on after the failure.
    QVERIFY(w()->lab->DataSource_LabChem->enabled());

    // Typed again once the failure is gone, the group comes whole.
    db.exec("DROP TRIGGER refuse_lead" + QString(db.isPostgres() ? " ON LabsChem" : ""));
    // With the trigger gone, the group arrives whole: the group at 10 and its members at 11 and
    // 12.
    w()->typeTest("METALS");
    QCOMPARE(w()->rows(lab1), (QStringList{"10 METALS", "11 AS", "12 PB"}));
    // Only the group is priced: category 3 gives 80.00, stored as 800000.
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 800000);
}

// ---- collection time and deadlines ---------------------------------------------------------

void TestLabTests::collectionTime_data()
{
    // Digits on their own get a colon before the last two, so 930 becomes 9:30 and 0930 keeps its
    // leading zero.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("time");
    QTest::newRow("three digits") << "930" << "9:30";
    QTest::newRow("four digits") << "0930" << "09:30";
    QTest::newRow("afternoon") << "1415" << "14:15";
    QTest::newRow("with colon") << "9:30" << "9:30";
    // Text that already has a colon is returned as typed.
    QTest::newRow("with colon and PM") << "2:30 PM" << "2:30 PM";
    // Of five digits, only the first four are used, so 14159 becomes 14:15.
    QTest::newRow("five digits") << "14159" << "14:15";
    // Empty text still gets the colon.
    QTest::newRow("empty") << "" << ":";
}

void TestLabTests::collectionTime()
{
    QFETCH(QString, typed);
    QFETCH(QString, time);
    QCOMPARE(TLabTests::CollectionTime(typed), time);
}

// The deadline is the collection moment plus the test's hours; with no hours, DTTM2 equals DTTM1
// and the row counts as done.
void TestLabTests::deadlines_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("hours");
    QTest::addColumn<QDateTime>("deadline");
    QTest::addColumn<bool>("done");  // DTTM2 = DTTM1
    const QDate d(2024, 1, 15);
    QTest::newRow("48 hours") << "930" << 48 << QDateTime(d.addDays(2), QTime(9, 30)) << false;
    // 9:30 plus 30 hours is 15:30 on the next day.
    QTest::newRow("30 hours") << "930" << 30 << QDateTime(d.addDays(1), QTime(15, 30)) << false;
    QTest::newRow("12 hours, under a day") << "0930" << 12 << QDateTime(d, QTime(21, 30)) << false;
    QTest::newRow("1 hour") << "14:05" << 1 << QDateTime(d, QTime(15, 5)) << false;
    QTest::newRow("none") << "930" << 0 << QDateTime(d, QTime(9, 30)) << true;
    // A negative hour count acts as 0, so the deadline is the collection moment and the row is
    // done.
    QTest::newRow("below an hour") << "930" << -4 << QDateTime(d, QTime(9, 30)) << true;
    QTest::newRow("PM") << "2:30 PM" << 24 << QDateTime(d.addDays(1), QTime(14, 30)) << false;
}

void TestLabTests::deadlines()
{
    QFETCH(QString, time);
    QFETCH(int, hours);
    QFETCH(QDateTime, deadline);
    QFETCH(bool, done);
    w()->insert("Tests", {{"Test_Code", "T1"}, {"Test_Desc", "Test one"}, {"Test_order", 1.0}, {"CollectedHours", hours}});
    showChemLab(time);
    // GetWarningHours returns the catalogue hours, with a negative value taken as 0.
    QCOMPARE(w()->lab->GetWarningHours("T1"), std::max(hours, 0));
    w()->typeTest("T1");
    // Typing the test posts the row.
    QCOMPARE(chem().state(), data::DsState::Browse);
    const auto stored = [&](const char *column) {
        return chem().fieldByName(QString::fromLatin1(column)).asDateTime();
    };
    QCOMPARE(stored("DTTM1"), deadline);
    QCOMPARE(chem().fieldByName("DTTM2").isNull(), !done);
    if (done) QCOMPARE(stored("DTTM2"), deadline);
    // As stored: read back through a fresh view.
    chem().close();
    // Reopening reads DTTM1 as it was stored rather than as it was buffered.
    chem().open();
    QCOMPARE(stored("DTTM1"), deadline);

    // CalcWarningTime on a row in browse state edits and posts it.
    w()->db().exec("UPDATE Tests SET CollectedHours = 2 WHERE Test_Code = 'T1'");
    w()->lab->CalcWarningTime();
    // CalcWarningTime edits and posts the row itself and leaves it in browse.
    QCOMPARE(chem().state(), data::DsState::Browse);
    QCOMPARE(w()->value("SELECT COUNT(*) FROM LabsChem WHERE DTTM1 IS NOT NULL").toInt(), 1);
    // Refreshed so the dataset reads the recomputed DTTM1.
    chem().refresh();
    // The new deadline is collection plus 2 hours; from 9:30 that is 11:30.
    QCOMPARE(stored("DTTM1"), TLabTests::CollectedAt(collected, time).addSecs(2 * 3600));
}

// Without a collection date and time a typed test copies nothing and is saved with nothing;
// once the lab has them, typing the code again fills the row.
void TestLabTests::fillWaitsForTheCollectionTime_data()
{
    // The message quotes the collection moment as text: the date as MM/dd/yyyy, a blank, then the
    // time as CollectionTime shapes it. With no date, the text starts with the blank.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    QTest::newRow("no date") << QDate() << "930" << "' 9:30' is not a valid date and time";
    QTest::newRow("no time") << QDate(2024, 1, 15) << "" << "'01/15/2024 :' is not a valid date and time";
    // 9x5 gets its colon before the last two characters, which gives 9:x5.
    QTest::newRow("bad time") << QDate(2024, 1, 15) << "9x5" << "'01/15/2024 9:x5' is not a valid date and time";
    // 2530 reads as 25:30, an hour that does not exist.
    QTest::newRow("hour 25") << QDate(2024, 1, 15) << "2530" << "'01/15/2024 25:30' is not a valid date and time";
}

void TestLabTests::fillWaitsForTheCollectionTime()
{
    QFETCH(QDate, date);
    QFETCH(QString, time);
    QFETCH(QString, message);
    catalogue();
    customer("C1", "3");
    w()->chemLab(lab1, "C1", date, time);
    w()->showLab(lab1);

    try {
        w()->typeTest("PH");
        QFAIL("the test was taken");
    } catch (const data::DbError &e) {
        // The failure is a conversion error, not a database error.
        QCOMPARE(e.kind(), data::ErrorKind::Conversion);
        QCOMPARE(e.message(), message);
    }
    // Nothing copied: only the code typed.
    QCOMPARE(chem().state(), data::DsState::Insert);
    // Only the typed code is in the row, and the loop below checks that nothing else was copied.
    QCOMPARE(chemText("Test_code"), QStringLiteral("PH"));
    for (const char *column : {"Test_desc", "Test_Order", "Price_1", "Units", "LabNo", "Price"})
        QVERIFY2(chem().fieldByName(column).isNull(), column);
    // Cancelling drops the unfilled row.
    chem().cancel();

    // Giving the lab a date and a time of 0815 lets the same code fill.
    lab().edit();
    lab().fieldByName("Date_collected").setValue(QDate(2024, 1, 15));
    lab().fieldByName("Time_Collected").setAsString("0815");
    lab().post();
    w()->typeTest("PH");
    QCOMPARE(chem().state(), data::DsState::Browse);
    // The filled row takes PH's order of 5.
    QCOMPARE(w()->rows(lab1), QStringList{"5 PH"});
    QCOMPARE(w()->value("SELECT Test_desc FROM LabsChem").toString(), QStringLiteral("pH"));
}

// ---- the catalogue fill ------------------------------------------------------------------------

void TestLabTests::fillCopiesTheCatalogue()
{
    // Fills PH on a category-3 lab and checks every copied column in the database.
    catalogue();
    showChemLab();
    w()->typeTest("PH");

    QCOMPARE(chem().state(), data::DsState::Browse);
    QSqlQuery q = w()->db().exec("SELECT * FROM LabsChem");
    QVERIFY(q.next());
    const auto col = [&](const char *name) { return q.value(QString::fromLatin1(name)); };
    QCOMPARE(col("Customer_code").toString(), QStringLiteral("C1"));
    QCOMPARE(col("LabNo").toString(), lab1);
    QCOMPARE(col("Test_code").toString(), QStringLiteral("PH"));
    QCOMPARE(col("Test_desc").toString(), QStringLiteral("pH"));
    // Order 5.0 held in hundredths is 500.
    QCOMPARE(col("Test_Order").toLongLong(), 500);
    QCOMPARE(col("Units").toString(), QStringLiteral("s.u."));
    QCOMPARE(col("Limits").toString(), QStringLiteral("6.5-8.5"));
    QCOMPARE(col("Method").toString(), QStringLiteral("SM4500-H B"));
    // Prices are in ten-thousandths: 10.00 is 100000 and 12.50 is 125000.
    QCOMPARE(col("Price_1").toLongLong(), 100000);
    QCOMPARE(col("Price_2").toLongLong(), 125000);
    QCOMPARE(col("Price_3").toLongLong(), 0);
    // The catalogue left Price_4 unset, so the row has none.
    QVERIFY(col("Price_4").isNull());
    QCOMPARE(col("DetLimit").toString(), QStringLiteral("0.1"));
    QCOMPARE(col("Certified").toString(), QStringLiteral("C1"));
    QCOMPARE(col("Price").toLongLong(), 125000);  // category 3: level 3 is 0, level 2 is 12.50
    QVERIFY(!q.next());
    q.finish();
    // The lab's total rose by the price, in the database too.
    QCOMPARE(lab().fieldByName("Total_due").asMoney().toString(), QStringLiteral("12.50"));
    // The lab row was posted as well.
    QCOMPARE(lab().state(), data::DsState::Browse);
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 125000);
}

void TestLabTests::fillLabIdAndStateCode_data()
{
    // LabID is the test's own certification code, or else the laboratory's, OR100001 in this
    // world; the state code is copied only when exactly one membership has one.
    QTest::addColumn<QString>("certCode");
    QTest::addColumn<QStringList>("stateCodes");  // of the test's group memberships
    QTest::addColumn<QString>("labId");
    QTest::addColumn<QString>("stateCode");
    QTest::newRow("own certification code, no membership") << "OR5" << QStringList{} << "OR5" << "";
    QTest::newRow("no certification code: the laboratory's") << "" << QStringList{} << "OR100001" << "";
    QTest::newRow("one membership with a state code") << "" << QStringList{"1040"} << "OR100001" << "1040";
    // Two memberships with state codes give no state code.
    QTest::newRow("two memberships with state codes") << "" << QStringList{"1040", "1041"} << "OR100001" << "";
    // The dash stands for a membership without a state code, which leaves 1040 as the only one.
    QTest::newRow("memberships, one with a state code") << "" << QStringList{"1040", "-"} << "OR100001" << "1040";
}

void TestLabTests::fillLabIdAndStateCode()
{
    QFETCH(QString, certCode);
    QFETCH(QStringList, stateCodes);
    QFETCH(QString, labId);
    QFETCH(QString, stateCode);
    w()->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Test_order", 3.0},
                        {"TestsCertCode", certCode.isEmpty() ? QVariant() : certCode}});
    int i = 0;
    // The first membership goes in G1 and every later one in G2.
    for (const QString &s : stateCodes)
        member(i++ ? "G2" : "G1", "NO3", 1.0, {{"StateCode", s == "-" ? QVariant() : s}});
    showChemLab();
    w()->typeTest("NO3");
    QCOMPARE(w()->value("SELECT LabID FROM LabsChem").toString(), labId);
    QCOMPARE(w()->value("SELECT StateCode FROM LabsChem").toString(), stateCode);
}

// A row whose description is filled keeps everything but the new code.
void TestLabTests::filledRowOnlyChangesItsCode()
{
    // Typing PH fills the row, and changing its code afterwards must not fill it again.
    catalogue();
    showChemLab();
    w()->typeTest("PH");
    chem().edit();
    chem().fieldByName("Test_code").setAsString("AS");
    chem().post();
    QCOMPARE(w()->rows(lab1), QStringList{"5 AS"});
    QCOMPARE(w()->value("SELECT Test_desc FROM LabsChem").toString(), QStringLiteral("pH"));
    // The price stays at PH's 12.50.
    QCOMPARE(w()->value("SELECT Price FROM LabsChem").toLongLong(), 125000);

    // A row with its own order but a blank description only takes the lab.
    chem().append();
    // An order set before the code, with no description, is kept; only the lab number is filled
    // in.
    chem().fieldByName("Test_Order").setAsString("7.5");
    chem().fieldByName("Test_code").setAsString("AS");
    QCOMPARE(chemText("LabNo"), lab1);
    QVERIFY(chem().fieldByName("Test_desc").isNull());
    chem().post();
    // 7.5 is kept as typed and is not replaced by AS's catalogue order of 30.
    QCOMPARE(w()->rows(lab1), (QStringList{"5 AS", "7.5 AS"}));
}

void TestLabTests::unknownTestIsPostedUnpriced()
{
    catalogue();
    showChemLab();
    // NOSUCH is in no catalogue, yet the row is still posted.
    w()->typeTest("NOSUCH");
    QCOMPARE(chem().state(), data::DsState::Browse);
    QCOMPARE(w()->rows(lab1), QStringList{"0 NOSUCH"});  // no order: shown as 0
    QVERIFY(w()->value("SELECT Test_desc FROM LabsChem").isNull());
    // The price is 0 rather than NULL, and the total stays at 0.
    QCOMPARE(w()->value("SELECT Price FROM LabsChem").toLongLong(), 0);
    // The laboratory's number is used when there is no certification code to copy.
    QCOMPARE(w()->value("SELECT LabID FROM LabsChem").toString(), QStringLiteral("OR100001"));
    // No holding time: done from the start.
    QCOMPARE(w()->value("SELECT COUNT(*) FROM LabsChem WHERE DTTM2 = DTTM1").toInt(), 1);
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 0);
}

void TestLabTests::fillIsSwitchedByTheDataSource()
{
    catalogue();
    showChemLab();
    // With the chem data source switched off, typing a code fills nothing and the row stays in
    // insert.
    w()->lab->DataSource_LabChem->setEnabled(false);
    w()->typeTest("PH");
    QCOMPARE(chem().state(), data::DsState::Insert);
    QVERIFY(chem().fieldByName("Test_desc").isNull());
    QVERIFY(chem().fieldByName("LabNo").isNull());
    // Cancelled so that the next typing starts clean.
    chem().cancel();

    // Group expansion switches it off while it adds members and leaves it as it found it.
    w()->lab->DataSource_LabChem->setEnabled(true);
    // Expansion switches the source off while it adds members and then restores it.
    w()->typeTest("METALS");
    QVERIFY(w()->lab->DataSource_LabChem->enabled());
    QCOMPARE(w()->rows(lab1).size(), 3);
}

// ---- group expansion ---------------------------------------------------------------------------

void TestLabTests::groupMembersTakeFreeOrders_data()
{
    // The group's row takes its catalogue order of 10, and each member takes the group's order
    // plus its membership order; an order that is already taken is raised by 0.01 until it is
    // free.
    QTest::addColumn<QStringList>("taken");  // orders in use before the group is typed
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("free") << QStringList{} << QStringList{"10 METALS", "11 AS", "12 PB"};
    // With 11 taken, AS moves to 11.01, while PB's 12 is free.
    QTest::newRow("11 taken") << QStringList{"11"} << QStringList{"10 METALS", "11 X", "11.01 AS", "12 PB"};
    // With 11 and 11.01 taken, AS lands on 11.02.
    QTest::newRow("11 and 11.01 taken") << QStringList{"11", "11.01"}
                                        << QStringList{"10 METALS", "11 X", "11.01 X", "11.02 AS", "12 PB"};
    // Only PB moves, to 12.01.
    QTest::newRow("12 taken") << QStringList{"12"} << QStringList{"10 METALS", "11 AS", "12 X", "12.01 PB"};
}

void TestLabTests::groupMembersTakeFreeOrders()
{
    QFETCH(QStringList, taken);
    QFETCH(QStringList, rows);
    catalogue();
    showChemLab();
    // The earlier rows are inserted directly, so refresh lets the dataset see them before typing.
    for (const QString &o : taken)
        w()->insert("LabsChem", {{"LabNo", lab1}, {"Test_Order", order(qPrintable(o))}, {"Test_code", "X"},
                               {"Test_desc", "Earlier"}});
    chem().refresh();
    w()->typeTest("METALS");
    QCOMPARE(w()->rows(lab1), rows);

    // The group carries the price; its members carry none, begin with one blank, and keep their own columns.
    QCOMPARE(w()->value("SELECT Price FROM LabsChem WHERE Test_code = 'METALS'").toLongLong(), 800000);
    QCOMPARE(w()->value("SELECT COUNT(*) FROM LabsChem WHERE Test_code IN ('AS', 'PB') AND Price IS NULL").toInt(), 2);
    QSqlQuery q = w()->db().exec(
        "SELECT Test_desc, Units, Limits, Method, StateCode, Certified, DetLimit, LabID, Customer_code, DTTM1, DTTM2 "
        "FROM LabsChem WHERE Test_code = 'AS'");
    QVERIFY(q.next());
    // A member's description begins with one blank.
    QCOMPARE(q.value(0).toString(), QStringLiteral(" Arsenic"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("mg/L"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("0.010"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("EPA 200.8"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("1005"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("Y"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("0.005"));  // the catalogue's, the member has none
    QCOMPARE(q.value(7).toString(), QStringLiteral("OR7"));    // the catalogue's certification code
    QCOMPARE(q.value(8).toString(), QStringLiteral("C1"));
    // AS holds for 12 hours, so DTTM2 stays NULL.
    QVERIFY(q.value(10).isNull());                             // 12 hours to go
    q.finish();
    // A member missing from the catalogue keeps its own detection limit, takes the
    // laboratory's number and is done at once.
    QCOMPARE(w()->value("SELECT DetLimit FROM LabsChem WHERE Test_code = 'PB'").toString(), QStringLiteral("0.001"));
    QCOMPARE(w()->value("SELECT LabID FROM LabsChem WHERE Test_code = 'PB'").toString(), QStringLiteral("OR100001"));
    QCOMPARE(w()->value("SELECT COUNT(*) FROM LabsChem WHERE Test_code = 'PB' AND DTTM2 = DTTM1").toInt(), 1);
    // The view reads them in order, on the group's row.
    QStringList shown;
    // The orders as the view displays them must match the database order.
    for (int r = 0; r < chem().recordCount(); ++r)
        shown << chem().displayTextAt(r, chem().fieldByName("Test_Order").index()) + u' '
                     + chem().displayTextAt(r, chem().fieldByName("Test_code").index());
    QCOMPARE(shown, rows);
    QCOMPARE(chemText("Test_code"), QStringLiteral("METALS"));
    // The total rose by the group's 80.00 alone.
    QCOMPARE(lab().fieldByName("Total_due").asMoney().toString(), QStringLiteral("80.00"));
}

// G 10 has members A (1) and B (2); A is a group with member C (1): G 10, A 11, C 12, B 12.01.
void TestLabTests::nestedGroupsExpandDepthFirst()
{
    // Every test in this nest is priced 5 at level 1.
    for (const char *code : {"G", "A", "B", "C"})
        w()->insert("Tests", {{"Test_Code", code}, {"Test_Desc", QStringLiteral("Test %1").arg(code)},
                            {"Test_order", 10.0}, {"Price_1", money("5")}});
    member("G", "A", 1.0);
    member("G", "B", 2.0);
    member("A", "C", 1.0);
    showChemLab(QStringLiteral("930"), QStringLiteral("1"));
    w()->typeTest("G");
    QCOMPARE(w()->rows(lab1), (QStringList{"10 G", "11 A", "12 C", "12.01 B"}));
    // Only G is priced, so the total is 5.00, stored as 50000; the nested group A and all the
    // members carry no price.
    QCOMPARE(w()->value("SELECT Total_due FROM Labs").toLongLong(), 50000);
    // No message is shown.
    QVERIFY(w()->user->shown().isEmpty());
}

void TestLabTests::groupCycleIsExpandedOnce()
{
    for (const char *code : {"G", "A"})
        w()->insert("Tests", {{"Test_Code", code}, {"Test_Desc", QStringLiteral("Test %1").arg(code)}, {"Test_order", 10.0}});
    // G contains A, and A contains G again as well as B.
    member("G", "A", 1.0);
    member("A", "G", 1.0);
    member("A", "B", 2.0);
    showChemLab();
    w()->typeTest("G");
    // The inner G is added as a row at 11 + 1 but is not expanded again, and B takes 11 + 2 = 13.
    QCOMPARE(w()->rows(lab1), (QStringList{"10 G", "11 A", "12 G", "13 B"}));
    // One message names the path of the cycle.
    QCOMPARE(w()->user->texts(), QStringList{"Test group G contains itself (G > A > G); it is expanded only once."});
    QVERIFY(w()->lab->DataSource_LabChem->enabled());
}

// ---- linked due dates --------------------------------------------------------------------------

void TestLabTests::pushDate_data()
{
    // The rows move by days rather than by calendar year: 2023-01-15 moves 366 days to 2024-01-16,
    // while 2024-01-15 moves 365 days to 2025-01-14.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("years");
    QTest::addColumn<QDate>("pushed");
    QTest::newRow("into a leap year") << QDate(2023, 1, 15) << 1 << QDate(2024, 1, 16);
    QTest::newRow("past February of a leap year") << QDate(2023, 3, 1) << 1 << QDate(2024, 3, 1);
    QTest::newRow("out of a leap year") << QDate(2024, 1, 15) << 1 << QDate(2025, 1, 14);
    QTest::newRow("two years") << QDate(2023, 6, 15) << 2 << QDate(2025, 6, 15);
    // Zero or negative years leave the date unchanged.
    QTest::newRow("none") << QDate(2023, 6, 15) << 0 << QDate(2023, 6, 15);
    QTest::newRow("negative") << QDate(2023, 6, 15) << -1 << QDate(2023, 6, 15);
}

void TestLabTests::pushDate()
{
    QFETCH(QDate, date);
    QFETCH(int, years);
    QFETCH(QDate, pushed);
    QCOMPARE(TLabTests::PushDate(date, years), pushed);
}

void TestLabTests::dueDatePromptAndWrite_data()
{
    // Yes writes the pushed date, and No keeps 2023-01-15.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("Yes") << int(Button::Yes) << QDate(2024, 1, 16);
    QTest::newRow("No") << int(Button::No) << QDate(2023, 1, 15);
}

void TestLabTests::dueDatePromptAndWrite()
{
    QFETCH(int, answer);
    QFETCH(QDate, stored);
    // IOC links to the customer's Next_inorganic_due_inlast and pushes it by one year.
    w()->insert("Tests", {{"Test_Code", "IOC"}, {"Test_Desc", "Inorganics"}, {"Test_order", 1.0},
                        {"Linkfield", "Next_inorganic_due_inlast"}, {"PushDateby", 1}});
    customer("C1", "1", {{"Next_inorganic_due_inlast", QDate(2023, 1, 15)}});
    w()->chemLab(lab1, "C1", collected, "930");
    w()->showLab(lab1);
    // The answer is set before typing because the prompt comes during the fill.
    w()->user->answer(Button(answer));
    w()->typeTest("IOC");

    QCOMPARE(w()->user->shown().size(), 1);
    const auto &asked = w()->user->shown().constFirst();
    // Both dates are shown as MM/dd/yyyy: 01/15/2023 pushed by one year is 01/16/2024.
    QCOMPARE(asked.text, QStringLiteral("Update - Next_inorganic_due_inlast? from 01/15/2023 to 01/16/2024"));
    QCOMPARE(asked.buttons, Button::Yes | Button::No);
    QCOMPARE(asked.icon, ui::Seam::Icon::Question);
    // Written and saved: another desk reads it.
    auto other = w()->t->openAnother();
    QCOMPARE(other->scalar("SELECT Next_inorganic_due_inlast FROM Customer WHERE Customer_code = 'C1'").toDate(),
             stored);
    // The customer dataset is back in browse after the write.
    QCOMPARE(w()->cust->Query_Customer->state(), data::DsState::Browse);

    // An empty date asks nothing.
    w()->db().exec("UPDATE Customer SET Next_inorganic_due_inlast = NULL");
    // Refreshed so the customer dataset reads the NULL.
    w()->cust->Query_Customer->refresh();
    w()->user->clear();
    w()->typeTest("IOC");
    QVERIFY(w()->user->shown().isEmpty());
}

// A lab with a source renews the source's due date, not the customer's.
void TestLabTests::dueDateOfTheSource()
{
    // The link is in lower case, and the prompt below quotes the link text as the catalogue holds
    // it.
    w()->insert("Tests", {{"Test_Code", "RAD"}, {"Test_Desc", "Radiologicals"}, {"Test_order", 1.0},
                        {"Linkfield", "next_radiological_due_rad"}, {"PushDateby", 2}});
    customer("C1", "1", {{"Next_radiological_due_rad", QDate(2022, 5, 1)}});
    // The source row is matched to the lab's SourceID through WSFSTATECODE.
    w()->insert("CustSrc", {{"Customer_code", "C1"}, {"WSFSTATECODE", "WELL-1"},
                          {"Next_radiological_due_rad", QDate(2023, 6, 15)}});
    w()->chemLab(lab1, "C1", collected, "930", {{"SourceID", "WELL-1"}});
    w()->showLab(lab1);
    w()->cust->Sync_SourceID("C1", "WELL-1");
    w()->user->answer(Button::Yes);
    w()->typeTest("RAD");
    // Two years from 06/15/2023 is 06/15/2025.
    QCOMPARE(w()->user->lastText(), QStringLiteral("Update - next_radiological_due_rad? from 06/15/2023 to 06/15/2025"));
    QCOMPARE(w()->value("SELECT Next_radiological_due_rad FROM CustSrc").toDate(), QDate(2025, 6, 15));
    // The customer's own date is untouched.
    QCOMPARE(w()->value("SELECT Next_radiological_due_rad FROM Customer").toDate(), QDate(2022, 5, 1));
}

// Another desk moved the due date after this one read it: the write is refused and said, not made.
void TestLabTests::dueDateChangedMeanwhileIsKept()
{
    w()->insert("Tests", {{"Test_Code", "IOC"}, {"Test_Desc", "Inorganics"}, {"Test_order", 1.0},
                          {"Linkfield", "Next_inorganic_due_inlast"}, {"PushDateby", 1}});
    customer("C1", "1", {{"Next_inorganic_due_inlast", QDate(2023, 1, 15)}});
    w()->chemLab(lab1, "C1", collected, "930");
    w()->showLab(lab1);
    auto other = w()->t->openAnother();
    // The other connection moves the date to 2023-02-01 after the lab window has read 2023-01-15.
    other->exec("UPDATE Customer SET Next_inorganic_due_inlast = :d", {{"d", QDate(2023, 2, 1)}});

    w()->user->answer(Button::Yes);
    w()->typeTest("IOC");
    // The prompt still shows the date read earlier, and the refusal follows it.
    QCOMPARE(w()->user->texts(),
             (QStringList{"Update - Next_inorganic_due_inlast? from 01/15/2023 to 01/16/2024",
                          "The record was changed by another user and has been read again: make the change again."}));
    // The date set by the other desk survives.
    QCOMPARE(w()->value("SELECT Next_inorganic_due_inlast FROM Customer").toDate(), QDate(2023, 2, 1));
    QCOMPARE(w()->cust->Query_Customer->state(), data::DsState::Browse);
    // The test row is kept even though the due date was not written.
    QCOMPARE(w()->rows(lab1), QStringList{"1 IOC"});
}

void TestLabTests::dueDateLinkMustNameADueDate_data()
{
    // Links that are not a customer due-date column: an existing column, SQL text and an unknown
    // name.
    QTest::addColumn<QString>("link");
    QTest::newRow("another column") << "Cust_Cat";
    QTest::newRow("SQL") << "Cust_Cat = 'X'; --";
    QTest::newRow("unknown") << "Next_due";
}

void TestLabTests::dueDateLinkMustNameADueDate()
{
    QFETCH(QString, link);
    w()->insert("Tests", {{"Test_Code", "IOC"}, {"Test_Desc", "Inorganics"}, {"Test_order", 1.0},
                        {"Linkfield", link}, {"PushDateby", 1}});
    customer("C1", "1", {{"Next_inorganic_due_inlast", QDate(2023, 1, 15)}});
    w()->chemLab(lab1, "C1", collected, "930");
    w()->showLab(lab1);
    w()->typeTest("IOC");
    QCOMPARE(w()->user->texts(),
             QStringList{QStringLiteral("Test IOC links to \"%1\", which is no due date of a customer or source; "
                                        "no due date was changed.").arg(link)});
    // Cust_Cat keeps its value of 1.
    QCOMPARE(w()->value("SELECT Cust_Cat FROM Customer").toString(), QStringLiteral("1"));
    // The test itself is in.
    QCOMPARE(w()->rows(lab1), QStringList{"1 IOC"});
}

// ---- balance and the road of one sample -----------------------------------------------------

void TestLabTests::balanceFollowsTotalAndPaid()
{
    customer("C1", "1");
    w()->chemLab(lab1, "C1", collected, "930", {{"Total_due", money("40")}, {"Paid", money("0")}});
    w()->showLab(lab1);
    lab().edit();
    lab().fieldByName("Paid").setAsString("25.00");
    // Balance is Total_due minus Paid: 40 - 25 = 15.00, and raising the total to 50 gives 25.00.
    QCOMPARE(lab().fieldByName("Balance").asMoney().toString(), QStringLiteral("15.00"));
    lab().fieldByName("Total_due").setAsString("50");
    QCOMPARE(lab().fieldByName("Balance").asMoney().toString(), QStringLiteral("25.00"));
    // Not while the lab's source is switched off.
    w()->lab->DataSource_Lab->setEnabled(false);
    // With the lab's data source off, changing Paid does not recompute the balance.
    lab().fieldByName("Paid").setAsString("0");
    QCOMPARE(lab().fieldByName("Balance").asMoney().toString(), QStringLiteral("25.00"));
}

// A chemistry sample arrives for a customer of price category 3: a test priced
// 10.00 / 12.50 / 0 costs 12.50, a group priced 100 / 90 / 80 costs 80.00 and
// brings its members at their orders without a price; the customer pays 25.00.
void TestLabTests::roadOfOneSample()
{
    catalogue();
    customer("C1", "3");
    w()->insert("CustAdd", {{"Customer_code", "C1"}, {"Atype", "1"}, {"Name", "Abbott Springs Water Co"}});
    w()->chemLab(lab1, "C1", collected, "930", {{"Date_received", QDate(2024, 1, 15)}, {"Paid", money("0")}});
    w()->showLab(lab1);
    // The price category comes from the customer and is 3.
    QCOMPARE(w()->lab->Tests().PriceCat, QStringLiteral("3"));

    // PH costs 12.50 and METALS 80.00, so 92.50 in all.
    w()->typeTest("PH");
    w()->typeTest("METALS");
    lab().edit();
    lab().fieldByName("Paid").setAsString("25.00");
    // Saves the lab together with its rows and the payment.
    w()->lab->LabPostChanges();

    QCOMPARE(w()->rows(lab1), (QStringList{"5 PH", "10 METALS", "11 AS", "12 PB"}));
    // What another desk sees.
    auto other = w()->t->openAnother();
    // Read through another connection, so only saved data is seen.
    data::QueryDataset rows(other.get(), QStringLiteral("rows"));
    rows.setSql("SELECT Test_code, Price, DTTM1, DTTM2 FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order");
    rows.setParam("n", lab1);
    rows.open();
    QStringList seen;
    for (rows.first(); !rows.eof(); rows.next())
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(rows["Test_code"].asString(),
                         rows["Price"].isNull() ? QStringLiteral("none") : rows["Price"].asString(),
                         data::formatDateTime(rows["DTTM1"].asDateTime()),
                         rows["DTTM2"].isNull() ? QStringLiteral("pending") : QStringLiteral("done"));
    // Deadlines: 48 hours for the pH, 12 for the arsenic, none for the group and the lead.
    QCOMPARE(seen, (QStringList{"PH 12.50 01/17/2024 9:30:00 AM pending", "METALS 80.00 01/15/2024 9:30:00 AM done",
                                "AS none 01/15/2024 9:30:00 PM pending", "PB none 01/15/2024 9:30:00 AM done"}));
    // The balance read here is 92.50 - 25.00 = 67.50.
    data::QueryDataset labRow(other.get(), QStringLiteral("labRow"));
    labRow.setSql("SELECT Total_due, Paid, Balance FROM Labs WHERE LabNo = :n");
    labRow.setParam("n", lab1);
    labRow.open();
    QCOMPARE(labRow["Total_due"].asString(), QStringLiteral("92.50"));
    QCOMPARE(labRow["Paid"].asString(), QStringLiteral("25.00"));
    QCOMPARE(labRow["Balance"].asString(), QStringLiteral("67.50"));
    // No prompt was shown along the way.
    QVERIFY(w()->user->shown().isEmpty());
}

VELMORA_DB_TEST_MAIN(TestLabTests)

#include "tst_labtests.moc"
