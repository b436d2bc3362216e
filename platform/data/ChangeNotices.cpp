#include "platform/data/ChangeNotices.h"
#include "platform/data/Db.h"
#include "platform/os/Os.h"

#include <QAbstractEventDispatcher>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace data {

QString changeNoticeChannel(const QString &schema)
{
    return (QStringLiteral("velmora_") + schema).left(63);
}

ChangeNotices::ChangeNotices(Db &db) : db_(db)
{
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { idleSincePoll_ = true; });
    if (db_.isPostgres()) {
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

ChangeNotices::~ChangeNotices() = default;

// PostgreSQL: a connection of its own listens, so that the program's own
// commits cost it no notification to read; the notifications name the
// sending backend, and those of this connection are left out (noted when made).
void ChangeNotices::listen()
{
    try {
        QString schema = db_.schemaName();
        if (schema.isEmpty()) schema = db_.scalar(QStringLiteral("SELECT current_schema()")).toString();
        channel_ = changeNoticeChannel(schema);
        sessionRenewed();
        // The operator's own name, so that the census counts it with the main connection.
        listener_ = Db::open(db_.dataSetting(), db_.applicationName());
    } catch (const DbError &e) {
        os::debugOut(QStringLiteral("change notices: no listening connection: ") + e.message());
        listener_.reset();
        return;
    }
    QSqlDriver *driver = listener_->qdb().driver();
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &payload) {
                received(name, payload.toString());
            });
    if (!driver->subscribeToNotification(channel_)) {
        os::debugOut(QStringLiteral("change notices: cannot listen on %1: %2").arg(channel_, driver->lastError().text()));
        listener_.reset();
    }
}

void ChangeNotices::sessionRenewed()
{
    if (!db_.isPostgres()) return;
    try {
        ownBackend_ = db_.scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    } catch (const DbError &e) {
        os::debugOut(QStringLiteral("change notices: ") + e.message());  // the next statement reports it
    }
}

// Takes in what has arrived on the listening connection: the event loop
// delivers it too, but a read must not wait for the loop.
void ChangeNotices::drain()
{
    if (!listener_ || !listener_->isOpen()) return;
    const QVariant h = listener_->qdb().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)) return;
    PGconn *conn = *static_cast<PGconn *const *>(h.data());
    if (!conn || !PQconsumeInput(conn)) return;
    while (PGnotify *n = PQnotifies(conn)) {
        received(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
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
    if (version == dataVersion_) return;
    const bool first = dataVersion_ < 0;
    dataVersion_ = version;
    if (!first) readStamps(true);
}

void ChangeNotices::readStamps(bool announce)
{
    QStringList moved, disarmed;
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
    if (!disarmed.isEmpty()) arm();
    if (!announce) return;
    // A disarmed table may have changed without raising its stamp.
    for (const QString &table : disarmed)
        if (!moved.contains(table)) moved << table;
    for (const QString &table : moved) raise(table);
}

// Arms the disarmed tables again (raising their stamps, which tells the other
// readers), so that the next change to each raises its stamp. Never inside the
// caller's transaction and never waiting for a lock: a table that stays
// disarmed counts as changed at every commit seen, until it is armed.
void ChangeNotices::arm()
{
    if (db_.transactionDepth() > 0) return;
    QSqlQuery q(db_.qdb());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout")) || !q.next()) return;
    const int wait = q.value(0).toInt();
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    if (q.exec(QStringLiteral("UPDATE ChangeStamp SET Stamp = Stamp + 1, Armed = 1 WHERE Armed = 0 "
                              "RETURNING TableName, Stamp"))) {
        while (q.next()) stamps_.insert(q.value(0).toString().toLower(), q.value(1).toLongLong());
    }
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait));
}

void ChangeNotices::received(const QString &name, const QString &payload)
{
    // The payload is "<table>:<backend>"; this connection's own changes were noted when made.
    const qsizetype colon = payload.lastIndexOf(QLatin1Char(':'));
    if (name != channel_ || colon <= 0 || QStringView(payload).mid(colon + 1) == ownBackend_) return;
    raise(payload.left(colon).toLower());
}

void ChangeNotices::raise(const QString &lowerTable)
{
    ++generations_[lowerTable];
    emit tableChanged(lowerTable);
}

quint64 ChangeNotices::generation(const QString &table) const
{
    return generations_.value(table.toLower());
}

quint64 ChangeNotices::generation(const QStringList &lowerTables) const
{
    quint64 sum = 0;
    for (const QString &t : lowerTables) sum += generations_.value(t);
    return sum;
}

void ChangeNotices::noteWrite(const QString &table)
{
    raise(table.toLower());
}

}  // namespace data
