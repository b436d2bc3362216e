/*
 * Builds the route sheet over the routes module's Query_Route stops. The page header shows the
 * selected route, the qrlTitle1 line set by Prepare, and analysis blanks. A first-page title band
 * holds mileage, time, signature and the SOP number from the application settings. Each stop gets
 * a detail band, and a footer holds the review line. Stop details come from Query_Address and
 * Query_Customer through sheetText. DetailBand1BeforePrint grows each stop's band to fit its
 * special-location text and pushes the handwritten blanks down by the same amount.
 */
#include "reporting/templates/qrxroute.h"

#include "core/dmXAppl.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/labs/RouteRules.h"

#include <algorithm>

Tqrxroute *qrxroute = nullptr;

namespace {

// Returns empty text for a closed dataset, an empty dataset or a missing field. This lets a stop
// without address or customer rows print blanks instead of failing.
QString sheetText(const data::Dataset &ds, const char *name)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

}  // namespace

Tqrxroute::Tqrxroute(TdmRoutes &routes, QObject *parent) : TReportTemplate(parent), routes_(routes)
{
    using accounts::Width;
    data::QueryDataset &stops = *routes_.Query_Route;
    setObjectName(QStringLiteral("qrxroute"));
    title = QStringLiteral("Route List");
    pageSize = QPageSize(QPageSize::Letter);
    orientation = QPageLayout::Portrait;
    font = QFont(QStringLiteral("Arial"), 10);
    dataset = &stops;
    // A route with no stops still prints its header, title band and footer.
    printIfEmpty = true;

    // The page header: the route, the title, the page and the analysis blanks.
    auto &head = addBand(report::BandType::PageHeader, 30);
    // Computed at print time, so the route shown is whatever SelectedRoute returns when each page
    // header prints.
    report::Text &route = head.addComputed(0, 0, 90, 7, [this] { return routes_.SelectedRoute(); });
    route.font.setBold(true);
    route.font.setPointSize(14);
    report::Text &list = head.addLabel(90, 0, 50, 7, QStringLiteral("Route List"));
    list.font.setBold(true);
    list.font.setPointSize(14);
    head.addPageNumber(150, 1, Width - 150, 6, QStringLiteral("Page - %1")).alignment = Qt::AlignRight | Qt::AlignTop;
    qrlTitle1 = &head.addLabel(0, 8, 120, 6, QString());
    qrlTitle1->font.setBold(true);
    head.addLabel(0, 15, Width, 5,
                  QStringLiteral("Analysis Start Date/Time  ____________  Initials____       Analysis Complete "
                                 "Date/Time____________ Initials____"));
    head.addLabel(0, 21, Width, 5,
                  QStringLiteral("[ ] 20th Ed         [ ]  9223        [ ]   Colilert            [ ]  Colisure"));
    head.addLine(0, 28, Width, 28);

    // The title band, on the first page only.
    auto &titleBand = addBand(report::BandType::Title, 36);
    titleBand.addLabel(0, 2, 95, 6, QStringLiteral("Beginning Mileage:  _________________"));
    titleBand.addLabel(100, 2, 95, 6, QStringLiteral("Time Out: ___________"));
    titleBand.addLabel(0, 9, 95, 6, QStringLiteral("Ending Mileage: ____________________"));
    titleBand.addLabel(100, 9, 95, 6, QStringLiteral("Time In: _____________"));
    titleBand.addLabel(0, 16, 95, 6, QStringLiteral("Signature: ________________________________"));
    titleBand.addLabel(100, 16, 95, 6, QStringLiteral("DATE COLLECTED: _____________________________"));
    // When dmXAppl is null or the setting is absent, the line ends with an empty SOP number.
    qrlSop = &titleBand.addComputed(0, 24, Width, 6, [] {
        const QString sop = dmXAppl ? dmXAppl->ApplVarWithDefault(QString::fromLatin1(kSopSetting), QString()) : QString();
        return QStringLiteral("Sampled per Velmora Corp. Sampling SOP #") + sop;
    });
    titleBand.addLine(0, 33, Width, 33);

    // One band per stop, kept on one page; the special locations make it taller
    // (DetailBand1BeforePrint moves the blanks below them).
    auto &detail = addBand(report::BandType::Detail, kStopHeight);
    report::Text &code = detail.addField(0, 1, 40, 6, stops, QStringLiteral("Customer_code"));
    code.font.setBold(true);
    qrdbSpecial = &detail.addField(42, 1, 80, kLineHeight, stops, QStringLiteral("Special_Location"));
    qrdbSpecial->wordWrap = true;
    const data::Dataset &address = *routes_.Query_Address;
    const data::Dataset &customer = *routes_.Query_Customer;
    detail.addComputed(125, 1, 70, 5, [&address] { return sheetText(address, "add"); });
    qrlCityStZip = &detail.addLabel(125, 6, 70, 5, QString());
    detail.addComputed(125, 11, 70, 5, [&address] { return sheetText(address, "Phone"); });
    qrdbLocation = &detail.addComputed(42, 7, 80, 5, [&customer] { return sheetText(customer, "Location"); });
    detail.addComputed(0, 7, 40, 5, [&customer] { return sheetText(customer, "WSName"); }).wordWrap = true;
    // Records each blank with its original y. The per-stop shift can then always start from that
    // position instead of adding to the last stop's shift.
    const auto blank = [this](report::Element &e) {
        blanks_.push_back({&e, e.y});
        return &e;
    };
    blank(detail.addLabel(0, 18, 12, 5, QStringLiteral("Time:")));
    blank(detail.addLine(12, 22, 45, 22));
    blank(detail.addLabel(50, 18, 14, 5, QStringLiteral("LabNo:")));
    // blank returns the Element it was given, and addLabel made a Text, so the cast recovers the
    // Text type for Prepare to set.
    qrlLabNo = static_cast<report::Text *>(blank(detail.addLabel(65, 18, 60, 5, QStringLiteral("__________"))));
    blank(detail.addLabel(0, 25, Width, 5, QStringLiteral("Bottle No: ____________  Rout  Spec     Temp ____")));
    blank(detail.addLine(0, 32, Width, 32));
    detail.beforePrint = [this](report::Band &b) { return DetailBand1BeforePrint(b); };

    auto &foot = addBand(report::BandType::PageFooter, 8);
    foot.addLabel(0, 1, Width, 5, QStringLiteral("Transcription Reviewed by___________ Date______"));
}

Tqrxroute::~Tqrxroute()
{
    if (qrxroute == this) qrxroute = nullptr;
}

// Sets the lab-number blank and the header's second line. Call it before printing, because nothing
// else in this file sets these texts.
void Tqrxroute::Prepare(const QString &labNo, const QString &title1)
{
    qrlLabNo->text = labNo;
    qrlTitle1->text = title1;
}

bool Tqrxroute::DetailBand1BeforePrint(report::Band &band)
{
    // The special locations' lines (a long one wraps, about 45 characters to the line).
    int lines = 0;
    // Counts one line per text line plus one per 46 characters. For example, a 100-character line
    // counts 1 + 100/46 = 3. Empty text still splits into one element and counts 1.
    for (const QString &line : sheetText(*routes_.Query_Route, "Special_Location").split(QLatin1Char('\n')))
        lines += 1 + int(line.trimmed().size()) / 46;
    qrdbSpecial->height = std::max(1, lines) * kLineHeight;
    // Extra room is needed only when the special text, starting at y 1, runs past 16. A height of
    // 20 gives 1 + 20 − 16 = 5; a height of 10 gives 0.
    const double below = std::max(0.0, 1 + qrdbSpecial->height - 16);
    // Each blank moves from its saved original y, so a tall stop does not push the blanks of the
    // stops after it.
    for (const auto &[element, y] : blanks_) element->y = y + below;
    band.height = kStopHeight + below;

    // Query_Address is read only after ReadStopDetails has been called for the current stop.
    routes_.ReadStopDetails();
    const data::Dataset &address = *routes_.Query_Address;
    const QString city = sheetText(address, "City_st"), state = sheetText(address, "St"), zip = sheetText(address, "Zip");
    // When city, state and zip are all empty, the label prints nothing instead of a lone ", ".
    // Otherwise it prints "city, ST  zip".
    qrlCityStZip->text = city.isEmpty() && state.isEmpty() && zip.isEmpty()
                             ? QString()
                             : city + QStringLiteral(", ") + state + QStringLiteral("  ") + zip;
    // The location shares the x position of the special-location field and would be overlapped by
    // its wrapped lines. It shows only when there is no special text.
    qrdbLocation->visible = sheetText(*routes_.Query_Route, "Special_Location").isEmpty();
    return true;
}
