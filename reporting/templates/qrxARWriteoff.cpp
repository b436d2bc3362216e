/*
 * Builds the write-off list over DMAcctAr's Query_Temp1 rows. ListSetup names and titles the
 * report on those rows, and a zero-height group header starts a new group whenever customer_code
 * changes. Each row prints as one 5 mm line of six fields, ending with the check number in the
 * remaining Width past 175 mm.
 */
#include "reporting/templates/qrxARWriteoff.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"

TqrxARWriteoff *qrxARWriteoff = nullptr;

using namespace accounts;

TqrxARWriteoff::TqrxARWriteoff(TDMAcctAr &accounts, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &rows = *accounts.Query_Temp1;
    ListSetup(*this, QStringLiteral("qrxARWriteoff"), QStringLiteral("AR - Write Off Report"), rows);

    addBand(report::BandType::PageHeader, 0);
    addGroupHeader(0, [&rows] { return rows.fieldByName(QStringLiteral("customer_code")).value(); });

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 26, 5, rows, QStringLiteral("customer_code"));
    detail.addField(28, 0, 70, 5, rows, QStringLiteral("wsname"));
    detail.addField(100, 0, 24, 5, rows, QStringLiteral("date_run"));
    detail.addField(126, 0, 22, 5, rows, QStringLiteral("invoice_no"));
    // paid is right-aligned with the #,##0.00 pattern, so 1234.5 prints as 1,234.50.
    detail.addField(150, 0, 22, 5, rows, QStringLiteral("paid"), QStringLiteral("#,##0.00")).alignment = Right;
    detail.addField(175, 0, Width - 175, 5, rows, QStringLiteral("check_no"));
}

TqrxARWriteoff::~TqrxARWriteoff()
{
    // Clears the global only when it refers to this object, leaving any other instance's pointer
    // untouched.
    if (qrxARWriteoff == this) qrxARWriteoff = nullptr;
}
