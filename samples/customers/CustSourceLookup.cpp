/*
 * Shows the current customer's water sources in a two-tab dialog and lets the user pick one row.
 * The Lookup tab's grid is bound to the customer module's DataSource_Source. The Fill tab pairs a
 * text box with a second grid that has columns but no data source. FormShow sizes the window to
 * the number of source rows and moves the cursor toward a "DIST-A" row. Accepting with Ok or a
 * double-click leaves that row current and copies its WSFSTATECODE into Label1.
 */
#include "samples/customers/CustSourceLookup.h"

#include "platform/data/DbGrid.h"
#include "samples/customers/dmCust.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The one shared instance; the destructor resets it when the window being destroyed is the
// instance it holds.
ui::Global<TfrmCustSourceLookup> frmCustSourceLookup;

namespace {

// Field names and column widths used by both grids: DBGrid2 always gets them, DBGrid1 only when
// the dialog has a module.
const QList<data::ColumnSpec> kSourceColumns = {
    {QStringLiteral("WSFSTATECODE"), {}, 100}, {QStringLiteral("SAMPLEPOINT"), {}, 90},
    {QStringLiteral("WSFNAME"), {}, 160},      {QStringLiteral("STLOCATION"), {}, 160},
    {QStringLiteral("SouceID"), {}, 55},       {QStringLiteral("SourceName"), {}, 160},
    {QStringLiteral("SouceComment"), {}, 140}, {QStringLiteral("Customer_code"), {}, 90},
};

// Both grids are built the same way, with the third argument 22 passed to lookupGrid. A minimum
// header section of 16 and a minimum height of 40 let a grid shrink when heightFor gives the
// window little room.
data::DbGrid *sourceGrid(const QString &name, QWidget *parent)
{
    auto *grid = lookupGrid(name, parent, 22);
    grid->verticalHeader()->setMinimumSectionSize(16);
    grid->setMinimumHeight(40);
    return grid;
}

}  // namespace

TfrmCustSourceLookup::TfrmCustSourceLookup(TdmCust *module, QWidget *parent)
    : TLookupDialog(QStringLiteral("frmCustSourceLookup"), QStringLiteral("Customer Source Lookup"), parent, {}),
      module_(module)
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsLookup = new QWidget;
    tsLookup->setObjectName(QStringLiteral("tsLookup"));
    DBGrid1 = sourceGrid(QStringLiteral("DBGrid1"), tsLookup);
    auto *lookupLayout = new QVBoxLayout(tsLookup);
    lookupLayout->setContentsMargins(0, 0, 0, 0);
    lookupLayout->addWidget(DBGrid1);
    tsFill = new QWidget;
    tsFill->setObjectName(QStringLiteral("tsFill"));
    memStateCode = new QPlainTextEdit(tsFill);
    memStateCode->setObjectName(QStringLiteral("memStateCode"));
    memStateCode->setMaximumWidth(120);
    DBGrid2 = sourceGrid(QStringLiteral("DBGrid2"), tsFill);
    DBGrid2->columns().set(kSourceColumns);
    auto *fillLayout = new QHBoxLayout(tsFill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(memStateCode);
    fillLayout->addWidget(DBGrid2, 1);
    PageControl1->addTab(tsLookup, QStringLiteral("Lookup"));
    PageControl1->addTab(tsFill, QStringLiteral("Fill"));

    btnMerge = new QPushButton(QStringLiteral("Merge >>"), this);
    btnMerge->setObjectName(QStringLiteral("btnMerge"));
    // Only Ok is the default button, so Enter accepts the current row rather than pressing Merge
    // or Close.
    btnMerge->setAutoDefault(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);

    // Without a module, DBGrid1 gets no data source and no columns, and the Lookup tab stays
    // empty.
    if (module_) {
        DBGrid1->setDataSource(module_->DataSource_Source);
        DBGrid1->columns().set(kSourceColumns);
    }

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1, 1);
    bottom->addWidget(btnMerge);
    bottom->addWidget(btnClose);
    bottom->addWidget(btnOk);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1, 1);
    outer->addLayout(bottom);
    // The starting height is DesignHeight; each FormShow recomputes it from the row count through
    // heightFor.
    resize(760, DesignHeight);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmCustSourceLookup::PageControl1Change);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCustSourceLookup::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a source row does the same as Ok.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TfrmCustSourceLookup::btnOkClick);
}

TfrmCustSourceLookup::~TfrmCustSourceLookup()
{
    // The check keeps the global from being reset when some other instance of this dialog is
    // destroyed.
    if (frmCustSourceLookup.made() == this) frmCustSourceLookup = nullptr;
}

int TfrmCustSourceLookup::heightFor(int rows) const
{
    // Row height 22.25, rounded after multiplying, plus a fixed 147 (330 - 193 + 10); for example
    // 4 rows give 89 + 147 = 236 pixels.
    const int wanted = int(std::lround(rows * 22.25)) + DesignHeight - 193 + 10;
    const QScreen *s = screen();
    if (!s) return wanted;
    // The height is capped so the window ends at the screen's bottom edge: on a 1080-pixel screen
    // with the window at y 900, at most 180.
    return std::min(wanted, s->geometry().height() - y());
}

void TfrmCustSourceLookup::FormShow()
{
    Label1->clear();
    // Merge is hidden on every show, because it appears only when the Fill tab is chosen.
    btnMerge->hide();
    data::Dataset *sources = module_->DataSource_Source->dataset();
    // An absent or closed dataset counts as 0 rows, so the window gets the base height of 147.
    const int rows = sources && sources->active() ? sources->recordCount() : 0;
    resize(width(), heightFor(rows));
    if (!sources || !sources->active()) return;
    // On to the distribution sample point when it is near.
    for (int i = 0; i < DistLookAhead && !sources->eof(); ++i) {
        if (sources->fieldByName(QStringLiteral("WSFSTATECODE")).asString() == QLatin1String("DIST-A")) break;
        sources->next();
    }
}

void TfrmCustSourceLookup::PageControl1Change()
{
    // Merge is visible only while the Fill tab is current.
    btnMerge->setVisible(PageControl1->currentWidget() == tsFill);
}

void TfrmCustSourceLookup::btnOkClick()
{
    data::Dataset *sources = module_->DataSource_Source->dataset();
    // The dialog is accepted even with no active dataset; Label1 is then left empty.
    Label1->setText(sources && sources->active() ? sources->fieldByName(QStringLiteral("WSFSTATECODE")).asString()
                                                 : QString());
    accept();
}
