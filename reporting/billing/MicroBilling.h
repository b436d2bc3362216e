#pragma once
// The microbiology billing run of the reports window ("Microbiological
// Reports & Invoices"): it closes the analysed, unreported labs up to a
// cut-off date in two passes. No widgets: progress goes to OnMemo and
// OnProgress, messages through ui::seam().
//
//   TMicroBilling run(billing, *DMAcctAr);
//   run.MicroRpt(Rpt3MicroBio, criteria);
//
// The COM pass (labs not billed at month end, a missing billing type
// included) gives every unpaid lab (no payment date) an invoice of its own
// (type "M1") and stamps every lab as reported; the EOM pass only stamps its
// labs, which the end-of-month run invoices later. Each pass takes a print
// batch from the counter "PrintBatch" (1500 when the counter is made by the
// COM pass, 1 by the EOM pass); the run prints nothing.
//
// One billing run at a time (TEOMBilling::RunLockKey). Under it a pass counts
// the selection's labs still unreported and not invoiced (no number, or 0),
// takes the block of invoice numbers its unpaid labs need in one statement
// (spent whatever happens after), and then stamps the labs and inserts the
// invoices set-based in one transaction: all or nothing. A lab that another
// desk reported or invoiced meanwhile is skipped and counted in the memo;
// when none is left the pass takes no number and says so
// (DoneElsewhereText). A failure undoes the pass and stops the run with a
// message; the memo then does not say "Report Complete".
#include "reporting/billing/BillingSelections.h"

#include <QString>
#include <functional>

class TDMAcctAr;
class TEOMBilling;

class TMicroBilling {
public:
    TMicroBilling(TEOMBilling &billing, TDMAcctAr &accounts);

    // ---- seams (the program's defaults in brackets) -----------------------------
    // A progress line, and the progress bar's position.
    std::function<void(const QString &)> OnMemo;
    std::function<void(int)> OnProgress;
    // Takes count consecutive invoice numbers, returning the first; 0 when the
    // counter gives none (dmXAppl->NextKeyBlock("InvoiceNo", count)).
    std::function<int(int count)> TakeInvoiceNumbers;
    // Takes a print batch, the counter made with the start value when missing;
    // 0 when it gives none (dmXAppl->NextKeyWithDefault("PrintBatch", start)).
    std::function<int(const QString &start)> TakeBatchNumber;

    // How a pass ended.
    enum class Pass {
        Done,     // the labs were stamped (or there were none: ART003, ART004)
        Stopped,  // nothing was written; the run stops (a message was shown)
    };

    // ---- operations ---------------------------------------------------------------
    // The run: both dates required, Report By no longer than Labs.Reported_by
    // holds; then the COM pass and the EOM pass, each with a batch of its own,
    // and "Report Complete". False when it stopped before its end.
    bool MicroRpt(const QString &reportName, const TReportCriteria &c);
    // The passes; a batch of 0 (the counter gave none) stops the run.
    Pass MicroCOM(const QString &reportName, int batch, const TReportCriteria &c);
    Pass MicroEOM(const QString &reportName, int batch, const TReportCriteria &c);
    // A memo line and the box "MicorPrint"; nothing is printed.
    void MicroPrint(const QString &reportName);

    // What the last run did (its passes together): labs stamped, labs
    // skipped as reported or invoiced meanwhile, invoices made in number order.
    int Stamped() const { return stamped_; }
    int Skipped() const { return skipped_; }
    const QList<int> &Invoices() const { return invoices_; }

    // The condition a pass's statements select its labs by: the selection's
    // labs (the parameter :labs, TEOMBilling::LabNumbers) still open, each
    // row tested itself; the criteria's parameters are added to params.
    static QString OpenLabs(const data::Db &db, const TReportCriteria &c, data::Params &params);

    // Texts.
    static const QString NoDatesText;     // "Report Not Executed - Please enter dates."
    static const QString NoComLabsText;   // "Sorry -- There are no COM Labs ready for billing (ART003)"
    static const QString NoEomLabsText;   // "Sorry -- There are no EOM Labs ready for billing (ART004)"
    static const QString CompleteText;    // "Report Complete"
    static const QString PrintBoxText;    // "MicorPrint"
    static QString ReportByTooLongText(int width);
    static QString NoNumberText(const QString &counter);
    static QString BusyText();
    static QString FailedText(const QString &half, const QString &reason);
    static QString SkippedText(int count);
    static QString DoneElsewhereText();

private:
    TEOMBilling &billing_;
    TDMAcctAr &acct_;
    int stamped_ = 0;
    int skipped_ = 0;
    QList<int> invoices_;
    void memo(const QString &line) const;
    void progress(int position) const;
    Pass stop(const QString &text) const;
    Pass stampPass(const QString &half, int batch, const TReportCriteria &c);
    void selectBatch(int batch);
};
