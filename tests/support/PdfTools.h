#pragma once
// What the tests read back from the PDFs they make, through poppler's tools.
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace testsupport {

// The text of a PDF (one page, or all when page is 0), as pdftotext -layout
// gives it; empty when it cannot be read. With VELMORA_KEEP_PDF naming a
// folder, the file is also copied there to be looked at.
QString pdfText(const QString &path, int page = 0);

// pdfinfo's "Pages:" and the size of each page in points.
struct PdfInfo {
    int pages = 0;
    QList<QSizeF> sizes;
};
PdfInfo pdfInfo(const QString &path);

// Width x height ("37x11") of each image of a PDF (pdfimages -list).
QStringList pdfImageSizes(const QString &path);

}  // namespace testsupport
