#pragma once
// Print control as rules and templates reach it: the entry points of the
// print-control window (TfrmPrintCtrl) without the window. program/App wires
// the program's port (onto frmPrintCtrl); until then printCtrlPort() is null.
//
//   if (TPrintCtrlPort *pc = printCtrlPort())
//       pc->PrnRptUser(*QR_Invoice3, "Invoice", ARTestUser, true);
#include "platform/print/Print.h"

#include <QString>

class TPrintedReport;

class TPrintCtrlPort {
public:
    // Results of PrnRptUser and PrnRptEmail.
    static constexpr int Silent = 0;      // a silent call that printed everything
    static constexpr int Printed = 1;     // Print: every chosen output went out
    static constexpr int Cancelled = 2;   // Cancel, Escape or the window closed
    static constexpr int NotPrinted = 3;  // an output failed, or nothing printed

    virtual ~TPrintCtrlPort() = default;
    // See TfrmPrintCtrl::PrnRptUser and PrnRptEmail.
    virtual int PrnRptUser(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                           bool pShowForm) = 0;
    virtual int PrnRptEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                            const QString &pEmailAddresses, const QString &pPDFFileName) = 0;
    // Resumes the default printer's queue; a refusal is shown and returned.
    virtual print::Result PrinterResume() = 0;
    // The identification text of the output being printed (PrintCtrlDocIdent
    // of the current row); empty outside print control and for the e-mailed copy.
    virtual QString DocIdent() const = 0;
};

TPrintCtrlPort *printCtrlPort();
void setPrintCtrlPort(TPrintCtrlPort *port);
