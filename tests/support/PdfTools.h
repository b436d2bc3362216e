#pragma once
// PDFs read back as a reader would, through poppler's tools (Debian's
// poppler-utils): their text (pdftotext), pages and page sizes (pdfinfo),
// images (pdfimages), a page as a reader shows it (pdftoppm).
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace testsupport {

// The text of a PDF (one page, or all when page is 0), as pdftotext -layout
// gives it; empty when pdftotext fails. With VELMORA_KEEP_PDF set to a folder,
// a copy of the file is kept there for a look.
QString pdfText(const QString &path, int page = 0);

// Pages and the size of each page in points; no pages when pdfinfo cannot read the file.
struct PdfInfo {
    int pages = 0;
    QList<QSizeF> sizes;
};
PdfInfo pdfInfo(const QString &path);

// Pages and first page's size as one text: "2 612 x 792".
QString pdfPagesAndSize(const QString &path);

// Width x height ("37x11") of each image of a PDF (pdfimages -list).
QStringList pdfImageSizes(const QString &path);
// How many of a PDF's images carry a soft mask (a transparency of their own).
int pdfSoftMasks(const QString &path);

// A page (1-based) as pdftoppm renders it at dpi; null when it cannot.
QImage pdfPageImage(const QString &path, int page, int dpi);

}  // namespace testsupport
