#include "reporting/billing/MicroBilling.h"

#include "core/dmXAppl.h"
#include "platform/data/DataSource.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Db.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "reporting/billing/EOMBilling.h"
#include "samples/customers/DMAcctAr.h"

#include <QHash>
#include <QScopeGuard>

const QString TMicroBilling::NoDatesText = QStringLiteral("Report Not Executed - Please enter dates.");
const QString TMicroBilling::NoComLabsText = QStringLiteral("Sorry -- There are no COM Labs ready for billing (ART003)");
const QString TMicroBilling::NoEomLabsText = QStringLiteral("Sorry -- There are no EOM Labs ready for billing (ART004)");
const QString TMicroBilling::CompleteText = QStringLiteral("Report Complete");
const QString TMicroBilling::PrintBoxText = QStringLiteral("MicorPrint");

namespace {

const QString Com = QStringLiteral("COM");
const QString Eom = QStringLiteral("EOM");

constexpr auto reselect = &TBillingSelections::OpenWith;

bool empty(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty();
}

// A money column as read by a bare statement; empty reads as 0.00.
data::Money money(const QVariant &v)
{
    return empty(v) ? data::Money() : data::Money::fromRaw(v.toLongLong());
}

// A lab of the selection as the pass finds it under its lock.
struct OpenLab {
    QString customer;
    data::Money balance;
    data::Money paid;
    bool unpaid = true;
};

}  // namespace

TMicroBilling::TMicroBilling(TEOMBilling &billing, TDMAcctAr &accounts)
    : billing_(billing), acct_(accounts)
{
    TakeInvoiceNumber = [] { return dmXAppl ? dmXAppl->NextKey(QStringLiteral("InvoiceNo")) : 0; };
    TakeBatchNumber = [](const QString &start) {
        return dmXAppl ? dmXAppl->NextKeyWithDefault(QStringLiteral("PrintBatch"), start) : 0;
    };
}

QString TMicroBilling::ReportByTooLongText(int width)
{
    return QStringLiteral("Report Not Executed - Report By holds at most %1 characters.").arg(width);
}

QString TMicroBilling::NoNumberText(const QString &counter)
{
    return QStringLiteral("No number could be taken from the counter %1. The microbiology run was stopped; nothing of "
                          "this pass was written.")
        .arg(counter);
}

QString TMicroBilling::BusyText()
{
    return QStringLiteral("Another desk is running a billing run now. The microbiology run was stopped; nothing of this "
                          "pass was written. Try again when the other run has finished.");
}

QString TMicroBilling::FailedText(const QString &half, const QString &reason)
{
    return QStringLiteral("The %1 pass of the microbiology run failed and was undone; the run was stopped.\n%2")
        .arg(half, reason);
}

QString TMicroBilling::SkippedText(int count)
{
    return QStringLiteral("Skipped, reported or invoiced meanwhile (%1)").arg(count);
}

void TMicroBilling::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

void TMicroBilling::progress(int position) const
{
    if (OnProgress) OnProgress(position);
}

TMicroBilling::Pass TMicroBilling::stop(const QString &text) const
{
    memo(text);
    ui::seam().message(text, ui::Seam::Icon::Warning);
    return Pass::Stopped;
}

bool TMicroBilling::MicroRpt(const QString &reportName, const TReportCriteria &c)
{
    stamped_ = skipped_ = 0;
    invoices_.clear();
    if (!c.CutOffDate.isValid() || !c.ReportDate.isValid()) {
        memo(NoDatesText);
        return false;
    }
    data::Db *db = acct_.connection();
    if (!db) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Billing: no database connection"));
    // The criterion takes more than the lab's column holds: refused before anything is taken.
    const data::ColumnInfo *reportedBy = db->table(QStringLiteral("Labs")).column(QStringLiteral("Reported_by"));
    if (reportedBy && reportedBy->width > 0 && c.ReportBy.size() > reportedBy->width) {
        stop(ReportByTooLongText(reportedBy->width));
        return false;
    }

    const auto take = [this](const char *start) {
        return TakeBatchNumber ? TakeBatchNumber(QString::fromLatin1(start)) : 0;
    };
    if (MicroCOM(reportName, take("1500"), c) == Pass::Stopped) return false;
    if (MicroEOM(reportName, take("1"), c) == Pass::Stopped) return false;
    memo(CompleteText);
    return true;
}

TMicroBilling::Pass TMicroBilling::MicroCOM(const QString &reportName, int batch, const TReportCriteria &c)
{
    // A batch 0 would re-select labs of no batch: the run stops instead.
    if (batch <= 0) return stop(NoNumberText(QStringLiteral("PrintBatch")));
    SQLEomCom = Com;
    TBillingSelections::OpenMicroSelection(acct_, c);
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    if (!labs.active() || labs.isEmpty()) {
        ui::seam().message(NoComLabsText);
        return Pass::Done;
    }
    memo(QStringLiteral("Counting Labs (%1)").arg(labs.recordCount()));
    memo(QStringLiteral("Invoice Number Range"));
    const int datePaid = labs.fieldByName(QStringLiteral("Date_Paid")).index();
    int unpaid = 0;
    for (int r = 0; r < labs.recordCount(); ++r)
        if (empty(labs.valueAt(r, datePaid))) ++unpaid;
    memo(QStringLiteral("Assigning Invoices"));
    memo(QStringLiteral("Creating Invoice Records (%1)").arg(unpaid));
    memo(QStringLiteral("Building COM Micro Report and Invoices "));
    memo(QStringLiteral("Creating Invoice Records"));

    data::DataSource &source = *acct_.DataSource_BuildInv;
    source.setEnabled(false);
    auto enable = qScopeGuard([&source] { source.setEnabled(true); });
    // The numbers are taken before anything is written: they stay spent.
    QList<int> numbers;
    for (int i = 0; i < unpaid; ++i) {
        const int n = TakeInvoiceNumber ? TakeInvoiceNumber() : 0;
        if (n <= 0) return stop(NoNumberText(QStringLiteral("InvoiceNo")));
        numbers << n;
    }
    if (stampPass(Com, batch, c, numbers) == Pass::Stopped) return Pass::Stopped;
    selectBatch(batch);
    MicroPrint(reportName);
    return Pass::Done;
}

TMicroBilling::Pass TMicroBilling::MicroEOM(const QString &reportName, int batch, const TReportCriteria &c)
{
    if (batch <= 0) return stop(NoNumberText(QStringLiteral("PrintBatch")));
    data::DataSource &source = *acct_.DataSource_BuildInv;
    source.setEnabled(true);
    memo(QStringLiteral("Pulling EOM Micro Reports"));
    SQLEomCom = Eom;
    TBillingSelections::OpenMicroSelection(acct_, c);
    source.setEnabled(false);
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    if (!labs.active() || labs.isEmpty()) {
        ui::seam().message(NoEomLabsText);
        return Pass::Done;
    }
    auto enable = qScopeGuard([&source] { source.setEnabled(true); });
    memo(QStringLiteral("Assigning Date Reported (%1)").arg(labs.recordCount()));
    if (stampPass(Eom, batch, c, {}) == Pass::Stopped) return Pass::Stopped;
    selectBatch(batch);
    MicroPrint(reportName);
    return Pass::Done;
}

TMicroBilling::Pass TMicroBilling::stampPass(const QString &half, int batch, const TReportCriteria &c,
                                             const QList<int> &numbers)
{
    data::Db &db = *acct_.connection();
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    data::QueryDataset &inv = *acct_.Query_Invoice;
    const QDateTime reported(c.ReportDate, QTime(0, 0));
    int stamped = 0, skipped = 0, next = 0;
    QList<int> made;
    bool ourTurn = false;
    try {
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        TEOMBilling::LockBillingRun(db);
        ourTurn = true;

        // The selection's labs that are still unreported and not invoiced,
        // read again under the pass's lock (PostgreSQL: the rows locked; SQLite:
        // the one writer): the amounts and the payment date as they are now.
        QHash<QString, OpenLab> open;
        {
            data::Params p;
            QString sql = TBillingSelections::MicroSelection(
                c, QStringLiteral("LabNo, Customer_code, Balance, Paid, Date_Paid"), p);
            if (db.isPostgres()) sql += QStringLiteral(" FOR UPDATE");
            QSqlQuery q = db.exec(sql, p);
            while (q.next())
                open.insert(q.value(0).toString(),
                            OpenLab{q.value(1).toString(), money(q.value(2)), money(q.value(3)), empty(q.value(4))});
        }
        if (!numbers.isEmpty())
            reselect(inv,
                     QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :FirstInv AND :LastInv "
                                    "ORDER BY Invoice_No"),
                     {{QStringLiteral("FirstInv"), numbers.front()}, {QStringLiteral("LastInv"), numbers.back()}});

        data::DisabledControls quiet(labs);
        const int labNo = labs.fieldByName(QStringLiteral("LabNo")).index();
        int position = 0;
        for (labs.first(); !labs.eof(); labs.next()) {
            if (position > 95) position = 0;
            progress(++position);
            const auto found = open.constFind(labs.field(labNo).asString());
            if (found == open.cend()) {
                ++skipped;  // reported or invoiced meanwhile
                continue;
            }
            const OpenLab &lab = *found;
            const bool invoice = half == Com && lab.unpaid;
            if (invoice && next >= numbers.size()) {
                ++skipped;  // its payment was taken back meanwhile: the next run invoices it
                continue;
            }
            const int number = invoice ? numbers[next] : 0;
            try {
                billing_.AssignInvoiceNumber(number, c.ReportBy, batch, 0, reported);
            } catch (const data::DbError &e) {
                if (e.kind() != data::ErrorKind::Changed) throw;
                ++skipped;
                continue;
            }
            ++stamped;
            if (!invoice) continue;
            ++next;
            inv.append();
            inv.fieldByName(QStringLiteral("Customer_code")).setValue(lab.customer);
            inv.fieldByName(QStringLiteral("Invoice_No")).setValue(number);
            inv.fieldByName(QStringLiteral("Date_Run")).setValue(c.ReportDate);
            inv.fieldByName(QStringLiteral("Total")).setValue(QVariant::fromValue(lab.balance));
            inv.fieldByName(QStringLiteral("Paid")).setValue(QVariant::fromValue(lab.paid));
            inv.fieldByName(QStringLiteral("Balance")).setValue(QVariant::fromValue(lab.balance));
            inv.fieldByName(QStringLiteral("Date_Paid")).setValue(QVariant());
            inv.fieldByName(QStringLiteral("Check_No")).setValue(QVariant());
            inv.fieldByName(QStringLiteral("Type")).setValue(QStringLiteral("M1"));
            inv.post();
            made << number;
        }
        progress(0);
        tx.commit();
    } catch (const data::DbError &e) {
        progress(0);
        // The rows on screen show what the database holds again.
        try {
            if (labs.inWriteState()) labs.cancel();
            if (inv.inWriteState()) inv.cancel();
            if (labs.active()) labs.refresh();
        } catch (const data::DbError &) {
            labs.close();
        }
        inv.close();
        if (e.kind() == data::ErrorKind::Locked && !ourTurn) return stop(BusyText());
        return stop(FailedText(half, e.message()));
    }
    stamped_ += stamped;
    skipped_ += skipped;
    invoices_ += made;
    if (skipped > 0) memo(SkippedText(skipped));
    return Pass::Done;
}

void TMicroBilling::selectBatch(int batch)
{
    reselect(*acct_.Query_BuildInv, QStringLiteral("SELECT * FROM Labs WHERE Batch = :batch ORDER BY LabNo"),
             {{QStringLiteral("batch"), batch}});
}

void TMicroBilling::MicroPrint(const QString &reportName)
{
    Q_UNUSED(reportName);
    memo(QStringLiteral("Printing ") + SQLEomCom + QStringLiteral(" Micro Reports and Invoices"));
    ui::seam().message(PrintBoxText);
}
