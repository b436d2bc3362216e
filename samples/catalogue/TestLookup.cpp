#include "samples/catalogue/TestLookup.h"

#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/customers/Add.h"
#include "core/LookupParts.h"
#include "samples/catalogue/dmTests2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

ui::Global<TForm_TestLookup> Form_TestLookup;

namespace {

constexpr int kCodeWidth = 90;
constexpr int kNameWidth = 260;

const QString kCode = QStringLiteral("Test_Code");
const QString kName = QStringLiteral("Test_Desc");

// Puts the add dialog's captions back however the dialog ends.
class AddCaptions {
public:
    explicit AddCaptions(TForm_Add &d)
        : d_(d), title_(d.windowTitle()), code_(d.Label_Code->text()), desc_(d.Label_Desc->text())
    {
    }
    ~AddCaptions()
    {
        d_.setWindowTitle(title_);
        d_.Label_Code->setText(code_);
        d_.Label_Desc->setText(desc_);
    }
    AddCaptions(const AddCaptions &) = delete;
    AddCaptions &operator=(const AddCaptions &) = delete;

private:
    TForm_Add &d_;
    QString title_, code_, desc_;
};

}  // namespace

TForm_TestLookup::TForm_TestLookup(TdmTests2 *module, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), module_(module)
{
    setObjectName(QStringLiteral("Form_TestLookup"));
    setWindowTitle(QStringLiteral("Analyte Lookup"));

    Label_Lookup = new QLabel(QStringLiteral("Analyte &1"), this);
    Label_Lookup->setObjectName(QStringLiteral("Label_Lookup"));
    Edit_Lookup = new QLineEdit(this);
    Edit_Lookup->setObjectName(QStringLiteral("Edit_Lookup"));
    Label_Lookup->setBuddy(Edit_Lookup);
    RadioGroup_Sort = lookupRadioGroup(QStringLiteral("Sort BY"), {QStringLiteral("Code &2"), QStringLiteral("Name &3")}, 2,
                                       sortGroup_, this);
    RadioGroup_Sort->setObjectName(QStringLiteral("RadioGroup_Sort"));
    CheckBox_ShowAll = new QCheckBox(QStringLiteral("Show All"), this);
    CheckBox_ShowAll->setObjectName(QStringLiteral("CheckBox_ShowAll"));

    Button_Select = new QPushButton(QStringLiteral("Select &7"), this);
    Button_Select->setObjectName(QStringLiteral("Button_Select"));
    Button_Select->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel &0"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Add = new QPushButton(QStringLiteral("Add Test"), this);
    Button_Add->setObjectName(QStringLiteral("Button_Add"));

    auto *tabs = new LetterTabs(14, this);
    TabControl1 = tabs;
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    tabGroup_ = tabs->group();

    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (module_) {
        DBGrid1->setDataSource(module_->DataSource_TestTable);
        DBGrid1->columns().set({{kCode, {}, kCodeWidth}, {kName, {}, kNameWidth}});
    }

    auto *fields = new QGridLayout;
    fields->addWidget(Label_Lookup, 0, 0);
    fields->addWidget(Edit_Lookup, 0, 1);
    fields->addWidget(RadioGroup_Sort, 1, 0, 1, 2);
    fields->addWidget(CheckBox_ShowAll, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button_Select);
    buttons->addWidget(Button_Cancel);
    buttons->addWidget(Button_Add);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(12);
    top->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(TabControl1);
    outer->addWidget(DBGrid1, 1);
    resize(kCodeWidth + kNameWidth + 2 * outer->contentsMargins().left() + DBGrid1->verticalScrollBar()->sizeHint().width()
               + 2 * DBGrid1->frameWidth(),
           520);

    connect(tabs, &LetterTabs::clicked, this, &TForm_TestLookup::TabControl1Change);
    connect(sortGroup_, &QButtonGroup::idClicked, this, &TForm_TestLookup::RadioGroup_SortClick);
    connect(CheckBox_ShowAll, &QCheckBox::clicked, this, &TForm_TestLookup::filterTheList);
    connect(Edit_Lookup, &QLineEdit::textChanged, this, &TForm_TestLookup::Edit_LookupChange);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm_TestLookup::Button_SelectClick);
    connect(Button_Select, &QPushButton::clicked, this, &TForm_TestLookup::Button_SelectClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_Add, &QPushButton::clicked, this, &TForm_TestLookup::Button_AddClick);
}

TForm_TestLookup::~TForm_TestLookup()
{
    if (Form_TestLookup.made() == this) Form_TestLookup = nullptr;
}

int TForm_TestLookup::tabIndex() const
{
    return tabGroup_->checkedId();
}

void TForm_TestLookup::setTabIndex(int index)
{
    static_cast<LetterTabs *>(TabControl1)->setIndex(index);
    TabControl1Change();
}

int TForm_TestLookup::sortIndex() const
{
    return sortGroup_->checkedId();
}

void TForm_TestLookup::setSortIndex(int index)
{
    if (QAbstractButton *b = sortGroup_->button(index)) b->setChecked(true);
    RadioGroup_SortClick();
}

QString TForm_TestLookup::sortField() const
{
    // The grid's column at the chosen position.
    const int index = sortIndex();
    const QString field = index >= 0 && index < DBGrid1->columns().count() ? DBGrid1->columns().fieldName(index) : QString();
    if (!field.isEmpty()) return field;
    return index == 1 ? kName : kCode;
}

void TForm_TestLookup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm_TestLookup::inUseFilter()
{
    module_->Table_Test->setFilter([](data::Dataset &ds) { return !TdmTests2::Retired(ds); });
    module_->Table_Test->setFiltered(true);
}

void TForm_TestLookup::FormShow()
{
    ktuCheckActive(*module_->Table_Test);
    Edit_Lookup->setFocus();
    static_cast<LetterTabs *>(TabControl1)->setIndex(0);
    {
        const QSignalBlocker quiet(CheckBox_ShowAll);
        CheckBox_ShowAll->setChecked(false);
    }
    inUseFilter();
    Button_Select->setDefault(true);
}

void TForm_TestLookup::RadioGroup_SortClick()
{
    const ui::BusyCursor busy;
    data::TableDataset *t = module_->Table_Test;
    const QString field = sortField();
    t->close();
    t->setIndexFieldNames(field.compare(kCode, Qt::CaseInsensitive) == 0 ? field : field + QLatin1Char(';') + kCode);
    t->open();
    t->refresh();
    Edit_Lookup->setFocus();
}

void TForm_TestLookup::Edit_LookupChange()
{
    data::TableDataset *t = module_->Table_Test;
    if (!t->active()) return;
    t->locate(sortField(), Edit_Lookup->text().toUpper(), data::LocateOptions{true, true});
}

void TForm_TestLookup::TabControl1Change()
{
    data::TableDataset *t = module_->Table_Test;
    const int index = tabIndex();
    if (index <= 0) {
        t->setFiltered(false);
        return;
    }
    const QString field = sortField();
    const LetterRange range(LetterTabs::letter(index));
    t->setFilter([field, range](data::Dataset &ds) {
        const data::Field *f = ds.findField(field);
        return f && !f->isNull() && range.contains(f->asString());
    });
    t->setFiltered(true);
}

void TForm_TestLookup::filterTheList()
{
    module_->Table_Test->setFiltered(!CheckBox_ShowAll->isChecked());
}

void TForm_TestLookup::Button_SelectClick()
{
    data::TableDataset *t = module_->Table_Test;
    // Nothing listed, nothing to choose.
    if (!t->active() || t->isEmpty()) return;
    {
        // Emptying the search box must not move the list.
        const QSignalBlocker quiet(Edit_Lookup);
        Edit_Lookup->clear();
    }
    accept();
}

void TForm_TestLookup::Button_AddClick()
{
    TForm_Add &dialog = addDialog(ownAdd_);
    QString code, name;
    {
        const AddCaptions restore(dialog);
        dialog.setWindowTitle(QStringLiteral("Add Test"));
        dialog.Label_Code->setText(QStringLiteral("Test Code"));
        dialog.Label_Desc->setText(QStringLiteral("Test Name"));
        if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
        code = dialog.Edit_Code->text().toUpper();
        name = dialog.Edit_Desc->text();
    }

    TdmTests2::AddResult result;
    try {
        result = module_->AddTest(code, name);
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
        return;
    }
    if (result == TdmTests2::AddResult::EmptyCode) {
        ui::seam().message(QStringLiteral("A test code is required"), ui::Seam::Icon::Warning);
        return;
    }
    if (result == TdmTests2::AddResult::CodeInUse) {
        ui::seam().message(QStringLiteral("That code is already in use"));
        return;
    }
    // Close on the new test, listing every test when a letter tab hides it.
    data::TableDataset *t = module_->Table_Test;
    if (!t->locate(kCode, code)) {
        setTabIndex(0);
        t->locate(kCode, code);
    }
    Button_SelectClick();
}
