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
// report that needs a date refuses to run without it (its row's required
// dates in TReportRegistry): an empty date is never read as a zero date.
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
#include "reporting/billing/BillingSelections.h"

#include <QString>
#include <functional>

class TDMAcctAr;
class TDataModule_Lab1;
class TdmCombinedReports;

class TReportSelections {
public:
    TReportSelections(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs);

    // A progress line for the reports window's memo, and the memo emptied.
    std::function<void(const QString &)> OnMemo;
    std::function<void()> OnMemoClear;

    // Builds the report's selection and opens it (see above): Query_BuildInv
    // is closed and emptied, then the report's row in TReportRegistry selects.
    // A report whose date is missing selects nothing: the memo and a message
    // say TBillingSelections::StoppedText, and the result is false. A name
    // without a row leaves Query_BuildInv closed and empty.
    bool BuildSql(const QString &reportName, const TReportCriteria &c);

    // ---- the selections of the reports (their rows' select) ----------------------
    bool SelectEOMBillable(const TReportCriteria &c);
    bool SelectEOMBills(const TReportCriteria &c);
    bool SelectMicro(const TReportCriteria &c);
    // Any billing type; the customer's labs when a customer code is given.
    bool SelectInvoiceOnDemand(const TReportCriteria &c);
    bool SelectDailyLog(const TReportCriteria &c);
    bool SelectInvoiceSummary(const TReportCriteria &c);
    // PreProcessOSHD first.
    bool SelectOSHD(const TReportCriteria &c);
    // Reports 8 and 9: the aging as of the invoice date; the aging and
    // interest as of the cut-off date. False when another desk is aging.
    bool AgeInvoices(const TReportCriteria &c);
    bool AgeAndCharge(const TReportCriteria &c);
    bool SelectCOMBillable(const TReportCriteria &c);
    bool SelectNotReported(const TReportCriteria &c);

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
    bool selectBills(const TReportCriteria &c, bool onDemand);
    // Query_BuildInv on a selection that finds no lab (reports 10 and 11).
    void openNoLab();
};
