#pragma once
// The tests of the current chemistry lab, without a window: the catalogue fill
// of a typed test code, the holding-time deadline, the lab's total due and
// balance, the price of the lab's price category, the expansion of group tests
// into their members and the offer to push a linked monitoring due date. The
// lab window and the lab data module call these; they work on the module's
// views and on the customer data module's current customer and source.
//
// Rules worth knowing:
// - The fill checks the lab's collection date and time before it copies
//   anything: a test typed too early is refused whole and can be typed again.
//   A fill that fails later (a catalogue order the row cannot hold, a price
//   category out of range, a total beyond the range of amounts) drops the row.
// - A test's row, its group's member rows and the lab's total are written in
//   one transaction; the due-date questions come before it.
// - Holding times are hours: a 12-hour holding time gives a deadline 12 hours
//   after collection; only a holding time below one hour counts as none.
// - Orders are exact hundredths (data::Hundredths).
// - A group that contains itself through other groups is expanded once and
//   reported.
// - A test's Linkfield is used only when it names one of the four due-date
//   columns; any other text is refused and reported.
#include "platform/data/Dataset.h"
#include "platform/data/Db.h"
#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TDataModule_Lab1;

class TLabTests {
public:
    explicit TLabTests(TDataModule_Lab1 &lab);

    // The lab's price category "1" to "5": the customer's Cust_Cat, set by the
    // lab window whenever it synchronises the lab's customer. Empty counts as "1".
    QString PriceCat;
    // Run before a row is priced, so that PriceCat follows a category changed
    // since the customer was synchronised (set by the lab window's New part).
    std::function<void()> BeforePricing;

    // ---- on the lab data module's views --------------------------------------------
    // The catalogue fill of the current chemistry row, run when its Test_code
    // changes: nothing while DataSource_LabChem is disabled or the row's
    // description is filled (its first character above a blank). A row whose
    // Test_Order is 0 takes the catalogue row's columns, its deadline, detection
    // limit, laboratory id, certification, state code (when exactly one group
    // membership names one) and, without a price, the price of the category;
    // it is posted and, when it has a description, expanded as a group.
    // Throws data::DbError (Conversion) when the lab's collection date and time
    // do not make a date-time, before anything is copied, or when the price
    // category is no number from 1 to 5 (the row is then dropped, unposted).
    void FillFromCatalogue(const QString &testCode);
    // DTTM1 of the current chemistry row := the lab's collection date-time plus
    // the test's holding time; DTTM2 := DTTM1 when the holding time is 0. A row
    // in browse state is edited and posted. Throws data::DbError (Conversion)
    // when the collection date and time do not make a date-time.
    void CalcWarningTime();
    // Tests.CollectedHours of the code; 0 when the test or its value is missing or below 1.
    int GetWarningHours(const QString &testCode);
    // Labs.Total_due := the sum of Price over the lab's chemistry rows (0 for
    // none), in edit of the lab row, which is then posted. When the post fails
    // the lab row is left as it was and the error goes on.
    void Total_DueUpdate();
    // The price of the current chemistry row for PriceCat (PriceOfCategory on
    // its Price_1 to Price_5).
    data::Money PriceBreak();
    // Offers the test's linked due date (CheckInfoUpdate), then adds a row per
    // member of the group after the current chemistry row, depth first, with
    // DataSource_LabChem switched off meanwhile. Members take the parent's
    // order plus their own, 0.01 further while that order is in use in the lab.
    // The due dates are offered first; the members' rows and the lab's total
    // are then written in one transaction: all of them or, after a failure,
    // none (the views read again).
    void TestList(const QString &testCode);
    // When the test's Linkfield names a due date that is set on the lab's
    // target row (the source row when the lab has a SourceID, else the
    // customer row of the customer data module), asks DueDatePrompt and on Yes
    // writes the pushed date and posts the row.
    void CheckInfoUpdate(const QString &testCode);
    // While DataSource_Lab is enabled and the lab is open: Balance := Total_due - Paid.
    void EditTotal_dueChange();

    // ---- rules on values ----------------------------------------------------------------
    // The first non-zero level among level n, n-1, ... 1 for category n ("" is
    // 1); zero when all are zero. Throws data::DbError (Conversion) when the
    // category is no whole number from 1 to 5.
    static data::Money PriceOfCategory(const std::array<data::Money, 5> &levels, const QString &category);
    // A time typed without ":": three characters are h:mm (930 -> 9:30), any
    // other length hh:mm from the first four (0930 -> 09:30). Else unchanged.
    static QString CollectionTime(const QString &timeCollected);
    // The date and the collection time as one date-time. Throws data::DbError
    // (Conversion) "'<text>' is not a valid date and time".
    static QDateTime CollectedAt(const QDate &dateCollected, const QString &timeCollected);
    // The date pushed by whole years: each year adds 365 days and one more when
    // the date reached lies in a leap year. Zero or fewer years: the date itself.
    static QDate PushDate(const QDate &date, int years);
    // "Update - <Linkfield>? from mm/dd/yyyy to mm/dd/yyyy".
    static QString DueDatePrompt(const QString &linkField, const QDate &from, const QDate &to);
    // The due-date column a Linkfield names (any case, blanks around), as the
    // schema spells it; empty for any other text.
    static QString DueDateColumn(const QString &linkField);
    static const QStringList DueDateColumns;

private:
    TDataModule_Lab1 &lab_;
    QStringList expanding_;  // the groups being planned, outermost first

    struct Planned;
    // Offers the due date of the test, then of each member, depth first, and
    // lists the member rows to add (cycles reported and cut).
    void planGroup(const QString &testCode, int depth, std::vector<Planned> &plan);
    void addMembers(const std::vector<Planned> &plan, data::Hundredths groupOrder, const QVariant &customer,
                    const QVariant &labNo, const QDateTime &collected);
    // Runs the writes in one transaction, after posting the lab's pending
    // changes; after a failure the lab and its rows are read again, except a
    // typed row whose own post failed (rowPosted false): it stays unsaved.
    void inOneTransaction(const std::function<void()> &write, const bool *rowPosted = nullptr);
    void backTo(const data::Bookmark &groupRow);
    // Makes the lab's own source current in the customer data module's
    // sources (the view may show all of the customer's); false when it has none.
    bool labSourceRow(const QString &customer, const QString &sourceId);
    QDateTime labCollectedAt() const;
    void setDeadline(const QDateTime &collected, int hours);
    bool orderInUse(const QVariant &labNo, data::Hundredths order);
};
