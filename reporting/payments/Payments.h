#pragma once
// The payments window ("Payments", modal from the main window, Alt+P) and its
// split dialog ("Split Payment - " + the customer's code). Both bind their
// controls and call TPaymentRules: the upper grid shows DMAcctAr's
// Query_Invoice (the invoice or the customer's open invoices typed into the
// invoice box), the middle grid the pending payments (Table_PayNew), the
// "New Payment" group the entry.
#include "platform/ui/Lazy.h"
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class TDMAcctAr;
class TPaymentRules;
namespace data {
class DataSource;
class DbGrid;
}  // namespace data

class TForm_PaySplit : public QDialog {
    Q_OBJECT
public:
    explicit TForm_PaySplit(TPaymentRules &rules, QWidget *parent = nullptr);
    ~TForm_PaySplit() override;

    // The labels: split total (sum of Paid) and remainder (sum of Balance), "###.00".
    void DoTotal();
    // Leaving a grid column: the part is posted (its Balance := Total_due - Paid).
    void DBGrid_SplitColExit();
    void BitBtn1Click();  // Finished
    void BitBtn2Click();  // Cancel: the parts dropped

    data::DbGrid *DBGrid_Split;
    QLabel *Label_sAMOUNT;
    QLabel *Label_sTOTAL;
    QLabel *Label_sREMAINDER;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    TPaymentRules &rules_;
    data::DataSource *source_;
};

class TForm_Payments : public QDialog {
    Q_OBJECT
public:
    TForm_Payments(TPaymentRules &rules, TDMAcctAr &accounts, TForm_PaySplit &split, QWidget *parent = nullptr);
    ~TForm_Payments() override;

    // A customer's code typed into the invoice box: shows that customer's
    // invoices. Unset, the upper grid lists the customer's open invoices
    // (those a split walks) itself.
    std::function<void(const QString &code)> ShowCustomerInvoices;
    // The comment of an invoice (the void comment dialog's text); nullopt when
    // cancelled. Unset: an input box captioned "Void Invoice Comment".
    std::function<std::optional<QString>()> AskComment;

    // Handlers, callable from tests.
    void FormShow();
    void FormClose();
    void Edit_Invoice_noExit();
    void Edit_DateExit();
    void Edit_paidExit();
    void Button_SaveClick();
    void BitBtn_PostClick();
    void Comment1Click();
    void Remove1Click();
    void DBGrid_PayNewDblClick();

    data::DbGrid *DBGrid_Invoice;
    data::DbGrid *DBGrid_PayNew;
    QGroupBox *GroupBox_NewPayment;
    QLineEdit *Edit_Invoice_no;
    QLineEdit *Edit_Date;
    QLineEdit *Edit_paid;
    QLineEdit *Edit_CheckNo;
    QLabel *Label_TransNo;
    QPushButton *Button_Save;
    QPushButton *BitBtn_Post;
    QPushButton *BitBtn_Close;
    QMenu *PopupMenu_Invoice;
    QAction *Comment1;
    QMenu *PopupMenu_PayNew;
    QAction *Remove1;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPaymentRules &rules_;
    TDMAcctAr &acct_;
    TForm_PaySplit &split_;
    std::vector<int> widthsInvoice_, widthsPayNew_;  // stored column widths of the two grids
    void clearEntry();
};

// The program's instances: set by the program (and by tests); cleared when they are destroyed.
extern ui::Global<TForm_Payments> Form_Payments;
extern ui::Global<TForm_PaySplit> Form_PaySplit;
