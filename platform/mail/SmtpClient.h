#pragma once
// Sends one e-mail message over SMTP (libcurl): plain, STARTTLS (required) or
// implicit TLS, optional login, a text body and at most one attachment.
//
// A login asked for is never skipped: a server that offers none gets no
// message. TLS is 1.2 or later, and the server's certificate and host name are always
// verified, against the system's trusted certificates or a given bundle; there
// is no way to switch verification off. Blind copies go into the envelope
// only, never into a header. Addresses, names and the subject are checked
// before anything is sent: a line break or other control character there is
// refused, so no text can add a header or an SMTP command. Non-ASCII subjects
// and names are sent as RFC 2047 encoded words.
//
// Nothing of the conversation is written anywhere: the client reports only its
// stages and curl's own connection and TLS lines, never a command the client
// sends (so never the login), and a failure comes back with its reason.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace mail {

enum class Security {
    None,      // plain TCP
    StartTls,  // TLS after the greeting; a server that does not offer it is refused
    Implicit,  // TLS from the first byte (smtps)
};

struct Server {
    QString host;
    int port = 25;
    Security security = Security::None;
    bool login = false;  // authenticate with user and password
    QString user;
    QString password;
    QString caBundle;          // PEM file of trusted certificates; empty: the system's store
    int connectTimeout = 15;   // seconds for the TCP connect and TLS handshake
    int stallTimeout = 30;     // seconds without any progress
    int totalTimeout = 300;    // seconds for the whole conversation
};

struct Mailbox {
    QString address;
    QString name;  // display name; may be empty
};

struct Message {
    Mailbox from;
    QList<Mailbox> to;       // To header and envelope
    QStringList bcc;         // envelope only
    QString subject;
    QString body;            // plain text
    QString attachmentPath;  // empty: no attachment
    QString agent;           // X-Mailer header; empty: none
};

// Stages of a send, in the order they happen; each is reported at most once.
enum class Event {
    Connected,      // TCP connection made; text: the connection line
    Tls,            // TLS status: protocol and cipher, certificate verified
    Ready,          // greeting and TLS done; authentication (or the envelope) next
    Authenticated,  // the envelope and the message next
    Accepted,       // the server took the message; the connection closes next
    Disconnected,   // connection closed (after Connected)
};

struct Result {
    bool ok = false;
    QString error;  // why it failed
};

// True for a mailbox address that can stand in a header and the envelope:
// one "@"; before it a dot-atom without blanks, control characters or any of
// ()<>[]:;,\" ; after it dot-separated labels of letters, digits and inner
// hyphens. So two addresses run together ("a@x.test;b@y.test") are refused.
bool isValidAddress(const QString &address);
// Splits an address list on "," and ";"; blanks around items and empty items dropped.
QStringList splitAddressList(const QString &list);
// Empty when the message may be sent, else the reason it may not.
QString checkMessage(const Message &message);

// RFC 2047: the text as it stands when it is printable ASCII, else as encoded
// words (folded). For unstructured headers such as Subject.
QByteArray encodeHeaderText(const QString &text);
// "name" <address>, the name quoted or encoded as needed; the bare address without a name.
QByteArray encodeMailbox(const Mailbox &mailbox);
// The message as it goes on the wire: CRLF lines, not yet dot-stuffed. Fails
// when the message does not pass checkMessage or the attachment cannot be read.
Result composeMessage(const Message &message, QByteArray &out, const QDateTime &date = QDateTime::currentDateTime());

class Client {
public:
    void setServer(const Server &server) { server_ = server; }
    const Server &server() const { return server_; }

    // Stage reports during send(); the text is empty except for Connected and Tls.
    std::function<void(Event, const QString &)> onEvent;

    // Sends the message; blocks until done, failed or timed out.
    Result send(const Message &message);

private:
    Server server_;
};

}  // namespace mail
