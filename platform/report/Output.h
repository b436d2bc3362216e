#pragma once
// Where a report goes: a PDF file, several reports joined into one PDF, a
// printer (the PDF handed to CUPS); the preview window is in Preview.h.
// No widgets (velmora_report).
//
// The functions taking a Report prepare it first (its handlers run again, as
// for every output); those taking a Document paint one already prepared.
// A report without pages is not an output: it fails with "The report has no
// pages.".
#include "platform/print/Print.h"

#include <QString>

#include <memory>

class QPdfWriter;
class QPainter;

namespace os {
class SafeFile;
}

namespace report {

class Document;
class Report;

// The PDF's own resolution; the page's vector content is independent of it.
constexpr int PdfDpi = 1200;

// Lays the report out (its handlers run); a failure comes back as the result.
print::Result prepareForOutput(Report &report);

print::Result exportPdf(Report &report, const QString &path);
print::Result exportPdf(const Document &document, const QString &path);

// Reports page after page in one PDF: each keeps its own page size. The file
// is written whole by finish() or not at all (os::SafeFile): a failed write
// leaves a file of that name as it was.
//   report::PdfBook book(path);
//   book.add(invoice); book.add(statement);
//   print::Result r = book.finish();
class PdfBook {
public:
    explicit PdfBook(const QString &path, const QString &title = {});
    ~PdfBook();
    PdfBook(const PdfBook &) = delete;
    PdfBook &operator=(const PdfBook &) = delete;

    print::Result add(Report &report);
    print::Result add(const Document &document);
    int pageCount() const { return pages_; }
    // Writes the file; a book without pages fails.
    print::Result finish();

private:
    print::Result failed(const QString &what);

    QString path_;
    QString title_;
    std::unique_ptr<os::SafeFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    bool failed_ = false;
};

// Renders the report as a PDF and submits it to CUPS (printer, copies, paper
// source; the title defaults to the report's and the paper size to the
// report's page size). The job's acceptance is checked.
print::JobResult printReport(Report &report, const print::JobOptions &options);
print::JobResult printDocument(const Document &document, const print::JobOptions &options);

}  // namespace report
