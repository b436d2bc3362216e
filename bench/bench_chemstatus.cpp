// bench_chemstatus: the business report's "Get Data" and the chemistry
// status list of one test, each against the same SQL read with a bare QSqlQuery.
//   busreport_get_data:  "Get Data" for micro labs of every water system over
//                        the whole range: the list read into the grid's
//                        dataset and the counts summed by the database;
//   bare_busreport:      the list's statement and the counts' statement,
//                        prepared once, their rows read whole;
//   chemstatus_list:     the status window's rows of a test of 50,000
//                        chemistry rows ("Unreported", six columns);
//   bare_chemstatus:     that statement, prepared once, its rows read whole.
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers; the status test gets min(50,000, N) rows. Runs on a temporary
// SQLite file, or, when VELMORA_BENCH_PG holds a postgresql:// address, in a
// fresh schema of that database. Prints both plans and the ratios window/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/dmXAppl.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/reports/BusReport.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/ChemStatus.h"
#include "samples/labs/dmCombinedReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

const QString kTest = QStringLiteral("NO3BENCH");

// Reads every row of the statements whole, each value as text.
void bareRead(benchmark::State &state, data::Db &db, const QStringList &sqls, const data::Params &params,
              qint64 rows)
{
    std::vector<std::unique_ptr<QSqlQuery>> queries;
    for (const QString &sql : sqls) {
        queries.push_back(std::make_unique<QSqlQuery>(db.qdb()));
        queries.back()->setForwardOnly(true);
        if (!queries.back()->prepare(sql)) {
            state.SkipWithError("the statement was refused");
            return;
        }
    }
    qint64 checksum = 0;
    for (auto _ : state) {
        qint64 read = 0;
        for (auto &q : queries) {
            for (const QString &name : params.keys())
                if (q->lastQuery().contains(QLatin1Char(':') + name))
                    q->bindValue(QLatin1Char(':') + name, db.bindable(params.value(name)));
            if (!q->exec()) {
                state.SkipWithError("the statement failed");
                return;
            }
            const int columns = q->record().count();
            while (q->next()) {
                ++read;
                for (int c = 0; c < columns; ++c) checksum += q->value(c).toString().size();
            }
            q->finish();
        }
        if (read < rows) {
            state.SkipWithError("not every row was read");
            break;
        }
    }
    benchmark::DoNotOptimize(checksum);
}

void tick(QListWidget *list, const QStringList &names)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_chemstatus", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        // The status test: one unreported row on each of the first labs.
        const int statusRows = std::min(50000, labs);
        db.exec(QStringLiteral("INSERT INTO LabsChem (LabNo, Customer_code, Test_code, Test_desc, Price) "
                               "SELECT LabNo, Customer_code, :t, 'Nitrate bench', 180000 FROM Labs "
                               "WHERE Customer_code IS NOT NULL ORDER BY LabNo")
                    + db.limitClause(statusRows),
                {{QStringLiteral("t"), kTest}});
        std::printf("Engine: %s; %lld labs, %lld customers, %d rows of the status test (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.customers, statusRows, benchgen::seconds(timer));
        benchgen::analyze(db);

        ui::ScriptedSeam seam;
        TDMAcctAr acct(&db);
        DMAcctAr = &acct;
        TdmXAppl appl(&db);
        TdmCombinedReports reports(&db);

        // Get Data: micro labs of every water system over the generated range.
        TfrmBusReport busReport(acct);
        busReport.edbdate->setDate(QDate(1990, 1, 1));
        busReport.ededate->setDate(QDate(2100, 1, 1));
        for (QGroupBox *group : {busReport.rgPublic, busReport.rgTestType})
            for (QRadioButton *b : group->findChildren<QRadioButton *>())
                if (b->text() == QLatin1String("Both") || b->text() == QLatin1String("Micro")) b->setChecked(true);
        busReport.Button1Click();
        const QString listSql = acct.Query_Temp1->sql();
        const data::Params listParams = acct.Query_Temp1->params();
        const qint64 microRows = acct.Query_Temp1->recordCount();
        const QString from = listSql.mid(listSql.indexOf(QStringLiteral(" FROM ")));
        const QString countSql = QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN l.Total_due > 0 THEN 1 END), "
                                                "CAST(SUM(CASE WHEN l.Total_due > 0 THEN l.Total_due END) AS BIGINT)")
                                 + from.left(from.indexOf(QStringLiteral(" ORDER BY ")));
        std::printf("Get Data: %lld rows; %s, %s, %s\n", microRows, qPrintable(busReport.lbRecCount->text()),
                    qPrintable(busReport.lbRecCount2->text()), qPrintable(busReport.lbtotal->text()));
        benchgen::printPlan(db, listSql, listParams);

        // The status list: the window shown once, six columns chosen, the test chosen.
        TfrmChemStatus status(reports, appl);
        status.show();
        for (QRadioButton *b : status.rgGroupAnalyte->findChildren<QRadioButton *>())
            if (b->text() == QLatin1String("Analyte Tests")) b->click();
        tick(status.CheckListBox_Chem, {QStringLiteral("LabNo"), QStringLiteral("Test_code"),
                                        QStringLiteral("Results"), QStringLiteral("Price")});
        tick(status.CheckListBox_Labs, {QStringLiteral("Date_received")});
        tick(status.CheckListBox_Customer, {QStringLiteral("WSName")});
        if (!reports.q2_->locate(QStringLiteral("Test_code"), kTest)) throw std::runtime_error("no status test");
        status.Buildlist2();
        const QString statusSql = reports.q3_->sql();
        const data::Params statusParams = reports.q3_->params();
        const qint64 listed = reports.q3_->recordCount();
        std::printf("status list: %lld rows\n", listed);
        benchgen::printPlan(db, statusSql, statusParams);

        benchmark::RegisterBenchmark("busreport_get_data", [&](benchmark::State &s) {
            for (auto _ : s) {
                busReport.Button1Click();
                if (acct.Query_Temp1->recordCount() != microRows) {
                    s.SkipWithError("the labs were not listed");
                    break;
                }
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("bare_busreport", [&](benchmark::State &s) {
            bareRead(s, db, {listSql, countSql}, listParams, microRows);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("chemstatus_list", [&](benchmark::State &s) {
            for (auto _ : s) {
                status.Buildlist2();
                if (reports.q3_->recordCount() != listed) {
                    s.SkipWithError("the rows were not listed");
                    break;
                }
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("bare_chemstatus", [&](benchmark::State &s) {
            bareRead(s, db, {statusSql}, statusParams, listed);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchgen::runAndPrintRatios({{"get data/bare", "busreport_get_data", "bare_busreport"},
                                     {"status list/bare", "chemstatus_list", "bare_chemstatus"}});
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
        DMAcctAr = nullptr;
    });
}
