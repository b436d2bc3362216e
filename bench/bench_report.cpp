// bench_report: what the band report engine costs.
//   engine_pdf:    a 200-page list (9,200 rows of five columns, page header with
//                  "Page N of M", column header, page footer) laid out and written
//                  to PDF through report::Report and report::exportPdf;
//   engine_count:  the same report laid out only (the page count before printing);
//   direct_pdf:    the same texts at the same places drawn straight with QPainter
//                  on a QPdfWriter, reading the same dataset: the limit.
// Prints pages per second for each and the ratios engine/direct at the end.
#include "platform/data/Dataset.h"
#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include "bench/RatioReporter.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Both benchmarks check their final page count against this and mark the run as failed on a
// mismatch.
constexpr int kPages = 200;
// Letter is 279.4 mm tall, so the body is 279.4 − 2×10 margins − 15 header − 6 column header − 8
// footer = 230.4 mm. At 5 mm a row that gives 46 full rows, with 0.4 mm left over.
constexpr int kRowsPerPage = 46;  // 230.4 mm of body, 5 mm rows
// 200 × 46 = 9,200 rows, so every page, including the last, is full.
constexpr int kRows = kPages * kRowsPerPage;

// Letter, margins 10 mm; header 15, column header 6, rows 5, footer 8 mm.
constexpr double kMargin = 10, kHeader = 15, kColumns = 6, kRow = 5, kFooter = 8;
// x and width are in mm from the left margin. right aligns both the column title and its values to
// the right.
struct Column {
    const char *field;
    const char *title;
    double x, width;
    bool right;
};
// The last column ends at 160 + 35.9 = 195.9 mm, which is the Letter width of 215.9 mm less both
// 10 mm margins.
constexpr Column kColumnsDef[] = {
    {"LabNo", "Lab #", 0, 30, false},       {"Customer", "Customer", 32, 25, false},
    {"Test", "Test Performed", 60, 70, false}, {"Result", "Result", 132, 20, true},
    {"Price", "Price", 160, 35.9, true},
};

// Builds the in-memory dataset that all three benchmarks read. It is built once per benchmark,
// outside the timed loop.
std::unique_ptr<data::MemDataset> makeRows()
{
    auto ds = std::make_unique<data::MemDataset>();
    ds->addField({QStringLiteral("LabNo"), data::ColType::Text, 20});
    ds->addField({QStringLiteral("Customer"), data::ColType::Text, 10});
    ds->addField({QStringLiteral("Test"), data::ColType::Text, 40});
    ds->addField({QStringLiteral("Result"), data::ColType::Text, 20});
    ds->addField({QStringLiteral("Price"), data::ColType::Money}).displayFormat = QStringLiteral("$#,##0.00");
    ds->open();
    // Values cycle so the texts vary: customers repeat every 997 rows and tests every 37. Result
    // is "ND" when i is a multiple of 7; otherwise, for example, i = 8 gives "0.104".
    for (int i = 0; i < kRows; ++i) {
        ds->append();
        (*ds)[QStringLiteral("LabNo")].setValue(QStringLiteral("20260314-%1").arg(i, 5, 10, QLatin1Char('0')));
        (*ds)[QStringLiteral("Customer")].setValue(QStringLiteral("CUST%1").arg(i % 997));
        (*ds)[QStringLiteral("Test")].setValue(QStringLiteral("Inorganic chemistry panel %1").arg(i % 37));
        (*ds)[QStringLiteral("Result")].setValue(i % 7 ? QString::number((i % 1000) * 0.013, 'f', 3)
                                                       : QStringLiteral("ND"));
        (*ds)[QStringLiteral("Price")].setValue(QVariant::fromValue(data::Money::fromRaw(i % 5000 * 2500)));
        ds->post();
    }
    // Leaves the cursor on the first row; directPdf rewinds it again at the start of each pass.
    ds->first();
    return ds;
}

// Takes the font by value and returns a bold copy, so the caller's font stays unchanged.
QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

// Lays out the same page that directPdf draws by hand: a header with the title and "Page N of M",
// a column-title band, one detail band per record and a footer with the print date.
void buildReport(report::Report &rpt, data::Dataset &ds)
{
    rpt.title = QStringLiteral("Bench");
    rpt.dataset = &ds;
    rpt.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    auto &header = rpt.addBand(report::BandType::PageHeader, kHeader);
    header.addLabel(0, 0, 0, 8, QStringLiteral("LAB LIST")).font = bold(rpt.font);
    // 140 + 55.9 = 195.9 mm, so the page number ends at the right edge of the body, like the last
    // column.
    header.addPageNumber(140, 0, 55.9, 6, QStringLiteral("Page %1 of %2")).alignment = Qt::AlignRight;
    auto &columns = rpt.addBand(report::BandType::ColumnHeader, kColumns);
    auto &row = rpt.addBand(report::BandType::Detail, kRow);
    for (const Column &c : kColumnsDef) {
        auto &t = columns.addLabel(c.x, 0, c.width, 5, QString::fromLatin1(c.title));
        t.font = bold(rpt.font);
        auto &f = row.addField(c.x, 0, c.width, 5, ds, QString::fromLatin1(c.field));
        // The chained assignment right-aligns both the title and the value.
        if (c.right) t.alignment = f.alignment = Qt::AlignRight;
    }
    rpt.addBand(report::BandType::PageFooter, kFooter).addPrintDate(0, 2, 40, 5);
}

// With write set, the pass lays out the report and writes it to PDF; without it, the pass only
// prepares the layout. The report is rebuilt on each pass, so no layout carries over between
// iterations.
void enginePdf(benchmark::State &state, bool write)
{
    auto ds = makeRows();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        report::Report rpt;
        buildReport(rpt, *ds);
        if (write) {
            const print::Result r = report::exportPdf(rpt, dir.filePath(QStringLiteral("engine.pdf")));
            // The export's error text becomes the reason the run is skipped.
            if (!r) state.SkipWithError(qPrintable(r.error));
        } else {
            rpt.prepare();
        }
        pages = rpt.pageCount();
    }
    // Checked once after the loop, against the last pass's count.
    if (pages != kPages) state.SkipWithError("unexpected page count");
    // An iteration-invariant rate multiplies pages by iterations and divides by time, giving pages
    // per second.
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
}

// The same page, drawn by hand: positions in mm turned into device units.
void directPdf(benchmark::State &state)
{
    auto ds = makeRows();
    QTemporaryDir dir;
    const QFont font(QStringLiteral("Arial"), 10);
    const QFont boldFont = bold(font);
    // The date is formatted once, outside the timed loop.
    const QString date = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        writer.setResolution(report::PdfDpi);
        // With zero layout margins, device coordinates start at the paper's edge, so kMargin is
        // added by hand in each box.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        // Device units per mm. At 300 dpi, for example, k ≈ 11.81, so a 10 mm margin becomes about
        // 118 units.
        const double k = writer.resolution() / 25.4;
        auto box = [k](double x, double y, double w, double h) { return QRectF(x * k, y * k, w * k, h * k); };
        const double left = kMargin;
        pages = 0;
        ds->first();
        while (!ds->eof()) {
            // pages is 0 on the first page, so newPage runs only between pages, and pages ends
            // equal to the number drawn.
            if (pages++) writer.newPage();
            double y = kMargin;
            p.setFont(boldFont);
            p.drawText(box(left, y, 100, 8), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("LAB LIST"));
            p.setFont(font);
            p.drawText(box(left + 140, y, 55.9, 6), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("Page %1 of %2").arg(pages).arg(kPages));
            y += kHeader;
            p.setFont(boldFont);
            for (const Column &c : kColumnsDef)
                p.drawText(box(left + c.x, y, c.width, 5), (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                           QString::fromLatin1(c.title));
            y += kColumns;
            p.setFont(font);
            // Each row advances the dataset. The page ends after 46 rows or at the end of the
            // data, and the outer loop stops at eof.
            for (int r = 0; r < kRowsPerPage && !ds->eof(); ++r, ds->next()) {
                for (const Column &c : kColumnsDef)
                    p.drawText(box(left + c.x, y, c.width, 5), (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                               (*ds)[QString::fromLatin1(c.field)].displayText());
                y += kRow;
            }
            // 279.4 − 10 − 8 + 2 = 263.4 mm, which is 2 mm into the footer band, where the engine
            // places its print date.
            p.drawText(box(left, 279.4 - kMargin - kFooter + 2, 40, 5), Qt::AlignLeft | Qt::AlignTop, date);
        }
        // Ending the painter finishes the PDF inside the timed pass, so writing out the file is
        // counted.
        p.end();
    }
    if (pages != kPages) state.SkipWithError("unexpected page count");
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
}



}  // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication start without a display; a platform the user has
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QGuiApplication app(argc, argv);
    std::printf("%d pages of %d rows, 5 columns, Letter\n", kPages, kRowsPerPage);
    std::fflush(stdout);

    benchmark::RegisterBenchmark("engine_pdf", [](benchmark::State &s) { enginePdf(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("engine_count", [](benchmark::State &s) { enginePdf(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("direct_pdf", directPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

    benchgen::runAndPrintRatios({
        {"engine_pdf/direct_pdf", "engine_pdf", "direct_pdf"},
        {"engine_count/direct_pdf", "engine_count", "direct_pdf"},
    });
    return 0;
}
