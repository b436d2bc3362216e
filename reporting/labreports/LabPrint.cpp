/*
 * Prints the lab window's current Query_Lab row with the report that NameOfReport picks from the
 * tech, test type, report number, received date and paid amount. BitBtn_ReportClick asks for the
 * reporting date and reporter when either is missing, posts the row, may run the footer step, then
 * calls the matching print method from ReportKinds. Each print method prepares its template and
 * hands it to PrintControl, which sends one copy per delivery the address control yields and
 * collects what did not go out in failures_; summary shows that list and returns it. ReadComment
 * takes the lab comment's redirect and attention line; the redirect is kept in redirect_ and
 * redirectCode_ for the later print calls.
 */
#include "reporting/labreports/LabPrint.h"

#include "core/ktUtil.h"
#include "core/dmXAppl.h"
#include "platform/data/Db.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintControl.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/templates/qrDrinkingWPDF.h"
#include "reporting/templates/QR_Chem1.h"
#include "reporting/templates/QR_ChemHD3.h"
#include "reporting/templates/QR_ChemOSHD.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "samples/customers/CustomerRules.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabNumbering.h"
#include "samples/labs/LabResults.h"
#include "samples/customers/dmCust.h"

#include <QScopeGuard>

using Kind = TLabReportRules::Kind;

const QList<TLabPrint::ReportKind> &TLabPrint::ReportKinds()
{
    // KindOf compares names exactly, so each entry must match NameOfReport's result character for
    // character; a name missing here prints nothing. Only Micro2 and Chem1 have a footer text
    // function.
    static const QList<ReportKind> kinds{
        {QStringLiteral("Receipt"), &TLabPrint::ReceiptPrint, false, false, nullptr},
        {QStringLiteral("Micro1"), &TLabPrint::Micro1Print, false, false, nullptr},
        {QStringLiteral("Micro2"), &TLabPrint::Micro2FullPrint, true, true, &TLabPrint::MicroFooter},
        {QStringLiteral("Chem1"), &TLabPrint::Chem1Print, true, true, &TLabPrint::ChemFooter},
        {QStringLiteral("ChemHD"), &TLabPrint::ChemHdPrint, true, true, nullptr},
        // Its footer step finds no footer of its own and goes on.
        {QStringLiteral("ChemHD2"), &TLabPrint::ChemHdPrint2, true, false, nullptr},
    };
    // The table is built once, on the first call; KindOf hands out pointers into it, which stay
    // valid for the life of the program.
    return kinds;
}

const TLabPrint::ReportKind *TLabPrint::KindOf(const QString &name)
{
    // The first entry whose name matches exactly wins.
    for (const ReportKind &kind : ReportKinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

namespace {
const QString kNoName = QStringLiteral("Sorry - Please examine - Tech or Report No  ");

}  // namespace

TLabPrint::TLabPrint(TDataModule_Lab1 &lab, TdmCust &cust, TDMAcctAr &acct, TdmXAppl &appl, TLabResults &results)
    : lab_(lab), cust_(cust), acct_(acct), appl_(appl), results_(results)
{
}

TLabReportRules TLabPrint::rules() const
{
    // The rules are built on each call, on the database that the lab query uses.
    return TLabReportRules(*lab_.Query_Lab->db(), appl_);
}

QString TLabPrint::field(const QString &name) const
{
    const data::Dataset &lab = *lab_.Query_Lab;
    // An inactive or empty lab query, or an unknown field, yields an empty string, so callers can
    // read any field without checking first.
    return lab.active() && !lab.isEmpty() && lab.findField(name) ? lab.fieldByName(name).asString() : QString();
}

QString TLabPrint::NameOfReport()
{
    const data::Dataset &lab = *lab_.Query_Lab;
    // With no current lab there is no name, and BitBtn_ReportClick then shows kNoName.
    if (!lab.active() || lab.isEmpty()) return {};
    // Tech and Report_nox are trimmed before the rules see them; TestType is passed as stored.
    TLabReportRules::LabFacts facts{field("Tech").trimmed(), field("TestType"), field("Report_nox").trimmed(),
                                    lab.fieldByName(QStringLiteral("Date_received")).asDate(),
                                    lab.fieldByName(QStringLiteral("Paid")).asMoney()};
    return TLabReportRules::NameOfReport(facts, Today());
}

bool TLabPrint::ReadComment(TLabReportRules::CommentMarkers &m)
{
    m = TLabReportRules::ReadComment(field("Comments"));
    // These are stored even when the check below fails, and Chem1Print and Button2Click later
    // address their copies to redirectCode_ while redirect_ is set.
    redirect_ = m.redirect;
    redirectCode_ = m.redirectCode;
    if (m.redirect) {
        // An unknown redirect customer stops the print; callers treat false as "print nothing".
        if (!rules().CustomerExists(m.redirectCode)) {
            ui::seam().message(QStringLiteral("The comment sends this report to customer \"%1\", which does not exist. "
                                              "Nothing was printed.")
                                   .arg(m.redirectCode),
                               ui::Seam::Icon::Warning);
            return false;
        }
        // The address dataset moves to the redirect customer and its source is enabled for the
        // templates.
        cust_.Sync_Address(m.redirectCode);
        cust_.DataSource_Address->setEnabled(true);
    }
    SetAttention(m.attention);
    return true;
}

void TLabPrint::SetAttention(const QString &attention)
{
    // Templates that have not been made are skipped.
    for (report::Text *label : {QR_Chem1 ? QR_Chem1->QRLabel_Contact : nullptr,
                                QR_ChemOSHD ? QR_ChemOSHD->QRLabel_Contact : nullptr,
                                QR_ChemHD3 ? QR_ChemHD3->QRLabel_Contact : nullptr,
                                QR_MicroRpt2 ? QR_MicroRpt2->QRLabel_Contact : nullptr})
        if (label) label->text = attention;
}

QString TLabPrint::summary()
{
    // When every copy went out, nothing is shown and the empty string is returned; otherwise one
    // warning lists each failure on its own line.
    if (failures_.isEmpty()) return {};
    const QString text = QStringLiteral("Not every copy of lab %1 went out:\n").arg(field("LabNo"))
                         + failures_.join(u'\n');
    ui::seam().message(text, ui::Seam::Icon::Warning);
    return text;
}

QString TLabPrint::BitBtn_ReportClick()
{
    // Failures are cleared first, so the summary covers only this print.
    failures_.clear();
    data::Dataset &lab = *lab_.Query_Lab;
    const QString name = NameOfReport();
    if (name.isEmpty()) {
        ui::seam().message(kNoName);
        return {};
    }
    // No template keeps the attention line of a lab printed before.
    SetAttention(TLabReportRules::ReadComment(field("Comments")).attention);
    cust_.Sync_Address(field("Customer_code"));
    // If either the date or the reporter is missing, both are asked for together. The reporter
    // starts from the stored value and the date from the working day (WorkingDay, else Today). A
    // cancelled dialog, or no dialog hook at all, prints nothing and returns no summary.
    if (field("Date_reported").isEmpty() || field("Reported_by").isEmpty()) {
        QString reportedBy = field("Reported_by");
        QDate date;
        const QDate reported = lab.fieldByName(QStringLiteral("Date_reported")).asDate();
        if (!AskReportInformation
            || !AskReportInformation(QStringLiteral("Preparing to Print ") + name, Reporters ? Reporters() : QStringList(),
                                     reported, WorkingDay ? WorkingDay() : Today(), reportedBy, date))
            return {};
        ktuCheckEdit(lab);
        lab.fieldByName(QStringLiteral("Date_reported")).setValue(date);
        lab.fieldByName(QStringLiteral("Reported_by")).setValue(reportedBy);
    }
    // The row is posted before the footer step and the print read it.
    if (lab.inWriteState()) lab.post();

    // For kinds that take the footer step first, the print runs only when that step returns true,
    // which fails only when the comment redirects to a customer that does not exist.
    if (const ReportKind *kind = KindOf(name); kind && (!kind->footerFirst || TakeCareOfLabsRptFooter(name, true)))
        (this->*kind->print)();
    return summary();
}

void TLabPrint::BitBtnFootClick()
{
    const QString name = NameOfReport();
    // Only kinds that have a footer open the footer step, and they always ask for its window.
    if (const ReportKind *kind = KindOf(name); kind && kind->footer) TakeCareOfLabsRptFooter(name, true);
}

void TLabPrint::Button2Click()
{
    data::Dataset &lab = *lab_.Query_Lab;
    // With no template or no current lab, the button does nothing.
    if (!qrDrinkingWPDF || !lab.active() || lab.isEmpty()) return;
    failures_.clear();
    const QString customer = field("Customer_code");
    // It uses the redirect that the last ReadComment left, since this method does not read the
    // comment itself.
    PrintControl(*qrDrinkingWPDF, redirect_ ? redirectCode_ : customer, QString(), Kind::Report);
}

void TLabPrint::btnPDFClick()
{
    // Pending edits in both the lab row and its LabsH2o row are posted before the state form
    // opens.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(lab_.Query_Lab), static_cast<data::Dataset *>(lab_.Query_LabsH2o)})
        if (ds->active() && ds->inWriteState()) ds->post();
    if (ShowStateForm) ShowStateForm();
    else ui::seam().message(QStringLiteral("The state laboratory PDF form is not part of this program yet."));
}

bool TLabPrint::TakeCareOfLabsRptFooter(const QString &reportName, bool showWindow)
{
    data::Dataset &lab = *lab_.Query_Lab;
    // With no lab there is nothing to prepare, and printing may go on.
    if (!lab.active() || lab.isEmpty()) return true;
    ktuCheckEdit(lab);
    data::Field &memo = lab.fieldByName(QStringLiteral("LabsRptFootMemo"));
    // An empty footer memo always brings up the footer window.
    if (memo.asString().isEmpty()) showWindow = true;
    const ReportKind *kind = KindOf(reportName);
    // A kind without a footer (ChemHD2, for example) only logs, drops the edit and lets the print
    // go on.
    if (!kind || !kind->footer) {
        ktuODS(QStringLiteral("Bad Report Name: ") + reportName);
        lab.cancel();
        return true;
    }
    bool commentOk = true;
    // An empty memo is filled with the kind's footer text, while a memo that already has text is
    // kept. The comment is then read again for its redirect and attention line.
    if (kind->footerText) {
        if (memo.asString().isEmpty()) memo.setValue((this->*kind->footerText)());
        TLabReportRules::CommentMarkers m;
        commentOk = ReadComment(m);
    }
    // The post comes before the redirect check, so a filled memo is stored even when the print
    // then stops.
    lab.post();
    if (!commentOk) return false;
    if (showWindow && ShowFooter) ShowFooter();
    return true;
}

QString TLabPrint::ChemFooter()
{
    // Each entry of the FooterChemRpt1 list becomes one line of the footer.
    return appl_.ApplVarGetList(QStringLiteral("FooterChemRpt1")).join(u'\n');
}

QString TLabPrint::MicroFooter()
{
    return TLabReportRules::ReportCommentCode(field("Comments"), true);
}

void TLabPrint::ReceiptPrint()
{
    if (PrintReceipt) PrintReceipt();
}

bool TLabPrint::PrintControl(TReportTemplate &report, const QString &customer, const QString &addrControl,
                             TLabReportRules::Kind kind, int invoiceNo)
{
    // sent_ counts only this call's printed copies; Micro1Print reads it to see whether any
    // invoice copy went out.
    sent_ = 0;
    QString a = addrControl;
    // An empty address control is looked up for the customer through AddressControlCheck, which
    // fills AddrControl.
    if (a.isEmpty()) {
        cust_.AddressControlCheck(customer);
        a = AddrControl;
    }
    TPrintCtrlPort *printCtrl = printCtrlPort();
    TPrintControl *counts = PrintRules ? PrintRules() : nullptr;
    // Without a print port or print rules nothing is sent and nothing is recorded as failed.
    if (!printCtrl || !counts) return true;
    const QList<TLabReportRules::Delivery> deliveries =
        TLabReportRules::Deliveries(a, kind, rules().AddressesOf(customer));
    const QString what = kind == Kind::Invoice ? QStringLiteral("Invoice %1").arg(invoiceNo) : report.ReportTitle();
    if (deliveries.isEmpty()) {
        // The address types the string names (up to a blank) that the customer lacks.
        const QString swapped = TLabReportRules::SwapReportPositions(a);
        QStringList named;
        // A report looks at positions 1 and 2 of the swapped string, an invoice or other kind at 3
        // and 4, stopping at the first blank and naming each type once. For example, "AB C" as a
        // report names "A or B"; as an invoice, position 3 is blank, so no failure is recorded.
        for (int position = kind == Kind::Report ? 1 : 3, last = position + 1; position <= last; ++position) {
            const QString t = swapped.mid(position - 1, 1);
            if (t.trimmed().isEmpty()) break;
            if (!named.contains(t)) named << t;
        }
        if (!named.isEmpty())
            failures_ << QStringLiteral("%1: no copy printed: customer %2 has no address of type %3")
                             .arg(what, customer, named.join(QStringLiteral(" or ")));
    }
    for (const TLabReportRules::Delivery &d : deliveries) {
        int result = TPrintCtrlPort::NotPrinted;
        // The counters are reset for each copy, so LastPrinted and LastOutputs describe only this
        // delivery.
        counts->LastPrinted = 0;
        counts->LastOutputs = {};
        if (kind == Kind::Invoice) {
            // With no invoice template, the remaining deliveries are skipped and the call still
            // returns true.
            if (!QR_Invoice3) break;
            data::QueryDataset &inv = *acct_.Query_Invoice;
            // The invoice query is reopened on the single invoice, with both ends of the range set
            // to its number.
            inv.close();
            inv.setSql(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :StartInv AND :EndInv "
                                      "ORDER BY Invoice_No"));
            inv.setParam(QStringLiteral("StartInv"), invoiceNo);
            inv.setParam(QStringLiteral("EndInv"), invoiceNo);
            inv.open();
            QR_Invoice3->AddressType = d.atype;
            // The guard clears the address type after each copy, even when printing throws.
            auto restore = qScopeGuard([] { QR_Invoice3->AddressType.clear(); });
            result = printCtrl->PrnRptUser(*QR_Invoice3, QStringLiteral("Invoice"), QString(), true);
        } else {
            // The addressee: the customer's address of this type.
            cust_.Sync_Address(customer);
            cust_.Query_Address->locate(QStringLiteral("Atype"), d.atype);
            result = d.email.isEmpty()
                         ? printCtrl->PrnRptUser(report, QString(), QString(), true)
                         : printCtrl->PrnRptEmail(report, QString(), QString(), d.email, QString());
        }
        const QString where = d.email.isEmpty() ? QStringLiteral("address %1").arg(d.atype)
                                                : QStringLiteral("address %1 (%2)").arg(d.atype, d.email);
        // The count is added before the result is checked, so a cancelled or failed copy that
        // still printed pages counts as sent.
        sent_ += counts->LastPrinted;
        // A cancel ends the remaining deliveries and returns false, which Micro1Print takes as "do
        // not print the micro report".
        if (result == TPrintCtrlPort::Cancelled) {
            failures_ << QStringLiteral("%1 to %2: cancelled").arg(what, where);
            return false;
        } else if (result != TPrintCtrlPort::Printed && result != TPrintCtrlPort::Silent) {
            // Each kind of copy as it went: paper may have printed while the e-mail failed.
            const TPrintControl::Outputs &o = counts->LastOutputs;
            QStringList went;
            if (o.printed > 0) went << (o.printFailed > 0 ? QStringLiteral("printed on %1 of %2 printers")
                                                                .arg(o.printed)
                                                                .arg(o.printed + o.printFailed)
                                                          : QStringLiteral("printed"));
            else if (o.printFailed > 0) went << QStringLiteral("not printed");
            if (o.mailed > 0) went << QStringLiteral("e-mailed");
            if (o.mailFailed > 0) went << QStringLiteral("e-mail not sent");
            // When nothing at all was counted, the copy is reported as not printed.
            if (went.isEmpty()) went << QStringLiteral("not printed");
            failures_ << QStringLiteral("%1 to %2: %3").arg(what, where, went.join(QStringLiteral(", ")));
        }
    }
    return true;
}

void TLabPrint::Chem1Print()
{
    // Chem1 prints only while the lab's data source is enabled.
    if (!lab_.DataSource_Lab->enabled() || !QR_Chem1) return;
    QDate last;
    // VerifyLabData supplies the last analysis date used to set the analysis date; a false result
    // prints nothing.
    if (!results_.VerifyLabData(last)) return;
    results_.DoAnalysisDate(last);
    const QString customer = field("Customer_code");
    cust_.Sync_Customer(customer);
    TLabReportRules::CommentMarkers m;
    if (!ReadComment(m)) return;
    // ReadComment and PrintControl move the address dataset, so the guard puts it back on the
    // lab's own customer on every exit.
    auto restoreAddresses = qScopeGuard([&] { cust_.Sync_Address(customer); });
    // All five limit and PWSID items start hidden; they are shown only when the options hook
    // exists and returns true, and then only as chosen.
    for (report::Text *item : {QR_Chem1->QRLabel_Limit, QR_Chem1->QRLabel_Limit2, QR_Chem1->QRDBText_Limit,
                               QR_Chem1->QRLabel_PWSID, QR_Chem1->QRDBText_PWSID})
        item->visible = false;
    if (bool max = false, pwsid = false; AskChem1Options && AskChem1Options(max, pwsid)) {
        QR_Chem1->QRLabel_Limit->visible = QR_Chem1->QRLabel_Limit2->visible = QR_Chem1->QRDBText_Limit->visible = max;
        QR_Chem1->QRLabel_PWSID->visible = QR_Chem1->QRDBText_PWSID->visible = pwsid;
    }
    PrintControl(*QR_Chem1, redirect_ ? redirectCode_ : customer, QString(), Kind::Report);
}

void TLabPrint::ChemHdPrint()
{
    if (!QR_ChemHD3) return;
    QDate last;
    if (!results_.VerifyLabData(last)) return;
    results_.DoAnalysisDate(last);
    // This report does not read the comment, so there is no redirect or attention line here and
    // the copies go to the lab's own customer.
    QR_ChemHD3->QRLbBaseC->text = TLabReportRules::ReportCommentCode(field("Comments"), false);
    const QString customer = field("Customer_code");
    cust_.Sync_Customer(customer);
    cust_.Sync_SourceID(customer, field("SourceID"));
    QR_ChemHD3->qrFooter2->text = appl_.ApplGetListByDescription(QStringLiteral("Footer Chem HD")).join(u'\n');
    PrintControl(*QR_ChemHD3, customer, QString(), Kind::Report);
}

void TLabPrint::ChemHdPrint2()
{
    if (!QR_ChemOSHD) return;
    const QString labNo = field("LabNo"), customer = field("Customer_code");
    // The neighbour range runs five steps below and above this lab number, using the prefix length
    // and the lab-number length (3 when LabNumbering is not made).
    const int prefix = int(LabPrefixPattern.size());
    const int length = LabNumbering ? LabNumbering->LabNumberLength : 3;
    const QString low = TLabReportRules::LabNoStep(labNo, u'-', 5, prefix, length);
    const QString high = TLabReportRules::LabNoStep(labNo, u'+', 5, prefix, length);
    const QStringList labs = rules().NeighbourLabs(customer, labNo, low, high);
    // Leftovers of an earlier print of this lab first, whatever happens next.
    rules().CombineChemTempClear(labNo);
    // On every later exit, including an empty pick or a failed check, the combined rows are
    // cleared again and the chemistry results are re-read.
    auto clear = qScopeGuard([&] {
        rules().CombineChemTempClear(labNo);
        lab_.Query_LabChem->refresh();
    });
    // When neighbours exist, one must be picked; no pick, or no PickLab hook, prints nothing. The
    // chosen lab's results are combined with this lab's before printing.
    if (!labs.isEmpty()) {
        const QString chosen = PickLab ? PickLab(labs) : QString();
        if (chosen.isEmpty()) return;
        rules().CombineChemTemp(chosen, labNo);
        lab_.Query_LabChem->refresh();
    }
    QDate last;
    if (!results_.VerifyLabData(last)) return;
    results_.DoAnalysisDate(last);
    QR_ChemOSHD->QRLbBaseC->text = TLabReportRules::ReportCommentCode(field("Comments"), false);
    cust_.Sync_Customer(customer);
    PrintControl(*QR_ChemOSHD, customer, QString(), Kind::Report);
}

void TLabPrint::Micro1Print()
{
    ktuODS(QStringLiteral("Micro1 Print"));
    data::Dataset &lab = *lab_.Query_Lab;
    const QString labNo = field("LabNo"), customer = field("Customer_code");
    // An invoice is offered only when a balance is due, the billing is not EOM, the lab has no
    // invoice yet and the user answers Yes.
    const bool eom = field("Billing_type") == QLatin1String("EOM");
    int invoiceNo = lab.fieldByName(QStringLiteral("Invoice_no")).asInteger();
    bool madeNow = false;
    if (lab.fieldByName(QStringLiteral("Balance")).asMoney() > data::Money() && !eom && invoiceNo < 1
        && ui::seam().message(QStringLiteral("Print Invoice"), ui::Seam::Icon::Warning,
                              int(ui::Seam::Button::Yes) | int(ui::Seam::Button::No))
               == ui::Seam::Button::Yes) {
        switch (rules().InvoiceAtPrint(labNo, invoiceNo)) {
        case TLabReportRules::InvoiceResult::Made:
            madeNow = true;
            break;
        case TLabReportRules::InvoiceResult::AlreadyInvoiced:
            // invoiceNo here is the number as it stands after InvoiceAtPrint returns.
            ui::seam().message(QStringLiteral("Lab %1 was invoiced meanwhile on invoice %2.").arg(labNo).arg(invoiceNo));
            break;
        case TLabReportRules::InvoiceResult::NoNumber:
            return;  // the counter said why; nothing written, nothing printed
        }
        // The lab is re-read so that it shows the invoice state.
        lab.refresh();
    }
    if (!eom && invoiceNo > 0) {
        const bool go = PrintControl(*QR_Invoice3, customer, QString(), Kind::Invoice, invoiceNo);
        // An invoice made just now of which no copy went out is withdrawn, and the lab is re-read
        // so it no longer shows that invoice.
        if (madeNow && sent_ == 0) {
            if (rules().WithdrawInvoice(labNo, invoiceNo))
                ui::seam().message(QStringLiteral("No copy of invoice %1 went out: the invoice was withdrawn and lab %2 "
                                                  "is not invoiced.")
                                       .arg(invoiceNo)
                                       .arg(labNo));
            lab.refresh();
        }
        // A cancelled invoice print also skips the micro report; other failures still let it
        // print.
        if (!go) return;
    }
    Micro1FullPrint();
}

void TLabPrint::Micro1FullPrint()
{
    if (!qrxMicro1Full) return;
    const QString labNo = field("LabNo"), customer = field("Customer_code");
    if (ShowLab) ShowLab(labNo);
    qrxMicro1Full->qrlSiteAddress->text = TCustomerRules(*lab_.Query_Lab->db()).SiteAddress(customer, 2);
    PrintControl(*qrxMicro1Full, customer, QString(), Kind::Report);
    // After printing, the address and source datasets go back to the lab's customer, since
    // PrintControl left Query_Address on the last delivery's type.
    cust_.Sync_Address(customer);
    cust_.Sync_SourceID(customer, field("SourceID"));
}

void TLabPrint::Micro2FullPrint()
{
    if (!QR_MicroRpt2) return;
    const QString labNo = field("LabNo"), customer = field("Customer_code");
    if (ShowLab) ShowLab(labNo);
    const data::Dataset &h2o = *lab_.Query_LabsH2o;
    // Each read yields an empty string while LabsH2o is closed or empty.
    const auto h2oText = [&](const char *name) {
        return h2o.active() && !h2o.isEmpty() ? h2o.fieldByName(QLatin1String(name)).asString() : QString();
    };
    QString method = TdmXAppl::GetListItem(appl_.ApplVarGetList(QStringLiteral("MethodCode")), h2oText("Method"));
    // The method name is cut before its first "(", keeping any blank before it; "Method A (x)"
    // becomes "Method A ".
    if (const qsizetype paren = method.indexOf(u'('); paren >= 0) method = method.left(paren);
    QR_MicroRpt2->QRLabelMethod1->text = method;
    // For test type M, the test comes from the LabsH2o row.
    const QString test = field("TestType") == QLatin1String("M") ? h2oText("Test") : field("TestType");
    // The coliform band is hidden only for exactly NO3, while the nitrate band shows whenever NO3
    // appears: "NO3" shows only nitrate, "TC+NO3" shows both, and "TC" shows only coliform.
    QR_MicroRpt2->Band2Coliform->visible = test != QLatin1String("NO3");
    QR_MicroRpt2->Band3SubDetailNitrate->visible = test.contains(QLatin1String("NO3"));
    PrintControl(*QR_MicroRpt2, customer, QString(), Kind::Report);
    cust_.Sync_Address(customer);
    cust_.Sync_SourceID(customer, field("SourceID"));
}
