// The SMTP client against a real local server (aiosmtpd): security modes,
// logins, attachments, header encoding, blind copies, refusals of unsafe
// input, certificate checks, failures and what the client reports.
#include "platform/mail/SmtpClient.h"
#include "tests/support/SmtpPeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using testsupport::SmtpPeer;

namespace {

// The password contains a blank and a '!', so login encoding has to carry them unchanged. The same
// constant is also searched for in reports to make sure it never appears.
const QString kUser = QStringLiteral("lab-account");
const QString kPassword = QStringLiteral("Pa55 w0rd!");

// events holds every event in the order it happened. texts holds only the non-empty texts, so it
// is not aligned index for index with events.
struct Recorded {
    QList<mail::Event> events;
    QStringList texts;
};

}  // namespace

// The five peers are started once in initTestCase, emptied before each test by init, and stopped
// in cleanupTestCase. messages() returns what a peer received as JSON objects.
class TestMail : public QObject {
    Q_OBJECT

    testsupport::TestCertificates certs;
    SmtpPeer open;       // plain, no login
    SmtpPeer plain;      // plain, login required
    SmtpPeer loginOnly;  // plain, login required, AUTH LOGIN only
    SmtpPeer startTls;   // STARTTLS required, login required
    SmtpPeer implicit;   // implicit TLS, login required
    QTemporaryDir dir;

    // Maps the names used in data rows to peers. Any other name, including the "tls" used by the
    // implicit-TLS row, falls through to the implicit peer.
    SmtpPeer &peer(const QString &name)
    {
        if (name == "open") return open;
        if (name == "plain") return plain;
        if (name == "loginOnly") return loginOnly;
        if (name == "starttls") return startTls;
        return implicit;
    }

    // Points the client at a local peer. caBundle is the test CA, so TLS peers using the test
    // server certificate can be verified. Tests that need other values change the returned copy.
    mail::Server serverFor(const SmtpPeer &p, mail::Security security, bool login = true)
    {
        mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = p.port();
        s.security = security;
        s.login = login;
        s.user = kUser;
        s.password = kPassword;
        s.caBundle = certs.caBundle();
        s.connectTimeout = 10;
        s.stallTimeout = 10;
        s.totalTimeout = 30;
        return s;
    }

    // The tests compare received sender, subject, mailer header and body against these exact
    // values.
    static mail::Message message()
    {
        mail::Message m;
        m.from = {QStringLiteral("lab@velmora.test"), QStringLiteral("Velmora Water Lab")};
        m.to << mail::Mailbox{QStringLiteral("client@customer.test"), {}};
        m.subject = QStringLiteral("Lab report 20240101-001");
        m.body = QStringLiteral("Your report is attached.\n");
        m.agent = QStringLiteral("Velmora LIM");
        return m;
    }

    // The handler captures rec by reference and stays installed on client after send returns, so
    // rec must outlive every later send through the same client.
    static mail::Result sendRecorded(mail::Client &client, const mail::Message &m, Recorded &rec)
    {
        client.onEvent = [&rec](mail::Event e, const QString &text) {
            rec.events << e;
            if (!text.isEmpty()) rec.texts << text;
        };
        return client.send(m);
    }

    // Uses a fresh client with no event handler, for tests that check only the result and what the
    // peer received.
    static mail::Result send(const mail::Server &s, const mail::Message &m)
    {
        mail::Client client;
        client.setServer(s);
        return client.send(m);
    }

    // An empty user starts a peer that needs no login and gets no password. An empty cert or key
    // falls back to the test server certificate. A start error is only logged, and success is
    // judged by the port being positive.
    bool startPeer(SmtpPeer &p, SmtpPeer::Mode mode, const QString &user, const QString &cert = {},
                   const QString &key = {}, const QString &mechanisms = QStringLiteral("LOGIN,PLAIN"))
    {
        QString error;
        SmtpPeer::Options o;
        o.mode = mode;
        o.user = user;
        o.password = user.isEmpty() ? QString() : kPassword;
        o.cert = cert.isEmpty() ? certs.serverCert() : cert;
        o.key = key.isEmpty() ? certs.serverKey() : key;
        o.mechanisms = mechanisms;
        if (!p.start(o, &error)) qWarning("%s", qPrintable(error));
        return p.port() > 0;
    }

    // Returns an empty path when the file cannot be opened, which callers check before sending.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(data);
        return f.fileName();
    }

private slots:
    // The certificates must exist before any TLS peer starts, because the peers are given their
    // files.
    void initTestCase()
    {
        QVERIFY2(certs.ok(), qPrintable(certs.error()));
        QVERIFY(startPeer(open, SmtpPeer::Mode::Plain, {}));
        QVERIFY(startPeer(plain, SmtpPeer::Mode::Plain, kUser));
        QVERIFY(startPeer(loginOnly, SmtpPeer::Mode::Plain, kUser, {}, {}, QStringLiteral("LOGIN")));
        QVERIFY(startPeer(startTls, SmtpPeer::Mode::StartTls, kUser));
        QVERIFY(startPeer(implicit, SmtpPeer::Mode::Tls, kUser));
    }

    void init()
    {
        // Clearing before each test makes messages().value(0) and authAttempts() refer only to the
        // current test.
        for (SmtpPeer *p : {&open, &plain, &loginOnly, &startTls, &implicit}) p->clear();
    }

    void sendsInEachSecurityMode_data()
    {
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<mail::Security>("security");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("tls");
        // Authenticated is expected in every row, even without a login, as the stage list below
        // requires.
        QTest::newRow("no login, no TLS") << "open" << mail::Security::None << false << false;
        QTest::newRow("login, no TLS") << "plain" << mail::Security::None << true << false;
        QTest::newRow("AUTH LOGIN only") << "loginOnly" << mail::Security::None << true << false;
        QTest::newRow("login after STARTTLS") << "starttls" << mail::Security::StartTls << true << true;
        QTest::newRow("login, implicit TLS") << "tls" << mail::Security::Implicit << true << true;
    }
    void sendsInEachSecurityMode()
    {
        QFETCH(QString, peerName);
        QFETCH(mail::Security, security);
        QFETCH(bool, login);
        QFETCH(bool, tls);
        SmtpPeer &p = peer(peerName);
        mail::Client client;
        client.setServer(serverFor(p, security, login));
        Recorded rec;
        const mail::Result r = sendRecorded(client, message(), rec);
        QVERIFY2(r.ok, qPrintable(r.error));

        const QList<QJsonObject> got = p.messages();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].value("mail_from").toString(), QString("lab@velmora.test"));
        QCOMPARE(got[0].value("login").toString(), login ? kUser : QString());
        QCOMPARE(testsupport::headerOf(got[0], "Subject"), QString("Lab report 20240101-001"));
        QCOMPARE(testsupport::headerOf(got[0], "X-Mailer"), QString("Velmora LIM"));
        QCOMPARE(got[0].value("body").toString(), QString("Your report is attached.\n"));

        QList<mail::Event> stages = rec.events;
        // Tls events are removed so that one stage list fits every row. Their presence is then
        // checked separately against the tls column.
        stages.removeAll(mail::Event::Tls);
        QCOMPARE(stages, QList<mail::Event>({mail::Event::Connected, mail::Event::Ready, mail::Event::Authenticated,
                                             mail::Event::Accepted, mail::Event::Disconnected}));
        QCOMPARE(rec.events.contains(mail::Event::Tls), tls);
        if (tls) {
            // Exactly one reported text must announce the TLS version. It must not be 1.0 or 1.1.
            const QStringList using_ = rec.texts.filter(QStringLiteral("SSL connection using TLSv1."));
            QCOMPARE(using_.size(), 1);
            QVERIFY2(!using_[0].contains("TLSv1.1") && !using_[0].contains("TLSv1.0"), qPrintable(using_[0]));
        }
    }

    void attachmentArrivesByteForByte_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("pdf") << "20240101-001.pdf" << "application/pdf";
        QTest::newRow("blanks and non-ASCII") << "Bericht für Kunde 7.PDF" << "application/pdf";
        QTest::newRow("other kind") << "data.bin" << "application/octet-stream";
    }
    void attachmentArrivesByteForByte()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, contentType);
        // Every byte value, line ends and dots at line starts, over several base64 lines.
        QByteArray data = "%PDF-1.4\r\n.\r\n..\n";
        // Because 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values every
        // 256 steps. 5000 bytes span many base64 lines.
        for (int i = 0; i < 5000; ++i) data += char(i * 7 % 256);
        data += "\r\n.\r\n%%EOF";
        mail::Message m = message();
        m.attachmentPath = writeFile(fileName, data);
        QVERIFY(!m.attachmentPath.isEmpty());
        const mail::Result r = send(serverFor(implicit, mail::Security::Implicit), m);
        QVERIFY2(r.ok, qPrintable(r.error));

        const QJsonObject got = implicit.messages().value(0);
        // The peer adds parse_error when it cannot parse the received message, and the error text
        // is shown if the check fails.
        QVERIFY2(!got.contains("parse_error"), qPrintable(got.value("parse_error").toString()));
        const QJsonArray attachments = got.value("attachments").toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments[0].toObject().value("filename").toString(), fileName);
        QCOMPARE(attachments[0].toObject().value("content_type").toString(), contentType);
        // attachment(0, 0) is the first attachment of the first message, compared as bytes with
        // what was written.
        QCOMPARE(implicit.attachment(0, 0), data);
        QCOMPARE(got.value("body").toString(), QString("Your report is attached.\n"));
    }

    void bodyTextArrivesUnchanged_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines starting with dots") << ".\n..\n.hidden\nend" << ".\n..\n.hidden\nend\n";
        QTest::newRow("non-ASCII") << "Résultat: 0,5 µg/l – conforme\n" << "Résultat: 0,5 µg/l – conforme\n";
        // A 302-character line ending in an equals sign must arrive as one unchanged line.
        QTest::newRow("long line") << QString(300, QLatin1Char('x')) + "=y" << QString(300, QLatin1Char('x')) + "=y\n";
        QTest::newRow("trailing blanks kept") << "a  \nb\t\n" << "a  \nb\t\n";
        // The expected text shows lone CR and CR LF both arriving as LF, with a final newline
        // added when the body lacks one.
        QTest::newRow("CR LF and CR") << "one\r\ntwo\rthree" << "one\ntwo\nthree\n";
        // A line holding only a dot, which ends the data in SMTP, must arrive as text and not cut
        // the message short.
        QTest::newRow("end-of-data line") << "before\r\n.\r\nafter" << "before\n.\nafter\n";
    }
    void bodyTextArrivesUnchanged()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        mail::Message m = message();
        m.body = body;
        const mail::Result r = send(serverFor(open, mail::Security::None, false), m);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(open.messages().value(0).value("body").toString(), expected);
    }

    void headersEncodedAndDecodedBack_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fromName");
        QTest::newRow("ASCII") << "Lab report" << "Velmora Water Lab";
        QTest::newRow("non-ASCII subject and name") << "Résultats d'analyse – Probe 7 ✓" << "Labor Müller & Söhne";
        QTest::newRow("quotes and backslash in name") << "Report" << "Lab \"North\" \\ Unit";
        QTest::newRow("encoded-word look-alike") << "=?UTF-8?B?SGk=?= stays text" << "=?x?q?y?=";
        QTest::newRow("long subject") << QString("Water quality report ").repeated(40).trimmed() << "Lab";
        QTest::newRow("long non-ASCII subject") << QString("Prüfbericht für Trinkwasser ").repeated(12).trimmed()
                                                << "Ünïcödé Lab";
        QTest::newRow("characters beyond the BMP") << "Report 🧪🧫 done" << "Lab 🧪";
    }
    void headersEncodedAndDecodedBack()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fromName);
        mail::Message m = message();
        m.subject = subject;
        m.from.name = fromName;
        // A second recipient with a non-ASCII display name makes the To header carry two
        // mailboxes, one of which needs encoding.
        m.to << mail::Mailbox{QStringLiteral("second@customer.test"), QStringLiteral("Zoë Client")};
        const mail::Result r = send(serverFor(open, mail::Security::None, false), m);
        QVERIFY2(r.ok, qPrintable(r.error));

        const QJsonObject got = open.messages().value(0);
        QCOMPARE(testsupport::headerOf(got, "Subject"), subject);
        const QJsonObject from = got.value("from").toArray().at(0).toObject();
        QCOMPARE(from.value("name").toString(), fromName);
        QCOMPARE(from.value("address").toString(), QString("lab@velmora.test"));
        const QJsonArray to = got.value("to").toArray();
        QCOMPARE(to.size(), 2);
        QCOMPARE(to.at(1).toObject().value("name").toString(), QString("Zoë Client"));

        // The header block is plain ASCII in lines of at most 78 characters
        // (long ASCII subjects excepted, which stay within 998).
        const QByteArray raw = open.raw(0);
        QVERIFY(raw.contains("\r\n\r\n"));
        // Splitting at '\n' leaves the CR on each line, so it counts toward the 998 limit. Every
        // byte of the header block must be below 0x80.
        const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
        for (const QByteArray &line : head.split('\n')) {
            QVERIFY2(line.size() <= 998, line.constData());
            for (char c : line) QVERIFY2(uchar(c) < 0x80, line.constData());
        }
    }

    void blindCopyOnlyInEnvelope()
    {
        mail::Message m = message();
        m.bcc << QStringLiteral("lab-copy@velmora.test");
        const mail::Result r = send(serverFor(plain, mail::Security::None), m);
        QVERIFY2(r.ok, qPrintable(r.error));

        const QJsonObject got = plain.messages().value(0);
        // The blind copy is a recipient in the envelope only. The raw message must mention neither
        // a Bcc header nor its address.
        QCOMPARE(got.value("rcpt_tos").toVariant().toStringList(),
                 QStringList({"client@customer.test", "lab-copy@velmora.test"}));
        QVERIFY(!testsupport::hasHeader(got, "Bcc"));
        QVERIFY(plain.raw(0).contains("client@customer.test"));
        QVERIFY(!plain.raw(0).contains("lab-copy"));
    }

    void unsafeTextRefusedBeforeConnecting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // reason is a substring the error must contain, naming which part of the message was
        // refused.
        QTest::newRow("subject with CR LF header") << "subject" << "Report\r\nBcc: evil@x.test" << "subject";
        QTest::newRow("subject with LF") << "subject" << "Report\nX-Evil: 1" << "subject";
        QTest::newRow("subject with tab") << "subject" << "Report\tone" << "subject";
        QTest::newRow("subject with NUL") << "subject" << QString("Report") + QChar(0) << "subject";
        QTest::newRow("subject with line separator") << "subject" << QString("a") + QChar(0x2028) + "b" << "subject";
        QTest::newRow("sender name with CR") << "fromName" << "Lab\rX: y" << "sender name";
        QTest::newRow("recipient name with LF") << "toName" << "Client\nBcc: e@x.test" << "recipient name";
        QTest::newRow("sender address with LF") << "from" << "lab@velmora.test\nRCPT TO:<evil@x.test>" << "sender address";
        QTest::newRow("sender address with bracket") << "from" << "lab@velmora.test> SIZE=1" << "sender address";
        QTest::newRow("recipient with CR LF command") << "to" << "a@b.test>\r\nRCPT TO:<evil@x.test" << "recipient address";
        QTest::newRow("recipient with blank") << "to" << "a b@c.test" << "recipient address";
        QTest::newRow("recipient without @") << "to" << "customer" << "recipient address";
        QTest::newRow("two recipients in one") << "to" << "a@b.test;c@d.test" << "recipient address";
        QTest::newRow("blind copy with LF") << "bcc" << "copy@lab.test\nDATA" << "blind-copy address";
    }
    // Every row must fail before any connection: no events are recorded and the peer receives
    // nothing.
    void unsafeTextRefusedBeforeConnecting()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        mail::Message m = message();
        if (field == "subject") m.subject = value;
        else if (field == "fromName") m.from.name = value;
        else if (field == "toName") m.to[0].name = value;
        else if (field == "from") m.from.address = value;
        else if (field == "to") m.to[0].address = value;
        else m.bcc << value;
        mail::Client client;
        client.setServer(serverFor(open, mail::Security::None, false));
        Recorded rec;
        const mail::Result r = sendRecorded(client, m, rec);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
        // The error is a single line, so the refused value must not bring its line breaks into it.
        QVERIFY2(!r.error.contains(QLatin1Char('\n')) && !r.error.contains(QLatin1Char('\r')), qPrintable(r.error));
        QVERIFY(rec.events.isEmpty());
        QVERIFY(open.messages().isEmpty());
    }

    void badServerSettingsRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("no host") << "" << 25;
        QTest::newRow("path in host") << "127.0.0.1/evil.test" << 25;
        QTest::newRow("user in host") << "me@127.0.0.1" << 25;
        QTest::newRow("blank in host") << "mail server" << 25;
        // Ports 0 and 70000 lie outside 1 to 65535, and each must give a non-empty error.
        QTest::newRow("port 0") << "127.0.0.1" << 0;
        QTest::newRow("port above range") << "127.0.0.1" << 70000;
    }
    void badServerSettingsRefused()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        mail::Server s = serverFor(open, mail::Security::None, false);
        s.host = host;
        s.port = port;
        const mail::Result r = send(s, message());
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void wrongPasswordReported()
    {
        // The check runs over a plain peer and a STARTTLS peer. The wrong password must produce
        // the server's 535 reply in the error, exactly one login attempt and no Authenticated
        // event, and the events must still end with Disconnected.
        for (SmtpPeer *p : {&plain, &startTls}) {
            mail::Server s = serverFor(*p, p == &plain ? mail::Security::None : mail::Security::StartTls);
            s.password = QStringLiteral("not the password");
            mail::Client client;
            client.setServer(s);
            Recorded rec;
            const mail::Result r = sendRecorded(client, message(), rec);
            QVERIFY(!r.ok);
            QVERIFY2(r.error.contains("535"), qPrintable(r.error));
            QVERIFY(p->messages().isEmpty());
            QCOMPARE(p->authAttempts().size(), 1);
            QVERIFY(!rec.events.contains(mail::Event::Authenticated));
            QCOMPARE(rec.events.last(), mail::Event::Disconnected);
        }
    }

    void certificateProblemsRefused_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<SmtpPeer::Mode>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown CA, STARTTLS") << "untrusted" << SmtpPeer::Mode::StartTls << "certificate";
        QTest::newRow("unknown CA, implicit") << "untrusted" << SmtpPeer::Mode::Tls << "certificate";
        QTest::newRow("wrong host, STARTTLS") << "wrongHost" << SmtpPeer::Mode::StartTls << "host name";
        QTest::newRow("wrong host, implicit") << "wrongHost" << SmtpPeer::Mode::Tls << "host name";
        // The server certificate comes from the test CA, but clearing caBundle leaves the client
        // with the system store, which lacks that CA.
        QTest::newRow("test CA not in the system store") << "systemStore" << SmtpPeer::Mode::Tls << "certificate";
    }
    void certificateProblemsRefused()
    {
        QFETCH(QString, problem);
        QFETCH(SmtpPeer::Mode, mode);
        QFETCH(QString, reason);
        // A peer local to this test is started with the certificate the row calls for. The shared
        // peers keep their good certificates.
        SmtpPeer p;
        if (problem == "untrusted")
            QVERIFY(startPeer(p, mode, kUser, certs.untrustedCert(), certs.untrustedKey()));
        else if (problem == "wrongHost")
            QVERIFY(startPeer(p, mode, kUser, certs.wrongHostCert(), certs.wrongHostKey()));
        else
            QVERIFY(startPeer(p, mode, kUser));
        mail::Server s = serverFor(p, mode == SmtpPeer::Mode::Tls ? mail::Security::Implicit : mail::Security::StartTls);
        if (problem == "systemStore") s.caBundle.clear();
        const mail::Result r = send(s, message());
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
        // A refused certificate must stop the client before any login attempt or message.
        QVERIFY(p.authAttempts().isEmpty());
        QVERIFY(p.messages().isEmpty());
    }

    void startTlsNotOfferedRefusedWithoutLogin()
    {
        // The plain peer offers no STARTTLS. Asking for it must fail with an error naming
        // STARTTLS, and the credentials must never be sent.
        const mail::Result r = send(serverFor(plain, mail::Security::StartTls), message());
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("STARTTLS"), qPrintable(r.error));
        QVERIFY(plain.authAttempts().isEmpty());
        QVERIFY(plain.messages().isEmpty());
    }

    void reportsNeverCarryCredentials_data()
    {
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<mail::Security>("security");
        QTest::addColumn<QString>("password");
        QTest::newRow("AUTH PLAIN") << "plain" << mail::Security::None << kPassword;
        QTest::newRow("AUTH LOGIN") << "loginOnly" << mail::Security::None << kPassword;
        QTest::newRow("after STARTTLS") << "starttls" << mail::Security::StartTls << kPassword;
        QTest::newRow("refused login") << "plain" << mail::Security::None << "Wr0ng-Pa55";
    }
    void reportsNeverCarryCredentials()
    {
        QFETCH(QString, peerName);
        QFETCH(mail::Security, security);
        QFETCH(QString, password);
        SmtpPeer &p = peer(peerName);
        mail::Server s = serverFor(p, security);
        s.password = password;
        mail::Client client;
        client.setServer(s);
        Recorded rec;
        const mail::Result r = sendRecorded(client, message(), rec);
        // Only the right password lets the send succeed. The refused row still has its password
        // reach the server.
        QCOMPARE(r.ok, password == kPassword);
        // The server did get the password, so the check below means something.
        QCOMPARE(p.authAttempts().value(0).value("password").toString(), password);

        const QByteArray pw = password.toUtf8();
        // The forbidden forms are the password as typed, its base64, and the base64 of two strings
        // built from the user and the password.
        const QStringList forbidden = {password, QString::fromLatin1(pw.toBase64()),
                                       QString::fromLatin1(("\0" + kUser.toUtf8() + "\0" + pw).toBase64()),
                                       QString::fromLatin1((kUser.toUtf8() + "\0" + kUser.toUtf8() + "\0" + pw).toBase64())};
        // The final error is checked together with every event text.
        const QStringList reported = rec.texts + QStringList{r.error};
        for (const QString &text : reported)
            for (const QString &secret : forbidden) QVERIFY2(!text.contains(secret), qPrintable(text));
    }

    void silentServerTimesOut()
    {
        QTcpServer silent;  // the kernel accepts; nobody ever greets
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        mail::Server s = serverFor(open, mail::Security::None, false);
        s.port = silent.serverPort();
        // The lowered timeouts apply here, and the elapsed bound checks that the send gives up on
        // the silent socket instead of waiting on it.
        s.stallTimeout = 1;
        s.totalTimeout = 3;
        QElapsedTimer clock;
        clock.start();
        const mail::Result r = send(s, message());
        QVERIFY(!r.ok);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(r.error.contains("slow") || r.error.contains("timed out", Qt::CaseInsensitive)
                     || r.error.contains("timeout", Qt::CaseInsensitive),
                 qPrintable(r.error));
    }

    void closedPortReported()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        mail::Server s = serverFor(open, mail::Security::None, false);
        s.port = probe.serverPort();
        // Closing the probe frees a port that nothing listens on, so the connection fails. No
        // event is recorded, not even Connected.
        probe.close();
        Recorded rec;
        mail::Client client;
        client.setServer(s);
        const mail::Result r = sendRecorded(client, message(), rec);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("connect", Qt::CaseInsensitive), qPrintable(r.error));
        QVERIFY(rec.events.isEmpty());
    }

    void unreadableAttachmentReported()
    {
        mail::Message m = message();
        // The file does not exist. The error must name it, and nothing may reach the peer.
        m.attachmentPath = dir.filePath("missing.pdf");
        const mail::Result r = send(serverFor(open, mail::Security::None, false), m);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("missing.pdf"), qPrintable(r.error));
        QVERIFY(open.messages().isEmpty());
    }

    void addressListSplit_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << "a@b.test" << QStringList{"a@b.test"};
        // Commas and semicolons both separate addresses, blanks around each address are trimmed,
        // and empty pieces are dropped. An empty list gives an empty result.
        QTest::newRow("blanks and empties") << " a@b.test , ,c@d.test," << QStringList{"a@b.test", "c@d.test"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("semicolons") << "a@b.test;c@d.test" << QStringList{"a@b.test", "c@d.test"};
        QTest::newRow("semicolons and commas") << "a@b.test; c@d.test,e@f.test ;" << QStringList{"a@b.test", "c@d.test", "e@f.test"};
    }

    // What may stand as an address in a header and the envelope.
    void addressChecked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "client@customer.test" << true;
        QTest::newRow("dots, plus and hyphen") << "first.last+reports@water-lab.example.com" << true;
        QTest::newRow("non-ASCII") << QString::fromUtf8("zoë@müller.test") << true;
        QTest::newRow("two joined by a semicolon") << "a@b.test;c@d.test" << false;
        QTest::newRow("two @") << "a@b@c.test" << false;
        QTest::newRow("no local part") << "@b.test" << false;
        QTest::newRow("no domain") << "a@" << false;
        QTest::newRow("blank") << "a b@c.test" << false;
        QTest::newRow("comma") << "a,b@c.test" << false;
        QTest::newRow("colon") << "a:b@c.test" << false;
        QTest::newRow("brackets") << "<a@b.test>" << false;
        QTest::newRow("quote") << "\"a\"@b.test" << false;
        QTest::newRow("empty domain label") << "a@b..test" << false;
        QTest::newRow("domain ends with a dot") << "a@b.test." << false;
        QTest::newRow("domain starts with a dot") << "a@.b.test" << false;
        QTest::newRow("underscore in domain") << "a@b_c.test" << false;
        QTest::newRow("local part ends with a dot") << "a.@b.test" << false;
        // 250 letters plus "@b.test" make 257 characters, which is refused as too long.
        QTest::newRow("too long") << QString(250, u'a') + "@b.test" << false;
    }
    void addressChecked()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(mail::isValidAddress(address), valid);
    }

    // A login was asked for and the server offers none: nothing is sent, and
    // the client says why instead of going on without logging in.
    void loginNotOfferedRefused()
    {
        SmtpPeer relay;
        QString error;
        SmtpPeer::Options o;
        // Apart from offering no login, the relay starts with default options and needs no
        // certificate arguments.
        o.offerAuth = false;
        QVERIFY2(relay.start(o, &error), qPrintable(error));

        mail::Client client;
        client.setServer(serverFor(relay, mail::Security::None, true));
        Recorded rec;
        const mail::Result r = sendRecorded(client, message(), rec);
        QVERIFY(!r.ok);
        // The error must give the reason and never contain the password. The events show neither a
        // login nor an accepted message.
        QVERIFY2(r.error.contains(QStringLiteral("offers no login")), qPrintable(r.error));
        QVERIFY(!r.error.contains(kPassword));
        QVERIFY(relay.messages().isEmpty());
        QVERIFY(!rec.events.contains(mail::Event::Authenticated));
        QVERIFY(!rec.events.contains(mail::Event::Accepted));
        QCOMPARE(rec.events.last(), mail::Event::Disconnected);

        // Without a login asked for, the same server takes the message.
        client.setServer(serverFor(relay, mail::Security::None, false));
        // The same client is reused with new settings, which shows that the earlier refusal left
        // it able to send.
        const mail::Result sent = client.send(message());
        QVERIFY2(sent.ok, qPrintable(sent.error));
        QCOMPARE(relay.messages().size(), 1);
    }
    // QTest pairs this slot with addressListSplit_data by name, even though the two are not next
    // to each other.
    void addressListSplit()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, expected);
        QCOMPARE(mail::splitAddressList(list), expected);
    }

    // Stops the five shared peers. Peers local to single tests are not in this list.
    void cleanupTestCase()
    {
        for (SmtpPeer *p : {&open, &plain, &loginOnly, &startTls, &implicit}) p->stop();
    }
};

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
