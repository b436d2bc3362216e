#pragma once
// The customer window "Customer" (modeless; shown modally on a customer just
// added while a lab is made): one customer at a time through the customer
// data module's datasets, one of its addresses at a time, its sources and
// required tests. Lookup, Save, Close, the address-type selector, the code
// change, the address flips and the state's web page live here; their rules
// are TCustomerRules (samples/customers/CustomerRules.h).
//
// Other windows show a customer by setting Label_Customer and calling
// FormShow with themselves as sender (or ShowCustInfo). Shown again from the
// main window (FormShow with the window itself) it is blank until Lookup.
//
// Before the datasets move to another customer or go blank while an edit is
// pending (Lookup, another window's FormShow, the lab window's step of the
// show), the operator is asked "Discard changes?" as Close asks: Yes drops the
// edits of the customer, its shown address and source; No saves them.
//
// Work of other windows (WS, Well, the required-test popup, the label button,
// Lab History, Invoices) stays disabled until set with setHandler.
#include "platform/ui/Lazy.h"
#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TForm_Add;
class TForm_CustomerLookup;
class TdmCust;
class TdmXAppl;
namespace data {
class DbGrid;
class FieldBinder;
}

class TfrmCustomer : public QDialog {
    Q_OBJECT
public:
    // cust: the customer data module; appl: the settings (may be null: no settings read).
    explicit TfrmCustomer(TdmCust *cust = nullptr, TdmXAppl *appl = nullptr, QWidget *parent = nullptr);
    ~TfrmCustomer() override;

    // The edit state: Save enabled and the default button, Lookup no longer
    // the default, Close captioned "&Cancel". Runs when the module says an
    // edit began.
    void CustomerEditBegun();

    // Sets AddrControl for the customer through the customer data module
    // (TdmCust::AddressControlCheck). True when dmCust's Query_Customer and
    // Query_Address now stand on the customer, the address cursor on its first
    // row; false when they were left alone because this window holds an edit.
    static bool AddressControlCheck(const QString &code);
    // The customer's site address as text for the reports (TCustomerRules::SiteAddress).
    static void SiteAddress(const QString &code, int lines, QString &text);

    // The customer lookup and add dialog; default: the program's instances.
    TForm_CustomerLookup *CustomerLookup = nullptr;
    TForm_Add *AddDialog = nullptr;

    // Work of other windows: WS (BitBtn_WS), Well (BitBtn_Well), btnDymo,
    // LabHistory1, Invoices1 and the required-test popup's entries by object
    // name. Without a handler they are disabled.
    void setHandler(const QString &objectName, std::function<void()> handler);
    // True while the lab window is showing: a show then takes the customer last
    // chosen in the lookup. Unset: never.
    std::function<bool()> LabWindowShowing;

    // ---- handlers, callable from tests ------------------------------------------------------------
    void FormShow(QObject *Sender);
    void ShowCustInfo(QObject *Sender, const QString &code);
    void DisplayCustomer(const QString &code);
    void BitBtn_CustomerLookupClick();
    void ComboBox_TestAddChange();
    void FormatDisplayAddress();
    void BitBtn_SaveClick();
    void BitBtn_CloseClick();
    void ChangeCustCode();
    void Flip(const QString &menuType);
    void ST_SiteDblClick();
    void OshdWebClick();
    void ColorIndicators();
    // The required-test grid of a source ("WS": the first grid, else the second).
    // A source without rows chosen in the source grid (focused) runs Well.
    void FilterReqTest(const QString &source);
    // ---- required tests: the grids' popup, WS and Well (wired by the program) ----------------------
    // Adds the list's tests missing for the customer and source, then the grids read their rows again.
    void FillTests(const QString &code, const QString &listName, const QString &source);
    void FillTests1Click();   // "Fill Tests": the tests of the page shown
    void BitBtn_WSClick();    // water-system tests; well tests under "WS" too without sources
    void BitBtn_WellClick();  // well tests of the current source
    void DeleteTest1Click();  // asks "<test> - Delete this test?"
    void CheckTests1Click();  // the labs of the selected test in frmVerifyTest
    // "GoTo Lab" of the check window: opens that lab. Unset: nothing.
    std::function<void(const QString &labNo)> GoToLab;
    // The short id (SouceID) of the current source row, empty without one.
    QString CurrentSourceId() const;
    // True when the indicator (ST_Site, ST_Billing or ST_Admin) is blue.
    bool IndicatorLit(const QLabel *indicator) const;
    // The code shown (Query_Customer's row), empty without one.
    QString CustomerCode() const;

    // ---- components -------------------------------------------------------------------------------
    QLabel *Label_Customer;  // hidden: the code other windows pass
    // Left panel.
    QLineEdit *EditCustomer_code;
    QLineEdit *Edit_WSName;
    QComboBox *ComboBox_TestAdd;
    QLabel *ST_Site;
    QLabel *ST_Billing;
    QLabel *ST_Admin;
    QGroupBox *GroupBox_DisplayAddress;
    QPlainTextEdit *DBMemoDisplayAddr;
    QPushButton *btnDymo;
    QLineEdit *EditName;
    QLineEdit *EditAdd;
    QLineEdit *EditCity_st;
    QLineEdit *EditSt;
    QLineEdit *EditZip;
    QLineEdit *EditContact;
    QLineEdit *EditPhone;
    QLineEdit *EditEmail;
    QLineEdit *EditFax;
    QPlainTextEdit *DBMemoCustAddEmail;
    QCheckBox *DBCheckBoxEmailActive;
    QComboBox *DBComboBoxCCRpt;
    QLineEdit *EditLocation;
    QComboBox *DBComboBoxType_of_Sample;
    QComboBox *DBComboBoxTest;
    QLineEdit *EditPrice;
    // Right.
    QPushButton *BitBtn_CustomerLookup;
    QPushButton *BitBtn_Close;
    QPushButton *BitBtn_Save;
    QTabWidget *PageControl1;
    QWidget *Customer_Setup;
    QLineEdit *EditCounty;
    QLineEdit *EditRoute;
    QLineEdit *EditSequence;
    QLineEdit *EditID;
    QComboBox *DBComboBoxCc_OSHD;
    QLineEdit *EditPo;
    QLineEdit *EditCust_Cat;
    QComboBox *DBComboBoxBilling_Type;
    QComboBox *DBComboBoxCustomer_Type;
    QComboBox *DBComboBoxReport_nox;
    QComboBox *DBComboBoxInvoice_nox;
    QLineEdit *EditWater_System_Sources;
    QLineEdit *EditStatecode;
    QPushButton *BitBtn_OSHDWeb;
    QPushButton *BitBtn_WS;
    data::DbGrid *dbgReqTest1;
    QComboBox *cbCycle;
    QWidget *Source_ID;
    data::DbGrid *DBGrid_SourceId;
    QPushButton *BitBtn_Well;
    data::DbGrid *dbgReqTest2;
    QComboBox *cbCycle2;
    // Popup menus.
    QMenu *PopM_Cust;
    QAction *Lookup1;
    QAction *Close1;
    QAction *Save1;
    QAction *LabHistory1;
    QAction *Invoices1;
    QAction *ChangeCustCode1;
    QAction *FlipSiteBusiness1;
    QAction *FlipSiteAdmin1;
    QMenu *PopupReqTest;

    // State.
    QObject *FirstSender = nullptr;
    QStringList FormObjectList;
    bool isFlip = false;
    QString OshdWeb;
    bool ReadIniOnce = true;
    std::vector<int> CWReqTest1, CWReqTest2;

    // The program's exit: closing that window first closes this one (saving
    // what is pending); when the database refuses it both stay open.
    void watchExit(QWidget *mainWindow);

    // Shows the window modally on a customer for a caller (a customer just
    // added while a lab is made); returns the modal result.
    int ShowModalFor(QObject *Sender, const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TdmCust *cust_;
    TdmXAppl *appl_;
    data::FieldBinder *customerBinder_;
    data::FieldBinder *addressBinder_;
    QHash<QString, std::function<void()>> handlers_;
    std::unique_ptr<TForm_Add> ownAdd_;
    QWidget *exitWindow_ = nullptr;
    bool inFormShow_ = false;  // FormShow shows the window: its show event runs nothing more
    bool fillingReqTests_ = false;  // a fill reads the grids again: no second fill from the filter

    TdmCust &cust() const;
    void buildWindow();
    QWidget *buildLeft();
    QWidget *buildRight();
    void wire();
    void runHandler(const QString &name);
    void setDataSourcesEnabled(bool on);
    void browseState();
    void showBlank(bool blank);
    bool editPending() const;
    // Asks "Discard changes?" when an edit is pending: Yes cancels, No posts.
    // False when a post was refused (the edit stays on screen).
    bool settlePending();
    void cancelPending();
    void postPending();
    void FormClose();
    void addressLeft(QWidget *control);
    TForm_CustomerLookup *customerLookup() const;
    TForm_Add &addDialog();
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmCustomer> frmCustomer;
