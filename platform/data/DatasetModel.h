#pragma once
// A table model over the dataset of a data source, for grids. One model column
// per column spec; with no specs set, one column per visible field. The model
// follows the source only while the source is enabled: a disabled source
// freezes it (row count and columns stay as they were).
#include "platform/data/DataSource.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <vector>

namespace data {

struct ColumnSpec {
    QString fieldName = {};  // empty: a column without field (shows nothing)
    QString title = {};      // empty: the field's label
    int width = 0;           // pixels, 0 = auto
    bool visible = true;
    Qt::Alignment alignment = {};  // of the cells; empty: numbers right, the rest left
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The field value as stored (Money, QDate, ...), beside the display and edit texts.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DatasetModel(QObject *parent = nullptr);
    explicit DatasetModel(DataSource *source, QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    Dataset *dataset() const;  // null without source or dataset

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    // Column collection. Until columns are given (defaultColumns()), there is
    // one column per visible field, made again whenever the dataset's fields
    // change; any change through the calls below first turns that default set
    // into given columns.
    bool defaultColumns() const { return !custom_; }
    const QList<ColumnSpec> &columns() const { return cols_; }  // the columns in use
    ColumnSpec column(int column) const;
    void setColumns(const QList<ColumnSpec> &columns);
    int addColumn(const ColumnSpec &spec);
    void insertColumnSpec(int position, const ColumnSpec &spec);
    void removeColumnSpec(int column);
    void clearColumns();             // no columns at all
    void restoreDefaultColumns();    // one column per visible field again
    void moveColumnSpec(int from, int to);
    void setColumnField(int column, const QString &fieldName);
    void setColumnTitle(int column, const QString &title);
    void setColumnWidth(int column, int width);
    void setColumnVisible(int column, bool visible);

    QString columnTitle(int column) const;            // the title shown
    int columnOf(const QString &fieldName) const;     // first column on the field, -1 when none
    Field *fieldAt(int column) const;                 // null when the column has no field of the dataset
    bool isEditable(int column) const;

    // Rows may be added and deleted through the grid: the source is enabled
    // and lets controls edit, and a shown column is editable (a grid over a
    // dataset that takes no rows is made read-only).
    bool canInsert() const;
    // A cell's text is being handed to the dataset (setData). Changes of the
    // dataset meanwhile reach the model after it, from the event loop, so that
    // the view's editor outlives its own hand-over.
    bool committing() const { return committing_; }

    // Puts the dataset on a row of the model. Leaving the current row posts it
    // or, when it is an untouched new row, drops it; the row meant is then
    // found where the drop moved it. Throws as Dataset::setRecNo.
    void moveDatasetTo(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A dataset read in pages: the view reads the next page when scrolled to the end.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // Any change of the column collection (after the reset when columns came or went).
    void columnsChanged();

private:
    QPointer<DataSource> source_;
    QPointer<Dataset> watched_;  // dataset whose destruction resets the model
    QList<QMetaObject::Connection> links_;
    QMetaObject::Connection datasetLink_;
    bool readOnly_ = false;
    bool custom_ = false;        // columns given, not made from the fields
    QList<ColumnSpec> cols_;     // the columns in use
    std::vector<int> fieldIdx_;  // field index per column, -1 when none
    int rows_ = 0;
    bool fetching_ = false;      // rows are being added at the end
    bool committing_ = false;    // in setData
    bool pending_ = false;       // the dataset changed during setData

    void sourceChanged();
    void followDataset();
    void datasetRefreshed();
    void currentFieldChanged();
    void materialize();
    QList<ColumnSpec> defaultSpecs() const;
    std::vector<int> resolve(const QList<ColumnSpec> &cols) const;
    int liveRows() const;
    void rebuildColumns();  // columns changed in number, order or fields
    QVariant cellData(const Field &f, const QModelIndex &index, int role) const;
    bool validColumn(int column) const { return column >= 0 && column < cols_.size(); }
};

}  // namespace data
