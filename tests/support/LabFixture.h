#pragma once
// The lab tests' world: a fresh database with the lab and customer data
// modules on it, a scripted operator, and rows put straight into the tables.
// NewLabFixture.h makes it of the wired program's modules instead.
#include "core/WorkingDate.h"
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabTests.h"
#include "samples/customers/dmCust.h"
#include "tests/support/TestDb.h"

#include <memory>

namespace labfixture {

inline QVariant money(const char *amount)
{
    return QVariant::fromValue(*data::Money::parse(QString::fromLatin1(amount)));
}

inline QVariant order(const char *number)
{
    return QVariant::fromValue(*data::Hundredths::parse(QString::fromLatin1(number)));
}

// A row of the table with the columns given (names as in the schema; "add" quoted).
inline void insertRow(data::Db &db, const QString &table, const QVariantMap &columns)
{
    QStringList names, marks;
    data::Params p;
    int i = 0;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
        names << (it.key() == QLatin1String("add") ? QStringLiteral("\"add\"") : it.key());
        marks << QStringLiteral(":v%1").arg(i);
        p.insert(QStringLiteral("v%1").arg(i), it.value());
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), p);
}

class World {
public:
    // The lab and customer data modules alone on a fresh database.
    World()
        : ownDb_(std::make_unique<testsupport::TestDb>()),
          user(std::make_unique<ui::ScriptedSeam>()),
          ownCust_(std::make_unique<TdmCust>(&ownDb_->db())),
          ownLab_(std::make_unique<TDataModule_Lab1>(&ownDb_->db())),
          t(ownDb_.get()),
          cust(ownCust_.get()),
          lab(ownLab_.get())
    {
        dmCust = cust;
        DataModule_Lab1 = lab;
        CertLabID = QStringLiteral("OR100001");
    }
    ~World()
    {
        ownLab_.reset();
        ownCust_.reset();
        user.reset();
        ownDb_.reset();
        CertLabID.clear();
    }
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    data::Db &db() { return t->db(); }

    // A row of the table with the columns given (names as in the schema).
    void insert(const QString &table, const QVariantMap &columns) { insertRow(db(), table, columns); }
    QVariant value(const QString &sql, const data::Params &p = {}) { return db().scalar(sql, p); }

    // The chemistry lab of a customer, collected on the date at the time typed.
    void chemLab(const QString &labNo, const QString &customer, const QDate &collected, const QString &time,
                 QVariantMap more = {})
    {
        more.insert(QStringLiteral("LabNo"), labNo);
        more.insert(QStringLiteral("Customer_code"), customer);
        if (collected.isValid()) more.insert(QStringLiteral("Date_collected"), collected);
        if (!time.isEmpty()) more.insert(QStringLiteral("Time_Collected"), time);
        more.insert(QStringLiteral("TestType"), QStringLiteral("C"));
        insert(QStringLiteral("Labs"), more);
    }
    // Shows the lab as the lab window does: the lab, its rows, its customer.
    void showLab(const QString &labNo)
    {
        lab->Query_Lab->close();
        lab->Query_Lab->setParam(TDataModule_Lab1::ParamLab, labNo);
        lab->Query_Lab->open();
        lab->Query_LabChem->open();
        lab->Query_LabsH2o->open();
        const QString customer = lab->Query_Lab->fieldByName(QStringLiteral("Customer_code")).asString();
        cust->Sync_Customer(customer);
        lab->Tests().PriceCat = cust->Query_Customer->isEmpty()
                                    ? QString()
                                    : cust->Query_Customer->fieldByName(QStringLiteral("Cust_Cat")).asString();
    }
    // Types a test code into a new row of the chemistry grid.
    void typeTest(const QString &code)
    {
        lab->Query_LabChem->append();
        lab->Query_LabChem->fieldByName(QStringLiteral("Test_code")).setAsString(code);
    }
    // Test_Order of the lab's rows, in order, as "order code" texts.
    QStringList rows(const QString &labNo)
    {
        QStringList out;
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT Test_Order, Test_code FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order NULLS FIRST, LabsChemRowID"),
            {{"n", labNo}});
        while (q.next())
            out << data::Hundredths::fromRaw(q.value(0).toLongLong()).toString() + u' ' + q.value(1).toString();
        return out;
    }

protected:
    // The modules of a wired program (TestApp), which the caller keeps with
    // its database.
    World(testsupport::TestDb &database, TdmCust &customers, TDataModule_Lab1 &labs)
        : user(std::make_unique<ui::ScriptedSeam>()), t(&database), cust(&customers), lab(&labs)
    {
        CertLabID = QStringLiteral("OR100001");
    }

private:
    std::unique_ptr<testsupport::TestDb> ownDb_;

public:
    std::unique_ptr<ui::ScriptedSeam> user;  // a test may put another scripted seam in its place

private:
    std::unique_ptr<TdmCust> ownCust_;
    std::unique_ptr<TDataModule_Lab1> ownLab_;

public:
    testsupport::TestDb *t;
    TdmCust *cust;
    TDataModule_Lab1 *lab;
};

}  // namespace labfixture
