/*
 * Builds the analyte lookup on the shared letter-lookup base, wiring its tab, sort and search
 * parts to handlers that act on the data module's Table_Test, and adds a Show All box and a
 * two-column grid over the test table. Sorting reopens the table on a new index, typing locates on
 * the sort field, and tab and Show All changes set or toggle the table's filter. Adding runs the
 * base's add dialog with test captions, hands code and name to the module and closes on the new
 * row.
 */
#include "samples/catalogue/TestLookup.h"

#include "core/Add.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/catalogue/dmTests2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

ui::Global<TForm_TestLookup> Form_TestLookup;

namespace {

constexpr int kCodeWidth = 90;
// The list is as wide as both columns together, 90 + 260 = 350.
constexpr int kNameWidth = 260;

const QString kCode = QStringLiteral("Test_Code");
const QString kName = QStringLiteral("Test_Desc");

// Puts the add dialog's captions back however the dialog ends.
class AddCaptions {
public:
    // Captions are taken at construction and written back on destruction, so an early return after
    // a cancelled dialog restores them too.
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
    : TLetterLookup({QStringLiteral("Form_TestLookup"), QStringLiteral("Analyte Lookup"), QStringLiteral("Label_Lookup"),
                     QStringLiteral("Analyte &1"), QStringLiteral("Edit_Lookup"), QStringLiteral("RadioGroup_Sort"),
                     QStringLiteral("Sort BY"), QStringLiteral("Add Test"), QStringLiteral("TabControl1")},
                    parent),
      module_(module)
{
    // The base creates these parts; the named members only alias them.
    Label_Lookup = searchLabel_;
    Edit_Lookup = search_;
    RadioGroup_Sort = sortBox();
    TabControl1 = tabs_;
    setPartHandlers([this] { TabControl1Change(); }, [this] { RadioGroup_SortClick(); }, [this] { Edit_LookupChange(); });
    CheckBox_ShowAll = new QCheckBox(QStringLiteral("Show All"), this);
    CheckBox_ShowAll->setObjectName(QStringLiteral("CheckBox_ShowAll"));
    focusAfterSortBox(CheckBox_ShowAll);

    DBGrid1 = lookupGrid(QStringLiteral("DBGrid1"), this);
    if (module_) {
        DBGrid1->setDataSource(module_->DataSource_TestTable);
        // Without a module the grid stays unbound and has no columns, so sortField falls back to
        // the fixed field names.
        DBGrid1->columns().set({{kCode, {}, kCodeWidth}, {kName, {}, kNameWidth}});
    }

    fields()->addWidget(RadioGroup_Sort, 1, 0, 1, 2);
    fields()->addWidget(CheckBox_ShowAll, 2, 0, 1, 2);
    addList(DBGrid1, DBGrid1, kCodeWidth + kNameWidth, 520);

    connect(CheckBox_ShowAll, &QCheckBox::clicked, this, [this] { ktu::guarded([this] { filterTheList(); }); });
}

TForm_TestLookup::~TForm_TestLookup()
{
    if (Form_TestLookup.made() == this) Form_TestLookup = nullptr;
}

QString TForm_TestLookup::sortField() const
{
    // The grid's column at the chosen position.
    const int index = sortIndex();
    // With sort choice 1 and Test_Desc as the grid's second column the result is Test_Desc; an
    // index past the columns gives an empty name.
    const QString field = index >= 0 && index < DBGrid1->columns().count() ? DBGrid1->columns().fieldName(index) : QString();
    if (!field.isEmpty()) return field;
    // For an empty name, position 1 means the name field and anything else the code.
    return index == 1 ? kName : kCode;
}

void TForm_TestLookup::inUseFilter()
{
    // Replaces any letter-tab filter: only rows for which Retired is false stay.
    module_->Table_Test->setFilter([](data::Dataset &ds) { return !TdmTests2::Retired(ds); });
    module_->Table_Test->setFiltered(true);
}

void TForm_TestLookup::FormShow()
{
    ktuCheckActive(*module_->Table_Test);
    Edit_Lookup->setFocus();
    // The first tab is chosen before the in-use filter is installed, so the in-use filter is the
    // one left in force.
    checkTab(0);
    {
        // The blocker keeps toggled and stateChanged listeners from seeing this reset.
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
    // Sorting by name indexes on "Test_Desc;Test_Code", so equal names fall back to code order;
    // sorting by code, matched without regard to case, uses the code alone.
    t->setIndexFieldNames(field.compare(kCode, Qt::CaseInsensitive) == 0 ? field : field + QLatin1Char(';') + kCode);
    t->open();
    t->refresh();
    Edit_Lookup->setFocus();
}

void TForm_TestLookup::Edit_LookupChange()
{
    data::TableDataset *t = module_->Table_Test;
    // Typing while the table is closed does nothing.
    if (!t->active()) return;
    t->locate(sortField(), Edit_Lookup->text().toUpper(), data::LocateOptions{true, true});
}

void TForm_TestLookup::TabControl1Change()
{
    data::TableDataset *t = module_->Table_Test;
    const int index = tabIndex();
    // Tab 0 or no tab turns filtering off, which also lifts the in-use filter.
    if (index <= 0) {
        t->setFiltered(false);
        return;
    }
    const QString field = sortField();
    const LetterRange range(LetterTabs::letter(index));
    // Field and letter range are copied into the filter, so a later sort change leaves it as is
    // until a tab is chosen again; rows whose field is missing or null are hidden.
    t->setFilter([field, range](data::Dataset &ds) {
        const data::Field *f = ds.findField(field);
        return f && !f->isNull() && range.contains(f->asString());
    });
    t->setFiltered(true);
}

void TForm_TestLookup::filterTheList()
{
    // Toggles whichever filter the table holds now, the in-use one or a letter tab's; it installs
    // none.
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
    TForm_Add &dialog = addDialog();
    QString code, name;
    {
        // The captions come back when this block ends, before the module adds the test.
        const AddCaptions restore(dialog);
        dialog.setWindowTitle(QStringLiteral("Add Test"));
        dialog.Label_Code->setText(QStringLiteral("Test Code"));
        dialog.Label_Desc->setText(QStringLiteral("Test Name"));
        if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
        // The code is uppercased; the name is kept as typed.
        code = dialog.Edit_Code->text().toUpper();
        name = dialog.Edit_Desc->text();
    }
    const std::function<TdmTests2::AddResult()> add = [&] { return module_->AddTest(code, name); };
    if (!added(add, QStringLiteral("test"))) return;
    // Close on the new test, listing every test when a letter tab hides it.
    selectAdded([&] { return module_->Table_Test->locate(kCode, code); });
}
