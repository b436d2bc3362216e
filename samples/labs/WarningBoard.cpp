/*
 * Counts each test's pending chemistry rows into five deadline buckets and writes one row per test
 * into an in-memory table; it can also list one test's pending rows and mark rows done. Refresh
 * reads the clock once through ResetIntevals and fixes the limits. It then runs the grouped query
 * and passes each deadline's text through wallClockText and AddLab into tally_. Finally it writes
 * tally_ into kbmMemTable1. Deadlines are wall-clock readings in zone, and instantOf turns them
 * into instants; it caches the zone offset per quarter hour in offsets_, which ResetIntevals
 * clears. ListTest and FlagProcessing work on the lab module's Query_LabWarn2 and its connection.
 */
#include "samples/labs/WarningBoard.h"

#include "platform/data/Db.h"
#include "platform/data/Field.h"
#include "platform/data/QueryDataset.h"
#include "samples/labs/DataModule_Lab1.h"

#include <algorithm>

namespace {

const QString kTest = QStringLiteral("Test_code");
const QString kNext = QStringLiteral("NextLabDue");
// The board query and the listing share this condition, so both see the same pending rows; :after
// is bound to PendingAfter() each time.
const QString kPending = QStringLiteral("DTTM2 IS NULL AND DTTM1 > :after");

// Bucket 1 maps to Interval01 and bucket 5 to Interval05; the grid in Warning.cpp builds the same
// names.
QString intervalName(int bucket) { return QStringLiteral("Interval%1").arg(bucket, 2, 10, QLatin1Char('0')); }

// The number written by the digits of text at [from, from + count); -1 when one is no digit.
int digitsAt(const QString &text, int from, int count)
{
    // Callers keep [from, from + count) inside the text: wallClockText checks for 19 characters
    // before reading, and the fraction is padded to three characters.
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// A stored date-time's text ("yyyy-MM-dd HH:mm:ss", fractions after) as the
// wall-clock reading it is: read from the text, so that the machine's own
// zone cannot move a time its clock skipped.
QDateTime wallClockText(const QString &text)
{
    // Text shorter than "yyyy-MM-dd HH:mm:ss" gives a null QDateTime. A non-digit in any number
    // gives -1, which makes the QDate or QTime invalid and also yields null.
    if (text.size() < 19) return {};
    const QDate d(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    QTime t(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
    if (!d.isValid() || !t.isValid()) return {};
    // A fraction needs a dot at index 19 and at least one character after it. Up to three
    // characters are taken and padded on the right, so ".5" reads as 500 ms and ".123456" as 123
    // ms. A non-digit gives -1, which the ms > 0 test skips.
    if (text.size() > 20 && text.at(19) == QLatin1Char('.')) {
        const QString fraction = text.mid(20, 3).leftJustified(3, QLatin1Char('0'));
        const int ms = digitsAt(fraction, 0, 3);
        if (ms > 0) t = t.addMSecs(ms);
    }
    // The value is marked UTC only so that no local zone is applied to it; it is still a
    // wall-clock reading, which instantOf turns into an instant.
    return QDateTime(d, t, Qt::UTC);
}

}  // namespace

TWarningBoard::TWarningBoard(TDataModule_Lab1 &lab, QObject *parent)
    : QObject(parent), clock([] { return QDateTime::currentDateTime(); }), zone(QTimeZone::systemTimeZone()), lab_(lab)
{
    kbmMemTable1 = new data::MemDataset(this);
    kbmMemTable1->setObjectName(QStringLiteral("kbmMemTable1"));
    kbmMemTable1->addField({kTest, data::ColType::Text, 12});
    kbmMemTable1->addField({kNext, data::ColType::DateTime});
    for (int b = 1; b <= 5; ++b) kbmMemTable1->addField({intervalName(b), data::ColType::Integer});
    // The memory table's field labels carry the same titles as the grid columns.
    for (data::Field *f : kbmMemTable1->fields()) f->displayLabel = ColumnTitle(f->name());
    kbmMemTable1->open();
}

QDateTime TWarningBoard::PendingAfter() { return QDateTime(QDate(2001, 9, 1), QTime(0, 0), Qt::UTC); }

QString TWarningBoard::ColumnTitle(const QString &fieldName)
{
    if (fieldName == intervalName(1)) return QStringLiteral("Next 30 min");
    if (fieldName == intervalName(2)) return QStringLiteral("Next 2 hrs");
    return fieldName;
}

QDateTime TWarningBoard::instantOf(const QDateTime &wallClock) const
{
    if (!wallClock.isValid()) return {};
    // The wall-clock reading as if it were UTC; less the zone's offset it is the instant.
    const QDateTime wall(wallClock.date(), wallClock.time(), Qt::UTC);
    // Clock changes fall on a quarter hour: one look-up of the zone per quarter.
    const qint64 secs = wall.toSecsSinceEpoch();
    // The seconds are floor-divided into 900-second quarters. C++ truncates toward zero, so
    // negative values are shifted first: -1 gives -900/900 = -1, 899 gives 0 and 900 gives 1.
    const qint64 quarter = (secs >= 0 ? secs : secs - 899) / 900;
    if (const auto hit = offsets_.find(quarter); hit != offsets_.end()) return wall.addSecs(-hit->second);
    const QDateTime at = instantOfUncached(wall);
    // The cache stores the offset as wall minus instant in seconds, so a later hit in the same
    // quarter only has to subtract it.
    offsets_.emplace(quarter, int(at.secsTo(wall)));
    return at;
}

QDateTime TWarningBoard::instantOfUncached(const QDateTime &wall) const
{
    // Offsets one day before and one day after bracket a single clock change. When they are equal,
    // no change lies near, and the first candidate is the answer.
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    const QDateTime first = wall.addSecs(-before);
    if (before == after) return first;
    const QDateTime second = wall.addSecs(-after);
    const bool firstReads = zone.offsetFromUtc(first) == before;
    const bool secondReads = zone.offsetFromUtc(second) == after;
    // The second candidate wins only when the first does not read with the pre-change offset but
    // the second reads with the post-change one. Example, with offsets -5 h then -4 h and the
    // change at 02:00 local: 02:30 gives first = 07:30 UTC, which already reads -4 h, and second =
    // 06:30 UTC, which still reads -5 h. Neither condition holds, so 07:30 UTC, which is 03:30 new
    // time, stands. In a repeated hour the first candidate reads correctly and is kept.
    return secondReads && !firstReads ? second : first;
}

QDateTime TWarningBoard::wallClockOf(const QDateTime &instant) const
{
    const QDateTime local = instant.toTimeZone(zone);
    // The local reading comes back marked UTC, the same form wallClockText produces, so deadlines
    // and "now" compare as readings of the same kind.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

void TWarningBoard::ResetIntevals()
{
    offsets_.clear();  // the zone may have been set anew
    // The clock is read once, and every limit is measured from this instant.
    const QDateTime now = clock().toUTC();
    const QDate today = wallClockOf(now).date();
    limits_.now = now;
    limits_.limit1 = now.addSecs(qint64(warn1) * 60);
    limits_.limit2 = now.addSecs(qint64(warn2) * 60);
    limits_.limit3 = now.addSecs(qint64(warn4) * 60);
    // A Thursday adds 3 days and any other day 1, then warn5 days follow. On a Thursday limit 4 is
    // today + 123 days at 08:30 local, and instantOf turns that into an instant.
    const int days = today.dayOfWeek() == Qt::Thursday ? 3 : 1;
    limits_.limit4 = instantOf(QDateTime(today.addDays(days + warn5), QTime(8, 30), Qt::UTC));
}

int TWarningBoard::Bucket(const QDateTime &deadline) const
{
    const QDateTime at = instantOf(deadline);
    // A deadline goes to the first limit it does not pass, so overdue deadlines land in bucket 1
    // and anything after limit4 lands in bucket 5.
    if (at <= limits_.limit1) return 1;
    if (at <= limits_.limit2) return 2;
    if (at <= limits_.limit3) return 3;
    if (at <= limits_.limit4) return 4;
    return 5;
}

void TWarningBoard::AddLab(const QString &testCode, const QDateTime &deadline)
{
    // The rows come grouped by test: the last tally is most often the one.
    auto it = tally_.empty() || tally_.back().test != testCode
                  ? std::find_if(tally_.begin(), tally_.end(), [&](const Tally &t) { return t.test == testCode; })
                  : tally_.end() - 1;
    if (it == tally_.end()) {
        // A new test starts with zero counts and its first deadline as NextLabDue. Rows arrive
        // sorted by deadline within each test, so that first deadline is the earliest.
        tally_.push_back({testCode, deadline, {}});
        it = tally_.end() - 1;
    }
    // Bucket returns 1..5, which gives an index of 0..4.
    ++it->counts[size_t(Bucket(deadline) - 1)];
}

void TWarningBoard::Refresh()
{
    ResetIntevals();
    data::MemDataset &board = *kbmMemTable1;
    data::QueryDataset &rows = *lab_.Query_LabWarn1;
    // The query is closed first so that its SQL and parameters can be replaced.
    rows.close();
    // DTTM1 comes back as text, so wallClockText reads its digits directly rather than a value
    // converted through the machine's zone.
    rows.setSql(QStringLiteral("SELECT Test_code, CAST(DTTM1 AS VARCHAR(30)) AS Due FROM LabsChem WHERE ") + kPending
                + QStringLiteral(" ORDER BY Test_code, DTTM1"));
    rows.clearParams();
    rows.setParam(QStringLiteral("after"), PendingAfter());
    rows.open();
    // The tally is rebuilt from nothing on every refresh.
    tally_.clear();
    const int code = rows.fieldByName(kTest).index(), due = rows.fieldByName(QStringLiteral("Due")).index();
    for (int r = 0; r < rows.recordCount(); ++r)
        AddLab(rows.valueAt(r, code).toString(), wallClockText(rows.valueAt(r, due).toString()));
    // The board written once, a row per test.
    board.disableControls();
    // Controls stay disabled while the table is emptied and refilled. The catch turns them on
    // again before rethrowing, so the grid is not left frozen after a failure.
    try {
        board.emptyTable();
        for (const Tally &t : tally_) {
            board.append();
            board.fieldByName(kTest).setValue(t.test);
            board.fieldByName(kNext).setValue(t.next);
            for (int b = 0; b < 5; ++b)
                if (t.counts[size_t(b)] > 0) board.fieldByName(intervalName(b + 1)).setValue(t.counts[size_t(b)]);
            board.post();
        }
        // The cursor is left on the first test, which SpeedButton3 then lists.
        board.first();
    } catch (...) {
        board.enableControls();
        throw;
    }
    board.enableControls();
}

void TWarningBoard::ListTest(const QString &testCode)
{
    data::QueryDataset &rows = *lab_.Query_LabWarn2;
    // Query_LabWarn2 is reopened for each listing, with its rows ordered by deadline and then by
    // lab number.
    rows.close();
    rows.setSql(QStringLiteral("SELECT * FROM LabsChem WHERE Test_code = :code AND ") + kPending
                + QStringLiteral(" ORDER BY DTTM1, LabNo"));
    rows.clearParams();
    rows.setParam(QStringLiteral("code"), testCode);
    rows.setParam(QStringLiteral("after"), PendingAfter());
    rows.open();
}

int TWarningBoard::FlagProcessing(const QString &customerCode, const QString &testCode)
{
    data::Db &db = *lab_.Query_LabWarn2->db();
    // The DTTM2 IS NULL test keeps any done time already recorded. The stored time is the clock's
    // wall-clock reading in zone, the same form in which DTTM1 is read.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE LabsChem SET DTTM2 = :done WHERE Customer_code = :customer "
                                         "AND Test_code = :test AND DTTM2 IS NULL"),
                          {{QStringLiteral("done"), wallClockOf(clock())},
                           {QStringLiteral("customer"), customerCode},
                           {QStringLiteral("test"), testCode}},
                          data::Db::Rerun::Guarded);  // a second run finds no pending row to mark
    // Returns the number of rows this update marked, which is 0 when the customer has nothing
    // pending for the test.
    return q.numRowsAffected();
}
