#include "platform/data/ChangeNotices.h"
#include "platform/data/Db.h"
#include "platform/data/PqLib.h"
#include "platform/os/Os.h"

#include <QAbstractEventDispatcher>
#include <QSqlDriver>
#include <QSqlError>
#include <QSocketNotifier>
#include <QSqlQuery>

#include <poll.h>

namespace data {

QString changeNoticeChannel(const QString &schema)
{
    return (QStringLiteral("velmora_") + schema).left(63);
}

QString changeNoticeChannel(Db &db)
{
    QString schema = db.schemaName();
    if (schema.isEmpty()) schema = db.scalar(QStringLiteral("SELECT current_schema()")).toString();
    return changeNoticeChannel(schema);
}

namespace {

// LISTEN (or UNLISTEN) on the channel.
QString listenStatement(const QString &channel, bool on = true)
{
    return (on ? QStringLiteral("LISTEN \"") : QStringLiteral("UNLISTEN \"")) + channel + QLatin1Char('"');
}

}  // namespace

PGconn *connectListener(const QString &conninfo, QString channel)
{
    PGconn *conn = PQ_FN(PQconnectdb)(conninfo.toUtf8().constData());
    if (PQ_FN(PQstatus)(conn) == CONNECTION_OK && channel.isEmpty()) {
        // The schema the address leaves to the server, asked of this connection.
        PGresult *r = PQ_FN(PQexec)(conn, "SELECT current_schema()");
        if (PQ_FN(PQresultStatus)(r) == PGRES_TUPLES_OK && PQ_FN(PQntuples)(r) == 1 && !PQ_FN(PQgetisnull)(r, 0, 0))
            channel = changeNoticeChannel(QString::fromUtf8(PQ_FN(PQgetvalue)(r, 0, 0)));
        PQ_FN(PQclear)(r);
    }
    if (PQ_FN(PQstatus)(conn) == CONNECTION_OK && !channel.isEmpty()) {
        PGresult *r = PQ_FN(PQexec)(conn, listenStatement(channel).toUtf8().constData());
        const bool ok = PQ_FN(PQresultStatus)(r) == PGRES_COMMAND_OK;
        PQ_FN(PQclear)(r);
        if (ok) return conn;
    }
    os::debugOut(QStringLiteral("change notices: the listening connection: ")
                 + QString::fromUtf8(PQ_FN(PQerrorMessage)(conn)).trimmed());
    PQ_FN(PQfinish)(conn);
    return nullptr;
}

ChangeNotices::ChangeNotices(Db &db) : db_(db)
{
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { idleSincePoll_ = true; });
    if (db_.isPostgres()) {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, [this] {
            if (state_ == Listener::None && !listener_) startListener();
        });
        listen();
        return;
    }
    versionQuery_ = std::make_unique<QSqlQuery>(db_.qdb());
    versionQuery_->setForwardOnly(true);
    versionQuery_->prepare(QStringLiteral("PRAGMA data_version"));
    poll();
    readStamps(false);
    // SQLite sends nothing: controls on screen learn of changes by this poll.
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

ChangeNotices::~ChangeNotices()
{
    listenerNotifier_.reset();
    if (listener_) PQ_FN(PQfinish)(listener_);
}

namespace {

PGconn *pgHandle(Db &db)
{
    const QVariant h = db.qdb().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)) return nullptr;
    return *static_cast<PGconn *const *>(h.data());
}

}  // namespace

// PostgreSQL: a connection of its own listens, so that the program's own
// commits cost it no notification to read; the notifications name the
// sending backend, and those of this connection are left out (noted when made).
void ChangeNotices::listen()
{
    try {
        channel_ = changeNoticeChannel(db_);
    } catch (const DbError &e) {
        os::debugOut(QStringLiteral("change notices: ") + e.message());
        return;
    }
    sessionRenewed();
    // Made with the connection (DbOpening), listening since before anything was read.
    if ((listener_ = db_.takeReadyListener())) {
        state_ = Listener::Up;
        PQ_FN(PQsetnonblocking)(listener_, 1);
        watchListener(false);
        advanceListener();
        return;
    }
    // Inside the caller's transaction a LISTEN would wait for its commit: the
    // listener's arrival then counts every table as changed instead.
    if (db_.transactionDepth() == 0) listenOnMain(true);
    startListener();
}

void ChangeNotices::startListener()
{
    // The operator's own name, so that the census counts it with the main connection.
    listener_ = PQ_FN(PQconnectStart)(db_.pgConnectionInfo().toUtf8().constData());
    if (!listener_ || PQ_FN(PQstatus)(listener_) == CONNECTION_BAD) {
        listenerFailed();
        return;
    }
    state_ = Listener::Connecting;
    watchListener(true);
}

// Follows the listener's socket: written to while connecting, read from after.
void ChangeNotices::watchListener(bool forWrite)
{
    const int socket = listener_ ? PQ_FN(PQsocket)(listener_) : -1;
    const auto type = forWrite ? QSocketNotifier::Write : QSocketNotifier::Read;
    if (socket < 0) {
        listenerNotifier_.reset();
        return;
    }
    if (listenerNotifier_ && listenerNotifier_->socket() == socket && listenerNotifier_->type() == type) return;
    listenerNotifier_ = std::make_unique<QSocketNotifier>(socket, type);
    connect(listenerNotifier_.get(), &QSocketNotifier::activated, this, [this] { advanceListener(); });
}

// One step of the listener that does not wait: connecting, subscribing, and
// then taking in what arrived.
void ChangeNotices::advanceListener()
{
    if (!listener_) return;
    if (state_ == Listener::Connecting) {
        // libpq's next step only once the socket is ready for it.
        pollfd ready{PQ_FN(PQsocket)(listener_), short(listenerNotifier_ && listenerNotifier_->type() == QSocketNotifier::Write ? POLLOUT : POLLIN), 0};
        if (ready.fd >= 0 && ::poll(&ready, 1, 0) == 0) return;
        switch (PQ_FN(PQconnectPoll)(listener_)) {
        case PGRES_POLLING_FAILED:
            listenerFailed();
            return;
        case PGRES_POLLING_WRITING:
            watchListener(true);
            return;
        case PGRES_POLLING_READING:
            watchListener(false);
            return;
        default:
            break;
        }
        if (PQ_FN(PQsetnonblocking)(listener_, 1) != 0 || !PQ_FN(PQsendQuery)(listener_, listenStatement(channel_).toUtf8().constData())) {
            listenerFailed();
            return;
        }
        state_ = Listener::Subscribing;
        watchListener(false);
        PQ_FN(PQflush)(listener_);
        return;
    }
    if (!PQ_FN(PQconsumeInput)(listener_) || PQ_FN(PQstatus)(listener_) == CONNECTION_BAD) {
        listenerFailed();
        return;
    }
    if (state_ == Listener::Subscribing) {
        if (PQ_FN(PQisBusy)(listener_)) return;
        bool ok = true;
        while (PGresult *r = PQ_FN(PQgetResult)(listener_)) {
            ok = ok && PQ_FN(PQresultStatus)(r) == PGRES_COMMAND_OK;
            PQ_FN(PQclear)(r);
        }
        if (!ok) {
            listenerFailed();
            return;
        }
        state_ = Listener::Up;
        retryMs_ = 0;
        // What the main connection heard meanwhile is taken in first; what it
        // hears until its UNLISTEN comes twice, and counts once. Back after a
        // loss, every table counts as changed once.
        const bool gap = std::exchange(listenerLost_, false) || !mainListens_;
        if (mainListens_) listenOnMain(false);
        if (gap) raiseAll();
    }
    takeNotifications(listener_);
}

void ChangeNotices::listenerFailed()
{
    const QString why = listener_ ? QString::fromUtf8(PQ_FN(PQerrorMessage)(listener_)) : QStringLiteral("out of memory");
    os::debugOut(QStringLiteral("change notices: the listening connection: ") + why.trimmed());
    listenerNotifier_.reset();
    if (listener_) PQ_FN(PQfinish)(listener_);
    listener_ = nullptr;
    state_ = Listener::None;
    listenerLost_ = true;
    retryMs_ = retryMs_ == 0 ? kFirstRetryMs : qMin(retryMs_ * 2, kMaxRetryMs);
    retry_.start(retryMs_);
    // The main connection listens from now on; what came meanwhile is unknown.
    if (!mainListens_ && db_.transactionDepth() == 0 && listenOnMain(true)) raiseAll();
}

// LISTEN or UNLISTEN on the main connection, outside a transaction only;
// after UNLISTEN what had arrived is taken in.
bool ChangeNotices::listenOnMain(bool on)
{
    if (db_.transactionDepth() > 0 || channel_.isEmpty()) return false;
    try {
        db_.exec(listenStatement(channel_, on)).finish();
    } catch (const DbError &e) {
        os::debugOut(QStringLiteral("change notices: ") + e.message());
        return false;
    }
    if (!on) takeNotifications(pgHandle(db_));
    mainListens_ = on;
    return true;
}

// What arrived together counts once per table.
void ChangeNotices::takeNotifications(PGconn *conn)
{
    if (!conn) return;
    QStringList tables;
    while (PGnotify *n = PQ_FN(PQnotifies)(conn)) {
        const QString table = received(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
        if (!table.isEmpty() && !tables.contains(table)) tables << table;
        PQ_FN(PQfreemem)(n);
    }
    for (const QString &table : std::as_const(tables)) raise(table);
}

// Every table counts as changed once: datasets read again at their next read.
void ChangeNotices::raiseAll()
{
    ++everyTable_;
    QStringList tables;
    try {
        tables = db_.tables();
    } catch (const DbError &) {
    }
    for (const QString &t : std::as_const(tables)) emit tableChanged(t.toLower());
}

void ChangeNotices::sessionRenewed()
{
    if (!db_.isPostgres()) return;
    if (PGconn *conn = pgHandle(db_)) ownBackend_ = QString::number(PQ_FN(PQbackendPID)(conn));
    // A LISTEN of the lost session is gone with it.
    if (mainListens_) {
        mainListens_ = false;
        if (listenOnMain(true)) raiseAll();
    }
}

// Takes in what has arrived, without waiting: the event loop delivers it too,
// but a read must not wait for the loop.
void ChangeNotices::drain()
{
    advanceListener();
    if (db_.transactionDepth() == 0) {
        if (state_ == Listener::Up && mainListens_)
            listenOnMain(false);  // it came up inside a transaction
        else if (state_ == Listener::None && !mainListens_ && listenOnMain(true))
            raiseAll();  // it failed inside one
    }
    if (!mainListens_) return;
    PGconn *conn = pgHandle(db_);
    if (conn && PQ_FN(PQconsumeInput)(conn)) takeNotifications(conn);
}

ChangeNotices::PollOnce::PollOnce(Db &db) : notices_(db.notices())
{
    if (notices_) ++notices_->pollOnceDepth_;
}

ChangeNotices::PollOnce::~PollOnce()
{
    if (notices_ && --notices_->pollOnceDepth_ == 0) notices_->polledInScope_ = false;
}

void ChangeNotices::poll(bool onlyAfterIdle)
{
    if (onlyAfterIdle && !idleSincePoll_ && QAbstractEventDispatcher::instance()) return;
    if (pollOnceDepth_ > 0) {
        if (polledInScope_) return;
        polledInScope_ = true;
    }
    idleSincePoll_ = false;
    if (!db_.isOpen()) return;
    if (db_.isPostgres()) {
        drain();
        return;
    }
    if (!versionQuery_->exec()) return;  // the statement that reads will report the failure
    const qint64 version = versionQuery_->next() ? versionQuery_->value(0).toLongLong() : -1;
    versionQuery_->finish();
    if (version == dataVersion_) {
        if (!disarmed_.isEmpty() && quiet_.isValid() && quiet_.hasExpired(kQuietMs)) armWhenQuiet();
        return;
    }
    const bool first = dataVersion_ < 0;
    dataVersion_ = version;
    quiet_.start();
    if (!first) readStamps(true);
}

void ChangeNotices::readStamps(bool announce)
{
    QStringList moved, disarmed, due;
    try {
        QSqlQuery q = db_.exec(QStringLiteral("SELECT TableName, Stamp, Armed FROM ChangeStamp"));
        while (q.next()) {
            const QString table = q.value(0).toString().toLower();
            const qint64 stamp = q.value(1).toLongLong();
            auto it = stamps_.find(table);
            if (it == stamps_.end()) {
                stamps_.insert(table, stamp);
                moved << table;
            } else if (it.value() != stamp) {
                it.value() = stamp;
                moved << table;
            }
            if (q.value(2).toInt() == 0) disarmed << table;
        }
    } catch (const DbError &e) {
        // A database made without change notices: only this program's own changes are seen.
        os::debugOut(QStringLiteral("change notices: ") + e.message());
        return;
    }
    QHash<QString, QElapsedTimer> seen;
    for (const QString &table : std::as_const(disarmed)) {
        QElapsedTimer since = disarmed_.value(table);
        if (!since.isValid()) since.start();
        if (since.hasExpired(kArmAtLatestMs)) due << table;
        seen.insert(table, since);
    }
    disarmed_ = std::move(seen);
    if (!due.isEmpty()) arm(due);
    if (!announce) return;
    // A disarmed table may have changed without raising its stamp.
    for (const QString &table : disarmed)
        if (!moved.contains(table)) moved << table;
    for (const QString &table : moved) raise(table);
}

// Arms the tables again (raising their stamps, which tells the other readers
// that saw them disarmed), so that the next change to each raises its stamp;
// returns those it armed. Never inside the caller's transaction and never
// waiting for a lock: a table that stays disarmed counts as changed at every
// commit seen, until it is armed. Only the tables named: one that another
// connection disarmed since the stamps were read is left to the next read.
QStringList ChangeNotices::arm(const QStringList &tables)
{
    QStringList armed;
    if (db_.transactionDepth() > 0 || tables.isEmpty()) return armed;
    QSqlQuery q(db_.qdb());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout")) || !q.next()) return armed;
    const int wait = q.value(0).toInt();
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    QStringList marks;
    for (qsizetype i = 0; i < tables.size(); ++i) marks << QStringLiteral(":t%1").arg(i);
    if (q.prepare(QStringLiteral("UPDATE ChangeStamp SET Stamp = Stamp + 1, Armed = 1 WHERE Armed = 0 "
                                 "AND TableName IN (%1) RETURNING TableName, Stamp")
                      .arg(marks.join(QLatin1String(", "))))) {
        for (qsizetype i = 0; i < tables.size(); ++i) q.bindValue(marks.at(i), tables.at(i));
        if (q.exec())
            while (q.next()) {
                const QString table = q.value(0).toString().toLower();
                stamps_.insert(table, q.value(1).toLongLong());
                disarmed_.remove(table);
                armed << table;
            }
    }
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait));
    return armed;
}

// No other connection has committed since the stamps were read, a while ago:
// the tables then seen disarmed are armed now (while changes come one after
// another, each arm would only be undone by the next change, and would count
// as a change everywhere). They counted as changed at that read; a commit of
// another connection between the check and the arm may have changed them
// unseen, and then they count as changed again.
void ChangeNotices::armWhenQuiet()
{
    const QStringList armed = arm(disarmed_.keys());
    if (armed.isEmpty() || !versionQuery_->exec()) return;
    const qint64 version = versionQuery_->next() ? versionQuery_->value(0).toLongLong() : -1;
    versionQuery_->finish();
    if (version == dataVersion_) return;
    for (const QString &table : armed) raise(table);
}

QString ChangeNotices::received(const QString &name, const QString &payload) const
{
    // The payload is "<table>:<backend>"; this connection's own changes were noted when made.
    const qsizetype colon = payload.lastIndexOf(QLatin1Char(':'));
    if (name != channel_ || colon <= 0 || QStringView(payload).mid(colon + 1) == ownBackend_) return {};
    return payload.left(colon).toLower();
}

void ChangeNotices::raise(const QString &lowerTable)
{
    ++generations_[lowerTable];
    emit tableChanged(lowerTable);
}

quint64 ChangeNotices::generation(const QString &table) const
{
    return generations_.value(table.toLower()) + everyTable_;
}

quint64 ChangeNotices::generation(const QStringList &lowerTables) const
{
    quint64 sum = everyTable_ * quint64(lowerTables.size());
    for (const QString &t : lowerTables) sum += generations_.value(t);
    return sum;
}

void ChangeNotices::noteWrite(const QString &table)
{
    raise(table.toLower());
}

}  // namespace data
