/*
 * Builds the report selections as SQL text with bound parameters and opens them in the datasets of
 * the account, combined-report and lab data modules. BuildSql first empties Query_BuildInv, then
 * checks the registry's required dates: on a missing one it warns through the memo and a message
 * box and returns false; otherwise it calls the row's select member. The Select methods gather
 * conditions in a Where, join them with AND and open the result through TBillingSelections. The
 * invoice aging goes to aging_, whose memo lines are forwarded to OnMemo. DeleteWrongSubrecords
 * and PreProcessOSHD change table rows: the first deletes subrecords whose lab has the other test
 * type, the second rewrites Cc_oshd values to 'Yes'.
 */
#include "reporting/reports/ReportSelections.h"

#include "core/dmXAppl.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Seam.h"
#include "reporting/reports/ReportRegistry.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/dmCombinedReports.h"

#include <QSqlQuery>

// DeleteWrongSubrecords writes each deletion to the error log under this code.
const QString TReportSelections::ErrLogCode = QStringLiteral("ARTDEL");

namespace {

// The conditions of a selection and the values bound to their parameters.
struct Where {
    // The conditions are joined with AND in the order they were added. The parameters bind by name
    // to the ":name" placeholders in those conditions.
    QStringList conditions;
    data::Params params;

    void add(const QString &condition) { conditions << condition; }
    void add(const QString &condition, const QString &param, const QVariant &value)
    {
        conditions << condition;
        params.insert(param, value);
    }
    // Only when the date is filled.
    void ifGiven(const QDate &date, const QString &condition, const QString &param)
    {
        // An invalid date adds neither the condition nor the parameter, so that bound is simply
        // dropped.
        if (date.isValid()) add(condition, param, date);
    }
    QString text() const
    {
        // With no conditions the text is empty and every row is selected. Otherwise, for example,
        // {"Balance > 0", "Tech IS NOT NULL"} gives " WHERE Balance > 0 AND Tech IS NOT NULL".
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
};

// A column list with the alias l, shared by the daily log and not-reported selections.
const QString LabList = QStringLiteral(
    "l.Customer_code, l.LabNo, l.Date_received, l.Tech, l.Total_due, l.Paid, l.TestType, l.Date_reported, "
    "l.Invoice_no, l.Billing_type, l.Date_Paid");

}  // namespace

TReportSelections::TReportSelections(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs)
    : acct_(accounts), reports_(reports), labs_(labs), aging_(accounts)
{
    // The lambda captures this. aging_ is a member, so it never outlives the object it calls back
    // into.
    aging_.OnMemo = [this](const QString &line) { memo(line); };
}

data::Db &TReportSelections::db() const
{
    data::Db *d = acct_.connection();
    // Throws instead of returning null, so every caller can use the reference directly.
    if (!d) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Reports: no database connection"));
    return *d;
}

void TReportSelections::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

bool TReportSelections::BuildSql(const QString &name, const TReportCriteria &c)
{
    // Closed and emptied before anything else. A report that stops on a missing date, or has no
    // select member, therefore leaves no earlier selection open here.
    data::QueryDataset &build = *acct_.Query_BuildInv;
    build.close();
    build.setSql(QString());
    build.clearParams();
    if (const QString missing = TReportRegistry::MissingDate(name, c); !missing.isEmpty()) {
        const QString text = TBillingSelections::StoppedText(missing);
        memo(text);
        ui::seam().message(text, ui::Seam::Icon::Warning);
        return false;
    }
    const TReportEntry *report = TReportRegistry::Find(name);
    // A name with no row, or a row with a null select, counts as success. Otherwise the select
    // member's result decides whether Process goes on.
    return !report || !report->select || (this->*report->select)(c);
}

bool TReportSelections::SelectEOMBillable(const TReportCriteria &c)
{
    Where w;
    w.add(TBillingSelections::NotInvoiced(QStringLiteral("l.Invoice_no")));
    w.add(QStringLiteral("l.Balance > 0"));
    w.ifGiven(c.CutOffDate, QStringLiteral("l.Date_received <= :cut1"), QStringLiteral("cut1"));
    // LEFT OUTER JOIN keeps labs that have no LabsH2o row; their Test and Type_of_sample come back
    // null.
    TBillingSelections::OpenBuildInv(acct_,
                                     QStringLiteral("SELECT l.*, h.Test, h.Type_of_sample FROM Labs l "
                                                    "LEFT OUTER JOIN LabsH2o h ON h.LabNo = l.LabNo")
                                         + w.text() + QStringLiteral(" ORDER BY l.Customer_code, l.LabNo"),
                                     w.params);
    return true;
}

bool TReportSelections::SelectEOMBills(const TReportCriteria &c)
{
    return selectBills(c, false);
}

bool TReportSelections::SelectInvoiceOnDemand(const TReportCriteria &c)
{
    return selectBills(c, true);
}

// Shared by EOM Bills (onDemand false) and Invoice On Demand (true). On demand drops the EOM
// billing-type filter and filters by customer only when a code is given. For example, on demand
// with no code and no cut-off gives five conditions and no parameters.
bool TReportSelections::selectBills(const TReportCriteria &c, bool onDemand)
{
    Where w;
    w.add(TBillingSelections::NotInvoiced());
    w.add(QStringLiteral("Balance > 0"));
    if (!onDemand) w.add(QStringLiteral("Billing_type = 'EOM'"));
    w.add(QStringLiteral("Date_analysis IS NOT NULL"));
    w.add(QStringLiteral("Date_reported IS NOT NULL"));
    w.add(QStringLiteral("Tech IS NOT NULL"));
    if (onDemand && !c.CustCode.isEmpty())
        w.add(QStringLiteral("Customer_code = :CustCode"), QStringLiteral("CustCode"), c.CustCode);
    w.ifGiven(c.CutOffDate, QStringLiteral("Date_received <= :cut1"), QStringLiteral("cut1"));
    // Within a customer, COALESCE sorts labs with a null Po together with those whose Po is an
    // empty string.
    TBillingSelections::OpenBuildInv(
        acct_, QStringLiteral("SELECT * FROM Labs") + w.text() + QStringLiteral(" ORDER BY Customer_code, COALESCE(Po, ''), LabNo"),
        w.params);
    return true;
}

bool TReportSelections::SelectMicro(const TReportCriteria &c)
{
    TBillingSelections::OpenMicroSelection(acct_, c);
    return true;
}

bool TReportSelections::SelectDailyLog(const TReportCriteria &c)
{
    Where w;
    // Bound without a check, because the registry requires "Log Date" and BuildSql has already
    // stopped if it was missing.
    w.add(QStringLiteral("l.Date_received >= :logdate"), QStringLiteral("logdate"), c.LogDate);
    w.ifGiven(c.EndDate, QStringLiteral("l.Date_received <= :enddate"), QStringLiteral("enddate"));
    // With PaidOnly set, only labs whose Paid is above zero are kept.
    if (c.PaidOnly) w.add(QStringLiteral("l.Paid > 0"));
    TBillingSelections::OpenWith(*reports_.Query_LabsByDateDaily,
                                 QStringLiteral("SELECT ") + LabList
                                     + QStringLiteral(", h.Test, l.Cc_oshd, c.Cc_oshd AS CustCC_oshd FROM Labs l "
                                                      "LEFT OUTER JOIN LabsH2o h ON h.LabNo = l.LabNo "
                                                      "LEFT OUTER JOIN Customer c ON c.Customer_code = l.Customer_code")
                                     + w.text() + QStringLiteral(" ORDER BY l.LabNo"),
                                 w.params);
    return true;
}

bool TReportSelections::SelectInvoiceSummary(const TReportCriteria &c)
{
    Where w;
    // Either bound may be missing, and with neither, every invoice is selected.
    w.ifGiven(c.StartDate, QStringLiteral("Date_Run >= :StartDate"), QStringLiteral("StartDate"));
    w.ifGiven(c.EndDate, QStringLiteral("Date_Run <= :EndDate"), QStringLiteral("EndDate"));
    TBillingSelections::OpenWith(*acct_.Query_Invoice,
                                 QStringLiteral("SELECT * FROM Invoices") + w.text() + QStringLiteral(" ORDER BY Invoice_No"),
                                 w.params);
    return true;
}

bool TReportSelections::SelectOSHD(const TReportCriteria &c)
{
    // Runs first, so that values rewritten to 'Yes' there pass the Cc_oshd test below.
    PreProcessOSHD();
    Where w;
    w.ifGiven(c.SampleDate, QStringLiteral("Date_collected >= :StartDate"), QStringLiteral("StartDate"));
    w.ifGiven(c.EndDate, QStringLiteral("Date_collected <= :EndDate"), QStringLiteral("EndDate"));
    w.add(QStringLiteral("Cc_oshd = 'Yes'"));
    w.add(QStringLiteral("TestType = 'M'"));
    // Never submitted: false or not set.
    w.add(QStringLiteral("(Submitted IS NULL OR NOT Submitted)"));
    TBillingSelections::OpenBuildInv(acct_, QStringLiteral("SELECT * FROM Labs") + w.text() + QStringLiteral(" ORDER BY LabNo"),
                                     w.params);
    return true;
}

// Age's result is returned as the selection's, so it decides whether Process goes on.
bool TReportSelections::AgeInvoices(const TReportCriteria &c)
{
    // PrintARInvoices selects for the list.
    return aging_.Age(c.InvoiceDate);
}

bool TReportSelections::AgeAndCharge(const TReportCriteria &c)
{
    // Ages and charges up to the cut-off date. The customer code goes along as given, even when it
    // is empty.
    return aging_.AgeAndCharge(c.CutOffDate, c.CustCode);
}

// Reopens Query_BuildInv with the Labs columns but only rows whose LabNo is null, rather than
// leaving it closed or holding an earlier selection.
void TReportSelections::openNoLab()
{
    TBillingSelections::OpenBuildInv(acct_, QStringLiteral("SELECT * FROM Labs WHERE LabNo IS NULL"), {});
}

bool TReportSelections::SelectCOMBillable(const TReportCriteria &)
{
    // Ignores the criteria: it takes reported COM labs with a balance and no invoice, then reopens
    // Query_BuildInv through openNoLab.
    TBillingSelections::OpenWith(*reports_.qCOMOut_,
                                 QStringLiteral("SELECT * FROM Labs WHERE ") + TBillingSelections::NotInvoiced()
                                     + QStringLiteral(" AND Billing_type = 'COM' AND Balance > 0 AND Date_reported IS NOT NULL"),
                                 {});
    openNoLab();
    return true;
}

bool TReportSelections::SelectNotReported(const TReportCriteria &c)
{
    Where w;
    // Date_received must be set. The cut-off only adds an upper bound when it is given.
    w.add(QStringLiteral("l.Date_reported IS NULL"));
    w.add(QStringLiteral("l.Date_received IS NOT NULL"));
    w.ifGiven(c.CutOffDate, QStringLiteral("l.Date_received <= :cut1"), QStringLiteral("cut1"));
    TBillingSelections::OpenWith(*reports_.qNotReported_,
                                 QStringLiteral("SELECT h.Test, ") + LabList
                                     + QStringLiteral(", l.Cc_oshd FROM Labs l LEFT OUTER JOIN LabsH2o h ON h.LabNo = l.LabNo")
                                     + w.text() + QStringLiteral(" ORDER BY l.LabNo"),
                                 w.params);
    openNoLab();
    return true;
}

// Called from the report's own step rather than through BuildSql. Both dates are bound without a
// check because the registry requires both. The inner joins drop labs without a matching customer
// or LabsChem rows. NULLS FIRST puts chemistry rows without a Test_Order ahead, and LabsChemRowID
// breaks ties.
void TReportSelections::OpenEdiChem(const TReportCriteria &c)
{
    Where w;
    w.add(QStringLiteral("c.Id IS NOT NULL"));
    w.add(QStringLiteral("l.TestType = 'C'"));
    w.add(QStringLiteral("l.Report_nox = '2'"));
    w.add(QStringLiteral("l.Date_reported >= :StartDate"), QStringLiteral("StartDate"), c.SampleDate);
    w.add(QStringLiteral("l.Date_reported <= :EndDate"), QStringLiteral("EndDate"), c.EndDate);
    TBillingSelections::OpenWith(*acct_.Query_Temp1,
             QStringLiteral("SELECT c.Id, c.Water_System_Sources, l.*, lc.* FROM Customer c "
                            "JOIN Labs l ON l.Customer_code = c.Customer_code "
                            "JOIN LabsChem lc ON lc.LabNo = l.LabNo")
                 + w.text() + QStringLiteral(" ORDER BY l.LabNo, lc.Test_Order NULLS FIRST, lc.LabsChemRowID"),
             w.params);
}

void TReportSelections::OpenWriteOff(const TReportCriteria &c)
{
    // Check_No is matched through the Db's containsExpr. The end bound is strict (<), unlike the
    // other reports. The invoice join compares against the Db's whole-number form of p.Invoice_no.
    // When a date is given, payments without a matching invoice have a null Date_Run and fail that
    // condition.
    data::Db &d = db();
    Where w;
    // Parameter names match without regard to case: two names for the two spellings.
    w.add(QStringLiteral("(%1 OR %2)").arg(d.containsExpr(QStringLiteral("p.Check_No"), QStringLiteral(":offSmall")),
                                           d.containsExpr(QStringLiteral("p.Check_No"), QStringLiteral(":offCapital"))));
    w.params.insert(QStringLiteral("offSmall"), QStringLiteral("off"));
    w.params.insert(QStringLiteral("offCapital"), QStringLiteral("OFF"));
    w.ifGiven(c.StartDate, QStringLiteral("i.Date_Run >= :StartDate"), QStringLiteral("StartDate"));
    w.ifGiven(c.EndDate, QStringLiteral("i.Date_Run < :EndDate"), QStringLiteral("EndDate"));
    if (!c.CustCode.isEmpty())
        w.add(QStringLiteral("i.Customer_code = :CustCode"), QStringLiteral("CustCode"), c.CustCode);
    TBillingSelections::OpenWith(*acct_.Query_Temp1,
             QStringLiteral("SELECT p.Customer_code, p.Invoice_no, p.Payment_Date, p.Paid, c.WSName, i.Date_Run, "
                            "p.Check_No FROM Payments p LEFT OUTER JOIN Invoices i ON i.Invoice_No = ")
                 + d.wholeNumberExpr(QStringLiteral("p.Invoice_no"))
                 + QStringLiteral(" LEFT OUTER JOIN Customer c ON c.Customer_code = p.Customer_code") + w.text(),
             w.params);
}

int TReportSelections::DeleteWrongSubrecords()
{
    data::Db &d = db();
    QStringList log;
    int deleted = 0;
    {
        // Both tables are cleaned inside one immediate transaction. The log lines are collected
        // while it runs and written only after commit, and only when dmXAppl is set.
        data::Transaction tx(d, data::Transaction::Mode::Immediate);
        // The lab's test type is checked again by the delete itself.
        const auto clean = [&](data::QueryDataset &finder, const QString &table, const QString &testType,
                               const QString &kind) {
            finder.close();
            finder.open();
            QStringList labs;
            // Only adjacent repeats are dropped. For example, rows for labs 5, 5, 7, 5 give 5, 7,
            // 5; the second delete of 5 affects no rows and is skipped by the n <= 0 test.
            const int labNo = finder.fieldByName(QStringLiteral("LabNo")).index();
            for (int r = 0; r < finder.recordCount(); ++r) {
                const QString lab = finder.valueAt(r, labNo).toString();
                if (labs.isEmpty() || labs.last() != lab) labs << lab;
            }
            finder.close();
            for (const QString &lab : labs) {
                QSqlQuery q = d.exec(QStringLiteral("DELETE FROM %1 WHERE LabNo = :LabNo AND LabNo IN "
                                                    "(SELECT LabNo FROM Labs WHERE TestType = :TestType)")
                                         .arg(table),
                                     {{QStringLiteral("LabNo"), lab}, {QStringLiteral("TestType"), testType}});
                // Lab numbers where nothing was deleted are neither counted nor logged.
                const int n = q.numRowsAffected();
                if (n <= 0) continue;
                deleted += n;
                log << QStringLiteral("Deleted %1 %2 row(s) of %3 lab %4").arg(n).arg(table, kind, lab);
            }
        };
        // LabsH2o rows are removed for labs of test type C, and LabsChem rows for labs of type M.
        // The delete itself checks each lab's TestType again.
        clean(*labs_.Query_h2oDelete, QStringLiteral("LabsH2o"), QStringLiteral("C"), QStringLiteral("chemistry"));
        clean(*labs_.Query_ChemDelete, QStringLiteral("LabsChem"), QStringLiteral("M"),
              QStringLiteral("microbiology"));
        tx.commit();
    }
    if (dmXAppl)
        for (const QString &line : log) dmXAppl->WriteErrLog(ErrLogCode, line);
    // The total number of rows deleted across both tables.
    return deleted;
}

void TReportSelections::PreProcessOSHD()
{
    data::Db &d = db();
    if (OnMemoClear) OnMemoClear();
    // The match ignores case, so values such as "y" or "YES" are selected. Every value except an
    // exact "Yes" is shown in the cleared memo and then rewritten.
    QSqlQuery q = d.exec(QStringLiteral("SELECT DISTINCT Cc_oshd FROM Labs WHERE upper(Cc_oshd) LIKE '%Y%'"));
    QStringList values;
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (v == QLatin1String("Yes")) continue;
        values << v;
        memo(v);
    }
    // All values are read first, and the updates run only after the select loop has finished.
    for (const QString &v : values) {
        if (v.isEmpty()) continue;
        d.exec(QStringLiteral("UPDATE Labs SET Cc_oshd = 'Yes' WHERE Cc_oshd = :value"), {{QStringLiteral("value"), v}});
    }
}
