#pragma once
// Who is running: each running program holds one small file in a shared folder,
// named uniquely and holding its user's name, with an exclusive flock on it for
// as long as it is present. Anyone can list the names of the files still locked;
// a file whose lock is free was left by a program that ended without leaving
// (killed, crashed) and is removed by the next look. Nothing here ever waits
// for a lock.
#include <QString>
#include <QStringList>

namespace os {

class PresenceRegistry {
public:
    PresenceRegistry() = default;
    ~PresenceRegistry();
    PresenceRegistry(const PresenceRegistry &) = delete;
    PresenceRegistry &operator=(const PresenceRegistry &) = delete;

    // Creates folder when missing and a new file in it holding userName, locked
    // until leave() or destruction. A registry that is present leaves first.
    // On failure returns false and, when error is given, sets it to the reason.
    bool join(const QString &folder, const QString &userName, QString *error = nullptr);
    // Removes the file and releases the lock; nothing when not present.
    void leave();
    bool present() const { return fd_ >= 0; }
    QString filePath() const { return path_; }

    // The user names of the files in folder whose lock is held, this process's
    // own included, in the order they joined. Files whose lock is free are
    // removed. A missing folder means nobody is present. When the folder cannot
    // be read, returns an empty list and sets ok to false.
    static QStringList others(const QString &folder, bool *ok = nullptr);

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace os
