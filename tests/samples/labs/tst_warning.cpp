// The holding-time warning board on both engines, through its controls: the
// counts of a test (10 minutes ago, in 90 minutes, in 5 days), rows never
// counted (no holding time, before 09/01/2001), deadlines equal to a limit,
// Thursday's limit and another day's, one clock reading per refresh and two
// refreshes alike; in New York time across midnight and both clock changes,
// with the repeated and the skipped hour pinned; the listed rows of a test in
// order; the done mark that keeps a recorded done time; the plans of both
// queries; a picture.
#include "samples/labs/Warning.h"
#include "samples/labs/DataModule_Lab1.h"
#include "tests/support/NewLabFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>

#include "platform/data/DbGrid.h"

namespace {

const QTimeZone kZone("America/New_York");

// A wall-clock time as the lab records hold it, whatever the machine's own zone.
QDateTime wall(const char *text)
{
    const QString s = QString::fromLatin1(text);
    return QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11), "HH:mm"), Qt::UTC);
}
QDateTime at(const char *text) { QDateTime t = wall(text); return QDateTime(t.date(), t.time(), kZone); }

using Counts = QList<QVariant>;  // Interval01..05, null for none

}  // namespace

class TestWarning : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void windowAndControls();
    void countsOfATest();
    void buckets_data();
    void buckets();
    void emptyBoardAndRefreshTwice();
    void listedRowsInOrder();
    void doneMarkKeepsRecordedTimes();
    void queryPlans_data();
    void queryPlans();
    void screenshot();

private:
    std::unique_ptr<labfixture::NewLabWorld> w;
    TfrmWarning *win = nullptr;
    QDateTime now;

    TWarningBoard &board() { return win->Board(); }
    data::Dataset &boardRows() { return *board().kbmMemTable1; }
    void pending(const QString &labNo, const QString &customer, const QString &test, const QDateTime &deadline,
                 const QVariant &done = QVariant())
    {
        w->insert("LabsChem", {{"LabNo", labNo}, {"Customer_code", customer}, {"Test_code", test},
                               {"DTTM1", deadline}, {"DTTM2", done.isValid() ? done : QVariant(QMetaType::fromType<QDateTime>())}});
    }
    void refresh()
    {
        if (!win->isVisible()) {
            win->show();
            QVERIFY(QTest::qWaitForWindowExposed(win));
        }
        QTest::mouseClick(win->Button1, Qt::LeftButton);
    }
    // The board's row of a test: NextLabDue's wall-clock text and the five counts.
    Counts countsOf(const QString &test)
    {
        data::Dataset &b = boardRows();
        if (!b.locate("Test_code", test)) return {};
        Counts out;
        for (int i = 1; i <= 5; ++i) out << b.fieldByName(QStringLiteral("Interval0%1").arg(i)).value();
        return out;
    }
    QStringList tests()
    {
        QStringList out;
        data::Dataset &b = boardRows();
        for (int r = 0; r < b.recordCount(); ++r) out << b.valueAt(r, 0).toString();
        return out;
    }
    void listTest(const QString &test)
    {
        QVERIFY(boardRows().locate("Test_code", test));
        QTest::mouseClick(win->SpeedButton3, Qt::LeftButton);
    }
    QStringList listed()
    {
        QStringList out;
        data::Dataset &q = *w->lab->Query_LabWarn2;
        if (!q.active()) return out;
        const int lab = q.fieldByName("LabNo").index(), cust = q.fieldByName("Customer_code").index();
        for (int r = 0; r < q.recordCount(); ++r) out << q.valueAt(r, cust).toString() + "/" + q.valueAt(r, lab).toString();
        return out;
    }
};

void TestWarning::initTestCase()
{
    QVERIFY2(kZone.isValid(), "the time-zone database has no America/New_York");
    w = std::make_unique<labfixture::NewLabWorld>();
    win = w->app().warning.get();
    QCOMPARE(frmWarning, win);
    board().zone = kZone;
    board().clock = [this] { return now; };
}

void TestWarning::init()
{
    w->db().exec("DELETE FROM LabsChem");
    now = at("2026-12-16 10:00");  // a Wednesday
    w->user->clear();
}

void TestWarning::cleanupTestCase()
{
    win = nullptr;
    w.reset();
}

void TestWarning::windowAndControls()
{
    QCOMPARE(win->objectName(), QString("frmWarning"));
    QCOMPARE(win->windowTitle(), QString("Warning"));
    QCOMPARE(win->Button1->text(), QString("Button1"));
    QCOMPARE(win->Label1->text(), QString("Test Type / Warning hours"));
    QCOMPARE(win->Label2->text(), QString("Specific Labs "));
    QCOMPARE(win->DBGrid2->dataSource(), w->lab->Datasource_LabWarn2);
    refresh();
    QStringList titles;
    for (int c = 0; c < win->DBGrid1->columns().count(); ++c) titles << win->DBGrid1->columns().title(c);
    QCOMPARE(titles, QStringList({"Test_code", "NextLabDue", "Next 30 min", "Next 2 hrs", "Interval03", "Interval04",
                                  "Interval05"}));
    win->hide();
}

void TestWarning::countsOfATest()
{
    pending("L-1", "CUST1", "NO3", wall("2026-12-16 09:50"));
    pending("L-2", "CUST1", "NO3", wall("2026-12-16 11:30"));
    pending("L-3", "CUST2", "NO3", wall("2026-12-21 10:00"));
    // No holding time: done from the start. A deadline before 09/01/2001.
    pending("L-1", "CUST1", "PB", wall("2026-12-16 09:00"), wall("2026-12-16 09:00"));
    pending("L-4", "CUST1", "OLD", wall("2001-08-31 23:59"));
    refresh();
    QCOMPARE(tests(), QStringList{"NO3"});
    QCOMPARE(countsOf("NO3"), Counts({1, 1, QVariant(), 1, QVariant()}));
    QCOMPARE(boardRows().fieldByName("NextLabDue").asDateTime().toString("yyyy-MM-dd HH:mm"), QString("2026-12-16 09:50"));
    const auto *model = win->DBGrid1->model();
    QCOMPARE(model->index(0, 0).data().toString(), QString("NO3"));
    QCOMPARE(model->index(0, 4).data().toString(), QString());  // Interval03: empty
    win->hide();
}

void TestWarning::buckets_data()
{
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<QStringList>("deadlines");  // wall-clock times, one test each
    QTest::addColumn<QList<int>>("expected");

    // Limits: now + 30 and + 120 minutes; limit 4 the next day (Thursday: 3
    // days on) + 120 days at 08:30. A deadline equal to a limit is in its bucket.
    QTest::newRow("Wednesday, at the limits")
        << at("2026-12-16 10:00")
        << QStringList{"2026-12-16 10:30", "2026-12-16 10:31", "2026-12-16 12:00", "2026-12-16 12:01",
                       "2027-04-16 08:30", "2027-04-16 08:31"}
        << QList<int>{1, 2, 2, 4, 4, 5};
    QTest::newRow("Thursday, three days on")
        << at("2026-12-17 23:59")
        << QStringList{"2027-04-16 08:31", "2027-04-19 08:30", "2027-04-19 08:31"} << QList<int>{4, 4, 5};
    QTest::newRow("Thursday at midnight")
        << at("2026-12-17 00:00") << QStringList{"2027-04-19 08:30", "2027-04-19 08:31"} << QList<int>{4, 5};
    QTest::newRow("across midnight")
        << at("2026-12-16 23:45") << QStringList{"2026-12-17 00:10", "2026-12-17 01:40", "2026-12-16 20:00"}
        << QList<int>{1, 2, 1};
    // Spring forward (03/08/2026, 02:00 -> 03:00): 01:45 to 03:10 is 25 minutes;
    // the skipped 02:30 reads as 03:30 of the new time (45 minutes).
    QTest::newRow("spring forward")
        << at("2026-03-08 01:45") << QStringList{"2026-03-08 03:10", "2026-03-08 02:30", "2026-03-08 03:16"}
        << QList<int>{1, 2, 2};
    // Fall back (11/01/2026, 02:00 -> 01:00): 00:50 to 02:40 is 170 minutes;
    // the repeated 01:15 reads as its first passing (25 minutes).
    QTest::newRow("fall back")
        << at("2026-11-01 00:50") << QStringList{"2026-11-01 02:40", "2026-11-01 01:15", "2026-11-01 01:50"}
        << QList<int>{4, 1, 2};
    // Limit 4 across the autumn change: a Thursday in daylight time, 03/01/2027 08:30 standard time.
    QTest::newRow("limit 4 across the autumn change")
        << at("2026-10-29 10:00") << QStringList{"2027-03-01 08:30", "2027-03-01 08:31", "2027-03-01 07:31"}
        << QList<int>{4, 5, 4};
}

void TestWarning::buckets()
{
    QFETCH(QDateTime, clock);
    QFETCH(QStringList, deadlines);
    QFETCH(QList<int>, expected);

    now = clock;
    for (int i = 0; i < deadlines.size(); ++i)
        pending(QStringLiteral("L-%1").arg(i), "CUST1", QStringLiteral("T%1").arg(i), wall(deadlines[i].toLatin1()));
    refresh();
    QCOMPARE(boardRows().recordCount(), deadlines.size());
    for (int i = 0; i < deadlines.size(); ++i) {
        Counts want{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        want[expected[i] - 1] = 1;
        QVERIFY2(countsOf(QStringLiteral("T%1").arg(i)) == want, qPrintable(deadlines[i]));
    }
    win->hide();
}

void TestWarning::emptyBoardAndRefreshTwice()
{
    refresh();
    QCOMPARE(boardRows().recordCount(), 0);
    pending("L-1", "CUST1", "NO3", wall("2026-12-16 09:50"));
    pending("L-2", "CUST1", "NO3", wall("2026-12-17 09:50"));
    pending("L-2", "CUST1", "ALK", wall("2026-12-16 11:00"));
    // One reading of the program's clock per refresh.
    int reads = 0;
    board().clock = [this, &reads] {
        ++reads;
        return now;
    };
    refresh();
    QCOMPARE(reads, 1);
    board().clock = [this] { return now; };
    const QStringList once = tests();
    const Counts no3 = countsOf("NO3"), alk = countsOf("ALK");
    refresh();
    QCOMPARE(tests(), once);
    QCOMPARE(tests(), QStringList({"ALK", "NO3"}));
    QCOMPARE(countsOf("NO3"), no3);
    QCOMPARE(countsOf("ALK"), alk);
    QCOMPARE(no3, Counts({1, QVariant(), QVariant(), 1, QVariant()}));
    win->hide();
}

void TestWarning::listedRowsInOrder()
{
    pending("L-2", "CUST1", "NO3", wall("2026-12-18 09:00"));
    pending("L-3", "CUST2", "NO3", wall("2026-12-17 09:00"));
    pending("L-1", "CUST1", "NO3", wall("2026-12-18 09:00"));
    pending("L-9", "CUST1", "NO3", wall("2026-12-10 09:00"), wall("2026-12-11 09:00"));  // done
    pending("L-1", "CUST1", "ALK", wall("2026-12-16 09:00"));
    refresh();
    listTest("NO3");
    QCOMPARE(listed(), QStringList({"CUST2/L-3", "CUST1/L-1", "CUST1/L-2"}));
    QVERIFY(win->DBGrid2->model()->columnCount() > 10);  // every column of the rows
    win->hide();
}

void TestWarning::doneMarkKeepsRecordedTimes()
{
    const QDateTime recorded = wall("2026-12-01 08:00");
    pending("A-1", "CUSTA", "NO3", wall("2026-12-17 09:00"));
    pending("A-2", "CUSTA", "NO3", wall("2026-12-18 09:00"));
    pending("A-3", "CUSTA", "NO3", wall("2026-11-30 09:00"), recorded);
    pending("A-1", "CUSTA", "PB", wall("2026-12-17 09:00"));
    pending("B-1", "CUSTB", "NO3", wall("2026-12-17 10:00"));
    refresh();
    listTest("NO3");
    QCOMPARE(listed(), QStringList({"CUSTA/A-1", "CUSTB/B-1", "CUSTA/A-2"}));
    // The operator double-clicks CUSTA's first row.
    auto *grid = win->DBGrid2;
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTRY_VERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(listed(), QStringList{"CUSTB/B-1"});
    const auto doneOf = [this](const char *lab, const char *test) {
        return w->value("SELECT DTTM2 FROM LabsChem WHERE LabNo = :l AND Test_code = :t", {{"l", lab}, {"t", test}})
            .toDateTime()
            .toString("yyyy-MM-dd HH:mm");
    };
    // The program's clock, as New York's wall clock.
    QCOMPARE(doneOf("A-1", "NO3"), QString("2026-12-16 10:00"));
    QCOMPARE(doneOf("A-2", "NO3"), QString("2026-12-16 10:00"));
    QCOMPARE(doneOf("A-3", "NO3"), QString("2026-12-01 08:00"));  // recorded: left alone
    QCOMPARE(doneOf("A-1", "PB"), QString());
    QCOMPARE(doneOf("B-1", "NO3"), QString());
    QVERIFY(w->messages().isEmpty());
    win->hide();
}

void TestWarning::queryPlans_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("board") << false;
    QTest::newRow("one test") << true;
}

void TestWarning::queryPlans()
{
    QFETCH(bool, list);
    pending("L-1", "CUST1", "NO3", wall("2026-12-17 09:00"));
    refresh();
    if (list) listTest("NO3");
    win->hide();
    data::QueryDataset &q = list ? *w->lab->Query_LabWarn2 : *w->lab->Query_LabWarn1;
    const QString text = testsupport::queryPlan(w->db(), q.sql(), q.params());
    QVERIFY2(text.contains("labschem_pending", Qt::CaseInsensitive), qPrintable(text));
    // The board reads the rows in the index's order, unsorted.
    if (!list)
        QVERIFY2(!text.contains("TEMP B-TREE", Qt::CaseInsensitive) && !text.contains("Sort", Qt::CaseSensitive),
                 qPrintable(text));
}

void TestWarning::screenshot()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    const char *codes[] = {"ALK", "CL", "F", "NO2", "NO3", "PB", "SO4", "TDS"};
    for (int i = 0; i < 40; ++i)
        pending(QStringLiteral("20261216-%1").arg(i + 1, 3, 10, QChar('0')), i % 3 ? "RIVER" : "HILL", codes[i % 8],
                wall("2026-12-16 09:40").addSecs(qint64(i) * i * 1700));
    w->db().exec("UPDATE LabsChem SET Test_desc = Test_code || ' analysis', Test_Order = 100");
    win->resize(1366, 768);
    refresh();
    listTest("NO3");
    QVERIFY(win->grab().save(dir + "/warning.png"));
    win->hide();
}

VELMORA_DB_TEST_MAIN(TestWarning)
#include "tst_warning.moc"
