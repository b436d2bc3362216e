#include "tests/support/TestDb.h"
#include "platform/data/SchemaScript.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

data::Engine engineUnderTest()
{
    return qEnvironmentVariable("VELMORA_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
        ? data::Engine::PostgreSQL
        : data::Engine::SQLite;
}

QString engineName()
{
    return engineUnderTest() == data::Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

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

TestDb::TestDb(bool withSchema, const QString &applicationName, bool ownDatabase, const QString &server)
    : server_(server.isEmpty() ? qEnvironmentVariable("VELMORA_TEST_PG") : server)
{
    if (engineUnderTest() == data::Engine::PostgreSQL) {
        const QString &base = server_;
        const QString name = QStringLiteral("t%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate64() % 1000000000ULL);
        QUrl url(base);
        {
            auto admin = data::Db::open(base, QStringLiteral("fixture"));
            admin->exec((ownDatabase ? QStringLiteral("CREATE DATABASE ") : QStringLiteral("CREATE SCHEMA ")) + name);
        }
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
    }
    db_ = data::Db::open(setting_, applicationName, data::Db::OpenMode::Create);
    if (withSchema) data::createSchema(*db_, schemaDir());
}

TestDb::~TestDb()
{
    db_.reset();
    if (pgSchema_.isEmpty() && pgDatabase_.isEmpty()) return;
    try {
        auto admin = data::Db::open(server_, QStringLiteral("fixture"));
        admin->exec(QStringLiteral("SET client_min_messages TO warning"));
        if (!pgSchema_.isEmpty()) admin->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pgSchema_));
        else admin->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(pgDatabase_));
    } catch (...) {
    }
}

std::unique_ptr<data::Db> TestDb::openAnother(const QString &applicationName) const
{
    return data::Db::open(setting_, applicationName);
}

}  // namespace testsupport
