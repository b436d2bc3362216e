/*
 * Builds the EOM Billable list over Query_LabsByDate: a page header with the title, the cut-off
 * label and the page number, a column header, a rule at each change of Customer_code, one detail
 * line per lab and an end marker. The before-print handler repoints DMAcctAr's Query_Chem and
 * Query_H2o at DataSource_BuildInv and reopens them for the print. The after-print handler closes
 * them and restores DataSource_LabLines. If the detail handler throws, it runs that restore itself
 * before passing the error on.
 */
#include "reporting/templates/QR_EOMBillable2.h"

#include "core/ktUtil.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/dmCombinedReports.h"

TQR_EOMBillable2 *QR_EOMBillable2 = nullptr;

using namespace accounts;

TQR_EOMBillable2::TQR_EOMBillable2(TDMAcctAr &accounts, TdmCombinedReports &reports, QObject *parent)
    : TReportTemplate(parent), acct_(accounts), reports_(reports)
{
    data::QueryDataset &labs = *reports_.Query_LabsByDate;
    ListSetup(*this, QStringLiteral("QR_EOMBillable2"), QStringLiteral("EOM Billable"), labs);

    auto &head = addBand(report::BandType::PageHeader, 14);
    ListHeading(head, QStringLiteral("EOM Billable"));
    lblEOMBillable2_HeaderInfo = &head.addLabel(0, 7, 100, 5, QString());
    head.addPageNumber(160, 0, Width - 160, 5, QStringLiteral("Page %1")).alignment = Right;

    auto &columns = addBand(report::BandType::ColumnHeader, 7);
    Caption(columns, 0, 0, 26, QStringLiteral("Customer Code"));
    Caption(columns, 28, 0, 28, QStringLiteral("Lab No"));
    Caption(columns, 58, 0, 55, QStringLiteral("Test Type/Desc"));
    Caption(columns, 115, 0, 22, QStringLiteral("Price"), true);
    Caption(columns, 140, 0, 16, QStringLiteral("Tech"));
    Caption(columns, 158, 0, 24, QStringLiteral("Date Reported"));
    columns.addLine(0, 6, Width, 6);

    // Groups by the raw Customer_code value, so the rule is drawn whenever the code differs from
    // the previous row's.
    auto &group = addGroupHeader(2, [&labs] { return labs.fieldByName(QStringLiteral("Customer_code")).value(); });
    group.addLine(0, 1, Width, 1);

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 26, 5, labs, QStringLiteral("Customer_code"));
    detail.addField(28, 0, 28, 5, labs, QStringLiteral("LabNo"));
    detail.addField(58, 0, 6, 5, labs, QStringLiteral("TestType"));
    // The sample-type field and the chemistry label share the same box, and ChemDescRule receives
    // both for every row.
    qrdbType_of_sample = &detail.addField(65, 0, 48, 5, labs, QStringLiteral("Type_of_sample"));
    qrlChemDesc = &detail.addLabel(65, 0, 48, 5, QString());
    // Printed right-aligned with thousands separators and two decimals, e.g. 1234.5 as "1,234.50".
    detail.addField(115, 0, 22, 5, labs, QStringLiteral("Total_due"), QStringLiteral("#,##0.00")).alignment = Right;
    detail.addField(140, 0, 16, 5, labs, QStringLiteral("Tech"));
    detail.addField(158, 0, 22, 5, labs, QStringLiteral("Date_reported"));
    detail.addField(182, 0, Width - 182, 5, labs, QStringLiteral("Billing_type"));
    detail.beforePrint = [this](report::Band &b) { return Band4DetailBandBeforePrint(b); };

    auto &summary = addBand(report::BandType::Summary, 10);
    summary.addLabel(0, 4, Width, 5, QStringLiteral("*** End of Report ***")).alignment = Qt::AlignHCenter | Qt::AlignTop;

    beforePrint = [this](report::Report &) { QR_EOMBillable2BeforePrint(); };
    afterPrint = [this](report::Report &) { QR_EOMBillable2AfterPrint(); };
}

TQR_EOMBillable2::~TQR_EOMBillable2()
{
    if (QR_EOMBillable2 == this) QR_EOMBillable2 = nullptr;
}

void TQR_EOMBillable2::QR_EOMBillable2BeforePrint()
{
    // Each query is closed before its master changes and then reopened, so it reads its rows under
    // DataSource_BuildInv.
    for (data::QueryDataset *q : {acct_.Query_Chem, acct_.Query_H2o}) {
        q->close();
        q->setMasterSource(acct_.DataSource_BuildInv);
        q->open();
    }
}

void TQR_EOMBillable2::QR_EOMBillable2AfterPrint()
{
    // The queries are left closed; only their master is restored.
    for (data::QueryDataset *q : {acct_.Query_Chem, acct_.Query_H2o}) {
        q->close();
        q->setMasterSource(acct_.DataSource_LabLines);
    }
}

bool TQR_EOMBillable2::Band4DetailBandBeforePrint(report::Band &)
{
    try {
        ChemDescRule(*reports_.Query_LabsByDate, reports_, *qrdbType_of_sample, *qrlChemDesc);
    } catch (...) {
        // Rethrowing after the restore passes the original error on to whoever started the print.
        QR_EOMBillable2AfterPrint();  // the layout ends here, without its after-print handler
        throw;
    }
    return true;
}
