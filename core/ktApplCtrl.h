#pragma once
// The settings window "Application Setup and Control": the Settings page, on
// which one tab per settings group holds editors built at run time from the
// rows of table Appl, and the services other windows use: list settings
// (GetList by description, SaveList by name), text widths, the lines of the
// laboratory's display address, and three hidden scratch list boxes.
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
    bool building_ = false;      // editors are being replaced: their leaving saves nothing
    bool rowLayout();
    const Item *itemNamed(const QString &name) const;
    Item *itemNamed(const QString &name);
    bool isEditor(const QWidget *w) const;
    void savePending();
};

extern ui::Global<TfrmApplCtrl> frmApplCtrl;
extern TfrmInsertDialog *frmInsertDialog;
