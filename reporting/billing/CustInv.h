#pragma once
// The customer invoices window "Customer Invoices": the invoices of one
// customer (optionally from a cut-off run date) or of a range of numbers, in
// DMAcctAr's Query_Invoice (TCustInvRules); from the list it reprints
// invoices, voids them (TfrmVoidMess asks the comment) and opens the
// customer window or the customer's lab history.
//
// The main window opens it with Execute(): modal to the main window only
// (window-modal on its parent), so that the customer and history windows it
// opens take input while it shows. The customer and history windows open it
// for a customer by setting Label_CustomerCode and calling FormShow (shown
// without modality). Closing clears Label_CustomerCode; Query_Invoice keeps
// its selection for the payments window.
//
// Reprints by the invoice's Type: "I1" the invoice template through print
// control as "Invoice" for the operator; "M1" the micro report process's
// report and invoice of the invoice's labs; any other type nothing. A
// reprint selects the list again and stands on the invoice reprinted;
// "Reprint - ALL" takes the numbers from the current row to the end first,
// reprints each (print control shown for the first invoice it prints; its
// Cancel ends the run) and selects the list again once, on the last one.
// "Use TOTAL on Invoice" (ticked at start) makes every invoice printed during
// the program's run show each lab's Total_due, unticked its Balance.
#include "platform/ui/Lazy.h"
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TCustInvRules;
class TDMAcctAr;
namespace data {
class DbGrid;
}

class TForm_CustInv : public QDialog {
    Q_OBJECT
public:
    // parent: the main window, to which Execute is modal.
    explicit TForm_CustInv(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TForm_CustInv() override;

    // The date the cut-off starts from and a void's date (today unless a test sets it).
    static std::function<QDate()> Today;

    // Prints an "I1" invoice prepared in the invoice template; returns print
    // control's result. Default: frmPrintCtrl->PrnRptUser(*QR_Invoice3,
    // "Invoice", "", show) (the operator's own printer rows).
    std::function<int(bool show)> PrintInvoice;

    // With a code in Label_CustomerCode: shown, brought to the front, that
    // customer's invoices listed. Without: the code cleared and dmCust's
    // address data source disabled. Then the mode's controls are arranged.
    void FormShow(QObject *Sender);
    // The main window's (and the payments window's) modal show: as FormShow,
    // then modal to the parent window until closed. A window shown already is
    // only brought to the front (returns Rejected).
    int Execute();
    void FormClose();

    // Query_Invoice := the invoices of the mode: the customer's (with the
    // cut-off when ticked), or the typed range; on the last row.
    void GetInvoices(const QString &customerCode);
    // The invoice print's datasets for invoices first..last (the micro report
    // process's preparation).
    void PrepInvoice(int first, int last);
    // Reprints the current invoice; print control's result for "I1", else 0.
    int ReprintInvoice(bool showPrintControl);

    // ---- handlers, callable from tests ----------------------------------------------------
    void RGSelectOptionsClick();
    void BitBtn_CustomerLookupClick();
    void BitBtnRefineClick();
    void ReprintInvoice1Click();
    void ReprintALL1Click();
    void VoidInvoiceClick();
    void JumptoInformation();
    void JumptoHistory(bool invoicedLabsOnly);
    void CheckBox_TotalClick();

    bool customerMode() const;
    void setCustomerMode(bool on);  // arranges the controls (RGSelectOptionsClick)

    // ---- components ----------------------------------------------------------------------------
    data::DbGrid *dbgInvoices;
    QGroupBox *RGSelectOptions;
    QRadioButton *rbCustomer;   // "C&ustomer"
    QRadioButton *rbInvoiceNo;  // "Invoice &No"
    QCheckBox *chkCutOffDate;
    QDateEdit *dbeCutOffDate;
    QPushButton *BitBtn_CustomerLookup;
    QLabel *lblStartingInvoice;
    QLineEdit *dbeStartingInvoice;
    QLabel *lblLastInvoice;
    QLineEdit *dbeLastInvoice;
    QPushButton *BitBtnRefine;
    QLabel *DBText_Name;
    QLabel *Label_CustomerCode;
    QCheckBox *CheckBox_Total;
    QPushButton *BitBtn_Close;
    QMenu *PopupMenu1;
    QAction *ReprintInvoice1;
    QAction *ReprintALL1;
    QAction *VoidInvoice;
    QAction *Information1;
    QAction *History1;
    QAction *InvoicedLabsOnly1;

    std::vector<int> CWInvoices;  // column widths of dbgInvoices

    static const QString Cinv001;  // "Invalid starting invoice number. (CINV001)"
    static const QString Cinv002;  // "Invalid last invoice number. (CINV002)"

protected:
    void done(int r) override;

private:
    TDMAcctAr &acct_;
    std::unique_ptr<TCustInvRules> rules_;
    void buildWindow();
    void prepare();  // FormShow without the show
    bool listed() const;
    int currentNumber() const;
    void showName(const QString &name);
    void reselect(int number);
    int reprint(int number, const QString &type, bool showPrintControl);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TForm_CustInv> Form_CustInv;
