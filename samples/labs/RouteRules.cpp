/*
 * Keeps the route data and the rules of a route run. TdmRoutes holds four queries on one
 * connection: a route's stops and notes, and the customer and addresses of the current stop.
 * SelectRoute writes pending edits, makes sure the route has a notes row, rebinds and requeries
 * the stop and note queries, then rebinds the customer queries to the current stop's code. Inserts
 * on the stop and note queries are aborted, so stops come only from AddStop, which also writes the
 * route onto the customer in one transaction. TRouteRun's static rules split a stop's location
 * text, read stops into a memory list, check the shared fields and copy them onto a new lab.
 */
#include "samples/labs/RouteRules.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/data/Field.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabNew.h"
#include "samples/labs/LabResults.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

TdmRoutes *dmRoutes = nullptr;

namespace {

// The application list setting holding the route names, read by RouteNames and rewritten by
// AddRouteName.
const QString kRoutesSetting = QStringLiteral("Routes");
const QString kRouteNameParam = QStringLiteral("rname");
const QString kStopCodeParam = QStringLiteral("code");

// Used both for the current stop and, in Apply, for the lab's LabsH2o row.
bool stopHasRow(const data::Dataset &ds)
{
    return ds.active() && !ds.isEmpty();
}

}  // namespace

QString TdmRoutes::StopOrder()
{
    // Nulls sort first on SQLite and last on PostgreSQL: said outright.
    return QStringLiteral(" ORDER BY CASE WHEN Route_order IS NULL THEN 0 ELSE 1 END, Route_order, Route1RowID");
}

TdmRoutes::TdmRoutes(TdmXAppl &appl, data::Db *db, QObject *parent) : QObject(parent), appl_(appl), db_(db)
{
    setObjectName(QStringLiteral("dmRoutes"));
    Query_Route = new data::QueryDataset(db, QStringLiteral("Query_Route"), this);
    Query_Route->setSql(QStringLiteral("SELECT Route_name, Route_order, Customer_code, Special_Location, Route1RowID "
                                       "FROM Route1 WHERE Route_name = :rname")
                        + StopOrder());
    Query_Route->setRequestLive(true);
    // Stops are added with their customer's route (AddStop), not as bare grid rows.
    Query_Route->beforeInsert = [](data::Dataset &) { throw data::Abort(); };
    // A stop edited in the grid is checked against the Customer table before it is posted.
    Query_Route->beforePost = [this](data::Dataset &stop) { checkStopCustomer(stop); };
    DataSource_Route = new data::DataSource(Query_Route, QStringLiteral("DataSource_Route"), this);

    Query_Customer = new data::QueryDataset(db, QStringLiteral("Query_Customer"), this);
    Query_Customer->setSql(QStringLiteral("SELECT * FROM Customer WHERE Customer_Code = :code"));
    DataSource_Customer = new data::DataSource(Query_Customer, QStringLiteral("DataSource_Customer"), this);
    Query_Address = new data::QueryDataset(db, QStringLiteral("Query_Address"), this);
    Query_Address->setSql(QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :code ORDER BY Atype"));
    DataSource_Address = new data::DataSource(Query_Address, QStringLiteral("DataSource_Address"), this);

    query_RouteNote = new data::QueryDataset(db, QStringLiteral("query_RouteNote"), this);
    query_RouteNote->setSql(
        QStringLiteral("SELECT Route_name, Route_notes, RouteNRowID FROM routen WHERE Route_name = :rname"));
    query_RouteNote->setRequestLive(true);
    // The notes row is created by ensureNotes when a route is selected, never typed into the grid.
    query_RouteNote->beforeInsert = [](data::Dataset &) { throw data::Abort(); };
    DataSource_RouteNote = new data::DataSource(query_RouteNote, QStringLiteral("DataSource_RouteNote"), this);
    // Passing the connection again keeps db_ and all four queries on the same database.
    setConnection(db);
}

TdmRoutes::~TdmRoutes()
{
    if (dmRoutes == this) dmRoutes = nullptr;
}

void TdmRoutes::setConnection(data::Db *db)
{
    for (data::QueryDataset *q : {Query_Route, Query_Customer, Query_Address, query_RouteNote}) {
        // Each query is closed before the switch, so none stays open on the previous connection. A
        // null db is accepted, and db() then throws a Connection error.
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

data::Db &TdmRoutes::db() const
{
    if (!db_) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Not connected to the database"));
    return *db_;
}

QStringList TdmRoutes::RouteNames()
{
    return appl_.ApplVarGetList(kRoutesSetting);
}

bool TdmRoutes::AddRouteName(const QString &typed)
{
    const QString name = typed.trimmed();
    // A blank name is refused silently. A name longer than NameWidth is refused with a message and
    // the list is left unchanged.
    if (name.isEmpty()) return false;
    if (name.size() > NameWidth) {
        ui::seam().message(QStringLiteral("A route name has at most %1 characters.").arg(NameWidth),
                           ui::Seam::Icon::Warning);
        return false;
    }
    QStringList names = appl_.ApplVarGetList(kRoutesSetting);  // as stored now, with other desks' names
    names << name;
    appl_.ApplSaveList(kRoutesSetting, names);
    return true;
}

void TdmRoutes::ensureNotes(const QString &name)
{
    // Looked for first, so that selecting a route writes nothing once it has notes.
    if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM routen WHERE Route_name = :rname"), {{kRouteNameParam, name}})
            .toInt()
        > 0)
        return;
    // ON CONFLICT DO NOTHING lets the insert pass without error when a conflicting notes row is
    // already there.
    db().exec(QStringLiteral("INSERT INTO routen (Route_name) VALUES (:rname) ON CONFLICT DO NOTHING"),
              {{kRouteNameParam, name}});
}

void TdmRoutes::SelectRoute(const QString &name)
{
    // Pending edits of the previous route are posted before the queries are rebound and read
    // again.
    if (query_RouteNote->active() && query_RouteNote->inWriteState()) query_RouteNote->post();
    if (Query_Route->active() && Query_Route->inWriteState()) Query_Route->post();
    selected_ = name;
    if (!name.isEmpty()) ensureNotes(name);
    // No route: a null name, which no row matches.
    const QVariant bound = name.isEmpty() ? QVariant() : QVariant(name);
    Query_Route->setParam(kRouteNameParam, bound);
    query_RouteNote->setParam(kRouteNameParam, bound);
    Query_Route->requery();
    query_RouteNote->requery();
    ReadStopDetails();
}

void TdmRoutes::OpenAll()
{
    // Reads again with the last selected route. Before any selection the name is empty, and the
    // null parameter shows no rows.
    SelectRoute(selected_);
}

void TdmRoutes::CloseAll()
{
    // Pending edits are posted first so that closing the queries drops nothing typed.
    if (query_RouteNote->active() && query_RouteNote->inWriteState()) query_RouteNote->post();
    if (Query_Route->active() && Query_Route->inWriteState()) Query_Route->post();
    for (data::QueryDataset *q : {Query_Route, Query_Customer, Query_Address, query_RouteNote}) q->close();
}

void TdmRoutes::ReadStopDetails()
{
    // Without a current stop the customer queries are bound to empty text.
    const QString code = stopHasRow(*Query_Route) ? (*Query_Route)[QStringLiteral("Customer_code")].asString() : QString();
    for (data::QueryDataset *q : {Query_Customer, Query_Address}) {
        q->setParam(kStopCodeParam, code);
        q->requery();
    }
}

void TdmRoutes::checkStopCustomer(data::Dataset &stop)
{
    data::Field &code = stop[QStringLiteral("Customer_code")];
    // The code is trimmed and upper-cased, and written back only when that changes it. Example: "
    // ab12 " is stored as "AB12".
    const QString typed = code.asString().trimmed().toUpper();
    if (typed != code.asString()) code.setAsString(typed);
    // An empty or unknown code throws before the post, so the stop stays in edit with the text as
    // normalized.
    if (typed.isEmpty()
        || db().scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Code = :code"), {{kStopCodeParam, typed}})
                   .toInt()
               == 0)
        throw data::DbError(data::ErrorKind::Other,
                            QStringLiteral("There is no customer \"%1\". A stop needs an existing customer.").arg(typed));
}

bool TdmRoutes::AddStop(const QString &customerCode)
{
    // A stop needs a selected route, because the insert names it.
    if (selected_.isEmpty()) {
        ui::seam().message(QStringLiteral("Select a route first."), ui::Seam::Icon::Warning);
        return false;
    }
    data::Db &d = db();
    {
        data::Transaction tx(d, data::Transaction::Mode::Immediate);
        if (d.scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_Code = :code"),
                     {{kStopCodeParam, customerCode}})
                .toInt()
            == 0) {
            ui::seam().message(QStringLiteral("There is no customer \"%1\".").arg(customerCode), ui::Seam::Icon::Warning);
            return false;
        }
        d.exec(QStringLiteral("INSERT INTO Route1 (Route_name, Customer_code) VALUES (:rname, :code)"),
               {{kRouteNameParam, selected_}, {kStopCodeParam, customerCode}});
        // The customer's Route column is written in the same transaction as the stop.
        PostRouteToCustRecord(customerCode, selected_);
        tx.commit();
    }
    Query_Route->requery();
    // The new stop: the last of those without an order.
    int at = 0;
    for (Query_Route->first(); !Query_Route->eof(); Query_Route->next()) {
        if (!(*Query_Route)[QStringLiteral("Route_order")].isNull()) break;
        if ((*Query_Route)[QStringLiteral("Customer_code")].asString() == customerCode) at = Query_Route->recNo();
    }
    // When no row matched, the current row stays where the requery left it.
    if (at > 0) Query_Route->setRecNo(at);
    ReadStopDetails();
    return true;
}

void TdmRoutes::PostRouteToCustRecord(const QString &customerCode, const QString &route)
{
    db().exec(QStringLiteral("UPDATE Customer SET Route = :rname WHERE Customer_Code = :code"),
              {{kRouteNameParam, route}, {kStopCodeParam, customerCode}});
}

// ---- the run ------------------------------------------------------------------------------------

bool TRouteRun::IsPickup(const QString &specialLocation)
{
    // Lines may end in CRLF, CR or LF. A stop is a pickup when any line contains "PICK UP" in any
    // case.
    const QStringList lines = specialLocation.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QString &line) { return line.toUpper().contains(QLatin1String("PICK UP")); });
}

QStringList TRouteRun::Locations(const QString &specialLocation)
{
    QStringList out;
    for (const QString &line : specialLocation.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.trimmed().isEmpty()) out << line;
    return out;
}

QString TRouteRun::PickupMessage(const QString &customerCode)
{
    return customerCode + QStringLiteral(" - Tagged for \"PICK UP\"");
}

void TRouteRun::DeclareStopFields(data::Dataset &list)
{
    // Only a list without fields is declared, so ReadStops can call this on a list that already
    // has its columns.
    if (list.fieldCount() > 0) return;
    list.addField({QStringLiteral("Route_name"), data::ColType::Text, TdmRoutes::NameWidth});
    list.addField({QStringLiteral("Route_order"), data::ColType::Float, 0});
    list.addField({QStringLiteral("Customer_code"), data::ColType::Text, 12});
    list.addField({QStringLiteral("Special_Location"), data::ColType::Memo, 0});
}

void TRouteRun::ReadStops(data::Db &db, const QString &route, data::Dataset &list)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT Route_name, Route_order, Customer_code, Special_Location FROM Route1 "
                                         "WHERE Route_name = :rname")
                              + TdmRoutes::StopOrder(),
                          {{kRouteNameParam, route}});
    list.close();
    DeclareStopFields(list);
    list.open();
    // Values are copied by position, in the order the SELECT names them.
    while (q.next()) {
        list.append();
        list[QStringLiteral("Route_name")].setValue(q.value(0));
        list[QStringLiteral("Route_order")].setValue(q.value(1));
        list[QStringLiteral("Customer_code")].setValue(q.value(2));
        list[QStringLiteral("Special_Location")].setValue(q.value(3));
        list.post();
    }
    q.finish();
    // The run starts on the first stop.
    list.first();
}

QString TRouteRun::Check(data::Db &db, TRouteFields &fields, const QDate &today)
{
    const QString date = fields.dateCollected.trimmed();
    if (!date.isEmpty()) {
        // A typed date is read relative to today and rewritten in formatDate's form. An empty date
        // stays empty.
        const std::optional<QDate> parsed = data::parseTypedDate(date, today);
        if (!parsed) return QStringLiteral("\"%1\" is not a date (Date Collected).").arg(date);
        fields.dateCollected = data::formatDate(*parsed);
    } else {
        fields.dateCollected.clear();
    }
    // Each type is cut to its first character and upper-cased. Example: " w " becomes "W".
    for (QString *type : {&fields.testType, &fields.sampleType}) *type = type->trimmed().left(1).toUpper();
    struct Width {
        QString *value;
        const char *table;
        const char *column;
        const char *caption;
    };
    const Width widths[] = {
        {&fields.collectedBy, "Labs", "Col_by", "Collected By"}, {&fields.timeReceived, "Labs", "Time_received", "Time Received"},
        {&fields.recdBy, "Labs", "Recvd_by", "Rec'd By"},        {&fields.month, "Labs", "Month", "Month"},
        {&fields.enteredBy, "Labs", "Entered_by", "Entered By"}, {&fields.sourceId, "Labs", "SourceID", "Source ID"},
        {&fields.method, "LabsH2o", "Method", "Method"},
    };
    for (const Width &w : widths) {
        const data::ColumnInfo *column = db.table(QString::fromLatin1(w.table)).column(QString::fromLatin1(w.column));
        // Columns the schema does not list, or lists with width 0, are not checked. The first
        // value that is too long stops the check with its message.
        if (column && column->width > 0 && w.value->size() > column->width)
            return QStringLiteral("%1 has at most %2 characters.").arg(QString::fromLatin1(w.caption)).arg(column->width);
    }
    // Empty text means every field passed.
    return {};
}

void TRouteRun::Apply(TDataModule_Lab1 &labModule, TLabNew &labNew, const TRouteFields &fields, const QString &location)
{
    data::Dataset &lab = *labModule.Query_Lab;
    ktuCheckEdit(lab);
    lab[QStringLiteral("Col_by")].setAsString(fields.collectedBy);
    lab[QStringLiteral("Time_received")].setAsString(fields.timeReceived);
    lab[QStringLiteral("Recvd_by")].setAsString(fields.recdBy);
    lab[QStringLiteral("Date_collected")].setAsString(fields.dateCollected);
    lab[QStringLiteral("Month")].setAsString(fields.month);
    lab[QStringLiteral("Entered_by")].setAsString(fields.enteredBy);
    lab[QStringLiteral("TestType")].setAsString(fields.testType);
    lab[QStringLiteral("Sample_Type")].setAsString(fields.sampleType);
    lab[QStringLiteral("SourceID")].setAsString(fields.sourceId);
    lab[QStringLiteral("SamplePoint")].setAsString(QStringLiteral("A"));
    // The test type's consequences on the new lab run on the route's type, after TestType has been
    // set.
    labNew.EditTestTypeChange();
    data::Dataset &h2o = *labModule.Query_LabsH2o;
    // The method is written only when the lab has a LabsH2o row.
    if (stopHasRow(h2o)) {
        ktuCheckEdit(h2o);
        h2o[QStringLiteral("Method")].setAsString(fields.method);
    }
    if (!location.isEmpty()) {
        // The location is split into its first part and the rest, filling Location and Location2.
        // An empty location leaves both as they are.
        const auto [first, rest] = TLabResults::SplitLocation(location);
        // The lab's edit state is checked again because EditTestTypeChange ran in between.
        ktuCheckEdit(lab);
        lab[QStringLiteral("Location")].setAsString(first);
        lab[QStringLiteral("Location2")].setAsString(rest);
    }
}
