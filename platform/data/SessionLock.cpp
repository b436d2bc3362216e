/*
 * Holds a named lock for the lifetime of a SessionLock object. On PostgreSQL it takes a session
 * advisory lock on the key's hash, waiting under a temporary lock timeout. On other engines it
 * takes a QLockFile beside the database file. The destructor releases whichever one was taken.
 */
#include "platform/data/SessionLock.h"

#include <QFileInfo>
#include <QLockFile>

namespace data {

namespace {

DbError busy(const QString &key)
{
    return DbError(ErrorKind::Locked, QStringLiteral("Another program holds the lock %1.").arg(key));
}

}  // namespace

SessionLock::SessionLock(Db &db, const QString &key, int waitMs) : db_(db), key_(key)
{
    if (db.isPostgres()) {
        const int was = db.lockTimeout();
        // The connection's lock timeout becomes waitMs for this one call and is restored on both
        // the success and the error path, so later statements keep their own timeout.
        db.setLockTimeout(waitMs);
        try {
            db.scalar(QStringLiteral("SELECT pg_advisory_lock(hashtextextended(:key, 0))"), {{QStringLiteral("key"), key}});
        } catch (const DbError &e) {
            db.setLockTimeout(was);
            // A wait that runs out arrives as ErrorKind::Locked and is rethrown as the busy
            // message naming the key; other errors pass on unchanged.
            if (e.kind() == ErrorKind::Locked) throw busy(key);
            throw;
        }
        db.setLockTimeout(was);
        return;
    }
    const QString file = parseDataSetting(db.dataSetting()).path;
    // Keys are lower-cased, so "BillingRun" and "billingrun" share one file:
    // "/x/db.sqlite.billingrun.lock" for "/x/db.sqlite".
    file_ = std::make_unique<QLockFile>(file + QLatin1Char('.') + key.toLower() + QStringLiteral(".lock"));
    file_->setStaleLockTime(0);  // a holder alive keeps it however long it takes
    if (!file_->tryLock(waitMs)) {
        // LockFailedError means another holder has the lock; any other error means the file itself
        // could not be made.
        const bool locked = file_->error() == QLockFile::LockFailedError;
        file_.reset();
        if (locked) throw busy(key);
        throw DbError(ErrorKind::Other, QStringLiteral("The lock file beside %1 cannot be made.").arg(QFileInfo(file).fileName()));
    }
}

SessionLock::~SessionLock()
{
    // file_ is set only on the lock-file path, so its presence chooses how to release.
    if (file_) {
        file_->unlock();
        return;
    }
    // Errors are swallowed so the destructor never throws.
    try {
        // A connection lost meanwhile took the lock along.
        if (db_.isOpen())
            db_.scalar(QStringLiteral("SELECT pg_advisory_unlock(hashtextextended(:key, 0))"), {{QStringLiteral("key"), key_}});
    } catch (const DbError &) {
    }
}

}  // namespace data
