#pragma once
// The selections of the reports window's thirteen reports, built from the
// operator's criteria, and the two clean-ups that run with them. No widgets:
// progress lines go to OnMemo, messages through ui::seam().
//
//   TReportSelections sel(*DMAcctAr, *dmCombinedReports, *DataModule_Lab1);
//   if (sel.BuildSql(Rpt5DailyLog, criteria)) ...  // Query_LabsByDateDaily is open
//
// Every criterion is a bound parameter, and a condition that depends on an
// optional criterion is in the text only when that criterion is filled. A
// report that needs a date refuses to run without it (MissingDate): an empty
// date is never read as a zero date.
//
// Where the selections are opened:
//   1 EOM Billable, 2 EOM Bills, 3 Microbiological Reports & Invoices,
//   4 Invoice On Demand, 7 OSHD - EDI Report     DMAcctAr->Query_BuildInv
//   5 Daily Log                                  dmCombinedReports->Query_LabsByDateDaily
//   6 Invoice Summary                            DMAcctAr->Query_Invoice
//   10 COM Billable                              dmCombinedReports->qCOMOut_
//   11 Not Reported                              dmCombinedReports->qNotReported_
//   12 OSHD - EDI Chem, 13 AR - Write Off Report DMAcctAr->Query_Temp1 (OpenEdiChem, OpenWriteOff)
// Reports 8 and 9 age the invoices here (8: aging; 9: aging and interest, one
// unit of work, TARAging), false when another desk is aging; their printing
// selections are made when they print;
// reports 10 and 11 leave Query_BuildInv open on no lab.
#include "platform/data/Db.h"
#include "reporting/billing/ARAging.h"

#include <QDate>
#include <QString>
#include <functional>

class TDMAcctAr;
class TDataModule_Lab1;
class TdmCombinedReports;
namespace data {
class QueryDataset;
}

// The report names: the names in the list, the keys of Process and the report
// names of print control.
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

class TReportSelections {
public:
    TReportSelections(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs);

    // A progress line for the reports window's memo, and the memo emptied.
    std::function<void(const QString &)> OnMemo;
    std::function<void()> OnMemoClear;

    // The display label of the date the report needs and the criteria leave
    // empty ("Log Date"); empty when it has what it needs. Daily Log needs its
    // log date, EOM Bills and Invoice On Demand their invoice date, AR -
    // Invoices its invoice date, AR - Statements its cut-off date, OSHD - EDI
    // Chem both its dates, OSHD - EDI Report at least one of its two.
    static QString MissingDate(const QString &reportName, const TReportCriteria &c);
    // "Report Stopped.  Please Enter <label>."
    static QString StoppedText(const QString &label);

    // Builds the report's selection and opens it (see above). A report whose
    // date is missing selects nothing: the memo and a message say
    // StoppedText, and the result is false. A name that is none of the
    // thirteen leaves Query_BuildInv closed and empty.
    bool BuildSql(const QString &reportName, const TReportCriteria &c);

    // Closes the query, gives it the text and parameters, and opens it.
    static void OpenWith(data::QueryDataset &q, const QString &sql, const data::Params &params);

    // The text of report 3's selection for the half SQLEomCom names, reading
    // the columns given (a list of Labs columns, or "*"); its parameters are
    // added to params.
    static QString MicroSelection(const TReportCriteria &c, const QString &columns, data::Params &params);

    // Report 12 in DMAcctAr->Query_Temp1: per chemistry result row the
    // customer's id and water-system sources, the lab's and the row's columns
    // (a column name the lab already has keeps the lab's value).
    void OpenEdiChem(const TReportCriteria &c);
    // Report 13 in DMAcctAr->Query_Temp1: payments whose check number contains
    // "off" or "OFF" (letter case counting), with their invoice (by whole
    // number) and customer.
    void OpenWriteOff(const TReportCriteria &c);

    // Deletes the LabsH2o rows of chemistry labs and the LabsChem rows of
    // microbiology labs, in one transaction, and writes one error-log row per
    // lab cleaned. Returns the rows deleted.
    int DeleteWrongSubrecords();
    // Labs.Cc_oshd values that hold a Y in any case and are not "Yes" become
    // "Yes"; the memo is emptied and lists the values changed.
    void PreProcessOSHD();

    // Error-log code of the rows DeleteWrongSubrecords writes.
    static const QString ErrLogCode;  // "ARTDEL"

    // The aging, interest and statements of reports 8 and 9.
    TARAging &Aging() { return aging_; }

private:
    TDMAcctAr &acct_;
    TdmCombinedReports &reports_;
    TDataModule_Lab1 &labs_;
    TARAging aging_;
    data::Db &db() const;
    void memo(const QString &line) const;
};
