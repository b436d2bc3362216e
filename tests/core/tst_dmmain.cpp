/*
 * Tests TdmxMain, the data module holding the sysctrl table component, two queries and a one-field
 * memory dataset with their data sources, and TdmxLookup with its pdf query. init() builds the
 * module on the TestDb connection, stores it in the global dmxMain and hooks OnOpenTable to
 * collect the "Opening ..." text each dataset reports; cleanup() deletes it, which clears the
 * global, before the database goes. Other tests build a module of their own to cover connect() and
 * disconnect() and the failures that throw DbError.
 */
#include "core/dmMain.h"
#include "core/dmxLookup.h"
#include "tests/support/TestDb.h"

#include <QSignalSpy>

using data::ColType;

class TestDmMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void componentsInCreationOrder();
    void everyDatasetReportsItsOpening_data();
    void everyDatasetReportsItsOpening();
    void noCallbackNoReport();
    void sysControlOpensWithItsFields();
    void sysControlRowIsPosted();
    void getDateHoldsOneDate();
    void connectAndDisconnect();
    void failedConnectionThrows_data();
    void failedConnectionThrows();
    void lookupModuleReadsPdfDefinitions();

private:
    std::unique_ptr<testsupport::TestDb> t_;
    QStringList reported_;
};

void TestDmMain::init()
{
    t_ = std::make_unique<testsupport::TestDb>();
    // The connection is handed in, so the module uses it without closing it (see the end of
    // connectAndDisconnect).
    dmxMain = new TdmxMain(&t_->db());
    reported_.clear();
    // Every report lands in reported_, in order.
    dmxMain->OnOpenTable = [this](const QString &text) { reported_ << text; };
}

void TestDmMain::cleanup()
{
    // Deleting the module resets the global dmxMain to null, which the next line checks; the
    // TestDb goes after, so the module never outlives its connection.
    delete dmxMain;
    QVERIFY(!dmxMain);
    t_.reset();
}

void TestDmMain::componentsInCreationOrder()
{
    QStringList names;
    // children() keeps creation order, so this pins the order in which the module builds its
    // components.
    for (QObject *c : dmxMain->children()) names << c->objectName();
    QCOMPARE(names, (QStringList{"Table_SysControl", "DataSource_SysControl", "AdsQuery1", "q1_", "mGetDate_",
                                 "dsGetDate_"}));
    // Each data source is bound to its dataset, and AdsConnection1 is the connection handed in.
    QCOMPARE(dmxMain->DataSource_SysControl->dataset(), dmxMain->Table_SysControl);
    QCOMPARE(dmxMain->dsGetDate_->dataset(), dmxMain->mGetDate_);
    QCOMPARE(dmxMain->AdsConnection1(), &t_->db());
}

void TestDmMain::everyDatasetReportsItsOpening_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("sql");
    // Rows with no SQL open the component as it is; the two query rows get a statement first.
    QTest::newRow("Table_SysControl") << "Table_SysControl" << QString();
    QTest::newRow("AdsQuery1") << "AdsQuery1" << "SELECT Name FROM sysctrl";
    QTest::newRow("q1_") << "q1_" << "SELECT ControlNo FROM sysctrl";
    QTest::newRow("mGetDate_") << "mGetDate_" << QString();
}

void TestDmMain::everyDatasetReportsItsOpening()
{
    QFETCH(QString, component);
    QFETCH(QString, sql);
    auto *ds = dmxMain->findChild<data::Dataset *>(component);
    QVERIFY(ds);
    // The SQL is set only for a query row that brings one.
    if (auto *q = qobject_cast<data::QueryDataset *>(ds); q && !sql.isEmpty()) q->setSql(sql);
    ds->open();
    QVERIFY(ds->active());
    // Opening reports exactly once, with "Opening " before the component's name.
    QCOMPARE(reported_, QStringList{"Opening " + component});

    // Refreshing is no opening.
    if (qobject_cast<data::QueryDataset *>(ds)) {
        ds->refresh();
        QCOMPARE(reported_.size(), 1);
    }
}

void TestDmMain::noCallbackNoReport()
{
    // With no callback, both opening a table and calling DoOnOpenTable directly report nothing and
    // do not fail.
    dmxMain->OnOpenTable = nullptr;
    dmxMain->Table_SysControl->open();
    dmxMain->DoOnOpenTable(QStringLiteral("x"));
    QVERIFY(reported_.isEmpty());

    dmxMain->OnOpenTable = [this](const QString &text) { reported_ << text; };
    // DoOnOpenTable puts "Opening " before the text it is given.
    dmxMain->DoOnOpenTable(QStringLiteral("Customer table"));
    QCOMPARE(reported_, QStringList{"Opening Customer table"});
}

void TestDmMain::sysControlOpensWithItsFields()
{
    TdmxMain &m = *dmxMain;
    m.Table_SysControl->open();
    // A new database holds one sysctrl row.
    QCOMPARE(m.Table_SysControl->recordCount(), 1);
    // Each persistent field member must be the table's field of that name, with its column type
    // and size; integer fields report size 0.
    const QList<std::tuple<data::Field *, QString, ColType, int>> expected{
        {m.Table_SysControlLabNo, "LabNo", ColType::Text, 14},
        {m.Table_SysControlInvoiceNo, "InvoiceNo", ColType::Integer, 0},
        {m.Table_SysControlControlNo, "ControlNo", ColType::Integer, 0},
        {m.Table_SysControlName, "Name", ColType::Text, 35},
        {m.Table_SysControlAddress, "Address", ColType::Text, 35},
        {m.Table_SysControlCity, "City", ColType::Text, 20},
        {m.Table_SysControlSt, "St", ColType::Text, 2},
        {m.Table_SysControlZip, "Zip", ColType::Text, 10},
        {m.Table_SysControlPhone, "Phone", ColType::Text, 20},
        {m.Table_SysControlPO, "PO", ColType::Text, 35},
        {m.Table_SysControlPOCity, "POCity", ColType::Text, 20},
        {m.Table_SysControlPOSt, "POSt", ColType::Text, 2},
        {m.Table_SysControlPOZip, "POZip", ColType::Text, 10},
        {m.Table_SysControlFax, "Fax", ColType::Text, 20},
        {m.Table_SysControlEmail, "Email", ColType::Text, 35},
        {m.Table_SysControlPhone800, "Phone800", ColType::Text, 20},
        {m.Table_SysControlCertLabNo, "CertLabNo", ColType::Text, 20},
    };
    for (const auto &[field, name, type, size] : expected) {
        QCOMPARE(field, &m.Table_SysControl->fieldByName(name));
        QCOMPARE(field->name(), name);
        QCOMPARE(field->type(), type);
        QCOMPARE(field->size(), size);
    }
    // Both counters of the one row read 0 in a new database.
    QCOMPARE(m.Table_SysControlControlNo->asInteger(), 0);
    QCOMPARE(m.Table_SysControlInvoiceNo->asInteger(), 0);

    // The fields outlive a close and serve the next opening.
    m.Table_SysControl->close();
    m.Table_SysControl->open();
    // The member captured at construction is still the table's field after reopening, so pointers
    // held elsewhere stay valid.
    QCOMPARE(m.Table_SysControlControlNo, &m.Table_SysControl->fieldByName("ControlNo"));
}

void TestDmMain::sysControlRowIsPosted()
{
    TdmxMain &m = *dmxMain;
    m.Table_SysControl->open();
    // edit on the one row then post updates it in place, so the row count stays one.
    m.Table_SysControl->edit();
    m.Table_SysControlName->setAsString(QStringLiteral("Velmora Water Laboratory"));
    m.Table_SysControlCertLabNo->setAsString(QStringLiteral("VA-00417"));
    m.Table_SysControl->post();
    // Closed first, then read back with plain SQL, so the values reached the table and not only
    // the dataset.
    m.Table_SysControl->close();
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT Name FROM sysctrl")).toString(),
             QStringLiteral("Velmora Water Laboratory"));
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT CertLabNo FROM sysctrl")).toString(), QStringLiteral("VA-00417"));
    QCOMPARE(t_->db().rowCount(QStringLiteral("SELECT * FROM sysctrl")), 1);
}

void TestDmMain::getDateHoldsOneDate()
{
    // mGetDate_ is a memory dataset with a single Date field, kept in a member as well.
    data::MemDataset &m = *dmxMain->mGetDate_;
    QCOMPARE(m.fieldCount(), 1);
    QCOMPARE(dmxMain->mGetDate_GetDate, &m.fieldByName("GetDate"));
    QCOMPARE(dmxMain->mGetDate_GetDate->type(), ColType::Date);
    // Opened, given one record by append, and posted after the value is set.
    m.open();
    m.append();
    // The text is read month first: 03/04/2024 becomes 4 March 2024, and asString gives back the
    // same text.
    dmxMain->mGetDate_GetDate->setAsString(QStringLiteral("03/04/2024"));
    m.post();
    QCOMPARE(dmxMain->mGetDate_GetDate->asDate(), QDate(2024, 3, 4));
    QCOMPARE(dmxMain->mGetDate_GetDate->asString(), QStringLiteral("03/04/2024"));
}

void TestDmMain::connectAndDisconnect()
{
    // A module built without a connection: not connected, and AdsConnection1 is null.
    TdmxMain module;
    QVERIFY(!module.connected());
    QVERIFY(!module.AdsConnection1());
    // connectionChanged fires once per connect, carrying the Db the module now uses.
    QSignalSpy spy(&module, &TdmxMain::connectionChanged);
    module.connect(t_->dataSetting(), QStringLiteral("alice"));
    QVERIFY(module.connected());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<data::Db *>(), module.AdsConnection1());
    // On PostgreSQL the session carries the operator name as its application_name.
    if (module.AdsConnection1()->isPostgres())
        QCOMPARE(module.AdsConnection1()->scalar("SELECT current_setting('application_name')").toString(),
                 QStringLiteral("alice"));

    // The counters send no change notices once the program connected; other tables do.
    auto notices = [&](const QString &table) {
        // Counts the change-notice triggers on a table: on PostgreSQL one named table_notice in
        // lower case on the table in the current schema, on SQLite any trigger named table_notice_
        // followed by more.
        data::Db &db = *module.AdsConnection1();
        return db.isPostgres()
            ? db.scalar(QStringLiteral("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                                       "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                       "AND c.relname = lower(:t) AND g.tgname = lower(:t) || '_notice'"),
                        {{QStringLiteral("t"), table}})
                  .toInt()
            : db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
                                       "AND lower(tbl_name) = lower(:t) AND name LIKE tbl_name || '_notice_%'"),
                        {{QStringLiteral("t"), table}})
                  .toInt();
    };
    // The Key counters have none, sysctrl at least one.
    QCOMPARE(notices(QStringLiteral("Key")), 0);
    QVERIFY(notices(QStringLiteral("sysctrl")) > 0);

    module.Table_SysControl->open();
    module.q1_->setSql(QStringLiteral("SELECT * FROM sysctrl"));
    module.q1_->open();
    module.mGetDate_->open();
    // disconnect closes the table and the query; the memory dataset is not checked.
    module.disconnect();
    QVERIFY(!module.connected());
    QVERIFY(!module.Table_SysControl->active());
    QVERIFY(!module.q1_->active());
    // The Db object remains, still with the same setting, but a table can no longer open on it and
    // throws DbError.
    QVERIFY(module.AdsConnection1());
    QCOMPARE(module.AdsConnection1()->dataSetting(), t_->dataSetting());
    QVERIFY_THROWS_EXCEPTION(data::DbError, module.Table_SysControl->open());

    // Connecting again works on the same module.
    module.connect(t_->dataSetting(), QStringLiteral("alice"));
    module.Table_SysControl->open();
    // The reconnected table sees the one sysctrl row again.
    QCOMPARE(module.Table_SysControl->recordCount(), 1);

    // A connection handed in stays open for its owner.
    dmxMain->Table_SysControl->open();
    // dmxMain got the TestDb's connection in init: only its datasets close here.
    dmxMain->disconnect();
    QVERIFY(!dmxMain->Table_SysControl->active());
    QVERIFY(t_->db().isOpen());
}

void TestDmMain::failedConnectionThrows_data()
{
    QTest::addColumn<QString>("setting");
    // Port 1 with a three-second connect timeout fails quickly; the SQLite file lies in a folder
    // that does not exist.
    QTest::newRow("server unreachable") << "postgresql://postgres@127.0.0.1:1/velmora?connect_timeout=3";
    QTest::newRow("database file missing") << QDir::temp().filePath("velmora-no-such-dir/none.sqlite");
}

void TestDmMain::failedConnectionThrows()
{
    QFETCH(QString, setting);
    TdmxMain module;
    // Connecting must throw DbError of kind Connection; not throwing fails the test.
    try {
        module.connect(setting, QStringLiteral("alice"));
        QFAIL("connected");
    } catch (const data::DbError &e) {
        QCOMPARE(e.kind(), data::ErrorKind::Connection);
    }
    QVERIFY(!module.connected());
    // A failed SQLite open does not create the missing folder.
    QVERIFY(!QFileInfo::exists(QDir::temp().filePath("velmora-no-such-dir")));
}

void TestDmMain::lookupModuleReadsPdfDefinitions()
{
    TdmxLookup lookup;
    // The global dmxLookup points at this stack object for the test.
    dmxLookup = &lookup;
    QStringList names;
    for (QObject *c : lookup.children()) names << c->objectName();
    // Components in creation order, as for TdmxMain.
    QCOMPARE(names, (QStringList{"qLabLookup_", "dsLabLookup_", "qPDFs_", "q1_"}));

    // setConnection binds the module's queries to the given Db.
    lookup.setConnection(&t_->db());
    QCOMPARE(lookup.qPDFs_->db(), &t_->db());

    // One pdf row filling the columns qPDFs_ reads; the delete flag is bound as a boolean false,
    // and the row-insert field is not given.
    t_->db().exec(QStringLiteral("INSERT INTO pdf (PdfID, PdfDocName, PdfFileName, PdfConversion, PDFConversionTrucks, "
                                 "PDFState, PdfCharge, PDFCheckedValue, PdfZDeleteFlag, PDFZRowUpdateCnt, PdfzUserstr) "
                                 "VALUES (1, :name, 'lab.pdf', :body, '[Trucks]', 'VA', 125000, 'Yes', :no, 2, 'alice')"),
                  {{"name", QStringLiteral("Bacti form")}, {"body", QStringLiteral("[Body]\nLabs~LabNo => Lab - Text")},
                   {"no", false}});
    lookup.qPDFs_->open();
    QCOMPARE(lookup.qPDFs_->recordCount(), 1);
    QCOMPARE(lookup.qPDFs_PdfDocName->asString(), QStringLiteral("Bacti form"));
    // Sizes are the declared widths: 60 for the document name, 256 for the file name.
    QCOMPARE(lookup.qPDFs_PdfDocName->size(), 60);
    QCOMPARE(lookup.qPDFs_PdfFileName->size(), 256);
    QCOMPARE(lookup.qPDFs_PdfConversion->asString(), QStringLiteral("[Body]\nLabs~LabNo => Lab - Text"));
    QCOMPARE(lookup.qPDFs_PDFConversionTrucks->asString(), QStringLiteral("[Trucks]"));
    // The charge is compared as a Money built from its raw stored value 125000.
    QCOMPARE(lookup.qPDFs_PdfCharge->asMoney(), data::Money::fromRaw(125000));
    QCOMPARE(lookup.qPDFs_PDFState->asString(), QStringLiteral("VA"));
    QCOMPARE(lookup.qPDFs_PDFCheckedValue->asString(), QStringLiteral("Yes"));
    QCOMPARE(lookup.qPDFs_PdfZDeleteFlag->asBoolean(), false);
    QCOMPARE(lookup.qPDFs_PDFZRowUpdateCnt->asInteger(), 2);
    QCOMPARE(lookup.qPDFs_PdfzUserstr->asString(), QStringLiteral("alice"));
    // The row-insert field, not given by the insert, reads as null.
    QVERIFY(lookup.qPDFs_PdfZrowinsert->isNull());
    lookup.qPDFs_->close();
    // After close the 15 persistent fields remain defined.
    QCOMPARE(lookup.qPDFs_->fieldCount(), 15);
}

VELMORA_DB_TEST_MAIN(TestDmMain)
#include "tst_dmmain.moc"
