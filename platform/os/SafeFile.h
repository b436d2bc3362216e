#pragma once
// Every file the program writes goes through SafeFile: whole or not at all.
//
// The data goes into a new file beside the target, small writes gathered into
// pieces of 64 KiB. Every write to the file (reported by the write() that
// made it or by commit()), the flush to the disk and the close are checked;
// only when all succeeded does the new file take the target's name (rename,
// or a link that never replaces). On any
// failure the new file is removed, the target stays exactly as it was, and the
// reason is reported. A target that is a symbolic link is written where the
// link points.
//
//   os::SafeFile f(path);
//   if (!f.open(QIODevice::WriteOnly)) return f.errorString();
//   f.write(header); f.write(body);          // or hand &f to a QPdfWriter
//   if (!f.commit()) return f.errorString();  // the old file is intact
//
// QSaveFile is not used: it can report success after a failed final write.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <utility>

namespace os {

class SafeFile : public QIODevice {
public:
    enum class Replace { Yes, No };
    // mode: the new file's permissions (e.g. 0600); -1 keeps those of the file
    // it replaces, or gives a new file the usual ones (0666 less the umask).
    // Replace::No: commit fails (alreadyExists()) when the target exists,
    // however the race with another writer falls.
    explicit SafeFile(const QString &path, int mode = -1, Replace replace = Replace::Yes);
    ~SafeFile() override;  // without commit(): cancel()
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Creates the new file; only write modes are accepted.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Flushes, syncs and closes the new file and puts it in place. False when
    // anything failed since open(), with the reason in errorString().
    bool commit();
    // Removes the new file; the target is untouched.
    void cancel();
    // close() without commit() cancels.
    void close() override;

    QString fileName() const { return path_; }
    bool alreadyExists() const { return exists_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(const QString &what, int err);
    void discard();
    bool writeAll(const char *data, qint64 size);
    bool flushBuffer();

    static constexpr qint64 kBufferSize = 64 * 1024;

    QString path_;    // as given
    QString target_;  // where it is written (a link resolved)
    QByteArray scratch_;
    QByteArray buffer_;  // written, not yet in the file
    int mode_;
    Replace replace_;
    int fd_ = -1;
    bool failed_ = false;
    bool exists_ = false;
};

// Writes data as the whole new content of path through SafeFile. False, with
// the reason in *error, when it failed; the old file is then intact.
bool writeFile(const QString &path, const QByteArray &data, QString *error = nullptr, int mode = -1);

// Sets keys of an INI settings file ("Section/Key" = text) and writes the file
// whole through SafeFile. Every other line (other keys, comments) stays as it
// was; a key that is missing is added to its section, a missing section at the
// end. A missing file is created. Values are written so that QSettings reads
// them back unchanged.
bool updateIniFile(const QString &path, const QList<std::pair<QString, QString>> &values, QString *error = nullptr);

}  // namespace os
