#pragma once
// "Not Reported": the labs received and not yet reported
// (dmCombinedReports->qNotReported_), in lab-number order.
#include "reporting/templates/ReportTemplate.h"

class TdmCombinedReports;

class TqrxNotReported : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxNotReported(TdmCombinedReports &reports, QObject *parent = nullptr);
    ~TqrxNotReported() override;

    bool DetailBand1BeforePrint(report::Band &band);

    report::Text *qrTitle2;  // the second title line, empty
    report::Text *qrdbTest;
    report::Text *qrlChemDesc;

private:
    TdmCombinedReports &reports_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxNotReported *qrxNotReported;
