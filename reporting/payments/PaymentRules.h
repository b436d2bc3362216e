#pragma once
// Payments: entered into the work tables PayNew2 (one row per payment) and
// PayNew2s (the parts of a split payment), confirmed on a printed report and
// posted to the invoices, their labs and the history (Payments). The window
// TForm_Payments binds its boxes to these rules; the split dialog edits
// SplitParts().
//
// Transaction numbers: batch . count ("57.001"). The batch is taken from
// sysctrl.ControlNo in one statement (TdmXAppl::TakeControlNo); the count runs
// .001 to .999, after which a new batch is taken. The number is kept as whole
// thousandths (batch * 1000 + count) and stored as that value / 1000.
//
// Saving: a payment and its parts are written in one transaction, one desk at
// a time, and only while no pending payment or part names one of its invoices
// ("A payment for this Invoice is already in the File"). Invoice numbers are
// stored as whole numbers ("0123" -> "123").
//
// Posting, one desk at a time (a session lock held to its end), takes the
// rows pending at its start (every desk's), checks them
// against the invoices, prints the confirmation and asks; then, in one
// transaction, removes exactly those work rows (a row gone meanwhile was
// posted or removed elsewhere: refused), applies each payment to its invoice
// (only while the invoice's balance is still the checked one) and to the
// invoice's labs (each only while its balance is the one read), and writes the
// history. Any refusal undoes the whole posting: every row stays pending, the
// operator is told "Payment DID NOT POST ..." with the customer code, and the
// reason goes to the error log after the rollback.
#include "platform/data/Dataset.h"
#include "platform/data/Db.h"
#include "platform/data/Money.h"
#include "platform/print/Print.h"
#include "reporting/templates/PaymentRows.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TdmXAppl;

// What the operator typed into the "New Payment" group.
struct TPaymentEntry {
    QString invoice;  // invoice number or "SPLIT"
    QString date;     // MM/dd/yyyy as typed (empty: none)
    QString amount;
    QString checkNo;
};

class TPaymentRules : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    TPaymentRules(data::Db *db, TdmXAppl &appl, QObject *parent = nullptr);
    ~TPaymentRules() override;
    void setConnection(data::Db *db) { db_ = db; }

    static const QString Split;  // "SPLIT"

    // ---- transaction number --------------------------------------------------------
    // The current number's text ("57.001"); empty before the first entry of a batch.
    QString TransNoText() const;
    std::optional<TPayTransNo> TransNo() const { return trans_; }
    void ClearTransNo() { trans_.reset(); }
    // The next number: a new batch when there is none (or the count passed
    // .999), else the count + 1. False when no batch could be taken (the
    // counter said why).
    bool AssignTransNumber();

    // ---- the invoice box -------------------------------------------------------------
    enum class EntryKind { None, Invoice, Customer, Split };
    // Leaving the invoice box with text: "+" becomes "SPLIT" (returned in
    // text); a transaction number is assigned; a whole number is an invoice,
    // "SPLIT" a split over the looked-up customer, other text a customer code
    // (upper-cased), which becomes the looked-up customer.
    EntryKind InvoiceEntered(QString &text);
    QString LookedUpCustomer() const { return customer_; }
    // The looked-up customer's invoices a split walks: balance above 0 and no
    // payment or part pending on them, by Invoice_No.
    QString SplitInvoicesSql() const;

    // ---- amounts -------------------------------------------------------------------
    // A typed amount rounded half away from zero to the cent: nullopt for text
    // that is no currency value ("Not a Legal currency value...." is shown by
    // the caller); an empty text is no amount.
    static std::optional<data::Money> ParseAmount(const QString &text);
    static QString AmountText(data::Money amount);  // "#.00"

    // ---- split ---------------------------------------------------------------------
    // The parts of the split being entered: Invoice_no, Total_due, Paid,
    // Balance (only Paid editable; a posted row's Balance is Total_due - Paid).
    data::MemDataset &SplitParts() { return *parts_; }
    // Spreads the amount over the looked-up customer's open invoices (their
    // balances in Invoice_No order) unless the parts of the current
    // transaction are built already. False, with a message, without a
    // looked-up customer or a transaction number.
    bool PrepareSplit(data::Money amount);
    data::Money SplitTotal() const;      // sum of Paid
    data::Money SplitRemainder() const;  // sum of Balance
    void CancelSplit();                  // the parts dropped
    std::function<void()> OnSplitChanged;  // after a part is posted

    // ---- save and remove -------------------------------------------------------------
    // Saves the entry: checks as the window's Save (messages through the
    // seam); true when a row was written.
    bool Save(const TPaymentEntry &entry);
    // Removes a pending payment with its parts after "Remove payment ... ?".
    bool Remove(qint64 payNewRowId);

    // ---- posting ---------------------------------------------------------------------
    // The pending payments, in entry order, each with its parts.
    std::vector<TPendingPayment> Pending();
    // Posts every pending payment (see above). True when they were posted.
    // One desk posts at a time: another waits for its turn (PostingBusyText
    // when it waits too long). shown: the PayNew2 rows the operator sees
    // (none: the rows pending when the posting starts); when some were posted
    // at another desk meanwhile the operator is told so, and when nothing is
    // left nothing is printed or posted (PostedElsewhereText).
    bool Post(const QList<qint64> &shown = {});
    static const QString PostingBusyText;
    static const QString PostedElsewhereText;
    static QString SomePostedElsewhereText(int count);
    // Prints the confirmation of the rows about to be posted; the default
    // prints TQR_PaymentConfirmation on the default printer.
    std::function<print::JobResult(const std::vector<TPendingPayment> &)> PrintConfirmation;
    // Print time of the confirmation.
    std::function<QDateTime()> clock;

    // The rows the last Post checked and applied (tests).
    const std::vector<TPendingPayment> &LastPosted() const { return posted_; }

private:
    data::Db *db_;
    TdmXAppl &appl_;
    std::optional<TPayTransNo> trans_;
    QString customer_;
    data::MemDataset *parts_;
    std::optional<TPayTransNo> partsFor_;  // the transaction the parts were built for
    std::vector<TPendingPayment> posted_;

    data::Db &database() const;
    bool checkPending(const std::vector<TPendingPayment> &rows);
    bool confirmPayment(const QString &invoice, data::Money expectedBalance, data::Money amount);
    void postPayment(const QString &invoice, const QString &check, data::Money amount, data::Money balanceAfter,
                     const QDate &date);
    void appendHistory(const TPendingPayment &p);
    bool invoicePending(const QString &invoice);
};
