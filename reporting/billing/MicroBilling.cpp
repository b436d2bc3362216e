/*
 * Runs the microbiology billing in two passes, COM then EOM, each with its own print batch.
 * MicroRpt checks the dates and the width of Report By, then takes each pass's batch just before
 * that pass runs. Each pass opens its selection into Query_BuildInv and disables the data source.
 * stampPass then holds the billing-run turn, recounts the open labs in the database, takes invoice
 * numbers for the unpaid COM labs, and stamps, numbers and inserts in one transaction. Afterwards
 * the pass reselects its batch and shows the print box. stamped_, skipped_ and invoices_ add up
 * over both passes of one run.
 */
#include "reporting/billing/MicroBilling.h"

#include "core/dmXAppl.h"
#include "platform/data/DataSource.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Db.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SessionLock.h"
#include "platform/ui/Seam.h"
#include "reporting/billing/EOMBilling.h"
#include "samples/customers/DMAcctAr.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <optional>

const QString TMicroBilling::NoDatesText = QStringLiteral("Report Not Executed - Please enter dates.");
const QString TMicroBilling::NoComLabsText = QStringLiteral("Sorry -- There are no COM Labs ready for billing (ART003)");
const QString TMicroBilling::NoEomLabsText = QStringLiteral("Sorry -- There are no EOM Labs ready for billing (ART004)");
const QString TMicroBilling::CompleteText = QStringLiteral("Report Complete");
const QString TMicroBilling::PrintBoxText = QStringLiteral("MicorPrint");

namespace {

const QString Com = QStringLiteral("COM");
const QString Eom = QStringLiteral("EOM");

// selectBatch reopens Query_BuildInv through this pointer to the static
// TBillingSelections::OpenWith, passing the SQL and parameters it builds.
constexpr auto reselect = &TBillingSelections::OpenWith;

// Both a null value and one whose text is empty count as missing, so a Date_Paid that reads as ""
// makes the lab unpaid in MicroCOM's count.
bool empty(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty();
}

}  // namespace

TMicroBilling::TMicroBilling(TEOMBilling &billing, TDMAcctAr &accounts)
    : billing_(billing), acct_(accounts)
{
    // With no dmXAppl both defaults return 0, which the passes treat as "no number" and turn into
    // a stop.
    TakeInvoiceNumbers = [](int count) { return dmXAppl ? dmXAppl->NextKeyBlock(QStringLiteral("InvoiceNo"), count) : 0; };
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

QString TMicroBilling::DoneElsewhereText()
{
    return QStringLiteral("Another desk's billing run reported and invoiced these labs meanwhile. No invoice number was "
                          "taken and nothing was written here.");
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
    // Reset first, so Stamped, Skipped and Invoices describe only this run, even when it ends at
    // the date check.
    stamped_ = skipped_ = 0;
    invoices_.clear();
    if (!c.CutOffDate.isValid() || !c.ReportDate.isValid()) {
        memo(NoDatesText);
        return false;
    }
    data::Db *db = acct_.connection();
    // A missing connection is thrown, not stopped, so the caller sees it as an exception with no
    // message box.
    if (!db) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Billing: no database connection"));
    // The criterion takes more than the lab's column holds: refused before anything is taken.
    const data::ColumnInfo *reportedBy = db->table(QStringLiteral("Labs")).column(QStringLiteral("Reported_by"));
    // A missing column or a width of 0 skips the check. For example, with width 20 a 21-character
    // Report By stops the run before any batch is taken.
    if (reportedBy && reportedBy->width > 0 && c.ReportBy.size() > reportedBy->width) {
        stop(ReportByTooLongText(reportedBy->width));
        return false;
    }

    // A null TakeBatchNumber yields batch 0, which the pass refuses.
    const auto take = [this](const char *start) {
        return TakeBatchNumber ? TakeBatchNumber(QString::fromLatin1(start)) : 0;
    };
    // The EOM batch is taken only after the COM pass returns. A stopped COM pass skips the EOM
    // pass and "Report Complete". A COM pass with no labs returns Done, so the EOM pass still
    // runs.
    if (MicroCOM(reportName, take("1500"), c) == Pass::Stopped) return false;
    if (MicroEOM(reportName, take("1"), c) == Pass::Stopped) return false;
    memo(CompleteText);
    return true;
}

TMicroBilling::Pass TMicroBilling::MicroCOM(const QString &reportName, int batch, const TReportCriteria &c)
{
    // A batch 0 would re-select labs of no batch: the run stops instead.
    if (batch <= 0) return stop(NoNumberText(QStringLiteral("PrintBatch")));
    // Set before the selection opens, and read back by MicroPrint's memo line.
    SQLEomCom = Com;
    TBillingSelections::OpenMicroSelection(acct_, c);
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    // No labs is not a stop: the batch already taken goes unused and the run goes on.
    if (!labs.active() || labs.isEmpty()) {
        ui::seam().message(NoComLabsText);
        return Pass::Done;
    }
    memo(QStringLiteral("Counting Labs (%1)").arg(labs.recordCount()));
    memo(QStringLiteral("Invoice Number Range"));
    const int datePaid = labs.fieldByName(QStringLiteral("Date_Paid")).index();
    // This count only feeds the memo. stampPass counts the unpaid labs again in the database once
    // it holds the turn.
    int unpaid = 0;
    for (int r = 0; r < labs.recordCount(); ++r)
        if (empty(labs.valueAt(r, datePaid))) ++unpaid;
    memo(QStringLiteral("Assigning Invoices"));
    memo(QStringLiteral("Creating Invoice Records (%1)").arg(unpaid));
    memo(QStringLiteral("Building COM Micro Report and Invoices "));
    memo(QStringLiteral("Creating Invoice Records"));

    data::DataSource &source = *acct_.DataSource_BuildInv;
    // The guard re-enables the source on every return after this, the Stopped one included.
    source.setEnabled(false);
    auto enable = qScopeGuard([&source] { source.setEnabled(true); });
    if (stampPass(Com, batch, c) == Pass::Stopped) return Pass::Stopped;
    selectBatch(batch);
    MicroPrint(reportName);
    return Pass::Done;
}

TMicroBilling::Pass TMicroBilling::MicroEOM(const QString &reportName, int batch, const TReportCriteria &c)
{
    if (batch <= 0) return stop(NoNumberText(QStringLiteral("PrintBatch")));
    data::DataSource &source = *acct_.DataSource_BuildInv;
    // Enabled while the EOM selection opens, then disabled again before stamping.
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
    if (stampPass(Eom, batch, c) == Pass::Stopped) return Pass::Stopped;
    selectBatch(batch);
    MicroPrint(reportName);
    return Pass::Done;
}

TMicroBilling::Pass TMicroBilling::stampPass(const QString &half, int batch, const TReportCriteria &c)
{
    data::Db &db = *acct_.connection();
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    // The number of rows on screen before stamping. Whatever part of it is not stamped counts as
    // skipped.
    const int selected = labs.recordCount();
    // Purely visual, before any write: the position climbs 1 to 96, then wraps back to 1, so 200
    // rows sweep the bar about twice.
    for (int r = 0, position = 0; r < selected; ++r) {
        if (position > 95) position = 0;
        progress(++position);
    }
    progress(0);

    // The selection's labs that are still unreported and not invoiced.
    data::Params open{{QStringLiteral("labs"), TEOMBilling::LabNumbers(db, labs)}};
    const QString openLabs = OpenLabs(db, c, open);
    const bool com = half == Com;
    int stamped = 0, numbered = 0, first = 0, count = 0;
    bool ourTurn = false;
    try {
        // One run at a time, from counting the labs to the end of the pass:
        // on PostgreSQL the pass's transaction holds the turn from the start
        // (the numbers come from the counters' own connection and stay spent).
        std::optional<data::SessionLock> turn;
        std::optional<data::Transaction> tx;
        // On PostgreSQL one statement inside the pass's transaction takes both the turn and the
        // advisory lock. Otherwise a SessionLock holds the turn, and the immediate transaction
        // opens only after the numbers are taken.
        if (db.isPostgres()) {
            tx.emplace(db, data::Transaction::Mode::Immediate);
            TEOMBilling::LockBillingRun(db, TEOMBilling::RunLockKey);
        } else {
            turn.emplace(db, TEOMBilling::RunLockKey);
        }
        // Set once the turn is held, so a Locked error raised while waiting for the turn can be
        // told apart from a later failure.
        ourTurn = true;
        // left counts the labs still open under the lock, and unpaid counts those among them with
        // no Date_Paid. A NULL sum reads as 0.
        QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN Date_Paid IS NULL THEN 1 ELSE 0 END) FROM Labs "
                                             "WHERE ")
                                  + openLabs,
                              open);
        const bool any = q.next();
        const int left = any ? q.value(0).toInt() : 0;
        const int unpaid = any ? q.value(1).toInt() : 0;
        q.finish();
        // Every selected lab is counted as skipped and no number is taken. Returning Done lets the
        // EOM pass run.
        if (left == 0) {
            skipped_ += selected;
            memo(SkippedText(selected));
            memo(DoneElsewhereText());
            ui::seam().message(DoneElsewhereText(), ui::Seam::Icon::Information);
            return Pass::Done;
        }
        // Only the COM pass invoices. For example, 10 open labs with 3 unpaid take a block of 3;
        // the EOM pass takes none.
        count = com ? unpaid : 0;
        if (count > 0) {
            // Taken before anything is written, in one statement: they stay spent.
            first = TakeInvoiceNumbers ? TakeInvoiceNumbers(count) : 0;
            if (first <= 0) {
                if (tx) tx->commit();  // nothing written but what the failed take logged
                return stop(NoNumberText(QStringLiteral("InvoiceNo")));
            }
        }

        // Reached without a transaction only when not on PostgreSQL. This is where that path opens
        // it and takes the write lock, after the numbers.
        if (!tx) {
            tx.emplace(db, data::Transaction::Mode::Immediate);
            TEOMBilling::LockBillingRun(db);
        }
        data::Params stamp = open;
        stamp.insert(QStringLiteral("reported"), c.ReportDate);
        stamp.insert(QStringLiteral("batch"), batch);
        QString set = QStringLiteral("Date_reported = :reported, Batch = :batch");
        // An empty Report By leaves Reported_by as each lab has it.
        if (!c.ReportBy.isEmpty()) {
            set += QStringLiteral(", Reported_by = :by");
            stamp.insert(QStringLiteral("by"), c.ReportBy);
        }
        if (count > 0) {
            // Each unpaid lab its own number, in lab-number order.
            data::Params p = stamp;
            p.insert(QStringLiteral("first"), first);
            // Numbers follow LabNo order. For example, first 700 with unpaid labs 12, 15 and 40
            // gives them 700, 701 and 702.
            numbered = db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = r.Number, ") + set
                                   + QStringLiteral(" FROM (SELECT LabNo AS Lab, :first - 1 + ROW_NUMBER() OVER (ORDER BY "
                                                    "LabNo) AS Number FROM Labs WHERE ")
                                   + openLabs + QStringLiteral(" AND Date_Paid IS NULL) r WHERE Labs.LabNo = r.Lab"),
                               p)
                           .numRowsAffected();
            stamped += numbered;
        }
        // The others (paid, or of the EOM half): stamped only. The labs just
        // numbered no longer match.
        stamped += db.exec(QStringLiteral("UPDATE Labs SET ") + set + QStringLiteral(" WHERE ") + openLabs, stamp)
                       .numRowsAffected();
        // Each lab numbered in the block gets one Invoices row of type 'M1', dated with the report
        // date, whose Total and Balance both come from the lab's Balance.
        if (count > 0)
            db.exec(QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Paid, Balance, Type) "
                                   "SELECT Customer_code, Invoice_no, %1, COALESCE(Balance, 0), COALESCE(Paid, 0), "
                                   "COALESCE(Balance, 0), 'M1' "
                                   "FROM Labs WHERE Invoice_no BETWEEN :FirstInv AND :LastInv")
                        .arg(TEOMBilling::DateParam(db, QStringLiteral("reported"))),
                    {{QStringLiteral("reported"), c.ReportDate},
                     {QStringLiteral("FirstInv"), first},
                     {QStringLiteral("LastInv"), first + count - 1}})
                .finish();
        tx->commit();
    } catch (const data::DbError &e) {
        // The rows on screen show what the database holds again.
        try {
            // A refresh that fails too leaves the dataset closed instead of showing stale rows.
            if (labs.inWriteState()) labs.cancel();
            if (labs.active()) labs.refresh();
        } catch (const data::DbError &) {
            labs.close();
        }
        acct_.Query_Invoice->close();
        // Locked before the turn was held means another run is writing. Any other error, or Locked
        // later, reports the pass and the database's message.
        if (e.kind() == data::ErrorKind::Locked && !ourTurn) return stop(BusyText());
        return stop(FailedText(half, e.message()));
    }
    // For example, 10 selected and 8 stamped leaves 2 skipped, and the memo names them.
    const int skipped = selected - stamped;
    stamped_ += stamped;
    skipped_ += skipped;
    // The labs numbered took the block from its start; the rest of it stays spent.
    for (int n = first; n < first + numbered; ++n) invoices_ << n;
    if (skipped > 0) memo(SkippedText(skipped));
    return Pass::Done;
}

QString TMicroBilling::OpenLabs(const data::Db &db, const TReportCriteria &c, data::Params &params)
{
    // The selection's conditions on the row itself: a subquery of Labs joined
    // in was planned as a scan per lab when the statistics showed none open.
    return TEOMBilling::SelectedLabs(db) + QStringLiteral(" AND ") + TBillingSelections::MicroConditions(c, params);
}

void TMicroBilling::selectBatch(int batch)
{
    // The pass's batch came fresh from the counter, so this shows the labs stamped with it, in
    // lab-number order.
    reselect(*acct_.Query_BuildInv, QStringLiteral("SELECT * FROM Labs WHERE Batch = :batch ORDER BY LabNo"),
             {{QStringLiteral("batch"), batch}});
}

void TMicroBilling::MicroPrint(const QString &reportName)
{
    // The report name goes unused: the pass shows the "MicorPrint" box and sends nothing to a
    // printer.
    Q_UNUSED(reportName);
    memo(QStringLiteral("Printing ") + SQLEomCom + QStringLiteral(" Micro Reports and Invoices"));
    ui::seam().message(PrintBoxText);
}
