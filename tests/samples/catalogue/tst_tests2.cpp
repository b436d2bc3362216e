// The tests window on both engines: showing it, choosing a test through the
// lookup, the Edit/Save button with the copy into the memberships, the save
// prompt, the methods page, the group page's refusals and totals, "Test
// List", the required-test popups and the two grid arrangements.
#include "tests/support/Catalogue.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/Checks.h"
#include "tests/support/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

using testsupport::count;

using data::Money;
using Button = ui::Seam::Button;

class TestTests2 : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<testsupport::TestApp> app;
    TdmTests2 *tests = nullptr;
    TForm_TestLookup *lookup = nullptr;
    TForm_Tests2 *w = nullptr;

    data::Db &db() { return app->db(); }
    // Reads straight from the database, so it sees only what has been saved.
    QString desc(const QString &code)
    {
        return db().scalar(QStringLiteral("SELECT Test_Desc FROM Tests WHERE Test_Code = :c"), {{"c", code}}).toString();
    }

    void showWindow()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // The lookup answers with the test of the code.
    void choose(const QString &code)
    {
        // Shows the lookup, moves its table to the code and presses Select. The dialog's result
        // then decides the outcome. An unknown code answers Rejected without selecting.
        user->onModal([this, code](QDialog &d) {
            d.show();
            if (!tests->Table_Test->locate("Test_Code", code)) return int(QDialog::Rejected);
            lookup->Button_SelectClick();
            d.hide();
            return d.result();
        });
    }
    void open(const QString &code)
    {
        // Opens the test through the real lookup path. The seam's record is then cleared, so later
        // checks see only messages from the step under test.
        choose(code);
        w->BitBtn_LookupClick();
        QCOMPARE(tests->Query_Tests->fieldByName("Test_Code").asString(), code);
        user->clear();
    }
    // Puts the pick list on a code through the find box.
    void pick(const QString &typed)
    {
        w->PageControl1->setCurrentWidget(w->TabSheet_GroupItems);
        w->Edit_FindTest->setText(typed);
    }

private slots:
    void init();
    void cleanup();

    void showStartsEmpty();
    void lookupOpensTheChosenTest();
    void lookupCancelledStaysEmpty();
    void addedTestOpens();
    void editAndSave();
    void typingAsksForSave();
    void savePrompt_data();
    void savePrompt();
    void savePromptGuardsANewMember();
    void refusedSaveKeepsTheChanges();
    void saveWithoutMethodsWritesNoMethodRow();
    void addMethod();
    void closeDropsChanges();

    void groupAddRefusesTheGroupItself();
    void groupAddAndDelete();
    void testList();
    void totalsBeyondTheRangeAreRefused();
    void orderBeyondHundredthsIsRefused();
    void requiredTestLists();
    void gridArrangements();
};

void TestTests2::init()
{
    // The seam is made before the app and destroyed after it.
    user = std::make_unique<ui::ScriptedSeam>();
    app = std::make_unique<testsupport::TestApp>();
    tests = &app->testsModule;
    lookup = app->testLookup.get();
    w = app->tests.get();
    catalogue::seed(db());
}

void TestTests2::cleanup()
{
    app.reset();
    user.reset();
}

void TestTests2::showStartsEmpty()
{
    // A row with an empty code, which showing the window removes, as the count of zero shows.
    db().exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc) VALUES ('', 'Test Name')"));
    // The group page is chosen before show, and showing returns to Test Info.
    w->PageControl1->setCurrentWidget(w->TabSheet_GroupItems);
    showWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Tests"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Tests WHERE Test_Code = ''"), 0);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet_TestInfo);
    QVERIFY(w->BitBtn_Lookup->isDefault());
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
    // No test is open until one is chosen, so the query stays closed.
    QVERIFY(!tests->Query_Tests->active());
    QVERIFY(w->EditTest_Desc->text().isEmpty());
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("&Test Info"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("&Methods"));
    QCOMPARE(w->PageControl1->tabText(2), QStringLiteral("&Group Items"));
    // The member grid shows a member's code titled as the test code it is.
    const data::DbGridColumns &members = w->DBGrid_GroupTest->columns();
    QCOMPARE(members.fieldName(0), QStringLiteral("Sub_Code"));
    QCOMPARE(members.title(0), QStringLiteral("Test_Code"));
    // Nothing to edit, save or add to before a test is chosen.
    w->BitBtn_EditClick();
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
    // Adding a method with no test open writes no method row.
    w->BitBtn_AddMethodClick();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM TestMeth"), 0);
    // The layouts are stored for the next show.
    QVERIFY(count(db(), "SELECT COUNT(*) FROM ApplDG WHERE DGGrid = 'DBGrid_GroupTest'") >= 3);
}

void TestTests2::lookupOpensTheChosenTest()
{
    showWindow();
    choose(QStringLiteral("IOC"));
    QTest::mouseClick(w->BitBtn_Lookup, Qt::LeftButton);
    // The lookup run is recorded with the dialog's object name as text and its title as caption.
    QCOMPARE(user->shown().first().text, QStringLiteral("Form_TestLookup"));
    QCOMPARE(user->shown().first().caption, QStringLiteral("Analyte Lookup"));
    QCOMPARE(w->EditTest_Code->text(), QStringLiteral("IOC"));
    QCOMPARE(w->EditTest_Desc->text(), QStringLiteral("Inorganic Chemicals"));
    // Prices are shown with two decimals, both for the test and for the group.
    QCOMPARE(w->EditPrice_1->text(), QStringLiteral("245.00"));
    QCOMPARE(w->EditGroupPrice_1->text(), QStringLiteral("245.00"));
    QVERIFY(w->EditTest_Code->isReadOnly());
    QVERIFY(!w->EditTest_Desc->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), w->EditTest_Desc);
    // IOC has four members in the seeded data.
    QCOMPARE(tests->Query_GroupTest->recordCount(), 4);
    QCOMPARE(w->total(), *Money::parse("85.00"));  // the members' prices as stored
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$85.00"));
}

void TestTests2::lookupCancelledStaysEmpty()
{
    showWindow();
    open(QStringLiteral("NO3"));
    w->BitBtn_LookupClick();  // unscripted: the lookup is cancelled
    // Cancelling the lookup closes the open test rather than keeping NO3, so the fields and the
    // total are cleared.
    QVERIFY(!tests->Query_Tests->active());
    QVERIFY(w->EditTest_Desc->text().isEmpty());
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$0.00"));
}

void TestTests2::addedTestOpens()
{
    showWindow();
    // Two handlers queued in order. The first answers the lookup by pressing Add. The second
    // answers the add dialog, whose modal run starts inside the first handler.
    user->onModal([this](QDialog &d) {
        d.show();
        lookup->Button_AddClick();
        d.hide();
        return d.result();
    });
    user->onModal([](QDialog &d) {
        auto &a = static_cast<TForm_Add &>(d);
        // The lower-case "ba" opens as BA.
        a.Edit_Code->setText(QStringLiteral("ba"));
        a.Edit_Desc->setText(QStringLiteral("Barium"));
        return int(QDialog::Accepted);
    });
    w->BitBtn_LookupClick();
    QCOMPARE(w->EditTest_Code->text(), QStringLiteral("BA"));
    QCOMPARE(w->EditTest_Desc->text(), QStringLiteral("Barium"));
    QVERIFY(!w->DBCheckBox_TestsZDeleteFlag->isChecked());
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$0.00"));
}

void TestTests2::editAndSave()
{
    showWindow();
    open(QStringLiteral("NO3"));
    QTest::mouseClick(w->BitBtn_Edit, Qt::LeftButton);
    // Edit turns into Save and takes over as the default button from Lookup.
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Save"));
    QVERIFY(w->BitBtn_Edit->isDefault());
    QVERIFY(!w->BitBtn_Lookup->isDefault());
    QCOMPARE(tests->Query_Tests->state(), data::DsState::Edit);
    QCOMPARE(QApplication::focusWidget(), w->EditTest_Desc);
    w->EditTest_Desc->selectAll();
    QTest::keyClicks(w->EditTest_Desc, QStringLiteral("Nitrate as N"));
    w->EditCertified->setFocus();
    w->EditCertified->selectAll();
    QTest::keyClicks(w->EditCertified, QStringLiteral("1045"));
    QTest::mouseClick(w->BitBtn_Edit, Qt::LeftButton);
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
    QVERIFY(w->BitBtn_Lookup->isDefault());
    QCOMPARE(desc("NO3"), QStringLiteral("Nitrate as N"));
    // Every membership follows the save.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Sub_Code = 'NO3' AND Test_Desc = 'Nitrate as N' AND StateCode = '1045'"),
             2);
}

void TestTests2::typingAsksForSave()
{
    showWindow();
    open(QStringLiteral("AS"));
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
    w->EditUnits->setFocus();
    // Typing alone switches the button to Save, with no Edit click. "/L" is added to the stored
    // "mg/L", which gives "mg/L/L".
    QTest::keyClicks(w->EditUnits, QStringLiteral("/L"));
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Save"));
    QVERIFY(w->BitBtn_Edit->isDefault());
    QTest::keyClick(w->EditUnits, Qt::Key_Tab);  // leaving the box hands the text over
    QCOMPARE(tests->Query_Tests->fieldByName("Units").asString(), QStringLiteral("mg/L/L"));
    // Saving writes the units to the test and copies them to its membership row.
    w->BitBtn_EditClick();
    QCOMPARE(db().scalar("SELECT Units FROM Tests WHERE Test_Code = 'AS'").toString(), QStringLiteral("mg/L/L"));
    QCOMPARE(db().scalar("SELECT Units FROM testsub WHERE Sub_Code = 'AS'").toString(), QStringLiteral("mg/L/L"));
}

void TestTests2::savePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    // Yes stores the typed name. No keeps the seeded "Lead".
    QTest::newRow("yes saves") << int(Button::Yes) << "Lead (total)";
    QTest::newRow("no drops") << int(Button::No) << "Lead";
}

void TestTests2::savePrompt()
{
    QFETCH(int, answer);
    QFETCH(QString, stored);
    showWindow();
    open(QStringLiteral("PB"));
    w->BitBtn_EditClick();
    w->EditTest_Desc->selectAll();
    QTest::keyClicks(w->EditTest_Desc, QStringLiteral("Lead (total)"));
    // The answer is queued first because the save prompt comes up before the lookup runs.
    user->answer(Button(answer));
    choose(QStringLiteral("CU"));
    w->BitBtn_LookupClick();
    // The save prompt is the second-to-last record, and the lookup's run is the last.
    const auto &prompt = user->shown().at(user->shown().size() - 2);
    QCOMPARE(prompt.text, QStringLiteral("Changes to this record have been made.  Save now?"));
    QCOMPARE(prompt.buttons, Button::Yes | Button::No);
    QCOMPARE(desc("PB"), stored);
    // Whatever is decided for the test also holds for its membership row.
    QCOMPARE(db().scalar("SELECT Test_Desc FROM testsub WHERE Sub_Code = 'PB'").toString(), stored);
    QCOMPARE(w->EditTest_Code->text(), QStringLiteral("CU"));
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
}

void TestTests2::savePromptGuardsANewMember()
{
    showWindow();
    open(QStringLiteral("NITRATES"));
    pick(QStringLiteral("fluo"));
    // The new member is still unposted, in Insert. The prompt must treat it as a change, and Yes
    // posts it.
    w->BitBtn_GroupAddClick();
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Insert);
    user->answer(Button::Yes);
    w->BitBtn_LookupClick();
    QCOMPARE(user->texts().first(), QStringLiteral("Changes to this record have been made.  Save now?"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'NITRATES' AND Sub_Code = 'FLUORIDE'"), 1);
}

void TestTests2::refusedSaveKeepsTheChanges()
{
    showWindow();
    open(QStringLiteral("CU"));
    w->BitBtn_EditClick();
    w->EditTest_Desc->selectAll();
    QTest::keyClicks(w->EditTest_Desc, QStringLiteral("Copper, total"));
    // A second connection changes CU first, so saving the typed change conflicts.
    app->testDb().openAnother()->exec(QStringLiteral("UPDATE Tests SET Test_Desc = 'Copper (other desk)' WHERE Test_Code = 'CU'"));
    user->answer(Button::Yes);
    w->BitBtn_LookupClick();
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
    QVERIFY(user->lastText().contains(QStringLiteral("another user")));
    // The lookup did not open, the test and its typed change are still there.
    QCOMPARE(user->shown().size(), 2);
    QCOMPARE(tests->Query_Tests->state(), data::DsState::Edit);
    QCOMPARE(w->EditTest_Desc->text(), QStringLiteral("Copper, total"));
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Save"));
    // The other connection's value stays stored.
    QCOMPARE(desc("CU"), QStringLiteral("Copper (other desk)"));
}

void TestTests2::saveWithoutMethodsWritesNoMethodRow()
{
    showWindow();
    open(QStringLiteral("SN"));
    w->BitBtn_EditClick();
    // Edit, then Save with nothing changed, still writes no method row.
    w->BitBtn_EditClick();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM TestMeth"), 0);
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
}

void TestTests2::addMethod()
{
    // One existing method, so after the add the grid holds two rows and the new "NEW"/"NEW" row is
    // current.
    db().exec(QStringLiteral("INSERT INTO TestMeth (Method, Test_Code, Units) VALUES ('EPA 353.2', 'NO3', 'mg/L')"));
    showWindow();
    open(QStringLiteral("NO3"));
    w->PageControl1->setCurrentWidget(w->TabSheet_Methods);
    QTest::mouseClick(w->BitBtn_AddMethod, Qt::LeftButton);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM TestMeth WHERE Test_Code = 'NO3' AND Method = 'NEW' AND Units = 'NEW'"), 1);
    QCOMPARE(w->DBGrid_TestMeth->model()->rowCount(), 2);
    QCOMPARE(tests->Query_TestMeth->fieldByName("Method").asString(), QStringLiteral("NEW"));
    QCOMPARE(w->DBGrid_TestMeth->columns().fieldName(0), QStringLiteral("Method"));
    QCOMPARE(w->DBGrid_TestMeth->columns().fieldName(1), QStringLiteral("Units"));
}

void TestTests2::closeDropsChanges()
{
    showWindow();
    open(QStringLiteral("IOC"));
    w->BitBtn_EditClick();
    w->EditTest_Desc->selectAll();
    QTest::keyClicks(w->EditTest_Desc, QStringLiteral("IOC panel"));
    pick(QStringLiteral("PB"));
    w->BitBtn_GroupAddClick();
    QTest::keyClick(w->BitBtn_Lookup, Qt::Key_Escape);  // not a way to close
    QVERIFY(w->isVisible());
    QTest::mouseClick(w->BitBtn_Close, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // Close asks nothing, even with a changed name and a pending member. Neither change reaches
    // the database.
    QVERIFY(user->shown().isEmpty());
    QCOMPARE(desc("IOC"), QStringLiteral("Inorganic Chemicals"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'IOC'"), 4);
    // Each pointer is cast to the base Dataset so the braced list has a single element type.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(tests->Query_Tests), static_cast<data::Dataset *>(tests->Query_TestMeth),
                              static_cast<data::Dataset *>(tests->Query_GroupTest), static_cast<data::Dataset *>(tests->Table_Test)})
        QVERIFY(!ds->active());
    QCOMPARE(w->BitBtn_Edit->text(), QStringLiteral("&Edit"));
}

// ---- group page -------------------------------------------------------------------------------

void TestTests2::groupAddRefusesTheGroupItself()
{
    showWindow();
    open(QStringLiteral("IOC"));
    // Typing the group's own code puts the pick list on IOC itself. On the group page, Lookup is
    // no longer the default button.
    pick(QStringLiteral("ioc"));
    QVERIFY(!w->BitBtn_Lookup->isDefault());
    QCOMPARE(tests->Table_Test->fieldByName("Test_Code").asString(), QStringLiteral("IOC"));
    QTest::mouseClick(w->BitBtn_GroupAdd, Qt::LeftButton);
    QCOMPARE(user->lastText(), QStringLiteral("Sorry - You cannot add a test to itself."));
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Information);
    QCOMPARE(tests->Query_GroupTest->recordCount(), 4);
    QCOMPARE(w->total(), *Money::parse("85.00"));
    // After the refusal the find box is emptied and focused, and the members and total are
    // unchanged.
    QVERIFY(w->Edit_FindTest->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), w->Edit_FindTest);
}

void TestTests2::groupAddAndDelete()
{
    showWindow();
    open(QStringLiteral("LEADCOPPER"));  // PB 28 + CU 24
    QCOMPARE(w->total(), *Money::parse("52.00"));
    pick(QStringLiteral("as"));
    w->BitBtn_GroupAddClick();
    // Adding AS, at 32.00, raises 52.00 to 84.00 before the member is posted.
    QCOMPARE(w->total(), *Money::parse("84.00"));
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$84.00"));
    // A second member waits until the first is posted.
    pick(QStringLiteral("SN"));
    w->BitBtn_GroupAddClick();
    // The second add does nothing while AS is unposted, so the count and total stay as they were.
    QCOMPARE(tests->Query_GroupTest->recordCount(), 3);
    QCOMPARE(w->total(), *Money::parse("84.00"));
    // Deleting the unsaved member takes its price off the total.
    QCOMPARE(tests->Query_GroupTest->fieldByName("Sub_Code").asString(), QStringLiteral("AS"));
    w->BitBtn_DeleteClick();
    // Removing the unsaved AS takes its 32.00 off and writes nothing.
    QCOMPARE(w->total(), *Money::parse("52.00"));
    QCOMPARE(tests->Query_GroupTest->recordCount(), 2);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'LEADCOPPER'"), 2);
    // Moving in the member grid posts a new member; deleting a saved one removes its row.
    pick(QStringLiteral("SN"));
    w->BitBtn_GroupAddClick();
    // Moving the grid to row 0 posts the pending SN. Three members are stored, and SN at 35.00
    // brings 52.00 to 87.00.
    w->DBGrid_GroupTest->datasetModel()->moveDatasetTo(0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'LEADCOPPER'"), 3);
    QCOMPARE(w->total(), *Money::parse("87.00"));
    QVERIFY(tests->Query_GroupTest->locate("Sub_Code", "CU"));
    w->BitBtn_DeleteClick();
    // Deleting the saved CU removes its stored row and takes 24.00 off: 87.00 - 24.00 = 63.00.
    QCOMPARE(w->total(), *Money::parse("63.00"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM testsub WHERE Test_Code = 'LEADCOPPER' AND Sub_Code = 'CU'"), 0);
    QCOMPARE(w->DBGrid_GroupTest->model()->rowCount(), 2);
}

void TestTests2::testList()
{
    showWindow();
    open(QStringLiteral("IOC"));
    // "Test List" reprices the members from the catalogue, which raises IOC's total from 85.00 to
    // 88.00.
    QTest::mouseClick(w->Button_PriceUpdate, Qt::LeftButton);
    QCOMPARE(w->total(), *Money::parse("88.00"));
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$88.00"));
    // Read through another connection, so the new prices are committed. 88.00 is summed as 880000.
    QCOMPARE(app->testDb().openAnother()->scalar("SELECT SUM(Price_1) FROM testsub WHERE Test_Code = 'IOC'").toLongLong(), 880000);
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Browse);
}

// Amounts whose total no amount can hold: each handler says so and the window
// and the data stay as they were.
void TestTests2::totalsBeyondTheRangeAreRefused()
{
    // NO3 and NO2 are both priced far beyond any realistic amount in the catalogue, before
    // NITRATES is opened.
    db().exec("UPDATE Tests SET Price_1 = :p WHERE Test_Code IN ('NO3', 'NO2')", {{"p", catalogue::money("500000000000000")}});
    showWindow();
    open(QStringLiteral("NITRATES"));
    const QVariant before = db().scalar("SELECT SUM(Price_1) FROM testsub WHERE Test_Code = 'NITRATES'");

    // Test List: the catalogue's prices would make a total beyond the range; no member row is priced.
    QTest::mouseClick(w->Button_PriceUpdate, Qt::LeftButton);
    QCOMPARE(user->texts(), QStringList{Money::outOfRangeText()});
    QCOMPARE(db().scalar("SELECT SUM(Price_1) FROM testsub WHERE Test_Code = 'NITRATES'"), before);
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Browse);
    // The members' stored prices still total 33.00, so the label keeps that figure.
    QCOMPARE(w->Label_TotalPrice->text(), QStringLiteral("$33.00"));

    // Member rows that hold such prices already: their total is not shown, the lookup says so once.
    db().exec("UPDATE testsub SET Price_1 = :p WHERE Test_Code = 'NITRATES'", {{"p", catalogue::money("500000000000000")}});
    user->clear();
    QTest::mouseClick(w->BitBtn_Close, Qt::LeftButton);
    showWindow();
    open(QStringLiteral("NITRATES"));
    QCOMPARE(w->Label_TotalPrice->text(), QString());
    QTest::mouseClick(w->Button_PriceUpdate, Qt::LeftButton);
    QCOMPARE(user->texts(), QStringList{Money::outOfRangeText()});
    QCOMPARE(w->Label_TotalPrice->text(), QString());
    QVERIFY(w->isVisible());

    // A member added to a total that cannot hold its price is not added.
    db().exec("UPDATE testsub SET Price_1 = :p WHERE Test_Code = 'NITRATES'", {{"p", catalogue::money("15")}});
    db().exec("UPDATE Tests SET Price_1 = :p WHERE Test_Code = 'PB'", {{"p", catalogue::money("922337203685470")}});
    QTest::mouseClick(w->BitBtn_Close, Qt::LeftButton);
    showWindow();
    open(QStringLiteral("NITRATES"));
    user->clear();
    pick(QStringLiteral("PB"));
    QTest::mouseClick(w->BitBtn_GroupAdd, Qt::LeftButton);
    QCOMPARE(user->texts(), QStringList{Money::outOfRangeText()});
    QCOMPARE(tests->Query_GroupTest->state(), data::DsState::Browse);
    // The refused add leaves two members, a 30.00 total and no pending insert.
    QCOMPARE(tests->Query_GroupTest->recordCount(), 2);
    QCOMPARE(w->total(), *Money::parse("30.00"));
}

// A lab row keeps its order in hundredths: an order with three decimals is
// refused where it is typed, and the test keeps the order it had.
void TestTests2::orderBeyondHundredthsIsRefused()
{
    showWindow();
    open(QStringLiteral("NO3"));
    QTest::mouseClick(w->BitBtn_Edit, Qt::LeftButton);
    // The order as shown before any refused entry. Each refusal must bring this text back.
    const QString shown = w->EditTest_order->text();
    QVERIFY(!shown.isEmpty());
    for (const char *typed : {"10.005", "2.675"}) {
        user->clear();
        w->EditTest_order->setFocus();
        w->EditTest_order->selectAll();
        QTest::keyClicks(w->EditTest_order, QString::fromLatin1(typed));
        // Moving focus away hands the typed order over. That is where a three-decimal value is
        // refused, with a message naming it.
        w->EditUnits->setFocus();
        QCOMPARE(user->texts(), QStringList{TdmTests2::TestOrderRefusal(QString::fromLatin1(typed))});
        QCOMPARE(w->EditTest_order->text(), shown);
    }
    w->EditTest_order->setFocus();
    w->EditTest_order->selectAll();
    // Two decimals are accepted and saved as 10.25.
    QTest::keyClicks(w->EditTest_order, QStringLiteral("10.25"));
    w->EditUnits->setFocus();
    QTest::mouseClick(w->BitBtn_Edit, Qt::LeftButton);
    QCOMPARE(db().scalar("SELECT Test_order FROM Tests WHERE Test_Code = 'NO3'").toDouble(), 10.25);
}

void TestTests2::requiredTestLists()
{
    showWindow();
    open(QStringLiteral("NO3"));
    user->clear();
    w->AddtoWellTests1->trigger();
    // The first add goes in silently. Repeating it reports that the code is already there.
    QVERIFY(user->shown().isEmpty());
    w->AddtoWellTests1->trigger();
    QCOMPARE(user->lastText(), QStringLiteral("NO3 already in list"));
    w->AddtoWaterSystemTests1->trigger();
    // Each list is its own Appl memo, holding the code followed by CR LF.
    QCOMPARE(db().scalar("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = 'ReqTestWell'").toString(),
             QStringLiteral("NO3\r\n"));
    QCOMPARE(db().scalar("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = 'ReqTestWaterSystem'").toString(),
             QStringLiteral("NO3\r\n"));
    QCOMPARE(w->AddtoWellTests1->text(), QStringLiteral("Add to Well Tests"));
    QCOMPARE(w->AddtoWaterSystemTests1->text(), QStringLiteral("Add to Water System Tests"));
}

void TestTests2::gridArrangements()
{
    showWindow();
    w->TopAndBottom1Click();
    // Top-and-bottom stacks the splitter vertically, with the test table first. Side-by-side lays
    // it out horizontally.
    QCOMPARE(w->Splitter1->orientation(), Qt::Vertical);
    QCOMPARE(w->Splitter1->widget(0), static_cast<QWidget *>(w->DBGrid_TestTable));
    w->SideBySide1Click();
    QCOMPARE(w->Splitter1->orientation(), Qt::Horizontal);
    QCOMPARE(w->SideBySide1->text(), QStringLiteral("SideBySide"));
    QCOMPARE(w->TopAndBottom1->text(), QStringLiteral("TopAndBottom"));
}

VELMORA_DB_TEST_MAIN(TestTests2)
#include "tst_tests2.moc"
