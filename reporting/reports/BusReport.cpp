/*
 * Builds the "Business Report" dialog and wires its buttons. "Get Data" reads the entered criteria
 * and checks them with TBusReport::Check. It then either shows the refusal, or has the rules
 * object open the accounts module's scratch query and shows the returned counts in three labels.
 * The grid is bound to the accounts module's DataSource_Temp1, so it shows whatever GetData
 * opened. "Export->Excel" hands that grid to the shared utility window when one exists.
 */
#include "reporting/reports/BusReport.h"
#include "core/WindowParts.h"

#include "core/ktUtil.h"
#include "core/ktuUtilobj.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/customers/DMAcctAr.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ui::Global<TfrmBusReport> frmBusReport;
// Read once, in the constructor, so a test can replace it before creating the window to fix both
// default dates.
std::function<QDate()> TfrmBusReport::Today = [] { return QDate::currentDate(); };

namespace {

// A radio group with none chosen.
QGroupBox *radioGroup(const QString &name, const QString &caption, const QStringList &items, QButtonGroup *&group,
                      QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto *layout = new QHBoxLayout(box);
    // Each button's id is its index (0, 1, 2), which criteria() casts straight into TBusReport's
    // enums. With nothing checked, checkedId() is -1, which is each enum's None, so Check can
    // refuse a choice never made.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return box;
}

QDateEdit *dateBox(const QString &name, const QDate &date, QWidget *parent)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // A fixed minimum width with right alignment keeps the three counts lined up as their number
    // of digits changes.
    label->setMinimumWidth(90);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

TfrmBusReport::TfrmBusReport(TDMAcctAr &accounts, QWidget *parent)
    : QDialog(parent), accounts_(accounts), rules_(accounts)
{
    setObjectName(QStringLiteral("frmBusReport"));
    setWindowTitle(QStringLiteral("Business Report"));
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *inputs = new QFormLayout;
    edtTestCode = new QLineEdit(this);
    edtTestCode->setObjectName(QStringLiteral("edtTestCode"));
    edtTestCode->setMaxLength(12);
    // Both dates come from a single Today() call: begin is 30 days before it and end is the day
    // itself, so a test's fixed day sets both fields.
    const QDate today = Today();
    edbdate = dateBox(QStringLiteral("edbdate"), today.addDays(-30), this);
    ededate = dateBox(QStringLiteral("ededate"), today, this);
    inputs->addRow(QStringLiteral("Chem Test Code"), edtTestCode);
    inputs->addRow(QStringLiteral("Begin Date"), edbdate);
    inputs->addRow(QStringLiteral("End Date"), ededate);
    top->addLayout(inputs);
    auto *choices = new QVBoxLayout;
    rgPublic = radioGroup(QStringLiteral("rgPublic"), QStringLiteral("Public Water System ID"),
                          {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Both")}, public_, this);
    rgTestType = radioGroup(QStringLiteral("rgTestType"), QStringLiteral("Test Type"),
                            {QStringLiteral("Micro"), QStringLiteral("Chem")}, testType_, this);
    choices->addWidget(rgPublic);
    choices->addWidget(rgTestType);
    top->addLayout(choices);
    auto *counts = new QFormLayout;
    lbRecCount = valueLabel(QStringLiteral("lbRecCount"), this);
    lbRecCount2 = valueLabel(QStringLiteral("lbRecCount2"), this);
    lbtotal = valueLabel(QStringLiteral("lbtotal"), this);
    counts->addRow(QStringLiteral("Records:"), lbRecCount);
    counts->addRow(QStringLiteral("Rec with Price:"), lbRecCount2);
    counts->addRow(QStringLiteral("Total:"), lbtotal);
    top->addLayout(counts);
    top->addStretch(1);
    outer->addLayout(top);

    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No query runs here; the grid stays empty until Get Data opens the query behind this data
    // source.
    DBGrid1->setDataSource(accounts_.DataSource_Temp1);
    outer->addWidget(DBGrid1, 1);

    auto *bottom = new QHBoxLayout;
    const auto button = [bottom](const char *name, const QString &caption, const char *icon) {
        auto *b = windowparts::button(name, caption, icon);
        bottom->addWidget(b);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Get Data"), "view-refresh");
    Button2 = button("Button2", QStringLiteral("Export->Excel"), "x-office-spreadsheet");
    // The stretch sits before Close, pushing it to the right end, away from the two action
    // buttons.
    bottom->addStretch(1);
    btnClose = button("btnClose", QStringLiteral("Close"), "window-close");
    outer->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfrmBusReport::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmBusReport::Button2Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 600);
}

TfrmBusReport::~TfrmBusReport()
{
    // Only the registered instance clears the global, so destroying any other copy leaves the
    // program's pointer intact, while the global never keeps pointing at a deleted dialog.
    if (frmBusReport.made() == this) frmBusReport = nullptr;
}

TBusReport::Criteria TfrmBusReport::criteria() const
{
    TBusReport::Criteria c;
    c.testCode = edtTestCode->text();
    c.begin = edbdate->date();
    c.end = ededate->date();
    // These casts depend on the button ids matching the enum values: Yes 0, No 1, Both 2; Micro 0,
    // Chem 1.
    c.publicId = TBusReport::PublicId(public_->checkedId());
    c.testType = TBusReport::TestType(testType_->checkedId());
    return c;
}

void TfrmBusReport::showCounts(const TBusReport::Counts &counts)
{
    lbRecCount->setText(QString::number(counts.records));
    lbRecCount2->setText(QString::number(counts.withPrice));
    lbtotal->setText(TBusReport::TotalText(counts.total));
}

void TfrmBusReport::Button1Click()
{
    const TBusReport::Criteria c = criteria();
    const QString refused = TBusReport::Check(c);
    // The labels are zeroed before the check, so a refused or failing run never leaves the
    // previous run's counts beside new criteria.
    showCounts({});
    if (!refused.isEmpty()) {
        ui::seam().message(refused);
        return;
    }
    ui::BusyCursor busy;
    // The counts are shown only when GetData returns; if it throws, the zeroed labels stay.
    ktu::guarded([&] { showCounts(rules_.GetData(c)); });
}

void TfrmBusReport::Button2Click()
{
    // Without the utility window nothing happens and no message is shown.
    if (frmktuUtilobj) ktu::guarded([this] { frmktuUtilobj->ktuExportDBGrid(*DBGrid1, true, QStringLiteral("Data Grid")); });
}
