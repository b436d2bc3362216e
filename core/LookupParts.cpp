/*
 * Builds the shared parts of the lookup dialogs: radio-button groups, read-only grids with
 * single-row selection, a strip with an All tab and letter tabs, and TLetterLookup. TLetterLookup
 * lays out a search box, a Code/Name sort choice, Select, Cancel and Add buttons, and the tabs.
 * Its caller must supply the three part handlers through setPartHandlers before any tab, sort or
 * search change and before setTabIndex or setSortIndex is called. The caller then calls addList,
 * which puts the tabs above the list, sizes the window and makes a double-click act as Select. The
 * signal handlers wired here, except Cancel, run through ktu::guarded.
 */
#include "core/LookupParts.h"

#include "core/Add.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"

#include <QButtonGroup>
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
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The minimum width of each letter tab, in pixels.
constexpr int kTabWidth = 18;
}

// Items fill the grid row by row: with 5 items in 2 columns, item 4 goes to row 2, column 0.
// Button ids are list positions, and the first button starts checked, so items needs at least one
// entry.
QGroupBox *lookupRadioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&group,
                            QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

data::DbGrid *lookupGrid(const QString &name, QWidget *parent, int rowHeight)
{
    auto *grid = new data::DbGrid(parent);
    grid->setObjectName(name);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // The vertical header is hidden, but its default section size still sets the height of every
    // row.
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return grid;
}

LetterTabs::LetterTabs(int perRow, QWidget *parent) : QWidget(parent)
{
    auto *tabs = new QGridLayout(this);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // Id 0 is All and ids 1 to 26 are letters. With 14 tabs per row, All and A to M fill the first
    // row and N to Z the second.
    for (int i = 0; i <= 26; ++i) {
        auto *tab = new QToolButton(this);
        // The ampersand makes each letter the tab's own mnemonic.
        tab->setText(i == 0 ? QStringLiteral("All") : QStringLiteral("&") + letter(i));
        tab->setObjectName(i == 0 ? QStringLiteral("tabAll") : QStringLiteral("tab") + letter(i));
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        // NoFocus keeps the tabs out of the keyboard focus chain.
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setMinimumWidth(kTabWidth);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(tab, i);
        tabs->addWidget(tab, i / perRow, i % perRow);
    }
    group_->button(0)->setChecked(true);
    // idClicked fires only on user clicks, not on setChecked, so moving the check in code does not
    // emit clicked.
    connect(group_, &QButtonGroup::idClicked, this, &LetterTabs::clicked);
}

int LetterTabs::index() const
{
    // Returns -1 only when no tab is checked.
    return group_->checkedId();
}

void LetterTabs::setIndex(int index)
{
    // An index with no button is ignored.
    if (QAbstractButton *b = group_->button(index)) b->setChecked(true);
}

QChar LetterTabs::letter(int index)
{
    // Index 1 gives 'A' and 26 gives 'Z'; any other index gives a null QChar.
    return index >= 1 && index <= 26 ? QChar(u'A' + index - 1) : QChar();
}

// ---- TLookupDialog -------------------------------------------------------------------------

TLookupDialog::TLookupDialog(const QString &name, const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name);
    setWindowTitle(title);
}

void TLookupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// ---- TLetterLookup -------------------------------------------------------------------------

namespace {
constexpr int kTabsPerRow = 14;

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
}  // namespace

TLetterLookup::TLetterLookup(const Captions &captions, QWidget *parent)
    : TLookupDialog(captions.name, captions.title, parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    searchLabel_ = new QLabel(captions.searchLabel, this);
    searchLabel_->setObjectName(captions.searchLabelName);
    search_ = new QLineEdit(this);
    search_->setObjectName(captions.searchName);
    searchLabel_->setBuddy(search_);
    // The sort ids are 0 for Code and 1 for Name; the digit mnemonics match those on the buttons.
    sortBox_ = lookupRadioGroup(captions.sortTitle, {QStringLiteral("Code &2"), QStringLiteral("Name &3")}, 2,
                                sortGroup_, this);
    sortBox_->setObjectName(captions.sortName);

    Button_Select = button(QStringLiteral("Select &7"), QStringLiteral("Button_Select"), this);
    Button_Select->setDefault(true);
    Button_Cancel = button(QStringLiteral("Cancel &0"), QStringLiteral("Button_Cancel"), this);
    Button_Add = button(captions.addCaption, QStringLiteral("Button_Add"), this);

    tabs_ = new LetterTabs(kTabsPerRow, this);
    tabs_->setObjectName(captions.tabsName);

    fields_ = new QGridLayout;
    fields_->addWidget(searchLabel_, 0, 0);
    fields_->addWidget(search_, 0, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button_Select);
    buttons->addWidget(Button_Cancel);
    buttons->addWidget(Button_Add);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(fields_, 1);
    top->addSpacing(12);
    top->addLayout(buttons);
    // outer_ is kept so that addList can append the tabs and the list below the top row.
    outer_ = new QVBoxLayout(this);
    outer_->addLayout(top);

    // The handler members are read when the signal fires, so setPartHandlers can come after
    // construction.
    connect(tabs_, &LetterTabs::clicked, this, [this] { ktu::guarded(tabChanged_); });
    connect(sortGroup_, &QButtonGroup::idClicked, this, [this] { ktu::guarded(sortChanged_); });
    connect(search_, &QLineEdit::textChanged, this, [this] { ktu::guarded(searchChanged_); });
    connect(Button_Select, &QPushButton::clicked, this, [this] { ktu::guarded([this] { Button_SelectClick(); }); });
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button_Add, &QPushButton::clicked, this, [this] { ktu::guarded([this] { Button_AddClick(); }); });
}

TLetterLookup::~TLetterLookup() = default;

void TLetterLookup::setPartHandlers(std::function<void()> tabChanged, std::function<void()> sortChanged,
                                    std::function<void()> searchChanged)
{
    tabChanged_ = std::move(tabChanged);
    sortChanged_ = std::move(sortChanged);
    searchChanged_ = std::move(searchChanged);
}

void TLetterLookup::addList(QWidget *list, data::DbGrid *grid, int columnsWidth, int height)
{
    // The tabs are added here rather than in the constructor, so they sit between the top row and
    // the list.
    outer_->addWidget(tabs_);
    outer_->addWidget(list, 1);
    // Columns 400 pixels wide with 9-pixel margins, a 17-pixel scroll bar and a 1-pixel frame give
    // 400 + 18 + 17 + 2 = 437 pixels.
    resize(columnsWidth + 2 * outer_->contentsMargins().left() + grid->verticalScrollBar()->sizeHint().width()
               + 2 * grid->frameWidth(),
           height);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { ktu::guarded([this] { Button_SelectClick(); }); });
}

int TLetterLookup::tabIndex() const
{
    return tabs_->index();
}

void TLetterLookup::setTabIndex(int index)
{
    tabs_->setIndex(index);
    // setIndex does not emit clicked, so the tab handler is called directly here.
    tabChanged_();
}

void TLetterLookup::checkTab(int index)
{
    // Moves only the check, without running the tab handler.
    tabs_->setIndex(index);
}

void TLetterLookup::focusAfterSortBox(QWidget *control)
{
    // Tab order goes from the Name radio button to the given control.
    setTabOrder(sortGroup_->button(1), control);
}

int TLetterLookup::sortIndex() const
{
    return sortGroup_->checkedId();
}

void TLetterLookup::setSortIndex(int index)
{
    if (QAbstractButton *b = sortGroup_->button(index)) b->setChecked(true);
    // The sort handler runs even when the index has no button.
    sortChanged_();
}

TForm_Add &TLetterLookup::addDialog()
{
    return ::addDialog(ownAdd_);
}

void TLetterLookup::selectAdded(const std::function<bool()> &locate)
{
    // If locate fails under the current letter, the list switches to All, which runs the tab
    // handler, and tries once more. Select runs either way, on whatever the list then holds.
    if (!locate()) {
        setTabIndex(0);
        locate();
    }
    Button_SelectClick();
}
