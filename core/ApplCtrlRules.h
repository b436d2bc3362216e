#pragma once
// The rules behind the settings window's Company Info, Grid Display and Key
// Control pages (core/ktApplCtrl.h is their face): the laboratory's display
// address, the SMTP authentication list, the stored e-mail password's state,
// the counters' Next Number, and the stored grid layouts per user. No widgets.
//
// Every value reaches SQL as a bound parameter; user, window and grid names
// compare without regard to case (Db::lowerExpr).
#include "platform/data/Db.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// ---- Company Info --------------------------------------------------------------

// The display address the reports print: the business name, the address lines,
// then city + ", " + state code + two blanks + postal code.
QString BuildDisplayAddress(const QString &busName, const QString &address, const QString &city,
                            const QString &stateCode, const QString &postalCode);

// The SMTP authentication types, in the list's order: the position is the code
// kept in OwnerZRowUpdateCnt.
const QStringList &AuthTypeNames();
// What the list shows for a stored code: the entry's position, or, for a null
// or unknown code, no position and the text of a marked entry ("not set",
// "unknown code 7").
struct TAuthShown {
    std::optional<int> index;
    QString marked;
};
TAuthShown AuthTypeShown(const std::optional<int> &code);

// The stored SMTP password, as the settings window reaches it: its state and
// the routines that store a typed one (sealed) or remove it. The program sets
// the e-mail sender's store, so window and sender share one routine. The
// password itself never comes back.
class TOwnerPasswordStore {
public:
    enum class State { NotSet, Stored, StoredUnencrypted, Unreadable };
    struct Status {
        State state = State::NotSet;
        QString reason;  // Unreadable: why, and how to put it right
    };
    virtual ~TOwnerPasswordStore() = default;
    virtual Status status() = 0;
    // Stores password sealed; throws on failure (nothing is stored then).
    virtual void save(const QString &password) = 0;
    virtual void remove() = 0;
};
// The status as the page shows it beside the password.
QString PasswordStatusText(const TOwnerPasswordStore::Status &status);

// ---- Key Control ---------------------------------------------------------------

struct TCounterRow {
    int keyId = 0;
    QString name;
    std::optional<qint64> value;  // KeyNextNumber; null for a counter never set
};
std::vector<TCounterRow> ReadCounters(data::Db &db);
std::optional<TCounterRow> ReadCounter(data::Db &db, int keyId);

// Sets the counter's Next Number to the typed text in one conditional
// statement, so that no row is held and NextKey on other desks never waits.
// Refused, with a message naming the counter and its value, for text that is
// not a whole number from 0 up (an empty one among them) and for a number
// below the counter's value when it is written (every number below was handed
// out). Returns the message; empty when written.
QString SetCounterNextNumber(data::Db &db, int keyId, const QString &typed);

// ---- Grid Display --------------------------------------------------------------

// The grid tree's text for the master layout (no user name).
inline const QString kMasterNode = QStringLiteral("<Master>");

// The users listed under "<Users>", upper-cased, without repeats: the names of
// umNames (menuSecurity), else the users of the stored layouts, the master
// layout ("<Master>") among them.
QStringList GridLayoutUsers(data::Db &db, bool menuSecurity);
// The windows of the master layout, each with its grids (names that differ
// in case only count once), read in one statement.
struct TLayoutForm {
    QString form;
    QStringList grids;
};
std::vector<TLayoutForm> MasterLayoutForms(data::Db &db);

struct TGridColumnRow {
    qint64 rowId = 0;  // ApplDGRowID
    QString title;
    bool shown = false;  // DGShow 1
    int column = 0;
};
// The layout rows of a user ("<Master>": the master layout), window and grid,
// by column number.
std::vector<TGridColumnRow> GridColumnRows(data::Db &db, const QString &user, const QString &formName,
                                           const QString &gridName);
// Numbers the rows in list order: the marked ones 0, 1, 2, ..., the others -1
// with DGShow 0; each row found by its key, DGShow set also where the number
// stays. One transaction.
void RenumberGridColumns(data::Db &db, const std::vector<std::pair<qint64, bool>> &rowsMarked);
// Deletes every layout row of the user (without regard to case); returns the
// number of rows deleted.
int DeleteGridUser(data::Db &db, const QString &user);
// Deletes the user's rows of the window; the caller copies the master's in the
// same transaction.
void DeleteGridUserForm(data::Db &db, const QString &user, const QString &formName);
