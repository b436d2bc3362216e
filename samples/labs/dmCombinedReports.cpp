/*
 * Creates the reports module's datasets on one connection: the Sysctrl table with its data source,
 * and a set of query datasets. Three of the queries get typed columns from a fixed list before any
 * SQL is set: column looks a name up in that list, and declare adds the found definitions in the
 * order given. Every dataset is a child of the module, which lets setConnection move each query to
 * a new connection. getChemDesc runs a one-row query on q1_ and closes it again.
 */
#include "samples/labs/dmCombinedReports.h"

// The destructor clears this pointer only while it still points at the instance being destroyed.
TdmCombinedReports *dmCombinedReports = nullptr;

namespace {

// The list columns and their types, as in Labs, LabsH2o and Customer.
data::FieldDef column(const char *name)
{
    static const QList<data::FieldDef> known{
        {QStringLiteral("Customer_code"), data::ColType::Text, 12},
        {QStringLiteral("LabNo"), data::ColType::Text, 14},
        {QStringLiteral("Date_received"), data::ColType::Date, 0},
        {QStringLiteral("Tech"), data::ColType::Text, 7},
        {QStringLiteral("Total_due"), data::ColType::Money, 0},
        {QStringLiteral("Paid"), data::ColType::Money, 0},
        {QStringLiteral("TestType"), data::ColType::Text, 1},
        {QStringLiteral("Date_reported"), data::ColType::Date, 0},
        {QStringLiteral("Invoice_no"), data::ColType::Integer, 0},
        {QStringLiteral("Billing_type"), data::ColType::Text, 5},
        {QStringLiteral("Date_Paid"), data::ColType::Date, 0},
        {QStringLiteral("Test"), data::ColType::Text, 20},
        {QStringLiteral("Type_of_sample"), data::ColType::Text, 20},
        {QStringLiteral("Cc_oshd"), data::ColType::Text, 3},
        {QStringLiteral("CustCC_oshd"), data::ColType::Text, 3},
    };
    // The lookup ignores case, so declare may spell a column in another case; the definition
    // returned keeps the spelling listed here.
    for (const data::FieldDef &d : known)
        if (d.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return d;
    // A name missing from the list throws std::logic_error out of the constructor.
    throw std::logic_error("dmCombinedReports: unknown list column");
}

void declare(data::QueryDataset &q, std::initializer_list<const char *> names)
{
    for (const char *n : names) q.addField(column(n));
}

}  // namespace

TdmCombinedReports::TdmCombinedReports(data::Db *db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmCombinedReports"));
    Table_Sys = new data::TableDataset(db, QStringLiteral("Table_Sys"), QStringLiteral("Sysctrl"), this);
    DS_Sys = new data::DataSource(Table_Sys, QStringLiteral("DS_Sys"), this);
    // Each query is created as a child of the module, which is how setConnection finds it again.
    const auto query = [this, db](const char *name) {
        return new data::QueryDataset(db, QString::fromLatin1(name), this);
    };
    Query_LabsByDate = query("Query_LabsByDate");
    declare(*Query_LabsByDate, {"Customer_code", "LabNo", "TestType", "Type_of_sample", "Test", "Total_due", "Tech",
                                "Date_reported", "Billing_type"});
    DS_LabsByDate = new data::DataSource(Query_LabsByDate, QStringLiteral("DS_LabsByDate"), this);
    qCOMOut_ = query("qCOMOut_");
    Query_LabsByDateDaily = query("Query_LabsByDateDaily");
    declare(*Query_LabsByDateDaily, {"Customer_code", "LabNo", "Date_received", "Tech", "Total_due", "Paid", "TestType",
                                     "Date_reported", "Invoice_no", "Billing_type", "Date_Paid", "Test", "Cc_oshd",
                                     "CustCC_oshd"});
    qNotReported_ = query("qNotReported_");
    declare(*qNotReported_, {"Test", "Customer_code", "LabNo", "Date_received", "Tech", "Total_due", "Paid", "TestType",
                             "Date_reported", "Invoice_no", "Billing_type", "Date_Paid", "Cc_oshd"});
    q1_ = query("q1_");
    q2_ = query("q2_");
    q3_ = query("q3_");
}

TdmCombinedReports::~TdmCombinedReports()
{
    if (dmCombinedReports == this) dmCombinedReports = nullptr;
}

void TdmCombinedReports::setConnection(data::Db *db)
{
    // Only direct children that are data::QueryDataset are moved, and each one is closed before
    // its connection changes.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
}

void TdmCombinedReports::getChemDesc(const QString &labNo, QString &description)
{
    data::Db *db = q1_->db();
    // Rows without a Test_Order sort first and ties are broken by row id, so "first row" is well
    // defined. The limit clause is added only when a connection exists.
    q1_->setSql(QStringLiteral("SELECT Test_desc FROM LabsChem WHERE LabNo = :LabNo "
                               "ORDER BY Test_Order NULLS FIRST, LabsChemRowID")
                + (db ? db->limitClause(1) : QString()));
    q1_->clearParams();
    q1_->setParam(QStringLiteral("LabNo"), labNo);
    q1_->open();
    // An empty result gives an empty description; after a successful read q1_ is closed either
    // way.
    description = q1_->isEmpty() ? QString() : q1_->fieldByName(QStringLiteral("Test_desc")).asString();
    q1_->close();
}
