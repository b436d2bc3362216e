/*
 * Helpers for the benchmark tools, and the scratch database they run on. The helpers take options
 * out of argv, prepare and run statements that throw the connection's DbError on failure, and read
 * query plans. ScratchDb picks its engine from VELMORA_BENCH_PG: with it set, a separate admin
 * connection creates a schema of its own on that PostgreSQL server; without it, a SQLite file goes
 * in the object's temporary folder. The constructor then opens the setting with Create and builds
 * the program's tables, and the destructor closes that connection before dropping any schema.
 */
#include "bench/ScratchDb.h"
#include "platform/data/SchemaScript.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace benchgen {

// Only DbError and std::exception are caught and printed; any other exception passes through to
// the caller.
int reportFailures(const char *tool, const std::function<void()> &body)
{
    try {
        body();
        return 0;
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "%s: %s\n", tool, qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
    }
    return 1;
}

void prepare(QSqlQuery &q, data::Db &db, const QString &sql)
{
    if (!q.prepare(sql)) throw db.translate(q.lastError(), sql);
}

void run(QSqlQuery &q, data::Db &db)
{
    if (!q.exec()) throw db.translate(q.lastError());
}

void insertCustomers(data::Db &db, int count)
{
    QSqlQuery customer(db.qdb());
    prepare(customer, db, QStringLiteral("INSERT INTO Customer (Customer_code) VALUES (:c)"));
    for (int c = 0; c < count; ++c) {
        // Zero-padded to five digits, so c = 42 gives "C00042"; from 100000 the code simply grows
        // to six digits.
        customer.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')));
        run(customer, db);
    }
}

namespace {

// Takes every argument that `matches` out of the arguments, handing each to it first.
template<typename Matches>
void takeArguments(int &argc, char **argv, Matches matches)
{
    for (int i = 1; i < argc; ++i) {
        if (!matches(argv[i])) continue;
        // argv[0] is never examined; each match is shifted out and i stepped back so the argument
        // moved into its place is tested too.
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
}

}  // namespace

int intOption(int &argc, char **argv, const char *name, int fallback)
{
    const size_t length = std::strlen(name);
    int value = fallback;
    takeArguments(argc, argv, [&](const char *arg) {
        // A prefix match: every matching argument is removed and the last one wins; a value atoi
        // cannot read, as in "--labs=x", gives 0, not the fallback.
        if (std::strncmp(arg, name, length) != 0) return false;
        value = std::atoi(arg + length);
        return true;
    });
    return value;
}

bool flagOption(int &argc, char **argv, const char *name)
{
    bool given = false;
    takeArguments(argc, argv, [&](const char *arg) {
        if (std::strcmp(arg, name) != 0) return false;
        given = true;
        return true;
    });
    return given;
}

int labsOption(int &argc, char **argv, int defaultLabs)
{
    return intOption(argc, argv, "--labs=", defaultLabs);
}

QStringList queryPlan(data::Db &db, const QString &sql, const data::Params &params)
{
    QString text = sql;
    data::Params bound = params;
    if (db.isPostgres()) {
        // PostgreSQL prepares no EXPLAIN: the values are written in as the driver quotes them.
        QStringList names = params.keys();
        // Longest names first, so that with names "a" and "ab" the text ":ab" is replaced as a
        // whole and never as ":a" followed by "b".
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &name : names) {
            const QVariant value = db.bindable(params.value(name));
            QSqlField field(name, value.metaType());
            field.setValue(value);
            text.replace(QLatin1Char(':') + name, db.qdb().driver()->formatValue(field));
        }
        // The values now sit in the text, so nothing is left to bind.
        bound.clear();
    }
    QSqlQuery q = db.exec((db.isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + text,
                          bound);
    QStringList lines;
    while (q.next()) lines << q.value(q.record().count() - 1).toString().trimmed();
    return lines;
}

void printPlan(data::Db &db, const QString &sql, const data::Params &params)
{
    std::printf("plan: %s\n      %s\n", qPrintable(sql), qPrintable(queryPlan(db, sql, params).join(QStringLiteral("; "))));
    std::fflush(stdout);
}

QString schemaDir()
{
    QString dir = data::findSchemaDir();
#ifdef VELMORA_BENCH_SCHEMA_DIR
    if (dir.isEmpty()) dir = QStringLiteral(VELMORA_BENCH_SCHEMA_DIR);
#endif
    return dir;
}

ScratchDb::ScratchDb(const QString &applicationName) : appName_(applicationName)
{
    const QString pg = qEnvironmentVariable("VELMORA_BENCH_PG");
    if (!pg.isEmpty()) {
        QUrl base(pg);
        QUrlQuery query(base);
        // The admin setting carries no schema item; the scratch setting gets the new one added
        // after the schema exists.
        query.removeAllQueryItems(QStringLiteral("schema"));
        base.setQuery(query);
        adminSetting_ = base.toString();
        // The process id with a random number below 1,000,000 keeps runs at the same time from
        // sharing a schema.
        schema_ = QStringLiteral("velmora_bench_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->bounded(1000000));
        auto admin = data::Db::open(adminSetting_, appName_);
        admin->exec(QStringLiteral("CREATE SCHEMA ") + schema_);
        query.addQueryItem(QStringLiteral("schema"), schema_);
        base.setQuery(query);
        setting_ = base.toString();
    } else {
        // The SQLite file lives in dir_, which is removed with the object.
        if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
        setting_ = dir_.filePath(QStringLiteral("bench.sqlite"));
    }
    db_ = data::Db::open(setting_, appName_, data::Db::OpenMode::Create);
    const QString schema = schemaDir();
    if (schema.isEmpty()) throw std::runtime_error("schema folder not found; set VELMORA_SCHEMA_DIR");
    data::createSchema(*db_, schema);
}

ScratchDb::~ScratchDb()
{
    // The scratch connection is closed first, before the admin connection drops its schema.
    db_.reset();
    // No schema means SQLite, and there is nothing to drop.
    if (schema_.isEmpty()) return;
    try {
        auto admin = data::Db::open(adminSetting_, appName_);
        admin->exec(QStringLiteral("SET client_min_messages TO warning"));  // no notice per dropped table
        admin->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: could not drop schema %s: %s\n", qPrintable(appName_), qPrintable(schema_), e.what());
    }
}

}  // namespace benchgen
