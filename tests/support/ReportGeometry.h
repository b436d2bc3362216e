#pragma once
// Where a laid-out report's texts land: the checks that no text runs out of
// its box or over another, and values as long as a column allows.
#include "platform/report/Document.h"
#include "platform/report/Report.h"

#include <QRectF>
#include <QStringList>
#include <algorithm>

namespace testsupport {

// A text as long as its column allows, from a realistic seed (repeated,
// never ending in a blank).
inline QString longest(const char *seed, int length)
{
    QString s;
    while (s.size() < length) s += QString::fromLatin1(seed);
    s.truncate(length);
    if (s.endsWith(u' ')) s[s.size() - 1] = u'X';
    return s;
}

// Where a text item's letters lie on its page (mm), from its font and alignment.
inline QRectF inkOf(const report::Document &doc, const report::Item &it, int page)
{
    const QString text = it.pageText ? doc.pageText(it, page) : it.text;
    if (text.isEmpty()) return {};
    const bool wrap = it.wordWrap && it.rect.width() > 0;
    const QSizeF size = report::measureText(text, it.font, wrap ? it.rect.width() : 0, wrap);
    double x = it.rect.left(), y = it.rect.top();
    if (it.rect.width() > 0) {
        if (it.alignment & Qt::AlignRight) x = it.rect.right() - size.width();
        else if (it.alignment & Qt::AlignHCenter) x += (it.rect.width() - size.width()) / 2;
    }
    if (it.alignment & Qt::AlignVCenter) y += std::max(0.0, (it.rect.height() - size.height()) / 2);
    else if (it.alignment & Qt::AlignBottom) y += std::max(0.0, it.rect.height() - size.height());
    return QRectF(QPointF(x, y), size);
}

// The faults of a laid-out document's plain texts: letters outside their box,
// and two texts whose letters overlap.
inline QStringList geometryFaults(const report::Document &doc)
{
    constexpr double tolerance = 0.1;  // mm
    QStringList faults;
    for (int page = 0; page < doc.pageCount(); ++page) {
        struct Placed {
            QString text;
            QRectF box, ink;
        };
        QList<Placed> texts;
        for (const report::Item &it : doc.pages[size_t(page)].items) {
            if (it.kind != report::Item::Kind::Text) continue;
            const QRectF ink = inkOf(doc, it, page);
            if (ink.isEmpty()) continue;
            texts << Placed{it.pageText ? doc.pageText(it, page) : it.text, it.rect, ink};
        }
        for (const Placed &t : texts)
            if (t.ink.right() > t.box.right() + tolerance || t.ink.bottom() > t.box.bottom() + tolerance)
                faults << QStringLiteral("page %1: \"%2\" outside its box").arg(page + 1).arg(t.text);
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF both = texts[i].ink.intersected(texts[j].ink);
                if (both.width() > tolerance && both.height() > tolerance)
                    faults << QStringLiteral("page %1: \"%2\" over \"%3\"").arg(page + 1).arg(texts[i].text, texts[j].text);
            }
    }
    return faults;
}

}  // namespace testsupport
