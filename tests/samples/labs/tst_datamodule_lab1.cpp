// The lab data module on both engines: the views follow the lab, the total due
// follows every post and delete of a chemistry row and is saved with it (two
// desks on one lab), LabPostChanges, the lab window's Save button, the edit
// error, text widths, the test-code pick list and the system-control address.
#include "samples/labs/LabEntry.h"
#include "tests/support/LabFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QSqlQuery>

using data::DsState;
using data::Money;
using labfixture::money;
using labfixture::order;

class TestDataModuleLab1 : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::World> w;
    const QString lab1 = QStringLiteral("20240115-001");

    data::Dataset &chem() { return *w->lab->Query_LabChem; }
    data::Dataset &lab() { return *w->lab->Query_Lab; }
    qint64 totalDue(data::Db &db, const QString &labNo)
    {
        return db.scalar("SELECT Total_due FROM Labs WHERE LabNo = :n", {{"n", labNo}}).toLongLong();
    }
    void test(const char *code, const char *price)
    {
        w->insert("Tests", {{"Test_Code", code}, {"Test_Desc", QStringLiteral("Test %1").arg(code)},
                            {"Test_order", 1.0}, {"Price_1", money(price)}});
    }
    void showChemLab()
    {
        w->insert("Customer", {{"Customer_code", "C1"}, {"Cust_Cat", "1"}});
        w->chemLab(lab1, "C1", QDate(2024, 1, 15), "930", {{"Paid", money("0")}});
        w->showLab(lab1);
    }

private slots:
    void init();
    void cleanup();

    void viewsFollowTheLab();
    void totalDueFollowsEveryPostAndDelete();
    void chemistryRowAndTotalAreSavedTogether();
    void labPostChanges_data();
    void labPostChanges();
    void setSaveLab1_data();
    void setSaveLab1();
    void editErrorIsAnnounced();
    void textLongerThanItsColumnIsRefused_data();
    void textLongerThanItsColumnIsRefused();
    void testLookupIsThePickListOfCodes();
    void sysControlCityStZip();
    void mismatchedResultRows();
    void labWindowStatementsSeekByIndex();
    void strayRowsCheckSeeksByIndex();
};

void TestDataModuleLab1::init()
{
    w = std::make_unique<labfixture::World>();
}

void TestDataModuleLab1::cleanup()
{
    w.reset();
}

void TestDataModuleLab1::viewsFollowTheLab()
{
    for (const char *n : {"L-1", "L-2"}) {
        w->chemLab(n, "C1", QDate(2024, 1, 15), "930");
        w->insert("LabsH2o", {{"LabNo", n}, {"Test", QStringLiteral("Micro %1").arg(n)}});
        for (const char *o : {"2", "1.5", "10"})
            w->insert("LabsChem", {{"LabNo", n}, {"Test_Order", order(o)}, {"Test_code", QStringLiteral("%1/%2").arg(n, o)}});
    }
    w->showLab("L-2");
    QStringList codes;
    for (chem().first(); !chem().eof(); chem().next()) codes << chem().fieldByName("Test_code").asString();
    QCOMPARE(codes, (QStringList{"L-2/1.5", "L-2/2", "L-2/10"}));
    QCOMPARE(w->lab->Query_LabsH2o->fieldByName("Test").asString(), QStringLiteral("Micro L-2"));
    w->showLab("L-1");
    QCOMPARE(chem().fieldByName("Test_code").asString(), QStringLiteral("L-1/1.5"));
    QCOMPARE(w->lab->Query_LabsH2o->fieldByName("Test").asString(), QStringLiteral("Micro L-1"));
}

// Total_due is the sum of the prices after every post and delete (nulls count
// as nothing, no rows as 0), saved at once: the lab row is not left in edit.
void TestDataModuleLab1::totalDueFollowsEveryPostAndDelete()
{
    test("A", "10");
    test("B", "2.50");
    showChemLab();
    const auto check = [&](const char *expected) {
        QCOMPARE(lab().state(), DsState::Browse);
        QCOMPARE(lab().fieldByName("Total_due").asMoney().toString(), QString::fromLatin1(expected));
        QCOMPARE(Money::fromRaw(totalDue(w->db(), lab1)).toString(), QString::fromLatin1(expected));
        QCOMPARE(lab().fieldByName("Balance").asMoney().toString(), QString::fromLatin1(expected));
    };
    w->typeTest("A");
    check("10.00");
    w->typeTest("B");
    check("12.50");
    // A row without a price (the fill switched off) counts as nothing.
    w->lab->DataSource_LabChem->setEnabled(false);
    w->typeTest("NOTE");
    chem().post();
    w->lab->DataSource_LabChem->setEnabled(true);
    check("12.50");
    // A changed price.
    QVERIFY(chem().locate("Test_code", "B"));
    chem().edit();
    chem().fieldByName("Price").setAsString("5");
    chem().post();
    check("15.00");
    // Deletes, down to the last row.
    QVERIFY(chem().locate("Test_code", "A"));
    chem().remove();
    check("5.00");
    while (!chem().isEmpty()) chem().remove();
    check("0.00");
}

// Two desks type tests into one lab. The desk that read the lab before the
// other saved is refused: its chemistry row is not saved without the total
// that counts it, and its lab row shows the stored one. Read again, it goes in.
void TestDataModuleLab1::chemistryRowAndTotalAreSavedTogether()
{
    test("A", "10");
    test("B", "2.50");
    showChemLab();
    auto otherDb = w->t->openAnother();
    TDataModule_Lab1 desk2(otherDb.get());
    desk2.Query_Lab->setParam(TDataModule_Lab1::ParamLab, lab1);
    desk2.Query_Lab->open();
    desk2.Query_LabChem->open();

    desk2.Query_LabChem->append();
    desk2.Query_LabChem->fieldByName("Test_code").setAsString("A");
    QCOMPARE(totalDue(w->db(), lab1), 100000);

    try {
        w->typeTest("B");
        QFAIL("the row was saved over the other desk's total");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::Changed);
    }
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem WHERE Test_code = 'B'").toInt(), 0);
    QCOMPARE(totalDue(w->db(), lab1), 100000);
    QCOMPARE(chem().state(), DsState::Insert);  // the operator's row is still there
    QCOMPARE(lab().state(), DsState::Browse);
    QCOMPARE(lab().fieldByName("Total_due").asMoney().toString(), QStringLiteral("10.00"));  // read again

    lab().refresh();
    chem().post();
    QCOMPARE(w->rows(lab1), (QStringList{"1 A", "1 B"}));
    QCOMPARE(totalDue(*otherDb, lab1), 125000);
    QCOMPARE(lab().fieldByName("Total_due").asMoney().toString(), QStringLiteral("12.50"));
}

void TestDataModuleLab1::labPostChanges_data()
{
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QStringList>("posted");
    QTest::newRow("micro row only") << QStringList{"Query_LabsH2o"} << QStringList{"Query_LabsH2o"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    // The chemistry row's post saves the lab's total with it.
    QTest::newRow("all three") << QStringList{"Query_Lab", "Query_LabChem", "Query_LabsH2o"}
                               << QStringList{"Query_Lab", "Query_Lab", "Query_LabChem", "Query_LabsH2o"};
}

void TestDataModuleLab1::labPostChanges()
{
    QFETCH(QStringList, edited);
    QFETCH(QStringList, posted);
    showChemLab();
    w->insert("LabsH2o", {{"LabNo", lab1}, {"Nitrate", "1.0"}});
    w->insert("LabsChem", {{"LabNo", lab1}, {"Test_Order", order("1")}, {"Test_code", "X"}, {"Results", "1"}});
    w->showLab(lab1);
    QStringList log;
    for (data::Dataset *ds : {&lab(), &chem(), static_cast<data::Dataset *>(w->lab->Query_LabsH2o)})
        ds->afterPost = [&log](data::Dataset &d) { log << d.objectName(); };

    const QMap<QString, QString> column{
        {"Query_Lab", "Comments"}, {"Query_LabChem", "Results"}, {"Query_LabsH2o", "Nitrate"}};
    for (const QString &name : edited) {
        auto *ds = w->lab->findChild<data::Dataset *>(name);
        ds->edit();
        ds->fieldByName(column[name]).setAsString("2.5");
    }
    w->lab->LabPostChanges();
    QCOMPARE(log, posted);
    for (const QString &name : edited) {
        auto *ds = w->lab->findChild<data::Dataset *>(name);
        QCOMPARE(ds->state(), DsState::Browse);
    }
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsH2o WHERE Nitrate = '2.5'").toInt(), int(edited.contains("Query_LabsH2o")));
    QCOMPARE(w->value("SELECT COUNT(*) FROM Labs WHERE Comments = '2.5'").toInt(), int(edited.contains("Query_Lab")));
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem WHERE Results = '2.5'").toInt(), int(edited.contains("Query_LabChem")));
}

void TestDataModuleLab1::setSaveLab1_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("typed");  // else set by code
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("edit only") << "Query_Lab" << "" << false << false;
    QTest::newRow("lab comment typed") << "Query_Lab" << "Comments" << true << true;
    QTest::newRow("lab source typed") << "Query_Lab" << "SourceID" << true << true;
    QTest::newRow("lab notes typed") << "Query_Lab" << "LabsNotes" << true << false;
    QTest::newRow("lab comment set by code") << "Query_Lab" << "Comments" << false << false;
    QTest::newRow("result typed") << "Query_LabChem" << "Results" << true << true;
    QTest::newRow("price set by code") << "Query_LabChem" << "Price" << false << true;
    QTest::newRow("result qualifier typed") << "Query_LabChem" << "Qualifier" << true << false;
    QTest::newRow("nitrate typed") << "Query_LabsH2o" << "Nitrate" << true << true;
    QTest::newRow("other remarks typed") << "Query_LabsH2o" << "Other" << true << false;
}

// The module tells of an edit by a signal (the lab window listens); the last
// one tells whether the dataset then holds unsaved changes.
void TestDataModuleLab1::setSaveLab1()
{
    QFETCH(QString, dataset);
    QFETCH(QString, field);
    QFETCH(bool, typed);
    QFETCH(bool, unsaved);
    showChemLab();
    w->insert("LabsH2o", {{"LabNo", lab1}});
    w->insert("LabsChem", {{"LabNo", lab1}, {"Test_Order", order("1")}, {"Test_code", "X"}});
    w->showLab(lab1);

    QSignalSpy told(w->lab, &TDataModule_Lab1::labEditBegun);
    auto *ds = w->lab->findChild<data::Dataset *>(dataset);
    ds->edit();
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last().at(0).toBool(), false);
    if (!field.isEmpty()) {
        data::Field &f = ds->fieldByName(field);
        if (typed) f.setAsString(QStringLiteral("7"));
        else f.setValue(QStringLiteral("7"));
    }
    QCOMPARE(told.last().at(0).toBool(), unsaved);
}

void TestDataModuleLab1::editErrorIsAnnounced()
{
    showChemLab();
    lab().close();
    QVERIFY_THROWS_EXCEPTION(data::DbError, lab().edit());
    QCOMPARE(w->user->texts(), QStringList{"on edit error"});
    QCOMPARE(w->user->shown().constFirst().icon, ui::Seam::Icon::Error);
}

void TestDataModuleLab1::textLongerThanItsColumnIsRefused_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("typedLength");
    QTest::addColumn<int>("width");  // 0: the text fits
    QTest::newRow("location") << "Query_Lab" << "Location" << 25 << 20;
    QTest::newRow("comment") << "Query_Lab" << "Comments" << 75 << 60;
    QTest::newRow("comment that fits") << "Query_Lab" << "Comments" << 60 << 0;
    QTest::newRow("lab number") << "Query_Lab" << "LabNo" << 15 << 14;
    QTest::newRow("lab number that fits") << "Query_Lab" << "LabNo" << 14 << 0;
    QTest::newRow("test description") << "Query_LabChem" << "Test_desc" << 40 << 35;
    QTest::newRow("result") << "Query_LabChem" << "Results" << 13 << 12;
    QTest::newRow("result that fits") << "Query_LabChem" << "Results" << 12 << 0;
    QTest::newRow("result row's lab number") << "Query_LabChem" << "LabNo" << 15 << 14;
    QTest::newRow("residual chlorine") << "Query_LabsH2o" << "Residual_CL2" << 12 << 10;
    QTest::newRow("previous lab") << "Query_LabsH2o" << "Prev_Lab" << 20 << 14;
}

// Never cut: a result "ND@" would lose digits of its detection limit.
void TestDataModuleLab1::textLongerThanItsColumnIsRefused()
{
    QFETCH(QString, dataset);
    QFETCH(QString, field);
    QFETCH(int, typedLength);
    QFETCH(int, width);
    showChemLab();
    w->insert("LabsH2o", {{"LabNo", lab1}});
    w->insert("LabsChem", {{"LabNo", lab1}, {"Test_Order", order("1")}, {"Test_code", "X"}});
    w->showLab(lab1);
    auto *ds = w->lab->findChild<data::Dataset *>(dataset);
    ds->edit();
    const QString typed = QStringLiteral("2024011500123456789012345678901234567890123456789012345678901234567890123456789")
                              .left(typedLength);
    data::Field &f = ds->fieldByName(field);
    const QString before = f.asString();
    if (width == 0) {
        f.setAsString(typed);
        QCOMPARE(f.asString(), typed);
        return;
    }
    try {
        f.setAsString(typed);
        QFAIL("the value was taken");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::TooLong);
        // PostgreSQL's catalogue names columns in lower case.
        QCOMPARE(e.message().toLower(),
                 QStringLiteral("the value for field '%1' is longer than %2 characters").arg(field.toLower()).arg(width));
    }
    QCOMPARE(f.asString(), before);
}

void TestDataModuleLab1::testLookupIsThePickListOfCodes()
{
    test("PH", "10");
    test("OLD", "5");
    w->db().exec("UPDATE Tests SET TestsZDeleteFlag = :d WHERE Test_Code = 'OLD'", {{"d", true}});
    w->db().exec("UPDATE Tests SET TestsZDeleteFlag = :d WHERE Test_Code = 'PH'", {{"d", false}});
    test("NUL", "1");  // no flag: not deleted
    showChemLab();
    w->lab->Query_TestsLookup->open();
    QStringList codes;
    for (auto *q = w->lab->Query_TestsLookup; !q->eof(); q->next()) codes << q->fieldByName("Test_Code").asString();
    QCOMPARE(codes, (QStringList{"NUL", "PH"}));

    // Picking a code in the list types it into the row: the row is filled.
    chem().append();
    chem().fieldByName("TestLookup").setAsString("PH");
    QCOMPARE(chem().state(), DsState::Browse);
    QCOMPARE(chem().fieldByName("Test_code").asString(), QStringLiteral("PH"));
    QCOMPARE(chem().fieldByName("TestLookup").asString(), QStringLiteral("PH"));
    QCOMPARE(chem().fieldByName("Test_desc").asString(), QStringLiteral("Test PH"));
    // A deleted test shows no code in the list column.
    w->insert("LabsChem", {{"LabNo", lab1}, {"Test_Order", order("2")}, {"Test_code", "OLD"}});
    chem().refresh();
    QVERIFY(chem().locate("Test_code", "OLD"));
    QVERIFY(chem().fieldByName("TestLookup").isNull());
}

void TestDataModuleLab1::sysControlCityStZip()
{
    w->db().exec("UPDATE sysctrl SET City = 'Bend', St = 'OR', Zip = '97701'");
    w->lab->Table_SysControl->open();
    QCOMPARE(w->lab->Table_SysControl->fieldByName("CityStZip").asString(), QStringLiteral("Bend,  OR   97701"));
}

// Result rows that belong to a lab of the other kind.
void TestDataModuleLab1::mismatchedResultRows()
{
    w->chemLab("C-1", "C1", QDate(2024, 1, 15), "930");
    w->chemLab("C-2", "C1", QDate(2024, 1, 15), "930");
    w->insert("Labs", {{"LabNo", "M-1"}, {"TestType", "M"}});
    w->insert("LabsH2o", {{"LabNo", "C-2"}});
    w->insert("LabsH2o", {{"LabNo", "M-1"}});
    w->insert("LabsChem", {{"LabNo", "M-1"}, {"Test_code", "X"}});
    w->insert("LabsChem", {{"LabNo", "C-1"}, {"Test_code", "X"}});
    w->lab->Query_h2oDelete->open();
    QCOMPARE(w->lab->Query_h2oDelete->recordCount(), 1);
    QCOMPARE(w->lab->Query_h2oDelete->fieldByName("LabNo").asString(), QStringLiteral("C-2"));
    w->lab->Query_h2oDelete->remove();
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsH2o").toInt(), 1);
    w->lab->Query_ChemDelete->open();
    QCOMPARE(w->lab->Query_ChemDelete->recordCount(), 1);
    QCOMPARE(w->lab->Query_ChemDelete->fieldByName("LabNo").asString(), QStringLiteral("M-1"));
}

// The statements that show a lab in the lab window read by an index seek in
// the order they need, on both engines (PostgreSQL with sequential scans and
// sorts priced out, so that a plan without them proves an index serves it).
void TestDataModuleLab1::labWindowStatementsSeekByIndex()
{
    data::Db &db = w->db();
    const QStringList statements{
        w->lab->Query_Lab->sql(),
        w->lab->Query_LabChem->sql(),
        w->lab->Query_LabsH2o->sql(),
        w->cust->Query_Customer->sql(),
        w->cust->Query_Address->sql(),
        w->cust->Query_Source->sql(),
        // The stray rows the window removes before each Locate (those of Labs
        // by its key, which is never null: SQLite answers that one unread).
        QStringLiteral("DELETE FROM LabsH2o WHERE Customer_code IS NULL AND LabNo IS NULL"),
        QStringLiteral("DELETE FROM LabsChem WHERE Customer_code IS NULL AND LabNo IS NULL"),
    };
    const bool pg = db.isPostgres();
    if (pg)
        for (const char *off : {"SET enable_seqscan = off", "SET enable_sort = off"}) db.exec(QString::fromLatin1(off)).finish();
    static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
    for (QString sql : statements) {
        sql.replace(param, QStringLiteral("'L-1'"));  // EXPLAIN takes no parameters on PostgreSQL
        QSqlQuery q = db.exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
        QStringList plan;
        while (q.next()) plan << q.value(pg ? 0 : q.record().count() - 1).toString().trimmed();
        q.finish();
        const QString text = plan.join(QLatin1Char('\n'));
        const QString why = sql + QLatin1Char('\n') + text;
        if (pg) {
            QVERIFY2(!text.contains(QLatin1String("Seq Scan")) && !text.contains(QLatin1String("Sort")), qPrintable(why));
            QVERIFY2(text.contains(QLatin1String("Index Cond")), qPrintable(why));
        } else {
            QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(why));
            for (const QString &line : plan)
                QVERIFY2(!line.startsWith(QLatin1String("SCAN ")), qPrintable(why));
            QVERIFY2(text.contains(QLatin1String("SEARCH ")), qPrintable(why));
        }
    }
    if (pg)
        for (const char *on : {"RESET enable_seqscan", "RESET enable_sort"}) db.exec(QString::fromLatin1(on)).finish();
}

// The look for stray rows before each Locate seeks the result tables'
// indexes and finds a keyless row. Its Labs branch asks for a null key:
// PostgreSQL seeks the key's index, SQLite answers it unread (its plan still
// names a scan of the key's index).
void TestDataModuleLab1::strayRowsCheckSeeksByIndex()
{
    data::Db &db = w->db();
    const QString check = TLabEntry::StrayRowsCheck(db);
    const bool pg = db.isPostgres();
    if (pg)
        for (const char *off : {"SET enable_seqscan = off", "SET enable_sort = off"}) db.exec(QString::fromLatin1(off)).finish();
    QSqlQuery q = db.exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + check);
    QStringList plan;
    while (q.next()) plan << q.value(pg ? 0 : q.record().count() - 1).toString().trimmed();
    q.finish();
    if (pg)
        for (const char *on : {"RESET enable_seqscan", "RESET enable_sort"}) db.exec(QString::fromLatin1(on)).finish();
    const QString text = plan.join(QLatin1Char('\n'));
    if (pg) {
        QVERIFY2(!text.contains(QLatin1String("Seq Scan")) && !text.contains(QLatin1String("Sort")), qPrintable(text));
        QVERIFY2(text.count(QLatin1String("Index Cond")) == 3, qPrintable(text));
    } else {
        QVERIFY2(text.contains(QLatin1String("SEARCH LabsH2o")) && text.contains(QLatin1String("SEARCH LabsChem")),
                 qPrintable(text));
        for (const QString &line : plan)
            QVERIFY2(!line.startsWith(QLatin1String("SCAN ")) || line.startsWith(QLatin1String("SCAN Labs USING COVERING INDEX")),
                     qPrintable(text));
    }

    const auto found = [&] {
        QSqlQuery any = db.exec(check);
        const bool row = any.next();
        any.finish();
        return row;
    };
    w->insert("LabsChem", {{"Customer_code", "CUST1"}, {"Test_code", "T9"}});
    QVERIFY(!found());
    w->insert("LabsChem", {{"Test_code", "T8"}});
    QVERIFY(found());
}

VELMORA_DB_TEST_MAIN(TestDataModuleLab1)
#include "tst_datamodule_lab1.moc"
