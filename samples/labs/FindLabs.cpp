/*
 * Runs the "Find Labs" dialog, which takes a search text, a choice between Location and Customer
 * Name, an Invoiced box and an "On or After" date kept in date1 of a one-row memory table. Each
 * show that the program asks for restores the grid layout and sets date1 to 60 days before the
 * clock's date. Find first parses the date box into date1, and only a valid date lets it pass the
 * criteria to LabFindSearch, which fills the lookup module's qLabLookup_ shown by the grid. A
 * double click opens the current row's LabNo in the lab window and keeps the dialog in front.
 */
#include "samples/labs/FindLabs.h"

#include "core/dmXUtilDG.h"
#include "core/dmxLookup.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/Dataset.h"
#include "platform/data/DbGrid.h"
#include "platform/data/Field.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/LabFind.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The program's instance. The destructor clears it only while it still points at that dialog.
ui::Global<TfrmFindLabs> frmFindLabs;

namespace {

// The one field of memDate. The constructor, FormShow and btnFindClick all reach the date through
// this name.
const QString kDate1 = QStringLiteral("date1");

// Each entry is a field name, a column title and a width in pixels. FormShow passes them to ShowDG
// together with the stored widths in cwFind.
QList<data::ColumnSpec> findColumns()
{
    return {
        {QStringLiteral("Customer_code"), QStringLiteral("Cust Code"), 80},
        {QStringLiteral("WSName"), QStringLiteral("Water System"), 200},
        {QStringLiteral("LabNo"), QStringLiteral("Lab No"), 100},
        {QStringLiteral("Location"), QStringLiteral("Location"), 180},
        {QStringLiteral("Date_collected"), QStringLiteral("Collected"), 85},
        {QStringLiteral("Name"), QStringLiteral("Site Name"), 200},
        {QStringLiteral("Phone"), QStringLiteral("Phone"), 100},
        {QStringLiteral("Invoice_no"), QStringLiteral("Invoice"), 70},
    };
}

}  // namespace

TfrmFindLabs::TfrmFindLabs(TdmxLookup &lookup, QWidget *parent)
    : QDialog(parent), clock([] { return QDateTime::currentDateTime(); }), lookup_(lookup)
{
    setObjectName(QStringLiteral("frmFindLabs"));
    setWindowTitle(QStringLiteral("Find Labs"));
    // The stored column widths start as zeros. ShowDG and DrawColDG both read and write this same
    // vector.
    cwFind.assign(35, 0);

    // The memory table is opened at once, so FormShow can append its single row or put that row in
    // edit.
    memDate = new data::MemDataset(this);
    memDate->setObjectName(QStringLiteral("memDate"));
    memDate->addField({kDate1, data::ColType::Date}).displayLabel = QStringLiteral("On or After");
    memDate->open();
    dsDate = new data::DataSource(memDate, QStringLiteral("dsDate"), this);

    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Find"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setMinimumWidth(260);
    Label1->setBuddy(edFind);

    rgFind = new QGroupBox(QStringLiteral("Find in"), this);
    rgFind->setObjectName(QStringLiteral("rgFind"));
    auto *choices = new QHBoxLayout(rgFind);
    rbLocation = new QRadioButton(QStringLiteral("Location"), rgFind);
    rbLocation->setObjectName(QStringLiteral("rbLocation"));
    rbCustomerName = new QRadioButton(QStringLiteral("Customer Name"), rgFind);
    rbCustomerName->setObjectName(QStringLiteral("rbCustomerName"));
    // Location is the default, so criteria.findIn stays Location unless Customer Name is checked.
    rbLocation->setChecked(true);
    choices->addWidget(rbLocation);
    choices->addWidget(rbCustomerName);

    cbInvoiced = new QCheckBox(QStringLiteral("Invoiced"), this);
    cbInvoiced->setObjectName(QStringLiteral("cbInvoiced"));
    Label2 = new QLabel(QStringLiteral("On or After"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaximumWidth(110);
    Label2->setBuddy(DBEdit1);

    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // Find is the default button, so Enter in the search box runs a search. Close has autoDefault
    // off, so it never takes Enter.
    btnFind->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("&Close"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    Button_Cancel->setAutoDefault(false);

    top->addWidget(Label1, 0, 0);
    top->addWidget(edFind, 0, 1);
    top->addWidget(rgFind, 0, 2, 2, 1);
    top->addWidget(cbInvoiced, 0, 3);
    top->addWidget(Label2, 1, 0);
    top->addWidget(DBEdit1, 1, 1, Qt::AlignLeft);
    top->addWidget(btnFind, 0, 4);
    top->addWidget(Button_Cancel, 1, 4);
    top->setColumnStretch(5, 1);
    outer->addLayout(top);

    dbgFindLab = new data::DbGrid(this);
    dbgFindLab->setObjectName(QStringLiteral("dbgFindLab"));
    // The grid is read-only with single-row selection. Its source is the lookup module's
    // dsLabLookup_, so it shows whatever rows LabFindSearch leaves in qLabLookup_.
    dbgFindLab->setReadOnly(true);
    dbgFindLab->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFindLab->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFindLab->setDataSource(lookup_.dsLabLookup_);
    outer->addWidget(dbgFindLab, 1);

    connect(btnFind, &QPushButton::clicked, this, &TfrmFindLabs::btnFindClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgFindLab, &QAbstractItemView::doubleClicked, this, &TfrmFindLabs::dbgFindLabDblClick);
    // A resized column's width is stored in cwFind under the dialog's object name. This happens
    // only when the dmXUtilDG module exists.
    connect(dbgFindLab, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgFindLab, column, width, cwFind);
    });
    resize(1000, 540);
}

TfrmFindLabs::~TfrmFindLabs()
{
    // The global is cleared only when it refers to this dialog, so a newer instance stays
    // registered.
    if (frmFindLabs.made() == this) frmFindLabs = nullptr;
}

void TfrmFindLabs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore. They do not run
    // FormShow, so a typed date survives them.
    if (!event->spontaneous()) FormShow();
}

void TfrmFindLabs::FormShow()
{
    // The layout restore is guarded, so a failure there is reported and the date is still preset.
    if (dmXUtilDG) ktu::guarded([this] { dmXUtilDG->ShowDG(*dbgFindLab, cwFind, findColumns()); });
    // An empty table gets its one row appended. An existing row is put in edit unless it is
    // already being written, because setValue needs a row in a write state.
    if (memDate->isEmpty()) {
        memDate->append();
    } else if (!memDate->inWriteState()) {
        memDate->edit();
    }
    data::Field &date1 = memDate->fieldByName(kDate1);
    // The date is always set to 60 days before the clock's date, replacing whatever was typed at
    // the previous show.
    date1.setValue(clock().date().addDays(-60));
    // DBEdit1 is not bound to the table, so its text is copied by hand from date1's string form.
    DBEdit1->setText(date1.asString());
    edFind->setFocus();
}

void TfrmFindLabs::btnFindClick()
{
    if (!ktuTypedTextOk(edFind->text())) return;
    // The date box's text goes into date1 here, so that a text it refuses stops the search.
    data::Field &date1 = memDate->fieldByName(kDate1);
    // If setAsString throws, date stays a default (invalid) QDate, so the check below stops the
    // search.
    QDate date;
    try {
        if (!memDate->inWriteState()) memDate->edit();
        date1.setAsString(DBEdit1->text());
        date = date1.value().toDate();
    } catch (const data::DbError &e) {
        // The database's error text is shown, and control still reaches the validity check.
        ui::seam().message(e.message());
    }
    // A blank box gets its own message. A text that threw has already had its error shown. Either
    // way the box is reset to date1's current text and takes the focus, and nothing is searched.
    if (!date.isValid()) {
        if (DBEdit1->text().trimmed().isEmpty()) ui::seam().message(QStringLiteral("Please enter the On or After date."));
        DBEdit1->setText(date1.asString());
        DBEdit1->setFocus();
        return;
    }
    // On success the box shows date1's own formatting of the parsed date.
    DBEdit1->setText(date1.asString());
    TLabFindCriteria criteria;
    criteria.text = edFind->text();
    criteria.findIn = rbCustomerName->isChecked() ? TLabFindCriteria::CustomerName : TLabFindCriteria::Location;
    criteria.invoiced = cbInvoiced->isChecked();
    criteria.onOrAfter = date;
    // The busy cursor lasts until the search returns. guarded reports a failing search instead of
    // letting it propagate out of the click.
    ui::BusyCursor busy;
    ktu::guarded([&] { LabFindSearch(*lookup_.qLabLookup_, criteria); });
}

// A window set in LabWindow, as tests do, wins over the program's Form_Lab1, and the latter is
// used only if it has been made.
TForm_Lab1 *TfrmFindLabs::labWindow() const { return LabWindow ? LabWindow : Form_Lab1.made(); }

void TfrmFindLabs::dbgFindLabDblClick()
{
    const data::Dataset &q = *lookup_.qLabLookup_;
    TForm_Lab1 *lab = labWindow();
    // Nothing happens without a lab window or when the result list is inactive or empty.
    if (!lab || !q.active() || q.isEmpty()) return;
    const QString labNo = q.fieldByName(QStringLiteral("LabNo")).asString();
    // A row with a blank LabNo opens nothing.
    if (labNo.isEmpty()) return;
    ktu::guarded([&] { lab->OpenLab(labNo); });
    // The dialog stays in front of the lab window it opened.
    raise();
    activateWindow();
}
