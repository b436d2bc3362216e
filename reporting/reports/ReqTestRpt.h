#pragma once
// "Required by Tests" (modal, the main window's "Status Req'd Tests"): the
// two required-test lists through print control.
// - "Upcoming Due Dates": the required tests due from "Starting:" to
//   "Until:" (both listed) of customers with a lab collected since "Active
//   After:", printed as "OSHD Required by" (qrxReqTest2).
// - "Acct's w/o Dates": first the missing required tests of every water
//   system and source (WhichAcctsNeedRecords, PopulateReqTests), then the
//   customers with a test without due date and a lab since "Active After:",
//   printed as "Customers needing OSHD dates" (qrxReqTest1).
// Each show sets the dates: now less 730 days, now, now plus 180 days. The
// rules are TReqTestRules (samples/customers/ReqTestRules.h).
#include "platform/ui/Lazy.h"

#include <QDialog>
#include <memory>

class QDateEdit;
class QProgressBar;
class QPushButton;
class TdmCust;
class TdmXAppl;
class TqrxReqTest1;
class TqrxReqTest2;
namespace ui {
class Progress;
}

class TfrmReqTestRpt : public QDialog {
    Q_OBJECT
public:
    TfrmReqTestRpt(TdmCust &cust, TdmXAppl &appl, TqrxReqTest2 &dueList, TqrxReqTest1 &withoutDates,
                   QWidget *parent = nullptr);
    ~TfrmReqTestRpt() override;

    static const QString ReportDue;           // "OSHD Required by"
    static const QString ReportWithoutDates;  // "Customers needing OSHD dates"

    void FormShow();
    void btnUpdateClick();  // "Upcoming Due Dates"
    void Button1Click();    // "Acct's w/o Dates"

    QDateEdit *edtActiveDate;
    QDateEdit *edtStartingDate;
    QDateEdit *edtEndingDate;
    QDateEdit *DateTimePicker1;  // has no effect; hidden
    QProgressBar *ProgressBar1;
    QPushButton *btnUpdate;
    QPushButton *Button1;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmCust &cust_;
    TdmXAppl &appl_;
    TqrxReqTest2 &dueList_;
    TqrxReqTest1 &withoutDates_;
    std::unique_ptr<ui::Progress> progress_;
};

// The program's instance: set by the program (and by tests); cleared when destroyed.
extern ui::Global<TfrmReqTestRpt> frmReqTestRpt;
