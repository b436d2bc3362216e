// bench_dataset: what the dataset layer costs over bare QSqlQuery.
//   open + scroll: 10,000 labs read by a QueryDataset opened and scrolled
//                  first to eof, against the same rows and columns (every
//                  column of every row) read with a forward-only QSqlQuery;
//   posted edits:  1,000 edit/set/post through a live dataset, against 1,000
//                  executions of one prepared, bound UPDATE; once with every
//                  statement committed on its own, once inside one transaction.
// Size option: --labs=N (default 10000) generated labs, a tenth as many
// customers; open + scroll always reads 10,000 of them (the first by LabNo).
// Runs on a temporary SQLite file filled by the generator, or, when
// VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of that
// database (dropped at the end). Prints the ratios dataset/bare at the end.
#include "bench/Generator.h"
#include "bench/Guarded.h"
#include "bench/RatioReporter.h"
#include "bench/ScratchDb.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

constexpr int kScrolled = 10000;
constexpr int kEdits = 1000;

const QString kScrollSql = QStringLiteral("SELECT * FROM Labs ORDER BY LabNo LIMIT %1").arg(kScrolled);

// The database under test: made and filled at start, removed at the end.
class BenchDb {
public:
    explicit BenchDb(int labs) : scratch_(QStringLiteral("bench_dataset"))
    {
        QElapsedTimer timer;
        timer.start();
        benchgen::Options options;
        options.customers = std::max(100, labs / 10);
        options.labs = labs;
        counts_ = benchgen::generate(db(), options);
        generateSeconds_ = double(timer.nsecsElapsed()) / 1e9;
        QSqlQuery q = db().exec(kScrollSql);
        while (q.next()) labNos_ << q.value(1).toString();
    }

    data::Db &db() { return scratch_.db(); }
    const QStringList &labNos() const { return labNos_; }
    const benchgen::Counts &counts() const { return counts_; }
    double generateSeconds() const { return generateSeconds_; }

private:
    benchgen::ScratchDb scratch_;
    QStringList labNos_;
    benchgen::Counts counts_;
    double generateSeconds_ = 0;
};

// A new comment text on every edit, so that every post writes.
int editRound = 0;

QString commentText(int round, int i)
{
    return QStringLiteral("Edited %1.%2").arg(round).arg(i);
}

void datasetOpenScroll(benchmark::State &state, BenchDb &b)
{
    qint64 checksum = 0;
    benchgen::guarded(state, [&] {
        for (auto _ : state) {
            data::QueryDataset ds(&b.db());
            ds.setSql(kScrollSql);
            ds.open();
            for (ds.first(); !ds.eof(); ds.next()) {
                const QString labNo = ds.fieldByName(QStringLiteral("LabNo")).asString();
                const QString customer = ds.fieldByName(QStringLiteral("Customer_code")).asString();
                const QDate received = ds.fieldByName(QStringLiteral("Date_received")).asDate();
                const data::Money due = ds.fieldByName(QStringLiteral("Total_due")).asMoney();
                checksum += labNo.size() + customer.size() + received.day() + due.raw() % 7;
            }
            ds.close();
        }
    });
    benchmark::DoNotOptimize(checksum);
    state.counters["rows"] = benchmark::Counter(b.labNos().size(), benchmark::Counter::kIsIterationInvariantRate);
}

void bareQueryScroll(benchmark::State &state, BenchDb &b)
{
    qint64 checksum = 0;
    benchgen::guarded(state, [&] {
        for (auto _ : state) {
            QSqlQuery q(b.db().qdb());
            q.setForwardOnly(true);
            if (!q.exec(kScrollSql)) throw b.db().translate(q.lastError());
            const QSqlRecord rec = q.record();
            const int iLab = rec.indexOf(QStringLiteral("LabNo")), iCustomer = rec.indexOf(QStringLiteral("Customer_code"));
            const int iReceived = rec.indexOf(QStringLiteral("Date_received")), iDue = rec.indexOf(QStringLiteral("Total_due"));
            const int columns = rec.count();
            while (q.next()) {
                // Every column read, as the dataset reads them.
                for (int c = 0; c < columns; ++c) checksum += q.value(c).isNull() ? 0 : 1;
                const QString labNo = q.value(iLab).toString();
                const QString customer = q.value(iCustomer).toString();
                const QVariant r = q.value(iReceived);  // ISO text on SQLite
                const QDate received = r.metaType().id() == QMetaType::QString
                                           ? QDate::fromString(r.toString(), Qt::ISODate)
                                           : r.toDate();
                const qint64 due = q.value(iDue).toLongLong();
                checksum += labNo.size() + customer.size() + received.day() + due % 7;
            }
        }
    });
    benchmark::DoNotOptimize(checksum);
    state.counters["rows"] = benchmark::Counter(b.labNos().size(), benchmark::Counter::kIsIterationInvariantRate);
}

// Edits the first kEdits labs; the bare UPDATEs edit the next kEdits, so that
// neither changes a row under the other's optimistic check.
void datasetPostedEdits(benchmark::State &state, BenchDb &b, bool oneTransaction)
{
    benchgen::guarded(state, [&] {
        data::QueryDataset ds(&b.db());
        ds.setSql(kScrollSql);
        ds.setUpdateTable(QStringLiteral("Labs"));
        ds.open();
        for (auto _ : state) {
            const int round = ++editRound;
            std::optional<data::Transaction> tx;
            if (oneTransaction) tx.emplace(b.db());
            ds.first();
            for (int i = 0; i < kEdits; ++i) {
                ds.edit();
                ds.fieldByName(QStringLiteral("Comments")).setValue(commentText(round, i));
                ds.post();
                ds.next();
            }
            if (tx) tx->commit();
        }
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
}

void bareUpdates(benchmark::State &state, BenchDb &b, bool oneTransaction)
{
    benchgen::guarded(state, [&] {
        QSqlQuery q(b.db().qdb());
        if (!q.prepare(QStringLiteral("UPDATE Labs SET Comments = :comment WHERE LabNo = :labno")))
            throw b.db().translate(q.lastError());
        for (auto _ : state) {
            const int round = ++editRound;
            std::optional<data::Transaction> tx;
            if (oneTransaction) tx.emplace(b.db());
            for (int i = 0; i < kEdits; ++i) {
                q.bindValue(QStringLiteral(":comment"), commentText(round, i));
                q.bindValue(QStringLiteral(":labno"), b.labNos().at(kEdits + i));
                if (!q.exec()) throw b.db().translate(q.lastError());
                if (q.numRowsAffected() != 1) throw std::runtime_error("bare update missed its row");
            }
            if (tx) tx->commit();
        }
    });
    state.counters["edits"] = benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate);
}



}  // namespace

int main(int argc, char **argv)
{
    const int labs = std::max(2 * kEdits, benchgen::labsOption(argc, argv, 10000));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);

    return benchgen::reportFailures("bench_dataset", [&] {
        BenchDb b(labs);
        const benchgen::Counts &n = b.counts();
        std::printf("Engine: %s; generated %lld labs (%lld LabsChem, %lld LabsH2o), %lld customers, "
                    "%lld rows in %.2f s\n",
                    b.db().isPostgres() ? "PostgreSQL" : "SQLite", n.labs, n.chemistryRows, n.microbiologyRows,
                    n.customers, n.total(), b.generateSeconds());
        std::fflush(stdout);

        auto reg = [](const char *name, auto fn) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        reg("open_scroll_dataset", [&b](benchmark::State &s) { datasetOpenScroll(s, b); });
        reg("open_scroll_bare", [&b](benchmark::State &s) { bareQueryScroll(s, b); });
        reg("posted_edits_dataset", [&b](benchmark::State &s) { datasetPostedEdits(s, b, false); });
        reg("posted_edits_bare", [&b](benchmark::State &s) { bareUpdates(s, b, false); });
        reg("posted_edits_dataset_in_tx", [&b](benchmark::State &s) { datasetPostedEdits(s, b, true); });
        reg("posted_edits_bare_in_tx", [&b](benchmark::State &s) { bareUpdates(s, b, true); });

        benchgen::runAndPrintRatios({
            {"open+scroll", "open_scroll_dataset", "open_scroll_bare"},
            {"posted edits", "posted_edits_dataset", "posted_edits_bare"},
            {"posted edits in one transaction", "posted_edits_dataset_in_tx", "posted_edits_bare_in_tx"},
        });
    });
}
