/*
 * Stores and applies the column layouts of data grids, kept in the ApplDG table. Reads go through
 * tblApplDG_: reload() clears its filter and refreshes it, layoutRows scans its rows by window,
 * grid and user key, and applyingUser chooses between the operator's copy and the master layout.
 * Writes are SQL statements run through qApplDG: inserts that seed a master layout, an update of
 * one row's DGSize, and an insert-select that copies master rows for a user. The width update and
 * the seeding are each followed by a reload. storeVersion_ counts changes of tblApplDG_, and
 * ReShowDG compares it with what it recorded per grid in shown_ to skip repeated work.
 */
#include "core/dmXUtilDG.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"

#include "platform/data/DbGrid.h"
#include "platform/os/Os.h"
#include "platform/ui/Seam.h"

#include <QDateTime>
#include <QHeaderView>

#include <algorithm>
#include <system_error>

// Set from outside; the destructor clears it only when it still points to the instance being
// destroyed.
TdmXUtilDG *dmXUtilDG = nullptr;

namespace {

const QString kTable = QStringLiteral("ApplDG");

// Every match of a stored name goes through here, so "Grid1" and "GRID1" select the same rows; an
// empty key matches rows whose trimmed user name is empty, which is how the master layout is
// found.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The audit columns that every table carries, whatever their prefix.
bool isAuditColumn(const QString &fieldName)
{
    // Built once; any suffix match counts, compared without case, so a field named "abczrowupdate"
    // is skipped when seeding.
    static const QStringList suffixes{QStringLiteral("ZDeleteFlag"), QStringLiteral("ZRowInsert"),
                                      QStringLiteral("ZRowUpdate"),  QStringLiteral("ZRowUpdateCnt"),
                                      QStringLiteral("ZUserString"), QStringLiteral("ZUserStr")};
    for (const QString &s : suffixes)
        if (fieldName.endsWith(s, Qt::CaseInsensitive)) return true;
    return false;
}

// The window a grid belongs to, by its component name; empty for a grid of its own.
QString formNameOf(const data::DbGrid &grid)
{
    // window() returns the grid itself when it has no parent window, hence the check that yields
    // an empty form name.
    const QWidget *w = grid.window();
    return w && w != &grid ? w->objectName() : QString();
}

// The width the operator sees; 0 for a hidden column.
int shownWidth(const data::DbGrid &grid, int column)
{
    // Hidden is checked first because a hidden column may still report a section size.
    return grid.isColumnHidden(column) ? 0 : grid.horizontalHeader()->sectionSize(column);
}

}  // namespace

// Every component gets this module as its Qt parent, so all are deleted with it; the index on
// DGGrid;DGColumn orders the rows that layoutRows returns.
TdmXUtilDG::TdmXUtilDG(data::Db *db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmXUtilDG"));
    using data::ColType;

    tblApplDG_ = new data::TableDataset(db, QStringLiteral("tblApplDG_"), kTable, this);
    tblApplDG_->setIndexFieldNames(QStringLiteral("DGGrid;DGColumn"));
    // Both signals raise the version, so a refresh, an edit or a state change each invalidates
    // what ReShowDG recorded.
    connect(tblApplDG_, &data::Dataset::dataChanged, this, [this] { ++storeVersion_; });
    connect(tblApplDG_, &data::Dataset::stateChanged, this, [this] { ++storeVersion_; });
    // Returns the address of the field the dataset stores; size 0 is passed for the non-text
    // types.
    auto field = [this](const char *name, ColType type, int size = 0) {
        return &tblApplDG_->addField({QString::fromLatin1(name), type, size});
    };
    tblApplDG_DGKey = field("DGKey", ColType::Integer);
    tblApplDG_DGUserName = field("DGUserName", ColType::Text, 64);
    tblApplDG_DGFormName = field("DGFormName", ColType::Text, 20);
    tblApplDG_DGGrid = field("DGGrid", ColType::Text, 20);
    tblApplDG_DGField = field("DGField", ColType::Text, 25);
    tblApplDG_DGShow = field("DGShow", ColType::Integer);
    tblApplDG_DGColumn = field("DGColumn", ColType::Integer);
    tblApplDG_DGSize = field("DGSize", ColType::Integer);
    tblApplDG_DGTitle = field("DGTitle", ColType::Text, 20);
    tblApplDG_DGTitleAlignment = field("DGTitleAlignment", ColType::Text, 15);
    tblApplDG_DGZDeleteFlag = field("DGZDeleteFlag", ColType::Boolean);
    tblApplDG_DGZRowInsert = field("DGZRowInsert", ColType::DateTime);
    tblApplDG_DGZRowUpdate = field("DGZRowUpdate", ColType::DateTime);
    tblApplDG_DGZRowUpdateCnt = field("DGZRowUpdateCnt", ColType::Integer);
    tblApplDG_DGZUserString = field("DGZUserString", ColType::Text, 8);
    tblApplDG_ApplDGRowID = field("ApplDGRowID", ColType::BigInt);
    // The database assigns the row id; storeWidth uses it to address its UPDATE to exactly one
    // row.
    tblApplDG_ApplDGRowID->readOnly = true;

    dsApplDG_ = new data::DataSource(tblApplDG_, QStringLiteral("dsApplDG_"), this);
    // Runs every write of the module: the seeding inserts, the width updates and the copies.
    qApplDG = new data::QueryDataset(db, QStringLiteral("qApplDG"), this);
}

TdmXUtilDG::~TdmXUtilDG()
{
    if (dmXUtilDG == this) dmXUtilDG = nullptr;
}

void TdmXUtilDG::setConnection(data::Db *db)
{
    // Each query is closed before it is moved, so it next opens on db.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
}

// ---- reading the store -------------------------------------------------------------

void TdmXUtilDG::reload()
{
    // A filter would hide rows from layoutRows, which scans up to recordCount.
    if (tblApplDG_->filtered()) tblApplDG_->setFiltered(false);
    ktuCheckActive(*tblApplDG_);
    tblApplDG_->refreshIfStale();  // what this or another program wrote since
}

QString TdmXUtilDG::text(int row, const data::Field *field) const
{
    // Trimmed, so values padded to the column width compare equal to the names passed in.
    return tblApplDG_->valueAt(row, field->index()).toString().trimmed();
}

int TdmXUtilDG::number(int row, const data::Field *field) const
{
    // toInt() gives 0 for a null or non-numeric value, so a missing DGShow counts as hidden and a
    // missing DGColumn as position 0.
    return tblApplDG_->valueAt(row, field->index()).toInt();
}

// With the 64-character user column, a 70-character name is stored and matched as its first 64
// characters.
QString TdmXUtilDG::userKeyFor(const QString &userName) const
{
    // Stored user names are cut to the column; a longer name matches its stored part.
    return userName.trimmed().left(tblApplDG_DGUserName->size());
}

QString TdmXUtilDG::operatorKey() const
{
    // Mutable, so this const method can cache the name; on failure nothing is cached and the next
    // call asks the OS again.
    if (!userName_) {
        try {
            userName_ = os::userName();
        } catch (const std::system_error &) {
            return {};  // no name: the master layout applies
        }
    }
    return userKeyFor(*userName_);
}

std::vector<int> TdmXUtilDG::layoutRows(const QString &formName, const QString &gridName, const QString &userKey,
                                        bool shownOnly) const
{
    std::vector<int> rows;
    const int n = tblApplDG_->recordCount();
    // A linear scan of the whole table on each call; the rows come back in the table's
    // grid-and-column order.
    for (int r = 0; r < n; ++r) {
        if (!sameName(text(r, tblApplDG_DGGrid), gridName) || !sameName(text(r, tblApplDG_DGFormName), formName))
            continue;
        if (!sameName(text(r, tblApplDG_DGUserName), userKey)) continue;
        if (shownOnly && number(r, tblApplDG_DGShow) != 1) continue;
        rows.push_back(r);
    }
    return rows;
}

// The operator's key when they have a copy of the layout, else empty (the master).
QString TdmXUtilDG::applyingUser(const QString &formName, const QString &gridName) const
{
    const QString user = operatorKey();
    // The copy applies once any row of it exists, shown or not; otherwise the master layout
    // applies.
    if (user.isEmpty() || layoutRows(formName, gridName, user, false).empty()) return {};
    return user;
}

// ---- showing a grid -----------------------------------------------------------------

void TdmXUtilDG::ShowDG(data::DbGrid &grid, std::vector<int> &widths)
{
    if (grid.columns().count() < 2) DisplayColumns(grid);
    else LoadDGColumns(formNameOf(grid), grid);
    const int count = grid.columns().count();
    // Example: three columns with the middle one hidden give {w0, 0, w2}.
    widths.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) widths[size_t(i)] = shownWidth(grid, i);
}

void TdmXUtilDG::ShowDG(data::DbGrid &grid, std::vector<int> &widths, const QList<data::ColumnSpec> &own)
{
    // Clearing the default columns brings the count below 2, so the first ShowDG takes the
    // DisplayColumns path.
    if (grid.columns().isDefault()) grid.columns().clear();
    ShowDG(grid, widths);
    // When the store had no layout, DisplayColumns left the grid without columns; setting own and
    // calling ShowDG again takes the LoadDGColumns path, which seeds the master layout from own.
    // An own list shorter than 2 leaves the grid as it is.
    if (grid.columns().count() < 2 && own.size() >= 2) {
        grid.columns().set(own);
        ShowDG(grid, widths);
    }
    for (int i = 0; i < grid.columns().count(); ++i) {
        const data::ColumnSpec c = grid.columns().at(i);
        // Seeding stores the field name as the title, so seeded layouts show the field's label
        // until their title is changed.
        if (!c.fieldName.isEmpty() && sameName(c.title, c.fieldName)) grid.columns().setTitle(i, QString());
    }
}

namespace {

QList<data::ColumnSpec> columnsOf(const data::DbGrid &grid)
{
    QList<data::ColumnSpec> cols;
    for (int i = 0; i < grid.columns().count(); ++i) cols << grid.columns().at(i);
    return cols;
}

// Column order counts: the same columns in a different order compare unequal.
bool sameColumns(const QList<data::ColumnSpec> &a, const QList<data::ColumnSpec> &b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].fieldName != b[i].fieldName || a[i].title != b[i].title || a[i].width != b[i].width
            || a[i].visible != b[i].visible || a[i].alignment != b[i].alignment)
            return false;
    return true;
}

std::vector<int> widthsOf(const data::DbGrid &grid)
{
    std::vector<int> w(size_t(grid.columns().count()));
    for (size_t i = 0; i < w.size(); ++i) w[i] = shownWidth(grid, int(i));
    return w;
}

}  // namespace

void TdmXUtilDG::ReShowDG(data::DbGrid &grid, std::vector<int> &widths, const QList<data::ColumnSpec> &own)
{
    // When the refresh brings in changed rows, the dataset's signals raise storeVersion_, and the
    // check below fails.
    reload();  // what another desk stored meanwhile raises the version
    const QString user = operatorKey();
    const auto it = shown_.constFind(&grid);
    // All five must hold to skip: version, user, the caller's width memory, the grid's column
    // specs and the grid's shown widths.
    if (it != shown_.cend() && it->version == storeVersion_ && it->user == user && it->widths == widths
        && sameColumns(it->columns, columnsOf(grid)) && it->widths == widthsOf(grid))
        return;
    ShowDG(grid, widths, own);
    // The version is read after ShowDG, whose seeding and reload may have raised it, so the record
    // matches the store as ShowDG left it.
    shown_.insert(&grid, Shown{storeVersion_, user, columnsOf(grid), widths});
}

void TdmXUtilDG::DisplayColumns(data::DbGrid &grid)
{
    reload();
    const QString form = formNameOf(grid), gridName = grid.objectName();
    const std::vector<int> rows = layoutRows(form, gridName, applyingUser(form, gridName), true);
    if (rows.empty()) return;

    QList<data::ColumnSpec> cols;
    for (int i = 0; i < grid.columns().count(); ++i) cols << grid.columns().at(i);
    // Dropping a leading column without a field makes position 0 the first field column.
    if (!cols.isEmpty() && cols.first().fieldName.isEmpty()) cols.removeFirst();
    // Example: a grid with only a fieldless column and 3 rows gives 3 blank entries, so positions
    // 0 to 2 are set and a row at position 5 is skipped.
    for (size_t i = 0; i < rows.size(); ++i) cols << data::ColumnSpec{};
    // Table order: by position, so a later row at the same position wins.
    for (int r : rows) {
        const int at = number(r, tblApplDG_DGColumn);
        if (at < 0 || at >= cols.size()) continue;
        data::ColumnSpec &c = cols[at];
        c.fieldName = text(r, tblApplDG_DGField);
        // Unlike text(), the title is not trimmed, so stored spaces are kept.
        c.title = tblApplDG_->valueAt(r, tblApplDG_DGTitle->index()).toString();
        // A size of 0 or less keeps the column's existing width.
        if (const int size = number(r, tblApplDG_DGSize); size > 0) c.width = size;
        c.visible = true;
    }
    grid.columns().set(cols);
}

// ---- storing widths ----------------------------------------------------------------

void TdmXUtilDG::DrawColDG(const QString &formName, data::DbGrid &grid, int column, int width,
                           std::vector<int> &widths)
{
    if (column < 0) return;
    // Example: memory of 2 entries, column 4, a grid of 6 columns: the memory grows to 6 entries.
    if (size_t(column) >= widths.size())
        widths.resize(size_t(std::max(column + 1, grid.columns().count())), 0);
    // An unchanged width writes nothing to the database.
    if (widths[size_t(column)] == width) return;
    try {
        AdjustColWidth(formName, grid, grid.columns().fieldName(column), width);
        // The memory is updated only after the store succeeds, so after a failure the same width
        // is stored again on the next change.
        widths[size_t(column)] = width;
    } catch (const data::DbError &e) {
        // After an error the memory keeps its old entry.
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    }
}

void TdmXUtilDG::SaveGridWidth(const QString &formName, data::DbGrid &grid)
{
    // Seeding first gives the update rows to write into.
    LoadDGColumns(formName, grid);
    for (int i = 0; i < grid.columns().count(); ++i) {
        const QString field = grid.columns().fieldName(i);
        // A hidden column would store a width of 0.
        if (field.isEmpty() || grid.isColumnHidden(i)) continue;
        // Each call reloads and looks up the layout again, so there is one UPDATE per column.
        storeWidth(formName, grid.objectName(), field, shownWidth(grid, i));
    }
}

void TdmXUtilDG::AdjustColWidth(const QString &formName, data::DbGrid &grid, const QString &fieldName, int width)
{
    LoadDGColumns(formName, grid);
    storeWidth(formName, grid.objectName(), fieldName, width);
}

// Writes the width into the field's row of the layout that applies; the table
// is current. The last width written wins, whoever wrote the one before.
void TdmXUtilDG::storeWidth(const QString &formName, const QString &gridName, const QString &fieldName, int width)
{
    if (fieldName.isEmpty()) return;
    // Only the first row of the field is written. When the applying layout has no row for the
    // field, nothing is stored; a user copy holds only the rows that were shown in the master.
    for (int r : layoutRows(formName, gridName, applyingUser(formName, gridName), false)) {
        if (!sameName(text(r, tblApplDG_DGField), fieldName)) continue;
        ktuExecSQL(*qApplDG, QStringLiteral("UPDATE ApplDG SET DGSize = :size WHERE ApplDGRowID = :row"),
                   {{QStringLiteral("size"), width},
                    {QStringLiteral("row"), tblApplDG_->valueAt(r, tblApplDG_ApplDGRowID->index())}});
        // The reload shows the new size in tblApplDG_ and raises storeVersion_.
        reload();
        return;
    }
}

// ---- seeding and copies ------------------------------------------------------------

void TdmXUtilDG::LoadDGColumns(const QString &formName, data::DbGrid &grid)
{
    reload();
    const QString gridName = grid.objectName();
    // Only the master is checked: a user copy alone does not prevent seeding.
    if (!layoutRows(formName, gridName, QString(), false).empty()) return;
    // The check comes before any insert, so a missing module writes no rows.
    if (!dmXAppl)
        throw data::DbError(data::ErrorKind::Other, QStringLiteral("The application data module is not created."));

    // Another program may seed the same grid at the same moment: the unique
    // index on a layout's columns keeps one row per column, whichever comes
    // first, and both read the rows back.
    const QDateTime now = QDateTime::currentDateTime();
    // Counts shown columns only: A shown, B hidden, C shown gives A 0, B -1, C 1.
    int position = 0;
    for (int i = 0; i < grid.columns().count(); ++i) {
        const QString field = grid.columns().fieldName(i);
        if (field.isEmpty() || isAuditColumn(field)) continue;
        const bool shown = grid.columns().at(i).visible && !grid.isColumnHidden(i);
        // A hidden column's shown width would be 0, so its spec's width is stored instead.
        const int width = shown ? shownWidth(grid, i) : grid.columns().at(i).width;
        // One key is taken per column, also when the insert then conflicts and adds nothing.
        const int key = dmXAppl->NextKeyWithDefault(QStringLiteral("DGKey"), QStringLiteral("1"));
        ktuExecSQL(*qApplDG,
                   QStringLiteral("INSERT INTO ApplDG (DGKey, DGFormName, DGGrid, DGField, DGShow, DGColumn, DGSize, "
                                  "DGTitle, DGZRowInsert) VALUES (:key, :form, :grid, :field, :show, :col, :size, "
                                  ":title, :inserted) ON CONFLICT DO NOTHING"),
                   {{QStringLiteral("key"), key},
                    {QStringLiteral("form"), tblApplDG_DGFormName->normalize(formName)},
                    {QStringLiteral("grid"), tblApplDG_DGGrid->normalize(gridName)},
                    {QStringLiteral("field"), tblApplDG_DGField->normalize(field)},
                    {QStringLiteral("show"), shown ? 1 : 0},
                    {QStringLiteral("col"), shown ? position : -1},
                    {QStringLiteral("size"), width},
                    {QStringLiteral("title"), field.left(tblApplDG_DGTitle->size())},
                    {QStringLiteral("inserted"), now}});
        if (shown) ++position;
    }
    // Makes the new rows visible to the layoutRows calls that follow, such as the one in
    // storeWidth.
    reload();
}

void TdmXUtilDG::CopyBlankRows(const QString &userName, const QString &formName, const QString &gridName)
{
    // The copies keep the master's DGKey; the audit columns are not copied. A master row is one
    // whose user name is null or empty, and the window name is compared in lower case.
    QString sql = QStringLiteral(
        "INSERT INTO ApplDG (DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, DGColumn, DGSize, DGTitle, "
        "DGTitleAlignment) "
        "SELECT DGKey, CAST(:user AS VARCHAR(64)), DGFormName, DGGrid, DGField, DGShow, DGColumn, DGSize, DGTitle, "
        "DGTitleAlignment FROM ApplDG "
        "WHERE (DGUserName IS NULL OR DGUserName = '') AND lower(DGFormName) = lower(:form) AND DGShow = 1");
    // Appended last, after any grid condition, so the conflict clause ends the statement.
    const QString once = QStringLiteral(" ON CONFLICT DO NOTHING");  // a column the user has a copy of already
    data::Params params{{QStringLiteral("user"), userKeyFor(userName)}, {QStringLiteral("form"), formName}};
    // An empty grid name copies the shown master rows of every grid of the window.
    if (!gridName.isEmpty()) {
        sql += QStringLiteral(" AND lower(DGGrid) = lower(:grid)");
        params.insert(QStringLiteral("grid"), gridName);
    }
    // No reload follows; the next operation's reload brings the copies into tblApplDG_.
    ktuExecSQL(*qApplDG, sql + once, params);
}
