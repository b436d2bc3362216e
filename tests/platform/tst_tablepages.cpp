// A table dataset read in keyset pages on both engines: moving through the
// pages both ways (null first fields included), locate by the database past
// the rows held, the row filter, a refresh that keeps the row by its key, a
// row another connection adds, and a refused post inside a page.
#include "platform/data/QueryDataset.h"
#include "platform/data/SchemaScript.h"
#include "tests/support/TestDb.h"

using namespace data;

class TestTablePages : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    QStringList all;  // every code in the order name, code (as both engines order nulls)

    // 40 rows: names in mixed case and some null, codes C00..C39, kinds a/b.
    void fill(Db &db)
    {
        data::applySchemaScript(db, QStringLiteral(
            "CREATE TABLE addr (code VARCHAR(12) NOT NULL, kind VARCHAR(1) NOT NULL, name VARCHAR(40), "
            "PRIMARY KEY (code, kind));"
            "CREATE INDEX addr_name ON addr (name, code, kind);"));
        db.refreshCatalogue();
        static const char *names[] = {"Alder", "alder", "Birch", "BIRCH", "birch", "Cedar", "Douglas", "Elm", "elm",
                                      "Fir",   "Gum",   "Hazel", "",      "Ironwood"};
        Transaction tx(db);
        for (int i = 0; i < 40; ++i) {
            const QString code = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
            QVariant name;
            if (i % 7 != 3) name = QString::fromLatin1(names[i % 14]) + QStringLiteral(" %1").arg(i % 5);
            db.exec(QStringLiteral("INSERT INTO addr (code, kind, name) VALUES (:c, :k, :n)"),
                    {{"c", code}, {"k", i % 3 == 0 ? QStringLiteral("b") : QStringLiteral("a")}, {"n", name}});
        }
        tx.commit();
        QSqlQuery q = db.exec(QStringLiteral("SELECT code FROM addr ORDER BY name, code, kind"));
        while (q.next()) all << q.value(0).toString();
    }

    std::unique_ptr<TableDataset> byName(int page)
    {
        auto d = std::make_unique<TableDataset>(&t->db(), QStringLiteral("tblAddr"), QStringLiteral("addr"));
        d->setIndexFieldNames(QStringLiteral("name;code;kind"));
        d->setPageRows(page);
        return d;
    }

    static QStringList walk(Dataset &d, bool backward)
    {
        QStringList seen;
        if (backward) {
            d.last();
            while (!d.bof()) {
                seen.prepend(d.fieldByName(QStringLiteral("code")).asString());
                d.prior();
            }
        } else {
            d.first();
            while (!d.eof()) {
                seen << d.fieldByName(QStringLiteral("code")).asString();
                d.next();
            }
        }
        return seen;
    }

private slots:
    void init()
    {
        t = std::make_unique<testsupport::TestDb>(false);
        all.clear();
        fill(t->db());
    }
    void cleanup() { t.reset(); }

    // Every row once, in the database's order, forward and backward, whatever
    // the page size; a page holds no more than asked until moved past.
    void walksEveryRowBothWays_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("1 row") << 1;
        QTest::newRow("3 rows") << 3;
        QTest::newRow("7 rows") << 7;
        QTest::newRow("whole") << 0;
    }
    void walksEveryRowBothWays()
    {
        QFETCH(int, page);
        auto d = byName(page);
        d->open();
        if (page > 0) QCOMPARE(d->recordCount(), page);
        QCOMPARE(walk(*d, false), all);
        QCOMPARE(walk(*d, true), all);
    }

    // locate reads the rows around the row found, wherever it lies, and
    // finds the row the whole table held in memory finds.
    void locateAsksTheDatabase_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("anyCase");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("found");
        QTest::newRow("name exact") << QStringList{"name"} << QVariantList{"Hazel 1"} << false << false << true;
        QTest::newRow("name any case, partial") << QStringList{"name"} << QVariantList{"BIR"} << true << true << true;
        QTest::newRow("name partial, exact case") << QStringList{"name"} << QVariantList{"bir"} << false << true << true;
        QTest::newRow("name any case, whole") << QStringList{"name"} << QVariantList{"ELM 2"} << true << false << true;
        QTest::newRow("lower case spelling first") << QStringList{"name"} << QVariantList{"alder 1"} << true << false << true;
        QTest::newRow("late in the order") << QStringList{"name"} << QVariantList{"iron"} << true << true << true;
        QTest::newRow("leading blank") << QStringList{"name"} << QVariantList{" 2"} << false << true << true;
        QTest::newRow("no such name") << QStringList{"name"} << QVariantList{"Zebra"} << true << true << false;
        QTest::newRow("key") << QStringList{"code", "kind"} << QVariantList{"C38", "a"} << false << false << true;
        QTest::newRow("key of another kind") << QStringList{"code", "kind"} << QVariantList{"C38", "b"} << false << false
                                             << false;
        QTest::newRow("code any case") << QStringList{"code"} << QVariantList{"c27"} << true << false << true;
        QTest::newRow("empty name: null or empty") << QStringList{"name"} << QVariantList{""} << false << false << true;
    }
    void locateAsksTheDatabase()
    {
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, anyCase);
        QFETCH(bool, partial);
        QFETCH(bool, found);
        auto whole = byName(0);
        whole->open();
        QCOMPARE(whole->locate(fields, values, {anyCase, partial}), found);
        const QString expected = found ? whole->fieldByName("code").asString() : QString();

        auto d = byName(4);
        d->open();
        const QString before = d->fieldByName("code").asString();
        QCOMPARE(d->locate(fields, values, {anyCase, partial}), found);
        if (!found) {
            QCOMPARE(d->fieldByName("code").asString(), before);
            return;
        }
        QCOMPARE(d->fieldByName("code").asString(), expected);
        QVERIFY(d->recordCount() <= 4 + 2);
        // The neighbours are the database's.
        const int at = int(all.indexOf(expected));
        if (at + 1 < all.size()) {
            d->next();
            QCOMPARE(d->fieldByName("code").asString(), all[at + 1]);
            d->prior();
        }
        d->prior();
        if (at > 0) QCOMPARE(d->fieldByName("code").asString(), all[at - 1]);
    }

    void gridFetchesTheNextPage()
    {
        auto d = byName(5);
        d->open();
        QVERIFY(d->canFetchMore());
        d->fetchMore();
        QCOMPARE(d->recordCount(), 10);
        QCOMPARE(d->fieldByName("code").asString(), all.first());  // the current row stays
        while (d->canFetchMore()) d->fetchMore();
        QCOMPARE(d->recordCount(), int(all.size()));
    }

    // The row filter goes to the database: equal fields and a range of the
    // order's first field, the end of the alphabet included.
    void rowFilter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("kind b") << "b" << "" << "";
        QTest::newRow("B names") << "" << "B " << "B~";
        QTest::newRow("I names, kind a") << "a" << "I " << "I~";
        QTest::newRow("lower case") << "" << "a" << "z~";
        QTest::newRow("Z: nothing") << "" << "Z " << "Z~";
    }
    void rowFilter()
    {
        QFETCH(QString, kind);
        QFETCH(QString, low);
        QFETCH(QString, high);
        QStringList expected;
        QString sql = QStringLiteral("SELECT code FROM addr WHERE 1 = 1");
        Params p;
        if (!kind.isEmpty()) {
            sql += QStringLiteral(" AND kind = :k");
            p.insert("k", kind);
        }
        if (!low.isEmpty()) {
            sql += QStringLiteral(" AND name >= :lo AND name < :hi");
            p.insert("lo", low);
            p.insert("hi", high);
        }
        QSqlQuery q = t->db().exec(sql + QStringLiteral(" ORDER BY name, code, kind"), p);
        while (q.next()) expected << q.value(0).toString();

        auto d = byName(2);
        TableDataset::RowFilter f;
        if (!kind.isEmpty()) f.equal = {{QStringLiteral("kind"), kind}};
        if (!low.isEmpty()) {
            f.low = low;
            f.high = high;
        }
        d->open();
        d->setRowFilter(f);
        QCOMPARE(walk(*d, false), expected);
        QCOMPARE(walk(*d, true), expected);
        d->setRowFilter({});
        QCOMPARE(walk(*d, false), all);
    }

    // Another table's columns beside each row (a row without a partner has
    // them null) and conditions of the caller's own: pages both ways, and
    // locate on columns both tables have (code, name) reads the table's own.
    void joinedColumnsAndConditions()
    {
        Db &db = t->db();
        data::applySchemaScript(db, QStringLiteral(
            "CREATE TABLE owner (code VARCHAR(12) NOT NULL PRIMARY KEY, name VARCHAR(40), label VARCHAR(20));"));
        db.refreshCatalogue();
        for (const char *code : {"C01", "C05", "C31"})
            db.exec(QStringLiteral("INSERT INTO owner (code, name, label) VALUES (:c, 'Owner', :l)"),
                    {{"c", code}, {"l", QStringLiteral("of ") + QLatin1String(code)}});
        QStringList expected;
        QSqlQuery q = db.exec(QStringLiteral("SELECT code FROM addr WHERE kind = 'a' ORDER BY name, code, kind"));
        while (q.next()) expected << q.value(0).toString();
        q.finish();

        auto d = byName(3);
        d->setJoin(QStringLiteral("owner"), QStringLiteral("code"), {QStringLiteral("label")});
        d->setRowFilter({{}, {}, {}, {QStringLiteral("addr.kind = :kind")}, {{QStringLiteral("kind"), QStringLiteral("a")}}});
        d->open();
        QCOMPARE(d->recordCount(), 3);
        QCOMPARE(walk(*d, false), expected);
        QCOMPARE(walk(*d, true), expected);
        d->close();
        d->open();
        QVERIFY(d->locate("code", "C31"));
        QCOMPARE(d->fieldByName("label").asString(), QStringLiteral("of C31"));
        QVERIFY(d->recordCount() < int(expected.size()));
        QVERIFY(d->locate("code", "C02"));
        QVERIFY(d->fieldByName("label").isNull());
        QVERIFY(!d->locate("code", "C03"));  // kind b
        const QString name = d->fieldByName("name").asString();
        QVERIFY(d->locate(QStringList{"name"}, QVariantList{name.toUpper()}, {true, false}));
        const QString found = d->fieldByName("name").asString();  // the first spelling in the order
        QCOMPARE(found.toUpper(), name.toUpper());
        d->refresh();
        QCOMPARE(d->fieldByName("name").asString(), found);

        // Without a table name its own statement runs, read whole.
        auto text = std::make_unique<TableDataset>(&db, QStringLiteral("qText"), QString());
        text->setSql(QStringLiteral("SELECT code FROM addr WHERE kind = :k ORDER BY code"));
        text->setParam(QStringLiteral("k"), QStringLiteral("b"));
        text->open();
        QCOMPARE(text->recordCount(), 14);
        QVERIFY(!text->canFetchMore());
        text->refresh();
        QCOMPARE(text->recordCount(), 14);
    }

    // A refresh reads the window again from its first row and keeps the
    // current row by its key; a row another connection added is found by
    // locate and read in its place.
    void refreshKeepsTheRowAndShowsOthersRows()
    {
        auto d = byName(4);
        d->open();
        QVERIFY(d->locate("code", "C25"));
        d->next();
        const QString current = d->fieldByName("code").asString();
        auto other = t->openAnother();
        other->exec(QStringLiteral("INSERT INTO addr (code, kind, name) VALUES ('N1', 'a', 'Hazel 1')"));
        d->refresh();
        QCOMPARE(d->fieldByName("code").asString(), current);
        QVERIFY(d->locate(QStringList{"name"}, QVariantList{"hazel 1"}, {true, false}));
        QCOMPARE(d->fieldByName("code").asString(), QStringLiteral("C11"));
        d->next();
        QCOMPARE(d->fieldByName("code").asString(), QStringLiteral("N1"));
    }

    // A post that another connection's change refuses keeps the page and
    // the operator's value; the second post goes through.
    void refusedPostInsideAPage()
    {
        auto d = byName(3);
        d->open();
        QVERIFY(d->locate("code", "C20"));
        auto other = t->openAnother();
        other->exec(QStringLiteral("UPDATE addr SET name = 'Changed' WHERE code = 'C20'"));
        d->edit();
        d->fieldByName("name").setAsString(QStringLiteral("Mine"));
        try {
            d->post();
            QFAIL("the post was not refused");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), ErrorKind::Changed);
        }
        QCOMPARE(d->fieldByName("code").asString(), QStringLiteral("C20"));
        QCOMPARE(d->fieldByName("name").asString(), QStringLiteral("Mine"));
        d->post();
        QCOMPARE(t->db().scalar(QStringLiteral("SELECT name FROM addr WHERE code = 'C20'")).toString(), QStringLiteral("Mine"));
    }
};

VELMORA_DB_TEST_MAIN(TestTablePages)
#include "tst_tablepages.moc"
