#include "platform/report/Document.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The device every text is measured on: an image that claims MeasureDpi.
const QPaintDevice *measureDevice()
{
    static const QImage *device = [] {
        auto *image = new QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(MeasureDpi / 0.0254);
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Line breaks as LF: CR LF, a lone CR and LF each end a line.
QString unixBreaks(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString layoutString(const QString &text)
{
    QString s = unixBreaks(text);
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

// Lines of a plain text at widthPx (0: as wide as it needs); returns the height in px.
double layoutLines(QTextLayout &layout, double widthPx, bool wrap, Qt::Alignment alignment)
{
    QTextOption option;
    option.setWrapMode(wrap && widthPx > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    option.setAlignment(widthPx > 0 ? (alignment & Qt::AlignHorizontal_Mask) : Qt::AlignLeft);
    layout.setTextOption(option);
    const double lineWidth = widthPx > 0 ? widthPx : 1e7;
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QRectF toPx(const QRectF &mm)
{
    return QRectF(mm.x() * pxPerMm, mm.y() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm);
}

void drawText(QPainter &p, const Item &it, const QString &text)
{
    if (text.isEmpty()) return;
    const QRectF r = toPx(it.rect);
    QTextLayout layout(layoutString(text), it.font, measureDevice());
    const double h = layoutLines(layout, r.width(), it.wordWrap, it.alignment);
    double dy = 0;
    if (it.alignment & Qt::AlignVCenter)
        dy = (r.height() - h) / 2;
    else if (it.alignment & Qt::AlignBottom)
        dy = r.height() - h;
    p.setPen(it.color);
    layout.draw(&p, QPointF(r.left(), r.top() + std::max(0.0, dy)));
}

void drawRichText(QPainter &p, const Item &it)
{
    if (!it.richText) return;
    const QRectF r = toPx(it.rect);
    p.save();
    p.translate(r.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, it.color);
    it.richText->documentLayout()->draw(&p, context);
    p.restore();
}

// The finest a picture is painted: finer detail does not show on paper, and a
// PDF compresses every pixel it is given into each file.
constexpr double PictureDpi = 600;

// The picture as painted into target (px at MeasureDpi): no finer than
// PictureDpi, and laid on white when onWhite, as it shows on bare paper.
// Kept for the last few pictures (by QImage::cacheKey, which a changed
// picture does not share, and size), so each is made once.
QImage painted(const QImage &image, const QSizeF &target, bool onWhite)
{
    if (image.isNull()) return image;
    // Scaled as a whole, to the larger of the two directions' needs; a
    // picture within 1% of them is left as it is.
    const double finest = PictureDpi / MeasureDpi;
    const double factor = std::max(target.width() * finest / image.width(), target.height() * finest / image.height());
    QSize size = image.size();
    if (image.devicePixelRatio() == 1 && factor < 0.99)
        size = QSize(std::max(1, int(std::ceil(image.width() * factor))), std::max(1, int(std::ceil(image.height() * factor))));
    onWhite = onWhite && image.hasAlphaChannel();
    if (size == image.size() && !onWhite) return image;

    struct Entry {
        qint64 key;
        QSize size;
        bool onWhite;
        QImage image;
    };
    static QMutex mutex;
    static std::vector<Entry> recent;  // most recent first
    constexpr size_t kept = 4;
    const qint64 key = image.cacheKey();
    const QMutexLocker lock(&mutex);
    const auto hit = std::find_if(recent.begin(), recent.end(),
                                  [&](const Entry &e) { return e.key == key && e.size == size && e.onWhite == onWhite; });
    if (hit != recent.end()) {
        std::rotate(recent.begin(), hit, hit + 1);
        return recent.front().image;
    }
    QImage out = size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (onWhite) {
        QImage composed(out.size(), QImage::Format_RGB32);
        composed.setDevicePixelRatio(out.devicePixelRatio());
        composed.fill(Qt::white);
        QPainter p(&composed);
        p.drawImage(0, 0, out);
        p.end();
        out = composed;
    }
    if (recent.size() == kept) recent.pop_back();
    recent.insert(recent.begin(), Entry{key, size, onWhite, out});
    return out;
}

// Whether an item painted before lies under rect (mm), a line's width included.
bool covered(const std::vector<Item> &items, const Item *before, const QRectF &rect)
{
    for (const Item *it = items.data(); it != before; ++it) {
        const double margin = it->penWidth + 1;
        if (it->rect.normalized().adjusted(-margin, -margin, margin, margin).intersects(rect)) return true;
    }
    return false;
}

// A picture with transparent parts over bare paper is drawn laid on white:
// it looks the same, and a PDF then takes it without a soft mask, whose
// compression into each file cost more than the picture itself.
void drawImage(QPainter &p, const Item &it, bool bare)
{
    const QRectF r = toPx(it.rect);
    QRectF target = r;
    if (it.keepAspect && !it.image.isNull()) {
        const QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), s);
    }
    p.drawImage(target, painted(it.image, target.size(), bare));
}

}  // namespace

QSizeF measureText(const QString &text, const QFont &font, double widthMm, bool wrap)
{
    if (text.isEmpty()) return {};
    QTextLayout layout(layoutString(text), font, measureDevice());
    const double h = layoutLines(layout, widthMm * pxPerMm, wrap, Qt::AlignLeft);
    double w = 0;
    for (int i = 0; i < layout.lineCount(); ++i) w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return QSizeF(w / pxPerMm, h / pxPerMm);
}

namespace {

constexpr double FitToleranceMm = 0.05;
const QString CutMark = QStringLiteral("\u2026");

// The longest start of line that fits widthMm with the cut mark after it.
QString cutLine(const QString &line, const QFont &font, double widthMm)
{
    if (measureText(line, font, 0, false).width() <= widthMm + FitToleranceMm) return line;
    qsizetype lo = 0, hi = line.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measureText(line.left(mid).trimmed() + CutMark, font, 0, false).width() <= widthMm + FitToleranceMm)
            lo = mid;
        else
            hi = mid - 1;
    }
    return line.left(lo).trimmed() + CutMark;
}

}  // namespace

void fitText(Item &it, bool grow)
{
    if (it.kind != Item::Kind::Text || it.pageText || it.text.isEmpty()) return;
    const double w = it.rect.width(), h = it.rect.height();
    if (w <= 0) {
        const QSizeF s = measureText(it.text, it.font, 0, false);
        it.rect.setWidth(s.width());
        if (grow) it.rect.setHeight(std::max(h, s.height()));
        return;
    }
    const auto fits = [&](const QFont &f, bool wrap) {
        const QSizeF s = measureText(it.text, f, w, wrap);
        return s.width() <= w + FitToleranceMm && (grow || s.height() <= h + FitToleranceMm);
    };
    const auto grown = [&](const QFont &f, bool wrap) {
        if (grow) it.rect.setHeight(std::max(h, measureText(it.text, f, w, wrap).height()));
    };
    // A memo wraps at its own size first.
    if (fits(it.font, it.wordWrap)) {
        grown(it.font, it.wordWrap);
        return;
    }
    QFont f = it.font;
    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    const double floor = std::min(size, FitFloorPt);
    for (double pt = size - 0.5; pt > floor; pt -= 0.5) {
        f.setPointSizeF(pt);
        if (fits(f, it.wordWrap)) {
            it.font = f;
            grown(f, it.wordWrap);
            return;
        }
    }
    f.setPointSizeF(floor);
    it.font = f;
    if (fits(f, it.wordWrap) || fits(f, true)) {
        it.wordWrap = it.wordWrap || !fits(f, false);
        grown(f, it.wordWrap);
        return;
    }
    // Cut: the lines that fit the height, each cut to the width.
    const double lineHeight = measureText(QStringLiteral("X"), f, 0, false).height();
    const int room = std::max(1, int((h + FitToleranceMm) / lineHeight));
    QStringList lines = unixBreaks(it.text).split(QLatin1Char('\n'));
    const bool dropped = lines.size() > room;
    if (dropped) lines = lines.mid(0, room);
    for (QString &line : lines) line = cutLine(line, f, w);
    if (dropped && !lines.last().endsWith(CutMark)) lines.last() = cutLine(lines.last() + CutMark, f, w);
    it.text = lines.join(QLatin1Char('\n'));
    it.wordWrap = false;
}

std::shared_ptr<QTextDocument> layoutRichText(const QString &text, const QFont &font, double widthMm)
{
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(measureDevice()));
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    if (widthMm > 0) doc->setTextWidth(widthMm * pxPerMm);
    if (Qt::mightBeRichText(text))
        doc->setHtml(text);
    else
        doc->setPlainText(unixBreaks(text));
    return doc;
}

double richTextHeightMm(const QTextDocument &doc)
{
    return doc.size().height() / pxPerMm;
}

QSizeF Document::pageSizeMm() const
{
    return pageLayout.fullRect(QPageLayout::Millimeter).size();
}

QString Document::pageText(const Item &item, int index) const
{
    QString s = item.text;
    s.replace(QLatin1String("%1"), QString::number(index + 1));
    s.replace(QLatin1String("%2"), QString::number(pageCount()));
    return s;
}

void Document::renderPage(int index, QPainter &p, double dpi) const
{
    if (index < 0 || index >= pageCount()) return;
    p.save();
    const double scale = dpi / MeasureDpi;
    p.scale(scale, scale);
    const std::vector<Item> &items = pages[size_t(index)].items;
    for (const Item &it : items) {
        switch (it.kind) {
        case Item::Kind::Text:
            drawText(p, it, it.pageText ? pageText(it, index) : it.text);
            break;
        case Item::Kind::RichText:
            drawRichText(p, it);
            break;
        case Item::Kind::Image:
            drawImage(p, it, !covered(items, &it, it.rect));
            break;
        case Item::Kind::Frame:
        case Item::Kind::Line: {
            QPen pen(it.color, it.penWidth * pxPerMm);
            pen.setCapStyle(Qt::SquareCap);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF r = toPx(it.rect);
            if (it.kind == Item::Kind::Frame)
                p.drawRect(r);
            else
                p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        }
    }
    p.restore();
}

QImage Document::pageImage(int index, double dpi) const
{
    const QSizeF mm = pageSizeMm();
    const QSize size(std::max(1, int(std::lround(mm.width() / 25.4 * dpi))),
                     std::max(1, int(std::lround(mm.height() / 25.4 * dpi))));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderPage(index, p, dpi);
    p.end();
    return image;
}

}  // namespace report
