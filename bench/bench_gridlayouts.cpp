// bench_gridlayouts: the settings window's Grid Display page on many stored
// layouts, against the bare statements that read and write the same rows.
//   grid_tree:     RefreshTreeView with GridByUser on: the users, the master
//                  layout's windows and each window's grids, the tree built;
//   bare_tree:     the users and the windows with their grids, two prepared
//                  SELECTs, read to the end;
//   grid_renumber: a line of a 12-column grid unmarked or marked again by a
//                  double click and the grid renumbered (one transaction);
//   bare_renumber: the same 12 UPDATEs, prepared once, in one transaction.
// Size option: --forms=N (default 200) windows of 3 grids of 12 columns in the
// master layout, and a copy of every grid for each of 20 users. Runs on a
// temporary SQLite file, or, when VELMORA_BENCH_PG holds a postgresql://
// address, in a fresh schema of that database. Prints the ratios.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktApplCtrl.h"
#include "platform/ui/ScriptedSeam.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QSqlQuery>
#include <QTreeWidget>
#include <cstdio>

namespace {

constexpr int kGrids = 3;
constexpr int kColumns = 12;
constexpr int kUsers = 20;

void fill(data::Db &db, int forms)
{
    data::Transaction tx(db);
    QSqlQuery q(db.qdb());
    benchgen::prepare(q, db,
                      QStringLiteral("INSERT INTO ApplDG (DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, "
                                     "DGColumn, DGSize, DGTitle) VALUES (1, :u, :f, :g, :fl, 1, :c, 80, :t)"));
    for (int u = -1; u < kUsers; ++u)
        for (int f = 0; f < forms; ++f)
            for (int g = 0; g < kGrids; ++g)
                for (int c = 0; c < kColumns; ++c) {
                    q.bindValue(QStringLiteral(":u"), u < 0 ? QVariant() : QVariant(QStringLiteral("USER%1").arg(u)));
                    q.bindValue(QStringLiteral(":f"), QStringLiteral("frmWindow%1").arg(f, 4, 10, QLatin1Char('0')));
                    q.bindValue(QStringLiteral(":g"), QStringLiteral("dbGrid%1").arg(g));
                    q.bindValue(QStringLiteral(":fl"), QStringLiteral("Field%1").arg(c));
                    q.bindValue(QStringLiteral(":c"), c);
                    q.bindValue(QStringLiteral(":t"), QStringLiteral("Field %1").arg(c));
                    benchgen::run(q, db);
                }
    tx.commit();
}

struct World {
    ui::ScriptedSeam seam;
    TdmXAppl appl;
    TdmXUtilDG grids;
    TfrmApplCtrl window;
    explicit World(data::Db &db) : appl(db), grids(&db), window(&appl)
    {
        dmXUtilDG = &grids;
        appl.ApplVarWithDefaultB(QStringLiteral("GridByUser"), true);
        appl.UpdateApplVar(QStringLiteral("GridByUser"), QStringLiteral("True"));
    }
};

void gridTree(benchmark::State &state, World &w, int forms)
{
    for (auto _ : state) {
        w.window.RefreshTreeView();
        const QTreeWidgetItem *root = w.window.TreeView1->topLevelItem(0);
        if (!root || root->childCount() != kUsers + 1 || root->child(0)->childCount() != forms) {
            state.SkipWithError("the tree is not whole");
            break;
        }
    }
}

void bareTree(benchmark::State &state, data::Db &db)
{
    QSqlQuery users(db.qdb()), grids(db.qdb());
    benchgen::prepare(users, db, QStringLiteral("SELECT DISTINCT DGUserName FROM ApplDG"));
    benchgen::prepare(grids, db,
                      QStringLiteral("SELECT DISTINCT DGFormName, DGGrid FROM ApplDG WHERE DGUserName IS NULL "
                                     "OR DGUserName = '' ORDER BY DGFormName, DGGrid"));
    qint64 checksum = 0;
    for (auto _ : state) {
        benchgen::run(users, db);
        while (users.next()) checksum += users.value(0).toString().size();
        benchgen::run(grids, db);
        while (grids.next()) checksum += grids.value(0).toString().size() + grids.value(1).toString().size();
    }
    benchmark::DoNotOptimize(checksum);
}

void gridRenumber(benchmark::State &state, World &w)
{
    w.window.RefreshTreeView();
    QTreeWidgetItem *grid = w.window.TreeView1->topLevelItem(0)->child(1)->child(0)->child(0);  // USER0's first grid
    w.window.TreeView1->setCurrentItem(grid);
    QListWidget *list = w.window.lbGridColumns;
    if (list->count() != kColumns) {
        state.SkipWithError("the grid has no columns");
        return;
    }
    list->setCurrentRow(5);
    for (auto _ : state) w.window.lbGridColumnsDblClick();
}

void bareRenumber(benchmark::State &state, data::Db &db)
{
    QSqlQuery ids(db.qdb()), update(db.qdb());
    benchgen::prepare(ids, db,
                      QStringLiteral("SELECT ApplDGRowID FROM ApplDG WHERE DGUserName = 'USER1' AND "
                                     "DGFormName = 'frmWindow0000' AND DGGrid = 'dbGrid0' ORDER BY DGColumn"));
    benchgen::run(ids, db);
    std::vector<qint64> rows;
    while (ids.next()) rows.push_back(ids.value(0).toLongLong());
    benchgen::prepare(update, db, QStringLiteral("UPDATE ApplDG SET DGColumn = :c, DGShow = :s WHERE ApplDGRowID = :r"));
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        db.qdb().transaction();
        int next = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool shown = !(hidden && i == 5);
            update.bindValue(QStringLiteral(":c"), shown ? next++ : -1);
            update.bindValue(QStringLiteral(":s"), shown ? 1 : 0);
            update.bindValue(QStringLiteral(":r"), rows[i]);
            benchgen::run(update, db);
        }
        db.qdb().commit();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const int forms = std::max(1, benchgen::intOption(argc, argv, "--forms=", 200));
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_gridlayouts", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        fill(db, forms);
        benchgen::analyze(db);
        std::printf("Engine: %s; %d windows, %d layout rows\n", benchgen::engineName(db), forms,
                    (kUsers + 1) * forms * kGrids * kColumns);
        World w(db);
        auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("grid_tree", [&](benchmark::State &s) { gridTree(s, w, forms); });
        add("bare_tree", [&](benchmark::State &s) { bareTree(s, db); });
        add("grid_renumber", [&](benchmark::State &s) { gridRenumber(s, w); });
        add("bare_renumber", [&](benchmark::State &s) { bareRenumber(s, db); });
        benchgen::runAndPrintRatios({
            {"tree/bare", "grid_tree", "bare_tree"},
            {"renumber/bare", "grid_renumber", "bare_renumber"},
        });
        if (!w.seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(w.seam.lastText()));
    });
}
