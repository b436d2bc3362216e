#pragma once
// The EDI window: the health department's EDI text of the labs the reports
// window selected, shown, saved to disk or printed. Its caption, the report's
// name, alone picks the pass when it is shown: "OSHD - EDI Report" the
// microbiology pass, "OSHD - EDI Chem" the chemistry pass, another nothing.
// The records are built by THDEDIFile; the window shows them, tells the
// pass's progress to Progress (the program: the reports window's progress
// bar), holding its own controls off meanwhile, and keeps the file-name box.
//
// After a pass that stopped, the file-name box of the microbiology pass shows
// the message instead of a file name and Save to Disk repeats the message
// (RunErr) instead of saving; Print still prints the text.
#include "platform/ui/Lazy.h"
#include "platform/ui/Progress.h"
#include <QDate>
#include "reporting/edi/HDEDIFile.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDMAcctAr;

// The message that stopped the last pass; empty when it ran through.
extern QString RunErr;

class TForm_HDEDIx : public QDialog {
    Q_OBJECT
public:
    explicit TForm_HDEDIx(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TForm_HDEDIx() override;

    // The reports window's call: the caption becomes the report name, the pass
    // runs when the window shows, modally through ui::seam().
    int Execute(const QString &reportName, TEdiPass pass);
    // The pass the next show runs.
    void SetPass(TEdiPass pass) { pass_ = pass; }

    // Handlers, callable from tests.
    void FormShow();
    void FormClose();
    void RunEDIRpt();
    void RunEDIChmRpt();
    void BitBtn_SaveDiskClick();
    void BitBtn_PrintClick();

    // Where a pass's progress goes (the program: the reports window's progress bar); none: nowhere.
    ui::Progress *Progress = nullptr;
    // The date of the proposed file name (today unless a test sets it).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // Where Save to Disk maps drive paths ("C:\DATA\" lies in <DataRoot>/c/DATA); the data folder unless set.
    QString DataRoot;

    // Components.
    QWidget *Panel1;
    QLabel *Label1;  // "HD-EDI Data"
    QPlainTextEdit *RichEdit1;
    QLabel *Label2;  // "&File Name:"
    QLineEdit *Edit_Filename;
    QPushButton *BitBtn_SaveDisk;
    QPushButton *BitBtn_Print;
    QPushButton *BitBtn_Close;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TDMAcctAr &acct_;
    bool fixedPitchSet_ = false;
    TEdiPass pass_ = TEdiPass::None;
    void showLines(const QStringList &lines);
    THDEDIFile::Result runPass(const std::function<THDEDIFile::Result(THDEDIFile &)> &pass);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TForm_HDEDIx> Form_HDEDIx;
