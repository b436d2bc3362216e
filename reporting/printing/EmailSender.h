#pragma once
// E-mail from the laboratory's own account, kept in the single Owner row: the
// sending routines (TEmailSender) and the PDF export settings that print
// control uses for attachments. No widgets: the test bench window
// frmUtilEmail ("Email Testing") is ktUtilEmail.h.
//
// Every failure comes back to the caller as a result with its reason (and is
// the last line of the log); the caller shows it to the operator. The SMTP
// password is kept encrypted in Owner.OwnerEmailPassword (os::SecretBox, key
// file outside the database) and is never logged or shown.
#include "core/ApplCtrlRules.h"
#include "platform/mail/SmtpClient.h"
#include "platform/os/SecretBox.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace data {
class Db;
}

// The columns of the Owner row that mail uses, as stored.
struct TOwnerMail {
    QString OwnerEmail;          // sender address; also the blind-copy address
    QString OwnerBusName;        // sender display name
    bool OwnerBCCEmail = false;  // column OwnerBCCeMail
    QString OwnerSMTPServer;     // host, optionally ":" and a port
    QString OwnerEmailAccount;   // SMTP user name
    QString OwnerEmailPassword;  // encrypted form (or a legacy value in the clear)
    std::optional<int> OwnerZRowUpdateCnt;  // SMTP authentication type; see TSmtpAuthType
};

// SMTP authentication type codes kept in OwnerZRowUpdateCnt.
enum class TSmtpAuthType {
    None = 0,                   // no login, no TLS
    Login = 1,                  // login, no TLS
    LoginStartTls = 2,          // login after STARTTLS; refused when the server does not offer it
    LoginImplicitTls = 3,       // login, TLS from the first byte
    LoginStartTlsRequired = 4,  // login after STARTTLS; refused when the server does not offer it
};

// Reads the Owner row (the lowest OwnerID); all empty when there is none.
TOwnerMail ReadOwnerMail(data::Db &db);

// The key file of the stored SMTP password: keyFile when given, else the one
// the settings file names (ktgKeyFile: one key for all desks, in a shared
// place), else the default place in the user's own configuration folder
// (os::SecretBox::defaultKeyFile()). A key file other than the default place
// is shared: its group (the laboratory's staff) may read it, nobody else.
struct TEmailKeyFile {
    QString path;
    os::SecretBox::Access access;
};
TEmailKeyFile EmailKeyFile(const QString &keyFile = {});

// The stored form of an SMTP password: encrypted with the key of the key file
// (EmailKeyFile(keyFile), created when missing); an empty password stays
// empty. Throws os::SecretError.
QString ProtectEmailPassword(const QString &password, const QString &keyFile = {});
// The password from its stored form; a legacy value in the clear is returned
// as it is. Throws os::SecretError when it cannot be decrypted, naming the
// key file tried and how to put it right (the settings file's KeyFile, or the
// password entered again in the settings window).
QString RevealEmailPassword(const QString &stored, const QString &keyFile = {});
// Writes the password, encrypted, into the Owner row; no other column is
// written (no audit stamp: OwnerZRowUpdateCnt holds the authentication type).
// Throws os::SecretError or data::DbError.
void SaveOwnerEmailPassword(data::Db &db, const QString &password, const QString &keyFile = {});

// The stored password as the settings window reaches it, through the routines
// above with the key file of keyFile() (the sender's): its state (an
// unreadable one with RevealEmailPassword's reason), a typed one stored
// sealed, or removed.
class TEmailPasswordStore : public TOwnerPasswordStore {
public:
    TEmailPasswordStore(data::Db *db, std::function<QString()> keyFile) : db_(db), keyFile_(std::move(keyFile)) {}
    void setConnection(data::Db *db) { db_ = db; }
    Status status() override;
    void save(const QString &password) override;
    void remove() override;

private:
    data::Db &database() const;
    data::Db *db_;
    std::function<QString()> keyFile_;
};

// OwnerSMTPServer: host, optionally followed by ":" and a port. The port text
// is what follows the first ":" (at most 50 characters); one that is not a
// whole number gives 25, as does a server without ":". Throws
// std::out_of_range for a port below 0 or above 65535.
struct TSmtpHostPort {
    QString host;
    int port = 25;
};
TSmtpHostPort ParseSmtpServer(const QString &server);

struct TEmailResult {
    bool sent = false;
    QString reason;      // why nothing was sent
    bool shown = false;  // the reason was already shown to the operator
};

// The sending routines. The Owner row comes from ownerSource before each send.
class TEmailSender {
public:
    TEmailSender();

    std::function<TOwnerMail()> ownerSource;
    std::function<void(const QString &)> OnAddToLog;
    std::function<void()> OnClearLog;
    QString caBundle;  // trusted certificates for TLS; empty: the system's store
    QString keyFile;   // key of the stored password; empty: EmailKeyFile()

    // Clears the log and sends from the laboratory's account, with a blind
    // copy to it when OwnerBCCeMail is set. recipients: comma-separated.
    TEmailResult SendMailWithAttachment(const QString &recipients, const QString &subject, const QString &bodyText,
                                        const QString &attachmentFileName);
    // Configures the client, checks the message and sends it.
    TEmailResult SendTextEmail(const QString &FromEmail, const QString &ToEmails, const QString &BCCEmails,
                               const QString &Subject, const QString &TextBody, const QString &FromName,
                               const QString &AttachFilename);
    // Configures the client from the Owner row. A missing authentication code
    // shows "Email authentication type not set--go to settings" and fails; an
    // unknown one likewise, naming the code.
    TEmailResult SetupEmailComponents();
    void AddToLog(const QString &line);

    mail::Client IdSMTP;

private:
    TEmailResult fail(const QString &reason, bool shown = false);
};

// PDF export settings between OpenPDF and ClosePDF: every report exported
// meanwhile goes into this one document.
struct TPdfFilter {
    QString FileName;
    bool Compression = true;
    bool TextAboveGraphics = true;
    int LeftMargin = 0;
    int TopMargin = 0;
    QStringList FontMap;  // "font:replacement"
    QString TempFolder;
    bool Concatenating = false;
};
