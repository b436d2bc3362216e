#pragma once
// One running instance per user: a lock file says who runs, a local server
// receives the notice of a second start. Both live in a folder only the user
// can enter: $XDG_RUNTIME_DIR when it is the user's own and private, else
// <temporary folder>/velmora-<uid>, made with mode 0700 and used only when it
// is the user's own; without such a folder the rule is not kept.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace os {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening for notices; returns true.
    // When another live instance holds the lock, sends it a notice and returns false.
    // A lock left by a process that is no longer running is removed and taken.
    // When the lock file cannot be made at all (no folder, no rights) the
    // rule cannot be kept: this returns true without holding the lock.
    bool tryLock();

    bool holdsLock() const;
    QString lockFilePath() const { return lockPath_; }
    QString serverName() const { return serverName_; }

signals:
    // Another instance was started and ended itself.
    void notified();

private:
    void startServer();
    void sendNotice();
    void readNotice(int caller, QSocketNotifier *reading);

    QString name_;
    QString lockPath_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;                       // the listening socket
    QSocketNotifier *listening_ = nullptr;
    QHash<int, QByteArray> callers_;        // connected callers: what each sent so far
};

}  // namespace os
