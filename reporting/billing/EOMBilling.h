#pragma once
// The billing runs of the reports window: end of month ("EOM Bills") and on
// demand ("Invoice On Demand"). No widgets: progress goes to OnMemo and
// OnProgress, messages and the review window through ui::seam().
//
//   TEOMBilling run(*DMAcctAr);           // Query_BuildInv holds the selection
//   if (run.EOMBills(Rpt2EOMBills, invoiceDate)) run.EOMPrint(Rpt2EOMBills);
//
// One invoice per customer and purchase order (a missing purchase order and
// an empty one are the same), numbered from the counter "InvoiceNo" in
// selection order. One run at a time (data::SessionLock RunLockKey): under
// it the run counts the invoices that the selection's labs still not
// invoiced (no number, or 0) make, takes that block of numbers from the
// counter in one statement (spent whatever happens after), and then, in one
// transaction, numbers the labs and inserts the Invoices rows with their sums,
// set-based: all or nothing. A lab that another desk invoiced meanwhile is
// left out; when none is left the run takes no number and says so
// (BilledElsewhereText). The run lists and prints only its own invoices.
#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TDMAcctAr;
namespace data {
class Dataset;
class Db;
}

// The run's first invoice number and the count of numbers from its first to
// its last (last - first + 1); both 0 before a run and after one that made
// no invoice.
extern int indexInvoice;
extern int indexClient;

class TEOMBilling {
public:
    explicit TEOMBilling(TDMAcctAr &accounts);

    // ---- seams (the program's defaults in brackets) -----------------------------
    // A progress line, and the progress bar's position.
    std::function<void(const QString &)> OnMemo;
    std::function<void(int)> OnProgress;
    // Takes count consecutive invoice numbers, returning the first; 0 when the
    // counter gives none (dmXAppl->NextKeyBlock("InvoiceNo", count)).
    std::function<int(int count)> TakeInvoiceNumbers;
    // Prints the invoice template under a report name, the print-control window
    // shown or not; returns print control's result
    // (printCtrlPort()->PrnRptUser(*QR_Invoice3, name, "ARTest", show)).
    std::function<int(const QString &reportName, bool show)> Print;
    // Resumes the default printer's queue (printCtrlPort()->PrinterResume()).
    std::function<void()> PrinterResume;
    // The pause after each printed invoice (QThread::msleep).
    std::function<void(int ms)> Pause;
    // The review window: true when the operator confirms (ReviewWindow).
    std::function<bool(const data::Money &total)> Review;

    // The program's review window, wired by program/App (Form_ReviewInv,
    // shown modally through ui::seam()): shows total with the labs; while it
    // shows, the labs read again (another desk changed one) show heldTotal().
    // True when the operator confirms.
    using ReviewFace = std::function<bool(const data::Money &total, data::Dataset &labs,
                                          const std::function<data::Money()> &heldTotal)>;
    static ReviewFace ReviewWindow;
    // Milliseconds of pause after each printed invoice (setting "EOMSleep").
    int eomsleep = 2;

    // ---- operations ---------------------------------------------------------------
    // The current lab of Query_BuildInv takes the values given (a number,
    // batch or control number above 0, a non-empty text, a valid date; the
    // others leave their column as it is) and is posted.
    void AssignInvoiceNumber(int invoiceNo, const QString &reportedBy = {}, int batch = 0, double controlNo = 0,
                             const QDateTime &dateReported = {});
    // The invoices the selection makes: the number of changes of the pair
    // (customer code, purchase order) from row to row, the first row counting.
    // A selection another desk changed meanwhile is read again first.
    int CountClients();
    // The end-of-month run on the open selection Query_BuildInv. False when it
    // stopped before its end: no invoice date, no invoice number from the
    // counter, another run holding its turn too long, or every lab invoiced by
    // another desk meanwhile; nothing is then written. No lab ready
    // (ART001) and no sums (ART002) are ends of the run. A database error is
    // thrown after everything was undone.
    bool EOMBills(const QString &reportName, const QDate &invoiceDate);
    // Prints the run's invoices through print control, the window shown for
    // the first; a cancel there ends the printing. Then the queue is resumed.
    void EOMPrint(const QString &reportName);
    // Invoice on demand, its review: the selection's total (exact) is shown
    // with the labs in the review window, the customer and address queries
    // stand on the customer. True when the operator confirms; the caller then
    // runs EOMBills and EOMPrint under "EOM Bills". Cancel takes and writes nothing.
    bool InvoiceOnDemand(const QString &customerCode);

    // Inside the caller's transaction, waits until no other billing run
    // (end of month, on demand, microbiology) writes: PostgreSQL takes an
    // advisory transaction lock; on SQLite the caller's immediate transaction
    // is the one writer. A wait past the lock timeout throws DbError Locked.
    // With turnKey, PostgreSQL also takes for the transaction the turn that
    // data::SessionLock takes on that key, in the same statement.
    static void LockBillingRun(data::Db &db, const QString &turnKey = {});
    // The key of the session lock that a run holds from counting its invoices to its end.
    static const QString RunLockKey;

    // The parameter :labs, the lab numbers of the dataset's rows, and the
    // condition that LabNo is one of them.
    static QString LabNumbers(const data::Db &db, data::Dataset &labs);
    static QString SelectedLabs(const data::Db &db);
    // "FROM Labs WHERE ...": the selection's labs not invoiced yet, as the
    // run's statements read them.
    static QString ReadyLabs(const data::Db &db);
    // A date parameter in an INSERT ... SELECT list.
    static QString DateParam(const data::Db &db, const QString &name);

    // The invoices the last run made, in number order.
    const QList<int> &Invoices() const { return invoices_; }
    // The selection's total of Balance (exact), of the labs as stored now.
    data::Money SelectionTotal();

    // Messages.
    static const QString NoLabsText;     // "Sorry -- There are no Labs ready for billing (ART001)"
    static const QString NoTotalsText;   // "Error --- No Lab Invoice Totals calcuated (ART002)"
    static const QString NoNumberText;   // the counter gave no number
    static const QString BusyText;       // another run is writing
    static const QString BilledElsewhereText;  // another desk's run invoiced the labs

private:
    TDMAcctAr &acct_;
    QList<int> invoices_;
    void memo(const QString &line) const;
    void progress(int position) const;
    void restoreSelection();
    data::Money balanceSum();  // of the rows held
};
