/*
 * Reads the mail settings from the first Owner row, seals and unseals the stored SMTP password
 * with a key file, and sends mail through the mail::Client member IdSMTP. SendMailWithAttachment
 * fetches the Owner row through ownerSource and passes its address, business name and blind-copy
 * choice to SendTextEmail. SendTextEmail first calls SetupEmailComponents to load host, port,
 * user, security and password into the client, then checks the message and sends it. Every failure
 * goes through fail, which logs the reason with OnAddToLog and returns it in a TEmailResult.
 * TEmailPasswordStore gives the settings window the same password routines, using the key file its
 * keyFile callback names.
 */
#include "reporting/printing/EmailSender.h"

#include "core/StartupValues.h"
#include "platform/data/Db.h"
#include "platform/os/Os.h"
#include "platform/os/SecretBox.h"
#include "platform/ui/Seam.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

// Shown in a warning when the Owner row holds no authentication code, that is when
// OwnerZRowUpdateCnt is null.
const QString kAuthTypeNotSet = QStringLiteral("Email authentication type not set--go to settings");
// Put into the agent field of each message that SendTextEmail builds.
const QString kMailAgent = QStringLiteral("Velmora LIM");

}  // namespace

TEmailKeyFile EmailKeyFile(const QString &keyFile)
{
    // The first non-empty of the argument and ktgKeyFile wins, and the default place is used only
    // when both are empty.
    const QString path = !keyFile.isEmpty()    ? keyFile
                         : !ktgKeyFile.isEmpty() ? ktgKeyFile
                                                 : os::SecretBox::defaultKeyFile();
    // Sharing is decided by comparing paths, so a keyFile argument that spells out the default
    // path still gets OwnerOnly access.
    const bool shared = path != os::SecretBox::defaultKeyFile();
    return {path, shared ? os::SecretBox::Access::GroupMayRead : os::SecretBox::Access::OwnerOnly};
}

// --- Owner row and password ------------------------------------------------

TOwnerMail ReadOwnerMail(data::Db &db)
{
    // ORDER BY OwnerID with limitClause(1) takes the row with the lowest OwnerID. The q.value
    // indexes below follow this column order, so a column added or moved here must be matched
    // there.
    QSqlQuery q = db.exec(QStringLiteral("SELECT OwnerEmail, OwnerBusName, OwnerBCCeMail, OwnerSMTPServer, "
                                         "OwnerEmailAccount, OwnerEmailPassword, OwnerZRowUpdateCnt "
                                         "FROM Owner ORDER BY OwnerID")
                          + db.limitClause(1));
    TOwnerMail o;
    // With no Owner row every field keeps its default: empty strings, BCC off, and no
    // authentication code.
    if (!q.next()) return o;
    o.OwnerEmail = q.value(0).toString();
    o.OwnerBusName = q.value(1).toString();
    o.OwnerBCCEmail = q.value(2).toBool();
    o.OwnerSMTPServer = q.value(3).toString();
    o.OwnerEmailAccount = q.value(4).toString();
    o.OwnerEmailPassword = q.value(5).toString();
    // A null code stays nullopt, which SetupEmailComponents reports as not set. Any non-null value
    // is kept, even one out of range, so that the warning can name it.
    if (!q.value(6).isNull()) o.OwnerZRowUpdateCnt = q.value(6).toInt();
    return o;
}

QString ProtectEmailPassword(const QString &password, const QString &keyFile)
{
    // An empty password is stored empty without touching any key file, which is why remove() can
    // call this with no key file.
    if (password.isEmpty()) return {};
    const TEmailKeyFile key = EmailKeyFile(keyFile);
    return os::SecretBox::fromKeyFile(key.path, true, key.access).seal(password);
}

QString RevealEmailPassword(const QString &stored, const QString &keyFile)
{
    // A value that is not sealed passes through unchanged. This covers a legacy clear-text
    // password and the empty value, so an older row keeps working until it is saved again.
    if (!os::SecretBox::isSealed(stored)) return stored;
    const TEmailKeyFile key = EmailKeyFile(keyFile);
    try {
        return os::SecretBox::fromKeyFile(key.path, false, key.access).open(stored);
    } catch (const os::SecretError &e) {
        const QString settings = AppIniName.isEmpty() ? QStringLiteral("the settings file")
                                                      : QStringLiteral("the settings file ") + AppIniName;
        // The SecretError is rethrown with three things: the key file path tried, the underlying
        // message, and the settings file (named by AppIniName when set). This tells the operator
        // where to set KeyFile or that the password must be typed again.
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
    // The sealed form is what gets measured against the declared column width, not the typed
    // password. The check is skipped when the schema reports no width.
    if (column && column->width > 0 && stored.size() > column->width)
        throw data::DbError(data::ErrorKind::TooLong,
                            QStringLiteral("The e-mail password is too long to be stored"));
    // Writes to the same row ReadOwnerMail reads (the lowest OwnerID) and touches no other column.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE Owner SET OwnerEmailPassword = :p "
                                         "WHERE OwnerID = (SELECT MIN(OwnerID) FROM Owner)"),
                          {{QStringLiteral("p"), stored}});
    // No row affected means the Owner table is empty.
    if (q.numRowsAffected() < 1)
        throw data::DbError(data::ErrorKind::Changed, QStringLiteral("There is no owner record to store the password in"));
}

data::Db &TEmailPasswordStore::database() const
{
    // Without a connection, before setConnection has supplied one, every store call ends here with
    // a connection error.
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("No database connection for the e-mail settings"));
    return *db_;
}

TOwnerPasswordStore::Status TEmailPasswordStore::status()
{
    // The checks run in order: empty gives NotSet, unsealed gives StoredUnencrypted, a sealed
    // value that opens with the current key file gives Stored, and otherwise Unreadable with the
    // reason. The revealed text itself is discarded.
    const QString stored = ReadOwnerMail(database()).OwnerEmailPassword;
    if (stored.isEmpty()) return {State::NotSet, {}};
    if (!os::SecretBox::isSealed(stored)) return {State::StoredUnencrypted, {}};
    try {
        RevealEmailPassword(stored, keyFile_ ? keyFile_() : QString());
        return {State::Stored, {}};
    } catch (const os::SecretError &e) {
        return {State::Unreadable, e.message()};
    }
}

void TEmailPasswordStore::save(const QString &password)
{
    SaveOwnerEmailPassword(database(), password, keyFile_ ? keyFile_() : QString());
}

void TEmailPasswordStore::remove()
{
    // No key file is passed, because an empty password never reaches the key.
    SaveOwnerEmailPassword(database(), QString());
}

TSmtpHostPort ParseSmtpServer(const QString &server)
{
    TSmtpHostPort r;
    // Only the first colon splits the text. For example "mail.example:587" gives host
    // "mail.example" and port 587, "mail.example" alone keeps port 25, and "mail.example:abc" also
    // keeps 25.
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        r.host = server.trimmed();
        return r;
    }
    r.host = server.left(colon).trimmed();
    bool ok = false;
    // At most 50 characters after the colon are parsed. Text with a second colon does not convert,
    // so the port stays 25.
    const int port = server.mid(colon + 1, 50).toInt(&ok);
    if (!ok) return r;
    // Only a text that converts and falls outside 0..65535 throws; for example ":70000" raises
    // out_of_range, which SetupEmailComponents turns into a failure.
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
    // Database errors and the out-of-range port become failures here, before the client's settings
    // are touched.
    try {
        if (!ownerSource) return fail(QStringLiteral("No database connection for the e-mail settings"));
        owner = ownerSource();
        hostPort = ParseSmtpServer(owner.OwnerSMTPServer);
    } catch (const data::DbError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }

    // Starts from the client's current server so fields not set here keep their values. The
    // password is cleared so that no earlier password survives any failure below.
    mail::Server server = IdSMTP.server();
    server.host = hostPort.host;
    server.port = hostPort.port;
    server.user = owner.OwnerEmailAccount;
    server.password.clear();
    server.caBundle = caBundle;

    // Valid codes run from None (0) through LoginStartTlsRequired (4). For example a stored 7
    // gives "Email authentication type 7 unknown--go to settings", and null gives kAuthTypeNotSet.
    if (!owner.OwnerZRowUpdateCnt || *owner.OwnerZRowUpdateCnt < int(TSmtpAuthType::None)
        || *owner.OwnerZRowUpdateCnt > int(TSmtpAuthType::LoginStartTlsRequired)) {
        const QString text = owner.OwnerZRowUpdateCnt
                                 ? QStringLiteral("Email authentication type %1 unknown--go to settings")
                                       .arg(*owner.OwnerZRowUpdateCnt)
                                 : kAuthTypeNotSet;
        ui::seam().message(text, ui::Seam::Icon::Warning, int(ui::Seam::Button::Cancel), {}, ui::Seam::Button::Cancel);
        // The client still receives host, port and user without a password. The result is marked
        // shown because the warning has already been displayed.
        IdSMTP.setServer(server);
        return fail(text, true);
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
    }
    // Only login types read the stored password, so an unreadable password does not block mail
    // under type None.
    if (server.login) {
        try {
            server.password = RevealEmailPassword(owner.OwnerEmailPassword, keyFile);
        } catch (const os::SecretError &e) {
            // On a decryption failure the client gets the settings without a password before the
            // reason is returned.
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
    // The busy cursor stays up for the whole call, including the SMTP exchange.
    ui::BusyCursor busy;
    const TEmailResult setup = SetupEmailComponents();
    // A setup failure is returned as it is, keeping its shown flag.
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
    // Any other problem with the message is reported as text by mail::checkMessage, and non-empty
    // text stops the send.
    const QString problem = mail::checkMessage(m);
    if (!problem.isEmpty()) return fail(problem);

    AddToLog(QStringLiteral("Attempting connect"));
    // Logs each protocol stage as it happens. The callback captures this, and is reset right after
    // send so the client holds no callback into this sender once the call returns.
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
    // The client's error text is both logged and returned.
    if (!r.ok) return fail(r.error);
    AddToLog(QStringLiteral("Successful disconnect"));
    return {true, {}, false};
}

TEmailResult TEmailSender::SendMailWithAttachment(const QString &recipients, const QString &subject,
                                                  const QString &bodyText, const QString &attachmentFileName)
{
    // The log is cleared only on this path; a direct call to SendTextEmail appends to the existing
    // log.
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
    // The blind copy goes to the laboratory's own address only when OwnerBCCeMail is set.
    const QString blindCopy = owner.OwnerBCCEmail ? owner.OwnerEmail : QString();
    return SendTextEmail(owner.OwnerEmail, recipients, blindCopy, subject, bodyText, owner.OwnerBusName,
                         attachmentFileName);
}
