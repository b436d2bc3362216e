/*
 * A dialog that lists invoices either for one customer, optionally limited by a cut-off date, or
 * for a range of invoice numbers, with a context menu to reprint, void and jump to customer
 * information or history. The selection and the void are carried out by TCustInvRules. This window
 * feeds it from its controls and shows the result through the accounts module's Query_Invoice,
 * which the grid displays. Reprints and voids move or reload Query_Invoice, so each ends with
 * reselect, which rebuilds the list and returns to the invoice. Label_CustomerCode carries the
 * window's customer between calls: prepare reads it, the lookup sets it and closing clears it.
 */
#include "reporting/billing/CustInv.h"

#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "reporting/billing/CustInvRules.h"
#include "reporting/labreports/FormMicroReportProcess.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/billing/VoidMess.h"
#include "reporting/templates/QR_Invoice3.h"
#include "samples/labs/CustHist.h"
#include "samples/customers/Customer.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/dmCust.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The application-wide instance; the destructor resets it when it holds this window.
ui::Global<TForm_CustInv> Form_CustInv;
// Replaceable clock, used for the default cut-off and as the void date.
std::function<QDate()> TForm_CustInv::Today = [] { return QDate::currentDate(); };

const QString TForm_CustInv::Cinv001 = QStringLiteral("Invalid starting invoice number. (CINV001)");
const QString TForm_CustInv::Cinv002 = QStringLiteral("Invalid last invoice number. (CINV002)");

namespace {

using ktu::guarded;

// I1 invoices are reprinted from the invoice template and M1 from the microbiology report; rows of
// any other type are never reprinted.
const QString kNumber = QStringLiteral("Invoice_No");
const QString kInvoiceType = QStringLiteral("I1");
const QString kMicroType = QStringLiteral("M1");

// The grid's columns, used both when building the grid and when its column settings are shown from
// the lookup button.
QList<data::ColumnSpec> invoiceColumns()
{
    const Qt::Alignment centred = Qt::AlignHCenter;
    return {
        {kNumber, QStringLiteral("Invoice No"), 80},
        {QStringLiteral("Customer_code"), QStringLiteral("Cust Code"), 80},
        {QStringLiteral("Date_Run"), QStringLiteral("Date Run"), 85, true, centred},
        {QStringLiteral("Type"), QStringLiteral("Type"), 40, true, centred},
        {QStringLiteral("Total"), QStringLiteral("Total"), 80},
        {QStringLiteral("Paid"), QStringLiteral("Paid"), 80},
        {QStringLiteral("Balance"), QStringLiteral("Balance"), 80},
        {QStringLiteral("Date_Paid"), QStringLiteral("Date Paid"), 85, true, centred},
        {QStringLiteral("Check_No"), QStringLiteral("Check No"), 90},
        {QStringLiteral("Comment"), QStringLiteral("Comment"), 260},
    };
}

}  // namespace

TForm_CustInv::TForm_CustInv(TDMAcctAr &accounts, QWidget *parent)
    : QDialog(parent), acct_(accounts), rules_(std::make_unique<TCustInvRules>(accounts))
{
    setObjectName(QStringLiteral("Form_CustInv"));
    setWindowTitle(QStringLiteral("Customer Invoices"));
    buildWindow();
}

TForm_CustInv::~TForm_CustInv()
{
    // Clears the global only when it still refers to this object, so destroying another instance
    // does not detach the live one.
    if (Form_CustInv.made() == this) Form_CustInv = nullptr;
}

void TForm_CustInv::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;

    RGSelectOptions = new QGroupBox(QStringLiteral("Select Options"), this);
    RGSelectOptions->setObjectName(QStringLiteral("RGSelectOptions"));
    rbCustomer = new QRadioButton(QStringLiteral("C&ustomer"), RGSelectOptions);
    rbCustomer->setObjectName(QStringLiteral("rbCustomer"));
    rbInvoiceNo = new QRadioButton(QStringLiteral("Invoice &No"), RGSelectOptions);
    rbInvoiceNo->setObjectName(QStringLiteral("rbInvoiceNo"));
    // Customer mode is the starting mode; the RGSelectOptionsClick call at the end of buildWindow
    // applies it to the controls.
    rbCustomer->setChecked(true);
    auto *modes = new QVBoxLayout(RGSelectOptions);
    modes->addWidget(rbCustomer);
    modes->addWidget(rbInvoiceNo);

    chkCutOffDate = new QCheckBox(QStringLiteral("Cut off &Date"), this);
    chkCutOffDate->setObjectName(QStringLiteral("chkCutOffDate"));
    chkCutOffDate->setChecked(true);
    // The default cut-off is 180 days before Today at the time the window is built, not when it is
    // shown.
    dbeCutOffDate = new QDateEdit(Today().addDays(-180), this);
    dbeCutOffDate->setObjectName(QStringLiteral("dbeCutOffDate"));
    dbeCutOffDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    dbeCutOffDate->setCalendarPopup(true);
    BitBtn_CustomerLookup = new QPushButton(QStringLiteral("Lookup"), this);
    BitBtn_CustomerLookup->setObjectName(QStringLiteral("BitBtn_CustomerLookup"));
    BitBtn_CustomerLookup->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));

    lblStartingInvoice = new QLabel(QStringLiteral("&Starting Invoice"), this);
    lblStartingInvoice->setObjectName(QStringLiteral("lblStartingInvoice"));
    dbeStartingInvoice = new QLineEdit(this);
    dbeStartingInvoice->setObjectName(QStringLiteral("dbeStartingInvoice"));
    lblStartingInvoice->setBuddy(dbeStartingInvoice);
    lblLastInvoice = new QLabel(QStringLiteral("&Last Invoice"), this);
    lblLastInvoice->setObjectName(QStringLiteral("lblLastInvoice"));
    dbeLastInvoice = new QLineEdit(this);
    dbeLastInvoice->setObjectName(QStringLiteral("dbeLastInvoice"));
    lblLastInvoice->setBuddy(dbeLastInvoice);

    BitBtnRefine = new QPushButton(QStringLiteral("R&efine"), this);
    BitBtnRefine->setObjectName(QStringLiteral("BitBtnRefine"));
    BitBtnRefine->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));

    Label_CustomerCode = new QLabel(this);
    Label_CustomerCode->setObjectName(QStringLiteral("Label_CustomerCode"));
    Label_CustomerCode->setMinimumWidth(90);
    QFont bold = Label_CustomerCode->font();
    bold.setBold(true);
    Label_CustomerCode->setFont(bold);
    DBText_Name = new QLabel(this);
    DBText_Name->setObjectName(QStringLiteral("DBText_Name"));
    DBText_Name->setMinimumWidth(260);
    DBText_Name->setFont(bold);

    CheckBox_Total = new QCheckBox(QStringLiteral("Use TOTAL on Invoice"), this);
    CheckBox_Total->setObjectName(QStringLiteral("CheckBox_Total"));
    CheckBox_Total->setToolTip(QStringLiteral("Or Use Balance"));
    CheckBox_Total->setChecked(true);

    top->addWidget(RGSelectOptions, 0, 0, 3, 1);
    top->addWidget(chkCutOffDate, 0, 1);
    top->addWidget(dbeCutOffDate, 1, 1);
    top->addWidget(BitBtn_CustomerLookup, 2, 1);
    top->addWidget(lblStartingInvoice, 0, 2);
    top->addWidget(dbeStartingInvoice, 1, 2);
    top->addWidget(lblLastInvoice, 0, 3);
    top->addWidget(dbeLastInvoice, 1, 3);
    top->addWidget(BitBtnRefine, 2, 3);
    auto *customer = new QVBoxLayout;
    customer->addWidget(Label_CustomerCode);
    customer->addWidget(DBText_Name);
    top->addLayout(customer, 0, 4, 2, 1);
    top->addWidget(CheckBox_Total, 2, 4);
    top->setColumnStretch(5, 1);
    outer->addLayout(top);

    dbgInvoices = new data::DbGrid(this);
    dbgInvoices->setObjectName(QStringLiteral("dbgInvoices"));
    dbgInvoices->setReadOnly(true);
    dbgInvoices->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgInvoices->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgInvoices->setDataSource(acct_.DataSource_Invoice);
    dbgInvoices->columns().set(invoiceColumns());
    outer->addWidget(dbgInvoices, 1);

    BitBtn_Close = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn_Close->setObjectName(QStringLiteral("BitBtn_Close"));
    BitBtn_Close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    BitBtn_Close->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn_Close);
    outer->addLayout(bottom);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds a captioned action with an object name to the popup menu.
    const auto entry = [this](const char *name, const char *caption) {
        QAction *a = PopupMenu1->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ReprintInvoice1 = entry("ReprintInvoice1", "&Reprint Invoice");
    ReprintALL1 = entry("ReprintALL1", "Reprint - &ALL");
    PopupMenu1->addSeparator();
    VoidInvoice = entry("VoidInvoice", "&Void");
    PopupMenu1->addSeparator();
    Information1 = entry("Information1", "&Information");
    History1 = entry("History1", "&History");
    InvoicedLabsOnly1 = entry("InvoicedLabsOnly1", "&Invoiced Labs Only");
    dbgInvoices->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is mapped from the viewport to screen coordinates, so the menu opens
    // under the cursor.
    connect(dbgInvoices, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(dbgInvoices->viewport()->mapToGlobal(pos)); });

    // Only rbCustomer is connected. The two buttons share a parent and are exclusive, so checking
    // either one toggles rbCustomer, and one handler covers both.
    connect(rbCustomer, &QRadioButton::toggled, this, [this] { RGSelectOptionsClick(); });
    connect(BitBtn_CustomerLookup, &QPushButton::clicked, this, &TForm_CustInv::BitBtn_CustomerLookupClick);
    connect(BitBtnRefine, &QPushButton::clicked, this, &TForm_CustInv::BitBtnRefineClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(CheckBox_Total, &QCheckBox::toggled, this, &TForm_CustInv::CheckBox_TotalClick);
    connect(ReprintInvoice1, &QAction::triggered, this, &TForm_CustInv::ReprintInvoice1Click);
    connect(ReprintALL1, &QAction::triggered, this, &TForm_CustInv::ReprintALL1Click);
    connect(VoidInvoice, &QAction::triggered, this, &TForm_CustInv::VoidInvoiceClick);
    connect(Information1, &QAction::triggered, this, &TForm_CustInv::JumptoInformation);
    connect(History1, &QAction::triggered, this, [this] { JumptoHistory(false); });
    connect(InvoicedLabsOnly1, &QAction::triggered, this, [this] { JumptoHistory(true); });
    // Width changes are passed to dmXUtilDG under this window's name and CWInvoices, and are
    // ignored when dmXUtilDG is absent.
    connect(dbgInvoices, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgInvoices, column, width, CWInvoices);
    });
    RGSelectOptionsClick();
    resize(1000, 520);
}

// ---- showing and closing ---------------------------------------------------------------------

void TForm_CustInv::FormShow(QObject *)
{
    // With a customer code set, the window is shown and brought to the front before the list
    // loads; without one, it is only prepared.
    if (!Label_CustomerCode->text().isEmpty()) {
        if (!isVisible()) show();
        raise();
        activateWindow();
    }
    prepare();
}

void TForm_CustInv::prepare()
{
    const QString code = Label_CustomerCode->text();
    acct_.DataSource_Invoice->setEnabled(true);
    if (!code.isEmpty()) {
        // A preset customer code forces customer mode, so the list matches the label whatever mode
        // was last used.
        setCustomerMode(true);
        // The customer's own site address, whoever set the code.
        showName(acct_.connection() ? acct_.connection()
                                          ->scalar(QStringLiteral("SELECT Name FROM CustAdd WHERE Customer_code = :c "
                                                                  "AND Atype = '1'"),
                                                   {{QStringLiteral("c"), code}})
                                          .toString()
                                    : QString());
        guarded([&] { GetInvoices(code); });
    } else {
        showName(QString());
        // Without a customer, the customer module's address source is switched off when that
        // module exists.
        if (dmCust) dmCust->DataSource_Address->setEnabled(false);
    }
    RGSelectOptionsClick();
}

int TForm_CustInv::Execute()
{
    // An already visible window is only brought forward, and the call returns Rejected without
    // preparing or running it again.
    if (isVisible()) {
        raise();
        activateWindow();
        return QDialog::Rejected;
    }
    // Modal to the parent (the main window) only: the customer and history
    // windows opened from here take input while this one shows.
    setWindowModality(Qt::WindowModal);
    prepare();
    const int result = ui::seam().execModal(*this);
    // Modality is set only for the modal run, so a later show through FormShow is not modal.
    setWindowModality(Qt::NonModal);
    return result;
}

void TForm_CustInv::done(int r)
{
    // Every close path ends here, so the customer code and name are cleared and the next opening
    // starts without a customer.
    FormClose();
    QDialog::done(r);
}

void TForm_CustInv::FormClose()
{
    Label_CustomerCode->clear();
    showName(QString());
}

void TForm_CustInv::showName(const QString &name) { DBText_Name->setText(name); }

// ---- the list ----------------------------------------------------------------------------------

bool TForm_CustInv::customerMode() const { return rbCustomer->isChecked(); }

void TForm_CustInv::setCustomerMode(bool on)
{
    (on ? rbCustomer : rbInvoiceNo)->setChecked(true);
    // Called directly because setChecked on a button that is already checked emits no toggled
    // signal.
    RGSelectOptionsClick();
}

void TForm_CustInv::RGSelectOptionsClick()
{
    // Either the customer-mode controls or the number-range controls are shown, never both; the
    // default button and the focus follow the mode.
    const bool customer = customerMode();
    for (QWidget *w : {static_cast<QWidget *>(chkCutOffDate), static_cast<QWidget *>(dbeCutOffDate),
                       static_cast<QWidget *>(BitBtn_CustomerLookup)})
        w->setVisible(customer);
    for (QWidget *w : {static_cast<QWidget *>(lblStartingInvoice), static_cast<QWidget *>(dbeStartingInvoice),
                       static_cast<QWidget *>(lblLastInvoice), static_cast<QWidget *>(dbeLastInvoice)})
        w->setVisible(!customer);
    BitBtn_CustomerLookup->setDefault(customer);
    BitBtnRefine->setDefault(!customer);
    (customer ? static_cast<QWidget *>(dbeCutOffDate) : static_cast<QWidget *>(dbeStartingInvoice))->setFocus();
}

void TForm_CustInv::GetInvoices(const QString &customerCode)
{
    ui::BusyCursor busy;
    if (customerMode()) {
        // An unchecked cut-off passes a null QDate instead of the edit's date.
        rules_->SelectCustomer(customerCode, chkCutOffDate->isChecked() ? dbeCutOffDate->date() : QDate());
        return;
    }
    // In number mode customerCode is unused. If either number does not parse, nothing is selected
    // and the list stays as it was.
    const auto first = TCustInvRules::InvoiceNumber(dbeStartingInvoice->text());
    const auto last = TCustInvRules::InvoiceNumber(dbeLastInvoice->text());
    if (first && last) rules_->SelectRange(*first, *last);
}

void TForm_CustInv::BitBtn_CustomerLookupClick()
{
    if (dmXUtilDG) guarded([this] { dmXUtilDG->ShowDG(*dbgInvoices, CWInvoices, invoiceColumns()); });
    if (!Form_CustomerLookup || !dmCust) return;
    // Only an accepted lookup changes the customer; the current row of the customer module's
    // address dataset supplies the code and the name.
    if (ui::seam().execModal(*Form_CustomerLookup) != QDialog::Accepted) return;
    guarded([&] {
        const data::Dataset *address = dmCust->DataSource_Address ? dmCust->DataSource_Address->dataset() : nullptr;
        // An inactive or empty address dataset leaves the label, the name and the list untouched.
        if (!address || !address->active() || address->isEmpty()) return;
        Label_CustomerCode->setText(address->fieldByName(QStringLiteral("Customer_Code")).asString());
        showName(address->fieldByName(QStringLiteral("Name")).asString());
        GetInvoices(Label_CustomerCode->text());
    });
    dbeCutOffDate->setFocus();
}

void TForm_CustInv::BitBtnRefineClick()
{
    if (customerMode()) {
        // Refine without a customer starts the lookup instead.
        if (Label_CustomerCode->text().isEmpty()) {
            BitBtn_CustomerLookupClick();
            return;
        }
        guarded([&] { GetInvoices(Label_CustomerCode->text()); });
        return;
    }
    // Each number is checked separately, so the message names the field that failed, checking the
    // starting invoice before the last.
    if (!TCustInvRules::InvoiceNumber(dbeStartingInvoice->text())) {
        ui::seam().message(Cinv001, ui::Seam::Icon::Warning);
        return;
    }
    if (!TCustInvRules::InvoiceNumber(dbeLastInvoice->text())) {
        ui::seam().message(Cinv002, ui::Seam::Icon::Warning);
        return;
    }
    guarded([&] { GetInvoices(Label_CustomerCode->text()); });
}

bool TForm_CustInv::listed() const
{
    // Every action that reads the current row first checks that the list is open and not empty.
    const data::Dataset &q = *acct_.Query_Invoice;
    return q.active() && !q.isEmpty();
}

int TForm_CustInv::currentNumber() const { return acct_.Query_Invoice->fieldByName(kNumber).asInteger(); }

void TForm_CustInv::reselect(int number)
{
    // Runs the current mode's selection again, then moves the cursor to the invoice by its number.
    GetInvoices(Label_CustomerCode->text());
    acct_.Query_Invoice->locate(kNumber, number);
}

// ---- reprints ----------------------------------------------------------------------------------

void TForm_CustInv::PrepInvoice(int first, int last) { TMicroReportRun::PrepInvoice(acct_, first, last); }

int TForm_CustInv::ReprintInvoice(bool showPrintControl)
{
    // Returns 0 without printing when nothing is listed or the row is neither I1 nor M1.
    if (!listed()) return 0;
    const int number = currentNumber();
    const QString type = acct_.Query_Invoice->fieldByName(QStringLiteral("Type")).asString();
    if (type != kInvoiceType && type != kMicroType) return 0;
    const int result = reprint(number, type, showPrintControl);
    // The print moved Query_Invoice onto the invoice alone: the list again.
    reselect(number);
    return result;
}

int TForm_CustInv::reprint(int number, const QString &type, bool showPrintControl)
{
    int result = 0;
    if (type == kInvoiceType) {
        // The invoice is prepared on its own, as a range from the number to the same number.
        PrepInvoice(number, number);
        // A PrintInvoice callback takes precedence; otherwise print control prints QR_Invoice3,
        // and when neither is available the result stays 0.
        if (PrintInvoice)
            result = PrintInvoice(showPrintControl);
        else if (QR_Invoice3 && frmPrintCtrl)
            result = frmPrintCtrl->PrnRptUser(*QR_Invoice3, QStringLiteral("Invoice"), QString(), showPrintControl);
        // The datasets used by the print are closed afterwards; the caller's reselect reopens
        // Query_Invoice.
        for (data::Dataset *ds : {static_cast<data::Dataset *>(acct_.Query_Invoice),
                                  static_cast<data::Dataset *>(acct_.Query_LabLines),
                                  static_cast<data::Dataset *>(acct_.Query_Chem),
                                  static_cast<data::Dataset *>(acct_.Query_H2o)})
            ds->close();
        acct_.PrepCustomerR();  // Query_CustomerR and Query_AddressR closed, following their masters again
        // An edit pending in the customer window stays; closing would drop it.
        if (dmCust && !dmCust->CustomerEditPending()) {
            dmCust->Query_Address->close();
            dmCust->Query_Customer->close();
        }
    } else if (type == kMicroType && Form_MicroReport) {
        // The labs of the M1 invoice are loaded into Query_BuildInv for the microbiology run,
        // which is then shown, printed, cleared and closed in that order. The result of this
        // branch stays 0.
        data::QueryDataset &labs = *acct_.Query_BuildInv;
        labs.close();
        labs.setSql(QStringLiteral("SELECT * FROM Labs WHERE Invoice_no = :InvoiceNo ORDER BY LabNo"));
        labs.clearParams();
        labs.setParam(QStringLiteral("InvoiceNo"), number);
        labs.open();
        TMicroReportRun &run = Form_MicroReport->Run();
        run.FormShow();
        run.PrintMicroReport();
        run.ClearMemo();
        run.FormClose();
    }
    return result;
}

void TForm_CustInv::ReprintInvoice1Click()
{
    if (!listed()) return;
    guarded([this] { ReprintInvoice(true); });
}

void TForm_CustInv::ReprintALL1Click()
{
    if (!listed()) return;
    // The numbers and types first, from the current row to the end: each
    // reprint moves Query_Invoice, which is selected again once at the end.
    data::QueryDataset &q = *acct_.Query_Invoice;
    // Values are read by column index and row, so the list of work does not depend on where the
    // cursor is later.
    const int numberField = q.fieldByName(kNumber).index(), typeField = q.fieldByName(QStringLiteral("Type")).index();
    QList<std::pair<int, QString>> todo;
    // recNo counts from 1, so recNo() - 1 is the current row; rows above it are not reprinted.
    for (int row = q.recNo() - 1; row < q.recordCount(); ++row)
        todo.append({q.valueAt(row, numberField).toInt(), q.valueAt(row, typeField).toString()});
    // When nothing gets reprinted, the list returns to the row the user started on.
    int last = todo.first().first;
    guarded([&] {
        bool show = true;  // print control shows for the first invoice it prints
        for (const auto &[number, type] : todo) {
            if (type != kInvoiceType && type != kMicroType) continue;
            last = number;
            // A Cancelled result stops the whole run, and last keeps the cancelled invoice so the
            // list returns to it.
            if (reprint(number, type, show) == TfrmPrintCtrl::Cancelled) break;
            // Print control is shown only until the first I1 invoice has printed; M1 reports leave
            // show unchanged.
            if (type == kInvoiceType) show = false;
        }
    });
    // The list is selected once, after all the reprints, rather than after each one.
    guarded([&] { reselect(last); });
}

void TForm_CustInv::CheckBox_TotalClick()
{
    // Switches the template's price field between Total_due and Balance. This affects later prints
    // only, and does nothing when the template does not exist.
    if (QR_Invoice3)
        QR_Invoice3->QRDBText_Price->fieldName = CheckBox_Total->isChecked() ? QStringLiteral("Total_due")
                                                                             : QStringLiteral("Balance");
}

// ---- the void ----------------------------------------------------------------------------------

void TForm_CustInv::VoidInvoiceClick()
{
    if (!listed()) return;
    const int number = currentNumber();
    // The row as listed is captured before asking for a comment and is passed to Void together
    // with it.
    const TCustInvRules::Listed listing = TCustInvRules::Listed::Of(*acct_.Query_Invoice);
    const QString voidText = QStringLiteral("Invoice %1 is void already.").arg(number);
    // A listed row whose check number is the void mark is reported as void without asking for a
    // comment.
    if (listing.checkNo == TCustInvRules::VoidMark) {
        ui::seam().message(voidText, ui::Seam::Icon::Information);
        return;
    }
    QString comment;
    // A missing dialog or a cancelled comment ends the void with nothing changed.
    if (!frmVoidMess || !frmVoidMess->Execute(comment)) return;
    guarded([&] {
        // The void is dated Today. Each outcome gets its own message, but the list is selected
        // again in every case so it shows the current state.
        switch (rules_->Void(number, listing, comment, Today())) {
        case TCustInvRules::VoidResult::Voided:
            break;
        case TCustInvRules::VoidResult::AlreadyVoid:
            ui::seam().message(voidText, ui::Seam::Icon::Information);
            break;
        case TCustInvRules::VoidResult::Changed:
            ui::seam().message(data::changedMeanwhileMessage(), ui::Seam::Icon::Warning);
            break;
        }
        reselect(number);
    });
}

// ---- jumps ---------------------------------------------------------------------------------------

namespace {
// The window's customer, else the customer of the invoice the cursor is on.
QString jumpCustomer(const QLabel &label, const data::Dataset &invoices)
{
    if (!label.text().isEmpty()) return label.text();
    return invoices.active() && !invoices.isEmpty() ? invoices.fieldByName(QStringLiteral("Customer_code")).asString()
                                                    : QString();
}
}  // namespace

void TForm_CustInv::JumptoInformation()
{
    const QString code = jumpCustomer(*Label_CustomerCode, *acct_.Query_Invoice);
    // Nothing happens without a customer window or a customer.
    if (frmCustomer && !code.isEmpty()) frmCustomer->ShowCustInfo(this, code);
}

void TForm_CustInv::JumptoHistory(bool invoicedLabsOnly)
{
    // The invoiced-labs history needs a current invoice row; the plain history needs only a
    // customer.
    if (invoicedLabsOnly && !listed()) return;
    const QString code = jumpCustomer(*Label_CustomerCode, *acct_.Query_Invoice);
    if (!frmCustHist || code.isEmpty()) return;
    // The history window is told to ignore its cut-off and to keep the customer fixed before it
    // loads the labs.
    frmCustHist->SetUseCutoffDate(false);
    frmCustHist->SetLockCustomer(true);
    // Set before ShowLabsFor: the current invoice number for the invoiced-labs history, 0 for the
    // plain history.
    jFilterInvoice = invoicedLabsOnly ? currentNumber() : 0;
    frmCustHist->ShowLabsFor(code);
}
