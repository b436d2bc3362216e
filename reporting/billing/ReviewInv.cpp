/*
 * Builds the invoice confirmation dialog: a bold total at the top, a read-only grid bound to the
 * accounts module's DataSource_BuildInv in the middle, and OK and Cancel at the bottom. Review
 * works on the single global instance and needs Form_ReviewInv to be made first. It writes the
 * total into Label_total, then shows the dialog modally through ui::seam(). While the dialog is
 * open, Label_total is rewritten from heldTotal on every dataChanged of the labs dataset. OK
 * enables DataSource_BuildInv again before accepting, while Cancel only rejects.
 */
#include "reporting/billing/ReviewInv.h"

#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/Dataset.h"
#include "platform/ui/Seam.h"
#include "samples/customers/DMAcctAr.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <stdexcept>

// The destructor resets this global only when it still points at the instance being destroyed.
ui::Global<TForm_ReviewInv> Form_ReviewInv;

TForm_ReviewInv::TForm_ReviewInv(TDMAcctAr &accounts, QWidget *parent) : QDialog(parent), acct_(accounts)
{
    setObjectName(QStringLiteral("Form_ReviewInv"));
    setWindowTitle(QStringLiteral("Invoice On Demand / Invoice Confirmation "));

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Total :"), top);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label_total = new QLabel(top);
    Label_total->setObjectName(QStringLiteral("Label_total"));
    Label_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_total->setMinimumWidth(90);
    QFont bold = Label_total->font();
    bold.setBold(true);
    Label_total->setFont(bold);
    Label1->setFont(bold);
    auto *topRow = new QHBoxLayout(top);
    topRow->addStretch();
    topRow->addWidget(Label1);
    topRow->addWidget(Label_total);

    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid shows whatever DataSource_BuildInv currently holds, so it needs no data of its own.
    DBGrid1->setDataSource(acct_.DataSource_BuildInv);
    QList<data::ColumnSpec> columns;
    const std::pair<const char *, int> fields[] = {
        {"LabNo", 100},   {"Date_collected", 95}, {"Date_analysis", 95}, {"Location", 130},
        {"Po", 90},       {"Tech", 50},           {"Cc_oshd", 60},       {"Total_due", 75},
        {"Balance", 75},  {"TestType", 65},       {"Date_reported", 95}, {"Month", 80}};
    // Each pair becomes one column spec made of the field name, an empty second member and the
    // width, in the order of the table.
    for (const auto &[field, width] : fields) columns << data::ColumnSpec{QString::fromLatin1(field), {}, width};
    DBGrid1->columns().set(columns);
    DBGrid1->setReadOnly(true);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    BitBtn_OK = new QPushButton(QStringLiteral("&OK"), bottom);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("&Cancel"), bottom);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    // With auto-default off, Enter still triggers OK even while Cancel has the focus.
    BitBtn_Cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(top);
    outer->addWidget(DBGrid1, 1);
    outer->addWidget(bottom);
    resize(1080, 420);

    connect(BitBtn_OK, &QPushButton::clicked, this, &TForm_ReviewInv::Button1Click);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_ReviewInv::~TForm_ReviewInv()
{
    // The check keeps the destruction of some other instance from clearing a global that points
    // elsewhere.
    if (Form_ReviewInv.made() == this) Form_ReviewInv = nullptr;
}

void TForm_ReviewInv::Button1Click()
{
    // Enabling the source again before accept() means the caller finds it enabled once the modal
    // call returns.
    acct_.DataSource_BuildInv->setEnabled(true);
    accept();
}

bool TForm_ReviewInv::Review(const data::Money &total, data::Dataset &labs, const std::function<data::Money()> &heldTotal)
{
    if (!Form_ReviewInv) throw std::logic_error("Billing: the review window was not made");
    QLabel *shown = Form_ReviewInv->Label_total;
    // The total is formatted with the "0.00" pattern, as is each later update.
    shown->setText(total.format(QStringLiteral("0.00")));
    // The labs on screen read again (another desk changed one): the total follows.
    const QMetaObject::Connection follow = QObject::connect(
        &labs, &data::Dataset::dataChanged, shown,
        [shown, heldTotal] { shown->setText(heldTotal().format(QStringLiteral("0.00"))); });
    // The guard disconnects on every way out of Review, including an exception thrown from
    // execModal.
    const auto unfollow = qScopeGuard([follow] { QObject::disconnect(follow); });
    // Only OK yields Accepted. Cancel, or closing the window, gives false.
    return ui::seam().execModal(*Form_ReviewInv) == QDialog::Accepted;
}
