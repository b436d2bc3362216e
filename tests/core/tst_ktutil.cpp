/*
 * Qt Test cases for the ktUtil helpers: opening and closing a module's table datasets, bringing a
 * dataset into an open, edit or posted state, parameter-bound one-off SQL, field-by-field row
 * copies, the audit stamp, the user name and the exception guard. Database tests reach their data
 * through db(), which builds a TestDb on first use. init and cleanup drop it, so each test that
 * calls db() gets a new one, and the memory-table copies never build one. Expected counts such as
 * five Key rows rest on the rows a new TestDb holds. The guard tests read what guarded showed
 * through a ScriptedSeam.
 */
#include "core/ktUtil.h"
#include "tests/support/TestDb.h"

#include "platform/os/Os.h"
#include "platform/ui/ScriptedSeam.h"

#include <stdexcept>

using data::ColType;
using data::DsState;

namespace {

// A memory dataset with one field of the given kind, opened, in insert state.
std::unique_ptr<data::MemDataset> oneFieldRow(const QString &name, ColType type, int size, const QVariant &value)
{
    auto ds = std::make_unique<data::MemDataset>();
    ds->addField({name, type, size});
    ds->open();
    ds->append();
    // An invalid QVariant leaves the field unset, so a row with a null field can be built; the
    // dataset is returned still in insert state for the caller.
    if (value.isValid()) ds->field(0).setValue(value);
    return ds;
}

}  // namespace

class TestKtUtil : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void doesTableExist_data();
    void doesTableExist();
    void activateOpensExistingTablesOnly();

    void checkActive_data();
    void checkActive();
    void checkEdit();
    void checkPosted();

    void execSqlBindsValues();
    void sqlString_data();
    void sqlString();
    void sqlRecordCount_data();
    void sqlRecordCount();

    void copyByType_data();
    void copyByType();
    void copySkipsWhatCannotBeWritten();
    void copyExcludeIgnoresCase();
    void copyNeedsWriteState();
    void copyRecordPostFlag_data();
    void copyRecordPostFlag();

    void zUpdate_data();
    void zUpdate();
    void zUpdateOfARowWithoutConnection();

    void windowsUserName();

    void guardedKeepsTheWindowRunning_data();
    void guardedKeepsTheWindowRunning();

private:
    // Made on first use: the row copies between memory tables need none.
    std::unique_ptr<testsupport::TestDb> t_;
    // Builds the TestDb on the first call within a test and returns that same database afterwards;
    // t_ stays null until then, so code that reads t_ directly, as checkPosted does, must come
    // after a db() call.
    data::Db &db()
    {
        if (!t_) t_ = std::make_unique<testsupport::TestDb>();
        return t_->db();
    }
};

void TestKtUtil::init()
{
    // Dropping the database here and in cleanup makes the next db() call build a new TestDb
    // instead of reusing one that another test wrote to.
    t_.reset();
}

void TestKtUtil::cleanup()
{
    t_.reset();
}

// ---- module tables -----------------------------------------------------------------

void TestKtUtil::doesTableExist_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("as written") << "sysctrl" << true;
    QTest::newRow("other case") << "SYSCTRL" << true;
    QTest::newRow("mixed case") << "LabsChem" << true;
    QTest::newRow("missing") << "Brand" << false;
    QTest::newRow("empty") << "" << false;
    // A prefix of a table name, or a table name followed by more text, gives false: only the whole
    // name matches, in any letter case.
    QTest::newRow("part of a name") << "sys" << false;
    QTest::newRow("name with more") << "sysctrl; DROP TABLE Key" << false;
}

void TestKtUtil::doesTableExist()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QCOMPARE(DoesTableExist(db(), name), exists);
}

void TestKtUtil::activateOpensExistingTablesOnly()
{
    QObject module;
    QStringList opened;
    // Makes a table dataset owned by module whose beforeOpen hook appends its object name, so
    // opened records which datasets were opened and in what order.
    auto table = [&](const QString &name, const QString &tableName) {
        auto *ds = new data::TableDataset(&db(), name, tableName, &module);
        ds->beforeOpen = [&opened](data::Dataset &d) { opened << d.objectName(); };
        return ds;
    };
    auto *sys = table("tblSys", "sysctrl");
    auto *missing = table("tblBrand", "Brand");
    // A query over an existing table and a memory dataset are also module children; the checks
    // below expect ActivateDataSets to open and close neither of them.
    auto *query = new data::QueryDataset(&db(), "qAppl", &module);
    query->setSql("SELECT * FROM Appl");
    auto *key = table("tblKey", "Key");
    auto *mem = new data::MemDataset(&module);
    mem->addField({"x", ColType::Integer, 0});
    auto *appl = table("tblAppl", "APPL");
    // A dataset of another object is not the module's.
    QObject inner;
    inner.setParent(&module);
    auto *nested = new data::TableDataset(&db(), "tblNested", "Owner", &inner);

    ActivateDataSets(&module, true);
    // Order follows creation: tblBrand is skipped because Brand does not exist, and tblAppl opens
    // even though its table name is written APPL.
    QCOMPARE(opened, (QStringList{"tblSys", "tblKey", "tblAppl"}));
    QVERIFY(sys->active() && key->active() && appl->active());
    QVERIFY(!missing->active());
    QVERIFY(!query->active());
    QVERIFY(!mem->active());
    QVERIFY(!nested->active());

    // Open ones are not opened again.
    ActivateDataSets(&module, true);
    // Still three entries, since datasets that were already open did not fire beforeOpen a second
    // time.
    QCOMPARE(opened.size(), 3);

    // query and mem are opened by hand so the closing call can be shown to leave them open while
    // it closes the three table datasets.
    query->open();
    mem->open();
    ActivateDataSets(&module, false);
    QVERIFY(!sys->active() && !key->active() && !appl->active());
    QVERIFY(query->active());
    QVERIFY(mem->active());
}

// ---- record states --------------------------------------------------------------

void TestKtUtil::checkActive_data()
{
    QTest::addColumn<bool>("startOpen");
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<int>("openings");
    // openings counts how often ktuCheckActive opens the dataset: a closed one is opened once, and
    // an open one is opened only when reopen is set, which counts as one opening.
    QTest::newRow("closed") << false << false << 1;
    QTest::newRow("open") << true << false << 0;
    QTest::newRow("open, reopen") << true << true << 1;
    QTest::newRow("closed, reopen") << false << true << 1;
}

void TestKtUtil::checkActive()
{
    QFETCH(bool, startOpen);
    QFETCH(bool, reopen);
    QFETCH(int, openings);
    data::TableDataset ds(&db(), "tblKey", "Key");
    if (startOpen) ds.open();
    int n = 0;
    // The hook is set after the test's own open, so n counts only the openings done by
    // ktuCheckActive.
    ds.beforeOpen = [&n](data::Dataset &) { ++n; };
    ktuCheckActive(ds, reopen);
    QVERIFY(ds.active());
    QCOMPARE(n, openings);
}

void TestKtUtil::checkEdit()
{
    data::TableDataset ds(&db(), "tblKey", "Key");
    // The dataset is never opened here, yet after the call it is in Edit state.
    ds.setIndexFieldNames("KeyID");
    ktuCheckEdit(ds);
    QCOMPARE(ds.state(), DsState::Edit);

    ds.cancel();
    ds.append();
    ds.fieldByName("KeyID").setValue(9);
    // A row already in Insert keeps that state and its unposted KeyID; likewise the Edit below
    // keeps its unposted KeyNextNumber.
    ktuCheckEdit(ds);
    QCOMPARE(ds.state(), DsState::Insert);
    QCOMPARE(ds.fieldByName("KeyID").asInteger(), 9);

    ds.cancel();
    ds.last();
    ds.edit();
    ds.fieldByName("KeyNextNumber").setValue(77);
    ktuCheckEdit(ds);
    QCOMPARE(ds.state(), DsState::Edit);
    QCOMPARE(ds.fieldByName("KeyNextNumber").asInteger(), 77);
}

void TestKtUtil::checkPosted()
{
    data::QueryDataset ds(&db(), "qKey");
    ds.setSql("SELECT * FROM Key ORDER BY KeyID");
    ds.setUpdateTable("Key");
    ktuCheckPosted(ds, true);  // closed: nothing
    QVERIFY(!ds.active());

    ds.open();
    ds.edit();
    ds.fieldByName("KeyNextNumber").setValue(41);
    // With refresh off, the edit is posted and the new value reaches the table, as the read
    // through db() shows.
    ktuCheckPosted(ds, false);
    QCOMPARE(ds.state(), DsState::Browse);
    QCOMPARE(db().scalar("SELECT KeyNextNumber FROM Key WHERE KeyID = 1").toInt(), 41);

    // With refresh the rows another program changed are read again.
    auto other = t_->openAnother();
    other->exec("UPDATE Key SET KeyNextNumber = 50 WHERE KeyID = 1");
    // No edit is pending and refresh is off, so the dataset still shows 41 although the table now
    // holds 50.
    ktuCheckPosted(ds, false);
    QCOMPARE(ds.fieldByName("KeyNextNumber").asInteger(), 41);
    ds.edit();
    ds.fieldByName("KeyFieldName").setValue("LabDay");
    // With refresh, the pending KeyFieldName is posted and the rows are read again, so the field
    // keeps LabDay and KeyNextNumber shows the 50 written by the other connection.
    ktuCheckPosted(ds, true);
    QCOMPARE(ds.state(), DsState::Browse);
    QCOMPARE(ds.fieldByName("KeyFieldName").asString(), QStringLiteral("LabDay"));
    QCOMPARE(ds.fieldByName("KeyNextNumber").asInteger(), 50);
}

// ---- one-off SQL -------------------------------------------------------------------

void TestKtUtil::execSqlBindsValues()
{
    data::QueryDataset q(&db(), "qTemp");
    q.setSql("SELECT * FROM Key");
    // The query starts open with an unrelated parameter; after the call it is closed and holds
    // only the three parameters of the new statement.
    q.setParam("stale", 1);
    q.open();
    // Quotes, semicolons and a comment marker in a bound value are stored as plain text, not run
    // as SQL.
    const QString name = QStringLiteral("O'Brien; DROP TABLE Key; --");
    ktuExecSQL(q, "INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (:id, :name, :n)",
               {{"id", 9}, {"name", name}, {"n", 3}});
    QVERIFY(!q.active());
    QCOMPARE(q.params().size(), 3);
    QCOMPARE(db().scalar("SELECT KeyFieldName FROM Key WHERE KeyID = 9").toString(), name);

    ktuExecSQL(q, "UPDATE Key SET KeyNextNumber = KeyNextNumber + 1 WHERE KeyFieldName = :name", {{"name", name}});
    QCOMPARE(db().scalar("SELECT KeyNextNumber FROM Key WHERE KeyID = 9").toInt(), 4);
    // Five starting rows plus the one inserted make six, so the text stored in the name dropped no
    // table.
    QCOMPARE(db().rowCount("SELECT * FROM Key"), 6);
}

void TestKtUtil::sqlString_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("expected");
    // ktuSQLString gives the first column as text when exactly one row comes back; a null value,
    // no row or several rows all give an empty string.
    QTest::newRow("one row") << "SELECT KeyFieldName FROM Key WHERE KeyID = :id" << QVariantMap{{"id", 3}}
                             << "InvoiceNo";
    QTest::newRow("one row, first column") << "SELECT KeyNextNumber, KeyFieldName FROM Key WHERE KeyFieldName = :n"
                                           << QVariantMap{{"n", "LabNo"}} << "1";
    // The starting Key IDs reach 5, so MAX(KeyID) + 1 is 6.
    QTest::newRow("one value") << "SELECT MAX(KeyID) + 1 FROM Key" << QVariantMap{} << "6";
    QTest::newRow("one row, null") << "SELECT Name FROM sysctrl" << QVariantMap{} << "";
    QTest::newRow("no row") << "SELECT KeyFieldName FROM Key WHERE KeyID = :id" << QVariantMap{{"id", 99}} << "";
    QTest::newRow("several rows") << "SELECT KeyFieldName FROM Key ORDER BY KeyID" << QVariantMap{} << "";
}

void TestKtUtil::sqlString()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(QString, expected);
    data::QueryDataset q(&db(), "qTemp");
    QCOMPARE(ktuSQLString(q, sql, params), expected);
    // The query is left open after the call, here and in sqlRecordCount.
    QVERIFY(q.active());
}

void TestKtUtil::sqlRecordCount_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("expected");
    QTest::newRow("all") << "SELECT * FROM Key" << QVariantMap{} << 5;
    // Four of the five starting rows have KeyNextNumber 1; the quoted text below is bound as one
    // value and matches no row.
    QTest::newRow("with a parameter") << "SELECT * FROM Key WHERE KeyNextNumber = :n" << QVariantMap{{"n", 1}} << 4;
    QTest::newRow("none") << "SELECT * FROM Key WHERE KeyFieldName = :n" << QVariantMap{{"n", "x' OR 'a' = 'a"}}
                          << 0;
}

void TestKtUtil::sqlRecordCount()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(int, expected);
    data::QueryDataset q(&db(), "qTemp");
    QCOMPARE(ktuSQLRecordCount(q, sql, params), expected);
    QVERIFY(q.active());
}

// ---- row copies ----------------------------------------------------------------------

void TestKtUtil::copyByType_data()
{
    QTest::addColumn<int>("fromType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("toType");
    QTest::addColumn<QVariant>("expected");
    // Money is built from raw units of ten-thousandths: 123456 is 12.3456, 125000 is 12.50 and
    // 30000 is 3, as the text and integer rows below pair them.
    const auto money = [](qint64 raw) { return QVariant::fromValue(data::Money::fromRaw(raw)); };
    QTest::newRow("integer") << int(ColType::Integer) << QVariant(42) << int(ColType::Integer) << QVariant(42);
    QTest::newRow("money keeps four decimals") << int(ColType::Money) << money(123456) << int(ColType::Money)
                                               << money(123456);
    QTest::newRow("date") << int(ColType::Date) << QVariant(QDate(2024, 3, 4)) << int(ColType::Date)
                          << QVariant(QDate(2024, 3, 4));
    QTest::newRow("text") << int(ColType::Text) << QVariant("abc") << int(ColType::Text) << QVariant("abc");
    QTest::newRow("integer to text") << int(ColType::Integer) << QVariant(42) << int(ColType::Text) << QVariant("42");
    QTest::newRow("text to integer") << int(ColType::Text) << QVariant("42") << int(ColType::Integer) << QVariant(42);
    // Dates become month/day/year text, so 4 March 2024 is 03/04/2024, and the same text reads
    // back as that date; a true boolean becomes True.
    QTest::newRow("date to text") << int(ColType::Date) << QVariant(QDate(2024, 3, 4)) << int(ColType::Text)
                                  << QVariant("03/04/2024");
    QTest::newRow("text to date") << int(ColType::Text) << QVariant("03/04/2024") << int(ColType::Date)
                                  << QVariant(QDate(2024, 3, 4));
    QTest::newRow("money to text") << int(ColType::Money) << money(125000) << int(ColType::Text) << QVariant("12.50");
    QTest::newRow("text to money") << int(ColType::Text) << QVariant("12.50") << int(ColType::Money) << money(125000);
    QTest::newRow("integer to money") << int(ColType::Integer) << QVariant(3) << int(ColType::Money) << money(30000);
    QTest::newRow("boolean to text") << int(ColType::Boolean) << QVariant(true) << int(ColType::Text)
                                     << QVariant("True");
    QTest::newRow("memo to text") << int(ColType::Memo) << QVariant("line") << int(ColType::Text) << QVariant("line");
    // A null source writes null over a target that already holds a value, for text and integer
    // targets alike.
    QTest::newRow("null to text") << int(ColType::Integer) << QVariant() << int(ColType::Text) << QVariant();
    QTest::newRow("null to integer") << int(ColType::Integer) << QVariant() << int(ColType::Integer) << QVariant();
}

void TestKtUtil::copyByType()
{
    QFETCH(int, fromType);
    QFETCH(QVariant, value);
    QFETCH(int, toType);
    QFETCH(QVariant, expected);
    // Source and target field names differ only in case, so the copy matches them ignoring case;
    // the target text width is 20.
    auto source = oneFieldRow("Price_1", ColType(fromType), 0, value);
    auto target = oneFieldRow("PRICE_1", ColType(toType), 20, QVariant());
    // For a null source the target first holds old or 7 in its own type, so a null result shows
    // that the copy overwrote it.
    if (expected.isValid()) target->field(0).setValue(expected);  // a value there before must give way
    else target->field(0).setValue(toType == int(ColType::Text) ? QVariant("old") : QVariant(7));
    CopyFieldbyField(*source, *target);
    const QVariant got = target->field(0).value();
    if (!expected.isValid()) {
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
    } else if (expected.metaType() == QMetaType::fromType<data::Money>()) {
        QCOMPARE(got.value<data::Money>(), expected.value<data::Money>());
    } else {
        QCOMPARE(got, expected);
    }
}

void TestKtUtil::copySkipsWhatCannotBeWritten()
{
    data::MemDataset source;
    source.addField({"LabNo", ColType::Text, 14});
    source.addField({"Test_Desc", ColType::Text, 40});
    source.addField({"Total", ColType::Integer, 0});
    source.addField({"OnlyHere", ColType::Text, 10});
    source.open();
    source.append();
    source["LabNo"].setValue("20240304-001");
    source["Test_Desc"].setValue("Nitrate");
    source["Total"].setValue(5);
    source["OnlyHere"].setValue("x");
    source.post();

    data::MemDataset target;
    target.addField({"labno", ColType::Text, 14});
    // labno differs only in case and is copied; the read-only Test_Desc and the calculated Total
    // are skipped; OnlyHere has no target field and is ignored.
    target.addField({"Test_Desc", ColType::Text, 40}).readOnly = true;
    target.addCalculatedField("Total", ColType::Integer);
    // The calc hook sets 99, so reading 99 after the post shows that Total was not taken from the
    // source's 5.
    target.onCalcFields = [](data::Dataset &d) { d["Total"].setValue(99); };
    target.open();
    target.append();
    CopyFieldbyField(source, target);
    target.post();
    QCOMPARE(target["labno"].asString(), QStringLiteral("20240304-001"));
    QVERIFY(target["Test_Desc"].isNull());
    QCOMPARE(target["Total"].asInteger(), 99);

    // A text too long for the target is refused, not cut.
    data::MemDataset narrow;
    // The 12-character LabNo does not fit a width of 8, so the copy throws a DbError of kind
    // TooLong.
    narrow.addField({"LabNo", ColType::Text, 8});
    narrow.open();
    narrow.append();
    try {
        CopyFieldbyField(source, narrow);
        QFAIL("copied");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::TooLong);
    }
}

void TestKtUtil::copyExcludeIgnoresCase()
{
    data::MemDataset source, target;
    for (auto *ds : {&source, &target}) {
        ds->addField({"LabNo", ColType::Text, 14});
        ds->addField({"Test_Code", ColType::Text, 10});
        ds->addField({"Test_Order", ColType::Float, 0});
        ds->open();
        ds->append();
    }
    source["LabNo"].setValue("20240304-001");
    source["Test_Code"].setValue("NO3");
    source["Test_Order"].setValue(2.5);
    target["Test_Code"].setValue("KEEP");
    // The excluded name is written in upper case yet still skips Test_Code, whose KEEP survives;
    // the other two fields are copied.
    CopyFieldbyFieldExclude(source, target, "TEST_CODE");
    QCOMPARE(target["LabNo"].asString(), QStringLiteral("20240304-001"));
    QCOMPARE(target["Test_Code"].asString(), QStringLiteral("KEEP"));
    QCOMPARE(target["Test_Order"].asFloat(), 2.5);
}

void TestKtUtil::copyNeedsWriteState()
{
    auto source = oneFieldRow("A", ColType::Integer, 0, 1);
    auto target = oneFieldRow("A", ColType::Integer, 0, 2);
    // Posting takes the target out of insert state, so the copy throws and the stored 2 is
    // untouched.
    target->post();
    QVERIFY_THROWS_EXCEPTION(data::DbError, CopyFieldbyField(*source, *target));
    QCOMPARE(target->field(0).asInteger(), 2);
}

void TestKtUtil::copyRecordPostFlag_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("posted");
    // Only a single y, in either case, posts the copied row; N, an empty flag and Yes leave it in
    // Insert.
    QTest::newRow("y") << "y" << true;
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Yes") << "Yes" << false;
}

void TestKtUtil::copyRecordPostFlag()
{
    QFETCH(QString, flag);
    QFETCH(bool, posted);
    // Every sysctrl row gets these values; the record count of 2 after the copy shows the table
    // starts with one row.
    db().exec("UPDATE sysctrl SET Name = :n, ControlNo = 7", {{"n", "Velmora Water Laboratory"}});
    data::TableDataset source(&db(), "Table_SysControl", "sysctrl");
    source.open();
    // The copy goes into the same table: the row's generated key is its own.
    data::TableDataset target(&db(), "tblCopy", "SYSCTRL");
    target.open();
    // The copy appends to target in either case, so target counts two rows, but the table holds a
    // second row only when the flag posted it.
    copyrecordQTads(source, target, flag);
    QCOMPARE(target.state(), posted ? DsState::Browse : DsState::Insert);
    QCOMPARE(target["Name"].asString(), QStringLiteral("Velmora Water Laboratory"));
    QCOMPARE(target["ControlNo"].asInteger(), 7);
    QCOMPARE(target.recordCount(), 2);
    QCOMPARE(db().rowCount("SELECT * FROM sysctrl WHERE Name = 'Velmora Water Laboratory'"), posted ? 2 : 1);
    // A posted copy carries a SysCtrlRowID that differs from the source's.
    if (posted) {
        QVERIFY(!target["SysCtrlRowID"].isNull());
        QVERIFY(target["SysCtrlRowID"].asLargeInt() != source["SysCtrlRowID"].asLargeInt());
    }
}

// ---- audit stamp ---------------------------------------------------------------------

void TestKtUtil::zUpdate_data()
{
    QTest::addColumn<QVariant>("countBefore");
    QTest::addColumn<QVariant>("userBefore");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<QString>("userAfter");  // "@db": the database user name
    // The count goes from null or 0 to 1 and otherwise up by one. A given user replaces the stored
    // one, an empty one keeps it, and with neither the database user name is used. User text is
    // cut to 8 characters, so administrator becomes administ.
    QTest::newRow("empty count, user given") << QVariant() << QVariant() << "alice" << 1 << "alice";
    QTest::newRow("count raised, user given") << QVariant(4) << QVariant("bob") << "alice" << 5 << "alice";
    QTest::newRow("user kept") << QVariant(4) << QVariant("bob") << "" << 5 << "bob";
    QTest::newRow("zero count, no user") << QVariant(0) << QVariant() << "" << 1 << "@db";
    QTest::newRow("empty user") << QVariant(2) << QVariant("") << "" << 3 << "@db";
    QTest::newRow("user cut to width") << QVariant() << QVariant() << "administrator" << 1 << "administ";
}

void TestKtUtil::zUpdate()
{
    QFETCH(QVariant, countBefore);
    QFETCH(QVariant, userBefore);
    QFETCH(QString, userText);
    QFETCH(int, countAfter);
    QFETCH(QString, userAfter);
    // @db is replaced by the database user name, cut to the same 8 characters.
    if (userAfter == QLatin1String("@db")) userAfter = db().userName().left(8);
    // Missing values are bound as typed null QVariants, so the columns are set to NULL.
    db().exec("UPDATE Key SET KeyZRowUpdateCnt = :c, KeyZUserString = :u WHERE KeyID = 2",
              {{"c", countBefore.isValid() ? countBefore : QVariant(QMetaType::fromType<int>())},
               {"u", userBefore.isValid() ? userBefore : QVariant(QMetaType::fromType<QString>())}});

    data::TableDataset key(&db(), "tblKey", "Key");
    key.open();
    QVERIFY(key.locate("KeyID", 2));
    // The stamp is accepted from one second before the edit up to one second after the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    key.edit();
    ktuZUpdate(key["KeyZRowUpdate"], key["KeyZRowUpdateCnt"], key["KeyZUserString"], userText);
    key.post();

    // The row is read back with its own query to see what the post wrote; finish ends that query
    // before the stamp is read from the dataset.
    QSqlQuery q = db().exec("SELECT KeyZRowUpdateCnt, KeyZUserString FROM Key WHERE KeyID = 2");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), countAfter);
    QCOMPARE(q.value(1).toString(), userAfter);
    q.finish();
    const QDateTime stamp = key["KeyZRowUpdate"].asDateTime();
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1));
}

// A row of a memory table has no connection of its own: the caller names one;
// without one the stamp fails and leaves the row as it was.
void TestKtUtil::zUpdateOfARowWithoutConnection()
{
    data::MemDataset row;
    row.addField({"ZRowUpdate", data::ColType::DateTime});
    row.addField({"ZRowUpdateCnt", data::ColType::Integer});
    row.addField({"ZUserString", data::ColType::Text, 8});
    row.open();
    row.append();
    try {
        ktuZUpdate(row["ZRowUpdate"], row["ZRowUpdateCnt"], row["ZUserString"], QString());
        QFAIL("no error");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::Connection);
    }
    QVERIFY(row["ZRowUpdateCnt"].isNull());  // nothing stamped
    // With the connection passed, the null count starts at 1 and the user is that connection's
    // user name, cut to 8 characters.
    ktuZUpdate(row["ZRowUpdate"], row["ZRowUpdateCnt"], row["ZUserString"], QString(), &db());
    QCOMPARE(row["ZUserString"].asString(), db().userName().left(8));
    QCOMPARE(row["ZRowUpdateCnt"].asInteger(), 1);
}

void TestKtUtil::windowsUserName()
{
    QString name = QStringLiteral("previous");
    // The earlier content is replaced by os::userName, which must not be empty.
    ktuGetWindowsUserName(name);
    QCOMPARE(name, os::userName());
    QVERIFY(!name.isEmpty());
}

// ---- the window guard -------------------------------------------------------------

void TestKtUtil::guardedKeepsTheWindowRunning_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("shown");  // empty: no message
    // guarded returns true only when the body runs without throwing. A DbError shows its message,
    // Abort shows nothing, and another exception shows its text, each with the Error icon.
    QTest::newRow("nothing") << "" << true << "";
    QTest::newRow("database error") << "db" << false << "The row is locked by another user.";
    QTest::newRow("abort is silent") << "abort" << false << "";
    QTest::newRow("any other exception") << "other" << false << "Disk full";
}

void TestKtUtil::guardedKeepsTheWindowRunning()
{
    QFETCH(QString, thrown);
    QFETCH(bool, ran);
    QFETCH(QString, shown);
    // The test reads the messages guarded showed through the shown() and texts() of user.
    ui::ScriptedSeam user;
    const bool result = ktu::guarded([&] {
        if (thrown == QLatin1String("db"))
            throw data::DbError(data::ErrorKind::Locked, QStringLiteral("The row is locked by another user."));
        if (thrown == QLatin1String("abort")) throw data::Abort();
        if (thrown == QLatin1String("other")) throw std::runtime_error("Disk full");
    });
    QCOMPARE(result, ran);
    if (shown.isEmpty()) {
        QVERIFY(user.shown().isEmpty());
    } else {
        QCOMPARE(user.texts(), QStringList{shown});
        QCOMPARE(user.shown().at(0).icon, ui::Seam::Icon::Error);
    }
}

VELMORA_DB_TEST_MAIN(TestKtUtil)
#include "tst_ktutil.moc"
