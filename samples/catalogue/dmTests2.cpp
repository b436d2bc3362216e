/*
 * Builds the catalogue module's datasets over one shared connection and carries out the tests
 * window's rules against them. Sync_Test points the three live queries at one test code. The
 * DataSource_Tests handlers then keep Query_GroupTest on the current test's code and raise
 * changesPending whenever Query_Tests is being written. q2_ loads one catalogue row for findTest,
 * AddGroupItems and PriceMembers, so it stays on the last code looked up. q1_ has no fixed
 * statement: DeleteBlankTests and UpdateSubTests each replace its SQL and clear its parameters
 * before running it.
 */
#include "samples/catalogue/dmTests2.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/DisabledControls.h"

#include <optional>
#include <vector>

TdmTests2 *dmTests2 = nullptr;

const QString TdmTests2::ListWell = QStringLiteral("ReqTestWell");
const QString TdmTests2::ListWaterSystem = QStringLiteral("ReqTestWaterSystem");
// Each parameter name must match the placeholder in its query's SQL below, so the two have to
// change together.
const QString TdmTests2::ParamTest = QStringLiteral("TestCode");
const QString TdmTests2::ParamMethods = QStringLiteral("Test_Code");
const QString TdmTests2::ParamGroup = QStringLiteral("sttestcode");

namespace {

// A column the dataset lacks reads as an empty string.
QString text(const data::Dataset &ds, const char *field)
{
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

// A column the dataset lacks reads as a default Money.
data::Money money(const data::Dataset &ds, const char *field)
{
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asMoney() : data::Money();
}

}  // namespace

TdmTests2::TdmTests2(data::Db *db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("dmTests2"));

    Query_Tests = new data::QueryDataset(db, QStringLiteral("Query_Tests"), this);
    Query_Tests->setSql(QStringLiteral("SELECT * FROM Tests WHERE Test_Code = :TestCode"));
    Query_Tests->setRequestLive(true);
    DataSource_Tests = new data::DataSource(Query_Tests, QStringLiteral("DataSource_Tests"), this);

    Query_TestMeth = new data::QueryDataset(db, QStringLiteral("Query_TestMeth"), this);
    Query_TestMeth->setSql(QStringLiteral("SELECT Method, Test_Code, Units, Limits, TestMethRowID FROM TestMeth "
                                          "WHERE Test_Code = :Test_Code ORDER BY TestMethRowID"));
    Query_TestMeth->setRequestLive(true);
    DataSource_TestMeth = new data::DataSource(Query_TestMeth, QStringLiteral("DataSource_TestMeth"), this);

    Query_GroupTest = new data::QueryDataset(db, QStringLiteral("Query_GroupTest"), this);
    Query_GroupTest->setSql(
        QStringLiteral("SELECT * FROM testsub WHERE Test_Code = :sttestcode ORDER BY Test_order, TestSubRowID"));
    Query_GroupTest->setRequestLive(true);
    DataSource_GroupTest = new data::DataSource(Query_GroupTest, QStringLiteral("DataSource_GroupTest"), this);

    Table_Test = new data::TableDataset(db, QStringLiteral("Table_Test"), QStringLiteral("Tests"), this);
    Table_Test->setIndexFieldNames(QStringLiteral("Test_Code"));
    DataSource_TestTable = new data::DataSource(Table_Test, QStringLiteral("DataSource_TestTable"), this);

    Table_testsub = new data::TableDataset(db, QStringLiteral("Table_testsub"), QStringLiteral("testsub"), this);
    Table_testsub->setIndexFieldNames(QStringLiteral("Test_Code;Test_order"));

    // q1_ gets its SQL from each caller; q2_ keeps one fixed lookup of a single test by code.
    q1_ = new data::QueryDataset(db, QStringLiteral("q1_"), this);
    q2_ = new data::QueryDataset(db, QStringLiteral("q2_"), this);
    q2_->setSql(QStringLiteral("SELECT * FROM Tests WHERE Test_Code = :TestCode"));

    // The code of a test is its identity: memberships, required tests and lab rows refer to it.
    Query_Tests->afterOpen = [](data::Dataset &ds) {
        // This runs on each open of Query_Tests, so a re-open by Sync_Test still gets the
        // read-only code and the order check.
        if (data::Field *f = ds.findField(QStringLiteral("Test_Code"))) f->readOnly = true;
        // A lab's rows keep the order in hundredths: an order they cannot hold is refused here.
        if (data::Field *f = ds.findField(QStringLiteral("Test_order")))
            f->onSetText = [](data::Field &field, const QString &typed) {
                // Blank text passes the check and clears the order. The untrimmed text is what
                // gets stored; only the check and the message use the trimmed text.
                if (!typed.trimmed().isEmpty() && !data::Hundredths::parse(typed))
                    throw data::DbError(data::ErrorKind::Conversion, TestOrderRefusal(typed.trimmed()));
                field.storeText(typed);
            };
    };
    connect(DataSource_Tests, &data::DataSource::dataChanged, this, &TdmTests2::DataSource_TestsDataChange);
    connect(DataSource_Tests, &data::DataSource::stateChanged, this, &TdmTests2::DataSource_TestsStateChange);
}

TdmTests2::~TdmTests2()
{
    // The global is cleared only when it points at this instance, so destroying another module
    // leaves the program's pointer alone.
    if (dmTests2 == this) dmTests2 = nullptr;
}

void TdmTests2::setConnection(data::Db *db)
{
    // Each dataset is closed before it moves, so none stays open on rows read through the old
    // connection.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

data::Db &TdmTests2::database() const
{
    // A missing connection is reported as a Connection error instead of being dereferenced.
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("dmTests2: no database connection"));
    return *db_;
}

// ---- the current test --------------------------------------------------------------------

void TdmTests2::Sync_Test(const QString &code)
{
    // All three queries close before any parameter changes, and Query_Tests opens first, so the
    // other two open on the same code.
    Query_Tests->close();
    Query_TestMeth->close();
    Query_GroupTest->close();
    Query_Tests->setParam(ParamTest, code);
    Query_GroupTest->setParam(ParamGroup, code);
    Query_TestMeth->setParam(ParamMethods, code);
    Query_Tests->open();
    Query_GroupTest->open();
    Query_TestMeth->open();
}

void TdmTests2::DataSource_TestsDataChange()
{
    // With no current test there is no code to follow, so the group list keeps its parameter.
    if (!Query_Tests->active() || Query_Tests->isEmpty()) return;
    Query_GroupTest->setParam(ParamGroup, text(*Query_Tests, "Test_Code"));
    // An open group list is not re-opened here.
    if (!Query_GroupTest->active()) Query_GroupTest->open();
}

void TdmTests2::DataSource_TestsStateChange()
{
    // The window reacts to this signal by captioning its Edit button "&Save".
    if (Query_Tests->inWriteState()) emit changesPending();
}

int TdmTests2::DeleteBlankTests()
{
    // A code counts as blank when it is null or holds only spaces.
    q1_->setSql(QStringLiteral("DELETE FROM Tests WHERE Test_Code IS NULL OR trim(Test_Code) = ''"));
    // The parameters are cleared because q1_ may still hold the parameters of an earlier
    // statement.
    q1_->clearParams();
    return q1_->execSql();
}

int TdmTests2::UpdateSubTests()
{
    // With no current test, no statement runs and 0 is reported.
    if (!Query_Tests->active() || Query_Tests->isEmpty()) return 0;
    const data::Dataset &t = *Query_Tests;
    const auto value = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).value(); };
    q1_->setSql(QStringLiteral("UPDATE testsub SET Test_Desc = :desc, Test_order = :ord, Units = :units, "
                               "Limits = :limits, Method = :method, TestsCertCode = :cert, TestsDetLimit = :det, "
                               "StateCode = :state WHERE Sub_Code = :code"));
    q1_->clearParams();
    q1_->setParam(QStringLiteral("desc"), value("Test_Desc"));
    q1_->setParam(QStringLiteral("ord"), value("Test_order"));
    q1_->setParam(QStringLiteral("units"), value("Units"));
    q1_->setParam(QStringLiteral("limits"), value("Limits"));
    q1_->setParam(QStringLiteral("method"), value("Method"));
    q1_->setParam(QStringLiteral("cert"), value("TestsCertCode"));
    q1_->setParam(QStringLiteral("det"), value("TestsDetLimit"));
    // Certified goes into StateCode, the same mapping AddGroupItems uses for a new member.
    q1_->setParam(QStringLiteral("state"), value("Certified"));
    // Rows are matched on Sub_Code, so every group that lists this test as a member is updated;
    // the test's own member rows, keyed by Test_Code, are not touched.
    q1_->setParam(QStringLiteral("code"), value("Test_Code"));
    const int n = q1_->execSql();
    // The refresh lets an open group list show any of its rows the update changed.
    if (Query_GroupTest->active()) Query_GroupTest->refresh();
    return n;
}

// ---- group members ------------------------------------------------------------------------

bool TdmTests2::findTest(const QString &code)
{
    // Closing first makes the next open re-run the lookup with the new code.
    q2_->close();
    q2_->setParam(ParamTest, code);
    q2_->open();
    return !q2_->isEmpty();
}

TdmTests2::MemberResult TdmTests2::AddGroupItems(const QString &group, const QString &member, data::Money *price)
{
    // A member row from an earlier call that is still unposted blocks a second append.
    if (Query_GroupTest->inWriteState()) return MemberResult::Pending;
    if (!findTest(member)) return MemberResult::NotFound;
    data::QueryDataset &list = *Query_GroupTest;
    ktuCheckActive(list);
    list.refresh();
    try {
        // The catalogue row is copied first, so the three assignments after it overwrite the
        // copied values. For example, the member's own code moves into Sub_Code, and the group's
        // code replaces Test_Code.
        copyrecordQTads(*q2_, list, QStringLiteral("No"));
        list.fieldByName(QStringLiteral("Test_Code")).setValue(group);
        list.fieldByName(QStringLiteral("Sub_Code")).setValue(member);
        list.fieldByName(QStringLiteral("StateCode")).setValue(q2_->fieldByName(QStringLiteral("Certified")).value());
    } catch (...) {
        // The half-filled row is dropped before the error goes on to the caller.
        list.cancel();
        throw;
    }
    // q2_ is still on the member's catalogue row, so this is the member's price.
    if (price) *price = money(*q2_, "Price_1");
    return MemberResult::Added;
}

data::Money TdmTests2::PriceMembers()
{
    data::QueryDataset &list = *Query_GroupTest;
    data::Money total;
    if (!list.active()) return total;
    const data::DisabledControls quiet(list);
    try {
        // The catalogue's prices first, and their total: a total beyond the
        // range of amounts is refused before any member row is written.
        std::vector<std::optional<QVariant>> prices;
        // This first pass only reads. It stores one entry per row, left empty for a member not
        // found, so positions line up in the second pass. Example: members priced 10.00, missing,
        // 5.50 give [10.00, empty, 5.50] and a total of 15.50.
        for (list.first(); !list.eof(); list.next()) {
            if (!findTest(text(list, "Sub_Code"))) {
                prices.emplace_back();
                continue;
            }
            total += money(*q2_, "Price_1");
            prices.emplace_back(q2_->fieldByName(QStringLiteral("Price_1")).value());
        }
        list.first();
        for (size_t row = 0; !list.eof() && row < prices.size(); ++row) {
            data::Field &f = list.fieldByName(QStringLiteral("Price_1"));
            // Only rows whose stored price differs are put into edit, so rows that already match
            // are not written.
            if (prices[row] && !data::sameValue(f.value(), *prices[row])) {
                list.edit();
                f.setValue(*prices[row]);
            }
            list.next();  // posts the row when it changed
        }
        // This takes the list out of edit, posting a row still being written.
        list.checkBrowseMode();
    } catch (...) {
        // Only the row still being written is cancelled; rows already posted keep their new price.
        if (list.inWriteState()) list.cancel();
        throw;
    }
    return total;
}

data::Money TdmTests2::MemberTotal() const
{
    data::Money total;
    const data::QueryDataset &list = *Query_GroupTest;
    if (!list.active()) return total;
    const data::Field *f = list.findField(QStringLiteral("Price_1"));
    if (!f) return total;
    // The cached rows are read by index without moving the cursor. A null price adds nothing, so
    // prices 10.00, null and 5.50 sum to 15.50.
    for (int r = 0; r < list.recordCount(); ++r) {
        const QVariant v = list.valueAt(r, f->index());
        if (v.isValid() && !v.isNull()) total += v.value<data::Money>();
    }
    return total;
}

// ---- new tests --------------------------------------------------------------------------------

bool TdmTests2::TestCodeInUse(const QString &code)
{
    data::Db &db = database();
    // Both sides go through the database's lowering expression, so "ph" matches a stored "PH".
    const QString match = db.lowerExpr(QStringLiteral("Test_Code")) + QLatin1String(" = ")
                          + db.lowerExpr(QStringLiteral(":code"));
    // One matching row is enough to prove the code is taken.
    return db.rowCount(QStringLiteral("SELECT Test_Code FROM Tests WHERE ") + match + db.limitClause(1),
                       {{QStringLiteral("code"), code}})
           > 0;
}

TdmTests2::AddResult TdmTests2::AddTest(const QString &typedCode, const QString &description)
{
    // The code is upper-cased before both checks. A code of only blanks is EmptyCode, while a code
    // with surrounding blanks is stored untrimmed.
    const QString code = typedCode.toUpper();
    if (code.trimmed().isEmpty()) return AddResult::EmptyCode;
    if (TestCodeInUse(code)) return AddResult::CodeInUse;
    data::TableDataset &t = *Table_Test;
    ktuCheckActive(t);
    try {
        t.append();
        t.fieldByName(QStringLiteral("Test_Code")).setValue(code);
        if (!description.isEmpty()) t.fieldByName(QStringLiteral("Test_Desc")).setValue(description);
        // A new test is stored as in use with an explicit false, never a null flag.
        t.fieldByName(QStringLiteral("TestsZDeleteFlag")).setValue(false);
        t.post();
    } catch (const data::DbError &e) {
        // The row is cancelled before the error is judged, so Table_Test is not left in insert.
        t.cancel();
        // Another desk added the same code meanwhile.
        if (e.kind() == data::ErrorKind::UniqueViolation) return AddResult::CodeInUse;
        throw;
    } catch (...) {
        t.cancel();
        throw;
    }
    // The re-read lets the lookup and pick lists show the new test.
    t.refresh();
    return AddResult::Added;
}

// ---- required-test lists ---------------------------------------------------------------------

TdmTests2::ListResult TdmTests2::AddReqTest(const QString &listName, const QString &code)
{
    if (code.trimmed().isEmpty()) return ListResult::NoCode;
    if (!dmXAppl)
        throw data::DbError(data::ErrorKind::Other, QStringLiteral("The settings store is not created."));
    // The settings table as it is now, so that the list is stored over what was read.
    data::TableDataset &appl = *dmXAppl->tblAppl_;
    // The refresh is skipped while the settings table is being written, so that row is not re-read
    // over.
    if (appl.active() && !appl.inWriteState()) appl.refresh();
    QStringList list = dmXAppl->ApplVarGetList(listName);
    // Lines are compared exactly and by case, so "ab" does not match a line "AB".
    if (list.contains(code)) return ListResult::AlreadyInList;
    list << code;
    dmXAppl->ApplSaveList(listName, list);
    return ListResult::Added;
}

QString TdmTests2::TestOrderRefusal(const QString &typed)
{
    return QStringLiteral("'%1' is not a valid test order: an order is a number with at most two decimals.").arg(typed);
}

bool TdmTests2::Retired(const data::Dataset &ds)
{
    const data::Field *f = ds.findField(QStringLiteral("TestsZDeleteFlag"));
    // A null flag counts as in use, not retired.
    return f && !f->isNull() && f->asBoolean();
}
