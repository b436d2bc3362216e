#pragma once
// What the reports window does, without its widgets: Process, which cleans
// stray result rows, builds the report's selection (TReportSelections) and
// runs the report's step (its row in TReportRegistry): it prints the
// selection through print control under the user key "ARTest", or hands it on.
//
//   TReportProcess run(*DMAcctAr, *dmCombinedReports, *DataModule_Lab1);
//   run.OnMemo = [&](const QString &line) { memo->appendPlainText(line); };
//   run.Process(Rpt5DailyLog, criteria);
//
// EOM Bills and Invoice On Demand run the billing runs (TEOMBilling),
// Microbiological Reports & Invoices the microbiology run (TMicroBilling); the
// two OSHD reports hand their selection to the EDI window (ShowEdi); AR -
// Invoices and AR - Statements age (and charge interest) in BuildSql and print
// through TARAging.
#include "reporting/billing/EOMBilling.h"
#include "reporting/billing/MicroBilling.h"
#include "reporting/edi/HDEDIFile.h"
#include "reporting/reports/ReportSelections.h"

#include <QString>
#include <functional>

class TReportTemplate;

class TReportProcess {
public:
    TReportProcess(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs);

    // The memo of the window: a line added, the memo emptied.
    std::function<void(const QString &)> OnMemo;
    std::function<void()> OnMemoClear;
    // The progress bar's position during a billing run (one step per lab).
    std::function<void(int)> OnProgress;
    // Prints a template under a report name; the default is print control's
    // printCtrlPort()->PrnRptUser(template, name, "ARTest", true). Returns its result.
    std::function<int(TReportTemplate &, const QString &)> Print;
    // Shows the EDI window on the selection under the report name, running the
    // pass given (the reports window: Form_HDEDIx->Execute(name, pass)).
    std::function<void(const QString &, TEdiPass)> ShowEdi;
    // The date pattern of the Invoice Summary's date span (the micro report
    // process's setting DatePattern); unset or empty: MM/dd/yyyy.
    std::function<QString()> DatePattern;

    // Runs the report: the memo is emptied, stray result rows are deleted,
    // an empty name ends here; the selection is built (not for a name that
    // contains "ReportBuilder"; a missing date ends here), the memo gets the
    // name and "Getting Data", and the report's own step runs.
    void Process(const QString &reportName, const TReportCriteria &c);

    // ---- the reports' steps (their rows' run) -------------------------------------
    // The selection printed through Query_LabsByDate with the cut-off in the header.
    void RunEOMBillable(const QString &name, const TReportCriteria &c);
    void RunEOMBills(const QString &name, const TReportCriteria &c);
    // The operator reviews the labs first; they print as "EOM Bills".
    void RunInvoiceOnDemand(const QString &name, const TReportCriteria &c);
    void RunMicro(const QString &name, const TReportCriteria &c);
    void RunDailyLog(const QString &name, const TReportCriteria &c);
    void RunInvoiceSummary(const QString &name, const TReportCriteria &c);
    void RunOSHD(const QString &name, const TReportCriteria &c);
    void RunARInvoices(const QString &name, const TReportCriteria &c);
    void RunStatements(const QString &name, const TReportCriteria &c);
    void RunCOMBillable(const QString &name, const TReportCriteria &c);
    void RunNotReported(const QString &name, const TReportCriteria &c);
    void RunEdiChem(const QString &name, const TReportCriteria &c);
    void RunWriteOff(const QString &name, const TReportCriteria &c);

    TReportSelections &Selections() { return sel_; }
    TEOMBilling &Billing() { return eom_; }
    TMicroBilling &Micro() { return micro_; }

private:
    TDMAcctAr &acct_;
    TdmCombinedReports &reports_;
    TReportSelections sel_;
    TEOMBilling eom_;
    TMicroBilling micro_;
    void memo(const QString &line) const;
    int print(TReportTemplate &report, const QString &name);
    void showEdi(const QString &name, TEdiPass pass);
};
