// New labs on both engines: defaults, copies from the customer and the case
// narrative; the checks before New; a number taken meanwhile by another desk;
// one transaction; sets of samples (microbiology and chemistry); the route
// collection beside a set; the analysis-type switch and the set dialog.
#include "tests/support/NewLabFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

using Button = ui::Seam::Button;
using labfixture::money;
using labfixture::order;

namespace {

// The lab window as the rules see it: the lab view's values, and a log of what was asked of it.
class RecordingScreen : public TLabScreen {
public:
    // Holds a reference, not a copy, so the world must outlive the screen; each test builds it on
    // the stack after init has made w.
    explicit RecordingScreen(labfixture::NewLabWorld &w) : w_(w) {}
    // Entries are appended in call order; tests compare the whole log or only its last entry.
    QStringList log;
    // A default-constructed, null string means "unset"; an empty but non-null string would be
    // returned as it is by labBoxText.
    QString labBox;  // what EditLab holds when set; else the lab's number

    // Shows the lab first so that field() reads the newly shown row, then hands its customer to
    // the rules.
    void ShowLab(const QString &labNo) override
    {
        log << "ShowLab " + labNo;
        w_.showLab(labNo);
        // An empty lab dataset gives a null customer code rather than a read from an empty row.
        w_.labNew->LabSyncCustomer(w_.lab->Query_Lab->isEmpty() ? QString() : field("Customer_code"));
    }
    // Unlike ShowLab, this moves to the lab without syncing the customer; the manual-number test
    // expects it as the last step when the typed number was already taken.
    void LocateDisplay(const QString &labNo) override
    {
        log << "LocateDisplay " + labNo;
        w_.showLab(labNo);
    }
    void ResetLabScreen(const QString &mode, const QString &testType) override
    {
        log << "ResetLabScreen " + mode + ' ' + testType;
    }
    // Falls back to the shown lab's number only while labBox is null, so setting it to "NEWLAB"
    // makes the rules see a box without a real number.
    QString labBoxText() const override { return labBox.isNull() ? field("LabNo") : labBox; }
    void focusLabBox() override { log << "focusLabBox"; }
    QString testTypeText() const override { return field("TestType"); }
    void clearTestType() override { log << "clearTestType"; }
    QString sampleTypeText() const override { return field("Sample_Type"); }
    QString customerBoxText() const override { return field("Customer_code"); }
    // A set member is expected to log "red" (repeat true) after each New of the set.
    void PrevLabColor(bool repeat) override { log << (repeat ? "PrevLabColor red" : "PrevLabColor normal"); }
    void RefreshChemGrid() override { log << "RefreshChemGrid"; }
    void NewStarted() override { log << "NewStarted"; }
    void NewLabReady() override { log << "NewLabReady"; }
    void ShowCustomer(const QString &code) override { log << "ShowCustomer " + code; }

private:
    labfixture::NewLabWorld &w_;
    // Reads one column of the current lab row as text, or returns an empty string when there is
    // nothing to read.
    QString field(const char *name) const
    {
        const data::Dataset &lab = *w_.lab->Query_Lab;
        // An inactive dataset, or one browsing no rows, gives empty; in insert or edit state the
        // field is read even when no row was posted yet.
        if (!lab.active() || (!lab.inWriteState() && lab.isEmpty())) return {};
        return lab[QString::fromLatin1(name)].asString();
    }
};

// A route of stops, each a customer; "PICK UP" marks a stop that New passes over.
class FakeRoute : public TLabRoute {
public:
    // Each entry is a customer code, optionally followed by " PICK UP"; at indexes the current
    // stop.
    QStringList stops;
    int at = 0;
    QStringList log;
    // The end is reached once at has passed the last entry, e.g. at 3 with three stops.
    bool atEnd() override { return at >= stops.size(); }
    // Reads stops.at(at) without a bound check, so callers must test atEnd first.
    bool isRoutePickup() override
    {
        if (!stops.at(at).endsWith("PICK UP")) return false;
        // Only the first space-separated word goes into the message: "CUST1 PICK UP" gives "CUST1
        // - Tagged for \"PICK UP\"".
        ui::seam().message(stops.at(at).section(' ', 0, 0) + " - Tagged for \"PICK UP\"");
        return true;
    }
    QString stopCustomer() override { return stops.at(at); }
    void nextStop() override { ++at; }
    void endRun() override { log << "endRun"; }
    // Logs the current stop so the route tests can check which customer New built a lab for.
    void BuildLabFromRouteCollection() override { log << "Build " + stops.at(at); }
};

// A time stamp as either engine hands it back.
QDateTime stamp(const QVariant &v)
{
    // A value that is already a QDateTime is kept; text such as "2009-11-08 09:30:00" becomes
    // "2009-11-08T09:30:00" so the ISO parser accepts it.
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    return QDateTime::fromString(v.toString().replace(' ', 'T'), Qt::ISODate);
}

// Another desk inserts the lab number while the operator reads the confirmation.
class ClashSeam : public ui::ScriptedSeam {
public:
    // Called with the lab number from the first confirmation only, then dropped; tests re-arm it
    // to clash again.
    std::function<void(const QString &)> onConfirm;

protected:
    Button showMessage(const QString &text, Icon icon, int buttons, const QString &caption, Button def) override
    {
        // The number is the third space-separated word: "Assign Lab 20091107-001  to  CUST1" gives
        // "20091107-001".
        if (onConfirm && text.startsWith("Assign Lab ")) {
            // Moving the callback out and clearing it before the call lets the retried
            // confirmation pass untouched and lets the callback assign a new one.
            auto f = std::move(onConfirm);
            onConfirm = nullptr;
            f(text.section(' ', 2, 2));
        }
        // The scripted answer is still returned after the clash, so the operator's reply is the
        // same as without the other desk.
        return ScriptedSeam::showMessage(text, icon, buttons, caption, def);
    }
};

}  // namespace

class TestLabNew : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::NewLabWorld> w;
    // Each test gets a fresh world from init, so this reference is valid only between init and
    // cleanup.
    TLabNew &labNew() { return *w->labNew; }
    // Reads the number of the row the lab dataset is on now, which is the lab the operator sees.
    QString shownLab() { return w->lab->Query_Lab->fieldByName("LabNo").asString(); }
    // Marks the row with customer 'OTHER' so tests can tell the other desk's lab from the one New
    // made.
    void taken(const QString &labNo) // by another desk
    {
        // A second connection stands for the other desk, so the insert does not go through the
        // lab's own connection.
        auto other = w->t->openAnother();
        other->exec("INSERT INTO Labs (LabNo, Customer_code) VALUES (:n, 'OTHER')", {{"n", labNo}});
    }
    // A microbiology lab with its row, as a set's source.
    void microLab(const QString &labNo)
    {
        // The LabsH2o row carries Prev_Lab and Prev_date, which a set must not copy unless their
        // boxes are checked.
        w->insert("Labs", {{"LabNo", labNo}, {"Customer_code", "CUST1"}, {"TestType", "M"}, {"Po", "PO-7"},
                           {"Col_by", "JONES"}, {"Total_due", money("25")}, {"Location", "Kitchen tap"}});
        w->insert("LabsH2o", {{"LabNo", labNo}, {"Customer_code", "CUST1"}, {"Type_of_sample", "Repeat"},
                              {"Test", "Total Coliform"}, {"Method", "SM9223B"}, {"Prev_Lab", "20091101-004"},
                              {"Prev_date", QDate(2009, 11, 1)}});
    }

private slots:
    void init();
    void cleanup();

    void newWithDefaultsCopyListsAndNarrative();
    void badSettingListRefusesNew_data();
    void badSettingListRefusesNew();
    void requiredFieldsStopNew();
    void labWithoutNumberStopsNew();
    void cancelledLookupOrNoMakesNoLab();
    void numberTakenMeanwhileIsReplacedAndAskedAgain();
    void manualNumberTakenMeanwhileShowsThatLab();
    void failingDefaultLeavesNoLab();
    void counterHoldingZeroMakesNoZeroLab();
    void lockedCounterStopsNew();
    void setOfThreeMicrobiology();
    void setOfChemistryCopiesTestsWithoutResults();
    void setNeedsAWholeNumber();
    void routeStopDoesNotTakeOverASetEntry();
    void routePassesPickupsAndEnds();
    void testTypeSwitch_data();
    void testTypeSwitch();
    void testTypeNeedsTheCompanyPattern();
    void sampleTypeChange_data();
    void sampleTypeChange();
    void comboBoxExitFillsTheMicroRow();
    void setDialog();
};

// Runs before every test: a new world, two customers, the day counter and the settings read last,
// after the data they depend on.
void TestLabNew::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    // The 30-character Location lets the copy test check that it is split into Location (20) and
    // Location2 (10).
    w->customer("CUST1", {{"Cust_Cat", "3"}, {"Location", "123456789012345678901234567890"}, {"County", "Lane"},
                          {"Price", money("30")}, {"Test", "Colilert"}, {"Type_of_Sample", "Routine"},
                          {"Cc_OSHD", "Yes"}, {"Report_nox", "2"}});
    // An empty category makes New price the lab at level 1.
    w->customer("C1", {{"Cust_Cat", ""}});
    // Sets the day used for numbering to 20091107; the row below holds that day's counter.
    w->db().exec("UPDATE Key SET KeyNextNumber = 20091107 WHERE KeyFieldName = 'LabDate'");
    // With KeyNextNumber 1 the first lab of the day is 20091107-001 and the counter then reads 2.
    w->insert("Key", {{"KeyID", 10}, {"KeyFieldName", "20091107"}, {"KeyNextNumber", 1}});
    w->readSettings();
}

void TestLabNew::cleanup()
{
    w.reset();
}

void TestLabNew::newWithDefaultsCopyListsAndNarrative()
{
    // Names are copied from the customer; "Location=x" still yields the customer's Location, as
    // the checks below show.
    w->list("DefaultValuesNewLabCopy", {"Month=", "Location=x", "County=", "Cust_cat="});
    // "Comments=a=b" splits at the first "=", giving "a=b"; the empty line is passed over without
    // an error.
    w->list("DefaultValuesNewLab", {"Billing_type=EOM", "Report_nox=1", "Comments=a=b", ""});
    w->setting("CaseNarrativeAllGood", "All results within limits.");
    w->readSettings();
    RecordingScreen screen(*w);
    labNew().Screen = &screen;

    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // The confirmation puts two spaces on each side of "to".
    QCOMPARE(w->messages(), QStringList{"Assign Lab 20091107-001  to  CUST1"});
    // The confirmation offers Yes and No; answering No is covered in
    // cancelledLookupOrNoMakesNoLab.
    QCOMPARE(w->user->shown().last().buttons, Button::Yes | Button::No);
    const QString lab = "20091107-001";
    QCOMPARE(w->labColumn(lab, "Customer_code").toString(), QStringLiteral("CUST1"));
    QCOMPARE(w->labColumn(lab, "Date_received").toDate(), QDate(2009, 11, 7));
    QCOMPARE(w->labColumn(lab, "Month").toString(), QStringLiteral("November"));
    // 30 characters split into 20 here and the remaining 10 in Location2.
    QCOMPARE(w->labColumn(lab, "Location").toString(), QStringLiteral("12345678901234567890"));
    QCOMPARE(w->labColumn(lab, "Location2").toString(), QStringLiteral("1234567890"));
    QCOMPARE(w->labColumn(lab, "County").toString(), QStringLiteral("Lane"));
    QCOMPARE(w->labColumn(lab, "Cust_cat").toString(), QStringLiteral("3"));
    QCOMPARE(w->labColumn(lab, "Billing_type").toString(), QStringLiteral("EOM"));
    // The fixed default "1" wins over the customer's Report_nox of "2".
    QCOMPARE(w->labColumn(lab, "Report_nox").toString(), QStringLiteral("1"));
    QCOMPARE(w->labColumn(lab, "Comments").toString(), QStringLiteral("a=b"));
    QCOMPARE(w->labColumn(lab, "CaseNarrative").toString(), QStringLiteral("All results within limits."));
    QCOMPARE(labNew().stCustCat(), QStringLiteral("3"));
    // The new lab is posted, leaving the dataset in Browse rather than Insert.
    QCOMPARE(w->lab->Query_Lab->state(), data::DsState::Browse);
    // The screen is told New began, shown the new lab, then told it is ready, in that order.
    QCOMPARE(screen.log, (QStringList{"NewStarted", "ShowLab 20091107-001", "NewLabReady"}));

    // The next lab of a customer without a category is priced at level 1.
    w->choose("C1");
    labNew().BitBtn_NewClick();
    // The counter moved on, so the second lab of the day is -002.
    QCOMPARE(shownLab(), QStringLiteral("20091107-002"));
    QCOMPARE(labNew().stCustCat(), QStringLiteral("1"));
    // The narrative switched off.
    w->setting("CaseNarrativeAutoFill", "False");
    w->choose("C1");
    labNew().BitBtn_NewClick();
    QVERIFY(w->labColumn("20091107-003", "CaseNarrative").isNull());
}

void TestLabNew::badSettingListRefusesNew_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // A fixed value naming a column that Labs lacks is refused before any number is taken.
    QTest::newRow("fixed value of no column")
        << "DefaultValuesNewLab" << QStringList{"Billing_type=EOM", "Colour=red"}
        << "Setting DefaultValuesNewLab names \"Colour\", which is not a column of Labs. Correct the setting; no lab was made.";
    // A line without "=" is an error, unlike an empty line, which is skipped.
    QTest::newRow("line without =")
        << "DefaultValuesNewLab" << QStringList{"Billing_type"}
        << "Setting DefaultValuesNewLab: the line \"Billing_type\" has no \"=\". Correct the setting; no lab was made.";
    // Copy lines are checked against Customer's columns, not Labs'.
    QTest::newRow("copy of no customer column")
        << "DefaultValuesNewLabCopy" << QStringList{"Tech="}
        << "Setting DefaultValuesNewLabCopy names \"Tech\", which is not a column of Customer. Correct the setting; no lab was made.";
    // The "-comment" line raises no error; only "Colour" is reported.
    QTest::newRow("required no column")
        << "RequiredFieldsLab" << QStringList{"-comment", "Colour"}
        << "Setting RequiredFieldsLab names \"Colour\", which is not a column of Labs. Correct the setting; no lab was made.";
}

void TestLabNew::badSettingListRefusesNew()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    w->list(setting, lines);
    w->readSettings();
    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), QStringList{message});
    // The customer choice queued by choose() is still unanswered, which shows the lookup never
    // ran.
    QCOMPARE(w->user->pendingAnswers(), 1);  // the lookup was not shown
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
    // The day counter still reads 1, so a refused New spends no number.
    QCOMPARE(w->key("20091107").toInt(), 1);
}

void TestLabNew::requiredFieldsStopNew()
{
    // Col_by is the only listed field the edited lab leaves empty.
    w->list("RequiredFieldsLab", {"Customer_code", "-note", "Col_by"});
    w->readSettings();
    // An existing lab put into edit with a pending change, so New must first check it before
    // leaving it.
    w->insert("Labs", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}});
    w->showLab("20091107-001");
    w->lab->Query_Lab->edit();
    w->lab->Query_Lab->fieldByName("Po").setAsString("PO-1");
    QVERIFY(!labNew().LabReadytoPost());
    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // The message appears twice: once from the direct LabReadytoPost call and once from New's own
    // check.
    QCOMPARE(w->messages(), (QStringList{"Col_by - is a Required Field.  It must have a value.",
                                            "Col_by - is a Required Field.  It must have a value."}));
    // New stopped before the customer lookup, leaving its queued answer unused.
    QCOMPARE(w->user->pendingAnswers(), 1);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 1);
    // The failed check leaves the edit unposted.
    QCOMPARE(w->lab->Query_Lab->state(), data::DsState::Edit);  // nothing was posted

    w->lab->Query_Lab->fieldByName("Col_by").setAsString("JONES");
    QVERIFY(labNew().LabReadytoPost());
    // No lab shown: nothing to check.
    w->lab->DataSource_Lab->setEnabled(false);
    w->lab->Query_Lab->fieldByName("Col_by").setAsString("");
    QVERIFY(labNew().LabReadytoPost());
}

void TestLabNew::labWithoutNumberStopsNew()
{
    RecordingScreen screen(*w);
    // "NEWLAB" in the number box counts as a lab without a number.
    screen.labBox = "NEWLAB";
    labNew().Screen = &screen;
    QVERIFY(!labNew().LabReadytoPost());
    QCOMPARE(w->messages(), QStringList{"This sample needs a Number."});
    // Focus goes back to the number box so the operator can type one.
    QCOMPARE(screen.log, QStringList{"focusLabBox"});
}

void TestLabNew::cancelledLookupOrNoMakesNoLab()
{
    // Cancelling the customer lookup ends New silently, with no confirmation.
    w->cancelLookup();
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), QStringList());
    w->choose("CUST1");
    // Answering No to the confirmation makes no Labs row.
    w->user->answer(Button::No);
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), QStringList{"Assign Lab 20091107-001  to  CUST1"});
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
}

void TestLabNew::numberTakenMeanwhileIsReplacedAndAskedAgain()
{
    // The seam is swapped for ClashSeam; a plain reference is kept before ownership moves into the
    // world.
    w->user.reset();
    auto clash = std::make_unique<ClashSeam>();
    // The other desk takes the number while the confirmation is on screen, so New's insert meets a
    // row that already exists.
    clash->onConfirm = [this](const QString &labNo) { taken(labNo); };
    ClashSeam &seam = *clash;
    w->user = std::move(clash);

    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // New offers the next number and asks again instead of failing.
    QCOMPARE(testsupport::messages(seam), (QStringList{"Assign Lab 20091107-001  to  CUST1", "Assign Lab 20091107-002  to  CUST1"}));
    QCOMPARE(w->labColumn("20091107-001", "Customer_code").toString(), QStringLiteral("OTHER"));
    QCOMPARE(w->labColumn("20091107-002", "Customer_code").toString(), QStringLiteral("CUST1"));
    QCOMPARE(shownLab(), QStringLiteral("20091107-002"));

    // A reserved set number that another desk used meanwhile.
    seam.clear();
    seam.onConfirm = [this](const QString &labNo) { taken(labNo); };
    // A set entry has the form SET,<lab>,<customer>,<source lab>, as BitBtn_SetClick writes it.
    labNew().Numbering.NextLab << "SET,20091107-003,CUST1,20091107-002";
    labNew().BitBtn_NewClick();
    // A reserved set number is also replaced when taken, giving 004 after 003 clashed.
    QCOMPARE(testsupport::messages(seam), (QStringList{"Assign Lab 20091107-003  to  CUST1", "Assign Lab 20091107-004  to  CUST1"}));
    QCOMPARE(w->labColumn("20091107-003", "Customer_code").toString(), QStringLiteral("OTHER"));
    QCOMPARE(w->labColumn("20091107-004", "Customer_code").toString(), QStringLiteral("CUST1"));
    // Two labs of the other desk and two made by New.
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 4);
}

void TestLabNew::manualNumberTakenMeanwhileShowsThatLab()
{
    w->user.reset();
    auto clash = std::make_unique<ClashSeam>();
    clash->onConfirm = [this](const QString &labNo) { taken(labNo); };
    w->user = std::move(clash);
    RecordingScreen screen(*w);
    labNew().Screen = &screen;
    // With numbering off, the number comes from the typed date and sequence.
    labNew().Numbering.AutoNumber = false;

    w->choose("CUST1");
    // "03/02/2010" with "45" gives 20100302-045: month, day, year, then the number padded to three
    // digits.
    w->typeDate("03/02/2010", "45");
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), QStringList{"Assign Lab 20100302-045  to  CUST1"});
    // A typed number is not replaced: the screen moves to the lab the other desk made.
    QCOMPARE(screen.log.last(), QStringLiteral("LocateDisplay 20100302-045"));
    QCOMPARE(w->labColumn("20100302-045", "Customer_code").toString(), QStringLiteral("OTHER"));
    // The only row is the other desk's; New inserted nothing.
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 1);
}

void TestLabNew::failingDefaultLeavesNoLab()
{
    // "someday" is not a date, so the insert fails after the number was taken.
    w->list("DefaultValuesNewLab", {"Billing_type=EOM", "Date_collected=someday"});
    w->readSettings();
    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // The confirmation, then an error message.
    QCOMPARE(w->messages().size(), 2);
    QCOMPARE(w->user->shown().last().icon, ui::Seam::Icon::Error);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
    // After the failure the lab dataset is closed, not left in Insert.
    QVERIFY(!w->lab->Query_Lab->active());
    // The number stays spent.
    QCOMPARE(w->key("20091107").toInt(), 2);
}

void TestLabNew::counterHoldingZeroMakesNoZeroLab()
{
    // A counter reading 0 must not produce lab -000.
    w->db().exec("UPDATE Key SET KeyNextNumber = 0 WHERE KeyFieldName = '20091107'");
    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // The first number offered is still -001.
    QCOMPARE(w->messages(), QStringList{"Assign Lab 20091107-001  to  CUST1"});
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs WHERE LabNo = '20091107-000'"), 0);
}

void TestLabNew::lockedCounterStopsNew()
{
    // Another connection holds the day counter so New cannot take a number.
    auto other = w->t->openAnother();
    if (other->isPostgres()) {
        // On Postgres a row lock on the counter row.
        other->exec("BEGIN");
        other->rowCount("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = '20091107' FOR UPDATE");
    } else {
        other->exec("BEGIN IMMEDIATE");  // one writer at a time: the whole database waits
    }
    w->choose("CUST1");
    labNew().BitBtn_NewClick();
    // The rollback runs only after New returns, so New must give up while the lock is still held.
    other->exec("ROLLBACK");
    // Any message is accepted on SQLite; the locked-key text is checked only on Postgres.
    QVERIFY(!w->messages().isEmpty());
    if (w->db().isPostgres())
        QCOMPARE(w->messages().first(), QStringLiteral("Record for key 20091107 is locked. (KEY5035)"));
    // No confirmation may be shown when no number could be taken.
    for (const QString &text : w->messages()) QVERIFY(!text.startsWith("Assign Lab"));
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
}

void TestLabNew::setOfThreeMicrobiology()
{
    microLab("20091107-002");
    // The counter at 3 makes the set's members -003 and -004.
    w->db().exec("UPDATE Key SET KeyNextNumber = 3 WHERE KeyFieldName = '20091107'");
    RecordingScreen screen(*w);
    labNew().Screen = &screen;
    w->showLab("20091107-002");
    // The set takes its customer from the synced customer, here CUST1.
    labNew().LabSyncCustomer("CUST1");

    QStringList captions;
    // The dialog is answered by this handler: first each caption and its default check is
    // recorded, then only boxes 1, 5 and 13 are left checked.
    w->user->onModal([&captions](QDialog &d) {
        auto &set = static_cast<TForm_SetData &>(d);
        for (int n = 1; n <= TForm_SetData::Boxes; ++n)
            captions << QString::number(n) + (set.box(n)->isChecked() ? "x " : "  ") + set.box(n)->text();
        for (int n = 1; n <= TForm_SetData::Boxes; ++n) set.box(n)->setChecked(n == 1 || n == 5 || n == 13);
        // Three samples in the set, counting the shown lab, so two new entries are queued.
        set.EditNumber->setText("3");
        return int(QDialog::Accepted);
    });
    labNew().BitBtn_SetClick();
    // Boxes 16, 17 and 19 start unchecked; Total_Due is shown with two decimals and Prev_Date as
    // month/day/year.
    QCOMPARE(captions, (QStringList{"1x Po:  PO-7", "2x Month:  ", "3x Time_Received:  ", "4x Recvd_by:  ",
                                    "5x TestType:  M", "6x Sample_Type:  ", "7x Date_Collected:  ", "8x Col_By:  JONES",
                                    "9x Entered_By:  ", "10x CC_OSHD:  ", "11x Comments:  ", "12x Total_Due:  25.00",
                                    "13x Type_of_Sample:  Repeat", "14x Test:  Total Coliform", "15x Method:  SM9223B",
                                    "16  Prev_Date:  11/01/2009", "17  Prev_Lab:  20091101-004", "18x Location:  Kitchen tap",
                                    "19  Time_Collected:  ", "20x SourceID:  ", "21x SamplePoint:  "}));
    // One entry per new member, in number order, each naming the source lab.
    QCOMPARE(labNew().Numbering.NextLab, (QStringList{"SET,20091107-003,CUST1,20091107-002",
                                                     "SET,20091107-004,CUST1,20091107-002"}));

    // Each New takes the first queued entry, so the loop uses the numbers in order.
    for (const QString lab : {"20091107-003", "20091107-004"}) {
        labNew().BitBtn_NewClick();
        QCOMPARE(w->user->lastText(), "Assign Lab " + lab + "  to  CUST1");
        QCOMPARE(w->labColumn(lab, "TestType").toString(), QStringLiteral("M"));
        QCOMPARE(w->labColumn(lab, "Po").toString(), QStringLiteral("PO-7"));
        // Col_by (box 8) was unchecked, so it is not copied.
        QVERIFY(w->labColumn(lab, "Col_by").isNull());
        QCOMPARE(w->value("SELECT Type_of_sample FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).toString(),
                 QStringLiteral("Repeat"));
        // Prev_Lab and Prev_date (boxes 17 and 16) stay empty on the copies.
        QVERIFY(w->value("SELECT Prev_Lab FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).isNull());
        QVERIFY(w->value("SELECT Prev_date FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).isNull());
        QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}), 1);
        // Each set member is flagged as a repeat on screen.
        QCOMPARE(screen.log.filter("PrevLabColor").last(), QStringLiteral("PrevLabColor red"));
    }
    // Both entries were used up.
    QVERIFY(labNew().Numbering.NextLab.isEmpty());
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 3);
    // Only the two confirmations; the set dialog added no message.
    QCOMPARE(w->messages().size(), 2);
}

void TestLabNew::setOfChemistryCopiesTestsWithoutResults()
{
    // NO3's 48 collection hours and PB's 0 decide the time stamps on the copied tests.
    w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"CollectedHours", 48}});
    w->insert("Tests", {{"Test_Code", "PB"}, {"Test_Desc", "Lead"}, {"CollectedHours", 0}});
    w->chemLab("20091107-001", "CUST1", QDate(2009, 11, 6), "0930",
               {{"Total_due", money("40")}, {"Po", "PO-1"}, {"Paid", money("0")}});
    // Both tests carry results that the set copy must leave behind.
    for (const auto &[code, price, ord] : {std::tuple{"NO3", "15", "1"}, std::tuple{"PB", "25", "2"}})
        w->insert("LabsChem", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"Test_code", code},
                               {"Test_desc", code}, {"Test_Order", order(ord)}, {"Price", money(price)},
                               {"Price_1", money(price)}, {"Results", "0.5"}, {"Qualifier", "<"},
                               {"Test_Date", QDate(2009, 11, 7)}, {"Tech", "AB"}, {"Accepted", "Y"},
                               {"AnalysisTime", "10:00"}, {"Units", "mg/L"}, {"DetLimit", "0.1"}});
    w->showLab("20091107-001");
    labNew().LabSyncCustomer("CUST1");

    w->user->onModal([](QDialog &d) {
        auto &set = static_cast<TForm_SetData &>(d);
        // Box 19 copies the collection time, which the DTTM columns are derived from; box 12 stops
        // Total_Due being copied.
        set.box(19)->setChecked(true);  // the collection time too
        set.box(12)->setChecked(false);
        return int(QDialog::Accepted);
    });
    labNew().BitBtn_SetClick();
    // For a chemistry lab box 13 shows the first test code and box 14 is left blank.
    QCOMPARE(w->setData->box(13)->text(), QStringLiteral("Test_Code:  NO3"));
    QCOMPARE(w->setData->box(14)->text(), QString());
    // No number was typed, and one entry was queued.
    QCOMPARE(labNew().Numbering.NextLab, QStringList{"SET,20091107-002,CUST1,20091107-001"});

    labNew().BitBtn_NewClick();
    const QString lab = "20091107-002";
    QCOMPARE(w->labColumn(lab, "TestType").toString(), QStringLiteral("C"));
    QCOMPARE(w->labColumn(lab, "Date_collected").toDate(), QDate(2009, 11, 6));
    QSqlQuery q = w->db().exec("SELECT Test_code, Price, Results, Qualifier, Test_Date, Tech, Accepted, AnalysisTime, "
                               "Units, DetLimit, DTTM1, DTTM2 FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order",
                               {{"n", lab}});
    const QDateTime collected(QDate(2009, 11, 6), QTime(9, 30));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("NO3"));
    // Prices are held scaled by 10000: 15.00 is 150000.
    QCOMPARE(q.value(1).toLongLong(), 150000);
    // Results, Qualifier, Test_Date, Tech, Accepted and AnalysisTime are cleared on the copy.
    for (int c = 2; c <= 7; ++c) QVERIFY2(q.value(c).isNull(), qPrintable(QString::number(c)));
    QCOMPARE(q.value(8).toString(), QStringLiteral("mg/L"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("0.1"));
    // For NO3, DTTM1 is the collection time plus 48 hours: 09:30 on the 6th becomes 09:30 on the
    // 8th.
    QCOMPARE(stamp(q.value(10)), collected.addSecs(48 * 3600));
    QVERIFY(q.value(11).isNull());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("PB"));
    // PB's 0 hours puts the collection time itself in DTTM2.
    QCOMPARE(stamp(q.value(11)), collected);
    QVERIFY(!q.next());
    q.finish();
    // The total is the sum of the copied prices; the lab's own results stay.
    QCOMPARE(w->labColumn(lab, "Total_due").toLongLong(), 400000);
    // The source lab's two results are untouched.
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsChem WHERE LabNo = '20091107-001' AND Results = '0.5'"), 2);
    // The switch to chemistry left the total alone and gave the lab a microbiology row.
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}), 1);
}

void TestLabNew::setNeedsAWholeNumber()
{
    microLab("20091107-002");
    w->showLab("20091107-002");
    w->user->onModal([](QDialog &d) {
        // A non-integer count is refused with an error and no entry.
        static_cast<TForm_SetData &>(d).EditNumber->setText("three");
        return int(QDialog::Accepted);
    });
    labNew().BitBtn_SetClick();
    QCOMPARE(w->messages(), QStringList{"'three' is not a valid integer value"});
    QCOMPARE(w->user->shown().last().icon, ui::Seam::Icon::Error);
    QVERIFY(labNew().Numbering.NextLab.isEmpty());
    w->user->onModal([](QDialog &d) {
        static_cast<TForm_SetData &>(d).EditNumber->setText("5");
        // A rejected dialog queues nothing, whatever number was typed.
        return int(QDialog::Rejected);
    });
    labNew().BitBtn_SetClick();
    QVERIFY(labNew().Numbering.NextLab.isEmpty());
}

void TestLabNew::routeStopDoesNotTakeOverASetEntry()
{
    FakeRoute route;
    route.stops = {"C1"};
    labNew().Route = &route;
    // The route is on, yet a set entry is waiting.
    labFromRouteCollection = true;
    labNew().Numbering.NextLab << "SET,20091107-005,CUST1,20091107-001";

    // The pending set entry is used before the route.
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), QStringList{"Assign Lab 20091107-005  to  CUST1"});
    // The route did not advance and built nothing.
    QCOMPARE(route.at, 0);
    QVERIFY(route.log.isEmpty());

    // The next New takes the route's stop.
    labNew().BitBtn_NewClick();
    // The counter was never used by the set, so the route's lab is -001.
    QCOMPARE(w->user->lastText(), QStringLiteral("Assign Lab 20091107-001  to  C1"));
    QCOMPARE(route.log, QStringList{"Build C1"});
    QCOMPARE(route.at, 1);
}

void TestLabNew::routePassesPickupsAndEnds()
{
    FakeRoute route;
    // The first stop is built; the other two are pickups to pass over.
    route.stops = {"C1", "CUST1 PICK UP", "C1 PICK UP"};
    labNew().Route = &route;
    labFromRouteCollection = true;
    // The first New builds for C1 and advances to stop 1.
    labNew().BitBtn_NewClick();
    QCOMPARE(route.at, 1);
    w->user->clear();
    w->choose("CUST1");
    // Both pickups are passed with a message each; at the end the run is closed and New falls back
    // to the customer lookup.
    labNew().BitBtn_NewClick();
    QCOMPARE(w->messages(), (QStringList{"CUST1 - Tagged for \"PICK UP\"", "C1 - Tagged for \"PICK UP\"",
                                            "Assign Lab 20091107-002  to  CUST1"}));
    // Reaching the end turns the route flag off.
    QVERIFY(!labFromRouteCollection);
    QCOMPARE(route.log, (QStringList{"Build C1", "endRun"}));
}

void TestLabNew::testTypeSwitch_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("price");
    // microRow true means the lab already has a LabsH2o row before the switch.
    QTest::addColumn<bool>("microRow");  // the lab has one already, type empty
    QTest::addColumn<qint64>("totalDue");
    QTest::addColumn<int>("microRows");
    QTest::addColumn<QString>("sampleType");
    QTest::newRow("micro") << "M" << money("30") << false << qint64(300000) << 1 << "D";
    // A price of exactly 9000.00 is kept as the total, 90000000.
    QTest::newRow("micro at 9000.00") << "M" << money("9000") << false << qint64(90000000) << 1 << "D";
    // Above 9000.00 the total is 0; the lowercase "m" is stored upper-cased.
    QTest::newRow("micro above 9000.00") << "m" << money("9000.01") << false << qint64(0) << 1 << "D";
    QTest::newRow("micro with its row") << "M" << money("30") << true << qint64(300000) << 1 << "D";
    // Switching to chemistry keeps the 12.50 total and the S sample type but still adds one
    // microbiology row.
    QTest::newRow("chemistry keeps its total") << "C" << money("30") << false << qint64(125000) << 1 << "S";
}

void TestLabNew::testTypeSwitch()
{
    QFETCH(QString, type);
    QFETCH(QVariant, price);
    QFETCH(bool, microRow);
    QFETCH(qint64, totalDue);
    QFETCH(int, microRows);
    QFETCH(QString, sampleType);
    // bindable converts the money value into the form the current engine accepts.
    w->db().exec("UPDATE Customer SET Price = :p WHERE Customer_code = 'CUST1'", {{"p", w->db().bindable(price)}});
    // Starts with a total of 12.50 and sample type S, so each switch's effect on them shows.
    w->insert("Labs", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"Total_due", money("12.5")},
                       {"Sample_Type", "S"}});
    if (microRow) w->insert("LabsH2o", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"Temp", "4"}});
    w->showLab("20091107-001");
    data::Dataset &lab = *w->lab->Query_Lab;
    lab.edit();
    lab["TestType"].setAsString(type);
    // The switch is applied before posting, so its changes are saved with the lab.
    labNew().EditTestTypeChange();
    w->lab->LabPostChanges();

    QCOMPARE(w->labColumn("20091107-001", "TestType").toString(), type.toUpper());
    QCOMPARE(w->labColumn("20091107-001", "Total_due").toLongLong(), totalDue);
    QCOMPARE(w->labColumn("20091107-001", "Sample_Type").toString(), sampleType);
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE LabNo = '20091107-001'"), microRows);
    QSqlQuery q = w->db().exec("SELECT Test, Type_of_sample, Residual_CL2, ProperContainer, OldSample, Temp "
                               "FROM LabsH2o WHERE LabNo = '20091107-001'");
    QVERIFY(q.next());
    if (microRow) {
        // An existing row is left alone: Test stays empty and Temp keeps "4".
        QVERIFY(q.value(0).isNull());  // a row of its own is left as it is
        QCOMPARE(q.value(5).toString(), QStringLiteral("4"));
    } else {
        // A new row takes Test and Type_of_Sample from the customer, with fixed Residual_CL2,
        // ProperContainer and OldSample.
        QCOMPARE(q.value(0).toString(), QStringLiteral("Colilert"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Routine"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("N/A"));
        QVERIFY(q.value(3).toBool());
        QVERIFY(!q.value(4).toBool());
    }
    q.finish();
    // Only microbiology takes CC_OSHD and Report_nox from the customer.
    if (type.toUpper() == "M") {
        QCOMPARE(w->labColumn("20091107-001", "Cc_oshd").toString(), QStringLiteral("Yes"));
        QCOMPARE(w->labColumn("20091107-001", "Report_nox").toString(), QStringLiteral("2"));
    }
}

void TestLabNew::testTypeNeedsTheCompanyPattern()
{
    // "2009117" has seven digits where the default pattern expects the eight of 20091107.
    w->insert("Labs", {{"LabNo", "2009117-001"}, {"Customer_code", "CUST1"}});
    w->showLab("2009117-001");
    RecordingScreen screen(*w);
    labNew().Screen = &screen;
    w->lab->Query_Lab->edit();
    w->lab->Query_Lab->fieldByName("TestType").setAsString("M");
    labNew().EditTestTypeChange();
    QCOMPARE(w->messages(), QStringList{"The Lab number does not match the company pattern."});
    // The test type is cleared, then focus goes to the number box.
    QCOMPARE(screen.log, (QStringList{"clearTestType", "focusLabBox"}));
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o"), 0);
    // Leaves the refused edit so the next lab can be shown.
    w->lab->Query_Lab->cancel();

    // Under "yyyyJ" a number of any day of the year matches.
    w->setting("LabPrefixPattern", "yyyyJ");
    w->readSettings();
    w->user->clear();
    w->insert("Labs", {{"LabNo", "2026365-001"}, {"Customer_code", "CUST1"}});
    w->showLab("2026365-001");
    w->lab->Query_Lab->edit();
    w->lab->Query_Lab->fieldByName("TestType").setAsString("M");
    labNew().EditTestTypeChange();
    w->lab->LabPostChanges();
    QCOMPARE(w->messages(), QStringList());
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE LabNo = '2026365-001'"), 1);
}

void TestLabNew::sampleTypeChange_data()
{
    QTest::addColumn<QString>("sampleType");
    QTest::addColumn<QString>("ccOshd");
    QTest::addColumn<QString>("reportNo");
    QTest::newRow("distribution") << "D" << "Yes" << "2";
    QTest::newRow("source") << "S" << "No" << "1";
}

void TestLabNew::sampleTypeChange()
{
    QFETCH(QString, sampleType);
    QFETCH(QString, ccOshd);
    QFETCH(QString, reportNo);
    w->insert("Labs", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"TestType", "C"},
                       {"Report_nox", "1"}, {"Cc_oshd", "Yes"}});
    w->showLab("20091107-001");
    // A chemistry lab is not changed, so the dataset stays in Browse.
    labNew().ReadCCoshd("CUST1", "1");
    QCOMPARE(w->lab->Query_Lab->state(), data::DsState::Browse);  // a chemistry lab takes nothing
    w->lab->Query_Lab->edit();
    w->lab->Query_Lab->fieldByName("Sample_Type").setAsString(sampleType);
    labNew().DBComboBoxSample_TypeChange();
    w->lab->LabPostChanges();
    // D gives the customer's "Yes" and "2"; S gives "No" and "1".
    QCOMPARE(w->labColumn("20091107-001", "Cc_oshd").toString(), ccOshd);
    QCOMPARE(w->labColumn("20091107-001", "Report_nox").toString(), reportNo);
}

void TestLabNew::comboBoxExitFillsTheMicroRow()
{
    w->insert("Labs", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"TestType", "M"}});
    w->showLab("20091107-001");
    data::Dataset &h2o = *w->lab->Query_LabsH2o;
    // A new LabsH2o row with no LabNo yet.
    h2o.append();
    h2o["Type_of_sample"].setAsString("Routine");
    // Leaving the Method box does not fill the row's keys.
    labNew().ComboBoxExit("Method");
    QVERIFY(h2o["LabNo"].isNull());
    // Leaving Type_of_sample fills LabNo and Customer_code from the shown lab.
    labNew().ComboBoxExit("Type_of_sample");
    QCOMPARE(h2o["LabNo"].asString(), QStringLiteral("20091107-001"));
    QCOMPARE(h2o["Customer_code"].asString(), QStringLiteral("CUST1"));
}

void TestLabNew::setDialog()
{
    TForm_SetData &d = *w->setData;
    QCOMPARE(d.windowTitle(), QStringLiteral("Lab Set/Series Info"));
    QCOMPARE(d.findChild<QLabel *>("Label1")->text(), QStringLiteral("Number of Samples in set"));
    QCOMPARE(d.findChild<QGroupBox *>("GroupBox1")->title(), QStringLiteral("Copy these fields"));
    // box(n) is the dialog's CheckBox<n>, for every n from 1 to Boxes.
    for (int n = 1; n <= TForm_SetData::Boxes; ++n) QCOMPARE(d.findChild<QCheckBox *>(QString("CheckBox%1").arg(n)), d.box(n));
    QVERIFY(d.findChild<QLineEdit *>("EditNumber"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // BitBtn2 rejects the dialog and BitBtn1 accepts it.
    QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // An ampersand in a value is shown as it is and read back whole.
    w->insert("Labs", {{"LabNo", "20091107-001"}, {"Customer_code", "CUST1"}, {"Po", "B&B"}});
    w->showLab("20091107-001");
    labNew().PutSetInfo(1, "Po", "Lab");
    // The "&" is doubled so Qt shows it rather than taking it as a shortcut marker.
    QCOMPARE(d.box(1)->text(), QStringLiteral("Po:  B&&B"));
    w->lab->Query_Lab->edit();
    w->lab->Query_Lab->fieldByName("Po").clear();
    // Reading the caption back undoes the doubling, giving "B&B" again.
    labNew().GetSetInfo(1, "Po", "Lab");
    QCOMPARE(w->lab->Query_Lab->fieldByName("Po").asString(), QStringLiteral("B&B"));
}

VELMORA_DB_TEST_MAIN(TestLabNew)
#include "tst_labnew.moc"
