/*
 * Builds the customer selection for mailing labels from the typed options into the data module's
 * Query_MailingLabels, and lays out the label sheet that prints one label per selected row.
 * BuildLabelList gathers WHERE conditions with named parameters, then closes, resets and reopens
 * the dataset; a year box that is no year throws, so callers check badYear first. Before each row,
 * the sheet's detail band calls DetailBand1BeforePrint, which fills the four text members its
 * computed fields read.
 */
#include "samples/customers/MailingLabels.h"

#include "platform/data/Db.h"
#include "samples/customers/dmCust.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// The due-date columns, in the order their conditions are added, with the boxes that give them.
struct DueColumn {
    const char *column;
    // Pointer to the MailingOptions member that holds this column's typed year, read as
    // options.*year.
    QString MailingOptions::*year;
};
const DueColumn kDueColumns[] = {
    {"Next_organic_due_orlast", &MailingOptions::organic},
    {"Next_inorganic_due_inlast", &MailingOptions::inorganic},
    {"Next_Volatile_Organic", &MailingOptions::volatileOrganic},
    {"Next_radiological_due_rad", &MailingOptions::radiological},
};

}  // namespace

TMailingLabels::TMailingLabels(TdmCust &cust) : cust_(cust) {}

std::optional<std::pair<QDate, QDate>> TMailingLabels::BuildDates(const QString &year)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}"));
    const QString text = year.trimmed();
    // The pattern is anchored only at the start: "2025-06" passes on its first four digits, while
    // "25" and "x2025" fail; because of the trim, leading spaces are allowed.
    if (!fourDigits.match(text).hasMatch()) return std::nullopt;
    const int y = text.left(4).toInt();
    // Rejects "0000", which would give no valid QDate.
    if (y < 1) return std::nullopt;
    return std::make_pair(QDate(y, 1, 1), QDate(y, 12, 31));
}

QString TMailingLabels::badYear(const MailingOptions &options)
{
    for (const DueColumn &d : kDueColumns) {
        const QString &text = options.*(d.year);
        // Blank boxes are skipped; the first filled box in kDueColumns order that is no year is
        // reported by its column name.
        if (!text.trimmed().isEmpty() && !BuildDates(text)) return QString::fromLatin1(d.column);
    }
    return {};
}

void TMailingLabels::BuildLabelList(const MailingOptions &options)
{
    QStringList where;
    data::Params params;
    if (options.hasId) where << QStringLiteral("d.ID IS NOT NULL AND TRIM(d.ID) <> ''");
    if (!options.stateCode.isEmpty()) {
        where << QStringLiteral("d.Statecode = :StateCode");
        params.insert(QStringLiteral("StateCode"), options.stateCode);
    }
    if (!options.custCat.isEmpty()) {
        where << QStringLiteral("d.Cust_Cat = :CustCat");
        params.insert(QStringLiteral("CustCat"), options.custCat);
    }
    if (!options.route.isEmpty()) {
        where << QStringLiteral("EXISTS (SELECT 1 FROM Route1 d2 WHERE d2.Customer_code = d.Customer_code "
                                "AND d2.Route_name = :Route)");
        params.insert(QStringLiteral("Route"), options.route);
    }
    // n numbers the parameter pairs, so each due column gets its own names: From1/Until1,
    // From2/Until2, and so on.
    int n = 0;
    for (const DueColumn &d : kDueColumns) {
        const QString &text = options.*(d.year);
        if (text.trimmed().isEmpty()) continue;
        const auto range = BuildDates(text);
        if (!range) throw std::invalid_argument("not a year: " + text.toStdString());
        // The column name is one of the fixed list above, never typed text.
        const QString col = QString::fromLatin1(d.column);
        const QString from = QStringLiteral("From%1").arg(++n), until = QStringLiteral("Until%1").arg(n);
        where << QStringLiteral("(d.%1 >= :%2 AND d.%1 < :%3 OR EXISTS (SELECT 1 FROM CustSrc d1 WHERE "
                                "d1.Customer_code = d.Customer_code AND d1.%1 >= :%2 AND d1.%1 < :%3))")
                     .arg(col, from, until);
        params.insert(from, range->first);
        // The upper bound is the day after 31 December, compared with <; "2025" selects 2025-01-01
        // up to but not including 2026-01-01, which also keeps times late on 31 December.
        params.insert(until, range->second.addDays(1));
    }
    QString sql = QStringLiteral("SELECT d.* FROM Customer d");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Customer_code leads the order, so the later keys only break ties between rows of the same
    // code.
    sql += QStringLiteral(" ORDER BY d.Customer_code, d.County, d.Route, d.Location, d.Sequence, d.ID, d.WSName");
    data::QueryDataset &q = *cust_.Query_MailingLabels;
    // The dataset is closed before its SQL changes, and its parameters are cleared so names from
    // an earlier run with other options do not linger.
    q.close();
    q.setSql(sql);
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();
}

// ---- the label sheet -------------------------------------------------------------------------

TqrMailLabel::TqrMailLabel(data::Db &db, data::Dataset &selection) : db_(db), selection_(selection)
{
    title = QStringLiteral("Mailing Labels");
    pageSize = QPageSize(QPageSize::Letter);
    margins = QMarginsF(12.7, 0, 12.7, 0);
    font = QFont(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    dataset = &selection_;
    printIfEmpty = false;
    // Four text lines are stacked 4.6 apart from 3 down; each reads a member that
    // DetailBand1BeforePrint fills before its row prints.
    auto &detail = addBand(report::BandType::Detail, 25.7);
    detail.addComputed(6, 3, 170, 4.6, [this] { return name_; });
    detail.addComputed(6, 7.6, 170, 4.6, [this] { return add_; });
    detail.addComputed(6, 12.2, 170, 4.6, [this] { return cityStZip_; });
    // Kept so that its visibility can follow PrnSource on each row.
    qrLSource = &detail.addComputed(6, 16.8, 170, 4.6, [this] { return source_; });
    detail.beforePrint = [this](report::Band &band) {
        DetailBand1BeforePrint(band);
        return true;
    };
}

void TqrMailLabel::DetailBand1BeforePrint(report::Band &)
{
    // Any type below 1 falls back to 1; for example, SelAddress 0 looks for Atype "1".
    const int type = SelAddress < 1 ? 1 : SelAddress;
    qrLSource->visible = PrnSource;
    const QString code = selection_[QStringLiteral("Customer_code")].asString();
    // Cleared on every row, so a customer with no address does not carry over the previous
    // customer's text.
    name_.clear();
    add_.clear();
    cityStZip_.clear();
    source_.clear();
    // The chosen type, else the first address; a customer without one prints a blank label.
    QSqlQuery q = db_.execPrepared(QStringLiteral("SELECT Atype, Name, \"add\", City_st, St, Zip FROM CustAdd "
                                                  "WHERE Customer_code = :Customer_code ORDER BY Atype"),
                                   {{QStringLiteral("Customer_code"), code}});
    bool found = false;
    while (q.next()) {
        // Atype is compared as trimmed text against the number, so " 2" matches type 2.
        const bool chosen = q.value(0).toString().trimmed() == QString::number(type);
        // Once a fallback is held, only the chosen type may replace it. Example with Atypes 1, 2,
        // 3 and type 3: row 1 is kept as the fallback, row 2 is skipped, and row 3 overwrites it
        // and ends the loop.
        if (found && !chosen) continue;
        name_ = q.value(1).toString();
        add_ = q.value(2).toString();
        cityStZip_ = TdmCust::CityStZip(q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        if (chosen) break;
        found = true;
    }
    if (PrnSource) {
        QStringList names;
        QSqlQuery s = db_.execPrepared(QStringLiteral("SELECT SourceName FROM CustSrc WHERE Customer_code = :Customer_code "
                                                      "ORDER BY WSFSTATECODE, CustSrcRowID"),
                                       {{QStringLiteral("Customer_code"), code}});
        while (s.next()) {
            const QString n = s.value(0).toString().trimmed();
            // Blank names and repeats are dropped, so a name shared by several sources shows once,
            // in order of first appearance.
            if (!n.isEmpty() && !names.contains(n)) names << n;
        }
        source_ = names.join(QStringLiteral(", "));
    }
}
