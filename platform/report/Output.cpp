/*
 * Turns prepared report documents into PDF files and print jobs. exportPdf prepares a Report when
 * it is given one, then feeds the Document through a PdfBook used once. PdfBook opens its
 * SafeFile, QPdfWriter and QPainter on the first page it paints, starts a new page for each later
 * one and commits the file only in finish(). Printing writes the document to a temporary PDF by
 * the same path and hands that file, with the job options completed, to print::printFile. Failures
 * come back as a result carrying a message.
 */
#include "platform/report/Output.h"

#include "platform/os/SafeFile.h"
#include "platform/report/Document.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

namespace report {

namespace {

const QString noPages = QStringLiteral("The report has no pages.");

// The paper the printer should take: the page size's own name, or its
// dimensions for a custom size.
QString mediaName(const QPageSize &size)
{
    // Standard sizes give their key; a custom page of 210 x 99.5 mm gives "Custom.210.0x99.5mm",
    // each dimension with one decimal.
    if (size.id() != QPageSize::Custom) return size.key();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'f', 1).arg(mm.height(), 0, 'f', 1);
}

}  // namespace

print::Result prepareForOutput(Report &report)
{
    // The report's own Error keeps its message, and any other standard exception passes on its
    // what() text decoded as UTF-8; other exception types are not caught here.
    try {
        report.prepare();
    } catch (const Error &e) {
        return {false, e.message()};
    } catch (const std::exception &e) {
        return {false, QString::fromUtf8(e.what())};
    }
    return {true, {}};
}

print::Result exportPdf(Report &report, const QString &path)
{
    if (print::Result r = prepareForOutput(report); !r) return r;
    return exportPdf(report.document(), path);
}

print::Result exportPdf(const Document &document, const QString &path)
{
    // Gives the same message finish() would give for a book that painted nothing, before a book is
    // made.
    if (document.pageCount() == 0) return {false, noPages};
    PdfBook book(path, document.title);
    if (print::Result r = book.add(document); !r) return r;
    return book.finish();
}

PdfBook::PdfBook(const QString &path, const QString &title) : path_(path), title_(title) {}

PdfBook::~PdfBook()
{
    // The painter is ended and released before the writer it paints on, and the writer before the
    // file it writes into.
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    writer_.reset();
    file_.reset();  // not committed: nothing changes
}

print::Result PdfBook::failed(const QString &what)
{
    failed_ = true;
    // The file's own error wins when it has one; Qt's generic "Unknown error" counts as none, so
    // the caller's description is used instead.
    QString reason = file_ ? file_->errorString() : QString();
    if (reason.isEmpty() || reason == QLatin1String("Unknown error")) reason = what;
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    writer_.reset();
    // Cancelling discards what was written, and failed_ makes every later add() and finish()
    // refuse.
    if (file_) file_->cancel();
    return {false, QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path_), reason)};
}

print::Result PdfBook::add(Report &report)
{
    if (print::Result r = prepareForOutput(report); !r) return r;
    return add(report.document());
}

print::Result PdfBook::add(const Document &document)
{
    if (failed_) return {false, QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(path_))};
    // An empty document adds nothing and is no failure; finish() complains only if the whole book
    // stays empty.
    if (document.pageCount() == 0) return {true, {}};
    for (int i = 0; i < document.pageCount(); ++i) {
        // The book's first page opens the file, writer and painter, and the layout is set before
        // begin() so that page gets the document's size. Later pages, even from another document,
        // set their layout before newPage(), so each report keeps its page size.
        if (!painter_) {
            file_ = std::make_unique<os::SafeFile>(path_);
            if (!file_->open(QIODevice::WriteOnly)) return failed(file_->errorString());
            writer_ = std::make_unique<QPdfWriter>(file_.get());
            writer_->setResolution(PdfDpi);
            writer_->setTitle(title_.isEmpty() ? document.title : title_);
            writer_->setCreator(QStringLiteral("Velmora Laboratory Information Manager"));
            writer_->setPageLayout(document.pageLayout);
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(writer_.get())) return failed(QStringLiteral("the PDF cannot be started"));
        } else {
            writer_->setPageLayout(document.pageLayout);
            if (!writer_->newPage()) return failed(QStringLiteral("a page cannot be added"));
        }
        // Painted at the writer's own resolution, so the painter's units match the device.
        document.renderPage(i, *painter_, writer_->resolution());
        ++pages_;
    }
    return {true, {}};
}

print::Result PdfBook::finish()
{
    if (failed_) return {false, QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(path_))};
    if (!painter_) return {false, noPages};
    // The painter and writer are released before the file is committed, even when end() failed.
    const bool ended = painter_->end();
    painter_.reset();
    writer_.reset();
    if (!ended) return failed(QStringLiteral("the PDF cannot be finished"));
    // Only commit() puts the new file in place at path_.
    if (!file_->commit()) return failed(file_->errorString());
    file_.reset();
    return {true, {}};
}

print::JobResult printReport(Report &report, const print::JobOptions &options)
{
    if (print::Result r = prepareForOutput(report); !r) {
        print::JobResult j;
        j.error = r.error;
        return j;
    }
    return printDocument(report.document(), options);
}

print::JobResult printDocument(const Document &document, const print::JobOptions &options)
{
    print::JobResult result;
    if (document.pageCount() == 0) {
        result.error = noPages;
        return result;
    }
    // The XXXXXX becomes a unique suffix; the file is closed again so exportPdf can write at that
    // name, and it is removed when `file` goes out of scope.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-print-XXXXXX.pdf"));
    if (!file.open()) {
        result.error = QStringLiteral("Could not make a temporary file to print: %1").arg(file.errorString());
        return result;
    }
    file.close();
    if (print::Result r = exportPdf(document, file.fileName()); !r) {
        result.error = r.error;
        return result;
    }
    print::JobOptions job = options;
    // Options left empty come from the document: its title, or "Report" when it has none, and the
    // paper named after its page size.
    if (job.title.isEmpty()) job.title = document.title.isEmpty() ? QStringLiteral("Report") : document.title;
    if (job.media.isEmpty()) job.media = mediaName(document.pageLayout.pageSize());
    return print::printFile(file.fileName(), job);
}

}  // namespace report
