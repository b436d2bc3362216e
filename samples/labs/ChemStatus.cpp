/*
 * Builds and drives the Chem Status dialog. The constructor lays out two date pickers, the Results
 * Status and Group/Analyte radio groups, and a Tests page with a grid over reports_.q2_ (test
 * codes) beside a grid over q3_ (lab rows). It also builds a Fields page with three column check
 * lists and the bottom buttons. Each signal ends in one of two rebuilds: btnUpdateListClick
 * reopens q2_ through rules_, and Buildlist2 reads the ticked columns, chosen test, status and
 * dates so that rules_ reopens q3_. FormShow runs on each non-spontaneous show: it resets the page
 * and the start date, reloads the test list and fills the check lists once, tracked by
 * listsFilled_.
 */
#include "samples/labs/ChemStatus.h"
#include "core/WindowParts.h"

#include "core/ktUtil.h"
#include "core/ktuUtilobj.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/dmCombinedReports.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

// The program's shared instance; the destructor resets it only while it still points at this
// dialog, so a newer instance stays registered.
ui::Global<TfrmChemStatus> frmChemStatus;
// Replaceable clock: the end date is read from it once at construction and the start date at every
// show.
std::function<QDate()> TfrmChemStatus::Today = [] { return QDate::currentDate(); };

namespace {

using ktu::guarded;
using Results = TChemStatusRules::Results;
using Tests = TChemStatusRules::Tests;

// Button ids are the item indices, so checkedId() converts straight to the rules' enums
// (Unreported 0, Reported 1, All 2; Group 0, Analyte 1). The group comes back through the
// reference parameter. Items must not be empty, because button(0) is dereferenced.
QGroupBox *radioGroup(const QString &caption, const QStringList &items, QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    // The first item starts checked, so resultsStatus() reads Unreported and testKind() reads
    // Group before any click.
    group->button(0)->setChecked(true);
    return box;
}

// No date is set here: the end picker gets Today() in the constructor and the start picker gets
// its date in FormShow.
QDateEdit *picker(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

}  // namespace

TfrmChemStatus::TfrmChemStatus(TdmCombinedReports &reports, TdmXAppl &appl, QWidget *parent)
    : QDialog(parent), reports_(reports), rules_(reports, appl)
{
    setObjectName(QStringLiteral("frmChemStatus"));
    setWindowTitle(QStringLiteral("Chem Status"));
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Between"), this));
    DateTimePicker1 = picker(QStringLiteral("DateTimePicker1"), this);
    top->addWidget(DateTimePicker1);
    top->addWidget(new QLabel(QStringLiteral("and"), this));
    DateTimePicker2 = picker(QStringLiteral("DateTimePicker2"), this);
    DateTimePicker2->setDate(Today());
    top->addWidget(DateTimePicker2);
    rgResults = radioGroup(QStringLiteral("Results Status"),
                           {QStringLiteral("Unreported"), QStringLiteral("Reported"), QStringLiteral("All")}, results_,
                           this);
    rgResults->setObjectName(QStringLiteral("rgResults"));
    rgGroupAnalyte = radioGroup(QStringLiteral("Group/Analyte"),
                                {QStringLiteral("Group Tests"), QStringLiteral("Analyte Tests")}, kinds_, this);
    rgGroupAnalyte->setObjectName(QStringLiteral("rgGroupAnalyte"));
    top->addWidget(rgResults);
    top->addWidget(rgGroupAnalyte);
    top->addStretch(1);
    outer->addLayout(top);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsTests = new QWidget(PageControl1);
    tsTests->setObjectName(QStringLiteral("tsTests"));
    auto *testsLayout = new QHBoxLayout(tsTests);
    // Both sources wrap datasets owned by reports_, so the grids show whatever rules_ last opened
    // on q2_ and q3_.
    dsTests = new data::DataSource(reports_.q2_, QStringLiteral("dsTests"), this);
    dsLabs = new data::DataSource(reports_.q3_, QStringLiteral("dsLabs"), this);
    DBGrid1 = new data::DbGrid(tsTests);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setDataSource(dsTests);
    DBGrid1->setMaximumWidth(170);
    DBGrid2 = new data::DbGrid(tsTests);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setReadOnly(true);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setDataSource(dsLabs);
    testsLayout->addWidget(DBGrid1);
    testsLayout->addWidget(DBGrid2, 1);
    PageControl1->addTab(tsTests, QStringLiteral("Tests"));

    tsFields = new QWidget(PageControl1);
    tsFields->setObjectName(QStringLiteral("tsFields"));
    auto *fieldsLayout = new QHBoxLayout(tsFields);
    // Creation order Chem, Labs, Customer must match TChemStatusRules::tables(), because FormShow,
    // choice() and btnSaveClick pair lists and tables by index.
    const auto checkList = [this, fieldsLayout](const QString &name, const QString &caption) {
        auto *box = new QGroupBox(caption, tsFields);
        auto *layout = new QVBoxLayout(box);
        auto *list = new QListWidget(box);
        list->setObjectName(name);
        layout->addWidget(list);
        fieldsLayout->addWidget(box, 1);
        return list;
    };
    CheckListBox_Chem = checkList(QStringLiteral("CheckListBox_Chem"), QStringLiteral("Chem Fields"));
    CheckListBox_Labs = checkList(QStringLiteral("CheckListBox_Labs"), QStringLiteral("Lab Fields"));
    CheckListBox_Customer = checkList(QStringLiteral("CheckListBox_Customer"), QStringLiteral("Customer Fields"));
    btnSave = new QPushButton(QStringLiteral("Save as Default"), tsFields);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    fieldsLayout->addWidget(btnSave, 0, Qt::AlignTop);
    PageControl1->addTab(tsFields, QStringLiteral("Fields"));
    outer->addWidget(PageControl1, 1);

    // Never shown; Buildlist2 copies the last statement into it.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();

    auto *bottom = new QHBoxLayout;
    lbcount = new QLabel(this);
    lbcount->setObjectName(QStringLiteral("lbcount"));
    lbcount->setMinimumWidth(80);
    bottom->addWidget(lbcount);
    bottom->addStretch(1);
    const auto button = [bottom](const char *name, const QString &caption, const char *icon) {
        auto *b = windowparts::button(name, caption, icon);
        bottom->addWidget(b);
        return b;
    };
    btnPrint = button("btnPrint", QStringLiteral("Preview"), "document-print-preview");
    btnExport = button("btnExport", QStringLiteral("Export->Excel"), "x-office-spreadsheet");
    btnClose = button("btnClose", QStringLiteral("&Close"), "window-close");
    outer->addLayout(bottom);

    // A Group/Analyte change reloads only the test list; the lab rows are rebuilt at the next test
    // click.
    connect(kinds_, &QButtonGroup::idClicked, this, [this] { btnUpdateListClick(); });
    // A status change rebuilds the lab rows only, not the test list.
    connect(results_, &QButtonGroup::idClicked, this, [this] { Buildlist2(); });
    // A click on a test row rebuilds the lab rows for the test that chosenTest() then reads from
    // q2_.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] { Buildlist2(); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { DBGrid2DblClick(); });
    for (QDateEdit *edit : {DateTimePicker1, DateTimePicker2}) {
        // The calendar's popup is its window: its closing rebuilds the rows.
        edit->calendarWidget()->window()->installEventFilter(this);
        // Typed dates count once editing finishes; dates picked in the popup are caught by
        // eventFilter on the popup's Hide.
        connect(edit, &QDateEdit::editingFinished, this, [this] { Buildlist2(); });
    }
    // lastPage_ holds the tab being left. Leaving Fields (say from index 1 to 0) rebuilds the
    // rows, because the ticked columns may have changed there; any other switch only records the
    // new index.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        const bool leftFields = lastPage_ == PageControl1->indexOf(tsFields);
        lastPage_ = index;
        if (leftFields) Buildlist2();
    });
    connect(btnSave, &QPushButton::clicked, this, &TfrmChemStatus::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmChemStatus::btnPrintClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmChemStatus::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 620);
}

TfrmChemStatus::~TfrmChemStatus()
{
    if (frmChemStatus.made() == this) frmChemStatus = nullptr;
    // The children outlive this part of the window: their focus loss and
    // hiding while the dialog is torn down must not rebuild the rows.
    for (QDateEdit *edit : {DateTimePicker1, DateTimePicker2}) {
        edit->calendarWidget()->window()->removeEventFilter(this);
        disconnect(edit, nullptr, this, nullptr);
    }
    // Removing pages during teardown changes the current tab too; once disconnected, those changes
    // no longer reach Buildlist2.
    disconnect(PageControl1, nullptr, this, nullptr);
}

bool TfrmChemStatus::eventFilter(QObject *watched, QEvent *event)
{
    // A Hide on either calendar popup means a date may have been picked, so the rows are rebuilt;
    // the event is still passed on, never consumed.
    if (event->type() == QEvent::Hide
        && (watched == DateTimePicker1->calendarWidget()->window() || watched == DateTimePicker2->calendarWidget()->window()))
        Buildlist2();
    return QDialog::eventFilter(watched, event);
}

void TfrmChemStatus::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, skip FormShow. The page, start
    // date and test list are reset only when the program shows the dialog.
    if (!event->spontaneous()) FormShow();
}

QList<QListWidget *> TfrmChemStatus::checkLists() const
{
    // Same order as tables(); index i of choice() belongs to table i.
    return {CheckListBox_Chem, CheckListBox_Labs, CheckListBox_Customer};
}

// Casts the checked id, which matches the enum because radioGroup numbered the buttons 0..n-1 in
// enum order.
Results TfrmChemStatus::resultsStatus() const { return Results(results_->checkedId()); }
Tests TfrmChemStatus::testKind() const { return Tests(kinds_->checkedId()); }

TChemStatusRules::Choice TfrmChemStatus::choice() const
{
    // Holds one QStringList per check list, empty when nothing is ticked, so the result always has
    // three entries of item texts (the catalogue spellings).
    TChemStatusRules::Choice chosen;
    for (const QListWidget *list : checkLists()) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) names << list->item(i)->text();
        chosen << names;
    }
    return chosen;
}

QString TfrmChemStatus::chosenTest() const
{
    // Returns the first field of q2_'s current record, which both test-list statements make the
    // test code; it is empty when q2_ is closed, empty or has no fields.
    const data::Dataset &tests = *reports_.q2_;
    if (!tests.active() || tests.isEmpty()) return {};
    return tests.fieldCount() ? tests.field(0).asString() : QString();
}

void TfrmChemStatus::FormShow()
{
    // Set before lastPage_ so the tab handler sees Tests as current. Setting the date below in
    // code emits no editingFinished, so no rows are rebuilt here.
    PageControl1->setCurrentWidget(tsTests);
    lastPage_ = PageControl1->currentIndex();
    guarded([this] { btnUpdateListClick(); });
    // StartDate goes back 1095 days and takes 1 January of that year. From a mid-June day, 1095
    // days back lands in mid-June three years earlier, so the start is that earlier year's 1
    // January.
    DateTimePicker1->setDate(TChemStatusRules::StartDate(Today()));
    // Ticks made by the operator survive later shows, because the lists are filled only once.
    if (listsFilled_) return;
    guarded([this] {
        for (qsizetype i = 0; i < TChemStatusRules::tables().size(); ++i) {
            QListWidget &list = *checkLists().at(i);
            populateCheckListBox(list, TChemStatusRules::tables().at(i).table);
            ReadCheckBoxDefaults(list);
        }
        // Set only after all three lists are filled; if any step throws, it stays false and the
        // next show refills every list.
        listsFilled_ = true;
    });
}

// Clears first so a refill never duplicates items; every offered column starts checkable and
// unticked.
void TfrmChemStatus::populateCheckListBox(QListWidget &list, const QString &table)
{
    list.clear();
    for (const QString &name : rules_.Columns(table)) {
        auto *item = new QListWidgetItem(name, &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Ticks each item whose text equals a stored name after trimming, ignoring case. Stored names with
// no matching item are skipped, and nothing is ever unticked.
void TfrmChemStatus::ReadCheckBoxDefaults(QListWidget &list)
{
    for (const QString &name : rules_.StoredDefaults(list.objectName()))
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->text().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                list.item(i)->setCheckState(Qt::Checked);
}

void TfrmChemStatus::btnUpdateListClick()
{
    // Only q2_ is reopened; the lab grid keeps its rows until the next Buildlist2.
    guarded([this] { rules_.BuildTestList(testKind(), resultsStatus()); });
}

void TfrmChemStatus::Buildlist2()
{
    // Read once before the busy cursor and reused below for the no-columns message.
    const TChemStatusRules::Choice chosen = choice();
    bool built = false;
    {
        // Scoped to this block so the cursor is restored before any message box below appears.
        ui::BusyCursor busy;
        guarded([&] {
            built = rules_.BuildLabRows(chosen, chosenTest(), resultsStatus(), DateTimePicker1->date(),
                                        DateTimePicker2->date());
        });
        // Copied whether or not the build succeeded; when BuildQuery throws, LastQuery still holds
        // the previous statement.
        Memo1->setPlainText(rules_.LastQuery());
        // Shows 0 whenever BuildLabRows returned false (no columns, q3_ closed) or threw before
        // setting built.
        lbcount->setText(QString::number(built ? reports_.q3_->recordCount() : 0));
    }
    bool any = false;
    // The message appears only when all three lists are empty, the case in which BuildLabRows
    // closed q3_ and returned false.
    for (const QStringList &names : chosen) any = any || !names.isEmpty();
    if (!any) ui::seam().message(QStringLiteral("Choose the fields to list on the Fields page."));
}

bool TfrmChemStatus::requireColumns(const QStringList &names)
{
    // Stops at the first name missing from q3_'s fields and names it. A closed q3_ fails on the
    // first name; an empty name list passes.
    const data::Dataset &rows = *reports_.q3_;
    for (const QString &name : names)
        if (!rows.active() || !rows.findField(name)) {
            ui::seam().message(QStringLiteral("%1 must be among the chosen fields.").arg(name));
            return false;
        }
    return true;
}

// LabWindow, when set, takes the place of the program's Form_Lab1.
TForm_Lab1 *TfrmChemStatus::labWindow() const { return LabWindow ? LabWindow : Form_Lab1.get(); }

void TfrmChemStatus::DBGrid2DblClick()
{
    // The LabNo column has to be ticked, or the row's lab number cannot be read.
    if (!requireColumns({QStringLiteral("LabNo")})) return;
    const data::Dataset &rows = *reports_.q3_;
    const QString labNo = rows.isEmpty() ? QString() : rows.findField(QStringLiteral("LabNo"))->asString();
    TForm_Lab1 *lab = labWindow();
    // With no lab window or no current row, nothing opens.
    if (!lab || labNo.isEmpty()) return;
    if (!lab->OpenLabModal(labNo)) return;
    // When OpenLabModal returns true, the lab query is closed and its source enabled. The rows are
    // then rebuilt, since the lab's results may now differ.
    if (DataModule_Lab1) {
        DataModule_Lab1->Query_Lab->close();
        DataModule_Lab1->DataSource_Lab->setEnabled(true);
    }
    Buildlist2();
}

void TfrmChemStatus::btnSaveClick()
{
    guarded([this] {
        // choice() has one entry per list, so chosen.at(i) matches list i. Each list's object name
        // is the setting name that StoredDefaults later reads.
        const TChemStatusRules::Choice chosen = choice();
        for (qsizetype i = 0; i < checkLists().size(); ++i)
            rules_.SaveDefaults(checkLists().at(i)->objectName(), chosen.at(i));
    });
}

void TfrmChemStatus::btnPrintClick()
{
    // Both columns must be among q3_'s fields; the preview runs only when the program has set
    // OnPreview.
    if (!requireColumns({QStringLiteral("LabNo"), QStringLiteral("WSName")})) return;
    if (OnPreview) guarded([this] { OnPreview(chosenTest()); });
}

void TfrmChemStatus::btnExportClick()
{
    // Nothing happens when the export utility instance does not exist.
    if (frmktuUtilobj) guarded([this] { frmktuUtilobj->ktuExportDBGrid(*DBGrid2, true, QStringLiteral("Data Grid")); });
}
