#pragma once
// The microbiology test report "Micro2": sample information, the case
// narrative, the coliform and (or) nitrate results, and a footer of the
// "Micro2 Footer" list and the lab's footer memo. Counts its pages.
//
// Set by the lab window before a print: QRLabelMethod1 (the method code),
// QRLabel_Contact (the attention text), and which of Band2Coliform and
// Band3SubDetailNitrate prints (their visible flags).
#include "reporting/templates/LabReportTemplate.h"

class TQR_MicroRpt2 : public TLabReportTemplate {
    Q_OBJECT
public:
    TQR_MicroRpt2(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TQR_MicroRpt2() override;

    // The list setting of the footer's standard lines (read by its description).
    static const QString FooterList;  // "Micro2 Footer"

    // ---- handlers ---------------------------------------------------------------
    void QR_MicroRpt2BeforePrint();
    bool Band1PageHeaderBeforePrint();
    bool Band1PageHeaderChildBeforePrint();

    // ---- bands and elements -------------------------------------------------------
    report::Band *Band1PageHeader;
    report::Band *Band1PageHeaderChild;
    report::Band *Band1PageHeaderChildBand2;
    report::Band *Band2Coliform;
    report::Band *Band3SubDetailNitrate;
    report::Band *Band4PageFooter;

    report::Text *QRMemoAddress;
    report::Text *QRLabel_Contact;
    report::Text *lblLocation;
    report::Text *qrlCertLabID;
    report::Text *QRLabelMethod1;
    report::Text *QRMemoFooter1;
    report::Text *QRLabelSigLine;
    report::Image *QRImageSig;
    report::Text *qrlPage;
    report::Text *qrlPageNumber;
    report::Text *qrlTotalPages;
    report::Text *qrdbDocIdent;
    report::Text *lblReportName;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_MicroRpt2 *QR_MicroRpt2;
