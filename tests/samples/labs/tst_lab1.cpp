// The lab window on both engines: its first show, Locate and the screen
// modes, the Save/Close caption, locking a reported lab and unlocking it with
// its editlog row, showing without writing, the analyte-count question, the
// customer code written through, the time and residual boxes, the road of one
// sample through the window, two desks on one lab, and the entry point that
// opens a lab from another window; a close refused by the database, the
// grid's column lookup, the chemistry menu's entries and the small field
// handlers.
#include "samples/customers/CustSourceLookup.h"
#include "samples/labs/Lab1.h"
#include "tests/support/NewLabFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QMenu>
#include <QToolButton>
#include <QSqlRecord>
#include <tuple>

#include "platform/data/ChangeNotices.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"

using Button = ui::Seam::Button;
using labfixture::money;
using labfixture::order;

// Unlike the find window's tests, each test here gets a new world in init and loses it in cleanup,
// so data and settings never carry from one test to the next. Only the global timeformat has to be
// cleared by hand.
class TestLab1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstShowReadsTheSettingsOnce();
    void changedSettingsTakeEffectAtOnce_data();
    void changedSettingsTakeEffectAtOnce();
    void aFailedFirstShowReadsThemAgain();
    void locateShowsTheLabOfItsType_data();
    void locateShowsTheLabOfItsType();
    void locateOfAMissingNumber();
    void labsLocatedInTurnShowEachAsStored();
    void everyBoxOfALocatedLabShowsItsStoredField();
    void newLabShowsTheGridWithoutResultColumns();
    void saveAndCloseCaption();
    void reportedLabIsLockedUntilEdit();
    void showingWritesNothing();
    void manyAnalytesAreAskedAbout_data();
    void manyAnalytesAreAskedAbout();
    void customerCodeGoesToEveryResultRow();
    void timeBoxesFollowTheFormat();
    void residualBoxAndNitrate();
    void roadOfOneSample();
    void longTextIsRefusedNotCut();
    void labSavedElsewhereIsShownFresh_data();
    void labSavedElsewhereIsShownFresh();
    void narrativeSettingChangedElsewhere();
    void refusedPostKeepsTheTyping_data();
    void refusedPostKeepsTheTyping();
    void openLabFromAnotherWindow();
    void refusedCloseKeepsTheWindow_data();
    void refusedCloseKeepsTheWindow();
    void findColIndex_data();
    void findColIndex();
    void chemistryMenuEntries_data();
    void chemistryMenuEntries();
    void fieldHandlers();
    void locateClearsStrayRowsAndTheCopyBuffer();
    void customerFromTheLookup();
    void sourceLookup();
    void paidBeyondTheRangeIsRefused();
    void testThatCannotBePricedIsNotPosted();
    void changedPriceCategoryPricesTheNextTest();
    void dueDateOfTheLabsOwnSource();
    void wrongNumberIsSaidOnce_data();
    void wrongNumberIsSaidOnce();
    void screenshots();

private:
    std::unique_ptr<labfixture::NewLabWorld> w;
    TForm_Lab1 *win = nullptr;  // the program's lab window
    // The number the first New gives. init sets LabDate's next number to 20091107 and adds a key
    // row named 20091107 starting at 1, so the three-digit sequence makes 20091107-001.
    const QString lab = QStringLiteral("20091107-001");

    void shown()
    {
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }
    // The number typed into Lab Lookup and Locate clicked, as a clerk does.
    void locate(const QString &number)
    {
        // The box is cleared first, so the typed number replaces the last one before Locate acts
        // on the box's text.
        win->Edit_LabLocate->clear();
        QTest::keyClicks(win->Edit_LabLocate, number);
        QTest::mouseClick(win->BitBtn_Locate, Qt::LeftButton);
    }
    void chemLab(const QString &labNo, int rows, const QVariantMap &more = {})
    {
        // A chemistry lab for CUST1, collected 11/06/2009 at 09:30, with rows result rows T1, T2
        // and so on, each priced 10 and carrying method, units and limits. more adds columns to
        // the Labs row.
        w->chemLab(labNo, "CUST1", QDate(2009, 11, 6), "09:30", more);
        for (int i = 1; i <= rows; ++i)
            w->insert("LabsChem", {{"LabNo", labNo},
                                   {"Customer_code", "CUST1"},
                                   {"Test_Order", order(QByteArray::number(i).constData())},
                                   {"Test_code", QStringLiteral("T%1").arg(i)},
                                   {"Test_desc", QStringLiteral("Analyte %1").arg(i)},
                                   {"Price", money("10")},
                                   {"Method", "EPA 200.8"},
                                   {"Units", "mg/L"},
                                   {"Limits", "0.01"}});
    }
    void microLab(const QString &labNo, const QVariantMap &more = {})
    {
        // more is copied first, so any LabNo, Customer_code or TestType in it is overwritten by
        // the insertions below.
        QVariantMap row = more;
        row.insert("LabNo", labNo);
        row.insert("Customer_code", "CUST1");
        row.insert("TestType", "M");
        w->insert("Labs", row);
        // One LabsH2o row: Routine, Total Coliform, residual N/A, proper container and cooling
        // ticked.
        w->insert("LabsH2o", {{"LabNo", labNo}, {"Customer_code", "CUST1"}, {"Type_of_sample", "Routine"},
                              {"Test", "Total Coliform"}, {"Method", "SM9223B"}, {"Residual_CL2", "N/A"},
                              {"TC_Abs_Prs", "Absent"}, {"ProperContainer", true}, {"EvidenceOfCooling", true}});
    }
    // Every stored value of the lab's rows, for comparing before and after.
    QStringList stored(const QString &labNo)
    {
        QStringList out;
        for (const char *table : {"Labs", "LabsChem", "LabsH2o"}) {
            QSqlQuery q = w->db().exec(QStringLiteral("SELECT * FROM %1 WHERE LabNo = :n").arg(table), {{"n", labNo}});
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
                out << row.join('|');
            }
        }
        // Sorted, so the comparison does not depend on the order the engine returns rows in.
        out.sort();
        return out;
    }
    data::Money total(const QString &labNo)
    {
        // Total_due is read as its raw integer and turned into Money, the form the amounts parsed
        // in the tests have.
        return data::Money::fromRaw(w->labColumn(labNo, "Total_due").toLongLong());
    }
    // The grid column whose title matches, or -1 when none does.
    int columnIndex(const QString &title) { return TForm_Lab1::FindColIndex(*win->dbgLabChem, title); }
    bool columnShown(const QString &title)
    {
        // A missing column counts as not shown, the same as a hidden one.
        const int c = columnIndex(title);
        return c >= 0 && win->dbgLabChem->columns().at(c).visible;
    }
};

void TestLab1::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    // CUST1 is price category 1 with price 30. Its site address is filled in, and Locate shows it
    // in DBTextAdd.
    w->customer("CUST1", {{"Cust_Cat", "1"}, {"Price", money("30")}});
    w->db().exec("UPDATE CustAdd SET \"add\" = '12 River Rd', City_st = 'Salem', St = 'OR', Zip = '97301' "
                 "WHERE Customer_code = 'CUST1'");
    // The lab date and its sequence key together make the first New number 20091107-001.
    w->db().exec("UPDATE Key SET KeyNextNumber = 20091107 WHERE KeyFieldName = 'LabDate'");
    w->insert("Key", {{"KeyID", 10}, {"KeyFieldName", "20091107"}, {"KeyNextNumber", 1}});
    win = w->app().labWindow.get();
    // The lambda reads now each time it is called, so a test that sets now later changes the time
    // the window sees.
    win->Entry().clock = [this] { return w->now; };
}

void TestLab1::cleanup()
{
    win = nullptr;
    w.reset();
    // timeformat is a global the first show fills; left set, it would shape the time boxes of the
    // next test.
    timeformat.clear();
}

void TestLab1::firstShowReadsTheSettingsOnce()
{
    // ComboBoxFields names the boxes filled from lists. "NoSuchBox" matches no box, and the first
    // show must still raise no message.
    w->list("ComboBoxFields", {"TestType", "tech", "NoSuchBox"});
    w->list("TestType", {"C", "M"});
    w->list("tech", {"AB", "CD"});
    w->list("RequiredFieldsLabBeforePrint", {"Tech"});
    w->setting("TimeFormat", "hh:mm AM");
    // ReadIniOnce is true while the first-show reading is still due and false once it has
    // succeeded.
    QVERIFY(win->ReadIniOnce());
    shown();
    QVERIFY(!win->ReadIniOnce());
    QVERIFY(w->messages().isEmpty());
    const auto items = [](QComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    QCOMPARE(items(win->DBComboBoxTestType), (QStringList{"C", "M"}));
    QCOMPARE(items(win->DBComboBoxTech), (QStringList{"AB", "CD"}));
    // The one "tech" list fills all three technician boxes.
    QCOMPARE(items(win->DBComboBoxNitrateTech), (QStringList{"AB", "CD"}));
    QCOMPARE(items(win->DBComboBoxTech2), (QStringList{"AB", "CD"}));
    QCOMPARE(win->ListBox_VerifyLabBeforePrint->count(), 1);
    // No setting of its own was stored, so this is the pattern the first show leaves in place.
    QCOMPARE(LabPrefixPattern, QString("yyyymmdd"));
    QCOMPARE(timeformat, QString("hh:mm AM"));
    // FormObjectList holds the widget names in upper case.
    QVERIFY(win->FormObjectList.contains("EDIT_LABLOCATE"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    QVERIFY(win->BitBtn_New->isDefault());
    // With no lab shown, neither the chemistry grid nor the microbiology group is visible.
    QVERIFY(!win->dbgLabChem->isVisible() && !win->GroupBox_Micro->isVisible());

    // A list changed since: the next show has it, and the first show's work is not done again.
    w->list("TestType", {"X"});
    // The default taken away before the next show stays off. So the later show re-reads the lists
    // without redoing the first show's setup.
    win->BitBtn_New->setDefault(false);
    win->hide();
    win->show();
    QCOMPARE(items(win->DBComboBoxTestType), (QStringList{"X"}));
    QVERIFY(!win->BitBtn_New->isDefault());
}

void TestLab1::changedSettingsTakeEffectAtOnce_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("value");  // a list's lines, or one value
    QTest::addColumn<bool>("otherDesk");     // changed by another program, else through this one's settings
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("expected");
    // Only Billing_type is checked; Report_nox is there so that a list of several name=value lines
    // is read.
    QTest::newRow("lab defaults (name=value list)")
        << "DefaultValuesNewLab" << QStringList{"Billing_type=COM", "Report_nox=2"} << false << "new Billing_type" << "COM";
    QTest::newRow("lab defaults, another desk")
        << "DefaultValuesNewLab" << QStringList{"Billing_type=COM"} << true << "new Billing_type" << "COM";
    // "Po=" with no value copies the customer's Po, set to PO-77 at the start of the test, into
    // the new lab.
    QTest::newRow("copied from the customer (name=value list)")
        << "DefaultValuesNewLabCopy" << QStringList{"Po="} << false << "new Po" << "PO-77";
    // With length 4 the sequence is padded to four digits, 0001 instead of 001.
    QTest::newRow("number length (single value)") << "LabNumberLength" << QStringList{"4"} << false << "new LabNo"
                                                   << "20091107-0001";
    QTest::newRow("number length, another desk") << "LabNumberLength" << QStringList{"4"} << true << "new LabNo"
                                                 << "20091107-0001";
    QTest::newRow("required fields (list)") << "RequiredFieldsLab" << QStringList{"Col_by"} << false << "save"
                                            << "Col_by - is a Required Field.  It must have a value.";
    QTest::newRow("required before a print (list)")
        << "RequiredFieldsLabBeforePrint" << QStringList{"Tech"} << false << "print"
        << "Tech - is a Required before Printing.  It must have a value.";
    QTest::newRow("nitrate default (single value)") << "NitrateDefault" << QStringList{"<0.5"} << false << "nitrate"
                                                    << "<0.5";
    // In the 2400 format, two spaces typed at 09:30 give "0930" with no colon.
    QTest::newRow("time format (single value)") << "TimeFormat" << QStringList{"2400"} << false << "time" << "0930";
    QTest::newRow("accreditation number (single value)") << "CertLabNbr" << QStringList{"OR999"} << false
                                                         << "test LabID" << "OR999";
    QTest::newRow("pick list") << "Tech" << QStringList{"ZZ", "YY"} << false << "show" << "ZZ|YY";
    QTest::newRow("pick list, another desk") << "Tech" << QStringList{"ZZ"} << true << "show" << "ZZ";
}

// The window read its settings at its first show; a setting changed then (in
// the settings window of this program, or by another desk) counts at its next
// use, without a restart.
void TestLab1::changedSettingsTakeEffectAtOnce()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, value);
    QFETCH(bool, otherDesk);
    QFETCH(QString, use);
    QFETCH(QString, expected);
    // The lab row or catalogue test that each use needs is made first, and the window is shown so
    // its settings are read. Then the setting is changed, either through another desk and its
    // change notice or through this program's own saving calls.
    w->db().exec("UPDATE Customer SET Po = 'PO-77' WHERE Customer_code = 'CUST1'");
    if (use == "print") chemLab(lab, 1);
    if (use == "nitrate") microLab(lab);
    if (use == "test LabID") {
        w->setting("CertLabNbr", "OR100001");  // as the start-up made it
        // NO3 is the test typed into the grid later, whose LabID is checked.
        w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Price_1", money("18")}, {"Test_order", 1}});
        chemLab(lab, 0);
    }
    shown();
    QVERIFY(!win->ReadIniOnce());

    // The four single values live in ApplControlAsString; the others are lists kept in
    // ApplControlMemo, one entry per line.
    const bool list = !QStringList{"LabNumberLength", "NitrateDefault", "TimeFormat", "CertLabNbr"}.contains(setting);
    TdmXAppl &appl = w->app().applModule;  // the first show made the single values it read
    data::ChangeNotices *notices = w->db().notices();
    QVERIFY(notices);
    // The Appl generation before the change. After another desk's update the test polls until it
    // moves, giving up after 60 seconds.
    const quint64 before = notices->generation(QStringLiteral("Appl"));
    if (otherDesk) {
        auto other = w->t->openAnother();
        const QString column = list ? QStringLiteral("ApplControlMemo") : QStringLiteral("ApplControlAsString");
        // A list is written with CRLF between its lines; a single value is written as it is.
        other->exec(QStringLiteral("UPDATE Appl SET %1 = :v WHERE lower(ApplControlName) = lower(:n)").arg(column),
                    {{"v", value.join(list ? QStringLiteral("\r\n") : QString())}, {"n", setting}});
        QTRY_VERIFY_WITH_TIMEOUT((notices->poll(), notices->generation(QStringLiteral("Appl")) != before), 60000);
    } else if (list) {
        appl.ApplSaveList(setting, value);
    } else {
        appl.UpdateApplVar(setting, value.first());
    }

    // Chooses CUST1 in the customer lookup, queues Yes for the number question, clicks New and
    // returns the number the window shows.
    const auto newLab = [&] {
        w->choose("CUST1");
        w->user->answer(Button::Yes);
        QTest::mouseClick(win->BitBtn_New, Qt::LeftButton);
        return win->EditLab->text();
    };
    if (use.startsWith("new ")) {
        const QString column = use.mid(4);
        const QString made = newLab();
        // The new number must be neither empty nor the literal NEWLAB; the messages are printed if
        // it is.
        QVERIFY2(!made.isEmpty() && made != "NEWLAB", qPrintable(w->messages().join(" | ")));
        // LabNo is checked on the returned number itself; any other column is read from the stored
        // lab.
        QCOMPARE(column == "LabNo" ? made : w->labColumn(made, column.toLatin1().constData()).toString(), expected);
    } else if (use == "save") {
        newLab();
        QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
        QVERIFY2(w->messages().contains(expected), qPrintable(w->messages().join(" | ")));
    } else if (use == "print") {
        locate(lab);
        QDate analysed;
        // VerifyLabData must refuse the lab and give the required-before-printing message, because
        // the lab has no Tech.
        QVERIFY(!win->Entry().Results.VerifyLabData(analysed));
        QVERIFY2(w->messages().contains(expected), qPrintable(w->messages().join(" | ")));
    } else if (use == "nitrate") {
        locate(lab);
        data::Dataset &h2o = *w->lab->Query_LabsH2o;
        h2o.edit();
        // "ND" typed into Nitrate is replaced on exit by NitrateDefault, so the field ends up
        // holding the new setting.
        h2o.fieldByName("Nitrate").setAsString("ND");
        win->EditNitrateExit();
        QCOMPARE(h2o.fieldByName("Nitrate").asString(), expected);
    } else if (use == "time") {
        chemLab(lab, 0);
        locate(lab);
        // With the clock at 09:30, the first space fills the hour "09" and the second fills the
        // whole time in the format set.
        w->now = QDateTime(QDate(2009, 11, 7), QTime(9, 30));
        win->EditTime_Collected->setFocus();
        win->EditTime_Collected->clear();
        QTest::keyClicks(win->EditTime_Collected, " ");
        QCOMPARE(win->EditTime_Collected->text(), QString("09"));
        QTest::keyClicks(win->EditTime_Collected, " ");
        QCOMPARE(win->EditTime_Collected->text(), expected);
    } else if (use == "test LabID") {
        locate(lab);
        QAbstractItemModel *m = win->dbgLabChem->model();
        w->lab->Query_LabChem->append();
        // recNo is 1-based, so the appended row is model row recNo()-1.
        QVERIFY(m->setData(m->index(w->lab->Query_LabChem->recNo() - 1, columnIndex("Test_Code")), "NO3"));
        w->lab->Query_LabChem->post();
        // The posted row's LabID comes from CertLabNbr as changed, not from OR100001 stored before
        // the show.
        QCOMPARE(w->value(QStringLiteral("SELECT LabID FROM LabsChem WHERE LabNo = '%1'").arg(lab)).toString(), expected);
    } else if (use == "show") {
        // Hiding and showing again reloads the pick lists, and both technician boxes must hold the
        // same entries.
        win->hide();
        win->show();
        QStringList items;
        for (int i = 0; i < win->DBComboBoxTech->count(); ++i) items << win->DBComboBoxTech->itemText(i);
        QCOMPARE(items.join('|'), expected);
        QCOMPARE(win->DBComboBoxTech2->count(), win->DBComboBoxTech->count());
    }
}

void TestLab1::aFailedFirstShowReadsThemAgain()
{
    // "Perhaps" is not a boolean, so the first show's reading fails, says so, and leaves
    // ReadIniOnce true. With "-1", the next show reads everything and clears the flag.
    w->setting("AutoLabNumber", "Perhaps");
    shown();
    QVERIFY(win->ReadIniOnce());
    QCOMPARE(w->messages(), QStringList{"'Perhaps' is not a valid boolean value"});
    w->setting("AutoLabNumber", "-1");
    win->hide();
    win->show();
    QVERIFY(!win->ReadIniOnce());
}

void TestLab1::locateShowsTheLabOfItsType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    // Each typed form must complete to 20091107-001: the whole number, a bare sequence "1", or a
    // number whose sequence has fewer digits.
    QTest::newRow("chemistry, whole number") << "C" << "20091107-001";
    QTest::newRow("chemistry, sequence after a number") << "C" << "1";
    QTest::newRow("microbiology") << "M" << "20091107-1";
}

void TestLab1::locateShowsTheLabOfItsType()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    if (type == "C") chemLab(lab, 3, {{"Po", "PO-1"}});
    else microLab(lab, {{"Po", "PO-1"}});
    shown();
    // LastLab supplies the date part that a bare sequence is completed with.
    w->numbering().LastLab = "20091107-009";
    locate(typed);
    // The lookup box is rewritten with the completed number.
    QCOMPARE(win->Edit_LabLocate->text(), lab);
    QCOMPARE(win->EditLab->text(), lab);
    QCOMPARE(win->EditPo->text(), QString("PO-1"));
    QCOMPARE(win->DBTextName->text(), QString("CUST1 site"));
    QCOMPARE(win->DBTextAdd->text(), QString("12 River Rd"));
    // The chemistry grid shows only for type C; the microbiology and NELAC groups show only for
    // type M.
    QCOMPARE(win->dbgLabChem->isVisible(), type == "C");
    QCOMPARE(win->GroupBox_Micro->isVisible(), type == "M");
    QCOMPARE(win->GroupBox_NELAC->isVisible(), type == "M");
    // After Locate, Save is the default button and reads "&Close" until something is changed.
    QVERIFY(win->BitBtn_Save->isDefault());
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    if (type == "C") {
        QCOMPARE(win->dbgLabChem->model()->rowCount(), 3);
        // A located chemistry lab shows every result column, unlike a new one.
        for (const char *title : {"Results", "Analysis_Date", "Tech", "Units", "Limits"}) QVERIFY(columnShown(title));
    } else {
        QCOMPARE(win->DBComboBoxType_Of_Sample->currentText(), QString("Routine"));
        QVERIFY(win->DBcbProperContainer->isChecked());
    }
    QVERIFY(w->messages().isEmpty());
}

void TestLab1::locateOfAMissingNumber()
{
    chemLab(lab, 1);
    shown();
    locate(lab);
    // A miss after a good lab blanks the screen: the number box, the grid and the lab dataset are
    // all emptied, with one message naming the number.
    locate("20091107-999");
    QCOMPARE(w->messages(), QStringList{"Invalid Lab Number 20091107-999"});
    QCOMPARE(win->EditLab->text(), QString());
    QVERIFY(!win->dbgLabChem->isVisible());
    QVERIFY(w->lab->Query_Lab->isEmpty());
}

// Labs located in turn, of two customers, locked and open: every bound box
// shows the lab located as stored (another desk's change too), locked or
// open as that lab is, also after a number that was not found.
void TestLab1::labsLocatedInTurnShowEachAsStored()
{
    const QString labB = QStringLiteral("20091107-002");
    w->customer("CUST2");
    // Lab A has a reported date, so it is shown read-only; labB has none and is open.
    chemLab(lab, 1, {{"Po", "PO-A"}, {"Date_reported", QDate(2009, 11, 20)}});
    w->chemLab(labB, "CUST2", QDate(2009, 11, 6), "10:15", {{"Po", "PO-B"}, {"Location", "Well head"}});
    shown();
    locate(lab);
    QCOMPARE(win->EditPo->text(), QString("PO-A"));
    QVERIFY(win->EditPo->isReadOnly());
    QCOMPARE(win->EditLocation->text(), QString());
    QCOMPARE(win->DBTextName->text(), QString("CUST1 site"));
    locate(labB);
    QCOMPARE(win->EditLab->text(), labB);
    QCOMPARE(win->EditPo->text(), QString("PO-B"));
    QCOMPARE(win->EditLocation->text(), QString("Well head"));
    QCOMPARE(win->EditCustomer_code->text(), QString("CUST2"));
    QCOMPARE(win->DBTextName->text(), QString("CUST2 site"));
    QVERIFY(!win->EditPo->isReadOnly());

    locate(lab);
    QCOMPARE(win->EditPo->text(), QString("PO-A"));
    QVERIFY(win->EditPo->isReadOnly());
    auto other = w->t->openAnother();
    // labB is changed elsewhere while lab A is shown. Locating labB must read the new values, the
    // null Location included.
    other->exec("UPDATE Labs SET Po = 'PO-B2', Location = NULL WHERE LabNo = :n", {{"n", labB}});
    locate(labB);
    QCOMPARE(win->EditPo->text(), QString("PO-B2"));
    QCOMPARE(win->EditLocation->text(), QString());
    QVERIFY(!win->EditPo->isReadOnly());

    // A number that is not found, between two labs, must not disturb the boxes or the lock state
    // of the lab located next.
    locate("20091107-999");
    QCOMPARE(win->EditPo->text(), QString());
    locate(labB);
    QCOMPARE(win->EditPo->text(), QString("PO-B2"));
    QVERIFY(!win->EditPo->isReadOnly());
    win->EditPo->setFocus();
    win->EditPo->end(false);
    // Typing into an open lab puts its dataset into edit. The only message in the whole test is
    // the one for the missing number.
    QTest::keyClicks(win->EditPo, "X");
    QCOMPARE(win->EditPo->text(), QString("PO-B2X"));
    QVERIFY(w->lab->Query_Lab->inWriteState());
    QCOMPARE(w->messages(), QStringList{"Invalid Lab Number 20091107-999"});
}

// Every box bound to the lab shows its field, and the lab's fields hold what
// is stored, for labs of two customers located in turn and after another desk
// changed one.
void TestLab1::everyBoxOfALocatedLabShowsItsStoredField()
{
    const QString labB = QStringLiteral("20091107-002");
    w->customer("CUST2");
    chemLab(lab, 3, {{"Po", "PO-A"}, {"Location", "Tap 1"}, {"Date_reported", QDate(2009, 11, 20)}});
    w->chemLab(labB, "CUST2", QDate(2009, 11, 6), "10:15", {{"Po", "PO-B"}, {"Location", "Well head"}});
    shown();
    // For the lab shown, compares each field of the lab dataset with a fresh read of its row. Then
    // it compares each bound line edit, memo and editable combo with its field; other widgets are
    // skipped.
    const auto check = [&](const QString &labNo) {
        QCOMPARE(win->EditLab->text(), labNo);
        data::FieldBinder *binder = nullptr;
        // The FieldBinder whose source is the lab's data source; without it the box checks would
        // prove nothing.
        for (data::FieldBinder *b : win->findChildren<data::FieldBinder *>())
            if (b->dataSource() == w->lab->DataSource_Lab) binder = b;
        QVERIFY(binder);
        const data::Dataset &held = *w->lab->Query_Lab;
        data::QueryDataset stored(&w->db(), QStringLiteral("Query_Stored"));
        stored.setSql(QStringLiteral("SELECT * FROM Labs WHERE LabNo = :n"));
        stored.setParam(QStringLiteral("n"), labNo);
        stored.open();
        QCOMPARE(stored.recordCount(), 1);
        for (int f = 0; f < stored.fieldCount(); ++f) {
            const QString name = stored.field(f).name();
            const QVariant a = held.fieldByName(name).value(), b = stored.field(f).value();
            // Nullness must match as well as the value.
            if (!data::sameValue(a, b) || a.isNull() != b.isNull())
                QFAIL(qPrintable(QStringLiteral("%1 %2: %3 held, %4 stored").arg(labNo, name, a.toString(), b.toString())));
        }
        int boxes = 0;
        for (QWidget *c : win->findChildren<QWidget *>()) {
            if (!binder->isBound(c)) continue;
            const data::Field &field = held.fieldByName(binder->fieldNameOf(c));
            QString text;
            if (auto *edit = qobject_cast<QLineEdit *>(c)) text = edit->text();
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) text = memo->toPlainText();
            else if (auto *combo = qobject_cast<QComboBox *>(c); combo && combo->isEditable()) text = combo->currentText();
            else continue;
            if (text != field.asString())
                QFAIL(qPrintable(QStringLiteral("%1: %2 shows '%3', its field holds '%4'")
                                     .arg(labNo, c->objectName(), text, field.asString())));
            ++boxes;
        }
        // At least 20 boxes must have been compared, so a binder that bound nothing cannot pass.
        QVERIFY2(boxes >= 20, qPrintable(QString::number(boxes)));
    };
    locate(lab);
    check(lab);
    locate(labB);
    check(labB);
    locate(lab);
    check(lab);
    auto other = w->t->openAnother();
    // Po and Date_reported are set to null elsewhere. Lab A is then located after labB and must
    // show the new values, unlocked.
    other->exec("UPDATE Labs SET Po = NULL, Location = 'Tap 2', Date_reported = NULL WHERE LabNo = :n", {{"n", lab}});
    locate(labB);
    check(labB);
    locate(lab);
    check(lab);
    QCOMPARE(win->EditLocation->text(), QString("Tap 2"));
    QCOMPARE(win->EditPo->text(), QString());
}

void TestLab1::newLabShowsTheGridWithoutResultColumns()
{
    // A new lab of type C shows the grid with only the entry columns; the result columns appear
    // once the lab is reached through Locate.
    w->list("ComboBoxFields", {"TestType"});
    w->list("TestType", {"C", "M"});
    shown();
    w->choose("CUST1");
    w->user->answer(Button::Yes);  // Assign Lab
    QTest::mouseClick(win->BitBtn_New, Qt::LeftButton);
    QCOMPARE(win->EditLab->text(), lab);
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    // New opens on the Payment page.
    QCOMPARE(win->PageControl1->currentWidget(), win->TabSheetPayment);
    win->DBComboBoxTestType->setCurrentIndex(0);
    // setCurrentIndex does not emit textActivated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand as the operator's pick would emit it.
    emit win->DBComboBoxTestType->textActivated("C");
    QVERIFY(win->dbgLabChem->isVisible());
    for (const char *title : {"Results", "Analysis_Date", "Tech", "Units", "Limits"}) QVERIFY(!columnShown(title));
    QVERIFY(columnShown("Test_Code"));

    // The same lab through Locate shows them.
    w->user->answer(Button::Yes);  // Are you done with this Record
    win->BitBtn_SaveClick();
    locate(lab);
    QVERIFY(win->dbgLabChem->isVisible());
    for (const char *title : {"Results", "Analysis_Date", "Tech", "Units", "Limits"}) QVERIFY(columnShown(title));
    QCOMPARE(w->labColumn(lab, "TestType").toString(), QString("C"));
}

void TestLab1::saveAndCloseCaption()
{
    // Save's caption tells whether there is something to save: "&Close" for a lab as located, and
    // "&Save" once a typed value has been stored in the dataset on leaving the box.
    chemLab(lab, 1);
    shown();
    locate(lab);
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    win->EditPo->setFocus();
    QTest::keyClicks(win->EditPo, "4471");
    win->EditComments->setFocus();  // the typed text is stored on leaving
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));

    // No: nothing is saved and the lab stays.
    w->user->answer(Button::No);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    // The question asked is "Are you done with this Record"; No keeps the lab on screen, unsaved.
    QCOMPARE(w->user->lastText(), QString("Are you done with this Record"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    QVERIFY(w->labColumn(lab, "Po").isNull());

    // Yes: saved, the screen blank, the caption "&Close".
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("4471"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    QCOMPARE(win->EditPo->text(), QString());
    // After the save the screen is blank: Po is empty and read-only, and the lab data source is
    // disabled.
    QVERIFY(win->EditPo->isReadOnly());
    QVERIFY(!w->lab->DataSource_Lab->enabled());

    // "&Close" closes the window.
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QVERIFY(!win->isVisible());
}

void TestLab1::reportedLabIsLockedUntilEdit()
{
    // A lab with Date_reported is shown locked. Edit unlocks it and writes one editlog row; a lab
    // that is not reported gets no row.
    chemLab(lab, 2, {{"Date_reported", QDate(2009, 11, 20)}});
    chemLab("20091107-002", 1);
    shown();

    // Not reported: open for typing, Edit writes no log row.
    const QString plainTitle = win->windowTitle();
    locate("20091107-002");
    QVERIFY(!win->EditPo->isReadOnly());
    QCOMPARE(win->windowTitle(), plainTitle);
    win->Edit1Click();
    QCOMPARE(w->value("SELECT COUNT(*) FROM editlog").toInt(), 0);

    // Reported: locked, and the caption says so and how to unlock it.
    locate(lab);
    QVERIFY(win->EditPo->isReadOnly());
    QVERIFY2(win->windowTitle().contains("read-only") && win->windowTitle().contains("Edit"),
             qPrintable(win->windowTitle()));
    // Flags of the first row's Results cell: not editable while the lab is locked.
    QVERIFY(win->dbgLabChem->model()->flags(win->dbgLabChem->model()->index(0, columnIndex("Results")))
            .testFlag(Qt::ItemIsEditable) == false);
    // A key typed into a locked box changes neither the box nor the dataset's state.
    QTest::keyClicks(win->EditPo, "x");
    QCOMPARE(win->EditPo->text(), QString());
    QVERIFY(!w->lab->Query_Lab->inWriteState());

    // Edit unlocks it and logs the unlock.
    win->Edit1Click();
    QVERIFY(!win->EditPo->isReadOnly());
    QCOMPARE(win->windowTitle(), plainTitle);
    QVERIFY(win->dbgLabChem->model()->flags(win->dbgLabChem->model()->index(0, columnIndex("Results")))
            .testFlag(Qt::ItemIsEditable));
    // The log row holds the customer, the lab, its reported date, an insert time, an empty
    // EditLogUser and the test type.
    QSqlQuery q = w->db().exec("SELECT Customer_code, LabNo, Date_reported, insertdttm, EditLogUser, TestType FROM editlog");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("CUST1"));
    QCOMPARE(q.value(1).toString(), lab);
    QCOMPARE(q.value(2).toDate(), QDate(2009, 11, 20));
    QVERIFY(!q.value(3).isNull());
    QVERIFY(q.value(4).toString().isEmpty());
    QCOMPARE(q.value(5).toString(), QString("C"));
    QVERIFY(!q.next());
    // finish releases the query before the test goes on using the database.
    q.finish();

    // Showing it again locks it again; a blank screen is not locked.
    locate(lab);
    QVERIFY(win->EditPo->isReadOnly());
    QVERIFY(win->windowTitle() != plainTitle);
    // ResetLabScreen with "Blank" empties the screen and gives back the plain title.
    win->ResetLabScreen("Blank", QString());
    QCOMPARE(win->windowTitle(), plainTitle);
}

void TestLab1::showingWritesNothing()
{
    // The narrative setting is present and the third lab has a narrative of its own. A default
    // narrative written while a lab is shown would therefore show up as a difference.
    w->setting("CaseNarrativeAllGood", "All quality control criteria were met.");
    chemLab(lab, 3, {{"Date_reported", QDate(2009, 11, 20)}});
    microLab("20091107-002", {{"Date_reported", QDate(2009, 11, 21)}});
    chemLab("20091107-003", 2, {{"CaseNarrative", "Written before."}});
    const QStringList before = stored(lab) + stored("20091107-002") + stored("20091107-003");
    shown();
    // Lab A is located again at the end, to cover a second show of the same lab.
    for (const QString &n : {lab, QString("20091107-002"), QString("20091107-003"), lab}) {
        locate(n);
        win->TabControl1->setCurrentIndex(1);
        win->TabControl1->setCurrentIndex(0);
        // Switching the narrative tab and leaving a grid column both run handlers that could
        // write.
        win->dbgLabChemColExit();
    }
    // Even closing the window, which saves pending changes, must leave every row as it was and the
    // editlog empty.
    win->close();
    QCOMPARE(stored(lab) + stored("20091107-002") + stored("20091107-003"), before);
    QCOMPARE(w->value("SELECT COUNT(*) FROM editlog").toInt(), 0);
}

void TestLab1::manyAnalytesAreAskedAbout_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("answer");  // 0: not asked
    QTest::addColumn<int>("left");
    // Up to 200 rows Locate asks nothing; at 201 it asks whether to delete them.
    QTest::newRow("200 rows are not asked about") << 200 << 0 << 200;
    QTest::newRow("201 rows, No keeps them") << 201 << int(Button::No) << 201;
    QTest::newRow("201 rows, Escape keeps them") << 201 << int(Button::Cancel) << 201;
    QTest::newRow("201 rows, Yes deletes them") << 201 << int(Button::Yes) << 0;
}

void TestLab1::manyAnalytesAreAskedAbout()
{
    QFETCH(int, rows);
    QFETCH(int, answer);
    QFETCH(int, left);
    // The total is set to 10 while 201 rows at 0.05 add up to 10.05, so a total still at 10 shows
    // it was not worked out again.
    chemLab(lab, 0, {{"Total_due", money("10")}});
    {
        data::Transaction tx(w->db());
        for (int i = 1; i <= rows; ++i)
            w->insert("LabsChem", {{"LabNo", lab}, {"Customer_code", "CUST1"}, {"Test_Order", order(QByteArray::number(i).constData())},
                                   {"Test_code", "T"}, {"Price", money("0.05")}});
        tx.commit();
    }
    shown();
    // An answer of 0 queues nothing, and then no question may be asked at all.
    if (answer) w->user->answer(Button(answer));
    locate(lab);
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem WHERE LabNo = :n", {{"n", lab}}).toInt(), left);
    QCOMPARE(win->dbgLabChem->model()->rowCount(), left);
    if (!answer) {
        QVERIFY(w->messages().isEmpty());
        return;
    }
    // The question is AnalyteQuestion's text for the lab, with No as the default button, so Enter
    // keeps the rows.
    QCOMPARE(w->messages(), QStringList{TLabEntry::AnalyteQuestion(lab)});
    QCOMPARE(w->user->shown().last().defaultButton, Button::No);
    // A delete sets the total again; keeping leaves it as stored.
    QCOMPARE(total(lab), *data::Money::parse(left ? "10" : "0"));
}

void TestLab1::customerCodeGoesToEveryResultRow()
{
    // Changing the lab's customer and leaving the box writes the new code into all five result
    // rows. The wait allows for the write to come after the focus moves.
    chemLab(lab, 5);
    w->customer("CUST2");
    shown();
    locate(lab);
    win->EditCustomer_code->setFocus();
    win->EditCustomer_code->selectAll();
    QTest::keyClicks(win->EditCustomer_code, "CUST2");
    win->EditPo->setFocus();
    QTRY_COMPARE(w->value("SELECT COUNT(*) FROM LabsChem WHERE Customer_code = 'CUST2'").toInt(), 5);
    QCOMPARE(w->labColumn(lab, "Customer_code").toString(), QString("CUST2"));
    QCOMPARE(win->DBTextName->text(), QString("CUST2 site"));
}

void TestLab1::timeBoxesFollowTheFormat()
{
    // In the "hh:mm AM" format, "3 " fills the hour as "03:", and "25" followed by two spaces
    // completes the minutes and the AM/PM part. The value reaches Time_Collected when the box is
    // left.
    w->setting("TimeFormat", "hh:mm AM");
    w->now = QDateTime(QDate(2009, 11, 7), QTime(16, 17));
    chemLab(lab, 1);
    shown();
    locate(lab);
    win->EditTime_Collected->setFocus();
    win->EditTime_Collected->clear();
    QTest::keyClicks(win->EditTime_Collected, "3 ");
    QCOMPARE(win->EditTime_Collected->text(), QString("03:"));
    QTest::keyClicks(win->EditTime_Collected, "25  ");
    QCOMPARE(win->EditTime_Collected->text(), QString("03:25 PM"));
    win->EditPo->setFocus();
    QCOMPARE((*w->lab->Query_Lab)["Time_Collected"].asString(), QString("03:25 PM"));
}

void TestLab1::residualBoxAndNitrate()
{
    // Residual chlorine takes N/A or a number. "X" is refused with a message and the box emptied,
    // and "0.2" is shown as "00.20" on leaving. "ND" in Nitrate becomes the NitrateDefault "<0.5".
    w->setting("NitrateDefault", "<0.5");
    microLab(lab);
    shown();
    locate(lab);
    win->EditResidual_CL2->setFocus();
    win->EditResidual_CL2->selectAll();
    QTest::keyClicks(win->EditResidual_CL2, "X");
    QCOMPARE(win->EditResidual_CL2->text(), QString());
    QCOMPARE(w->user->lastText(), QString("Only N/A and numeric results allowed"));
    QTest::keyClicks(win->EditResidual_CL2, "0.2");
    win->EditNitrate->setFocus();
    QCOMPARE(win->EditResidual_CL2->text(), QString("00.20"));
    QTest::keyClicks(win->EditNitrate, "ND");
    win->DBcbProperContainer->setFocus();
    QCOMPARE(win->EditNitrate->text(), QString("<0.5"));
    // Leaving the container box ends on the Results page, with the lab in edit.
    QCOMPARE(win->PageControl1->currentWidget(), win->TabSheetResults);
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    w->user->answer(Button::Yes);
    win->BitBtn_SaveClick();
    QCOMPARE(w->value("SELECT Residual_CL2 FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).toString(), QString("00.20"));
    QCOMPARE(w->value("SELECT Nitrate FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).toString(), QString("<0.5"));
}

void TestLab1::roadOfOneSample()
{
    // The catalogue holds NO3 (12.50, order 10), the group IOC (80, order 1) with its sub-tests AS
    // and PB, and OLD flagged deleted.
    w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Price_1", money("12.50")}, {"Method", "EPA 300.0"},
                        {"Units", "mg/L"}, {"Limits", "10"}, {"Test_order", 10}});
    w->insert("Tests", {{"Test_Code", "IOC"}, {"Test_Desc", "Inorganics"}, {"Price_1", money("80")}, {"Test_order", 1}});
    w->insert("Tests", {{"Test_Code", "OLD"}, {"Test_Desc", "Retired"}, {"Price_1", money("5")}, {"TestsZDeleteFlag", true}});
    // The sub-tests carry method and units but no price.
    for (const auto &[code, desc, order] : {std::tuple{"AS", "Arsenic", 1}, std::tuple{"PB", "Lead", 2}})
        w->insert("testsub", {{"Test_Code", "IOC"}, {"Sub_Code", code}, {"Test_Desc", desc}, {"Test_order", order},
                              {"Method", "EPA 200.8"}, {"Units", "mg/L"}});
    w->list("ComboBoxFields", {"TestType"});
    w->list("TestType", {"C", "M"});
    shown();

    // New: the customer from the lookup, the number confirmed.
    w->choose("CUST1");
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_New, Qt::LeftButton);
    QCOMPARE(win->EditLab->text(), lab);
    QCOMPARE(win->EditDate_received->text(), QString("11/07/2009"));

    // The sample's fields, typed.
    win->DBComboBoxTestType->setFocus();
    win->DBComboBoxTestType->setCurrentIndex(0);
    emit win->DBComboBoxTestType->textActivated("C");
    for (const auto &[edit, text] : {std::pair{win->EditDate_collected, "11/06/2009"}, std::pair{win->EditTime_Collected, "0930"},
                                     std::pair{win->EditCol_by, "JONES"}, std::pair{win->EditPo, "PO-9"}}) {
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    win->EditComments->setFocus();

    // Two tests typed into new rows of the grid: a test and a group, the
    // first in lower case; the grid's list offers the catalogue's live codes.
    data::DbGrid *grid = win->dbgLabChem;
    // A new lab starts with an empty grid. Down appends the first row and puts the cursor on
    // Test_Code.
    QCOMPARE(grid->model()->rowCount(), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->currentIndex().column(), columnIndex("Test_Code"));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *list = qobject_cast<QComboBox *>(grid->viewport()->focusWidget());
    QVERIFY(list);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
    // OLD is flagged deleted and left out; IOC comes before NO3 by its Test_order of 1.
    QCOMPARE(offered, QStringList({"IOC", "NO3"}));
    // Typed in lower case, "no3" is still taken as NO3 and priced 12.50 at category 1.
    QTest::keyClicks(list, "no3");
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(win->EditTotal_due->text(), QString("12.50"));
    QTest::keyClick(grid, Qt::Key_Down);
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    // Typing a letter on a cell opens its editor with that letter in it; the rest is typed into
    // the editor.
    QTest::keyClicks(grid, "I");  // typing opens the cell's editor
    auto *typing = qobject_cast<QComboBox *>(grid->viewport()->focusWidget());
    QVERIFY(typing);
    QTest::keyClicks(typing, "OC");
    QTest::keyClick(typing, Qt::Key_Return);
    // IOC adds three rows, itself and its sub-tests AS and PB, making four. The total is 12.50 +
    // 80 = 92.50, since the sub-tests carry no price.
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(win->EditTotal_due->text(), QString("92.50"));
    QStringList shownRows;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shownRows << grid->model()->index(r, columnIndex("Test_Code")).data().toString() + ' '
                         + grid->model()->index(r, columnIndex("Price")).data().toString();
    // Rows are shown by test order: IOC and its sub-tests before NO3.
    QCOMPARE(shownRows, QStringList({"IOC 80.00", "AS ", "PB ", "NO3 12.50"}));
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOT_DIR"); !shots.isEmpty()) {
        win->resize(1366, 768);
        QVERIFY(win->grab().save(shots + "/lab-typed-rows-" + testsupport::engineName() + ".png"));
    }
    // Down on the last row and Escape: a row begun and dropped leaves nothing.
    QTest::keyClick(grid, Qt::Key_Down);
    // Escape on the row that Down began must drop it, so the count stays four.
    QTest::keyClick(grid, Qt::Key_Escape);
    QTRY_COMPARE(grid->model()->rowCount(), 4);

    // The results, typed into the cells of the lab reached by Locate.
    win->Edit_LabLocate->setFocus();
    // Locate through Return in the lookup box brings back the lab as saved, with its four rows.
    win->Edit_LabLocate->selectAll();
    QTest::keyClicks(win->Edit_LabLocate, lab);
    QTest::keyClick(win->Edit_LabLocate, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    // Clicks the cell, opens its editor with F2, replaces the text and commits with Return. It
    // then waits until the editor is gone before the next cell is typed.
    const auto typeInto = [&](int row, const QString &title, const QString &text) {
        const QModelIndex cell = grid->model()->index(row, columnIndex(title));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(grid->viewport()->focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(grid->viewport()->findChildren<QLineEdit *>().isEmpty());
    };
    typeInto(3, "Results", "3.2");
    typeInto(3, "Analysis_Date", "11/09/2009");
    typeInto(1, "Results", "ND@0.001");
    typeInto(2, "Results", "0.004");
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);

    QCOMPARE(w->labColumn(lab, "Customer_code").toString(), QString("CUST1"));
    QCOMPARE(w->labColumn(lab, "Col_by").toString(), QString("JONES"));
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("PO-9"));
    QCOMPARE(w->labColumn(lab, "Time_Collected").toString(), QString("0930"));
    QCOMPARE(w->labColumn(lab, "Date_collected").toDate(), QDate(2009, 11, 6));
    QCOMPARE(total(lab), *data::Money::parse("92.50"));
    // Balance equals the total, since nothing has been paid.
    QCOMPARE(data::Money::fromRaw(w->labColumn(lab, "Balance").toLongLong()), *data::Money::parse("92.50"));
    QSqlQuery q = w->db().exec("SELECT Test_code, Results, Test_Date, Method FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order",
                               {{"n", lab}});
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toDate().toString("MM/dd/yyyy"),
                            q.value(3).toString()}
                    .join(' ');
    // IOC's row has no result, date or method, so its three empty values leave three spaces. The
    // sub-tests take their method from testsub, and NO3 takes its method from Tests.
    QCOMPARE(rows, (QStringList{"IOC   ", "AS ND@0.001  EPA 200.8", "PB 0.004  EPA 200.8", "NO3 3.2 11/09/2009 EPA 300.0"}));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    // The Assign Lab question came once, for the New.
    QVERIFY(w->messages().filter("Assign Lab").size() == 1);
}

// A result, or other typed text, longer than its column is refused with the
// column's name and never cut; the editors stop at the column's width.
void TestLab1::longTextIsRefusedNotCut()
{
    chemLab(lab, 1);
    w->db().exec("INSERT INTO LabsH2o (LabNo, Customer_code, Residual_CL2) VALUES (:n, 'CUST1', 'N/A')", {{"n", lab}});
    shown();
    locate(lab);
    data::DbGrid *grid = win->dbgLabChem;
    const QModelIndex cell = grid->model()->index(0, columnIndex("Results"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(grid->viewport()->focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 12);
    QTest::keyClicks(editor, "ND@0.000012345");
    QCOMPARE(editor->text(), QString("ND@0.0000123"));  // the typing stops at the width
    QTest::keyClick(editor, Qt::Key_Escape);

    // Set otherwise: refused with the field's name, the row as it was.
    w->user->clear();
    const QModelIndex results = grid->model()->index(0, columnIndex("Results"));
    // Set through the model, the same 14 characters are refused with one message naming results
    // and its width, and the cell stays empty.
    QVERIFY(!grid->model()->setData(results, "ND@0.000012345"));
    QCOMPARE(w->messages().size(), 1);
    QCOMPARE(w->messages().first().toLower(), QString("the value for field 'results' is longer than 12 characters"));
    QCOMPARE(results.data().toString(), QString());
    data::Dataset &chem = *w->lab->Query_LabChem;
    chem.edit();
    // 21 characters in Units make setAsString throw DbError. cancel drops the edit, and the stored
    // row shows nothing reached it.
    QVERIFY_THROWS_EXCEPTION(data::DbError, chem.fieldByName("Units").setAsString(QString(21, 'u')));
    chem.cancel();
    QVERIFY(w->value("SELECT Results FROM LabsChem WHERE LabNo = :n", {{"n", lab}}).isNull());

    // A bound edit: residual chlorine (10) takes no paste that would not fit.
    microLab("20091107-002");
    locate("20091107-002");
    // The 11 characters pasted are more than the box's 10, so the box keeps N/A and one message
    // names residual_cl2.
    QCOMPARE(win->EditResidual_CL2->maxLength(), 10);
    w->user->clear();
    win->EditResidual_CL2->setFocus();
    win->EditResidual_CL2->selectAll();
    QApplication::clipboard()->setText("ND@0.000012");
    QTest::keyClick(win->EditResidual_CL2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(win->EditResidual_CL2->text(), QString("N/A"));
    QCOMPARE(w->messages().size(), 1);
    QCOMPARE(w->messages().first().toLower(), QString("the value for field 'residual_cl2' is longer than 10 characters"));
}

void TestLab1::labSavedElsewhereIsShownFresh_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("chemistry") << "C";
    QTest::newRow("microbiology") << "M";
}

// Another desk changes a child row and then the lab. Once the lab dataset is marked stale, Locate
// must show all of those changes; for type M, "Repeat" also turns the previous-lab box red.
void TestLab1::labSavedElsewhereIsShownFresh()
{
    QFETCH(QString, type);
    if (type == "C") chemLab(lab, 2);
    else microLab(lab);
    shown();
    locate(lab);
    QCOMPARE(win->EditPo->text(), QString());
    auto other = w->t->openAnother();
    if (type == "C") other->exec("UPDATE LabsChem SET Results = '7.5' WHERE LabNo = :n", {{"n", lab}});
    else other->exec("UPDATE LabsH2o SET Residual_CL2 = '01.20', Type_of_sample = 'Repeat' WHERE LabNo = :n", {{"n", lab}});
    other->exec("UPDATE Labs SET Po = 'FROM DESK 2' WHERE LabNo = :n", {{"n", lab}});
    // PostgreSQL hands notices over after the commit: the last one heard, the
    // others (committed before it) are too.
    QTRY_VERIFY_WITH_TIMEOUT(w->lab->Query_Lab->stale(), 60000);
    locate(lab);
    QCOMPARE(win->EditPo->text(), QString("FROM DESK 2"));
    if (type == "C") {
        QCOMPARE(w->lab->Query_LabChem->fieldByName("Results").asString(), QString("7.5"));
    } else {
        QCOMPARE(win->EditResidual_CL2->text(), QString("01.20"));
        QCOMPARE(win->DBComboBoxType_Of_Sample->currentText(), QString("Repeat"));
        QCOMPARE(win->EditPrev_Lab->palette().color(QPalette::Base), QColor(Qt::red));
    }
}

// The default case narrative follows its setting when another desk changes
// it, once this desk has learnt of the change.
void TestLab1::narrativeSettingChangedElsewhere()
{
    // The setting fills the narrative of a lab that has none when it is shown. Once the Appl
    // change is heard, the next lab located takes the new text without the window being reopened.
    w->setting("CaseNarrativeAllGood", "First text.");
    chemLab(lab, 1);
    chemLab("20091107-002", 1);
    shown();
    locate(lab);
    QCOMPARE(w->lab->Query_Lab->fieldByName("CaseNarrative").asString(), QString("First text."));
    data::ChangeNotices *notices = w->db().notices();
    QVERIFY(notices);
    const quint64 before = notices->generation(QStringLiteral("Appl"));
    auto other = w->t->openAnother();
    other->exec("UPDATE Appl SET ApplControlAsString = 'Second text.' WHERE ApplControlName = 'CaseNarrativeAllGood'");
    QTRY_VERIFY_WITH_TIMEOUT((notices->poll(), notices->generation(QStringLiteral("Appl")) != before), 60000);
    locate("20091107-002");
    QCOMPARE(w->lab->Query_Lab->fieldByName("CaseNarrative").asString(), QString("Second text."));
}

void TestLab1::refusedPostKeepsTheTyping_data()
{
    // Both ways out of the refused save: saving again or dropping the typing with Escape.
    QTest::addColumn<bool>("redone");
    QTest::newRow("saved again") << true;
    QTest::newRow("cancelled") << false;
}

// Another desk saved the lab while the operator typed: the save is refused
// and said, the lab's stored values are read again, and the operator's typing
// stays on screen, in edit, until it is saved again or cancelled.
void TestLab1::refusedPostKeepsTheTyping()
{
    QFETCH(bool, redone);
    chemLab(lab, 1, {{"Po", "OLD"}, {"Location", "Kitchen tap"}});
    shown();
    locate(lab);
    win->EditPo->setFocus();
    win->EditPo->selectAll();
    QTest::keyClicks(win->EditPo, "MINE");
    // Leaving Po stores MINE in the dataset, so Save has a change to post.
    win->EditComments->setFocus();
    auto other = w->t->openAnother();
    other->exec("UPDATE Labs SET Po = 'THEIRS', Location = 'Well head' WHERE LabNo = :n", {{"n", lab}});

    w->user->answer(Button::Yes);
    win->BitBtn_SaveClick();
    // The save is refused with the changed-meanwhile message.
    QCOMPARE(w->user->lastText(), data::changedMeanwhileMessage());
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("THEIRS"));
    // The stored values read again; the operator's typing over them.
    QCOMPARE(win->EditLocation->text(), QString("Well head"));
    QCOMPARE(win->EditPo->text(), QString("MINE"));
    QVERIFY(w->lab->Query_Lab->inWriteState());
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    // The lab stays editable, with its data source enabled, so the typing can be saved again.
    QVERIFY(w->lab->DataSource_Lab->enabled());

    if (redone) {
        // Saved again: the typing goes in over what is stored now, the other desk's rest stays.
        w->user->answer(Button::Yes);
        win->BitBtn_SaveClick();
        QCOMPARE(w->user->lastText(), QString("Are you done with this Record"));
        QVERIFY(!w->lab->Query_Lab->inWriteState());
        QCOMPARE(w->labColumn(lab, "Po").toString(), QString("MINE"));
        QCOMPARE(w->labColumn(lab, "Location").toString(), QString("Well head"));
        return;
    }
    // Escape drops it; the screen shows what is stored.
    QTest::keyClick(win, Qt::Key_Escape);
    // After Escape the box shows the other desk's THEIRS, and a new Locate agrees.
    QVERIFY(!w->lab->Query_Lab->inWriteState());
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    QCOMPARE(win->EditPo->text(), QString("THEIRS"));
    locate(lab);
    QCOMPARE(win->EditPo->text(), QString("THEIRS"));
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("THEIRS"));
}

void TestLab1::openLabFromAnotherWindow()
{
    // Opening from elsewhere shows the hidden window, reads its settings (LabPrefixPattern is
    // cleared first) and locates the lab. A second call while the window is shown moves to the
    // other lab.
    chemLab(lab, 2);
    LabPrefixPattern.clear();
    QVERIFY(!win->isVisible());
    win->OpenLab(lab);
    QVERIFY(win->isVisible());
    QVERIFY(!win->ReadIniOnce());
    QCOMPARE(win->Edit_LabLocate->text(), lab);
    QCOMPARE(win->EditLab->text(), lab);
    QVERIFY(win->dbgLabChem->isVisible());
    QVERIFY(w->messages().isEmpty());

    // Again while showing: the other lab.
    chemLab("20091107-002", 1);
    win->OpenLab("20091107-002");
    QCOMPARE(win->EditLab->text(), QString("20091107-002"));
}

void TestLab1::refusedCloseKeepsTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the window closed") << "window";
    QTest::newRow("the program ended with the window shown") << "exit shown";
    QTest::newRow("the program ended with the window hidden") << "exit hidden";
}

// The database refuses the lab's pending changes when the window or the
// program is closed: it is said, nothing closes and the typing stays.
void TestLab1::refusedCloseKeepsTheWindow()
{
    QFETCH(QString, how);
    chemLab(lab, 1, {{"Po", "OLD"}});
    shown();
    locate(lab);
    win->EditPo->setFocus();
    win->EditPo->selectAll();
    QTest::keyClicks(win->EditPo, "MINE");
    win->EditComments->setFocus();
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    // A trigger that raises an error on every update of Labs, in each engine's own syntax, makes
    // the save run by the close fail.
    if (w->db().isPostgres()) {
        w->db().exec("CREATE FUNCTION refuse_lab() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'lab updates refused by the test'; END $$");
        w->db().exec("CREATE TRIGGER refuse_lab BEFORE UPDATE ON Labs FOR EACH ROW EXECUTE FUNCTION refuse_lab()");
    } else {
        w->db().exec("CREATE TRIGGER refuse_lab BEFORE UPDATE ON Labs BEGIN "
                     "SELECT RAISE(ABORT, 'lab updates refused by the test'); END");
    }
    if (how == "window") {
        QVERIFY(!win->close());
    } else {
        if (how == "exit hidden") win->hide();
        // Closing the main window runs the same save. It fails, the main window stays, and the
        // connection stays open if there is one.
        QVERIFY(!w->app().mainWindow.close());
        QVERIFY(!w->app().mainModule.AdsConnection1() || w->app().mainModule.AdsConnection1()->isOpen());
    }
    QCOMPARE(w->messages().size(), 1);
    QVERIFY2(w->messages().at(0).contains("lab updates refused by the test"), qPrintable(w->messages().at(0)));
    // The lab window stays as it was: shown, unless it was hidden before the close.
    QCOMPARE(win->isVisible(), how != "exit hidden");
    QCOMPARE(win->EditPo->text(), QString("MINE"));
    QVERIFY(w->lab->Query_Lab->inWriteState());
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("OLD"));

    // Allowed again: the window's close saves the typing and closes the views it used.
    w->db().exec("DROP TRIGGER refuse_lab" + QString(w->db().isPostgres() ? " ON Labs" : ""));
    // The trigger is dropped, with the table named for PostgreSQL, and the window is shown again
    // where it was hidden.
    if (how == "exit hidden") shown();
    // Opened here, so the close can be seen to close it along with the lab's views.
    w->app().accountsModule.Query_AddressR->open();
    QVERIFY(win->close());
    QCOMPARE(w->labColumn(lab, "Po").toString(), QString("MINE"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    // Every view the window used is closed after a successful close.
    for (const data::Dataset *ds : std::initializer_list<const data::Dataset *>{
             w->lab->Query_Lab, w->lab->Query_LabChem, w->lab->Query_LabsH2o, w->lab->Query_TestsLookup,
             w->cust->Query_Address, w->cust->Query_Customer, w->app().accountsModule.Query_AddressR})
        QVERIFY2(!ds->active(), qPrintable(ds->objectName()));
}

void TestLab1::findColIndex_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");  // empty: no column
    QTest::newRow("as titled") << "Results" << "Results";
    QTest::newRow("any case") << "tEST_CODE" << "Test_code";
    QTest::newRow("no such column") << "Colour" << "";
    QTest::newRow("empty caption") << "" << "";
}

// No match is -1, never the first column.
void TestLab1::findColIndex()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);
    chemLab(lab, 1);
    shown();
    locate(lab);
    // Titles are compared without regard to case, and an empty caption matches no column.
    const int c = columnIndex(caption);
    if (title.isEmpty()) {
        QCOMPARE(c, -1);
    } else {
        QVERIFY(c >= 0);
        // The engine may give the titles in lower case.
        QCOMPARE(win->dbgLabChem->columns().title(c).toLower(), title.toLower());
    }
}

void TestLab1::chemistryMenuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("from");  // the row the paste starts on (1-based)
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<QStringList>("after");
    // Paste One copies into the current row only, row 2 here.
    QTest::newRow("Paste One") << "Paste One" << 2 << "Results" << QStringList{"5.1", "5.1", "", ""};
    // Paste All copies into the current row and the rows below it. In every paste, row 3, whose
    // Method is null, keeps its value.
    QTest::newRow("Paste All -Down") << " Paste All -Down" << 2 << "Results" << QStringList{"5.1", "5.1", "", "5.1"};
    QTest::newRow("Paste All - LabID") << " Paste All - LabID" << 2 << "LabID"
                                       << QStringList{"OR100001", "OR100001", "", "OR100001"};
    // Starting from row 3, row 2 keeps EPA 200.8 and row 4 gets SM 4500.
    QTest::newRow("Paste All - Method from row 3") << " Paste All - Method" << 3 << "Method"
                                                   << QStringList{"SM 4500", "EPA 200.8", "", "SM 4500"};
    // Row 4's B is replaced by J.
    QTest::newRow("Paste All - Qualifier") << " Paste All - Qualifier" << 2 << "Qualifier" << QStringList{"J", "", "", "J"};
}

// The chemistry grid's pop-up menu as the operator sees it: its entries by
// their texts, Copy Chem on the first row, then a paste.
void TestLab1::chemistryMenuEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, from);
    QFETCH(QString, columnName);
    QFETCH(QStringList, after);
    chemLab(lab, 4);
    w->db().exec("UPDATE LabsChem SET Results = '5.1', Test_Date = :d, Tech = 'AB', LabID = 'OR100001', Certified = 'C1', "
                 "Method = 'SM 4500', Qualifier = 'J' WHERE LabNo = :n AND Test_code = 'T1'",
                 {{"d", QDate(2009, 11, 8)}, {"n", lab}});
    w->db().exec("UPDATE LabsChem SET Method = NULL WHERE LabNo = :n AND Test_code = 'T3'", {{"n", lab}});
    w->db().exec("UPDATE LabsChem SET Qualifier = 'B' WHERE LabNo = :n AND Test_code = 'T4'", {{"n", lab}});
    shown();
    locate(lab);
    QStringList texts;
    QHash<QString, QAction *> byText;
    // Entries are matched by their visible text, leading spaces included.
    for (QAction *a : win->PopupChem->actions()) {
        texts << a->text();
        byText.insert(a->text(), a);
    }
    QCOMPARE(texts, (QStringList{"Copy Chem", "Paste One", " Paste All -Down", " Paste All - LabID", " Paste All - Method",
                                 " Paste All - Qualifier", "Get Detection Limits", "Print Worksheet"}));
    data::Dataset &chem = *w->lab->Query_LabChem;
    chem.first();
    byText.value("Copy Chem")->trigger();
    // setRecNo is 1-based, like from.
    chem.setRecNo(from);
    byText.value(entry)->trigger();
    QVERIFY(w->messages().isEmpty());
    // The paste leaves the chemistry dataset out of edit, so the stored rows are what is compared.
    QVERIFY(!chem.inWriteState());
    QSqlQuery q = w->db().exec(QStringLiteral("SELECT %1 FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order").arg(columnName),
                               {{"n", lab}});
    QStringList got;
    while (q.next()) got << q.value(0).toString();
    QCOMPARE(got, after);
}

// The small handlers of the field area and the microbiology panel, driven
// through the window.
void TestLab1::fieldHandlers()
{
    microLab(lab);
    shown();
    locate(lab);
    // The normal base colour, used to check that a box loses its highlight.
    const QColor normal = QApplication::palette(win->EditPo).color(QPalette::Base);

    // A start date on the microbiology row puts the lab in edit: Save reads "&Save".
    QVERIFY(!w->lab->Query_Lab->inWriteState());
    win->EditDate_Start->setFocus();
    QTest::keyClicks(win->EditDate_Start, "11/08/2009");
    win->EditComments->setFocus();
    QVERIFY(w->lab->Query_Lab->inWriteState());
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));

    // A purchase order turns its box yellow when left.
    win->EditPo->setFocus();
    QTest::keyClicks(win->EditPo, "PO-7");
    win->EditComments->setFocus();
    QCOMPARE(win->EditPo->palette().color(QPalette::Base), QColor(Qt::yellow));
    win->EditPo->setFocus();
    win->EditPo->clear();
    win->EditComments->setFocus();
    QCOMPARE(win->EditPo->palette().color(QPalette::Base), normal);

    // "Repeat" as type of sample turns the previous lab red.
    win->DBComboBoxType_Of_Sample->setEditText("Repeat");
    QCOMPARE(win->EditPrev_Lab->palette().color(QPalette::Base), QColor(Qt::red));
    win->DBComboBoxType_Of_Sample->setEditText("Routine");
    QCOMPARE(win->EditPrev_Lab->palette().color(QPalette::Base), normal);

    // The free location box fills Location and Location2 and empties itself.
    const QString typed = QStringLiteral("Well house by the north gate, kitchen faucets");
    win->edLocation->setFocus();
    QTest::keyClicks(win->edLocation, typed);
    win->EditComments->setFocus();
    QCOMPARE(win->edLocation->text(), QString());
    // Location takes the first 20 characters, and the rest goes to Location2.
    QCOMPARE(win->EditLocation->text(), typed.left(20));
    QCOMPARE(win->EditLocation2->text(), typed.mid(20));

    // Leaving "Failed NELAC" goes to the technician on the Results page.
    win->PageControl1->setCurrentWidget(win->TabSheetPayment);
    win->DBcbFailedNelac->setFocus();
    win->EditComments->setFocus();
    QCOMPARE(win->PageControl1->currentWidget(), win->TabSheetResults);
    // Focus lands on the technician box of the Results page.
    QVERIFY(win->DBComboBoxTech2->hasFocus());

    // The Narrative tab shows the case narrative; Analyte hides it again.
    QVERIFY(!win->EditCaseNarrative->isVisible());
    win->TabControl1->setCurrentIndex(1);
    QVERIFY(win->EditCaseNarrative->isVisible());
    win->TabControl1->setCurrentIndex(0);
    QVERIFY(!win->EditCaseNarrative->isVisible());
    QVERIFY(win->DBComboBoxType_Of_Sample->hasFocus());

    // Typing into the lookup box makes Locate the default button.
    QTest::keyClicks(win->Edit_LabLocate, "2");
    QVERIFY(win->BitBtn_Locate->isDefault());
    QVERIFY(!win->BitBtn_New->isDefault());

    // Saving stores both location halves and the type of sample set back to Routine.
    w->user->answer(Button::Yes);
    win->BitBtn_SaveClick();
    QCOMPARE(w->labColumn(lab, "Location").toString(), typed.left(20));
    QCOMPARE(w->labColumn(lab, "Location2").toString(), typed.mid(20));
    QCOMPARE(w->value("SELECT Type_of_sample FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).toString(), QString("Routine"));
}

void TestLab1::locateClearsStrayRowsAndTheCopyBuffer()
{
    // On Locate, result rows with neither lab nor customer are deleted and a row with a customer
    // stays: the lab's two rows plus T9 make three.
    chemLab(lab, 2);
    w->insert("LabsChem", {{"Test_code", "T8"}});                             // no lab, no customer: goes
    w->insert("LabsChem", {{"Customer_code", "CUST1"}, {"Test_code", "T9"}});  // a customer: stays
    shown();
    locate(lab);
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem WHERE LabNo IS NULL").toInt(), 1);
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem").toInt(), 3);
    // Locate leaves the focus on Po.
    QVERIFY(win->EditPo->hasFocus());

    // A line copied before Locate is gone after it.
    w->lab->Query_LabChem->first();
    win->CopyChem1->trigger();
    QVERIFY(w->messages().isEmpty());
    locate(lab);
    win->PasteOne1->trigger();
    // The copy made before the second Locate is gone, so the paste asks for a copy first, with the
    // message spelled as the code has it.
    QCOMPARE(w->messages(), QStringList{"Please copy result line before pasteing"});
}

// The customer speed button: the lookup's choice becomes the lab's customer; Cancel changes nothing.
void TestLab1::customerFromTheLookup()
{
    chemLab(lab, 1);
    w->customer("CUST2");
    shown();
    locate(lab);
    // With the lookup cancelled, the customer stays CUST1 and the lab does not go into edit.
    w->cancelLookup();
    QTest::mouseClick(win->SpeedButton_Customer, Qt::LeftButton);
    QCOMPARE(win->EditCustomer_code->text(), QString("CUST1"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Close"));
    w->choose("CUST2");
    QTest::mouseClick(win->SpeedButton_Customer, Qt::LeftButton);
    QCOMPARE(win->EditCustomer_code->text(), QString("CUST2"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    w->user->answer(Button::Yes);
    win->BitBtn_SaveClick();
    QCOMPARE(w->labColumn(lab, "Customer_code").toString(), QString("CUST2"));
}

// Entering an empty source box asks the source lookup for the source and its
// sample point; a double click takes the code alone; a locked lab is not in edit.
void TestLab1::sourceLookup()
{
    chemLab(lab, 1);
    chemLab("20091107-002", 1, {{"Date_reported", QDate(2009, 11, 20)}});
    w->insert("CustSrc", {{"Customer_code", "CUST1"}, {"WSFSTATECODE", "OR4100123"}, {"SAMPLEPOINT", "EP-01"},
                          {"SourceName", "Main well"}});
    w->insert("CustSrc", {{"Customer_code", "CUST1"}, {"WSFSTATECODE", "OR4100456"}, {"SAMPLEPOINT", "DS-02"},
                          {"SourceName", "Kitchen tap"}});
    int asked = 0;
    // Queues a handler for the next modal show. It moves the source query to the given code and
    // clicks OK, or rejects when the code is not there; asked counts the shows.
    const auto pick = [this, &asked](const QString &code) {
        w->user->onModal([this, code, &asked](QDialog &d) {
            ++asked;
            auto &lookup = static_cast<TfrmCustSourceLookup &>(d);
            if (!w->cust->Query_Source->locate("WSFSTATECODE", code)) return int(QDialog::Rejected);
            lookup.btnOkClick();
            return lookup.result();
        });
    };
    shown();
    locate(lab);
    pick("OR4100456");
    // Entering the empty box asks the lookup once and fills both the source and its sample point.
    win->EditSourceID->setFocus();
    QCOMPARE(asked, 1);
    QCOMPARE(win->EditSourceID->text(), QString("OR4100456"));
    QCOMPARE(win->editSamplePoint->text(), QString("DS-02"));
    QCOMPARE(win->BitBtn_Save->text(), QString("&Save"));
    // With a source there, entering asks nothing.
    win->editSamplePoint->setFocus();
    QCOMPARE(asked, 1);

    pick("OR4100123");
    // The double click asks again but takes the code alone, so DS-02 from the first pick stays.
    QTest::mouseDClick(win->EditSourceID, Qt::LeftButton);
    QCOMPARE(asked, 2);
    QCOMPARE(win->EditSourceID->text(), QString("OR4100123"));
    QCOMPARE(win->editSamplePoint->text(), QString("DS-02"));
    w->user->answer(Button::Yes);
    win->BitBtn_SaveClick();
    QCOMPARE(w->labColumn(lab, "SourceID").toString(), QString("OR4100123"));
    QCOMPARE(w->labColumn(lab, "SamplePoint").toString(), QString("DS-02"));

    locate("20091107-002");
    // The reported lab is locked: nothing is asked, and the message says the lab is not in edit
    // mode.
    QTest::mouseDClick(win->EditSourceID, Qt::LeftButton);
    QCOMPARE(asked, 2);
    QCOMPARE(w->user->lastText(), QString("not in edit mode"));
}

// A paid amount that would leave a balance beyond the range of amounts is
// refused where it is typed and not kept in the lab.
void TestLab1::paidBeyondTheRangeIsRefused()
{
    // Total and balance are both 40, with nothing paid.
    chemLab(lab, 1, {{"Total_due", money("40")}, {"Balance", money("40")}});
    shown();
    locate(lab);
    win->PageControl1->setCurrentWidget(win->TabSheetPayment);
    w->user->clear();
    win->EditPaid->setFocus();
    QTest::keyClicks(win->EditPaid, "-922337203685477");
    win->EditPo->setFocus();
    QCOMPARE(w->messages(), QStringList{data::Money::outOfRangeText()});
    // The refused amount leaves the box empty, Paid null and the balance at 40.
    QCOMPARE(win->EditPaid->text(), QString());
    QVERIFY(w->lab->Query_Lab->fieldByName("Paid").isNull());
    QCOMPARE(w->lab->Query_Lab->fieldByName("Balance").asMoney(), *data::Money::parse("40"));

    // A paid amount in range is taken, with its balance.
    win->EditPaid->setFocus();
    QTest::keyClicks(win->EditPaid, "25");
    win->EditPo->setFocus();
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    // Amounts are stored as raw integers with four decimal places: 25 is 250000, and the balance
    // 40 - 25 = 15 is 150000.
    QCOMPARE(w->labColumn(lab, "Paid").toLongLong(), 250000);
    QCOMPARE(w->labColumn(lab, "Balance").toLongLong(), 150000);
}

// A test typed for a customer whose price category picks no level: the
// message, and no row for Save to store as if priced.
void TestLab1::testThatCannotBePricedIsNotPosted()
{
    // Category 7 picks none of the five price levels.
    w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Price_1", money("18")}, {"Test_order", 1}});
    w->db().exec("UPDATE Customer SET Cust_Cat = '7' WHERE Customer_code = 'CUST1'");
    chemLab(lab, 0, {{"Total_due", money("30")}});
    shown();
    locate(lab);
    w->user->clear();
    QAbstractItemModel *m = win->dbgLabChem->model();
    w->lab->Query_LabChem->append();
    // setData is refused with the message, and no row is left for Save to post.
    QVERIFY(!m->setData(m->index(0, columnIndex("Test_Code")), "NO3"));
    QCOMPARE(w->messages(), QStringList{"Price category '7' is not a number from 1 to 5"});
    QCOMPARE(w->lab->Query_LabChem->recordCount(), 0);
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem").toInt(), 0);
    // The total keeps the 30 it had.
    QCOMPARE(total(lab), *data::Money::parse("30"));
}

// A price category changed by another desk after Locate prices the next test
// typed, without locating the lab again.
void TestLab1::changedPriceCategoryPricesTheNextTest()
{
    // Category 1 from init would price NO3 at 18; category 3 picks Price_3, 12.
    w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Price_1", money("18")},
                        {"Price_3", money("12")}, {"Test_order", 1}});
    chemLab(lab, 0);
    shown();
    locate(lab);
    data::ChangeNotices *notices = w->db().notices();
    QVERIFY(notices);
    const quint64 before = notices->generation(QStringLiteral("Customer"));
    auto other = w->t->openAnother();
    other->exec("UPDATE Customer SET Cust_Cat = '3' WHERE Customer_code = 'CUST1'");
    // The wait is for this desk to hear of the Customer change, not for a new Locate.
    QTRY_VERIFY_WITH_TIMEOUT((notices->poll(), notices->generation(QStringLiteral("Customer")) != before), 60000);
    w->user->clear();
    QAbstractItemModel *m = win->dbgLabChem->model();
    w->lab->Query_LabChem->append();
    QVERIFY(m->setData(m->index(0, columnIndex("Test_Code")), "NO3"));
    QCOMPARE(w->messages(), QStringList{});
    // The row is priced at 12, from the new category, without the lab being located again.
    QCOMPARE(w->value("SELECT Price FROM LabsChem WHERE LabNo = :n", {{"n", lab}}).toLongLong(),
             data::Money::parse("12")->raw());
}

// After Locate every source of the customer is open and the first is
// current; a test tied to a source's due date renews the lab's own source.
void TestLab1::dueDateOfTheLabsOwnSource()
{
    // RAD is linked to each source's Next_radiological_due_rad and pushes it by 1. The Yes queued
    // below answers the question about that date.
    w->insert("Tests", {{"Test_Code", "RAD"}, {"Test_Desc", "Radiologicals"}, {"Test_order", 1},
                        {"Linkfield", "Next_radiological_due_rad"}, {"PushDateby", 1}});
    w->insert("CustSrc", {{"Customer_code", "CUST1"}, {"WSFSTATECODE", "S1"}, {"Next_radiological_due_rad", QDate(2023, 6, 15)}});
    w->insert("CustSrc", {{"Customer_code", "CUST1"}, {"WSFSTATECODE", "S2"}, {"Next_radiological_due_rad", QDate(2023, 3, 1)}});
    // S2 is made the lab's source, so S2's date is the one renewed, not S1's.
    chemLab(lab, 0, {{"SourceID", "S2"}});
    shown();
    locate(lab);
    QCOMPARE(w->cust->Query_Source->recordCount(), 2);
    w->user->clear();
    w->user->answer(Button::Yes);
    QAbstractItemModel *m = win->dbgLabChem->model();
    w->lab->Query_LabChem->append();
    QVERIFY(m->setData(m->index(0, columnIndex("Test_Code")), "RAD"));
    // The question shows S2's date going from 03/01/2023 to 03/01/2024.
    QCOMPARE(w->messages(), QStringList{"Update - Next_radiological_due_rad? from 03/01/2023 to 03/01/2024"});
    QSqlQuery q = w->db().exec("SELECT WSFSTATECODE, Next_radiological_due_rad FROM CustSrc ORDER BY WSFSTATECODE");
    QStringList dates;
    while (q.next()) dates << q.value(0).toString() + ' ' + q.value(1).toDate().toString("MM/dd/yyyy");
    // S1 keeps 06/15/2023; only the lab's own source changed.
    QCOMPARE(dates, (QStringList{"S1 06/15/2023", "S2 03/01/2024"}));
}

// A number Locate cannot complete is said once, and not looked up.
void TestLab1::wrongNumberIsSaidOnce_data()
{
    QTest::addColumn<bool>("completedBefore");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // A lone "3" with nothing located before has no number to complete from.
    QTest::newRow("short, nothing before") << false << "3" << "You must enter on Complete lab number";
    // Eleven digits with no hyphen, after a lab was located, are refused for their format.
    QTest::newRow("without its hyphen") << true << "20091107001" << "Error in Lab Number / format";
}

void TestLab1::wrongNumberIsSaidOnce()
{
    QFETCH(bool, completedBefore);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    chemLab(lab, 1);
    shown();
    if (completedBefore) locate(lab);
    w->user->clear();
    win->Edit_LabLocate->setFocus();
    win->Edit_LabLocate->clear();
    QTest::keyClicks(win->Edit_LabLocate, typed);
    QTest::mouseClick(win->BitBtn_Locate, Qt::LeftButton);
    QCOMPARE(w->messages(), QStringList{message});
}

void TestLab1::screenshots()
{
    // Runs only when the environment variable names a folder. A chemistry lab with six analytes
    // and a microbiology lab are made, and each is grabbed after Locate at 1100 by 800.
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    w->db().exec("UPDATE CustAdd SET Name = 'Pine Hollow Water District' WHERE Customer_code = 'CUST1'");
    w->chemLab(lab, "CUST1", QDate(2009, 11, 6), "09:30 AM",
               {{"Po", "PO-4471"}, {"Location", "Well house tap"}, {"Col_by", "R. JONES"}, {"SourceID", "OR4100123"},
                {"Date_received", QDate(2009, 11, 6)}, {"Time_received", "02:15 PM"},
                {"SamplePoint", "EP-01"}, {"Comments", "Quarterly inorganics"}, {"Total_due", money("96")},
                {"Balance", money("96")}, {"Tech", "AB"}});
    const QList<QStringList> analytes = {
        {"NO3", "Nitrate", "2.4", "EPA 300.0", "mg/L", "10"},   {"AS", "Arsenic", "0.004", "EPA 200.8", "mg/L", "0.010"},
        {"PB", "Lead", "ND", "EPA 200.8", "mg/L", "0.015"},      {"CU", "Copper", "0.21", "EPA 200.8", "mg/L", "1.3"},
        {"F", "Fluoride", "0.6", "EPA 300.0", "mg/L", "4.0"},     {"FE", "Iron", "0.12", "EPA 200.7", "mg/L", "0.3"}};
    for (int i = 0; i < analytes.size(); ++i) {
        const QStringList &a = analytes.at(i);
        w->insert("LabsChem", {{"LabNo", lab}, {"Customer_code", "CUST1"},
                               {"Test_Order", order(QByteArray::number(i + 1).constData())}, {"Test_code", a[0]},
                               {"Test_desc", a[1]}, {"Results", a[2]}, {"Test_Date", QDate(2009, 11, 9)}, {"Tech", "AB"},
                               {"Method", a[3]}, {"Units", a[4]}, {"Limits", a[5]}, {"Price", money("16")}});
    }
    w->insert("Labs", {{"LabNo", "20091107-002"}, {"Customer_code", "CUST1"}, {"TestType", "M"},
                       {"Date_collected", QDate(2009, 11, 7)}, {"Time_Collected", "07:45 AM"},
                       {"Date_received", QDate(2009, 11, 7)}, {"Time_received", "10:10 AM"}, {"Col_by", "R. JONES"},
                       {"Po", "PO-4472"}, {"Location", "Kitchen faucet"}, {"Total_due", money("25")}});
    w->insert("LabsH2o", {{"LabNo", "20091107-002"}, {"Customer_code", "CUST1"}, {"Type_of_sample", "Routine"},
                          {"Test", "Total Coliform"}, {"Method", "SM9223B"}, {"Residual_CL2", "00.40"},
                          {"TC_Abs_Prs", "Absent"}, {"Ecoli_Abs_Prs", "Absent"}, {"Date_Start", QDate(2009, 11, 7)},
                          {"Time_Start", "11:05 AM"}, {"Tech", "CD"}, {"Temp", "4.2"}, {"ProperContainer", true},
                          {"EvidenceOfCooling", true}, {"PropertTemp", true}});
    shown();
    win->resize(1100, 800);
    locate(lab);
    QVERIFY(win->grab().save(dir + "/lab-chemistry.png"));
    locate("20091107-002");
    QVERIFY(win->grab().save(dir + "/lab-microbiology.png"));
}

VELMORA_DB_TEST_MAIN(TestLab1)
#include "tst_lab1.moc"
