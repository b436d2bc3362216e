#pragma once
// The accounts' world: the wired program (TestApp) on a fresh database, whose
// settings store, customer module and three accounts modules it uses, a
// scripted operator, and rows put straight into the tables (customers,
// addresses, labs with their result rows, invoices, route stops).
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/Checks.h"
#include "tests/support/LabFixture.h"
#include "tests/support/TestApp.h"

#include <QSqlQuery>
#include <memory>

namespace accountsfixture {

using labfixture::money;
using labfixture::order;

class World {
public:
    World()
        : user(std::make_unique<ui::ScriptedSeam>()),
          program(std::make_unique<testsupport::TestApp>()),
          t(&program->testDb()),
          appl(&program->applModule),
          cust(&program->custModule),
          acct(&program->accountsModule),
          change(&program->changeCodeModule),
          reports(&program->combinedReportsModule)
    {
        AddrControl = QStringLiteral("1 1 ");
    }
    ~World()
    {
        program.reset();
        user.reset();
    }
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    data::Db &db() { return t->db(); }

    // A row of the table with the columns given (names as in the schema; "add" quoted).
    void insert(const QString &table, const QVariantMap &columns) { labfixture::insertRow(db(), table, columns); }
    QVariant value(const QString &sql, const data::Params &p = {}) { return db().scalar(sql, p); }
    int count(const QString &sql, const data::Params &p = {}) { return testsupport::count(db(), sql, p); }

    // The lab "T" copied n - 1 times as R1 ... R<n-1> (the columns given
    // copied), and the numbers of all n.
    QStringList labCopies(int n, const QStringList &columns)
    {
        const QString copied = columns.join(QStringLiteral(", "));
        db().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :last) "
                                 "INSERT INTO Labs (LabNo, %1) SELECT 'R' || CAST(i AS VARCHAR(8)), %1 "
                                 "FROM n CROSS JOIN Labs WHERE LabNo = 'T'")
                      .arg(copied),
                  {{"last", n - 1}})
            .finish();
        QStringList numbers{QStringLiteral("T")};
        for (int i = 1; i < n; ++i) numbers << QStringLiteral("R%1").arg(i);
        return numbers;
    }
    // The statistics of Labs taken while the statement `set` holds, then
    // `back` run; on PostgreSQL autovacuum is off for Labs, so that they stay.
    void statisticsWhile(const QString &set, const QString &back, const data::Params &p = {})
    {
        if (db().isPostgres()) db().exec(QStringLiteral("ALTER TABLE Labs SET (autovacuum_enabled = false)")).finish();
        db().exec(set, p).finish();
        db().exec(QStringLiteral("ANALYZE Labs")).finish();
        db().exec(back).finish();
    }

    void customer(const QString &code, const QString &ccRpt = {}, QVariantMap more = {})
    {
        more.insert(QStringLiteral("Customer_code"), code);
        if (!ccRpt.isEmpty()) more.insert(QStringLiteral("CCRpt"), ccRpt);
        insert(QStringLiteral("Customer"), more);
    }
    // An address named "<code> <type name>" on "<n> Main St", city "Salem", OR 97301.
    void address(const QString &code, const QString &type, QVariantMap more = {})
    {
        static const QStringList names{QString(), QStringLiteral("Site"), QStringLiteral("Billing"),
                                       QStringLiteral("Admin")};
        more.insert(QStringLiteral("Customer_code"), code);
        more.insert(QStringLiteral("Atype"), type);
        if (!more.contains(QStringLiteral("Name")))
            more.insert(QStringLiteral("Name"), code + u' ' + names.value(type.toInt(), type));
        if (!more.contains(QStringLiteral("add"))) more.insert(QStringLiteral("add"), type + QStringLiteral("0 Main St"));
        if (!more.contains(QStringLiteral("City_st"))) more.insert(QStringLiteral("City_st"), QStringLiteral("Salem"));
        if (!more.contains(QStringLiteral("St"))) more.insert(QStringLiteral("St"), QStringLiteral("OR"));
        if (!more.contains(QStringLiteral("Zip"))) more.insert(QStringLiteral("Zip"), QStringLiteral("97301"));
        insert(QStringLiteral("CustAdd"), more);
    }
    void lab(const QString &labNo, const QString &customer, const QString &testType, QVariantMap more = {})
    {
        more.insert(QStringLiteral("LabNo"), labNo);
        more.insert(QStringLiteral("Customer_code"), customer);
        more.insert(QStringLiteral("TestType"), testType);
        insert(QStringLiteral("Labs"), more);
    }
    void chem(const QString &labNo, const char *testOrder, const QString &code, const QString &description,
              const char *price = "0")
    {
        insert(QStringLiteral("LabsChem"), {{"LabNo", labNo},
                                            {"Customer_code", value(QStringLiteral("SELECT Customer_code FROM Labs WHERE LabNo = :n"),
                                                                    {{"n", labNo}})},
                                            {"Test_Order", order(testOrder)},
                                            {"Test_code", code},
                                            {"Test_desc", description},
                                            {"Price", money(price)}});
    }
    void h2o(const QString &labNo, const QString &sampleType, const QString &test = QStringLiteral("COLI"))
    {
        insert(QStringLiteral("LabsH2o"), {{"LabNo", labNo},
                                           {"Customer_code", value(QStringLiteral("SELECT Customer_code FROM Labs WHERE LabNo = :n"),
                                                                   {{"n", labNo}})},
                                           {"Type_of_sample", sampleType},
                                           {"Test", test}});
    }
    void invoice(int number, const QString &customer, const QDate &run, const char *total, QVariantMap more = {})
    {
        more.insert(QStringLiteral("Invoice_No"), number);
        more.insert(QStringLiteral("Customer_code"), customer);
        more.insert(QStringLiteral("Date_Run"), run);
        more.insert(QStringLiteral("Total"), money(total));
        if (!more.contains(QStringLiteral("Balance"))) more.insert(QStringLiteral("Balance"), money(total));
        if (!more.contains(QStringLiteral("Paid"))) more.insert(QStringLiteral("Paid"), money("0"));
        insert(QStringLiteral("Invoices"), more);
    }
    void routeStop(const QString &route, const QString &customer, double order)
    {
        insert(QStringLiteral("Route1"), {{"Route_name", route}, {"Customer_code", customer}, {"Route_order", order}});
    }
    // A list setting's lines, replacing any stored one (a new database has many lists already).
    void listSetting(const QString &name, const QStringList &lines)
    {
        db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", name}});
        insert(QStringLiteral("Appl"), {{"ApplControlName", name},
                                        {"ApplControlType", QStringLiteral("MEMO")},
                                        {"ApplControlMemo", lines.join(QStringLiteral("\r\n"))}});
    }

    // The values of a column over a dataset's rows, as displayed.
    static QStringList column(data::Dataset &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) out << ds.displayTextAt(r, ds.fieldByName(field).index());
        return out;
    }

    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<testsupport::TestApp> program;
    // The program's parts, as TestApp wired them.
    testsupport::TestDb *t;
    TdmXAppl *appl;
    TdmCust *cust;
    TDMAcctAr *acct;
    TDM_ChangeCode *change;
    TdmCombinedReports *reports;
};

}  // namespace accountsfixture
