/*
 * Builds the state drinking-water form as one fixed 245 mm sub-detail band over the lab query: a
 * logo, two centred headings and the letterhead, then eight framed sections stacked down the page.
 * Each section holds a bold caption plus answers and check boxes. Every answer and box registers
 * an empty label in Answers under its form-field name, so it prints blank unless a caller fills
 * it. The lab number is the only field bound to the lab query, and the form has no print-time
 * handlers.
 */
#include "reporting/templates/qrDrinkingWPDF.h"

#include "samples/labs/DataModule_Lab1.h"

// The program's shared pointer to this form; it starts null and the constructor does not set it.
TqrDrinkingWPDF *qrDrinkingWPDF = nullptr;

TqrDrinkingWPDF::TqrDrinkingWPDF(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent)
    : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("qrDrinkingWPDF"));
    title = QStringLiteral("Drinking Water Form");
    pageSize = QPageSize(QPageSize::Letter);
    data::Dataset &labs = *lab.Query_Lab;
    const double W = ContentWidth();
    const double L = LineMm;
    font.setPointSize(8);

    // The whole form lives in this one band, so the sections below must fit its 245 mm: the last
    // section starts at y = 220 and is 14 mm high, ending at 234.
    report::Band &band = addSubDetail(labs, 245);
    DetailBand1 = &band;

    // Headings span the content width, and the label height is half the point size in millimetres,
    // so the 12-point title gets a 6 mm line and the 10-point subtitle a 5 mm one.
    auto heading = [&](double y, const QString &text, int size) {
        report::Text &t = band.addLabel(0, y, W, size * 0.5, text);
        t.font.setPointSize(size);
        t.font.setBold(true);
        t.alignment = Qt::AlignHCenter | Qt::AlignTop;
    };
    // Each section is a frame W wide and h high with its bold caption inset 1.5 mm. The caller
    // then advances y by h + 2, which keeps a 2 mm gap between frames.
    auto section = [&](double y, double h, const QString &caption) {
        band.addFrame(0, y, W, h);
        report::Text &t = band.addLabel(1.5, y + 0.8, W - 3, L, caption);
        t.font.setBold(true);
    };
    // An answer: a caption and a blank box named after its form field.
    auto answer = [&](double x, double y, double w, const QString &caption, const QString &field) {
        Caption(band, x, y, caption);
        // The rule starts after the caption, whose width is estimated at 1.6 mm per character plus
        // 2 mm. For example, "PWS ID" has 6 characters, so the blank begins 11.6 mm right of x and
        // is w - 11.6 wide.
        const double cw = caption.size() * 1.6 + 2;
        band.addLine(x + cw, y + L - 0.6, x + w, y + L - 0.6);
        // QHash::insert replaces an earlier entry with the same key, so each field name must be
        // used once or the earlier label drops out of Answers.
        Answers.insert(field, &band.addLabel(x + cw, y, w - cw, L, QString()));
    };
    // A 3 mm square frame is drawn 0.6 mm down so it sits on the text line, with an empty 3 mm
    // label over it for the mark and the caption 4.5 mm to the right.
    auto box = [&](double x, double y, const QString &caption, const QString &field) {
        band.addFrame(x, y + 0.6, 3, 3);
        Answers.insert(field, &band.addLabel(x, y, 3, L, QString()));
        Caption(band, x + 4.5, y, caption);
    };

    addLogo(band, 0, 0, 24, 14);
    heading(1, QStringLiteral("State Drinking Water Program"), 12);
    heading(8, QStringLiteral("Microbiology Laboratory Reporting Form"), 10);
    // The letterhead goes in a 60 mm block at the top-right corner, right-aligned, opposite the 24
    // mm logo at the left.
    QRMemoAddress = &addOwnerAddress(band, W - 60, 0, 60, 16);
    QRMemoAddress->alignment = Qt::AlignRight | Qt::AlignTop;

    double y = 18;
    section(y, 26, QStringLiteral("Water System"));
    answer(2, y + 6, 120, QStringLiteral("System name"), QStringLiteral("PWSname"));
    answer(126, y + 6, W - 128, QStringLiteral("PWS ID"), QStringLiteral("PWSid"));
    answer(2, y + 12, 120, QStringLiteral("Address"), QStringLiteral("PWSaddress"));
    answer(126, y + 12, W - 128, QStringLiteral("Phone"), QStringLiteral("PWSphone"));
    answer(2, y + 18, 120, QStringLiteral("Sample location"), QStringLiteral("SampleLocation"));
    Caption(band, 126, y + 18, QStringLiteral("Lab No"));
    // The lab number is the one value read from the lab query; its value starts a fixed 16 mm
    // after the caption rather than a measured width.
    QRDBTextLabNo = &Value(band, 142, y + 18, W - 144, labs, QStringLiteral("LabNo"), true);

    y += 28;
    section(y, 20, QStringLiteral("Collection, Receipt and Analysis"));
    answer(2, y + 6, 62, QStringLiteral("Collected"), QStringLiteral("Collected"));
    box(68, y + 6, QStringLiteral("AM"), QStringLiteral("CBCollectedAM"));
    box(80, y + 6, QStringLiteral("PM"), QStringLiteral("CBCollectedPM"));
    answer(96, y + 6, W - 98, QStringLiteral("Received"), QStringLiteral("Received"));
    answer(2, y + 12, 90, QStringLiteral("Analysis started"), QStringLiteral("Analyzed"));
    answer(96, y + 12, W - 98, QStringLiteral("Collected by"), QStringLiteral("CollectedBy"));

    y += 22;
    section(y, 24, QStringLiteral("Distribution Sample"));
    box(2, y + 6, QStringLiteral("Routine"), QStringLiteral("CBDistRoutine"));
    box(34, y + 6, QStringLiteral("Repeat"), QStringLiteral("CBDistRepeat"));
    box(66, y + 6, QStringLiteral("Special"), QStringLiteral("CBDistSpecial"));
    box(98, y + 6, QStringLiteral("Other"), QStringLiteral("CBDistOther"));
    answer(2, y + 13, W - 4, QStringLiteral("Sample address"), QStringLiteral("SampleAddress"));
    answer(2, y + 18, 94, QStringLiteral("Original positive lab ID"), QStringLiteral("SampleOriginalPostiveID"));
    answer(100, y + 18, W - 102, QStringLiteral("Initial positive"), QStringLiteral("SampleInitialPositive"));

    y += 26;
    section(y, 20, QStringLiteral("Source Sample"));
    box(2, y + 6, QStringLiteral("Raw"), QStringLiteral("CBSrcRaw"));
    box(34, y + 6, QStringLiteral("Repeat"), QStringLiteral("CBSrcRepeat"));
    box(66, y + 6, QStringLiteral("Special"), QStringLiteral("CBSrcSpecial"));
    box(98, y + 6, QStringLiteral("Other"), QStringLiteral("CBSrcOther"));
    answer(2, y + 13, 94, QStringLiteral("Original positive lab ID"), QStringLiteral("SourceOriginalPositiveID"));
    answer(100, y + 13, W - 102, QStringLiteral("Initial positive"), QStringLiteral("SourceInitialPositive"));

    y += 22;
    section(y, 38, QStringLiteral("Method"));
    const QList<std::pair<QString, QString>> methods{
        {"SM 19th ed.", "CBMethod19"},   {"SM 20th ed.", "CBMethod20"},     {"SM 21st ed.", "CBMethod21"},
        {"9221 B", "CBMethod9221B"},     {"9221 D", "CBMethod9221D"},       {"9221 D/E", "CBMethod9221DE"},
        {"9221 D/F", "CBMethod9221DF"},  {"9221 E", "CBMethod9221E"},       {"9221 F", "CBMethod9221F"},
        {"9222 B", "CBMethod9222B"},     {"9222 B/E", "CBMethod9222BE"},    {"9222 B/F", "CBMethod9222BF"},
        {"9222 B/G", "CBMethod9222BG"},  {"9223", "CBMethod9223"},          {"Chromocult", "CBMethodChromcult"},
        {"m-ColiBlue24", "CBMethodColiBlue"}, {"Colilert", "CBMethodColiert"}, {"Colilert-18", "CBMethodColiert18"},
        {"Coliscan", "CBMethodColiscan"}, {"Colisure", "CBMethodColisure"}, {"ColiTag", "CBMethodColiTag"},
        {"MI agar", "CBMethodMiagar"},   {"Readycult", "CBMethodReadycult"}};
    // The boxes form five columns W/5 apart and rows 5.5 mm apart. The 23 methods fill rows 0 to
    // 4, the last at y + 28, so the "Other method" answer at y + 33 stays clear and inside the 38
    // mm frame.
    for (int i = 0; i < methods.size(); ++i)
        box(2 + (i % 5) * (W / 5), y + 6 + (i / 5) * 5.5, methods[i].first, methods[i].second);
    answer(2, y + 33, W - 4, QStringLiteral("Other method"), QStringLiteral("MethodOther"));

    y += 40;
    section(y, 20, QStringLiteral("Sample Invalid"));
    box(2, y + 6, QStringLiteral("Leak"), QStringLiteral("cbSampleInvLeak"));
    box(30, y + 6, QStringLiteral("Heavy non-coliform growth"), QStringLiteral("cbSampleInvGrowth"));
    box(90, y + 6, QStringLiteral("Over 30 hours"), QStringLiteral("cbSampleInv30"));
    box(124, y + 6, QStringLiteral("Other"), QStringLiteral("cbSampleInvOther"));
    answer(2, y + 13, W - 4, QStringLiteral("Other reason"), QStringLiteral("SampleInvalidOther"));

    y += 22;
    section(y, 20, QStringLiteral("Results"));
    box(2, y + 6, QStringLiteral("Total coliform present"), QStringLiteral("CBTCPresent"));
    box(60, y + 6, QStringLiteral("Total coliform absent"), QStringLiteral("CBTCAbsent"));
    box(2, y + 12, QStringLiteral("E. coli present"), QStringLiteral("CBEcoliPresent"));
    box(60, y + 12, QStringLiteral("E. coli absent"), QStringLiteral("CBEcoliAbsent"));
    answer(120, y + 6, W - 122, QStringLiteral("Chlorine residual"), QStringLiteral("ChlorineResidual"));

    y += 22;
    section(y, 18, QStringLiteral("Laboratory Use"));
    answer(2, y + 6, 100, QStringLiteral("Reviewed by"), QStringLiteral("LabUseReviewedBy"));
    answer(106, y + 6, W - 108, QStringLiteral("Date"), QStringLiteral("LabUseReviewedByDate"));
    answer(2, y + 12, W - 4, QStringLiteral("Footer"), QStringLiteral("VelmoraFooter"));

    y += 20;
    section(y, 14, QStringLiteral("State Use Only"));
    answer(2, y + 6, W - 4, QStringLiteral("Received by the state"), QStringLiteral("StateUse"));
}

TqrDrinkingWPDF::~TqrDrinkingWPDF()
{
    // Clears the global only when it refers to this object, so destroying a second instance leaves
    // the program's own one in place.
    if (qrDrinkingWPDF == this) qrDrinkingWPDF = nullptr;
}
