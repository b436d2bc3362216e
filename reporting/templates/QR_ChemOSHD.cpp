/*
 * Builds the second ChemHD layout in code. A fixed page header repeats the addressee, the water
 * system and the sample identification on every page. A zero-height detail band exists only to run
 * the handler that fills the source labels. A group header that never prints carries three
 * children: the case narrative, a hidden "Chemicals" caption and the column titles. After them
 * come the per-test rows, the lab's footer memo and a page footer whose spacer prints only while
 * that memo has text.
 */
#include "reporting/templates/QR_ChemOSHD.h"

#include "platform/data/Hundredths.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

TQR_ChemOSHD *QR_ChemOSHD = nullptr;

namespace {

using Col = TLabReportTemplate::Column;
// The columns adjoin (0, 46, 58, 75, 88, 104, 131, 149, 163, 177) and end at 196; results use two
// cells and the analysis date and time use two more.
constexpr Col cAnalyte{0, 46}, cCode{46, 12}, cMcl{58, 17}, cResult{75, 13}, cResult2{88, 16}, cMethod{104, 27},
    cDate{131, 18}, cTime{149, 14}, cTech{163, 14}, cLabId{177, 19};

}  // namespace

TQR_ChemOSHD::TQR_ChemOSHD(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent)
    : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("QR_ChemOSHD"));
    title = QStringLiteral("ChemHD");
    HelpKeyword = QString::fromLatin1(kUtilizesPagination);
    dataset = lab.Query_Lab;
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &chem = *lab.Query_LabChem;
    data::Dataset &customer = *cust.Query_Customer;
    const double W = ContentWidth();
    const double L = LineMm;

    // ---- page header: the laboratory, the addressee, the sample ---------------------------
    auto &head = addBand(report::BandType::PageHeader, 82);
    Band1PageHeader = &head;
    MemoAddressHeader = &Letterhead(head, true);
    head.addLine(0, 23, W, 23);

    // The addressee occupies the left 110 units from y 25, and the contact label sits three lines
    // below it; the water-system items fill the right side on the first three of those lines.
    Addressee(head, 0, 25, 110, L, false);
    QRLabel_Contact = &Label(head, 0, 25 + 3 * L, 110);
    Caption(head, 118, 25, QStringLiteral("PWS ID#:"));
    Value(head, 142, 25, W - 142, customer, QStringLiteral("ID"), true);
    Caption(head, 118, 25 + L, QStringLiteral("Source ID:"));
    qrlSourceID = &Label(head, 142, 25 + L, W - 142);
    Caption(head, 118, 25 + 2 * L, QStringLiteral("Source Name:"));
    qrlSourceName = &Label(head, 142, 25 + 2 * L, W - 142);

    // The frame spans y 46 to 80, inside the 82-high header.
    head.addFrame(0, 46, W, 34);
    Caption(head, 2, 47, QStringLiteral("Sample Identification"), true);
    head.addLine(0, 52.5, W, 52.5);
    // The returned value element is not kept by any call below.
    auto item = [&](double x, double y, const QString &caption, double vx, const QString &field) {
        Caption(head, x, y, caption);
        return &Value(head, vx, y, 60, labs, field);
    };
    item(2, 54, QStringLiteral("Sampled at:"), 32, QStringLiteral("Location"));
    item(2, 54 + L, QStringLiteral("Sampled by:"), 32, QStringLiteral("Col_by"));
    item(2, 54 + 2 * L, QStringLiteral("Date Collected:"), 32, QStringLiteral("Date_collected"));
    item(2, 54 + 3 * L, QStringLiteral("Time Collected:"), 32, QStringLiteral("Time_Collected"));
    item(2, 54 + 4 * L, QStringLiteral("Date Received:"), 32, QStringLiteral("Date_received"));
    Caption(head, 100, 54, QStringLiteral("Sample Composition:"));
    // The composition memo starts one line below its caption, and the lab number shares the last
    // row (54+4L) with Date Received.
    QRLbBaseC = &head.addMemo(100, 54 + L, W - 102, L);
    Caption(head, 100, 54 + 4 * L, QStringLiteral("Lab Sample ID#:"), true);
    Value(head, 132, 54 + 4 * L, W - 134, labs, QStringLiteral("LabNo"), true);

    // ---- detail: fills the source labels -----------------------------------------------------
    Band2Detail = &addBand(report::BandType::Detail, 0);

    // ---- group band (never printed) with the narrative and the column titles ----------------
    auto &group = addGroupHeader(8, [&chem] {
        if (!chem.active() || chem.isEmpty()) return QVariant(qint64(0));
        return QVariant(chem.fieldByName(QStringLiteral("Test_Order")).asHundredths().raw() / 100000);
    });
    Band3QRGroup = &group;
    // Makes the group come again on each new page the rows continue on, bringing its title child
    // with it; Band3QRGroupBeforePrint still refuses the group band itself.
    group.reprintOnNewPage = true;
    Caption(group, 0, 1, QStringLiteral("Lab Sample ID# (cont):"));
    Value(group, 40, 1, 40, labs, QStringLiteral("LabNo"));
    Caption(group, 85, 1, QStringLiteral("Water System Name/PWS ID#"));
    // The water-system name is read from AddressRows() when the element prints, not bound to a
    // dataset field.
    group.addComputed(135, 1, 30, L, [this] { return Text(AddressRows(), QStringLiteral("Name")); });
    Value(group, 165, 1, 20, customer, QStringLiteral("ID"));
    Caption(group, 0, 1 + L, QStringLiteral("Page"));
    group.addPageNumber(10, 1 + L, 8, L, QStringLiteral("%1"));
    qrlTotalPages = &addTotalPages(group, 18, 1 + L, 16, L);

    auto &narrative = group.addChild(12);
    Band3QRGroupChildBand1 = &narrative;
    Caption(narrative, 0, 1.5, QStringLiteral("Case Narrative"), true);
    narrative.addFieldRichText(0, 6.5, W, L, labs, QStringLiteral("CaseNarrative"));

    auto &chemicals = group.addChild(7);
    Band3QRGroupChildBand2 = &chemicals;
    // Hidden from the start and never turned on by any handler here.
    chemicals.visible = false;
    Caption(chemicals, 0, 1, QStringLiteral("Chemicals "), true);

    auto &titles = group.addChild(2 * L + 3);
    Band3QRGroupChildBand3 = &titles;
    auto columnTitle = [&](const Col &c, double y, const QString &text) { ColumnTitle(titles, c, y, text); };
    columnTitle(cAnalyte, 1 + L, QStringLiteral("Analyte"));
    columnTitle(cCode, 1 + L, QStringLiteral("Code"));
    // Combined titles span several cells: "Analysis mg/l" covers both result cells (13+16=29, from
    // 75 to 104), and "Date"/"Analyzed" covers the date and time cells (18+14=32, from 131 to
    // 163).
    columnTitle(Col{cMcl.x, cMcl.w}, 1 + L, QStringLiteral("MCL mg/l"));
    columnTitle(Col{cResult.x, cResult.w + cResult2.w}, 1 + L, QStringLiteral("Analysis mg/l"));
    columnTitle(Col{cMethod.x, cMethod.w}, 1 + L, QStringLiteral("EPA/SM Method"));
    columnTitle(Col{cDate.x, cDate.w + cTime.w}, 1, QStringLiteral("Date"));
    columnTitle(Col{cDate.x, cDate.w + cTime.w}, 1 + L, QStringLiteral("Analyzed"));
    columnTitle(cTech, 1 + L, QStringLiteral("Analyst"));
    columnTitle(cLabId, 1, QStringLiteral("Lab"));
    columnTitle(cLabId, 1 + L, QStringLiteral("Accred. #"));
    titles.addLine(0, 1 + 2 * L + 0.5, W, 1 + 2 * L + 0.5);

    // ---- the rows, and the lab's footer memo after them ----------------------------------------
    auto &rows = addSubDetail(chem, L);
    Band5QRSubDetail = &rows;
    auto cell = [&](const Col &c, const char *field) { Cell(rows, c, chem, QString::fromLatin1(field)); };
    cell(cAnalyte, "Test_desc");
    cell(cCode, "StateCode");
    cell(cMcl, "Limits");
    // The two result cells have no field; Band5QRSubDetailBeforePrint fills them for each row.
    qrlResults = &Cell(rows, cResult);
    qrlResults2 = &Cell(rows, cResult2);
    cell(cMethod, "Method");
    cell(cDate, "Test_Date");
    cell(cTime, "AnalysisTime");
    cell(cTech, "Tech");
    cell(cLabId, "LabID");

    auto &memo = addSubDetailFooter(rows, 3);
    Band5GroupFooter = &memo;
    memo.addFieldRichText(0, 2, W, 1, labs, QStringLiteral("LabsRptFootMemo"));

    // ---- page footer: a space while the lab has a footer memo, then the approval --------------
    auto &foot = addBand(report::BandType::PageFooter, 3);
    Band6PageFooter = &foot;
    auto &approval = foot.addChild(14);
    Band6PageFooterChildBand1 = &approval;
    Caption(approval, 0, 0, QStringLiteral("DATE REPORTED:"), true);
    Value(approval, 32, 0, 30, labs, QStringLiteral("Date_reported"));
    Caption(approval, 80, 0, QStringLiteral("Approved by: ___________________________________"), true);
    const PageLine line = AddPageLine(approval, 7);
    qrdbDocIdent = line.ident;
    qrlTotalPages2 = line.total;
    lblReportName = line.name;

    // Only the header and footer bands print without a handler.
    beforePrint = [this](report::Report &) { QR_ChemOSHDBeforePrint(); };
    Band2Detail->beforePrint = [this](report::Band &) { return Band2DetailBeforePrint(); };
    Band3QRGroup->beforePrint = [this](report::Band &) { return Band3QRGroupBeforePrint(); };
    Band3QRGroupChildBand1->beforePrint = [this](report::Band &b) { return Band3QRGroupChildBand1BeforePrint(b); };
    Band5QRSubDetail->beforePrint = [this](report::Band &) { return Band5QRSubDetailBeforePrint(); };
}

TQR_ChemOSHD::~TQR_ChemOSHD()
{
    if (QR_ChemOSHD == this) QR_ChemOSHD = nullptr;
}

void TQR_ChemOSHD::QR_ChemOSHDBeforePrint()
{
    // Decided once per print, from the lab row that is current when printing starts.
    Band6PageFooter->visible = !Text(*Lab().Query_Lab, QStringLiteral("LabsRptFootMemo")).isEmpty();
    // The page header of page 1 prints before the detail: its source labels
    // are this lab's from the start.
    Band2DetailBeforePrint();
}

bool TQR_ChemOSHD::Band2DetailBeforePrint()
{
    FillSourceLabels(*qrlSourceID, *qrlSourceName);
    return true;
}

bool TQR_ChemOSHD::Band3QRGroupBeforePrint()
{
    // The group band's own elements (the continuation lab number, the water system and the page
    // count) never print; only its children and the group breaks take effect.
    return false;
}

bool TQR_ChemOSHD::Band3QRGroupChildBand1BeforePrint(report::Band &band)
{
    // The narrative prints only on page 1, and only when the lab's CaseNarrative has text.
    return !Text(*Lab().Query_Lab, QStringLiteral("CaseNarrative")).isEmpty() && band.page() == 1;
}

bool TQR_ChemOSHD::Band5QRSubDetailBeforePrint()
{
    // Unlike ChemHD3, no detection limit is passed, so the split uses only the Results text.
    const labreport::SplitResult r = labreport::SplitNd(Text(*Lab().Query_LabChem, QStringLiteral("Results")));
    qrlResults->text = r.result;
    qrlResults2->text = r.limit;
    return true;
}
