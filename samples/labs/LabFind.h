#pragma once
// Find Labs' search: the labs of customers with a site address, by a piece of
// the lab's location or of the site address's name, collected on or after a
// date, optionally with the invoiced labs too. The result is the lookup
// module's qLabLookup_: the site address's Name and Phone, the customer's
// WSName and every column of the lab, by customer code, then lab number.
//
// The text is one bound LIKE pattern with '\', '%' and '_' escaped (a quote,
// "50%" or "Pump_A" is found as typed) and folded on both sides by the data
// layer's one case folding (Db::lowerExpr, data::foldCase), never by an
// engine's collation. An empty text matches every value that is not null.
// The date is bound as a date. A lab is not invoiced while its Invoice_no is
// null or 0.
#include <QDate>
#include <QString>

namespace data {
class QueryDataset;
}

struct TLabFindCriteria {
    enum In { Location = 0, CustomerName = 1 };
    QString text;
    int findIn = Location;
    bool invoiced = false;  // also the invoiced labs
    QDate onOrAfter;
};

// Sets the query's text and values for the criteria and opens it (closed
// first). The date must be valid.
void LabFindSearch(data::QueryDataset &query, const TLabFindCriteria &criteria);
