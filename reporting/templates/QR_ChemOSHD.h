#pragma once
// The health-department chemistry report "ChemHD" in the layout used with a
// combined second lab: the sample identification on every page, the case
// narrative (page 1 only) and the column titles (again on every page the
// rows continue on), one row per test with the "ND@" results split, the
// lab's footer memo after the rows, and the date reported and approval line
// at the foot of each page. Counts its pages.
//
// Set by the lab window before a print: QRLbBaseC (the comment's text part)
// and QRLabel_Contact (the attention text).
#include "reporting/templates/LabReportTemplate.h"

class TQR_ChemOSHD : public TLabReportTemplate {
    Q_OBJECT
public:
    TQR_ChemOSHD(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TQR_ChemOSHD() override;

    // ---- handlers ---------------------------------------------------------------
    void QR_ChemOSHDBeforePrint();
    bool Band2DetailBeforePrint();
    bool Band3QRGroupBeforePrint();
    bool Band3QRGroupChildBand1BeforePrint(report::Band &band);
    bool Band5QRSubDetailBeforePrint();

    // ---- bands and elements -------------------------------------------------------
    report::Band *Band1PageHeader;
    report::Band *Band2Detail;
    report::Band *Band3QRGroup;
    report::Band *Band3QRGroupChildBand1;
    report::Band *Band3QRGroupChildBand2;
    report::Band *Band3QRGroupChildBand3;
    report::Band *Band5QRSubDetail;
    report::Band *Band5GroupFooter;
    report::Band *Band6PageFooter;
    report::Band *Band6PageFooterChildBand1;

    report::Text *MemoAddressHeader;
    report::Text *QRLabel_Contact;
    report::Text *qrlSourceID;
    report::Text *qrlSourceName;
    report::Text *QRLbBaseC;
    report::Text *qrlTotalPages;
    report::Text *qrlResults;
    report::Text *qrlResults2;
    report::Text *qrlTotalPages2;
    report::Text *qrdbDocIdent;
    report::Text *lblReportName;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_ChemOSHD *QR_ChemOSHD;
