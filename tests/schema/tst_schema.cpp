// The schema as both engines build it: tables, column order, types and widths,
// keys, case-free unique names, bytewise text order, initial rows, and the
// script loader's per-engine adaptation.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "platform/data/Db.h"
#include "platform/data/Hundredths.h"
#include "platform/data/SchemaScript.h"
#include "tests/support/TestDb.h"

using data::ColType;
using data::Engine;
using data::ErrorKind;

namespace {

// Column spec "Name:Code": T<n> text of width n, X memo, I integer, M money,
// H hundredths, F float, B Boolean, D date, S date-time, K generated key.
struct TableSpec {
    // Table name as the schema creates it. `tableExists` and `table()` look it up from this text,
    // and `everyTableIsExpected` lowercases it before comparing, so its case matters only in test
    // output.
    const char *table;
    // Columns in the order the table declares them, each written as "Name:Code". They are compared
    // pairwise, in order and without regard to case, with what `columnsOf` builds from the
    // catalogue.
    QStringList columns;
};

// Built once on first call as a function-local static, so the returned reference stays valid for
// the rest of the run. It feeds both `tableColumns_data` and `everyTableIsExpected`: a table
// listed here but not made by the schema, or the reverse, fails both.
const QList<TableSpec> &expectedTables()
{
    static const QList<TableSpec> specs = {
        {"sysctrl",
         {"LabNo:T14", "InvoiceNo:I", "ControlNo:I", "Name:T35", "Address:T35", "City:T20", "St:T2",
          "Zip:T10", "Phone:T20", "PO:T35", "POCity:T20", "POSt:T2", "POZip:T10", "Fax:T20",
          "Email:T35", "Phone800:T20", "CertLabNo:T20", "SysCtrlRowID:K"}},
        {"Appl",
         {"ApplControlName:T30", "ApplControlDescription:T100", "ApplControlGroup:T30",
          "ApplControlGroupSeq:I", "ApplControlType:T15", "ApplControlAsString:T255", "ApplControlMemo:X",
          "ApplZDeleteFlag:B", "ApplZRowInsert:S", "ApplZRowUpdate:S", "ApplZRowUpdateCnt:I",
          "ApplZUserString:T15", "ApplRowID:K"}},
        {"Key",
         {"KeyID:I", "KeyFieldName:T35", "KeyNextNumber:I", "KeyZDeleteFlag:B", "KeyZRowInsert:S",
          "KeyZRowUpdate:S", "KeyZRowUpdateCnt:I", "KeyZUserString:T8"}},
        {"errlog", {"ErrNbr:T8", "ErrMsg:T255", "ErrExeTS:T20", "ErrDTTM:S", "ErrUser:T12"}},
        {"Owner",
         {"OwnerID:I", "OwnerBusName:T50", "OwnerAddress:X", "OwnerCity:T30", "OwnerStateCode:T3",
          "OwnerPostalCode:T14", "OwnerCountryCode:T3", "OwnerPhone:T15", "OwnerTollFree:T15",
          "OwnerFax:T15", "OwnerEmail:T50", "OwnerWebPage:T50", "OwnerDisplayAddress:X",
          "OwnerZDeleteFlag:B", "OwnerZRowInsert:S", "OwnerZRowUpdate:S", "OwnerZRowUpdateCnt:I",
          "OwnerZUserString:T8", "OwnerEmailPassword:T255", "OwnerSMTPServer:T25",
          "OwnerEmailAccount:T25", "OwnerBCCeMail:B", "OwnerContactPerson:T30"}},
        {"OwnInv",
         {"OwnInvCtrlID:I", "OwnInvCode:T8", "OwnInvLocation:T10", "OwnInvMessageName:T10",
          "OwnInvMessageMemo:X", "OwnInvMessageActiveFlag:B", "OwnInvMessageStartDate:D",
          "OwnInvMessageEndDate:D", "OwnInvZDeleteFlag:B", "OwnInvZRowInsert:S", "OwnInvZRowUpdate:S",
          "OwnInvZRowUpdateCnt:I", "OwnInvZUserString:T8"}},
        {"ApplDG",
         {"DGKey:I", "DGUserName:T64", "DGFormName:T20", "DGGrid:T20", "DGField:T25", "DGShow:I",
          "DGColumn:I", "DGSize:I", "DGTitle:T20", "DGTitleAlignment:T15", "DGZDeleteFlag:B",
          "DGZRowInsert:S", "DGZRowUpdate:S", "DGZRowUpdateCnt:I", "DGZUserString:T8", "ApplDGRowID:K"}},
        {"printctrl",
         {"PrintCtrlID:I", "PrintCtrlUserName:T64", "PrintCtrlReportName:T75", "PrintCtrlPrinterName:T75",
          "PrintCtrlCopies:I", "PrintCtrlDocIdent:T50", "PrintCtrlBin:I", "PrintCtrlZDeleteFlag:B",
          "PrintCtrlZRowInsert:S", "PrintCtrlZRowUpdate:S", "PrintCtrlZRowUpdateCnt:I",
          "PrintCtrlZUserString:T8", "PrintCtrlRowID:K"}},
        {"umNames", {"umNamesName:T64"}},
        {"RptFoot",
         {"RptFootKey:K", "RptFootDisplaySeq:I", "RptFootMemo:X", "RptFootZDeleteFlag:B",
          "RptFootZRowInsert:S", "RptFootZRowUpdate:S", "RptFootZRowUpdateCnt:I", "RptFootZUserString:T12"}},
        {"pdf",
         {"PdfID:I", "PdfDocName:T60", "PdfFileName:T256", "PdfConversion:X", "PDFConversionTrucks:X",
          "PDFState:T2", "PdfCharge:M", "PDFCheckedValue:T10", "PdfStates:X", "PdfTranslate:X",
          "PdfZDeleteFlag:B", "PdfZrowinsert:S", "PdfZRowUpdate:S", "PDFZRowUpdateCnt:I", "PdfzUserstr:T8"}},
        {"Customer",
         {"Customer_code:T12", "County:T11", "Route:T25", "Location:T39", "Sequence:T4", "ID:T12",
          "WSName:T50", "Cc_OSHD:T3", "Po:T15", "Cust_Cat:T1", "CCRpt:T2", "Type_of_Sample:T11",
          "Test:T11", "Price:M", "Billing_Type:T5", "Customer_Type:T2", "Invoice_nox:T2", "Report_nox:T2",
          "Next_inorganic_due_inlast:D", "Next_organic_due_orlast:D", "Next_radiological_due_rad:D",
          "Next_Volatile_Organic:D", "Water_System_Sources:T30", "Statecode:T1"}},
        {"CustAdd",
         {"Customer_code:T12", "Atype:T1", "Name:T65", "add:T35", "City_st:T26", "St:T2", "Zip:T10",
          "Phone:T20", "Fax:T20", "Contact:T25", "Email:T60", "MailType:T2", "CustAddEmail:X",
          "CustAddEmailActive:B", "CustAddDisplayAddr:X", "CustAddZDeleteFlag:B", "CustAddZRowInsert:S",
          "CustAddzRowUpdate:S", "CustAddzRowUpdateCnt:I", "CustAddzUserString:T12"}},
        {"CustSrc",
         {"Customer_code:T12", "WSFSTATECODE:T15", "SAMPLEPOINT:T15", "WSFNAME:T50", "STLOCATION:T50",
          "SouceID:T2", "SourceName:T60", "SouceComment:T60", "Next_inorganic_due_inlast:D",
          "Next_organic_due_orlast:D", "Next_radiological_due_rad:D", "Next_Volatile_Organic:D",
          "CustSrcRowID:K"}},
        {"Tests",
         {"Test_Code:T12", "Test_Desc:T35", "Price_1:M", "Price_2:M", "Price_3:M", "Price_4:M",
          "Price_5:M", "Test_order:F", "Group_Items:T120", "Units:T20", "Limits:T12", "Method:T15",
          "Linkfield:T25", "PushDateby:I", "Certified:T4", "TestsCertCode:T8", "TestsDetLimit:T12",
          "CollectedHours:I", "ReceivedHours:I", "TestsZDeleteFlag:B", "TestsZRowInsert:S",
          "TestsZRowUpdate:S", "TestsZRowUpdateCnt:I", "TestsZUserString:T12"}},
        {"testsub",
         {"Test_Code:T12", "Sub_Code:T12", "Test_Desc:T35", "Test_order:F", "Units:T20", "Limits:T12",
          "Method:T15", "Price_1:M", "StateCode:T4", "Certified:T4", "TestsCertCode:T8",
          "TestsDetLimit:T12", "CollectedHours:I", "ReceivedHours:I", "TestSubZDeleteFlag:B",
          "TestSubZRowInsert:S", "TestSubZRowUpdate:S", "TestSubZRowUpdateCnt:I",
          "TestSubZUserString:T12", "TestSubRowID:K"}},
        {"TestMeth", {"Method:T12", "Test_Code:T12", "Units:T15", "Limits:T15", "TestMethRowID:K"}},
        {"H2oMethod",
         {"Method:T12", "Colilert:B", "Colilert-18:B", "Colisure:B", "Chromocult:B", "Coliscan:B",
          "Readycult:B", "SM9221B:B", "SM9221E:B", "SM9221F:B", "SM19thED:B", "SM20thED:B", "SM21stED:B",
          "SM9221D:B", "SM9221DE:B", "SM9221DF:B", "SM9222B:B", "SM9222BE:B", "SM9222BF:B", "SM9222BG:B",
          "SM9223:B", "ColiTag:B", "Miagar:B", "mColiBlue:B", "Other:T15", "H2oMethodRowID:K"}},
        {"Labs",
         {"Customer_code:T12", "LabNo:T14", "Invoice_no:I", "Month:T26", "Date_collected:D",
          "Time_Collected:T12", "Col_by:T17", "Container:T4", "Date_received:D", "Time_received:T12",
          "Recvd_by:T6", "Date_analysis:D", "Time_analysis:T12", "Location:T20", "Po:T15",
          "Comments:T60", "Cust_cat:T1", "Id:T12", "Tech:T7", "Cc_oshd:T3", "County:T11",
          "Total_due:M", "Paid:M", "Date_Paid:D", "Balance:M", "Billing_type:T5", "Report_nox:T2",
          "TestType:T1", "Customer_id:T12", "Date_reported:D", "Reported_by:T7", "Control_no:F",
          "SourceID:T15", "Location2:T40", "CaseNarrative:X", "LabsZDeleteFlag:B", "LabsZRowInsert:S",
          "LabsZRowUpdate:S", "LabsZRowUpdateCnt:I", "LabsZUserString:T12", "Batch:I",
          "LabsRptFootMemo:X", "LabsNotes:X", "Submitted:B", "Entered_by:T6", "Sample_Type:T1",
          "Bottle:T25", "SamplePoint:T15", "DataBank:T3", "CollectedDTTM:S", "ReceivedDTTM:S"}},
        {"LabsChem",
         {"Customer_code:T12", "LabNo:T14", "Test_Order:H", "Test_code:T12", "Test_desc:T35", "Price:M",
          "Results:T12", "Test_Date:D", "Tech:T7", "Price_1:M", "Price_2:M", "Price_3:M", "Price_4:M",
          "Price_5:M", "Method:T15", "Units:T20", "Limits:T15", "StateCode:T4", "LabID:T20",
          "LabsChemZDeleteFlag:B", "LabsChemZRowInsert:S", "LabsChemZRowUpdate:S",
          "LabsChemZRowUpdateCnt:I", "LabsChemZUserString:T12", "Certified:T4", "Accepted:T1",
          "AnalysisTime:T12", "Qualifier:T3", "DetLimit:T12", "Tech2:T7", "DTTM1:S", "DTTM2:S",
          "LabsChemRowID:K"}},
        {"LabsH2o",
         {"Customer_code:T12", "LabNo:T14", "Type_of_sample:T20", "Test:T20", "Method:T12", "Hr24:F",
          "Hr48:F", "Residual_CL2:T10", "TC_Abs_Prs:T8", "Fecal_Abs_Prs:T8", "Ecoli_Abs_Prs:T8",
          "Nitrate:T8", "Date_Start:D", "Time_Start:T8", "Tech:T7", "Prev_date:D", "Prev_Lab:T14",
          "LabsH2oZDeleteFlag:B", "LabsH2oZRowInsert:S", "LabsH2oZRowUpdate:S", "LabsH2oZUserString:T12",
          "LabsH2oZRowUpdateCnt:I", "Nitrate_Date_Start:D", "Nitrate_Time_Start:T8", "Nitrate_Tech:T7",
          "temp1:T12", "ProperContainer:B", "EvidenceOfCooling:B", "Temp:T6", "PropertTemp:B",
          "OldSample:B", "Leak:B", "HeavyGrowth:B", "Other:X", "FailedNelac:B"}},
        {"editlog",
         {"Customer_code:T12", "LabNo:T14", "Date_reported:D", "insertdttm:S", "EditLogUser:T12",
          "TestType:T1", "EditLogRowID:K"}},
        {"reqtest",
         {"Customer_Code:T12", "Source:T2", "Test:T12", "Sampled:D", "Cycle:T8", "Required_by:D",
          "zReqTestDeleteFlag:B", "zReqTestRowInsert:S", "zReqTestRowUpdate:S", "zReqTestRowUpdateCnt:I",
          "zReqTestRowUserString:T8", "ReqTestRowID:K"}},
        {"rtempReqTest",
         {"customer_code:T12", "sourceid:T15", "test_code:T12", "date_collected:D", "Date_received:D",
          "rtempReqTestRowID:K"}},
        {"Route1",
         {"Route_name:T25", "Route_order:F", "Customer_code:T12", "Special_Location:X", "Route1RowID:K"}},
        {"routen", {"Route_name:T25", "Route_notes:X", "RouteNRowID:K"}},
        {"Invoices",
         {"Customer_code:T12", "Invoice_No:I", "Date_Run:D", "Total:M", "Paid:M", "Balance:M",
          "Date_Paid:D", "Check_No:T12", "Type:T2", "AgeCurrent:M", "Age30:M", "Age60:M", "Age90:M",
          "Comment:T60"}},
        {"Credits",
         {"Customer_code:T12", "Payment_Date:D", "Lab#:T10", "Invoice_no:I", "Total_due:M", "Paid:M",
          "Balance:M", "CreditsRowID:K"}},
        {"Payments",
         {"TransNo:F", "Invoice_no:T12", "Customer_code:T12", "Payment_Date:D", "Amount_paid:M",
          "Total_due:M", "Paid:M", "Balance:M", "STotal_Due:M", "SPaid:M", "SBalance:M", "Check_No:T12",
          "PaymentsRowID:K"}},
        {"PayNew2",
         {"TransNo:F", "Invoice_no:T12", "Customer_code:T12", "Payment_Date:D", "Amount_paid:M",
          "Total_due:M", "Paid:M", "Balance:M", "Check_No:T12", "PayNew2RowID:K"}},
        {"PayNew2s",
         {"TransNo:F", "Invoice_no:T12", "Customer_code:T12", "Payment_Date:D", "Amount_paid:M",
          "Total_due:M", "Paid:M", "Balance:M", "PayNew2sRowID:K"}},
        {"SchemaVersion", {"Version:I"}},
    };
    // Adding a table to the schema needs a matching entry here, or `everyTableIsExpected` reports
    // it as extra.
    return specs;
}

// Turns a catalogue column into the same code the specs use, e.g. a Text column of width 35 gives
// "T35". Codes no spec uses ("K?", "BigInt", "Blob", "?") make any such column fail the comparison
// in `tableColumns`.
QString typeCode(const data::ColumnInfo &c)
{
    // The generated-key flag is checked before the type. A key column therefore reports "K"
    // whatever its integer width, and "K?" when it has a non-integer type.
    if (c.autoKey)
        return (c.type == ColType::Integer || c.type == ColType::BigInt) ? QStringLiteral("K")
                                                                          : QStringLiteral("K?");
    // The switch has no default, so every enumerator needs its own case to get a code.
    switch (c.type) {
    case ColType::Text: return QStringLiteral("T%1").arg(c.width);
    case ColType::Memo: return QStringLiteral("X");
    case ColType::Integer: return QStringLiteral("I");
    case ColType::BigInt: return QStringLiteral("BigInt");
    case ColType::Money: return QStringLiteral("M");
    case ColType::Hundredths: return QStringLiteral("H");
    case ColType::Float: return QStringLiteral("F");
    case ColType::Boolean: return QStringLiteral("B");
    case ColType::Date: return QStringLiteral("D");
    case ColType::DateTime: return QStringLiteral("S");
    case ColType::Blob: return QStringLiteral("Blob");
    }
    // Reached only for a type value none of the cases names.
    return QStringLiteral("?");
}

// Lists the table's columns in catalogue order as "Name:Code", e.g. "LabNo:T14", for comparison
// with a spec.
QStringList columnsOf(data::Db &db, const QString &table)
{
    QStringList out;
    // `db.table` reads the Db's catalogue. A table created by raw SQL shows here only after
    // `refreshCatalogue`, as the tests below call it.
    for (const auto &c : db.table(table).columns)
        out << c.name + u':' + typeCode(c);
    return out;
}

// Order-sensitive and case-free over the whole string. So "labno:t14" equals "LabNo:T14", but the
// same columns in another order do not match.
bool sameIgnoringCase(const QStringList &a, const QStringList &b)
{
    // Different lengths mean a column is missing or extra, so they fail before any element is
    // compared.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The tables that make a database the program's (as the program names them).
const QStringList kOwnTables{QStringLiteral("sysctrl"), QStringLiteral("Appl"), QStringLiteral("Key"),
                             QStringLiteral("errlog"), QStringLiteral("Owner"), QStringLiteral("ApplDG")};

// Returns an empty string when the file cannot be opened. A missing script therefore reaches its
// caller as empty text rather than as an error.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// A database as the first schema made it: its tables and rows, no version,
// no change notices.
void makeFirstSchema(data::Db &db)
{
    // Locates the first schema's script among the test data. Its folder is used so the defaults
    // script is found beside it.
    const QString dir = QFileInfo(QFINDTESTDATA("first/velmora.sql")).absolutePath();
    // The table script runs before the defaults, since the defaults insert into those tables.
    data::applySchemaScript(db, readFile(dir + QStringLiteral("/velmora.sql")));
    data::applySchemaScript(db, readFile(dir + QStringLiteral("/defaults.sql")));
    // The scripts create tables behind the Db's back, so the catalogue is reloaded before anything
    // reads table info.
    db.refreshCatalogue();
}

// The catalogue as text: every table's columns in order with their declared
// types, nulls, keys (and collations), and every index with its definition.
QStringList catalogueOf(data::Db &db)
{
    QStringList out;
    // Both branches select six values per column: table, column, declared type, not-null, identity
    // or key flag, and collation. SQLite gives '' for the collation to keep the count at six.
    // SQLite names are lowercased so the order and text match PostgreSQL's folded names. The
    // escaped `LIKE` skips SQLite's own internal tables.
    QSqlQuery q = db.isPostgres()
        ? db.exec(QStringLiteral(
              "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.attidentity, "
              "COALESCE(co.collname, '') FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
              "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
              "LEFT JOIN pg_collation co ON co.oid = a.attcollation "
              "WHERE n.nspname = current_schema() AND c.relkind = 'r' ORDER BY c.relname, a.attnum"))
        : db.exec(QStringLiteral(
              "SELECT lower(m.name), p.name, p.type, p.\"notnull\", p.pk, '' FROM sqlite_master m "
              "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
              "ORDER BY lower(m.name), p.cid"));
    // Each column becomes one line, so comparing two catalogues compares every column attribute at
    // once.
    while (q.next()) {
        QStringList parts;
        // The six values joined by '|' in select order, e.g. "labs|labno|varchar(14)|true|...".
        for (int i = 0; i < 6; ++i) parts << q.value(i).toString();
        out << parts.join(u'|');
    }
    // PostgreSQL's index definitions name the schema. That prefix is stripped so two databases in
    // different schemas still compare equal.
    q = db.isPostgres()
        ? db.exec(QStringLiteral("SELECT indexname, replace(indexdef, current_schema() || '.', '') FROM pg_indexes "
                                 "WHERE schemaname = current_schema() ORDER BY indexname"))
        : db.exec(QStringLiteral("SELECT lower(name), COALESCE(sql, '') FROM sqlite_master WHERE type = 'index' "
                                 "ORDER BY lower(name)"));
    while (q.next()) {
        // SQLite keeps the statement's text: compared without its spacing and IF NOT EXISTS.
        QString def = q.value(1).toString().simplified().toLower();
        def.replace(QLatin1String(" if not exists"), QString());
        // Closes up spaces inside parentheses so column lists compare alike however the script
        // spaced them.
        def.replace(QLatin1String("( "), QLatin1String("(")).replace(QLatin1String(" )"), QLatin1String(")"));
        // One line per index: its name, '|', then the normalised definition.
        out << q.value(0).toString() + u'|' + def;
    }
    return out;
}

// Runs the statement and returns the error kind, or nothing when it succeeded.
std::optional<ErrorKind> tryExec(data::Db &db, const QString &sql, const data::Params &params)
{
    // `finish()` releases the statement's result, so a later statement on the same database is not
    // held up by it.
    try {
        db.exec(sql, params).finish();
    } catch (const data::DbError &e) {
        // Only `DbError` is turned into a kind. Any other exception leaves the test and fails it.
        return e.kind();
    }
    // An empty optional means the row was accepted.
    return std::nullopt;
}

}  // namespace

// QTest runs the private slots in declaration order, with `initTestCase` first.
class TestSchema : public QObject {
    Q_OBJECT

private:
    // Made once in `initTestCase`. Tests that write build their own `TestDb`, so this one stays as
    // a new database made it, which `defaultRows` and `everyListAWindowReadsExists` depend on.
    std::unique_ptr<testsupport::TestDb> shared_;  // read-only checks share one database

private slots:
    // Called once before any test, so `shared_` is set for every slot that reads it.
    void initTestCase();

    void tableColumns_data();
    void tableColumns();
    void everyTableIsExpected();
    void primaryKeys_data();
    void primaryKeys();

    void uniqueIndexes_data();
    void uniqueIndexes();
    void moneyHoldsLargeAmountsExactly();
    void hundredthsCompareExactly();
    void textComparesBytewise();
    void quotedNamesWork();
    void defaultRows();
    void everyListAWindowReadsExists();

    void createSchemaIsAllOrNothing();
    void createSchemaWithoutFilesFails();
    void everyTableGetsChangeNotices();

    void newDatabaseHasTheCurrentVersion();
    void upgradeFromTheFirstSchema();
    void emailSettingsOfNewAndUpgradedDatabases();
    void failedUpgradeChangesNothing();
    void newerOrForeignDatabaseIsRefusedUntouched();

    void adaptScript_data();
    void adaptScript();
};

void TestSchema::initTestCase()
{
    // Default construction gives a database that already holds the schema, since the checks below
    // read its tables directly.
    shared_ = std::make_unique<testsupport::TestDb>();
    // Prints which engine this run tests, since every check below runs against only that one.
    qInfo() << "engine:" << testsupport::engineName();
}

void TestSchema::tableColumns_data()
{
    // Each data row carries a table name and its expected column specs.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    // Rows are named by table, so a failure names the table that differs.
    for (const auto &spec : expectedTables())
        QTest::newRow(spec.table) << QString::fromLatin1(spec.table) << spec.columns;
}

// Every table exists with its columns in order, each with its type and width.
void TestSchema::tableColumns()
{
    // Runs once per data row supplied by `tableColumns_data`.
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    auto &db = shared_->db();
    // A missing table fails here with its name, before the column comparison.
    QVERIFY2(db.tableExists(table), qPrintable(table));
    const QStringList actual = columnsOf(db, table);
    // On mismatch both lists are printed whole, since the comparison reports neither where they
    // differ nor which column is wrong.
    if (!sameIgnoringCase(actual, expected)) {
        qWarning().noquote() << "actual:  " << actual.join(u", ");
        qWarning().noquote() << "expected:" << expected.join(u", ");
        QFAIL("columns differ");
    }
}

// Finds tables the schema makes that no spec lists, and specs whose table is missing.
void TestSchema::everyTableIsExpected()
{
    // Lowercased and sorted on both sides, so neither name case nor catalogue order can cause a
    // failure.
    QStringList expected;
    for (const auto &spec : expectedTables())
        expected << QString::fromLatin1(spec.table).toLower();
    // SQLite keeps the change stamps in a table (PostgreSQL sends NOTIFY).
    if (testsupport::engineUnderTest() == Engine::SQLite) expected << QStringLiteral("changestamp");
    // On SQLite this includes the change-stamp table, which the expected list gains only for that
    // engine.
    QStringList actual;
    for (const QString &t : shared_->db().tables())
        actual << t.toLower();
    expected.sort();
    actual.sort();
    // `QCOMPARE` of the sorted lists prints the first differing entry.
    QCOMPARE(actual, expected);
}

// Key columns in key order. An empty list asserts that the table has no primary key at all.
void TestSchema::primaryKeys_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Labs") << "Labs" << QStringList{"LabNo"};
    QTest::newRow("LabsH2o") << "LabsH2o" << QStringList{"LabNo"};
    QTest::newRow("Customer") << "Customer" << QStringList{"Customer_code"};
    QTest::newRow("CustAdd") << "CustAdd" << QStringList{"Customer_code", "Atype"};
    QTest::newRow("Tests") << "Tests" << QStringList{"Test_Code"};
    QTest::newRow("Invoices") << "Invoices" << QStringList{"Invoice_No"};
    QTest::newRow("Key") << "Key" << QStringList{"KeyID"};
    QTest::newRow("Owner") << "Owner" << QStringList{"OwnerID"};
    QTest::newRow("pdf") << "pdf" << QStringList{"PdfID"};
    QTest::newRow("RptFoot") << "RptFoot" << QStringList{"RptFootKey"};
    QTest::newRow("LabsChem") << "LabsChem" << QStringList{"LabsChemRowID"};
    QTest::newRow("Appl") << "Appl" << QStringList{"ApplRowID"};
    // `errlog` is the keyless case: `keyColumns()` must come back empty.
    QTest::newRow("errlog") << "errlog" << QStringList{};
}

// Compares the catalogue's key columns with the expected ones, in order and case-free.
void TestSchema::primaryKeys()
{
    QFETCH(QString, table);
    QFETCH(QStringList, keys);
    // `CustAdd`'s pair checks the order as well: (Atype, Customer_code) would fail.
    QVERIFY(sameIgnoringCase(shared_->db().table(table).keyColumns(), keys));
}

// Each row inserts `first`, then `second`, with the same statement. `refused` says whether the
// second insert must fail.
void TestSchema::uniqueIndexes_data()
{
    // Named parameters in `sql` are bound from the maps, e.g. ":n" from key "n".
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("first");
    QTest::addColumn<QVariantMap>("second");
    QTest::addColumn<bool>("refused");

    // The second row of each Appl case clashes only if names are unique without regard to case.
    const QString appl = QStringLiteral("INSERT INTO Appl (ApplControlName) VALUES (:n)");
    // "EOMSleep" and "EOMSLEEP" differ only in case, so the second insert must fail.
    QTest::newRow("Appl name, other case") << appl << QVariantMap{{"n", "EOMSleep"}}
                                           << QVariantMap{{"n", "EOMSLEEP"}} << true;
    // The new database already holds a "LabPrefixPattern" row. Inserting its lowercase form must
    // clash with that default row, not with the first insert.
    QTest::newRow("Appl name of a default row") << appl << QVariantMap{{"n", "eomsleep"}}
                                                << QVariantMap{{"n", "labprefixpattern"}} << true;
    QTest::newRow("Appl, other names") << appl << QVariantMap{{"n", "Tallies"}}
                                       << QVariantMap{{"n", "Tally"}} << false;

    // `KeyNextNumber` is fixed at 1 because only the name and id uniqueness are under test.
    const QString key = QStringLiteral("INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (:id, :n, 1)");
    // "invoiceNO" clashes case-free with the default "InvoiceNo" counter that `defaultRows` checks
    // for.
    QTest::newRow("Key name, other case") << key << QVariantMap{{"id", 100}, {"n", "20091107"}}
                                          << QVariantMap{{"id", 101}, {"n", "invoiceNO"}} << true;
    QTest::newRow("Key, other names") << key << QVariantMap{{"id", 100}, {"n", "20091107"}}
                                      << QVariantMap{{"id", 101}, {"n", "20091108"}} << false;
    // Different names with the same `KeyID` must be refused, so the id is unique on its own.
    QTest::newRow("Key id") << key << QVariantMap{{"id", 100}, {"n", "PrintBatch"}}
                            << QVariantMap{{"id", 100}, {"n", "Other"}} << true;

    // `LabNo` is Labs' key, so a second row with the same number is refused even under another
    // customer.
    const QString lab = QStringLiteral("INSERT INTO Labs (LabNo, Customer_code) VALUES (:n, :c)");
    QTest::newRow("LabNo") << lab << QVariantMap{{"n", "20091107-001"}, {"c", "A"}}
                           << QVariantMap{{"n", "20091107-001"}, {"c", "B"}} << true;
    QTest::newRow("LabNo, next number") << lab << QVariantMap{{"n", "20091107-001"}, {"c", "A"}}
                                        << QVariantMap{{"n", "20091107-002"}, {"c", "A"}} << false;

    // `Invoice_No` is Invoices' key, so two rows with number 41 must clash.
    const QString inv = QStringLiteral("INSERT INTO Invoices (Invoice_No, Customer_code) VALUES (:n, :c)");
    QTest::newRow("Invoice_No") << inv << QVariantMap{{"n", 41}, {"c", "A"}}
                                << QVariantMap{{"n", 41}, {"c", "B"}} << true;
    // A row without an invoice number must also be refused. `uniqueIndexes` checks only that it
    // fails, not which error kind.
    QTest::newRow("Invoice_No missing") << inv << QVariantMap{{"n", 42}, {"c", "A"}}
                                        << QVariantMap{{"n", QVariant()}, {"c", "B"}} << true;

    // `CustAdd`'s key is the pair, so the same customer may hold several address types but each
    // type only once.
    const QString addr = QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype) VALUES (:c, :t)");
    QTest::newRow("CustAdd type twice") << addr << QVariantMap{{"c", "A"}, {"t", "1"}}
                                        << QVariantMap{{"c", "A"}, {"t", "1"}} << true;
    QTest::newRow("CustAdd other type") << addr << QVariantMap{{"c", "A"}, {"t", "1"}}
                                        << QVariantMap{{"c", "A"}, {"t", "2"}} << false;
}

// Duplicates are refused, names without regard to case; other values pass.
void TestSchema::uniqueIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, first);
    QFETCH(QVariantMap, second);
    QFETCH(bool, refused);
    // A fresh database per row, so one row's inserts never meet another's.
    testsupport::TestDb t;
    // The first insert must pass, or the second one would prove nothing about uniqueness.
    QVERIFY2(!tryExec(t.db(), sql, first).has_value(), "first row refused");
    const auto result = tryExec(t.db(), sql, second);
    if (!refused) {
        QVERIFY2(!result.has_value(), "second row refused");
    } else {
        QVERIFY(result.has_value());
        // The error kind is checked only when "n" is bound to a real value. That skips the null
        // `Invoice_No` row, and the `CustAdd` rows, which have no "n" at all.
        if (second.value(QStringLiteral("n")).isValid())
            QCOMPARE(*result, ErrorKind::UniqueViolation);
    }
}

// Money is written and read as a 64-bit integer. Comparing through `toLongLong` shows any lost
// digit of a 16-digit value.
void TestSchema::moneyHoldsLargeAmountsExactly()
{
    testsupport::TestDb t;
    auto &db = t.db();
    // Money is held as a whole number of ten-thousandths.
    const qint64 big = Q_INT64_C(9000000000001234);  // 900,000,000,000.1234 in ten-thousandths
    // Paid is -1 and Balance is big+1, so Balance + Paid in SQL must give big again, e.g.
    // 9000000000001235 - 1 = 9000000000001234.
    db.exec(QStringLiteral("INSERT INTO Labs (LabNo, Total_due, Paid, Balance) VALUES (:n, :t, :p, :b)"),
            {{"n", "L1"}, {"t", big}, {"p", Q_INT64_C(-1)}, {"b", big + 1}});
    const QVariant total = db.scalar(QStringLiteral("SELECT Total_due FROM Labs WHERE LabNo = :n"), {{"n", "L1"}});
    // The stored amount comes back unchanged.
    QCOMPARE(total.toLongLong(), big);
    const QVariant sum = db.scalar(QStringLiteral("SELECT Balance + Paid FROM Labs WHERE LabNo = :n"), {{"n", "L1"}});
    // The sum computed by the engine is exact too, so SQL arithmetic on the column stays integral.
    QCOMPARE(sum.toLongLong(), big);
}

// Orders are whole hundredths: a bound value finds its row exactly and rows sort by number.
void TestSchema::hundredthsCompareExactly()
{
    testsupport::TestDb t;
    auto &db = t.db();
    // Parses text into a Hundredths value and binds it. Every literal passed here is one that
    // parse accepts, so dereferencing its result is relied on.
    const auto order = [](const char *text) { return QVariant::fromValue(*data::Hundredths::parse(QString::fromLatin1(text))); };
    // Inserted out of order. `Test_code` holds each order's text so rows can be told apart after
    // sorting.
    for (const char *o : {"10.01", "9.99", "100", "10.1", "0.3"})
        db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Test_Order, Test_code) VALUES ('L1', :o, :c)"),
                {{"o", order(o)}, {"c", QString::fromLatin1(o)}});
    // 0.1 + 0.2 is no exact binary fraction; in hundredths it is 0.3.
    const data::Hundredths sum = *data::Hundredths::parse("0.1") + *data::Hundredths::parse("0.2");
    // A value built from 0.1 + 0.2 finds the row stored from "0.3" by exact equality on the
    // column.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Test_code FROM LabsChem WHERE LabNo = 'L1' AND Test_Order = :o"),
                       {{"o", QVariant::fromValue(sum)}}).toString(), QStringLiteral("0.3"));
    // "10.01" is stored as the integer 1001, so the column holds whole hundredths.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Test_Order FROM LabsChem WHERE Test_code = '10.01'")).toLongLong(), 1001);
    // Collects the codes in the engine's sort order on `Test_Order`.
    QStringList sorted;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Test_code FROM LabsChem WHERE LabNo = 'L1' ORDER BY Test_Order"));
    while (q.next()) sorted << q.value(0).toString();
    // Numeric order 30 < 999 < 1001 < 1010 < 10000. As text, "10.01", "10.1" and "100" would all
    // come before "9.99".
    QCOMPARE(sorted, (QStringList{"0.3", "9.99", "10.01", "10.1", "100"}));
}

// Text orders and ranges by byte value on both engines: upper case before lower.
void TestSchema::textComparesBytewise()
{
    testsupport::TestDb t;
    auto &db = t.db();
    // In byte order 'B' (0x42) < 'Z' (0x5A) < '_' (0x5F) < 'a' (0x61) < 'b' (0x62). A case-free or
    // locale order would place a, B and b together instead.
    const QStringList codes{"a", "Z", "B", "_x", "b"};
    for (const QString &c : codes)
        db.exec(QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES (:c, :w)"), {{"c", c}, {"w", c}});
    // The memo column is checked as well, because it is a different column type from the
    // width-limited codes.
    const QString memo = QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlMemo) VALUES (:n, :m)");
    db.exec(memo, {{"n", "m1"}, {"m", "a"}});
    db.exec(memo, {{"n", "m2"}, {"m", "Z"}});

    // Collects the codes in the engine's `ORDER BY` order.
    QStringList ordered;
    auto q = db.exec(QStringLiteral("SELECT Customer_code FROM Customer ORDER BY Customer_code"));
    while (q.next())
        ordered << q.value(0).toString();
    // Byte order: upper case, then underscore, then lower case.
    QCOMPARE(ordered, (QStringList{"B", "Z", "_x", "a", "b"}));

    // Only 'B' and 'Z' fall within 'A'..'Z' bytewise. '_x', 'a' and 'b' sort above 'Z', so the
    // count is 2.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Customer WHERE WSName BETWEEN :lo AND :hi"),
                       {{"lo", "A"}, {"hi", "Z"}}).toInt(), 2);
    // 'Z' sorts before 'a' in the memo column too, so the first row and the value returned is m2.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ApplControlName FROM Appl WHERE ApplControlName IN ('m1', 'm2') "
                                      "ORDER BY ApplControlMemo")).toString(), QStringLiteral("m2"));
}

// The names the schema quotes are usable exactly as its README gives them.
void TestSchema::quotedNamesWork()
{
    // Column names that are a keyword ("add") or hold '-' or '#' work only inside double quotes.
    // This statement form works on both engines.
    testsupport::TestDb t;
    auto &db = t.db();
    // Binds `CustAdd`'s key pair and its keyword-named column in one insert.
    db.exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, \"add\") VALUES (:c, :t, :a)"),
            {{"c", "A"}, {"t", "1"}, {"a", "1 Main St"}});
    // A Boolean bound from a C++ bool into a column whose name holds a hyphen.
    db.exec(QStringLiteral("INSERT INTO H2oMethod (Method, \"Colilert-18\") VALUES (:m, :b)"), {{"m", "C18"}, {"b", true}});
    db.exec(QStringLiteral("INSERT INTO Credits (Customer_code, \"Lab#\") VALUES (:c, :l)"), {{"c", "A"}, {"l", "L-1"}});
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"add\" FROM CustAdd")).toString(), QStringLiteral("1 Main St"));
    QVERIFY(db.scalar(QStringLiteral("SELECT \"Colilert-18\" FROM H2oMethod")).toBool());
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"Lab#\" FROM Credits")).toString(), QStringLiteral("L-1"));
    // The catalogue finds the hyphenated column by its plain name, without quotes.
    QVERIFY(db.table(QStringLiteral("H2oMethod")).column(QStringLiteral("Colilert-18")));
}

// Reads the shared database, which no test changes, so these are exactly the rows a new database
// starts with.
void TestSchema::defaultRows()
{
    auto &db = shared_->db();
    // sysctrl holds exactly one row, and its `ControlNo` starts at 0.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sysctrl")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ControlNo FROM sysctrl")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Owner")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT OwnerID FROM Owner")).toInt(), 1);
    // The default Owner row leaves its update count null rather than 0.
    QVERIFY(db.scalar(QStringLiteral("SELECT OwnerZRowUpdateCnt FROM Owner")).isNull());

    // Each counter name with the next number it must start from. `LabDate` starts at 0, the others
    // at 1.
    const QList<QPair<QString, int>> counters{
        {"LabDate", 0}, {"LabNo", 1}, {"InvoiceNo", 1}, {"PrintCtrlID", 1}, {"DGKey", 1}};
    for (const auto &[name, next] : counters) {
        const QVariant v = db.scalar(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = :n"),
                                     {{"n", name}});
        QVERIFY2(!v.isNull(), qPrintable(name));
        QCOMPARE(v.toInt(), next);
    }
    // Exactly as many distinct key ids as counters, so no other Key rows exist.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(DISTINCT KeyID) FROM Key")).toInt(), int(counters.size()));

    const QString setting = QStringLiteral("SELECT ApplControlAsString FROM Appl WHERE ApplControlName = :n");
    // The lab-number prefix setting must hold the text "yyyymmdd".
    QCOMPARE(db.scalar(setting, {{"n", "LabPrefixPattern"}}).toString(), QStringLiteral("yyyymmdd"));
    bool ok = false;
    // Only checks that the length setting parses as an integer. Its value is not fixed here.
    db.scalar(setting, {{"n", "LabNumberLength"}}).toString().toInt(&ok);
    QVERIFY(ok);
    QCOMPARE(db.scalar(setting, {{"n", "AutoLabNumber"}}).toString(), QStringLiteral("True"));
    // Appl has no `ApplID` column; its generated key is `ApplRowID`.
    QVERIFY(!db.table(QStringLiteral("Appl")).column(QStringLiteral("ApplID")));
}

namespace {

// The program's sources as the build has them (the folders of the windows and their modules).
QStringList programSources()
{
    // Reads every .cpp and .h file under the four folders, recursively, from the source directory
    // the build passes in. An unreadable file adds empty text.
    QStringList texts;
    // Only these folders are scanned, so a list read from anywhere else is not checked.
    for (const char *folder : {"core", "samples", "reporting", "program"}) {
        QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) texts << readFile(it.next());
    }
    return texts;
}

// What the sources read from the settings store as lists: names (found
// without regard to case), descriptions (exact) and the combo boxes filled from
// the list of their own name through ComboBoxFields.
struct ListsRead {
    // List names found by calls, list descriptions found by calls, and combo boxes filled from the
    // list bearing their own name.
    QStringList names, descriptions, combos;
};

// Scans the source text with regular expressions rather than by compiling it. A call the patterns
// do not match is simply not counted.
ListsRead listsReadBySources()
{
    const QStringList texts = programSources();
    // Named constants: const QString [Class::]Name = QStringLiteral("text").
    QHash<QString, QStringList> constants;  // a name may be defined in more than one class
    // Captures the constant's unqualified name and its literal text. For example, `const QString
    // A::kTech = QStringLiteral("Tech")` maps kTech to "Tech". A name defined in several classes
    // keeps every text.
    static const QRegularExpression constant(QStringLiteral(R"re(const QString\s+(?:\w+::)*(\w+)\s*=\s*QStringLiteral\("([^"]*)"\))re"));
    // Constants are gathered from all files first, so a call may use a constant defined in another
    // file.
    for (const QString &t : texts)
        for (const QRegularExpressionMatch &m : constant.globalMatch(t)) constants[m.captured(1)] << m.captured(2);
    // A call's argument: a literal, or a constant (qualified or not); anything else passes a caller's name on.
    const auto argument = [&](const QString &arg) -> QStringList {
        // Accepts a bare "x" or `QStringLiteral("x")` and yields x.
        static const QRegularExpression literal(QStringLiteral(R"re(^(?:QStringLiteral\()?"([^"]*)"\)?$)re"));
        // A possibly qualified identifier. Only its last part is looked up in the constants.
        static const QRegularExpression name(QStringLiteral(R"re(^(?:\w+::)*(\w+)$)re"));
        const QString a = arg.trimmed();
        if (const auto m = literal.match(a); m.hasMatch()) return {m.captured(1)};
        // An identifier that is not a known constant, such as a function parameter, yields an
        // empty list. The list it names is then found at that function's own call sites.
        if (const auto m = name.match(a); m.hasMatch()) return constants.value(m.captured(1));
        // Any other expression, e.g. a concatenation, contributes nothing.
        return {};
    };
    // `byName` takes the first argument up to a comma or closing parenthesis, allowing one nested
    // pair. So `ListSetting(QStringLiteral("Tech"), x)` captures `QStringLiteral("Tech")`.
    ListsRead read;
    // Calls with the list's name as (argument index) and their reading kind.
    static const QRegularExpression byName(
        QStringLiteral(R"re(\b(ApplVarGetList|ApplVarFindList|ListSetting|AddReqTest)\s*\(([^(),]*(?:\([^()]*\))?[^(),]*)[,)])re"));
    // Description calls match only when the argument is followed straight by ')', so only
    // one-argument calls count.
    static const QRegularExpression byDescription(
        QStringLiteral(R"re(\b(ApplGetListByDescription|GetList)\s*\(([^(),]*(?:\([^()]*\))?[^(),]*)\))re"));
    // A string literal like "DBComboBoxTech" names the box Tech, which is expected to be filled
    // from list Tech.
    static const QRegularExpression comboName(QStringLiteral(R"re("DB[Cc]ombo[Bb]ox(\w+)")re"));
    // Box names kept lowercase, so an exclusion matches however the name was spelled.
    QSet<QString> filledOtherwise;
    // Every file is matched against every pattern, so duplicates arise and are removed at the end.
    for (const QString &t : texts) {
        // Each name-taking call adds every text its argument can stand for.
        for (const QRegularExpressionMatch &m : byName.globalMatch(t))
            read.names << argument(m.captured(2));
        for (const QRegularExpressionMatch &m : byDescription.globalMatch(t))
            read.descriptions << argument(m.captured(2));
        // Collects box names from quoted literals only.
        for (const QRegularExpressionMatch &m : comboName.globalMatch(t)) read.combos << m.captured(1);
        // Boxes the code fills itself: from another box, or from a list by another name.
        static const QRegularExpression copied(QStringLiteral(R"re(DB[Cc]ombo[Bb]ox(\w+)->addItems?\()re"));
        // An `ApplVarGetCombo` call on the same statement that ends in `*DBComboBoxX)` fills box X
        // from a list by another name.
        static const QRegularExpression otherList(QStringLiteral(R"re(ApplVarGetCombo\([^;]*\*DB[Cc]ombo[Bb]ox(\w+)\))re"));
        // A box that `addItem`/`addItems` is called on is filled by code. This is what excludes
        // Tech2 below.
        for (const QRegularExpressionMatch &m : copied.globalMatch(t)) filledOtherwise << m.captured(1).toLower();
        for (const QRegularExpressionMatch &m : otherList.globalMatch(t)) filledOtherwise << m.captured(1).toLower();
    }
    // The list box named N is filled from list N unless the code fills it itself.
    QStringList combos;
    // Keeps only boxes that no code fills itself, compared case-free.
    for (const QString &c : std::as_const(read.combos))
        if (!filledOtherwise.contains(c.toLower())) combos << c;
    // The filtered list replaces the raw one before duplicates are removed.
    read.combos = combos;
    // Duplicate removal is case-sensitive. Names that differ only in case stay, but each must
    // still match exactly one row.
    for (QStringList *l : {&read.names, &read.descriptions, &read.combos}) l->removeDuplicates();
    return read;
}

}  // namespace

// Every list a window or module reads, found in the sources, is in a new
// database, so that the settings window shows it from the first day.
void TestSchema::everyListAWindowReadsExists()
{
    // Checks every list the sources read against the shared new database.
    const ListsRead read = listsReadBySources();
    // The scan finds what it must (else it would prove nothing).
    QVERIFY2(read.names.contains(QStringLiteral("Reportlist")), qPrintable(read.names.join(", ")));
    QVERIFY2(read.names.contains(QStringLiteral("ReqTestWell")), qPrintable(read.names.join(", ")));
    QVERIFY2(read.descriptions.contains(QStringLiteral("Statement Footer")), qPrintable(read.descriptions.join(", ")));
    QVERIFY2(read.combos.contains(QStringLiteral("Recvd_by")), qPrintable(read.combos.join(", ")));
    // Tech2 is filled by code from the analyst box, so the exclusion must have removed it.
    QVERIFY2(!read.combos.contains(QStringLiteral("Tech2")), "filled from the analyst box, not from a list");

    // The shared database, as a new installation makes it.
    auto &db = shared_->db();
    // Counts Appl rows with the name case-free. Anything but 1 is reported: 0 means missing, 2
    // means duplicated.
    const auto named = [&](const QString &name) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Appl WHERE lower(ApplControlName) = lower(:n)"),
                         {{"n", name}}).toInt();
    };
    // Gathers every miss so one run reports them all.
    QStringList missing;
    for (const QString &n : read.names)
        if (named(n) != 1) missing << n;
    // Descriptions must match exactly, case included, and exactly once.
    for (const QString &d : read.descriptions)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Appl WHERE ApplControlDescription = :d"), {{"d", d}}).toInt() != 1)
            missing << QStringLiteral("description ") + d;
    // The `ComboBoxFields` memo lists one box name per line. Empty lines are skipped.
    const QStringList comboFields =
        db.scalar(QStringLiteral("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = 'ComboBoxFields'"))
            .toString()
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each box needs both its line in `ComboBoxFields` and a pick list under its own name.
    for (const QString &c : read.combos) {
        if (!comboFields.contains(c, Qt::CaseInsensitive)) missing << QStringLiteral("ComboBoxFields line ") + c;
        if (named(c) != 1) missing << QStringLiteral("pick list ") + c;
    }
    // All missing entries are printed together in the failure message.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
}

// A failing statement leaves no table behind: the whole script is one transaction.
void TestSchema::createSchemaIsAllOrNothing()
{
    // Passing false gives a database without the schema, so `createSchema` starts from nothing.
    testsupport::TestDb t(false);
    auto &db = t.db();
    // Both scripts go into a temporary folder, because `createSchema` reads them from a directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // On a failed open, `QVERIFY` records the failure and returns from this lambda only.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The first statement is valid and uses the script placeholders. The second is broken, so the
    // run fails after the first table was already created in the same transaction.
    write(QStringLiteral("velmora.sql"),
          "CREATE TABLE firstone (Amount MONEY4, Note VARCHAR(5), RowKey @AUTOKEY@);\n"
          "CREATE TABLE secondone (x NOSUCHTYPE(;\n");
    // The defaults script that `createSchema` expects beside the table script. It never runs in
    // the failing pass.
    write(QStringLiteral("defaults.sql"), "INSERT INTO firstone (Amount) VALUES (1);\n");
    // `createSchema` must report the failure as a `DbError`.
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::createSchema(db, dir.path()));
    // Reloaded so `tableExists` reports what the database now holds.
    db.refreshCatalogue();
    QVERIFY(!db.tableExists(QStringLiteral("firstone")));

    // Only the table script is rewritten. The defaults file from before stays and now runs after
    // it.
    write(QStringLiteral("velmora.sql"), "CREATE TABLE firstone (Amount MONEY4, Note VARCHAR(5), RowKey @AUTOKEY@);\n");
    data::createSchema(db, dir.path());
    QVERIFY(db.tableExists(QStringLiteral("firstone")));
    // The default row is present. MONEY4 holds 1 as the integer 1.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Amount FROM firstone")).toLongLong(), Q_INT64_C(1));
    const auto &info = db.table(QStringLiteral("firstone"));
    QCOMPARE(info.column(QStringLiteral("Amount"))->type, ColType::Money);
    // VARCHAR(5) gives width 5 in the catalogue.
    QCOMPARE(info.column(QStringLiteral("Note"))->width, 5);
    // The @AUTOKEY@ column is reported as the table's generated key.
    QVERIFY(info.autoKeyColumn().compare(QStringLiteral("RowKey"), Qt::CaseInsensitive) == 0);
}

void TestSchema::createSchemaWithoutFilesFails()
{
    // No schema files at all must be an error, not an empty database.
    testsupport::TestDb t(false);
    QTemporaryDir empty;
    // An empty folder has neither script, so `createSchema` throws.
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::createSchema(t.db(), empty.path()));
}

// Every table sends change notices, also one added after the database was
// made: installing again gives it its triggers and leaves the others alone.
void TestSchema::everyTableGetsChangeNotices()
{
    // A fresh database with the schema, since this test adds, arms and drops triggers.
    testsupport::TestDb t;
    auto &db = t.db();
    // Most of the checks below differ by engine.
    const bool pg = db.isPostgres();
    // Counts tables without notices. On PostgreSQL that means no trigger named `<table>_notice`.
    // On SQLite it means not exactly three `<table>_notice_*` triggers. SQLite's own tables and
    // the stamp table itself are not counted.
    const QString missing = pg
        ? QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND NOT EXISTS (SELECT 1 FROM "
                         "pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = c.relname || '_notice')")
        : QStringLiteral("SELECT count(*) FROM sqlite_master t WHERE t.type = 'table' AND t.name <> 'ChangeStamp' "
                         "AND t.name NOT LIKE 'sqlite%' AND (SELECT count(*) FROM sqlite_master g WHERE "
                         "g.type = 'trigger' AND g.tbl_name = t.name AND g.name LIKE t.name || '_notice_%') <> 3");
    // A new database already has notices on every table.
    QCOMPARE(db.scalar(missing).toInt(), 0);
    // Returns how many tables it equipped, so 0 shows the schema's own tables were left alone.
    QCOMPARE(data::installChangeNotices(db), 0);

    // Created with raw SQL, so it starts without triggers.
    db.exec(QStringLiteral("CREATE TABLE LaterTable (Code VARCHAR(5))"));
    // Reloaded so the catalogue lists the new table.
    db.refreshCatalogue();
    // Exactly the new table lacks notices.
    QVERIFY(db.scalar(missing).toInt() == 1);
    // Only the new table is equipped, so the count is 1.
    QCOMPARE(data::installChangeNotices(db), 1);
    QCOMPARE(db.scalar(missing).toInt(), 0);
    // The stamp mechanics differ: SQLite keeps a stamp row per table, PostgreSQL a per-table
    // sequence.
    if (!pg) {
        // SQLite: a change to an armed table raises its stamp once and disarms
        // it; a rolled-back change leaves stamp and flag as they were.
        auto stamp = [&db] {
            // Reads the new table's stamp and armed flag. With no row it returns (-1, -1), which
            // no expected pair matches.
            QSqlQuery q = db.exec(QStringLiteral("SELECT Stamp, Armed FROM ChangeStamp WHERE TableName = 'latertable'"));
            return q.next() ? QPair<int, int>(q.value(0).toInt(), q.value(1).toInt()) : QPair<int, int>(-1, -1);
        };
        // A newly equipped table starts at stamp 0, armed.
        QCOMPARE(stamp(), (QPair<int, int>(0, 1)));
        // Two inserted rows and then an update while armed.
        db.exec(QStringLiteral("INSERT INTO LaterTable (Code) VALUES ('a'), ('b')"));
        db.exec(QStringLiteral("UPDATE LaterTable SET Code = 'c'"));
        // Only the first change counts: the stamp goes 0 to 1 and the table is disarmed.
        QCOMPARE(stamp(), (QPair<int, int>(1, 0)));
        // Rearms every table, as a reader does after taking notice.
        db.exec(QStringLiteral("UPDATE ChangeStamp SET Armed = 1"));  // as a reader does
        {
            // The transaction ends at the closing brace without `commit()`, so the delete is
            // expected to be rolled back.
            data::Transaction tx(db);
            db.exec(QStringLiteral("DELETE FROM LaterTable"));
        }
        // The rollback took back both the stamp raise and the disarming.
        QCOMPARE(stamp(), (QPair<int, int>(1, 1)));
    } else {
        // PostgreSQL: a transaction's changes to a table raise its stamp once,
        // at its commit; a rolled-back one leaves it as it was; TRUNCATE raises it.
        const QString stamp =
            QStringLiteral("SELECT coalesce(pg_sequence_last_value(to_regclass('velmora_changes_latertable')), 0)");
        // `coalesce` turns a sequence that does not exist yet, or was never used, into 0.
        QCOMPARE(db.scalar(stamp).toLongLong(), 0);
        {
            // Two statements inside one transaction.
            data::Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO LaterTable (Code) VALUES ('a'), ('b')"));
            db.exec(QStringLiteral("UPDATE LaterTable SET Code = 'c'"));
            // Still 0 inside the transaction, so the raise waits for commit.
            QCOMPARE(db.scalar(stamp).toLongLong(), 0);
            // Committing raises the stamp.
            tx.commit();
        }
        // Two statements gave one raise: 0 to 1.
        QCOMPARE(db.scalar(stamp).toLongLong(), 1);
        {
            // Left without commit, so it is rolled back.
            data::Transaction tx(db);
            db.exec(QStringLiteral("DELETE FROM LaterTable"));
        }
        // A rolled-back change leaves the stamp at 1.
        QCOMPARE(db.scalar(stamp).toLongLong(), 1);
        // TRUNCATE fires no row triggers, yet it must raise the stamp too.
        db.exec(QStringLiteral("TRUNCATE LaterTable"));
        // Now 2.
        QCOMPARE(db.scalar(stamp).toLongLong(), 2);
        // An older database's statement trigger is replaced; the stamp goes on.
        db.exec(QStringLiteral("DROP TRIGGER latertable_notice ON LaterTable"));
        // Puts back a statement-level trigger under the same name. Install must treat that table
        // as needing replacement.
        db.exec(QStringLiteral("CREATE TRIGGER latertable_notice AFTER INSERT OR UPDATE OR DELETE ON LaterTable "
                               "FOR EACH STATEMENT EXECUTE FUNCTION velmora_notice()"));
        // The old trigger is replaced, so 1 table is equipped. A second install then finds nothing
        // to do.
        QCOMPARE(data::installChangeNotices(db), 1);
        QCOMPARE(data::installChangeNotices(db), 0);
        db.exec(QStringLiteral("INSERT INTO LaterTable (Code) VALUES ('d')"));
        // The stamp goes on from 2 to 3 instead of starting over.
        QCOMPARE(db.scalar(stamp).toLongLong(), 3);
    }

    // A table named as without notices loses them (its stamp row too) and is
    // not given them again; the others keep theirs.
    const QString stampRows = QStringLiteral("SELECT count(*) FROM ChangeStamp WHERE TableName = 'latertable'");
    // The exclusion list is matched case-free: "LATERTABLE" strips the notices and installs
    // nothing.
    QCOMPARE(data::installChangeNotices(db, {QStringLiteral("LATERTABLE")}), 0);
    // The excluded table now counts as missing notices.
    QCOMPARE(db.scalar(missing).toInt(), 1);
    // On SQLite its stamp row goes with the notices.
    if (!pg) QCOMPARE(db.scalar(stampRows).toInt(), 0);
    // Excluding it again installs nothing and keeps it bare.
    QCOMPARE(data::installChangeNotices(db, {QStringLiteral("latertable")}), 0);
    QCOMPARE(db.scalar(missing).toInt(), 1);
    // Without the exclusion it gets its notices back.
    QCOMPARE(data::installChangeNotices(db), 1);
    QCOMPARE(db.scalar(missing).toInt(), 0);
    // Reinstalling brings back its SQLite stamp row.
    if (!pg) QCOMPARE(db.scalar(stampRows).toInt(), 1);

    // Removes the notices from every table.
    data::removeChangeNotices(db);
    // On SQLite every trigger in the file must be gone; on PostgreSQL every one named `*_notice`.
    QCOMPARE(db.scalar(pg ? QStringLiteral("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                                           "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = current_schema() AND g.tgname LIKE '%_notice'")
                          : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"))
                 .toInt(),
             0);
}

void TestSchema::adaptScript_data()
{
    // Each row holds script text and its expected result for each engine. Both engines are checked
    // whichever engine the run uses.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("postgres");
    QTest::addColumn<QString>("sqlite");

    // PostgreSQL appends `COLLATE "C"` to text types so text compares bytewise. SQLite's text
    // needs no change.
    QTest::newRow("varchar") << "a VARCHAR(12),"
                             << "a VARCHAR(12) COLLATE \"C\"," << "a VARCHAR(12),";
    QTest::newRow("varchar, spaced, lower case") << "a varchar (3))"
                                                 << "a varchar (3) COLLATE \"C\")" << "a varchar (3))";
    // Applied to every TEXT in a script, in any case, with the newline kept.
    QTest::newRow("text") << "m TEXT,\nn text)" << "m TEXT COLLATE \"C\",\nn text COLLATE \"C\")"
                          << "m TEXT,\nn text)";
    // Type names inside longer words are not rewritten, so matching is by whole word.
    QTest::newRow("words holding the type names") << "TextNote INTEGER, MyBlob BOOLEAN, BLOBS DATE"
                                                  << "TextNote INTEGER, MyBlob BOOLEAN, BLOBS DATE"
                                                  << "TextNote INTEGER, MyBlob BOOLEAN, BLOBS DATE";
    // BLOB becomes BYTEA on PostgreSQL.
    QTest::newRow("blob") << "b BLOB)" << "b BYTEA)" << "b BLOB)";
    // @AUTOKEY@ becomes an identity BIGINT key on PostgreSQL and an autoincrement INTEGER key on
    // SQLite.
    QTest::newRow("autokey") << "k @AUTOKEY@\n"
                             << "k BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY\n"
                             << "k INTEGER PRIMARY KEY AUTOINCREMENT\n";
    // Text inside single-quoted literals (with '' escapes) is left alone. A double-quoted name
    // "text" is left alone too, while the type after it still gets its collation.
    QTest::newRow("literals and quoted names") << "VALUES ('TEXT', 'it''s BLOB'), \"text\" VARCHAR(2)"
                                               << "VALUES ('TEXT', 'it''s BLOB'), \"text\" VARCHAR(2) COLLATE \"C\""
                                               << "VALUES ('TEXT', 'it''s BLOB'), \"text\" VARCHAR(2)";
    // The line comment goes up to its newline. The block comment becomes one space, giving "a
    // TEXT, \n b INTEGER", so type names inside comments are never rewritten.
    QTest::newRow("comments dropped") << "a TEXT, -- free TEXT; x\n/* BLOB; */b INTEGER"
                                      << "a TEXT COLLATE \"C\", \n b INTEGER" << "a TEXT, \n b INTEGER";
    // MONEY4 passes through unchanged on both engines.
    QTest::newRow("money kept") << "p MONEY4," << "p MONEY4," << "p MONEY4,";
    // HUNDREDTHS passes through unchanged too.
    QTest::newRow("hundredths kept") << "o HUNDREDTHS," << "o HUNDREDTHS," << "o HUNDREDTHS,";
}

void TestSchema::adaptScript()
{
    QFETCH(QString, script);
    QFETCH(QString, postgres);
    QFETCH(QString, sqlite);
    // `adaptSchemaScript` only takes text, so both engines are checked on every run.
    QCOMPARE(data::adaptSchemaScript(script, Engine::PostgreSQL), postgres);
    QCOMPARE(data::adaptSchemaScript(script, Engine::SQLite), sqlite);
}

void TestSchema::newDatabaseHasTheCurrentVersion()
{
    // The shared new database.
    auto &db = shared_->db();
    // The current version comes from the schema files, not from the database.
    const int current = data::currentSchemaVersion(testsupport::schemaDir());
    // At least 2, so the upgrade tests below have a step from version 1 to take.
    QVERIFY(current >= 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Version FROM SchemaVersion")).toInt(), current);
    // The version read through the program's own tables agrees with the `SchemaVersion` row.
    QCOMPARE(data::storedSchemaVersion(db, kOwnTables), current);
    // An up-to-date database needs no upgrade, and the empty result means no backup copy was made.
    QCOMPARE(data::upgradeSchema(db, testsupport::schemaDir(), kOwnTables), QString());
}

// A database made by the first schema file, with rows a desk of that time
// left, is brought up to date: afterwards its catalogue is a new database's,
// its rows are kept (result orders as hundredths, a layout column copied twice
// once), the settings rows added since are there, and on SQLite the file as it
// was lies beside it. A second start finds nothing to do.
void TestSchema::upgradeFromTheFirstSchema()
{
    // Starts empty, so `makeFirstSchema` can build the first schema's tables.
    testsupport::TestDb old(false);
    auto &db = old.db();
    // Version-1 tables and default rows, with no `SchemaVersion` table.
    makeFirstSchema(db);
    // Written as decimals. The first schema stores them as real numbers, which the backup check
    // below confirms on SQLite.
    db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Test_Order, Test_code) VALUES ('L1', 1.5, 'PH')"));
    db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Test_Order, Test_code) VALUES ('L1', 10.01, 'NO3')"));
    // A null order must stay null after conversion.
    db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Test_Order, Test_code) VALUES ('L1', NULL, 'X')"));
    // Three layout rows for one column, with users differing only in case and one null user. The
    // null is bound as a typed QString null.
    for (const char *user : {"ann", "ANN", static_cast<const char *>(nullptr)})
        db.exec(QStringLiteral("INSERT INTO ApplDG (DGUserName, DGFormName, DGGrid, DGField, DGColumn) "
                               "VALUES (:u, 'frmLab', 'grid', 'LabNo', 1)"),
                {{"u", user ? QVariant(QString::fromLatin1(user)) : QVariant(QMetaType::fromType<QString>())}});
    // A print setting that must come through the upgrade unchanged.
    db.exec(QStringLiteral("INSERT INTO printctrl (PrintCtrlUserName, PrintCtrlReportName) VALUES ('kept', 'Invoice')"));
    // The report list as the reports window made it when it found none (empty), and a pick list a desk filled.
    db.exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlType) "
                           "VALUES ('Reportlist', 'Reportlist', 'System', 'MEMO')"));
    // A pick list whose memo uses CRLF line ends, which the upgrade must keep byte for byte.
    db.exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlType, "
                           "ApplControlMemo) VALUES ('tech', 'Tech', 'System', 'MEMO', 'AB\r\nCD\r\n')"));
    // A customer on a route, and a route whose notes row two desks made at once.
    db.exec(QStringLiteral("INSERT INTO Customer (Customer_code, Route, Location) VALUES ('C1', 'North', 'Pump house')"));
    // Three notes rows for one route, one of them null. The upgrade must leave a single North row.
    for (const char *notes : {"Gate code 4471", static_cast<const char *>(nullptr), "Dog at stop 3"})
        db.exec(QStringLiteral("INSERT INTO routen (Route_name, Route_notes) VALUES ('North', :n)"),
                {{"n", notes ? QVariant(QString::fromLatin1(notes)) : QVariant(QMetaType::fromType<QString>())}});
    // A second route with one row, which must stay as it is.
    db.exec(QStringLiteral("INSERT INTO routen (Route_name, Route_notes) VALUES ('South', 'Ferry')"));
    // With no `SchemaVersion` table, the program's tables make it version 1.
    QCOMPARE(data::storedSchemaVersion(db, kOwnTables), 1);
    // On SQLite the file path is taken from the data setting, to check the backup's name.
    const QString sqliteFile = db.isPostgres() ? QString() : data::parseDataSetting(old.dataSetting()).path;

    // Returns the backup's path on SQLite, or an empty string on PostgreSQL.
    const QString copy = data::upgradeSchema(db, testsupport::schemaDir(), kOwnTables);
    // Key is left without notices on both databases, so their catalogues can be compared.
    data::installChangeNotices(db, {QStringLiteral("Key")});  // as the program's connect goes on
    const int current = data::currentSchemaVersion(testsupport::schemaDir());
    // Upgraded to the current version.
    QCOMPARE(data::storedSchemaVersion(db, kOwnTables), current);

    // A new database made fresh now, for comparison.
    testsupport::TestDb fresh;
    // The same Key exclusion as on the upgraded database.
    data::installChangeNotices(fresh.db(), {QStringLiteral("Key")});
    // Whole catalogues: columns, types, nulls, keys, collations and indexes.
    const QStringList upgraded = catalogueOf(db), made = catalogueOf(fresh.db());
    // On a difference each side's unmatched lines are printed before failing.
    if (upgraded != made) {
        for (const QString &line : upgraded)
            if (!made.contains(line)) qWarning().noquote() << "upgraded only:" << line;
        for (const QString &line : made)
            if (!upgraded.contains(line)) qWarning().noquote() << "new only:     " << line;
        QFAIL("the upgraded catalogue differs from a new database's");
    }

    // Read in insert order via the generated key.
    QSqlQuery orders = db.exec(QStringLiteral("SELECT Test_Order FROM LabsChem ORDER BY LabsChemRowID"));
    QList<QVariant> values;
    while (orders.next()) values << orders.value(0);
    // No rows were lost.
    QCOMPARE(values.size(), 3);
    // 1.5 becomes 150 hundredths and 10.01 becomes 1001.
    QCOMPARE(values[0].toLongLong(), 150);
    QCOMPARE(values[1].toLongLong(), 1001);
    // The null order stayed null.
    QVERIFY(values[2].isNull());
    // The case-only duplicate layout rows were merged, leaving 2 of the 3.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ApplDG")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT PrintCtrlReportName FROM printctrl WHERE PrintCtrlUserName = 'kept'")).toString(),
             QString("Invoice"));
    // Settings added after the first schema now exist, all four of them.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Appl WHERE ApplControlName IN "
                                      "('ReportLogoFile', 'ReportSignatureFile', 'Micro2 Footer', 'Statement Footer')")).toInt(),
             4);
    // Same number of Appl rows as a new database, so nothing was left over and nothing was
    // missing.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Appl")).toInt(),
             fresh.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Appl")).toInt());
    const QString memo = QStringLiteral("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = :n");
    // The empty report list now holds what a new database's holds.
    QCOMPARE(db.scalar(memo, {{"n", "Reportlist"}}).toString(), fresh.db().scalar(memo, {{"n", "Reportlist"}}).toString());
    // The pick list's memo is unchanged, CRLFs included.
    QCOMPARE(db.scalar(memo, {{"n", "tech"}}).toString(), QStringLiteral("AB\r\nCD\r\n"));
    // Customer route and location came through intact.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Route || '/' || Location FROM Customer WHERE Customer_code = 'C1'")).toString(),
             QStringLiteral("North/Pump house"));
    // A 25-character route containing an escaped quote is written after the upgrade. It fills the
    // column's width of 25 exactly.
    db.exec(QStringLiteral("UPDATE Customer SET Route = 'O''Brien Rd Extension Loop' WHERE Customer_code = 'C1'"));
    // The embedded quote is stored as a single quote.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Route FROM Customer")).toString(), QStringLiteral("O'Brien Rd Extension Loop"));
    // North's three rows became one, plus South's: 2.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM routen")).toInt(), 2);
    // The two non-null notes are joined by a newline, in insert order, and the null is dropped.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Route_notes FROM routen WHERE Route_name = 'North'")).toString(),
             QStringLiteral("Gate code 4471\nDog at stop 3"));

    // PostgreSQL gets no file copy.
    if (db.isPostgres()) {
        QCOMPARE(copy, QString());
    } else {
        // The backup sits beside the file, named after the version it held.
        QCOMPARE(copy, sqliteFile + QStringLiteral(".v1.bak"));
        // Opens the backup as a database of its own.
        auto before = data::Db::open(copy);
        QVERIFY(!before->tableExists(QStringLiteral("SchemaVersion")));
        // The backup is the unconverted file: no version table, and orders still stored as real.
        QCOMPARE(before->scalar(QStringLiteral("SELECT typeof(Test_Order) FROM LabsChem WHERE Test_code = 'PH'")).toString(),
                 QString("real"));
    }
    // A second start finds nothing to do and makes no copy.
    QCOMPARE(data::upgradeSchema(db, testsupport::schemaDir(), kOwnTables), QString());
    // A second start leaves the catalogue as the first upgrade made it.
    QCOMPARE(catalogueOf(db), upgraded);
}

// The e-mail settings of the reports stand empty in a new database, so the
// settings window shows them; an upgrade adds them and keeps a text a
// database holds already.
void TestSchema::emailSettingsOfNewAndUpgradedDatabases()
{
    // The two e-mail settings, in name order.
    const QString settings = QStringLiteral("SELECT ApplControlName, ApplControlAsString, ApplControlGroup FROM Appl "
                                            "WHERE ApplControlName IN ('EmailSubject', 'EmailBody') ORDER BY ApplControlName");
    // Each row as "name|text|group". A null or empty text both print as nothing.
    auto rows = [&](data::Db &db) {
        QStringList out;
        QSqlQuery q = db.exec(settings);
        while (q.next()) out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(u'|');
        return out;
    };
    // A new database has both settings with no text, in group Email.
    QCOMPARE(rows(shared_->db()), (QStringList{"EmailBody||Email", "EmailSubject||Email"}));

    // A database with the first schema only.
    testsupport::TestDb old(false);
    makeFirstSchema(old.db());
    // The subject was already set by hand, in group Mail.
    old.db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlAsString, ApplControlGroup) "
                                 "VALUES ('EmailSubject', 'Lab report <ReportTitle>', 'Mail')"));
    // Upgrading must add `EmailBody` but keep the existing subject.
    data::upgradeSchema(old.db(), testsupport::schemaDir(), kOwnTables);
    // The subject's text and group are kept; the body is added empty, in group Email.
    QCOMPARE(rows(old.db()), (QStringList{"EmailBody||Email", "EmailSubject|Lab report <ReportTitle>|Mail"}));
}

// The upgrade is one transaction: a step that fails (two interest invoices of
// one customer and date, which the new unique index refuses) leaves the
// database as it was, and says which versions it was going between.
void TestSchema::failedUpgradeChangesNothing()
{
    // A first-schema database that the upgrade is made to fail on.
    testsupport::TestDb old(false);
    auto &db = old.db();
    // Starts from version 1, so every upgrade step runs.
    makeFirstSchema(db);
    // An order stored as a real number, which a successful upgrade would convert.
    db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Test_Order) VALUES ('L1', 1.5)"));
    // Two invoices with the same customer, date and type 'SI', which the new unique index refuses.
    for (int invoice : {1, 2})
        db.exec(QStringLiteral("INSERT INTO Invoices (Invoice_No, Customer_code, Date_Run, Type) "
                               "VALUES (:n, 'C1', '2026-11-30', 'SI')"),
                {{"n", invoice}});
    // Taken before the upgrade, to prove nothing changed.
    const QStringList before = catalogueOf(db);
    // The upgrade must throw; reaching `QFAIL` means it let the duplicate pass.
    try {
        data::upgradeSchema(db, testsupport::schemaDir(), kOwnTables);
        // Reached only when the upgrade did not throw.
        QFAIL("the upgrade passed over a row its index refuses");
    } catch (const data::DbError &e) {
        // The message names the version the upgrade started from.
        QVERIFY2(e.message().contains(QLatin1String("from schema version 1 to ")), qPrintable(e.message()));
    }
    // Every step was rolled back: the catalogue is as before.
    QCOMPARE(catalogueOf(db), before);
    // Still version 1.
    QCOMPARE(data::storedSchemaVersion(db, kOwnTables), 1);
    // The order is still 1.5, so the conversion step was rolled back as well.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Test_Order FROM LabsChem")).toDouble(), 1.5);
}

// A database of a newer version, or one without the program's tables, is
// refused and left as it is; the message names both versions.
void TestSchema::newerOrForeignDatabaseIsRefusedUntouched()
{
    // A database with the full current schema, whose stored version is then raised.
    testsupport::TestDb newer;
    auto &db = newer.db();
    // The program's version, from the schema files.
    const int current = data::currentSchemaVersion(testsupport::schemaDir());
    // Pretends the database is five versions newer.
    db.exec(QStringLiteral("UPDATE SchemaVersion SET Version = :v"), {{"v", current + 5}});
    // Taken so both refusals can be shown to change nothing.
    const QStringList before = catalogueOf(db);
    // Pass 0 checks the version, pass 1 attempts the upgrade. Both must refuse.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            // Either call must throw; neither may return.
            if (pass == 0) data::checkSchemaVersion(db, testsupport::schemaDir(), kOwnTables);
            else data::upgradeSchema(db, testsupport::schemaDir(), kOwnTables);
            QFAIL("a newer database was accepted");
        } catch (const data::DbError &e) {
            // The message must hold both the database's version and the program's.
            QVERIFY2(e.message().contains(QStringLiteral("version %1").arg(current + 5))
                         && e.message().contains(QStringLiteral("version %1").arg(current)),
                     qPrintable(e.message()));
        }
    }
    // Neither refusal changed the catalogue.
    QCOMPARE(catalogueOf(db), before);
    // The stored version stays as it was.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Version FROM SchemaVersion")).toInt(), current + 5);

    // A database that is not the program's.
    testsupport::TestDb foreign(false);
    // Shares a table name with the program but not its other tables.
    foreign.db().exec(QStringLiteral("CREATE TABLE Key (KeyID INTEGER, Note VARCHAR(10))"));
    foreign.db().refreshCatalogue();
    const QStringList foreignBefore = catalogueOf(foreign.db());
    // Without all the program's tables, no version is recognised, so 0.
    QCOMPARE(data::storedSchemaVersion(foreign.db(), kOwnTables), 0);
    // Version 0 is refused, not upgraded.
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::upgradeSchema(foreign.db(), testsupport::schemaDir(), kOwnTables));
    // The foreign database is left exactly as it was.
    QCOMPARE(catalogueOf(foreign.db()), foreignBefore);
}

// Supplies `main()` for this test class.
VELMORA_DB_TEST_MAIN(TestSchema)

#include "tst_schema.moc"
