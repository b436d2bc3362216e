#pragma once
// A lock that a program holds across transactions and dialogs until it lets
// it go, so that programs doing the same work take turns; a program that
// ends, killed too, loses its lock with it.
//
//   data::SessionLock turn(db, QStringLiteral("BillingRun"));  // waits, else DbError Locked
//
// PostgreSQL: a session advisory lock on the key's hash, on the connection
// given (a lost connection takes it along). SQLite: a lock file beside the
// database file, per key (a dead holder's file counts as stale).
#include "platform/data/Db.h"

#include <QString>
#include <memory>

class QLockFile;

namespace data {

class SessionLock {
public:
    // Waits up to waitMs for the lock; throws DbError Locked after that.
    SessionLock(Db &db, const QString &key, int waitMs = kLockTimeoutMs);
    ~SessionLock();
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;

private:
    Db &db_;
    QString key_;
    std::unique_ptr<QLockFile> file_;
};

}  // namespace data
