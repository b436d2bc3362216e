#pragma once
// The one database connection of a program, on SQLite (embedded) or PostgreSQL
// (shared server). Values reach SQL only as bound parameters; identifiers that
// come from settings or files are checked against the live catalogue first.
//
// SQL rule of the house: identifiers are written unquoted (both engines then
// match them without regard to case); the catalogue reports names as declared
// on SQLite and in lower case on PostgreSQL, so code compares names
// case-insensitively.
//
// Case-free comparison of values (setting and counter names, codes) uses one
// folding everywhere: the Unicode lower-case mapping of ICU's root locale.
// foldCase() applies it in the program, lowerExpr() in SQL (PostgreSQL:
// lower() under the ICU collation "und-x-icu"; SQLite: the function ulower()
// that every connection registers), and the schema's case-free unique indexes
// are built on the same expression (@FOLD@ in velmora.sql).
//
// PostgreSQL connections carry TCP keepalives and a lock timeout
// (kLockTimeoutMs, SQLite's busy timeout), so a lock held by another desk
// refuses a statement within seconds. A connection found lost is made again:
// statements that change nothing (SELECT, SET, BEGIN) are then run again;
// a change is refused with a message and left to the caller to repeat; inside
// a transaction every statement is refused until the transaction has ended.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace data {

enum class Engine { SQLite, PostgreSQL };

enum class ErrorKind {
    Other,
    Connection,       // cannot reach or open the database
    Locked,           // a row or table lock held elsewhere (55P03, SQLITE_BUSY/LOCKED)
    UniqueViolation,  // 23505, SQLITE_CONSTRAINT_UNIQUE
    TooLong,          // value longer than the column allows
    Conversion,       // a text that is no value of the column's type
    Changed,          // optimistic edit: the row changed or vanished meanwhile
    UnknownName,      // table or column not in the schema
};

class DbError : public std::runtime_error {
public:
    DbError(ErrorKind kind, const QString &message, const QString &nativeCode = {});
    ErrorKind kind() const { return kind_; }
    QString message() const { return message_; }
    QString nativeCode() const { return native_; }
private:
    ErrorKind kind_;
    QString message_;
    QString native_;
};

// Named parameters as used in the statement text (":LabNo" -> key "LabNo").
using Params = QVariantMap;

// Column type as the data layer sees it (from the declared type of the column).
// Hundredths: exact two-decimal numbers (data::Hundredths), stored as integers.
enum class ColType { Text, Memo, Integer, BigInt, Money, Hundredths, Float, Boolean, Date, DateTime, Blob };

struct ColumnInfo {
    QString name;          // as the catalogue reports it
    QString spelling;      // as the schema script writes it (PostgreSQL reports names in lower case)
    ColType type = ColType::Text;
    int width = 0;         // declared text width, 0 when unbounded
    bool notNull = false;
    bool primaryKey = false;
    bool autoKey = false;  // generated surrogate key
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    QHash<QString, int> byLowerName;  // filled with the columns
    const ColumnInfo *column(const QString &name) const;  // case-insensitive
    QStringList keyColumns() const;
    QString autoKeyColumn() const;
};

class Transaction;
class ChangeNotices;

// Lock wait of a statement: PostgreSQL lock_timeout, SQLite busy timeout.
constexpr int kLockTimeoutMs = 5000;

// The database a data setting names.
struct DataSetting {
    Engine engine = Engine::SQLite;
    QString path;     // SQLite: the database file
    QString uri;      // PostgreSQL: the address as given
    QString display;  // fit to show: never holds a password
};

// Reads a data setting: a file path (also as "sqlite:<path>" or
// "sqlite:///<path>") or a postgresql:// (postgres://) address, the scheme in
// any letter case. Throws DbError (Connection) for a password in any spelling,
// for a parameter the program does not pass on, and for anything else that
// looks like a server address (another scheme, "host=... dbname=..."); the
// message never repeats the setting.
DataSetting parseDataSetting(const QString &setting);

// Whether a statement refused with a lost connection never ran: the server
// had ended the session before it arrived (SQLSTATE 57P01-57P03: a running
// statement is rolled back with it) or no connection was there to send it on.
bool neverRan(const DbError &error);
// The message for a change whose connection was lost under it and has been
// made again: the change may be repeated.
DbError changeNotSaved(const DbError &error);

// The program's case folding (see above).
QString foldCase(const QString &text);

class Db {
public:
    // dataSetting: a file path (SQLite) or a postgresql:// URI. The PostgreSQL
    // password never comes from here: libpq reads its password or service file.
    // applicationName is shown to other programs (census); for PostgreSQL it is
    // the operator's name.
    // admit runs on the new connection before anything is written to the
    // database (SQLite: before its journal mode is set) and refuses it by
    // throwing DbError (a database that is not the program's).
    enum class OpenMode { Existing, Create };  // Create: a new SQLite file may be made
    static std::unique_ptr<Db> open(const QString &dataSetting, const QString &applicationName = {},
                                    OpenMode mode = OpenMode::Existing,
                                    const std::function<void(Db &)> &admit = {});
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    Engine engine() const { return engine_; }
    bool isPostgres() const { return engine_ == Engine::PostgreSQL; }
    QSqlDatabase &qdb() { return db_; }
    QString connectionName() const { return db_.connectionName(); }
    // The database path or URI without any password, fit to show.
    QString displayName() const { return display_; }
    // The database user name (SQLite: the operating-system user).
    QString userName() const;
    // For PostgreSQL the schema the connection works in (search_path), else empty.
    QString schemaName() const { return schema_; }

    void close();
    bool isOpen() const;

    // Statements. Every value is bound; the text holds only placeholders.
    // A statement that finds the connection lost (PostgreSQL, outside a
    // transaction) is run again on the connection made anew when it changes
    // nothing, or when the caller says its second run changes nothing more
    // (Rerun::Guarded: a write conditional on the values it replaces);
    // any other write is refused with a message that it was not saved.
    enum class Rerun { IfReadOnly, Guarded };
    QSqlQuery exec(const QString &sql, const Params &params = {}, Rerun rerun = Rerun::IfReadOnly);
    // As exec, through a statement prepared once per text and kept for this
    // connection: for the statements a program runs again and again (a
    // dataset's posts). Kept statements are dropped when the connection is
    // made again or closed and when the catalogue is read again.
    QSqlQuery execPrepared(const QString &sql, const Params &params, Rerun rerun = Rerun::IfReadOnly);
    QVariant scalar(const QString &sql, const Params &params = {});
    int rowCount(const QString &sql, const Params &params = {});
    // Statements made of several ';'-separated parts (schema scripts); no parameters.
    void execScript(const QString &script);

    // Catalogue (cached; call refreshCatalogue() after DDL).
    QStringList tables();
    bool tableExists(const QString &table);
    const TableInfo &table(const QString &table);  // throws UnknownName
    bool hasColumn(const QString &table, const QString &column);
    // Returns the identifier when the table (and column) exist, else throws UnknownName.
    QString checkTable(const QString &table);
    QString checkColumn(const QString &table, const QString &column);
    void refreshCatalogue();
    // Raised by refreshCatalogue: what was learnt of the catalogue before is old.
    int catalogueEpoch() const { return catalogueEpoch_; }

    // Dialect.
    QString nowExpr() const;                               // current time stamp
    QString lowerExpr(const QString &expr) const;          // the case folding of expr (foldCase)
    QString limitClause(int n) const;                      // " LIMIT n"
    // True where expr contains the text of the bound parameter param (":name"),
    // letter case counting on both engines (SQLite's LIKE ignores it).
    QString containsExpr(const QString &expr, const QString &param) const;
    // The whole number that a text expression holds (digits only, blanks
    // around allowed, at most 18 digits) as an integer; null for other text.
    QString wholeNumberExpr(const QString &textExpr) const;

    // Maps a driver error to a DbError with its kind.
    DbError translate(const QSqlError &error, const QString &context = {}) const;

    // Converts a value for binding (dates as ISO text on SQLite, Money and Hundredths as integers).
    QVariant bindable(const QVariant &v) const;

    // Application name given at open (PostgreSQL: application_name).
    QString applicationName() const { return appName_; }

    // The data setting this connection was made from.
    QString dataSetting() const { return setting_; }

    int transactionDepth() const { return txDepth_; }
    // The lock wait of this connection (default kLockTimeoutMs), kept when the
    // connection is made again: PostgreSQL lock_timeout (a statement);
    // SQLite busy timeout, set on the connection's handle (no statement).
    void setLockTimeout(int ms);
    int lockTimeout() const { return lockTimeoutMs_; }
    // Counts the connections made: raised each time a lost one is made again,
    // so a statement prepared on the old one is known stale.
    int generation() const { return generation_; }

    // For each column of a result just executed: the catalogue column it was
    // read from, or nullptr (an expression, a table outside the schema).
    std::vector<const ColumnInfo *> resultColumns(const QSqlQuery &result);

    // Runs body in a transaction that holds a lock named by key, so that
    // programs doing the same for the same key take turns: PostgreSQL takes a
    // transaction advisory lock on the key's hash, SQLite its write lock at
    // once. For rows that must exist once where no unique index can say so:
    // the body looks for the row and adds it only when missing. Inside a
    // transaction of the caller the lock is held until that one ends.
    void exclusively(const QString &key, const std::function<void()> &body);

    // Change notices of this connection (ChangeNotices.h), made on first use;
    // null while switched off. On by default; off, datasets on this connection
    // never learn of changes made elsewhere (measurements).
    ChangeNotices *notices();
    void setChangeNotices(bool on);
    // Notes a change to the table made on this connection through a statement
    // of the caller's own; exec notes its own INSERT, UPDATE and DELETE.
    void noteWrite(const QString &table);

private:
    friend class Transaction;

    Db() = default;
    Engine engine_ = Engine::SQLite;
    QSqlDatabase db_;
    QString display_, schema_, appName_, setting_;
    QHash<QString, TableInfo> catalogue_;  // key: lower-case table name
    bool catalogueLoaded_ = false;
    QStringList tableNames_;
    int txDepth_ = 0;
    int generation_ = 1;
    int lockTimeoutMs_ = kLockTimeoutMs;
    bool lost_ = false;  // PostgreSQL: the connection broke inside a transaction
    QHash<QPair<quint32, int>, QPair<QString, QString>> pgOrigins_;  // (table oid, attnum) -> (table, column)
    void setUpSession(bool journal = true);
    void reconnect();
    void afterLostConnection(const DbError &error, const QString &sql, Rerun rerun);
    std::unique_ptr<ChangeNotices> notices_;
    bool noticesOn_ = true;
    struct Kept {
        QSqlQuery query;
        QString table;  // the table it writes, for the change notices
    };
    QHash<QString, Kept> prepared_;  // execPrepared's statements by text
    int catalogueEpoch_ = 0;
    void dropPrepared();
    void loadTableNames();
    static QString writtenTable(const QString &sql);
    void noteStatement(const QString &table, const QSqlQuery &q);
};

// A list of texts bound as one parameter, and the condition that a column
// holds one of them. PostgreSQL takes a text array, a constant that the
// planner probes an index with or hashes whatever the statistics say; SQLite
// a JSON array, read once by IN. textListRows: the list as a table `alias`
// with one column, value, for a FROM clause.
QString textList(const Db &db, const QStringList &texts);
QString inTextList(const Db &db, const QString &column, const QString &param);
QString textListRows(const Db &db, const QString &param, const QString &alias);

// RAII transaction: commits on commit(), rolls back when destroyed uncommitted.
// Nested use joins the outer transaction.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };  // Immediate: SQLite takes the write lock at once
    explicit Transaction(Db &db, Mode mode = Mode::Deferred);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
private:
    Db &db_;
    bool outer_ = false;
    bool done_ = false;
};

// Parses a declared column type ("VARCHAR(35)", "money4", "BOOLEAN", ...).
ColType colTypeFromDecl(const QString &decl, int *width = nullptr);

}  // namespace data
