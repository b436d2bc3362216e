// Payments on both engines: entry and transaction numbers, single and split
// payments, the checks before posting, the posting in one transaction (a
// refusal undoes it all, a second desk never applies the same rows again),
// the printed confirmation read back, and the window and split dialog.
#include "core/WorkingDate.h"
#include "reporting/payments/PaymentRules.h"
#include "reporting/payments/Payments.h"
#include "reporting/templates/QR_PaymentConfirmation.h"
#include "tests/support/Probes.h"
#include "tests/support/AccountsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>

using accountsfixture::money;
using accountsfixture::World;
using data::Money;

namespace {

// Parses an amount literal written in the tests. The result of Money::parse is dereferenced
// directly, so every argument must be a well-formed amount.
Money m(const char *amount) { return *Money::parse(QString::fromLatin1(amount)); }

// Handed to w->invoice for each invoice these tests create, so all of them share one date.
const QDate kRun(2024, 2, 1);
const QString kDate = QStringLiteral("03/15/2024");

}  // namespace

// Each slot runs against a fresh World built in init(). The tests drive the World's TPaymentRules
// directly, or drive its payments window. They check the tables that posting writes and the
// messages the scripted user saw.
class TestPayments : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // One element for each confirmation print, holding the rows it was given. Its size counts
    // prints, and a test that stops before printing expects it empty.
    QList<std::vector<TPendingPayment>> printed;

    // Each slot drives the World's own rules object. PrintConfirmation is replaced on it in
    // init(), so hooks set in one slot never outlive that slot's World.
    TPaymentRules &rules() { return w->program->paymentRules; }
    data::Db &db() { return w->db(); }
    // Reads one scalar and turns the stored raw integer into Money. A NULL becomes Money(), which
    // tests compare against paid-off balances (e.g. 2001 after the split) and empty Paid columns.
    Money moneyAt(const QString &sql, const data::Params &p = {})
    {
        const QVariant v = w->value(sql, p);
        return v.isNull() ? Money() : Money::fromRaw(v.toLongLong());
    }
    // The column name is spliced into the SQL text while the invoice number is bound. Callers must
    // pass a literal column name.
    Money invoiceColumn(int invoice, const char *column)
    {
        return moneyAt(QStringLiteral("SELECT %1 FROM Invoices WHERE Invoice_No = :n").arg(QLatin1String(column)),
                       {{"n", invoice}});
    }
    // Same as invoiceColumn, keyed by the lab number string such as "24-1001-2".
    Money labColumn(const QString &lab, const char *column)
    {
        return moneyAt(QStringLiteral("SELECT %1 FROM Labs WHERE LabNo = :n").arg(QLatin1String(column)), {{"n", lab}});
    }
    // Balances of one invoice's labs ordered by LabNo, so they come out in the order the invoice()
    // helper created them.
    QStringList labBalances(int invoice)
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT Balance FROM Labs WHERE Invoice_no = :n ORDER BY LabNo"), {{"n", invoice}});
        while (q.next()) out << Money::fromRaw(q.value(0).toLongLong()).format();
        return out;
    }
    // An invoice of ACME with its labs: each lab's paid and balance.
    void invoice(int number, const char *paid, const char *balance, const QList<QPair<const char *, const char *>> &labs = {},
                 QVariantMap more = {})
    {
        // Paid and Balance always come from the arguments, overriding any keys of the same name in
        // more.
        more.insert(QStringLiteral("Paid"), money(paid));
        more.insert(QStringLiteral("Balance"), money(balance));
        // The invoice's total is paid plus balance: invoice(1001, "40", "60") hands "100.00" to
        // w->invoice.
        const Money total = m(paid) + m(balance);
        w->invoice(number, QStringLiteral("ACME"), kRun, qPrintable(total.format()), more);
        // Labs are numbered "24-<invoice>-<i>" from 1 in list order. Each lab's Total_due is its
        // paid plus balance, e.g. 20/30 gives 50.
        int i = 0;
        for (const auto &[labPaid, labBalance] : labs)
            w->lab(QStringLiteral("24-%1-%2").arg(number).arg(++i), QStringLiteral("ACME"), QStringLiteral("C"),
                   {{"Invoice_no", number}, {"Paid", money(labPaid)}, {"Balance", money(labBalance)},
                    {"Total_due", QVariant::fromValue(m(labPaid) + m(labBalance))}});
    }
    // Types an entry as the window hands it over: the invoice box left, then Save.
    bool enter(const QString &invoice, const QString &amount, const QString &check = {})
    {
        // A copy, because InvoiceEntered takes the text by reference and may rewrite it, as "+"
        // becomes "SPLIT". Save must receive the rewritten text.
        QString text = invoice;
        rules().InvoiceEntered(text);
        // Fields are invoice, date, amount and check. An empty check ends up stored as "." (see
        // the pending row and invoice 1001 afterwards).
        return rules().Save({text, kDate, amount, check});
    }
    // "ACME", "+" and the amount: the split's parts built, then Save.
    void enterSplit(const char *amount, const std::function<void()> &edit = {})
    {
        // Lower case is accepted as the customer code, and the code must come before "+".
        QString code = QStringLiteral("acme");
        QCOMPARE(rules().InvoiceEntered(code), TPaymentRules::EntryKind::Customer);
        QString plus = QStringLiteral("+");
        // Only after a customer code does "+" yield Split, with the text replaced by "SPLIT".
        QCOMPARE(rules().InvoiceEntered(plus), TPaymentRules::EntryKind::Split);
        QCOMPARE(plus, QStringLiteral("SPLIT"));
        // The split's parts are built before Save. The optional edit callback changes them in
        // between, as the not-ready tests do.
        QVERIFY(rules().PrepareSplit(m(amount)));
        if (edit) edit();
        // Every split saved through this helper carries check 4411, which the history and printed
        // report expect.
        QVERIFY(rules().Save({plus, kDate, QString::fromLatin1(amount), QStringLiteral("4411")}));
    }
    // One string per split part, "invoice paid/balance", taken from display columns 0, 2 and 3 of
    // the split dataset.
    QStringList parts()
    {
        QStringList out;
        data::MemDataset &p = rules().SplitParts();
        for (int r = 0; r < p.recordCount(); ++r)
            out << QStringLiteral("%1 %2/%3").arg(p.displayTextAt(r, 0), p.displayTextAt(r, 2), p.displayTextAt(r, 3));
        return out;
    }
    // The three open invoices of the split, one paid and one void.
    void splitInvoices()
    {
        // Open invoices 2001 (100 with one lab), 2002 (80 with one lab) and 2003 (30, no labs).
        // Then 2004 is fully paid and 2005 is marked VOID; the split must leave both of those
        // alone.
        invoice(2001, "0", "100", {{"0", "100"}});
        invoice(2002, "0", "80", {{"0", "80"}});
        invoice(2003, "0", "30");
        invoice(2004, "50", "0");
        w->invoice(2005, QStringLiteral("ACME"), kRun, "0", {{"Check_No", QStringLiteral("VOID")}});
    }

private slots:
    // ControlNo 57 makes the first transaction number 57.001 and leaves the counter at 58
    // afterwards.
    void init()
    {
        w = std::make_unique<World>();
        db().exec(QStringLiteral("UPDATE sysctrl SET ControlNo = 57"));
        printed.clear();
        // The default hook only records rows. Returning 1 as the first field lets Post go on,
        // while 0 makes Post stop with the printer's error text (see the refusal test).
        rules().PrintConfirmation = [this](const std::vector<TPendingPayment> &rows) {
            printed << rows;
            return print::JobResult{1, QStringLiteral("test"), {}};
        };
    }
    // Resetting the World between slots keeps any table, trigger or hook from leaking into the
    // next test.
    void cleanup() { w.reset(); }

    // ---- one invoice ------------------------------------------------------------------

    void payOneInvoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("paid");             // invoice before
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QStringList>("labs");         // paid/balance of each lab
        QTest::addColumn<QString>("shown");            // the amount box after leaving it
        QTest::addColumn<QString>("invoiceAfter");     // paid/balance
        QTest::addColumn<QStringList>("labsAfter");    // paid/balance
        QTest::addColumn<QString>("history");          // total due/paid/balance
        // Invoice 40 paid/60 due with labs at 20/30 each, paying 60: each lab gets 30, reaching
        // 50.00/0.00. The invoice becomes 100.00/0.00, and the history row records total due 60,
        // paid 60, balance 0.
        QTest::newRow("paid in full") << "60" << "40" << "60" << QStringList{"20/30", "20/30"} << "60.00"
                                      << "100.00/0.00" << QStringList{"50.00/0.00", "50.00/0.00"} << "60.00/60.00/0.00";
        // 50.00 over lab balances 30, 40 and 20 in LabNo order: lab 1 takes 30 (30/0), lab 2 the
        // remaining 20 (20/20), lab 3 nothing. The history then reads 90/50/40.
        QTest::newRow("labs in number order") << "50.00" << "0" << "90" << QStringList{"0/30", "0/40", "0/20"} << "50.00"
                                              << "50.00/40.00" << QStringList{"30.00/0.00", "20.00/20.00", "0.00/20.00"}
                                              << "90.00/50.00/40.00";
    }
    void payOneInvoice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        QFETCH(QStringList, labs);
        // keep owns the Latin-1 bytes so the raw pointers in labRows stay valid while invoice()
        // reads them. The pointers are taken in a second pass, once keep is complete.
        QList<QPair<const char *, const char *>> labRows;
        QList<QByteArray> keep;
        for (const QString &l : labs) {
            keep << l.section(u'/', 0, 0).toLatin1() << l.section(u'/', 1, 1).toLatin1();
        }
        for (int i = 0; i < keep.size(); i += 2) labRows << qMakePair(keep[i].constData(), keep[i + 1].constData());
        // p and b likewise hold the bytes behind the pointers passed to invoice().
        const QByteArray p = paid.toLatin1(), b = balance.toLatin1();
        invoice(1001, p.constData(), b.constData(), labRows);

        // The amount box's text after leaving it is the parsed value formatted back, e.g. "60"
        // shows as "60.00".
        QTEST(TPaymentRules::AmountText(*TPaymentRules::ParseAmount(typed)), "shown");
        QVERIFY(enter(QStringLiteral("1001"), typed));
        // Leaving the invoice box assigned 57.001 and advanced the counter from 57 to 58.
        QCOMPARE(rules().TransNoText(), QStringLiteral("57.001"));
        QCOMPARE(w->count(QStringLiteral("SELECT ControlNo FROM sysctrl")), 58);
        const std::vector<TPendingPayment> pending = rules().Pending();
        QCOMPARE(pending.size(), size_t(1));
        QCOMPARE(pending[0].transNo.text(), QStringLiteral("57.001"));
        QCOMPARE(pending[0].customer, QStringLiteral("ACME"));
        QCOMPARE(pending[0].checkNo, QStringLiteral("."));
        QCOMPARE(pending[0].date, QDate(2024, 3, 15));
        // The pending row's total due is the invoice's balance before the payment (60 in the first
        // row), not paid plus balance.
        QCOMPARE(pending[0].totalDue, m(qPrintable(balance)));

        QVERIFY(rules().Post());
        QCOMPARE(w->user->lastText(), QStringLiteral("Posting Complete"));
        QCOMPARE(printed.size(), 1);
        QTEST(QStringLiteral("%1/%2").arg(invoiceColumn(1001, "Paid").format(), invoiceColumn(1001, "Balance").format()),
              "invoiceAfter");
        // The payment's check number, "." here, is written onto the invoice.
        QCOMPARE(w->value(QStringLiteral("SELECT Check_No FROM Invoices WHERE Invoice_No = 1001")).toString(), QStringLiteral("."));
        QStringList labsAfter;
        for (int i = 1; i <= labs.size(); ++i) {
            const QString lab = QStringLiteral("24-1001-%1").arg(i);
            labsAfter << QStringLiteral("%1/%2").arg(labColumn(lab, "Paid").format(), labColumn(lab, "Balance").format());
        }
        QTEST(labsAfter, "labsAfter");
        // A lab the amount did not reach keeps no payment date.
        if (labs.size() == 3)
            QVERIFY(w->value(QStringLiteral("SELECT Date_Paid FROM Labs WHERE LabNo = '24-1001-3'")).isNull());
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Payments")), 1);
        QTEST(QStringLiteral("%1/%2/%3")
                  .arg(moneyAt(QStringLiteral("SELECT Total_due FROM Payments")).format(),
                       moneyAt(QStringLiteral("SELECT Paid FROM Payments")).format(),
                       moneyAt(QStringLiteral("SELECT Balance FROM Payments")).format()),
              "history");
        QCOMPARE(w->value(QStringLiteral("SELECT Invoice_no FROM Payments")).toString(), QStringLiteral("1001"));
        // A single-invoice payment leaves the split columns NULL. Only split parts fill the S
        // columns (see the split history).
        QVERIFY(w->value(QStringLiteral("SELECT SPaid FROM Payments")).isNull());
        // A successful post empties both pending tables, the payments and the split parts.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")) + w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2s")), 0);
        // Posting clears the current transaction number, so the next entry opens a new batch
        // (58.001 in transactionNumbers).
        QVERIFY(rules().TransNoText().isEmpty());
    }

    // ---- split ------------------------------------------------------------------------

    void splitOverOpenInvoices()
    {
        splitInvoices();
        QString code = QStringLiteral("ACME");
        rules().InvoiceEntered(code);
        QString plus = QStringLiteral("+");
        rules().InvoiceEntered(plus);
        // Each entry in the invoice box takes a number: the customer code got 57.001 and "+" gets
        // 57.002.
        QCOMPARE(rules().TransNoText(), QStringLiteral("57.002"));  // the customer code took 57.001
        // 150 spread in invoice order: 2001 is paid off with 100, 2002 takes the other 50 and
        // keeps 30. 2003 is not reached, and 2004 and 2005 get no part.
        QVERIFY(rules().PrepareSplit(m("150")));
        QCOMPARE(parts(), QStringList({"2001 100.00/0.00", "2002 50.00/30.00"}));
        QCOMPARE(rules().SplitTotal().format(QStringLiteral("###.00")), QStringLiteral("150.00"));
        QCOMPARE(rules().SplitRemainder().format(QStringLiteral("###.00")), QStringLiteral("30.00"));
        // Leaving the amount box again keeps the parts the operator edited.
        rules().SplitParts().last();
        rules().SplitParts().edit();
        rules().SplitParts().fieldByName(QStringLiteral("Paid")).setValue(money("45"));
        rules().SplitParts().post();
        QVERIFY(rules().PrepareSplit(m("150")));
        QCOMPARE(parts(), QStringList({"2001 100.00/0.00", "2002 45.00/35.00"}));
        // CancelSplit throws the edited parts away, so the next PrepareSplit rebuilds the 50/30
        // spread.
        rules().CancelSplit();
        QVERIFY(rules().PrepareSplit(m("150")));
        QCOMPARE(parts(), QStringList({"2001 100.00/0.00", "2002 50.00/30.00"}));
        QVERIFY(rules().Save({plus, kDate, QStringLiteral("150"), QStringLiteral("4411")}));

        // One print holding one pending row (the split) with its two parts. 2003 keeps its 30 and
        // the VOID invoice keeps its check.
        QVERIFY(rules().Post());
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].size(), size_t(1));
        QCOMPARE(printed[0][0].parts.size(), size_t(2));
        QCOMPARE(invoiceColumn(2001, "Balance"), Money());
        QCOMPARE(invoiceColumn(2001, "Paid"), m("100"));
        QCOMPARE(invoiceColumn(2002, "Balance"), m("30"));
        QCOMPARE(invoiceColumn(2002, "Paid"), m("50"));
        QCOMPARE(invoiceColumn(2003, "Balance"), m("30"));
        QCOMPARE(labBalances(2001), QStringList({"0.00"}));
        QCOMPARE(labBalances(2002), QStringList({"30.00"}));
        QCOMPARE(w->value(QStringLiteral("SELECT Check_No FROM Invoices WHERE Invoice_No = 2005")).toString(), QStringLiteral("VOID"));
        QCOMPARE(w->value(QStringLiteral("SELECT Check_No FROM Invoices WHERE Invoice_No = 2002")).toString(), QStringLiteral("4411"));

        // The history: the summary, then one row per part.
        QStringList history;
        // Columns 0 to 7 are printed as money, with "-" for NULL (column 0 as plain text). TransNo
        // is stored as a number and turned back into "57.002" by fromStored.
        QSqlQuery q = db().exec(QStringLiteral("SELECT Invoice_no, Amount_paid, Total_due, Paid, Balance, STotal_Due, SPaid, "
                                               "SBalance, Check_No, Customer_code, TransNo FROM Payments ORDER BY PaymentsRowID"));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < 8; ++c)
                cells << (c == 0 ? q.value(0).toString() : q.value(c).isNull() ? QStringLiteral("-") : Money::fromRaw(q.value(c).toLongLong()).format());
            cells << q.value(8).toString() << q.value(9).toString() << TPayTransNo::fromStored(q.value(10).toDouble()).text();
            history << cells.join(u' ');
        }
        // The summary row carries only Amount_paid. Each part row holds STotal_Due (the invoice's
        // balance before), SPaid and SBalance, e.g. 80 - 50 = 30 for 2002.
        QCOMPARE(history, QStringList({"SPLIT 150.00 - - - - - - 4411 ACME 57.002",
                                       "2001 - - - - 100.00 100.00 0.00 4411 ACME 57.002",
                                       "2002 - - - - 80.00 50.00 30.00 4411 ACME 57.002"}));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2s")), 0);
    }

    // An amount typed with sub-cent digits is rounded where it is typed: the
    // box shows, the split spreads, Save stores and Post checks one value.
    void subCentAmountRoundedOnce_data()
    {
        // Sub-cent digits round half up at typing: 60.005 gives 60.01 and 60.004 gives 60.00.
        // 100.015 gives 100.02, which pays 2001 in full and puts 0.02 on 2002, leaving 79.98.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QString>("balances");  // 2001 and 2002 after posting
        QTest::newRow("half a cent up") << "60.005" << "60.01" << QStringList{"2001 60.01/39.99"} << "39.99 80.00";
        QTest::newRow("below half a cent") << "60.004" << "60.00" << QStringList{"2001 60.00/40.00"} << "40.00 80.00";
        QTest::newRow("over two invoices") << "100.015" << "100.02" << QStringList{"2001 100.00/0.00", "2002 0.02/79.98"}
                                           << "0.00 79.98";
    }
    void subCentAmountRoundedOnce()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        splitInvoices();
        w->customer(QStringLiteral("ACME"));
        TForm_Payments &win = *w->program->payments;
        win.show();
        win.Edit_Date->setText(kDate);
        win.Edit_DateExit();
        // The customer code opens the customer invoices dialog modally. The handler clears the
        // cut-off, refines and accepts it.
        w->user->onModal([](QDialog &d) {
            d.findChild<QCheckBox *>(QStringLiteral("chkCutOffDate"))->setChecked(false);
            d.findChild<QPushButton *>(QStringLiteral("BitBtnRefine"))->click();
            return int(QDialog::Accepted);
        });
        // Key clicks fill the box, and the Exit slot is then called directly in place of moving
        // focus away.
        QTest::keyClicks(win.Edit_Invoice_no, QStringLiteral("acme"));
        win.Edit_Invoice_noExit();
        QTest::keyClicks(win.Edit_Invoice_no, QStringLiteral("+"));
        win.Edit_Invoice_noExit();
        QTest::keyClicks(win.Edit_paid, typed);
        QStringList split;
        QString splitAmount;
        // Leaving the amount box on a split opens the split dialog. Its parts and shown amount are
        // captured before BitBtn1Click closes it.
        w->user->onModal([&](QDialog &d) {
            auto &dlg = static_cast<TForm_PaySplit &>(d);
            split = parts();
            splitAmount = dlg.Label_sAMOUNT->text();
            dlg.BitBtn1Click();
            return dlg.result();
        });
        win.Edit_paidExit();
        // The box and the dialog show the same rounded value, and Save stores that value (next
        // checks).
        QCOMPARE(win.Edit_paid->text(), shown);
        QCOMPARE(splitAmount, shown);
        QTEST(split, "split");
        QTest::mouseClick(win.Button_Save, Qt::LeftButton);
        QCOMPARE(moneyAt(QStringLiteral("SELECT Amount_paid FROM PayNew2")), m(qPrintable(shown)));
        win.BitBtn_PostClick();
        QCOMPARE(w->user->lastText(), QStringLiteral("Posting Complete"));
        win.hide();
        QTEST(QStringLiteral("%1 %2").arg(invoiceColumn(2001, "Balance").format(), invoiceColumn(2002, "Balance").format()),
              "balances");
    }

    // "+" without a customer code typed first is still classified Split, but PrepareSplit refuses
    // and builds no parts.
    void splitNeedsACustomer()
    {
        splitInvoices();
        QString plus = QStringLiteral("+");
        QCOMPARE(rules().InvoiceEntered(plus), TPaymentRules::EntryKind::Split);
        QVERIFY(!rules().PrepareSplit(m("150")));
        QCOMPARE(w->user->lastText(), QStringLiteral("Type the customer's code first, then \"+\" for a split payment."));
        QVERIFY(rules().SplitParts().isEmpty());
    }

    // ---- the check before posting ----------------------------------------------------------

    void splitNotReadyStopsBeforePrint()
    {
        splitInvoices();
        // Part 2002 lowered from 50 to 40 leaves 140 spread of 150, so the split is not ready.
        enterSplit("150", [this] {
            data::MemDataset &p = rules().SplitParts();
            QVERIFY(p.locate(QStringLiteral("Invoice_no"), QStringLiteral("2002")));
            p.edit();
            p.fieldByName(QStringLiteral("Paid")).setValue(money("40"));
            p.post();
            QCOMPARE(rules().SplitTotal(), m("140"));
        });
        // Messages from entering are cleared so that only the post's messages are compared.
        w->user->clear();
        // The check runs before printing: a Yes/No question naming the customer, nothing printed
        // or applied, both parts still pending.
        QVERIFY(!rules().Post());
        QCOMPARE(w->user->texts(), QStringList({"Payment not ready to apply - Review ACME"}));
        QCOMPARE(w->user->shown().last().buttons, ui::Seam::Button::Yes | ui::Seam::Button::No);
        QVERIFY(printed.isEmpty());
        QCOMPARE(invoiceColumn(2001, "Balance"), m("100"));
        QCOMPARE(invoiceColumn(2002, "Balance"), m("80"));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2s")), 2);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Payments")), 0);
    }

    void balanceLimits_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("posts");
        // The balance after the payment must stay within -100.00 to 9000.00. Entry accepts the
        // payment either way, but outside that range the stored Balance is 0.00 and Post refuses:
        // 9060.01 - 60 = 9000.01, and 40 - 140.01 = -100.01.
        QTest::newRow("9,000.00 kept") << "9060.00" << "60.00" << "9000.00" << true;
        QTest::newRow("above 9,000.00") << "9060.01" << "60.00" << "0.00" << false;
        QTest::newRow("-100.00 kept") << "40.00" << "140.00" << "-100.00" << true;
        QTest::newRow("below -100.00") << "40.00" << "140.01" << "0.00" << false;
    }
    void balanceLimits()
    {
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(bool, posts);
        invoice(3001, "0", qPrintable(balance));
        invoice(3002, "0", "25");
        QVERIFY(enter(QStringLiteral("3001"), amount));
        QVERIFY(enter(QStringLiteral("3002"), QStringLiteral("25")));
        QTEST(moneyAt(QStringLiteral("SELECT Balance FROM PayNew2 WHERE Invoice_no = '3001'")).format(), "stored");
        w->user->clear();
        QCOMPARE(rules().Post(), posts);
        if (posts) {
            QCOMPARE(invoiceColumn(3001, "Balance"), m(qPrintable(balance)) - m(qPrintable(amount)));
            return;
        }
        // The refusal adds "Balance does not match" beneath the customer's review line, and
        // nothing is printed.
        QCOMPARE(w->user->texts(), QStringList({"Payment not ready to apply - Review ACME\nBalance does not match"}));
        QVERIFY(printed.isEmpty());
        // Removed, the rest posts.
        const qint64 row = w->value(QStringLiteral("SELECT PayNew2RowID FROM PayNew2 WHERE Invoice_no = '3001'")).toLongLong();
        // Remove asks first and goes ahead only on the Yes answered here. The remaining payment
        // then posts alone, leaving 3001 untouched.
        w->user->answer(ui::Seam::Button::Yes);
        QVERIFY(rules().Remove(row));
        QVERIFY(w->user->texts().last().startsWith(QStringLiteral("Remove the payment 57.001 of ACME (3001)")));
        QVERIFY(rules().Post());
        QCOMPARE(invoiceColumn(3001, "Balance"), m(qPrintable(balance)));
        QCOMPARE(invoiceColumn(3002, "Balance"), Money());
    }

    // ---- entries refused ----------------------------------------------------------------------

    void entryRefused_data()
    {
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        // "01001" is refused as 1001, which already has a payment pending. An unknown invoice gets
        // the same message as one whose balance is 0.
        QTest::newRow("duplicate") << "01001" << "10" << "A payment for this Invoice is already in the File";
        QTest::newRow("balance 0") << "1002" << "10" << "This Invoice is already Paid IN FULL";
        QTest::newRow("no such invoice") << "9999" << "10" << "This Invoice is already Paid IN FULL";
        QTest::newRow("no currency") << "1003" << "abc" << "Not a Legal currency value....";
        QTest::newRow("no amount") << "1003" << "" << "Please enter a value to pay";
    }
    void entryRefused()
    {
        QFETCH(QString, invoice);
        QFETCH(QString, amount);
        // this-> is needed because the QFETCH local named invoice hides the helper.
        this->invoice(1001, "0", "60");
        this->invoice(1002, "60", "0");
        this->invoice(1003, "0", "60");
        // A pending payment for 1001 exists before each refused entry, giving the duplicate row
        // its cause.
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("5")));
        QCOMPARE(w->value(QStringLiteral("SELECT Invoice_no FROM PayNew2")).toString(), QStringLiteral("1001"));
        w->user->clear();
        QVERIFY(!enter(invoice, amount));
        QTEST(w->user->lastText(), "message");
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 1);
    }

    // One pending payment per invoice, split parts included, both ways.
    void onePendingPaymentPerInvoice()
    {
        splitInvoices();
        // 2002 already has a pending single payment, so the split skips it: 2001 takes 100 and
        // 2003 takes 30, leaving 130.00 of 150.00 spread.
        QVERIFY(enter(QStringLiteral("2002"), QStringLiteral("20")));
        enterSplit("150");
        // After Save the dialog dataset is empty and its rows live in PayNew2s.
        QCOMPARE(parts(), QStringList());  // saved: the dialog's rows are the table's now
        QStringList stored;
        QSqlQuery q = db().exec(QStringLiteral("SELECT Invoice_no, Paid, Balance FROM PayNew2s ORDER BY PayNew2sRowID"));
        while (q.next())
            stored << QStringLiteral("%1 %2/%3").arg(q.value(0).toString(), Money::fromRaw(q.value(1).toLongLong()).format(),
                                                   Money::fromRaw(q.value(2).toLongLong()).format());
        QCOMPARE(stored, QStringList({"2001 100.00/0.00", "2003 30.00/0.00"}));  // 2002 left out
        QVERIFY(!rules().Post());  // 130.00 of 150.00 spread: not ready
        QCOMPARE(w->user->lastText(), QStringLiteral("Payment not ready to apply - Review ACME"));
        const qint64 split = w->value(QStringLiteral("SELECT PayNew2RowID FROM PayNew2 WHERE Invoice_no = 'SPLIT'")).toLongLong();
        w->user->answer(ui::Seam::Button::Yes);
        // Removing the split removes its parts too.
        QVERIFY(rules().Remove(split));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2s")), 0);

        // Reversed: the split first, then a payment on one of its invoices is refused.
        const qint64 single = w->value(QStringLiteral("SELECT PayNew2RowID FROM PayNew2 WHERE Invoice_no = '2002'")).toLongLong();
        w->user->answer(ui::Seam::Button::Yes);
        QVERIFY(rules().Remove(single));
        enterSplit("150");
        w->user->clear();
        // With the split's part on 2002 pending, a single payment on 2002 is refused.
        QVERIFY(!enter(QStringLiteral("2002"), QStringLiteral("20")));
        QCOMPARE(w->user->lastText(), QStringLiteral("A payment for this Invoice is already in the File"));
        // The rebuilt split covers 2001 (100) and 2002 (50), so 2003 keeps its 30.
        QVERIFY(rules().Post());
        QCOMPARE(invoiceColumn(2002, "Paid"), m("50"));
        QCOMPARE(invoiceColumn(2002, "Balance"), m("30"));
        QCOMPARE(invoiceColumn(2001, "Balance"), Money());
        QCOMPARE(invoiceColumn(2003, "Balance"), m("30"));
    }

    // ---- transaction numbers ----------------------------------------------------------------------

    void transactionNumbers()
    {
        invoice(1001, "0", "60");
        invoice(1002, "0", "60");
        invoice(1003, "0", "60");
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("10")));
        QCOMPARE(rules().TransNoText(), QStringLiteral("57.001"));
        QVERIFY(enter(QStringLiteral("1002"), QStringLiteral("10")));
        QCOMPARE(rules().TransNoText(), QStringLiteral("57.002"));
        QVERIFY(rules().Post());
        QVERIFY(rules().TransNoText().isEmpty());
        QVERIFY(enter(QStringLiteral("1003"), QStringLiteral("10")));
        // After the post the counter, already at 58, hands out 58.001 and moves to 59.
        QCOMPARE(rules().TransNoText(), QStringLiteral("58.001"));
        QCOMPARE(w->count(QStringLiteral("SELECT ControlNo FROM sysctrl")), 59);
        QCOMPARE(TPayTransNo::fromStored(w->value(QStringLiteral("SELECT TransNo FROM PayNew2")).toDouble()).text(),
                 QStringLiteral("58.001"));
        QStringList history;
        QSqlQuery q = db().exec(QStringLiteral("SELECT TransNo FROM Payments ORDER BY PaymentsRowID"));
        while (q.next()) history << TPayTransNo::fromStored(q.value(0).toDouble()).text();
        QCOMPARE(history, QStringList({"57.001", "57.002"}));

        // After .999 the next batch.
        for (int i = 2; i <= 999; ++i) QVERIFY(rules().AssignTransNumber());
        QCOMPARE(rules().TransNoText(), QStringLiteral("58.999"));
        QVERIFY(rules().AssignTransNumber());
        QCOMPARE(rules().TransNoText(), QStringLiteral("59.001"));
        QCOMPARE(w->count(QStringLiteral("SELECT ControlNo FROM sysctrl")), 60);

        // Without a counter row no number is handed out.
        rules().ClearTransNo();
        db().exec(QStringLiteral("DELETE FROM sysctrl"));
        QString text = QStringLiteral("1001");
        QCOMPARE(rules().InvoiceEntered(text), TPaymentRules::EntryKind::None);
        QVERIFY(rules().TransNoText().isEmpty());
        QCOMPARE(w->user->lastText(), QStringLiteral("Could not find key :ControlNo (APP0901)"));
    }

    // ---- posting: all or nothing ------------------------------------------------------------------

    void refusedUpdateUndoesThePosting()
    {
        invoice(1001, "0", "60", {{"0", "60"}});
        invoice(1002, "0", "90", {{"0", "90"}});
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("60")));
        QVERIFY(enter(QStringLiteral("1002"), QStringLiteral("50")));
        // The trigger refuses any update of invoice 1002, in PostgreSQL syntax or in the other
        // engine's SQLite syntax. 1001's update comes first and must be undone with it.
        if (db().isPostgres()) {
            db().exec(QStringLiteral("CREATE FUNCTION refuse_1002() RETURNS trigger AS $$ BEGIN "
                                     "IF NEW.Invoice_No = 1002 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                     "LANGUAGE plpgsql"));
            db().exec(QStringLiteral("CREATE TRIGGER refuse_1002 BEFORE UPDATE ON Invoices FOR EACH ROW EXECUTE FUNCTION refuse_1002()"));
        } else {
            db().exec(QStringLiteral("CREATE TRIGGER refuse_1002 BEFORE UPDATE ON Invoices WHEN NEW.Invoice_No = 1002 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        w->user->clear();
        // The print and the Yes come before the transaction. The refusal rolls back 1001's
        // invoice, lab and history rows and keeps both pending rows.
        QVERIFY(!rules().Post());
        QCOMPARE(w->user->texts(),
                 QStringList({"Confirm Posting Report. Continue with Posting ?", "Payment DID NOT POST !!!!!ACME"}));
        QCOMPARE(printed.size(), 1);  // printed and confirmed before the transaction
        QCOMPARE(invoiceColumn(1001, "Balance"), m("60"));
        QCOMPARE(invoiceColumn(1001, "Paid"), Money());
        QCOMPARE(labBalances(1001), QStringList({"60.00"}));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Payments")), 0);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 2);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'PAY001'")), 1);
        // One PAY001 error-log row naming the refused payment's number, customer and invoice.
        QVERIFY(w->value(QStringLiteral("SELECT ErrMsg FROM errlog WHERE ErrNbr = 'PAY001'")).toString().contains(QStringLiteral("57.002 ACME 1002")));
    }

    // The connection gone under a posting: the warning, and the error-log row
    // kept on the operator's side until the database can take it.
    void connectionLostWhilePosting()
    {
        invoice(1001, "0", "60", {{"0", "60"}});
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("60")));
        // The hook closes the connection right after printing, so the posting itself runs without
        // one.
        rules().PrintConfirmation = [this](const std::vector<TPendingPayment> &rows) {
            printed << rows;
            db().close();
            return print::JobResult{1, QStringLiteral("test"), {}};
        };
        w->user->clear();
        QVERIFY(!rules().Post());
        QCOMPARE(w->user->texts(),
                 QStringList({"Confirm Posting Report. Continue with Posting ?", "Payment DID NOT POST !!!!!ACME"}));
        // The error-log row could not be written and is held by the application object.
        QCOMPARE(w->appl->pendingErrLogRows(), 1);
        // The next start writes it.
        auto again = w->t->openAnother();
        TdmXAppl nextStart(*again);
        QCOMPARE(nextStart.pendingErrLogRows(), 0);
        QCOMPARE(testsupport::count(*again, QStringLiteral("SELECT COUNT(*) FROM errlog WHERE ErrNbr = 'PAY001' "
                                                           "AND ErrMsg LIKE '57.001 ACME 1001: %'")),
                 1);
        QCOMPARE(testsupport::count(*again, QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 1);
    }

    // A split part refused names the split's warning; a print refused stops before anything changes.
    void refusalsBeforeAndInsideTheTransaction()
    {
        splitInvoices();
        enterSplit("150");
        // Another desk pays invoice 2002 meanwhile (its balance moves after the check).
        rules().PrintConfirmation = [this](const std::vector<TPendingPayment> &rows) {
            printed << rows;
            db().exec(QStringLiteral("UPDATE Invoices SET Balance = 70 * 10000, Paid = 10 * 10000 WHERE Invoice_No = 2002"));
            return print::JobResult{1, QStringLiteral("test"), {}};
        };
        w->user->clear();
        QVERIFY(!rules().Post());
        // A split's failure message differs from a single payment's: "!!!! ACME" rather than
        // "!!!!!ACME".
        QCOMPARE(w->user->texts(),
                 QStringList({"Confirm Posting Report. Continue with Posting ?", "Payment DID NOT POST !!!! ACME"}));
        QCOMPARE(invoiceColumn(2001, "Balance"), m("100"));
        // The 50.00 part was not applied to the moved balance of 70.
        QCOMPARE(invoiceColumn(2002, "Balance"), m("70"));  // never 30.00 with 60.00 paid
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2s")), 2);

        rules().PrintConfirmation = [](const std::vector<TPendingPayment> &) {
            return print::JobResult{0, QStringLiteral("velmora-closed"), QStringLiteral("The printer refuses jobs.")};
        };
        w->user->clear();
        // The check compares each invoice's balance with the stored part. 2002 now shows 70 where
        // 80 was stored, so the refusal comes before printing.
        QVERIFY(!rules().Post());
        // The check sees 2002 moved: nothing printed.
        QCOMPARE(w->user->texts(), QStringList({"Payment not ready to apply - Review ACME\nBalance does not match."}));
        // With 2002 back at 80 the check passes and the failed print stops the post, showing the
        // printer's error text.
        db().exec(QStringLiteral("UPDATE Invoices SET Balance = 80 * 10000, Paid = 0 WHERE Invoice_No = 2002"));
        w->user->clear();
        QVERIFY(!rules().Post());
        QCOMPARE(w->user->texts(),
                 QStringList({"The Payment Confirmation Report was not printed: The printer refuses jobs.\nNothing was posted."}));
        QCOMPARE(invoiceColumn(2001, "Balance"), m("100"));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 1);

        // Cancel at the question changes nothing either.
        rules().PrintConfirmation = [](const std::vector<TPendingPayment> &) { return print::JobResult{1, {}, {}}; };
        // Cancel at the confirmation question returns false and leaves balances and pending rows
        // unchanged.
        w->user->answer(ui::Seam::Button::Cancel);
        QVERIFY(!rules().Post());
        QCOMPARE(invoiceColumn(2001, "Balance"), m("100"));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 1);
    }

    // A row saved after the posting read its rows stays pending.
    void rowSavedMeanwhileStaysPending()
    {
        invoice(1001, "0", "60");
        invoice(1002, "0", "60");
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("60")));
        // During the print a second connection inserts a pending row for 1002 (amounts raw, 100000
        // = 10.00).
        rules().PrintConfirmation = [this](const std::vector<TPendingPayment> &rows) {
            printed << rows;
            auto other = w->t->openAnother();
            other->exec(QStringLiteral("INSERT INTO PayNew2 (TransNo, Invoice_no, Customer_code, Amount_paid, Total_due, Paid, "
                                       "Balance, Check_No) VALUES (90.001, '1002', 'ACME', 100000, 600000, 100000, 500000, '.')"));
            return print::JobResult{1, {}, {}};
        };
        // Post applies only the rows it read before printing. 1002 keeps its balance and its new
        // row stays pending.
        QVERIFY(rules().Post());
        QCOMPARE(invoiceColumn(1001, "Balance"), Money());
        QCOMPARE(invoiceColumn(1002, "Balance"), m("60"));
        QCOMPARE(w->value(QStringLiteral("SELECT Invoice_no FROM PayNew2")).toString(), QStringLiteral("1002"));
    }

    // Two programs posting the same pending rows at once apply them once; the
    // one that came second prints no confirmation and is told that the other
    // one posted them.
    void twoProgramsPostOnce()
    {
        invoice(1001, "40", "60", {{"20", "30"}, {"20", "30"}});
        invoice(1002, "0", "90");
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("60")));
        QVERIFY(enter(QStringLiteral("1002"), QStringLiteral("50")));
        QList<int> out;
        // Two probe processes get the same data setting and start together. out gets three numbers
        // from each: posted, confirmations printed, told.
        const QString failure = probes::runTogether(QStringLiteral(PAYMENTS_PROBE),
                                                    QList<QStringList>(2, QStringList{w->t->dataSetting()}), out);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(out.size(), 6);
        // posted, confirmations printed, told "posted at another desk"
        QStringList outcomes{QStringLiteral("%1 %2 %3").arg(out[0]).arg(out[1]).arg(out[2]),
                             QStringLiteral("%1 %2 %3").arg(out[3]).arg(out[4]).arg(out[5])};
        // Sorting makes the check independent of which process won.
        outcomes.sort();
        QCOMPARE(outcomes, QStringList({"0 0 1", "1 1 0"}));
        // 1001 (40 paid, 60 due) is applied once, so paid is 100 and not 160. There is one history
        // row per payment.
        QCOMPARE(invoiceColumn(1001, "Paid"), m("100"));
        QCOMPARE(invoiceColumn(1001, "Balance"), Money());
        QCOMPARE(invoiceColumn(1002, "Paid"), m("50"));
        QCOMPARE(labBalances(1001), QStringList({"0.00", "0.00"}));
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Payments")), 2);
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 0);
    }

    // Of the payments the operator sees, one was posted at another desk
    // meanwhile: the operator is told, and the others are printed and posted.
    void somePostedElsewhere()
    {
        invoice(1001, "0", "60");
        invoice(1002, "0", "90");
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("60")));
        QVERIFY(enter(QStringLiteral("1002"), QStringLiteral("50")));
        QList<qint64> shown;
        // The rows the operator sees are fixed here, before the other connection deletes 1001's
        // pending row.
        for (const TPendingPayment &p : rules().Pending()) shown << p.rowId;
        auto other = w->t->openAnother();
        other->exec(QStringLiteral("DELETE FROM PayNew2 WHERE Invoice_no = '1001'"));
        w->user->clear();
        // The operator is told first that one row was posted elsewhere, then asked to confirm.
        // Only 1002 is printed and posted (90 - 50 = 40).
        QVERIFY(rules().Post(shown));
        QCOMPARE(w->user->texts(), QStringList({TPaymentRules::SomePostedElsewhereText(1),
                                                "Confirm Posting Report. Continue with Posting ?", "Posting Complete"}));
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].size(), size_t(1));
        QCOMPARE(printed[0][0].invoiceNo, QStringLiteral("1002"));
        QCOMPARE(invoiceColumn(1002, "Balance"), m("40"));
        QCOMPARE(invoiceColumn(1001, "Balance"), m("60"));
    }

    // ---- the printed confirmation ------------------------------------------------------------------

    void confirmationPrintsOnTheDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        // The report must reach the PDF queue as the default printer, since the PDF is read back
        // from it.
        QCOMPARE(print::defaultPrinter(), testsupport::PdfQueue);
        splitInvoices();
        invoice(1001, "40", "1260");
        // A thousands separator in the amount is accepted. 1260 - 1200 leaves 60.00 on the printed
        // line.
        QVERIFY(enter(QStringLiteral("1001"), QStringLiteral("1,200")));
        enterSplit("150");
        TQR_PaymentConfirmation report;
        // A fixed print time keeps the report text independent of the clock.
        report.printTime = QDateTime(QDate(2024, 3, 15), QTime(9, 30));
        report.SetRows(rules().Pending());
        // A job id above the queue's last one proves that Print submitted a new job.
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        const print::JobResult job = report.Print();
        QVERIFY2(job.ok(), qPrintable(job.error));
        QVERIFY(job.jobId > before);
        const QString pdf = testsupport::waitForPdf(job.jobId);
        QVERIFY(!pdf.isEmpty());
        const QString text = testsupport::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Payment Confirmation Report")), qPrintable(text));
        for (const char *caption : {"Customer Code", "Invoice Paid", "Amount", "Total Due", "Balance", "Payment Date",
                                    "Split Payment Information", "03/15/2024"})
            QVERIFY2(text.contains(QLatin1String(caption)), caption);
        // The first line of the PDF text whose simplified form starts with the prefix, or empty if
        // none.
        const auto line = [&text](const QString &start) {
            for (const QString &l : text.split(u'\n'))
                if (l.simplified().startsWith(start)) return l.simplified();
            return QString();
        };
        QCOMPARE(line(QStringLiteral("ACME 1001")), QStringLiteral("ACME 1001 1,200.00 1,260.00 60.00 03/15/2024 ."));
        QCOMPARE(line(QStringLiteral("ACME SPLIT")), QStringLiteral("ACME SPLIT 150.00 150.00 0.00 03/15/2024 4411"));
        QCOMPARE(line(QStringLiteral("2001")), QStringLiteral("2001 100.00 100.00 0.00"));
        QCOMPARE(line(QStringLiteral("2002")), QStringLiteral("2002 50.00 80.00 30.00"));
        // Totals: 1200 + 150 = 1,350.00 paid, 1260 + 150 = 1,410.00 due, 60 + 0 = 60.00 balance.
        // Part lines are not counted again.
        QCOMPARE(line(QStringLiteral("TOTAL:")), QStringLiteral("TOTAL: 1,350.00 1,410.00 60.00"));
    }

    // ---- the window -------------------------------------------------------------------------------

    // An amount whose balance after it no amount can hold: the currency
    // message at Save, nothing saved, the window running on.
    void windowRefusesAnAmountBeyondTheRange_data()
    {
        QTest::addColumn<QString>("amount");
        // Each amount reaches Save through real key presses and the real Save button.
        QTest::newRow("minus") << "-922337203685477";
        QTest::newRow("brackets") << "(922337203685477)";
    }
    void windowRefusesAnAmountBeyondTheRange()
    {
        QFETCH(QString, amount);
        invoice(1001, "0", "60");
        w->customer(QStringLiteral("ACME"));
        WorkingDate = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
        TForm_Payments &win = *w->program->payments;
        win.show();
        // Focus and key clicks need the window actually exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.Edit_Invoice_no->setFocus();
        QTest::keyClicks(win.Edit_Invoice_no, QStringLiteral("1001"));
        win.Edit_paid->setFocus();
        QTest::keyClicks(win.Edit_paid, amount);
        w->user->clear();
        QTest::mouseClick(win.Button_Save, Qt::LeftButton);
        // Exactly one message, the currency one. Nothing is saved and the invoice is untouched.
        QCOMPARE(testsupport::messages(*w->user), QStringList{QStringLiteral("Not a Legal currency value....")});
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM PayNew2")), 0);
        QCOMPARE(invoiceColumn(1001, "Balance"), m("60"));
        QVERIFY(win.isVisible());
        win.close();
    }

    void windowEntersAndPosts()
    {
        splitInvoices();
        invoice(1001, "40", "60", {{"20", "30"}, {"20", "30"}});
        w->customer(QStringLiteral("ACME"));
        WorkingDate = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
        TForm_Payments &win = *w->program->payments;
        QCOMPARE(win.windowTitle(), QStringLiteral("Payments"));
        win.show();  // shown: FormShow
        // No transaction number is shown until an invoice box is left.
        QVERIFY(win.Label_TransNo->text().isEmpty());
        win.Edit_Date->setText(kDate);
        win.Edit_DateExit();
        // One invoice.
        win.Edit_Invoice_no->setText(QStringLiteral("1001"));
        win.Edit_Invoice_noExit();
        // Leaving the box with 1001 assigns 57.001, enables Save and selects that one invoice into
        // Query_Invoice.
        QCOMPARE(win.Label_TransNo->text(), QStringLiteral("57.001"));
        QVERIFY(win.Button_Save->isEnabled());
        QCOMPARE(w->acct->Query_Invoice->recordCount(), 1);
        win.Edit_paid->setText(QStringLiteral("60"));
        win.Edit_paidExit();
        QCOMPARE(win.Edit_paid->text(), QStringLiteral("60.00"));
        win.Button_SaveClick();
        // Save clears the invoice box but keeps the date for the next entry.
        QVERIFY(win.Edit_Invoice_no->text().isEmpty());
        QCOMPARE(win.Edit_Date->text(), kDate);
        // The customer's open invoices, then the split.
        // A customer code shows the customer invoices window for it, modally;
        // its selection (here without the cut-off) stays in Query_Invoice.
        QString invoicesShown;
        w->user->onModal([&](QDialog &d) {
            invoicesShown = d.objectName() + QLatin1Char(' ') + d.findChild<QLabel *>(QStringLiteral("Label_CustomerCode"))->text();
            d.findChild<QCheckBox *>(QStringLiteral("chkCutOffDate"))->setChecked(false);
            d.findChild<QPushButton *>(QStringLiteral("BitBtnRefine"))->click();
            return int(QDialog::Accepted);
        });
        win.Edit_Invoice_no->setText(QStringLiteral("acme"));
        win.Edit_Invoice_noExit();
        // A customer code alone cannot be saved, so Save is disabled.
        QVERIFY(!win.Button_Save->isEnabled());
        QCOMPARE(invoicesShown, QStringLiteral("Form_CustInv ACME"));
        // Without the cut-off, Query_Invoice holds every ACME invoice.
        QCOMPARE(w->acct->Query_Invoice->recordCount(),
                 w->count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Customer_code = 'ACME'")));
        win.Edit_Invoice_no->setText(QStringLiteral("+"));
        win.Edit_Invoice_noExit();
        QCOMPARE(win.Edit_Invoice_no->text(), QStringLiteral("SPLIT"));
        // 57.001 went to 1001 and 57.002 to the customer code, so "+" gets 57.003.
        QCOMPARE(win.Label_TransNo->text(), QStringLiteral("57.003"));
        win.Edit_paid->setText(QStringLiteral("150"));
        win.Edit_CheckNo->setText(QStringLiteral("4411"));
        QStringList splitShown;
        w->user->onModal([&](QDialog &split) {
            auto &dlg = static_cast<TForm_PaySplit &>(split);
            splitShown << dlg.windowTitle() << dlg.Label_sAMOUNT->text() << dlg.Label_sTOTAL->text()
                       << dlg.Label_sREMAINDER->text();
            dlg.show();
            dlg.grab().save(QStringLiteral("/tmp/payments-split.png"));
            dlg.BitBtn1Click();
            return dlg.result();
        });
        win.Edit_paidExit();
        // The dialog shows amount 150.00, total spread 150.00 and remainder 30.00, the same values
        // as in splitOverOpenInvoices.
        QCOMPARE(splitShown, QStringList({"Split Payment - ACME", "150.00", "150.00", "30.00"}));
        QVERIFY(win.Button_Save->isEnabled());
        win.Button_SaveClick();
        // Two pending rows: 1001 and the split.
        QCOMPARE(w->acct->Table_PayNew->recordCount(), 2);
        win.DBGrid_PayNewDblClick();
        // A double click on the pending grid only shows this message.
        QCOMPARE(w->user->lastText(), QStringLiteral("Double Click the row - this will let you edit later"));
        win.grab().save(QStringLiteral("/tmp/payments-window.png"));
        // Comment on an invoice of the upper grid, typed into the void's comment dialog.
        w->user->onModal([](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Paid by phone"));
            return int(QDialog::Accepted);
        });
        win.Edit_Invoice_no->setText(QStringLiteral("2003"));
        win.Edit_Invoice_noExit();
        win.Comment1Click();
        QCOMPARE(w->value(QStringLiteral("SELECT Comment FROM Invoices WHERE Invoice_No = 2003")).toString(),
                 QStringLiteral("Paid by phone"));
        win.Edit_Invoice_no->clear();
        win.BitBtn_PostClick();
        QCOMPARE(w->user->lastText(), QStringLiteral("Posting Complete"));
        // Posting from the window clears the number label and empties the pending table.
        QVERIFY(win.Label_TransNo->text().isEmpty());
        QCOMPARE(w->acct->Table_PayNew->recordCount(), 0);
        win.hide();
        QCOMPARE(invoiceColumn(1001, "Paid"), m("100"));
        QCOMPARE(invoiceColumn(2002, "Balance"), m("30"));
        // Four history rows: 1001, the split summary, and its two parts.
        QCOMPARE(w->count(QStringLiteral("SELECT COUNT(*) FROM Payments")), 4);
    }
};

// Entry point running TestPayments. The moc output included below is needed because Q_OBJECT is
// declared inside this .cpp file.
VELMORA_DB_TEST_MAIN(TestPayments)
#include "tst_payments.moc"
