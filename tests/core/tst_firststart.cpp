// First start: settings file and embedded database made once, never remade.
#include "core/FirstStart.h"
#include "platform/data/Db.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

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
