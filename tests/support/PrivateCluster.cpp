/*
 * Builds and runs a throwaway PostgreSQL cluster. The constructor makes the folder, hands it to
 * the postgres user when running as root, runs initdb and appends access and speed settings. It
 * then starts the server on a freshly probed port, retrying up to five times. All server programs
 * go through run, which switches to the postgres user under root. pgCtl wraps pg_ctl and adds the
 * server log's tail to error_ on failure. The destructor stops the server through the pid file.
 */
#include "tests/support/PrivateCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
// Longer than pg_ctl's own 60-second wait, so pg_ctl reports its timeout before this one cuts it
// off.
constexpr int kWaitMs = 90000;

// A TCP port on 127.0.0.1 that nothing listens on right now.
int freePort()
{
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The
    // socket is closed at once, so the port is free only at that moment. Any failure returns 0.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool appendTo(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::Append) && f.write(text) == text.size();
}

}  // namespace

// /tmp rather than the temporary folder of the environment: the postgres user must reach it.
PrivateCluster::PrivateCluster() : dir_(QStringLiteral("/tmp/velmora-cluster-XXXXXX"))
{
    // Without a folder the cluster is never started and started() stays false.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString run = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    // Under root, both the data parent and the socket folder must belong to postgres, because
    // initdb and the server run as that user.
    if (::geteuid() == 0) {
        const passwd *pg = ::getpwnam("postgres");
        if (!pg || ::chown(QFile::encodeName(dir_.path()).constData(), pg->pw_uid, pg->pw_gid) != 0
            || ::chown(QFile::encodeName(run).constData(), pg->pw_uid, pg->pw_gid) != 0) {
            error_ = QStringLiteral("the folder cannot be given to the postgres user");
            return;
        }
    }
    // Trust authentication and --no-sync keep setup quick; on failure run has already filled
    // error_.
    if (!this->run(kBin + QStringLiteral("initdb"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                    QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-A"),
                    QStringLiteral("trust"), QStringLiteral("--no-sync")}))
        return;
    // Appending keeps the files' owner; the last setting of a name counts.
    if (!appendTo(data() + QStringLiteral("/pg_hba.conf"), "local all all trust\nhost all all 127.0.0.1/32 trust\n")
        || !appendTo(data() + QStringLiteral("/postgresql.conf"),
                     "listen_addresses = '127.0.0.1'\nunix_socket_directories = '" + QFile::encodeName(run)
                         + "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\n")) {
        error_ = QStringLiteral("the cluster's settings cannot be written");
        return;
    }
    // Another program may take the port between asking and starting: a few tries.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
        // A port of 0 or a failed append skips to the next try. Each try appends a new "port ="
        // line, and the last line wins.
        port_ = freePort();
        if (port_ == 0 || !appendTo(data() + QStringLiteral("/postgresql.conf"), "port = " + QByteArray::number(port_) + '\n'))
            continue;
        started_ = pgCtl({QStringLiteral("start")});
    }
}

PrivateCluster::~PrivateCluster()
{
    // The first line of postmaster.pid is the server's pid. With no file, the server never started
    // and there is nothing to stop.
    QFile pidFile(data() + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return;
    const pid_t pid = pid_t(pidFile.readLine().trimmed().toLongLong());
    // An immediate stop is tried first; only when pg_ctl fails is the pid killed outright.
    if (!pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")}) && pid > 0) ::kill(pid, SIGKILL);
}

QString PrivateCluster::uri() const
{
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(port_);
}

bool PrivateCluster::restart()
{
    return pgCtl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")});
}

bool PrivateCluster::pgCtl(const QStringList &arguments)
{
    // -w waits for the operation to finish, at most 60 seconds; the server writes its log to
    // server.log in the folder.
    QStringList a{QStringLiteral("-D"), data(), QStringLiteral("-l"), logFile(), QStringLiteral("-w"),
                  QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-s")};
    if (run(kBin + QStringLiteral("pg_ctl"), a + arguments)) return true;
    QFile log(logFile());
    // Only the last 3000 bytes of the log are added, after the command output that run already
    // placed in error_.
    if (log.open(QIODevice::ReadOnly)) error_ += QLatin1Char('\n') + QString::fromLocal8Bit(log.readAll().right(3000));
    return false;
}

// Runs a server program, as the postgres user when this is root.
bool PrivateCluster::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The root folder is one the postgres user can always enter, unlike the test's own working
    // folder.
    p.setWorkingDirectory(QStringLiteral("/"));
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    const bool ok = p.waitForFinished(kWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        // A program still running after the wait is killed before its merged output is read.
        if (p.state() != QProcess::NotRunning) p.kill();
        // error_ is replaced, not appended to. It holds the program, its combined output and Qt's
        // error text.
        error_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    }
    return ok;
}

}  // namespace testsupport
