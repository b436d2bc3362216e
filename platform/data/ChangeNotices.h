#pragma once
// Change notices: a connection learns which tables changed since its datasets
// read them, so that they read them again (Dataset::refreshIfStale).
//
// Every table carries triggers that the schema loader installs
// (installChangeNotices). On PostgreSQL a statement-level trigger sends a
// NOTIFY on the schema's channel naming the table and the sending backend
// (delivered at commit, dropped on rollback, once per transaction and table).
// A second connection of the program listens and hands them over as they
// arrive (and before each read); the main connection does not listen, so its
// own commits bring it nothing to read. No row is written, so writers never
// wait for one another on a stamp.
//
// The second connection is made without waiting: the start of the program
// goes on meanwhile. Until it listens, the main connection listens (its own
// notices are left out by their backend), so nothing committed elsewhere in
// between is missed; when it cannot be made or is lost (a server restart, its
// backend ended), the main connection listens again, every table counts as
// changed once, and the listener is made again after a pause that doubles
// with each failure (kFirstRetryMs up to kMaxRetryMs); once it is back, every
// table counts as changed once more.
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
// Each table has a generation, raised by every change seen (notifications
// taken in together raise each table once). A dataset keeps the generations
// of its tables from when it read its rows; a moved one makes it stale. The
// controls that show it hear of a burst of changes once (Dataset::stale).
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSqlQuery;
class QSocketNotifier;
struct pg_conn;

namespace data {

class Db;

class ChangeNotices : public QObject {
    Q_OBJECT
public:
    // Made by Db::notices(); starts listening at once.
    explicit ChangeNotices(Db &db);
    ~ChangeNotices() override;
    ChangeNotices(const ChangeNotices &) = delete;
    ChangeNotices &operator=(const ChangeNotices &) = delete;

    // Takes in what other connections committed since the last poll: one
    // PRAGMA data_version on SQLite (and the stamps when it moved); on
    // PostgreSQL the driver hands over the notifications that have arrived.
    // With onlyAfterIdle the poll is skipped unless the event loop has waited
    // since the last one (a scan row by row polls once, not on every row).
    void poll(bool onlyAfterIdle = false);

    // The generation of one table (any case), and the sum over several
    // (lower-case names); both only grow.
    quint64 generation(const QString &table) const;
    quint64 generation(const QStringList &lowerTables) const;

    // A change to the table made on this connection.
    void noteWrite(const QString &table);
    // The connection was made again (Db::reconnect): its own changes now come
    // from another backend.
    void sessionRenewed();

    // SQLite: how often the stamps are checked for controls on screen (ms).
    static constexpr int kPollInterval = 500;
    // SQLite: a table seen disarmed is armed once no other connection has
    // committed for kQuietMs, or at the first read after kArmAtLatestMs.
    static constexpr int kQuietMs = kPollInterval;
    static constexpr int kArmAtLatestMs = 10000;
    // PostgreSQL: the pauses before the listener is made again (ms).
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 30000;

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
    enum class Listener { None, Connecting, Subscribing, Up };
    Listener state_ = Listener::None;
    pg_conn *listener_ = nullptr;
    std::unique_ptr<QSocketNotifier> listenerNotifier_;
    bool mainListens_ = false;  // until the listener is up (or when it failed)
    bool listenerLost_ = false;  // failed since it was last up: its return counts every table changed
    int retryMs_ = 0;            // the pause before the next attempt
    QTimer retry_;
    QString channel_;
    QString ownBackend_;  // the main connection's backend process
    bool idleSincePoll_ = true;
    int pollOnceDepth_ = 0;      // PollOnce scopes alive
    bool polledInScope_ = false;  // their one poll is done

    void raise(const QString &lowerTable);
    void readStamps(bool announce);
    QStringList arm(const QStringList &tables);
    void armWhenQuiet();
    void listen();
    void startListener();
    void drain();
    void advanceListener();
    void watchListener(bool forWrite);
    void listenerFailed();
    bool listenOnMain(bool on);
    void takeNotifications(pg_conn *conn);
    void raiseAll();
    // The table a notification names; "" for one of another channel or of this connection.
    QString received(const QString &name, const QString &payload) const;
};

// The NOTIFY channel of a PostgreSQL schema.
QString changeNoticeChannel(const QString &schema);
// The channel of the connection's schema (its search path's first schema
// when the setting names none); throws DbError.
QString changeNoticeChannel(Db &db);
// The libpq connection string of the connection Db::open makes from a
// PostgreSQL setting (Db::pgConnectionInfo), and its schema (empty: the
// server's default), before it is opened; empty on SQLite. Throws DbError as
// open() does for a setting that cannot be used.
QString pgConnectionInfoFor(const QString &dataSetting, const QString &applicationName, QString *schema = nullptr);
// PostgreSQL: a connection made from conninfo that listens on channel (empty:
// that of the schema the server gives it), made waiting (a thread of its own:
// DbOpening); nullptr when it cannot be made.
pg_conn *connectListener(const QString &conninfo, QString channel);

}  // namespace data
