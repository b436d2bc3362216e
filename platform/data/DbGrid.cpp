#include "platform/data/DbGrid.h"
#include "platform/data/TextLimit.h"
#include "platform/ui/Seam.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace data {

// ---- columns ---------------------------------------------------------------------

int DbGridColumns::count() const { return m_->columnCount(); }
bool DbGridColumns::isDefault() const { return m_->defaultColumns(); }
ColumnSpec DbGridColumns::at(int column) const { return m_->column(column); }
QString DbGridColumns::title(int column) const { return m_->columnTitle(column); }
int DbGridColumns::indexOf(const QString &fieldName) const { return m_->columnOf(fieldName); }
int DbGridColumns::add(const ColumnSpec &spec) { return m_->addColumn(spec); }
void DbGridColumns::insert(int position, const ColumnSpec &spec) { m_->insertColumnSpec(position, spec); }
void DbGridColumns::remove(int column) { m_->removeColumnSpec(column); }
void DbGridColumns::clear() { m_->clearColumns(); }
void DbGridColumns::restoreDefault() { m_->restoreDefaultColumns(); }
void DbGridColumns::move(int from, int to) { m_->moveColumnSpec(from, to); }
void DbGridColumns::set(const QList<ColumnSpec> &columns) { m_->setColumns(columns); }
void DbGridColumns::setFieldName(int column, const QString &fieldName) { m_->setColumnField(column, fieldName); }
void DbGridColumns::setTitle(int column, const QString &title) { m_->setColumnTitle(column, title); }
void DbGridColumns::setWidth(int column, int width) { m_->setColumnWidth(column, width); }
void DbGridColumns::setVisible(int column, bool visible) { m_->setColumnVisible(column, visible); }

// ---- grid ------------------------------------------------------------------------

namespace {

// Characters a column of the field needs when no width is given.
int defaultChars(const Field &f)
{
    if (f.displayWidth > 0) return f.displayWidth;
    switch (f.type()) {
    case ColType::Text: return f.size() > 0 ? std::min(f.size(), 40) : 20;
    case ColType::Memo: return 30;
    case ColType::Integer: return 10;
    case ColType::BigInt: return 15;
    case ColType::Money:
    case ColType::Hundredths:
    case ColType::Float: return 12;
    case ColType::Boolean: return 5;
    case ColType::Date: return 10;
    case ColType::DateTime: return 20;
    case ColType::Blob: return 10;
    }
    return 10;
}

void report(const std::exception &e)
{
    const auto *dbError = dynamic_cast<const DbError *>(&e);
    ui::seam().message(dbError ? dbError->message() : QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
}

}  // namespace

// Cell editors: a line edit limited to the field's width, or an editable list
// for a column with a pick list.
class DbGridDelegate : public QStyledItemDelegate {
public:
    explicit DbGridDelegate(DbGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QPointer<QWidget> editor;  // the editor open last

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *made = nullptr;
        if (grid_->hasPickList(index.column())) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr);  // the text stays as typed; the list is opened to choose
            combo->setFrame(false);
            combo->addItems(grid_->pickList(index.column()));
            made = combo;
        } else {
            made = QStyledItemDelegate::createEditor(parent, option, index);
        }
        const_cast<DbGridDelegate *>(this)->editor = made;
        return made;
    }

    // Also called while the editor is open, whenever its row is read again:
    // text the operator has typed stays.
    void setEditorData(QWidget *ed, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        auto *combo = qobject_cast<QComboBox *>(ed);
        const QLineEdit *typed = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(ed);
        if (typed && typed->isModified()) return;
        if (combo) {
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
            combo->setEditText(text);
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(ed))
            limitToField(line, grid_->datasetModel()->fieldAt(index.column()), int(text.size()));
        QStyledItemDelegate::setEditorData(ed, index);
    }

    void setModelData(QWidget *ed, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(ed)) {
            // A value typed in another letter case is the listed one.
            QString text = combo->currentText();
            const int i = combo->findText(text, Qt::MatchFixedString);
            if (i >= 0) text = combo->itemText(i);
            model->setData(index, text, Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(ed, model, index);
    }

private:
    DbGrid *grid_;
};

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent), model_(new DatasetModel(this)), columns_(model_), delegate_(new DbGridDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsMovable(true);
    // A click on a title selects nothing (it would move the dataset to the top row).
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        showDatasetRow();
    });
    connect(model_, &DatasetModel::columnsChanged, this, &DbGrid::applyColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { viewRowChanged(current); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DbGrid::sectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int column, int, int) { sectionMoved(column); });
}

void DbGrid::setDataSource(DataSource *source)
{
    disconnect(currentLink_);
    disconnect(outdatedLink_);
    if (source) {
        currentLink_ = connect(source, &DataSource::currentChanged, this, &DbGrid::showDatasetRow);
        // Queued: the notice may come in the middle of another dataset operation.
        outdatedLink_ = connect(source, &DataSource::outdated, this, &DbGrid::refreshShown, Qt::QueuedConnection);
    }
    model_->setDataSource(source);
}

void DbGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    refreshShown();
}

void DbGrid::refreshShown()
{
    if (DataSource *s = dataSource(); s && isVisible()) s->refreshShown();
}

void DbGrid::setColumnWidth(int column, int width)
{
    model_->setColumnWidth(column, width);
}

void DbGrid::setReadOnly(bool on)
{
    // Cells take no editor while the model refuses edits.
    model_->setReadOnly(on);
}

// Lays the header out from the column collection: widths and hidden columns.
void DbGrid::applyColumns()
{
    const bool was = applying_;
    applying_ = true;
    QHeaderView *h = horizontalHeader();
    for (int i = 0; i < model_->columnCount(); ++i) {
        const ColumnSpec c = model_->column(i);
        if (!c.visible) {
            setColumnHidden(i, true);
            continue;
        }
        if (h->isSectionHidden(i)) setColumnHidden(i, false);
        const int w = c.width > 0 ? c.width : autoWidth(i);
        if (h->sectionSize(i) != w) h->resizeSection(i, w);
    }
    applying_ = was;
}

int DbGrid::autoWidth(int column) const
{
    const Field *f = model_->fieldAt(column);
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    const int cells = fontMetrics().horizontalAdvance(QLatin1Char('0')) * (f ? defaultChars(*f) : 10) + margin;
    const int title = horizontalHeader()->fontMetrics().horizontalAdvance(model_->columnTitle(column)) + margin + 8;
    return std::max({cells, title, horizontalHeader()->minimumSectionSize()});
}

// The dataset's current row becomes the view's current row.
void DbGrid::showDatasetRow()
{
    if (model_->committing()) {  // after the editor's hand-over (DatasetModel::committing)
        QMetaObject::invokeMethod(this, [this] { showDatasetRow(); }, Qt::QueuedConnection);
        return;
    }
    const DataSource *src = model_->dataSource();
    const Dataset *ds = model_->dataset();
    if (!src || !src->enabled() || !ds || !ds->active()) return;
    const int row = ds->recNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    int col = currentIndex().isValid() && !isColumnHidden(currentIndex().column()) ? currentIndex().column() : -1;
    for (int i = 0; col < 0 && i < model_->columnCount(); ++i)
        if (!isColumnHidden(i)) col = i;
    if (col < 0) return;
    const QModelIndex idx = model_->index(row, col);
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::NoUpdate;
    // With several rows selectable the operator's selection stays; the current row just moves.
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        how = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
    }
    syncing_ = true;
    if (idx != currentIndex() || (how != QItemSelectionModel::NoUpdate && !selectionModel()->isSelected(idx)))
        selectionModel()->setCurrentIndex(idx, how);
    syncing_ = false;
    scrollTo(idx);
}

// The operator moved the view to another row: the dataset follows.
void DbGrid::viewRowChanged(const QModelIndex &current)
{
    if (syncing_ || !current.isValid()) return;
    Dataset *ds = model_->dataset();
    if (!ds || !ds->active() || ds->recNo() == current.row() + 1) return;
    try {
        model_->moveDatasetTo(current.row());
    } catch (const Abort &) {
    } catch (const DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
    }
    // The dataset refused to move (a row that could not be posted), or rows
    // moved under the click: the view goes to the dataset's row.
    QMetaObject::invokeMethod(this, [this] { showDatasetRow(); }, Qt::QueuedConnection);
}

// ---- pick lists ----------------------------------------------------------------------

void DbGrid::setPickList(const QString &fieldName, const QString &lookupFieldName)
{
    if (lookupFieldName.isEmpty()) pickLists_.remove(fieldName.toLower());
    else pickLists_.insert(fieldName.toLower(), lookupFieldName);
}

bool DbGrid::hasPickList(int column) const
{
    return pickLists_.contains(model_->column(column).fieldName.toLower());
}

QStringList DbGrid::pickList(int column) const
{
    QStringList out;
    const Dataset *ds = model_->dataset();
    const auto it = pickLists_.constFind(model_->column(column).fieldName.toLower());
    if (!ds || it == pickLists_.cend()) return out;
    const Field *lookup = ds->findField(*it);
    if (!lookup || !lookup->lookupDataset) return out;
    Dataset &values = *lookup->lookupDataset;
    try {
        if (!values.active()) values.open();
        const Field *result = values.findField(lookup->lookupResultField);
        if (!result) return out;
        for (int row = 0; row < values.recordCount(); ++row) {
            const QString v = result->format(values.valueAt(row, result->index()), false);
            if (!v.isEmpty() && !out.contains(v)) out << v;
        }
    } catch (const std::exception &e) {
        report(e);
    }
    return out;
}

// ---- rows added and deleted from the keyboard ------------------------------------------

int DbGrid::edgeColumn(bool last) const
{
    const int n = model_->columnCount();
    for (int i = 0; i < n; ++i) {
        const int c = last ? n - 1 - i : i;
        if (!isColumnHidden(c)) return c;
    }
    return -1;
}

bool DbGrid::untouchedNewRow() const
{
    const Dataset *ds = model_->dataset();
    return ds && ds->state() == DsState::Insert && !ds->modified();
}

// Appends a row, or inserts one before the current row; a refusal is shown.
bool DbGrid::addRow(bool atEnd)
{
    Dataset *ds = model_->dataset();
    if (!ds) return false;
    try {
        if (atEnd) ds->append();
        else ds->insert();
        return true;
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        report(e);
    }
    QMetaObject::invokeMethod(this, [this] { showDatasetRow(); }, Qt::QueuedConnection);
    return false;
}

void DbGrid::deleteRow()
{
    Dataset *ds = model_->dataset();
    if (!ds || ds->isEmpty()) return;
    try {
        if (untouchedNewRow()) {
            ds->cancel();
            return;
        }
        if (ui::seam().message(deleteQuestion_, ui::Seam::Icon::Question, ui::Seam::Button::Ok | ui::Seam::Button::Cancel,
                               {}, ui::Seam::Button::Cancel)
            != ui::Seam::Button::Ok)
            return;
        ds->remove();
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        report(e);
    }
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState && model_->canInsert()) {
        if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            addRow(false);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && untouchedNewRow()) {
            try {
                model_->dataset()->cancel();
            } catch (const std::exception &e) {
                report(e);
            }
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            deleteRow();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Down on the last row, or Tab past its last cell, appends a row (on an empty
// grid too); an editor still open hands its text over first.
QModelIndex DbGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    const int rows = model_->rowCount();
    const bool pastEnd =
        (cursorAction == MoveDown && (rows == 0 || (cur.isValid() && cur.row() == rows - 1)))
        || (cursorAction == MoveNext
            && (rows == 0 || (cur.isValid() && cur.row() == rows - 1 && cur.column() == edgeColumn(true))));
    // Past the rows read so far of a paged dataset: the next page, not a new row.
    if (pastEnd && rows > 0 && model_->canFetchMore(QModelIndex())) {
        const int column = cursorAction == MoveNext ? edgeColumn(false) : cur.column();
        model_->fetchMore(QModelIndex());
        return model_->rowCount() > rows ? model_->index(rows, column) : currentIndex();
    }
    if (!pastEnd || !model_->canInsert()) return QTableView::moveCursor(cursorAction, modifiers);
    if (state() == EditingState && delegate_->editor) {
        QWidget *editor = delegate_->editor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The hand-over may have moved the rows (a row filled and posted, rows
        // added): the grid goes to the dataset's row.
        const Dataset *ds = model_->dataset();
        if (!ds || ds->recordCount() != rows || ds->recNo() != cur.row() + 1) {
            QMetaObject::invokeMethod(this, [this] { showDatasetRow(); }, Qt::QueuedConnection);
            return cur;
        }
    }
    if (untouchedNewRow() || !addRow(true)) return cur;
    const int column = cursorAction == MoveNext || !cur.isValid() ? edgeColumn(false) : cur.column();
    return model_->index(model_->rowCount() - 1, column);
}

void DbGrid::sectionResized(int column, int oldWidth, int newWidth)
{
    if (applying_ || newWidth <= 0 || horizontalHeader()->isSectionHidden(column)) return;
    auto it = resized_.find(column);
    if (it == resized_.end()) resized_.insert(column, {oldWidth, newWidth});
    else it->second = newWidth;
    model_->setColumnWidth(column, newWidth);
    // A drag reports once, when the button comes up; other changes at once.
    if (!dragging_) reportResizes();
}

void DbGrid::reportResizes()
{
    const auto done = std::exchange(resized_, {});
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        if (it->first != it->second) emit columnWidthChanged(it.key(), it->first, it->second);
}

bool DbGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            dragging_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Reported after the header has handled the release.
            QMetaObject::invokeMethod(this, [this] {
                dragging_ = false;
                reportResizes();
            }, Qt::QueuedConnection);
        }
    }
    return QTableView::eventFilter(watched, event);
}

// The operator dragged a column elsewhere. The header's order goes back to the
// collection's and the collection moves the column (after the header has
// finished with the drag).
void DbGrid::sectionMoved(int column)
{
    if (applying_) return;
    QMetaObject::invokeMethod(this, [this, column] {
        QHeaderView *h = horizontalHeader();
        const int to = h->visualIndex(column);
        if (to < 0) return;
        applying_ = true;
        for (int i = 0; i < h->count(); ++i)
            if (h->visualIndex(i) != i) h->moveSection(h->visualIndex(i), i);
        applying_ = false;
        if (to == column) return;
        model_->moveColumnSpec(column, to);
        emit columnMoved(column, to);
    }, Qt::QueuedConnection);
}

}  // namespace data
