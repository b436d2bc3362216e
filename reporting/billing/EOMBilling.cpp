/*
 * Runs the month-end billing over the labs selected in Query_BuildInv. EOMBills gives one invoice
 * number to each customer and purchase order and inserts the invoices, all in one locked
 * transaction. EOMPrint then prints exactly the numbers EOMBills kept in invoices_, so it must
 * follow a run. InvoiceOnDemand hands the selection's Balance total to the review window. Taking
 * numbers, printing, pausing and reviewing are std::function members set in the constructor and
 * replaceable by tests; memo lines and progress go out through OnMemo and OnProgress when set.
 */
#include "reporting/billing/EOMBilling.h"

#include "core/dmXAppl.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "platform/data/SessionLock.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/billing/BillingSelections.h"
#include "reporting/templates/QR_Invoice3.h"
#include "samples/customers/DMAcctAr.h"

#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <map>
#include <optional>

// Reset to 0 at the start of each EOMBills and set only after a committed run: indexInvoice to its
// first number, indexClient to the invoices made.
int indexInvoice = 0;
int indexClient = 0;

TEOMBilling::ReviewFace TEOMBilling::ReviewWindow;

const QString TEOMBilling::NoLabsText = QStringLiteral("Sorry -- There are no Labs ready for billing (ART001)");
const QString TEOMBilling::NoTotalsText = QStringLiteral("Error --- No Lab Invoice Totals calcuated (ART002)");
const QString TEOMBilling::NoNumberText = QStringLiteral(
    "No invoice number could be taken from the counter InvoiceNo. The billing run was stopped; no lab was invoiced.");
const QString TEOMBilling::BilledElsewhereText = QStringLiteral(
    "Another desk's billing run invoiced these labs meanwhile. No invoice number was taken and nothing was written "
    "here.");
const QString TEOMBilling::RunLockKey = QStringLiteral("BillingRun");
const QString TEOMBilling::BusyText = QStringLiteral(
    "Another desk is invoicing these labs now. The billing run was stopped; no lab was invoiced. Try again when "
    "the other run has finished.");

namespace {

const QString CustomerCode = QStringLiteral("Customer_code");
const QString Po = QStringLiteral("Po");
const QString InvoiceCounter = QStringLiteral("InvoiceNo");
// The advisory lock that one billing run at a time holds (PostgreSQL).
constexpr qint64 kBillingRunLock = 0x56454C4D42494C4CLL;  // "VELMBILL"

// Each call below names the dataset, its new SQL and its parameters.
constexpr auto reselect = &TBillingSelections::OpenWith;

}  // namespace

TEOMBilling::TEOMBilling(TDMAcctAr &accounts) : acct_(accounts)
{
    // EOMBills reads the result as the first of count consecutive numbers; 0 (no dmXAppl or a
    // failed take) stops the run before anything is numbered.
    TakeInvoiceNumbers = [](int count) { return dmXAppl ? dmXAppl->NextKeyBlock(InvoiceCounter, count) : 0; };
    Print = [](const QString &name, bool show) {
        TPrintCtrlPort *pc = printCtrlPort();
        if (!pc || !QR_Invoice3) throw std::logic_error("Billing: print control or the invoice was not made");
        // EOMPrint passes show true only for the run's first invoice, so print control is shown
        // once per run.
        return pc->PrnRptUser(*QR_Invoice3, name, ARTestUser, show);
    };
    PrinterResume = [] {
        if (TPrintCtrlPort *pc = printCtrlPort()) pc->PrinterResume();
    };
    Pause = [](int ms) {
        if (ms > 0) QThread::msleep(ulong(ms));
    };
    Review = [this](const data::Money &total) {
        if (!ReviewWindow) throw std::logic_error("Billing: the review window was not made");
        // The callback lets the review window sum Balance over Query_BuildInv again whenever it
        // needs to, without a refresh.
        return ReviewWindow(total, *acct_.Query_BuildInv, [this] { return balanceSum(); });
    };
}

void TEOMBilling::memo(const QString &line) const
{
    if (OnMemo) OnMemo(line);
}

void TEOMBilling::progress(int position) const
{
    if (OnProgress) OnProgress(position);
}

void TEOMBilling::LockBillingRun(data::Db &db, const QString &turnKey)
{
    // No-op off PostgreSQL; pg_advisory_xact_lock holds until the current transaction ends, so
    // this must be called inside one.
    if (!db.isPostgres()) return;
    if (turnKey.isEmpty()) {
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(:lock)"), {{QStringLiteral("lock"), kBillingRunLock}}).finish();
        return;
    }
    // Also the turn that data::SessionLock(db, turnKey) takes for a session, in one statement.
    db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:key, 0)), pg_advisory_xact_lock(:lock)"),
            {{QStringLiteral("key"), turnKey}, {QStringLiteral("lock"), kBillingRunLock}})
        .finish();
}

void TEOMBilling::AssignInvoiceNumber(int invoiceNo, const QString &reportedBy, int batch, double controlNo,
                                      const QDateTime &dateReported)
{
    data::QueryDataset &lab = *acct_.Query_BuildInv;
    // Only arguments that are set are written: a number, control or batch of 0 or less, an empty
    // name or an invalid date leave that column as stored.
    lab.edit();
    try {
        if (invoiceNo > 0) lab.fieldByName(QStringLiteral("Invoice_no")).setValue(invoiceNo);
        if (dateReported.isValid()) lab.fieldByName(QStringLiteral("Date_reported")).setValue(dateReported.date());
        if (controlNo > 0) lab.fieldByName(QStringLiteral("Control_no")).setValue(controlNo);
        if (!reportedBy.isEmpty()) lab.fieldByName(QStringLiteral("Reported_by")).setValue(reportedBy);
        if (batch > 0) lab.fieldByName(QStringLiteral("batch")).setValue(batch);
        lab.post();
    } catch (...) {
        // The edit is dropped so the dataset is not left in edit state when setValue or post
        // throws.
        lab.cancel();
        throw;
    }
}

int TEOMBilling::CountClients()
{
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    // Refreshed first, so the count covers the labs as stored, not rows another desk changed
    // meanwhile.
    if (labs.active()) labs.refreshIfStale();  // the labs as stored now
    if (!labs.active() || labs.isEmpty()) return 0;
    const int customer = labs.fieldByName(CustomerCode).index(), po = labs.fieldByName(Po).index();
    int count = 0;
    QString lastCustomer, lastPo;
    for (int r = 0; r < labs.recordCount(); ++r) {
        const QString c = labs.valueAt(r, customer).toString(), p = labs.valueAt(r, po).toString();
        // Counts runs of equal customer and Po in row order; rows (A,1), (A,1), (B,null) give 2,
        // and a null Po reads as an empty one.
        if (r == 0 || c != lastCustomer || p != lastPo) ++count;
        lastCustomer = c;
        lastPo = p;
    }
    return count;
}

data::Money TEOMBilling::SelectionTotal()
{
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    if (labs.active()) labs.refreshIfStale();  // the labs as stored now
    return balanceSum();
}

data::Money TEOMBilling::balanceSum()
{
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    data::Money total;
    if (!labs.active()) return total;
    const int balance = labs.fieldByName(QStringLiteral("Balance")).index();
    // No refresh here, unlike SelectionTotal, so the review callback sums the rows as currently
    // loaded.
    for (int r = 0; r < labs.recordCount(); ++r) total = total + labs.valueAt(r, balance).value<data::Money>();
    return total;
}

void TEOMBilling::restoreSelection()
{
    // The rows on screen show what the database holds again.
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    try {
        // A pending edit is cancelled before the refresh; if the refresh fails the dataset is
        // closed rather than left showing rows the rollback undid.
        if (labs.inWriteState()) labs.cancel();
        if (labs.active()) labs.refresh();
    } catch (const data::DbError &) {
        labs.close();
    }
    acct_.Query_Invoice->close();
    acct_.Query_SumLabs->close();
}

bool TEOMBilling::EOMBills(const QString &reportName, const QDate &invoiceDate)
{
    Q_UNUSED(reportName);
    indexInvoice = 0;
    indexClient = 0;
    invoices_.clear();
    // An invalid date stops the run before any turn is taken or number spent.
    if (!invoiceDate.isValid()) {
        const QString text = TBillingSelections::StoppedText(QStringLiteral("Invoice Date"));
        memo(text);
        ui::seam().message(text, ui::Seam::Icon::Warning);
        return false;
    }
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    // No labs is not a failure: the message shows and true is returned.
    if (!labs.active() || labs.isEmpty()) {
        ui::seam().message(NoLabsText);
        return true;
    }
    data::Db *dbp = acct_.connection();
    if (!dbp) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Billing: no database connection"));
    data::Db &db = *dbp;

    memo(QStringLiteral("Counting Clients"));
    const int clients = CountClients();
    memo(QStringLiteral("Invoice Number Range (%1)").arg(clients));
    memo(QStringLiteral("Assigning Invoices"));
    // Only moves the progress bar, one step per row after the first, climbing to 96 and starting
    // again at 1; nothing is assigned here.
    for (int r = 1, position = 0; r < labs.recordCount(); ++r) {
        if (position > 95) position = 0;
        progress(++position);
    }
    progress(0);

    // The selection's labs that are still not invoiced, in one invoice per
    // customer and purchase order, numbered in selection order.
    data::Params ready{{QStringLiteral("labs"), LabNumbers(db, labs)}};
    const QString readyLabs = ReadyLabs(db);
    int first = 0, count = 0, made = 0;
    try {
        // One run at a time, from counting the invoices to the end of the run:
        // a desk that waited finds the labs the other one billed gone. On
        // PostgreSQL the run's transaction holds the turn from the start (the
        // numbers come from the counters' own connection and stay spent); on
        // SQLite, one writer, the numbers are taken before the transaction.
        std::optional<data::SessionLock> turn;
        std::optional<data::Transaction> tx;
        if (db.isPostgres()) {
            tx.emplace(db, data::Transaction::Mode::Immediate);
            LockBillingRun(db, RunLockKey);
        } else {
            turn.emplace(db, RunLockKey);
        }
        // Counted inside the turn, so labs another run invoiced while this desk waited no longer
        // qualify; COALESCE makes a NULL and an empty Po one group.
        count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT Customer_code, COALESCE(Po, '') AS P ")
                              + readyLabs + QStringLiteral(") g"),
                          ready)
                    .toInt();
        if (count == 0) {
            restoreSelection();
            memo(BilledElsewhereText);
            ui::seam().message(BilledElsewhereText, ui::Seam::Icon::Information);
            return false;
        }
        // Taken before anything is written, in one statement: they stay spent.
        first = TakeInvoiceNumbers ? TakeInvoiceNumbers(count) : 0;
        if (first <= 0) {
            if (tx) tx->commit();  // nothing written but what the failed take logged
            memo(NoNumberText);
            ui::seam().message(NoNumberText, ui::Seam::Icon::Error);
            return false;
        }
        // Only on SQLite does the transaction start here, after the numbers are taken; there
        // LockBillingRun does nothing.
        if (!tx) {
            tx.emplace(db, data::Transaction::Mode::Immediate);
            LockBillingRun(db);
        }
        data::Params stamp = ready;
        stamp.insert(QStringLiteral("first"), first);
        // DENSE_RANK numbers the distinct (customer, Po) pairs in customer-then-Po order: with
        // first 5001 and groups (A,''), (A,'7'), (B,'') their labs get 5001, 5002 and 5003.
        db.exec(QStringLiteral("UPDATE Labs SET Invoice_no = r.Number FROM (SELECT LabNo AS Lab, :first - 1 + DENSE_RANK() "
                               "OVER (ORDER BY Customer_code, COALESCE(Po, '')) AS Number ")
                    + readyLabs + QStringLiteral(") r WHERE Labs.LabNo = r.Lab"),
                stamp)
            .finish();
        memo(QStringLiteral("Creating Invoice Records"));
        // The run's invoices, one per customer and number, summed from its labs
        // in one statement that also names them for the memo.
        data::Params insert{{QStringLiteral("FirstInv"), first}, {QStringLiteral("LastInv"), first + count - 1},
                            {QStringLiteral("run"), invoiceDate}};
        // One row per customer and number, with Total and Balance both the labs' Balance sum and
        // Paid 0; RETURNING gives the memo each invoice made.
        QSqlQuery rows = db.exec(
            QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Paid, Balance, Type) "
                           "SELECT Customer_code, Invoice_no, %1, SUM(Balance), 0, SUM(Balance), 'I1' FROM Labs "
                           "WHERE Invoice_no BETWEEN :FirstInv AND :LastInv GROUP BY Customer_code, Invoice_no "
                           "RETURNING Customer_code, Invoice_No")
                .arg(DateParam(db, QStringLiteral("run"))),
            insert);
        std::vector<std::pair<QString, int>> invoices;
        while (rows.next()) invoices.emplace_back(rows.value(0).toString(), rows.value(1).toInt());
        rows.finish();
        if (invoices.empty()) {
            ui::seam().message(NoTotalsText);
            return true;  // nothing was numbered: nothing to undo
        }
        // Sorted by customer, then number, for the memo.
        std::sort(invoices.begin(), invoices.end());
        QStringList lines;
        for (const auto &[customer, number] : invoices) lines << customer + QStringLiteral("  ") + QString::number(number);
        for (const QString &line : lines) memo(line);
        tx->commit();
        // A lab invoiced at print meanwhile may have left a customer's last
        // one out: the invoices made took the block from its start.
        made = int(lines.size());
    } catch (const data::DbError &e) {
        restoreSelection();
        // Locked means another desk holds the turn: reported as busy instead of thrown. Every
        // other error propagates after the selection is restored.
        if (e.kind() == data::ErrorKind::Locked) {
            memo(BusyText);
            ui::seam().message(BusyText, ui::Seam::Icon::Warning);
            return false;
        }
        throw;
    } catch (...) {
        restoreSelection();
        throw;
    }

    // invoices_ is the list EOMPrint prints, in number order.
    for (int n = first; n < first + made; ++n) invoices_ << n;
    indexInvoice = first;
    indexClient = made;

    // The run's labs and invoices.
    const data::Params range{{QStringLiteral("FirstInv"), first}, {QStringLiteral("LastInv"), first + made - 1}};
    // Query_BuildInv then shows only the run's labs, in the order they were numbered.
    reselect(labs,
             QStringLiteral("SELECT * FROM Labs WHERE Invoice_no BETWEEN :FirstInv AND :LastInv "
                            "ORDER BY Customer_code, COALESCE(Po, ''), LabNo"),
             range);
    reselect(*acct_.Query_Invoice,
             QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :FirstInv AND :LastInv ORDER BY Invoice_No"),
             range);
    return true;
}

QString TEOMBilling::LabNumbers(const data::Db &db, data::Dataset &labs)
{
    QStringList numbers;
    // Reads every row of the dataset, not only the current one, and formats the list for the
    // connected database with data::textList.
    const int labNo = labs.fieldByName(QStringLiteral("LabNo")).index();
    numbers.reserve(labs.recordCount());
    for (int r = 0; r < labs.recordCount(); ++r) numbers << labs.valueAt(r, labNo).toString();
    return data::textList(db, numbers);
}

QString TEOMBilling::DateParam(const data::Db &db, const QString &name)
{
    // In a select list PostgreSQL reads an untyped parameter as text.
    return db.isPostgres() ? QStringLiteral("CAST(:%1 AS DATE)").arg(name) : QLatin1Char(':') + name;
}

QString TEOMBilling::SelectedLabs(const data::Db &db)
{
    return data::inTextList(db, QStringLiteral("LabNo"), QStringLiteral("labs"));
}

QString TEOMBilling::ReadyLabs(const data::Db &db)
{
    // Returned as a FROM clause so the count and the numbering subqueries select the same labs.
    return QStringLiteral("FROM Labs WHERE ") + SelectedLabs(db) + QStringLiteral(" AND ") + TBillingSelections::NotInvoiced();
}

void TEOMBilling::EOMPrint(const QString &reportName)
{
    // The invoice template's line after each invoice goes to the memo too.
    std::function<void(const QString &)> savedProgress;
    if (QR_Invoice3) {
        savedProgress = QR_Invoice3->OnProgress;
        QR_Invoice3->OnProgress = [this](const QString &line) { memo(line); };
    }
    // Restores the template's previous OnProgress and resumes the printer however the loop ends,
    // an exception included.
    auto restore = qScopeGuard([&] {
        if (QR_Invoice3) QR_Invoice3->OnProgress = savedProgress;
        if (PrinterResume) PrinterResume();
    });
    data::QueryDataset &inv = *acct_.Query_Invoice;
    for (int i = 0; i < invoices_.size(); ++i) {
        const int n = invoices_[i];
        memo(QString::number(n));
        // Query_Invoice holds only invoice n while it prints.
        reselect(inv,
                 QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :StartInv AND :EndInv "
                                "ORDER BY Invoice_No"),
                 {{QStringLiteral("StartInv"), n}, {QStringLiteral("EndInv"), n}});
        memo(QString::number(n) + QStringLiteral("sp"));
        // Cancel in print control ends the rest of the run; later invoices stay unprinted.
        if (Print && Print(reportName, i == 0) == TPrintCtrlPort::Cancelled) break;
        // Pause waits only when eomsleep is positive.
        if (Pause) Pause(eomsleep);
    }
}

bool TEOMBilling::InvoiceOnDemand(const QString &customerCode)
{
    const data::Money total = SelectionTotal();
    // The address controls follow the customer and the lab data source is enabled before the
    // review; without Review false is returned.
    acct_.AddressControlSync(customerCode);
    acct_.DataSource_BuildInv->setEnabled(true);
    return Review && Review(total);
}
