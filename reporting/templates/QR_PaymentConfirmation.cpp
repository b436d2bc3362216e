/*
 * Prints pending payments from two in-memory tables that SetRows fills: one row per payment in
 * Query_NewPayments, and the payment's split parts in Table_NewPaySplit, linked by TransKey. As
 * each payment line is laid out, the detail band's handler filters the split table to that
 * payment's key, so the sub-detail under it lists only that payment's parts. The summary band
 * reads the three totals that SetRows summed, and it reads them at print time, so SetRows must run
 * before Print.
 */
#include "reporting/templates/QR_PaymentConfirmation.h"

#include "platform/report/Output.h"
#include "reporting/templates/PaymentRows.h"
#include "reporting/templates/AccountsTemplates.h"

#include <algorithm>

using namespace accounts;

namespace {

// Columns of the payment line; the split parts stand under "Split Payment Information".
constexpr double XCustomer = 0, XInvoice = 26, XAmount = 46, XDue = 70, XBalance = 94, XDate = 122, XCheck = 146;
// The split parts are laid at XSplit, XSplit + 20, + 44 and + 68, which puts them under the
// balance, date and check columns of the payment line.
constexpr double XSplit = 100, WMoney = 22;
const QString kMoney = QStringLiteral("#,##0.00");
const QString kTotal = QStringLiteral("#,###.00");

}  // namespace

TQR_PaymentConfirmation::TQR_PaymentConfirmation(QObject *parent) : TReportTemplate(parent)
{
    // Both tables are defined and opened here, once, so SetRows can append to them without further
    // setup.
    Query_NewPayments = new data::MemDataset(this);
    Query_NewPayments->setObjectName(QStringLiteral("Query_NewPayments"));
    for (const auto &[name, type] : {std::pair{"Invoice_no", data::ColType::Text}, std::pair{"Customer_code", data::ColType::Text},
                                     std::pair{"Paid", data::ColType::Money}, std::pair{"Total_due", data::ColType::Money},
                                     std::pair{"Balance", data::ColType::Money}, std::pair{"Payment_Date", data::ColType::Date},
                                     std::pair{"Check_No", data::ColType::Text}, std::pair{"TransKey", data::ColType::BigInt}})
        Query_NewPayments->addField({QString::fromLatin1(name), type, 0});
    Table_NewPaySplit = new data::MemDataset(this);
    Table_NewPaySplit->setObjectName(QStringLiteral("Table_NewPaySplit"));
    for (const auto &[name, type] : {std::pair{"TransKey", data::ColType::BigInt}, std::pair{"Invoice_no", data::ColType::Text},
                                     std::pair{"Paid", data::ColType::Money}, std::pair{"Total_due", data::ColType::Money},
                                     std::pair{"Balance", data::ColType::Money}})
        Table_NewPaySplit->addField({QString::fromLatin1(name), type, 0});
    Query_NewPayments->open();
    Table_NewPaySplit->open();

    // The payments table is the report's driving dataset, giving one detail band per payment row.
    ListSetup(*this, QStringLiteral("QR_PaymentConfirmation"), QStringLiteral("Payment Confirmation"), *Query_NewPayments);
    const QFont bold = Bold(font);

    auto &head = addBand(report::BandType::PageHeader, 24);
    ListHeading(head, QStringLiteral("Payment Confirmation Report"));
    Caption(head, XCustomer, 10, 26, QStringLiteral("Customer Code"));
    Caption(head, XInvoice, 10, 20, QStringLiteral("Invoice Paid"));
    Caption(head, XAmount, 10, WMoney, QStringLiteral("Amount"), true);
    Caption(head, XDue, 10, WMoney, QStringLiteral("Total Due"), true);
    Caption(head, XBalance, 10, WMoney, QStringLiteral("Balance"), true);
    Caption(head, XDate, 10, 24, QStringLiteral("Payment Date"));
    // The split caption sits on a second caption row, at 16 below the first row at 10, and above
    // the rule at 22 in the 24-high header.
    Caption(head, XSplit, 16, Width - XSplit, QStringLiteral("Split Payment Information"));
    head.addLine(0, 22, Width, 22);

    auto &detail = addBand(report::BandType::Detail, 6);
    DetailBand1 = &detail;
    data::Dataset &pay = *Query_NewPayments;
    detail.addField(XCustomer, 1, 26, 5, pay, QStringLiteral("Customer_code"));
    detail.addField(XInvoice, 1, 20, 5, pay, QStringLiteral("Invoice_no"));
    detail.addField(XAmount, 1, WMoney, 5, pay, QStringLiteral("Paid"), kMoney).alignment = Right;
    detail.addField(XDue, 1, WMoney, 5, pay, QStringLiteral("Total_due"), kMoney).alignment = Right;
    detail.addField(XBalance, 1, WMoney, 5, pay, QStringLiteral("Balance"), kMoney).alignment = Right;
    detail.addField(XDate, 1, 24, 5, pay, QStringLiteral("Payment_Date"));
    detail.addField(XCheck, 1, Width - XCheck, 5, pay, QStringLiteral("Check_No"));
    // The parts of this payment only.
    detail.beforePrint = [this](report::Band &) {
        // Without this filter the sub-detail would list the parts of every payment under each
        // payment.
        const qint64 key = Query_NewPayments->fieldByName(QStringLiteral("TransKey")).asLargeInt();
        Table_NewPaySplit->setFilter([key](data::Dataset &ds) { return ds.fieldByName(QStringLiteral("TransKey")).asLargeInt() == key; });
        Table_NewPaySplit->setFiltered(true);
        return true;
    };

    data::Dataset &split = *Table_NewPaySplit;
    auto &sub = addSubDetail(split, 5);
    QRSubDetail1 = &sub;
    sub.addField(XSplit, 0, 20, 5, split, QStringLiteral("Invoice_no"));
    sub.addField(XSplit + 20, 0, WMoney, 5, split, QStringLiteral("Paid"), kMoney).alignment = Right;
    sub.addField(XSplit + 44, 0, WMoney, 5, split, QStringLiteral("Total_due"), kMoney).alignment = Right;
    sub.addField(XSplit + 68, 0, Width - XSplit - 68, 5, split, QStringLiteral("Balance"), kMoney).alignment = Right;

    auto &summary = addBand(report::BandType::Summary, 9);
    SummaryBand1 = &summary;
    // The rule spans only the three money columns, from XAmount to XBalance + WMoney (46 to 116).
    summary.addLine(XAmount, 0.5, XBalance + WMoney, 0.5);
    summary.addLabel(XCustomer, 2, 26, 5, QStringLiteral("TOTAL:")).font = bold;
    const auto total = [&](double x, const data::Money *amount) {
        // The lambda keeps a pointer to the member, so the printed figure is the value at print
        // time, not at construction.
        report::Text &t = summary.addComputed(x, 2, WMoney, 5, [amount] { return amount->format(kTotal); });
        t.alignment = Right;
        t.font = bold;
    };
    total(XAmount, &dTotalPaid);
    total(XDue, &dTotalDue);
    total(XBalance, &dTotalBalance);

    auto &foot = addBand(report::BandType::PageFooter, 6);
    foot.addPageNumber(0, 1, Width, 5, QStringLiteral("Page - %1")).alignment = Qt::AlignHCenter | Qt::AlignTop;
}

TQR_PaymentConfirmation::~TQR_PaymentConfirmation() = default;

void TQR_PaymentConfirmation::SetRows(const std::vector<TPendingPayment> &rows)
{
    // The split filter is turned off before emptying, so no filter from a previous print stays on
    // for the new rows.
    Query_NewPayments->emptyTable();
    Table_NewPaySplit->setFiltered(false);
    Table_NewPaySplit->emptyTable();
    dTotalPaid = dTotalDue = dTotalBalance = data::Money();
    // Sorting pointers leaves the caller's rows untouched. stable_sort keeps payments with the
    // same customer and invoice in their given order, so two payments on one invoice print in the
    // order they were passed.
    std::vector<const TPendingPayment *> ordered;
    for (const TPendingPayment &p : rows) ordered.push_back(&p);
    std::stable_sort(ordered.begin(), ordered.end(), [](const TPendingPayment *a, const TPendingPayment *b) {
        return std::pair(a->customer, a->invoiceNo) < std::pair(b->customer, b->invoiceNo);
    });
    const auto set = [](data::Dataset &ds, const char *field, const QVariant &v) {
        ds.fieldByName(QString::fromLatin1(field)).setValue(v);
    };
    for (const TPendingPayment *p : ordered) {
        data::Dataset &pay = *Query_NewPayments;
        pay.append();
        set(pay, "Invoice_no", p->invoiceNo);
        set(pay, "Customer_code", p->customer);
        set(pay, "Paid", QVariant::fromValue(p->paid));
        set(pay, "Total_due", QVariant::fromValue(p->totalDue));
        set(pay, "Balance", QVariant::fromValue(p->balance));
        set(pay, "Payment_Date", p->date.isValid() ? QVariant(p->date) : QVariant());
        set(pay, "Check_No", p->checkNo);
        set(pay, "TransKey", p->transNo.key);
        pay.post();
        // The totals count the payment lines only; split parts are not added in.
        dTotalPaid += p->paid;
        dTotalDue += p->totalDue;
        dTotalBalance += p->balance;
        for (const TPayPart &part : p->parts) {
            data::Dataset &s = *Table_NewPaySplit;
            s.append();
            set(s, "TransKey", p->transNo.key);
            set(s, "Invoice_no", part.invoiceNo);
            set(s, "Paid", QVariant::fromValue(part.paid));
            set(s, "Total_due", QVariant::fromValue(part.totalDue));
            set(s, "Balance", QVariant::fromValue(part.balance));
            s.post();
        }
    }
    // Leaves the payments at their first row for the print.
    Query_NewPayments->first();
}

print::JobResult TQR_PaymentConfirmation::Print()
{
    print::JobOptions job;
    job.printer = print::defaultPrinter();
    job.title = QStringLiteral("Payment Confirmation");
    // Without a default printer nothing is printed, and the result carries only the message.
    if (job.printer.isEmpty()) return {0, {}, QStringLiteral("There is no default printer.")};
    return report::printReport(*this, job);
}
