// The routes window on both engines, through its controls: route names,
// notes made once per route, stops added with their customer's route in one
// transaction, typed customer codes checked, stops removed after a
// confirmation and ordered alike on both engines; the route sheet read back
// from its PDF.
#include "core/GetDate.h"
#include "platform/data/DbGrid.h"
#include "reporting/templates/qrxroute.h"
#include "samples/labs/LabNumbering.h"
#include "samples/labs/RouteRules.h"
#include "samples/labs/Routes.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/ReportGeometry.h"
#include "tests/support/ReportText.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using Button = ui::Seam::Button;

// init builds a new world for each test, while dir lives as long as the test object and is checked
// once in initTestCase.
class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newRouteName_data();
    void newRouteName();
    void notesRowIsMadeOnce();
    void addedStopSetsTheCustomersRoute();
    void typedCustomerMustExist();
    void stopIsRemovedAfterConfirmation();
    void stopsOrderAlikeOnBothEngines();
    void routeSheet_data();
    void routeSheet();
    void rejectedDateDialogPrintsNothing();
    void sheetOfManyStops();
    void longestValuesStayInTheirBoxes();
    void screenshot();

private:
    std::unique_ptr<labfixture::NewLabWorld> w;
    TForm_Routes *win = nullptr;
    // The folder where the replaced PrintSheet renders each sheet before it is read back as text.
    QTemporaryDir dir;
    QList<QStringList> printed;  // the sheet's pages as the last print rendered them
    const QString longName = QStringLiteral("O'Brien Rd Extension Loop");  // 25 characters

    void routes(const QStringList &names) { w->list(QStringLiteral("Routes"), names); }
    // Makes the named route current by exact text. Selecting it is what makes its notes row and
    // loads its stops into Query_Route.
    void select(const QString &name)
    {
        const auto items = win->ListBox_routes->findItems(name, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        win->ListBox_routes->setCurrentItem(items.first());
    }
    // Without an order the stop's Route_order is null; stopsOrderAlikeOnBothEngines relies on
    // that. An empty special is written as null.
    void stop(const QString &route, const QString &code, const QVariant &order = {}, const QString &special = {})
    {
        w->insert("Route1", {{"Route_name", route}, {"Customer_code", code}, {"Route_order", order},
                             {"Special_Location", special.isEmpty() ? QVariant() : QVariant(special)}});
    }
    // Walks the module's Query_Route from first to eof, so the codes come out in the order the
    // grid shows the stops.
    QStringList gridCodes()
    {
        QStringList out;
        data::Dataset &ds = *w->app().routesModule.Query_Route;
        for (ds.first(); !ds.eof(); ds.next()) out << ds["Customer_code"].asString();
        return out;
    }
    // typeDate sets the answer for the date dialog before BitBtn2 opens it; each print replaces
    // printed.
    void printWith(const QString &date)
    {
        w->typeDate(date);
        QTest::mouseClick(win->BitBtn2, Qt::LeftButton);
    }
};

void TestRoutes::initTestCase()
{
    QVERIFY(dir.isValid());
}

// Only C1 gets a street address, city, state, zip and phone, so the sheet tests can find C1's
// address lines.
void TestRoutes::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    for (const char *code : {"C1", "C2", "C3"})
        w->customer(code, {{"WSName", QStringLiteral("%1 Water Co").arg(code)}, {"Location", "Pump house"}});
    w->db().exec("UPDATE CustAdd SET \"add\" = '12 River Rd', City_st = 'Salem', St = 'OR', Zip = '97301', "
                 "Phone = '503-555-0101' WHERE Customer_code = 'C1'");
    win = w->app().routesWindow.get();
    // The sheet is rendered where the program would print it.
    win->PrintSheet = [this](const QString &labNo, const QString &title) {
        qrxroute->Prepare(labNo, title);
        printed = reporttext::render(*qrxroute, dir, QStringLiteral("route"));
    };
    // Cleared so that a test which prints nothing finds printed empty.
    printed.clear();
}

void TestRoutes::cleanup()
{
    if (win) win->close();
    win = nullptr;
    w.reset();
}

// Typed names are trimmed; a blank name adds nothing; 25 characters is the most allowed; and a
// repeated name is stored again.
void TestRoutes::newRouteName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("blanks trimmed") << "  North  " << QStringList{"East", "North"} << QString();
    QTest::newRow("empty") << "   " << QStringList{"East"} << QString();
    QTest::newRow("25 characters") << longName << QStringList{"East", longName} << QString();
    QTest::newRow("26 refused") << longName + "x" << QStringList{"East"}
                                << "A route name has at most 25 characters.";
    QTest::newRow("a name again") << "East" << QStringList{"East", "East"} << QString();
}

void TestRoutes::newRouteName()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    QFETCH(QString, message);
    routes({"East"});
    win->show();
    // answerInput supplies the text of the name prompt that BitBtn_New opens.
    w->user->answerInput(typed);
    QTest::mouseClick(win->BitBtn_New, Qt::LeftButton);
    QCOMPARE(w->appl->ApplVarGetList("Routes"), stored);
    QCOMPARE(win->ListBox_routes->count(), stored.size());
    QCOMPARE(w->messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// A routen row is made the first time a route is selected and never again for that name. The notes
// typed into dbmRoute_notes are saved by the time the selection moves to North.
void TestRoutes::notesRowIsMadeOnce()
{
    routes({"North", longName});
    win->show();
    QCOMPARE(w->count("SELECT COUNT(*) FROM routen"), 0);  // nothing selected, nothing made
    select(longName);
    QCOMPARE(w->count("SELECT COUNT(*) FROM routen WHERE Route_name = :n", {{"n", longName}}), 1);
    QTest::keyClicks(win->dbmRoute_notes, "Gate code 4471");
    select("North");
    select(longName);
    QCOMPARE(w->count("SELECT COUNT(*) FROM routen"), 2);
    QCOMPARE(w->value("SELECT Route_notes FROM routen WHERE Route_name = :n", {{"n", longName}}).toString(),
             "Gate code 4471");
    // Another desk's insert of the same route does nothing.
    w->app().routesModule.SelectRoute(longName);
    // The direct insert throws data::DbError and the count stays at 2, so the table itself refuses
    // a second row for the same route name.
    QVERIFY_THROWS_EXCEPTION(data::DbError, w->insert("routen", {{"Route_name", longName}}));
    QCOMPARE(w->count("SELECT COUNT(*) FROM routen"), 2);
}

// The lookup button takes its code from ChooseCustomer. For C2 it adds a stop with a null order,
// sets C2's Route to the route name, and shows C2's WSName.
void TestRoutes::addedStopSetsTheCustomersRoute()
{
    routes({longName});
    win->show();
    select(longName);
    win->ChooseCustomer = [] { return QStringLiteral("C2"); };
    QTest::mouseClick(win->BitBtn_CustomerLookup, Qt::LeftButton);
    QCOMPARE(w->value("SELECT Route FROM Customer WHERE Customer_code = 'C2'").toString(), longName);
    QCOMPARE(gridCodes(), QStringList{"C2"});
    QVERIFY(w->value("SELECT Route_order FROM Route1").isNull());
    QCOMPARE(win->DBTextWSName->text(), "C2 Water Co");

    // A customer gone meanwhile: neither the stop nor a route is written.
    win->ChooseCustomer = [] { return QStringLiteral("GONE"); };
    QTest::mouseClick(win->BitBtn_CustomerLookup, Qt::LeftButton);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Route1"), 1);
    QCOMPARE(w->messages().last(), "There is no customer \"GONE\".");

    // No route selected: nothing is asked or added.
    win->ListBox_routes->setCurrentRow(-1);
    win->ChooseCustomer = [] { return QStringLiteral("C3"); };
    // Both the list's current row and the module's route are cleared, so the lookup has no route
    // to add to.
    w->app().routesModule.SelectRoute(QString());
    QTest::mouseClick(win->BitBtn_CustomerLookup, Qt::LeftButton);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Route1"), 1);
    QVERIFY(w->value("SELECT Route FROM Customer WHERE Customer_code = 'C3'").isNull());
}

// The stop is edited through the grid's dataset. An unknown code makes post throw, and cancel
// drops that edit before the next one starts.
void TestRoutes::typedCustomerMustExist()
{
    routes({"North"});
    stop("North", "C1", 1);
    win->show();
    select("North");
    data::Dataset &stops = *w->app().routesModule.Query_Route;
    stops.edit();
    stops["Customer_code"].setAsString("nobody");
    QVERIFY_THROWS_EXCEPTION(data::DbError, stops.post());
    stops.cancel();
    stops.edit();
    stops["Customer_code"].setAsString("c3");  // upper-cased, then found
    stops.post();
    QCOMPARE(w->value("SELECT Customer_code FROM Route1").toString(), "C3");
}

// Delete on the grid asks for confirmation first: Cancel keeps both stops, and Ok removes the
// current one.
void TestRoutes::stopIsRemovedAfterConfirmation()
{
    routes({"North"});
    stop("North", "C1", 1);
    stop("North", "C2", 2);
    win->show();
    select("North");
    win->dbgRoute->setFocus();
    w->user->answer(Button::Cancel);
    QTest::keyClick(win->dbgRoute, Qt::Key_Delete);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Route1"), 2);
    w->user->answer(Button::Ok);
    QTest::keyClick(win->dbgRoute, Qt::Key_Delete);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Route1"), 1);
    QVERIFY(w->messages().contains("Remove this stop from the route?"));
    // The grid adds no bare stops: Down on the last row stays there.
    QTest::keyClick(win->dbgRoute, Qt::Key_Down);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Route1"), 1);
}

// Only North's four stops are shown. The two without an order come first, C1 then C2, followed by
// order 1 (C3) and order 2 (C2); South's stop at 0.5 is left out.
void TestRoutes::stopsOrderAlikeOnBothEngines()
{
    routes({"North"});
    stop("North", "C2", 2);
    stop("North", "C1");
    stop("North", "C3", 1);
    stop("North", "C2");
    stop("South", "C3", 0.5);
    win->show();
    select("North");
    QCOMPARE(gridCodes(), (QStringList{"C1", "C2", "C3", "C2"}));
}

// Each pattern gives its prefix for 11/07/2009: 20091107 for yyyymmdd and 091107 for yymmdd.
void TestRoutes::routeSheet_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("yyyymmdd") << "yyyymmdd" << "20091107";
    QTest::newRow("yymmdd") << "yymmdd" << "091107";
}

void TestRoutes::routeSheet()
{
    QFETCH(QString, pattern);
    QFETCH(QString, prefix);
    w->setting("LabPrefixPattern", pattern);
    w->setting(Tqrxroute::kSopSetting, "WS-12");
    routes({"North"});
    stop("North", "C1", 1);
    stop("North", "C2", 2, "Back gate spigot\nBarn tap");
    win->show();
    select("North");
    // The box starts with the prefix of the date shown, follows the date typed, and may be changed.
    QString preset, followed;
    // The handler reads the lab-number box as shown, types 11/08/2009, and runs Edit_dateExit so
    // the box follows the new date. It then puts "X-" in front and presses OK, so the sheet
    // carries the changed number.
    w->user->onModal([&](QDialog &d) {
        auto &dlg = static_cast<TForm_GetDate &>(d);
        preset = dlg.Edit_LabNo->text();
        dlg.Edit_date->setText("11/08/2009");
        dlg.Edit_dateExit();
        followed = dlg.Edit_LabNo->text();
        dlg.Edit_LabNo->setText("X-" + followed);
        dlg.BitBtn_okClick();
        return dlg.result();
    });
    const QString caption = w->getDate->windowTitle();
    QTest::mouseClick(win->BitBtn2, Qt::LeftButton);
    QCOMPARE(preset, prefix);
    QCOMPARE(printed.size(), 1);
    // Two lines, one for each stop, carry the X- number built on the 11/08/2009 prefix.
    QCOMPARE(printed.first().filter("X-" + TLabNumbering::LabPrefix(pattern, QDate(2009, 11, 8)) + " - ______").size(), 2);
    QVERIFY(!reporttext::lineWith(printed.first(), {"For Pickup on - 11/08/2009"}).isEmpty());
    QCOMPARE(w->getDate->windowTitle(), caption);  // the dialog's own caption again
    QVERIFY(!w->getDate->PickupPrefix);

    // This time only the date is typed, so the box keeps the prefix of 11/07/2009 with no X-.
    printWith("11/07/2009");
    QCOMPARE(printed.size(), 1);
    const QStringList &page = printed.first();
    QVERIFY2(!reporttext::lineWith(page, {"North", "Route List", "Page - 1"}).isEmpty(), qPrintable(page.join('\n')));
    QVERIFY(!reporttext::lineWith(page, {"For Pickup on - 11/07/2009"}).isEmpty());
    QVERIFY(!reporttext::lineWith(page, {"Sampled per Velmora Corp. Sampling SOP #WS-12"}).isEmpty());
    QCOMPARE(page.filter(prefix + " - ______").size(), 2);
    // C1: no special location, its own location and address; C2: its special locations only.
    QVERIFY(!reporttext::lineWith(page, {"C1", "12 River Rd"}).isEmpty());
    QVERIFY(!reporttext::lineWith(page, {"C1 Water Co", "Pump house", "Salem, OR 97301"}).isEmpty());
    QVERIFY(!reporttext::lineWith(page, {"C2", "Back gate spigot"}).isEmpty());
    QVERIFY(!reporttext::lineWith(page, {"Barn tap"}).isEmpty());
    // C2 has special locations, so only C1's row prints the customer's Pump house.
    QCOMPARE(page.filter("Pump house").size(), 1);
    QVERIFY(!reporttext::lineWith(page, {"Transcription Reviewed by___________ Date______"}).isEmpty());
}

void TestRoutes::rejectedDateDialogPrintsNothing()
{
    routes({"North"});
    win->show();
    select("North");
    // Rejecting the date dialog skips PrintSheet entirely.
    w->user->onModal([](QDialog &) { return int(QDialog::Rejected); });
    QTest::mouseClick(win->BitBtn2, Qt::LeftButton);
    QVERIFY(printed.isEmpty());
    // A route without stops prints its sheet.
    printWith("11/07/2009");
    // A route with no stops still prints a one-page sheet with its mileage line.
    QCOMPARE(printed.size(), 1);
    QVERIFY(!reporttext::lineWith(printed.first(), {"Beginning Mileage:"}).isEmpty());
}

void TestRoutes::sheetOfManyStops()
{
    routes({"North"});
    // Odd stops go to C1 and even stops to C2. Stop 4 has five locations, which pushes the nine
    // stops onto two pages.
    for (int i = 1; i <= 9; ++i)
        stop("North", i % 2 ? "C1" : "C2", i,
             i == 4 ? "Back gate spigot\nBarn tap\nWell head\nStock tank by the red barn\nOffice sink" : QString());
    win->show();
    select("North");
    printWith("11/07/2009");
    QCOMPARE(printed.size(), 2);
    // A stop stays whole on one page, its blanks below its last location.
    for (const QStringList &page : std::as_const(printed))
        QCOMPARE(page.filter("Water Co").size(), page.filter("Bottle No:").size());
    const QStringList &first = printed.at(0);
    // Finds the first line at or after from that contains text on page one, or -1 when there is
    // none.
    const auto after = [&first](const QString &text, int from) {
        for (int i = from; i < first.size(); ++i)
            if (first.at(i).contains(text)) return i;
        return -1;
    };
    const int locations = after("Back gate spigot", 0);
    QVERIFY2(locations >= 0, qPrintable(first.join('\n')));
    QVERIFY(after("Office sink", locations) > locations);
    QVERIFY(after("LabNo:", locations) > after("Office sink", locations));
    // The mileage line appears on the first page only, while page two repeats the header with its
    // own page number. The LabNo lines on both pages add up to the nine stops.
    QCOMPARE(printed.at(0).filter("Beginning Mileage:").size(), 1);
    QCOMPARE(printed.at(1).filter("Beginning Mileage:").size(), 0);
    QVERIFY(!reporttext::lineWith(printed.at(1), {"North", "Route List", "Page - 2"}).isEmpty());
    QCOMPARE(printed.at(0).filter("LabNo:").size() + printed.at(1).filter("LabNo:").size(), 9);
}

// Long values are placed in the customer, address and special-location fields. PrintSheet is
// replaced to lay out the report and collect its page count and geometry faults; the sheet must
// fit one page with no faults.
void TestRoutes::longestValuesStayInTheirBoxes()
{
    using testsupport::longest;
    const QString code = longest("WMXQ", 12);
    w->customer(code, {{"WSName", longest("Willow Mountain Mutual Water Co ", 50)},
                       {"Location", longest("North wellhouse by the county road ", 39)}});
    w->db().exec("UPDATE CustAdd SET \"add\" = :a, City_st = :c, St = 'OR', Zip = '97301-1234', Phone = :p "
                 "WHERE Customer_code = :k",
                 {{"a", longest("12345 Northwest Mountain View Road ", 35)},
                  {"c", longest("North Willamette Heights ", 26)},
                  {"p", longest("(503) 555-0101 x77 ", 20)},
                  {"k", code}});
    routes({longName});
    stop(longName, code, 1);
    stop(longName, code, 2,
         longest("Stock tank by the red barn past the gate ", 60) + "\n" + longest("Office sink by the door ", 40));
    win->show();
    select(longName);
    QStringList faults;
    int pages = 0;
    win->PrintSheet = [&](const QString &labNo, const QString &title) {
        qrxroute->Prepare(labNo, title);
        qrxroute->prepare();
        pages = qrxroute->document().pageCount();
        faults = testsupport::geometryFaults(qrxroute->document());
    };
    printWith("11/07/2009");
    QCOMPARE(pages, 1);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// Skipped unless the environment variable names a folder. The grid is moved to its first stop
// before the 1366x768 window is grabbed.
void TestRoutes::screenshot()
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (shots.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    routes({"North Valley", "Riverside Loop", longName});
    w->db().exec("UPDATE CustAdd SET Name = 'Pine Hollow Water District' WHERE Customer_code = 'C1'");
    stop("Riverside Loop", "C1", 1, "Back gate spigot\nBarn tap\nPICK UP empties at office");
    stop("Riverside Loop", "C2", 2);
    stop("Riverside Loop", "C3", 3, "Kitchen faucet");
    win->resize(1366, 768);
    win->show();
    select("Riverside Loop");
    w->app().routesModule.Query_Route->first();
    QCoreApplication::processEvents();
    QVERIFY(win->grab().save(shots + "/routes.png"));
}

VELMORA_DB_TEST_MAIN(TestRoutes)
#include "tst_routes.moc"
