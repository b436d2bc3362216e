// bench_eombills: the database part of an end-of-month billing run, against
// the same reads, updates and inserts in bare SQL.
//   eom_run:  the selection of "EOM Bills" built and opened (TReportSelections),
//             then TEOMBilling::EOMBills: under the run's lock the invoices
//             counted, their numbers taken in one block (NextKeyBlock), the
//             labs numbered and the Invoices rows inserted set-based in one
//             transaction, the run's labs and invoices selected again;
//   bare_sql: in one transaction, prepared once: the ready labs read whole in
//             invoice order and their invoices counted, the block of numbers
//             taken from the counter row, one UPDATE numbering the labs, one
//             INSERT ... SELECT of the grouped sums; then the run's labs and
//             invoices read again.
// Size options: --labs=N ready labs (default 10000) of --customers=M customers
// (default 2000), each with labs of two purchase orders and none, beside
// --history=H labs invoiced before (default 100000). Every iteration starts
// from the same unbilled labs (the reset is not timed). Runs on a temporary
// SQLite file, or, when VELMORA_BENCH_PG holds a postgresql:// address, in a
// fresh schema of that database, with the statistics a finished run leaves
// (every lab billed) and autovacuum off for Labs and Invoices. Prints the
// selection's query plan and the ratio run/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/dmXAppl.h"
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/billing/EOMBilling.h"
#include "reporting/reports/ReportSelections.h"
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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sizes {
    int labs = 10000;
    int customers = 2000;
    int history = 100000;
};

const QDate kInvoiceDate(2026, 4, 1);
constexpr int kFirstNumber = 1000000;  // the counter's start: above every invoice of the history

using benchgen::prepare;
using benchgen::run;

void generate(data::Db &db, const Sizes &n)
{
    data::Transaction tx(db);
    benchgen::insertCustomers(db, n.customers);
    QSqlQuery lab(db.qdb());
    prepare(lab, db,
            QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, Invoice_no, Po, Total_due, Balance, Billing_type, "
                           "TestType, Date_received, Date_analysis, Date_reported, Tech) "
                           "VALUES (:l, :c, :i, :po, :b, :b, 'EOM', 'C', :d, :d, :d, 'JS')"));
    const QVariant noPo(QMetaType::fromType<QString>());
    for (int i = 0; i < n.history + n.labs; ++i) {
        const bool ready = i >= n.history;
        lab.bindValue(QStringLiteral(":l"), QStringLiteral("%1%2").arg(ready ? u'R' : u'H').arg(i, 8, 10, QLatin1Char('0')));
        lab.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i % n.customers, 5, 10, QLatin1Char('0')));
        lab.bindValue(QStringLiteral(":i"), ready ? QVariant(QMetaType::fromType<int>()) : QVariant(1 + i / 5));
        const int po = (i / n.customers) % 3;
        lab.bindValue(QStringLiteral(":po"), po == 0 ? noPo : QVariant(QStringLiteral("P%1").arg(po)));
        lab.bindValue(QStringLiteral(":b"), 125000 + (i % 97) * 1234);
        lab.bindValue(QStringLiteral(":d"), db.bindable(QDate(2026, 3, 1 + i % 28)));
        run(lab, db);
    }
    tx.commit();
}

// Back to the unbilled labs and the counter's start.
void reset(data::Db &db)
{
    data::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = NULL WHERE Invoice_no >= :n"), {{"n", kFirstNumber}}).finish();
    db.exec(QStringLiteral("DELETE FROM Invoices WHERE Invoice_No >= :n"), {{"n", kFirstNumber}}).finish();
    db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n WHERE KeyFieldName = 'InvoiceNo'"), {{"n", kFirstNumber}})
        .finish();
    tx.commit();
}

struct World {
    World(data::Db &db)
        : appl(db), acct(&db), reports(&db), labs(&db), selections(acct, reports, labs), billing(acct)
    {
        dmXAppl = &appl;
        DMAcctAr = &acct;
        billing.OnMemo = [](const QString &) {};
    }
    ui::ScriptedSeam user;
    TdmXAppl appl;
    TDMAcctAr acct;
    TdmCombinedReports reports;
    TDataModule_Lab1 labs;
    TReportSelections selections;
    TEOMBilling billing;
};

void eomRun(benchmark::State &state, data::Db &db, World &w, const Sizes &n)
{
    TReportCriteria c;
    c.InvoiceDate = kInvoiceDate;
    for (auto _ : state) {
        state.PauseTiming();
        reset(db);
        state.ResumeTiming();
        if (!w.selections.BuildSql(Rpt2EOMBills, c) || !w.billing.EOMBills(Rpt2EOMBills, c.InvoiceDate)
            || w.acct.Query_BuildInv->recordCount() != n.labs) {
            state.SkipWithError(qPrintable(QStringLiteral("the run did not bill every lab: %1").arg(w.user.lastText())));
            break;
        }
    }
}

void bareSql(benchmark::State &state, data::Db &db, const Sizes &n)
{
    const QString ready = QStringLiteral(
        "FROM Labs WHERE (Invoice_no IS NULL OR Invoice_no <= 0) AND Balance > 0 AND Billing_type = 'EOM' "
        "AND Date_analysis IS NOT NULL AND Date_reported IS NOT NULL AND Tech IS NOT NULL");
    QSqlQuery select(db.qdb()), take(db.qdb()), update(db.qdb()), insert(db.qdb()), labs(db.qdb()), invoices(db.qdb());
    prepare(select, db, QStringLiteral("SELECT * ") + ready + QStringLiteral(" ORDER BY Customer_code, COALESCE(Po, ''), LabNo"));
    prepare(take, db,
            QStringLiteral("UPDATE Key SET KeyNextNumber = KeyNextNumber + :n WHERE KeyFieldName = 'InvoiceNo' "
                           "RETURNING KeyNextNumber - :back"));
    prepare(update, db,
            QStringLiteral("UPDATE Labs SET Invoice_no = r.Number FROM (SELECT LabNo AS Lab, :first - 1 + DENSE_RANK() "
                           "OVER (ORDER BY Customer_code, COALESCE(Po, '')) AS Number ")
                + ready + QStringLiteral(") r WHERE Labs.LabNo = r.Lab"));
    prepare(insert, db,
            QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Paid, Balance, Type) "
                           "SELECT Customer_code, Invoice_no, %1, SUM(Balance), 0, SUM(Balance), 'I1' FROM Labs "
                           "WHERE Invoice_no BETWEEN :first AND :last GROUP BY Customer_code, Invoice_no")
                .arg(db.isPostgres() ? QStringLiteral("CAST(:d AS DATE)") : QStringLiteral(":d")));
    prepare(labs, db,
            QStringLiteral("SELECT * FROM Labs WHERE Invoice_no BETWEEN :first AND :last "
                           "ORDER BY Customer_code, COALESCE(Po, ''), LabNo"));
    prepare(invoices, db,
            QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :first AND :last ORDER BY Invoice_No"));
    const auto readAll = [&db](QSqlQuery &q) {
        run(q, db);
        int rows = 0;
        while (q.next()) ++rows;
        q.finish();
        return rows;
    };
    for (auto _ : state) {
        state.PauseTiming();
        reset(db);
        state.ResumeTiming();
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        // The selection read whole; its invoices counted from it.
        run(select, db);
        const int customer = select.record().indexOf(QStringLiteral("customer_code")),
                  po = select.record().indexOf(QStringLiteral("po"));
        int count = 0;
        QString lastCustomer, lastPo;
        for (int r = 0; select.next(); ++r) {
            const QString c = select.value(customer).toString(), p = select.value(po).toString();
            if (r == 0 || c != lastCustomer || p != lastPo) ++count;
            lastCustomer = c;
            lastPo = p;
        }
        select.finish();
        take.bindValue(QStringLiteral(":n"), count);
        take.bindValue(QStringLiteral(":back"), count);
        run(take, db);
        take.next();
        const int first = take.value(0).toInt(), last = first + count - 1;
        take.finish();
        update.bindValue(QStringLiteral(":first"), first);
        run(update, db);
        const int numbered = update.numRowsAffected();
        update.finish();
        insert.bindValue(QStringLiteral(":d"), db.bindable(kInvoiceDate));
        insert.bindValue(QStringLiteral(":first"), first);
        insert.bindValue(QStringLiteral(":last"), last);
        run(insert, db);
        insert.finish();
        tx.commit();
        labs.bindValue(QStringLiteral(":first"), first);
        labs.bindValue(QStringLiteral(":last"), last);
        invoices.bindValue(QStringLiteral(":first"), first);
        invoices.bindValue(QStringLiteral(":last"), last);
        if (numbered != n.labs || readAll(labs) != n.labs || readAll(invoices) != count) {
            state.SkipWithError("the bare statements did not bill every lab");
            break;
        }
    }
}

void printPlan(data::Db &db)
{
    const QString sql = QStringLiteral(
        "SELECT * FROM Labs WHERE (Invoice_no IS NULL OR Invoice_no <= 0) AND Balance > 0 AND Billing_type = 'EOM' AND "
        "Date_analysis IS NOT "
        "NULL AND Date_reported IS NOT NULL AND Tech IS NOT NULL ORDER BY Customer_code, COALESCE(Po, ''), LabNo");
    benchgen::printPlan(db, sql);
}

}  // namespace

int main(int argc, char **argv)
{
    Sizes n;
    n.labs = benchgen::intOption(argc, argv, "--labs=", n.labs);
    n.customers = std::max(1, benchgen::intOption(argc, argv, "--customers=", n.customers));
    n.history = benchgen::intOption(argc, argv, "--history=", n.history);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_eombills", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        generate(db, n);
        benchgen::statisticsAfterARun(
            db,
            [&] {
                db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = :n WHERE Invoice_no IS NULL"), {{"n", kFirstNumber}})
                    .finish();
            },
            [&] { reset(db); });
        std::printf("Engine: %s; %d ready labs of %d customers, %d labs invoiced before (generated in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.customers, n.history,
                    benchgen::seconds(timer));
        printPlan(db);

        World w(db);
        benchgen::runBesideBare(
            "run/bare", "eom_run", [&](benchmark::State &s) { eomRun(s, db, w, n); }, "bare_sql",
            [&](benchmark::State &s) { bareSql(s, db, n); }, 3);
    });
}
