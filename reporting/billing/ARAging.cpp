/*
 * Ages open invoices into four columns by the month they were run, charges interest invoices on
 * overdue balances, and opens and prints the two AR reports built on them. DoAging and
 * ApplyInterest each take the aging lock through begin. Age and AgeAndCharge wrap them in
 * refusedWhenBusy, which turns a lock refusal into a message and a false result, and AgeAndCharge
 * runs both inside one outer transaction committed at the end. The report methods build their SQL
 * with the static builders, open it on the accounts module's Query_Invoice, print through the
 * Print callback and close the query again.
 */
#include "reporting/billing/ARAging.h"

#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "reporting/billing/BillingSelections.h"
#include "reporting/templates/QR_AcctRec1.h"
#include "reporting/templates/qrxStatement.h"
#include "samples/customers/DMAcctAr.h"

#include <QSet>
#include <QSqlQuery>
#include <stdexcept>

// Setting names read through the settings store; the default for each is passed at every read, in
// ApplyInterest and again in AgeAndCharge.
const QString TARAging::SettingRate = QStringLiteral("ARStatementInterest");
const QString TARAging::SettingMinimum = QStringLiteral("ARInterestMinimum");
const QString TARAging::FooterList = QStringLiteral("Statement Footer");
// begin throws with this text, and refusedWhenBusy recognises a refusal by comparing the message
// to it, so a Locked error with any other text is rethrown.
const QString TARAging::BusyText =
    QStringLiteral("The invoices are being aged at another desk. Please try again when it has finished.");

namespace {

// Held by the desk that ages or charges interest, to the end of its transaction.
constexpr qint64 kAgingLock = 0x76656c416765LL;  // "velAge"

// Name of the settings-store counter that hands out the numbers of interest invoices.
const QString InvoiceCounter = QStringLiteral("InvoiceNo");

// Month and day only, the form used in the three aging captions.
QString monthDay(const QDate &d)
{
    return data::formatLegacy(QStringLiteral("mm/dd"), d);
}

// Every setting read goes through here, so a missing settings store becomes a DbError instead of a
// null dereference.
TdmXAppl &settings()
{
    if (!dmXAppl) throw data::DbError(data::ErrorKind::Other, QStringLiteral("Aging: the settings store is not there"));
    return *dmXAppl;
}

// Reads the setting, or the default when it is unset, and parses it as Money. Text that does not
// parse throws a Conversion error naming both the setting and the text it holds, for example a
// rate set to "abc".
data::Money amountSetting(const QString &name, const QString &defaultValue)
{
    const QString text = settings().ApplVarWithDefault(name, defaultValue);
    const std::optional<data::Money> m = data::Money::parse(text);
    if (!m)
        throw data::DbError(data::ErrorKind::Conversion,
                            QStringLiteral("The setting %1 holds \"%2\", which is no amount.").arg(name, text));
    return *m;
}

// Closes the dataset before changing its SQL and clears earlier parameters, so parameters left
// from a previous selection cannot carry into this one. Every key in params is bound before open.
void reopen(data::QueryDataset &q, const QString &sql, const data::Params &params)
{
    q.close();
    q.setSql(sql);
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();
}

// Dereferences a report-template global, throwing logic_error with the template's name when it was
// never created.
template <typename T>
T &global(T *instance, const char *name)
{
    if (!instance) throw std::logic_error(std::string("Aging: the template ") + name + " was not made");
    return *instance;
}

}  // namespace

TARAging::TARAging(TDMAcctAr &accounts) : acct_(accounts)
{
    // Defaults to the application's working date when that is valid, else the system date; the
    // owner may replace it.
    Today = [] { return WorkingDate.isValid() ? WorkingDate.date() : QDate::currentDate(); };
}

// The connection is fetched from the accounts module on every call. When it has none, a Connection
// error is thrown before any SQL runs.
data::Db &TARAging::db() const
{
    data::Db *d = acct_.connection();
    if (!d) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Aging: no database connection"));
    return *d;
}

void TARAging::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

// ---- month boundaries and captions ------------------------------------------------------

TARAging::Bounds TARAging::MonthBounds(const QDate &asOf)
{
    // Walks back one month at a time, because each first day minus one day is the previous month's
    // last day. As of any day in month M: c0 is the 1st of M, p1 the last day of M-1, c1 its 1st,
    // p2 the last day of M-2, c2 its 1st, p3 the last day of M-3. QDate handles month lengths and
    // the year boundary, so an as-of date in January yields December and November of the year
    // before.
    Bounds b;
    b.c0 = QDate(asOf.year(), asOf.month(), 1);
    b.p1 = b.c0.addDays(-1);
    b.c1 = QDate(b.p1.year(), b.p1.month(), 1);
    b.p2 = b.c1.addDays(-1);
    b.c2 = QDate(b.p2.year(), b.p2.month(), 1);
    b.p3 = b.c2.addDays(-1);
    return b;
}

QString TARAging::Caption30(const Bounds &b)
{
    // The Age30 column covers c1 to p1, the whole previous month.
    return monthDay(b.c1) + QLatin1Char('-') + monthDay(b.p1);
}

QString TARAging::Caption60(const Bounds &b)
{
    return monthDay(b.c2) + QLatin1Char('-') + monthDay(b.p2);
}

QString TARAging::Caption90(const Bounds &b)
{
    // The date shown is c2; the Age90 column holds every invoice run on or before p3, the day
    // before it.
    return QStringLiteral("prior to") + monthDay(b.c2);
}

data::Money TARAging::Interest(data::Money overdue, data::Money rate)
{
    // Rounded once, to two decimals, after the multiplication: 1234.56 × 0.001 = 1.23456 gives
    // 1.23.
    return ktuSpreadRound(2, overdue.times(rate));
}

// ---- the unit of work ---------------------------------------------------------------------

std::unique_ptr<data::Transaction> TARAging::begin(data::Db &d)
{
    // The lock is taken inside the new transaction. SQLite's immediate mode claims the write lock
    // when the transaction begins. On PostgreSQL the transaction-scoped advisory lock is tried
    // without waiting. Either way a second desk is refused instead of blocking, and both locks end
    // with the transaction.
    std::unique_ptr<data::Transaction> tx;
    try {
        // SQLite: the immediate transaction takes the write lock, or waits for it in vain.
        tx = std::make_unique<data::Transaction>(d, data::Transaction::Mode::Immediate);
    } catch (const data::DbError &e) {
        // Only a Locked failure is rewritten to BusyText, so refusedWhenBusy recognises it; every
        // other error propagates unchanged.
        if (e.kind() == data::ErrorKind::Locked) throw data::DbError(data::ErrorKind::Locked, BusyText);
        throw;
    }
    // pg_try_advisory_xact_lock returns false at once when another session holds the key. Throwing
    // here releases tx without handing it to the caller.
    if (d.isPostgres()
        && !d.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(:lock)"), {{QStringLiteral("lock"), kAgingLock}})
                .toBool())
        throw data::DbError(data::ErrorKind::Locked, BusyText);
    return tx;
}

bool TARAging::refusedWhenBusy(const std::function<void()> &unit)
{
    // Returns true only when the unit was refused with BusyText, after sending it to memo and
    // showing a warning. A Locked error with other text, and every other exception, is rethrown.
    try {
        unit();
        return false;
    } catch (const data::DbError &e) {
        if (e.kind() != data::ErrorKind::Locked || e.message() != BusyText) throw;
        memo(BusyText);
        ui::seam().message(BusyText, ui::Seam::Icon::Warning);
        return true;
    }
}

const QStringList &TARAging::AgingStatements()
{
    // Order matters. The first statement clears every aged row, so invoices paid off since the
    // last run lose their columns. Each later statement fills one bucket, and only for rows with a
    // non-zero balance. The four date ranges meet without overlap, so every non-null Date_Run
    // falls in exactly one. An invoice run after the as-of date matches Date_Run >= c0 and counts
    // as current.
    static const QStringList statements{
        QStringLiteral("UPDATE Invoices SET AgeCurrent = NULL, Age30 = NULL, Age60 = NULL, Age90 = NULL "
                       "WHERE AgeCurrent IS NOT NULL OR Age30 IS NOT NULL OR Age60 IS NOT NULL OR Age90 IS NOT NULL"),
        QStringLiteral("UPDATE Invoices SET AgeCurrent = Balance WHERE Balance <> 0 AND Date_Run >= :c0"),
        QStringLiteral("UPDATE Invoices SET Age30 = Balance WHERE Balance <> 0 AND Date_Run >= :c1 AND Date_Run <= :p1"),
        QStringLiteral("UPDATE Invoices SET Age60 = Balance WHERE Balance <> 0 AND Date_Run >= :c2 AND Date_Run <= :p2"),
        // The last day of the third month back belongs to the oldest column.
        QStringLiteral("UPDATE Invoices SET Age90 = Balance WHERE Balance <> 0 AND Date_Run <= :p3"),
    };
    return statements;
}

QString TARAging::OverdueSql(const QString &customer, data::Params &params)
{
    // Aged rows all have a balance: the condition on it lets the open-invoice index serve.
    QString sql = QStringLiteral("SELECT Customer_code, CAST(SUM(Balance) AS BIGINT) AS \"SUM of balance\" FROM Invoices "
                                 "WHERE Balance <> 0 AND (Age30 > 0 OR Age60 > 0 OR Age90 > 0)");
    // An empty customer selects every customer; otherwise CustCode is added both to the text and
    // to params. The query returns one row per customer, summing the balances of that customer's
    // invoices that have a positive amount in an older column.
    if (!customer.isEmpty()) {
        sql += QStringLiteral(" AND Customer_code = :CustCode");
        params.insert(QStringLiteral("CustCode"), customer);
    }
    return sql + QStringLiteral(" GROUP BY Customer_code ORDER BY Customer_code");
}

void TARAging::DoAging(const QDate &asOf)
{
    const Bounds b = MonthBounds(asOf);
    const data::Params bounds{{QStringLiteral("c0"), b.c0}, {QStringLiteral("c1"), b.c1}, {QStringLiteral("p1"), b.p1},
                              {QStringLiteral("c2"), b.c2}, {QStringLiteral("p2"), b.p2}, {QStringLiteral("p3"), b.p3}};
    data::Db &d = db();
    // All five statements run in one transaction that holds the aging lock, so other desks never
    // see a half-aged table.
    const auto tx = begin(d);
    for (const QString &sql : AgingStatements()) {
        data::Params params;
        // Each statement receives only the bounds its text names. For example, the Age30 statement
        // gets c1 and p1, and the first statement gets none.
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it)
            if (sql.contains(QLatin1Char(':') + it.key())) params.insert(it.key(), it.value());
        d.exec(sql, params).finish();
    }
    tx->commit();

    // The captions are set after the commit, and only when the report template exists; the aging
    // itself does not need the template.
    if (QR_AcctRec1) {
        QR_AcctRec1->qrl30->text = Caption30(b);
        QR_AcctRec1->qrl60->text = Caption60(b);
        QR_AcctRec1->qrl90->text = Caption90(b);
    }
}

int TARAging::ApplyInterest(const QDate &asOf, const QString &customer)
{
    // Both settings are parsed before any check, so a bad minimum throws even when the rate is
    // zero. A rate of zero or less adds nothing and opens no transaction.
    const data::Money rate = amountSetting(SettingRate, QStringLiteral("0.001"));
    const data::Money minimum = amountSetting(SettingMinimum, QStringLiteral("0.10"));
    if (rate <= data::Money()) return 0;

    data::Db &d = db();
    const auto tx = begin(d);

    // Customers charged for this date already (a second run for the same date).
    QSet<QString> charged;
    {
        // Every customer that already has an SI invoice dated asOf is skipped below, so a second
        // run for the same date adds nothing for them. The ON CONFLICT clause of the insert covers
        // the same case.
        QSqlQuery q = d.exec(QStringLiteral("SELECT Customer_code FROM Invoices WHERE Type = 'SI' AND Date_Run = :asof"),
                             {{QStringLiteral("asof"), asOf}});
        while (q.next()) charged.insert(q.value(0).toString());
    }

    data::Params params;
    const QString sql = OverdueSql(customer, params);
    data::QueryDataset &sums = *acct_.qStatementInt_;
    // The overdue sums are copied into rows and the shared dataset is closed before any insert, so
    // no selection over Invoices stays open while the loop writes to the table.
    reopen(sums, sql, params);
    const int codeColumn = sums.fieldByName(QStringLiteral("Customer_code")).index();
    const int sumColumn = sums.fieldByName(TDMAcctAr::SumOfBalance).index();
    struct Overdue {
        QString customer;
        data::Money sum;
    };
    std::vector<Overdue> rows;
    for (int r = 0; r < sums.recordCount(); ++r)
        rows.push_back({sums.valueAt(r, codeColumn).toString(), sums.valueAt(r, sumColumn).value<data::Money>()});
    sums.close();

    int added = 0;
    for (const Overdue &o : rows) {
        // Rows with an empty code, and customers already charged for this date, are skipped before
        // a number is drawn.
        if (o.customer.isEmpty() || charged.contains(o.customer)) continue;
        const data::Money interest = Interest(o.sum, rate);
        // The number is drawn before the minimum check, so an interest below the minimum still
        // consumes one: 50.00 × 0.001 = 0.05, below the default 0.10, spends a number and inserts
        // nothing. A non-positive number throws before the commit is reached.
        const int number = settings().NextKey(InvoiceCounter);
        if (number <= 0)
            throw data::DbError(data::ErrorKind::Other,
                                QStringLiteral("No invoice number for the interest of customer %1: no interest was "
                                               "charged.")
                                    .arg(o.customer));
        if (interest < minimum) continue;  // the number stays spent
        // The interest invoice starts with its whole amount as its balance and in Age30. A later
        // aging recomputes its column from Date_Run, like any other invoice.
        QSqlQuery q = d.exec(
            QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Balance, Age30, Type) "
                           "VALUES (:code, :number, :asof, :interest, :interest, :interest, 'SI') "
                           "ON CONFLICT (Date_Run, Customer_code) WHERE Type = 'SI' DO NOTHING"),
            {{QStringLiteral("code"), o.customer},
             {QStringLiteral("number"), number},
             {QStringLiteral("asof"), asOf},
             {QStringLiteral("interest"), QVariant::fromValue(interest)}});
        // A row skipped by ON CONFLICT affects no rows, so only invoices actually inserted are
        // counted.
        if (q.numRowsAffected() > 0) ++added;
    }
    tx->commit();
    return added;
}

bool TARAging::Age(const QDate &asOf)
{
    // True when the aging ran; false only after the BusyText refusal.
    return !refusedWhenBusy([&] { DoAging(asOf); });
}

bool TARAging::AgeAndCharge(const QDate &asOf, const QString &customer)
{
    // A setting that is no amount refuses the run before anything changes.
    amountSetting(SettingRate, QStringLiteral("0.001"));
    amountSetting(SettingMinimum, QStringLiteral("0.10"));
    return !refusedWhenBusy([&] {
        data::Db &d = db();
        // The outer transaction is begun before DoAging and ApplyInterest, which each call begin
        // themselves. The aging and the interest are therefore meant to be committed together by
        // the commit at the end.
        const auto tx = begin(d);
        memo(QStringLiteral("Doing Aging"));
        DoAging(asOf);
        memo(QStringLiteral("Applying Interest"));
        ApplyInterest(asOf, customer);
        tx->commit();
    });
}

// ---- the reports ---------------------------------------------------------------------------

int TARAging::print(TReportTemplate &report, const QString &name)
{
    // Print must be set by the owner before either report runs; without it, the report is refused
    // with logic_error.
    if (!Print) throw std::logic_error("Aging: nothing to print with");
    return Print(report, name);
}

QString TARAging::ARInvoicesSql(const TReportCriteria &c, data::Params &params)
{
    // An invalid InvoiceDate leaves out the date condition, so every open invoice is listed.
    QString where = QStringLiteral(" WHERE Balance <> 0");
    if (c.InvoiceDate.isValid()) {
        where += QStringLiteral(" AND Date_Run <= :invoicedate");
        params.insert(QStringLiteral("invoicedate"), c.InvoiceDate);
    }
    return QStringLiteral("SELECT * FROM Invoices") + where + QStringLiteral(" ORDER BY Customer_Code, Invoice_No");
}

QString TARAging::StatementsSql(const TReportCriteria &c, data::Params &params)
{
    QString aged = QStringLiteral("(Age30 <> 0 OR Age60 <> 0 OR Age90 <> 0)");
    // The cut-off limits only the aged part. With a cut-off the text reads Balance <> 0 AND
    // ((Date_Run <= :invoicedate AND (Age30 <> 0 OR Age60 <> 0 OR Age90 <> 0)) OR (Type = 'SI' AND
    // Balance > 0)), so interest invoices with a balance are listed whatever their date.
    if (c.CutOffDate.isValid()) {
        aged = QStringLiteral("Date_Run <= :invoicedate AND ") + aged;
        params.insert(QStringLiteral("invoicedate"), c.CutOffDate);
    }
    // Both parts are open invoices (aged ones all have a balance): the open-invoice index serves.
    QString where = QStringLiteral(" WHERE Balance <> 0 AND ((") + aged + QStringLiteral(") OR (Type = 'SI' AND Balance > 0))");
    if (!c.CustCode.isEmpty()) {
        where += QStringLiteral(" AND Customer_code = :CustCode");
        params.insert(QStringLiteral("CustCode"), c.CustCode);
    }
    return QStringLiteral("SELECT * FROM Invoices") + where + QStringLiteral(" ORDER BY Customer_Code, Invoice_No");
}

void TARAging::PrintARInvoices(const TReportCriteria &c)
{
    // Throws before anything is opened when the template was never created.
    TQR_AcctRec1 &qr = global(QR_AcctRec1, "QR_AcctRec1");
    memo(QStringLiteral("Ready to Print"));
    // The criteria label is written from InvoiceDate even when that date is empty, while the
    // selection then carries no date condition.
    qr.QRLabel_Criteria->text = QStringLiteral("Billed on or before ") + data::formatDate(c.InvoiceDate);
    data::Params params;
    const QString sql = ARInvoicesSql(c, params);
    reopen(*acct_.Query_Invoice, sql, params);
    print(qr, Rpt8ARInvoices);
    memo(QStringLiteral("Report Complete"));
    acct_.Query_Invoice->close();
}

void TARAging::PrintARStatements(const TReportCriteria &c)
{
    TqrxStatement &qr = global(qrxStatement, "qrxStatement");
    memo(QStringLiteral("Ready to Print"));
    data::Params params;
    const QString sql = StatementsSql(c, params);
    reopen(*acct_.Query_Invoice, sql, params);
    // Without an Invoice Date the statement is dated by Today, which defaults to the working date.
    const QDate dated = c.InvoiceDate.isValid() ? c.InvoiceDate : Today();
    qr.qrlStatementDate->text = data::formatLegacy(QStringLiteral("mm/dd/yy"), dated);
    // The footer is the settings list named by FooterList, one entry per line; with no settings
    // store the footer is empty.
    qr.qrFooter_Memo->text = (dmXAppl ? dmXAppl->ApplGetListByDescription(FooterList) : QStringList()).join(QLatin1Char('\n'));
    print(qr, Rpt9Statements);
    memo(QStringLiteral("Report Complete"));
    acct_.Query_Invoice->close();
}
