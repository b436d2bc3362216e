#pragma once
// The lab window's print of the current lab (Print, Footer, Button2): the
// report name, the report date and reporter ("Report Information"), the
// footer, the pre-print checks of chemistry labs, the comment's markers, the
// invoice at print of a microbiology lab billed per lab, and each report and
// invoice sent through print control once per address that the customer's
// address-control string names (TLabReportRules::Deliveries).
//
//   TLabPrint print(labModule, custModule, accountsModule, applModule, results);
//   print.BitBtn_ReportClick();
//
// A delivery that fails or is cancelled, and a report or invoice that finds
// none of the addresses it is meant for, end the print with one summary
// message (each copy's outcome), which is also returned; Cancel in a shown print-control window
// ends the print. An invoice made at this print of which no copy went out is
// withdrawn again (TLabReportRules::WithdrawInvoice), and the operator told.
#include "samples/labs/LabReportRules.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDataModule_Lab1;
class TdmCust;
class TDMAcctAr;
class TdmXAppl;
class TLabResults;
class TPrintControl;
class TReportTemplate;

class TLabPrint {
public:
    TLabPrint(TDataModule_Lab1 &lab, TdmCust &cust, TDMAcctAr &acct, TdmXAppl &appl, TLabResults &results);

    // ---- seams ---------------------------------------------------------------------
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // The date a lab not yet reported is offered (the program: the working
    // date); unset: Today.
    std::function<QDate()> WorkingDay;
    // The reporters offered (the lab window's analyst list).
    std::function<QStringList()> Reporters;
    // Shows the lab again on screen (the lab window's ShowLab with "Show").
    std::function<void(const QString &labNo)> ShowLab;
    // The report-footer window for the lab (shown modally).
    std::function<void()> ShowFooter;
    // The state laboratory form of the current lab (the state-form window,
    // shown modally). Unset: the PDF button says the form is not available.
    std::function<void()> ShowStateForm;
    // The receipt, printed directly on the default printer.
    std::function<void()> PrintReceipt;
    // "Report Information" for a lab not yet reported: the title, the
    // reporters offered, the lab's report date (invalid: none), the date
    // offered instead and the reporter. False when cancelled; else the date
    // and reporter typed. Unset: cancelled.
    std::function<bool(const QString &title, const QStringList &reporters, const QDate &reported,
                       const QDate &workingDay, QString &reportedBy, QDate &date)>
        AskReportInformation;
    // "Chemical Print Options" of a "Chem1" report: false when cancelled (the
    // optional items stay hidden); else whether the limits and the PWSID show.
    std::function<bool(bool &limits, bool &pwsid)> AskChem1Options;
    // The second lab of a combined chemistry report among labs; empty when
    // cancelled.
    std::function<QString(const QStringList &labs)> PickLab;
    // Print control's rules, whose LastPrinted counts the outputs of each call
    // through printCtrlPort() (the program: frmPrintCtrl's); without them or
    // the port nothing is sent.
    std::function<TPrintControl *()> PrintRules;

    // ---- entry points --------------------------------------------------------------
    // Print: the whole print of the current lab. Returns the summary of the
    // deliveries that failed or were cancelled (empty when all went out).
    QString BitBtn_ReportClick();
    // Footer: the footer step for "Micro2", "Chem1" and "ChemHD" labs.
    void BitBtnFootClick();
    // Button2: the drinking-water form (qrDrinkingWPDF) through print control
    // for the lab's customer (the comment's when it redirects). PDF: saves
    // the lab's edits, then the state laboratory form (ShowStateForm).
    void Button2Click();
    void btnPDFClick();

    // ---- routines ------------------------------------------------------------------
    QString NameOfReport();
    // Reads the lab's comment: redirect, attention; false when it names a
    // customer that does not exist (the print stops, the operator told).
    bool ReadComment(TLabReportRules::CommentMarkers &markers);
    // The footer paragraphs of the lab (and, for "Chem1" and "Micro2", the
    // comment's markers read); false when the comment names an unknown customer.
    bool TakeCareOfLabsRptFooter(const QString &reportName, bool showWindow);
    // Sends the report (or the invoice template, kind Invoice, for invoice
    // invoiceNo) to the customer's addresses. False when print control was
    // cancelled (the print ends).
    bool PrintControl(TReportTemplate &report, const QString &customer, const QString &addrControl,
                      TLabReportRules::Kind kind, int invoiceNo = 0);

    // Outputs (printer rows, e-mails) that went out during the last PrintControl.
    int SentCopies() const { return sent_; }
    // The summary of the current print so far.
    QStringList Failures() const { return failures_; }

    // The rules on the lab module's connection.
    TLabReportRules rules() const;

    // The lab reports that NameOfReport names, one row each: what Print does
    // and what the footer step is.
    struct ReportKind {
        QString name;
        void (TLabPrint::*print)();
        // The footer step (TakeCareOfLabsRptFooter) runs first, and a comment
        // naming an unknown customer ends the print.
        bool footerFirst;
        // The report has a footer of its own (the Footer button); the footer
        // step of any other report only logs "Bad Report Name".
        bool footer;
        // The footer text of a lab that has none yet; the lab's comment is then
        // read too. Null: neither.
        QString (TLabPrint::*footerText)();
    };
    static const QList<ReportKind> &ReportKinds();
    // The row of the name; null for any other name.
    static const ReportKind *KindOf(const QString &name);

private:
    TDataModule_Lab1 &lab_;
    TdmCust &cust_;
    TDMAcctAr &acct_;
    TdmXAppl &appl_;
    TLabResults &results_;
    QStringList failures_;
    int sent_ = 0;
    bool redirect_ = false;
    QString redirectCode_;

    QString field(const QString &name) const;
    // The attention label of every lab template that has one.
    void SetAttention(const QString &attention);
    QString summary();
    void ReceiptPrint();
    void Chem1Print();
    void ChemHdPrint();
    void ChemHdPrint2();
    void Micro1Print();
    void Micro1FullPrint();
    void Micro2FullPrint();
    QString ChemFooter();
    QString MicroFooter();
};
