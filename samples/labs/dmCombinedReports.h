#pragma once
// The datasets of the reports window's lists and of the chemistry status
// window, whose selections those windows set before opening them, and the
// first chemistry test of a lab (getChemDesc).
//
// Query_LabsByDate, Query_LabsByDateDaily and qNotReported_ join Labs with
// LabsH2o (and Customer): their columns are declared here with their types
// (money, dates), so a selection must give at least these columns:
//   Query_LabsByDate:      Customer_code, LabNo, TestType, Type_of_sample, Test,
//                          Total_due, Tech, Date_reported, Billing_type
//   Query_LabsByDateDaily: Customer_code, LabNo, Date_received, Tech, Total_due,
//                          Paid, TestType, Date_reported, Invoice_no,
//                          Billing_type, Date_Paid, Test, Cc_oshd, CustCC_oshd
//   qNotReported_:         the daily log's columns but CustCC_oshd
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QObject>

class TdmCombinedReports : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TdmCombinedReports(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmCombinedReports() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);

    // The Test_desc of the lab's first chemistry row (by Test_Order); empty
    // when it has none. Runs on q1_, which is left closed.
    void getChemDesc(const QString &labNo, QString &description);

    // ---- components, in creation order ------------------------------------------------
    data::TableDataset *Table_Sys;             // sysctrl
    data::DataSource *DS_Sys;
    data::QueryDataset *Query_LabsByDate;      // EOM Billable
    data::DataSource *DS_LabsByDate;
    data::QueryDataset *qCOMOut_;              // COM Billable
    data::QueryDataset *Query_LabsByDateDaily; // Daily Log
    data::QueryDataset *qNotReported_;         // Not Reported
    data::QueryDataset *q1_;                   // getChemDesc
    data::QueryDataset *q2_;                   // chemistry status: the tests
    data::QueryDataset *q3_;                   // chemistry status: the lab rows
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmCombinedReports *dmCombinedReports;
