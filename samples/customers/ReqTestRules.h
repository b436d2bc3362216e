#pragma once
// Required tests (table reqtest: one row per customer, source and test)
// without a widget: filling a customer's rows from the list settings, the
// Chem Update that moves Sampled from the laboratory's own chemistry labs,
// and the selections of the two required-test reports. The customer window,
// the update window and the report window call these.
//
// Rules worth knowing:
// - Sources are "WS" (the water system) or a source's short id (SouceID). A
//   fill for an empty source adds nothing; its duplicate check ignores case.
// - The Chem Update looks at tests of ReqTestWell and ReqTestWaterSystem only,
//   and at customers with an ID only. Per customer, source (empty counts as
//   "WS") and test it takes the lab with the greatest number. A lab's source
//   matches a row's Source as stored, or as the WSFSTATECODE of that
//   customer's source whose SouceID is the row's Source. Sampled takes the
//   lab's date received, only when that is later than Sampled and the lab was
//   collected after Sampled (or Sampled is empty): it never moves back nor
//   goes blank. The latest of several matching labs wins.
// - Each update works in a temporary table of its own connection, in one
//   transaction: two desks' runs never touch each other's candidates.
// - Due dates (Required_by) are typed; nothing here computes them.
#include "platform/data/Db.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TdmXAppl;
namespace ui {
class Progress;
}

class TReqTestRules {
public:
    static const QString WaterSystem;         // "WS"
    static const QString ListWaterSystem;     // "ReqTestWaterSystem"
    static const QString ListWell;            // "ReqTestWell"
    static const QString ListCycle;           // "Cycle"

    // appl: the settings store the lists are read from.
    explicit TReqTestRules(TdmXAppl &appl) : appl_(appl) {}

    // The test codes of a list setting, in stored order (blank lines dropped).
    QStringList ListCodes(const QString &listName);

    // Adds, for the customer and source, the tests of the list that no row
    // has yet (compared without regard to case). Nothing for an empty code or
    // source. Returns the number of rows added.
    int FillTests(data::Db &db, const QString &code, const QString &listName, const QString &source);

    // ---- Chem Update ----------------------------------------------------------------------------
    // The bar's position before test i of n: 0 for the first, else i / n
    // percent rounded, less 7, kept within 0 to 100.
    static int ProgressAt(int i, int n);
    // Moves Sampled of the required tests (see above) for the tests of
    // ReqTestWell followed by those of ReqTestWaterSystem. Returns the rows changed.
    int ChemUpdate(data::Db &db, ui::Progress &progress);
    // The same for the tests given.
    static int ChemUpdate(data::Db &db, const QStringList &tests, ui::Progress &progress);

    // ---- reports --------------------------------------------------------------------------------
    // "OSHD Required by": every reqtest column of the rows due from starting
    // to until (both dates listed) of customers with a lab collected on or
    // after active; by customer, source and test, with UpcomingParams.
    static QString UpcomingSql();
    static data::Params UpcomingParams(const QDate &active, const QDate &starting, const QDate &until);
    // The customers with a required test without due date and a lab collected
    // on or after active (parameter "active"), one row each, by code.
    static QString WithoutDatesSql();
    // Every (customer, source) that should have required tests: (code, "WS")
    // for a customer whose ID sorts above "1", (code, SouceID) for each
    // source with a short id. By customer code.
    static QList<QPair<QString, QString>> WhichAcctsNeedRecords(data::Db &db);
    // Fills the lists' tests of each pair that has no row at all
    // (ReqTestWaterSystem for "WS", else ReqTestWell); pairs with any row are
    // left alone. Progress in percent. Returns the rows added.
    int PopulateReqTests(data::Db &db, const QList<QPair<QString, QString>> &pairs, ui::Progress &progress);

private:
    TdmXAppl &appl_;
    int fill(data::Db &db, const QString &code, const QStringList &tests, const QString &source);
};
