/*
 * Runs one named report. Process clears the memo, tidies subrecords and has the selection object
 * build the report's SQL, then calls the registry entry's member function, one of the Run methods.
 * Those methods fill and print a template, bill through the end-of-month object, or open the EDI
 * window. The helper objects report memo lines and progress only through this object's OnMemo,
 * OnProgress and OnMemoClear callbacks. Printing goes through the Print seam when it is set, and
 * otherwise through the print control port.
 */
#include "reporting/reports/ReportProcess.h"

#include "platform/data/Dates.h"
#include "reporting/reports/ReportRegistry.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/templates/QRInvoiceSum.h"
#include "reporting/templates/QR_EOMBillable2.h"
#include "reporting/templates/qrxARWriteoff.h"
#include "reporting/templates/qrxCOM.h"
#include "reporting/templates/qrxDailyLog4.h"
#include "reporting/templates/qrxNotReported.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/dmCombinedReports.h"

#include <stdexcept>

namespace {

template <typename T>
T &global(T *instance, const char *name)
{
    // A missing template instance stops the report with a logic_error naming it, instead of
    // dereferencing a null pointer.
    if (!instance) throw std::logic_error(std::string("Reports: the template ") + name + " was not made");
    return *instance;
}

}  // namespace

TReportProcess::TReportProcess(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs)
    : acct_(accounts), reports_(reports), sel_(accounts, reports, labs), eom_(accounts), micro_(eom_, accounts)
{
    // The lambdas test this object's callbacks when they are called, not when wired, so OnMemo and
    // the others may be set after construction.
    eom_.OnMemo = [this](const QString &line) { memo(line); };
    eom_.OnProgress = [this](int position) {
        if (OnProgress) OnProgress(position);
    };
    // Micro reporting shares the end-of-month object's lambdas, so both send memo and progress
    // lines to the same place.
    micro_.OnMemo = eom_.OnMemo;
    micro_.OnProgress = eom_.OnProgress;
    sel_.OnMemo = [this](const QString &line) { memo(line); };
    sel_.OnMemoClear = [this] {
        if (OnMemoClear) OnMemoClear();
    };
    // Aging prints go through print, so a Print seam set by a test also catches AR invoices and
    // statements.
    sel_.Aging().Print = [this](TReportTemplate &report, const QString &name) { return print(report, name); };
}

void TReportProcess::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

int TReportProcess::print(TReportTemplate &report, const QString &name)
{
    if (Print) return Print(report, name);
    TPrintCtrlPort *printCtrl = printCtrlPort();
    // With neither a Print seam nor a print control, printing throws instead of silently skipping
    // the report.
    if (!printCtrl) throw std::logic_error("Reports: no print control to print with");
    return printCtrl->PrnRptUser(report, name, ARTestUser, true);
}

void TReportProcess::showEdi(const QString &name, TEdiPass pass)
{
    if (!ShowEdi) throw std::logic_error("Reports: no EDI window to show");
    ShowEdi(name, pass);
}

void TReportProcess::Process(const QString &name, const TReportCriteria &c)
{
    if (OnMemoClear) OnMemoClear();
    // Subrecord cleanup runs before the name check, so even an empty name performs it.
    sel_.DeleteWrongSubrecords();
    if (name.isEmpty()) return;
    // Names containing "ReportBuilder" skip BuildSql. For any other name, a false BuildSql ends
    // the run before anything reaches the memo.
    if (!name.contains(QLatin1String("ReportBuilder")) && !sel_.BuildSql(name, c)) return;
    memo(name);
    memo(QStringLiteral("Getting Data"));
    // A name with no registry entry, or an entry with no run method, stops after the "Getting
    // Data" memo.
    if (const TReportEntry *report = TReportRegistry::Find(name); report && report->run) (this->*report->run)(name, c);
}

void TReportProcess::RunEOMBillable(const QString &name, const TReportCriteria &c)
{
    memo(QStringLiteral("Ready to Print"));
    data::QueryDataset &labs = *reports_.Query_LabsByDate;
    labs.close();
    // The labs query takes the SQL and every parameter of Query_BuildInv, so the billable template
    // prints the labs the build query selected.
    labs.setSql(acct_.Query_BuildInv->sql());
    labs.clearParams();
    const data::Params &p = acct_.Query_BuildInv->params();
    for (auto it = p.cbegin(); it != p.cend(); ++it) labs.setParam(it.key(), it.value());
    labs.open();
    TQR_EOMBillable2 &qr = global(QR_EOMBillable2, "QR_EOMBillable2");
    qr.lblEOMBillable2_HeaderInfo->text = c.CutOffDate.isValid()
                                              ? QStringLiteral("Date Received <= ") + data::formatDate(c.CutOffDate)
                                              : QStringLiteral("No Cutoff Date");
    print(qr, name);
    labs.close();
}

void TReportProcess::RunEOMBills(const QString &, const TReportCriteria &c)
{
    // When EOMBills returns false, nothing is printed and no further memo follows.
    if (!eom_.EOMBills(Rpt2EOMBills, c.InvoiceDate)) return;
    memo(QStringLiteral("Ready to Print"));
    eom_.EOMPrint(Rpt2EOMBills);
    memo(QStringLiteral("Report Complete"));
}

void TReportProcess::RunInvoiceOnDemand(const QString &name, const TReportCriteria &c)
{
    // On-demand invoicing enters the end-of-month bills path only after InvoiceOnDemand succeeds
    // for the customer.
    if (eom_.InvoiceOnDemand(c.CustCode)) RunEOMBills(name, c);
}

void TReportProcess::RunMicro(const QString &name, const TReportCriteria &c)
{
    micro_.MicroRpt(name, c);
}

void TReportProcess::RunDailyLog(const QString &name, const TReportCriteria &c)
{
    TqrxDailyLog4 &qr = global(qrxDailyLog4, "qrxDailyLog4");
    // The title is blank unless the run is for paid labs only.
    qr.qrTitle1->text = c.PaidOnly ? QStringLiteral("Paid Labs") : QString();
    memo(QStringLiteral("Ready to Print"));
    print(qr, name);
    memo(QStringLiteral("Report Complete"));
    reports_.Query_LabsByDateDaily->close();
}

void TReportProcess::RunInvoiceSummary(const QString &name, const TReportCriteria &c)
{
    TQRInvoiceSum qr(acct_);
    const QString pattern = DatePattern ? DatePattern() : QString();
    const auto date = [&](const QDate &d) {
        // A blank or all-space pattern falls back to the standard date format; otherwise
        // formatLegacy applies the pattern.
        return pattern.trimmed().isEmpty() ? data::formatDate(d) : data::formatLegacy(pattern, d);
    };
    qr.QRLabel_Spec->text = date(c.StartDate) + QStringLiteral(" - ") + date(c.EndDate);
    print(qr, name);
    acct_.Query_Invoice->close();
}

void TReportProcess::RunOSHD(const QString &name, const TReportCriteria &)
{
    memo(QStringLiteral("Building Report %1 labs").arg(acct_.Query_BuildInv->recordCount()));
    // The build data source is switched on before the EDI window opens for the labs pass.
    acct_.DataSource_BuildInv->setEnabled(true);
    showEdi(name, TEdiPass::Labs);
    memo(QStringLiteral("Report Complete"));
}

void TReportProcess::RunARInvoices(const QString &, const TReportCriteria &c)
{
    sel_.Aging().PrintARInvoices(c);
}

void TReportProcess::RunStatements(const QString &, const TReportCriteria &c)
{
    sel_.Aging().PrintARStatements(c);
}

void TReportProcess::RunCOMBillable(const QString &name, const TReportCriteria &)
{
    TqrxCOM qr(reports_);
    print(qr, name);
}

void TReportProcess::RunNotReported(const QString &name, const TReportCriteria &)
{
    print(global(qrxNotReported, "qrxNotReported"), name);
}

void TReportProcess::RunEdiChem(const QString &name, const TReportCriteria &c)
{
    // The chemistry data is opened before the EDI window is shown on it.
    sel_.OpenEdiChem(c);
    showEdi(name, TEdiPass::Chemistry);
}

void TReportProcess::RunWriteOff(const QString &name, const TReportCriteria &c)
{
    // The write-off data is opened before the template prints.
    sel_.OpenWriteOff(c);
    print(global(qrxARWriteoff, "qrxARWriteoff"), name);
}
