/*
 * Holds the thirteen report rows and the list of criteria fields as function-local statics, each
 * built once on first use, and answers every lookup by exact name with a linear scan. Each row
 * ties a name to its description, a criteria layout built from the field list through row(), the
 * dates it cannot run without, a TReportSelections select member and a TReportProcess step member.
 * Description, CriteriaLayout and MissingDate all go through Find. For a name not in the list they
 * give "<unknown>", an empty layout or an empty label.
 */
#include "reporting/reports/ReportRegistry.h"

#include "reporting/reports/ReportProcess.h"
#include "reporting/reports/ReportSelections.h"

namespace {

// These names are shared by the field list and the rows. A row's field must equal a name in
// CriteriaFields for row() to find its label.
const QString CustCode = QStringLiteral("CustCode");
const QString CutOffDate = QStringLiteral("CutOffDate");
const QString EndDate = QStringLiteral("EndDate");
const QString InvoiceDate = QStringLiteral("InvoiceDate");
const QString LogDate = QStringLiteral("LogDate");
const QString ReportBy = QStringLiteral("ReportBy");
const QString ReportDate = QStringLiteral("ReportDate");
const QString SampleDate = QStringLiteral("SampleDate");
const QString StartDate = QStringLiteral("StartDate");

// A criteria row under the field's display label.
TCriteriaRow row(const QString &field)
{
    // Linear search of the field list. For example, row(CutOffDate) gives {"Cut-off Date",
    // "CutOffDate"}. A name not in the list gives an empty row, whose empty label hides it.
    for (const TCriteriaField &f : TReportRegistry::CriteriaFields())
        if (f.name == field) return TCriteriaRow{f.label, field};
    return TCriteriaRow{};
}

// Both strings are empty, so the row is hidden. Report 10 uses it to ask for no criteria at all.
const TCriteriaRow none;
// Reports 9 and 13 show the customer code under a label of their own.
const TCriteriaRow custCodeShort{QStringLiteral("Cust Code"), CustCode};

// Fills the three rows in order, and any rows left out stay empty and hidden. For example,
// rows(row(LogDate), row(EndDate)) shows two rows and hides the third.
TReportCriteriaLayout rows(TCriteriaRow one, TCriteriaRow two = {}, TCriteriaRow three = {})
{
    return TReportCriteriaLayout{{std::move(one), std::move(two), std::move(three)}};
}

// Takes the layout by value and returns the changed copy, so it can wrap rows(...) inline in a
// row.
TReportCriteriaLayout withLookup(TReportCriteriaLayout l)
{
    l.lookup = true;
    return l;
}

TReportCriteriaLayout withPaidOnly(TReportCriteriaLayout l)
{
    l.paidOnly = true;
    return l;
}

// Shared by reports 2, 4 and 8, which stop and ask for "Invoice Date" while InvoiceDate is not a
// valid date.
const TRequiredDate needInvoiceDate{QStringLiteral("Invoice Date"), {&TReportCriteria::InvoiceDate}};

QList<TReportEntry> makeReports()
{
    using S = TReportSelections;
    using P = TReportProcess;
    // Reports() returns the rows in this order. Reports 12 and 13 have a null select, so BuildSql
    // passes them on without a selection. Report 7's one required date is satisfied by either
    // SampleDate or EndDate. Report 12 needs both, each asked for under its own label.
    return {
        {Rpt1EOMBillable,
         QStringLiteral("Get LABS without an Invoice but with a Balance and the Received Date is on or before the "
                        "Cut-Off Date."),
         rows(row(CutOffDate)), {}, &S::SelectEOMBillable, &P::RunEOMBillable},
        {Rpt2EOMBills,
         QStringLiteral("Get LABS without an Invoice but with a Balance and a Tech assigned, where the Billing Type is "
                        "EOM, and it has both an Analysis Date and a Reported Date, and it was Received on or before "
                        "the Cut-Off Date."),
         rows(row(CutOffDate), row(InvoiceDate)), {needInvoiceDate}, &S::SelectEOMBills, &P::RunEOMBills},
        {Rpt3MicroBio,
         QStringLiteral("Get LABS without an Invoice that are not Reported, have a Tech assigned and the Analysis Date "
                        "is on or before the Cut-Off Date."),
         rows(row(CutOffDate), row(ReportDate), row(ReportBy)), {}, &S::SelectMicro, &P::RunMicro},
        {Rpt4InvoiceDmd,
         QStringLiteral("Get LABS without an Invoice but with a Balance, which have been reported, have a Tech, and "
                        "have an Analysis Date on or before the Cut-Off Date."),
         withLookup(rows(row(CutOffDate), row(InvoiceDate), row(CustCode))), {needInvoiceDate},
         &S::SelectInvoiceOnDemand, &P::RunInvoiceOnDemand},
        {Rpt5DailyLog,
         QStringLiteral("Get LABS where the Received Date is between the Log Date and the End Date, optionally filter "
                        "to those marked Paid."),
         withPaidOnly(rows(row(LogDate), row(EndDate))), {{QStringLiteral("Log Date"), {&TReportCriteria::LogDate}}},
         &S::SelectDailyLog, &P::RunDailyLog},
        {Rpt6InvoiceSum, QStringLiteral("Get INVOICES with a Run Date between Start and End Dates."),
         rows(row(StartDate), row(EndDate)), {}, &S::SelectInvoiceSummary, &P::RunInvoiceSummary},
        {Rpt7OSHDEDI,
         QStringLiteral("Get LABS that are marked for OSHD and have a Test Type of 'M', have not been Submitted and "
                        "were Collected between Start and End Dates."),
         rows(row(SampleDate), row(EndDate)),
         {{QStringLiteral("Sample Date"), {&TReportCriteria::SampleDate, &TReportCriteria::EndDate}}}, &S::SelectOSHD,
         &P::RunOSHD},
        {Rpt8ARInvoices,
         QStringLiteral("Updates INVOICES with 30/60/90 day balances; then Get INVOICES with a Run Date on or before "
                        "Invoice Date and which have a balance."),
         rows(row(InvoiceDate)), {needInvoiceDate}, &S::AgeInvoices, &P::RunARInvoices},
        {Rpt9Statements, QStringLiteral("Updates INVOICES with 30/60/90 day balances; then applies Interest."),
         withLookup(rows(row(CutOffDate), row(InvoiceDate), custCodeShort)),
         {{QStringLiteral("Cut-off Date"), {&TReportCriteria::CutOffDate}}}, &S::AgeAndCharge, &P::RunStatements},
        {Rpt10COMbillable,
         QStringLiteral("Get LABS that have been Reported, have a Balance and Billing Type of 'COM', and no Invoice "
                        "number assigned."),
         rows(none), {}, &S::SelectCOMBillable, &P::RunCOMBillable},
        {Rpt11NotReported,
         QStringLiteral("Get LABS that have not been Reported but have been Received on or before the Cut-Off Date."),
         rows(row(CutOffDate)), {}, &S::SelectNotReported, &P::RunNotReported},
        // Reports 12 and 13 are selected by their step (Query_Temp1).
        {Rpt12OSHDEDICHEM,
         QStringLiteral("Get LABS for the selected Customer with a Test Type of 'C' and that have been Reported "
                        "between Sample and End Dates."),
         rows(row(SampleDate), row(EndDate)),
         {{QStringLiteral("Sample Date"), {&TReportCriteria::SampleDate}},
          {QStringLiteral("End Date"), {&TReportCriteria::EndDate}}},
         nullptr, &P::RunEdiChem},
        {Rpt13ARWriteoff,
         QStringLiteral("Get PAYMENTS with 'OFF' as the Check Number where the Invoice Date Run is between the Start "
                        "and End Dates."),
         withLookup(rows(row(StartDate), row(EndDate), custCodeShort)), {}, nullptr, &P::RunWriteOff},
    };
}

}  // namespace

const QList<TCriteriaField> &TReportRegistry::CriteriaFields()
{
    using T = data::ColType;
    // Built once, on the first call. The order here is the order of the criteria row. Only the two
    // text fields carry a size (12 and 10); the dates and the Paid Only box keep 0.
    static const QList<TCriteriaField> fields{
        {CustCode, QStringLiteral("Customer Code"), T::Text, 12},
        {CutOffDate, QStringLiteral("Cut-off Date"), T::Date},
        {EndDate, QStringLiteral("End Date"), T::Date},
        {InvoiceDate, QStringLiteral("Invoice Date"), T::Date},
        {LogDate, QStringLiteral("Log Date"), T::Date},
        {QStringLiteral("PaidOnly"), QStringLiteral("Paid Only"), T::Boolean},
        {ReportBy, QStringLiteral("Report By"), T::Text, 10},
        {ReportDate, QStringLiteral("Report Date"), T::Date},
        {SampleDate, QStringLiteral("Sample Date"), T::Date},
        {StartDate, QStringLiteral("Start Date"), T::Date},
    };
    return fields;
}

const QList<TReportEntry> &TReportRegistry::Reports()
{
    // Initialised once on first use and never changed afterwards, so the pointers Find hands out
    // into this list stay valid for the program's life.
    static const QList<TReportEntry> reports = makeReports();
    return reports;
}

const TReportEntry *TReportRegistry::Find(const QString &name)
{
    // The match is exact and case-sensitive, and the first row with the name is returned.
    for (const TReportEntry &report : Reports())
        if (report.name == name) return &report;
    return nullptr;
}

QString TReportRegistry::Description(const QString &name)
{
    const TReportEntry *report = Find(name);
    return report ? report->description : QStringLiteral("<unknown>");
}

TReportCriteriaLayout TReportRegistry::CriteriaLayout(const QString &name)
{
    const TReportEntry *report = Find(name);
    return report ? report->criteria : TReportCriteriaLayout{};
}

QString TReportRegistry::MissingDate(const QString &name, const TReportCriteria &c)
{
    const TReportEntry *report = Find(name);
    if (!report) return {};
    // Checks the required dates in their listed order and returns the label of the first whose
    // anyOf dates are all invalid. For example, report 7 with SampleDate empty but EndDate set
    // returns empty. Report 12 with SampleDate set and EndDate empty passes "Sample Date" and
    // returns "End Date". A row with no required dates returns empty.
    for (const TRequiredDate &need : report->required) {
        bool given = false;
        // Reads each listed member of c through its pointer to member. Once any of them is valid,
        // given stays true.
        for (QDate TReportCriteria::*date : need.anyOf) given = given || (c.*date).isValid();
        if (!given) return need.label;
    }
    return {};
}
