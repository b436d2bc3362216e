#pragma once
// The rules of the customer invoices window, without its widgets: the
// selection of the list, typed invoice numbers and the void.
//
//   TCustInvRules rules(*DMAcctAr);
//   rules.SelectCustomer("LAKE", QDate(2026, 2, 1));  // Query_Invoice open, on its last row
//   rules.Void(5003, listed, "Billed twice", today);
//
// The list lives in DMAcctAr's Query_Invoice and keeps its selection after
// the window closes (the payments window reads it). Customer mode binds the
// code and, with a cut-off, the run date (an invoice without one is left
// out); number mode binds the first and last number (a start above the end
// lists nothing). Both are ordered by number.
//
// A void is one transaction: the invoice is locked and read again, and refused
// unchanged when it differs from the row as listed (another desk posted a
// payment) or is void already; otherwise its labs lose their invoice number
// (their amounts stay, so a billing run invoices them again) and the invoice
// keeps number, customer and run date with Total, Paid and Balance 0, Date_Paid
// the day, Check_No "VOID" and the comment. A failure undoes both.
#include "platform/data/Money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class TDMAcctAr;
namespace data {
class Dataset;
}

class TCustInvRules {
public:
    explicit TCustInvRules(TDMAcctAr &accounts);

    // Query_Invoice := the customer's invoices (run on or after cutOff when
    // it is valid), or those numbered first..last; opened, on the last row.
    void SelectCustomer(const QString &customerCode, const QDate &cutOff);
    void SelectRange(int first, int last);

    // A typed invoice number: whole and within the column's range (INT),
    // blanks around allowed. Nothing for empty or other text.
    static std::optional<int> InvoiceNumber(const QString &text);

    // The columns of an invoice as listed, compared before a void.
    struct Listed {
        QString customer;
        QVariant dateRun;
        data::Money total, paid, balance;
        QVariant datePaid;
        QString checkNo, comment, type;
        // The current row of an invoice dataset.
        static Listed Of(const data::Dataset &invoice);
        bool operator==(const Listed &) const = default;
    };

    enum class VoidResult { Voided, AlreadyVoid, Changed };
    // Voids invoice number as described above. Database errors are thrown
    // (data::DbError) after everything was undone.
    VoidResult Void(int number, const Listed &listed, const QString &comment, const QDate &day);

    static const QString VoidMark;     // "VOID"
    static const int CommentLength;    // 60, the width of Invoices.Comment

private:
    TDMAcctAr &acct_;
    void select(const QString &sql, const QList<std::pair<QString, QVariant>> &params);
};
