// Encrypted secrets and their key file: round trip, fresh nonces, damage and
// wrong keys refused, legacy clear values, and the key file's creation and
// permission checks.
#include "platform/os/SecretBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using os::SecretBox;
using os::SecretError;

class TestSecretBox : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Builds a box from a key of KeySize copies of one byte, so boxes made with different fill
    // characters hold different keys.
    static SecretBox box(char fill) { return SecretBox::fromKey(QByteArray(SecretBox::KeySize, fill)); }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        // Rows cover plain ASCII, the empty string, multi-byte text with a character outside the
        // basic plane, and a value that already starts with the sealed prefix; each must seal and
        // open back unchanged.
        QTest::newRow("ASCII") << "s3cret pw";
        QTest::newRow("empty") << "";
        QTest::newRow("non-ASCII") << "Pässwört€🔑";
        QTest::newRow("looks sealed") << "enc1:notreally";
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const SecretBox b = box('k');
        const QString sealed = b.seal(plain);
        // The "looks sealed" row shows that isSealed is true for a real seal, and its clear value
        // must still round-trip.
        QVERIFY(SecretBox::isSealed(sealed));
        // The first five characters are skipped so the "looks sealed" row compares only its tail,
        // because the sealed text starts with the same enc1: prefix. The empty row is skipped
        // because an empty string is contained in any string.
        if (!plain.isEmpty()) QVERIFY(!sealed.contains(plain.mid(5)));
        QCOMPARE(b.open(sealed), plain);
    }

    void eachSealUsesAFreshNonce()
    {
        const SecretBox b = box('k');
        // Two seals of the same text under the same key must differ. Equal output would mean
        // sealing repeats itself for repeated input.
        QVERIFY(b.seal("same") != b.seal("same"));
    }

    void legacyClearValueReturnedAsIs()
    {
        // A stored value without the prefix is handed back untouched rather than refused.
        QCOMPARE(box('k').open("clear-password"), QString("clear-password"));
        QVERIFY(!SecretBox::isSealed("clear-password"));
    }

    void damageAndWrongKeyRefused_data()
    {
        // change picks the damage: 0 opens with another key, 1 flips a bit, 2 truncates the
        // payload, 3 puts characters outside the base64 alphabet after the prefix.
        QTest::addColumn<int>("change");
        QTest::newRow("wrong key") << 0;
        QTest::newRow("flipped ciphertext byte") << 1;
        QTest::newRow("cut short") << 2;
        QTest::newRow("not base64") << 3;
    }
    void damageAndWrongKeyRefused()
    {
        QFETCH(int, change);
        const SecretBox b = box('k');
        QString sealed = b.seal("s3cret pw");
        if (change == 1) {
            // Decodes the payload after the five-character prefix so the change works on raw
            // bytes, not on base64 text.
            QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());
            // Flips the lowest bit of the byte at offset 14, then re-encodes it under the same
            // prefix, so only the content differs from a good seal.
            raw[14] = char(raw[14] ^ 1);
            sealed = "enc1:" + QString::fromLatin1(raw.toBase64());
        } else if (change == 2) {
            // Keeps only the first 20 decoded bytes, which is still valid base64 behind a valid
            // prefix.
            sealed = "enc1:" + QString::fromLatin1(QByteArray::fromBase64(sealed.mid(5).toLatin1()).left(20).toBase64());
        } else if (change == 3) {
            sealed = "enc1:***";
        }
        // Only row 0 opens with a box built from another fill character. The other rows use the
        // sealing box, so the data change alone must cause the refusal.
        const SecretBox reader = change == 0 ? box('x') : b;
        // Every row must throw SecretError, not return garbage or a clear value.
        QVERIFY_THROWS_EXCEPTION(SecretError, reader.open(sealed));
    }

    void keyFileCreatedOwnerOnlyAndReused()
    {
        const QString path = dir.filePath("sub/velmora.key");
        // The subfolder does not exist yet. Without permission to create, a missing key file is an
        // error.
        QVERIFY_THROWS_EXCEPTION(SecretError, SecretBox::fromKeyFile(path, false));
        // With create set, both the folder and the key file are made.
        const QString sealed = SecretBox::fromKeyFile(path, true).seal("pw");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission bits are compared: read and write for the owner, nothing for group
        // or others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // The file holds exactly KeySize raw bytes, with no encoding or newline.
        QCOMPARE(QFileInfo(path).size(), qint64(SecretBox::KeySize));
        // The folder made for it is the user's alone.
        QCOMPARE(::stat(QFile::encodeName(dir.filePath("sub")).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A second program finds the same key.
        QCOMPARE(SecretBox::fromKeyFile(path, true).open(sealed), QString("pw"));
        // An existing file is also read when create is false.
        QCOMPARE(SecretBox::fromKeyFile(path, false).open(sealed), QString("pw"));
    }

    void badKeyFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shared");
        // Each row breaks one thing: the mode of 32-byte content, or the length by one byte either
        // way at a mode the rule otherwise accepts.
        QTest::newRow("readable by the group") << QByteArray(32, 'a') << 0640 << false;
        QTest::newRow("readable by all") << QByteArray(32, 'a') << 0644 << false;
        QTest::newRow("too short") << QByteArray(31, 'a') << 0600 << false;
        QTest::newRow("too long") << QByteArray(33, 'a') << 0600 << false;
        QTest::newRow("shared, readable by all") << QByteArray(32, 'a') << 0644 << true;
        QTest::newRow("shared, writable by the group") << QByteArray(32, 'a') << 0660 << true;
        QTest::newRow("shared, readable by others only") << QByteArray(32, 'a') << 0604 << true;
        QTest::newRow("shared, too short") << QByteArray(31, 'a') << 0640 << true;
    }
    void badKeyFilesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, shared);
        // Each row writes its own file, named from its data tag with spaces turned into
        // underscores.
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The mode is set explicitly after writing, because the mode QFile creates the file with
        // depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const auto access = shared ? SecretBox::Access::GroupMayRead : SecretBox::Access::OwnerOnly;
        // create is true, yet a bad existing file must be refused, not replaced.
        QVERIFY_THROWS_EXCEPTION(SecretError, SecretBox::fromKeyFile(path, true, access));
        QCOMPARE(f.size(), qint64(content.size()));  // never overwritten
    }

    // A key file shared by the staff: made for its owner only (sharing it is
    // the administrator's chgrp and chmod), read when its group may read it.
    void sharedKeyFileReadableByItsGroup_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0440") << 0440;
        // 0600 is included because the group rule also accepts a file that only its owner may
        // read.
        QTest::newRow("0600") << 0600;
    }
    void sharedKeyFileReadableByItsGroup()
    {
        QFETCH(int, mode);
        const QString path = dir.filePath(QStringLiteral("shared/%1.key").arg(QTest::currentDataTag()));
        const QString sealed =
            SecretBox::fromKeyFile(path, true, SecretBox::Access::GroupMayRead).seal(QStringLiteral("pw"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Even under GroupMayRead the new file is made owner-only.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QCOMPARE(SecretBox::fromKeyFile(path, false, SecretBox::Access::GroupMayRead).open(sealed), QString("pw"));
        // The owner-only rule still refuses it when the group may read it.
        if (mode & 0040)
            QVERIFY_THROWS_EXCEPTION(SecretError, SecretBox::fromKeyFile(path, false, SecretBox::Access::OwnerOnly));
    }

    // A key file of another user is refused, whatever its mode.
    void keyFileOfAnotherUserRefused()
    {
        // Giving a file to another user needs root, so other users skip the test.
        if (::geteuid() != 0) QSKIP("only root can give a file to another user");
        const QString path = dir.filePath("foreign.key");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32, 'k'));
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        // Hands the file to a different user and group id while keeping mode 0600 and a valid
        // length, so ownership is the only fault.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        try {
            SecretBox::fromKeyFile(path, true);
            QFAIL("another user's key was used");
        } catch (const SecretError &e) {
            // The message is checked so that this refusal is known to come from ownership, not
            // from mode or length.
            QVERIFY2(e.message().contains("another user"), qPrintable(e.message()));
        }
    }

    void keyFileNamedByConfiguration()
    {
        // The environment variable names the key file outright.
        qputenv("VELMORA_KEY_FILE", dir.filePath("configured.key").toUtf8());
        QCOMPARE(SecretBox::defaultKeyFile(), dir.filePath("configured.key"));
        qunsetenv("VELMORA_KEY_FILE");
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        // Once the variable is gone the path follows XDG_CONFIG_HOME. Only its start and file name
        // are fixed, not the folders between.
        QVERIFY(SecretBox::defaultKeyFile().startsWith(dir.filePath("config")));
        QVERIFY(SecretBox::defaultKeyFile().endsWith("/velmora.key"));
    }
};

// Runs with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestSecretBox)
#include "tst_secretbox.moc"
