#pragma once
// Loads a schema script written once for both engines (see schema/README.md).
// The script's own types are adapted per engine:
//   PostgreSQL: VARCHAR(n) and TEXT get COLLATE "C" (bytewise order), BLOB becomes
//               BYTEA, @AUTOKEY@ an identity primary key; MONEY4 is a domain over
//               BIGINT, created when the current schema lacks it.
//   SQLite:     @AUTOKEY@ becomes INTEGER PRIMARY KEY AUTOINCREMENT; the rest is
//               kept, so the declared types (MONEY4 among them) stay visible.
// Quoted names, string literals and comments are never rewritten; comments are
// dropped from the adapted text.
#include "platform/data/Db.h"
#include <QHash>
#include <QString>
#include <QStringList>

namespace data {

// The script text as the given engine takes it (no database needed).
QString adaptSchemaScript(const QString &script, Engine engine);

// Adapts the script to the connection's engine and runs it.
void applySchemaScript(Db &db, const QString &script);

// Creates the tables (velmora.sql), their change notices and the initial rows
// (defaults.sql) of the folder in one transaction, with the folder's schema
// version (currentSchemaVersion), then reloads the catalogue.
// Throws DbError when a file cannot be read or a statement fails; nothing is
// left half made.
void createSchema(Db &db, const QString &schemaDir);

// Schema versions. A database stores its schema's version in the table
// SchemaVersion (one row, column Version). The folder's version is the
// highest n of its upgrade scripts upgrade-<n>.sql (1 without any); each
// brings a database of version n-1 to n, after upgrade-<n>.sqlite.sql or
// upgrade-<n>.postgresql.sql on that engine when the folder has it.
int currentSchemaVersion(const QString &schemaDir);

// The version the database stores, read without writing anything: 0 for a
// database that is not the program's (it lacks one of ownTables), 1 for one
// of the program's made before versions were stored.
int storedSchemaVersion(Db &db, const QStringList &ownTables);

// Refuses, writing nothing, a database that is not the program's (DbError
// Connection, "Fatal error: Unable to access database. ...") or whose version
// is newer than the folder's (the message names both versions).
void checkSchemaVersion(Db &db, const QString &schemaDir, const QStringList &ownTables);

// Brings a database of an older version up to date: the upgrade scripts from
// its version on, and the new version, in one transaction that one program
// at a time runs (another one finds the work done). On SQLite a copy of the
// file is made beside it first (VACUUM INTO <file>.v<old version>.bak, or
// .bak<n> when that exists); returns its path, else empty. Nothing changes
// when the transaction fails. Throws DbError.
QString upgradeSchema(Db &db, const QString &schemaDir, const QStringList &ownTables);

// Change notices (ChangeNotices.h) for every table of the database that lacks
// them, so that tables added later get them too:
//   PostgreSQL: the functions velmora_notice() and velmora_notice_once()
//               and, per table, the stamp (the sequence
//               velmora_changes_<table>), the deferred row trigger
//               <table>_notice (AFTER INSERT, UPDATE or DELETE) and
//               the statement trigger <table>_notice_truncate; a commit that
//               changed the table raises its stamp once (ChangeNotices.h);
//   SQLite:     the table ChangeStamp (TableName, Stamp, Armed) with a row
//               per table, and per table the row triggers <table>_notice_ins,
//               _upd and _del, which raise the stamp of an armed table and
//               disarm it (readers arm it again; see ChangeNotices.h).
// Tables named in without (any case) get none, and lose those an older
// database gave them: tables whose rows change many times a second and that
// no window shows as they change (counters), whose notices would wake every
// listening desk for each change.
// Returns the number of tables that got them; runs in the caller's
// transaction or in one of its own. Throws DbError when a statement fails.
int installChangeNotices(Db &db, const QStringList &without = {});
// Removes them again (measurements of what they cost).
void removeChangeNotices(Db &db);

// The folder that holds the schema scripts: $VELMORA_SCHEMA_DIR when set, else
// <program folder>/schema, else <program folder>/../share/velmora/schema, else
// the source folder when the build defines VELMORA_SCHEMA_SOURCE_DIR.
// Empty when none of them holds velmora.sql.
QString findSchemaDir();

// Column names as the schema script (findSchemaDir()'s velmora.sql) spells
// them, by lower-case "table.column"; read once. Empty without the script.
const QHash<QString, QString> &schemaSpellings();

// A table or column name quoted for SQL ("a""b" for a"b).
QString quotedName(const QString &name);

}  // namespace data
