#pragma once
// The microbiology report run: prints microbiology lab reports
// (qrxMicro1Full) and their invoices (QR_Invoice3) through print control
// (printCtrlPort()), once per address that each lab's address-control string
// names. No widgets: the worker window Form_MicroReport
// (FormMicroReportProcess.h) shows the labs and the memo and calls it; the lab
// window's print and the customer invoices window call it through that window.
//
//   TMicroReportRun run(acct, cust, lab, appl);
//   run.FormShow();                // the settings
//   DMAcctAr->Query_BuildInv holds the labs;
//   run.PrintMicroReport();        // the run; its summary is returned
//
// Every lab of a run is loaded explicitly: the lab module's views, the
// accounts module's customer and addresses (AddressControlSync) and its
// microbiology row, so nothing follows where another dataset stands. A
// position whose address type the customer lacks prints nothing.
//
// Print control is shown for the first lab of each block of 20 (or always
// while the lab window shows); the others print silently on the rows shown
// last for the same report name ("Mirco1Full", "Invoice"). The report of a
// lab is mailed once, to its own customer's site address when that address
// has e-mail active. Cancel in a shown print-control window ends the run;
// failed or cancelled prints end it with one summary message.
//
// After each block and at the end the memo is flushed: its text and the
// printer reset ESC "E" go as a raw job to the queue of setting microprinter;
// a failure is logged and shown once per run.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDataModule_Lab1;
class TDMAcctAr;
class TdmCust;
class TdmXAppl;

class TMicroReportRun {
public:
    TMicroReportRun(TDMAcctAr &acct, TdmCust &cust, TDataModule_Lab1 &lab, TdmXAppl &appl);

    // ---- seams ----------------------------------------------------------------------
    // Whether the lab window is showing (the program: Form_Lab1's visibility).
    std::function<bool()> LabWindowShowing;
    // The run starts (true) and ends (false): the window holds its lab grid.
    std::function<void(bool running)> OnRunning;
    // The memo's text changed (the window shows it).
    std::function<void(const QString &text)> OnMemo;

    // ---- settings (FormShow) ---------------------------------------------------------
    QString datepattern;            // setting DatePattern
    QString PrinterName;            // setting microprinter: the queue of the memo's flush
    QString MicroPrinterString;     // read, not used
    QString MicroReportPrintFirst;  // exactly "Y": reports before invoices
    int pagecnt = 0;                // labs since the run began or since the last block of 20

    // ---- routines ----------------------------------------------------------------------
    // Loads the settings.
    void FormShow();
    void FormClose();
    // Query_AddressR onto the address of the type that character xoffset of
    // addrControl names; false (and it stays) when the customer has none.
    bool SyncMultiAddress(const QString &addrControl, int xoffset);
    // The full report of the current Query_BuildInv lab to the address on
    // which Query_AddressR stands (mailed first when due). The print-control result.
    int PrintMicro();
    // The invoice of the current Query_BuildInv lab. The print-control result.
    int PrintMicroInvoice();
    int PrintMicroInvoiceFull(int startinv);
    // The invoices startinv..endinv in Query_Invoice, their lab lines and the
    // first one's customer and addresses ready for the invoice template.
    static void PrepInvoice(TDMAcctAr &acct, int startinv, int endinv);
    // The run over every row of Query_BuildInv. Returns the summary of what
    // failed or was cancelled (empty when everything went out).
    QString PrintMicroReport();
    // The memo's text and ESC "E" as a raw job on PrinterName (nothing without one).
    void FlushMemo();
    // The memo: what the next flush sends.
    const QString &Memo() const { return memo_; }
    void ClearMemo();

    // The order of a lab's steps: (position, invoice?) pairs.
    struct Step {
        int position;
        bool invoice;
        bool operator==(const Step &) const = default;
    };
    static QList<Step> Order(QString &addrControl, const QString &printFirst);

private:
    TDMAcctAr &acct_;
    TdmCust &cust_;
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    QString memo_;
    QStringList failures_;
    bool cancelled_ = false;
    bool flushFailureShown_ = false;
    QString mailedLab_;  // the lab whose report was mailed in this run
    bool show() const;
    void loadLab(const QString &labNo, const QString &customer);
    void note(int result, const QString &what);
    void setMemo(const QString &text);
};
