#include "reporting/reports/ReportProcess.h"

#include "platform/data/Dates.h"
#include "reporting/edi/HDEDIx.h"
#include "reporting/printing/KTPrintCtrl.h"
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

const QString CustCode = QStringLiteral("CustCode");
const QString CutOffDate = QStringLiteral("CutOffDate");
const QString EndDate = QStringLiteral("EndDate");
const QString InvoiceDate = QStringLiteral("InvoiceDate");
const QString LogDate = QStringLiteral("LogDate");
const QString ReportBy = QStringLiteral("ReportBy");
const QString ReportDate = QStringLiteral("ReportDate");
const QString SampleDate = QStringLiteral("SampleDate");
const QString StartDate = QStringLiteral("StartDate");

template <typename T>
T &global(T *instance, const char *name)
{
    if (!instance) throw std::logic_error(std::string("Reports: the template ") + name + " was not made");
    return *instance;
}

}  // namespace

TReportProcess::TReportProcess(TDMAcctAr &accounts, TdmCombinedReports &reports, TDataModule_Lab1 &labs)
    : acct_(accounts), reports_(reports), sel_(accounts, reports, labs), eom_(accounts), micro_(eom_, sel_, accounts)
{
    eom_.OnMemo = [this](const QString &line) { memo(line); };
    eom_.OnProgress = [this](int position) {
        if (OnProgress) OnProgress(position);
    };
    micro_.OnMemo = eom_.OnMemo;
    micro_.OnProgress = eom_.OnProgress;
    sel_.OnMemo = [this](const QString &line) { memo(line); };
    sel_.OnMemoClear = [this] {
        if (OnMemoClear) OnMemoClear();
    };
    sel_.Aging().Print = [this](TReportTemplate &report, const QString &name) { return print(report, name); };
}

const QList<std::pair<QString, QString>> &TReportProcess::CriteriaFields()
{
    static const QList<std::pair<QString, QString>> fields{
        {CustCode, QStringLiteral("Customer Code")}, {CutOffDate, QStringLiteral("Cut-off Date")},
        {EndDate, QStringLiteral("End Date")},       {InvoiceDate, QStringLiteral("Invoice Date")},
        {LogDate, QStringLiteral("Log Date")},       {QStringLiteral("PaidOnly"), QStringLiteral("Paid Only")},
        {ReportBy, QStringLiteral("Report By")},     {ReportDate, QStringLiteral("Report Date")},
        {SampleDate, QStringLiteral("Sample Date")}, {StartDate, QStringLiteral("Start Date")},
    };
    return fields;
}

QString TReportProcess::Description(const QString &name)
{
    static const QList<std::pair<QString, QString>> descriptions{
        {Rpt1EOMBillable, QStringLiteral("Get LABS without an Invoice but with a Balance and the Received Date is on or "
                                         "before the Cut-Off Date.")},
        {Rpt2EOMBills, QStringLiteral("Get LABS without an Invoice but with a Balance and a Tech assigned, where the "
                                      "Billing Type is EOM, and it has both an Analysis Date and a Reported Date, and "
                                      "it was Received on or before the Cut-Off Date.")},
        {Rpt3MicroBio, QStringLiteral("Get LABS without an Invoice that are not Reported, have a Tech assigned and the "
                                      "Analysis Date is on or before the Cut-Off Date.")},
        {Rpt4InvoiceDmd, QStringLiteral("Get LABS without an Invoice but with a Balance, which have been reported, have "
                                        "a Tech, and have an Analysis Date on or before the Cut-Off Date.")},
        {Rpt5DailyLog, QStringLiteral("Get LABS where the Received Date is between the Log Date and the End Date, "
                                      "optionally filter to those marked Paid.")},
        {Rpt6InvoiceSum, QStringLiteral("Get INVOICES with a Run Date between Start and End Dates.")},
        {Rpt7OSHDEDI, QStringLiteral("Get LABS that are marked for OSHD and have a Test Type of 'M', have not been "
                                     "Submitted and were Collected between Start and End Dates.")},
        {Rpt8ARInvoices, QStringLiteral("Updates INVOICES with 30/60/90 day balances; then Get INVOICES with a Run Date "
                                        "on or before Invoice Date and which have a balance.")},
        {Rpt9Statements, QStringLiteral("Updates INVOICES with 30/60/90 day balances; then applies Interest.")},
        {Rpt10COMbillable, QStringLiteral("Get LABS that have been Reported, have a Balance and Billing Type of 'COM', "
                                          "and no Invoice number assigned.")},
        {Rpt11NotReported, QStringLiteral("Get LABS that have not been Reported but have been Received on or before the "
                                          "Cut-Off Date.")},
        {Rpt12OSHDEDICHEM, QStringLiteral("Get LABS for the selected Customer with a Test Type of 'C' and that have been "
                                          "Reported between Sample and End Dates.")},
        {Rpt13ARWriteoff, QStringLiteral("Get PAYMENTS with 'OFF' as the Check Number where the Invoice Date Run is "
                                         "between the Start and End Dates.")},
    };
    for (const auto &[report, text] : descriptions)
        if (report == name) return text;
    return QStringLiteral("<unknown>");
}

TReportCriteriaLayout TReportProcess::CriteriaLayout(const QString &name)
{
    const auto row = [](const QString &field) {
        for (const auto &[f, label] : CriteriaFields())
            if (f == field) return TCriteriaRow{label, field};
        return TCriteriaRow{};
    };
    const TCriteriaRow none;
    const TCriteriaRow custCode{QStringLiteral("Cust Code"), CustCode};
    TReportCriteriaLayout l;
    if (name == Rpt1EOMBillable) {
        l.rows = {TCriteriaRow{QStringLiteral("Cut-off Date"), CutOffDate}, none, none};
    } else if (name == Rpt2EOMBills) {
        l.rows = {row(CutOffDate), row(InvoiceDate), none};
    } else if (name == Rpt3MicroBio) {
        l.rows = {row(CutOffDate), row(ReportDate), row(ReportBy)};
    } else if (name == Rpt4InvoiceDmd) {
        l.rows = {row(CutOffDate), row(InvoiceDate), row(CustCode)};
        l.lookup = true;
    } else if (name == Rpt5DailyLog) {
        l.rows = {row(LogDate), row(EndDate), none};
        l.paidOnly = true;
    } else if (name == Rpt6InvoiceSum || name == Rpt13ARWriteoff) {
        l.rows = {row(StartDate), row(EndDate), name == Rpt13ARWriteoff ? custCode : none};
        l.lookup = name == Rpt13ARWriteoff;
    } else if (name == Rpt7OSHDEDI || name == Rpt12OSHDEDICHEM) {
        l.rows = {row(SampleDate), row(EndDate), none};
    } else if (name == Rpt8ARInvoices) {
        l.rows = {row(InvoiceDate), none, none};
    } else if (name == Rpt9Statements) {
        l.rows = {row(CutOffDate), row(InvoiceDate), custCode};
        l.lookup = true;
    } else if (name == Rpt11NotReported) {
        l.rows = {row(CutOffDate), none, none};
    }
    return l;
}

void TReportProcess::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

int TReportProcess::print(TReportTemplate &report, const QString &name)
{
    if (Print) return Print(report, name);
    return global(frmPrintCtrl.get(), "frmPrintCtrl").PrnRptUser(report, name, ARTestUser, true);
}

void TReportProcess::showEdi(const QString &name)
{
    if (ShowEdi)
        ShowEdi(name);
    else
        global(Form_HDEDIx.get(), "Form_HDEDIx").Execute(name);
}

void TReportProcess::Process(const QString &name, const TReportCriteria &c)
{
    if (OnMemoClear) OnMemoClear();
    sel_.DeleteWrongSubrecords();
    if (name.isEmpty()) return;
    if (!name.contains(QLatin1String("ReportBuilder")) && !sel_.BuildSql(name, c)) return;
    memo(name);
    memo(QStringLiteral("Getting Data"));

    if (name == Rpt1EOMBillable) {
        memo(QStringLiteral("Ready to Print"));
        data::QueryDataset &labs = *reports_.Query_LabsByDate;
        labs.close();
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
    } else if (name == Rpt2EOMBills || name == Rpt4InvoiceDmd) {
        // On demand the operator reviews the labs first; both print as "EOM Bills".
        if (name == Rpt4InvoiceDmd && !eom_.InvoiceOnDemand(c.CustCode)) return;
        if (!eom_.EOMBills(Rpt2EOMBills, c.InvoiceDate)) return;
        memo(QStringLiteral("Ready to Print"));
        eom_.EOMPrint(Rpt2EOMBills);
        memo(QStringLiteral("Report Complete"));
    } else if (name == Rpt3MicroBio) {
        micro_.MicroRpt(name, c);
    } else if (name == Rpt5DailyLog) {
        TqrxDailyLog4 &qr = global(qrxDailyLog4, "qrxDailyLog4");
        qr.qrTitle1->text = c.PaidOnly ? QStringLiteral("Paid Labs") : QString();
        memo(QStringLiteral("Ready to Print"));
        print(qr, Rpt5DailyLog);
        memo(QStringLiteral("Report Complete"));
        reports_.Query_LabsByDateDaily->close();
    } else if (name == Rpt6InvoiceSum) {
        TQRInvoiceSum qr(acct_);
        qr.QRLabel_Spec->text = data::formatDate(c.StartDate) + QStringLiteral(" - ") + data::formatDate(c.EndDate);
        print(qr, name);
        acct_.Query_Invoice->close();
    } else if (name == Rpt7OSHDEDI) {
        memo(QStringLiteral("Building Report %1 labs").arg(acct_.Query_BuildInv->recordCount()));
        acct_.DataSource_BuildInv->setEnabled(true);
        showEdi(name);
        memo(QStringLiteral("Report Complete"));
    } else if (name == Rpt8ARInvoices) {
        sel_.Aging().PrintARInvoices(c);
    } else if (name == Rpt9Statements) {
        sel_.Aging().PrintARStatements(c);
    } else if (name == Rpt10COMbillable) {
        TqrxCOM qr(reports_);
        print(qr, name);
    } else if (name == Rpt11NotReported) {
        print(global(qrxNotReported, "qrxNotReported"), name);
    } else if (name == Rpt12OSHDEDICHEM) {
        sel_.OpenEdiChem(c);
        showEdi(name);
    } else if (name == Rpt13ARWriteoff) {
        sel_.OpenWriteOff(c);
        print(global(qrxARWriteoff, "qrxARWriteoff"), name);
    }
}
