#include "platform/data/ChangeNotices.h"
#include "platform/data/Db.h"
#include "platform/os/Os.h"

#include <QAbstractEventDispatcher>
#include <QSet>
#include <QSqlQuery>

namespace data {

ChangeNotices::ChangeNotices(Db &db) : db_(db)
{
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { idleSincePoll_ = true; });
    // Controls on screen learn of changes by this poll; reads poll as well.
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    if (db_.isPostgres()) {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, [this] { pollStamps(); });
        pollStamps();
        timer_.start();
        return;
    }
    versionQuery_ = std::make_unique<QSqlQuery>(db_.qdb());
    versionQuery_->setForwardOnly(true);
    versionQuery_->prepare(QStringLiteral("PRAGMA data_version"));
    poll();
    readStamps(false);
    timer_.start();
}

ChangeNotices::~ChangeNotices() = default;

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
    pgStamps_.clear();
    pgPending_.clear();
    pgFirst_ = true;
    raiseAll();
}

// PostgreSQL: reads the stamps and this session's own counts of them; a
// stamp raised elsewhere counts once the commits that raised it have ended
// (their shared lock on it is gone).
void ChangeNotices::pollStamps()
{
    if (db_.transactionDepth() > 0 || !db_.isOpen()) return;
    retry_.stop();
    pgPolled_.start();
    QStringList raised;
    try {
        QSqlQuery q = db_.execPrepared(QStringLiteral(
            "SELECT s.relname, s.oid, pg_sequence_last_value(s.oid), current_setting('velmora.' || s.relname, true) "
            "FROM pg_class s WHERE s.relname LIKE 'velmora\\_changes\\_%' "
            "AND s.relnamespace = to_regnamespace(current_schema())::oid AND s.relkind = 'S'"), {});
        const bool first = std::exchange(pgFirst_, false);
        while (q.next()) {
            const QString table = tableOfStamp(q.value(0).toString());
            if (table.isEmpty()) continue;
            const PgStamp now{q.value(2).toLongLong(), q.value(3).toLongLong()};
            auto it = pgStamps_.find(table);
            // Raised by more (or less: made anew) than this session's own count.
            const bool elsewhere = it == pgStamps_.end() ? !first : now.value - it->value != now.own - it->own;
            pgStamps_.insert(table, now);
            if (elsewhere) pgPending_.insert(table, q.value(1).toUInt());
        }
        q.finish();
        if (!pgPending_.isEmpty()) {
            QStringList oids;
            for (const quint32 oid : std::as_const(pgPending_)) oids << QString::number(oid);
            QSqlQuery locks = db_.exec(QStringLiteral("SELECT s, pg_try_advisory_xact_lock(%1, s::int) "
                                                      "FROM unnest(CAST(:oids AS oid[])) AS s")
                                           .arg(kPgStampLock),
                                       {{QStringLiteral("oids"), QLatin1Char('{') + oids.join(QLatin1Char(',')) + QLatin1Char('}')}});
            QSet<quint32> ended;
            while (locks.next())
                if (locks.value(1).toBool()) ended.insert(locks.value(0).toUInt());
            for (auto it = pgPending_.begin(); it != pgPending_.end();) {
                if (ended.contains(it.value())) {
                    raised << it.key();
                    it = pgPending_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        retryMs_ = 0;
    } catch (const DbError &e) {
        os::debugOut(QStringLiteral("change notices: ") + e.message());
        retryMs_ = retryMs_ == 0 ? kFirstRetryMs : qMin(retryMs_ * 2, kMaxRetryMs);
        retry_.start(retryMs_);
    }
    for (const QString &table : std::as_const(raised)) raise(table);
}

QString ChangeNotices::pgStampName(const QString &table)
{
    return (kPgStampPrefix + table).left(63);
}

// The table (lower-case) of a stamp: its name after the prefix, or, cut to
// 63 characters, the table whose stamp it is; empty for none.
QString ChangeNotices::tableOfStamp(const QString &stamp) const
{
    if (!stamp.startsWith(kPgStampPrefix)) return {};
    if (stamp.size() < 63) return stamp.mid(kPgStampPrefix.size()).toLower();
    QStringList tables;
    try {
        tables = db_.tables();
    } catch (const DbError &) {
    }
    for (const QString &t : std::as_const(tables))
        if (pgStampName(t) == stamp) return t.toLower();
    return {};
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
    const bool afterIdle = std::exchange(idleSincePoll_, false);
    if (!db_.isOpen()) return;
    if (db_.isPostgres()) {
        // Reads one after another ask the server at most every kReadPollMs; after
        // a failed poll they wait for its pause as well.
        const bool due = retryMs_ > 0 ? pgPolled_.hasExpired(retryMs_)
                                      : afterIdle || !pgPolled_.isValid() || pgPolled_.hasExpired(kReadPollMs);
        if (due) pollStamps();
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
