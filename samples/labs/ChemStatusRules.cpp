/*
 * Turns the window's choices into statements for reports_.q2_ and q3_. Columns() reads the
 * catalogue of q3_'s connection and drops audit and generated key columns. BuildQuery checks each
 * chosen name against that list and builds the select list over a fixed three-table join.
 * BuildLabRows adds the test, status and date conditions, records the statement in lastQuery_ and
 * reopens q3_. BuildTestList reopens q2_ on its own, and the defaults methods pass lists through
 * appl_'s list settings.
 */
#include "samples/labs/ChemStatusRules.h"

#include "core/dmXAppl.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"
#include "samples/labs/dmCombinedReports.h"

#include <QHash>

namespace {

// Every catalogue lookup goes through q3_'s connection; without one, a Connection DbError is
// thrown instead of dereferencing null.
data::Db &connectionOf(const data::QueryDataset &q)
{
    if (!q.db()) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Not connected to the database"));
    return *q.db();
}

}  // namespace

const QList<TChemStatusRules::Table> &TChemStatusRules::tables()
{
    // The order fixes each table's index in a Choice; the aliases c, l and m must match the FROM
    // clause that BuildQuery writes.
    static const QList<Table> all{
        {QStringLiteral("LabsChem"), QStringLiteral("CheckListBox_Chem"), QStringLiteral("c")},
        {QStringLiteral("Labs"), QStringLiteral("CheckListBox_Labs"), QStringLiteral("l")},
        {QStringLiteral("Customer"), QStringLiteral("CheckListBox_Customer"), QStringLiteral("m")},
    };
    return all;
}

TChemStatusRules::TChemStatusRules(TdmCombinedReports &reports, TdmXAppl &appl) : reports_(reports), appl_(appl) {}

QStringList TChemStatusRules::Columns(const QString &table) const
{
    const data::TableInfo &info = connectionOf(*reports_.q3_).table(table);
    // For Labs, any column whose name starts with LabsZ, in any case, is left out, as is the auto
    // key.
    const QString audit = table + QLatin1Char('Z');
    QStringList names;
    for (const data::ColumnInfo &c : info.columns) {
        if (c.autoKey || c.name.startsWith(audit, Qt::CaseInsensitive)) continue;
        // The catalogue spelling is offered when present, otherwise the stored name.
        names << (c.spelling.isEmpty() ? c.name : c.spelling);
    }
    return names;
}

QString TChemStatusRules::BuildQuery(const Choice &choice) const
{
    data::Db &db = connectionOf(*reports_.q3_);
    QStringList items;
    QHash<QString, int> seen;
    for (qsizetype t = 0; t < tables().size(); ++t) {
        const Table &table = tables().at(t);
        const QStringList offered = Columns(table.table);
        for (const QString &name : choice.value(t)) {
            const data::ColumnInfo *c = db.table(table.table).column(name);
            // A name must both exist in the catalogue and be offered (compared without case), so
            // audit and key columns cannot be selected by name.
            if (!c || !offered.contains(name, Qt::CaseInsensitive))
                throw data::DbError(data::ErrorKind::UnknownName,
                                    QStringLiteral("%1 is not a column of %2 to list").arg(name, table.table));
            const QString shown = c->spelling.isEmpty() ? c->name : c->spelling;
            QString item = table.alias + QLatin1Char('.') + data::quotedName(c->name);
            // Counts each shown name case-insensitively across all tables. Customer_code ticked in
            // both LabsChem and Customer gives c.Customer_code, then m.Customer_code AS
            // Customer_code_1, keeping the result field names unique.
            const int before = seen.value(shown.toLower(), 0);
            seen.insert(shown.toLower(), before + 1);
            if (before > 0) item += QStringLiteral(" AS ") + data::quotedName(shown + QStringLiteral("_%1").arg(before));
            items << item;
        }
    }
    // With nothing ticked the result is empty, which BuildLabRows treats as nothing to open.
    if (items.isEmpty()) return {};
    // Inner joins: a chemistry row without a matching lab or customer row is never listed.
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", "))
           + QStringLiteral(" FROM LabsChem c JOIN Labs l ON c.LabNo = l.LabNo"
                            " JOIN Customer m ON c.Customer_code = m.Customer_code");
}

void TChemStatusRules::BuildTestList(Tests tests, Results results)
{
    data::QueryDataset &q = *reports_.q2_;
    // Closed and its parameters cleared before the new statement, since neither branch binds any.
    q.close();
    q.clearParams();
    // Group ignores results: it lists every distinct testsub code.
    if (tests == Tests::Group) {
        q.setSql(QStringLiteral("SELECT DISTINCT Test_Code FROM testsub WHERE Test_Code IS NOT NULL ORDER BY Test_Code"));
    } else {
        QString where = QStringLiteral("c.Test_code IS NOT NULL");
        if (results == Results::Unreported) where += QStringLiteral(" AND c.Results IS NULL");
        if (results == Results::Reported) where += QStringLiteral(" AND c.Results IS NOT NULL");
        // Analyte codes are the LabsChem codes not found in both Tests and testsub, narrowed by
        // the status; All adds no results condition.
        q.setSql(QStringLiteral("SELECT DISTINCT c.Test_code FROM LabsChem c WHERE %1 AND NOT EXISTS ("
                                "SELECT 1 FROM Tests t JOIN testsub s ON s.Test_Code = t.Test_Code "
                                "WHERE t.Test_Code = c.Test_code) ORDER BY c.Test_code")
                     .arg(where));
    }
    q.open();
}

bool TChemStatusRules::BuildLabRows(const Choice &choice, const QString &testCode, Results results,
                                    const QDate &from, const QDate &to)
{
    const QString select = BuildQuery(choice);
    // Recorded before the empty check, so LastQuery is empty after an empty choice.
    lastQuery_ = select;
    data::QueryDataset &q = *reports_.q3_;
    if (select.isEmpty()) {
        q.close();
        return false;
    }
    // The test code is bound as a parameter, never pasted into the text.
    QString sql = select + QStringLiteral(" WHERE c.Test_code = :TestCode");
    data::Params params{{QStringLiteral("TestCode"), testCode}};
    if (results == Results::Unreported) sql += QStringLiteral(" AND c.Results IS NULL");
    if (results == Results::Reported) sql += QStringLiteral(" AND c.Results IS NOT NULL");
    // Only Reported and All are limited to labs received between the two dates, both days
    // included; Unreported lists every date.
    if (results != Results::Unreported) {
        sql += QStringLiteral(" AND l.Date_received >= :DateFrom AND l.Date_received <= :DateTo");
        params.insert(QStringLiteral("DateFrom"), from);
        params.insert(QStringLiteral("DateTo"), to);
    }
    sql += QStringLiteral(" ORDER BY c.LabNo, c.LabsChemRowID");
    // Closed before setSql and parameters cleared after it, so nothing from the previous statement
    // is left bound when it opens.
    q.close();
    q.setSql(sql);
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();
    return true;
}

QStringList TChemStatusRules::StoredDefaults(const QString &list) const
{
    return appl_.ApplGetListByDescription(list);
}

void TChemStatusRules::SaveDefaults(const QString &list, const QStringList &columns)
{
    // ApplMakeList is called on every save, with the Chem Status group, before the list is stored.
    appl_.ApplMakeList(list, settingsGroup());
    appl_.ApplSaveList(list, columns);
}
