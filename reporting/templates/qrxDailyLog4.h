#pragma once
// "Daily Log": the labs received in a span (dmCombinedReports->
// Query_LabsByDateDaily, in lab-number order), with a count and the sums of
// Total_due and Paid each time the date received changes from one row to the
// next. The reports window sets qrTitle1 ("Paid Labs" or empty).
#include "reporting/templates/ReportTemplate.h"

class TdmCombinedReports;

class TqrxDailyLog4 : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxDailyLog4(TdmCombinedReports &reports, QObject *parent = nullptr);
    ~TqrxDailyLog4() override;

    bool DetailBand1BeforePrint(report::Band &band);

    report::Text *qrTitle1;
    report::Text *qrdbTest;
    report::Text *qrlChemDesc;

private:
    TdmCombinedReports &reports_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxDailyLog4 *qrxDailyLog4;
