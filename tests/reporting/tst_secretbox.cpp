// Encrypted secrets and their key file: round trip, fresh nonces, damage and
// wrong keys refused, legacy clear values, and the key file's creation and
// permission checks.
#include "platform/os/SecretBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using os::SecretBox;
using os::SecretError;

class TestSecretBox : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A box whose key is KeySize copies of one byte; 'k' and 'x' give two different keys, which
    // the wrong-key row depends on.
    static SecretBox box(char fill) { return SecretBox::fromKey(QByteArray(SecretBox::KeySize, fill)); }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("ASCII") << "s3cret pw";
        QTest::newRow("empty") << "";
        QTest::newRow("non-ASCII") << "Pässwört€🔑";
        // A plain text that already begins with the "enc1:" prefix must still be sealed and then
        // come back exactly as given.
        QTest::newRow("looks sealed") << "enc1:notreally";
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const SecretBox b = box('k');
        const QString sealed = b.seal(plain);
        QVERIFY(SecretBox::isSealed(sealed));
        // Checks the sealed text against the plain text from its sixth character on: "t pw" for
        // "s3cret pw", "notreally" for the prefix row; the empty row is skipped because every
        // string contains the empty string.
        if (!plain.isEmpty()) QVERIFY(!sealed.contains(plain.mid(5)));
        QCOMPARE(b.open(sealed), plain);
    }

    void eachSealUsesAFreshNonce()
    {
        const SecretBox b = box('k');
        // Two seals of the same text under one key differ, so each seal's output depends on more
        // than key and text.
        QVERIFY(b.seal("same") != b.seal("same"));
    }

    void legacyClearValueReturnedAsIs()
    {
        // A value without the sealed prefix is handed back unchanged by open rather than refused.
        QCOMPARE(box('k').open("clear-password"), QString("clear-password"));
        QVERIFY(!SecretBox::isSealed("clear-password"));
    }

    void damageAndWrongKeyRefused_data()
    {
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
            QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());
            // Decodes everything after the five-character "enc1:" prefix and flips the lowest bit
            // of byte 14 before encoding it again.
            raw[14] = char(raw[14] ^ 1);
            sealed = "enc1:" + QString::fromLatin1(raw.toBase64());
        } else if (change == 2) {
            // Keeps only the first 20 bytes of the decoded payload.
            sealed = "enc1:" + QString::fromLatin1(QByteArray::fromBase64(sealed.mid(5).toLatin1()).left(20).toBase64());
        } else if (change == 3) {
            // '*' is outside the base64 alphabet.
            sealed = "enc1:***";
        }
        // Only the wrong-key row opens with another key; the other rows open their damaged text
        // with the key that sealed it.
        const SecretBox reader = change == 0 ? box('x') : b;
        QVERIFY_THROWS_EXCEPTION(SecretError, reader.open(sealed));
    }

    void keyFileCreatedOwnerOnlyAndReused()
    {
        const QString path = dir.filePath("sub/velmora.key");
        // With create false a missing file is an error; with true the file, and the "sub"
        // directory it sits in, are made.
        QVERIFY_THROWS_EXCEPTION(SecretError, SecretBox::fromKeyFile(path, false));
        const QString sealed = SecretBox::fromKeyFile(path, true).seal("pw");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission bits are compared: 0600 is read and write for the owner alone.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // The file holds the raw key, exactly KeySize bytes.
        QCOMPARE(QFileInfo(path).size(), qint64(SecretBox::KeySize));
        // A second program finds the same key.
        QCOMPARE(SecretBox::fromKeyFile(path, true).open(sealed), QString("pw"));
        // An existing file loads the same key whether or not creation is allowed.
        QCOMPARE(SecretBox::fromKeyFile(path, false).open(sealed), QString("pw"));
    }

    void badKeyFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::newRow("readable by the group") << QByteArray(32, 'a') << 0640;
        QTest::newRow("readable by all") << QByteArray(32, 'a') << 0644;
        QTest::newRow("too short") << QByteArray(31, 'a') << 0600;
        QTest::newRow("too long") << QByteArray(33, 'a') << 0600;
    }
    void badKeyFilesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        // Each row writes its own file, named after its data tag with spaces turned into
        // underscores.
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        // Refused even with create true, so a bad existing file is not replaced by a new key.
        QVERIFY_THROWS_EXCEPTION(SecretError, SecretBox::fromKeyFile(path, true));
        QCOMPARE(f.size(), qint64(content.size()));  // never overwritten
    }

    void keyFileNamedByConfiguration()
    {
        // The VELMORA_KEY_FILE variable names the key file outright.
        qputenv("VELMORA_KEY_FILE", dir.filePath("configured.key").toUtf8());
        QCOMPARE(SecretBox::defaultKeyFile(), dir.filePath("configured.key"));
        qunsetenv("VELMORA_KEY_FILE");
        // With that variable unset, the default lies under XDG_CONFIG_HOME and ends in
        // velmora.key.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        QVERIFY(SecretBox::defaultKeyFile().startsWith(dir.filePath("config")));
        QVERIFY(SecretBox::defaultKeyFile().endsWith("/velmora.key"));
    }
};

QTEST_GUILESS_MAIN(TestSecretBox)
#include "tst_secretbox.moc"
