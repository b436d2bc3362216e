#pragma once
// The rules of the chemistry status window: the test list (dmCombinedReports
// q2_), the lab rows of a test (q3_) with the columns the operator chose from
// LabsChem (c), Labs (l) and Customer (m), and the chosen columns' defaults,
// kept in the list settings named after the three check lists.
//
// Columns: only those the catalogue lists for the table, without its audit
// columns (the table's name followed by "Z") and its generated key; the
// statement names them quoted, as the catalogue spells them. The three
// tables are always joined (a chemistry row with its lab and the lab's
// customer), whichever columns are chosen. The date range compares the lab's
// Date_received with bound dates, both days included.
#include <QDate>
#include <QString>
#include <QStringList>

class TdmCombinedReports;
class TdmXAppl;

class TChemStatusRules {
public:
    enum class Results { Unreported = 0, Reported = 1, All = 2 };
    enum class Tests { Group = 0, Analyte = 1 };

    // The three tables, their check lists (and list settings) and aliases.
    struct Table {
        QString table, list, alias;
    };
    static const QList<Table> &tables();
    // The settings group of the lists made by SaveDefaults.
    static QString settingsGroup() { return QStringLiteral("Chem Status"); }

    // The columns chosen, per table in tables() order.
    using Choice = QList<QStringList>;

    TChemStatusRules(TdmCombinedReports &reports, TdmXAppl &appl);

    // The columns of the table offered for choice, in the catalogue's order.
    QStringList Columns(const QString &table) const;

    // The select list and the tables with their joins, the columns walked in
    // the order LabsChem, Labs, Customer. A column that the catalogue does
    // not offer throws data::DbError (UnknownName); a name met twice is
    // selected as name_1 (then _2, ...) after the first. No column chosen:
    // empty.
    QString BuildQuery(const Choice &choice) const;

    // Opens q2_: the group codes (the test codes of testsub), or the analyte
    // codes of LabsChem rows with or without results that are no group code.
    void BuildTestList(Tests tests, Results results);

    // Opens q3_ on the chemistry rows of the test, ordered by lab number:
    // results null (Unreported), not null (Reported) or any (All); but for
    // Unreported, of labs received from `from` to `to`, both included.
    // Returns false, opening nothing, when no column is chosen.
    bool BuildLabRows(const Choice &choice, const QString &testCode, Results results, const QDate &from,
                      const QDate &to);
    // The statement q3_ was last given (the window's hidden memo).
    QString LastQuery() const { return lastQuery_; }

    // The stored columns of a check list (read by its description).
    QStringList StoredDefaults(const QString &list) const;
    // Stores the columns as the list's setting (by its name); a missing
    // setting is made first, its name and description the list's name.
    void SaveDefaults(const QString &list, const QStringList &columns);

    // The start date shown first: 1 January of the year of today - 1095 days.
    static QDate StartDate(const QDate &today) { return QDate(today.addDays(-1095).year(), 1, 1); }

private:
    TdmCombinedReports &reports_;
    TdmXAppl &appl_;
    QString lastQuery_;
};
