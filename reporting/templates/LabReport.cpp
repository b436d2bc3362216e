/*
 * Pure text rules with no state. Each function takes lab, customer or setting values as strings
 * and returns the text or flags a layout prints, so none of them reads a dataset itself.
 */
#include "reporting/templates/LabReport.h"

#include <QDate>

namespace labreport {

QString Location(const QString &location, const QString &location2)
{
    return location + location2;
}

QString PrevLabDate(const QString &prevLab)
{
    if (prevLab.size() < 8) return {};
    // isDigit also accepts non-ASCII digits; the extra test against '9' keeps only 0-9, so that
    // toInt below reads the digits as written.
    for (int i = 0; i < 8; ++i)
        if (!prevLab.at(i).isDigit() || prevLab.at(i).unicode() > '9') return {};
    // For example, 20240230 would be February 30, which QDate rejects, so the result is empty.
    const QDate date(prevLab.left(4).toInt(), prevLab.mid(4, 2).toInt(), prevLab.mid(6, 2).toInt());
    if (!date.isValid()) return {};
    return prevLab.mid(4, 2) + QLatin1Char('/') + prevLab.mid(6, 2) + QLatin1Char('/') + prevLab.left(4);
}

MethodBoxes MethodChecks(const QString &method)
{
    MethodBoxes b;
    b.colilert = method.contains(QLatin1String("CL"), Qt::CaseSensitive);
    b.colisure = method.contains(QLatin1String("CS"), Qt::CaseSensitive);
    b.colilert18 = method.contains(QLatin1String("C18"), Qt::CaseSensitive);
    return b;
}

bool YesText(const QString &text)
{
    // Only the first character counts, so "True" and "yes" are true, while " Y" (leading space)
    // and an empty text are false.
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

SplitResult SplitNd(const QString &results, const QString &otherwiseLimit)
{
    if (results.startsWith(QLatin1String("ND@"))) return {results.left(2), results.mid(3, 20)};
    return {results, otherwiseLimit};
}

QString DetLimit(const QString &detLimit)
{
    return QString(detLimit).remove(QLatin1Char('@'));
}

SourceLabels Source(const QString &labSourceId, const QString &sourceName, const QString &waterSystemSources)
{
    // A non-empty SourceID wins even when sourceName is empty.
    if (!labSourceId.isEmpty()) return {labSourceId, sourceName};
    // Only the first slash splits the text: "W1/Well/North" gives id "W1" and name "Well/North". A
    // text without a slash gives both parts empty.
    const qsizetype slash = waterSystemSources.indexOf(QLatin1Char('/'));
    if (slash < 0) return {};
    return {waterSystemSources.left(slash), waterSystemSources.mid(slash + 1)};
}

QString Micro2Footer(const QStringList &list, const QString &labFooter)
{
    QString text = list.join(QLatin1Char('\n'));
    if (labFooter.isEmpty()) return text;
    // With a footer and an empty list only the footer is returned; otherwise the list, a blank
    // line, then the footer.
    return list.isEmpty() ? labFooter : text + QStringLiteral("\n\n") + labFooter;
}

QString ReceiptSampleType(const QString &testType)
{
    // The comparison is exact and case-sensitive, so "m" or "MB" give "Chemical Test".
    return testType == QLatin1String("M") ? QStringLiteral("MicroBiological Test") : QStringLiteral("Chemical Test");
}

}  // namespace labreport
