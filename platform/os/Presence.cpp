#include "platform/os/Presence.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace os {

namespace {

const char kSuffix[] = ".user";
constexpr int kMaxNameBytes = 256;

// Files this process is present with. Locks taken through flock emulation on
// network file systems do not conflict within one process, so these are known
// to be held without probing them.
using FileId = std::pair<dev_t, ino_t>;

QMutex &ownMutex()
{
    static QMutex m;
    return m;
}

std::set<FileId> &ownFiles()
{
    static std::set<FileId> files;
    return files;
}

bool isOwn(const FileId &id)
{
    QMutexLocker lock(&ownMutex());
    return ownFiles().count(id) != 0;
}

QString errnoText(const QString &what, int err)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

QString readName(int fd)
{
    char buf[kMaxNameBytes];
    ssize_t n;
    do {
        n = ::pread(fd, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return QString();
    QByteArray bytes(buf, int(n));
    const int nl = bytes.indexOf('\n');
    if (nl >= 0) bytes.truncate(nl);
    return QString::fromUtf8(bytes).trimmed();
}

int flockRetry(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

PresenceRegistry::~PresenceRegistry()
{
    leave();
}

bool PresenceRegistry::join(const QString &folder, const QString &userName, QString *error)
{
    leave();
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (folder.isEmpty()) return fail(QStringLiteral("No folder for the presence file"));
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("Cannot create the folder %1").arg(folder));

    // Joining time first, so that a sorted listing is in the order of joining.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    const QString base = QStringLiteral("%1-%2-%3")
                             .arg(qlonglong(ns), 20, 10, QLatin1Char('0'))
                             .arg(::getpid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString dir = QDir(folder).absolutePath();
    const QString temp = dir + QStringLiteral("/.") + base + QStringLiteral(".tmp");
    const QString finalPath = dir + QLatin1Char('/') + base + QLatin1String(kSuffix);
    const QByteArray tempName = QFile::encodeName(temp), finalName = QFile::encodeName(finalPath);

    // Made under a name that nobody probes, locked, then renamed into view: a
    // prober never sees the file without its lock.
    const int fd = ::open(tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(errnoText(QStringLiteral("Cannot create %1").arg(temp), errno));
    auto discard = [&](const QString &why) {
        const int err = errno;
        ::unlink(tempName.constData());
        ::close(fd);
        return fail(errnoText(why, err));
    };
    if (flockRetry(fd, LOCK_EX | LOCK_NB) != 0) return discard(QStringLiteral("Cannot lock %1").arg(temp));
    if (!writeAll(fd, userName.toUtf8().left(kMaxNameBytes - 1) + '\n'))
        return discard(QStringLiteral("Cannot write %1").arg(temp));
    struct stat st {};
    if (::fstat(fd, &st) != 0) return discard(QStringLiteral("Cannot read %1").arg(temp));
    if (::rename(tempName.constData(), finalName.constData()) != 0)
        return discard(QStringLiteral("Cannot rename %1").arg(temp));
    {
        QMutexLocker lock(&ownMutex());
        ownFiles().insert({st.st_dev, st.st_ino});
    }
    fd_ = fd;
    path_ = finalPath;
    return true;
}

void PresenceRegistry::leave()
{
    if (fd_ < 0) return;
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    // Removed while still locked: a prober either finds it held or not at all.
    ::unlink(QFile::encodeName(path_).constData());
    if (known) {
        QMutexLocker lock(&ownMutex());
        ownFiles().erase({st.st_dev, st.st_ino});
    }
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

QStringList PresenceRegistry::others(const QString &folder, bool *ok)
{
    if (ok) *ok = true;
    const QByteArray dirName = QFile::encodeName(QDir(folder).absolutePath());
    DIR *dir = ::opendir(dirName.constData());
    if (!dir) {
        if (errno != ENOENT && ok) *ok = false;
        return {};
    }
    std::vector<QByteArray> entries;
    errno = 0;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.startsWith('.') || !name.endsWith(kSuffix)) continue;
        entries.push_back(name);
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    if (!listed) {
        if (ok) *ok = false;
        return {};
    }
    std::sort(entries.begin(), entries.end());

    QStringList names;
    for (const QByteArray &entry : entries) {
        const QByteArray path = dirName + '/' + entry;
        // O_NONBLOCK: opening something that is no regular file (a FIFO) must not wait.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENXIO) continue;  // gone meanwhile, or not ours
            if (ok) *ok = false;
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        if (isOwn({st.st_dev, st.st_ino})) {
            names << readName(fd);
            ::close(fd);
            continue;
        }
        // A shared lock conflicts with the holder's exclusive one but not with
        // other probers, so two looks at once agree on which files are stale.
        if (flockRetry(fd, LOCK_SH | LOCK_NB) == 0) {
            ::unlink(path.constData());  // nobody holds it: left by a program that is gone
        } else if (errno == EWOULDBLOCK) {
            names << readName(fd);
        } else if (ok) {
            *ok = false;
        }
        ::close(fd);
    }
    return names;
}

}  // namespace os
