#pragma once
// "Invoice Summary": the invoices of DMAcctAr's Query_Invoice with the sums of
// their totals and balances. The reports window sets QRLabel_Spec (the date
// span) and makes the template for one printout.
#include "reporting/templates/ReportTemplate.h"

class TDMAcctAr;

class TQRInvoiceSum : public TReportTemplate {
    Q_OBJECT
public:
    explicit TQRInvoiceSum(TDMAcctAr &accounts, QObject *parent = nullptr);

    report::Text *QRLabel_Spec;
};
