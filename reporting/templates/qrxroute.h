#pragma once
// The route sheet "Route List" a driver takes along: the selected route's
// stops of the routes window (dmRoutes->Query_Route) in stop order, each with
// its special pickup locations or, when it has none, the customer's location,
// the first address, and blanks for the time, lab number and bottle. The
// sampling-procedure number on the title band is setting RouteSheetSOP
// (created empty). The routes window sets qrlLabNo and qrlTitle1 before it
// prints through print control.
#include "reporting/templates/ReportTemplate.h"

#include <utility>
#include <vector>

class TdmRoutes;

class Tqrxroute : public TReportTemplate {
    Q_OBJECT
public:
    static constexpr const char *kSopSetting = "RouteSheetSOP";

    explicit Tqrxroute(TdmRoutes &routes, QObject *parent = nullptr);
    ~Tqrxroute() override;

    // The labels the routes window sets before printing: qrlLabNo and qrlTitle1.
    void Prepare(const QString &labNo, const QString &title1);
    bool DetailBand1BeforePrint(report::Band &band);

    report::Text *qrlLabNo;      // "<prefix> - ______"
    report::Text *qrlTitle1;     // "For Pickup on - <date>"
    report::Text *qrlSop;        // the sampling-procedure line
    report::Text *qrlCityStZip;
    report::Text *qrdbLocation;  // the customer's location, without special locations
    report::Text *qrdbSpecial;   // the stop's special locations

private:
    static constexpr double kStopHeight = 34;  // mm of a stop with at most three location lines
    static constexpr double kLineHeight = 5.2;  // mm of a location line
    TdmRoutes &routes_;
    std::vector<std::pair<report::Element *, double>> blanks_;  // the blanks below the locations, at their first y
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern Tqrxroute *qrxroute;
