#pragma once
// The reports of the reports window, one row each: the name (the list's
// entry, print control's report name), the description, the criteria the
// window shows, the dates the report cannot run without, how its selection is
// built (TReportSelections) and what Process does with it (TReportProcess).
// Everything that depends on the report is read from its row; a name without
// a row shows no criteria and "<unknown>", selects nothing and does nothing.
//
//   const TReportEntry *report = TReportRegistry::Find(name);
//   if (report && report->select) (selections.*report->select)(criteria);
#include "platform/data/Db.h"
#include "reporting/billing/BillingSelections.h"

#include <QList>
#include <QString>
#include <array>

class TReportProcess;
class TReportSelections;

// A field of the criteria row, with its display label.
struct TCriteriaField {
    QString name;
    QString label;
    data::ColType type;
    int size = 0;
};

// The criteria a report asks for: up to three rows (the first two edit dates,
// the third text), the Paid Only box and the customer lookup.
struct TCriteriaRow {
    QString label;  // empty: the row is hidden
    QString field;  // the field of the criteria row it edits
};
struct TReportCriteriaLayout {
    std::array<TCriteriaRow, 3> rows;
    bool paidOnly = false;
    bool lookup = false;
};

// A date the report needs: at least one of the fields filled, else the report
// stops asking for label.
struct TRequiredDate {
    QString label;
    QList<QDate TReportCriteria::*> anyOf;
};

struct TReportEntry {
    QString name;
    QString description;
    TReportCriteriaLayout criteria;
    QList<TRequiredDate> required;  // in the order they are asked for
    // Builds and opens the selection; false when the report must not go on.
    // Null: nothing is selected.
    bool (TReportSelections::*select)(const TReportCriteria &) = nullptr;
    // The report's own step of Process, after the selection. Null: none.
    void (TReportProcess::*run)(const QString &name, const TReportCriteria &) = nullptr;
};

class TReportRegistry {
public:
    // The thirteen reports.
    static const QList<TReportEntry> &Reports();
    // The row of the name; null for any other name.
    static const TReportEntry *Find(const QString &name);

    // The fields of the criteria row, in their order.
    static const QList<TCriteriaField> &CriteriaFields();

    // The description shown under the list; "<unknown>" for any other name.
    static QString Description(const QString &name);
    // The criteria of the report; none for any other name.
    static TReportCriteriaLayout CriteriaLayout(const QString &name);
    // The label of the first date the report needs and the criteria leave
    // empty ("Log Date"); empty when it has what it needs.
    static QString MissingDate(const QString &name, const TReportCriteria &c);
};
