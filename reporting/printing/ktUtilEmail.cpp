/*
 * Builds the e-mail test bench: To, Subject and Body boxes with two send buttons on the left, and
 * a log list on the right. Sending and the reading of the Owner settings belong to sender_
 * (TEmailSender). This window supplies the database read, routes the sender's log lines into lbLog
 * and forwards the public send calls unchanged. It also holds the PDF export filter PDFFilt from
 * OpenPDF until ClosePDF.
 */
#include "reporting/printing/ktUtilEmail.h"

#include "platform/data/Db.h"
#include "platform/os/Os.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintedReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

// Filled lazily by the program; the destructor clears it only when it points at this window.
ui::Global<TfrmUtilEmail> frmUtilEmail;

// --- Window ------------------------------------------------------------------

TfrmUtilEmail::TfrmUtilEmail(data::Db *db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmUtilEmail"));
    setWindowTitle(QStringLiteral("Email Testing"));

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    auto *leftLayout = new QVBoxLayout(left);
    Label1 = new QLabel(QStringLiteral("To Email Addres:"), left);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtToEmail = new QLineEdit(left);
    edtToEmail->setObjectName(QStringLiteral("edtToEmail"));
    Label1->setBuddy(edtToEmail);
    Label2 = new QLabel(QStringLiteral("Subject:"), left);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtSubject = new QLineEdit(QStringLiteral("test from Velmora"), left);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    Label2->setBuddy(edtSubject);
    Label3 = new QLabel(QStringLiteral("Body:"), left);
    Label3->setObjectName(QStringLiteral("Label3"));
    Memo1 = new QPlainTextEdit(left);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(QStringLiteral("This is a test email from the Velmora Laboratory \n"
                                       "Information Manager application."));
    Label3->setBuddy(Memo1);
    btnSimpleTest = new QPushButton(QStringLiteral("send simple &text email"), left);
    btnSimpleTest->setObjectName(QStringLiteral("btnSimpleTest"));
    btnSimpleTest->setAutoDefault(false);
    btnSendAttachedEmail = new QPushButton(QStringLiteral("send email with &attach..."), left);
    btnSendAttachedEmail->setObjectName(QStringLiteral("btnSendAttachedEmail"));
    btnSendAttachedEmail->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSimpleTest);
    buttons->addWidget(btnSendAttachedEmail);
    leftLayout->addWidget(Label1);
    leftLayout->addWidget(edtToEmail);
    leftLayout->addWidget(Label2);
    leftLayout->addWidget(edtSubject);
    leftLayout->addWidget(Label3);
    leftLayout->addWidget(Memo1, 1);
    leftLayout->addLayout(buttons);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("Panel2"));
    auto *rightLayout = new QVBoxLayout(right);
    Label4 = new QLabel(QStringLiteral("Log:"), right);
    Label4->setObjectName(QStringLiteral("Label4"));
    lbLog = new QListWidget(right);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    rightLayout->addWidget(Label4);
    rightLayout->addWidget(lbLog, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    resize(760, 420);

    // The Owner row is read when a send asks for it, not at construction, so a connection set
    // later through setConnection is used. With no connection the send gets an exception instead
    // of a null dereference.
    sender_.ownerSource = [this] {
        if (!db_) throw std::runtime_error("No database connection for the e-mail settings");
        return ReadOwnerMail(*db_);
    };
    // The sender's log and clear requests land in lbLog, so every send run shows its progress in
    // the right-hand list.
    sender_.OnAddToLog = [this](const QString &line) { AddToLog(line); };
    sender_.OnClearLog = [this] { lbLog->clear(); };

    connect(btnSimpleTest, &QPushButton::clicked, this, &TfrmUtilEmail::btnSimpleTestClick);
    connect(btnSendAttachedEmail, &QPushButton::clicked, this, &TfrmUtilEmail::btnSendAttachedEmailClick);
}

TfrmUtilEmail::~TfrmUtilEmail()
{
    // Another window may have been installed in the global since; it is cleared only while it
    // still names this one.
    if (frmUtilEmail.made() == this) frmUtilEmail = nullptr;
}

TEmailResult TfrmUtilEmail::SendMailWithAttachment(const QString &recipients, const QString &subject,
                                                   const QString &bodyText, const QString &attachmentFileName)
{
    // A pass-through; results, including failures, come straight from sender_.
    return sender_.SendMailWithAttachment(recipients, subject, bodyText, attachmentFileName);
}

TEmailResult TfrmUtilEmail::SendTextEmail(const QString &FromEmail, const QString &ToEmails, const QString &BCCEmails,
                                          const QString &Subject, const QString &TextBody, const QString &FromName,
                                          const QString &AttachFilename)
{
    return sender_.SendTextEmail(FromEmail, ToEmails, BCCEmails, Subject, TextBody, FromName, AttachFilename);
}

TEmailResult TfrmUtilEmail::SetupEmailComponents()
{
    return sender_.SetupEmailComponents();
}

// Scrolling to the end keeps the newest line in view while a send is still running.
void TfrmUtilEmail::AddToLog(const QString &line)
{
    lbLog->addItem(line);
    lbLog->scrollToBottom();
    lbLog->viewport()->repaint();
}

bool TfrmUtilEmail::checkEntries()
{
    // To and Subject are checked first and the body second, so at most one prompt appears per
    // click; a false return stops the send.
    if (edtToEmail->text().isEmpty() || edtSubject->text().isEmpty()) {
        ui::seam().message(QStringLiteral("Please enter a To Email and Subject"));
        return false;
    }
    if (Memo1->toPlainText().isEmpty()) {
        ui::seam().message(QStringLiteral("Please type your email message into the Memo box"));
        return false;
    }
    return true;
}

void TfrmUtilEmail::report(const TEmailResult &result)
{
    // Warns only when the mail was not sent and result.shown is false; a sent mail gets no message
    // here.
    if (!result.sent && !result.shown)
        ui::seam().message(QStringLiteral("The email was not sent: ") + result.reason, ui::Seam::Icon::Warning);
}

void TfrmUtilEmail::btnSimpleTestClick()
{
    if (!checkEntries()) return;
    // An empty attachment name makes this a plain text mail through the same routine as the attach
    // button.
    report(SendMailWithAttachment(edtToEmail->text(), edtSubject->text(), Memo1->toPlainText(), QString()));
}

void TfrmUtilEmail::btnSendAttachedEmailClick()
{
    if (!checkEntries()) return;
    const QString file = ui::seam().openFileName(QStringLiteral("Select a file to attach"));
    // Cancelling the file chooser returns an empty name and leaves without sending.
    if (file.isEmpty()) return;
    report(SendMailWithAttachment(edtToEmail->text(), edtSubject->text(), Memo1->toPlainText(), file));
}

// --- PDF export settings -------------------------------------------------------

void TfrmUtilEmail::OpenPDF(const QString &pFileName, const QString &pTitle, int iLeftMargin, int iTopMargin)
{
    Q_UNUSED(pTitle);
    // Each call replaces any filter still held, so a document left open by a previous call is
    // dropped rather than continued.
    PDFFilt = std::make_unique<TPdfFilter>();
    PDFFilt->FileName = pFileName;
    PDFFilt->Compression = true;
    PDFFilt->TextAboveGraphics = true;
    PDFFilt->LeftMargin = iLeftMargin;
    PDFFilt->TopMargin = iTopMargin;
    // Maps the WebDings font to ZapfDingBats in the PDF output.
    PDFFilt->FontMap << QStringLiteral("WebDings:ZapfDingBats");
    PDFFilt->TempFolder = os::tempDir();
    // Concatenating stays on until ClosePDF, so each report exported in between goes into the same
    // document.
    PDFFilt->Concatenating = true;
}

void TfrmUtilEmail::ClosePDF()
{
    // Concatenating is switched off before the filter is destroyed; with no open PDF only the
    // reset runs.
    if (PDFFilt) PDFFilt->Concatenating = false;
    PDFFilt.reset();
}

// A static forwarder, so callers that only hold the window class reach the free function.
void TfrmUtilEmail::PlainPaperLayout(QObject *TQR, bool isPlainPaper)
{
    ::PlainPaperLayout(TQR, isPlainPaper);
}
