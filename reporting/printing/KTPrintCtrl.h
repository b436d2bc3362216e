#pragma once
// Print control's window "Print Control": the face of the rules in
// PrintControl.h (TPrintControl), which it owns. It lists the rows in a grid
// and binds its buttons and menu to the rules; the entry points decide
// whether the window shows.
//
//   frmPrintCtrl->PrnRptUser(report, "Invoice", "ARTest", true);   // Printed when everything printed
//   frmPrintCtrl->PrnRptEmail(report, {}, {}, "a@x.test, b@y.test", {});
//
// While the window shows, rows another desk changed are read again at once
// (TPrintControl::CatchUpRows).
//
// The grid's selection is the rules' selection: what the operator selects
// here is what a later silent PrnRptUser prints on.
#include "platform/ui/Lazy.h"
#include "platform/print/Print.h"
#include "reporting/printing/PrintControl.h"
#include "reporting/printing/PrintCtrlPort.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

namespace data {
class DataSource;
class Db;
class DbGrid;
}  // namespace data
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TdmXAppl;
class TPrintedReport;

class TfrmPrintCtrl : public QDialog {
    Q_OBJECT
public:
    // Results of PrnRptUser (TPrintCtrlPort's).
    static constexpr int Silent = TPrintCtrlPort::Silent;
    static constexpr int Printed = TPrintCtrlPort::Printed;
    static constexpr int Cancelled = TPrintCtrlPort::Cancelled;
    static constexpr int NotPrinted = TPrintCtrlPort::NotPrinted;

    // appl: the settings store the rules use (see TPrintControl).
    explicit TfrmPrintCtrl(TdmXAppl *appl, QWidget *parent = nullptr);
    ~TfrmPrintCtrl() override;

    TPrintControl &rules() { return *rules_; }

    // The connection changed: the rows of the last preparation belong to the
    // old database and are dropped.
    void setConnection(data::Db *db);

    // ---- entry points ---------------------------------------------------------
    // pReportName empty: the report's title; pUserName empty: the operator's
    // user name. pShowForm: prepares the rows and shows the window; the result
    // is Printed, NotPrinted or Cancelled. Silent: after 10 ms prints on the
    // rows and selection that the last shown window of this user key and
    // report name left; Silent or NotPrinted. A silent call for a name no
    // window was shown for yet shows the window.
    int PrnRptUser(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName, bool pShowForm);
    // Prepares the rows, adds the e-mail row for pEmailAddresses (comma text)
    // and shows the window. pPDFFileName empty: a name made from the report's
    // Hint, pReportName and the date and time. Returns the window's result.
    int PrnRptEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                    const QString &pEmailAddresses, const QString &pPDFFileName);
    // Pause or resume the default printer's queue; a refusal is shown and returned.
    print::Result PrinterPause() { return rules_->PrinterPause(); }
    print::Result PrinterResume() { return rules_->PrinterResume(); }

    // ---- the window -------------------------------------------------------------
    void DisplaySelectedCount();
    void FormShow();
    void FormClose();

    // Buttons and menu entries.
    void bbnViewClick();
    void bbnPrintClick();
    void bbnSetupClick();
    void bbnDeleteClick();
    void btnSaveAsPDFClick();
    void bbnCancelClick();
    void IncreaseCopies1Click() { ModifyCopies(1); }
    void DecreaseCopies1Click() { ModifyCopies(-1); }
    void ModifyCopies(int pIncrement);
    void PaperSource1Click();
    void EditIdentificationText1Click();
    void SaveDatagrid1Click();
    void cbBinChange(int index);

    // ---- components -------------------------------------------------------------
    QPushButton *bbnView;
    QPushButton *bbnPrint;
    QPushButton *bbnSetup;
    QCheckBox *cbSig;
    data::DbGrid *dbgPrintCtrl;
    QPushButton *bbnDelete;
    QPushButton *btnSaveAsPDF;
    QPushButton *bbnCancel;
    QLabel *lbSelectedCount;
    QLabel *lbWin98;
    QComboBox *cbBin;
    QMenu *pmPrintCtrl;
    QAction *IncreaseCopies1;
    QAction *DecreaseCopies1;
    QAction *N1;
    QAction *PaperSource1;
    QAction *N2;
    QAction *EditIdentificationText1;
    QAction *N3;
    QAction *SaveDatagrid1;
    data::DataSource *dsmPrintCtrl;  // on the rules' rows

    // ---- state ------------------------------------------------------------------
    std::vector<int> CWPrintCtrl;  // column widths of dbgPrintCtrl
    QString gsPrinterName;         // last printer chosen in Setup
    QString pcIdentificationText;  // the text being edited

protected:
    void reject() override;  // Cancel

private:
    void applyLayout();
    void showSelection();
    void showStoredRows();  // rows another desk changed, while the window shows
    int showWindow();
    bool guarded(const std::function<void()> &action);

    TPrintControl *rules_;  // the window's first child
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmPrintCtrl> frmPrintCtrl;

// The print-control port the program wires (program/App): the window
// frmPrintCtrl, made on its first use.
class TfrmPrintCtrlPort : public TPrintCtrlPort {
public:
    int PrnRptUser(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                   bool pShowForm) override;
    int PrnRptEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                    const QString &pEmailAddresses, const QString &pPDFFileName) override;
    print::Result PrinterResume() override;
    QString DocIdent() const override;
};
