/*
 * Runs the "Required by Tests" dialog. Its three date pickers are set at each show; "Upcoming Due
 * Dates" fills cust_.qReqTestr_ from TReqTestRules' upcoming text and parameters and prints
 * dueList_, and "Acct's w/o Dates" first adds the required tests that are missing, reporting to
 * the progress bar through progress_, then fills cust_.q1_ and prints withoutDates_. Both run
 * inside ktu::guarded, and both print through print control under their report names.
 */
#include "reporting/reports/ReqTestRpt.h"

#include "core/ktUtil.h"
#include "platform/ui/Seam.h"
#include "platform/ui/WidgetProgress.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/templates/qrxReqTest.h"
#include "samples/customers/ReqTestRules.h"
#include "samples/customers/dmCust.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at this dialog.
ui::Global<TfrmReqTestRpt> frmReqTestRpt;

const QString TfrmReqTestRpt::ReportDue = QStringLiteral("OSHD Required by");
const QString TfrmReqTestRpt::ReportWithoutDates = QStringLiteral("Customers needing OSHD dates");

namespace {

// Made without a parent; adding it to a layout of the dialog gives it one.
QDateEdit *datePicker(const char *name)
{
    auto *d = new QDateEdit;
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// Throws a DbError when the customer module has no connection, so Button1Click never adds tests
// without a database.
data::Db &connectionOf(TdmCust &cust)
{
    data::Db *db = cust.connection();
    if (!db) throw data::DbError(data::ErrorKind::Other, QStringLiteral("Not connected to the database"));
    return *db;
}

// Throws when there is no print control; otherwise the list is handed to PrnRptUser under the
// given report name.
void printList(TPrintedReport &list, const QString &name)
{
    TPrintCtrlPort *pc = printCtrlPort();
    if (!pc) throw data::DbError(data::ErrorKind::Other, QStringLiteral("Print control is not available"));
    pc->PrnRptUser(list, name, QString(), true);
}

}  // namespace

// Widgets made without a parent are parented when their layouts join the dialog's layout v.
// DateTimePicker1 is in no layout, so it is parented by hand before being hidden. progress_ is
// made last because it wraps ProgressBar1.
TfrmReqTestRpt::TfrmReqTestRpt(TdmCust &cust, TdmXAppl &appl, TqrxReqTest2 &dueList, TqrxReqTest1 &withoutDates,
                               QWidget *parent)
    : QDialog(parent), cust_(cust), appl_(appl), dueList_(dueList), withoutDates_(withoutDates)
{
    setObjectName(QStringLiteral("frmReqTestRpt"));
    setWindowTitle(QStringLiteral("Required by Tests"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    edtActiveDate = datePicker("edtActiveDate");
    edtStartingDate = datePicker("edtStartingDate");
    edtEndingDate = datePicker("edtEndingDate");
    DateTimePicker1 = datePicker("DateTimePicker1");
    auto *active = new QFormLayout;
    active->addRow(QStringLiteral("Active After:"), edtActiveDate);
    v->addLayout(active);
    v->addWidget(new QLabel(QStringLiteral("Required Due between:")));
    auto *due = new QFormLayout;
    due->addRow(QStringLiteral("Starting:"), edtStartingDate);
    due->addRow(QStringLiteral("Until:"), edtEndingDate);
    v->addLayout(due);
    // The further picker does nothing: kept, not shown.
    DateTimePicker1->setParent(this);
    DateTimePicker1->hide();
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    btnUpdate = new QPushButton(QStringLiteral("Upcoming Due Dates"));
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    Button1 = new QPushButton(QStringLiteral("Acct's w/o Dates"));
    Button1->setObjectName(QStringLiteral("Button1"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnUpdate);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmReqTestRpt::btnUpdateClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmReqTestRpt::Button1Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    progress_ = std::make_unique<ui::WidgetProgress>(ProgressBar1);
}

// Clears the global only when it still points at this dialog.
TfrmReqTestRpt::~TfrmReqTestRpt()
{
    if (frmReqTestRpt.made() == this) frmReqTestRpt = nullptr;
}

// Only shows the program asks for reset the dates; spontaneous ones leave the operator's dates as
// they are.
void TfrmReqTestRpt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// All three dates are counted from the current date each time: 730 days back, today, and 180 days
// ahead.
void TfrmReqTestRpt::FormShow()
{
    const QDate today = QDate::currentDate();
    edtActiveDate->setDate(today.addDays(-730));
    edtStartingDate->setDate(today);
    edtEndingDate->setDate(today.addDays(180));
}

// The query is rebuilt at each click: closing it, setting the text and clearing the parameters
// leaves nothing from an earlier use. The busy cursor's scope ends before printing, so the normal
// cursor is back while print control runs.
void TfrmReqTestRpt::btnUpdateClick()
{
    ktu::guarded([this] {
        {
            const ui::BusyCursor busy;
            data::QueryDataset &rows = *cust_.qReqTestr_;
            rows.close();
            rows.setSql(TReqTestRules::UpcomingSql());
            rows.clearParams();
            const data::Params params =
                TReqTestRules::UpcomingParams(edtActiveDate->date(), edtStartingDate->date(), edtEndingDate->date());
            for (auto it = params.cbegin(); it != params.cend(); ++it) rows.setParam(it.key(), it.value());
            rows.open();
        }
        printList(dueList_, ReportDue);
    });
}

// Both buttons stay disabled until ktu::guarded returns, so neither list can start while the tests
// are being added. WhichAcctsNeedRecords picks the accounts and PopulateReqTests adds their tests
// before the list is read. Only the "active" date is a parameter of the list without dates.
void TfrmReqTestRpt::Button1Click()
{
    btnUpdate->setEnabled(false);
    Button1->setEnabled(false);
    ktu::guarded([this] {
        {
            const ui::BusyCursor busy;
            data::Db &db = connectionOf(cust_);
            TReqTestRules rules(appl_);
            rules.PopulateReqTests(db, TReqTestRules::WhichAcctsNeedRecords(db), *progress_);
            data::QueryDataset &rows = *cust_.q1_;
            rows.close();
            rows.setSql(TReqTestRules::WithoutDatesSql());
            rows.clearParams();
            rows.setParam(QStringLiteral("active"), edtActiveDate->date());
            rows.open();
        }
        printList(withoutDates_, ReportWithoutDates);
    });
    btnUpdate->setEnabled(true);
    Button1->setEnabled(true);
}
