#pragma once
// The business report's rules: the labs collected in a date range, micro
// (with their LabsH2o row) or chemistry (each LabsChem row of one test), for
// customers with a water-system id, without one, or both, into the accounts
// module's scratch query Query_Temp1; and its counts: the rows, the rows with
// a price above 0 (the lab's Total_due for micro, the row's Price for
// chemistry) and the sum of those prices, counted by the database over the
// integer money columns, so the total is exact.
//
// A water-system id counts when it holds more than blanks: "No" takes a null
// or blank id. The dates are bound as dates, both days included.
#include "platform/data/Money.h"

#include <QDate>
#include <QString>

class TDMAcctAr;

class TBusReport {
public:
    enum class PublicId { None = -1, Yes = 0, No = 1, Both = 2 };
    enum class TestType { None = -1, Micro = 0, Chem = 1 };

    struct Criteria {
        QString testCode;
        QDate begin, end;
        PublicId publicId = PublicId::None;
        TestType testType = TestType::None;
    };
    struct Counts {
        qint64 records = 0;
        qint64 withPrice = 0;
        data::Money total;
    };

    explicit TBusReport(TDMAcctAr &accounts);

    // The message of the last failing check, in the order: a chemistry test
    // code, a public choice, a test type; empty when all pass.
    static QString Check(const Criteria &criteria);

    // Opens Query_Temp1 on the labs the criteria select (by lab number) and
    // returns their counts. The criteria must pass Check.
    Counts GetData(const Criteria &criteria);

    // "#,##0.00".
    static QString TotalText(data::Money total) { return total.format(QStringLiteral("#,##0.00")); }

private:
    TDMAcctAr &accounts_;
};
