// The settings window's pages Company Info, Grid Display and Key Control.
#include "core/ApplCtrlRules.h"
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktApplCtrl.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/data/Field.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The prefix on each column line is the only place the shown state is kept between a double-click
// and RenumberDGColumns, which reads the mark back from the text.
const QString kMarkedLine = QStringLiteral("[X] ");
const QString kUnmarkedLine = QStringLiteral("[ ] ");
// Item data role that holds a database row id: ApplDGRowID on column lines, KeyID on key table
// rows.
constexpr int kLayoutRowRole = Qt::UserRole;

// Shows an exception as an error message. A data::DbError supplies its own message; any other
// exception shows its what() text, read in the local 8-bit encoding.
void pageError(const std::exception &e)
{
    const auto *dbError = dynamic_cast<const data::DbError *>(&e);
    ui::seam().message(dbError ? dbError->message() : QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
}

// Sets the object name and returns the same widget, so a control can be created and named in one
// expression.
template <class W>
W *namedControl(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// ---- building ----------------------------------------------------------------------

bool TfrmApplCtrl::buildCompanyPage()
{
    // Builds the Company Info page in three steps: the controls, then the layouts, then the field
    // bindings and signal connections. It always returns true.
    tsCompany = namedControl(new QWidget, "tsCompany");
    auto edit = [](const char *name) { return namedControl(new QLineEdit, name); };
    dbeOwnerBusName = edit("dbeOwnerBusName");
    dbmOwnerAddress = namedControl(new QPlainTextEdit, "dbmOwnerAddress");
    dbmOwnerAddress->setTabChangesFocus(true);
    dbmOwnerAddress->setFixedHeight(64);
    dbeOwnerCity = edit("dbeOwnerCity");
    dbeOwnerStateCode = edit("dbeOwnerStateCode");
    dbeOwnerStateCode->setMaximumWidth(48);
    dbeOwnerPostalCode = edit("dbeOwnerPostalCode");
    dbeOwnerPostalCode->setMaximumWidth(110);
    dbeOwnerPhone = edit("dbeOwnerPhone");
    dbeOwnerFax = edit("dbeOwnerFax");
    dbeOwnerEmail = edit("dbeOwnerEmail");
    dbeOwnerWebPage = edit("dbeOwnerWebPage");
    dbeOwnerContact = edit("dbeOwnerContact");
    dbcBCCEmail = namedControl(new QCheckBox(QStringLiteral("BCC Email to Self:")), "dbcBCCEmail");
    dbcBCCEmail->setLayoutDirection(Qt::RightToLeft);
    dbmOwnerDisplayAddress = namedControl(new QPlainTextEdit, "dbmOwnerDisplayAddress");
    dbmOwnerDisplayAddress->setTabChangesFocus(true);
    dbeEmailAccount = edit("dbeEmailAccount");
    dbeEmailPassword = edit("dbeEmailPassword");
    dbeEmailPassword->setEchoMode(QLineEdit::Password);
    lbPasswordStatus = namedControl(new QLabel, "lbPasswordStatus");
    lbPasswordStatus->setWordWrap(true);
    btnRemovePassword = namedControl(new QPushButton(QStringLiteral("Remove")), "btnRemovePassword");
    btnRemovePassword->setAutoDefault(false);
    dbeEmailServer = edit("dbeEmailServer");
    cmbAuthEmail = namedControl(new QComboBox, "cmbAuthEmail");
    lbDataPath = namedControl(new QLabel, "lbDataPath");
    lbDataPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbCurrentExe = namedControl(new QLabel, "lbCurrentExe");
    // btnCorrect already exists when this page is built. It is detached here and then placed in
    // this page's button row, which makes the page its parent.
    btnCorrect->setParent(nullptr);
    btnEmailConfig = namedControl(new QPushButton(QStringLiteral("Send Test Email")), "btnEmailConfig");
    btnEmailConfig->setAutoDefault(false);
    // Stays disabled until setEmailTest supplies a test.
    btnEmailConfig->setEnabled(false);

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Business Name:"), dbeOwnerBusName);
    left->addRow(QStringLiteral("Address:"), dbmOwnerAddress);
    auto *cityRow = new QHBoxLayout;
    cityRow->addWidget(dbeOwnerCity, 1);
    cityRow->addWidget(dbeOwnerStateCode);
    cityRow->addWidget(dbeOwnerPostalCode);
    left->addRow(QStringLiteral("City, State Zip:"), cityRow);
    left->addRow(QStringLiteral("Phone:"), dbeOwnerPhone);
    left->addRow(QStringLiteral("Fax:"), dbeOwnerFax);
    left->addRow(QStringLiteral("Email Address:"), dbeOwnerEmail);
    left->addRow(QStringLiteral("Web page:"), dbeOwnerWebPage);
    left->addRow(QStringLiteral("Contact:"), dbeOwnerContact);
    left->addRow(QString(), dbcBCCEmail);

    auto *display = namedControl(new QGroupBox(QStringLiteral("Display Address")), "gbDisplayAddress");
    (new QVBoxLayout(display))->addWidget(dbmOwnerDisplayAddress);

    auto *mail = new QFormLayout;
    mail->addRow(QStringLiteral("Email Account:"), dbeEmailAccount);
    auto *password = new QHBoxLayout;
    password->addWidget(dbeEmailPassword, 1);
    password->addWidget(btnRemovePassword);
    mail->addRow(QStringLiteral("Password:"), password);
    mail->addRow(QString(), lbPasswordStatus);
    mail->addRow(QStringLiteral("Email Server:"), dbeEmailServer);
    mail->addRow(QStringLiteral("Auth Type:"), cmbAuthEmail);

    dbmOwnerDisplayAddress->setFixedHeight(96);
    auto *right = new QVBoxLayout;
    right->addWidget(display);
    right->addLayout(mail);
    right->addStretch();

    auto *leftColumn = new QVBoxLayout;
    leftColumn->addLayout(left);
    leftColumn->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(leftColumn, 1);
    columns->addLayout(right, 1);

    auto *paths = new QFormLayout;
    paths->addRow(QStringLiteral("Data Path:"), lbDataPath);
    paths->addRow(QStringLiteral("Current Exe:"), lbCurrentExe);
    auto *buttons = new QHBoxLayout;
    buttons->addLayout(paths, 1);
    buttons->addWidget(btnCorrect, 0, Qt::AlignBottom);
    buttons->addWidget(btnEmailConfig, 0, Qt::AlignBottom);

    auto *page = new QVBoxLayout(tsCompany);
    page->addLayout(columns, 1);
    page->addLayout(buttons);

    // The binder is created even without appl_, so later calls on ownerBinder_ always find an
    // object. It is tied to the owner data source and its columns only when appl_ is set.
    ownerBinder_ = new data::FieldBinder(this);
    if (appl_) {
        ownerBinder_->setDataSource(appl_->dsOwner_);
        // Control and column pairs. The password and the auth type are not bound: the password
        // goes through passwordStore_, and the auth type through cmbAuthEmailChange.
        const std::pair<QWidget *, const char *> bound[] = {
            {dbeOwnerBusName, "OwnerBusName"},   {dbmOwnerAddress, "OwnerAddress"},
            {dbeOwnerCity, "OwnerCity"},         {dbeOwnerStateCode, "OwnerStateCode"},
            {dbeOwnerPostalCode, "OwnerPostalCode"}, {dbeOwnerPhone, "OwnerPhone"},
            {dbeOwnerFax, "OwnerFax"},           {dbeOwnerEmail, "OwnerEmail"},
            {dbeOwnerWebPage, "OwnerWebPage"},   {dbeOwnerContact, "OwnerContactPerson"},
            {dbcBCCEmail, "OwnerBCCeMail"},      {dbmOwnerDisplayAddress, "OwnerDisplayAddress"},
            {dbeEmailAccount, "OwnerEmailAccount"}, {dbeEmailServer, "OwnerSMTPServer"},
        };
        for (const auto &[control, field] : bound) ownerBinder_->bind(control, QString::fromLatin1(field));
    }

    // The fields of the display address.
    for (QLineEdit *e : {dbeOwnerBusName, dbeOwnerCity, dbeOwnerStateCode, dbeOwnerPostalCode, dbeOwnerContact}) {
        // Typing in any field that feeds the display address marks the address for a rebuild.
        // textEdited fires only on user edits, so the binder's own updates do not set the mark.
        connect(e, &QLineEdit::textEdited, this, &TfrmApplCtrl::dbeOwnerBusNameChange);
        e->installEventFilter(this);
    }
    // QPlainTextEdit has no signal for user edits only. The focus check stops a binder refresh
    // from marking the address as changed.
    connect(dbmOwnerAddress, &QPlainTextEdit::textChanged, this, [this] {
        if (dbmOwnerAddress->hasFocus()) dbeOwnerBusNameChange();
    });
    dbmOwnerAddress->installEventFilter(this);

    // passwordTyped_ tells savePassword that the text came from the user. The field is never
    // filled from storage.
    connect(dbeEmailPassword, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });
    connect(dbeEmailPassword, &QLineEdit::editingFinished, this, [this] { savePassword(); });
    connect(btnRemovePassword, &QPushButton::clicked, this, &TfrmApplCtrl::btnRemovePasswordClick);
    // activated fires only when the user makes a choice. The refill in SetEmailAuthCombo runs with
    // signals blocked in any case.
    connect(cmbAuthEmail, &QComboBox::activated, this, &TfrmApplCtrl::cmbAuthEmailChange);
    connect(btnEmailConfig, &QPushButton::clicked, this, &TfrmApplCtrl::btnEmailConfigClick);
    return true;
}

void TfrmApplCtrl::buildGridPage()
{
    // Builds the Grid Display page: a tree of users, forms and grids on the left, and the columns
    // of the chosen grid on the right.
    tsGrids = namedControl(new QWidget, "tsGrids");
    TreeView1 = namedControl(new QTreeWidget, "TreeView1");
    TreeView1->setHeaderHidden(true);
    lbGridColumns = namedControl(new QListWidget, "lbGridColumns");
    btnUpGrid = namedControl(new QPushButton(QStringLiteral("Move Up")), "btnUpGrid");
    btnDnGrid = namedControl(new QPushButton(QStringLiteral("Move Down")), "btnDnGrid");
    btnDelete = namedControl(new QPushButton(QStringLiteral("Delete User")), "btnDelete");
    btnCopyFromMaster = namedControl(new QPushButton(QStringLiteral("Copy From Master")), "btnCopyFromMaster");
    for (QPushButton *b : {btnUpGrid, btnDnGrid, btnDelete, btnCopyFromMaster}) b->setAutoDefault(false);
    // Both buttons start disabled. TreeView1Change enables each one only for the tree level it
    // acts on.
    btnDelete->setEnabled(false);
    btnCopyFromMaster->setEnabled(false);

    auto *grids = namedControl(new QGroupBox(QStringLiteral("Grids found on various forms")), "gbGrids");
    (new QVBoxLayout(grids))->addWidget(TreeView1);
    auto *fields = namedControl(new QGroupBox(QStringLiteral("Grid Fields [Show/Not]")), "gbGridFields");
    auto *move = new QVBoxLayout;
    move->addStretch();
    move->addWidget(btnUpGrid);
    move->addWidget(btnDnGrid);
    move->addStretch();
    auto *fieldsLayout = new QHBoxLayout(fields);
    fieldsLayout->addWidget(lbGridColumns, 1);
    fieldsLayout->addLayout(move);
    auto *columns = new QHBoxLayout;
    columns->addWidget(grids, 1);
    columns->addWidget(fields, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCopyFromMaster);
    buttons->addStretch();
    auto *page = new QVBoxLayout(tsGrids);
    page->addLayout(columns, 1);
    page->addLayout(buttons);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TfrmApplCtrl::TreeView1Change);
    connect(lbGridColumns, &QListWidget::itemDoubleClicked, this, &TfrmApplCtrl::lbGridColumnsDblClick);
    connect(btnUpGrid, &QPushButton::clicked, this, &TfrmApplCtrl::btnUpGridClick);
    connect(btnDnGrid, &QPushButton::clicked, this, &TfrmApplCtrl::btnDnGridClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmApplCtrl::btnDeleteClick);
    connect(btnCopyFromMaster, &QPushButton::clicked, this, &TfrmApplCtrl::btnCopyFromMasterClick);
}

void TfrmApplCtrl::buildKeyPage()
{
    // Builds the Key Control page: the counters in a one-column table, and the next number of the
    // chosen counter in an edit field.
    tsKeys = namedControl(new QWidget, "tsKeys");
    dbgKeys = namedControl(new QTableWidget(0, 1), "dbgKeys");
    dbgKeys->setHorizontalHeaderLabels({QStringLiteral("KeyFieldName")});
    dbgKeys->horizontalHeader()->setStretchLastSection(true);
    dbgKeys->verticalHeader()->hide();
    dbgKeys->verticalHeader()->setDefaultSectionSize(dbgKeys->fontMetrics().height() + 6);
    dbgKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);  // no counter is added, removed or renamed here
    dbgKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    dbeKeyNextNumber = namedControl(new QLineEdit, "dbeKeyNextNumber");

    auto *master = namedControl(new QGroupBox(QStringLiteral("Master Key's")), "gbMasterKeys");
    (new QVBoxLayout(master))->addWidget(dbgKeys);
    auto *value = namedControl(new QGroupBox(QStringLiteral("Key Value")), "gbKeyValue");
    auto *valueLayout = new QVBoxLayout(value);
    auto *number = new QFormLayout;
    number->addRow(QStringLiteral("Next Number"), dbeKeyNextNumber);
    valueLayout->addLayout(number);
    auto *warning = namedControl(new QLabel(QStringLiteral("DO NOT CHANGE KEY NUMBERS")), "lbKeyWarning");
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    auto *note = namedControl(new QLabel(QStringLiteral("Only the program Administrator should change Next Numbers.  "
                                                 "Never change Next Number to a smaller value.")),
                       "lbKeyNote");
    note->setWordWrap(true);
    valueLayout->addWidget(warning);
    valueLayout->addWidget(note);
    valueLayout->addStretch();
    auto *page = new QHBoxLayout(tsKeys);
    page->addWidget(master, 1);
    page->addWidget(value, 1);

    // When the current row changes, dbgKeysChange loads that counter's stored next number and
    // drops any unsaved typing.
    connect(dbgKeys, &QTableWidget::currentCellChanged, this, &TfrmApplCtrl::dbgKeysChange);
    // keyTyped_ limits postNextNumber to values the user typed. editingFinished fires on Return
    // and also when the field loses focus.
    connect(dbeKeyNextNumber, &QLineEdit::textEdited, this, [this] { keyTyped_ = true; });
    connect(dbeKeyNextNumber, &QLineEdit::editingFinished, this, [this] { postNextNumber(); });
}

// ---- show --------------------------------------------------------------------------

void TfrmApplCtrl::showPages()
{
    // Requires appl_, which is dereferenced with no null check. A page is shown only when its
    // table exists. Each shown page is filled from the database, and the window opens on the first
    // shown page.
    data::Db &db = *appl_->connection();
    const bool owner = DoesTableExist(db, QStringLiteral("Owner"));
    const bool grids = DoesTableExist(db, QStringLiteral("appldg"));
    const bool keys = DoesTableExist(db, QStringLiteral("key"));
    PageControl1->setTabVisible(PageControl1->indexOf(tsCompany), owner);
    PageControl1->setTabVisible(PageControl1->indexOf(tsGrids), grids);
    PageControl1->setTabVisible(PageControl1->indexOf(tsKeys), keys);

    lbDataPath->setText(db.displayName());
    // Shows the last-modified time of the executable file, formatted through data::formatLegacy.
    lbCurrentExe->setText(
        data::formatLegacy(QStringLiteral("ddddd tt"), QFileInfo(QCoreApplication::applicationFilePath()).lastModified()));
    if (owner) {
        try {
            data::Dataset &t = *appl_->tblOwner_;
            // Opens the owner table if needed. The table is refreshed only when no record is being
            // written, so pending edits are kept. The controls are then reloaded from the record.
            ktuCheckActive(t);
            if (!t.inWriteState()) t.refreshIfStale();
            ownerBinder_->refresh();
        } catch (const std::exception &e) {
            pageError(e);
        }
        // The password field never shows the stored password. It is emptied and marked untouched
        // on each show, and the status label says what is stored.
        dbeEmailPassword->clear();
        passwordTyped_ = false;
        SetEmailAuthCombo();
        // notify is true only here, so an unreadable password gives one warning per show rather
        // than one after every save.
        showPasswordStatus(true);
    }
    if (grids) RefreshTreeView();
    if (keys) RefreshKeys();
    // Opens on Company Info when that page is shown, otherwise on Grid Display. When neither is
    // shown, the current tab stays as it is.
    if (owner) PageControl1->setCurrentWidget(tsCompany);
    else if (grids) PageControl1->setCurrentWidget(tsGrids);
}

bool TfrmApplCtrl::postOwner()
{
    // Writes the bound controls into the owner record and posts it. Without appl_, or with the
    // table closed, there is nothing to post and it returns true. On failure it shows the error,
    // cancels the edit, reloads the controls from the record and returns false.
    if (!appl_) return true;
    data::Dataset &t = *appl_->tblOwner_;
    try {
        if (!t.active()) return true;
        ownerBinder_->updateRecord();
        ktuCheckPosted(t);
        return true;
    } catch (const std::exception &e) {
        pageError(e);
        if (t.inWriteState()) t.cancel();
        ownerBinder_->refresh();
        return false;
    }
}

// ---- Company Info ------------------------------------------------------------------

void TfrmApplCtrl::setPasswordStore(TOwnerPasswordStore *store)
{
    passwordStore_ = store;
}

void TfrmApplCtrl::setEmailTest(std::function<void()> showTest)
{
    // Passing an empty function disables the test button again.
    emailTest_ = std::move(showTest);
    btnEmailConfig->setEnabled(bool(emailTest_));
}

void TfrmApplCtrl::dbeOwnerBusNameChange()
{
    // Only marks the address for a rebuild; the rebuild itself waits for dbeOwnerBusNameExit.
    addresschange = true;
}

void TfrmApplCtrl::dbeOwnerBusNameExit()
{
    // Rebuilds once per run of edits. BuildAddress clears the flag only on success, so a failed
    // rebuild is tried again at the next exit.
    if (addresschange) BuildAddress();
}

void TfrmApplCtrl::BuildAddress()
{
    // Writes the controls into the record first, so the address is built from what is on screen,
    // then stores the result in OwnerDisplayAddress. An empty owner table does nothing and leaves
    // addresschange set.
    data::Dataset &t = *appl_->tblOwner_;
    try {
        ktuCheckActive(t);
        if (t.isEmpty()) return;
        ownerBinder_->updateRecord();
        auto text = [&t](const char *column) { return t.fieldByName(QString::fromLatin1(column)).asString(); };
        const QString address = BuildDisplayAddress(text("OwnerBusName"), text("OwnerAddress"), text("OwnerCity"),
                                                     text("OwnerStateCode"), text("OwnerPostalCode"));
        ktuCheckEdit(t);
        t.fieldByName(QStringLiteral("OwnerDisplayAddress")).setAsString(address);
        addresschange = false;
    } catch (const std::exception &e) {
        pageError(e);
    }
}

// The auth type is stored in the OwnerZRowUpdateCnt column as its index in AuthTypeNames. A null
// or out-of-range value is shown as an extra dark red entry in brackets: for example, a stored 7
// shows "(unknown code 7)". The stored value stays unchanged until the user picks a real entry.
void TfrmApplCtrl::SetEmailAuthCombo()
{
    // Signals stay blocked so the refill does not reach cmbAuthEmailChange.
    const QSignalBlocker quiet(cmbAuthEmail);
    cmbAuthEmail->clear();
    cmbAuthEmail->addItems(AuthTypeNames());
    std::optional<int> code;
    data::Dataset &t = *appl_->tblOwner_;
    if (t.active() && !t.isEmpty()) {
        const data::Field &f = t.fieldByName(QStringLiteral("OwnerZRowUpdateCnt"));
        if (!f.isNull()) code = f.asInteger();
    }
    const TAuthShown shown = AuthTypeShown(code);
    if (shown.index) {
        cmbAuthEmail->setCurrentIndex(*shown.index);
        return;
    }
    // Marked, and stored only when an entry is chosen.
    cmbAuthEmail->addItem(QStringLiteral("(%1)").arg(shown.marked));
    cmbAuthEmail->setItemData(cmbAuthEmail->count() - 1, QColor(Qt::darkRed), Qt::ForegroundRole);
    cmbAuthEmail->setCurrentIndex(cmbAuthEmail->count() - 1);
}

void TfrmApplCtrl::cmbAuthEmailChange(int index)
{
    if (index < 0 || index >= AuthTypeNames().size()) return;  // the marked entry stores nothing
    // Stores the chosen index and posts it, then redraws the combo from the record. After a failed
    // write the combo shows the stored value again. After a successful write the bracketed entry
    // is gone.
    data::Dataset &t = *appl_->tblOwner_;
    try {
        ktuCheckActive(t);
        if (t.isEmpty()) return;
        ktuCheckEdit(t);
        t.fieldByName(QStringLiteral("OwnerZRowUpdateCnt")).setValue(index);
    } catch (const std::exception &e) {
        pageError(e);
        if (t.inWriteState()) t.cancel();
    }
    postOwner();
    SetEmailAuthCombo();
}

void TfrmApplCtrl::showPasswordStatus(bool notify)
{
    // With no store, the label is empty and Remove is disabled. If the status itself cannot be
    // read, the error is reported and the label and button keep their previous state.
    if (!passwordStore_) {
        lbPasswordStatus->setText(QString());
        lbPasswordStatus->setToolTip(QString());
        btnRemovePassword->setEnabled(false);
        return;
    }
    TOwnerPasswordStore::Status status;
    try {
        status = passwordStore_->status();
    } catch (const std::exception &e) {
        pageError(e);
        return;
    }
    lbPasswordStatus->setText(PasswordStatusText(status));
    lbPasswordStatus->setToolTip(status.reason);
    // Remove is enabled in every state except NotSet, including Unreadable and StoredUnencrypted.
    btnRemovePassword->setEnabled(status.state != TOwnerPasswordStore::State::NotSet);
    if (notify && status.state == TOwnerPasswordStore::State::Unreadable)
        ui::seam().message(status.reason, ui::Seam::Icon::Warning);
}

bool TfrmApplCtrl::savePassword()
{
    // Returns true when there is nothing to write or the write succeeded. Returns false when a
    // typed password has no store, or when saving fails. On failure the typed text stays in the
    // field and passwordTyped_ stays set, so the next editingFinished tries again.
    const QString typed = dbeEmailPassword->text();
    if (!passwordTyped_ || typed.isEmpty()) return true;  // untouched or emptied: nothing is written
    if (!passwordStore_) return false;
    bool stored = true;
    try {
        passwordStore_->save(typed);
        dbeEmailPassword->clear();
        passwordTyped_ = false;
    } catch (const std::exception &e) {
        stored = false;
        // The reason never carries the password.
        pageError(e);
    }
    showPasswordStatus(false);
    return stored;
}

void TfrmApplCtrl::btnRemovePasswordClick()
{
    if (!passwordStore_) return;
    // Asks first, with No as the default button. The field is emptied and the status read again
    // even when removal fails.
    if (ui::seam().message(QStringLiteral("Remove the stored e-mail password?"), ui::Seam::Icon::Question,
                           ui::Seam::Button::Yes | ui::Seam::Button::No, {}, ui::Seam::Button::No)
        != ui::Seam::Button::Yes)
        return;
    try {
        passwordStore_->remove();
    } catch (const std::exception &e) {
        pageError(e);
    }
    dbeEmailPassword->clear();
    passwordTyped_ = false;
    showPasswordStatus(false);
}

void TfrmApplCtrl::btnEmailConfigClick()
{
    // Does nothing without a test; the button is disabled in that case too.
    if (!emailTest_) return;
    // The sender reads the database: what the page holds goes there first.
    if (!postOwner() || !savePassword()) return;
    try {
        emailTest_();
    } catch (const std::exception &e) {
        pageError(e);
    }
    // The status is read again whether or not the test threw.
    showPasswordStatus(false);
}

// ---- Grid Display -----------------------------------------------------------------

namespace {

void expandTreeNode(QTreeWidgetItem *item)
{
    // Expands the item and, recursively, every item below it.
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) expandTreeNode(item->child(i));
}

}  // namespace

void TfrmApplCtrl::RefreshTreeView()
{
    // Rebuilds the tree as root, user, form, grid. Every user node gets the same forms and grids,
    // taken from the master layout, whatever rows that user has. With GridByUser off, the only
    // user is the master node. With it on, users come from GridLayoutUsers, which reads menu
    // security names when EnableMenuSecurity is on too. Signals are blocked so the refill does not
    // run TreeView1Change for each item; the list and buttons are reset here instead.
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    lbGridColumns->clear();
    btnDelete->setEnabled(false);
    btnCopyFromMaster->setEnabled(false);
    data::Db &db = *appl_->connection();
    try {
        // Without the settings table both settings read as their default.
        const bool settings = DoesTableExist(db, QStringLiteral("Appl"));
        const bool byUser = settings && appl_->ApplVarWithDefaultB(QStringLiteral("GridByUser"), false);
        const bool menuSecurity = byUser && appl_->ApplVarWithDefaultB(QStringLiteral("EnableMenuSecurity"), false);
        auto *root = new QTreeWidgetItem(TreeView1, {byUser ? QStringLiteral("<Users>") : QStringLiteral("<Grids>")});
        const QStringList users = byUser ? GridLayoutUsers(db, menuSecurity) : QStringList{kMasterNode};
        const std::vector<TLayoutForm> forms = MasterLayoutForms(db);
        for (const QString &user : users) {
            auto *userNode = new QTreeWidgetItem(root, {user});
            for (const TLayoutForm &form : forms) {
                auto *formNode = new QTreeWidgetItem(userNode, {form.form});
                for (const QString &grid : form.grids) new QTreeWidgetItem(formNode, {grid});
            }
            // Only the master's subtree is expanded fully; other users stay collapsed.
            if (user == kMasterNode) expandTreeNode(userNode);
        }
        root->setExpanded(true);
    } catch (const std::exception &e) {
        pageError(e);
    }
}

namespace {

int treeLevelOf(const QTreeWidgetItem *item)
{
    // Depth counted from the top-level item: root 0, user 1, form 2, grid 3. A null item counts as
    // 0.
    int level = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

}  // namespace

void TfrmApplCtrl::TreeView1Change()
{
    // A user node other than the master enables Delete User. A grid node at level 3 lists its
    // columns and, for users other than the master, enables Copy From Master. The user is two
    // parents up from the grid node and the form is one parent up.
    lbGridColumns->clear();
    btnDelete->setEnabled(false);
    btnCopyFromMaster->setEnabled(false);
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node) return;
    const int level = treeLevelOf(node);
    if (level == 1) btnDelete->setEnabled(node->text(0) != kMasterNode);
    if (level != 3) return;
    const QString user = node->parent()->parent()->text(0);
    btnCopyFromMaster->setEnabled(user != kMasterNode);
    PopulateGridColumns(user, node->parent()->text(0), node->text(0));
}

void TfrmApplCtrl::PopulateGridColumns(const QString &pUserName, const QString &pFormName, const QString &pGridName)
{
    // The row selected before is selected again if it is still in range. When the caller emptied
    // the list first, there is no selection to keep.
    const int keep = lbGridColumns->currentRow();
    lbGridColumns->clear();
    try {
        for (const TGridColumnRow &row : GridColumnRows(*appl_->connection(), pUserName, pFormName, pGridName)) {
            // Each line is the mark plus the title, for example "[X] Amount", and carries its
            // ApplDG row id.
            auto *line = new QListWidgetItem((row.shown ? kMarkedLine : kUnmarkedLine) + row.title, lbGridColumns);
            line->setData(kLayoutRowRole, row.rowId);
        }
    } catch (const std::exception &e) {
        pageError(e);
    }
    if (keep >= 0 && keep < lbGridColumns->count()) lbGridColumns->setCurrentRow(keep);
}

void TfrmApplCtrl::lbGridColumnsDblClick()
{
    QListWidgetItem *line = lbGridColumns->currentItem();
    if (!line) return;
    const QString text = line->text();
    // Flips the prefix and keeps the title: "[ ] Name" becomes "[X] Name", and the reverse.
    line->setText(text.startsWith(kMarkedLine) ? kUnmarkedLine + text.mid(kMarkedLine.size()) : kMarkedLine + text.mid(kUnmarkedLine.size()));
    RenumberDGColumns();
}

void TfrmApplCtrl::btnUpGridClick()
{
    const int row = lbGridColumns->currentRow();
    if (row <= 0) return;
    // takeItem removes the line without deleting it, so it can be inserted one place up with its
    // row id intact.
    lbGridColumns->insertItem(row - 1, lbGridColumns->takeItem(row));
    lbGridColumns->setCurrentRow(row - 1);
    RenumberDGColumns();
}

void TfrmApplCtrl::btnDnGridClick()
{
    const int row = lbGridColumns->currentRow();
    // Nothing to do without a selection or on the last line.
    if (row < 0 || row >= lbGridColumns->count() - 1) return;
    lbGridColumns->insertItem(row + 1, lbGridColumns->takeItem(row));
    lbGridColumns->setCurrentRow(row + 1);
    RenumberDGColumns();
}

void TfrmApplCtrl::RenumberDGColumns()
{
    std::vector<std::pair<qint64, bool>> rows;
    for (int i = 0; i < lbGridColumns->count(); ++i) {
        const QListWidgetItem *line = lbGridColumns->item(i);
        rows.emplace_back(line->data(kLayoutRowRole).toLongLong(), line->text().startsWith(kMarkedLine));
    }
    try {
        RenumberGridColumns(*appl_->connection(), rows);
    } catch (const std::exception &e) {
        pageError(e);
        TreeView1Change();  // the list as stored
    }
}

void TfrmApplCtrl::btnDeleteClick()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    // Checks the node itself rather than relying on the button state. After a Yes, every layout
    // row of that user is deleted. The tree is rebuilt even when the delete fails.
    if (!node || treeLevelOf(node) != 1 || node->text(0) == kMasterNode) return;
    const QString user = node->text(0);
    if (ui::seam().message(QStringLiteral("Press \"Yes\" to permanently delete ") + user, ui::Seam::Icon::Question,
                           ui::Seam::Button::Yes | ui::Seam::Button::No)
        != ui::Seam::Button::Yes)
        return;
    try {
        DeleteGridUser(*appl_->connection(), user);
    } catch (const std::exception &e) {
        pageError(e);
    }
    RefreshTreeView();
}

void TfrmApplCtrl::btnCopyFromMasterClick()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    // Needs a grid node and the dmXUtilDG module.
    if (!node || treeLevelOf(node) != 3 || !dmXUtilDG) return;
    const QString user = node->parent()->parent()->text(0);
    const QString form = node->parent()->text(0);
    if (user == kMasterNode) return;
    data::Db &db = *appl_->connection();
    // The user's rows for the whole form, across all its grids, are deleted and copied again
    // inside one transaction. If either step throws, tx.commit is never reached.
    try {
        data::Transaction tx(db);
        DeleteGridUserForm(db, user, form);
        dmXUtilDG->CopyBlankRows(user, form, QString());
        tx.commit();
    } catch (const std::exception &e) {
        pageError(e);
    }
    // Lists the current grid's columns again from the new rows.
    TreeView1Change();
}

// ---- Key Control ------------------------------------------------------------------

int TfrmApplCtrl::shownKeyId() const
{
    // KeyID of the current table row, or 0 when no row is current. Callers treat 0 as no counter.
    const QTableWidgetItem *item = dbgKeys->item(dbgKeys->currentRow(), 0);
    return item ? item->data(kLayoutRowRole).toInt() : 0;
}

void TfrmApplCtrl::RefreshKeys()
{
    // Reloads all counters and keeps the same counter current, by KeyID, if it still exists;
    // otherwise the first row becomes current. Signals are blocked during the refill, so
    // dbgKeysChange runs once at the end.
    const int keep = shownKeyId();
    {
        const QSignalBlocker quiet(dbgKeys);
        dbgKeys->setRowCount(0);
        try {
            const std::vector<TCounterRow> rows = ReadCounters(*appl_->connection());
            dbgKeys->setRowCount(int(rows.size()));
            int current = rows.empty() ? -1 : 0;
            for (int i = 0; i < int(rows.size()); ++i) {
                auto *item = new QTableWidgetItem(rows[i].name);
                item->setData(kLayoutRowRole, rows[i].keyId);
                dbgKeys->setItem(i, 0, item);
                if (rows[i].keyId == keep) current = i;
            }
            dbgKeys->setCurrentCell(current, 0);
        } catch (const std::exception &e) {
            pageError(e);
        }
    }
    dbgKeysChange();
}

void TfrmApplCtrl::dbgKeysChange()
{
    // Drops any unsaved typing and shows the stored next number of the current counter. A null
    // value leaves the field blank, while a stored 0 shows "0". With no counter the field is
    // disabled.
    keyTyped_ = false;
    dbeKeyNextNumber->clear();
    const int keyId = shownKeyId();
    dbeKeyNextNumber->setEnabled(keyId != 0);
    if (!keyId) return;
    try {
        const std::optional<TCounterRow> row = ReadCounter(*appl_->connection(), keyId);
        if (row && row->value) dbeKeyNextNumber->setText(QString::number(*row->value));
    } catch (const std::exception &e) {
        pageError(e);
    }
}

bool TfrmApplCtrl::postNextNumber()
{
    // Writes the typed number once per edit. keyTyped_ is cleared before the write, so a second
    // editingFinished does nothing. A refusal or error is shown as a warning. In every case the
    // field is reloaded with the stored value, and the result is false on refusal.
    if (!keyTyped_) return true;
    keyTyped_ = false;
    const int keyId = shownKeyId();
    if (!keyId) return true;
    QString refused;
    try {
        refused = SetCounterNextNumber(*appl_->connection(), keyId, dbeKeyNextNumber->text());
    } catch (const std::exception &e) {
        refused = QString::fromLocal8Bit(e.what());
        // A data::DbError replaces the what() text with its own message.
        if (const auto *dbError = dynamic_cast<const data::DbError *>(&e)) refused = dbError->message();
    }
    if (!refused.isEmpty()) ui::seam().message(refused, ui::Seam::Icon::Warning);
    dbgKeysChange();  // the value as stored now
    return refused.isEmpty();
}
