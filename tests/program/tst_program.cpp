// The program as a process: the first start makes its settings file and
// database without loading the libraries of mail, printing, export, PDF forms,
// sealed secrets, a server, the network or Qt's image-format plugins; a second
// start while one runs ends at once with exit code 0; a later start keeps the
// settings and database. Each test has a folder of its own with a copy of the
// program and waits for the program to be connected (its presence file in the
// folder beside the database) rather than for a time.
#include "platform/os/Presence.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestProgram : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString program;

    QString ini() const { return dir->filePath("bin/velmora.INI"); }
    QString database() const { return dir->filePath("data/Velmora/velmora.sqlite"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dir->filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir->filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir->filePath("runtime"));
        env.remove("VELMORA_SCHEMA_DIR");
        return env;
    }

    void start(QProcess &p) const
    {
        p.setProcessEnvironment(environment());
        p.start(program, {});
    }

    // The program is up and connected: it holds its presence file.
    bool connected() const { return !os::PresenceRegistry::others(database() + ".users").isEmpty(); }

    static void end(QProcess &p)
    {
        p.kill();
        p.waitForFinished(60000);
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QDir().mkpath(dir->filePath("bin/schema"));
        QDir().mkpath(dir->filePath("runtime"));
        QFile(dir->filePath("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy of the program in a folder of its own, with the schema beside it.
        program = dir->filePath("bin/velmora");
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM), program));
        QVERIFY(QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const QString &f : QDir(QStringLiteral(VELMORA_SCHEMA_SOURCE)).entryList({"*.sql"}, QDir::Files))
            QVERIFY(QFile::copy(QStringLiteral(VELMORA_SCHEMA_SOURCE) + "/" + f, dir->filePath("bin/schema/" + f)));
    }

    void cleanup() { dir.reset(); }

    void firstStartMakesSettingsAndDatabaseSecondStartEndsAtOnce()
    {
        QProcess first;
        start(first);
        QVERIFY(first.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(connected() || first.state() != QProcess::Running, 120000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("System/Data").toString(), database());
        // Started on SQLite, the program has not loaded what only mail, printing,
        // export, a filled PDF form, a sealed secret, a PostgreSQL server, the
        // network or a picture in a format other than PNG need (its icons are
        // read as PNG).
        QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *lib : {"/libcurl.so", "/libcups.so", "/libxlsxwriter.so", "/libqpdf.so", "/libcrypto.so",
                                "/libpq.so", "/libQt6Network.so", "/imageformats/", "/libQt6Svg.so", "/libjpeg.so"})
            QVERIFY2(!mapped.contains(lib), lib);

        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        end(first);

        QSqlDatabase con = QSqlDatabase::addDatabase("QSQLITE", "check");
        con.setDatabaseName(database());
        QVERIFY(con.open());
        {
            QSqlQuery q(con);
            QVERIFY(q.exec("SELECT count(*) FROM sysctrl"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        con.close();
        con = QSqlDatabase();
        QSqlDatabase::removeDatabase("check");
    }

    void laterStartKeepsSettingsAndDatabase()
    {
        // A first start that crashed: its files made, its lock left behind.
        QProcess crashed;
        start(crashed);
        QVERIFY(crashed.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(connected() || crashed.state() != QProcess::Running, 120000);
        QCOMPARE(crashed.state(), QProcess::Running);
        end(crashed);
        const QDateTime before = QFileInfo(database()).lastModified();
        QSettings(ini(), QSettings::IniFormat).setValue("Update/Updatepath", "kept");

        // The next start takes the lock over and connects to the same database.
        QProcess again;
        start(again);
        QVERIFY(again.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(connected() || again.state() != QProcess::Running, 120000);
        QCOMPARE(again.state(), QProcess::Running);
        end(again);
        QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("Update/Updatepath").toString(), QString("kept"));
        QVERIFY(QFileInfo(database()).lastModified() >= before);
        QVERIFY(!QFile::exists(database() + ".new"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
