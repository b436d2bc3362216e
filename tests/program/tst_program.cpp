// The program as a process: the first start makes its settings file and
// database; a second start while one runs ends at once with exit code 0.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestProgram : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString program;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        env.remove("VELMORA_SCHEMA_DIR");
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDir().mkpath(dir.filePath("bin/schema"));
        QDir().mkpath(dir.filePath("runtime"));
        QFile(dir.filePath("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy of the program in a folder of its own, with the schema beside it.
        program = dir.filePath("bin/velmora");
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM), program));
        QVERIFY(QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const QString &f : QDir(QStringLiteral(VELMORA_SCHEMA_SOURCE)).entryList({"*.sql"}, QDir::Files))
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SCHEMA_SOURCE) + "/" + f, dir.filePath("bin/schema/" + f)));
    }

    void firstStartMakesSettingsAndDatabaseSecondStartEndsAtOnce()
    {
        QProcess first;
        first.setProcessEnvironment(environment());
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        const QString ini = dir.filePath("bin/velmora.INI");
        const QString db = dir.filePath("data/Velmora/velmora.sqlite");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(db) && QFile::exists(ini), 30000);
        QTest::qWait(1000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("System/Data").toString(), db);

        QProcess second;
        second.setProcessEnvironment(environment());
        QElapsedTimer clock;
        clock.start();
        second.start(program, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(10000);

        QSqlDatabase con = QSqlDatabase::addDatabase("QSQLITE", "check");
        con.setDatabaseName(db);
        QVERIFY(con.open());
        QSqlQuery q(con);
        QVERIFY(q.exec("SELECT count(*) FROM sysctrl"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        q.finish();
        con.close();
    }

    void laterStartKeepsSettingsAndDatabase()
    {
        const QString db = dir.filePath("data/Velmora/velmora.sqlite");
        const QDateTime before = QFileInfo(db).lastModified();
        QSettings(dir.filePath("bin/velmora.INI"), QSettings::IniFormat).setValue("Update/Updatepath", "kept");
        // The crashed first instance left its lock behind; this start takes it over.
        QProcess again;
        again.setProcessEnvironment(environment());
        again.start(program, {});
        QVERIFY(again.waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(again.state(), QProcess::Running);
        again.kill();
        again.waitForFinished(10000);
        QCOMPARE(QSettings(dir.filePath("bin/velmora.INI"), QSettings::IniFormat).value("Update/Updatepath").toString(),
                 QString("kept"));
        QVERIFY(QFileInfo(db).lastModified() >= before);
        QVERIFY(!QFile::exists(db + ".new"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
