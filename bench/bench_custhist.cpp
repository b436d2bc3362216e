// bench_custhist: the lab history listing every customer's labs ("R&efine"
// with "This customer only" cleared), against the same page read with a bare
// QSqlQuery.
//   history_first_screen: the window's Refine, the first page of labs read
//                         and shown in its grid;
//   history_refine:       the Refine alone, the rows read and handed to the
//                         grid's model, not painted (what of the first screen
//                         is the window's reading rather than its painting);
//   bare_first_page:      the statement of that page, prepared once, its rows
//                         read whole;
//   bare_first_screen:    that statement's rows put into a plain model, as the
//                         grid's texts, shown in a plain table view of the
//                         grid's size, font and column widths, painted as the
//                         window is (what the first screen is measured against).
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// query plan, the ratios window/bare and the resident memory before and after.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/data/DbGrid.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/CustHist.h"
#include "samples/customers/DMAcctAr.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <unistd.h>

namespace {

// The process's resident memory now, in MB.
long residentMb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

void firstScreen(benchmark::State &state, TfrmCustHist &window, TDMAcctAr &acct, int rows, bool paint)
{
    for (auto _ : state) {
        window.BitBtnRefineClick();
        if (paint) QCoreApplication::processEvents();
        if (acct.qryLabHist->recordCount() != rows) {
            state.SkipWithError("the first page was not listed");
            break;
        }
    }
}

// The page's statement through a bare QSqlQuery: prepared once (prepare), run
// with its values bound (run); false, the benchmark skipped, when refused.
struct BarePage {
    QSqlQuery q;
    const data::Params &params;

    BarePage(data::Db &db, const data::Params &values) : q(db.qdb()), params(values) { q.setForwardOnly(true); }
    bool prepare(benchmark::State &state, const QString &sql)
    {
        if (q.prepare(sql)) return true;
        state.SkipWithError("the statement was refused");
        return false;
    }
    bool run(benchmark::State &state)
    {
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (q.exec()) return true;
        state.SkipWithError("the statement failed");
        return false;
    }
};

void bareQuery(benchmark::State &state, data::Db &db, const QString &sql, const data::Params &params, int labs)
{
    BarePage page(db, params);
    if (!page.prepare(state, sql)) return;
    QSqlQuery &q = page.q;
    qint64 checksum = 0;
    for (auto _ : state) {
        if (!page.run(state)) return;
        const int columns = q.record().count();
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c) checksum += q.value(c).toString().size();
        }
        q.finish();
        if (rows < labs) {
            state.SkipWithError("not every lab was read");
            break;
        }
    }
    benchmark::DoNotOptimize(checksum);
}

// The page's rows in a plain model and view, painted as firstScreen paints the
// window: the statement read, each shown cell's text set in the model (the
// date as MM/dd/yyyy), the view's cells painted while the events are processed.
void bareScreen(benchmark::State &state, data::Db &db, const QString &sql, const data::Params &params,
                const data::DbGrid &grid, int rows)
{
    const int columns = grid.model()->columnCount();
    QStandardItemModel model(rows, columns);
    QTableView view;
    view.setModel(&model);
    view.setFont(grid.font());
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.horizontalHeader()->setSectionsClickable(false);
    view.resize(grid.size());
    std::vector<bool> dates;  // the grid columns showing a date
    for (int c = 0; c < columns; ++c) {
        const data::Field *f = grid.datasetModel()->fieldAt(c);
        dates.push_back(f && f->type() == data::ColType::Date);
        model.setHeaderData(c, Qt::Horizontal, grid.model()->headerData(c, Qt::Horizontal));
        view.setColumnWidth(c, grid.columnWidth(c));
        const QVariant align = grid.model()->index(0, c).data(Qt::TextAlignmentRole);
        for (int r = 0; r < rows && align.isValid(); ++r) model.setData(model.index(r, c), align, Qt::TextAlignmentRole);
    }
    view.show();
    view.setCurrentIndex(model.index(0, 0));
    QCoreApplication::processEvents();

    BarePage page(db, params);
    if (!page.prepare(state, sql)) return;
    QSqlQuery &q = page.q;
    std::vector<int> at;  // the statement's column of each grid column
    for (auto _ : state) {
        if (!page.run(state)) return;
        if (at.empty()) {
            const QSqlRecord rec = q.record();
            for (int c = 0; c < columns; ++c) at.push_back(rec.indexOf(grid.datasetModel()->column(c).fieldName));
        }
        int row = 0;
        while (row < rows && q.next()) {
            for (int c = 0; c < columns; ++c) {
                const QVariant v = at[size_t(c)] >= 0 ? q.value(at[size_t(c)]) : QVariant();
                const QString text = v.isNull()     ? QString()
                                     : dates[size_t(c)] ? v.toDate().toString(QStringLiteral("MM/dd/yyyy"))
                                                        : v.toString();
                model.setData(model.index(row, c), text);
            }
            ++row;
        }
        q.finish();
        // The same texts as before set nothing: the screen is painted again, as the window's is.
        view.viewport()->update();
        QCoreApplication::processEvents();
        if (row < rows) {
            state.SkipWithError("the first page was not listed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_custhist", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        std::printf("Engine: %s; %lld labs, %lld customers (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.customers, benchgen::seconds(timer));
        benchgen::analyze(db);

        const long before = residentMb();
        ui::ScriptedSeam seam;
        TDMAcctAr acct(&db);
        DMAcctAr = &acct;
        TfrmCustHist window(acct);
        window.resize(1000, 560);
        window.show();
        window.SetLockCustomer(false);  // shown: lists all customers' labs once
        // The statement and values of the first page as the window ran them.
        const QString sql = acct.qryLabHist->sql();
        const data::Params params = acct.qryLabHist->params();
        const int page = acct.qryLabHist->recordCount();
        std::printf("first page: %d of %lld labs\n", page, n.labs);
        benchgen::printPlan(db, sql, params);

        auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("history_first_screen", [&](benchmark::State &s) { firstScreen(s, window, acct, page, true); });
        add("history_refine", [&](benchmark::State &s) { firstScreen(s, window, acct, page, false); });
        add("bare_first_page", [&](benchmark::State &s) { bareQuery(s, db, sql, params, page); });
        add("bare_first_screen", [&](benchmark::State &s) { bareScreen(s, db, sql, params, *window.dbgLabList, page); });
        benchgen::runAndPrintRatios({
            {"history/bare screen", "history_first_screen", "bare_first_screen"},
            {"history/bare", "history_first_screen", "bare_first_page"},
            {"refine/bare", "history_refine", "bare_first_page"},
        });
        std::printf("resident memory: %ld MB before the window, %ld MB after the runs\n", before, residentMb());
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
        DMAcctAr = nullptr;
    });
}
