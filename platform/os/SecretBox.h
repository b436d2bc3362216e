#pragma once
// Encryption of small secrets kept in the database (passwords of accounts the
// program logs into), with a key kept outside the database and the program: a
// key file of 32 random bytes that only its owner may read, or, for a key file
// shared by the staff of several desks, its owner and its group (read only);
// never anyone else.
//
// Sealed text: "enc1:" + base64(nonce[12] | ciphertext | tag[16]), AES-256-GCM.
// A text without that prefix is a legacy value in the clear; open() returns it
// unchanged, and the next seal() stores it encrypted.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace os {

class SecretError : public std::runtime_error {
public:
    explicit SecretError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }
private:
    QString message_;
};

class SecretBox {
public:
    static constexpr int KeySize = 32;

    // Who besides the key file's owner may read it.
    enum class Access {
        OwnerOnly,     // permissions 0600 or 0400
        GroupMayRead,  // a shared key file: also 0640 or 0440
    };

    // The key file named by configuration: $VELMORA_KEY_FILE, else
    // "velmora.key" in the user's configuration folder.
    static QString defaultKeyFile();

    // Reads the key file. With create, a missing file is made first (32 random
    // bytes, permissions 0600 whatever the access, folder made when missing;
    // written whole through os::SafeFile, and safe when several programs race:
    // the first key stays). Throws SecretError when the file is
    // missing (without create), cannot be read or written, is not exactly 32
    // bytes, or can be reached by more than access allows.
    static SecretBox fromKeyFile(const QString &path, bool create, Access access = Access::OwnerOnly);
    // A box over a key held in memory (tests); throws unless 32 bytes.
    static SecretBox fromKey(const QByteArray &key);

    // Encrypts text with a fresh random nonce.
    QString seal(const QString &plain) const;
    // Decrypts a sealed text; a text without the prefix comes back unchanged.
    // Throws SecretError when a sealed text is damaged or was sealed with
    // another key.
    QString open(const QString &stored) const;

    static bool isSealed(const QString &stored);

private:
    explicit SecretBox(const QByteArray &key) : key_(key) {}
    QByteArray key_;
};

}  // namespace os
