#pragma once
// The customer window: its edit state and its address-control service for
// report printing.
#include <QString>
#include <QWidget>

class TdmCust;

class TfrmCustomer : public QWidget {
    Q_OBJECT
public:
    // module: the customer data module whose edits the window follows.
    explicit TfrmCustomer(TdmCust *module = nullptr, QWidget *parent = nullptr);
    ~TfrmCustomer() override;

    // The edit state: Save enabled and the default button, Lookup no longer
    // the default, Close captioned "&Cancel". Runs when the module says an
    // edit began.
    void CustomerEditBegun();

    // Sets AddrControl for the customer through the customer data module
    // (TdmCust::AddressControlCheck). True when dmCust's Query_Customer and
    // Query_Address now stand on the customer, the address cursor on its first
    // row; false when they were left alone because this window holds an edit.
    static bool AddressControlCheck(const QString &code);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmCustomer *frmCustomer;
