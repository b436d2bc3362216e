// The micro methods window on both engines: it opens the methods table, rows
// are changed, added and deleted in the grid, and closing posts the pending
// row (or stays open when the database refuses it).
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/catalogue/H2oMethods.h"
#include "tests/support/Checks.h"
#include "tests/support/TestDb.h"

#include <QPushButton>

using testsupport::count;

using Button = ui::Seam::Button;

class TestH2oMethods : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<TDataModule_Lab1> lab;
    // The single connection all of this fixture's checks read through.
    data::TableDataset *table = nullptr;  // the lab module's methods table
    std::unique_ptr<TFrmH2oMethods> w;

    data::Db &db() { return t->db(); }
    // A failed QVERIFY here returns only from this helper, and the calling test carries on.
    void showWindow()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Types text into a cell of the current row as the grid's editor does.
    bool typeInto(const QString &field, const QString &text)
    {
        // Works on the grid's dataset model, so the edit takes the same path as typing into a
        // cell.
        data::DatasetModel *m = w->DBGrid1->datasetModel();
        // recNo() counts from 1 and model rows from 0, so record 2 is model row 1. The bool from
        // setData is returned so callers can QVERIFY that the cell took the text.
        return m->setData(m->index(table->recNo() - 1, m->columnOf(field)), text);
    }

private slots:
    void init();
    void cleanup();

    void showOpensTheTable();
    void changeInPlaceAndClose();
    void addRowsWithTheKeyboard();
    void deleteAsks_data();
    void deleteAsks();
    void refusedRowKeepsTheWindowOpen();
};

void TestH2oMethods::init()
{
    // Builds everything afresh for each test: the database first, then the prompt seam, then two
    // seeded rows, then the lab module on that database, then the window bound to the module's
    // data source.
    t = std::make_unique<testsupport::TestDb>();
    user = std::make_unique<ui::ScriptedSeam>();
    // The one :c value fills both Colilert and SM9223, so COLILERT is seeded true in both and MMF
    // false in both.
    for (const char *m : {"COLILERT", "MMF"})
        db().exec(QStringLiteral("INSERT INTO H2oMethod (Method, Colilert, SM9223, Other) VALUES (:m, :c, :c, '')"),
                  {{"m", m}, {"c", QString::fromLatin1(m) == QLatin1String("COLILERT")}});
    lab = std::make_unique<TDataModule_Lab1>(&db());
    table = lab->Table_Method;
    w = std::make_unique<TFrmH2oMethods>(lab->DataSource_Method);
}

void TestH2oMethods::cleanup()
{
    // Torn down in the reverse of init. The window goes before the module whose data source it was
    // given, and the module goes before the database.
    w.reset();
    lab.reset();
    user.reset();
    t.reset();
}

void TestH2oMethods::showOpensTheTable()
{
    showWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Edit H2o Methods"));
    QVERIFY(table->active());
    // Two rows, one for each row seeded in init.
    QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
    const data::DbGridColumns &cols = w->DBGrid1->columns();
    // An index above zero means the column is present and is not the first one. A missing column
    // would give -1.
    QVERIFY(cols.indexOf("Colilert-18") > 0);
    QVERIFY(cols.indexOf("mColiBlue") > 0);
    QVERIFY(w->DBGrid1->isColumnHidden(cols.indexOf("H2oMethodRowID")));
    QCOMPARE(w->BitBtn_Close->text(), QStringLiteral("&Close"));
}

void TestH2oMethods::changeInPlaceAndClose()
{
    showWindow();
    QVERIFY(table->locate("Method", "MMF"));
    // Typing into a cell of the located MMF row puts the table into Edit. The next check depends
    // on that.
    QVERIFY(typeInto("SM9222B", "True"));
    QVERIFY(typeInto("Other", "SM 9222 B"));
    QCOMPARE(table->state(), data::DsState::Edit);
    // Clicking Close must post the pending edit before the window hides. The count query then
    // reads the stored row.
    QTest::mouseClick(w->BitBtn_Close, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QCOMPARE(table->state(), data::DsState::Browse);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod WHERE Method = 'MMF' AND SM9222B = TRUE AND Other = 'SM 9222 B'"), 1);
}

void TestH2oMethods::addRowsWithTheKeyboard()
{
    showWindow();
    w->DBGrid1->setFocus();
    // Insert starts a new row, so the table enters Insert state before anything is typed.
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    QCOMPARE(table->state(), data::DsState::Insert);
    QVERIFY(typeInto("Method", "MMO-MUG"));
    // "T" is accepted as true for the flag, as the final count with Colilert = TRUE shows.
    QVERIFY(typeInto("Colilert", "T"));
    // Down on the last row posts it and starts the next; an untouched new row starts no other.
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    // Two seeded rows plus MMO-MUG make three stored rows, and a fresh row is already in Insert.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod"), 3);
    QCOMPARE(table->state(), data::DsState::Insert);
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    // Three stored rows plus the one pending new row. The second Down on that untouched row added
    // nothing further.
    QCOMPARE(table->recordCount(), 4);
    QVERIFY(typeInto("Method", "QUANTI"));
    // Closing posts QUANTI, bringing the stored count to four.
    w->close();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod"), 4);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod WHERE Method = 'MMO-MUG' AND Colilert = TRUE"), 1);
}

void TestH2oMethods::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    // Each row gives the scripted answer and the stored rows left afterwards. Ok removes MMF,
    // leaving 1 of the 2 seeded rows. Cancel leaves both.
    QTest::newRow("ok deletes") << int(Button::Ok) << 1;
    QTest::newRow("cancel keeps") << int(Button::Cancel) << 2;
}

void TestH2oMethods::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    showWindow();
    QVERIFY(table->locate("Method", "MMF"));
    // The answer is queued before the key press because the confirmation runs while the key is
    // being handled.
    user->answer(Button(answer));
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(user->lastText(), QStringLiteral("Delete record?"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod"), left);
    // COLILERT survives in both cases, so only the current row is ever deleted.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM H2oMethod WHERE Method = 'COLILERT'"), 1);
}

void TestH2oMethods::refusedRowKeepsTheWindowOpen()
{
    showWindow();
    QVERIFY(table->locate("Method", "MMF"));
    QVERIFY(typeInto("Other", "EC-MUG"));
    // A second connection removes the row being edited, so posting it on close fails. The window
    // stays open, shows an error and keeps the table in Edit.
    t->openAnother()->exec(QStringLiteral("DELETE FROM H2oMethod WHERE Method = 'MMF'"));
    w->close();
    QVERIFY(w->isVisible());
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
    QCOMPARE(table->state(), data::DsState::Edit);
}

VELMORA_DB_TEST_MAIN(TestH2oMethods)
#include "tst_h2omethods.moc"
