/*
 * Gives the mail tests a real SMTP server process and the certificates it serves. TestCertificates
 * runs the openssl command in its own temporary folder to make two self-signed CAs and three
 * server certificates, and keeps the first failure in error_. SmtpPeer::start builds the Python
 * server's arguments from Options, launches it and reads its READY line to learn the port. stop
 * ends the process, and every start stops any earlier run first. The server writes numbered .json
 * and .eml files and auth.jsonl into the out folder; messages, raw, attachment and authAttempts
 * read them back, and clear empties the folder between checks.
 */
#include "tests/support/SmtpPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#ifndef SMTP_SERVER_PY
#error "SMTP_SERVER_PY must name tests/support/smtp_server.py"
#endif

namespace testsupport {

// --- Certificates ----------------------------------------------------------

TestCertificates::TestCertificates()
{
    // Without a usable temporary folder no certificate can be written. The non-empty error_ makes
    // ok() false, and no certificate is made.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    (void)(makeCa(QStringLiteral("ca"), QStringLiteral("/CN=Velmora Test CA"))
           && makeCa(QStringLiteral("rogue-ca"), QStringLiteral("/CN=Unknown Test CA"))
           && makeLeaf(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("DNS:localhost,IP:127.0.0.1"))
           && makeLeaf(QStringLiteral("wrong"), QStringLiteral("ca"), QStringLiteral("DNS:mail.elsewhere.test"))
           && makeLeaf(QStringLiteral("rogue-server"), QStringLiteral("rogue-ca"),
                       QStringLiteral("DNS:localhost,IP:127.0.0.1")));
}

// Runs openssl with the temporary folder as its working directory, so the bare file names in args
// resolve there. The output channels are merged so the failure text carries openssl's diagnostics.
// A 60 s timeout, a crash or a non-zero exit each count as failure and overwrite error_.
bool TestCertificates::run(const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(args.join(QLatin1Char(' ')), p.errorString(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// Makes a self-signed CA: a fresh P-256 key without a passphrase in name.key and a two-day
// certificate in name.pem that may sign certificates. The constructor's && chain stops at the
// first failing step, so later files may not exist.
bool TestCertificates::makeCa(const QString &name, const QString &subject)
{
    return run({"req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", subject,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

// Makes a server certificate signed with ca.pem/ca.key in three steps: an extension file with the
// alternative names, then a key and CSR, then the signing step that reads the extension file.
bool TestCertificates::makeLeaf(const QString &name, const QString &ca, const QString &altNames)
{
    QFile ext(dir_.filePath(name + ".ext"));
    if (!ext.open(QIODevice::WriteOnly)) {
        error_ = ext.errorString();
        return false;
    }
    // altNames is converted to Latin-1, so host names are expected to be plain ASCII. Each
    // extension goes on a line of its own, as openssl's extension file format needs.
    ext.write("subjectAltName=" + altNames.toLatin1()
              + "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // A random 64-bit serial, zero-padded to 16 hex digits, e.g. 0x00000000000000ff, so leaves of
    // the same CA get different serials with high likelihood.
    const QString serial = QStringLiteral("0x%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name})
        && run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-set_serial", serial,
                "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"});
}

// --- Server ----------------------------------------------------------------

SmtpPeer::~SmtpPeer()
{
    stop();
}

// Any previous server is stopped first. Every failure goes through failed, which stores the reason
// when error is given and stops again, so no half-started process or port is left. A new temporary
// folder on each start drops the files of an earlier run.
bool SmtpPeer::start(const Options &o, QString *error)
{
    stop();
    auto failed = [&](const QString &why) {
        if (error) *error = why;
        stop();
        return false;
    };
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) return failed(QStringLiteral("no temporary folder"));
    const QString mode = o.mode == Mode::Plain ? QStringLiteral("plain")
        : o.mode == Mode::StartTls             ? QStringLiteral("starttls")
                                               : QStringLiteral("tls");
    QStringList args{QStringLiteral(SMTP_SERVER_PY), "--mode", mode, "--out", dir_->filePath("out"), "--mechanisms",
                     o.mechanisms};
    // Credentials are passed only when a user is set; the password is then passed as it is, even
    // if empty.
    if (!o.user.isEmpty()) args << "--user" << o.user << "--password" << o.password;
    if (!o.offerAuth) args << "--no-auth";
    if (o.mode != Mode::Plain) args << "--cert" << o.cert << "--key" << o.key;

    // Debian's interpreter, where python3-aiosmtpd lives.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // stderr goes to server.log so it can be quoted when start fails; stdout stays a pipe for the
    // READY line.
    process_->setStandardErrorFile(dir_->filePath("server.log"));
    process_->start(python, args);
    if (!process_->waitForStarted(60000)) return failed(QStringLiteral("cannot start %1: %2").arg(python, process_->errorString()));

    // Reads the first complete line for at most 120 s, waiting in 200 ms steps and keeping a
    // partial line across reads. The loop also ends once the process has exited, so a crashed
    // server fails without waiting out the deadline.
    QDeadlineTimer deadline(120000);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (process_->canReadLine() || process_->waitForReadyRead(200)) {
            line += process_->readLine();
            if (line.endsWith('\n')) break;
        }
        if (process_->state() == QProcess::NotRunning) break;
    }
    // A line not beginning "READY " is a failure, including one cut short or empty after a timeout
    // or exit. It is reported together with the server log.
    if (!line.startsWith("READY ")) {
        QFile log(dir_->filePath("server.log"));
        (void)log.open(QIODevice::ReadOnly);
        return failed(QStringLiteral("the SMTP test server did not start: %1 %2")
                          .arg(QString::fromLocal8Bit(line), QString::fromLocal8Bit(log.readAll())));
    }
    // The port follows the six-character prefix: "READY 40123\n" gives 40123. A non-numeric rest
    // gives 0, which counts as failure.
    port_ = line.mid(6).trimmed().toInt();
    return port_ > 0 ? true : failed(QStringLiteral("no port from the SMTP test server"));
}

// Asks the process to terminate and kills it if it has not exited after 5 s. dir_ is kept, so
// received files stay readable after stop until the next start or destruction.
void SmtpPeer::stop()
{
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
        process_.reset();
    }
    port_ = 0;
}

// Only names of exactly four digits plus the suffix match, e.g. 0003.json. The fixed width makes
// name order the same as numeric order.
QStringList SmtpPeer::received(const char *suffix) const
{
    if (!dir_) return {};
    const QDir d(dir_->filePath("out"));
    QStringList files;
    for (const QString &name : d.entryList({QStringLiteral("[0-9][0-9][0-9][0-9].") + QLatin1String(suffix)},
                                           QDir::Files, QDir::Name))
        files << d.filePath(name);
    return files;
}

// A file that cannot be opened is left out; invalid JSON adds an empty object.
QList<QJsonObject> SmtpPeer::messages() const
{
    QList<QJsonObject> out;
    for (const QString &name : received("json")) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly)) out << QJsonDocument::fromJson(f.readAll()).object();
    }
    return out;
}

QByteArray SmtpPeer::raw(int index) const
{
    // An index out of range gives an empty file name, which cannot be opened, so the result is
    // empty.
    QFile f(received("eml").value(index));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SmtpPeer::attachment(int index, int k) const
{
    // A missing message or attachment gives an empty file name and so an empty result. The payload
    // path comes from the server's JSON record.
    const QJsonArray list = messages().value(index).value("attachments").toArray();
    QFile f(list.at(k).toObject().value("file").toString());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QJsonObject> SmtpPeer::authAttempts() const
{
    QList<QJsonObject> out;
    if (!dir_) return out;
    QFile f(QDir(dir_->filePath("out")).filePath("auth.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    // auth.jsonl holds one JSON object per line; blank lines, such as the one after the final
    // newline, are skipped.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
}

void SmtpPeer::clear()
{
    if (!dir_) return;
    QDir d(dir_->filePath("out"));
    // Only files are removed; the out folder itself stays.
    for (const QString &name : d.entryList(QDir::Files)) d.remove(name);
}

// Headers are stored as an array of [name, value] pairs. A missing or malformed headers entry
// gives an empty string.
QString headerOf(const QJsonObject &message, const QString &name)
{
    for (const QJsonValue &h : message.value("headers").toArray()) {
        const QJsonArray pair = h.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0) return pair.at(1).toString();
    }
    return {};
}

// The same pair scan as headerOf, so a header that is present with an empty value still counts.
bool hasHeader(const QJsonObject &message, const QString &name)
{
    for (const QJsonValue &h : message.value("headers").toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace testsupport
