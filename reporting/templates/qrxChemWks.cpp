/*
 * Lays out the chemistry worksheet over the lab module's Query_LabChem rows. The page header shows
 * fields of the current Query_Lab row, the customer name label QRLabel2 and ten wrapped column
 * titles. Each test row prints its description, units, limits, method, certification and detection
 * limit, next to empty frames for handwritten entries. The titles, cells and frames all take their
 * positions from one table of column x and width pairs. Before a print run, QuickRepBeforePrint
 * copies the name from the customer module's address source into QRLabel2.
 */
#include "reporting/templates/qrxChemWks.h"

#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

TqrxChemWks *qrxChemWks = nullptr;

namespace {

using Col = TLabReportTemplate::Column;
// The columns tile the page without gaps: each x is the previous x plus width (0+38=38, 38+20=58,
// up to 180+16=196). Widening one column means shifting every later one.
constexpr Col cAnalyte{0, 38}, cResults{38, 20}, cQual{58, 10}, cUnits{68, 15}, cLimit{83, 19}, cDate{102, 40},
    cTech{142, 13}, cMethod{155, 18}, cAcc{173, 7}, cDet{180, 16};

}  // namespace

TqrxChemWks::TqrxChemWks(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent) : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("qrxChemWks"));
    dataset = lab.Query_LabChem;
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &chem = *lab.Query_LabChem;
    const double W = ContentWidth();

    auto &head = addBand(report::BandType::PageHeader, 24);
    PageHeaderBand1 = &head;
    Value(head, 0, 0, 45, labs, QStringLiteral("LabNo"), true).font.setPointSize(12);
    Value(head, 50, 0, 80, labs, QStringLiteral("Location"));
    Value(head, 0, 7, 45, labs, QStringLiteral("Customer_code"));
    QRLabel2 = &Label(head, 50, 7, W - 50, true);
    // Titles of two words take two lines, down to the rule.
    auto columnTitle = [&](const Col &c, double y, const QString &text) {
        report::Text &t = ColumnTitle(head, c, y, text);
        t.wordWrap = true;
        // The title reaches down to the rule at 23.5. A title at y 18 gets 5 high, which fits one
        // line. A title at y 14 gets 9 high, which fits two lines ("Suggested Maximum", "Detection
        // Limits").
        t.height = 23 - y;
    };
    columnTitle(cAnalyte, 18, QStringLiteral("Analyte"));
    columnTitle(cResults, 18, QStringLiteral("Results"));
    columnTitle(cQual, 18, QStringLiteral("Qual"));
    columnTitle(cUnits, 18, QStringLiteral("Units"));
    columnTitle(cLimit, 14, QStringLiteral("Suggested Maximum"));
    columnTitle(cDate, 18, QStringLiteral("Analysis DTTM "));
    columnTitle(cTech, 18, QStringLiteral("Tech"));
    columnTitle(cMethod, 18, QStringLiteral("Method"));
    columnTitle(cAcc, 18, QStringLiteral("Acc"));
    columnTitle(cDet, 14, QStringLiteral("Detection Limits"));
    head.addLine(0, 23.5, W, 23.5);

    auto &detail = addBand(report::BandType::Detail, 9);
    DetailBand1 = &detail;
    // Each cell sits 2 down in the 9-high band, level with the frames, which start at 1 and are 7
    // high.
    auto cell = [&](const Col &c, const char *field) { Cell(detail, c, chem, QString::fromLatin1(field)).y = 2; };
    cell(cAnalyte, "Test_desc");
    cell(cUnits, "Units");
    cell(cLimit, "Limits");
    cell(cMethod, "Method");
    cell(cAcc, "Certified");
    cell(cDet, "Detlimit");
    // Boxes to write into.
    detail.addFrame(cResults.x, 1, cResults.w - 1, 7);
    detail.addFrame(cQual.x, 1, cQual.w - 1, 7);
    detail.addFrame(cTech.x, 1, cTech.w - 1, 7);
    Caption(detail, cDate.x, 2, QStringLiteral("DT"), true);
    // The date column splits into a DT caption, a box from 108 to 122, a TM caption at 123.5, and
    // a second box from 130 that is 11 wide. The second box ends at 141, one short of the Tech
    // column at 142.
    detail.addFrame(cDate.x + 6, 1, 14, 7);
    Caption(detail, cDate.x + 21.5, 2, QStringLiteral("TM"), true);
    detail.addFrame(cDate.x + 28, 1, cDate.w - 29, 7);

    // Hooked on the whole report, not on a band, so the customer name is read once per print run.
    beforePrint = [this](report::Report &) { QuickRepBeforePrint(); };
}

TqrxChemWks::~TqrxChemWks()
{
    if (qrxChemWks == this) qrxChemWks = nullptr;
}

void TqrxChemWks::QuickRepBeforePrint()
{
    // When the address source has no dataset, the label is blanked instead of dereferencing null.
    const data::Dataset *shown = Cust().DataSource_Address->dataset();
    QRLabel2->text = shown ? Text(*shown, QStringLiteral("Name")) : QString();
}
