// bench_edi: the microbiology pass of the health department's EDI file.
//   edi_micro_pass: THDEDIFile::RunEDIRpt over the selection of N labs, as the
//                   EDI window runs it (the labs' lab rows and LabsH2o rows
//                   and their customers with their sources read in one
//                   statement over the selection's keys; the last customer and
//                   its addresses at the end);
//   bare_select:    one joined SELECT of the same labs with their customer,
//                   LabsH2o row and source (scalar subqueries), building the
//                   same records with the same field rules: the limit.
// Size option: --labs=N (default 5000) labs in the pass; ten times as many labs
// are generated (a tenth as many customers), so the pass reads its own rows
// among many. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// ratio pass/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/dmXAppl.h"
#include "platform/data/DataSource.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/edi/HDEDIFile.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/dmCust.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>
#include <cstring>

namespace {

// The labs of the pass: microbiology labs of customers with a water-system id.
QString selection(data::Db &db, int labs)
{
    return QStringLiteral("SELECT * FROM Labs WHERE TestType = 'M' AND Customer_code IN "
                          "(SELECT Customer_code FROM Customer WHERE ID IS NOT NULL) ORDER BY LabNo")
           + db.limitClause(labs);
}

struct World {
    data::Db &db;
    int labs;
    TdmXAppl appl;
    TdmCust cust;
    TDMAcctAr acct;
    World(data::Db &d, int n) : db(d), labs(n), appl(&d), cust(&d), acct(&d)
    {
        dmXAppl = &appl;
        dmCust = &cust;
        DMAcctAr = &acct;
    }
};

void microPass(benchmark::State &state, World &w)
{
    int lines = 0;
    for (auto _ : state) {
        data::QueryDataset &q = *w.acct.Query_BuildInv;
        q.close();
        q.setSql(selection(w.db, w.labs));
        q.open();
        THDEDIFile edi(w.acct);
        edi.certLabId = QStringLiteral("OR100012");
        const THDEDIFile::Result r = edi.RunEDIRpt();
        if (!r.error.isEmpty()) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        lines = int(r.lines.size());
    }
    state.counters["lines"] = lines;
}

void bareSelect(benchmark::State &state, World &w)
{
    const QStringList methods = w.appl.ApplVarGetList(QStringLiteral("MethodCode"));
    const QString sql =
        QStringLiteral("SELECT l.LabNo, l.Customer_code, l.Date_collected, l.Location, l.SamplePoint, c.ID, "
                       "h.Type_of_sample, h.TC_Abs_Prs, h.Fecal_Abs_Prs, h.Prev_Lab, h.Residual_CL2, h.Method, "
                       "(SELECT s.WSFSTATECODE FROM CustSrc s WHERE s.Customer_code = l.Customer_code "
                       "AND s.SouceID = COALESCE(l.SourceID, 'A') ORDER BY s.CustSrcRowID")
        + w.db.limitClause(1)
        + QStringLiteral("), (SELECT s.SAMPLEPOINT FROM CustSrc s WHERE s.Customer_code = l.Customer_code "
                         "AND s.SouceID = COALESCE(l.SourceID, 'A') ORDER BY s.CustSrcRowID")
        + w.db.limitClause(1)
        + QStringLiteral(") FROM (") + selection(w.db, w.labs)
        + QStringLiteral(") l JOIN Customer c ON c.Customer_code = l.Customer_code "
                         "LEFT OUTER JOIN LabsH2o h ON h.LabNo = l.LabNo ORDER BY l.LabNo");
    int lines = 0;
    for (auto _ : state) {
        QSqlQuery q = w.db.exec(sql);
        QStringList out;
        while (q.next()) {
            const QString type = THDEDIFile::SampleType(q.value(6).toString());
            const QString point = q.value(4).toString();
            out << THDEDIFile::Record({THDEDIFile::WaterSystemId(q.value(5).toString()),
                                       THDEDIFile::DateField(q.value(2).toDate()),
                                       THDEDIFile::LabNumber(q.value(0).toString()), type,
                                       THDEDIFile::MicroLocation(q.value(3).toString()), QStringLiteral("OR100012"),
                                       THDEDIFile::PresentAbsent(q.value(7).toString()),
                                       THDEDIFile::PresentAbsent(q.value(8).toString()), QStringLiteral("E"),
                                       THDEDIFile::PreviousLab(type, q.value(9).toString()), QStringLiteral("1"),
                                       THDEDIFile::ResidualChlorine(q.value(10).toString()),
                                       THDEDIFile::StateMethodCode(methods, q.value(11).toString()),
                                       q.value(12).toString(), point.isEmpty() ? q.value(13).toString() : point});
        }
        lines = int(out.size());
    }
    state.counters["lines"] = lines;
}

}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv, 5000);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_edi", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        benchgen::Options options;
        options.labs = labs * 10;
        options.customers = std::max(100, options.labs / 10);
        const benchgen::Counts n = benchgen::generate(db, options);
        std::printf("Engine: %s; %lld labs, %lld microbiology rows, %lld customers (generated in %.1f s); %d labs in the pass\n",
                    benchgen::engineName(db), n.labs, n.microbiologyRows, n.customers,
                    benchgen::seconds(timer), labs);
        benchgen::analyze(db);

        ui::ScriptedSeam seam;  // the "has no Source Info" messages of labs without a source
        World w(db, labs);
        benchgen::runBesideBare(
            "EDI pass/bare", "edi_micro_pass", [&w](benchmark::State &s) { microPass(s, w); }, "bare_select",
            [&w](benchmark::State &s) { bareSelect(s, w); });
    });
}
