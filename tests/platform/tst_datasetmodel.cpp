// The grid model over a memory dataset and the grid on it: columns, texts,
// resets, a disabled source, editing, the current row both ways, operator
// widths and moves; rows added and deleted from the keyboard, the editors'
// width limit, pick lists, and editing while the dataset changes under the
// editor.
#include "platform/data/DataSource.h"
#include "platform/data/DatasetModel.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace data;

namespace {

// One sample row as addRow writes it. amountRaw goes through Money::fromRaw, so 12345000 shows as
// 1,234.50 and -5000 as -.50. An invalid taken date leaves Taken unset, which is how a row gets an
// empty date cell.
struct Sample {
    const char *code;
    const char *name;
    qint64 amountRaw;
    QDate taken;
    bool active;
    int qty;
};

// The tests depend on this order: A1 is model row 0, B2 is row 1 and C3 is row 2. B2's zero Qty
// makes the PerUnit calculation throw. C3's null date and zero amount give the empty date and
// ".00" cases.
const Sample kRows[] = {
    {"A1", "Alder", 12345000, QDate(2024, 3, 7), true, 3},
    {"B2", "Birch", -5000, QDate(2023, 12, 31), false, 0},
    {"C3", "Cedar", 0, QDate(), true, 12},
};

}  // namespace

// init builds a fresh dataset and source before each test slot, and cleanup destroys them
// afterwards, so no state carries from one slot to the next.
class TestDatasetModel : public QObject {
    Q_OBJECT

    std::unique_ptr<MemDataset> ds;
    // Built over ds.get() and destroyed first in cleanup, so it never outlives the dataset it was
    // given.
    std::unique_ptr<DataSource> src;

    // Appends, sets every field from the sample, then posts, leaving the dataset on the new row.
    // Each post is a change the model and any grid on the source must follow.
    void addRow(const Sample &s)
    {
        ds->append();
        ds->fieldByName("Code").setAsString(QString::fromLatin1(s.code));
        ds->fieldByName("Name").setAsString(QString::fromLatin1(s.name));
        ds->fieldByName("Amount").setValue(QVariant::fromValue(Money::fromRaw(s.amountRaw)));
        if (s.taken.isValid()) ds->fieldByName("Taken").setValue(s.taken);
        ds->fieldByName("Active").setValue(s.active);
        ds->fieldByName("Qty").setValue(s.qty);
        ds->post();
    }

    // Takes the horizontal header text of every column, left to right, so a test can compare the
    // whole header row in one step.
    QStringList headers(const QAbstractItemModel &m)
    {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c) out << m.headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // toString turns an invalid QVariant into an empty string, so an empty cell and a cell with no
    // data compare the same here. Tests that must tell them apart call isValid on the data
    // directly.
    QString text(const QAbstractItemModel &m, int row, int col, int role = Qt::DisplayRole)
    {
        return m.data(m.index(row, col), role).toString();
    }

    // A grid shown on screen, for the tests that drive its header.
    std::unique_ptr<DbGrid> shownGrid()
    {
        // The grid is resized and shown because cells and header sections only get screen
        // positions once the window is exposed. Mouse and key tests need those positions. A null
        // result means exposure timed out, and callers QVERIFY it.
        auto g = std::make_unique<DbGrid>();
        g->setDataSource(src.get());
        g->resize(700, 300);
        g->show();
        if (!QTest::qWaitForWindowExposed(g.get())) return nullptr;
        return g;
    }

    // The grid's open editor (the focus widget, or the list whose line edit has it).
    static QWidget *openEditor(DbGrid &g)
    {
        // Walks up from the focus widget to the child that sits directly on the viewport. For a
        // line edit this is the focus widget itself; for an editable combo the focus is on its
        // inner line edit, so the walk stops at the combo. Returns null when focus is outside any
        // editor, for example on the grid.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->parentWidget() == g.viewport()) return w;
        return nullptr;
    }
    // The editor hands over on Return once events run, as the keys that follow would.
    static bool returnPressed(DbGrid &g, QWidget *typing)
    {
        // The editor closes only once events run, so the wait polls for up to 5 s. It returns
        // false if the editor is still open after that.
        QTest::keyClick(typing, Qt::Key_Return);
        return QTest::qWaitFor([&g] { return !openEditor(g); }, 5000);
    }
    // The operator opens the current cell's editor (F2), types and hands over with Return.
    static bool typeIntoCell(DbGrid &g, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        // F2 opens the current cell's editor. If none opens, for example on a read-only cell, the
        // helper returns false. selectAll makes the typed text replace the cell's text instead of
        // adding to it. For an end key other than Return, the key is sent to the editor and the
        // helper returns at once, without waiting.
        QTest::keyClick(&g, Qt::Key_F2);
        QWidget *editor = openEditor(g);
        if (!editor) return false;
        QWidget *typing = QApplication::focusWidget();
        if (auto *line = qobject_cast<QLineEdit *>(typing)) line->selectAll();
        QTest::keyClicks(typing, text);
        if (end == Qt::Key_Return) return returnPressed(g, typing);
        QTest::keyClick(typing, end);
        return true;
    }
    // Reads the Code field (field 0) of every record by position through valueAt, so the current
    // record is never moved. An unposted new row shows up as "".
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < ds->recordCount(); ++r) out << ds->valueAt(r, 0).toString();
        return out;
    }

private slots:
    // Field order is Code, Name, Amount, Taken, Active, Qty, Secret. Secret is hidden, so the
    // default columns are the first six. The Code size of 10 is the editor width limit and appears
    // in the "longer than 10" message. The Name label appears in headers and messages. The Amount
    // format gives texts such as "1,234.50".
    void init()
    {
        ds = std::make_unique<MemDataset>();
        ds->setObjectName(QStringLiteral("mtSamples"));
        ds->addField({QStringLiteral("Code"), ColType::Text, 10});
        ds->addField({QStringLiteral("Name"), ColType::Text, 20}).displayLabel = QStringLiteral("Sample Name");
        ds->addField({QStringLiteral("Amount"), ColType::Money}).displayFormat = QStringLiteral("#,###.00");
        ds->addField({QStringLiteral("Taken"), ColType::Date});
        ds->addField({QStringLiteral("Active"), ColType::Boolean});
        ds->addField({QStringLiteral("Qty"), ColType::Integer});
        ds->addField({QStringLiteral("Secret"), ColType::Text, 5}).visible = false;
        ds->open();
        for (const Sample &s : kRows) addRow(s);
        // recNo is 1-based: after first() it is 1, which cellTexts checks still holds after rows 1
        // and 2 are read.
        ds->first();
        // The source is made after the rows are added, so it starts over a dataset that is already
        // filled and on its first record.
        src = std::make_unique<DataSource>(ds.get());
    }

    void cleanup()
    {
        // Source before dataset: the reverse order of their creation in init.
        src.reset();
        ds.reset();
    }

    void defaultColumnsAreTheVisibleFields()
    {
        // A model built only from the source takes its columns from the dataset's visible fields
        // and is marked as using default columns.
        DatasetModel m(src.get());
        QVERIFY(m.defaultColumns());
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(headers(m), QStringList({"Code", "Sample Name", "Amount", "Taken", "Active", "Qty"}));
        // The lookup ignores case ("qty" finds Qty at 5). A hidden field has no default column, so
        // Secret gives -1.
        QCOMPARE(m.columnOf(QStringLiteral("qty")), 5);
        QCOMPARE(m.columnOf(QStringLiteral("Secret")), -1);
    }

    // Display text follows the field's display format, while edit text is plain. For example, raw
    // -5000 displays as "-.50" but edits as "-0.50", and raw 0 shows ".00" against "0.00". Dates
    // show month first, so 7 March 2024 is "03/07/2024". A null date is empty in both roles.
    void cellTexts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("edit");
        QTest::newRow("text") << 0 << "Name" << "Alder" << "Alder";
        QTest::newRow("money by display format") << 0 << "Amount" << "1,234.50" << "1234.50";
        QTest::newRow("negative money") << 1 << "Amount" << "-.50" << "-0.50";
        QTest::newRow("zero money") << 2 << "Amount" << ".00" << "0.00";
        QTest::newRow("date") << 0 << "Taken" << "03/07/2024" << "03/07/2024";
        QTest::newRow("end of year") << 1 << "Taken" << "12/31/2023" << "12/31/2023";
        QTest::newRow("null date") << 2 << "Taken" << "" << "";
        QTest::newRow("boolean") << 1 << "Active" << "False" << "False";
        QTest::newRow("integer") << 2 << "Qty" << "12" << "12";
    }

    // Rows are read through the model by index. Row 0 is A1, row 2 is C3.
    void cellTexts()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, display);
        QFETCH(QString, edit);
        DatasetModel m(src.get());
        const int col = m.columnOf(field);
        QCOMPARE(text(m, row, col), display);
        QCOMPARE(text(m, row, col, Qt::EditRole), edit);
        // Reading rows never moves the dataset.
        QCOMPARE(ds->recNo(), 1);
    }

    // ValueRole gives the field's typed value (a Money here), not text. Money and integer columns
    // are right-aligned and vertically centred. A text column returns no alignment at all, leaving
    // the view's default.
    void valueRoleAndAlignment()
    {
        DatasetModel m(src.get());
        const QModelIndex amount = m.index(0, m.columnOf(QStringLiteral("Amount")));
        QCOMPARE(amount.data(DatasetModel::ValueRole).value<Money>(), Money::fromRaw(12345000));
        QCOMPARE(amount.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(m.index(0, m.columnOf(QStringLiteral("Qty"))).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!m.index(0, m.columnOf(QStringLiteral("Name"))).data(Qt::TextAlignmentRole).isValid());
    }

    // A view's delegate asks for a cell's roles at once (multiData): each answer
    // is the one the role alone gets, on every kind of column (a calculated field,
    // a column without field, one on no field), with a given alignment, and on a
    // frozen model whose dataset was closed. A calculated field that cannot be
    // worked out leaves its cell empty and the other roles answered.
    void rolesAtOnceAnswerAsOneByOne()
    {
        // The calculated field is added while the dataset is closed, and the dataset reopens with
        // no rows, so the samples are added again.
        ds->close();
        ds->addCalculatedField(QStringLiteral("PerUnit"), ColType::Integer);
        // PerUnit is 120 divided by Qty in whole numbers: A1 gives 120/3 = 40, C3 gives 120/12 =
        // 10. B2's Qty of 0 throws, and that cell must come out empty instead of breaking the
        // other roles.
        ds->onCalcFields = [](Dataset &d) {
            const qint64 qty = d["Qty"].asInteger();
            if (qty == 0) throw std::runtime_error("no units");
            d["PerUnit"].setValue(120 / qty);
        };
        ds->open();
        for (const Sample &s : kRows) addRow(s);
        DatasetModel m(src.get());
        // Three extra columns follow the seven defaults (six fields plus PerUnit): one with no
        // field, one on a field that does not exist, and one on "code" asking for horizontal
        // centring. That makes ten columns.
        m.addColumn({});
        m.addColumn({QStringLiteral("NoSuchField")});
        m.addColumn({QStringLiteral("code"), QString(), 0, true, Qt::AlignHCenter});
        const int perUnit = m.columnOf(QStringLiteral("PerUnit"));
        // Row 1 is B2, whose calculation throws. Its display is invalid, yet alignment is still
        // answered as for an integer column.
        std::vector<QModelRoleData> unitless = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::TextAlignmentRole)};
        m.multiData(m.index(1, perUnit), unitless);
        QVERIFY(!unitless[0].data().isValid());
        QCOMPARE(unitless[1].data().toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

        const QList<int> roles = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
                                  Qt::DecorationRole, Qt::DisplayRole,       Qt::BackgroundRole, Qt::EditRole,
                                  DatasetModel::ValueRole};
        // The cells with their roles alone, then at once: the first difference, or what was shown.
        const auto compareAll = [&] {
            QList<QVariant> alone;
            for (int r = 0; r < m.rowCount(); ++r)
                for (int c = 0; c < m.columnCount(); ++c)
                    for (const int role : roles) alone << m.index(r, c).data(role);
            QStringList shown;
            auto expected = alone.cbegin();
            for (int r = 0; r < m.rowCount(); ++r)
                for (int c = 0; c < m.columnCount(); ++c) {
                    // Each role number becomes a QModelRoleData asking for that role, in the same
                    // order as the roles list, so the answers line up with the stored ones.
                    std::vector<QModelRoleData> asked(roles.cbegin(), roles.cend());
                    m.multiData(m.index(r, c), asked);
                    for (const QModelRoleData &d : asked) {
                        const QVariant &want = *expected++;
                        // The type is compared as well as the value, because QVariant equality can
                        // convert between types. An integer answered as a string of the same
                        // digits would otherwise pass.
                        if (d.data() != want || d.data().typeId() != want.typeId())
                            return QStringLiteral("row %1, column %2, role %3: %4 at once, %5 alone")
                                .arg(r)
                                .arg(c)
                                .arg(d.role())
                                .arg(d.data().toString(), want.toString());
                        if (d.role() == Qt::DisplayRole) shown << d.data().toString();
                    }
                }
            return shown.join(QLatin1Char('|'));
        };
        // Ten cells a row: the six fields, PerUnit (40, empty for B2, 10), the column with no
        // field, the unknown field (both empty), then the centred Code column again.
        QCOMPARE(compareAll(), QStringLiteral("A1|Alder|1,234.50|03/07/2024|True|3|40|||A1|"
                                              "B2|Birch|-.50|12/31/2023|False|0||||B2|"
                                              "C3|Cedar|.00||True|12|10|||C3"));
        // The given horizontal centring comes back combined with vertical centring.
        QCOMPARE(m.index(0, m.columnCount() - 1).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignHCenter | Qt::AlignVCenter));
        // Disabled first, then closed: the frozen model keeps its 3 rows and 10 columns, but every
        // cell now reads empty. That is 30 empty texts joined by 29 separators.
        src->setEnabled(false);
        ds->close();
        QCOMPARE(compareAll(), QStringLiteral("|||||||||||||||||||||||||||||"));
    }

    void givenColumns()
    {
        DatasetModel m(src.get());
        // Replacing all columns at once is a single reset, and the model stops counting as
        // default.
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        // Fields in order: field name, title, width, visible. The empty field name makes a column
        // with no field.
        m.setColumns({{QStringLiteral("qty"), QStringLiteral("Count"), 40, true},
                      {QString(), QString(), 0, true},
                      {QStringLiteral("Name"), QString(), 0, true},
                      {QStringLiteral("NoSuchField"), QString(), 0, true}});
        QCOMPARE(resets.count(), 1);
        QVERIFY(!m.defaultColumns());
        // Given title; no field: blank; field label; unknown field: its name, no data.
        QCOMPARE(headers(m), QStringList({"Count", "", "Sample Name", "NoSuchField"}));
        // Column 0 shows A1's Qty under the given title "Count".
        QCOMPARE(text(m, 0, 0), QStringLiteral("3"));
        QVERIFY(!m.index(0, 1).data().isValid());
        QCOMPARE(text(m, 0, 2), QStringLiteral("Alder"));
        QVERIFY(!m.index(0, 3).data().isValid());
        // A column whose field does not exist has no data and cannot be edited.
        QVERIFY(!(m.flags(m.index(0, 3)) & Qt::ItemIsEditable));

        // Moving spec 2 to position 0 shifts the earlier specs one place to the right.
        m.moveColumnSpec(2, 0);
        QCOMPARE(headers(m), QStringList({"Sample Name", "Count", "", "NoSuchField"}));
        // Removing spec 1 drops "Count", leaving three columns.
        m.removeColumnSpec(1);
        QCOMPARE(m.columnCount(), 3);
        // An empty column list is still a given list, not a return to the defaults.
        m.clearColumns();
        QCOMPARE(m.columnCount(), 0);
        QVERIFY(!m.defaultColumns());
        m.addColumn({.fieldName = QStringLiteral("Code")});
        QCOMPARE(headers(m), QStringList({"Code"}));
        // Restoring brings back the six visible fields.
        m.restoreDefaultColumns();
        QCOMPARE(m.columnCount(), 6);
    }

    void changingADefaultColumnKeepsTheOthers()
    {
        DatasetModel m(src.get());
        // Retitling one default column turns the defaults into a given list that keeps the other
        // five columns as they were.
        m.setColumnTitle(1, QStringLiteral("Who"));
        QVERIFY(!m.defaultColumns());
        QCOMPARE(headers(m), QStringList({"Code", "Who", "Amount", "Taken", "Active", "Qty"}));
        // A hidden field can still be shown when it is added as a column by name, giving a seventh
        // column.
        m.addColumn({.fieldName = QStringLiteral("Secret"), .title = QStringLiteral("Hidden field")});
        QCOMPARE(m.columnCount(), 7);
    }

    void rowsFollowAppendDeleteAndClose()
    {
        DatasetModel m(src.get());
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        // The append shows at once as row 3. At least one reset is required, but the exact count
        // is not pinned.
        addRow({"D4", "Douglas", 10000, QDate(2024, 1, 2), true, 1});
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(text(m, 3, 0), QStringLiteral("D4"));
        QVERIFY(resets.count() >= 1);

        ds->first();
        // Removing the first record moves B2 up to row 0.
        ds->remove();
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(text(m, 0, 0), QStringLiteral("B2"));

        // Closing empties the rows but keeps the six columns, which survive the reopen.
        ds->close();
        QCOMPARE(m.rowCount(), 0);
        ds->open();
        QCOMPARE(m.rowCount(), 0);  // a memory dataset opens empty
        QCOMPARE(m.columnCount(), 6);
    }

    void editingARowKeepsTheModel()
    {
        DatasetModel m(src.get());
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // Record 2 is model row 1. Its unposted value is already what the model shows.
        ds->setRecNo(2);
        ds->edit();
        ds->fieldByName("Name").setAsString(QStringLiteral("Beech"));
        // The row being edited shows the new value before it is posted.
        QCOMPARE(text(m, 1, 1), QStringLiteral("Beech"));
        ds->post();
        // Posting one row must not reset the model. It must give a dataChanged signal whose first
        // and last index (args 0 and 1) are both on row 1.
        QCOMPARE(resets.count(), 0);
        QVERIFY(!changed.isEmpty());
        const auto fieldChange = std::find_if(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
            return args[0].toModelIndex().row() == 1 && args[1].toModelIndex().row() == 1;
        });
        QVERIFY(fieldChange != changed.cend());
    }

    void disabledSourceFreezesTheModel()
    {
        DatasetModel m(src.get());
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // While disabled, the model ignores the two appends and the remove, so it keeps its 3 rows
        // and emits nothing.
        src->setEnabled(false);
        addRow({"D4", "Douglas", 0, QDate(), true, 1});
        addRow({"E5", "Elm", 0, QDate(), true, 1});
        ds->first();
        ds->remove();
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 0);
        // Enabling again catches up with the dataset: 3 + 2 - 1 = 4 rows, with E5 last.
        src->setEnabled(true);
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(text(m, 3, 0), QStringLiteral("E5"));
    }

    void frozenModelSurvivesReopenWithOtherFields()
    {
        DatasetModel m(src.get());
        // The frozen model still claims rows the closed dataset no longer has.
        src->setEnabled(false);
        ds->close();
        // Reading a frozen model whose dataset went away underneath gives nothing, never a crash.
        QVERIFY(!m.index(2, 1).data().isValid());
        QVERIFY(!m.setData(m.index(2, 1), QStringLiteral("X")));
        // Once enabled, the model follows the closed dataset and shows no rows.
        src->setEnabled(true);
        QCOMPARE(m.rowCount(), 0);
    }

    void setDataEditsThatRow()
    {
        DatasetModel m(src.get());
        // setData puts the dataset on the cell's record (row 2 is record 3) and into Edit without
        // posting. Text with a group separator is accepted: "1,000.25" becomes raw 10002500.
        QVERIFY(m.flags(m.index(2, 1)) & Qt::ItemIsEditable);
        QVERIFY(m.setData(m.index(2, m.columnOf(QStringLiteral("Amount"))), QStringLiteral("1,000.25")));
        QCOMPARE(ds->recNo(), 3);
        QCOMPARE(ds->state(), DsState::Edit);
        QCOMPARE(ds->fieldByName("Amount").asMoney(), Money::fromRaw(10002500));
        QCOMPARE(text(m, 2, m.columnOf(QStringLiteral("Amount"))), QStringLiteral("1,000.25"));
        // Another row: the changed one is posted first.
        QVERIFY(m.setData(m.index(0, m.columnOf(QStringLiteral("Taken"))), QStringLiteral("1/2/2025")));
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->fieldByName("Taken").asDate(), QDate(2025, 1, 2));
        // Back on record 3, the amount from the first edit is still there, which shows it was
        // posted.
        ds->setRecNo(3);
        QCOMPARE(ds->fieldByName("Amount").asMoney(), Money::fromRaw(10002500));
    }

    void setDataWithTheSameTextLeavesTheRowAlone()
    {
        DatasetModel m(src.get());
        // Row 1 column 3 is B2's Taken date, given its current edit text. setData reports success,
        // but the dataset neither moves off record 1 nor enters Edit.
        QVERIFY(m.setData(m.index(1, 3), QStringLiteral("12/31/2023")));
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(ds->recNo(), 1);
    }

    // Messages use the field name, not its display label, and the Code limit of 10 comes from its
    // field size.
    void setDataRefusedTextIsReported_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("date") << "Taken" << "13/45/2024" << "'13/45/2024' is not a valid date value for field 'Taken'";
        QTest::newRow("money") << "Amount" << "12.3.4" << "'12.3.4' is not a valid currency value for field 'Amount'";
        QTest::newRow("too long") << "Code" << "ABCDEFGHIJK" << "The value for field 'Code' is longer than 10 characters";
    }

    void setDataRefusedTextIsReported()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // The scripted seam records every message the code shows, so the test can read back its
        // count, text and icon.
        ui::ScriptedSeam user;
        DatasetModel m(src.get());
        const QModelIndex idx = m.index(0, m.columnOf(field));
        const QString before = idx.data(Qt::EditRole).toString();
        // The refusal shows exactly one error message and leaves the cell's edit text as it was
        // before.
        QVERIFY(!m.setData(idx, typed));
        QCOMPARE(user.shown().size(), 1);
        QCOMPARE(user.lastText(), message);
        QCOMPARE(user.shown().first().icon, ui::Seam::Icon::Error);
        QCOMPARE(idx.data(Qt::EditRole).toString(), before);
    }

    void readOnlyCells_data()
    {
        QTest::addColumn<bool>("modelReadOnly");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("calculated");
        QTest::newRow("read-only model") << true << false << false;
        QTest::newRow("read-only field") << false << true << false;
        QTest::newRow("calculated field") << false << false << true;
    }

    void readOnlyCells()
    {
        QFETCH(bool, modelReadOnly);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, calculated);
        // Reopening with a calculated field empties the dataset, so only A1 is added back; row 0's
        // Twice is 3 * 2 = 6.
        if (calculated) {
            ds->close();
            ds->addCalculatedField(QStringLiteral("Twice"), ColType::Integer);
            ds->onCalcFields = [](Dataset &d) { d["Twice"].setValue(d["Qty"].asInteger() * 2); };
            ds->open();
            addRow(kRows[0]);
        }
        // Set in every case, but true only in the read-only field case.
        ds->fieldByName("Name").readOnly = fieldReadOnly;
        DatasetModel m(src.get());
        m.setReadOnly(modelReadOnly);
        const int col = m.columnOf(calculated ? QStringLiteral("Twice") : QStringLiteral("Name"));
        if (calculated) QCOMPARE(text(m, 0, col), QStringLiteral("6"));
        // In each of the three cases the cell is not editable, setData refuses, and the dataset
        // stays in Browse.
        QVERIFY(!(m.flags(m.index(0, col)) & Qt::ItemIsEditable));
        QVERIFY(!m.setData(m.index(0, col), QStringLiteral("7")));
        QCOMPARE(ds->state(), DsState::Browse);
    }

    // ---- the grid ----

    void gridFollowsTheDataset()
    {
        // The grid needs no window to follow the dataset: record 3 (1-based) becomes row 2,
        // current and selected.
        DbGrid g;
        g.setDataSource(src.get());
        QCOMPARE(g.currentIndex().row(), 0);
        ds->setRecNo(3);
        QCOMPARE(g.currentIndex().row(), 2);
        QVERIFY(g.selectionModel()->isSelected(g.currentIndex()));
        // After a reset (a new row) the grid is on the dataset's row again.
        addRow({"D4", "Douglas", 0, QDate(), true, 1});
        QCOMPARE(g.currentIndex().row(), 3);
        ds->first();
        QCOMPARE(g.currentIndex().row(), 0);
    }

    void datasetFollowsTheGrid()
    {
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        // Clicking row 2 moves the dataset to record 3. Up moves it to 2, and setting the current
        // index by code moves it to 1.
        const QRect cell = g->visualRect(g->datasetModel()->index(2, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(ds->recNo(), 3);
        QTest::keyClick(g.get(), Qt::Key_Up);
        QCOMPARE(ds->recNo(), 2);
        g->setCurrentIndex(g->datasetModel()->index(0, 0));
        QCOMPARE(ds->recNo(), 1);
    }

    void gridGoesBackWhenTheRowCannotBePosted()
    {
        ui::ScriptedSeam user;
        DbGrid g;
        g.setDataSource(src.get());
        // Name is required and cleared on record 1, so the post tried when the grid moves to row 2
        // fails. The message uses the display label, the dataset stays on record 1, and the grid
        // returns to row 0 once events run.
        ds->fieldByName("Name").required = true;
        ds->edit();
        ds->fieldByName("Name").clear();
        g.setCurrentIndex(g.datasetModel()->index(2, 0));
        QCOMPARE(user.lastText(), QStringLiteral("Field 'Sample Name' must have a value"));
        QCOMPARE(ds->recNo(), 1);
        QTRY_COMPARE(g.currentIndex().row(), 0);
    }

    void clickPastAnUntouchedNewRowLandsOnTheClickedRow()
    {
        DbGrid g;
        g.setDataSource(src.get());
        ds->setRecNo(2);
        // Inserting before record 2 puts the new row at model row 1, and the grid follows it.
        ds->insert();  // A1, new, B2, C3
        QCOMPARE(g.datasetModel()->rowCount(), 4);
        QCOMPARE(g.currentIndex().row(), 1);
        // Row 3 is C3 while the new row exists. Dropping the untouched new row shifts C3 to row 2,
        // so the grid must land on 2, not 3.
        g.setCurrentIndex(g.datasetModel()->index(3, 0));
        // The untouched row is dropped; the dataset goes to the row clicked.
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("C3"));
        QTRY_COMPARE(g.currentIndex().row(), 2);
    }

    void setDataPastAnUntouchedNewRowEditsThatRow()
    {
        DatasetModel m(src.get());
        ds->setRecNo(2);
        ds->insert();
        // Row 3 is C3 in the four-row model. The untouched new row is dropped rather than posted,
        // and the edit lands on C3.
        QVERIFY(m.setData(m.index(3, 1), QStringLiteral("Cypress")));
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("C3"));
        QCOMPARE(ds->fieldByName("Name").asString(), QStringLiteral("Cypress"));
    }

    void editingInTheGridPostsOnMovingOn()
    {
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        const QModelIndex idx = g->datasetModel()->index(1, 1);
        g->setCurrentIndex(idx);
        // The line edit is found as a child of the viewport. Return hands its text over only once
        // events run, so the check polls.
        g->edit(idx);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Beech"));
        QTest::keyClick(editor, Qt::Key_Return);  // the editor hands over when events run
        // After the hand-over the row is in Edit with "Beech", not yet posted. Down posts it and
        // moves to record 3.
        QTRY_COMPARE(ds->state(), DsState::Edit);
        QCOMPARE(ds->fieldByName("Name").asString(), QStringLiteral("Beech"));
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(ds->recNo(), 3);
        QCOMPARE(ds->state(), DsState::Browse);
        QCOMPARE(g->datasetModel()->index(1, 1).data().toString(), QStringLiteral("Beech"));
    }

    void disabledSourceDoesNotMoveTheGrid()
    {
        DbGrid g;
        g.setDataSource(src.get());
        // While the source is disabled the grid stays on row 0 whatever the dataset does. Enabling
        // it catches up with the last row, row 2.
        src->setEnabled(false);
        ds->last();
        QCOMPARE(g.currentIndex().row(), 0);
        src->setEnabled(true);
        QCOMPARE(g.currentIndex().row(), 2);
    }

    void widthsSetByCodeAreNotReported()
    {
        DbGrid g;
        g.setDataSource(src.get());
        QSignalSpy widths(&g, &DbGrid::columnWidthChanged);
        // Widths set through the grid or through its column collection change the column but are
        // never reported as operator changes.
        g.setColumnWidth(1, 123);
        QCOMPARE(g.columnWidth(1), 123);
        g.columns().setWidth(2, 77);
        QCOMPARE(g.columnWidth(2), 77);
        // Replacing the columns takes each one's width and visibility. Qty at position 2 starts
        // hidden.
        g.columns().set({{.fieldName = QStringLiteral("Code"), .width = 55},
                         {.fieldName = QStringLiteral("Name"), .width = 140},
                         {.fieldName = QStringLiteral("Qty"), .visible = false}});
        QCOMPARE(g.columnWidth(0), 55);
        QCOMPARE(g.columnWidth(1), 140);
        QVERIFY(g.isColumnHidden(2));
        // A column shown again gets a positive width, not zero.
        g.columns().setVisible(2, true);
        QVERIFY(!g.isColumnHidden(2));
        QVERIFY(g.columnWidth(2) > 0);
        QCOMPARE(widths.count(), 0);
        // Widths survive the resets that new rows bring.
        addRow({"D4", "Douglas", 0, QDate(), true, 1});
        QCOMPARE(g.columnWidth(1), 140);
        QCOMPARE(widths.count(), 0);
    }

    void operatorDragReportsOnce()
    {
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setColumnWidth(0, 80);
        QSignalSpy widths(g.get(), &DbGrid::columnWidthChanged);
        QHeaderView *h = g->horizontalHeader();
        const int y = h->height() / 2;
        // The press lands on the last pixel of section 0, its right edge, so dragging resizes that
        // section.
        const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(h->viewport(), QPoint(edge + 20, y));
        QTest::mouseMove(h->viewport(), QPoint(edge + 40, y));
        // Nothing is reported while the drag goes on. Only the release reports, once, as (column,
        // old width, new width) = (0, 80, 80 + 40 = 120).
        QCOMPARE(widths.count(), 0);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        QTRY_COMPARE(widths.count(), 1);
        QCOMPARE(widths[0][0].toInt(), 0);
        QCOMPARE(widths[0][1].toInt(), 80);
        QCOMPARE(widths[0][2].toInt(), 120);
        // The collection keeps the operator's width.
        QCOMPARE(g->columns().at(0).width, 120);
    }

    void headerResizedOutsideTheGridIsReported()
    {
        DbGrid g;
        g.setDataSource(src.get());
        g.setColumnWidth(1, 90);
        QSignalSpy widths(&g, &DbGrid::columnWidthChanged);
        // A resize made directly on the header counts as the operator's change, reported as (1,
        // 90, 150), and the collection stores 150.
        g.horizontalHeader()->resizeSection(1, 150);
        QCOMPARE(widths.count(), 1);
        QCOMPARE(widths[0], QList<QVariant>({1, 90, 150}));
        QCOMPARE(g.columns().at(1).width, 150);
        // Hiding a column is no width change.
        g.columns().setVisible(1, false);
        g.setColumnHidden(2, true);
        QCOMPARE(widths.count(), 1);
    }

    void operatorMoveMovesTheColumn()
    {
        DbGrid g;
        g.setDataSource(src.get());
        g.setColumnWidth(0, 66);
        QSignalSpy moves(&g, &DbGrid::columnMoved);
        // Moving section 0 to 2 turns Code, Name, Amount into Name, Amount, Code. The move is
        // reported once as (0, 2), after events run.
        g.horizontalHeader()->moveSection(0, 2);
        QTRY_COMPARE(moves.count(), 1);
        QCOMPARE(moves[0], QList<QVariant>({0, 2}));
        QCOMPARE(g.columns().fieldName(2), QStringLiteral("Code"));
        QCOMPARE(g.columns().fieldName(0), QStringLiteral("Name"));
        // Logical and visual positions agree again, because the columns themselves moved. Code's
        // width of 66 and its data (A1) moved with it.
        QCOMPARE(g.horizontalHeader()->visualIndex(2), 2);
        QCOMPARE(g.columnWidth(2), 66);
        QCOMPARE(g.datasetModel()->index(0, 2).data().toString(), QStringLiteral("A1"));
        // Moves by code are not reported.
        g.columns().move(2, 0);
        QCoreApplication::processEvents();
        QCOMPARE(moves.count(), 1);
    }

    // Keys on a grid whose dataset takes rows, from a cell (row, column; -1:
    // the last): the rows then (new ones empty), the current row and the state.
    void rowsFromTheKeyboard_data()
    {
        // row and column give the starting cell (column -1 means the last one), keys are pressed
        // in order, and rows is the expected codes. current is the expected 0-based row, and
        // inserting is whether the dataset ends in Insert.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("inserting");
        const QStringList three{"A1", "B2", "C3"};
        // Down on the last row appends an empty row, goes to it, and leaves the dataset inserting.
        QTest::newRow("down on the last row appends") << 2 << 1 << QList<int>{Qt::Key_Down}
                                                     << QStringList{"A1", "B2", "C3", ""} << 3 << true;
        // Further Downs on a new row nobody has typed into add no more rows.
        QTest::newRow("down on an untouched new row stays")
            << 2 << 1 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << QStringList{"A1", "B2", "C3", ""} << 3
            << true;
        QTest::newRow("down elsewhere moves") << 1 << 1 << QList<int>{Qt::Key_Down} << three << 2 << false;
        QTest::newRow("tab past the last cell appends") << 2 << -1 << QList<int>{Qt::Key_Tab}
                                                       << QStringList{"A1", "B2", "C3", ""} << 3 << true;
        // Starting at column 1, Tab has cells left to its right, so it only moves along the row.
        QTest::newRow("tab on the last row moves along it") << 2 << 1 << QList<int>{Qt::Key_Tab} << three << 2 << false;
        // Insert on row 1 puts the new row before B2, at row 1.
        QTest::newRow("insert puts a row before the current one")
            << 1 << 0 << QList<int>{Qt::Key_Insert} << QStringList{"A1", "", "B2", "C3"} << 1 << true;
        // Escape cancels the untouched new row and the grid goes back to C3 at row 2.
        QTest::newRow("escape drops the untouched new row") << 2 << 1 << QList<int>{Qt::Key_Down, Qt::Key_Escape}
                                                           << three << 2 << false;
        QTest::newRow("escape drops an inserted row") << 0 << 0 << QList<int>{Qt::Key_Insert, Qt::Key_Escape} << three
                                                     << 0 << false;
        // Leaving an untouched new row by Up drops it.
        QTest::newRow("up leaves the untouched new row") << 2 << 1 << QList<int>{Qt::Key_Down, Qt::Key_Up} << three
                                                        << 2 << false;
    }

    void rowsFromTheKeyboard()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, rows);
        QFETCH(int, current);
        QFETCH(bool, inserting);
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        // -1 is resolved to the last column here, once the grid knows its columns.
        if (column < 0) column = g->model()->columnCount() - 1;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, column));
        for (int key : keys) QTest::keyClick(g.get(), Qt::Key(key));
        QCOMPARE(codes(), rows);
        QCOMPARE(g->model()->rowCount(), rows.size());
        // recNo is 1-based, so row n is record n + 1.
        QCOMPARE(ds->recNo(), current + 1);
        // The grid's current row can settle only after events run, so it is polled.
        QTRY_COMPARE(g->currentIndex().row(), current);
        QCOMPARE(ds->state() == DsState::Insert, inserting);
    }

    // Grids that take no rows: keys move as in any table and add nothing.
    void noRowsWhereNoneMayBeAdded_data()
    {
        // 0: read-only grid, 1: source without automatic editing, 2: every field read-only.
        QTest::addColumn<int>("how");
        QTest::newRow("read-only grid") << 0;
        QTest::newRow("source without automatic editing") << 1;
        QTest::newRow("no editable column") << 2;
    }

    void noRowsWhereNoneMayBeAdded()
    {
        QFETCH(int, how);
        ui::ScriptedSeam user;
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        if (how == 0) g->setReadOnly(true);
        if (how == 1) src->setAutoEdit(false);
        if (how == 2)
            for (Field *f : ds->fields()) f->readOnly = true;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(2, g->model()->columnCount() - 1));
        // Start on the last cell of the last row, where Down and Tab would append in an editable
        // grid. No row is added or deleted, the state stays Browse, and no message or question is
        // shown.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Insert, Qt::Key_Delete}) QTest::keyClick(g.get(), key);
        QCOMPARE(codes(), QStringList({"A1", "B2", "C3"}));
        QCOMPARE(ds->state(), DsState::Browse);
        QVERIFY(user.shown().isEmpty());
    }

    // An empty grid takes its first row from Down or Insert.
    void emptyGridTakesAFirstRow()
    {
        while (!ds->isEmpty()) ds->remove();
        // The grid opens on a dataset left with no records.
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setFocus();
        // On an empty grid Down appends the first row, in Insert, and the grid goes to its first
        // cell.
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->state(), DsState::Insert);
        QTRY_COMPARE(g->currentIndex(), g->model()->index(0, 0));
        // Types "N1" into column 0 (Code) and hands it over with Return.
        QVERIFY(typeIntoCell(*g, QStringLiteral("N1")));
        QTest::keyClick(g.get(), Qt::Key_Down);  // posts it and appends the next
        QCOMPARE(codes(), QStringList({"N1", ""}));
        // Escape drops only the untouched second row; the posted N1 stays.
        QTest::keyClick(g.get(), Qt::Key_Escape);
        QCOMPARE(codes(), QStringList({"N1"}));
        QCOMPARE(ds->state(), DsState::Browse);
    }

    // A row typed into the new row stays when the operator moves on, typed
    // text handed over by Down or Tab as by Return.
    void typedNewRowIsPosted_data()
    {
        // With Return, the editor hands over first and a separate Down then moves. With Down, the
        // key goes to the open editor, which must both hand over and move.
        QTest::addColumn<int>("endKey");
        QTest::newRow("return, then down") << int(Qt::Key_Return);
        QTest::newRow("down from the editor") << int(Qt::Key_Down);
    }

    void typedNewRowIsPosted()
    {
        QFETCH(int, endKey);
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setFocus();
        // Starting on C3, Down appends row 3, where D4 is typed.
        g->setCurrentIndex(g->model()->index(2, 0));
        QTest::keyClick(g.get(), Qt::Key_Down);
        QVERIFY(typeIntoCell(*g, QStringLiteral("D4"), Qt::Key(endKey)));
        if (endKey == Qt::Key_Return) QTest::keyClick(g.get(), Qt::Key_Down);
        // D4 is posted, and moving on from it appends a further empty row, which is row 4.
        QCOMPARE(codes(), QStringList({"A1", "B2", "C3", "D4", ""}));
        QTRY_COMPARE(g->currentIndex().row(), 4);
        // Tab in the last cell's editor hands over and appends too.
        QVERIFY(typeIntoCell(*g, QStringLiteral("E5")));
        g->setCurrentIndex(g->model()->index(4, g->model()->columnCount() - 1));
        QVERIFY(typeIntoCell(*g, QStringLiteral("7"), Qt::Key_Tab));
        QCOMPARE(codes(), QStringList({"A1", "B2", "C3", "D4", "E5", ""}));
        // Record 5 is E5, and its Qty holds the 7 from the last editor.
        ds->setRecNo(5);
        QCOMPARE(ds->fieldByName("Qty").asInteger(), 7);
    }

    // Delete asks the grid's question; an untouched new row goes without one.
    void deleteAsksFirst_data()
    {
        // newRow starts from an inserted row. modifiers go with Delete. answer is the button the
        // scripted seam gives (0 sets none, because no question is expected). rows is the codes
        // afterwards.
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("rows");
        // Delete on B2: OK deletes it, Cancel keeps it, and Ctrl+Delete asks the same question.
        QTest::newRow("ok") << false << int(Qt::NoModifier) << int(ui::Seam::Button::Ok) << QStringList{"A1", "C3"};
        QTest::newRow("cancel") << false << int(Qt::NoModifier) << int(ui::Seam::Button::Cancel)
                                << QStringList{"A1", "B2", "C3"};
        QTest::newRow("ctrl+delete, ok") << false << int(Qt::ControlModifier) << int(ui::Seam::Button::Ok)
                                         << QStringList{"A1", "C3"};
        QTest::newRow("untouched new row") << true << int(Qt::NoModifier) << 0 << QStringList{"A1", "B2", "C3"};
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, newRow);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        ui::ScriptedSeam user;
        // The answer is scripted before the grid exists, so the question shown by Delete gets it.
        if (answer) user.answer(ui::Seam::Button(answer));
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setDeleteQuestion(QStringLiteral("Delete this sample?"));
        g->setFocus();
        g->setCurrentIndex(g->model()->index(1, 1));
        // Insert puts a new row at row 1. Delete then drops it without asking.
        if (newRow) QTest::keyClick(g.get(), Qt::Key_Insert);
        QTest::keyClick(g.get(), Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(codes(), rows);
        QCOMPARE(ds->state(), DsState::Browse);
        // The question is the grid's own text, shown once, or not at all for the new row.
        QCOMPARE(user.texts(), newRow ? QStringList() : QStringList{"Delete this sample?"});
    }

    // An editor takes no more characters than its text field holds; a paste
    // that would not fit is refused with the field's name, never cut.
    void editorsKeepToTheFieldsWidth()
    {
        ui::ScriptedSeam user;
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 0));
        QTest::keyClick(g.get(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(openEditor(*g));
        QVERIFY(editor);
        // The editor's limit of 10 is the Code field's size. Typing 12 characters keeps only the
        // first 10.
        QCOMPARE(editor->maxLength(), 10);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("ABCDEFGHIJKL"));
        QCOMPARE(editor->text(), QStringLiteral("ABCDEFGHIJ"));
        editor->setText(QStringLiteral("AB"));
        editor->end(false);
        QApplication::clipboard()->setText(QStringLiteral("123456789"));
        // "AB" plus 9 pasted characters would make 11, over the limit of 10. The whole paste is
        // refused, the text stays "AB", and one message names the field.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("AB"));
        QCOMPARE(user.texts(), QStringList{"The value for field 'Code' is longer than 10 characters"});
        QApplication::clipboard()->setText(QStringLiteral("12345678"));
        // "AB" plus 8 characters is exactly 10, so this paste is taken whole and no second message
        // appears.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("AB12345678"));
        QCOMPARE(user.texts().size(), 1);
        // Return hands the full ten characters to the Code field of record 1.
        QVERIFY(returnPressed(*g, editor));
        QCOMPARE(ds->fieldByName("Code").asString(), QStringLiteral("AB12345678"));
        // A column without width (a number) has no limit.
        g->setCurrentIndex(g->model()->index(0, g->datasetModel()->columnOf("Qty")));
        QTest::keyClick(g.get(), Qt::Key_F2);
        editor = qobject_cast<QLineEdit *>(openEditor(*g));
        QVERIFY(editor);
        // 32767 is QLineEdit's own default maximum, so the integer column sets no limit of its
        // own.
        QCOMPARE(editor->maxLength(), 32767);
    }

    // A column with a pick list edits in a list of the lookup's values; a
    // value typed in another case becomes the listed one, another stays as typed.
    void pickListOffersTheLookupsValues_data()
    {
        // A value typed in another case is stored as the listed one ("no3" becomes NO3); a value
        // not in the list is stored as typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("listed") << "PB" << "PB";
        QTest::newRow("other case") << "no3" << "NO3";
        QTest::newRow("not listed") << "XY" << "XY";
    }

    void pickListOffersTheLookupsValues()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The lookup dataset holds three codes, in the order the list must show them.
        MemDataset tests;
        tests.addField({QStringLiteral("Test_Code"), ColType::Text, 12});
        tests.open();
        for (const char *code : {"AS", "NO3", "PB"}) {
            tests.append();
            tests.fieldByName("Test_Code").setAsString(QString::fromLatin1(code));
            tests.post();
        }
        ds->close();
        // The lookup field is added while the dataset is closed, with a size of 12, so the samples
        // are added again after reopening.
        ds->addLookupField(QStringLiteral("CodeLookup"), ColType::Text, QStringLiteral("Code"), &tests,
                           QStringLiteral("Test_Code"), QStringLiteral("Test_Code"), 12);
        ds->open();
        for (const Sample &s : kRows) addRow(s);
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        // With just two columns, the pick list set by the lowercase field name "code" lands on
        // column 0 only.
        g->columns().set({{QStringLiteral("Code")}, {QStringLiteral("Name")}});
        g->setPickList(QStringLiteral("code"), QStringLiteral("CodeLookup"));
        QVERIFY(g->hasPickList(0));
        QVERIFY(!g->hasPickList(1));
        g->setFocus();
        g->setCurrentIndex(g->model()->index(1, 0));
        QTest::keyClick(g.get(), Qt::Key_F2);
        auto *combo = qobject_cast<QComboBox *>(openEditor(*g));
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        QCOMPARE(items, QStringList({"AS", "NO3", "PB"}));
        // The editable list opens on the cell's current value, B2, even though B2 is not one of
        // the listed codes.
        QCOMPARE(combo->currentText(), QStringLiteral("B2"));
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), typed);
        // Return is sent to the combo itself, which hands over its line edit's text.
        QVERIFY(returnPressed(*g, combo));
        QCOMPARE(ds->fieldByName("Code").asString(), stored);
        QCOMPARE(g->model()->index(1, 0).data().toString(), stored);
        // The dataset is closed while tests, the dataset its lookup was given, still exists; tests
        // is destroyed when this function returns.
        ds->close();
    }

    // The row changes by code while the operator types into one of its
    // cells: the cell shows the change, the editor keeps the typing.
    void typingSurvivesAChangeOfItsRow()
    {
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, 1));
        QTest::keyClick(g.get(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(openEditor(*g));
        QVERIFY(editor);
        editor->selectAll();
        // The editor on A1's Name holds "Aspen" that has not been handed over, while code puts the
        // same record into Edit and changes its Qty.
        QTest::keyClicks(editor, QStringLiteral("Aspen"));
        ds->edit();
        ds->fieldByName("Qty").setValue(9);
        // Lets the change notices reach the view before the editor text is checked.
        QCoreApplication::processEvents();
        QCOMPARE(editor->text(), QStringLiteral("Aspen"));
        QVERIFY(returnPressed(*g, editor));
        // Both the typed name and the change made by code end up on the record.
        QCOMPARE(ds->fieldByName("Name").asString(), QStringLiteral("Aspen"));
        QCOMPARE(ds->fieldByName("Qty").asInteger(), 9);
    }

    // The dataset changes under the editor while it hands its text over (a
    // handler posts the row and adds others): the text lands in its row, the
    // rows added show, and the view warns of no editor it has lost.
    void editorOutlivesRowsAddedByItsHandOver()
    {
        // Any Qt warning matching this text fails the test. The view gives that warning when asked
        // about an editor it no longer knows.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        bool expanding = false;
        // When Code becomes "GRP", the handler posts that row and appends GRP-1 and GRP-2.
        // expanding stops the handler from acting again while it adds those rows.
        ds->fieldByName("Code").onChange = [&](Field &f) {
            if (expanding || f.asString() != QLatin1String("GRP")) return;
            expanding = true;
            ds->post();
            for (const char *member : {"GRP-1", "GRP-2"}) {
                ds->append();
                ds->fieldByName("Code").setAsString(QString::fromLatin1(member));
                ds->post();
            }
            expanding = false;
        };
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setFocus();
        g->setCurrentIndex(g->model()->index(2, 0));
        // From C3, Down appends row 3, where GRP is typed and handed over with Return.
        QTest::keyClick(g.get(), Qt::Key_Down);
        QVERIFY(typeIntoCell(*g, QStringLiteral("GRP")));
        // The handler adds rows during the hand-over, so the count is polled: 3 samples + GRP + 2
        // members = 6.
        QTRY_COMPARE(g->model()->rowCount(), 6);
        QCOMPARE(codes(), QStringList({"A1", "B2", "C3", "GRP", "GRP-1", "GRP-2"}));
        // Whatever record the handler left the dataset on, the grid ends on the matching 0-based
        // row.
        QTRY_COMPARE(g->currentIndex().row(), ds->recNo() - 1);
        // Editing goes on in the rows as they are now.
        g->setCurrentIndex(g->model()->index(1, 1));
        // The Tab hands "Beech" over to B2's Name. Escape then goes to wherever focus landed, and
        // the value handed over is still in record index 1 (0-based) afterwards.
        QVERIFY(typeIntoCell(*g, QStringLiteral("Beech"), Qt::Key_Tab));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(ds->valueAt(1, ds->fieldByName("Name").index()).toString(), QStringLiteral("Beech"));
        // Runs any pending events while the warning check is still active.
        QCoreApplication::processEvents();
    }

    void readOnlyGridOpensNoEditor()
    {
        std::unique_ptr<DbGrid> g = shownGrid();
        QVERIFY(g);
        g->setReadOnly(true);
        const QModelIndex idx = g->datasetModel()->index(1, 1);
        g->setCurrentIndex(idx);
        auto editor = [&] { return g->viewport()->findChild<QLineEdit *>(); };
        // A refused edit makes the view print this warning, and ignoreMessage marks it as
        // expected.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        g->edit(idx);
        QVERIFY(!editor());
        // With the grid writable again, the same call opens a visible editor holding B2's name.
        g->setReadOnly(false);
        g->edit(idx);
        QVERIFY(editor() && editor()->isVisible());
        QCOMPARE(editor()->text(), QStringLiteral("Birch"));
    }
};

// Creates the QApplication the widgets need and runs every private slot. init and cleanup run
// around each one.
QTEST_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
