#pragma once
// The queries of the customer-code change: one live query per table that
// carries a customer code (the rows of :Customer_Code), rewritten row by row
// by the customer window; and the labs of one invoice, whose invoice number
// the void clears.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QObject>

class TDM_ChangeCode : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TDM_ChangeCode(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TDM_ChangeCode() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);

    // ---- components, in creation order (all live) ---------------------------------------
    data::QueryDataset *Query_LabLines;    // Labs of :Customer_Code
    data::DataSource *DataSource_LabLines;
    data::QueryDataset *Query_H2o;         // LabsH2o of :Customer_Code
    data::DataSource *DataSource_H2o;
    data::QueryDataset *Query_Chem;        // LabsChem of :Customer_Code
    data::DataSource *DataSource_Chem;
    data::QueryDataset *Query_Invoice;     // Invoices of :Customer_Code
    data::DataSource *DataSource_Invoice;
    data::QueryDataset *Query_Payx;        // Payments of :Customer_Code
    data::DataSource *DataSource_Payx;
    data::QueryDataset *Query_Credit;      // Credits of :Customer_Code
    data::DataSource *DataSource_Credit;
    data::QueryDataset *Query_LabInvoice;  // Labs of :InvoiceNo (none of 0: a lab of invoice 0 is not invoiced)
    data::DataSource *DataSource_LabInv;

    static const QString ParamCustomer;  // Customer_Code
    static const QString ParamInvoice;   // InvoiceNo of Query_LabInvoice
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TDM_ChangeCode *DM_ChangeCode;
