#pragma once
// Datasets: a current row over a set of rows, with browse/edit/insert states,
// post and cancel, events, calculated and lookup fields, filters and bookmarks.
// Moving off a changed row posts it. Subclasses load and persist rows.
#include "platform/data/Field.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVector>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace data {

// The message of a post refused because the row changed meanwhile, after the
// row was read again (also for code that checks the same by itself).
QString changedMeanwhileMessage();

// Thrown by an event handler to stop an operation without a message.
struct Abort : std::exception {
    const char *what() const noexcept override { return "Operation aborted"; }
};

enum class DsState { Inactive, Browse, Edit, Insert, CalcFields };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields: the row's value starts with the given text
};

using Bookmark = quint64;  // 0: none

struct FieldDef {
    QString name;
    ColType type = ColType::Text;
    int size = 0;
    FieldKind kind = FieldKind::Data;
    QString spelling{};  // the column's name as the schema writes it; empty: the name
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // Fields. Persistent fields may be declared before opening (they survive
    // close); otherwise they are made from the data at open.
    int fieldCount() const { return int(fields_.size()); }
    Field &field(int i) const { return *fields_[size_t(i)]; }
    Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name) const;  // throws UnknownName
    Field &operator[](const QString &name) const { return fieldByName(name); }
    QList<Field *> fields() const;
    Field &addField(const FieldDef &def);
    Field &addCalculatedField(const QString &name, ColType type, int size = 0);
    Field &addLookupField(const QString &name, ColType type, const QString &keyFields, Dataset *lookupDataset,
                          const QString &lookupKeyFields, const QString &lookupResultField, int size = 0);
    // Changes whenever a field is made, dropped or declared, and is never the
    // same for two datasets: a field found by name stays the one while it holds.
    quint64 fieldsVersion() const { return fieldsVersion_; }

    // State and position.
    bool active() const { return state_ != DsState::Inactive; }
    DsState state() const { return state_; }
    bool inWriteState() const { return state_ == DsState::Edit || state_ == DsState::Insert; }
    bool modified() const { return modified_; }
    bool isEmpty() const { return view_.empty(); }
    int recordCount() const { return int(view_.size()); }
    int recNo() const { return cur_ + 1; }  // 1-based, 0 when empty
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }

    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    // Reads the rows again. Rows are known by their key (keyFields()): each
    // keeps its bookmark, and the current row stays current while it exists.
    void refresh();
    // Reads the rows as open does, for the parameters as they are now, without
    // closing: the fields stay (with what code set on them), the first row
    // becomes current, and controls see the rows change (dataChanged, then
    // currentChanged) where a close and an open would empty them, reset their
    // grids and fill them again. Runs beforeOpen, afterOpen and afterScroll;
    // no close events. A pending edit is posted first, or cancelled when
    // nothing changed (checkBrowseMode). A closed dataset opens. When the read
    // fails the dataset is closed.
    void requery();

    // Fresh reads. The rows are stale when their table changed since they
    // were read: committed by another connection, or written on this one by
    // a statement or another dataset (ChangeNotices.h). A stale dataset in
    // browse state reads its rows again before code reads them: open,
    // first, last, locate, lookup, a filter switched or changed, next and
    // prior (once after the event loop waited), refreshIfStale; and, while it
    // is shown in a visible grid or bound control, once per burst of notices
    // (kNoticeQuietMs after the last, at most kNoticeBurstMs after the first,
    // so a stream of another desk's commits is shown at least that often). Never in edit or
    // insert state, and never by edit(): code that read a row and changes it
    // has its post refused when the row changed meanwhile.
    bool stale();
    static constexpr int kNoticeQuietMs = 100;
    static constexpr int kNoticeBurstMs = 1000;
    // Refreshes a stale dataset in browse state; true when it did.
    bool refreshIfStale();

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);
    void setRecNo(int n);

    bool locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions opts = {});
    bool locate(const QString &fieldName, const QVariant &value, LocateOptions opts = {});
    QVariant lookup(const QStringList &keyFields, const QVariantList &keyValues, const QString &resultField) const;

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);

    // Predicate filter over rows; the predicate reads the dataset's fields.
    void setFilter(std::function<bool(Dataset &)> predicate);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();  // delete the current row
    void checkBrowseMode();  // post when modified, else cancel

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Datasets that hold a window of their rows (TableDataset::setPageRows)
    // read the next page here; grids call them when scrolled to the end.
    // next, prior, first, last and locate read the pages they need themselves.
    bool canFetchMore() const;
    void fetchMore();

    // Access to any visible row without moving (grids).
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;

    using Handler = std::function<void(Dataset &)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforeEdit, afterEdit, beforePost, afterPost;
    Handler beforeCancel, afterCancel, beforeDelete, afterDelete;
    Handler beforeScroll, afterScroll, beforeRefresh, afterRefresh;
    Handler onCalcFields;
    // An edit that fails with a database error calls this first; the error then goes on.
    std::function<void(Dataset &, const DbError &)> onEditError;

signals:
    // The dataset's table changed elsewhere: the rows are stale (see stale()).
    // Grids and bound controls on screen refresh it on this signal.
    void outdated();
    void stateChanged();
    void dataChanged();      // rows reset or a row changed
    void currentChanged();   // the current row moved
    void fieldChanged(data::Field *field);
    // Before a post or a move off an edited row: controls hand over typed text.
    void updatingRecord();

protected:
    struct Row {
        Bookmark id = 0;
        QVector<QVariant> values;  // data fields, then calculated fields (cache)
        QVector<QVariant> orig;    // data values as read or last posted
        bool calcValid = false;
    };

    // Loads fields and rows. Subclasses add fields with addField (when none
    // are declared) and append rows with addRow.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Reads again the rows the dataset holds (refresh); the default loads
    // them as doOpen does.
    virtual void doRefresh() { doOpen(); }
    // Persistence of a posted row; the default keeps it in memory only.
    virtual void doInsert(Row &) {}
    virtual void doUpdate(Row &) {}
    virtual void doDelete(const Row &) {}
    // The fields that identify a row (its table's key); empty when none is
    // known, and then a refresh finds the current row by all its values.
    virtual QList<int> keyFields() const { return {}; }
    // True when the rows are older than the database's. onlyAfterIdle: for
    // scans, which need not ask the database on every row.
    virtual bool rowsStale(bool /*onlyAfterIdle*/) { return false; }
    // The row as stored now, found by its key; used when a post is refused
    // because the row changed meanwhile. read: the dataset can read single
    // rows; exists: the row is still there; values in field order, taken for
    // the fields marked in have (the table's columns).
    struct StoredRow {
        bool read = false;
        bool exists = false;
        QVector<QVariant> values;
        QVector<bool> have;
    };
    virtual StoredRow doReadRow(const Row &) { return {}; }
    // Windowed reading. A dataset that holds a window of its rows tells
    // whether rows lie before or after it, and reads them: doFetch adds them
    // with addColumnRow in the rows' order (Before: the rows just before the
    // first one held, which Dataset then puts in front). doEnd replaces the
    // rows held by the first or last page through replaceRows. doSeek finds
    // the first row that locate asks for with the database: -1 when it
    // cannot (locate then searches the rows held), 0 when no row matches,
    // 1 when it replaced the rows held with the found row current.
    enum class Side { Before, After };
    virtual bool hasMore(Side) const { return false; }
    virtual void doFetch(Side) {}
    virtual void doEnd(Side) {}
    virtual int doSeek(const QStringList & /*fields*/, const QVariantList & /*values*/, LocateOptions) { return -1; }
    // Drops the rows held and takes those load() adds; the row at the index
    // load returns (clamped) becomes the current row. Calls no scroll events
    // (announceRow does, after).
    void replaceRows(const std::function<int()> &load);
    void announceRow();

    // A notice for the dataset's tables arrived (subclasses call it).
    void noticed();
    // The key of a row as text, from keyFields().
    QString rowKey(const Row &row, const QList<int> &keys) const;

    // Column set of the loaded data: makes the data fields when none are
    // declared, else maps columns onto the declared fields by name (a declared
    // data field with no column is an error).
    void defineColumns(const std::vector<FieldDef> &columns);
    // True while the fields are those the last defineColumns mapped the columns
    // onto: no field made, dropped or declared since.
    bool columnsMapped() const { return mappedVersion_ == fieldsVersion_; }
    // Adds a row from column values as the driver gives them.
    void addColumnRow(const QVector<QVariant> &columnValues);
    // The same, each column's value taken from valueOf(column) without a copy of the row between.
    template <class ValueOf>
    void addColumnRowFrom(int columns, ValueOf &&valueOf)
    {
        Row r;
        r.id = nextId_++;
        r.values.resize(fieldCount());
        QVariant *out = r.values.data();
        const int n = std::min(columns, int(colToField_.size()));
        for (int c = 0; c < n; ++c)
            if (const int fi = colToField_[size_t(c)]; fi >= 0) fields_[size_t(fi)]->fromDbInto(out[fi], valueOf(c));
        r.orig = r.values;
        rows_.push_back(std::move(r));
        if (spentAt_ < spent_.size()) spent_[spentAt_++] = Row();
    }
    // Adds a row of normalized values in field order.
    void addRow(const QVector<QVariant> &fieldValues);
    std::vector<Row> &rows() { return rows_; }
    QVariant readValue(int fieldIndex) const;
    QVariant oldValueOf(int fieldIndex) const;
    void writeValue(int fieldIndex, const QVariant &v);  // from Field::setValue

    friend class Field;

private:
    std::vector<std::unique_ptr<Field>> fields_;
    // By name as declared and case-folded, and each other spelling looked for; the first field wins.
    mutable QHash<QString, int> fieldIndex_;
    void indexFields();
    bool declared_ = false;
    std::vector<int> colToField_;
    quint64 fieldsVersion_;      // fieldsVersion()
    quint64 mappedVersion_ = 0;  // the fields' version that colToField_ was made for
    std::vector<bool> autoField_;
    mutable std::vector<Row> rows_;
    std::vector<Row> spent_;    // the rows before a read, freed as it adds its own (readRows)
    size_t spentAt_ = 0;
    std::vector<int> view_;     // indices of visible rows
    int cur_ = -1;              // index into view_
    bool bof_ = true, eof_ = true;
    DsState state_ = DsState::Inactive;
    bool modified_ = false;
    Row editBuffer_;            // the row being edited or inserted
    int insertAt_ = -1;         // view position of an inserted row
    Bookmark nextId_ = 1;
    std::function<bool(Dataset &)> filter_;
    bool filtered_ = false;
    int disableCount_ = 0;
    bool pendingNotify_ = false;
    bool catchingUp_ = false;      // a fresh read is under way
    bool noticeWaiting_ = false;   // a notice came during an edit: sent again after it
    QTimer *burst_ = nullptr;      // notices of one burst, passed on once (made at the first)
    QElapsedTimer burstSince_;     // the burst's first notice
    void passNotice();

    mutable const Row *calcRow_ = nullptr;  // row being read by valueAt or a filter
    mutable Row *calcTarget_ = nullptr;     // row whose calculated fields are being set

    void setState(DsState s);
    void beginInsert(bool atEnd);
    void rebuildView(Bookmark keep = 0);
    void moveTo(int viewIndex);
    const Row *currentRow() const;
    Row *currentRowMut();
    void calcFields(Row &row) const;
    const Row *rowForRead() const;
    void renumberFields();
    void removeAutoFields();
    bool passes(const Row &row);
    void notifyData();
    void notifyCurrent();
    bool catchUp(bool scan = false);
    bool fetchSide(Side side);
    void fixRowSizes(size_t from);
    void readRows(bool opening);
    void dropRows();
    [[noreturn]] void updateRefused(const DbError &error);
    QVariant findValue(const QStringList &keyFields, const QVariantList &keyValues, const QString &resultField) const;
    void call(const Handler &h) { if (h) h(*this); }
    int rowIndexOf(Bookmark b) const;
    friend class QueryDataset;
};

// An in-memory dataset (pick lists, inputs, copies). Declare fields, then open.
class MemDataset : public Dataset {
    Q_OBJECT
public:
    explicit MemDataset(QObject *parent = nullptr) : Dataset(parent) {}
    void emptyTable();  // remove all rows, stay open
protected:
    void doOpen() override {}
};

}  // namespace data
