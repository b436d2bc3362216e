#include "reporting/printing/ktUtilEmail.h"

#include "core/StartupValues.h"
#include "platform/data/Db.h"
#include "platform/os/Os.h"
#include "platform/os/SecretBox.h"
#include "platform/ui/Seam.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

TfrmUtilEmail *frmUtilEmail = nullptr;

namespace {

const QString kAuthTypeNotSet = QStringLiteral("Email authentication type not set--go to settings");
const QString kMailAgent = QStringLiteral("Velmora LIM");

}  // namespace

TEmailKeyFile EmailKeyFile(const QString &keyFile)
{
    const QString path = !keyFile.isEmpty()    ? keyFile
                         : !ktgKeyFile.isEmpty() ? ktgKeyFile
                                                 : os::SecretBox::defaultKeyFile();
    const bool shared = path != os::SecretBox::defaultKeyFile();
    return {path, shared ? os::SecretBox::Access::GroupMayRead : os::SecretBox::Access::OwnerOnly};
}

// --- Owner row and password ------------------------------------------------

TOwnerMail ReadOwnerMail(data::Db &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT OwnerEmail, OwnerBusName, OwnerBCCeMail, OwnerSMTPServer, "
                                         "OwnerEmailAccount, OwnerEmailPassword, OwnerZRowUpdateCnt "
                                         "FROM Owner ORDER BY OwnerID")
                          + db.limitClause(1));
    TOwnerMail o;
    if (!q.next()) return o;
    o.OwnerEmail = q.value(0).toString();
    o.OwnerBusName = q.value(1).toString();
    o.OwnerBCCEmail = q.value(2).toBool();
    o.OwnerSMTPServer = q.value(3).toString();
    o.OwnerEmailAccount = q.value(4).toString();
    o.OwnerEmailPassword = q.value(5).toString();
    if (!q.value(6).isNull()) o.OwnerZRowUpdateCnt = q.value(6).toInt();
    return o;
}

QString ProtectEmailPassword(const QString &password, const QString &keyFile)
{
    if (password.isEmpty()) return {};
    const TEmailKeyFile key = EmailKeyFile(keyFile);
    return os::SecretBox::fromKeyFile(key.path, true, key.access).seal(password);
}

QString RevealEmailPassword(const QString &stored, const QString &keyFile)
{
    if (!os::SecretBox::isSealed(stored)) return stored;
    const TEmailKeyFile key = EmailKeyFile(keyFile);
    try {
        return os::SecretBox::fromKeyFile(key.path, false, key.access).open(stored);
    } catch (const os::SecretError &e) {
        const QString settings = AppIniName.isEmpty() ? QStringLiteral("the settings file")
                                                      : QStringLiteral("the settings file ") + AppIniName;
        throw os::SecretError(QStringLiteral("The e-mail password cannot be decrypted with the key file %1 (%2). "
                                             "Name the key file it was stored with as KeyFile in section System "
                                             "of %3, or enter the password again under Settings, Company Info, "
                                             "\"Password:\".")
                                  .arg(key.path, e.message(), settings));
    }
}

void SaveOwnerEmailPassword(data::Db &db, const QString &password, const QString &keyFile)
{
    const QString stored = ProtectEmailPassword(password, keyFile);
    const data::ColumnInfo *column = db.table(QStringLiteral("Owner")).column(QStringLiteral("OwnerEmailPassword"));
    if (column && column->width > 0 && stored.size() > column->width)
        throw data::DbError(data::ErrorKind::TooLong,
                            QStringLiteral("The e-mail password is too long to be stored"));
    QSqlQuery q = db.exec(QStringLiteral("UPDATE Owner SET OwnerEmailPassword = :p "
                                         "WHERE OwnerID = (SELECT MIN(OwnerID) FROM Owner)"),
                          {{QStringLiteral("p"), stored}});
    if (q.numRowsAffected() < 1)
        throw data::DbError(data::ErrorKind::Changed, QStringLiteral("There is no owner record to store the password in"));
}

TSmtpHostPort ParseSmtpServer(const QString &server)
{
    TSmtpHostPort r;
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        r.host = server.trimmed();
        return r;
    }
    r.host = server.left(colon).trimmed();
    bool ok = false;
    const int port = server.mid(colon + 1, 50).toInt(&ok);
    if (!ok) return r;
    if (port < 0 || port > 65535)
        throw std::out_of_range(QStringLiteral("SMTP port %1 is out of range (0 to 65535)").arg(port).toStdString());
    r.port = port;
    return r;
}

// --- Sending -----------------------------------------------------------------

TEmailSender::TEmailSender() = default;

void TEmailSender::AddToLog(const QString &line)
{
    if (OnAddToLog) OnAddToLog(line);
}

TEmailResult TEmailSender::fail(const QString &reason, bool shown)
{
    AddToLog(reason);
    return {false, reason, shown};
}

TEmailResult TEmailSender::SetupEmailComponents()
{
    TOwnerMail owner;
    TSmtpHostPort hostPort;
    try {
        if (!ownerSource) return fail(QStringLiteral("No database connection for the e-mail settings"));
        owner = ownerSource();
        hostPort = ParseSmtpServer(owner.OwnerSMTPServer);
    } catch (const data::DbError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }

    mail::Server server = IdSMTP.server();
    server.host = hostPort.host;
    server.port = hostPort.port;
    server.user = owner.OwnerEmailAccount;
    server.password.clear();
    server.caBundle = caBundle;

    if (!owner.OwnerZRowUpdateCnt) {
        ui::seam().message(kAuthTypeNotSet, ui::Seam::Icon::Warning, int(ui::Seam::Button::Cancel), {},
                           ui::Seam::Button::Cancel);
        IdSMTP.setServer(server);
        return fail(kAuthTypeNotSet, true);
    }
    switch (*owner.OwnerZRowUpdateCnt) {
    case int(TSmtpAuthType::None):
        server.login = false;
        server.security = mail::Security::None;
        break;
    case int(TSmtpAuthType::Login):
        server.login = true;
        server.security = mail::Security::None;
        break;
    case int(TSmtpAuthType::LoginStartTls):
    case int(TSmtpAuthType::LoginStartTlsRequired):
        // Code 2 never falls back to a login in the clear.
        server.login = true;
        server.security = mail::Security::StartTls;
        break;
    case int(TSmtpAuthType::LoginImplicitTls):
        server.login = true;
        server.security = mail::Security::Implicit;
        break;
    default:
        break;  // keeps the previous authentication and TLS settings
    }
    if (server.login) {
        try {
            server.password = RevealEmailPassword(owner.OwnerEmailPassword, keyFile);
        } catch (const os::SecretError &e) {
            IdSMTP.setServer(server);
            return fail(e.message());
        }
    }
    IdSMTP.setServer(server);
    return {true, {}, false};
}

TEmailResult TEmailSender::SendTextEmail(const QString &FromEmail, const QString &ToEmails, const QString &BCCEmails,
                                         const QString &Subject, const QString &TextBody, const QString &FromName,
                                         const QString &AttachFilename)
{
    ui::BusyCursor busy;
    const TEmailResult setup = SetupEmailComponents();
    if (!setup.sent) return setup;

    if (FromEmail.isEmpty())
        return fail(QStringLiteral("The email has no sender address: set the laboratory's e-mail address"));
    if (mail::splitAddressList(ToEmails).isEmpty()) return fail(QStringLiteral("The email has no recipient"));
    if (Subject.isEmpty()) return fail(QStringLiteral("The email has no subject"));

    mail::Message m;
    m.from.address = FromEmail;
    m.from.name = FromName.isEmpty() ? FromEmail.section(QLatin1Char('@'), 0, 0) : FromName;
    for (const QString &to : mail::splitAddressList(ToEmails)) m.to << mail::Mailbox{to, {}};
    m.bcc = mail::splitAddressList(BCCEmails);
    m.subject = Subject;
    m.body = TextBody;
    m.agent = kMailAgent;
    if (!AttachFilename.isEmpty()) {
        if (!QFileInfo(AttachFilename).isFile())
            return fail(QStringLiteral("The file to attach, %1, does not exist; the email was not sent").arg(AttachFilename));
        m.attachmentPath = AttachFilename;
    }
    const QString problem = mail::checkMessage(m);
    if (!problem.isEmpty()) return fail(problem);

    AddToLog(QStringLiteral("Attempting connect"));
    IdSMTP.onEvent = [this](mail::Event e, const QString &text) {
        switch (e) {
        case mail::Event::Connected:
            if (!text.isEmpty()) AddToLog(QStringLiteral("SMTP status: ") + text);
            AddToLog(QStringLiteral("SMTP: connectded"));
            break;
        case mail::Event::Tls: AddToLog(QStringLiteral("IO Handler status: ") + text); break;
        case mail::Event::Ready: AddToLog(QStringLiteral("Successful connect ... authenticating")); break;
        case mail::Event::Authenticated: AddToLog(QStringLiteral("Authenticated ... sending message")); break;
        case mail::Event::Accepted: AddToLog(QStringLiteral("Attempting disconnect")); break;
        case mail::Event::Disconnected: AddToLog(QStringLiteral("SMTP: disconnected")); break;
        }
    };
    const mail::Result r = IdSMTP.send(m);
    IdSMTP.onEvent = nullptr;
    if (!r.ok) return fail(r.error);
    AddToLog(QStringLiteral("Successful disconnect"));
    return {true, {}, false};
}

TEmailResult TEmailSender::SendMailWithAttachment(const QString &recipients, const QString &subject,
                                                  const QString &bodyText, const QString &attachmentFileName)
{
    if (OnClearLog) OnClearLog();
    TOwnerMail owner;
    try {
        if (!ownerSource) return fail(QStringLiteral("No database connection for the e-mail settings"));
        owner = ownerSource();
    } catch (const data::DbError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }
    const QString blindCopy = owner.OwnerBCCEmail ? owner.OwnerEmail : QString();
    return SendTextEmail(owner.OwnerEmail, recipients, blindCopy, subject, bodyText, owner.OwnerBusName,
                         attachmentFileName);
}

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

    sender_.ownerSource = [this] {
        if (!db_) throw std::runtime_error("No database connection for the e-mail settings");
        return ReadOwnerMail(*db_);
    };
    sender_.OnAddToLog = [this](const QString &line) { AddToLog(line); };
    sender_.OnClearLog = [this] { lbLog->clear(); };

    connect(btnSimpleTest, &QPushButton::clicked, this, &TfrmUtilEmail::btnSimpleTestClick);
    connect(btnSendAttachedEmail, &QPushButton::clicked, this, &TfrmUtilEmail::btnSendAttachedEmailClick);
}

TfrmUtilEmail::~TfrmUtilEmail()
{
    if (frmUtilEmail == this) frmUtilEmail = nullptr;
}

TEmailResult TfrmUtilEmail::SendMailWithAttachment(const QString &recipients, const QString &subject,
                                                   const QString &bodyText, const QString &attachmentFileName)
{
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

void TfrmUtilEmail::AddToLog(const QString &line)
{
    lbLog->addItem(line);
    lbLog->scrollToBottom();
    lbLog->viewport()->repaint();
}

bool TfrmUtilEmail::checkEntries()
{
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
    if (!result.sent && !result.shown)
        ui::seam().message(QStringLiteral("The email was not sent: ") + result.reason, ui::Seam::Icon::Warning);
}

void TfrmUtilEmail::btnSimpleTestClick()
{
    if (!checkEntries()) return;
    report(SendMailWithAttachment(edtToEmail->text(), edtSubject->text(), Memo1->toPlainText(), QString()));
}

void TfrmUtilEmail::btnSendAttachedEmailClick()
{
    if (!checkEntries()) return;
    const QString file = ui::seam().openFileName(QStringLiteral("Select a file to attach"));
    if (file.isEmpty()) return;
    report(SendMailWithAttachment(edtToEmail->text(), edtSubject->text(), Memo1->toPlainText(), file));
}

// --- PDF export settings -------------------------------------------------------

void TfrmUtilEmail::OpenPDF(const QString &pFileName, const QString &pTitle, int iLeftMargin, int iTopMargin)
{
    Q_UNUSED(pTitle);
    PDFFilt = std::make_unique<TPdfFilter>();
    PDFFilt->FileName = pFileName;
    PDFFilt->Compression = true;
    PDFFilt->TextAboveGraphics = true;
    PDFFilt->LeftMargin = iLeftMargin;
    PDFFilt->TopMargin = iTopMargin;
    PDFFilt->FontMap << QStringLiteral("WebDings:ZapfDingBats");
    PDFFilt->TempFolder = os::tempDir();
    PDFFilt->Concatenating = true;
}

void TfrmUtilEmail::ClosePDF()
{
    if (PDFFilt) PDFFilt->Concatenating = false;
    PDFFilt.reset();
}

void TfrmUtilEmail::PlainPaperLayout(QObject *TQR, bool isPlainPaper)
{
    if (!TQR) return;
    const QList<QObject *> elements = TQR->findChildren<QObject *>();
    for (QObject *element : elements) {
        const QVariant tag = element->property("tag");
        if (tag.isValid() && tag.toInt() == 1 && element->property("enabled").isValid())
            element->setProperty("enabled", isPlainPaper);
    }
}
