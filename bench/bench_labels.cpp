// bench_labels: mailing labels for every customer to a PDF on Letter paper,
// against bare SQL and raw QPainter drawing the same lines.
//   labels_pdf:  the selection (no options: every customer) in the customer
//                data module's query, the label sheet laid out (each label's
//                address read by its own query) and written as a PDF;
//   bare_pdf:    one SELECT of the customers joined to their site addresses,
//                in the same order, and QPdfWriter/QPainter drawing the three
//                lines of each label, ten labels to a page.
// Size option: --customers=N (default 10000) generated customers (about one
// and a half addresses each). Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG
// holds a postgresql:// address, in a fresh schema of that database. Prints
// the ratio of the labels to the bare side.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/report/Output.h"
#include "samples/customers/MailingLabels.h"
#include "samples/customers/dmCust.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void labelsPdf(benchmark::State &state, TdmCust &cust, const QString &path, int customers)
{
    for (auto _ : state) {
        TMailingLabels(cust).BuildLabelList({});
        TqrMailLabel sheet(*cust.connection(), *cust.Query_MailingLabels);
        const print::Result r = report::exportPdf(sheet, path);
        if (!r) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        if (sheet.pageCount() != (customers + 9) / 10) {
            state.SkipWithError("unexpected page count");
            break;
        }
    }
}

void barePdf(benchmark::State &state, data::Db &db, const QString &path)
{
    QSqlQuery q(db.qdb());
    benchgen::prepare(q, db,
                      QStringLiteral("SELECT d.Customer_code, a.Name, a.\"add\", a.City_st, a.St, a.Zip FROM Customer d "
                                     "LEFT JOIN CustAdd a ON a.Customer_code = d.Customer_code AND a.Atype = '1' "
                                     "ORDER BY d.Customer_code, d.County, d.Route, d.Location, d.Sequence, d.ID, d.WSName"));
    for (auto _ : state) {
        benchgen::run(q, db);
        QPdfWriter pdf(path);
        pdf.setResolution(report::PdfDpi);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        p.setFont(font);
        const double mm = report::PdfDpi / 25.4;
        int onPage = 0;
        while (q.next()) {
            if (onPage == 10) {
                pdf.newPage();
                onPage = 0;
            }
            const double top = onPage * 25.7;
            const QString city = q.value(3).toString() + QStringLiteral(", ") + q.value(4).toString() +
                                 QStringLiteral("  ") + q.value(5).toString();
            const QString lines[] = {q.value(1).toString(), q.value(2).toString(), city};
            for (int i = 0; i < 3; ++i)
                p.drawText(QRectF((12.7 + 6) * mm, (top + 3 + 4.6 * i) * mm, 170 * mm, 4.6 * mm),
                           Qt::AlignLeft | Qt::AlignTop, lines[i]);
            ++onPage;
        }
        p.end();
        q.finish();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const int customers = benchgen::intOption(argc, argv, "--customers=", 10000);
    return benchgen::scratchMain<QGuiApplication>(argc, argv, "bench_labels", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        benchgen::Options options;
        options.customers = std::max(1, customers);
        options.labs = 0;
        const benchgen::Counts n = benchgen::generate(db, options);
        std::printf("Engine: %s; %lld customers, %lld addresses (generated in %.1f s)\n", benchgen::engineName(db),
                    n.customers, n.addresses, benchgen::seconds(timer));
        benchgen::analyze(db);

        QTemporaryDir dir;
        TdmCust cust(&db);
        const int count = int(n.customers);
        auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("labels_pdf", [&, count](benchmark::State &s) { labelsPdf(s, cust, dir.filePath("labels.pdf"), count); });
        add("bare_pdf", [&](benchmark::State &s) { barePdf(s, db, dir.filePath("bare.pdf")); });
        benchgen::runAndPrintRatios({{"labels/bare", "labels_pdf", "bare_pdf"}});
    });
}
