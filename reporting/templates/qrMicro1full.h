#pragma once
// The full microbiology report "Micro1": one page per microbiology lab, the
// sample information, the laboratory's section with the method, the results,
// the review and the sample-invalidation checks. No page counting: its
// total-pages labels stay empty.
//
// Set by the callers before a print: qrlSiteAddress (the site address in two
// lines) and the footer memos qrMemoFooter1 (a disclaimer until then) and
// qrMemoFooter2; the addressee rows (AddressRowsFor) for a print of the micro
// report run.
#include "reporting/templates/LabReportTemplate.h"

class TqrxMicro1Full : public TLabReportTemplate {
    Q_OBJECT
public:
    TqrxMicro1Full(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TqrxMicro1Full() override;

    // The disclaimer qrMemoFooter1 holds until a caller fills it.
    static const QString DefaultDisclaimer;

    // ---- handlers ---------------------------------------------------------------
    void QuickRepBeforePrint();
    bool PageHeaderBand1BeforePrint();
    // The invalidation list and the NELAC line, printed or not together; when
    // shown, each box checked by its condition.
    void DisplayNelac(bool show);
    // The checked or the unchecked box picture.
    QImage GetCheck(bool checked) const;

    // ---- bands and elements -------------------------------------------------------
    report::Band *PageHeaderBand1;
    report::Band *DetailBand1;
    report::Band *ChildBand1;
    report::Band *PageFooterBand1;

    report::Text *QRMemoAddress;
    report::Text *qrlSiteAddress;
    report::Text *lblLocation;
    report::Text *qrlPrevDate;
    report::Text *qrlCertLabID;  // the accreditation number
    report::Text *QRLabel_Contact;
    report::Image *qrImageCL;
    report::Image *qrImageCS;
    report::Image *qrImageCL18;
    report::Text *QRDTTMReviewed;
    report::Image *QRImageSig;
    report::Text *qrlNelac;
    report::Image *qrINelac;
    report::Text *qrMemoFooter1;
    report::Text *qrMemoFooter2;
    std::vector<report::Element *> InvalidationItems;  // labels, boxes and the Other text
    report::Image *qriOld;
    report::Image *qriLeak;
    report::Image *qriHeavy;
    report::Image *qriBottle;
    report::Image *qriTemp;
    report::Image *qriOther;
    report::Text *qrdbDocIdent;
    report::Text *qrlTotalPages;
    report::Text *qrlTotalPages2;
    report::Text *lblReportName;

    QImage qrImageChecked;
    QImage qrImageUnChecked;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxMicro1Full *qrxMicro1Full;
