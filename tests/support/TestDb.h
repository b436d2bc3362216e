#pragma once
// Fresh database per test: a temporary SQLite file, or on the PostgreSQL test
// server that ./test starts (VELMORA_TEST_PG) a database of its own (with the
// schema) or a schema of the shared database (without). The schema is made once
// per process and copied: the file, or the database as a template.
#include "platform/data/Db.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace testsupport {

// Engine from VELMORA_TEST_ENGINE ("sqlite" default, "postgresql").
data::Engine engineUnderTest();
QString engineName();

// Called first in a database test's main(): when PostgreSQL is asked for and no
// server is configured, exits with 77 (skipped), or fails when
// VELMORA_REQUIRE_PG is set.
void requireEngineOrSkip();

// Folder of schema/ (VELMORA_SCHEMA_DIR).
QString schemaDir();

class TestDb {
public:
    // withSchema: create the program's tables and default rows.
    // ownDatabase: without the schema, on PostgreSQL a database of its own instead
    // of a schema in the shared test database (with it, always its own database).
    // server: on PostgreSQL the server's URI instead of VELMORA_TEST_PG.
    explicit TestDb(bool withSchema = true, const QString &applicationName = QStringLiteral("tester"),
                    bool ownDatabase = false, const QString &server = {});
    ~TestDb();
    data::Db &db() { return *db_; }
    // A data setting that opens this same database again (second connection, child process).
    QString dataSetting() const { return setting_; }
    std::unique_ptr<data::Db> openAnother(const QString &applicationName = QStringLiteral("other")) const;
    // A path in the fixture's own temporary folder (removed with the fixture).
    QString filePath(const QString &name) const { return dir_.filePath(name); }
private:
    QTemporaryDir dir_;
    QString setting_;
    QString server_;
    QString pgSchema_;
    QString pgDatabase_;
    std::unique_ptr<data::Db> db_;
};

}  // namespace testsupport

// main() for a database test: skips or fails the PostgreSQL variant when no server is set.
#define VELMORA_DB_TEST_MAIN(TestObject)                      \
    int main(int argc, char **argv)                           \
    {                                                         \
        testsupport::requireEngineOrSkip();                   \
        QApplication app(argc, argv);                         \
        TestObject tc;                                        \
        QTEST_SET_MAIN_SOURCE_PATH                            \
        return QTest::qExec(&tc, argc, argv);                 \
    }
