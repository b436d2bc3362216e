// velmora-generate: fills a new database with generated customers and labs.
//   velmora-generate --setting <file | postgresql://...> [--customers N] [--labs N]
// A SQLite file is created when missing; on PostgreSQL the schema named by the
// address's "schema" item is created when missing. The tables are created when
// the database has none.
#include "bench/Generator.h"
#include "bench/ScratchDb.h"
#include "platform/data/SchemaScript.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Prints the message to stderr after the program name and returns 1, so main can return the result
// directly as its exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "velmora-generate: %s\n", qPrintable(message));
    return 1;
}

// An option that is not given leaves out untouched, so the default in Options stands. A value that
// is not a whole number, or is below minimum, makes it return false. For example, "--customers 0"
// fails against a minimum of 1, while "--labs 0" passes against a minimum of 0.
bool readCount(const QCommandLineParser &parser, const QString &name, int minimum, int &out)
{
    if (!parser.isSet(name)) return true;
    bool ok = false;
    const int n = parser.value(name).toInt(&ok);
    if (!ok || n < minimum) return false;
    out = n;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-generate"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a new Velmora database with generated data."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("setting"), QStringLiteral("Database: a SQLite file or a postgresql:// address."),
                      QStringLiteral("path-or-uri")});
    parser.addOption({QStringLiteral("customers"), QStringLiteral("Number of customers (default 10000)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("labs"), QStringLiteral("Number of labs (default 100000)."), QStringLiteral("N")});
    // Answers --help and rejects unknown options by ending the process here, before any database
    // work.
    parser.process(app);

    // A setting made only of spaces counts as missing.
    if (!parser.isSet(QStringLiteral("setting")) || parser.value(QStringLiteral("setting")).trimmed().isEmpty())
        return fail(QStringLiteral("--setting is required (see --help)."));
    benchgen::Options options;
    if (!readCount(parser, QStringLiteral("customers"), 1, options.customers))
        return fail(QStringLiteral("--customers must be a whole number of at least 1."));
    if (!readCount(parser, QStringLiteral("labs"), 0, options.labs))
        return fail(QStringLiteral("--labs must be a whole number of at least 0."));

    try {
        QElapsedTimer timer;
        timer.start();
        auto db = data::Db::open(parser.value(QStringLiteral("setting")), QStringLiteral("velmora-generate"),
                                 data::Db::OpenMode::Create);
        // On PostgreSQL the named schema must exist before tables can be created in it. The
        // catalogue is refreshed afterwards, before tableExists looks for Labs.
        if (db->isPostgres() && !db->schemaName().isEmpty()) {
            // The name passed Db::open's identifier check.
            db->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + db->schemaName());
            db->refreshCatalogue();
        }
        // Tables are created only when Labs is missing. A database that already has Labs keeps its
        // tables, and the generated rows are added to them.
        if (!db->tableExists(QStringLiteral("Labs"))) {
            const QString dir = benchgen::schemaDir();
            if (dir.isEmpty()) return fail(QStringLiteral("The schema folder was not found; set VELMORA_SCHEMA_DIR."));
            data::createSchema(*db, dir);
        }
        const benchgen::Counts n = benchgen::generate(*db, options);
        // The time covers opening the database, creating the schema and tables, and generating the
        // rows.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("Database: %s\n", qPrintable(db->displayName()));
        std::printf("Customer %lld, CustAdd %lld, CustSrc %lld, Tests %lld\n", n.customers, n.addresses, n.sources,
                    n.tests);
        std::printf("Labs %lld, LabsChem %lld, LabsH2o %lld\n", n.labs, n.chemistryRows, n.microbiologyRows);
        // With zero elapsed seconds the rate is printed as 0 instead of dividing by zero.
        std::printf("%lld rows in %.2f s (%.0f rows/s)\n", n.total(), seconds,
                    seconds > 0 ? double(n.total()) / seconds : 0.0);
    } catch (const data::DbError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
