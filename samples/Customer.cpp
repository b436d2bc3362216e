/*
 * Ties the customer window to its data module: when the module signals that an edit began, the
 * window finds its Save, Lookup and Close buttons by object name and switches them into the edit
 * state, skipping any it doesn't hold. The static address-control check forwards to the global
 * dmCust and throws a database error when that module is absent.
 */
#include "samples/Customer.h"

#include "platform/data/Db.h"
#include "samples/dmCust.h"

#include <QPushButton>

TfrmCustomer *frmCustomer = nullptr;

TfrmCustomer::TfrmCustomer(TdmCust *module, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCustomer"));
    setWindowTitle(QStringLiteral("Customer"));
    if (module) connect(module, &TdmCust::customerEditBegun, this, &TfrmCustomer::CustomerEditBegun);
}

void TfrmCustomer::CustomerEditBegun()
{
    auto *save = findChild<QPushButton *>(QStringLiteral("BitBtn_Save"));
    auto *lookup = findChild<QPushButton *>(QStringLiteral("BitBtn_CustomerLookup"));
    auto *close = findChild<QPushButton *>(QStringLiteral("BitBtn_Close"));
    if (save) {
        save->setEnabled(true);
        save->setDefault(true);
    }
    if (lookup) lookup->setDefault(false);
    if (close) close->setText(QStringLiteral("&Cancel"));
}

TfrmCustomer::~TfrmCustomer()
{
    // The global is cleared only while it still points at this window, so destroying another
    // instance leaves it alone.
    if (frmCustomer == this) frmCustomer = nullptr;
}

bool TfrmCustomer::AddressControlCheck(const QString &code)
{
    if (!dmCust) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer data module is not there"));
    return dmCust->AddressControlCheck(code);
}
