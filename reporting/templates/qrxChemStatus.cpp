/*
 * Builds the "To be Completed" chem status list from the combined-reports module's q3_ rows. A
 * title band holds the heading and a bold 11-point label. A column header has two captions and a
 * rule. Each row gets one detail line with its lab number and water system name. A footer prints a
 * centred "Page %1 of %2". The global qrxChemStatus points at the program's instance.
 */
#include "reporting/templates/qrxChemStatus.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/labs/dmCombinedReports.h"

TqrxChemStatus *qrxChemStatus = nullptr;

using namespace accounts;

TqrxChemStatus::TqrxChemStatus(TdmCombinedReports &reports, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &rows = *reports.q3_;
    ListSetup(*this, QStringLiteral("qrxChemStatus"), QStringLiteral("Chem Status"), rows);

    auto &titleBand = addBand(report::BandType::Title, 16);
    ListHeading(titleBand, QStringLiteral("To be Completed"));
    // Starts with empty text; nothing in this file fills it, so the title line stays blank unless
    // the text is set before printing.
    QRLabelTitle = &titleBand.addLabel(0, 8, 90, 6, QString());
    QRLabelTitle->font = Bold(font);
    QRLabelTitle->font.setPointSize(11);

    auto &columns = addBand(report::BandType::ColumnHeader, 7);
    Caption(columns, 0, 0, 35, QStringLiteral("Lab No"));
    Caption(columns, 40, 0, 120, QStringLiteral("Water System"));
    columns.addLine(0, 6, Width, 6);

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 35, 5, rows, QStringLiteral("LabNo"));
    detail.addField(40, 0, 120, 5, rows, QStringLiteral("WSName"));

    auto &foot = addBand(report::BandType::PageFooter, 6);
    foot.addPageNumber(0, 0, Width, 5, QStringLiteral("Page %1 of %2")).alignment = Qt::AlignHCenter | Qt::AlignTop;
}

TqrxChemStatus::~TqrxChemStatus()
{
    // Clears the global only when it names this object, so destroying a second instance leaves the
    // program's pointer alone.
    if (qrxChemStatus == this) qrxChemStatus = nullptr;
}
