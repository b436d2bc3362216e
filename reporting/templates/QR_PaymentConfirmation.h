#pragma once
// "Payment Confirmation Report": the payments about to be posted (ordered by
// customer and invoice) with the parts of each split below it, and the totals
// of the payment lines. Printed straight on the default printer before a
// posting, from the rows the posting read (SetRows).
#include "platform/data/Dataset.h"
#include "platform/print/Print.h"
#include "reporting/templates/ReportTemplate.h"

#include <vector>

struct TPendingPayment;

class TQR_PaymentConfirmation : public TReportTemplate {
    Q_OBJECT
public:
    explicit TQR_PaymentConfirmation(QObject *parent = nullptr);
    ~TQR_PaymentConfirmation() override;

    // The payments to print; the totals are summed here.
    void SetRows(const std::vector<TPendingPayment> &rows);
    // One copy on the default printer; ok once the server accepted the job.
    print::JobResult Print();

    data::MemDataset *Query_NewPayments;  // Invoice_no, Customer_code, Paid, Total_due, Balance, Payment_Date, Check_No, TransKey
    data::MemDataset *Table_NewPaySplit;  // TransKey, Invoice_no, Paid, Total_due, Balance
    data::Money dTotalPaid, dTotalDue, dTotalBalance;

    report::Band *DetailBand1;
    report::Band *QRSubDetail1;
    report::Band *SummaryBand1;
};
