/*
 * Writes a file whole or not at all. SafeFile collects the bytes in a hidden scratch file beside
 * the target, and commit() sets its permissions, syncs it and either renames it over the target or
 * hard-links it so that an existing file is not overwritten. discard(), cancel(), close() and the
 * destructor remove the scratch file instead, and the first failure blocks further writes.
 * writeFile runs one open, write and commit, and updateIniFile rewrites QSettings-style keys in an
 * INI file through it, keeping comments, order and line ends.
 */
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The file a path finally names: links followed, a missing last part allowed.
QString resolveTarget(const QString &path)
{
    QFileInfo fi(path);
    // At most 40 hops, so a link loop ends on the last link; a dangling link yields the missing
    // file it points at, which commit then creates.
    for (int hops = 0; hops < 40 && fi.isSymLink(); ++hops) {
        QString next = fi.symLinkTarget();  // absolute
        if (next.isEmpty()) break;
        fi = QFileInfo(next);
    }
    return fi.absoluteFilePath();
}

void syncFolder(const QString &folder)
{
    // Syncing the folder makes the rename or link itself last through a crash.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // the rename is done; a folder that cannot sync changes nothing of it
    ::close(fd);
}

}  // namespace

// Only stores the settings; the disk is not touched until open(). A mode below zero keeps an
// existing target's permissions, and a new file then gets only what its creation mode and the
// umask allow.
SafeFile::SafeFile(const QString &path, int mode, Replace replace)
    : path_(path), mode_(mode), replace_(replace)
{
}

SafeFile::~SafeFile()
{
    discard();
}

// Sets failed_, which makes writeData refuse and commit discard; the message names the resolved
// target once open() has set it.
void SafeFile::fail(const QString &what, int err)
{
    if (failed_) return;  // the first failure is the reason
    failed_ = true;
    setErrorString(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(target_.isEmpty() ? path_ : target_),
                                                   sysError(err)));
}

bool SafeFile::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("The file %1 is already open").arg(path_));
        return false;
    }
    // Pure writing without append only, because the scratch file always starts empty.
    if ((mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("A file written whole is opened for writing only"));
        return false;
    }
    if (path_.isEmpty()) {
        setErrorString(QStringLiteral("No file name given"));
        return false;
    }
    failed_ = false;
    exists_ = false;
    // Links are resolved first so that the scratch file lands in the target's own folder and the
    // rename replaces the file, not the link.
    target_ = resolveTarget(path_);
    const QFileInfo target(target_);
    const QString folder = target.absolutePath();
    const QString base = QStringLiteral(".%1.").arg(target.fileName());

    // Owner-only until commit() gives the file its final permissions.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A name such as ".report.pdf." plus a random base-36 number; O_EXCL refuses a clash, and
        // a fresh number is tried, up to 100 times.
        const QString name = base + QString::number(QRandomGenerator::global()->generate64(), 36);
        scratch_ = QFile::encodeName(QDir(folder).filePath(name));
        // 0600 when commit will chmod anyway (a mode given or a target to copy from); otherwise
        // 0666, so the umask alone decides, as for a plain new file.
        const bool known = mode_ >= 0 || target.exists();
        fd_ = ::open(scratch_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, known ? 0600 : 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            const int err = errno;
            scratch_.clear();
            setErrorString(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target_), sysError(err)));
            return false;
        }
    }
    if (fd_ < 0) {
        scratch_.clear();
        setErrorString(QStringLiteral("Cannot write %1: no free temporary name").arg(QDir::toNativeSeparators(target_)));
        return false;
    }
    // Unbuffered, so each write goes straight to writeData, which does its own gathering.
    return QIODevice::open(mode | Unbuffered);
}

qint64 SafeFile::readData(char *, qint64)
{
    return -1;
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    if (fd_ < 0 || failed_) return -1;
    // Small writes (a PDF writer's) are gathered and written in large pieces.
    if (buffer_.size() + size < kBufferSize) {
        buffer_.append(data, size);
        return size;
    }
    if (!flushBuffer() || !writeAll(data, size)) return -1;
    return size;
}

bool SafeFile::writeAll(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is treated as a full disk (ENOSPC), so the loop cannot spin.
        if (n <= 0) {
            fail(QStringLiteral("Cannot write"), n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    return true;
}

bool SafeFile::flushBuffer()
{
    const bool ok = writeAll(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool SafeFile::commit()
{
    // Not open, or already committed or discarded; an error text from open() is kept, only an
    // empty one or QIODevice's default is replaced.
    if (fd_ < 0) {
        if (errorString().isEmpty() || errorString() == QLatin1String("Unknown error"))
            setErrorString(QStringLiteral("The file %1 is not open").arg(QDir::toNativeSeparators(path_)));
        return false;
    }
    if (!failed_) flushBuffer();
    if (!failed_) {
        const QFileInfo target(target_);
        int mode = mode_;
        // A negative mode copies the existing target's bits, set-id and sticky included; with no
        // target, the creation mode stays.
        if (mode < 0 && target.exists()) {
            struct stat st {};
            if (::stat(QFile::encodeName(target_).constData(), &st) == 0) mode = int(st.st_mode & 07777);
        }
        if (mode >= 0 && ::fchmod(fd_, mode_t(mode)) != 0) fail(QStringLiteral("Cannot set the permissions of"), errno);
    }
    // The data is on disk before the rename makes it visible, so after a crash there is either the
    // old file or the complete new one.
    if (!failed_ && ::fsync(fd_) != 0) fail(QStringLiteral("Cannot write"), errno);
    const int closed = ::close(fd_);
    const int closeErr = errno;
    fd_ = -1;
    if (!failed_ && closed != 0) fail(QStringLiteral("Cannot write"), closeErr);
    // The QIODevice is closed on every path, so isOpen() is false afterwards.
    QIODevice::close();
    if (failed_) {
        discard();
        return false;
    }

    const QByteArray target = QFile::encodeName(target_);
    // rename replaces at once: readers see either the old file or the new one.
    if (replace_ == Replace::Yes) {
        if (::rename(scratch_.constData(), target.constData()) != 0) {
            fail(QStringLiteral("Cannot replace"), errno);
            discard();
            return false;
        }
    } else {
        // link fails with EEXIST when the target exists, so nothing is overwritten; the scratch
        // name is unlinked either way, and on success only the target's name remains.
        const int linked = ::link(scratch_.constData(), target.constData());
        const int err = errno;
        ::unlink(scratch_.constData());
        if (linked != 0) {
            exists_ = err == EEXIST;
            fail(QStringLiteral("Cannot create"), err);
            scratch_.clear();
            return false;
        }
    }
    scratch_.clear();
    syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

// Each step undoes only what is still held, so repeated calls, and the destructor after a commit,
// do nothing more.
void SafeFile::discard()
{
    buffer_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!scratch_.isEmpty()) {
        ::unlink(scratch_.constData());
        scratch_.clear();
    }
    if (isOpen()) QIODevice::close();
}

void SafeFile::cancel()
{
    discard();
}

// close() without commit() throws the written data away.
void SafeFile::close()
{
    discard();
}

bool writeFile(const QString &path, const QByteArray &data, QString *error, int mode)
{
    SafeFile f(path, mode);
    bool ok = f.open(QIODevice::WriteOnly);
    // A failed open or short write skips commit; f's destructor then removes the scratch file.
    ok = ok && f.write(data) == data.size();
    ok = ok && f.commit();
    if (!ok && error) *error = f.errorString();
    return ok;
}

// ---- INI files ---------------------------------------------------------------------

namespace {

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A key or section name as QSettings writes it: letters, digits, "_", "-" and
// "." as they are, "/" as "\", anything else as %XX or %UXXXX.
QByteArray escapedKey(const QString &key)
{
    // Example: "a b/c" gives "a%20b\c", "é" (U+00E9) gives "%E9", and a character above U+00FF
    // gives "%U" with four hex digits.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
                   || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += "%U";
            out += hex[(c >> 12) & 15];
            out += hex[(c >> 8) & 15];
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
        }
    }
    return out;
}

// What QSettings makes of a written key or section name.
QString unescapedKey(const QByteArray &raw)
{
    // A "%" without valid hex after it stays as it is; "a%20b\c" gives "a b/c".
    const QString s = QString::fromUtf8(raw).trimmed();
    auto hexAt = [&s](qsizetype from, int digits, char16_t &value) {
        if (from + digits > s.size()) return false;
        bool ok = false;
        value = s.mid(from, digits).toUShort(&ok, 16);
        return ok;
    };
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        char16_t v = 0;
        if (c == u'\\') {
            out += u'/';
        } else if (c == u'%' && i + 1 < s.size() && s[i + 1] == u'U' && hexAt(i + 2, 4, v)) {
            out += QChar(v);
            i += 5;
        } else if (c == u'%' && hexAt(i + 1, 2, v)) {
            out += QChar(v);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// A text value as QSettings writes it and reads it back unchanged: in double
// quotes with \" \\ \t \n \r and \xN escapes where it holds anything a plain
// value could not; a leading "@" doubled.
QByteArray escapedValue(QString value)
{
    // QSettings reads a leading "@" as a typed value, so "@x" is written "@@x".
    if (value.startsWith(u'@')) value.prepend(u'@');
    // Empty values and values with blank edges are quoted so that they survive the reader's
    // trimming.
    bool plain = !value.isEmpty() && !value.front().isSpace() && !value.back().isSpace();
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c == u'"' || c == u'\\' || c == u',' || c == u';' || c == u'=' || c == u'#')
            plain = false;
    if (plain) return value.toUtf8();

    QString out = QStringLiteral("\"");
    bool hexPending = false;  // after \xN a hex digit would join the number
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        // After \x1, a following "a" would read as \x1a, so it is written \x61 too, and so on
        // while hex digits follow.
        if (hexPending && isHexDigit(c)) {
            out += QStringLiteral("\\x%1").arg(uint(c), 0, 16);
            continue;
        }
        hexPending = false;
        switch (c) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default:
            if (c < 0x20) {
                out += QStringLiteral("\\x%1").arg(uint(c), 0, 16);
                hexPending = true;
            } else {
                out += qc;
            }
        }
    }
    out += u'"';
    return out.toUtf8();
}

// One logical line, kept byte for byte unless setIniValue rewrites it, so comments and unknown
// lines survive.
struct IniLine {
    QByteArray text;  // without its line end; continuation lines included
    QString group;    // the group QSettings reads the line into ("" for keys without one)
    QString key;      // of a key line; empty otherwise
    bool header = false;
};

// The group a section header names, as QSettings reads it.
QString groupOfHeader(const QByteArray &name)
{
    const QByteArray n = name.trimmed();
    // QSettings' "[General]" section holds keys without a group; a real group named General is
    // written "[%General]".
    if (n == "General") return {};
    if (n == "%General") return QStringLiteral("General");
    return unescapedKey(n);
}

QByteArray headerOfGroup(const QString &group)
{
    if (group.isEmpty()) return "[General]";
    if (group == QLatin1String("General")) return "[%General]";
    return '[' + escapedKey(group) + ']';
}

// The file's lines; a line ending in an odd run of backslashes goes on in the next.
QList<IniLine> parseIni(const QByteArray &data)
{
    QList<IniLine> lines;
    // Splitting on "\n" keeps each "\r", which is removed per line and put back on writing; the
    // empty piece after a final newline is dropped.
    QList<QByteArray> raw = data.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();
    auto continued = [](QByteArray s) {
        if (s.endsWith('\r')) s.chop(1);
        qsizetype n = 0;
        while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
        return n % 2 == 1;
    };
    QString group;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        IniLine l;
        l.text = raw[i];
        while (continued(l.text) && i + 1 < raw.size()) l.text += '\n' + raw[++i];
        if (l.text.endsWith('\r')) l.text.chop(1);
        const QByteArray t = l.text.trimmed();
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            group = groupOfHeader(t.mid(1, close < 0 ? -1 : close - 1));
            l.header = true;
        } else if (!t.isEmpty() && !t.startsWith(';') && !t.startsWith('#')) {
            const qsizetype eq = t.indexOf('=');
            // eq > 0: a line that starts with "=" has no key and stays plain text.
            if (eq > 0) l.key = unescapedKey(t.left(eq));
        }
        l.group = group;
        lines.push_back(l);
    }
    return lines;
}

void setIniValue(QList<IniLine> &lines, const QString &fullKey, const QString &value)
{
    // Only the first "/" splits, so "a/b/c" is key "b/c" in group "a", written "b\c".
    const qsizetype slash = fullKey.indexOf(u'/');
    const QString group = slash < 0 ? QString() : fullKey.left(slash);
    const QString key = slash < 0 ? fullKey : fullKey.mid(slash + 1);
    const QByteArray text = escapedKey(key) + '=' + escapedValue(value);

    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].key.isEmpty() || lines[i].group != group || lines[i].key != key) continue;
        if (!replaced) {
            lines[i].text = text;
            replaced = true;
        } else {
            lines.removeAt(i--);  // a later duplicate would win when read
        }
    }
    if (replaced) return;

    // After the last key line of the group's first section (keys without a
    // group: of the lines before any section), else a new section at the end.
    qsizetype at = -1;
    qsizetype i = 0;
    // A key without a group in a file that does not start with a header is placed among the lines
    // before the first section; otherwise the group's first header is searched, "[General]" for no
    // group.
    if (!group.isEmpty() || (!lines.isEmpty() && lines.first().header)) {
        while (i < lines.size() && !(lines[i].header && lines[i].group == group)) ++i;
        if (i < lines.size()) at = i++;
    }
    if (at >= 0 || group.isEmpty()) {
        // When the section has no keys yet, at stays on its header, so the new key goes right
        // below it.
        for (; i < lines.size() && !lines[i].header; ++i)
            if (!lines[i].key.isEmpty()) at = i;
    }
    const IniLine added{text, group, key, false};
    if (at >= 0) {
        lines.insert(at + 1, added);
        return;
    }
    // A blank line separates the new section from the text before it, unless the file already ends
    // blank.
    if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) lines.push_back({{}, lines.last().group, {}, false});
    lines.push_back({headerOfGroup(group), group, {}, true});
    lines.push_back(added);
}

}  // namespace

bool updateIniFile(const QString &path, const QList<std::pair<QString, QString>> &values, QString *error)
{
    QByteArray old;
    // The link's target is read, the same file that SafeFile will replace.
    QFile f(resolveTarget(path));
    if (f.exists()) {
        // A missing file starts empty; a file that exists but cannot be read fails instead of
        // being overwritten.
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return false;
        }
        old = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            if (error) *error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return false;
        }
        f.close();
    }
    QList<IniLine> lines = parseIni(old);
    // The values are applied in order, so for a key given twice the last value wins.
    for (const auto &[key, value] : values) setIniValue(lines, key, value);

    // One CRLF in the old file makes every line end in CRLF, the breaks of continued lines
    // included.
    const QByteArray eol = old.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray out;
    for (const IniLine &l : lines) {
        QByteArray t = l.text;
        if (eol.size() == 2) t.replace("\n", "\r\n");
        out += t + eol;
    }
    return writeFile(path, out, error);
}

}  // namespace os
