#pragma once
// Lab numbers, without a window: a date prefix (the working date formatted
// with setting LabPrefixPattern, "J" standing for the day of the year), "-"
// and a sequence zero-padded to LabNumberLength digits (a longer one is not
// cut). The lab window's New, Locate, Auto Number box, lab-number box and Set
// button call these; the window mirrors the state kept here (LastLab is its
// hidden Label_LastLab, NextLab its set queue ListBox_NextLab, AutoNumber its
// CheckBoxAutoNumber).
//
// Counters (table Key): "LabDate" keeps the prefix of the last number made,
// one counter per prefix (its own text) the next sequence. Rules worth knowing:
// - The compare-and-set of "LabDate" is one statement in one transaction, so
//   one desk starts a new prefix; a number is inserted against the unique
//   LabNo, and a clash takes the next number (TLabNew).
// - A prefix must be digits without a leading zero that fit a 32-bit integer
//   (it is stored in "LabDate"); another prefix, a missing "LabDate" row or a
//   counter that gives 0 makes no number, with a message. Every search for a
//   free number is bounded (MaxTries).
// - A typed sequence longer than LabNumberLength keeps its digits
//   (20091107-1000 stays 20091107-1000); only surplus leading zeros go.
// - With "J" the prefix is one to three characters longer than the part of
//   the pattern before it: completion and the pattern check take the "-"
//   anywhere there (2026365-001 under "yyyyJ").
// - Manual numbering stops when the date question is not answered.
// - A saved lab that is renumbered moves its result rows with it (the lab
//   data module does the move), or keeps its number when the new one is in use.
#include "core/DateQuestion.h"
#include "platform/data/Db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TDataModule_Lab1;
class TdmXAppl;

// Program-wide values of the lab window, read by other windows too.
extern QString LabPrefixPattern;  // setting LabPrefixPattern, read at the lab window's first show
extern QString datepattern;       // setting DatePattern; "mm/dd/yy" once a date was asked while empty

class TLabNumbering {
public:
    TLabNumbering(TDataModule_Lab1 &lab, TdmXAppl &appl);
    ~TLabNumbering();
    TLabNumbering(const TLabNumbering &) = delete;
    TLabNumbering &operator=(const TLabNumbering &) = delete;

    // The clock for a working date that is not set; default: now.
    std::function<QDateTime()> clock;
    // The date question; default: the program's dateQuestion.
    DateQuestion *Dates = nullptr;
    // Shows an existing lab (the lab window's LocateDisplay), for manual
    // numbering of a number in use; default: the lab view is left on it.
    std::function<void(const QString &labNo)> LocateDisplay;

    // ---- settings (the lab window's first show) ----------------------------------------
    // LabPrefixPattern, LabNumberLength and LabPatternLength. Throws
    // data::DbError (Conversion) when LabNumberLength is no whole number.
    void ReadSettings();
    int LabNumberLength = 0;
    int LabPatternLength = 0;  // pattern + "-" + sequence, as long as a fixed-width number is

    // ---- window state ---------------------------------------------------------------------
    bool AutoNumber = true;  // CheckBoxAutoNumber: ticked at every start
    QString LastLab;         // Label_LastLab: the last number completed
    QStringList NextLab;     // ListBox_NextLab: "SET,<lab>,<customer>,<source lab>"

    // ---- the number -----------------------------------------------------------------------
    // The prefix of the date under the pattern.
    static QString LabPrefix(const QString &pattern, const QDate &date);
    QString LabPrefix(const QDate &date) const { return LabPrefix(LabPrefixPattern, date); }
    // Prepends pad until text is at least length long.
    static QString LeftPad(int length, const QString &pad, const QString &text);
    // True when the prefix can be kept in "LabDate": digits, no leading zero, 32-bit.
    static bool CountablePrefix(const QString &prefix);
    // The next number for the date from the counters; empty when none was
    // given (the reason was shown).
    QString BuildLabNo2(const QDateTime &date);
    // True when Labs has the number; the lab view is left on it (empty when free).
    bool CheckLabExists(const QString &labNo);
    // True when Labs has the number; the lab view stays where it is.
    bool LabInUse(const QString &labNo);
    // The working date, or the clock's date and time when it is not set.
    QDateTime workingDate() const;

    // The numbering step of New: automatic (the next free number) or, with
    // AutoNumber off, manual (a date and a sequence from the date question;
    // the working date becomes that date). Nothing when no number was given,
    // the question was not answered, or the manual number is in use (that lab
    // is then shown through LocateDisplay).
    std::optional<QString> NumberNewLab();
    // The next free number for the working date (automatic numbering); the lab
    // view is left on it. Nothing when the counters give none or no free
    // number turns up in MaxTries (said to the operator).
    std::optional<QString> NextFreeNumber();
    static constexpr int MaxTries = 10000;

    // The Auto Number box was clicked: ticking it asks for the working date.
    void CheckBoxAutoNumberClick(bool checked);
    // The main window's working-date prompt: false when the question was not answered.
    bool PromptWorkingDate(QDateTime &date);

    // ---- typed numbers --------------------------------------------------------------------
    // Completes a typed number: a sequence alone (up to LabNumberLength
    // characters, or digits without "-" while the number fits LabNoWidth)
    // takes the prefix of LastLab; a longer text is prefix (as long as the
    // pattern, with its "-") and sequence. The result becomes LastLab. One
    // message at most: "You must enter on Complete lab number" (a sequence
    // before any number), else "Error in Lab Number / format" (the "-" not
    // right after the prefix); LookupReported says whether one was shown.
    QString VerifyLabLookup(const QString &typed);
    bool LookupReported = false;
    static constexpr int LabNoWidth = 14;  // characters of Labs.LabNo
    // True when the first "-" of the number comes right after as many
    // characters as LabPrefixPattern has; with "J", right after the part
    // before it and one to three digits of the day of the year.
    bool HyphenInPlace(const QString &labNo) const;
    // Leaving the lab-number box EditLab of the shown lab. When it was
    // modified, the lab's LabNo is completed; a saved lab is renumbered at
    // once with its result rows (its other pending changes are saved first),
    // or keeps its number with a message when the new one is in use. Returns
    // false when the focus must return to the box (the "-" is out of place;
    // such a number is not saved here).
    bool EditLabExit(bool modified);

    // ---- sets -----------------------------------------------------------------------------
    // Reserves numbers for the further samples of a set (samples less one):
    // each the next number that is neither in Labs nor queued, appended to
    // NextLab with the customer and the source lab. Stops when the counters give none.
    void ReserveSet(int samples, const QString &customer, const QString &sourceLab);
    // The parts of a set-queue entry; nothing when it is no set entry.
    struct SetEntry {
        QString labNo, customer, sourceLab;
    };
    static std::optional<SetEntry> ParseSetEntry(const QString &entry);

private:
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    data::Db &db() const;
    // Asks the date question (DatePattern "mm/dd/yy" from then on when it is empty).
    std::optional<DateQuestion::Answer> askDate(DateQuestion::Mode mode);
    std::pair<int, int> hyphenRange() const;  // where the first "-" of a number may stand
    int takeSequence(const QString &prefix);
};

// The program's instance: set by the program (and by tests); may be null.
extern TLabNumbering *LabNumbering;
