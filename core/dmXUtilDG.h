#pragma once
// The grid-layout data module: stored column layouts of data grids (table
// ApplDG), applied when a window shows a grid and kept up to date with the
// widths the operator drags.
//
// A layout belongs to a window (DGFormName, the window's object name) and a
// grid (DGGrid, the grid's object name). The master layout has no user name;
// a user's copy (CopyBlankRows) carries the user name and applies to that
// operator instead of the master. Names compare without regard to case.
//
// Every operation brings tblApplDG_ up to date (rows written by other programs
// or by CopyBlankRows show at once) and leaves it unfiltered. A layout holds
// one row per user (none for the master), window, grid and field, without
// regard to case (a unique index): seeding and copying add only the rows
// missing, also when two programs do it at the same moment. Database errors
// are thrown (data::DbError) to the calling window, except from DrawColDG.
#include "platform/data/DataSource.h"
#include "platform/data/DatasetModel.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace data {
class DbGrid;
}

class TdmXUtilDG : public QObject {
    Q_OBJECT
public:
    explicit TdmXUtilDG(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmXUtilDG() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);

    // From a window's show event, with the window's width memory. A grid with
    // fewer than 2 columns is built from the store (DisplayColumns); a grid
    // with more keeps its columns and, when its master layout does not exist
    // yet, seeds it (LoadDGColumns). Then widths holds the width of every
    // column of the grid (0 for a hidden one), one entry per column.
    void ShowDG(data::DbGrid &grid, std::vector<int> &widths);
    // As ShowDG for a window that has columns of its own: a grid still showing
    // one column per field starts without columns; when the store has no
    // layout for it, it gets the window's columns (own), which then seed the
    // master layout. A stored title that is the bare field name shows the
    // field's label.
    void ShowDG(data::DbGrid &grid, std::vector<int> &widths, const QList<data::ColumnSpec> &own);
    // As that ShowDG, for a window that shows its grid again and again (each
    // lab it shows): nothing is done again while the store, the operator and
    // the grid's columns and widths are as that ShowDG left them.
    void ReShowDG(data::DbGrid &grid, std::vector<int> &widths, const QList<data::ColumnSpec> &own);
    // Builds the grid's columns from the layout that applies to the operator:
    // their copy when one exists for the grid's window and grid, else the
    // master layout of that window and grid; only rows with DGShow 1. When
    // there are such rows, a first column without a field is removed, one
    // column per row is appended, and each row sets the column at its
    // position DGColumn: field DGField, title DGTitle, width DGSize when above
    // 0. A position outside the grid's columns is ignored. Without rows the
    // grid keeps its columns.
    void DisplayColumns(data::DbGrid &grid);
    // Connected to the grid's columnWidthChanged: when the width differs from
    // the memory's entry for the column, stores it (AdjustColWidth) and
    // remembers it. The memory grows to the grid when it is shorter. A
    // database error is shown to the operator (it cannot reach a caller here).
    void DrawColDG(const QString &formName, data::DbGrid &grid, int column, int width, std::vector<int> &widths);
    // Stores the current width of every shown column that has a field.
    void SaveGridWidth(const QString &formName, data::DbGrid &grid);
    // Seeds the master layout when needed (LoadDGColumns), then writes the
    // width into the row of the field (without regard to case) in the layout
    // that applies to the operator. Nothing else of the row changes; the last
    // width written wins, also over one another program wrote meanwhile.
    void AdjustColWidth(const QString &formName, data::DbGrid &grid, const QString &fieldName, int width);
    // When the window and grid have no master layout: one master row per grid
    // column that has a field, except the audit columns (names ending in
    // ZDeleteFlag, ZRowInsert, ZRowUpdate, ZRowUpdateCnt, ZUserString or
    // ZUserStr), with a key from counter "DGKey", the field name as title (cut
    // to the title's width), the column's width, shown columns numbered 0, 1,
    // 2, ... in grid order and hidden ones stored with DGShow 0 and position -1.
    void LoadDGColumns(const QString &formName, data::DbGrid &grid);
    // Copies the shown master rows of the window (and of the grid, when a grid
    // name is given) for the user; the copies keep every column but the user
    // name. The user name is cut to the column's width. Columns the user has
    // a copy of already are left as they are.
    void CopyBlankRows(const QString &userName, const QString &formName, const QString &gridName);

    // Components, in creation order.
    data::TableDataset *tblApplDG_;  // ApplDG, ordered by grid and column
    data::DataSource *dsApplDG_;
    data::QueryDataset *qApplDG;     // the copy statement

    // Persistent fields of tblApplDG_.
    data::Field *tblApplDG_DGKey;
    data::Field *tblApplDG_DGUserName;
    data::Field *tblApplDG_DGFormName;
    data::Field *tblApplDG_DGGrid;
    data::Field *tblApplDG_DGField;
    data::Field *tblApplDG_DGShow;
    data::Field *tblApplDG_DGColumn;
    data::Field *tblApplDG_DGSize;
    data::Field *tblApplDG_DGTitle;
    data::Field *tblApplDG_DGTitleAlignment;
    data::Field *tblApplDG_DGZDeleteFlag;
    data::Field *tblApplDG_DGZRowInsert;
    data::Field *tblApplDG_DGZRowUpdate;
    data::Field *tblApplDG_DGZRowUpdateCnt;
    data::Field *tblApplDG_DGZUserString;
    data::Field *tblApplDG_ApplDGRowID;  // the row's key

private:
    // What ReShowDG left in a grid, and the store's version it read.
    struct Shown {
        quint64 version = 0;
        QString user;
        QList<data::ColumnSpec> columns;
        std::vector<int> widths;
    };
    QHash<const data::DbGrid *, Shown> shown_;
    quint64 storeVersion_ = 1;  // raised whenever tblApplDG_'s rows change
    // Rows of tblApplDG_ (0-based positions) of one layout.
    std::vector<int> layoutRows(const QString &formName, const QString &gridName, const QString &userKey,
                                bool shownOnly) const;
    void reload();
    QString operatorKey() const;
    mutable std::optional<QString> userName_;  // the process's user, looked up once
    QString userKeyFor(const QString &userName) const;
    QString applyingUser(const QString &formName, const QString &gridName) const;
    void storeWidth(const QString &formName, const QString &gridName, const QString &fieldName, int width);
    QString text(int row, const data::Field *field) const;
    int number(int row, const data::Field *field) const;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmXUtilDG *dmXUtilDG;
