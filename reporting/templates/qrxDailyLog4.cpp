/*
 * Builds the Daily Log list over the combined-reports module's Query_LabsByDateDaily rows. A group
 * with a zero-height header breaks wherever Date_received changes. Its footer prints, in bold, the
 * count of rows and the sums of Paid and Total_due for that run. Each detail row shows the invoice
 * number and payment, lab, customer, test type, test or chemistry description, total due, two
 * CC_OSHD values and the date reported. Before each row, DetailBand1BeforePrint passes the test
 * field and the description label to ChemDescRule with the current row.
 */
#include "reporting/templates/qrxDailyLog4.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/labs/dmCombinedReports.h"

TqrxDailyLog4 *qrxDailyLog4 = nullptr;

using namespace accounts;

TqrxDailyLog4::TqrxDailyLog4(TdmCombinedReports &reports, QObject *parent) : TReportTemplate(parent), reports_(reports)
{
    data::QueryDataset &labs = *reports_.Query_LabsByDateDaily;
    ListSetup(*this, QStringLiteral("qrxDailyLog4"), QStringLiteral("Daily Log"), labs);
    const QFont bold = Bold(font);

    auto &titleBand = addBand(report::BandType::Title, 14);
    ListHeading(titleBand, QStringLiteral("Daily Log Report"));
    qrTitle1 = &titleBand.addLabel(0, 7, 100, 5, QString());
    qrTitle1->font = bold;

    addBand(report::BandType::PageHeader, 0);

    auto &columns = addBand(report::BandType::ColumnHeader, 7);
    Caption(columns, 0, 0, 30, QStringLiteral("Inv#/Paid"));
    Caption(columns, 32, 0, 26, QStringLiteral("Lab No"));
    Caption(columns, 60, 0, 24, QStringLiteral("Customer Code"));
    Caption(columns, 86, 0, 40, QStringLiteral("Test Type/Desc"));
    Caption(columns, 126, 0, 20, QStringLiteral("Total Due"), true);
    Caption(columns, 148, 0, 31, QStringLiteral("Lab/Cust CC_OSHD"));
    Caption(columns, 180, 0, Width - 180, QStringLiteral("Date Rep"));
    columns.addLine(0, 6, Width, 6);

    // A group ends where the date received changes from one row to the next.
    auto &group = addGroupHeader(0, [&labs] { return labs.fieldByName(QStringLiteral("Date_received")).value(); });
    auto &footer = addGroupFooter(group, 8);
    footer.addLine(0, 0.5, Width, 0.5);
    footer.addLabel(32, 1.5, 48, 5, QStringLiteral("Count of Labs for this Date")).font = bold;
    footer.addCount(80, 1.5, 12, 5, labs).font = bold;
    // Both sums are right-aligned so they end where their detail columns end. Paid runs 0+30=30,
    // matching the field at 14+16. Total_due runs 106+40=146, matching 126+20.
    for (auto [x, w, field] : {std::tuple{0.0, 30.0, "Paid"}, std::tuple{106.0, 40.0, "Total_due"}}) {
        auto &sum = footer.addSum(x, 1.5, w, 5, labs, QString::fromLatin1(field), QStringLiteral("#,###.00"));
        sum.alignment = Right;
        sum.font = bold;
    }

    auto &detail = addBand(report::BandType::Detail, 5);
    // A lab without an invoice (none, or 0) shows no number.
    detail.addComputed(0, 0, 14, 5, [&labs] {
        const data::Field &f = labs.fieldByName(QStringLiteral("Invoice_no"));
        // An invoice number of 0 and a null both print as blank; any other value prints as its
        // string.
        return f.isNull() || f.asLargeInt() == 0 ? QString() : f.asString();
    });
    detail.addField(14, 0, 16, 5, labs, QStringLiteral("Paid"), QStringLiteral("#,###.00;;")).alignment = Right;
    detail.addField(32, 0, 26, 5, labs, QStringLiteral("LabNo"));
    detail.addField(60, 0, 24, 5, labs, QStringLiteral("Customer_code"));
    detail.addField(86, 0, 5, 5, labs, QStringLiteral("TestType"));
    // qrdbTest and qrlChemDesc occupy the same rectangle (92, 0, 34 by 5). Which of them shows for
    // a row is left to ChemDescRule.
    qrdbTest = &detail.addField(92, 0, 34, 5, labs, QStringLiteral("Test"));
    qrlChemDesc = &detail.addLabel(92, 0, 34, 5, QString());
    detail.addField(126, 0, 20, 5, labs, QStringLiteral("Total_due"), QStringLiteral("#,###.00")).alignment = Right;
    detail.addField(150, 0, 10, 5, labs, QStringLiteral("Cc_oshd"));
    detail.addField(162, 0, 12, 5, labs, QStringLiteral("CustCC_oshd"));
    detail.addField(180, 0, Width - 180, 5, labs, QStringLiteral("Date_reported"));
    // The band handler's boolean result comes from DetailBand1BeforePrint, which always returns
    // true, so every row prints.
    detail.beforePrint = [this](report::Band &b) { return DetailBand1BeforePrint(b); };
}

TqrxDailyLog4::~TqrxDailyLog4()
{
    if (qrxDailyLog4 == this) qrxDailyLog4 = nullptr;
}

bool TqrxDailyLog4::DetailBand1BeforePrint(report::Band &)
{
    // Works on the row Query_LabsByDateDaily is positioned at when the band is about to print, so
    // it must run per row and not once per report.
    ChemDescRule(*reports_.Query_LabsByDateDaily, reports_, *qrdbTest, *qrlChemDesc);
    return true;
}
