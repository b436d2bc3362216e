// Change notices on both engines, with real second connections and a second
// process: what another desk commits is read before code reads it and at once
// on screen; nothing committed, nothing noticed; an edit is never refreshed
// under the operator; a refused post reads the row again and can be retried.
#include "platform/data/ChangeNotices.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/PrivateCluster.h"
#include "tests/support/TestDb.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

using namespace data;

namespace {

constexpr int kWait = 60000;

// Another program on the database (sql_probe), one statement per line.
class Probe {
public:
    explicit Probe(const QString &setting)
    {
        p_.start(QStringLiteral(SQL_PROBE), {setting});
        ok_ = p_.waitForStarted(kWait) && readLine() == "ready";
    }
    ~Probe()
    {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(kWait)) p_.kill();
    }
    bool ready() const { return ok_; }
    QByteArray run(const QByteArray &statement)
    {
        p_.write(statement + '\n');
        return readLine();
    }

private:
    QProcess p_;
    bool ok_ = false;
    QByteArray readLine()
    {
        while (!p_.canReadLine())
            if (!p_.waitForReadyRead(kWait)) return {};
        return p_.readLine().trimmed();
    }
};

// A window showing a dataset: a grid and the name in a bound editor.
struct OnScreen {
    explicit OnScreen(Dataset &ds) : src(&ds), grid(new DbGrid(&window)), nameEdit(new QLineEdit(&window)), binder(&src)
    {
        grid->setDataSource(&src);
        binder.bind(nameEdit, QStringLiteral("name"));
        window.show();
    }
    DataSource src;
    QWidget window;
    DbGrid *grid;
    QLineEdit *nameEdit;
    FieldBinder binder;
};

}  // namespace

class TestChangeNotices : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<Db> other;  // another desk
    std::unique_ptr<ui::ScriptedSeam> seam;

    Db &db() { return t->db(); }

    // The tables the tests read, with their rows and the change notices' triggers.
    static void fill(Db &on)
    {
        applySchemaScript(on, QStringLiteral(
            "CREATE TABLE cust (code VARCHAR(12) PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));"
            "CREATE TABLE item (id @AUTOKEY@, code VARCHAR(12), note VARCHAR(20));"
            "INSERT INTO cust (code, name, city) VALUES ('A1', 'Alder', 'Salem');"
            "INSERT INTO cust (code, name, city) VALUES ('B2', 'Birch', 'Bend');"
            "INSERT INTO cust (code, name, city) VALUES ('C3', 'Cedar', 'Eugene');"
            "INSERT INTO item (code, note) VALUES ('A1', 'first')"));
        on.refreshCatalogue();
        QCOMPARE(installChangeNotices(on), 2);
    }

    std::unique_ptr<QueryDataset> custQuery(Db *on = nullptr)
    {
        auto q = std::make_unique<QueryDataset>(on ? on : &db(), QStringLiteral("Query_Cust"));
        q->setSql(QStringLiteral("SELECT * FROM cust ORDER BY code"));
        q->setRequestLive(true);
        q->open();
        return q;
    }

    std::unique_ptr<TableDataset> itemTable()
    {
        auto items = std::make_unique<TableDataset>(&db(), QStringLiteral("tblItem"), QStringLiteral("item"));
        items->setIndexFieldNames(QStringLiteral("id"));
        items->open();
        return items;
    }

    static QString text(Dataset &ds, const char *field) { return ds.fieldByName(QString::fromLatin1(field)).asString(); }

    // Waits until a change another connection made to a table is known here.
    // The stamps are read together, so changes committed before it are known too.
    static bool noticed(Dataset &ds)
    {
        QElapsedTimer waited;
        waited.start();
        while (!ds.stale()) {
            if (waited.elapsed() > kWait) return false;
            QTest::qWait(10);
        }
        return true;
    }

private slots:
    void init()
    {
        t = std::make_unique<testsupport::TestDb>(false);
        fill(db());
        if (QTest::currentTestFailed()) return;
        other = t->openAnother();
        seam = std::make_unique<ui::ScriptedSeam>();
    }
    void cleanup()
    {
        seam.reset();
        other.reset();
        t.reset();
    }

    // Whatever code reads first after another desk committed sees the change,
    // on the row it stood on.
    void readsAfterAnotherDeskCommitted_data()
    {
        QTest::addColumn<QString>("read");
        QTest::newRow("locate") << "locate";
        QTest::newRow("lookup") << "lookup";
        QTest::newRow("first") << "first";
        QTest::newRow("next") << "next";
        QTest::newRow("filter") << "filter";
        QTest::newRow("refreshIfStale") << "refreshIfStale";
    }
    void readsAfterAnotherDeskCommitted()
    {
        QFETCH(QString, read);
        auto q = custQuery();
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
        const Bookmark onB2 = q->bookmark();
        QVERIFY(!q->stale());
        {
            Transaction tx(*other);  // one commit: the notice waited for is the last
            other->exec(QStringLiteral("UPDATE cust SET name = 'Birch Hill' WHERE code = 'B2'"));
            other->exec(QStringLiteral("INSERT INTO cust (code, name, city) VALUES ('A0', 'Aspen', 'Bend')"));
            tx.commit();
        }
        QVERIFY(noticed(*q));

        if (read == QLatin1String("locate")) {
            QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("A0")));
            QCOMPARE(text(*q, "name"), QStringLiteral("Aspen"));
        } else if (read == QLatin1String("lookup")) {
            QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("B2")}, QStringLiteral("name")).toString(),
                     QStringLiteral("Birch Hill"));
        } else if (read == QLatin1String("first")) {
            q->first();
            QCOMPARE(text(*q, "code"), QStringLiteral("A0"));
        } else if (read == QLatin1String("next")) {
            q->next();  // from B2, which is still the current row
            QCOMPARE(text(*q, "code"), QStringLiteral("C3"));
            q->prior();
            QCOMPARE(text(*q, "name"), QStringLiteral("Birch Hill"));
        } else if (read == QLatin1String("filter")) {
            q->setFilter([](Dataset &d) { return d.fieldByName(QStringLiteral("city")).asString() == "Bend"; });
            q->setFiltered(true);
            QCOMPARE(q->recordCount(), 2);
        } else {
            QVERIFY(q->refreshIfStale());
            QCOMPARE(text(*q, "code"), QStringLiteral("B2"));  // the current row is kept by its key
            QCOMPARE(text(*q, "name"), QStringLiteral("Birch Hill"));
            QVERIFY(!q->refreshIfStale());
        }
        QVERIFY(!q->stale());
        QVERIFY(q->bookmarkValid(onB2));
        q->gotoBookmark(onB2);
        QCOMPARE(text(*q, "name"), QStringLiteral("Birch Hill"));
        QCOMPARE(q->recordCount(), q->filtered() ? 2 : 4);
    }

    // A refresh knows rows by their key: bookmarks of rows still there keep
    // working, a deleted row's does not, and a vanished current row leaves
    // the cursor at its place.
    void refreshKnowsRowsByKey()
    {
        auto q = custQuery();
        q->first();
        const Bookmark onA1 = q->bookmark();
        q->next();
        const Bookmark onB2 = q->bookmark();
        q->next();
        const Bookmark onC3 = q->bookmark();
        other->exec(QStringLiteral("DELETE FROM cust WHERE code = 'C3'"));
        other->exec(QStringLiteral("INSERT INTO cust (code, name) VALUES ('A0', 'Aspen')"));
        QVERIFY(noticed(*q));
        q->refresh();
        QVERIFY(q->bookmarkValid(onA1));
        QVERIFY(q->bookmarkValid(onB2));
        QVERIFY(!q->bookmarkValid(onC3));
        QCOMPARE(q->recNo(), 3);
        QCOMPARE(text(*q, "code"), QStringLiteral("B2"));
        q->gotoBookmark(onA1);
        QCOMPARE(text(*q, "name"), QStringLiteral("Alder"));
    }

    // Changes made on this connection, by a statement or by another dataset,
    // are known at once; a dataset's own post leaves it current.
    void changesOfThisProgram()
    {
        auto q = custQuery();
        auto mine = custQuery();
        auto items = itemTable();
        db().exec(QStringLiteral("UPDATE cust SET city = 'Albany' WHERE code = 'A1'"));
        QVERIFY(q->stale());
        QVERIFY(mine->stale());
        QVERIFY(!items->stale());
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("A1")));
        QCOMPARE(text(*q, "city"), QStringLiteral("Albany"));
        QVERIFY(mine->refreshIfStale());

        mine->locate(QStringLiteral("code"), QStringLiteral("C3"));
        mine->edit();
        mine->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("Cedar Mill"));
        mine->post();
        mine->append();
        mine->fieldByName(QStringLiteral("code")).setAsString(QStringLiteral("D4"));
        mine->post();
        QVERIFY(!mine->stale());
        QVERIFY(q->stale());
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("C3")}, QStringLiteral("name")).toString(),
                 QStringLiteral("Cedar Mill"));
        QCOMPARE(q->recordCount(), 4);
        // A statement that changes no row changes nothing.
        db().exec(QStringLiteral("UPDATE cust SET city = 'x' WHERE code = 'none'"));
        QVERIFY(!q->stale());
    }

    // Within a PollOnce scope the first read asks the database and the
    // others do not: what another desk commits meanwhile is read after the
    // scope (nested scopes included). Changes of this program are known at once.
    void onePollServesAUnitOfWork()
    {
        auto q = custQuery();
        auto items = itemTable();
        {
            ChangeNotices::PollOnce once(db());
            QVERIFY(!q->stale());
            other->exec(QStringLiteral("UPDATE cust SET city = 'Bandon' WHERE code = 'B2'"));
            QVERIFY(!q->stale());
            QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
            QCOMPARE(text(*q, "city"), QStringLiteral("Bend"));
            {
                ChangeNotices::PollOnce nested(db());
                QVERIFY(!q->stale());
            }
            QVERIFY(!q->stale());
            db().exec(QStringLiteral("UPDATE item SET note = 'second' WHERE code = 'A1'"));
            QVERIFY(items->stale());
        }
        QVERIFY(noticed(*q));
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
        QCOMPARE(text(*q, "city"), QStringLiteral("Bandon"));
        QCOMPARE(items->lookup({QStringLiteral("code")}, {QStringLiteral("A1")}, QStringLiteral("note")).toString(),
                 QStringLiteral("second"));
    }

    // A table this program changed (on SQLite that disarms its stamp) still
    // shows what another desk changes next.
    void anotherDeskAfterThisProgramsChange()
    {
        auto q = custQuery();
        db().exec(QStringLiteral("UPDATE cust SET city = 'Albany' WHERE code = 'A1'"));
        QVERIFY(q->refreshIfStale());
        other->exec(QStringLiteral("UPDATE cust SET city = 'Bandon' WHERE code = 'B2'"));
        QVERIFY(noticed(*q));
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
        QCOMPARE(text(*q, "city"), QStringLiteral("Bandon"));
        other->exec(QStringLiteral("UPDATE cust SET city = 'Coos Bay' WHERE code = 'C3'"));
        QVERIFY(noticed(*q));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("C3")}, QStringLiteral("city")).toString(),
                 QStringLiteral("Coos Bay"));
    }

    // While another desk changes a table again and again, a desk told of it
    // sees each next change after reading the rows again (on SQLite the table
    // stays disarmed meanwhile: the next change writes no stamp). Once no
    // other desk commits, the table is armed again: that is no change here,
    // and the next change of another desk still shows.
    void everyChangeOfABusyTableShows()
    {
        auto q = custQuery();
        auto items = itemTable();
        const QStringList cities = {QStringLiteral("Bandon"), QStringLiteral("Coos Bay"), QStringLiteral("Depoe Bay")};
        for (const QString &city : cities) {
            other->exec(QStringLiteral("UPDATE cust SET city = :c WHERE code = 'B2'"), {{QStringLiteral("c"), city}});
            QVERIFY(noticed(*q));
            QVERIFY(q->refreshIfStale());
            QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
            QCOMPARE(text(*q, "city"), city);
        }
        if (!db().isPostgres()) {
            const QString armed = QStringLiteral("SELECT Armed FROM ChangeStamp WHERE TableName = 'cust'");
            QTRY_COMPARE_WITH_TIMEOUT(other->scalar(armed).toInt(), 1, kWait);
        }
        QVERIFY(!q->stale());
        QVERIFY(!items->stale());
        other->exec(QStringLiteral("UPDATE cust SET city = 'Florence' WHERE code = 'C3'"));
        QVERIFY(noticed(*q));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("C3")}, QStringLiteral("city")).toString(),
                 QStringLiteral("Florence"));
        QVERIFY(!items->stale());
    }

    // A transaction another program rolls back sends nothing; its commit does.
    void rolledBackTransactionIsNoChange()
    {
        auto q = custQuery();
        auto items = itemTable();
        Probe desk(t->dataSetting());
        QVERIFY(desk.ready());
        QCOMPARE(desk.run("BEGIN"), QByteArray("ok"));
        QCOMPARE(desk.run("UPDATE cust SET name = 'Never' WHERE code = 'A1'"), QByteArray("ok"));
        QCOMPARE(desk.run("INSERT INTO cust (code, name) VALUES ('Z9', 'Never')"), QByteArray("ok"));
        QCOMPARE(desk.run("ROLLBACK"), QByteArray("ok"));
        // A committed change to another table comes after anything the rollback could have sent.
        QCOMPARE(desk.run("UPDATE item SET note = 'second' WHERE code = 'A1'"), QByteArray("ok"));
        QVERIFY(noticed(*items));
        QVERIFY(!q->stale());
        QVERIFY(!q->locate(QStringLiteral("code"), QStringLiteral("Z9")));

        QCOMPARE(desk.run("BEGIN"), QByteArray("ok"));
        QCOMPARE(desk.run("UPDATE cust SET name = 'Committed' WHERE code = 'A1'"), QByteArray("ok"));
        QCOMPARE(desk.run("COMMIT"), QByteArray("ok"));
        QVERIFY(noticed(*q));
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("A1")));
        QCOMPARE(text(*q, "name"), QStringLiteral("Committed"));
    }

    // A change made after the first change of the same transaction was
    // rolled back to a savepoint still shows; so does emptying a table.
    void changeAfterASavepointRolledBackAndTruncate()
    {
        auto q = custQuery();
        auto items = itemTable();
        Probe desk(t->dataSetting());
        QVERIFY(desk.ready());
        for (const char *statement : {"BEGIN", "SAVEPOINT first", "UPDATE cust SET name = 'Never' WHERE code = 'A1'",
                                      "ROLLBACK TO SAVEPOINT first", "UPDATE cust SET name = 'Kept' WHERE code = 'B2'",
                                      "COMMIT"})
            QCOMPARE(desk.run(statement), QByteArray("ok"));
        QVERIFY(noticed(*q));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("B2")}, QStringLiteral("name")).toString(),
                 QStringLiteral("Kept"));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("A1")}, QStringLiteral("name")).toString(),
                 QStringLiteral("Alder"));
        QCOMPARE(desk.run(db().isPostgres() ? "TRUNCATE item" : "DELETE FROM item"), QByteArray("ok"));
        QVERIFY(noticed(*items));
        items->first();
        QVERIFY(items->eof());
    }

    // In edit state the dataset keeps what the operator sees, also on screen;
    // the notice takes effect once the edit is cancelled or posted.
    void editIsNeverRefreshedUnderTheOperator()
    {
        auto q = custQuery();
        DataSource src(q.get());
        QWidget window;
        auto *nameEdit = new QLineEdit(&window);
        auto *cityEdit = new QLineEdit(&window);
        auto *grid = new DbGrid(&window);
        grid->setDataSource(&src);
        FieldBinder binder(&src);
        binder.bind(nameEdit, QStringLiteral("name"));
        binder.bind(cityEdit, QStringLiteral("city"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(nameEdit->text(), QStringLiteral("Alder"));

        QTest::keyClicks(nameEdit, QStringLiteral(" Creek"));
        QCOMPARE(q->state(), DsState::Edit);
        QSignalSpy notices(&src, &DataSource::outdated);
        other->exec(QStringLiteral("UPDATE cust SET city = 'Corvallis' WHERE code = 'A1'"));
        other->exec(QStringLiteral("INSERT INTO cust (code, name) VALUES ('D4', 'Douglas')"));
        QVERIFY(noticed(*q));
        QCoreApplication::processEvents();  // whatever a notice set off has run
        QVERIFY(!q->refreshIfStale());
        QCOMPARE(q->state(), DsState::Edit);
        QCOMPARE(nameEdit->text(), QStringLiteral("Alder Creek"));
        QCOMPARE(cityEdit->text(), QStringLiteral("Salem"));
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(notices.count(), 0);

        q->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, kWait);
        QCOMPARE(cityEdit->text(), QStringLiteral("Corvallis"));
        QCOMPARE(nameEdit->text(), QStringLiteral("Alder"));
    }

    // On screen the rows follow at once; a hidden grid's dataset waits until
    // the grid is shown.
    void controlsOnScreenShowChangesAtOnce()
    {
        auto q = custQuery();
        OnScreen shown(*q);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        DataSource &src = shown.src;
        QWidget &window = shown.window;
        DbGrid *grid = shown.grid;
        QLineEdit *nameEdit = shown.nameEdit;

        other->exec(QStringLiteral("UPDATE cust SET name = 'Alder Grove' WHERE code = 'A1'"));
        QTRY_COMPARE_WITH_TIMEOUT(nameEdit->text(), QStringLiteral("Alder Grove"), kWait);
        other->exec(QStringLiteral("INSERT INTO cust (code, name) VALUES ('D4', 'Douglas')"));
        QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, kWait);
        QCOMPARE(text(*q, "code"), QStringLiteral("A1"));

        window.hide();
        QSignalSpy notices(&src, &DataSource::outdated);
        other->exec(QStringLiteral("DELETE FROM cust WHERE code = 'D4'"));
        QTRY_VERIFY_WITH_TIMEOUT(notices.count() > 0, kWait);
        QCoreApplication::processEvents();
        QCOMPARE(q->recordCount(), 4);
        window.show();
        QCOMPARE(q->recordCount(), 3);
    }

    // A burst of another desk's commits, each taken in apart (as a desk takes
    // them in while the other desk posts, the event loop not between them),
    // reaches the controls on screen once, after the burst, and they show its
    // last change. A commit of several statements on one table counts once.
    void burstIsShownOnceWithItsLastChange()
    {
        auto q = custQuery();
        OnScreen shown(*q);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        other->exec(QStringLiteral("UPDATE cust SET name = 'Alder 0' WHERE code = 'A1'"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.nameEdit->text(), QStringLiteral("Alder 0"), kWait);
        ChangeNotices *notices = db().notices();
        QVERIFY(notices);
        const auto takenIn = [&](quint64 before) {
            QElapsedTimer waited;
            waited.start();
            while (notices->generation(QStringLiteral("cust")) == before) {
                if (waited.elapsed() > kWait) return false;
                QThread::msleep(1);
                notices->poll();
            }
            return true;
        };

        QSignalSpy outdated(&shown.src, &DataSource::outdated);
        constexpr int kCommits = 20;
        for (int i = 1; i <= kCommits; ++i) {
            const quint64 before = notices->generation(QStringLiteral("cust"));
            other->exec(QStringLiteral("UPDATE cust SET name = :name WHERE code = 'A1'"),
                        {{QStringLiteral("name"), QStringLiteral("Alder %1").arg(i)}});
            QVERIFY2(takenIn(before), qPrintable(QStringLiteral("commit %1").arg(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown.nameEdit->text(), QStringLiteral("Alder %1").arg(kCommits), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(outdated.count(), 1, kWait);
        QCOMPARE(text(*q, "name"), QStringLiteral("Alder %1").arg(kCommits));

        // Three statements on cust in one transaction, then one on item: cust counts once.
        const quint64 custBefore = notices->generation(QStringLiteral("cust"));
        const quint64 itemBefore = notices->generation(QStringLiteral("item"));
        {
            Transaction tx(*other);
            for (const char *name : {"Alder A", "Alder B", "Alder C"})
                other->exec(QStringLiteral("UPDATE cust SET name = :name WHERE code = 'A1'"),
                            {{QStringLiteral("name"), QString::fromLatin1(name)}});
            tx.commit();
        }
        other->exec(QStringLiteral("UPDATE item SET note = 'second'"));
        QElapsedTimer waited;
        waited.start();
        while (notices->generation(QStringLiteral("item")) == itemBefore) {
            QVERIFY(waited.elapsed() < kWait);
            QThread::msleep(1);
            notices->poll();
        }
        QCOMPARE(notices->generation(QStringLiteral("cust")), custBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.nameEdit->text(), QStringLiteral("Alder C"), kWait);
    }

    // A post refused because another desk changed the row: the row is read
    // again, the operator's typing stays, the message says so, and saving
    // again succeeds over what is stored now.
    void refusedPostIsReadAgainAndRetried()
    {
        auto q = custQuery();
        DataSource src(q.get());
        QWidget window;
        auto *nameEdit = new QLineEdit(&window);
        auto *cityEdit = new QLineEdit(&window);
        FieldBinder binder(&src);
        binder.bind(nameEdit, QStringLiteral("name"));
        binder.bind(cityEdit, QStringLiteral("city"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("B2")));
        nameEdit->setFocus();
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, QStringLiteral("Birch Mine"));
        other->exec(QStringLiteral("UPDATE cust SET name = 'Birch Theirs', city = 'Redmond' WHERE code = 'B2'"));
        try {
            q->post();
            QFAIL("a change made meanwhile was overwritten");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Changed);
            QCOMPARE(e.message(), QStringLiteral("The record was changed by another user and has been read again: make the "
                                                 "change again."));
        }
        QCOMPARE(q->state(), DsState::Edit);
        QCOMPARE(nameEdit->text(), QStringLiteral("Birch Mine"));
        QCOMPARE(cityEdit->text(), QStringLiteral("Redmond"));
        QCOMPARE(other->scalar(QStringLiteral("SELECT name FROM cust WHERE code = 'B2'")).toString(),
                 QStringLiteral("Birch Theirs"));

        q->post();
        QCOMPARE(q->state(), DsState::Browse);
        QCOMPARE(other->scalar(QStringLiteral("SELECT name FROM cust WHERE code = 'B2'")).toString(),
                 QStringLiteral("Birch Mine"));
        QCOMPARE(other->scalar(QStringLiteral("SELECT city FROM cust WHERE code = 'B2'")).toString(),
                 QStringLiteral("Redmond"));

        // Cancelling after a refusal shows what is stored.
        q->edit();
        q->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("Birch Again"));
        other->exec(QStringLiteral("UPDATE cust SET name = 'Birch Stored' WHERE code = 'B2'"));
        QVERIFY_THROWS_EXCEPTION(DbError, q->post());
        q->cancel();
        QCOMPARE(nameEdit->text(), QStringLiteral("Birch Stored"));

        // A row deleted meanwhile cannot be saved; the message says so.
        q->edit();
        q->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("Gone"));
        other->exec(QStringLiteral("DELETE FROM cust WHERE code = 'B2'"));
        try {
            q->post();
            QFAIL("a deleted row was posted");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("The record was deleted by another user. Your changes cannot be "
                                                 "saved; cancel them."));
        }
        q->cancel();
        QVERIFY(noticed(*q));
        QVERIFY(!q->locate(QStringLiteral("code"), QStringLiteral("B2")));
    }

    // PostgreSQL: this program's own commits (a statement, a transaction of
    // several, a dataset's post; a rolled-back one) are known when made and
    // are no change from elsewhere when the stamps are next read: read after
    // another desk's change to another table, the datasets of the table stay
    // current.
    void ownCommitsAreNoChangeFromElsewhere()
    {
        if (!db().isPostgres())
            QSKIP("PostgreSQL: on SQLite a table this program changed counts as changed until it is armed again");
        auto q = custQuery();
        auto mine = custQuery();
        auto items = itemTable();
        db().exec(QStringLiteral("UPDATE cust SET city = 'Albany' WHERE code = 'A1'"));
        {
            Transaction tx(db());
            db().exec(QStringLiteral("UPDATE cust SET city = 'Astoria' WHERE code = 'B2'"));
            db().exec(QStringLiteral("INSERT INTO cust (code, name) VALUES ('D4', 'Douglas')"));
            tx.commit();
        }
        {
            Transaction tx(db());
            db().exec(QStringLiteral("UPDATE cust SET city = 'Never' WHERE code = 'C3'"));
        }
        QVERIFY(mine->locate(QStringLiteral("code"), QStringLiteral("C3")));
        mine->edit();
        mine->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("Cedar Mill"));
        mine->post();
        QVERIFY(q->refreshIfStale());
        QVERIFY(!mine->stale());
        other->exec(QStringLiteral("UPDATE item SET note = 'second' WHERE code = 'A1'"));
        QVERIFY(noticed(*items));
        QVERIFY(!q->stale());
        QVERIFY(!mine->stale());
        QCOMPARE(q->recordCount(), 4);
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("C3")}, QStringLiteral("city")).toString(),
                 QStringLiteral("Eugene"));
        // Another desk's change after them shows.
        other->exec(QStringLiteral("UPDATE cust SET city = 'Bandon' WHERE code = 'B2'"));
        QVERIFY(noticed(*q));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("B2")}, QStringLiteral("city")).toString(),
                 QStringLiteral("Bandon"));
    }

    // PostgreSQL: a stamp raised by a commit that has not ended yet (its
    // shared lock on the stamp still held; here another session holds it)
    // counts only once the lock is gone, so that the read it sets off finds
    // the rows committed.
    void stampOfACommitStillEndingCountsAfterIt()
    {
        if (!db().isPostgres()) QSKIP("PostgreSQL: SQLite has one writer, and its stamp is written in its commit");
        auto q = custQuery();
        auto items = itemTable();
        Probe ending(t->dataSetting());
        QVERIFY(ending.ready());
        const QString oid = other->scalar(QStringLiteral("SELECT CAST(to_regclass(:s) AS oid)"),
                                          {{QStringLiteral("s"), ChangeNotices::pgStampName(QStringLiteral("cust"))}})
                                .toString();
        QVERIFY(!oid.isEmpty());
        QCOMPARE(ending.run("BEGIN"), QByteArray("ok"));
        QCOMPARE(ending.run(QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1, CAST(%2 AS oid)::int)")
                                .arg(ChangeNotices::kPgStampLock)
                                .arg(oid)
                                .toUtf8()),
                 QByteArray("ok"));
        other->exec(QStringLiteral("UPDATE cust SET city = 'Bandon' WHERE code = 'B2'"));
        other->exec(QStringLiteral("UPDATE item SET note = 'second' WHERE code = 'A1'"));
        QVERIFY(noticed(*items));  // the stamps were read after both commits
        QVERIFY(!q->stale());
        QCOMPARE(ending.run("COMMIT"), QByteArray("ok"));
        QVERIFY(noticed(*q));
        QCOMPARE(q->lookup({QStringLiteral("code")}, {QStringLiteral("B2")}, QStringLiteral("city")).toString(),
                 QStringLiteral("Bandon"));
    }

    // PostgreSQL: after the server ended the program's connection (as a
    // restart does; here pg_terminate_backend from another desk), the poll of
    // controls on screen makes it again, and they show what other desks save
    // with no read of the program's own to pick it up: a change made while it
    // was away (every table counts as changed once when it is back), and
    // later ones.
    void lostConnectionsAreMadeAgain()
    {
        if (!db().isPostgres()) QSKIP("PostgreSQL: an SQLite file has no connection to lose");
        auto q = custQuery();
        OnScreen shown(*q);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        DbGrid *grid = shown.grid;
        QLineEdit *nameEdit = shown.nameEdit;
        QCOMPARE(nameEdit->text(), QStringLiteral("Alder"));

        for (int round = 1; round <= 2; ++round) {
            const Params main{{QStringLiteral("m"), db().scalar(QStringLiteral("SELECT pg_backend_pid()"))}};
            other->exec(QStringLiteral("SELECT pg_terminate_backend(:m)"), main);
            QTRY_VERIFY_WITH_TIMEOUT(
                !other->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :m"), main).isValid(), kWait);
            const QString away = QStringLiteral("Away %1").arg(round);
            other->exec(QStringLiteral("UPDATE cust SET name = :n WHERE code = 'A1'"), {{QStringLiteral("n"), away}});
            QTRY_COMPARE_WITH_TIMEOUT(nameEdit->text(), away, kWait);
            const QString later = QStringLiteral("Later %1").arg(round);
            other->exec(QStringLiteral("UPDATE cust SET name = :n WHERE code = 'A1'"), {{QStringLiteral("n"), later}});
            QTRY_COMPARE_WITH_TIMEOUT(nameEdit->text(), later, kWait);
            other->exec(QStringLiteral("INSERT INTO cust (code, name) VALUES (:c, 'New')"),
                        {{QStringLiteral("c"), QStringLiteral("N%1").arg(round)}});
            QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 3 + round, kWait);
        }
    }

    // PostgreSQL: the same through a real restart of a server of the test's own
    // (pg_ctl restart -m fast ends every connection): what another desk saves
    // once it is back shows on screen with no read of the program's own.
    void restartedServerIsFollowed()
    {
        if (!db().isPostgres()) QSKIP("PostgreSQL: an SQLite file has no server to restart");
        testsupport::PrivateCluster cluster;
        QVERIFY2(cluster.started(), qPrintable(cluster.error()));
        testsupport::TestDb own(false, QStringLiteral("tester"), false, cluster.uri());
        fill(own.db());
        if (QTest::currentTestFailed()) return;
        auto desk = own.openAnother();
        auto q = custQuery(&own.db());
        OnScreen shown(*q);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QCOMPARE(shown.nameEdit->text(), QStringLiteral("Alder"));

        QVERIFY2(cluster.restart(), qPrintable(cluster.error()));
        desk = own.openAnother();
        desk->exec(QStringLiteral("UPDATE cust SET name = 'Restarted' WHERE code = 'A1'"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.nameEdit->text(), QStringLiteral("Restarted"), 30000);
        desk->exec(QStringLiteral("UPDATE cust SET name = 'Later' WHERE code = 'A1'"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.nameEdit->text(), QStringLiteral("Later"), 30000);
        desk->exec(QStringLiteral("INSERT INTO cust (code, name) VALUES ('N1', 'New')"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.grid->model()->rowCount(), 4, 30000);
    }

    // Switched off, a connection learns nothing (the measurements' baseline).
    void noticesSwitchedOff()
    {
        db().setChangeNotices(false);
        auto q = custQuery();
        db().exec(QStringLiteral("UPDATE cust SET name = 'Quiet' WHERE code = 'A1'"));
        other->exec(QStringLiteral("UPDATE cust SET name = 'Quiet' WHERE code = 'B2'"));
        QVERIFY(!q->stale());
        QVERIFY(!db().notices());
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("A1")));
        QCOMPARE(text(*q, "name"), QStringLiteral("Alder"));
    }
};

VELMORA_DB_TEST_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
