/*
 * Turns the report criteria into one FROM/WHERE clause with bound parameters. It opens the
 * accounts module's Query_Temp1 on that clause for the grid, then runs a second, aggregate query
 * over the same clause and parameters, so the counts describe exactly the rows shown. Check
 * validates the criteria beforehand, and whole converts the aggregates, refusing anything that is
 * not an integer.
 */
#include "reporting/reports/BusReportRules.h"

#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "samples/customers/DMAcctAr.h"

#include <QSqlQuery>

namespace {

const QString kLabColumns = QStringLiteral(
    "l.Customer_code, l.LabNo, l.Invoice_no, l.Month, l.Date_collected, l.Col_by, l.Total_due, l.Date_Paid");

// A count or an integer sum as the database returns it: a whole number, never a fraction.
qint64 whole(const QVariant &value)
{
    if (value.isNull()) return 0;
    bool ok = false;
    // A double is refused even when it holds a whole value, because n stays 0 and ok stays false,
    // so the throw follows. A null, such as SUM over no rows, gives 0 instead.
    const qlonglong n = value.typeId() == QMetaType::Double ? 0 : value.toLongLong(&ok);
    if (!ok)
        throw data::DbError(data::ErrorKind::Conversion,
                            QStringLiteral("'%1' is not a whole number").arg(value.toString()));
    return n;
}

}  // namespace

TBusReport::TBusReport(TDMAcctAr &accounts) : accounts_(accounts) {}

QString TBusReport::Check(const Criteria &criteria)
{
    QString message;
    // Each check overwrites the message, so the last failing one wins. E.g. Chem with a blank code
    // and no public choice gives "Choose Public or Private water system".
    if (criteria.testType == TestType::Chem && criteria.testCode.trimmed().isEmpty())
        message = QStringLiteral("Chem test required");
    if (criteria.publicId == PublicId::None) message = QStringLiteral("Choose Public or Private water system");
    if (criteria.testType == TestType::None) message = QStringLiteral("Test type required");
    return message;
}

TBusReport::Counts TBusReport::GetData(const Criteria &criteria)
{
    const bool chem = criteria.testType == TestType::Chem;
    QString from = chem ? QStringLiteral(" FROM Labs l JOIN LabsChem c ON c.LabNo = l.LabNo")
                        : QStringLiteral(" FROM Labs l JOIN LabsH2o h ON h.LabNo = l.LabNo");
    from += QStringLiteral(" JOIN Customer m ON m.Customer_code = l.Customer_code"
                           " WHERE l.Date_collected >= :BeginDate AND l.Date_collected <= :EndDate");
    data::Params params{{QStringLiteral("BeginDate"), criteria.begin}, {QStringLiteral("EndDate"), criteria.end}};
    // Both adds no condition, so every customer passes.
    if (criteria.publicId == PublicId::Yes) from += QStringLiteral(" AND TRIM(m.ID) <> ''");
    if (criteria.publicId == PublicId::No) from += QStringLiteral(" AND (m.ID IS NULL OR TRIM(m.ID) = '')");
    if (chem) {
        from += QStringLiteral(" AND c.Test_code = :TestCode");
        // The code is trimmed here as in Check, so trailing blanks typed into the field still
        // match.
        params.insert(QStringLiteral("TestCode"), criteria.testCode.trimmed());
    }

    data::QueryDataset &q = *accounts_.Query_Temp1;
    q.close();
    // Chem lists one row per LabsChem row of the test, ordered within a lab by row id; micro adds
    // the sample columns and the customer's ID.
    q.setSql(QStringLiteral("SELECT ") + kLabColumns
             + (chem ? QStringLiteral(", c.Test_code, c.Test_desc, c.Price, c.Results, c.Method, c.LabID")
                     : QStringLiteral(", h.Type_of_sample, h.Test, h.Method, m.ID"))
             + from + (chem ? QStringLiteral(" ORDER BY l.LabNo, c.LabsChemRowID") : QStringLiteral(" ORDER BY l.LabNo")));
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();

    // The money columns hold whole ten-thousandths; PostgreSQL sums them as numeric.
    const QString price = chem ? QStringLiteral("c.Price") : QStringLiteral("l.Total_due");
    data::Db &db = *q.db();
    // The cast turns PostgreSQL's numeric sum into an integer, which whole accepts. E.g. prices
    // stored as 125000 and 30000 sum to 155000, passed raw to Money::fromRaw. Rows priced 0 or
    // null count only in records.
    QSqlQuery sums = db.exec(QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN %1 > 0 THEN 1 END), "
                                            "CAST(SUM(CASE WHEN %1 > 0 THEN %1 END) AS BIGINT)")
                                     .arg(price)
                                 + from,
                             params);
    Counts counts;
    if (sums.next()) {
        counts.records = whole(sums.value(0));
        counts.withPrice = whole(sums.value(1));
        counts.total = data::Money::fromRaw(whole(sums.value(2)));
    }
    // finish releases the aggregate query's result before returning.
    sums.finish();
    return counts;
}
