#include "platform/os/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

constexpr int kNoticeTimeoutMs = 1000;

// A folder only this user can enter: owned by the effective user, a real
// folder (no link), no rights for group or others.
bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user's runtime folder when it is private to the user; else a folder of
// the user's own in the temporary folder, made with mode 0700. A folder of
// that name that someone else made (or opened up) is not used: nobody but the
// user may plant a lock that would make the program end at its start.
QString lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/velmora-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return isPrivateFolder(own) ? own : QString();
}

QString fileSafe(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool plain = c.unicode() < 128
                           && (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
                               || c == QLatin1Char('_'));
        safe += plain ? c : QLatin1Char('_');
    }
    return safe;
}

}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), name_(name)
{
    const QString folder = lockFolder();
    if (folder.isEmpty()) return;  // tryLock runs without the rule
    const QString base = QStringLiteral("%1/%2-%3").arg(folder, fileSafe(name), QString::number(::geteuid()));
    lockPath_ = base + QStringLiteral(".lock");
    serverName_ = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::holdsLock() const
{
    return lock_ && lock_->isLocked();
}

bool SingleInstance::tryLock()
{
    if (holdsLock())
        return true;
    if (lockPath_.isEmpty()) {
        qWarning("No private folder for the single-instance lock (the temporary folder's velmora-%u is "
                 "not the user's own); running without it", unsigned(::geteuid()));
        return true;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // No age limit: a live holder keeps its lock however long it runs; a lock
    // whose process has died is recognised as stale and removed by tryLock.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        startServer();
        return true;
    }
    if (lock_->error() == QLockFile::LockFailedError) {
        sendNotice();
        return false;
    }
    qWarning("Single-instance lock %s cannot be created; running without it",
             qPrintable(QDir::toNativeSeparators(lockPath_)));
    return true;
}

void SingleInstance::startServer()
{
    // A holder that crashed leaves its socket behind; the lock is ours, so is the name.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The notice is the name; one notice per connection.
            auto received = std::make_shared<QByteArray>();
            auto told = std::make_shared<bool>(false);
            auto readNotice = [this, socket, received, told] {
                const QByteArray data = socket->readAll();
                if (*told)
                    return;
                const QByteArray notice = name_.toUtf8();
                received->append(data);
                if (received->size() >= notice.size()) {
                    *told = true;
                    if (received->startsWith(notice))
                        emit notified();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, readNotice);
            if (socket->bytesAvailable() > 0)
                readNotice();
        }
    });
    if (!server_->listen(serverName_))
        qWarning("Single-instance notices cannot be received: %s", qPrintable(server_->errorString()));
}

void SingleInstance::sendNotice()
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kNoticeTimeoutMs))
        return;  // the holder has not started listening yet, or is gone: nothing to tell
    socket.write(name_.toUtf8());
    socket.waitForBytesWritten(kNoticeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kNoticeTimeoutMs);
}

}  // namespace os
