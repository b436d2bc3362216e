#pragma once
// The statement ("AR - Statements"): one page per customer of DMAcctAr's
// Query_Invoice (rows by customer, invoice), headed by the laboratory's
// letterhead, "STATEMENT", the statement date and the customer's address;
// the customer's outstanding invoices with their balances; "TOTAL DUE";
// at the foot of every page the lines of the list "Statement Footer".
//
// The address is the customer's first address row in address-type order:
// the group handler brings the customer data module onto the customer
// (TdmCust::AddressControlCheck) and prints its Query_Address. While the
// customer window holds an edit that module cannot move, and the layout fails
// with a message (report::Error) rather than address a statement to the
// customer on screen.
#include "reporting/templates/ReportTemplate.h"

class TDMAcctAr;
class TdmCust;

class TqrxStatement : public TReportTemplate {
    Q_OBJECT
public:
    TqrxStatement(TDMAcctAr &accounts, TdmCust &customers, QObject *parent = nullptr);
    ~TqrxStatement() override;

    // At each customer: the letterhead, and the customer data module on the customer.
    bool QRGroup1BeforePrint(report::Band &band);

    report::Band *QRGroup1;  // group header on customer_code, a new page for each
    report::Band *QRBand1;   // group footer: TOTAL DUE
    report::Band *PageFooterBand1;
    report::Text *QRMemoAddress;
    report::Text *qrlStatementDate;  // set by the caller ("mm/dd/yy")
    report::Text *qrFooter_Memo;     // set by the caller (the "Statement Footer" lines)

private:
    TDMAcctAr &acct_;
    TdmCust &cust_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxStatement *qrxStatement;
