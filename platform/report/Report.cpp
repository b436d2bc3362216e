/*
 * Builds reports from bands of elements and lays them out into a Document of placed items. A
 * Report owns its bands, each Band owns its elements and a chain of child bands, and group footers
 * and sub-detail headers and footers are linked to their bands by pointers. Report::prepare runs a
 * Layouter that walks the master dataset row by row, closing and opening groups as their values
 * change, printing each sub-detail's rows after the master's detail and moving to a new page when
 * a body band would cross the space above the page footer. Sum and Count texts add up as rows
 * print; those under a group footer start again after each print.
 */
#include "platform/report/Report.h"

#include "platform/data/Dataset.h"
#include "platform/data/Dates.h"
#include "platform/report/Document.h"

#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

namespace report {

namespace {

// A band fits when it overshoots the body by less than this (mm): page sizes
// come back from points with rounding.
constexpr double FitTolerance = 0.01;

// The band a child chain hangs from.
const Band &chainRoot(const Band &band)
{
    // Climbs through Child bands to the first band that is not a child; each child's parent is the
    // band just above it in the chain.
    const Band *b = &band;
    while (b->type() == BandType::Child && b->parent()) b = b->parent();
    return *b;
}

QString formatField(const data::Field &f, const QString &format)
{
    // An empty format gives the field's own display text, nulls included; with a format, a null
    // prints empty.
    if (format.isEmpty()) return f.displayText();
    if (f.isNull()) return {};
    switch (f.type()) {
    case data::ColType::Money:
    case data::ColType::Hundredths:
        return f.asMoney().format(format);
    case data::ColType::Integer:
    case data::ColType::BigInt:
        try {
            // Integers are formatted as Money built from their units; one Money cannot hold falls
            // back to the plain display text.
            return data::Money::fromUnits(f.asLargeInt()).format(format);
        } catch (const std::overflow_error &) {
            return f.displayText();
        }
    case data::ColType::Float:
        // Floats pass through a four-decimal text so Money can parse them; a value that does not
        // parse prints unformatted.
        if (const auto m = data::Money::parse(QString::number(f.asFloat(), 'f', 4))) return m->format(format);
        return f.displayText();
    case data::ColType::Date:
        return data::formatLegacy(format, f.asDate());
    case data::ColType::DateTime:
        return data::formatLegacy(format, f.asDateTime());
    default:
        return f.displayText();
    }
}

// The amount a Sum adds for a field: texts and floats that do not parse count as zero, and every
// type not listed is read as an integer of units.
data::Money moneyOf(const data::Field &f)
{
    switch (f.type()) {
    case data::ColType::Money:
    case data::ColType::Hundredths:
        return f.asMoney();
    case data::ColType::Float:
        return data::Money::parse(QString::number(f.asFloat(), 'f', 4)).value_or(data::Money());
    case data::ColType::Text:
    case data::ColType::Memo:
        return data::Money::parse(f.asString()).value_or(data::Money());
    default:
        return data::Money::fromUnits(f.asLargeInt());
    }
}

data::Field &fieldOf(const data::Dataset &ds, const QString &name)
{
    data::Field *f = ds.findField(name);
    if (!f) {
        const QString owner = ds.objectName().isEmpty() ? QStringLiteral("dataset") : ds.objectName();
        // A field that is missing stops the layout with an Error naming the field and the dataset,
        // or "dataset" when it has no name.
        throw Error(QStringLiteral("The report prints field \"%1\", which %2 does not have").arg(name, owner));
    }
    return *f;
}

bool hasRow(const data::Dataset *ds)
{
    // A dataset has a row to read only when it exists, is open and is not empty.
    return ds && ds->active() && !ds->isEmpty();
}

}  // namespace

// --- elements ---------------------------------------------------------------

Element::Element(Band &band, Kind kind, double x_, double y_, double w, double h)
    : x(x_), y(y_), width(w), height(h), band_(&band), kind_(kind)
{
}

Element::~Element() = default;

Text::Text(Band &band, Source source_, double x_, double y_, double w, double h)
    : Element(band, Kind::Text, x_, y_, w, h), source(source_), font(band.report().font)
{
}

QString Text::currentText() const
{
    switch (source) {
    case Source::Label:
    case Source::PageNumber:
        return text;
    case Source::Field:
        // Without a current row a field prints empty.
        if (!hasRow(dataset)) return {};
        return formatField(fieldOf(*dataset, fieldName), displayFormat);
    case Source::Computed:
        return compute ? compute() : QString();
    case Source::Date:
        // Date and time use the moment fixed once in prepare(), so every page of one run shows the
        // same instant.
        return data::formatDate(band().report().printTimeUsed_.date());
    case Source::Time:
        return data::formatLegacy(QStringLiteral("tt"), band().report().printTimeUsed_);
    case Source::Sum: {
        QString format = displayFormat;
        // The format falls back to the field's own display format, then to "0.00".
        if (format.isEmpty() && dataset)
            if (const data::Field *f = dataset->findField(fieldName)) format = f->displayFormat;
        return sum_.format(format.isEmpty() ? QStringLiteral("0.00") : format);
    }
    case Source::Count:
        return QString::number(count_);
    }
    return {};
}

void Text::accumulate()
{
    // The count grows on every call; only a Sum whose dataset has a row adds an amount, and a null
    // adds nothing.
    ++count_;
    if (source != Source::Sum || !hasRow(dataset)) return;
    const data::Field &f = fieldOf(*dataset, fieldName);
    if (!f.isNull()) sum_ += moneyOf(f);
}

void Text::resetTotals()
{
    sum_ = data::Money();
    count_ = 0;
}

// --- bands --------------------------------------------------------------------

Band::Band(Report &report, BandType type, double height_, Band *parent)
    : height(height_), report_(&report), type_(type), parent_(parent)
{
}

Band::~Band() = default;

data::Dataset *Band::dataset() const
{
    // The nearest SubDetail among this band and its parents gives the dataset, so a sub-detail's
    // header, footer and children read its rows; every other band reads the report's dataset.
    for (const Band *b = this; b; b = b->parent_)
        if (b->type_ == BandType::SubDetail) return b->dataset_;
    return report_->dataset;
}

int Band::page() const
{
    return report_->currentPage_;
}

int Band::row() const
{
    const data::Dataset *ds = dataset();
    return hasRow(ds) ? ds->recNo() : 0;
}

Band &Band::addChild(double h)
{
    // Appends at the end of the chain: each call adds a new last child under the previous one.
    Band *b = this;
    while (b->child_) b = b->child_.get();
    b->child_.reset(new Band(*report_, BandType::Child, h, b));
    return *b->child_;
}

Text &Band::addText(Text::Source source, double x, double y, double w, double h)
{
    // Stored in elements_, which owns it; the returned reference stays valid as long as the band.
    auto *t = new Text(*this, source, x, y, w, h);
    elements_.emplace_back(t);
    return *t;
}

Text &Band::addLabel(double x, double y, double w, double h, const QString &text)
{
    Text &t = addText(Text::Source::Label, x, y, w, h);
    t.text = text;
    return t;
}

Text &Band::addField(double x, double y, double w, double h, data::Dataset &dataset, const QString &field,
                     const QString &displayFormat)
{
    Text &t = addText(Text::Source::Field, x, y, w, h);
    t.dataset = &dataset;
    t.fieldName = field;
    t.displayFormat = displayFormat;
    return t;
}

Text &Band::addComputed(double x, double y, double w, double h, std::function<QString()> compute)
{
    Text &t = addText(Text::Source::Computed, x, y, w, h);
    t.compute = std::move(compute);
    return t;
}

Text &Band::addMemo(double x, double y, double w, double h, const QString &text)
{
    Text &t = addLabel(x, y, w, h, text);
    // A memo wraps and lets its height grow to the text.
    t.wordWrap = t.autoStretch = true;
    return t;
}

Text &Band::addFieldMemo(double x, double y, double w, double h, data::Dataset &dataset, const QString &field)
{
    Text &t = addField(x, y, w, h, dataset, field);
    t.wordWrap = t.autoStretch = true;
    return t;
}

Text &Band::addRichText(double x, double y, double w, double h, const QString &html)
{
    Text &t = addMemo(x, y, w, h, html);
    // Rich text keeps the memo's wrapping and stretching.
    t.richText = true;
    return t;
}

Text &Band::addFieldRichText(double x, double y, double w, double h, data::Dataset &dataset, const QString &field)
{
    Text &t = addFieldMemo(x, y, w, h, dataset, field);
    t.richText = true;
    return t;
}

Text &Band::addPageNumber(double x, double y, double w, double h, const QString &format)
{
    Text &t = addText(Text::Source::PageNumber, x, y, w, h);
    t.text = format;
    return t;
}

Text &Band::addPrintDate(double x, double y, double w, double h)
{
    return addText(Text::Source::Date, x, y, w, h);
}

Text &Band::addPrintTime(double x, double y, double w, double h)
{
    return addText(Text::Source::Time, x, y, w, h);
}

Text &Band::addSum(double x, double y, double w, double h, data::Dataset &dataset, const QString &field,
                   const QString &displayFormat)
{
    Text &t = addText(Text::Source::Sum, x, y, w, h);
    t.dataset = &dataset;
    t.fieldName = field;
    t.displayFormat = displayFormat;
    // Decided when the text is added: a total under a group footer or its children resets after
    // each print, so it runs per group; elsewhere it runs over the whole report.
    t.resetAfterPrint = chainRoot(*this).type() == BandType::GroupFooter;
    return t;
}

Text &Band::addCount(double x, double y, double w, double h, data::Dataset &dataset)
{
    Text &t = addText(Text::Source::Count, x, y, w, h);
    t.dataset = &dataset;
    t.resetAfterPrint = chainRoot(*this).type() == BandType::GroupFooter;
    return t;
}

Image &Band::addImage(double x, double y, double w, double h, const QImage &image)
{
    auto *e = new Image(*this, x, y, w, h);
    e->image = image;
    elements_.emplace_back(e);
    return *e;
}

Shape &Band::addFrame(double x, double y, double w, double h)
{
    auto *e = new Shape(*this, Element::Kind::Frame, x, y, w, h);
    elements_.emplace_back(e);
    return *e;
}

Shape &Band::addLine(double x1, double y1, double x2, double y2)
{
    auto *e = new Shape(*this, Element::Kind::Line, x1, y1, x2 - x1, y2 - y1);
    elements_.emplace_back(e);
    return *e;
}

// --- layout -------------------------------------------------------------------

class Layouter {
public:
    explicit Layouter(Report &report) : r_(report) {}
    std::unique_ptr<Document> run();

private:
    // A band's items, still relative to the band, and the height the band takes.
    struct Placed {
        std::vector<Item> items;
        double height = 0;
    };

    Report &r_;
    std::unique_ptr<Document> doc_;
    // Page size in mm, from the document's layout.
    QSizeF page_;
    // Top of the next band, in mm from the page's top edge.
    double y_ = 0;
    // Lowest point body bands may reach: above the bottom margin and the reserved page footer.
    double bodyBottom_ = 0;
    // Whether body content is on the current page; a band is never pushed off a page without any,
    // so a band taller than the body prints once instead of breaking pages endlessly.
    bool bodyStarted_ = false;
    size_t openGroups_ = 0;  // groups whose header printed and footer did not yet
    // Set while group headers are reprinted after a break, so a break during reprinting does not
    // start another reprint.
    bool reprinting_ = false;
    // Every Sum and Count text of the report, gathered once per run.
    std::vector<Text *> totals_;

    bool prepareBand(Band &band, Placed &out);
    void put(Placed &placed, double top);
    void printed(Band &band);
    bool placeBody(Band &band);
    bool placeFrame(Band &band);
    void startPage();
    void endPage(bool last);
    void newPage();
    void body();
    void row();
    void subDetail(Band &sd);
    void openGroups(size_t from);
    void closeGroups(size_t from);
    std::vector<QVariant> groupValues() const;
    void accumulate(const data::Dataset *ds);
    void collectTotals(Band &band);
};

void Layouter::collectTotals(Band &band)
{
    // Registers and zeroes every Sum and Count text of the band, then of its children.
    for (auto &e : band.elements_) {
        if (e->kind() != Element::Kind::Text) continue;
        auto *t = static_cast<Text *>(e.get());
        if (t->source == Text::Source::Sum || t->source == Text::Source::Count) {
            t->resetTotals();
            totals_.push_back(t);
        }
    }
    if (band.child_) collectTotals(*band.child_);
}

void Layouter::accumulate(const data::Dataset *ds)
{
    if (!ds) return;
    // A total follows only the dataset it was added with, so sub-detail rows do not count towards
    // master totals.
    for (Text *t : totals_)
        if (t->dataset == ds) t->accumulate();
}

// Runs the band's handler and lays out its elements; false when it does not print.
bool Layouter::prepareBand(Band &band, Placed &out)
{
    // Visibility is checked before and after the handler, which may hide the band or veto it by
    // returning false.
    if (!band.visible) return false;
    // The handler sees the page that is open now; the band may still move to the next page
    // afterwards.
    r_.currentPage_ = doc_->pageCount();
    if (band.beforePrint && !band.beforePrint(band)) return false;
    if (!band.visible) return false;

    out.items.clear();
    // The band's height is a minimum: elements reaching lower, after stretching, make it taller;
    // lines never do.
    out.height = std::max(0.0, band.height);
    for (const auto &e : band.elements_) {
        if (!e->visible) continue;
        Item it;
        it.rect = QRectF(e->x, e->y, e->width, e->height);
        switch (e->kind()) {
        case Element::Kind::Text: {
            const auto &t = static_cast<const Text &>(*e);
            it.text = t.currentText();
            it.font = t.font;
            it.color = t.color;
            it.alignment = t.alignment;
            it.wordWrap = t.wordWrap;
            it.pageText = t.source == Text::Source::PageNumber;
            if (t.richText) {
                it.kind = Item::Kind::RichText;
                // Laid out at the element's width; with autoStretch the height grows to the
                // content but never falls below the designed height.
                it.richText = layoutRichText(it.text, t.font, t.width);
                if (t.autoStretch) it.rect.setHeight(std::max(t.height, richTextHeightMm(*it.richText)));
            } else {
                // Plain texts are fitted to their box and may grow only when autoStretch is set.
                fitText(it, t.autoStretch);
            }
            break;
        }
        case Element::Kind::Image: {
            const auto &img = static_cast<const Image &>(*e);
            it.kind = Item::Kind::Image;
            it.image = img.source ? img.source() : img.image;
            it.keepAspect = img.keepAspect;
            // An image with no picture leaves no item and adds no height.
            if (it.image.isNull()) continue;
            break;
        }
        case Element::Kind::Frame:
        case Element::Kind::Line: {
            const auto &s = static_cast<const Shape &>(*e);
            it.kind = e->kind() == Element::Kind::Frame ? Item::Kind::Frame : Item::Kind::Line;
            it.color = s.color;
            it.penWidth = s.penWidth;
            break;
        }
        }
        if (it.kind != Item::Kind::Line) out.height = std::max(out.height, it.rect.bottom());
        out.items.push_back(std::move(it));
    }
    return true;
}

void Layouter::put(Placed &placed, double top)
{
    const double left = r_.margins.left();
    Page &page = doc_->pages.back();
    for (Item &it : placed.items) {
        // Band coordinates become page coordinates by adding the left margin and the band's top;
        // items are moved out, so a Placed is put only once.
        it.rect.translate(left, top);
        page.items.push_back(std::move(it));
    }
}

// After a band printed: its totals that run per group start again.
void Layouter::printed(Band &band)
{
    for (auto &e : band.elements_) {
        if (e->kind() != Element::Kind::Text) continue;
        auto *t = static_cast<Text *>(e.get());
        if (t->resetAfterPrint && (t->source == Text::Source::Sum || t->source == Text::Source::Count))
            t->resetTotals();
    }
}

// A band of the body and its children; true when the band itself printed.
bool Layouter::placeBody(Band &band)
{
    Placed p;
    const bool print = prepareBand(band, p);
    if (print) {
        // forceNewPage breaks only when the page already holds body content, so the first band on
        // a page stays there.
        if (band.forceNewPage && bodyStarted_) newPage();
        // A band that would cross bodyBottom_ by more than FitTolerance moves to a new page.
        if (bodyStarted_ && y_ + p.height > bodyBottom_ + FitTolerance) newPage();
        put(p, y_);
        y_ += p.height;
        bodyStarted_ = true;
        printed(band);
    }
    // Children are placed whether or not the band printed, each deciding for itself.
    if (band.child_) placeBody(*band.child_);
    return print;
}

// Page header, title and column header: never break the page. True when
// the band or one of its children printed.
bool Layouter::placeFrame(Band &band)
{
    Placed p;
    bool any = false;
    if (prepareBand(band, p)) {
        put(p, y_);
        y_ += p.height;
        printed(band);
        any = true;
    }
    if (band.child_ && placeFrame(*band.child_)) any = true;
    return any;
}

void Layouter::startPage()
{
    doc_->pages.emplace_back();
    // Page numbers count from 1: the new page is already in the list.
    const int number = doc_->pageCount();
    r_.currentPage_ = number;
    y_ = r_.margins.top();
    bodyStarted_ = false;
    if (r_.onStartPage) r_.onStartPage(r_, number);

    double reserve = 0;
    // The footer's space is reserved from the designed heights of its visible bands, before their
    // handlers run; endPage lays it out from the heights it actually prepares.
    if (Band *footer = r_.band(BandType::PageFooter))
        for (Band *b = footer; b; b = b->child_.get())
            if (b->visible) reserve += std::max(0.0, b->height);
    bodyBottom_ = page_.height() - r_.margins.bottom() - reserve;

    // The page header skips page 1 unless printOnFirstPage is set.
    if (Band *header = r_.band(BandType::PageHeader); header && (number > 1 || header->printOnFirstPage))
        placeFrame(*header);
    // The title is content: a band forced onto a new page leaves it alone on the first.
    if (number == 1)
        if (Band *title = r_.band(BandType::Title)) bodyStarted_ = placeFrame(*title);
    // The column header prints on every page, below the header and title.
    if (Band *columns = r_.band(BandType::ColumnHeader)) placeFrame(*columns);
}

void Layouter::endPage(bool last)
{
    Band *footer = r_.band(BandType::PageFooter);
    // On the last page the footer prints only with printOnLastPage.
    if (!footer || (last && !footer->printOnLastPage)) return;
    std::vector<std::pair<Band *, Placed>> parts;
    double total = 0;
    // All footer bands are prepared first so their total height is known; the chain is then
    // stacked to end at the bottom margin.
    for (Band *b = footer; b; b = b->child_.get()) {
        Placed p;
        if (prepareBand(*b, p)) {
            total += p.height;
            parts.emplace_back(b, std::move(p));
        }
    }
    // A page 297 mm tall with a 10 mm bottom margin and 15 mm of footer starts the footer at 272
    // mm.
    double top = page_.height() - r_.margins.bottom() - total;
    for (auto &[band, p] : parts) {
        put(p, top);
        top += p.height;
        printed(*band);
    }
}

void Layouter::newPage()
{
    endPage(false);
    startPage();
    // Only the outermost break reprints headers; a break during reprinting just starts another
    // page.
    if (reprinting_) return;
    reprinting_ = true;
    // Only groups whose header has already printed are reprinted; while groups open, openGroups_
    // is the index being opened, so that group and later ones are not repeated.
    for (size_t i = 0; i < openGroups_ && i < r_.groups_.size(); ++i)
        if (r_.groups_[i]->reprintOnNewPage) placeBody(*r_.groups_[i]);
    reprinting_ = false;
}

std::vector<QVariant> Layouter::groupValues() const
{
    std::vector<QVariant> values;
    values.reserve(r_.groups_.size());
    // One value per group in order; a group without an expression gives an empty QVariant, which
    // never changes.
    for (Band *g : r_.groups_) values.push_back(g->groupExpression ? g->groupExpression() : QVariant());
    return values;
}

void Layouter::openGroups(size_t from)
{
    for (size_t i = from; i < r_.groups_.size(); ++i) {
        openGroups_ = i;
        placeBody(*r_.groups_[i]);
    }
    openGroups_ = r_.groups_.size();
}

void Layouter::closeGroups(size_t from)
{
    // Footers close innermost first, from the last group down to from.
    for (size_t i = r_.groups_.size(); i-- > from;) {
        openGroups_ = i + 1;
        if (Band *footer = r_.groups_[i]->footer_) placeBody(*footer);
    }
    openGroups_ = from;
}

void Layouter::subDetail(Band &sd)
{
    if (!sd.visible) return;
    data::Dataset *ds = sd.dataset_;
    // A sub-detail without rows prints only its header and footer, and only with printIfEmpty.
    if (!hasRow(ds)) {
        if (sd.printIfEmpty) {
            if (sd.header_) placeBody(*sd.header_);
            if (sd.footer_) placeBody(*sd.footer_);
        }
        return;
    }
    if (sd.header_) placeBody(*sd.header_);
    // The detail dataset is walked from its first row for each master row; rows whose band did not
    // print are not totalled.
    ds->first();
    while (!ds->eof()) {
        if (placeBody(sd)) accumulate(ds);
        ds->next();
    }
    if (sd.footer_) placeBody(*sd.footer_);
}

void Layouter::row()
{
    Band *detail = r_.band(BandType::Detail);
    // Without a Detail band each row still counts as printed for totals.
    const bool print = detail ? placeBody(*detail) : true;
    if (print) accumulate(r_.dataset);
    for (Band *sd : r_.subDetails_) subDetail(*sd);
}

void Layouter::body()
{
    data::Dataset *master = r_.dataset;
    if (master) master->first();
    // Values of the first row; every group opens before it.
    std::vector<QVariant> values = groupValues();
    openGroups(0);
    for (;;) {
        row();
        if (!master) break;
        master->next();
        if (master->eof()) break;
        std::vector<QVariant> next = groupValues();
        // changed is the first group whose value differs; it and every group inside it close and
        // reopen, while outer groups stay open. Values (A, 1) then (A, 2) give changed 1, so only
        // the second group closes and reopens.
        size_t changed = 0;
        while (changed < next.size() && next[changed] == values[changed]) ++changed;
        if (changed < next.size()) {
            // Footers read the group's last row.
            master->prior();
            closeGroups(changed);
            // Back on the new row, so the group headers read it.
            master->next();
            values = std::move(next);
            openGroups(changed);
        }
    }
    // After the last row every group closes.
    closeGroups(0);
}

namespace {

// Keeps the datasets' positions and quiets their controls during a layout.
class DatasetGuard {
public:
    void add(data::Dataset *ds)
    {
        // Each dataset is held once, so one shared by the report and a sub-detail is disabled and
        // restored only once.
        if (!ds || std::any_of(held_.begin(), held_.end(), [ds](const Held &h) { return h.ds == ds; })) return;
        // A dataset without a row keeps bookmark 0, meaning nothing to restore.
        Held h{ds, ds->active() && !ds->isEmpty() ? ds->bookmark() : 0};
        ds->disableControls();
        held_.push_back(h);
    }
    ~DatasetGuard()
    {
        // The report's dataset comes first: restored last, after the others.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
            try {
                // A failing move is swallowed so that enableControls still runs for this dataset
                // and the loop goes on to the rest.
                if (it->bookmark && it->ds->active() && it->ds->bookmarkValid(it->bookmark))
                    it->ds->gotoBookmark(it->bookmark);
            } catch (...) {
            }
            it->ds->enableControls();
        }
    }

private:
    struct Held {
        data::Dataset *ds;
        data::Bookmark bookmark;
    };
    std::vector<Held> held_;
};

}  // namespace

std::unique_ptr<Document> Layouter::run()
{
    doc_ = std::make_unique<Document>();
    doc_->title = r_.title;
    doc_->pageLayout = QPageLayout(r_.pageSize, r_.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    page_ = doc_->pageSizeMm();
    r_.currentPage_ = 0;
    // Totals start from zero in every run.
    for (auto &b : r_.bands_) collectTotals(*b);

    // Runs before the guard takes the datasets, so the handler may open or move them and the
    // layout starts from there.
    if (r_.beforePrint) r_.beforePrint(r_);
    {
        DatasetGuard guard;
        guard.add(r_.dataset);
        for (Band *sd : r_.subDetails_) guard.add(sd->dataset_);

        // A report without a dataset prints as a single row; one whose dataset has no row prints
        // only with printIfEmpty, and then only the page frame and summary.
        const bool rows = !r_.dataset || hasRow(r_.dataset);
        if (rows || r_.printIfEmpty) {
            startPage();
            if (rows) body();
            if (Band *summary = r_.band(BandType::Summary)) placeBody(*summary);
            endPage(true);
        }
    }
    // Outside a layout the current page is 0.
    r_.currentPage_ = 0;
    if (r_.afterPrint) r_.afterPrint(r_);
    return std::move(doc_);
}

// --- report -------------------------------------------------------------------

Report::Report() : font(QStringLiteral("Arial"), 10) {}

Report::~Report() = default;

Band &Report::add(BandType type, double height, Band *parent)
{
    // The report owns every band it creates.
    bands_.emplace_back(new Band(*this, type, height, parent));
    return *bands_.back();
}

Band *Report::band(BandType type) const
{
    for (const auto &b : bands_)
        if (b->type() == type) return b.get();
    return nullptr;
}

Band &Report::addBand(BandType type, double height)
{
    switch (type) {
    case BandType::Title:
    case BandType::PageHeader:
    case BandType::ColumnHeader:
    case BandType::Detail:
    case BandType::Summary:
    case BandType::PageFooter:
        // Each of these types may appear once per report.
        if (band(type)) throw std::logic_error("report: this band type is already there");
        return add(type, height, nullptr);
    default:
        throw std::logic_error("report: groups, sub-details and children have their own add functions");
    }
}

Band &Report::addGroupHeader(double height, std::function<QVariant()> expression)
{
    Band &b = add(BandType::GroupHeader, height, nullptr);
    b.groupExpression = std::move(expression);
    groups_.push_back(&b);
    return b;
}

Band &Report::addGroupFooter(Band &groupHeader, double height)
{
    // The header must belong to this report and have no footer yet.
    if (groupHeader.type() != BandType::GroupHeader || &groupHeader.report() != this || groupHeader.footer_)
        throw std::logic_error("report: a group footer needs a group header of this report without a footer");
    Band &b = add(BandType::GroupFooter, height, &groupHeader);
    groupHeader.footer_ = &b;
    return b;
}

Band &Report::addSubDetail(data::Dataset &ds, double height)
{
    Band &b = add(BandType::SubDetail, height, nullptr);
    b.dataset_ = &ds;
    subDetails_.push_back(&b);
    return b;
}

Band &Report::addSubDetailHeader(Band &subDetail, double height)
{
    if (subDetail.type() != BandType::SubDetail || &subDetail.report() != this || subDetail.header_)
        throw std::logic_error("report: a sub-detail header needs a sub-detail of this report without one");
    Band &b = add(BandType::SubDetailHeader, height, &subDetail);
    subDetail.header_ = &b;
    return b;
}

Band &Report::addSubDetailFooter(Band &subDetail, double height)
{
    if (subDetail.type() != BandType::SubDetail || &subDetail.report() != this || subDetail.footer_)
        throw std::logic_error("report: a sub-detail footer needs a sub-detail of this report without one");
    Band &b = add(BandType::SubDetailFooter, height, &subDetail);
    subDetail.footer_ = &b;
    return b;
}

QSizeF Report::pageSizeMm() const
{
    return QPageLayout(pageSize, orientation, QMarginsF()).fullRect(QPageLayout::Millimeter).size();
}

void Report::prepare()
{
    // The old document is dropped first, so after a failed prepare there is none and document()
    // throws.
    document_.reset();
    // The print time is fixed once per prepare: printTime when set, otherwise now.
    printTimeUsed_ = printTime.isNull() ? QDateTime::currentDateTime() : printTime;
    try {
        document_ = Layouter(*this).run();
    } catch (const data::DbError &e) {
        currentPage_ = 0;
        // Database errors become report Errors; any other exception passes on unchanged, with the
        // current page reset either way.
        throw Error(e.message());
    } catch (...) {
        currentPage_ = 0;
        throw;
    }
}

int Report::pageCount() const
{
    // An unprepared report has 0 pages.
    return document_ ? document_->pageCount() : 0;
}

const Document &Report::document() const
{
    if (!document_) throw Error(QStringLiteral("The report has not been prepared"));
    return *document_;
}

}  // namespace report
