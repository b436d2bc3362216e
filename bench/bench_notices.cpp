// bench_notices: what the change notices cost (platform/data/ChangeNotices.h),
// with this program and seven other desks on the database: each desk a
// process of its own (this program started as "--desk"), its notices on,
// showing a page of 60 customers that it reads again when told its table
// changed, as a grid on screen does.
//   page read:    a page of 60 customers read from a code on (--rows rows,
//                 default 10,000), as a desk shows a page, once with the
//                 notices on (the triggers installed, the connection
//                 reading the stamps, a poll before each read), once off (no
//                 triggers, no poll);
//   posted edits: 1,000 edit/set/post of Customer rows through a dataset,
//                 each committed on its own, notices on and off; beside
//                 them 1,000 executions of one prepared UPDATE with the
//                 triggers installed and without, the bare equivalent.
// The counter "rereads" is the pages the seven desks read again per 1,000
// edits, all desks together.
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
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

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
    QString setting() const { return scratch_.setting(); }
    const QStringList &codes() const { return codes_; }

    // Notices on: the triggers installed and the connection reading the stamps; off: neither.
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

void pageRead(benchmark::State &state, BenchDb &b, bool notices)
{
    benchgen::guarded(state, [&] {
        b.setNotices(notices);
        const QStringList &codes = b.codes();
        auto shown = page(b.db(), codes.first());
        qsizetype i = 0;
        for (auto _ : state) {
            // Pages spread over the table.
            shown->close();
            shown->setParam(QStringLiteral("from"), codes.at((i * 7919) % codes.size()));
            shown->open();
            if (shown->recordCount() == 0) throw std::runtime_error("no page");
            ++i;
        }
    });
}

// Edits the first kEdits customers; the bare UPDATEs edit the next kEdits.
void postedEdits(benchmark::State &state, BenchDb &b, Desks &desks, bool notices)
{
    long rereads = 0;
    benchgen::guarded(state, [&] {
        b.setNotices(notices);
        auto t = customers(b.db());
        const long before = desks.rereads();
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
        rereads = desks.rereads() - before;
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rereads"] = benchmark::Counter(double(rereads), benchmark::Counter::kAvgIterations);
}

void bareUpdates(benchmark::State &state, BenchDb &b, Desks &desks, bool triggers)
{
    long rereads = 0;
    benchgen::guarded(state, [&] {
        b.setNotices(triggers);
        QSqlQuery q(b.db().qdb());
        if (!q.prepare(QStringLiteral("UPDATE Customer SET Location = :location WHERE Customer_code = :code")))
            throw b.db().translate(q.lastError());
        const long before = desks.rereads();
        for (auto _ : state) {
            const int round = ++editRound;
            for (int i = 0; i < kEdits; ++i) {
                q.bindValue(QStringLiteral(":location"), QStringLiteral("Bare %1.%2").arg(round).arg(i));
                q.bindValue(QStringLiteral(":code"), b.codes().at(kEdits + i));
                if (!q.exec()) throw b.db().translate(q.lastError());
            }
        }
        rereads = desks.rereads() - before;
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rereads"] = benchmark::Counter(double(rereads), benchmark::Counter::kAvgIterations);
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
    if (argc == 3 && std::string(argv[1]) == "--desk") {
        QCoreApplication app(argc, argv);
        return desk(QString::fromLocal8Bit(argv[2]));
    }
    const int rows = takeRows(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);

    return benchgen::reportFailures("bench_notices", [&] {
        BenchDb b(rows);
        Desks desks(b.setting());
        std::printf("Engine: %s; %lld customers; %d other desks showing a page\n",
                    b.db().isPostgres() ? "PostgreSQL" : "SQLite", static_cast<long long>(b.codes().size()),
                    kOtherDesks);
        std::fflush(stdout);

        auto reg = [](const char *name, auto fn) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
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
