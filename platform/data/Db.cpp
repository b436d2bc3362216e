#include "platform/data/Db.h"
#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"
#include "platform/os/Os.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

namespace data {

namespace {

QAtomicInt connectionCounter;

const QRegularExpression &identRe()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Quotes a value for a libpq conninfo string.
QString conninfoValue(QString v)
{
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    // Qt turns ';' into blanks between options: keep it out of values.
    v.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Splits a script into statements at ';' outside quotes and comments.
QStringList splitScript(const QString &script)
{
    QStringList out;
    QString cur;
    bool inSingle = false, inDouble = false, inComment = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (inComment) {
            if (c == QLatin1Char('\n')) {
                inComment = false;
                cur += c;
            }
            continue;
        }
        if (!inSingle && !inDouble && c == QLatin1Char('-') && i + 1 < script.size()
            && script.at(i + 1) == QLatin1Char('-')) {
            inComment = true;
            continue;
        }
        if (c == QLatin1Char('\'') && !inDouble) inSingle = !inSingle;
        else if (c == QLatin1Char('"') && !inSingle) inDouble = !inDouble;
        if (c == QLatin1Char(';') && !inSingle && !inDouble) {
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

}  // namespace

DbError::DbError(ErrorKind kind, const QString &message, const QString &nativeCode)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), native_(nativeCode)
{
}

const ColumnInfo *TableInfo::column(const QString &n) const
{
    const auto it = byLowerName.constFind(n.toLower());
    return it == byLowerName.cend() ? nullptr : &columns[size_t(it.value())];
}

QStringList TableInfo::keyColumns() const
{
    QStringList keys;
    for (const auto &c : columns)
        if (c.primaryKey) keys << c.name;
    return keys;
}

QString TableInfo::autoKeyColumn() const
{
    for (const auto &c : columns)
        if (c.autoKey) return c.name;
    return {};
}

ColType colTypeFromDecl(const QString &declIn, int *width)
{
    const QString decl = declIn.trimmed().toLower();
    if (width) {
        *width = 0;
        static const QRegularExpression w(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const auto m = w.match(decl);
        if (m.hasMatch() && (decl.contains(QLatin1String("char")) || decl.contains(QLatin1String("text"))))
            *width = m.captured(1).toInt();
    }
    if (decl.isEmpty()) return ColType::Text;
    if (decl.startsWith(QLatin1String("money4"))) return ColType::Money;
    if (decl.startsWith(QLatin1String("hundredths"))) return ColType::Hundredths;
    if (decl.contains(QLatin1String("char"))) return ColType::Text;
    if (decl.contains(QLatin1String("text")) || decl.contains(QLatin1String("clob"))
        || decl.contains(QLatin1String("memo")))
        return ColType::Memo;
    if (decl.contains(QLatin1String("bigint")) || decl.contains(QLatin1String("int8"))) return ColType::BigInt;
    if (decl.contains(QLatin1String("int"))) return ColType::Integer;
    if (decl.contains(QLatin1String("bool"))) return ColType::Boolean;
    if (decl.contains(QLatin1String("timestamp")) || decl.contains(QLatin1String("datetime")))
        return ColType::DateTime;
    if (decl.contains(QLatin1String("date"))) return ColType::Date;
    if (decl.contains(QLatin1String("double")) || decl.contains(QLatin1String("real"))
        || decl.contains(QLatin1String("float")) || decl.contains(QLatin1String("numeric"))
        || decl.contains(QLatin1String("decimal")))
        return ColType::Float;
    if (decl.contains(QLatin1String("blob")) || decl.contains(QLatin1String("bytea"))) return ColType::Blob;
    return ColType::Text;
}

std::unique_ptr<Db> Db::open(const QString &dataSetting, const QString &applicationName, OpenMode mode)
{
    std::unique_ptr<Db> d(new Db);
    d->setting_ = dataSetting.trimmed();
    d->appName_ = applicationName;
    const QString connName = QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    const QString s = d->setting_;
    if (s.startsWith(QLatin1String("postgresql://")) || s.startsWith(QLatin1String("postgres://"))) {
        d->engine_ = Engine::PostgreSQL;
        const QUrl url(s);
        if (!url.isValid())
            throw DbError(ErrorKind::Connection, QStringLiteral("The database address is not valid: %1").arg(url.toDisplayString(QUrl::RemovePassword)));
        if (!url.password().isEmpty())
            throw DbError(ErrorKind::Connection,
                          QStringLiteral("The settings file must not hold the database password; "
                                         "keep it in the PostgreSQL password file (~/.pgpass) or a service file."));
        d->display_ = url.toDisplayString(QUrl::RemovePassword);
        d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
        if (!url.host().isEmpty()) d->db_.setHostName(url.host());
        if (url.port() > 0) d->db_.setPort(url.port());
        if (!url.userName().isEmpty()) d->db_.setUserName(url.userName());
        QString dbName = url.path();
        if (dbName.startsWith(QLatin1Char('/'))) dbName.remove(0, 1);
        if (!dbName.isEmpty()) d->db_.setDatabaseName(dbName);
        QStringList opts;
        const QUrlQuery query(url);
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("schema")) {
                if (!identRe().match(value).hasMatch())
                    throw DbError(ErrorKind::Connection, QStringLiteral("Invalid schema name in the database address."));
                d->schema_ = value;
            } else if (key == QLatin1String("sslmode") || key == QLatin1String("service")
                       || key == QLatin1String("connect_timeout") || key == QLatin1String("sslrootcert")
                       || key == QLatin1String("passfile")) {
                opts << key + QLatin1Char('=') + conninfoValue(value);
            }
        }
        if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
            opts << QStringLiteral("connect_timeout=10");
        QString app = applicationName.isEmpty() ? QStringLiteral("velmora") : applicationName;
        app.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
        opts << QStringLiteral("application_name=") + conninfoValue(app.left(63));
        d->db_.setConnectOptions(opts.join(QLatin1Char(';')));
    } else {
        d->engine_ = Engine::SQLite;
        QString path = s;
        if (path.startsWith(QLatin1String("sqlite:"))) path = path.mid(7);
        d->display_ = path;
        if (mode == OpenMode::Existing && !QFileInfo::exists(path)) {
            throw DbError(ErrorKind::Connection, QStringLiteral("The database file does not exist: %1").arg(path));
        }
        d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        d->db_.setDatabaseName(path);
        d->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!d->db_.open()) {
        const QSqlError err = d->db_.lastError();
        d->db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName);
        throw DbError(ErrorKind::Connection,
                      QStringLiteral("Could not connect to the database %1: %2").arg(d->display_, err.text().trimmed()),
                      err.nativeErrorCode());
    }
    if (d->engine_ == Engine::SQLite) {
        d->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        d->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } else if (!d->schema_.isEmpty()) {
        d->exec(QStringLiteral("SET search_path TO ") + d->schema_);
    }
    return d;
}

Db::~Db()
{
    close();
}

void Db::close()
{
    if (!db_.isValid()) return;
    const QString name = db_.connectionName();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool Db::isOpen() const
{
    return db_.isValid() && db_.isOpen();
}

QString Db::userName() const
{
    if (engine_ == Engine::PostgreSQL) {
        if (!db_.userName().isEmpty()) return db_.userName();
        auto *self = const_cast<Db *>(this);
        return self->scalar(QStringLiteral("SELECT current_user")).toString();
    }
    return os::userName();
}

QVariant Db::bindable(const QVariant &v) const
{
    if (!v.isValid() || v.isNull()) return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    const int t = v.metaType().id();
    if (v.metaType() == QMetaType::fromType<Money>()) return QVariant(v.value<Money>().raw());
    if (v.metaType() == QMetaType::fromType<Hundredths>()) return QVariant(v.value<Hundredths>().raw());
    switch (t) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Bool:
        if (engine_ == Engine::SQLite) return QVariant(v.toBool() ? 1 : 0);
        return v;
    default:
        return v;
    }
}

DbError Db::translate(const QSqlError &error, const QString &context) const
{
    const QString code = error.nativeErrorCode();
    const QString text = (context.isEmpty() ? QString() : context + QLatin1String(": ")) + error.text().trimmed();
    ErrorKind kind = ErrorKind::Other;
    if (error.type() == QSqlError::ConnectionError) kind = ErrorKind::Connection;
    if (engine_ == Engine::PostgreSQL) {
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
            kind = ErrorKind::Locked;
        else if (code == QLatin1String("23505")) kind = ErrorKind::UniqueViolation;
        else if (code == QLatin1String("22001")) kind = ErrorKind::TooLong;
        else if (code.startsWith(QLatin1String("22"))) kind = ErrorKind::Conversion;
        else if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")) kind = ErrorKind::Connection;
        else if (code == QLatin1String("42P01") || code == QLatin1String("42703")) kind = ErrorKind::UnknownName;
    } else {
        bool ok = false;
        const int n = code.toInt(&ok);
        const int primary = ok ? (n & 0xff) : -1;
        const QString lower = error.text().toLower();
        if (primary == 5 || primary == 6 || lower.contains(QLatin1String("database is locked")))
            kind = ErrorKind::Locked;
        else if ((primary == 19 && lower.contains(QLatin1String("unique"))) || n == 2067 || n == 1555)
            kind = ErrorKind::UniqueViolation;
        else if (lower.contains(QLatin1String("no such table")) || lower.contains(QLatin1String("no such column")))
            kind = ErrorKind::UnknownName;
    }
    return DbError(kind, text, code);
}

QSqlQuery Db::exec(const QString &sql, const Params &params)
{
    if (!isOpen()) throw DbError(ErrorKind::Connection, QStringLiteral("The database is not connected."));
    QSqlQuery q(db_);
    // PostgreSQL streams forward-only results row by row, and any other
    // statement on the connection would drop the rest: take results whole there.
    q.setForwardOnly(engine_ == Engine::SQLite);
    if (params.isEmpty()) {
        if (!q.exec(sql)) throw translate(q.lastError(), sql.left(200));
        return q;
    }
    if (!q.prepare(sql)) throw translate(q.lastError(), sql.left(200));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
    if (!q.exec()) throw translate(q.lastError(), sql.left(200));
    return q;
}

QVariant Db::scalar(const QString &sql, const Params &params)
{
    QSqlQuery q = exec(sql, params);
    QVariant v;
    if (q.next()) v = q.value(0);
    q.finish();
    return v;
}

int Db::rowCount(const QString &sql, const Params &params)
{
    QSqlQuery q = exec(sql, params);
    int n = 0;
    while (q.next()) ++n;
    q.finish();
    return n;
}

void Db::execScript(const QString &script)
{
    for (const QString &stmt : splitScript(script)) exec(stmt).finish();
}

void Db::loadTableNames()
{
    tableNames_.clear();
    QSqlQuery q = engine_ == Engine::SQLite
        ? exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))
        : exec(QStringLiteral("SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema = current_schema() ORDER BY table_name"));
    while (q.next()) tableNames_ << q.value(0).toString();
    catalogueLoaded_ = true;
}

void Db::refreshCatalogue()
{
    catalogue_.clear();
    catalogueLoaded_ = false;
}

QStringList Db::tables()
{
    if (!catalogueLoaded_) loadTableNames();
    return tableNames_;
}

bool Db::tableExists(const QString &name)
{
    for (const QString &t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString Db::checkTable(const QString &name)
{
    for (const QString &t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    throw DbError(ErrorKind::UnknownName, QStringLiteral("Unknown table: %1").arg(name));
}

TableInfo Db::readTable(const QString &name)
{
    TableInfo info;
    info.name = name;
    if (engine_ == Engine::SQLite) {
        // name comes from the catalogue itself; quote it for the pragma.
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
        int pkCount = 0;
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(1).toString();
            c.type = colTypeFromDecl(q.value(2).toString(), &c.width);
            c.notNull = q.value(3).toInt() != 0;
            c.primaryKey = q.value(5).toInt() > 0;
            if (c.primaryKey) {
                ++pkCount;
                c.autoKey = q.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
            info.columns.push_back(c);
        }
        if (pkCount != 1)
            for (auto &c : info.columns) c.autoKey = false;
    } else {
        QSqlQuery q = exec(QStringLiteral(
            "SELECT column_name, data_type, character_maximum_length, is_nullable, domain_name, is_identity "
            "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = :t "
            "ORDER BY ordinal_position"), {{QStringLiteral("t"), name}});
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.type = colTypeFromDecl(q.value(1).toString());
            if (c.type == ColType::Text || c.type == ColType::Memo) {
                c.width = q.value(2).isNull() ? 0 : q.value(2).toInt();
                c.type = c.width > 0 ? ColType::Text : (q.value(1).toString().contains(QLatin1String("char")) ? ColType::Text : ColType::Memo);
            }
            if (q.value(4).toString().compare(QLatin1String("money4"), Qt::CaseInsensitive) == 0) c.type = ColType::Money;
            if (q.value(4).toString().compare(QLatin1String("hundredths"), Qt::CaseInsensitive) == 0)
                c.type = ColType::Hundredths;
            c.notNull = q.value(3).toString() == QLatin1String("NO");
            c.autoKey = q.value(5).toString() == QLatin1String("YES");
            info.columns.push_back(c);
        }
        q.finish();
        QSqlQuery k = exec(QStringLiteral(
            "SELECT kcu.column_name FROM information_schema.table_constraints tc "
            "JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name "
            " AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name "
            "WHERE tc.table_schema = current_schema() AND tc.table_name = :t AND tc.constraint_type = 'PRIMARY KEY' "
            "ORDER BY kcu.ordinal_position"), {{QStringLiteral("t"), name}});
        while (k.next()) {
            const QString col = k.value(0).toString();
            for (auto &c : info.columns)
                if (c.name == col) c.primaryKey = true;
        }
    }
    for (size_t i = 0; i < info.columns.size(); ++i) info.byLowerName.insert(info.columns[i].name.toLower(), int(i));
    return info;
}

const TableInfo &Db::table(const QString &name)
{
    const QString key = name.toLower();
    auto it = catalogue_.find(key);
    if (it != catalogue_.end()) return it.value();
    const QString real = checkTable(name);
    return catalogue_.insert(key, readTable(real)).value();
}

bool Db::hasColumn(const QString &tableName, const QString &column)
{
    if (!tableExists(tableName)) return false;
    return table(tableName).column(column) != nullptr;
}

QString Db::checkColumn(const QString &tableName, const QString &column)
{
    const ColumnInfo *c = table(tableName).column(column);
    if (!c) throw DbError(ErrorKind::UnknownName, QStringLiteral("Unknown column: %1.%2").arg(tableName, column));
    return c->name;
}

QString Db::nowExpr() const
{
    return engine_ == Engine::PostgreSQL ? QStringLiteral("LOCALTIMESTAMP")
                                         : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QString Db::lowerExpr(const QString &expr) const
{
    return QStringLiteral("lower(%1)").arg(expr);
}

QString Db::limitClause(int n) const
{
    return QStringLiteral(" LIMIT %1").arg(n);
}

Transaction::Transaction(Db &db, Mode mode) : db_(db)
{
    if (db_.txDepth_ == 0) {
        outer_ = true;
        if (db_.engine() == Engine::SQLite)
            db_.exec(mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")).finish();
        else
            db_.exec(QStringLiteral("BEGIN")).finish();
    }
    ++db_.txDepth_;
}

Transaction::~Transaction()
{
    if (!done_) {
        --db_.txDepth_;
        if (outer_) {
            try {
                if (db_.isOpen()) db_.exec(QStringLiteral("ROLLBACK")).finish();
            } catch (...) {
            }
        }
    }
}

void Transaction::commit()
{
    if (done_) return;
    done_ = true;
    --db_.txDepth_;
    if (!outer_) return;
    try {
        db_.exec(QStringLiteral("COMMIT")).finish();
    } catch (...) {
        try {
            db_.exec(QStringLiteral("ROLLBACK")).finish();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace data
