// The main window: start-up, status bar, caption marks, actions and shortcuts,
// position file, and the exit's census and update launch.
#include "core/ktMain.h"
#include "core/ktUpdate.h"
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"
#include "tests/support/PresenceProbe.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QCryptographicHash>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

void setFileTime(const QString &path, const QDateTime &t)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
}

void writeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

class TestKtMain : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ui::ScriptedSeam> seam;
    std::unique_ptr<App> app;  // the program's parts, the window among them

    QString ini() const { return dir->filePath("velmora.INI"); }
    QString program() const { return dir->filePath("bin/velmora"); }

    void writeIni(const QString &data, const QString &updatePath = {}, const QString &updateExe = {})
    {
        QSettings s(ini(), QSettings::IniFormat);
        s.setValue("System/Data", data);
        s.setValue("Update/Updatepath", updatePath);
        s.setValue("Update/UpdateExe", updateExe);
        s.sync();
    }

    // The program's parts as the program makes them, not connected: the
    // start-up connects from the settings file. A window made before is gone.
    // early: the database is opened while the parts are made, as the program does.
    TfrmMain *makeWindow(const QStringList &args = {}, bool early = false)
    {
        app.reset();
        app = std::make_unique<App>(TfrmMain::Options{args, program(), ini(), dir->filePath("velmora.USR"), early});
        TfrmMain *w = &app->mainWindow;
        for (const char *n : {"actCustomers", "Payments1", "actWarning", "actTests"})
            w->setActionHandler(n, [this, a = QString(n)] { opened << a; });
        return w;
    }

    // A copy of the test database (its write-ahead log written into the file first).
    bool copyDatabase(const QString &to)
    {
        t->db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return QFile::copy(t->dataSetting(), to);
    }

    void startUp(TfrmMain &w)
    {
        QSignalSpy done(&w, &TfrmMain::startupFinished);
        w.show();
        QVERIFY(done.wait(120000));
    }

    QStringList opened;

private slots:
    void init()
    {
        t = std::make_unique<testsupport::TestDb>();
        dir = std::make_unique<QTemporaryDir>();
        writeFile(program());
        seam = std::make_unique<ui::ScriptedSeam>();
        opened.clear();
        ktgisDeveloperPC = false;
        CertLabID.clear();
    }
    void cleanup()
    {
        app.reset();
        seam.reset();
        t.reset();
        dir.reset();
    }

    void startupStatusTextsInOrderWithButtonsDisabled_data()
    {
        QTest::addColumn<bool>("early");
        QTest::newRow("opened at start-up") << false;
        QTest::newRow("opened while the window is made") << true;
    }
    void startupStatusTextsInOrderWithButtonsDisabled()
    {
        QFETCH(bool, early);
        writeIni(t->dataSetting());
        t->db().exec("INSERT INTO appl (ApplControlName, ApplControlAsString) VALUES ('CertLabNbr', 'OR100042')");
        auto w = makeWindow({}, early);
        QStringList texts;
        QList<bool> enabledDuring;
        connect(w, &TfrmMain::statusChanged, this, [&](const QString &s) {
            texts << s;
            enabledDuring << w->button("actCustomers")->isEnabled();
        });
        startUp(*w);
        QCOMPARE(texts.value(0), QString("Reading settings..."));
        QCOMPARE(texts.value(1), QString("Connecting to the database..."));
        const int init = texts.indexOf("Initializing...");
        QVERIFY(init > 2);
        for (int i = 2; i < init; ++i) QVERIFY2(texts[i].startsWith("Opening "), qPrintable(texts[i]));
        QVERIFY(texts.contains("Opening Table_SysControl"));
        QCOMPARE(texts.last(), QString());
        QVERIFY(!enabledDuring.contains(true));
        QVERIFY(w->databaseReady());
        QCOMPARE(CertLabID, QString("OR100042"));
        QVERIFY(w->button("actCustomers")->isEnabled());
        // Windows wired by the program are enabled; those not built yet stay disabled.
        QVERIFY(w->button("actLabs")->isEnabled());
        QVERIFY(w->button("actCustInvoices")->isEnabled());
        QVERIFY(w->action("Routes1")->isEnabled());
        QVERIFY(w->action("estStatus1")->isEnabled());
        QVERIFY(w->action("BusinessReport1")->isEnabled());
        QVERIFY(w->action("MailingLabels1")->isEnabled());
        QVERIFY(w->button("actAppClose")->isEnabled());
        QCOMPARE(w->statusText(), QString());
        QVERIFY(!w->statusTimer()->isActive());
        QVERIFY(seam->shown().isEmpty());
        QVERIFY(!app->mainModule.Table_SysControl->active());
        QCOMPARE(w->exitCode(), 0);
    }

    // The settings file's other keys: the preview switch and the key file.
    void settingsRead_data()
    {
        QTest::addColumn<QString>("pdfPreview");  // empty: not in the file
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QString>("expectedKeyFile");  // "~/" stands for the settings file's folder
        QTest::newRow("neither") << "" << false << "" << "";
        QTest::newRow("preview True") << "True" << true << "" << "";
        QTest::newRow("preview -1") << "-1" << true << "" << "";
        QTest::newRow("preview False") << "False" << false << "" << "";
        QTest::newRow("shared key file") << "" << false << "/srv/velmora/velmora.key" << "/srv/velmora/velmora.key";
        QTest::newRow("key file beside the settings") << "" << false << "keys/lab.key" << "~/keys/lab.key";
    }
    void settingsRead()
    {
        QFETCH(QString, pdfPreview);
        QFETCH(bool, preview);
        QFETCH(QString, keyFile);
        QFETCH(QString, expectedKeyFile);
        writeIni(t->dataSetting());
        {
            QSettings s(ini(), QSettings::IniFormat);
            if (!pdfPreview.isEmpty()) s.setValue("System/PDFpreview", pdfPreview);
            if (!keyFile.isEmpty()) s.setValue("System/KeyFile", keyFile);
        }
        pdfpreview = !preview;
        ktgKeyFile = QStringLiteral("left from before");
        auto w = makeWindow();
        QVERIFY(w->ReadIni());
        QCOMPARE(pdfpreview, preview);
        QCOMPARE(ktgKeyFile, QString(expectedKeyFile).replace("~/", dir->path() + "/"));
        ktgKeyFile.clear();
    }

    // The settings file changed after the window was made: the start-up
    // connects to what it names now.
    void settingsChangedWhileTheWindowIsMade()
    {
        writeIni(dir->filePath("missing/none.sqlite"));
        auto w = makeWindow({}, true);
        writeIni(t->dataSetting());
        startUp(*w);
        QVERIFY2(seam->shown().isEmpty(), qPrintable(seam->lastText()));
        QVERIFY(w->databaseReady());
        QCOMPARE(app->mainModule.AdsConnection1()->dataSetting(), t->dataSetting().trimmed());
    }

    void missingSettingsFileEndsWithoutConnecting()
    {
        auto w = makeWindow();
        startUp(*w);
        QCOMPARE(seam->lastText(), "Configuration file unavailable or corrupted: " + ini());
        QVERIFY(!w->isVisible());
        QVERIFY(!app->mainModule.connected());
        QVERIFY(!w->databaseReady());
        QVERIFY(!w->button("actCustomers")->isEnabled());
        QVERIFY(!w->updaterLaunchAllowed());
        QCOMPARE(w->exitCode(), 1);
    }

    // A start that does not reach the database says so in the status bar for
    // good, shows no password of the setting, and ends the program with a
    // failure code.
    void failedConnectionLeavesDataButtonsDisabled_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("early");
        for (const bool early : {false, true}) {
            const char *when = early ? ", opened while the window is made" : "";
            QTest::addRow("missing database%s", when) << "missing/none.sqlite" << early;
            QTest::addRow("password in the address%s", when) << "PostgreSQL://lab:s3cret@127.0.0.1:1/velmora" << early;
            QTest::addRow("password parameter%s", when) << "postgresql://127.0.0.1:1/velmora?password=s3cret" << early;
            QTest::addRow("keyword form%s", when) << "host=127.0.0.1 port=1 password=s3cret" << early;
        }
    }

    void failedConnectionLeavesDataButtonsDisabled()
    {
        QFETCH(QString, data);
        QFETCH(bool, early);
        writeIni(data.startsWith("missing") ? dir->filePath(data) : data);
        auto w = makeWindow({}, early);
        startUp(*w);
        QCOMPARE(seam->shown().size(), 1);
        QVERIFY(!w->databaseReady());
        QVERIFY(!w->button("actCustomers")->isEnabled());
        QVERIFY(w->button("actAppClose")->isEnabled());
        QVERIFY(w->action("actAbout")->isEnabled());
        QCOMPARE(w->statusText(), QString("The database is not connected."));
        QVERIFY(!w->statusTimer()->isActive());
        QCOMPARE(w->exitCode(), 1);
        QVERIFY2(!seam->lastText().contains("s3cret"), qPrintable(seam->lastText()));
        QVERIFY(!w->AboutText().contains("s3cret"));
        // Nothing was made in place of the database, and no file of a server address.
        QVERIFY(!QFileInfo::exists(dir->filePath("missing")));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(data.section('/', 0, 0))) || data.startsWith("missing"));
    }

    // Another application's database named in the settings file is refused as
    // before (the fatal message, exit code 1) and left exactly as it was: no
    // journal mode, table, trigger or function, and no presence folder.
    void foreignDatabaseIsLeftUntouched_data()
    {
        QTest::addColumn<bool>("early");
        QTest::newRow("opened at start-up") << false;
        QTest::newRow("opened while the window is made") << true;
    }

    void foreignDatabaseIsLeftUntouched()
    {
        QFETCH(bool, early);
        std::unique_ptr<testsupport::TestDb> foreign;
        QString setting;
        std::function<QByteArray()> state;  // all there is to see of the database
        if (testsupport::engineUnderTest() == data::Engine::SQLite) {
            setting = dir->filePath("other/orders.db");
            QDir().mkpath(dir->filePath("other"));
            {
                QSqlDatabase con = QSqlDatabase::addDatabase("QSQLITE", "foreign");
                con.setDatabaseName(setting);
                QVERIFY(con.open());
                QSqlQuery q(con);
                QVERIFY(q.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT)"));
                QVERIFY(q.exec("INSERT INTO orders (item) VALUES ('pump')"));
                q.finish();
                con.close();
            }
            QSqlDatabase::removeDatabase("foreign");
            state = [this, setting] {
                QFile f(setting);
                if (!f.open(QIODevice::ReadOnly)) return QByteArray();
                return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() + ' ' +
                       QDir(dir->filePath("other")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toUtf8();
            };
        } else {
            foreign = std::make_unique<testsupport::TestDb>(false);
            foreign->db().exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT)");
            foreign->db().exec("INSERT INTO orders (id, item) VALUES (1, 'pump')");
            setting = foreign->dataSetting();
            data::Db *db = &foreign->db();
            state = [db] {
                return db->scalar(
                    "SELECT string_agg(x, ' ' ORDER BY x) FROM ("
                    " SELECT 'class:' || relname || ':' || relkind::text AS x FROM pg_class WHERE relnamespace = current_schema()::regnamespace"
                    " UNION ALL SELECT 'trigger:' || tgname FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid"
                    "  WHERE c.relnamespace = current_schema()::regnamespace"
                    " UNION ALL SELECT 'function:' || proname FROM pg_proc WHERE pronamespace = current_schema()::regnamespace"
                    " UNION ALL SELECT 'type:' || typname FROM pg_type WHERE typnamespace = current_schema()::regnamespace"
                    " UNION ALL SELECT 'row:' || id || item FROM orders) s").toString().toUtf8();
            };
        }
        const QByteArray before = state();
        QVERIFY(!before.isEmpty());
        writeIni(setting);
        auto w = makeWindow({}, early);
        startUp(*w);
        QCOMPARE(seam->shown().size(), 1);
        QVERIFY2(seam->lastText().startsWith("Fatal error: Unable to access database."), qPrintable(seam->lastText()));
        QVERIFY(!w->databaseReady());
        QCOMPARE(w->exitCode(), 1);
        app.reset();
        QCOMPARE(state(), before);
    }

    void captionMarks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("marks");
        QTest::newRow("plain") << "data" << "";
        QTest::newRow("X: with test") << "X:/test" << " - TEST DATA";
        QTest::newRow("C: with Test") << "C:/Test" << " - LOCAL DATA";
        QTest::newRow("lower v:") << "v:/data" << "";
        QTest::newRow("V: and test") << "V:/labtest" << " - LOCAL DATA - TEST DATA";
    }
    void captionMarks()
    {
        if (testsupport::engineUnderTest() != data::Engine::SQLite) QSKIP("file paths only");
        QFETCH(QString, folder);
        QFETCH(QString, marks);
        const QString db = dir->filePath(folder + "/lab.sqlite");
        QDir().mkpath(QFileInfo(db).absolutePath());
        QVERIFY(copyDatabase(db));
        writeIni(db);
        auto w = makeWindow();
        startUp(*w);
        QCOMPARE(w->windowTitle(), "Velmora Laboratory Information Manager" + marks);
    }

    void updateMarkComesLast()
    {
        if (testsupport::engineUnderTest() != data::Engine::SQLite) QSKIP("file paths only");
        const QString db = dir->filePath("C:/lab.sqlite");
        QDir().mkpath(QFileInfo(db).absolutePath());
        QVERIFY(copyDatabase(db));
        writeFile(dir->filePath("update/velmora"));
        setFileTime(dir->filePath("update/velmora"), QDateTime::currentDateTime().addDays(-2));
        writeIni(db, dir->filePath("update"));
        auto w = makeWindow();
        startUp(*w);
        QCOMPARE(w->windowTitle(), QString("Velmora Laboratory Information Manager - LOCAL DATA *UPDATE*"));
    }

    void statusClearsAfterStartupOnly()
    {
        writeIni(t->dataSetting());
        auto w = makeWindow();
        w->SetStatus("during start-up");
        QVERIFY(!w->statusTimer()->isActive());
        startUp(*w);
        QTimer *timer = w->statusTimer();
        w->SetStatus("first");
        QVERIFY(timer->isActive());
        // Some of the first text's time goes by; the next text starts the 3.5 s again.
        QTRY_VERIFY_WITH_TIMEOUT(timer->remainingTime() < 2000, 60000);
        const int left = timer->remainingTime();
        QElapsedTimer since;
        since.start();
        w->SetStatus("second");
        QVERIFY(timer->remainingTime() > left);
        QCOMPARE(w->statusText(), QString("second"));
        QTRY_COMPARE_WITH_TIMEOUT(w->statusText(), QString(), 60000);
        // Not before the 3.5 s (a coarse timer may fire up to 5 % early).
        QVERIFY2(since.elapsed() >= 3300, qPrintable(QString::number(since.elapsed())));
    }

    void developerModeWord_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("dev");
        QTest::newRow("DEV") << QStringList{"DEV"} << true;
        QTest::newRow("dev") << QStringList{"dev"} << false;
        QTest::newRow("DEVX") << QStringList{"DEVX"} << false;
        QTest::newRow("second") << QStringList{"x", "DEV"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void developerModeWord()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, dev);
        auto w = makeWindow(args);
        QCOMPARE(ktgisDeveloperPC, dev);
        QCOMPARE(w->action("actTestEmail")->isVisible(), dev);
    }

    void popupOrderAndShortcuts()
    {
        auto w = makeWindow();
        QStringList entries;
        for (QAction *a : w->popupMenu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(entries, (QStringList{"&Customers", "&Labs", "&Reports", "&Warning", "-", "&Tests", "&Settings",
                                       "H2o Methods", "PDFSetup", "Payments", "Routes", "MailingLabels", "-",
                                       "Test Status", "Update Req'd Tests", "Status Req'd Tests", "Business Report",
                                       "-", "&About", "Test Email"}));
        QCOMPARE(w->action("actCustomers")->shortcut(), QKeySequence("Alt+C"));
        QCOMPARE(w->action("Payments1")->shortcut(), QKeySequence("Alt+P"));
        QStringList buttons;
        for (const QString &a : TfrmMain::buttonActions()) {
            QToolButton *b = w->button(a);
            QCOMPARE(b->size(), QSize(73, 57));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            buttons << b->toolTip();
        }
        QCOMPARE(buttons, (QStringList{"Customers", "Labs", "Tests", "Reports", "Settings", "X - Close", "Invoices",
                                       "History"}));
        QCOMPARE(w->startupTimer()->interval(), 10);
        QVERIFY(w->startupTimer()->isSingleShot());
        QCOMPARE(w->statusTimer()->interval(), 3500);
    }

    void keyboardShortcutsRunOnce()
    {
        writeIni(t->dataSetting());
        auto w = makeWindow();
        startUp(*w);
        w->activateWindow();
        QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
        QTest::keyClick(w->button("actTests"), Qt::Key_W, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(opened, (QStringList{"Payments1", "actWarning", "actCustomers"}));
    }

    void workingDateAskedOnlyWhenZero()
    {
        writeIni(t->dataSetting());
        auto w = makeWindow();
        startUp(*w);
        int asked = 0;
        w->workingDatePrompt = [&](QDateTime &d) {
            ++asked;
            d = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
            return true;
        };
        w->action("Payments1")->trigger();
        QCOMPARE(asked, 0);
        WorkingDate = QDateTime();
        QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(asked, 1);
        QCOMPARE(WorkingDate.date(), QDate(2026, 3, 1));
        QCOMPARE(opened, (QStringList{"Payments1", "Payments1"}));
    }

    void aboutText()
    {
        writeIni(t->dataSetting());
        auto w = makeWindow();
        startUp(*w);
        const QString text = w->AboutText();
        const QStringList lines = text.split("\r\n");
        QVERIFY(lines[0].startsWith("Velmora vr. "));
        QCOMPARE(lines[2], QString());
        QCOMPARE(lines[3], program());
        QCOMPARE(lines[4], "Last built: " + ktgExeDateStr);
        QVERIFY(lines[5].startsWith("Data: "));
        QVERIFY(!text.contains("password", Qt::CaseInsensitive));
        w->action("actAbout")->trigger();
        QCOMPARE(seam->lastText(), text);
    }

    void positionWrittenOnlyWhenChanged()
    {
        const QString usr = dir->filePath("velmora.USR");
        makeWindow();
        app.reset();
        QVERIFY(!QFile::exists(usr));
        auto moved = makeWindow();
        QCOMPARE(moved->pos(), QPoint(100, 100));
        moved->move(100, 240);
        app.reset();
        QSettings s(usr, QSettings::IniFormat);
        QCOMPARE(s.value("MainForm/Top").toInt(), 240);
        QVERIFY(!s.contains("MainForm/Left"));
        auto w = makeWindow();
        QCOMPARE(w->pos(), QPoint(100, 240));
    }

    // A window's size given by the operator is kept for the next start.
    void windowSizesKeptInThePositionFile()
    {
        const QString usr = dir->filePath("velmora.USR");
        makeWindow();
        {
            QWidget tool(nullptr, Qt::Window);
            tool.setObjectName("frmTool");
            tool.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tool));
            tool.resize(333, 222);
            tool.hide();
        }
        app.reset();
        QCOMPARE(QSettings(usr, QSettings::IniFormat).value("WindowSizes/frmTool").toString(), QString("333x222"));
        makeWindow();
        QWidget tool(nullptr, Qt::Window);
        tool.setObjectName("frmTool");
        tool.resize(500, 400);
        tool.show();
        QCOMPARE(tool.size(), QSize(333, 222));
    }

    void checkForUpdate_data()
    {
        QTest::addColumn<int>("remoteDaysOffset");  // from the running program's date; 9999: no remote file
        QTest::addColumn<bool>("oldRemote");        // remote dated 1 January 2003 00:00
        QTest::addColumn<bool>("waits");
        QTest::newRow("newer") << 1 << false << true;
        QTest::newRow("older still differs") << -1 << false << true;
        QTest::newRow("same date") << 0 << false << false;
        QTest::newRow("no remote") << 9999 << false << false;
        QTest::newRow("cut-off date") << 0 << true << false;
    }
    void checkForUpdate()
    {
        QFETCH(int, remoteDaysOffset);
        QFETCH(bool, oldRemote);
        QFETCH(bool, waits);
        const QDateTime local = QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0));
        setFileTime(program(), local);
        const QString remote = dir->filePath("update/velmora");
        if (remoteDaysOffset != 9999) {
            writeFile(remote);
            setFileTime(remote, oldRemote ? QDateTime(QDate(2003, 1, 1), QTime(0, 0)) : local.addDays(remoteDaysOffset));
        }
        QCOMPARE(ktuCheckForUpdate(program(), dir->filePath("update"), QString(), false, false, QString()), waits);
        QVERIFY(seam->shown().isEmpty());
    }

    void updaterMissingIsReported()
    {
        writeFile(dir->filePath("update/velmora"));
        setFileTime(dir->filePath("update/velmora"), QDateTime::currentDateTime().addDays(-3));
        QVERIFY(ktuCheckForUpdate(program(), dir->filePath("update"), QString(), true, false, QString()));
        QCOMPARE(seam->lastText(),
                 "Application update needed, but " + dir->filePath("bin/DOVevezo.EXE") + " not found. (UTIL002)");
    }

    void exitLaunchesUpdaterWithItsArguments_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("launched");
        // The census counts the names still connected once this program has closed its own connection.
        QTest::newRow("alone") << false << QStringList{} << true;
        QTest::newRow("developer mode") << true << QStringList{} << false;
        QTest::newRow("one other name") << false << QStringList{"ann"} << true;
        QTest::newRow("two other names") << false << QStringList{"ann", "bob"} << false;
    }
    void exitLaunchesUpdaterWithItsArguments()
    {
        QFETCH(bool, dev);
        QFETCH(QStringList, others);
        QFETCH(bool, launched);
        // A database of its own: the census must not see other tests' connections.
        t = std::make_unique<testsupport::TestDb>(true, QStringLiteral("tester"), true);
        // The updater records its arguments, the file complete once it is there. Where
        // the exit must not start it, it is missing: a start would say so at once.
        const QString record = dir->filePath("updater-args.txt");
        const QString updater = dir->filePath(launched ? "bin/updater.sh" : "bin/no-updater.sh");
        if (launched) {
            writeFile(updater, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record.toUtf8()
                                   + ".part' && mv '" + record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
            QFile(updater).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        writeFile(dir->filePath("upd dir/velmora"));
        setFileTime(dir->filePath("upd dir/velmora"), QDateTime::currentDateTime().addDays(-3));
        writeIni(t->dataSetting(), dir->filePath("upd dir"), updater);
        t->db().close();
        std::vector<std::unique_ptr<PresenceProbe>> probes;
        for (const QString &name : others) {
            probes.push_back(std::make_unique<PresenceProbe>(QStringList{"connect", t->dataSetting(), name}));
            QVERIFY(probes.back()->waitReady());
        }
        auto w = makeWindow(dev ? QStringList{"DEV"} : QStringList{});
        startUp(*w);
        w->close();
        QVERIFY2(seam->shown().isEmpty(), qPrintable(seam->lastText()));
        if (launched) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 120000);
            QFile f(record);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(f.readAll()),
                     "[" + dir->filePath("upd dir/velmora") + "]\n[" + program() + "]\n[]\n[]\n");
        }
        QVERIFY(!app->mainModule.connected());
    }
};

VELMORA_DB_TEST_MAIN(TestKtMain)
#include "tst_ktmain.moc"
