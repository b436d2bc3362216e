// TableDataset's reading: the whole table, or keyset pages in the order's
// index, with the row filter and locate done by the database.
#include "platform/data/QueryDataset.h"
#include "platform/data/ResultNames.h"
#include "platform/data/SchemaScript.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <limits>

namespace data {

namespace {

QString rowValue(const QStringList &columns)
{
    return QLatin1Char('(') + columns.join(QLatin1String(", ")) + QLatin1Char(')');
}

// The bytewise smallest and largest spellings of text in any letter case.
// A result column's position by its name in any case, as QSqlRecord::indexOf finds it; -1 when missing.
int columnIndex(const QStringList &names, const QString &column)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString lowestCase(const QString &text)
{
    QString s;
    for (QChar c : text) s += std::min({c, c.toUpper(), c.toLower()});
    return s;
}

QString highestCase(const QString &text)
{
    QString s;
    for (QChar c : text) s += std::max({c, c.toUpper(), c.toLower()});
    return s;
}

bool sameKey(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const bool an = !a[i].isValid() || a[i].isNull(), bn = !b[i].isValid() || b[i].isNull();
        if (an != bn || (!an && a[i].toString() != b[i].toString())) return false;
    }
    return true;
}

bool isSpelling(QChar c, QChar of)
{
    return c == of || c == of.toUpper() || c == of.toLower();
}

// The bytewise next text after row value s that can start with text in some
// letter case, given that s does not: s kept up to a position, a greater
// spelling of text's character there, the lowest spellings after it. False
// when no spelling comes after s.
bool nextSpelling(const QString &s, const QString &text, QString &next)
{
    const int n = int(text.size());
    int j = 0;
    while (j < n && j < s.size() && isSpelling(s[j], text[j])) ++j;
    if (j == n) return false;
    if (j >= s.size()) {  // s is a shorter text: the spellings of the rest come after it
        next = s.left(j) + lowestCase(text.mid(j));
        return true;
    }
    for (int i = j; i >= 0; --i) {
        bool found = false;
        QChar best;
        for (QChar v : {text[i], text[i].toUpper(), text[i].toLower()})
            if (v > s[i] && (!found || v < best)) {
                best = v;
                found = true;
            }
        if (found) {
            next = s.left(i) + best + lowestCase(text.mid(i + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

void TableDataset::setRowFilter(const RowFilter &filter)
{
    rowFilter_ = filter;
    if (!active()) return;
    checkBrowseMode();
    replaceRows([this] {
        doOpen();
        return 0;
    });
    announceRow();
}

void TableDataset::requeryWith(const RowFilter &filter)
{
    if (active()) checkBrowseMode();
    rowFilter_ = filter;
    requery();
}

void TableDataset::setPageRows(int rows)
{
    if (active()) close();
    pageRows_ = std::max(rows, 0);
}

void TableDataset::setJoin(const QString &other, const QString &key, const QStringList &columns)
{
    if (active()) close();
    joinTable_ = other;
    joinKey_ = key;
    joinColumns_ = columns;
}

QString TableDataset::column(const QString &name) const
{
    const QString quoted = quotedName(name);
    return joinTable_.isEmpty() ? quoted : quotedName(realTable()) + QLatin1Char('.') + quoted;
}

QString TableDataset::realTable() const
{
    return database().checkTable(table_);
}

QStringList TableDataset::orderColumns() const
{
    Db &db = database();
    const QString real = realTable();
    QStringList cols;
    for (const QString &c : index_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) cols << db.checkColumn(real, c.trimmed());
    return cols;
}

// One statement of a read: the row filter, the segment, the order (reversed
// for a backward read) and the limit (0: none).
QString TableDataset::selectSql(const QString &segment, bool backward, int limit, Params &p) const
{
    Db &db = database();
    const QString real = realTable();
    const QStringList order = orderColumns();
    QStringList where;
    int n = 0;
    for (const auto &[field, value] : rowFilter_.equal) {
        const QString col = column(db.checkColumn(real, field));
        if (!value.isValid() || value.isNull()) {
            where << col + QLatin1String(" IS NULL");
            continue;
        }
        const QString name = QStringLiteral("rf%1").arg(n++);
        where << col + QLatin1String(" = :") + name;
        p.insert(name, value);
    }
    if (!order.isEmpty()) {
        if (rowFilter_.low.isValid()) {
            where << column(order.first()) + QLatin1String(" >= :rflow");
            p.insert(QStringLiteral("rflow"), rowFilter_.low);
        }
        if (rowFilter_.high.isValid()) {
            where << column(order.first()) + QLatin1String(" < :rfhigh");
            p.insert(QStringLiteral("rfhigh"), rowFilter_.high);
        }
    }
    for (const QString &condition : rowFilter_.where) where << QLatin1Char('(') + condition + QLatin1Char(')');
    for (auto it = rowFilter_.params.cbegin(); it != rowFilter_.params.cend(); ++it) p.insert(it.key(), it.value());
    if (!segment.isEmpty()) where << segment;
    QString sql = QStringLiteral("SELECT * FROM ") + quotedName(real);
    if (!joinTable_.isEmpty()) {
        const QString other = db.checkTable(joinTable_), table = quotedName(real), joined = quotedName(other);
        QStringList cols{table + QLatin1String(".*")};
        for (const QString &c : joinColumns_) cols << joined + QLatin1Char('.') + quotedName(db.checkColumn(other, c));
        sql = QLatin1String("SELECT ") + cols.join(QLatin1String(", ")) + QLatin1String(" FROM ") + table
              + QLatin1String(" LEFT JOIN ") + joined + QLatin1String(" ON ") + joined + QLatin1Char('.')
              + quotedName(db.checkColumn(other, joinKey_)) + QLatin1String(" = ") + column(db.checkColumn(real, joinKey_));
    }
    if (!where.isEmpty()) sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    if (!order.isEmpty()) {
        QStringList cols;
        for (const QString &c : order) cols << column(c) + (backward ? QLatin1String(" DESC") : QLatin1String(""));
        sql += QLatin1String(" ORDER BY ") + cols.join(QLatin1String(", "));
    }
    if (limit > 0) sql += db.limitClause(limit);
    return sql;
}

// The rows after (backward: before) the row whose order values are key, as
// conditions read in turn. Both engines keep null first fields together: at
// the start on SQLite, at the end on PostgreSQL (and so in a backward read
// the other way round).
QStringList TableDataset::segments(const QVariantList &key, bool backward, bool inclusive, Params &p) const
{
    const QStringList order = orderColumns();
    QStringList quotedCols;
    for (const QString &c : order) quotedCols << column(c);
    const QString op = QLatin1String(backward ? "<" : ">") + QLatin1String(inclusive ? "=" : "");
    for (int i = 0; i < key.size(); ++i) p.insert(QStringLiteral("k%1").arg(i), key[i]);
    QStringList names;
    for (int i = 0; i < key.size(); ++i) names << QStringLiteral(":k%1").arg(i);
    const bool nullsFirst = database().engine() == Engine::SQLite;
    const QString first = quotedCols.first();
    const bool firstNull = key.isEmpty() || !key.first().isValid() || key.first().isNull();
    QStringList segs;
    if (firstNull) {
        if (quotedCols.size() > 1)
            segs << first + QLatin1String(" IS NULL AND ") + rowValue(quotedCols.mid(1)) + QLatin1Char(' ') + op
                        + QLatin1Char(' ') + rowValue(names.mid(1));
        else if (inclusive)
            segs << first + QLatin1String(" IS NULL");
        // Past the null block come the other rows.
        if (nullsFirst != backward) segs << first + QLatin1String(" IS NOT NULL");
    } else {
        segs << rowValue(quotedCols) + QLatin1Char(' ') + op + QLatin1Char(' ') + rowValue(names);
        if (nullsFirst == backward) segs << first + QLatin1String(" IS NULL");
    }
    return segs;
}

// Reads up to limit rows (0: all) of the segments in turn and adds them in the
// order's sequence; a backward read adds the rows found in the order's
// sequence too. Returns the number added; more rows on that side set the
// side's flag. viaOpen: the first statement is the dataset's open, which
// makes the fields and watches the table.
int TableDataset::readRows(const QStringList &segs, bool backward, int limit, const Params &keyParams, bool viaOpen)
{
    const int before = int(rows().size());
    QVector<QVector<QVariant>> found;
    bool more = false;
    for (int s = 0; s < segs.size(); ++s) {
        const int have = int(rows().size()) - before + int(found.size());
        const int want = limit > 0 ? limit + 1 - have : 0;
        if (limit > 0 && want <= 0) break;
        Params p = keyParams;
        const QString sql = selectSql(segs[s], backward, want, p);
        if (viaOpen && s == 0) {
            Q_ASSERT(!backward);
            setSqlText(sql);
            clearParams();
            for (auto it = p.cbegin(); it != p.cend(); ++it) setParam(it.key(), it.value());
            setUpdateTable(realTable());
            QueryDataset::doOpen();
            continue;
        }
        QSqlQuery q = database().exec(sql, p);
        const int columns = int(resultNames(q).size());
        while (q.next()) {
            QVector<QVariant> vals(columns);
            for (int i = 0; i < columns; ++i) vals[i] = q.value(i);
            found.push_back(std::move(vals));
        }
        q.finish();
    }
    int total = int(rows().size()) - before + int(found.size());
    if (limit > 0 && total > limit) {
        more = true;
        if (!found.isEmpty()) found.removeLast();
        else rows().pop_back();
        --total;
    }
    if (backward) std::reverse(found.begin(), found.end());
    for (const auto &vals : found) addColumnRow(vals);
    if (backward) moreBefore_ = more;
    else moreAfter_ = more;
    return total;
}

QVariantList TableDataset::keyOf(int rowIndex) const
{
    return keyOf(rowIndex, orderFields());
}

std::vector<const Field *> TableDataset::orderFields() const
{
    std::vector<const Field *> fields;
    for (const QString &c : orderColumns()) fields.push_back(findField(c));
    return fields;
}

QVariantList TableDataset::keyOf(int rowIndex, const std::vector<const Field *> &order) const
{
    QVariantList key;
    const Row &row = const_cast<TableDataset *>(this)->rows()[size_t(rowIndex)];
    Db &db = database();
    for (const Field *f : order) key << (f ? db.bindable(row.orig.value(f->index())) : QVariant());
    return key;
}

// The keys of the rows held after rows were added from index from.
void TableDataset::takeKeys(int from, bool before)
{
    const int n = int(rows().size());
    if (n == from) return;
    if (before || firstKey_.isEmpty()) firstKey_ = keyOf(from);
    if (!before || lastKey_.isEmpty()) lastKey_ = keyOf(n - 1);
}

void TableDataset::doRefresh()
{
    // A window that starts at the first row reads from the start again;
    // otherwise from its first row, as many rows as it held.
    if (table_.isEmpty()) {
        doOpen();
        return;
    }
    if (pageRows_ == 0 || index_.isEmpty() || !moreBefore_ || firstKey_.isEmpty()) {
        doOpen();
        takeKeys(0, false);
        return;
    }
    const QVariantList from = firstKey_;
    firstKey_.clear();
    lastKey_.clear();
    Params p;
    const QStringList segs = segments(from, false, true, p);
    readRows(segs, false, pageRows_, p, true);
    takeKeys(0, false);
}

bool TableDataset::hasMore(Side side) const
{
    if (pageRows_ == 0 || index_.isEmpty()) return false;
    return side == Side::Before ? moreBefore_ : moreAfter_;
}

void TableDataset::doFetch(Side side)
{
    const bool backward = side == Side::Before;
    const QVariantList &from = backward ? firstKey_ : lastKey_;
    if (from.isEmpty()) return;
    Params p;
    const QStringList segs = segments(from, backward, false, p);
    const int before = int(rows().size());
    readRows(segs, backward, pageRows_, p, false);
    if (int(rows().size()) == before) return;
    if (backward) firstKey_ = keyOf(before);
    else lastKey_ = keyOf(int(rows().size()) - 1);
}

void TableDataset::doEnd(Side side)
{
    if (side == Side::Before) {
        replaceRows([this] {
            doOpen();
            return 0;
        });
        return;
    }
    replaceRows([this] {
        moreBefore_ = moreAfter_ = false;
        readRows({QString()}, true, pageRows_, {}, false);
        firstKey_.clear();
        lastKey_.clear();
        takeKeys(0, false);
        return std::numeric_limits<int>::max();
    });
}

// Holds the rows around the row whose order values are key: half a page
// before it, a page from it on; it becomes the current row.
void TableDataset::readFrom(const QVariantList &key)
{
    // A row held already (typing on in the search): the window stays and is
    // not read again.
    if (!filtered()) {
        const std::vector<const Field *> order = orderFields();
        for (int i = 0; i < int(rows().size()); ++i) {
            if (!sameKey(keyOf(i, order), key)) continue;
            std::vector<QVector<QVariant>> held;
            held.reserve(rows().size());
            for (const Row &r : rows()) held.push_back(r.orig);
            replaceRows([&] {
                for (const auto &values : held) addRow(values);
                return i;
            });
            return;
        }
    }
    replaceRows([&] {
        moreBefore_ = moreAfter_ = false;
        Params pb;
        const QStringList back = segments(key, true, false, pb);
        const int before = readRows(back, true, std::max(pageRows_ / 2, 1), pb, false);
        Params pa;
        const QStringList ahead = segments(key, false, true, pa);
        readRows(ahead, false, pageRows_, pa, false);
        firstKey_.clear();
        lastKey_.clear();
        takeKeys(0, false);
        return before;
    });
}

int TableDataset::doSeek(const QStringList &fields, const QVariantList &values, LocateOptions opts)
{
    if (pageRows_ == 0 || index_.isEmpty() || !active()) return -1;
    Db &db = database();
    const QString real = realTable();
    const QStringList order = orderColumns();
    if (order.isEmpty()) return -1;
    // The first row whose first order field starts with text in any letter
    // case: index seeks that skip from one spelling to the next, so the rows
    // between spellings are never read. -1 when the spellings do not settle
    // (the database then compares each row of the range).
    auto seekAnyCase = [&](const QString &text) -> int {
        const QString col = column(order.first());
        const QString folded = foldCase(text);
        const QString high = highestCase(text) + QChar(0xFFFF);
        QString low = lowestCase(text);
        for (int step = 0; step < 4 * int(text.size()) + 16; ++step) {
            Params p{{QStringLiteral("slo"), low}, {QStringLiteral("shi"), high}};
            const QString sql = selectSql(col + QLatin1String(" >= :slo AND ") + col + QLatin1String(" <= :shi"), false, 1, p);
            QSqlQuery q = db.exec(sql, p);
            if (!q.next()) return 0;
            const QStringList names = resultNames(q);
            const QString value = q.value(columnIndex(names, order.first())).toString();
            QVariantList key;
            for (const QString &c : order) key << q.value(columnIndex(names, c));
            q.finish();
            if (foldCase(value).startsWith(folded)) {
                readFrom(key);
                return 1;
            }
            QString next;
            if (!nextSpelling(value, text, next)) return foldCase(value.left(text.size())) == folded ? -1 : 0;
            if (next <= low) return -1;
            low = next;
        }
        return -1;
    };
    // The lookup's typed search: the order's first field, any case, partial.
    if (fields.size() == 1 && opts.caseInsensitive && opts.partialKey && values.value(0).isValid()
        && !values.value(0).toString().isEmpty() && db.table(real).column(fields[0])
        && db.checkColumn(real, fields[0]).compare(order.first(), Qt::CaseInsensitive) == 0) {
        const Field *f = findField(fields[0]);
        if (f && f->isData() && (f->type() == ColType::Text || f->type() == ColType::Memo))
            if (const int found = seekAnyCase(values[0].toString()); found >= 0) return found;
    }
    QStringList match;
    Params p;
    for (int i = 0; i < fields.size(); ++i) {
        const Field *f = findField(fields[i]);
        if (!f || !f->isData() || !db.table(real).column(fields[i])) return -1;  // not a column: the rows held
        const QString colName = db.checkColumn(real, fields[i]);
        const QString col = column(colName);
        const QString name = QStringLiteral("m%1").arg(i);
        const QVariant v = values.value(i);
        const bool text = f->type() == ColType::Text || f->type() == ColType::Memo;
        if (!v.isValid() || v.isNull() || (text && v.toString().isEmpty())) {
            match << (text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col) : col + QLatin1String(" IS NULL"));
            continue;
        }
        if (!text) {
            match << col + QLatin1String(" = :") + name;
            p.insert(name, db.bindable(v));
            continue;
        }
        const QString s = v.toString();
        // The first field of the order: a range of the index holds every
        // spelling that can match.
        if (colName.compare(order.first(), Qt::CaseInsensitive) == 0 && (opts.partialKey || opts.caseInsensitive)) {
            const QString low = opts.caseInsensitive ? lowestCase(s) : s;
            QString high = opts.caseInsensitive ? highestCase(s) : s;
            if (opts.partialKey) high += QChar(0xFFFF);
            match << col + QStringLiteral(" >= :%1lo AND ").arg(name) + col + QStringLiteral(" <= :%1hi").arg(name);
            p.insert(name + QLatin1String("lo"), low);
            p.insert(name + QLatin1String("hi"), high);
        }
        QString have = col;
        if (opts.partialKey) have = QStringLiteral("substr(%1, 1, %2)").arg(col).arg(s.size());
        if (opts.caseInsensitive) {
            match << db.lowerExpr(have) + QLatin1String(" = :") + name;
            p.insert(name, foldCase(s));
        } else {
            match << have + QLatin1String(" = :") + name;
            p.insert(name, s);
        }
    }
    QString sql = selectSql(match.join(QLatin1String(" AND ")), false, 1, p);
    QSqlQuery q = db.exec(sql, p);
    if (!q.next()) return 0;
    const QStringList names = resultNames(q);
    QVariantList key;
    for (const QString &c : order) key << q.value(columnIndex(names, c));
    q.finish();
    readFrom(key);
    return 1;
}

}  // namespace data
