#pragma once
// The catalogue data module: the tests the laboratory performs (Tests), the
// members of group tests (testsub), alternative methods (TestMeth), and the
// rules of the tests window that need no widget: copying a test into its
// group memberships, adding members, pricing a group's member list, adding a
// test, and the required-test lists.
//
// Codes are compared exactly, except where a new code is checked against the
// catalogue: there without regard to case, retired tests included. New codes
// are upper-cased. A test code never changes once the test exists: the code
// field of Query_Tests is read-only (memberships, required tests and lab rows
// refer to it).
//
// A test is retired when TestsZDeleteFlag is true; an empty flag counts as
// in use, and a new test is stored with false.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"

#include <QObject>
#include <QString>

class TdmTests2 : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TdmTests2(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmTests2() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);
    data::Db *connection() const { return db_; }

    // Re-opens Query_Tests, then Query_GroupTest, then Query_TestMeth on the code.
    void Sync_Test(const QString &code);
    // DataSource_Tests data change: Query_GroupTest takes the current test's
    // code and opens when it is closed.
    void DataSource_TestsDataChange();
    // DataSource_Tests state change: while Query_Tests is being written,
    // changesPending tells the tests window (its Edit button reads "&Save").
    void DataSource_TestsStateChange();

    // Deletes the Tests rows whose code is empty (null or blanks); returns how many.
    int DeleteBlankTests();

    // Copies the current test of Query_Tests into every testsub row that lists
    // it as a member: description, order, units, limits, method, certification
    // code and detection limit, and its Certified as the state code. Prices,
    // Certified and the warning hours of the memberships stay. Refreshes an
    // open Query_GroupTest afterwards. Returns the memberships changed.
    int UpdateSubTests();

    // ---- group members -------------------------------------------------------------------
    enum class MemberResult {
        Added,     // appended to Query_GroupTest, not posted
        Pending,   // a member row is still being written: nothing added
        NotFound,  // no catalogue test has the member's code: nothing added
    };
    // Appends a member row to Query_GroupTest copied from the member's catalogue
    // row (every column of the same name, the state code from its Certified),
    // with the group's code and the member's; price: the member's Price_1.
    MemberResult AddGroupItems(const QString &group, const QString &member, data::Money *price = nullptr);
    // Stores each member's catalogue Price_1 in its member row (posting the
    // rows) and returns their sum; members missing from the catalogue keep
    // their price and do not count.
    data::Money PriceMembers();
    // The sum of Price_1 over the rows of Query_GroupTest (0 when closed).
    data::Money MemberTotal() const;

    // ---- new tests -------------------------------------------------------------------------
    // True when a test has the code, compared without regard to case, retired or not.
    bool TestCodeInUse(const QString &code);
    enum class AddResult { Added, EmptyCode, CodeInUse };
    // Adds a test with the code upper-cased, the description, and the retired
    // flag false, through Table_Test (opened when closed), and re-reads
    // Table_Test. Values a column refuses throw data::DbError and add nothing.
    AddResult AddTest(const QString &code, const QString &description);

    // ---- required-test lists ----------------------------------------------------------------
    enum class ListResult { Added, AlreadyInList, NoCode };
    // Adds the code as a line of the list setting (ReqTestWell,
    // ReqTestWaterSystem), created empty when missing; a line equal to the code
    // is not added twice. Needs dmXAppl.
    static ListResult AddReqTest(const QString &listName, const QString &code);

    static const QString ListWell;         // "ReqTestWell"
    static const QString ListWaterSystem;  // "ReqTestWaterSystem"

    // The refusal of a typed test order that is no number of at most two
    // decimals (lab rows keep orders in hundredths); Query_Tests refuses such text.
    static QString TestOrderRefusal(const QString &typed);

    // True when the current row of ds is a retired test.
    static bool Retired(const data::Dataset &ds);

    // ---- components, in creation order ---------------------------------------------------
    data::QueryDataset *Query_Tests;      // Tests by :TestCode (live)
    data::DataSource *DataSource_Tests;
    data::QueryDataset *Query_TestMeth;   // TestMeth by :Test_Code (live)
    data::DataSource *DataSource_TestMeth;
    data::QueryDataset *Query_GroupTest;  // testsub by :sttestcode, members by order (live)
    data::DataSource *DataSource_GroupTest;
    data::TableDataset *Table_Test;       // Tests by code: the lookup list and the pick list
    data::DataSource *DataSource_TestTable;
    data::TableDataset *Table_testsub;    // testsub by group and order
    data::QueryDataset *q1_;              // scratch: the update of the memberships
    data::QueryDataset *q2_;              // Tests by :TestCode

    // Parameter names.
    static const QString ParamTest;       // TestCode of Query_Tests and q2_
    static const QString ParamMethods;    // Test_Code of Query_TestMeth
    static const QString ParamGroup;      // sttestcode of Query_GroupTest

signals:
    // Query_Tests went into edit or insert.
    void changesPending();

private:
    data::Db *db_ = nullptr;
    data::Db &database() const;
    bool findTest(const QString &code);  // q2_ on the test's row; false when there is none
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmTests2 *dmTests2;
