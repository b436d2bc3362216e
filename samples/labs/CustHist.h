#pragma once
// The lab history "Customer Lab History" (modeless; closing hides it): the labs
// of one customer, or of all, through the accounts module's qryLabHist, with
// the invoiced / not invoiced / not reported options, a received-date cut-off,
// the lab-number or reported-date order and the invoice filter jFilterInvoice.
// A double click opens the lab in the lab window, shown modally; the popup
// deletes a lab (TDMAcctAr::DeleteLab) and opens the customer window or the
// customer's invoices where the program has set them (OnInformation,
// OnInvoices; without them those entries are disabled).
//
// Selection: the customer, cut-off, option and invoice conditions enter only
// when they apply, each value bound. A lab is invoiced when its Invoice_no is
// above 0. The cut-off compares dates. "Reported Date" lists unreported labs
// first, on both engines, each group by lab number. Listed by lab number
// without a cut-off, an invoice number or "Not Reported", the list can hold
// every lab: it is read in keyset pages of the lab number, never whole, and
// listed so already it is read again in place (its fields and the grid's
// columns stay).
#include "platform/ui/Lazy.h"
#include <QDate>
#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class TDMAcctAr;
class TForm_Lab1;
namespace data {
class DataSource;
class DbGrid;
}

// When above 0, the history lists only the labs of that invoice number. The
// customer invoices window sets it; the history's customer lookup sets it to 0.
extern int jFilterInvoice;

class TfrmCustHist : public QWidget {
    Q_OBJECT
public:
    enum SelectOption { SelectAll = 0, SelectInvoiced = 1, SelectNotInvoiced = 2, SelectNotReported = 3 };
    enum LabSort { SortLabNumber = 0, SortReportedDate = 1 };

    explicit TfrmCustHist(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TfrmCustHist() override;

    // The date Edit_Date starts from (today unless a test sets it); read at creation.
    static std::function<QDate()> Today;

    // Shows the window (when hidden), brings it to the front and lists the
    // labs of the code; lblCustCode and lblCustName take the code and that
    // customer's WSName.
    void ShowLabsFor(const QString &code);
    // The lock on the customer in lblCustCode ("This customer only"). While
    // the window is shown the check box follows, and ticking or clearing it
    // lists the labs again (with the customer's labels as that click sets them).
    void SetLockCustomer(bool value);
    bool LockCustomer() const { return FLockCustomer; }
    // Ticks or clears "Cut off Date"; the list is not rebuilt.
    void SetUseCutoffDate(bool value);
    bool UseCutoffDate() const;

    // Builds and opens qryLabHist. A code that is not empty is the customer
    // listed (and shown in the labels); an empty one lists lblCustCode's labs
    // while the lock is set and the label is filled, else all customers' labs.
    void GetLabInformation(const QString &code);

    // The customer window's ShowCustInfo and the customer invoices window,
    // for the row's customer code; set by the program.
    std::function<void(const QString &code)> OnInformation;
    std::function<void(const QString &code)> OnInvoices;
    // The lab window that a double click opens (default: the program's).
    TForm_Lab1 *LabWindow = nullptr;

    // ---- handlers, callable from tests ------------------------------------------------------
    void BitBtn_CustomerLookupClick();
    void chkFilterCustClick();
    void BitBtnRefineClick();
    void dbgLabListDblClick();
    void Information1Click();
    void Invoices1Click();
    void Delete1Click();

    int selectOption() const;
    void setSelectOption(int option);  // chooses; the list is not rebuilt
    int labSort() const;
    void setLabSort(int sort);

    // ---- components --------------------------------------------------------------------------
    QFrame *Panel1;
    QPushButton *BitBtn_CustomerLookup;
    QLabel *lblCustCode;
    QLabel *lblCustName;
    QCheckBox *chkFilterCust;
    QGroupBox *RGSelectOptions;
    QGroupBox *grpLabSort;
    QCheckBox *chkCutOffDate;
    QDateEdit *Edit_Date;
    QPushButton *BitBtnRefine;
    QLabel *Label1;
    data::DbGrid *dbgLabList;
    data::DataSource *dsLabHist;
    QFrame *Panel2;
    QPushButton *BitBtnClose;
    QMenu *PopM_History;
    QAction *CutOffDate1;
    QAction *SelectALL1;
    QAction *Invoiced1;
    QAction *NotInvoiced1;
    QAction *NotReported1;
    QAction *Delete1;
    QAction *Information1;
    QAction *Invoices1;

private:
    TDMAcctAr &acct_;
    bool FLockCustomer = true;
    QButtonGroup *options_;
    QButtonGroup *sorts_;

    void buildWindow();
    void showPopup(QWidget *on, const QPoint &pos);
    void refreshEntries();
    QString rowText(const QString &field) const;
    TForm_Lab1 *labWindow() const;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmCustHist> frmCustHist;

// The customer window's "Lab &History": the history of that customer, all its
// labs without cut-off (SetUseCutoffDate(false), SetLockCustomer(true),
// ShowLabsFor(code)). Nothing happens without the program's history window.
void ShowCustomerLabHistory(const QString &customerCode);
