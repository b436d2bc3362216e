#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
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

}  // namespace

DbGrid::DbGrid(QWidget *parent) : QTableView(parent), model_(new DatasetModel(this)), columns_(model_)
{
    setModel(model_);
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
