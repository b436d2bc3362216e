/*
 * Builds the tests editor with three pages: the test's own fields bound through a field binder to
 * the module's Query_Tests, its methods in an editable grid, and its group members beside a
 * read-only pick list of all tests. The Edit button doubles as Save, and its caption is the
 * window's record of pending changes, set by edits, the module's changesPending signal and each
 * save or close. Lookup saves or drops pending changes, closes the queries and loads the test
 * chosen in the lookup dialog through Sync_Test. A running member price total lives in total_,
 * adjusted on add and delete and recounted from the module when an adjustment overflows.
 */
#include "samples/catalogue/Tests2.h"

#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"
#include "samples/catalogue/TestLookup.h"
#include "samples/catalogue/dmTests2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

ui::Global<TForm_Tests2> Form_Tests2;

namespace {

const QString kEdit = QStringLiteral("&Edit");
const QString kSave = QStringLiteral("&Save");
const QString kSavePrompt = QStringLiteral("Changes to this record have been made.  Save now?");

using ktu::guarded;

data::DbGrid *makeGrid(const char *name, bool readOnly, QWidget *parent)
{
    auto *g = new data::DbGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setReadOnly(readOnly);
    // Read-only grids select whole rows; the editable methods grid selects single cells.
    g->setSelectionBehavior(readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return g;
}

// A page's popup menu, shown where the page is right-clicked.
QMenu *pagePopup(QWidget *page, const char *name)
{
    auto *menu = new QMenu(page);
    menu->setObjectName(QString::fromLatin1(name));
    // The menu is parented to the page and follows right-clicks anywhere on it, opening at the
    // click's screen position.
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(page, &QWidget::customContextMenuRequested, menu,
                     [page, menu](const QPoint &at) { menu->popup(page->mapToGlobal(at)); });
    return menu;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

TForm_Tests2::TForm_Tests2(TdmTests2 *module, QWidget *parent) : QDialog(parent), module_(module)
{
    setObjectName(QStringLiteral("Form_Tests2"));
    setWindowTitle(QStringLiteral("Tests"));
    // Non-modal, so the window can stay open beside others.
    setModal(false);

    // Header.
    BitBtn_Lookup = new QPushButton(QStringLiteral("&Lookup"), this);
    BitBtn_Lookup->setObjectName(QStringLiteral("BitBtn_Lookup"));
    BitBtn_Close = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn_Close->setObjectName(QStringLiteral("BitBtn_Close"));
    BitBtn_Close->setAutoDefault(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // ---- Test Info --------------------------------------------------------------------------
    TabSheet_TestInfo = new QWidget(PageControl1);
    TabSheet_TestInfo->setObjectName(QStringLiteral("TabSheet_TestInfo"));
    auto edit = [this](const char *name, int chars) {
        auto *e = new QLineEdit(TabSheet_TestInfo);
        e->setObjectName(QString::fromLatin1(name));
        // Width is an average character count plus 12 pixels: with a 7-pixel average, 12
        // characters give 96 pixels.
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * chars + 12);
        return e;
    };
    EditTest_Code = edit("EditTest_Code", 12);
    EditTest_Desc = edit("EditTest_Desc", 35);
    EditPrice_1 = edit("EditPrice_1", 8);
    EditPrice_2 = edit("EditPrice_2", 8);
    EditPrice_3 = edit("EditPrice_3", 8);
    EditPrice_4 = edit("EditPrice_4", 8);
    EditPrice_5 = edit("EditPrice_5", 8);
    EditTest_order = edit("EditTest_order", 8);
    EditMethod = edit("EditMethod", 12);
    // Only the method box limits its length, to 12 characters.
    EditMethod->setMaxLength(12);
    EditTestsDetLimit = edit("EditTestsDetLimit", 12);
    EditUnits = edit("EditUnits", 12);
    EditLimits = edit("EditLimits", 12);
    EditCertified = edit("EditCertified", 4);
    EditTestsCertCode = edit("EditTestsCertCode", 8);
    EditLinkField = edit("EditLinkField", 25);
    EditPushDateby = edit("EditPushDateby", 4);
    EditCollectedHours = edit("EditCollectedHours", 4);
    EditReceivedHours = edit("EditReceivedHours", 4);
    DBCheckBox_TestsZDeleteFlag = new QCheckBox(QStringLiteral("No Longer in use"), TabSheet_TestInfo);
    DBCheckBox_TestsZDeleteFlag->setObjectName(QStringLiteral("DBCheckBox_TestsZDeleteFlag"));
    BitBtn_Edit = new QPushButton(kEdit, TabSheet_TestInfo);
    BitBtn_Edit->setObjectName(QStringLiteral("BitBtn_Edit"));

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, TabSheet_TestInfo);
        l->setBuddy(buddy);
        return l;
    };
    auto *info = new QGridLayout;
    info->setHorizontalSpacing(8);
    info->addWidget(label(QStringLiteral("Test Code"), EditTest_Code), 0, 0);
    info->addWidget(EditTest_Code, 0, 1);
    info->addWidget(label(QStringLiteral("Description"), EditTest_Desc), 1, 0);
    info->addWidget(EditTest_Desc, 1, 1, 1, 3);
    info->addWidget(label(QStringLiteral("Prices (1/2/3/4/5)"), EditPrice_1), 2, 0);
    auto *prices = new QHBoxLayout;
    for (QLineEdit *p : {EditPrice_1, EditPrice_2, EditPrice_3, EditPrice_4, EditPrice_5}) {
        p->setAlignment(Qt::AlignRight);
        prices->addWidget(p);
    }
    info->addLayout(prices, 2, 1, 1, 3);
    // Places a caption and box in columns 0 and 1 and, when a second box is given, another pair in
    // columns 2 and 3.
    const auto pair = [&](int row, const QString &leftText, QLineEdit *left, const QString &rightText, QLineEdit *right) {
        info->addWidget(label(leftText, left), row, 0);
        info->addWidget(left, row, 1);
        if (!right) return;
        info->addWidget(label(rightText, right), row, 2);
        info->addWidget(right, row, 3);
    };
    pair(3, QStringLiteral("Report Order"), EditTest_order, QStringLiteral("Method"), EditMethod);
    pair(4, QStringLiteral("Detection Limit"), EditTestsDetLimit, QStringLiteral("Units"), EditUnits);
    pair(5, QStringLiteral("Limits"), EditLimits, QStringLiteral("Cert Code"), EditCertified);
    // Lab ID stands alone in its row.
    pair(6, QStringLiteral("Lab ID"), EditTestsCertCode, {}, nullptr);
    pair(7, QStringLiteral("Link this Test to"), EditLinkField, QStringLiteral("Add X years "), EditPushDateby);
    pair(8, QStringLiteral("Collected By Warning Hours:"), EditCollectedHours, QStringLiteral("Rec'd By Warning Hours:"),
         EditReceivedHours);
    info->addWidget(DBCheckBox_TestsZDeleteFlag, 9, 1);
    info->addWidget(BitBtn_Edit, 9, 3, Qt::AlignRight);
    // Only the box columns stretch; the caption columns keep their natural width.
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    auto *infoOuter = new QVBoxLayout(TabSheet_TestInfo);
    infoOuter->addLayout(info);
    infoOuter->addStretch();

    PopupMenu_TestInfo = pagePopup(TabSheet_TestInfo, "PopupMenu_TestInfo");
    AddtoWellTests1 = menuItem(PopupMenu_TestInfo, "AddtoWellTests1", QStringLiteral("Add to Well Tests"));
    AddtoWaterSystemTests1 =
        menuItem(PopupMenu_TestInfo, "AddtoWaterSystemTests1", QStringLiteral("Add to Water System Tests"));

    // ---- Methods ----------------------------------------------------------------------------
    TabSheet_Methods = new QWidget(PageControl1);
    TabSheet_Methods->setObjectName(QStringLiteral("TabSheet_Methods"));
    DBGrid_TestMeth = makeGrid("DBGrid_TestMeth", false, TabSheet_Methods);
    BitBtn_AddMethod = new QPushButton(QStringLiteral("Add"), TabSheet_Methods);
    BitBtn_AddMethod->setObjectName(QStringLiteral("BitBtn_AddMethod"));
    BitBtn_AddMethod->setAutoDefault(false);
    auto *methods = new QVBoxLayout(TabSheet_Methods);
    methods->addWidget(DBGrid_TestMeth, 1);
    auto *methodButtons = new QHBoxLayout;
    methodButtons->addWidget(BitBtn_AddMethod);
    methodButtons->addStretch();
    methods->addLayout(methodButtons);

    // ---- Group Items --------------------------------------------------------------------------
    TabSheet_GroupItems = new QWidget(PageControl1);
    TabSheet_GroupItems->setObjectName(QStringLiteral("TabSheet_GroupItems"));
    auto *findLabel = new QLabel(QStringLiteral("Find"), TabSheet_GroupItems);
    Edit_FindTest = new QLineEdit(TabSheet_GroupItems);
    Edit_FindTest->setObjectName(QStringLiteral("Edit_FindTest"));
    findLabel->setBuddy(Edit_FindTest);
    BitBtn_GroupAdd = new QPushButton(QStringLiteral("Add"), TabSheet_GroupItems);
    BitBtn_GroupAdd->setObjectName(QStringLiteral("BitBtn_GroupAdd"));
    BitBtn_Delete = new QPushButton(QStringLiteral("Delete"), TabSheet_GroupItems);
    BitBtn_Delete->setObjectName(QStringLiteral("BitBtn_Delete"));
    BitBtn_Delete->setAutoDefault(false);
    Button_PriceUpdate = new QPushButton(QStringLiteral("Test List"), TabSheet_GroupItems);
    Button_PriceUpdate->setObjectName(QStringLiteral("Button_PriceUpdate"));
    Button_PriceUpdate->setAutoDefault(false);
    Splitter1 = new QSplitter(Qt::Horizontal, TabSheet_GroupItems);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither grid can be dragged down to nothing by the splitter.
    Splitter1->setChildrenCollapsible(false);
    DBGrid_TestTable = makeGrid("DBGrid_TestTable", true, Splitter1);
    DBGrid_GroupTest = makeGrid("DBGrid_GroupTest", true, Splitter1);
    Splitter1->addWidget(DBGrid_TestTable);
    Splitter1->addWidget(DBGrid_GroupTest);
    auto *priceLabel = new QLabel(QStringLiteral("Group Price"), TabSheet_GroupItems);
    EditGroupPrice_1 = new QLineEdit(TabSheet_GroupItems);
    EditGroupPrice_1->setObjectName(QStringLiteral("EditGroupPrice_1"));
    EditGroupPrice_1->setAlignment(Qt::AlignRight);
    EditGroupPrice_1->setMaximumWidth(90);
    priceLabel->setBuddy(EditGroupPrice_1);
    auto *totalLabel = new QLabel(QStringLiteral("Items Total"), TabSheet_GroupItems);
    // Starts at 0.00; showTotal replaces the text each time the total is recomputed.
    Label_TotalPrice = new QLabel(QStringLiteral("0.00"), TabSheet_GroupItems);
    Label_TotalPrice->setObjectName(QStringLiteral("Label_TotalPrice"));
    Label_TotalPrice->setMinimumWidth(80);
    Label_TotalPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *groupTop = new QHBoxLayout;
    groupTop->addWidget(findLabel);
    groupTop->addWidget(Edit_FindTest, 1);
    groupTop->addWidget(BitBtn_GroupAdd);
    groupTop->addWidget(BitBtn_Delete);
    groupTop->addWidget(Button_PriceUpdate);
    auto *groupBottom = new QHBoxLayout;
    groupBottom->addWidget(priceLabel);
    groupBottom->addWidget(EditGroupPrice_1);
    groupBottom->addStretch();
    groupBottom->addWidget(totalLabel);
    groupBottom->addWidget(Label_TotalPrice);
    auto *group = new QVBoxLayout(TabSheet_GroupItems);
    group->addLayout(groupTop);
    group->addWidget(Splitter1, 1);
    group->addLayout(groupBottom);

    PopupMenu_Group = pagePopup(TabSheet_GroupItems, "PopupMenu_Group");
    SideBySide1 = menuItem(PopupMenu_Group, "SideBySide1", QStringLiteral("SideBySide"));
    TopAndBottom1 = menuItem(PopupMenu_Group, "TopAndBottom1", QStringLiteral("TopAndBottom"));

    PageControl1->addTab(TabSheet_TestInfo, QStringLiteral("&Test Info"));
    PageControl1->addTab(TabSheet_Methods, QStringLiteral("&Methods"));
    PageControl1->addTab(TabSheet_GroupItems, QStringLiteral("&Group Items"));

    auto *header = new QHBoxLayout;
    header->addWidget(BitBtn_Lookup);
    header->addStretch();
    header->addWidget(BitBtn_Close);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(header);
    outer->addWidget(PageControl1, 1);
    resize(780, 460);

    // Tab order of the Test Info page.
    QWidget *order[] = {EditTest_Code,     EditTest_Desc,  EditPrice_1,    EditPrice_2,    EditPrice_3,
                        EditPrice_4,       EditPrice_5,    EditTest_order, EditMethod,     EditTestsDetLimit,
                        EditUnits,         EditLimits,     EditCertified,  EditTestsCertCode, EditLinkField,
                        EditPushDateby,    EditCollectedHours, EditReceivedHours, DBCheckBox_TestsZDeleteFlag,
                        BitBtn_Edit};
    // Chains each control to the next: i = 1 links Code to Description, and the last step links
    // the deleted-flag box to Edit.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Created even without a module, so later calls on binder_ have an object; nothing is bound
    // then.
    binder_ = new data::FieldBinder(this);
    if (module_) {
        binder_->setDataSource(module_->DataSource_Tests);
        // EditGroupPrice_1 is bound to Price_1 like EditPrice_1, so the group page's price and the
        // first price on Test Info edit the same field.
        const QList<QPair<QWidget *, const char *>> bound{
            {EditTest_Code, "Test_Code"},         {EditTest_Desc, "Test_Desc"},
            {EditPrice_1, "Price_1"},             {EditPrice_2, "Price_2"},
            {EditPrice_3, "Price_3"},             {EditPrice_4, "Price_4"},
            {EditPrice_5, "Price_5"},             {EditTest_order, "Test_order"},
            {EditMethod, "Method"},               {EditTestsDetLimit, "TestsDetLimit"},
            {EditUnits, "Units"},                 {EditLimits, "Limits"},
            {EditCertified, "Certified"},         {EditTestsCertCode, "TestsCertCode"},
            {EditLinkField, "Linkfield"},         {EditPushDateby, "PushDateby"},
            {EditCollectedHours, "CollectedHours"}, {EditReceivedHours, "ReceivedHours"},
            {DBCheckBox_TestsZDeleteFlag, "TestsZDeleteFlag"}, {EditGroupPrice_1, "Price_1"}};
        for (const auto &[control, field] : bound) binder_->bind(control, QString::fromLatin1(field));
        // A test's code is never edited here.
        binder_->setReadOnly(EditTest_Code, true);
        DBGrid_TestMeth->setDataSource(module_->DataSource_TestMeth);
        DBGrid_TestTable->setDataSource(module_->DataSource_TestTable);
        DBGrid_GroupTest->setDataSource(module_->DataSource_GroupTest);
        // A pending change reported by the module switches the button to Save.
        connect(module_, &TdmTests2::changesPending, this, &TForm_Tests2::ShowChangesPending);
    }
    // Each grid's column width vector starts as 35 zeros and is handed to dmXUtilDG on show and on
    // every width change.
    CWTestMeth.assign(35, 0);
    CWTestTable.assign(35, 0);
    CWGroupTest.assign(35, 0);
    setEditCaption(false);

    connect(BitBtn_Lookup, &QPushButton::clicked, this, &TForm_Tests2::BitBtn_LookupClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(BitBtn_Edit, &QPushButton::clicked, this, &TForm_Tests2::BitBtn_EditClick);
    // Leaving any bound text box, the group price box and the read-only code box included, runs
    // the pending-change check.
    for (QLineEdit *e : boundEdits()) connect(e, &QLineEdit::editingFinished, this, &TForm_Tests2::EditTest_CodeExit);
    connect(BitBtn_AddMethod, &QPushButton::clicked, this, &TForm_Tests2::BitBtn_AddMethodClick);
    connect(Edit_FindTest, &QLineEdit::textChanged, this, &TForm_Tests2::Edit_FindTestChange);
    connect(BitBtn_GroupAdd, &QPushButton::clicked, this, &TForm_Tests2::BitBtn_GroupAddClick);
    connect(BitBtn_Delete, &QPushButton::clicked, this, &TForm_Tests2::BitBtn_DeleteClick);
    connect(Button_PriceUpdate, &QPushButton::clicked, this, &TForm_Tests2::Button_PriceUpdateClick);
    connect(AddtoWellTests1, &QAction::triggered, this, &TForm_Tests2::AddtoWellTests1Click);
    connect(AddtoWaterSystemTests1, &QAction::triggered, this, &TForm_Tests2::AddtoWaterSystemTests1Click);
    connect(SideBySide1, &QAction::triggered, this, &TForm_Tests2::SideBySide1Click);
    connect(TopAndBottom1, &QAction::triggered, this, &TForm_Tests2::TopAndBottom1Click);
    const auto widthChanged = [this](data::DbGrid *grid, std::vector<int> &widths) {
        // The width vectors are members of this window, which also owns the connection, so the
        // by-reference capture stays valid; dmXUtilDG is looked up on each change, so resizes
        // while it is absent are ignored.
        connect(grid, &data::DbGrid::columnWidthChanged, this, [this, grid, &widths](int column, int, int width) {
            if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *grid, column, width, widths);
        });
    };
    widthChanged(DBGrid_TestMeth, CWTestMeth);
    widthChanged(DBGrid_TestTable, CWTestTable);
    widthChanged(DBGrid_GroupTest, CWGroupTest);
}

TForm_Tests2::~TForm_Tests2()
{
    if (Form_Tests2.made() == this) Form_Tests2 = nullptr;
    // Controls going away (focus leaving an edit box) reach no handler of a window being destroyed.
    for (QObject *child : findChildren<QObject *>()) disconnect(child, nullptr, this, nullptr);
}

TForm_TestLookup &TForm_Tests2::lookupDialog()
{
    // The program's shared lookup is preferred; otherwise one private lookup is made on first use
    // and kept for the life of this window.
    if (Form_TestLookup) return *Form_TestLookup;
    if (!ownLookup_) ownLookup_ = std::make_unique<TForm_TestLookup>(module_);
    return *ownLookup_;
}

QList<QLineEdit *> TForm_Tests2::boundEdits() const
{
    // Every bound QLineEdit; the deleted-flag check box is not among them.
    return {EditTest_Code,  EditTest_Desc,     EditPrice_1, EditPrice_2,   EditPrice_3,       EditPrice_4,
            EditPrice_5,    EditTest_order,    EditMethod,  EditTestsDetLimit, EditUnits,     EditLimits,
            EditCertified,  EditTestsCertCode, EditLinkField, EditPushDateby, EditCollectedHours, EditReceivedHours,
            EditGroupPrice_1};
}

bool TForm_Tests2::testOpen() const
{
    // An open test means Query_Tests is active and has a current row.
    return module_->Query_Tests->active() && !module_->Query_Tests->isEmpty();
}

void TForm_Tests2::setEditCaption(bool save)
{
    // Save makes Edit the default button; otherwise Lookup is.
    BitBtn_Edit->setText(save ? kSave : kEdit);
    BitBtn_Edit->setDefault(save);
    BitBtn_Lookup->setDefault(!save);
}

void TForm_Tests2::ShowChangesPending()
{
    setEditCaption(true);
}

void TForm_Tests2::showTotal()
{
    // The part of the pattern after the semicolon formats negative totals with a leading minus.
    Label_TotalPrice->setText(total_.format(QStringLiteral("$#,##0.00;-$#,##0.00")));
}

// ---- show and close ---------------------------------------------------------------------------

void TForm_Tests2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for run the setup; a restore by the window system does not.
    if (!event->spontaneous()) FormShow();
}

void TForm_Tests2::applyLayouts()
{
    // With no grid utility module the grids keep the columns they have.
    if (!dmXUtilDG) return;
    guarded([this] {
        // Each grid gets its width vector and its default columns as field, title and width; the
        // member code column is titled as a test code.
        dmXUtilDG->ShowDG(*DBGrid_TestMeth, CWTestMeth,
                          {{QStringLiteral("Method"), {}, 110}, {QStringLiteral("Units"), {}, 140}});
        dmXUtilDG->ShowDG(*DBGrid_TestTable, CWTestTable,
                          {{QStringLiteral("Test_Code"), {}, 90}, {QStringLiteral("Test_Desc"), {}, 200}});
        dmXUtilDG->ShowDG(*DBGrid_GroupTest, CWGroupTest,
                          {{QStringLiteral("Sub_Code"), QStringLiteral("Test_Code"), 90},
                           {QStringLiteral("Test_Desc"), {}, 200},
                           {QStringLiteral("Price_1"), {}, 70}});
    });
    // A member's code is shown as the test code it is.
    const int sub = DBGrid_GroupTest->columns().indexOf(QStringLiteral("Sub_Code"));
    if (sub >= 0 && DBGrid_GroupTest->columns().at(sub).title.isEmpty())
        DBGrid_GroupTest->columns().setTitle(sub, QStringLiteral("Test_Code"));
    // Whatever ShowDG leaves in them, the width vectors are padded back to at least 35 entries.
    for (std::vector<int> *w : {&CWTestMeth, &CWTestTable, &CWGroupTest})
        if (w->size() < 35) w->resize(35, 0);
}

void TForm_Tests2::FormShow()
{
    applyLayouts();
    // Blank tests are removed on every show; a failure there does not stop the show.
    guarded([this] { module_->DeleteBlankTests(); });
    PageControl1->setCurrentWidget(TabSheet_TestInfo);
    // A test still in write state when the window reopens keeps the Save caption.
    setEditCaption(module_->Query_Tests->inWriteState());
}

void TForm_Tests2::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape is swallowed so it cannot reject the dialog and drop changes; Escape with a
    // modifier goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm_Tests2::done(int result)
{
    // The Close button calls close, which on a shown dialog goes through reject to here, as accept
    // and reject do, so FormClose runs before the dialog hides.
    FormClose();
    QDialog::done(result);
}

void TForm_Tests2::FormClose()
{
    // Unsaved changes are dropped.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(module_->Query_GroupTest),
                              static_cast<data::Dataset *>(module_->Query_TestMeth),
                              static_cast<data::Dataset *>(module_->Query_Tests),
                              static_cast<data::Dataset *>(module_->Table_Test)})
        ds->close();
    // The binder refreshes so its controls follow the closed datasets, and the caption and total
    // return to their empty state.
    binder_->refresh();
    setEditCaption(false);
    total_ = {};
    showTotal();
}

// ---- lookup and the Edit/Save button ------------------------------------------------------------

bool TForm_Tests2::saveTest()
{
    return guarded([this] {
        // Control values are written into the record first; methods are posted before the test,
        // and sub-tests are updated only after the test posts, so a failure skips the rest and
        // returns false.
        binder_->updateRecord();
        if (module_->Query_TestMeth->inWriteState()) module_->Query_TestMeth->post();
        if (module_->Query_Tests->inWriteState()) {
            module_->Query_Tests->post();
            UpdateSubTests();
        }
    });
}

void TForm_Tests2::BitBtn_LookupClick()
{
    data::QueryDataset *tests = module_->Query_Tests, *methods = module_->Query_TestMeth,
                       *members = module_->Query_GroupTest;
    // Typed values reach the record before the write-state check, so they count as changes.
    binder_->updateRecord();
    // A member added and not yet posted is a change too.
    if (tests->inWriteState() || methods->inWriteState() || members->inWriteState()) {
        const auto answer = ui::seam().message(kSavePrompt, ui::Seam::Icon::Question,
                                               ui::Seam::Button::Yes | ui::Seam::Button::No, {}, ui::Seam::Button::Yes);
        if (answer == ui::Seam::Button::Yes) {
            // A save the database refuses keeps the test on screen with its changes.
            if (BitBtn_Edit->text() == kSave && !saveTest()) return;
            // Posts whatever is still in write state, such as members, or everything when the
            // caption read Edit and saveTest was skipped.
            const bool saved = guarded([&] {
                for (data::Dataset *ds : {static_cast<data::Dataset *>(tests), static_cast<data::Dataset *>(methods),
                                          static_cast<data::Dataset *>(members)})
                    if (ds->inWriteState()) ds->post();
            });
            if (!saved) return;
        }
    }
    // Reached after Yes with every post done, after No, and when nothing was pending.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(tests), static_cast<data::Dataset *>(methods),
                              static_cast<data::Dataset *>(members)})
        ds->close();  // with No, pending changes are dropped
    binder_->refresh();
    setEditCaption(false);
    total_ = {};
    showTotal();

    TForm_TestLookup &lookup = lookupDialog();
    if (ui::seam().execModal(lookup) != QDialog::Accepted) return;
    // The lookup's current Table_Test row is the chosen test; a failure in Sync_Test leaves the
    // window in the cleared state just set up.
    const QString code = module_->Table_Test->fieldByName(QStringLiteral("Test_Code")).asString();
    if (!guarded([&] { module_->Sync_Test(code); })) return;
    // The total is recounted from the member rows, reporting an overflow.
    recountTotal(true);
    PageControl1->setCurrentWidget(TabSheet_TestInfo);
    EditTest_Desc->setFocus();
}

void TForm_Tests2::BitBtn_EditClick()
{
    if (BitBtn_Edit->text() == kSave) {
        // A failed save keeps the Save caption, so the next click tries again.
        if (saveTest()) setEditCaption(false);
        return;
    }
    if (!testOpen()) return;
    const bool editing = guarded([this] {
        // A test without methods gets no empty method row.
        if (!module_->Query_TestMeth->isEmpty()) module_->Query_TestMeth->edit();
        module_->Query_Tests->edit();
    });
    // Any failure leaves the caption at Edit and focus where it was.
    if (!editing) return;
    EditTest_Desc->setFocus();
    setEditCaption(true);
}

void TForm_Tests2::EditTest_CodeExit()
{
    // From editingFinished, sender is the box just left; called directly it is null, and the
    // caption switches whenever a test is open.
    auto *e = qobject_cast<QLineEdit *>(sender());
    if (e && !e->isModified()) return;
    // Clearing the modified flag means leaving the box again without typing is no new change.
    if (e) e->setModified(false);
    if (testOpen()) setEditCaption(true);
}

void TForm_Tests2::UpdateSubTests()
{
    module_->UpdateSubTests();
}

// ---- methods page -------------------------------------------------------------------------------

void TForm_Tests2::BitBtn_AddMethodClick()
{
    if (!testOpen()) return;
    const QString code = module_->Query_Tests->fieldByName(QStringLiteral("Test_Code")).asString();
    data::QueryDataset *m = module_->Query_TestMeth;
    guarded([&] {
        // The methods query is opened if needed, then a placeholder row with NEW as method and
        // units is appended and posted at once.
        if (!m->active()) m->open();
        m->append();
        try {
            m->fieldByName(QStringLiteral("Method")).setValue(QStringLiteral("NEW"));
            m->fieldByName(QStringLiteral("Test_Code")).setValue(code);
            m->fieldByName(QStringLiteral("Units")).setValue(QStringLiteral("NEW"));
            m->post();
        } catch (...) {
            // A row that fails to fill or post is cancelled, and the error goes on to guarded.
            m->cancel();
            throw;
        }
    });
    DBGrid_TestMeth->setFocus();
}

// ---- group page ---------------------------------------------------------------------------------

void TForm_Tests2::Edit_FindTestChange()
{
    // Once typing starts in Find, Enter no longer presses Lookup.
    BitBtn_Lookup->setDefault(false);
    data::TableDataset *pick = module_->Table_Test;
    if (!pick->active()) return;
    // Locates the uppercased text in the pick list's code field.
    pick->locate(QStringLiteral("Test_Code"), Edit_FindTest->text().toUpper(), data::LocateOptions{true, true});
}

void TForm_Tests2::BitBtn_GroupAddClick()
{
    data::TableDataset *pick = module_->Table_Test;
    // Needs an open test and a current pick row; without them the button only clears and refocuses
    // the box.
    if (testOpen() && pick->active() && !pick->isEmpty()) {
        const QString picked = pick->fieldByName(QStringLiteral("Test_Code")).asString();
        const QString group = module_->Query_Tests->fieldByName(QStringLiteral("Test_Code")).asString();
        if (picked == group)
            ui::seam().message(QStringLiteral("Sorry - You cannot add a test to itself."), ui::Seam::Icon::Information);
        else
            AddGroupItems(group, picked);
    }
    {
        // Emptying the box leaves the pick list where it is.
        const QSignalBlocker quiet(Edit_FindTest);
        Edit_FindTest->clear();
    }
    Edit_FindTest->setFocus();
}

void TForm_Tests2::AddGroupItems(const QString &group, const QString &member)
{
    guarded([&] {
        data::Money price;
        // Only an Added result touches the total, using the member price the module gives back.
        if (module_->AddGroupItems(group, member, &price) != TdmTests2::MemberResult::Added) return;
        try {
            total_ += price;
        } catch (const std::overflow_error &) {
            module_->Query_GroupTest->cancel();  // a member whose price the total cannot hold is not added
            // The overflow is rethrown so guarded reports it.
            throw;
        }
        showTotal();
    });
}

void TForm_Tests2::BitBtn_DeleteClick()
{
    data::QueryDataset *members = module_->Query_GroupTest;
    if (!members->active() || members->isEmpty()) return;
    // The row's price leaves the total whether the row was saved or not.
    const data::Money price = members->fieldByName(QStringLiteral("Price_1")).asMoney();
    // The price is read before the remove, since the row is gone after it; a failed remove leaves
    // the total as it was.
    if (!guarded([members] { members->remove(); })) return;
    try {
        total_ -= price;
        showTotal();
    } catch (const std::overflow_error &) {
        // If subtracting overflows, the total is recounted from the rows without a message.
        recountTotal(false);
    }
    DBGrid_GroupTest->setFocus();
}

void TForm_Tests2::Button_PriceUpdateClick()
{
    total_ = {};
    // The label shows 0.00 while repricing runs.
    Label_TotalPrice->setText(QStringLiteral("0.00"));
    // After a refusal (reported) the total is what the member rows hold.
    if (guarded([this] { total_ = module_->PriceMembers(); })) showTotal();
    else recountTotal(false);
}

void TForm_Tests2::recountTotal(bool report)
{
    total_ = {};
    try {
        // total_ is zeroed first, so an overflow leaves it at zero with the label empty.
        total_ = module_->MemberTotal();
        showTotal();
    } catch (const std::overflow_error &e) {
        // A total beyond the range of amounts is not shown.
        Label_TotalPrice->clear();
        // Only Lookup asks for the message; delete and reprice recount quietly.
        if (report) ui::seam().message(QString::fromUtf8(e.what()), ui::Seam::Icon::Error);
    }
}

void TForm_Tests2::SideBySide1Click()
{
    // Only the splitter's direction changes; the grids stay as they are.
    Splitter1->setOrientation(Qt::Horizontal);
}

void TForm_Tests2::TopAndBottom1Click()
{
    Splitter1->setOrientation(Qt::Vertical);
}

// ---- required-test lists --------------------------------------------------------------------------

void TForm_Tests2::AddReqTest(const QString &listName, const QString &code)
{
    guarded([&] {
        // Only a code already in the list is reported; any other result passes silently, and
        // errors go to guarded.
        if (TdmTests2::AddReqTest(listName, code) == TdmTests2::ListResult::AlreadyInList)
            ui::seam().message(code + QStringLiteral(" already in list"));
    });
}

void TForm_Tests2::AddtoWellTests1Click()
{
    // The code comes from the Test Code box as shown, not from the dataset.
    AddReqTest(TdmTests2::ListWell, EditTest_Code->text());
}

void TForm_Tests2::AddtoWaterSystemTests1Click()
{
    AddReqTest(TdmTests2::ListWaterSystem, EditTest_Code->text());
}
