#pragma once
// A database made for one benchmark run and removed at its end: a temporary
// SQLite file, or, when VELMORA_BENCH_PG names a PostgreSQL server, a schema
// of its own there. The program's tables are created in it.
#include "platform/data/Db.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace benchgen {

// Runs a tool's body; a failure is printed with the tool's name. Returns the exit code.
int reportFailures(const char *tool, const std::function<void()> &body);

// Takes the option NAME=N (name as "--customers=") out of the arguments; the fallback when it is absent.
int intOption(int &argc, char **argv, const char *name, int fallback);
// Takes the flag NAME (as "--control") out of the arguments; whether it was given.
bool flagOption(int &argc, char **argv, const char *name);
// Takes the size option --labs=N out of the arguments; the default when it is absent.
int labsOption(int &argc, char **argv, int defaultLabs = 100000);

// The engine's plan of a statement, a line per step (EXPLAIN on PostgreSQL,
// EXPLAIN QUERY PLAN on SQLite); printPlan prints it under the statement.
QStringList queryPlan(data::Db &db, const QString &sql, const data::Params &params = {});
void printPlan(data::Db &db, const QString &sql, const data::Params &params = {});

// Bare statements of the benchmarks: prepared once, run again and again; a
// failure is thrown as the connection's DbError.
void prepare(QSqlQuery &q, data::Db &db, const QString &sql);
void run(QSqlQuery &q, data::Db &db);
// Customers "C00000", "C00001", ... with nothing but their codes.
void insertCustomers(data::Db &db, int count);

// schema/ for the tools: VELMORA_SCHEMA_DIR, beside the program, or the source tree.
QString schemaDir();

class ScratchDb {
public:
    explicit ScratchDb(const QString &applicationName);
    ~ScratchDb();
    ScratchDb(const ScratchDb &) = delete;
    ScratchDb &operator=(const ScratchDb &) = delete;

    data::Db &db() { return *db_; }
    QString setting() const { return setting_; }

private:
    QTemporaryDir dir_;
    QString appName_, adminSetting_, schema_, setting_;
    std::unique_ptr<data::Db> db_;
};

}  // namespace benchgen
