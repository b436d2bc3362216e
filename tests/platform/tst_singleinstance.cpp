#include "platform/os/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// One run of singleinstance_probe, its output kept line by line.
class Probe {
public:
    Probe(const QString &name, int holdSeconds)
    {
        process_.setProgram(QStringLiteral(SINGLEINSTANCE_PROBE));
        process_.setArguments({name, QString::number(holdSeconds)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(60000);
        }
    }
    // True once the probe printed line (within ms).
    bool waitForLine(const QByteArray &line, int ms = 120000)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            output_ += process_.readAllStandardOutput();
            if (output_.split('\n').contains(line))
                return true;
            if (deadline.hasExpired())
                return false;
            if (!process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
                && process_.state() == QProcess::NotRunning) {
                output_ += process_.readAllStandardOutput();
                return output_.split('\n').contains(line);
            }
        }
    }
    QProcess &process() { return process_; }
    QByteArray output() { return output_ += process_.readAllStandardOutput(); }

private:
    QProcess process_;
    QByteArray output_;
};

QString uniqueName()
{
    return QStringLiteral("velmora-test-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QString::fromLatin1(QTest::currentTestFunction()));
}

// No runtime folder, and tmp as the temporary folder, while it lives.
class NoRuntimeFolder {
public:
    explicit NoRuntimeFolder(const QString &tmp)
        : runtime_(qgetenv("XDG_RUNTIME_DIR")), tmpdir_(qgetenv("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmp.toUtf8());
    }
    ~NoRuntimeFolder()
    {
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("TMPDIR", tmpdir_);
    }

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    QByteArray runtime_, tmpdir_;
};

// A lock file in folder naming this (live) process as the holder of name.
bool plantLock(const QString &folder, const QString &name)
{
    QFile planted(folder + QStringLiteral("/%1-%2.lock").arg(name).arg(::geteuid()));
    if (!planted.open(QIODevice::WriteOnly)) return false;
    planted.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n"
                  + QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    return true;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void secondInstanceInProcessNotifies();
    void secondProcessNotifiesAndEnds();
    void oldLockOfLiveProcessIsKept();
    void lockOfKilledProcessIsTaken();
    void lockReleasedOnExit();
    void lockOutsideAPrivateFolderIsIgnored();
    void foreignLockFolderIsNotUsed();
};

void TestSingleInstance::cleanup()
{
    // Probes killed at the end of a test leave their files behind.
    const os::SingleInstance files(uniqueName());
    QFile::remove(files.lockFilePath());
    QFile::remove(files.serverName());
}

void TestSingleInstance::secondInstanceInProcessNotifies()
{
    const QString name = uniqueName();
    os::SingleInstance first(name);
    QVERIFY(first.tryLock());
    QVERIFY(first.holdsLock());
    QSignalSpy spy(&first, &os::SingleInstance::notified);

    os::SingleInstance second(name);
    QVERIFY(!second.tryLock());
    QVERIFY(!second.holdsLock());
    QVERIFY(spy.wait(60000));
    QCOMPARE(spy.count(), 1);
}

void TestSingleInstance::secondProcessNotifiesAndEnds()
{
    const QString name = uniqueName();
    Probe holder(name, 30);
    QVERIFY2(holder.waitForLine("held"), holder.output().constData());

    QElapsedTimer clock;
    clock.start();
    Probe second(name, 30);
    QVERIFY(second.process().waitForFinished(60000));
    QVERIFY2(clock.elapsed() < 5000, "the second instance must end at once");
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.output().trimmed(), QByteArray("other"));

    QVERIFY2(holder.waitForLine("notified"), holder.output().constData());
    QCOMPARE(holder.process().state(), QProcess::Running);
}

void TestSingleInstance::oldLockOfLiveProcessIsKept()
{
    const QString name = uniqueName();
    Probe holder(name, 30);
    QVERIFY(holder.waitForLine("held"));

    // A program that has run for hours still holds its lock.
    QFile lock(os::SingleInstance(name).lockFilePath());
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-6 * 3600), QFileDevice::FileModificationTime));
    lock.close();

    os::SingleInstance second(name);
    QVERIFY(!second.tryLock());
    QVERIFY(holder.waitForLine("notified"));
}

void TestSingleInstance::lockOfKilledProcessIsTaken()
{
    const QString name = uniqueName();
    const QString lockPath = os::SingleInstance(name).lockFilePath();
    {
        Probe crashed(name, 30);
        QVERIFY(crashed.waitForLine("held"));
        crashed.process().kill();  // SIGKILL: no clean-up runs
        QVERIFY(crashed.process().waitForFinished(60000));
    }
    QVERIFY2(QFileInfo::exists(lockPath), "a killed holder leaves its lock file behind");

    Probe next(name, 30);
    QVERIFY2(next.waitForLine("held"), next.output().constData());

    // The new holder listens again despite the socket the killed one left.
    Probe third(name, 30);
    QVERIFY(third.process().waitForFinished(60000));
    QCOMPARE(third.output().trimmed(), QByteArray("other"));
    QVERIFY(next.waitForLine("notified"));
}

void TestSingleInstance::lockReleasedOnExit()
{
    const QString name = uniqueName();
    const QString lockPath = os::SingleInstance(name).lockFilePath();
    Probe brief(name, 0);
    QVERIFY(brief.waitForLine("held"));
    QVERIFY(brief.process().waitForFinished(60000));
    QCOMPARE(brief.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(lockPath));

    os::SingleInstance after(name);
    QVERIFY(after.tryLock());
}


// Without a runtime folder a lock planted in the shared temporary folder (by
// another user) makes no start end: the lock lives in a folder of the user's own.
void TestSingleInstance::lockOutsideAPrivateFolderIsIgnored()
{
    QTemporaryDir tmp;
    const NoRuntimeFolder env(tmp.path());
    const QString name = uniqueName();
    // A lock naming a live program, where a shared folder would hold it.
    QVERIFY(plantLock(tmp.path(), name));

    os::SingleInstance first(name);
    QVERIFY(first.tryLock());
    QVERIFY(first.holdsLock());
    const QString folder = QFileInfo(first.lockFilePath()).absolutePath();
    QCOMPARE(folder, tmp.filePath(QStringLiteral("velmora-%1").arg(::geteuid())));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(st.st_uid, ::geteuid());
    os::SingleInstance second(name);
    QVERIFY(!second.tryLock());  // the rule itself still holds
}

// A folder of that name made by another user is not used: the program starts
// without the rule rather than ending because of someone else's lock.
void TestSingleInstance::foreignLockFolderIsNotUsed()
{
    if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
    QTemporaryDir tmp;
    const NoRuntimeFolder env(tmp.path());
    const QString name = uniqueName();
    const QString folder = tmp.filePath(QStringLiteral("velmora-%1").arg(::geteuid()));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    QVERIFY(plantLock(folder, name));

    os::SingleInstance single(name);
    QVERIFY(single.tryLock());
    QVERIFY(!single.holdsLock());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
