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
#include "core/LookupParts.h"
#include "platform/ui/Lazy.h"

class QCheckBox;
class TdmTests2;

class TForm_TestLookup : public TLetterLookup {
    Q_OBJECT
public:
    explicit TForm_TestLookup(TdmTests2 *module, QWidget *parent = nullptr);
    ~TForm_TestLookup() override;

    // Handlers, callable from tests.
    void FormShow() override;
    void RadioGroup_SortClick();
    void Edit_LookupChange();
    void TabControl1Change();
    void filterTheList();
    void Button_SelectClick() override;
    void Button_AddClick() override;
    // The field searched and narrowed by the letter tabs.
    QString sortField() const;

    // Components.
    QLabel *Label_Lookup;
    QLineEdit *Edit_Lookup;
    QGroupBox *RadioGroup_Sort;
    QCheckBox *CheckBox_ShowAll;
    QWidget *TabControl1;
    data::DbGrid *DBGrid1;

private:
    TdmTests2 *module_;

    void inUseFilter();
};

extern ui::Global<TForm_TestLookup> Form_TestLookup;
