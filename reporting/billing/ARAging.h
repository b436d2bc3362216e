#pragma once
// Aging of open invoices, interest on overdue balances and the two reports
// built on them ("AR - Invoices", "AR - Statements"). No widgets: progress
// lines go to OnMemo, messages through ui::seam(), printing through Print.
//
//   TARAging aging(*DMAcctAr);
//   if (aging.AgeAndCharge(cutOff, customer)) aging.PrintARStatements(criteria);
//
// Aging as of a date D places each open invoice's balance in the column of
// its run month: AgeCurrent (on or after c0), Age30 (c1 to p1), Age60 (c2 to
// p2), Age90 (on or before p3, the last day of the third month back); a
// closed invoice has all four null. Invoices run after D count as current.
//
// Interest: per customer, the balances of the invoices aged 30 days or more,
// times the setting "ARStatementInterest", rounded once half away from zero
// to cents; invoiced (type "SI", number from counter "InvoiceNo", run on D)
// when at least "ARInterestMinimum", else its number stays spent unused. A
// customer gets at most one interest invoice per date (the unique index
// invoices_interest holds it on every desk).
//
// One unit of work: the aging and the interest for a date commit together or
// not at all, and one desk at a time runs them (PostgreSQL: an advisory lock
// held to the end of the transaction; SQLite: the write lock). Another desk
// is refused with BusyText instead of waiting.
#include "platform/data/Db.h"
#include "platform/data/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDMAcctAr;
class TReportTemplate;
struct TReportCriteria;

class TARAging {
public:
    explicit TARAging(TDMAcctAr &accounts);

    // The month boundaries of an as-of date.
    struct Bounds {
        QDate c0;  // first day of the as-of month
        QDate p1;  // last day of the previous month
        QDate c1;  // first day of the previous month
        QDate p2;
        QDate c2;
        QDate p3;  // last day of the third month back
    };
    static Bounds MonthBounds(const QDate &asOf);
    // The captions of the three older columns of "AR - Invoices":
    // "05/01-05/31", "04/01-04/30", and "prior to" followed by the first day
    // of the 60-day month ("prior to04/01"): the 90 column holds everything
    // run before it.
    static QString Caption30(const Bounds &b);
    static QString Caption60(const Bounds &b);
    static QString Caption90(const Bounds &b);

    // Interest on an overdue sum: sum × rate rounded once, half away from zero, to cents.
    static data::Money Interest(data::Money overdue, data::Money rate);

    // Settings and their defaults.
    static const QString SettingRate;     // "ARStatementInterest", default "0.001"
    static const QString SettingMinimum;  // "ARInterestMinimum", default "0.10"
    static const QString FooterList;      // "Statement Footer" (a list, read by its description)
    // Refusal while another desk ages or charges interest.
    static const QString BusyText;

    // The day the statements are dated when no Invoice Date is given: the working date.
    std::function<QDate()> Today;
    std::function<void(const QString &)> OnMemo;
    // Prints a template under a report name (print control, user key "ARTest").
    std::function<int(TReportTemplate &, const QString &)> Print;

    // Ages every invoice as of the date and sets the captions of QR_AcctRec1.
    // Runs in the caller's unit of work, or in one of its own.
    void DoAging(const QDate &asOf);
    // Adds the interest invoices as of the date, for one customer or (empty)
    // all; returns the invoices added. Runs in the caller's unit of work, or in
    // one of its own. A rate setting that is not above 0 adds none. A setting
    // that is no amount, or a counter that hands out no number, throws
    // data::DbError and the unit is undone.
    int ApplyInterest(const QDate &asOf, const QString &customer);

    // The units of work of the reports window: aging alone ("AR - Invoices"),
    // aging then interest ("AR - Statements", memo "Doing Aging" and
    // "Applying Interest"). False after saying BusyText when another desk runs
    // them; other failures are thrown with nothing kept.
    bool Age(const QDate &asOf);
    bool AgeAndCharge(const QDate &asOf, const QString &customer);

    // "AR - Invoices": the open invoices run on or before the Invoice Date in
    // Query_Invoice, printed on QR_AcctRec1; the query is closed after.
    void PrintARInvoices(const TReportCriteria &c);
    // "AR - Statements": per customer (of Cust Code when given) the invoices
    // run on or before the Cut-off Date with an amount in an older column,
    // and the interest invoices with a balance, printed on qrxStatement,
    // dated the Invoice Date (else Today); the query is closed after.
    void PrintARStatements(const TReportCriteria &c);

    // The five aging statements in order (parameters c0, c1, p1, c2, p2, p3
    // as the text names them), and the overdue sums per customer of the
    // interest (with the parameter CustCode when a customer is given).
    static const QStringList &AgingStatements();
    static QString OverdueSql(const QString &customer, data::Params &params);
    // The two selections (text and parameters) that the reports open.
    static QString ARInvoicesSql(const TReportCriteria &c, data::Params &params);
    static QString StatementsSql(const TReportCriteria &c, data::Params &params);

private:
    TDMAcctAr &acct_;
    data::Db &db() const;
    void memo(const QString &line) const;
    // The unit of work begun (or joined) with the aging lock held; BusyText when another desk holds it.
    std::unique_ptr<data::Transaction> begin(data::Db &db);
    bool refusedWhenBusy(const std::function<void()> &unit);
    int print(TReportTemplate &report, const QString &name);
};
