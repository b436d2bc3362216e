/*
 * Lays out the COM Billable list over the combined-reports module's qCOMOut_ rows. A page header
 * carries the heading, four column captions and a rule at y 18. A detail band prints each row's
 * lab number, customer code, test type and date reported. Each caption uses the same x and width
 * as the field below it (0/30, 32/30, 64/20, 86/30), so moving a column means changing both.
 */
#include "reporting/templates/qrxCOM.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/labs/dmCombinedReports.h"

using namespace accounts;

TqrxCOM::TqrxCOM(TdmCombinedReports &reports, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &labs = *reports.qCOMOut_;
    ListSetup(*this, QStringLiteral("qrxCOM"), QStringLiteral("COM Billable"), labs);

    auto &head = addBand(report::BandType::PageHeader, 20);
    ListHeading(head, QStringLiteral("COM Labs ready to bill"));
    Caption(head, 0, 12, 30, QStringLiteral("LabNO"));
    Caption(head, 32, 12, 30, QStringLiteral("Customer Code"));
    Caption(head, 64, 12, 20, QStringLiteral("Test Type"));
    Caption(head, 86, 12, 30, QStringLiteral("Date Reported"));
    head.addLine(0, 18, Width, 18);

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 30, 5, labs, QStringLiteral("LabNo"));
    detail.addField(32, 0, 30, 5, labs, QStringLiteral("Customer_code"));
    detail.addField(64, 0, 20, 5, labs, QStringLiteral("TestType"));
    detail.addField(86, 0, 30, 5, labs, QStringLiteral("Date_reported"));
}
