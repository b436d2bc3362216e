// Stored grid layouts on both engines: seeding, widths the operator drags,
// user copies, hidden columns, titles and positions.
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "platform/data/DbGrid.h"
#include "platform/os/Os.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/TestApp.h"

#include <QHeaderView>
#include <QProcess>
#include <QSqlRecord>

using data::ColType;
using data::ColumnSpec;

namespace {

const QString kForm = QStringLiteral("frmTest");
const QString kGrid = QStringLiteral("dbgTest");

// A window holding one grid, with its width memory; drags are stored through DrawColDG.
struct Window {
    std::unique_ptr<QWidget> form;
    data::DbGrid *grid = nullptr;
    std::vector<int> widths;

    void drag(int column, int width) { grid->horizontalHeader()->resizeSection(column, width); }
    QStringList fields() const
    {
        QStringList f;
        for (int i = 0; i < grid->columns().count(); ++i) f << grid->columns().fieldName(i);
        return f;
    }
    QStringList titles() const
    {
        QStringList f;
        for (int i = 0; i < grid->columns().count(); ++i) f << grid->columns().title(i);
        return f;
    }
};

}  // namespace

class TestDmXUtilDG : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestApp> app;
    TdmXUtilDG *dg = nullptr;
    std::unique_ptr<ui::ScriptedSeam> seam;
    std::unique_ptr<data::MemDataset> ds;
    std::unique_ptr<data::DataSource> src;
    QString me;

    data::Db &db() { return app->db(); }

    // The columns of a grid as a window designs them.
    static QList<ColumnSpec> designed()
    {
        return {{"LabNo", "Lab", 80},       {"Zip", {}, 50},    {"LabsZRowInsert", {}, 100},
                {"Amount", {}, 70},         {"Secret", {}, 40, false}, {{}, "Blank", 30}};
    }

    std::unique_ptr<Window> window(const QList<ColumnSpec> &columns, const QString &form = kForm,
                                   const QString &grid = kGrid)
    {
        auto w = std::make_unique<Window>();
        w->form = std::make_unique<QWidget>();
        w->form->setObjectName(form);
        w->grid = new data::DbGrid(w->form.get());
        w->grid->setObjectName(grid);
        w->grid->setDataSource(src.get());
        w->grid->columns().set(columns);
        Window *raw = w.get();
        connect(w->grid, &data::DbGrid::columnWidthChanged, w->form.get(), [this, raw, form](int c, int, int width) {
            dg->DrawColDG(form, *raw->grid, c, width, raw->widths);
        });
        return w;
    }

    // A grid that takes its columns from the store: one column without a field.
    std::unique_ptr<Window> storedWindow(const QString &form = kForm, const QString &grid = kGrid)
    {
        return window({ColumnSpec{}}, form, grid);
    }

    void addRow(const QVariant &user, const QString &form, const QString &grid, const QString &field, int show,
                int column, int size, const QVariant &title)
    {
        db().exec(QStringLiteral("INSERT INTO ApplDG (DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, "
                                 "DGColumn, DGSize, DGTitle) VALUES (:k, :u, :f, :g, :d, :s, :c, :z, :t)"),
                  {{"k", 1000 + column}, {"u", user}, {"f", form}, {"g", grid}, {"d", field}, {"s", show},
                   {"c", column}, {"z", size}, {"t", title}});
    }

    // Three shown master columns and one hidden one.
    void addMaster(const QString &form = kForm, const QString &grid = kGrid)
    {
        addRow(QVariant(), form, grid, "LabNo", 1, 0, 90, "Lab No");
        addRow(QVariant(), form, grid, "Hidden", 0, -1, 60, "Hidden");
        addRow(QVariant(), form, grid, "Zip", 1, 1, 0, "Zip Code");
        addRow(QVariant(), form, grid, "Amount", 1, 2, 75, "Amount Due");
    }

    QList<QVariantMap> rows(const QString &where, const data::Params &params = {})
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM ApplDG WHERE ") + where
                                    + QStringLiteral(" ORDER BY ApplDGRowID"),
                                params);
        QList<QVariantMap> out;
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < q.record().count(); ++i) m.insert(q.record().fieldName(i).toLower(), q.value(i));
            out << m;
        }
        return out;
    }

    QList<QVariantMap> masterRows(const QString &form = kForm)
    {
        return rows(QStringLiteral("DGUserName IS NULL AND DGFormName = :f AND DGGrid = :g"), {{"f", form}, {"g", kGrid}});
    }

    int size(const QString &where, const data::Params &params = {})
    {
        return db().scalar(QStringLiteral("SELECT DGSize FROM ApplDG WHERE ") + where, params).toInt();
    }

private slots:
    void init()
    {
        app = std::make_unique<testsupport::TestApp>();
        dg = &app->gridLayoutModule;
        seam = std::make_unique<ui::ScriptedSeam>();
        ds = std::make_unique<data::MemDataset>();
        for (const char *name : {"LabNo", "Zip", "Amount", "Secret", "Hidden"}) ds->addField({name, ColType::Text, 20});
        ds->addField({"LabsZRowInsert", ColType::DateTime});
        ds->open();
        src = std::make_unique<data::DataSource>(ds.get());
        me = os::userName().left(64);
    }

    void cleanup()
    {
        src.reset();
        ds.reset();
        seam.reset();
        app.reset();
    }

    // The master layout of a designed grid comes into being at its first show:
    // shown columns numbered in order, "Zip" kept, the audit column and the
    // column without field left out, the hidden column stored as hidden.
    void firstShowSeedsMasterRows()
    {
        auto w = window(designed());
        dg->ShowDG(*w->grid, w->widths);
        const QList<QVariantMap> seeded = masterRows();
        QCOMPARE(seeded.size(), 4);
        const QStringList fields{"LabNo", "Zip", "Amount", "Secret"};
        const QList<int> shown{1, 1, 1, 0}, column{0, 1, 2, -1}, width{80, 50, 70, 40};
        QSet<int> keys;
        for (int i = 0; i < 4; ++i) {
            const QVariantMap &r = seeded[i];
            QCOMPARE(r["dgfield"].toString(), fields[i]);
            QCOMPARE(r["dgtitle"].toString(), fields[i]);
            QCOMPARE(r["dgshow"].toInt(), shown[i]);
            QCOMPARE(r["dgcolumn"].toInt(), column[i]);
            QCOMPARE(r["dgsize"].toInt(), width[i]);
            QCOMPARE(r["dgformname"].toString(), kForm);
            QVERIFY(!r["dgzrowinsert"].isNull());
            keys << r["dgkey"].toInt();
        }
        QCOMPARE(keys.size(), 4);  // each from the counter
        QVERIFY(!keys.contains(0));

        // The designed grid keeps its columns; the memory holds their widths.
        QCOMPARE(w->fields(), (QStringList{"LabNo", "Zip", "LabsZRowInsert", "Amount", "Secret", ""}));
        QCOMPARE(w->widths, (std::vector<int>{80, 50, 100, 70, 0, 30}));

        // Seeded once.
        auto again = window(designed());
        dg->ShowDG(*again->grid, again->widths);
        QCOMPARE(masterRows().size(), 4);
        QVERIFY(seam->shown().isEmpty());
    }

    // A window's own columns: used when nothing is stored (and stored then),
    // never when a layout is stored; a grid still showing every field starts
    // over; a stored title that is the bare field name shows the field's label.
    void ownColumnsWhenNothingIsStored()
    {
        ds->fieldByName("Zip").displayLabel = QStringLiteral("Zip Code");
        const QList<ColumnSpec> own{{"LabNo", "Lab", 80}, {"Zip", {}, 50}};
        auto first = window({});
        first->grid->columns().restoreDefault();
        QVERIFY(first->grid->columns().count() > 2);
        dg->ShowDG(*first->grid, first->widths, own);
        QCOMPARE(first->fields(), (QStringList{"LabNo", "Zip"}));
        QCOMPARE(first->titles(), (QStringList{"Lab", "Zip Code"}));
        QCOMPARE(masterRows().size(), 2);

        db().exec(QStringLiteral("UPDATE ApplDG SET DGSize = 120 WHERE DGField = 'LabNo'"));
        auto next = window({});
        next->grid->columns().restoreDefault();
        dg->ShowDG(*next->grid, next->widths, {{"Amount", {}, 70}, {"Secret", {}, 40}});
        QCOMPARE(next->fields(), (QStringList{"LabNo", "Zip"}));
        QCOMPARE(next->titles(), (QStringList{"LabNo", "Zip Code"}));
        QCOMPARE(next->grid->columnWidth(0), 120);
        QCOMPARE(masterRows().size(), 2);
    }

    // Stored rows never rebuild a grid of two or more columns.
    void designedGridIsNotRebuilt()
    {
        addMaster();
        auto w = window({{"Zip"}, {"LabNo"}});
        dg->ShowDG(*w->grid, w->widths);
        QCOMPARE(w->fields(), (QStringList{"Zip", "LabNo"}));
        QCOMPARE(masterRows().size(), 4);
    }

    void draggedWidthStoredAndAppliedAtNextShow()
    {
        auto w = window(designed());
        dg->ShowDG(*w->grid, w->widths);
        w->drag(3, 123);
        QCOMPARE(size("DGField = 'Amount'"), 123);
        QCOMPARE(w->widths[3], 123);
        QCOMPARE(size("DGField = 'LabNo'"), 80);

        auto next = storedWindow();
        dg->ShowDG(*next->grid, next->widths);
        QCOMPARE(next->fields(), (QStringList{"LabNo", "Zip", "Amount"}));
        QCOMPARE(next->grid->columnWidth(2), 123);
        QCOMPARE(next->widths[2], 123);

        // A drag in the rebuilt grid is stored as well.
        next->drag(0, 140);
        QCOMPARE(size("DGField = 'LabNo'"), 140);
        QCOMPARE(masterRows().size(), 4);
    }

    // The first drag on a grid that has no layout yet seeds it, then stores the width.
    void firstDragSeeds()
    {
        auto w = window({{"LabNo", {}, 80}, {"Zip", {}, 50}});
        w->drag(1, 66);
        const QList<QVariantMap> seeded = masterRows();
        QCOMPARE(seeded.size(), 2);
        QCOMPARE(seeded[1]["dgsize"].toInt(), 66);
        QCOMPARE(w->widths.size(), size_t(2));
        QCOMPARE(w->widths[1], 66);
    }

    void userCopyAppliesInsteadOfMaster()
    {
        addMaster();
        dg->CopyBlankRows(me, kForm, kGrid);
        db().exec(QStringLiteral("UPDATE ApplDG SET DGTitle = 'Mine', DGSize = 99 "
                                 "WHERE DGUserName IS NOT NULL AND DGField = 'LabNo'"));
        auto w = storedWindow();
        dg->ShowDG(*w->grid, w->widths);
        // Exactly the copy's three columns: the master rows are not added.
        QCOMPARE(w->fields(), (QStringList{"LabNo", "Zip", "Amount"}));
        QCOMPARE(w->titles(), (QStringList{"Mine", "Zip Code", "Amount Due"}));
        QCOMPARE(w->grid->columnWidth(0), 99);

        // The operator's drags go into their copy; the master stays.
        w->drag(2, 111);
        QCOMPARE(size("DGUserName IS NOT NULL AND DGField = 'Amount'"), 111);
        QCOMPARE(size("DGUserName IS NULL AND DGField = 'Amount'"), 75);
    }

    // Another user's copy and a grid of the same name in another window do not apply.
    void onlyTheApplyingLayoutIsShown()
    {
        addMaster();
        addMaster(QStringLiteral("frmOther"));
        addRow("SOMEONE", kForm, kGrid, "Zip", 1, 0, 10, "Theirs");
        addRow("SOMEONE", kForm, kGrid, "LabNo", 1, 1, 10, "Theirs too");
        auto w = storedWindow();
        dg->ShowDG(*w->grid, w->widths);
        QCOMPARE(w->fields(), (QStringList{"LabNo", "Zip", "Amount"}));
        QCOMPARE(w->titles(), (QStringList{"Lab No", "Zip Code", "Amount Due"}));

        // A drag in the other window's grid stays in its own layout.
        auto other = storedWindow(QStringLiteral("frmOther"));
        dg->ShowDG(*other->grid, other->widths);
        other->drag(0, 150);
        QCOMPARE(size("DGFormName = 'frmOther' AND DGField = 'LabNo'"), 150);
        QCOMPARE(size("DGFormName = 'frmTest' AND DGUserName IS NULL AND DGField = 'LabNo'"), 90);
        QCOMPARE(size("DGUserName = 'SOMEONE' AND DGField = 'LabNo'"), 10);
    }

    void hiddenColumnsStayHidden()
    {
        // Seeded from a grid with a hidden column: rebuilt without it.
        auto w = window(designed());
        dg->ShowDG(*w->grid, w->widths);
        auto next = storedWindow();
        dg->ShowDG(*next->grid, next->widths);
        QVERIFY(!next->fields().contains("Secret"));

        // A user copy takes the shown columns only, and shows none of the hidden.
        dg->CopyBlankRows(me, kForm, kGrid);
        QCOMPARE(rows("DGUserName IS NOT NULL").size(), 3);
        auto mine = storedWindow();
        dg->ShowDG(*mine->grid, mine->widths);
        QCOMPARE(mine->fields(), (QStringList{"LabNo", "Zip", "Amount"}));
    }

    void titlesAndWidthsAsStored()
    {
        addRow(QVariant(), kForm, kGrid, "LabNo", 1, 0, 0, "lab no.");
        addRow(QVariant(), kForm, kGrid, "Zip", 1, 1, 64, QVariant());
        addRow(QVariant(), kForm, kGrid, "Amount", 1, 2, -5, "Due");
        auto w = storedWindow();
        dg->ShowDG(*w->grid, w->widths);
        QCOMPARE(w->fields(), (QStringList{"LabNo", "Zip", "Amount"}));
        QCOMPARE(w->grid->columns().at(0).title, QStringLiteral("lab no."));
        QCOMPARE(w->grid->columns().title(1), QStringLiteral("Zip"));  // no title: the field's label
        QCOMPARE(w->grid->columns().at(2).title, QStringLiteral("Due"));
        // 0 or less leaves the grid's own width.
        QCOMPARE(w->grid->columns().at(0).width, 0);
        QCOMPARE(w->grid->columnWidth(1), 64);
        QCOMPARE(w->grid->columns().at(2).width, 0);
        QVERIFY(w->grid->columnWidth(2) > 0);
        QCOMPARE(w->widths.size(), size_t(3));
    }

    // Positions outside the columns are passed over; a gap stays a column without field.
    void positionsOutsideTheGridAreIgnored()
    {
        addRow(QVariant(), kForm, kGrid, "LabNo", 1, 0, 0, "Lab");
        addRow(QVariant(), kForm, kGrid, "Zip", 1, 1, 0, "Zip");
        addRow(QVariant(), kForm, kGrid, "Amount", 1, 7, 0, "Amount");
        addRow(QVariant(), kForm, kGrid, "Secret", 1, -1, 0, "Secret");
        auto w = storedWindow();
        dg->ShowDG(*w->grid, w->widths);
        QCOMPARE(w->fields(), (QStringList{"LabNo", "Zip", "", ""}));
        QVERIFY(seam->shown().isEmpty());
    }

    void copyBlankRows_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("user");
        QTest::newRow("one grid") << kGrid << 3 << "Tester";
        QTest::newRow("every grid of the window") << QString() << 4 << "Tester";
        // A domain login is kept whole: another user whose name begins the
        // same way keeps a layout of their own.
        QTest::newRow("domain login") << kGrid << 3 << "WATERLAB\\maria.fernandez-rodriguez";
        QTest::newRow("64 characters") << kGrid << 3 << QString(64, u'm');
    }

    void copyBlankRows()
    {
        QFETCH(QString, grid);
        QFETCH(int, copies);
        QFETCH(QString, user);
        addMaster();
        addRow(QVariant(), kForm, "dbgSecond", "Zip", 1, 0, 30, "Zip");
        addRow(QVariant(), "frmOther", kGrid, "LabNo", 1, 0, 30, "Lab");
        addRow("SOMEONE", kForm, kGrid, "LabNo", 1, 0, 30, "Theirs");
        if (user.size() > 15) addRow(user.left(15), kForm, kGrid, "LabNo", 1, 0, 30, "A namesake's");
        dg->CopyBlankRows(user, kForm, grid);
        const QList<QVariantMap> made = rows("DGUserName = :u", {{"u", user}});
        QCOMPARE(made.size(), copies);
        for (const QVariantMap &r : made) {
            QCOMPARE(r["dgformname"].toString(), kForm);
            QCOMPARE(r["dgshow"].toInt(), 1);
            const QList<QVariantMap> master = rows(
                "DGUserName IS NULL AND DGFormName = :f AND DGGrid = :g AND DGField = :d",
                {{"f", kForm}, {"g", r["dggrid"]}, {"d", r["dgfield"]}});
            QCOMPARE(master.size(), 1);
            for (const char *col : {"dgkey", "dgcolumn", "dgsize", "dgtitle"})
                QCOMPARE(r[col].toString(), master.first()[col].toString());
        }
        QVERIFY(!dg->qApplDG->active());
    }

    void saveGridWidth()
    {
        auto w = window({{"LabNo", {}, 80}, {"Zip", {}, 50}, {"Secret", {}, 40, false}});
        dg->ShowDG(*w->grid, w->widths);
        w->grid->setColumnWidth(0, 81);  // by code: not reported as a drag
        w->grid->setColumnWidth(1, 52);
        QCOMPARE(size("DGField = 'LabNo'"), 80);
        dg->SaveGridWidth(kForm, *w->grid);
        QCOMPARE(size("DGField = 'LabNo'"), 81);
        QCOMPARE(size("DGField = 'Zip'"), 52);
        QCOMPARE(size("DGField = 'Secret'"), 40);
    }

    // A failure while storing a drag is shown; the memory keeps the old width so the next drag tries again.
    void dragFailureIsShown()
    {
        auto w = window({{"LabNo", {}, 80}, {"Zip", {}, 50}});
        dmXAppl = nullptr;
        w->drag(0, 90);
        dmXAppl = &app->applModule;
        QCOMPARE(seam->lastText(), QStringLiteral("The application data module is not created."));
        QCOMPARE(seam->shown().last().icon, ui::Seam::Icon::Error);
        QVERIFY(masterRows().isEmpty());
        QCOMPARE(w->widths[0], 0);
        w->drag(0, 95);
        QCOMPARE(size("DGField = 'LabNo'"), 95);
    }

    // Three programs seeding the same grid at the same moment make one master
    // layout; a copy made twice for a user is made once.
    void layoutMadeOnceByDesksAtOnce()
    {
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(LAYOUT_PROBE), {app->testDb().dataSetting(), kForm, kGrid});
            QVERIFY(p->waitForStarted(60000));
            while (!p->canReadLine()) QVERIFY(p->waitForReadyRead(60000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
            desks.push_back(std::move(p));
        }
        for (auto &p : desks) p->write("go\n");
        for (auto &p : desks) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QList<QVariantMap> made = masterRows();
        QStringList fields;
        for (const QVariantMap &r : made) fields << r.value("dgfield").toString();
        fields.sort();
        QCOMPARE(fields, (QStringList{"Amount", "Customer_code", "LabNo"}));

        dg->CopyBlankRows(me, kForm, kGrid);
        dg->CopyBlankRows(me, kForm, kGrid);
        QCOMPARE(rows(QStringLiteral("DGUserName = :u"), {{"u", me}}).size(), 3);
        // This program sees the layout the others made.
        auto w = storedWindow();
        dg->ShowDG(*w->grid, w->widths);
        QCOMPARE(w->fields().size(), 3);
    }
};

VELMORA_DB_TEST_MAIN(TestDmXUtilDG)
#include "tst_dmxutildg.moc"
