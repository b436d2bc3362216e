#include "platform/data/QueryDataset.h"
#include "platform/data/ResultNames.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/DataSource.h"
#include "platform/data/SchemaScript.h"

#include <QRegularExpression>

#include <cstring>
#include <optional>
#include <QSqlField>
#include <QSqlRecord>

namespace data {

namespace {

// The statements' parameter names (k0, s1, o2 ...), made once per thread.
QString paramName(char16_t prefix, int n)
{
    thread_local QHash<int, QString> names;
    QString &name = names[int(prefix) << 16 | n];
    if (name.isEmpty()) name = QChar(prefix) + QString::number(n);
    return name;
}

// "a = :s0, b = :s1": the changed columns set to the post's values.
QString setList(const QVector<QString> &columns, const QList<int> &changed)
{
    QStringList sets;
    for (int n = 0; n < changed.size(); ++n) sets << columns[changed[n]] + QLatin1String(" = :") + paramName(u's', n);
    return sets.join(QLatin1String(", "));
}

ColType typeFromMeta(const QMetaType &mt)
{
    switch (mt.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return ColType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColType::BigInt;
    case QMetaType::Double:
        return ColType::Float;
    case QMetaType::Bool:
        return ColType::Boolean;
    case QMetaType::QDate:
        return ColType::Date;
    case QMetaType::QDateTime:
        return ColType::DateTime;
    case QMetaType::QByteArray:
        return ColType::Blob;
    default:
        return ColType::Text;
    }
}

// Equal as read: doubles bit for bit, time stamps to the millisecond, text by
// its characters.
bool storedSame(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    if (a.metaType().id() == QMetaType::Double && b.metaType().id() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0 || x == y;
    }
    return sameValue(a, b);
}

// A write the database refused, in words for the operator: no statement text.
DbError refusal(const DbError &e)
{
    switch (e.kind()) {
    case ErrorKind::Locked:
        return DbError(ErrorKind::Locked,
                       QStringLiteral("The record is being changed by another user. Try again in a moment."), e.nativeCode());
    case ErrorKind::UniqueViolation:
        return DbError(ErrorKind::UniqueViolation,
                       QStringLiteral("The record cannot be saved: its key is already in use."), e.nativeCode());
    default:
        return e;
    }
}

// Result columns that are no plain column: an aggregate or COALESCE over one
// column takes that column's type. Read from the select list of the
// statement's first SELECT and the tables of its FROM clause.
class SelectShape {
public:
    explicit SelectShape(const QString &sql) { parse(sql); }
    // The column that the result column's expression wraps; empty when it is
    // no such expression or the select list is not understood.
    struct Wrapped {
        QString qualifier;  // table or alias, may be empty
        QString column;     // empty: no such expression
        bool sum = false;   // SUM or TOTAL: whole numbers grow wide
    };
    Wrapped wrapped(int index) const
    {
        if (index < 0 || index >= items_.size()) return {};
        static const QRegularExpression re(
            QStringLiteral("^(sum|min|max|total|abs|coalesce|ifnull)\\s*\\(\\s*(?:([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*)?"
                           "([A-Za-z_][A-Za-z0-9_]*)\\s*[,)]"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(items_[index]);
        if (!m.hasMatch()) return {};
        const QString fn = m.captured(1).toLower();
        return {m.captured(2), m.captured(3), fn == QLatin1String("sum") || fn == QLatin1String("total")};
    }
    // Tables of the FROM clause, and the table an alias stands for.
    QStringList tables() const { return tables_; }
    QString tableOf(const QString &alias) const { return aliases_.value(alias.toLower()); }

private:
    QStringList items_;
    QStringList tables_;
    QHash<QString, QString> aliases_;

    static bool isKeyword(const QString &w)
    {
        static const QStringList kw{"where", "group", "order", "having", "limit", "union", "join", "inner", "left",
                                    "right", "full", "outer", "cross", "on", "using", "natural", "offset", "window",
                                    "except", "intersect", "for", "as"};
        return kw.contains(w.toLower());
    }

    void parse(const QString &sql)
    {
        // Top-level text only: strings, quoted names and parentheses hide their insides.
        QString flat;
        int depth = 0;
        QChar quote;
        for (const QChar c : sql) {
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                flat += depth == 0 ? QLatin1Char(' ') : QLatin1Char(' ');
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                flat += QLatin1Char(' ');
                continue;
            }
            if (c == QLatin1Char('(')) ++depth;
            flat += depth == 0 ? c : QLatin1Char(' ');
            if (c == QLatin1Char(')') && depth > 0) --depth;
        }
        static const QRegularExpression select(QStringLiteral("\\bselect\\s+(?:distinct\\s+)?"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression from(QStringLiteral("\\bfrom\\b"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression end(QStringLiteral("\\b(where|group|order|having|limit|union|except|intersect|window|offset)\\b|;"),
                                            QRegularExpression::CaseInsensitiveOption);
        const auto s = select.match(flat);
        if (!s.hasMatch()) return;
        const auto f = from.match(flat, s.capturedEnd());
        const qsizetype listEnd = f.hasMatch() ? f.capturedStart() : flat.size();
        // Items: split the original text at the top-level commas.
        qsizetype start = s.capturedEnd();
        for (qsizetype i = start; i <= listEnd; ++i) {
            if (i == listEnd || flat.at(i) == QLatin1Char(',')) {
                items_ << sql.mid(start, i - start).trimmed();
                start = i + 1;
            }
        }
        if (!f.hasMatch()) return;
        const auto e = end.match(flat, f.capturedEnd());
        const QString fromText = flat.mid(f.capturedEnd(), (e.hasMatch() ? e.capturedStart() : flat.size()) - f.capturedEnd());
        static const QRegularExpression ref(
            QStringLiteral("(?:^|,|\\bjoin\\b)\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
            QRegularExpression::CaseInsensitiveOption);
        for (auto it = ref.globalMatch(fromText); it.hasNext();) {
            const auto m = it.next();
            const QString table = m.captured(1);
            if (isKeyword(table)) continue;
            tables_ << table;
            aliases_.insert(table.toLower(), table);
            if (!m.captured(2).isEmpty() && !isKeyword(m.captured(2))) aliases_.insert(m.captured(2).toLower(), table);
        }
    }
};

}  // namespace

DbError postRefusal(const DbError &error)
{
    return refusal(error);
}

QueryDataset::QueryDataset(Db *db, QObject *parent) : Dataset(parent), db_(db) {}

QueryDataset::QueryDataset(Db *db, const QString &name, QObject *parent) : Dataset(parent), db_(db)
{
    setObjectName(name);
}

Db &QueryDataset::database() const
{
    if (!db_) throw DbError(ErrorKind::Connection, QStringLiteral("%1: no database connection").arg(objectName()));
    return *db_;
}

void QueryDataset::setSql(const QString &sql)
{
    if (active()) close();
    sql_ = sql;
}

void QueryDataset::setParam(const QString &name, const QVariant &value)
{
    for (auto it = params_.begin(); it != params_.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    params_.insert(name, value);
}

QVariant QueryDataset::param(const QString &name) const
{
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return QVariant();
}

QStringList QueryDataset::paramNames() const
{
    QStringList names;
    bool inSingle = false, inDouble = false;
    for (qsizetype i = 0; i < sql_.size(); ++i) {
        const QChar c = sql_.at(i);
        if (c == QLatin1Char('\'') && !inDouble) inSingle = !inSingle;
        else if (c == QLatin1Char('"') && !inSingle) inDouble = !inDouble;
        if (inSingle || inDouble || c != QLatin1Char(':')) continue;
        if (i + 1 < sql_.size() && sql_.at(i + 1) == QLatin1Char(':')) {
            ++i;  // a cast ("::text"), not a parameter
            continue;
        }
        if (i > 0 && sql_.at(i - 1) == QLatin1Char(':')) continue;
        qsizetype j = i + 1;
        while (j < sql_.size() && (sql_.at(j).isLetterOrNumber() || sql_.at(j) == QLatin1Char('_'))) ++j;
        if (j > i + 1) {
            const QString n = sql_.mid(i + 1, j - i - 1);
            if (!names.contains(n, Qt::CaseInsensitive)) names << n;
        }
        i = j - 1;
    }
    return names;
}

Params QueryDataset::boundParams() const
{
    Params out;
    Dataset *master = master_ && master_->dataset() && master_->dataset()->active() ? master_->dataset() : nullptr;
    for (const QString &n : paramNames()) {
        bool found = false;
        for (auto it = params_.cbegin(); it != params_.cend(); ++it) {
            if (it.key().compare(n, Qt::CaseInsensitive) == 0) {
                out.insert(n, it.value());
                found = true;
                break;
            }
        }
        if (found) continue;
        if (master_) {
            QVariant v;
            if (master)
                if (Field *f = master->findField(n)) v = f->value();
            out.insert(n, v);
            continue;
        }
        out.insert(n, QVariant());
    }
    return out;
}

QString QueryDataset::detectTable() const
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s+.+?\\s+from\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?\\s*(?:\\s(?:as\\s+)?[A-Za-z_][A-Za-z0-9_]*\\s*)?(where\\b.*|order\\b.*|group\\b.*|limit\\b.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql_);
    if (!m.hasMatch()) return {};
    const QString candidate = m.captured(1);
    static const QRegularExpression joins(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption);
    if (joins.match(sql_).hasMatch()) return {};
    const QString lc = candidate.toLower();
    if (lc == QLatin1String("where") || lc == QLatin1String("order") || lc == QLatin1String("group")) return {};
    return db_ && db_->tableExists(candidate) ? candidate : QString();
}

void QueryDataset::refuseReadOnly() const
{
    // A dataset without statement text keeps its rows in memory.
    if (!sql_.isEmpty())
        throw DbError(ErrorKind::Other, QStringLiteral("%1: cannot modify a read-only dataset").arg(objectName()));
}

QString QueryDataset::liveTable() const
{
    if (!updateTable_.isEmpty()) return updateTable_;
    return requestLive_ ? detectTable() : QString();
}

void QueryDataset::setUpdateTable(const QString &table)
{
    updateTable_ = table.isEmpty() ? QString() : database().checkTable(table);
    plan_ = {};
}

QStringList QueryDataset::readTables() const
{
    QStringList tables;
    if (!db_) return tables;
    static const QRegularExpression named(QStringLiteral("\\b(?:from|join)\\s+\"?([A-Za-z_][A-Za-z0-9_]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = named.globalMatch(sql_); it.hasNext();) {
        const QString t = it.next().captured(1).toLower();
        if (!tables.contains(t) && db_->tableExists(t)) tables << t;
    }
    const QString live = liveTable().toLower();
    if (!live.isEmpty() && !tables.contains(live)) tables << live;
    return tables;
}

// Starts (or renews) watching the tables read; their generations are taken
// before the rows are read, so a change that lands meanwhile is read again.
void QueryDataset::watch()
{
    ChangeNotices *n = database().notices();
    if (n != notices_) unwatch();
    if (!n) return;
    if (!notices_) {
        notices_ = n;
        watched_ = shape().readTables;
        noticeLink_ = connect(n, &ChangeNotices::tableChanged, this, [this](const QString &table) {
            if (!writing_ && watched_.contains(table)) noticed();
        });
    }
    n->poll();
    seen_ = n->generation(watched_);
}

void QueryDataset::unwatch()
{
    disconnect(noticeLink_);
    notices_ = nullptr;
    watched_.clear();
    seen_ = 0;
}

void QueryDataset::doClose()
{
    unwatch();
}

bool QueryDataset::rowsStale(bool onlyAfterIdle)
{
    if (!notices_) return false;
    notices_->poll(onlyAfterIdle);
    return notices_->generation(watched_) != seen_;
}

// Statements of the dataset's own: they change what the dataset holds, which
// stays current unless it was stale before. No notice of them makes it stale.
class QueryDataset::OwnWrite {
public:
    explicit OwnWrite(QueryDataset &ds) : ds_(ds), current_(ds.notices_ && ds.notices_->generation(ds.watched_) == ds.seen_)
    {
        ds_.writing_ = true;
    }
    ~OwnWrite() { ds_.writing_ = false; }
    OwnWrite(const OwnWrite &) = delete;
    OwnWrite &operator=(const OwnWrite &) = delete;
    // The statements are done (committed): the rows held are what is stored.
    void done()
    {
        if (current_ && ds_.notices_) ds_.seen_ = ds_.notices_->generation(ds_.watched_);
    }

private:
    QueryDataset &ds_;
    bool current_;
};

QSqlQuery QueryDataset::write(const QString &sql, const Params &params)
{
    OwnWrite own(*this);
    QSqlQuery q = database().execPrepared(sql, params);
    own.done();
    return q;
}

QList<int> QueryDataset::keyFields() const
{
    if (keyTable_.isEmpty() || !db_) return {};
    return const_cast<QueryDataset *>(this)->writePlan().rowKeys;
}

const QueryDataset::Shape &QueryDataset::shape()
{
    Db &db = database();
    if (shape_.db == &db && shape_.epoch == db.catalogueEpoch() && shape_.sql == sql_ && shape_.updateTable == updateTable_
        && shape_.requestLive == requestLive_ && shape_.connection == db.connectionName())
        return shape_;
    Shape s;
    s.db = &db;
    s.connection = db.connectionName();
    s.epoch = db.catalogueEpoch();
    s.sql = sql_;
    s.updateTable = updateTable_;
    s.requestLive = requestLive_;
    s.live = liveTable();
    s.keyTable = s.live.isEmpty() ? detectTable() : s.live;
    s.readTables = readTables();
    shape_ = std::move(s);
    return shape_;
}

const QueryDataset::WritePlan &QueryDataset::writePlan()
{
    if (plan_.built) return plan_;
    Db &db = database();
    WritePlan w;
    w.built = true;
    w.columns.resize(fieldCount());
    const QString live = shape().live;
    if (!live.isEmpty()) {
        const TableInfo &t = db.table(live);
        w.table = t.name;
        w.quotedTable = quotedName(t.name);
        for (Field *f : fields())
            if (f->isData())
                if (const ColumnInfo *c = t.column(f->name())) w.columns[f->index()] = quotedName(c->name);
        const QStringList keys = t.keyColumns();
        if (keys.isEmpty()) w.keyProblem = QStringLiteral("Table %1 has no key; its rows cannot be changed").arg(t.name);
        for (const QString &k : keys) {
            const Field *f = findField(k);
            if (!f || !f->isData()) {
                w.keyProblem = QStringLiteral("%1: the key column %2 of table %3 is not in the query").arg(objectName(), k, t.name);
                break;
            }
            w.keys << f->index();
            w.quotedKeys << quotedName(k);
        }
        if (const QString key = t.autoKeyColumn(); !key.isEmpty()) {
            w.quotedAutoKey = quotedName(key);
            if (const Field *f = findField(key)) w.autoKeyField = f->index();
        }
    }
    if (!keyTable_.isEmpty() && db.tableExists(keyTable_)) {
        for (const QString &k : db.table(keyTable_).keyColumns()) {
            const Field *f = findField(k);
            if (!f || !f->isData()) {
                w.rowKeys.clear();
                break;
            }
            w.rowKeys << f->index();
        }
    }
    plan_ = std::move(w);
    return plan_;
}

Dataset::StoredRow QueryDataset::doReadRow(const Row &row)
{
    StoredRow stored;
    const WritePlan &plan = writePlan();
    if (plan.table.isEmpty()) return stored;
    Db &db = database();
    QString where;
    Params p;
    if (!plan.keyProblem.isEmpty()) return stored;  // no key: the row cannot be found again
    whereKey(row, where, p, plan);
    QStringList cols;
    QList<int> at;
    for (int i = 0; i < plan.columns.size(); ++i) {
        if (plan.columns[i].isEmpty()) continue;
        cols << plan.columns[i];
        at << i;
    }
    if (cols.isEmpty()) return stored;
    QSqlQuery q = db.execPrepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QLatin1String(", ")), plan.quotedTable, where), p);
    stored.read = true;
    if (q.next()) {
        stored.exists = true;
        stored.values.resize(fieldCount());
        stored.have.resize(fieldCount());
        for (int j = 0; j < at.size(); ++j) {
            stored.values[at[j]] = field(at[j]).fromDb(q.value(j));
            stored.have[at[j]] = true;
        }
    }
    q.finish();
    return stored;
}

void QueryDataset::doOpen()
{
    Db &db = database();
    const Params p = boundParams();
    const QString live = shape().live;
    const TableInfo *info = live.isEmpty() ? nullptr : &db.table(live);
    // Rows are known again after a refresh by the key of the table they come from.
    keyTable_ = shape().keyTable;
    plan_ = {};
    watch();
    // Prepared once for the connection: a window opens the same statements again and again.
    QSqlQuery q = db.execPrepared(sql_, p);
    const bool known = shape_.hasDefs && resultNamesAre(q, shape_.columnNames);
    if (!known) {
        shape_.defs = columnDefs(db, q, info);
        shape_.columnNames = resultNames(q);
        shape_.hasDefs = true;
    }
    const int columns = int(shape_.columnNames.size());
    // The same columns onto the same fields as at the last read: mapped already.
    if (!known || !columnsMapped()) defineColumns(shape_.defs);
    // A generated key is the database's to set.
    if (info)
        if (const QString key = info->autoKeyColumn(); !key.isEmpty())
            if (Field *f = findField(key)) f->readOnly = true;
    while (q.next()) addColumnRowFrom(columns, [&q](int c) { return q.value(c); });
    q.finish();
    if (master_) {
        lastMasterValues_.clear();
        for (auto it = p.cbegin(); it != p.cend(); ++it) lastMasterValues_.insert(it.key().toLower(), it.value());
    }
}

// The fields' definitions for the columns of a result just executed.
std::vector<FieldDef> QueryDataset::columnDefs(Db &db, QSqlQuery &q, const TableInfo *info)
{
    const QStringList names = resultNames(q);
    // Every column takes the type of the column it was read from, whatever the
    // statement's shape; an aggregate over one column takes that column's.
    const std::vector<const ColumnInfo *> origins = db.resultColumns(q);
    std::unique_ptr<SelectShape> shape;
    std::optional<QSqlRecord> rec;  // the driver's types, for expressions only
    std::vector<FieldDef> defs;
    for (int i = 0; i < names.size(); ++i) {
        FieldDef d;
        d.name = names.at(i);
        const ColumnInfo *c = origins[size_t(i)];
        if (!c && info) c = info->column(d.name);
        if (!c) {
            if (!shape) shape = std::make_unique<SelectShape>(sql_);
            const SelectShape::Wrapped w = shape->wrapped(i);
            if (!w.column.isEmpty()) {
                const QStringList candidates = w.qualifier.isEmpty() ? shape->tables() : QStringList{shape->tableOf(w.qualifier)};
                for (const QString &t : candidates) {
                    if (t.isEmpty() || !db.tableExists(t)) continue;
                    if (const ColumnInfo *found = db.table(t).column(w.column)) {
                        c = found;
                        break;
                    }
                }
            }
            if (c && w.sum && c->type == ColType::Integer) {
                d.type = ColType::BigInt;
                defs.push_back(d);
                continue;
            }
        }
        if (c) {
            d.type = c->type;
            d.size = c->width;
            if (c->spelling.compare(d.name, Qt::CaseInsensitive) == 0) d.spelling = c->spelling;
        } else {
            if (!rec) rec = q.record();
            d.type = typeFromMeta(rec->field(i).metaType());
            d.size = 0;
        }
        defs.push_back(d);
    }
    return defs;
}

int QueryDataset::execSql()
{
    if (active()) close();
    // A row statement is kept prepared: programs run the same ones again and again.
    static const QRegularExpression row(QStringLiteral("^\\s*(insert|update|delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    Db &db = database();
    QSqlQuery q = row.match(sql_).hasMatch() ? db.execPrepared(sql_, boundParams()) : db.exec(sql_, boundParams());
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

void QueryDataset::setMasterSource(DataSource *master)
{
    if (master_) disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    if (master_) {
        connect(master_, &DataSource::currentChanged, this, &QueryDataset::masterMoved);
        connect(master_, &DataSource::dataChanged, this, &QueryDataset::masterMoved);
    }
}

void QueryDataset::masterMoved()
{
    if (!active() || !master_) return;
    const Params p = boundParams();
    Params lower;
    for (auto it = p.cbegin(); it != p.cend(); ++it) lower.insert(it.key().toLower(), it.value());
    bool same = lower.size() == lastMasterValues_.size();
    for (auto it = lower.cbegin(); same && it != lower.cend(); ++it)
        same = sameValue(it.value(), lastMasterValues_.value(it.key()));
    if (same) return;
    requery();
}

void QueryDataset::whereKey(const Row &row, QString &where, Params &p, const WritePlan &plan) const
{
    if (!plan.keyProblem.isEmpty()) throw DbError(ErrorKind::Other, plan.keyProblem);
    int n = 0;
    for (int i = 0; i < plan.keys.size(); ++i) {
        const QVariant v = row.orig.value(plan.keys[i]);
        if (!where.isEmpty()) where += QLatin1String(" AND ");
        if (v.isNull()) {
            where += plan.quotedKeys[i] + QLatin1String(" IS NULL");
        } else {
            const QString pn = paramName(u'k', n++);
            where += plan.quotedKeys[i] + QLatin1String(" = :") + pn;
            p.insert(pn, v);
        }
    }
}

void QueryDataset::doInsert(Row &row)
{
    const WritePlan &plan = writePlan();
    if (plan.table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    QStringList cols, vals;
    Params p;
    int n = 0;
    for (int i = 0; i < plan.columns.size(); ++i) {
        if (plan.columns[i].isEmpty()) continue;
        const QVariant v = row.values.value(i);
        if (!v.isValid() || v.isNull()) continue;
        const QString pn = QStringLiteral("v%1").arg(n++);
        cols << plan.columns[i];
        vals << QLatin1Char(':') + pn;
        p.insert(pn, v);
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(plan.quotedTable)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(plan.quotedTable, cols.join(QLatin1String(", ")), vals.join(QLatin1String(", ")));
    if (!plan.quotedAutoKey.isEmpty()) sql += QLatin1String(" RETURNING ") + plan.quotedAutoKey;
    QSqlQuery q;
    try {
        q = write(sql, p);
    } catch (const DbError &e) {
        throw refusal(e);
    }
    if (!plan.quotedAutoKey.isEmpty() && q.next() && plan.autoKeyField >= 0)
        row.values[plan.autoKeyField] = field(plan.autoKeyField).fromDb(q.value(0));
    q.finish();
}

void QueryDataset::doUpdate(Row &row)
{
    const WritePlan &plan = writePlan();
    if (plan.table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    Db &db = database();
    QList<int> changed;
    for (int i = 0; i < plan.columns.size(); ++i)
        if (!plan.columns[i].isEmpty() && !sameValue(row.values.value(i), row.orig.value(i))) changed << i;
    if (changed.isEmpty()) return;
    QString where;
    Params keyParams;
    whereKey(row, where, keyParams, plan);
    Params setParams = keyParams;
    for (int n = 0; n < changed.size(); ++n) setParams.insert(paramName(u's', n), row.values.value(changed[n]));
    Params guardedParams = setParams;
    for (int n = 0; n < changed.size(); ++n) guardedParams.insert(paramName(u'o', n), row.orig.value(changed[n]));
    if (updateAsRead(db, plan, changed, row, where, guardedParams)) return;
    // Optimistic check: each changed column still holds what this program
    // read. The row is locked and read again, and the values are compared as
    // they were read (the same conversion of the same stored form), so every
    // type takes part, and a text stored in another encoding compares equal to
    // itself; an UPDATE that bound what was read would not find it.
    QStringList checked;
    for (int i : changed) checked << plan.columns[i];
    try {
        OwnWrite own(*this);
        Transaction tx(db, Transaction::Mode::Immediate);
        QSqlQuery cur = db.execPrepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                    .arg(checked.join(QLatin1String(", ")), plan.quotedTable, where,
                                         db.isPostgres() ? QStringLiteral(" FOR UPDATE") : QString()),
                                keyParams);
        const bool found = cur.next();
        bool same = found, holdsNew = found;
        for (int n = 0; found && n < changed.size(); ++n) {
            const QVariant stored = field(changed[n]).fromDb(cur.value(n));
            same = same && storedSame(stored, row.orig.value(changed[n]));
            holdsNew = holdsNew && storedSame(stored, row.values.value(changed[n]));
        }
        cur.finish();
        // The row holds what this post writes already (its first run, written
        // before the connection was lost): done, nothing to write.
        if (holdsNew) {
            tx.commit();
            own.done();
            return;
        }
        if (!same)
            throw DbError(ErrorKind::Changed,
                          QStringLiteral("The record was changed or deleted by another user. Refresh it and make the change again."));
        QSqlQuery q = db.execPrepared(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(plan.quotedTable, setList(plan.columns, changed), where),
                                      setParams);
        q.finish();
        tx.commit();
        own.done();
    } catch (const DbError &e) {
        throw refusal(e);
    }
}

// The common post: one UPDATE of the row found by its key and by the values
// read in the changed columns (null matching null). True when it wrote the
// row; false when it found none (changed, deleted, or a value the database
// does not see equal to the one bound), and then nothing was written and the
// row is read again and compared as read. The statement's text is made once
// per shape (the changed columns, the keys that are null).
bool QueryDataset::updateAsRead(Db &db, const WritePlan &plan, const QList<int> &changed, const Row &row,
                                const QString &where, const Params &params)
{
    QByteArray shape;
    for (int k : plan.keys) shape += row.orig.value(k).isNull() ? 'n' : 'v';
    for (int i : changed) shape += ',' + QByteArray::number(i);
    QString &text = plan.updates[shape];
    if (text.isEmpty()) {
        QString guarded = where;
        const QString same = db.isPostgres() ? QStringLiteral(" IS NOT DISTINCT FROM :") : QStringLiteral(" IS :");
        for (int n = 0; n < changed.size(); ++n)
            guarded += QLatin1String(" AND ") + plan.columns[changed[n]] + same + paramName(u'o', n);
        text = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(plan.quotedTable, setList(plan.columns, changed), guarded);
    }
    try {
        OwnWrite own(*this);
        // One statement (its own transaction unless the caller holds one). Guarded by
        // the values it replaces, it is run again on a connection made anew:
        // a second run after a first that was written finds nothing, and the
        // row is then read again and compared.
        QSqlQuery q = db.execPrepared(text, params, Db::Rerun::Guarded);
        const int written = q.numRowsAffected();
        q.finish();
        if (written <= 0) return false;
        own.done();
        return true;
    } catch (const DbError &e) {
        throw refusal(e);
    }
}

void QueryDataset::doDelete(const Row &row)
{
    const WritePlan &plan = writePlan();
    if (plan.table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    QString where;
    Params p;
    whereKey(row, where, p, plan);
    QSqlQuery q;
    try {
        q = write(QStringLiteral("DELETE FROM %1 WHERE %2").arg(plan.quotedTable, where), p);
    } catch (const DbError &e) {
        throw refusal(e);
    }
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0)
        throw DbError(ErrorKind::Changed, QStringLiteral("The record was deleted by another user."));
}

TableDataset::TableDataset(Db *db, const QString &name, const QString &tableName, QObject *parent)
    : QueryDataset(db, name, parent)
{
    table_ = tableName;
}

void TableDataset::setTableName(const QString &table)
{
    if (active()) close();
    table_ = table;
}

void TableDataset::setIndexFieldNames(const QString &fields)
{
    index_ = fields;
    if (active()) refresh();
}

// Reads the table whole, or its first page (TablePages.cpp).
void TableDataset::doOpen()
{
    if (table_.isEmpty()) {
        QueryDataset::doOpen();
        return;
    }
    moreBefore_ = moreAfter_ = false;
    firstKey_.clear();
    lastKey_.clear();
    readRows({QString()}, false, index_.isEmpty() ? 0 : pageRows_, {}, true);
    takeKeys(0, false);
}

}  // namespace data
