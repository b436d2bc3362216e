#pragma once
// The chemistry report of layout 1, "Chem1": the addressee, collection and
// receipt, the case narrative, one row per test of the lab, and a footer
// with the lab's footer memo above the approval line. Counts its pages;
// pages after the first carry a continuation header with "(Cont)".
//
// Set by the lab window before a print: QRLabel_Contact (the attention
// text), and whether the suggested maximums (QRLabel_Limit, QRLabel_Limit2,
// QRDBText_Limit) and the water-system id (QRLabel_PWSID, QRDBText_PWSID)
// print (their visible flags; they keep what the last print set).
#include "reporting/templates/LabReportTemplate.h"

class TQR_Chem1 : public TLabReportTemplate {
    Q_OBJECT
public:
    TQR_Chem1(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TQR_Chem1() override;

    // One footer line, in template units.
    static constexpr double FooterLine = 18;
    // The footer's lines for a footer memo: its lines (CR LF, LF or CR end one),
    // or more when its paragraphs wrap at the footer's width.
    int FooterLines(const QString &memo) const;

    // ---- handlers ---------------------------------------------------------------
    void QR_Chem1BeforePrint();
    bool Band1PageHeaderBeforePrint();
    bool Band2PageHeaderChildBeforePrint(report::Band &band);
    bool Band3Chem1TitleBeforePrint();
    bool Band3Chem1TitleChild1NarrativeBeforePrint();
    bool Band5SubDetailBeforePrint();

    // ---- bands and elements -------------------------------------------------------
    report::Band *Band1PageHeader;
    report::Band *Band2PageHeaderChild;
    report::Band *Band3Chem1Title;
    report::Band *Band3Chem1TitleChild1Narrative;
    report::Band *Band4ColumnHeader;
    report::Band *Band5SubDetail;
    report::Band *Band6PageFooter;

    report::Text *QRMemoAddress;
    report::Text *QRLabel_Page;
    report::Text *QRLabel_Limit2;
    report::Text *QRLabel_Contact;
    report::Text *QRLabel_PWSID;
    report::Text *QRDBText_PWSID;
    report::Text *lblLocation;
    report::Text *QRLabel_Limit;
    report::Text *QRDBText_Limit;
    report::Text *qrlDetLimit;
    report::Text *QRRichTextFooter;
    report::Text *QRLabelSigLine;
    report::Image *QRImageSig;
    report::Text *qrlPage;
    report::Text *qrlPageNumber;
    report::Text *qrlTotalPages;
    report::Text *qrdbDocIdent;
    report::Text *lblReportName;

    int PageCounter = 1;  // the continuation header's page number
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_Chem1 *QR_Chem1;
