#pragma once
// Print control's rules, without a window: through them reports go to the
// operator's printers, to PDF and to e-mail. For each user key and report
// name, table printctrl (TdmXAppl::tblPrintCtrl_) keeps the printers that
// receive the report, with copies, an identification text and a paper source.
// The window TfrmPrintCtrl (KTPrintCtrl.h) binds its controls to one
// TPrintControl and offers the entry points PrnRptUser and PrnRptEmail.
//
//   TPrintControl pc(&applModule);
//   pc.Begin(report, "Invoice", "ARTest");
//   pc.PrintCtrlPrep();                  // the rows of the user key and report
//   pc.setSelectedRows({1});
//   pc.PrintSelected();                  // true when every chosen output went out
//
// The rows are mPrintCtrl, an in-memory copy of the filtered printctrl rows.
// A pending e-mail is one more row there (IsEmail) that is never written to
// printctrl; its recipients are forgotten after the send and by
// ClearEmailAddress. The selection is kept as row keys, so it survives the
// rows being read again; a preparation clears it, and a later silent print
// (PrintSilently) prints on what the last preparation and selection left.
//
// While an output prints, mPrintCtrl stands on that output's row (and
// tblPrintCtrl_ on the matching printctrl row): a template prints the row's
// identification text from mPrintCtrl's field PrintCtrlDocIdent, which is
// empty for the e-mailed copy.
//
// Printer names reach CUPS through IPP only (platform/print), never a shell.
// A report e-mailed as PDF is written into "sent_pdf" in the user's data
// folder (SentPdfFolder()) under a name no other file has; the working folder
// never changes. Messages go through ui::seam(); failures are also written to
// the error log.
//
// Several desks share printctrl: the rows are read again when another desk
// changed them (preparation, a printer choice, a print), copies worked out
// from a row another desk changed meanwhile are refused (the rows then show
// what is stored), and a printer row is added under a lock on the user key
// and report name (Db::exclusively), so that two desks choosing the same
// printer, or storing the default printer's row of a report, make one row.
//
// The user key is the user name cut to the column's width (64), so that a long
// (domain) login is stored and matched again.
#include "platform/print/Print.h"
#include "reporting/printing/EmailSender.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

namespace data {
class MemDataset;
class TableDataset;
}  // namespace data
class TdmXAppl;
class TPrintedReport;

// A printer chosen by its index in the printer list, for the templates that
// select their own printer. Printers are matched by name here: every match
// leaves them false and -1.
extern bool prnSet;
extern int prnIndex;

class TPrintControl : public QObject {
    Q_OBJECT
public:
    // appl: the settings store whose tblPrintCtrl_, settings, counters and
    // error log print control uses.
    explicit TPrintControl(TdmXAppl *appl, QObject *parent = nullptr);
    ~TPrintControl() override;

    // ---- seams ----------------------------------------------------------------
    // The time of a generated PDF name.
    std::function<QDateTime()> clock;
    // The e-mail module (the program wires frmUtilEmail's): the PDF export
    // settings around an e-mailed PDF, and the send. Without a send the
    // e-mail row fails: "the e-mail module is not available."
    std::function<void(const QString &file, const QString &title)> OpenPDF;
    std::function<void()> ClosePDF;
    std::function<TEmailResult(const QString &recipients, const QString &subject, const QString &body,
                               const QString &attachment)>
        SendMailWithAttachment;

    // ---- rules ----------------------------------------------------------------
    // The text up to and including its first ")"; the whole text without one.
    static QString SpecialTrim(const QString &sName);
    // Trimmed, lower case, without | " : \ < > / * ?
    static QString Cleanse(const QString &rFileName);
    // Comma text: items separated by commas or by blanks outside double quotes.
    static QStringList SplitCommaText(const QString &text);
    // The PDF name made when the caller gives none: hint, report name, date
    // and time, ".pdf", cleansed, blanks as "_" (12132026_30512_pm.pdf).
    static QString GeneratedPdfName(const QString &hint, const QString &reportName, const QDateTime &at);
    // The fourteen paper sources (PrintCtrlBin 0..13) and their CUPS keywords.
    static const QStringList &BinNames();
    static QString BinMediaSource(int bin);  // empty for an unknown bin
    // The folder of the e-mailed PDF files: "sent_pdf" in the user's data folder
    // (an installed program's own folder is read-only).
    static QString SentPdfFolder();
    // Of the installed printers, the one named name, else the first whose name
    // contains it (both case-sensitive); empty when none, or for an empty name.
    static QString MatchPrinter(const QStringList &installed, const QString &name);

    // ---- a call ------------------------------------------------------------------
    // The report, report name and user key of the call. An empty report name
    // is the report's title, an empty user key the operator's user name.
    void Begin(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName);
    // The e-mail call: prepares the rows (report name and user key taken as
    // given), adds the e-mail row for pEmailAddresses (comma text; addresses
    // joined by ";" count as several) and sets
    // the PDF name: pPDFFileName cleansed, or, when that leaves no usable
    // name, one made from the report's Hint, the report name and the clock.
    void BeginEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                    const QString &pEmailAddresses, const QString &pPDFFileName);
    // Prepares the rows of the user key and report: the default printer's row
    // is added on a first use; the selection and a pending e-mail are
    // dropped; Caption is the report name, or the page count of a report that
    // asks for one.
    void PrintCtrlPrep();
    // The printer's row gets the copies (identification off and a row of that
    // name, any case, exists), else a new row is stored for it. The row
    // becomes the current one.
    void LocatePrinter(const QString &sPrinterName, int iCopies);
    // After 10 ms, prints on the rows and selection the last preparation left.
    bool PrintSilently();
    // Before a silent print of the call's user key and report name: the rows
    // and selection of the last shown window of that name are prepared again
    // when another name was prepared since (so that invoices never print on a
    // report's printers). False when no window of that name was shown yet:
    // the caller shows one.
    bool PrepareSilent();
    // Keeps the current selection as the one of this user key and report name
    // (the window calls it when a shown window closes).
    void RememberShown();
    // The selected rows, else every row. True when every chosen output went
    // out; a row that fails is reported and the others still print.
    bool PrintSelected();
    bool PrintAll();
    // The first installed printer named exactly sPrinterName, else the first
    // whose name contains it (case-sensitive); it becomes the queue the next
    // output prints on. False when none does.
    bool SetDefaultPrinter(const QString &sPrinterName);
    // Drops the pending e-mail: its row and its recipients.
    void ClearEmailAddress();
    // The report as a PDF file (the plain-paper layout, no signature); an
    // error is shown and returned.
    print::Result SaveAsPdf(const QString &file);
    // A finished PDF file, printed as it is (no window, no report): on every
    // stored row of the user key and report name with copies above 0 (its
    // printer, copies and paper source), else once on the default printer.
    // A refusal is shown and logged; the number of rows that printed comes back.
    struct PdfPrint {
        int printed = 0;
        int failed = 0;
    };
    PdfPrint PrintPdfFile(const QString &file, const QString &reportName, const QString &userName);
    // Reads the rows again when another desk changed printctrl (keeping the
    // current row, selection and pending e-mail); true when it did.
    bool CatchUpRows();
    // The connection changed: the rows, selection and pending e-mail of the
    // last preparation belong to the old database and are dropped.
    void DropRows();
    // Pause or resume the default printer's queue; a refusal is shown and returned.
    print::Result PrinterPause();
    print::Result PrinterResume();

    // ---- the current row ---------------------------------------------------------
    // Copies + pIncrement, kept when not below 0.
    void ModifyCopies(int pIncrement);
    void SetIdentificationText(const QString &text);
    void SetBin(int bin);
    // Deletes the current row (the e-mail row: drops the pending e-mail).
    void DeleteCurrentRow();
    // The current row's index; -1 when there is none.
    int currentRow() const;

    // ---- settings ----------------------------------------------------------------
    // ApplZPrintCtrlDocIdentFlag: identification texts shown and every printer
    // choice a new row.
    bool IdentFlag();
    // Reads PrintToBin (paper sources offered and sent) and DefaultBin.
    void GetSetup();

    // ---- rows and selection --------------------------------------------------------
    data::MemDataset *mPrintCtrl;  // the rows: printctrl rows, then the e-mail row
    int rowCount() const;
    QVariant rowValue(int row, const QString &field) const;
    bool isEmailRow(int row) const;
    // Selected rows in table order.
    QList<int> selectedRows() const;
    void setSelectedRows(const QList<int> &rows);

    // ---- state of the call ---------------------------------------------------------
    TPrintedReport *gQuickRep = nullptr;
    QString gsUserName;
    QString gsReportName;
    QString gsDefaultPrinter;  // at the last preparation
    QString gsPrintQueue;      // the queue SetDefaultPrinter found
    bool gsPrintToBin = false;
    QString osVersion;
    QString pcPDFFileName;         // name of the pending e-mail's PDF
    QStringList pcEmailAddresses;  // recipients of the pending e-mail
    QString LastPdfFile;           // absolute path of the last PDF written for e-mail
    QString Caption;               // the window's caption after a preparation
    bool SigOnEmail = true;        // "Sig on Email": the e-mailed PDF carries the signature
    int LastPrinted = 0;           // outputs that went out in the last PrintSelected or PrintAll
    // The outputs of the last PrintSelected or PrintAll by kind and outcome.
    struct Outputs {
        int printed = 0, printFailed = 0;  // printer rows
        int mailed = 0, mailFailed = 0;    // the e-mail row
    };
    Outputs LastOutputs;

signals:
    // The selection changed through the rules (rows read again, a row added
    // or removed); the window shows selectedRows().
    void selectionChanged();

private:
    enum class Outcome { Skipped, Done, Failed };
    struct RowValues;
    // When a printer row is added: always, unless the report has a row for
    // that printer, or unless it has any row (the default printer's row).
    enum class AddUnless { Never, SamePrinter, AnyRow };

    TdmXAppl &appl() const;
    data::TableDataset &table() const;
    QString userKey(const QString &userName) const;
    void setFilterOnTable();
    void rebuildRows(bool keepSelection);
    // The printer's row, stored under the lock unless `unless` finds one; the
    // row id and whether this call stored it.
    std::pair<QVariant, bool> addPrinterRow(const QString &name, int copies, AddUnless unless);
    void appendRow(const RowValues &v);
    bool moveToRow(int row);
    bool moveTableTo(const QVariant &rowId);
    void setRowValue(int row, const QString &field, const QVariant &value);
    void addEmailRow(const QString &name);
    QString rowKey(int row) const;
    void selectKeys(const QStringList &keys);
    int printRows(const QList<int> &rows, const QString &where, bool &failed);
    Outcome PrintIt(const QString &pPrinterName, int pCopies, const QVariant &pBin, bool email);
    Outcome printOnPaper(const QString &pPrinterName, int pCopies, const QVariant &pBin);
    Outcome emailPdf();
    print::Result writePdf(const QString &path);
    QString findQueue(const QString &name, QString *error = nullptr) const;
    void fail(const QString &code, const QString &logText, const QString &shown);

    TdmXAppl *appl_;
    QStringList selection_;     // keys of the selected rows
    QString preparedKey_;       // user key and report name of the last preparation
    QHash<QString, QStringList> shownSelections_;  // per user key and report name: the last shown selection
    QString printerListError_;  // why the last printer match could not list the printers
};
