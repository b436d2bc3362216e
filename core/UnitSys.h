#pragma once
// Typing rules of date boxes: a typed blank completes the part being typed
// from a reference date, and leaving a box completes a partial date. The
// holder window is never shown; date boxes call it from their change and exit
// handlers, the lab results grid from its cell handler.
//
// A reference date that is not valid (0 in the original) means now.
#include <QDateTime>
#include <QWidget>
#include <functional>

class QLineEdit;
namespace data {
class Field;
}

class TfrmUnitSys : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUnitSys(QWidget *parent = nullptr);
    ~TfrmUnitSys() override;

    // From a date box's change handler: only when the operator typed (the box
    // is modified) and it is not empty. A blank typed as the last of fewer
    // than 8 characters completes the month, day or two-digit year from
    // RefDate; the caret then goes to position 10 (the end when shorter).
    void DateEdit(QLineEdit *Edit, const QDateTime &RefDate);

    // From a date box's exit handler: completes a partial date (a day alone
    // takes RefDate's month and year, month/day takes its year). A text that
    // then reads as a date is put into the box; otherwise the box keeps its
    // text and takes the focus back. An empty box is left alone.
    void DateExit(QLineEdit *Edit, const QDateTime &RefDate);

    // Completes a date typed into a grid cell: an empty Text first becomes now
    // formatted with datePattern (the lab window's date pattern; empty: short
    // date and time). The reference is Text read as a date (month/day alone:
    // that day of this year); completion as DateExit. Result is the completed
    // text when it reads as a date, else empty (also when Text is no date at all).
    void ColDateExit(const QString &Text, QString &Result, const QString &datePattern = {});

    // The clock for "now" and for the year window of two-digit years (tests set it).
    std::function<QDateTime()> clock;

    // Today by the program's frmUnitSys clock when there is one, else the system's.
    static QDate Today();
    // The text setter of a date field whose box takes dates as operators type
    // them (two-digit years, month/day alone; a time after the date is
    // dropped), with Today: an empty text clears the field, a text that is no
    // date is refused with "'<text>' is not a valid date".
    static void TypedDateText(data::Field &field, const QString &text);

private:
    QDateTime now() const;
    QString complete(const QString &text, const QDateTime &ref) const;
    bool readsAsDate(const QString &text) const;
};

extern TfrmUnitSys *frmUnitSys;
