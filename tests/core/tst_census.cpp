/*
 * Tests ktuAreOtherUsersInDatabase, the census that says whether people other than the caller have
 * the program open on a database. Each test gets a fresh CensusDatabase, starts programs as
 * TdmxMain objects connected under operator names through program(), and asks through census(),
 * which passes the fixture's setting; the ScriptedSeam records each message box it is asked to
 * show. On SQLite presence shows as .user files in a users folder, on PostgreSQL as server
 * sessions, so closed and crashed programs are checked per engine. cleanup() closes every program
 * before the database goes away.
 */
#include "core/dmMain.h"
#include "core/ktUtil.h"
#include "tests/support/PresenceProbe.h"
#include "tests/support/TestDb.h"

#include "platform/data/SchemaScript.h"
#include "platform/ui/ScriptedSeam.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// An empty database of its own, so that nothing else is connected to it: a
// file on SQLite, a database of the test server on PostgreSQL.
class CensusDatabase {
public:
    CensusDatabase()
    {
        // On PostgreSQL the name joins the process id and a random number below one billion, so
        // parallel runs on one server do not collide. The database is made through a short-lived
        // admin connection, and the setting is the server URL from the environment with its path
        // replaced by the new name.
        if (testsupport::engineUnderTest() == data::Engine::PostgreSQL) {
            name_ = QStringLiteral("census_%1_%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(QRandomGenerator::global()->generate() % 1000000000U);
            admin()->exec(QStringLiteral("CREATE DATABASE ") + name_);
            QUrl url(qEnvironmentVariable("VELMORA_TEST_PG"));
            url.setPath(QLatin1Char('/') + name_);
            setting_ = url.toString();
        } else {
            // On SQLite the file lives in the temporary folder, which is removed with this object;
            // name_ stays empty, which the destructor reads as nothing to drop.
            setting_ = dir_.filePath(QStringLiteral("velmora.sqlite"));
        }
        // The program's tables: a program connects to no other database.
        data::createSchema(*data::Db::open(setting_, {}, data::Db::OpenMode::Create), testsupport::schemaDir());
    }
    ~CensusDatabase()
    {
        // Empty only on SQLite. WITH (FORCE) ends any session still on the database; a failure is
        // swallowed, since an exception leaving a destructor would end the test run.
        if (name_.isEmpty()) return;
        try {
            admin()->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name_));
        } catch (...) {
        }
    }
    QString setting() const { return setting_; }

private:
    // A new connection on each call, opened with the environment's setting as it stands rather
    // than the census database, under the name fixture, and closed when the returned pointer is
    // dropped.
    static std::unique_ptr<data::Db> admin()
    {
        return data::Db::open(qEnvironmentVariable("VELMORA_TEST_PG"), QStringLiteral("fixture"));
    }
    // Holds the SQLite file; unused on PostgreSQL.
    QTemporaryDir dir_;
    QString name_;
    QString setting_;
};

}  // namespace

// Each slot runs between init and cleanup, so every test starts with an empty database, no
// programs and a fresh seam.
class TestCensus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nobodyElse();
    void sameUserTwiceIsOneName();
    void distinctUsersAreNamed();
    void namesComparedWhole_data();
    void namesComparedWhole();
    void programThatLeftIsNotCounted();
    void crashedProgramIsNotCounted();
    void runsAfterOwnConnectionIsClosed();
    void cannotAskAnswersTrue_data();
    void cannotAskAnswersTrue();

private:
    TdmxMain *program(const QString &user);
    bool census(const QString &exclude = {}, bool show = true);

    // Remade in init for each test, so no program of an earlier test can be counted.
    std::unique_ptr<CensusDatabase> db_;
    // Owns every program a test starts; the raw pointers program() hands out stay valid until
    // cleanup clears this.
    std::vector<std::unique_ptr<TdmxMain>> programs_;
    // Records the message boxes the census shows, for shown(), lastText() and texts().
    std::unique_ptr<ui::ScriptedSeam> user_;
};

void TestCensus::init()
{
    db_ = std::make_unique<CensusDatabase>();
    user_ = std::make_unique<ui::ScriptedSeam>();
}

void TestCensus::cleanup()
{
    // Programs go first so their connections close before the database is dropped and its
    // temporary folder removed.
    programs_.clear();
    user_.reset();
    db_.reset();
}

// A running program of that operator.
TdmxMain *TestCensus::program(const QString &user)
{
    // connect takes the fixture's setting and the operator name that the census later reports.
    programs_.push_back(std::make_unique<TdmxMain>());
    programs_.back()->connect(db_->setting(), user);
    return programs_.back().get();
}

bool TestCensus::census(const QString &exclude, bool show)
{
    // exclude is one name left out of the count, matched whole and in any letter case (see
    // namesComparedWhole); show decides whether the warning naming the people is displayed.
    return ktuAreOtherUsersInDatabase(db_->setting(), exclude, show);
}

void TestCensus::nobodyElse()
{
    // No program, then one: a single name still gives false, and no message appears.
    QVERIFY(!census());
    program("alice");
    QVERIFY(!census());
    QVERIFY(user_->shown().isEmpty());
}

void TestCensus::sameUserTwiceIsOneName()
{
    program("alice");
    program("alice");
    // Three programs under one name in two cases count as one person, so there are no others.
    program("ALICE");
    QVERIFY(!census());
    QVERIFY(user_->shown().isEmpty());
}

void TestCensus::distinctUsersAreNamed()
{
    program("alice");
    program("bob");
    program("alice");
    // With show false the answer is the same, but nothing is displayed.
    QVERIFY(census({}, false));
    QVERIFY(user_->shown().isEmpty());

    QVERIFY(census());
    QCOMPARE(user_->shown().size(), 1);
    const auto &box = user_->shown().first();
    // One box for three programs: each name once, joined by " / " after the heading line.
    QCOMPARE(box.text, QStringLiteral("The following people have the application open: \nalice / bob"));
    QCOMPARE(box.icon, ui::Seam::Icon::Warning);
    QCOMPARE(box.buttons, int(ui::Seam::Button::Ok));

    // Given the program's connection, it asks about the same database.
    QVERIFY(ktuAreOtherUsersInDatabase(*programs_.front()->AdsConnection1(), {}, false));
}

void TestCensus::namesComparedWhole_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<bool>("others");
    // Each row starts two programs under first and second and asks with exclude; others is the
    // expected answer. Names are never matched by a part of themselves.
    QTest::newRow("name within an earlier name") << "annabel" << "anna" << "" << true;
    QTest::newRow("earlier name within a later one") << "anna" << "annabel" << "" << true;
    QTest::newRow("case differs") << "Alice" << "alice" << "" << false;
    QTest::newRow("one excluded") << "alice" << "bob" << "alice" << false;
    QTest::newRow("excluded in other case") << "alice" << "bob" << "BOB" << false;
    // The exclusion is a single name, not a list: a space-separated pair matches neither operator,
    // so both still count.
    QTest::newRow("exclusion holds both names") << "alice" << "bob" << "alice bob" << true;
    QTest::newRow("exclusion part of a name") << "alice" << "bob" << "ali" << true;
}

void TestCensus::namesComparedWhole()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, exclude);
    QFETCH(bool, others);
    program(first);
    program(second);
    QCOMPARE(census(exclude, false), others);
}

void TestCensus::programThatLeftIsNotCounted()
{
    program("alice");
    TdmxMain *bob = program("bob");
    QVERIFY(census({}, false));
    // The census may lag behind the disconnect, hence the retry for up to 60 s.
    bob->disconnect();
    // The server may see a closed session for a moment longer.
    QTRY_VERIFY_WITH_TIMEOUT(!census({}, false), 60000);
}

void TestCensus::crashedProgramIsNotCounted()
{
    program("alice");
    // PresenceProbe is a separate process that connects under a third name; waitReady returns once
    // it is connected, so the census sees it.
    PresenceProbe carol({QStringLiteral("connect"), db_->setting(), QStringLiteral("carol")});
    QVERIFY(carol.waitReady());
    QVERIFY(census());
    QCOMPARE(user_->lastText(), QStringLiteral("The following people have the application open: \nalice / carol"));

    // crash ends the probe process without its normal exit path.
    carol.crash();
    if (testsupport::engineUnderTest() == data::Engine::SQLite) {
        // On SQLite the census answers false right after the crash, and the users folder then
        // holds a single .user file, the live program's.
        QVERIFY(!census());
        const QDir folder(ktuUsersFolder(db_->setting()));
        QCOMPARE(folder.entryList({QStringLiteral("*.user")}, QDir::Files).size(), 1);  // alice's
    } else {
        // On PostgreSQL the dead session is dropped only once the server notices it, so the wait
        // allows two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!census({}, false), 120000);
    }
}

void TestCensus::runsAfterOwnConnectionIsClosed()
{
    // At exit: the program closes its connection, then asks.
    TdmxMain *alice = program("alice");
    program("bob");
    // AdsConnection1 still returns the Db after disconnect, and the census accepts that closed
    // connection to find its database.
    alice->disconnect();
    QVERIFY(!alice->connected());
    // The closed program is not counted and one other operator is left: false.
    QTRY_VERIFY_WITH_TIMEOUT(!ktuAreOtherUsersInDatabase(*alice->AdsConnection1(), {}, false), 60000);
    program("carol");
    // A third program joins: two names besides the closed one, so true.
    QVERIFY(ktuAreOtherUsersInDatabase(*alice->AdsConnection1(), {}, false));
}

void TestCensus::cannotAskAnswersTrue_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message");
    // "@dir" is replaced by a temporary folder and "@db" is built in the test; port 1 with a
    // three-second timeout fails quickly.
    QTest::newRow("server unreachable") << "postgresql://postgres@127.0.0.1:1/velmora?connect_timeout=3"
                                        << "Could not connect to server.";
    QTest::newRow("database file missing") << "@dir/none.sqlite" << "Could not connect to server.";
    QTest::newRow("users folder unreadable") << "@db" << "Could not determine how many users have the table open.";
}

void TestCensus::cannotAskAnswersTrue()
{
    QFETCH(QString, setting);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (setting == QLatin1String("@db")) {
        // The folder's place is taken by a file.
        setting = dir.filePath(QStringLiteral("velmora.sqlite"));
        // The Db returned is a temporary, so the database file is created and closed again before
        // the census runs.
        data::Db::open(setting, {}, data::Db::OpenMode::Create);
        QFile blocker(ktuUsersFolder(setting));
        // Opening for writing creates the blocking file; it stays open until the test returns.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        setting.replace(QLatin1String("@dir"), dir.path());
    }
    // When the census cannot be taken the answer is true; with show false nothing is displayed.
    QVERIFY(ktuAreOtherUsersInDatabase(setting, {}, false));
    QVERIFY(user_->shown().isEmpty());
    // With show true exactly one warning appears, carrying the row's message, with the warning
    // icon and an OK button.
    QVERIFY(ktuAreOtherUsersInDatabase(setting, {}, true));
    QCOMPARE(user_->texts(), QStringList{message});
    QCOMPARE(user_->shown().first().icon, ui::Seam::Icon::Warning);
    QCOMPARE(user_->shown().first().buttons, int(ui::Seam::Button::Ok));
}

VELMORA_DB_TEST_MAIN(TestCensus)
#include "tst_census.moc"
