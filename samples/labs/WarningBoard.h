#pragma once
// The holding-time warning board's rules. A chemistry row is pending while
// its DTTM2 (done mark) is null and its DTTM1 (deadline) lies after
// 09/01/2001. The board (kbmMemTable1) holds one row per test: Test_code,
// NextLabDue (the earliest pending deadline) and Interval01..Interval05, the
// number of pending rows whose deadline falls within each limit (null for
// none): a deadline goes to the first bucket whose limit it does not exceed,
// so overdue ones count in "Next 30 min". Limit 3 equals limit 1, so
// Interval03 stays empty.
//
// Time: DTTM1 and DTTM2 hold the laboratory's wall-clock time in `zone`.
// Every refresh reads `clock` once; limits 1 to 3 are real minutes after
// that instant (across midnight and clock changes), limit 4 is calendar
// arithmetic: the local date + 1 day (3 on a Thursday) + 120 days, at 08:30
// local. A wall-clock time at a clock change reads with the offset in force
// before the change: a repeated hour is its first passing, a skipped one
// (02:30 on the spring morning) reads as 03:30 of the new time. The board
// reads DTTM1 as its text, so the machine's own zone never moves it.
#include "platform/data/Dataset.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <array>
#include <functional>
#include <unordered_map>
#include <vector>

class TDataModule_Lab1;

class TWarningBoard : public QObject {
    Q_OBJECT
public:
    explicit TWarningBoard(TDataModule_Lab1 &lab, QObject *parent = nullptr);

    // The program's clock (an instant) and the laboratory's time zone.
    std::function<QDateTime()> clock;
    QTimeZone zone;

    // Minutes of limits 1, 2, 3 and days of limit 4.
    static constexpr int warn1 = 30, warn2 = 120, warn4 = 30, warn5 = 120;
    // Deadlines up to this one are not pending.
    static QDateTime PendingAfter();

    // The limits of the last refresh, as instants.
    struct Limits {
        QDateTime now, limit1, limit2, limit3, limit4;
    };
    const Limits &limits() const { return limits_; }

    // Reads the clock and computes the four limits.
    void ResetIntevals();
    // The bucket (1..5) of a deadline in wall-clock time.
    int Bucket(const QDateTime &deadline) const;
    // Counts one pending row into the refresh's tally; the first row of a
    // test makes its row with that deadline as NextLabDue. The refresh writes
    // the tally into the board once all rows are counted.
    void AddLab(const QString &testCode, const QDateTime &deadline);
    // Limits, an empty board, every pending row once (Query_LabWarn1, by test
    // code, then deadline).
    void Refresh();
    // The pending rows of one test in Query_LabWarn2, by deadline, then lab number.
    void ListTest(const QString &testCode);
    // The done mark: the program's clock time into DTTM2 of the customer's
    // pending rows of the test, on all its labs; a recorded done time stays.
    // Returns the number of rows marked.
    int FlagProcessing(const QString &customerCode, const QString &testCode);
    // The title of a board column: "Next 30 min", "Next 2 hrs", else the field name.
    static QString ColumnTitle(const QString &fieldName);

    // The instant a wall-clock time of the zone stands for (rule above), and
    // the wall-clock time of an instant.
    QDateTime instantOf(const QDateTime &wallClock) const;
    QDateTime wallClockOf(const QDateTime &instant) const;

    data::MemDataset *kbmMemTable1;

private:
    struct Tally {
        QString test;
        QDateTime next;
        std::array<int, 5> counts;
    };
    TDataModule_Lab1 &lab_;
    Limits limits_;
    std::vector<Tally> tally_;
    // The offset each quarter hour of wall-clock time (seconds since the epoch / 900) reads with.
    mutable std::unordered_map<qint64, int> offsets_;
    QDateTime instantOfUncached(const QDateTime &wall) const;
};
