/*
 * Customer rules that need no widget, run through a borrowed data::Db. CodeRefusal tests a
 * proposed code for emptiness, width and use, folding case, in every table of CodeTables.
 * ChangeCode wraps changeCode, which opens an immediate transaction, runs the caller's pending
 * edits, repeats the test and updates each table. A unique violation becomes the in-use message.
 * Flip swaps two address types through the parking type "9", and CCRptAfterFlip maps the
 * extra-copy code to match. OshdWebUrl and SiteAddress build a page address and report text.
 */
#include "samples/customers/CustomerRules.h"

const QString TCustomerRules::SettingOshdWeb = QStringLiteral("OSHDWeb");

const QStringList &TCustomerRules::CodeTables()
{
    // Customer comes last, so its row-count check runs after every other table has moved; the
    // throw leaves the transaction uncommitted.
    static const QStringList tables{
        QStringLiteral("Labs"),     QStringLiteral("LabsH2o"), QStringLiteral("LabsChem"),     QStringLiteral("Invoices"),
        QStringLiteral("Payments"), QStringLiteral("Credits"), QStringLiteral("CustSrc"),      QStringLiteral("CustAdd"),
        QStringLiteral("reqtest"),  QStringLiteral("Route1"),  QStringLiteral("PayNew2"),      QStringLiteral("PayNew2s"),
        QStringLiteral("rtempReqTest"), QStringLiteral("editlog"), QStringLiteral("Customer")};
    return tables;
}

// ---- code change ---------------------------------------------------------------------------------

bool TCustomerRules::inUse(const QString &table, const QString &code)
{
    // Served by the table's index on the folded code (schema: *_code_ci).
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3").arg(table, db_.lowerExpr(QStringLiteral("Customer_code")),
                                                                          db_.lowerExpr(QStringLiteral(":code")))
                        + db_.limitClause(1);
    // limitClause(1) stops at the first match; any row counts as in use.
    return db_.rowCount(sql, {{QStringLiteral("code"), code}}) > 0;
}

bool TCustomerRules::CodeInUse(const QString &code)
{
    // Stops at the first table that holds the code.
    for (const QString &table : CodeTables())
        if (inUse(table, code)) return true;
    return false;
}

QString TCustomerRules::CodeRefusal(const QString &newCode)
{
    if (newCode.trimmed().isEmpty()) return QStringLiteral("A customer code is required");
    // A 13-character code is refused with its length in the message; 12 passes.
    if (newCode.size() > CodeWidth)
        return QStringLiteral("A customer code has at most %1 characters: %2 has %3").arg(CodeWidth).arg(newCode).arg(newCode.size());
    if (CodeInUse(newCode)) return newCode + QStringLiteral("  is already in use");
    return {};
}

QString TCustomerRules::ChangeCode(const QString &oldCode, const QString &newCode, const std::function<void()> &pending)
{
    try {
        return changeCode(oldCode, newCode, pending);
    } catch (const data::DbError &e) {
        // Another desk made a customer of the code between the test and the move.
        if (e.kind() == data::ErrorKind::UniqueViolation) return newCode + QStringLiteral("  is already in use");
        // Every other database error reaches the caller unchanged.
        throw;
    }
}

QString TCustomerRules::changeCode(const QString &oldCode, const QString &newCode, const std::function<void()> &pending)
{
    // The transaction opens before pending runs, so the caller's edits and the move commit or fail
    // together.
    data::Transaction tx(db_, data::Transaction::Mode::Immediate);
    if (pending) pending();
    // Another desk may have taken the code since it was offered.
    if (QString refused = CodeRefusal(newCode); !refused.isEmpty()) return refused;
    const data::Params p{{QStringLiteral("old"), oldCode}, {QStringLiteral("new"), newCode}};
    for (const QString &table : CodeTables()) {
        QSqlQuery q = db_.exec(QStringLiteral("UPDATE %1 SET Customer_code = :new WHERE Customer_code = :old").arg(table), p);
        // Zero rows updated in Customer means its row is gone or changed; the throw skips the
        // commit.
        if (table == QLatin1String("Customer") && q.numRowsAffected() < 1)
            throw data::DbError(data::ErrorKind::Changed,
                                QStringLiteral("The customer %1 was changed or removed by another user").arg(oldCode));
    }
    tx.commit();
    return {};
}

// ---- flip ----------------------------------------------------------------------------------------

QString TCustomerRules::FlipRefusal(const QString &menuType)
{
    return menuType == QLatin1String("3") ? QStringLiteral("Sorry there is no current Admin Address")
                                          : QStringLiteral("Sorry there is no current Business Address");
}

QString TCustomerRules::Flip(const QString &code, const QString &menuType, const std::function<void()> &pending)
{
    // "9" parks the partner row so that the key (code, type) never holds two rows during the swap.
    const QString site = QStringLiteral("1"), parked = QStringLiteral("9");
    data::Transaction tx(db_, data::Transaction::Mode::Immediate);
    if (pending) pending();
    const auto has = [&](const QString &type) {
        return db_.rowCount(QStringLiteral("SELECT 1 FROM CustAdd WHERE Customer_code = :code AND Atype = :type"),
                            {{QStringLiteral("code"), code}, {QStringLiteral("type"), type}})
               > 0;
    };
    // Both rows must exist before anything changes; otherwise the refusal is returned with nothing
    // moved.
    if (!has(menuType) || !has(site)) return FlipRefusal(menuType);
    // The partner waits under "9", so the key (code, type) never holds two rows.
    const auto move = [&](const QString &from, const QString &to) {
        db_.exec(QStringLiteral("UPDATE CustAdd SET Atype = :to WHERE Customer_code = :code AND Atype = :from"),
                 {{QStringLiteral("code"), code}, {QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    };
    // For menu type "2": 2 becomes 9, 1 becomes 2, then 9 becomes 1, so the site and business rows
    // trade types.
    move(menuType, parked);
    move(site, menuType);
    move(parked, site);
    tx.commit();
    return {};
}

QString TCustomerRules::CCRptAfterFlip(const QString &ccRpt, const QString &menuType)
{
    const bool business = menuType == QLatin1String("2"), admin = menuType == QLatin1String("3");
    // "CR" with type "2" gives "BB", and with "3" gives "AB". Any other type, or any code not
    // listed, returns unchanged.
    if (ccRpt == QLatin1String("CR")) return business ? QStringLiteral("BB") : admin ? QStringLiteral("AB") : ccRpt;
    if (ccRpt == QLatin1String("BB") && business) return QStringLiteral("CR");
    if (ccRpt == QLatin1String("AB") && admin) return QStringLiteral("CR");
    return ccRpt;
}

// ---- state web page --------------------------------------------------------------------------------

QUrl TCustomerRules::OshdWebUrl(const QString &base, const QString &id, QString *problem)
{
    // Cleared first, so an empty problem after an empty URL means the ID simply does not begin
    // with "41".
    if (problem) problem->clear();
    if (id.isEmpty() || id.left(2).toUpper() != QLatin1String("41")) return {};
    const QUrl baseUrl(base.trimmed(), QUrl::StrictMode);
    const QString scheme = baseUrl.scheme().toLower();
    if (!baseUrl.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || baseUrl.host().isEmpty()) {
        if (problem)
            *problem = QStringLiteral("The setting %1 must hold the web address (http:// or https://) of the state's "
                                      "water-system page; it holds \"%2\"")
                           .arg(SettingOshdWeb, base);
        return {};
    }
    // ID "4100123456" gives the part "00123", at most five characters.
    const QByteArray part = QUrl::toPercentEncoding(id.mid(2, 5));
    // The part is appended to the raw trimmed base text. The host is compared again so the
    // appended part cannot produce an address on another host.
    const QUrl url = QUrl::fromEncoded(base.trimmed().toUtf8() + part, QUrl::StrictMode);
    if (!url.isValid() || url.host() != baseUrl.host()) {
        if (problem) *problem = QStringLiteral("The setting %1 does not make a web address with the ID %2").arg(SettingOshdWeb, id);
        return {};
    }
    return url;
}

// ---- site address ------------------------------------------------------------------------------------

QString TCustomerRules::SiteAddress(const QString &code, int lines)
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT Name, \"add\", City_st, St, Zip FROM CustAdd "
                                          "WHERE Customer_code = :code AND Atype = :type"),
                           {{QStringLiteral("code"), code}, {QStringLiteral("type"), QStringLiteral("1")}});
    QString name, street, city, st, zip;
    // Without a site row every part stays empty, so the text is the separators alone: "\r, " plus
    // a leading "\r" when lines is 3 or more.
    if (q.next()) {
        name = q.value(0).toString();
        street = q.value(1).toString();
        city = q.value(2).toString();
        st = q.value(3).toString();
        zip = q.value(4).toString();
    }
    // Releases the query's result set before the text is built.
    q.finish();
    const QChar cr(u'\r');
    QString text;
    if (lines >= 3) text += name + cr;
    return text + street + cr + city + QLatin1String(", ") + st + QLatin1Char(' ') + zip;
}
