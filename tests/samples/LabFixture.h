#pragma once
// The lab tests' world: a fresh database with the lab and customer data
// modules on it, a scripted operator, and rows put straight into the tables.
#include "core/ktMain.h"
#include "platform/data/Money.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/DataModule_Lab1.h"
#include "samples/LabTests.h"
#include "samples/dmCust.h"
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
    World()
        : t(std::make_unique<testsupport::TestDb>()),
          user(std::make_unique<ui::ScriptedSeam>()),
          cust(std::make_unique<TdmCust>(&t->db())),
          lab(std::make_unique<TDataModule_Lab1>(&t->db()))
    {
        dmCust = cust.get();
        DataModule_Lab1 = lab.get();
        CertLabID = QStringLiteral("OR100001");
    }
    ~World()
    {
        lab.reset();
        cust.reset();
        user.reset();
        t.reset();
        CertLabID.clear();
    }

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

    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<ui::ScriptedSeam> user;
    std::unique_ptr<TdmCust> cust;
    std::unique_ptr<TDataModule_Lab1> lab;
};

}  // namespace labfixture
