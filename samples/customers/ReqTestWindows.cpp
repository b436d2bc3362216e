/*
 * Builds two dialogs in code. frmVerifyTest shows the data module's dsQ1_ in a read-only grid,
 * where GoTo Lab accepts and Close rejects. frmReqTestUpdate runs the Chem Update on the customer
 * module's connection and reports progress on its bar. Each dialog clears its global pointer when
 * it is destroyed, so the global does not keep pointing at a deleted window.
 */
#include "samples/customers/ReqTestWindows.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "platform/ui/WidgetProgress.h"
#include "samples/customers/ReqTestRules.h"
#include "samples/customers/dmCust.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ui::Global<TfrmVerifyTest> frmVerifyTest;
ui::Global<TfrmReqTestUpdate> frmReqTestUpdate;

TfrmVerifyTest::TfrmVerifyTest(TdmCust &cust, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVerifyTest"));
    setWindowTitle(QStringLiteral("frmVerifyTest"));
    auto *v = new QVBoxLayout(this);
    dbgVerify = new data::DbGrid;
    dbgVerify->setObjectName(QStringLiteral("dbgVerify"));
    dbgVerify->setReadOnly(true);
    dbgVerify->setDataSource(cust.dsQ1_);
    v->addWidget(dbgVerify, 1);
    auto *buttons = new QHBoxLayout;
    btnGoToLab = new QPushButton(QStringLiteral("GoTo Lab"));
    btnGoToLab->setObjectName(QStringLiteral("btnGoToLab"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnGoToLab);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    // The caller tells the two buttons apart by the dialog's result: accepted for GoTo Lab,
    // rejected for Close.
    connect(btnGoToLab, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 320);
}

TfrmVerifyTest::~TfrmVerifyTest()
{
    // Only clears the global when it holds this very dialog, so destroying another instance leaves
    // it alone.
    if (frmVerifyTest.made() == this) frmVerifyTest = nullptr;
}

TfrmReqTestUpdate::TfrmReqTestUpdate(TdmCust &cust, TdmXAppl &appl, QWidget *parent)
    : QDialog(parent), cust_(cust), appl_(appl)
{
    setObjectName(QStringLiteral("frmReqTestUpdate"));
    setWindowTitle(QStringLiteral("frmReqTestUpdate"));
    auto *v = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
    lbTemp = new QListWidget(this);
    lbTemp->setObjectName(QStringLiteral("lbTemp"));
    // Both lists are created hidden and owned by the dialog, and neither is added to the layout.
    lbTemp->hide();
    lbtemp2 = new QListWidget(this);
    lbtemp2->setObjectName(QStringLiteral("lbtemp2"));
    lbtemp2->hide();
    auto *buttons = new QHBoxLayout;
    btnUpdate = new QPushButton(QStringLiteral("Chem Update"));
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnUpdate);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmReqTestUpdate::btnUpdateClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The adapter wraps ProgressBar1, and ChemUpdate drives it through the ui::Progress interface.
    progress_ = std::make_unique<ui::WidgetProgress>(ProgressBar1);
    resize(360, 120);
}

TfrmReqTestUpdate::~TfrmReqTestUpdate()
{
    if (frmReqTestUpdate.made() == this) frmReqTestUpdate = nullptr;
}

void TfrmReqTestUpdate::Run()
{
    // click() calls btnUpdateClick at once, so the update finishes first; the dialog then opens
    // modal with the bar at its last position.
    btnUpdate->click();
    ui::seam().execModal(*this);
}

void TfrmReqTestUpdate::btnUpdateClick()
{
    // The bar is painted while the run goes on: no second click meanwhile.
    btnUpdate->setEnabled(false);
    // A lack of connection is raised as a data::DbError inside ktu::guarded, the same way as a
    // failure of the update itself.
    ktu::guarded([this] {
        data::Db *db = cust_.connection();
        if (!db) throw data::DbError(data::ErrorKind::Other, QStringLiteral("Not connected to the database"));
        // Declared inside the lambda, the busy cursor ends when the lambda returns or throws.
        const ui::BusyCursor busy;
        TReqTestRules(appl_).ChemUpdate(*db, *progress_);
    });
    btnUpdate->setEnabled(true);
}
