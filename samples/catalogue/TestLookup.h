#pragma once
// The analyte lookup "Analyte Lookup": the catalogue (dmTests2's Table_Test)
// by code or name, narrowed by letter tabs, with incremental search and the
// adding of a new test. Each show lists the tests in use; the "All" tab and
// "Show All" list retired tests too. A letter tab lists the tests whose sort
// column lies from the letter and a blank up to the letter and "~", compared
// bytewise. The filters are kept in Table_Test, so the tests window's pick
// list shows what the lookup last showed.
//
// Shown through ui::seam().execModal. Accepted: the current row of
// dmTests2->Table_Test is the chosen test.
#include "platform/ui/Lazy.h"
#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm_Add;
class TdmTests2;
namespace data {
class DbGrid;
}

class TForm_TestLookup : public QDialog {
    Q_OBJECT
public:
    explicit TForm_TestLookup(TdmTests2 *module, QWidget *parent = nullptr);
    ~TForm_TestLookup() override;

    // Handlers, callable from tests.
    void FormShow();
    void RadioGroup_SortClick();
    void Edit_LookupChange();
    void TabControl1Change();
    void filterTheList();
    void Button_SelectClick();
    void Button_AddClick();

    // The letter tab: 0 "All", 1 to 26 the letters A to Z. Setting it runs its change.
    int tabIndex() const;
    void setTabIndex(int index);
    // Sort BY: 0 code, 1 name. Setting it runs its click.
    int sortIndex() const;
    void setSortIndex(int index);
    // The field searched and narrowed by the letter tabs.
    QString sortField() const;

    // Components.
    QLabel *Label_Lookup;
    QLineEdit *Edit_Lookup;
    QPushButton *Button_Select;
    QPushButton *Button_Cancel;
    QPushButton *Button_Add;
    QGroupBox *RadioGroup_Sort;
    QCheckBox *CheckBox_ShowAll;
    QWidget *TabControl1;
    data::DbGrid *DBGrid1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmTests2 *module_;
    QButtonGroup *sortGroup_;
    QButtonGroup *tabGroup_;
    std::unique_ptr<TForm_Add> ownAdd_;  // when the program's Form_Add is not there

    void inUseFilter();
};

extern ui::Global<TForm_TestLookup> Form_TestLookup;
