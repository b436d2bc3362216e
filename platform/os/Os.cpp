/*
 * Answers the program's questions to the operating system: the user's name from the passwd
 * database with $USER as fallback, configuration and data folders created on demand, Windows drive
 * paths mapped under a data root, detached process start and debug lines. The functions share no
 * state apart from the lcOds logging category, and each stands alone.
 */
#include "platform/os/Os.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace os {

Q_LOGGING_CATEGORY(lcOds, "velmora.ods", QtInfoMsg)

namespace {

// getpwuid_r on Linux reports ERANGE without the size it needs: grow until this.
constexpr std::size_t kMaxPasswdBuffer = 1 << 20;

// Qt may know no writable place and return an empty path; then nothing is created.
QString createdLocation(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

}  // namespace

QString userName()
{
    const uid_t uid = ::geteuid();
    // sysconf gives -1 when it sets no limit; the buffer then starts at 256 bytes and doubles on
    // each ERANGE (256, 512, …) until it reaches kMaxPasswdBuffer.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 256;
    int rc = 0;
    for (;;) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd *found = nullptr;
        rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == EINTR)
            continue;
        if (rc == ERANGE && size < kMaxPasswdBuffer) {
            size *= 2;
            continue;
        }
        // An entry with an empty name counts as no entry and falls through to $USER.
        if (rc == 0 && found && found->pw_name && *found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
        break;
    }
    const QString fromEnv = qEnvironmentVariable("USER");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // rc stays 0 when no entry exists for the uid, so ENOENT gives the error a code.
    throw std::system_error(rc != 0 ? rc : ENOENT, std::generic_category(),
                            "cannot determine the user name");
}

QString configDir()
{
    return createdLocation(QStandardPaths::AppConfigLocation);
}

QString dataDir()
{
    return createdLocation(QStandardPaths::AppDataLocation);
}

QString tempDir()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString mapDrivePath(const QString &windowsPath, const QString &dataRoot)
{
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Only an ASCII letter before the colon makes a drive path; "\\server\share" becomes
    // "//server/share" and comes back as is.
    const bool isDrivePath = path.size() >= 2 && path.at(1) == QLatin1Char(':')
                             && path.at(0).unicode() < 128 && path.at(0).isLetter();
    if (!isDrivePath)
        return path;

    if (dataRoot.isEmpty())
        throw std::invalid_argument("no data root for drive path " + windowsPath.toStdString());

    QString rest = path.mid(2);
    const QStringList segments = rest.split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral("..")))
        throw std::invalid_argument("drive path leaves its folder: " + windowsPath.toStdString());

    QString root = dataRoot;
    // Trailing slashes dropped but a bare "/" kept; with dataRoot "/srv//", "C:\DATA\" gives rest
    // "/DATA/" and the result "/srv/c/DATA/".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QString mapped = root;
    if (!mapped.endsWith(QLatin1Char('/')))
        mapped += QLatin1Char('/');
    mapped += path.at(0).toLower();
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        mapped += QLatin1Char('/');  // drive-relative "C:DATA" is taken from the drive's root
    return mapped + rest;
}

bool startDetached(const QString &program, const QStringList &args, QString *error)
{
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("No program to start");
        return false;
    }
    // The local QProcess only sets up the start; the detached child outlives it.
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    const bool started = process.startDetached();
    if (!started && error)
        *error = process.errorString();
    return started;
}

QString osVersion()
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

void debugOut(const QString &text)
{
    qCDebug(lcOds).noquote() << QLatin1Char(',') + text + QLatin1Char(',');
}

}  // namespace os
