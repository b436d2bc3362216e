#pragma once
// Datasets on the database: a query with named parameters (optionally live on
// one update table), and a table with an order. A query whose master source is
// set takes missing parameter values from the master's current row, by field
// name, and follows it: when those values change it reads its rows again
// (Dataset::requery), keeping its fields and its controls' layout.
#include "platform/data/Dataset.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

namespace data {

class ChangeNotices;
class DataSource;

class QueryDataset : public Dataset {
    Q_OBJECT
public:
    explicit QueryDataset(Db *db = nullptr, QObject *parent = nullptr);
    QueryDataset(Db *db, const QString &name, QObject *parent = nullptr);

    void setDb(Db *db) { db_ = db; }
    Db *db() const { return db_; }

    // Changing the text closes the dataset.
    void setSql(const QString &sql);
    QString sql() const { return sql_; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;  // names match without regard to case
    void clearParams() { params_.clear(); }
    const Params &params() const { return params_; }
    QStringList paramNames() const;  // placeholders of the text, in order

    // Executes the text as a statement that returns no rows; returns rows affected.
    int execSql();

    // Live result: posted rows are written to this table. With requestLive the
    // table is taken from a query on one table ("SELECT ... FROM t ...").
    void setUpdateTable(const QString &table);
    QString updateTable() const { return updateTable_; }
    void setRequestLive(bool on)
    {
        requestLive_ = on;
        plan_ = {};
    }

    void setMasterSource(DataSource *master);
    DataSource *masterSource() const { return master_; }

    // The tables the statement reads (lower case): those named after FROM and
    // JOIN, and the update table. The dataset is stale when one of them changed.
    QStringList readTables() const;

protected:
    void setSqlText(const QString &sql) { sql_ = sql; }  // no close: used while opening
    void doOpen() override;
    void doClose() override;
    void doInsert(Row &row) override;
    void doUpdate(Row &row) override;
    void doDelete(const Row &row) override;
    QList<int> keyFields() const override;
    bool rowsStale(bool onlyAfterIdle) override;
    StoredRow doReadRow(const Row &row) override;
    Db &database() const;
    QString liveTable() const;

private:
    Db *db_ = nullptr;
    QString sql_;
    Params params_;
    QString updateTable_;
    bool requestLive_ = false;
    DataSource *master_ = nullptr;
    Params lastMasterValues_;
    // Change notices: the tables read, their generations when the rows were read.
    QPointer<ChangeNotices> notices_;
    QMetaObject::Connection noticeLink_;
    QStringList watched_;
    quint64 seen_ = 0;
    bool writing_ = false;  // the dataset's own statement: no notice for itself
    QString keyTable_;      // the table whose key identifies the rows
    // What an open learns once for the statement text and catalogue it ran
    // on: the live and key tables, the tables read, the fields' definitions.
    struct Shape {
        const Db *db = nullptr;
        QString connection;
        int epoch = -1;
        QString sql, updateTable;
        bool requestLive = false;
        QString live, keyTable;
        QStringList readTables;
        QStringList columnNames;
        std::vector<FieldDef> defs;
        bool hasDefs = false;
    };
    Shape shape_;
    const Shape &shape();
    // Fields mapped to the live table's columns, made at open: posts look
    // nothing up by name.
    struct WritePlan {
        bool built = false;
        QString table;               // live table as the catalogue names it
        QString quotedTable;
        QVector<QString> columns;    // per field: the quoted column, empty for none
        QList<int> keys;             // fields of the key columns
        QStringList quotedKeys;
        QString keyProblem;          // why rows cannot be found by key, when they cannot
        int autoKeyField = -1;       // field of the generated key
        QString quotedAutoKey;
        QList<int> rowKeys;          // keyFields()
        // The guarded UPDATE's text by shape (updateAsRead), made once.
        mutable QHash<QByteArray, QString> updates;
    };
    WritePlan plan_;
    const WritePlan &writePlan();
    bool updateAsRead(Db &db, const WritePlan &plan, const QList<int> &changed, const Row &row, const QString &where,
                      const Params &params);
    std::vector<FieldDef> columnDefs(Db &db, QSqlQuery &q, const TableInfo *info);
    void whereKey(const Row &row, QString &where, Params &p, const WritePlan &plan) const;
    class OwnWrite;
    void watch();
    void unwatch();
    QSqlQuery write(const QString &sql, const Params &params);
    Params boundParams() const;
    void masterMoved();
    QString detectTable() const;
    void refuseReadOnly() const;
};

class TableDataset : public QueryDataset {
    Q_OBJECT
public:
    explicit TableDataset(Db *db = nullptr, QObject *parent = nullptr) : QueryDataset(db, parent) {}
    TableDataset(Db *db, const QString &name, const QString &tableName, QObject *parent = nullptr);
    void setTableName(const QString &table);
    QString tableName() const { return table_; }
    // Order of the rows: field names separated by ';'.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const { return index_; }

    // Rows the database selects: each field equal to its value (a null value:
    // the field is null), the first field of the order from low (inclusive)
    // up to high (exclusive), bytewise (an invalid bound is open), and the
    // conditions of where: the caller's own text, values only through params.
    struct RowFilter {
        QList<QPair<QString, QVariant>> equal;
        QVariant low, high;
        QStringList where;
        Params params;
    };
    // An open dataset reads its first rows again.
    void setRowFilter(const RowFilter &filter);
    // Takes the filter and reads the rows as requery does: an open dataset
    // keeps its fields (and its grids their columns), with the open events.
    void requeryWith(const RowFilter &filter);
    const RowFilter &rowFilter() const { return rowFilter_; }

    // Tables that grow: the dataset holds pages of this many rows, read in
    // the order as they are needed (keyset pages on the order's index), never
    // the whole table; 0 (the default) reads the table whole. The order must
    // end in the table's key, and only its first field may be null. locate
    // asks the database: indexed when its one field leads the order, or when
    // its fields have an index of their own (the key, a folded index).
    void setPageRows(int rows);
    int pageRows() const { return pageRows_; }

    // Columns of another table beside each row: the table LEFT JOIN other on
    // the key column both have, so a row without a partner is read with
    // them null. Names are checked against the schema; column names in the
    // order, the row filter and locate are the table's own. Empty: none.
    void setJoin(const QString &other, const QString &key, const QStringList &columns);

    // Without a table name the dataset opens its SQL text as a QueryDataset does.

protected:
    void doOpen() override;
    void doRefresh() override;
    bool hasMore(Side side) const override;
    void doFetch(Side side) override;
    void doEnd(Side side) override;
    int doSeek(const QStringList &fields, const QVariantList &values, LocateOptions opts) override;

private:
    QString table_;
    QString index_;
    RowFilter rowFilter_;
    QString joinTable_, joinKey_;
    QStringList joinColumns_;
    int pageRows_ = 0;
    bool moreBefore_ = false, moreAfter_ = false;
    QVariantList firstKey_, lastKey_;  // order values of the first and last row held

    QString realTable() const;
    QStringList orderColumns() const;
    QString column(const QString &name) const;  // quoted, and qualified when joined
    QString selectSql(const QString &segment, bool backward, int limit, Params &p) const;
    QStringList segments(const QVariantList &key, bool backward, bool inclusive, Params &p) const;
    int readRows(const QStringList &segs, bool backward, int limit, const Params &p, bool viaOpen);
    QVariantList keyOf(int rowIndex) const;
    // The same with the order's fields found once (orderFields) for many rows.
    std::vector<const Field *> orderFields() const;
    QVariantList keyOf(int rowIndex, const std::vector<const Field *> &order) const;
    void takeKeys(int from, bool before);
    void readFrom(const QVariantList &key);
};

// A write the database refused, in the words a post gives the operator (no
// statement text): a lock held elsewhere, a key in use; other errors as they are.
DbError postRefusal(const DbError &error);

}  // namespace data
