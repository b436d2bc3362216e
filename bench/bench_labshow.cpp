// bench_labshow: showing a lab of 50 chemistry rows in the lab window, against
// the bare indexed statements that read the same rows.
//   lab_window_locate: the window's Locate (stray rows looked for, the number
//                      completed, the lab, its result rows with their test
//                      lookups, its customer, addresses and sources), two labs
//                      of one customer in turn so that each Locate reads a lab
//                      afresh;
//   bare_queries:      the same statements, each prepared once, with plain
//                      QSqlQuery: the look for keyless rows, the lab row, its
//                      result rows in order, its microbiology row, the
//                      customer, its addresses and its sources, each row read
//                      whole;
//   lab_window_locate_other_customer, bare_queries_other_customer: the same
//                      with labs of two customers in turn, so that each Locate
//                      also shows another customer.
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// query plans of the lab statements and the ratio window/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"
#include "samples/labs/LabEntry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50;
const QString kLabA = QStringLiteral("29991230-001");
const QString kLabB = QStringLiteral("29991230-002");
const QString kLabC = QStringLiteral("29991230-003");  // of the other customer

// Labs A and B of 50 chemistry rows for a generated customer, lab C for
// another one; returns the two customers' codes.
QStringList addLabs(data::Db &db)
{
    QStringList customers;
    QSqlQuery withSources = db.exec(QStringLiteral("SELECT DISTINCT Customer_code FROM CustSrc ORDER BY Customer_code")
                                    + db.limitClause(2));
    while (withSources.next()) customers << withSources.value(0).toString();
    withSources.finish();
    data::Transaction tx(db);
    QSqlQuery tests = db.exec(QStringLiteral("SELECT Test_Code, Test_Desc, Method, Units, Limits FROM Tests ORDER BY Test_Code"));
    QList<QStringList> catalogue;
    while (tests.next())
        catalogue << QStringList{tests.value(0).toString(), tests.value(1).toString(), tests.value(2).toString(),
                                 tests.value(3).toString(), tests.value(4).toString()};
    tests.finish();
    for (const QString &lab : {kLabA, kLabB, kLabC}) {
        const QString customer = customers.value(lab == kLabC ? 1 : 0);
        db.exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType, Date_received, Po, SourceID) "
                               "VALUES (:n, :c, 'C', :d, 'PO-1', 'SRC-1')"),
                {{QStringLiteral("n"), lab}, {QStringLiteral("c"), customer}, {QStringLiteral("d"), QDate(2999, 12, 30)}})
            .finish();
        for (int i = 0; i < kRows; ++i) {
            const QStringList &t = catalogue.at(i % catalogue.size());
            db.exec(QStringLiteral("INSERT INTO LabsChem (Customer_code, LabNo, Test_Order, Test_code, Test_desc, Price, "
                                   "Results, Method, Units, Limits) VALUES (:c, :n, :o, :t, :d, :p, :r, :m, :u, :l)"),
                    {{QStringLiteral("c"), customer},
                     {QStringLiteral("n"), lab},
                     {QStringLiteral("o"), QVariant::fromValue(data::Hundredths::fromRaw(qint64(i + 1) * 100))},
                     {QStringLiteral("t"), t.at(0)},
                     {QStringLiteral("d"), t.at(1)},
                     {QStringLiteral("p"), QVariant::fromValue(*data::Money::parse(QStringLiteral("12.50")))},
                     {QStringLiteral("r"), QString::number(i) + QStringLiteral(".5")},
                     {QStringLiteral("m"), t.at(2)},
                     {QStringLiteral("u"), t.at(3)},
                     {QStringLiteral("l"), t.at(4)}})
                .finish();
        }
    }
    tx.commit();
    return customers;
}

// The statements the bare side runs, as the lab window's views run them.
struct Statement {
    QString sql;
    bool byCustomer;
};
std::vector<Statement> statements(const data::Db &db)
{
    return {
        {TLabEntry::StrayRowsCheck(db), false},
        {QStringLiteral("SELECT * FROM Labs WHERE LabNo = :v"), false},
        {QStringLiteral("SELECT * FROM LabsChem WHERE LabNo = :v ORDER BY Test_Order NULLS FIRST, LabsChemRowID"), false},
        {QStringLiteral("SELECT * FROM LabsH2o WHERE LabNo = :v"), false},
        {QStringLiteral("SELECT * FROM Customer WHERE Customer_code = :v"), true},
        {QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :v ORDER BY Atype"), true},
        {QStringLiteral("SELECT * FROM CustSrc WHERE Customer_code = :v ORDER BY WSFSTATECODE, CustSrcRowID"), true},
    };
}

void printPlans(data::Db &db, const QString &customer)
{
    for (const Statement &s : statements(db)) {
        QString sql = s.sql;
        const QString value = s.byCustomer ? customer : kLabA;
        data::Params p;
        // PostgreSQL prepares no EXPLAIN: the value (the benchmark's own, no quotes in it) is written in.
        if (db.isPostgres()) sql.replace(QStringLiteral(":v"), QLatin1Char('\'') + value + QLatin1Char('\''));
        else if (sql.contains(QLatin1String(":v"))) p.insert(QStringLiteral("v"), value);
        QSqlQuery q = db.exec((db.isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, p);
        QStringList plan;
        while (q.next()) plan << q.value(db.isPostgres() ? 0 : q.record().count() - 1).toString().trimmed();
        std::printf("plan: %s\n      %s\n", qPrintable(s.sql), qPrintable(plan.join(QStringLiteral("; "))));
    }
    std::fflush(stdout);
}

// The program's parts as it makes them (App), on the benchmark's database; its
// settings files in a folder of their own.
struct World {
    data::Db &db;
    QStringList customers;  // of labs A and B, of lab C
    QTemporaryDir dir;
    App program;
    TDataModule_Lab1 &lab;
    TForm_Lab1 &window;
    explicit World(data::Db &d, const QStringList &c)
        : db(d), customers(c),
          program(TfrmMain::Options{{}, QCoreApplication::applicationFilePath(), dir.filePath(QStringLiteral("velmora.INI")),
                                    dir.filePath(QStringLiteral("velmora.USR"))},
                  &d),
          lab(program.labModule), window(*program.labWindow)
    {
        window.FormShow();
        // The first Locate on a database stores the grid's layout and the settings' defaults, and the first of
        // each statement prepares it: done here, not in the first iteration of whichever case runs first
        // (with repetitions, that iteration fixes the iteration count of every repetition of its case).
        for (const QString &lab : {kLabA, kLabB, kLabC, kLabA}) {
            window.Edit_LabLocate->setText(lab);
            window.BitBtn_LocateClick();
        }
    }
};

// The two labs located in turn: A and B (one customer), or A and C (two).
QString labOf(int i, bool otherCustomer)
{
    return i % 2 ? kLabA : otherCustomer ? kLabC : kLabB;
}

void windowLocate(benchmark::State &state, World &w, bool otherCustomer)
{
    int i = 0;
    for (auto _ : state) {
        w.window.Edit_LabLocate->setText(labOf(++i, otherCustomer));
        w.window.BitBtn_LocateClick();
        if (w.lab.Query_LabChem->recordCount() != kRows) {
            state.SkipWithError("the lab was not shown");
            break;
        }
    }
}

void bareQueries(benchmark::State &state, World &w, bool otherCustomer)
{
    // Each statement prepared once, then bound and run: the least the rows can cost.
    const std::vector<Statement> list = statements(w.db);
    std::vector<std::unique_ptr<QSqlQuery>> prepared;
    for (const Statement &s : list) {
        auto q = std::make_unique<QSqlQuery>(w.db.qdb());
        q->setForwardOnly(true);
        if (!q->prepare(s.sql)) {
            state.SkipWithError("a statement was refused");
            return;
        }
        prepared.push_back(std::move(q));
    }
    int i = 0;
    qint64 checksum = 0;
    for (auto _ : state) {
        const QString lab = labOf(++i, otherCustomer);
        const QString customer = w.customers.value(lab == kLabC ? 1 : 0);
        int rows = 0;
        for (size_t k = 0; k < prepared.size(); ++k) {
            QSqlQuery &q = *prepared[k];
            if (list[k].sql.contains(QLatin1String(":v")))
                q.bindValue(QStringLiteral(":v"), list[k].byCustomer ? customer : lab);
            if (!q.exec()) {
                state.SkipWithError("a statement failed");
                return;
            }
            const int columns = q.record().count();
            while (q.next()) {
                ++rows;
                for (int c = 0; c < columns; ++c) checksum += q.value(c).toString().size();
            }
            q.finish();
        }
        if (rows < kRows) {
            state.SkipWithError("the rows were not read");
            break;
        }
    }
    benchmark::DoNotOptimize(checksum);
}
}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_labshow", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        const QStringList customers = addLabs(db);
        std::printf("Engine: %s; %lld labs, %lld chemistry rows, %lld customers (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.chemistryRows, n.customers,
                    benchgen::seconds(timer));
        benchgen::analyze(db);
        printPlans(db, customers.value(0));

        ui::ScriptedSeam seam;
        World w(db, customers);
        auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("lab_window_locate", [&w](benchmark::State &s) { windowLocate(s, w, false); });
        add("bare_queries", [&w](benchmark::State &s) { bareQueries(s, w, false); });
        add("lab_window_locate_other_customer", [&w](benchmark::State &s) { windowLocate(s, w, true); });
        add("bare_queries_other_customer", [&w](benchmark::State &s) { bareQueries(s, w, true); });
        benchgen::runAndPrintRatios({
            {"lab window/bare", "lab_window_locate", "bare_queries"},
            {"lab window, other customer/bare", "lab_window_locate_other_customer", "bare_queries_other_customer"},
        });
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
    });
}
