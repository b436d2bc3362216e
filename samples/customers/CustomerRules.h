#pragma once
// The customer window's rules without a widget: the customer-code change, the
// address flip, the state's water-system web address and the site-address
// text. The window (samples/customers/Customer.h) asks the operator and calls these.
//
// Rules worth knowing:
// - A customer code is at most 12 characters and never empty; it is in use
//   when Customer or any table the change moves holds it, in any letter case.
// - A code change is one transaction: the caller's pending edits, the in-use
//   test again, one bound UPDATE per table of CodeTables() (Customer last).
//   Any failure rolls all of it back. Only rows holding exactly the old code
//   move (a legacy row in another case may belong to another customer).
// - A flip swaps the types of the site address and the address of the menu's
//   type in one transaction, whatever address is shown; the partner is looked
//   for in the database. No row is left with the passing type "9".
#include "platform/data/Db.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class TCustomerRules {
public:
    explicit TCustomerRules(data::Db &db) : db_(db) {}

    static constexpr int CodeWidth = 12;
    // The tables a code change moves, in the order it moves them (Customer last).
    static const QStringList &CodeTables();

    // ---- code change ------------------------------------------------------------------------
    // Empty when newCode (already upper-cased) may become a customer's code;
    // else the message that refuses it.
    QString CodeRefusal(const QString &newCode);
    // True when Customer or a table of CodeTables() holds the code, in any case.
    bool CodeInUse(const QString &code);
    // Gives every row holding oldCode newCode. pending runs first inside the
    // transaction (the window posts its edits there). Returns the refusal
    // message when the code is refused inside the transaction (nothing
    // changed; also when the Customer key refuses the code), empty after
    // the change. Database errors are thrown
    // (data::DbError) after the rollback; a Customer row that is gone is
    // ErrorKind::Changed.
    QString ChangeCode(const QString &oldCode, const QString &newCode, const std::function<void()> &pending = {});

    // ---- flip --------------------------------------------------------------------------------
    // "Sorry there is no current Business Address" (type "2"), "... Admin ..." ("3").
    static QString FlipRefusal(const QString &menuType);
    // Swaps the types of the site row and the row of menuType ("2" or "3").
    // pending runs first inside the transaction. Returns the refusal message
    // when the customer lacks either row (nothing changed), else empty.
    QString Flip(const QString &code, const QString &menuType, const std::function<void()> &pending = {});
    // The extra-copy code after a flip with menuType: "CR" becomes "BB" ("2")
    // or "AB" ("3"); "BB" becomes "CR" for "2", "AB" becomes "CR" for "3".
    static QString CCRptAfterFlip(const QString &ccRpt, const QString &menuType);

    // ---- state web page ----------------------------------------------------------------------
    static const QString SettingOshdWeb;  // "OSHDWeb"
    // The page of a water system: nothing (an empty URL) when the ID does not
    // begin with "41"; else the base followed by the ID's third to seventh
    // characters, percent-encoded. A base that is no http(s) address with a
    // host gives an empty URL and the message naming the setting in problem.
    static QUrl OshdWebUrl(const QString &base, const QString &id, QString *problem);

    // ---- site address ------------------------------------------------------------------------
    // The customer's site address as text for the reports: the name and a CR
    // when lines is 3 or more, the street and a CR, then city, ", ", state,
    // one blank, postal code. Without a site row: the separators alone.
    QString SiteAddress(const QString &code, int lines);

private:
    data::Db &db_;
    bool inUse(const QString &table, const QString &code);
    QString changeCode(const QString &oldCode, const QString &newCode, const std::function<void()> &pending);
};
