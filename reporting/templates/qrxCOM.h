#pragma once
// "COM Billable": the reported, unbilled labs billed one by one
// (dmCombinedReports->qCOMOut_). Made by the reports window for one printout.
#include "reporting/templates/ReportTemplate.h"

class TdmCombinedReports;

class TqrxCOM : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxCOM(TdmCombinedReports &reports, QObject *parent = nullptr);
};
