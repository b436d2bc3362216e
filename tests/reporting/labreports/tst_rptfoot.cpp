// The report-footer window on both engines: the lab's footer and the library
// of standard paragraphs, saving on close, "Cance&l" dropping the lab's
// edits, the library's own buttons, and a second desk changing the lab
// meanwhile.
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/labreports/RptFoot.h"
#include "samples/labs/DataModule_Lab1.h"
#include "tests/support/LabFixture.h"
#include "tests/support/Checks.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>

namespace {

// The one lab every test works on. init inserts it with the footer 'Existing text' and the
// location 'Plant', and the expected strings below build on those two values.
const QString LabNo = QStringLiteral("20240321-001");

// A post refused because another desk changed the row.
const QString ReadAgain =
    QStringLiteral("The record was changed by another user and has been read again: make the change again.");

}  // namespace

// Each test gets a fresh World from init, with that lab's row opened in the lab module's
// Query_Lab, and cleanup drops the World so nothing carries over to the next test. The window is
// built on the lab module in each test.
class TestRptFoot : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::World> world;
    // Borrowed from world: it answers modal dialogs through onModal and records the messages
    // shown, and it is valid only until cleanup resets world.
    ui::ScriptedSeam *user = nullptr;
    TDataModule_Lab1 *lab = nullptr;

    data::Db &db() { return world->db(); }

    void addParagraph(const QVariant &seq, const QString &memo)
    {
        // RptFootKey is left out so the database assigns it. library() sorts by that key, so it
        // lists rows in the order they were added. A null QVariant seq stores a paragraph with no
        // display order.
        db().exec(QStringLiteral("INSERT INTO RptFoot (RptFootDisplaySeq, RptFootMemo) VALUES (:s, :m)"),
                  {{"s", seq}, {"m", memo}});
    }
    QString storedFooter()
    {
        // Read from the database, not from Query_Lab, so only posted edits show up here and an
        // edit still pending in the dataset does not.
        return db().scalar(QStringLiteral("SELECT LabsRptFootMemo FROM Labs WHERE LabNo = :n"), {{"n", LabNo}}).toString();
    }
    QString storedLocation()
    {
        return db().scalar(QStringLiteral("SELECT Location FROM Labs WHERE LabNo = :n"), {{"n", LabNo}}).toString();
    }
    QStringList library()
    {
        // Each row becomes "order text", with "-" for a null order. For example, seq 5 and "Old
        // paragraph" give "5 Old paragraph".
        QSqlQuery q = db().exec(QStringLiteral("SELECT RptFootDisplaySeq, RptFootMemo FROM RptFoot ORDER BY RptFootKey"));
        QStringList out;
        while (q.next()) out << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString()) + u' ' + q.value(1).toString();
        return out;
    }
    // The paragraphs as the window lists them.
    static QStringList shownParagraphs(TfrmRptFoot &w)
    {
        QStringList out;
        const QAbstractItemModel *m = w.dbcgRptFoot->model();
        // Column 1 of the grid's model is where this test reads the paragraph text; doubleClickRow
        // targets the same column.
        for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 1)).toString();
        return out;
    }
    static void doubleClickRow(TfrmRptFoot &w, int row)
    {
        // The row is made current before the signal is emitted, so the window's double-click
        // handler receives the same index that is current.
        w.dbcgRptFoot->setCurrentIndex(w.dbcgRptFoot->model()->index(row, 1));
        emit w.dbcgRptFoot->doubleClicked(w.dbcgRptFoot->currentIndex());
    }
    static void type(QPlainTextEdit *memo, const QString &text)
    {
        // Focus and a cursor at the end make keyClicks append: " typed" after "Existing text"
        // gives "Existing text typed".
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, text);
    }
    QStringList messages() const { return testsupport::messages(*user); }

private slots:
    void init()
    {
        world = std::make_unique<labfixture::World>();
        user = world->user.get();
        lab = world->lab;
        db().exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType, Location, LabsRptFootMemo) "
                                 "VALUES (:n, 'SPRING1', 'C', 'Plant', 'Existing text')"),
                  {{"n", LabNo}});
        // Binds the lab number before opening. showPutsTheLabInEdit closes the dataset again to
        // check that FormShow reopens it.
        lab->Query_Lab->setParam(TDataModule_Lab1::ParamLab, LabNo);
        lab->Query_Lab->open();
    }
    void cleanup()
    {
        world.reset();
    }

    void appendParagraph_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("result");
        // An empty footer gets the paragraph alone, a trailing line break is not doubled, and a
        // footer using CR LF gets CR LF before the new paragraph.
        QTest::newRow("empty footer") << "" << "Para A" << "Para A";
        QTest::newRow("text") << "Existing" << "Para A" << "Existing\nPara A";
        QTest::newRow("ends with a line break") << "Existing\n" << "Para A" << "Existing\nPara A";
        QTest::newRow("CR LF text") << "One\r\nTwo" << "Para A" << "One\r\nTwo\r\nPara A";
        QTest::newRow("paragraph of two lines") << "Existing" << "A1\nA2" << "Existing\nA1\nA2";
    }
    void appendParagraph()
    {
        QFETCH(QString, footer);
        QFETCH(QString, paragraph);
        // QTEST compares the returned string with the current row's "result" column.
        QTEST(TfrmRptFoot::AppendParagraph(footer, paragraph), "result");
    }

    void windowLayout()
    {
        TfrmRptFoot w(*lab);
        QCOMPARE(w.windowTitle(), QStringLiteral("Report Footer"));
        const QList<std::pair<const char *, const char *>> buttons{
            {"btnClose", "&Close"},       {"btnLabSave", "Sa&ve"},         {"btnLabCancel", "Cance&l"},
            {"btnInsert", "&Insert Row"}, {"btnSaveChanges", "&Save"},     {"btnDeleteRow", "&Delete Row"},
            {"btnCancelChanges", "Ca&ncel Changes"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
            // The object name is the failure message, so a missing button is named in the test
            // output.
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromLatin1(caption));
        }
        QVERIFY(w.btnClose->isDefault());
        QVERIFY(w.findChild<QPlainTextEdit *>(QStringLiteral("dbMemoRptFoot")));
        QVERIFY(w.findChild<data::DbGrid *>(QStringLiteral("dbcgRptFoot")));
        QCOMPARE(w.Splitter1->orientation(), Qt::Vertical);
        // Eight library rows fit the grid.
        QVERIFY(w.dbcgRptFoot->minimumHeight() >= 8 * w.dbcgRptFoot->verticalHeader()->defaultSectionSize());

        // Made per use, maximized and modal through the seam.
        QString shownName;
        bool maximized = false;
        // Execute creates its own window, so the test sees it only through this hook. The hook
        // records the name and the maximized state, then returns Accepted instead of waiting for a
        // user.
        user->onModal([&](QDialog &d) {
            shownName = d.objectName();
            maximized = d.windowState() & Qt::WindowMaximized;
            return int(QDialog::Accepted);
        });
        TfrmRptFoot::Execute(*lab);
        QCOMPARE(shownName, QStringLiteral("frmRptFoot"));
        QVERIFY(maximized);
    }

    void showPutsTheLabInEdit()
    {
        // The inserts are out of order on purpose: one row has a null order and two share order 1,
        // which exercises every sort rule named below.
        addParagraph(2, "Para B");
        addParagraph(QVariant(), "Para Z");
        addParagraph(1, "Para A");
        addParagraph(1, "Para A2");
        // Closing the lab dataset makes FormShow open it itself, which the next lines check.
        lab->Query_Lab->close();
        TfrmRptFoot w(*lab);
        w.FormShow();
        QVERIFY(lab->Query_Lab->active());
        QCOMPARE(lab->Query_Lab->state(), data::DsState::Edit);
        QCOMPARE(w.dbMemoRptFoot->toPlainText(), QStringLiteral("Existing text"));
        // Empty order first, then by order, then in the order they were added.
        QCOMPARE(shownParagraphs(w), QStringList({"Para Z", "Para A", "Para A2", "Para B"}));
    }

    void doubleClickAppendsInTheOrderClicked()
    {
        addParagraph(1, "Para A");
        addParagraph(2, "Para B");
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        // Row 1 is clicked before row 0, so the footer follows the click order (B then A), not the
        // list order.
        doubleClickRow(w, 1);
        doubleClickRow(w, 0);
        QCOMPARE(w.dbMemoRptFoot->toPlainText(), QStringLiteral("Existing text\nPara B\nPara A"));
        // Closing posts the edit: the database then holds the text and no message was shown.
        w.btnCloseClick();
        QCOMPARE(storedFooter(), QStringLiteral("Existing text\nPara B\nPara A"));
        QVERIFY(messages().isEmpty());
    }

    void typedTextKeptBeforeAParagraph()
    {
        addParagraph(1, "Para A");
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        type(w.dbMemoRptFoot, QStringLiteral(" typed"));
        doubleClickRow(w, 0);
        QCOMPARE(w.dbMemoRptFoot->toPlainText(), QStringLiteral("Existing text typed\nPara A"));
    }

    void closingWithTheTitleBarSaves()
    {
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        type(w.dbMemoRptFoot, QStringLiteral(" and more"));
        // close() returns true here because the post succeeded, which is the opposite of
        // anotherDeskChangedTheLab.
        QVERIFY(w.close());
        QCOMPARE(storedFooter(), QStringLiteral("Existing text and more"));
        QCOMPARE(lab->Query_Lab->state(), data::DsState::Browse);
    }

    void saveStoresAndKeepsEditing()
    {
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        type(w.dbMemoRptFoot, QStringLiteral("!"));
        // Save posts the footer yet leaves Query_Lab in Edit and the window open, so typing can go
        // on.
        w.btnLabSaveClick();
        QCOMPARE(storedFooter(), QStringLiteral("Existing text!"));
        QCOMPARE(lab->Query_Lab->state(), data::DsState::Edit);
        QVERIFY(w.isVisible());
    }

    void cancelDropsEveryUnsavedLabEdit()
    {
        // Changed earlier in the lab window, not saved.
        lab->Query_Lab->edit();
        lab->Query_Lab->fieldByName(QStringLiteral("Location")).setAsString(QStringLiteral("Changed"));
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        type(w.dbMemoRptFoot, QStringLiteral(" typed"));
        w.btnLabCancelClick();
        QVERIFY(!w.isVisible());
        QCOMPARE(storedFooter(), QStringLiteral("Existing text"));
        // Both the database and the dataset's field are back to 'Plant', so the cancel dropped the
        // earlier lab-window edit as well as the typing.
        QCOMPARE(storedLocation(), QStringLiteral("Plant"));
        QCOMPARE(lab->Query_Lab->state(), data::DsState::Browse);
        QCOMPARE(lab->Query_Lab->fieldByName(QStringLiteral("Location")).asString(), QStringLiteral("Plant"));
        QCOMPARE(lab->Query_Lab->fieldByName(QStringLiteral("LabsRptFootMemo")).asString(), QStringLiteral("Existing text"));
    }

    void libraryButtons()
    {
        addParagraph(5, "Old paragraph");
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        // This is the window's own library dataset; the library buttons act on its current row.
        data::QueryDataset &q = *w.qRptFoot_;

        // Insert, fill, save: the key is the database's.
        w.btnInsertClick();
        QCOMPARE(q.state(), data::DsState::Insert);
        q.fieldByName(QStringLiteral("RptFootDisplaySeq")).setValue(3);
        q.fieldByName(QStringLiteral("RptFootMemo")).setAsString(QStringLiteral("New paragraph"));
        w.btnSaveChangesClick();
        QCOMPARE(q.state(), data::DsState::Browse);
        // The new row comes second because library() sorts by key, not by display order.
        QCOMPARE(library(), QStringList({"5 Old paragraph", "3 New paragraph"}));
        QVERIFY(!q.fieldByName(QStringLiteral("RptFootKey")).isNull());

        // Cancel Changes drops an unsaved edit of the row.
        q.edit();
        q.fieldByName(QStringLiteral("RptFootMemo")).setAsString(QStringLiteral("Never kept"));
        w.btnCancelChangesClick();
        QCOMPARE(q.fieldByName(QStringLiteral("RptFootMemo")).asString(), QStringLiteral("New paragraph"));

        // Delete Row at once, without a question.
        QVERIFY(q.locate(QStringLiteral("RptFootMemo"), QStringLiteral("Old paragraph")));
        w.btnDeleteRowClick();
        // Nothing was shown through the seam, so there was no confirmation question.
        QVERIFY(user->shown().isEmpty());
        QCOMPARE(library(), QStringList({"3 New paragraph"}));

        // A library edit left open is saved when the window closes.
        q.edit();
        q.fieldByName(QStringLiteral("RptFootMemo")).setAsString(QStringLiteral("Edited paragraph"));
        w.btnCloseClick();
        QCOMPARE(library(), QStringList({"3 Edited paragraph"}));
    }

    void anotherDeskChangedTheLab()
    {
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        type(w.dbMemoRptFoot, QStringLiteral(" mine"));
        // Another desk saves a change of the same lab meanwhile.
        auto other = world->t->openAnother();
        other->exec(QStringLiteral("UPDATE Labs SET LabsRptFootMemo = 'Theirs' WHERE LabNo = :n"), {{"n", LabNo}});

        // The close is refused: the window stays open with the typed text and shows the read-again
        // message once, while the database keeps the other desk's 'Theirs'.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(messages(), QStringList{ReadAgain});
        QCOMPARE(w.dbMemoRptFoot->toPlainText(), QStringLiteral("Existing text mine"));
        QCOMPARE(storedFooter(), QStringLiteral("Theirs"));

        // Cance&l gives up the edit and closes.
        w.btnLabCancelClick();
        QVERIFY(!w.isVisible());
        QCOMPARE(storedFooter(), QStringLiteral("Theirs"));
    }

    void libraryRowChangedOnTheOtherDesk()
    {
        addParagraph(1, "Shared paragraph");
        TfrmRptFoot w(*lab);
        w.show();
        w.FormShow();
        data::QueryDataset &q = *w.qRptFoot_;
        auto other = world->t->openAnother();
        // The update has no WHERE clause, so it rewrites every library row; here there is only
        // one.
        other->exec(QStringLiteral("UPDATE RptFoot SET RptFootMemo = 'Their wording'"));
        q.edit();
        q.fieldByName(QStringLiteral("RptFootMemo")).setAsString(QStringLiteral("My wording"));
        w.btnSaveChangesClick();
        // The first save is refused and the other desk's wording stays stored.
        QCOMPARE(messages(), QStringList{ReadAgain});
        QCOMPARE(library(), QStringList({"1 Their wording"}));
        // The row was read again and the typing kept: saved again, it goes in.
        QCOMPARE(q.fieldByName(QStringLiteral("RptFootMemo")).asString(), QStringLiteral("My wording"));
        w.btnSaveChangesClick();
        // The second save goes in without a second message, so the count stays at one.
        QCOMPARE(messages().size(), 1);
        QCOMPARE(library(), QStringList({"1 My wording"}));
    }
};

VELMORA_DB_TEST_MAIN(TestRptFoot)
#include "tst_rptfoot.moc"
