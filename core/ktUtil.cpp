/*
 * Helpers shared by the windows that run on a data::Dataset or data::Db. The SQL routines reuse
 * one scratch query through setStatement. The two copy routines share copyFields, which skips
 * generated keys through isGeneratedKey. The census parses the data setting with settingOf, then
 * connectedNames asks either the PostgreSQL server or the SQLite presence folder, and
 * ktuAreOtherUsersInDatabase turns that answer into a count of distinct names. ktuZUpdate stamps a
 * row and looks up the database user only when it needs one.
 */
#include "core/ktUtil.h"

#include "platform/os/Os.h"
#include "platform/os/Presence.h"
#include "platform/ui/Seam.h"

#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace {

// CalcFields counts as a write state too, so ktuCheckEdit does not call edit while computed fields
// are being filled.
bool isWriteState(const data::Dataset &ds)
{
    return ds.inWriteState() || ds.state() == data::DsState::CalcFields;
}

// The database a setting names; nullopt for one that cannot be used.
std::optional<data::DataSetting> settingOf(const QString &setting)
{
    // A setting that cannot be parsed gives nullopt instead of an exception, so the census reports
    // NoServer and ktuUsersFolder gives an empty folder.
    try {
        return data::parseDataSetting(setting);
    } catch (const data::DbError &) {
        return std::nullopt;
    }
}

void setStatement(data::QueryDataset &query, const QString &sql, const data::Params &params)
{
    // The query is closed before its text changes, and the old parameters are cleared so that none
    // left by an earlier statement is bound to the new one.
    query.close();
    query.setSql(sql);
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) query.setParam(it.key(), it.value());
}

// The generated surrogate key of the table a dataset writes to: a new row gets
// its own, so copies never carry it over.
bool isGeneratedKey(const data::Dataset &target, const data::Field &field)
{
    const auto *q = qobject_cast<const data::QueryDataset *>(&target);
    // Only a query with an update table and a connection can have a generated key. Table datasets
    // and other datasets copy every field.
    if (!q || !q->db() || q->updateTable().isEmpty()) return false;
    const data::TableInfo &t = q->db()->table(q->updateTable());
    return t.autoKeyColumn().compare(field.name(), Qt::CaseInsensitive) == 0;
}

void copyFields(data::Dataset &source, data::Dataset &target, const QString *exclude)
{
    for (data::Field *from : source.fields()) {
        if (exclude && from->name().compare(*exclude, Qt::CaseInsensitive) == 0) continue;
        data::Field *to = target.findField(from->name());
        if (!to || !to->isData() || to->readOnly || isGeneratedKey(target, *to)) continue;
        // Integer to Integer copies the value. Integer to Text goes through asString, so 42
        // becomes "42". Text to Text also goes as text. A null goes through as a null, never as an
        // empty string.
        const bool asValue = from->type() == to->type() && from->type() != data::ColType::Text
                             && from->type() != data::ColType::Memo;
        if (asValue || from->isNull()) to->setValue(from->value());
        else to->setValue(from->asString());
    }
}

enum class Census { Ok, NoServer, NoList };

// The names of the connected programs in the order they connected.
Census connectedNames(const QString &setting, QStringList &names)
{
    const auto where = settingOf(setting);
    if (!where) return Census::NoServer;
    if (where->engine == data::Engine::PostgreSQL) {
        std::unique_ptr<data::Db> db;
        try {
            // Opens a separate connection under its own name, which is why the census also works
            // once the program's own connection is closed.
            db = data::Db::open(setting, QStringLiteral("census"));
        } catch (const data::DbError &) {
            return Census::NoServer;
        }
        try {
            // backend_type is hidden from roles without the right to see other
            // sessions' details: such sessions are counted.
            QSqlQuery q = db->exec(QStringLiteral(
                "SELECT application_name FROM pg_stat_activity "
                "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                "AND (backend_type = 'client backend' OR backend_type IS NULL) "
                "ORDER BY backend_start, pid"));
            while (q.next()) names << q.value(0).toString();
        } catch (const data::DbError &) {
            return Census::NoList;
        }
        return Census::Ok;
    }
    // A missing SQLite file counts as no server. A presence folder that cannot be read counts as
    // no list.
    if (!QFileInfo::exists(where->path)) return Census::NoServer;
    bool ok = false;
    names = os::PresenceRegistry::others(ktuUsersFolder(setting), &ok);
    return ok ? Census::Ok : Census::NoList;
}

void warn(const QString &text)
{
    ui::seam().message(text, ui::Seam::Icon::Warning, int(ui::Seam::Button::Ok));
}

}  // namespace

// ---- module tables --------------------------------------------------------------

bool DoesTableExist(data::Db &db, const QString &tableName)
{
    return db.tableExists(tableName);
}

void ActivateDataSets(QObject *moduleOrWindow, bool open)
{
    if (!moduleOrWindow) return;
    // children() is in creation order.
    for (QObject *child : moduleOrWindow->children()) {
        auto *table = qobject_cast<data::TableDataset *>(child);
        if (!table || table->active() == open) continue;
        // Tables whose table is absent from the database are skipped, so a module does not fail on
        // a database that lacks some of its tables.
        if (!table->db() || !DoesTableExist(*table->db(), table->tableName())) continue;
        table->setActive(open);
    }
}

// ---- record states --------------------------------------------------------------

void ktuCheckActive(data::Dataset &dataSet, bool reopen)
{
    if (reopen) dataSet.close();
    if (!dataSet.active()) dataSet.open();
}

void ktuCheckEdit(data::Dataset &dataSet)
{
    ktuCheckActive(dataSet, false);
    if (!isWriteState(dataSet)) dataSet.edit();
}

void ktuCheckPosted(data::Dataset &dataSet, bool refresh)
{
    if (!dataSet.active()) return;
    if (isWriteState(dataSet)) dataSet.post();
    if (refresh) dataSet.refresh();
}

// ---- one-off SQL ---------------------------------------------------------------

void ktuExecSQL(data::QueryDataset &query, const QString &sql, const data::Params &params)
{
    setStatement(query, sql, params);
    query.execSql();
}

QString ktuSQLString(data::QueryDataset &query, const QString &sql, const data::Params &params)
{
    QString result;
    setStatement(query, sql, params);
    query.open();
    // The result is empty unless there is exactly one row with at least one column: zero rows or
    // two rows both give "".
    if (query.recordCount() == 1 && query.fieldCount() > 0) result = query.field(0).asString();
    return result;
}

int ktuSQLRecordCount(data::QueryDataset &query, const QString &sql, const data::Params &params)
{
    setStatement(query, sql, params);
    query.open();
    return query.recordCount();
}

// ---- row copies ------------------------------------------------------------------

void CopyFieldbyField(data::Dataset &source, data::Dataset &target)
{
    copyFields(source, target, nullptr);
}

void CopyFieldbyFieldExclude(data::Dataset &source, data::Dataset &target, const QString &exclude)
{
    copyFields(source, target, &exclude);
}

void copyrecordQTads(data::Dataset &source, data::Dataset &target, const QString &postFlag)
{
    // append puts the target into insert state, which copyFields needs before it writes any field.
    target.append();
    CopyFieldbyField(source, target);
    // "y" posts as well. Any other flag leaves the new row unposted in insert state for the
    // caller.
    if (postFlag.toUpper() == QLatin1String("Y")) target.post();
}

// ---- audit stamp -------------------------------------------------------------------

void ktuZUpdate(data::Field &updateTime, data::Field &updateCount, data::Field &user, const QString &userText,
                data::Db *connection)
{
    // The name first: a stamp that cannot be made leaves the row as it was.
    QString name = userText;
    if (name.isEmpty() && user.asString().isEmpty()) {
        data::Db *db = connection;
        if (!db)
            if (auto *q = qobject_cast<data::QueryDataset *>(&user.dataset())) db = q->db();
        // The exception comes before any field is set, so the row is left unchanged.
        if (!db) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The database is not connected."));
        name = db->userName();
    }
    updateTime.setValue(QDateTime::currentDateTime());
    // An empty count becomes 1, and 5 becomes 6.
    updateCount.setValue(updateCount.isNull() ? 1 : updateCount.asLargeInt() + 1);
    if (name.isEmpty()) return;
    // A size of 0 sets no limit. With a width of 8, "administrator" is cut to "administ".
    if (user.size() > 0) name.truncate(user.size());
    user.setValue(name);
}

// ---- census ----------------------------------------------------------------------

QString ktuUsersFolder(const QString &dataSetting)
{
    const auto where = settingOf(dataSetting);
    if (!where || where->engine != data::Engine::SQLite) return {};
    return where->path + QStringLiteral(".users");
}

bool ktuAreOtherUsersInDatabase(const data::Db &db, const QString &exclude, bool showMessages)
{
    return ktuAreOtherUsersInDatabase(db.dataSetting(), exclude, showMessages);
}

bool ktuAreOtherUsersInDatabase(const QString &dataSetting, const QString &exclude, bool showMessages)
{
    QStringList entries;
    switch (connectedNames(dataSetting.trimmed(), entries)) {
    case Census::NoServer:
        if (showMessages) warn(QStringLiteral("Could not connect to server."));
        // When it cannot ask, it answers true, so callers act as if others were connected.
        return true;
    case Census::NoList:
        if (showMessages) warn(QStringLiteral("Could not determine how many users have the table open."));
        return true;
    case Census::Ok:
        break;
    }
    QStringList counted;
    for (const QString &name : entries) {
        if (!exclude.isEmpty() && name.compare(exclude, Qt::CaseInsensitive) == 0) continue;
        // Names are merged without regard to case: "Ann", "ANN" and "Bob" count as 2, so the
        // result is true.
        if (!counted.contains(name, Qt::CaseInsensitive)) counted << name;
    }
    // A single remaining name, or none, is not enough to report other users.
    if (counted.size() <= 1) return false;
    if (showMessages)
        warn(QStringLiteral("The following people have the application open: ") + QLatin1Char('\n')
             + counted.join(QStringLiteral(" / ")));
    return true;
}

// ---- operating system ---------------------------------------------------------------

void ktuGetWindowsUserName(QString &name)
{
    name = os::userName();
}

const QString kControlCharacterMessage = QStringLiteral(
    "The text holds a control character (such as a tab or a line break). Please type it without one.");

bool ktuTypedTextOk(const QString &text)
{
    for (const QChar c : text) {
        // Other_Control covers tab, CR, LF and NUL. The first such character stops the check with
        // one message.
        if (c.category() == QChar::Other_Control) {
            ui::seam().message(kControlCharacterMessage, ui::Seam::Icon::Warning);
            return false;
        }
    }
    return true;
}

void ktuODS(const QString &text)
{
    os::debugOut(text);
}

// ---- rounding, system queries, blank rows --------------------------------------

data::Money ktuSpreadRound(int decimals, const data::Exact &value)
{
    return value.rounded(decimals);
}

void ktuGetTempDirectory(QString &path)
{
    path = os::tempDir();
}

void ktuGetOSVersion(QString &text)
{
    text = os::osVersion();
}

void ktuCheckBlankRecord(data::QueryDataset &query, const QString &tableName, const QString &columnName)
{
    // The connection is checked first, so nothing is sent while the database is closed.
    if (!query.db() || !query.db()->isOpen())
        throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The database is not connected."));
    data::Db &db = *query.db();
    // The catalogue's own spelling, quoted, so that no other text reaches the statement.
    auto quoted = [](QString name) {
        // Embedded double quotes are doubled, so a"b becomes "a""b" and the name cannot close its
        // own quoting.
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    const QString table = db.checkTable(tableName);
    // Both names come back in the catalogue's spelling, and only those spellings reach the
    // statement.
    const QString column = db.checkColumn(table, columnName);
    ktuExecSQL(query, QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL").arg(quoted(table), quoted(column)));
}
