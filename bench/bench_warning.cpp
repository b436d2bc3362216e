// bench_warning: the holding-time warning board, against the bare indexed
// SELECT of the same pending rows in the same run.
//   board_refresh:      TWarningBoard::Refresh (the window's Button1): the
//                       pending rows read and counted into the board;
//   bare_pending:       SELECT Test_code, DTTM1 of the pending rows, prepared
//                       once, its rows read whole;
//   one_test_list:      TWarningBoard::ListTest of the test with most pending rows;
//   bare_one_test:      SELECT * of that test's pending rows, in the same order.
// Size options: --labs=N (default 100000) generated labs, a tenth as many
// customers; --pending=P (default 5000) chemistry rows made pending (their
// done mark cleared, spread evenly). Runs on a temporary SQLite file, or,
// when VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of
// that database. Prints both plans and the ratios board/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/data/QueryDataset.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/WarningBoard.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

void bareQuery(benchmark::State &state, data::Db &db, const QString &sql, const data::Params &params, int expected)
{
    QSqlQuery q(db.qdb());
    q.setForwardOnly(true);
    benchgen::prepare(q, db, sql);
    qint64 checksum = 0;
    for (auto _ : state) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), db.bindable(it.value()));
        benchgen::run(q, db);
        const int columns = q.record().count();
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c) checksum += q.value(c).toString().size();
        }
        q.finish();
        if (rows != expected) {
            state.SkipWithError("the bare statement read another number of rows");
            break;
        }
    }
    benchmark::DoNotOptimize(checksum);
}

}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    const int pendingRows = benchgen::intOption(argc, argv, "--pending=", 5000);
    return benchgen::scratchMain<QCoreApplication>(argc, argv, "bench_warning", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        // Every k-th chemistry row pending.
        const qint64 step = std::max<qint64>(1, n.chemistryRows / std::max(1, pendingRows));
        db.exec(QStringLiteral("UPDATE LabsChem SET DTTM2 = NULL WHERE LabsChemRowID % :k = 0"), {{"k", step}});
        const int pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM LabsChem WHERE DTTM2 IS NULL")).toInt();
        benchgen::analyze(db);
        std::printf("Engine: %s; %lld labs, %lld chemistry rows, %d pending (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.chemistryRows, pending, benchgen::seconds(timer));

        TDataModule_Lab1 lab(&db);
        TWarningBoard board(lab);
        board.zone = QTimeZone("America/New_York");
        // The clock at the middle pending deadline: the rows spread over every bucket.
        const QDateTime middle =
            db.scalar(QStringLiteral("SELECT DTTM1 FROM LabsChem WHERE DTTM2 IS NULL ORDER BY DTTM1 ")
                      + db.limitClause(1) + QStringLiteral(" OFFSET :o"), {{"o", pending / 2}})
                .toDateTime();
        board.clock = [&] { return board.instantOf(middle); };
        board.Refresh();
        const QString boardSql = lab.Query_LabWarn1->sql();
        const data::Params boardParams = lab.Query_LabWarn1->params();
        std::printf("board: %d tests\n", board.kbmMemTable1->recordCount());
        benchgen::printPlan(db, boardSql, boardParams);

        const QString busiest =
            db.scalar(QStringLiteral("SELECT Test_code FROM LabsChem WHERE DTTM2 IS NULL GROUP BY Test_code "
                                     "ORDER BY COUNT(*) DESC, Test_code ")
                      + db.limitClause(1))
                .toString();
        board.ListTest(busiest);
        const QString listSql = lab.Query_LabWarn2->sql();
        const data::Params listParams = lab.Query_LabWarn2->params();
        const int listed = lab.Query_LabWarn2->recordCount();
        std::printf("one test: %s, %d pending rows\n", qPrintable(busiest), listed);
        benchgen::printPlan(db, listSql, listParams);

        const auto add = [](const char *name, const std::function<void(benchmark::State &)> &body) {
            benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("board_refresh", [&](benchmark::State &s) {
            for (auto _ : s) board.Refresh();
        });
        add("bare_pending", [&](benchmark::State &s) { bareQuery(s, db, boardSql, boardParams, pending); });
        add("one_test_list", [&](benchmark::State &s) {
            for (auto _ : s) board.ListTest(busiest);
        });
        add("bare_one_test", [&](benchmark::State &s) { bareQuery(s, db, listSql, listParams, listed); });
        benchgen::runAndPrintRatios({{"board/bare", "board_refresh", "bare_pending"},
                                     {"list/bare", "one_test_list", "bare_one_test"}});
    });
}
