/*
 * Builds the Chem1 chemistry report over Query_Lab and its Query_LabChem rows, and prepares it at
 * each print. The layout has a page header with the letterhead and a continuation child, a title
 * band with the addressee, collection and receipt blocks and a narrative child, result rows under
 * their own column header, and a page footer with the footer memo, approval line, signature and
 * page line. QR_Chem1BeforePrint checks and enables the data, resets the page counter and sizes
 * the footer from the memo's line count. The band handlers number the pages, fill the location and
 * detection limit, and decide what prints.
 */
#include "reporting/templates/QR_Chem1.h"

#include "core/ktUtil.h"
#include "platform/report/Document.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

#include <QRegularExpression>

#include <cmath>

TQR_Chem1 *QR_Chem1 = nullptr;

namespace {

// The columns of the result rows, left to right: x and width in mm.
using Col = TLabReportTemplate::Column;
// The columns adjoin, each starting where the previous one ends: Analyte's 0 + 44 is Method's 44,
// and Tech ends at 181 + 15 = 196 mm.
constexpr Col cAnalyte{0, 44}, cMethod{44, 21}, cAcc{65, 9}, cResults{74, 19}, cQual{93, 9}, cMrl{102, 14},
    cUnits{116, 15}, cLimit{131, 16}, cDate{147, 18}, cTime{165, 16}, cTech{181, 15};

}  // namespace

TQR_Chem1::TQR_Chem1(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent) : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("QR_Chem1"));
    title = QStringLiteral("Chem1");
    HelpKeyword = QString::fromLatin1(kUtilizesPagination);
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &chem = *lab.Query_LabChem;
    data::Dataset &customer = *cust.Query_Customer;
    const double W = ContentWidth();
    const double L = LineMm;

    // Column titles, bold, in two rows where one column has two words.
    auto titles = [&](report::Band &band, double y, report::Text **limitTitle) {
        auto t = [&](const Col &c, double yy, const QString &text) -> report::Text & {
            return ColumnTitle(band, c, yy, text);
        };
        t(cAnalyte, y + L, QStringLiteral("Analyte"));
        t(cMethod, y + L, QStringLiteral("Method"));
        t(cAcc, y + L, QStringLiteral("Acc*"));
        t(cResults, y + L, QStringLiteral("Results"));
        t(cQual, y + L, QStringLiteral("Qual"));
        t(cMrl, y + L, QStringLiteral("MRL"));
        t(cUnits, y + L, QStringLiteral("Units"));
        *limitTitle = &t(cLimit, y + L, QStringLiteral("EPA Limit"));
        t(Col{cDate.x, cDate.w + cTime.w}, y, QStringLiteral("Analysis"));
        t(Col{cDate.x, cDate.w + cTime.w}, y + L, QStringLiteral("Date Time"));
        t(cTech, y + L, QStringLiteral("Tech"));
        band.addLine(0, y + 2 * L + 0.5, W, y + 2 * L + 0.5);
    };

    // ---- page header and the continuation header ------------------------------------------
    auto &head = addBand(report::BandType::PageHeader, 24);
    Band1PageHeader = &head;
    QRMemoAddress = &Letterhead(head, true);

    // Continuation header: its 17 mm hold the lab line, a rule at 6 and the titles from 7, whose
    // rule falls at 7 + 9.2 + 0.5 = 16.7 mm.
    auto &cont = head.addChild(17);
    Band2PageHeaderChild = &cont;
    Caption(cont, 0, 1, QStringLiteral("LAB # :"), true);
    Value(cont, 16, 1, 34, labs, QStringLiteral("LabNo"), true);
    Value(cont, 52, 1, 30, labs, QStringLiteral("Customer_code"));
    Caption(cont, 90, 1, QStringLiteral("(Cont)"), true);
    // This label is right-aligned and 30 mm wide at the right margin; Band1PageHeaderBeforePrint
    // writes the page number into it.
    QRLabel_Page = &Label(cont, W - 30, 1, 30);
    QRLabel_Page->alignment = Qt::AlignRight | Qt::AlignTop;
    cont.addLine(0, 6, W, 6);
    titles(cont, 7, &QRLabel_Limit2);

    // ---- title: addressee, collection and receipt ---------------------------------------------
    auto &titleBand = addBand(report::BandType::Title, 47);
    Band3Chem1Title = &titleBand;
    Caption(titleBand, 0, 2, QStringLiteral("TO:"), true);
    Addressee(titleBand, 10, 2, 95, L, true);
    // The contact takes the fourth addressee line, at 2 + 3 * 4.6 = 15.8 mm.
    QRLabel_Contact = &Label(titleBand, 10, 2 + 3 * L, 95, true);
    Caption(titleBand, 118, 2, QStringLiteral("PO#:"));
    Value(titleBand, 140, 2, W - 140, labs, QStringLiteral("Po"));
    Caption(titleBand, 118, 2 + L, QStringLiteral("Customer:"));
    Value(titleBand, 140, 2 + L, W - 140, labs, QStringLiteral("Customer_code"));
    Caption(titleBand, 118, 2 + 2 * L, QStringLiteral("Reported:"));
    Value(titleBand, 140, 2 + 2 * L, W - 140, labs, QStringLiteral("Date_reported"));
    QRLabel_PWSID = &Caption(titleBand, 118, 2 + 3 * L, QStringLiteral("PWS ID#:"));
    QRDBText_PWSID = &Value(titleBand, 140, 2 + 3 * L, W - 140, customer, QStringLiteral("ID"));
    Caption(titleBand, 118, 2 + 4 * L, QStringLiteral("Lab #:"), true);
    Value(titleBand, 140, 2 + 4 * L, W - 140, labs, QStringLiteral("LabNo"), true);

    // The collection and receipt frames sit side by side, from 0 to 118 and from 121 to W, both
    // running from 27 to 45 mm in the 47 mm band.
    titleBand.addFrame(0, 27, 118, 18);
    Caption(titleBand, 2, 28, QStringLiteral("Collection Information"), true);
    Caption(titleBand, 2, 33, QStringLiteral("Location:"));
    lblLocation = &Label(titleBand, 20, 33, 96);
    Value(titleBand, 2, 38.5, 22, labs, QStringLiteral("Date_collected"));
    Value(titleBand, 26, 38.5, 26, labs, QStringLiteral("Time_Collected"));
    Caption(titleBand, 56, 38.5, QStringLiteral("By:"));
    Value(titleBand, 64, 38.5, 52, labs, QStringLiteral("Col_by"));
    titleBand.addFrame(121, 27, W - 121, 18);
    Caption(titleBand, 123, 28, QStringLiteral("Lab Receipt Information"), true);
    Caption(titleBand, 123, 33, QStringLiteral("Date:"));
    Value(titleBand, 135, 33, 24, labs, QStringLiteral("Date_received"));
    Caption(titleBand, 160, 33, QStringLiteral("Time:"));
    Value(titleBand, 171, 33, W - 171, labs, QStringLiteral("Time_received"));
    Value(titleBand, 135, 38.5, W - 137, labs, QStringLiteral("Recvd_by"));

    // This child is shown only when CaseNarrative has text, as set by both QR_Chem1BeforePrint and
    // its own handler.
    auto &narrative = titleBand.addChild(12);
    Band3Chem1TitleChild1Narrative = &narrative;
    Caption(narrative, 0, 1.5, QStringLiteral("Case Narrative"), true);
    narrative.addFieldRichText(0, 6.5, W, L, labs, QStringLiteral("CaseNarrative"));

    // ---- the rows ---------------------------------------------------------------------------
    auto &rows = addSubDetail(chem, L);
    Band5SubDetail = &rows;
    // The rows band is processed even when Query_LabChem has no rows; its handler then finds no
    // Test_code and returns false.
    rows.printIfEmpty = true;
    // The column header is 2L + 2 = 11.2 mm tall, with titles from 1 mm and the rule at 1 + 9.2 +
    // 0.5 = 10.7 mm.
    auto &columns = addSubDetailHeader(rows, 2 * L + 2);
    Band4ColumnHeader = &columns;
    titles(columns, 1, &QRLabel_Limit);
    auto cell = [&](const Col &c, const char *field) -> report::Text & {
        return Cell(rows, c, chem, QString::fromLatin1(field));
    };
    cell(cAnalyte, "Test_desc");
    cell(cResults, "Results");
    cell(cUnits, "Units");
    cell(cDate, "Test_Date");
    cell(cTime, "AnalysisTime");
    cell(cTech, "Tech");
    cell(cMethod, "Method");
    QRDBText_Limit = &cell(cLimit, "Limits");
    cell(cAcc, "Certified");
    cell(cQual, "Qualifier");
    // The MRL cell has no field: Band5SubDetailBeforePrint writes labreport::DetLimit of the row's
    // DetLimit into it.
    qrlDetLimit = &Cell(rows, cMrl);

    // ---- page footer (laid out at each print from the footer memo) ---------------------------
    auto &foot = addBand(report::BandType::PageFooter, Px(55));
    Band6PageFooter = &foot;
    QRRichTextFooter = &foot.addFieldRichText(0, Px(2), W, Px(10), labs, QStringLiteral("LabsRptFootMemo"));
    QRRichTextFooter->autoStretch = false;
    QRLabelSigLine = &foot.addLabel(0, Px(10), 0, L, QStringLiteral("Approved by: ___________________________________"));
    QRLabelSigLine->font.setBold(true);
    // The signature starts Px(25) above the band; QR_Chem1BeforePrint clamps it to the band's top.
    QRImageSig = &addSignature(foot, 24, -Px(25), 55, Px(40));
    const PageLine line = AddPageLine(foot, Px(32));
    qrdbDocIdent = line.ident;
    qrlPage = line.page;
    qrlPageNumber = line.number;
    qrlTotalPages = line.total;
    lblReportName = line.name;

    beforePrint = [this](report::Report &) { QR_Chem1BeforePrint(); };
    Band1PageHeader->beforePrint = [this](report::Band &) { return Band1PageHeaderBeforePrint(); };
    Band2PageHeaderChild->beforePrint = [this](report::Band &b) { return Band2PageHeaderChildBeforePrint(b); };
    Band3Chem1Title->beforePrint = [this](report::Band &) { return Band3Chem1TitleBeforePrint(); };
    Band3Chem1TitleChild1Narrative->beforePrint = [this](report::Band &) {
        return Band3Chem1TitleChild1NarrativeBeforePrint();
    };
    Band5SubDetail->beforePrint = [this](report::Band &) { return Band5SubDetailBeforePrint(); };
}

TQR_Chem1::~TQR_Chem1()
{
    if (QR_Chem1 == this) QR_Chem1 = nullptr;
}

// Counts the footer memo's printed lines as the larger of its line breaks and its laid-out height
// in FooterLine units. For example, "a\nb\n" splits into three pieces, less one for the final LF,
// giving 2. A measured height of 2.03 lines gives ceil(1.98) = 2, since the 0.05 keeps a slight
// overrun from adding a line.
int TQR_Chem1::FooterLines(const QString &memo) const
{
    if (memo.isEmpty()) return 0;
    // The memo's lines (CR LF, LF or CR each end one), a final LF starting none.
    const int lines = int(memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).size())
                      - (memo.endsWith(QLatin1Char('\n')) ? 1 : 0);
    // A final line break starts no printed line.
    QString text = memo;
    // The final break is also dropped before measuring, so the layout adds no empty last line;
    // "\r\n" loses two characters and "\n" loses one.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    const auto doc = report::layoutRichText(text, QRRichTextFooter->font, QRRichTextFooter->width);
    const int measured = int(std::ceil(report::richTextHeightMm(*doc) / Px(FooterLine) - 0.05));
    return std::max(lines, measured);
}

void TQR_Chem1::QR_Chem1BeforePrint()
{
    ktuCheckActive(*Cust().Query_Customer);
    ktuCheckActive(*Lab().Query_Lab);
    ktuCheckActive(*Lab().Query_LabChem);
    // The customer, address, lab and chemistry data sources are each enabled before the bands read
    // them.
    for (data::DataSource *s : {Cust().DataSource_Customer, Cust().DataSource_Address, Lab().DataSource_Lab,
                                Lab().DataSource_LabChem})
        s->setEnabled(true);

    QRImageSig->visible = SignedPdf();
    Band3Chem1TitleChild1Narrative->visible = !Text(*Lab().Query_Lab, QStringLiteral("CaseNarrative")).isEmpty();
    // The page count restarts at each print; Band1PageHeaderBeforePrint writes it and then
    // increments it once per page header.
    PageCounter = 1;

    // The footer grows by one line height per line of the footer memo.
    const double n = FooterLines(Text(*Lab().Query_Lab, QStringLiteral("LabsRptFootMemo")));
    const double line = FooterLine;
    // Each footer part moves down by FooterLine per memo line. With n = 0 the band is Px(55), the
    // memo Px(10), the approval line at Px(10) and the page line at Px(32), which are the values
    // built in the constructor.
    Band6PageFooter->height = Px(line * n + 55);
    QRRichTextFooter->height = Px(line * n + 10);
    QRLabelSigLine->y = Px(line * n + 10);
    for (report::Text *t : {qrlPage, qrlPageNumber, qrlTotalPages, qrdbDocIdent, lblReportName}) t->y = Px(line * n + 32);
    // Over the approval line, kept within the band (above it lies the page's body).
    QRImageSig->y = std::max(0.0, Px(line * n - 25));
}

bool TQR_Chem1::Band1PageHeaderBeforePrint()
{
    // The label shows "Page: 1" on the first page header and "Page: 2" on the next, as PageCounter
    // counts up from 1.
    QRLabel_Page->text = QStringLiteral("Page: ") + QString::number(PageCounter);
    ++PageCounter;
    return true;
}

bool TQR_Chem1::Band2PageHeaderChildBeforePrint(report::Band &band)
{
    // The continuation header prints only from page 2 on, and only while the current chemistry row
    // has a Test_code.
    return band.page() >= 2 && !Text(*Lab().Query_LabChem, QStringLiteral("Test_code")).isEmpty();
}

bool TQR_Chem1::Band3Chem1TitleBeforePrint()
{
    const data::Dataset &labs = *Lab().Query_Lab;
    lblLocation->text = labreport::Location(Text(labs, QStringLiteral("Location")), Text(labs, QStringLiteral("Location2")));
    return true;
}

bool TQR_Chem1::Band3Chem1TitleChild1NarrativeBeforePrint()
{
    return !Text(*Lab().Query_Lab, QStringLiteral("CaseNarrative")).isEmpty();
}

bool TQR_Chem1::Band5SubDetailBeforePrint()
{
    const data::Dataset &chem = *Lab().Query_LabChem;
    // The MRL text is computed for each row from DetLimit; a row without a Test_code is not
    // printed.
    qrlDetLimit->text = labreport::DetLimit(Text(chem, QStringLiteral("DetLimit")));
    return !Text(chem, QStringLiteral("Test_code")).isEmpty();
}
