// bench_custhist: the lab history listing every customer's labs ("R&efine"
// with "This customer only" cleared), against the same selection read with a
// bare QSqlQuery.
//   history_refine_all: the window's Refine, then its grid scrolled to the last lab;
//   bare_query:         the window's statement, prepared once, every row read whole.
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// query plan and the ratio window/bare.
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
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

void refineAll(benchmark::State &state, TfrmCustHist &window, TDMAcctAr &acct, int labs)
{
    for (auto _ : state) {
        window.BitBtnRefineClick();
        acct.qryLabHist->last();
        window.dbgLabList->scrollToBottom();
        QCoreApplication::processEvents();
        if (acct.qryLabHist->recordCount() != labs) {
            state.SkipWithError("not every lab was listed");
            break;
        }
    }
}

void bareQuery(benchmark::State &state, data::Db &db, const QString &sql, int labs)
{
    QSqlQuery q(db.qdb());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        state.SkipWithError("the statement was refused");
        return;
    }
    qint64 checksum = 0;
    for (auto _ : state) {
        if (!q.exec()) {
            state.SkipWithError("the statement failed");
            return;
        }
        const int columns = q.record().count();
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c) checksum += q.value(c).toString().size();
        }
        q.finish();
        if (rows != labs) {
            state.SkipWithError("not every lab was read");
            break;
        }
    }
    benchmark::DoNotOptimize(checksum);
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

        ui::ScriptedSeam seam;
        TDMAcctAr acct(&db);
        DMAcctAr = &acct;
        TfrmCustHist window(acct);
        window.resize(1000, 560);
        window.show();
        window.SetLockCustomer(false);  // shown: lists all customers' labs once
        const QString sql = acct.qryLabHist->sql();
        benchgen::printPlan(db, sql);

        const int listed = int(n.labs);
        benchgen::runBesideBare(
            "history/bare", "history_refine_all", [&](benchmark::State &s) { refineAll(s, window, acct, listed); },
            "bare_query", [&](benchmark::State &s) { bareQuery(s, db, sql, listed); });
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
        DMAcctAr = nullptr;
    });
}
