#pragma once
// What the checks read back: a count from the database, the messages a
// scripted operator was shown, the engine's plan of a statement.
#include "platform/data/Db.h"
#include "platform/ui/ScriptedSeam.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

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

// The engine's plan of a statement with its values, a line per step
// (PostgreSQL: EXPLAIN with the values written in, as it explains no prepared
// statement; SQLite: EXPLAIN QUERY PLAN). Sequential scans are off on
// PostgreSQL meanwhile: test tables are tiny, and the plan shown is the one an
// index makes possible.
inline QString queryPlan(data::Db &db, QString sql, const data::Params &params)
{
    data::Params bound;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QVariant v = db.bindable(it.value());
        if (db.isPostgres()) sql.replace(QLatin1Char(':') + it.key(), QLatin1Char('\'') + v.toString() + QLatin1Char('\''));
        else bound.insert(it.key(), v);
    }
    if (db.isPostgres()) db.exec(QStringLiteral("SET enable_seqscan = off"));
    QSqlQuery q = db.exec((db.isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, bound);
    QStringList lines;
    while (q.next()) lines << q.value(db.isPostgres() ? 0 : q.record().count() - 1).toString();
    if (db.isPostgres()) db.exec(QStringLiteral("SET enable_seqscan = on"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace testsupport
