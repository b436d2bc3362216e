/*
 * Lays out customer statements over the accounts module's Query_Invoice rows. A group header on
 * Customer_code forces a new page. It prints the letterhead, the statement date, the customer's
 * address from the customer module's Query_Address, and the column captions. Detail rows list the
 * date, invoice number and balance, and the group footer sums balance as TOTAL DUE.
 * QRGroup1BeforePrint fills the owner address and moves the customer module onto the row's
 * customer before the address prints; it throws report::Error when that fails. The report-level
 * beforePrint sizes the page footer to the footer text.
 */
#include "reporting/templates/qrxStatement.h"

#include "platform/report/Document.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/dmCust.h"

#include <algorithm>

TqrxStatement *qrxStatement = nullptr;

namespace {

using accounts::Width;
// The height of one text line, in the same units as the positions. It is also the smallest height
// the footer memo may take.
constexpr double LineHeight = 5;
// Columns: date, invoice number, amount; the customer code at the right.
constexpr double XDate = 0, XInvoice = 40, XAmount = 90, WAmount = 30, XCode = 150;

}  // namespace

TqrxStatement::TqrxStatement(TDMAcctAr &accounts, TdmCust &customers, QObject *parent)
    : TReportTemplate(parent), acct_(accounts), cust_(customers)
{
    data::QueryDataset &inv = *acct_.Query_Invoice;
    accounts::ListSetup(*this, QStringLiteral("qrxStatement"), QStringLiteral("Statement"), inv);
    font.setPointSize(10);
    // Without rows there is nothing to address, so an empty query prints no pages.
    printIfEmpty = false;
    const QFont bold = accounts::Bold(font);
    data::QueryDataset &addr = *cust_.Query_Address;

    // 76 high, enough for everything placed down to the caption rule at 72. forceNewPage starts
    // each customer on its own page.
    QRGroup1 = &addGroupHeader(76, [&inv] { return inv.fieldByName(QStringLiteral("Customer_code")).value(); });
    QRGroup1->forceNewPage = true;
    addLogo(*QRGroup1, 0, 0, 22, 22);
    QRGroup1->addComputed(26, 0, 100, 6, [] { return OwnerBusName(); }).font = bold;
    QRMemoAddress = &QRGroup1->addMemo(26, 6, 100, 16);
    auto &caption = QRGroup1->addLabel(130, 0, Width - 130, 10, QStringLiteral("STATEMENT"));
    caption.font = bold;
    caption.font.setPointSize(18);
    caption.alignment = accounts::Right;
    QRGroup1->addLabel(130, 13, 35, LineHeight, QStringLiteral("Statement Date"));
    qrlStatementDate = &QRGroup1->addLabel(165, 13, Width - 165, LineHeight, QString());
    qrlStatementDate->alignment = accounts::Right;
    QRGroup1->addLabel(0, 30, 12, LineHeight, QStringLiteral("TO:")).font = bold;
    QRGroup1->addField(14, 30, 110, LineHeight, addr, QStringLiteral("Name")).font = bold;
    QRGroup1->addField(14, 35, 110, LineHeight, addr, QStringLiteral("add"));
    QRGroup1->addField(14, 40, 110, LineHeight, addr, QStringLiteral("CityStZip"));
    auto &code = QRGroup1->addField(130, 30, Width - 130, LineHeight, inv, QStringLiteral("Customer_code"));
    code.font = bold;
    code.alignment = accounts::Right;
    auto &due = QRGroup1->addLabel(0, 54, 100, 6, QStringLiteral("Outstanding Invoices Due"));
    due.font = bold;
    due.font.setPointSize(12);
    accounts::Caption(*QRGroup1, XDate, 66, 35, QStringLiteral("Date"));
    accounts::Caption(*QRGroup1, XInvoice, 66, 45, QStringLiteral("Invoice Number"));
    accounts::Caption(*QRGroup1, XAmount, 66, WAmount, QStringLiteral("Amount"), true);
    // The rule runs from 0 to XAmount + WAmount = 120, under the date, invoice and amount captions
    // only.
    QRGroup1->addLine(0, 72, XAmount + WAmount, 72);
    QRGroup1->beforePrint = [this](report::Band &b) { return QRGroup1BeforePrint(b); };

    auto &detail = addBand(report::BandType::Detail, LineHeight);
    detail.addField(XDate, 0, 35, LineHeight, inv, QStringLiteral("Date_Run"));
    detail.addField(XInvoice, 0, 45, LineHeight, inv, QStringLiteral("Invoice_No"));
    // Balance is right-aligned in the 30-wide amount column (90 to 120), with thousands separators
    // and two decimals.
    detail.addField(XAmount, 0, WAmount, LineHeight, inv, QStringLiteral("Balance"), QStringLiteral(",0.00")).alignment =
        accounts::Right;
    detail.addField(XCode, 0, Width - XCode, LineHeight, inv, QStringLiteral("Customer_code")).alignment = accounts::Right;

    QRBand1 = &addGroupFooter(*QRGroup1, 10);
    QRBand1->addLine(XInvoice, 1, XAmount + WAmount, 1);
    QRBand1->addLabel(XInvoice, 3, 45, 6, QStringLiteral("TOTAL DUE")).font = bold;
    // resetAfterPrint zeroes the sum once the footer prints, so each customer's TOTAL DUE counts
    // only their own invoices.
    auto &total = QRBand1->addSum(XAmount, 3, WAmount, 6, inv, QStringLiteral("balance"), QStringLiteral("$,0.00"));
    total.font = bold;
    total.alignment = accounts::Right;
    total.resetAfterPrint = true;

    PageFooterBand1 = &addBand(report::BandType::PageFooter, 8);
    PageFooterBand1->addLine(0, 0.5, Width, 0.5);
    qrFooter_Memo = &PageFooterBand1->addMemo(0, 2, Width, LineHeight);

    // Runs before layout, once the caller has set qrFooter_Memo's text, so every page footer uses
    // the same height.
    beforePrint = [this](report::Report &) {
        // The footer keeps room for all its lines on every page.
        const double lines = qrFooter_Memo->text.isEmpty()
                                 ? LineHeight
                                 : report::measureText(qrFooter_Memo->text, qrFooter_Memo->font, Width, true).height();
        // An empty memo keeps one line. For wrapped text, a measured height of 15 gives a memo 15
        // high and a band 2 + 15 + 1 = 18 high.
        qrFooter_Memo->height = std::max(LineHeight, lines);
        PageFooterBand1->height = 2 + qrFooter_Memo->height + 1;
    };
}

TqrxStatement::~TqrxStatement()
{
    if (qrxStatement == this) qrxStatement = nullptr;
}

bool TqrxStatement::QRGroup1BeforePrint(report::Band &)
{
    // The letterhead address is refreshed at every customer group, not only once per report.
    QRMemoAddress->text = OwnerAddressText();
    // The group header prints at the first invoice row of a customer, so the current row holds
    // that customer's code.
    const QString customer = acct_.Query_Invoice->fieldByName(QStringLiteral("Customer_code")).asString();
    // A false result stops the whole layout with the message, so no statement prints under another
    // customer's address.
    if (!cust_.AddressControlCheck(customer))
        throw report::Error(QStringLiteral("The statement of customer %1 cannot be addressed while a customer is being "
                                           "edited. Save or cancel the customer window's changes, then print again.")
                                .arg(customer));
    return true;
}
