// bench_codechange: changing the code of a customer with 5,000 labs (50,000
// chemistry rows, 500 invoices, a payment and a credit per invoice) among the
// generated labs, against the bare statements.
//   customer_code_change: TCustomerRules::ChangeCode, which tests the new code
//                         in every table that holds one (in any letter case)
//                         before and inside its transaction, then moves the
//                         rows of every such table;
//   bare_updates:         one transaction of the fifteen UPDATE statements by
//                         the exact old code, nothing tested.
// Each iteration changes the code back and forth (BIGCUST to BIGCUST2 and
// back), so both sides always move the same rows.
// Size option: --labs=N (default 100000) generated labs, a tenth as many
// customers. Runs on a temporary SQLite file, or, when VELMORA_BENCH_PG holds
// a postgresql:// address, in a fresh schema of that database. Prints the
// query plans of the in-use test and the move on Labs, and the ratio rule/bare.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "samples/customers/CustomerRules.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <cstring>

namespace {

const QString kCodes[] = {QStringLiteral("BIGCUST"), QStringLiteral("BIGCUST2")};
constexpr int kLabs = 5000, kChemPerLab = 10, kInvoices = 500;

void addBigCustomer(data::Db &db)
{
    data::Transaction tx(db);
    const data::Params c{{QStringLiteral("c"), kCodes[0]}};
    db.exec(QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES (:c, 'Big Water District')"), c).finish();
    db.exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES (:c, '1', 'Big Water District')"), c).finish();
    db.exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE) VALUES (:c, 'BIG-1')"), c).finish();
    QSqlQuery lab(db.qdb()), chem(db.qdb()), invoice(db.qdb()), payment(db.qdb()), credit(db.qdb());
    lab.prepare(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType) VALUES (?, ?, 'C')"));
    chem.prepare(QStringLiteral("INSERT INTO LabsChem (LabNo, Customer_code, Test_code) VALUES (?, ?, ?)"));
    invoice.prepare(QStringLiteral("INSERT INTO Invoices (Invoice_No, Customer_code) VALUES (?, ?)"));
    payment.prepare(QStringLiteral("INSERT INTO Payments (Invoice_no, Customer_code) VALUES (?, ?)"));
    credit.prepare(QStringLiteral("INSERT INTO Credits (Invoice_no, Customer_code) VALUES (?, ?)"));
    for (int i = 0; i < kLabs; ++i) {
        const QString no = QStringLiteral("BIG-%1").arg(i, 6, 10, QLatin1Char('0'));
        lab.addBindValue(no);
        lab.addBindValue(kCodes[0]);
        if (!lab.exec()) throw db.translate(lab.lastError(), QStringLiteral("bench lab"));
        for (int k = 0; k < kChemPerLab; ++k) {
            chem.addBindValue(no);
            chem.addBindValue(kCodes[0]);
            chem.addBindValue(QStringLiteral("T%1").arg(k));
            if (!chem.exec()) throw db.translate(chem.lastError(), QStringLiteral("bench chem"));
        }
    }
    for (int i = 0; i < kInvoices; ++i) {
        for (QSqlQuery *q : {&invoice, &payment, &credit}) {
            if (q == &payment) q->addBindValue(QString::number(900000000 + i));
            else q->addBindValue(900000000 + i);
            q->addBindValue(kCodes[0]);
            if (!q->exec()) throw db.translate(q->lastError(), QStringLiteral("bench invoice"));
        }
    }
    tx.commit();
}

void printPlans(data::Db &db)
{
    const QString fold = db.lowerExpr(QStringLiteral("Customer_code"));
    const QString statements[] = {
        QStringLiteral("SELECT 1 FROM Labs WHERE %1 = %2 LIMIT 1").arg(fold, db.lowerExpr(QStringLiteral("'BIGCUST3'"))),
        QStringLiteral("UPDATE LabsChem SET Customer_code = 'X' WHERE Customer_code = 'BIGCUST'"),
        QStringLiteral("UPDATE editlog SET Customer_code = 'X' WHERE Customer_code = 'BIGCUST'")};
    for (const QString &sql : statements) benchgen::printPlan(db, sql);
}

int moved(data::Db &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Labs WHERE Customer_code = :c"), {{QStringLiteral("c"), code}}).toInt();
}

// i: which of kCodes the customer holds now; kept across runs, so each run starts where the last ended.
void ruleChange(benchmark::State &state, data::Db &db, int &i)
{
    TCustomerRules rules(db);
    for (auto _ : state) {
        const QString from = kCodes[i % 2], to = kCodes[(i + 1) % 2];
        ++i;
        if (const QString refused = rules.ChangeCode(from, to); !refused.isEmpty()) {
            std::printf("refused: %s\n", qPrintable(refused));
            state.SkipWithError("the change was refused");
            break;
        }
    }
    if (moved(db, kCodes[i % 2]) != kLabs) state.SkipWithError("the labs did not move");
}

void bareUpdates(benchmark::State &state, data::Db &db, int &i)
{
    std::vector<std::unique_ptr<QSqlQuery>> prepared;
    for (const QString &table : TCustomerRules::CodeTables()) {
        auto q = std::make_unique<QSqlQuery>(db.qdb());
        if (!q->prepare(QStringLiteral("UPDATE %1 SET Customer_code = ? WHERE Customer_code = ?").arg(table))) {
            state.SkipWithError("a statement was refused");
            return;
        }
        prepared.push_back(std::move(q));
    }
    for (auto _ : state) {
        const QString from = kCodes[i % 2], to = kCodes[(i + 1) % 2];
        ++i;
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        for (auto &q : prepared) {
            q->addBindValue(to);
            q->addBindValue(from);
            if (!q->exec()) {
                state.SkipWithError("an update failed");
                return;
            }
        }
        tx.commit();
    }
    if (moved(db, kCodes[i % 2]) != kLabs) state.SkipWithError("the labs did not move");
}
}  // namespace

int main(int argc, char **argv)
{
    const int labs = benchgen::labsOption(argc, argv);
    return benchgen::scratchMain<QCoreApplication>(argc, argv, "bench_codechange", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        const benchgen::Counts n = benchgen::generate(db, benchgen::labsOptions(labs));
        addBigCustomer(db);
        std::printf("Engine: %s; %lld labs, %lld chemistry rows, %lld customers, and a customer of %d labs, %d chemistry "
                    "rows, %d invoices (made in %.1f s)\n",
                    benchgen::engineName(db), n.labs, n.chemistryRows, n.customers, kLabs,
                    kLabs * kChemPerLab, kInvoices, benchgen::seconds(timer));
        benchgen::analyze(db);
        printPlans(db);

        // One change there and back first, so that neither side pays for reading the rows the first time.
        TCustomerRules(db).ChangeCode(kCodes[0], kCodes[1]);
        TCustomerRules(db).ChangeCode(kCodes[1], kCodes[0]);
        int holder = 0;
        benchgen::runBesideBare(
            "code change/bare", "customer_code_change", [&](benchmark::State &s) { ruleChange(s, db, holder); },
            "bare_updates", [&](benchmark::State &s) { bareUpdates(s, db, holder); });
    });
}
