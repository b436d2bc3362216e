#pragma once
// The e-mail test bench window frmUtilEmail ("Email Testing"): a thin face of
// the sending routines in EmailSender.h (TEmailSender), and the PDF export
// settings (TPdfFilter) that the program wires into print control.
#include "platform/ui/Lazy.h"
#include "reporting/printing/EmailSender.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace data {
class Db;
}
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmUtilEmail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUtilEmail(data::Db *db = nullptr, QWidget *parent = nullptr);
    ~TfrmUtilEmail() override;

    // The connection the Owner row is read from.
    void setConnection(data::Db *db) { db_ = db; }
    TEmailSender &sender() { return sender_; }

    TEmailResult SendMailWithAttachment(const QString &recipients, const QString &subject, const QString &bodyText,
                                        const QString &attachmentFileName);
    TEmailResult SendTextEmail(const QString &FromEmail, const QString &ToEmails, const QString &BCCEmails,
                               const QString &Subject, const QString &TextBody, const QString &FromName,
                               const QString &AttachFilename);
    TEmailResult SetupEmailComponents();
    // Appends a line to lbLog and repaints it at once (sending blocks the loop).
    void AddToLog(const QString &line);

    // Starts a PDF document for the reports exported next (print control passes
    // margins -10 and -20); pTitle does not reach the document.
    void OpenPDF(const QString &pFileName, const QString &pTitle, int iLeftMargin, int iTopMargin);
    // Ends the document and frees PDFFilt.
    void ClosePDF();
    // Enables (true) or disables every printable element of a report whose
    // tag is 1: the report's descendants with the properties "tag" and "enabled"
    // (::PlainPaperLayout, PrintedReport.h).
    static void PlainPaperLayout(QObject *TQR, bool isPlainPaper);
    std::unique_ptr<TPdfFilter> PDFFilt;

    // Test bench buttons.
    void btnSimpleTestClick();
    void btnSendAttachedEmailClick();

    QLabel *Label1;  // "To Email Addres:"
    QLineEdit *edtToEmail;
    QLabel *Label2;  // "Subject:"
    QLineEdit *edtSubject;
    QLabel *Label3;  // "Body:"
    QPlainTextEdit *Memo1;
    QPushButton *btnSimpleTest;
    QPushButton *btnSendAttachedEmail;
    QLabel *Label4;  // "Log:"
    QListWidget *lbLog;

private:
    bool checkEntries();
    void report(const TEmailResult &result);
    data::Db *db_;
    TEmailSender sender_;
};

// The program's instance (the program makes it on its first use); set by
// whoever creates it.
extern ui::Global<TfrmUtilEmail> frmUtilEmail;
