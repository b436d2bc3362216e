#include "reporting/billing/EOMBilling.h"

#include "core/dmXAppl.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintCtrlPort.h"
#include "reporting/billing/BillingSelections.h"
#include "reporting/templates/QR_Invoice3.h"
#include "samples/customers/DMAcctAr.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <map>
#include <optional>

int indexInvoice = 0;
int indexClient = 0;

TEOMBilling::ReviewFace TEOMBilling::ReviewWindow;

const QString TEOMBilling::NoLabsText = QStringLiteral("Sorry -- There are no Labs ready for billing (ART001)");
const QString TEOMBilling::NoTotalsText = QStringLiteral("Error --- No Lab Invoice Totals calcuated (ART002)");
const QString TEOMBilling::NoNumberText = QStringLiteral(
    "No invoice number could be taken from the counter InvoiceNo. The billing run was stopped; no lab was invoiced.");
const QString TEOMBilling::BusyText = QStringLiteral(
    "Another desk is invoicing these labs now. The billing run was stopped; no lab was invoiced. Try again when "
    "the other run has finished.");

namespace {

const QString CustomerCode = QStringLiteral("Customer_code");
const QString Po = QStringLiteral("Po");
const QString InvoiceCounter = QStringLiteral("InvoiceNo");
// The advisory lock that one billing run at a time holds (PostgreSQL).
constexpr qint64 kBillingRunLock = 0x56454C4D42494C4CLL;  // "VELMBILL"

// The condition that holds for the numbers given and no other, with its parameters.
QString ownNumbers(const QString &column, const QList<int> &numbers, data::Params &params)
{
    const int first = numbers.front(), last = numbers.back();
    params.insert(QStringLiteral("FirstInv"), first);
    params.insert(QStringLiteral("LastInv"), last);
    QString sql = column + QStringLiteral(" BETWEEN :FirstInv AND :LastInv");
    if (last - first + 1 == numbers.size()) return sql;
    QStringList names;
    for (int i = 0; i < numbers.size(); ++i) {
        names << QStringLiteral(":own%1").arg(i);
        params.insert(QStringLiteral("own%1").arg(i), numbers[i]);
    }
    return sql + QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + names.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

constexpr auto reselect = &TBillingSelections::OpenWith;

}  // namespace

TEOMBilling::TEOMBilling(TDMAcctAr &accounts) : acct_(accounts)
{
    TakeInvoiceNumber = [] { return dmXAppl ? dmXAppl->NextKey(InvoiceCounter) : 0; };
    Print = [](const QString &name, bool show) {
        TPrintCtrlPort *pc = printCtrlPort();
        if (!pc || !QR_Invoice3) throw std::logic_error("Billing: print control or the invoice was not made");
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

void TEOMBilling::LockBillingRun(data::Db &db)
{
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(:lock)"), {{QStringLiteral("lock"), kBillingRunLock}}).finish();
}

void TEOMBilling::AssignInvoiceNumber(int invoiceNo, const QString &reportedBy, int batch, double controlNo,
                                      const QDateTime &dateReported)
{
    data::QueryDataset &lab = *acct_.Query_BuildInv;
    lab.edit();
    try {
        if (invoiceNo > 0) lab.fieldByName(QStringLiteral("Invoice_no")).setValue(invoiceNo);
        if (dateReported.isValid()) lab.fieldByName(QStringLiteral("Date_reported")).setValue(dateReported.date());
        if (controlNo > 0) lab.fieldByName(QStringLiteral("Control_no")).setValue(controlNo);
        if (!reportedBy.isEmpty()) lab.fieldByName(QStringLiteral("Reported_by")).setValue(reportedBy);
        if (batch > 0) lab.fieldByName(QStringLiteral("batch")).setValue(batch);
        lab.post();
    } catch (...) {
        lab.cancel();
        throw;
    }
}

int TEOMBilling::CountClients()
{
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    if (labs.active()) labs.refreshIfStale();  // the labs as stored now
    if (!labs.active() || labs.isEmpty()) return 0;
    const int customer = labs.fieldByName(CustomerCode).index(), po = labs.fieldByName(Po).index();
    int count = 0;
    QString lastCustomer, lastPo;
    for (int r = 0; r < labs.recordCount(); ++r) {
        const QString c = labs.valueAt(r, customer).toString(), p = labs.valueAt(r, po).toString();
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
    for (int r = 0; r < labs.recordCount(); ++r) total = total + labs.valueAt(r, balance).value<data::Money>();
    return total;
}

void TEOMBilling::restoreSelection()
{
    // The rows on screen show what the database holds again.
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    try {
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
    if (!invoiceDate.isValid()) {
        const QString text = TBillingSelections::StoppedText(QStringLiteral("Invoice Date"));
        memo(text);
        ui::seam().message(text, ui::Seam::Icon::Warning);
        return false;
    }
    data::QueryDataset &labs = *acct_.Query_BuildInv;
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

    // The numbers are taken before anything is written: they stay spent.
    QList<int> numbers;
    for (int i = 0; i < clients; ++i) {
        const int n = TakeInvoiceNumber ? TakeInvoiceNumber() : 0;
        if (n <= 0) {
            memo(NoNumberText);
            ui::seam().message(NoNumberText, ui::Seam::Icon::Error);
            return false;
        }
        numbers << n;
    }

    QList<int> made;
    try {
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        LockBillingRun(db);

        // Each lab takes its invoice's number; a lab invoiced meanwhile is left out.
        QSet<int> used;
        std::optional<data::DisabledControls> quiet(std::in_place, labs);
        const int customer = labs.fieldByName(CustomerCode).index(), po = labs.fieldByName(Po).index();
        int group = -1, position = 0;
        QString lastCustomer, lastPo;
        labs.first();
        for (int r = 0; !labs.eof(); ++r, labs.next()) {
            if (r > 0) {
                if (position > 95) position = 0;
                progress(++position);
            }
            const QString c = labs.field(customer).asString(), p = labs.field(po).asString();
            if (group < 0 || c != lastCustomer || p != lastPo) {
                lastCustomer = c;
                lastPo = p;
                ++group;
            }
            if (group >= numbers.size()) break;  // rows the count did not see
            try {
                AssignInvoiceNumber(numbers[group]);
                used.insert(numbers[group]);
            } catch (const data::DbError &e) {
                if (e.kind() != data::ErrorKind::Changed) throw;
            }
        }
        progress(0);

        // The sums of the run's own invoices: one grouped query over its
        // number range, of which only its own numbers count.
        QList<int> own(used.cbegin(), used.cend());
        std::sort(own.begin(), own.end());
        std::map<std::pair<QString, int>, data::Money> sums;
        if (!own.isEmpty()) {
            data::QueryDataset &q = *acct_.Query_SumLabs;
            q.close();
            q.setParam(QStringLiteral("FirstInv"), own.front());
            q.setParam(QStringLiteral("LastInv"), own.back());
            q.open();
            const int cc = q.fieldByName(CustomerCode).index(), no = q.fieldByName(QStringLiteral("Invoice_no")).index(),
                      sum = q.fieldByName(TDMAcctAr::SumOfBalance).index();
            for (int r = 0; r < q.recordCount(); ++r) {
                const int number = q.valueAt(r, no).toInt();
                if (used.contains(number))
                    sums[{q.valueAt(r, cc).toString(), number}] = q.valueAt(r, sum).value<data::Money>();
            }
            q.close();
        }
        memo(QStringLiteral("Creating Invoice Records"));
        if (sums.empty()) {
            quiet.reset();
            ui::seam().message(NoTotalsText);
            return true;  // nothing was numbered: nothing to undo
        }

        data::QueryDataset &inv = *acct_.Query_Invoice;
        {
            data::Params p;
            reselect(inv,
                     QStringLiteral("SELECT * FROM Invoices WHERE ") + ownNumbers(QStringLiteral("Invoice_No"), own, p)
                         + QStringLiteral(" ORDER BY Invoice_No"),
                     p);
        }
        for (const auto &[key, total] : sums) {
            const auto &[customerCode, number] = key;
            memo(customerCode + QStringLiteral("  ") + QString::number(number));
            inv.append();
            inv.fieldByName(CustomerCode).setValue(customerCode);
            inv.fieldByName(QStringLiteral("Invoice_No")).setValue(number);
            inv.fieldByName(QStringLiteral("Date_Run")).setValue(invoiceDate);
            inv.fieldByName(QStringLiteral("Total")).setValue(QVariant::fromValue(total));
            inv.fieldByName(QStringLiteral("Paid")).setValue(QVariant::fromValue(data::Money()));
            inv.fieldByName(QStringLiteral("Balance")).setValue(QVariant::fromValue(total));
            inv.fieldByName(QStringLiteral("Type")).setValue(QStringLiteral("I1"));
            inv.post();
            made << number;
        }
        tx.commit();
    } catch (const data::DbError &e) {
        restoreSelection();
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

    std::sort(made.begin(), made.end());
    invoices_ = made;
    indexInvoice = made.front();
    indexClient = made.back() - made.front() + 1;

    // The run's labs and invoices.
    data::Params p;
    reselect(labs,
             QStringLiteral("SELECT * FROM Labs WHERE ") + ownNumbers(QStringLiteral("Invoice_no"), made, p)
                 + QStringLiteral(" ORDER BY Customer_code, COALESCE(Po, ''), LabNo"),
             p);
    data::Params q;
    reselect(*acct_.Query_Invoice,
             QStringLiteral("SELECT * FROM Invoices WHERE ") + ownNumbers(QStringLiteral("Invoice_No"), made, q)
                 + QStringLiteral(" ORDER BY Invoice_No"),
             q);
    return true;
}

void TEOMBilling::EOMPrint(const QString &reportName)
{
    // The invoice template's line after each invoice goes to the memo too.
    std::function<void(const QString &)> savedProgress;
    if (QR_Invoice3) {
        savedProgress = QR_Invoice3->OnProgress;
        QR_Invoice3->OnProgress = [this](const QString &line) { memo(line); };
    }
    auto restore = qScopeGuard([&] {
        if (QR_Invoice3) QR_Invoice3->OnProgress = savedProgress;
        if (PrinterResume) PrinterResume();
    });
    data::QueryDataset &inv = *acct_.Query_Invoice;
    for (int i = 0; i < invoices_.size(); ++i) {
        const int n = invoices_[i];
        memo(QString::number(n));
        reselect(inv,
                 QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No BETWEEN :StartInv AND :EndInv "
                                "ORDER BY Invoice_No"),
                 {{QStringLiteral("StartInv"), n}, {QStringLiteral("EndInv"), n}});
        memo(QString::number(n) + QStringLiteral("sp"));
        if (Print && Print(reportName, i == 0) == TPrintCtrlPort::Cancelled) break;
        if (Pause) Pause(eomsleep);
    }
}

bool TEOMBilling::InvoiceOnDemand(const QString &customerCode)
{
    const data::Money total = SelectionTotal();
    acct_.AddressControlSync(customerCode);
    acct_.DataSource_BuildInv->setEnabled(true);
    return Review && Review(total);
}
