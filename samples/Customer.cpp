#include "samples/Customer.h"

#include "platform/data/Db.h"
#include "samples/dmCust.h"

TfrmCustomer *frmCustomer = nullptr;

TfrmCustomer::TfrmCustomer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCustomer"));
    setWindowTitle(QStringLiteral("Customer"));
}

TfrmCustomer::~TfrmCustomer()
{
    if (frmCustomer == this) frmCustomer = nullptr;
}

bool TfrmCustomer::AddressControlCheck(const QString &code)
{
    if (!dmCust) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer data module is not there"));
    return dmCust->AddressControlCheck(code);
}
