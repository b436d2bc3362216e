#pragma once
// The reports window "Ortelle Reports": the reports the setting "Reportlist"
// names (the text before "=" of each line, in stored order), the criteria the
// selected report asks for and its description (its row in TReportRegistry),
// and Process, which runs it (TReportProcess) with its steps written into the memo.
//
// The criteria live in the one row of the in-memory table memInput_, opened
// empty at every show and closed when the window closes, so criteria stay
// while the window is open, whatever report is chosen. Date boxes take dates
// as operators type them; an empty box is no date.
#include "platform/ui/Lazy.h"
#include "reporting/reports/ReportProcess.h"
#include "reporting/reports/ReportRegistry.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TForm_CustomerLookup;
class TdmCust;
class TdmXAppl;
namespace data {
class DataSource;
class DbGrid;
class FieldBinder;
class MemDataset;
}  // namespace data

class TfrmUnitSys;

class TfrmReports : public QDialog {
    Q_OBJECT
public:
    TfrmReports(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs, QWidget *parent = nullptr);
    ~TfrmReports() override;

    TReportProcess &Run() { return run_; }

    // Handlers, callable from tests.
    void FormShow();
    void FormClose();
    void cbReportListChange();
    QString GetReportDescription() const;
    void ResetInputFields();
    void BitBtn_CustomerLookupClick();
    void Button_ProcessClick();
    void BitBtn_CloseClick();

    // The selected report's name; empty when none.
    QString selectedReport() const;
    // The criteria row, with the text being typed handed over.
    TReportCriteria criteria();

    // The milliseconds between two end-of-month invoices (setting "EOMSleep").
    int eomsleep = 2;

    // Components.
    QListWidget *cbReportList;
    QLabel *lblCrit1;
    QLineEdit *DBEdit1;
    QLabel *lblCrit2;
    QLineEdit *DBEdit2;
    QLabel *lblCrit3;
    QLineEdit *DBEdit3;
    QCheckBox *dbcbPaidOnly;
    QPushButton *BitBtn_CustomerLookup;
    QLabel *lblRptDescCaption;  // "Report Description:"
    QLabel *lblRptDesc;
    QPushButton *Button_Process;
    QProgressBar *ProgressBar1;
    QLabel *lblSteps;  // "Processing Steps"
    QPlainTextEdit *Memo_Progress;
    data::DbGrid *DBGrid1;
    QPushButton *BitBtn_Close;
    data::MemDataset *memInput_;
    data::DataSource *dsInput_;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Leaving a date row completes the date typed (TfrmUnitSys::DateExit).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDMAcctAr &acct_;
    TdmCombinedReports &reports_;
    TReportProcess run_;
    data::FieldBinder *binder_;
    bool running_ = false;  // Process is running
    void buildControls();
    void layOut();
    void Memo_ProgressChange(const QString &line);
    void bindRow(QLabel *label, QLineEdit *edit, const TCriteriaRow &row);
    // The program's date typing rules; a holder of the window's own without one.
    TfrmUnitSys &unitSys();
    std::unique_ptr<TfrmUnitSys> ownUnitSys_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmReports> frmReports;
