/*
 * Seals and opens small secrets with AES-256-GCM, with libcrypto loaded at first use and a key
 * read from a key file. fromKeyFile opens the file, making it through createKeyFile when asked and
 * missing. readKey then checks the file's owner, permissions and size before the key reaches a
 * SecretBox. seal and open look up each libcrypto call through CRYPTO_FN, which turns a missing
 * library or function into SecretError. A sealed text is the prefix followed by base64 of nonce,
 * ciphertext and tag.
 */
#include "platform/os/SecretBox.h"
#include "platform/os/Os.h"
#include "platform/os/SafeFile.h"
#include "platform/os/SharedLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

const QLatin1String kPrefix("enc1:");
// With a 12-byte nonce and a 16-byte tag, any sealed payload is at least 28 bytes; open rejects
// anything shorter.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// libcrypto, loaded with the first key made or secret sealed or opened.
os::SharedLib &cryptoLib()
{
    static os::SharedLib lib("libcrypto.so.3");
    return lib;
}

// Rethrows SharedLib's std::runtime_error as SecretError, so callers of SecretBox only need to
// catch one type.
template <typename F>
F cryptoFn(const char *name)
{
    try {
        return cryptoLib().fn<F>(name);
    } catch (const std::runtime_error &e) {
        throw SecretError(QString::fromLocal8Bit(e.what()));
    }
}
// The pointer type comes from the OpenSSL header's declaration and the symbol is looked up under
// the same name, so CRYPTO_FN(RAND_bytes) yields a function typed like ::RAND_bytes.
#define CRYPTO_FN(f) (cryptoFn<decltype(&::f)>(#f))

QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { CRYPTO_FN(EVP_CIPHER_CTX_free)(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Reads the whole key from an open descriptor after checking that only the
// owner can reach the file.
QByteArray readKey(int fd, const QString &path, SecretBox::Access access)
{
    // Checks the descriptor that will be read rather than the path, so the checks apply to the
    // very file whose bytes are taken.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw SecretError(QStringLiteral("Cannot read the key file %1: %2").arg(path, sysError(errno)));
    if (!S_ISREG(st.st_mode))
        throw SecretError(QStringLiteral("The key file %1 is not a regular file").arg(path));
    // The operator's own key file must be the operator's; a shared one belongs to its administrator.
    if (access != SecretBox::Access::GroupMayRead && st.st_uid != ::geteuid())
        throw SecretError(QStringLiteral("The key file %1 belongs to another user; the key must be the operator's own")
                              .arg(path));
    // Under GroupMayRead only the group read bit is allowed: 0640 leaves 040, which is masked off,
    // and passes; 0660 leaves 020 and fails. Under OwnerOnly, 0644 leaves 044 and fails.
    const mode_t allowed = access == SecretBox::Access::GroupMayRead ? mode_t(S_IRGRP) : mode_t(0);
    if ((st.st_mode & (S_IRWXG | S_IRWXO) & ~allowed) != 0) {
        if (access == SecretBox::Access::GroupMayRead)
            throw SecretError(QStringLiteral("The key file %1 may be reached by others than its owner and its "
                                             "group, or written by its group; allow its owner and let its group "
                                             "read it only (chmod 640)")
                                  .arg(path));
        throw SecretError(QStringLiteral("The key file %1 may be read or written by others than its owner; "
                                         "allow its owner only (chmod 600)")
                              .arg(path));
    }
    // One byte more than a key, so a longer file fills 33 bytes and fails the size check rather
    // than being silently cut to 32.
    QByteArray key(SecretBox::KeySize + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
        // An interrupted read is retried; any other error stops with a SecretError.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw SecretError(QStringLiteral("Cannot read the key file %1: %2").arg(path, sysError(errno)));
        if (n == 0) break;
        got += n;
    }
    // A 31-byte file gives got = 31 and a 40-byte file gives got = 33; both are rejected.
    if (got != SecretBox::KeySize)
        throw SecretError(QStringLiteral("The key file %1 does not hold a key of %2 bytes")
                              .arg(path)
                              .arg(SecretBox::KeySize));
    // Drops the spare byte; it is still zero here.
    key.truncate(SecretBox::KeySize);
    return key;
}

// Writes a new key whole and links it to path, so a reader never sees a
// partial key and a concurrent creator's key wins whole.
void createKeyFile(const QString &path)
{
    // Folders made for the key are the user's alone (0700); existing ones are kept as they are.
    const QString folder = QFileInfo(path).absolutePath();
    // Walks up from the folder and prepends each missing one, so the outermost is made first. At
    // the root, absolutePath returns the folder itself and the walk stops.
    QStringList missing;
    for (QString f = folder; !QFileInfo::exists(f);) {
        missing.prepend(f);
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f) break;
        f = parent;
    }
    // EEXIST is tolerated because another process may make the same folder between the exists
    // check and mkdir.
    for (const QString &f : missing)
        if (::mkdir(QFile::encodeName(f).constData(), S_IRWXU) != 0 && errno != EEXIST)
            throw SecretError(QStringLiteral("Cannot create the folder of the key file %1: %2").arg(path, sysError(errno)));

    QByteArray key(SecretBox::KeySize, '\0');
    if (CRYPTO_FN(RAND_bytes)(reinterpret_cast<unsigned char *>(key.data()), int(key.size())) != 1)
        throw SecretError(QStringLiteral("No random numbers for a new key"));
    // Owner-only even when the group may read it: sharing it is the administrator's act.
    SafeFile file(path, 0600, SafeFile::Replace::No);
    // The && chain skips later steps after the first failure; ok is true only for a full write and
    // a successful commit.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(key) == key.size() && file.commit();
    // Clears this copy of the key from memory whether or not it was written.
    std::memset(key.data(), 0, size_t(key.size()));
    // When the target already exists, another creator won the race. No error is raised, and
    // fromKeyFile's second open reads that creator's key.
    if (!ok && !file.alreadyExists())
        throw SecretError(QStringLiteral("Cannot create the key file %1: %2").arg(path, file.errorString()));
}

}  // namespace

QString SecretBox::defaultKeyFile()
{
    // A non-empty environment value overrides the default location.
    const QString configured = qEnvironmentVariable("VELMORA_KEY_FILE");
    if (!configured.isEmpty()) return configured;
    return QDir(os::configDir()).filePath(QStringLiteral("velmora.key"));
}

SecretBox SecretBox::fromKeyFile(const QString &path, bool create, Access access)
{
    if (path.isEmpty()) throw SecretError(QStringLiteral("No key file is configured"));
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // Only a missing file leads to creation; other open errors are reported below.
    if (fd < 0 && errno == ENOENT && create) {
        createKeyFile(path);
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        // errno is saved before building the message strings.
        const int err = errno;
        if (err == ENOENT) throw SecretError(QStringLiteral("The key file %1 does not exist").arg(path));
        throw SecretError(QStringLiteral("Cannot open the key file %1: %2").arg(path, sysError(err)));
    }
    // The descriptor is closed whether readKey returns or throws.
    try {
        SecretBox box(readKey(fd, path, access));
        ::close(fd);
        return box;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

SecretBox SecretBox::fromKey(const QByteArray &key)
{
    if (key.size() != KeySize)
        throw SecretError(QStringLiteral("A key must be %1 bytes").arg(KeySize));
    return SecretBox(key);
}

bool SecretBox::isSealed(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString SecretBox::seal(const QString &plain) const
{
    const QByteArray in = plain.toUtf8();
    // GCM ciphertext has the plaintext's length, so 5 UTF-8 bytes give a 33-byte buffer.
    QByteArray out(kNonceSize + in.size() + kTagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *cipher = nonce + kNonceSize;
    if (CRYPTO_FN(RAND_bytes)(nonce, kNonceSize) != 1)
        throw SecretError(QStringLiteral("No random numbers for a nonce"));

    Ctx ctx(CRYPTO_FN(EVP_CIPHER_CTX_new)());
    int len = 0;
    int total = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(key_.constData());
    bool ok = ctx && CRYPTO_FN(EVP_EncryptInit_ex)(ctx.get(), CRYPTO_FN(EVP_aes_256_gcm)(), nullptr, key, nonce) == 1;
    // Empty text skips the update step; EncryptFinal_ex still produces the tag.
    if (ok && !in.isEmpty()) {
        ok = CRYPTO_FN(EVP_EncryptUpdate)(ctx.get(), cipher, &len,
                                          reinterpret_cast<const unsigned char *>(in.constData()), int(in.size()))
            == 1;
        total = len;
    }
    ok = ok && CRYPTO_FN(EVP_EncryptFinal_ex)(ctx.get(), cipher + total, &len) == 1;
    total += len;
    // Also checks that the ciphertext written matches the plaintext's length before the tag is
    // stored after it.
    ok = ok && total == in.size()
        && CRYPTO_FN(EVP_CIPHER_CTX_ctrl)(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + total) == 1;
    if (!ok) throw SecretError(QStringLiteral("Encryption failed"));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

QString SecretBox::open(const QString &stored) const
{
    // Unprefixed legacy text comes back as it is, without touching the key.
    if (!isSealed(stored)) return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QString damaged = QStringLiteral("The stored secret is damaged or was encrypted with another key");
    // A base64 error or a payload too short to hold a nonce and a tag is reported as damage.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) throw SecretError(damaged);
    const QByteArray &data = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    const auto *cipher = nonce + kNonceSize;
    const int cipherLen = int(data.size()) - kNonceSize - kTagSize;
    // A copy of the tag, since the control call takes a non-const pointer.
    QByteArray tag = data.right(kTagSize);
    QByteArray plain(cipherLen, '\0');

    Ctx ctx(CRYPTO_FN(EVP_CIPHER_CTX_new)());
    int len = 0;
    int total = 0;
    const auto *key = reinterpret_cast<const unsigned char *>(key_.constData());
    bool ok = ctx && CRYPTO_FN(EVP_DecryptInit_ex)(ctx.get(), CRYPTO_FN(EVP_aes_256_gcm)(), nullptr, key, nonce) == 1;
    if (ok && cipherLen > 0) {
        ok = CRYPTO_FN(EVP_DecryptUpdate)(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, cipher,
                                          cipherLen)
            == 1;
        total = len;
    }
    // The expected tag must be set before DecryptFinal_ex, which checks it. A wrong key or altered
    // bytes make it fail, and the same damaged message is thrown.
    ok = ok && CRYPTO_FN(EVP_CIPHER_CTX_ctrl)(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    ok = ok
        && CRYPTO_FN(EVP_DecryptFinal_ex)(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + total, &len)
               == 1;
    if (!ok) throw SecretError(damaged);
    return QString::fromUtf8(plain);
}

}  // namespace os
