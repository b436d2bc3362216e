// bench_microbilling: the database part of a microbiology billing run, against
// the same reads, updates and inserts in bare SQL.
//   micro_run: TMicroBilling::MicroRpt: for each pass the batch from
//              "PrintBatch", the selection built and opened (TBillingSelections),
//              under the run's lock the labs still open counted, the numbers
//              of the unpaid ones taken in one block (NextKeyBlock), the labs
//              stamped and the "M1" Invoices rows inserted set-based in one
//              transaction, the pass's labs selected again by batch;
//   bare_sql:  in one transaction, prepared once: per pass a batch, the labs
//              read whole and the unpaid ones counted, their block of numbers,
//              one UPDATE numbering and stamping the unpaid COM labs, one
//              INSERT ... SELECT of their invoices, one UPDATE stamping the
//              others, the labs read by batch.
// Size option: --labs=N analysed, unreported labs (default 10000) of N/5
// customers, three in five COM labs without payment, one in five paid, one in
// five EOM, beside 10 x N labs reported and invoiced before. Every iteration
// starts from the same unreported labs (the reset is not timed). Runs on a
// temporary SQLite file, or, when VELMORA_BENCH_PG holds a postgresql://
// address, in a fresh schema of that database, with the statistics a finished
// run leaves (every lab reported) and autovacuum off for Labs and Invoices.
// Prints the selection's query plan and the ratio run/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/billing/EOMBilling.h"
#include "reporting/billing/MicroBilling.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/dmCombinedReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <vector>

namespace {

struct Sizes {
    int labs = 10000;
    int customers = 2000;
    int history = 100000;
};

const QDate kAnalysed(2026, 3, 1), kCutOff(2026, 3, 31), kReported(2026, 4, 1);
constexpr int kFirstNumber = 1000000;  // the invoice counter's start: above every invoice of the history

using benchgen::prepare;
using benchgen::run;

void generate(data::Db &db, const Sizes &n)
{
    data::Transaction tx(db);
    benchgen::insertCustomers(db, n.customers);
    QSqlQuery lab(db.qdb());
    prepare(lab, db,
            QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, Invoice_no, Total_due, Balance, Paid, Date_Paid, "
                           "Billing_type, TestType, Date_received, Date_analysis, Time_analysis, Tech, Date_reported) "
                           "VALUES (:l, :c, :i, :b, :b, :p, :dp, :t, 'M', :d, :d, '10:00', 'JS', :r)"));
    const QVariant none(QMetaType::fromType<int>()), noDate(QMetaType::fromType<QString>());
    for (int i = 0; i < n.history + n.labs; ++i) {
        const bool ready = i >= n.history;
        const int kind = i % 5;  // 0-2 COM unpaid, 3 COM paid, 4 EOM
        lab.bindValue(QStringLiteral(":l"), QStringLiteral("%1%2").arg(ready ? u'R' : u'H').arg(i, 8, 10, QLatin1Char('0')));
        lab.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i % n.customers, 5, 10, QLatin1Char('0')));
        lab.bindValue(QStringLiteral(":i"), ready ? none : QVariant(1 + i));
        lab.bindValue(QStringLiteral(":b"), kind == 3 ? 0 : 125000 + (i % 97) * 1234);
        lab.bindValue(QStringLiteral(":p"), kind == 3 ? 150000 : 0);
        lab.bindValue(QStringLiteral(":dp"), kind == 3 ? db.bindable(kAnalysed) : noDate);
        lab.bindValue(QStringLiteral(":t"), kind == 4 ? QStringLiteral("EOM") : QStringLiteral("COM"));
        lab.bindValue(QStringLiteral(":d"), db.bindable(kAnalysed.addDays(i % 28)));
        lab.bindValue(QStringLiteral(":r"), ready ? noDate : db.bindable(kReported));
        run(lab, db);
    }
    tx.commit();
}

// Back to the unreported labs and the counters' start.
void reset(data::Db &db)
{
    data::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = NULL, Date_reported = NULL, Reported_by = NULL, Batch = NULL "
                           "WHERE Batch IS NOT NULL"))
        .finish();
    db.exec(QStringLiteral("DELETE FROM Invoices WHERE Invoice_No >= :n"), {{"n", kFirstNumber}}).finish();
    db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n WHERE KeyFieldName = 'InvoiceNo'"), {{"n", kFirstNumber}})
        .finish();
    db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 1500 WHERE KeyFieldName = 'PrintBatch'")).finish();
    tx.commit();
}

struct World {
    World(data::Db &db)
        : appl(db), acct(&db), reports(&db), labs(&db), billing(acct), micro(billing, acct)
    {
        dmXAppl = &appl;
        DMAcctAr = &acct;
    }
    ui::ScriptedSeam user;
    TdmXAppl appl;
    TDMAcctAr acct;
    TdmCombinedReports reports;
    TDataModule_Lab1 labs;
    TEOMBilling billing;
    TMicroBilling micro;
};

TReportCriteria criteria()
{
    TReportCriteria c;
    c.CutOffDate = kCutOff;
    c.ReportDate = kReported;
    c.ReportBy = QStringLiteral("KM");
    return c;
}

void microRun(benchmark::State &state, data::Db &db, World &w, const Sizes &n)
{
    for (auto _ : state) {
        state.PauseTiming();
        reset(db);
        state.ResumeTiming();
        if (!w.micro.MicroRpt(Rpt3MicroBio, criteria()) || w.micro.Stamped() != n.labs) {
            state.SkipWithError(qPrintable(QStringLiteral("the run did not stamp every lab: %1").arg(w.user.lastText())));
            break;
        }
    }
}

void bareSql(benchmark::State &state, data::Db &db, const Sizes &n)
{
    const QString open = QStringLiteral(
        "(Invoice_no IS NULL OR Invoice_no <= 0) AND %1 AND Date_reported IS NULL AND Date_analysis IS NOT NULL "
        "AND Time_analysis IS NOT NULL AND Tech IS NOT NULL AND Date_analysis <= :cut");
    const QString halves[] = {QStringLiteral("(Billing_type IS NULL OR Billing_type <> 'EOM')"),
                              QStringLiteral("Billing_type = 'EOM'")};
    QSqlQuery take(db.qdb()), insert(db.qdb()), batch(db.qdb());
    QSqlQuery select[2]{QSqlQuery(db.qdb()), QSqlQuery(db.qdb())}, number(db.qdb()), stamp[2]{QSqlQuery(db.qdb()), QSqlQuery(db.qdb())};
    for (int h = 0; h < 2; ++h) {
        const QString where = open.arg(halves[h]);
        prepare(select[h], db, QStringLiteral("SELECT * FROM Labs WHERE ") + where + QStringLiteral(" ORDER BY LabNo"));
        prepare(stamp[h], db,
                QStringLiteral("UPDATE Labs SET Date_reported = :d, Reported_by = :by, Batch = :batch WHERE ") + where);
    }
    prepare(number, db,
            QStringLiteral("UPDATE Labs SET Invoice_no = r.Number, Date_reported = :d, Reported_by = :by, Batch = :batch "
                           "FROM (SELECT LabNo AS Lab, :first - 1 + ROW_NUMBER() OVER (ORDER BY LabNo) AS Number "
                           "FROM Labs WHERE ")
                + open.arg(halves[0]) + QStringLiteral(" AND Date_Paid IS NULL) r WHERE Labs.LabNo = r.Lab"));
    prepare(take, db,
            QStringLiteral("UPDATE Key SET KeyNextNumber = KeyNextNumber + :n WHERE KeyFieldName = :k "
                           "RETURNING KeyNextNumber - :back"));
    prepare(insert, db,
            QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Paid, Balance, Type) "
                           "SELECT Customer_code, Invoice_no, %1, Balance, COALESCE(Paid, 0), Balance, 'M1' FROM Labs "
                           "WHERE Invoice_no BETWEEN :first AND :last")
                .arg(db.isPostgres() ? QStringLiteral("CAST(:d AS DATE)") : QStringLiteral(":d")));
    prepare(batch, db, QStringLiteral("SELECT * FROM Labs WHERE Batch = :batch ORDER BY LabNo"));
    const QVariant reported = db.bindable(kReported), cut = db.bindable(kCutOff);
    const auto next = [&](const char *counter, int count) {
        take.bindValue(QStringLiteral(":n"), count);
        take.bindValue(QStringLiteral(":k"), QString::fromLatin1(counter));
        take.bindValue(QStringLiteral(":back"), count);
        run(take, db);
        take.next();
        const int first = take.value(0).toInt();
        take.finish();
        return first;
    };
    const auto bindStamp = [&](QSqlQuery &q, int passBatch) {
        q.bindValue(QStringLiteral(":d"), reported);
        q.bindValue(QStringLiteral(":by"), QStringLiteral("KM"));
        q.bindValue(QStringLiteral(":batch"), passBatch);
        q.bindValue(QStringLiteral(":cut"), cut);
    };
    for (auto _ : state) {
        state.PauseTiming();
        reset(db);
        state.ResumeTiming();
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        int labs = 0;
        for (int h = 0; h < 2; ++h) {
            const int passBatch = next("PrintBatch", 1);
            // The pass's labs read whole; its unpaid labs counted.
            select[h].bindValue(QStringLiteral(":cut"), cut);
            run(select[h], db);
            const int paidDate = select[h].record().indexOf(QStringLiteral("date_paid"));
            int unpaid = 0;
            while (select[h].next())
                if (select[h].value(paidDate).isNull()) ++unpaid;
            select[h].finish();
            if (h == 0 && unpaid > 0) {
                const int first = next("InvoiceNo", unpaid);
                bindStamp(number, passBatch);
                number.bindValue(QStringLiteral(":first"), first);
                run(number, db);
                labs += number.numRowsAffected();
                number.finish();
                insert.bindValue(QStringLiteral(":d"), reported);
                insert.bindValue(QStringLiteral(":first"), first);
                insert.bindValue(QStringLiteral(":last"), first + unpaid - 1);
                run(insert, db);
                insert.finish();
            }
            bindStamp(stamp[h], passBatch);
            run(stamp[h], db);
            labs += stamp[h].numRowsAffected();
            stamp[h].finish();
            batch.bindValue(QStringLiteral(":batch"), passBatch);
            run(batch, db);
            while (batch.next()) {
            }
            batch.finish();
        }
        tx.commit();
        if (labs != n.labs) {
            state.SkipWithError("the bare statements did not stamp every lab");
            break;
        }
    }
}

void printPlan(data::Db &db)
{
    data::Params p;
    SQLEomCom = QStringLiteral("COM");
    TReportCriteria c = criteria();
    const QString sql = TBillingSelections::MicroSelection(c, p);
    benchgen::printPlan(db, sql, p);
}

}  // namespace

int main(int argc, char **argv)
{
    Sizes n;
    n.labs = benchgen::labsOption(argc, argv, n.labs);
    n.customers = std::max(1, n.labs / 5);
    n.history = 10 * n.labs;
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_microbilling", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        generate(db, n);
        benchgen::statisticsAfterARun(
            db,
            [&] {
                db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = :n, Date_reported = :r, Batch = 1 WHERE Date_reported IS NULL"),
                        {{"n", kFirstNumber}, {"r", db.bindable(kReported)}})
                    .finish();
            },
            [&] { reset(db); });
        std::printf("Engine: %s; %d unreported labs of %d customers, %d labs reported before (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.customers, n.history,
                    benchgen::seconds(timer));
        printPlan(db);

        World w(db);
        // The counter "PrintBatch" made once, as the first run makes it.
        w.appl.NextKeyWithDefault(QStringLiteral("PrintBatch"), QStringLiteral("1500"));
        benchgen::runBesideBare(
            "run/bare", "micro_run", [&](benchmark::State &s) { microRun(s, db, w, n); }, "bare_sql",
            [&](benchmark::State &s) { bareSql(s, db, n); }, 3);
    });
}
