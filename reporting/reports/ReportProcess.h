#pragma once
// What the reports window does, without its widgets: the description and the
// criteria of each report, and Process, which cleans stray result rows,
// builds the report's selection (TReportSelections) and prints it through
// print control under the user key "ARTest", or hands it on.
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
#include "reporting/reports/ReportSelections.h"

#include <QString>
#include <array>
#include <functional>

class TReportTemplate;

// The criteria a report asks for: up to three rows (the first two edit dates,
// the third text), the Paid Only box and the customer lookup.
struct TCriteriaRow {
    QString label;  // empty: the row is hidden
    QString field;  // the field of the criteria row it edits
};
struct TReportCriteriaLayout {
    std::array<TCriteriaRow, 3> rows;
    bool paidOnly = false;
    bool lookup = false;
};

class TReportProcess {
public:
    TReportProcess(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs);

    // The description shown under the list; "<unknown>" for any other name.
    static QString Description(const QString &reportName);
    // The criteria of the report; none for any other name.
    static TReportCriteriaLayout CriteriaLayout(const QString &reportName);
    // The criteria fields in their order, with their display labels.
    static const QList<std::pair<QString, QString>> &CriteriaFields();

    // The memo of the window: a line added, the memo emptied.
    std::function<void(const QString &)> OnMemo;
    std::function<void()> OnMemoClear;
    // The progress bar's position during a billing run (one step per lab).
    std::function<void(int)> OnProgress;
    // Prints a template under a report name; the program's default is print
    // control's PrnRptUser(template, name, "ARTest", true). Returns its result.
    std::function<int(TReportTemplate &, const QString &)> Print;
    // Shows the EDI window on the selection under the report name; the
    // program's default is Form_HDEDIx->Execute(name).
    std::function<void(const QString &)> ShowEdi;

    // Runs the report: the memo is emptied, stray result rows are deleted,
    // an empty name ends here; the selection is built (not for a name that
    // contains "ReportBuilder"; a missing date ends here), the memo gets the
    // name and "Getting Data", and the report's own step runs.
    void Process(const QString &reportName, const TReportCriteria &c);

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
    void showEdi(const QString &name);
};
