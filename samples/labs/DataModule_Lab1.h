#pragma once
// The lab data module: the live views of the current lab (its Labs row, its
// LabsChem rows in Test_Order, its LabsH2o row) that the lab window edits and
// the lab reports print, the catalogue and system views the lab side reads,
// and the handlers that run whenever the views change. The rules themselves
// (the catalogue fill, deadlines, totals, pricing, group expansion, linked
// due dates) live in TLabTests (samples/labs/LabTests.h).
//
// - Typing a test code into a chemistry row fills it from the catalogue while
//   DataSource_LabChem is enabled; code that adds or copies chemistry rows in
//   bulk switches the source off first.
// - Every write of a chemistry row (post or delete) and the lab's new total
//   due are saved in one transaction: the lab row is posted with it, so it is
//   not left in edit, and a refused lab row leaves the chemistry row unsaved.
// - Text longer than its column is refused, with a message naming the
//   column, never cut (a result "ND@" carries its detection limit).
// - A lab posted under a new number takes its LabsChem and LabsH2o rows along
//   in the same transaction; a number in use is refused and nothing moves.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QObject>
#include <memory>

class TLabTests;

class TDataModule_Lab1 : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TDataModule_Lab1(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TDataModule_Lab1() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);
    data::Db *connection() const { return db_; }

    // The rules of the lab's tests; they work on this module's views.
    TLabTests &Tests() const { return *tests_; }

    // Posts Query_Lab, then Query_LabChem, then Query_LabsH2o, each only while
    // it is being edited or inserted into.
    void LabPostChanges();
    // The change handler of LabsChem.Test_code: the catalogue fill.
    void Query_LabChemTest_codeChange(data::Field &testCode);
    // Labs.Total_due := the sum of the lab's chemistry prices; the lab row is posted.
    void Total_DueUpdate();
    // DTTM1 (and DTTM2 for a test without holding time) of the current chemistry row.
    void CalcWarningTime();
    // The test's holding time in whole hours; 0 when it has none or less than one hour.
    int GetWarningHours(const QString &testCode);
    // Tells the lab window that an edit began (labEditBegun), with whether the
    // dataset holds unsaved changes.
    void SetSaveLab1(data::Dataset &dataSet);
    // An edit of the lab row that fails: "on edit error", then the error itself.
    void Query_LabEditError(data::Dataset &dataSet, const data::DbError &error);

    // ---- components, in creation order ---------------------------------------------
    data::QueryDataset *Query_Lab;           // Labs row of :getlab (live)
    data::DataSource *DataSource_Lab;
    data::QueryDataset *Query_LabChem;       // LabsChem rows of the lab, in Test_Order (live, detail)
    data::DataSource *DataSource_LabChem;    // its enabled flag switches the catalogue fill
    data::QueryDataset *Query_LabsH2o;       // LabsH2o row of the lab (live, detail)
    data::DataSource *DataSource_H2o;
    data::QueryDataset *Query_ChemPriceSUM;  // sum of Price over the LabsChem rows of :stLab (PriceSum)
    data::QueryDataset *Query_TestsLookup;   // Test_Code, Test_Desc of the catalogue tests not deleted
    data::DataSource *DataSource_TestsLookup;
    data::TableDataset *Table_SysControl;    // sysctrl, with CityStZip
    data::DataSource *DataSource_SysControl;
    data::TableDataset *Table_Method;        // H2oMethod
    data::DataSource *DataSource_Method;
    data::QueryDataset *Query_LabWarn1;      // text set by the warning board
    data::DataSource *Datasource_LabWarn1;
    data::QueryDataset *Query_LabWarn2;      // text set by the warning board
    data::DataSource *Datasource_LabWarn2;
    data::QueryDataset *Query_h2oDelete;     // LabsH2o rows of chemistry labs (live)
    data::DataSource *DataSource_H2oDel;
    data::QueryDataset *Query_ChemDelete;    // LabsChem rows of microbiology labs
    data::DataSource *DataSource_ChemDel;
    data::QueryDataset *AdsQuery1;           // scratch
    data::QueryDataset *Query_Tests;         // the catalogue row of :TestCode (Tests)
    data::QueryDataset *Query_TestSub;       // the members of group :TestCode (testsub), in Test_order

    // Parameter names.
    static const QString ParamLab;       // getlab of Query_Lab
    static const QString ParamSumLab;    // stLab of Query_ChemPriceSUM
    static const QString ParamTestCode;  // TestCode of Query_Tests and Query_TestSub

signals:
    // An edit of the lab's views began; unsaved: the dataset holds unsaved
    // changes. The lab window shows its edit state.
    void labEditBegun(bool unsaved);

private:
    data::Db *db_ = nullptr;
    std::unique_ptr<TLabTests> tests_;
    void labOpened();
    void chemOpened();
    void h2oOpened();
    void markTyped(data::Dataset &dataSet, const QStringList &fieldNames);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TDataModule_Lab1 *DataModule_Lab1;
