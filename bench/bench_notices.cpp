// bench_notices: what the change notices cost (platform/data/ChangeNotices.h).
//   locate:       a TableDataset on Customer (--rows rows, default 10,000)
//                 finds a customer by code, once with the notices on (the
//                 triggers installed, the connection listening, a poll before
//                 each locate), once with them off (no triggers, no poll);
//   posted edits: 1,000 edit/set/post of Customer rows through the same
//                 dataset, each committed on its own, notices on and off;
//                 beside them 1,000 executions of one prepared UPDATE with the
//                 triggers installed and without, the bare equivalent.
//   bench_notices [--rows=N] [benchmark options]
// Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds a
// postgresql:// address, in a fresh schema of that database (dropped at the
// end). Prints the ratios notices on/off at the end.
#include "bench/Generator.h"
#include "bench/Guarded.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDb.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kEdits = 1000;

class BenchDb {
public:
    explicit BenchDb(int rows) : scratch_(QStringLiteral("bench_notices"))
    {
        benchgen::Options options;
        options.customers = rows;
        options.labs = 0;
        benchgen::generate(db(), options);
        QSqlQuery q = db().exec(QStringLiteral("SELECT Customer_code FROM Customer ORDER BY Customer_code"));
        while (q.next()) codes_ << q.value(0).toString();
        if (codes_.size() < 2 * kEdits) throw std::runtime_error("--rows must be at least 2000");
    }

    data::Db &db() { return scratch_.db(); }
    const QStringList &codes() const { return codes_; }

    // Notices on: the triggers installed and the connection listening; off: neither.
    void setNotices(bool on)
    {
        if (on == on_) return;
        if (on) data::installChangeNotices(db());
        else data::removeChangeNotices(db());
        db().setChangeNotices(on);
        on_ = on;
    }

private:
    benchgen::ScratchDb scratch_;
    QStringList codes_;
    bool on_ = true;
};

int editRound = 0;

std::unique_ptr<data::TableDataset> customers(data::Db &db)
{
    auto t = std::make_unique<data::TableDataset>(&db, QStringLiteral("tblCustomer"), QStringLiteral("Customer"));
    t->setIndexFieldNames(QStringLiteral("Customer_code"));
    t->open();
    return t;
}

void locate(benchmark::State &state, BenchDb &b, bool notices)
{
    benchgen::guarded(state, [&] {
        b.setNotices(notices);
        auto t = customers(b.db());
        const QStringList &codes = b.codes();
        qsizetype i = 0;
        for (auto _ : state) {
            // Spread over the table: on average half of it is passed over.
            if (!t->locate(QStringLiteral("Customer_code"), codes.at((i * 7919) % codes.size())))
                throw std::runtime_error("customer not found");
            ++i;
        }
    });
}

// Edits the first kEdits customers; the bare UPDATEs edit the next kEdits.
void postedEdits(benchmark::State &state, BenchDb &b, bool notices)
{
    benchgen::guarded(state, [&] {
        b.setNotices(notices);
        auto t = customers(b.db());
        for (auto _ : state) {
            const int round = ++editRound;
            t->first();
            for (int i = 0; i < kEdits; ++i) {
                t->edit();
                t->fieldByName(QStringLiteral("Location")).setValue(QStringLiteral("Edited %1.%2").arg(round).arg(i));
                t->post();
                t->next();
            }
        }
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
}

void bareUpdates(benchmark::State &state, BenchDb &b, bool triggers)
{
    benchgen::guarded(state, [&] {
        b.setNotices(triggers);
        QSqlQuery q(b.db().qdb());
        if (!q.prepare(QStringLiteral("UPDATE Customer SET Location = :location WHERE Customer_code = :code")))
            throw b.db().translate(q.lastError());
        for (auto _ : state) {
            const int round = ++editRound;
            for (int i = 0; i < kEdits; ++i) {
                q.bindValue(QStringLiteral(":location"), QStringLiteral("Bare %1.%2").arg(round).arg(i));
                q.bindValue(QStringLiteral(":code"), b.codes().at(kEdits + i));
                if (!q.exec()) throw b.db().translate(q.lastError());
            }
        }
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
}

// Takes --rows=N out of the arguments; 10,000 when not given.
int takeRows(int &argc, char **argv)
{
    int rows = 10000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    return rows;
}

}  // namespace

int main(int argc, char **argv)
{
    const int rows = takeRows(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);

    return benchgen::reportFailures("bench_notices", [&] {
        BenchDb b(rows);
        std::printf("Engine: %s; %lld customers\n", b.db().isPostgres() ? "PostgreSQL" : "SQLite",
                    static_cast<long long>(b.codes().size()));
        std::fflush(stdout);

        auto reg = [](const char *name, auto fn) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
        };
        reg("locate_notices_on", [&b](benchmark::State &s) { locate(s, b, true); });
        reg("locate_notices_off", [&b](benchmark::State &s) { locate(s, b, false); });
        reg("posted_edits_notices_on", [&b](benchmark::State &s) { postedEdits(s, b, true); });
        reg("posted_edits_notices_off", [&b](benchmark::State &s) { postedEdits(s, b, false); });
        reg("bare_updates_triggers", [&b](benchmark::State &s) { bareUpdates(s, b, true); });
        reg("bare_updates_plain", [&b](benchmark::State &s) { bareUpdates(s, b, false); });

        benchgen::runAndPrintRatios({
            {"locate, notices on/off", "locate_notices_on", "locate_notices_off"},
            {"posted edits, notices on/off", "posted_edits_notices_on", "posted_edits_notices_off"},
            {"bare UPDATE, triggers/none", "bare_updates_triggers", "bare_updates_plain"},
            {"posted edits (notices on)/bare UPDATE", "posted_edits_notices_on", "bare_updates_triggers"},
        });
    });
}
