/*
 * Builds the ChemHD report in code: a page header holding the letterhead, the water-system line
 * and a page-1 block, a hidden continuation child, a detail band for the case narrative followed
 * by the column titles, one sub-detail row per test, and a page footer. Every page-1-only element
 * is collected in HeaderBottom. The page-header handler switches that block, the header height and
 * the continuation child by page number. The report's before-print handler and the detail handler
 * both fill the source labels from the current lab. The sub-detail handler fills the computed
 * cells of each row from Query_LabChem.
 */
#include "reporting/templates/QR_ChemHD3.h"

#include "platform/data/Dates.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

// Starts null; the destructor clears it only while it still points at the object being destroyed.
TQR_ChemHD3 *QR_ChemHD3 = nullptr;

namespace {

using Col = TLabReportTemplate::Column;
// Each column starts where the one before it ends (0+46=46, 46+12=58, … 177+19=196), so the cells
// and titles tile one strip 196 wide with no gaps.
constexpr Col cAnalyte{0, 46}, cCode{46, 12}, cMcl{58, 17}, cResult{75, 16}, cMrl{91, 16}, cMethod{107, 27},
    cDate{134, 28}, cTech{162, 15}, cLabId{177, 19};

}  // namespace

TQR_ChemHD3::TQR_ChemHD3(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent) : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("QR_ChemHD3"));
    title = QStringLiteral("ChemHD");
    HelpKeyword = QString::fromLatin1(kUtilizesPagination);
    dataset = lab.Query_Lab;
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &chem = *lab.Query_LabChem;
    data::Dataset &customer = *cust.Query_Customer;
    // W is the usable width and L the height of one text line; most positions below are derived
    // from these two.
    const double W = ContentWidth();
    const double L = LineMm;

    // ---- page header ------------------------------------------------------------------------
    auto &head = addBand(report::BandType::PageHeader, Px(FirstHeader));
    PageHeaderBand1 = &head;
    // Every page: the laboratory and the water system.
    MemoAddressHeader = &Letterhead(head, true);
    head.addLine(0, 22.5, W, 22.5);
    Caption(head, 0, 24, QStringLiteral("PWS ID#:"));
    Value(head, 17, 24, 35, customer, QStringLiteral("ID"), true);
    Caption(head, 55, 24, QStringLiteral("Source ID:"));
    qrlSourceID = &Label(head, 75, 24, 25);
    Caption(head, 102, 24, QStringLiteral("Source Name:"));
    qrlSourceName = &Label(head, 126, 24, W - 126);
    QRLabel_Contact = &Label(head, 0, 29.5, W);

    // Page 1 only: the addressee and the sample identification.
    auto bottom = [this](report::Element &e) -> report::Element & {
        // Records the element as page-1-only and returns it, so a creating call can be wrapped in
        // place; anything not passed through here prints on every page.
        HeaderBottom.push_back(&e);
        return e;
    };
    std::vector<report::Text *> addressee;
    // The addressee helper hands back the texts it created, so the loop can mark each of them
    // page-1-only.
    Addressee(head, 0, 38, 110, L, true, &addressee);
    for (report::Text *t : addressee) bottom(*t);
    bottom(Caption(head, 118, 38, QStringLiteral("Lab Sample ID#:"), true));
    bottom(Value(head, 150, 38, W - 150, labs, QStringLiteral("LabNo"), true));
    // The frame spans y 56 to 110 and encloses the caption, the rule at 62.5 and the items from 64
    // to 94.
    bottom(head.addFrame(0, 56, W, 54));
    bottom(Caption(head, 2, 57, QStringLiteral("Sample Identification"), true));
    bottom(head.addLine(0, 62.5, W, 62.5));
    // Adds a caption at (x, y) and its field value at (vx, y) with width vw; both are marked
    // page-1-only.
    auto item = [&](double x, double y, const QString &caption, double vx, double vw, const QString &field) {
        bottom(Caption(head, x, y, caption));
        bottom(Value(head, vx, y, vw, labs, field));
    };
    bottom(Caption(head, 2, 64, QStringLiteral("Sample Composition:")));
    // Created without a field, so it shows whatever text is assigned to QRLbBaseC; it is marked
    // page-1-only like the rest of the block.
    QRLbBaseC = &head.addMemo(40, 64, W - 42, L);
    bottom(*QRLbBaseC);
    item(2, 76, QStringLiteral("Sampled at:"), 40, 70, QStringLiteral("Location"));
    item(2, 82, QStringLiteral("Date Collected:"), 40, 30, QStringLiteral("Date_collected"));
    item(100, 82, QStringLiteral("Time Collected:"), 130, 40, QStringLiteral("Time_Collected"));  // QRLabelColl, QRDBTextColl
    item(2, 88, QStringLiteral("Date Received:"), 40, 30, QStringLiteral("Date_received"));
    item(100, 88, QStringLiteral("Time Received:"), 130, 40, QStringLiteral("Time_received"));  // QRLabelRecd, QRDBTextRecd
    item(2, 94, QStringLiteral("Sampled by:"), 40, 70, QStringLiteral("Col_by"));

    // Column titles: under the narrative on page 1, in the continuation header after.
    auto titles = [&](report::Band &band, double y) {
        // Two-line titles go at y and y+L and single-line titles at y+L, so all the titles end on
        // the same baseline. The rule sits at y+2L+0.5. With y=7 in the continuation band (height
        // 2L+9) the rule is at 2L+7.5, and with y=1 in the detail child (height 2L+3) it is at
        // 2L+1.5; both fit inside their bands.
        auto t = [&](const Col &c, double yy, const QString &text) { ColumnTitle(band, c, yy, text); };
        t(cAnalyte, y + L, QStringLiteral("Analyte"));
        t(cCode, y + L, QStringLiteral("Code"));
        t(cMcl, y, QStringLiteral("MCL"));
        t(cMcl, y + L, QStringLiteral("mg/l"));
        t(cResult, y, QStringLiteral("Analysis"));
        t(cResult, y + L, QStringLiteral("mg/l"));
        t(cMrl, y + L, QStringLiteral("MRL"));
        t(cMethod, y + L, QStringLiteral("Method"));
        t(cDate, y, QStringLiteral("Date"));
        t(cDate, y + L, QStringLiteral("Analyzed"));
        t(cTech, y + L, QStringLiteral("Analyst"));
        t(cLabId, y, QStringLiteral("Lab"));
        t(cLabId, y + L, QStringLiteral("Accred. #"));
        band.addLine(0, y + 2 * L + 0.5, W, y + 2 * L + 0.5);
    };
    auto &cont = head.addChild(2 * L + 9);
    ChildBand1 = &cont;
    // Stays hidden on page 1; PageHeaderBand1BeforePrint turns it on for every later page.
    cont.visible = false;
    Caption(cont, 0, 1, QStringLiteral("Lab Sample ID#:"), true);
    Value(cont, 32, 1, 40, labs, QStringLiteral("LabNo"), true);
    titles(cont, 7);

    // ---- detail: the case narrative, then the column titles --------------------------------------
    auto &detail = addBand(report::BandType::Detail, 12);
    DetailBand1 = &detail;
    Caption(detail, 0, 1.5, QStringLiteral("Case Narrative"), true);
    detail.addFieldRichText(0, 6.5, W, L, labs, QStringLiteral("CaseNarrative"));
    qrlTotalPages = &addTotalPages(detail, W - 16, 1.5, 16, L);
    qrlTotalPages->visible = false;
    // A child of the detail band, so on page 1 the titles follow the narrative.
    auto &columnTitles = detail.addChild(2 * L + 3);
    ChildBand2 = &columnTitles;
    titles(columnTitles, 1);

    // ---- the rows, the lab's footer memo and the "Footer Chem HD" lines --------------------------
    auto &rows = addSubDetail(chem, L);
    QRSubDetail1 = &rows;
    // The row band prints even when Query_LabChem has no rows; QRSubDetail1BeforePrint checks for
    // that case before reading the test date.
    rows.printIfEmpty = true;
    auto cell = [&](const Col &c, const char *field) { Cell(rows, c, chem, QString::fromLatin1(field)); };
    auto label = [&](const Col &c) { return &Cell(rows, c); };
    cell(cAnalyte, "Test_desc");
    cell(cCode, "StateCode");
    cell(cMcl, "Limits");
    qrlResults = label(cResult);
    qrlResults2 = label(cMrl);
    cell(cMethod, "Method");
    cell(cTech, "Tech");
    qrlTestDate = label(cDate);
    cell(cLabId, "LabID");

    // Runs after the last row: first the lab's footer memo, then a child holding the "Footer Chem
    // HD" text in 8 point.
    auto &memo = addSubDetailFooter(rows, 3);
    GroupFooterBand1 = &memo;
    memo.addFieldRichText(0, 2, W, 1, labs, QStringLiteral("LabsRptFootMemo"));
    auto &footer2 = memo.addChild(3);
    ChildBand3 = &footer2;
    qrFooter2 = &footer2.addMemo(0, 2, W, 1);
    qrFooter2->font.setPointSizeF(8);

    // ---- page footer ----------------------------------------------------------------------------
    auto &foot = addBand(report::BandType::PageFooter, 16);
    PageFooterBand1 = &foot;
    Caption(foot, 0, 4, QStringLiteral("DATE REPORTED:"), true);
    Value(foot, 32, 4, 30, labs, QStringLiteral("Date_reported"));
    Caption(foot, 80, 4, QStringLiteral("Approved by: ___________________________________"), true);
    QRImageSig = &addSignature(foot, 104, 0, 55, 10);
    // Keeps the page line's document ident, total-pages text and report name, so code outside the
    // constructor can reach them.
    const PageLine line = AddPageLine(foot, 10);
    qrdbDocIdent = line.ident;
    qrlTotalPages2 = line.total;
    lblReportName = line.name;

    // The header handler receives its band so it can read the page number; the other handlers
    // ignore their argument.
    beforePrint = [this](report::Report &) { QuickRepBeforePrint(); };
    PageHeaderBand1->beforePrint = [this](report::Band &b) { return PageHeaderBand1BeforePrint(b); };
    DetailBand1->beforePrint = [this](report::Band &) { return DetailBand1BeforePrint(); };
    QRSubDetail1->beforePrint = [this](report::Band &) { return QRSubDetail1BeforePrint(); };
}

TQR_ChemHD3::~TQR_ChemHD3()
{
    if (QR_ChemHD3 == this) QR_ChemHD3 = nullptr;
}

void TQR_ChemHD3::QuickRepBeforePrint()
{
    // The signature image prints only when SignedPdf() is true; otherwise only the underscored
    // approval line shows.
    QRImageSig->visible = SignedPdf();
    // The page header of page 1 prints before the detail: its source labels
    // are this lab's from the start.
    FillSourceLabels(*qrlSourceID, *qrlSourceName);
}

void TQR_ChemHD3::displayHeaderBottom(bool show)
{
    for (report::Element *e : HeaderBottom) e->visible = show;
}

bool TQR_ChemHD3::PageHeaderBand1BeforePrint(report::Band &band)
{
    // Any page number of 1 or below counts as the first page.
    const bool first = band.page() <= 1;
    // Page 1 gets the full 425-unit header with the sample block; later pages shrink it to 145 and
    // print the continuation child instead.
    band.height = Px(first ? FirstHeader : LaterHeader);
    displayHeaderBottom(first);
    ChildBand1->visible = !first;
    return true;
}

bool TQR_ChemHD3::DetailBand1BeforePrint()
{
    FillSourceLabels(*qrlSourceID, *qrlSourceName);
    // Returning false drops the narrative band when the lab's CaseNarrative is empty; the source
    // labels are filled either way.
    return !Text(*Lab().Query_Lab, QStringLiteral("CaseNarrative")).isEmpty();
}

bool TQR_ChemHD3::QRSubDetail1BeforePrint()
{
    const data::Dataset &chem = *Lab().Query_LabChem;
    // Splits the Results text into the part shown under "Analysis" and the part shown under "MRL",
    // using the row's DetLimit as a parameter.
    const labreport::SplitResult r = labreport::SplitNd(Text(chem, QStringLiteral("Results")),
                                                         labreport::DetLimit(Text(chem, QStringLiteral("DetLimit"))));
    qrlResults->text = r.result;
    qrlResults2->text = r.limit;
    // The date field is looked up only while the chemistry set is open and has rows. A missing
    // field or a null value leaves the cell empty; otherwise it reads, for example, "03/07/24
    // 14:30", the date followed by a space and AnalysisTime.
    const data::Field *date = chem.active() && !chem.isEmpty() ? chem.findField(QStringLiteral("Test_Date")) : nullptr;
    qrlTestDate->text = date && !date->isNull()
                            ? data::formatLegacy(QStringLiteral("mm/dd/yy"), date->asDate()) + QLatin1Char(' ')
                                  + Text(chem, QStringLiteral("AnalysisTime"))
                            : QString();
    return true;
}
