#pragma once
// The new-lab world: the lab world of the wired program (TestApp), whose
// settings store, date dialog, customer lookup, set dialog and rules of New
// and numbering it uses as the program wires them, a fixed clock and working
// date, and helpers that script the operator.
#include "core/ktUtil.h"
#include "tests/support/LabFixture.h"
#include "tests/support/Checks.h"
#include "tests/support/TestApp.h"

#include <QLineEdit>
#include <QPushButton>

namespace labfixture {

namespace detail {
// Made before the world, so that the world runs on the program's parts, and
// gone after it. Its seam answers whatever the program shows while it is made
// and unmade, outside the world's own scripted operator.
struct WiredProgram {
    ui::ScriptedSeam outerSeam;
    testsupport::TestApp program;
};
}  // namespace detail

class NewLabWorld : private detail::WiredProgram, public World {
public:
    NewLabWorld()
        : World(program.testDb(), program.custModule, program.labModule),
          appl(&program.applModule),
          mainModule(&program.mainModule),
          unitSys(&program.unitSys),
          getDate(&program.getDate),
          lookup(program.customerLookup.get()),
          setData(&program.setData),
          labNew(&program.labNew)
    {
        unitSys->clock = [this] { return now; };
        labNew->Numbering.clock = [this] { return now; };
        WorkingDate = QDateTime(QDate(2009, 11, 7), QTime(8, 30));
        labFromRouteCollection = false;
        LabPrefixPattern.clear();
        datepattern.clear();
    }
    ~NewLabWorld()
    {
        WorkingDate = QDateTime();
        LabPrefixPattern.clear();
        datepattern.clear();
        labFromRouteCollection = false;
    }

    TLabNumbering &numbering() { return labNew->Numbering; }
    // The whole wired program.
    testsupport::TestApp &app() { return program; }

    // A setting of one value, or a list (lines), replacing any stored one.
    void setting(const QString &name, const QString &value)
    {
        db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", name}});
        insert(QStringLiteral("Appl"), {{"ApplControlName", name}, {"ApplControlDescription", name},
                                        {"ApplControlGroup", "Labs"}, {"ApplControlType", "String"},
                                        {"ApplControlAsString", value}});
    }
    void list(const QString &name, const QStringList &lines)
    {
        db().exec(QStringLiteral("DELETE FROM Appl WHERE lower(ApplControlName) = lower(:n)"), {{"n", name}});
        insert(QStringLiteral("Appl"), {{"ApplControlName", name}, {"ApplControlDescription", name},
                                        {"ApplControlGroup", "Labs"}, {"ApplControlType", "MEMO"},
                                        {"ApplControlMemo", lines.join(QStringLiteral("\r\n"))}});
    }
    // Settings as the lab window reads them at its first show.
    void readSettings() { labNew->ReadSettings(); }

    // A customer with its site address.
    void customer(const QString &code, QVariantMap more = {})
    {
        more.insert(QStringLiteral("Customer_code"), code);
        insert(QStringLiteral("Customer"), more);
        insert(QStringLiteral("CustAdd"), {{"Customer_code", code}, {"Atype", "1"}, {"Name", code + " site"}});
    }
    // The operator chooses the customer in the lookup (or cancels it).
    void choose(const QString &code)
    {
        user->onModal([this, code](QDialog &) {
            cust->DataSource_Address->setDataset(cust->tblAddress);
            ktuCheckActive(*cust->tblAddress);
            return cust->tblAddress->locate(QStringLiteral("Customer_code"), code) ? int(QDialog::Accepted)
                                                                                   : int(QDialog::Rejected);
        });
    }
    void cancelLookup()
    {
        user->onModal([](QDialog &) { return int(QDialog::Rejected); });
    }
    // The operator types into the date dialog and confirms with OK.
    void typeDate(const QString &date, const QString &sequence = {})
    {
        user->onModal([date, sequence](QDialog &d) {
            auto &dlg = static_cast<TForm_GetDate &>(d);
            dlg.Edit_date->setText(date);
            if (!sequence.isNull()) dlg.Edit_LabNo->setText(sequence);
            dlg.BitBtn_okClick();
            return dlg.result();
        });
    }

    // The messages shown (not the modal windows).
    QStringList messages() const { return testsupport::messages(*user); }

    QVariant key(const QString &name)
    {
        return value(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE lower(KeyFieldName) = lower(:n)"), {{"n", name}});
    }
    int count(const QString &sql, const data::Params &p = {}) { return testsupport::count(db(), sql, p); }
    QVariant labColumn(const QString &labNo, const QString &column)
    {
        return value(QStringLiteral("SELECT %1 FROM Labs WHERE LabNo = :n").arg(column), {{"n", labNo}});
    }

    QDateTime now = QDateTime(QDate(2009, 11, 7), QTime(9, 0));
    // The program's parts, as TestApp wired them.
    TdmXAppl *appl;
    TdmxMain *mainModule;
    TfrmUnitSys *unitSys;
    TForm_GetDate *getDate;
    TForm_CustomerLookup *lookup;
    TForm_SetData *setData;
    TLabNew *labNew;
};

}  // namespace labfixture
