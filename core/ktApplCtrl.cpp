/*
 * Runs the application setup dialog: a Settings page that edits the Appl table, plus company, grid
 * and key pages. When Appl keeps one row per setting, a tab bar lists the ApplControlGroup values,
 * and BuildNewList fills a scroll panel with one label and one editor per setting of the chosen
 * group. Editors save through SaveNewItem on focus-out or click, and showStoredValues refreshes
 * them when the data source reports itself outdated. Otherwise a list of Appl's columns drives one
 * editor bound through a FieldBinder. Closing saves pending edits and posts the other pages, and a
 * small insert dialog adds bracketed codes into a line edit.
 */
#include "core/ktApplCtrl.h"
#include "core/ktuStringUtils.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Field.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

ui::Global<TfrmApplCtrl> frmApplCtrl;
// The shared insert dialog; while it is null, InsertStringDialog makes a temporary one for each
// use.
TfrmInsertDialog *frmInsertDialog = nullptr;

namespace {

const char *const kHint = "hint";  // the setting an editor belongs to
const char *const kTag = "tag";    // an edit's caret position at the last mouse click

// Panel rows: the first row sits at y 25, each later row 20 pixels lower, and the editors' left
// edge is capped at 180 pixels.
constexpr int kFirstTop = 25;
constexpr int kItemStep = 20;
constexpr int kMaxLeft = 180;

// Copies the item texts of a list widget in row order.
QStringList itemsOf(const QListWidget &lb)
{
    QStringList lines;
    for (int i = 0; i < lb.count(); ++i) lines << lb.item(i)->text();
    return lines;
}

// Kinds edited in a one-line edit.
bool isEditKind(const QString &kind)
{
    // Any kind containing STRING also counts, so STRINGINS gets a one-line edit as well (plus its
    // ... button).
    static const QStringList plain{QStringLiteral("CHARACTER"), QStringLiteral("INTEGER"), QStringLiteral("CURRENCY"),
                                   QStringLiteral("TIME"), QStringLiteral("DATE")};
    return plain.contains(kind) || kind.contains(QLatin1String("STRING"));
}

// Names of the standard colours as the settings keep them; others are kept as $00BBGGRR.
QString colorText(const QColor &c)
{
    static const struct {
        const char *name;
        QRgb rgb;
    } named[] = {
        {"clBlack", 0x000000},     {"clMaroon", 0x800000},  {"clGreen", 0x008000},     {"clOlive", 0x808000},
        {"clNavy", 0x000080},      {"clPurple", 0x800080},  {"clTeal", 0x008080},      {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},    {"clRed", 0xFF0000},     {"clLime", 0x00FF00},      {"clYellow", 0xFFFF00},
        {"clBlue", 0x0000FF},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},      {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0},    {"clMedGray", 0xA0A0A4},
    };
    // Matching ignores alpha. Pure red 0xFF0000 gives clRed; RGB 12,34,56 (hex) has no name and
    // gives $00563412, blue byte first, upper-cased.
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (const auto &n : named)
        if (n.rgb == rgb) return QString::fromLatin1(n.name);
    return QStringLiteral("$00%1%2%3")
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

void reportError(const std::exception &e)
{
    const auto *dbError = dynamic_cast<const data::DbError *>(&e);
    // Shows a database error's own message, or otherwise the exception's what() text, as an error
    // box.
    ui::seam().message(dbError ? dbError->message() : QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
}

}  // namespace

// ---- insert dialog ---------------------------------------------------------------------

TfrmInsertDialog::TfrmInsertDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInsertDialog"));
    setWindowTitle(QStringLiteral("Insert Codes in to layout"));
    lbStuff = new QListWidget(this);
    lbStuff->setObjectName(QStringLiteral("lbStuff"));
    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnClose);
    buttons->addStretch();
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(lbStuff);
    outer->addLayout(buttons);
    setFixedSize(360, 260);

    // A double-click on a code inserts just like the Insert button; Close accepts, which ends the
    // modal run in InsertStringDialog.
    connect(btnInsert, &QPushButton::clicked, this, &TfrmInsertDialog::btnInsertClick);
    connect(lbStuff, &QListWidget::itemDoubleClicked, this, &TfrmInsertDialog::btnInsertClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmInsertDialog::~TfrmInsertDialog()
{
    if (frmInsertDialog == this) frmInsertDialog = nullptr;
}

void TfrmInsertDialog::btnInsertClick()
{
    const QListWidgetItem *selected = lbStuff->currentItem();
    // Needs both a target edit, set only while InsertStringDialog runs the dialog, and a selected
    // code.
    if (!target || !selected) return;
    const QString code = QStringLiteral(" [") + selected->text() + QLatin1Char(']');
    QString text = target->text();
    // kTag holds the caret from the last mouse click in the edit. A missing tag reads as 0, and 0
    // or a position at the end appends. Tag 4 on "Dear X" with code C gives "Dear [C] X".
    const int at = target->property(kTag).toInt();
    if (at <= 0 || at >= text.size()) text += code;
    else text.insert(at, code);
    target->setText(text);
}

// ---- window ------------------------------------------------------------------------------

TfrmApplCtrl::TfrmApplCtrl(TdmXAppl *appl, QWidget *parent) : QDialog(parent), appl_(appl)
{
    setObjectName(QStringLiteral("frmApplCtrl"));
    setWindowTitle(QStringLiteral("Application Setup and Control"));
    resize(720, 520);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsSettings = new QWidget;
    tsSettings->setObjectName(QStringLiteral("tsSettings"));
    PageControl1->addTab(tsSettings, QStringLiteral("Settings"));
    // Stays disabled until setCorrectNegInvoice supplies a correction.
    btnCorrect = new QPushButton(QStringLiteral("Neg Balance"), this);
    btnCorrect->setObjectName(QStringLiteral("btnCorrect"));
    btnCorrect->setAutoDefault(false);
    btnCorrect->setEnabled(false);
    buildCompanyPage();
    buildGridPage();
    buildKeyPage();
    // Company Info goes in front of the Settings tab added above; grids and keys follow it.
    PageControl1->insertTab(0, tsCompany, QStringLiteral("Company Info"));
    PageControl1->addTab(tsGrids, QStringLiteral("Grid Display"));
    PageControl1->addTab(tsKeys, QStringLiteral("Key Control"));

    TabControl1 = new QTabBar(tsSettings);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    TabControl1->setDrawBase(true);
    pnlItems = new QScrollArea(tsSettings);
    pnlItems->setObjectName(QStringLiteral("pnlItems"));
    // BuildNewList sizes the content to the rows it placed, so the area scrolls only vertically.
    pnlItems->setWidgetResizable(false);
    pnlItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlItems->setFocusPolicy(Qt::ClickFocus);
    pnlItemsContent = new QWidget;
    pnlItemsContent->setObjectName(QStringLiteral("pnlItemsContent"));
    pnlItems->setWidget(pnlItemsContent);

    // One-row layout: the setting columns and one bound editor.
    lbSettings = new QListWidget(tsSettings);
    lbSettings->setObjectName(QStringLiteral("lbSettings"));
    gbSettings = new QGroupBox(tsSettings);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    dbmAll = new QPlainTextEdit(gbSettings);
    dbmAll->setObjectName(QStringLiteral("dbmAll"));
    dbmAll->setFixedHeight(250);
    dbcAll = new QCheckBox(gbSettings);
    dbcAll->setObjectName(QStringLiteral("dbcAll"));
    dbeAll = new QLineEdit(gbSettings);
    dbeAll->setObjectName(QStringLiteral("dbeAll"));
    btnColor = new QPushButton(QStringLiteral("Color"), gbSettings);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnNew = new QPushButton(QStringLiteral("New"), gbSettings);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    auto *gbLayout = new QVBoxLayout(gbSettings);
    gbLayout->addWidget(dbeAll);
    gbLayout->addWidget(dbcAll);
    gbLayout->addWidget(dbmAll);
    auto *gbButtons = new QHBoxLayout;
    gbButtons->addWidget(btnColor);
    gbButtons->addStretch();
    gbButtons->addWidget(btnNew);
    gbLayout->addLayout(gbButtons);
    gbLayout->addStretch();

    auto *oneRow = new QHBoxLayout;
    oneRow->addWidget(lbSettings, 1);
    oneRow->addWidget(gbSettings, 2);
    auto *page = new QVBoxLayout(tsSettings);
    page->addWidget(TabControl1);
    page->addWidget(pnlItems, 1);
    page->addLayout(oneRow);
    // Both layouts' widgets exist; FormShow decides which set is visible.
    lbSettings->hide();
    gbSettings->hide();

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1);
    outer->addLayout(buttons);

    // Scratch lists, never shown.
    auto scratch = [this](const char *name) {
        auto *lb = new QListWidget(this);
        lb->setObjectName(QString::fromLatin1(name));
        lb->hide();
        return lb;
    };
    lbAll = scratch("lbAll");
    lbTemp = scratch("lbTemp");
    lbgetlist = scratch("lbgetlist");

    binder_ = new data::FieldBinder(this);
    // The binder serves the one-row editors. The outdated signal is queued, so showStoredValues
    // runs after the signalling code has returned.
    if (appl_) {
        binder_->setDataSource(appl_->dsAppl_);
        connect(appl_->dsAppl_, &data::DataSource::outdated, this, &TfrmApplCtrl::showStoredValues,
                Qt::QueuedConnection);
    }

    connect(TabControl1, &QTabBar::currentChanged, this, &TfrmApplCtrl::TabControl1Change);
    connect(lbSettings, &QListWidget::itemClicked, this, &TfrmApplCtrl::lbSettingsClick);
    connect(btnColor, &QPushButton::clicked, this, &TfrmApplCtrl::btnColorClick);
    // New rebuilds the panel from the table for the current filter.
    connect(btnNew, &QPushButton::clicked, this, &TfrmApplCtrl::BuildNewList);
    connect(btnCorrect, &QPushButton::clicked, this, &TfrmApplCtrl::btnCorrectClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmApplCtrl::~TfrmApplCtrl()
{
    building_ = true;  // editors going away save nothing
    if (frmApplCtrl.made() == this) frmApplCtrl = nullptr;
}

// Asks appl_ for the layout only while its connection is open; otherwise the last answer kept in
// NewStyle is returned.
bool TfrmApplCtrl::rowLayout()
{
    data::Db *db = appl_ ? appl_->connection() : nullptr;
    if (db && db->isOpen()) NewStyle = appl_->OneRowPerSetting();
    return NewStyle;
}

// ---- services -------------------------------------------------------------------------------

QStringList TfrmApplCtrl::GetList(const QString &xfield)
{
    // Called for its side effect of refreshing NewStyle before the list is read; the same holds in
    // SaveList.
    rowLayout();
    return appl_->ApplGetListByDescription(xfield);
}

void TfrmApplCtrl::SaveList(const QString &xfield, const QListWidget &xlistbox)
{
    SaveList(xfield, itemsOf(xlistbox));
}

void TfrmApplCtrl::SaveList(const QString &xfield, const QStringList &lines)
{
    rowLayout();
    appl_->ApplSaveList(xfield, lines);
}

int TfrmApplCtrl::NewTextWidth(const QFont &fntFont, const QString &Text)
{
    // Only the first 255 characters are measured.
    return QFontMetrics(fntFont).horizontalAdvance(Text.left(255));
}

// Returns lines xfirst to xlast (0-based, inclusive) of the owner's display address. A negative
// xfirst starts at 0 and lines past the end are dropped: 2 to 5 of a three-line address gives only
// its third line.
QStringList TfrmApplCtrl::BusAddress(int xfirst, int xlast)
{
    data::Dataset &owner = *appl_->tblOwner_;
    ktuCheckActive(owner);
    owner.refreshIfStale();  // what another desk stored since
    const QString display = owner.isEmpty() ? QString() : owner.fieldByName(QStringLiteral("OwnerDisplayAddress")).asString();
    const QStringList all = memoLines(display);
    QStringList lines;
    for (int i = qMax(0, xfirst); i <= xlast && i < all.size(); ++i) lines << all.at(i);
    return lines;
}

// ---- show and close ---------------------------------------------------------------------------

void TfrmApplCtrl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a window is restored; only a
    // show started by the program reloads the pages.
    if (!event->spontaneous()) FormShow();
}

void TfrmApplCtrl::FormShow()
{
    // Nothing is loaded without an open connection.
    if (!appl_ || !appl_->connection() || !appl_->connection()->isOpen()) return;
    addresschange = false;
    // The Settings tab is shown only when an Appl table exists; the other pages are prepared
    // either way.
    const bool settings = DoesTableExist(*appl_->connection(), QStringLiteral("Appl"));
    PageControl1->setTabVisible(PageControl1->indexOf(tsSettings), settings);
    showPages();
    if (!settings) return;
    rowLayout();
    data::Dataset &t = *appl_->tblAppl_;
    ktuCheckActive(t);
    // Drops a group filter left over from ChangeTab.
    if (t.filtered()) t.setFiltered(false);
    TabControl1->setVisible(NewStyle);
    pnlItems->setVisible(NewStyle);
    lbSettings->setVisible(!NewStyle);
    gbSettings->setVisible(!NewStyle);
    // The one-row editors start unbound and hidden until a column is clicked in lbSettings.
    for (QWidget *w : {static_cast<QWidget *>(dbmAll), static_cast<QWidget *>(dbcAll),
                       static_cast<QWidget *>(dbeAll), static_cast<QWidget *>(btnColor)}) {
        binder_->unbind(w);
        w->hide();
    }
    FillSettings();
}

void TfrmApplCtrl::done(int result)
{
    // Accept, reject and close all end in done, so the pages are saved on every way out.
    FormClose();
    QDialog::done(result);
}

void TfrmApplCtrl::FormClose()
{
    if (!appl_) return;
    data::Dataset &t = *appl_->tblAppl_;
    try {
        // Any failure below is reported and an open edit cancelled, and the owner, password and
        // next-number pages are still posted afterwards.
        if (t.active() && t.filtered()) t.setFiltered(false);
        savePending();
        binder_->updateRecord();
        ktuCheckPosted(t);
    } catch (const std::exception &e) {
        reportError(e);
        if (t.inWriteState()) t.cancel();
    }
    // An open editor of the other pages hands over its text.
    if (isVisible()) btnClose->setFocus();
    // addresschange is reset in FormShow; the address is rebuilt only when it has been set since.
    if (addresschange) BuildAddress();
    postOwner();
    savePassword();
    postNextNumber();
}

// ---- Settings page ------------------------------------------------------------------------------

void TfrmApplCtrl::FillSettings()
{
    data::Db &db = *appl_->connection();
    // Row layout: one tab per non-empty ApplControlGroup, in sorted order.
    if (rowLayout()) {
        QStringList groups;
        QSqlQuery q = db.exec(QStringLiteral("select distinct ApplControlGroup from appl "
                                             "where ApplControlGroup is not null and ApplControlGroup <> '' "
                                             "order by ApplControlGroup"));
        while (q.next()) groups << q.value(0).toString();
        q.finish();
        {
            // Signals are blocked so that removing and adding tabs does not run TabControl1Change
            // for each tab; ChangeTab runs once afterwards.
            const QSignalBlocker quiet(TabControl1);
            while (TabControl1->count() > 0) TabControl1->removeTab(0);
            for (const QString &g : groups) TabControl1->addTab(g);
            // With no groups the index is -1, and ChangeTab leaves the table unfiltered, so every
            // setting is listed.
            TabControl1->setCurrentIndex(groups.isEmpty() ? -1 : 0);
        }
        ChangeTab();
        return;
    }
    // One-row layout: every column but the key and the audit columns (a substring test).
    static const QString reserved = QStringLiteral(
        "ApplID ApplZDeleteFlag ApplZRowInsert ApplZRowUpdate ApplZRowUpdateCnt ApplZUserString ");
    lbSettings->clear();
    // Because it is a substring test, a column whose name appears inside that list (one named
    // ZRow, say) is left out too.
    for (const data::ColumnInfo &c : db.table(QStringLiteral("Appl")).columns)
        if (!reserved.contains(c.name, Qt::CaseInsensitive)) lbSettings->addItem(c.name);
}

void TfrmApplCtrl::savePending()
{
    // Only a line edit or memo of the panel counts; check boxes have already saved on their click.
    QWidget *f = focusWidget();
    if (isEditor(f)) SaveNewItem(f);
    // Moving the focus must not save it a second time.
    const bool was = building_;
    building_ = true;
    pnlItems->setFocus();
    building_ = was;
}

void TfrmApplCtrl::TabControl1Change(int)
{
    // Saves first, because the rebuild deletes the editor that holds the typing.
    savePending();
    ChangeTab();
}

void TfrmApplCtrl::ChangeTab()
{
    data::Dataset &t = *appl_->tblAppl_;
    ktuCheckActive(t);
    if (TabControl1->count() > 0 && TabControl1->currentIndex() >= 0) {
        const QString group = TabControl1->tabText(TabControl1->currentIndex());
        // With the filter set, the first-to-eof walk in BuildNewList sees only the rows of that
        // group.
        t.setFilter([group](data::Dataset &d) {
            return d.fieldByName(QStringLiteral("ApplControlGroup")).asString() == group;
        });
        t.setFiltered(true);
    }
    lbSettings->clear();
    // The filter is lifted on failure too, so the table is never left filtered.
    try {
        BuildNewList();
    } catch (...) {
        t.setFiltered(false);
        throw;
    }
    t.setFiltered(false);
}

int TfrmApplCtrl::CalcLeftMargin() const
{
    // The widest description in the panel's font plus 40 pixels; BuildNewList caps the result at
    // kMaxLeft.
    int widest = 0;
    for (const Item &item : items_) widest = qMax(widest, NewTextWidth(pnlItemsContent->font(), item.description));
    return widest + 40;
}

const TfrmApplCtrl::Item *TfrmApplCtrl::itemNamed(const QString &name) const
{
    for (const Item &item : items_)
        if (item.name == name) return &item;
    return nullptr;
}

TfrmApplCtrl::Item *TfrmApplCtrl::itemNamed(const QString &name)
{
    // Reuses the const search and drops the const from its result.
    return const_cast<Item *>(std::as_const(*this).itemNamed(name));
}

void TfrmApplCtrl::BuildNewList()
{
    // building_ stops the editors being deleted below from saving on focus-out; it is cleared on
    // both the normal and the failing exit.
    building_ = true;
    pnlItemsContent->hide();
    // Deletes every label and editor placed by DrawNewItem; items_ is then rebuilt from the table.
    qDeleteAll(pnlItemsContent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    items_.clear();

    data::Dataset &t = *appl_->tblAppl_;
    try {
        ktuCheckActive(t);
        // The settings of the group, in the table's order; an empty description becomes the spread name.
        for (t.first(); !t.eof(); t.next()) {
            Item item{t.fieldByName(QStringLiteral("ApplControlName")).asString(),
                      t.fieldByName(QStringLiteral("ApplControlDescription")).asString(),
                      t.fieldByName(QStringLiteral("ApplControlType")).asString().toUpper(),
                      t.fieldByName(QStringLiteral("ApplControlAsString")).asString(),
                      {}};
            // The generated description is written back, so the next build reads it from the
            // table.
            if (item.description.isEmpty()) {
                item.description = TdmXAppl::SpreadUpper(item.name);
                t.edit();
                t.fieldByName(QStringLiteral("ApplControlDescription")).setAsString(item.description);
                t.post();
            }
            items_.push_back(item);
        }
    } catch (...) {
        if (t.inWriteState()) t.cancel();
        pnlItemsContent->show();
        building_ = false;
        throw;
    }

    // The panel's width as laid out, also before the window is first shown.
    if (!isVisible() && layout()) layout()->activate();
    if (tsSettings->layout()) tsSettings->layout()->activate();
    // The content gets the viewport's width before DrawNewItem reads that width to size its
    // editors.
    pnlItemsContent->resize(pnlItems->viewport()->width(), pnlItemsContent->height());

    // Rows start at 25 and advance 20 per setting, plus whatever extra DrawNewItem adds. Three
    // plain settings end at top 85, and the content becomes 110 pixels high.
    int top = kFirstTop;
    const int left = qMin(kMaxLeft, CalcLeftMargin());
    int n = 0;
    for (const Item &item : items_) {
        // Rows are numbered from 1, so the labels are named lbl1, lbl2 and so on.
        DrawNewItem(QString::number(++n), top, left, item.name);
        top += kItemStep;
    }
    pnlItemsContent->resize(pnlItems->viewport()->width(), top + kFirstTop);
    pnlItemsContent->show();
    pnlItemsContent->update();
    building_ = false;
}

void TfrmApplCtrl::DrawNewItem(const QString &zitem, int &top, int left, const QString &ItemCode)
{
    // An unknown code draws nothing and leaves top unchanged.
    Item *item = itemNamed(ItemCode);
    if (!item) return;
    QWidget *panel = pnlItemsContent;
    const int panelWidth = panel->width();
    const QString caption = item->description.isEmpty() ? item->name : item->description;

    auto *label = new QLabel(caption, panel);
    label->setObjectName(QStringLiteral("lbl") + zitem);
    label->setProperty(kHint, ItemCode);
    const int labelHeight = label->sizeHint().height();
    const int labelWidth = NewTextWidth(label->font(), caption);
    int extra = 0;
    // The label ends 15 pixels left of the editor. If it cannot fit, it wraps into a two-line box
    // starting at x 5 and the row grows by one label height. With left 180, a 200-pixel caption
    // gives 180 - 15 - 200 < 0, so it wraps.
    if (left - 15 - labelWidth < 0) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(5, top - 5, left - 15, 2 * labelHeight);
        extra = labelHeight;
    } else {
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(left - 15 - labelWidth, top, labelWidth, labelHeight);
    }
    label->show();

    const QString kind = item->type;
    if (isEditKind(kind)) {
        // shown keeps the text the editor was filled with; SaveNewItem compares it with the table
        // to detect changes made by others.
        item->shown = item->asString;
        auto *edit = new QLineEdit(item->asString, panel);
        edit->setObjectName(QStringLiteral("e") + ItemCode);
        edit->setProperty(kHint, ItemCode);
        // The edit is as wide as its value plus 25, but ends at least 50 pixels before the panel's
        // right edge.
        const int width = qMin(NewTextWidth(edit->font(), item->asString) + 25, panelWidth - left - 50);
        // One row every 20 pixels: the edit keeps within its row.
        edit->setGeometry(left, top, width, qMin(edit->sizeHint().height(), kItemStep - 1));
        edit->setCursorPosition(0);
        // The window's eventFilter saves on focus-out and records the caret on each click.
        edit->installEventFilter(this);
        edit->show();
        // A STRINGINS setting gets a ... button 15 pixels right of the edit, which opens the
        // insert dialog.
        if (kind == QLatin1String("STRINGINS")) {
            auto *dots = new QPushButton(QStringLiteral("..."), panel);
            dots->setObjectName(QStringLiteral("m") + ItemCode);
            dots->setProperty(kHint, ItemCode);
            const int h = edit->height();
            dots->setGeometry(edit->geometry().right() + 1 + 15, top, h + 4, h);
            connect(dots, &QPushButton::clicked, this, [this, dots] { InsertStringDialog(dots); });
            dots->show();
        }
    } else if (kind == QLatin1String("BOOLEAN")) {
        auto *check = new QCheckBox(caption, panel);
        check->setObjectName(QStringLiteral("cb") + ItemCode);
        check->setProperty(kHint, ItemCode);
        const std::optional<bool> on = data::parseBoolean(item->asString);
        check->setChecked(on.value_or(false));
        // parseBoolean yields no value for text it cannot read as a Boolean.
        if (!on) {
            // Not a Boolean: shown unticked and marked until a click stores one.
            check->setProperty("invalidValue", true);
            check->setStyleSheet(QStringLiteral("QCheckBox { color: #c00000; }"));
            check->setToolTip(QStringLiteral("'%1' is not a valid boolean value").arg(item->asString));
        }
        check->setGeometry(left, top, NewTextWidth(check->font(), caption) + 50,
                           qMin(check->sizeHint().height(), kItemStep - 1));
        // Check boxes save on each click; they get no event filter and are not editors for
        // savePending.
        connect(check, &QCheckBox::clicked, this, [this, check] { SaveNewItem(check); });
        check->show();
    } else if (kind == QLatin1String("MEMO")) {
        auto *memo = new QPlainTextEdit(panel);
        memo->setObjectName(QStringLiteral("m") + ItemCode);
        memo->setProperty(kHint, ItemCode);
        // A memo shows the list stored under the setting, one entry per line, in a box four label
        // heights tall; the row grows by three label heights.
        const QStringList lines = appl_->ApplVarGetList(ItemCode);
        item->shown = lines.join(QLatin1Char('\n'));
        memo->setPlainText(item->shown);
        // More than three lines gets a permanent vertical scroll bar.
        memo->setVerticalScrollBarPolicy(lines.size() > 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setGeometry(left, top, panelWidth - left - 30, 4 * labelHeight);
        memo->installEventFilter(this);
        memo->show();
        extra += 3 * labelHeight;
    }
    top += extra;
}

bool TfrmApplCtrl::isEditor(const QWidget *w) const
{
    // Only line edits and memos placed in the panel with a setting name count.
    return w && w->parentWidget() == pnlItemsContent && w->property(kHint).isValid()
           && (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w));
}

bool TfrmApplCtrl::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::FocusOut
        && (w == dbeOwnerBusName || w == dbmOwnerAddress || w == dbeOwnerCity || w == dbeOwnerStateCode
            || w == dbeOwnerPostalCode || w == dbeOwnerContact)) {
        // After the binder took the text (its filter runs first).
        QMetaObject::invokeMethod(this, &TfrmApplCtrl::dbeOwnerBusNameExit, Qt::QueuedConnection);
    }
    if (w && w->parentWidget() == pnlItemsContent) {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Losing focus to a popup or to another window, or during a rebuild, does not save.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !building_)
                SaveNewItem(w);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Records the caret position where the click left it, for the insert dialog.
            if (auto *edit = qobject_cast<QLineEdit *>(w)) edit->setProperty(kTag, edit->cursorPosition());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmApplCtrl::SaveNewItem(QWidget *Sender)
{
    // Nothing is saved during rebuilds or while savePending moves the focus.
    if (!Sender || building_) return;
    currentTarget = Sender;
    const QString name = Sender->property(kHint).toString();
    data::Dataset &t = *appl_->tblAppl_;
    try {
        ktuCheckActive(t);
        // A setting no longer in the table saves nothing.
        if (!t.locate(QStringLiteral("ApplControlName"), name)) return;
        // Typed over a value another desk changed meanwhile: refused like a
        // post, the typing stays; leaving the editor again stores it.
        auto *memoEditor = qobject_cast<QPlainTextEdit *>(Sender);
        auto *lineEditor = qobject_cast<QLineEdit *>(Sender);
        if (Item *item = itemNamed(name); item && (memoEditor || lineEditor)) {
            const QString stored =
                memoEditor ? memoLines(t.fieldByName(QStringLiteral("ApplControlMemo")).asString()).join(QLatin1Char('\n'))
                           : t.fieldByName(QStringLiteral("ApplControlAsString")).asString();
            const QString typed = memoEditor ? memoEditor->toPlainText() : lineEditor->text();
            // Someone stored a different value since the editor was filled. Say it showed 10 and
            // another desk stored 12: an untouched editor simply shows 12, while typed 15 stays on
            // screen, is marked refused and raises an error. shown is now 12, so the next save of
            // 15 goes through.
            if (stored != item->shown) {
                const bool untouched = typed == item->shown;
                item->shown = stored;
                if (untouched) {  // nothing typed: the editor shows what is stored now
                    if (memoEditor) memoEditor->setPlainText(stored);
                    else lineEditor->setText(stored);
                } else {
                    item->refused = true;
                    ui::seam().message(data::changedMeanwhileMessage(), ui::Seam::Icon::Error);
                }
                return;
            }
        }
        if (auto *memo = memoEditor) {
            QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
            // split leaves an empty last entry after a final newline, and one empty entry for
            // empty text; both are dropped. "a\nb\n" saves [a, b], and empty text saves an empty
            // list.
            if (memo->toPlainText().isEmpty() || memo->toPlainText().endsWith(QLatin1Char('\n'))) lines.removeLast();
            SaveList(name, lines);
            if (Item *item = itemNamed(name)) {
                item->shown = lines.join(QLatin1Char('\n'));
                item->refused = false;
            }
            return;
        }
        t.edit();
        data::Field &value = t.fieldByName(QStringLiteral("ApplControlAsString"));
        if (auto *edit = lineEditor) {
            value.setAsString(edit->text());
        } else if (auto *check = qobject_cast<QCheckBox *>(Sender)) {
            // Ticked stores -1 and unticked stores 0; a stored value clears the invalid marking.
            value.setAsString(check->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
            check->setProperty("invalidValue", QVariant());
            check->setStyleSheet(QString());
            check->setToolTip(QString());
        }
        t.post();
        if (Item *item = itemNamed(name)) item->refused = false;
    } catch (const std::exception &e) {
        if (t.active() && t.inWriteState()) t.cancel();
        const auto *dbError = dynamic_cast<const data::DbError *>(&e);
        // Only a Changed error marks the item refused; any other failure is just reported.
        if (Item *item = itemNamed(name); item && dbError && dbError->kind() == data::ErrorKind::Changed)
            item->refused = true;
        reportError(e);
    }
    // The editor stands for the stored value (after a refused post: the one read again).
    if (Item *item = itemNamed(name); item && qobject_cast<QLineEdit *>(Sender) && t.active()
                                      && t.locate(QStringLiteral("ApplControlName"), name))
        item->shown = t.fieldByName(QStringLiteral("ApplControlAsString")).asString();
}

void TfrmApplCtrl::showStoredValues()
{
    // Runs only for a visible window in row layout outside a rebuild, and never while the table is
    // being edited.
    if (!appl_ || !isVisible() || building_ || !rowLayout()) return;
    data::Dataset &t = *appl_->tblAppl_;
    if (!t.active() || t.inWriteState()) return;
    try {
        t.refreshIfStale();
    } catch (const data::DbError &) {
        // A failed refresh leaves the editors as they are.
        return;  // the next read reports it
    }
    // The focused editor is skipped so that its typing is not overwritten.
    const QWidget *editing = focusWidget();
    const QStringList name{QStringLiteral("ApplControlName")};
    for (QWidget *w : pnlItemsContent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString code = w->property(kHint).toString();
        if (code.isEmpty() || w == editing) continue;
        const QVariantList key{code};
        Item *item = itemNamed(code);
        if (item && item->refused) continue;  // the refused typing stays until saved again
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            // Memos read ApplControlMemo; every other editor reads ApplControlAsString.
            const QString text =
                memoLines(t.lookup(name, key, QStringLiteral("ApplControlMemo")).toString()).join(QLatin1Char('\n'));
            if (memo->toPlainText() != text) memo->setPlainText(text);
            if (item) item->shown = text;
            continue;
        }
        const QString value = t.lookup(name, key, QStringLiteral("ApplControlAsString")).toString();
        if (item) item->asString = value;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->text() != value) edit->setText(value);
            if (item) item->shown = value;
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            // Check boxes are ticked and marked again the same way DrawNewItem first drew them.
            const std::optional<bool> on = data::parseBoolean(value);
            check->setChecked(on.value_or(false));
            check->setProperty("invalidValue", on ? QVariant() : QVariant(true));
            check->setStyleSheet(on ? QString() : QStringLiteral("QCheckBox { color: #c00000; }"));
            check->setToolTip(on ? QString() : QStringLiteral("'%1' is not a valid boolean value").arg(value));
        }
    }
}

void TfrmApplCtrl::InsertStringDialog(QWidget *Sender)
{
    const QString name = Sender->property(kHint).toString();
    QLineEdit *edit = nullptr;
    // Finds the line edit carrying the same setting name as the ... button.
    for (QLineEdit *e : pnlItemsContent->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (e->property(kHint).toString() == name) edit = e;
    if (!edit) return;

    // Uses the shared dialog when one exists; otherwise a temporary one is deleted when this
    // function returns.
    std::unique_ptr<TfrmInsertDialog> own;
    TfrmInsertDialog *dialog = frmInsertDialog;
    if (!dialog) {
        own = std::make_unique<TfrmInsertDialog>(this);
        dialog = own.get();
    }
    dialog->lbStuff->clear();
    // The codes offered are the list stored under the setting's name.
    dialog->lbStuff->addItems(appl_->ApplVarGetList(name));
    dialog->target = edit;
    ui::seam().execModal(*dialog);
    dialog->target = nullptr;
    // Saves at once, since the edit may never have had focus to lose.
    SaveNewItem(edit);
}

// ---- one-row layout ---------------------------------------------------------------------------

void TfrmApplCtrl::lbSettingsClick()
{
    if (const QListWidgetItem *item = lbSettings->currentItem()) DisplayValue(item->text());
}

void TfrmApplCtrl::DisplayValue(const QString &xfield)
{
    data::Dataset &t = *appl_->tblAppl_;
    try {
        // Saves the editor bound to the previous column first; an error is reported and the switch
        // still happens.
        binder_->updateRecord();
        ktuCheckPosted(t);
    } catch (const std::exception &e) {
        reportError(e);
    }
    for (QWidget *w : {static_cast<QWidget *>(dbmAll), static_cast<QWidget *>(dbcAll), static_cast<QWidget *>(dbeAll)}) {
        binder_->unbind(w);
        w->hide();
    }
    gbSettings->setTitle(xfield);
    // The Color button appears for any column whose name contains COLOR, in any case.
    btnColor->setVisible(xfield.toUpper().contains(QLatin1String("COLOR")));
    ktuCheckActive(t);
    const data::Field *f = t.findField(xfield);
    // An unknown column leaves every editor hidden.
    if (!f) return;
    // Memo columns use dbmAll, Boolean columns use dbcAll, and every other type uses dbeAll.
    QWidget *editor = f->type() == data::ColType::Memo      ? static_cast<QWidget *>(dbmAll)
                      : f->type() == data::ColType::Boolean ? static_cast<QWidget *>(dbcAll)
                                                            : static_cast<QWidget *>(dbeAll);
    binder_->bind(editor, f->name());
    editor->show();
}

// ---- "Neg Balance" --------------------------------------------------------------------------

void TfrmApplCtrl::setCorrectNegInvoice(std::function<void()> correction)
{
    correctNegInvoice_ = std::move(correction);
    // An empty function disables the button again.
    btnCorrect->setEnabled(bool(correctNegInvoice_));
}

void TfrmApplCtrl::btnCorrectClick()
{
    if (!correctNegInvoice_) return;
    // Runs the correction only after a Yes; its errors are reported, not thrown.
    if (ui::seam().message(QStringLiteral("Correct Negitive Invoice Balances"), ui::Seam::Icon::Question,
                           ui::Seam::Button::Yes | ui::Seam::Button::Cancel)
        != ui::Seam::Button::Yes)
        return;
    try {
        correctNegInvoice_();
    } catch (const std::exception &e) {
        reportError(e);
    }
}

void TfrmApplCtrl::btnColorClick()
{
    data::Dataset &t = *appl_->tblAppl_;
    // The group box title holds the column that DisplayValue shows.
    const QString column = gbSettings->title();
    data::Field *f = t.active() ? t.findField(column) : nullptr;
    if (!f) return;
    QColorDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    if (ui::seam().execModal(dialog) != QDialog::Accepted) return;
    try {
        ktuCheckEdit(t);
        // Stores a standard colour by its name and any other colour as $00BBGGRR.
        f->setAsString(colorText(dialog.selectedColor()));
        t.post();
    } catch (const std::exception &e) {
        if (t.inWriteState()) t.cancel();
        reportError(e);
    }
    // Shows in the bound editors what the table now holds, including the old value after a cancel.
    binder_->refresh();
}
