/*
 * Lays out one invoice per row of Query_Invoice, with a lab line per Query_LabLines row, a total,
 * footer lines, and a page header and footer. QR_Invoice3BeforePrint saves the selections of the
 * five detail queries and reads the footer settings. DetailBand1BeforePrint then points the lab
 * lines and the address at the current invoice, and QRSubDetail1BeforePrint points the chemistry
 * and water queries at each lab. invoicePending_ and PHeaderPage are shared by the heading, its
 * zero-height child and the page header; they keep the continuation header off an invoice's first
 * page and number its later pages. closeDetails puts the saved selections back after the print, or
 * as soon as a heading or lab handler throws.
 */
#include "reporting/templates/QR_Invoice3.h"

#include "core/ktUtil.h"
#include "platform/report/Document.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/dmCust.h"

TQR_Invoice3 *QR_Invoice3 = nullptr;

const QString TQR_Invoice3::SettingFooter = QStringLiteral("FooterInvoice");
const QString TQR_Invoice3::SettingFooterRoute = QStringLiteral("FooterInvoiceRoute");

namespace {

using accounts::Width;
constexpr double LineHeight = 5;

// Gives an empty string when the dataset is closed, has no rows, or has no field of that name;
// otherwise it gives the field of the current row.
QString text(const data::Dataset &ds, const char *field)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

// Re-opens a follower on a value of its parameter.
void reopenOn(data::QueryDataset &q, const QString &param, const QVariant &value)
{
    // Closing first makes the new parameter value take effect when the query opens again.
    q.close();
    q.setParam(param, value);
    q.open();
}

void restoreParams(data::QueryDataset &q, const data::Params &saved)
{
    // The query is left closed, and all parameters are cleared before the saved ones are set, so a
    // parameter added during the layout does not linger.
    q.close();
    q.clearParams();
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) q.setParam(it.key(), it.value());
}

void columnCaptions(report::Band &band, double y)
{
    // Shared by the continuation header (y 15) and the heading (y 62); the rule sits LineHeight +
    // 0.5 below the captions, at 20.5 in the 22-high header and at 67.5 in the 72-high heading.
    accounts::Caption(band, 0, y, 28, QStringLiteral("Lab #"));
    accounts::Caption(band, 30, y, 50, QStringLiteral("Location"));
    accounts::Caption(band, 85, y, 70, QStringLiteral("Test Performed"));
    accounts::Caption(band, 160, y, Width - 160, QStringLiteral("Price"), true);
    band.addLine(0, y + LineHeight + 0.5, Width, y + LineHeight + 0.5);
}

}  // namespace

TQR_Invoice3::TQR_Invoice3(TDMAcctAr &accounts, QObject *parent) : TReportTemplate(parent), acct_(accounts)
{
    setObjectName(QStringLiteral("QR_Invoice3"));
    title = QStringLiteral("Invoice");
    pageSize = QPageSize(QPageSize::Letter);
    orientation = QPageLayout::Portrait;
    // Query_Invoice drives the detail band, and with printIfEmpty false an empty selection prints
    // nothing.
    dataset = acct_.Query_Invoice;
    printIfEmpty = false;
    const QFont bold = accounts::Bold(font);
    data::QueryDataset &inv = *acct_.Query_Invoice;
    data::QueryDataset &addr = *acct_.Query_AddressR;
    data::QueryDataset &lines = *acct_.Query_LabLines;

    // Continuation pages of an invoice.
    PageHeaderBand1 = &addBand(report::BandType::PageHeader, 22);
    addLogo(*PageHeaderBand1, 0, 0, 12, 12);
    PageHeaderBand1->addLabel(16, 2, 28, 6, QStringLiteral("INVOICE # :")).font = bold;
    PageHeaderBand1->addField(44, 2, 30, 6, inv, QStringLiteral("Invoice_No")).font = bold;
    PageHeaderBand1->addLabel(76, 2, 20, 6, QStringLiteral("(Cont)"));
    PageHeaderBand1->addField(100, 2, 40, 6, inv, QStringLiteral("Customer_code"));
    QRLabel_Page = &PageHeaderBand1->addLabel(150, 2, Width - 150, 6, QString());
    QRLabel_Page->alignment = accounts::Right;
    columnCaptions(*PageHeaderBand1, 15);
    // A beforePrint handler that returns false leaves its band off the page; this is how the
    // header hides itself on an invoice's first page.
    PageHeaderBand1->beforePrint = [this](report::Band &b) { return PageHeaderBand1BeforePrint(b); };

    // One per invoice: the heading.
    DetailBand1 = &addBand(report::BandType::Detail, 72);
    // Each invoice starts on a page of its own.
    DetailBand1->forceNewPage = true;
    addLogo(*DetailBand1, 0, 0, 22, 22);
    DetailBand1->addComputed(26, 0, 100, 6, [] { return OwnerBusName(); }).font = bold;
    QRMemoAddress = &DetailBand1->addMemo(26, 6, 100, 16);
    auto &caption = DetailBand1->addLabel(140, 0, Width - 140, 10, QStringLiteral("INVOICE"));
    caption.font = bold;
    caption.font.setPointSize(18);
    caption.alignment = accounts::Right;
    DetailBand1->addLabel(0, 30, 12, LineHeight, QStringLiteral("TO:")).font = bold;
    DetailBand1->addField(14, 30, 100, LineHeight, addr, QStringLiteral("Name")).font = bold;
    DetailBand1->addField(14, 35, 100, LineHeight, addr, QStringLiteral("add"));
    DetailBand1->addField(14, 40, 100, LineHeight, addr, QStringLiteral("CityStZip"));
    DetailBand1->addField(125, 30, Width - 125, LineHeight, inv, QStringLiteral("Customer_code")).font = bold;
    DetailBand1->addLabel(125, 36, 32, LineHeight, QStringLiteral("Invoice #"));
    DetailBand1->addField(158, 36, Width - 158, LineHeight, inv, QStringLiteral("Invoice_No"));
    DetailBand1->addLabel(125, 41, 32, LineHeight, QStringLiteral("Invoice Date:"));
    DetailBand1->addField(158, 41, Width - 158, LineHeight, inv, QStringLiteral("Date_Run"));
    lblCustomerPO = &DetailBand1->addLabel(125, 46, 32, LineHeight, QStringLiteral("Customer PO #"));
    qrdbCustomerPO = &DetailBand1->addComputed(158, 46, Width - 158, LineHeight, [this] {
        // Reads row 0 of the lab lines, not the current row, so the invoice shows the first lab's
        // PO; the value is empty when the lab lines are closed or empty.
        const data::Dataset &l = *acct_.Query_LabLines;
        if (!l.active() || l.isEmpty()) return QString();
        return l.valueAt(0, l.fieldByName(QStringLiteral("PO")).index()).toString();
    });
    columnCaptions(*DetailBand1, 62);
    // The wrapper restores the detail queries if the handler throws, as it does when the invoice
    // has no address.
    DetailBand1->beforePrint = [this](report::Band &b) { return restoringOnFailure([&] { return DetailBand1BeforePrint(b); }); };
    // Runs once the heading is placed: the page now belongs to this invoice.
    DetailBand1->addChild(0).beforePrint = [this](report::Band &) {
        invoicePending_ = false;
        pageCustomer_ = text(*acct_.Query_Invoice, "Customer_code");
        // Returning false keeps the zero-height child off the page; it serves only as a hook that
        // fires after the heading.
        return false;
    };

    // One per lab.
    QRSubDetail1 = &addSubDetail(lines, LineHeight);
    QRSubDetail1->addField(0, 0, 28, LineHeight, lines, QStringLiteral("LabNo"));
    QRSubDetail1->addField(30, 0, 53, LineHeight, lines, QStringLiteral("Location"));
    qrlTestPerformed = &QRSubDetail1->addLabel(85, 0, 73, LineHeight, QString());
    QRDBText_Price = &QRSubDetail1->addField(160, 0, Width - 160, LineHeight, lines, QStringLiteral("Total_due"),
                                              QStringLiteral("#,##0.00"));
    QRDBText_Price->alignment = accounts::Right;
    // Wrapped like the heading handler, because reopening the chemistry and water queries can
    // throw in the middle of the layout.
    QRSubDetail1->beforePrint = [this](report::Band &b) { return restoringOnFailure([&] { return QRSubDetail1BeforePrint(b); }); };

    GroupFooterBand1 = &addSubDetailFooter(*QRSubDetail1, 10);
    QRSubDetail1->printIfEmpty = true;  // an invoice without labs still shows its total
    GroupFooterBand1->addLine(120, 1, Width, 1);
    GroupFooterBand1->addLabel(120, 3, 40, 6, QStringLiteral("Total Due")).font = bold;
    auto &total = GroupFooterBand1->addField(160, 3, Width - 160, 6, inv, QStringLiteral("Total"), QStringLiteral("#,##0.00"));
    total.font = bold;
    total.alignment = accounts::Right;

    // The footer lines, ruled above and below, after each invoice's total.
    SummaryBand1 = &GroupFooterBand1->addChild(12);
    SummaryBand1->addLine(0, 2, Width, 2);
    qrMemoInvoiceFooter = &SummaryBand1->addMemo(0, 4, Width, LineHeight);
    footerRuleBelow_ = &SummaryBand1->addLine(0, 10, Width, 10);
    SummaryBand1->beforePrint = [this](report::Band &) {
        // With no footer text the whole band is left out, its rules included.
        if (qrMemoInvoiceFooter->text.isEmpty()) return false;
        const double h = std::max(LineHeight, report::measureText(qrMemoInvoiceFooter->text, qrMemoInvoiceFooter->font,
                                                                   qrMemoInvoiceFooter->width, true)
                                                  .height());
        // The lower rule follows the wrapped text: a memo measuring 12 puts it at 4 + 12 + 1 = 17,
        // while a single line keeps h at LineHeight and leaves the rule at 10, where it was first
        // placed.
        footerRuleBelow_->y = 4 + h + 1;
        return true;
    };

    PageFooterBand1 = &addBand(report::BandType::PageFooter, 7);
    PageFooterBand1->addLine(0, 0.5, Width, 0.5);
    // pageCustomer_ is set by the heading's child, so each page shows the customer whose heading
    // was placed last.
    PageFooterBand1->addComputed(0, 1.5, 60, LineHeight, [this] { return pageCustomer_; });
    PageFooterBand1->addComputed(70, 1.5, Width - 70, LineHeight, [] { return PrintCtrlDocIdent(); }).font = bold;

    beforePrint = [this](report::Report &) { QR_Invoice3BeforePrint(); };
    afterPrint = [this](report::Report &) { QR_Invoice3AfterPrint(); };
}

TQR_Invoice3::~TQR_Invoice3()
{
    // Clears the global only while it still points here, so destroying another instance leaves it
    // alone.
    if (QR_Invoice3 == this) QR_Invoice3 = nullptr;
}

void TQR_Invoice3::QR_Invoice3BeforePrint()
{
    // All five detail queries must be active before their selections are saved.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(acct_.Query_LabLines), static_cast<data::Dataset *>(acct_.Query_CustomerR),
                              static_cast<data::Dataset *>(acct_.Query_H2o), static_cast<data::Dataset *>(acct_.Query_Chem),
                              static_cast<data::Dataset *>(acct_.Query_AddressR)})
        ktuCheckActive(*ds);
    savedLines_ = acct_.Query_LabLines->params();
    savedChem_ = acct_.Query_Chem->params();
    savedH2o_ = acct_.Query_H2o->params();
    // The customer and address queries save their SQL as well as their parameters, because
    // AddressControlSync changes their selection; the other three queries change only parameters.
    savedCustomer_ = {acct_.Query_CustomerR->sql(), acct_.Query_CustomerR->params()};
    savedAddress_ = {acct_.Query_AddressR->sql(), acct_.Query_AddressR->params()};
    QRMemoAddress->text = OwnerAddressText();
    // The footer settings are read once per print, not once per invoice.
    footer_ = accounts::ListSetting(SettingFooter);
    footerRoute_ = accounts::ListSetting(SettingFooterRoute);
    PHeaderPage = 0;
    invoicePending_ = false;
    pageCustomer_.clear();
}

bool TQR_Invoice3::DetailBand1BeforePrint(report::Band &)
{
    // The forced new page that follows sees invoicePending_ and keeps the continuation header off;
    // the heading's child clears the flag.
    PHeaderPage = 1;
    invoicePending_ = true;
    data::QueryDataset &inv = *acct_.Query_Invoice;
    const QString customer = text(inv, "Customer_code");
    const QString number = text(inv, "Invoice_No");

    // The lab lines are reopened on this invoice's number before anything reads them, including
    // the PO computation below.
    reopenOn(*acct_.Query_LabLines, TDMAcctAr::ParamInvoiceNo, inv.fieldByName(QStringLiteral("Invoice_No")).value());

    // The address that receives the customer's invoices, and no other.
    acct_.AddressControlSync(customer);
    // AddressType, when set, overrides the control string; otherwise the string's third character
    // is used. For a control string "XYZ" the type is "Z", and a blank or missing third character
    // leaves the type empty.
    const QString invoiceType = AddressType.isEmpty() ? AddrControl.mid(2, 1).trimmed() : AddressType;
    data::QueryDataset &addr = *acct_.Query_AddressR;
    if (invoiceType.isEmpty())
        throw report::Error(QStringLiteral("Invoice %1 has no address: the address control of customer %2 names "
                                           "no address for invoices.")
                                .arg(number, customer));
    // The current address row is accepted when its Atype already matches; only otherwise is locate
    // tried, which moves to a matching row. An empty address set fails at once.
    if (addr.isEmpty() || (text(addr, "Atype") != invoiceType && !addr.locate(QStringLiteral("Atype"), invoiceType)))
        throw report::Error(QStringLiteral("Invoice %1 has no address: customer %2 has no address of type \"%3\", "
                                           "which receives its invoices.")
                                .arg(number, customer, invoiceType));

    // The caption and the value are hidden together when the PO is blank or only spaces.
    const bool po = !qrdbCustomerPO->compute().trimmed().isEmpty();
    lblCustomerPO->visible = po;
    qrdbCustomerPO->visible = po;

    QStringList lines = footer_;
    // Route lines are added only when the route setting has lines and the customer is on a route.
    if (!footerRoute_.isEmpty() && acct_.isRouteCustomer(customer)) lines += footerRoute_;
    qrMemoInvoiceFooter->text = lines.join(QLatin1Char('\n'));
    return true;
}

bool TQR_Invoice3::PageHeaderBand1BeforePrint(report::Band &)
{
    // A page that an invoice's heading is about to open is the invoice's first.
    if (invoicePending_) {
        PHeaderPage = 1;
        return false;
    }
    // Trace: the heading sets PHeaderPage to 1 and its page's header returns false; the next
    // page's header counts to 2, shows "Page: 2" and prints. The header stays hidden whenever the
    // count is 1 or less.
    ++PHeaderPage;
    QRLabel_Page->text = QStringLiteral("Page: ") + QString::number(PHeaderPage);
    return PHeaderPage > 1;
}

bool TQR_Invoice3::QRSubDetail1BeforePrint(report::Band &)
{
    // The same lab number selects both result queries.
    const QVariant lab = acct_.Query_LabLines->fieldByName(QStringLiteral("LabNo")).value();
    reopenOn(*acct_.Query_Chem, TDMAcctAr::ParamLab, lab);
    reopenOn(*acct_.Query_H2o, TDMAcctAr::ParamLab, lab);
    const QString chem = text(*acct_.Query_Chem, "Test_desc");
    // Test_desc from Query_Chem's current row after the reopen is used when it is not empty;
    // otherwise the label falls back to Query_H2o's Type_of_sample, and it is empty when both are.
    qrlTestPerformed->text = chem.isEmpty() ? text(*acct_.Query_H2o, "Type_of_sample") : chem;
    return true;
}

void TQR_Invoice3::QR_Invoice3AfterPrint()
{
    // Progress is reported only when a receiver is set.
    if (OnProgress) OnProgress(text(*acct_.Query_Invoice, "Invoice_No") + QStringLiteral("ap"));
    closeDetails();
}

bool TQR_Invoice3::restoringOnFailure(const std::function<bool()> &handler)
{
    try {
        return handler();
    } catch (...) {
        // The layout ends here, without its after-print handler.
        try {
            // Errors raised while restoring are swallowed, so the rethrow below passes on the
            // handler's own exception.
            closeDetails();
        } catch (...) {
        }
        // A bare throw rethrows the original exception object, whatever its type.
        throw;
    }
}

void TQR_Invoice3::closeDetails()
{
    // Each query is left closed, holding the parameters saved in QR_Invoice3BeforePrint.
    restoreParams(*acct_.Query_LabLines, savedLines_);
    restoreParams(*acct_.Query_Chem, savedChem_);
    restoreParams(*acct_.Query_H2o, savedH2o_);
    // AddressControlSync put these two on one customer by a selection of its own.
    for (auto [q, saved] : {std::pair{acct_.Query_CustomerR, &savedCustomer_}, std::pair{acct_.Query_AddressR, &savedAddress_}}) {
        q->close();
        // The saved SQL is put back only when there was some; an empty saved text leaves the
        // current SQL in place.
        if (!saved->sql.isEmpty()) q->setSql(saved->sql);
        restoreParams(*q, saved->params);
    }
}
