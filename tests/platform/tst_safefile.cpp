// Files written whole or not at all: the writers of the platform under a
// file-size limit in a child process, permissions, links, and the INI updates.
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#ifndef SAFEFILE_PROBE
#error "SAFEFILE_PROBE must name the probe"
#endif

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same in the checks below.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes through plain QFile rather than the code under test, so fixtures are made independently
// of it; true only when every byte was written.
bool put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Keeps the permission bits plus setuid, setgid and sticky (mask 07777) and gives -1 when stat
// fails, so a missing file never matches an expected mode such as 0644.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

// Each test runs in its own subfolder of one temporary directory, so a file left by one case
// cannot show up in another's listing.
class TestSafeFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString folder;

    // Lists regular files only, hidden and system ones included, sorted by name, so a scratch file
    // left beside the target is caught whatever it is called.
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    // Qt Test calls this before each function and each data row; the folder joins the function
    // name and the data tag with spaces made underscores, so the row "bytes too large" works in
    // "writersUnderFileSizeLimit-bytes_too_large", and a function without data gets a name ending
    // in a hyphen.
    void init()
    {
        folder = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                              + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(folder));
    }

    // Each writer, in a child whose files may not grow past the limit: the
    // write fails, the error says so, the old file is whole and no scratch
    // file is left behind. Under a generous limit the same write succeeds.
    void writersUnderFileSizeLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("reason");  // part of the reported error
        // A limit of 1 << 30 bytes, far beyond these writes, used by the fitting pdf and xlsx rows
        // instead of a small one.
        const int large = 1 << 30;
        // Expected in the error of the failing rows; it is the usual system text for a write past
        // the file-size limit.
        const QString tooLarge = QStringLiteral("File too large");
        QTest::newRow("bytes too large") << "bytes" << 100000 << 8192 << false << tooLarge;
        QTest::newRow("bytes fitting") << "bytes" << 4000 << 8192 << true << "";
        QTest::newRow("stream too large") << "stream" << 100000 << 8192 << false << tooLarge;
        QTest::newRow("ini too large") << "ini" << 20000 << 8192 << false << tooLarge;
        QTest::newRow("ini fitting") << "ini" << 100 << 8192 << true << "";
        QTest::newRow("pdf too large") << "pdf" << 300 << 16384 << false << tooLarge;
        QTest::newRow("pdf fitting") << "pdf" << 20 << large << true << "";
        // The library's own scratch files meet the limit first; it says so in its words.
        QTest::newRow("xlsx too large") << "xlsx" << 20000 << 16384 << false << "";
        QTest::newRow("xlsx fitting") << "xlsx" << 20 << large << true << "";
    }

    void writersUnderFileSizeLimit()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, fits);
        QFETCH(QString, reason);
        const QString path = QDir(folder).filePath(QStringLiteral("target.") + kind);
        // Every kind starts from the same INI-shaped bytes, so the ini writer has a file to update
        // and the untouched-file check is one comparison.
        const QByteArray old = "[System]\nData=the old file, whole\n";
        QVERIFY(put(path, old));

        QProcess probe;
        // The child's stderr is passed through; only stdout carries the verdict read below.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Arguments go in the order limit, kind, path, size, each as decimal text.
        probe.start(QStringLiteral(SAFEFILE_PROBE), {QString::number(limit), kind, path, QString::number(size)});
        // Waits up to two minutes; a child that hangs fails the test rather than blocking it.
        QVERIFY(probe.waitForFinished(120000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        // A crash or death by signal is not a normal exit, so hitting the limit must come back as
        // a failure the child reports, not as the child being killed.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);

        if (fits) {
            QCOMPARE(out, QStringLiteral("OK"));
            QCOMPARE(probe.exitCode(), 0);
            QVERIFY(readAll(path) != old);
            QVERIFY(!readAll(path).isEmpty());
        } else {
            QVERIFY2(out.startsWith(QStringLiteral("FAILED")), qPrintable(out));
            // "FAILED" alone is six characters, so a length above seven requires some explanation
            // after the prefix.
            QVERIFY2(out.size() > 7 && out.contains(reason), qPrintable(out));
            QCOMPARE(probe.exitCode(), 1);
            QCOMPARE(readAll(path), old);
        }
        // Exactly one file remains, the target, on success and on failure alike.
        QCOMPARE(entries(), QStringList{QFileInfo(path).fileName()});
    }

    void permissions()
    {
        // With umask 022 a new file gets 0666 minus 022, which is 0644; the previous mask is put
        // back at the end.
        const mode_t previous = ::umask(022);
        const QString fresh = QDir(folder).filePath(QStringLiteral("fresh"));
        QVERIFY(os::writeFile(fresh, "a"));
        QCOMPARE(modeOf(fresh), 0644);

        // Replacing keeps the old file's permissions.
        const QString kept = QDir(folder).filePath(QStringLiteral("kept"));
        QVERIFY(put(kept, "old"));
        // 0640 differs from the 0644 the umask would give, so the check below shows the mode came
        // from the old file.
        QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0640) == 0);
        QVERIFY(os::writeFile(kept, "new"));
        QCOMPARE(modeOf(kept), 0640);
        QCOMPARE(readAll(kept), QByteArray("new"));

        // Given permissions win.
        const QString secret = QDir(folder).filePath(QStringLiteral("secret"));
        // The requested 0600 wins over the 0644 the umask would give a new file.
        QVERIFY(os::writeFile(secret, "s", nullptr, 0600));
        QCOMPARE(modeOf(secret), 0600);
        ::umask(previous);
    }

    // Afterwards the link is still a link and its target holds the new bytes, so the link was
    // resolved rather than replaced by a regular file.
    void linkIsFollowed()
    {
        const QString real = QDir(folder).filePath(QStringLiteral("real.ini"));
        const QString link = QDir(folder).filePath(QStringLiteral("link.ini"));
        QVERIFY(put(real, "old"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(os::writeFile(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(real), QByteArray("new"));
    }

    void noReplaceLeavesAnExistingFile()
    {
        const QString path = QDir(folder).filePath(QStringLiteral("once"));
        // With Replace::No a commit must not overwrite; this first one succeeds because nothing is
        // at the path yet.
        os::SafeFile first(path, 0600, os::SafeFile::Replace::No);
        QVERIFY(first.open(QIODevice::WriteOnly));
        QCOMPARE(first.write("first"), qint64(5));
        QVERIFY(first.commit());

        os::SafeFile second(path, 0600, os::SafeFile::Replace::No);
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write("second");
        QVERIFY(!second.commit());
        // alreadyExists tells this refusal apart from other commit failures.
        QVERIFY(second.alreadyExists());
        QCOMPARE(readAll(path), QByteArray("first"));
        QCOMPARE(entries(), QStringList{QStringLiteral("once")});
    }

    // Two ways to abandon a write: destroying the object without commit, and cancel followed by
    // commit; both leave the old file and no scratch file.
    void withoutCommitNothingChanges()
    {
        const QString path = QDir(folder).filePath(QStringLiteral("kept"));
        QVERIFY(put(path, "old"));
        {
            os::SafeFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half of the new");
        }
        {
            os::SafeFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cancelled");
            f.cancel();
            QVERIFY(!f.commit());
        }
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(entries(), QStringList{QStringLiteral("kept")});
    }

    void failureToCreateIsReported()
    {
        // A folder that is a file: refused whoever runs it.
        const QString notAFolder = QDir(folder).filePath(QStringLiteral("file"));
        QVERIFY(put(notAFolder, "x"));
        QString error;
        QVERIFY(!os::writeFile(notAFolder + QStringLiteral("/inside.ini"), "data", &error));
        // "Not a directory" is the system's text for a path whose parent is a regular file.
        QVERIFY2(error.contains(QStringLiteral("Not a directory")), qPrintable(error));
        // The INI update fails the same way; only that some error text was given is checked.
        QVERIFY(!os::updateIniFile(notAFolder + QStringLiteral("/inside.ini"), {{"System/Data", "x"}}, &error));
        QVERIFY(!error.isEmpty());
    }

    // Values as QSettings reads them back after the update.
    void iniValuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("path") << "System/Data" << "/home/alice/.local/share/Velmora/velmora.sqlite";
        QTest::newRow("uri") << "System/Data" << "postgresql://velmora@dbhost:5432/velmora";
        QTest::newRow("specials") << "System/Data" << "/srv/a b/c,d;e=f\"g\\h#i";
        QTest::newRow("comma list stays one text") << "System/Data" << "a, b";
        QTest::newRow("blanks around") << "System/Data" << "  x  ";
        QTest::newRow("empty") << "System/Data" << "";
        // QSettings reads an unescaped leading @Variant( as a stored value, so the writer must
        // escape it for the text to come back as written.
        QTest::newRow("leading at") << "System/Data" << "@Variant(x)";
        // The literal is split so "\x01" and "\x02" are not read together with the next letter or
        // digit as longer hex escapes.
        QTest::newRow("control characters") << "System/Data" << "a\tb\nc\x01" "d\x02" "9";
        QTest::newRow("non-ASCII") << "System/Data" << QString::fromUtf8("C:\\Données\\日本");
        // A real boolean would read back as "false"; the capital F shows the value is kept as
        // text.
        QTest::newRow("boolean text") << "System/PDFpreview" << "False";
        QTest::newRow("whole number") << "MainForm/Top" << "-120";
        QTest::newRow("key without group") << "Loose" << "value";
        // QSettings uses the name General for keys without a group, so a real group of that name
        // needs its own escaped form in the file.
        QTest::newRow("group named General") << "General/Key" << "value";
        // Spaces and a non-ASCII letter in group and key name need QSettings' escaping to read
        // back.
        QTest::newRow("key needing escapes") << QString::fromUtf8("Key Group/a key é") << "v";
    }

    void iniValuesReadBackUnchanged()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The file does not exist before the first update, so updateIniFile also creates it.
        const QString path = QDir(folder).filePath(QStringLiteral("velmora.INI"));
        QString error;
        QVERIFY2(os::updateIniFile(path, {{key, value}}, &error), qPrintable(error));
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(key).toString(), value);
        // Once more over the file it made: the key is replaced, not repeated.
        QVERIFY2(os::updateIniFile(path, {{key, value + QStringLiteral("2")}}, &error), qPrintable(error));
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(key).toString(), value + QStringLiteral("2"));
        // Only one key in all: the second update replaced the line instead of adding another.
        QCOMPARE(settings.allKeys(), QStringList{key});
    }

    // The operator's own lines stay as they were; a key is changed in place,
    // a later duplicate dropped, a new key added to its section.
    void iniKeepsOtherLines()
    {
        const QString path = QDir(folder).filePath(QStringLiteral("velmora.INI"));
        // Windows line endings, comments starting with ; and #, a quoted value with a comma, and a
        // second Data line in the same section.
        const QByteArray before = "; the laboratory's settings\r\n"
                                  "[System]\r\n"
                                  "Data=/old/place.sqlite\r\n"
                                  "# the server goes live in May\r\n"
                                  "Other=\"kept, as it was\"\r\n"
                                  "Data=/older/duplicate.sqlite\r\n"
                                  "\r\n"
                                  "[Update]\r\n"
                                  "Updatepath=/srv/update\r\n";
        QVERIFY(put(path, before));
        QString error;
        QVERIFY2(os::updateIniFile(path,
                                   {{"System/Data", "/new/place.sqlite"},
                                    {"System/PDFpreview", "False"},
                                    {"Update/UpdateExe", "/srv/update/run"},
                                    {"MainForm/Top", "100"}},
                                   &error),
                 qPrintable(error));
        // Line endings, comments and the quoted value stay byte for byte; Data changes in place,
        // its duplicate is dropped, PDFpreview goes at the end of System before its blank line,
        // UpdateExe at the end of Update, and MainForm is appended after a blank line.
        QCOMPARE(readAll(path), QByteArray("; the laboratory's settings\r\n"
                                           "[System]\r\n"
                                           "Data=/new/place.sqlite\r\n"
                                           "# the server goes live in May\r\n"
                                           "Other=\"kept, as it was\"\r\n"
                                           "PDFpreview=False\r\n"
                                           "\r\n"
                                           "[Update]\r\n"
                                           "Updatepath=/srv/update\r\n"
                                           "UpdateExe=/srv/update/run\r\n"
                                           "\r\n"
                                           "[MainForm]\r\n"
                                           "Top=100\r\n"));
        QSettings settings(path, QSettings::IniFormat);
        // QSettings strips the quotes, so the kept line still reads as the text with its comma.
        QCOMPARE(settings.value("System/Other").toString(), QStringLiteral("kept, as it was"));
        QCOMPARE(settings.value("System/Data").toString(), QStringLiteral("/new/place.sqlite"));
    }
};

QTEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
