#pragma once
// "To be Completed": the chemistry status window's lab rows of one test
// (dmCombinedReports->q3_), its lab number and water system name, under the
// print date and time and the test code as title.
#include "reporting/templates/ReportTemplate.h"

class TdmCombinedReports;

class TqrxChemStatus : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxChemStatus(TdmCombinedReports &reports, QObject *parent = nullptr);
    ~TqrxChemStatus() override;

    report::Text *QRLabelTitle;  // the test code
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxChemStatus *qrxChemStatus;
