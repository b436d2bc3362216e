#pragma once
// Collection routes without a window: the routes window's datasets and
// rules (TdmRoutes), the stops a route collection runs through and the
// fields its labs share (TRouteRun). The routes window, the route collection
// window and the route sheet template use them.
//
// Rules worth knowing:
// - Route names are at most 25 characters (Route1.Route_name, routen and
//   Customer.Route hold them whole); a longer one is refused. Names may repeat
//   in the list setting "Routes"; they are compared and bound as values.
// - A stop and its customer's Route are written in one transaction; a customer
//   code given for a stop (added or typed into the grid) must exist.
// - A route's notes row is made once (unique name; an insert that does nothing
//   when another desk made it first).
// - Stops order by Route_order, empty orders first, ties in the order the stops
//   were added, alike on both engines.
#include "platform/data/DataSource.h"
#include "platform/data/QueryDataset.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

class TdmXAppl;
class TDataModule_Lab1;
class TLabNew;

class TdmRoutes : public QObject {
    Q_OBJECT
public:
    static constexpr int NameWidth = 25;  // characters of a route name
    // The order of a route's stops, for a query on Route1.
    static QString StopOrder();

    explicit TdmRoutes(TdmXAppl &appl, data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmRoutes() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);
    data::Db *connection() const { return db_; }

    // The names of setting "Routes" (created empty when missing).
    QStringList RouteNames();
    // Adds a name at the end of setting "Routes": blanks at both ends removed,
    // an empty name does nothing; one over NameWidth is refused with a message.
    // True when the name was added.
    bool AddRouteName(const QString &typed);

    // The selected route (empty: none): the notes are posted first; the stops
    // and the notes show that route; a selected route gets its notes row.
    void SelectRoute(const QString &name);
    QString SelectedRoute() const { return selected_; }
    // A stop for the customer at the end of the selected route, and the
    // customer's Route set to it, in one transaction. Refused with a message
    // when no route is selected or the customer does not exist. True when added.
    bool AddStop(const QString &customerCode);
    // Customer.Route := route for the customer (both bound).
    void PostRouteToCustRecord(const QString &customerCode, const QString &route);
    // Opens the four datasets on the selected route (FormShow).
    void OpenAll();
    // Posts pending notes and closes the four datasets (FormClose).
    void CloseAll();
    // The current stop's customer and first address read again (detail rows).
    void ReadStopDetails();

    // ---- components -------------------------------------------------------------------
    data::QueryDataset *Query_Route;      // live Route1 rows of the selected route, in stop order
    data::DataSource *DataSource_Route;
    data::QueryDataset *Query_Customer;   // the current stop's Customer row
    data::DataSource *DataSource_Customer;
    data::QueryDataset *Query_Address;    // its custAdd rows, ascending atype
    data::DataSource *DataSource_Address;
    data::QueryDataset *query_RouteNote;  // live routen row of the selected route
    data::DataSource *DataSource_RouteNote;

private:
    TdmXAppl &appl_;
    data::Db *db_ = nullptr;
    QString selected_;
    data::Db &db() const;
    void checkStopCustomer(data::Dataset &stop);
    void ensureNotes(const QString &name);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmRoutes *dmRoutes;

// The fields every lab of a route collection shares, as typed.
struct TRouteFields {
    QString collectedBy, timeReceived, recdBy, dateCollected, month, enteredBy, testType, sampleType, method,
        sourceId;
};

class TRouteRun {
public:
    // A stop whose special location has a line holding "PICK UP" (any case).
    static bool IsPickup(const QString &specialLocation);
    // The lines of a special location, empty lines left out.
    static QStringList Locations(const QString &specialLocation);
    // The message a pickup stop shows.
    static QString PickupMessage(const QString &customerCode);

    // The stops of a route in stop order, into list (a memory dataset with the
    // fields Route_name, Route_order, Customer_code, Special_Location).
    static void ReadStops(data::Db &db, const QString &route, data::Dataset &list);
    static void DeclareStopFields(data::Dataset &list);

    // The shared fields checked before a lab is made: the date collected read
    // as typed dates are (empty allowed), each text within its column
    // (Labs, and LabsH2o.Method); analysis and sample type become their first
    // character upper-cased. Returns the message that refuses them, empty when
    // they pass (fields then hold the values to store, the date as MM/dd/yyyy).
    static QString Check(data::Db &db, TRouteFields &fields, const QDate &today = QDate::currentDate());

    // The shared fields into the new lab (in edit): Col_by, Time_received,
    // Recvd_by, Date_collected, Month, Entered_by, TestType, Sample_Type,
    // SourceID, SamplePoint "A"; the analysis-type switch of New; the method
    // into the microbiology row; then the location (when not empty) over
    // Location and Location2.
    static void Apply(TDataModule_Lab1 &lab, TLabNew &labNew, const TRouteFields &fields, const QString &location);
};
