#pragma once
// Mailing labels: the selection of customers (TdmCust::Query_MailingLabels)
// and the label sheet TqrMailLabel, one address label per customer in one
// column on Letter paper.
//
// Each option adds one condition; a route and a due year test their tables
// through EXISTS, so a customer is listed once however many stops or sources
// it has, and an empty CustSrc or Route1 hides nobody when its option is not
// used. The sheet reads each label's address through a query of its own,
// leaving the customer data module's datasets where they stand.
#include "platform/data/QueryDataset.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

class TdmCust;

namespace data {
class Db;
}

struct MailingOptions {
    bool hasId = false;  // a Water System ID that is not blank
    QString stateCode;
    QString custCat;
    QString route;
    // Due years ("2025", "2025-06": the first four characters count).
    QString organic, inorganic, volatileOrganic, radiological;
    int address = 1;  // 1 site, 2 billing, 3 administrative
    bool printSource = false;
};

class TMailingLabels {
public:
    explicit TMailingLabels(TdmCust &cust);

    // 1 January to 31 December of the year that text starts with; nothing
    // when it does not start with four digits.
    static std::optional<std::pair<QDate, QDate>> BuildDates(const QString &year);

    // The year box whose text is no year ("" when all are), and its name.
    static QString badYear(const MailingOptions &options);

    // Runs the selection in Query_MailingLabels; its rows are the customers,
    // ordered by code, county, route, location, sequence, ID and name.
    // Throws data::DbError when the database refuses it. A year that is no
    // year is refused (std::invalid_argument): check badYear first.
    void BuildLabelList(const MailingOptions &options);

private:
    TdmCust &cust_;
};

class TqrMailLabel : public report::Report {
public:
    // selection: the customers, one label each, in its order.
    TqrMailLabel(data::Db &db, data::Dataset &selection);

    int SelAddress = 1;      // the address type printed
    bool PrnSource = false;  // the source line is shown

private:
    void DetailBand1BeforePrint(report::Band &band);

    data::Db &db_;
    data::Dataset &selection_;
    report::Text *qrLSource = nullptr;
    QString name_, add_, cityStZip_, source_;
};
