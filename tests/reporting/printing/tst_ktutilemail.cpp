// E-mail from the laboratory's account (the Owner row) against a real local
// SMTP server, on both database engines: authentication codes, log lines,
// blind copies, refusals reported to the caller, the encrypted password, the
// port parsing and the test bench window.
#include "core/StartupValues.h"
#include "platform/os/SecretBox.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/ktUtilEmail.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestDb.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTcpServer>

#include <sys/stat.h>

using testsupport::SmtpPeer;

namespace {

const QString kUser = QStringLiteral("lab-account");
const QString kPassword = QStringLiteral("Wat3r&Lab pw");
const QString kOwnerEmail = QStringLiteral("lab@velmora.test");

// Messages are kept at file scope because a Qt message handler is a plain function pointer with no
// context of its own; noPasswordInAnyLog fills the list and then searches it.
QStringList capturedMessages;
QtMessageHandler previousHandler = nullptr;

// Keeps the text of every message and then passes it on to the handler that was installed before,
// so captured output still shows in the test run.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    capturedMessages << text;
    if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

// Runs each test against a fresh database row and window, sending through local SMTP servers held
// open for the whole run. A failure must surface in the returned result, in the window's log list
// and, for some cases, as a dialog recorded by the scripted seam.
class TestKtUtilEmail : public QObject {
    Q_OBJECT

    testsupport::TestCertificates certs;
    SmtpPeer open;      // plain, no login
    SmtpPeer plain;     // plain, login
    SmtpPeer startTls;  // STARTTLS required, login
    SmtpPeer implicit;  // implicit TLS, login
    SmtpPeer relay;     // plain, offers no login
    // Holds the key files and PDFs made by the tests, so no test touches files outside it.
    QTemporaryDir dir;
    QString keyFile;
    // The database, the scripted seam and the window are rebuilt for each test in init and dropped
    // in cleanup.
    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<TfrmUtilEmail> w;

    // Codes 2 and 4 and any other value fall to the STARTTLS server. For example, code 4 gives
    // startTls and code 3 gives implicit.
    SmtpPeer &peerForCode(int code)
    {
        switch (code) {
        case 0: return open;
        case 1: return plain;
        case 3: return implicit;
        default: return startTls;
        }
    }

    // The column name is spliced into the statement text, so callers pass only column names from
    // this file; the value is bound.
    void setOwner(const QString &column, const QVariant &value)
    {
        t->db().exec(QStringLiteral("UPDATE Owner SET %1 = :v").arg(column), {{"v", value}});
    }

    // The Owner row set up for a server and authentication code, the password stored encrypted.
    void configure(const SmtpPeer &p, int code)
    {
        // The OwnerZRowUpdateCnt column carries the authentication code here, and the server is
        // stored as "host:port" text for the port parsing to split.
        setOwner("OwnerEmail", kOwnerEmail);
        setOwner("OwnerBusName", "Velmora Water Lab");
        setOwner("OwnerSMTPServer", QStringLiteral("127.0.0.1:%1").arg(p.port()));
        setOwner("OwnerEmailAccount", kUser);
        setOwner("OwnerZRowUpdateCnt", code);
        // Saved last, after the other columns, so the password is sealed with the test's key file
        // rather than a default one.
        SaveOwnerEmailPassword(t->db(), kPassword, keyFile);
    }

    // Reads the window's log list top to bottom, in the order the sender added its lines.
    QStringList logLines() const
    {
        QStringList lines;
        for (int i = 0; i < w->lbLog->count(); ++i) lines << w->lbLog->item(i)->text();
        return lines;
    }

    // The log without the status lines whose text comes from the connection.
    QStringList stepLines() const
    {
        QStringList lines;
        for (const QString &l : logLines())
            if (!l.startsWith("SMTP status: ") && !l.startsWith("IO Handler status: ")) lines << l;
        return lines;
    }

    QString makePdf()
    {
        // The file gets a fixed name so tests can compare the attachment file name the server
        // receives.
        const QString path = dir.filePath("20240101-001.pdf");
        QPdfWriter pdf(path);
        pdf.setTitle("Lab report");
        QPainter painter(&pdf);
        painter.drawText(QPointF(100, 100), "Total coliform: absent");
        // The painter is ended here, before the path is returned, so the PDF is finished on disk
        // before anyone reads it.
        painter.end();
        return path;
    }

    // The exact log sequence for a successful send. Any change to the wording of the sender's step
    // lines must be made here as well.
    static const QStringList &successSteps()
    {
        static const QStringList steps = {"Attempting connect",
                                          "SMTP: connectded",
                                          "Successful connect ... authenticating",
                                          "Authenticated ... sending message",
                                          "Attempting disconnect",
                                          "SMTP: disconnected",
                                          "Successful disconnect"};
        return steps;
    }

    bool startPeer(SmtpPeer &p, SmtpPeer::Mode mode, const QString &login, const QString &cert = {},
                   const QString &key = {})
    {
        SmtpPeer::Options o;
        o.mode = mode;
        o.user = login;
        // A server started without a login gets no password either, so it accepts senders that do
        // not authenticate.
        o.password = login.isEmpty() ? QString() : kPassword;
        o.cert = cert.isEmpty() ? certs.serverCert() : cert;
        o.key = key.isEmpty() ? certs.serverKey() : key;
        QString error;
        // A start error is only printed; success is judged by whether the peer holds a port.
        if (!p.start(o, &error)) qWarning("%s", qPrintable(error));
        return p.port() > 0;
    }

private slots:
    void initTestCase()
    {
        // Certificates are checked first because the TLS peers need them for their server
        // certificate.
        QVERIFY2(certs.ok(), qPrintable(certs.error()));
        QVERIFY(startPeer(open, SmtpPeer::Mode::Plain, {}));
        QVERIFY(startPeer(plain, SmtpPeer::Mode::Plain, kUser));
        QVERIFY(startPeer(startTls, SmtpPeer::Mode::StartTls, kUser));
        QVERIFY(startPeer(implicit, SmtpPeer::Mode::Tls, kUser));
        SmtpPeer::Options noLogin;
        noLogin.offerAuth = false;
        QString error;
        // The relay is started with default options apart from offerAuth, so it accepts mail but
        // advertises no login.
        QVERIFY2(relay.start(noLogin, &error), qPrintable(error));
        // The key file sits in a subfolder of the temporary folder that does not exist yet.
        keyFile = dir.filePath("keys/velmora.key");
        // Nothing here may reach the operator's own key file.
        qputenv("VELMORA_KEY_FILE", dir.filePath("default.key").toUtf8());
    }

    void init()
    {
        // Clearing each peer drops messages and login attempts recorded by earlier tests, so
        // counts such as messages().size() start from zero.
        for (SmtpPeer *p : {&open, &plain, &startTls, &implicit, &relay}) p->clear();
        t = std::make_unique<testsupport::TestDb>();
        user = std::make_unique<ui::ScriptedSeam>();
        w = std::make_unique<TfrmUtilEmail>(&t->db());
        // The sender is pointed at the test certificate bundle so the servers' test certificates
        // are accepted, and at the test key file so passwords are sealed with it.
        w->sender().caBundle = certs.caBundle();
        w->sender().keyFile = keyFile;
    }

    void cleanup()
    {
        // The global key file setting is cleared so a path set by sharedKeyFileNamedBySettings
        // does not carry into later tests.
        ktgKeyFile.clear();
        // The window is dropped before the database because it was built with a pointer to that
        // database.
        w.reset();
        user.reset();
        t.reset();
    }

    void cleanupTestCase()
    {
        for (SmtpPeer *p : {&open, &plain, &startTls, &implicit, &relay}) p->stop();
    }

    // Rows where the port cannot be read as a number keep the host and fall back to port 25; only
    // a number outside 0 to 65535 throws. For example, "mail.example.com:99999999999" gives 25,
    // while ":65536" throws std::out_of_range.
    void portParsing_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");  // -1: range error
        QTest::newRow("no colon") << "mail.example.com" << "mail.example.com" << 25;
        QTest::newRow("587") << "mail.example.com:587" << "mail.example.com" << 587;
        QTest::newRow("letters") << "mail.example.com:abc" << "mail.example.com" << 25;
        QTest::newRow("empty port") << "mail.example.com:" << "mail.example.com" << 25;
        QTest::newRow("second colon") << "mail.example.com:465:1" << "mail.example.com" << 25;
        QTest::newRow("too big for a number") << "mail.example.com:99999999999" << "mail.example.com" << 25;
        QTest::newRow("0") << "mail.example.com:0" << "mail.example.com" << 0;
        QTest::newRow("65535") << "mail.example.com:65535" << "mail.example.com" << 65535;
        QTest::newRow("65536") << "mail.example.com:65536" << "" << -1;
        QTest::newRow("70000") << "mail.example.com:70000" << "" << -1;
        QTest::newRow("negative") << "mail.example.com:-1" << "" << -1;
        QTest::newRow("empty") << "" << "" << 25;
    }
    void portParsing()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (port < 0) {
            // Range errors leave no result to compare, so the row ends once the exception is seen.
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, ParseSmtpServer(server));
            return;
        }
        const TSmtpHostPort r = ParseSmtpServer(server);
        QCOMPARE(r.host, host);
        QCOMPARE(r.port, port);
    }

    // Codes 2, 3 and 4 go over TLS. Code 2 and code 4 both use the server that requires STARTTLS.
    void eachAuthenticationCodeSends_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("tls");
        QTest::newRow("0 none") << 0 << false;
        QTest::newRow("1 login") << 1 << false;
        QTest::newRow("2 login, STARTTLS") << 2 << true;
        QTest::newRow("3 login, implicit TLS") << 3 << true;
        QTest::newRow("4 login, STARTTLS required") << 4 << true;
    }
    void eachAuthenticationCodeSends()
    {
        QFETCH(int, code);
        QFETCH(bool, tls);
        SmtpPeer &p = peerForCode(code);
        configure(p, code);
        // A line left in the log beforehand; the exact comparison below then shows that a send
        // clears the log before writing its steps.
        w->lbLog->addItem("left from before");

        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Lab report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        QCOMPARE(stepLines(), successSteps());
        // A TLS code must log exactly one TLS version line, of version 1.2 or 1.3; a plain code
        // must log none.
        QCOMPARE(logLines().filter(QRegularExpression("^IO Handler status: SSL connection using TLSv1\\.[23]")).size(),
                 tls ? 1 : 0);
        QCOMPARE(logLines().filter(QRegularExpression("^SMTP status: Connected to 127\\.0\\.0\\.1")).size(), 1);

        const QList<QJsonObject> got = p.messages();
        QCOMPARE(got.size(), 1);
        // Code 0 sends without logging in, so the server records no login name.
        QCOMPARE(got[0].value("login").toString(), code == 0 ? QString() : kUser);
        // The envelope sender is the owner's address from the Owner row.
        QCOMPARE(got[0].value("mail_from").toString(), kOwnerEmail);
        QCOMPARE(testsupport::headerOf(got[0], "X-Mailer"), QString("Velmora LIM"));
        // A successful send shows no dialog to the user.
        QVERIFY(user->shown().isEmpty());
    }

    void pdfAttachmentArrivesIdentical()
    {
        configure(implicit, 3);
        const QString pdf = makePdf();
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The PDF must be complete on disk before it is sent, so its bytes can be compared with
        // what the server decodes.
        QVERIFY(bytes.startsWith("%PDF"));

        // Two addresses separated by a comma become two envelope recipients, in the order given.
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test, office@customer.test",
                                                         "Lab report 20240101-001", "Your report is attached.", pdf);
        QVERIFY2(r.sent, qPrintable(r.reason));
        const QJsonObject got = implicit.messages().value(0);
        QCOMPARE(got.value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test"}));
        const QJsonArray attachments = got.value("attachments").toArray();
        QCOMPARE(attachments.size(), 1);
        // The attachment carries the base name of the file, not its full path.
        QCOMPARE(attachments[0].toObject().value("filename").toString(), QString("20240101-001.pdf"));
        QCOMPARE(attachments[0].toObject().value("content_type").toString(), QString("application/pdf"));
        // The decoded attachment must match the file byte for byte.
        QCOMPARE(implicit.attachment(0, 0), bytes);
        QCOMPARE(got.value("body").toString(), QString("Your report is attached."));
    }

    void blindCopyToOwnerInEnvelopeOnly_data()
    {
        QTest::addColumn<bool>("bcc");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void blindCopyToOwnerInEnvelopeOnly()
    {
        QFETCH(bool, bcc);
        configure(plain, 1);
        // OwnerBCCeMail switches the blind copy to the owner on and off.
        setOwner("OwnerBCCeMail", bcc);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        const QJsonObject got = plain.messages().value(0);
        // With the blind copy on, the owner's address is added after the given recipients in the
        // envelope.
        const QStringList expected = bcc ? QStringList{"client@customer.test", kOwnerEmail}
                                         : QStringList{"client@customer.test"};
        QCOMPARE(got.value("rcpt_tos").toVariant().toStringList(), expected);
        QVERIFY(!testsupport::hasHeader(got, "Bcc"));
        const QByteArray raw = plain.raw(0);
        // The header block ends at the first empty line, which SMTP messages mark with CRLF CRLF.
        const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
        // The owner's address stands in From only.
        QCOMPARE(head.count(kOwnerEmail.toUtf8()), 1);
    }

    void senderName_data()
    {
        QTest::addColumn<QString>("busName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("business name") << "Velmora Water Lab" << "Velmora Water Lab";
        QTest::newRow("non-ASCII business name") << "Laboratoire d'Eau Été" << "Laboratoire d'Eau Été";
        // With no business name, the sender's display name falls back to the part of the owner's
        // address before the @ sign.
        QTest::newRow("empty: local part of the address") << "" << "lab";
    }
    void senderName()
    {
        QFETCH(QString, busName);
        QFETCH(QString, expected);
        configure(open, 0);
        setOwner("OwnerBusName", busName);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        // The display name and the address are checked separately, so a name with non-ASCII
        // letters must come through intact.
        const QJsonObject from = open.messages().value(0).value("from").toArray().at(0).toObject();
        QCOMPARE(from.value("name").toString(), expected);
        QCOMPARE(from.value("address").toString(), kOwnerEmail);
    }

    void missingAuthenticationTypeWarnsAndSendsNothing()
    {
        configure(open, 0);
        // Set after configure, so every other Owner column stays valid and only the missing code
        // can cause the refusal.
        t->db().exec("UPDATE Owner SET OwnerZRowUpdateCnt = NULL");
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        // The result's shown flag tells the caller that a dialog has already been shown, so the
        // caller does not report the refusal again.
        QVERIFY(r.shown);
        QCOMPARE(user->shown().size(), 1);
        const ui::ScriptedSeam::Shown &box = user->shown().first();
        QCOMPARE(box.text, QString("Email authentication type not set--go to settings"));
        QCOMPARE(box.icon, ui::Seam::Icon::Warning);
        // The warning offers a Cancel button only.
        QCOMPARE(box.buttons, int(ui::Seam::Button::Cancel));
        QCOMPARE(logLines().last(), box.text);
        QVERIFY(open.messages().isEmpty());
        // The check happens before any connection; the log never reaches its first step.
        QVERIFY(!logLines().contains("Attempting connect"));
    }

    // An unknown code is refused as a missing one is, also after a send with
    // a known code configured the client.
    void unknownAuthenticationCodeRefused()
    {
        configure(implicit, 3);
        QVERIFY(w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString()).sent);
        // The send above ran with code 3 first, so this checks that a client set up by a known
        // code is not reused for an unknown one.
        setOwner("OwnerZRowUpdateCnt", 9);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report 2", "Body", QString());
        QVERIFY(!r.sent);
        QVERIFY(r.shown);
        // The reason includes the unknown code, here 9.
        QCOMPARE(r.reason, QString("Email authentication type 9 unknown--go to settings"));
        QCOMPARE(user->lastText(), r.reason);
        QCOMPARE(logLines().last(), r.reason);
        // The single message is the one from the first send with code 3.
        QCOMPARE(implicit.messages().size(), 1);
    }

    void startTlsNotOfferedRefusedWithoutPassword_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("2") << 2;
        QTest::newRow("4") << 4;
    }
    // The plain server does not offer STARTTLS. Codes 2 and 4 must both stop before logging in, so
    // the password never travels over an unencrypted connection. These refusals are left for the
    // caller to report, so no dialog is shown.
    void startTlsNotOfferedRefusedWithoutPassword()
    {
        QFETCH(int, code);
        configure(plain, code);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        QVERIFY(!r.shown);
        QVERIFY2(r.reason.contains("STARTTLS"), qPrintable(r.reason));
        QCOMPARE(logLines().last(), r.reason);
        QVERIFY(plain.authAttempts().isEmpty());
        QVERIFY(plain.messages().isEmpty());
    }

    // Code 1 asks for a login; a server that offers none gets no message, and
    // the log never claims an authentication that did not happen.
    void loginNotOfferedRefused()
    {
        // The relay offers no login, so code 1 cannot be met there.
        configure(relay, 1);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        QVERIFY(!r.shown);
        QVERIFY2(r.reason.contains("offers no login"), qPrintable(r.reason));
        QCOMPARE(logLines().last(), r.reason);
        QVERIFY(!logLines().contains("Authenticated ... sending message"));
        QVERIFY(relay.messages().isEmpty());
        // Code 0 sends through the same server.
        setOwner("OwnerZRowUpdateCnt", 0);
        const TEmailResult sent = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY2(sent.sent, qPrintable(sent.reason));
        QCOMPARE(relay.messages().size(), 1);
    }

    // Addresses kept as "a; b" reach each recipient.
    void recipientsSeparatedBySemicolons()
    {
        configure(open, 0);
        // Semicolons and commas may be mixed in one recipient list; spaces around the addresses
        // are dropped and the order is kept.
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test; office@customer.test,lab@customer.test",
                                                         "Report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        QCOMPARE(open.messages().value(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "office@customer.test", "lab@customer.test"}));
    }

    void failuresReportedWithReason_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password") << "password" << "535";
        QTest::newRow("untrusted certificate") << "certificate" << "certificate";
        QTest::newRow("nobody listening") << "closed" << "onnect";
    }
    // Each row breaks one part of the connection and expects the reason to contain the row's text.
    // "onnect" matches both "connect" and "Connect".
    void failuresReportedWithReason()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        // Lives only in this test; only the certificate row starts it.
        SmtpPeer rogue;
        if (failure == "password") {
            configure(plain, 1);
            // The password saved by configure is replaced, so the server rejects the login and its
            // 535 authentication reply must appear in the reason.
            SaveOwnerEmailPassword(t->db(), "not the password", keyFile);
        } else if (failure == "certificate") {
            // This server presents a certificate outside the test bundle, so the TLS handshake
            // must fail.
            QVERIFY(startPeer(rogue, SmtpPeer::Mode::Tls, kUser, certs.untrustedCert(), certs.untrustedKey()));
            configure(rogue, 3);
        } else {
            // The probe only reserves a free local port. It is destroyed at the end of this block,
            // so at send time nothing listens on the port written to the Owner row.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            configure(open, 0);
            setOwner("OwnerSMTPServer", QStringLiteral("127.0.0.1:%1").arg(probe.serverPort()));
        }
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        QCOMPARE(logLines().last(), r.reason);
        // No failure may reach the final disconnect step.
        QVERIFY(!logLines().contains("Successful disconnect"));
        QVERIFY(plain.messages().isEmpty());
        // No login is tried against a server whose certificate was refused, so the password never
        // reaches it.
        if (failure == "certificate") QVERIFY(rogue.authAttempts().isEmpty());
    }

    // Every row must be refused before any connection is made. A non-empty column overwrites that
    // Owner field with value. A line break in the subject, a recipient or the business name counts
    // as a refusal reason. One malformed address among several refuses the whole send. Port 70000
    // is the range error from the port parsing, returned here as a reason.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty subject") << "" << "" << "client@customer.test" << "" << "" << "no subject";
        // A list of only a separator and spaces leaves no address.
        QTest::newRow("no recipient") << "" << "" << " , " << "Report" << "" << "no recipient";
        QTest::newRow("no sender") << "OwnerEmail" << "" << "client@customer.test" << "Report" << "" << "no sender";
        QTest::newRow("missing attachment") << "" << "" << "client@customer.test" << "Report" << "gone.pdf"
                                            << "does not exist";
        QTest::newRow("subject with line break") << "" << "" << "client@customer.test" << "Report\r\nBcc: x@evil.test"
                                                 << "" << "subject";
        QTest::newRow("recipient with line break") << "" << "" << "client@customer.test\nRCPT TO:<x@evil.test>"
                                                   << "Report" << "" << "recipient";
        QTest::newRow("malformed among several") << "" << "" << "client@customer.test; office at customer"
                                                 << "Report" << "" << "recipient address";
        QTest::newRow("business name with line break") << "OwnerBusName" << "Lab\rBcc: x@evil.test"
                                                       << "client@customer.test" << "Report" << "" << "sender name";
        QTest::newRow("port out of range") << "OwnerSMTPServer" << "127.0.0.1:70000" << "client@customer.test"
                                           << "Report" << "" << "out of range";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, recipients);
        QFETCH(QString, subject);
        QFETCH(QString, attachment);
        QFETCH(QString, reason);
        configure(open, 0);
        if (!column.isEmpty()) setOwner(column, value);
        const TEmailResult r = w->SendMailWithAttachment(recipients, subject, "Body",
                                                         attachment.isEmpty() ? QString() : dir.filePath(attachment));
        QVERIFY(!r.sent);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        // The log holds only the reason, so no connection step was written.
        QCOMPARE(logLines(), QStringList{r.reason});
        QVERIFY(open.messages().isEmpty());
    }

    void passwordStoredEncryptedWithoutAuditStamp()
    {
        // A known code is written first, so the test can show that saving the password leaves it
        // unchanged.
        setOwner("OwnerZRowUpdateCnt", 3);
        const QVariant stampBefore = t->db().scalar("SELECT OwnerZRowUpdate FROM Owner");
        SaveOwnerEmailPassword(t->db(), kPassword, keyFile);
        const QString stored = t->db().scalar("SELECT OwnerEmailPassword FROM Owner").toString();
        // The stored text carries the "enc1:" prefix, and the password does not appear anywhere in
        // it.
        QVERIFY2(stored.startsWith("enc1:"), qPrintable(stored));
        QVERIFY(!stored.contains(kPassword));
        // Reading the Owner row returns the sealed text unchanged; it is decrypted only by
        // RevealEmailPassword with the key file.
        QCOMPARE(ReadOwnerMail(t->db()).OwnerEmailPassword, stored);
        QCOMPARE(RevealEmailPassword(stored, keyFile), kPassword);
        QCOMPARE(t->db().scalar("SELECT OwnerZRowUpdateCnt FROM Owner").toInt(), 3);
        // Saving the password leaves the row's update stamp untouched as well as its counter.
        QCOMPARE(t->db().scalar("SELECT OwnerZRowUpdate FROM Owner"), stampBefore);
        // A new save stores a new text; the key file allows its owner only.
        SaveOwnerEmailPassword(t->db(), kPassword, keyFile);
        // Sealing the same password twice gives two different stored texts.
        QVERIFY(t->db().scalar("SELECT OwnerEmailPassword FROM Owner").toString() != stored);
        // Any permission bit besides read and write for the owner makes this value nonzero.
        QCOMPARE(int(QFileInfo(keyFile).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                         | QFile::WriteUser)),
                 0);
        // The sending side never writes the row either.
        configure(implicit, 3);
        QVERIFY(w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString()).sent);
        // A send reads the Owner row but does not write to it, so the code stays 3.
        QCOMPARE(t->db().scalar("SELECT OwnerZRowUpdateCnt FROM Owner").toInt(), 3);
    }

    void legacyClearPasswordAcceptedThenEncryptedOnSave()
    {
        configure(plain, 1);
        // A password stored as clear text, without the sealed prefix, is still accepted for
        // logging in.
        setOwner("OwnerEmailPassword", kPassword);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        QCOMPARE(plain.authAttempts().value(0).value("password").toString(), kPassword);

        // Revealing clear text gives the same text back, so saving the result turns the clear
        // password into a sealed one.
        SaveOwnerEmailPassword(t->db(), RevealEmailPassword(ReadOwnerMail(t->db()).OwnerEmailPassword, keyFile),
                               keyFile);
        QVERIFY(os::SecretBox::isSealed(t->db().scalar("SELECT OwnerEmailPassword FROM Owner").toString()));
        QVERIFY(w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString()).sent);
        QCOMPARE(plain.authAttempts().value(1).value("password").toString(), kPassword);
    }

    void undecryptablePasswordReported()
    {
        configure(plain, 1);
        // Sealed with a key other than the one in the test key file, so decrypting it must fail.
        const QString sealedElsewhere = os::SecretBox::fromKey(QByteArray(32, 'z')).seal(kPassword);
        setOwner("OwnerEmailPassword", sealedElsewhere);
        const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        // Which key file was tried, and how to put it right.
        QVERIFY2(r.reason.startsWith("The e-mail password cannot be decrypted with the key file " + keyFile + " ("),
                 qPrintable(r.reason));
        QVERIFY2(r.reason.contains("as KeyFile in section System of the settings file"), qPrintable(r.reason));
        QVERIFY2(r.reason.endsWith("or enter the password again under Settings, Company Info, \"Password:\"."),
                 qPrintable(r.reason));
        QCOMPARE(logLines().last(), r.reason);
        // Decryption fails before connecting, so no login is tried.
        QVERIFY(plain.authAttempts().isEmpty());
    }

    // One key for all desks: the settings file names a shared key file, which
    // its group may read; others may not reach it.
    void sharedKeyFileNamedBySettings()
    {
        const QString shared = dir.filePath("shared/velmora.key");
        // With the sender's own key file cleared, the global setting decides which key file is
        // used.
        ktgKeyFile = shared;
        w->sender().keyFile.clear();
        configure(plain, 1);  // with the test's own key file
        // With no key file argument, the save falls back to the shared file named by the setting.
        SaveOwnerEmailPassword(t->db(), kPassword);  // with the shared one
        const QByteArray name = QFile::encodeName(shared);
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        // A newly created key file allows only its owner to read and write.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(EmailKeyFile().path, shared);

        // Group read access is allowed for a shared file named by the settings.
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY2(r.sent, qPrintable(r.reason));
        QCOMPARE(plain.authAttempts().value(0).value("password").toString(), kPassword);

        // World read access is refused, and the reason names the file and the permission change
        // that would make it acceptable again.
        QCOMPARE(::chmod(name.constData(), 0644), 0);
        r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        QVERIFY(!r.sent);
        QVERIFY2(r.reason.contains(shared) && r.reason.contains("chmod 640"), qPrintable(r.reason));
        // The single message is from the send made while the file had mode 0640.
        QCOMPARE(plain.messages().size(), 1);

        // The default key file allows its owner only.
        ktgKeyFile.clear();
        QCOMPARE(EmailKeyFile().path, os::SecretBox::defaultKeyFile());
        // The default key file must be owner-only, while a named file may also be readable by its
        // group.
        QCOMPARE(EmailKeyFile().access, os::SecretBox::Access::OwnerOnly);
        QCOMPARE(EmailKeyFile(shared).access, os::SecretBox::Access::GroupMayRead);
    }

    void noPasswordInAnyLog()
    {
        capturedMessages.clear();
        // Debug output of every category is turned on, so the search below covers the most verbose
        // logging.
        QLoggingCategory::setFilterRules("*.debug=true");
        previousHandler = qInstallMessageHandler(captureMessage);
        QStringList logs;
        // Codes 1, 2 and 3 pick the plain, STARTTLS and implicit TLS servers in turn, so every
        // login path is logged. Each send clears the window's log, so it is collected after each
        // send.
        for (int code : {1, 2, 3}) {
            configure(peerForCode(code), code);
            const TEmailResult r = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
            QVERIFY2(r.sent, qPrintable(r.reason));
            logs << logLines();
        }
        // The wrong password goes to the implicit TLS server configured last, which then records
        // it as its second login attempt.
        SaveOwnerEmailPassword(t->db(), "Wr0ng pw", keyFile);
        const TEmailResult refused = w->SendMailWithAttachment("client@customer.test", "Report", "Body", QString());
        logs << logLines() << refused.reason;
        // The previous handler and filter rules are restored before any check, so the checks' own
        // output is not captured.
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!refused.sent);

        // The servers did receive the passwords.
        QCOMPARE(plain.authAttempts().value(0).value("password").toString(), kPassword);
        QCOMPARE(implicit.authAttempts().value(1).value("password").toString(), QString("Wr0ng pw"));
        QCOMPARE(startTls.authAttempts().value(0).value("password").toString(), kPassword);

        // Every column of every error log row is added to the lines searched.
        QSqlQuery errlog = t->db().exec("SELECT * FROM errlog");
        while (errlog.next())
            for (int i = 0; i < errlog.record().count(); ++i) logs << errlog.value(i).toString();
        logs << capturedMessages;
        for (const QString &secret : {kPassword, QString("Wr0ng pw")}) {
            const QByteArray pw = secret.toUtf8();
            // Each password is searched for as plain text and in base64 forms, the way a login
            // exchange could encode it.
            const QStringList forms = {secret, QString::fromLatin1(pw.toBase64()),
                                       QString::fromLatin1(("\0" + kUser.toUtf8() + "\0" + pw).toBase64())};
            for (const QString &line : logs)
                for (const QString &form : forms) QVERIFY2(!line.contains(form), qPrintable(line));
        }
    }

    void windowControls()
    {
        // The object names, texts and labels are fixed values that the window's layout must
        // produce.
        QCOMPARE(w->objectName(), QString("frmUtilEmail"));
        QCOMPARE(w->windowTitle(), QString("Email Testing"));
        QCOMPARE(w->findChild<QLineEdit *>("edtToEmail")->text(), QString());
        QCOMPARE(w->findChild<QLineEdit *>("edtSubject")->text(), QString("test from Velmora"));
        QCOMPARE(w->findChild<QPlainTextEdit *>("Memo1")->toPlainText().split('\n'),
                 QStringList({"This is a test email from the Velmora Laboratory ", "Information Manager application."}));
        QCOMPARE(w->findChild<QPushButton *>("btnSimpleTest")->text(), QString("send simple &text email"));
        QCOMPARE(w->findChild<QPushButton *>("btnSendAttachedEmail")->text(), QString("send email with &attach..."));
        QVERIFY(w->findChild<QListWidget *>("lbLog"));
        QStringList labels;
        for (QLabel *l : w->findChildren<QLabel *>()) labels << l->text();
        for (const char *text : {"To Email Addres:", "Subject:", "Body:", "Log:"}) QVERIFY2(labels.contains(text), text);
    }

    // Both buttons run the same checks: a missing To or Subject gives one message, and an empty
    // memo gives the other.
    void windowRefusals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("message");
        const QString enter = "Please enter a To Email and Subject";
        const QString type = "Please type your email message into the Memo box";
        for (const char *button : {"btnSimpleTest", "btnSendAttachedEmail"}) {
            QTest::addRow("%s, no To", button) << button << "" << "Report" << "Body" << enter;
            QTest::addRow("%s, no Subject", button) << button << "client@customer.test" << "" << "Body" << enter;
            QTest::addRow("%s, empty memo", button) << button << "client@customer.test" << "Report" << "" << type;
        }
    }
    void windowRefusals()
    {
        QFETCH(QString, button);
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, memo);
        QFETCH(QString, message);
        configure(open, 0);
        w->edtToEmail->setText(to);
        w->edtSubject->setText(subject);
        w->Memo1->setPlainText(memo);
        QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
        // Exactly one message is shown, with no warning and nothing sent, and the log stays empty,
        // so the check comes before any send.
        QCOMPARE(user->texts(), QStringList{message});
        QCOMPARE(user->shown().first().kind, ui::ScriptedSeam::Kind::Message);
        QVERIFY(open.messages().isEmpty());
        QCOMPARE(w->lbLog->count(), 0);
    }

    void windowSendsSimpleText()
    {
        configure(startTls, 2);
        w->edtToEmail->setText("client@customer.test");
        // Sends the window's default subject and memo text.
        QTest::mouseClick(w->btnSimpleTest, Qt::LeftButton);
        QVERIFY(user->shown().isEmpty());
        QCOMPARE(stepLines(), successSteps());
        const QJsonObject got = startTls.messages().value(0);
        QCOMPARE(testsupport::headerOf(got, "Subject"), QString("test from Velmora"));
        // The memo lines arrive joined by a newline; startsWith allows for whatever follows the
        // memo text in the received body.
        QVERIFY(got.value("body").toString().startsWith("This is a test email from the Velmora Laboratory \n"
                                                        "Information Manager application."));
        QVERIFY(got.value("attachments").toArray().isEmpty());
    }

    void windowAttachDialog_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("file chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void windowAttachDialog()
    {
        QFETCH(bool, choose);
        configure(implicit, 3);
        const QString pdf = makePdf();
        // The seam answers the file dialog; an empty answer stands for cancelling it.
        user->answerFile(choose ? pdf : QString());
        w->edtToEmail->setText("client@customer.test");
        QTest::mouseClick(w->btnSendAttachedEmail, Qt::LeftButton);
        QCOMPARE(user->shown().size(), 1);
        QCOMPARE(user->shown().first().kind, ui::ScriptedSeam::Kind::OpenFile);
        QCOMPARE(user->shown().first().caption, QString("Select a file to attach"));
        QCOMPARE(implicit.messages().size(), choose ? 1 : 0);
        // A cancelled dialog must leave the log empty as well as send nothing.
        QCOMPARE(w->lbLog->count() > 0, choose);
        if (choose)
            QCOMPARE(implicit.messages().first().value("attachments").toArray().at(0).toObject().value("filename").toString(),
                     QString("20240101-001.pdf"));
    }

    void windowShowsFailure()
    {
        // Code 4 needs STARTTLS, so the plain server's refusal is the failure shown here.
        configure(plain, 4);  // no STARTTLS there
        w->edtToEmail->setText("client@customer.test");
        QTest::mouseClick(w->btnSimpleTest, Qt::LeftButton);
        QCOMPARE(user->shown().size(), 1);
        QCOMPARE(user->shown().first().icon, ui::Seam::Icon::Warning);
        // The window adds this fixed prefix to the last log line, which holds the reason.
        QCOMPARE(user->lastText(), "The email was not sent: " + logLines().last());
        QVERIFY(plain.messages().isEmpty());
    }

    void pdfExportSettings()
    {
        // The margins are passed through to the export object unchanged, including negative
        // values.
        w->OpenPDF(dir.filePath("out.pdf"), "Lab report", -10, -20);
        QVERIFY(w->PDFFilt);
        QCOMPARE(w->PDFFilt->FileName, dir.filePath("out.pdf"));
        QCOMPARE(w->PDFFilt->LeftMargin, -10);
        QCOMPARE(w->PDFFilt->TopMargin, -20);
        QVERIFY(w->PDFFilt->Compression);
        QVERIFY(w->PDFFilt->Concatenating);
        QCOMPARE(w->PDFFilt->FontMap, QStringList{"WebDings:ZapfDingBats"});
        QVERIFY(!w->PDFFilt->TempFolder.isEmpty());
        w->ClosePDF();
        // Closing the PDF releases the export object and leaves the pointer null.
        QVERIFY(!w->PDFFilt);
    }

    void plainPaperLayout_data()
    {
        QTest::addColumn<bool>("plainPaper");
        QTest::newRow("PDF copy") << true;
        QTest::newRow("paper") << false;
    }
    // Only objects with tag 1 anywhere under the report, including a band's children, are switched
    // to the plainPaper value; untagged objects and objects with another tag keep their value. For
    // example, with plainPaper true, tagged goes from false to true while otherTag stays false.
    void plainPaperLayout()
    {
        QFETCH(bool, plainPaper);
        QObject report;
        QObject band(&report);
        QObject tagged(&band), untagged(&band), otherTag(&report);
        for (QObject *o : {&tagged, &untagged, &otherTag}) o->setProperty("enabled", !plainPaper);
        tagged.setProperty("tag", 1);
        otherTag.setProperty("tag", 2);
        TfrmUtilEmail::PlainPaperLayout(&report, plainPaper);
        QCOMPARE(tagged.property("enabled").toBool(), plainPaper);
        QCOMPARE(untagged.property("enabled").toBool(), !plainPaper);
        QCOMPARE(otherTag.property("enabled").toBool(), !plainPaper);
    }
};

VELMORA_DB_TEST_MAIN(TestKtUtilEmail)
#include "tst_ktutilemail.moc"
