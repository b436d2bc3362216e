/*
 * Reads test-code lists from the application settings and writes required-test rows. fill inserts
 * a customer and source's missing tests in one transaction, and FillTests and PopulateReqTests
 * feed it from the lists. ChemUpdate gathers the newest lab per customer, source and test into a
 * temporary table, then moves reqtest.Sampled forward from it. The report members only return
 * fixed SQL and parameters. Case-insensitive comparisons use data::foldCase in C++ and
 * db.lowerExpr in SQL.
 */
#include "samples/customers/ReqTestRules.h"

#include "core/dmXAppl.h"
#include "platform/ui/Progress.h"

#include <QSet>
#include <QSqlQuery>
#include <cmath>

const QString TReqTestRules::WaterSystem = QStringLiteral("WS");
const QString TReqTestRules::ListWaterSystem = QStringLiteral("ReqTestWaterSystem");
const QString TReqTestRules::ListWell = QStringLiteral("ReqTestWell");
const QString TReqTestRules::ListCycle = QStringLiteral("Cycle");

namespace {

// A source as the update compares it: empty and null are the water system.
QString sourceExpr(const QString &column)
{
    // A column holding '' or NULL compares as 'WS', the same text as WaterSystem; the literal has
    // to stay in step with that constant.
    return QStringLiteral("COALESCE(NULLIF(%1, ''), 'WS')").arg(column);
}

const QString kWork = QStringLiteral("reqtest_work");

}  // namespace

QStringList TReqTestRules::ListCodes(const QString &listName)
{
    QStringList codes;
    for (const QString &line : appl_.ApplVarGetList(listName))
        if (const QString code = line.trimmed(); !code.isEmpty()) codes << code;
    return codes;
}

int TReqTestRules::FillTests(data::Db &db, const QString &code, const QString &listName, const QString &source)
{
    // Checked here as well, so the list setting is not read for a call that would add nothing.
    if (code.isEmpty() || source.isEmpty()) return 0;
    return fill(db, code, ListCodes(listName), source);
}

int TReqTestRules::fill(data::Db &db, const QString &code, const QStringList &tests, const QString &source)
{
    if (code.isEmpty() || source.isEmpty() || tests.isEmpty()) return 0;
    // The read of existing tests and the inserts share one transaction, so the duplicate check and
    // the rows it guards commit together.
    data::Transaction tx(db, data::Transaction::Mode::Immediate);
    QSet<QString> have;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Test FROM reqtest WHERE Customer_Code = :c AND Source = :s"),
                          {{"c", code}, {"s", source}});
    while (q.next()) have.insert(data::foldCase(q.value(0).toString()));
    int added = 0;
    for (const QString &test : tests) {
        const QString folded = data::foldCase(test);
        // have also takes each inserted test, so a list naming both "IOC" and "ioc" inserts only
        // the first.
        if (have.contains(folded)) continue;
        db.exec(QStringLiteral("INSERT INTO reqtest (Customer_Code, Source, Test) VALUES (:c, :s, :t)"),
                {{"c", code}, {"s", source}, {"t", test}});
        have.insert(folded);
        ++added;
    }
    tx.commit();
    return added;
}

// ---- Chem Update ---------------------------------------------------------------------------------------

int TReqTestRules::ProgressAt(int i, int n)
{
    if (i <= 0 || n <= 0) return 0;
    // For example, test 1 of 4 gives 25 - 7 = 18, while test 1 of 20 gives 5 - 7, which is clamped
    // to 0.
    const int percent = int(std::lround(double(i) / n * 100.0)) - 7;
    return std::clamp(percent, 0, 100);
}

int TReqTestRules::ChemUpdate(data::Db &db, ui::Progress &progress)
{
    // Well tests come first; a code found in both lists is run only once by the loop of the
    // overload.
    return ChemUpdate(db, ListCodes(ListWell) + ListCodes(ListWaterSystem), progress);
}

int TReqTestRules::ChemUpdate(data::Db &db, const QStringList &tests, ui::Progress &progress)
{
    progress.setMaximum(100);
    progress.setPosition(0);

    data::Transaction tx(db, data::Transaction::Mode::Immediate);
    // The candidates of this run only: a temporary table of this connection,
    // shaped as the shared work table.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + kWork);
    // WHERE 1 = 0 copies only the columns of rtempReqTest, without any rows.
    db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 AS SELECT customer_code, sourceid, test_code, "
                           "date_collected, Date_received FROM rtempReqTest WHERE 1 = 0").arg(kWork));
    // The index serves the UPDATE's correlated lookups by customer and test.
    db.exec(QStringLiteral("CREATE INDEX %1_row ON %1 (customer_code, test_code)").arg(kWork));
    // Per customer and source (as the lab stores it) the lab with the
    // greatest number that has the test, of customers with an ID and rows.
    const QString newest =
        QStringLiteral("INSERT INTO %1 (customer_code, sourceid, test_code, date_collected, Date_received) "
                       "SELECT l.Customer_code, n.src, :t, l.Date_collected, l.Date_received FROM Labs l JOIN ("
                       " SELECT l2.Customer_code AS cc, %2 AS src, MAX(l2.LabNo) AS labno FROM LabsChem lc"
                       " JOIN Labs l2 ON l2.LabNo = lc.LabNo JOIN Customer c ON c.Customer_code = l2.Customer_code"
                       " WHERE lc.Test_code = :t AND c.ID IS NOT NULL"
                       " AND EXISTS (SELECT 1 FROM reqtest r WHERE r.Customer_Code = l2.Customer_code)"
                       " GROUP BY l2.Customer_code, %2) n ON l.LabNo = n.labno")
            .arg(kWork, sourceExpr(QStringLiteral("l2.SourceID")));
    QSet<QString> done;
    for (int i = 0; i < tests.size(); ++i) {
        // The position is set before the duplicate check, so the bar still advances for skipped
        // codes.
        progress.setPosition(ProgressAt(i, int(tests.size())));
        // A code in both lists brings the same candidates again.
        if (done.contains(tests[i])) continue;
        done.insert(tests[i]);
        // Each test code runs the same insert with its own :t value, grouped by customer and
        // normalized source.
        db.exec(newest, {{"t", tests[i]}});
    }
    // A candidate of the row's customer, test and source (as stored, or the
    // state code of that customer's source of this short id), received, and
    // neither received nor collected on or before Sampled.
    const QString match =
        QStringLiteral("w.customer_code = reqtest.Customer_Code AND w.test_code = reqtest.Test"
                       " AND (w.sourceid = %1 OR EXISTS (SELECT 1 FROM CustSrc s WHERE s.Customer_code = reqtest.Customer_Code"
                       " AND s.SouceID = reqtest.Source AND s.WSFSTATECODE = w.sourceid))"
                       " AND w.Date_received IS NOT NULL"
                       " AND (reqtest.Sampled IS NULL OR (w.Date_received > reqtest.Sampled"
                       " AND (w.date_collected IS NULL OR w.date_collected > reqtest.Sampled)))")
            .arg(sourceExpr(QStringLiteral("reqtest.Source")));
    // The subquery takes the latest date received among the matching candidates; the outer EXISTS
    // keeps rows with no candidate from being set to NULL.
    const int changed = db.exec(QStringLiteral("UPDATE reqtest SET Sampled = (SELECT MAX(w.Date_received) FROM %1 w WHERE %2)"
                                               " WHERE EXISTS (SELECT 1 FROM %1 w WHERE %2)")
                                    .arg(kWork, match))
                            .numRowsAffected();
    // Dropped inside the transaction, so a commit leaves no work table behind.
    db.exec(QStringLiteral("DROP TABLE ") + kWork);
    tx.commit();
    return changed;
}

// ---- reports -------------------------------------------------------------------------------------------

QString TReqTestRules::UpcomingSql()
{
    // Both due-date bounds are inclusive. The EXISTS keeps customers with at least one lab
    // collected on or after :active, and the empty-code test leaves out labs without a customer.
    return QStringLiteral("SELECT r.* FROM reqtest r WHERE r.Required_by >= :starting AND r.Required_by <= :until"
                          " AND EXISTS (SELECT 1 FROM Labs l WHERE l.Customer_code = r.Customer_Code"
                          " AND l.Date_collected >= :active AND l.Customer_code <> '')"
                          " ORDER BY r.Customer_Code, r.Source, r.Test, r.ReqTestRowID");
}

data::Params TReqTestRules::UpcomingParams(const QDate &active, const QDate &starting, const QDate &until)
{
    return {{"active", active}, {"starting", starting}, {"until", until}};
}

QString TReqTestRules::WithoutDatesSql()
{
    return QStringLiteral("SELECT DISTINCT r.Customer_Code AS customer_code FROM reqtest r WHERE r.Required_by IS NULL"
                          " AND EXISTS (SELECT 1 FROM Labs l WHERE l.Customer_code = r.Customer_Code"
                          " AND l.Date_collected >= :active AND l.Customer_code <> '')"
                          " ORDER BY customer_code");
}

QList<QPair<QString, QString>> TReqTestRules::WhichAcctsNeedRecords(data::Db &db)
{
    QList<QPair<QString, QString>> pairs;
    // ID > '1' is a text comparison: "10" and "2" pass, while "1", "" and NULL do not.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Customer_code, 'WS' FROM Customer WHERE ID > '1'"
                                         " UNION ALL SELECT Customer_code, SouceID FROM CustSrc WHERE SouceID IS NOT NULL"
                                         " ORDER BY 1, 2"));
    while (q.next()) pairs.append({q.value(0).toString(), q.value(1).toString()});
    return pairs;
}

int TReqTestRules::PopulateReqTests(data::Db &db, const QList<QPair<QString, QString>> &pairs, ui::Progress &progress)
{
    const QStringList system = ListCodes(ListWaterSystem), well = ListCodes(ListWell);
    // The pairs that have a row, without regard to case.
    QSet<QString> have;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT %1, %2 FROM reqtest")
                              .arg(db.lowerExpr(QStringLiteral("Customer_Code")), db.lowerExpr(QStringLiteral("Source"))));
    while (q.next()) have.insert(q.value(0).toString() + QChar(0) + q.value(1).toString());
    progress.setMaximum(100);
    progress.setPosition(0);
    int position = 0, added = 0;
    const qsizetype n = pairs.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counting from 1 lets the last pair reach 100; with 3 pairs the bar goes 33, 67, 100, and
        // it moves only when the percent rises.
        const int percent = int(std::lround(double(i + 1) / double(n) * 100.0));
        if (percent > position) progress.setPosition(position = percent);
        const auto &[code, source] = pairs[i];
        const QString key = data::foldCase(code) + QChar(0) + data::foldCase(source);
        if (have.contains(key)) continue;
        // Only an exact "WS" takes the water-system list; any other source, including "ws", takes
        // the well list.
        added += fill(db, code, source == WaterSystem ? system : well, source);
        // Marked after filling, so a repeated pair later in the list is skipped even when fill
        // added nothing.
        have.insert(key);
    }
    return added;
}
