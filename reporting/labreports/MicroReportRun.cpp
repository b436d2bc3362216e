/*
 * Runs the microbiology print over every lab row of Query_BuildInv. For each lab it syncs the
 * customer's addresses and address-control string, orders the report and invoice steps by
 * position, and sends each one through print control, recording cancelled or failed results in
 * failures_. Lab loading, invoice preparation and the address cursor Query_AddressR all work on
 * shared datasets, so each step locates the lab row again and pins the invoice template to the
 * address type chosen before PrepInvoice reopens the addresses. A cancelled print sets cancelled_,
 * which stops both loops. Every 20 labs, and at the end, the memo plus ESC "E" goes as a raw job
 * to PrinterName, which FormShow must have loaded.
 */
#include "reporting/labreports/MicroReportRun.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Db.h"
#include "platform/print/Print.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "samples/customers/CustomerRules.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabReportRules.h"
#include "samples/customers/dmCust.h"

#include <QScopeGuard>
#include <QTemporaryFile>

namespace {
// Returns an empty string for a closed or empty dataset instead of reading a field, so callers get
// "" when no lab or address row is present.
QString text(const data::Dataset &ds, const char *name)
{
    return ds.active() && !ds.isEmpty() ? ds.fieldByName(QLatin1String(name)).asString() : QString();
}
}  // namespace

TMicroReportRun::TMicroReportRun(TDMAcctAr &acct, TdmCust &cust, TDataModule_Lab1 &lab, TdmXAppl &appl)
    : acct_(acct), cust_(cust), lab_(lab), appl_(appl)
{
}

void TMicroReportRun::FormShow()
{
    datepattern = appl_.ApplVar(QStringLiteral("datepattern"));
    PrinterName = appl_.ApplVar(QStringLiteral("microprinter"));
    MicroPrinterString = appl_.ApplVar(QStringLiteral("MicroPrinterString"));
    MicroReportPrintFirst = appl_.ApplVar(QStringLiteral("MicroReportPrintFirst"));
}

void TMicroReportRun::FormClose()
{
    for (data::Dataset *ds : {static_cast<data::Dataset *>(acct_.Query_LabLines),
                              static_cast<data::Dataset *>(acct_.Query_CustomerR),
                              static_cast<data::Dataset *>(acct_.Query_H2o),
                              static_cast<data::Dataset *>(acct_.Query_AddressR)})
        ds->close();
    acct_.PrepCustomerR();
}

void TMicroReportRun::setMemo(const QString &text)
{
    memo_ = text;
    if (OnMemo) OnMemo(memo_);
}

void TMicroReportRun::ClearMemo()
{
    setMemo({});
}

bool TMicroReportRun::show() const
{
    // pagecnt is 1 for labs 1, 21, 41 and so on, because it is reset to 0 after every 20th lab;
    // only those labs show print control unless the lab window is showing.
    return (LabWindowShowing && LabWindowShowing()) || pagecnt == 1;
}

bool TMicroReportRun::SyncMultiAddress(const QString &addrControl, int xoffset)
{
    // xoffset is 1-based, so position 3 reads addrControl[2]. A position past the end gives an
    // empty string, which trims to empty and returns false.
    const QString c = addrControl.mid(xoffset - 1, 1);
    data::QueryDataset &addr = *acct_.Query_AddressR;
    ktuCheckActive(addr);
    if (c.trimmed().isEmpty()) return false;
    // When the cursor already stands on that address type, no locate is needed.
    if (text(addr, "Atype") == c) return true;
    return addr.locate(QStringLiteral("Atype"), c);
}

QList<TMicroReportRun::Step> TMicroReportRun::Order(QString &a, const QString &printFirst)
{
    // The string is padded to 4 characters so positions 1 to 4 can be indexed. It is changed in
    // the caller's variable: for "1AA2" the two middle characters match, so the first two swap,
    // giving "A1A2".
    a = a.leftJustified(4, u' ');
    // Only the exact value "Y" puts reports first: report 1, invoice 3, report 2, invoice 4.
    if (printFirst == QLatin1String("Y")) return {{1, false}, {3, true}, {2, false}, {4, true}};
    if (a.at(1) == a.at(2)) std::swap(a[0], a[1]);
    return {{3, true}, {1, false}, {4, true}, {2, false}};
}

void TMicroReportRun::loadLab(const QString &labNo, const QString &customer)
{
    // Reopens Query_Lab for this lab number, then syncs the customer and its source ID from that
    // reopened row, so the template reads this lab and not wherever the datasets stood.
    data::QueryDataset &labRow = *lab_.Query_Lab;
    labRow.close();
    labRow.setParam(TDataModule_Lab1::ParamLab, labNo);
    labRow.open();
    ktuCheckActive(*lab_.Query_LabChem, true);
    ktuCheckActive(*lab_.Query_LabsH2o, true);
    cust_.Sync_Customer(customer);
    cust_.Sync_SourceID(customer, text(labRow, "SourceID"));
}

int TMicroReportRun::PrintMicro()
{
    TPrintCtrlPort *pc = printCtrlPort();
    if (!qrxMicro1Full || !pc) return TPrintCtrlPort::NotPrinted;
    data::Dataset &labs = *acct_.Query_BuildInv;
    const QString labNo = text(labs, "LabNo"), customer = text(labs, "Customer_code");
    loadLab(labNo, customer);
    // This is reached after loadLab has already moved the lab and customer datasets.
    if (!cust_.connection())
        throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The customer data module has no connection"));
    qrxMicro1Full->qrlSiteAddress->text = TCustomerRules(*cust_.connection()).SiteAddress(customer, 2);
    qrxMicro1Full->qrMemoFooter1->text = appl_.ApplGetListByDescription(QStringLiteral("Micro1 Full - Footer 1")).join(u'\n');
    qrxMicro1Full->qrMemoFooter2->text = appl_.ApplGetListByDescription(QStringLiteral("Micro1 Full - Footer 2")).join(u'\n');
    TLabReportTemplate::AddressRowsFor bind(*qrxMicro1Full, *acct_.Query_AddressR);

    // Mailed once per lab, to the site address of the lab's own customer.
    if (mailedLab_ != labNo) {
        mailedLab_ = labNo;
        TLabReportRules rules(*acct_.connection(), appl_);
        for (const TLabReportRules::Address &a : rules.AddressesOf(customer))
            if (a.atype == QLatin1String("1") && a.emailActive && !a.email.trimmed().isEmpty()) {
                const int r = pc->PrnRptEmail(*qrxMicro1Full, QString(), QString(), a.email.trimmed(), QString());
                note(r, QStringLiteral("Lab %1 by e-mail to %2").arg(labNo, a.email.trimmed()));
                if (cancelled_) return r;
            }
    }
    const QString type = text(*acct_.Query_AddressR, "Atype");
    // print control keeps its last shown rows under this report name and reuses them for the
    // silent prints.
    const int r = pc->PrnRptUser(*qrxMicro1Full, QStringLiteral("Mirco1Full"), QString(), show());
    note(r, QStringLiteral("Lab %1 to address %2").arg(labNo, type));
    return r;
}

int TMicroReportRun::PrintMicroInvoice()
{
    const data::Dataset &labs = *acct_.Query_BuildInv;
    // A closed or empty dataset gives 0, so the lab has no invoice and NotPrinted is returned
    // without a note.
    const int invoice = labs.active() && !labs.isEmpty() ? labs.fieldByName(QStringLiteral("Invoice_no")).asInteger() : 0;
    if (invoice < 1) return TPrintCtrlPort::NotPrinted;
    const QString type = text(*acct_.Query_AddressR, "Atype");
    const int r = PrintMicroInvoiceFull(invoice);
    note(r, QStringLiteral("Invoice %1 to address %2").arg(invoice).arg(type));
    return r;
}

void TMicroReportRun::PrepInvoice(TDMAcctAr &acct, int startinv, int endinv)
{
    data::QueryDataset &inv = *acct.Query_Invoice;
    inv.close();
    inv.setSql(QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :StartInv AND :EndInv ORDER BY Invoice_No"));
    inv.setParam(QStringLiteral("StartInv"), startinv);
    inv.setParam(QStringLiteral("EndInv"), endinv);
    inv.open();
    acct.Query_LabLines->close();
    acct.Query_AddressR->close();
    if (inv.isEmpty()) return;
    acct.Query_LabLines->setParam(TDMAcctAr::ParamInvoiceNo, inv.fieldByName(QStringLiteral("Invoice_No")).value());
    acct.Query_LabLines->open();
    acct.AddressControlSync(inv.fieldByName(QStringLiteral("Customer_code")).asString());
    ktuCheckActive(*acct.Query_AddressR);
}

int TMicroReportRun::PrintMicroInvoiceFull(int startinv)
{
    TPrintCtrlPort *pc = printCtrlPort();
    if (!QR_Invoice3 || !pc) return TPrintCtrlPort::NotPrinted;
    // The address the run chose; the invoice template must not pick another.
    const QString type = text(*acct_.Query_AddressR, "Atype");
    // PrepInvoice reopens Query_AddressR through AddressControlSync, so the chosen type has to be
    // read before this call.
    PrepInvoice(acct_, startinv, startinv);
    QR_Invoice3->AddressType = type;
    // The guard clears the type on every exit, including an exception, so later uses of
    // QR_Invoice3 are not left pinned to this address.
    auto restore = qScopeGuard([] { QR_Invoice3->AddressType.clear(); });
    return pc->PrnRptUser(*QR_Invoice3, QStringLiteral("Invoice"), QString(), show());
}

void TMicroReportRun::note(int result, const QString &what)
{
    // Printed and Silent both count as sent. Cancelled also sets cancelled_, which ends the step
    // loop and the lab loop.
    if (result == TPrintCtrlPort::Cancelled) {
        cancelled_ = true;
        failures_ << what + QStringLiteral(": cancelled");
    } else if (result != TPrintCtrlPort::Printed && result != TPrintCtrlPort::Silent) {
        failures_ << what + QStringLiteral(": not printed");
    }
}

QString TMicroReportRun::PrintMicroReport()
{
    // Resets all per-run state so a second run on the same object starts with no failures, no
    // cancel and no lab marked as mailed.
    failures_.clear();
    cancelled_ = false;
    flushFailureShown_ = false;
    mailedLab_.clear();
    pagecnt = 0;
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    if (OnRunning) OnRunning(true);
    // The guard makes sure OnRunning(false) reaches the window even when a print throws.
    auto enable = qScopeGuard([this] {
        if (OnRunning) OnRunning(false);
    });
    if (labs.active()) {
        labs.first();
        while (!labs.eof() && !cancelled_) {
            ++pagecnt;
            const QString customer = text(labs, "Customer_code");
            const QString labNo = text(labs, "LabNo");
            // The lab's customer and addresses, and its address-control string.
            acct_.AddressControlSync(customer);
            QString a = acct_.AddrControlR();
            // An invoice is due only when billing is not "EOM" and Date_Paid is empty. For
            // example, a "EOM" lab never prints an invoice step.
            const bool invoiceDue = text(labs, "Billing_type") != QLatin1String("EOM") && text(labs, "Date_Paid").isEmpty();
            for (const Step &step : Order(a, MicroReportPrintFirst)) {
                if (cancelled_) break;
                if (step.invoice && !invoiceDue) continue;
                // A blank or control character at this position means no address is named there.
                if (a.at(step.position - 1) <= u' ') continue;
                if (!SyncMultiAddress(a, step.position)) continue;  // the customer has no such address
                // Each print loads the lab of the run again: the invoice's preparation moves the datasets.
                labs.locate(QStringLiteral("LabNo"), labNo);
                if (step.invoice) PrintMicroInvoice();
                else PrintMicro();
            }
            // The prints moved Query_BuildInv, so the lab is located again before next() advances
            // from it.
            labs.locate(QStringLiteral("LabNo"), labNo);
            labs.next();
            // After the 20th lab the memo is flushed and the count restarts, so the next lab shows
            // print control again.
            if (pagecnt == 20) {
                FlushMemo();
                pagecnt = 0;
            }
        }
    }
    // The final flush runs even after a cancel, and the memo is cleared only afterwards.
    FlushMemo();
    ClearMemo();
    if (failures_.isEmpty()) return {};
    const QString summary = QStringLiteral("Not every microbiology report or invoice went out:\n") + failures_.join(u'\n');
    ui::seam().message(summary, ui::Seam::Icon::Warning);
    return summary;
}

void TMicroReportRun::FlushMemo()
{
    QString all = memo_;
    all += QChar(27);
    all += u'E';
    setMemo(all);
    if (PrinterName.isEmpty()) return;
    QTemporaryFile file;
    print::JobResult job;
    if (!file.open()) {
        job.error = file.errorString();
    } else {
        // Characters outside Latin-1 are replaced by toLatin1, so the raw job carries only single
        // bytes.
        file.write(all.toLatin1());
        file.flush();
        print::JobOptions options;
        options.printer = PrinterName;
        options.raw = true;
        options.title = QStringLiteral("Form_MicroReport");
        job = print::printFile(file.fileName(), options);
    }
    if (job) return;
    // A failure to write the error log is ignored so that it cannot stop the run.
    try {
        appl_.WriteErrLog(QStringLiteral("MICRO001"), QStringLiteral("Micro printer <%1>: %2").arg(PrinterName, job.error));
    } catch (const std::exception &) {
    }
    // The warning is shown only once per run, even when several flushes fail.
    if (!flushFailureShown_) {
        flushFailureShown_ = true;
        ui::seam().message(QStringLiteral("The printer reset could not be sent to \"%1\": %2").arg(PrinterName, job.error),
                           ui::Seam::Icon::Warning);
    }
}
