#include "platform/os/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The socket address of a path; false when the path is too long for one.
bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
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
    // The notifiers go before their sockets; the socket's file goes with it.
    qDeleteAll(findChildren<QSocketNotifier *>());
    delete listening_;
    for (auto it = callers_.cbegin(); it != callers_.cend(); ++it) ::close(it.key());
    if (server_ < 0) return;
    ::close(server_);
    sockaddr_un address;
    if (socketAddress(serverName_, address)) ::unlink(address.sun_path);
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

// A local socket (plain POSIX, so that the program needs no network library):
// each connection's first bytes are the notice.
void SingleInstance::startServer()
{
    sockaddr_un address;
    if (!socketAddress(serverName_, address)) {
        qWarning("Single-instance notices cannot be received: the socket path is too long");
        return;
    }
    // A holder that crashed leaves its socket behind; the lock is ours, so is the name.
    ::unlink(address.sun_path);
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server_ < 0 || ::bind(server_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, S_IRWXU) != 0 || ::listen(server_, 8) != 0) {
        qWarning("Single-instance notices cannot be received: %s", std::strerror(errno));
        if (server_ >= 0) ::close(server_);
        server_ = -1;
        return;
    }
    listening_ = new QSocketNotifier(server_, QSocketNotifier::Read);
    connect(listening_, &QSocketNotifier::activated, this, [this] {
        for (int caller; (caller = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            auto *reading = new QSocketNotifier(caller, QSocketNotifier::Read, this);
            callers_.insert(caller, {});
            connect(reading, &QSocketNotifier::activated, this, [this, caller, reading] { readNotice(caller, reading); });
        }
    });
}

// One notice per connection: the name; the connection ends with it or at its end.
void SingleInstance::readNotice(int caller, QSocketNotifier *reading)
{
    QByteArray &received = callers_[caller];
    char buffer[256];
    ssize_t n;
    while ((n = ::read(caller, buffer, sizeof buffer)) > 0) received.append(buffer, n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        const QByteArray notice = name_.toUtf8();
        if (received.size() < notice.size()) return;  // more to come
    }
    const bool told = received.startsWith(name_.toUtf8());
    callers_.remove(caller);
    reading->setEnabled(false);
    reading->deleteLater();
    ::close(caller);
    if (told) emit notified();
}

void SingleInstance::sendNotice()
{
    sockaddr_un address;
    if (!socketAddress(serverName_, address)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const timeval timeout{kNoticeTimeoutMs / 1000, (kNoticeTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // A holder that has not started listening yet, or is gone: nothing to tell.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray notice = name_.toUtf8();
        for (qsizetype sent = 0; sent < notice.size();) {
            const ssize_t n = ::write(fd, notice.constData() + sent, size_t(notice.size() - sent));
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) sent += n;
        }
    }
    ::close(fd);
}

}  // namespace os
