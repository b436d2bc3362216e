// bench_custadd: "Add Customer &5" of the customer lookup on a large customer
// table, against the bare statements that add the same rows.
//   lookup_add_customer: the lookup shown (site addresses by code), the add
//                        dialog answered with a new code and name, the button
//                        clicked: the code checked, the customer and its site
//                        address inserted in one transaction, the list read
//                        again on the new customer;
//   add_customer:        the add of the customer module alone
//                        (TdmCust::AddCustomer): the check and the two rows
//                        in one transaction; the lookup's list, left stale,
//                        is read again where it is next read or shown;
//   bare_insert:         the same check and the two INSERTs in one transaction,
//                        each statement prepared once;
//   bare_insert_page:    bare_insert, then the page of the list from the new
//                        customer's site address (one prepared, indexed SELECT).
// Size option: --customers=N (default 100000) generated customers (about three
// addresses each), 1,000 labs. Runs on a temporary SQLite file, or, when
// VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of that
// database. Prints the ratios of the adds to the bare sides.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "core/Add.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/dmCust.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

constexpr int kPage = 61;  // the lookup's page and the row that tells whether more follow

struct World {
    data::Db &db;
    ui::ScriptedSeam &seam;
    TdmCust cust;
    TForm_CustomerLookup lookup;
    int added = 0;
    World(data::Db &d, ui::ScriptedSeam &s) : db(d), seam(s), cust(&d), lookup(&cust) { lookup.FormShow(); }
};

QString newCode(char side, int n)
{
    return QStringLiteral("NEW%1%2").arg(QLatin1Char(side)).arg(n, 6, 10, QLatin1Char('0'));
}

void lookupAdd(benchmark::State &state, World &w)
{
    for (auto _ : state) {
        const QString code = newCode('P', ++w.added);
        w.seam.onModal([code](QDialog &d) {
            auto &dialog = static_cast<TForm_Add &>(d);
            dialog.Edit_Code->setText(code);
            dialog.Edit_Desc->setText(QStringLiteral("New Water Co"));
            return int(QDialog::Accepted);
        });
        w.lookup.Button_Add->click();
        if (w.cust.tblAddress->fieldByName(QStringLiteral("Customer_code")).asString() != code) {
            state.SkipWithError("the new customer was not shown");
            break;
        }
    }
}

void moduleAdd(benchmark::State &state, World &w)
{
    for (auto _ : state) {
        const QString code = newCode('M', ++w.added);
        if (w.cust.AddCustomer(code, QStringLiteral("New Water Co")) != TdmCust::AddResult::Added) {
            state.SkipWithError("the customer was not added");
            break;
        }
    }
}

void bareInsert(benchmark::State &state, World &w, bool page)
{
    data::Db &db = w.db;
    const QString fold = db.lowerExpr(QStringLiteral("Customer_code"));
    QSqlQuery inUse(db.qdb()), customer(db.qdb()), address(db.qdb()), list(db.qdb());
    benchgen::prepare(inUse, db,
                      QStringLiteral("SELECT Customer_code FROM CustAdd WHERE %1 = %2 UNION ALL "
                                     "SELECT Customer_code FROM Customer WHERE %1 = %3")
                              .arg(fold, db.lowerExpr(QStringLiteral(":c1")), db.lowerExpr(QStringLiteral(":c2")))
                          + db.limitClause(1));
    benchgen::prepare(customer, db, QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES (:c, :n)"));
    benchgen::prepare(address, db, QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES (:c, '1', :n)"));
    benchgen::prepare(list, db,
                      QStringLiteral("SELECT * FROM CustAdd WHERE Atype = '1' AND (Customer_code, Atype) >= (:c, '1') "
                                     "ORDER BY Customer_code, Atype")
                          + db.limitClause(kPage));
    static int n = 0;
    qint64 checksum = 0;
    for (auto _ : state) {
        const QString code = newCode(page ? 'Q' : 'B', ++n);
        inUse.bindValue(QStringLiteral(":c1"), code);
        inUse.bindValue(QStringLiteral(":c2"), code);
        benchgen::run(inUse, db);
        if (inUse.next()) {
            state.SkipWithError("the code is in use");
            break;
        }
        inUse.finish();
        db.qdb().transaction();
        for (QSqlQuery *q : {&customer, &address}) {
            q->bindValue(QStringLiteral(":c"), code);
            q->bindValue(QStringLiteral(":n"), QStringLiteral("New Water Co"));
            benchgen::run(*q, db);
        }
        db.qdb().commit();
        if (!page) continue;
        list.bindValue(QStringLiteral(":c"), code);
        benchgen::run(list, db);
        const int columns = list.record().count();
        while (list.next())
            for (int c = 0; c < columns; ++c) checksum += list.value(c).toString().size();
        list.finish();
    }
    benchmark::DoNotOptimize(checksum);
}

}  // namespace

int main(int argc, char **argv)
{
    const int customers = benchgen::intOption(argc, argv, "--customers=", 100000);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_custadd", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        benchgen::Options options;
        options.customers = std::max(1, customers);
        options.labs = 1000;
        const benchgen::Counts n = benchgen::generate(db, options);
        std::printf("Engine: %s; %lld customers, %lld addresses (generated in %.1f s)\n", benchgen::engineName(db),
                    n.customers, n.addresses, benchgen::seconds(timer));
        benchgen::analyze(db);

        ui::ScriptedSeam seam;
        World w(db, seam);
        auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("lookup_add_customer", [&w](benchmark::State &s) { lookupAdd(s, w); });
        add("add_customer", [&w](benchmark::State &s) { moduleAdd(s, w); });
        add("bare_insert", [&w](benchmark::State &s) { bareInsert(s, w, false); });
        add("bare_insert_page", [&w](benchmark::State &s) { bareInsert(s, w, true); });
        benchgen::runAndPrintRatios({
            {"add/bare insert", "add_customer", "bare_insert"},
            {"lookup add/bare insert", "lookup_add_customer", "bare_insert"},
            {"lookup add/bare insert and page", "lookup_add_customer", "bare_insert_page"},
        });
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
    });
}
