/*
 * Lays out the accounts receivable list over DMAcctAr's Query_Invoice. It has a page header with
 * captions, a group per customer code, one detail row per invoice with its total and aging
 * amounts, a group footer with the customer's aging sums, a summary with the grand totals, and a
 * centred page number at the foot. The column constants place captions, fields and sums alike,
 * which keeps each column aligned through every band.
 */
#include "reporting/templates/QR_AcctRec1.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"

TQR_AcctRec1 *QR_AcctRec1 = nullptr;

using namespace accounts;

namespace {

// Columns: date run, invoice, total due, current (balance due), date paid, 30, 60, 90.
constexpr double XDate = 0, XInvoice = 24, XTotal = 46, XCurrent = 74, XPaid = 102, X30 = 126, X60 = 150, X90 = 174;
// Each money column is 22 mm wide and ends 2 to 6 mm before the next one starts; for example,
// Total at 46 ends at 68, six before Current at 74. The 90-day column instead runs from 174 to the
// page width.
constexpr double WMoney = 22;

}  // namespace

TQR_AcctRec1::TQR_AcctRec1(TDMAcctAr &accounts, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &inv = *accounts.Query_Invoice;
    ListSetup(*this, QStringLiteral("QR_AcctRec1"), QStringLiteral("Account's Receivable"), inv);
    const QFont bold = Bold(font);

    auto &head = addBand(report::BandType::PageHeader, 21);
    ListHeading(head, QStringLiteral("Accounts Receivable"));
    QRLabel_Criteria = &head.addLabel(0, 7, 100, 5, QString());
    Caption(head, XTotal, 14, WMoney, QStringLiteral("Total Due"), true);
    Caption(head, XCurrent, 14, WMoney, QStringLiteral("Balance Due"), true);
    Caption(head, XPaid, 14, WMoney, QStringLiteral("Payment Date"));
    // The three aging captions start empty and are filled before a print; they are bold like the
    // other money captions.
    qrl30 = &Caption(head, X30, 14, WMoney, QString(), true);
    qrl60 = &Caption(head, X60, 14, WMoney, QString(), true);
    qrl90 = &Caption(head, X90, 14, Width - X90, QString(), true);
    head.addLine(0, 20, Width, 20);

    // The group key is the current row's Customer_code; the group header prints that code in bold
    // above the customer's invoices.
    const auto customer = [&inv] { return inv.fieldByName(QStringLiteral("Customer_code")).value(); };
    auto &group = addGroupHeader(6, customer);
    group.addField(0, 1, 40, 5, inv, QStringLiteral("Customer_code")).font = bold;

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(XDate, 0, 22, 5, inv, QStringLiteral("Date_Run"));
    detail.addField(XInvoice, 0, 20, 5, inv, QStringLiteral("Invoice_No"));
    // Each money field shares the #,##0.00 mask and right alignment, so the figures line up at
    // their right edge.
    const auto money = [&](report::Band &band, double x, double w, const char *field) -> report::Text & {
        auto &t = band.addField(x, 0, w, 5, inv, QString::fromLatin1(field), QStringLiteral("#,##0.00"));
        t.alignment = Right;
        return t;
    };
    money(detail, XTotal, WMoney, "Total");
    money(detail, XCurrent, WMoney, "AgeCurrent");
    detail.addField(XPaid, 0, 22, 5, inv, QStringLiteral("Date_Paid"));
    money(detail, X30, WMoney, "Age30");
    money(detail, X60, WMoney, "Age60");
    money(detail, X90, Width - X90, "Age90");

    const auto sum = [&](report::Band &band, double x, double w, const char *field, const char *mask) {
        auto &t = band.addSum(x, 1, w, 5, inv, QString::fromLatin1(field), QString::fromLatin1(mask));
        t.alignment = Right;
        t.font = bold;
    };
    // The customer's footer sums the balance due and the three aging columns, from the current
    // column to the right edge, under a rule.
    auto &footer = addGroupFooter(group, 8);
    footer.addLine(XCurrent, 0.5, Width, 0.5);
    sum(footer, XCurrent, WMoney, "agecurrent", "$,0.00");
    sum(footer, X30, WMoney, "age30", "$,0.00;;");
    sum(footer, X60, WMoney, "age60", "$,0.00");
    sum(footer, X90, Width - X90, "age90", "$,0.00");

    auto &summary = addBand(report::BandType::Summary, 9);
    summary.addLine(0, 0.5, Width, 0.5);
    summary.addLabel(0, 1, 14, 5, QStringLiteral("Total:")).font = bold;
    // The grand balance sits at 14 mm, just right of the 14 mm wide "Total:" label, across the
    // date and invoice columns.
    sum(summary, 14, 30, "Balance", "$,0.00");  // all that is owed
    sum(summary, XCurrent, WMoney, "agecurrent", "$,0.00");
    sum(summary, X30, WMoney, "age30", "$,0.00");
    sum(summary, X60, WMoney, "age60", "$,0.00");
    sum(summary, X90, Width - X90, "age90", "$,0.00");

    auto &foot = addBand(report::BandType::PageFooter, 6);
    foot.addPageNumber(0, 1, Width, 5, QStringLiteral("Page - %1")).alignment = Qt::AlignHCenter | Qt::AlignTop;
}

// The program's pointer is cleared only while it still names this instance, so destroying another
// instance leaves it unchanged.
TQR_AcctRec1::~TQR_AcctRec1()
{
    if (QR_AcctRec1 == this) QR_AcctRec1 = nullptr;
}
