/*
 * A modal lookup over the customer module's address table. The TLetterLookup base supplies the
 * search box, the sort choice, the letter tabs and the Select and Add buttons, and this class
 * hands it three handlers. A display combo narrows the rows by address type. A second page shows a
 * query on CustAdd that finds text in phone, street or name. FormShow resets the page, the type
 * filter and the Select button's tag before it checks the table. Choosing from the find page
 * returns to the list and locates the customer there, so accepting always leaves the chosen row
 * current in DataSource_Address.
 */
#include "samples/customers/CustomerLookup.h"

#include "core/Add.h"
#include "core/ktUtil.h"
#include "core/ktuStringUtils.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/customers/dmCust.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

// The one shared instance; the destructor clears it when it points at the window being destroyed.
ui::Global<TForm_CustomerLookup> Form_CustomerLookup;

// The base builds the shared parts from these object names and captions; the "&" marks the
// mnemonic character of each caption.
TForm_CustomerLookup::TForm_CustomerLookup(TdmCust *module, QWidget *parent)
    : TLetterLookup({QStringLiteral("Form_CustomerLookup"), QStringLiteral("Customer Lookup"),
                     QStringLiteral("Label_CustName"), QStringLiteral("Customer &1"), QStringLiteral("Edit_CustName"),
                     QStringLiteral("RadioGroup_LookupType"), QStringLiteral("Sort By"),
                     QStringLiteral("Add Customer &5"), QStringLiteral("TabControl_Rolodex")},
                    parent),
      module_(module)
{
    // Tag 0 means no customer was added during this showing; Button_AddClick sets 1.
    Button_Select->setProperty("tag", 0);
    // The inherited widgets get the names the handlers and tests use; they are the same objects,
    // not copies.
    Label_CustName = searchLabel_;
    Edit_CustName = search_;
    RadioGroup_LookupType = sortBox();
    TabControl_Rolodex = tabs_;
    // In order: letter tab change, sort choice click, search text change.
    setPartHandlers([this] { TabControl_RolodexChange(); }, [this] { RadioGroup_LookupTypeClick(); },
                    [this] { Edit_CustNameChange(); });

    Label_DisplayAddress = new QLabel(QStringLiteral("Display Addr's &4"), this);
    Label_DisplayAddress->setObjectName(QStringLiteral("Label_DisplayAddress"));
    ComboBox_DisplayAddress = new QComboBox(this);
    ComboBox_DisplayAddress->setObjectName(QStringLiteral("ComboBox_DisplayAddress"));
    ComboBox_DisplayAddress->addItems({QStringLiteral("All"), QStringLiteral("Site Only"), QStringLiteral("Billing Only"),
                                       QStringLiteral("Admin Only")});
    // Index 1, "Site Only", is the default; ComboBox_DisplayAddressChange uses the index itself as
    // the Atype value.
    ComboBox_DisplayAddress->setCurrentIndex(1);
    Label_DisplayAddress->setBuddy(ComboBox_DisplayAddress);
    setTabOrder(Edit_CustName, ComboBox_DisplayAddress);

    Label_Find = new QLabel(QStringLiteral("Find"), this);
    Label_Find->setObjectName(QStringLiteral("Label_Find"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    Label_Find->setBuddy(edFind);
    // The ids of findGroup_'s buttons are what findIn returns and what btnFindClick switches on.
    rgFind = lookupRadioGroup(QStringLiteral("Find in"), {QStringLiteral("Phone"), QStringLiteral("Street"), QStringLiteral("Name")},
                        3, findGroup_, this);
    rgFind->setObjectName(QStringLiteral("rgFind"));
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // Without auto-default, Return in edFind does not press Find and the default button keeps it.
    btnFind->setAutoDefault(false);

    // Two pages without tabs: the list and the found rows.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Builds one stacked page with a margin-less grid filling it, writes the grid through the
    // reference, and returns the page.
    const auto page = [this](const char *name, data::DbGrid *&grid, const char *gridName) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString::fromLatin1(name));
        grid = lookupGrid(QString::fromLatin1(gridName), sheet);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PageControl1->addWidget(sheet);
        return sheet;
    };
    // Added first, so the list page is the stack's first widget.
    tsLookup = page("tsLookup", DBGrid_CustLookup, "DBGrid_CustLookup");
    tsFind = page("tsFind", dbgCustLookup2, "dbgCustLookup2");

    // The list grid shows code and name from DataSource_Address at widths 87 and 297. The find
    // grid shows whatever columns query_Lookup_ returns.
    if (module_) {
        DBGrid_CustLookup->setDataSource(module_->DataSource_Address);
        DBGrid_CustLookup->columns().set({{QStringLiteral("Customer_code"), QStringLiteral("Code"), 87}, {QStringLiteral("Name"), {}, 297}});
        dbgCustLookup2->setDataSource(module_->dsQueryLookup_);
    }

    // Layout.
    fields()->addWidget(Label_DisplayAddress, 1, 0);
    fields()->addWidget(ComboBox_DisplayAddress, 1, 1);
    fields()->addWidget(RadioGroup_LookupType, 2, 0, 1, 2);
    auto *find = new QHBoxLayout;
    find->addWidget(Label_Find);
    find->addWidget(edFind, 1);
    find->addWidget(rgFind);
    find->addWidget(btnFind);
    outer()->addLayout(find);
    // Wide enough for the list's two columns and its scroll bar.
    addList(PageControl1, DBGrid_CustLookup, 87 + 297, 560);

    // Each signal's handler runs inside ktu::guarded.
    connect(ComboBox_DisplayAddress, &QComboBox::currentIndexChanged, this,
            [this] { ktu::guarded([this] { ComboBox_DisplayAddressChange(); }); });
    connect(btnFind, &QPushButton::clicked, this, [this] { ktu::guarded([this] { btnFindClick(); }); });
    connect(dbgCustLookup2, &QAbstractItemView::doubleClicked, this,
            [this] { ktu::guarded([this] { dbgCustLookup2DblClick(); }); });
}

TForm_CustomerLookup::~TForm_CustomerLookup()
{
    // A second window made directly leaves the global alone.
    if (Form_CustomerLookup.made() == this) Form_CustomerLookup = nullptr;
}

int TForm_CustomerLookup::findIn() const
{
    // checkedId is -1 when no button is checked; btnFindClick's default case then searches by
    // phone.
    return findGroup_->checkedId();
}

void TForm_CustomerLookup::setFindIn(int index)
{
    // An index with no button is ignored.
    if (QAbstractButton *b = findGroup_->button(index)) b->setChecked(true);
}

QString TForm_CustomerLookup::sortField() const
{
    // Any sort choice other than 1 searches by code.
    return lookupType() == 1 ? QStringLiteral("Name") : QStringLiteral("Customer_Code");
}

bool TForm_CustomerLookup::findPageShown() const
{
    return PageControl1->currentWidget() == tsFind;
}

void TForm_CustomerLookup::FormShow()
{
    // Each showing starts on the list page, even if the last one ended on the find page.
    PageControl1->setCurrentWidget(tsLookup);
    // Rebinds the list's source to the address table.
    module_->DataSource_Address->setDataset(module_->tblAddress);
    {
        // The blocker keeps the index change from running the handler. The handler is then called
        // once, explicitly, before the table is checked.
        const QSignalBlocker quiet(ComboBox_DisplayAddress);
        ComboBox_DisplayAddress->setCurrentIndex(1);
    }
    ComboBox_DisplayAddressChange();  // the rows' filter first: the open reads the first filtered page
    ktuCheckActive(*module_->tblAddress);
    // The tag goes back to 0 on each showing, so only an add in this showing reads as 1.
    Button_Select->setProperty("tag", 0);
    Button_Select->setDefault(true);
    // Return selects: no button keeps the focus (a focused button would take Return) from the last showing.
    Edit_CustName->setFocus();
    showTitleColour();
    // A caller's preset text positions the list at once. It is selected so the first typed key
    // replaces it.
    if (!Edit_CustName->text().isEmpty()) {
        Edit_CustNameChange();
        Edit_CustName->selectAll();
    }
}

void TForm_CustomerLookup::ComboBox_DisplayAddressChange()
{
    data::TableDataset *t = module_->tblAddress;
    const data::SourceOff off(*module_->DataSource_Address);
    const int index = ComboBox_DisplayAddress->currentIndex();
    data::TableDataset::RowFilter filter;
    // Index 0, "All", leaves the filter empty. Index n keeps rows with Atype n; for example
    // "Billing Only" at index 2 keeps Atype "2".
    if (index > 0) filter.equal = {{QStringLiteral("Atype"), QString::number(index)}};
    t->setRowFilter(filter);
}

void TForm_CustomerLookup::TabControl_RolodexChange()
{
    const ui::BusyCursor busy;
    data::TableDataset *t = module_->tblAddress;
    // A fresh filter replaces the display choice's type condition. Tab 0 shows all rows, and every
    // letter tab shows only site rows, Atype 1.
    const int index = tabIndex();
    data::TableDataset::RowFilter filter;
    if (index > 0) {
        // Site addresses whose sort field (the order's first field) is the
        // letter followed by anything from a blank up to "~", bytewise.
        const QChar letter = LetterTabs::letter(index);
        filter.equal = {{QStringLiteral("Atype"), QStringLiteral("1")}};
        filter.low = QString(letter) + QLatin1Char(' ');
        filter.high = QString(letter) + QLatin1Char('~');
    }
    t->setRowFilter(filter);
    DBGrid_CustLookup->setFocus();
}

void TForm_CustomerLookup::RadioGroup_LookupTypeClick()
{
    const ui::BusyCursor busy;
    data::TableDataset *t = module_->tblAddress;
    // The order changes only across a close and reopen. Sorting by name orders by name, then code,
    // then type; sorting by code orders by code, then type.
    t->close();
    t->setIndexFieldNames(lookupType() == 1 ? QStringLiteral("Name;Customer_code;Atype")
                                            : QStringLiteral("Customer_code;Atype"));
    t->open();
    // The header text turns red while the list is sorted by name.
    showTitleColour();
    Edit_CustName->setFocus();
}

void TForm_CustomerLookup::showTitleColour()
{
    QHeaderView *header = DBGrid_CustLookup->horizontalHeader();
    QPalette p = header->palette();
    p.setColor(QPalette::ButtonText, lookupType() == 1 ? Qt::red : Qt::black);
    header->setPalette(p);
}

void TForm_CustomerLookup::Edit_CustNameChange()
{
    data::TableDataset *t = module_->tblAddress;
    // Does nothing while the table is closed or the typed text is refused by ktuTypedTextOk. The
    // text is upper-cased before locating on the sort field.
    if (!t->active() || !ktuTypedTextOk(Edit_CustName->text())) return;
    t->locate(sortField(), Edit_CustName->text().toUpper(), data::LocateOptions{true, true});
}

void TForm_CustomerLookup::btnFindClick()
{
    if (!ktuTypedTextOk(edFind->text())) return;
    data::Db &db = *module_->query_Lookup_->db();
    QString condition;
    // Street and name are compared through db.lowerExpr on both sides. The default, which also
    // covers -1, compares phone without folding. Every pattern uses backslash as its LIKE escape.
    switch (findIn()) {
    case 1:  // without regard to case, in the one folding of program and database
        condition = db.lowerExpr(QStringLiteral("\"add\"")) + QStringLiteral(" LIKE ")
                    + db.lowerExpr(QStringLiteral(":find")) + QStringLiteral(" ESCAPE '\\'");
        break;
    case 2:
        condition = db.lowerExpr(QStringLiteral("Name")) + QStringLiteral(" LIKE ") + db.lowerExpr(QStringLiteral(":find"))
                    + QStringLiteral(" ESCAPE '\\'");
        break;
    default:
        condition = QStringLiteral("Phone LIKE :find ESCAPE '\\'");
        break;
    }
    data::QueryDataset *q = module_->query_Lookup_;
    q->setSql(QStringLiteral("SELECT * FROM CustAdd WHERE ") + condition + QStringLiteral(" ORDER BY Customer_code, Atype"));
    q->clearParams();
    // The typed text is bound as the :find parameter, never spliced into the SQL.
    q->setParam(QStringLiteral("find"), ktuLikeContains(edFind->text()));
    q->open();
    // From here Select goes through dbgCustLookup2DblClick, because findPageShown is true.
    PageControl1->setCurrentWidget(tsFind);
}

void TForm_CustomerLookup::dbgCustLookup2DblClick()
{
    data::QueryDataset *q = module_->query_Lookup_;
    // Nothing found, nothing to choose: closing would hand over another customer.
    if (!q->active() || q->isEmpty()) return;
    // The code is read before the list is refiltered.
    const QString code = q->fieldByName(QStringLiteral("Customer_code")).asString();
    ktuCheckActive(*module_->tblAddress);
    {
        const QSignalBlocker quiet(ComboBox_DisplayAddress);
        // The display is set to All so the customer's row is visible whatever its type. Signals
        // are blocked, so the filter is applied once, by the call below.
        ComboBox_DisplayAddress->setCurrentIndex(0);
    }
    ComboBox_DisplayAddressChange();
    PageControl1->setCurrentWidget(tsLookup);
    if (!module_->tblAddress->locate(QStringLiteral("Customer_code"), code)) return;  // deleted meanwhile
    // The list page is now shown, so Select accepts.
    Button_SelectClick();
}

void TForm_CustomerLookup::Button_SelectClick()
{
    // On the find page, Select means choosing the found row.
    if (findPageShown()) {
        dbgCustLookup2DblClick();
        return;
    }
    accept();
}

void TForm_CustomerLookup::Button_AddClick()
{
    TForm_Add &dialog = addDialog();
    dialog.Edit_Code->clear();
    // The search box is emptied before the dialog runs.
    Edit_CustName->clear();
    // The description fields are shown so the dialog also asks for the name.
    dialog.Label_Desc->show();
    dialog.Edit_Desc->show();
    if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
    // A cancelled dialog, or a code refused by ktuTypedTextOk, adds nothing. The accepted code is
    // upper-cased.
    if (!ktuTypedTextOk(dialog.Edit_Code->text())) return;
    const QString code = dialog.Edit_Code->text().toUpper();
    const QString name = dialog.Edit_Desc->text();

    QStringList skipped;
    // AddCustomer fills skipped with the setting lines that name no column; they are reported
    // after a successful add.
    const std::function<TdmCust::AddResult()> add = [&] { return module_->AddCustomer(code, name, &skipped); };
    if (!added(add, QStringLiteral("customer"))) return;
    if (!skipped.isEmpty())
        ui::seam().message(QStringLiteral("These lines of setting %1 name no column of the customer table "
                                          "and were skipped: %2")
                               .arg(TdmCust::SettingDefaults, skipped.join(QLatin1String(", "))),
                           ui::Seam::Icon::Warning);

    // Close on the new site address, showing every address when the tabs or
    // the display choice hide it.
    Button_Select->setProperty("tag", 1);
    PageControl1->setCurrentWidget(tsLookup);
    const QStringList key{QStringLiteral("Customer_code"), QStringLiteral("Atype")};
    // Atype "1" is the site row of the new customer.
    const QVariantList row{code, QStringLiteral("1")};
    selectAdded([&] { return module_->tblAddress->locate(key, row); });
}
