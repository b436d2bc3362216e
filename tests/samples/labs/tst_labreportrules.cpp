// The rules of a lab's report print: names, comment markers, neighbouring lab
// numbers, routing against the customer's own addresses, the temporary
// "Chem3" rows and the invoice made at print (two desks, one invoice).
#include "core/dmXAppl.h"
#include "platform/data/Db.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/LabReportRules.h"
#include "tests/support/Checks.h"
#include "tests/support/LabFixture.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QTest>

using testsupport::count;

using Rules = TLabReportRules;
using labfixture::money;
// Money columns hold a raw integer. raw() gives the value a SQL scalar returns, so sums can be
// compared as integers.
static qint64 raw(const char *amount) { return money(amount).value<data::Money>().raw(); }

// Each test has a fresh TestDb, a TdmXAppl bound to that database, and a ScriptedSeam whose
// texts() collects what the user was shown.
class TestLabReportRules : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<TdmXAppl> appl;
    std::unique_ptr<ui::ScriptedSeam> user;
    data::Db &db() { return t->db(); }
    void insert(const QString &table, const QVariantMap &columns) { labfixture::insertRow(db(), table, columns); }
    // This sets the next invoice number that InvoiceAtPrint will hand out.
    void counter(int next)
    {
        db().exec("UPDATE Key SET KeyNextNumber = :n WHERE KeyFieldName = 'InvoiceNo'", {{"n", next}});
    }
    // This adds a LabsChem row for SMITH with the description "code desc". A non-empty mark goes
    // into LabsChemZUserString, where "Chem3" flags temporary rows.
    void chem(const QString &lab, int order, const QString &code, const char *price, const QString &mark = {})
    {
        QVariantMap row{{"LabNo", lab}, {"Customer_code", "SMITH"}, {"Test_Order", order}, {"Test_code", code},
                        {"Test_desc", code + " desc"}, {"Price", money(price)}};
        if (!mark.isEmpty()) row.insert("LabsChemZUserString", mark);
        insert("LabsChem", row);
    }

private slots:
    // The scripted user exists before the database and application objects are built.
    void init()
    {
        user = std::make_unique<ui::ScriptedSeam>();
        t = std::make_unique<testsupport::TestDb>();
        appl = std::make_unique<TdmXAppl>(db());
    }
    void cleanup()
    {
        // appl was built on db(), so it is released before the database it refers to.
        appl.reset();
        t.reset();
        user.reset();
    }

    // The report is fixed for 14 December 2026. A lab received today and paid, with no tech, gets
    // Receipt, and that also holds for report 4. With a tech, chemistry reports 1–3 and micro
    // reports 1–2 get their own names. Report 4 not paid today, micro report 3 and unpaid labs
    // without a tech print nothing.
    void nameOfReport_data()
    {
        QTest::addColumn<QString>("tech");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("receivedDaysAgo");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("name");
        QTest::newRow("received today, paid, no tech") << "" << "C" << "1" << 0 << "10.00" << "Receipt";
        QTest::newRow("same lab with tech: Chem1") << "JS" << "C" << "1" << 0 << "10.00" << "Chem1";
        QTest::newRow("ChemHD") << "JS" << "C" << "2" << 3 << "0" << "ChemHD";
        QTest::newRow("ChemHD2") << "JS" << "C" << "3" << 3 << "0" << "ChemHD2";
        QTest::newRow("Micro1") << "JS" << "M" << "1" << 3 << "0" << "Micro1";
        QTest::newRow("Micro2") << "JS" << "M" << "2" << 3 << "0" << "Micro2";
        QTest::newRow("report 4, not paid today") << "JS" << "C" << "4" << 3 << "10.00" << "";
        QTest::newRow("report 4, paid today keeps the receipt") << "JS" << "C" << "4" << 0 << "10.00" << "Receipt";
        QTest::newRow("micro report 3") << "JS" << "M" << "3" << 1 << "0" << "";
        QTest::newRow("received today, unpaid, no tech") << "" << "M" << "1" << 0 << "0" << "";
    }
    void nameOfReport()
    {
        QFETCH(QString, tech);
        QFETCH(QString, type);
        QFETCH(QString, report);
        QFETCH(int, receivedDaysAgo);
        QFETCH(QString, paid);
        QFETCH(QString, name);
        const QDate today(2026, 12, 14);
        // Paid is built from text through money(), so "0" and "10.00" become Money values.
        Rules::LabFacts lab{tech, type, report, today.addDays(-receivedDaysAgo), money(paid.toLatin1().constData()).value<data::Money>()};
        QCOMPARE(Rules::NameOfReport(lab, today), name);
    }

    // Text before "(" is kept when there is no "ATTN" before it. Text is cut to 99 characters. A
    // closed "(CODE)" sets redirect. "ATTN" begins attention, which runs to "**", and "**" begins
    // the note. An unclosed parenthesis sets no redirect and still ends the text.
    void commentMarkers_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("attention");
        QTest::addColumn<QString>("note");
        QTest::newRow("all markers") << "Well at barn (JONES) ATTN Mary Lee ** call first" << "Well at barn " << true
                                     << "JONES" << "ATTN Mary Lee " << " call first";
        QTest::newRow("plain") << "Kitchen tap" << "Kitchen tap" << false << "" << "" << "";
        QTest::newRow("open paren without close") << "Tap (JONES ATTN Bob" << "Tap " << false << "" << "ATTN Bob" << "";
        QTest::newRow("attention first") << "ATTN Ann (SMITH)" << "" << true << "SMITH" << "ATTN Ann (SMITH)" << "";
        QTest::newRow("note only") << "Tap**resample" << "Tap" << false << "" << "" << "resample";
        QTest::newRow("long text cut at 99") << QString(120, u'x') << QString(99, u'x') << false << "" << "" << "";
    }
    void commentMarkers()
    {
        QFETCH(QString, comment);
        QFETCH(QString, text);
        QFETCH(bool, redirect);
        QFETCH(QString, code);
        QFETCH(QString, attention);
        QFETCH(QString, note);
        const Rules::CommentMarkers m = Rules::ReadComment(comment);
        QCOMPARE(m.text, text);
        QCOMPARE(m.redirect, redirect);
        QCOMPARE(m.redirectCode, code);
        QCOMPARE(m.attention, attention);
        QCOMPARE(m.note, note);
        // ReportCommentCode returns the note when asked for the code, and the plain text
        // otherwise.
        QCOMPARE(Rules::ReportCommentCode(comment, true), note);
        QCOMPARE(Rules::ReportCommentCode(comment, false), text);
    }

    // The sequence moves by 5. Going down stops at 001 (3-5 gives 001), and results are padded to
    // at least three digits ("12"+5 gives 017). A number without a hyphen comes back unchanged.
    void labNoStep_data()
    {
        QTest::addColumn<QString>("lab");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("result");
        QTest::newRow("003 - 5 stops at 001") << "26348-003" << "-" << 5 << 3 << "26348-001";
        QTest::newRow("003 + 5") << "26348-003" << "+" << 5 << 3 << "26348-008";
        QTest::newRow("length 4") << "26348-0003" << "+" << 5 << 4 << "26348-0008";
        QTest::newRow("length 4 down") << "26348-0012" << "-" << 5 << 4 << "26348-0007";
        QTest::newRow("length 2 still three digits") << "26348-12" << "+" << 5 << 2 << "26348-017";
        QTest::newRow("no sequence") << "26348" << "+" << 5 << 3 << "26348";
    }
    void labNoStep()
    {
        QFETCH(QString, lab);
        QFETCH(QString, sign);
        QFETCH(int, prefix);
        QFETCH(int, length);
        QFETCH(QString, result);
        // The step is fixed at 5 here. Each row's prefix column and length go in as the fourth and
        // fifth arguments.
        QCOMPARE(Rules::LabNoStep(lab, sign.at(0), 5, prefix, length), result);
    }

    // Only SMITH's chemistry labs inside the bounds count: 005 is micro and 006 belongs to JONES.
    // The second call shows the current lab 004 left out, with 009 filling its place.
    void neighbourLabs()
    {
        insert("Customer", {{"Customer_code", "SMITH"}});
        for (const char *lab : {"26348-001", "26348-004", "26348-008", "26348-009"})
            insert("Labs", {{"LabNo", lab}, {"Customer_code", "SMITH"}, {"TestType", "C"}});
        insert("Labs", {{"LabNo", "26348-005"}, {"Customer_code", "SMITH"}, {"TestType", "M"}});
        insert("Labs", {{"LabNo", "26348-006"}, {"Customer_code", "JONES"}, {"TestType", "C"}});
        Rules rules(db(), *appl);
        QCOMPARE(rules.NeighbourLabs("SMITH", "26348-003", "26348-001", "26348-008"),
                 QStringList({"26348-001", "26348-004", "26348-008"}));
        QCOMPARE(rules.NeighbourLabs("SMITH", "26348-004", "26348-001", "26348-009"),
                 QStringList({"26348-001", "26348-008", "26348-009"}));
    }

    // The address-control string against the customer's own address rows (read by code).
    void routing_data()
    {
        // "1221" gives reports in the order 2 then 1. Types the customer lacks are dropped, so
        // "232 " keeps only 2. A leading blank yields nothing. A mailed address appears once, with
        // "@", where unmailed it would repeat.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("types");   // address types the customer has
        QTest::addColumn<QString>("mailed");  // types whose e-mail is active (all "one@x.test" unless "2" alone)
        QTest::addColumn<QString>("reports"); // type[@] per delivery, "@" when mailed
        QTest::addColumn<QString>("invoices");
        QTest::newRow("1 1 ") << "1 1 " << "1" << "" << "1" << "1";
        QTest::newRow("1221 swaps") << "1221" << "12" << "" << "2 1" << "2 1";
        QTest::newRow("232 without type 3") << "232 " << "12" << "" << "2" << "2";
        QTest::newRow("333 ") << "333 " << "123" << "" << "3 3" << "3";
        QTest::newRow("333 mailed once") << "333 " << "123" << "3" << "3@" << "3";
        QTest::newRow("two types, one address mailed twice") << "12  " << "12" << "12" << "1@" << "";
        QTest::newRow("blank first ends the walk") << " 1 1" << "1" << "" << "" << "";
        QTest::newRow("mail active, invoice still printed") << "1 1 " << "1" << "1" << "1@" << "1";
    }
    void routing()
    {
        QFETCH(QString, control);
        QFETCH(QString, types);
        QFETCH(QString, mailed);
        QFETCH(QString, reports);
        QFETCH(QString, invoices);
        insert("Customer", {{"Customer_code", "SMITH"}});
        for (QChar type : types) {
            const bool on = mailed.contains(type);
            insert("CustAdd", {{"Customer_code", "SMITH"}, {"Atype", QString(type)},
                               {"CustAddEmail", on ? "one@x.test" : ""}, {"CustAddEmailActive", on}});
        }
        // OTHER's type-3 row must not show up among SMITH's addresses.
        insert("CustAdd", {{"Customer_code", "OTHER"}, {"Atype", "3"}});
        Rules rules(db(), *appl);
        // Each delivery is written as its address type, with "@" added when it carries an e-mail.
        const auto show = [](const QList<Rules::Delivery> &list) {
            QStringList out;
            for (const auto &d : list) out << d.atype + (d.email.isEmpty() ? QString() : QStringLiteral("@"));
            return out.join(u' ');
        };
        // The addresses are read once and used for both kinds. Deliveries itself is static and
        // needs no database.
        const auto addresses = rules.AddressesOf("SMITH");
        QCOMPARE(show(Rules::Deliveries(control, Rules::Kind::Report, addresses)), reports);
        QCOMPARE(show(Rules::Deliveries(control, Rules::Kind::Invoice, addresses)), invoices);
    }

    void customerExists()
    {
        insert("Customer", {{"Customer_code", "SMITH"}});
        Rules rules(db(), *appl);
        QVERIFY(rules.CustomerExists("SMITH"));
        QVERIFY(!rules.CustomerExists("NOBODY"));
        // An empty code is not a customer.
        QVERIFY(!rules.CustomerExists(""));
    }

    // Temporary rows: copied to this lab only, marked, never in the lab's total; cleared for this lab only.
    void combineChemTemp()
    {
        insert("Labs", {{"LabNo", "26348-003"}, {"Customer_code", "SMITH"}, {"TestType", "C"}});
        insert("Labs", {{"LabNo", "26348-001"}, {"Customer_code", "SMITH"}, {"TestType", "C"}});
        insert("Labs", {{"LabNo", "26348-050"}, {"Customer_code", "SMITH"}, {"TestType", "C"}});
        chem("26348-003", 1, "NO3", "20.00");
        chem("26348-001", 1, "PB", "30.00");
        chem("26348-001", 2, "CU", "15.00");
        chem("26348-003", 9, "OLD", "1.00", "Chem3");  // a leftover of an earlier print
        chem("26348-050", 1, "FE", "5.00", "Chem3");   // another lab's print under way
        Rules rules(db(), *appl);
        // Two rows are copied from 001 into 003, marked Chem3 and keeping their descriptions.
        // 003's leftover Chem3 row is removed first, and lab 050's marked row is not touched.
        QCOMPARE(rules.CombineChemTemp("26348-001", "26348-003"), 2);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabNo = '26348-003' AND LabsChemZUserString = 'Chem3'"), 2);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabNo = '26348-003' AND Test_code = 'OLD'"), 0);
        QCOMPARE(db().scalar("SELECT Test_desc FROM LabsChem WHERE LabNo = '26348-003' AND Test_code = 'PB'").toString(),
                 QStringLiteral("PB desc"));
        // The lab's price sum leaves the temporary rows out.
        QCOMPARE(db().scalar("SELECT SUM(Price) FROM LabsChem WHERE LabNo = '26348-003' AND "
                             "(LabsChemZUserString IS NULL OR LabsChemZUserString <> 'Chem3')")
                     .toLongLong(),
                 raw("20.00"));
        // Clearing removes only 003's Chem3 rows. 003 keeps its own NO3, 001 keeps both rows, and
        // 050 keeps its marked row.
        rules.CombineChemTempClear("26348-003");
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabNo = '26348-003'"), 1);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabNo = '26348-001'"), 2);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM LabsChem WHERE LabNo = '26348-050' AND LabsChemZUserString = 'Chem3'"), 1);
    }

    // A stored Invoice_no of null and one of 0 both count as not yet invoiced.
    void invoiceAtPrint_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("null") << QVariant();
        QTest::newRow("stored 0") << QVariant(0);
    }
    // The "COM" lab of 25.00: invoice n with the lab's amounts; the counter moves once.
    void invoiceAtPrint()
    {
        QFETCH(QVariant, stored);
        counter(5001);
        insert("Labs", {{"LabNo", "26348-010"}, {"Customer_code", "SMITH"}, {"TestType", "M"}, {"Billing_type", "COM"},
                        {"Total_due", money("25.00")}, {"Paid", money("0")}, {"Balance", money("25.00")},
                        {"Date_reported", QDate(2026, 12, 14)}, {"Invoice_no", stored}});
        Rules rules(db(), *appl);
        int n = -1;
        // The invoice takes 5001. Labs.Invoice_no is set, and the Invoices row copies the
        // customer, Date_reported as Date_Run, and the lab's Total_due, Paid and Balance.
        QCOMPARE(rules.InvoiceAtPrint("26348-010", n), Rules::InvoiceResult::Made);
        QCOMPARE(n, 5001);
        // count() returns the query's first value, so it also reads a single column here.
        QCOMPARE(count(db(), "SELECT Invoice_no FROM Labs WHERE LabNo = '26348-010'"), 5001);
        QSqlQuery q = db().exec("SELECT Customer_code, Date_Run, Total, Paid, Balance FROM Invoices WHERE Invoice_No = 5001");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("SMITH"));
        QCOMPARE(q.value(1).toDate(), QDate(2026, 12, 14));
        QCOMPARE(q.value(2).toLongLong(), raw("25.00"));
        QCOMPARE(q.value(3).toLongLong(), 0);
        QCOMPARE(q.value(4).toLongLong(), raw("25.00"));
        // Once invoiced, a second print makes none.
        QCOMPARE(rules.InvoiceAtPrint("26348-010", n), Rules::InvoiceResult::AlreadyInvoiced);
        QCOMPARE(n, 5001);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 1);
        // The counter moved once, from 5001 to 5002, even with two calls.
        QCOMPARE(count(db(), "SELECT KeyNextNumber FROM Key WHERE KeyFieldName = 'InvoiceNo'"), 5002);
    }

    // Without the InvoiceNo key, nothing is written, the number is set to 0, and the key message
    // is shown once.
    void invoiceWithoutCounter()
    {
        insert("Labs", {{"LabNo", "26348-010"}, {"Customer_code", "SMITH"}, {"TestType", "M"}, {"Balance", money("25.00")}});
        db().exec("DELETE FROM Key WHERE KeyFieldName = 'InvoiceNo'");
        Rules rules(db(), *appl);
        int n = -1;
        QCOMPARE(rules.InvoiceAtPrint("26348-010", n), Rules::InvoiceResult::NoNumber);
        QCOMPARE(n, 0);
        QCOMPARE(user->texts(), QStringList{QStringLiteral("Could not find key :InvoiceNo (APP0901)")});
        QVERIFY(db().scalar("SELECT Invoice_no FROM Labs WHERE LabNo = '26348-010'").isNull());
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 0);
    }

    void withdrawInvoice()
    {
        counter(7);
        insert("Labs", {{"LabNo", "26348-010"}, {"Customer_code", "SMITH"}, {"TestType", "M"}, {"Balance", money("25.00")}});
        Rules rules(db(), *appl);
        int n = 0;
        QCOMPARE(rules.InvoiceAtPrint("26348-010", n), Rules::InvoiceResult::Made);
        // Withdrawing deletes the invoice and clears the lab's Invoice_no. A second withdrawal
        // finds nothing and returns false.
        QVERIFY(rules.WithdrawInvoice("26348-010", n));
        QVERIFY(db().scalar("SELECT Invoice_no FROM Labs WHERE LabNo = '26348-010'").isNull());
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 0);
        QVERIFY(!rules.WithdrawInvoice("26348-010", n));
    }

    // It is declared here and defined after the class.
    void twoProcessesOneInvoice();

    // Two desks answering Yes on the same lab: one invoice, the second desk sees its number.
    void twoDesksOneInvoice()
    {
        // A second connection, with its own TdmXAppl, stands in for the other desk. The two calls
        // run one after the other. The second finds the lab invoiced and reports the first desk's
        // number.
        counter(300);
        insert("Labs", {{"LabNo", "26348-010"}, {"Customer_code", "SMITH"}, {"TestType", "M"}, {"Balance", money("25.00")}});
        auto other = t->openAnother();
        TdmXAppl otherAppl(*other);
        Rules mine(db(), *appl), theirs(*other, otherAppl);
        int a = 0, b = 0;
        QCOMPARE(mine.InvoiceAtPrint("26348-010", a), Rules::InvoiceResult::Made);
        QCOMPARE(theirs.InvoiceAtPrint("26348-010", b), Rules::InvoiceResult::AlreadyInvoiced);
        QCOMPARE(b, a);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 1);
    }
};

// Two processes answering Yes at the same moment: one invoice, both know its number.
void TestLabReportRules::twoProcessesOneInvoice()
{
    // Each probe is started and reports "ready" before the next one starts. "go" then goes to
    // both, so they answer at the same moment. Each prints "made N" or "already N".
    counter(610);
    insert("Labs", {{"LabNo", "26348-011"}, {"Customer_code", "SMITH"}, {"TestType", "M"}, {"Balance", money("25.00")}});
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(INVOICE_PROBE), {t->dataSetting(), QStringLiteral("26348-011")});
        QVERIFY(p->waitForStarted(60000));
        while (!p->canReadLine()) QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        desks.push_back(std::move(p));
    }
    for (auto &p : desks) p->write("go\n");
    QStringList answers;
    for (auto &p : desks) {
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        answers << QString::fromLatin1(p->readAllStandardOutput().trimmed());
    }
    // The probes may finish in either order, so the answers are sorted before comparing. Number
    // 610 is used once, and one invoice row exists.
    answers.sort();
    QCOMPARE(answers, (QStringList{"already 610", "made 610"}));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Invoices"), 1);
    QCOMPARE(count(db(), "SELECT Invoice_no FROM Labs WHERE LabNo = '26348-011'"), 610);
}

VELMORA_DB_TEST_MAIN(TestLabReportRules)
#include "tst_labreportrules.moc"
