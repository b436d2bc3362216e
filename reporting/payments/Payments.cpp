/*
 * Builds the payments window and its split dialog and connects their boxes and grids to
 * TPaymentRules and to the datasets of TDMAcctAr. Leaving the invoice box lets InvoiceEntered
 * decide what was typed and opens the matching invoices. Leaving the amount box while the invoice
 * box says SPLIT calls PrepareSplit and then shows the split dialog modally; that dialog's grid
 * edits the rules' parts, and the totals follow through OnSplitChanged. Save hands the typed texts
 * to the rules, and Post hands them the row ids the operator sees. FormShow prepares the shared
 * datasets, and FormClose closes them and drops any unfinished split.
 */
#include "reporting/payments/Payments.h"
#include "core/WindowParts.h"

#include "core/UnitSys.h"
#include "core/dmXUtilDG.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "reporting/payments/PaymentRules.h"
#include "samples/customers/DMAcctAr.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Each window's destructor clears its global only while the global still points at that window.
ui::Global<TForm_Payments> Form_Payments;
ui::Global<TForm_PaySplit> Form_PaySplit;

namespace {

using windowparts::named;

// Used for the split dialog's three total figures, so they line up at the right edge.
QLabel *boldLabel(const char *name)
{
    auto *l = named(new QLabel, name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    return l;
}

// Only a focus loss the operator causes counts. Losing focus to a popup menu or to another window
// does not, so opening a context menu or a message box does not run a box's exit handler.
bool leftByOperator(QEvent *event)
{
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// Field, caption and width for each column. FormShow also passes this list to ShowDG together with
// the saved widths.
QList<data::ColumnSpec> invoiceColumns()
{
    return {{QStringLiteral("Invoice_No"), QStringLiteral("Invoice"), 70},
            {QStringLiteral("Customer_code"), QStringLiteral("Customer"), 90},
            {QStringLiteral("Date_Run"), QStringLiteral("Date Run"), 85},
            {QStringLiteral("Total"), QStringLiteral("Total"), 85},
            {QStringLiteral("Paid"), QStringLiteral("Paid"), 85},
            {QStringLiteral("Balance"), QStringLiteral("Balance"), 85},
            {QStringLiteral("Date_Paid"), QStringLiteral("Date Paid"), 85},
            {QStringLiteral("Check_No"), QStringLiteral("Check No"), 80},
            {QStringLiteral("Type"), QStringLiteral("Type"), 40},
            {QStringLiteral("Comment"), QStringLiteral("Comment"), 200}};
}

// The same for the pending payments grid, over the fields of PayNew2.
QList<data::ColumnSpec> payNewColumns()
{
    return {{QStringLiteral("TransNo"), QStringLiteral("Trans No"), 70},
            {QStringLiteral("Invoice_no"), QStringLiteral("Invoice"), 70},
            {QStringLiteral("Customer_code"), QStringLiteral("Customer"), 90},
            {QStringLiteral("Payment_Date"), QStringLiteral("Payment Date"), 90},
            {QStringLiteral("Amount_paid"), QStringLiteral("Amount"), 85},
            {QStringLiteral("Total_due"), QStringLiteral("Total Due"), 85},
            {QStringLiteral("Paid"), QStringLiteral("Paid"), 85},
            {QStringLiteral("Balance"), QStringLiteral("Balance"), 85},
            {QStringLiteral("Check_No"), QStringLiteral("Check No"), 90}};
}

}  // namespace

// ---- the split dialog ------------------------------------------------------------------------

TForm_PaySplit::TForm_PaySplit(TPaymentRules &rules, QWidget *parent) : QDialog(parent), rules_(rules)
{
    setObjectName(QStringLiteral("Form_PaySplit"));
    setWindowTitle(QStringLiteral("Split Payment"));
    // The grid works directly on the rules' parts dataset, so whatever is typed in the grid
    // changes the parts that Save writes.
    source_ = new data::DataSource(&rules_.SplitParts(), QStringLiteral("DataSource_PaySplit"), this);
    DBGrid_Split = named(new data::DbGrid(this), "DBGrid_Split");
    DBGrid_Split->setDataSource(source_);
    DBGrid_Split->columns().set({{QStringLiteral("Invoice_no"), QStringLiteral("Invoice No"), 90},
                                 {QStringLiteral("Total_due"), QStringLiteral("Total Due"), 95},
                                 {QStringLiteral("Paid"), QStringLiteral("Paid"), 95},
                                 {QStringLiteral("Balance"), QStringLiteral("Balance"), 95}});

    Label_sAMOUNT = boldLabel("Label_sAMOUNT");
    Label_sTOTAL = boldLabel("Label_sTOTAL");
    Label_sREMAINDER = boldLabel("Label_sREMAINDER");
    auto *totals = new QGridLayout;
    totals->addWidget(new QLabel(QStringLiteral("Transaction Total:")), 0, 0);
    totals->addWidget(Label_sAMOUNT, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Split Total")), 1, 0);
    totals->addWidget(Label_sTOTAL, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("Remainder")), 2, 0);
    totals->addWidget(Label_sREMAINDER, 2, 1);
    totals->setColumnStretch(2, 1);

    BitBtn1 = windowparts::button("BitBtn1", QStringLiteral("&Finished"), "dialog-ok");
    BitBtn1->setDefault(true);
    BitBtn2 = windowparts::button("BitBtn2", QStringLiteral("&Cancel"), "dialog-cancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(totals);
    outer->addWidget(DBGrid_Split, 1);
    outer->addLayout(buttons);
    resize(460, 340);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_PaySplit::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_PaySplit::BitBtn2Click);
    // The operator leaving a column (the rules fill the rows while the dialog is hidden).
    connect(DBGrid_Split->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
        if (isVisible()) DBGrid_SplitColExit();
    });
    // The rules call this after each posted part, so both totals follow every edit. The destructor
    // clears it because the lambda captures this dialog.
    rules_.OnSplitChanged = [this] { DoTotal(); };
}

TForm_PaySplit::~TForm_PaySplit()
{
    rules_.OnSplitChanged = nullptr;
    if (Form_PaySplit.made() == this) Form_PaySplit = nullptr;
}

// Example: parts paid 40.00 and 60.00 with balances 10.00 and 0 show a Split Total of 100.00 and a
// Remainder of 10.00.
void TForm_PaySplit::DoTotal()
{
    Label_sTOTAL->setText(rules_.SplitTotal().format(QStringLiteral("###.00")));
    Label_sREMAINDER->setText(rules_.SplitRemainder().format(QStringLiteral("###.00")));
}

void TForm_PaySplit::DBGrid_SplitColExit()
{
    // checkBrowseMode posts an edit still open on the current part, so the sums include it.
    ktu::guarded([this] {
        rules_.SplitParts().checkBrowseMode();
        DoTotal();
    });
}

void TForm_PaySplit::BitBtn1Click()
{
    // When posting the open edit fails, guarded returns false and the dialog stays open for a
    // correction.
    if (!ktu::guarded([this] { rules_.SplitParts().checkBrowseMode(); })) return;
    DoTotal();
    accept();
}

void TForm_PaySplit::BitBtn2Click()
{
    // The parts are dropped here, and Edit_paidExit drops them again when it sees the rejected
    // result.
    rules_.CancelSplit();
    reject();
}

// ---- the payments window ----------------------------------------------------------------------

TForm_Payments::TForm_Payments(TPaymentRules &rules, TDMAcctAr &accounts, TForm_PaySplit &split, QWidget *parent)
    : QDialog(parent), rules_(rules), acct_(accounts), split_(split)
{
    setObjectName(QStringLiteral("Form_Payments"));
    setWindowTitle(QStringLiteral("Payments"));

    DBGrid_Invoice = named(new data::DbGrid(this), "DBGrid_Invoice");
    DBGrid_Invoice->setDataSource(acct_.DataSource_Invoice);
    // Both grids are read-only; entries go through the New Payment boxes and the context menus.
    DBGrid_Invoice->setReadOnly(true);
    DBGrid_Invoice->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Invoice->columns().set(invoiceColumns());
    auto *labelInvoices = named(new QLabel(QStringLiteral("C&ustomer Invoices")), "Label_Invoices");
    labelInvoices->setBuddy(DBGrid_Invoice);

    DBGrid_PayNew = named(new data::DbGrid(this), "DBGrid_PayNew");
    DBGrid_PayNew->setDataSource(acct_.DataSource_Paynew);
    DBGrid_PayNew->setReadOnly(true);
    DBGrid_PayNew->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_PayNew->columns().set(payNewColumns());
    auto *labelPayNew = named(new QLabel(QStringLiteral("Pa&yments to be posted:")), "Label_PayNew");
    labelPayNew->setBuddy(DBGrid_PayNew);

    GroupBox_NewPayment = named(new QGroupBox(QStringLiteral("New Payment")), "GroupBox_NewPayment");
    Edit_Invoice_no = named(new QLineEdit, "Edit_Invoice_no");
    Edit_Invoice_no->setMaxLength(12);
    Edit_Date = named(new QLineEdit, "Edit_Date");
    // Ten characters hold a date in the form MM/dd/yyyy.
    Edit_Date->setMaxLength(10);
    Edit_paid = named(new QLineEdit, "Edit_paid");
    Edit_paid->setAlignment(Qt::AlignRight);
    Edit_CheckNo = named(new QLineEdit, "Edit_CheckNo");
    Edit_CheckNo->setMaxLength(12);
    Label_TransNo = named(new QLabel, "Label_TransNo");
    QFont bold = Label_TransNo->font();
    bold.setBold(true);
    Label_TransNo->setFont(bold);
    Label_TransNo->setMinimumWidth(80);
    Button_Save = windowparts::button("Button_Save", QStringLiteral("&Save"), "document-save");
    // Save stays off until the invoice box is left with text. It is turned off again for a
    // customer code or a cancelled split.
    Button_Save->setEnabled(false);
    BitBtn_Post = windowparts::button("BitBtn_Post", QStringLiteral("&Post"), "mail-send");
    BitBtn_Close = windowparts::button("BitBtn_Close", QStringLiteral("Close"), "window-close");

    auto *entry = new QGridLayout(GroupBox_NewPayment);
    const auto field = [entry](int column, const QString &caption, QLineEdit *edit) {
        auto *l = new QLabel(caption);
        l->setBuddy(edit);
        entry->addWidget(l, 0, column);
        entry->addWidget(edit, 1, column);
    };
    field(0, QStringLiteral("&Invoice No/Cust"), Edit_Invoice_no);
    field(1, QStringLiteral("&Date"), Edit_Date);
    field(2, QStringLiteral("&Amount"), Edit_paid);
    field(3, QStringLiteral("Check &No"), Edit_CheckNo);
    entry->addWidget(Label_TransNo, 1, 4);
    entry->addWidget(Button_Save, 1, 5);
    entry->addWidget(BitBtn_Post, 1, 6);
    entry->setColumnStretch(4, 1);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(BitBtn_Close);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(labelInvoices);
    outer->addWidget(DBGrid_Invoice, 3);
    outer->addWidget(labelPayNew);
    outer->addWidget(DBGrid_PayNew, 2);
    outer->addWidget(GroupBox_NewPayment);
    outer->addLayout(closeRow);
    resize(900, 600);

    PopupMenu_Invoice = named(new QMenu(this), "PopupMenu_Invoice");
    Comment1 = named(PopupMenu_Invoice->addAction(QStringLiteral("Comment")), "Comment1");
    DBGrid_Invoice->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid_Invoice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu_Invoice->popup(DBGrid_Invoice->viewport()->mapToGlobal(pos)); });
    PopupMenu_PayNew = named(new QMenu(this), "PopupMenu_PayNew");
    Remove1 = named(PopupMenu_PayNew->addAction(QStringLiteral("&Remove")), "Remove1");
    Remove1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Ctrl+Delete runs Remove only while the pending grid has focus, because the action belongs to
    // that grid.
    Remove1->setShortcutContext(Qt::WidgetShortcut);
    DBGrid_PayNew->addAction(Remove1);
    DBGrid_PayNew->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid_PayNew, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu_PayNew->popup(DBGrid_PayNew->viewport()->mapToGlobal(pos)); });

    // The check number box gets no filter: it has no exit handler.
    for (QLineEdit *e : {Edit_Invoice_no, Edit_Date, Edit_paid}) e->installEventFilter(this);
    connect(Edit_Date, &QLineEdit::textEdited, this, [this] {
        // Every edit of the date box goes to DateEdit with WorkingDate, but only while frmUnitSys
        // exists.
        if (frmUnitSys) frmUnitSys->DateEdit(Edit_Date, WorkingDate);
    });
    connect(Button_Save, &QPushButton::clicked, this, &TForm_Payments::Button_SaveClick);
    connect(BitBtn_Post, &QPushButton::clicked, this, &TForm_Payments::BitBtn_PostClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Comment1, &QAction::triggered, this, &TForm_Payments::Comment1Click);
    connect(Remove1, &QAction::triggered, this, &TForm_Payments::Remove1Click);
    connect(DBGrid_PayNew, &QAbstractItemView::doubleClicked, this, &TForm_Payments::DBGrid_PayNewDblClick);
    connect(DBGrid_Invoice, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        // The changed width is handed over with the window's name and that grid's width store,
        // which FormShow later passes back to ShowDG.
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *DBGrid_Invoice, column, width, widthsInvoice_);
    });
    connect(DBGrid_PayNew, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *DBGrid_PayNew, column, width, widthsPayNew_);
    });
}

TForm_Payments::~TForm_Payments()
{
    if (Form_Payments.made() == this) Form_Payments = nullptr;
}

void TForm_Payments::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows the window system makes on its own, such as restoring a minimized window, are skipped.
    // Only an opening of the window resets the transaction number and the focus.
    if (!event->spontaneous()) FormShow();
}

void TForm_Payments::done(int result)
{
    // QDialog ends every way out in done: Close, Escape and the title-bar close. So FormClose runs
    // each time.
    FormClose();
    QDialog::done(result);
}

bool TForm_Payments::eventFilter(QObject *watched, QEvent *event)
{
    if (leftByOperator(event)) {
        if (watched == Edit_Invoice_no) Edit_Invoice_noExit();
        if (watched == Edit_Date) Edit_DateExit();
        if (watched == Edit_paid) Edit_paidExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_Payments::FormShow()
{
    ktu::guarded([this] {
        if (dmXUtilDG) {
            dmXUtilDG->ShowDG(*DBGrid_Invoice, widthsInvoice_, invoiceColumns());
            dmXUtilDG->ShowDG(*DBGrid_PayNew, widthsPayNew_, payNewColumns());
        }
        // The invoice grid stays empty until an invoice or a customer is looked up; the pending
        // grid shows throughout.
        acct_.DataSource_Invoice->setEnabled(false);
        ktuCheckActive(*acct_.Table_PayNew);
        acct_.DataSource_Paynew->setEnabled(true);
    });
    Edit_Date->setFocus();
    // Each opening starts without a transaction number. Leaving the invoice box assigns one.
    rules_.ClearTransNo();
    Label_TransNo->clear();
}

void TForm_Payments::FormClose()
{
    acct_.Query_Invoice->close();
    acct_.Table_PayNew->close();
    rules_.CancelSplit();
}

void TForm_Payments::Edit_Invoice_noExit()
{
    QString text = Edit_Invoice_no->text().trimmed();
    // An empty box changes nothing, not even Save.
    if (text.isEmpty()) return;
    Button_Save->setEnabled(true);
    ktu::guarded([&] {
        const TPaymentRules::EntryKind kind = rules_.InvoiceEntered(text);
        // The rules may rewrite the text ("+" becomes "SPLIT", a customer code is upper-cased), so
        // the box shows the rewritten form.
        Edit_Invoice_no->setText(text);
        Label_TransNo->setText(rules_.TransNoText());
        data::QueryDataset &inv = *acct_.Query_Invoice;
        switch (kind) {
        case TPaymentRules::EntryKind::None:
            Button_Save->setEnabled(false);
            break;
        case TPaymentRules::EntryKind::Invoice:
            inv.setSql(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No = :Invoice_no"));
            inv.clearParams();
            // The number is bound as a whole number, so "0123" finds invoice 123.
            inv.setParam(QStringLiteral("Invoice_no"), text.toLongLong());
            inv.open();
            acct_.DataSource_Invoice->setEnabled(true);
            break;
        case TPaymentRules::EntryKind::Customer:
            Button_Save->setEnabled(false);
            // When this hook is set, it shows the customer's invoices in place of the query below.
            if (ShowCustomerInvoices) {
                ShowCustomerInvoices(rules_.LookedUpCustomer());
            } else {
                inv.setSql(rules_.SplitInvoicesSql());
                inv.setUpdateTable(QStringLiteral("Invoices"));
                inv.clearParams();
                inv.setParam(QStringLiteral("code"), rules_.LookedUpCustomer());
                inv.open();
            }
            acct_.DataSource_Invoice->setEnabled(true);
            // The box is cleared so the operator can next type one of the shown invoices, or
            // SPLIT.
            Edit_Invoice_no->clear();
            Edit_Invoice_no->setFocus();
            break;
        case TPaymentRules::EntryKind::Split:
            // A split is handled only when the amount box is left.
            break;
        }
    });
}

void TForm_Payments::Edit_DateExit()
{
    // Checking the date is left to frmUnitSys with WorkingDate; nothing happens when that unit
    // does not exist.
    if (frmUnitSys) frmUnitSys->DateExit(Edit_Date, WorkingDate);
}

void TForm_Payments::Edit_paidExit()
{
    const QString text = Edit_paid->text().trimmed();
    if (text.isEmpty()) return;
    const std::optional<data::Money> amount = TPaymentRules::ParseAmount(text);
    // The typed text stays in the box and focus returns to it until the text is valid or cleared.
    if (!amount) {
        ui::seam().message(QStringLiteral("Not a Legal currency value...."));
        Edit_paid->setFocus();
        return;
    }
    // Example: "12.345" rounds half away from zero to 12.35 and is shown as "12.35".
    Edit_paid->setText(TPaymentRules::AmountText(*amount));
    // The split dialog opens only when the invoice box holds SPLIT, in any letter case.
    if (Edit_Invoice_no->text().trimmed().toUpper() != TPaymentRules::Split) return;
    ktu::guarded([&] {
        // When PrepareSplit returns false (no customer or no transaction number), it has already
        // shown its message.
        if (!rules_.PrepareSplit(*amount)) return;
        split_.Label_sAMOUNT->setText(TPaymentRules::AmountText(*amount));
        split_.setWindowTitle(QStringLiteral("Split Payment - ") + rules_.LookedUpCustomer());
        split_.DoTotal();
        const bool finished = ui::seam().execModal(split_) == QDialog::Accepted;
        // Finished accepts the dialog; Cancel or Escape rejects it, which drops the parts and
        // keeps Save off.
        if (!finished) rules_.CancelSplit();
        Button_Save->setEnabled(finished);
    });
}

void TForm_Payments::clearEntry()
{
    // The date box is left as typed for the next entry.
    Edit_Invoice_no->clear();
    Edit_paid->clear();
    Edit_CheckNo->clear();
    Edit_Invoice_no->setFocus();
}

void TForm_Payments::Button_SaveClick()
{
    // The raw texts go to Save, which makes its checks and shows its own messages.
    const TPaymentEntry entry{Edit_Invoice_no->text(), Edit_Date->text(), Edit_paid->text(), Edit_CheckNo->text()};
    ktu::guarded([&] {
        rules_.Save(entry);
        acct_.Table_PayNew->refreshIfStale();
    });
    // The entry is cleared whether or not a row was written.
    clearEntry();
}

void TForm_Payments::BitBtn_PostClick()
{
    ui::seam().busy(true);
    ktu::guarded([this] {
        // Posting changes invoice balances, so the invoice rows read before the posting are
        // closed.
        acct_.Query_Invoice->close();
        acct_.DataSource_Invoice->setEnabled(true);
        // The payments the operator sees in the grid.
        QList<qint64> shown;
        data::Dataset &pending = *acct_.Table_PayNew;
        // Example: table rows with PayNew2RowID 14 and 15 give {14, 15}. An inactive table gives
        // an empty list, which Post reads as the rows pending when it starts.
        if (pending.active()) {
            const int id = pending.fieldByName(QStringLiteral("PayNew2RowID")).index();
            for (int r = 0; r < pending.recordCount(); ++r) shown << pending.valueAt(r, id).toLongLong();
        }
        rules_.Post(shown);
    });
    ui::seam().busy(false);
    Label_TransNo->setText(rules_.TransNoText());
    // The pending grid is refreshed whether or not the posting went through.
    ktu::guarded([this] { acct_.Table_PayNew->refreshIfStale(); });
}

void TForm_Payments::Comment1Click()
{
    data::QueryDataset &inv = *acct_.Query_Invoice;
    // Nothing happens without a current invoice row.
    if (!inv.active() || inv.isEmpty()) return;
    std::optional<QString> comment;
    // When the AskComment hook is set, it replaces the input box. Cancelling either one leaves the
    // comment unchanged.
    if (AskComment) {
        comment = AskComment();
    } else {
        QString text;
        if (ui::seam().inputQuery(QStringLiteral("Void Invoice Comment"), QString(), text)) comment = text;
    }
    if (!comment) return;
    ktu::guarded([&] {
        ktuCheckEdit(inv);
        // The comment goes on the current invoice row, which is posted at once.
        inv.fieldByName(QStringLiteral("Comment")).setAsString(*comment);
        inv.post();
    });
}

void TForm_Payments::Remove1Click()
{
    data::Dataset &pending = *acct_.Table_PayNew;
    if (!pending.active() || pending.isEmpty()) return;
    ktu::guarded([&] {
        // Remove asks the operator first, and the grid is refreshed only when a payment was
        // actually removed.
        if (rules_.Remove(pending.fieldByName(QStringLiteral("PayNew2RowID")).asLargeInt())) pending.refreshIfStale();
    });
}

void TForm_Payments::DBGrid_PayNewDblClick()
{
    // A double click only shows this message; no row is edited.
    ui::seam().message(QStringLiteral("Double Click the row - this will let you edit later"));
}
