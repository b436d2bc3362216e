#pragma once
// "AR - Invoices" (report title "Account's Receivable"): the open invoices of
// DMAcctAr's Query_Invoice by customer with their aging columns, the
// customers' sums and the grand totals. The aging sets the captions qrl30,
// qrl60 and qrl90, the reports window QRLabel_Criteria.
#include "reporting/templates/ReportTemplate.h"

class TDMAcctAr;

class TQR_AcctRec1 : public TReportTemplate {
    Q_OBJECT
public:
    explicit TQR_AcctRec1(TDMAcctAr &accounts, QObject *parent = nullptr);
    ~TQR_AcctRec1() override;

    report::Text *QRLabel_Criteria;
    report::Text *qrl30;
    report::Text *qrl60;
    report::Text *qrl90;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_AcctRec1 *QR_AcctRec1;
