#include "platform/report/Document.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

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

QString layoutString(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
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

void drawImage(QPainter &p, const Item &it)
{
    const QRectF r = toPx(it.rect);
    QRectF target = r;
    if (it.keepAspect && !it.image.isNull()) {
        const QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), s);
    }
    p.drawImage(target, it.image);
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
        doc->setPlainText(text);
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
    for (const Item &it : pages[size_t(index)].items) {
        switch (it.kind) {
        case Item::Kind::Text:
            drawText(p, it, it.pageText ? pageText(it, index) : it.text);
            break;
        case Item::Kind::RichText:
            drawRichText(p, it);
            break;
        case Item::Kind::Image:
            drawImage(p, it);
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
