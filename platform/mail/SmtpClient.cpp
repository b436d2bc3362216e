/*
 * Builds a MIME message from a Message and sends it over SMTP through libcurl, which is loaded at
 * run time. checkMessage validates addresses and rejects control characters in header text.
 * composeMessage turns the message into CRLF-ended bytes: encoded-word headers, a quoted-printable
 * body and, when there is an attachment, a base64 part inside multipart/mixed. Client::send checks
 * the server settings, configures one curl easy handle and runs it. During the run, one
 * Conversation is shared by three callbacks: readPayload feeds the bytes, watch reads curl's debug
 * stream to report stages through onEvent, and beforeEnvelope stops a send whose requested login
 * never happened.
 */
#include "platform/mail/SmtpClient.h"
#include "platform/os/SharedLib.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace mail {

namespace {

// libcurl, loaded with the first mail sent.
os::SharedLib &curlLib()
{
    static os::SharedLib lib("libcurl.so.4");
    return lib;
}
// Each use looks the function up by name in the loaded library and casts it to the signature
// declared by curl.h, so calls keep curl's own types.
#define CURL_FN(f) (curlLib().fn<decltype(&::f)>(#f))

// C0 controls, DEL, any Other_Control character and the Unicode line and paragraph separators all
// count.
bool isControl(QChar c)
{
    const auto cat = c.category();
    return c.unicode() < 0x20 || c.unicode() == 0x7F || cat == QChar::Other_Control
        || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
}

bool hasControl(const QString &text)
{
    for (QChar c : text)
        if (isControl(c)) return true;
    return false;
}

// The text fit to quote in a reason: control characters shown as '?'.
QString shown(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (isControl(c)) c = QLatin1Char('?');
    return s;
}

// Only 0x20 to 0x7E pass; an empty string passes.
bool isPrintableAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

// Encoded words of at most 75 characters, split on whole characters.
QByteArray encodedWords(const QString &text)
{
    constexpr int kMaxBytes = 45;  // 60 base64 characters + 12 of frame
    QList<QByteArray> words;
    QByteArray chunk;
    const QList<uint> codePoints = text.toUcs4();
    // Each code point is converted on its own, so a multi-byte character never straddles two
    // words; e.g. with 44 bytes in the chunk, a 2-byte character starts a new word.
    for (uint cp : codePoints) {
        const char32_t c = cp;
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (chunk.size() + bytes.size() > kMaxBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty()) words << chunk;
    QByteArray out;
    for (const QByteArray &w : words) {
        // Words after the first go on folded continuation lines (CRLF and a space).
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray quotedPrintable(const QString &text)
{
    QString normalized = text;
    // Every kind of line end becomes LF first, so CRLF, a lone CR and LF each give exactly one
    // hard "\r\n" in the output.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QList<QByteArray> lines = normalized.toUtf8().split('\n');
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        int column = 0;
        for (int j = 0; j < line.size(); ++j) {
            const auto b = static_cast<unsigned char>(line[j]);
            const bool last = j == line.size() - 1;
            QByteArray token;
            // Space and tab stay literal except as the last byte of a line, where they are
            // encoded; every other byte outside 33..126, and '=', becomes =XX, e.g. 0xC3 gives
            // "=C3".
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                token = QByteArray(1, char(b));
            else
                token = QByteArray("=") + hex[b >> 4] + hex[b & 15];
            // A soft break "=" plus CRLF comes before a token that would pass column 75, so a line
            // holds at most 76 characters with the "="; tokens are never split, so "=XX" stays
            // whole.
            if (column + token.size() > 75) {
                out += "=\r\n";
                column = 0;
            }
            out += token;
            column += int(token.size());
        }
        // The last line gets no line end; composeMessage adds one where needed.
        if (i < lines.size() - 1) out += "\r\n";
    }
    return out;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the CRLF after each 76-character line.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // Every line, the short last one included, ends in CRLF; empty data gives empty output.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// filename="..." when plain ASCII, else RFC 2231 filename*=UTF-8''...
QByteArray fileNameParameter(const char *name, const QString &fileName)
{
    // Quotes and backslashes would need escaping in the quoted form, so such names take the
    // percent-encoded form, e.g. "café.pdf" gives filename*=UTF-8''caf%C3%A9.pdf.
    if (isPrintableAscii(fileName) && !fileName.contains(QLatin1Char('"')) && !fileName.contains(QLatin1Char('\\')))
        return QByteArray(name) + "=\"" + fileName.toLatin1() + '"';
    return QByteArray(name) + "*=UTF-8''" + fileName.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QByteArray contentTypeFor(const QString &fileName)
{
    // Only the .pdf suffix, in any case, gets a specific type.
    return fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? QByteArray("application/pdf")
                                                                          : QByteArray("application/octet-stream");
}

bool isValidHost(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9._-]*)$"));
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    if (host.isEmpty() || host.size() > 253) return false;
    // Anything with a colon is taken as an IPv6 literal and only checked for hex digits, colons
    // and dots; other names must start with a letter, digit or underscore.
    return host.contains(QLatin1Char(':')) ? v6.match(host).hasMatch() : name.match(host).hasMatch();
}

void globalInit()
{
    // curl_global_init runs once per process, even when sends start at the same time.
    static std::once_flag once;
    std::call_once(once, [] { CURL_FN(curl_global_init)(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free the handle and the list through the loaded library's
// functions.
struct EasyFree {
    void operator()(CURL *c) const { CURL_FN(curl_easy_cleanup)(c); }
};
struct ListFree {
    void operator()(curl_slist *l) const { CURL_FN(curl_slist_free_all)(l); }
};

// What one send knows while curl runs it.
struct Conversation {
    // report dereferences this pointer, so it must be set before any callback runs; an empty
    // function is skipped.
    const std::function<void(Event, const QString &)> *onEvent = nullptr;
    QByteArray payload;
    qsizetype sent = 0;
    bool connected = false;
    bool ready = false;
    QString host;
    bool loginAsked = false;
    bool authSent = false;     // an AUTH command went out
    QString refusal;           // why the client stopped before the envelope
    bool authenticated = false;
    bool dataCommand = false;  // DATA sent, waiting for 354
    bool inData = false;       // message being sent, waiting for its reply
    bool accepted = false;
    QString lastErrorReply;    // last 4xx/5xx reply line of the server

    void report(Event e, const QString &text = {})
    {
        if (*onEvent) (*onEvent)(e, text);
    }
    void markConnected(const QString &text)
    {
        if (connected) return;
        connected = true;
        report(Event::Connected, text);
    }
    void markReady()
    {
        if (ready) return;
        ready = true;
        report(Event::Ready);
    }
};

// Copies at most size*count bytes from where the previous call stopped; returning 0 ends the
// upload. E.g. a 100-byte payload with room for 64 goes out as 64, then 36, then 0.
size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *c = static_cast<Conversation *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = qMin(room, c->payload.size() - c->sent);
    if (n > 0) {
        memcpy(buffer, c->payload.constData() + c->sent, size_t(n));
        c->sent += n;
    }
    return size_t(n);
}

// Watches the conversation for its stages. Of what the client sends, only the
// verb of a few known commands is looked at; the rest of the line (and every
// line of an authentication exchange) is never kept or passed on.
int watch(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *c = static_cast<Conversation *>(user);
    const QByteArray chunk(data, qsizetype(size));
    switch (type) {
    case CURLINFO_TEXT: {
        // These are curl's own informational lines; only the connect and TLS ones are reported.
        const QString line = QString::fromUtf8(chunk).trimmed();
        if (line.startsWith(QLatin1String("Connected to ")))
            c->markConnected(line);
        else if (line.startsWith(QLatin1String("SSL connection using ")) || line == QLatin1String("SSL certificate verify ok."))
            c->report(Event::Tls, line);
        break;
    }
    case CURLINFO_HEADER_OUT: {
        qsizetype end = 0;
        while (end < chunk.size() && end < 9 && chunk[end] >= 'A' && chunk[end] <= 'Z') ++end;
        // The verb is up to 9 leading capitals; the next check drops a chunk whose capitals are
        // followed by anything but a space or CR, so an encoded line of an authentication exchange
        // is not taken for a command.
        const QByteArray verb = chunk.left(end);
        if (end < chunk.size() && chunk[end] != ' ' && chunk[end] != '\r') break;
        if (verb == "AUTH") {
            c->markReady();
            c->authSent = true;
        } else if (verb == "MAIL") {
            c->markReady();
            if (!c->authenticated) {
                c->authenticated = true;
                c->report(Event::Authenticated);
            }
        } else if (verb == "DATA") {
            c->dataCommand = true;
        }
        break;
    }
    case CURLINFO_HEADER_IN: {
        // Any server reply counts as connected, in case no "Connected to" line was seen.
        c->markConnected(QString());
        const QList<QByteArray> lines = chunk.split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.size() < 3) continue;
            const int code = line.left(3).toInt();
            // Each 4xx/5xx line overwrites the one before, so the latest such line is kept.
            if (code >= 400) c->lastErrorReply = QString::fromUtf8(line);
            if (line.size() > 3 && line[3] == '-') continue;  // not the last line of a reply
            // DATA's 354 switches to waiting for the message's reply; the next final reply is the
            // verdict, and only a 2xx reports Accepted, once.
            if (c->dataCommand && code == 354) {
                c->dataCommand = false;
                c->inData = true;
            } else if (c->inData) {
                c->inData = false;
                if (code / 100 == 2 && !c->accepted) {
                    c->accepted = true;
                    c->report(Event::Accepted);
                }
            }
        }
        break;
    }
    default:
        break;
    }
    // Returning 0 lets the transfer go on; this hook never stops it.
    return 0;
}

// Runs when the greeting, TLS and the login are done, before the envelope: a
// login was asked for and the server offered none (curl then goes on without
// one), so nothing is sent.
int beforeEnvelope(void *user, char *, char *, int, int)
{
    auto *c = static_cast<Conversation *>(user);
    if (c->loginAsked && !c->authSent) {
        c->refusal = QStringLiteral("The server %1 offers no login (AUTH) though one was asked for; nothing was sent")
                         .arg(c->host);
        // The abort makes curl_easy_perform fail, and send returns refusal instead of curl's own
        // error.
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

QString hostForUrl(const QString &host)
{
    // Brackets keep an IPv6 literal's colons from being read as the port separator, e.g. "::1"
    // gives "[::1]".
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

}  // namespace

bool isValidAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254) return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // at <= 0 rejects a missing '@' (-1) and an empty local part; comparing with lastIndexOf
    // rejects a second '@'.
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at > 64) return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    // Local part: a dot-atom, no character with a meaning in addresses.
    static const QString specials = QStringLiteral("()<>[]:;,\\\"");
    for (QChar c : local)
        if (isControl(c) || c.isSpace() || specials.contains(c)) return false;
    if (local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) || local.contains(QLatin1String("..")))
        return false;
    // Domain: labels of letters, digits and inner hyphens, joined by dots.
    const QStringList labels = domain.split(QLatin1Char('.'));
    // An empty domain splits into one empty label, so "a@" fails, as does "a@b..c"; any Unicode
    // letter or digit is allowed in a label.
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : label)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-')) || isControl(c)) return false;
    }
    return true;
}

// Commas and semicolons both separate, and blank items are dropped, e.g. "a@x; ,b@y" gives two
// addresses.
QStringList splitAddressList(const QString &list)
{
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString &item : list.split(separators)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out;
}

// Returns the first problem found, or an empty string when all checks pass; a message with only
// blind copies is allowed.
QString checkMessage(const Message &m)
{
    if (!isValidAddress(m.from.address))
        return QStringLiteral("The sender address \"%1\" is not a valid e-mail address").arg(shown(m.from.address));
    if (hasControl(m.from.name))
        return QStringLiteral("The sender name holds a line break or another control character");
    if (m.to.isEmpty() && m.bcc.isEmpty()) return QStringLiteral("The message has no recipient");
    for (const Mailbox &to : m.to) {
        if (!isValidAddress(to.address))
            return QStringLiteral("The recipient address \"%1\" is not a valid e-mail address").arg(shown(to.address));
        if (hasControl(to.name))
            return QStringLiteral("A recipient name holds a line break or another control character");
    }
    for (const QString &bcc : m.bcc) {
        if (!isValidAddress(bcc))
            return QStringLiteral("The blind-copy address \"%1\" is not a valid e-mail address").arg(shown(bcc));
    }
    if (hasControl(m.subject))
        return QStringLiteral("The subject holds a line break or another control character");
    if (hasControl(m.agent))
        return QStringLiteral("The mail agent text holds a line break or another control character");
    return {};
}

QByteArray encodeHeaderText(const QString &text)
{
    // Plain printable ASCII up to 900 characters goes out unchanged unless it contains "=?", which
    // a reader could take for an encoded word; anything else becomes encoded words.
    if (isPrintableAscii(text) && !text.contains(QLatin1String("=?")) && text.size() <= 900) return text.toLatin1();
    return encodedWords(text);
}

QByteArray encodeMailbox(const Mailbox &mailbox)
{
    const QByteArray address = mailbox.address.toUtf8();
    if (mailbox.name.isEmpty()) return address;
    QByteArray phrase;
    // A short ASCII name goes into a quoted string with backslashes and quotes escaped, e.g. Ann
    // "A" becomes "Ann \"A\""; otherwise it becomes encoded words, and the address itself is never
    // encoded.
    if (isPrintableAscii(mailbox.name) && !mailbox.name.contains(QLatin1String("=?")) && mailbox.name.size() <= 200) {
        QByteArray escaped = mailbox.name.toLatin1();
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        phrase = '"' + escaped + '"';
    } else {
        phrase = encodedWords(mailbox.name);
    }
    return phrase + " <" + address + '>';
}

Result composeMessage(const Message &m, QByteArray &out, const QDateTime &date)
{
    // out is cleared first, so it is empty on every failure.
    out.clear();
    const QString problem = checkMessage(m);
    if (!problem.isEmpty()) return {false, problem};

    QByteArray attachment;
    QString attachmentName;
    if (!m.attachmentPath.isEmpty()) {
        QFile file(m.attachmentPath);
        if (!file.exists())
            return {false, QStringLiteral("The attachment %1 does not exist").arg(shown(m.attachmentPath))};
        if (!file.open(QIODevice::ReadOnly))
            return {false, QStringLiteral("Cannot read the attachment %1: %2")
                               .arg(shown(m.attachmentPath), file.errorString())};
        attachment = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {false, QStringLiteral("Cannot read the attachment %1: %2")
                               .arg(shown(m.attachmentPath), file.errorString())};
        attachmentName = QFileInfo(m.attachmentPath).fileName();
    }

    // checkMessage has ensured a single '@', so this is the sender's domain, used on the right
    // side of the Message-ID.
    const QString domain = m.from.address.mid(m.from.address.lastIndexOf(QLatin1Char('@')) + 1);
    QByteArray h;
    h += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    h += "From: " + encodeMailbox(m.from) + "\r\n";
    // The To header is left out when every recipient is a blind copy; Bcc addresses go only into
    // the envelope, never into the headers.
    if (!m.to.isEmpty()) {
        h += "To: ";
        for (int i = 0; i < m.to.size(); ++i) {
            if (i > 0) h += ",\r\n ";
            h += encodeMailbox(m.to[i]);
        }
        h += "\r\n";
    }
    h += "Subject: " + encodeHeaderText(m.subject) + "\r\n";
    h += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8()
        + ">\r\n";
    if (!m.agent.isEmpty()) h += "X-Mailer: " + encodeHeaderText(m.agent) + "\r\n";
    h += "MIME-Version: 1.0\r\n";

    const QByteArray body = quotedPrintable(m.body);
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        + body;
    if (attachmentName.isEmpty()) {
        out = h + textPart;
        // quotedPrintable leaves the last line open, so this ends the message on CRLF.
        if (!out.endsWith("\r\n")) out += "\r\n";
        return {true, {}};
    }
    // "=_" never occurs in quoted-printable or base64 text.
    const QByteArray boundary = "=_part_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    out = h + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // The line end before a boundary belongs to the boundary.
    out += "--" + boundary + "\r\n" + textPart + "\r\n";
    out += "--" + boundary + "\r\n";
    const QByteArray type = contentTypeFor(attachmentName);
    out += "Content-Type: " + type + "; " + fileNameParameter("name", attachmentName) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + fileNameParameter("filename", attachmentName) + "\r\n\r\n";
    out += base64Lines(attachment);
    // The closing delimiter, with "--" on both sides, ends the multipart body.
    out += "--" + boundary + "--\r\n";
    return {true, {}};
}

Result Client::send(const Message &message)
{
    const Server &s = server_;
    if (!isValidHost(s.host))
        return {false, s.host.isEmpty() ? QStringLiteral("No SMTP server is given")
                                        : QStringLiteral("\"%1\" is not a valid SMTP server name").arg(shown(s.host))};
    if (s.port < 1 || s.port > 65535) return {false, QStringLiteral("SMTP port %1 is not valid").arg(s.port)};

    Conversation c;
    c.onEvent = &onEvent;
    // Composing comes before any curl call, so a message that fails its checks returns without
    // touching libcurl or the network.
    const Result composed = composeMessage(message, c.payload);
    if (!composed.ok) return composed;

    try {
        globalInit();
    } catch (const std::runtime_error &e) {
        // A std::runtime_error raised on the way to curl_global_init is returned as the reason.
        return {false, QString::fromLocal8Bit(e.what())};
    }
    std::unique_ptr<CURL, EasyFree> curl(CURL_FN(curl_easy_init)());
    if (!curl) return {false, QStringLiteral("Cannot start the mail transfer")};
    CURL *h = curl.get();

    std::unique_ptr<curl_slist, ListFree> recipients;
    // curl_slist_append returns the list head or null; on success ownership moves to that head,
    // and on failure the list built so far stays owned and is freed when send returns.
    auto addRecipient = [&](const QString &address) {
        const QByteArray item = '<' + address.toUtf8() + '>';
        curl_slist *next = CURL_FN(curl_slist_append)(recipients.get(), item.constData());
        if (next) {
            (void)recipients.release();
            recipients.reset(next);
        }
        return next != nullptr;
    };
    for (const Mailbox &to : message.to)
        if (!addRecipient(to.address)) return {false, QStringLiteral("Out of memory")};
    for (const QString &bcc : message.bcc)
        if (!addRecipient(bcc)) return {false, QStringLiteral("Out of memory")};

    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(s.security == Security::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    hostForUrl(s.host))
                               .arg(s.port)
                               .toUtf8();
    const QByteArray from = '<' + message.from.address.toUtf8() + '>';
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray caBundle = QFile::encodeName(s.caBundle);
    // curl writes its detailed error text here, so the buffer must live until curl_easy_perform
    // returns.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL_FN(curl_easy_setopt)(h, CURLOPT_ERRORBUFFER, errorBuffer);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_URL, url.constData());
    CURL_FN(curl_easy_setopt)(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    CURL_FN(curl_easy_setopt)(h, CURLOPT_NOSIGNAL, 1L);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_FORBID_REUSE, 1L);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeout));
    CURL_FN(curl_easy_setopt)(h, CURLOPT_TIMEOUT, long(s.totalTimeout));
    // A transfer slower than 1 byte per second for stallTimeout seconds is aborted.
    CURL_FN(curl_easy_setopt)(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_LOW_SPEED_TIME, long(s.stallTimeout));

    // Security None sends in clear; any other setting demands TLS, either from the start (smtps)
    // or through STARTTLS, at TLS 1.2 or newer, with the certificate and host name verified.
    CURL_FN(curl_easy_setopt)(h, CURLOPT_USE_SSL, s.security == Security::None ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    CURL_FN(curl_easy_setopt)(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    CURL_FN(curl_easy_setopt)(h, CURLOPT_SSL_VERIFYPEER, 1L);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caBundle.isEmpty()) {
        CURL_FN(curl_easy_setopt)(h, CURLOPT_CAINFO, caBundle.constData());
        // With a custom bundle, the default CA directory is switched off, so only that bundle's
        // certificates count.
        CURL_FN(curl_easy_setopt)(h, CURLOPT_CAPATH, nullptr);
    }

    // Without login, curl is given no credentials; with login, beforeEnvelope checks that an AUTH
    // actually went out.
    if (s.login) {
        CURL_FN(curl_easy_setopt)(h, CURLOPT_USERNAME, user.constData());
        CURL_FN(curl_easy_setopt)(h, CURLOPT_PASSWORD, password.constData());
    }
    c.host = s.host;
    c.loginAsked = s.login;
    CURL_FN(curl_easy_setopt)(h, CURLOPT_PREREQFUNCTION, beforeEnvelope);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_PREREQDATA, &c);

    CURL_FN(curl_easy_setopt)(h, CURLOPT_MAIL_FROM, from.constData());
    CURL_FN(curl_easy_setopt)(h, CURLOPT_MAIL_RCPT, recipients.get());
    // Upload mode makes curl send the payload from readPayload after DATA, with its length given
    // in advance.
    CURL_FN(curl_easy_setopt)(h, CURLOPT_UPLOAD, 1L);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_READFUNCTION, readPayload);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_READDATA, &c);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(c.payload.size()));

    // The debug hook only feeds watch(), which keeps the stages and drops the
    // conversation itself; nothing goes to stderr.
    CURL_FN(curl_easy_setopt)(h, CURLOPT_DEBUGFUNCTION, watch);
    CURL_FN(curl_easy_setopt)(h, CURLOPT_DEBUGDATA, &c);
    // Verbose mode is what makes curl call the debug function at all.
    CURL_FN(curl_easy_setopt)(h, CURLOPT_VERBOSE, 1L);

    const CURLcode rc = CURL_FN(curl_easy_perform)(h);
    // The handle is freed, closing the connection, before Disconnected is reported.
    curl.reset();
    if (c.connected) c.report(Event::Disconnected);

    if (rc == CURLE_OK) return {true, {}};
    // A refusal from beforeEnvelope takes precedence over curl's error text.
    if (!c.refusal.isEmpty()) return {false, c.refusal};
    QString reason = QString::fromUtf8(errorBuffer).trimmed();
    // curl's detailed buffer is preferred; the generic text for the code is used only when the
    // buffer is empty.
    if (reason.isEmpty()) reason = QString::fromUtf8(CURL_FN(curl_easy_strerror)(rc));
    if (rc == CURLE_USE_SSL_FAILED && s.security == Security::StartTls)
        reason = QStringLiteral("The server %1 does not offer STARTTLS; nothing was sent (%2)").arg(s.host, reason);
    // The server's last error line is appended unless curl's text already quotes it.
    if (!c.lastErrorReply.isEmpty() && !reason.contains(c.lastErrorReply))
        reason += QStringLiteral("; the server said: ") + c.lastErrorReply;
    return {false, reason};
}

}  // namespace mail
