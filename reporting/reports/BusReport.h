#pragma once
// The business report window "Business Report" (modal): the labs collected
// in a date range for public, private or all water systems, micro or
// chemistry of one test, in a grid on the accounts module's Query_Temp1, with
// the number of rows, of rows with a price and the sum of those prices;
// "Export->Excel" writes the grid to a workbook. The rules are TBusReport.
#include "platform/ui/Lazy.h"
#include "reporting/reports/BusReportRules.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace data {
class DbGrid;
}

class TfrmBusReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBusReport(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TfrmBusReport() override;

    // The day the dates start from (today unless a test sets it); read at creation.
    static std::function<QDate()> Today;

    TBusReport::Criteria criteria() const;

    // ---- handlers, callable from tests ------------------------------------------------------
    void Button1Click();  // "Get Data"
    void Button2Click();  // "Export->Excel"

    QLineEdit *edtTestCode;
    QDateEdit *edbdate;
    QDateEdit *ededate;
    QGroupBox *rgPublic;
    QGroupBox *rgTestType;
    QLabel *lbRecCount;
    QLabel *lbRecCount2;
    QLabel *lbtotal;
    data::DbGrid *DBGrid1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *btnClose;

private:
    TDMAcctAr &accounts_;
    TBusReport rules_;
    QButtonGroup *public_;
    QButtonGroup *testType_;
    void showCounts(const TBusReport::Counts &counts);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmBusReport> frmBusReport;
