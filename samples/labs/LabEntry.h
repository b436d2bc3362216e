#pragma once
// The lab window's rules without a widget: the settings of its first show,
// the time-typing formats, locking and unlocking a reported lab with its
// editlog row, the analyte-count check of Locate, the customer code written
// through to the result rows, and SmallerNot0. The window (samples/Lab1.h)
// binds its controls and calls these; result entry is TLabResults.
//
// Rules worth knowing:
// - A reported lab (one with Date_reported) is shown with automatic editing
//   off on the lab view and the enabled result views; Unlock switches it on
//   and, for a reported lab only, appends an editlog row.
// - A lab with more than 200 chemistry rows is asked about with Yes and No:
//   only Yes deletes them (with the lab's total due, in one transaction);
//   No, Escape or closing the question keeps them.
// - A time typed without AM or PM (format "AM") takes its half of the day
//   from the time typed, not from the clock alone: 13 to 23 are afternoon
//   hours (shown 1 to 11 PM), 00 is 12 AM, and an hour of the 12-hour dial
//   is read as the latest such time not after now (09:00 typed at 4 PM is
//   9 AM, 03:25 typed then is 3:25 PM; typed at 9 AM both are AM).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "samples/labs/LabResults.h"

class TDataModule_Lab1;
class TLabNew;
class TdmCust;
class TdmXAppl;
namespace data {
class Db;
}

// Program-wide: setting TimeFormat, read at the lab window's first show.
extern QString timeformat;

class TLabEntry {
public:
    TLabEntry(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust, TLabNew &labNew);
    ~TLabEntry();
    TLabEntry(const TLabEntry &) = delete;
    TLabEntry &operator=(const TLabEntry &) = delete;

    TLabResults Results;
    // The clock of the unlock's time stamp and of time typing; default: now.
    std::function<QDateTime()> clock;
    QDateTime now() const;

    // ---- settings ---------------------------------------------------------------------------
    // Every setting of the first show but the combo lists (the window fills
    // those): New's lists and numbering, RequiredFieldsLabBeforePrint,
    // DatePattern, TimeFormat, AutoLabNumber, NitrateDefault. Throws
    // data::DbError (Conversion) for a LabNumberLength that is no whole number
    // or an AutoLabNumber that is no Boolean or number.
    void ReadSettings();
    // ReadSettings when the settings changed since they were read (on this
    // desk or another): the window runs it before it uses them.
    void RefreshSettings();
    bool AutoLabNumber = true;  // read and converted; not used further

    // ---- time boxes ----------------------------------------------------------------------------
    // The text that replaces what was typed into a time box (its last
    // character a blank), for the time format; nothing when it stays.
    static std::optional<QString> TimeTyped(const QString &format, const QString &text, const QTime &now);

    // B when B is not 0 and smaller than A, else A.
    static int SmallerNot0(int a, int b);

    // ---- locking -------------------------------------------------------------------------------
    // Automatic editing of the lab view and of the result views whose data
    // sources are enabled.
    void SetAutoEdit(bool on);
    // The lab shown is reported: its views are locked until Unlock.
    bool LabReported() const;
    // Edit1Click: unlocks the shown lab; a reported one gets an editlog row.
    void Unlock();
    // Appends an editlog row: customer, lab, report date, now, an empty user, type.
    void EditLog(const QString &customer, const QString &labNo, const QDate &reported, const QString &testType);

    // ---- Locate -------------------------------------------------------------------------------
    // Removes the keyless rows that Locate clears (DeleteBlankRec). They are
    // rare: one indexed look for any (StrayRowsCheck) comes first, since a
    // delete writes, and tells the other desks, even when it finds nothing.
    void DeleteStrayRows();
    static QString StrayRowsCheck(const data::Db &db);
    // More than 200 chemistry rows: the question; Yes deletes them all and
    // sets the total due again. Returns true when rows were deleted.
    bool CheckAnalyteCount(const QString &labNo);
    static constexpr int MaxAnalytes = 200;
    static QString AnalyteQuestion(const QString &labNo);

    // ---- customer ------------------------------------------------------------------------------
    // Leaving a modified customer-code box: the result rows take the lab's
    // customer code; the customer's addresses are read again when the
    // customer data module holds another customer.
    void CustomerCodeExit();

private:
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    TdmCust &cust_;
    TLabNew &labNew_;
    std::optional<quint64> settingsAt_;  // TdmXAppl::SettingsGeneration when they were read
};
