// The route collection beside the lab window on both engines, through its
// controls: a run of six stops with pickups, a stop of three locations picked
// by key, Repeat in the middle and after the last stop, the end of the run;
// the shared fields checked before New, a long location over the lab's two
// columns; two programs collecting a 30-stop route at once.
#include "platform/data/DbGrid.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/RouteCollection.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/Probes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>

using Button = ui::Seam::Button;

// Qt Test calls init before and cleanup after each private slot, so every test begins with a fresh
// NewLabWorld holding the three customers, the two routes and the two methods, and with no run
// window open.
class TestRouteCollection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runOfSixStops();
    void sharedFieldsAreCheckedBeforeNew_data();
    void sharedFieldsAreCheckedBeforeNew();
    void locationDialogKeys_data();
    void locationDialogKeys();
    void locationDialogDoubleClick();
    void longLocationGoesOverBothColumns();
    void noRouteEndsTheRunAtOnce();
    void runFollowsTheListReadAtSelect();
    void routesButtonBringsTheRunBack();
    void twoProgramsCollectAtOnce();
    void screenshot();

private:
    // The world owns the database and the application's windows; lab and run point into it, which
    // is why cleanup closes and clears them before resetting w.
    std::unique_ptr<labfixture::NewLabWorld> w;
    TForm_Lab1 *lab = nullptr;
    // Stays null until start opens the route collection, so cleanup only closes a window that a
    // test actually reached.
    TfrmRouteCollection *run = nullptr;

    // Writes one Route1 row. An empty special is written as a null value rather than an empty
    // string, so stops without special locations carry no Special_Location at all.
    void stop(const QString &route, const QString &code, const QVariant &order, const QString &special = {})
    {
        w->insert("Route1", {{"Route_name", route}, {"Customer_code", code}, {"Route_order", order},
                             {"Special_Location", special.isEmpty() ? QVariant() : QVariant(special)}});
    }
    // Opens the run the way an operator would: show the lab window, trigger RouteCollection1, and
    // check that labFromRouteCollection is set and bitbtn_Route is visible. Then it lists the
    // routes, picks the named one by exact text, and confirms the choice through lbRoute.
    void start(const QString &route)
    {
        lab->show();
        QVERIFY(QTest::qWaitForWindowExposed(lab));
        lab->RouteCollection1->trigger();
        run = w->app().routeCollection.get();
        QVERIFY(run->isVisible());
        QVERIFY(labFromRouteCollection);
        QVERIFY(lab->bitbtn_Route->isVisibleTo(lab));
        // btnSelectRoute fills lbRoutes; the route must be made current in that list before
        // btnSRoute is clicked, and lbRoute then shows the route the run will follow.
        QTest::mouseClick(run->btnSelectRoute, Qt::LeftButton);
        const auto items = run->lbRoutes->findItems(route, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        run->lbRoutes->setCurrentItem(items.first());
        QTest::mouseClick(run->btnSRoute, Qt::LeftButton);
        QCOMPARE(run->lbRoute->text(), route);
    }
    void type(const char *collected, const char *date, const char *testType, const char *sampleType)
    {
        // All eight shared fields are cleared first because keyClicks appends to existing text.
        // edCollectedBy keeps its value from one run to the next, as the end of runOfSixStops
        // checks.
        for (QLineEdit *e : {run->edCollectedBy, run->edTime, run->edRecdby, run->edDateColl, run->edMonth,
                             run->edEnteredBy, run->edTestType, run->edSampleType})
            e->clear();
        QTest::keyClicks(run->edCollectedBy, collected);
        QTest::keyClicks(run->edTime, "10:15 AM");
        QTest::keyClicks(run->edRecdby, "AB");
        QTest::keyClicks(run->edDateColl, date);
        QTest::keyClicks(run->edMonth, "November");
        QTest::keyClicks(run->edEnteredBy, "CD");
        QTest::keyClicks(run->edTestType, testType);
        QTest::keyClicks(run->edSampleType, sampleType);
        // The method is set on the combo directly, not typed; sharedFieldsAreCheckedBeforeNew
        // overrides it with a 13-character text to reach the length check.
        run->ComboBox1Method->setCurrentText("SM9223B");
    }
    // Returns one column of every Labs row as strings, in LabNo order, which is the order the run
    // wrote them. The column name is pasted into the SQL text, so only real column names from
    // these tests are passed.
    QStringList labs(const QString &column = "Customer_code")
    {
        QStringList out;
        QSqlQuery q = w->db().exec(QStringLiteral("SELECT %1 FROM Labs ORDER BY LabNo").arg(column));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

// The three customers share category "1" and location "Pump house". The Routes list holds "O'Brien
// Rd" for the stops and "Empty", which has none, for noRouteEndsTheRunAtOnce.
void TestRouteCollection::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    for (const char *code : {"C1", "C2", "C3"})
        w->customer(code, {{"Cust_Cat", "1"}, {"Location", "Pump house"}, {"WSName", QStringLiteral("%1 Water").arg(code)}});
    w->list("Routes", {"O'Brien Rd", "Empty"});
    w->list("Method", {"SM9223B", "SM9222B"});
    lab = w->app().labWindow.get();
    // The lab entry reads the fixture's clock, so lab numbers follow w->now: they read
    // 20091107-001 and on even though 11/6/09 is the collected date typed.
    lab->Entry().clock = [this] { return w->now; };
}

// Run closes before lab, and both close before w is reset, because the windows belong to the world
// being destroyed.
void TestRouteCollection::cleanup()
{
    if (run) run->close();
    if (lab) lab->close();
    run = nullptr;
    lab = nullptr;
    w.reset();
}

// Trace of the clicks. Next writes C1 for stop 1. Next passes stop 2, whose special contains "PICK
// UP", and writes C3 for stop 3, picking Barn spigot with key 2. Next writes C1 for stop 4, and
// Repeat writes C1 again. Next passes stop 5, whose "Pick up" sits on its second line and is still
// tagged, and writes C3 for stop 6; Repeat writes C3 again. That gives six labs and two Tagged
// messages.
void TestRouteCollection::runOfSixStops()
{
    stop("O'Brien Rd", "C1", 1);
    stop("O'Brien Rd", "C2", 2, "PICK UP empties");
    stop("O'Brien Rd", "C3", 3, "Front tap\nBarn spigot\nWell head");
    stop("O'Brien Rd", "C1", 4);
    stop("O'Brien Rd", "C2", 5, "Kitchen\nPick up at shop");
    stop("O'Brien Rd", "C3", 6);
    // With Location listed among the defaults copied into a new lab, stop 1, which has no special
    // location, ends with the customer's Pump house, as checked below.
    w->list("DefaultValuesNewLabCopy", {"Location="});
    start("O'Brien Rd");
    // Choosing the route fills the source id, and every lab of the run later carries DIST-A and
    // sample point A.
    QCOMPARE(run->edSourceId->text(), "DIST-A");
    // The panel is 330 high before the first lab and 73 once the run has written one.
    QCOMPARE(run->Panel3->height(), 330);
    type("R. JONES", "11/6/09", "m", "d");
    // Key 2 in the dialog of the three-line stop picks its second line at once;
    // the dialog waits outside any write.
    int depthAtDialog = -1;
    // The handler runs when the location dialog opens. It records the open transaction depth
    // before pressing 2, so the later check of 0 shows that no write is held open while the
    // operator chooses.
    w->user->onModal([this, &depthAtDialog](QDialog &d) {
        depthAtDialog = w->db().transactionDepth();
        QTest::keyClick(&d, Qt::Key_2);
        return d.result();
    });
    QTest::mouseClick(run->btNext, Qt::LeftButton);  // stop 1
    QCOMPARE(run->Panel3->height(), 73);
    QTest::mouseClick(run->btNext, Qt::LeftButton);  // stop 2 passed, stop 3
    QTest::mouseClick(run->btNext, Qt::LeftButton);  // stop 4
    QTest::mouseClick(run->btnRepeat, Qt::LeftButton);  // stop 4 again
    // After stop 4's lab the cursor already stands on stop 5, and Repeat writes stop 4 again
    // without moving it.
    QCOMPARE(run->qRouteList_->recNo(), 5);
    QTest::mouseClick(run->btNext, Qt::LeftButton);  // stop 5 passed, stop 6
    QTest::mouseClick(run->btnRepeat, Qt::LeftButton);  // stop 6 again, not stop 5
    QCOMPARE(labs(), (QStringList{"C1", "C3", "C1", "C1", "C3", "C3"}));
    QCOMPARE(w->messages().filter("Tagged").size(), 2);
    QCOMPARE(w->messages().filter("Tagged").first(), "C2 - Tagged for \"PICK UP\"");

    // Lab 002 is stop 3's, the three-line stop; key 2 chose the second of its lines.
    QCOMPARE(w->labColumn("20091107-002", "Location").toString(), "Barn spigot");
    QCOMPARE(depthAtDialog, 0);
    QCOMPARE(w->labColumn("20091107-001", "Location").toString(), "Pump house");  // the customer's, as copied
    // Each of these columns comes from the fields typed once for the run, so all six labs hold a
    // single distinct value in each.
    for (const char *column : {"TestType", "Sample_Type", "Col_by", "Recvd_by", "Entered_by", "Month", "SourceID",
                               "SamplePoint", "Time_received", "Date_collected"}) {
        const QStringList values = labs(column);
        QCOMPARE(QSet<QString>(values.cbegin(), values.cend()).size(), 1);
    }
    // The lower-case "m" and "d" typed are stored upper-case.
    QCOMPARE(labs("TestType").first(), "M");
    QCOMPARE(labs("Sample_Type").first(), "D");
    QCOMPARE(labs("SourceID").first(), "DIST-A");
    QCOMPARE(labs("SamplePoint").first(), "A");
    // "11/6/09" is read as month/day with a two-digit year, giving November 6, 2009.
    QCOMPARE(w->labColumn("20091107-001", "Date_collected").toDate(), QDate(2009, 11, 6));
    // Each lab also gets one LabsH2o row carrying the method chosen in the combo.
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE Method = 'SM9223B'"), 6);

    // The list is past its end: Next ends the run, closes the window and asks the lookup.
    w->cancelLookup();
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QVERIFY(!labFromRouteCollection);
    QVERIFY(!run->isVisible());
    QVERIFY(!lab->bitbtn_Route->isVisibleTo(lab));
    // Still six labs: the Next that ends the run writes none.
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 6);
    // The shared fields stay for the next run.
    QCOMPARE(run->edCollectedBy->text(), "R. JONES");
}

// Each row breaks exactly one shared field, and the message names the field and its limit.
void TestRouteCollection::sharedFieldsAreCheckedBeforeNew_data()
{
    QTest::addColumn<QString>("collected");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message");
    QTest::newRow("no date") << "R. JONES" << "13/45/2009" << "SM9223B" << "\"13/45/2009\" is not a date (Date Collected).";
    // The two literals join into "ROBERTA JONES-SMIT", which is 18 characters, one over the limit
    // of 17.
    QTest::newRow("collector 18") << "ROBERTA JONES-SMI" "T" << "11/06/2009" << "SM9223B"
                                  << "Collected By has at most 17 characters.";
    // "SM9223B-LONG1" is 13 characters, one over the method limit of 12.
    QTest::newRow("method 13") << "R. JONES" << "11/06/2009" << "SM9223B-LONG1" << "Method has at most 12 characters.";
}

void TestRouteCollection::sharedFieldsAreCheckedBeforeNew()
{
    QFETCH(QString, collected);
    QFETCH(QString, date);
    QFETCH(QString, method);
    QFETCH(QString, message);
    stop("O'Brien Rd", "C1", 1);
    start("O'Brien Rd");
    // The two checked fields are passed empty here and set directly just after, which avoids
    // appending to text that type left behind.
    type("", "", "M", "D");
    run->edCollectedBy->setText(collected);
    run->edDateColl->setText(date);
    run->ComboBox1Method->setCurrentText(method);
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QCOMPARE(w->messages(), QStringList{message});
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
    // A refused Next leaves everything as it was: one message, no lab, the cursor still on stop 1,
    // and the run still active.
    QCOMPARE(run->qRouteList_->recNo(), 1);
    QVERIFY(labFromRouteCollection);
}

// Digit keys choose rows by one-based number, so key 2 gives row 1 and key 3 gives row 2. Key 5 is
// past the three locations, and a letter is not a number; both leave the dialog open with row 0
// current.
void TestRouteCollection::locationDialogKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("row");
    QTest::newRow("2") << int(Qt::Key_2) << true << 1;
    QTest::newRow("3") << int(Qt::Key_3) << true << 2;
    QTest::newRow("5 of 3") << int(Qt::Key_5) << false << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << false << 0;
}

void TestRouteCollection::locationDialogKeys()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    QFETCH(int, row);
    TfrmRoutelocation dialog;
    dialog.lbLocations->addItems({"Front tap", "Barn spigot", "Well head"});
    // Row 0 is made current first so that a refused key can be seen to leave the selection where
    // it was.
    dialog.lbLocations->setCurrentRow(0);
    dialog.show();
    dialog.lbLocations->setFocus();
    QTest::keyClick(dialog.lbLocations, Qt::Key(key));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.lbLocations->currentRow(), row);
}

void TestRouteCollection::locationDialogDoubleClick()
{
    TfrmRoutelocation dialog;
    dialog.lbLocations->addItems({"Front tap", "Barn spigot", "Well head"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect third = dialog.lbLocations->visualItemRect(dialog.lbLocations->item(2));
    // The single click makes the third item current, and the double-click on the same spot then
    // accepts the dialog with that item.
    QTest::mouseClick(dialog.lbLocations->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(dialog.lbLocations->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.lbLocations->currentItem()->text(), "Well head");
}

void TestRouteCollection::longLocationGoesOverBothColumns()
{
    // The first 20 characters, "North pasture stock ", go to Location, and the remaining 20, "tank
    // by the red barn", go to Location2.
    const QString where = "North pasture stock tank by the red barn";  // 40 characters
    stop("O'Brien Rd", "C1", 1, where);
    start("O'Brien Rd");
    type("R. JONES", "11/06/2009", "M", "D");
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QCOMPARE(w->labColumn("20091107-001", "Location").toString(), where.left(20));
    QCOMPARE(w->labColumn("20091107-001", "Location2").toString(), where.mid(20));
}

void TestRouteCollection::noRouteEndsTheRunAtOnce()
{
    start("Empty");
    // The date is left empty, yet the run still ends without a message or a lab, because the route
    // has no stop to write.
    type("R. JONES", "", "C", "D");
    w->cancelLookup();
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QVERIFY(!labFromRouteCollection);
    QVERIFY(!run->isVisible());
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 0);
}

// The stops are read when the route is selected. Deleting C2 and adding C3 at order 1.5 afterwards
// does not change the run, which still writes C1 and then C2.
void TestRouteCollection::runFollowsTheListReadAtSelect()
{
    stop("O'Brien Rd", "C1", 1);
    stop("O'Brien Rd", "C2", 2);
    start("O'Brien Rd");
    type("R. JONES", "11/06/2009", "M", "D");
    // Another desk changes the route meanwhile.
    w->db().exec("DELETE FROM Route1 WHERE Customer_code = 'C2'");
    stop("O'Brien Rd", "C3", 1.5);
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    QCOMPARE(labs(), (QStringList{"C1", "C2"}));
}

// After one lab the run is hidden. bitbtn_Route shows it again only once the lab window's required
// fields pass.
void TestRouteCollection::routesButtonBringsTheRunBack()
{
    stop("O'Brien Rd", "C1", 1);
    start("O'Brien Rd");
    type("R. JONES", "11/06/2009", "M", "D");
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    run->hide();
    // A required field left empty keeps the lab window in front.
    w->list("RequiredFieldsLab", {"Po"});
    lab->RefreshSettings();
    QTest::mouseClick(lab->bitbtn_Route, Qt::LeftButton);
    QVERIFY(!run->isVisible());
    QCOMPARE(w->messages().last(), "Po - is a Required Field.  It must have a value.");
    w->list("RequiredFieldsLab", {});
    lab->RefreshSettings();
    QTest::mouseClick(lab->bitbtn_Route, Qt::LeftButton);
    QVERIFY(run->isVisible());
}

// Stop i goes to customer C(1 + i % 3), so stops 1, 2, 3 go to C2, C3, C1 and the pattern repeats.
// Two probe programs get the same arguments and run at the same time, with up to 600000 ms to
// finish.
void TestRouteCollection::twoProgramsCollectAtOnce()
{
    const int stops = 30;
    for (int i = 1; i <= stops; ++i) stop("O'Brien Rd", QStringLiteral("C%1").arg(1 + i % 3), i);
    QStringList expected;
    for (int i = 1; i <= stops; ++i) expected << QStringLiteral("C%1").arg(1 + i % 3);
    // The fixture's data setting points both probes at this test's database; the route name and
    // the date follow it.
    const QStringList args{w->t->dataSetting(), QStringLiteral("O'Brien Rd"), QStringLiteral("2009-11-07")};
    QList<QStringList> outputs;
    const QString failure = probes::runTogether(QStringLiteral(ROUTECOLLECTION_PROBE), {args, args}, outputs, 600000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QSet<QString> numbers;
    for (const QStringList &lines : outputs) {
        QStringList customers;
        for (const QString &line : lines) {
            const QStringList parts = line.split(' ');
            // Each output line is the lab number and then the customer. A number seen twice, in
            // either program, fails the test with that line.
            QVERIFY2(!numbers.contains(parts.first()), qPrintable(line));
            numbers.insert(parts.first());
            customers << parts.value(1);
        }
        QCOMPARE(customers, expected);  // one lab per stop, in stop order
    }
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 2 * stops);
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o"), 2 * stops);
}

// Skipped unless the environment variable names a folder. The picture is taken after the first
// stop, whose location was picked with key 2.
void TestRouteCollection::screenshot()
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (shots.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    stop("O'Brien Rd", "C1", 1, "Front tap\nBarn spigot");
    stop("O'Brien Rd", "C2", 2, "PICK UP empties at office");
    stop("O'Brien Rd", "C3", 3);
    stop("O'Brien Rd", "C1", 4, "Well head");
    start("O'Brien Rd");
    type("R. JONES", "11/06/2009", "M", "D");
    w->user->onModal([](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_2);
        return d.result();
    });
    QTest::mouseClick(run->btNext, Qt::LeftButton);
    // The two windows are placed side by side, 920 + 446 = 1366 wide, matching the canvas they are
    // painted onto.
    lab->setGeometry(0, 0, 920, 768);
    run->setGeometry(920, 0, 446, 768);
    QCoreApplication::processEvents();
    QPixmap both(1366, 768);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, lab->grab());
    painter.drawPixmap(920, 0, run->grab());
    painter.end();
    QVERIFY(both.save(shots + "/routecollection.png"));
}

VELMORA_DB_TEST_MAIN(TestRouteCollection)
#include "tst_routecollection.moc"
