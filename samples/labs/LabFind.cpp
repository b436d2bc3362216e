/*
 * Builds and runs Find Labs' query. It joins site addresses (Atype '1') to their labs and
 * customers and filters by three things: a case-folded LIKE on the address Name or the lab
 * Location, a collection date on or after the bound date, and no invoice number unless invoiced
 * labs are asked for. The query is closed, its SQL and parameters are replaced, and then it is
 * opened.
 */
#include "samples/labs/LabFind.h"

#include "core/ktuStringUtils.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QStringList>

void LabFindSearch(data::QueryDataset &query, const TLabFindCriteria &criteria)
{
    data::Db &db = *query.db();
    QStringList where{QStringLiteral("a.Atype = '1'")};
    if (!criteria.invoiced) where << QStringLiteral("(l.Invoice_no IS NULL OR l.Invoice_no = 0)");
    const QString column = criteria.findIn == TLabFindCriteria::CustomerName ? QStringLiteral("a.Name")
                                                                              : QStringLiteral("l.Location");
    where << db.lowerExpr(column) + QStringLiteral(" LIKE :find ESCAPE '\\'");
    where << QStringLiteral("l.Date_collected >= :date1");
    query.close();
    query.setSql(QStringLiteral("SELECT a.Name, a.Phone, c.WSName, l.* FROM CustAdd a "
                                "JOIN Labs l ON a.Customer_code = l.Customer_code "
                                "JOIN Customer c ON l.Customer_code = c.Customer_code WHERE ")
                 + where.join(QStringLiteral(" AND "))
                 // Written as expressions, so that the engine takes the collection-date (or
                 // invoice) index and sorts what it found rather than walking every lab in
                 // the customer index's order.
                 + QStringLiteral(" ORDER BY l.Customer_code || '', l.LabNo || ''"));
    query.clearParams();
    // The pattern is built from the text folded by data::foldCase, the same fold lowerExpr puts on
    // the column, so both sides compare alike.
    query.setParam(QStringLiteral("find"), ktuLikeContains(data::foldCase(criteria.text)));
    query.setParam(QStringLiteral("date1"), criteria.onOrAfter);
    query.open();
}
