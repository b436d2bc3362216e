// The connection itself, on both engines: which data settings are accepted,
// what is refused as no database, the one case folding of program and SQL,
// text with NUL, a connection opened on a thread of its own, and on
// PostgreSQL the lock timeout, TCP keepalives and the connection made again
// after the server ended the session.
#include "platform/data/DbOpening.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace data;

namespace {

// TCP_KEEPIDLE of this process's sockets connected to port; -1 when none is.
int keepIdleOfConnectionTo(int port)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const int fd = entry.toInt();
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.ss_family != AF_INET) continue;
        if (ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port) != port) continue;
        int on = 0, idle = 0;
        socklen_t n = sizeof on;
        ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n);
        n = sizeof idle;
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n);
        return on ? idle : 0;
    }
    return -1;
}

}  // namespace

class TestDb : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    bool pg() const { return testsupport::engineUnderTest() == Engine::PostgreSQL; }

    // Ends the session of db from another connection, as a server restart would.
    void endSession(Db &db)
    {
        const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        auto admin = t->openAnother(QStringLiteral("admin"));
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{"p", pid}});
        QTRY_VERIFY_WITH_TIMEOUT(
            !admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :p"), {{"p", pid}}).isValid(), 60000);
    }

private slots:
    void init() { t = std::make_unique<testsupport::TestDb>(false); }
    void cleanup() { t.reset(); }

    void dataSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("display");  // accepted: what may be shown
        QTest::newRow("server") << "postgresql://velmora@db.lab:5432/velmora" << true << true
                                << "postgresql://velmora@db.lab:5432/velmora";
        QTest::newRow("scheme in capitals") << "PostgreSQL://velmora@db.lab/velmora" << true << true
                                            << "postgresql://velmora@db.lab/velmora";
        QTest::newRow("short scheme") << "POSTGRES://velmora@db.lab/velmora?sslmode=require" << true << true
                                      << "postgresql://velmora@db.lab/velmora";
        QTest::newRow("password in the address") << "PostgreSQL://user:s3cret@db.lab/velmora" << false << true << "";
        QTest::newRow("password parameter") << "postgresql://db.lab/velmora?password=s3cret" << false << true << "";
        QTest::newRow("password parameter in capitals") << "postgresql://db.lab/velmora?PassWord=s3cret" << false << true << "";
        QTest::newRow("password parameter encoded") << "postgresql://db.lab/velmora?pass%77ord=s3cret" << false << true << "";
        QTest::newRow("unknown parameter") << "postgresql://db.lab/velmora?options=-c%20x%3Dy" << false << true << "";
        QTest::newRow("number with more in it") << "postgresql://db.lab/velmora?connect_timeout=3%20password%3Ds3cret"
                                                << false << true << "";
        QTest::newRow("number with a keyword in it") << "postgresql://db.lab/velmora?connect_timeout=3%20sslmode%3Ddisable"
                                                     << false << true << "";
        QTest::newRow("no number") << "postgresql://db.lab/velmora?connect_timeout=s3cret" << false << true << "";
        QTest::newRow("number") << "postgresql://db.lab/velmora?connect_timeout=15" << true << true
                                << "postgresql://db.lab/velmora";
        QTest::newRow("sslmode word") << "postgresql://db.lab/velmora?sslmode=verify-full&sslrootcert=/etc/lab/ca.crt"
                                      << true << true << "postgresql://db.lab/velmora";
        QTest::newRow("sslmode no word") << "postgresql://db.lab/velmora?sslmode=s3cret" << false << true << "";
        QTest::newRow("service name") << "postgresql:///velmora?service=lab_main" << true << true << "postgresql:///velmora";
        QTest::newRow("service with blanks") << "postgresql:///velmora?service=s3cret%20x" << false << true << "";
        QTest::newRow("schema name") << "postgresql://db.lab/velmora?schema=lab2" << true << true
                                     << "postgresql://db.lab/velmora";
        QTest::newRow("schema no name") << "postgresql://db.lab/velmora?schema=s3cret%3Bx" << false << true << "";
        QTest::newRow("file with a keyword") << "postgresql://db.lab/velmora?passfile=/tmp/a%20host%3Ds3cret"
                                             << false << true << "";
        QTest::newRow("parameter twice") << "postgresql://db.lab/velmora?sslmode=require&sslmode=disable" << false
                                         << true << "";
        QTest::newRow("fragment") << "postgresql://db.lab/velmora#s3cret" << false << true << "";
        QTest::newRow("empty fragment") << "postgresql://db.lab/velmora#" << false << true << "";
        QTest::newRow("fragment after parameters") << "postgresql://db.lab/velmora?sslmode=require#s3cret" << false
                                                   << true << "";
        QTest::newRow("keyword form") << "host=db.lab dbname=velmora password=s3cret" << false << true << "";
        QTest::newRow("keyword form, no password") << "host=db.lab dbname=velmora" << false << true << "";
        QTest::newRow("scheme without slashes") << "postgresql:db.lab/velmora" << false << true << "";
        QTest::newRow("other scheme") << "pgsql://db.lab/velmora" << false << true << "";
        QTest::newRow("jdbc") << "jdbc:postgresql://db.lab/velmora" << false << true << "";
        QTest::newRow("file") << "/srv/lab/velmora.sqlite" << true << false << "/srv/lab/velmora.sqlite";
        QTest::newRow("sqlite prefix") << "sqlite:/srv/lab/velmora.sqlite" << true << false << "/srv/lab/velmora.sqlite";
        QTest::newRow("SQLite URI form") << "SQLite:///srv/lab/velmora.sqlite" << true << false << "/srv/lab/velmora.sqlite";
        QTest::newRow("sqlite with a host") << "sqlite://host/velmora.sqlite" << false << false << "";
        QTest::newRow("sqlite without a file") << "sqlite:" << false << false << "";
        QTest::newRow("empty") << "  " << false << false << "";
    }

    // Nothing that looks like a server address falls back to a local file, no
    // password passes, and no refusal repeats the setting.
    void dataSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        QFETCH(bool, server);
        QFETCH(QString, display);
        try {
            const DataSetting d = parseDataSetting(setting);
            QVERIFY2(accepted, "refusal expected");
            QCOMPARE(d.engine, server ? Engine::PostgreSQL : Engine::SQLite);
            QCOMPARE(d.display, display);
            QVERIFY(!d.display.contains(QLatin1String("s3cret")));
        } catch (const DbError &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QVERIFY2(!e.message().contains(QLatin1String("s3cret")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("db.lab")), qPrintable(e.message()));
        }
        // Opening refuses the same way, and makes no file of a refused setting.
        if (!accepted) {
            QTemporaryDir cwd;
            const QString old = QDir::currentPath();
            QDir::setCurrent(cwd.path());
            QVERIFY_THROWS_EXCEPTION(DbError, Db::open(setting, QString(), Db::OpenMode::Create));
            QDir::setCurrent(old);
            QCOMPARE(QDir(cwd.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        }
    }

    // libpq's own words when it refuses an accepted setting repeat nothing of
    // the address's parameters (the message shows the address without them).
    void connectErrorRepeatsNoParameter_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("unknown service") << "postgresql://127.0.0.1:1/velmora?service=s3cret_service";
        QTest::newRow("unknown service, timeout") << "postgresql://127.0.0.1:1/velmora?connect_timeout=2&service=s3cret_service";
        QTest::newRow("no server") << "postgresql://127.0.0.1:1/velmora?connect_timeout=2&passfile=/nonexistent/s3cret";
    }

    void connectErrorRepeatsNoParameter()
    {
        QFETCH(QString, setting);
        try {
            Db::open(setting, QStringLiteral("tester"));
            QFAIL("connected");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QVERIFY2(e.message().contains(QLatin1String("127.0.0.1")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("s3cret"), Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    // A database file is opened, never made: a missing one (an unmounted
    // share), an empty one and one of another kind are refused and left as
    // they are.
    void onlyADatabaseFileIsOpened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // null: the file is missing
        QTest::newRow("missing, folder missing") << "share/velmora.sqlite" << QByteArray();
        QTest::newRow("missing") << "velmora.sqlite" << QByteArray();
        QTest::newRow("empty") << "velmora.sqlite" << QByteArray("");
        QTest::newRow("text") << "velmora.sqlite" << QByteArray("Data=C:\\VELMORA\\n");
    }

    void onlyADatabaseFileIsOpened()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            Db::open(path);
            QFAIL("opened");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        if (content.isNull()) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"velmora.sqlite"});
        }
    }

    // A connection opened on a thread of its own: prepared there, then used
    // here (one session on PostgreSQL, also with the change notices on);
    // what failed there is thrown here as Db::open throws it; one never taken
    // is closed.
    void openedOnAThreadOfItsOwn()
    {
        QThread *preparedOn = nullptr;
        DbOpening opening(t->dataSetting(), QStringLiteral("early"), [&](Db &db) {
            preparedOn = QThread::currentThread();
            db.exec(QStringLiteral("CREATE TABLE early_made (id INTEGER PRIMARY KEY)"));
            db.refreshCatalogue();
            installChangeNotices(db);
        });
        QVERIFY(opening.isFor(QStringLiteral(" ") + t->dataSetting(), QStringLiteral("early")));
        QVERIFY(!opening.isFor(t->dataSetting(), QStringLiteral("other")));
        std::unique_ptr<Db> db = opening.take();
        QVERIFY(db && db->isOpen());
        QVERIFY(preparedOn && preparedOn != QThread::currentThread());
        QCOMPARE(db->qdb().driver()->thread(), QThread::currentThread());
        QVERIFY(db->tables().contains(QStringLiteral("early_made"), Qt::CaseInsensitive));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM early_made")).toInt(), 0);
        QCOMPARE(db->applicationName(), QStringLiteral("early"));
        if (pg()) {
            // The change notices need no connection of their own.
            const QString early = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'early'");
            QCOMPARE(t->db().scalar(early).toInt(), 1);
            QVERIFY(db->notices());
            QCOMPARE(t->db().scalar(early).toInt(), 1);
        }
        // What another desk saves shows on it.
        QueryDataset q(db.get(), QStringLiteral("Query_Early"));
        q.setSql(QStringLiteral("SELECT * FROM early_made"));
        q.open();
        QVERIFY(!q.stale());
        t->db().exec(QStringLiteral("INSERT INTO early_made (id) VALUES (1)"));
        QTRY_VERIFY_WITH_TIMEOUT(q.stale(), 60000);

        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("none.sqlite"));
        QString expected;
        try {
            Db::open(missing);
        } catch (const DbError &e) {
            expected = e.message();
        }
        DbOpening failing(missing, {});
        try {
            failing.take();
            QFAIL("opened");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QCOMPARE(e.message(), expected);
        }

        if (pg()) {
            const QString sessions = QStringLiteral(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'never taken'");
            {
                DbOpening never(t->dataSetting(), QStringLiteral("never taken"));
                QTRY_COMPARE_WITH_TIMEOUT(t->db().scalar(sessions).toInt(), 1, 60000);
            }
            QTRY_COMPARE_WITH_TIMEOUT(t->db().scalar(sessions).toInt(), 0, 60000);

            // Refused when admitted: its session is closed.
            const QString refusedSessions = QStringLiteral(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'refused'");
            DbOpening refused(t->dataSetting(), QStringLiteral("refused"), {}, [](Db &) {
                throw DbError(ErrorKind::Connection, QStringLiteral("not this program's"));
            });
            try {
                refused.take();
                QFAIL("opened");
            } catch (const DbError &e) {
                QCOMPARE(e.message(), QStringLiteral("not this program's"));
            }
            QTRY_COMPARE_WITH_TIMEOUT(t->db().scalar(refusedSessions).toInt(), 0, 60000);
        }
    }

    void caseFolding_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("same");
        QTest::newRow("ASCII") << "CertLabNbr" << "certlabnbr" << true;
        QTest::newRow("umlaut") << "ÜberWert" << "überwert" << true;
        QTest::newRow("code in capitals") << "ÜBER7" << "über7" << true;
        QTest::newRow("exactly the stored text") << "ÜBER7" << "ÜBER7" << true;
        QTest::newRow("Greek") << "ΔΕΛΤΑ" << "δέλτα" << false;  // the accent differs
        QTest::newRow("Greek, same letters") << "ΔΕΛΤΑ" << "δελτα" << true;
        QTest::newRow("sharp s") << "STRAẞE" << "straße" << true;
        QTest::newRow("different letter") << "ÜberWert" << "uberwert" << false;
    }

    // The program, SQL and the case-free unique index fold alike, and the
    // index serves the lookup.
    void caseFolding()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, same);
        Db &db = t->db();
        applySchemaScript(db, QStringLiteral("CREATE TABLE words (w VARCHAR(30), n INTEGER);"
                                             "CREATE UNIQUE INDEX words_ci ON words (@FOLD@(w));"));
        db.refreshCatalogue();
        QCOMPARE(foldCase(stored) == foldCase(asked), same);
        for (const QString &s : {stored, asked})
            QCOMPARE(db.scalar(QStringLiteral("SELECT ") + db.lowerExpr(QStringLiteral(":s")), {{"s", s}}).toString(),
                     foldCase(s));
        db.exec(QStringLiteral("INSERT INTO words (w, n) VALUES (:w, 1)"), {{"w", stored}});
        const QString lookup = QStringLiteral("SELECT n FROM words WHERE %1 = %2")
                                   .arg(db.lowerExpr(QStringLiteral("w")), db.lowerExpr(QStringLiteral(":a")));
        QCOMPARE(db.scalar(lookup, {{"a", asked}}).isValid(), same);
        try {
            db.exec(QStringLiteral("INSERT INTO words (w, n) VALUES (:w, 2)"), {{"w", asked}});
            QVERIFY2(!same, "the unique index let a second spelling in");
        } catch (const DbError &e) {
            QVERIFY2(same, qPrintable(e.message()));
            QCOMPARE(e.kind(), ErrorKind::UniqueViolation);
        }
        QStringList plan;
        if (db.isPostgres()) {
            db.exec(QStringLiteral("SET enable_seqscan = off"));
            // EXPLAIN takes no parameters: the test's own word, quoted.
            QString literal = lookup;
            literal.replace(QLatin1String(":a"), QLatin1Char('\'') + asked + QLatin1Char('\''));
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ") + literal);
            while (q.next()) plan << q.value(0).toString();
        } else {
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + lookup, {{"a", asked}});
            while (q.next()) plan << q.value(3).toString();
        }
        QVERIFY2(plan.join(' ').contains(QLatin1String("words_ci")), qPrintable(plan.join('\n')));
    }

    // A NUL would end the text on one engine and be refused with the
    // statement on the other: it is refused before either sees it.
    void textWithNulIsRefused()
    {
        Db &db = t->db();
        db.exec(QStringLiteral("CREATE TABLE notes (t VARCHAR(20))"));
        db.exec(QStringLiteral("INSERT INTO notes VALUES ('abc')"));
        const QString withNul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
        try {
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes WHERE t LIKE :p"), {{"p", withNul}});
            QFAIL("accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Conversion);
            QVERIFY2(!e.message().contains(QLatin1String("SELECT")), qPrintable(e.message()));
        }
    }

    void lockTimeoutAndKeepalives()
    {
        if (!pg()) QSKIP("PostgreSQL connections only; SQLite has its busy timeout");
        Db &db = t->db();
        QCOMPARE(db.scalar(QStringLiteral("SHOW lock_timeout")).toString(), QString("5s"));
        QCOMPARE(db.scalar(QStringLiteral("SHOW tcp_keepalives_idle")).toString(), QString("30"));
        QCOMPARE(keepIdleOfConnectionTo(QUrl(qEnvironmentVariable("VELMORA_TEST_PG")).port()), 30);
    }

    // After the server ended the session (as a restart does) the connection
    // is made again: a read runs again unseen, a change is refused once with
    // a message and goes through when repeated, and inside a transaction
    // nothing runs until the transaction has ended.
    void connectionIsMadeAgain()
    {
        if (!pg()) QSKIP("an embedded database has no server to lose");
        Db &db = t->db();
        db.exec(QStringLiteral("CREATE TABLE n (v INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO n VALUES (1)"));
        const int generation = db.generation();

        endSession(db);
        QCOMPARE(db.scalar(QStringLiteral("SELECT v FROM n")).toInt(), 1);
        QCOMPARE(db.generation(), generation + 1);
        QCOMPARE(db.scalar(QStringLiteral("SHOW lock_timeout")).toString(), QString("5s"));

        endSession(db);
        try {
            db.exec(QStringLiteral("UPDATE n SET v = 2"));
            QFAIL("a change on a lost connection passed unnoticed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Connection);
            QVERIFY2(e.message().contains(QLatin1String("not saved")), qPrintable(e.message()));
        }
        db.exec(QStringLiteral("UPDATE n SET v = 2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT v FROM n")).toInt(), 2);

        {
            Transaction tx(db);
            db.exec(QStringLiteral("UPDATE n SET v = 3"));
            endSession(db);
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("UPDATE n SET v = 4")));
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("SELECT v FROM n")));
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT v FROM n")).toInt(), 2);
    }
};

VELMORA_DB_TEST_MAIN(TestDb)
#include "tst_db.moc"
