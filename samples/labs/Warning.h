#pragma once
// The holding-time warning board "Warning" (modal, the main window's Warning
// action, Alt+W): "Button1" counts the pending chemistry rows of each test by
// how soon their deadline falls (DBGrid1 on the board's memory table); the
// speed button by "Specific Labs " lists the pending rows of the board's
// current test in DBGrid2 (the lab module's Datasource_LabWarn2); a double
// click on a listed row marks that customer's pending rows of the test done
// and lists the test again. The rules are TWarningBoard.
#include "platform/ui/Lazy.h"
#include "samples/labs/WarningBoard.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class TDataModule_Lab1;
namespace data {
class DataSource;
class DbGrid;
}

class TfrmWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWarning(TDataModule_Lab1 &lab, QWidget *parent = nullptr);
    ~TfrmWarning() override;

    TWarningBoard &Board() { return board_; }

    // ---- handlers, callable from tests ------------------------------------------------------
    void Button1Click();
    void SpeedButton3Click();
    void DBGrid2DblClick();
    void SetColTitles();

    // ---- components --------------------------------------------------------------------------
    QLabel *Label1;  // "Test Type / Warning hours"
    data::DbGrid *DBGrid1;
    data::DataSource *DataSource1;
    QPushButton *Button1;
    QLabel *Label2;  // "Specific Labs "
    QToolButton *SpeedButton3;
    data::DbGrid *DBGrid2;
    QPushButton *BitBtnClose;

private:
    TDataModule_Lab1 &lab_;
    TWarningBoard board_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmWarning> frmWarning;
