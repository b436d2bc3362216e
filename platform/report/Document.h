#pragma once
// A laid-out report: its pages as lists of placed items, in millimetres from
// the page's top-left corner. Rendering only paints: every text, height and
// page break was fixed when the report was prepared; page numbers and the
// page count are filled in as each page is painted.
//
// Texts are measured on one reference resolution and painted scaled from it,
// so line breaks and heights are the same in a PDF, a preview at any zoom and
// a printed page.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

namespace report {

struct Item {
    enum class Kind { Text, RichText, Image, Frame, Line };
    Kind kind = Kind::Text;
    QRectF rect;  // mm; a line runs from topLeft() to bottomRight()
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool pageText = false;  // text is a format: %1 the page number, %2 the page count
    std::shared_ptr<QTextDocument> richText;
    QImage image;
    bool keepAspect = true;
    double penWidth = 0.25;  // mm
};

struct Page {
    std::vector<Item> items;
};

class Document {
public:
    QString title;
    QPageLayout pageLayout;  // size and orientation; no margins (the items carry them)
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSizeMm() const;

    // Paints page index (0-based) on a painter whose device has the given
    // resolution, with the page's top-left corner at the painter's origin.
    // A picture is painted no finer than 600 dpi; one with transparent parts
    // that nothing painted before lies under is painted laid on white paper
    // (a PDF then needs no soft mask).
    void renderPage(int index, QPainter &painter, double dpi) const;
    // The page as an image, white background, at dpi.
    QImage pageImage(int index, double dpi) const;
    // The text of a page text item as it prints on page index.
    QString pageText(const Item &item, int index) const;
};

// The resolution all texts are measured at.
constexpr double MeasureDpi = 1200.0;
constexpr double pxPerMm = MeasureDpi / 25.4;

// Size in mm that a text needs: the height of its lines at the given width
// (word-wrapped when wrap), and the widest line.
QSizeF measureText(const QString &text, const QFont &font, double widthMm, bool wrap);
// The smallest font size (points) a text shrinks to when it does not fit its box.
constexpr double FitFloorPt = 6.5;
// Fits a text item into its box (rect), so that it never draws outside it:
// a box of width 0 takes the text's natural width. A text too wide (or too
// tall) shrinks in half-point steps down to FitFloorPt (or its own size when
// that is smaller); still too wide, it wraps when the lines fit the box's
// height (or the box may grow: grow, and the height becomes the lines');
// otherwise each line is cut to the width and lines that do not fit are
// dropped, a "…" marking where text was cut. Rich and page-number texts are
// left alone.
void fitText(Item &item, bool grow);
// A rich text laid out at widthMm, on the measuring resolution.
std::shared_ptr<QTextDocument> layoutRichText(const QString &text, const QFont &font, double widthMm);
double richTextHeightMm(const QTextDocument &doc);

}  // namespace report
