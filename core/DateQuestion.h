#pragma once
// The date question: the operator gives a date, and with it a lab sequence
// number when asked for both. Rules ask through this interface; the program
// (program/App) answers with the date dialog (DateDialogQuestion,
// core/GetDate.h), a test with a script. No widgets.
#include <QDateTime>
#include <QString>

#include <optional>

class DateQuestion {
public:
    enum class Mode {
        Date,        // the system working date
        DateAndLab,  // the date received and a lab sequence number
    };
    struct Answer {
        QDateTime date;  // midnight of the day given
        QString labNo;   // as typed; empty in Mode::Date
    };

    virtual ~DateQuestion();
    // nullopt when the operator cancels or gives no date.
    virtual std::optional<Answer> ask(Mode mode) = 0;
};

// The program's date question; null until the program wires one.
extern DateQuestion *dateQuestion;
