#pragma once
// The required-test windows of the customer side:
// - TfrmVerifyTest ("frmVerifyTest"): the laboratory's results of one
//   required test (dmCust->q1_ through dsQ1_); "GoTo Lab" closes it with OK,
//   Close with Cancel. The customer window's "Check Tests" fills and shows it.
// - TfrmReqTestUpdate ("frmReqTestUpdate"): the Chem Update (TReqTestRules)
//   with its progress in the window's bar. Run() is the main window's
//   "Update Req'd Tests": the update, then the window shown modally.
#include "platform/ui/Lazy.h"

#include <QDialog>
#include <memory>

class QListWidget;
class QProgressBar;
class QPushButton;
class TdmCust;
class TdmXAppl;
namespace data {
class DbGrid;
}
namespace ui {
class Progress;
}

class TfrmVerifyTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVerifyTest(TdmCust &cust, QWidget *parent = nullptr);
    ~TfrmVerifyTest() override;

    data::DbGrid *dbgVerify;
    QPushButton *btnGoToLab;  // "GoTo Lab": result OK
    QPushButton *btnClose;    // "Close": result Cancel
};

class TfrmReqTestUpdate : public QDialog {
    Q_OBJECT
public:
    TfrmReqTestUpdate(TdmCust &cust, TdmXAppl &appl, QWidget *parent = nullptr);
    ~TfrmReqTestUpdate() override;

    // The update, then the window shown modally.
    void Run();
    // "Chem Update" with the busy cursor; a refusal reaches the operator.
    void btnUpdateClick();

    QPushButton *btnUpdate;
    QPushButton *btnClose;
    QProgressBar *ProgressBar1;  // 0 to 100
    QListWidget *lbTemp;         // hidden
    QListWidget *lbtemp2;        // hidden

private:
    TdmCust &cust_;
    TdmXAppl &appl_;
    std::unique_ptr<ui::Progress> progress_;
};

// The program's instances: set by the program (and by tests); cleared when destroyed.
extern ui::Global<TfrmVerifyTest> frmVerifyTest;
extern ui::Global<TfrmReqTestUpdate> frmReqTestUpdate;
