#pragma once
// "EOM Billable": the unbilled labs of the end-of-month selection
// (dmCombinedReports->Query_LabsByDate), grouped by customer. The reports
// window sets lblEOMBillable2_HeaderInfo (the cut-off) before printing.
#include "reporting/templates/ReportTemplate.h"

class TDMAcctAr;
class TdmCombinedReports;

class TQR_EOMBillable2 : public TReportTemplate {
    Q_OBJECT
public:
    TQR_EOMBillable2(TDMAcctAr &accounts, TdmCombinedReports &reports, QObject *parent = nullptr);
    ~TQR_EOMBillable2() override;

    // For the time of a printout DMAcctAr's Query_Chem and Query_H2o follow
    // DataSource_BuildInv (re-opened); afterwards they are closed and follow
    // DataSource_LabLines again.
    void QR_EOMBillable2BeforePrint();
    void QR_EOMBillable2AfterPrint();
    bool Band4DetailBandBeforePrint(report::Band &band);

    report::Text *lblEOMBillable2_HeaderInfo;
    report::Text *qrdbType_of_sample;
    report::Text *qrlChemDesc;

private:
    TDMAcctAr &acct_;
    TdmCombinedReports &reports_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_EOMBillable2 *QR_EOMBillable2;
