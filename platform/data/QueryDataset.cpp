#include "platform/data/QueryDataset.h"
#include "platform/data/DataSource.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace data {

namespace {

QString quoted(const QString &ident)
{
    QString s = ident;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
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

}  // namespace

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
}

void QueryDataset::doOpen()
{
    Db &db = database();
    const Params p = boundParams();
    // Catalogue look-ups come first: PostgreSQL streams rows one at a time, and
    // another statement on the connection would discard the rest.
    QString typeTable = liveTable();
    if (typeTable.isEmpty()) typeTable = detectTable();
    const TableInfo *info = typeTable.isEmpty() ? nullptr : &db.table(typeTable);
    QSqlQuery q = db.exec(sql_, p);
    const QSqlRecord rec = q.record();
    std::vector<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef d;
        d.name = rec.fieldName(i);
        const ColumnInfo *c = info ? info->column(d.name) : nullptr;
        if (c) {
            d.type = c->type;
            d.size = c->width;
        } else {
            d.type = typeFromMeta(rec.field(i).metaType());
            d.size = 0;
        }
        defs.push_back(d);
    }
    defineColumns(defs);
    // A generated key is the database's to set.
    if (info)
        if (const QString key = info->autoKeyColumn(); !key.isEmpty())
            if (Field *f = findField(key)) f->readOnly = true;
    QVector<QVariant> vals(rec.count());
    while (q.next()) {
        for (int i = 0; i < rec.count(); ++i) vals[i] = q.value(i);
        addColumnRow(vals);
    }
    q.finish();
    if (master_) {
        lastMasterValues_.clear();
        for (auto it = p.cbegin(); it != p.cend(); ++it) lastMasterValues_.insert(it.key().toLower(), it.value());
    }
}

int QueryDataset::execSql()
{
    if (active()) close();
    QSqlQuery q = database().exec(sql_, boundParams());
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
    checkBrowseMode();
    close();
    open();
}

void QueryDataset::whereKey(const Row &row, QString &where, Params &p, const TableInfo &t) const
{
    const QStringList keys = t.keyColumns();
    if (keys.isEmpty())
        throw DbError(ErrorKind::Other, QStringLiteral("Table %1 has no key; its rows cannot be changed").arg(t.name));
    int n = 0;
    for (const QString &k : keys) {
        Field *f = findField(k);
        if (!f || !f->isData())
            throw DbError(ErrorKind::Other,
                          QStringLiteral("%1: the key column %2 of table %3 is not in the query").arg(objectName(), k, t.name));
        const QVariant v = row.orig.value(f->index());
        if (!where.isEmpty()) where += QLatin1String(" AND ");
        if (v.isNull()) {
            where += quoted(k) + QLatin1String(" IS NULL");
        } else {
            const QString pn = QStringLiteral("k%1").arg(n++);
            where += quoted(k) + QLatin1String(" = :") + pn;
            p.insert(pn, v);
        }
    }
}

void QueryDataset::doInsert(Row &row)
{
    const QString table = liveTable();
    if (table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    Db &db = database();
    const TableInfo &t = db.table(table);
    QStringList cols, vals;
    Params p;
    int n = 0;
    for (Field *f : fields()) {
        if (!f->isData()) continue;
        const ColumnInfo *c = t.column(f->name());
        if (!c) continue;
        const QVariant v = row.values.value(f->index());
        if (!v.isValid() || v.isNull()) continue;
        const QString pn = QStringLiteral("v%1").arg(n++);
        cols << quoted(c->name);
        vals << QLatin1Char(':') + pn;
        p.insert(pn, v);
    }
    const QString autoKey = t.autoKeyColumn();
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(t.name))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoted(t.name), cols.join(QLatin1String(", ")), vals.join(QLatin1String(", ")));
    if (!autoKey.isEmpty()) sql += QLatin1String(" RETURNING ") + quoted(autoKey);
    QSqlQuery q = db.exec(sql, p);
    if (!autoKey.isEmpty() && q.next()) {
        if (Field *f = findField(autoKey)) row.values[f->index()] = f->fromDb(q.value(0));
    }
    q.finish();
}

void QueryDataset::doUpdate(Row &row)
{
    const QString table = liveTable();
    if (table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    Db &db = database();
    const TableInfo &t = db.table(table);
    QStringList sets;
    QString where;
    Params p;
    whereKey(row, where, p, t);
    int n = 0;
    for (Field *f : fields()) {
        if (!f->isData()) continue;
        const ColumnInfo *c = t.column(f->name());
        if (!c) continue;
        const QVariant now = row.values.value(f->index()), was = row.orig.value(f->index());
        if (sameValue(now, was)) continue;
        const QString sn = QStringLiteral("s%1").arg(n), on = QStringLiteral("o%1").arg(n);
        ++n;
        sets << quoted(c->name) + QLatin1String(" = :") + sn;
        p.insert(sn, now);
        // Optimistic check: the column still holds what this program read.
        // Time stamps and floats are left out (their stored precision differs).
        if (c->type == ColType::DateTime || c->type == ColType::Float || c->type == ColType::Blob) continue;
        if (was.isNull()) {
            where += QLatin1String(" AND ") + quoted(c->name) + QLatin1String(" IS NULL");
        } else {
            where += QLatin1String(" AND ") + quoted(c->name) + QLatin1String(" = :") + on;
            p.insert(on, was);
        }
    }
    if (sets.isEmpty()) return;
    QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(t.name), sets.join(QLatin1String(", ")), where), p);
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0)
        throw DbError(ErrorKind::Changed,
                      QStringLiteral("The record was changed or deleted by another user. Refresh it and make the change again."));
}

void QueryDataset::doDelete(const Row &row)
{
    const QString table = liveTable();
    if (table.isEmpty()) {
        refuseReadOnly();
        return;
    }
    Db &db = database();
    const TableInfo &t = db.table(table);
    QString where;
    Params p;
    whereKey(row, where, p, t);
    QSqlQuery q = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(t.name), where), p);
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

void TableDataset::doOpen()
{
    Db &db = database();
    const QString real = db.checkTable(table_);
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(real);
    const QStringList order = index_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!order.isEmpty()) {
        QStringList cols;
        for (const QString &c : order) cols << quoted(db.checkColumn(real, c.trimmed()));
        sql += QLatin1String(" ORDER BY ") + cols.join(QLatin1String(", "));
    }
    setSqlText(sql);
    setUpdateTable(real);
    QueryDataset::doOpen();
}

}  // namespace data
