#pragma once
// The receipt of a lab: the laboratory (system-control record), the
// customer, the sample and the amounts due and paid. Made for one print and
// freed after it; printed straight on the default printer, not through
// print control.
//
//   TQR_Receipt1 receipt(*DataModule_Lab1, *dmCust);
//   receipt.QRLabel_DatePrinted->text = "Date Printed:  " + date;
//   print::JobResult r = receipt.Print();
#include "platform/print/Print.h"
#include "reporting/templates/LabReportTemplate.h"

class TQR_Receipt1 : public TLabReportTemplate {
    Q_OBJECT
public:
    TQR_Receipt1(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TQR_Receipt1() override;

    // Prints one copy on the default printer; ok once the server accepted the job.
    print::JobResult Print();

    report::Band *Band1Receipt;  // one per row of Query_Lab
    report::Text *QRLabel_DatePrinted;
};
