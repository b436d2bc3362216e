/*
 * Lays out the Invoice Summary over DMAcctAr's Query_Invoice: a page header with the list heading,
 * page number, an empty spec label and the column captions, one detail row per invoice, and a
 * summary band with bold sums of Total and Balance. The captions, detail fields and sums share
 * each column's x and width, so moving a column means changing it in every band.
 */
#include "reporting/templates/QRInvoiceSum.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"

using namespace accounts;

TQRInvoiceSum::TQRInvoiceSum(TDMAcctAr &accounts, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &inv = *accounts.Query_Invoice;
    ListSetup(*this, QStringLiteral("QRInvoiceSum"), QStringLiteral("Invoice Summary"), inv);

    auto &head = addBand(report::BandType::PageHeader, 20);
    ListHeading(head, QStringLiteral("Invoice Summary"));
    head.addLabel(165, 0, 12, 5, QStringLiteral("Page"));
    // The page number fills the width from 177 mm to the right edge.
    head.addPageNumber(177, 0, Width - 177, 5);
    QRLabel_Spec = &head.addLabel(0, 7, 100, 5, QString());
    Caption(head, 0, 13, 28, QStringLiteral("Customer Code"));
    Caption(head, 30, 13, 24, QStringLiteral("Invoice No"));
    Caption(head, 56, 13, 26, QStringLiteral("Invoice Date"));
    Caption(head, 84, 13, 32, QStringLiteral("Invoice Total"), true);
    Caption(head, 118, 13, 30, QStringLiteral("Balance"), true);
    Caption(head, 154, 13, 30, QStringLiteral("Date Paid"));
    head.addLine(0, 19, Width, 19);

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 28, 5, inv, QStringLiteral("Customer_code"));
    detail.addField(30, 0, 24, 5, inv, QStringLiteral("Invoice_No"));
    detail.addField(56, 0, 26, 5, inv, QStringLiteral("Date_Run"));
    detail.addField(84, 0, 32, 5, inv, QStringLiteral("Total"), QStringLiteral("#,##0.00")).alignment = Right;
    detail.addField(118, 0, 30, 5, inv, QStringLiteral("Balance"), QStringLiteral("#,##0.00")).alignment = Right;
    detail.addField(154, 0, 30, 5, inv, QStringLiteral("Date_Paid"));

    auto &summary = addBand(report::BandType::Summary, 8);
    summary.addLine(84, 0.5, 148, 0.5);
    // Each sum reuses its detail column's x and width, so the rule above spans 84 to 148 mm:
    // Total's 84 to 116 and Balance's 118 to 148.
    for (auto [x, w, field] : {std::tuple{84.0, 32.0, "Total"}, std::tuple{118.0, 30.0, "Balance"}}) {
        auto &sum = summary.addSum(x, 1.5, w, 5, inv, QString::fromLatin1(field), QStringLiteral("$#,###.00"));
        sum.alignment = Right;
        sum.font = Bold(font);
    }
}
