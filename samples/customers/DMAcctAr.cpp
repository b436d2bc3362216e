/*
 * The accounts-receivable data module: query and table datasets with their data sources, all owned
 * as children of this object. Master links chain them: open invoices drive their lab lines, each
 * lab line drives its chemistry and water results, and the invoice drives its addresses. The
 * customer and address queries switch between SQL linked to their masters and SQL fixed on one
 * code, through SyncCustAddr and PrepCustomerR. Sums are cast to whole integers and declared as
 * Money fields. Helpers repoint the queries to another connection, clear negative balances, test
 * route membership and delete a lab only when no invoice or payment holds it.
 */
#include "samples/customers/DMAcctAr.h"

#include "platform/data/Money.h"
#include "platform/ui/Seam.h"
#include "samples/customers/dmCust.h"

#include <QSqlQuery>

// The shared instance; the destructor clears it when it points at this module.
TDMAcctAr *DMAcctAr = nullptr;

// Parameter names that match the placeholders in the SQL below.
const QString TDMAcctAr::ParamInvoiceNo = QStringLiteral("Invoice_No");
const QString TDMAcctAr::ParamAddress = QStringLiteral("Customer_Code");
const QString TDMAcctAr::ParamLab = QStringLiteral("LabNo");
const QString TDMAcctAr::ParamCustomer = QStringLiteral("customer_code");
const QString TDMAcctAr::SumOfBalance = QStringLiteral("SUM of balance");

namespace {

// Query_CustomerR and Query_AddressR following their masters, and fixed on one customer.
const QString CustomerLinked = QStringLiteral("SELECT * FROM Customer WHERE Customer_code = :customer_code");
// The :Customer_Code placeholder takes its value from the master's field of that name when linked
// to DataSource_Invoice.
const QString AddressLinked = QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :Customer_Code ORDER BY Atype");
const QString CustomerFixed = QStringLiteral("SELECT * FROM Customer WHERE Customer_code = :SyncCode");
const QString AddressFixed = QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :SyncCode ORDER BY Atype");
// The one parameter both fixed statements bind.
const QString SyncCode = QStringLiteral("SyncCode");

// Empty when the dataset is closed, has no rows, or lacks the field; otherwise the current row's
// value.
QString text(const data::Dataset &ds, const QString &field)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(field);
    return f ? f->asString() : QString();
}

}  // namespace

TDMAcctAr::TDMAcctAr(data::Db *db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("DMAcctAr"));
    // Each dataset is a child of the module, so setConnection can find it and Qt deletes it with
    // the module.
    const auto query = [this, db](const char *name, const QString &sql, bool live) {
        auto *q = new data::QueryDataset(db, QString::fromLatin1(name), this);
        q->setSql(sql);
        q->setRequestLive(live);
        return q;
    };
    const auto source = [this](data::Dataset *ds, const char *name) {
        return new data::DataSource(ds, QString::fromLatin1(name), this);
    };

    Query_Invoice = query("Query_Invoice",
                          QStringLiteral("SELECT * FROM Invoices WHERE Balance > 0 ORDER BY Customer_Code, Invoice_No"), true);
    DataSource_Invoice = source(Query_Invoice, "DataSource_Invoice");

    Query_LabLines = query("Query_LabLines",
                           QStringLiteral("SELECT Customer_Code, LabNo, Invoice_No, Location, Total_Due, Testtype, "
                                          "Date_Received, PO, Balance FROM Labs WHERE Invoice_No = :Invoice_No "
                                          "AND Invoice_No <> 0 ORDER BY LabNo"),
                           false);
    // :Invoice_No follows the current invoice; the "<> 0" condition keeps labs with no invoice
    // number out.
    Query_LabLines->setMasterSource(DataSource_Invoice);
    DataSource_LabLines = source(Query_LabLines, "DataSource_LabLines");

    Query_AddressR = query("Query_AddressR", AddressLinked, false);
    Query_AddressR->setMasterSource(DataSource_Invoice);
    // The calculated CityStZip field, 60 characters wide, is filled for each row by onCalcFields
    // from City_st, St and Zip.
    Query_AddressR->addCalculatedField(QStringLiteral("CityStZip"), data::ColType::Text, 60);
    Query_AddressR->onCalcFields = [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("CityStZip"))
            .setValue(TdmCust::CityStZip(ds.fieldByName(QStringLiteral("City_st")).asString(),
                                         ds.fieldByName(QStringLiteral("St")).asString(),
                                         ds.fieldByName(QStringLiteral("Zip")).asString()));
    };
    DataSource_AddressR = source(Query_AddressR, "DataSource_AddressR");

    Query_Chem = query("Query_Chem",
                       QStringLiteral("SELECT Customer_code, LabNo, Test_Order, Test_code, Test_desc, Price, Results, "
                                      "Test_Date, Tech, Price_1, Price_2, Price_3, Price_4, Price_5, Method, Units, Limits "
                                      "FROM LabsChem WHERE LabNo = :LabNo ORDER BY Test_Order NULLS FIRST, LabsChemRowID"),
                       false);
    DataSource_Chem = source(Query_Chem, "DataSource_Chem");
    Query_H2o = query("Query_H2o", QStringLiteral("SELECT * FROM LabsH2o WHERE LabNo = :LabNo"), false);
    DataSource_H2o = source(Query_H2o, "DataSource_H2o");
    // The chemistry and water queries both follow the current lab line.
    Query_Chem->setMasterSource(DataSource_LabLines);
    Query_H2o->setMasterSource(DataSource_LabLines);

    // Selects only Labs rows whose LabNo is null; Query_CustomerR follows its current row.
    Query_BuildInv = query("Query_BuildInv", QStringLiteral("SELECT * FROM Labs WHERE LabNo IS NULL"), true);
    DataSource_BuildInv = source(Query_BuildInv, "DataSource_BuildInv");
    Query_CustomerR = query("Query_CustomerR", CustomerLinked, false);
    Query_CustomerR->setMasterSource(DataSource_BuildInv);
    DataSource_CustomerR = source(Query_CustomerR, "DataSource_CustomerR");

    // Sums are cast to whole ten-thousandths and read as money.
    Query_SumLabs = query("Query_SumLabs",
                          QStringLiteral("SELECT Customer_code, Invoice_no, CAST(SUM(Balance) AS BIGINT) AS \"SUM of balance\" "
                                         "FROM Labs WHERE Invoice_no BETWEEN :FirstInv AND :LastInv AND Invoice_no <> 0 "
                                         "GROUP BY Customer_code, Invoice_no ORDER BY Customer_code, Invoice_no"),
                          false);
    // Declared fields let the cast sum read as Money; the code's width of 12 matches the customer
    // code width.
    Query_SumLabs->addField({QStringLiteral("Customer_code"), data::ColType::Text, 12});
    Query_SumLabs->addField({QStringLiteral("Invoice_no"), data::ColType::Integer, 0});
    Query_SumLabs->addField({SumOfBalance, data::ColType::Money, 0});

    Query_Payment = query("Query_Payment",
                          QStringLiteral("SELECT * FROM Payments WHERE Customer_Code = :Customer_Code ORDER BY PaymentsRowID"),
                          true);
    DataSource_Payment = source(Query_Payment, "DataSource_Payment");
    Query_Credit = query("Query_Credit",
                         QStringLiteral("SELECT * FROM Credits WHERE Customer_Code = :Customer_Code ORDER BY CreditsRowID"),
                         true);
    DataSource_Credit = source(Query_Credit, "DataSource_Credit");

    Table_PayNew = new data::TableDataset(db, QStringLiteral("Table_PayNew"), QStringLiteral("PayNew2"), this);
    Table_PayNew->setIndexFieldNames(QStringLiteral("PayNew2RowID"));
    DataSource_Paynew = source(Table_PayNew, "DataSource_Paynew");
    Table_PaymentSplit = new data::TableDataset(db, QStringLiteral("Table_PaymentSplit"), QStringLiteral("PayNew2s"), this);
    Table_PaymentSplit->setIndexFieldNames(QStringLiteral("PayNew2sRowID"));
    DataSource_PaySplit = source(Table_PaymentSplit, "DataSource_PaySplit");
    // Only modified rows are recomputed: Balance = Total_due - Paid, so 100.00 due and 40.00 paid
    // gives 60.00.
    Table_PaymentSplit->beforePost = [](data::Dataset &ds) {
        if (!ds.modified()) return;
        ds.fieldByName(QStringLiteral("Balance"))
            .setValue(QVariant::fromValue(ds.fieldByName(QStringLiteral("Total_due")).asMoney()
                                          - ds.fieldByName(QStringLiteral("Paid")).asMoney()));
    };
    // OnPaySplitPosted is optional and runs after every post.
    Table_PaymentSplit->afterPost = [this](data::Dataset &) {
        if (OnPaySplitPosted) OnPaySplitPosted();
    };

    UpdateSQL_BuildInv = query("UpdateSQL_BuildInv",
                               QStringLiteral("UPDATE Labs SET Invoice_No = :Invoice_No WHERE LabNo = :LabNo"), false);
    // These start with no SQL; methods such as CorrectNegInvoice and isRouteCustomer set it before
    // each use.
    UpdateSQL_Invoices = query("UpdateSQL_Invoices", QString(), false);
    q1_ = query("q1_", QString(), false);
    Query_Temp1 = query("Query_Temp1", QString(), false);
    DataSource_Temp1 = source(Query_Temp1, "DataSource_Temp1");
    Query_Temp2 = query("Query_Temp2", QString(), false);

    // One balance sum per customer over invoices with any amount in Age30, Age60 or Age90.
    qStatementInt_ = query("qStatementInt_",
                           QStringLiteral("SELECT Customer_code, CAST(SUM(Balance) AS BIGINT) AS \"SUM of balance\" "
                                          "FROM Invoices WHERE Age30 > 0 OR Age60 > 0 OR Age90 > 0 "
                                          "GROUP BY Customer_code ORDER BY Customer_code"),
                           false);
    qStatementInt_->addField({QStringLiteral("Customer_code"), data::ColType::Text, 12});
    qStatementInt_->addField({SumOfBalance, data::ColType::Money, 0});

    // A table dataset without a table runs its text; the lab history gives it
    // the table when it reads the labs in pages.
    qryLabHist = new data::TableDataset(db, QStringLiteral("qryLabHist"), QString(), this);
    qryLabHist->setSql(QStringLiteral("SELECT * FROM Labs WHERE Customer_code = :Customer_code ORDER BY LabNo"));
    qryLabHist->setRequestLive(true);
    // A lab on an invoice or with a payment stays: its invoice would lose a
    // line, a payment its lab. The conditions hold at the moment of the delete.
    qryLabDelete = query("qryLabDelete",
                         QStringLiteral("DELETE FROM Labs WHERE Customer_Code = :CustCode AND LabNo = :LabNo "
                                        "AND (Invoice_no IS NULL OR Invoice_no <= 0) AND (Paid IS NULL OR Paid = 0)"),
                         false);
}

TDMAcctAr::~TDMAcctAr()
{
    // Only clears the global when it still points here.
    if (DMAcctAr == this) DMAcctAr = nullptr;
}

void TDMAcctAr::setConnection(data::Db *db)
{
    // Only direct children of type QueryDataset are closed and repointed; db_ changes last.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

data::Db &TDMAcctAr::database() const
{
    // A module made or reset with no connection throws a Connection error here instead of
    // dereferencing null.
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("DMAcctAr: no database connection"));
    return *db_;
}

// ---- the customer and address queries ----------------------------------------------------

void TDMAcctAr::SyncCustAddr(const QString &customerCode)
{
    for (auto [q, sql] : {std::pair{Query_CustomerR, CustomerFixed}, std::pair{Query_AddressR, AddressFixed}}) {
        q->setSql(sql);  // closes it
        q->clearParams();
        // The code binds to :SyncCode, so the two queries no longer follow their masters until
        // PrepCustomerR.
        q->setParam(SyncCode, customerCode);
        q->open();
    }
}

void TDMAcctAr::AddressControlSync(const QString &customerCode)
{
    // "1 1 " is the control value handed to PrepAddrControl, then replaced by its result.
    addrControlR_ = QStringLiteral("1 1 ");
    SyncCustAddr(customerCode);
    const QString ccRpt = text(*Query_CustomerR, QStringLiteral("CCRpt"));
    // The first address's type, then, with two or more addresses, every one's in order.
    QString types;
    if (!Query_AddressR->isEmpty()) {
        const int atype = Query_AddressR->fieldByName(QStringLiteral("Atype")).index();
        // Types 1 and 2 give "1" followed by "12", so "112"; a single address of type 1 gives "1".
        types = Query_AddressR->valueAt(0, atype).toString();
        if (Query_AddressR->recordCount() > 1)
            for (int row = 0; row < Query_AddressR->recordCount(); ++row)
                types += Query_AddressR->valueAt(row, atype).toString();
    }
    QString result;
    TdmCust::PrepAddrControl(ccRpt, types, result, addrControlR_);
    addrControlR_ = result;
    AddrControl = result;
}

void TDMAcctAr::PrepCustomerR()
{
    // Back to the linked SQL with no parameters, so the masters supply the codes again.
    for (auto [q, sql] : {std::pair{Query_CustomerR, CustomerLinked}, std::pair{Query_AddressR, AddressLinked}}) {
        q->close();
        q->setSql(sql);
        q->clearParams();
    }
}

bool TDMAcctAr::isRouteCustomer(const QString &customerCode)
{
    // One row is enough to answer; the route name itself is not used.
    Query_Temp2->setSql(QStringLiteral("SELECT Route_name FROM route1 WHERE customer_code = :code")
                        + database().limitClause(1));
    Query_Temp2->clearParams();
    Query_Temp2->setParam(QStringLiteral("code"), customerCode);
    Query_Temp2->open();
    return !Query_Temp2->isEmpty();
}

// ---- corrections and deletes ----------------------------------------------------------------

int TDMAcctAr::CorrectNegInvoice()
{
    // Only invoices run in the last 180 days are cleared; older negative balances stay.
    UpdateSQL_Invoices->setSql(
        QStringLiteral("UPDATE Invoices SET Balance = 0 WHERE Balance < 0 AND Date_Run > :since"));
    UpdateSQL_Invoices->clearParams();
    UpdateSQL_Invoices->setParam(QStringLiteral("since"), Today().addDays(-180));
    const int changed = UpdateSQL_Invoices->execSql();
    // The message appears whatever the count, including zero.
    ui::seam().message(QStringLiteral("Correct Negitive Invoices complete"));
    return changed;
}

bool TDMAcctAr::DeleteLab(const QString &customerCode, const QString &labNo)
{
    data::Db &db = database();
    data::Transaction tx(db);
    qryLabDelete->clearParams();
    qryLabDelete->setParam(QStringLiteral("CustCode"), customerCode);
    qryLabDelete->setParam(QStringLiteral("LabNo"), labNo);
    // Zero rows deleted means the lab is missing, on an invoice or paid; the transaction is
    // committed unchanged before the reason is read.
    if (qryLabDelete->execSql() == 0) {
        tx.commit();  // nothing was changed
        QSqlQuery q = db.exec(QStringLiteral("SELECT Invoice_no, Paid FROM Labs WHERE Customer_Code = :c AND LabNo = :n"),
                              {{QStringLiteral("c"), customerCode}, {QStringLiteral("n"), labNo}});
        // A lab that does not exist returns false without a message.
        if (!q.next()) return false;
        const qint64 invoice = q.value(0).toLongLong();
        const data::Money paid = data::Money::fromRaw(q.value(1).toLongLong());
        // An invoice number above zero takes precedence over a paid amount in the message.
        if (invoice > 0)
            ui::seam().message(QStringLiteral("Lab %1 is on invoice %2 and cannot be deleted.\nVoid invoice %2 first.")
                                   .arg(labNo)
                                   .arg(invoice),
                               ui::Seam::Icon::Warning);
        else
            ui::seam().message(QStringLiteral("Lab %1 has %2 paid and cannot be deleted.").arg(labNo, paid.format(QStringLiteral("#,##0.00"))),
                               ui::Seam::Icon::Warning);
        return false;
    }
    const data::Params lab{{QStringLiteral("LabNo"), labNo}};
    // The lab's chemistry and water rows are deleted in the same transaction as the lab, after it.
    db.exec(QStringLiteral("DELETE FROM LabsChem WHERE LabNo = :LabNo"), lab);
    db.exec(QStringLiteral("DELETE FROM LabsH2o WHERE LabNo = :LabNo"), lab);
    tx.commit();
    return true;
}
