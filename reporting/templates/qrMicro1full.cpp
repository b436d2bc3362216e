/*
 * Builds the Micro1 report over the lab query in four bands. The page header carries the
 * letterhead, addressee, water-system and sample details. A framed detail band holds the
 * laboratory's entries and results, and a child band carries two footer memos and the
 * sample-invalidation checks, followed by a page footer line. Check boxes are two pictures drawn
 * once in the constructor and swapped per record. At print time, QuickRepBeforePrint sets the
 * signature, review date and accreditation number. The header's handler then fills location,
 * previous-lab date, method boxes and the invalidation list from the current lab and water rows.
 */
#include "reporting/templates/qrMicro1full.h"

#include "core/WorkingDate.h"
#include "platform/data/Dates.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

#include <QPainter>

TqrxMicro1Full *qrxMicro1Full = nullptr;

const QString TqrxMicro1Full::DefaultDisclaimer = QStringLiteral(
    "Results relate only to the parameters tested and to the samples as received by the laboratory. Results meet "
    "the requirements of NELAC unless otherwise noted. This report shall not be reproduced except in full without "
    "the written approval of the laboratory.");

namespace {

constexpr double Box = 3.6;  // a check box, mm

// Draws a 64-pixel square on white with a 4-pixel border inset 2 pixels, plus a rounded
// three-point tick when checked. The picture is placed in Box-by-Box millimetre image elements.
QImage drawBox(bool checked)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(QRectF(2, 2, 60, 60));
    if (checked) {
        p.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{13, 33}, {27, 48}, {52, 15}};
        p.drawPolyline(tick, 3);
    }
    return image;
}

}  // namespace

// The initializer list makes both box pictures before the body runs, because every check image
// below starts as qrImageUnChecked.
TqrxMicro1Full::TqrxMicro1Full(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent)
    : TLabReportTemplate(lab, cust, parent), qrImageChecked(drawBox(true)), qrImageUnChecked(drawBox(false))
{
    setObjectName(QStringLiteral("qrxMicro1Full"));
    title = QStringLiteral("Micro1");
    // The report iterates the lab query. The water and customer queries are read at whatever row
    // they are positioned on when each band prints.
    dataset = lab.Query_Lab;
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &h2o = *lab.Query_LabsH2o;
    data::Dataset &customer = *cust.Query_Customer;
    const double W = ContentWidth();
    const double L = LineMm;

    // ---- page header: addressee, laboratory, sample information ---------------------
    auto &head = addBand(report::BandType::PageHeader, 84);
    PageHeaderBand1 = &head;
    QRMemoAddress = &Letterhead(head, false);
    Addressee(head, 0, 24, 110, L, true);
    // The site address memo is two lines high; callers fill it before a print, and nothing in this
    // class sets it.
    qrlSiteAddress = &head.addMemo(W - 70, 24, 70, 2 * L);
    Caption(head, 0, 41, QStringLiteral("PWS#"));
    Value(head, 12, 41, 40, customer, QStringLiteral("ID"), true);
    Caption(head, 55, 41, QStringLiteral("PWS Name"));
    // Up to the "Lab Sample ID#:" caption and the rule under it: a long name
    // shrinks, then takes two lines (report::fitText).
    Value(head, 75, 41, W - 70 - 76, customer, QStringLiteral("WSName"), true).height = 5.9;
    Caption(head, W - 70, 41, QStringLiteral("Lab Sample ID#:"));
    Value(head, W - 40, 41, 40, labs, QStringLiteral("LabNo"), true);
    head.addLine(0, 47, W, 47);

    Caption(head, 0, 50, QStringLiteral("SAMPLE INFORMATION"), true);
    Caption(head, 0, 56, QStringLiteral("Location:"));
    lblLocation = &Label(head, 35, 56, 70);
    Caption(head, 0, 61, QStringLiteral("Date/Time Collected:"));
    Value(head, 35, 61, 24, labs, QStringLiteral("Date_collected"));
    Value(head, 60, 61, 30, labs, QStringLiteral("Time_Collected"));
    Caption(head, 0, 66, QStringLiteral("Sample Type:"));
    Value(head, 35, 66, 60, h2o, QStringLiteral("Type_of_sample"));
    Caption(head, 0, 71, QStringLiteral("Collected by:"));
    Value(head, 35, 71, 60, labs, QStringLiteral("Col_by"));
    Caption(head, 108, 56, QStringLiteral("Original Lab ID#:"));
    Value(head, 165, 56, W - 165, h2o, QStringLiteral("Prev_Lab"));
    Caption(head, 108, 61, QStringLiteral("If Repeat, Date of Initial Positive:"));
    // Left empty here; PageHeaderBand1BeforePrint fills it from Prev_Lab each time the header
    // prints.
    qrlPrevDate = &Label(head, 165, 61, W - 165);
    Caption(head, 108, 66, QStringLiteral("State Accreditation #:"));
    // QuickRepBeforePrint fills this from CurrentCertLabID at the start of each print.
    qrlCertLabID = &Label(head, 165, 66, W - 165);
    QRLabel_Contact = &Label(head, 108, 71, W - 108);

    // ---- the laboratory's section ----------------------------------------------------
    auto &detail = addBand(report::BandType::Detail, 108);
    DetailBand1 = &detail;
    detail.addFrame(0, 0, W, 106);
    report::Text &use = detail.addLabel(0, 1.5, W, L, QStringLiteral("LAB USE ONLY"));
    use.font.setBold(true);
    use.alignment = Qt::AlignHCenter | Qt::AlignTop;

    double y = 8;
    Caption(detail, 3, y, QStringLiteral("State Accredited Method:"));
    // The lambda captures y by reference, so boxes land on the row y holds when it is called (8
    // mm). Each box starts unchecked until the header handler sets it from the Method text.
    auto methodBox = [&](double x, const QString &caption) {
        report::Image &img = detail.addImage(x, y + 0.4, Box, Box, qrImageUnChecked);
        Caption(detail, x + Box + 1.5, y, caption, true);
        return &img;
    };
    qrImageCL = methodBox(48, QStringLiteral("Colilert"));
    qrImageCS = methodBox(72, QStringLiteral("Colisure"));
    qrImageCL18 = methodBox(97, QStringLiteral("Colilert 18"));
    // "SM 20th Ed" and "9223" are fixed captions without boxes, so they print the same for every
    // method.
    Caption(detail, 127, y, QStringLiteral("SM 20th Ed"), true);
    Caption(detail, 150, y, QStringLiteral("9223"), true);

    // One row puts the caption at 3 mm, date at 58, time at 83, a second caption at 118 and the
    // person at 136. Date, time and person each take their own dataset, which lets the
    // analysis-start row come from the water query.
    auto timeLine = [&](double yy, const QString &caption, data::Dataset &dateSet, const QString &date,
                        data::Dataset &timeSet, const QString &time, const QString &whoCaption, data::Dataset &whoSet,
                        const QString &who) {
        Caption(detail, 3, yy, caption);
        Value(detail, 58, yy, 24, dateSet, date);
        Value(detail, 83, yy, 28, timeSet, time);
        Caption(detail, 118, yy, whoCaption);
        Value(detail, 136, yy, 40, whoSet, who);
    };
    timeLine(15, QStringLiteral("Sample Received Date/Time:"), labs, QStringLiteral("Date_received"), labs,
             QStringLiteral("Time_received"), QStringLiteral("Initials:"), labs, QStringLiteral("Recvd_by"));
    timeLine(20, QStringLiteral("Analysis Start Date/Time:"), h2o, QStringLiteral("Date_Start"), h2o,
             QStringLiteral("Time_Start"), QStringLiteral("Tech:"), h2o, QStringLiteral("Tech"));
    timeLine(25, QStringLiteral("Analysis Complete Date/Time:"), labs, QStringLiteral("Date_analysis"), labs,
             QStringLiteral("Time_analysis"), QStringLiteral("Analyst:"), labs, QStringLiteral("Tech"));

    Caption(detail, 3, 31, QStringLiteral("Evidence of cooling:"));
    Caption(detail, 58, 31, QStringLiteral("Temp:"));
    Value(detail, 70, 31, 14, h2o, QStringLiteral("Temp"));
    // The degree sign: a small raised "o" before the "C".
    detail.addLabel(84, 30.2, 0, 3, QStringLiteral("o")).font.setPointSizeF(6);
    Caption(detail, 85.6, 31, QStringLiteral("C"));
    Caption(detail, 118, 31, QStringLiteral("Cl2 Residual:"));
    Value(detail, 143, 31, 20, h2o, QStringLiteral("Residual_CL2"));
    Caption(detail, 165, 31, QStringLiteral("mg/l"));
    Caption(detail, 3, 36, QStringLiteral("DWP/DHS:"));
    Value(detail, 58, 36, 20, labs, QStringLiteral("Cc_oshd"));

    // Results in their own frame.
    detail.addFrame(3, 42, 90, 17);
    Caption(detail, 6, 43, QStringLiteral("Test Results"), true);
    Caption(detail, 6, 48.5, QStringLiteral("Total Coliforms"));
    Value(detail, 50, 48.5, 40, h2o, QStringLiteral("TC_Abs_Prs"), true);
    Caption(detail, 6, 53.5, QStringLiteral("E.coli"));
    Value(detail, 50, 53.5, 40, h2o, QStringLiteral("Ecoli_Abs_Prs"), true);

    Caption(detail, 98, 43, QStringLiteral("Comments by:"));
    report::Text &notes = detail.addFieldMemo(98, 48, W - 101, 11, labs, QStringLiteral("LabsNotes"));
    // With autoStretch off, the comments memo stays at 11 mm inside the results area however long
    // LabsNotes is.
    notes.autoStretch = false;

    Caption(detail, 3, 64, QStringLiteral("Reported by:"));
    Value(detail, 30, 64, 30, labs, QStringLiteral("Reported_by"));
    Caption(detail, 62, 64, QStringLiteral("Date:"));
    Value(detail, 74, 64, 25, labs, QStringLiteral("Date_reported"));
    // QuickRepBeforePrint shows the signature only while SignedPdf() is true, so it is decided per
    // print.
    QRImageSig = &addSignature(detail, 125, 62, 50, 14);
    Caption(detail, 3, 78, QStringLiteral("Reviewed by:_______________"));
    QRDTTMReviewed = &Label(detail, 62, 78, 50);

    // DisplayNelac shows and hides the NELAC line and its box together with the invalidation list.
    qrlNelac = &Caption(detail, 3, 92, QStringLiteral("Results do not meet NELAC Standards *"));
    qrINelac = &detail.addImage(80, 92.4, Box, Box, qrImageUnChecked);

    // ---- footer memos and the sample-invalidation list ---------------------------------
    auto &child = DetailBand1->addChild(52);
    ChildBand1 = &child;
    qrMemoFooter1 = &child.addMemo(0, 2, W, 2 * L, DefaultDisclaimer);
    qrMemoFooter1->font.setPointSizeF(8);
    qrMemoFooter2 = &child.addMemo(0, 13, W, 2 * L);
    qrMemoFooter2->font.setPointSizeF(8);
    report::Text &inval = Caption(child, 0, 25, QStringLiteral("Sample Invalidation:"), true);
    // InvalidationItems gathers every element DisplayNelac toggles: this caption, six boxes with
    // their captions, and the Other memo, 14 in all.
    InvalidationItems.push_back(&inval);
    // check registers both the box and its caption, so hiding the list also hides the labels. It
    // returns the box so its picture can be set later.
    auto check = [&](double x, double yy, const QString &caption) {
        report::Image &img = child.addImage(x, yy + 0.4, Box, Box, qrImageUnChecked);
        report::Text &t = Caption(child, x + Box + 1.5, yy, caption);
        InvalidationItems.push_back(&img);
        InvalidationItems.push_back(&t);
        return &img;
    };
    qriOld = check(40, 25, QStringLiteral("over 30 hours"));
    qriLeak = check(90, 25, QStringLiteral("leak"));
    qriHeavy = check(120, 25, QStringLiteral("heavy no-coliform growth"));
    qriBottle = check(40, 31, QStringLiteral("not received in lab-supplied bottle"));
    qriTemp = check(120, 31, QStringLiteral("not incubated at proper temperature"));
    qriOther = check(40, 37, QStringLiteral("other:"));
    report::Text &other = child.addFieldMemo(60, 37, W - 60, L, h2o, QStringLiteral("Other"));
    InvalidationItems.push_back(&other);

    // ---- page footer ----------------------------------------------------------------------
    auto &foot = addBand(report::BandType::PageFooter, 7);
    PageFooterBand1 = &foot;
    // AddPageLine lays out the shared footer line and returns its identification, page-total and
    // report-name labels. A second total label is then added at 117 mm.
    const PageLine line = AddPageLine(foot, 1);
    qrdbDocIdent = line.ident;
    qrlTotalPages = line.total;
    qrlTotalPages2 = &addTotalPages(foot, 117, 1, 14, L);
    lblReportName = line.name;

    // The report-level handler runs once before printing. The header handler runs each time the
    // header band prints, reading the rows the lab and water queries are on.
    beforePrint = [this](report::Report &) { QuickRepBeforePrint(); };
    PageHeaderBand1->beforePrint = [this](report::Band &) { return PageHeaderBand1BeforePrint(); };
}

TqrxMicro1Full::~TqrxMicro1Full()
{
    if (qrxMicro1Full == this) qrxMicro1Full = nullptr;
}

QImage TqrxMicro1Full::GetCheck(bool checked) const
{
    // Returns one of the two pictures made in the constructor, so no drawing happens per record.
    return checked ? qrImageChecked : qrImageUnChecked;
}

void TqrxMicro1Full::QuickRepBeforePrint()
{
    // A signed PDF shows the signature and, after "Date:__", today's date in mm/dd/yy form. Any
    // other output gets a blank "Date:________" for a handwritten date.
    QRImageSig->visible = SignedPdf();
    QRDTTMReviewed->text = SignedPdf() ? QStringLiteral("Date:__") + data::formatLegacy(QStringLiteral("mm/dd/yy"), QDate::currentDate())
                                 : QStringLiteral("Date:________");
    qrlCertLabID->text = CurrentCertLabID();
}

bool TqrxMicro1Full::PageHeaderBand1BeforePrint()
{
    const data::Dataset &labs = *Lab().Query_Lab;
    const data::Dataset &h2o = *Lab().Query_LabsH2o;
    // Text reads the current row of each query, so both queries must already be on the lab being
    // printed.
    lblLocation->text = labreport::Location(Text(labs, QStringLiteral("Location")), Text(labs, QStringLiteral("Location2")));
    qrlPrevDate->text = labreport::PrevLabDate(Text(h2o, QStringLiteral("Prev_Lab")));

    // MethodChecks turns the single Method text into three flags, and each flag drives one of the
    // Colilert, Colisure and Colilert 18 boxes.
    const labreport::MethodBoxes m = labreport::MethodChecks(Text(h2o, QStringLiteral("Method")));
    qrImageCL->image = GetCheck(m.colilert);
    qrImageCS->image = GetCheck(m.colisure);
    qrImageCL18->image = GetCheck(m.colilert18);

    // The invalidation list and the NELAC line appear only when ProperContainer is not null for
    // the current water row.
    DisplayNelac(!IsNull(h2o, QStringLiteral("ProperContainer")));
    // The second footer memo is hidden whenever Cc_oshd reads as yes.
    qrMemoFooter2->visible = !labreport::YesText(Text(labs, QStringLiteral("Cc_oshd")));
    // Always returns true, so this handler never suppresses the header band.
    return true;
}

void TqrxMicro1Full::DisplayNelac(bool show)
{
    // Visibility is set for all the items first, so the hide case returns before any data is read
    // and the boxes keep their last pictures.
    for (report::Element *e : InvalidationItems) e->visible = show;
    qrlNelac->visible = show;
    qrINelac->visible = show;
    if (!show) return;
    const data::Dataset &h2o = *Lab().Query_LabsH2o;
    // Reads a flag as false when the water query is inactive or empty, the field does not exist,
    // or its value is null; only otherwise is asBoolean used.
    auto flag = [&h2o](const char *field) {
        const data::Field *f = h2o.active() && !h2o.isEmpty() ? h2o.findField(QString::fromLatin1(field)) : nullptr;
        return f && !f->isNull() && f->asBoolean();
    };
    qriOld->image = GetCheck(flag("OldSample"));
    qriLeak->image = GetCheck(flag("Leak"));
    qriHeavy->image = GetCheck(flag("HeavyGrowth"));
    // These two boxes are inverted: a false, null or missing ProperContainer or PropertTemp prints
    // a checked box.
    qriBottle->image = GetCheck(!flag("ProperContainer"));
    qriTemp->image = GetCheck(!flag("PropertTemp"));
    // The Other box is checked whenever the Other text is non-empty, and the memo beside it prints
    // that text.
    qriOther->image = GetCheck(!Text(h2o, QStringLiteral("Other")).isEmpty());
    qrINelac->image = GetCheck(flag("FailedNelac"));
}
