#pragma once
// Shared routines: opening a module's tables, record states, one-off SQL on a
// scratch query, row copies, the audit stamp, the census of connected users,
// the operator's name and the debug line.
#include "platform/data/Dataset.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"

#include <QObject>
#include <QString>

// Opens (open = true) or closes the table datasets among the direct children of
// a module or window, in creation order, skipping those whose table the
// database lacks. Queries and memory tables are left alone.
void ActivateDataSets(QObject *moduleOrWindow, bool open);
// True when the database has a table of that name (case-insensitive).
bool DoesTableExist(data::Db &db, const QString &tableName);

namespace ktu {
// Runs an action of a window and keeps the window running whatever it throws:
// a database error is shown to the operator, an abort (data::Abort) ends it
// silently, any other exception is shown as an error with its what(). False
// after any of them.
template <typename F>
bool guarded(F &&action)
{
    try {
        action();
        return true;
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    } catch (const data::Abort &) {
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromUtf8(e.what()), ui::Seam::Icon::Error);
    }
    return false;
}
}  // namespace ktu

// With reopen closes the dataset first; then opens it when it is closed. An
// open dataset is not read again here: callers run it between reading a row
// and changing it, and a row changed meanwhile must be refused by the post,
// not replaced under them (Dataset::refreshIfStale reads a stale one again).
void ktuCheckActive(data::Dataset &dataSet, bool reopen = false);
// Opens the dataset when closed and puts it into edit unless it is being written.
void ktuCheckEdit(data::Dataset &dataSet);
// When open: posts pending changes; then refreshes when asked.
void ktuCheckPosted(data::Dataset &dataSet, bool refresh = false);

// One-off statements on a scratch query; values only as bound parameters.
// ktuExecSQL leaves the query closed, the other two leave it open.
void ktuExecSQL(data::QueryDataset &query, const QString &sql, const data::Params &params = {});
// The first column of the only row as text; empty unless exactly one row results.
QString ktuSQLString(data::QueryDataset &query, const QString &sql, const data::Params &params = {});
int ktuSQLRecordCount(data::QueryDataset &query, const QString &sql, const data::Params &params = {});

// Copies the current row of source into the same-named fields (any case) of
// target, which must be in a write state. Target fields that are not data
// fields, read-only, or the generated key of its table are skipped. Values of
// the same non-text type are copied as they are, others as text.
void CopyFieldbyField(data::Dataset &source, data::Dataset &target);
// As CopyFieldbyField, leaving out the source field named exclude (any case).
void CopyFieldbyFieldExclude(data::Dataset &source, data::Dataset &target, const QString &exclude);
// Appends a row to target, copies source's current row into it, and posts it
// when postFlag upper-cased is "Y".
void copyrecordQTads(data::Dataset &source, data::Dataset &target, const QString &postFlag);

// The audit stamp of a row in a write state: update time now, count raised by
// one (an empty count counts as 0), user = userText when given, else the value
// already there when not empty, else the database user name of connection, or
// of the connection the user field's dataset runs on when none is given.
// The user text is cut to the field's width.
void ktuZUpdate(data::Field &updateTime, data::Field &updateCount, data::Field &user, const QString &userText,
                data::Db *connection = nullptr);

// The census of the programs connected to the database: true when more than
// one distinct user name is connected, names compared whole and without regard
// to case, the name exclude (when given) not counted. Works from the data
// setting alone, so it also runs after the program's own connection is closed:
// PostgreSQL: the application names of the other client sessions of the
// database; SQLite: the presence files beside the database. When it cannot ask
// it answers true. With showMessages it says why, or who is connected.
bool ktuAreOtherUsersInDatabase(const data::Db &db, const QString &exclude, bool showMessages);
bool ktuAreOtherUsersInDatabase(const QString &dataSetting, const QString &exclude, bool showMessages);
// The folder in which programs on an SQLite database keep their presence files
// ("<database file>.users"); empty for a database server.
QString ktuUsersFolder(const QString &dataSetting);

// The operator's user name; throws std::system_error when the system has none.
void ktuGetWindowsUserName(QString &name);
// Writes "," + text + "," as a debug line (category velmora.ods, off by default).
void ktuODS(const QString &text);

// Typed search and key text: one holding a control character (a tab, a line
// break, NUL ...) is refused with kControlCharacterMessage; returns false then.
extern const QString kControlCharacterMessage;
bool ktuTypedTextOk(const QString &text);

// ---- rounding, system queries, blank rows --------------------------------------

// The value rounded half away from zero at the given number of decimals
// (0.125 -> 0.13, -0.125 -> -0.13, 2.5 at 0 decimals -> 3), once, from the
// exact value: a product or quotient (data::Exact) is not rounded to four
// decimals first (2.0099 × 0.5 = 1.00495 gives 1.00, not 1.01). No floating
// point. Decimals below 0 count as 0; 4 or more round to the amount's four.
data::Money ktuSpreadRound(int decimals, const data::Exact &value);
// The temporary folder, with a trailing separator.
void ktuGetTempDirectory(QString &path);
// A short description of the operating system.
void ktuGetOSVersion(QString &text);
// Deletes every row of the table whose column is null, on the scratch query
// (the program's is dmXAppl->qTemp), which is left closed. The names are
// checked against the schema of the query's connection first: an unknown table
// or column throws data::DbError (UnknownName) and deletes nothing.
void ktuCheckBlankRecord(data::QueryDataset &query, const QString &tableName, const QString &columnName);
