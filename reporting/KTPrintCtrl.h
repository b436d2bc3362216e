#pragma once
// Print control: the window "Print Control" through which reports go to the
// operator's printers, to PDF and to e-mail. For each user key and report
// name, table printctrl (dmXAppl->tblPrintCtrl_) keeps the printers that
// receive the report, with copies, an identification text and a paper source.
//
//   frmPrintCtrl->PrnRptUser(report, "Invoice", "ARTest", true);   // 1 when everything printed
//   frmPrintCtrl->PrnRptEmail(report, {}, {}, "a@x.test, b@y.test", {});
//
// The window lists its rows in mPrintCtrl, an in-memory copy of the filtered
// printctrl rows. A pending e-mail is one more row there (IsEmail) that is
// never written to printctrl; its recipients are forgotten after the send and
// when the window closes.
//
// While an output prints, mPrintCtrl stands on that output's row (and
// tblPrintCtrl_ on the matching printctrl row): a template prints the row's
// identification text from mPrintCtrl's field PrintCtrlDocIdent, which is
// empty for the e-mailed copy.
//
// Printer names reach CUPS through IPP only (platform/print), never a shell.
// A report e-mailed as PDF is written into "sent_pdf" in the user's data folder
// (SentPdfFolder()); the working folder never changes.
//
// The user key is the user name cut to the column's width (64), so that a long
// (domain) login is stored and matched again.
#include "platform/print/Print.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace data {
class DataSource;
class Db;
class DbGrid;
class MemDataset;
class TableDataset;
}  // namespace data
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TReportTemplate;

// Program-wide values read by the report templates.
// True while the output printing is an e-mailed PDF and "Sig on Email" is ticked.
extern bool isPDF;
// A printer chosen by its index in the printer list, for the templates that
// select their own printer. Printers are matched by name here: every match
// leaves them false and -1.
extern bool prnSet;
extern int prnIndex;

class TfrmPrintCtrl : public QDialog {
    Q_OBJECT
public:
    // Results of PrnRptUser.
    static constexpr int Silent = 0;      // a silent call that printed everything
    static constexpr int Printed = 1;     // Print: every chosen output went out
    static constexpr int Cancelled = 2;   // Cancel, Escape or the window closed
    static constexpr int NotPrinted = 3;  // Print (or a silent call): an output failed, or nothing printed

    explicit TfrmPrintCtrl(QWidget *parent = nullptr);
    ~TfrmPrintCtrl() override;

    // The connection changed: the rows of the last preparation belong to the
    // old database and are dropped.
    void setConnection(data::Db *db);

    // ---- entry points ---------------------------------------------------------
    // pReportName empty: the report's title; pUserName empty: the operator's
    // user name. pShowForm: prepares the rows and shows the window; the result
    // is Printed, NotPrinted or Cancelled. Silent: after 10 ms prints on the
    // rows and selection the last preparation left; Silent or NotPrinted.
    int PrnRptUser(TReportTemplate &pReport, const QString &pReportName, const QString &pUserName, bool pShowForm);
    // Prepares the rows, adds the e-mail row for pEmailAddresses (comma text;
    // addresses joined by ";" count as several)
    // and shows the window. pPDFFileName empty: a name made from the report's
    // Hint, pReportName and the date and time. Returns the window's result.
    int PrnRptEmail(TReportTemplate &pReport, const QString &pReportName, const QString &pUserName,
                    const QString &pEmailAddresses, const QString &pPDFFileName);
    // Pause or resume the default printer's queue; a refusal is shown and returned.
    print::Result PrinterPause();
    print::Result PrinterResume();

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

    // ---- operations (the buttons and the entry points use them) ---------------
    void PrintCtrlPrep();
    // The row of the printer of that name (any case) takes the copies; without
    // one (or with the identification flag on) a row is added for it.
    void LocatePrinter(const QString &sPrinterName, int iCopies);
    // Print: the selected rows, else every row. True when every chosen output went out.
    bool PrintSelected();
    bool PrintAll();
    // The first installed printer named exactly sPrinterName, else the first
    // whose name contains it (case-sensitive); it becomes the queue the next
    // output prints on. False when none does.
    bool SetDefaultPrinter(const QString &sPrinterName);
    void ClearEmailAddress();
    void ModifyCopies(int pIncrement);
    void DisplaySelectedCount();
    void GetSetup();
    void FormShow();
    void FormClose();

    // Buttons and menu entries.
    void bbnViewClick();
    void bbnPrintClick();
    void bbnSetupClick();
    void bbnDeleteClick();
    void btnSaveAsPDFClick();
    void bbnCancelClick();
    void IncreaseCopies1Click() { ModifyCopies(1); }
    void DecreaseCopies1Click() { ModifyCopies(-1); }
    void PaperSource1Click();
    void EditIdentificationText1Click();
    void SaveDatagrid1Click();
    void cbBinChange(int index);

    // Rows of the grid selected by the operator, in table order.
    QList<int> selectedRows() const;

    // ---- components -------------------------------------------------------------
    QPushButton *bbnView;
    QPushButton *bbnPrint;
    QPushButton *bbnSetup;
    QCheckBox *cbSig;
    data::DbGrid *dbgPrintCtrl;
    QPushButton *bbnDelete;
    QPushButton *btnSaveAsPDF;
    QPushButton *bbnCancel;
    QLabel *lbSelectedCount;
    QLabel *lbWin98;
    QComboBox *cbBin;
    QMenu *pmPrintCtrl;
    QAction *IncreaseCopies1;
    QAction *DecreaseCopies1;
    QAction *N1;
    QAction *PaperSource1;
    QAction *N2;
    QAction *EditIdentificationText1;
    QAction *N3;
    QAction *SaveDatagrid1;
    data::MemDataset *mPrintCtrl;      // the rows shown: printctrl rows, then the e-mail row
    data::DataSource *dsmPrintCtrl;

    // ---- state ------------------------------------------------------------------
    std::vector<int> CWPrintCtrl;  // column widths of dbgPrintCtrl
    TReportTemplate *gQuickRep = nullptr;
    QString gsUserName;
    QString gsReportName;
    QString gsPrinterName;    // last printer chosen in Setup
    QString gsDefaultPrinter; // at the last preparation
    QString gsPrintQueue;     // the queue SetDefaultPrinter found
    bool gsPrintToBin = false;
    QString osVersion;
    QString pcIdentificationText;
    QString pcPDFFileName;       // name of the pending e-mail's PDF
    QStringList pcEmailAddresses;  // recipients of the pending e-mail
    QString LastPdfFile;  // absolute path of the last PDF written for e-mail

protected:
    void reject() override;  // Cancel

private:
    enum class Outcome { Skipped, Done, Failed };
    struct RowValues;

    data::TableDataset &table() const;
    QString userKey(const QString &userName) const;
    bool identFlag();
    void applyLayout();
    void setFilterOnTable();
    void rebuildRows(bool keepSelection);
    void appendRow(const RowValues &v);
    bool moveToRow(int row);
    bool moveTableTo(const QVariant &rowId);
    void setRowValue(int row, const QString &field, const QVariant &value);
    void addEmailRow(const QString &name);
    bool isEmailRow(int row) const;
    QVariant rowValue(int row, const QString &field) const;
    QStringList selectionKeys() const;
    void selectKeys(const QStringList &keys);
    QString rowKey(int row) const;
    int printRows(const QList<int> &rows, const QString &where, bool &failed);
    Outcome PrintIt(const QString &pPrinterName, int pCopies, const QVariant &pBin, bool email);
    Outcome printOnPaper(const QString &pPrinterName, int pCopies, const QVariant &pBin);
    Outcome emailPdf();
    QString findQueue(const QString &name, QString *error = nullptr) const;
    void fail(const QString &code, const QString &logText, const QString &shown);
    int showWindow();
    bool guarded(const std::function<void()> &action);

    QString printerListError_;  // why the last printer match could not list the printers
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmPrintCtrl *frmPrintCtrl;
