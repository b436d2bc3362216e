/*
 * Runs the reports window. The constructor turns each criteria field of TReportRegistry into a
 * column of the one-row table memInput_, builds and lays out the controls, binds them through
 * binder_, and connects run_'s callbacks (memo lines, the EDI window, progress, the micro date
 * pattern) to this window. Each show reopens the criteria row, refills the report list from the
 * "Reportlist" setting and binds the selected report's rows. Choosing another report rebinds the
 * three criteria rows to that report's layout. Process hands the selected name and the criteria
 * row to run_.Process; running_ keeps a second run from starting and the window from closing until
 * the first has ended.
 */
#include "reporting/reports/Reports.h"

#include "core/UnitSys.h"
#include "core/WorkingDate.h"
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dates.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"
#include "reporting/edi/HDEDIx.h"
#include "reporting/labreports/FormMicroReportProcess.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/dmCombinedReports.h"
#include "samples/customers/dmCust.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

// Set and cleared by whoever owns the window; the destructor clears it only when it still points
// at this window.
ui::Global<TfrmReports> frmReports;

namespace {

const QString Reportlist = QStringLiteral("Reportlist");

// A database error shows its own message; any other exception shows its what() text, read in the
// local 8-bit encoding.
void showError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const data::DbError *>(&e))
        ui::seam().message(db->message(), ui::Seam::Icon::Error);
    else
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
}

QLabel *rightLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *editor(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

// The order counts: memInput_ and dsInput_ must exist before the controls are bound, and binder_
// needs dbcbPaidOnly from buildControls. PaidOnly is the only field bound here; the three criteria
// boxes are bound per report in ResetInputFields.
TfrmReports::TfrmReports(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs, QWidget *parent)
    : QDialog(parent), acct_(accounts), reports_(reports), run_(accounts, reports, labs)
{
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Ortelle Reports"));

    // The criteria row.
    memInput_ = new data::MemDataset(this);
    memInput_->setObjectName(QStringLiteral("memInput_"));
    for (const TCriteriaField &field : TReportRegistry::CriteriaFields()) {
        // One column per registry criteria field, with its name, type, size and label; criteria()
        // later reads these columns by name.
        data::Field &f = memInput_->addField({field.name, field.type, field.size});
        f.displayLabel = field.label;
        // Dates as operators type them; an empty box is no date.
        if (field.type == data::ColType::Date) f.onSetText = &TfrmUnitSys::TypedDateText;
    }
    dsInput_ = new data::DataSource(memInput_, QStringLiteral("dsInput_"), this);

    buildControls();
    layOut();

    binder_ = new data::FieldBinder(dsInput_, this);
    binder_->bind(dbcbPaidOnly, QStringLiteral("PaidOnly"));

    run_.OnMemo = [this](const QString &line) { Memo_ProgressChange(line); };
    run_.OnMemoClear = [this] { Memo_Progress->clear(); };
    // The run reaches the EDI window only through this callback; when that window was never made,
    // the logic_error goes back to the code that called ShowEdi.
    run_.ShowEdi = [](const QString &name, TEdiPass pass) {
        TForm_HDEDIx *edi = Form_HDEDIx.get();
        if (!edi) throw std::logic_error("Reports: the EDI window was not made");
        edi->Execute(name, pass);
    };
    // processEvents lets clicks through during a run, so Button_ProcessClick and done must refuse
    // them while running_ is set.
    run_.OnProgress = [this](int position) {
        ProgressBar1->setValue(position);
        // The window paints and answers while a run walks its labs; its
        // buttons wait for the run's end (Button_ProcessClick).
        QCoreApplication::processEvents();
    };

    // The two date rows type dates as the program's other date boxes do.
    for (QLineEdit *edit : {DBEdit1, DBEdit2}) {
        // Each edit of either date box goes through the program's date typing, with WorkingDate as
        // the reference date.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { unitSys().DateEdit(edit, WorkingDate); });
    }
    // The date pattern the micro report process loads from the settings.
    run_.DatePattern = [] {
        TForm_MicroReport *micro = Form_MicroReport.get();
        if (!micro) return QString();
        micro->Run().FormShow();
        return micro->Run().datepattern;
    };

    // A click that also changes the row fires both signals, so cbReportListChange may run twice;
    // each run only rebinds and relabels, so a repeat changes nothing.
    connect(cbReportList, &QListWidget::itemClicked, this, [this] { cbReportListChange(); });
    connect(cbReportList, &QListWidget::currentRowChanged, this, [this] { cbReportListChange(); });
    connect(BitBtn_CustomerLookup, &QPushButton::clicked, this, &TfrmReports::BitBtn_CustomerLookupClick);
    connect(Button_Process, &QPushButton::clicked, this, &TfrmReports::Button_ProcessClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &TfrmReports::BitBtn_CloseClick);
}

void TfrmReports::buildControls()
{
    cbReportList = new QListWidget(this);
    cbReportList->setObjectName(QStringLiteral("cbReportList"));
    lblCrit1 = rightLabel(this, "lblCrit1");
    DBEdit1 = editor(this, "DBEdit1");
    lblCrit2 = rightLabel(this, "lblCrit2");
    DBEdit2 = editor(this, "DBEdit2");
    lblCrit3 = rightLabel(this, "lblCrit3");
    DBEdit3 = editor(this, "DBEdit3");
    dbcbPaidOnly = new QCheckBox(QStringLiteral("Paid Only"), this);
    dbcbPaidOnly->setObjectName(QStringLiteral("dbcbPaidOnly"));
    BitBtn_CustomerLookup = new QPushButton(QStringLiteral("&Lookup"), this);
    BitBtn_CustomerLookup->setObjectName(QStringLiteral("BitBtn_CustomerLookup"));
    BitBtn_CustomerLookup->setAutoDefault(false);
    lblRptDescCaption = new QLabel(QStringLiteral("Report Description:"), this);
    lblRptDescCaption->setObjectName(QStringLiteral("Label1"));
    lblRptDesc = new QLabel(this);
    lblRptDesc->setObjectName(QStringLiteral("lblRptDesc"));
    lblRptDesc->setWordWrap(true);
    lblRptDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblRptDesc->setMinimumHeight(64);
    Button_Process = new QPushButton(QStringLiteral("&Process Rpt/Inv"), this);
    Button_Process->setObjectName(QStringLiteral("Button_Process"));
    Button_Process->setDefault(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    lblSteps = new QLabel(QStringLiteral("Processing Steps"), this);
    lblSteps->setObjectName(QStringLiteral("Label2"));
    Memo_Progress = new QPlainTextEdit(this);
    Memo_Progress->setObjectName(QStringLiteral("Memo_Progress"));
    Memo_Progress->setReadOnly(true);
    Memo_Progress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Shows Query_BuildInv's nine key columns through DataSource_BuildInv; it is made and laid out
    // but stays hidden.
    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(acct_.DataSource_BuildInv);
    QList<data::ColumnSpec> buildColumns;
    for (const char *field : {"Customer_code", "LabNo", "Invoice_no", "Tech", "Billing_type", "Report_nox", "TestType",
                              "Date_reported", "Control_no"})
        buildColumns << data::ColumnSpec{QString::fromLatin1(field)};
    DBGrid1->columns().set(buildColumns);
    DBGrid1->hide();
    BitBtn_Close = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn_Close->setObjectName(QStringLiteral("BitBtn_Close"));
    BitBtn_Close->setAutoDefault(false);
}

void TfrmReports::layOut()
{
    auto *criteria = new QGridLayout;
    criteria->addWidget(lblCrit1, 0, 0);
    criteria->addWidget(DBEdit1, 0, 1);
    criteria->addWidget(lblCrit2, 1, 0);
    criteria->addWidget(DBEdit2, 1, 1);
    criteria->addWidget(lblCrit3, 2, 0);
    criteria->addWidget(DBEdit3, 2, 1);
    criteria->addWidget(BitBtn_CustomerLookup, 2, 2);
    criteria->addWidget(dbcbPaidOnly, 3, 1);
    criteria->setColumnMinimumWidth(0, 100);
    criteria->setColumnStretch(1, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(cbReportList, 1);
    left->addLayout(criteria);
    left->addWidget(lblRptDescCaption);
    left->addWidget(lblRptDesc);
    left->addWidget(Button_Process);
    left->addWidget(ProgressBar1);

    auto *right = new QVBoxLayout;
    right->addWidget(lblSteps);
    auto *memoRow = new QHBoxLayout;
    memoRow->addWidget(DBGrid1);
    memoRow->addWidget(Memo_Progress, 1);
    right->addLayout(memoRow, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_Close);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(body, 1);
    outer->addLayout(buttons);
    resize(720, 480);
}

// binder_ is deleted by hand before Qt deletes the child widgets and memInput_.
TfrmReports::~TfrmReports()
{
    // The controls go before the criteria row they show.
    delete binder_;
    if (frmReports.made() == this) frmReports = nullptr;
}

// Only shows the program asks for run FormShow; spontaneous shows sent by the window system, such
// as a restore after minimising, keep the criteria and memo as they are.
void TfrmReports::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// FormClose closes the account queries and the criteria row before the dialog ends with its
// result.
void TfrmReports::done(int result)
{
    if (running_) return;  // closed when the run has ended
    FormClose();
    QDialog::done(result);
}

// Closing and reopening memInput_ and then appending one row gives blank criteria at every show.
// The signal blocker keeps each added item from firing cbReportListChange; the description and the
// criteria rows are then set once, for row 0. EOMSleep defaults to "2" when there is no dmXAppl or
// no such setting, and a value that is not a number gives 0. Each step's exception stops the rest
// and is shown as a message.
void TfrmReports::FormShow()
{
    try {
        memInput_->close();
        memInput_->open();
        memInput_->append();
        Memo_Progress->clear();
        {
            const QSignalBlocker quiet(cbReportList);
            cbReportList->clear();
            for (const QString &line : accounts::ListSetting(Reportlist)) cbReportList->addItem(TdmXAppl::GetItemName(line));
            if (cbReportList->count() > 0) cbReportList->setCurrentRow(0);
        }
        lblRptDesc->setText(GetReportDescription());
        cbReportList->setFocus();
        ResetInputFields();
        eomsleep = dmXAppl ? dmXAppl->ApplVarWithDefault(QStringLiteral("EOMSleep"), QStringLiteral("2")).toInt() : 2;
        run_.Billing().eomsleep = eomsleep;
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Closes the eight account queries the runs may leave open, then refreshes the bound controls
// before the criteria row they show is closed.
void TfrmReports::FormClose()
{
    for (data::QueryDataset *q : {acct_.Query_BuildInv, acct_.Query_AddressR, acct_.Query_Chem, acct_.Query_H2o,
                                  acct_.Query_CustomerR, acct_.Query_Invoice, acct_.Query_LabLines, acct_.Query_SumLabs})
        q->close();
    binder_->refresh();
    memInput_->close();
}

// Disabling DataSource_BuildInv detaches the hidden grid from Query_BuildInv before the window
// closes.
void TfrmReports::BitBtn_CloseClick()
{
    if (acct_.Query_BuildInv->active()) acct_.Query_BuildInv->close();
    acct_.DataSource_BuildInv->setEnabled(false);
    close();
}

// Uses the program's TfrmUnitSys when there is one. Otherwise one of the window's own is made on
// first use and kept for the window's life.
TfrmUnitSys &TfrmReports::unitSys()
{
    if (frmUnitSys) return *frmUnitSys;
    if (!ownUnitSys_) ownUnitSys_ = std::make_unique<TfrmUnitSys>();
    return *ownUnitSys_;
}

// Leaving either date box completes the typed date, except when focus goes to a popup or to
// another window; the watched box and the event then go on to QDialog.
bool TfrmReports::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == DBEdit1 || watched == DBEdit2)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            unitSys().DateExit(static_cast<QLineEdit *>(watched), WorkingDate);
    }
    return QDialog::eventFilter(watched, event);
}

// The text of the current list item, which is also the key TReportRegistry looks reports up by.
QString TfrmReports::selectedReport() const
{
    const QListWidgetItem *item = cbReportList->currentItem();
    return item ? item->text() : QString();
}

QString TfrmReports::GetReportDescription() const
{
    return TReportRegistry::Description(selectedReport());
}

void TfrmReports::cbReportListChange()
{
    ResetInputFields();
    lblRptDesc->setText(GetReportDescription());
}

// A row whose layout has no field is unbound and emptied, and it stays hidden because
// ResetInputFields hid it. For the two date boxes, removing and then installing the filter makes
// this window's filter the last one installed, so it sees focus-out before the binder does.
void TfrmReports::bindRow(QLabel *label, QLineEdit *edit, const TCriteriaRow &row)
{
    if (row.field.isEmpty()) {
        binder_->unbind(edit);
        edit->clear();
        return;
    }
    label->setText(row.label);
    binder_->bind(edit, row.field);
    if (edit == DBEdit1 || edit == DBEdit2) {
        // The last filter installed runs first: the date is completed before the binder takes it.
        edit->removeEventFilter(this);
        edit->installEventFilter(this);
    }
    label->show();
    edit->show();
}

// The window is disabled while the rows are rebound, and updateRecord first stores any text being
// typed. Everything is hidden, then only the rows, the Paid Only box and the Lookup button that
// the layout asks for are shown again. Rows whose field is empty keep their old label text.
void TfrmReports::ResetInputFields()
{
    setEnabled(false);
    // A value being typed stays in its field.
    binder_->updateRecord();
    for (QWidget *w : std::initializer_list<QWidget *>{lblCrit1, DBEdit1, lblCrit2, DBEdit2, lblCrit3, DBEdit3,
                                                       BitBtn_CustomerLookup})
        w->hide();
    const TReportCriteriaLayout layout = TReportRegistry::CriteriaLayout(selectedReport());
    bindRow(lblCrit1, DBEdit1, layout.rows[0]);
    bindRow(lblCrit2, DBEdit2, layout.rows[1]);
    bindRow(lblCrit3, DBEdit3, layout.rows[2]);
    dbcbPaidOnly->setVisible(layout.paidOnly);
    BitBtn_CustomerLookup->setVisible(layout.lookup);
    setEnabled(true);
}

// Nothing happens without the lookup form, when it is cancelled, or when dmCust's address table is
// closed or empty. Otherwise the Customer_Code of the chosen address row goes into the CustCode
// criterion.
void TfrmReports::BitBtn_CustomerLookupClick()
{
    if (!Form_CustomerLookup) return;
    if (ui::seam().execModal(*Form_CustomerLookup) == QDialog::Rejected) return;
    try {
        const data::Dataset *address = dmCust && dmCust->DataSource_Address ? dmCust->DataSource_Address->dataset() : nullptr;
        if (!address || !address->active() || address->isEmpty()) return;
        binder_->updateRecord();
        ktuCheckEdit(*memInput_);
        memInput_->fieldByName(QStringLiteral("CustCode"))
            .setValue(address->fieldByName(QStringLiteral("Customer_Code")).asString());
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Returns default criteria when the row is closed or empty. Otherwise the typed text is stored
// first and each criterion is read from its column by name. A null PaidOnly counts as false.
TReportCriteria TfrmReports::criteria()
{
    TReportCriteria c;
    if (!memInput_->active() || memInput_->isEmpty()) return c;
    binder_->updateRecord();
    const auto date = [this](const char *name) { return memInput_->fieldByName(QString::fromLatin1(name)).asDate(); };
    c.CustCode = memInput_->fieldByName(QStringLiteral("CustCode")).asString();
    c.CutOffDate = date("CutOffDate");
    c.EndDate = date("EndDate");
    c.InvoiceDate = date("InvoiceDate");
    c.LogDate = date("LogDate");
    const data::Field &paid = memInput_->fieldByName(QStringLiteral("PaidOnly"));
    c.PaidOnly = !paid.isNull() && paid.asBoolean();
    c.ReportBy = memInput_->fieldByName(QStringLiteral("ReportBy")).asString();
    c.ReportDate = date("ReportDate");
    c.SampleDate = date("SampleDate");
    c.StartDate = date("StartDate");
    return c;
}

// Only the controls that are enabled now are disabled and recorded in paused, so the scope guard
// re-enables just those. The guard also clears running_ on every way out: the early return, an
// exception or the normal end.
void TfrmReports::Button_ProcessClick()
{
    if (running_) return;
    ui::BusyCursor busy;
    // While the run answers events, nothing starts another or closes the window.
    running_ = true;
    QList<QWidget *> paused;
    for (QWidget *w : std::initializer_list<QWidget *>{Button_Process, BitBtn_Close, cbReportList, BitBtn_CustomerLookup})
        if (w->isEnabled()) {
            w->setEnabled(false);
            paused << w;
        }
    auto resume = qScopeGuard([&] {
        for (QWidget *w : paused) w->setEnabled(true);
        running_ = false;
    });
    try {
        // A value being typed counts.
        if (!binder_->updateRecord()) return;
        // Posting stores the criteria row, and edit reopens it so later typing goes into the same
        // row.
        if (memInput_->active()) {
            ktuCheckEdit(*memInput_);
            memInput_->post();
            memInput_->edit();
        }
        run_.Process(selectedReport(), criteria());
    } catch (const std::exception &e) {
        showError(e);
    }
    // Runs after a finished or failed run; the early return above leaves the bar as it was.
    ProgressBar1->setValue(0);
}

// Repainting the memo and the window makes each step appear at once while the run holds the event
// loop.
void TfrmReports::Memo_ProgressChange(const QString &line)
{
    Memo_Progress->appendPlainText(line);
    Memo_Progress->repaint();
    repaint();
}
