/*
 * Builds the Not Reported list over the combined-reports module's qNotReported_ rows. It has a
 * title band with a heading and the qrTitle2 label, a zero-height page header, and column captions
 * with a rule. Each lab gets a detail line with its lab number, date received, customer code, test
 * type and test. The test column holds a field and a label in one place, and
 * DetailBand1BeforePrint passes both to ChemDescRule for every row.
 */
#include "reporting/templates/qrxNotReported.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/labs/dmCombinedReports.h"

TqrxNotReported *qrxNotReported = nullptr;

using namespace accounts;

TqrxNotReported::TqrxNotReported(TdmCombinedReports &reports, QObject *parent)
    : TReportTemplate(parent), reports_(reports)
{
    data::QueryDataset &labs = *reports_.qNotReported_;
    ListSetup(*this, QStringLiteral("qrxNotReported"), QStringLiteral("Not Reported"), labs);

    auto &titleBand = addBand(report::BandType::Title, 14);
    ListHeading(titleBand, QStringLiteral("Daily Log Report"));
    // Created with empty text; the constructor sets only its position.
    qrTitle2 = &titleBand.addLabel(0, 7, 100, 5, QString());

    addBand(report::BandType::PageHeader, 0);

    auto &columns = addBand(report::BandType::ColumnHeader, 7);
    Caption(columns, 0, 0, 30, QStringLiteral("LabNo"));
    Caption(columns, 32, 0, 24, QStringLiteral("Rec'd Date"));
    Caption(columns, 58, 0, 28, QStringLiteral("Customer Code"));
    Caption(columns, 88, 0, 18, QStringLiteral("Test Type"));
    Caption(columns, 108, 0, 60, QStringLiteral("Test"));
    columns.addLine(0, 6, Width, 6);

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 30, 5, labs, QStringLiteral("LabNo"));
    detail.addField(32, 0, 24, 5, labs, QStringLiteral("Date_received"));
    detail.addField(58, 0, 28, 5, labs, QStringLiteral("Customer_code"));
    detail.addField(88, 0, 18, 5, labs, QStringLiteral("TestType"));
    // Shares its rectangle (108, 0, 70 by 5) with qrlChemDesc below. The caption above is only 60
    // wide, but the test column runs to 178.
    qrdbTest = &detail.addField(108, 0, 70, 5, labs, QStringLiteral("Test"));
    qrlChemDesc = &detail.addLabel(108, 0, 70, 5, QString());
    detail.beforePrint = [this](report::Band &b) { return DetailBand1BeforePrint(b); };
}

TqrxNotReported::~TqrxNotReported()
{
    if (qrxNotReported == this) qrxNotReported = nullptr;
}

bool TqrxNotReported::DetailBand1BeforePrint(report::Band &)
{
    // Runs against the current qNotReported_ row. Returning true keeps every row in the printout.
    ChemDescRule(*reports_.qNotReported_, reports_, *qrdbTest, *qrlChemDesc);
    return true;
}
