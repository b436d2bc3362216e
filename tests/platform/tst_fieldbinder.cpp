// Controls bound to fields of a memory dataset: what they show, typing and
// leaving, refused texts, check boxes, lists, read-only states, the width
// of a text field as the edit's limit.
#include "platform/data/DataSource.h"
#include "platform/data/DatasetModel.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/ScriptedSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace data;

namespace {

// Fields made from the columns of each open, as a query's are.
class ColumnsDataset : public Dataset {
public:
    std::vector<FieldDef> columns;
    QVector<QVariant> row;

protected:
    // Each open defines the fields anew from the current columns and adds the values in row as the
    // only row, so changing both while closed gives the next open a different set of fields.
    void doOpen() override
    {
        defineColumns(columns);
        addColumnRow(row);
    }
};

}  // namespace

// Every test gets a fresh dataset with two posted rows and a source over it from init, so no test
// sees another test's edits, bindings or field settings.
class TestFieldBinder : public QObject {
    Q_OBJECT

    std::unique_ptr<MemDataset> ds;
    // Built over the raw pointer of ds, so cleanup releases it before the dataset it watches.
    std::unique_ptr<DataSource> src;

    // Appends and posts one row; the date and amount are given as text so their fields parse them,
    // Notes is derived from the code ("A1" gives "Notes of A1"), and Qty is never set, so it stays
    // null in every row.
    void addRow(const QString &code, const QString &taken, const QString &amount, bool active, const QString &flag)
    {
        ds->append();
        ds->fieldByName("Code").setAsString(code);
        ds->fieldByName("Taken").setAsString(taken);
        ds->fieldByName("Amount").setAsString(amount);
        ds->fieldByName("Active").setValue(active);
        ds->fieldByName("Flag").setAsString(flag);
        ds->fieldByName("Notes").setAsString(QStringLiteral("Notes of ") + code);
        ds->post();
    }

    // Leaving a control the way a Tab press does.
    static void leave(QWidget *w)
    {
        // The focus-out event is sent straight to the control, so the hand-over on leaving can be
        // triggered without a shown window or any real change of focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }

private slots:
    void init()
    {
        // Code has width 10 and Flag width 5; later tests read these back as the line edit's
        // maximum length.
        ds = std::make_unique<MemDataset>();
        ds->addField({QStringLiteral("Code"), ColType::Text, 10});
        ds->addField({QStringLiteral("Taken"), ColType::Date});
        // The display format has thousands grouping, yet the bound edit shows 1234.5 as "1234.50",
        // so a control shows the edit form rather than this format.
        ds->addField({QStringLiteral("Amount"), ColType::Money}).displayFormat = QStringLiteral("#,###.00");
        ds->addField({QStringLiteral("Active"), ColType::Boolean});
        // Flag is a text field holding "True" or "False", so check boxes and lists can be tried on
        // a field that is not boolean.
        ds->addField({QStringLiteral("Flag"), ColType::Text, 5});
        ds->addField({QStringLiteral("Notes"), ColType::Memo});
        ds->addField({QStringLiteral("Qty"), ColType::Integer});
        ds->open();
        addRow(QStringLiteral("A1"), QStringLiteral("03/07/2024"), QStringLiteral("1234.5"), true, QStringLiteral("True"));
        addRow(QStringLiteral("B2"), QStringLiteral("12/31/2023"), QStringLiteral("-2"), false, QStringLiteral("False"));
        // Every test starts on the A1 row in browse state.
        ds->first();
        src = std::make_unique<DataSource>(ds.get());
    }

    void cleanup()
    {
        // The source goes first because it holds a pointer into the dataset.
        src.reset();
        ds.reset();
    }

    void showsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("text") << "Code" << "A1" << "B2";
        QTest::newRow("date") << "Taken" << "03/07/2024" << "12/31/2023";
        QTest::newRow("money in its edit form") << "Amount" << "1234.50" << "-2.00";
        QTest::newRow("boolean") << "Active" << "True" << "False";
        // Qty is never set by addRow, so a null value shows as empty text on both rows.
        QTest::newRow("null") << "Qty" << "" << "";
    }

    // Binding shows the current row at once, moving shows the next row, and closing empties the
    // control and makes it read-only.
    void showsTheCurrentRow()
    {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, field);
        QCOMPARE(edit.text(), first);
        ds->next();
        QCOMPARE(edit.text(), second);
        ds->close();
        QCOMPARE(edit.text(), QString());
        QVERIFY(edit.isReadOnly());
    }

    void memoAndListsShowTheRow()
    {
        QPlainTextEdit memo;
        QComboBox list, editable;
        list.addItems({QStringLiteral("A1"), QStringLiteral("B2")});
        editable.setEditable(true);
        editable.addItem(QStringLiteral("Yes"));
        QCheckBox active, flag;
        FieldBinder binder(src.get());
        binder.bind(&memo, QStringLiteral("Notes"));
        binder.bind(&list, QStringLiteral("Code"));
        binder.bind(&editable, QStringLiteral("Flag"));
        binder.bind(&active, QStringLiteral("Active"));
        // The name is given in lower case, yet the Flag field is still found.
        binder.bind(&flag, QStringLiteral("flag"));  // names are case-free
        QCOMPARE(memo.toPlainText(), QStringLiteral("Notes of A1"));
        QCOMPARE(list.currentIndex(), 0);
        // The editable list's only item is "Yes", yet it shows the field's text, since an editable
        // list takes any text.
        QCOMPARE(editable.currentText(), QStringLiteral("True"));
        QVERIFY(active.isChecked());
        // A check box on the text field Flag is checked when the text is "True".
        QVERIFY(flag.isChecked());
        ds->next();
        QCOMPARE(memo.toPlainText(), QStringLiteral("Notes of B2"));
        QCOMPARE(list.currentIndex(), 1);
        QCOMPARE(editable.currentText(), QStringLiteral("False"));
        QVERIFY(!active.isChecked());
        QVERIFY(!flag.isChecked());
        // A value the fixed list does not hold shows no item.
        ds->edit();
        // The fixed list holds only A1 and B2, so "Z9" leaves it at index -1.
        ds->fieldByName("Code").setAsString(QStringLiteral("Z9"));
        QCOMPARE(list.currentIndex(), -1);
        // Setting the same memo text from the binder is no typing.
        QCOMPARE(ds->state(), DsState::Edit);
        // Cancelling brings back "B2", so the fixed list returns to index 1.
        ds->cancel();
        QCOMPARE(list.currentIndex(), 1);
    }

    void typingEntersEditAndLeavingHandsOver()
    {
        // A shown, active window is needed here because the hand-over is driven by real focus
        // moves between the two edits.
        QWidget window;
        auto *code = new QLineEdit(&window);
        auto *taken = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(code);
        layout->addWidget(taken);
        FieldBinder binder(src.get());
        binder.bind(code, QStringLiteral("Code"));
        binder.bind(taken, QStringLiteral("Taken"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        taken->setFocus();
        QTRY_VERIFY(taken->hasFocus());
        taken->selectAll();
        // Typing starts the edit but leaves the field as it was until the control is left.
        QTest::keyClicks(taken, QStringLiteral("1/2/2025"));
        QCOMPARE(ds->state(), DsState::Edit);
        // Entering edit refreshes the row, yet the typed text survives.
        QCOMPARE(taken->text(), QStringLiteral("1/2/2025"));  // typing is not undone by entering edit
        QCOMPARE(ds->fieldByName("Taken").asDate(), QDate(2024, 3, 7));

        code->setFocus();  // leaving the box
        // QTRY waits because the focus change reaches the edit through the event loop; after the
        // hand-over the text is shown again in the field's own form, "1/2/2025" becoming
        // "01/02/2025".
        QTRY_COMPARE(ds->fieldByName("Taken").asDate(), QDate(2025, 1, 2));
        QCOMPARE(taken->text(), QStringLiteral("01/02/2025"));
        // Handing over writes the field only; the row stays in Edit and is marked modified until
        // posted.
        QCOMPARE(ds->state(), DsState::Edit);
        QVERIFY(ds->modified());

        // Return hands over too.
        code->selectAll();
        QTest::keyClicks(code, QStringLiteral("X7"));
        // Return hands over "X7" without the control being left.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("X7"));
        ds->post();
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("X7"));
    }

    void refusedTextIsReportedAndUndone_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // Each refused text is expected to bring back the value the field held: the first row's
        // date, its money in edit form, and empty text for the null Qty.
        QTest::newRow("date") << "Taken" << "13/45/2024" << "03/07/2024"
                              << "'13/45/2024' is not a valid date value for field 'Taken'";
        QTest::newRow("money") << "Amount" << "12,34" << "1234.50"
                               << "'12,34' is not a valid currency value for field 'Amount'";
        QTest::newRow("integer") << "Qty" << "3x" << "" << "'3x' is not a valid integer value for field 'Qty'";
    }

    void refusedTextIsReportedAndUndone()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        // Collects each message with its icon, so the test reads back what the user would have
        // been shown.
        ui::ScriptedSeam user;
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, field);
        edit.selectAll();
        QTest::keyClicks(&edit, typed);
        // Leaving checks the typed text; the refusal is reported once with an error icon, the
        // control shows the field's old value, and the field is untouched.
        leave(&edit);
        QCOMPARE(user.texts(), QStringList({message}));
        QCOMPARE(user.shown().first().icon, ui::Seam::Icon::Error);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(ds->fieldByName(field).asString(), shown);
        // Leaving again reports nothing more.
        leave(&edit);
        // After the text was put back there is nothing pending, so a second leave adds no message.
        QCOMPARE(user.shown().size(), 1);
    }

    void checkBoxSetsTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("afterToggle");
        QTest::addColumn<QString>("afterSecondToggle");
        QTest::newRow("boolean field") << "Active" << "False" << "True";
        QTest::newRow("text field holding True") << "Flag" << "False" << "True";
        // Null reads as unchecked, so the first toggle checks the box and writes 1, and the second
        // writes 0.
        QTest::newRow("null integer") << "Qty" << "1" << "0";
    }

    void checkBoxSetsTheField()
    {
        QFETCH(QString, field);
        QFETCH(QString, afterToggle);
        QFETCH(QString, afterSecondToggle);
        QCheckBox box;
        FieldBinder binder(src.get());
        binder.bind(&box, field);
        // Space toggles the focused box; the change goes to the field at once and starts the edit,
        // with no leaving needed.
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(ds->state(), DsState::Edit);
        QCOMPARE(ds->fieldByName(field).asString(), afterToggle);
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(ds->fieldByName(field).asString(), afterSecondToggle);
        // Cancelling shows the row as it was.
        ds->cancel();
        // Compared with the field's boolean value so the same check holds for all three rows,
        // including Qty, which is null again after cancelling.
        QCOMPARE(box.isChecked(), ds->fieldByName(field).asBoolean());
    }

    void fixedListSetsAtOnceEditableOnLeaving()
    {
        QComboBox fixed, editable;
        fixed.addItems({QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
        editable.setEditable(true);
        editable.addItems({QStringLiteral("True"), QStringLiteral("False")});
        FieldBinder binder(src.get());
        binder.bind(&fixed, QStringLiteral("Code"));
        binder.bind(&editable, QStringLiteral("Flag"));

        fixed.setCurrentIndex(2);
        // setCurrentIndex alone does not emit activated, which a combo box sends only for the
        // user's pick, so it is emitted here by hand.
        emit fixed.activated(2);  // as the operator's pick
        QCOMPARE(ds->state(), DsState::Edit);
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("C3"));

        editable.lineEdit()->selectAll();
        QTest::keyClicks(editable.lineEdit(), QStringLiteral("Maybe"));
        // Typing into an editable list is still pending, so the field keeps "True".
        QCOMPARE(ds->fieldByName("Flag").asString(), QStringLiteral("True"));
        // Leave is sent to the combo box itself, not to its inner line edit.
        leave(&editable);
        QCOMPARE(ds->fieldByName("Flag").asString(), QStringLiteral("Maybe"));
        // Handing over Flag leaves the other list's pick of "C3" alone.
        QCOMPARE(fixed.currentText(), QStringLiteral("C3"));
    }

    void memoHandsOverOnLeaving()
    {
        QPlainTextEdit memo;
        FieldBinder binder(src.get());
        binder.bind(&memo, QStringLiteral("Notes"));
        // Binding fills the memo without starting an edit.
        QCOMPARE(ds->state(), DsState::Browse);  // showing is no typing
        // The cursor goes to the end so the typed text is appended to the existing notes.
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral("; cloudy"));
        QCOMPARE(ds->state(), DsState::Edit);
        leave(&memo);
        QCOMPARE(ds->fieldByName("Notes").asString(), QStringLiteral("Notes of A1; cloudy"));
    }

    void typingIntoAnEmptyDatasetMakesARow()
    {
        ds->close();
        // Closing and reopening the memory dataset leaves it with no rows; after the post below
        // the count is 1.
        ds->open();
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        // With no row to edit, typing inserts one.
        QTest::keyClicks(&edit, QStringLiteral("N1"));
        QCOMPARE(ds->state(), DsState::Insert);
        QCOMPARE(edit.text(), QStringLiteral("N1"));
        // The typed text must be handed over before the post, or the new row would hold no code.
        leave(&edit);
        ds->post();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("N1"));
    }

    void readOnlyControls_data()
    {
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("ownReadOnly");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("expected");
        QTest::newRow("writable") << false << false << false << false;
        QTest::newRow("read-only field") << true << false << false << true;
        QTest::newRow("read-only when bound") << false << true << false << true;
        QTest::newRow("closed dataset") << false << false << true << true;
    }

    void readOnlyControls()
    {
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, ownReadOnly);
        QFETCH(bool, closed);
        QFETCH(bool, expected);
        // Only Code and Active get the field flag; Notes is never read-only, so the memo is
        // checked only in rows where the field flag is off.
        ds->fieldByName("Code").readOnly = fieldReadOnly;
        ds->fieldByName("Active").readOnly = fieldReadOnly;
        if (closed) ds->close();
        QLineEdit edit;
        // A read-only flag set on the line edit before binding is kept; the memo gets its own
        // through binder.setReadOnly instead.
        edit.setReadOnly(ownReadOnly);
        QPlainTextEdit memo;
        QCheckBox box;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        binder.bind(&memo, QStringLiteral("Notes"));
        binder.bind(&box, QStringLiteral("Active"));
        if (ownReadOnly) binder.setReadOnly(&memo, true);
        QCOMPARE(edit.isReadOnly(), expected);
        if (!fieldReadOnly) QCOMPARE(memo.isReadOnly(), expected);
        const bool wasChecked = box.isChecked();
        QTest::keyClick(&box, Qt::Key_Space);
        // The box has no read-only flag of its own, so only the field flag or a closed dataset
        // stop the toggle; in the "read-only when bound" row it toggles and starts an edit.
        const bool boxReadOnly = fieldReadOnly || closed;
        QCOMPARE(box.isChecked(), boxReadOnly ? wasChecked : !wasChecked);
        // A closed dataset has no browse or edit state to compare.
        if (!closed) QCOMPARE(ds->state(), boxReadOnly ? DsState::Browse : DsState::Edit);
    }

    void cancellingDropsTypedTextMovingPostsIt()
    {
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        QTest::keyClicks(&edit, QStringLiteral("zz"));
        // Cancel drops the typed "zz" along with the edit and shows the field's "A1" again.
        ds->cancel();
        QCOMPARE(edit.text(), QStringLiteral("A1"));
        // Typed text not yet handed over goes with a post or a move made by code.
        QTest::keyClicks(&edit, QStringLiteral("zz"));
        // Moving by code hands over the pending "A1zz" and posts it before leaving the row, so
        // coming back finds it saved.
        ds->next();
        QCOMPARE(edit.text(), QStringLiteral("B2"));
        ds->prior();
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("A1zz"));
        // The cursor goes to the end without selecting, so "y" is appended rather than replacing
        // text.
        edit.end(false);
        QTest::keyClicks(&edit, QStringLiteral("y"));
        // A post by code hands over the pending text first.
        ds->post();
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("A1zzy"));
    }

    void updateRecordHandsOverPendingText()
    {
        QLineEdit code, qty;
        FieldBinder binder(src.get());
        binder.bind(&code, QStringLiteral("Code"));
        binder.bind(&qty, QStringLiteral("Qty"));
        code.selectAll();
        QTest::keyClicks(&code, QStringLiteral("K9"));
        QTest::keyClicks(&qty, QStringLiteral("4"));
        // Hands over the pending text of all bound controls at once, with no control left; it
        // returns true here since both texts are valid.
        QVERIFY(binder.updateRecord());
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("K9"));
        QCOMPARE(ds->fieldByName("Qty").asInteger(), 4);
    }

    void codeChangesShowAtOnce()
    {
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Qty"));
        ds->edit();
        // A value set by code shows in the bound control straight away.
        ds->fieldByName("Qty").setValue(42);
        QCOMPARE(edit.text(), QStringLiteral("42"));
    }

    void calculatedFieldFollowsItsSource()
    {
        // The dataset is closed before a calculated field is added and reopened after.
        ds->close();
        ds->addCalculatedField(QStringLiteral("Twice"), ColType::Integer);
        ds->onCalcFields = [](Dataset &d) { d["Twice"].setValue(d["Qty"].asInteger() * 2); };
        ds->open();
        // Reopening dropped the two rows from init, so this is the only row, and its Qty is null,
        // so typing "21" needs no selection.
        addRow(QStringLiteral("A1"), QStringLiteral("03/07/2024"), QStringLiteral("1"), true, QStringLiteral("T"));
        QLineEdit qty, twice;
        FieldBinder binder(src.get());
        binder.bind(&qty, QStringLiteral("Qty"));
        binder.bind(&twice, QStringLiteral("Twice"));
        // A calculated field binds read-only.
        QVERIFY(twice.isReadOnly());
        QTest::keyClicks(&qty, QStringLiteral("21"));
        leave(&qty);
        // Once "21" is handed over, onCalcFields computes 21 * 2 = 42 for Twice, and the second
        // edit shows it.
        QCOMPARE(twice.text(), QStringLiteral("42"));
    }

    void disabledSourceFreezesControls()
    {
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        // While the source is disabled its controls keep showing the row they had.
        src->setEnabled(false);
        ds->next();
        QCOMPARE(edit.text(), QStringLiteral("A1"));
        src->setEnabled(true);
        // Enabling the source again shows the row it is on now.
        QCOMPARE(edit.text(), QStringLiteral("B2"));
    }

    // A source without automatic editing: typing starts no edit, the grid
    // takes none; once code starts the edit, both take typing.
    void autoEditOffLeavesEditingToCode()
    {
        QLineEdit edit;
        QCheckBox box;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        binder.bind(&box, QStringLiteral("Active"));
        DatasetModel model(src.get());
        const QModelIndex code = model.index(0, model.columnOf(QStringLiteral("Code")));
        // Turning automatic editing off makes the edit read-only and the grid cell not editable at
        // once, with no change of row.
        src->setAutoEdit(false);
        QVERIFY(edit.isReadOnly());
        QVERIFY(!model.flags(code).testFlag(Qt::ItemIsEditable));
        QTest::keyClicks(&edit, QStringLiteral("x"));
        box.click();
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(edit.text(), QStringLiteral("A1"));
        QVERIFY(box.isChecked());
        // The grid refuses the write, like the typing and the click above, so the row stays in
        // browse.
        QVERIFY(!model.setData(code, QStringLiteral("Z9")));

        // An edit started by code opens both the control and the grid cell; cancelling closes them
        // again.
        ds->edit();
        QVERIFY(!edit.isReadOnly());
        QVERIFY(model.flags(code).testFlag(Qt::ItemIsEditable));
        ds->cancel();
        QVERIFY(edit.isReadOnly());

        // With automatic editing back on, typing starts the edit again.
        src->setAutoEdit(true);
        QVERIFY(!edit.isReadOnly());
        QTest::keyClicks(&edit, QStringLiteral("x"));
        QCOMPARE(ds->state(), DsState::Edit);
    }

    void unbindAndDestroyedControls()
    {
        QLineEdit kept;
        FieldBinder binder(src.get());
        binder.bind(&kept, QStringLiteral("Code"));
        {
            // Destroyed at the end of this block while still bound; the move below must not reach
            // it.
            QLineEdit gone;
            binder.bind(&gone, QStringLiteral("Code"));
            QVERIFY(binder.isBound(&gone));
        }
        ds->next();  // no binding left on the destroyed control
        QCOMPARE(kept.text(), QStringLiteral("B2"));
        // After unbinding, moves no longer update the control and typing into it starts no edit.
        binder.unbind(&kept);
        QVERIFY(!binder.isBound(&kept));
        ds->first();
        QCOMPARE(kept.text(), QStringLiteral("B2"));
        QTest::keyClicks(&kept, QStringLiteral("x"));
        QCOMPARE(ds->state(), DsState::Browse);
    }

    // A line edit bound to a text field takes no more than the field's width;
    // a paste that would not fit is refused, not cut; binding to a field
    // without width lifts the limit.
    void lineEditKeepsToTheFieldsWidth()
    {
        ui::ScriptedSeam user;
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Flag"));
        // The field's width of 5 becomes the edit's maximum length, so typing "ABCDEFG" stops at
        // "ABCDE".
        QCOMPARE(edit.maxLength(), 5);
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("ABCDEFG"));
        QCOMPARE(edit.text(), QStringLiteral("ABCDE"));
        edit.setCursorPosition(2);
        // Selects the three characters "CDE"; pasting "XYZW" over them would give the 6 characters
        // "ABXYZW".
        edit.setSelection(2, 3);
        QApplication::clipboard()->setText(QStringLiteral("XYZW"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("ABCDE"));
        // The refused paste is reported with the width in the message, and the text stays "ABCDE".
        QCOMPARE(user.texts(), QStringList{"The value for field 'Flag' is longer than 5 characters"});
        QApplication::clipboard()->setText(QStringLiteral("XYZ"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // "XYZ" over "CDE" gives "ABXYZ", exactly 5 characters, so it is taken.
        QCOMPARE(edit.text(), QStringLiteral("ABXYZ"));

        ds->next();
        binder.bind(&edit, QStringLiteral("Notes"));
        // Notes has no width, so the limit returns to QLineEdit's default of 32767.
        QCOMPARE(edit.maxLength(), 32767);
        binder.bind(&edit, QStringLiteral("Code"));
        // Binding again to Code sets its width of 10 and shows the current row, "B2".
        QCOMPARE(edit.maxLength(), 10);
        QCOMPARE(edit.text(), QStringLiteral("B2"));
    }

    void bindingAgainChangesTheField()
    {
        QLineEdit edit;
        FieldBinder binder(src.get());
        binder.bind(&edit, QStringLiteral("Code"));
        binder.bind(&edit, QStringLiteral("Taken"));
        // A second bind moves the control to the new field instead of adding a binding, and the
        // date shows at once.
        QCOMPARE(binder.fieldNameOf(&edit), QStringLiteral("Taken"));
        QCOMPARE(edit.text(), QStringLiteral("03/07/2024"));
        // A bare QWidget is refused with std::invalid_argument; being parented to the edit, it is
        // deleted along with it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, binder.bind(new QWidget(&edit), QStringLiteral("Code")));
    }

    // A control finds its field again whenever the fields are made anew or the
    // source shows another dataset: never the field it found before.
    void controlsFollowFieldsMadeAgain()
    {
        ColumnsDataset made;
        made.columns = {{QStringLiteral("Code"), ColType::Text, 3}, {QStringLiteral("Other"), ColType::Text, 5}};
        made.row = {QStringLiteral("X1"), QStringLiteral("o")};
        made.open();
        DataSource source(&made);
        QLineEdit code, other;
        FieldBinder binder(&source);
        binder.bind(&code, QStringLiteral("Code"));
        binder.bind(&other, QStringLiteral("Other"));
        QCOMPARE(code.text(), QStringLiteral("X1"));
        // Code is defined 3 wide here, so the edit's limit is 3.
        QCOMPARE(code.maxLength(), 3);

        // Other columns, in another order: new fields, Code's now second and wider.
        made.close();
        // Closing empties the bound control.
        QCOMPARE(code.text(), QString());
        made.columns = {{QStringLiteral("Other"), ColType::Text, 5}, {QStringLiteral("Code"), ColType::Text, 8}};
        made.row = {QStringLiteral("p"), QStringLiteral("LONGER1")};
        made.open();
        // The binder finds Code by name in the new fields, so it shows the new value and the new
        // width of 8.
        QCOMPARE(code.text(), QStringLiteral("LONGER1"));
        QCOMPARE(code.maxLength(), 8);
        QCOMPARE(other.text(), QStringLiteral("p"));

        // Without its column the control is empty and read-only.
        made.close();
        made.columns = {{QStringLiteral("Other"), ColType::Text, 5}};
        made.row = {QStringLiteral("q")};
        made.open();
        QCOMPARE(code.text(), QString());
        // A name with no field leaves its control empty and read-only.
        QVERIFY(code.isReadOnly());
        QCOMPARE(other.text(), QStringLiteral("q"));

        // Another dataset on the source, and back.
        source.setDataset(ds.get());
        QCOMPARE(code.text(), QStringLiteral("A1"));
        QCOMPARE(code.maxLength(), 10);
        QVERIFY(!code.isReadOnly());
        QCOMPARE(other.text(), QString());
        source.setDataset(&made);
        // Back on the made dataset, which still has no Code column, the code edit is empty again.
        QCOMPARE(code.text(), QString());
        QCOMPARE(other.text(), QStringLiteral("q"));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets, focus events and clipboard used here need.
QTEST_MAIN(TestFieldBinder)
#include "tst_fieldbinder.moc"
