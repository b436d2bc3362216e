/*
 * Builds the Micro2 lab report and completes it at each print. The constructor lays out a page
 * header with the letterhead, addressee and a framed sample block, two header children for the
 * case narrative and the testing line, two sub-detail bands over Query_LabsH2o for the coliform
 * and nitrate results, and a page footer. Before each print the report handler fills the
 * certification ID, signature visibility and footer memo, then moves the footer's parts to fit the
 * memo's measured height. The band handlers fill the location and skip the narrative when it has
 * no value.
 */
#include "reporting/templates/QRMicroRpt2.h"

#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "platform/report/Document.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

TQR_MicroRpt2 *QR_MicroRpt2 = nullptr;

const QString TQR_MicroRpt2::FooterList = QStringLiteral("Micro2 Footer");

TQR_MicroRpt2::TQR_MicroRpt2(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent)
    : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("QR_MicroRpt2"));
    title = QStringLiteral("Micro2");
    HelpKeyword = QString::fromLatin1(kUtilizesPagination);
    // The report runs over Query_Lab; the coliform and nitrate bands are sub-details over
    // Query_LabsH2o.
    dataset = lab.Query_Lab;
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &h2o = *lab.Query_LabsH2o;
    const double W = ContentWidth();
    const double L = LineMm;

    // ---- page header ----------------------------------------------------------------------
    auto &head = addBand(report::BandType::PageHeader, 72);
    Band1PageHeader = &head;
    QRMemoAddress = &Letterhead(head, true);
    Addressee(head, 0, 24, 110, L, true);
    // The contact label takes the fourth addressee line, at 24 + 3 * 4.6 = 37.8 mm, which ends
    // just above the frame at 42 mm.
    QRLabel_Contact = &Label(head, 0, 24 + 3 * L, 110);

    // The frame runs from 42 to 70 mm and holds the sample captions at 43 to 64 mm, inside the 72
    // mm band.
    head.addFrame(0, 42, W, 28);
    Caption(head, 2, 43, QStringLiteral("SAMPLE INFORMATION"), true);
    Caption(head, 2, 49, QStringLiteral("Location:"));
    lblLocation = &Label(head, 28, 49, 80);
    Caption(head, 2, 54, QStringLiteral("Date Sampled:"));
    Value(head, 28, 54, 26, labs, QStringLiteral("Date_collected"));
    Caption(head, 60, 54, QStringLiteral("Time Sampled:"));
    Value(head, 86, 54, 26, labs, QStringLiteral("Time_Collected"));
    Caption(head, 2, 59, QStringLiteral("Sample Type:"));
    Value(head, 28, 59, 80, h2o, QStringLiteral("Type_of_sample"));
    Caption(head, 2, 64, QStringLiteral("Collected by:"));
    Value(head, 28, 64, 80, labs, QStringLiteral("Col_by"));
    Caption(head, 115, 64, QStringLiteral("State Accreditation #:"));
    // The certification ID runs from 155 mm to 2 mm short of the right margin;
    // QR_MicroRpt2BeforePrint sets its text.
    qrlCertLabID = &Label(head, 155, 64, W - 157);

    // This child prints only when CaseNarrative has a value, as Band1PageHeaderChildBeforePrint
    // decides.
    auto &narrative = head.addChild(12);
    Band1PageHeaderChild = &narrative;
    Caption(narrative, 0, 1.5, QStringLiteral("CASE NARRATIVE"), true);
    narrative.addFieldRichText(0, 6.5, W, L, labs, QStringLiteral("CaseNarrative"));

    auto &testing = head.addChild(9);
    Band1PageHeaderChildBand2 = &testing;
    Caption(testing, 0, 2, QStringLiteral("TESTING INFORMATION"), true);
    Caption(testing, 115, 2, QStringLiteral("Lab #:"));
    Value(testing, 130, 2, W - 130, labs, QStringLiteral("LabNo"), true);

    // ---- coliform results ------------------------------------------------------------------
    auto &coli = addSubDetail(h2o, 96);
    Band2Coliform = &coli;
    Caption(coli, 0, 2, QStringLiteral("E.COLI COLIFORM BACTERIA RESULTS"), true);
    Caption(coli, 4, 8, QStringLiteral("Analysis shows E. coli Bacteria to be: "));
    Value(coli, 80, 8, 40, h2o, QStringLiteral("Ecoli_Abs_Prs"), true);
    coli.addMemo(4, 13, W - 8, L,
                 QStringLiteral("E. coli is a sub-section of the Total Coliform group. Its presence indicates that "
                                "raw sewage has reached the water."));
    Caption(coli, 0, 24, QStringLiteral("TOTAL COLIFORM BACTERIA RESULTS"), true);
    Caption(coli, 4, 30, QStringLiteral("Analysis shows Total Coliform Bacteria to be:"));
    Value(coli, 80, 30, 40, h2o, QStringLiteral("TC_Abs_Prs"), true);
    Caption(coli, 125, 30, QStringLiteral("Absent= Acceptable"));
    Caption(coli, 125, 35, QStringLiteral("Present= Unacceptable"));
    Caption(coli, 4, 41, QStringLiteral("*Chlorine Residual:"));
    Value(coli, 40, 41, 30, h2o, QStringLiteral("Residual_CL2"));
    Caption(coli, 4, 46, QStringLiteral("Amount of Sample Used: 100 mls"));
    Caption(coli, 4, 51, QStringLiteral("Method Code:"));
    QRLabelMethod1 = &Label(coli, 30, 51, 80);
    report::Text &explain = coli.addMemo(
        4, 57, W - 8, L,
        QStringLiteral("Coliform bacteria are common in the environment and are generally not harmful themselves. "
                       "Their presence in drinking water shows that disease-causing organisms could be present and "
                       "that the water system should be checked for the way they entered it.\n"
                       "*A chlorine residual is reported only for a sample of chlorinated water."));
    explain.font.setPointSizeF(8);
    // Lays out up to three caption and value pairs on one line. The pairs start at x 4, 68 and 132
    // mm, and each value sits 27 mm right of its caption and is 34 mm wide, so the third value
    // spans 159 to 193 mm.
    auto row = [&](double y, const QList<std::tuple<QString, data::Dataset *, QString>> &items) {
        double x = 4;
        for (const auto &[caption, ds, field] : items) {
            Caption(coli, x, y, caption);
            Value(coli, x + 27, y, 34, *ds, field);
            x += 64;
        }
    };
    row(71, {{QStringLiteral("Date Received:"), &labs, QStringLiteral("Date_received")},
             {QStringLiteral("Time Received:"), &labs, QStringLiteral("Time_received")},
             {QStringLiteral("Received by:"), &labs, QStringLiteral("Recvd_by")}});
    row(76.5, {{QStringLiteral("Date Started:"), &h2o, QStringLiteral("Date_Start")},
             {QStringLiteral("Time Started:"), &h2o, QStringLiteral("Time_Start")},
             {QStringLiteral("Tech:"), &h2o, QStringLiteral("Tech")}});
    row(82, {{QStringLiteral("Date Read:"), &labs, QStringLiteral("Date_analysis")},
             {QStringLiteral("Time Read:"), &labs, QStringLiteral("Time_analysis")},
             {QStringLiteral("Tech:"), &labs, QStringLiteral("Tech")}});
    // This row has only two pairs, so the third slot stays empty.
    row(87.5, {{QStringLiteral("Date Reported:"), &labs, QStringLiteral("Date_reported")},
             {QStringLiteral("Reported By:"), &labs, QStringLiteral("Reported_by")}});

    // ---- nitrate results -------------------------------------------------------------------
    auto &nitrate = addSubDetail(h2o, 62);
    Band3SubDetailNitrate = &nitrate;
    // The band is hidden unless the lab window sets it visible for a print.
    nitrate.visible = false;
    Caption(nitrate, 0, 2, QStringLiteral("NITRATE RESULTS"), true);
    Caption(nitrate, 4, 8, QStringLiteral("Nitrate as Nitrogen:"));
    Value(nitrate, 42, 8, 22, h2o, QStringLiteral("Nitrate"), true);
    Caption(nitrate, 66, 8, QStringLiteral("mg/liter as N"));
    Caption(nitrate, 4, 14, QStringLiteral("Method Code: EPA 300.0"));
    Caption(nitrate, 4, 20, QStringLiteral("Tech:"));
    Value(nitrate, 31, 20, 34, h2o, QStringLiteral("Nitrate_Tech"));
    Caption(nitrate, 68, 20, QStringLiteral("Date Started:"));
    Value(nitrate, 95, 20, 34, h2o, QStringLiteral("Nitrate_Date_Start"));
    Caption(nitrate, 132, 20, QStringLiteral("Time Started:"));
    // W - 159 carries the start time to the right margin.
    Value(nitrate, 159, 20, W - 159, h2o, QStringLiteral("Nitrate_Time_Start"));
    Caption(nitrate, 4, 26, QStringLiteral("Date Reported:"));
    Value(nitrate, 31, 26, 34, labs, QStringLiteral("Date_reported"));
    Caption(nitrate, 68, 26, QStringLiteral("Reported By:"));
    Value(nitrate, 95, 26, 34, labs, QStringLiteral("Reported_by"));
    Caption(nitrate, 4, 33, QStringLiteral("ND = None Detected at level indicated."));
    report::Text &fecal = nitrate.addMemo(
        4, 39, W - 8, L,
        QStringLiteral("Fecal coliform bacteria live in the intestines of warm-blooded animals; their presence "
                       "shows recent contamination of the water by human or animal waste."));
    fecal.font.setPointSizeF(8);
    report::Text &limit = nitrate.addMemo(
        4, 49, W - 8, L,
        QStringLiteral("The maximum allowed in public drinking water under the state's drinking water rules is "
                       "10 mg/l nitrate as nitrogen. It is given here for reference only."));
    limit.font.setPointSizeF(8);

    // ---- page footer (laid out at each print from its memo) -------------------------------
    auto &foot = addBand(report::BandType::PageFooter, Px(44));
    Band4PageFooter = &foot;
    QRMemoFooter1 = &foot.addMemo(0, 0, W, 0);
    // There is no auto stretch: the memo's height is set from its measured text, and the parts
    // below it are moved to match.
    QRMemoFooter1->autoStretch = false;
    QRLabelSigLine = &foot.addLabel(0, 0, 0, L, QStringLiteral("Approved by: ___________________________________"));
    QRLabelSigLine->font.setBold(true);
    QRImageSig = &addSignature(foot, 24, 0, 55, Px(40));
    // The page line's parts are kept as members so that the before-print handler can move them
    // under the approval line.
    const PageLine line = AddPageLine(foot, 0);
    qrdbDocIdent = line.ident;
    qrlPage = line.page;
    qrlPageNumber = line.number;
    qrlTotalPages = line.total;
    lblReportName = line.name;

    // The report handler runs once per print; the header handler fills the location, and the
    // narrative child prints only when its handler returns true.
    beforePrint = [this](report::Report &) { QR_MicroRpt2BeforePrint(); };
    Band1PageHeader->beforePrint = [this](report::Band &) { return Band1PageHeaderBeforePrint(); };
    Band1PageHeaderChild->beforePrint = [this](report::Band &) { return Band1PageHeaderChildBeforePrint(); };
}

TQR_MicroRpt2::~TQR_MicroRpt2()
{
    if (QR_MicroRpt2 == this) QR_MicroRpt2 = nullptr;
}

void TQR_MicroRpt2::QR_MicroRpt2BeforePrint()
{
    QRImageSig->visible = SignedPdf();
    qrlCertLabID->text = CurrentCertLabID();

    // Without dmXAppl the list is empty, so Micro2Footer gets no standard lines, only the lab's
    // footer memo.
    const QStringList lines = dmXAppl ? dmXAppl->ApplGetListByDescription(FooterList) : QStringList();
    QRMemoFooter1->text = labreport::Micro2Footer(lines, Text(*Lab().Query_Lab, QStringLiteral("LabsRptFootMemo")));

    // The footer follows its memo: the memo as high as its text, the rest below it.
    const double memoHeight = report::measureText(QRMemoFooter1->text, QRMemoFooter1->font, QRMemoFooter1->width, true)
                                  .height();
    // The memo's height is its text measured at the memo's width, so the text is neither clipped
    // nor followed by a gap before the approval line.
    QRMemoFooter1->height = memoHeight;
    // The signature stands 20 above the approval line and within the band
    // (above it lies the page's body).
    const double y = std::max(QRMemoFooter1->y + memoHeight + Px(2), Px(20));
    // The band must hold both the memo plus Px(44) and the page line Px(19) below the approval
    // line plus one line height. An empty memo gives max(Px(44), Px(20) + Px(19) + 4.6).
    Band4PageFooter->height = std::max(memoHeight + Px(44), y + Px(19) + LineMm);
    QRLabelSigLine->y = y;
    for (report::Text *t : {qrdbDocIdent, lblReportName, qrlPage, qrlPageNumber, qrlTotalPages}) t->y = y + Px(19);
    QRImageSig->y = y - Px(20);
}

bool TQR_MicroRpt2::Band1PageHeaderBeforePrint()
{
    const data::Dataset &labs = *Lab().Query_Lab;
    // The location text combines Location and Location2 through labreport::Location; returning
    // true lets the header print on every page.
    lblLocation->text = labreport::Location(Text(labs, QStringLiteral("Location")), Text(labs, QStringLiteral("Location2")));
    return true;
}

bool TQR_MicroRpt2::Band1PageHeaderChildBeforePrint()
{
    // IsNull is also true for a closed or empty Query_Lab, so the narrative child is skipped in
    // that case too.
    return !IsNull(*Lab().Query_Lab, QStringLiteral("CaseNarrative"));
}
