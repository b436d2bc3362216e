#pragma once
// A PostgreSQL 15 cluster of a test's own, for tests that stop or restart the
// server: initdb into a temporary folder, trust authentication, TCP on a free
// port of 127.0.0.1 and the socket in that folder. Run as the postgres user
// when the test runs as root (initdb refuses root). Stopped when destroyed.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class PrivateCluster {
public:
    PrivateCluster();  // initdb and start; started() says whether it worked
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    bool started() const { return started_; }
    // postgresql://postgres@127.0.0.1:<port>/postgres
    QString uri() const;
    // pg_ctl restart -m fast: every connection is ended; false when it did not come back.
    bool restart();
    // What went wrong: the failing command's output and the end of the server's log.
    QString error() const { return error_; }

private:
    bool pgCtl(const QStringList &arguments);
    bool run(const QString &program, const QStringList &arguments);
    QString data() const { return dir_.filePath(QStringLiteral("data")); }
    QString logFile() const { return dir_.filePath(QStringLiteral("server.log")); }

    QTemporaryDir dir_;
    int port_ = 0;
    bool started_ = false;
    QString error_;
};

}  // namespace testsupport
