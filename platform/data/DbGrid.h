#pragma once
// A data-aware grid: a table view over a DatasetModel with a column collection
// (field, title, width in pixels, visible). The view's current row and the
// dataset's current row follow each other. Widths changed by the operator are
// reported through columnWidthChanged (once per drag, when the mouse button is
// released); widths set by code through the grid are not. Columns the operator
// drags elsewhere move in the collection, so a column's index is always its
// place in the grid. A grid on screen shows what other desks saved: its
// dataset is refreshed when shown and when it becomes stale (Dataset.h).
//
// Where the dataset may take rows (DatasetModel::canInsert), the grid adds and
// removes them as desktop data grids do: Down on the last row, or Tab past
// its last cell, appends a row (not while the last row is a new one nobody
// typed into); Insert inserts one before the current row; Escape drops a new
// row nobody typed into; Delete (or Ctrl+Delete) deletes the current row once
// the operator confirms the grid's question. Leaving an untouched new row
// drops it (DatasetModel::moveDatasetTo).
//
// Cell editors of text fields take the field's width as their maximum length
// (TextLimit.h). A column may offer a pick list: the values of a lookup
// field's dataset, typed (completed without regard to case) or chosen.
#include "platform/data/DatasetModel.h"

#include <QMap>
#include <QTableView>

namespace data {

class DbGrid;
class DbGridDelegate;

// The grid's columns; a thin handle on its model's column collection. Until
// columns are added or changed the grid shows one column per visible field.
class DbGridColumns {
public:
    int count() const;
    bool isDefault() const;
    ColumnSpec at(int column) const;
    QString fieldName(int column) const { return at(column).fieldName; }
    QString title(int column) const;  // the title shown
    int indexOf(const QString &fieldName) const;  // -1 when none

    int add(const ColumnSpec &spec = {});
    void insert(int position, const ColumnSpec &spec);
    void remove(int column);
    void clear();
    void restoreDefault();
    void move(int from, int to);
    void set(const QList<ColumnSpec> &columns);

    void setFieldName(int column, const QString &fieldName);
    void setTitle(int column, const QString &title);
    void setWidth(int column, int width);  // pixels, 0 = auto; not reported as an operator change
    void setVisible(int column, bool visible);

private:
    friend class DbGrid;
class DbGridDelegate;
    explicit DbGridColumns(DatasetModel *model) : m_(model) {}
    DatasetModel *m_;
};

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return model_->dataSource(); }
    DatasetModel *datasetModel() const { return model_; }

    DbGridColumns &columns() { return columns_; }
    const DbGridColumns &columns() const { return columns_; }

    // Width in pixels (0 = auto), kept in the column collection; no columnWidthChanged.
    void setColumnWidth(int column, int width);

    bool readOnly() const { return model_->readOnly(); }
    void setReadOnly(bool on);

    // The question Delete asks before it deletes a row (OK and Cancel).
    QString deleteQuestion() const { return deleteQuestion_; }
    void setDeleteQuestion(const QString &question) { deleteQuestion_ = question; }

    // The columns on field fieldName offer the values of lookup field
    // lookupFieldName (its lookup dataset's result field) as their pick list;
    // an empty lookupFieldName takes the pick list away.
    void setPickList(const QString &fieldName, const QString &lookupFieldName);
    bool hasPickList(int column) const;
    // The values offered for a column (empty when it has no pick list).
    QStringList pickList(int column) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

signals:
    // The operator changed a column's width (pixels): once per drag, when the
    // button is released. A header resized by code other than the grid's own
    // counts as the operator.
    void columnWidthChanged(int column, int oldWidth, int newWidth);
    // The operator dragged a column to a new position; the collection has moved it.
    void columnMoved(int from, int to);

private:
    DatasetModel *model_;
    DbGridColumns columns_;
    DbGridDelegate *delegate_;
    bool applying_ = false;  // the grid itself changes the header
    bool syncing_ = false;   // the grid itself moves the current index
    bool dragging_ = false;  // a mouse button is down on the header
    QMap<int, QPair<int, int>> resized_;  // column -> width before the drag, width now
    QString deleteQuestion_ = QStringLiteral("Delete record?");
    QMap<QString, QString> pickLists_;  // field (lower case) -> lookup field
    QMetaObject::Connection currentLink_;
    QMetaObject::Connection outdatedLink_;
    void refreshShown();

    void applyColumns();
    int autoWidth(int column) const;
    void showDatasetRow();
    void viewRowChanged(const QModelIndex &current);
    void sectionResized(int column, int oldWidth, int newWidth);
    void sectionMoved(int column);
    void reportResizes();
    int edgeColumn(bool last) const;  // first or last shown column, -1 when none
    bool addRow(bool atEnd);
    bool untouchedNewRow() const;
    void deleteRow();
};

}  // namespace data
