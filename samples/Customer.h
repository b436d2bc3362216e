#pragma once
// The customer window: its address-control service for report printing.
#include <QString>
#include <QWidget>

class TfrmCustomer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCustomer(QWidget *parent = nullptr);
    ~TfrmCustomer() override;

    // Sets AddrControl for the customer through the customer data module
    // (TdmCust::AddressControlCheck). True when dmCust's Query_Customer and
    // Query_Address now stand on the customer, the address cursor on its first
    // row; false when they were left alone because this window holds an edit.
    static bool AddressControlCheck(const QString &code);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmCustomer *frmCustomer;
