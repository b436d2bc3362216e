/*
 * Opens one connection, to an SQLite file or a PostgreSQL server, through Qt's SQL drivers and
 * runs statements on it for the rest of the program. The data setting is checked and parsed into a
 * DataSetting and turned into driver options. After the connection opens, setUpSession prepares
 * the session: the folding function and journal on SQLite, search path, lock timeout and
 * keepalives on PostgreSQL. exec and execPrepared convert bound values, translate driver errors
 * into ErrorKinds, and on PostgreSQL make a lost connection again, running a statement a second
 * time only when that changes nothing. The table catalogue is read in one query, kept until
 * refreshCatalogue, and used to tie result columns back to table columns. Transaction nests
 * through a depth counter on Db: only the outermost one begins, commits or rolls back.
 */
#include "platform/data/Db.h"
#include "platform/data/ResultNames.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"
#include "platform/data/SchemaScript.h"
#include "platform/os/Os.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <QUrlQuery>

#include "platform/data/PqLib.h"
#include <sqlite3.h>
#include <unicode/ustring.h>

namespace data {

namespace {

// Qt keys its connections by name, so each Db takes the next number here and gets its own name,
// "velmora-0", "velmora-1" and so on. fetchAndAddRelaxed gives each concurrent open a different
// number.
QAtomicInt connectionCounter;

const QRegularExpression &identRe()
{
    // A plain SQL name: a letter or underscore, then letters, digits or underscores. The schema
    // name goes unquoted into SET search_path, so it must pass this test first.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Quotes a value for a libpq conninfo string.
QString conninfoValue(QString v)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added in front of a
    // quote is not doubled again. Example: it's becomes 'it\'s' after the wrapping below.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    // Qt turns ';' into blanks between options: keep it out of values.
    v.replace(QLatin1Char(';'), QLatin1Char(' '));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Splits a script into statements at ';' outside quotes and comments.
QStringList splitScript(const QString &script)
{
    // A small state machine. One flag each for single quotes, double quotes, a -- comment and a $$
    // body. A ';' ends a statement only when none of them is set.
    QStringList out;
    QString cur;
    bool inSingle = false, inDouble = false, inComment = false, inDollar = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // A $$ body (PostgreSQL: DO blocks, functions) is one part.
        if (!inSingle && !inDouble && !inComment && c == QLatin1Char('$') && i + 1 < script.size()
            && script.at(i + 1) == QLatin1Char('$')) {
            // Both dollar signs are consumed together and kept in the text, so the body reaches
            // the server unchanged.
            inDollar = !inDollar;
            cur += QLatin1String("$$");
            ++i;
            continue;
        }
        if (inDollar) {
            cur += c;
            continue;
        }
        // The comment's text is dropped, but its closing newline is kept, so the statement keeps
        // its line breaks.
        if (inComment) {
            if (c == QLatin1Char('\n')) {
                inComment = false;
                cur += c;
            }
            continue;
        }
        // "--" inside a quoted string is text, not a comment. Inside a $$ body it was already
        // taken above.
        if (!inSingle && !inDouble && c == QLatin1Char('-') && i + 1 < script.size()
            && script.at(i + 1) == QLatin1Char('-')) {
            inComment = true;
            continue;
        }
        // A doubled quote inside a string toggles twice and leaves the state as it was. Example:
        // 'it''s' switches on, off, on, off and ends outside the string.
        if (c == QLatin1Char('\'') && !inDouble) inSingle = !inSingle;
        else if (c == QLatin1Char('"') && !inSingle) inDouble = !inDouble;
        if (c == QLatin1Char(';') && !inSingle && !inDouble) {
            // Empty pieces are skipped. Example: "a; ;b" gives ["a", "b"].
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last statement needs no closing ';'.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

DbError settingError(const QString &why)
{
    // Every refusal of the setting is a Connection error with this common opening, so callers
    // handle it like a failed connection.
    return DbError(ErrorKind::Connection, QStringLiteral("The database setting (Data) cannot be used: ") + why);
}

// Parameters of a postgresql:// address that are passed on to libpq.
const QStringList &acceptedUriParameters()
{
    // parseDataSetting refuses any key not in this list. pgAddress takes schema out for the search
    // path, and the other keys become libpq options.
    static const QStringList keys{QStringLiteral("sslmode"), QStringLiteral("service"),
                                  QStringLiteral("connect_timeout"), QStringLiteral("sslrootcert"),
                                  QStringLiteral("passfile"), QStringLiteral("schema")};
    return keys;
}

// Whether a value fits the accepted parameter: a number where libpq reads a
// number, one of libpq's words for sslmode, a plain name for service and
// schema, a file path without control characters for the files.
bool validParameterValue(const QString &key, const QString &value)
{
    if (key == QLatin1String("connect_timeout")) {
        // At most six digits. A timeout therefore stays below a million seconds and cannot
        // overflow libpq's integer.
        static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}$"));
        return number.match(value).hasMatch();
    }
    if (key == QLatin1String("sslmode")) {
        static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                       QStringLiteral("require"), QStringLiteral("verify-ca"),
                                       QStringLiteral("verify-full")};
        return modes.contains(value);
    }
    if (key == QLatin1String("service")) {
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]{1,63}$"));
        return name.match(value).hasMatch();
    }
    if (key == QLatin1String("schema")) {
        // Up to 63 characters, PostgreSQL's limit for a name.
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        return ident.match(value).hasMatch();
    }
    // sslrootcert, passfile: a file.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f=]"));
    // Example: "  " fails the trimmed test, and a path longer than 1024 characters fails the size
    // test.
    return !value.trimmed().isEmpty() && value.size() <= 1024 && !control.match(value).hasMatch();
}

// libpq's message with every quoted text that came from the address's
// parameters (they are not shown) and every longer parameter value left out.
QString withoutSettingText(const QString &message, const QUrl &url)
{
    // Texts that may appear quoted in the message: host, user, database name (the path without its
    // '/'), the port number, and the parameter and conninfo keywords. With no port given,
    // url.port() is -1 and "-1" is listed.
    QStringList shown{url.host(), url.userName(), url.path().mid(1), QString::number(url.port())};
    shown << acceptedUriParameters() << QStringLiteral("host") << QStringLiteral("port") << QStringLiteral("user")
          << QStringLiteral("dbname") << QStringLiteral("hostaddr");
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QString out;
    qsizetype from = 0;
    for (auto it = quoted.globalMatch(message); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(message).mid(from, m.capturedStart() - from);
        // Example: could not read root certificate file "/home/a/root.crt" becomes could not read
        // root certificate file "…", because that path is not in the shown list.
        out += shown.contains(m.captured(1)) ? m.captured(0) : QStringLiteral("\"…\"");
        from = m.capturedEnd();
    }
    out += QStringView(message).mid(from);
    // Parameter values also appear unquoted in libpq's text, so each one of at least four
    // characters is blanked wherever it occurs. Shorter values are left in place.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (value.size() >= 4 && !shown.contains(value)) out.replace(value, QStringLiteral("…"));
    return out;
}

// A libpq keyword=value setting, or a password written anywhere as key=value.
bool looksLikeConninfo(const QString &s)
{
    // The keyword must start the text or follow a blank, and an '=' must come after it. "host=db1
    // dbname=x" matches; "myhost=1" does not.
    static const QRegularExpression keyword(
        QStringLiteral("(^|\\s)(host|hostaddr|port|dbname|user|password|passfile|service|sslmode|options)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    return keyword.match(s).hasMatch();
}

bool mentionsPassword(const QString &s)
{
    // Matches pass, passwd or password followed by '=' or ':', in any case. "passfile=" does not
    // match, because "file" follows "pass".
    static const QRegularExpression pw(QStringLiteral("pass(word|wd)?\\s*[=:]"), QRegularExpression::CaseInsensitiveOption);
    return pw.match(s).hasMatch();
}

// Statements that change nothing: run again on a connection made anew.
bool repeatable(const QString &sql)
{
    // Only statements that start with one of these words qualify. SELECT … FOR UPDATE is left out
    // because it takes row locks.
    static const QRegularExpression re(QStringLiteral("^\\s*(select|show|values|set|begin)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch() && !sql.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive);
}

// SQLite: ulower(text), the program's case folding.
void sqliteFold(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL argument gives NULL, as SQL's lower does.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // The text is read first and the byte count second. After that conversion the count is the
    // UTF-8 length of the same text.
    const QByteArray folded = foldCase(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because folded is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// PostgreSQL's ICU root collation, quoted as a name. lowerExpr applies it so lowercasing follows
// ICU's rules, as ulower does on SQLite.
const QString kIcuCollation = QStringLiteral("\"und-x-icu\"");

}  // namespace

// Turns a list of texts into one bound value: a JSON array for SQLite's json_each, or an array
// literal for PostgreSQL's TEXT[] cast. The same parameter is then used by inTextList or
// textListRows.
QString textList(const Db &db, const QStringList &texts)
{
    if (!db.isPostgres())
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    QString out(1, u'{');
    for (const QString &t : texts) {
        // out holds only "{" until the first element is added, so a comma comes before every
        // element except the first.
        if (out.size() > 1) out += u',';
        out += u'"';
        for (const QChar c : t) {
            if (c == u'"' || c == u'\\') out += u'\\';
            out += c;
        }
        out += u'"';
    }
    return out + u'}';
}

QString inTextList(const Db &db, const QString &column, const QString &param)
{
    // param is bound to the output of textList for the same Db, so the SQL shape and the bound
    // text match the engine.
    return db.isPostgres() ? QStringLiteral("%1 = ANY(CAST(:%2 AS TEXT[]))").arg(column, param)
                           : QStringLiteral("%1 IN (SELECT value FROM json_each(:%2))").arg(column, param);
}

QString textListRows(const Db &db, const QString &param, const QString &alias)
{
    // Yields one row per text, with the text in the column named value under alias.
    return db.isPostgres() ? QStringLiteral("unnest(CAST(:%1 AS TEXT[])) AS %2(value)").arg(param, alias)
                           : QStringLiteral("json_each(:%1) AS %2").arg(param, alias);
}

QString foldCase(const QString &text)
{
    if (text.isEmpty()) return text;
    // Eight spare units are allowed for characters whose lowercase form is longer in UTF-16.
    QString out(text.size() + 8, Qt::Uninitialized);
    // ICU reports the length it needs when the buffer is short. The second attempt uses a buffer
    // resized to exactly that length.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                       reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), "", &err);
        if (U_SUCCESS(err)) {
            out.truncate(n);
            return out;
        }
        // Any other ICU error falls back to Qt's own lowercasing.
        if (err != U_BUFFER_OVERFLOW_ERROR) break;
        out.resize(n);
    }
    return text.toLower();
}

DataSetting parseDataSetting(const QString &setting)
{
    // Checks run in order. The empty setting is refused, then a password anywhere in the text,
    // then the form of a server address or a file.
    const QString s = setting.trimmed();
    DataSetting d;
    if (s.isEmpty()) throw settingError(QStringLiteral("it names no database."));
    if (mentionsPassword(s))
        throw settingError(QStringLiteral("it holds a password. Keep the password in the PostgreSQL password file "
                                          "(~/.pgpass) or a service file, never in the settings file."));
    // The scheme needs at least two characters before ':'. A Windows path such as C:\data\shop.db
    // therefore counts as a file path, not a scheme.
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto m = schemeRe.match(s);
    const QString scheme = m.hasMatch() ? m.captured(1).toLower() : QString();
    if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres")) {
        if (!m.captured(2).startsWith(QLatin1String("//")))
            throw settingError(QStringLiteral("a server address is written postgresql://user@host:port/database."));
        const QUrl url(QStringLiteral("postgresql:") + m.captured(2), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() && url.path().isEmpty())
            throw settingError(QStringLiteral("the server address is not valid; it is written "
                                              "postgresql://user@host:port/database."));
        // A ':' in the user part means user:password, even when the password is empty.
        if (!url.password().isEmpty() || url.userInfo().contains(QLatin1Char(':')))
            throw settingError(QStringLiteral("it holds a password. Keep the password in the PostgreSQL password file "
                                              "(~/.pgpass) or a service file, never in the settings file."));
        if (url.hasFragment() || m.captured(2).contains(QLatin1Char('#')))
            throw settingError(QStringLiteral("the server address ends in a part after '#', which the program does not "
                                              "use; it is written postgresql://user@host:port/database."));
        const QUrlQuery query(url);
        QStringList seen;
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // The password test uses the trimmed lowercase key. The list and duplicate tests below
            // use the key exactly as written, so SSLMODE is refused as an unknown parameter.
            const QString k = key.trimmed().toLower();
            if ((k.contains(QLatin1String("pass")) && k != QLatin1String("passfile")) || mentionsPassword(value)
                || looksLikeConninfo(value))
                throw settingError(QStringLiteral("it holds a password. Keep the password in the PostgreSQL password "
                                                  "file (~/.pgpass) or a service file, never in the settings file."));
            // A value is also refused when it holds a password or a whole keyword=value setting,
            // so it cannot smuggle other libpq options through.
            if (!acceptedUriParameters().contains(key))
                throw settingError(QStringLiteral("the server address has a parameter the program does not pass on "
                                                  "(accepted: %1).")
                                       .arg(acceptedUriParameters().join(QLatin1String(", "))));
            if (seen.contains(key))
                throw settingError(QStringLiteral("the server address gives the parameter %1 twice.").arg(key));
            seen << key;
            if (!validParameterValue(key, value))
                throw settingError(QStringLiteral("the value of the parameter %1 in the server address is not valid%2.")
                                       .arg(key, key == QLatin1String("connect_timeout") ? QStringLiteral(" (a number of seconds)")
                                                 : key == QLatin1String("sslmode")
                                                 ? QStringLiteral(" (disable, allow, prefer, require, verify-ca or verify-full)")
                                                 : QString()));
        }
        d.engine = Engine::PostgreSQL;
        // The encoded address is kept for pgAddress. The display form leaves out the password and
        // the query.
        d.uri = url.toString(QUrl::FullyEncoded);
        d.display = url.toDisplayString(QUrl::RemovePassword | QUrl::RemoveQuery);
        return d;
    }
    QString path = s;
    if (scheme == QLatin1String("sqlite")) {
        path = m.captured(2);
        if (path.startsWith(QLatin1String("//"))) {
            if (!path.startsWith(QLatin1String("///")))
                throw settingError(QStringLiteral("an embedded database is a file: sqlite:///path/to/file or the path alone."));
            path = path.mid(2);
        }
        if (path.trimmed().isEmpty()) throw settingError(QStringLiteral("it names no database file."));
    } else if (m.hasMatch() || looksLikeConninfo(s)) {
        throw settingError(QStringLiteral("it looks like a server address but is not one the program accepts; "
                                          "a server address is written postgresql://user@host:port/database, "
                                          "an embedded database is the path of its file."));
    }
    d.engine = Engine::SQLite;
    // A relative path is resolved against the current working directory and cleaned, so
    // "./a/../shop.db" becomes <cwd>/shop.db.
    d.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    d.display = QDir::toNativeSeparators(d.path);
    return d;
}

bool neverRan(const DbError &error)
{
    // True only for connection errors whose statement never reached the server: SQLSTATE class
    // 57P0, or libpq's words for a connection that was not there.
    if (error.kind() != ErrorKind::Connection) return false;
    if (error.nativeCode().startsWith(QLatin1String("57P0"))) return true;
    const QString lower = error.message().toLower();
    return lower.contains(QLatin1String("no connection to the server")) || lower.contains(QLatin1String("connection not open"));
}

DbError changeNotSaved(const DbError &error)
{
    // Keeps the native code of the lost connection so callers can still classify it.
    return DbError(ErrorKind::Connection,
                   QStringLiteral("The connection to the database was lost and has been made again; "
                                  "the last change was not saved. Please save it again."),
                   error.nativeCode());
}

DbError::DbError(ErrorKind kind, const QString &message, const QString &nativeCode)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), native_(nativeCode)
{
}

const ColumnInfo *TableInfo::column(const QString &n) const
{
    // Case-insensitive through byLowerName, which loadTableNames fills. The pointer refers into
    // columns and stays valid while this TableInfo is unchanged.
    const auto it = byLowerName.constFind(n.toLower());
    return it == byLowerName.cend() ? nullptr : &columns[size_t(it.value())];
}

QStringList TableInfo::keyColumns() const
{
    // In column order. An empty list means the table has no primary key.
    QStringList keys;
    for (const auto &c : columns)
        if (c.primaryKey) keys << c.name;
    return keys;
}

QString TableInfo::autoKeyColumn() const
{
    // The first column marked autoKey, or an empty name when there is none.
    for (const auto &c : columns)
        if (c.autoKey) return c.name;
    return {};
}

ColType colTypeFromDecl(const QString &declIn, int *width)
{
    // The order of the tests below decides the type. "char" comes before "text", "bigint"/"int8"
    // before "int", and "timestamp"/"datetime" before "date". So "varchar(40)" gives Text with
    // width 40, and "datetime" gives DateTime, not Date.
    const QString decl = declIn.trimmed().toLower();
    if (width) {
        *width = 0;
        static const QRegularExpression w(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const auto m = w.match(decl);
        // The width is read only for character or text types. Example: "numeric(10)" leaves width
        // 0.
        if (m.hasMatch() && (decl.contains(QLatin1String("char")) || decl.contains(QLatin1String("text"))))
            *width = m.captured(1).toInt();
    }
    // A SQLite column declared without a type counts as Text.
    if (decl.isEmpty()) return ColType::Text;
    // money4 and hundredths are matched as prefixes, ahead of every other test.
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

namespace {

// A PostgreSQL address taken apart: what Qt's driver is given.
struct PgAddress {
    QString host, user, dbName, schema;
    int port = -1;
    QStringList options;
};

PgAddress pgAddress(const DataSetting &where, const QString &applicationName)
{
    PgAddress a;
    const QUrl url(where.uri);
    a.host = url.host();
    if (url.port() > 0) a.port = url.port();
    a.user = url.userName();
    a.dbName = url.path();
    // The database name is the URL path without its slash: "/shop" gives "shop".
    if (a.dbName.startsWith(QLatin1Char('/'))) a.dbName.remove(0, 1);
    QStringList &opts = a.options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("schema")) {
            // The schema is checked again here because it goes unquoted into SET search_path. It
            // is not passed to libpq.
            if (!identRe().match(value).hasMatch())
                throw DbError(ErrorKind::Connection, QStringLiteral("Invalid schema name in the database address."));
            a.schema = value;
        } else {
            // Each other parameter becomes key='value', quoted by conninfoValue.
            opts << key + QLatin1Char('=') + conninfoValue(value);
        }
    }
    // Without a timeout in the address, a connection attempt gives up after 10 seconds.
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        opts << QStringLiteral("connect_timeout=10");
    // A server or network gone silent is noticed within about a minute.
    opts << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=30")
         << QStringLiteral("keepalives_interval=10") << QStringLiteral("keepalives_count=3");
    // Control characters are removed and the name is cut to 63 characters. The server keeps no
    // more than that for application_name.
    QString app = applicationName.isEmpty() ? QStringLiteral("velmora") : applicationName;
    app.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    opts << QStringLiteral("application_name=") + conninfoValue(app.left(63));
    return a;
}

}  // namespace

std::unique_ptr<Db> Db::open(const QString &dataSetting, const QString &applicationName, OpenMode mode,
                             const std::function<void(Db &)> &admit)
{
    // An unusable setting throws here, before any connection is registered with Qt.
    const DataSetting where = parseDataSetting(dataSetting);
    std::unique_ptr<Db> d(new Db);
    // The trimmed setting is kept so reconnect can parse it again to clean its error text.
    d->setting_ = dataSetting.trimmed();
    d->appName_ = applicationName;
    d->display_ = where.display;
    const QString connName = QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    if (where.engine == Engine::PostgreSQL) {
        d->engine_ = Engine::PostgreSQL;
        const PgAddress a = pgAddress(where, applicationName);
        d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
        if (!a.host.isEmpty()) d->db_.setHostName(a.host);
        if (a.port > 0) d->db_.setPort(a.port);
        if (!a.user.isEmpty()) d->db_.setUserName(a.user);
        if (!a.dbName.isEmpty()) d->db_.setDatabaseName(a.dbName);
        d->schema_ = a.schema;
        // Qt splits these options at ';', which is why conninfoValue turns ';' inside values into
        // blanks.
        d->db_.setConnectOptions(a.options.join(QLatin1Char(';')));
    } else {
        d->engine_ = Engine::SQLite;
        const QString path = where.path;
        // The busy timeout makes SQLite wait up to kLockTimeoutMs for a lock held by another
        // program before it fails with "database is locked".
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockTimeoutMs);
        if (mode == OpenMode::Existing) {
            // Only a database is opened, and nothing is ever made in its place.
            const QFileInfo info(path);
            // Existing mode checks four things in turn: the file exists, it is a regular file, it
            // can be read, and it starts with SQLite's 16-byte header. A missing or foreign file
            // is refused before the driver sees it.
            if (!info.exists())
                throw DbError(ErrorKind::Connection, QStringLiteral("The database file %1 does not exist.").arg(where.display));
            QFile file(path);
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw DbError(ErrorKind::Connection, QStringLiteral("The database file %1 cannot be read.").arg(where.display));
            if (file.read(16) != QByteArray("SQLite format 3\0", 16))
                throw DbError(ErrorKind::Connection,
                              QStringLiteral("The file %1 is not a database%2.")
                                  .arg(where.display, info.size() == 0 ? QStringLiteral(" (it is empty)") : QString()));
            d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
            // Opened as a file URI with mode=rw, so SQLite opens the file read-write and never
            // creates it. Encoding keeps spaces, '?' and '#' in the path from breaking the URI.
            d->db_.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        } else {
            d->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
            // Without the URI, the driver creates the file when it is missing.
            d->db_.setDatabaseName(path);
        }
        d->db_.setConnectOptions(options);
    }
    if (!d->db_.open()) {
        const QSqlError err = d->db_.lastError();
        // The copy in d->db_ is released before removeDatabase, because Qt warns about a
        // connection still in use while a handle to it remains.
        d->db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName);
        // The PostgreSQL text passes through withoutSettingText so nothing from the address's
        // parameters is shown. SQLite's text names only the file.
        const QString why = where.engine == Engine::PostgreSQL ? withoutSettingText(err.text().trimmed(), QUrl(where.uri))
                                                               : err.text().trimmed();
        throw DbError(ErrorKind::Connection, QStringLiteral("Could not connect to the database %1: %2").arg(d->display_, why),
                      err.nativeErrorCode());
    }
    // Any failure while preparing the session becomes a Connection error naming the database.
    auto setUp = [&d](bool journal) {
        try {
            d->setUpSession(journal);
        } catch (const DbError &e) {
            throw DbError(ErrorKind::Connection,
                          QStringLiteral("Could not use the database %1: %2").arg(d->display_, e.message()), e.nativeCode());
        }
    };
    // SQLite: the journal mode is a write, made once the database is admitted.
    const bool sqliteAdmit = admit && d->engine_ == Engine::SQLite;
    setUp(!sqliteAdmit);
    if (admit) {
        admit(*d);
        // The catalogue admit may have loaded is dropped, so the next read fetches it fresh.
        d->refreshCatalogue();  // read by admit; others may change it before the next read
        if (sqliteAdmit) setUp(true);
    }
    return d;
}

void Db::setUpSession(bool journal)
{
    if (engine_ == Engine::SQLite) {
        // ulower is registered on the raw SQLite handle, and only when the driver's handle really
        // is a sqlite3*. Without it, lowerExpr's SQL fails on SQLite.
        QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *handle = *static_cast<sqlite3 *const *>(h.data()))
                sqlite3_create_function_v2(handle, "ulower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                           nullptr, sqliteFold, nullptr, nullptr, nullptr);
        if (journal) {
            // WAL lets readers run while one writer writes, and synchronous=NORMAL is the usual
            // setting with WAL. finish releases each statement at once.
            exec(QStringLiteral("PRAGMA journal_mode=WAL")).finish();
            exec(QStringLiteral("PRAGMA synchronous=NORMAL")).finish();
        }
        // The connect option already set the default timeout, so only a value changed by
        // setLockTimeout is applied again, as after reconnect.
        if (lockTimeoutMs_ != kLockTimeoutMs) setLockTimeout(lockTimeoutMs_);
        return;
    }
    // PostgreSQL settings last only for one session, so every new session sets them again.
    if (!schema_.isEmpty()) exec(QStringLiteral("SET search_path TO ") + schema_).finish();
    exec(QStringLiteral("SET lock_timeout = %1").arg(lockTimeoutMs_)).finish();
    // The server notices a desk gone silent too, and frees what it held.
    exec(QStringLiteral("SET tcp_keepalives_idle = 30")).finish();
    exec(QStringLiteral("SET tcp_keepalives_interval = 10")).finish();
    exec(QStringLiteral("SET tcp_keepalives_count = 3")).finish();
}

void Db::setLockTimeout(int ms)
{
    // The value is kept even while closed, and setUpSession applies it to the next session.
    lockTimeoutMs_ = ms;
    if (!isOpen()) return;
    if (engine_ == Engine::PostgreSQL) {
        exec(QStringLiteral("SET lock_timeout = %1").arg(ms)).finish();
        return;
    }
    const QVariant h = db_.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3 *handle = *static_cast<sqlite3 *const *>(h.data())) sqlite3_busy_timeout(handle, ms);
}

void Db::reconnect()
{
    // Kept prepared statements belong to the old session and are dropped before it closes.
    dropPrepared();
    db_.close();
    // If opening fails, lost_ stays set, and the next exec tries to connect again.
    lost_ = true;  // until it is made again
    if (!db_.open())
        throw DbError(ErrorKind::Connection,
                      QStringLiteral("The connection to the database %1 was lost and cannot be made again: %2")
                          .arg(display_, withoutSettingText(db_.lastError().text().trimmed(),
                                                            QUrl(parseDataSetting(setting_).uri))));
    lost_ = false;
    // generation_ counts sessions, one more for each successful reconnect.
    ++generation_;
    // Session settings (search path, lock timeout, ulower) are lost with the old session and are
    // applied again.
    setUpSession();
    if (notices_) notices_->sessionRenewed();
}

Db::~Db()
{
    close();
}

void Db::close()
{
    // ChangeNotices was built on this Db, so it goes first. Kept queries are then released before
    // the connection they use is closed.
    notices_.reset();
    dropPrepared();
    // Closing twice, or a Db whose open failed, does nothing more.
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
        // The user from the address, or, when the address named none, the user the server actually
        // logged in.
        if (!db_.userName().isEmpty()) return db_.userName();
        // scalar is not const, so a const_cast lets this const method run a query.
        auto *self = const_cast<Db *>(this);
        return self->scalar(QStringLiteral("SELECT current_user")).toString();
    }
    return os::userName();
}

QVariant Db::bindable(const QVariant &v) const
{
    // An invalid QVariant becomes a null of string type, so the driver binds SQL NULL with a known
    // type. A typed null passes through unchanged.
    if (!v.isValid() || v.isNull()) return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    const int t = v.metaType().id();
    // Money and Hundredths are stored as their raw integers.
    if (v.metaType() == QMetaType::fromType<Money>()) return QVariant(v.value<Money>().raw());
    if (v.metaType() == QMetaType::fromType<Hundredths>()) return QVariant(v.value<Hundredths>().raw());
    switch (t) {
    case QMetaType::QDate:
        // Dates and times are bound as text. Example: 2026-12-14 17:07:09 gives "2026-12-14
        // 17:07:09.000", the same layout nowExpr gives on SQLite, so stored values compare as text
        // in order.
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Bool:
        // SQLite stores true as 1 and false as 0. PostgreSQL takes the bool as it is.
        if (engine_ == Engine::SQLite) return QVariant(v.toBool() ? 1 : 0);
        return v;
    default:
        return v;
    }
}

DbError Db::translate(const QSqlError &error, const QString &context) const
{
    const QString code = error.nativeErrorCode();
    // Callers pass up to 200 characters of the SQL as context, which leads the message.
    const QString text = (context.isEmpty() ? QString() : context + QLatin1String(": ")) + error.text().trimmed();
    ErrorKind kind = ErrorKind::Other;
    if (error.type() == QSqlError::ConnectionError) kind = ErrorKind::Connection;
    if (engine_ == Engine::PostgreSQL) {
        // PostgreSQL SQLSTATEs. 55P03 (lock not available), 40P01 (deadlock) and 40001
        // (serialization failure) mean Locked. 22001, string too long, is tested before the
        // general class 22 of data errors. Class 08 and 57P0 mean a lost connection, and
        // 42P01/42703 an unknown table or column.
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
            kind = ErrorKind::Locked;
        else if (code == QLatin1String("23505")) kind = ErrorKind::UniqueViolation;
        else if (code == QLatin1String("22001")) kind = ErrorKind::TooLong;
        else if (code.startsWith(QLatin1String("22"))) kind = ErrorKind::Conversion;
        else if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"))) kind = ErrorKind::Connection;
        else if (code == QLatin1String("42P01") || code == QLatin1String("42703")) kind = ErrorKind::UnknownName;
        else if (code.isEmpty()) {
            // libpq's own words when the server went away without a code.
            const QString lower = error.text().toLower();
            for (const char *lost : {"server closed the connection", "no connection to the server", "terminating connection",
                                     "could not receive data", "could not send data", "connection not open",
                                     "connection to server"})
                if (lower.contains(QLatin1String(lost))) kind = ErrorKind::Connection;
        }
    } else {
        bool ok = false;
        const int n = code.toInt(&ok);
        // SQLite's native code is an extended result code whose low byte is the primary code.
        // Example: 2067 & 0xff = 19 (constraint), and 517 & 0xff = 5 (busy).
        const int primary = ok ? (n & 0xff) : -1;
        const QString lower = error.text().toLower();
        if (primary == 5 || primary == 6 || lower.contains(QLatin1String("database is locked")))
            kind = ErrorKind::Locked;
        else if ((primary == 19 && lower.contains(QLatin1String("unique"))) || n == 2067 || n == 1555)
            kind = ErrorKind::UniqueViolation;
        else if (lower.contains(QLatin1String("no such table")) || lower.contains(QLatin1String("no such column")))
            kind = ErrorKind::UnknownName;
        else if (lower.contains(QLatin1String("integer overflow")))  // a sum of amounts beyond the range
            return DbError(ErrorKind::Conversion, Money::outOfRangeText(), code);
    }
    return DbError(kind, text, code);
}

QSqlQuery Db::exec(const QString &sql, const Params &params, Rerun rerun)
{
    // PostgreSQL text cannot hold a NUL character, so such a parameter is refused before anything
    // runs, on either engine.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.value().metaType().id() == QMetaType::QString && it.value().toString().contains(QChar(0)))
            throw DbError(ErrorKind::Conversion, QStringLiteral("A text with a NUL character cannot be stored or searched for."));
    if (lost_ && db_.isValid()) {
        // A connection lost inside a transaction lost that transaction's work, so nothing more
        // runs until the transaction has ended.
        if (txDepth_ > 0)
            throw DbError(ErrorKind::Connection,
                          QStringLiteral("The connection to the database was lost; the unfinished work was not saved."));
        reconnect();
    }
    if (!isOpen()) throw DbError(ErrorKind::Connection, QStringLiteral("The database is not connected."));
    // At most two runs: a first attempt, then one more after a PostgreSQL connection is made
    // again. Any error on the second attempt is thrown.
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(db_);
        // PostgreSQL streams forward-only results row by row, and any other
        // statement on the connection would drop the rest: take results whole there.
        q.setForwardOnly(engine_ == Engine::SQLite);
        bool ok = false;
        // Without parameters the statement runs directly, without a prepare step.
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (auto it = params.cbegin(); it != params.cend(); ++it)
                    q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
                ok = q.exec();
            }
        }
        if (ok) {
            // Only statements that succeeded and actually wrote rows reach ChangeNotices.
            if (notices_) noteStatement(writtenTable(sql), q);
            return q;
        }
        const DbError error = translate(q.lastError(), sql.left(200));
        if (error.kind() != ErrorKind::Connection || engine_ != Engine::PostgreSQL || attempt > 0) throw error;
        // The failed query is released before the connection it used is made again.
        q = QSqlQuery();
        // Either throws or returns with a new connection. The loop then runs the statement once
        // more.
        afterLostConnection(error, sql, rerun);
    }
}

// The server's connection was lost under a statement: inside a transaction
// the work is gone; outside, the connection is made again, and the statement
// may run again only when its second run changes nothing more.
void Db::afterLostConnection(const DbError &error, const QString &sql, Rerun rerun)
{
    if (txDepth_ > 0) {
        // The Transaction destructor skips its ROLLBACK while lost_ is set, and the next exec
        // after the transaction makes the connection again.
        lost_ = true;  // made again once the transaction has ended
        throw DbError(ErrorKind::Connection,
                      QStringLiteral("The connection to the database was lost; the unfinished work was not saved."),
                      error.nativeCode());
    }
    reconnect();
    // Rerun::Guarded is the caller's word that a second run is allowed. Otherwise an UPDATE is not
    // run again, and the caller is told to save again, while a SELECT runs once more.
    if (rerun != Rerun::Guarded && !repeatable(sql)) throw changeNotSaved(error);
}

QSqlQuery Db::execPrepared(const QString &sql, const Params &params, Rerun rerun)
{
    // A lost connection, or one to be made again, takes exec's way.
    if (lost_ || !isOpen()) return exec(sql, params, rerun);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.value().metaType().id() == QMetaType::QString && it.value().toString().contains(QChar(0)))
            throw DbError(ErrorKind::Conversion, QStringLiteral("A text with a NUL character cannot be stored or searched for."));
    // Prepared queries are kept per SQL text for the life of the session.
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        constexpr qsizetype kMaxPrepared = 256;
        // At 256 kept queries the whole cache is emptied rather than a single entry being evicted.
        if (prepared_.size() >= kMaxPrepared) dropPrepared();
        QSqlQuery q(db_);
        q.setForwardOnly(engine_ == Engine::SQLite);  // as exec: PostgreSQL results taken whole
        if (!q.prepare(sql)) {
            const DbError error = translate(q.lastError(), sql.left(200));
            if (error.kind() != ErrorKind::Connection || engine_ != Engine::PostgreSQL) throw error;
            afterLostConnection(error, sql, Rerun::Guarded);  // not run: it may run now
            return exec(sql, params, rerun);
        }
        // The written table is worked out once, when the query is first kept.
        found = prepared_.insert(sql, Kept{q, writtenTable(sql)});
    }
    QSqlQuery &q = found.value().query;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
    if (q.exec()) {
        if (notices_) noteStatement(found.value().table, q);
        return q;
    }
    const DbError error = translate(q.lastError(), sql.left(200));
    // A failed kept query is dropped, so the next call prepares it again.
    prepared_.erase(found);
    if (error.kind() == ErrorKind::Connection && engine_ == Engine::PostgreSQL) {
        // reconnect has already emptied the cache. The statement then goes through exec on the new
        // connection, where repeatable decides whether it runs.
        afterLostConnection(error, sql, rerun);
        return exec(sql, params, rerun);
    }
    // PostgreSQL refuses a kept statement whose result changed shape (a table
    // altered by another program): outside a transaction it is run afresh.
    if (engine_ == Engine::PostgreSQL && error.nativeCode() == QLatin1String("0A000") && txDepth_ == 0)
        return exec(sql, params, rerun);
    throw error;
}

void Db::dropPrepared()
{
    // Destroying the kept QSqlQuery objects frees their prepared statements.
    prepared_.clear();
}

void Db::exclusively(const QString &key, const std::function<void()> &body)
{
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once. Inside an open transaction no BEGIN
    // is issued, so the lock comes from the outer transaction.
    Transaction tx(*this, Transaction::Mode::Immediate);
    if (isPostgres())
        scalar(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:key, 0))"), {{QStringLiteral("key"), key}});
    // If body throws, tx rolls back in its destructor, and the advisory lock goes with the
    // transaction.
    body();
    tx.commit();
}

ChangeNotices *Db::notices()
{
    // Made on first use, and only while notices are on and the connection is open.
    if (!notices_ && noticesOn_ && isOpen()) notices_ = std::make_unique<ChangeNotices>(*this);
    return notices_.get();
}

void Db::setChangeNotices(bool on)
{
    noticesOn_ = on;
    // Turning notices off drops the object. Turning them on again creates a new one at the next
    // notices().
    if (!on) notices_.reset();
}

void Db::noteWrite(const QString &table)
{
    if (notices_) notices_->noteWrite(table);
}

// The table an INSERT, UPDATE or DELETE writes; empty for other statements.
QString Db::writtenTable(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace()) ++i;
    if (i == sql.size()) return {};
    // A cheap first-letter test skips the regular expression for most SELECTs.
    const char16_t first = sql.at(i).toUpper().unicode();
    if (first != u'I' && first != u'U' && first != u'D' && first != u'R') return {};
    // Examples: `INSERT OR REPLACE INTO "Orders" (…)` gives Orders, and `DELETE FROM ONLY parts`
    // gives parts.
    static const QRegularExpression dml(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)"
                       "\\s+(?:ONLY\\s+)?\"?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = dml.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

void Db::noteStatement(const QString &table, const QSqlQuery &q)
{
    // A statement that affected no rows sends no notice. An unknown count (-1) counts as a write.
    if (!table.isEmpty() && q.numRowsAffected() != 0) notices_->noteWrite(table);
}

QVariant Db::scalar(const QString &sql, const Params &params)
{
    QSqlQuery q = exec(sql, params);
    QVariant v;
    // The first column of the first row, or an invalid QVariant when there is no row.
    if (q.next()) v = q.value(0);
    q.finish();
    return v;
}

int Db::rowCount(const QString &sql, const Params &params)
{
    QSqlQuery q = exec(sql, params);
    // Counts by stepping through every row, which also works where the driver cannot report a
    // result's size.
    int n = 0;
    while (q.next()) ++n;
    q.finish();
    return n;
}

void Db::execScript(const QString &script)
{
    // Each statement runs on its own. A failure throws and leaves earlier statements done, unless
    // the caller wrapped the script in a Transaction.
    for (const QString &stmt : splitScript(script)) exec(stmt).finish();
}

// The whole catalogue in one statement: every table with its columns, their
// types, widths, nulls, key and generated key (PostgreSQL: and their numbers,
// by which a result names the column it was read from).
void Db::loadTableNames()
{
    tableNames_.clear();
    catalogue_.clear();
    pgOrigins_.clear();
    // Both queries return the same ten columns. SQLite fills NULL for width, domain, identity and
    // the two numbers. The ESCAPE clause makes "sqlite_" match literally, so SQLite's own tables
    // are left out.
    QSqlQuery q = engine_ == Engine::SQLite
        ? exec(QStringLiteral(
              "SELECT m.name, p.name, p.type, NULL, p.\"notnull\", p.pk, NULL, NULL, NULL, NULL FROM sqlite_master m "
              "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
              "ORDER BY m.name, p.cid"))
        : exec(QStringLiteral(
              "SELECT c.relname, a.attname, format_type(COALESCE(NULLIF(t.typbasetype, 0), a.atttypid), NULL), "
              " CASE WHEN COALESCE(NULLIF(t.typbasetype, 0), a.atttypid) IN ('varchar'::regtype, 'bpchar'::regtype) "
              "  AND COALESCE(NULLIF(t.typtypmod, -1), a.atttypmod) > 0 THEN COALESCE(NULLIF(t.typtypmod, -1), a.atttypmod) - 4 END, "
              " a.attnotnull OR (t.typtype = 'd' AND t.typnotnull), "
              " EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY (i.indkey)), "
              " CASE WHEN t.typtype = 'd' THEN t.typname END, a.attidentity <> '', c.oid, a.attnum "
              "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
              "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
              "JOIN pg_type t ON t.oid = a.atttypid "
              "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'f', 'p') "
              "ORDER BY c.relname, a.attnum"));
    TableInfo *info = nullptr;
    // Runs when a table's rows end. It builds the lowercase name index for that table.
    auto finish = [&] {
        if (!info) return;
        if (engine_ == Engine::SQLite) {
            // Only a lone INTEGER key is the row id.
            int keys = 0;
            for (const auto &c : info->columns) keys += c.primaryKey ? 1 : 0;
            // SQLite's autoKey is cleared when the table has more than one key column, so a
            // composite key of INTEGER columns gets no generated key.
            if (keys != 1)
                for (auto &c : info->columns) c.autoKey = false;
        }
        for (size_t i = 0; i < info->columns.size(); ++i) info->byLowerName.insert(info->columns[i].name.toLower(), int(i));
    };
    // The rows come ordered by table, so each table's columns arrive together and one TableInfo is
    // filled at a time.
    while (q.next()) {
        const QString table = q.value(0).toString();
        if (!info || info->name != table) {
            finish();
            tableNames_ << table;
            info = &catalogue_[table.toLower()];
            info->name = table;
        }
        ColumnInfo c;
        c.name = q.value(1).toString();
        const QString decl = q.value(2).toString();
        c.primaryKey = q.value(5).toBool();
        if (engine_ == Engine::SQLite) {
            c.type = colTypeFromDecl(decl, &c.width);
            c.notNull = q.value(4).toInt() != 0;
            // Only a key column declared exactly INTEGER is SQLite's row id. "INT PRIMARY KEY"
            // does not count.
            c.autoKey = c.primaryKey && decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            c.spelling = c.name;
        } else {
            c.type = colTypeFromDecl(decl);
            if (c.type == ColType::Text || c.type == ColType::Memo) {
                c.width = q.value(3).isNull() ? 0 : q.value(3).toInt();
                // A PostgreSQL text column with a width, or a char type without one, is Text.
                // Anything else, such as text, is Memo.
                c.type = c.width > 0 ? ColType::Text : (decl.contains(QLatin1String("char")) ? ColType::Text : ColType::Memo);
            }
            const QString domain = q.value(6).toString();
            // A column of domain money4 or hundredths gets that type, whatever its base type.
            if (domain.compare(QLatin1String("money4"), Qt::CaseInsensitive) == 0) c.type = ColType::Money;
            if (domain.compare(QLatin1String("hundredths"), Qt::CaseInsensitive) == 0) c.type = ColType::Hundredths;
            c.notNull = q.value(4).toBool();
            c.autoKey = q.value(7).toBool();
            // The spelling comes from schemaSpellings under "table.column" in lowercase, and falls
            // back to the catalogue's name.
            c.spelling = schemaSpellings().value(table.toLower() + QLatin1Char('.') + c.name.toLower(), c.name);
            // Where result columns come from (resultColumns), known without asking.
            pgOrigins_.insert({q.value(8).toUInt(), q.value(9).toInt()}, {table, c.name});
        }
        info->columns.push_back(c);
    }
    finish();
    q.finish();
    // Stays set until refreshCatalogue. Tables created meanwhile by others are not seen until
    // then.
    catalogueLoaded_ = true;
}

void Db::refreshCatalogue()
{
    // Kept statements may depend on the old table shapes. The epoch counts refreshes, and the next
    // tables() or table() reloads the catalogue.
    dropPrepared();
    ++catalogueEpoch_;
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
    // Names compare without regard to case.
    for (const QString &t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString Db::checkTable(const QString &name)
{
    // Returns the table's stored spelling: "orders" gives "Orders".
    for (const QString &t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    throw DbError(ErrorKind::UnknownName, QStringLiteral("Unknown table: %1").arg(name));
}

const TableInfo &Db::table(const QString &name)
{
    const QString key = name.toLower();
    if (!catalogueLoaded_) loadTableNames();
    auto it = catalogue_.find(key);
    if (it != catalogue_.end()) return it.value();
    // checkTable throws for a name not in the list, with the same message as below.
    checkTable(name);  // throws: no such table
    throw DbError(ErrorKind::UnknownName, QStringLiteral("Unknown table: %1").arg(name));
}

bool Db::hasColumn(const QString &tableName, const QString &column)
{
    // Returns false for an unknown table instead of throwing as table() does.
    if (!tableExists(tableName)) return false;
    return table(tableName).column(column) != nullptr;
}

QString Db::checkColumn(const QString &tableName, const QString &column)
{
    const ColumnInfo *c = table(tableName).column(column);
    if (!c) throw DbError(ErrorKind::UnknownName, QStringLiteral("Unknown column: %1.%2").arg(tableName, column));
    // The column's stored spelling, as checkColumn is given it in any case.
    return c->name;
}

QString Db::nowExpr() const
{
    // Local time. On SQLite %f gives seconds with milliseconds, matching the text bindable writes.
    return engine_ == Engine::PostgreSQL ? QStringLiteral("LOCALTIMESTAMP")
                                         : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QString Db::lowerExpr(const QString &expr) const
{
    // On SQLite, ulower exists only on a connection where setUpSession registered it.
    return engine_ == Engine::PostgreSQL ? QStringLiteral("lower((%1) COLLATE %2)").arg(expr, kIcuCollation)
                                         : QStringLiteral("ulower(%1)").arg(expr);
}

QString Db::containsExpr(const QString &expr, const QString &param) const
{
    // A plain position search: case-sensitive, and '%' or '_' in the parameter are ordinary
    // characters.
    return engine_ == Engine::PostgreSQL ? QStringLiteral("(strpos(%1, %2) > 0)").arg(expr, param)
                                         : QStringLiteral("(instr(%1, %2) > 0)").arg(expr, param);
}

QString Db::wholeNumberExpr(const QString &textExpr) const
{
    // At most 18 digits, which always fits in a BIGINT. Example: " 042 " gives 42, while "-5", ""
    // and "4.0" give NULL.
    if (engine_ == Engine::PostgreSQL)
        return QStringLiteral("(CASE WHEN btrim(%1) ~ '^[0-9]{1,18}$' THEN CAST(btrim(%1) AS BIGINT) END)").arg(textExpr);
    // The GLOB test is true only when every character is a digit, and the length test rules out
    // empty text.
    return QStringLiteral("(CASE WHEN length(trim(%1)) BETWEEN 1 AND 18 AND trim(%1) NOT GLOB '*[^0-9]*' "
                          "THEN CAST(trim(%1) AS INTEGER) END)")
        .arg(textExpr);
}

QStringList resultNames(const QSqlQuery &result)
{
    const QSqlResult *r = result.result();
    const QVariant h = r ? r->handle() : QVariant();
    // Names are read straight from libpq's result, exactly as the server sent them.
    if (h.isValid() && qstrcmp(h.typeName(), "pg_result*") == 0) {
        if (const PGresult *res = *static_cast<PGresult *const *>(h.data())) {
            QStringList names;
            const int n = PQ_FN(PQnfields)(res);
            for (int i = 0; i < n; ++i) names << QString::fromUtf8(PQ_FN(PQfname)(res, i));
            return names;
        }
    }
    // Otherwise the names come from the driver's record.
    const QSqlRecord rec = result.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    return names;
}

bool resultNamesAre(const QSqlQuery &result, const QStringList &names)
{
    const QSqlResult *r = result.result();
    const QVariant h = r ? r->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "pg_result*") == 0) {
        if (const PGresult *res = *static_cast<PGresult *const *>(h.data())) {
            const int n = PQ_FN(PQnfields)(res);
            // A different column count settles the answer before any name is compared.
            if (n != names.size()) return false;
            for (int i = 0; i < n; ++i)
                if (!QAnyStringView::equal(QUtf8StringView(PQ_FN(PQfname)(res, i)), names.at(i))) return false;
            return true;
        }
    }
    // SQLite's driver names a column as the engine does, without double quotes. Read in UTF-16, as the
    // driver reads them: the engine keeps each name in the encoding last asked for.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 && result.isActive() && result.isSelect()) {
        if (sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.data())) {
            const int n = sqlite3_column_count(stmt);
            if (n != names.size()) return false;
            for (int i = 0; i < n; ++i) {
                const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(stmt, i));
                // Without a UTF-16 name from SQLite, the driver's names decide.
                if (!name) return resultNames(result) == names;
                // The names hold no double quote: one that differs may only for its quotes.
                const QStringView view(name);
                if (view != names.at(i)) return !view.contains(u'"') ? false : resultNames(result) == names;
            }
            return true;
        }
    }
    return resultNames(result) == names;
}

std::vector<const ColumnInfo *> Db::resultColumns(const QSqlQuery &result)
{
    // Returns, for each result column, the catalogue column it was read from. An expression or an
    // unknown source gives nullptr.
    const int n = int(resultNames(result).size());
    std::vector<const ColumnInfo *> out(size_t(n), nullptr);
    const QSqlResult *r = result.result();
    const QVariant h = r ? r->handle() : QVariant();
    if (!h.isValid()) return out;
    auto columnOf = [this](const QString &tableName, const QString &column) -> const ColumnInfo * {
        if (tableName.isEmpty() || column.isEmpty() || !tableExists(tableName)) return nullptr;
        return table(tableName).column(column);
    };
    if (engine_ == Engine::SQLite) {
        if (qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return out;
        sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.data());
        if (!stmt) return out;
        QList<QPair<QString, QString>> origins;
        for (int i = 0; i < n; ++i)
            origins.append({QString::fromUtf8(sqlite3_column_table_name(stmt, i)),
                            QString::fromUtf8(sqlite3_column_origin_name(stmt, i))});
        for (int i = 0; i < n; ++i) out[size_t(i)] = columnOf(origins[i].first, origins[i].second);
        return out;
    }
    if (qstrcmp(h.typeName(), "pg_result*") != 0) return out;
    PGresult *res = *static_cast<PGresult *const *>(h.data());
    if (!res) return out;
    // The catalogue load also fills pgOrigins_ with every current-schema column's (table, number)
    // pair.
    if (!catalogueLoaded_) loadTableNames();  // it knows the columns' numbers
    QList<QPair<quint32, int>> keys;
    QStringList missing;
    for (int i = 0; i < n; ++i) {
        // libpq gives table 0 and column 0 for a result column that is not read from a table. Such
        // columns are never looked up.
        const QPair<quint32, int> key{quint32(PQ_FN(PQftable)(res, i)), PQ_FN(PQftablecol)(res, i)};
        keys.append(key);
        if (key.first != 0 && key.second > 0 && !pgOrigins_.contains(key))
            missing << QStringLiteral("(%1,%2)").arg(key.first).arg(key.second);
    }
    if (!missing.isEmpty()) {
        // Numbers from the server itself, not from outside text.
        QSqlQuery q = exec(QStringLiteral(
            "SELECT a.attrelid, a.attnum, c.relname, a.attname FROM pg_attribute a "
            "JOIN pg_class c ON c.oid = a.attrelid "
            "WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND (a.attrelid::bigint, a.attnum::int) IN (%1)")
                               .arg(missing.join(QLatin1Char(','))));
        while (q.next())
            pgOrigins_.insert({q.value(0).toUInt(), q.value(1).toInt()}, {q.value(2).toString(), q.value(3).toString()});
        // Pairs the server did not know are kept with empty names, so they are not asked for again
        // until the catalogue is read anew.
        for (const auto &key : keys)
            if (key.first != 0 && key.second > 0 && !pgOrigins_.contains(key)) pgOrigins_.insert(key, {});
    }
    for (int i = 0; i < n; ++i) {
        const auto it = pgOrigins_.constFind(keys[i]);
        if (it != pgOrigins_.cend()) out[size_t(i)] = columnOf(it->first, it->second);
    }
    return out;
}

QString Db::limitClause(int n) const
{
    // The leading space lets callers append the clause directly to their SQL.
    return QStringLiteral(" LIMIT %1").arg(n);
}

Transaction::Transaction(Db &db, Mode mode) : db_(db)
{
    // Only the outermost Transaction issues BEGIN. Nested ones only raise the depth, so their work
    // commits or rolls back with the outer one.
    if (db_.txDepth_ == 0) {
        outer_ = true;
        // On SQLite, Mode::Immediate takes the write lock at BEGIN. On PostgreSQL the mode makes
        // no difference.
        if (db_.engine() == Engine::SQLite)
            db_.exec(mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")).finish();
        else
            db_.exec(QStringLiteral("BEGIN")).finish();
    }
    // If BEGIN throws, the depth is not raised and no destructor runs, because the constructor did
    // not finish.
    ++db_.txDepth_;
}

Transaction::~Transaction()
{
    // An uncommitted inner Transaction only lowers the depth. Only the outer one rolls back.
    if (!done_) {
        --db_.txDepth_;
        if (outer_) {
            try {
                // No ROLLBACK is tried on a closed or lost connection. Errors are swallowed
                // because the destructor may run while an exception is already being thrown.
                if (db_.isOpen() && !db_.lost_) db_.exec(QStringLiteral("ROLLBACK")).finish();
            } catch (...) {
            }
        }
    }
}

void Transaction::commit()
{
    // A second commit, and the destructor after a commit, do nothing.
    if (done_) return;
    done_ = true;
    // The depth is lowered before anything can throw, so it stays correct even when COMMIT fails.
    --db_.txDepth_;
    if (!outer_) return;
    // With the connection lost, the work is already gone, so no COMMIT is sent.
    if (db_.lost_)
        throw DbError(ErrorKind::Connection,
                      QStringLiteral("The connection to the database was lost; the unfinished work was not saved."));
    try {
        db_.exec(QStringLiteral("COMMIT")).finish();
    } catch (...) {
        try {
            // After a failed COMMIT a ROLLBACK is tried so the session leaves the transaction. The
            // COMMIT's own error is the one thrown.
            db_.exec(QStringLiteral("ROLLBACK")).finish();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace data
