#include "samples/customers/CustomerLookup.h"

#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/customers/Add.h"
#include "core/LookupParts.h"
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
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

ui::Global<TForm_CustomerLookup> Form_CustomerLookup;

namespace {

constexpr int kTabsPerRow = 14;

// Keeps a data source disabled for a scope.
class SourceOff {
public:
    explicit SourceOff(data::DataSource *s) : s_(s) { s_->setEnabled(false); }
    ~SourceOff() { s_->setEnabled(true); }
    SourceOff(const SourceOff &) = delete;
    SourceOff &operator=(const SourceOff &) = delete;

private:
    data::DataSource *s_;
};

// A LIKE pattern that finds the text anywhere, its own characters taken as they are.
QString containsPattern(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('%'), QLatin1String("\\%"));
    s.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + s + QLatin1Char('%');
}

}  // namespace

TForm_CustomerLookup::TForm_CustomerLookup(TdmCust *module, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), module_(module)
{
    setObjectName(QStringLiteral("Form_CustomerLookup"));
    setWindowTitle(QStringLiteral("Customer Lookup"));

    // Top panel.
    Label_CustName = new QLabel(QStringLiteral("Customer &1"), this);
    Label_CustName->setObjectName(QStringLiteral("Label_CustName"));
    Edit_CustName = new QLineEdit(this);
    Edit_CustName->setObjectName(QStringLiteral("Edit_CustName"));
    Label_CustName->setBuddy(Edit_CustName);
    Label_DisplayAddress = new QLabel(QStringLiteral("Display Addr's &4"), this);
    Label_DisplayAddress->setObjectName(QStringLiteral("Label_DisplayAddress"));
    ComboBox_DisplayAddress = new QComboBox(this);
    ComboBox_DisplayAddress->setObjectName(QStringLiteral("ComboBox_DisplayAddress"));
    ComboBox_DisplayAddress->addItems({QStringLiteral("All"), QStringLiteral("Site Only"), QStringLiteral("Billing Only"),
                                       QStringLiteral("Admin Only")});
    ComboBox_DisplayAddress->setCurrentIndex(1);
    Label_DisplayAddress->setBuddy(ComboBox_DisplayAddress);
    RadioGroup_LookupType =
        lookupRadioGroup(QStringLiteral("Sort By"), {QStringLiteral("Code &2"), QStringLiteral("Name &3")}, 2, sortGroup_, this);
    RadioGroup_LookupType->setObjectName(QStringLiteral("RadioGroup_LookupType"));

    Button_Select = new QPushButton(QStringLiteral("Select &7"), this);
    Button_Select->setObjectName(QStringLiteral("Button_Select"));
    Button_Select->setDefault(true);
    Button_Select->setProperty("tag", 0);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel &0"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Add = new QPushButton(QStringLiteral("Add Customer &5"), this);
    Button_Add->setObjectName(QStringLiteral("Button_Add"));

    Label_Find = new QLabel(QStringLiteral("Find"), this);
    Label_Find->setObjectName(QStringLiteral("Label_Find"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    Label_Find->setBuddy(edFind);
    rgFind = lookupRadioGroup(QStringLiteral("Find in"), {QStringLiteral("Phone"), QStringLiteral("Street"), QStringLiteral("Name")},
                        3, findGroup_, this);
    rgFind->setObjectName(QStringLiteral("rgFind"));
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setAutoDefault(false);

    // Letter tabs: "All", then A to Z, in rows.
    auto *tabs = new LetterTabs(kTabsPerRow, this);
    TabControl_Rolodex = tabs;
    TabControl_Rolodex->setObjectName(QStringLiteral("TabControl_Rolodex"));
    tabGroup_ = tabs->group();

    // Two pages without tabs: the list and the found rows.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsLookup = new QWidget(PageControl1);
    tsLookup->setObjectName(QStringLiteral("tsLookup"));
    DBGrid_CustLookup = new data::DbGrid(tsLookup);
    DBGrid_CustLookup->setObjectName(QStringLiteral("DBGrid_CustLookup"));
    DBGrid_CustLookup->setReadOnly(true);
    DBGrid_CustLookup->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_CustLookup->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid_CustLookup->verticalHeader()->hide();
    DBGrid_CustLookup->verticalHeader()->setDefaultSectionSize(20);
    DBGrid_CustLookup->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *lookupLayout = new QVBoxLayout(tsLookup);
    lookupLayout->setContentsMargins(0, 0, 0, 0);
    lookupLayout->addWidget(DBGrid_CustLookup);
    tsFind = new QWidget(PageControl1);
    tsFind->setObjectName(QStringLiteral("tsFind"));
    dbgCustLookup2 = new data::DbGrid(tsFind);
    dbgCustLookup2->setObjectName(QStringLiteral("dbgCustLookup2"));
    dbgCustLookup2->setReadOnly(true);
    dbgCustLookup2->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCustLookup2->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCustLookup2->verticalHeader()->hide();
    dbgCustLookup2->verticalHeader()->setDefaultSectionSize(20);
    dbgCustLookup2->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *findLayout = new QVBoxLayout(tsFind);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(dbgCustLookup2);
    PageControl1->addWidget(tsLookup);
    PageControl1->addWidget(tsFind);

    if (module_) {
        DBGrid_CustLookup->setDataSource(module_->DataSource_Address);
        DBGrid_CustLookup->columns().set({{QStringLiteral("Customer_code"), {}, 87}, {QStringLiteral("Name"), {}, 297}});
        dbgCustLookup2->setDataSource(module_->dsQueryLookup_);
    }

    // Layout.
    auto *fields = new QGridLayout;
    fields->addWidget(Label_CustName, 0, 0);
    fields->addWidget(Edit_CustName, 0, 1);
    fields->addWidget(Label_DisplayAddress, 1, 0);
    fields->addWidget(ComboBox_DisplayAddress, 1, 1);
    fields->addWidget(RadioGroup_LookupType, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button_Select);
    buttons->addWidget(Button_Cancel);
    buttons->addWidget(Button_Add);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(12);
    top->addLayout(buttons);
    auto *find = new QHBoxLayout;
    find->addWidget(Label_Find);
    find->addWidget(edFind, 1);
    find->addWidget(rgFind);
    find->addWidget(btnFind);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(find);
    outer->addWidget(TabControl_Rolodex);
    outer->addWidget(PageControl1, 1);
    // Wide enough for the list's two columns and its scroll bar.
    resize(87 + 297 + 2 * outer->contentsMargins().left() + DBGrid_CustLookup->verticalScrollBar()->sizeHint().width()
               + 2 * DBGrid_CustLookup->frameWidth(),
           560);

    connect(ComboBox_DisplayAddress, &QComboBox::currentIndexChanged, this,
            &TForm_CustomerLookup::ComboBox_DisplayAddressChange);
    connect(tabs, &LetterTabs::clicked, this, &TForm_CustomerLookup::TabControl_RolodexChange);
    connect(sortGroup_, &QButtonGroup::idClicked, this, &TForm_CustomerLookup::RadioGroup_LookupTypeClick);
    connect(Edit_CustName, &QLineEdit::textChanged, this, &TForm_CustomerLookup::Edit_CustNameChange);
    connect(btnFind, &QPushButton::clicked, this, &TForm_CustomerLookup::btnFindClick);
    connect(dbgCustLookup2, &QAbstractItemView::doubleClicked, this, &TForm_CustomerLookup::dbgCustLookup2DblClick);
    connect(DBGrid_CustLookup, &QAbstractItemView::doubleClicked, this, &TForm_CustomerLookup::Button_SelectClick);
    connect(Button_Select, &QPushButton::clicked, this, &TForm_CustomerLookup::Button_SelectClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_Add, &QPushButton::clicked, this, &TForm_CustomerLookup::Button_AddClick);
}

TForm_CustomerLookup::~TForm_CustomerLookup()
{
    if (Form_CustomerLookup.made() == this) Form_CustomerLookup = nullptr;
}

int TForm_CustomerLookup::tabIndex() const
{
    return tabGroup_->checkedId();
}

void TForm_CustomerLookup::setTabIndex(int index)
{
    static_cast<LetterTabs *>(TabControl_Rolodex)->setIndex(index);
    TabControl_RolodexChange();
}

int TForm_CustomerLookup::lookupType() const
{
    return sortGroup_->checkedId();
}

void TForm_CustomerLookup::setLookupType(int index)
{
    if (QAbstractButton *b = sortGroup_->button(index)) b->setChecked(true);
    RadioGroup_LookupTypeClick();
}

int TForm_CustomerLookup::findIn() const
{
    return findGroup_->checkedId();
}

void TForm_CustomerLookup::setFindIn(int index)
{
    if (QAbstractButton *b = findGroup_->button(index)) b->setChecked(true);
}

QString TForm_CustomerLookup::sortField() const
{
    return lookupType() == 1 ? QStringLiteral("Name") : QStringLiteral("Customer_Code");
}

bool TForm_CustomerLookup::findPageShown() const
{
    return PageControl1->currentWidget() == tsFind;
}

void TForm_CustomerLookup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm_CustomerLookup::FormShow()
{
    PageControl1->setCurrentWidget(tsLookup);
    module_->DataSource_Address->setDataset(module_->tblAddress);
    {
        const QSignalBlocker quiet(ComboBox_DisplayAddress);
        ComboBox_DisplayAddress->setCurrentIndex(1);
    }
    ComboBox_DisplayAddressChange();  // the rows' filter first: the open reads the first filtered page
    ktuCheckActive(*module_->tblAddress);
    Button_Select->setProperty("tag", 0);
    Button_Select->setDefault(true);
    showTitleColour();
    if (!Edit_CustName->text().isEmpty()) {
        Edit_CustNameChange();
        Edit_CustName->selectAll();
    }
}

void TForm_CustomerLookup::ComboBox_DisplayAddressChange()
{
    data::TableDataset *t = module_->tblAddress;
    const SourceOff off(module_->DataSource_Address);
    const int index = ComboBox_DisplayAddress->currentIndex();
    data::TableDataset::RowFilter filter;
    if (index > 0) filter.equal = {{QStringLiteral("Atype"), QString::number(index)}};
    t->setRowFilter(filter);
}

void TForm_CustomerLookup::TabControl_RolodexChange()
{
    const ui::BusyCursor busy;
    data::TableDataset *t = module_->tblAddress;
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
    t->close();
    t->setIndexFieldNames(lookupType() == 1 ? QStringLiteral("Name;Customer_code;Atype")
                                            : QStringLiteral("Customer_code;Atype"));
    t->open();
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
    if (!t->active() || !ktuTypedTextOk(Edit_CustName->text())) return;
    t->locate(sortField(), Edit_CustName->text().toUpper(), data::LocateOptions{true, true});
}

void TForm_CustomerLookup::btnFindClick()
{
    if (!ktuTypedTextOk(edFind->text())) return;
    data::Db &db = *module_->query_Lookup_->db();
    QString condition;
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
    q->setParam(QStringLiteral("find"), containsPattern(edFind->text()));
    q->open();
    PageControl1->setCurrentWidget(tsFind);
}

void TForm_CustomerLookup::dbgCustLookup2DblClick()
{
    data::QueryDataset *q = module_->query_Lookup_;
    // Nothing found, nothing to choose: closing would hand over another customer.
    if (!q->active() || q->isEmpty()) return;
    const QString code = q->fieldByName(QStringLiteral("Customer_code")).asString();
    ktuCheckActive(*module_->tblAddress);
    {
        const QSignalBlocker quiet(ComboBox_DisplayAddress);
        ComboBox_DisplayAddress->setCurrentIndex(0);
    }
    ComboBox_DisplayAddressChange();
    PageControl1->setCurrentWidget(tsLookup);
    if (!module_->tblAddress->locate(QStringLiteral("Customer_code"), code)) return;  // deleted meanwhile
    Button_SelectClick();
}

void TForm_CustomerLookup::Button_SelectClick()
{
    if (findPageShown()) {
        dbgCustLookup2DblClick();
        return;
    }
    accept();
}

void TForm_CustomerLookup::Button_AddClick()
{
    TForm_Add &dialog = addDialog(ownAdd_);
    dialog.Edit_Code->clear();
    Edit_CustName->clear();
    dialog.Label_Desc->show();
    dialog.Edit_Desc->show();
    if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
    if (!ktuTypedTextOk(dialog.Edit_Code->text())) return;
    const QString code = dialog.Edit_Code->text().toUpper();
    const QString name = dialog.Edit_Desc->text();

    QStringList skipped;
    TdmCust::AddResult result;
    try {
        result = module_->AddCustomer(code, name, &skipped);
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
        return;
    }
    if (result == TdmCust::AddResult::EmptyCode) {
        ui::seam().message(QStringLiteral("A customer code is required"), ui::Seam::Icon::Warning);
        return;
    }
    if (result == TdmCust::AddResult::CodeInUse) {
        ui::seam().message(QStringLiteral("That code is already in use"));
        return;
    }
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
    const QVariantList row{code, QStringLiteral("1")};
    if (!module_->tblAddress->locate(key, row)) {
        setTabIndex(0);
        module_->tblAddress->locate(key, row);
    }
    Button_SelectClick();
}
