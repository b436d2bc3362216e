#pragma once
// The accounts data module: invoices (Invoices), the labs they bill and the
// datasets of the billing runs, statements, reprints, payments and the lab
// history, with a few operations on them. It lives beside the lab and
// customer modules because the lab, customer and history windows use it as
// much as the reports and the invoice template do.
//
// Followers: Query_LabLines and Query_AddressR follow the current invoice of
// DataSource_Invoice, Query_Chem and Query_H2o the current lab line of
// DataSource_LabLines, Query_CustomerR the current lab of DataSource_BuildInv.
// AddressControlSync fixes Query_CustomerR and Query_AddressR on one customer
// instead; PrepCustomerR lets them follow again.
//
// Money columns are data::Money; invoice numbers are whole numbers, and a lab
// whose Invoice_no is null or 0 is not invoiced: it is no line of any invoice
// and counts into no invoice's sum.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QDate>
#include <QObject>
#include <functional>

class TDMAcctAr : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TDMAcctAr(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TDMAcctAr() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);
    data::Db *connection() const { return db_; }

    // The date CorrectNegInvoice counts from (today unless a test sets it).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // ---- operations ----------------------------------------------------------------
    // Sets AddrControlR and the program-wide AddrControl for the customer (the
    // rule of TdmCust::PrepAddrControl on the customer's CCRpt and address
    // types); Query_CustomerR and Query_AddressR are re-opened on that
    // customer alone, the address cursor on its first row (by Atype). The
    // string always has four characters.
    void AddressControlSync(const QString &customerCode);
    // Query_CustomerR and Query_AddressR closed and following their masters again.
    void PrepCustomerR();
    // True when the customer is a stop of at least one route (route1).
    bool isRouteCustomer(const QString &customerCode);
    // Balance := 0 on every invoice whose balance is below 0 and that was run
    // less than 180 days before today; Paid, Total and the aging columns stay.
    // Then "Correct Negitive Invoices complete". Returns the invoices changed.
    int CorrectNegInvoice();
    // Deletes the customer's lab with its result rows (LabsChem, LabsH2o), in
    // one transaction. False when the customer has no such lab, and when the
    // lab is on an invoice (Invoice_no above 0) or has an amount paid: the
    // operator is told so (and which invoice to void first); nothing deleted.
    // A database refusal throws data::DbError and leaves every row.
    bool DeleteLab(const QString &customerCode, const QString &labNo);

    // The address-control string of the customer last synchronised ("1 1 " until then).
    QString AddrControlR() const { return addrControlR_; }

    // Called after a payment split row is posted (the split window recomputes its totals).
    std::function<void()> OnPaySplitPosted;

    // ---- components, in creation order ---------------------------------------------
    data::QueryDataset *Query_Invoice;      // Invoices (live); default: open balances by customer, number
    data::DataSource *DataSource_Invoice;
    data::QueryDataset *Query_LabLines;     // labs of :Invoice_No; follows DataSource_Invoice
    data::DataSource *DataSource_LabLines;
    data::QueryDataset *Query_AddressR;     // CustAdd of :Customer_Code by Atype, CityStZip; follows DataSource_Invoice
    data::DataSource *DataSource_AddressR;
    data::QueryDataset *Query_Chem;         // LabsChem of :LabNo in Test_Order; follows DataSource_LabLines
    data::DataSource *DataSource_Chem;
    data::QueryDataset *Query_H2o;          // LabsH2o of :LabNo; follows DataSource_LabLines
    data::DataSource *DataSource_H2o;
    data::QueryDataset *Query_BuildInv;     // Labs of a billing selection (live); set by its user
    data::DataSource *DataSource_BuildInv;
    data::QueryDataset *Query_CustomerR;    // Customer of :customer_code; follows DataSource_BuildInv
    data::DataSource *DataSource_CustomerR;
    data::QueryDataset *Query_SumLabs;      // per customer and invoice the labs' balance, :FirstInv..:LastInv
    data::QueryDataset *Query_Payment;      // Payments of :Customer_Code (live)
    data::DataSource *DataSource_Payment;
    data::QueryDataset *Query_Credit;       // Credits of :Customer_Code (live); never opened
    data::DataSource *DataSource_Credit;
    data::TableDataset *Table_PayNew;       // PayNew2
    data::DataSource *DataSource_Paynew;
    data::TableDataset *Table_PaymentSplit; // PayNew2s; a posted row's Balance is Total_due - Paid
    data::DataSource *DataSource_PaySplit;
    data::QueryDataset *UpdateSQL_BuildInv; // scratch statement; default: a lab's Invoice_No
    data::QueryDataset *UpdateSQL_Invoices; // scratch statement
    data::QueryDataset *q1_;                // scratch (aging)
    data::QueryDataset *Query_Temp1;        // scratch (reports window, EDI export, business report)
    data::DataSource *DataSource_Temp1;
    data::QueryDataset *Query_Temp2;        // scratch (EDI export, isRouteCustomer)
    data::QueryDataset *qStatementInt_;     // per customer the balance of invoices aged 30 days and more
    data::TableDataset *qryLabHist;         // a customer's labs (live); set by the lab history, read in pages there
    data::QueryDataset *qryLabDelete;       // deletes the Labs row of :CustCode and :LabNo, neither invoiced nor paid

    // Parameter names.
    static const QString ParamInvoiceNo;  // Invoice_No of Query_LabLines
    static const QString ParamAddress;    // Customer_Code of Query_AddressR
    static const QString ParamLab;        // LabNo of Query_Chem and Query_H2o
    static const QString ParamCustomer;   // customer_code of Query_CustomerR
    // The sum column of Query_SumLabs and qStatementInt_ (Money).
    static const QString SumOfBalance;    // "SUM of balance"

private:
    data::Db *db_ = nullptr;
    QString addrControlR_ = QStringLiteral("1 1 ");
    data::Db &database() const;
    void SyncCustAddr(const QString &customerCode);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TDMAcctAr *DMAcctAr;
