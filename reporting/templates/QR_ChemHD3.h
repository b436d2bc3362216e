#pragma once
// The health-department chemistry report "ChemHD": on page 1 the full header
// with the sample identification, the case narrative and the column titles;
// on later pages a short header and a continuation header with the column
// titles and the lab number. One row per test with the "ND@" results split,
// then the lab's footer memo and the "Footer Chem HD" lines. Counts its pages.
//
// Set by the lab window before a print: QRLbBaseC (the comment's text part),
// qrFooter2 (the lines of "Footer Chem HD") and QRLabel_Contact.
#include "reporting/templates/LabReportTemplate.h"

class TQR_ChemHD3 : public TLabReportTemplate {
    Q_OBJECT
public:
    TQR_ChemHD3(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TQR_ChemHD3() override;

    // Header heights in template units: page 1, later pages.
    static constexpr double FirstHeader = 425;
    static constexpr double LaterHeader = 145;

    // ---- handlers ---------------------------------------------------------------
    void QuickRepBeforePrint();
    bool PageHeaderBand1BeforePrint(report::Band &band);
    bool DetailBand1BeforePrint();
    bool QRSubDetail1BeforePrint();
    // The sample-identification items of the page header, on or off.
    void displayHeaderBottom(bool show);

    // ---- bands and elements -------------------------------------------------------
    report::Band *PageHeaderBand1;
    report::Band *ChildBand1;
    report::Band *DetailBand1;
    report::Band *ChildBand2;
    report::Band *QRSubDetail1;
    report::Band *GroupFooterBand1;
    report::Band *ChildBand3;
    report::Band *PageFooterBand1;

    report::Text *MemoAddressHeader;
    report::Text *QRLabel_Contact;
    report::Text *qrlSourceID;
    report::Text *qrlSourceName;
    report::Text *QRLbBaseC;
    std::vector<report::Element *> HeaderBottom;  // switched by displayHeaderBottom
    report::Text *qrlTotalPages;  // stands in the detail band; prints nothing there
    report::Text *qrlResults;
    report::Text *qrlResults2;
    report::Text *qrlTestDate;
    report::Text *qrFooter2;
    report::Text *qrdbDocIdent;
    report::Text *qrlTotalPages2;
    report::Text *lblReportName;
    report::Image *QRImageSig;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_ChemHD3 *QR_ChemHD3;
