/*
 * Tests the platform layer on a Unix-like system. The tests cover mapping Windows drive paths
 * below a data root, reading the user name from the password database, standard folders, detached
 * process start with unaltered arguments, opening paths and URLs through desktop services, the OS
 * version string, and debug output gated by a logging category. initTestCase turns on
 * QStandardPaths test mode, so the folder checks use test locations. shellOpen sends file and
 * https URLs to an in-process catcher, so nothing is actually opened.
 */
#include "platform/os/Desktop.h"
#include "platform/os/Os.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

// Receives URLs in place of the desktop handler. QDesktopServices invokes open by name, so the
// slot name and signature must match the registration.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order they arrived.
    QList<QUrl> urls;
public slots:
    // Only records the URL; no file or page is opened.
    void open(const QUrl &url) { urls << url; }
};

class TestOs : public QObject {
    Q_OBJECT
private slots:
    // Runs before all other slots and switches standard paths to test locations for the whole run.
    void initTestCase();

    void mapDrivePath_data();
    void mapDrivePath();
    void mapDrivePathRefused_data();
    void mapDrivePathRefused();

    void userNameIsThePasswdName();
    void foldersExist();

    void startDetachedPassesArgumentsUnchanged();
    void startDetachedReportsFailure_data();
    void startDetachedReportsFailure();

    void shellOpen_data();
    void shellOpen();

    void osVersionNotEmpty();
    void debugOutOnlyWhenEnabled();
};

void TestOs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// A drive letter becomes a lower-case folder under root, backslashes become slashes, and a
// trailing separator is kept. Paths without a letter drive pass through with only their separators
// changed and need no root; a digit before a colon is not a drive.
void TestOs::mapDrivePath_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expected");

    const QString root = QStringLiteral("/srv/velmora");
    QTest::newRow("folder keeps its separator") << "C:\\DATA\\" << root << "/srv/velmora/c/DATA/";
    QTest::newRow("file, drive lower case") << "c:\\temp\\file.pdf" << root << "/srv/velmora/c/temp/file.pdf";
    QTest::newRow("upper-case drive letter") << "D:\\Update\\x.exe" << root << "/srv/velmora/d/Update/x.exe";
    QTest::newRow("drive root") << "E:\\" << root << "/srv/velmora/e/";
    QTest::newRow("bare drive") << "C:" << root << "/srv/velmora/c";
    QTest::newRow("drive-relative") << "C:DATA\\a.txt" << root << "/srv/velmora/c/DATA/a.txt";
    QTest::newRow("forward slashes") << "C:/DATA/a.txt" << root << "/srv/velmora/c/DATA/a.txt";
    QTest::newRow("root with trailing slash") << "C:\\DATA\\" << "/srv/velmora/" << "/srv/velmora/c/DATA/";
    QTest::newRow("filesystem root") << "C:\\DATA" << "/" << "/c/DATA";
    // Two dots inside a name are not a parent-directory step and are kept.
    QTest::newRow("dots inside names") << "C:\\a..b\\x..pdf" << root << "/srv/velmora/c/a..b/x..pdf";
    QTest::newRow("relative, not a drive") << "sent_pdf\\" << root << "sent_pdf/";
    // A network path keeps its leading double slash and is not placed under root.
    QTest::newRow("network path") << "\\\\server\\share\\upd\\" << root << "//server/share/upd/";
    QTest::newRow("digit is no drive") << "1:\\x" << root << "1:/x";
    QTest::newRow("not a drive, no root needed") << "output.pdf" << QString() << "output.pdf";
    QTest::newRow("empty") << QString() << root << QString();
}

void TestOs::mapDrivePath()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, root);
    QFETCH(QString, expected);
    QCOMPARE(os::mapDrivePath(windowsPath, root), expected);
}

// A .. component after the drive, or a drive path with no root, must throw invalid_argument, so a
// mapped drive path never climbs above root.
void TestOs::mapDrivePathRefused_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("root");

    const QString root = QStringLiteral("/srv/velmora");
    QTest::newRow("climbs out") << "C:\\DATA\\..\\..\\etc\\passwd" << root;
    QTest::newRow("ends in ..") << "c:\\DATA\\.." << root;
    QTest::newRow("drive-relative ..") << "C:..\\x" << root;
    QTest::newRow("forward slashes") << "C:/../x" << root;
    QTest::newRow("no data root") << "C:\\DATA\\" << QString();
}

void TestOs::mapDrivePathRefused()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, root);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, os::mapDrivePath(windowsPath, root));
}

// userName must equal the password-database name for the effective user, whatever USER holds.
void TestOs::userNameIsThePasswdName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    QVERIFY(entry);
    const QString expected = QString::fromLocal8Bit(entry->pw_name);
    QCOMPARE(os::userName(), expected);

    // Taken from the passwd entry, not from the environment.
    const QByteArray saved = qgetenv("USER");
    // The previous state is recorded so USER can be restored before any comparison. A failing
    // QCOMPARE returns at once and would otherwise leave USER changed.
    const bool wasSet = qEnvironmentVariableIsSet("USER");
    qputenv("USER", "someone-else");
    const QString withOtherEnv = os::userName();
    qunsetenv("USER");
    const QString withoutEnv = os::userName();
    if (wasSet)
        qputenv("USER", saved);
    QCOMPARE(withOtherEnv, expected);
    QCOMPARE(withoutEnv, expected);
}

void TestOs::foldersExist()
{
    QVERIFY(!os::configDir().isEmpty());
    QVERIFY(QFileInfo(os::configDir()).isDir());
    QVERIFY(QFileInfo(os::dataDir()).isDir());
    const QString temp = os::tempDir();
    // The temporary folder path must end with a slash.
    QVERIFY(temp.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(temp).isDir());
}

// Several arguments hold shell syntax that would create the marker file if any passed through a
// shell, and the final check forbids that file. The program named by ARGV_PROBE must write each
// argument after the first into the file named by the first, each followed by a NUL byte.
void TestOs::startDetachedPassesArgumentsUnchanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("argv.bin"));
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const QStringList args{
        QStringLiteral("two words"),
        QStringLiteral("a;b"),
        QStringLiteral("$(touch %1)").arg(marker),
        QStringLiteral("`touch %1`").arg(marker),
        QStringLiteral("x && touch %1").arg(marker),
        QStringLiteral("'single' \"double\""),
        QStringLiteral("*"),
        QStringLiteral("a|b>c<d"),
        QString(),
        QStringLiteral("line\nbreak"),
        QStringLiteral("ünïcode"),
        QStringLiteral("back\\slash"),
    };
    QString error;
    QVERIFY2(os::startDetached(QStringLiteral(ARGV_PROBE), QStringList{out} + args, &error),
             qPrintable(error));
    // The detached start returns before the child finishes, so the test polls for the output file
    // for up to two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 120000);

    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on NUL leaves one empty piece after the final terminator, which the next line
    // removes and checks.
    QList<QByteArray> received = file.readAll().split('\0');
    QCOMPARE(received.takeLast(), QByteArray());  // after the last terminator
    QStringList got;
    for (const QByteArray &arg : received)
        got << QString::fromLocal8Bit(arg);
    QCOMPARE(got, args);
    QVERIFY(!QFileInfo::exists(marker));
}

void TestOs::startDetachedReportsFailure_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/velmora-no-such-program");
    QTest::newRow("empty program") << QString();
}

void TestOs::startDetachedReportsFailure()
{
    QFETCH(QString, program);
    QString error;
    // Failure must show both in the return value and, when a pointer is given, as a non-empty
    // message.
    QVERIFY(!os::startDetached(program, {QStringLiteral("x")}, &error));
    QVERIFY(!error.isEmpty());
    // Passing no error pointer must also be handled.
    QVERIFY(!os::startDetached(program, {}));  // no error text asked for
}

void TestOs::shellOpen_data()
{
    QTest::addColumn<QString>("pathOrUrl");
    QTest::addColumn<QUrl>("expected");

    // The blank and # must stay part of the local path and not become a URL fragment.
    QTest::newRow("absolute path with blanks and #")
        << "/tmp/a b#1.pdf" << QUrl::fromLocalFile(QStringLiteral("/tmp/a b#1.pdf"));
    // A relative path is resolved against the current directory.
    QTest::newRow("relative path")
        << "output.pdf" << QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("output.pdf")));
    QTest::newRow("web page") << "https://example.org/page?a=1" << QUrl(QStringLiteral("https://example.org/page?a=1"));
    QTest::newRow("file URL") << "file:///tmp/x.pdf" << QUrl(QStringLiteral("file:///tmp/x.pdf"));
}

void TestOs::shellOpen()
{
    QFETCH(QString, pathOrUrl);
    QFETCH(QUrl, expected);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const bool opened = os::shellOpen(pathOrUrl);
    // The handlers are removed before the checks, because a failing check returns at once and
    // would leave them registered for later rows.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QVERIFY(opened);
    // Exactly one URL must have been delivered, and it must equal the expected one.
    QCOMPARE(catcher.urls, QList<QUrl>{expected});
}

void TestOs::osVersionNotEmpty()
{
    QVERIFY(!os::osVersion().trimmed().isEmpty());
}

void TestOs::debugOutOnlyWhenEnabled()
{
    // Without QT_LOGGING_RULES the category is off by default, and debugOut must then emit
    // nothing. The check is skipped when rules come from the environment.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QVERIFY(!os::lcOds().isDebugEnabled());
    os::debugOut(QStringLiteral("unseen"));

    QLoggingCategory::setFilterRules(QStringLiteral("velmora.ods.debug=true"));
    // After debug output is enabled for the category, the text must appear wrapped in commas.
    // ignoreMessage hides it and fails the slot if it never arrives.
    QTest::ignoreMessage(QtDebugMsg, ",Line Count: 3,");
    os::debugOut(QStringLiteral("Line Count: 3"));
    // Empty rules undo the filter set above.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_MAIN(TestOs)
#include "tst_os.moc"
