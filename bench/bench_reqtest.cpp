// bench_reqtest: the Chem Update of the required tests over the generated
// labs, against the same statements as bare SQL.
//   chem_update:   TReqTestRules::ChemUpdate over the tests of both lists
//                  (a temporary table of candidates, one newest-lab INSERT
//                  per test, the UPDATE of Sampled, one transaction);
//   bare_update:   the same statements through QSqlQuery, prepared once,
//                  in one transaction.
// Every customer has the water-system tests under "WS" and every source with
// a short id the well tests; before each iteration (not timed) Sampled is
// emptied, so both sides move the same rows; five iterations each.
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// ratio rule/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/ui/Progress.h"
#include "samples/customers/ReqTestRules.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

const QStringList kWell{"NO3", "NO2", "PB", "CU"};
const QStringList kWaterSystem{"PB", "CU", "AS", "TOC"};

void addRequiredTests(data::Db &db)
{
    data::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'ReqTestWell'"),
            {{QStringLiteral("m"), kWell.join(u'\n')}}).finish();
    db.exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'ReqTestWaterSystem'"),
            {{QStringLiteral("m"), kWaterSystem.join(u'\n')}}).finish();
    for (const QString &t : kWaterSystem)
        db.exec(QStringLiteral("INSERT INTO reqtest (Customer_Code, Source, Test) SELECT Customer_code, 'WS', :t FROM Customer"),
                {{QStringLiteral("t"), t}}).finish();
    for (const QString &t : kWell)
        db.exec(QStringLiteral("INSERT INTO reqtest (Customer_Code, Source, Test) SELECT Customer_code, SouceID, :t "
                               "FROM CustSrc WHERE SouceID IS NOT NULL AND SouceID <> ''"),
                {{QStringLiteral("t"), t}}).finish();
    // Half the chemistry labs are of the water system, the others of the customer's first source by its state code.
    db.exec(QStringLiteral("UPDATE Labs SET SourceID = (SELECT MIN(s.WSFSTATECODE) FROM CustSrc s WHERE s.Customer_code = "
                           "Labs.Customer_code AND s.SouceID IS NOT NULL AND s.SouceID <> '') WHERE TestType = 'C'")).finish();
    db.exec(QStringLiteral("UPDATE Labs SET SourceID = NULL WHERE TestType = 'C' AND substr(LabNo, length(LabNo), 1) IN "
                           "('0', '2', '4', '6', '8')")).finish();
    tx.commit();
}

int sampledRows(data::Db &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM reqtest WHERE Sampled IS NOT NULL")).toInt();
}

void emptySampled(data::Db &db)
{
    db.exec(QStringLiteral("UPDATE reqtest SET Sampled = NULL")).finish();
}

void ruleUpdate(benchmark::State &state, data::Db &db, int expected)
{
    ui::NoProgress none;
    for (auto _ : state) {
        state.PauseTiming();
        emptySampled(db);
        state.ResumeTiming();
        TReqTestRules::ChemUpdate(db, kWell + kWaterSystem, none);
    }
    if (sampledRows(db) != expected) state.SkipWithError("another number of rows moved");
}

// The rule's statements, written out.
void bareUpdate(benchmark::State &state, data::Db &db, int expected)
{
    const QString work = QStringLiteral("reqtest_work");
    const QString newest = QStringLiteral(
        "INSERT INTO reqtest_work (customer_code, sourceid, test_code, date_collected, Date_received) "
        "SELECT l.Customer_code, n.src, ?, l.Date_collected, l.Date_received FROM Labs l JOIN ("
        " SELECT l2.Customer_code AS cc, COALESCE(NULLIF(l2.SourceID, ''), 'WS') AS src, MAX(l2.LabNo) AS labno FROM LabsChem lc"
        " JOIN Labs l2 ON l2.LabNo = lc.LabNo JOIN Customer c ON c.Customer_code = l2.Customer_code"
        " WHERE lc.Test_code = ? AND c.ID IS NOT NULL"
        " AND EXISTS (SELECT 1 FROM reqtest r WHERE r.Customer_Code = l2.Customer_code)"
        " GROUP BY l2.Customer_code, COALESCE(NULLIF(l2.SourceID, ''), 'WS')) n ON l.LabNo = n.labno");
    const QString match = QStringLiteral(
        "w.customer_code = reqtest.Customer_Code AND w.test_code = reqtest.Test"
        " AND (w.sourceid = COALESCE(NULLIF(reqtest.Source, ''), 'WS') OR EXISTS (SELECT 1 FROM CustSrc s"
        " WHERE s.Customer_code = reqtest.Customer_Code AND s.SouceID = reqtest.Source AND s.WSFSTATECODE = w.sourceid))"
        " AND w.Date_received IS NOT NULL AND (reqtest.Sampled IS NULL OR (w.Date_received > reqtest.Sampled"
        " AND (w.date_collected IS NULL OR w.date_collected > reqtest.Sampled)))");
    const QString update = QStringLiteral("UPDATE reqtest SET Sampled = (SELECT MAX(w.Date_received) FROM reqtest_work w WHERE %1)"
                                          " WHERE EXISTS (SELECT 1 FROM reqtest_work w WHERE %1)")
                               .arg(match);
    QStringList tests = kWell + kWaterSystem;
    tests.removeDuplicates();
    const auto run = [&](QSqlQuery &q, const QString &sql) {
        if (!q.exec(sql)) throw db.translate(q.lastError(), sql);
    };
    for (auto _ : state) {
        state.PauseTiming();
        emptySampled(db);
        state.ResumeTiming();
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        QSqlQuery q(db.qdb());
        run(q, QStringLiteral("DROP TABLE IF EXISTS ") + work);
        run(q, QStringLiteral("CREATE TEMPORARY TABLE reqtest_work AS SELECT customer_code, sourceid, test_code, "
                              "date_collected, Date_received FROM rtempReqTest WHERE 1 = 0"));
        run(q, QStringLiteral("CREATE INDEX reqtest_work_row ON reqtest_work (customer_code, test_code)"));
        QSqlQuery insert(db.qdb());
        insert.prepare(newest);
        for (const QString &t : tests) {
            insert.addBindValue(t);
            insert.addBindValue(t);
            if (!insert.exec()) throw db.translate(insert.lastError(), newest);
        }
        run(q, update);
        run(q, QStringLiteral("DROP TABLE ") + work);
        tx.commit();
    }
    if (sampledRows(db) != expected) state.SkipWithError("another number of rows moved");
}

}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    return benchgen::scratchMain<QCoreApplication>(argc, argv, "bench_reqtest", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        addRequiredTests(db);
        const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM reqtest")).toInt();
        benchgen::analyze(db);
        ui::NoProgress none;
        emptySampled(db);
        TReqTestRules::ChemUpdate(db, kWell + kWaterSystem, none);
        const int moved = sampledRows(db);
        std::printf("Engine: %s; %lld labs, %lld chemistry rows, %lld customers, %lld sources, %d required tests of which "
                    "an update moves %d (made in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.chemistryRows, n.customers, n.sources, rows, moved,
                    benchgen::seconds(timer));
        benchgen::runBesideBare(
            "chem update/bare", "chem_update", [&](benchmark::State &s) { ruleUpdate(s, db, moved); }, "bare_update",
            [&](benchmark::State &s) { bareUpdate(s, db, moved); }, 5);
    });
}
