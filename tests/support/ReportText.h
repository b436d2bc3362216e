#pragma once
// Reading rendered reports back: a report exported to PDF and its text as
// pdftotext -layout gives it (tests/support/PdfTools.h), page by page.
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "tests/support/PdfTools.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace reporttext {

// Lines with their blanks squeezed, empty lines left out.
inline QStringList squeezed(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

// A report as a PDF file in dir; its pages' texts (squeezed), one entry per page.
// VELMORA_KEEP_PDF names a folder that receives a copy of each file.
inline QList<QStringList> render(report::Report &report, const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".pdf"));
    const print::Result r = report::exportPdf(report, path);
    if (!r.ok) {
        qWarning() << "export failed:" << r.error;
        return {};
    }
    QList<QStringList> pages;
    const QStringList raw = testsupport::pdfText(path).split(QLatin1Char('\f'));
    for (int i = 0; i < report.pageCount() && i < raw.size(); ++i) pages << squeezed(raw.at(i));
    return pages;
}

// The first line that contains all the parts, in order; empty when none.
inline QString lineWith(const QStringList &lines, const QStringList &parts)
{
    for (const QString &l : lines) {
        qsizetype at = 0;
        bool all = true;
        for (const QString &p : parts) {
            at = l.indexOf(p, at);
            if (at < 0) {
                all = false;
                break;
            }
            at += p.size();
        }
        if (all) return l;
    }
    return {};
}

}  // namespace reporttext
