// bench_lookup: the customer lookup on a large address table, and the
// new-customer check that a code is in use, against their bare equivalents.
//   lookup_open:       the lookup shown afresh (its table closed first): the
//                      site addresses by code, the first page read;
//   bare_first_screen: the same first page with one prepared, indexed SELECT;
//   lookup_letter_tab: a letter tab by name (M and S in turn);
//   bare_letter_tab:   the same page of that letter, one prepared SELECT;
//   lookup_keystrokes: nine keystrokes of a name in the incremental search
//                      (sorted by name), each one a locate;
//   bare_keystrokes:   nine index seeks, each reading the page from the row found;
//   code_in_use:       TdmCust::CodeInUse of 20 codes in changing letter case;
//   bare_key_lookup:   20 primary-key lookups of the same codes on Customer.
// Size option: --customers=N (default 100000) generated customers (about three
// addresses each), 1,000 labs. Runs on a temporary SQLite file, or, when
// VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of that
// database. Prints the query plans and the ratios to the bare side.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/dmCust.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace {

constexpr int kPage = 61;  // the lookup's page and the row that tells whether more follow

struct World {
    data::Db &db;
    TdmCust cust;
    TForm_CustomerLookup lookup;
    QString name;          // a name from the middle of the list, typed
    QStringList codes;     // codes checked, spread over the table
    explicit World(data::Db &d) : db(d), cust(&d), lookup(&cust)
    {
        const int n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM CustAdd WHERE Atype = '1'")).toInt();
        name = db.scalar(QStringLiteral("SELECT Name FROM CustAdd WHERE Atype = '1' AND Name IS NOT NULL ORDER BY Name, "
                                        "Customer_code, Atype") + db.limitClause(1) + QStringLiteral(" OFFSET %1").arg(n / 2))
                   .toString();
        QSqlQuery q = db.exec(QStringLiteral("SELECT Customer_code FROM Customer ORDER BY Customer_code"));
        int i = 0;
        while (q.next())
            if (i++ % std::max(1, n / 20) == 0 && codes.size() < 20) codes << q.value(0).toString();
        q.finish();
    }
};

void readAll(QSqlQuery &q, qint64 &checksum)
{
    const int columns = q.record().count();
    while (q.next())
        for (int c = 0; c < columns; ++c) checksum += q.value(c).toString().size();
    q.finish();
}

void lookupOpen(benchmark::State &state, World &w)
{
    for (auto _ : state) {
        w.cust.tblAddress->close();
        w.lookup.FormShow();
        if (w.cust.tblAddress->isEmpty()) {
            state.SkipWithError("nothing listed");
            break;
        }
    }
}

void bareFirstScreen(benchmark::State &state, World &w)
{
    QSqlQuery q(w.db.qdb());
    benchgen::prepare(q, w.db,
                      QStringLiteral("SELECT * FROM CustAdd WHERE Atype = :t ORDER BY Customer_code, Atype") + w.db.limitClause(kPage));
    qint64 checksum = 0;
    for (auto _ : state) {
        q.bindValue(QStringLiteral(":t"), QStringLiteral("1"));
        benchgen::run(q, w.db);
        readAll(q, checksum);
    }
    benchmark::DoNotOptimize(checksum);
}

void lookupLetterTab(benchmark::State &state, World &w)
{
    w.lookup.FormShow();
    w.lookup.setLookupType(1);
    int i = 0;
    for (auto _ : state) w.lookup.setTabIndex(++i % 2 ? 13 : 19);
    w.lookup.setTabIndex(0);
}

void bareLetterTab(benchmark::State &state, World &w)
{
    QSqlQuery q(w.db.qdb());
    benchgen::prepare(q, w.db,
                      QStringLiteral("SELECT * FROM CustAdd WHERE Atype = :t AND Name >= :lo AND Name < :hi "
                                     "ORDER BY Name, Customer_code, Atype") + w.db.limitClause(kPage));
    qint64 checksum = 0;
    int i = 0;
    for (auto _ : state) {
        const QString letter = ++i % 2 ? QStringLiteral("M") : QStringLiteral("S");
        q.bindValue(QStringLiteral(":t"), QStringLiteral("1"));
        q.bindValue(QStringLiteral(":lo"), letter + QLatin1Char(' '));
        q.bindValue(QStringLiteral(":hi"), letter + QLatin1Char('~'));
        benchgen::run(q, w.db);
        readAll(q, checksum);
    }
    benchmark::DoNotOptimize(checksum);
}

void lookupKeystrokes(benchmark::State &state, World &w)
{
    w.lookup.FormShow();
    w.lookup.setLookupType(1);
    const QString typed = w.name.left(9);
    for (auto _ : state) {
        for (int k = 1; k <= typed.size(); ++k) w.lookup.Edit_CustName->setText(typed.left(k));
        if (!w.cust.tblAddress->fieldByName(QStringLiteral("Name")).asString().startsWith(typed, Qt::CaseInsensitive)) {
            state.SkipWithError("the name was not found");
            break;
        }
    }
    w.lookup.Edit_CustName->clear();
}

void bareKeystrokes(benchmark::State &state, World &w)
{
    QSqlQuery seek(w.db.qdb()), page(w.db.qdb());
    benchgen::prepare(seek, w.db,
                      QStringLiteral("SELECT Name, Customer_code, Atype FROM CustAdd WHERE Atype = :t AND Name >= :v "
                                     "ORDER BY Name, Customer_code, Atype") + w.db.limitClause(1));
    benchgen::prepare(page, w.db,
                      QStringLiteral("SELECT * FROM CustAdd WHERE Atype = :t AND (Name, Customer_code, Atype) >= (:a, :b, :c) "
                                     "ORDER BY Name, Customer_code, Atype") + w.db.limitClause(kPage));
    const QString typed = w.name.left(9).toUpper();
    qint64 checksum = 0;
    for (auto _ : state) {
        for (int k = 1; k <= typed.size(); ++k) {
            seek.bindValue(QStringLiteral(":t"), QStringLiteral("1"));
            seek.bindValue(QStringLiteral(":v"), typed.left(k));
            benchgen::run(seek, w.db);
            if (!seek.next()) continue;
            page.bindValue(QStringLiteral(":t"), QStringLiteral("1"));
            page.bindValue(QStringLiteral(":a"), seek.value(0));
            page.bindValue(QStringLiteral(":b"), seek.value(1));
            page.bindValue(QStringLiteral(":c"), seek.value(2));
            seek.finish();
            benchgen::run(page, w.db);
            readAll(page, checksum);
        }
    }
    benchmark::DoNotOptimize(checksum);
}

void codeInUse(benchmark::State &state, World &w)
{
    for (auto _ : state) {
        int i = 0;
        for (const QString &code : w.codes)
            if (!w.cust.CodeInUse(++i % 2 ? code.toLower() : code)) {
                state.SkipWithError("a code was not found");
                return;
            }
    }
}

void bareKeyLookup(benchmark::State &state, World &w)
{
    QSqlQuery q(w.db.qdb());
    benchgen::prepare(q, w.db, QStringLiteral("SELECT Customer_code FROM Customer WHERE Customer_code = :c"));
    qint64 checksum = 0;
    for (auto _ : state) {
        for (const QString &code : w.codes) {
            q.bindValue(QStringLiteral(":c"), code);
            benchgen::run(q, w.db);
            readAll(q, checksum);
        }
    }
    benchmark::DoNotOptimize(checksum);
}

void printPlans(data::Db &db)
{
    const QString fold = db.lowerExpr(QStringLiteral("Customer_code"));
    const QStringList statements = {
        QStringLiteral("SELECT * FROM CustAdd WHERE Atype = '1' ORDER BY Customer_code, Atype LIMIT 61"),
        QStringLiteral("SELECT * FROM CustAdd WHERE Atype = '1' AND Name >= 'M ' AND Name < 'M~' ORDER BY Name, Customer_code, Atype LIMIT 61"),
        QStringLiteral("SELECT * FROM CustAdd WHERE Atype = '1' AND (Name, Customer_code, Atype) >= ('M', 'A', '1') "
                       "ORDER BY Name, Customer_code, Atype LIMIT 61"),
        QStringLiteral("SELECT Customer_code FROM CustAdd WHERE %1 = 'c00001' LIMIT 1").arg(fold),
        QStringLiteral("SELECT Customer_code FROM Customer WHERE %1 = 'c00001' LIMIT 1").arg(fold),
    };
    for (const QString &sql : statements) benchgen::printPlan(db, sql);
}

}  // namespace

int main(int argc, char **argv)
{
    const int customers = benchgen::intOption(argc, argv, "--customers=", 100000);
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_lookup", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        benchgen::Options options;
        options.customers = std::max(1, customers);
        options.labs = 1000;
        const benchgen::Counts n = benchgen::generate(db, options);
        std::printf("Engine: %s; %lld customers, %lld addresses (generated in %.1f s)\n",
                    benchgen::engineName(db), n.customers, n.addresses, benchgen::seconds(timer));
        benchgen::analyze(db);
        printPlans(db);

        ui::ScriptedSeam seam;
        World w(db);
        std::printf("typed: \"%s\"; %lld codes checked\n", qPrintable(w.name.left(9)), qint64(w.codes.size()));
        auto add = [&w](const char *name, void (*f)(benchmark::State &, World &)) {
            benchmark::RegisterBenchmark(name, [&w, f](benchmark::State &s) { f(s, w); })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        };
        add("lookup_open", lookupOpen);
        add("bare_first_screen", bareFirstScreen);
        add("lookup_letter_tab", lookupLetterTab);
        add("bare_letter_tab", bareLetterTab);
        add("lookup_keystrokes", lookupKeystrokes);
        add("bare_keystrokes", bareKeystrokes);
        add("code_in_use", codeInUse);
        add("bare_key_lookup", bareKeyLookup);
        benchgen::runAndPrintRatios({
            {"open/bare first screen", "lookup_open", "bare_first_screen"},
            {"letter tab/bare", "lookup_letter_tab", "bare_letter_tab"},
            {"nine keystrokes/bare seeks", "lookup_keystrokes", "bare_keystrokes"},
            {"CodeInUse/primary-key lookup", "code_in_use", "bare_key_lookup"},
        });
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
    });
}
