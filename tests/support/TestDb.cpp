/*
 * Gives each test a database of its own, on SQLite or PostgreSQL as chosen by VELMORA_TEST_ENGINE.
 * The schema is built once per process and schema folder: for SQLite as a file that each TestDb
 * copies, for PostgreSQL as a template database that each test database is cloned from.
 * Server-side statements go through adminExec, which keeps one admin connection per server on the
 * main thread and drops the templates when the application ends. TestDb's destructor closes its
 * connection and then drops what it created, a database or a schema.
 */
#include "tests/support/TestDb.h"
#include "platform/data/SchemaScript.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace testsupport {

data::Engine engineUnderTest()
{
    // Only "postgresql", in any case, selects PostgreSQL; unset or any other value means SQLite.
    return qEnvironmentVariable("VELMORA_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
        ? data::Engine::PostgreSQL
        : data::Engine::SQLite;
}

QString engineName()
{
    return engineUnderTest() == data::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

// Only PostgreSQL runs need a server URL. Without one the process exits with 1 when
// VELMORA_REQUIRE_PG is set, otherwise with 77 and a skip message, so a missing server is a skip
// unless one is demanded.
void requireEngineOrSkip()
{
    if (engineUnderTest() != data::Engine::PostgreSQL) return;
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_PG")) return;
    if (!qEnvironmentVariableIsEmpty("VELMORA_REQUIRE_PG")) {
        std::fprintf(stderr, "VELMORA_TEST_PG is not set but a PostgreSQL run is required\n");
        std::exit(1);
    }
    std::fprintf(stderr, "No PostgreSQL test server (VELMORA_TEST_PG): skipped\n");
    std::exit(77);
}

QString schemaDir()
{
    const QString d = qEnvironmentVariable("VELMORA_SCHEMA_DIR");
    return d.isEmpty() ? data::findSchemaDir() : d;
}

namespace {

// Names like t12345_987654321: prefix, process id and a random number below 10^9, so parallel
// processes and repeated fixtures get different names made only of letters, digits and
// underscores.
QString freshName(const char *prefix)
{
    return QStringLiteral("%1%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
}

// Replaces the URL path with the database name and keeps the host, credentials and query of the
// server URL.
QString withDatabase(const QString &server, const QString &database)
{
    QUrl url(server);
    url.setPath(QLatin1Char('/') + database);
    return url.toString();
}

void dropTemplates();

// Runs a statement on the server's own database. A connection costs the server
// a process of its own, so the main thread keeps one per server until the
// application ends; another thread opens its own.
void adminExec(const QString &server, const QString &sql)
{
    auto open = [&server] {
        auto admin = data::Db::open(server, QStringLiteral("fixture"));
        admin->exec(QStringLiteral("SET client_min_messages TO warning"));
        return admin;
    };
    const QCoreApplication *app = QCoreApplication::instance();
    // Off the main thread, or without an application object, a connection is opened for this one
    // statement and closed after it.
    if (!app || QThread::currentThread() != app->thread()) {
        open()->exec(sql);
        return;
    }
    static std::map<QString, std::unique_ptr<data::Db>> kept;
    // The cleanup is registered once, with the first kept connection. It drops the templates
    // first, while the kept connections still exist.
    if (kept.empty())
        qAddPostRoutine([] {
            dropTemplates();
            kept.clear();
        });
    std::unique_ptr<data::Db> &admin = kept[server];
    if (admin) {
        try {
            admin->exec(sql);
            return;
        } catch (const data::DbError &) {
            admin.reset();  // the server may have gone away and come back: once more on a new connection
        }
    }
    // On first use, or after a failed statement on the kept connection, a new connection is
    // opened; any error from it propagates to the caller.
    admin = open();
    admin->exec(sql);
}

void dropDatabase(const QString &server, const QString &database)
{
    try {
        // Errors are ignored so that cleanup in destructors and the post routine cannot throw;
        // WITH (FORCE) ends sessions still attached to the database.
        adminExec(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    } catch (...) {
    }
}

// PostgreSQL: the schema is made once per process and server in a database of
// its own, which each test's database is copied from; dropped when the
// application ends.
struct PgSchemaCopies {
    // The key joins server and schema folder with a newline; dropAll takes the server back as the
    // part before it.
    QHash<QString, QString> made;  // server + schema folder -> template database
    void dropAll()
    {
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            dropDatabase(it.key().section(QLatin1Char('\n'), 0, 0), it.value());
        made.clear();
    }
};

PgSchemaCopies &pgSchemaCopies()
{
    static PgSchemaCopies copies;
    return copies;
}

void dropTemplates()
{
    pgSchemaCopies().dropAll();
}

QString pgSchemaCopy(const QString &server)
{
    PgSchemaCopies &copies = pgSchemaCopies();
    const QString key = server + QLatin1Char('\n') + schemaDir();
    // A second call for the same server and folder returns the cached template without touching
    // the server.
    if (const auto it = copies.made.constFind(key); it != copies.made.cend()) return it.value();
    const QString name = freshName("tpl");
    adminExec(server, QStringLiteral("CREATE DATABASE ") + name);
    // If building the schema fails, the half-made template is dropped, the error is rethrown and
    // nothing is cached, so the next call tries again.
    try {
        auto db = data::Db::open(withDatabase(server, name), QStringLiteral("fixture"));
        data::createSchema(*db, schemaDir());
    } catch (...) {
        dropDatabase(server, name);
        throw;
    }
    copies.made.insert(key, name);
    return name;
}

// SQLite: the schema made once per process, copied for each test's file.
QString sqliteSchemaCopy()
{
    static QTemporaryDir folder;
    static QHash<QString, QString> made;  // schema folder -> database made from it
    const QString from = schemaDir();
    QString &path = made[from];
    if (path.isEmpty()) {
        // made.size() is read after made[from] inserted the entry, so the first schema folder
        // gives schema-1.sqlite.
        const QString file = folder.filePath(QStringLiteral("schema-%1.sqlite").arg(made.size()));
        {
            // The inner scope closes the connection before the file is handed out to be copied.
            auto db = data::Db::open(file, QStringLiteral("tester"), data::Db::OpenMode::Create);
            data::createSchema(*db, from);
        }
        path = file;
    }
    return path;
}

}  // namespace

// PostgreSQL with a schema: a fresh database cloned from the template by file copy. PostgreSQL
// without one: an empty database, or else a schema named in the URL's schema query item. SQLite: a
// file in dir_, copied from the schema file when withSchema. An empty server falls back to
// VELMORA_TEST_PG.
TestDb::TestDb(bool withSchema, const QString &applicationName, bool ownDatabase, const QString &server)
    : server_(server.isEmpty() ? qEnvironmentVariable("VELMORA_TEST_PG") : server)
{
    if (engineUnderTest() == data::Engine::PostgreSQL) {
        const QString &base = server_;
        if (withSchema) {
            const QString from = pgSchemaCopy(base);
            pgDatabase_ = freshName("t");
            adminExec(base, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(pgDatabase_, from));
            setting_ = withDatabase(base, pgDatabase_);
            db_ = data::Db::open(setting_, applicationName, data::Db::OpenMode::Create);
            return;
        }
        const QString name = freshName("t");
        QUrl url(base);
        adminExec(base, (ownDatabase ? QStringLiteral("CREATE DATABASE ") : QStringLiteral("CREATE SCHEMA ")) + name);
        if (ownDatabase) {
            pgDatabase_ = name;
            url.setPath(QLatin1Char('/') + name);
        } else {
            pgSchema_ = name;
            QUrlQuery q(url);
            q.addQueryItem(QStringLiteral("schema"), name);
            url.setQuery(q);
        }
        setting_ = url.toString();
    } else {
        setting_ = dir_.filePath(QStringLiteral("velmora.sqlite"));
        if (withSchema) {
            QFile::copy(sqliteSchemaCopy(), setting_);
            db_ = data::Db::open(setting_, applicationName, data::Db::OpenMode::Create);
            // The schema was made on another connection, so the catalogue is refreshed on this
            // one.
            db_->refreshCatalogue();
            return;
        }
    }
    // Both engines reach this point without a schema, opening the empty database, schema or file.
    db_ = data::Db::open(setting_, applicationName, data::Db::OpenMode::Create);
    if (withSchema) data::createSchema(*db_, schemaDir());
}

TestDb::~TestDb()
{
    // The connection is closed before the drop. SQLite sets neither name, so it returns here and
    // its file goes with dir_.
    db_.reset();
    if (pgSchema_.isEmpty() && pgDatabase_.isEmpty()) return;
    if (!pgDatabase_.isEmpty()) {
        dropDatabase(server_, pgDatabase_);
        return;
    }
    try {
        // A schema is dropped with CASCADE so that its tables go too; errors are ignored.
        adminExec(server_, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pgSchema_));
    } catch (...) {
    }
}

std::unique_ptr<data::Db> TestDb::openAnother(const QString &applicationName) const
{
    // Opens another connection to the same database or schema from the stored setting, without
    // Create mode.
    return data::Db::open(setting_, applicationName);
}

}  // namespace testsupport
