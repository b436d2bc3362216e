/*
 * Selects DMAcctAr's Query_Invoice for the customer invoices window and voids an invoice. Both
 * selections go through select, which replaces the query's SQL and parameters and leaves it open
 * on its last row. Void reads the invoice again inside one immediate transaction and compares it
 * field by field with Listed::Of of the row the window showed. Only when they match does it clear
 * the labs' invoice number and zero the invoice.
 */
#include "reporting/billing/CustInvRules.h"

#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "samples/customers/DMAcctAr.h"

#include <limits>

const QString TCustInvRules::VoidMark = QStringLiteral("VOID");
const int TCustInvRules::CommentLength = 60;

namespace {

// A null column becomes an invalid QVariant, not a null QDate, so Listed treats an unset date as
// equal only to another unset date.
QVariant dateOf(const data::Dataset &ds, const char *name)
{
    const data::Field &f = ds.fieldByName(QLatin1String(name));
    return f.isNull() ? QVariant() : QVariant(f.asDate());
}

}  // namespace

TCustInvRules::TCustInvRules(TDMAcctAr &accounts) : acct_(accounts) {}

void TCustInvRules::select(const QString &sql, const QList<std::pair<QString, QVariant>> &params)
{
    data::QueryDataset &q = *acct_.Query_Invoice;
    // Closed first so the new SQL and parameters take effect on a fresh open; clearParams drops
    // the other mode's names (CutOff, StartInv, EndInv) so none stays bound.
    q.close();
    q.setSql(sql);
    q.clearParams();
    for (const auto &[name, value] : params) q.setParam(name, value);
    q.open();
    // Both queries order by Invoice_No, so the list stands on the highest number selected.
    q.last();
}

void TCustInvRules::SelectCustomer(const QString &customerCode, const QDate &cutOff)
{
    QString sql = QStringLiteral("SELECT * FROM Invoices WHERE Customer_code = :CustCode");
    QList<std::pair<QString, QVariant>> params{{QStringLiteral("CustCode"), customerCode}};
    // An invalid QDate leaves Date_Run unfiltered; a valid one also drops rows with a NULL
    // Date_Run, since NULL >= :CutOff is not true.
    if (cutOff.isValid()) {
        sql += QStringLiteral(" AND Date_Run >= :CutOff");
        params.append({QStringLiteral("CutOff"), cutOff});
    }
    select(sql + QStringLiteral(" ORDER BY Invoice_No"), params);
}

void TCustInvRules::SelectRange(int first, int last)
{
    select(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :StartInv AND :EndInv ORDER BY Invoice_No"),
           {{QStringLiteral("StartInv"), first}, {QStringLiteral("EndInv"), last}});
}

std::optional<int> TCustInvRules::InvoiceNumber(const QString &text)
{
    bool ok = false;
    // Parsing as 64-bit lets a value beyond int be refused rather than wrap: " 5003 " gives 5003,
    // "3000000000" parses but exceeds INT_MAX and gives nothing, "" and "50a" fail to parse.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return int(n);
}

TCustInvRules::Listed TCustInvRules::Listed::Of(const data::Dataset &inv)
{
    Listed l;
    const auto text = [&](const char *name) { return inv.fieldByName(QLatin1String(name)).asString(); };
    const auto money = [&](const char *name) { return inv.fieldByName(QLatin1String(name)).asMoney(); };
    l.customer = text("Customer_code");
    l.dateRun = dateOf(inv, "Date_Run");
    l.total = money("Total");
    l.paid = money("Paid");
    l.balance = money("Balance");
    l.datePaid = dateOf(inv, "Date_Paid");
    l.checkNo = text("Check_No");
    l.comment = text("Comment");
    l.type = text("Type");
    return l;
}

TCustInvRules::VoidResult TCustInvRules::Void(int number, const Listed &listed, const QString &comment, const QDate &day)
{
    data::Db &db = *acct_.connection();
    data::Transaction tx(db, data::Transaction::Mode::Immediate);
    // The invoice as stored now, held until the end of the transaction.
    data::QueryDataset stored(&db);
    stored.setSql(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No = :n")
                  + (db.isPostgres() ? QStringLiteral(" FOR UPDATE") : QString()));
    stored.setParam(QStringLiteral("n"), number);
    stored.open();
    // Nothing has been written when this returns; a row deleted since listing also counts as
    // Changed.
    if (stored.isEmpty() || !(Listed::Of(stored) == listed)) return VoidResult::Changed;
    // Checked after the comparison: an invoice another desk voided after it was listed differs
    // from the listed row and reports Changed, not AlreadyVoid.
    if (listed.checkNo == VoidMark) return VoidResult::AlreadyVoid;
    stored.close();
    const data::Params n{{QStringLiteral("n"), number}};
    // The labs keep their amounts and only lose the number, so the invoice's totals can be zeroed
    // without touching any lab balance.
    db.exec(QStringLiteral("UPDATE Labs SET Invoice_No = NULL WHERE Invoice_No = :n"), n);
    db.exec(QStringLiteral("UPDATE Invoices SET Total = 0, Paid = 0, Balance = 0, Date_Paid = :d, Check_No = :v, "
                           "Comment = :c WHERE Invoice_No = :n"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("d"), day},
             {QStringLiteral("v"), VoidMark},
             {QStringLiteral("c"), comment.left(CommentLength)}});
    tx.commit();
    return VoidResult::Voided;
}
