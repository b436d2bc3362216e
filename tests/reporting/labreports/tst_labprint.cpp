// The lab window's print of a lab through the program's print control: the
// order of invoices and reports over the customer's addresses, the invoice at
// print and its withdrawal, e-mail through the SMTP peer, the comment's
// redirect, "Report Information" and the combined chemistry report.
#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "platform/data/Dates.h"
#include "platform/report/Document.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/labreports/LabPrint.h"
#include "reporting/templates/QR_Chem1.h"
#include "reporting/templates/QR_ChemHD3.h"
#include "reporting/templates/QR_ChemOSHD.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/templates/qrMicro1full.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/LabNumbering.h"
#include "samples/labs/LabPrintDialogs.h"
#include "samples/customers/dmCust.h"
#include "tests/support/Checks.h"
#include "tests/support/MailPrintFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

using testsupport::count;

using labfixture::money;

namespace {
// Every test prints this one lab, so expected summaries and messages below spell "26348-010"
// literally and must change with it.
const QString Lab = QStringLiteral("26348-010");
// The customer every test builds; the expected "customer SPRING1 has no address" lines depend on
// this code.
const QString Customer = QStringLiteral("SPRING1");
qint64 raw(const char *amount) { return money(amount).value<data::Money>().raw(); }
}  // namespace

// Each test starts from a fresh world made in init() and drives the lab window's print through
// BitBtn_ReportClick(), answering modal windows with handlers registered before the click.
class TestLabPrint : public QObject, private MailPrintFixture {
    Q_OBJECT

    TLabPrint *print = nullptr;
    QStringList windows;  // "<report name>@<address type>" per print-control window, in order
    // What the operator does in a print-control window; true when it closed the window itself.
    std::function<bool(TfrmPrintCtrl &)> onPrint;

    // Every modal window of the print: the print-control windows are noted and
    // printed (unless onPrint cancels); the footer window is closed; others rejected.
    void script(int modals = 20)
    {
        // The same handler is registered modals times, 20 unless the caller passes another count,
        // so one print can open several print-control windows in a row.
        for (int i = 0; i < modals; ++i)
            user->onModal([this](QDialog &d) {
                if (auto *w = qobject_cast<TfrmPrintCtrl *>(&d)) {
                    // An invoice window's address type is read from the invoice template. A report
                    // window's comes from the current row of the customer's address query. Each
                    // window is recorded as, for example, "Invoice@2" or "Micro1@1".
                    const QString type = w->rules().gsReportName == QLatin1String("Invoice")
                                             ? QR_Invoice3->AddressType
                                             : world->cust->Query_Address->fieldByName(QStringLiteral("Atype")).asString();
                    QString name = w->rules().gsReportName;
                    // init() retitles the Micro1 template with the engine name, and the report
                    // name follows that title, so it is folded back to "Micro1" to let the
                    // expected orders use one fixed name.
                    if (name == qrxMicro1Full->title) name = QStringLiteral("Micro1");
                    windows << name + u'@' + type;
                    // The window is not run by exec() here: its result is the previous window's until a button sets it.
                    if (!onPrint || !onPrint(*w)) w->bbnPrint->click();
                    // The window's result is handed back as the modal's result, so the print sees
                    // Print or Cancel just as the button set it.
                    return w->result();
                }
                return int(QDialog::Rejected);
            });
    }

    // Writes one Customer row and one CustAdd row per character of types, and that character is
    // the address type. With types "12" and email {"1": address}, two addresses are made and only
    // type 1 gets an active e-mail. ccRpt is stored as CCRpt, which changes where invoice and
    // reports go (see printOrder's first row).
    void customer(const QString &ccRpt, const QString &types, QVariantMap email = {})
    {
        insert("Customer", {{"Customer_code", Customer}, {"WSName", "Spring Creek Water"}, {"CCRpt", ccRpt}});
        for (QChar t : types) {
            QVariantMap row{{"Customer_code", Customer}, {"Atype", QString(t)},
                            {"Name", QStringLiteral("Spring Creek %1").arg(t)}, {"add", "12 Mill Rd"},
                            {"City_st", "Salem"}, {"St", "OR"}, {"Zip", "97301"}};
            if (email.contains(QString(t))) {
                row.insert("CustAddEmail", email.value(QString(t)));
                row.insert("CustAddEmailActive", true);
            }
            insert("CustAdd", row);
        }
    }
    // Inserts a microbiology lab on report number 1, with Total_due and Balance both set to
    // balance and nothing paid, plus one well sample tested for COLI, then shows it in the lab
    // window. Entries in more replace the defaults.
    void microLab(const QString &billing, const char *balance, QVariantMap more = {})
    {
        QVariantMap l{{"LabNo", Lab},          {"Customer_code", Customer},       {"TestType", "M"},
                      {"Tech", "MB"},          {"Report_nox", "1"},              {"Billing_type", billing},
                      {"Total_due", money(balance)}, {"Paid", money("0")},        {"Balance", money(balance)},
                      {"Date_received", QDate(2026, 12, 10)}, {"Date_reported", QDate(2026, 12, 14)},
                      {"Reported_by", "RR"}};
        // Inserting after the defaults overwrites them; for example, {"Tech", QVariant()} replaces
        // "MB" with a null tech.
        for (auto it = more.cbegin(); it != more.cend(); ++it) l.insert(it.key(), it.value());
        insert("Labs", l);
        insert("LabsH2o", {{"LabNo", Lab}, {"Customer_code", Customer}, {"Type_of_sample", "Well"}, {"Test", "COLI"}});
        world->showLab(Lab);
    }
    // COALESCE reads a null Invoice_no as 0, so "not invoiced" compares as 0 whether the column is
    // null or holds 0.
    int invoiceNo() { return count(db(), "SELECT COALESCE(Invoice_no, 0) FROM Labs WHERE LabNo = :l", {{"l", Lab}}); }

private slots:
    // The peers are started once for the whole class; the SMTP peer is stopped in cleanupTestCase.
    void initTestCase() { startPeers(); }
    void cleanupTestCase() { smtp.stop(); }

    void init()
    {
        VELMORA_REQUIRE_CUPS();
        // The world is rebuilt for every test; print points into it, which is why cleanup() clears
        // the pointer before resetting the world.
        newWorld();
        print = world->app().labPrint.get();
        // Fixed to the same day as the labs' Date_reported; printOrder expects it as the new
        // invoice's Date_Run, and the receipt test receives its lab on this day.
        print->Today = [] { return QDate(2026, 12, 14); };
        windows.clear();
        onPrint = {};
        // Job titles of their own: the other engine's run prints on the same queues.
        QR_Invoice3->title = QStringLiteral("Invoice labprint ") + testsupport::engineName();
        qrxMicro1Full->title = QStringLiteral("Micro1 labprint ") + testsupport::engineName();
        // Every test starts from this address control; chem1Mailed depends on it.
        AddrControl = QStringLiteral("1 1 ");
        // The invoice counter's next number is 4100, so the invoice made at print is number 4100
        // in printOrder, invoiceWithdrawal and noAddressReached.
        db().exec("UPDATE Key SET KeyNextNumber = 4100 WHERE KeyFieldName = 'InvoiceNo'");
    }
    void cleanup()
    {
        // The pointer belongs to the world, so it is dropped before the world goes.
        print = nullptr;
        world.reset();
    }

    // Every report the lab's facts can name has its kind: Print does something for each.
    void everyNamedReportHasItsKind()
    {
        // Seven sets of lab facts are named here. Empty names are dropped, and exactly six must
        // remain, each known to TLabPrint::KindOf.
        const QDate today(2026, 12, 14);
        QStringList named;
        for (const char *type : {"C", "M"})
            for (const char *reportNo : {"1", "2", "3"}) {
                // Chemistry and microbiology on report numbers 1 to 3, each with tech KL, a date
                // before today and a default Money.
                const TLabReportRules::LabFacts lab{"KL", type, reportNo, QDate(2026, 12, 1), data::Money()};
                named << TLabReportRules::NameOfReport(lab, today);
            }
        // The receipt case, also used in receipt(): no tech, today's date and a nonzero amount.
        named << TLabReportRules::NameOfReport({"", "M", "1", today, data::Money::fromRaw(250000)}, today);
        named.removeAll(QString());
        QCOMPARE(named.size(), 6);
        // The name is passed as the failure message, so a name without a kind shows which one it
        // was.
        for (const QString &name : named) QVERIFY2(TLabPrint::KindOf(name), qPrintable(name));
    }

    // The order of a microbiology lab's invoice and reports over the customer's addresses.
    void printOrder_data()
    {
        // ccRpt and types build the customer. stored is the lab's initial Invoice_no. yes is the
        // answer to "Print Invoice", and asked is whether that question must appear. order lists
        // the expected windows, and invoice is the lab's Invoice_no afterwards.
        QTest::addColumn<QString>("ccRpt");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("billing");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("invoice");
        // With CCRpt "RS" and addresses 1 and 2, the invoice goes only to address 2, while the
        // report goes to 2 and then to 1.
        QTest::newRow("COM 25.00, business and site") << "RS" << "12" << "COM" << "25.00" << QVariant() << true << true
                                                     << QStringList{"Invoice@2", "Micro1@2", "Micro1@1"} << 4100;
        QTest::newRow("site only, Yes") << "" << "1" << "COM" << "25.00" << QVariant() << true << true
                                       << QStringList{"Invoice@1", "Micro1@1"} << 4100;
        // A stored 0 behaves like a null number: the question is asked and 4100 is issued.
        QTest::newRow("stored 0 counts as not invoiced") << "" << "1" << "COM" << "25.00" << QVariant(0) << true << true
                                                        << QStringList{"Invoice@1", "Micro1@1"} << 4100;
        // Answering No skips the invoice but still prints the report, and leaves the lab
        // uninvoiced.
        QTest::newRow("answered No") << "" << "1" << "COM" << "25.00" << QVariant() << false << true
                                    << QStringList{"Micro1@1"} << 0;
        QTest::newRow("EOM: no question") << "" << "1" << "EOM" << "25.00" << QVariant() << false << false
                                         << QStringList{"Micro1@1"} << 0;
        // Only upper-case "EOM" skips the question; "eom" is billed like COM.
        QTest::newRow("eom lower case is billed per lab") << "" << "1" << "eom" << "25.00" << QVariant() << true << true
                                                         << QStringList{"Invoice@1", "Micro1@1"} << 4100;
        // With a zero balance there is no question and no invoice.
        QTest::newRow("nothing due") << "" << "1" << "COM" << "0" << QVariant() << false << false
                                    << QStringList{"Micro1@1"} << 0;
        // An existing number reprints that invoice without a question and without drawing 4100;
        // printOrder inserts the matching Invoices row for 900.
        QTest::newRow("invoiced already: reprinted") << "" << "1" << "COM" << "25.00" << QVariant(900) << false << false
                                                    << QStringList{"Invoice@1", "Micro1@1"} << 900;
    }
    void printOrder()
    {
        QFETCH(QString, ccRpt);
        QFETCH(QString, types);
        QFETCH(QString, billing);
        QFETCH(QString, balance);
        QFETCH(QVariant, stored);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(QStringList, order);
        QFETCH(int, invoice);
        customer(ccRpt, types);
        // Only the 900 row needs a real invoice for the reprint to find.
        if (stored.toInt() == 900) world->insert("Invoices", {{"Invoice_No", 900}, {"Customer_code", Customer},
                                                              {"Total", money("25.00")}, {"Balance", money("25.00")}});
        // stored goes into Invoice_no; a null QVariant leaves the column null.
        microLab(billing, balance.toLatin1().constData(), {{"Invoice_no", stored}});
        // An answer is prepared only for rows where the question must appear.
        if (asked) user->answer(yes ? ui::Seam::Button::Yes : ui::Seam::Button::No);
        script();
        // The last job id before printing, so that only jobs from this print are compared.
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        // An empty summary means every copy went out; the other tests show the "Not every copy"
        // summary otherwise.
        QCOMPARE(print->BitBtn_ReportClick(), QString());
        QCOMPARE(windows, order);
        // The question's text among the messages shows that it was asked.
        QCOMPARE(messages().contains(QStringLiteral("Print Invoice")), asked);
        QCOMPARE(invoiceNo(), invoice);
        // A new invoice takes the lab's 25.00 as total and balance, with nothing paid, dated
        // Today.
        if (invoice == 4100) {
            QSqlQuery q = db().exec("SELECT Customer_code, Total, Paid, Balance, Date_Run FROM Invoices WHERE Invoice_No = 4100");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), Customer);
            QCOMPARE(q.value(1).toLongLong(), raw("25.00"));
            QCOMPARE(q.value(2).toLongLong(), 0);
            QCOMPARE(q.value(3).toLongLong(), raw("25.00"));
            QCOMPARE(q.value(4).toDate(), QDate(2026, 12, 14));
        } else {
            // In every other row, no invoice 4100 may exist.
            QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices WHERE Invoice_No = 4100"), 0);
        }
        // Each window printed on the default queue, invoices before the report.
        const QList<testsupport::Job> jobs = testsupport::jobsAfter(testsupport::PdfQueue, before,
                                                                    {QR_Invoice3->title, qrxMicro1Full->title});
        // Job titles in queue order, compared with the template titles expected for each recorded
        // window.
        QStringList titles;
        for (const auto &j : jobs) titles << j.name;
        QStringList expected;
        // Invoice windows map to the invoice title and all others to the Micro1 title; for
        // example, {"Invoice@2", "Micro1@2", "Micro1@1"} expects invoice, Micro1, Micro1.
        for (const QString &w : order) expected << (w.startsWith("Invoice") ? QR_Invoice3->title : qrxMicro1Full->title);
        // On a mismatch, every job since before is logged with its title to help read the failure,
        // then the comparison below fails.
        if (titles != expected) {
            for (int id = before + 1; id <= testsupport::lastJob(testsupport::PdfQueue); ++id) {
                const auto j = testsupport::jobAttributes(testsupport::PdfQueue, id);
                qWarning() << id << j.found << j.name;
            }
        }
        QCOMPARE(titles, expected);
    }

    // The invoice made at print is withdrawn when no copy went out, kept when one did.
    void invoiceWithdrawal_data()
    {
        // queues are the printers the invoice window is given; kept says whether invoice 4100
        // survives; outcome is the invoice's line in the summary.
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("outcome");
        // The only queue rejects the job, so no copy goes out and the invoice must be withdrawn.
        QTest::newRow("only queue rejects") << QStringList{testsupport::ClosedQueue} << false << "not printed";
        // One copy reaching a queue is enough to keep the invoice.
        QTest::newRow("one of two copies out") << QStringList{testsupport::ClosedQueue, testsupport::PdfQueue} << true
                                               << "printed on 1 of 2 printers";
    }
    void invoiceWithdrawal()
    {
        QFETCH(QStringList, queues);
        QFETCH(bool, kept);
        customer({}, "1");
        microLab("COM", "25.00");
        user->answer(ui::Seam::Button::Yes);
        // Only the invoice window is changed: its printer rows are all removed, then one row per
        // listed queue is located and selected. Returning false lets the script click Print.
        onPrint = [&](TfrmPrintCtrl &w) {
            if (w.rules().gsReportName != QLatin1String("Invoice")) return false;
            // Deleting from the first row until none are left empties the list before the chosen
            // queues are added.
            while (w.rules().rowCount() > 0) {
                w.rules().mPrintCtrl->first();
                w.rules().DeleteCurrentRow();
            }
            QList<int> rows;
            for (const QString &q : queues) {
                w.rules().LocatePrinter(q, 1);
                rows << w.rules().currentRow();
            }
            w.rules().setSelectedRows(rows);
            return false;
        };
        script();
        const QString summary = print->BitBtn_ReportClick();
        QCOMPARE(windows, (QStringList{"Invoice@1", "Micro1@1"}));
        QFETCH(QString, outcome);
        // The invoice's line may be followed by another line or end the summary.
        QVERIFY2(summary.contains(QStringLiteral("Invoice 4100 to address 1: ") + outcome + u'\n')
                     || summary.endsWith(QStringLiteral("Invoice 4100 to address 1: ") + outcome),
                 qPrintable(summary));
        // Withdrawal clears the lab's number and deletes the Invoices row; keeping it leaves both.
        QCOMPARE(invoiceNo(), kept ? 4100 : 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), kept ? 1 : 0);
        // The withdrawal message appears only when the invoice was withdrawn.
        QCOMPARE(messages().contains(QStringLiteral("No copy of invoice 4100 went out: the invoice was withdrawn and "
                                                    "lab 26348-010 is not invoiced.")),
                 !kept);
    }

    // No number from the counter: nothing written, nothing printed.
    void failingCounter()
    {
        customer({}, "1");
        microLab("COM", "25.00");
        // With the counter's key row gone, no invoice number can be drawn.
        db().exec("DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo'");
        user->answer(ui::Seam::Button::Yes);
        script();
        print->BitBtn_ReportClick();
        // No window opens at all: the report is not printed either.
        QVERIFY(windows.isEmpty());
        // The question was asked and answered Yes, and then the missing key was reported.
        QCOMPARE(messages(), (QStringList{"Print Invoice", "Could not find key :InvoiceNo (APP0901)"}));
        QCOMPARE(invoiceNo(), 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 0);
    }

    // Cancel in the invoice's print-control window ends the print: no report, one summary.
    void cancelEndsThePrint()
    {
        customer({}, "1");
        // An existing invoice number means the invoice window comes first, with no question asked.
        microLab("COM", "25.00", {{"Invoice_no", 900}});
        onPrint = [](TfrmPrintCtrl &w) {
            // Returning true stops the script from clicking Print after Cancel.
            w.bbnCancel->click();
            return true;
        };
        script();
        const QString summary = print->BitBtn_ReportClick();
        // The report's window never opens once the invoice is cancelled.
        QCOMPARE(windows, QStringList{"Invoice@1"});
        QCOMPARE(summary, QStringLiteral("Not every copy of lab 26348-010 went out:\nInvoice 900 to address 1: cancelled"));
        // The summary is shown once and is the only message.
        QCOMPARE(messages(), QStringList{summary});
    }

    // The lab window's other print entries: the worksheet through print
    // control, the state form's window, the drinking-water form through print control.
    void otherEntries()
    {
        customer({}, "1");
        // EOM with nothing due keeps invoices out of these entries.
        microLab("EOM", "0");
        TForm_Lab1 &window = *world->app().labWindow;
        // All three entries must be enabled for a lab shown in the window.
        QVERIFY(window.PrintWorksheet1->isEnabled() && window.btnPDF->isEnabled() && window.Button2->isEnabled());
        QString name;
        user->onModal([&](QDialog &d) {
            // A modal of any other type makes dynamic_cast throw, which fails the test.
            auto &w = dynamic_cast<TfrmPrintCtrl &>(d);
            name = w.rules().gsReportName;
            w.bbnCancel->click();
            return w.result();
        });
        // The worksheet is an action, so it is triggered rather than clicked.
        window.PrintWorksheet1->trigger();
        QCOMPARE(name, QStringLiteral("Chem Worksheet"));
        // The PDF button shows the state-form window.
        QString shown;
        user->onModal([&](QDialog &d) {
            shown = d.objectName();
            return int(QDialog::Rejected);
        });
        window.btnPDF->click();
        QCOMPARE(shown, QStringLiteral("frmBuildPDF"));
        // Button2: the drinking-water form through print control.
        name.clear();
        user->onModal([&](QDialog &d) {
            auto &w = dynamic_cast<TfrmPrintCtrl &>(d);
            name = w.rules().gsReportName;
            w.bbnCancel->click();
            return w.result();
        });
        window.Button2->click();
        QCOMPARE(name, QStringLiteral("Drinking Water Form"));
        // None of the three entries shows a message.
        QCOMPARE(messages(), QStringList());
    }

    // "Micro2": the state method code of the lab's method (before its "("), the bands by test.
    void micro2()
    {
        customer({}, "1");
        // Method codes are listed as "code=description"; the report reads the description.
        world->list("MethodCode", {"EnzSub=SM9223B (Colilert)", "MF=Membrane filter"});
        microLab("EOM", "0", {{"Report_nox", "2"}, {"LabsRptFootMemo", "Footer"}});
        // "EnzSub" maps to "SM9223B (Colilert)", and the label keeps the text before "(", trailing
        // space included. "COLI/NO3" turns on both the coliform and the nitrate bands.
        db().exec("UPDATE LabsH2o SET Method = 'EnzSub', Test = 'COLI/NO3' WHERE LabNo = :l", {{"l", Lab}});
        // The lab is shown again so that the window reads the updated sample row.
        world->showLab(Lab);
        script();
        QCOMPARE(print->BitBtn_ReportClick(), QString());
        QCOMPARE(windows, QStringList{"Micro2@1"});
        QCOMPARE(QR_MicroRpt2->QRLabelMethod1->text, QStringLiteral("SM9223B "));
        QVERIFY(QR_MicroRpt2->Band2Coliform->visible);
        QVERIFY(QR_MicroRpt2->Band3SubDetailNitrate->visible);
    }

    // A lab received today and paid, no analyst yet: the receipt, straight on the default printer.
    void receipt()
    {
        customer({}, "1");
        // No tech, received today and paid 10.00 make this a receipt, which prints with no
        // print-control window.
        microLab("EOM", "0", {{"Tech", QVariant()}, {"Date_received", QDate(2026, 12, 14)}, {"Paid", money("10.00")}});
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        script();
        QCOMPARE(print->BitBtn_ReportClick(), QString());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QVERIFY(windows.isEmpty());
        // The receipt is found on the default queue by its title "Receipt".
        QVERIFY(!testsupport::jobsAfter(testsupport::PdfQueue, before, {"Receipt"}).isEmpty());
    }

    // A lab with no tech that was not received today gets no report name; the print stops before
    // the invoice question.
    void noReportName()
    {
        customer({}, "1");
        microLab("COM", "25.00", {{"Tech", QVariant()}});
        script();
        print->BitBtn_ReportClick();
        // Messages are compared exactly, including the trailing spaces, and no "Print Invoice"
        // appears.
        QCOMPARE(messages(), QStringList{"Sorry - Please examine - Tech or Report No  "});
        QVERIFY(windows.isEmpty());
    }

    // A Micro2 lab's comment naming no customer stops the print; "(" without ")" is no redirect.
    void commentRedirect_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("order");
        // A closed "(...)" naming a missing customer stops the print; without ")" the comment
        // redirects nothing; a known customer prints normally.
        QTest::newRow("unknown customer") << "Well (NOBODY) ATTN Ann" << QStringList();
        QTest::newRow("no closing parenthesis") << "Well (NOBODY ATTN Ann" << QStringList{"Micro2@1"};
        QTest::newRow("known customer") << "Well (OTHER1) ATTN Ann" << QStringList{"Micro2@1"};
    }
    void commentRedirect()
    {
        QFETCH(QString, comment);
        QFETCH(QStringList, order);
        customer({}, "1");
        // OTHER1 has an address of type 1, so a redirect to it has somewhere to print.
        insert("Customer", {{"Customer_code", "OTHER1"}});
        insert("CustAdd", {{"Customer_code", "OTHER1"}, {"Atype", "1"}, {"Name", "Other One"}});
        microLab("EOM", "0", {{"Report_nox", "2"}, {"Comments", comment}, {"LabsRptFootMemo", "Footer"}});
        script();
        print->BitBtn_ReportClick();
        QCOMPARE(windows, order);
        // Only the stopped print shows a message to check.
        if (order.isEmpty())
            QCOMPARE(messages(), QStringList{"The comment sends this report to customer \"NOBODY\", which does not "
                                             "exist. Nothing was printed."});
    }

    // Cancel in "Report Information" leaves the lab as it was; OK stores date and reporter.
    void reportInformation()
    {
        customer({}, "1");
        // A null report date and reporter make the print open "Report Information" first.
        microLab("EOM", "0", {{"Date_reported", QVariant()}, {"Reported_by", QVariant()}});
        // The dialog's date is prefilled from WorkingDate, 12/11/2026, not from Today's 12/14.
        WorkingDate = QDateTime(QDate(2026, 12, 11), QTime(9, 0));
        // Reporters is replaced so the reporter combo offers MB and RR.
        print->Reporters = [] { return QStringList{"MB", "RR"}; };
        QString caption, title, date;
        user->onModal([&](QDialog &d) {
            auto &info = dynamic_cast<TForm_ReportInformation &>(d);
            caption = d.windowTitle();
            title = info.Label_Title->text();
            date = info.EditDate_reported->text();
            return int(QDialog::Rejected);
        });
        print->BitBtn_ReportClick();
        QCOMPARE(caption, QStringLiteral("Report Information"));
        QCOMPARE(title, QStringLiteral("Preparing to Print Micro1"));
        QCOMPARE(date, QStringLiteral("12/11/2026"));
        // After Cancel, the lab row re-read from the database is still without a date and is not
        // left in edit.
        world->lab->Query_Lab->refresh();
        QVERIFY(world->lab->Query_Lab->fieldByName("Date_reported").isNull());
        QVERIFY(!world->lab->Query_Lab->inWriteState());

        // This handler answers the dialog; script() is registered after it, so the print-control
        // windows come next.
        user->onModal([&](QDialog &d) {
            auto &info = dynamic_cast<TForm_ReportInformation &>(d);
            info.EditDate_reported->setText("12/12/2026");
            info.ComboBoxReported_by->setCurrentText("RR");
            QDir().mkpath("/tmp/labprint");
            info.grab().save("/tmp/labprint/report-information.png");
            info.accept();
            return info.result();
        });
        script();
        print->BitBtn_ReportClick();
        // The date and reporter typed in the dialog are stored on the lab before it prints.
        QCOMPARE(db().scalar("SELECT Date_reported FROM Labs WHERE LabNo = :l", {{"l", Lab}}).toDate(), QDate(2026, 12, 12));
        QCOMPARE(db().scalar("SELECT Reported_by FROM Labs WHERE LabNo = :l", {{"l", Lab}}).toString(), QStringLiteral("RR"));
        QCOMPARE(windows, QStringList{"Micro1@1"});
    }

    // A Chem1 lab on "1 1 " with e-mail on: one message, its attachment shows the lab.
    void chem1Mailed()
    {
        // Address 1 has an active e-mail, so the report is both printed and mailed there.
        customer({}, "1", {{"1", "client@spring.test"}});
        mailThroughPeer();
        insert("Labs", {{"LabNo", Lab}, {"Customer_code", Customer}, {"TestType", "C"}, {"Tech", "KL"},
                        {"Report_nox", "1"}, {"Date_reported", QDate(2026, 12, 14)}, {"Reported_by", "RR"},
                        {"LabsRptFootMemo", "Footer"}, {"Location", "Kitchen tap"}});
        insert("LabsChem", {{"LabNo", Lab}, {"Customer_code", Customer}, {"Test_Order", 1}, {"Test_code", "NO3"},
                            {"Test_desc", "Nitrate"}, {"Results", "2.1"}});
        world->showLab(Lab);
        script();
        const QString summary = print->BitBtn_ReportClick();
        // On failure, every text the user saw is printed.
        QVERIFY2(summary.isEmpty(), qPrintable(user->texts().join('\n')));
        QCOMPARE(windows, QStringList{"Chem1@1"});
        // "Chemical Print Options" was cancelled: the print went on without the optional items.
        QVERIFY(!QR_Chem1->QRLabel_Limit->visible && !QR_Chem1->QRLabel_PWSID->visible);
        // Sending may lag behind the print, so the test waits up to 30 seconds for one message at
        // the peer.
        QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 1, 30000);
        QCOMPARE(smtp.messages().value(0).value("rcpt_tos").toVariant().toStringList(), QStringList{"client@spring.test"});
        // The last PDF made by print control is the attachment; its text must show the lab and the
        // test, and the file is removed afterwards.
        const QString text = testsupport::pdfText(world->app().printCtrl->rules().LastPdfFile);
        QVERIFY2(text.contains(Lab) && text.contains(QStringLiteral("Nitrate")), qPrintable(text));
        QFile::remove(world->app().printCtrl->rules().LastPdfFile);
    }

    // The attention line comes from the comment of the lab being printed, on
    // every chemistry layout: an earlier lab's never stays on the template.
    void attentionOfTheLabPrinted_data()
    {
        // Report number 3 prints on QR_ChemOSHD and 2 on QR_ChemHD3 (see the choice of printed
        // below).
        QTest::addColumn<QString>("reportNo");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("attention");
        // Text after "**" is not part of the attention: "Tap ATTN Ann Lee**resample" gives "ATTN
        // Ann Lee".
        QTest::newRow("ChemHD2, own ATTN") << "3" << "Tap ATTN Ann Lee**resample" << "ATTN Ann Lee";
        QTest::newRow("ChemHD2, none") << "3" << "Tap water" << "";
        QTest::newRow("ChemHD, own ATTN") << "2" << "Tap ATTN Ann Lee" << "ATTN Ann Lee";
        QTest::newRow("ChemHD, none") << "2" << "" << "";
    }
    void attentionOfTheLabPrinted()
    {
        QFETCH(QString, reportNo);
        QFETCH(QString, comment);
        QFETCH(QString, attention);
        customer({}, "1");
        // What an earlier lab of another customer left on the templates.
        for (report::Text *label : {QR_Chem1->QRLabel_Contact, QR_ChemOSHD->QRLabel_Contact, QR_ChemHD3->QRLabel_Contact,
                                    QR_MicroRpt2->QRLabel_Contact})
            label->text = QStringLiteral("ATTN Bob Smith");
        insert("Labs", {{"LabNo", Lab}, {"Customer_code", Customer}, {"TestType", "C"}, {"Tech", "KL"},
                        {"Report_nox", reportNo}, {"Date_reported", QDate(2026, 12, 14)}, {"Reported_by", "RR"},
                        {"LabsRptFootMemo", "Footer"}, {"Comments", comment}});
        insert("LabsChem", {{"LabNo", Lab}, {"Customer_code", Customer}, {"Test_Order", 1}, {"Test_code", "NO3"},
                            {"Test_desc", "Nitrate"}, {"Results", "2.1"}});
        world->showLab(Lab);
        script();
        QCOMPARE(print->BitBtn_ReportClick(), QString());
        TReportTemplate &printed = reportNo == QLatin1String("3") ? static_cast<TReportTemplate &>(*QR_ChemOSHD)
                                                                  : static_cast<TReportTemplate &>(*QR_ChemHD3);
        QCOMPARE(windows.size(), 1);
        QStringList texts;
        // Only the first page's items are searched for the attention line.
        for (const report::Item &it : printed.document().pages.at(0).items) texts << it.text;
        QVERIFY2(!texts.join(u'|').contains(QStringLiteral("Bob Smith")), qPrintable(texts.join(u'|')));
        if (!attention.isEmpty()) QVERIFY(texts.contains(attention));
        // Every template's contact label is set to this lab's attention, or emptied when the
        // comment has no ATTN.
        for (report::Text *label : {QR_Chem1->QRLabel_Contact, QR_ChemOSHD->QRLabel_Contact, QR_ChemHD3->QRLabel_Contact,
                                    QR_MicroRpt2->QRLabel_Contact})
            QCOMPARE(label->text, attention);
    }

    // A report or invoice that reaches none of its addresses says so; the
    // invoice made for it is withdrawn.
    void noAddressReached_data()
    {
        QTest::addColumn<QString>("billing");
        QTest::addColumn<QString>("reportNo");
        QTest::addColumn<QStringList>("lines");
        // An empty types string leaves the customer with no address rows at all.
        QTest::newRow("Micro2, no address rows")
            << "EOM" << "2" << QStringList{"Micro2: no copy printed: customer SPRING1 has no address of type 1"};
        // The invoice's line names its number 4100, while the report's line names the template's
        // title, engine name included.
        QTest::newRow("Micro1 with its invoice")
            << "COM" << "1"
            << QStringList{"Invoice 4100: no copy printed: customer SPRING1 has no address of type 1",
                           "Micro1 labprint " + testsupport::engineName()
                               + ": no copy printed: customer SPRING1 has no address of type 1"};
    }
    void noAddressReached()
    {
        QFETCH(QString, billing);
        QFETCH(QString, reportNo);
        QFETCH(QStringList, lines);
        customer({}, "");
        microLab(billing, "25.00", {{"Report_nox", reportNo}, {"LabsRptFootMemo", "Footer"}});
        // The invoice question comes only for COM.
        if (billing == QLatin1String("COM")) user->answer(ui::Seam::Button::Yes);
        script();
        const QString summary = print->BitBtn_ReportClick();
        QVERIFY(windows.isEmpty());
        // The summary is the header followed by the lines, joined by newlines, with no trailing
        // newline.
        QCOMPARE(summary, QStringLiteral("Not every copy of lab 26348-010 went out:\n") + lines.join(u'\n'));
        QVERIFY(messages().contains(summary));
        // The invoice made for the print is withdrawn because no copy went out.
        QCOMPARE(invoiceNo(), 0);
    }

    // The paper copy prints while the e-mail to the same address fails: the
    // summary says so for each, and where the missing setting is filled.
    void paperPrintedMailFailed()
    {
        customer({}, "1", {{"1", "client@spring.test"}});
        mailThroughPeer();
        // An empty EmailBody makes the e-mail fail while the paper copy still prints.
        world->appl->UpdateApplVar(QStringLiteral("EmailBody"), QString());
        insert("Labs", {{"LabNo", Lab}, {"Customer_code", Customer}, {"TestType", "C"}, {"Tech", "KL"},
                        {"Report_nox", "1"}, {"Date_reported", QDate(2026, 12, 14)}, {"Reported_by", "RR"},
                        {"LabsRptFootMemo", "Footer"}});
        insert("LabsChem", {{"LabNo", Lab}, {"Customer_code", Customer}, {"Test_Order", 1}, {"Test_code", "NO3"},
                            {"Test_desc", "Nitrate"}, {"Results", "2.1"}});
        world->showLab(Lab);
        script();
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        // The peer's message count before printing; it must not grow.
        const qsizetype mailed = smtp.messages().size();
        const QString summary = print->BitBtn_ReportClick();
        QCOMPARE(summary, QStringLiteral("Not every copy of lab 26348-010 went out:\n"
                                         "Chem1 to address 1 (client@spring.test): printed, e-mail not sent"));
        // The paper copy reached the default queue under the Chem1 title.
        QVERIFY(!testsupport::jobsAfter(testsupport::PdfQueue, before, {QR_Chem1->title}).isEmpty());
        QVERIFY2(messages().contains(QStringLiteral("The report was not e-mailed: the setting EmailBody is empty. Fill it "
                                                    "in the settings window: page Settings, tab \"Email\".")),
                 qPrintable(messages().join(u'\n')));
        QCOMPARE(smtp.messages().size(), mailed);
    }

    // The combined chemistry report: the pick list in LabNo order; the chosen
    // lab's rows printed with this lab's, then gone; the totals unchanged.
    void combinedChemistry()
    {
        customer({}, "1");
        // These numbering settings match the lab numbers used here; the pattern is cleared at the
        // end of the test.
        LabPrefixPattern = QStringLiteral("yyddd");
        world->app().labNew.Numbering.LabNumberLength = 3;
        // The other labs are inserted out of order to show that the pick list sorts them; only
        // 26348-005 has a chemistry row.
        for (const char *no : {"26348-008", "26348-005", "26348-015"})
            insert("Labs", {{"LabNo", no}, {"Customer_code", Customer}, {"TestType", "C"}});
        insert("LabsChem", {{"LabNo", "26348-005"}, {"Customer_code", Customer}, {"Test_Order", 1}, {"Test_code", "PB"},
                            {"Test_desc", "Lead"}, {"Price", money("30.00")}});
        insert("Labs", {{"LabNo", Lab}, {"Customer_code", Customer}, {"TestType", "C"}, {"Tech", "KL"},
                        {"Report_nox", "3"}, {"Date_reported", QDate(2026, 12, 14)}, {"Reported_by", "RR"},
                        {"LabsRptFootMemo", "Footer"}, {"Total_due", money("20.00")}, {"Balance", money("20.00")}});
        insert("LabsChem", {{"LabNo", Lab}, {"Customer_code", Customer}, {"Test_Order", 1}, {"Test_code", "NO3"},
                            {"Test_desc", "Nitrate"}, {"Price", money("20.00")}});
        world->showLab(Lab);
        QStringList listed;
        int chemRowsAtPrint = 0;
        // Picks the first entry, 26348-005, the lab carrying the Lead row.
        user->onModal([&](QDialog &d) {
            auto &pick = dynamic_cast<TfrmPickLab &>(d);
            for (int i = 0; i < pick.lbLabs->count(); ++i) listed << pick.lbLabs->item(i)->text();
            pick.lbLabs->setCurrentRow(0);
            pick.grab().save("/tmp/labprint/pick-lab.png");
            pick.accept();
            return pick.result();
        });
        // recordCount is read while print control is open, when the picked lab's row is joined
        // with this lab's: Nitrate plus Lead makes 2.
        user->onModal([&](QDialog &d) {
            auto &w = dynamic_cast<TfrmPrintCtrl &>(d);
            windows << w.rules().gsReportName;
            chemRowsAtPrint = world->lab->Query_LabChem->recordCount();
            w.bbnPrint->click();
            return w.result();
        });
        QCOMPARE(print->BitBtn_ReportClick(), QString());
        // The list is in LabNo order: 005, 008, 015.
        QCOMPARE(listed, (QStringList{"26348-005", "26348-008", "26348-015"}));
        QCOMPARE(windows.size(), 1);
        QCOMPARE(chemRowsAtPrint, 2);
        // No row tagged Chem3 remains after the print.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabsChemZUserString = 'Chem3'"), 0);
        // Lead's 30.00 is not added: the total due and balance stay at this lab's 20.00.
        QCOMPARE(db().scalar("SELECT Total_due FROM Labs WHERE LabNo = :l", {{"l", Lab}}).toLongLong(), raw("20.00"));
        QCOMPARE(db().scalar("SELECT Balance FROM Labs WHERE LabNo = :l", {{"l", Lab}}).toLongLong(), raw("20.00"));
        LabPrefixPattern.clear();
    }
};

VELMORA_DB_TEST_MAIN(TestLabPrint)
#include "tst_labprint.moc"
