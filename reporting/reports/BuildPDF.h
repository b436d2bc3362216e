#pragma once
// The state-form window: each showing fills the state laboratory form with
// the lab current in the lab window (TStateLabForm, "Print PDF" fills again).
// Memo1 shows the mapping file's lines (after a print run, what was printed),
// ListBox1 every value written ("field=value"; never cleared).
#include "reporting/reports/StateLabForm.h"

#include "platform/ui/Lazy.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmBuildPDF : public QDialog {
    Q_OBJECT
public:
    TfrmBuildPDF(TDataModule_Lab1 &lab, TdmCust &cust, TdmXAppl &appl, QWidget *parent = nullptr);
    ~TfrmBuildPDF() override;

    TStateLabForm &rules() { return rules_; }
    // The outcome of the last fill.
    const TStateLabForm::Outcome &lastFill() const { return last_; }

    void FormShow();
    void btnPrintPDFClick();
    void btnCloseClick();

    QPlainTextEdit *Memo1;
    QListWidget *ListBox1;
    QPushButton *btnPrintPDF;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStateLabForm rules_;
    TStateLabForm::Outcome last_;
};

extern ui::Global<TfrmBuildPDF> frmBuildPDF;
