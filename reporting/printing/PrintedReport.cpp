/*
 * Switches a report's tag-1 descendants on for plain paper and off otherwise. Only objects that
 * expose an "enabled" property are touched, and a null report does nothing.
 */
#include "reporting/printing/PrintedReport.h"

#include <QVariant>

void PlainPaperLayout(QObject *report, bool isPlainPaper)
{
    if (!report) return;
    // findChildren searches recursively, so elements nested inside bands are reached too.
    const QList<QObject *> elements = report->findChildren<QObject *>();
    for (QObject *element : elements) {
        const QVariant tag = element->property("tag");
        if (tag.isValid() && tag.toInt() == 1 && element->property("enabled").isValid())
            element->setProperty("enabled", isPlainPaper);
    }
}
