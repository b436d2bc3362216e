/*
 * Provides the database side of the settings window, with no widgets. It builds the display
 * address, names auth types and password states, reads the Key counters and updates them with a
 * guard, and reads, renumbers and deletes ApplDG grid layout rows. The master layout is the set of
 * ApplDG rows with a null or empty DGUserName, which the tree shows as kMasterNode. Named users,
 * forms and grids are compared on lower-cased values through db.lowerExpr, so letter case does not
 * matter.
 */
#include "core/ApplCtrlRules.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Matches master layout rows; a null user name and an empty one both count.
const QString kMasterUserExpr = QStringLiteral("(DGUserName IS NULL OR DGUserName = '')");

// The condition on DGUserName for a user of the tree (the master: no name).
QString gridUserCondition(const data::Db &db, const QString &user, data::Params &params)
{
    // An empty user or kMasterNode selects the master rows and adds no parameter; any other user
    // adds :user to params.
    if (user.isEmpty() || user == kMasterNode) return kMasterUserExpr;
    params.insert(QStringLiteral("user"), user);
    return db.lowerExpr(QStringLiteral("DGUserName")) + QStringLiteral(" = ") + db.lowerExpr(QStringLiteral(":user"));
}

QString sameNameExpr(const data::Db &db, const QString &column, const QString &param)
{
    // Case-insensitive equality of a column and a named parameter, written as lowerExpr(column) =
    // lowerExpr(:param).
    return db.lowerExpr(column) + QStringLiteral(" = ") + db.lowerExpr(QLatin1Char(':') + param);
}

}  // namespace

// ---- Company Info --------------------------------------------------------------

QString BuildDisplayAddress(const QString &busName, const QString &address, const QString &city,
                            const QString &stateCode, const QString &postalCode)
{
    // Example: name "Shop", address "1 Main St\r\nSuite 2\r\n", city "Springfield", state "IL",
    // zip "62701" gives four lines: Shop, 1 Main St, Suite 2, "Springfield, IL  62701". One
    // trailing line break is dropped so it adds no empty line. The last line always has the comma
    // and two spaces, even when its parts are empty.
    QStringList lines{busName};
    QString street = address;
    street.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (street.endsWith(QLatin1Char('\n'))) street.chop(1);
    if (!street.isEmpty()) lines += street.split(QLatin1Char('\n'));
    lines << city + QStringLiteral(", ") + stateCode + QStringLiteral("  ") + postalCode;
    return lines.join(QLatin1Char('\n'));
}

const QStringList &AuthTypeNames()
{
    // A name's index in this list is the stored auth code, so 0 means None.
    static const QStringList names{QStringLiteral("None"), QStringLiteral("Username/Password"),
                                   QStringLiteral("StartTLS - Explicit; User/Pass"),
                                   QStringLiteral("StartTLS - Implicit; User/Pass"),
                                   QStringLiteral("StartTLS - Requires User/Pass")};
    return names;
}

TAuthShown AuthTypeShown(const std::optional<int> &code)
{
    // A null code gives no index and the mark "not set". A code from 0 to 4 gives that index. Any
    // other code, for example 9, gives the mark "unknown code 9".
    if (!code) return {std::nullopt, QStringLiteral("not set")};
    if (*code >= 0 && *code < AuthTypeNames().size()) return {*code, {}};
    return {std::nullopt, QStringLiteral("unknown code %1").arg(*code)};
}

QString PasswordStatusText(const TOwnerPasswordStore::Status &status)
{
    switch (status.state) {
    case TOwnerPasswordStore::State::NotSet: return QStringLiteral("not set");
    case TOwnerPasswordStore::State::Stored: return QStringLiteral("stored");
    case TOwnerPasswordStore::State::StoredUnencrypted:
        return QStringLiteral("stored unencrypted: type it again to store it encrypted");
    case TOwnerPasswordStore::State::Unreadable: return QStringLiteral("unreadable here");
    }
    // Reached only for a state value outside the listed cases; gives an empty text.
    return {};
}

// ---- Key Control ---------------------------------------------------------------

namespace {

TCounterRow counterRowOf(const QSqlQuery &q)
{
    // Reads KeyID, KeyFieldName and KeyNextNumber by position. A null KeyNextNumber leaves value
    // empty.
    TCounterRow r;
    r.keyId = q.value(0).toInt();
    r.name = q.value(1).toString();
    if (!q.value(2).isNull()) r.value = q.value(2).toLongLong();
    return r;
}

QString counterValueText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("empty");
}

}  // namespace

std::vector<TCounterRow> ReadCounters(data::Db &db)
{
    std::vector<TCounterRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT KeyID, KeyFieldName, KeyNextNumber FROM Key ORDER BY KeyID"));
    while (q.next()) rows.push_back(counterRowOf(q));
    return rows;
}

std::optional<TCounterRow> ReadCounter(data::Db &db, int keyId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT KeyID, KeyFieldName, KeyNextNumber FROM Key WHERE KeyID = :id"),
                          {{QStringLiteral("id"), keyId}});
    if (!q.next()) return std::nullopt;
    return counterRowOf(q);
}

QString SetCounterNextNumber(data::Db &db, int keyId, const QString &typed)
{
    // Returns an empty string on success, otherwise the refusal text. The typed text must be a
    // whole number from 0 to the int maximum. Each successful write also stamps the time and adds
    // one to KeyZRowUpdateCnt. Example: with 120 stored, typing 100 updates no row, so the counter
    // is read again and the message says it stays 120. Typing 120 or more is accepted.
    const std::optional<TCounterRow> before = ReadCounter(db, keyId);
    if (!before) return QStringLiteral("The counter no longer exists: its Next Number was not changed.");
    bool ok = false;
    const qint64 number = typed.trimmed().toLongLong(&ok);
    if (!ok || number < 0 || number > std::numeric_limits<int>::max())
        return QStringLiteral("Next Number of counter %1 must be a whole number from 0 up; it stays %2.")
            .arg(before->name, counterValueText(before->value));
    // The not-smaller check runs inside the statement, with a null stored value counting as 0. A
    // counter raised since the first read is therefore not lowered.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n, KeyZRowUpdate = :stamp, "
                                         "KeyZRowUpdateCnt = COALESCE(KeyZRowUpdateCnt, 0) + 1 "
                                         "WHERE KeyID = :id AND COALESCE(KeyNextNumber, 0) <= :n"),
                          {{QStringLiteral("n"), number},
                           {QStringLiteral("stamp"), QDateTime::currentDateTime()},
                           {QStringLiteral("id"), keyId}});
    if (q.numRowsAffected() > 0) return {};
    // No row updated means either a smaller number or a counter deleted in the meantime; reading
    // it again tells the two apart.
    const std::optional<TCounterRow> now = ReadCounter(db, keyId);
    if (!now) return QStringLiteral("Counter %1 no longer exists: its Next Number was not changed.").arg(before->name);
    return QStringLiteral("Next Number of counter %1 cannot be set to %2: the counter stands at %3, and every "
                          "number below it was handed out. It stays %3.")
        .arg(now->name, QString::number(number), counterValueText(now->value));
}

// ---- Grid Display --------------------------------------------------------------

QStringList GridLayoutUsers(data::Db &db, bool menuSecurity)
{
    // Names are upper-cased and listed once each. From ApplDG an empty name becomes the master
    // node. From umNames an empty name is skipped, so the master node appears only with menu
    // security off. Example: names "b", empty and "a" give the master node, then A, then B.
    QStringList users;
    QSqlQuery q = menuSecurity ? db.exec(QStringLiteral("SELECT umNamesName FROM umNames"))
                               : db.exec(QStringLiteral("SELECT DISTINCT DGUserName FROM ApplDG"));
    while (q.next()) {
        const QString name = q.value(0).toString().toUpper();
        const QString shown = name.isEmpty() && !menuSecurity ? kMasterNode : name;
        if (shown.isEmpty() || users.contains(shown)) continue;
        users << shown;
    }
    // In order of the upper-cased names, the master layout first.
    const bool master = users.removeAll(kMasterNode) > 0;
    users.sort();
    if (master) users.prepend(kMasterNode);
    return users;
}

std::vector<TLayoutForm> MasterLayoutForms(data::Db &db)
{
    // Groups the master rows by form, ignoring case. The first spelling met is kept, and each grid
    // is listed once per form, also ignoring case.
    std::vector<TLayoutForm> forms;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT DGFormName, DGGrid FROM ApplDG WHERE %1 "
                                         "ORDER BY DGFormName, DGGrid")
                              .arg(kMasterUserExpr));
    while (q.next()) {
        const QString form = q.value(0).toString(), grid = q.value(1).toString();
        auto it = std::find_if(forms.begin(), forms.end(), [&form](const TLayoutForm &f) {
            return f.form.compare(form, Qt::CaseInsensitive) == 0;
        });
        if (it == forms.end()) it = forms.insert(forms.end(), TLayoutForm{form, {}});
        if (!it->grids.contains(grid, Qt::CaseInsensitive)) it->grids << grid;
    }
    return forms;
}

std::vector<TGridColumnRow> GridColumnRows(data::Db &db, const QString &user, const QString &formName,
                                           const QString &gridName)
{
    data::Params params{{QStringLiteral("form"), formName}, {QStringLiteral("grid"), gridName}};
    const QString who = gridUserCondition(db, user, params);
    QSqlQuery q = db.exec(QStringLiteral("SELECT ApplDGRowID, DGTitle, DGShow, DGColumn FROM ApplDG "
                                         "WHERE %1 AND %2 AND %3 ORDER BY DGGrid, DGColumn, ApplDGRowID")
                              .arg(who, sameNameExpr(db, QStringLiteral("DGFormName"), QStringLiteral("form")),
                                   sameNameExpr(db, QStringLiteral("DGGrid"), QStringLiteral("grid"))),
                          params);
    // DGShow counts as shown only when it equals 1. The rows come back in DGColumn order, so the
    // list shows the stored column order.
    std::vector<TGridColumnRow> rows;
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() == 1, q.value(3).toInt()});
    return rows;
}

void RenumberGridColumns(data::Db &db, const std::vector<std::pair<qint64, bool>> &rowsMarked)
{
    // In one transaction, the marked rows get DGColumn 0, 1, 2 and so on in list order with DGShow
    // 1, and the unmarked rows get -1 with DGShow 0. Example: marked, unmarked, marked gives 0,
    // -1, 1. The WHERE clause skips rows that already hold those values. If any update throws, the
    // commit is never reached.
    data::Transaction tx(db);
    int next = 0;
    for (const auto &[rowId, marked] : rowsMarked) {
        const int number = marked ? next++ : -1;
        db.exec(QStringLiteral("UPDATE ApplDG SET DGColumn = :col, DGShow = :show WHERE ApplDGRowID = :row "
                               "AND (DGColumn IS NULL OR DGColumn <> :col OR DGShow IS NULL OR DGShow <> :show)"),
                {{QStringLiteral("col"), number}, {QStringLiteral("show"), marked ? 1 : 0}, {QStringLiteral("row"), rowId}});
    }
    tx.commit();
}

int DeleteGridUser(data::Db &db, const QString &user)
{
    // Deletes every layout row of the user, matched without regard to case, and returns how many
    // were removed. The master layout and an empty name are refused and return 0.
    if (user.isEmpty() || user == kMasterNode) return 0;
    QSqlQuery q = db.exec(QStringLiteral("DELETE FROM ApplDG WHERE %1")
                              .arg(sameNameExpr(db, QStringLiteral("DGUserName"), QStringLiteral("user"))),
                          {{QStringLiteral("user"), user}});
    return q.numRowsAffected();
}

void DeleteGridUserForm(data::Db &db, const QString &user, const QString &formName)
{
    // Uses the same guard as DeleteGridUser, but deletes only the user's rows for one form, across
    // all its grids.
    if (user.isEmpty() || user == kMasterNode) return;
    db.exec(QStringLiteral("DELETE FROM ApplDG WHERE %1 AND %2")
                .arg(sameNameExpr(db, QStringLiteral("DGUserName"), QStringLiteral("user")),
                     sameNameExpr(db, QStringLiteral("DGFormName"), QStringLiteral("form"))),
            {{QStringLiteral("user"), user}, {QStringLiteral("form"), formName}});
}
