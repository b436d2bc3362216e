#pragma once
// The real SMTP peer of the mail tests: tests/support/smtp_server.py (Debian's
// python3-aiosmtpd) started on 127.0.0.1 on a port the system chooses, in
// plain, STARTTLS or implicit-TLS mode, with certificates that TestCertificates
// makes with openssl. What it received is read back from its folder.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A test CA and server certificates, made once per test class.
class TestCertificates {
public:
    TestCertificates();
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    QString caBundle() const { return path("ca.pem"); }         // the trusted test CA
    QString serverCert() const { return path("server.pem"); }   // localhost, 127.0.0.1; signed by the CA
    QString serverKey() const { return path("server.key"); }
    QString wrongHostCert() const { return path("wrong.pem"); }  // mail.elsewhere.test only; signed by the CA
    QString wrongHostKey() const { return path("wrong.key"); }
    QString untrustedCert() const { return path("rogue-server.pem"); }  // 127.0.0.1; signed by an unknown CA
    QString untrustedKey() const { return path("rogue-server.key"); }

private:
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    bool run(const QStringList &args);
    bool makeCa(const QString &name, const QString &subject);
    bool makeLeaf(const QString &name, const QString &ca, const QString &altNames);
    QTemporaryDir dir_;
    QString error_;
};

class SmtpPeer {
public:
    enum class Mode { Plain, StartTls, Tls };
    struct Options {
        Mode mode = Mode::Plain;
        QString user;      // with a user, a login is required before MAIL
        QString password;
        QString cert;      // TLS modes
        QString key;
        QString mechanisms = QStringLiteral("LOGIN,PLAIN");
        bool offerAuth = true;  // false: no AUTH in the EHLO reply, a login is refused
    };

    SmtpPeer() = default;
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer &) = delete;
    SmtpPeer &operator=(const SmtpPeer &) = delete;

    // Starts the server and waits until it listens.
    bool start(const Options &options, QString *error = nullptr);
    void stop();
    int port() const { return port_; }
    QString folder() const { return dir_ ? dir_->path() : QString(); }

    // Messages received since start or clear(), oldest first (the .json records).
    QList<QJsonObject> messages() const;
    QByteArray raw(int index) const;          // raw data of message index
    QByteArray attachment(int index, int k) const;  // payload of attachment k (0-based)
    // Login attempts: mechanism, login, password, accepted.
    QList<QJsonObject> authAttempts() const;
    // Forgets what was received.
    void clear();

private:
    QStringList received(const char *suffix) const;  // received files of a kind, oldest first
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

// Header value of a received message (first of that name, any case); empty when none.
QString headerOf(const QJsonObject &message, const QString &name);
// True when the message has a header of that name (any case).
bool hasHeader(const QJsonObject &message, const QString &name);

}  // namespace testsupport
