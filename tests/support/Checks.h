#pragma once
// What the checks read back: a count from the database, the messages a
// scripted operator was shown, the engine's plan of a statement, and the
// steps of a plan as it ran.
#include "platform/data/Db.h"
#include "platform/ui/ScriptedSeam.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <functional>

namespace testsupport {

// The number the statement selects (a COUNT(*)), with its bound values.
inline int count(data::Db &db, const QString &sql, const data::Params &params = {})
{
    return db.scalar(sql, params).toInt();
}

// The messages shown, in order (not the modal windows).
inline QStringList messages(const ui::ScriptedSeam &seam)
{
    QStringList out;
    for (const auto &shown : seam.shown())
        if (shown.kind == ui::ScriptedSeam::Kind::Message) out << shown.text;
    return out;
}

// The statement with its values written in, each quoted by the driver
// (PostgreSQL explains no prepared statement).
inline QString valuesWrittenIn(data::Db &db, QString sql, const data::Params &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QSqlField field(it.key(), it.value().metaType());
        field.setValue(db.bindable(it.value()));
        sql.replace(QLatin1Char(':') + it.key(), db.qdb().driver()->formatValue(field));
    }
    return sql;
}

// The engine's plan of a statement with its values, a line per step
// (PostgreSQL: EXPLAIN with the values written in, as it explains no prepared
// statement; SQLite: EXPLAIN QUERY PLAN). Sequential scans are off on
// PostgreSQL meanwhile: test tables are tiny, and the plan shown is the one an
// index makes possible.
inline QString queryPlan(data::Db &db, QString sql, const data::Params &params)
{
    data::Params bound;
    if (db.isPostgres()) sql = valuesWrittenIn(db, sql, params);
    else bound = params;
    if (db.isPostgres()) db.exec(QStringLiteral("SET enable_seqscan = off"));
    QSqlQuery q = db.exec((db.isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, bound);
    QStringList lines;
    while (q.next()) lines << q.value(db.isPostgres() ? 0 : q.record().count() - 1).toString();
    if (db.isPostgres()) db.exec(QStringLiteral("SET enable_seqscan = on"));
    return lines.join(QLatin1Char('\n'));
}

// The steps of PostgreSQL's plan of a statement as it ran (EXPLAIN ANALYZE,
// in a transaction rolled back), with its values written in: each step's
// kind, index, runs (loops) and the rows it made or filtered out in all its runs.
struct PlanStep {
    QString kind, index;
    qint64 loops = 0, rows = 0;
};
inline QList<PlanStep> planRun(data::Db &db, const QString &sql, const data::Params &params)
{
    data::Transaction tx(db);
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN (ANALYZE, FORMAT JSON) ") + valuesWrittenIn(db, sql, params));
    QList<PlanStep> steps;
    if (!q.next()) return steps;
    const QJsonArray plans = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array();
    q.finish();
    const std::function<void(const QJsonObject &)> add = [&](const QJsonObject &step) {
        const auto number = [&step](const char *key) { return step.value(QLatin1String(key)).toDouble(); };
        const qint64 loops = qint64(number("Actual Loops"));
        steps.append({step.value(QStringLiteral("Node Type")).toString(), step.value(QStringLiteral("Index Name")).toString(),
                      loops,
                      loops * qint64(number("Actual Rows") + number("Rows Removed by Filter")
                                     + number("Rows Removed by Join Filter"))});
        for (const QJsonValue &child : step.value(QStringLiteral("Plans")).toArray()) add(child.toObject());
    };
    for (const QJsonValue &plan : plans) add(plan.toObject().value(QStringLiteral("Plan")).toObject());
    return steps;
}

// Why a plan as it ran is not linear in n rows: more than 20 rows worked a
// row, or a step other than a probe of the key index `key` run more than once
// (a scan or a list read again per row); empty when it is linear.
inline QString notLinear(const QList<PlanStep> &steps, qint64 n, const QString &key)
{
    if (steps.isEmpty()) return QStringLiteral("no plan");
    qint64 rows = 0;
    for (const PlanStep &s : steps) {
        rows += s.rows;
        if (s.loops > 1 && !(s.kind.startsWith(QLatin1String("Index")) && s.index == key))
            return QStringLiteral("%1 %2 run %3 times").arg(s.kind, s.index).arg(s.loops);
    }
    return rows > 20 * n ? QStringLiteral("%1 rows worked for %2").arg(rows).arg(n) : QString();
}

// The first of the statements whose plan as it ran is not linear in n rows,
// with the reason; empty when every one is.
inline QString firstNotLinear(data::Db &db, const QStringList &statements, const data::Params &params, qint64 n,
                              const QString &key)
{
    for (const QString &sql : statements) {
        const QString why = notLinear(planRun(db, sql, params), n, key);
        if (!why.isEmpty()) return why + u'\n' + sql.left(160);
    }
    return {};
}

}  // namespace testsupport
