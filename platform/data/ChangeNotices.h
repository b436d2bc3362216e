#pragma once
// Change notices: a connection learns which tables changed since its datasets
// read them, so that they read them again (Dataset::refreshIfStale).
//
// Every table carries triggers that the schema loader installs
// (installChangeNotices).
//
// On PostgreSQL each table has a stamp, a sequence, which a deferred row
// trigger raises once at the commit of each transaction that changed the
// table (a rolled-back one raises nothing). The committing session counts
// its own raises in a setting of its session, and holds a shared advisory
// lock on the stamp until its commit has ended. A connection reads every
// stamp with its own count in one statement, outside transactions only: for
// controls on screen every kPollInterval, and before a read when the event
// loop has waited since the last poll or that is kReadPollMs old. A stamp
// raised by more than the connection's own count was changed elsewhere; that
// counts once the connection has taken the stamp's lock for an instant (never
// waiting): until the commits that raised it have ended it cannot, and it
// tries again at its next poll. No row is written and nothing is sent: a
// commit costs the same with one desk or fifty, and writers never wait for
// one another on a stamp. When the connection was lost, the poll's statement
// makes it again (Db::exec) and every table counts as changed once; while it
// cannot be made, the next poll comes after a pause that doubles (kFirstRetryMs up to kMaxRetryMs).
//
// SQLite has row triggers only, and a row written per change would add a
// page to every commit. There each table has a stamp in ChangeStamp with an
// Armed flag: a change to an armed table raises its stamp and disarms it (the
// other rows of the statement, and of the next statements, write nothing).
// A connection reads PRAGMA data_version before a read (its own commits leave
// it alone); when it moved, it reads the stamps: a raised stamp is a change,
// and a disarmed table may have changed since, so it counts as changed at
// every read until it is armed again. That waits until no other connection
// has committed for kQuietMs (while changes come one after another, an arm
// would be undone by the next and count as a change everywhere), or at the
// latest kArmAtLatestMs; the arm raises the stamp for every other reader. A
// change between the disarm and the arm is read by whoever refreshes after it.
//
// Changes made on the connection itself are noted by Db::exec (the table of
// every INSERT, UPDATE and DELETE) and by Db::noteWrite.
//
// Each table has a generation, raised by every change seen (changes seen at
// one poll raise each table once). A dataset keeps the generations
// of its tables from when it read its rows; a moved one makes it stale. The
// controls that show it hear of a burst of changes once (Dataset::stale).
#include <QElapsedTimer>
#include <QHash>
#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSqlQuery;

namespace data {

class Db;

class ChangeNotices : public QObject {
    Q_OBJECT
public:
    // Made by Db::notices(); reads the stamps at once.
    explicit ChangeNotices(Db &db);
    ~ChangeNotices() override;
    ChangeNotices(const ChangeNotices &) = delete;
    ChangeNotices &operator=(const ChangeNotices &) = delete;

    // Takes in what other connections committed since the last poll: one
    // PRAGMA data_version on SQLite (and the stamps when it moved); on
    // PostgreSQL the stamps, unless they were read less than kReadPollMs ago.
    // With onlyAfterIdle the poll is skipped unless the event loop has waited
    // since the last one (a scan row by row polls once, not on every row).
    void poll(bool onlyAfterIdle = false);

    // The generation of one table (any case), and the sum over several
    // (lower-case names); both only grow.
    quint64 generation(const QString &table) const;
    quint64 generation(const QStringList &lowerTables) const;

    // A change to the table made on this connection.
    void noteWrite(const QString &table);
    // The connection was made again (Db::reconnect): what was committed while
    // it was lost is unknown, so every table counts as changed once, and its
    // own count of changes starts again.
    void sessionRenewed();

    // How often the stamps are checked for controls on screen (ms).
    static constexpr int kPollInterval = 500;
    // SQLite: a table seen disarmed is armed once no other connection has
    // committed for kQuietMs, or at the first read after kArmAtLatestMs.
    static constexpr int kQuietMs = kPollInterval;
    static constexpr int kArmAtLatestMs = 10000;
    // PostgreSQL: reads in a row (the event loop not between them) poll when
    // the stamps were read this long ago (ms).
    static constexpr int kReadPollMs = 100;
    // PostgreSQL: the pauses after a poll that failed (ms).
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 30000;
    // PostgreSQL: the stamps' names (the prefix and the table's name, cut to
    // 63 characters), and the first key of their advisory locks (the second
    // is the stamp's oid).
    static constexpr QLatin1StringView kPgStampPrefix{"velmora_changes_"};
    static constexpr int kPgStampLock = 1986;
    // PostgreSQL: the stamp of a table named as the catalogue has it, cut as
    // the trigger cuts it.
    static QString pgStampName(const QString &table);

    // While one lives, the connection's notices are polled once, at the first
    // poll: a unit of work that reads several datasets (a window showing a
    // record with its details and lookups) asks once instead of before each
    // read. What another connection commits meanwhile is taken in by the next
    // poll after the scope. Changes made on the connection itself are noted as
    // always. Scopes nest; without notices (Db::setChangeNotices) it does nothing.
    class PollOnce {
    public:
        explicit PollOnce(Db &db);
        ~PollOnce();
        PollOnce(const PollOnce &) = delete;
        PollOnce &operator=(const PollOnce &) = delete;

    private:
        QPointer<ChangeNotices> notices_;
    };

signals:
    // A table (lower-case name) changed: its generation has moved.
    void tableChanged(const QString &table);

private:
    Db &db_;
    QHash<QString, quint64> generations_;  // lower-case table name -> generation
    quint64 everyTable_ = 0;               // raised for every table at once
    // SQLite
    std::unique_ptr<QSqlQuery> versionQuery_;
    qint64 dataVersion_ = -1;
    QHash<QString, qint64> stamps_;  // as last read
    QHash<QString, QElapsedTimer> disarmed_;  // seen disarmed at the last read: since when
    QElapsedTimer quiet_;                     // since another connection's commit was last seen
    QTimer timer_;
    // PostgreSQL
    struct PgStamp {
        qint64 value = 0;  // the sequence's
        qint64 own = 0;    // this session's raises of it
    };
    QHash<QString, PgStamp> pgStamps_;  // lower-case table -> as last read
    QHash<QString, quint32> pgPending_;  // raised elsewhere, not yet counted: table -> stamp's oid
    bool pgFirst_ = true;                // the next read of the stamps is the first of the session
    QElapsedTimer pgPolled_;             // since the stamps were last read (or tried)
    int retryMs_ = 0;                    // after a poll that failed: the pause before the next
    QTimer retry_;
    bool idleSincePoll_ = true;
    int pollOnceDepth_ = 0;      // PollOnce scopes alive
    bool polledInScope_ = false;  // their one poll is done

    void raise(const QString &lowerTable);
    void readStamps(bool announce);
    QStringList arm(const QStringList &tables);
    void armWhenQuiet();
    void pollStamps();
    QString tableOfStamp(const QString &stamp) const;
    void raiseAll();
};

}  // namespace data
