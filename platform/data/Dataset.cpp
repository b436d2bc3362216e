/*
 * Holds a dataset's rows in memory: fields with a name index, rows whose ids serve as bookmarks, a
 * view of the indexes of the rows that pass the filter, and a current position cur_ in that view.
 * Reads go through rowForRead, which picks the row being calculated or filtered (calcRow_), else
 * the edit buffer, else the current row. Editing copies the current row into editBuffer_; post
 * writes it through doInsert or doUpdate and copies it back. Signals are held while controls are
 * disabled and sent at the last enableControls. Change notices wait for browse state and are
 * gathered by a burst timer; the do* steps supply the storage.
 */
#include "platform/data/Dataset.h"

#include <QTimer>

#include <algorithm>
#include <atomic>

namespace data {

namespace {

// Versions of the fields of every dataset, from one count (0: none).
quint64 nextFieldsVersion()
{
    // One counter for every dataset; the pre-increment makes the first version 1, so 0 never names
    // a set of fields and can mean unmapped.
    static std::atomic<quint64> last{0};
    return ++last;
}

DbError notInEditMode()
{
    return DbError(ErrorKind::Other, QStringLiteral("Dataset not in edit or insert mode"));
}

}  // namespace

QString changedMeanwhileMessage()
{
    return QStringLiteral("The record was changed by another user and has been read again: make the change again.");
}

Dataset::Dataset(QObject *parent) : QObject(parent), fieldsVersion_(nextFieldsVersion()) {}

Dataset::~Dataset() = default;

// ---- fields ---------------------------------------------------------------

Field *Dataset::findField(const QString &name) const
{
    // The exact spelling is tried first; a miss is tried again folded, the form under which
    // indexFields stores every field.
    auto it = fieldIndex_.constFind(name);
    if (it == fieldIndex_.cend()) {
        it = fieldIndex_.constFind(name.toCaseFolded());
        if (it == fieldIndex_.cend()) return nullptr;
        // Another spelling of a field's name (code names "Customer_code", PostgreSQL "customer_code"): kept, so
        // that the next look for it folds nothing. The index is made again whenever the fields change.
        const int i = it.value();
        fieldIndex_.insert(name, i);
        return fields_[size_t(i)].get();
    }
    return fields_[size_t(it.value())].get();
}

void Dataset::indexFields()
{
    // A new version tells a mapping made under the old one (mappedVersion_) that it no longer
    // holds.
    fieldsVersion_ = nextFieldsVersion();
    fieldIndex_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QString folded = fields_[i]->name_.toCaseFolded();
        // Of fields whose names fold alike, only the first is indexed.
        if (!fieldIndex_.contains(folded)) fieldIndex_.insert(folded, int(i));
    }
    // The exact spelling of each name that stands first, found without folding.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fieldIndex_.value(fields_[i]->name_.toCaseFolded()) == int(i)) fieldIndex_.insert(fields_[i]->name_, int(i));
}

Field &Dataset::fieldByName(const QString &name) const
{
    // Unknown names throw UnknownName, naming the dataset by its object name or else "Dataset".
    Field *f = findField(name);
    if (!f)
        throw DbError(ErrorKind::UnknownName,
                      QStringLiteral("%1: Field '%2' not found").arg(objectName().isEmpty() ? QStringLiteral("Dataset") : objectName(), name));
    return *f;
}

QList<Field *> Dataset::fields() const
{
    QList<Field *> out;
    for (const auto &f : fields_) out << f.get();
    return out;
}

Field &Dataset::addField(const FieldDef &def)
{
    // Fields are added only while closed, and a name that matches an existing field in any case is
    // refused.
    if (active()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot add a field to an open dataset"));
    if (findField(def.name)) throw DbError(ErrorKind::Other, QStringLiteral("Duplicate field name '%1'").arg(def.name));
    auto f = std::make_unique<Field>(this, int(fields_.size()), def.name, def.type, def.size, def.kind);
    // Once a data field is declared, defineColumns maps the result columns onto the declared
    // fields instead of generating fields.
    if (def.kind == FieldKind::Data) declared_ = true;
    fields_.push_back(std::move(f));
    // autoField_ runs parallel to fields_: true marks a field generated from the columns.
    autoField_.push_back(false);
    indexFields();
    return *fields_.back();
}

Field &Dataset::addCalculatedField(const QString &name, ColType type, int size)
{
    return addField({name, type, size, FieldKind::Calculated});
}

Field &Dataset::addLookupField(const QString &name, ColType type, const QString &keyFields, Dataset *lookupDataset,
                               const QString &lookupKeyFields, const QString &lookupResultField, int size)
{
    Field &f = addField({name, type, size, FieldKind::Lookup});
    f.keyFields = keyFields;
    f.lookupDataset = lookupDataset;
    f.lookupKeyFields = lookupKeyFields;
    f.lookupResultField = lookupResultField;
    return f;
}

void Dataset::renumberFields()
{
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = int(i);
    indexFields();
}

// Keeps the added fields in their order and drops the generated ones, then renumbers and
// reindexes.
void Dataset::removeAutoFields()
{
    std::vector<std::unique_ptr<Field>> keep;
    std::vector<bool> keepAuto;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!autoField_[i]) {
            keep.push_back(std::move(fields_[i]));
            keepAuto.push_back(false);
        }
    }
    fields_ = std::move(keep);
    autoField_ = std::move(keepAuto);
    renumberFields();
}

void Dataset::defineColumns(const std::vector<FieldDef> &columns)
{
    // Zero while mapping: a mapping that throws leaves the dataset unmapped.
    mappedVersion_ = 0;
    colToField_.assign(columns.size(), -1);
    bool reuse = false;
    if (!declared_) {
        // A reload of the same columns keeps the fields made at open.
        std::vector<QString> have;
        for (size_t i = 0; i < fields_.size(); ++i)
            if (autoField_[i]) have.push_back(fields_[i]->name());
        // The generated fields are reused when they are a prefix of the new columns: fields A,B
        // with columns A,B,C are kept (C then maps to nothing); columns B,A drop them and generate
        // anew.
        bool same = !have.empty() && have.size() <= columns.size();
        for (size_t i = 0; same && i < have.size(); ++i) same = have[i] == columns[i].name;
        if (!have.empty() && !same) removeAutoFields();
        reuse = same;
    }
    if (!declared_ && !reuse) {
        // Generated data fields go first, before calculated and lookup fields.
        std::vector<std::unique_ptr<Field>> made;
        for (const auto &c : columns) {
            bool dup = false;
            // A second column whose name matches an earlier one in any case gets no field of its
            // own; below, it maps to nothing because that field is already taken.
            for (const auto &m : made) dup = dup || m->name().compare(c.name, Qt::CaseInsensitive) == 0;
            if (dup) continue;
            made.push_back(std::make_unique<Field>(this, 0, c.name, c.type, c.size, FieldKind::Data));
        }
        std::vector<bool> autos(made.size(), true);
        for (auto &f : fields_) {
            made.push_back(std::move(f));
            autos.push_back(false);
        }
        fields_ = std::move(made);
        autoField_ = std::move(autos);
        renumberFields();
    }
    std::vector<bool> mapped(fields_.size(), false);
    for (size_t c = 0; c < columns.size(); ++c) {
        Field *f = findField(columns[c].name);
        // Each data field takes the first column of its name; calculated and lookup fields never
        // take a column.
        if (f && f->isData() && !mapped[size_t(f->index())]) {
            colToField_[c] = f->index();
            mapped[size_t(f->index())] = true;
            if (!columns[c].spelling.isEmpty()) f->spelling_ = columns[c].spelling;
        }
    }
    // Every data field must have a column: a declared field missing from the result throws
    // UnknownName.
    for (const auto &f : fields_) {
        if (!f->isData()) continue;
        if (!mapped[size_t(f->index())])
            throw DbError(ErrorKind::UnknownName,
                          QStringLiteral("%1: Field '%2' not found").arg(objectName().isEmpty() ? QStringLiteral("Dataset") : objectName(), f->name()));
    }
    mappedVersion_ = fieldsVersion_;
}

void Dataset::addColumnRow(const QVector<QVariant> &columnValues)
{
    // Columns past the mapping or without a field are dropped; each mapped value passes through
    // the field's fromDb.
    QVector<QVariant> values(fieldCount());
    for (int c = 0; c < columnValues.size() && c < int(colToField_.size()); ++c) {
        const int fi = colToField_[size_t(c)];
        if (fi >= 0) values[fi] = fields_[size_t(fi)]->fromDb(columnValues[c]);
    }
    addRow(values);
}

void Dataset::addRow(const QVector<QVariant> &fieldValues)
{
    Row r;
    r.id = nextId_++;
    r.values = fieldValues;
    // A row is padded or cut to the field count, and orig starts equal to values, so a row just
    // read counts as unchanged.
    if (r.values.size() != fieldCount()) r.values.resize(fieldCount());
    r.orig = r.values;
    rows_.push_back(std::move(r));
}

// ---- values -----------------------------------------------------------------

const Dataset::Row *Dataset::currentRow() const
{
    // cur_ indexes view_, and view_ holds indexes into rows_; -1 or a position past the view gives
    // no row.
    if (cur_ < 0 || cur_ >= int(view_.size())) return nullptr;
    return &rows_[size_t(view_[size_t(cur_)])];
}

Dataset::Row *Dataset::currentRowMut()
{
    return const_cast<Row *>(currentRow());
}

const Dataset::Row *Dataset::rowForRead() const
{
    // A row set for calculation, filtering or a read at another position wins, then the edit
    // buffer in edit or insert state, then the current row.
    if (calcRow_) return calcRow_;
    if (inWriteState()) return &editBuffer_;
    return currentRow();
}

void Dataset::calcFields(Row &row) const
{
    // Marked valid before the handler runs, so reads inside the handler do not start the
    // calculation again.
    row.calcValid = true;
    if (!onCalcFields) return;
    auto *self = const_cast<Dataset *>(this);
    const Row *prevRow = calcRow_;
    Row *prevTarget = calcTarget_;
    const DsState prevState = state_;
    calcRow_ = &row;
    calcTarget_ = &row;
    // In CalcFields state writeValue sends writes to calcTarget_, and readValue returns calculated
    // values as written so far.
    self->state_ = DsState::CalcFields;
    for (const auto &f : fields_)
        if (f->kind() == FieldKind::Calculated) row.values[f->index()] = QVariant();
    try {
        onCalcFields(*self);
    } catch (...) {
        // The outer row, target and state are restored even when the handler throws, so nested
        // calculations (valueAt inside the handler) unwind.
        self->state_ = prevState;
        calcRow_ = prevRow;
        calcTarget_ = prevTarget;
        throw;
    }
    self->state_ = prevState;
    calcRow_ = prevRow;
    calcTarget_ = prevTarget;
}

QVariant Dataset::readValue(int i) const
{
    const Row *row = rowForRead();
    if (!row || i < 0 || i >= fieldCount()) return QVariant();
    const Field &f = *fields_[size_t(i)];
    if (f.kind() == FieldKind::Calculated) {
        // Calculated values are computed lazily, the first time one is read after the row changed.
        if (!row->calcValid && state_ != DsState::CalcFields) calcFields(*const_cast<Row *>(row));
        return row->values.value(i);
    }
    if (f.kind() == FieldKind::Lookup) {
        if (!f.lookupDataset) return QVariant();
        // Key lists are separated by semicolons, for example "CustId;Branch"; the values of this
        // dataset's key fields are matched against the lookup dataset's key fields.
        const QStringList keys = f.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVariantList vals;
        for (const QString &k : keys) vals << fieldByName(k).value();
        // What the lookup dataset holds: a fresh read here could reset it in the middle of painting.
        return f.lookupDataset->findValue(f.lookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts), vals,
                                          f.lookupResultField);
    }
    return row->values.value(i);
}

QVariant Dataset::oldValueOf(int i) const
{
    // orig holds the values as read or last posted, so the old value of a field being edited is
    // what is stored.
    const Row *row = calcRow_ ? calcRow_ : inWriteState() ? &editBuffer_ : currentRow();
    if (!row || i < 0 || i >= row->orig.size()) return QVariant();
    return row->orig.value(i);
}

void Dataset::writeValue(int i, const QVariant &v)
{
    // While calculating, only calculated fields may be set, and they go to the row under
    // calculation.
    if (state_ == DsState::CalcFields) {
        if (fields_[size_t(i)]->kind() != FieldKind::Calculated)
            throw DbError(ErrorKind::Other, QStringLiteral("Only calculated fields can be set while calculating"));
        calcTarget_->values[i] = v;
        return;
    }
    if (!inWriteState()) throw notInEditMode();
    if (!fields_[size_t(i)]->isData())
        throw DbError(ErrorKind::Other, QStringLiteral("Field '%1' cannot be modified").arg(fields_[size_t(i)]->name()));
    editBuffer_.values[i] = v;
    // Calculated fields are computed again from the edited values at their next read.
    editBuffer_.calcValid = false;
    modified_ = true;
    // While controls are disabled, the change is remembered and reported as a whole at the last
    // enableControls.
    if (disableCount_ == 0) emit fieldChanged(fields_[size_t(i)].get());
    else pendingNotify_ = true;
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(view_.size())) return QVariant();
    // The current row under edit shows the edit buffer; every other position shows its stored row.
    // An index outside the view gives an invalid value.
    const Row *r = (row == cur_ && inWriteState()) ? &editBuffer_ : &rows_[size_t(view_[size_t(row)])];
    const Row *prev = calcRow_;
    // calcRow_ makes rowForRead, and calculated or lookup fields, read this row without moving the
    // current one.
    calcRow_ = r;
    QVariant v;
    try {
        v = readValue(fieldIndex);
    } catch (...) {
        calcRow_ = prev;
        throw;
    }
    calcRow_ = prev;
    return v;
}

QString Dataset::displayTextAt(int row, int fieldIndex) const
{
    // A field index out of range gives an empty string.
    if (fieldIndex < 0 || fieldIndex >= fieldCount()) return QString();
    return fields_[size_t(fieldIndex)]->format(valueAt(row, fieldIndex), true);
}

// ---- notifications ------------------------------------------------------------

void Dataset::setState(DsState s)
{
    if (state_ == s) return;
    state_ = s;
    if (disableCount_ == 0) emit stateChanged();
    else pendingNotify_ = true;
    // A notice that came during the edit is passed on now.
    if (s == DsState::Browse && noticeWaiting_ && disableCount_ == 0) {
        noticeWaiting_ = false;
        emit outdated();
    }
}

void Dataset::notifyData()
{
    if (disableCount_ == 0) emit dataChanged();
    else pendingNotify_ = true;
}

void Dataset::notifyCurrent()
{
    if (disableCount_ == 0) emit currentChanged();
    else pendingNotify_ = true;
}

void Dataset::disableControls()
{
    // Calls nest: each disable needs its own enable, and an enable at zero does nothing.
    ++disableCount_;
}

void Dataset::enableControls()
{
    if (disableCount_ > 0) --disableCount_;
    // Any held notice makes all three signals go out, whichever one was held.
    if (disableCount_ == 0 && pendingNotify_) {
        pendingNotify_ = false;
        emit stateChanged();
        emit dataChanged();
        emit currentChanged();
    }
    // A notice that waited goes out only in browse state; during an edit it keeps waiting for
    // setState.
    if (disableCount_ == 0 && noticeWaiting_ && state_ == DsState::Browse) {
        noticeWaiting_ = false;
        emit outdated();
    }
}

// ---- fresh reads ---------------------------------------------------------------

void Dataset::noticed()
{
    if (!active()) return;
    // During an edit, or while controls are disabled, the notice waits for setState or
    // enableControls.
    if (state_ != DsState::Browse || disableCount_ > 0) {
        noticeWaiting_ = true;
        return;
    }
    // The controls on screen hear of a burst once, after it.
    if (!burst_) {
        burst_ = new QTimer(this);
        burst_->setSingleShot(true);
        connect(burst_, &QTimer::timeout, this, [this] {
            // Invalidated, so the next notice starts a new burst.
            burstSince_.invalidate();
            passNotice();
        });
    }
    if (!burstSince_.isValid()) burstSince_.start();
    // Each notice restarts the timer, waiting at most kNoticeQuietMs, but never past
    // kNoticeBurstMs after the burst's first notice; once that much has passed the delay is 0 and
    // the notice goes out at the next turn of the event loop.
    burst_->start(int(std::clamp<qint64>(kNoticeBurstMs - burstSince_.elapsed(), 0, kNoticeQuietMs)));
}

void Dataset::passNotice()
{
    // Checked again: the state may have changed while the timer ran.
    if (!active()) return;
    if (state_ != DsState::Browse || disableCount_ > 0) {
        noticeWaiting_ = true;
        return;
    }
    emit outdated();
}

bool Dataset::stale()
{
    // A closed dataset is never stale.
    return active() && rowsStale(false);
}

bool Dataset::refreshIfStale()
{
    return catchUp(false);
}

// Before code reads the rows: a stale dataset in browse state reads them again.
bool Dataset::catchUp(bool scan)
{
    // Nothing is read again during an edit (refresh would end it), during a catch-up already
    // running, or while a row is calculated or filtered: refresh clears rows_, which calcRow_
    // points into.
    if (state_ != DsState::Browse || catchingUp_ || calcRow_) return false;
    catchingUp_ = true;
    bool refreshed = false;
    try {
        if (rowsStale(scan)) {
            refresh();
            refreshed = true;
        }
    } catch (...) {
        // The flag is cleared on a throw too, so a later read can try again.
        catchingUp_ = false;
        throw;
    }
    catchingUp_ = false;
    return refreshed;
}

QString Dataset::rowKey(const Row &row, const QList<int> &keys) const
{
    QString key;
    for (int i : keys) {
        // Keys come from orig, the stored values, not from edits.
        const QVariant v = row.orig.value(i);
        // A null is marked by U+0001 and each value is followed by U+001F: Id 7 with a null Code
        // gives "7", U+001F, U+0001, U+001F, while an empty Code gives "7", U+001F, U+001F. Money
        // uses its raw integer.
        if (!v.isValid() || v.isNull()) key += QChar(1);
        else if (v.metaType() == QMetaType::fromType<Money>()) key += QString::number(v.value<Money>().raw());
        else key += v.toString();
        key += QChar(0x1f);
    }
    return key;
}

// ---- open and close ------------------------------------------------------------

void Dataset::open()
{
    if (active()) return;
    readRows(true);
}

// beforeOpen, doOpen, then every row as wide as the fields, the first row
// current, the controls told (of the browse state too when opening), the open
// and scroll events. A failed read leaves the dataset closed.
void Dataset::readRows(bool opening)
{
    call(beforeOpen);
    // The rows read before are freed one by one as the new ones come (addColumnRowFrom), so that the
    // allocator hands their memory, still warm, to the values read next.
    spent_.clear();
    // The old rows move to spent_ and rows_ gets room for as many as before.
    spent_.swap(rows_);
    spentAt_ = 0;
    rows_.reserve(spent_.size());
    view_.clear();
    cur_ = -1;
    try {
        doOpen();
        spent_.clear();
    } catch (...) {
        spent_.clear();
        // A failed first open leaves no rows and no generated fields; a failed read of an open
        // dataset closes it through doClose and dropRows, which also report the inactive state.
        if (opening) {
            rows_.clear();
            removeAutoFields();
        } else {
            doClose();
            dropRows();
        }
        throw;
    }
    // Rows read with fewer values than fields are padded, so that every field index is valid in
    // every row.
    fixRowSizes(0);
    // A requery keeps browse state: checkBrowseMode has already ended any edit.
    if (opening) state_ = DsState::Browse;
    modified_ = false;
    // The rows are fresh, so a notice that waited no longer applies.
    noticeWaiting_ = false;
    rebuildView();
    bof_ = true;
    eof_ = view_.empty();
    cur_ = view_.empty() ? -1 : 0;
    if (opening) {
        // state_ was set directly, not through setState, so the signal is sent here.
        if (disableCount_ == 0) emit stateChanged();
        else pendingNotify_ = true;
    }
    notifyData();
    notifyCurrent();
    call(afterOpen);
    call(afterScroll);
}

void Dataset::close()
{
    if (!active()) return;
    call(beforeClose);  // closing drops pending edits
    doClose();
    dropRows();
    call(afterClose);
}

// What close leaves: no rows, no automatic fields, inactive.
void Dataset::dropRows()
{
    // colToField_ is cleared so the next open maps its columns anew; the inactive state is
    // reported after the rows are gone.
    rows_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    removeAutoFields();
    colToField_.clear();
    setState(DsState::Inactive);
    notifyData();
}

void Dataset::requery()
{
    // A closed dataset is opened; an open one ends its edit (posting it when modified) and reads
    // again with the open events, the current row back at the first.
    if (!active()) {
        open();
        return;
    }
    checkBrowseMode();
    readRows(false);
}

void Dataset::refresh()
{
    if (!active()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot perform this operation on a closed dataset"));
    // An edit in progress is posted or cancelled before the rows go.
    checkBrowseMode();
    call(beforeRefresh);
    // Rows known by their key keep their bookmarks; without a key the current
    // row is found again by all its values.
    const QList<int> keys = keyFields();
    QHash<QString, Bookmark> ids;
    if (!keys.isEmpty()) {
        ids.reserve(qsizetype(rows_.size()));
        // When two old rows share a key, the later one's id is kept.
        for (const Row &r : rows_) ids.insert(rowKey(r, keys), r.id);
    }
    const Bookmark keepId = bookmark();
    QVector<QVariant> keepValues;
    if (keys.isEmpty())
        if (const Row *r = currentRow()) keepValues = r->orig;
    const int keepRecNo = cur_;
    // One batch of signals at the end instead of one per step.
    disableControls();
    const auto savedBefore = beforeOpen, savedAfter = afterOpen, savedScroll = afterScroll;
    // The open and scroll events are held back while doRefresh reads, and put back however it
    // ends.
    beforeOpen = afterOpen = afterScroll = nullptr;
    rows_.clear();
    view_.clear();
    try {
        // doRefresh refills rows_, which was cleared just above.
        doRefresh();
    } catch (...) {
        beforeOpen = savedBefore;
        afterOpen = savedAfter;
        afterScroll = savedScroll;
        enableControls();
        throw;
    }
    beforeOpen = savedBefore;
    afterOpen = savedAfter;
    afterScroll = savedScroll;
    for (auto &r : rows_) {
        // Values and orig are both padded: rowKey and the comparisons below read orig by field
        // index.
        if (r.values.size() != fieldCount()) r.values.resize(fieldCount());
        if (r.orig.size() != fieldCount()) r.orig.resize(fieldCount());
        if (!ids.isEmpty()) {
            const auto it = ids.find(rowKey(r, keys));
            if (it != ids.end()) {
                r.id = it.value();
                // Erased, so each old id goes to at most one new row; a second row with the same
                // key keeps a new id.
                ids.erase(it);
            }
        }
    }
    rebuildView();
    cur_ = -1;
    if (!keys.isEmpty()) {
        // With a key, the current row is found by its bookmark; without one, by the first row
        // whose data fields all equal the old stored values.
        if (keepId) cur_ = rowIndexOf(keepId);
    } else if (!keepValues.isEmpty()) {
        for (size_t v = 0; v < view_.size() && cur_ < 0; ++v) {
            const Row &r = rows_[size_t(view_[v])];
            bool same = true;
            for (int i = 0; i < keepValues.size() && same; ++i)
                if (fields_[size_t(i)]->isData()) same = sameValue(r.orig.value(i), keepValues[i]);
            if (same) cur_ = int(v);
        }
    }
    // Otherwise the same position, clamped: the fifth of ten rows (index 4) with three rows left
    // becomes index 2, and -1 (nothing current) becomes 0.
    if (cur_ < 0 && !view_.empty()) cur_ = std::clamp(keepRecNo, 0, int(view_.size()) - 1);
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
    noticeWaiting_ = false;
    // Forces all three signals at enableControls, unless the caller still holds the controls
    // disabled.
    pendingNotify_ = true;
    enableControls();
    call(afterRefresh);
}

// ---- filter and view -----------------------------------------------------------

bool Dataset::passes(const Row &row)
{
    if (!filtered_ || !filter_) return true;
    const Row *prev = calcRow_;
    // The predicate reads fields through calcRow_, so it sees the candidate row.
    calcRow_ = &row;
    bool ok = false;
    try {
        ok = filter_(*this);
    } catch (...) {
        calcRow_ = prev;
        throw;
    }
    calcRow_ = prev;
    return ok;
}

void Dataset::rebuildView(Bookmark keep)
{
    view_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (passes(rows_[i])) view_.push_back(int(i));
    // A bookmark of 0 leaves cur_ as it was; otherwise cur_ becomes the row's new position, or -1
    // when it no longer passes.
    if (keep) {
        cur_ = -1;
        for (size_t v = 0; v < view_.size(); ++v)
            if (rows_[size_t(view_[v])].id == keep) cur_ = int(v);
    }
}

void Dataset::setFilter(std::function<bool(Dataset &)> predicate)
{
    filter_ = std::move(predicate);
    // A new predicate takes effect at once when filtering is on.
    if (active() && filtered_) setFiltered(true);
}

void Dataset::setFiltered(bool on)
{
    // While closed, only the flag is kept; the view is built at open.
    if (!active()) {
        filtered_ = on;
        return;
    }
    checkBrowseMode();
    // The edit is ended and stale rows are read again before the view is rebuilt; the first row
    // becomes current.
    catchUp();
    filtered_ = on;
    rebuildView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notifyData();
    notifyCurrent();
    call(afterScroll);
}

// ---- windowed reading ----------------------------------------------------------------

void Dataset::fixRowSizes(size_t from)
{
    for (size_t i = from; i < rows_.size(); ++i) {
        if (rows_[i].values.size() != fieldCount()) rows_[i].values.resize(fieldCount());
        if (rows_[i].orig.size() != fieldCount()) rows_[i].orig.resize(fieldCount());
    }
}

bool Dataset::canFetchMore() const
{
    // Fetching is refused during an edit.
    return state_ == DsState::Browse && hasMore(Side::After);
}

void Dataset::fetchMore()
{
    if (canFetchMore()) fetchSide(Side::After);
}

bool Dataset::fetchSide(Side side)
{
    if (state_ != DsState::Browse || !hasMore(side)) return false;
    const Bookmark keep = bookmark();
    const size_t before = rows_.size();
    // doFetch appends rows at the end of rows_.
    doFetch(side);
    if (rows_.size() == before) return false;
    fixRowSizes(before);
    // Rows fetched before the window are rotated to the front: [a,b,c] with x,y fetched is
    // [a,b,c,x,y], and rotating by 3 gives [x,y,a,b,c]. rebuildView then finds the current row by
    // its bookmark, since its index has moved.
    if (side == Side::Before) std::rotate(rows_.begin(), rows_.begin() + std::ptrdiff_t(before), rows_.end());
    rebuildView(keep);
    // No row was current: the first becomes current.
    if (cur_ < 0 && !view_.empty()) cur_ = 0;
    notifyData();
    notifyCurrent();
    return true;
}

void Dataset::announceRow()
{
    notifyCurrent();
    call(afterScroll);
}

void Dataset::replaceRows(const std::function<int()> &load)
{
    rows_.clear();
    view_.clear();
    cur_ = -1;
    // load fills rows_ and returns the view position to make current; it is clamped into the view.
    const int current = load();
    fixRowSizes(0);
    rebuildView();
    cur_ = view_.empty() ? -1 : std::clamp(current, 0, int(view_.size()) - 1);
    // At the first position, bof holds only when no rows lie before the window.
    bof_ = cur_ <= 0 && !hasMore(Side::Before);
    eof_ = view_.empty();
    notifyData();
}

// ---- navigation ---------------------------------------------------------------------

void Dataset::moveTo(int viewIndex)
{
    if (view_.empty()) {
        // On an empty view both ends hold and no scroll events fire.
        bof_ = eof_ = true;
        return;
    }
    viewIndex = std::clamp(viewIndex, 0, int(view_.size()) - 1);
    // Moving to the current row fires no scroll events.
    if (viewIndex == cur_) return;
    call(beforeScroll);
    cur_ = viewIndex;
    notifyCurrent();
    call(afterScroll);
}

void Dataset::first()
{
    checkBrowseMode();
    catchUp();
    if (hasMore(Side::Before)) {
        doEnd(Side::Before);
        // The first window was loaded: -1 keeps moveTo(0) from taking row 0 as the current row and
        // skipping the events.
        cur_ = -1;  // moveTo below announces the row
    }
    moveTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void Dataset::last()
{
    checkBrowseMode();
    catchUp();
    if (hasMore(Side::After)) {
        doEnd(Side::After);
        cur_ = -1;
    }
    moveTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void Dataset::next()
{
    checkBrowseMode();
    catchUp(true);
    // At the last row, one fetch of the next window is tried; eof holds when nothing came or the
    // current row is still the last.
    if ((view_.empty() || cur_ >= int(view_.size()) - 1) && (!fetchSide(Side::After) || cur_ >= int(view_.size()) - 1)) {
        eof_ = true;
        return;
    }
    moveTo(cur_ + 1);
    bof_ = eof_ = false;
}

void Dataset::prior()
{
    checkBrowseMode();
    catchUp(true);
    // After a fetch before the window, rebuildView keeps the current row by bookmark, so it moves
    // past 0 and a prior row exists.
    if ((view_.empty() || cur_ <= 0) && (!fetchSide(Side::Before) || cur_ <= 0)) {
        bof_ = true;
        return;
    }
    moveTo(cur_ - 1);
    bof_ = eof_ = false;
}

void Dataset::moveBy(int n)
{
    // No catch-up here, and an empty view leaves the flags as they were.
    checkBrowseMode();
    if (view_.empty()) return;
    // Targets past either end are clamped with the matching flag: cur_ 2 with n -5 gives -3, so
    // row 0 with bof.
    const int target = cur_ + n;
    if (target < 0) {
        moveTo(0);
        bof_ = true;
        return;
    }
    if (target >= int(view_.size())) {
        moveTo(int(view_.size()) - 1);
        eof_ = true;
        return;
    }
    moveTo(target);
    bof_ = eof_ = false;
}

void Dataset::setRecNo(int n)
{
    checkBrowseMode();
    // Record numbers count from 1: n 1 is view index 0; out-of-range numbers are clamped by
    // moveTo.
    moveTo(n - 1);
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
}

bool Dataset::locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions opts)
{
    checkBrowseMode();
    catchUp();
    if (fieldNames.size() != values.size())
        throw DbError(ErrorKind::Other, QStringLiteral("Locate: field and value counts differ"));
    std::vector<Field *> fs;
    QVariantList want;
    for (int i = 0; i < fieldNames.size(); ++i) {
        Field &f = fieldByName(fieldNames[i]);
        fs.push_back(&f);
        // Text values are compared as given; any other value is first converted by the field, and
        // one that cannot be converted matches no row.
        if (f.type() == ColType::Text || f.type() == ColType::Memo) want << values[i];
        else {
            try {
                want << f.normalize(values[i]);
            } catch (const DbError &) {
                return false;  // a value of the wrong kind matches no row
            }
        }
    }
    // A dataset that holds a window of its rows asks the database.
    if (const int seek = doSeek(fieldNames, want, opts); seek >= 0) {
        // -1 means the rows are searched here; 0 means the database found nothing; a positive
        // result leaves the current row to that search, so here only the flags are set and the row
        // is announced.
        if (seek == 0) return false;
        bof_ = cur_ == 0 && !hasMore(Side::Before);
        eof_ = false;
        notifyCurrent();
        call(afterScroll);
        return true;
    }
    for (size_t v = 0; v < view_.size(); ++v) {
        const Row *prev = calcRow_;
        calcRow_ = &rows_[size_t(view_[v])];
        bool match = true;
        for (size_t i = 0; i < fs.size() && match; ++i) {
            const QVariant have = fs[i]->value();
            if (fs[i]->type() == ColType::Text || fs[i]->type() == ColType::Memo) {
                // A null sought in a text field matches null or an empty string.
                const bool wantNull = want[int(i)].isNull() || !want[int(i)].isValid();
                if (wantNull) {
                    match = have.isNull() || have.toString().isEmpty();
                    continue;
                }
                QString h = have.toString(), w = want[int(i)].toString();
                if (opts.caseInsensitive) {  // the folding the database's case-free lookups use
                    h = foldCase(h);
                    w = foldCase(w);
                }
                // With partialKey, a prefix matches: "Smi" finds "Smith".
                match = opts.partialKey ? h.startsWith(w) : h == w;
            } else {
                match = sameValue(have, want[int(i)]);
            }
        }
        // The row under test is released before moveTo, so the move announces the real current
        // row.
        calcRow_ = prev;
        if (match) {
            moveTo(int(v));
            bof_ = cur_ == 0;
            eof_ = false;
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString &fieldName, const QVariant &value, LocateOptions opts)
{
    return locate(QStringList{fieldName}, QVariantList{value}, opts);
}

QVariant Dataset::lookup(const QStringList &keyFields, const QVariantList &keyValues, const QString &resultField) const
{
    // Unlike findValue, a lookup reads stale rows again first.
    if (active()) const_cast<Dataset *>(this)->catchUp();
    return findValue(keyFields, keyValues, resultField);
}

QVariant Dataset::findValue(const QStringList &keyFields, const QVariantList &keyValues, const QString &resultField) const
{
    // A closed dataset or unequal counts give an invalid value; an unknown field name throws.
    if (!active() || keyFields.size() != keyValues.size()) return QVariant();
    std::vector<Field *> fs;
    for (const QString &k : keyFields) fs.push_back(&fieldByName(k));
    Field &result = fieldByName(resultField);
    for (size_t v = 0; v < view_.size(); ++v) {
        const Row *prev = calcRow_;
        calcRow_ = &rows_[size_t(view_[v])];
        bool match = true;
        for (size_t i = 0; i < fs.size() && match; ++i) {
            QVariant want = keyValues[int(i)];
            try {
                // A key value that cannot be converted fails this row, and the search goes on to
                // the next.
                want = fs[i]->normalize(want);
            } catch (const DbError &) {
                match = false;
                break;
            }
            match = sameValue(fs[i]->value(), want);
        }
        QVariant out;
        // The result is read while calcRow_ still points at the matching row.
        if (match) out = result.value();
        calcRow_ = prev;
        if (match) return out;
    }
    return QVariant();
}

Bookmark Dataset::bookmark() const
{
    const Row *r = currentRow();
    // With no current row the bookmark is 0, which bookmarkValid treats as none.
    return r ? r->id : 0;
}

int Dataset::rowIndexOf(Bookmark b) const
{
    // Only rows in the view are found: a row hidden by the filter has no position.
    for (size_t v = 0; v < view_.size(); ++v)
        if (rows_[size_t(view_[v])].id == b) return int(v);
    return -1;
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    return b != 0 && rowIndexOf(b) >= 0;
}

void Dataset::gotoBookmark(Bookmark b)
{
    checkBrowseMode();
    const int v = rowIndexOf(b);
    // A bookmark of a row gone or filtered out throws.
    if (v < 0) throw DbError(ErrorKind::Other, QStringLiteral("Record not found"));
    moveTo(v);
    bof_ = eof_ = false;
}

// ---- editing ------------------------------------------------------------------------

void Dataset::checkBrowseMode()
{
    if (!active()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (inWriteState()) {
        // updatingRecord goes out before the edit ends; then a modified buffer is posted (which
        // can throw and leave the edit open) and an unmodified one is cancelled.
        emit updatingRecord();
        if (modified_) post();
        else cancel();
    }
}

void Dataset::edit()
{
    try {
        if (!active()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot perform this operation on a closed dataset"));
        if (inWriteState()) return;
        // Editing an empty dataset starts an insert instead.
        if (view_.empty()) {
            insert();
            return;
        }
        call(beforeEdit);
    } catch (const DbError &e) {
        // Failures before the edit starts go to onEditError as well, then on to the caller.
        if (onEditError) onEditError(*this, e);
        throw;
    }
    // The buffer takes orig too, so oldValueOf and the stored comparison see the values as read.
    editBuffer_ = *currentRow();
    modified_ = false;
    setState(DsState::Edit);
    notifyData();
    call(afterEdit);
}

void Dataset::insert()
{
    beginInsert(false);
}

void Dataset::append()
{
    beginInsert(true);
}

void Dataset::beginInsert(bool atEnd)
{
    checkBrowseMode();
    call(beforeInsert);
    call(beforeScroll);
    Row r;
    r.id = nextId_++;
    r.values.resize(fieldCount());
    r.orig.resize(fieldCount());
    // The new row already stands in rows_, so the grid can show it; cancel removes it again.
    rows_.push_back(r);
    const int rowIndex = int(rows_.size()) - 1;
    // insert places the new row at the current position, append at the end: with view [0,1,2] and
    // cur_ 1, insert gives [0,3,1,2] with cur_ 1, and append gives [0,1,2,3] with cur_ 3.
    const int at = atEnd ? int(view_.size()) : (cur_ < 0 ? 0 : cur_);
    view_.insert(view_.begin() + at, rowIndex);
    cur_ = at;
    bof_ = false;
    eof_ = atEnd;
    editBuffer_ = r;
    modified_ = false;
    setState(DsState::Insert);
    // onNewRecord runs in insert state, so it can set defaults through writeValue.
    call(onNewRecord);
    notifyData();
    notifyCurrent();
    call(afterInsert);
    call(afterScroll);
}

void Dataset::post()
{
    if (!inWriteState()) return;
    emit updatingRecord();
    call(beforePost);
    for (const auto &f : fields_) {
        // A required data field that is invalid, null or an empty string throws, and the edit
        // stays open.
        if (f->isData() && f->required) {
            const QVariant v = editBuffer_.values.value(f->index());
            if (!v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty()))
                throw DbError(ErrorKind::Other, QStringLiteral("Field '%1' must have a value").arg(f->messageName()));
        }
    }
    if (state_ == DsState::Insert) {
        doInsert(editBuffer_);
    } else {
        try {
            doUpdate(editBuffer_);
        } catch (const DbError &e) {
            // Only an update refused as changed meanwhile is handled; other errors, and every
            // insert error, go to the caller.
            if (e.kind() != ErrorKind::Changed) throw;
            updateRefused(e);
        }
    }
    // orig takes the posted values, so the row counts as unchanged and the next update compares
    // with them.
    editBuffer_.orig = editBuffer_.values;
    editBuffer_.calcValid = false;
    if (Row *r = currentRowMut()) *r = editBuffer_;
    modified_ = false;
    setState(DsState::Browse);
    notifyData();
    call(afterPost);
}

// A post refused because the row changed or vanished meanwhile: the row is
// read again. The dataset stays in edit state; the fields the operator
// changed keep the typed values over the stored row, the others show the
// stored values, and a second post compares with what is stored now.
void Dataset::updateRefused(const DbError &error)
{
    const StoredRow stored = doReadRow(editBuffer_);
    // When the row cannot be read, the first error goes on as it came.
    if (!stored.read) throw error;
    if (!stored.exists)
        throw DbError(ErrorKind::Changed,
                      QStringLiteral("The record was deleted by another user. Your changes cannot be saved; "
                                     "cancel them."),
                      error.nativeCode());
    Row *held = currentRowMut();
    for (int i = 0; i < fieldCount() && i < stored.values.size(); ++i) {
        if (!fields_[size_t(i)]->isData() || !stored.have.value(i)) continue;
        const QVariant &now = stored.values[i];
        // A field the operator changed keeps the typed value: orig "A", typed "B", stored "C"
        // keeps "B" with orig "C"; an untouched field, orig "A" and value "A", shows "C".
        if (sameValue(editBuffer_.values[i], editBuffer_.orig[i])) editBuffer_.values[i] = now;
        editBuffer_.orig[i] = now;
        if (held) {
            held->values[i] = now;
            held->orig[i] = now;
        }
    }
    editBuffer_.calcValid = false;
    if (held) held->calcValid = false;
    notifyData();
    // Always throws, so the caller sees that the post did not happen.
    throw DbError(ErrorKind::Changed, changedMeanwhileMessage(), error.nativeCode());
}

void Dataset::cancel()
{
    if (!inWriteState()) return;
    call(beforeCancel);
    const bool wasInsert = state_ == DsState::Insert;
    // An insert's placeholder row leaves rows_ and the view, and indexes above it shift down: view
    // [0,3,1,2] at cur_ 1 loses row 3 and becomes [0,1,2], still at cur_ 1.
    if (wasInsert && cur_ >= 0) {
        const int rowIndex = view_[size_t(cur_)];
        rows_.erase(rows_.begin() + rowIndex);
        view_.erase(view_.begin() + cur_);
        for (int &v : view_)
            if (v > rowIndex) --v;
        // At the end of the view the row before becomes current; an empty view gives -1.
        if (cur_ >= int(view_.size())) cur_ = int(view_.size()) - 1;
        eof_ = view_.empty();
        bof_ = view_.empty() || cur_ == 0;
    }
    modified_ = false;
    setState(DsState::Browse);
    notifyData();
    if (wasInsert) notifyCurrent();
    call(afterCancel);
    if (wasInsert) call(afterScroll);
}

void Dataset::remove()
{
    if (!active()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (state_ == DsState::Insert) {
        cancel();
        return;
    }
    if (view_.empty()) throw DbError(ErrorKind::Other, QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Deleting during an edit drops the edit and deletes the stored row.
    if (state_ == DsState::Edit) cancel();
    call(beforeDelete);
    call(beforeScroll);
    const int rowIndex = view_[size_t(cur_)];
    // The stored row is deleted first: when doDelete throws, the row stays.
    doDelete(rows_[size_t(rowIndex)]);
    rows_.erase(rows_.begin() + rowIndex);
    view_.erase(view_.begin() + cur_);
    for (int &v : view_)
        if (v > rowIndex) --v;
    // After deleting the last row, the new last becomes current; deleting the only row gives -1.
    if (cur_ >= int(view_.size())) cur_ = int(view_.size()) - 1;
    eof_ = view_.empty();
    bof_ = view_.empty();
    notifyData();
    notifyCurrent();
    call(afterDelete);
    call(afterScroll);
}

// ---- memory dataset ---------------------------------------------------------------

void MemDataset::emptyTable()
{
    if (!active()) return;
    // An edit is cancelled and the rows are dropped, then close and open run their events as
    // usual.
    if (inWriteState()) cancel();
    rows().clear();
    close();
    open();
}

}  // namespace data
