#pragma once
// The customer lookup: lists the address rows of table CustAdd (dmCust's
// tblAddress through DataSource_Address) by code or name, narrowed by letter
// tabs and by address type, with incremental search; finds addresses by
// phone, street or name; adds new customers.
//
// Shown through ui::seam().execModal. Accepted: the current row of
// dmCust->DataSource_Address is the chosen customer's address; callers read
// its Customer_Code. A caller may put a code or name into Edit_CustName before
// showing it; the lookup then positions on it. The "tag" property of
// Button_Select is 0 after every show and 1 once a customer was added.
#include "core/LookupParts.h"
#include "platform/ui/Lazy.h"

class QButtonGroup;
class QComboBox;
class QStackedWidget;
class TdmCust;

class TForm_CustomerLookup : public TLetterLookup {
    Q_OBJECT
public:
    // module: the customer data module whose datasets the window shows.
    explicit TForm_CustomerLookup(TdmCust *module, QWidget *parent = nullptr);
    ~TForm_CustomerLookup() override;

    // Handlers, callable from tests.
    void FormShow() override;
    void ComboBox_DisplayAddressChange();
    void TabControl_RolodexChange();
    void RadioGroup_LookupTypeClick();
    void Edit_CustNameChange();
    void btnFindClick();
    void dbgCustLookup2DblClick();
    void Button_SelectClick() override;
    void Button_AddClick() override;

    // Sort By: 0 code, 1 name. Setting it runs its click.
    int lookupType() const { return sortIndex(); }
    void setLookupType(int index) { setSortIndex(index); }
    // Find in: 0 phone, 1 street, 2 name.
    int findIn() const;
    void setFindIn(int index);
    // The field searched and narrowed by the letter tabs: "Customer_Code" or "Name".
    QString sortField() const;
    bool findPageShown() const;

    // Components.
    QLabel *Label_CustName;
    QLineEdit *Edit_CustName;
    QLabel *Label_DisplayAddress;
    QComboBox *ComboBox_DisplayAddress;
    QGroupBox *RadioGroup_LookupType;
    QLabel *Label_Find;
    QLineEdit *edFind;
    QGroupBox *rgFind;
    QPushButton *btnFind;
    QWidget *TabControl_Rolodex;
    QStackedWidget *PageControl1;
    QWidget *tsLookup;
    data::DbGrid *DBGrid_CustLookup;
    QWidget *tsFind;
    data::DbGrid *dbgCustLookup2;

private:
    TdmCust *module_;
    QButtonGroup *findGroup_;

    void showTitleColour();
};

extern ui::Global<TForm_CustomerLookup> Form_CustomerLookup;
