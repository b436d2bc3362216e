// Datasets against both engines: states and events, edit errors, posting, master-detail,
// locate, bookmarks, filters, optimistic edits, money, widths and dates.
#include "platform/data/DataSource.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"
#include "tests/support/TestDb.h"

#include <QElapsedTimer>
#include <QLocale>


using namespace data;

// Each test slot gets a new database from init() and loses it in cleanup(), so no test sees rows
// that another test changed. The slots drive datasets only through their public calls, then read
// the stored rows back with plain SQL to check what was really written.
class TestDataset : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;

    // The tests depend on these rows as listed: the order by code, the lowercase "birch", two rows
    // in Salem, and items only for A1 and B2. Changing the seed data means changing the expected
    // counts and texts throughout.
    void createTables(Db &db)
    {
        // The item key's type is written as a placeholder that applySchemaScript is given to
        // resolve, instead of one engine's own key syntax.
        data::applySchemaScript(db, QStringLiteral(
            "CREATE TABLE cust (code VARCHAR(12) PRIMARY KEY, name VARCHAR(10), city VARCHAR(20), since DATE, "
            "balance MONEY4, active BOOLEAN, notes TEXT);"
            "CREATE TABLE item (id @AUTOKEY@, code VARCHAR(12), amount MONEY4, taken TIMESTAMP);"));
        // Read after the tables exist, so that datasets opened later take their types and widths
        // from these columns; for example, name reports a size of 10.
        db.refreshCatalogue();
        // Four customers, each with a balance of raw 12345 (shown as "1.23") and active set to
        // true. "birch" is lowercase for the case-sensitive locate cases, and A1 and D4 are the
        // two Salem rows the filter test expects.
        const QStringList rows = {"A1|Alder|Salem", "B2|birch|Bend", "C3|Cedar|Eugene", "D4|Douglas|Salem"};
        for (const QString &r : rows) {
            const QStringList p = r.split(QLatin1Char('|'));
            db.exec(QStringLiteral("INSERT INTO cust (code, name, city, balance, active) VALUES (:c, :n, :t, :b, :a)"),
                    {{"c", p[0]}, {"n", p[1]}, {"t", p[2]}, {"b", QVariant::fromValue(Money::fromRaw(12345))}, {"a", true}});
        }
        // The items go in turns A1, B2, A1, B2, A1, B2 with amounts 1, 1, 2, 2, 3, 3 units. Each
        // of those two customers has three items summing to 6.00; C3 and D4 have none.
        for (int i = 0; i < 3; ++i)
            for (const char *c : {"A1", "B2"})
                db.exec(QStringLiteral("INSERT INTO item (code, amount) VALUES (:c, :a)"),
                        {{"c", QString::fromLatin1(c)}, {"a", QVariant::fromValue(Money::fromUnits(i + 1))}});
    }

    // A live query, so edits and posts are allowed. Ordering by code makes the first row A1 and
    // makes next() step A1, B2, C3, D4, which the tests count on.
    std::unique_ptr<QueryDataset> custQuery(Db &db)
    {
        auto q = std::make_unique<QueryDataset>(&db, QStringLiteral("Query_Cust"));
        q->setSql(QStringLiteral("SELECT * FROM cust ORDER BY code"));
        q->setRequestLive(true);
        return q;
    }

private slots:
    void init()
    {
        // A new test database per slot, so edits, deletes and dropped tables in one test never
        // leak into the next.
        t = std::make_unique<testsupport::TestDb>(false);
        createTables(t->db());
    }
    void cleanup() { t.reset(); }

    void eventOrderThroughEditInsertPostCancelDelete()
    {
        auto q = custQuery(t->db());
        QStringList log;
        // The returned handler captures log by reference and name as a pointer to a string
        // literal. Both outlive the dataset's use of the handler within this test.
        auto rec = [&](const char *name) { return [&log, name](Dataset &) { log << QString::fromLatin1(name); }; };
        q->beforeOpen = rec("beforeOpen");
        q->afterOpen = rec("afterOpen");
        q->beforeEdit = rec("beforeEdit");
        q->afterEdit = rec("afterEdit");
        q->beforeInsert = rec("beforeInsert");
        q->onNewRecord = rec("onNewRecord");
        q->afterInsert = rec("afterInsert");
        q->beforePost = rec("beforePost");
        q->afterPost = rec("afterPost");
        q->beforeCancel = rec("beforeCancel");
        q->afterCancel = rec("afterCancel");
        q->beforeDelete = rec("beforeDelete");
        q->afterDelete = rec("afterDelete");
        q->beforeScroll = rec("beforeScroll");
        q->afterScroll = rec("afterScroll");

        q->open();
        QCOMPARE(q->state(), DsState::Browse);
        // Opening fires afterScroll once, after afterOpen, as the cursor lands on the first row;
        // no beforeScroll comes first.
        QCOMPARE(log, QStringList({"beforeOpen", "afterOpen", "afterScroll"}));
        log.clear();

        q->edit();
        QCOMPARE(q->state(), DsState::Edit);
        q->fieldByName("name").setAsString("Aspen");
        q->post();
        QCOMPARE(q->state(), DsState::Browse);
        // Editing and posting on the same row never moves the cursor, so no scroll events appear
        // here.
        QCOMPARE(log, QStringList({"beforeEdit", "afterEdit", "beforePost", "afterPost"}));
        QCOMPARE(t->db().scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Aspen"));
        log.clear();

        q->edit();
        q->fieldByName("name").setAsString("Nope");
        q->cancel();
        // Cancel brings back the value posted before ("Aspen"), not the text typed during the
        // cancelled edit.
        QCOMPARE(q->fieldByName("name").asString(), QString("Aspen"));
        QCOMPARE(log, QStringList({"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
        log.clear();

        q->append();
        QCOMPARE(q->state(), DsState::Insert);
        q->fieldByName("code").setAsString("E5");
        q->fieldByName("name").setAsString("Elm");
        q->post();
        // Append moves to a new row, so the scroll events sit inside the insert events:
        // beforeScroll after beforeInsert, and afterScroll after afterInsert. The post that
        // follows does not scroll.
        QCOMPARE(log, QStringList({"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll",
                                   "beforePost", "afterPost"}));
        QCOMPARE(q->recordCount(), 5);
        QCOMPARE(t->db().scalar("SELECT count(*) FROM cust").toInt(), 5);
        log.clear();

        // An insert cancelled with nothing typed leaves the count at 5 and puts the cursor back on
        // E5, the row it left.
        q->insert();
        q->cancel();
        QCOMPARE(q->recordCount(), 5);
        QCOMPARE(q->fieldByName("code").asString(), QString("E5"));
        log.clear();

        // Deleting E5 moves the cursor to a neighbour, so the scroll pair runs between
        // beforeDelete and afterDelete.
        q->remove();
        QCOMPARE(log, QStringList({"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
        QCOMPARE(q->recordCount(), 4);
        QCOMPARE(t->db().scalar("SELECT count(*) FROM cust WHERE code = 'E5'").toInt(), 0);
        q->close();
        QCOMPARE(q->state(), DsState::Inactive);
    }

    void abortInHandlerStopsOperation()
    {
        auto q = custQuery(t->db());
        // Abort thrown from beforePost leaves post() before anything is written; the dataset stays
        // in Edit with the typed value.
        q->beforePost = [](Dataset &) { throw Abort(); };
        q->open();
        q->edit();
        q->fieldByName("name").setAsString("Zed");
        QVERIFY_THROWS_EXCEPTION(Abort, q->post());
        QCOMPARE(q->state(), DsState::Edit);
        q->cancel();
        // The stored name is still the seed value, so the aborted post wrote nothing.
        QCOMPARE(t->db().scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Alder"));
    }

    // An edit that fails reaches the edit-error handler, then the caller; the row stays as it was.
    void editErrorHandlerRunsFirst()
    {
        auto q = custQuery(t->db());
        QStringList log;
        // The handler receives each DbError before it propagates; the log then shows what reached
        // it, in order.
        q->onEditError = [&log](Dataset &, const DbError &e) { log << e.message(); };
        // Editing a closed dataset is itself an edit error: the handler logs it first, then the
        // same error is thrown.
        QVERIFY_THROWS_EXCEPTION(DbError, q->edit());  // closed
        q->open();
        q->beforeEdit = [](Dataset &) { throw DbError(ErrorKind::Locked, QStringLiteral("row locked")); };
        QVERIFY_THROWS_EXCEPTION(DbError, q->edit());
        // A failed beforeEdit leaves the dataset in Browse, as if edit() had not been called.
        QCOMPARE(q->state(), DsState::Browse);
        QCOMPARE(log, QStringList({"Cannot perform this operation on a closed dataset", "row locked"}));
        // An abort is no error.
        q->beforeEdit = [](Dataset &) { throw Abort(); };
        QVERIFY_THROWS_EXCEPTION(Abort, q->edit());
        // The size stays 2 because Abort does not reach onEditError.
        QCOMPARE(log.size(), 2);
    }

    void movingOffChangedRowPostsIt()
    {
        auto q = custQuery(t->db());
        q->open();
        q->edit();
        q->fieldByName("city").setAsString("Portland");
        // Moving off a changed row posts it first; the stored city shows the post happened, not
        // just a state change.
        q->next();
        QCOMPARE(q->state(), DsState::Browse);
        QCOMPARE(t->db().scalar("SELECT city FROM cust WHERE code = 'A1'").toString(), QString("Portland"));
        // An untouched new row is dropped when moving off it.
        q->insert();
        // The count stays 4 because the untouched row never reached the table.
        q->first();
        QCOMPARE(q->recordCount(), 4);
    }

    void requiredAndWidth()
    {
        auto q = custQuery(t->db());
        q->open();
        Field &name = q->fieldByName("name");
        // The size comes from VARCHAR(10) in the catalogue.
        QCOMPARE(name.size(), 10);
        q->edit();
        // Eleven characters are refused with a DbError, and the field keeps its old value.
        QVERIFY_THROWS_EXCEPTION(DbError, name.setAsString("Abcdefghijk"));
        QCOMPARE(name.asString(), QString("Alder"));
        // With truncate set, the same text is cut to the width instead of refused: 11 characters
        // become the first 10.
        name.truncate = true;
        name.setAsString("Abcdefghijk");
        QCOMPARE(name.asString(), QString("Abcdefghij"));
        q->post();
        QCOMPARE(t->db().scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Abcdefghij"));
        Field &city = q->fieldByName("city");
        // required is set while in Browse and is checked at post, not when the value is set.
        city.required = true;
        q->edit();
        city.setAsString(QString());
        try {
            q->post();
            QFAIL("post of an empty required field succeeded");
        } catch (const DbError &e) {
            // The message names the field, so the operator can tell which entry is missing.
            QVERIFY(e.message().contains("city"));
        }
        q->cancel();
    }

    // A width counts characters as both engines do (code points): a name of 50
    // ending in an emoji (two UTF-16 units) fits VARCHAR(50), is stored whole
    // and cut whole; a refusal names the field as the schema writes it.
    void widthCountsCharacters()
    {
        // A second test database built with the default argument, unlike t. The INSERT below
        // relies on it already having the Customer table.
        testsupport::TestDb program;
        Db &db = program.db();
        db.exec(QStringLiteral("INSERT INTO Customer (Customer_code) VALUES ('W1')"));
        QueryDataset q(&db, QStringLiteral("Query_Customer"));
        q.setSql(QStringLiteral("SELECT * FROM Customer WHERE Customer_code = 'W1'"));
        q.setRequestLive(true);
        q.open();
        Field &name = q.fieldByName(QStringLiteral("WSName"));
        QCOMPARE(name.size(), 50);
        const QString emoji = QString::fromUtf8("\xF0\x9F\xA7\xAA");  // U+1F9EA, a test tube
        const QString fifty = QString(49, QLatin1Char('a')) + emoji;
        // The text has 49 ASCII letters plus one character outside the BMP. That is 50 code points
        // but 51 UTF-16 units, so QString::size gives 51 while the width check must count 50.
        QCOMPARE(fifty.size(), 51);
        q.edit();
        name.setAsString(fifty);
        q.post();
        QCOMPARE(db.scalar(QStringLiteral("SELECT WSName FROM Customer WHERE Customer_code = 'W1'")).toString(), fifty);
        // The engine's own length() also counts 50, so both sides agree that the value fits
        // exactly.
        QCOMPARE(db.scalar(QStringLiteral("SELECT length(WSName) FROM Customer WHERE Customer_code = 'W1'")).toInt(), 50);

        q.edit();
        try {
            // A 51st code point is refused with TooLong. The quoted 'WSName' shows the message
            // uses the schema's spelling, not the spelling in the fieldByName call.
            name.setAsString(fifty + QLatin1Char('b'));
            QFAIL("51 characters accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::TooLong);
            QVERIFY2(e.message().contains(QLatin1String("'WSName'")), qPrintable(e.message()));
        }
        name.truncate = true;
        // 48 letters + 3 emoji = 51 code points. Cutting to 50 keeps 48 + 2 emoji, so no surrogate
        // pair is split.
        name.setAsString(QString(48, QLatin1Char('a')) + emoji + emoji + emoji);
        QCOMPARE(name.asString(), QString(48, QLatin1Char('a')) + emoji + emoji);
        // 50 + 1 = 51 code points: the extra emoji is dropped whole, leaving the original fifty.
        name.setAsString(fifty + emoji);
        QCOMPARE(name.asString(), fifty);
        q.cancel();
    }

    void detailFollowsMaster()
    {
        auto master = custQuery(t->db());
        // The detail follows the master through this DataSource; its :code parameter is filled
        // from the master's current row.
        DataSource src(master.get());
        QueryDataset detail(&t->db(), QStringLiteral("Query_Items"));
        // Not made live: this detail is only read.
        detail.setSql(QStringLiteral("SELECT * FROM item WHERE code = :code ORDER BY id"));
        detail.setMasterSource(&src);
        master->open();
        detail.open();
        // A1 has three items and B2 has three; C3 (two next() calls later) has none.
        QCOMPARE(detail.recordCount(), 3);
        QCOMPARE(detail.fieldByName("code").asString(), QString("A1"));
        master->next();
        QCOMPARE(detail.fieldByName("code").asString(), QString("B2"));
        QCOMPARE(detail.recordCount(), 3);
        master->next();
        QCOMPARE(detail.recordCount(), 0);
        // A disabled source stops the detail following.
        src.setEnabled(false);
        master->first();
        QCOMPARE(detail.recordCount(), 0);
        src.setEnabled(true);
        // Enabling the source again reads the detail at once for the master's current row, A1,
        // without another move.
        QCOMPARE(detail.recordCount(), 3);
    }

    // A requery reads the rows for the parameters as they are now without
    // closing: the same fields with what code set on them, the first row
    // current, the open events and no close events; controls learn that the
    // rows and the current row changed, never that the dataset closed. A
    // pending edit is posted first; a closed dataset opens; a failed read
    // leaves it closed.
    void requeryReadsInPlace()
    {
        Db &db = t->db();
        QueryDataset q(&db, QStringLiteral("Query_Items"));
        q.setSql(QStringLiteral("SELECT * FROM item WHERE code = :code ORDER BY id"));
        q.setRequestLive(true);
        q.setParam(QStringLiteral("code"), QStringLiteral("A1"));
        q.open();
        // Starting on the last row shows that requery comes back to row 1 rather than keeping the
        // old position.
        q.last();
        // The pointer is kept so the test can check that requery reuses the same Field object, not
        // one that merely has the same name.
        Field *amount = &q.fieldByName(QStringLiteral("amount"));
        amount->displayWidth = 7;
        QStringList log;
        // Each pair holds a pointer to a handler member and its name; the loop installs a logging
        // handler on each of the five.
        for (auto [handler, name] : {std::pair{&q.beforeOpen, "beforeOpen"}, {&q.afterOpen, "afterOpen"},
                                     {&q.beforeClose, "beforeClose"}, {&q.afterClose, "afterClose"},
                                     {&q.afterScroll, "afterScroll"}})
            *handler = [&log, name = QString::fromLatin1(name)](Dataset &) { log << name; };
        DataSource src(&q);
        QStringList signalled;
        // The state is logged as its number, so a closing during requery would show up in this
        // list.
        connect(&src, &DataSource::stateChanged, this, [&] { signalled << "state " + QString::number(int(q.state())); });
        connect(&src, &DataSource::dataChanged, this, [&] { signalled << "data"; });
        connect(&src, &DataSource::currentChanged, this, [&] { signalled << "current"; });

        q.setParam(QStringLiteral("code"), QStringLiteral("B2"));
        q.requery();
        QCOMPARE(log, QStringList({"beforeOpen", "afterOpen", "afterScroll"}));
        // No state signal appears because the dataset stays in Browse throughout.
        QCOMPARE(signalled, QStringList({"data", "current"}));
        QCOMPARE(q.state(), DsState::Browse);
        QCOMPARE(&q.fieldByName(QStringLiteral("amount")), amount);
        QCOMPARE(amount->displayWidth, 7);
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("code")).asString(), QStringLiteral("B2"));
        // B2's first item by id has 1 unit, shown with two decimals.
        QCOMPARE(q.fieldByName(QStringLiteral("amount")).asString(), QStringLiteral("1.00"));

        // The edit under way is saved, not dropped.
        const QVariant id = q.fieldByName(QStringLiteral("id")).value();
        q.edit();
        amount->setAsString(QStringLiteral("9.50"));
        q.setParam(QStringLiteral("code"), QStringLiteral("A1"));
        q.requery();
        // Raw money counts ten-thousandths: 9.50 × 10000 = 95000. So the pending edit was posted
        // before the rows for A1 were read.
        QCOMPARE(db.scalar(QStringLiteral("SELECT amount FROM item WHERE id = :i"), {{"i", id}}).toLongLong(), 95000);
        QCOMPARE(q.fieldByName(QStringLiteral("code")).asString(), QStringLiteral("A1"));

        q.close();
        log.clear();
        // On a closed dataset, requery opens it and fires the usual open events.
        q.requery();
        QVERIFY(q.active());
        QCOMPARE(log, QStringList({"beforeOpen", "afterOpen", "afterScroll"}));

        db.exec(QStringLiteral("DROP TABLE item")).finish();
        signalled.clear();
        try {
            // The table is gone, so the read fails and the DbError reaches the caller.
            q.requery();
            QFAIL("a requery of a dropped table succeeded");
        } catch (const DbError &) {
        }
        QVERIFY(!q.active());
        QCOMPARE(q.recordCount(), 0);
        QVERIFY(!q.findField(QStringLiteral("amount")));
        // Controls learn of the closed state (0 here, since the dataset is inactive) and that the
        // rows changed. No current-row notice follows, because there is no row.
        QCOMPARE(signalled, QStringList({"state 0", "data"}));
    }

    // Reads in turn of row sets of other sizes, the rows read before given up
    // as the new ones come: each read holds every row's values as stored, a
    // null where the row before it held a value and the other way round, and
    // what another desk changed in between.
    void requeriesInTurnHoldEachRowAsStored_data()
    {
        // Each list is a series of cities read in turn into one dataset: Salem matches A1, D4 and
        // the E5 added below, Bend matches B2, Eugene matches C3, and "Nowhere" matches nothing.
        QTest::addColumn<QStringList>("cities");
        QTest::newRow("more rows") << QStringList{"Bend", "Salem"};
        QTest::newRow("fewer rows") << QStringList{"Salem", "Bend"};
        QTest::newRow("none, then some") << QStringList{"Nowhere", "Salem", "Nowhere"};
        QTest::newRow("the same set again") << QStringList{"Salem", "Salem", "Eugene", "Salem"};
    }
    void requeriesInTurnHoldEachRowAsStored()
    {
        QFETCH(QStringList, cities);
        Db &db = t->db();
        // A1 gets a date and notes, D4 loses its balance and active flag, and E5 comes with a null
        // name, a negative balance, false and 5000 characters of notes. Rows in one read then
        // differ in nulls and sizes from rows in another.
        db.exec(QStringLiteral("UPDATE cust SET since = :d, notes = :n WHERE code = 'A1'"),
                {{"d", QDate(2009, 11, 6)}, {"n", QStringLiteral("gate code 4471")}});
        db.exec(QStringLiteral("UPDATE cust SET balance = NULL, active = NULL WHERE code = 'D4'"));
        db.exec(QStringLiteral("INSERT INTO cust (code, name, city, since, balance, active, notes) "
                               "VALUES ('E5', NULL, 'Salem', :d, :b, FALSE, :n)"),
                {{"d", QDate(2031, 2, 28)}, {"b", QVariant::fromValue(Money::fromRaw(-50001))}, {"n", QString(5000, u'x')}});
        QueryDataset q(&db, QStringLiteral("Query_City"));
        q.setSql(QStringLiteral("SELECT * FROM cust WHERE city = :city ORDER BY code"));
        q.setRequestLive(true);
        // A second connection, standing in for another desk.
        auto other = t->openAnother();
        int turn = 0;
        for (const QString &city : cities) {
            // Only on the second turn, another connection nulls A1's name and since and changes
            // its notes. Later reads must show this instead of values held over from an earlier
            // read.
            if (++turn == 2)
                other->exec(QStringLiteral("UPDATE cust SET name = NULL, notes = 'from desk 2', since = NULL "
                                           "WHERE code = 'A1'"));
            q.setParam(QStringLiteral("city"), city);
            q.requery();
            // Checked only when the change has happened and this read includes A1.
            if (turn >= 2 && city == QLatin1String("Salem") && q.locate(QStringLiteral("code"), QStringLiteral("A1"))) {
                QCOMPARE(q.fieldByName(QStringLiteral("notes")).asString(), QStringLiteral("from desk 2"));
                QVERIFY(q.fieldByName(QStringLiteral("since")).isNull());
            }
            // A dataset of its own, opened afresh, reads the same rows as stored.
            QueryDataset fresh(&db, QStringLiteral("Query_Fresh"));
            fresh.setSql(q.sql());
            fresh.setParam(QStringLiteral("city"), city);
            fresh.open();
            QCOMPARE(q.recordCount(), fresh.recordCount());
            QCOMPARE(q.fieldCount(), fresh.fieldCount());
            for (int r = 0; r < fresh.recordCount(); ++r)
                for (int f = 0; f < fresh.fieldCount(); ++f) {
                    const QVariant held = q.valueAt(r, f), stored = fresh.valueAt(r, f);
                    // Both tests must pass: the values must compare equal, and nullness must agree
                    // on its own. A null held where a value is stored, or the reverse, fails the
                    // row.
                    if (!sameValue(held, stored) || held.isNull() != stored.isNull())
                        QFAIL(qPrintable(QStringLiteral("%1, row %2, %3: %4 held, %5 stored")
                                             .arg(city).arg(r).arg(fresh.field(f).name(), held.toString(), stored.toString())));
                }
        }
    }

    // Time stamps read again, more of them than are kept as made, and some
    // texts the same: each read gives every stamp as stored.
    void timeStampsReadAgainAsStored()
    {
        Db &db = t->db();
        QList<QDateTime> written;
        // 80 rows spread over 50 days, so rows i and i+50 share a date. Every seventh row (i % 7
        // == 0) is at midnight. For example, i = 3 falls three days after the first day at
        // 11:03:21.039.
        for (int i = 0; i < 80; ++i) {
            const QDateTime at(QDate(2026, 6, 1).addDays(i % 50),
                                  i % 7 ? QTime(8 + i % 12, i % 60, (i * 7) % 60, i * 13 % 1000) : QTime(0, 0));
            written << at;
            db.exec(QStringLiteral("INSERT INTO item (code, taken) VALUES ('T', :t)"), {{"t", at}});
        }
        QueryDataset q(&db, QStringLiteral("Query_Taken"));
        q.setSql(QStringLiteral("SELECT taken FROM item WHERE code = 'T' ORDER BY id"));
        // The first requery opens the dataset; the next two read the same rows again into it.
        for (int read = 0; read < 3; ++read) {
            q.requery();
            QCOMPARE(q.recordCount(), int(written.size()));
            // Every stamp must match, to the millisecond, the one written for the same id order.
            for (int r = 0; r < q.recordCount(); ++r) QCOMPARE(q.valueAt(r, 0).toDateTime(), written.at(r));
        }
    }

    // A field is found by any spelling of its name, also after the columns
    // change order (a spelling found once is kept only while the fields stay).
    void fieldsFoundByAnySpelling()
    {
        QueryDataset q(&t->db(), QStringLiteral("Query_Cust"));
        q.setSql(QStringLiteral("SELECT code, name FROM cust ORDER BY code"));
        q.open();
        // The second round repeats the lookups, so a spelling found and kept from the first round
        // must still give the same field.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(q.findField(QStringLiteral("CODE")), &q.field(0));
            QCOMPARE(q.findField(QStringLiteral("Name")), &q.field(1));
            QVERIFY(!q.findField(QStringLiteral("City")));
        }
        // The same names now sit at other positions. Lookups must follow the new order, not
        // positions remembered from the old fields.
        q.setSql(QStringLiteral("SELECT name, city, code FROM cust ORDER BY code"));
        q.open();
        QCOMPARE(q.fieldCount(), 3);
        QCOMPARE(q.findField(QStringLiteral("CODE")), &q.field(2));
        QCOMPARE(q.findField(QStringLiteral("Name")), &q.field(0));
        QCOMPARE(q.findField(QStringLiteral("City")), &q.field(1));
        // The values come from the new columns too, not only the pointers.
        QCOMPARE(q.fieldByName(QStringLiteral("CODE")).asString(), QStringLiteral("A1"));
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Alder"));
    }

    // A detail reads its rows again in place when the master moves: its
    // fields, and what code set on them, stay.
    void detailKeepsItsFieldsWhenMasterMoves()
    {
        auto master = custQuery(t->db());
        DataSource src(master.get());
        QueryDataset detail(&t->db(), QStringLiteral("Query_Items"));
        detail.setSql(QStringLiteral("SELECT * FROM item WHERE code = :code ORDER BY id"));
        detail.setMasterSource(&src);
        QStringList log;
        // Only afterClose and afterOpen are logged, so any close-and-reopen caused by the master
        // would show as an afterClose entry.
        detail.afterClose = [&log](Dataset &) { log << "afterClose"; };
        detail.afterOpen = [&log](Dataset &) { log << "afterOpen"; };
        master->open();
        detail.open();
        Field *code = &detail.fieldByName(QStringLiteral("code"));
        // A flag set by code, which must survive the detail's re-read.
        code->readOnly = true;
        master->next();
        // Two afterOpen entries and no afterClose: the first from open(), the second from the
        // in-place read when the master moved to B2.
        QCOMPARE(log, QStringList({"afterOpen", "afterOpen"}));
        QCOMPARE(&detail.fieldByName(QStringLiteral("code")), code);
        QVERIFY(code->readOnly);
        QCOMPARE(code->asString(), QStringLiteral("B2"));
        master->next();
        // C3 has no items, yet the Field object stays the same even with no rows.
        QVERIFY(detail.isEmpty());
        QCOMPARE(&detail.fieldByName(QStringLiteral("code")), code);
    }

    void locateOptions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("expectCode");
        QTest::newRow("exact") << "name" << "Cedar" << false << false << "C3";
        QTest::newRow("case differs, sensitive") << "name" << "BIRCH" << false << false << "";
        QTest::newRow("case differs, insensitive") << "name" << "BIRCH" << true << false << "B2";
        QTest::newRow("partial insensitive") << "name" << "dou" << true << true << "D4";
        QTest::newRow("partial needs option") << "name" << "Dou" << false << false << "";
        // The quote is matched as plain text, not as SQL: no row matches and nothing fails.
        QTest::newRow("quote is plain text") << "name" << "O'Brien" << true << false << "";
    }
    void locateOptions()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(QString, expectCode);
        auto q = custQuery(t->db());
        q->open();
        // Starting on the last row (D4) shows that a failed locate leaves the cursor where it was,
        // while a found row moves it.
        q->last();
        // The braces fill the locate options in order: case-insensitive, then partial.
        const bool found = q->locate(field, value, {caseInsensitive, partial});
        QCOMPARE(found, !expectCode.isEmpty());
        QCOMPARE(q->fieldByName("code").asString(), expectCode.isEmpty() ? QString("D4") : expectCode);
    }

    void bookmarksAndFilters()
    {
        auto q = custQuery(t->db());
        q->open();
        q->locate("code", "C3");
        // A bookmark on C3, used after moving away and again after filtering.
        const Bookmark b = q->bookmark();
        q->first();
        q->gotoBookmark(b);
        QCOMPARE(q->fieldByName("code").asString(), QString("C3"));

        // The filter is called with the dataset positioned on each row and keeps only rows whose
        // city is Salem.
        q->setFilter([](Dataset &d) { return d.fieldByName("city").asString() == QLatin1String("Salem"); });
        q->setFiltered(true);
        QCOMPARE(q->recordCount(), 2);
        QStringList seen;
        for (q->first(); !q->eof(); q->next()) seen << q->fieldByName("code").asString();
        QCOMPARE(seen, QStringList({"A1", "D4"}));
        // C3 is filtered out, so its bookmark is invalid, and going to it throws instead of
        // moving.
        QVERIFY(!q->bookmarkValid(b));
        QVERIFY_THROWS_EXCEPTION(DbError, q->gotoBookmark(b));
        q->setFiltered(false);
        QCOMPARE(q->recordCount(), 4);
        // Removing the filter makes the same bookmark valid again.
        QVERIFY(q->bookmarkValid(b));
    }

    void editChangedElsewhereIsRefused()
    {
        auto q = custQuery(t->db());
        q->open();
        auto other = t->openAnother();
        // The other connection changes A1's name after q has read it, so q's copy of the row is
        // stale.
        other->exec(QStringLiteral("UPDATE cust SET name = 'Other' WHERE code = 'A1'"));
        q->edit();
        q->fieldByName("name").setAsString("Mine");
        try {
            q->post();
            QFAIL("a lost update was accepted");
        } catch (const DbError &e) {
            // The post is refused as Changed, so the other desk's name is not overwritten.
            QCOMPARE(e.kind(), ErrorKind::Changed);
        }
        // The refused post leaves the edit in place for the operator to cancel or retry.
        QCOMPARE(q->state(), DsState::Edit);
        q->cancel();
        QCOMPARE(t->db().scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Other"));
        // A change of another column elsewhere is kept beside ours.
        other->exec(QStringLiteral("UPDATE cust SET city = 'Medford' WHERE code = 'A1'"));
        // Re-reading brings in Medford, so the next edit starts from the current row.
        q->refresh();
        other->exec(QStringLiteral("UPDATE cust SET notes = 'called' WHERE code = 'A1'"));
        q->edit();
        q->fieldByName("city").setAsString("Ashland");
        q->post();
        QCOMPARE(t->db().scalar("SELECT city FROM cust WHERE code = 'A1'").toString(), QString("Ashland"));
        // The notes were changed elsewhere after the refresh, yet the post of city succeeds and
        // keeps them. A change to a column this edit does not write is neither refused nor
        // overwritten.
        QCOMPARE(t->db().scalar("SELECT notes FROM cust WHERE code = 'A1'").toString(), QString("called"));
        // A row deleted elsewhere cannot be deleted again silently.
        other->exec(QStringLiteral("DELETE FROM cust WHERE code = 'A1'"));
        // The delete finds no row to remove and throws instead of passing as done.
        QVERIFY_THROWS_EXCEPTION(DbError, q->remove());
    }

    void surrogateKeyInsertThenUpdate()
    {
        TableDataset items(&t->db(), QStringLiteral("tblItem"), QStringLiteral("item"));
        // Sets the row order of the table dataset to the key column.
        items.setIndexFieldNames(QStringLiteral("id"));
        items.open();
        items.append();
        items.fieldByName("code").setAsString("Z9");
        // Money text may carry a group separator and four decimal places.
        items.fieldByName("amount").setAsString("1,234.5678");
        items.post();
        // The generated key is set on the field after the post, so the edit below updates this row
        // rather than inserting another.
        const qint64 id = items.fieldByName("id").asLargeInt();
        QVERIFY(id > 0);
        items.edit();
        items.fieldByName("amount").setAsString("2.50");
        items.post();
        // 2.50 is stored as raw 25000 in both the table and the field.
        QCOMPARE(t->db().scalar("SELECT amount FROM item WHERE id = :i", {{"i", id}}).toLongLong(), 25000LL);
        QCOMPARE(items.fieldByName("amount").asMoney().raw(), 25000LL);
        // The generated key is the database's; a refresh keeps the table open on its row.
        QVERIFY(items.fieldByName("id").readOnly);
        items.refresh();
        QVERIFY(items.active());
        QCOMPARE(items.fieldByName("id").asLargeInt(), id);
        // A date field takes a date-and-time text and keeps the date.
        auto q = custQuery(t->db());
        q->open();
        q->edit();
        // The text is read month first (March 4), and the time of day is dropped.
        q->fieldByName("since").setAsString("03/04/2024 1:45:00 PM");
        QCOMPARE(q->fieldByName("since").asDate(), QDate(2024, 3, 4));
        // Short forms as operators type them: a two-digit year, or month and day alone.
        q->fieldByName("since").setAsString("02/14/27");
        // A two-digit year 27 is taken as 2027.
        QCOMPARE(q->fieldByName("since").asDate(), QDate(2027, 2, 14));
        q->fieldByName("since").setAsString("5/3");
        // With month and day alone, the current year is used, so the expected date is computed at
        // run time.
        QCOMPARE(q->fieldByName("since").asDate(), QDate(QDate::currentDate().year(), 5, 3));
        q->cancel();
        // An unknown order column is refused before it reaches SQL.
        TableDataset bad(&t->db(), QStringLiteral("tblBad"), QStringLiteral("item"));
        // The text is not a column of item, so open() refuses it with a DbError. The table still
        // exists afterwards, which shows the text never ran as SQL.
        bad.setIndexFieldNames(QStringLiteral("id; drop table item"));
        QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
        QVERIFY(t->db().tableExists("item"));
    }

    // One reader of Boolean text for fields and settings: the words in any case, or a number.
    void booleanText_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QVariant marks text that is no Boolean; otherwise it holds the expected
        // value.
        QTest::addColumn<QVariant>("value");  // invalid: not a Boolean
        QTest::newRow("True") << "True" << QVariant(true);
        QTest::newRow("false, blanks") << " false " << QVariant(false);
        QTest::newRow("TRUE") << "TRUE" << QVariant(true);
        QTest::newRow("-1 from the settings window") << "-1" << QVariant(true);
        QTest::newRow("0 from the settings window") << "0" << QVariant(false);
        // Any non-zero number reads as true, as -1 does.
        QTest::newRow("other number") << "2" << QVariant(true);
        QTest::newRow("yes") << "yes" << QVariant(true);
        QTest::newRow("T typed in a grid") << "T" << QVariant(true);
        QTest::newRow("N") << "N" << QVariant(false);
        QTest::newRow("no, blanks") << " No " << QVariant(false);
        QTest::newRow("word") << "maybe" << QVariant();
    }
    void booleanText()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        // parseBoolean gives no value for text it cannot read; textIsTrue is true only when a
        // value is read and it is true.
        const std::optional<bool> parsed = data::parseBoolean(text);
        QCOMPARE(parsed.has_value(), value.isValid());
        QCOMPARE(data::textIsTrue(text), value.isValid() && value.toBool());
        MemDataset ds;
        ds.addField({"Active", ColType::Boolean});
        ds.addField({"Flag", ColType::Text, 10});
        ds.open();
        ds.append();
        ds["Flag"].setAsString(text);
        // A text field read as a Boolean uses the same reader and gives false for unreadable text
        // instead of failing.
        QCOMPARE(ds["Flag"].asBoolean(), value.isValid() && value.toBool());
        if (!value.isValid()) {
            // A Boolean field refuses unreadable text with a DbError; the slot returns because
            // there is no value to check.
            QVERIFY_THROWS_EXCEPTION(DbError, ds["Active"].setAsString(text));
            return;
        }
        QCOMPARE(*parsed, value.toBool());
        ds["Active"].setAsString(text);
        QCOMPARE(ds["Active"].asBoolean(), value.toBool());
        // Whatever spelling was typed, a Boolean field shows True or False.
        QCOMPARE(ds["Active"].asString(), value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    }

    void calculatedAndLookupFields()
    {
        auto cust = custQuery(t->db());
        cust->open();
        QueryDataset items(&t->db(), QStringLiteral("Query_Items"));
        items.setSql(QStringLiteral("SELECT id, code, amount FROM item ORDER BY id"));
        // The fields are declared before open(), so the calculated and lookup fields can be added
        // beside the stored ones.
        items.addField({"id", ColType::BigInt});
        items.addField({"code", ColType::Text, 12});
        items.addField({"amount", ColType::Money});
        items.addCalculatedField("double", ColType::Money);
        // custName takes the name of the cust row whose code equals this item's code, at width 10;
        // cust must be open for the lookup to find rows.
        items.addLookupField("custName", ColType::Text, "code", cust.get(), "code", "name", 10);
        // Called for each row to fill the calculated field; here it doubles the amount.
        items.onCalcFields = [](Dataset &d) {
            d.fieldByName("double").setValue(QVariant::fromValue(d.fieldByName("amount").asMoney() * 2));
        };
        items.open();
        // The first item is A1's 1.00, so double is 2.00 and the name is Alder.
        QCOMPARE(items.fieldByName("double").asString(), QString("2.00"));
        QCOMPARE(items.fieldByName("custName").asString(), QString("Alder"));
        items.next();
        QCOMPARE(items.fieldByName("custName").asString(), QString("birch"));
        // Row index 2 is A1's second item (2.00), so double shows 4.00.
        QCOMPARE(items.displayTextAt(2, items.fieldByName("double").index()), QString("4.00"));
    }

    void moneyExactOverManyRows()
    {
        Db &db = t->db();
        const int n = 100000;
        qint64 expected = 0;
        {
            // One transaction for the 100000 inserts; the raw integers are bound directly, without
            // going through Money.
            Transaction tx(db);
            QSqlQuery ins(db.qdb());
            ins.prepare(QStringLiteral("INSERT INTO item (code, amount) VALUES (?, ?)"));
            for (int i = 0; i < n; ++i) {
                // The raw amounts run from 100 up to 100 + 996 × 37 = 36952. The total stays far
                // below the qint64 limit.
                const qint64 raw = 100 + (i % 997) * 37;  // cents and fractions of a cent
                expected += raw;
                ins.bindValue(0, QStringLiteral("M"));
                ins.bindValue(1, raw);
                QVERIFY(ins.exec());
            }
            ins.finish();
            tx.commit();
        }
        QueryDataset q(&db, QStringLiteral("Query_Money"));
        q.setSql(QStringLiteral("SELECT amount FROM item WHERE code = :c"));
        q.setParam("c", "M");
        q.open();
        QCOMPARE(q.recordCount(), n);
        Money sum;
        // Money addition over every row must give the exact integer total; any rounding through
        // floating point would show as a difference.
        for (q.first(); !q.eof(); q.next()) sum = sum + q.fieldByName("amount").asMoney();
        QCOMPARE(sum.raw(), expected);
        // The engine's own sum must agree too, so the stored values are exact.
        QCOMPARE(db.scalar("SELECT sum(amount) FROM item WHERE code = 'M'").toLongLong(), expected);
    }

    void datesInProgramFormatUnderGermanLocale()
    {
        const QLocale saved;
        // With a German default locale, the test shows that dates and money still use the
        // program's format, not the locale's.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto q = custQuery(t->db());
        q->open();
        q->edit();
        // Still read month first (March 4), not day first as the German locale would.
        q->fieldByName("since").setAsString("03/04/2026");
        q->post();
        QCOMPARE(q->fieldByName("since").asDate(), QDate(2026, 3, 4));
        q->close();
        q->open();
        QCOMPARE(q->fieldByName("since").asString(), QString("03/04/2026"));
        // Money shows a decimal point, not the German comma.
        QCOMPARE(q->fieldByName("balance").asString(), QString("1.23"));
        q->edit();
        // Refused because 31 is no month in the program's month-first order.
        QVERIFY_THROWS_EXCEPTION(DbError, q->fieldByName("since").setAsString("31/12/2026"));
        q->cancel();
        QLocale::setDefault(saved);
    }

    void valuesAreBoundNeverSpliced()
    {
        auto q = custQuery(t->db());
        q->setSql(QStringLiteral("SELECT * FROM cust WHERE name = :n"));
        // The quote is bound as part of the value, so it matches no name instead of widening the
        // WHERE clause.
        q->setParam("n", QStringLiteral("x' OR '1'='1"));
        q->open();
        QCOMPARE(q->recordCount(), 0);
        q->close();
        // The upper-case name sets the same parameter as :n; reading it back as "n" shows this.
        q->setParam("N", QStringLiteral("Cedar"));  // parameter names match without regard to case
        QCOMPARE(q->param("n").toString(), QString("Cedar"));
        q->open();
        // Only C3 is named Cedar.
        QCOMPARE(q->recordCount(), 1);
    }

    void joinedColumnsTakeTheirStoredTypes_data()
    {
        QTest::addColumn<QString>("sql");
        // Each entry is field:type number:text. The text may itself contain colons, as in a time.
        QTest::addColumn<QStringList>("expected");  // field: type number, text
        QTest::newRow("join with aliases")
            << QStringLiteral("SELECT c.code, c.since AS joined, c.balance AS owed, c.active, i.amount, i.taken "
                              "FROM cust c JOIN item i ON i.code = c.code WHERE c.code = 'A1' ORDER BY i.id")
            << QStringList{QStringLiteral("joined:%1:03/04/2024").arg(int(ColType::Date)),
                           QStringLiteral("owed:%1:1.23").arg(int(ColType::Money)),
                           QStringLiteral("active:%1:True").arg(int(ColType::Boolean)),
                           QStringLiteral("amount:%1:1.00").arg(int(ColType::Money)),
                           QStringLiteral("taken:%1:03/04/2024 1:45:00 PM").arg(int(ColType::DateTime))};
        QTest::newRow("aggregates")
            << QStringLiteral("SELECT c.code, SUM(i.amount) AS total, MAX(c.since) AS latest, COUNT(*) AS n "
                              "FROM cust c, item i WHERE i.code = c.code GROUP BY c.code ORDER BY c.code")
            << QStringList{QStringLiteral("total:%1:6.00").arg(int(ColType::Money)),
                           QStringLiteral("latest:%1:03/04/2024").arg(int(ColType::Date)),
                           QStringLiteral("n:%1:3").arg(int(ColType::BigInt))};
        QTest::newRow("through a subquery")
            << QStringLiteral("SELECT s.code, s.balance FROM (SELECT code, balance FROM cust) s ORDER BY s.code")
            << QStringList{QStringLiteral("balance:%1:1.23").arg(int(ColType::Money))};
    }

    // Every result column takes the type of the column it was read from,
    // through joins and aliases, and an aggregate over a column that column's.
    void joinedColumnsTakeTheirStoredTypes()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        Db &db = t->db();
        // Every customer and item gets the same date and time, so the expected texts hold for
        // whichever row is current.
        db.exec(QStringLiteral("UPDATE cust SET since = :d"), {{"d", QDate(2024, 3, 4)}});
        db.exec(QStringLiteral("UPDATE item SET taken = :t"), {{"t", QDateTime(QDate(2024, 3, 4), QTime(13, 45))}});
        QueryDataset q(&db, QStringLiteral("Query_Join"));
        q.setSql(sql);
        q.open();
        for (const QString &e : expected) {
            // The text runs from the third section to the end, because "1:45:00 PM" contains
            // colons of its own.
            const QString field = e.section(':', 0, 0), text = e.section(':', 2, -1);
            const int type = e.section(':', 1, 1).toInt();
            Field &f = q.fieldByName(field);
            // A count is a whole number of either width.
            if (!(field == QLatin1String("n") && f.type() == ColType::Integer)) QCOMPARE(int(f.type()), type);
            QCOMPARE(f.asString(), text);
        }
    }

    // A column changed meanwhile by another desk refuses the post whatever its
    // type; a column holding what was read accepts it, whatever precision it
    // was stored with.
    void changedMeanwhile_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");  // empty: nobody else changed it
        QTest::addColumn<bool>("refused");
        QTest::newRow("float changed elsewhere") << "rate" << "0.3" << "0.2" << true;
        QTest::newRow("float as read") << "rate" << "0.3" << "" << false;
        QTest::newRow("time stamp changed elsewhere") << "at" << "05/06/2024 7:08:09 AM" << "2024-05-06 07:08:10" << true;
        QTest::newRow("time stamp with microseconds as read") << "at" << "05/06/2024 7:08:09 AM" << "" << false;
        QTest::newRow("text changed elsewhere") << "name" << "Mine" << "Theirs" << true;
        // The row holds what the post writes already (as after a first run
        // written just before the connection was lost): nothing is refused.
        QTest::newRow("text changed elsewhere to the same") << "name" << "Same" << "Same" << false;
    }

    void changedMeanwhile()
    {
        QFETCH(QString, column);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, refused);
        Db &db = t->db();
        // A table of its own with a float, a time stamp with microseconds and a text column, so
        // the check is made per type.
        db.exec(QStringLiteral("CREATE TABLE m (id INTEGER PRIMARY KEY, rate DOUBLE PRECISION, at TIMESTAMP, name VARCHAR(20))"));
        db.exec(QStringLiteral("INSERT INTO m VALUES (1, 0.1, '2024-01-02 03:04:05.123456', 'First')"));
        db.refreshCatalogue();
        QueryDataset q(&db, QStringLiteral("Query_M"));
        q.setSql(QStringLiteral("SELECT * FROM m"));
        q.setRequestLive(true);
        q.open();
        // The column's stored text before the post, used to show afterwards that the post wrote
        // something.
        const QString before = db.scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM m").arg(column)).toString();
        if (!theirs.isEmpty()) {
            auto other = t->openAnother();
            // The other desk's value is bound as text and converted by the engine to the column's
            // type.
            other->exec(QStringLiteral("UPDATE m SET %1 = :v").arg(column), {{"v", theirs}});
        }
        q.edit();
        q.fieldByName(column).setAsString(mine);
        if (!refused) {
            q.post();
            // The stored text differs from before, so the post wrote the row, and the field shows
            // what was typed.
            QVERIFY(db.scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM m").arg(column)).toString() != before);
            QCOMPARE(q.fieldByName(column).asString(), mine);
            return;
        }
        try {
            q.post();
            QFAIL("the other desk's change was overwritten");
        } catch (const DbError &e) {
            // A refused post is of kind Changed and leaves the edit open.
            QCOMPARE(e.kind(), ErrorKind::Changed);
        }
        QCOMPARE(q.state(), DsState::Edit);
    }

    // Text carried over from an older system in another encoding reads as
    // replacement characters; it can still be corrected, and another desk's
    // change of it is still seen.
    void textInAnotherEncodingCanBeCorrected()
    {
        // PostgreSQL cannot hold such text: a UTF-8 database refuses it, and an
        // SQL_ASCII one refuses to hand it to the program's UTF-8 connection.
        if (t->db().isPostgres()) QSKIP("text in another encoding exists only in embedded databases");
        Db *db = &t->db();
        db->exec(QStringLiteral("CREATE TABLE old (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        // The rows are stored from raw bytes cast to text, bypassing the connection's own encoding
        // of strings.
        db->exec(QStringLiteral("INSERT INTO old VALUES (1, CAST(x'4A6F73E9' AS TEXT)), (2, CAST(x'52656EE9' AS TEXT))"));
        db->refreshCatalogue();
        // Stored bytes are compared as hex, so the check is on what was written, not on a decoded
        // string.
        const QString hex = QStringLiteral("SELECT lower(hex(name)) FROM old WHERE id = :i");
        QueryDataset q(db, QStringLiteral("Query_Old"));
        q.setSql(QStringLiteral("SELECT * FROM old ORDER BY id"));
        q.setRequestLive(true);
        q.open();
        // The unreadable bytes show as U+FFFD replacement characters in the field.
        QVERIFY(q.fieldByName("name").asString().contains(QChar(0xFFFD)));
        q.edit();
        q.fieldByName("name").setAsString(QStringLiteral("José"));
        q.post();
        // The corrected name is stored as the connection encodes it, replacing the old bytes.
        QCOMPARE(db->scalar(hex, {{"i", 1}}).toString(), QString("4a6f73c3a9"));

        q.next();
        auto other = t->openAnother();
        // Row 2 is changed by another desk after q read it, although its old text could not be
        // decoded.
        other->exec(QStringLiteral("UPDATE old SET name = 'Rene' WHERE id = 2"));
        q.edit();
        q.fieldByName("name").setAsString(QStringLiteral("René"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        // The refused post left the other desk's bytes in place.
        QCOMPARE(db->scalar(hex, {{"i", 2}}).toString(), QString("52656e65"));
    }

    // A row held by another desk refuses the post within seconds, the edit
    // stays, and it is posted once the other desk lets go.
    void rowHeldElsewhereIsRefusedWithinSeconds()
    {
        auto q = custQuery(t->db());
        q->open();
        auto other = t->openAnother();
        if (other->isPostgres()) {
            other->exec(QStringLiteral("BEGIN"));
            // On PostgreSQL, the other desk keeps a transaction open holding a row lock on A1.
            other->rowCount(QStringLiteral("SELECT * FROM cust WHERE code = 'A1' FOR UPDATE"));
        } else {
            // The embedded engine has no row locks; BEGIN IMMEDIATE takes its write lock, which
            // blocks q's post just the same.
            other->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        q->edit();
        q->fieldByName("name").setAsString("Mine");
        QElapsedTimer clock;
        clock.start();
        try {
            q->post();
            QFAIL("posted past a lock");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Locked);
            // The operator sees this fixed message, not the engine's own text.
            QCOMPARE(e.message(), QString("The record is being changed by another user. Try again in a moment."));
        }
        // The refusal must come within 20 seconds, not after waiting out the lock.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(q->state(), DsState::Edit);
        // The typed name is still there, so the operator can retry without typing it again.
        QCOMPARE(q->fieldByName("name").asString(), QString("Mine"));
        // Once the lock is released, the same edit posts.
        other->exec(QStringLiteral("ROLLBACK"));
        q->post();
        QCOMPARE(t->db().scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Mine"));
    }

    // After the server ended the session the edit on screen is posted on the
    // connection made anew.
    void editIsPostedAfterTheConnectionIsMadeAgain()
    {
        if (!t->db().isPostgres()) QSKIP("an embedded database has no server to lose");
        auto q = custQuery(t->db());
        q->open();
        q->edit();
        q->fieldByName("name").setAsString("Later");
        // The server process of q's session, for the admin connection to end.
        const qint64 pid = t->db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        auto admin = t->openAnother(QStringLiteral("admin"));
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{"p", pid}});
        // Waits up to 60 seconds until the server lists the session as gone, so the post below
        // really meets a lost connection.
        QTRY_VERIFY_WITH_TIMEOUT(
            !admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :p"), {{"p", pid}}).isValid(), 60000);
        // The edit made before the loss is posted on the connection made again, without being
        // typed anew.
        q->post();
        QCOMPARE(admin->scalar("SELECT name FROM cust WHERE code = 'A1'").toString(), QString("Later"));
    }

    // Posts of one shape run one statement prepared once for the connection;
    // a column added (catalogue read again) or a connection made again leaves
    // every post right, as do a key and a column spelt in another case.
    void postsReusePreparedStatementsAcrossChanges()
    {
        Db &db = t->db();
        auto q = custQuery(db);
        q->open();
        // The lookups use CODE and NAME, spelt other than the columns, to show that the case of a
        // name does not change which statement a post uses.
        const auto post = [&](const QString &code, const QString &name) {
            QVERIFY(q->locate(QStringLiteral("CODE"), code));
            q->edit();
            q->fieldByName(QStringLiteral("NAME")).setAsString(name);
            q->post();
            QCOMPARE(db.scalar("SELECT name FROM cust WHERE code = :c", {{"c", code}}).toString(), name);
        };
        for (const char *code : {"A1", "B2", "C3"}) post(QString::fromLatin1(code), QStringLiteral("N-") + QLatin1String(code));
        if (db.isPostgres())
            QCOMPARE(db.scalar("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%UPDATE \"cust\" SET%'").toInt(), 1);

        data::applySchemaScript(db, QStringLiteral("ALTER TABLE cust ADD COLUMN extra VARCHAR(5)"));
        db.refreshCatalogue();
        // The dataset still has the fields from before the column was added, and its post must
        // still write correctly.
        post(QStringLiteral("D4"), QStringLiteral("Dry"));  // open on the old columns
        q->close();
        q->open();
        QVERIFY(q->locate(QStringLiteral("code"), QStringLiteral("A1")));
        q->edit();
        // After reopening, the new column is a field, and a post that writes it reaches the table.
        q->fieldByName(QStringLiteral("extra")).setAsString(QStringLiteral("x"));
        q->post();
        QCOMPARE(db.scalar("SELECT extra FROM cust WHERE code = 'A1'").toString(), QStringLiteral("x"));

        if (!db.isPostgres()) return;
        // Another program alters the table: the kept statement's result changes shape.
        t->openAnother()->exec(QStringLiteral("ALTER TABLE cust ADD COLUMN later VARCHAR(5)")).finish();
        q->close();
        q->open();
        QVERIFY(q->findField(QStringLiteral("later")));
        const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        auto admin = t->openAnother(QStringLiteral("admin"));
        // The session is ended as in editIsPostedAfterTheConnectionIsMadeAgain, so the posts below
        // must prepare their statements again on the new connection.
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{"p", pid}});
        QTRY_VERIFY_WITH_TIMEOUT(
            !admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :p"), {{"p", pid}}).isValid(), 60000);
        post(QStringLiteral("B2"), QStringLiteral("Again"));
        post(QStringLiteral("C3"), QStringLiteral("Again"));
    }

    void disabledControlsHoldNoticesForTheScope()
    {
        auto q = custQuery(t->db());
        q->open();
        int current = 0;
        // Counts the dataset's current-row notices, to show which of them reach controls.
        connect(q.get(), &Dataset::currentChanged, this, [&] { ++current; });
        {
            DisabledControls outer(*q);
            {
                DisabledControls inner(*q);
                // A move inside the inner scope sends no notice.
                q->next();
            }
            QVERIFY(q->controlsDisabled());  // the inner scope's end leaves the outer's
            q->next();
            // No notice yet after two moves, because both happened inside a scope.
            QCOMPARE(current, 0);
        }
        QVERIFY(!q->controlsDisabled());
        QCOMPARE(current, 1);  // one notice at the end, where the dataset stands
        // Two moves from A1 end on C3, the row the single notice reports.
        QCOMPARE(q->fieldByName(QStringLiteral("code")).asString(), QStringLiteral("C3"));

        // Ended by an exception, the scope gives the controls back as well.
        try {
            DisabledControls quiet(*q);
            q->first();
            // The scope ends by stack unwinding when the exception leaves the try block.
            throw Abort();
        } catch (const Abort &) {
        }
        QVERIFY(!q->controlsDisabled());
        // The unwinding also sends one notice, for the move to the first row.
        QCOMPARE(current, 2);
    }
};

// The moc output included after this line is needed because TestDataset is a Q_OBJECT class
// declared in this .cpp file, not in a header.
VELMORA_DB_TEST_MAIN(TestDataset)
#include "tst_dataset.moc"
