/*
 * Edits one customer through the customer module's datasets: the customer record, its addresses,
 * its water sources and their required tests. FieldBinder objects tie the controls to the customer
 * and address data sources. The window is shown through ShowModalFor or ShowCustInfo, which hand a
 * code to FormShow, and DisplayCustomer loads that code into every dataset. Edits pending in any
 * of five datasets are settled before another customer replaces them: they are posted, or
 * discarded if the user agrees. Closing saves what is still pending. Work done by other windows
 * runs through handlers registered by object name with setHandler. The flags inFormShow_,
 * fillingReqTests_ and isFlip keep nested calls from re-entering or asking questions.
 */
#include "samples/customers/Customer.h"

#include "core/ApplControls.h"
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"
#include "core/Add.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/CustomerRules.h"
#include "samples/customers/ReqTestRules.h"
#include "samples/customers/ReqTestWindows.h"
#include "core/WindowParts.h"
#include "samples/customers/dmCust.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

// The shared window instance; the destructor resets it only when it holds this window.
ui::Global<TfrmCustomer> frmCustomer;

namespace {

const QString kClose = QStringLiteral("&Close");
const QString kDiscard = QStringLiteral("Discard changes?");
// Address Atype values, indexed by ComboBox_TestAdd's position: Site at 0 is "1", Billing is "2"
// and Admin is "3".
const QString kTypes[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

using ktu::guarded;

using windowparts::caption;
using windowparts::menuItem;
using windowparts::named;

QLineEdit *edit(const char *name, int chars = 0)
{
    return windowparts::edit(name, chars, 20);
}

// A drop-down list: its items come from the settings (or are fixed).
QComboBox *list(const char *name)
{
    auto *c = named(new QComboBox, name);
    // Not editable, so only the listed items can be chosen and nothing else can be typed.
    c->setEditable(false);
    c->setMinimumContentsLength(6);
    return c;
}

QLabel *indicator(const char *name, const QString &letter)
{
    auto *l = named(new QLabel(letter), name);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(22, 22);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // Background filling must be on, or the Window colour that ColorIndicators puts into the
    // palette would not be painted.
    l->setAutoFillBackground(true);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QString text(const data::Dataset &ds, const char *field)
{
    // A field the dataset lacks yields an empty string instead of an error, so callers can read
    // optional fields without checks.
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

// The required-test grids' own columns, until a stored layout says otherwise.
QList<data::ColumnSpec> reqTestColumns()
{
    return {{QStringLiteral("Source"), {}, 50},
            {QStringLiteral("Test"), {}, 110},
            {QStringLiteral("Cycle"), {}, 80},
            {QStringLiteral("Sampled"), {}, 90},
            {QStringLiteral("Required_by"), {}, 90}};
}

bool hasRow(const data::Dataset *ds)
{
    // A row being inserted counts even while the dataset is still empty, so a freshly appended
    // address or test can be read.
    return ds && ds->active() && (ds->inWriteState() || !ds->isEmpty());
}

// The editor of a required-test grid's "Cycle" cell: a drop-down list of the
// setting Cycle (read each time it opens), holding also a stored value the
// list lacks, so that a visit keeps it. Choosing posts the row. Every other
// column keeps the grid's own editor.
class CycleDelegate : public QStyledItemDelegate {
public:
    // The grid's own delegate is captured before wire replaces it with this one. Non-Cycle
    // columns, painting and sizing then keep going through it. The grid is the Qt parent, so the
    // delegate is deleted with it.
    CycleDelegate(data::DbGrid *grid, std::function<QStringList()> cycles)
        : QStyledItemDelegate(grid), grid_(grid), base_(grid->itemDelegate()), cycles_(std::move(cycles))
    {
    }

    bool isCycle(const QModelIndex &index) const
    {
        // Matching by field name rather than by column position keeps the Cycle editor on the
        // right column when columns are reordered or hidden.
        return grid_->columns().fieldName(index.column()).compare(QLatin1String("Cycle"), Qt::CaseInsensitive) == 0;
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!isCycle(index)) return base_->createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cycleEditor"));
        combo->setEditable(false);
        combo->setFrame(false);
        QStringList items;
        // The list is read on each open, so setting changes apply at once; an exception from the
        // reader leaves the list empty.
        ktu::guarded([&] { items = cycles_ ? cycles_() : QStringList(); });
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo || !isCycle(index)) return base_->setEditorData(editor, index);
        const QString stored = index.data(Qt::EditRole).toString();
        int i = combo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A stored value missing from the list is put at the top so that leaving the cell writes
        // it back unchanged. An empty stored value that is not found leaves no item selected
        // (index -1).
        if (i < 0 && !stored.isEmpty()) {
            combo->insertItem(0, stored);
            i = 0;
        }
        combo->setCurrentIndex(i);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo || !isCycle(index)) return base_->setModelData(editor, model, index);
        // With nothing selected nothing is written, so opening and leaving an empty cell changes
        // no data.
        if (combo->currentIndex() < 0) return;
        if (!model->setData(index, combo->currentText(), Qt::EditRole)) return;
        data::DataSource *source = grid_->dataSource();
        data::Dataset *ds = source ? source->dataset() : nullptr;
        // The row is posted right after the model takes the value, so a cycle choice is saved
        // without a separate Save.
        if (ds && ds->inWriteState()) ktu::guarded([ds] { ds->post(); });
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        base_->updateEditorGeometry(editor, option, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        base_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return base_->sizeHint(option, index);
    }

private:
    data::DbGrid *grid_;
    QAbstractItemDelegate *base_;
    std::function<QStringList()> cycles_;
};

}  // namespace

// buildWindow must run before wire, because wire binds and connects the widgets that buildWindow
// creates.
TfrmCustomer::TfrmCustomer(TdmCust *cust, TdmXAppl *appl, QWidget *parent)
    : QDialog(parent), cust_(cust), appl_(appl)
{
    setObjectName(QStringLiteral("frmCustomer"));
    setWindowTitle(QStringLiteral("Customer"));
    setModal(false);
    setSizeGripEnabled(true);
    buildWindow();
    wire();
    // Creation: the cycle lists of the required-test grids stay hidden.
    cbCycle->hide();
    cbCycle2->hide();
    // ReadIniOnce lets FormShow fill the drop-down lists from the settings.
    ReadIniOnce = true;
    isFlip = false;
}

TfrmCustomer::~TfrmCustomer()
{
    // The callback installed in wire captures this window, so it is dropped only when this window
    // is the shared instance.
    if (cust_ && cust_->OnSourceRowChanged && frmCustomer.made() == this) cust_->OnSourceRowChanged = nullptr;
    if (frmCustomer.made() == this) frmCustomer = nullptr;
}

TdmCust &TfrmCustomer::cust() const
{
    // The module given at construction takes precedence over the global one; with neither, the
    // thrown DbError is reported by the guarded caller.
    TdmCust *m = cust_ ? cust_ : dmCust;
    if (!m) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer data module is not there"));
    return *m;
}

bool TfrmCustomer::AddressControlCheck(const QString &code)
{
    // Unlike cust(), this uses only the global module, even when one was passed to the
    // constructor.
    if (!dmCust) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer data module is not there"));
    return dmCust->AddressControlCheck(code);
}

void TfrmCustomer::SiteAddress(const QString &code, int lines, QString &result)
{
    if (!dmCust || !dmCust->connection())
        throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The customer data module has no connection"));
    // The result comes from TCustomerRules on the module's connection; no window state is read.
    result = TCustomerRules(*dmCust->connection()).SiteAddress(code, lines);
}

// ---- building ------------------------------------------------------------------------------------------

void TfrmCustomer::buildWindow()
{
    Label_Customer = named(new QLabel(this), "Label_Customer");
    // The hidden label carries the customer code from ShowModalFor or ShowCustInfo to FormShow.
    Label_Customer->hide();

    PopM_Cust = named(new QMenu(this), "PopM_Cust");
    // Lookup, Close and Save are forwarded to the buttons' click in wire, so the menu and the
    // buttons share one path.
    Lookup1 = menuItem(PopM_Cust, "Lookup1", QStringLiteral("Lookup    ALT-L"));
    Close1 = menuItem(PopM_Cust, "Close1", QStringLiteral("Close       ALT-C"));
    Save1 = menuItem(PopM_Cust, "Save1", QStringLiteral("Save        ALT-S"));
    PopM_Cust->addSeparator();
    LabHistory1 = menuItem(PopM_Cust, "LabHistory1", QStringLiteral("Lab &History"));
    Invoices1 = menuItem(PopM_Cust, "Invoices1", QStringLiteral("&Invoices"));
    ChangeCustCode1 = menuItem(PopM_Cust, "ChangeCustCode1", QStringLiteral("Change Cust Code"));
    PopM_Cust->addSeparator();
    FlipSiteBusiness1 = menuItem(PopM_Cust, "FlipSiteBusiness1", QStringLiteral("Flip - Site <> Business"));
    FlipSiteAdmin1 = menuItem(PopM_Cust, "FlipSiteAdmin1", QStringLiteral("Flip - Site <> Admin"));

    PopupReqTest = named(new QMenu(this), "PopupReqTest");
    // These actions are kept only as children; wire finds them through the menu's action list and
    // leaves them disabled until setHandler registers work for their names.
    menuItem(PopupReqTest, "FillTests1", QStringLiteral("Fill Tests"));
    menuItem(PopupReqTest, "AddTest1", QStringLiteral("Add Test"));
    menuItem(PopupReqTest, "SplittoSourceA1", QStringLiteral("Split to Source A"));
    PopupReqTest->addSeparator();
    menuItem(PopupReqTest, "DeleteTest1", QStringLiteral("Delete Test"));
    PopupReqTest->addSeparator();
    menuItem(PopupReqTest, "CheckTests1", QStringLiteral("Check Tests"));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(buildLeft());
    outer->addWidget(buildRight(), 1);
}

QWidget *TfrmCustomer::buildLeft()
{
    auto *panel = named(new QWidget, "Panel_Left");
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);

    auto *top = new QFormLayout;
    EditCustomer_code = edit("EditCustomer_code", 12);
    Edit_WSName = edit("Edit_WSName");
    top->addRow(caption(QStringLiteral("Customer Code"), EditCustomer_code), EditCustomer_code);
    top->addRow(caption(QStringLiteral("Water System Name"), Edit_WSName), Edit_WSName);
    v->addLayout(top);

    auto *selector = new QHBoxLayout;
    ComboBox_TestAdd = list("ComboBox_TestAdd");
    // The item order must match kTypes: position 0 selects Atype "1", position 2 selects Atype
    // "3".
    ComboBox_TestAdd->addItems({QStringLiteral("Site"), QStringLiteral("Billing"), QStringLiteral("Admin")});
    ST_Site = indicator("ST_Site", QStringLiteral("S"));
    ST_Billing = indicator("ST_Billing", QStringLiteral("B"));
    ST_Admin = indicator("ST_Admin", QStringLiteral("A"));
    selector->addWidget(ComboBox_TestAdd);
    selector->addWidget(ST_Site);
    selector->addWidget(ST_Billing);
    selector->addWidget(ST_Admin);
    selector->addStretch();
    v->addLayout(selector);

    GroupBox_DisplayAddress = named(new QGroupBox(QStringLiteral("Display Address")), "GroupBox_DisplayAddress");
    auto *display = new QHBoxLayout(GroupBox_DisplayAddress);
    DBMemoDisplayAddr = named(new QPlainTextEdit, "DBMemoDisplayAddr");
    DBMemoDisplayAddr->setReadOnly(true);
    QFont bold = DBMemoDisplayAddr->font();
    bold.setBold(true);
    DBMemoDisplayAddr->setFont(bold);
    // Four text lines high plus 14 pixels for frame and margins.
    DBMemoDisplayAddr->setFixedHeight(DBMemoDisplayAddr->fontMetrics().lineSpacing() * 4 + 14);
    DBMemoDisplayAddr->setTabChangesFocus(true);
    btnDymo = named(new QPushButton(QStringLiteral("Label")), "btnDymo");
    btnDymo->setToolTip(QStringLiteral("Print Label"));
    display->addWidget(DBMemoDisplayAddr, 1);
    display->addWidget(btnDymo, 0, Qt::AlignTop);
    v->addWidget(GroupBox_DisplayAddress);

    auto *address = new QGridLayout;
    EditName = edit("EditName");
    EditAdd = edit("EditAdd");
    EditCity_st = edit("EditCity_st");
    EditSt = edit("EditSt", 2);
    EditZip = edit("EditZip", 10);
    EditContact = edit("EditContact");
    EditPhone = edit("EditPhone");
    EditEmail = edit("EditEmail");
    EditFax = edit("EditFax");
    DBMemoCustAddEmail = named(new QPlainTextEdit, "DBMemoCustAddEmail");
    DBMemoCustAddEmail->setFixedHeight(DBMemoCustAddEmail->fontMetrics().lineSpacing() * 2 + 14);
    DBMemoCustAddEmail->setTabChangesFocus(true);
    DBCheckBoxEmailActive = named(new QCheckBox(QStringLiteral("Email Enabled")), "DBCheckBoxEmailActive");
    int row = 0;
    address->addWidget(caption(QStringLiteral("Name"), EditName), row, 0);
    address->addWidget(EditName, row++, 1, 1, 5);
    address->addWidget(caption(QStringLiteral("Add"), EditAdd), row, 0);
    address->addWidget(EditAdd, row++, 1, 1, 5);
    address->addWidget(caption(QStringLiteral("City"), EditCity_st), row, 0);
    address->addWidget(EditCity_st, row, 1);
    address->addWidget(caption(QStringLiteral("St"), EditSt), row, 2);
    address->addWidget(EditSt, row, 3);
    address->addWidget(caption(QStringLiteral("Zip"), EditZip), row, 4);
    address->addWidget(EditZip, row++, 5);
    address->addWidget(caption(QStringLiteral("Contact"), EditContact), row, 0);
    address->addWidget(EditContact, row++, 1, 1, 5);
    address->addWidget(caption(QStringLiteral("Phone"), EditPhone), row, 0);
    address->addWidget(EditPhone, row, 1);
    address->addWidget(caption(QStringLiteral("Fax"), EditFax), row, 2);
    // Fax spans the three remaining columns so the row lines up with the full-width rows above.
    address->addWidget(EditFax, row++, 3, 1, 3);
    address->addWidget(caption(QStringLiteral("Other"), EditEmail), row, 0);
    address->addWidget(EditEmail, row++, 1, 1, 5);
    address->addWidget(caption(QStringLiteral("Email"), DBMemoCustAddEmail), row, 0, Qt::AlignTop);
    address->addWidget(DBMemoCustAddEmail, row++, 1, 1, 5);
    address->addWidget(DBCheckBoxEmailActive, row++, 1, 1, 5);
    v->addLayout(address);

    auto *customer = new QFormLayout;
    DBComboBoxCCRpt = list("DBComboBoxCCRpt");
    EditLocation = edit("EditLocation");
    DBComboBoxType_of_Sample = list("DBComboBoxType_of_Sample");
    DBComboBoxTest = list("DBComboBoxTest");
    EditPrice = edit("EditPrice", 10);
    customer->addRow(caption(QStringLiteral("Extra Copy Control"), DBComboBoxCCRpt), DBComboBoxCCRpt);
    customer->addRow(caption(QStringLiteral("Location"), EditLocation), EditLocation);
    customer->addRow(caption(QStringLiteral("Type of Sample"), DBComboBoxType_of_Sample), DBComboBoxType_of_Sample);
    customer->addRow(caption(QStringLiteral("Test"), DBComboBoxTest), DBComboBoxTest);
    customer->addRow(caption(QStringLiteral("Price"), EditPrice), EditPrice);
    v->addLayout(customer);
    v->addStretch();
    panel->setMinimumWidth(380);
    return panel;
}

QWidget *TfrmCustomer::buildRight()
{
    auto *panel = named(new QWidget, "Panel_Right");
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    BitBtn_CustomerLookup = named(new QPushButton(QStringLiteral("&Lookup")), "BitBtn_CustomerLookup");
    BitBtn_Close = named(new QPushButton(kClose), "BitBtn_Close");
    BitBtn_Save = named(new QPushButton(QStringLiteral("&Save")), "BitBtn_Save");
    // Lookup is the default button while nothing is edited; Save stays disabled until
    // CustomerEditBegun turns it on.
    BitBtn_CustomerLookup->setDefault(true);
    BitBtn_Save->setEnabled(false);
    buttons->addWidget(BitBtn_CustomerLookup);
    buttons->addWidget(BitBtn_Close);
    buttons->addWidget(BitBtn_Save);
    buttons->addStretch();
    v->addLayout(buttons);

    PageControl1 = named(new QTabWidget, "PageControl1");
    PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);

    // "Customer Setup".
    Customer_Setup = named(new QWidget, "Customer_Setup");
    auto *setup = new QVBoxLayout(Customer_Setup);
    auto *fields = new QGridLayout;
    EditCounty = edit("EditCounty", 11);
    EditRoute = edit("EditRoute", 10);
    EditSequence = edit("EditSequence", 4);
    EditID = edit("EditID", 12);
    DBComboBoxCc_OSHD = list("DBComboBoxCc_OSHD");
    DBComboBoxCc_OSHD->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    EditPo = edit("EditPo", 15);
    EditCust_Cat = edit("EditCust_Cat", 2);
    DBComboBoxBilling_Type = list("DBComboBoxBilling_Type");
    DBComboBoxCustomer_Type = list("DBComboBoxCustomer_Type");
    DBComboBoxReport_nox = list("DBComboBoxReport_nox");
    DBComboBoxInvoice_nox = list("DBComboBoxInvoice_nox");
    EditWater_System_Sources = edit("EditWater_System_Sources");
    EditStatecode = edit("EditStatecode", 2);
    BitBtn_OSHDWeb = named(new QPushButton(QStringLiteral("OSHD-WEB")), "BitBtn_OSHDWeb");
    BitBtn_WS = named(new QPushButton(QStringLiteral("WS")), "BitBtn_WS");
    const std::pair<QString, QWidget *> left[] = {
        {QStringLiteral("Count&y"), EditCounty},   {QStringLiteral("Route"), EditRoute},
        {QStringLiteral("Sequence"), EditSequence}, {QStringLiteral("ID#"), EditID},
        {QStringLiteral("CC OSHD"), DBComboBoxCc_OSHD}, {QStringLiteral("PO#"), EditPo},
        {QStringLiteral("Cust Cat"), EditCust_Cat}};
    const std::pair<QString, QWidget *> right[] = {
        {QStringLiteral("Billing Type"), DBComboBoxBilling_Type},
        {QStringLiteral("Customer Type"), DBComboBoxCustomer_Type},
        {QStringLiteral("&Report Nbr"), DBComboBoxReport_nox},
        {QStringLiteral("Invoice Nbr"), DBComboBoxInvoice_nox},
        {QStringLiteral("Water_System_Sources"), EditWater_System_Sources},
        {QStringLiteral("State Class Code"), EditStatecode}};
    // The left list fills rows 0–6 in columns 0–1 and the right list fills rows 0–5 in columns
    // 2–3. The web buttons therefore land in row 6, columns 2–3, beside Cust Cat.
    int row = 0;
    for (const auto &[title, w] : left) {
        fields->addWidget(caption(title, w), row, 0);
        fields->addWidget(w, row++, 1);
    }
    row = 0;
    for (const auto &[title, w] : right) {
        fields->addWidget(caption(title, w), row, 2);
        fields->addWidget(w, row++, 3);
    }
    auto *web = new QHBoxLayout;
    web->addWidget(BitBtn_OSHDWeb);
    web->addWidget(BitBtn_WS);
    web->addStretch();
    fields->addLayout(web, row, 2, 1, 2);
    fields->setColumnStretch(3, 1);
    setup->addLayout(fields);
    dbgReqTest1 = named(new data::DbGrid, "dbgReqTest1");
    dbgReqTest1->setContextMenuPolicy(Qt::CustomContextMenu);
    setup->addWidget(dbgReqTest1, 1);
    cbCycle = list("cbCycle");
    // The list sits on the grid's viewport and is hidden by the constructor. Cell editing of Cycle
    // goes through CycleDelegate instead.
    cbCycle->setParent(dbgReqTest1->viewport());
    PageControl1->addTab(Customer_Setup, QStringLiteral("Customer Setup"));

    // "Source ID".
    Source_ID = named(new QWidget, "Source_ID");
    auto *sources = new QVBoxLayout(Source_ID);
    DBGrid_SourceId = named(new data::DbGrid, "DBGrid_SourceId");
    BitBtn_Well = named(new QPushButton(QStringLiteral("Well")), "BitBtn_Well");
    dbgReqTest2 = named(new data::DbGrid, "dbgReqTest2");
    dbgReqTest2->setContextMenuPolicy(Qt::CustomContextMenu);
    cbCycle2 = list("cbCycle2");
    cbCycle2->setParent(dbgReqTest2->viewport());
    // The source grid and the test grid share the page 3:2 in height.
    sources->addWidget(DBGrid_SourceId, 3);
    auto *well = new QHBoxLayout;
    well->addWidget(BitBtn_Well);
    well->addStretch();
    sources->addLayout(well);
    sources->addWidget(dbgReqTest2, 2);
    PageControl1->addTab(Source_ID, QStringLiteral("Source ID"));
    v->addWidget(PageControl1, 1);
    panel->setMinimumWidth(560);
    return panel;
}

void TfrmCustomer::wire()
{
    TdmCust *m = cust_ ? cust_ : dmCust;
    // Both binders exist even without a module; the field bindings below are registered either
    // way, only with no data source.
    customerBinder_ = new data::FieldBinder(this);
    addressBinder_ = new data::FieldBinder(this);
    if (m) {
        customerBinder_->setDataSource(m->DataSource_Customer);
        addressBinder_->setDataSource(m->DataSource_Address);
        DBGrid_SourceId->setDataSource(m->DataSource_Source);
        DBGrid_SourceId->columns().set({{QStringLiteral("WSFSTATECODE")},
                                        {QStringLiteral("SAMPLEPOINT")},
                                        {QStringLiteral("WSFNAME")},
                                        {QStringLiteral("STLOCATION")},
                                        {QStringLiteral("SourceName"), {}, 205},
                                        {QStringLiteral("SouceID")},
                                        {QStringLiteral("SouceComment")}});
        dbgReqTest1->setDataSource(m->dsReqTest_);
        dbgReqTest2->setDataSource(m->dsReqTest2_);
        dbgReqTest1->columns().set(reqTestColumns());
        dbgReqTest2->columns().set(reqTestColumns());
        // The module signals when the customer record goes into edit, and the window switches to
        // its editing buttons.
        connect(m, &TdmCust::customerEditBegun, this, &TfrmCustomer::CustomerEditBegun);
        // Addresses read again (another desk added or removed one): the indicators follow.
        connect(m->Query_Address, &data::Dataset::dataChanged, this, [this, m] {
            // Only a visible window with a browsed, unedited address set recolours. Reloads that
            // happen while this window edits an address do not trigger it.
            if (isVisible() && m->Query_Address->active() && !m->Query_Address->inWriteState()) ColorIndicators();
        });
        // The module calls this when the source row changes. The filter runs only while the shared
        // window is visible, and exceptions are reported, not passed to the module.
        m->OnSourceRowChanged = [this](const QString &sourceId) {
            if (const TfrmCustomer *shown = frmCustomer.made(); shown && shown->isVisible())
                guarded([&] { FilterReqTest(sourceId); });
        };
    }
    const std::pair<QWidget *, const char *> customerFields[] = {
        {EditCustomer_code, "Customer_code"},   {Edit_WSName, "WSName"},
        {DBComboBoxCCRpt, "CCRpt"},             {EditLocation, "Location"},
        {DBComboBoxType_of_Sample, "Type_of_Sample"}, {DBComboBoxTest, "Test"},
        {EditPrice, "Price"},                   {EditCounty, "County"},
        {EditRoute, "Route"},                   {EditSequence, "Sequence"},
        {EditID, "ID"},                         {DBComboBoxCc_OSHD, "Cc_OSHD"},
        {EditPo, "Po"},                         {EditCust_Cat, "Cust_Cat"},
        {DBComboBoxBilling_Type, "Billing_Type"}, {DBComboBoxCustomer_Type, "Customer_Type"},
        {DBComboBoxReport_nox, "Report_nox"},   {DBComboBoxInvoice_nox, "Invoice_nox"},
        {EditWater_System_Sources, "Water_System_Sources"}, {EditStatecode, "Statecode"}};
    for (const auto &[w, field] : customerFields) customerBinder_->bind(w, QString::fromLatin1(field));
    const std::pair<QWidget *, const char *> addressFields[] = {
        {DBMemoDisplayAddr, "CustAddDisplayAddr"}, {EditName, "Name"},     {EditAdd, "add"},
        {EditCity_st, "City_st"},                  {EditSt, "St"},         {EditZip, "Zip"},
        {EditContact, "Contact"},                  {EditPhone, "Phone"},   {EditEmail, "Email"},
        {EditFax, "Fax"},                          {DBMemoCustAddEmail, "CustAddEmail"},
        {DBCheckBoxEmailActive, "CustAddEmailActive"}};
    for (const auto &[w, field] : addressFields) addressBinder_->bind(w, QString::fromLatin1(field));

    // Leaving an address field rebuilds the display address.
    for (QWidget *w : {static_cast<QWidget *>(EditName), static_cast<QWidget *>(EditCity_st),
                       static_cast<QWidget *>(EditSt), static_cast<QWidget *>(EditZip),
                       static_cast<QWidget *>(EditContact), static_cast<QWidget *>(EditAdd),
                       static_cast<QWidget *>(EditLocation)})
        w->installEventFilter(this);
    // textEdited fires only on typing, not on setText. The flag therefore marks user changes to
    // the address line and is cleared in DisplayCustomer and addressLeft.
    connect(EditAdd, &QLineEdit::textEdited, this, [this] { EditAdd->setProperty("modified", true); });
    ST_Site->installEventFilter(this);

    connect(BitBtn_CustomerLookup, &QPushButton::clicked, this, &TfrmCustomer::BitBtn_CustomerLookupClick);
    connect(BitBtn_Save, &QPushButton::clicked, this, &TfrmCustomer::BitBtn_SaveClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &TfrmCustomer::BitBtn_CloseClick);
    connect(BitBtn_OSHDWeb, &QPushButton::clicked, this, &TfrmCustomer::OshdWebClick);
    // activated fires only on a user choice. Index changes made by code (DisplayCustomer, Flip) do
    // not run ComboBox_TestAddChange through this connection.
    connect(ComboBox_TestAdd, &QComboBox::activated, this, [this] { ComboBox_TestAddChange(); });
    connect(Lookup1, &QAction::triggered, BitBtn_CustomerLookup, &QPushButton::click);
    connect(Close1, &QAction::triggered, BitBtn_Close, &QPushButton::click);
    connect(Save1, &QAction::triggered, BitBtn_Save, &QPushButton::click);
    connect(ChangeCustCode1, &QAction::triggered, this, &TfrmCustomer::ChangeCustCode);
    // The menu type "2" or "3" is handed to TCustomerRules::Flip and to CCRptAfterFlip.
    connect(FlipSiteBusiness1, &QAction::triggered, this, [this] { Flip(QStringLiteral("2")); });
    connect(FlipSiteAdmin1, &QAction::triggered, this, [this] { Flip(QStringLiteral("3")); });

    for (QWidget *w : {findChild<QWidget *>(QStringLiteral("Panel_Left")), findChild<QWidget *>(QStringLiteral("Panel_Right")),
                       static_cast<QWidget *>(PageControl1)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopM_Cust->popup(w->mapToGlobal(at)); });
    for (data::DbGrid *g : {dbgReqTest1, dbgReqTest2})
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &at) { PopupReqTest->popup(g->viewport()->mapToGlobal(at)); });
    // Each page shows the required tests of its source.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!cust_ && !dmCust) return;
        guarded([this] {
            // The setup page shows the water-system tests; the Source ID page shows the tests of
            // the current source row, or an empty id when there is none.
            FilterReqTest(PageControl1->currentWidget() == Customer_Setup ? TReqTestRules::WaterSystem : CurrentSourceId());
        });
    });
    // The cycle of a required test is chosen from the setting Cycle.
    for (data::DbGrid *g : {dbgReqTest1, dbgReqTest2})
        g->setItemDelegate(new CycleDelegate(g, [this] {
            TdmXAppl *appl = appl_ ? appl_ : dmXAppl;
            // The application module given at construction takes precedence over the global one;
            // with neither, the Cycle list is empty.
            return appl ? TReqTestRules(*appl).ListCodes(TReqTestRules::ListCycle) : QStringList();
        }));

    // Work of other windows: disabled until set.
    for (QPushButton *b : {BitBtn_WS, BitBtn_Well, btnDymo}) {
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, b] { runHandler(b->objectName()); });
    }
    QList<QAction *> others{LabHistory1, Invoices1};
    // Every non-separator entry of the required-test menu goes through a handler, including Fill
    // Tests and Delete Test.
    for (QAction *a : PopupReqTest->actions())
        if (!a->isSeparator()) others << a;
    for (QAction *a : others) {
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, a] { runHandler(a->objectName()); });
    }
}

void TfrmCustomer::CustomerEditBegun()
{
    BitBtn_Save->setEnabled(true);
    // While a customer is being edited, Enter saves and the Close button reads Cancel; browseState
    // switches back.
    BitBtn_Save->setDefault(true);
    BitBtn_CustomerLookup->setDefault(false);
    BitBtn_Close->setText(QStringLiteral("&Cancel"));
}

void TfrmCustomer::setHandler(const QString &objectName, std::function<void()> handler)
{
    // Registering an empty function stores it and disables the control, so a handler can be
    // withdrawn. The name can match a widget, an action or both.
    const bool on = bool(handler);
    handlers_.insert(objectName, std::move(handler));
    if (auto *w = findChild<QWidget *>(objectName)) w->setEnabled(on);
    if (auto *a = findChild<QAction *>(objectName)) a->setEnabled(on);
}

void TfrmCustomer::runHandler(const QString &name)
{
    const auto it = handlers_.constFind(name);
    // An unknown name or an empty handler does nothing; exceptions from the handler are reported
    // by guarded.
    if (it != handlers_.cend() && *it) guarded(*it);
}

TForm_CustomerLookup *TfrmCustomer::customerLookup() const
{
    // A lookup set on this window takes precedence over the global lookup window.
    return CustomerLookup ? CustomerLookup : Form_CustomerLookup;
}

TForm_Add &TfrmCustomer::addDialog()
{
    if (AddDialog) return *AddDialog;
    return ::addDialog(ownAdd_);
}

// ---- state helpers -------------------------------------------------------------------------------------

QString TfrmCustomer::CustomerCode() const
{
    TdmCust *m = cust_ ? cust_ : dmCust;
    // An empty code means no module, no open customer query, or no row.
    if (!m || !hasRow(m->Query_Customer)) return {};
    return text(*m->Query_Customer, "Customer_code");
}

void TfrmCustomer::setDataSourcesEnabled(bool on)
{
    TdmCust &m = cust();
    m.DataSource_Customer->setEnabled(on);
    m.DataSource_Address->setEnabled(on);
    // The source grid's data source is switched with the customer and address sources, so a blank
    // window shows no sources either.
    m.DataSource_Source->setEnabled(on);
}

void TfrmCustomer::showBlank(bool blank)
{
    // A disabled data source passes nothing on: its controls show nothing and take nothing.
    for (data::FieldBinder *b : {customerBinder_, addressBinder_})
        for (QWidget *w : findChildren<QWidget *>()) {
            if (!b->isBound(w)) continue;
            if (blank) {
                // Signals are blocked while clearing, so emptying a control is not taken as a user
                // edit.
                const QSignalBlocker quiet(w);
                if (auto *e = qobject_cast<QLineEdit *>(w)) e->clear();
                else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->clear();
                else if (auto *c = qobject_cast<QCheckBox *>(w)) c->setChecked(false);
                else if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentIndex(-1);
            }
            // The customer code field is never enabled here; it stays read-only and changes only
            // through ChangeCustCode.
            w->setEnabled(!blank && w != EditCustomer_code);
        }
    if (!blank) {
        // On unblanking, the binders load the current record back into the controls that were just
        // cleared.
        customerBinder_->refresh();
        addressBinder_->refresh();
    }
}

void TfrmCustomer::browseState()
{
    BitBtn_Save->setEnabled(false);
    BitBtn_Save->setDefault(false);
    BitBtn_Close->setText(kClose);
    BitBtn_Close->setDefault(false);
    BitBtn_CustomerLookup->setDefault(true);
}

bool TfrmCustomer::editPending() const
{
    TdmCust *m = cust_ ? cust_ : dmCust;
    if (!m) return false;
    // These five datasets are the ones shown in this window; any of them in edit or insert counts
    // as unsaved work.
    const data::Dataset *shown[] = {m->Query_Customer, m->DataSource_Address->dataset(), m->Query_Source,
                                    m->qReqTest_, m->qReqTest2_};
    for (const data::Dataset *ds : shown)
        if (ds && ds->inWriteState()) return true;
    return false;
}

void TfrmCustomer::cancelPending()
{
    TdmCust &m = cust();
    // Refreshing the binders is done as well as cancelling, so the controls go back to the stored
    // values.
    customerBinder_->refresh();
    addressBinder_->refresh();
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m.Query_Customer), m.DataSource_Address->dataset(),
                              static_cast<data::Dataset *>(m.Query_Source), static_cast<data::Dataset *>(m.qReqTest_),
                              static_cast<data::Dataset *>(m.qReqTest2_)})
        if (ds && ds->inWriteState()) ds->cancel();
}

void TfrmCustomer::postPending()
{
    TdmCust &m = cust();
    // A binder that cannot write its controls back throws Abort, so guarded callers treat the save
    // as failed and nothing is posted.
    if (!customerBinder_->updateRecord() || !addressBinder_->updateRecord()) throw data::Abort();
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m.Query_Customer), m.DataSource_Address->dataset(),
                              static_cast<data::Dataset *>(m.Query_Source), static_cast<data::Dataset *>(m.qReqTest_),
                              static_cast<data::Dataset *>(m.qReqTest2_)})
        if (ds && ds->inWriteState()) ds->post();
}

bool TfrmCustomer::settlePending()
{
    // Typed text is written into the records first, so that editPending also sees changes not yet
    // taken from the controls.
    customerBinder_->updateRecord();
    addressBinder_->updateRecord();
    if (!editPending()) return true;
    const auto answer = ui::seam().message(kDiscard, ui::Seam::Icon::Information,
                                           ui::Seam::Button::Yes | ui::Seam::Button::No, {}, ui::Seam::Button::No);
    if (answer == ui::Seam::Button::Yes) {
        cancelPending();
        return true;
    }
    // Returns false only when posting fails, which callers take as "stay on the current customer".
    return guarded([this] { postPending(); });
}

// ---- show ----------------------------------------------------------------------------------------------

void TfrmCustomer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from the window system, do not reload. The flag stops
    // the show() inside FormShow from starting it again.
    if (!event->spontaneous() && !inFormShow_) FormShow(this);
}

void TfrmCustomer::FormShow(QObject *Sender)
{
    if (inFormShow_) return;
    inFormShow_ = true;
    // The guard clears the flag on every exit path, including early returns and exceptions caught
    // inside guarded.
    const auto done = qScopeGuard([this] { inFormShow_ = false; });
    guarded([&] {
        TdmCust &m = cust();
        // Another customer, or none, replaces what is on screen.
        if (!settlePending()) return;
        m.ClearBlankNameAddress();
        if (ReadIniOnce && appl_) {
            OshdWeb = appl_->ApplVar(TCustomerRules::SettingOshdWeb);
            FormObjectList.clear();
            for (const QObject *o : findChildren<QObject *>())
                if (!o->objectName().isEmpty()) FormObjectList << o->objectName().toUpper();
            for (const QString &line : appl_->ApplVarGetList(QStringLiteral("ComboBoxFields"))) {
                const QString n = line.trimmed();
                // Each setting line names a combo without its prefix: a line "Test" fills
                // DBComboBoxTest. Blank lines and names with no such control are skipped.
                if (n.isEmpty() || !FormObjectList.contains((QStringLiteral("DbComboBox") + n).toUpper())) continue;
                for (QComboBox *c : findChildren<QComboBox *>())
                    if (c->objectName().compare(QStringLiteral("DbComboBox") + n, Qt::CaseInsensitive) == 0)
                        ApplVarGetCombo(*appl_, n, *c);
            }
            // The lists refilled: show the stored values again.
            customerBinder_->refresh();
        }
        // FirstSender stays as set by ShowModalFor while the modal run's showEvent calls this with
        // this window as Sender. That call then displays the code in Label_Customer, not a blank
        // window.
        if (Sender != this) FirstSender = Sender;
        if (FirstSender != this) {
            show();
            raise();
            activateWindow();
            DisplayCustomer(Label_Customer->text());
        } else {
            EditCustomer_code->setEnabled(false);
            BitBtn_Save->setEnabled(false);
            setDataSourcesEnabled(false);
            showBlank(true);
        }
        PageControl1->setCurrentWidget(Customer_Setup);
        // When the lab window is showing, the customer last chosen in the lookup replaces the one
        // passed in.
        if (LabWindowShowing && LabWindowShowing()) {
            // The customer last chosen in the lookup.
            const data::Dataset *chosen = m.DataSource_Address->dataset();
            if (hasRow(chosen)) DisplayCustomer(text(*chosen, "Customer_code"));
        }
        if (dmXUtilDG) {
            // The grids take their stored column layouts, falling back to reqTestColumns.
            dmXUtilDG->ShowDG(*dbgReqTest1, CWReqTest1, reqTestColumns());
            dmXUtilDG->ShowDG(*dbgReqTest2, CWReqTest2, reqTestColumns());
        }
        BitBtn_CustomerLookup->setDefault(true);
        BitBtn_Close->setDefault(false);
    });
    // Reset after every call, so the next bare show() comes up blank unless a caller sets
    // FirstSender again.
    FirstSender = this;
}

int TfrmCustomer::ShowModalFor(QObject *Sender, const QString &code)
{
    Label_Customer->setText(code);
    FirstSender = Sender;
    // Hiding first means the modal run shows the window anew, and its non-spontaneous showEvent
    // runs FormShow.
    if (isVisible()) hide();
    return ui::seam().execModal(*this);
}

void TfrmCustomer::ShowCustInfo(QObject *Sender, const QString &code)
{
    Label_Customer->setText(code);
    FormShow(Sender);
}

void TfrmCustomer::DisplayCustomer(const QString &code)
{
    TdmCust &m = cust();
    const QString before = CustomerCode();
    // The address source may have been pointed at another dataset by the lookup; it is set back to
    // this module's address query before syncing.
    m.DataSource_Address->setDataset(m.Query_Address);
    m.Sync_Customer(code);
    m.Sync_Address(code);
    // The "*" second argument is also what the source lookup expects before it is shown.
    m.Sync_SourceID(code, QStringLiteral("*"));
    m.Sync_ReqTests(code);
    PageControl1->setCurrentWidget(Customer_Setup);
    FilterReqTest(QStringLiteral("WS"));
    // An empty customer query after the sync means the code was not found; the window then blanks
    // and disables its controls.
    const bool found = !m.Query_Customer->isEmpty();
    // Without a customer row the window stays blank (nothing to type into).
    setDataSourcesEnabled(found);
    showBlank(!found);
    // A stored CCRpt of "CR" is turned into "RS" and posted at once, before the user sees the
    // record.
    if (found && text(*m.Query_Customer, "CCRpt") == QLatin1String("CR")) {
        m.Query_Customer->edit();
        m.Query_Customer->fieldByName(QStringLiteral("CCRpt")).setValue(QStringLiteral("RS"));
        m.Query_Customer->post();
    }
    // The address choice is reset to Site only when the customer changed or none was found.
    // Redisplaying the same customer keeps the chosen address type.
    if (before != CustomerCode() || !found) {
        const QSignalBlocker quiet(ComboBox_TestAdd);
        ComboBox_TestAdd->setCurrentIndex(0);
    }
    EditAdd->setProperty("modified", false);
    EditCustomer_code->setEnabled(false);
    PageControl1->setCurrentWidget(Customer_Setup);
    ColorIndicators();
    browseState();
    if (isVisible()) ComboBox_TestAdd->setFocus();
}

// ---- lookup and indicators ----------------------------------------------------------------------------

void TfrmCustomer::BitBtn_CustomerLookupClick()
{
    guarded([this] {
        TdmCust &m = cust();
        if (!settlePending()) return;
        TForm_CustomerLookup *lookup = customerLookup();
        if (!lookup) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer lookup is not available"));
        EditName->setFocus();
        // Cancelling the lookup closes the customer, address and test datasets and blanks the
        // window, so no earlier customer stays editable.
        if (ui::seam().execModal(*lookup) != QDialog::Accepted) {
            m.Query_Customer->close();
            if (data::Dataset *a = m.DataSource_Address->dataset()) a->close();
            m.qReqTest_->close();
            m.qReqTest2_->close();
            showBlank(true);
            browseState();
        } else {
            const ui::BusyCursor busy;
            const data::Dataset *chosen = m.DataSource_Address->dataset();
            // An accepted lookup with no chosen row passes an empty code, which DisplayCustomer
            // shows as not found.
            DisplayCustomer(hasRow(chosen) ? text(*chosen, "Customer_code") : QString());
        }
        ColorIndicators();
    });
}

void TfrmCustomer::ColorIndicators()
{
    TdmCust *m = cust_ ? cust_ : dmCust;
    bool lit[3] = {false, false, false};
    const data::Dataset *a = m ? m->Query_Address : nullptr;
    if (a && a->active()) {
        // Billing and Admin can be lit only when there is more than one address row. For example,
        // rows with Atype "1" and " 3 " light Site and Admin (the text is trimmed). A single row
        // of type "2" lights only Site.
        if (a->recordCount() > 1) {
            const int type = a->fieldByName(QStringLiteral("Atype")).index();
            for (int r = 0; r < a->recordCount(); ++r) {
                const int n = a->valueAt(r, type).toString().trimmed().toInt();
                if (n >= 1 && n <= 3) lit[n - 1] = true;
            }
        }
        // Site is lit whenever the address query is open, even with no rows.
        lit[0] = true;
    }
    QLabel *labels[] = {ST_Site, ST_Billing, ST_Admin};
    for (int i = 0; i < 3; ++i) {
        QPalette p = QApplication::palette(labels[i]);
        if (lit[i]) {
            p.setColor(QPalette::Window, QColor(Qt::blue));
            p.setColor(QPalette::WindowText, QColor(Qt::white));
        } else {
            p.setColor(QPalette::Window, p.color(QPalette::Button));
        }
        labels[i]->setPalette(p);
        // The flag is kept as a property so IndicatorLit can read the state without comparing
        // palettes.
        labels[i]->setProperty("lit", lit[i]);
    }
}

bool TfrmCustomer::IndicatorLit(const QLabel *indicator) const
{
    return indicator && indicator->property("lit").toBool();
}

void TfrmCustomer::FilterReqTest(const QString &source)
{
    TdmCust &m = cust();
    // Only the exact text "WS" selects the first grid's query; every other value, including an
    // empty source id, filters the second grid's query.
    data::QueryDataset *q = source == QLatin1String("WS") ? m.qReqTest_ : m.qReqTest2_;
    // The source is captured by value, so the filter keeps working after the caller's string is
    // gone.
    q->setFilter([source](data::Dataset &ds) { return text(ds, "Source") == source; });
    q->setFiltered(true);
    // A source without required tests chosen in the source grid gets the well tests.
    if (q == m.qReqTest2_ && !fillingReqTests_ && q->active() && q->isEmpty() && DBGrid_SourceId->hasFocus())
        runHandler(BitBtn_Well->objectName());
}

// ---- required tests ------------------------------------------------------------------------------------

QString TfrmCustomer::CurrentSourceId() const
{
    TdmCust *m = cust_ ? cust_ : dmCust;
    if (!m || !hasRow(m->Query_Source)) return {};
    return text(*m->Query_Source, "SouceID");
}

void TfrmCustomer::FillTests(const QString &code, const QString &listName, const QString &source)
{
    // No customer, no application module or no connection means nothing is filled and nothing is
    // reloaded.
    if (code.isEmpty()) return;
    TdmCust &m = cust();
    TdmXAppl *appl = appl_ ? appl_ : dmXAppl;
    if (!appl || !m.connection()) return;
    // The flag is set before FillTests filters, so the automatic well fill in FilterReqTest stays
    // off; the guard clears it even on an exception.
    fillingReqTests_ = true;
    const auto done = qScopeGuard([this] { fillingReqTests_ = false; });
    // What is typed in the grids is saved first: the rows are read again.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m.qReqTest_), static_cast<data::Dataset *>(m.qReqTest2_)})
        if (ds->inWriteState()) ds->post();
    TReqTestRules(*appl).FillTests(*m.connection(), code, listName, source);
    m.Sync_ReqTests(code);
    // Both grids are filtered again after the reload, the second one to the source row current at
    // that moment.
    FilterReqTest(TReqTestRules::WaterSystem);
    FilterReqTest(CurrentSourceId());
}

void TfrmCustomer::FillTests1Click()
{
    guarded([this] {
        if (PageControl1->currentWidget() == Customer_Setup)
            FillTests(CustomerCode(), TReqTestRules::ListWaterSystem, TReqTestRules::WaterSystem);
        else
            FillTests(CustomerCode(), TReqTestRules::ListWell, CurrentSourceId());
    });
}

void TfrmCustomer::BitBtn_WSClick()
{
    guarded([this] {
        const QString code = CustomerCode();
        FillTests(code, TReqTestRules::ListWaterSystem, TReqTestRules::WaterSystem);
        TdmCust &m = cust();
        // A customer with an open but empty source list also gets the well list, filed under the
        // water-system source.
        if (!code.isEmpty() && m.Query_Source->active() && m.Query_Source->isEmpty())
            FillTests(code, TReqTestRules::ListWell, TReqTestRules::WaterSystem);
    });
}

void TfrmCustomer::BitBtn_WellClick()
{
    guarded([this] { FillTests(CustomerCode(), TReqTestRules::ListWell, CurrentSourceId()); });
}

void TfrmCustomer::DeleteTest1Click()
{
    guarded([this] {
        TdmCust &m = cust();
        // The first grid when the focus is in it (its cell editor too), else the second.
        const QWidget *focused = QApplication::focusWidget();
        // Focus inside the first grid, its cell editor included, picks it; focus anywhere else
        // deletes from the second grid's current row.
        const bool first = focused && (focused == dbgReqTest1 || dbgReqTest1->isAncestorOf(focused));
        data::Dataset *ds = first ? m.qReqTest_ : m.qReqTest2_;
        // The prompt names the test of the current row; No is the default, so Enter keeps the
        // test.
        if (!hasRow(ds)) return;
        const QString ask = text(*ds, "Test") + QStringLiteral(" - Delete this test?");
        if (ui::seam().message(ask, ui::Seam::Icon::Question, ui::Seam::Button::Yes | ui::Seam::Button::No, {},
                               ui::Seam::Button::No)
            == ui::Seam::Button::Yes)
            ds->remove();
    });
}

void TfrmCustomer::CheckTests1Click()
{
    guarded([this] {
        TdmCust &m = cust();
        data::Dataset *row = PageControl1->currentWidget() == Customer_Setup ? m.qReqTest_ : m.qReqTest2_;
        // The test of the current row on the shown page is checked; with no row or no verify
        // window nothing happens.
        if (!hasRow(row) || !frmVerifyTest) return;
        m.q1_->close();
        // q1_ is rebuilt on each use to list every lab result of this customer for that test,
        // ordered by LabNo, for the verify window to show.
        m.q1_->setSql(QStringLiteral("SELECT c.Customer_code, c.LabNo, c.Test_code, c.Test_Date, l.SourceID "
                                     "FROM LabsChem c JOIN Labs l ON l.LabNo = c.LabNo "
                                     "WHERE l.Customer_code = :cust AND c.Test_code = :test ORDER BY c.LabNo"));
        m.q1_->clearParams();
        m.q1_->setParam(QStringLiteral("cust"), CustomerCode());
        m.q1_->setParam(QStringLiteral("test"), text(*row, "Test"));
        m.q1_->open();
        if (ui::seam().execModal(*frmVerifyTest) != QDialog::Accepted) return;
        // The LabNo comes from q1_'s current row after the verify window is accepted; an empty
        // value means there is nowhere to go.
        const QString labNo = hasRow(m.q1_) ? text(*m.q1_, "LabNo") : QString();
        if (labNo.isEmpty() || !GoToLab) return;
        const QString code = CustomerCode();
        GoToLab(labNo);
        // The lab window moved the customer module's rows: this window shows its customer again.
        if (isVisible() && CustomerCode() != code) DisplayCustomer(code);
    });
}

// ---- addresses ------------------------------------------------------------------------------------------

void TfrmCustomer::ComboBox_TestAddChange()
{
    guarded([this] {
        TdmCust &m = cust();
        data::Dataset *a = m.DataSource_Address->dataset();
        if (!a || !a->active() || !m.DataSource_Address->enabled()) return;
        // Positions 0–2 become types 1–3; with no selection (index -1) n is 0 and nothing happens.
        const int n = ComboBox_TestAdd->currentIndex() + 1;
        if (n < 1 || n > 3) return;
        const QString type = kTypes[n - 1];
        // locate moves to the address of that type; failure means the customer has none.
        if (!a->locate(QStringLiteral("Atype"), type)) {
            if (!isFlip) {
                const QString ask = ComboBox_TestAdd->currentText() + QStringLiteral("- This type of Address is not assigned");
                if (ui::seam().message(ask, ui::Seam::Icon::Question, ui::Seam::Button::Yes | ui::Seam::Button::No, {},
                                       ui::Seam::Button::No)
                    == ui::Seam::Button::Yes) {
                    const QString code = CustomerCode();
                    // Yes appends an address row with only the customer code and type filled,
                    // posted at once so the indicators can count it.
                    a->append();
                    a->fieldByName(QStringLiteral("Customer_code")).setValue(code);
                    a->fieldByName(QStringLiteral("Atype")).setValue(type);
                    a->post();
                    ColorIndicators();
                }
            } else {
                const QSignalBlocker quiet(ComboBox_TestAdd);
                ComboBox_TestAdd->setCurrentIndex(0);
                a->locate(QStringLiteral("Atype"), kTypes[0]);
            }
        }
        FormatDisplayAddress();
    });
}

void TfrmCustomer::FormatDisplayAddress()
{
    TdmCust &m = cust();
    data::Dataset *a = m.DataSource_Address->dataset();
    if (!m.DataSource_Address->enabled() || !hasRow(a)) return;
    // Typed text is written into the record first, so the display address is built from what the
    // user sees.
    addressBinder_->updateRecord();
    if (!a->inWriteState()) a->edit();
    const QString display =
        TdmCust::DisplayAddress(text(*a, "Name"), text(*a, "Contact"), text(*a, "add"),
                                TdmCust::CityStZip(text(*a, "City_st"), text(*a, "St"), text(*a, "Zip")));
    // The display text is set while the row stays in edit; it is saved with the next Save or
    // close.
    a->fieldByName(QStringLiteral("CustAddDisplayAddr")).setValue(display);
}

void TfrmCustomer::addressLeft(QWidget *control)
{
    guarded([&] {
        TdmCust &m = cust();
        // Leaving any address field except Location rebuilds the display address.
        if (control != EditLocation) FormatDisplayAddress();
        // The copy below happens once per typed change of the address line, since the flag is
        // cleared right away. It runs when focus leaves the address line or Location.
        if ((control != EditAdd && control != EditLocation) || !EditAdd->property("modified").toBool()) return;
        EditAdd->setProperty("modified", false);
        data::Dataset *a = m.DataSource_Address->dataset();
        // Only a site address (Atype "1") feeds the customer's Location.
        if (!hasRow(a) || text(*a, "Atype") != QLatin1String("1") || !hasRow(m.Query_Customer)) return;
        customerBinder_->updateRecord();
        // A Location already filled is never overwritten.
        if (!text(*m.Query_Customer, "Location").isEmpty()) return;
        if (!m.Query_Customer->inWriteState()) m.Query_Customer->edit();
        m.Query_Customer->fieldByName(QStringLiteral("Location")).setValue(text(*a, "add"));
    });
}

// Watching the main window routes its close through this window's close and save; a new window
// replaces the previous one.
void TfrmCustomer::watchExit(QWidget *mainWindow)
{
    if (exitWindow_) exitWindow_->removeEventFilter(this);
    exitWindow_ = mainWindow;
    if (mainWindow) mainWindow->installEventFilter(this);
}

bool TfrmCustomer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == exitWindow_ && event->type() == QEvent::Close) {
        // If this window refuses to close, the main window's close event is ignored, so the
        // application stays open with the unsaved customer.
        if (isVisible() && !close()) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Focus leaving ST_Site is skipped because it is no address field.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w != ST_Site) addressLeft(w);
    } else if (watched == ST_Site && event->type() == QEvent::MouseButtonDblClick) {
        ST_SiteDblClick();
        // The double-click is consumed here so the label does nothing further with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCustomer::ST_SiteDblClick()
{
    guarded([this] {
        const QString code = CustomerCode();
        if (code.isEmpty()) return;
        TdmCust &m = cust();
        // The check puts the addresses on their first row; the shown one stays shown.
        const QString shownType = hasRow(m.Query_Address) ? text(*m.Query_Address, "Atype") : QString();
        m.AddressControlCheck(code);
        if (!shownType.isEmpty() && !m.Query_Address->inWriteState())
            m.Query_Address->locate(QStringLiteral("Atype"), shownType);
        // AddrControl is shown as it stands after the check.
        ui::seam().message(QStringLiteral("Report/Bill Address's :") + AddrControl, ui::Seam::Icon::Information);
    });
}

// ---- save and close ----------------------------------------------------------------------------------------

void TfrmCustomer::BitBtn_SaveClick()
{
    // The field being left hands over its text first (as a click on Save would).
    if (isVisible()) BitBtn_CustomerLookup->setFocus();
    // A failed save leaves the edit buttons as they are, so the user can correct and retry.
    if (!guarded([this] { postPending(); })) return;
    browseState();
    if (isVisible()) BitBtn_CustomerLookup->setFocus();
    // A customer added in the last lookup: Save also closes the window.
    if (TForm_CustomerLookup *lookup = customerLookup(); lookup && lookup->Button_Select->property("tag").toInt() == 1)
        BitBtn_CloseClick();
}

void TfrmCustomer::BitBtn_CloseClick()
{
    customerBinder_->updateRecord();
    addressBinder_->updateRecord();
    // Nothing unsaved (a Save just now among it): nothing to ask.
    if (editPending()
        && ui::seam().message(kDiscard, ui::Seam::Icon::Information, ui::Seam::Button::Yes | ui::Seam::Button::No, {},
                              ui::Seam::Button::No)
               == ui::Seam::Button::Yes)
        guarded([this] { cancelPending(); });
    close();
}

void TfrmCustomer::FormClose()
{
    // Exceptions from posting propagate so closeEvent can keep the window open.
    postPending();
    // The source query is closed only after everything pending has been posted.
    cust().Query_Source->close();
}

void TfrmCustomer::closeEvent(QCloseEvent *event)
{
    // Whatever is still pending is saved; a refused save keeps the window open.
    if (!guarded([this] { FormClose(); })) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmCustomer::keyPressEvent(QKeyEvent *event)
{
    // Escape closes as the title bar does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- code change -----------------------------------------------------------------------------------------------

void TfrmCustomer::ChangeCustCode()
{
    guarded([this] {
        TdmCust &m = cust();
        const QString oldCode = CustomerCode();
        if (oldCode.isEmpty() || !m.connection()) return;
        // The shared add dialog is borrowed, so the scope guard restores its caption and the
        // visibility of its description parts on every exit.
        TForm_Add &dialog = addDialog();
        // The dialog is the add dialog: its caption and name are back for the next use, whatever happens.
        const QString title = dialog.windowTitle();
        const bool labelHidden = dialog.Label_Desc->isHidden(), fieldHidden = dialog.Edit_Desc->isHidden();
        const auto restore = qScopeGuard([&] {
            dialog.setWindowTitle(title);
            dialog.Label_Desc->setHidden(labelHidden);
            dialog.Edit_Desc->setHidden(fieldHidden);
        });
        dialog.setWindowTitle(QStringLiteral("Change Customer Code /") + oldCode + QStringLiteral("/ to"));
        dialog.Label_Desc->hide();
        dialog.Edit_Desc->hide();
        // The hidden description field carries the water system name into the dialog.
        dialog.Edit_Desc->setText(text(*m.Query_Customer, "WSName"));
        if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
        // Codes are upper-cased before checking, so "ab12" is checked and stored as "AB12".
        const QString newCode = dialog.Edit_Code->text().toUpper();

        TCustomerRules rules(*m.connection());
        // A non-empty refusal text from the rules stops the change before anything is written.
        if (const QString refused = rules.CodeRefusal(newCode); !refused.isEmpty()) {
            ui::seam().message(refused, ui::Seam::Icon::Warning);
            return;
        }
        if (ui::seam().message(QStringLiteral("New code will be ") + newCode, ui::Seam::Icon::Question,
                               ui::Seam::Button::Yes | ui::Seam::Button::No, {}, ui::Seam::Button::No)
            != ui::Seam::Button::Yes)
            return;
        QString refused;
        try {
            // The rules call back to post this window's pending edits as part of the change.
            refused = rules.ChangeCode(oldCode, newCode, [this] { postPending(); });
        } catch (...) {
            // Rolled back: the screen shows the customer as stored.
            guarded([&] { DisplayCustomer(oldCode); });
            // After an exception the old customer is redisplayed and the exception goes on to the
            // outer guarded, which reports it.
            throw;
        }
        if (!refused.isEmpty()) {
            guarded([&] { DisplayCustomer(oldCode); });
            ui::seam().message(refused, ui::Seam::Icon::Warning);
            return;
        }
        // The lookup opens on the customer under its new code.
        if (TForm_CustomerLookup *lookup = customerLookup()) {
            // The new code is typed into the lookup's name field and the lookup is run, which also
            // settles anything pending.
            lookup->Edit_CustName->setText(newCode);
            BitBtn_CustomerLookupClick();
        } else {
            DisplayCustomer(newCode);
        }
    });
}

// ---- flip ---------------------------------------------------------------------------------------------------------

void TfrmCustomer::Flip(const QString &menuType)
{
    guarded([&] {
        TdmCust &m = cust();
        const QString code = CustomerCode();
        if (code.isEmpty() || !m.connection()) return;
        data::Dataset *a = m.Query_Address;
        // The shown address type is kept to return to afterwards; with no address row Site ("1")
        // is assumed.
        const QString shown = hasRow(a) ? text(*a, "Atype") : QStringLiteral("1");
        // While isFlip is set, ComboBox_TestAddChange switches to Site instead of offering to add
        // a missing address type. The guard clears it when the lambda ends, after the call below.
        isFlip = true;
        const auto done = qScopeGuard([this] { isFlip = false; });
        QString refused;
        try {
            refused = TCustomerRules(*m.connection()).Flip(code, menuType, [&] {
                // The rules call back to write the typed address text and post the address row
                // before they change the stored addresses.
                if (!addressBinder_->updateRecord()) throw data::Abort();
                if (a->inWriteState()) a->post();
            });
        } catch (const data::DbError &) {
            // A database error reloads the addresses and recolours the indicators before the error
            // is passed on and reported.
            guarded([&] { m.Sync_Address(code); });
            ColorIndicators();
            throw;
        }
        if (!refused.isEmpty()) {
            ui::seam().message(refused, ui::Seam::Icon::Warning);
            return;
        }
        a->refresh();
        a->locate(QStringLiteral("Atype"), shown);
        {
            const QSignalBlocker quiet(ComboBox_TestAdd);
            // The remembered type becomes a list position clamped to 0–2. "3" gives 2; a
            // non-numeric type reads as 0, becomes -1 and is clamped to Site.
            ComboBox_TestAdd->setCurrentIndex(qBound(0, shown.toInt() - 1, 2));
        }
        // Called directly because the index was set with signals blocked; isFlip is still set, so
        // a type the flip removed falls back to Site.
        ComboBox_TestAddChange();
        ColorIndicators();
        // The extra-copy code follows the addresses; it is saved with the next Save.
        data::QueryDataset *c = m.Query_Customer;
        customerBinder_->updateRecord();
        // Pending customer edits are posted before the record is put into edit for the CCRpt
        // change.
        if (c->inWriteState()) c->post();
        c->edit();
        const QString ccRpt = text(*c, "CCRpt");
        const QString after = TCustomerRules::CCRptAfterFlip(ccRpt, menuType);
        // The field is written only when CCRptAfterFlip changes it; the record is left in edit
        // either way.
        if (after != ccRpt) c->fieldByName(QStringLiteral("CCRpt")).setValue(after);
    });
}

// ---- state web page -------------------------------------------------------------------------------------------------

void TfrmCustomer::OshdWebClick()
{
    guarded([this] {
        TdmCust &m = cust();
        if (!hasRow(m.Query_Customer)) return;
        QString problem;
        // The address comes from the OshdWeb setting read in FormShow and the customer's ID field.
        // Any problem text is shown and stops the open.
        const QUrl url = TCustomerRules::OshdWebUrl(OshdWeb, text(*m.Query_Customer, "ID"), &problem);
        if (!problem.isEmpty()) {
            ui::seam().message(problem, ui::Seam::Icon::Warning);
            return;
        }
        // An empty address without a problem text does nothing.
        if (url.isEmpty()) return;
        if (!QDesktopServices::openUrl(url))
            ui::seam().message(QStringLiteral("The web page %1 could not be opened").arg(url.toString()),
                               ui::Seam::Icon::Warning);
    });
}
