// First start: settings file and embedded database made once, never remade.
#include "core/FirstStart.h"
#include "platform/data/Db.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data"); }

    void settingsFileMadeOnceWithEmbeddedDatabase()
    {
        const QString ini = dir.filePath("velmora.INI");
        QVERIFY(core::ensureSettingsFile(ini));
        const QString data = QSettings(ini, QSettings::IniFormat).value("System/Data").toString();
        QVERIFY2(data.endsWith("/velmora.sqlite"), qPrintable(data));
        QVERIFY(data.startsWith(dir.path()));
        // The PDF preview switch starts off.
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("System/PDFpreview").toString(), QString("False"));
        QSettings(ini, QSettings::IniFormat).setValue("System/Data", "postgresql://lab@server/velmora");
        QVERIFY(!core::ensureSettingsFile(ini));
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("System/Data").toString(),
                 QString("postgresql://lab@server/velmora"));
    }

    // A settings file that cannot be written is reported, and nothing is left
    // behind that a later start could take for the settings.
    void settingsFileThatCannotBeWrittenIsReported()
    {
        const QString notAFolder = dir.filePath("plain-file");
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString ini = notAFolder + "/velmora.INI";
        bool thrown = false;
        try {
            core::ensureSettingsFile(ini);
        } catch (const std::runtime_error &e) {
            thrown = true;
            QVERIFY2(QString::fromLocal8Bit(e.what()).contains(ini), e.what());
        }
        QVERIFY(thrown);
        QVERIFY(!QFileInfo::exists(ini));
    }

    void databaseMadeOnceAndKept()
    {
        const QString file = dir.filePath("sub/lab.sqlite");
        QVERIFY(core::ensureDatabase(file));
        {
            auto db = data::Db::open(file);
            QVERIFY(db->tableExists("Labs"));
            QCOMPARE(db->scalar("SELECT count(*) FROM sysctrl").toInt(), 1);
            db->exec("UPDATE sysctrl SET Name = 'Kept'");
        }
        QVERIFY(!core::ensureDatabase(file));
        auto db = data::Db::open(file);
        QCOMPARE(db->scalar("SELECT Name FROM sysctrl").toString(), QString("Kept"));
        QVERIFY(!QFile::exists(file + ".new"));
    }

    // Only the start that writes the settings file makes a database: a later
    // start whose database is gone (an unmounted share, a typing error) makes
    // nothing, so no desk hands out numbers from an empty database.
    void databaseMadeOnlyWithANewSettingsFile()
    {
        QTemporaryDir here;
        const QString ini = here.filePath("velmora.INI");
        qputenv("XDG_DATA_HOME", here.path().toUtf8() + "/data");
        QVERIFY(core::firstStart(ini));
        const QString db = QSettings(ini, QSettings::IniFormat).value("System/Data").toString();
        QVERIFY(QFileInfo::exists(db));
        QVERIFY(QFile::remove(db));
        QVERIFY(!core::firstStart(ini));
        QVERIFY(!QFileInfo::exists(db));

        const QString share = here.filePath("share/lab/velmora.sqlite");
        QSettings(ini, QSettings::IniFormat).setValue("System/Data", share);
        QVERIFY(!core::firstStart(ini));
        QVERIFY(!QFileInfo::exists(here.filePath("share")));
        qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    }

    // An empty file is not a database, and never rewritten; a "sqlite:" path
    // is made where it points.
    void emptyFileIsKeptPrefixedPathIsMadeInPlace()
    {
        const QString empty = dir.filePath("empty.sqlite");
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!core::ensureDatabase(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);
        QVERIFY_THROWS_EXCEPTION(data::DbError, data::Db::open(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);

        const QString prefixed = dir.filePath("pre/lab.sqlite");
        QVERIFY(core::ensureDatabase("sqlite:" + prefixed));
        QVERIFY(QFileInfo::exists(prefixed));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("sqlite:" + dir.path())));
        QVERIFY(data::Db::open("sqlite:" + prefixed)->tableExists("Labs"));
    }

    void serverAddressIsNeverCreated()
    {
        QVERIFY(!core::ensureDatabase("postgresql://lab@127.0.0.1:1/none"));
        QVERIFY(!core::ensureDatabase(QString()));
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
