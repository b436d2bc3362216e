/*
 * Runs the Customer Lab History window over acct_.qryLabHist. It lists labs with their customer's
 * name, narrowed by customer, cut-off date, a select option and the global jFilterInvoice, and
 * sorted by lab number or reported date. Every way of listing (Lookup, the customer check box,
 * Refine, ShowLabsFor) ends in GetLabInformation, which either pages the Labs table by lab number
 * or writes a full statement. The remembered customer lives in lblCustCode's text and is used only
 * while FLockCustomer is set. The context menu and Ctrl+Delete act on the current row: they open
 * its lab, pass its customer to OnInformation or OnInvoices, or delete it and reopen the list.
 */
#include "samples/labs/CustHist.h"

#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/Lab1.h"
#include "samples/customers/dmCust.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Global invoice filter: above 0 it narrows the list to that invoice number and forces the
// statement branch; only the Lookup button resets it.
int jFilterInvoice = 0;
ui::Global<TfrmCustHist> frmCustHist;
std::function<QDate()> TfrmCustHist::Today = [] { return QDate::currentDate(); };

namespace {

// Field names shared by the grid columns, the paged join and the row reads.
const QString kCustomer = QStringLiteral("Customer_Code");
const QString kLabNo = QStringLiteral("LabNo");
// Rows of a page of the list: a screen and more.
constexpr int kPageRows = 60;

// The labs with their customer's name; a lab without a customer row keeps an empty name.
const QString kSelect = QStringLiteral(
    "SELECT Labs.Customer_Code, Customer.WSName, Labs.LabNo, Labs.Location, Labs.Location2, Labs.Cc_oshd, "
    "Labs.TestType, Labs.Date_Reported FROM Labs LEFT JOIN Customer ON Customer.Customer_code = Labs.Customer_code");

using ktu::guarded;

// The id is the option or sort value that selectOption() and labSort() later return.
QRadioButton *radio(const QString &caption, QButtonGroup *group, int id, QWidget *parent)
{
    auto *b = new QRadioButton(caption, parent);
    group->addButton(b, id);
    return b;
}

}  // namespace

// A top-level window rather than a dialog; Close only closes it.
TfrmCustHist::TfrmCustHist(TDMAcctAr &accounts, QWidget *parent) : QWidget(parent, Qt::Window), acct_(accounts)
{
    setObjectName(QStringLiteral("frmCustHist"));
    setWindowTitle(QStringLiteral("Customer Lab History"));
    buildWindow();
}

TfrmCustHist::~TfrmCustHist()
{
    if (frmCustHist.made() == this) frmCustHist = nullptr;
}

void TfrmCustHist::buildWindow()
{
    auto *outer = new QVBoxLayout(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *top = new QGridLayout(Panel1);

    BitBtn_CustomerLookup = new QPushButton(QStringLiteral("Lookup"), Panel1);
    BitBtn_CustomerLookup->setObjectName(QStringLiteral("BitBtn_CustomerLookup"));
    BitBtn_CustomerLookup->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    BitBtn_CustomerLookup->setDefault(true);
    BitBtn_CustomerLookup->setAutoDefault(true);
    lblCustCode = new QLabel(Panel1);
    lblCustCode->setObjectName(QStringLiteral("lblCustCode"));
    lblCustCode->setMinimumWidth(90);
    // One bold font serves both customer labels.
    QFont bold = lblCustCode->font();
    bold.setBold(true);
    lblCustCode->setFont(bold);
    lblCustName = new QLabel(Panel1);
    lblCustName->setObjectName(QStringLiteral("lblCustName"));
    lblCustName->setMinimumWidth(260);
    lblCustName->setFont(bold);
    chkFilterCust = new QCheckBox(QStringLiteral("This customer only"), Panel1);
    chkFilterCust->setObjectName(QStringLiteral("chkFilterCust"));
    chkFilterCust->setChecked(true);

    RGSelectOptions = new QGroupBox(QStringLiteral("Select Options"), Panel1);
    RGSelectOptions->setObjectName(QStringLiteral("RGSelectOptions"));
    options_ = new QButtonGroup(this);
    auto *optionGrid = new QGridLayout(RGSelectOptions);
    // Two columns, filled down first.
    optionGrid->addWidget(radio(QStringLiteral("&All"), options_, SelectAll, RGSelectOptions), 0, 0);
    optionGrid->addWidget(radio(QStringLiteral("&Invoiced"), options_, SelectInvoiced, RGSelectOptions), 1, 0);
    optionGrid->addWidget(radio(QStringLiteral("&Not Invoiced"), options_, SelectNotInvoiced, RGSelectOptions), 0, 1);
    optionGrid->addWidget(radio(QStringLiteral("Not &Reported"), options_, SelectNotReported, RGSelectOptions), 1, 1);
    // All starts checked, so the list is not filtered by invoice state until the option changes.
    options_->button(SelectAll)->setChecked(true);

    grpLabSort = new QGroupBox(QStringLiteral("Sort By"), Panel1);
    grpLabSort->setObjectName(QStringLiteral("grpLabSort"));
    sorts_ = new QButtonGroup(this);
    auto *sortBox = new QVBoxLayout(grpLabSort);
    sortBox->addWidget(radio(QStringLiteral("Lab Number"), sorts_, SortLabNumber, grpLabSort));
    sortBox->addWidget(radio(QStringLiteral("Reported Date"), sorts_, SortReportedDate, grpLabSort));
    sorts_->button(SortLabNumber)->setChecked(true);

    chkCutOffDate = new QCheckBox(QStringLiteral("Cut off Date"), Panel1);
    chkCutOffDate->setObjectName(QStringLiteral("chkCutOffDate"));
    // The default cut-off is 180 days back. It is used only while chkCutOffDate, unchecked at
    // first, is ticked.
    Edit_Date = new QDateEdit(Today().addDays(-180), Panel1);
    Edit_Date->setObjectName(QStringLiteral("Edit_Date"));
    Edit_Date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    Edit_Date->setCalendarPopup(true);
    BitBtnRefine = new QPushButton(QStringLiteral("R&efine"), Panel1);
    BitBtnRefine->setObjectName(QStringLiteral("BitBtnRefine"));
    BitBtnRefine->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    BitBtnRefine->setAutoDefault(false);

    top->addWidget(BitBtn_CustomerLookup, 0, 0);
    top->addWidget(lblCustCode, 0, 1);
    top->addWidget(lblCustName, 0, 2, 1, 2);
    top->addWidget(chkFilterCust, 1, 1, 1, 2);
    // The option and sort boxes span three grid rows; column 3 takes the spare width.
    top->addWidget(RGSelectOptions, 0, 4, 3, 1);
    top->addWidget(grpLabSort, 0, 5, 3, 1);
    auto *cutOff = new QVBoxLayout;
    cutOff->addWidget(chkCutOffDate);
    cutOff->addWidget(Edit_Date);
    top->addLayout(cutOff, 0, 6, 2, 1);
    top->addWidget(BitBtnRefine, 2, 6);
    top->setColumnStretch(3, 1);
    outer->addWidget(Panel1);

    Label1 = new QLabel(QStringLiteral("&Labs"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    outer->addWidget(Label1);

    dsLabHist = new data::DataSource(acct_.qryLabHist, QStringLiteral("dsLabHist"), this);
    dbgLabList = new data::DbGrid(this);
    dbgLabList->setObjectName(QStringLiteral("dbgLabList"));
    dbgLabList->setReadOnly(true);
    dbgLabList->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLabList->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgLabList->setDataSource(dsLabHist);
    const Qt::Alignment centred = Qt::AlignHCenter;
    // Fields come from kSelect in the statement branch and from Labs plus the joined WSName in the
    // paged branch, so both branches must provide every name listed here.
    dbgLabList->columns().set({
        {kCustomer, QStringLiteral("Cust Code"), 80},
        {QStringLiteral("WSName"), QStringLiteral("Name"), 230},
        {kLabNo, QStringLiteral("Lab No"), 100},
        {QStringLiteral("Location"), QStringLiteral("Location"), 150},
        {QStringLiteral("Location2"), QStringLiteral("Location 2"), 200},
        {QStringLiteral("Cc_oshd"), QStringLiteral("CC OSHD"), 60, true, centred},
        {QStringLiteral("TestType"), QStringLiteral("Type"), 35, true, centred},
        {QStringLiteral("Date_Reported"), QStringLiteral("Reported"), 85, true, centred},
    });
    Label1->setBuddy(dbgLabList);
    outer->addWidget(dbgLabList, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(0, 0, 0, 0);
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), Panel2);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    BitBtnClose->setAutoDefault(false);
    bottom->addStretch(1);
    bottom->addWidget(BitBtnClose);
    outer->addWidget(Panel2);

    PopM_History = new QMenu(this);
    PopM_History->setObjectName(QStringLiteral("PopM_History"));
    const auto entry = [this](const char *name, const char *caption) {
        QAction *a = PopM_History->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The ALT hints are only caption text; these entries get no shortcut.
    CutOffDate1 = entry("CutOffDate1", "Cut Off &Date        ALT-D");
    SelectALL1 = entry("SelectALL1", "Select &ALL          ALT-A");
    Invoiced1 = entry("Invoiced1", "&Invoiced              ALT-I");
    NotInvoiced1 = entry("NotInvoiced1", "&Not Invoiced      ALT-N");
    NotReported1 = entry("NotReported1", "Not &Reported   ALT-R");
    PopM_History->addSeparator();
    Delete1 = entry("Delete1", "Delete");
    // Also added to the window, so Ctrl+Delete works while the menu is closed.
    Delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Delete1->setShortcutContext(Qt::WindowShortcut);
    addAction(Delete1);
    PopM_History->addSeparator();
    Information1 = entry("Information1", "Information");
    Invoices1 = entry("Invoices1", "Invoices");

    // Each of these opens the same menu at the clicked point.
    for (QWidget *w : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Panel2),
                       static_cast<QWidget *>(dbgLabList)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &pos) { showPopup(w, pos); });
    }

    connect(BitBtn_CustomerLookup, &QPushButton::clicked, this, &TfrmCustHist::BitBtn_CustomerLookupClick);
    // toggled also fires on setChecked when the state changes, which SetLockCustomer relies on.
    connect(chkFilterCust, &QCheckBox::toggled, this, &TfrmCustHist::chkFilterCustClick);
    connect(BitBtnRefine, &QPushButton::clicked, this, &TfrmCustHist::BitBtnRefineClick);
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgLabList, &QAbstractItemView::doubleClicked, this, &TfrmCustHist::dbgLabListDblClick);
    connect(SelectALL1, &QAction::triggered, this, [this] { setSelectOption(SelectAll); });
    connect(Invoiced1, &QAction::triggered, this, [this] { setSelectOption(SelectInvoiced); });
    connect(NotInvoiced1, &QAction::triggered, this, [this] { setSelectOption(SelectNotInvoiced); });
    connect(NotReported1, &QAction::triggered, this, [this] { setSelectOption(SelectNotReported); });
    connect(Delete1, &QAction::triggered, this, &TfrmCustHist::Delete1Click);
    connect(Information1, &QAction::triggered, this, &TfrmCustHist::Information1Click);
    connect(Invoices1, &QAction::triggered, this, &TfrmCustHist::Invoices1Click);
    // Greys Information and Invoices until their callbacks exist.
    refreshEntries();
    resize(1000, 560);
}

void TfrmCustHist::showPopup(QWidget *on, const QPoint &pos)
{
    // Callbacks can be set after construction, so the entries are re-enabled just before each
    // popup.
    refreshEntries();
    PopM_History->popup(on->mapToGlobal(pos));
}

void TfrmCustHist::refreshEntries()
{
    Information1->setEnabled(bool(OnInformation));
    Invoices1->setEnabled(bool(OnInvoices));
}

int TfrmCustHist::selectOption() const { return options_->checkedId(); }
// Unknown ids are ignored. Nothing is listed again: the new option applies at the next Refine or
// other rebuild.
void TfrmCustHist::setSelectOption(int option)
{
    if (QAbstractButton *b = options_->button(option)) b->setChecked(true);
}
int TfrmCustHist::labSort() const { return sorts_->checkedId(); }
void TfrmCustHist::setLabSort(int sort)
{
    if (QAbstractButton *b = sorts_->button(sort)) b->setChecked(true);
}

bool TfrmCustHist::UseCutoffDate() const { return chkCutOffDate->isChecked(); }
void TfrmCustHist::SetUseCutoffDate(bool value) { chkCutOffDate->setChecked(value); }

void TfrmCustHist::SetLockCustomer(bool value)
{
    FLockCustomer = value;
    // setChecked with an unchanged value emits nothing, so a visible window is listed again only
    // when the lock actually flips.
    if (isVisible()) {
        chkFilterCust->setChecked(value);  // a change is a click: the list is built again
    } else {
        // Hidden: the box only shows the lock again, nothing is listed.
        const QSignalBlocker quiet(chkFilterCust);
        chkFilterCust->setChecked(value);
    }
}

QString TfrmCustHist::rowText(const QString &field) const
{
    // Returns the current row's field as text; empty when the list is closed or has no rows.
    const data::Dataset &q = *acct_.qryLabHist;
    if (!q.active() || q.isEmpty()) return {};
    return q.fieldByName(field).asString();
}

TForm_Lab1 *TfrmCustHist::labWindow() const { return LabWindow ? LabWindow : Form_Lab1; }

// ---- the list --------------------------------------------------------------------------------------

void TfrmCustHist::GetLabInformation(const QString &code)
{
    // The customer is chosen as follows: a given code wins and is shown with its name; otherwise
    // the label's code is used, but only while the lock is on; otherwise all customers are listed.
    // All conditions are joined with AND and their values are bound.
    data::TableDataset &q = *acct_.qryLabHist;
    QStringList where;
    data::Params params;
    QString customer;
    if (!code.isEmpty()) {
        customer = code;
        lblCustCode->setText(code);
        // Without a connection, the name label is cleared rather than queried.
        lblCustName->setText(
            acct_.connection()
                ? acct_.connection()
                      ->scalar(QStringLiteral("SELECT WSName FROM Customer WHERE Customer_code = :c"), {{QStringLiteral("c"), code}})
                      .toString()
                : QString());
    } else if (FLockCustomer && !lblCustCode->text().isEmpty()) {
        customer = lblCustCode->text();
    }
    if (!customer.isEmpty()) {
        where << QStringLiteral("Labs.Customer_code = :CustCode");
        params.insert(QStringLiteral("CustCode"), customer);
    }
    if (chkCutOffDate->isChecked()) {
        // A date, not a date-time: the cut-off day itself is listed on both engines.
        where << QStringLiteral("Labs.Date_received >= :xDateR");
        params.insert(QStringLiteral("xDateR"), Edit_Date->date());
    }
    // All adds nothing. Invoiced keeps positive invoice numbers, Not Invoiced keeps null or
    // non-positive ones, and Not Reported keeps a null report date.
    switch (selectOption()) {
    case SelectInvoiced:
        where << QStringLiteral("Labs.Invoice_no > 0");
        break;
    case SelectNotInvoiced:
        where << QStringLiteral("(Labs.Invoice_no IS NULL OR Labs.Invoice_no <= 0)");
        break;
    case SelectNotReported:
        where << QStringLiteral("Labs.Date_reported IS NULL");
        break;
    default:
        break;
    }
    if (jFilterInvoice > 0) {
        where << QStringLiteral("Labs.Invoice_no = :InvoiceNo");
        params.insert(QStringLiteral("InvoiceNo"), jFilterInvoice);
    }
    ui::BusyCursor busy;
    // By lab number, without a narrowing of an index of its own (cut-off,
    // invoice, not reported), the list can be every lab: read in pages of
    // the lab number (the key, or labs_customer after the customer).
    if (labSort() == SortLabNumber && !chkCutOffDate->isChecked() && jFilterInvoice <= 0
        && selectOption() != SelectNotReported) {
        // For example, Lab Number with All or Invoiced, no cut-off and no invoice filter takes
        // this branch; the customer condition, if any, travels in the filter.
        const data::TableDataset::RowFilter filter{{}, {}, {}, where, params};
        // Listed so already: read again in place, so the fields stay and the
        // grid keeps its columns (only this branch pages Labs).
        if (q.active() && !q.inWriteState() && q.tableName() == QLatin1String("Labs") && q.pageRows() == kPageRows) {
            q.requeryWith(filter);
            return;
        }
        // Closed first so the table, index, join, page size and filter are all set before the
        // dataset opens.
        q.close();
        q.setTableName(QStringLiteral("Labs"));
        q.setIndexFieldNames(kLabNo);
        // The Customer join, matched on Customer_Code, supplies WSName for the grid.
        q.setJoin(QStringLiteral("Customer"), kCustomer, {QStringLiteral("WSName")});
        q.setPageRows(kPageRows);
        q.setRowFilter(filter);
        q.open();
        return;
    }
    // Statement branch: the paged settings are cleared so they no longer apply to the dataset.
    q.close();
    q.setTableName(QString());
    q.setPageRows(0);
    q.setJoin({}, {}, {});
    q.setRowFilter({});
    QString sql = kSelect;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // A cut-off over all customers: the order is written as expressions, so that
    // the engine takes the received-date index and sorts what it found rather
    // than walking the whole table in the order's index.
    const bool sortFound = customer.isEmpty() && chkCutOffDate->isChecked() && jFilterInvoice <= 0;
    // Wrapped in expressions only when no customer is given, the cut-off is on and no invoice
    // filter is set. The values stay the same; only the index the engine may pick changes.
    const QString labNo = sortFound ? QStringLiteral("Labs.LabNo || ''") : QStringLiteral("Labs.LabNo");
    const QString reported = sortFound ? QStringLiteral("COALESCE(Labs.Date_reported, NULL)") : QStringLiteral("Labs.Date_reported");
    // The reported-date order puts unreported labs (null dates) first, then sorts by date, with
    // ties broken by lab number.
    sql += labSort() == SortReportedDate ? QStringLiteral(" ORDER BY %1 NULLS FIRST, %2").arg(reported, labNo)
                                         : QStringLiteral(" ORDER BY %1").arg(labNo);
    q.setSql(sql);
    // Parameters are cleared after setSql and rebound, so none from an earlier statement remains.
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();
}

void TfrmCustHist::ShowLabsFor(const QString &code)
{
    // Shows and brings the window forward before listing, so the list fills in a visible window.
    if (!isVisible()) show();
    raise();
    activateWindow();
    guarded([&] { GetLabInformation(code); });
}

void TfrmCustHist::BitBtn_CustomerLookupClick()
{
    // Any invoice filter is dropped before the lookup, even when the lookup is then cancelled.
    jFilterInvoice = 0;
    // Both the lookup form and the customer module are needed; if either is missing, the window
    // stays as it is.
    if (!Form_CustomerLookup || !dmCust) return;
    if (ui::seam().execModal(*Form_CustomerLookup) != QDialog::Accepted) return;
    guarded([&] {
        const data::Dataset *address = dmCust->DataSource_Address ? dmCust->DataSource_Address->dataset() : nullptr;
        // The chosen customer is read from the address dataset's current row; with no row, the
        // labels keep their text. The list then uses that customer only while the lock is on.
        if (address && address->active() && !address->isEmpty()) {
            lblCustCode->setText(address->fieldByName(kCustomer).asString());
            lblCustName->setText(address->fieldByName(QStringLiteral("Name")).asString());
        }
        GetLabInformation(QString());
    });
}

void TfrmCustHist::chkFilterCustClick()
{
    // Locking takes the customer of the current list row, so a row of customer X gives a list of
    // X's labs. Unlocking clears both labels, so the list covers all customers.
    FLockCustomer = chkFilterCust->isChecked();
    if (FLockCustomer) {
        if (acct_.qryLabHist->active() && !acct_.qryLabHist->isEmpty()) {
            lblCustCode->setText(rowText(kCustomer));
            lblCustName->setText(rowText(QStringLiteral("WSName")));
        }
    } else {
        lblCustCode->clear();
        lblCustName->clear();
    }
    guarded([&] { GetLabInformation(QString()); });
}

void TfrmCustHist::BitBtnRefineClick()
{
    guarded([&] { GetLabInformation(QString()); });
}

// ---- the listed lab -------------------------------------------------------------------------------

void TfrmCustHist::dbgLabListDblClick()
{
    TForm_Lab1 *lab = labWindow();
    const QString labNo = rowText(kLabNo);
    // Nothing opens without a lab window or a current lab number.
    if (!lab || labNo.isEmpty()) return;
    if (!lab->OpenLabModal(labNo)) return;
    // When OpenLabModal returns true, the lab query is closed and its source disabled.
    if (DataModule_Lab1) {
        DataModule_Lab1->Query_Lab->close();
        DataModule_Lab1->DataSource_Lab->setEnabled(false);
    }
}

void TfrmCustHist::Information1Click()
{
    const QString code = rowText(kCustomer);
    // Nothing is called when the callback is unset or the row has no customer.
    if (OnInformation && !code.isEmpty()) OnInformation(code);
}

void TfrmCustHist::Invoices1Click()
{
    const QString code = rowText(kCustomer);
    if (OnInvoices && !code.isEmpty()) OnInvoices(code);
}

void TfrmCustHist::Delete1Click()
{
    data::TableDataset &q = *acct_.qryLabHist;
    if (!q.active() || q.isEmpty()) return;
    // Yes is the default button; any other answer leaves the lab in place.
    if (ui::seam().message(QStringLiteral("Are you sure you want to Delete this Lab?"), ui::Seam::Icon::Question,
                           ui::Seam::Button::Yes | ui::Seam::Button::No, QString(), ui::Seam::Button::Yes)
        != ui::Seam::Button::Yes)
        return;
    ui::BusyCursor busy;
    guarded([&] {
        // The list again after the delete, on the row before the deleted one
        // (the new first row when the first was deleted). Taken before the
        // delete: after it the list is stale and a move reads it again first.
        const int at = q.recNo() - 1;
        // With the 5th row current, recNo 5 gives at 4 and the stand is read at index 3, the row
        // before. With the 1st row current, at is 0, the stand stays empty and the list goes to
        // its first row.
        const QString stand = at > 0 ? q.valueAt(at - 1, q.fieldByName(kLabNo).index()).toString() : QString();
        // A false from DeleteLab leaves the list untouched.
        if (!acct_.DeleteLab(rowText(kCustomer), rowText(kLabNo))) return;
        // Held across the reopen and repositioning of the list.
        const data::DisabledControls quiet(q);
        q.close();
        q.open();
        // Goes back to the stand row when it still exists, otherwise to the first row; an empty
        // list stays empty.
        if (!q.isEmpty() && (stand.isEmpty() || !q.locate(kLabNo, stand))) q.first();
    });
}

// ---- the customer window's entry -----------------------------------------------------------------

void ShowCustomerLabHistory(const QString &customerCode)
{
    // Does nothing until the window exists. The cut-off is turned off and the customer locked,
    // then the given customer's labs are listed under the current option and sort. When the window
    // is visible and was unlocked, the lock's toggle first lists the current row's customer, then
    // ShowLabsFor lists the given one.
    if (!frmCustHist) return;
    frmCustHist->SetUseCutoffDate(false);
    frmCustHist->SetLockCustomer(true);
    frmCustHist->ShowLabsFor(customerCode);
}
