// bench_nextkey: what taking a counter number costs, alone and under contention.
//   1 process:   TdmXAppl::NextKey on one counter, against a bare UPDATE ... RETURNING
//                on one row (prepared once, autocommit): the limit;
//   8 processes: 8 copies of this program, each taking 500 numbers with NextKey, against
//                8 copies each running 500 bare statements on one row; wall time from the
//                common start to the last copy's finish.
// Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds a postgresql://
// address, in a fresh schema of that database (dropped at the end). Prints the ratios
// NextKey/bare at the end.
//
// The copies are this program started as
//   bench_nextkey --worker nextkey|bare <data setting> <count>
// they connect, print "ready", wait for a line on stdin, work, and print "done".
#include "core/dmXAppl.h"
#include "platform/data/SchemaScript.h"
#include "platform/ui/ScriptedSeam.h"

#include "bench/Guarded.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDb.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kProcesses = 8;
constexpr int kPerProcess = 500;

const QString kCounter = QStringLiteral("BenchKey");  // taken by NextKey
constexpr int kBareKeyId = 1000;                      // the row of the bare statements
const QString kBareSql = QStringLiteral(
    "UPDATE Key SET KeyNextNumber = KeyNextNumber + 1 WHERE KeyID = :id RETURNING KeyNextNumber - 1");

// The database under test: made at start, removed at the end.
class BenchDb {
public:
    BenchDb() : scratch_(QStringLiteral("bench_nextkey"))
    {
        db().exec(QStringLiteral("INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (999, :n, 1)"),
                  {{QStringLiteral("n"), kCounter}});
        db().exec(QStringLiteral("INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (:id, 'BareKey', 1)"),
                  {{QStringLiteral("id"), kBareKeyId}});
        data::installChangeNotices(db(), TdmXAppl::tablesWithoutNotices());  // as the program connects
    }

    data::Db &db() { return scratch_.db(); }
    QString setting() const { return scratch_.setting(); }

private:
    benchgen::ScratchDb scratch_;
};

// Takes count numbers one way or the other; throws on any failure.
class Taker {
public:
    Taker(data::Db &db, bool bare) : db_(db), bare_(bare), appl_(db), q_(db.qdb())
    {
        if (bare_ && !q_.prepare(kBareSql)) throw db_.translate(q_.lastError());
    }
    void take()
    {
        if (bare_) {
            q_.bindValue(QStringLiteral(":id"), kBareKeyId);
            if (!q_.exec()) throw db_.translate(q_.lastError());
            if (!q_.next() || q_.value(0).toInt() <= 0) throw std::runtime_error("the bare statement gave no number");
            q_.finish();
        } else if (appl_.NextKey(kCounter) <= 0) {
            throw std::runtime_error(("NextKey gave no number: " + user_.lastText()).toStdString());
        }
    }

private:
    data::Db &db_;
    bool bare_;
    ui::ScriptedSeam user_;  // a message here is a failure, reported above
    TdmXAppl appl_;
    QSqlQuery q_;
};

int worker(const QString &mode, const QString &setting, int count)
{
    try {
        auto db = data::Db::open(setting, QStringLiteral("bench_nextkey worker"));
        Taker taker(*db, mode == QLatin1String("bare"));
        taker.take();  // both sides connected and prepared before the common start
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < count; ++i) taker.take();
        std::printf("done\n");
        std::fflush(stdout);
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "worker: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "worker: %s\n", e.what());
        return 1;
    }
    return 0;
}

void oneProcess(benchmark::State &state, BenchDb &b, bool bare)
{
    benchgen::guarded(state, [&] {
        Taker taker(b.db(), bare);
        for (auto _ : state) taker.take();
    });
    state.counters["numbers"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

bool readLine(QProcess &p, const QByteArray &want)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(120000)) return false;
    return p.readLine().trimmed() == want;
}

void manyProcesses(benchmark::State &state, BenchDb &b, bool bare)
{
    benchgen::guarded(state, [&] {
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList args{QStringLiteral("--worker"), QString::fromLatin1(bare ? "bare" : "nextkey"), b.setting(),
                               QString::number(kPerProcess)};
        for (auto _ : state) {
            std::vector<std::unique_ptr<QProcess>> workers;
            for (int i = 0; i < kProcesses; ++i) {
                auto p = std::make_unique<QProcess>();
                p->start(self, args);
                workers.push_back(std::move(p));
            }
            for (auto &p : workers)
                if (!readLine(*p, "ready")) throw std::runtime_error("a worker did not start");
            QElapsedTimer timer;
            timer.start();
            for (auto &p : workers) {
                p->write("go\n");
                p->closeWriteChannel();
            }
            for (auto &p : workers)
                if (!readLine(*p, "done"))
                    throw std::runtime_error("a worker failed: " + p->readAllStandardError().toStdString());
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            for (auto &p : workers) p->waitForFinished(30000);
        }
    });
    state.counters["numbers"] =
        benchmark::Counter(kProcesses * kPerProcess, benchmark::Counter::kIsIterationInvariantRate);
}



}  // namespace

int main(int argc, char **argv)
{
    // As the program does (main.cpp): the local time zone named once, so that
    // converting a time stamp does not read /etc/localtime again each time.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    if (argc == 5 && std::string(argv[1]) == "--worker") {
        QCoreApplication app(argc, argv);
        return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);

    return benchgen::reportFailures("bench_nextkey", [&] {
        BenchDb b;
        std::printf("Engine: %s; %d processes x %d numbers for the contended runs\n",
                    b.db().isPostgres() ? "PostgreSQL" : "SQLite", kProcesses, kPerProcess);
        std::fflush(stdout);

        benchmark::RegisterBenchmark("nextkey_1_process", [&b](benchmark::State &s) { oneProcess(s, b, false); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("bare_1_process", [&b](benchmark::State &s) { oneProcess(s, b, true); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("nextkey_8_processes", [&b](benchmark::State &s) { manyProcesses(s, b, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("bare_8_processes", [&b](benchmark::State &s) { manyProcesses(s, b, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(5);

        benchgen::runAndPrintRatios({
            {"1 process", "nextkey_1_process", "bare_1_process"},
            {"8 processes", "nextkey_8_processes", "bare_8_processes"},
        });
    });
}
