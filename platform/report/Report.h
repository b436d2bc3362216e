#pragma once
// A band report: bands of printable elements laid out page by page over a
// dataset, built in code by the report templates.
//
// Units: every position, size, margin and line width is in millimetres;
// font sizes are in points. Element positions are relative to the top-left
// corner of their band; bands span the page between the left and right
// margins.
//
//   report::Report rpt;
//   rpt.title = "Chem1";
//   rpt.dataset = &labs;
//   auto &head = rpt.addBand(report::BandType::PageHeader, 20);
//   head.addLabel(0, 0, 0, 6, "TEST REPORT").font.setBold(true);
//   auto &row = rpt.addBand(report::BandType::Detail, 5);
//   row.addField(0, 0, 30, 5, labs, "LabNo");
//   row.addField(150, 0, 30, 5, labs, "Total_due", "#,###.00").alignment = Qt::AlignRight;
//   row.beforePrint = [&](report::Band &b) { return !labs["LabNo"].isNull(); };
//   auto &foot = rpt.addBand(report::BandType::PageFooter, 6);
//   foot.addPageNumber(0, 0, 40, 5, "Page %1 of %2");
//   rpt.prepare();               // lays the whole document out
//   int pages = rpt.pageCount();
//
// Order on a page: page header (and its children), on the first page the
// title, then the column header; the body; the page footer at the bottom.
// The body: for each row of the report's dataset (once when it has none) the
// group headers whose value changed, the detail band, then each sub-detail
// band with its header, one band per row of its dataset and its footer; group
// footers close a group while the dataset still stands on the group's last
// row; the summary ends the report.
//
// Each band has a child chain (addChild). A child follows its parent's turn
// whether or not the parent printed, with its own visibility and handler.
// The page header's printOnFirstPage and the page footer's printOnLastPage
// hold for their whole chains.
//
// Before-print handlers run during prepare(), once per band occurrence, in
// print order: a handler may change texts, visibility, heights and positions,
// and returns false to skip the band. Band::page() and Band::row() tell where
// the layout stands. The handler runs before the band is fitted: when the band
// then needs a new page (forceNewPage, or no room left) the page footer, the
// new page and its headers follow, and the band prints at the top of the body.
// A band taller than the whole body of a page prints there all the same and
// runs over the page footer's space (bands never split). The page footer's
// room is kept from its height and its visible children's when the page
// starts; it is printed (handlers, stretching) at the page's end, aligned to
// the bottom margin.
#include "platform/data/Money.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace data {
class Dataset;
}

namespace report {

class Band;
class Document;
class Report;

// A report that cannot be laid out (an unknown field, a broken template).
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

enum class BandType {
    Title,            // once, on the first page under the page header
    PageHeader,       // top of each page
    ColumnHeader,     // each page, under the page header (and the title)
    GroupHeader,      // when the group's value changes
    Detail,           // each row of the report's dataset
    SubDetailHeader,  // before the rows of a sub-detail
    SubDetail,        // each row of its own dataset, for each detail row
    SubDetailFooter,  // after the rows of a sub-detail
    GroupFooter,      // closes a group
    Summary,          // once, at the end
    PageFooter,       // bottom of each page
    Child,            // follows its parent band
};

class Element {
public:
    enum class Kind { Text, Image, Frame, Line };
    virtual ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    Kind kind() const { return kind_; }
    Band &band() const { return *band_; }

    double x, y, width, height;  // mm within the band; a line runs from (x, y) to (x + width, y + height)
    bool visible = true;

protected:
    Element(Band &band, Kind kind, double x, double y, double w, double h);

private:
    Band *band_;
    Kind kind_;
};

// Every kind of text: a label, a field's value, a computed text, a memo, rich
// text, the page number, the print date or time, and sums and counts.
class Text : public Element {
public:
    enum class Source {
        Label,       // text
        Field,       // dataset's field: its display text, or displayFormat applied
        Computed,    // compute()
        PageNumber,  // text is a format: %1 the page number, %2 the page count
        Date,        // the print date, MM/dd/yyyy
        Time,        // the print time, h:mm:ss AM/PM
        Sum,         // sum of the field over the rows printed (Money)
        Count,       // number of rows printed
    };

    Source source = Source::Label;
    QString text;
    data::Dataset *dataset = nullptr;
    QString fieldName;
    // A field, sum: a number pattern ("#,###.00") for money and numbers, or
    // date codes ("mm/dd/yy") for dates; empty: the field's own display text.
    QString displayFormat;
    std::function<QString()> compute;

    QFont font;  // the report's font when added
    QColor color = Qt::black;
    // Horizontal within the width (a width of 0 sizes the text to its
    // content and aligns left) and vertical within the height.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;     // break lines at the width
    bool autoStretch = false;  // the element and its band grow to show every line
    // A text never draws outside its box: one that does not fit shrinks, then
    // wraps or is cut with a mark (report::fitText).
    bool richText = false;     // text is HTML (plain text is shown as such)
    // Sums and counts: back to zero after the band printed. Set for those in
    // group footers, clear elsewhere (a summary's runs over the whole report).
    bool resetAfterPrint = false;

    // The text as it prints for the current row (page numbers: the format).
    QString currentText() const;

private:
    friend class Band;
    friend class Layouter;
    Text(Band &band, Source source, double x, double y, double w, double h);
    void accumulate();
    void resetTotals();
    data::Money sum_;
    qint64 count_ = 0;
};

class Image : public Element {
public:
    QImage image;
    // Asked each time the band prints (a picture per row); overrides image.
    std::function<QImage()> source;
    bool keepAspect = true;  // scaled into the box keeping its proportions, top-left

private:
    friend class Band;
    Image(Band &band, double x, double y, double w, double h) : Element(band, Kind::Image, x, y, w, h) {}
};

// A frame (rectangle outline) or a straight line.
class Shape : public Element {
public:
    double penWidth = 0.25;  // mm
    QColor color = Qt::black;

private:
    friend class Band;
    Shape(Band &band, Kind kind, double x, double y, double w, double h) : Element(band, kind, x, y, w, h) {}
};

class Band {
public:
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;
    ~Band();

    BandType type() const { return type_; }
    Report &report() const { return *report_; }
    // A child's parent, a group footer's header, a sub-detail header's or
    // footer's sub-detail; nullptr otherwise.
    Band *parent() const { return parent_; }
    Band *child() const { return child_.get(); }
    // The dataset whose rows this band follows (sub-details: their own; the
    // detail, groups and their children: the report's).
    data::Dataset *dataset() const;

    double height;  // mm; the least height when elements stretch
    bool visible = true;
    // Body bands: start a new page before the band, unless only the page
    // header and column header stand on the page so far (the title counts
    // as content).
    bool forceNewPage = false;
    bool printOnFirstPage = true;  // page header: also on the first page
    bool printOnLastPage = true;   // page footer: also on the last page
    bool printIfEmpty = false;     // sub-detail: header and footer print without rows
    // Group header: printed again (with its children, handlers run anew) at
    // the top of each page the group continues on.
    bool reprintOnNewPage = false;
    std::function<QVariant()> groupExpression;  // group header: the value that starts a new group
    std::function<bool(Band &)> beforePrint;    // false skips the band this time

    // During prepare(): the page being filled (1-based) and the current row
    // of the band's dataset (1-based, 0 when none).
    int page() const;
    int row() const;

    // Adds a band at the end of this band's child chain.
    Band &addChild(double height);

    Text &addLabel(double x, double y, double w, double h, const QString &text);
    Text &addField(double x, double y, double w, double h, data::Dataset &dataset, const QString &field,
                   const QString &displayFormat = {});
    Text &addComputed(double x, double y, double w, double h, std::function<QString()> compute);
    // Word-wrapped text that stretches the band; from a field's text too.
    Text &addMemo(double x, double y, double w, double h, const QString &text = {});
    Text &addFieldMemo(double x, double y, double w, double h, data::Dataset &dataset, const QString &field);
    // HTML (or plain text) laid out at the width; stretches the band.
    Text &addRichText(double x, double y, double w, double h, const QString &html = {});
    Text &addFieldRichText(double x, double y, double w, double h, data::Dataset &dataset, const QString &field);
    // %1 the page number, %2 the page count: "Page %1 of %2".
    Text &addPageNumber(double x, double y, double w, double h, const QString &format = QStringLiteral("%1"));
    Text &addPrintDate(double x, double y, double w, double h);
    Text &addPrintTime(double x, double y, double w, double h);
    // Sum of a money or number field, and count of rows, over the rows of the
    // dataset that printed (its detail or sub-detail band, or every row when
    // it has none).
    Text &addSum(double x, double y, double w, double h, data::Dataset &dataset, const QString &field,
                 const QString &displayFormat = {});
    Text &addCount(double x, double y, double w, double h, data::Dataset &dataset);
    Image &addImage(double x, double y, double w, double h, const QImage &image = {});
    Shape &addFrame(double x, double y, double w, double h);
    Shape &addLine(double x1, double y1, double x2, double y2);

    const std::vector<std::unique_ptr<Element>> &elements() const { return elements_; }

private:
    friend class Report;
    friend class Layouter;
    Band(Report &report, BandType type, double height, Band *parent);
    Text &addText(Text::Source source, double x, double y, double w, double h);

    Report *report_;
    BandType type_;
    Band *parent_;
    std::unique_ptr<Band> child_;
    data::Dataset *dataset_ = nullptr;  // sub-detail
    std::vector<std::unique_ptr<Element>> elements_;
    Band *header_ = nullptr;  // sub-detail: its header band
    Band *footer_ = nullptr;  // sub-detail and group header: its footer band
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString title;  // job name, preview caption, PDF title
    QPageSize pageSize{QPageSize::Letter};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};  // mm: left, top, right, bottom
    QFont font;                         // of texts added from now on; Arial 10 pt at first
    data::Dataset *dataset = nullptr;   // rows of the detail and the groups; none: the detail prints once
    bool printIfEmpty = true;           // with an empty dataset: title, headers and summary still print
    QDateTime printTime;                // print date and time texts; null: the time of prepare()

    std::function<void(Report &)> beforePrint;        // start of every layout
    std::function<void(Report &, int page)> onStartPage;
    std::function<void(Report &)> afterPrint;         // end of every layout

    // Title, PageHeader, ColumnHeader, Detail, Summary and PageFooter, once each.
    Band &addBand(BandType type, double height);
    // Groups nest in the order they are added (the first is the outermost).
    Band &addGroupHeader(double height, std::function<QVariant()> expression);
    Band &addGroupFooter(Band &groupHeader, double height);
    // Sub-details print in the order they are added, after the detail band.
    Band &addSubDetail(data::Dataset &dataset, double height);
    Band &addSubDetailHeader(Band &subDetail, double height);
    Band &addSubDetailFooter(Band &subDetail, double height);

    Band *band(BandType type) const;  // the single band of that type, if any

    // Lays the whole report out: runs the handlers, walks the datasets (their
    // positions are restored afterwards) and fixes every page. Throws Error.
    void prepare();
    bool prepared() const { return document_ != nullptr; }
    int pageCount() const;  // after prepare(); 0 before
    const Document &document() const;  // after prepare(); throws Error before

    QSizeF pageSizeMm() const;  // as oriented
    int currentPage() const { return currentPage_; }  // during prepare()

private:
    friend class Band;
    friend class Text;
    friend class Layouter;
    Band &add(BandType type, double height, Band *parent);

    std::vector<std::unique_ptr<Band>> bands_;  // top-level bands in the order added
    std::vector<Band *> groups_;
    std::vector<Band *> subDetails_;
    std::unique_ptr<Document> document_;
    int currentPage_ = 0;
    QDateTime printTimeUsed_;
};

}  // namespace report
