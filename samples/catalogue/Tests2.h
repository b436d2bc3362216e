#pragma once
// The tests window "Tests" (modeless): a test chosen in the analyte lookup is
// shown on three pages: its catalogue columns (Test Info), its alternative
// methods, and, for a group test, its members with a pick list of the
// catalogue and the members' price total.
//
// One button toggles between "&Edit" and "&Save"; its caption is the window's
// edit state. Saving a test copies it into its group memberships
// (UpdateSubTests). The code of a test is never edited here: tests are added
// in the analyte lookup. Closing the window drops unsaved changes.
#include "platform/ui/Lazy.h"
#include "platform/data/Money.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QCheckBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class TdmTests2;
class TForm_TestLookup;
namespace data {
class DbGrid;
class FieldBinder;
}

class TForm_Tests2 : public QDialog {
    Q_OBJECT
public:
    // module: the catalogue data module whose datasets the window shows.
    explicit TForm_Tests2(TdmTests2 *module, QWidget *parent = nullptr);
    ~TForm_Tests2() override;

    // Handlers, callable from tests.
    void FormShow();
    void FormClose();
    void BitBtn_LookupClick();
    void BitBtn_EditClick();
    // Leaving a bound edit box whose text was modified.
    void EditTest_CodeExit();
    void BitBtn_AddMethodClick();
    void Edit_FindTestChange();
    void BitBtn_GroupAddClick();
    void BitBtn_DeleteClick();
    void Button_PriceUpdateClick();
    void AddtoWellTests1Click();
    void AddtoWaterSystemTests1Click();
    void SideBySide1Click();
    void TopAndBottom1Click();

    // Copies the current test into its group memberships (after a save).
    void UpdateSubTests();
    // Adds a member row to the group (not posted) and its price to the total.
    void AddGroupItems(const QString &group, const QString &member);
    // Adds the code to a required-test list setting; a code already there is
    // reported as "<code> already in list".
    void AddReqTest(const QString &listName, const QString &code);

    // The Edit button reads "&Save" and is the default button.
    void ShowChangesPending();
    // The members' price total shown in Label_TotalPrice.
    data::Money total() const { return total_; }

    // Components.
    QPushButton *BitBtn_Lookup;
    QPushButton *BitBtn_Close;
    QTabWidget *PageControl1;
    QWidget *TabSheet_TestInfo;
    QWidget *TabSheet_Methods;
    QWidget *TabSheet_GroupItems;
    // Test Info.
    QLineEdit *EditTest_Code;
    QLineEdit *EditTest_Desc;
    QLineEdit *EditPrice_1;
    QLineEdit *EditPrice_2;
    QLineEdit *EditPrice_3;
    QLineEdit *EditPrice_4;
    QLineEdit *EditPrice_5;
    QLineEdit *EditTest_order;
    QLineEdit *EditMethod;
    QLineEdit *EditTestsDetLimit;
    QLineEdit *EditUnits;
    QLineEdit *EditLimits;
    QLineEdit *EditCertified;
    QLineEdit *EditTestsCertCode;
    QLineEdit *EditLinkField;
    QLineEdit *EditPushDateby;
    QLineEdit *EditCollectedHours;
    QLineEdit *EditReceivedHours;
    QCheckBox *DBCheckBox_TestsZDeleteFlag;
    QPushButton *BitBtn_Edit;
    QMenu *PopupMenu_TestInfo;
    QAction *AddtoWellTests1;
    QAction *AddtoWaterSystemTests1;
    // Methods.
    data::DbGrid *DBGrid_TestMeth;
    QPushButton *BitBtn_AddMethod;
    // Group Items.
    QLineEdit *Edit_FindTest;
    QPushButton *BitBtn_GroupAdd;
    QPushButton *BitBtn_Delete;
    QPushButton *Button_PriceUpdate;
    QSplitter *Splitter1;
    data::DbGrid *DBGrid_TestTable;
    data::DbGrid *DBGrid_GroupTest;
    QLineEdit *EditGroupPrice_1;
    QLabel *Label_TotalPrice;
    QMenu *PopupMenu_Group;
    QAction *SideBySide1;
    QAction *TopAndBottom1;

    // Last known column widths of the three grids.
    std::vector<int> CWTestMeth, CWTestTable, CWGroupTest;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Escape does not close the window: closing drops unsaved changes.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TdmTests2 *module_;
    data::FieldBinder *binder_;
    std::unique_ptr<TForm_TestLookup> ownLookup_;  // when the program's Form_TestLookup is not there
    data::Money total_;

    TForm_TestLookup &lookupDialog();
    void setEditCaption(bool save);
    void showTotal();
    // total_ := what the member rows hold; a sum beyond the range of amounts
    // leaves the total blank, with a message when report is set.
    void recountTotal(bool report);
    bool testOpen() const;
    // Saves what the Edit button saves; false (after a message) when the database refused it.
    bool saveTest();
    void applyLayouts();
    QList<QLineEdit *> boundEdits() const;
};

extern ui::Global<TForm_Tests2> Form_Tests2;
