/*
 * Exercises os::PresenceRegistry, which marks a named user as present in a folder with a *.user
 * file and lists the names of every present holder through the static others(). Each test starts
 * from a new temporary directory made by init, and folder_ names a folder inside it that some
 * tests leave for join to create and others create first. PresenceProbe holds a registration from
 * a second process, so locking across processes and cleanup after a crash can be checked. others()
 * is expected to delete files that no holder keeps locked, and to skip entries that are not plain
 * registration files without blocking on them.
 */
#include "platform/os/Presence.h"
#include "tests/support/PresenceProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts registrations by listing the folder's *.user files directly, hidden ones included, so a
// test can see what others() left on disk without asking the registry.
QStringList userFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.user")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class TestPresence : public QObject {
    Q_OBJECT
private slots:
    void init();
    void joinedUntilLeft();
    void namesInOrderOfJoining();
    void joiningAgainLeavesFirst();
    void holderInAnotherProcessCounts();
    void crashedHolderIsRemoved();
    void fileWithoutLockIsStale();
    void missingFolderMeansNobody();
    void unreadableFolderIsReported();
    void strangeEntriesNeitherCountNorBlock_data();
    void strangeEntriesNeitherCountNorBlock();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
};

// Qt runs init before every test function, so each one gets a fresh empty directory; replacing the
// unique_ptr destroys the previous QTemporaryDir, which removes its contents.
void TestPresence::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Only the path is set here. The folder itself is not created, so the join tests depend on
    // join making it.
    folder_ = dir_->filePath(QStringLiteral("db.sqlite.users"));
}

void TestPresence::joinedUntilLeft()
{
    os::PresenceRegistry alice;
    QString error;
    QVERIFY2(alice.join(folder_, QStringLiteral("alice"), &error), qPrintable(error));
    QVERIFY(alice.present());
    QVERIFY(QFile::exists(alice.filePath()));
    bool ok = false;
    QCOMPARE(os::PresenceRegistry::others(folder_, &ok), QStringList{QStringLiteral("alice")});
    QVERIFY(ok);
    // A second look finds it again: looking never takes a present file away.
    QCOMPARE(os::PresenceRegistry::others(folder_), QStringList{QStringLiteral("alice")});

    const QString path = alice.filePath();
    alice.leave();
    QVERIFY(!alice.present());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(os::PresenceRegistry::others(folder_), QStringList());
}

void TestPresence::namesInOrderOfJoining()
{
    os::PresenceRegistry a, b, c;
    QVERIFY(c.join(folder_, QStringLiteral("carol")));
    QVERIFY(a.join(folder_, QStringLiteral("alice")));
    QVERIFY(b.join(folder_, QStringLiteral("Bob Smith")));
    QCOMPARE(os::PresenceRegistry::others(folder_),
             (QStringList{QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("Bob Smith")}));
}

void TestPresence::joiningAgainLeavesFirst()
{
    os::PresenceRegistry p;
    QVERIFY(p.join(folder_, QStringLiteral("alice")));
    // Joining again with the same registry must replace the first registration, so exactly one
    // *.user file remains rather than two.
    QVERIFY(p.join(folder_, QStringLiteral("alice")));
    QCOMPARE(userFiles(folder_).size(), 1);
}

void TestPresence::holderInAnotherProcessCounts()
{
    PresenceProbe probe({QStringLiteral("join"), folder_, QStringLiteral("dave")});
    QVERIFY(probe.waitReady());
    os::PresenceRegistry me;
    // The probe joined first, so dave comes before erin, the same join order that
    // namesInOrderOfJoining checks within one process.
    QVERIFY(me.join(folder_, QStringLiteral("erin")));
    QCOMPARE(os::PresenceRegistry::others(folder_), (QStringList{QStringLiteral("dave"), QStringLiteral("erin")}));
}

void TestPresence::crashedHolderIsRemoved()
{
    PresenceProbe probe({QStringLiteral("join"), folder_, QStringLiteral("dave")});
    QVERIFY(probe.waitReady());
    QCOMPARE(os::PresenceRegistry::others(folder_), QStringList{QStringLiteral("dave")});
    // crash() ends the other process without leaving, so its file stays on disk while its lock
    // goes away.
    probe.crash();
    QCOMPARE(userFiles(folder_).size(), 1);  // left behind by the crash

    bool ok = false;
    // This look finds the unlocked file, leaves dave out of the result and deletes the file, as
    // the count after it shows; ok stays true because removing a stale entry is not a failure.
    QCOMPARE(os::PresenceRegistry::others(folder_, &ok), QStringList());
    QVERIFY(ok);
    QCOMPARE(userFiles(folder_).size(), 0);
}

void TestPresence::fileWithoutLockIsStale()
{
    QVERIFY(QDir().mkpath(folder_));
    // A file named like a registration that no process has ever locked, written before anyone
    // joins.
    QFile ghost(folder_ + QStringLiteral("/00000000000000000001-1-0.user"));
    QVERIFY(ghost.open(QIODevice::WriteOnly));
    ghost.write("ghost\n");
    ghost.close();
    os::PresenceRegistry me;
    QVERIFY(me.join(folder_, QStringLiteral("alice")));

    QCOMPARE(os::PresenceRegistry::others(folder_), QStringList{QStringLiteral("alice")});
    // others() deleted the ghost file while listing, rather than only leaving it out of the names.
    QVERIFY(!ghost.exists());
}

void TestPresence::missingFolderMeansNobody()
{
    bool ok = false;
    QCOMPARE(os::PresenceRegistry::others(dir_->filePath(QStringLiteral("none.users")), &ok), QStringList());
    QVERIFY(ok);
}

void TestPresence::unreadableFolderIsReported()
{
    // A plain file at the folder's path cannot be read as a directory. others() must report this
    // through ok instead of returning an empty success, and join must fail with a message and
    // leave the registry not present.
    QFile notAFolder(folder_);
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    bool ok = true;
    QCOMPARE(os::PresenceRegistry::others(folder_, &ok), QStringList());
    QVERIFY(!ok);
    os::PresenceRegistry p;
    QString error;
    QVERIFY(!p.join(folder_, QStringLiteral("alice"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!p.present());
}

void TestPresence::strangeEntriesNeitherCountNorBlock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("file being made") << "temp";
}

void TestPresence::strangeEntriesNeitherCountNorBlock()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(folder_));
    os::PresenceRegistry held;
    // The registry joins a different folder, so a real locked file exists for the symlink case to
    // point at while the folder under test holds no genuine registration.
    QVERIFY(held.join(dir_->filePath(QStringLiteral("elsewhere")), QStringLiteral("mallory")));
    const QByteArray path = QFile::encodeName(folder_ + QStringLiteral("/00000000000000000001-1-0.user"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(QFile::decodeName(path)));
    } else if (kind == QLatin1String("symlink")) {
        QCOMPARE(::symlink(QFile::encodeName(held.filePath()).constData(), path.constData()), 0);
    } else {
        // The name a joining program uses before its file is locked.
        QFile temp(folder_ + QStringLiteral("/.00000000000000000001-1-0.tmp"));
        QVERIFY(temp.open(QIODevice::WriteOnly));
        temp.write("mallory\n");
    }
    // The clock checks that others() neither blocks opening the fifo nor waits on the lock of the
    // file behind the symlink; the limit is two seconds.
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    QCOMPARE(os::PresenceRegistry::others(folder_, &ok), QStringList());
    QVERIFY(ok);
    QVERIFY(clock.elapsed() < 2000);
    // Each strange entry must still exist afterwards, because others() may skip such entries but
    // must not delete them. The temp case is exempt because it never creates the .user name this
    // path points at.
    QVERIFY(QFileInfo::exists(QFile::decodeName(path)) || kind == QLatin1String("temp"));
}

QTEST_GUILESS_MAIN(TestPresence)
#include "tst_presence.moc"
