/*
 * Carries the rules for entering, removing and posting customer payments. AssignTransNumber gives
 * each entry a number, and Save writes it to the work table PayNew2. A split payment is one
 * PayNew2 row marked SPLIT plus one PayNew2s row per invoice, first prepared in the in-memory
 * table parts_. Post locks out other desks, rereads the work tables, checks the balances and
 * prints a confirmation. Then, in one transaction, it empties the work rows, updates Invoices and
 * Labs only where balances still match, and appends to Payments. trans_, partsFor_ and customer_
 * carry state between calls.
 */
#include "reporting/payments/PaymentRules.h"

#include "core/dmXAppl.h"
#include "platform/data/Dates.h"
#include "platform/data/SessionLock.h"
#include "platform/ui/Seam.h"
#include "reporting/templates/QR_PaymentConfirmation.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using data::Money;

// This marker is stored in place of an invoice number on a split payment's head row, and is
// compared without regard to case.
const QString TPaymentRules::Split = QStringLiteral("SPLIT");

namespace {

const QString kInvoice = QStringLiteral("Invoice_no");
const QString kCustomer = QStringLiteral("Customer_code");
const QString kTotalDue = QStringLiteral("Total_due");
const QString kPaid = QStringLiteral("Paid");
const QString kBalance = QStringLiteral("Balance");

// Balances beyond these limits are stored as 0 (and then fail the check before posting).
const Money kBalanceHigh = Money::fromUnits(9000);
const Money kBalanceLow = Money::fromUnits(-100);

const QString kDuplicate = QStringLiteral("A payment for this Invoice is already in the File");
const QString kPaidInFull = QStringLiteral("This Invoice is already Paid IN FULL");
const QString kNotReady = QStringLiteral("Payment not ready to apply - Review ");

// How long a desk waits for another desk's posting (its question may be open).
constexpr int kPostingWaitMs = 15000;

// A NULL column counts as zero. Any other value is read as the raw integer behind a Money.
Money moneyOf(const QVariant &v) { return v.isNull() ? Money() : Money::fromRaw(v.toLongLong()); }

// A QDate or QDateTime is used directly. Text is cut to its first ten characters and read as an
// ISO date. NULL or unreadable text gives an invalid QDate.
QDate dateOf(const QVariant &v)
{
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// An invalid date is bound as NULL rather than as a date value.
QVariant bindDate(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant bindMoney(Money m) { return QVariant::fromValue(m); }

// The invoice number a text names: a whole number, else none.
std::optional<qint64> invoiceNumber(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored. "12a", "+" and "SPLIT" all fail, so only whole numbers count
    // as invoice numbers.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// The TransNo column of one transaction: a range around its value, so that
// a stored float never has to equal a computed one to the last bit.
data::Params transRange(TPayTransNo t)
{
    // For key 5001 the range is 5.0005 to 5.0015, and the queries use strict comparisons against
    // it.
    return {{QStringLiteral("lo"), (double(t.key) - 0.5) / 1000.0}, {QStringLiteral("hi"), (double(t.key) + 0.5) / 1000.0}};
}

// A posting refused: the reason for the error log.
struct Refused {
    // Thrown inside Post's transaction and caught there, so the posting is rolled back and the
    // reason is logged.
    QString reason;
};

// Sets a field the operator may not edit.
void setProtected(data::Field &f, const QVariant &v)
{
    // The flag is restored to its earlier value, whatever that was, once the value is set.
    const bool was = f.readOnly;
    f.readOnly = false;
    f.setValue(v);
    f.readOnly = was;
}

}  // namespace

// ---- the rules ------------------------------------------------------------------------------

TPaymentRules::TPaymentRules(data::Db *db, TdmXAppl &appl, QObject *parent)
    : QObject(parent), clock([] { return QDateTime::currentDateTime(); }), db_(db), appl_(appl)
{
    setObjectName(QStringLiteral("PaymentRules"));
    parts_ = new data::MemDataset(this);
    parts_->setObjectName(QStringLiteral("Table_PaymentSplit"));
    // Money columns get a thousands-grouped two-decimal display. Only Paid is left editable by the
    // operator.
    const auto field = [this](const QString &name, data::ColType type, int size, bool readOnly) {
        data::Field &f = parts_->addField({name, type, size});
        f.readOnly = readOnly;
        if (type == data::ColType::Money) f.displayFormat = QStringLiteral("#,##0.00");
    };
    field(kInvoice, data::ColType::Text, 12, true);
    field(kTotalDue, data::ColType::Money, 0, true);
    field(kPaid, data::ColType::Money, 0, false);
    field(kBalance, data::ColType::Money, 0, true);
    parts_->fieldByName(kInvoice).displayLabel = QStringLiteral("Invoice No");
    parts_->fieldByName(kTotalDue).displayLabel = QStringLiteral("Total Due");
    // Every post recomputes Balance from the row, e.g. Total Due 120.00 and Paid 80.00 give a
    // Balance of 40.00, so an edited Paid always updates it.
    parts_->beforePost = [](data::Dataset &ds) {
        setProtected(ds.fieldByName(kBalance),
                     bindMoney(ds.fieldByName(kTotalDue).asMoney() - ds.fieldByName(kPaid).asMoney()));
    };
    parts_->afterPost = [this](data::Dataset &) {
        if (OnSplitChanged) OnSplitChanged();
    };
    parts_->open();

    // The default printout stamps the time from clock, so assigning another clock or
    // PrintConfirmation changes what Post prints.
    PrintConfirmation = [this](const std::vector<TPendingPayment> &rows) {
        TQR_PaymentConfirmation report;
        report.printTime = clock();
        report.SetRows(rows);
        return report.Print();
    };
}

TPaymentRules::~TPaymentRules() = default;

data::Db &TPaymentRules::database() const
{
    // Every database use goes through here, so a missing connection surfaces as a Connection
    // DbError rather than a null dereference.
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Payments: no database connection"));
    return *db_;
}

QString TPaymentRules::TransNoText() const { return trans_ ? trans_->text() : QString(); }

bool TPaymentRules::AssignTransNumber()
{
    // While the current number's count is below 999, the next number is the key plus one.
    // Otherwise a new control number starts a fresh batch, e.g. control number 42 gives 42001.
    // When none is given, trans_ is left as it was and false is returned.
    if (trans_ && trans_->count() < 999) {
        trans_->key += 1;
        return true;
    }
    const std::optional<int> batch = appl_.TakeControlNo();
    if (!batch) return false;
    trans_ = TPayTransNo{qint64(*batch) * 1000 + 1};
    return true;
}

TPaymentRules::EntryKind TPaymentRules::InvoiceEntered(QString &text)
{
    // The caller's text is rewritten in place: trimmed, and "+" becomes SPLIT.
    text = text.trimmed();
    if (text.isEmpty()) return EntryKind::None;
    if (text == QLatin1String("+")) text = Split;
    // A number is assigned for every non-empty entry, customer codes included, before the entry is
    // classified.
    if (!AssignTransNumber()) return EntryKind::None;
    if (invoiceNumber(text)) return EntryKind::Invoice;
    if (text.compare(Split, Qt::CaseInsensitive) == 0) return EntryKind::Split;
    // Text that is neither a whole number nor SPLIT is kept, upper-cased, as the customer for a
    // later split.
    customer_ = text.toUpper();
    return EntryKind::Customer;
}

QString TPaymentRules::SplitInvoicesSql() const
{
    // The query returns the customer's invoices with a positive balance that are not already
    // pending in either work table, in invoice order. Invoice numbers are cast to text because the
    // work tables hold them as text.
    return QStringLiteral(
        "SELECT * FROM Invoices WHERE Customer_code = :code AND Balance > 0 "
        "AND NOT EXISTS (SELECT 1 FROM PayNew2 WHERE PayNew2.Invoice_no = CAST(Invoices.Invoice_No AS VARCHAR(12))) "
        "AND NOT EXISTS (SELECT 1 FROM PayNew2s WHERE PayNew2s.Invoice_no = CAST(Invoices.Invoice_No AS VARCHAR(12))) "
        "ORDER BY Invoice_No");
}

// ---- amounts ----------------------------------------------------------------------------------

std::optional<Money> TPaymentRules::ParseAmount(const QString &text)
{
    // Rounded to the cent here, so that what is shown, split, saved and checked is one value.
    const std::optional<Money> amount = Money::parse(text);
    // Unparseable text yields nullopt, which Save reports as not a legal value.
    if (!amount) return std::nullopt;
    return amount->roundedTo(2);
}

QString TPaymentRules::AmountText(Money amount) { return amount.format(QStringLiteral("#.00")); }

// ---- split ------------------------------------------------------------------------------------

bool TPaymentRules::PrepareSplit(Money amount)
{
    // A split needs a customer code, taken from an earlier InvoiceEntered call.
    if (customer_.isEmpty()) {
        ui::seam().message(QStringLiteral("Type the customer's code first, then \"+\" for a split payment."),
                           ui::Seam::Icon::Warning);
        return false;
    }
    if (!trans_) return false;
    // Parts already built for this transaction are kept, so Paid amounts the operator edited
    // survive a second call.
    if (partsFor_ == trans_ && !parts_->isEmpty()) return true;
    parts_->emptyTable();
    partsFor_ = trans_;
    Money left = amount;
    QSqlQuery q = database().exec(SplitInvoicesSql(), {{QStringLiteral("code"), customer_}});
    while (q.next()) {
        const Money balance = moneyOf(q.value(kBalance));
        // Invoices are filled in order until the amount is used up. For example, 150.00 over
        // balances 100.00, 80.00 and 60.00 pays 100.00 and then 50.00, and the loop stops before
        // the third. An amount larger than all balances leaves the excess unallocated.
        const Money portion = std::min(balance, left);
        parts_->append();
        setProtected(parts_->fieldByName(kInvoice), q.value(QStringLiteral("Invoice_No")).toString());
        setProtected(parts_->fieldByName(kTotalDue), bindMoney(balance));
        parts_->fieldByName(kPaid).setValue(bindMoney(portion));
        parts_->post();
        left -= portion;
        if (left.isZero()) break;
    }
    // The cursor is put on the first part. If no invoice matched, the table is left empty.
    parts_->first();
    return true;
}

namespace {
// Values are read by row and column, so the dataset's cursor never moves. NULL cells are skipped.
Money columnSum(const data::Dataset &ds, const QString &field)
{
    Money sum;
    const int column = ds.fieldByName(field).index();
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QVariant v = ds.valueAt(row, column);
        if (!v.isNull()) sum += v.value<Money>();
    }
    return sum;
}
}  // namespace

Money TPaymentRules::SplitTotal() const { return columnSum(*parts_, kPaid); }

// Sums the Balance column, that is what the listed invoices would still owe after their parts.
Money TPaymentRules::SplitRemainder() const { return columnSum(*parts_, kBalance); }

void TPaymentRules::CancelSplit()
{
    parts_->emptyTable();
    // Clearing partsFor_ makes the next PrepareSplit rebuild the parts instead of reusing them.
    partsFor_.reset();
}

// ---- save and remove ----------------------------------------------------------------------------

bool TPaymentRules::invoicePending(const QString &invoice)
{
    const data::Params p{{QStringLiteral("n"), invoice}};
    // Each query stops at its first match, and the second table is queried only when the first has
    // none.
    return database().scalar(QStringLiteral("SELECT 1 FROM PayNew2 WHERE Invoice_no = :n") + database().limitClause(1), p).isValid()
           || database().scalar(QStringLiteral("SELECT 1 FROM PayNew2s WHERE Invoice_no = :n") + database().limitClause(1), p).isValid();
}

bool TPaymentRules::Save(const TPaymentEntry &entry)
{
    // Checks run in this order: amount present, amount parseable, optional date valid, transaction
    // number available, invoice a whole number or SPLIT. The first failure shows its message and
    // returns false.
    const QString amountText = entry.amount.trimmed();
    if (amountText.isEmpty()) {
        ui::seam().message(QStringLiteral("Please enter a value to pay"));
        return false;
    }
    const std::optional<Money> amount = ParseAmount(amountText);
    if (!amount) {
        ui::seam().message(QStringLiteral("Not a Legal currency value...."));
        return false;
    }
    QDate date;
    if (!entry.date.trimmed().isEmpty()) {
        const std::optional<QDate> typed = data::parseTypedDate(entry.date.trimmed());
        if (!typed) {
            ui::seam().message(QStringLiteral("'%1' is not a valid date").arg(entry.date.trimmed()), ui::Seam::Icon::Error);
            return false;
        }
        date = *typed;
    }
    if (!trans_ && !AssignTransNumber()) return false;
    const bool split = entry.invoice.trimmed().compare(Split, Qt::CaseInsensitive) == 0;
    // An empty check number is stored as "."; others are cut to 12 characters.
    const QString check = entry.checkNo.trimmed().isEmpty() ? QStringLiteral(".") : entry.checkNo.trimmed().left(12);
    const std::optional<qint64> number = invoiceNumber(entry.invoice);
    // An entry that is neither a whole number nor SPLIT is refused with the paid-in-full text.
    if (!split && !number) {
        ui::seam().message(kPaidInFull);
        return false;
    }

    const QString insert = QStringLiteral(
        "INSERT INTO PayNew2 (TransNo, Invoice_no, Customer_code, Payment_Date, Amount_paid, Total_due, Paid, Balance, "
        "Check_No) VALUES (:t, :inv, :cust, :d, :amount, :due, :paid, :bal, :check)");
    QString refusal;
    // One desk at a time checks and writes, so no two pending payments name one invoice.
    database().exclusively(QStringLiteral("PayNew2"), [&] {
        data::Params row{{QStringLiteral("t"), trans_->stored()}, {QStringLiteral("d"), bindDate(date)},
                         {QStringLiteral("amount"), bindMoney(*amount)}, {QStringLiteral("paid"), bindMoney(*amount)},
                         {QStringLiteral("check"), check}};
        if (!split) {
            const QString invoice = QString::number(*number);
            // An invoice already pending in either work table is refused before anything is
            // written.
            if (invoicePending(invoice)) {
                refusal = kDuplicate;
                return;
            }
            QSqlQuery q = database().exec(QStringLiteral("SELECT Balance, Customer_code FROM Invoices WHERE Invoice_No = :n"),
                                   {{QStringLiteral("n"), *number}});
            // An unknown invoice reads as a zero balance and is refused as paid in full.
            const Money balance = q.next() ? moneyOf(q.value(0)) : Money();
            if (balance.isZero()) {
                refusal = kPaidInFull;
                return;
            }
            Money after;
            try {
                // Money arithmetic can throw std::overflow_error. The throw becomes a refusal, so
                // nothing is inserted.
                after = balance - *amount;
            } catch (const std::overflow_error &) {
                refusal = QStringLiteral("Not a Legal currency value....");  // its balance would be beyond the range
                return;
            }
            // For example, a balance of 50.00 and a payment of 200.00 give -150.00, below the
            // limit, so 0 is stored. checkPending later computes 50.00 − 200.00 ≠ 0, and posting
            // stops.
            if (after > kBalanceHigh || after < kBalanceLow) after = Money();
            row.insert(QStringLiteral("inv"), invoice);
            row.insert(QStringLiteral("cust"), q.value(1).toString());
            row.insert(QStringLiteral("due"), bindMoney(balance));
            row.insert(QStringLiteral("bal"), bindMoney(after));
            database().exec(insert, row);
            return;
        }
        std::vector<TPayPart> parts;
        // Parts count only when they were built for this transaction; otherwise the head row is
        // saved with no parts. checkBrowseMode first posts a pending grid edit, so its Balance is
        // recomputed.
        if (partsFor_ == trans_) {
            parts_->checkBrowseMode();
            for (int r = 0; r < parts_->recordCount(); ++r) {
                TPayPart part;
                part.invoiceNo = parts_->valueAt(r, parts_->fieldByName(kInvoice).index()).toString();
                part.totalDue = parts_->valueAt(r, parts_->fieldByName(kTotalDue).index()).value<Money>();
                part.paid = parts_->valueAt(r, parts_->fieldByName(kPaid).index()).value<Money>();
                part.balance = parts_->valueAt(r, parts_->fieldByName(kBalance).index()).value<Money>();
                if (invoicePending(part.invoiceNo)) {
                    refusal = kDuplicate;
                    return;
                }
                parts.push_back(part);
            }
        }
        row.insert(QStringLiteral("inv"), Split);
        row.insert(QStringLiteral("cust"), customer_);
        // The head row records the whole amount as both Total_due and Paid, with a zero Balance.
        row.insert(QStringLiteral("due"), bindMoney(*amount));
        row.insert(QStringLiteral("bal"), bindMoney(Money()));
        database().exec(insert, row);
        // Part rows share the head's TransNo, which is how Pending and Remove find them. Their
        // Amount_paid is NULL.
        for (const TPayPart &part : parts)
            database().exec(QStringLiteral("INSERT INTO PayNew2s (TransNo, Invoice_no, Customer_code, Payment_Date, Amount_paid, "
                                    "Total_due, Paid, Balance) VALUES (:t, :inv, :cust, :d, NULL, :due, :paid, :bal)"),
                     {{QStringLiteral("t"), trans_->stored()}, {QStringLiteral("inv"), part.invoiceNo},
                      {QStringLiteral("cust"), customer_}, {QStringLiteral("d"), bindDate(date)},
                      {QStringLiteral("due"), bindMoney(part.totalDue)}, {QStringLiteral("paid"), bindMoney(part.paid)},
                      {QStringLiteral("bal"), bindMoney(part.balance)}});
    });
    // The refusal is shown only after the exclusive section has ended.
    if (!refusal.isEmpty()) {
        ui::seam().message(refusal);
        return false;
    }
    if (split) CancelSplit();  // saved: the parts are the table's now
    return true;
}

bool TPaymentRules::Remove(qint64 payNewRowId)
{
    // A row id that no longer exists returns false without asking anything.
    QSqlQuery q = database().exec(QStringLiteral("SELECT TransNo, Invoice_no, Customer_code FROM PayNew2 WHERE PayNew2RowID = :id"),
                           {{QStringLiteral("id"), payNewRowId}});
    if (!q.next()) return false;
    const TPayTransNo trans = TPayTransNo::fromStored(q.value(0).toDouble());
    const QString invoice = q.value(1).toString();
    const QString customer = q.value(2).toString();
    const QString question = QStringLiteral("Remove the payment %1 of %2 (%3)%4 from the File?")
                                 .arg(trans.text(), customer, invoice,
                                      invoice.compare(Split, Qt::CaseInsensitive) == 0 ? QStringLiteral(" with its parts")
                                                                                       : QString());
    // No is the default answer, and anything but Yes leaves the payment in place.
    if (ui::seam().message(question, ui::Seam::Icon::Question, ui::Seam::Button::Yes | ui::Seam::Button::No,
                           {}, ui::Seam::Button::No)
        != ui::Seam::Button::Yes)
        return false;
    data::Transaction tx(database(), data::Transaction::Mode::Immediate);
    const int removed = database().exec(QStringLiteral("DELETE FROM PayNew2 WHERE PayNew2RowID = :id"),
                                 {{QStringLiteral("id"), payNewRowId}})
                            .numRowsAffected();
    // Parts are deleted only when exactly one head row went and it was a split; the TransNo range
    // matches them without exact float equality.
    if (removed == 1 && invoice.compare(Split, Qt::CaseInsensitive) == 0)
        database().exec(QStringLiteral("DELETE FROM PayNew2s WHERE TransNo > :lo AND TransNo < :hi"), transRange(trans));
    tx.commit();
    // Returns true only when the head row itself was deleted.
    return removed == 1;
}

// ---- posting ------------------------------------------------------------------------------------

std::vector<TPendingPayment> TPaymentRules::Pending()
{
    std::vector<TPendingPayment> rows;
    // The payments first: a split's parts were committed with it, so the
    // second read finds the parts of every payment the first one found.
    QSqlQuery q = database().exec(QStringLiteral("SELECT PayNew2RowID, TransNo, Invoice_no, Customer_code, Payment_Date, "
                                          "Amount_paid, Total_due, Paid, Balance, Check_No FROM PayNew2 "
                                          "ORDER BY PayNew2RowID"));
    while (q.next()) {
        TPendingPayment p;
        p.rowId = q.value(0).toLongLong();
        p.transNo = TPayTransNo::fromStored(q.value(1).toDouble());
        p.invoiceNo = q.value(2).toString();
        p.customer = q.value(3).toString();
        p.date = dateOf(q.value(4));
        p.amountPaid = moneyOf(q.value(5));
        p.totalDue = moneyOf(q.value(6));
        p.paid = moneyOf(q.value(7));
        p.balance = moneyOf(q.value(8));
        p.checkNo = q.value(9).toString();
        rows.push_back(p);
    }
    QSqlQuery s = database().exec(QStringLiteral("SELECT PayNew2sRowID, TransNo, Invoice_no, Customer_code, Payment_Date, "
                                          "Total_due, Paid, Balance FROM PayNew2s ORDER BY PayNew2sRowID"));
    while (s.next()) {
        const TPayTransNo trans = TPayTransNo::fromStored(s.value(1).toDouble());
        for (TPendingPayment &p : rows) {
            // Each part goes to the first split payment with the same transaction number. A part
            // with no matching head is dropped.
            if (p.transNo != trans || !p.isSplit()) continue;
            TPayPart part;
            part.rowId = s.value(0).toLongLong();
            part.invoiceNo = s.value(2).toString();
            part.customer = s.value(3).toString();
            part.date = dateOf(s.value(4));
            part.totalDue = moneyOf(s.value(5));
            part.paid = moneyOf(s.value(6));
            part.balance = moneyOf(s.value(7));
            p.parts.push_back(part);
            break;
        }
    }
    return rows;
}

bool TPaymentRules::confirmPayment(const QString &invoice, Money expectedBalance, Money amount)
{
    const std::optional<qint64> n = invoiceNumber(invoice);
    if (!n) return false;
    QSqlQuery q = database().exec(QStringLiteral("SELECT Balance FROM Invoices WHERE Invoice_No = :n"), {{QStringLiteral("n"), *n}});
    if (!q.next()) return false;
    // For example, an invoice balance of 100.00, a payment of 30.00 and an expected 70.00 match. A
    // non-numeric or unknown invoice fails.
    return moneyOf(q.value(0)) - amount == expectedBalance;
}

bool TPaymentRules::checkPending(const std::vector<TPendingPayment> &rows)
{
    const auto warn = [](const QString &text) {
        // The answer is not used: the posting stops either way.
        ui::seam().message(text, ui::Seam::Icon::Warning, ui::Seam::Button::Yes | ui::Seam::Button::No);
        return false;
    };
    for (const TPendingPayment &p : rows) {
        // A split must have parts summing exactly to its amount, and every part must match its
        // invoice's balance. The first failing payment stops the check.
        if (p.isSplit()) {
            Money sum;
            for (const TPayPart &part : p.parts) sum += part.paid;
            if (sum != p.amountPaid) return warn(kNotReady + p.customer);
            for (const TPayPart &part : p.parts)
                if (!confirmPayment(part.invoiceNo, part.balance, part.paid))
                    return warn(kNotReady + p.customer + QLatin1Char('\n') + QStringLiteral("Balance does not match."));
        } else if (!confirmPayment(p.invoiceNo, p.balance, p.amountPaid)) {
            return warn(kNotReady + p.customer + QLatin1Char('\n') + QStringLiteral("Balance does not match"));
        }
    }
    return true;
}

void TPaymentRules::postPayment(const QString &invoice, const QString &check, Money amount, Money balanceAfter,
                                const QDate &date)
{
    const std::optional<qint64> n = invoiceNumber(invoice);
    if (!n) throw Refused{QStringLiteral("Invoice %1 is no invoice number.").arg(invoice)};
    // The update only fires if the invoice still has the balance read at entry, e.g. after 70.00
    // plus amount 30.00 requires 100.00. Anything else refuses the whole posting.
    const Money before = balanceAfter + amount;
    const int changed =
        database().exec(QStringLiteral("UPDATE Invoices SET Date_Paid = :d, Paid = COALESCE(Paid, 0) + :amount, "
                                "Balance = :after, Check_No = :check WHERE Invoice_No = :n AND Balance = :before"),
                 {{QStringLiteral("d"), bindDate(date)}, {QStringLiteral("amount"), bindMoney(amount)},
                  {QStringLiteral("after"), bindMoney(balanceAfter)}, {QStringLiteral("check"), check},
                  {QStringLiteral("n"), *n}, {QStringLiteral("before"), bindMoney(before)}})
            .numRowsAffected();
    if (changed != 1)
        throw Refused{QStringLiteral("Invoice %1 no longer has the balance %2.").arg(*n).arg(before.format(QStringLiteral("0.00")))};

    // The invoice's labs in number order take the amount until it is used up.
    struct Lab {
        QString labNo;
        QVariant balance;
    };
    std::vector<Lab> labs;
    QSqlQuery q = database().exec(QStringLiteral("SELECT LabNo, Balance FROM Labs WHERE Invoice_no = :n ORDER BY LabNo"),
                           {{QStringLiteral("n"), *n}});
    while (q.next()) labs.push_back({q.value(0).toString(), q.value(1)});
    // For example, 50.00 over labs with balances 30.00 and 40.00 applies 30.00 (leaving 0) and
    // then 20.00 (leaving 20.00). A NULL balance counts as zero, so that lab gets nothing applied.
    Money left = amount;
    for (const Lab &lab : labs) {
        if (left <= Money()) break;
        const Money balance = moneyOf(lab.balance);
        const Money applied = std::min(balance, left);
        data::Params p{{QStringLiteral("d"), bindDate(date)},
                       {QStringLiteral("applied"), bindMoney(applied)},
                       {QStringLiteral("after"), bindMoney(balance - applied)},
                       {QStringLiteral("lab"), lab.labNo}};
        // Each lab update also requires the balance just read, NULL included, so a concurrent
        // change refuses the posting.
        QString read = QStringLiteral("Balance IS NULL");
        if (!lab.balance.isNull()) {
            read = QStringLiteral("Balance = :read");
            p.insert(QStringLiteral("read"), bindMoney(balance));
        }
        const int labChanged =
            database().exec(QStringLiteral("UPDATE Labs SET Date_Paid = :d, Paid = COALESCE(Paid, 0) + :applied, "
                                    "Balance = :after WHERE LabNo = :lab AND ")
                         + read,
                     p)
                .numRowsAffected();
        if (labChanged != 1) throw Refused{QStringLiteral("Lab %1 of invoice %2 changed meanwhile.").arg(lab.labNo).arg(*n)};
        left -= applied;
    }
}

void TPaymentRules::appendHistory(const TPendingPayment &p)
{
    const QString insert = QStringLiteral(
        "INSERT INTO Payments (TransNo, Invoice_no, Customer_code, Payment_Date, Amount_paid, Total_due, Paid, Balance, "
        "STotal_Due, SPaid, SBalance, Check_No) "
        "VALUES (:t, :inv, :cust, :d, :amount, :due, :paid, :bal, :sdue, :spaid, :sbal, :check)");
    const QVariant none;
    const auto row = [&](const QString &invoice, const QVariant &amount, const QVariant &due, const QVariant &paid,
                         const QVariant &bal, const QVariant &sdue, const QVariant &spaid, const QVariant &sbal) {
        database().exec(insert, {{QStringLiteral("t"), p.transNo.stored()}, {QStringLiteral("inv"), invoice},
                          {QStringLiteral("cust"), p.customer}, {QStringLiteral("d"), bindDate(p.date)},
                          {QStringLiteral("amount"), amount}, {QStringLiteral("due"), due}, {QStringLiteral("paid"), paid},
                          {QStringLiteral("bal"), bal}, {QStringLiteral("sdue"), sdue}, {QStringLiteral("spaid"), spaid},
                          {QStringLiteral("sbal"), sbal}, {QStringLiteral("check"), p.checkNo}});
    };
    // A single payment gives one history row with its own figures in the plain columns.
    if (!p.isSplit()) {
        row(p.invoiceNo, bindMoney(p.paid), bindMoney(p.totalDue), bindMoney(p.paid), bindMoney(p.balance), none, none,
            none);
        return;
    }
    // A split gives a SPLIT head row carrying only the amount, then one row per part with only the
    // S columns filled.
    row(Split, bindMoney(p.paid), none, none, none, none, none, none);
    for (const TPayPart &part : p.parts)
        row(part.invoiceNo, none, none, none, none, bindMoney(part.totalDue), bindMoney(part.paid), bindMoney(part.balance));
}

const QString TPaymentRules::PostingBusyText = QStringLiteral(
    "Another desk is posting payments now. Nothing was printed or posted here; try again when it has finished.");
const QString TPaymentRules::PostedElsewhereText = QStringLiteral(
    "These payments were posted at another desk meanwhile. Nothing was printed or posted here.");

QString TPaymentRules::SomePostedElsewhereText(int count)
{
    return QStringLiteral("%1 of the payments shown were posted at another desk meanwhile; the others are printed and "
                          "posted here.")
        .arg(count);
}

bool TPaymentRules::Post(const QList<qint64> &shown)
{
    // posted_ is cleared first, so any failure leaves it empty.
    posted_.clear();
    // One desk posts at a time, from reading the rows to the end of the
    // posting: a desk that waited finds what the other one posted gone, and
    // prints no confirmation of it.
    std::optional<data::SessionLock> turn;
    try {
        // Only a Locked error becomes the busy message; any other error propagates. The lock is
        // held until Post returns, through printing and the question.
        turn.emplace(database(), QStringLiteral("PaymentPosting"), kPostingWaitMs);
    } catch (const data::DbError &e) {
        if (e.kind() != data::ErrorKind::Locked) throw;
        ui::seam().message(PostingBusyText, ui::Seam::Icon::Warning);
        return false;
    }
    const std::vector<TPendingPayment> rows = Pending();
    // shown holds the row ids the caller displayed. Ids missing from the fresh read were posted or
    // removed elsewhere, e.g. three shown and one gone gives the one-of-three notice, and posting
    // continues with the rest.
    if (!shown.isEmpty()) {
        int gone = 0;
        for (const qint64 id : shown)
            if (std::none_of(rows.cbegin(), rows.cend(), [id](const TPendingPayment &p) { return p.rowId == id; })) ++gone;
        // When rows are gone and none remain, the caller is told everything was posted elsewhere,
        // and nothing is printed.
        if (gone > 0 && rows.empty()) {
            ui::seam().message(PostedElsewhereText, ui::Seam::Icon::Information);
            return false;
        }
        if (gone > 0) ui::seam().message(SomePostedElsewhereText(gone), ui::Seam::Icon::Information);
    }
    if (!checkPending(rows)) return false;

    // A failed print stops everything before any row is touched.
    const print::JobResult job = PrintConfirmation(rows);
    if (!job) {
        ui::seam().message(QStringLiteral("The Payment Confirmation Report was not printed: %1\nNothing was posted.")
                               .arg(job.error),
                           ui::Seam::Icon::Error);
        return false;
    }
    if (ui::seam().message(QStringLiteral("Confirm Posting Report. Continue with Posting ?"), ui::Seam::Icon::Question,
                           ui::Seam::Button::Ok | ui::Seam::Button::Cancel)
        != ui::Seam::Button::Ok)
        return false;

    // current names the payment being handled when a failure happens. It starts at the first row
    // and is null only when there are none.
    const TPendingPayment *current = rows.empty() ? nullptr : &rows.front();
    QString reason;
    {
        ui::seam().busy(true);
        // The guard turns the busy state off however the block is left, including by an exception.
        auto idle = qScopeGuard([] { ui::seam().busy(false); });
        try {
            data::Transaction tx(database(), data::Transaction::Mode::Immediate);
            // The rows read are taken off the work tables first: one that is
            // gone was posted or removed by another desk meanwhile.
            for (const TPendingPayment &p : rows) {
                current = &p;
                const auto take = [&](const QString &sql, qint64 id) {
                    if (database().exec(sql, {{QStringLiteral("id"), id}}).numRowsAffected() != 1)
                        throw Refused{QStringLiteral("Payment %1 of %2 was posted or removed at another desk.")
                                          .arg(p.transNo.text(), p.customer)};
                };
                take(QStringLiteral("DELETE FROM PayNew2 WHERE PayNew2RowID = :id"), p.rowId);
                for (const TPayPart &part : p.parts)
                    take(QStringLiteral("DELETE FROM PayNew2s WHERE PayNew2sRowID = :id"), part.rowId);
            }
            // Invoices and labs are updated only after every work row was taken, so a vanished row
            // stops the posting before any balance changes.
            for (const TPendingPayment &p : rows) {
                current = &p;
                if (p.isSplit()) {
                    for (const TPayPart &part : p.parts)
                        postPayment(part.invoiceNo, p.checkNo, part.paid, part.balance, part.date);
                } else {
                    postPayment(p.invoiceNo, p.checkNo, p.amountPaid, p.balance, p.date);
                }
            }
            // History rows are written last, inside the same transaction.
            for (const TPendingPayment &p : rows) {
                current = &p;
                appendHistory(p);
            }
            tx.commit();
        } catch (const Refused &r) {
            reason = r.reason;
        } catch (const data::DbError &e) {
            reason = e.message();
        }
    }
    if (!reason.isEmpty()) {
        // Rolled back: every row is pending as before.
        const bool split = current && current->isSplit();
        const QString customer = current ? current->customer : QString();
        // The split and non-split messages differ only in their trailing marks.
        ui::seam().message((split ? QStringLiteral("Payment DID NOT POST !!!! ") : QStringLiteral("Payment DID NOT POST !!!!!"))
                               + customer,
                           ui::Seam::Icon::Warning);
        // The log line names the failing payment's transaction, customer and invoice when one is
        // known.
        appl_.WriteErrLog(QStringLiteral("PAY001"),
                          current ? QStringLiteral("%1 %2 %3: %4").arg(current->transNo.text(), current->customer,
                                                                        current->invoiceNo, reason)
                                  : reason);
        return false;
    }
    // On success the posted rows are kept for the caller, the transaction number is cleared, and
    // the parts table is emptied.
    posted_ = rows;
    ClearTransNo();
    CancelSplit();
    ui::seam().message(QStringLiteral("Posting Complete"), ui::Seam::Icon::Information);
    return true;
}
