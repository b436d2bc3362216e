/*
 * Defines the shared report names and the microbiology half flag, and builds report 3's selection
 * of Labs rows. MicroConditions gathers the fixed conditions plus an optional cut-off, and
 * MicroSelection wraps them in a full SELECT. OpenMicroSelection hands that text and its
 * parameters to OpenBuildInv, which reloads Query_BuildInv with its data source enabled. OpenWith
 * performs the same close, rebind and open on any query.
 */
#include "reporting/billing/BillingSelections.h"

#include "platform/data/DataSource.h"
#include "platform/data/QueryDataset.h"
#include "samples/customers/DMAcctAr.h"

// These names are also used as keys by the report registry and print control, so changing one
// renames the report everywhere it is looked up.
const QString Rpt1EOMBillable = QStringLiteral("EOM Billable");
const QString Rpt2EOMBills = QStringLiteral("EOM Bills");
const QString Rpt3MicroBio = QStringLiteral("Microbiological Reports & Invoices");
const QString Rpt4InvoiceDmd = QStringLiteral("Invoice On Demand");
const QString Rpt5DailyLog = QStringLiteral("Daily Log");
const QString Rpt6InvoiceSum = QStringLiteral("Invoice Summary");
const QString Rpt7OSHDEDI = QStringLiteral("OSHD - EDI Report");
const QString Rpt8ARInvoices = QStringLiteral("AR - Invoices");
const QString Rpt9Statements = QStringLiteral("AR - Statements");
const QString Rpt10COMbillable = QStringLiteral("COM Billable");
const QString Rpt11NotReported = QStringLiteral("Not Reported");
const QString Rpt12OSHDEDICHEM = QStringLiteral("OSHD - EDI Chem");
const QString Rpt13ARWriteoff = QStringLiteral("AR - Write Off Report");
const QString ARTestUser = QStringLiteral("ARTest");

// Only the exact text COM selects the COM half in MicroConditions; any other value selects the EOM
// half.
QString SQLEomCom = QStringLiteral("COM");

QString TBillingSelections::NotInvoiced(const QString &column)
{
    // The column is substituted at both %1 places, so the default gives (Invoice_no IS NULL OR
    // Invoice_no <= 0).
    return QStringLiteral("(%1 IS NULL OR %1 <= 0)").arg(column);
}

QString TBillingSelections::StoppedText(const QString &label)
{
    return QStringLiteral("Report Stopped.  Please Enter %1.").arg(label);
}

void TBillingSelections::OpenWith(data::QueryDataset &q, const QString &sql, const data::Params &params)
{
    // Closing first lets the text change; clearing drops parameters of the previous selection
    // before the new ones are bound.
    q.close();
    q.setSql(sql);
    q.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.open();
}

void TBillingSelections::OpenBuildInv(TDMAcctAr &accounts, const QString &sql, const data::Params &params)
{
    data::QueryDataset &build = *accounts.Query_BuildInv;
    build.close();
    build.setSql(sql);
    build.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) build.setParam(it.key(), it.value());
    accounts.DataSource_BuildInv->setEnabled(true);
    build.open();
}

QString TBillingSelections::MicroSelection(const TReportCriteria &c, data::Params &params)
{
    return QStringLiteral("SELECT * FROM Labs WHERE ") + MicroConditions(c, params)
           + QStringLiteral(" ORDER BY LabNo");
}

QString TBillingSelections::MicroConditions(const TReportCriteria &c, data::Params &params)
{
    // Fixed conditions for a lab that has been analysed but is neither reported nor invoiced, plus
    // the half chosen by SQLEomCom. With a cut-off, Date_analysis <= :cut1 is appended and cut1 is
    // bound; without one, no date limit applies.
    QStringList where{NotInvoiced(),
                      // A lab without a billing type is not billed at month end.
                      SQLEomCom == QLatin1String("COM") ? QStringLiteral("(Billing_type IS NULL OR Billing_type <> 'EOM')")
                                                        : QStringLiteral("Billing_type = 'EOM'"),
                      QStringLiteral("Date_reported IS NULL"), QStringLiteral("Date_analysis IS NOT NULL"),
                      QStringLiteral("Time_analysis IS NOT NULL"), QStringLiteral("Tech IS NOT NULL")};
    if (c.CutOffDate.isValid()) {
        where << QStringLiteral("Date_analysis <= :cut1");
        params.insert(QStringLiteral("cut1"), c.CutOffDate);
    }
    return where.join(QStringLiteral(" AND "));
}

void TBillingSelections::OpenMicroSelection(TDMAcctAr &accounts, const TReportCriteria &c)
{
    data::Params params;
    const QString sql = MicroSelection(c, params);
    OpenBuildInv(accounts, sql, params);
}
