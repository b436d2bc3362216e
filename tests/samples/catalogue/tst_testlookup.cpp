// The analyte lookup on both engines: the tests in use on each show, letter
// tabs compared bytewise, "Show All", order, incremental search, Select and
// Cancel, and adding a test through the add dialog with its captions restored.
#include "tests/support/Catalogue.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Passed as int to setSortIndex, so ByCode is sort index 0 and ByName is 1.
enum Sort { ByCode, ByName };
}

class TestTestLookup : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::ScriptedSeam> user;
    // Owns the modules and windows. The raw pointers below point into it and are valid only until
    // cleanup resets it.
    std::unique_ptr<testsupport::TestApp> app;
    TdmTests2 *tests = nullptr;
    TForm_Add *add = nullptr;
    TForm_TestLookup *lookup = nullptr;

    data::Db &db() { return app->db(); }
    data::TableDataset &list() { return *tests->Table_Test; }
    // Reads the field of every record, in the dataset's current order and filter. It defaults to
    // the code column.
    QStringList listed(const char *field = "Test_Code")
    {
        QStringList out;
        const int f = list().fieldByName(field).index();
        for (int r = 0; r < list().recordCount(); ++r) out << list().valueAt(r, f).toString();
        return out;
    }
    // The code of the dataset's current record. Searches and selections are checked through this.
    QString current() { return list().fieldByName("Test_Code").asString(); }
    void showLookup()
    {
        lookup->show();
        QVERIFY(QTest::qWaitForWindowExposed(lookup));
    }
    // The add dialog answers with a code and a name, and records its captions.
    void answerAdd(const QString &code, const QString &name, QStringList *captions = nullptr)
    {
        // The lambda captures by value, so code and name outlive this call. A captions pointer
        // must stay valid until the modal run happens. Captions are copied before the edits are
        // filled. The handler returns Accepted without pressing any button.
        user->onModal([code, name, captions](QDialog &d) {
            auto &a = static_cast<TForm_Add &>(d);
            a.show();
            if (captions) *captions = {a.windowTitle(), a.Label_Code->text(), a.Label_Desc->text()};
            a.Edit_Code->setText(code);
            a.Edit_Desc->setText(name);
            a.hide();
            return int(QDialog::Accepted);
        });
    }
    // The add dialog is shared. After the lookup borrows it as "Add Test", its own captions must
    // be back in place.
    void verifyAddCaptionsRestored()
    {
        QCOMPARE(add->windowTitle(), QStringLiteral("Add Customer"));
        QCOMPARE(add->Label_Code->text(), QStringLiteral("Code:"));
        QCOMPARE(add->Label_Desc->text(), QStringLiteral("Customer:"));
    }

private slots:
    void init();
    void cleanup();

    void showListsTestsInUse();
    void letterTabs_data();
    void letterTabs();
    void showAll();
    void reshowHidesRetiredTests();
    void order_data();
    void order();
    void incrementalSearch_data();
    void incrementalSearch();
    void selectKeepsTheChosenRow();
    void selectWithNothingListedStaysOpen();
    void cancel();

    void addTest();
    void addTestHiddenByTab();
    void addTestRefused_data();
    void addTestRefused();
    void addTestCancelled();
};

void TestTestLookup::init()
{
    user = std::make_unique<ui::ScriptedSeam>();
    app = std::make_unique<testsupport::TestApp>();
    tests = &app->testsModule;
    add = app->addDialog.get();
    lookup = app->testLookup.get();
    // The seeded catalogue, plus one more row that sets no retired flag.
    catalogue::seed(db());
    // A code stored in lower case by an older program, and one with an empty retired flag.
    db().exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc) VALUES ('sio2', 'silica')"));
}

void TestTestLookup::cleanup()
{
    // The reverse of init: the app, with its windows, goes before the seam.
    app.reset();
    user.reset();
}

void TestTestLookup::showListsTestsInUse()
{
    showLookup();
    QCOMPARE(lookup->windowTitle(), QStringLiteral("Analyte Lookup"));
    // Eleven codes in use, in bytewise order, so lower-case sio2 sorts after every capital. The
    // retired ALK and CR-OLD, which tab 0 shows in letterTabs, are absent.
    QCOMPARE(listed(), QStringList({"AS", "CU", "FLUORIDE", "IOC", "LEADCOPPER", "NITRATES", "NO2", "NO3", "PB", "SN", "sio2"}));
    QCOMPARE(lookup->DBGrid1->model()->rowCount(), 11);
    QCOMPARE(lookup->DBGrid1->columns().fieldName(0), QStringLiteral("Test_Code"));
    QCOMPARE(lookup->DBGrid1->columns().fieldName(1), QStringLiteral("Test_Desc"));
    // Tab 0 is the "All" tab. Letter tabs follow from 1.
    QCOMPARE(lookup->tabIndex(), 0);
    QVERIFY(!lookup->CheckBox_ShowAll->isChecked());
    QVERIFY(lookup->Button_Select->isDefault());
    QCOMPARE(QApplication::focusWidget(), lookup->Edit_Lookup);
    QCOMPARE(lookup->Label_Lookup->text(), QStringLiteral("Analyte &1"));
    // The window offers no close button, so only Select and Cancel end it.
    QVERIFY(!(lookup->windowFlags() & Qt::WindowCloseButtonHint));
}

void TestTestLookup::letterTabs_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    // Tab numbers follow the alphabet from 1: A is 1, C is 3, L is 12, N is 14, Q is 17, S is 19
    // and Z is 26.
    QTest::newRow("N by code") << int(ByCode) << 14 << QStringList{"NITRATES", "NO2", "NO3"};
    // A letter range stands in place of the in-use filter.
    QTest::newRow("A by code, retired too") << int(ByCode) << 1 << QStringList{"ALK", "AS"};
    QTest::newRow("C by code") << int(ByCode) << 3 << QStringList{"CR-OLD", "CU"};
    // Bytewise: a lower-case code is no S.
    QTest::newRow("S by code") << int(ByCode) << 19 << QStringList{"SN"};
    // With the sort by name, the tab filters names, and rows come in name order. PB ("Lead")
    // therefore comes before LEADCOPPER ("Lead & Copper").
    QTest::newRow("L by name") << int(ByName) << 12 << QStringList{"PB", "LEADCOPPER"};
    // Bytewise: an accented capital is no E.
    QTest::newRow("E by name") << int(ByName) << 5 << QStringList{};
    QTest::newRow("Q: nothing") << int(ByCode) << 17 << QStringList{};
    // Choosing tab 0 lists all 13 rows, retired ones too, unlike the 11 listed on first show.
    QTest::newRow("All: every test") << int(ByCode) << 0
                                     << QStringList{"ALK", "AS", "CR-OLD", "CU", "FLUORIDE", "IOC", "LEADCOPPER", "NITRATES",
                                                    "NO2", "NO3", "PB", "SN", "sio2"};
}

void TestTestLookup::letterTabs()
{
    QFETCH(int, sort);
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    showLookup();
    // Sort is set before the tab, so the letter range is taken on the chosen column.
    lookup->setSortIndex(sort);
    lookup->setTabIndex(tab);
    QCOMPARE(listed(), expected);
    // The grid must show exactly the dataset's rows, including none.
    QCOMPARE(lookup->DBGrid1->model()->rowCount(), expected.size());
}

void TestTestLookup::showAll()
{
    showLookup();
    lookup->CheckBox_ShowAll->click();
    // Checked, the box lists all 13 tests. Unchecked, the list goes back to the 11 in use, without
    // ALK.
    QCOMPARE(listed().size(), 13);
    lookup->CheckBox_ShowAll->click();
    QCOMPARE(listed().size(), 11);
    QVERIFY(!listed().contains("ALK"));
    // Unchecked again, the last letter range applies.
    lookup->setTabIndex(3);
    lookup->CheckBox_ShowAll->click();
    QCOMPARE(listed().size(), 13);
    lookup->CheckBox_ShowAll->click();
    // After tab 3 (C), unchecking leaves the C range in place of the in-use filter, so CR-OLD
    // stays listed.
    QCOMPARE(listed(), QStringList({"CR-OLD", "CU"}));
}

void TestTestLookup::reshowHidesRetiredTests()
{
    showLookup();
    lookup->setTabIndex(3);
    lookup->CheckBox_ShowAll->click();
    lookup->hide();
    // Showing again resets the tab to All, clears the box and brings back the in-use filter, so
    // CR-OLD disappears.
    showLookup();
    QCOMPARE(listed().size(), 11);
    QVERIFY(!listed().contains("CR-OLD"));
    QCOMPARE(lookup->tabIndex(), 0);
    QVERIFY(!lookup->CheckBox_ShowAll->isChecked());
}

void TestTestLookup::order_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("expected");
    // Bytewise: capitals, then lower case and accented letters.
    QTest::newRow("name") << int(ByName)
                          << QStringList{"Arsenic", "Copper", "Fluoride", "Inorganic Chemicals", "Lead", "Lead & Copper",
                                         "Nitrate", "Nitrate + Nitrite", "Nitrite", "silica", "\u00c9tain (tin)"};
    // Names listed in code order: AS Arsenic, CU Copper, FLUORIDE, IOC, LEADCOPPER, NITRATES, NO2
    // Nitrite, NO3 Nitrate, PB Lead, SN, then lower-case sio2 silica last.
    QTest::newRow("code") << int(ByCode)
                          << QStringList{"Arsenic", "Copper", "Fluoride", "Inorganic Chemicals", "Lead & Copper",
                                         "Nitrate + Nitrite", "Nitrite", "Nitrate", "Lead", "\u00c9tain (tin)", "silica"};
}

void TestTestLookup::order()
{
    QFETCH(int, sort);
    QFETCH(QStringList, expected);
    showLookup();
    // For the code row this makes the order change from name to code. For the name row the second
    // call repeats the first.
    lookup->setSortIndex(ByName);
    lookup->setSortIndex(sort);
    QCOMPARE(listed("Test_Desc"), expected);
    // After a sort change, focus is back in the search box.
    QCOMPARE(QApplication::focusWidget(), lookup->Edit_Lookup);
}

void TestTestLookup::incrementalSearch_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The search is a case-insensitive prefix match on the sorted column. "ni" lands on NITRATES,
    // "no" on NO2 (the first NO code), and "SIL" on silica, whose code is sio2. "zz" matches
    // nothing and leaves the row where it was.
    QTest::newRow("code prefix, any case") << int(ByCode) << "ni" << "NITRATES";
    QTest::newRow("longer prefix") << int(ByCode) << "no" << "NO2";
    QTest::newRow("whole code") << int(ByCode) << "no3" << "NO3";
    QTest::newRow("name") << int(ByName) << "lead &" << "LEADCOPPER";
    QTest::newRow("lower-case name") << int(ByName) << "SIL" << "sio2";
    QTest::newRow("no match stays") << int(ByCode) << "zz" << "CU";
}

void TestTestLookup::incrementalSearch()
{
    QFETCH(int, sort);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    showLookup();
    lookup->setSortIndex(sort);
    // Starting on CU gives the no-match row a known place to stay.
    QVERIFY(list().locate("Test_Code", "CU"));
    QTest::keyClicks(lookup->Edit_Lookup, typed);
    QCOMPARE(current(), expected);
}

void TestTestLookup::selectKeepsTheChosenRow()
{
    showLookup();
    QTest::keyClicks(lookup->Edit_Lookup, QStringLiteral("pb"));
    QCOMPARE(current(), QStringLiteral("PB"));
    QTest::keyClick(lookup->Edit_Lookup, Qt::Key_Return);  // Select is the default button
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QVERIFY(!lookup->isVisible());
    // Select clears the search box but keeps the current row on the chosen code.
    QVERIFY(lookup->Edit_Lookup->text().isEmpty());
    QCOMPARE(current(), QStringLiteral("PB"));
    // A double click on a row chooses it too.
    showLookup();
    QVERIFY(list().locate("Test_Code", "SN"));
    // Model row recNo() - 1, column 1 (the name), is the cell of the located SN record.
    emit lookup->DBGrid1->doubleClicked(lookup->DBGrid1->model()->index(list().recNo() - 1, 1));
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("SN"));
}

void TestTestLookup::selectWithNothingListedStaysOpen()
{
    showLookup();
    lookup->setTabIndex(17);  // Q
    // Presetting Rejected lets the check tell that Select with an empty list neither closes the
    // dialog nor sets a result.
    lookup->setResult(QDialog::Rejected);
    QTest::mouseClick(lookup->Button_Select, Qt::LeftButton);
    QVERIFY(lookup->isVisible());
    QCOMPARE(lookup->result(), int(QDialog::Rejected));
}

void TestTestLookup::cancel()
{
    showLookup();
    QTest::mouseClick(lookup->Button_Cancel, Qt::LeftButton);
    // Cancel closes the dialog with Rejected.
    QCOMPARE(lookup->result(), int(QDialog::Rejected));
    QVERIFY(!lookup->isVisible());
}

// ---- adding a test ------------------------------------------------------------------------

void TestTestLookup::addTest()
{
    showLookup();
    QStringList captions;
    // The code is typed in lower case; the stored and current code is ZN.
    answerAdd(QStringLiteral("zn"), QStringLiteral("Zinc"), &captions);
    QTest::mouseClick(lookup->Button_Add, Qt::LeftButton);
    // During the run, the dialog carried the lookup's captions. Afterwards
    // verifyAddCaptionsRestored sees its own captions again.
    QCOMPARE(captions, QStringList({"Add Test", "Test Code", "Test Name"}));
    // The seam records each modal run. Its caption is the dialog's title at the time of the run.
    QCOMPARE(user->shown().first().caption, QStringLiteral("Add Test"));
    verifyAddCaptionsRestored();
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("ZN"));
    QCOMPARE(list().fieldByName("Test_Desc").asString(), QStringLiteral("Zinc"));
    // The new test is stored with a false retired flag. That is why the next show lists it among
    // the tests in use.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM Tests WHERE Test_Code = 'ZN' AND TestsZDeleteFlag = :f", {{"f", false}}).toInt(), 1);
    // Not retired: the next show lists it.
    showLookup();
    QVERIFY(listed().contains("ZN"));
}

void TestTestLookup::addTestHiddenByTab()
{
    showLookup();
    lookup->setTabIndex(26);  // Z hides the new code
    answerAdd(QStringLiteral("BA"), QStringLiteral("Barium"));
    // Called directly rather than through a click. The dialog is answered all the same.
    lookup->Button_AddClick();
    QCOMPARE(lookup->result(), int(QDialog::Accepted));
    QCOMPARE(current(), QStringLiteral("BA"));
    // After adding, the tab goes back to All and the current row is the new BA, which the Z tab
    // had hidden.
    QCOMPARE(lookup->tabIndex(), 0);
}

void TestTestLookup::addTestRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Codes are compared without regard to case: no3 clashes with NO3, Alk with the retired ALK,
    // and SIO2 with the stored sio2. The 13-letter code exceeds the 12-character limit.
    QTest::newRow("in use, other case") << "no3" << "That code is already in use";
    QTest::newRow("retired") << "Alk" << "That code is already in use";
    QTest::newRow("stored in lower case") << "SIO2" << "That code is already in use";
    QTest::newRow("empty") << "" << "A test code is required";
    QTest::newRow("too long") << "ABCDEFGHIJKLM" << "is longer than 12 characters";
}

void TestTestLookup::addTestRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    showLookup();
    const int before = db().scalar("SELECT COUNT(*) FROM Tests").toInt();
    answerAdd(code, QStringLiteral("Something"));
    lookup->Button_AddClick();
    // Only the end of the message is checked, and the full text is printed on failure.
    QVERIFY2(user->lastText().endsWith(message), qPrintable(user->lastText()));
    verifyAddCaptionsRestored();
    QVERIFY(lookup->isVisible());
    // A refused code adds no row and leaves no pending insert behind, so the dataset is back in
    // Browse.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM Tests").toInt(), before);
    QCOMPARE(list().state(), data::DsState::Browse);
}

void TestTestLookup::addTestCancelled()
{
    showLookup();
    lookup->Button_AddClick();  // unscripted: the dialog is cancelled
    // The only record is the add dialog's own run. Cancelling shows no message.
    QCOMPARE(user->shown().size(), 1);
    verifyAddCaptionsRestored();
    QVERIFY(lookup->isVisible());
}

VELMORA_DB_TEST_MAIN(TestTestLookup)
#include "tst_testlookup.moc"
