/*
 * Builds the lab entry window and drives the lab data module's views from it. Two FieldBinders tie
 * the boxes to the Labs row and the LabsH2o row, and the grid shows the LabsChem rows. Numbering,
 * new-lab and result rules go to labNew_ and entry_, and their state (next lab list, last lab,
 * auto number, settings lists) is mirrored back into hidden controls. Locate reads a lab by
 * number, and resetLabScreen then shows either the chemistry grid (TestType C) or the microbiology
 * and NELAC boxes (M). Leaving a box writes its typed text to the fields before the box's handler
 * runs, and Save, the window's close and the main window's close all post through LabPostChanges.
 */
#include "samples/labs/Lab1.h"

#include "core/UnitSys.h"
#include "core/ApplControls.h"
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/customers/CustSourceLookup.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabTests.h"
#include "core/WindowParts.h"
#include "samples/customers/dmCust.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

// The program's instance. The destructor clears it only while it still points at that window.
ui::Global<TForm_Lab1> Form_Lab1;

namespace {

const QString kClose = QStringLiteral("&Close");
const QString kSave = QStringLiteral("&Save");
const QString kTitle = QStringLiteral("Lab Entry Form");
// The title used by showLockState when a lab row is shown but its source does not allow auto edit.
const QString kLockedTitle =
    QStringLiteral("Lab Entry Form - reported lab, read-only (right-click the fields and choose Edit to change it)");

using ktu::guarded;

// A dataset has a row to read when it is active and either being written or not empty. A row being
// inserted therefore counts even when the dataset has no stored rows.
bool hasRow(const data::Dataset &ds)
{
    return ds.active() && (ds.inWriteState() || !ds.isEmpty());
}

using windowparts::caption;
using windowparts::menuItem;
using windowparts::named;

QLineEdit *edit(const char *name, int chars = 0)
{
    return windowparts::edit(name, chars, 16);
}

// Editable combos that never add typed text to their item list, so the list holds only the items
// read from settings.
QComboBox *combo(const char *name)
{
    auto *c = named(new QComboBox, name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox *check(const char *name, const QString &text)
{
    return named(new QCheckBox(text), name);
}

QLabel *dbText(const char *name)
{
    // Plain text format, so a customer name is shown literally and never taken as rich text.
    auto *l = named(new QLabel, name);
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(160);
    return l;
}

// A colour role's normal value: the window's own.
void setBackground(QLineEdit *e, const QColor &color)
{
    QPalette p = e->palette();
    // An invalid colour restores the application's base colour for this box, so passing QColor()
    // undoes a highlight.
    p.setColor(QPalette::Base, color.isValid() ? color : QApplication::palette(e).color(QPalette::Base));
    e->setPalette(p);
}

// The grid's columns: the test and its results, then the catalogue's columns.
QList<data::ColumnSpec> chemColumns()
{
    // Each entry is a field, a title and a width in pixels. The titles are what FindColIndex and
    // kResultColumns match, so "Analysis_Date" names the Test_Date column.
    return {{QStringLiteral("Test_code"), QStringLiteral("Test_Code"), 70},
            {QStringLiteral("Test_desc"), QStringLiteral("Test_Desc"), 200},
            {QStringLiteral("Results"), QStringLiteral("Results"), 80},
            {QStringLiteral("Test_Date"), QStringLiteral("Analysis_Date"), 90},
            {QStringLiteral("Tech"), QStringLiteral("Tech"), 50},
            {QStringLiteral("Units"), QStringLiteral("Units"), 80},
            {QStringLiteral("Limits"), QStringLiteral("Limits"), 80},
            {QStringLiteral("Method"), QStringLiteral("Method"), 90},
            {QStringLiteral("Qualifier"), QStringLiteral("Qualifier"), 55},
            {QStringLiteral("DetLimit"), QStringLiteral("DetLimit"), 65},
            {QStringLiteral("LabID"), QStringLiteral("LabID"), 90},
            {QStringLiteral("Price"), QStringLiteral("Price"), 60},
            {QStringLiteral("Test_Order"), QStringLiteral("Test_Order"), 76}};
}

// The columns a lab reached by Locate shows and a new lab does not.
const char *const kResultColumns[] = {"Results", "Analysis_Date", "Tech", "Units", "Limits"};

}  // namespace

// entry_ is built on the same modules as the window. The window registers itself as
// labNew_.Screen, and the lab module's labEditBegun drives the button defaults through
// LabEditBegun.
TForm_Lab1::TForm_Lab1(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust, TLabNew &labNew, QWidget *parent)
    : QWidget(parent, Qt::Window), lab_(lab), appl_(appl), cust_(cust), labNew_(labNew),
      entry_(lab, appl, cust, labNew)
{
    setObjectName(QStringLiteral("Form_Lab1"));
    setWindowTitle(kTitle);
    buildWindow();
    wire();
    connect(&lab_, &TDataModule_Lab1::labEditBegun, this, &TForm_Lab1::LabEditBegun);
    labNew_.Screen = this;
    resize(1040, 680);
}

TForm_Lab1::~TForm_Lab1()
{
    // The views reach the window no more while it goes: the lab module's
    // signals, and the grid's open editor, which is dropped, not handed over.
    disconnect(&lab_, nullptr, this, nullptr);
    dbgLabChem->setDataSource(nullptr);
    // Screen is cleared only while it still points here, so a newer window stays registered.
    if (labNew_.Screen == this) labNew_.Screen = nullptr;
    if (Form_Lab1.made() == this) Form_Lab1 = nullptr;
}

// ---- layout -----------------------------------------------------------------------------------

void TForm_Lab1::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    Panel1Top = named(new QFrame, "Panel1Top");
    Panel1Top->setFrameShape(QFrame::StyledPanel);
    auto *top = new QHBoxLayout(Panel1Top);
    Edit_LabLocate = edit("Edit_LabLocate", 16);
    top->addWidget(caption(QStringLiteral("Lab Loo&kup"), Edit_LabLocate));
    top->addWidget(Edit_LabLocate);
    BitBtn_Locate = named(new QPushButton(QStringLiteral("&Locate")), "BitBtn_Locate");
    top->addWidget(BitBtn_Locate);
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Find Lab"));
    top->addWidget(SpeedButton1);
    Label_workingDate = named(new QLabel, "Label_workingDate");
    top->addSpacing(12);
    top->addWidget(Label_workingDate);
    CheckBoxAutoNumber = check("CheckBoxAutoNumber", QStringLiteral("A&uto Number"));
    CheckBoxAutoNumber->setChecked(true);
    top->addWidget(CheckBoxAutoNumber);
    top->addStretch(1);
    // These list boxes and the label are never shown. They hold the settings lists
    // (fillSettingLists) and the numbering state (mirrorNumbering), parented to the top panel so
    // they are owned and can be found by name.
    ListBox_NewLabDefualts = named(new QListWidget, "ListBox_NewLabDefualts");
    ListBox_NewLabCopy = named(new QListWidget, "ListBox_NewLabCopy");
    ListBox_VerifyLabcomplete = named(new QListWidget, "ListBox_VerifyLabcomplete");
    ListBox_VerifyLabBeforePrint = named(new QListWidget, "ListBox_VerifyLabBeforePrint");
    ListBox_NextLab = named(new QListWidget, "ListBox_NextLab");
    Label_LastLab = named(new QLabel, "Label_LastLab");
    for (QWidget *hidden : std::initializer_list<QWidget *>{ListBox_NewLabDefualts, ListBox_NewLabCopy,
                                                            ListBox_VerifyLabcomplete, ListBox_VerifyLabBeforePrint,
                                                            ListBox_NextLab, Label_LastLab}) {
        hidden->setParent(Panel1Top);
        hidden->hide();
    }
    BitBtn_New = named(new QPushButton(QStringLiteral("&New")), "BitBtn_New");
    // The Save button starts as Close. Its text decides what BitBtn_SaveClick does.
    BitBtn_Save = named(new QPushButton(kClose), "BitBtn_Save");
    top->addWidget(BitBtn_New);
    top->addWidget(BitBtn_Save);
    root->addWidget(Panel1Top);

    ScrollBox1 = named(new QScrollArea, "ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setWidget(buildFields());
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    root->addWidget(ScrollBox1, 3);

    // buildFields makes the side buttons and buildBottom makes dbgLabChem. Both must exist before
    // the menus and handler wiring below use them.
    root->addWidget(buildBottom(), 2);

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    Edit1 = menuItem(PopupMenu1, "Edit1", QStringLiteral("Edit"));
    Information1 = menuItem(PopupMenu1, "Information1", QStringLiteral("&Information"));
    FindLab1 = menuItem(PopupMenu1, "FindLab1", QStringLiteral("Find Lab"));
    PopupMenu1->addSeparator();
    RouteCollection1 = menuItem(PopupMenu1, "RouteCollection1", QStringLiteral("Route Collection"));
    // A right click anywhere on the field area opens PopupMenu1 at the cursor.
    ScrollBox1->widget()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ScrollBox1->widget(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ScrollBox1->widget()->mapToGlobal(at)); });

    PopupChem = named(new QMenu(this), "PopupChem");
    CopyChem1 = menuItem(PopupChem, "CopyChem1", QStringLiteral("Copy Chem"));
    PasteOne1 = menuItem(PopupChem, "PasteOne1", QStringLiteral("Paste One"));
    PasteOneLine1 = menuItem(PopupChem, "PasteOneLine1", QStringLiteral(" Paste All -Down"));
    PasteAllLabID1 = menuItem(PopupChem, "PasteAllLabID1", QStringLiteral(" Paste All - LabID"));
    PasteAllMethod1 = menuItem(PopupChem, "PasteAllMethod1", QStringLiteral(" Paste All - Method"));
    PasteAllQualifier1 = menuItem(PopupChem, "PasteAllQualifier1", QStringLiteral(" Paste All - Qualifier"));
    GetDetectionLimits1 = menuItem(PopupChem, "GetDetectionLimits1", QStringLiteral("Get Detection Limits"));
    PrintWorksheet1 = menuItem(PopupChem, "PrintWorksheet1", QStringLiteral("Print Worksheet"));
    dbgLabChem->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgLabChem, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupChem->popup(dbgLabChem->viewport()->mapToGlobal(at)); });

    // Work of other windows: disabled until set.
    for (QPushButton *b : {BitBtn_Report, BitBtnFoot, btnPDF, Button2, bitbtn_Route}) {
        b->setEnabled(false);
        // A click looks up the handler under the button's object name, so setHandler with that
        // name both supplies and enables it.
        connect(b, &QPushButton::clicked, this, [this, b] { runHandler(b->objectName()); });
    }
    // The Find Lab speed button works the same way: it is disabled, and its click runs whatever
    // handler is stored under its name.
    SpeedButton1->setEnabled(false);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { runHandler(SpeedButton1->objectName()); });
    // Menu entries also run handlers by object name. Edit1 and the chemistry menu's own entries
    // are wired directly in wire().
    for (QAction *a : {Information1, FindLab1, RouteCollection1, PrintWorksheet1}) {
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, a] { runHandler(a->objectName()); });
    }
}

QWidget *TForm_Lab1::buildFields()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("ScrollBoxArea"));
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    EditLab = edit("EditLab", 16);
    EditCustomer_code = edit("EditCustomer_code", 14);
    SpeedButton_Customer = named(new QToolButton, "SpeedButton_Customer");
    SpeedButton_Customer->setText(QStringLiteral("..."));
    EditMonth = edit("EditMonth");
    EditDate_collected = edit("EditDate_collected", 12);
    EditTime_Collected = edit("EditTime_Collected", 10);
    EditCol_by = edit("EditCol_by");
    EditDate_received = edit("EditDate_received", 12);
    EditTime_received = edit("EditTime_received", 10);
    EditLocation = edit("EditLocation");
    EditLocation2 = edit("EditLocation2");
    edLocation = edit("edLocation");
    edLocation->setMaxLength(1019);
    EditPo = edit("EditPo", 18);
    EditComments = edit("EditComments");
    EditSourceID = edit("EditSourceID", 18);
    editSamplePoint = edit("editSamplePoint", 18);
    EditBottle = edit("EditBottle");
    dbmLabsNotes = named(new QPlainTextEdit, "dbmLabsNotes");
    dbmLabsNotes->setMaximumHeight(54);
    DBComboBoxTestType = combo("DBComboBoxTestType");
    DBComboBoxSample_Type = combo("DBComboBoxSample_Type");
    DBComboBoxDataBank = combo("DBComboBoxDataBank");
    DBComboBoxRecvd_by = combo("DBComboBoxRecvd_by");
    DBComboBoxEntered_by = combo("DBComboBoxEntered_by");
    DBComboboxCC_OSHD = combo("DBComboboxCC_OSHD");
    dbcSubmitted = check("dbcSubmitted", QStringLiteral("Prev Submitted"));
    DBTextName = dbText("DBTextName");
    DBTextAdd = dbText("DBTextAdd");
    DBTextCity = dbText("DBTextCity");
    DBTextSouceName = dbText("DBTextSouceName");

    auto *customer = new QHBoxLayout;
    customer->addWidget(EditCustomer_code);
    customer->addWidget(SpeedButton_Customer);
    auto *collected = new QHBoxLayout;
    collected->addWidget(EditDate_collected);
    collected->addWidget(EditTime_Collected);
    auto *received = new QHBoxLayout;
    received->addWidget(EditDate_received);
    received->addWidget(EditTime_received);
    // Boxes of a row start at the column's left edge, as the single boxes do.
    for (QHBoxLayout *row : {customer, collected, received}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addStretch(1);
    }

    // r counts grid rows and ends at the Lab Notes row. The side buttons span r+1 rows, the pages
    // span r rows, and the tab bar sits in row r.
    int r = 0;
    grid->addWidget(caption(QStringLiteral("Lab No"), EditLab), r, 0);
    grid->addWidget(EditLab, r, 1);
    grid->addWidget(caption(QStringLiteral("AnalysisT&ype"), DBComboBoxTestType), r, 2);
    grid->addWidget(DBComboBoxTestType, r, 3);
    grid->addWidget(DBTextName, r, 4, 1, 2);
    ++r;
    grid->addWidget(caption(QStringLiteral("Customer"), EditCustomer_code), r, 0);
    grid->addLayout(customer, r, 1);
    grid->addWidget(caption(QStringLiteral("SamType"), DBComboBoxSample_Type), r, 2);
    grid->addWidget(DBComboBoxSample_Type, r, 3);
    grid->addWidget(DBTextAdd, r, 4, 1, 2);
    ++r;
    grid->addWidget(caption(QStringLiteral("Month"), EditMonth), r, 0);
    grid->addWidget(EditMonth, r, 1);
    grid->addWidget(caption(QStringLiteral("Data Bank"), DBComboBoxDataBank), r, 2);
    grid->addWidget(DBComboBoxDataBank, r, 3);
    grid->addWidget(DBTextCity, r, 4, 1, 2);
    ++r;
    grid->addWidget(caption(QStringLiteral("Collected"), EditDate_collected), r, 0);
    grid->addLayout(collected, r, 1);
    grid->addWidget(caption(QStringLiteral("Col By"), EditCol_by), r, 2);
    grid->addWidget(EditCol_by, r, 3);
    grid->addWidget(caption(QStringLiteral("Source"), EditSourceID), r, 4);
    grid->addWidget(EditSourceID, r, 5);
    ++r;
    grid->addWidget(caption(QStringLiteral("Received"), EditDate_received), r, 0);
    grid->addLayout(received, r, 1);
    grid->addWidget(caption(QStringLiteral("Recvd By"), DBComboBoxRecvd_by), r, 2);
    grid->addWidget(DBComboBoxRecvd_by, r, 3);
    grid->addWidget(caption(QStringLiteral("Sample Point"), editSamplePoint), r, 4);
    grid->addWidget(editSamplePoint, r, 5);
    ++r;
    grid->addWidget(caption(QStringLiteral("Location"), EditLocation), r, 0);
    grid->addWidget(EditLocation, r, 1);
    grid->addWidget(caption(QStringLiteral("Entered By"), DBComboBoxEntered_by), r, 2);
    grid->addWidget(DBComboBoxEntered_by, r, 3);
    grid->addWidget(DBTextSouceName, r, 4, 1, 2);
    ++r;
    grid->addWidget(caption(QStringLiteral("Location 2"), EditLocation2), r, 0);
    grid->addWidget(EditLocation2, r, 1);
    grid->addWidget(caption(QStringLiteral("CC OSHD"), DBComboboxCC_OSHD), r, 2);
    grid->addWidget(DBComboboxCC_OSHD, r, 3);
    grid->addWidget(caption(QStringLiteral("Bottle"), EditBottle), r, 4);
    grid->addWidget(EditBottle, r, 5);
    ++r;
    grid->addWidget(caption(QStringLiteral("Location Entry"), edLocation), r, 0);
    grid->addWidget(edLocation, r, 1, 1, 3);
    grid->addWidget(dbcSubmitted, r, 4, 1, 2);
    ++r;
    grid->addWidget(caption(QStringLiteral("PO"), EditPo), r, 0);
    grid->addWidget(EditPo, r, 1);
    grid->addWidget(caption(QStringLiteral("Comments"), EditComments), r, 2);
    grid->addWidget(EditComments, r, 3, 1, 3);
    ++r;
    grid->addWidget(caption(QStringLiteral("Lab Notes"), dbmLabsNotes), r, 0, Qt::AlignTop);
    grid->addWidget(dbmLabsNotes, r, 1, 1, 3);

    auto *buttons = new QVBoxLayout;
    BitBtn_Report = named(new QPushButton(QStringLiteral("&Print")), "BitBtn_Report");
    BitBtnFoot = named(new QPushButton(QStringLiteral("&Footer")), "BitBtnFoot");
    btnPDF = named(new QPushButton(QStringLiteral("PDF")), "btnPDF");
    Button2 = named(new QPushButton(QStringLiteral("Button2")), "Button2");
    BitBtn_Set = named(new QPushButton(QStringLiteral("S&et")), "BitBtn_Set");
    bitbtn_Route = named(new QPushButton(QStringLiteral("&Routes")), "bitbtn_Route");
    // The Routes button is built and wired like the others but starts hidden.
    bitbtn_Route->hide();
    for (QPushButton *b : {BitBtn_Report, BitBtnFoot, btnPDF, Button2, BitBtn_Set, bitbtn_Route}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 6, r + 1, 1);

    TabControl1 = named(new QTabBar, "TabControl1");
    TabControl1->addTab(QStringLiteral("Analy&te"));
    TabControl1->addTab(QStringLiteral("&Narrative"));
    // The tab bar under the pages does not switch them. TabControl1Change uses it to show or hide
    // the case narrative.
    grid->addWidget(buildPages(), 0, 7, r, 1);
    grid->addWidget(TabControl1, r, 7, Qt::AlignBottom | Qt::AlignLeft);
    grid->setColumnMinimumWidth(2, 100);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 2);
    return area;
}

QWidget *TForm_Lab1::buildPages()
{
    PageControl1 = named(new QTabWidget, "PageControl1");
    TabSheetPayment = named(new QWidget, "TabSheetPayment");
    TabSheetResults = named(new QWidget, "TabSheetResults");
    PageControl1->addTab(TabSheetPayment, QStringLiteral("Pay&ment"));
    PageControl1->addTab(TabSheetResults, QStringLiteral("&Results"));

    auto *pay = new QFormLayout(TabSheetPayment);
    EditTotal_due = edit("EditTotal_due", 12);
    EditPaid = edit("EditPaid", 12);
    EditDate_Paid = edit("EditDate_Paid", 12);
    EditBalance = edit("EditBalance", 12);
    EditInvoice_no = edit("EditInvoice_no", 12);
    // The invoice number is shown from the lab row but cannot be typed.
    EditInvoice_no->setReadOnly(true);
    pay->addRow(caption(QStringLiteral("Total Due"), EditTotal_due), EditTotal_due);
    pay->addRow(caption(QStringLiteral("Paid"), EditPaid), EditPaid);
    pay->addRow(caption(QStringLiteral("Date Paid"), EditDate_Paid), EditDate_Paid);
    pay->addRow(caption(QStringLiteral("Balance"), EditBalance), EditBalance);
    pay->addRow(caption(QStringLiteral("Invoice No"), EditInvoice_no), EditInvoice_no);

    auto *res = new QFormLayout(TabSheetResults);
    EditDate_analysis = edit("EditDate_analysis", 12);
    EditTime_analysis = edit("EditTime_analysis", 10);
    EditReport_nox = edit("EditReport_nox", 4);
    EditDate_reported = edit("EditDate_reported", 12);
    EditReported_by = edit("EditReported_by", 10);
    EditBilling_type = edit("EditBilling_type", 8);
    DBComboBoxTech2 = combo("DBComboBoxTech2");
    res->addRow(caption(QStringLiteral("Analysis Date"), EditDate_analysis), EditDate_analysis);
    res->addRow(caption(QStringLiteral("Analysis Time"), EditTime_analysis), EditTime_analysis);
    res->addRow(caption(QStringLiteral("Report No"), EditReport_nox), EditReport_nox);
    res->addRow(caption(QStringLiteral("Date Reported"), EditDate_reported), EditDate_reported);
    res->addRow(caption(QStringLiteral("Reported By"), EditReported_by), EditReported_by);
    res->addRow(caption(QStringLiteral("Billing Type"), EditBilling_type), EditBilling_type);
    res->addRow(caption(QStringLiteral("Tech"), DBComboBoxTech2), DBComboBoxTech2);
    PageControl1->setMinimumWidth(230);
    return PageControl1;
}

QWidget *TForm_Lab1::buildBottom()
{
    PanelBottom = named(new QWidget, "PanelBottom");
    auto *box = new QHBoxLayout(PanelBottom);
    box->setContentsMargins(0, 0, 0, 0);

    dbgLabChem = named(new data::DbGrid, "dbgLabChem");
    // The grid selects single cells, so moving between cells changes the current column, and
    // wire() hooks that to dbgLabChemColExit.
    dbgLabChem->setSelectionBehavior(QAbstractItemView::SelectItems);
    dbgLabChem->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgLabChem->verticalHeader()->hide();
    dbgLabChem->verticalHeader()->setDefaultSectionSize(20);
    dbgLabChem->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    box->addWidget(dbgLabChem, 1);

    GroupBox_Micro = named(new QGroupBox(QStringLiteral("MicroBiological")), "GroupBox_Micro");
    auto *micro = new QGridLayout(GroupBox_Micro);
    DBComboBoxType_Of_Sample = combo("DBComboBoxType_Of_Sample");
    DBComboBoxTest = combo("DBComboBoxTest");
    DBComboBoxMethod = combo("DBComboBoxMethod");
    DBComboBoxTC = combo("DBComboBoxTC");
    DBComboBoxFecal = combo("DBComboBoxFecal");
    DBComboBoxEcoli = combo("DBComboBoxEcoli");
    EditResidual_CL2 = edit("EditResidual_CL2", 10);
    EditDate_Start = edit("EditDate_Start", 12);
    EditTime_Start = edit("EditTime_Start", 10);
    DBComboBoxTech = combo("DBComboBoxTech");
    EditPrev_Lab = edit("EditPrev_Lab", 16);
    EditPrev_date = edit("EditPrev_date", 12);
    int r = 0;
    // Each call puts a caption in column 2*column and its box in the next column, so column 0 is
    // the left pair and column 1 the right. r is captured by reference, so ++r moves both pairs
    // down.
    const auto row = [&](const QString &text, QWidget *w, int column) {
        micro->addWidget(caption(text, w), r, column * 2);
        micro->addWidget(w, r, column * 2 + 1);
    };
    row(QStringLiteral("Type of Sample"), DBComboBoxType_Of_Sample, 0);
    row(QStringLiteral("Total Coliform"), DBComboBoxTC, 1);
    ++r;
    row(QStringLiteral("Analyte"), DBComboBoxTest, 0);
    row(QStringLiteral("Fecal"), DBComboBoxFecal, 1);
    ++r;
    row(QStringLiteral("Method"), DBComboBoxMethod, 0);
    row(QStringLiteral("E. Coli"), DBComboBoxEcoli, 1);
    ++r;
    row(QStringLiteral("Residual CL2"), EditResidual_CL2, 0);
    row(QStringLiteral("Analyst"), DBComboBoxTech, 1);
    ++r;
    row(QStringLiteral("Start Date"), EditDate_Start, 0);
    row(QStringLiteral("Start Time"), EditTime_Start, 1);
    ++r;
    row(QStringLiteral("Previous Lab"), EditPrev_Lab, 0);
    row(QStringLiteral("Previous Date"), EditPrev_date, 1);
    ++r;
    PanelNitrate = named(new QFrame, "PanelNitrate");
    PanelNitrate->setFrameShape(QFrame::StyledPanel);
    auto *nitrate = new QHBoxLayout(PanelNitrate);
    nitrate->setContentsMargins(4, 2, 4, 2);
    EditNitrate = edit("EditNitrate", 10);
    EditNitrateDate_Start = edit("EditNitrateDate_Start", 12);
    EditNitrateTimeStart = edit("EditNitrateTimeStart", 10);
    DBComboBoxNitrateTech = combo("DBComboBoxNitrateTech");
    nitrate->addWidget(caption(QStringLiteral("Nitrate"), EditNitrate));
    nitrate->addWidget(EditNitrate);
    nitrate->addWidget(caption(QStringLiteral("Start"), EditNitrateDate_Start));
    nitrate->addWidget(EditNitrateDate_Start);
    nitrate->addWidget(EditNitrateTimeStart);
    nitrate->addWidget(caption(QStringLiteral("Analyst"), DBComboBoxNitrateTech));
    nitrate->addWidget(DBComboBoxNitrateTech);
    // The nitrate panel spans all four columns below the six rows of pairs.
    micro->addWidget(PanelNitrate, r, 0, 1, 4);
    box->addWidget(GroupBox_Micro, 3);

    GroupBox_NELAC = named(new QGroupBox(QStringLiteral("NELAC Standards")), "GroupBox_NELAC");
    auto *nelac = new QGridLayout(GroupBox_NELAC);
    DBcbProperContainer = check("DBcbProperContainer", QStringLiteral("Proper Container"));
    DBcbEvidenceOfCooling = check("DBcbEvidenceOfCooling", QStringLiteral("Evidence Of Cooling"));
    DBcbProperTemp = check("DBcbProperTemp", QStringLiteral("Proper Temp"));
    EditTemp = edit("EditTemp", 8);
    DBcbOldSample = check("DBcbOldSample", QStringLiteral("Old Sample"));
    DBcbLeak = check("DBcbLeak", QStringLiteral("Leak"));
    DBcbHeavyGrowth = check("DBcbHeavyGrowth", QStringLiteral("Heavy Growth"));
    DBcbFailedNelac = check("DBcbFailedNelac", QStringLiteral("Failed NELAC"));
    DBmOther = named(new QPlainTextEdit, "DBmOther");
    DBmOther->setMaximumHeight(50);
    nelac->addWidget(DBcbProperContainer, 0, 0);
    nelac->addWidget(DBcbEvidenceOfCooling, 1, 0);
    nelac->addWidget(DBcbProperTemp, 2, 0);
    auto *temp = new QHBoxLayout;
    temp->addWidget(caption(QStringLiteral("Temp"), EditTemp));
    temp->addWidget(EditTemp);
    nelac->addLayout(temp, 3, 0);
    nelac->addWidget(DBcbOldSample, 0, 1);
    nelac->addWidget(DBcbLeak, 1, 1);
    nelac->addWidget(DBcbHeavyGrowth, 2, 1);
    nelac->addWidget(DBcbFailedNelac, 3, 1);
    nelac->addWidget(caption(QStringLiteral("Other"), DBmOther), 4, 0, 1, 2);
    nelac->addWidget(DBmOther, 5, 0, 1, 2);
    box->addWidget(GroupBox_NELAC, 2);

    EditCaseNarrative = named(new QPlainTextEdit, "EditCaseNarrative");
    box->addWidget(EditCaseNarrative, 1);
    // The narrative box shares the bottom row but stays hidden until the Narrative tab is chosen.
    EditCaseNarrative->hide();
    return PanelBottom;
}

// ---- bindings and handlers ----------------------------------------------------------------------

void TForm_Lab1::wire()
{
    // The binder writes each box to the Labs field of the same name in the current row of
    // DataSource_Lab. A name that is not a column of that view binds nothing useful.
    labBinder_ = new data::FieldBinder(lab_.DataSource_Lab, this);
    const std::pair<QWidget *, const char *> labFields[] = {
        {EditLab, "LabNo"},
        {EditCustomer_code, "Customer_code"},
        {EditMonth, "Month"},
        {EditDate_collected, "Date_collected"},
        {EditTime_Collected, "Time_Collected"},
        {EditCol_by, "Col_by"},
        {EditDate_received, "Date_received"},
        {EditTime_received, "Time_received"},
        {EditLocation, "Location"},
        {EditLocation2, "Location2"},
        {EditPo, "Po"},
        {EditComments, "Comments"},
        {EditSourceID, "SourceID"},
        {editSamplePoint, "SamplePoint"},
        {EditBottle, "Bottle"},
        {dbmLabsNotes, "LabsNotes"},
        {DBComboBoxTestType, "TestType"},
        {DBComboBoxSample_Type, "Sample_Type"},
        {DBComboBoxDataBank, "DataBank"},
        {DBComboBoxRecvd_by, "Recvd_by"},
        {DBComboBoxEntered_by, "Entered_by"},
        {DBComboboxCC_OSHD, "Cc_oshd"},
        {dbcSubmitted, "Submitted"},
        {EditTotal_due, "Total_due"},
        {EditPaid, "Paid"},
        {EditDate_Paid, "Date_Paid"},
        {EditBalance, "Balance"},
        {EditInvoice_no, "Invoice_no"},
        {EditDate_analysis, "Date_analysis"},
        {EditTime_analysis, "Time_analysis"},
        {EditReport_nox, "Report_nox"},
        {EditDate_reported, "Date_reported"},
        {EditReported_by, "Reported_by"},
        {EditBilling_type, "Billing_type"},
        {DBComboBoxTech2, "Tech"},
        {EditCaseNarrative, "CaseNarrative"},
    };
    for (const auto &[w, field] : labFields) labBinder_->bind(w, QString::fromLatin1(field));

    // The microbiology and NELAC boxes are bound the same way to the LabsH2o row.
    h2oBinder_ = new data::FieldBinder(lab_.DataSource_H2o, this);
    const std::pair<QWidget *, const char *> h2oFields[] = {
        {DBComboBoxType_Of_Sample, "Type_of_sample"},
        {DBComboBoxTest, "Test"},
        {DBComboBoxMethod, "Method"},
        {DBComboBoxTC, "TC_Abs_Prs"},
        {DBComboBoxFecal, "Fecal_Abs_Prs"},
        {DBComboBoxEcoli, "Ecoli_Abs_Prs"},
        {EditResidual_CL2, "Residual_CL2"},
        {EditDate_Start, "Date_Start"},
        {EditTime_Start, "Time_Start"},
        {DBComboBoxTech, "Tech"},
        {EditPrev_Lab, "Prev_Lab"},
        {EditPrev_date, "Prev_date"},
        {EditNitrate, "Nitrate"},
        {EditNitrateDate_Start, "Nitrate_Date_Start"},
        {EditNitrateTimeStart, "Nitrate_Time_Start"},
        {DBComboBoxNitrateTech, "Nitrate_Tech"},
        {DBcbProperContainer, "ProperContainer"},
        {DBcbEvidenceOfCooling, "EvidenceOfCooling"},
        {DBcbProperTemp, "PropertTemp"},
        {EditTemp, "Temp"},
        {DBcbOldSample, "OldSample"},
        {DBcbLeak, "Leak"},
        {DBcbHeavyGrowth, "HeavyGrowth"},
        {DBcbFailedNelac, "FailedNelac"},
        {DBmOther, "Other"},
    };
    for (const auto &[w, field] : h2oFields) h2oBinder_->bind(w, QString::fromLatin1(field));

    dbgLabChem->setDataSource(lab_.DataSource_LabChem);
    // The grid's columns come from chemColumns. applyChemColumns later re-applies them with the
    // stored widths in CWChem.
    dbgLabChem->columns().set(chemColumns());
    // The test codes of the catalogue, typed or chosen.
    dbgLabChem->setPickList(QStringLiteral("Test_code"), QStringLiteral("TestLookup"));
    connect(dbgLabChem, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgLabChem, column, width, CWChem);
    });
    // Moving the current cell to another column calls dbgLabChemColExit. The first selection has
    // no valid previous index and is skipped.
    connect(dbgLabChem->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                if (previous.isValid()) dbgLabChemColExit();
            });

    connect(BitBtn_Locate, &QPushButton::clicked, this, &TForm_Lab1::BitBtn_LocateClick);
    connect(BitBtn_New, &QPushButton::clicked, this, &TForm_Lab1::BitBtn_NewClick);
    connect(BitBtn_Save, &QPushButton::clicked, this, &TForm_Lab1::BitBtn_SaveClick);
    connect(BitBtn_Set, &QPushButton::clicked, this, &TForm_Lab1::BitBtn_SetClick);
    connect(Edit_LabLocate, &QLineEdit::textEdited, this, &TForm_Lab1::Edit_LabLocateChange);
    // Enter in the lookup box locates only while Locate is the default button, which typing in
    // that box sets.
    connect(Edit_LabLocate, &QLineEdit::returnPressed, this, [this] {
        if (DefaultButton == BitBtn_Locate) BitBtn_LocateClick();
    });
    // The numbering handles the click first, and then the working date label is shown again from
    // WorkingDate.
    connect(CheckBoxAutoNumber, &QCheckBox::clicked, this, [this](bool checked) {
        guarded([&] { labNew_.Numbering.CheckBoxAutoNumberClick(checked); });
        Label_workingDate->setText(WorkingDate.toString(QStringLiteral("MM/dd/yyyy")));
    });
    connect(SpeedButton_Customer, &QToolButton::clicked, this, &TForm_Lab1::SpeedButton_CustomerClick);
    connect(Edit1, &QAction::triggered, this, &TForm_Lab1::Edit1Click);
    // textEdited fires only for user typing, not for the binder's setText, so
    // EditCustomer_codeExit acts only after the code was actually typed.
    connect(EditCustomer_code, &QLineEdit::textEdited, this, [this] { customerModified_ = true; });
    // The "typed" property marks user typing in the lab number box. EditLabExit reads it and
    // clears it.
    connect(EditLab, &QLineEdit::textEdited, this, [this] { EditLab->setProperty("typed", true); });
    for (QLineEdit *t : {EditTime_Collected, EditTime_received, EditTime_analysis, EditTime_Start, EditNitrateTimeStart})
        connect(t, &QLineEdit::textEdited, this, [this, t] { EditTime_Change(t); });
    for (QLineEdit *d : {EditDate_collected, EditDate_received, EditDate_Paid, EditDate_analysis, EditDate_reported,
                         EditDate_Start, EditPrev_date, EditNitrateDate_Start})
        connect(d, &QLineEdit::textEdited, this, [this, d] { EditDate_Change(d); });
    connect(EditResidual_CL2, &QLineEdit::textEdited, this, &TForm_Lab1::EditResidual_CL2Change);
    // currentTextChanged also fires when the binder fills the box, so the Prev_Lab colour follows
    // the shown value as well as the typed one.
    connect(DBComboBoxType_Of_Sample, &QComboBox::currentTextChanged, this,
            &TForm_Lab1::DBComboBoxType_Of_SampleChange);
    // The test type change runs both when an item is chosen and when text is typed in the combo's
    // line edit.
    connect(DBComboBoxTestType, &QComboBox::textActivated, this, [this] { DBComboBoxTestTypeChange(); });
    connect(DBComboBoxTestType->lineEdit(), &QLineEdit::textEdited, this, [this] { DBComboBoxTestTypeChange(); });
    connect(DBComboBoxSample_Type, &QComboBox::textActivated, this,
            [this] { guarded([this] { labNew_.DBComboBoxSample_TypeChange(); }); });
    connect(DBComboBoxType_Of_Sample, &QComboBox::textActivated, this, [this] {
        // The chosen type of sample is written to the LabsH2o row first, so ComboBoxExit reads the
        // new value from the field.
        h2oBinder_->updateRecord();
        guarded([this] { labNew_.ComboBoxExit(QStringLiteral("Type_of_sample")); });
    });
    connect(TabControl1, &QTabBar::currentChanged, this, &TForm_Lab1::TabControl1Change);
    connect(CopyChem1, &QAction::triggered, this, &TForm_Lab1::CopyChem1Click);
    connect(PasteOne1, &QAction::triggered, this, &TForm_Lab1::PasteOne1Click);
    connect(PasteOneLine1, &QAction::triggered, this, [this] { PasteAll(TLabResults::Paste::Results); });
    connect(PasteAllLabID1, &QAction::triggered, this, [this] { PasteAll(TLabResults::Paste::LabID); });
    connect(PasteAllMethod1, &QAction::triggered, this, [this] { PasteAll(TLabResults::Paste::Method); });
    connect(PasteAllQualifier1, &QAction::triggered, this, [this] { PasteAll(TLabResults::Paste::Qualifier); });
    connect(GetDetectionLimits1, &QAction::triggered, this, &TForm_Lab1::GetDetectionLimits1Click);

    // Leaving a box: its typed text is the field's first (the binders), then the handler.
    for (QWidget *w : std::initializer_list<QWidget *>{EditLab, EditCustomer_code, EditDate_Start, EditNitrateDate_Start,
                                                       EditPo, EditSourceID, editSamplePoint, EditResidual_CL2,
                                                       EditNitrate, DBcbFailedNelac, edLocation})
        w->installEventFilter(this);

    // The name, address, city and source labels are refilled on any data, row, dataset or state
    // change of the customer address and source sources.
    const auto customerTexts = [this] { showCustomerTexts(); };
    for (data::DataSource *s : {cust_.DataSource_Address, cust_.DataSource_Source}) {
        connect(s, &data::DataSource::dataChanged, this, customerTexts);
        connect(s, &data::DataSource::currentChanged, this, customerTexts);
        connect(s, &data::DataSource::datasetChanged, this, customerTexts);
        connect(s, &data::DataSource::stateChanged, this, customerTexts);
    }
}

void TForm_Lab1::LabEditBegun(bool unsaved)
{
    // The caption turns to Save only when the dataset holds unsaved changes. Save becomes the
    // default button in every case.
    if (unsaved) BitBtn_Save->setText(QStringLiteral("&Save"));
    BitBtn_Locate->setDefault(false);
    BitBtn_New->setDefault(false);
    BitBtn_Save->setDefault(true);
}

void TForm_Lab1::setHandler(const QString &objectName, std::function<void()> handler)
{
    // An empty function is stored too, and it disables the control. The name is searched among
    // both child widgets and child actions.
    const bool on = bool(handler);
    handlers_.insert(objectName, std::move(handler));
    if (auto *w = findChild<QWidget *>(objectName)) w->setEnabled(on);
    if (auto *a = findChild<QAction *>(objectName)) a->setEnabled(on);
}

void TForm_Lab1::runHandler(const QString &name)
{
    const auto it = handlers_.constFind(name);
    // An unknown name or an empty handler does nothing. A handler that throws is reported through
    // guarded.
    if (it != handlers_.cend() && *it) guarded(*it);
}

void TForm_Lab1::watchExit(QWidget *mainWindow)
{
    // Only one main window is watched at a time. The previous one loses the filter first.
    if (exitWindow_) exitWindow_->removeEventFilter(this);
    exitWindow_ = mainWindow;
    if (mainWindow) mainWindow->installEventFilter(this);
}

bool TForm_Lab1::eventFilter(QObject *watched, QEvent *event)
{
    // When the watched main window closes, a hidden lab window only posts its changes and a
    // visible one must close itself (closeEvent posts). A refused post ignores the close and
    // consumes the event, so the main window stays open.
    if (watched == exitWindow_ && event->type() == QEvent::Close) {
        if (!isVisible()) {
            if (!guarded([this] { lab_.LabPostChanges(); })) {
                event->ignore();
                return true;
            }
        } else if (!close()) {
            event->ignore();
            return true;
        }
        // Returning false lets the main window's close go on normally.
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing focus to a popup or to another window is not leaving the box. Opening a combo's
        // list or a menu, or switching programs, writes nothing and runs no handler.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // Both binders write their typed text before any handler runs, so the handler reads
            // the new values from the fields.
            labBinder_->updateRecord();
            h2oBinder_->updateRecord();
            if (watched == EditLab) EditLabExit();
            else if (watched == EditCustomer_code) EditCustomer_codeExit();
            else if (watched == EditDate_Start || watched == EditNitrateDate_Start) EditDate_StartExit();
            else if (watched == EditPo) EditPoExit();
            else if (watched == EditResidual_CL2) EditResidual_CL2Exit();
            else if (watched == EditNitrate) EditNitrateExit();
            else if (watched == DBcbFailedNelac) DBcbFailedNelacExit();
            else if (watched == edLocation) edLocationExit();
        }
    } else if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Entering Source or Sample Point by keyboard or mouse, not by popup or window change, may
        // open the source lookup.
        if ((watched == EditSourceID || watched == editSamplePoint) && reason != Qt::PopupFocusReason
            && reason != Qt::ActiveWindowFocusReason)
            EditSourceIDEnter();
    } else if (event->type() == QEvent::MouseButtonDblClick && (watched == EditSourceID || watched == editSamplePoint)) {
        EditSourceIDDblClick();
        // The double click is consumed, so the box does not also handle it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- first show ---------------------------------------------------------------------------------------

void TForm_Lab1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows that the program asks for run FormShow, not restores from the window system.
    if (!event->spontaneous()) FormShow();
}

void TForm_Lab1::FormShow()
{
    // Cleared at every show.
    labFromRouteCollection = false;
    // Once setup has finished and cleared readIniOnce_, later shows only refresh the settings. If
    // the setup throws, readIniOnce_ stays set and the next show tries the full setup again.
    if (!readIniOnce_) {
        guarded([this] { RefreshSettings(); });
        return;
    }
    guarded([this] {
        DefaultButton = BitBtn_New;
        FormObjectList.clear();
        // Upper-cased object names of every named child, rebuilt at each full setup.
        for (const QObject *o : findChildren<QObject *>())
            if (!o->objectName().isEmpty()) FormObjectList << o->objectName().toUpper();

        readComboLists();
        entry_.ReadSettings();
        fillSettingLists();

        // The window starts blank: sources disabled, boxes unbound and grid and microbiology boxes
        // hidden until a lab is shown.
        ResetLabScreen(QStringLiteral("Blank"), QString());
        ktuCheckActive(*lab_.Query_TestsLookup);
        if (isVisible()) Edit_LabLocate->setFocus();
        dbgLabChem->hide();
        GroupBox_Micro->hide();
        GroupBox_NELAC->hide();
        readIniOnce_ = false;
    });
}

void TForm_Lab1::readComboLists()
{
    // Taken before the read: a list the read makes is read once more.
    const quint64 generation = appl_.SettingsGeneration();
    for (const QString &line : appl_.ApplVarGetList(QStringLiteral("ComboBoxFields"))) {
        const QString n = line.trimmed();
        if (n.isEmpty()) continue;
        // Each ComboBoxFields line n fills the combo named "DbComboBox" plus n, matched ignoring
        // case. A line "Tech" fills DBComboBoxTech and also DBComboBoxNitrateTech.
        const QString wanted = QStringLiteral("DbComboBox") + n;
        for (QComboBox *c : findChildren<QComboBox *>())
            if (c->objectName().compare(wanted, Qt::CaseInsensitive) == 0) ApplVarGetCombo(appl_, n, *c);
        if (n.compare(QLatin1String("Tech"), Qt::CaseInsensitive) == 0) ApplVarGetCombo(appl_, n, *DBComboBoxNitrateTech);
    }
    // The results page's analyst takes the analyst box's items; its shown text stays.
    const QSignalBlocker quiet(DBComboBoxTech2);
    // The text shown before the refill is put back afterwards. Editable combos keep it as their
    // edit text, and others select its item, or none if it is absent.
    const QString shown = DBComboBoxTech2->currentText();
    DBComboBoxTech2->clear();
    for (int i = 0; i < DBComboBoxTech->count(); ++i) DBComboBoxTech2->addItem(DBComboBoxTech->itemText(i));
    if (DBComboBoxTech2->isEditable()) DBComboBoxTech2->setEditText(shown);
    else DBComboBoxTech2->setCurrentIndex(DBComboBoxTech2->findText(shown));
    // The generation is recorded only after the whole read succeeds. A throw leaves combosAt_ as
    // it was, so the next check reads again.
    combosAt_ = generation;
}

void TForm_Lab1::fillSettingLists()
{
    // Each hidden list box is cleared and refilled from the lists held by labNew_ and
    // entry_.Results.
    const auto fill = [](QListWidget *box, const QStringList &lines) {
        box->clear();
        box->addItems(lines);
    };
    fill(ListBox_NewLabDefualts, labNew_.ListBox_NewLabDefualts);
    fill(ListBox_NewLabCopy, labNew_.ListBox_NewLabCopy);
    fill(ListBox_VerifyLabcomplete, labNew_.ListBox_VerifyLabcomplete);
    fill(ListBox_VerifyLabBeforePrint, entry_.Results.ListBox_VerifyLabBeforePrint);
}

void TForm_Lab1::RefreshSettings()
{
    if (readIniOnce_) return;  // the first show reads them
    // The combo lists are read again only when no read has been recorded or the settings
    // generation has moved since.
    if (!combosAt_ || *combosAt_ != appl_.SettingsGeneration()) readComboLists();
    entry_.RefreshSettings();
    fillSettingLists();
}

void TForm_Lab1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from the settings window or another program: the pick lists as stored now.
    // A failure here shows nothing (a message would take the activation away
    // and bring it back); the next action that reads the settings reports it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !readIniOnce_) {
        // The same generation check as RefreshSettings, run each time this window becomes the
        // active one after the first show.
        try {
            if (!combosAt_ || *combosAt_ != appl_.SettingsGeneration()) readComboLists();
        } catch (const data::DbError &) {
        }
    }
}

void TForm_Lab1::OpenLab(const QString &labNo)
{
    // The show setup runs first while LabPrefixPattern is empty. The number then goes through the
    // lookup box, so Locate completes and checks it as if it had been typed.
    if (LabPrefixPattern.isEmpty()) FormShow();
    Edit_LabLocate->setText(labNo);
    BitBtn_LocateClick();
    show();
    raise();
    activateWindow();
}

bool TForm_Lab1::OpenLabModal(const QString &labNo)
{
    // A window that is already visible cannot be made modal, so the call is refused with an error
    // message and returns false.
    if (isVisible()) {
        ui::seam().message(QStringLiteral("Cannot make a visible window modal"), ui::Seam::Icon::Error);
        return false;
    }
    {
        // The busy cursor covers only the setup and the locate, not the modal run.
        ui::BusyCursor busy;
        if (LabPrefixPattern.isEmpty()) FormShow();
        Edit_LabLocate->setText(labNo);
        BitBtn_LocateClick();
    }
    return ui::seam().execModalWindow(*this);
}

// ---- showing a lab -----------------------------------------------------------------------------------

void TForm_Lab1::applyChemColumns()
{
    // Re-applies chemColumns with the widths stored in CWChem, only when the dmXUtilDG module
    // exists.
    if (dmXUtilDG) guarded([this] { dmXUtilDG->ReShowDG(*dbgLabChem, CWChem, chemColumns()); });
}

void TForm_Lab1::ShowLab(const QString &labNo, const QString &)
{
    // Typed text is written first, and then any row still being written is posted: LabsH2o, then
    // LabsChem, then Labs. A refused post throws out of ShowLab before the new lab is read.
    labBinder_->updateRecord();
    h2oBinder_->updateRecord();
    for (data::Dataset *ds : {static_cast<data::Dataset *>(lab_.Query_LabsH2o),
                              static_cast<data::Dataset *>(lab_.Query_LabChem), static_cast<data::Dataset *>(lab_.Query_Lab)})
        if (ds->inWriteState()) ds->post();
    applyChemColumns();
    dbgLabChem->hide();
    GroupBox_Micro->hide();
    GroupBox_NELAC->hide();
    // Read afresh in place: the views keep their fields, the grid its layout.
    const bool followed = labBinder_->dataSource() == lab_.DataSource_Lab && lab_.DataSource_Lab->enabled()
                          && lab_.DataSource_Lab->dataset() == lab_.Query_Lab;
    lab_.Query_Lab->setParam(TDataModule_Lab1::ParamLab, labNo);
    lab_.Query_Lab->requery();
    // For a found lab the customer is synced, the screen is shown for its test type, and auto edit
    // is turned off when the lab has been reported. A missing number gets a message, and the grid
    // and boxes stay hidden.
    if (!lab_.Query_Lab->isEmpty()) {
        labNew_.LabSyncCustomer((*lab_.Query_Lab)[QStringLiteral("Customer_code")].asString());
        resetLabScreen(QStringLiteral("Show"), QString(), followed);
        entry_.SetAutoEdit(!entry_.LabReported());
    } else {
        ui::seam().message(QStringLiteral("Invalid Lab Number ") + labNo);
    }
    // EditPrev_Lab turns red only when the microbiology box is shown and its type of sample is
    // "Repeat".
    PrevLabColor(GroupBox_Micro->isVisibleTo(this) && DBComboBoxType_Of_Sample->currentText() == QLatin1String("Repeat"));
    labNew_.PostLabNarr();
    // The caption is Save only when the lab row is being written and holds changes. Otherwise it
    // is Close.
    setSaveCaption(lab_.Query_Lab->inWriteState() && lab_.Query_Lab->modified() ? kSave : kClose);
    showLockState();
}

void TForm_Lab1::showLockState()
{
    const data::Dataset &lab = *lab_.Query_Lab;
    // Locked means the lab source is enabled without auto edit and a stored row is shown that is
    // not being written. Edit1Click unlocks it.
    const bool locked = lab_.DataSource_Lab->enabled() && !lab_.DataSource_Lab->autoEdit() && lab.active()
                        && !lab.isEmpty() && !lab.inWriteState();
    setWindowTitle(locked ? kLockedTitle : kTitle);
}

void TForm_Lab1::LocateDisplay(const QString &labNo)
{
    showLocated(labNo, true);
}

// labSource decides whether the source lookup is narrowed to the lab's own SourceID. LocateDisplay
// passes true, and BitBtn_LocateClick passes false and then syncs all of the customer's sources.
void TForm_Lab1::showLocated(const QString &labNo, bool labSource)
{
    ShowLab(labNo, QString());
    // When CheckAnalyteCount returns true, the grid is repainted.
    if (entry_.CheckAnalyteCount(labNo)) RefreshChemGrid();
    const QString customer = hasRow(*lab_.Query_Lab) ? (*lab_.Query_Lab)[QStringLiteral("Customer_code")].asString()
                                                     : QString();
    cust_.ReSync_Address(customer);  // showing the lab put the addresses on its customer
    showAddresses();
    if (labSource && hasRow(*lab_.Query_Lab))
        cust_.Sync_SourceID(customer, (*lab_.Query_Lab)[QStringLiteral("SourceID")].asString());
    showCustomerTexts();
}

void TForm_Lab1::showAddresses()
{
    // Set again only when another window put its own there: a new dataset resets every control on the source.
    if (cust_.DataSource_Address->dataset() != cust_.Query_Address) cust_.DataSource_Address->setDataset(cust_.Query_Address);
    // The source is enabled again even when its dataset was already the window's own.
    cust_.DataSource_Address->setEnabled(true);
}

void TForm_Lab1::BitBtn_LocateClick()
{
    guarded([this] {
        // One look for other desks' changes serves every view the Locate reads.
        std::optional<data::ChangeNotices::PollOnce> onePoll;
        // Without a connection there is no shared poll, and each view reads on its own.
        if (data::Db *db = lab_.connection()) onePoll.emplace(*db);
        RefreshSettings();
        // Stray rows are deleted before the number is checked or the lab is read.
        entry_.DeleteStrayRows();
        // The typed number is completed by the numbering and written back into the box, so the box
        // shows the number that will be read.
        const QString completed = labNew_.Numbering.VerifyLabLookup(Edit_LabLocate->text());
        Edit_LabLocate->setText(completed);
        mirrorNumbering();
        if (labNew_.Numbering.LookupReported) return;  // said once; no lookup of a number known to be wrong
        // The customer's sources are all shown below: not narrowed to the lab's first.
        showLocated(completed, false);
        const QString customer = hasRow(*lab_.Query_Lab)
                                     ? (*lab_.Query_Lab)[QStringLiteral("Customer_code")].asString()
                                     : QString();
        cust_.ReSync_Address(customer);  // read a moment ago by showLocated
        showAddresses();
        cust_.ReSync_AllSources(customer);
        // The copy buffer for chemistry results is closed once a lab has been located.
        entry_.Results.CloseCopyBuffer();
        if (isVisible()) EditPo->setFocus();
    });
}

void TForm_Lab1::ResetLabScreen(const QString &mode, const QString &testType)
{
    // The public form always rebinds the lab box binder in Show mode.
    resetLabScreen(mode, testType, false);
}

void TForm_Lab1::resetLabScreen(const QString &mode, const QString &testType, bool labShownAsRead)
{
    Label_workingDate->setText(WorkingDate.toString(QStringLiteral("MM/dd/yyyy")));
    QString t = testType;
    const bool emptyOnEntry = t.isEmpty();
    // With no type given, the type is taken upper-cased from the shown lab row. Without a row it
    // stays empty, and neither the grid nor the microbiology part is shown.
    if (emptyOnEntry && hasRow(*lab_.Query_Lab)) t = (*lab_.Query_Lab)[QStringLiteral("TestType")].asString().toUpper();
    if (mode.compare(QLatin1String("Show"), Qt::CaseInsensitive) == 0) {
        lab_.DataSource_Lab->setEnabled(true);
        if (!labShownAsRead) labBinder_->setDataSource(lab_.DataSource_Lab);
        cust_.DataSource_Address->setEnabled(true);
        if (emptyOnEntry) {
            dbgLabChem->hide();
            GroupBox_Micro->hide();
            GroupBox_NELAC->hide();
        }
        // "M" shows the microbiology box bound to LabsH2o and turns off the chemistry source. "C"
        // shows the grid and turns off the LabsH2o source. Any other type changes neither part.
        if (t == QLatin1String("M")) {
            lab_.DataSource_LabChem->setEnabled(false);
            dbgLabChem->hide();
            lab_.DataSource_H2o->setEnabled(true);
            GroupBox_Micro->show();
            ktuCheckActive(*lab_.Query_LabsH2o);
            h2oBinder_->setDataSource(lab_.DataSource_H2o);
            const data::Dataset &h2o = *lab_.Query_LabsH2o;
            // The NELAC box is shown only when the LabsH2o row has a value in ProperContainer. A
            // null value hides it.
            GroupBox_NELAC->setVisible(hasRow(h2o) && !h2o[QStringLiteral("ProperContainer")].isNull());
        } else if (t == QLatin1String("C")) {
            ktuCheckActive(*lab_.Query_LabChem);
            lab_.DataSource_LabChem->setEnabled(true);
            dbgLabChem->show();
            lab_.DataSource_H2o->setEnabled(false);
            GroupBox_Micro->hide();
            GroupBox_NELAC->hide();
            // The result columns are shown only when the lookup box has text, as it does after
            // Locate. NewStarted clears the box, so a new lab is shown without them.
            const bool located = !Edit_LabLocate->text().isEmpty();
            for (const char *title : kResultColumns) {
                const int c = FindColIndex(*dbgLabChem, QString::fromLatin1(title));
                if (c >= 0) dbgLabChem->columns().setVisible(c, located);
            }
        }
        BitBtn_Locate->setDefault(false);
        BitBtn_New->setDefault(false);
        BitBtn_Save->setDefault(true);
    } else if (mode.compare(QLatin1String("Blank"), Qt::CaseInsensitive) == 0) {
        // Blank mode removes the PO highlight, disables the four sources, detaches both binders
        // and unfilters the address query. It then hands the lab query to SetSaveLab1, clears
        // PriceCat, and gives the default back to DefaultButton.
        setBackground(EditPo, QColor());
        for (data::DataSource *s : {lab_.DataSource_Lab, lab_.DataSource_LabChem, lab_.DataSource_H2o,
                                    cust_.DataSource_Address})
            s->setEnabled(false);
        // No lab: the boxes are empty and take no typing.
        labBinder_->setDataSource(nullptr);
        h2oBinder_->setDataSource(nullptr);
        cust_.Query_Address->setFiltered(false);
        dbgLabChem->hide();
        GroupBox_Micro->hide();
        GroupBox_NELAC->hide();
        lab_.SetSaveLab1(*lab_.Query_Lab);
        lab_.Tests().PriceCat.clear();
        BitBtn_Locate->setDefault(false);
        BitBtn_New->setDefault(false);
        BitBtn_Save->setDefault(false);
        if (DefaultButton) DefaultButton->setDefault(true);
        if (isVisible()) Edit_LabLocate->setFocus();
    }
    // The customer labels and the title are recomputed in every mode, including a mode string that
    // matches neither Show nor Blank.
    showCustomerTexts();
    showLockState();
}

void TForm_Lab1::showCustomerTexts()
{
    const auto text = [](data::DataSource *s, const char *field) {
        const data::Dataset *ds = s->dataset();
        // A label is left empty when its source is disabled or has no dataset or row, when the
        // field is missing, or when reading the field throws.
        if (!s->enabled() || !ds || !hasRow(*ds)) return QString();
        const data::Field *f = ds->findField(QString::fromLatin1(field));
        try {
            return f ? f->asString() : QString();
        } catch (const std::exception &) {
            return QString();
        }
    };
    DBTextName->setText(text(cust_.DataSource_Address, "Name"));
    DBTextAdd->setText(text(cust_.DataSource_Address, "add"));
    DBTextCity->setText(text(cust_.DataSource_Address, "CityStZip"));
    DBTextSouceName->setText(text(cust_.DataSource_Source, "SourceName"));
}

void TForm_Lab1::mirrorNumbering()
{
    // The numbering's next-lab list, last lab and auto-number flag are copied into the hidden list
    // box, the hidden label and the check box.
    const TLabNumbering &n = labNew_.Numbering;
    ListBox_NextLab->clear();
    ListBox_NextLab->addItems(n.NextLab);
    Label_LastLab->setText(n.LastLab);
    CheckBoxAutoNumber->setChecked(n.AutoNumber);
}

void TForm_Lab1::setSaveCaption(const QString &caption)
{
    BitBtn_Save->setText(caption);
}

// ---- New, Set, Close/Save -----------------------------------------------------------------------------------

void TForm_Lab1::BitBtn_NewClick()
{
    // The binders write first, so labNew_ reads the typed text from the fields. Unlike Set, this
    // call is not wrapped in guarded here.
    labBinder_->updateRecord();
    h2oBinder_->updateRecord();
    labNew_.BitBtn_NewClick();
    mirrorNumbering();
}

void TForm_Lab1::BitBtn_SetClick()
{
    labBinder_->updateRecord();
    h2oBinder_->updateRecord();
    guarded([this] { labNew_.BitBtn_SetClick(); });
    mirrorNumbering();
}

void TForm_Lab1::BitBtn_SaveClick()
{
    labBinder_->updateRecord();
    h2oBinder_->updateRecord();
    // With the Close caption there is nothing to save. The screen is blanked if the lab query is
    // open, and the window closes, which still posts through closeEvent.
    if (BitBtn_Save->text() == kClose) {
        if (lab_.Query_Lab->active()) ResetLabScreen(QStringLiteral("Blank"), QString());
        close();
        return;
    }
    // Posting needs LabReadytoPost and then a Yes to the confirmation. Declining either leaves the
    // row being written.
    if (!labNew_.LabReadytoPost()) return;
    if (ui::seam().message(QStringLiteral("Are you done with this Record"), ui::Seam::Icon::Information,
                           ui::Seam::Button::Yes | ui::Seam::Button::No, {}, ui::Seam::Button::Yes)
        != ui::Seam::Button::Yes)
        return;
    // If the post is refused, the caption stays Save and the changes remain on screen.
    if (!guarded([this] { lab_.LabPostChanges(); })) return;
    setSaveCaption(kClose);
    ResetLabScreen(QStringLiteral("Blank"), QString());
}

void TForm_Lab1::CancelChanges()
{
    // Rows being written are cancelled, details before the lab row. The binders then show the
    // stored values again.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(lab_.Query_LabsH2o),
                              static_cast<data::Dataset *>(lab_.Query_LabChem), static_cast<data::Dataset *>(lab_.Query_Lab)})
        if (ds->inWriteState()) ds->cancel();
    labBinder_->refresh();
    h2oBinder_->refresh();
    setSaveCaption(kClose);
}

void TForm_Lab1::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape cancels. Escape with a modifier goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelChanges();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm_Lab1::closeEvent(QCloseEvent *event)
{
    labBinder_->updateRecord();
    h2oBinder_->updateRecord();
    // Pending changes are saved; when the database refuses them the window stays open with them.
    if (!guarded([this] { lab_.LabPostChanges(); })) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TForm_Lab1::FormClose()
{
    // Every view the window used is closed, including the customer, address and test lookup
    // queries. DMAcctAr's address query is closed too when that module exists.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(lab_.Query_LabsH2o),
                              static_cast<data::Dataset *>(lab_.Query_LabChem), static_cast<data::Dataset *>(lab_.Query_Lab),
                              static_cast<data::Dataset *>(cust_.Query_Address),
                              static_cast<data::Dataset *>(cust_.Query_Customer),
                              static_cast<data::Dataset *>(lab_.Query_TestsLookup)})
        ds->close();
    if (DMAcctAr) DMAcctAr->Query_AddressR->close();
    setSaveCaption(kClose);
}

// ---- unlocking, customer, small handlers ---------------------------------------------------------------------

void TForm_Lab1::Edit1Click()
{
    // After unlocking, the title is recomputed, so the read-only note disappears when auto edit is
    // on.
    guarded([this] { entry_.Unlock(); });
    showLockState();
}

void TForm_Lab1::Edit_LabLocateChange()
{
    // DefaultButton remembers Locate, so Blank mode gives the default back to it.
    DefaultButton = BitBtn_Locate;
    BitBtn_New->setDefault(false);
    BitBtn_Locate->setDefault(true);
}

void TForm_Lab1::EditLabExit()
{
    // The typed flag is read and cleared. The numbering returns false when the number must be
    // fixed, and the focus then returns to the box.
    const bool modified = EditLab->property("typed").toBool();
    EditLab->setProperty("typed", false);
    bool stay = false;
    guarded([&] { stay = !labNew_.Numbering.EditLabExit(modified); });
    mirrorNumbering();
    if (stay && isVisible()) EditLab->setFocus();
}

void TForm_Lab1::EditCustomer_codeExit()
{
    // Without typing since the last exit, nothing is checked.
    if (!customerModified_) return;
    customerModified_ = false;
    guarded([this] { entry_.CustomerCodeExit(); });
}

TForm_CustomerLookup *TForm_Lab1::customerLookup() const
{
    // A lookup set on this window, as tests do, wins over the program's global one.
    return CustomerLookup ? CustomerLookup : Form_CustomerLookup;
}

TfrmCustSourceLookup *TForm_Lab1::sourceLookup() const
{
    return SourceLookup ? SourceLookup : frmCustSourceLookup;
}

void TForm_Lab1::SpeedButton_CustomerClick()
{
    TForm_CustomerLookup *lookup = customerLookup();
    if (!lookup) return;
    guarded([&] {
        if (ui::seam().execModal(*lookup) != QDialog::Accepted) return;
        // After an accepted lookup, the current address row's Customer_Code is written into the
        // lab row, which is put in edit first. If there is no address row or no lab row, nothing
        // changes.
        const data::Dataset *chosen = cust_.DataSource_Address->dataset();
        if (!chosen || !hasRow(*chosen)) return;
        const QString code = (*chosen)[QStringLiteral("Customer_Code")].asString();
        data::Dataset &lab = *lab_.Query_Lab;
        ktuCheckActive(lab);
        if (!hasRow(lab)) return;
        ktuCheckEdit(lab);
        lab[QStringLiteral("Customer_code")].setValue(code);
        setSaveCaption(kSave);
    });
}

void TForm_Lab1::EditTime_Change(QLineEdit *edit)
{
    // Only typing in an editable box counts. The settings are refreshed first so timeformat is
    // current, and a refresh failure stops the change.
    if (!edit->isModified() || edit->isReadOnly()) return;
    if (!guarded([this] { entry_.RefreshSettings(); })) return;
    const std::optional<QString> replaced = TLabEntry::TimeTyped(timeformat, edit->text(), entry_.now().time());
    // TimeTyped returns nothing when the text stays as typed. A replacement keeps the modified
    // flag, so the binder writes it, and the cursor goes to its end.
    if (!replaced) return;
    edit->setText(*replaced);
    edit->setModified(true);
    edit->setCursorPosition(int(replaced->size()));
}

void TForm_Lab1::EditDate_Change(QLineEdit *edit)
{
    // Only editable boxes are handled, and only when frmUnitSys exists. It is given the working
    // date.
    if (frmUnitSys && !edit->isReadOnly()) frmUnitSys->DateEdit(edit, WorkingDate);
}

void TForm_Lab1::EditDate_StartExit()
{
    const data::Dataset &h2o = *lab_.Query_LabsH2o;
    // Leaving a start date that holds a value while the LabsH2o row is being written puts the lab
    // row in edit and shows Save.
    if (!h2o.inWriteState() || h2o[QStringLiteral("Date_Start")].isNull()) return;
    guarded([this] {
        ktuCheckEdit(*lab_.Query_Lab);
        setSaveCaption(kSave);
    });
}

void TForm_Lab1::EditPoExit()
{
    // A non-empty PO turns yellow, and an empty one returns to the normal colour.
    setBackground(EditPo, EditPo->text().isEmpty() ? QColor() : QColor(Qt::yellow));
}

void TForm_Lab1::sourceLookupFor(bool fillSamplePoint)
{
    TfrmCustSourceLookup *lookup = sourceLookup();
    if (!lookup) return;
    data::Dataset &lab = *lab_.Query_Lab;
    const QString customer = lab[QStringLiteral("Customer_code")].asString();
    // The customer's sources are synced with "*". On the entry path the lookup opens only when the
    // SourceID box is empty and the customer has sources.
    cust_.Sync_SourceID(customer, QStringLiteral("*"));
    if (fillSamplePoint && (!EditSourceID->text().isEmpty() || cust_.Query_Source->isEmpty())) return;
    if (ui::seam().execModal(*lookup) != QDialog::Accepted) return;
    // The entry path fills SourceID from WSFSTATECODE and SamplePoint from SAMPLEPOINT of the
    // chosen source row. The double-click path writes the lookup's Label1 text into SourceID.
    if (fillSamplePoint) {
        const data::Dataset &src = *cust_.Query_Source;
        if (!hasRow(src)) return;
        lab[QStringLiteral("SourceID")].setAsString(src[QStringLiteral("WSFSTATECODE")].asString());
        lab[QStringLiteral("SamplePoint")].setAsString(src[QStringLiteral("SAMPLEPOINT")].asString());
    } else {
        lab[QStringLiteral("SourceID")].setAsString(lookup->Label1->text());
    }
    setSaveCaption(kSave);
}

void TForm_Lab1::EditSourceIDEnter()
{
    guarded([this] {
        data::Dataset &lab = *lab_.Query_Lab;
        if (!lab.active() || !lab_.DataSource_Lab->enabled()) return;
        // With auto edit and a stored row, the lab row is put in edit. The lookup opens only when
        // the row ends up being written.
        if (lab_.DataSource_Lab->autoEdit() && !lab.isEmpty()) ktuCheckEdit(lab);
        if (lab.inWriteState()) sourceLookupFor(true);
    });
}

void TForm_Lab1::EditSourceIDDblClick()
{
    guarded([this] {
        data::Dataset &lab = *lab_.Query_Lab;
        if (!lab.active() || !lab_.DataSource_Lab->enabled()) return;
        if (lab_.DataSource_Lab->autoEdit() && !lab.isEmpty()) ktuCheckEdit(lab);
        if (lab.inWriteState()) sourceLookupFor(false);
        else ui::seam().message(QStringLiteral("not in edit mode"));
    });
}

void TForm_Lab1::DBComboBoxType_Of_SampleChange()
{
    PrevLabColor(DBComboBoxType_Of_Sample->currentText() == QLatin1String("Repeat"));
}

void TForm_Lab1::DBComboBoxTestTypeChange()
{
    guarded([this] { labNew_.EditTestTypeChange(); });
}

void TForm_Lab1::PrevLabColor(const QColor &color)
{
    setBackground(EditPrev_Lab, color);
}

void TForm_Lab1::PrevLabColor(bool repeat)
{
    // "Repeat" colours the previous lab box red, and anything else restores the normal colour.
    PrevLabColor(repeat ? QColor(Qt::red) : QColor());
}

// ---- result entry ---------------------------------------------------------------------------------------------

void TForm_Lab1::EditResidual_CL2Change()
{
    const QString typed = EditResidual_CL2->text();
    QString shown = typed;
    // The results rules may rewrite the typed text. A rewritten text is marked modified, so the
    // binder writes it when the box is left.
    guarded([&] { shown = entry_.Results.EditResidual_CL2Change(typed); });
    if (shown != typed) {
        EditResidual_CL2->setText(shown);
        EditResidual_CL2->setModified(true);
    }
}

void TForm_Lab1::EditResidual_CL2Exit()
{
    guarded([this] { entry_.Results.EditResidual_CL2Exit(); });
}

void TForm_Lab1::EditNitrateExit()
{
    guarded([this] { entry_.Results.EditNitrateExit(); });
    // After the nitrate box, the results page is shown and the focus moves to Proper Container.
    PageControl1->setCurrentWidget(TabSheetResults);
    if (isVisible()) DBcbProperContainer->setFocus();
}

void TForm_Lab1::DBcbFailedNelacExit()
{
    // Leaving Failed NELAC moves on to the results page's analyst box.
    PageControl1->setCurrentWidget(TabSheetResults);
    if (isVisible()) DBComboBoxTech2->setFocus();
}

void TForm_Lab1::edLocationExit()
{
    bool empty = false;
    guarded([&] { empty = entry_.Results.edLocationExit(edLocation->text()); });
    // When the rules report the location as empty, the box is cleared.
    if (empty) edLocation->clear();
}

void TForm_Lab1::TabControl1Change()
{
    // Tab index 1 is Narrative. Index 0 hides the narrative and sends the focus to the grid or,
    // when the grid is hidden, to the type of sample box.
    const bool narrative = TabControl1->currentIndex() == 1;
    EditCaseNarrative->setVisible(narrative);
    if (narrative) {
        EditCaseNarrative->raise();
        return;
    }
    if (!isVisible()) return;
    if (dbgLabChem->isVisible()) dbgLabChem->setFocus();
    else DBComboBoxType_Of_Sample->setFocus();
}

void TForm_Lab1::dbgLabChemColExit()
{
    // This acts only while the chemistry source is enabled with auto edit. Leaving a column puts a
    // stored row in edit, so the next typing goes into a row already being written.
    if (!lab_.DataSource_LabChem->enabled() || !lab_.DataSource_LabChem->autoEdit()) return;
    guarded([this] {
        data::Dataset &chem = *lab_.Query_LabChem;
        ktuCheckActive(chem);
        if (!chem.isEmpty()) ktuCheckEdit(chem);
    });
}

void TForm_Lab1::CopyChem1Click()
{
    guarded([this] { entry_.Results.CopyChem(); });
}

void TForm_Lab1::PasteOne1Click()
{
    guarded([this] { entry_.Results.PasteOne(); });
}

void TForm_Lab1::PasteAll(TLabResults::Paste kind)
{
    guarded([&] { entry_.Results.PasteAll(kind); });
}

void TForm_Lab1::GetDetectionLimits1Click()
{
    guarded([this] { entry_.Results.GetDetectionLimits(); });
}

int TForm_Lab1::FindColIndex(const data::DbGrid &grid, const QString &caption)
{
    // Titles are matched ignoring case, and the result is -1 when none matches. For example,
    // "Analysis_Date" finds the Test_Date column, index 3 in chemColumns.
    for (int c = 0; c < grid.columns().count(); ++c)
        if (grid.columns().title(c).compare(caption, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

// ---- TLabScreen ---------------------------------------------------------------------------------------------------

QString TForm_Lab1::labBoxText() const
{
    return EditLab->text();
}

void TForm_Lab1::focusLabBox()
{
    if (isVisible()) EditLab->setFocus();
}

QString TForm_Lab1::testTypeText() const
{
    return DBComboBoxTestType->currentText();
}

void TForm_Lab1::clearTestType()
{
    DBComboBoxTestType->setEditText(QString());
}

QString TForm_Lab1::sampleTypeText() const
{
    return DBComboBoxSample_Type->currentText();
}

QString TForm_Lab1::customerBoxText() const
{
    return EditCustomer_code->text();
}

void TForm_Lab1::RefreshChemGrid()
{
    // This only repaints the grid. It reads nothing from the database.
    if (lab_.Query_LabChem->active()) dbgLabChem->viewport()->update();
}

void TForm_Lab1::NewStarted()
{
    RefreshSettings();
    DefaultButton = BitBtn_New;
    BitBtn_Locate->setDefault(false);
    BitBtn_New->setDefault(true);
    // Clearing the lookup box hides the result columns when the new lab is shown as chemistry.
    Edit_LabLocate->clear();
}

void TForm_Lab1::NewLabReady()
{
    PageControl1->setCurrentWidget(TabSheetPayment);
    // A new lab shows the payment page and the Save caption, with Save as the default button.
    setSaveCaption(kSave);
    BitBtn_Save->setDefault(true);
    if (isVisible()) EditPo->setFocus();
}

void TForm_Lab1::ShowCustomer(const QString &code)
{
    // CustomerWindowModal, when set, gets the customer code. Otherwise the Information1 handler
    // runs without it, and nothing happens when neither is set.
    if (CustomerWindowModal) {
        guarded([&] { CustomerWindowModal(code); });
        return;
    }
    if (const auto it = handlers_.constFind(QStringLiteral("Information1")); it != handlers_.cend() && *it) {
        Q_UNUSED(code);
        guarded(*it);
    }
}
