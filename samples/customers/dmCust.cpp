/*
 * Builds the customer data module's datasets and data sources on one connection, wires their
 * events, and provides the synchronising, address-control, cleanup and add-customer operations the
 * windows call. A move of Query_Customer re-reads Query_Address on the customer's code. Opening
 * Query_Source hooks its fields so that a typed source takes the shown customer's code. An edit
 * beginning in the customer, address or source data raises customerEditBegun. Statements that
 * bypass the bound datasets go through database(), which throws while no connection is set, and
 * AddCustomer runs its check and both inserts in one immediate transaction.
 */
#include "samples/customers/dmCust.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"

#include <QSqlQuery>

// Position 1 is the site's report copy and position 3 the site's invoice copy; positions 2 and 4
// are blank, so no other address type receives a copy.
QString AddrControl = QStringLiteral("1 1 ");
// Null until the program sets it; the destructor clears it only when it still points at the
// instance being destroyed.
TdmCust *dmCust = nullptr;

// Each name must equal the :name written in its query's SQL below, including case; getCust,
// Customer_code, customer_code and xcust are taken from those statements as they stand.
const QString TdmCust::ParamCustomer = QStringLiteral("getCust");
const QString TdmCust::ParamAddress = QStringLiteral("Customer_code");
const QString TdmCust::ParamSource = QStringLiteral("customer_code");
const QString TdmCust::ParamReqTest = QStringLiteral("xcust");
const QString TdmCust::SettingDefaults = QStringLiteral("DefaultValuesAddCustomer");

namespace {

// The lookup's addresses are read a page at a time: a screen and more.
constexpr int kAddressPageRows = 60;

// Double-quotes an SQL identifier and doubles any inner quote, e.g. Cust"X becomes "Cust""X".
// Column names are only ever spliced into statements through this.
QString quoted(const QString &ident)
{
    return QLatin1Char('"') + QString(ident).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// A field the dataset lacks gives an empty string, so callers read optional columns without a
// check.
QString text(const data::Dataset &ds, const char *field)
{
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

// Reads the query's rows for the parameter's new value. Rows shown in browse
// state are read in place (Dataset::requery): the fields stay, and so do the
// bound controls and grids, where a close and an open would empty and rebuild
// them. A query in edit or insert state is closed first, which drops the edit.
void readOn(data::QueryDataset &q, const QString &param, const QVariant &value)
{
    if (q.active() && !q.inWriteState()) {
        q.setParam(param, value);
        q.requery();
        return;
    }
    // Closing before setParam makes the new value take effect on the open; any pending edit or
    // insert is lost here.
    q.close();
    q.setParam(param, value);
    q.open();
}

}  // namespace

// Every component is a QObject child of the module, so Qt deletes them with it, and setConnection
// finds the queries among the direct children. db may be null until setConnection.
TdmCust::TdmCust(data::Db *db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("dmCust"));

    Query_Customer = new data::QueryDataset(db, QStringLiteral("Query_Customer"), this);
    Query_Customer->setSql(QStringLiteral("SELECT * FROM Customer WHERE Customer_code = :getCust"));
    Query_Customer->setRequestLive(true);
    DataSource_Customer = new data::DataSource(Query_Customer, QStringLiteral("DataSource_Customer"), this);

    Query_Address = new data::QueryDataset(db, QStringLiteral("Query_Address"), this);
    Query_Address->setSql(QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :Customer_code ORDER BY Atype"));
    Query_Address->setRequestLive(true);
    // Both address datasets get the calculated CityStZip, so DisplayAddress(const Dataset&) works
    // on the current row of either.
    addCityStZip(*Query_Address);

    tblAddress = new data::TableDataset(db, QStringLiteral("tblAddress"), QStringLiteral("CustAdd"), this);
    tblAddress->setIndexFieldNames(QStringLiteral("Customer_code;Atype"));
    tblAddress->setPageRows(kAddressPageRows);
    addCityStZip(*tblAddress);
    DataSource_Address = new data::DataSource(tblAddress, QStringLiteral("DataSource_Address"), this);

    Table_Customer = new data::TableDataset(db, QStringLiteral("Table_Customer"), QStringLiteral("Customer"), this);
    Table_Customer->setIndexFieldNames(QStringLiteral("Customer_code"));

    Query_Source = new data::QueryDataset(db, QStringLiteral("Query_Source"), this);
    Query_Source->setSql(
        QStringLiteral("SELECT * FROM CustSrc WHERE Customer_code = :customer_code ORDER BY WSFSTATECODE, CustSrcRowID"));
    Query_Source->setRequestLive(true);
    DataSource_Source = new data::DataSource(Query_Source, QStringLiteral("DataSource_Source"), this);

    Query_MailingLabels = new data::QueryDataset(db, QStringLiteral("Query_MailingLabels"), this);
    Query_MailingLabels->setSql(
        QStringLiteral("SELECT * FROM Customer JOIN CustSrc ON CustSrc.Customer_code = Customer.Customer_code"));
    DataSource_MailingLabels = new data::DataSource(Query_MailingLabels, QStringLiteral("DataSource_MailingLabels"), this);

    // Required tests in the order they were entered.
    const QString reqTests = QStringLiteral("SELECT * FROM reqtest WHERE Customer_Code = :xcust ORDER BY ReqTestRowID");
    qReqTest_ = new data::QueryDataset(db, QStringLiteral("qReqTest_"), this);
    qReqTest_->setSql(reqTests);
    qReqTest_->setRequestLive(true);
    dsReqTest_ = new data::DataSource(qReqTest_, QStringLiteral("dsReqTest_"), this);
    qReqTest2_ = new data::QueryDataset(db, QStringLiteral("qReqTest2_"), this);
    qReqTest2_->setSql(reqTests);
    qReqTest2_->setRequestLive(true);
    dsReqTest2_ = new data::DataSource(qReqTest2_, QStringLiteral("dsReqTest2_"), this);
    qReqTestr_ = new data::QueryDataset(db, QStringLiteral("qReqTestr_"), this);
    qReqTestr_->setSql(QStringLiteral("SELECT * FROM reqtest ORDER BY ReqTestRowID"));
    qReqTestr_->setRequestLive(true);

    // q1_ and q2_ get no SQL here: each user sets its own statement, as ClearBlankNameAddress does
    // for q1_.
    q1_ = new data::QueryDataset(db, QStringLiteral("q1_"), this);
    q1_->setRequestLive(true);
    dsQ1_ = new data::DataSource(q1_, QStringLiteral("dsQ1_"), this);
    q2_ = new data::QueryDataset(db, QStringLiteral("q2_"), this);
    q2_->setRequestLive(true);
    query_Lookup_ = new data::QueryDataset(db, QStringLiteral("query_Lookup_"), this);
    dsQueryLookup_ = new data::DataSource(query_Lookup_, QStringLiteral("dsQueryLookup_"), this);

    // Events.
    Query_Customer->afterScroll = [this](data::Dataset &) { customerScrolled(); };
    // The price category picks a catalogue price level: any other text is refused where it is typed.
    Query_Customer->afterOpen = [](data::Dataset &ds) {
        // The handler is attached after each open; without a Cust_Cat field nothing is hooked.
        // Typing "7" throws a Conversion error carrying PriceCategoryRefusal's text and stores
        // nothing; typing " 3 " stores "3".
        if (data::Field *f = ds.findField(QStringLiteral("Cust_Cat")))
            f->onSetText = [](data::Field &field, const QString &typed) {
                if (!PriceCategoryValid(typed)) throw data::DbError(data::ErrorKind::Conversion, PriceCategoryRefusal(typed));
                field.storeText(typed.trimmed());
            };
    };
    // One handler serves all three datasets, so an edit beginning in any of them emits the same
    // signal.
    const auto editBegun = [this](data::Dataset &) { AfterEdit_Customer(); };
    Query_Customer->afterEdit = editBegun;
    Query_Address->afterEdit = editBegun;
    Query_Source->afterEdit = editBegun;
    Query_Source->afterOpen = [this](data::Dataset &) { sourceOpened(); };
    Query_Source->afterScroll = [this](data::Dataset &ds) {
        // Skipped when no callback is set or the dataset has no rows, so the callback always gets
        // the SouceID of a real row.
        if (OnSourceRowChanged && !ds.isEmpty()) OnSourceRowChanged(text(ds, "SouceID"));
    };
    // Changes seen through the source data source also report an edit, beside the afterEdit hook
    // above.
    connect(DataSource_Source, &data::DataSource::dataChanged, this, &TdmCust::AfterEdit_Customer);
    connect(DataSource_Source, &data::DataSource::currentChanged, this, &TdmCust::AfterEdit_Customer);
    connect(DataSource_Source, &data::DataSource::fieldChanged, this, &TdmCust::AfterEdit_Customer);
}

bool TdmCust::PriceCategoryValid(const QString &category)
{
    const QString c = category.trimmed();
    // Examples: "" and "  " are valid (blank), " 4 " is valid, "6" and "12" are not; only a single
    // digit 1 to 5 passes.
    return c.isEmpty() || (c.size() == 1 && c.at(0) >= QLatin1Char('1') && c.at(0) <= QLatin1Char('5'));
}

QString TdmCust::PriceCategoryRefusal(const QString &typed)
{
    return QStringLiteral("'%1' is no price category: Cust Cat is blank or a number from 1 to 5.").arg(typed.trimmed());
}

TdmCust::~TdmCust()
{
    if (dmCust == this) dmCust = nullptr;
}

// Each direct-child QueryDataset is closed before it is moved, and none is reopened; callers must
// sync again afterwards.
void TdmCust::setConnection(data::Db *db)
{
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

data::Db &TdmCust::database() const
{
    // Thrown as a Connection error so that direct statements fail with a message instead of
    // dereferencing a null pointer.
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("dmCust: no database connection"));
    return *db_;
}

void TdmCust::addCityStZip(data::Dataset &address)
{
    // Text of width 50, filled per row by onCalcFields from City_st, St and Zip.
    address.addCalculatedField(QStringLiteral("CityStZip"), data::ColType::Text, 50);
    address.onCalcFields = [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("CityStZip"))
            .setValue(CityStZip(text(ds, "City_st"), text(ds, "St"), text(ds, "Zip")));
    };
}

// ---- synchronising -------------------------------------------------------------------

void TdmCust::customerScrolled()
{
    // The addresses follow the customer row (or, without one, the code asked for).
    const QString code = Query_Customer->isEmpty() ? Query_Customer->param(ParamCustomer).toString()
                                                   : text(*Query_Customer, "Customer_code");
    // readOn keeps the address grids bound when the address query is only browsing, so each
    // customer move does not rebuild them.
    readOn(*Query_Address, ParamAddress, code);
}

void TdmCust::Sync_Customer(const QString &code)
{
    readOn(*Query_Customer, ParamCustomer, code);
}

void TdmCust::Sync_Address(const QString &code)
{
    readOn(*Query_Address, ParamAddress, code);
}

void TdmCust::Sync_SourceID(const QString &code, const QString &source)
{
    // An empty source changes nothing, not even the data source's enabled state.
    if (source.isEmpty()) return;
    // Unfiltered before the read, so the previous filter never hides the rows of the new read.
    Query_Source->setFiltered(false);
    readOn(*Query_Source, ParamSource, code);
    // "*" means all sources. The byte comparison with a single blank keeps " " itself unfiltered,
    // while e.g. "TX" is greater and filters.
    if (source != QLatin1String("*") && source.toUtf8() > QByteArrayLiteral(" ")) {
        // The filter captures a copy of source and compares WSFSTATECODE exactly, so case and
        // blanks must match.
        Query_Source->setFilter([source](data::Dataset &ds) { return text(ds, "WSFSTATECODE") == source; });
        Query_Source->setFiltered(true);
    }
    DataSource_Source->setEnabled(true);
}

void TdmCust::ReSync_Address(const QString &code)
{
    data::Dataset &a = *Query_Address;
    // A full sync is done when the query is closed, holds an edit, or is on another code; only
    // otherwise is it refreshed in place, keeping the grid's bindings.
    if (!a.active() || a.inWriteState() || Query_Address->param(ParamAddress).toString() != code) return Sync_Address(code);
    a.refreshIfStale();
    a.first();
}

void TdmCust::ReSync_AllSources(const QString &code)
{
    data::Dataset &s = *Query_Source;
    if (!s.active() || s.inWriteState() || Query_Source->param(ParamSource).toString() != code)
        return Sync_SourceID(code, QStringLiteral("*"));
    // The filter is dropped so that every source of the customer shows, as with
    // Sync_SourceID(code, "*").
    s.setFiltered(false);
    s.refreshIfStale();
    s.first();
    DataSource_Source->setEnabled(true);
}

void TdmCust::Sync_ReqTests(const QString &code)
{
    // Unlike readOn these queries are always closed and reopened, so a pending edit on either is
    // dropped.
    for (data::QueryDataset *q : {qReqTest_, qReqTest2_}) {
        q->close();
        q->setParam(ParamReqTest, code);
        q->open();
    }
}

void TdmCust::sourceOpened()
{
    // A source typed into the grid belongs to the customer shown.
    const auto owned = [this](data::Field &) {
        // Runs when SouceID or WSFSTATECODE changes, and acts only while the source row is being
        // edited or inserted. The code comes from the shown customer row, or from the query's
        // parameter when no customer row is open, so a source typed for customer AB gets
        // Customer_code AB.
        data::Field *owner = Query_Source->findField(QStringLiteral("Customer_code"));
        if (!owner || !Query_Source->inWriteState()) return;
        const QString code = Query_Customer->active() && !Query_Customer->isEmpty()
                                 ? text(*Query_Customer, "Customer_code")
                                 : Query_Source->param(ParamSource).toString();
        owner->setValue(code);
    };
    for (const char *name : {"SouceID", "WSFSTATECODE"})
        if (data::Field *f = Query_Source->findField(QString::fromLatin1(name))) f->onChange = owned;
}

// ---- blank addresses --------------------------------------------------------------------

int TdmCust::ClearBlankNameAddress()
{
    // The emptiness test is built from the table's column list, so every column except the key,
    // type and CustAddZ-prefixed ones takes part.
    data::Db &db = database();
    const data::TableInfo &t = db.table(QStringLiteral("CustAdd"));
    QStringList empty;
    for (const data::ColumnInfo &c : t.columns) {
        const QString n = c.name;
        if (n.compare(QLatin1String("Customer_code"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("Atype"), Qt::CaseInsensitive) == 0
            || n.startsWith(QLatin1String("CustAddZ"), Qt::CaseInsensitive))
            continue;
        switch (c.type) {
        case data::ColType::Text:
        case data::ColType::Memo:
            // Null or '' counts as empty; text holding only blanks counts as data.
            empty << QStringLiteral("COALESCE(%1, '') = ''").arg(quoted(n));
            break;
        case data::ColType::Boolean:
            // A check box counts as empty when null or false. The :unset parameter exists only
            // when some boolean column does, hence the later test before binding it.
            empty << QStringLiteral("(%1 IS NULL OR %1 = :unset)").arg(quoted(n));
            break;
        default:
            // Any other type is empty only when null, so a stored 0 or a date counts as data.
            empty << quoted(n) + QLatin1String(" IS NULL");
            break;
        }
    }
    // Atype <> '1' keeps every site address whatever its columns hold.
    q1_->setSql(QStringLiteral("DELETE FROM CustAdd WHERE Atype <> :site AND ") + empty.join(QLatin1String(" AND ")));
    // Cleared so that parameters from an earlier use of the scratch query do not linger.
    q1_->clearParams();
    q1_->setParam(QStringLiteral("site"), QStringLiteral("1"));
    if (q1_->paramNames().contains(QLatin1String("unset"))) q1_->setParam(QStringLiteral("unset"), false);
    // execSql's result is passed back as the number of address rows deleted.
    return q1_->execSql();
}

// ---- the customer window's edit state ---------------------------------------------------

void TdmCust::AfterEdit_Customer()
{
    emit customerEditBegun();
}

// ---- address control -----------------------------------------------------------------------

void TdmCust::PrepAddrControl(const QString &CCRpt, const QString &addressTypes, QString &result,
                              const QString &current)
{
    // Works on a copy of current, so result and current may be the same string, as
    // AddressControlCheck passes them. put is 1-based and ignores positions past the end, so an
    // empty current gives an empty result.
    QString s = current;
    const auto put = [&s](int position, char c) {
        if (position <= s.size()) s[position - 1] = QLatin1Char(c);
    };
    const bool business = addressTypes.contains(QLatin1Char('2'));
    const bool admin = addressTypes.contains(QLatin1Char('3'));
    // Admin marks first and business second, so with both types present business wins the general
    // marks; the admin code rules below run last and win where they apply.
    if (admin) {
        put(1, '3');
        put(3, '3');
    }
    if (business) {
        put(1, '2');
        put(3, '2');
    }
    // CR is handled exactly as RS. Example: current "1 1 ", types "12", CCRpt "CR": business gives
    // "2 2 ", then RS sets position 2, giving "212 ".
    const QString code = CCRpt == QLatin1String("CR") ? QStringLiteral("RS") : CCRpt;
    if (business) {
        if (code == QLatin1String("BB")) {
            put(1, '2');
            put(3, '2');
        } else if (code == QLatin1String("RS")) {
            put(2, '1');
        } else if (code == QLatin1String("AB")) {
            put(1, '2');
        } else if (code == QLatin1String("RA")) {
            put(2, '3');
        } else if (code == QLatin1String("SR")) {
            put(1, '1');
        }
    }
    // Example: current "1 1 ", types "123", CCRpt "AB": admin gives "3 3 ", business "2 2 ",
    // business AB keeps "2 2 ", and admin AB sets position 1, giving "3 2 ".
    if (admin) {
        if (code == QLatin1String("AB")) put(1, '3');
        else if (code == QLatin1String("RS")) put(2, '1');
        else if (code == QLatin1String("RA")) put(2, '3');
        else if (code == QLatin1String("SR")) put(1, '1');
    }
    result = s;
}

bool TdmCust::CustomerEditPending() const
{
    const data::Dataset *edited[] = {Query_Customer, Query_Address, Query_Source, qReqTest_, qReqTest2_};
    for (const data::Dataset *ds : edited)
        if (ds->inWriteState()) return true;
    return false;
}

bool TdmCust::AddressControlCheck(const QString &code)
{
    // Reset first so the previous customer's string never carries over. An unknown code reads a
    // null CCRpt and no address types, which leaves "1 1 ".
    AddrControl = QStringLiteral("1 1 ");
    data::Db &db = database();
    const data::Params p{{QStringLiteral("code"), code}};
    const QString ccRpt =
        db.scalar(QStringLiteral("SELECT CCRpt FROM Customer WHERE Customer_code = :code"), p).toString();
    QString types;
    // The types are concatenated in Atype order, e.g. "123" for a customer with site, business and
    // administrative addresses.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Atype FROM CustAdd WHERE Customer_code = :code ORDER BY Atype"), p);
    while (q.next()) types += q.value(0).toString();
    q.finish();
    // AddrControl is set even when an edit is pending and false is returned.
    PrepAddrControl(ccRpt, types, AddrControl, AddrControl);

    if (CustomerEditPending()) return false;
    // Already on the customer when both queries are open on the code and the current customer row
    // carries it, or no such customer row exists.
    const bool onIt = Query_Customer->active() && Query_Address->active()
                      && Query_Customer->param(ParamCustomer).toString() == code
                      && Query_Address->param(ParamAddress).toString() == code
                      && (Query_Customer->isEmpty() || text(*Query_Customer, "Customer_code") == code);
    if (!onIt) {
        Sync_Customer(code);  // its rows re-open the addresses on the code
        // The address query is synced directly only when the customer read did not already bring
        // it onto the code.
        if (Query_Address->param(ParamAddress).toString() != code) Sync_Address(code);
    } else {
        Query_Customer->refreshIfStale();  // what another desk saved meanwhile
    }
    // The address cursor always ends on the first address, whichever branch ran.
    Query_Address->first();
    return true;
}

// ---- address texts -------------------------------------------------------------------------

QString TdmCust::CityStZip(const QString &city, const QString &st, const QString &zip)
{
    // Example: "Springfield", "IL", "62701" gives "Springfield, IL  62701", with two blanks before
    // the postal code.
    return city + QLatin1String(", ") + st + QLatin1String("  ") + zip;
}

QString TdmCust::DisplayAddress(const QString &name, const QString &contact, const QString &street,
                                const QString &cityStZip)
{
    const QString eol = QStringLiteral("\r\n");
    QString s = name + eol;
    // An empty contact omits the Attention line, so the text has three or four CR LF-ended lines.
    if (!contact.isEmpty()) s += QLatin1String("Attention: ") + contact + eol;
    return s + street + eol + cityStZip + eol;
}

QString TdmCust::DisplayAddress(const data::Dataset &address)
{
    // The street comes from the "add" field; a missing field contributes an empty line, not an
    // error.
    return DisplayAddress(text(address, "Name"), text(address, "Contact"), text(address, "add"),
                          text(address, "CityStZip"));
}

// ---- new customers ----------------------------------------------------------------------------

bool TdmCust::CodeInUse(const QString &code)
{
    data::Db &db = database();
    // The same value is bound under two names, one for each half of the union.
    const data::Params p{{QStringLiteral("code"), code}, {QStringLiteral("code2"), code}};
    auto match = [&db](const char *param) {
        // Both sides pass through the connection's lower-casing expression, so "ab1" matches a
        // stored "AB1".
        return db.lowerExpr(QStringLiteral("Customer_code")) + QLatin1String(" = ") + db.lowerExpr(QLatin1String(param));
    };
    // One statement (one round trip), each table by its folded index, prepared once.
    QSqlQuery q = db.execPrepared(QStringLiteral("SELECT Customer_code FROM CustAdd WHERE ") + match(":code")
                                      + QStringLiteral(" UNION ALL SELECT Customer_code FROM Customer WHERE ")
                                      + match(":code2") + db.limitClause(1),
                                  p);
    // limitClause(1) stops at the first match; any row at all means the code is in use.
    const bool used = q.next();
    q.finish();
    return used;
}

QStringList TdmCust::defaultLines()
{
    if (!dmXAppl) return {};
    return dmXAppl->ApplVarGetList(SettingDefaults);
}

TdmCust::AddResult TdmCust::AddCustomer(const QString &typedCode, const QString &name, QStringList *skippedDefaults)
{
    // Only a code that is empty or all blanks is refused; otherwise the code is stored upper-cased
    // but not trimmed.
    const QString code = typedCode.toUpper();
    if (code.trimmed().isEmpty()) return AddResult::EmptyCode;
    data::Db &db = database();
    try {
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        // Checked once, where no other desk can add the code before the insert.
        if (CodeInUse(code)) return AddResult::CodeInUse;

        // The values as a field of the column takes them (width, type, typed
        // text): the same messages, and nothing written when one is refused.
        const auto columnField = [&db](const QString &table, const QString &column) {
            const data::ColumnInfo &c = *db.table(table).column(column);
            return data::Field(nullptr, 0, c.spelling.isEmpty() ? c.name : c.spelling, c.type, c.width,
                               data::FieldKind::Data);
        };
        // An empty name leaves the site address's Name null.
        const QVariant siteName =
            name.isEmpty() ? QVariant() : columnField(QStringLiteral("CustAdd"), QStringLiteral("Name")).normalize(name);

        // Customer's columns and values, later lines over earlier ones. Only
        // lines that name a column of Customer reach the row; the names never reach SQL.
        QStringList columns;
        QVariantList values;
        // A column keeps its first position and later values overwrite it, so a default line for
        // WSName replaces the typed name.
        const auto set = [&](const QString &column, const QVariant &value) {
            const qsizetype at = columns.indexOf(column);
            if (at >= 0) {
                values[at] = value;
            } else {
                columns << column;
                values << value;
            }
        };
        const QString table = QStringLiteral("Customer");
        set(db.checkColumn(table, QStringLiteral("Customer_code")), code);
        if (!name.isEmpty()) {
            const QString wsName = db.checkColumn(table, QStringLiteral("WSName"));
            set(wsName, columnField(table, wsName).normalize(name));
        }
        QStringList skipped;
        // Blank lines are ignored. A Customer_code line is never applied, so defaults cannot
        // change the code, and it lands in the skipped list.
        for (const QString &line : defaultLines()) {
            if (line.trimmed().isEmpty()) continue;
            const QString column = TdmXAppl::GetItemName(line).trimmed();
            QString real;
            if (!column.isEmpty() && column.compare(QLatin1String("Customer_code"), Qt::CaseInsensitive) != 0) {
                try {
                    real = db.checkColumn(table, column);
                } catch (const data::DbError &e) {
                    // Only an unknown column name is tolerated; any other error propagates and
                    // aborts the whole add.
                    if (e.kind() != data::ErrorKind::UnknownName) throw;
                }
            }
            if (real.isEmpty()) {
                // The skipped list gets the column name, or the whole line when it names none.
                skipped << (column.isEmpty() ? line : column);
                continue;
            }
            // As typed into the field: blank is null, except in text.
            const data::Field field = columnField(table, real);
            const QString text = TdmXAppl::GetItemValue(line);
            const bool isText = field.type() == data::ColType::Text || field.type() == data::ColType::Memo;
            set(real, field.normalize(isText || !text.trimmed().isEmpty() ? QVariant(text) : QVariant()));
        }
        // Set only once all defaults are read; the early returns above leave the caller's list
        // unchanged.
        if (skippedDefaults) *skippedDefaults = skipped;

        // Null columns are left to the table's defaults.
        QStringList names, placeholders;
        data::Params params;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // Null and invalid values are left out of the INSERT so that the column's own default
            // applies.
            if (!values[i].isValid() || values[i].isNull()) continue;
            // Parameters are numbered by position in the column list, so the numbers skip dropped
            // nulls; column names go in quoted, values only as bound parameters.
            const QString param = QStringLiteral("v%1").arg(i);
            names << quoted(columns[i]);
            placeholders << QLatin1Char(':') + param;
            params.insert(param, values[i]);
        }
        // Each text prepared once for the connection.
        try {
            // The site address (Atype '1') is inserted before the Customer row, inside the same
            // transaction.
            db.execPrepared(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES (:c, '1', :n)"),
                            {{QStringLiteral("c"), code}, {QStringLiteral("n"), siteName}})
                .finish();
            db.execPrepared(QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)")
                                .arg(names.join(QLatin1String(", ")), placeholders.join(QLatin1String(", "))),
                            params)
                .finish();
        } catch (const data::DbError &e) {
            throw data::postRefusal(e);
        }
        // Any return or throw before this line leaves the transaction uncommitted.
        tx.commit();
    } catch (const data::DbError &e) {
        // Another desk added the code between the check and the insert.
        if (e.kind() == data::ErrorKind::UniqueViolation) return AddResult::CodeInUse;
        throw;
    }
    // The list is opened when closed; open, it reads the new address at its
    // next read (the change notices make it stale), not here.
    ktuCheckActive(*tblAddress);
    return AddResult::Added;
}
