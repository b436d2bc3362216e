/*
 * Builds the queries of the customer-code change: six live queries, each selecting every row of
 * one table whose Customer_Code equals the :Customer_Code parameter, and one live query of the
 * labs on a given invoice, each paired with its data source. All are children of this object.
 * setConnection moves the queries to another connection, closing each first.
 */
#include "samples/customers/DM_ChangeCode.h"

TDM_ChangeCode *DM_ChangeCode = nullptr;

const QString TDM_ChangeCode::ParamCustomer = QStringLiteral("Customer_Code");
const QString TDM_ChangeCode::ParamInvoice = QStringLiteral("InvoiceNo");

TDM_ChangeCode::TDM_ChangeCode(data::Db *db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_ChangeCode"));
    // Each query is parented to this module, so it is deleted with it and found by setConnection;
    // its data source is written back through the reference argument, so one call sets both
    // members.
    const auto live = [this, db](const char *name, const QString &sql, data::DataSource *&source, const char *sourceName) {
        auto *q = new data::QueryDataset(db, QString::fromLatin1(name), this);
        q->setSql(sql);
        q->setRequestLive(true);
        source = new data::DataSource(q, QString::fromLatin1(sourceName), this);
        return q;
    };
    // Only the table name goes into the text; the customer code stays a bound parameter, so
    // ofCustomer("Labs") gives "SELECT * FROM Labs WHERE Customer_Code = :Customer_Code".
    const auto ofCustomer = [](const char *table) {
        return QStringLiteral("SELECT * FROM %1 WHERE Customer_Code = :Customer_Code").arg(QLatin1String(table));
    };
    Query_LabLines = live("Query_LabLines", ofCustomer("Labs"), DataSource_LabLines, "DataSource_LabLines");
    Query_H2o = live("Query_H2o", ofCustomer("Labsh2o"), DataSource_H2o, "DataSource_H2o");
    Query_Chem = live("Query_Chem", ofCustomer("LabsChem"), DataSource_Chem, "DataSource_Chem");
    Query_Invoice = live("Query_Invoice", ofCustomer("Invoices"), DataSource_Invoice, "DataSource_Invoice");
    Query_Payx = live("Query_Payx", ofCustomer("Payments"), DataSource_Payx, "DataSource_Payx");
    Query_Credit = live("Query_Credit", ofCustomer("Credits"), DataSource_Credit, "DataSource_Credit");
    // The Invoice_No <> 0 test keeps a parameter of 0 from matching the labs that are not
    // invoiced.
    Query_LabInvoice = live("Query_LabInvoice", QStringLiteral("SELECT * FROM Labs WHERE Invoice_No = :InvoiceNo AND Invoice_No <> 0"),
                            DataSource_LabInv, "DataSource_LabInv");
}

TDM_ChangeCode::~TDM_ChangeCode()
{
    // Only the registered instance clears the global, so destroying any other instance leaves it
    // in place.
    if (DM_ChangeCode == this) DM_ChangeCode = nullptr;
}

void TDM_ChangeCode::setConnection(data::Db *db)
{
    // Each query is closed before it changes connection, so no open cursor is left on the old one.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
}
