/*
 * The base layout of the lab report templates. It holds the lab and customer modules and builds
 * bands from small helpers that place items LineMm high and set their fonts. Address lines read
 * whatever AddressRows returns when they print: the customer's Query_Address, unless an
 * AddressRowsFor object is alive. Such an object redirects the address lines to another dataset
 * and restores the previous one when destroyed, so redirections can nest. Text and IsNull read
 * fields defensively, so computed items still work on a closed or empty dataset.
 */
#include "reporting/templates/LabReportTemplate.h"

#include "platform/data/Dataset.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

TLabReportTemplate::TLabReportTemplate(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent)
    : TReportTemplate(parent), lab_(lab), cust_(cust)
{
    font = QFont(QStringLiteral("DejaVu Sans"), 9);
    pageSize = QPageSize(QPageSize::Letter);
    margins = QMarginsF(10, 10, 10, 8);
}

TLabReportTemplate::~TLabReportTemplate() = default;

// Saves whatever redirection is current, not the default, so nested scopes unwind in the reverse
// order.
TLabReportTemplate::AddressRowsFor::AddressRowsFor(TLabReportTemplate &report, data::Dataset &rows)
    : report_(report), previous_(report.addressRows_)
{
    report_.addressRows_ = &rows;
}

TLabReportTemplate::AddressRowsFor::~AddressRowsFor()
{
    // The restored value may be null, which makes AddressRows fall back to Query_Address.
    report_.addressRows_ = previous_;
}

data::Dataset &TLabReportTemplate::AddressRows() const
{
    // Chosen at each call rather than when items are built, so the lambdas made in Addressee
    // follow the redirection current at print time.
    return addressRows_ ? *addressRows_ : *cust_.Query_Address;
}

QString TLabReportTemplate::Text(const data::Dataset &ds, const QString &field)
{
    // A closed or empty dataset, or a missing field, gives empty text instead of failing.
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(field);
    return f ? f->asString() : QString();
}

bool TLabReportTemplate::IsNull(const data::Dataset &ds, const QString &field)
{
    // Missing data counts as null: a closed dataset, an empty one, or no such field all give true.
    if (!ds.active() || ds.isEmpty()) return true;
    const data::Field *f = ds.findField(field);
    return !f || f->isNull();
}

double TLabReportTemplate::ContentWidth() const
{
    // For Letter with the constructor's margins: 215.9 - 10 - 10 = 195.9.
    return pageSizeMm().width() - margins.left() - margins.right();
}

report::Text &TLabReportTemplate::Letterhead(report::Band &band, bool heading)
{
    const double W = ContentWidth();
    // The laboratory's own picture fills the box; without one the drawn mark
    // stands at its left with the laboratory's name beside it.
    addLogo(band, 0, 0, 62, 20);
    // Evaluated when the band prints. The name is empty whenever a logo picture exists, so it
    // never prints over the picture.
    report::Text &name = band.addComputed(22, 2, 54, 16, [] { return LogoPicture().isNull() ? OwnerBusName() : QString(); });
    name.font.setPointSize(12);
    name.font.setBold(true);
    name.wordWrap = true;
    if (heading) {
        // Spans the full content width and is centred, so the heading stays centred between the
        // logo and the address boxes.
        report::Text &t = band.addLabel(0, 6, W, 8, QStringLiteral("TEST REPORT"));
        t.font.setPointSize(14);
        t.font.setBold(true);
        t.alignment = Qt::AlignHCenter | Qt::AlignTop;
    }
    // Right-aligned block of width 70 ending at the content edge. It is returned so callers can
    // change it further.
    report::Text &memo = addOwnerAddress(band, W - 70, 0, 70, 20);
    memo.font.setPointSizeF(8);
    return memo;
}

TLabReportTemplate::PageLine TLabReportTemplate::AddPageLine(report::Band &band, double y)
{
    const double W = ContentWidth();
    PageLine p;
    p.ident = &addDocIdent(band, 0, y, 80, LineMm);
    p.page = &Caption(band, 85, y, QStringLiteral("Page"));
    // The number centred in a narrow box, so "Page 1 of 3" reads as one text.
    p.number = &band.addPageNumber(93.5, y, 6, LineMm, QStringLiteral("%1"));
    p.number->alignment = Qt::AlignHCenter | Qt::AlignTop;
    // The total starts where the number box ends: 93.5 + 6 = 99.5.
    p.total = &addTotalPages(band, 99.5, y, 16, LineMm);
    // Occupies the last 30 units of the content width, right-aligned.
    p.name = &addReportName(band, W - 30, y, 30, LineMm);
    p.name->alignment = Qt::AlignRight | Qt::AlignTop;
    return p;
}

report::Text &TLabReportTemplate::ColumnTitle(report::Band &band, const Column &c, double y, const QString &text)
{
    report::Text &t = band.addLabel(c.x, y, c.w, LineMm, text);
    t.font.setBold(true);
    t.font.setPointSizeF(8);
    return t;
}

report::Text &TLabReportTemplate::Cell(report::Band &band, const Column &c, data::Dataset &ds, const QString &field)
{
    report::Text &t = band.addField(c.x, 0, c.w, LineMm, ds, field);
    t.font.setPointSizeF(8);
    // A value too long for its column wraps and the row grows: never cut.
    t.autoStretch = true;
    return t;
}

report::Text &TLabReportTemplate::Cell(report::Band &band, const Column &c)
{
    // An empty cell that the caller fills with text, using the same font and stretching as field
    // cells.
    report::Text &t = band.addLabel(c.x, 0, c.w, LineMm, QString());
    t.font.setPointSizeF(8);
    t.autoStretch = true;
    return t;
}

report::Text &TLabReportTemplate::Caption(report::Band &band, double x, double y, const QString &text, bool bold)
{
    report::Text &t = band.addLabel(x, y, 0, LineMm, text);
    t.font.setBold(bold);
    return t;
}

report::Text &TLabReportTemplate::Value(report::Band &band, double x, double y, double w, data::Dataset &ds,
                                        const QString &field, bool bold)
{
    report::Text &t = band.addField(x, y, w, LineMm, ds, field);
    t.font.setBold(bold);
    return t;
}

report::Text &TLabReportTemplate::Label(report::Band &band, double x, double y, double w, bool bold)
{
    report::Text &t = band.addLabel(x, y, w, LineMm, QString());
    t.font.setBold(bold);
    return t;
}

void TLabReportTemplate::Addressee(report::Band &band, double x, double y, double w, double lineHeight, bool bold,
                                   std::vector<report::Text *> *items)
{
    int line = 0;
    // Three lines, each lineHeight below the last. With y 10 and lineHeight 4: Name at 10, add at
    // 14, CityStZip at 18.
    for (const char *field : {"Name", "add", "CityStZip"}) {
        const QString name = QString::fromLatin1(field);
        // name is captured by value because it changes on each pass, and this is captured too, so
        // the template must outlive the band's items.
        report::Text &t = band.addComputed(x, y + line++ * lineHeight, w, lineHeight,
                                           [this, name] { return Text(AddressRows(), name); });
        t.font.setBold(bold);
        // Optional output list so the caller can restyle or move the three items; passing null
        // skips it.
        if (items) items->push_back(&t);
    }
}

void TLabReportTemplate::FillSourceLabels(report::Text &id, report::Text &name) const
{
    // Reads the current rows of the three queries once, when called, not at print time as
    // Addressee's items do.
    const labreport::SourceLabels s =
        labreport::Source(Text(*lab_.Query_Lab, QStringLiteral("SourceID")),
                          Text(*cust_.Query_Source, QStringLiteral("SourceName")),
                          Text(*cust_.Query_Customer, QStringLiteral("Water_System_Sources")));
    id.text = s.id;
    name.text = s.name;
}
