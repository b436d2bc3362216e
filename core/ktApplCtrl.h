#pragma once
// The settings window "Application Setup and Control": the Settings page, on
// which one tab per settings group holds editors built at run time from the
// rows of table Appl, and the services other windows use: list settings
// (GetList by description, SaveList by name), text widths, the lines of the
// laboratory's display address, and three hidden scratch list boxes. Beside
// it the pages Company Info (the Owner row, ApplCtrlPages.cpp), Grid Display
// (stored grid layouts per user) and Key Control (the counters), each shown
// when its table exists; their rules are in core/ApplCtrlRules.h.
//
// Table Appl comes in two layouts (see TdmXAppl::OneRowPerSetting): one row
// per setting (the schema's; NewStyle) or one wide row whose columns are the
// settings.
#include "platform/ui/Lazy.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TOwnerPasswordStore;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;
class TdmXAppl;
namespace data {
class FieldBinder;
}

// Picks codes from a list and inserts them into a settings edit.
class TfrmInsertDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertDialog(QWidget *parent = nullptr);
    ~TfrmInsertDialog() override;

    // "Insert": " [" + the selected line + "]" goes into target at the caret
    // position recorded in its "tag" property (after that many characters);
    // at the end when none was recorded or it is 0. The dialog stays open.
    void btnInsertClick();

    QListWidget *lbStuff;
    QPushButton *btnInsert;
    QPushButton *btnClose;
    QPointer<QLineEdit> target;
};

class TfrmApplCtrl : public QDialog {
    Q_OBJECT
public:
    // appl: the application data module whose tblAppl_ and tblOwner_ are used.
    explicit TfrmApplCtrl(TdmXAppl *appl, QWidget *parent = nullptr);
    ~TfrmApplCtrl() override;

    // ---- services ----------------------------------------------------------------
    // The list settings, read and written by the settings module
    // (TdmXAppl::ApplGetListByDescription and ApplSaveList).
    QStringList GetList(const QString &xfield);
    void SaveList(const QString &xfield, const QListWidget &xlistbox);
    void SaveList(const QString &xfield, const QStringList &lines);
    // Width in pixels of Text (its first 255 characters) in fntFont on the screen.
    static int NewTextWidth(const QFont &fntFont, const QString &Text);
    // Lines xfirst to xlast (from 0, both included) of the owner's display
    // address; lines beyond the address are absent.
    QStringList BusAddress(int xfirst, int xlast);

    // ---- show and close ----------------------------------------------------------
    void FormShow();
    void FormClose();

    // ---- Settings page -----------------------------------------------------------
    void FillSettings();
    void TabControl1Change(int index);
    void ChangeTab();
    void BuildNewList();
    // Draws the label and editor of setting ItemCode at top; moves top down
    // for a wrapped label or a memo (the caller adds the 20 between items).
    void DrawNewItem(const QString &zitem, int &top, int left, const QString &ItemCode);
    void SaveNewItem(QWidget *Sender);
    void InsertStringDialog(QWidget *Sender);
    int CalcLeftMargin() const;
    // The editors of the tab on screen show the values stored now (run when
    // another desk or another part of the program changed the settings),
    // except the editor being typed into. Settings added to or removed from
    // the group show at the next change of tab or show.
    void showStoredValues();
    // One-row layout.
    void lbSettingsClick();
    void DisplayValue(const QString &xfield);
    void btnColorClick();

    // ---- "Neg Balance" -----------------------------------------------------------
    // The accounts' correction of negative invoice balances, which the program
    // sets (the button is enabled while one is set).
    void setCorrectNegInvoice(std::function<void()> correction);
    // Confirms "Correct Negitive Invoice Balances" (Yes, Cancel); Yes runs the
    // correction. A database error is shown.
    void btnCorrectClick();

    // ---- Company Info ------------------------------------------------------------
    // The stored e-mail password (the program sets the e-mail sender's); the
    // password page shows "not set" without one.
    void setPasswordStore(TOwnerPasswordStore *store);
    // Shows the e-mail test window "Email Testing" (the program sets it; the
    // button is enabled while one is set).
    void setEmailTest(std::function<void()> showTest);
    // A change of a field of the display address marks it (addresschange);
    // leaving the field then rebuilds OwnerDisplayAddress (BuildAddress).
    void dbeOwnerBusNameChange();
    void dbeOwnerBusNameExit();
    void BuildAddress();
    // The "Auth Type:" list shows the stored code; a null or unknown code
    // shows a marked entry and nothing is stored until an entry is chosen.
    void SetEmailAuthCombo();
    void cmbAuthEmailChange(int index);
    // Posts the page's pending edits and a typed password, then shows the test window.
    void btnEmailConfigClick();
    // The password's status beside the edit; an unreadable one is reported
    // with its reason when notify.
    void showPasswordStatus(bool notify);
    // Stores a typed password sealed and empties the edit; false when refused.
    bool savePassword();
    // Confirms, then removes the stored password.
    void btnRemovePasswordClick();

    // ---- Grid Display ------------------------------------------------------------
    void RefreshTreeView();
    void TreeView1Change();
    void PopulateGridColumns(const QString &pUserName, const QString &pFormName, const QString &pGridName);
    void lbGridColumnsDblClick();
    void btnUpGridClick();
    void btnDnGridClick();
    // Stores the list's order and marks (one transaction); the list is read
    // again when the store refuses.
    void RenumberDGColumns();
    void btnDeleteClick();
    void btnCopyFromMasterClick();

    // ---- Key Control -------------------------------------------------------------
    // Lists the counters; the Next Number edit shows the chosen one's value.
    void RefreshKeys();
    void dbgKeysChange();
    // Writes a typed Next Number (SetCounterNextNumber); a refusal is shown and
    // the edit shows the counter's value again. False when refused.
    bool postNextNumber();

    // The settings layout (TdmXAppl::OneRowPerSetting), taken when the window is
    // shown or a list is used.
    bool NewStyle = true;
    bool addresschange = false;

    QTabWidget *PageControl1;
    QWidget *tsSettings;
    QTabBar *TabControl1;
    QScrollArea *pnlItems;
    QWidget *pnlItemsContent;  // the editors are built on it
    QListWidget *lbSettings;
    QGroupBox *gbSettings;
    QPlainTextEdit *dbmAll;
    QCheckBox *dbcAll;
    QLineEdit *dbeAll;
    QPushButton *btnColor;
    QPushButton *btnNew;
    QPushButton *btnCorrect;
    QPushButton *btnClose;

    // Company Info.
    QWidget *tsCompany;
    QLineEdit *dbeOwnerBusName;
    QPlainTextEdit *dbmOwnerAddress;
    QLineEdit *dbeOwnerCity;
    QLineEdit *dbeOwnerStateCode;
    QLineEdit *dbeOwnerPostalCode;
    QLineEdit *dbeOwnerPhone;
    QLineEdit *dbeOwnerFax;
    QLineEdit *dbeOwnerEmail;
    QLineEdit *dbeOwnerWebPage;
    QLineEdit *dbeOwnerContact;
    QCheckBox *dbcBCCEmail;
    QPlainTextEdit *dbmOwnerDisplayAddress;
    QLineEdit *dbeEmailAccount;
    QLineEdit *dbeEmailPassword;  // never bound: always empty when shown, masked
    QLabel *lbPasswordStatus;
    QPushButton *btnRemovePassword;
    QLineEdit *dbeEmailServer;
    QComboBox *cmbAuthEmail;
    QLabel *lbDataPath;
    QLabel *lbCurrentExe;
    QPushButton *btnEmailConfig;

    // Grid Display.
    QWidget *tsGrids;
    QTreeWidget *TreeView1;
    QListWidget *lbGridColumns;  // item data: the row's ApplDGRowID
    QPushButton *btnUpGrid;
    QPushButton *btnDnGrid;
    QPushButton *btnDelete;
    QPushButton *btnCopyFromMaster;

    // Key Control.
    QWidget *tsKeys;
    QTableWidget *dbgKeys;  // item data of column 0: KeyID
    QLineEdit *dbeKeyNextNumber;

    // Scratch lists for this and other windows.
    QListWidget *lbAll;
    QListWidget *lbTemp;
    QListWidget *lbgetlist;

    // The editor last saved.
    QPointer<QWidget> currentTarget;

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QString name, description, type, asString;
        QString shown;  // what the editor was given: the value, or a memo's lines
        bool refused = false;  // its typing was refused (changed meanwhile): kept on screen until saved
    };
    TdmXAppl *appl_;
    data::FieldBinder *binder_;  // the one-row layout's editor
    std::vector<Item> items_;    // the settings of the group being built
    std::function<void()> correctNegInvoice_;
    std::function<void()> emailTest_;
    TOwnerPasswordStore *passwordStore_ = nullptr;
    data::FieldBinder *ownerBinder_;  // Company Info on tblOwner_
    bool passwordTyped_ = false;
    bool keyTyped_ = false;
    bool buildCompanyPage();
    void buildGridPage();
    void buildKeyPage();
    void showPages();
    bool postOwner();
    int shownKeyId() const;
    bool building_ = false;      // editors are being replaced: their leaving saves nothing
    bool rowLayout();
    const Item *itemNamed(const QString &name) const;
    Item *itemNamed(const QString &name);
    bool isEditor(const QWidget *w) const;
    void savePending();
};

extern ui::Global<TfrmApplCtrl> frmApplCtrl;
extern TfrmInsertDialog *frmInsertDialog;
