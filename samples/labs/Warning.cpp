/*
 * Builds the modal holding-time warning dialog around a TWarningBoard that uses the same lab data
 * module. DBGrid1 shows the board's memory table through DataSource1, and DBGrid2 shows the lab
 * module's Datasource_LabWarn2. Button1 refreshes the board and then sets the column titles again.
 * The "..." button lists the pending rows of the board's current test. A double click on a listed
 * row marks that customer's rows of the test done and then lists the test again. Each board call
 * runs inside guarded under a busy cursor, and the handlers are public so code can call them
 * without clicks.
 */
#include "samples/labs/Warning.h"

#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The program-wide slot; the destructor clears it only while it still points at the dialog being
// destroyed.
ui::Global<TfrmWarning> frmWarning;

using ktu::guarded;

// board_ is built on the same lab module before the body runs, so its memory table already exists
// when DataSource1 is wired to it below.
TfrmWarning::TfrmWarning(TDataModule_Lab1 &lab, QWidget *parent) : QDialog(parent), lab_(lab), board_(lab)
{
    setObjectName(QStringLiteral("frmWarning"));
    setWindowTitle(QStringLiteral("Warning"));
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Test Type / Warning hours"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the dialog's default button, Button1 is what Enter presses; BitBtnClose turns
    // auto-default off so it never takes that role.
    Button1->setDefault(true);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(Button1);
    outer->addLayout(top);

    DataSource1 = new data::DataSource(board_.kbmMemTable1, QStringLiteral("DataSource1"), this);
    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setDataSource(DataSource1);
    // The fixed columns come first, then Interval01 to Interval05 at 90 pixels each, named with
    // two zero-padded digits to match the board's field names.
    QList<data::ColumnSpec> columns{{QStringLiteral("Test_code"), {}, 110}, {QStringLiteral("NextLabDue"), {}, 170}};
    for (int b = 1; b <= 5; ++b) columns.append({QStringLiteral("Interval%1").arg(b, 2, 10, QLatin1Char('0')), {}, 90});
    DBGrid1->columns().set(columns);
    outer->addWidget(DBGrid1, 1);

    auto *middle = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Specific Labs "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    SpeedButton3->setToolTip(QStringLiteral("List the pending rows of the selected test"));
    middle->addWidget(Label2);
    middle->addWidget(SpeedButton3);
    middle->addStretch(1);
    outer->addLayout(middle);

    DBGrid2 = new data::DbGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setReadOnly(true);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // DBGrid2 is bound to the lab module's Datasource_LabWarn2, while the double-click handler
    // reads its rows from Query_LabWarn2, the dataset that ListTest reopens.
    DBGrid2->setDataSource(lab_.Datasource_LabWarn2);
    outer->addWidget(DBGrid2, 1);

    auto *bottom = new QHBoxLayout;
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    BitBtnClose->setAutoDefault(false);
    bottom->addStretch(1);
    bottom->addWidget(BitBtnClose);
    outer->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfrmWarning::Button1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmWarning::SpeedButton3Click);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TfrmWarning::DBGrid2DblClick);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 600);
}

TfrmWarning::~TfrmWarning()
{
    if (frmWarning.made() == this) frmWarning = nullptr;
}

void TfrmWarning::SetColTitles()
{
    data::DbGridColumns &cols = DBGrid1->columns();
    // Only the two interval columns that ColumnTitle knows get new titles; every other column
    // keeps its field name as its title.
    for (int c = 0; c < cols.count(); ++c) cols.setTitle(c, TWarningBoard::ColumnTitle(cols.at(c).fieldName));
}

void TfrmWarning::Button1Click()
{
    ui::BusyCursor busy;
    // SetColTitles runs after the guarded refresh, so the grid's headers read as the board's
    // titles again.
    guarded([this] { board_.Refresh(); });
    SetColTitles();
}

void TfrmWarning::SpeedButton3Click()
{
    const data::Dataset &board = *board_.kbmMemTable1;
    // An empty board has no test to list. Otherwise the current row names the test: the first row
    // after a refresh, or the row picked in DBGrid1.
    if (board.isEmpty()) return;
    const QString test = board.fieldByName(QStringLiteral("Test_code")).asString();
    ui::BusyCursor busy;
    guarded([&] { board_.ListTest(test); });
}

void TfrmWarning::DBGrid2DblClick()
{
    data::QueryDataset &rows = *lab_.Query_LabWarn2;
    // Before any listing the query is not active, so a double click does nothing. Both codes are
    // read before the update reopens the dataset.
    if (!rows.active() || rows.isEmpty()) return;
    const QString customer = rows.fieldByName(QStringLiteral("Customer_code")).asString();
    const QString test = rows.fieldByName(QStringLiteral("Test_code")).asString();
    ui::BusyCursor busy;
    // The rows are marked first and the test is listed afterwards, so rows that now have DTTM2 set
    // drop out of the pending list. The board's counts in DBGrid1 keep their old values until
    // Button1 refreshes.
    guarded([&] {
        board_.FlagProcessing(customer, test);
        board_.ListTest(test);
    });
}
