// bench_notices: what the change notices cost (platform/data/ChangeNotices.h),
// with this program and seven other desks on the database: each desk a
// process of its own (this program started as "--desk"), its notices on,
// showing a page of 60 customers that it reads again when told its table
// changed, as a grid on screen does.
// Two copies of the database are made, one with the notices (the triggers
// installed, the connection reading the stamps, the desks showing its pages)
// and one without; every measurement alternates between the two step by step
// and times each side's steps alone.
//   page read:    200 pages of 60 customers read from a code on (--rows rows,
//                 default 10,000), as a desk shows a page, a poll before a
//                 read with the notices on;
//   posted edits: 1,000 edit/set/post of Customer rows through a dataset,
//                 each committed on its own; beside them 1,000 executions of
//                 one prepared UPDATE, with the triggers and without, the
//                 bare equivalent.
// The counter "rereads" is the pages the seven desks read again per 1,000
// edits, all desks together.
//   bench_notices [--rows=N] [--control] [benchmark options]
// --control removes the triggers from the first copy as well (its connection
// still reads the stamps, of which there are none, and the desks still show
// its pages): the ratios then show how far two like sides differ here.
// Runs on temporary SQLite files, or, when VELMORA_BENCH_PG holds a
// postgresql:// address, in two fresh schemas of that database (dropped at
// the end). Prints the ratios notices on/off at the end.
#include "bench/Generator.h"
#include "bench/Guarded.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDb.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEdits = 1000;
constexpr int kOtherDesks = 7;
constexpr int kPageRows = 60;

// The page a desk shows: kPageRows customers from a code on.
std::unique_ptr<data::QueryDataset> page(data::Db &db, const QString &from)
{
    auto q = std::make_unique<data::QueryDataset>(&db, QStringLiteral("Query_Page"));
    q->setSql(QStringLiteral("SELECT * FROM Customer WHERE Customer_code >= :from ORDER BY Customer_code")
              + db.limitClause(kPageRows));
    q->setParam(QStringLiteral("from"), from);
    q->open();
    return q;
}

// Another desk: shows a page and reads it again when told it is stale, as a
// grid on screen does; answers each line on stdin with the pages read again
// so far; ends at the end of stdin.
int desk(const QString &setting)
{
    try {
        auto db = data::Db::open(setting, QStringLiteral("bench_notices desk"));
        db->setChangeNotices(true);
        auto shown = page(*db, QStringLiteral("C"));
        long rereads = 0;
        QObject::connect(shown.get(), &data::Dataset::outdated, qApp, [&] {
            if (shown->refreshIfStale()) ++rereads;
        }, Qt::QueuedConnection);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, qApp, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                QCoreApplication::quit();
                return;
            }
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n') std::printf("%ld\n", rereads);
            std::fflush(stdout);
        });
        std::printf("ready\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "desk: %s\n", qPrintable(e.message()));
        return 1;
    }
}

// The seven other desks, started once for the whole run.
class Desks {
public:
    explicit Desks(const QString &setting)
    {
        for (int i = 0; i < kOtherDesks; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--desk"), setting});
            if (readLine(*p) != "ready") throw std::runtime_error("a desk did not start");
            desks_.push_back(std::move(p));
        }
    }
    ~Desks()
    {
        for (auto &p : desks_) p->closeWriteChannel();
        for (auto &p : desks_)
            if (!p->waitForFinished(30000)) p->kill();
    }
    // The pages all desks have read again so far, once they have taken in
    // what was committed (they are asked after a pause).
    long rereads()
    {
        QThread::msleep(1500);
        long sum = 0;
        for (auto &p : desks_) p->write("\n");
        for (auto &p : desks_) sum += readLine(*p).toLong();
        return sum;
    }

private:
    std::vector<std::unique_ptr<QProcess>> desks_;
    static QByteArray readLine(QProcess &p)
    {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(120000)) return {};
        return p.readLine().trimmed();
    }
};

// Two copies of the same database: one with the notices (triggers installed,
// the connection reading the stamps, the desks showing its pages), one without;
// as a control, the first without the triggers too.
// Each measurement alternates between them step by step, so that both sides
// meet the disk and the server in the same state (a commit's wait for the
// disk drifts by a third from one second to the next).
class BenchDb {
public:
    BenchDb(int rows, bool control) : on_(QStringLiteral("bench_notices")), off_(QStringLiteral("bench_notices"))
    {
        benchgen::Options options;
        options.customers = rows;
        options.labs = 0;
        for (data::Db *db : {&on_.db(), &off_.db()}) benchgen::generate(*db, options);
        data::removeChangeNotices(off_.db());
        if (control) data::removeChangeNotices(on_.db());
        off_.db().setChangeNotices(false);
        on_.db().setChangeNotices(true);
        QSqlQuery q = on_.db().exec(QStringLiteral("SELECT Customer_code FROM Customer ORDER BY Customer_code"));
        while (q.next()) codes_ << q.value(0).toString();
        if (codes_.size() < 2 * kEdits) throw std::runtime_error("--rows must be at least 2000");
    }

    data::Db &db(bool notices) { return notices ? on_.db() : off_.db(); }

    QString noticedSetting() const { return on_.setting(); }
    const QStringList &codes() const { return codes_; }

private:
    benchgen::ScratchDb on_, off_;
    QStringList codes_;
};

// Runs step(notices, i) for i = 0..n-1 on both sides, the side first in turn
// alternating, and sets the iteration's time to the side `notices` took. The
// counters step_p50 and step_p90 are the median and 90th percentile of that
// side's steps (microseconds): a commit's wait for the disk has a long tail,
// and a few steps that met a stall weigh on a side's sum.
template<typename Step>
void alternate(benchmark::State &state, bool notices, int n, Step step)
{
    std::vector<double> steps;
    steps.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        for (const bool side : {i % 2 == 0, i % 2 != 0}) {
            const auto start = std::chrono::steady_clock::now();
            step(side, i);
            if (side == notices)
                steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    state.SetIterationTime(std::accumulate(steps.begin(), steps.end(), 0.0) / 1e6);
    std::sort(steps.begin(), steps.end());
    state.counters["step_p50"] = steps[steps.size() / 2];
    state.counters["step_p90"] = steps[steps.size() * 9 / 10];
}

int editRound = 0;

// The counters of the edit benchmarks: edits a second, and the desks' re-reads per 1,000 edits.
void editCounters(benchmark::State &state, long rereads)
{
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rereads"] = benchmark::Counter(double(rereads), benchmark::Counter::kAvgIterations);
}

std::unique_ptr<data::TableDataset> customers(data::Db &db)
{
    auto t = std::make_unique<data::TableDataset>(&db, QStringLiteral("tblCustomer"), QStringLiteral("Customer"));
    t->setIndexFieldNames(QStringLiteral("Customer_code"));
    t->open();
    return t;
}

constexpr int kPageReads = 200;

void pageRead(benchmark::State &state, BenchDb &b, bool notices)
{
    benchgen::guarded(state, [&] {
        const QStringList &codes = b.codes();
        std::unique_ptr<data::QueryDataset> shown[2] = {page(b.db(false), codes.first()), page(b.db(true), codes.first())};
        qsizetype first = 0;
        for (auto _ : state) {
            alternate(state, notices, kPageReads, [&](bool side, int i) {
                // Pages spread over the table, the same on both sides.
                data::QueryDataset &q = *shown[side];
                q.close();
                q.setParam(QStringLiteral("from"), codes.at(((first + i) * 7919) % codes.size()));
                q.open();
                if (q.recordCount() == 0) throw std::runtime_error("no page");
            });
            first += kPageReads;
        }
    });
    state.counters["reads"] = benchmark::Counter(kPageReads, benchmark::Counter::kIsIterationInvariantRate);
}

// Edits the first kEdits customers on both sides, each edit committed on its own.
void postedEdits(benchmark::State &state, BenchDb &b, Desks &desks, bool notices)
{
    long rereads = 0;
    benchgen::guarded(state, [&] {
        std::unique_ptr<data::TableDataset> t[2] = {customers(b.db(false)), customers(b.db(true))};
        const long before = desks.rereads();
        for (auto _ : state) {
            const int round = ++editRound;
            t[0]->first();
            t[1]->first();
            alternate(state, notices, kEdits, [&](bool side, int i) {
                data::TableDataset &d = *t[side];
                d.edit();
                d.fieldByName(QStringLiteral("Location")).setValue(QStringLiteral("Edited %1.%2").arg(round).arg(i));
                d.post();
                d.next();
            });
        }
        rereads = desks.rereads() - before;
    });
    editCounters(state, rereads);
}

// The bare equivalent: one prepared UPDATE a row, on the next kEdits customers.
void bareUpdates(benchmark::State &state, BenchDb &b, Desks &desks, bool triggers)
{
    long rereads = 0;
    benchgen::guarded(state, [&] {
        QSqlQuery q[2] = {QSqlQuery(b.db(false).qdb()), QSqlQuery(b.db(true).qdb())};
        for (const bool side : {false, true})
            benchgen::prepare(q[side], b.db(side), QStringLiteral("UPDATE Customer SET Location = :location WHERE Customer_code = :code"));
        const long before = desks.rereads();
        for (auto _ : state) {
            const int round = ++editRound;
            alternate(state, triggers, kEdits, [&](bool side, int i) {
                q[side].bindValue(QStringLiteral(":location"), QStringLiteral("Bare %1.%2").arg(round).arg(i));
                q[side].bindValue(QStringLiteral(":code"), b.codes().at(kEdits + i));
                benchgen::run(q[side], b.db(side));
            });
        }
        rereads = desks.rereads() - before;
    });
    editCounters(state, rereads);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--desk") {
        QCoreApplication app(argc, argv);
        return desk(QString::fromLocal8Bit(argv[2]));
    }
    const int rows = benchgen::intOption(argc, argv, "--rows=", 10000);
    const bool control = benchgen::flagOption(argc, argv, "--control");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);

    return benchgen::reportFailures("bench_notices", [&] {
        BenchDb b(rows, control);
        Desks desks(b.noticedSetting());
        std::printf("Engine: %s; %lld customers; %d other desks showing a page%s\n",
                    b.db(true).isPostgres() ? "PostgreSQL" : "SQLite", static_cast<long long>(b.codes().size()),
                    kOtherDesks, control ? "; control: neither copy has the triggers" : "");
        std::fflush(stdout);

        auto reg = [](const char *name, auto fn) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->UseManualTime();
        };
        reg("page_read_notices_on", [&b](benchmark::State &s) { pageRead(s, b, true); });
        reg("page_read_notices_off", [&b](benchmark::State &s) { pageRead(s, b, false); });
        reg("posted_edits_notices_on", [&](benchmark::State &s) { postedEdits(s, b, desks, true); });
        reg("posted_edits_notices_off", [&](benchmark::State &s) { postedEdits(s, b, desks, false); });
        reg("bare_updates_triggers", [&](benchmark::State &s) { bareUpdates(s, b, desks, true); });
        reg("bare_updates_plain", [&](benchmark::State &s) { bareUpdates(s, b, desks, false); });

        benchgen::runAndPrintRatios({
            {"page read, notices on/off", "page_read_notices_on", "page_read_notices_off"},
            {"posted edits, notices on/off", "posted_edits_notices_on", "posted_edits_notices_off"},
            {"bare UPDATE, triggers/none", "bare_updates_triggers", "bare_updates_plain"},
            {"posted edits (notices on)/bare UPDATE", "posted_edits_notices_on", "bare_updates_triggers"},
        });
    });
}
