#pragma once
// What the billing runs, aging and the EDI window share with the reports
// window: the report names, the criteria row, and the selections they build
// again themselves (report 3's microbiology half, Query_BuildInv).
//
//   SQLEomCom = QStringLiteral("EOM");
//   TBillingSelections::OpenMicroSelection(*DMAcctAr, criteria);  // Query_BuildInv is open
//
// Every criterion is a bound parameter, and a condition that depends on an
// optional criterion is in the text only when that criterion is filled.
#include "platform/data/Db.h"

#include <QDate>
#include <QString>

class TDMAcctAr;
namespace data {
class QueryDataset;
}

// The report names: the names in the list, the keys of the report registry
// and the report names of print control.
extern const QString Rpt1EOMBillable;    // "EOM Billable"
extern const QString Rpt2EOMBills;       // "EOM Bills"
extern const QString Rpt3MicroBio;       // "Microbiological Reports & Invoices"
extern const QString Rpt4InvoiceDmd;     // "Invoice On Demand"
extern const QString Rpt5DailyLog;       // "Daily Log"
extern const QString Rpt6InvoiceSum;     // "Invoice Summary"
extern const QString Rpt7OSHDEDI;        // "OSHD - EDI Report"
extern const QString Rpt8ARInvoices;     // "AR - Invoices"
extern const QString Rpt9Statements;     // "AR - Statements"
extern const QString Rpt10COMbillable;   // "COM Billable"
extern const QString Rpt11NotReported;   // "Not Reported"
extern const QString Rpt12OSHDEDICHEM;   // "OSHD - EDI Chem"
extern const QString Rpt13ARWriteoff;    // "AR - Write Off Report"
// The print-control user key of every report and invoice printed from the reports window.
extern const QString ARTestUser;         // "ARTest"

// Which half of the microbiology selection report 3 builds: "COM" (billing
// type other than EOM) or "EOM". Set by the microbiology run.
extern QString SQLEomCom;

// The criteria row of the reports window (memInput_); a null date is an empty one.
struct TReportCriteria {
    QString CustCode;
    QDate CutOffDate;
    QDate EndDate;
    QDate InvoiceDate;
    QDate LogDate;
    bool PaidOnly = false;
    QString ReportBy;
    QDate ReportDate;
    QDate SampleDate;
    QDate StartDate;
};

class TBillingSelections {
public:
    // The condition of a lab not invoiced: no invoice number, or 0. Written as
    // the partial index labs_unbilled has it; column: Invoice_no with the
    // table's alias, if any.
    static QString NotInvoiced(const QString &column = QStringLiteral("Invoice_no"));

    // "Report Stopped.  Please Enter <label>."
    static QString StoppedText(const QString &label);

    // Closes the query, gives it the text and parameters, and opens it.
    static void OpenWith(data::QueryDataset &q, const QString &sql, const data::Params &params);
    // The same on Query_BuildInv, with DataSource_BuildInv enabled before it opens.
    static void OpenBuildInv(TDMAcctAr &accounts, const QString &sql, const data::Params &params);

    // The text of report 3's selection for the half SQLEomCom names; its
    // parameters are added to params. MicroConditions: its conditions on a
    // Labs row alone.
    static QString MicroSelection(const TReportCriteria &c, data::Params &params);
    static QString MicroConditions(const TReportCriteria &c, data::Params &params);
    // Report 3's selection of all Labs columns in Query_BuildInv.
    static void OpenMicroSelection(TDMAcctAr &accounts, const TReportCriteria &c);
};
