/*
 * Presents the dataset behind a DataSource as a flat Qt table model. Its columns come either from
 * the dataset's visible fields or from a given list of ColumnSpec. setDataSource connects the
 * source's signals to sourceChanged, datasetRefreshed and currentFieldChanged, which recompute
 * cols_, the field index per column in fieldIdx_ and the row count rows_, and then reset, insert
 * rows or repaint. Cell reads go through fieldAt, which checks the cached index against the
 * column's field name, and then cellData. setData edits through the dataset while committing_ is
 * set, which holds back refreshes until the event loop runs again.
 */
#include "platform/data/DatasetModel.h"
#include "platform/ui/Seam.h"

#include <algorithm>
#include <utility>

namespace data {

namespace {

// These types are the ones right-aligned when the column spec gives no alignment.
bool isNumeric(ColType t)
{
    return t == ColType::Integer || t == ColType::BigInt || t == ColType::Money || t == ColType::Hundredths
           || t == ColType::Float;
}

// Used by setData for the errors it catches instead of passing them on.
void report(const QString &text)
{
    ui::seam().message(text, ui::Seam::Icon::Error);
}

}  // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::DatasetModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSource(source);
}

Dataset *DatasetModel::dataset() const
{
    return source_ ? source_->dataset() : nullptr;
}

void DatasetModel::setDataSource(DataSource *source)
{
    // The old connections are dropped first, so that signals of a previous source no longer reach
    // this model.
    for (const auto &c : links_) disconnect(c);
    links_.clear();
    source_ = source;
    if (source) {
        // Data and state changes both go to datasetRefreshed, which chooses between a repaint,
        // appended rows and a reset.
        links_ << connect(source, &DataSource::dataChanged, this, &DatasetModel::datasetRefreshed);
        links_ << connect(source, &DataSource::stateChanged, this, &DatasetModel::datasetRefreshed);
        links_ << connect(source, &DataSource::fieldChanged, this, &DatasetModel::currentFieldChanged);
        links_ << connect(source, &DataSource::datasetChanged, this, &DatasetModel::sourceChanged);
        // source_ is a QPointer, so after this signal dataset() returns null and the reset leaves
        // an empty model.
        links_ << connect(source, &QObject::destroyed, this, &DatasetModel::sourceChanged);
    }
    // This also runs for a null source, which resets the model to zero rows and, unless columns
    // were given, zero columns.
    sourceChanged();
}

void DatasetModel::sourceChanged()
{
    followDataset();
    beginResetModel();
    if (!custom_) cols_ = defaultSpecs();
    fieldIdx_ = resolve(cols_);
    rows_ = liveRows();
    endResetModel();
    emit columnsChanged();
}

void DatasetModel::followDataset()
{
    // Only one destroyed link is kept, to the dataset current at this call; watched_ lets
    // datasetRefreshed see that the source now has another dataset.
    disconnect(datasetLink_);
    watched_ = dataset();
    if (watched_) datasetLink_ = connect(watched_, &QObject::destroyed, this, &DatasetModel::sourceChanged);
}

int DatasetModel::liveRows() const
{
    const Dataset *ds = dataset();
    // A closed dataset counts as zero rows, so its grid shows empty.
    return ds && ds->active() ? ds->recordCount() : 0;
}

QList<ColumnSpec> DatasetModel::defaultSpecs() const
{
    QList<ColumnSpec> out;
    if (const Dataset *ds = dataset())
        for (const Field *f : ds->fields())
            if (f->visible) out.append(ColumnSpec{f->name(), QString(), 0, true});
    return out;
}

std::vector<int> DatasetModel::resolve(const QList<ColumnSpec> &cols) const
{
    const Dataset *ds = dataset();
    std::vector<int> out;
    out.reserve(size_t(cols.size()));
    for (const ColumnSpec &c : cols) {
        // An empty name, or one the dataset does not find, gives -1. For example, specs "Name", ""
        // and "Gone" over a dataset with Name at index 2 give {2, -1, -1}.
        const Field *f = ds && !c.fieldName.isEmpty() ? ds->findField(c.fieldName) : nullptr;
        out.push_back(f ? f->index() : -1);
    }
    return out;
}

// The dataset's rows or state changed: a reset when the rows or the columns
// changed in number or fields, else every cell is read again.
void DatasetModel::datasetRefreshed()
{
    // The Done guard in the outermost setData queues one refresh for any number of changes noted
    // here.
    if (committing_) {
        pending_ = true;
        return;
    }
    if (dataset() != watched_) followDataset();
    // Given columns stay as they are; only default columns follow changes of the dataset's fields.
    const QList<ColumnSpec> cols = custom_ ? cols_ : defaultSpecs();
    const std::vector<int> idx = resolve(cols);
    const int rows = liveRows();
    // Columns count as the same when the resolved indexes are equal and the names match
    // case-insensitively.
    bool sameColumns = idx == fieldIdx_ && cols.size() == cols_.size();
    for (int i = 0; sameColumns && i < cols.size(); ++i)
        sameColumns = cols[i].fieldName.compare(cols_[i].fieldName, Qt::CaseInsensitive) == 0;
    if (sameColumns && rows == rows_) {
        // With no rows or no columns nothing is emitted, because index(-1, …) would be invalid.
        if (rows_ > 0 && !cols_.isEmpty()) emit dataChanged(index(0, 0), index(rows_ - 1, int(cols_.size()) - 1));
        return;
    }
    // For example, with rows_ at 50 and a page making 100, rows 50 to 99 are inserted. Growth
    // outside fetchMore takes the reset below.
    if (sameColumns && fetching_ && rows > rows_) {  // a page added at the end: the rows shown stay
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
        return;
    }
    beginResetModel();
    cols_ = cols;
    fieldIdx_ = idx;
    rows_ = rows;
    endResetModel();
    // columnsChanged comes after the reset, and only when the column set differed.
    if (!sameColumns) emit columnsChanged();
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    const Dataset *ds = dataset();
    // source_ is not null here, because dataset() returns null without it. A disabled source stops
    // paging.
    return !parent.isValid() && ds && source_->enabled() && ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent)) return;
    // Called by the view from its events: a failed read is shown, not thrown.
    fetching_ = true;
    try {
        dataset()->fetchMore();
    } catch (const DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    }
    fetching_ = false;
}

void DatasetModel::currentFieldChanged()
{
    const Dataset *ds = dataset();
    if (!ds || cols_.isEmpty()) return;
    // recNo counts from 1, model rows from 0.
    const int row = ds->recNo() - 1;
    if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, int(cols_.size()) - 1));
}

void DatasetModel::setReadOnly(bool on)
{
    // Nothing is emitted; flags, isEditable and canInsert read the flag on every call.
    readOnly_ = on;
}

// ---- columns -------------------------------------------------------------------

void DatasetModel::materialize()
{
    // cols_ already holds the default columns, so clearing custom_ is all it takes to keep them
    // from being rebuilt.
    custom_ = true;
}

void DatasetModel::rebuildColumns()
{
    // rows_ is kept: only the columns and their field indexes are worked out again.
    beginResetModel();
    if (!custom_) cols_ = defaultSpecs();
    fieldIdx_ = resolve(cols_);
    endResetModel();
    emit columnsChanged();
}

ColumnSpec DatasetModel::column(int column) const
{
    // An out-of-range column gives a spec with no field, an empty title, width 0 and visible set.
    return validColumn(column) ? cols_[column] : ColumnSpec();
}

void DatasetModel::setColumns(const QList<ColumnSpec> &columns)
{
    custom_ = true;
    cols_ = columns;
    rebuildColumns();
}

int DatasetModel::addColumn(const ColumnSpec &spec)
{
    materialize();
    cols_.append(spec);
    rebuildColumns();
    return int(cols_.size()) - 1;
}

void DatasetModel::insertColumnSpec(int position, const ColumnSpec &spec)
{
    materialize();
    // For example, on 4 columns -3 inserts at 0 and 99 at 4, which appends.
    cols_.insert(std::clamp(position, 0, int(cols_.size())), spec);
    rebuildColumns();
}

void DatasetModel::removeColumnSpec(int column)
{
    if (!validColumn(column)) return;
    materialize();
    cols_.removeAt(column);
    rebuildColumns();
}

void DatasetModel::clearColumns()
{
    custom_ = true;
    cols_.clear();
    rebuildColumns();
}

void DatasetModel::restoreDefaultColumns()
{
    custom_ = false;
    rebuildColumns();
}

void DatasetModel::moveColumnSpec(int from, int to)
{
    if (!validColumn(from) || !validColumn(to) || from == to) return;
    materialize();
    // The spec at from ends at index to: moving 0 to 2 turns A, B, C into B, C, A.
    cols_.move(from, to);
    rebuildColumns();
}

void DatasetModel::setColumnField(int column, const QString &fieldName)
{
    if (!validColumn(column)) return;
    materialize();
    cols_[column].fieldName = fieldName;
    rebuildColumns();
}

void DatasetModel::setColumnTitle(int column, const QString &title)
{
    if (!validColumn(column)) return;
    materialize();
    cols_[column].title = title;
    // A title does not change the shape of the model, so only this header section is signalled.
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit columnsChanged();
}

void DatasetModel::setColumnWidth(int column, int width)
{
    if (!validColumn(column)) return;
    materialize();
    // A negative width is stored as 0, which means auto.
    cols_[column].width = std::max(0, width);
    // Width and visibility belong to the view; the model's shape is unchanged, so no reset is
    // done.
    emit columnsChanged();
}

void DatasetModel::setColumnVisible(int column, bool visible)
{
    if (!validColumn(column)) return;
    materialize();
    cols_[column].visible = visible;
    emit columnsChanged();
}

QString DatasetModel::columnTitle(int column) const
{
    if (!validColumn(column)) return QString();
    // The title falls back from the given title to the field's label and then to the spec's field
    // name; a column with neither shows an empty header.
    if (!cols_[column].title.isEmpty()) return cols_[column].title;
    if (const Field *f = fieldAt(column)) return f->label();
    return cols_[column].fieldName;
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field *DatasetModel::fieldAt(int column) const
{
    const Dataset *ds = dataset();
    if (!ds || !validColumn(column)) return nullptr;
    // fieldIdx_ stays as long as cols_, because every path that changes the number or order of
    // specs runs resolve again.
    const int fi = fieldIdx_[size_t(column)];
    // The index is checked against the name: while the source is disabled the
    // dataset may have been opened again with other fields.
    if (fi < 0 || fi >= ds->fieldCount()) return nullptr;
    Field &f = ds->field(fi);
    const QString &name = cols_[column].fieldName;
    return f.name() == name || f.name().compare(name, Qt::CaseInsensitive) == 0 ? &f : nullptr;
}

bool DatasetModel::canInsert() const
{
    const Dataset *ds = dataset();
    // source_ is not null here, since ds was found through it.
    if (readOnly_ || !ds || !ds->active() || !source_->enabled()) return false;
    if (!source_->autoEdit() && !ds->inWriteState()) return false;
    // A model whose shown columns are all read-only reports false.
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].visible && isEditable(i)) return true;
    return false;
}

bool DatasetModel::isEditable(int column) const
{
    if (readOnly_) return false;
    const Field *f = fieldAt(column);
    return f && f->dataset().active() && f->isData() && !f->readOnly
           && (!source_ || source_->autoEdit() || f->dataset().inWriteState());
}

// ---- model -----------------------------------------------------------------------

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Rows past rows_ read as empty even when the dataset holds more, because the row count is
    // frozen while the source is disabled.
    const Field *f = index.isValid() && index.row() < rows_ ? fieldAt(index.column()) : nullptr;
    return f ? cellData(*f, index, role) : QVariant();
}

// A view asks for several roles of a cell at once (the delegate's style
// options): the cell's field is looked up once for all of them.
void DatasetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const Field *f = index.isValid() && index.row() < rows_ ? fieldAt(index.column()) : nullptr;
    for (QModelRoleData &d : roleDataSpan) d.setData(f ? cellData(*f, index, d.role()) : QVariant());
}

QVariant DatasetModel::cellData(const Field &f, const QModelIndex &index, int role) const
{
    const Dataset &ds = f.dataset();
    if (!ds.active()) return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            // The EditRole text is the same one setData compares with to see whether the editor
            // changed anything.
            return ds.displayTextAt(index.row(), f.index());
        case Qt::EditRole:
            return f.format(ds.valueAt(index.row(), f.index()), false);
        case ValueRole:
            return ds.valueAt(index.row(), f.index());
        case Qt::TextAlignmentRole:
            // A given alignment always gets vertical centring added.
            if (const Qt::Alignment a = cols_[index.column()].alignment) return QVariant(a | Qt::AlignVCenter);
            if (isNumeric(f.type())) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        default:
            return QVariant();
        }
    } catch (const std::exception &) {
        // A calculated or lookup field that cannot be worked out shows nothing.
        return QVariant();
    }
}

void DatasetModel::moveDatasetTo(int row)
{
    Dataset *ds = dataset();
    if (!ds || !ds->active()) return;
    const int from = ds->recNo() - 1;
    if (row == from) return;
    const int before = ds->recordCount();
    // For example, with 10 records, an untouched new row at 3 dropped and row 7 clicked, the count
    // becomes 9, row becomes 6 and setRecNo(7) is called.
    ds->checkBrowseMode();
    if (ds->recordCount() == before - 1 && row > from) --row;
    ds->setRecNo(row + 1);
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // isEditable already proved that fieldAt returns a field, so f below is not null.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_ || !isEditable(index.column())) return false;
    Field *f = fieldAt(index.column());
    Dataset &ds = f->dataset();
    const QString text = value.toString();
    // A nested setData neither clears committing_ nor flushes pending_; only the outermost call
    // does.
    const bool outer = !committing_;
    committing_ = true;
    // The guard's destructor runs on every return and on each exception, so committing_ is always
    // cleared.
    struct Done {
        DatasetModel *m;
        bool outer;
        ~Done()
        {
            if (!outer) return;
            m->committing_ = false;
            if (std::exchange(m->pending_, false))
                QMetaObject::invokeMethod(m, [model = m] { model->datasetRefreshed(); }, Qt::QueuedConnection);
        }
    } done{this, outer};
    try {
        // An editor closing without a change leaves the row alone.
        if (text == f->format(ds.valueAt(index.row(), f->index()), false)) return true;
        if (ds.recNo() != index.row() + 1) {
            // Moving may post or drop a row and change the dataset's fields; the refresh waits, so
            // the field is looked up again.
            moveDatasetTo(index.row());
            if (f != fieldAt(index.column())) return false;  // the dataset changed underneath
        }
        // edit() comes first so that the field is written while the dataset is in an edit state.
        ds.edit();
        f->setAsString(text);
        return true;
    } catch (const Abort &) {
        return false;
    } catch (const DbError &e) {
        report(e.message());
        return false;
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal display header is the column title; vertical headers and other roles
    // come from the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return columnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell is selectable and enabled; only the edit flag depends on the column.
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (isEditable(index.column())) fl |= Qt::ItemIsEditable;
    return fl;
}

}  // namespace data
