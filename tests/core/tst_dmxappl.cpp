// The settings store, counters, error log and owner letterhead of TdmXAppl,
// on both engines; counters and setting creation also under contention from
// other processes (nextkey_probe).
#include "core/OwnerAddress.h"
#include "core/ApplControls.h"
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/data/SchemaScript.h"
#include "platform/os/Os.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/Checks.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QSet>
#include <QSqlDriver>
#include <QSqlRecord>

#include <algorithm>
#include <sqlite3.h>
#include <functional>

using testsupport::count;

using namespace data;

namespace {

// Every number the probes printed, in order.
QList<int> sortedNumbers(const QList<QStringList> &out)
{
    QList<int> numbers;
    for (const QStringList &lines : out)
        for (const QString &l : lines) numbers << l.toInt();
    // Sorted so a caller can compare the numbers against a run by index; toInt gives 0 for a line
    // that is no number.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QStringList itemsOf(const QComboBox &cb)
{
    // Item texts in index order; the edit text of an editable box is not among them.
    QStringList items;
    for (int i = 0; i < cb.count(); ++i) items << cb.itemText(i);
    return items;
}

}  // namespace

// Each slot runs against a fresh TestDb opened under this run's application name, with appl as the
// global dmXAppl and a ScriptedSeam recording every message and the busy depth. The helpers read
// rows with plain SQL, hold locks from other connections, and run the nextkey probe processes that
// contend for counters, settings and the error log.
class TestDmXAppl : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    // The process id keeps this run's sessions apart from other runs on one PostgreSQL server;
    // counterConnectionEndsWithTheKeyTable and countersAfterALostConnection filter
    // pg_stat_activity on it.
    static QString appName() { return QStringLiteral("tester-%1").arg(QCoreApplication::applicationPid()); }
    std::unique_ptr<TdmXAppl> appl;
    std::unique_ptr<ui::ScriptedSeam> user;

    Db &db() { return t->db(); }

    void addSetting(const QString &name, const QString &type, const QVariant &asString, const QVariant &memo = {})
    {
        // Update count 7 lets a test see whether a later write stamped the row; an invalid
        // asString or memo binds as null.
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, "
                                 "ApplControlType, ApplControlAsString, ApplControlMemo, ApplZRowUpdateCnt) "
                                 "VALUES (:n, 'test', 'Tests', :t, :v, :m, 7)"),
                  {{"n", name}, {"t", type}, {"v", asString}, {"m", memo}});
    }

    // The columns of the one row that the statement selects, by lower-case name.
    QVariantMap row(const QString &sql, const Params &params = {})
    {
        QSqlQuery q = db().exec(sql, params);
        QVariantMap m;
        // No row gives an empty map, which tests read as absent. Keys are lower-cased because
        // PostgreSQL reports unquoted column names in lower case while SQLite keeps the declared
        // case.
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) m.insert(rec.fieldName(i).toLower(), q.value(i));
        }
        return m;
    }

    QVariantMap settingRow(const QString &name)
    {
        // Matched in any letter case, so tests check the stored spelling separately.
        return row(QStringLiteral("SELECT * FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", name}});
    }

    QVariantMap keyRow(const QString &name)
    {
        return row(QStringLiteral("SELECT * FROM Key WHERE lower(KeyFieldName) = lower(:n)"), {{"n", name}});
    }

    // Holds the counter row locked from another connection, as another program would.
    std::unique_ptr<Db> lockCounter(const QString &name)
    {
        auto other = t->openAnother();
        // PostgreSQL: FOR UPDATE inside an open transaction locks only that Key row. SQLite: BEGIN
        // IMMEDIATE takes the write lock of the whole database, so writes such as errlog rows are
        // blocked too. The lock lasts until the caller runs ROLLBACK on the returned connection.
        if (other->isPostgres()) {
            other->exec(QStringLiteral("BEGIN"));
            other->rowCount(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = :n FOR UPDATE"),
                            {{"n", name}});
        } else {
            other->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        return other;
    }

    // A change to the counter row from another connection that must not wait.
    void touchCounterFromAnotherConnection(const QString &name)
    {
        auto other = t->openAnother();
        // A 100 ms lock timeout, or no busy wait at all, makes the update fail at once if any lock
        // was left behind instead of waiting for it.
        if (other->isPostgres()) other->exec(QStringLiteral("SET lock_timeout = '100ms'"));
        else other->exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        other->exec(QStringLiteral("UPDATE Key SET KeyZDeleteFlag = FALSE WHERE KeyFieldName = :n"), {{"n", name}});
    }

    // Starts one probe per argument list at the same moment; returns the lines
    // each printed. whileRunning runs once they have all been told to go.
    QList<QStringList> runProbes(const QList<QStringList> &argLists, const std::function<void()> &whileRunning = {})
    {
        std::vector<std::unique_ptr<QProcess>> probes;
        for (const QStringList &args : argLists) {
            // Phase one starts every probe: the data setting first, then the test's arguments. Any
            // failure in any phase returns an empty list, which callers catch by checking its
            // size.
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(NEXTKEY_PROBE), QStringList{t->dataSetting()} + args);
            if (!p->waitForStarted(60000)) return {};
            probes.push_back(std::move(p));
        }
        for (auto &p : probes) {
            // Phase two: each probe prints ready once set up, and none is told to go until all
            // are, so they contend from the same moment.
            while (!p->canReadLine())
                if (!p->waitForReadyRead(120000)) return {};
            if (p->readLine().trimmed() != "ready") return {};
        }
        for (auto &p : probes) {
            // Closing the write channel after go gives the probe end of input.
            p->write("go\n");
            p->closeWriteChannel();
        }
        // Runs after every probe has its go, so it can release a lock they are waiting on.
        if (whileRunning) whileRunning();
        QList<QStringList> out;
        for (auto &p : probes) {
            // A probe that times out, crashes or exits non-zero fails the whole run; its error
            // output is logged.
            if (!p->waitForFinished(180000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                qWarning("probe failed: %s", p->readAllStandardError().constData());
                return {};
            }
            // One list of output lines per probe, in start order, with empty lines dropped.
            out << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return out;
    }

private slots:
    void init()
    {
        // A name of this run's own: other tests share the PostgreSQL server.
        t = std::make_unique<testsupport::TestDb>(true, appName());
        // The module works on the TestDb's connection; dmXAppl is set so code reaching the module
        // through the global uses this one.
        appl = std::make_unique<TdmXAppl>(t->db());
        dmXAppl = appl.get();
        user = std::make_unique<ui::ScriptedSeam>();
    }

    void cleanup()
    {
        // Torn down in reverse order of creation.
        user.reset();
        appl.reset();
        t.reset();
    }

    // ---- module -----------------------------------------------------------------------

    void statusCallbackNamesEachTableOpened()
    {
        QStringList status;
        appl->OnOpenTable = [&status](const QString &text) { status << text; };
        // ActivateDataSets(true) opens the module's tables in a fixed order and reports each;
        // qTemp is left closed.
        ActivateDataSets(appl.get(), true);
        QCOMPARE(status, QStringList({"Opening tblAppl_", "Opening tblKey_", "Opening tblOwner_", "Opening tblMessages_",
                                      "Opening tblApplDG_", "Opening tblPrintCtrl_"}));
        QVERIFY(!appl->qTemp->active());

        // A table that the database lacks is skipped.
        ActivateDataSets(appl.get(), false);
        // Tables closed, OwnInv dropped and the catalogue refreshed so the module sees the table
        // is gone.
        db().exec(QStringLiteral("DROP TABLE OwnInv"));
        db().refreshCatalogue();
        status.clear();
        ActivateDataSets(appl.get(), true);
        // tblMessages_ reads OwnInv, so it alone stays closed and five reports remain; the other
        // tables open as before.
        QVERIFY(!appl->tblMessages_->active());
        QVERIFY(appl->tblAppl_->active() && appl->tblPrintCtrl_->active());
        QCOMPARE(status.size(), 5);
    }

    // ---- settings, one row per setting ----------------------------------------------------

    void applVar_data()
    {
        // type and the two value columns go into a CertLabNbr row; asked is the name passed to
        // ApplVar, expected its answer.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("asString");
        QTest::addColumn<QVariant>("memo");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string, name in other case") << "String" << QVariant("OR100") << QVariant() << "certlabnbr" << "OR100";
        // A memo type in any letter case reads ApplControlMemo and ignores ApplControlAsString.
        QTest::newRow("memo type in lower case") << "memo" << QVariant("not this") << QVariant("line 1\r\nline 2")
                                                 << "CertLabNbr" << "line 1\r\nline 2";
        QTest::newRow("memo type") << "MEMO" << QVariant() << QVariant("a=b") << "CERTLABNBR" << "a=b";
        QTest::newRow("null value") << "String" << QVariant() << QVariant() << "CertLabNbr" << "";
        // A name that only starts like the setting's is no match, and gives an empty answer.
        QTest::newRow("no row") << "String" << QVariant("x") << QVariant() << "CertLabNumber" << "";
    }

    void applVar()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, asString);
        QFETCH(QVariant, memo);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        addSetting(QStringLiteral("CertLabNbr"), type, asString, memo);
        const int rows = count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl"));
        appl->tblAppl_->open();
        // A filter rejecting every row, as another caller might leave it; ApplVar has to clear it
        // to find the setting.
        appl->tblAppl_->setFilter([](Dataset &) { return false; });
        appl->tblAppl_->setFiltered(true);

        QCOMPARE(appl->ApplVar(asked), expected);
        // ApplVar leaves the filter off afterwards.
        QVERIFY(!appl->tblAppl_->filtered());
        const bool found = asked.compare(QLatin1String("CertLabNbr"), Qt::CaseInsensitive) == 0;
        // When found, tblAppl_ is left on that setting's row, in its stored spelling.
        if (found) QCOMPARE(appl->tblAppl_->fieldByName("ApplControlName").asString(), QString("CertLabNbr"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl")), rows);  // nothing created
    }

    void applVarWithDefaultCreatesTheRowOnce()
    {
        // A missing setting is created with the default: the name as given, description "** "
        // followed by SpreadUpper of the name, group Default, type String.
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("EOMSleep"), QStringLiteral("2")), QString("2"));
        const QVariantMap r = settingRow(QStringLiteral("EOMSleep"));
        QCOMPARE(r.value("applcontrolname").toString(), QString("EOMSleep"));
        QCOMPARE(r.value("applcontroldescription").toString(), QString("** E O M Sleep"));
        QCOMPARE(r.value("applcontrolgroup").toString(), QString("Default"));
        QCOMPARE(r.value("applcontroltype").toString(), QString("String"));
        QCOMPARE(r.value("applcontrolasstring").toString(), QString("2"));
        // The table component shows the new row as its current one.
        QCOMPARE(appl->tblAppl_->fieldByName("ApplControlName").asString(), QString("EOMSleep"));

        // Found again in lower case: the stored value wins over the new default, and no second row
        // appears.
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("eomsleep"), QStringLiteral("5")), QString("2"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl WHERE lower(ApplControlName) = 'eomsleep'")), 1);
    }

    void emptyValueGivesTheDefaultWithoutWriting()
    {
        addSetting(QStringLiteral("Blank"), QStringLiteral("String"), QString(""));
        // An empty stored value gives whatever default is passed, on each call.
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("Blank"), QStringLiteral("x")), QString("x"));
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("BLANK"), QStringLiteral("y")), QString("y"));
        const QVariantMap r = settingRow(QStringLiteral("Blank"));
        QCOMPARE(r.value("applcontrolasstring").toString(), QString());
        // The row keeps its empty value and update count 7: nothing was written.
        QCOMPARE(r.value("applzrowupdatecnt").toInt(), 7);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl WHERE lower(ApplControlName) = 'blank'")), 1);
    }

    void applVarWithDefaultB_data()
    {
        QTest::addColumn<QVariant>("stored");  // invalid: no row
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("conversionError");
        // Texts read as: TRUE or false in any case, -1 and 0 as the settings window writes them,
        // any other number as true, empty as the default, yes and N as a field reads them; other
        // text is a conversion error.
        QTest::newRow("no row, default true") << QVariant() << true << true << false;
        QTest::newRow("no row, default false") << QVariant() << false << false << false;
        QTest::newRow("TRUE") << QVariant("TRUE") << false << true << false;
        QTest::newRow("false") << QVariant("false") << true << false << false;
        QTest::newRow("-1 from the settings window") << QVariant("-1") << false << true << false;
        QTest::newRow("0 from the settings window") << QVariant("0") << true << false << false;
        QTest::newRow("other number") << QVariant("2") << false << true << false;
        QTest::newRow("empty gives the default") << QVariant("") << true << true << false;
        QTest::newRow("yes, as a field reads it") << QVariant("yes") << false << true << false;
        QTest::newRow("N, as a field reads it") << QVariant("N") << true << false << false;
        QTest::newRow("text") << QVariant("abc") << false << false << true;
    }

    void applVarWithDefaultB()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QFETCH(bool, conversionError);
        // A Boolean row is stored only when the row gives a value.
        if (stored.isValid()) addSetting(QStringLiteral("AutoPrint"), QStringLiteral("Boolean"), stored);
        // The conversion error reaches the caller as DbError of kind Conversion rather than
        // turning into the default.
        if (conversionError) {
            try {
                appl->ApplVarWithDefaultB(QStringLiteral("autoprint"), defaultValue);
                QFAIL("no conversion error");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), ErrorKind::Conversion);
            }
            return;
        }
        QCOMPARE(appl->ApplVarWithDefaultB(QStringLiteral("autoprint"), defaultValue), expected);
        const QVariantMap r = settingRow(QStringLiteral("AutoPrint"));
        if (!stored.isValid()) {
            // A missing row is created with the name as asked, lower case here, type Boolean,
            // group Default, description "** autoprint" (SpreadUpper finds no capital), and the
            // default written as True or False.
            QCOMPARE(r.value("applcontrolname").toString(), QString("autoprint"));
            QCOMPARE(r.value("applcontroltype").toString(), QString("Boolean"));
            QCOMPARE(r.value("applcontrolgroup").toString(), QString("Default"));
            QCOMPARE(r.value("applcontroldescription").toString(), QString("** autoprint"));
            QCOMPARE(r.value("applcontrolasstring").toString(), QString(defaultValue ? "True" : "False"));
        } else {
            // An existing row is only read, never rewritten.
            QCOMPARE(r.value("applcontrolasstring").toString(), stored.toString());
        }
    }

    void applVarGetListCreatesAMissingList()
    {
        // Lists a new database holds, missing as in a database that lacks them.
        db().exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName IN ('ReqTestWell', 'Reportlist')"));
        // A missing list is created empty, but unlike ApplVarWithDefault its description has no
        // "** " prefix, its group is System and its type MEMO.
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("ReqTestWell")), QStringList());
        const QVariantMap r = settingRow(QStringLiteral("ReqTestWell"));
        QCOMPARE(r.value("applcontroldescription").toString(), QString("Req Test Well"));
        QCOMPARE(r.value("applcontrolgroup").toString(), QString("System"));
        QCOMPARE(r.value("applcontroltype").toString(), QString("MEMO"));

        addSetting(QStringLiteral("Reportlist"), QStringLiteral("MEMO"), QVariant(), QString("Chem1=Chemistry\r\n\r\nMicro1=Micro\r\n"));
        const QStringList lines = appl->ApplVarGetList(QStringLiteral("REPORTLIST"));
        // The memo splits on CRLF: an inner blank line is kept, none follows the final CRLF.
        QCOMPARE(lines, QStringList({"Chem1=Chemistry", "", "Micro1=Micro"}));
        // GetListItem finds Micro1=Micro by a name in another case and gives its value; the
        // QListWidget overload reads the same lines from the widget.
        QCOMPARE(TdmXAppl::GetListItem(lines, QStringLiteral("micro1")), QString("Micro"));
        QListWidget lb;
        lb.addItems(lines);
        QCOMPARE(GetListItem(lb, QStringLiteral("micro1")), QString("Micro"));
    }

    // A setting read again (reports read theirs at every layout) has what
    // another desk saved meanwhile, whatever the case of its name.
    void settingReadAgainSeesAnotherDesk()
    {
        addSetting(QStringLiteral("FooterTest"), QStringLiteral("MEMO"), QVariant(), QString("Line 1"));
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("FooterTest")), QStringList{"Line 1"});
        auto other = t->openAnother();
        // Changed on another connection; the next read, by a lower-case name, returns the new
        // memo, so each read goes to the row again.
        other->exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = 'Line 2' WHERE ApplControlName = 'FooterTest'"));
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("footertest")), QStringList{"Line 2"});
        other->exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName = 'FooterTest'"));
        // ApplVarFind gives an empty optional once the row is deleted elsewhere.
        QVERIFY(!appl->ApplVarFind(QStringLiteral("FooterTest")).has_value());
    }

    void applVarGetComboCreatesNothing()
    {
        QComboBox cb;
        cb.setEditable(true);
        cb.addItems({"kept"});
        cb.setEditText(QStringLiteral("typed"));
        db().exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName = 'Tech'"));  // a new database has it
        // With the setting absent the box keeps its items and no row is made.
        ApplVarGetCombo(*appl, QStringLiteral("Tech"), cb);
        QCOMPARE(itemsOf(cb), QStringList({"kept"}));
        QVERIFY(settingRow(QStringLiteral("Tech")).isEmpty());

        // A bare LF separates the memo's lines too.
        addSetting(QStringLiteral("Tech"), QStringLiteral("MEMO"), QVariant(), QString("AB\nCD"));
        int edits = 0;
        connect(&cb, &QComboBox::editTextChanged, this, [&edits] { ++edits; });
        // The items are replaced, the text typed in the edit field stays, and editTextChanged does
        // not fire.
        ApplVarGetCombo(*appl, QStringLiteral("tech"), cb);
        QCOMPARE(itemsOf(cb), QStringList({"AB", "CD"}));
        QCOMPARE(cb.currentText(), QString("typed"));
        QCOMPARE(edits, 0);
    }

    // The settings window's list services: by description to read, by name to
    // write, both case-sensitive, through tblAppl_.
    void listsByDescriptionAndName()
    {
        // The usual layout keeps one row per setting.
        QVERIFY(appl->OneRowPerSetting());
        db().exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName = 'Micro1Footer1'"));  // a new database has it
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, "
                                 "ApplControlType, ApplControlMemo) VALUES ('Micro1Footer1', 'Micro1 Full - Footer 1', "
                                 "'Reports', 'MEMO', :m)"),
                  {{"m", QString("First\r\n\r\nThird\r\n")}});
        // ApplGetListByDescription matches ApplControlDescription exactly, in its case, and leaves
        // tblAppl_ on the row; another case, or the setting's name, finds nothing.
        QCOMPARE(appl->ApplGetListByDescription(QStringLiteral("Micro1 Full - Footer 1")),
                 QStringList({"First", "", "Third"}));
        QCOMPARE(appl->tblAppl_->fieldByName(QStringLiteral("ApplControlName")).asString(), QString("Micro1Footer1"));
        QCOMPARE(appl->ApplGetListByDescription(QStringLiteral("micro1 full - footer 1")), QStringList());
        QCOMPARE(appl->ApplGetListByDescription(QStringLiteral("Micro1Footer1")), QStringList());

        // ApplSaveList writes each line followed by CRLF into the memo of the setting with exactly
        // that name, then posts, leaving tblAppl_ out of edit.
        appl->ApplSaveList(QStringLiteral("Micro1Footer1"), {"One", "Two"});
        QCOMPARE(db().scalar(QStringLiteral("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = 'Micro1Footer1'"))
                     .toString(),
                 QString("One\r\nTwo\r\n"));
        QVERIFY(!appl->tblAppl_->inWriteState());
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("micro1footer1")), QStringList({"One", "Two"}));

        // Saving to a name in another case or to an unknown name writes nothing and creates no
        // row; the list keeps its earlier lines.
        const int rows = count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl"));
        appl->ApplSaveList(QStringLiteral("micro1footer1"), {"Lost"});  // another case: no such setting
        appl->ApplSaveList(QStringLiteral("NoSuchList"), {"Lost"});
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl")), rows);
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("Micro1Footer1")), QStringList({"One", "Two"}));
    }

    void updateApplVar()
    {
        addSetting(QStringLiteral("PdfDir"), QStringLiteral("String"), QString("/old"));
        addSetting(QStringLiteral("Tallies"), QStringLiteral("MEMO"), QVariant(), QString("R1"));
        appl->tblAppl_->open();
        // UpdateApplVar finds the name in any case and writes ApplControlAsString even for a MEMO
        // setting, leaving the memo as it was.
        appl->UpdateApplVar(QStringLiteral("pdfdir"), QStringLiteral("/new"));
        appl->UpdateApplVar(QStringLiteral("Tallies"), QStringLiteral("text"));
        // An unknown name is ignored, and no row is created for it.
        appl->UpdateApplVar(QStringLiteral("NoSuchSetting"), QStringLiteral("x"));
        QCOMPARE(settingRow(QStringLiteral("PdfDir")).value("applcontrolasstring").toString(), QString("/new"));
        QCOMPARE(settingRow(QStringLiteral("PdfDir")).value("applzrowupdatecnt").toInt(), 7);  // not stamped
        QCOMPARE(settingRow(QStringLiteral("Tallies")).value("applcontrolasstring").toString(), QString("text"));
        QCOMPARE(settingRow(QStringLiteral("Tallies")).value("applcontrolmemo").toString(), QString("R1"));
        QVERIFY(settingRow(QStringLiteral("NoSuchSetting")).isEmpty());
        QCOMPARE(appl->ApplVar(QStringLiteral("PdfDir")), QString("/new"));
        // After ApplVar the table's current record shows the new value.
        QCOMPARE(appl->tblAppl_->fieldByName("ApplControlAsString").asString(), QString("/new"));
    }

    void listItems_data()
    {
        // line is the second of two list lines, after Other=1, so GetListItem has to pass over a
        // line that does not match.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("listItem");
        QTest::addColumn<QString>("itemValue");
        QTest::addColumn<QString>("itemName");
        // For A=B=C, GetListItem gives C, GetItemValue everything after the first "=" (B=C), and
        // GetItemName the part before it; names match whole and in any case.
        QTest::newRow("A=B=C") << "A=B=C" << "a" << "C" << "B=C" << "A";
        // A line without "=" gives empty results from all three.
        QTest::newRow("no =") << "Chem1" << "Chem1" << "" << "" << "";
        QTest::newRow("empty value") << "Key=" << "KEY" << "" << "" << "Key";
        // An empty name matches an empty name part.
        QTest::newRow("empty name") << "=v" << "" << "v" << "v" << "";
        // Chem does not match Chem1, though the line still has a value and a name.
        QTest::newRow("other name") << "Chem1=x" << "Chem" << "" << "x" << "Chem1";
        const QString longValue(1200, QLatin1Char('v'));
        // A 1200-character value comes back cut: 999 characters from GetListItem, 255 from
        // GetItemValue.
        QTest::newRow("long value") << "N=" + longValue << "n" << longValue.left(999) << longValue.left(255) << "N";
    }

    void listItems()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, listItem);
        QFETCH(QString, itemValue);
        QFETCH(QString, itemName);
        QCOMPARE(TdmXAppl::GetListItem(QStringList{QStringLiteral("Other=1"), line}, name), listItem);
        QCOMPARE(TdmXAppl::GetItemValue(line), itemValue);
        QCOMPARE(TdmXAppl::GetItemName(line), itemName);
    }

    void getListItemTakesTheFirstMatch()
    {
        // Two names that differ only in case: the first line wins.
        QCOMPARE(TdmXAppl::GetListItem(QStringList{"X=1", "x=2"}, QStringLiteral("x")), QString("1"));
    }

    void spreadUpper_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // SpreadUpper puts a space before each capital A to Z except a leading one: EOMSleep gives
        // E O M Sleep.
        QTest::newRow("CertLabNbr") << "CertLabNbr" << "Cert Lab Nbr";
        QTest::newRow("EOMSleep") << "EOMSleep" << "E O M Sleep";
        QTest::newRow("lower start") << "aB" << "a B";
        QTest::newRow("one character") << "A" << "A";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no capitals") << "routes" << "routes";
        // Ä gets no space, lying outside A to Z; X after a digit does.
        QTest::newRow("only A to Z") << QStringLiteral("labÄrzt1X") << QStringLiteral("labÄrzt1 X");
    }

    void spreadUpper()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TdmXAppl::SpreadUpper(text), expected);
    }

    // ---- settings, one wide row -------------------------------------------------------------

    void oneRowLayout()
    {
        // Appl rebuilt as one wide row with a column per setting; the catalogue is refreshed so
        // the module sees the new layout.
        db().exec(QStringLiteral("DROP TABLE Appl"));
        data::applySchemaScript(db(), QStringLiteral("CREATE TABLE Appl (ApplID INT NOT NULL PRIMARY KEY, "
                                                     "CertLabNbr VARCHAR(20), EOMSleep VARCHAR(10), AutoPrint BOOLEAN, "
                                                     "ReportList TEXT, LabCount INTEGER)"));
        db().exec(QStringLiteral("INSERT INTO Appl VALUES (1, 'OR100', '', TRUE, :list, 5)"),
                  {{"list", QString("Chem1=Chemistry\r\nMicro1=Micro")}});
        db().refreshCatalogue();

        // ApplVar finds the column in any case and opens tblAppl_ on the way.
        QCOMPARE(appl->ApplVar(QStringLiteral("certlabnbr")), QString("OR100"));
        QVERIFY(appl->tblAppl_->active());
        QCOMPARE(appl->ApplVar(QStringLiteral("Nothing")), QString());
        // Non-text columns come back as text: a boolean as True, an integer as its digits.
        QCOMPARE(appl->ApplVar(QStringLiteral("AutoPrint")), QString("True"));
        QCOMPARE(appl->ApplVar(QStringLiteral("LabCount")), QString("5"));

        // An empty column gives the default; the last check of the test shows the default is not
        // written.
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("EOMSleep"), QStringLiteral("2")), QString("2"));
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("Missing"), QStringLiteral("x")), QString("x"));
        QCOMPARE(appl->ApplVarWithDefaultB(QStringLiteral("autoprint"), false), true);
        QCOMPARE(appl->ApplVarWithDefaultB(QStringLiteral("Missing"), true), true);

        // A TEXT column splits on CRLF like a memo.
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("reportlist")), QStringList({"Chem1=Chemistry", "Micro1=Micro"}));
        QCOMPARE(appl->ApplVarGetList(QStringLiteral("NoList")), QStringList());
        QComboBox cb;
        cb.addItems({"kept"});
        // With no such column the box keeps its items; with one, they are replaced by its lines.
        ApplVarGetCombo(*appl, QStringLiteral("NoList"), cb);
        QCOMPARE(itemsOf(cb), QStringList({"kept"}));
        ApplVarGetCombo(*appl, QStringLiteral("ReportList"), cb);
        QCOMPARE(itemsOf(cb), QStringList({"Chem1=Chemistry", "Micro1=Micro"}));

        // This layout reports no row per setting, and ApplGetListByDescription then matches the
        // column name.
        QVERIFY(!appl->OneRowPerSetting());
        QCOMPARE(appl->ApplGetListByDescription(QStringLiteral("ReportList")),
                 QStringList({"Chem1=Chemistry", "Micro1=Micro"}));
        QCOMPARE(appl->ApplGetListByDescription(QStringLiteral("Nothing")), QStringList());
        // ApplSaveList writes the column with a CRLF after each line; an unknown name adds no
        // column.
        appl->ApplSaveList(QStringLiteral("ReportList"), {"Chem1=Chemistry"});
        appl->ApplSaveList(QStringLiteral("Nothing"), {"Lost"});
        QCOMPARE(db().scalar(QStringLiteral("SELECT ReportList FROM Appl")).toString(), QString("Chem1=Chemistry\r\n"));
        QVERIFY(!db().hasColumn(QStringLiteral("Appl"), QStringLiteral("Nothing")));

        // UpdateApplVar writes the column found in any case; an unknown name adds none, and the
        // table keeps its single row.
        appl->UpdateApplVar(QStringLiteral("CertLabNbr"), QStringLiteral("OR200"));
        appl->UpdateApplVar(QStringLiteral("labcount"), QStringLiteral("7"));
        appl->UpdateApplVar(QStringLiteral("Missing"), QStringLiteral("x"));
        QCOMPARE(appl->ApplVar(QStringLiteral("CertLabNbr")), QString("OR200"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT LabCount FROM Appl")).toInt(), 7);
        QVERIFY(!db().hasColumn(QStringLiteral("Appl"), QStringLiteral("Missing")));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl")), 1);
        // EOMSleep is still empty: ApplVarWithDefault wrote nothing.
        QCOMPARE(db().scalar(QStringLiteral("SELECT EOMSleep FROM Appl")).toString(), QString());
    }

    // ---- counters -----------------------------------------------------------------------------

    void nextKey_data()
    {
        // next, updates and userString are written to the InvoiceNo row first; expected is the
        // number returned, expectedUpdates the update count after the take.
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<QVariant>("updates");
        QTest::addColumn<QVariant>("userString");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("expectedUpdates");
        QTest::addColumn<bool>("keepsUser");
        // A null update count counts as 0, so one take leaves 1; 5 becomes 6.
        QTest::newRow("41, no count") << QVariant(41) << QVariant() << QVariant() << 41 << 1 << false;
        QTest::newRow("41, count 5, user set") << QVariant(41) << QVariant(5) << QVariant("someone") << 41 << 6 << true;
        // An empty user text is replaced just as a null one is.
        QTest::newRow("empty user text") << QVariant(7) << QVariant(1) << QVariant("") << 7 << 2 << false;
        // A counter with no number yet gives 0 and is left at 1.
        QTest::newRow("no number yet") << QVariant() << QVariant() << QVariant() << 0 << 1 << false;
    }

    void nextKey()
    {
        QFETCH(QVariant, next);
        QFETCH(QVariant, updates);
        QFETCH(QVariant, userString);
        QFETCH(int, expected);
        QFETCH(int, expectedUpdates);
        QFETCH(bool, keepsUser);
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n, KeyZRowUpdateCnt = :c, KeyZUserString = :u "
                                 "WHERE KeyFieldName = 'InvoiceNo'"),
                  {{"n", next}, {"c", updates}, {"u", userString}});
        // One second before now, checked with a further second of slack, so a stamp with
        // whole-second precision passes.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        // A name in mixed case: counters are found in any letter case.
        QCOMPARE(appl->NextKey(QStringLiteral("invoiceNO")), expected);
        const QVariantMap r = keyRow(QStringLiteral("InvoiceNo"));
        // The stored number moves one past the number returned.
        QCOMPARE(r.value("keynextnumber").toInt(), expected + 1);
        QCOMPARE(r.value("keyzrowupdatecnt").toInt(), expectedUpdates);
        // A set user text is kept; otherwise the first 8 characters of the database user name are
        // written.
        QCOMPARE(r.value("keyzuserstring").toString(), keepsUser ? userString.toString() : db().userName().left(8));
        QVERIFY(!r.value("keyzrowupdate").isNull());
        // Read as text: the first 19 characters, with an ISO "T" turned into a space, parse as
        // date and time on both engines.
        QVERIFY(QDateTime::fromString(r.value("keyzrowupdate").toString().left(19).replace('T', ' '),
                                      "yyyy-MM-dd HH:mm:ss") >= before.addSecs(-1));
        QVERIFY(user->texts().isEmpty());
        // No message, and a busy depth of 0: any busy indicator raised was taken down again.
        QCOMPARE(user->busyDepth(), 0);
        QVERIFY(appl->tblKey_->active());
        // On SQLite the program's connection is left with a busy timeout of 5000 ms.
        if (!db().isPostgres()) QCOMPARE(db().scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    }

    // A block of numbers is one take: the first comes back, the counter moves
    // on by the block, and the numbers after it follow on.
    void nextKeyBlock()
    {
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 41 WHERE KeyFieldName = 'InvoiceNo'"));
        // From 41: a block of 5 returns 41 and leaves 46; NextKey returns 46, leaving 47; a block
        // of 1 returns 47, leaving 48. Three takes add three to the update count, whatever the
        // block size.
        QCOMPARE(appl->NextKeyBlock(QStringLiteral("InvoiceNo"), 5), 41);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 46);
        QCOMPARE(appl->NextKeyBlock(QStringLiteral("invoiceno"), 1), 47);
        const QVariantMap r = keyRow(QStringLiteral("InvoiceNo"));
        QCOMPARE(r.value("keynextnumber").toInt(), 48);
        QCOMPARE(r.value("keyzrowupdatecnt").toInt(), 3);
        QVERIFY(user->texts().isEmpty());
    }

    // On SQLite a number is one statement on the program's connection: the
    // busy timeout is set on the connection's handle, the statement is its own
    // transaction. The connection's own wait is back afterwards.
    void nextKeyIsOneStatement()
    {
        if (db().isPostgres()) QSKIP("PostgreSQL takes numbers on a connection of their own");
        const int first = appl->NextKey(QStringLiteral("InvoiceNo"));  // the statement prepared
        QStringList statements;
        // The driver handle is a QVariant holding a sqlite3 pointer; its type name is checked
        // before the cast.
        const QVariant h = db().qdb().driver()->handle();
        QVERIFY(qstrcmp(h.typeName(), "sqlite3*") == 0);
        sqlite3 *handle = *static_cast<sqlite3 *const *>(h.data());
        // SQLITE_TRACE_STMT hands the callback each statement's SQL as it starts. The lambda
        // captures nothing, so it converts to the C function pointer, and the list comes through
        // the context pointer.
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT,
                         [](unsigned, void *log, void *, void *sql) {
                             // Triggers show as comments: the statement's own, not statements of the program.
                             const QString text = QString::fromUtf8(static_cast<const char *>(sql));
                             if (!text.startsWith(QLatin1String("--"))) static_cast<QStringList *>(log)->append(text);
                             return 0;
                         },
                         &statements);
        const int number = appl->NextKey(QStringLiteral("InvoiceNo"));
        // Tracing is switched off before the list goes out of scope.
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        QCOMPARE(number, first + 1);
        // Exactly one statement on this connection for the take, an UPDATE on Key.
        QCOMPARE(statements.size(), 1);
        QVERIFY2(statements.first().startsWith("UPDATE Key SET KeyNextNumber"), qPrintable(statements.first()));
        // The connection's lock timeout, and SQLite's busy_timeout, are kLockTimeoutMs again after
        // the take.
        QCOMPARE(db().lockTimeout(), kLockTimeoutMs);
        QCOMPARE(db().scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), kLockTimeoutMs);
    }

    // After a first number the counter is taken by its key; a row another desk
    // renamed, removed or made again is looked up by name once more, and a key
    // taken over by another counter is never used for this one.
    void counterRowChangedElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");  // 0: "Could not find key"
        QTest::newRow("untouched") << "" << 2;
        // Renamed only in letter case: the row keeps its key and its name still matches, so the
        // count goes on.
        QTest::newRow("renamed in another case") << "UPDATE Key SET KeyFieldName = 'INVOICENO' WHERE KeyFieldName = 'InvoiceNo'" << 2;
        // Renamed to another name: the counter is gone, and the take fails with the message.
        QTest::newRow("renamed") << "UPDATE Key SET KeyFieldName = 'Billing' WHERE KeyFieldName = 'InvoiceNo'" << 0;
        // Deleted and made again with key 90 and number 500: the key held is gone, so the name
        // finds the new row.
        QTest::newRow("made again") << "DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo';"
                                       "INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (90, 'InvoiceNo', 500)"
                                    << 500;
        // The same key now belongs to another counter: it must not be used, so the take fails and
        // Other keeps 700.
        QTest::newRow("key taken by another counter")
            << "UPDATE Key SET KeyFieldName = 'Other', KeyNextNumber = 700 WHERE KeyFieldName = 'InvoiceNo'" << 0;
    }

    void counterRowChangedElsewhere()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        // The first take; afterwards the counter is held by its key.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 1);
        if (!change.isEmpty()) {
            auto other = t->openAnother();
            // The change is split at ";" and run on another connection; finish() releases each
            // query.
            for (const QString &statement : change.split(QLatin1Char(';'))) other->exec(statement).finish();
        }
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), expected);
        if (expected == 0) QCOMPARE(user->texts(), QStringList({"Could not find key :InvoiceNo (APP0901)"}));
        else QVERIFY(user->texts().isEmpty());
        if (change.contains(QLatin1String("'Other'")))
            QCOMPARE(keyRow(QStringLiteral("Other")).value("keynextnumber").toInt(), 700);
    }

    void nextKeyMissingCounter()
    {
        // An unknown counter gives 0 and a message, leaves no busy indicator, and writes nothing
        // to errlog.
        QCOMPARE(appl->NextKey(QStringLiteral("NoSuchKey")), 0);
        QCOMPARE(user->texts(), QStringList({"Could not find key :NoSuchKey (APP0901)"}));
        QCOMPARE(user->busyDepth(), 0);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM errlog")), 0);
    }

    void nextKeyWithDefault()
    {
        // The counter is created with the default as its first number: 1500 returned, 1501 stored.
        // Found again in lower case, the default 1 is ignored: 1501 returned, 1502 stored.
        QCOMPARE(appl->NextKeyWithDefault(QStringLiteral("PrintBatch"), QStringLiteral("1500")), 1500);
        QCOMPARE(appl->NextKeyWithDefault(QStringLiteral("printbatch"), QStringLiteral("1")), 1501);
        QVariantMap r = keyRow(QStringLiteral("PrintBatch"));
        QCOMPARE(r.value("keyfieldname").toString(), QString("PrintBatch"));
        QCOMPARE(r.value("keyid").toInt(), 6);  // after the five counters of a new database
        QCOMPARE(r.value("keynextnumber").toInt(), 1502);
        // A row made this way carries dmxappl1 as its user text.
        QCOMPARE(r.value("keyzuserstring").toString(), QString("dmxappl1"));
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key WHERE lower(KeyFieldName) = 'printbatch'")), 1);

        // A start that is no whole number fails only when it would be used.
        QCOMPARE(appl->NextKeyWithDefault(QStringLiteral("PrintBatch"), QStringLiteral("abc")), 1502);
        try {
            // For a counter not yet there the text must be converted: DbError of kind Conversion,
            // and no row is made.
            appl->NextKeyWithDefault(QStringLiteral("Other"), QStringLiteral("abc"));
            QFAIL("no conversion error");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Conversion);
        }
        QVERIFY(keyRow(QStringLiteral("Other")).isEmpty());
        QVERIFY(user->texts().isEmpty());
    }

    // Inside the caller's transaction: PostgreSQL takes the number on its own
    // connection, so it stays spent; SQLite (one writer) takes it inside the
    // caller's transaction and gives it back with a rollback.
    void nextKeyInsideTheCallersTransaction()
    {
        {
            // Not committed: leaving the block undoes the caller's work, the sysctrl update
            // included.
            Transaction tx(db());
            db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 9"));
            QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 1);
        }
        // PostgreSQL: 1 stays spent and 2 comes next. SQLite: 1 again.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), db().isPostgres() ? 2 : 1);
        QVERIFY(user->texts().isEmpty());
    }

    // PostgreSQL: the counters' own connection carries the operator's name (one
    // name for the census) and ends when tblKey_ closes, as at exit. (The
    // change notices need no connection of their own.)
    void counterConnectionEndsWithTheKeyTable()
    {
        if (!db().isPostgres()) QSKIP("SQLite takes numbers on the program's connection");
        // Sessions of this run on the current database, found by application name.
        const QString sessions = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                "WHERE datname = current_database() AND application_name = '%1'")
                                     .arg(appName());
        QVERIFY(db().notices());
        // Before any take only the program's own session, though change notices are on.
        QCOMPARE(count(db(), sessions), 1);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 1);
        // The first take opens the counters' own connection.
        QCOMPARE(count(db(), sessions), 2);
        // Closing the module's tables closes tblKey_ and that connection with it; the server may
        // list it a while longer.
        ActivateDataSets(appl.get(), false);
        QTRY_COMPARE_WITH_TIMEOUT(count(db(), sessions), 1, 60000);
        // The next take opens it again and carries on at 2.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 2);
    }

    void nextKeyPassesOtherErrorsOn()
    {
        if (db().isPostgres()) {
            // A trigger refuses any update that sets the next number above 3: the takes of 1 and 2
            // store 2 and 3, the third would store 4.
            db().exec(QStringLiteral("CREATE FUNCTION key_guard() RETURNS trigger LANGUAGE plpgsql AS "
                                     "'BEGIN IF NEW.KeyNextNumber > 3 THEN RAISE EXCEPTION ''counter limit''; END IF; "
                                     "RETURN NEW; END'"));
            db().exec(QStringLiteral("CREATE TRIGGER key_guard BEFORE UPDATE ON Key FOR EACH ROW EXECUTE FUNCTION key_guard()"));
        } else {
            db().exec(QStringLiteral("CREATE TRIGGER key_guard BEFORE UPDATE ON Key WHEN NEW.KeyNextNumber > 3 "
                                     "BEGIN SELECT RAISE(ABORT, 'counter limit'); END"));
        }
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 1);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 2);
        // Timed to show the error is not taken for a lock and retried.
        QElapsedTimer timer;
        timer.start();
        try {
            appl->NextKey(QStringLiteral("InvoiceNo"));
            QFAIL("the error was not passed on");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("counter limit")), qPrintable(e.message()));
            // Passed on as it came, and not as a lock error.
            QVERIFY(e.kind() != ErrorKind::Locked);
        }
        QVERIFY(timer.elapsed() < 900);  // no retries
        QCOMPARE(user->busyDepth(), 0);
        QVERIFY(user->texts().isEmpty());
        // Nothing stays locked, and nothing was taken.
        touchCounterFromAnotherConnection(QStringLiteral("InvoiceNo"));
        // The failed take stored nothing: still 3.
        QCOMPARE(keyRow(QStringLiteral("InvoiceNo")).value("keynextnumber").toInt(), 3);
        // PostgreSQL's DROP TRIGGER names the table; SQLite's does not.
        db().exec(QStringLiteral("DROP TRIGGER key_guard") + (db().isPostgres() ? QStringLiteral(" ON Key") : QString()));
        // Without the trigger the same number is taken.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 3);
    }

    // After the server ended the program's sessions (a restart, a backend
    // killed) the first take runs again on a connection made anew: it never
    // reached the server. One that the server refused again gives the data
    // layer's message, takes nothing, and the next take goes through.
    void countersAfterALostConnection()
    {
        if (!db().isPostgres()) QSKIP("an embedded database has no server to lose");
        // A separate admin connection under its own name, so it is not among this run's sessions.
        auto admin = t->openAnother(QStringLiteral("admin"));
        const QString mine = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = '%1'").arg(appName());
        // The change notices' poll may make the program's connection again at once: the sessions ended are waited for.
        auto endSessions = [&] {
            // Pids of this run's sessions, joined with commas; there has to be at least one.
            const QString ended = admin->scalar(QStringLiteral("SELECT string_agg(pid::text, ',') FROM (%1) s").arg(mine)).toString();
            QVERIFY(!ended.isEmpty());
            admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM (%1) s").arg(mine));
            // Waits only for those pids to vanish; new sessions with new pids may already be
            // there.
            QTRY_VERIFY_WITH_TIMEOUT(!admin->scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE pid = ANY(CAST(:p AS int[]))"),
                                                    {{QStringLiteral("p"), QStringLiteral("{%1}").arg(ended)}})
                                          .isValid(),
                                     60000);
        };
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 1);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 2);  // by its row now
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 40"));
        // The sysctrl control number, 40 first.
        QCOMPARE(appl->NextControlNo(), 40);

        // After each loss the next take, whether a counter by its row, the control number or a new
        // counter, succeeds without any message.
        endSessions();
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 3);
        endSessions();
        QCOMPARE(appl->NextControlNo(), 41);
        endSessions();
        QCOMPARE(appl->NextKey(QStringLiteral("LabNo")), 1);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 4);
        QVERIFY2(user->texts().isEmpty(), qPrintable(user->texts().join('\n')));

        // The server ends the session under the take twice over.
        admin->exec(QStringLiteral("CREATE SEQUENCE end_takes"));  // counts outside the ended transactions
        // The trigger's first two calls end their own backend and sleep, so the take and its retry
        // on a new connection both lose their session; the sequence keeps the count through the
        // ended transactions, and the third call passes.
        admin->exec(QStringLiteral(
            "CREATE FUNCTION end_take() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN "
            "IF nextval(''end_takes'') <= 2 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
            "PERFORM pg_sleep(5); END IF; RETURN NEW; END'"));
        admin->exec(QStringLiteral("CREATE TRIGGER end_take BEFORE UPDATE ON Key FOR EACH ROW EXECUTE FUNCTION end_take()"));
        try {
            appl->NextKey(QStringLiteral("InvoiceNo"));
            QFAIL("a take the server ended passed unnoticed");
        } catch (const DbError &e) {
            // The error is of kind Connection and says the number was not saved, without raw
            // server or driver text.
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QVERIFY2(e.message().contains(QLatin1String("not saved")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("FATAL")) && !e.message().contains(QLatin1String("QPSQL")),
                     qPrintable(e.message()));
        }
        // Nothing was taken: 1 to 4 went earlier, 5 is still next, and the third trigger call lets
        // it through.
        QCOMPARE(keyRow(QStringLiteral("InvoiceNo")).value("keynextnumber").toInt(), 5);
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 5);
    }

    void lockedCounterGivesKey5035()
    {
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 41 WHERE KeyFieldName = 'InvoiceNo'"));
        // tblKey_ is open before the lock, so only the take meets it.
        appl->tblKey_->open();
        auto other = lockCounter(QStringLiteral("InvoiceNo"));
        QElapsedTimer timer;
        timer.start();
        // A locked counter gives 0 once its attempts run out.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 0);
        const qint64 took = timer.elapsed();
        // Three attempts of a 1 s lock wait, each followed by a 1 s pause.
        QVERIFY2(took >= 5500 && took < 15000, qPrintable(QString::number(took)));
        QCOMPARE(user->texts(), QStringList({"Record for key InvoiceNo is locked. (KEY5035)"}));
        QCOMPARE(user->busyDepth(), 0);
        const QString logged = QStringLiteral("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'KEY5035' "
                                              "AND ErrMsg = 'Record for key InvoiceNo is locked.'");
        // PostgreSQL locks only the Key row, so the errlog row is written at once.
        if (db().isPostgres()) {
            QCOMPARE(count(db(), logged), 1);
            QCOMPARE(appl->pendingErrLogRows(), 0);
        } else {
            // SQLite: the whole database is locked; the row waits for the lock to go.
            QCOMPARE(appl->pendingErrLogRows(), 1);
        }

        other->exec(QStringLiteral("ROLLBACK"));
        timer.restart();
        // With the lock gone the next take returns quickly, and the waiting log row is now
        // written.
        QCOMPARE(appl->NextKey(QStringLiteral("InvoiceNo")), 41);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(count(db(), logged), 1);
        QCOMPARE(appl->pendingErrLogRows(), 0);
        const QVariantMap r = row(QStringLiteral("SELECT * FROM errlog"));
        // The log row's user is the operating system user name cut to 12 characters; the
        // executable stamp and time are set.
        QCOMPARE(r.value("erruser").toString(), os::userName().left(12));
        QVERIFY(!r.value("errexets").toString().isEmpty());
        QVERIFY(!r.value("errdttm").isNull());
    }

    void processesTakeDistinctConsecutiveNumbers()
    {
        // Update count NULL, so that counted from 0 it ends at the number of takes.
        db().exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 1000, KeyZRowUpdateCnt = NULL WHERE KeyFieldName = 'InvoiceNo'"));
        QList<QStringList> args;
        // Eight probes of 500 takes each, the name's case alternating: 4000 numbers.
        for (int i = 0; i < 8; ++i) args << QStringList{QString::fromLatin1(i % 2 ? "invoiceno" : "InvoiceNo"), "500"};
        const QList<QStringList> out = runProbes(args);
        QCOMPARE(out.size(), 8);
        QList<int> numbers;
        for (const QStringList &lines : out) {
            QCOMPARE(lines.size(), 500);
            for (const QString &l : lines) numbers << l.toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers.size(), 4000);
        // 1000 to 4999 with no gap or repeat: no number given twice, none lost.
        for (int i = 0; i < numbers.size(); ++i) QCOMPARE(numbers.at(i), 1000 + i);
        const QVariantMap r = keyRow(QStringLiteral("InvoiceNo"));
        // Next number 5000 and update count 4000, one per take; errlog is empty, so no take failed
        // on a lock.
        QCOMPARE(r.value("keynextnumber").toInt(), 5000);
        QCOMPARE(r.value("keyzrowupdatecnt").toInt(), 4000);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM errlog")), 0);
    }

    void processesCreatingOneCounterMakeOneRow()
    {
        QList<QStringList> args;
        // Each probe creates RunBatch with its own start, 100 to 107, then takes 50.
        for (int i = 0; i < 8; ++i) args << QStringList{QStringLiteral("RunBatch"), "50", QString::number(100 + i)};
        const QList<QStringList> out = runProbes(args);
        QCOMPARE(out.size(), 8);
        const QList<int> numbers = sortedNumbers(out);
        QCOMPARE(numbers.size(), 400);
        QCOMPARE(QSet<int>(numbers.begin(), numbers.end()).size(), 400);
        QCOMPARE(numbers.last() - numbers.first(), 399);  // consecutive from the winner's start
        // The start is one probe's default.
        QVERIFY(numbers.first() >= 100 && numbers.first() <= 107);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key WHERE lower(KeyFieldName) = 'runbatch'")), 1);
    }

    void processesCreatingOneSettingMakeOneRow()
    {
        QList<QStringList> args;
        // Each probe creates RaceSetting with a default of its own and prints the value it reads
        // back.
        for (int i = 0; i < 8; ++i) args << QStringList{QStringLiteral("--setting"), "RaceSetting", QStringLiteral("p%1").arg(i)};
        const QList<QStringList> out = runProbes(args);
        QCOMPARE(out.size(), 8);
        const QString stored = settingRow(QStringLiteral("RaceSetting")).value("applcontrolasstring").toString();
        QVERIFY(stored.startsWith(QLatin1Char('p')));
        for (const QStringList &lines : out) QCOMPARE(lines, QStringList{stored});  // the first default wins
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl WHERE lower(ApplControlName) = 'racesetting'")), 1);
    }

    // Eight desks creating different new counters at once: every one is made,
    // each with a KeyID of its own.
    void processesCreatingDifferentCountersMakeEveryOne()
    {
        QList<QStringList> args;
        // Each probe makes counters named its prefix followed by 1 to 4 and prints the first
        // number of each, 1; Held1 below shows the naming.
        for (int i = 0; i < 8; ++i) args << QStringList{"--create", QStringLiteral("Batch%1x").arg(i), "4"};
        // PostgreSQL: the desks' first inserts meet at a table lock and are let go together.
        auto holder = t->openAnother();
        if (holder->isPostgres()) {
            holder->exec(QStringLiteral("BEGIN"));
            holder->exec(QStringLiteral("LOCK TABLE Key IN EXCLUSIVE MODE"));
        }
        const QList<QStringList> out = runProbes(args, [&] {
            if (!holder->isPostgres()) return;
            const QString waiting = QStringLiteral(
                "SELECT COUNT(*) FROM pg_locks l LEFT JOIN pg_class c ON c.oid = l.relation "
                "WHERE NOT l.granted AND (l.locktype = 'advisory' OR (c.relname = 'key' AND c.relnamespace = "
                "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())))");
            // Waits until at least four lock waits, advisory or on the Key table, are queued, then
            // releases them together.
            QTRY_VERIFY_WITH_TIMEOUT(holder->scalar(waiting).toInt() >= 4, 60000);
            holder->exec(QStringLiteral("ROLLBACK"));
        });
        QCOMPARE(out.size(), 8);
        for (const QStringList &lines : out) QCOMPARE(lines, QStringList(4, QStringLiteral("1")));
        // 8 probes × 4 counters = 32 rows.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key WHERE KeyFieldName LIKE 'Batch%'")), 32);
        // Every KeyID in the table is distinct.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(DISTINCT KeyID) FROM Key")), count(db(), QStringLiteral("SELECT COUNT(*) FROM Key")));
    }

    // A creator that meets another desk's lock on the table for longer than
    // its own lock wait waits it out: the counter is made once the lock goes.
    void creationWaitsOutALockHeldElsewhere()
    {
        auto holder = t->openAnother();
        // PostgreSQL: an exclusive lock on the Key table. SQLite: the database write lock.
        if (holder->isPostgres()) {
            holder->exec(QStringLiteral("BEGIN"));
            holder->exec(QStringLiteral("LOCK TABLE Key IN EXCLUSIVE MODE"));
        } else {
            holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        const QList<QStringList> out = runProbes({{"--create", "Held", "1"}}, [&] {
            if (holder->isPostgres()) {
                // The creator's wait for the table, known by its backend and start
                // (pg_locks is read afresh in the holder's transaction).
                const auto waiter = [&] {
                    QSqlQuery q = holder->exec(QStringLiteral(
                        "SELECT pid, waitstart FROM pg_locks WHERE NOT granted AND relation = CAST('key' AS regclass)"));
                    return q.next() ? q.value(0).toString() + ' ' + q.value(1).toDateTime().toString(Qt::ISODateWithMs)
                                    : QString();
                };
                QString first;
                // The first wait, known by backend and start time.
                QTRY_VERIFY_WITH_TIMEOUT(!(first = waiter()).isEmpty(), 60000);
                // Its lock wait ran out, and it waits again.
                QTRY_VERIFY_WITH_TIMEOUT(!waiter().isEmpty() && waiter() != first, 60000);
            } else {
                // Longer than one busy wait of the creator.
                QElapsedTimer held;
                held.start();
                // Held for more than one and a half lock timeouts.
                QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() > data::kLockTimeoutMs * 3 / 2, 60000);
            }
            holder->exec(QStringLiteral("ROLLBACK"));
        });
        // The creator's single counter is made, with first number 1, once the lock goes.
        QCOMPARE(out, QList<QStringList>{QStringList{QStringLiteral("1")}});
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key WHERE KeyFieldName = 'Held1'")), 1);
    }

    // A name the column cannot hold is refused before anything is written.
    void counterNameTooLongIsRefused()
    {
        const int before = count(db(), QStringLiteral("SELECT COUNT(*) FROM Key"));
        try {
            // 36 characters are refused as TooLong with nothing written; 35 fit.
            appl->NextKeyWithDefault(QString(36, QLatin1Char('N')), QStringLiteral("1"));
            QFAIL("a name longer than the column was accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::TooLong);
        }
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key")), before);
        QCOMPARE(appl->NextKeyWithDefault(QString(35, QLatin1Char('N')), QStringLiteral("7")), 7);
    }

    // Setting and counter names in other alphabets: the program and the
    // database fold them alike, so a name is found again in any letter case.
    void namesInOtherAlphabets()
    {
        // A setting whose name starts with Ü: created, then found again with the stored value
        // kept.
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("ÜberWert"), QStringLiteral("1")), QString("1"));
        QCOMPARE(appl->ApplVarWithDefault(QStringLiteral("ÜberWert"), QStringLiteral("2")), QString("1"));
        // Updated through a lower-case name and read in upper case: the database and the program
        // fold ü and Ü alike.
        appl->UpdateApplVar(QStringLiteral("überwert"), QStringLiteral("3"));
        QCOMPARE(appl->ApplVar(QStringLiteral("ÜBERWERT")), QString("3"));
        // The stored name keeps the case it was created with.
        QCOMPARE(appl->tblAppl_->fieldByName("ApplControlName").asString(), QString("ÜberWert"));
        // The pattern skips the first letter, so the count does not depend on how the database
        // compares Ü.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Appl WHERE ApplControlName LIKE '%berWert'")), 1);

        // Zähler: created at 5, then 6 in upper case, then 7 in lower case with the default
        // ignored; 8 is stored next.
        QCOMPARE(appl->NextKeyWithDefault(QStringLiteral("Zähler"), QStringLiteral("5")), 5);
        QCOMPARE(appl->NextKey(QStringLiteral("ZÄHLER")), 6);
        QCOMPARE(appl->NextKeyWithDefault(QStringLiteral("zähler"), QStringLiteral("1")), 7);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM Key WHERE KeyNextNumber = 8")), 1);
        QVERIFY(user->texts().isEmpty());
    }

    // ---- payment transaction counter ------------------------------------------------------

    void nextControlNo()
    {
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 57"));
        // The control number comes from sysctrl.ControlNo: 57, then 58, leaving 59. count() here
        // reads that stored number, not a row count.
        QCOMPARE(appl->NextControlNo(), 57);
        QCOMPARE(appl->NextControlNo(), 58);
        QCOMPARE(count(db(), QStringLiteral("SELECT ControlNo FROM sysctrl")), 59);
        // A null counter starts at 0, then 1.
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = NULL"));
        QCOMPARE(appl->NextControlNo(), 0);  // an empty counter starts at 0, as NextKey's do
        QCOMPARE(appl->NextControlNo(), 1);
        QVERIFY(user->texts().isEmpty());
        QCOMPARE(user->busyDepth(), 0);
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 0"));
        // TakeControlNo returns an optional, so a taken 0 is told apart from a failure.
        QCOMPARE(appl->TakeControlNo(), std::optional<int>(0));  // batch 0 is a real one
        QVERIFY(user->texts().isEmpty());
        // Without the sysctrl row NextControlNo gives 0 with a message, and TakeControlNo an empty
        // optional.
        db().exec(QStringLiteral("DELETE FROM sysctrl"));
        QCOMPARE(appl->NextControlNo(), 0);
        QCOMPARE(user->texts(), QStringList({"Could not find key :ControlNo (APP0901)"}));
        QCOMPARE(appl->TakeControlNo(), std::nullopt);
    }

    void processesTakeDistinctConsecutiveControlNumbers()
    {
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 100"));
        // Eight probes of 25 control numbers from 100: 100 to 299 with no gap, 300 stored.
        const QList<QStringList> out = runProbes(QList<QStringList>(8, QStringList{"--control", "25"}));
        QCOMPARE(out.size(), 8);
        const QList<int> numbers = sortedNumbers(out);
        QCOMPARE(numbers.size(), 200);
        for (int i = 0; i < numbers.size(); ++i) QCOMPARE(numbers.at(i), 100 + i);
        QCOMPARE(count(db(), QStringLiteral("SELECT ControlNo FROM sysctrl")), 300);
    }

    // ---- error log --------------------------------------------------------------------------

    void writeErrLog_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("stored");  // code, message, stamp, user
        // Stored as passed when within the columns' widths.
        QTest::newRow("as given") << "PCTRL001" << "Printer not found" << "01/02/2024 3:04:05" << "alice"
                                  << QStringList{"PCTRL001", "Printer not found", "01/02/2024 3:04:05", "alice"};
        const QString longText(300, QLatin1Char('m'));
        // Longer values are cut: code to 8, message to 255, stamp to 20, user to 12 characters.
        QTest::newRow("cut to the widths") << "PCTRL0012345" << longText << "01/02/2024 3:04:05 PM" << "averyverylongname"
                                           << QStringList{"PCTRL001", longText.left(255), "01/02/2024 3:04:05 P", "averyverylon"};
        // An empty stamp becomes the executable's modification time formatted "ddddd tt" and cut
        // to 20; an empty user becomes the operating system user name cut to 12.
        QTest::newRow("defaults") << "FYI_FF" << "note" << "" << ""
                                  << QStringList{"FYI_FF", "note",
                                                 formatLegacy("ddddd tt", QFileInfo(QCoreApplication::applicationFilePath()).lastModified()).left(20),
                                                 os::userName().left(12)};
    }

    void writeErrLog()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, stamp);
        QFETCH(QString, who);
        QFETCH(QStringList, stored);
        appl->WriteErrLog(code, message, stamp, who);
        const QVariantMap r = row(QStringLiteral("SELECT * FROM errlog"));
        QCOMPARE((QStringList{r.value("errnbr").toString(), r.value("errmsg").toString(), r.value("errexets").toString(),
                              r.value("erruser").toString()}),
                 stored);
        // The time column is set whatever is passed, and no message is shown.
        QVERIFY(!r.value("errdttm").isNull());
        QVERIFY(user->texts().isEmpty());
    }

    void writeErrLogNamesItsColumns()
    {
        db().exec(QStringLiteral("DROP TABLE errlog"));
        // errlog rebuilt with its columns in another order: the values land by column name.
        data::applySchemaScript(db(), QStringLiteral("CREATE TABLE errlog (ErrID @AUTOKEY@, ErrUser VARCHAR(12), "
                                                     "ErrDTTM TIMESTAMP, ErrNbr VARCHAR(8), ErrMsg VARCHAR(255), "
                                                     "ErrExeTS VARCHAR(20))"));
        db().refreshCatalogue();
        appl->WriteErrLog(QStringLiteral("PCTRL002"), QStringLiteral("No printer"), QStringLiteral("stamp"), QStringLiteral("bob"));
        const QVariantMap r = row(QStringLiteral("SELECT * FROM errlog"));
        QCOMPARE(r.value("errnbr").toString(), QString("PCTRL002"));
        QCOMPARE(r.value("errmsg").toString(), QString("No printer"));
        QCOMPARE(r.value("errexets").toString(), QString("stamp"));
        QCOMPARE(r.value("erruser").toString(), QString("bob"));
    }

    // A log row the locked database refused outlives its program, even one
    // killed at once, and is written at the next start.
    void errLogRowsOutliveAKilledProgram()
    {
        // Another connection locks errlog on PostgreSQL, or the whole database on SQLite, so the
        // probe's log row is refused.
        auto other = t->openAnother();
        if (other->isPostgres()) {
            other->exec(QStringLiteral("BEGIN"));
            other->exec(QStringLiteral("LOCK TABLE errlog IN ACCESS EXCLUSIVE MODE"));
        } else {
            other->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        QProcess probe;
        // The probe writes one log row and prints how many rows it holds pending.
        probe.start(QStringLiteral(NEXTKEY_PROBE), {t->dataSetting(), "--log", "PCTRL001", "Printer gone"});
        QVERIFY(probe.waitForStarted(60000));
        auto lineOf = [&probe]() {
            while (!probe.canReadLine())
                if (!probe.waitForReadyRead(60000)) return QByteArray();
            return probe.readLine().trimmed();
        };
        QCOMPARE(lineOf(), QByteArray("ready"));
        probe.write("go\n");
        QCOMPARE(lineOf(), QByteArray("pending 1"));
        probe.kill();  // SIGKILL: no exit code runs
        QVERIFY(probe.waitForFinished(60000));
        other->exec(QStringLiteral("ROLLBACK"));
        // After the release there is still no row: the killed process never wrote it.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM errlog")), 0);

        // Constructing a module writes the rows left pending; after that neither module reports
        // any.
        TdmXAppl nextStart(t->db());
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'PCTRL001' AND ErrMsg = 'Printer gone'")), 1);
        QCOMPARE(nextStart.pendingErrLogRows(), 0);
        QCOMPARE(appl->pendingErrLogRows(), 0);
    }

    // Without a connection (lost, not made again) a log row is not thrown
    // away whoever writes it: it waits in the operator's file, and the next
    // start writes it.
    void errLogRowKeptWithoutAConnection()
    {
        // Closing the connection leaves the module with none.
        db().close();
        appl->WriteErrLog(QStringLiteral("PAY001"), QStringLiteral("Connection lost"), QStringLiteral("stamp"),
                          QStringLiteral("bob"));
        QCOMPARE(appl->pendingErrLogRows(), 1);
        auto again = t->openAnother();
        // A module built on a new connection writes the row at its start.
        TdmXAppl nextStart(*again);
        QCOMPARE(count(*again, QStringLiteral("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'PAY001' AND ErrMsg = 'Connection lost'")),
                 1);
        QCOMPARE(nextStart.pendingErrLogRows(), 0);
    }

    // ---- owner letterhead ----------------------------------------------------------------------

    void ownerAddress_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("web");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << "Velmora Lab\r\n12 Main St\r\nSalem, OR  97301\r\nignored" << "Dana" << "velmora.example"
                                    << QStringList{"12 Main St", "Salem, OR  97301", "Voice: 555-1000", "FAX: 555-1001",
                                                   "Contact: Dana", "velmora.example"};
        QTest::newRow("one display line") << "Velmora Lab" << "" << "velmora.example"
                                          << QStringList{"Voice: 555-1000", "FAX: 555-1001", "velmora.example"};
        // A bare LF separates lines too, and a trailing newline adds no empty line.
        QTest::newRow("two display lines, contact") << "Velmora Lab\n12 Main St\n" << "Dana" << ""
                                                    << QStringList{"12 Main St", "Voice: 555-1000", "FAX: 555-1001", "Contact: Dana"};
        QTest::newRow("no contact, no web page") << "Velmora Lab\r\n12 Main St\r\nSalem" << "" << ""
                                                 << QStringList{"12 Main St", "Salem", "Voice: 555-1000", "FAX: 555-1001"};
    }

    void ownerAddress()
    {
        QFETCH(QString, display);
        QFETCH(QString, contact);
        QFETCH(QString, web);
        QFETCH(QStringList, expected);
        // The update has no WHERE, so it sets every Owner row.
        db().exec(QStringLiteral("UPDATE Owner SET OwnerDisplayAddress = :d, OwnerPhone = '555-1000', OwnerFax = '555-1001', "
                                 "OwnerContactPerson = :c, OwnerWebPage = :w"),
                  {{"d", display}, {"c", contact}, {"w", web}});
        // Starts with a line that must go: the list is replaced, not appended to.
        QStringList lines{QStringLiteral("old line")};
        FormatOwnerAddress(*appl->tblOwner_, lines);
        QCOMPARE(lines, expected);
    }

    void ownerAddressOfAnEmptyRecord()
    {
        QStringList lines;
        FormatOwnerAddress(*appl->tblOwner_, lines);
        // An empty record still gives the two labelled lines, with nothing after the labels.
        QCOMPARE(lines, QStringList({"Voice: ", "FAX: "}));
        // Formatting writes nothing: the update count stays null.
        QVERIFY(row(QStringLiteral("SELECT OwnerZRowUpdateCnt FROM Owner")).value("ownerzrowupdatecnt").isNull());
    }
};

VELMORA_DB_TEST_MAIN(TestDmXAppl)
#include "tst_dmxappl.moc"
