// The customer invoices window on both engines, on one customer's invoices
// of types "I1", "M1", "SI" and none (one voided, one without run date):
// customer mode with and without cut-off, the name shown, ranges and the
// typed numbers refused; the void (one transaction, a second void, a payment
// posted meanwhile, a failure at the invoice update) and an on-demand run
// billing the voided labs again; reprints by type into the CUPS PDF queue,
// read back with pdftotext; "Reprint - ALL" from the third of five; the
// jumps to the customer and the history; and the window modal to the main
// window only, the customer window opened from it taking a click sent
// through the window system.
#include "platform/data/DbGrid.h"
#include "reporting/billing/CustInv.h"
#include "reporting/billing/CustInvRules.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/ReportProcess.h"
#include "reporting/billing/ReviewInv.h"
#include "reporting/billing/VoidMess.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "tests/support/AccountsFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/Checks.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using accountsfixture::money;
using accountsfixture::World;

namespace {

// The fixed "today" that init installs as TForm_CustInv::Today; a void stamps it as Date_Paid, and
// the on-demand run uses it as the invoice date.
const QDate kToday(2026, 5, 4);

// Turns a decimal amount into Money's raw integer, so sums read back with toLongLong can be
// compared directly; e.g. raw("75.00") matches SUM(Total_due) of three 25.00 labs.
qint64 raw(const char *amount)
{
    return money(amount).value<data::Money>().raw();
}

// Collects every record's Invoice_No in dataset order, reading each row by index with valueAt
// rather than stepping with first/next.
QList<int> numbers(data::Dataset &ds)
{
    QList<int> out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldByName("Invoice_No").index()).toInt();
    return out;
}

}  // namespace

// Each test function gets a fresh World from init: a database with the fixture, the accounts and
// customer modules, and the program's windows.
class TestCustInv : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // Borrowed from the World's program, not owned; cleanup clears it before the World is
    // destroyed.
    TForm_CustInv *win = nullptr;

    data::Db &db() { return w->db(); }
    data::QueryDataset &invoices() { return *w->acct->Query_Invoice; }
    QStringList messages() const { return testsupport::messages(*w->user); }
    // Only the Modal entries the scripted user saw, in order; their text is the dialog's name,
    // e.g. "frmVoidMess".
    QStringList modals() const
    {
        QStringList m;
        for (const auto &s : w->user->shown())
            if (s.kind == ui::ScriptedSeam::Kind::Modal) m << s.text;
        return m;
    }
    // A lab with a NULL Invoice_no reads as -1, so an unlinked lab can't be mistaken for any
    // invoice.
    int labInvoice(const char *labNo)
    {
        return w->value("SELECT COALESCE(Invoice_no, -1) FROM Labs WHERE LabNo = :n", {{"n", labNo}}).toInt();
    }
    // Balance is derived as total minus paid: L5B's 20.00 - 4.50 gives the 15.50 that the balance
    // reprint expects. Billing_type and Location are defaulted only when the caller leaves them
    // out; L4 gives COM instead. Every lab belongs to LAKE.
    void readyLab(const char *labNo, const char *type, const char *total, const char *paid, QVariantMap more = {})
    {
        const data::Money t = money(total).value<data::Money>(), p = money(paid).value<data::Money>();
        more.insert("Total_due", QVariant::fromValue(t));
        more.insert("Paid", QVariant::fromValue(p));
        more.insert("Balance", QVariant::fromValue(t - p));
        more.insert("Date_received", QDate(2026, 2, 20));
        more.insert("Date_analysis", QDate(2026, 2, 21));
        more.insert("Date_reported", QDate(2026, 2, 25));
        more.insert("Tech", "JS");
        if (!more.contains("Billing_type")) more.insert("Billing_type", "EOM");
        if (!more.contains("Location")) more.insert("Location", "Kitchen tap");
        w->lab(labNo, "LAKE", type, more);
    }
    // Lakeside's invoices: 4999 without run date, 5000 voided, 5001 interest,
    // 5002 made at print time, 5003 three labs, 5004 microbiology run, 5005
    // two labs of one purchase order (balances 50.00 and 15.50); HILL's 5010.
    void fixture()
    {
        // LAKE's address 1 supplies the name shown beside the code and printed on the invoice.
        w->customer("LAKE", {}, {{"WSName", "Lakeside Water District"}});
        w->address("LAKE", "1", {{"Name", "Lakeside Water District"}, {"add", "410 Shore Rd"}, {"City_st", "Bend"},
                                 {"Zip", "97701"}});
        w->customer("HILL", {}, {{"WSName", "Hill Farm"}});
        w->address("HILL", "1", {{"Name", "Hill Farm"}});
        // Inserted directly rather than through invoice(), so 4999 has no run date: listed without
        // a cut-off, dropped by any cut-off.
        w->insert("Invoices", {{"Invoice_No", 4999}, {"Customer_code", "LAKE"}, {"Type", "I1"}, {"Total", money("12.00")},
                               {"Paid", money("0")}, {"Balance", money("12.00")}});
        // Already voided (Check_No "VOID"), so voiding it again is refused.
        w->invoice(5000, "LAKE", QDate(2025, 12, 1), "0", {{"Type", "I1"}, {"Check_No", "VOID"}, {"Comment", "Billed twice"},
                                                           {"Date_Paid", QDate(2025, 12, 5)}});
        w->invoice(5001, "LAKE", QDate(2026, 1, 31), "1.50", {{"Type", "SI"}});
        w->invoice(5002, "LAKE", QDate(2026, 2, 10), "30.00");
        // 5002 is given no Type, so its reprint prints nothing.
        readyLab("L2", "C", "30.00", "0", {{"Invoice_no", 5002}});
        w->invoice(5003, "LAKE", QDate(2026, 3, 1), "75.00", {{"Type", "I1"}});
        // Three labs at 25.00 each add up to the invoice's 75.00.
        for (const char *l : {"L3A", "L3B", "L3C"}) readyLab(l, "C", "25.00", "0", {{"Invoice_no", 5003}});
        w->chem("L3A", "1", "PH", "pH");
        w->invoice(5004, "LAKE", QDate(2026, 3, 15), "25.00", {{"Type", "M1"}});
        // The only "M1" invoice; its reprint prints both the invoice and the Micro1 report.
        readyLab("L4", "M", "25.00", "0", {{"Invoice_no", 5004}, {"Billing_type", "COM"}, {"Report_nox", "1"}});
        w->h2o("L4", "Well");
        // 4.50 paid of 70.00 leaves 65.50, which equals the two labs' balances, 50.00 + 15.50.
        w->invoice(5005, "LAKE", QDate(2026, 4, 1), "70.00",
                   {{"Type", "I1"}, {"Paid", money("4.50")}, {"Balance", money("65.50")}});
        readyLab("L5A", "C", "50.00", "0", {{"Invoice_no", 5005}, {"Po", "PO-88"}});
        readyLab("L5B", "C", "20.00", "4.50", {{"Invoice_no", 5005}, {"Po", "PO-88"}});
        w->chem("L5A", "1", "NO3", "Nitrate");
        w->chem("L5B", "1", "COLI", "Total Coliform");
        // HILL's only invoice; it lets a number range span two customers.
        w->invoice(5010, "HILL", QDate(2026, 3, 1), "25.00", {{"Type", "I1"}});
    }
    // The cut-off box is ticked exactly when a date is given. The date is set only then, so
    // otherwise dbeCutOffDate keeps whatever it held.
    void listCustomer(const QString &code, const QDate &cutOff = {})
    {
        win->setCustomerMode(true);
        win->chkCutOffDate->setChecked(cutOff.isValid());
        if (cutOff.isValid()) win->dbeCutOffDate->setDate(cutOff);
        win->Label_CustomerCode->setText(code);
        win->BitBtnRefineClick();
    }
    // The texts go in unparsed, so the window's own checks on blank, letters, fractions and
    // overflow are what get tested.
    void listRange(const QString &first, const QString &last)
    {
        win->setCustomerMode(false);
        win->dbeStartingInvoice->setText(first);
        win->dbeLastInvoice->setText(last);
        win->BitBtnRefineClick();
    }
    // The comment dialog answered: OK with the text typed, or Cancel.
    void answerComment(const QString &typed, bool ok = true)
    {
        w->user->onModal([typed, ok](QDialog &d) {
            auto &m = dynamic_cast<TfrmVoidMess &>(d);
            m.show();
            QTest::keyClicks(m.Edit1, typed);
            (ok ? m.BitBtn_OK : m.BitBtn_Cancel)->click();
            return m.result();
        });
    }
    // Print control answered with Print, count times.
    void printWindows(int count, QStringList *names = nullptr)
    {
        for (int i = 0; i < count; ++i)
            w->user->onModal([names](QDialog &d) {
                auto &p = dynamic_cast<TfrmPrintCtrl &>(d);
                if (names) *names << p.rules().gsReportName;
                p.bbnPrint->click();
                return p.result();
            });
    }
    // The engine name in the report titles keeps each engine's jobs apart on the shared PDF queue;
    // printed filters by title.
    QString invoiceTitle() const { return QStringLiteral("Invoice custinv ") + testsupport::engineName(); }
    QString microTitle() const { return QStringLiteral("Micro1 custinv ") + testsupport::engineName(); }
    // The texts of the jobs printed after the queue's job before, for the titles.
    QStringList printed(int before, const QString &title)
    {
        QStringList texts;
        for (const auto &job : testsupport::jobsAfter(testsupport::PdfQueue, before, {title}))
            texts << testsupport::pdfText(testsupport::waitForPdf(job.id));
        return texts;
    }

private slots:
    // Today is replaced and the fixture built before any test code runs. The report titles are set
    // on the shared templates for this engine.
    void init()
    {
        w = std::make_unique<World>();
        win = w->program->custInv.get();
        TForm_CustInv::Today = [] { return kToday; };
        fixture();
        QR_Invoice3->title = invoiceTitle();
        qrxMicro1Full->title = microTitle();
    }
    // win points into the World's program, so it is cleared first. jFilterInvoice is global and
    // set by the jumps, so it goes back to 0 for the next test.
    void cleanup()
    {
        win = nullptr;
        w.reset();
        jFilterInvoice = 0;
    }

    // Customer mode: the customer's invoices by number (voided ones too),
    // the cut-off on or after the run date (none without one), the last current.
    void customerMode_data()
    {
        // 2026-02-10 is 5002's own run date and keeps 5002, so the cut-off is inclusive.
        // 2026-04-02 falls after 5005's 2026-04-01, leaving nothing; 4999 is dropped by either
        // date.
        QTest::addColumn<QDate>("cutOff");
        QTest::addColumn<QList<int>>("listed");
        QTest::newRow("no cut-off") << QDate() << QList<int>{4999, 5000, 5001, 5002, 5003, 5004, 5005};
        QTest::newRow("cut-off on a run date") << QDate(2026, 2, 10) << QList<int>{5002, 5003, 5004, 5005};
        QTest::newRow("cut-off after every run") << QDate(2026, 4, 2) << QList<int>{};
    }
    void customerMode()
    {
        QFETCH(QDate, cutOff);
        QFETCH(QList<int>, listed);
        listCustomer("LAKE", cutOff);
        QCOMPARE(numbers(invoices()), listed);
        // With a current record, recNo equal to the count means the last invoice is current (7 for
        // seven). The check is skipped on an empty list.
        if (!listed.isEmpty()) QCOMPARE(invoices().recNo(), listed.size());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
    }

    // Shown for a customer by another window: that customer's site name beside
    // the code, whatever the lookup's current address is; closing clears the
    // code and keeps the list.
    void shownForACustomer()
    {
        // The lookup's address is put on HILL, so the name shown must come from the window's own
        // code, LAKE.
        w->cust->tblAddress->open();
        QVERIFY(w->cust->tblAddress->locate("Customer_code", "HILL"));
        w->cust->DataSource_Address->setDataset(w->cust->tblAddress);
        win->chkCutOffDate->setChecked(false);
        win->Label_CustomerCode->setText("LAKE");
        // Called directly with a null sender, as the other window would.
        win->FormShow(nullptr);
        QVERIFY(win->isVisible());
        QCOMPARE(win->DBText_Name->text(), QStringLiteral("Lakeside Water District"));
        QCOMPARE(numbers(invoices()).size(), 7);
        // Showing ticks "Total", and the invoice template's price field follows it as Total_due.
        QVERIFY(win->CheckBox_Total->isChecked());
        QCOMPARE(QR_Invoice3->QRDBText_Price->fieldName, QStringLiteral("Total_due"));
        // A screenshot is saved only when the environment variable names a directory.
        if (const QByteArray shots = qgetenv("VELMORA_SHOT_DIR"); !shots.isEmpty())
            win->grab().save(QString::fromLocal8Bit(shots) + "/custinv-" + testsupport::engineName() + ".png");
        win->BitBtn_Close->click();
        QVERIFY(!win->isVisible());
        QVERIFY(win->Label_CustomerCode->text().isEmpty());
        // Closing leaves the invoice query open with all seven rows.
        QVERIFY(invoices().active());
        QCOMPARE(numbers(invoices()).size(), 7);  // the payments window reads it
    }

    // The modes show their own controls. Refine in customer mode without a
    // customer opens the customer lookup; its choice is listed and named.
    void refineWithoutCustomerLooksUp()
    {
        // Number mode hides the cut-off and lookup controls and makes Refine the default button;
        // customer mode reverses this.
        win->setCustomerMode(false);
        QVERIFY(win->chkCutOffDate->isHidden() && win->BitBtn_CustomerLookup->isHidden());
        QVERIFY(!win->dbeStartingInvoice->isHidden() && !win->dbeLastInvoice->isHidden());
        QVERIFY(win->BitBtnRefine->isDefault());
        win->setCustomerMode(true);
        QVERIFY(!win->chkCutOffDate->isHidden() && !win->dbeCutOffDate->isHidden() && !win->BitBtn_CustomerLookup->isHidden());
        QVERIFY(win->dbeStartingInvoice->isHidden() && win->lblLastInvoice->isHidden());
        QVERIFY(win->BitBtn_CustomerLookup->isDefault());

        // Without a cut-off, so all seven LAKE invoices are expected.
        win->chkCutOffDate->setChecked(false);
        w->user->onModal([this](QDialog &) {
            w->cust->tblAddress->open();
            w->cust->tblAddress->locate("Customer_code", "LAKE");
            w->cust->DataSource_Address->setDataset(w->cust->tblAddress);
            return int(QDialog::Accepted);
        });
        win->BitBtnRefineClick();
        QCOMPARE(modals(), QStringList{"Form_CustomerLookup"});
        QCOMPARE(win->Label_CustomerCode->text(), QStringLiteral("LAKE"));
        QCOMPARE(win->DBText_Name->text(), QStringLiteral("Lakeside Water District"));
        QCOMPARE(numbers(invoices()).size(), 7);
    }

    // Number mode: the range listed, or the typed number refused.
    void numberMode_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<QString>("message");
        // A range is inclusive at both ends.
        QTest::newRow("range") << "5001" << "5003" << QList<int>{5001, 5002, 5003} << "";
        // Surrounding spaces are accepted, and the range crosses customers (5010 is HILL's).
        QTest::newRow("two customers") << " 5004 " << "5010" << QList<int>{5004, 5005, 5010} << "";
        // A reversed range lists nothing and shows no message.
        QTest::newRow("start above end") << "5003" << "5001" << QList<int>{} << "";
        QTest::newRow("empty start") << "" << "5003" << QList<int>{} << TForm_CustInv::Cinv001;
        QTest::newRow("letters start") << "abc" << "5003" << QList<int>{} << TForm_CustInv::Cinv001;
        QTest::newRow("fraction start") << "12.5" << "5003" << QList<int>{} << TForm_CustInv::Cinv001;
        QTest::newRow("empty last") << "5001" << "" << QList<int>{} << TForm_CustInv::Cinv002;
        QTest::newRow("fraction last") << "5001" << "5003.0" << QList<int>{} << TForm_CustInv::Cinv002;
        // 99999999999 is beyond int, so it is refused like a blank last number.
        QTest::newRow("last out of range") << "5001" << "99999999999" << QList<int>{} << TForm_CustInv::Cinv002;
    }
    void numberMode()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QList<int>, listed);
        QFETCH(QString, message);
        // HILL is listed first, so a refused entry can be seen to leave that list (just 5010)
        // untouched.
        listCustomer("HILL");  // what was listed before
        listRange(first, last);
        if (message.isEmpty()) {
            QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
            QCOMPARE(numbers(invoices()), listed);
        } else {
            QCOMPARE(messages(), QStringList{message});
            QCOMPARE(numbers(invoices()), QList<int>{5010});  // nothing selected
        }
    }

    // The void of an invoice of three labs, OK or Cancel; the comment box takes 60 characters.
    void voidInvoice_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void voidInvoice()
    {
        QFETCH(bool, ok);
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", 5003));
        // 70 characters are typed; on OK only 60 reach Comment.
        const QString typed = QString(70, u'x');
        answerComment(typed, ok);
        win->VoidInvoiceClick();
        QCOMPARE(modals(), QStringList{"frmVoidMess"});
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QSqlQuery q = db().exec("SELECT Total, Paid, Balance, Date_Paid, Check_No, Comment, Customer_code, Date_Run "
                                "FROM Invoices WHERE Invoice_No = 5003");
        QVERIFY(q.next());
        // OK unlinks all three labs (-1); Cancel leaves them on 5003.
        for (const char *l : {"L3A", "L3B", "L3C"}) QCOMPARE(labInvoice(l), ok ? -1 : 5003);
        // Either way the labs keep their Total_due and Balance of 75.00 in all.
        QCOMPARE(w->value("SELECT SUM(Total_due) FROM Labs WHERE LabNo LIKE 'L3%'").toLongLong(), raw("75.00"));
        QCOMPARE(w->value("SELECT SUM(Balance) FROM Labs WHERE LabNo LIKE 'L3%'").toLongLong(), raw("75.00"));
        // The void keeps the invoice's customer and run date.
        QCOMPARE(q.value(6).toString(), QStringLiteral("LAKE"));
        QCOMPARE(q.value(7).toDate(), QDate(2026, 3, 1));
        if (ok) {
            // Total, Paid and Balance become zero.
            for (int c : {0, 1, 2}) QCOMPARE(q.value(c).toLongLong(), 0);
            QCOMPARE(q.value(3).toDate(), kToday);
            QCOMPARE(q.value(4).toString(), QStringLiteral("VOID"));
            QCOMPARE(q.value(5).toString(), QString(60, u'x'));
        } else {
            QCOMPARE(q.value(2).toLongLong(), raw("75.00"));
            // On Cancel no "VOID" is written.
            QVERIFY(q.value(4).isNull());
        }
        // The list again, on the invoice, showing what is stored.
        QCOMPARE(numbers(invoices()).size(), 7);
        // After the void the list is selected again, with the cursor back on 5003 showing the
        // stored Check_No.
        QCOMPARE(invoices().fieldByName("Invoice_No").asInteger(), 5003);
        QCOMPARE(invoices().fieldByName("Check_No").asString(), ok ? QStringLiteral("VOID") : QString());
    }

    // A second void, a payment posted at another desk since the list was
    // read, and a failure at the invoice update: each changes nothing.
    void voidRefused_data()
    {
        QTest::addColumn<int>("invoice");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("second void") << 5000 << "" << "Invoice 5000 is void already.";
        QTest::newRow("payment posted meanwhile") << 5003 << "payment" << data::changedMeanwhileMessage();
        QTest::newRow("voided meanwhile") << 5003 << "void" << data::changedMeanwhileMessage();
        QTest::newRow("invoice update fails") << 5003 << "failure" << "";
    }
    void voidRefused()
    {
        QFETCH(int, invoice);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", invoice));
        // A second connection, so the changes happen behind the window's already-read list, as
        // from another desk.
        auto other = w->t->openAnother();
        if (meanwhile == "payment") {
            other->exec("UPDATE Invoices SET Paid = :p, Balance = :b, Date_Paid = :d, Check_No = '1207' WHERE Invoice_No = 5003",
                        {{"p", money("10.00")}, {"b", money("65.00")}, {"d", QDate(2026, 5, 1)}});
        } else if (meanwhile == "void") {
            other->exec("UPDATE Invoices SET Total = 0, Paid = 0, Balance = 0, Check_No = 'VOID' WHERE Invoice_No = 5003");
        } else if (meanwhile == "failure") {
            // The failure is a trigger that raises on any update setting Check_No to VOID.
            // PostgreSQL needs a plpgsql function for it; SQLite raises inline with RAISE(ABORT).
            if (db().isPostgres()) {
                db().exec("CREATE FUNCTION refuse_void() RETURNS trigger AS $f$ BEGIN RAISE EXCEPTION 'refused'; END $f$ "
                          "LANGUAGE plpgsql");
                db().exec("CREATE TRIGGER refuse_void BEFORE UPDATE ON Invoices FOR EACH ROW "
                          "WHEN (NEW.Check_No = 'VOID') EXECUTE FUNCTION refuse_void()");
            } else {
                db().exec("CREATE TRIGGER refuse_void BEFORE UPDATE ON Invoices WHEN NEW.Check_No = 'VOID' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
            }
        }
        QSqlQuery before = db().exec("SELECT Total, Paid, Balance, Date_Paid, Check_No, Comment FROM Invoices "
                                     "WHERE Invoice_No = :n", {{"n", invoice}});
        QVERIFY(before.next());
        // 5000 gets no comment handler: the second void is refused before the dialog, as the empty
        // modals list confirms.
        if (invoice != 5000) answerComment("Duplicate");
        win->VoidInvoiceClick();
        const QStringList shown = messages();
        // Exactly one message each time; for the failure its text comes from the database, so only
        // the count is checked.
        QCOMPARE(shown.size(), 1);
        if (!message.isEmpty()) QCOMPARE(shown.first(), message);
        QCOMPARE(modals(), invoice == 5000 ? QStringList{} : QStringList{"frmVoidMess"});
        QSqlQuery after = db().exec("SELECT Total, Paid, Balance, Date_Paid, Check_No, Comment FROM Invoices "
                                    "WHERE Invoice_No = :n", {{"n", invoice}});
        QVERIFY(after.next());
        // All six columns match their earlier values, so nothing was partly written.
        for (int c = 0; c < 6; ++c) QCOMPARE(after.value(c), before.value(c));
        // The labs stay linked to 5003, even when only the invoice update failed.
        if (invoice == 5003)
            for (const char *l : {"L3A", "L3B", "L3C"}) QCOMPARE(labInvoice(l), 5003);
    }

    // After the void of an invoice of two labs of one purchase order, an
    // on-demand run bills their 65.50 under a new number.
    void voidedLabsBilledAgain()
    {
        // The key's next number is set to 6100, so the run's new invoice number is known in
        // advance.
        db().exec("UPDATE Key SET KeyNextNumber = 6100 WHERE KeyFieldName = 'InvoiceNo'");
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", 5005));
        // OK with nothing typed.
        answerComment(QString());  // an empty comment is accepted
        win->VoidInvoiceClick();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(labInvoice("L5A"), -1);
        // The invoice's payment is zeroed on it; the lab keeps what was paid.
        QCOMPARE(w->value("SELECT Paid FROM Invoices WHERE Invoice_No = 5005").toLongLong(), 0);
        QVERIFY(w->value("SELECT Comment FROM Invoices WHERE Invoice_No = 5005").toString().isEmpty());
        QCOMPARE(w->value("SELECT Paid FROM Labs WHERE LabNo = 'L5B'").toLongLong(), raw("4.50"));

        // The report process is built on the same accounts and reports modules. Print is stubbed
        // to report Printed without a printer; PrinterResume and Pause do nothing.
        TReportProcess run(*w->acct, *w->reports, w->program->labModule);
        run.Billing().Print = [](const QString &, bool) { return int(TfrmPrintCtrl::Printed); };
        run.Billing().PrinterResume = [] {};
        run.Billing().Pause = [](int) {};
        // The review-invoice dialog the run shows is accepted with OK.
        w->user->onModal([](QDialog &d) {
            auto &r = dynamic_cast<TForm_ReviewInv &>(d);
            r.BitBtn_OK->click();
            return r.result();
        });
        TReportCriteria c;
        c.CustCode = "LAKE";
        c.InvoiceDate = kToday;
        run.Process(Rpt4InvoiceDmd, c);
        // Both voided labs of PO-88 are billed together on the one new invoice.
        QCOMPARE(labInvoice("L5A"), 6100);
        QCOMPARE(labInvoice("L5B"), 6100);
        // 65.50 is the labs' balances, 50.00 + (20.00 - 4.50), not their 70.00 Total_due.
        QCOMPARE(w->value("SELECT Total FROM Invoices WHERE Invoice_No = 6100").toLongLong(), raw("65.50"));
        // Only one invoice numbered above HILL's 5010 was made.
        QCOMPARE(w->count("SELECT COUNT(*) FROM Invoices WHERE Invoice_No > 5010"), 1);
        // The voided invoice itself stays void.
        QCOMPARE(w->value("SELECT Check_No FROM Invoices WHERE Invoice_No = 5005").toString(), QStringLiteral("VOID"));
    }

    // Reprints by type into the PDF queue: "I1" with the labs' Total_due or
    // their Balance, "M1" the report and the invoice, "SI" and none nothing.
    // The list is selected again with the cursor on the invoice.
    void reprint_data()
    {
        QTest::addColumn<int>("invoice");
        QTest::addColumn<bool>("useTotal");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<int>("invoicesPrinted");
        QTest::addColumn<int>("reportsPrinted");
        // "I1" shows one print control, for the invoice only.
        QTest::newRow("I1, total") << 5005 << true << QStringList{"Invoice"} << 1 << 0;
        QTest::newRow("I1, balance") << 5005 << false << QStringList{"Invoice"} << 1 << 0;
        // "M1" shows the invoice's control, then the micro report's, named "Mirco1Full".
        QTest::newRow("M1") << 5004 << true << QStringList{"Invoice", "Mirco1Full"} << 1 << 1;
        // "SI" and an invoice without type show no print control and print nothing.
        QTest::newRow("SI") << 5001 << true << QStringList{} << 0 << 0;
        QTest::newRow("no type") << 5002 << true << QStringList{} << 0 << 0;
    }
    void reprint()
    {
        // Skipped without a CUPS setup.
        VELMORA_REQUIRE_CUPS();
        QFETCH(int, invoice);
        QFETCH(bool, useTotal);
        QFETCH(QStringList, windows);
        QFETCH(int, invoicesPrinted);
        QFETCH(int, reportsPrinted);
        // Set before listing; it chooses Total_due or Balance for the labs' prices.
        win->CheckBox_Total->setChecked(useTotal);
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", invoice));
        QStringList names;
        printWindows(windows.size(), &names);
        // The queue's last job before the reprint, so only jobs made after it are read back.
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        win->ReprintInvoice1Click();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(names, windows);
        const QStringList invoiceTexts = printed(before, invoiceTitle());
        QCOMPARE(invoiceTexts.size(), invoicesPrinted);
        QCOMPARE(printed(before, microTitle()).size(), reportsPrinted);
        if (invoice == 5005) {
            const QString text = invoiceTexts.value(0);
            QVERIFY2(text.contains("5005") && text.contains("Lakeside Water District") && text.contains("PO-88"), qPrintable(text));
            // L5A prints 50.00 either way, since its Total_due and Balance agree.
            QVERIFY2(text.contains(QRegularExpression("L5A .*Nitrate +50\\.00")), qPrintable(text));
            // L5B prints 20.00 from Total_due, or 15.50 from Balance (20.00 - 4.50).
            QVERIFY2(text.contains(QRegularExpression(useTotal ? "L5B .*Total Coliform +20\\.00" : "L5B .*Total Coliform +15\\.50")),
                     qPrintable(text));
        }
        if (invoice == 5004) QVERIFY2(invoiceTexts.value(0).contains("L4"), qPrintable(invoiceTexts.value(0)));
        QCOMPARE(numbers(invoices()).size(), 7);
        QCOMPARE(invoices().fieldByName("Invoice_No").asInteger(), invoice);
        // Puts "Total" back to its default for the next row.
        win->CheckBox_Total->setChecked(true);
    }

    // After a reprint dmCust's customer and address queries are closed, unless
    // the customer window holds an unsaved edit: it stays.
    void reprintKeepsACustomerEdit_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("no edit") << false;
        QTest::newRow("edit pending") << true;
    }
    void reprintKeepsACustomerEdit()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(bool, editing);
        // The customer window is opened on HILL, so dmCust's queries hold that customer.
        TfrmCustomer &customer = *w->program->customerWindow;
        customer.ShowCustInfo(nullptr, "HILL");
        QCOMPARE(customer.CustomerCode(), QStringLiteral("HILL"));
        if (editing) {
            // Leaves an unsaved edit pending on the address query.
            w->cust->Query_Address->edit();
            w->cust->Query_Address->fieldByName("Name").setValue("Hill Farm North");
        }
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", 5003));
        printWindows(1);
        win->ReprintInvoice1Click();
        QCOMPARE(modals(), QStringList{"frmPrintCtrl"});
        // Both queries are closed exactly when no edit was pending.
        QCOMPARE(w->cust->Query_Address->active(), editing);
        QCOMPARE(w->cust->Query_Customer->active(), editing);
        if (editing) {
            QVERIFY(w->cust->Query_Address->inWriteState());
            QCOMPARE(w->cust->Query_Address->fieldByName("Name").asString(), QStringLiteral("Hill Farm North"));
            w->cust->Query_Address->cancel();
        }
        customer.hide();
    }

    // "Reprint - ALL" from the third of five: the third to the fifth, each
    // once, print control shown for the first invoice it prints only; a
    // Cancel there ends the run. The list again afterwards.
    void reprintAllFromTheThird_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Print") << false;
        QTest::newRow("Cancel") << true;
    }
    void reprintAllFromTheThird()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(bool, cancel);
        // Number mode gives exactly the five invoices 5001 to 5005.
        listRange("5001", "5005");
        QCOMPARE(numbers(invoices()), (QList<int>{5001, 5002, 5003, 5004, 5005}));
        // The cursor is stepped to the third record, 5003, where "Reprint - ALL" starts.
        invoices().first();
        invoices().next();
        invoices().next();
        QStringList names;
        if (cancel) {
            // A single handler: the Cancel ends the run, so no further print control may appear.
            w->user->onModal([&names](QDialog &d) {
                auto &p = dynamic_cast<TfrmPrintCtrl &>(d);
                names << p.rules().gsReportName;
                p.bbnCancel->click();
                return p.result();
            });
        } else {
            // Three handlers: 5003's invoice, 5004's invoice and 5004's micro report.
            printWindows(3, &names);
        }
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        win->ReprintALL1Click();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QList<int> reprinted;
        for (const QString &text : printed(before, invoiceTitle())) {
            // Each printed invoice's number is read from its "Invoice #" line; -1 marks a text
            // without one.
            const QRegularExpressionMatch m = QRegularExpression("Invoice # +(\\d+)").match(text);
            reprinted << (m.hasMatch() ? m.captured(1).toInt() : -1);
        }
        if (cancel) {
            QCOMPARE(names, QStringList{"Invoice"});
            QVERIFY(reprinted.isEmpty());
            // After Cancel the cursor stays on the invoice it started from.
            QCOMPARE(invoices().fieldByName("Invoice_No").asInteger(), 5003);
        } else {
            // 5003 shown; 5004's micro run shows its own first lab; 5005 silent.
            QCOMPARE(names, (QStringList{"Invoice", "Invoice", "Mirco1Full"}));
            QCOMPARE(reprinted, (QList<int>{5003, 5004, 5005}));
            QCOMPARE(printed(before, microTitle()).size(), 1);
            // After the run the cursor rests on the last invoice printed.
            QCOMPARE(invoices().fieldByName("Invoice_No").asInteger(), 5005);
        }
        QCOMPARE(numbers(invoices()), (QList<int>{5001, 5002, 5003, 5004, 5005}));
    }

    // On an empty list void, reprints and "Invoiced Labs Only" do nothing.
    void emptyListDoesNothing()
    {
        // A range above every invoice, so the list is empty.
        listRange("7000", "7001");
        QVERIFY(invoices().isEmpty());
        // Zeroed here so any change by the "Invoiced Labs Only" jump would show.
        jFilterInvoice = 0;
        win->VoidInvoiceClick();
        win->ReprintInvoice1Click();
        win->ReprintALL1Click();
        // The "Invoiced Labs Only" jump.
        win->JumptoHistory(true);
        // No message or dialog of any kind was shown.
        QVERIFY(w->user->shown().isEmpty());
        QVERIFY(!w->program->custHist->isVisible());
        QCOMPARE(jFilterInvoice, 0);
    }

    // Information opens the customer; History its labs; Invoiced Labs Only the
    // labs of the invoice (jFilterInvoice). The customer window's and the
    // history's Invoices open this window for their customer.
    void jumps()
    {
        listCustomer("LAKE");
        QVERIFY(invoices().locate("Invoice_No", 5003));
        TfrmCustomer &customer = *w->program->customerWindow;
        TfrmCustHist &history = *w->program->custHist;
        // Information opens the customer window on the listed customer.
        win->Information1->trigger();
        QVERIFY(customer.isVisible());
        QCOMPARE(customer.CustomerCode(), QStringLiteral("LAKE"));

        // "Invoiced Labs Only" sets jFilterInvoice to the current invoice, and the history lists
        // just its three labs.
        win->InvoicedLabsOnly1->trigger();
        QVERIFY(history.isVisible());
        QCOMPARE(jFilterInvoice, 5003);
        QCOMPARE(World::column(*w->acct->qryLabHist, "LabNo"), (QStringList{"L3A", "L3B", "L3C"}));
        // History clears the filter, turns the cut-off off, locks the customer and lists every
        // LAKE lab.
        win->History1->trigger();
        QCOMPARE(jFilterInvoice, 0);
        QVERIFY(!history.UseCutoffDate());
        QVERIFY(history.LockCustomer());
        QCOMPARE(World::column(*w->acct->qryLabHist, "LabNo"),
                 (QStringList{"L2", "L3A", "L3B", "L3C", "L4", "L5A", "L5B"}));

        win->BitBtn_Close->click();
        // The customer window's Invoices opens this window in customer mode for its own customer,
        // HILL, named as shown.
        QVERIFY(customer.Invoices1->isEnabled());
        customer.ShowCustInfo(nullptr, "HILL");
        customer.Invoices1->trigger();
        QVERIFY(win->isVisible());
        QCOMPARE(win->Label_CustomerCode->text(), QStringLiteral("HILL"));
        QCOMPARE(win->DBText_Name->text(), QStringLiteral("Hill Farm"));
        win->BitBtn_Close->click();
        // The history's Invoices does the same for the customer it holds.
        history.GetLabInformation("LAKE");
        history.Invoices1Click();
        QVERIFY(win->isVisible());
        QCOMPARE(win->Label_CustomerCode->text(), QStringLiteral("LAKE"));
        QVERIFY(win->customerMode());
        win->BitBtn_Close->click();
        customer.hide();
        history.hide();
    }

    // The main window's Invoices shows the window modal to the main window
    // only: the customer window opened from it takes a click sent through the
    // window system, the main window does not.
    void modalToTheMainWindowOnly()
    {
        TfrmMain &main = w->program->mainWindow;
        TfrmCustomer &customer = *w->program->customerWindow;
        // The program's start-up, on this database.
        QSettings(AppIniName, QSettings::IniFormat).setValue("System/Data", w->t->dataSetting());
        // The spy is attached before show so the start-up signal can't be missed; the wait allows
        // up to 120 seconds.
        QSignalSpy started(&main, &TfrmMain::startupFinished);
        main.show();
        QVERIFY(started.wait(120000));
        QVERIFY(main.databaseReady());
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QToolButton *history = main.button("actLabHistory");
        QVERIFY(history);
        const auto clickHistory = [&] {
            // The click goes to the main window's QWindow at the button's centre. Delivery through
            // the window system applies modal blocking, unlike triggering the action directly.
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, history->mapTo(&main, history->rect().center()));
            QCoreApplication::processEvents();
        };
        bool exposed = false;
        int tabBefore = -1, tabAfter = -1;
        bool historyOpened = true;
        // With the seam cleared, the window's exec runs a real modal loop instead of a scripted
        // answer.
        ui::setSeam(nullptr);  // a real modal loop
        // Queued before the trigger, this runs inside the modal loop once it spins. It opens the
        // customer window, clicks its second tab, tries the main window's button, then rejects to
        // end the loop.
        QTimer::singleShot(0, win, [&] {
            win->Label_CustomerCode->setText("LAKE");
            win->JumptoInformation();
            exposed = QTest::qWaitForWindowExposed(&customer);
            QTabBar *tabs = customer.PageControl1->tabBar();
            tabBefore = customer.PageControl1->currentIndex();
            // The centre of tab 1, mapped into customer-window coordinates for a click through its
            // QWindow.
            const QPoint tab = tabs->mapTo(&customer, tabs->tabRect(1).center());
            QTest::mouseClick(customer.windowHandle(), Qt::LeftButton, {}, tab);
            QCoreApplication::processEvents();
            tabAfter = customer.PageControl1->currentIndex();
            clickHistory();
            historyOpened = w->program->custHist->isVisible();
            // Rejecting ends the modal loop, so the trigger below returns.
            win->reject();
        });
        main.action("actCustInvoices")->trigger();
        // The scripted user is restored for the checks and the teardown that follow.
        ui::setSeam(w->user.get());
        QVERIFY(exposed);
        QCOMPARE(tabBefore, 0);
        QCOMPARE(tabAfter, 1);
        // The main window's click was blocked while this window was modal.
        QVERIFY(!historyOpened);
        QVERIFY(!win->isVisible());
        // Once closed, the window is no longer modal.
        QCOMPARE(win->windowModality(), Qt::NonModal);
        customer.hide();
        // Unblocked again: the same click opens the history.
        clickHistory();
        // Polled, since the history opens only after the click's events are processed.
        QTRY_VERIFY(w->program->custHist->isVisible());
        w->program->custHist->hide();
    }
};

VELMORA_DB_TEST_MAIN(TestCustInv)
#include "tst_custinv.moc"
