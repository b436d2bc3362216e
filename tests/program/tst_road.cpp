// One chemistry sample through the wired program's windows, as a clerk works
// it, on both engines: a new customer from the lab window's lookup, a new lab,
// a test and a group typed into new rows of the grid, the results, the Chem1
// report saved as PDF and printed, the invoice on demand from the reports
// window, and a payment: 12.50 + 80.00 due, 25.00 paid, 67.50 left.
#include "core/Add.h"
#include "core/WorkingDate.h"
#include "platform/data/DbGrid.h"
#include "reporting/billing/ReviewInv.h"
#include "reporting/payments/Payments.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/Reports.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/LabPrintDialogs.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using Button = ui::Seam::Button;
using data::Money;
using labfixture::money;

namespace {

Money m(const char *amount) { return *Money::parse(QString::fromLatin1(amount)); }

// Keys as the keyboard sends them: to the widget that has the focus.
QWidget *focused(QWidget *window)
{
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == window ? f : window->focusWidget();
}

void type(QWidget *window, const QString &text)
{
    for (const QChar c : text) QTest::keyClicks(focused(window), QString(c));
}
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focused(window), key, mods); }

// Clicks into a line edit, replaces its text by typing and leaves it with Tab.
void fill(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

bool active(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

}  // namespace

class TestRoad : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::NewLabWorld> w;
    QTemporaryDir dir;
    int printControlWindows = 0;
    QString pdfFile;

    Money labMoney(const QString &labNo, const char *column)
    {
        return Money::fromRaw(w->labColumn(labNo, QString::fromLatin1(column)).toLongLong());
    }
    Money invoiceMoney(int invoice, const char *column)
    {
        return Money::fromRaw(w->value(QStringLiteral("SELECT %1 FROM Invoices WHERE Invoice_No = :n").arg(QLatin1String(column)),
                                       {{"n", invoice}})
                                  .toLongLong());
    }

    // The print's dialogs as the clerk answers them: the report information
    // confirmed, the print options taken as they are, print control's window
    // saves the report as PDF once and prints. Windows that are no dialogs
    // (the footer) close by themselves.
    void answerPrints(int count)
    {
        for (int i = 0; i < count; ++i)
            w->user->onModal([this](QDialog &d) {
                if (auto *info = qobject_cast<TForm_ReportInformation *>(&d)) {
                    info->ComboBoxReported_by->setEditText(QStringLiteral("RR"));
                    info->accept();
                    return info->result();
                }
                if (auto *review = qobject_cast<TForm_ReviewInv *>(&d)) {
                    review->show();
                    QTest::mouseClick(review->BitBtn_OK, Qt::LeftButton);
                    return review->result();
                }
                if (auto *print = qobject_cast<TfrmPrintCtrl *>(&d)) {
                    ++printControlWindows;
                    if (pdfFile.isEmpty()) {
                        pdfFile = dir.filePath(QStringLiteral("chem1-%1.pdf").arg(testsupport::engineName()));
                        w->user->answerFile(pdfFile);
                        QTest::mouseClick(print->btnSaveAsPDF, Qt::LeftButton);
                    }
                    QTest::mouseClick(print->bbnPrint, Qt::LeftButton);
                    return print->result();
                }
                if (qobject_cast<TChem1Dlg *>(&d)) return int(QDialog::Accepted);
                return int(QDialog::Rejected);
            });
    }

private slots:
    void road();
};

void TestRoad::road()
{
    VELMORA_REQUIRE_CUPS();
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    w = std::make_unique<labfixture::NewLabWorld>();
    // The catalogue: a test at 12.50, a group at 80.00 of two members, a retired test.
    w->insert("Tests", {{"Test_Code", "NO3"}, {"Test_Desc", "Nitrate"}, {"Price_1", money("12.50")},
                        {"Method", "EPA 300.0"}, {"Units", "mg/L"}, {"Limits", "10"}, {"Test_order", 10}});
    w->insert("Tests", {{"Test_Code", "IOC"}, {"Test_Desc", "Inorganics"}, {"Price_1", money("80")}, {"Test_order", 1}});
    w->insert("Tests", {{"Test_Code", "OLD"}, {"Test_Desc", "Retired"}, {"Price_1", money("5")}, {"TestsZDeleteFlag", true}});
    w->insert("testsub", {{"Test_Code", "IOC"}, {"Sub_Code", "AS"}, {"Test_Desc", "Arsenic"}, {"Test_order", 1},
                          {"Method", "EPA 200.8"}, {"Units", "mg/L"}});
    w->insert("testsub", {{"Test_Code", "IOC"}, {"Sub_Code", "PB"}, {"Test_Desc", "Lead"}, {"Test_order", 2},
                          {"Method", "EPA 200.8"}, {"Units", "mg/L"}});
    w->list("ComboBoxFields", {"TestType"});
    w->list("TestType", {"C", "M"});
    w->list("Reportlist", {"Invoice On Demand=1"});
    w->db().exec("UPDATE Key SET KeyNextNumber = 20091107 WHERE KeyFieldName = 'LabDate'");
    w->insert("Key", {{"KeyID", 10}, {"KeyFieldName", "20091107"}, {"KeyNextNumber", 1}});
    w->db().exec("UPDATE Key SET KeyNextNumber = 7001 WHERE KeyFieldName = 'InvoiceNo'");
    const QString lab = QStringLiteral("20091107-001");

    // The lab window; New asks for the customer, who is added in the lookup.
    TForm_Lab1 *win = w->app().labWindow.get();
    win->Entry().clock = [this] { return w->now; };
    QVERIFY(active(win));
    w->user->onModal([](QDialog &d) {
        auto &lookup = static_cast<TForm_CustomerLookup &>(d);
        lookup.show();
        QTest::mouseClick(lookup.Button_Add, Qt::LeftButton);
        return lookup.result();
    });
    w->user->onModal([](QDialog &d) {
        auto &add = static_cast<TForm_Add &>(d);
        add.show();
        QTest::keyClicks(add.Edit_Code, "road1");
        QTest::keyClicks(add.Edit_Desc, "Road Creek Water");
        QTest::mouseClick(add.BitBtn1, Qt::LeftButton);
        return add.result();
    });
    w->user->answer(Button::Yes);  // Assign Lab
    QTest::mouseClick(win->BitBtn_New, Qt::LeftButton);
    QCOMPARE(win->EditLab->text(), lab);
    QCOMPARE(win->EditCustomer_code->text(), QString("ROAD1"));

    // Chemistry; the collection and the analyst.
    win->DBComboBoxTestType->setFocus();
    win->DBComboBoxTestType->setCurrentIndex(0);
    emit win->DBComboBoxTestType->textActivated("C");
    QVERIFY(win->dbgLabChem->isVisible());
    fill(win->EditDate_collected, "11/06/2009");
    fill(win->EditTime_Collected, "0930");
    fill(win->EditCol_by, "JONES");

    // The tests, typed into new rows of the grid.
    data::DbGrid *grid = win->dbgLabChem;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    press(win, Qt::Key_Down);
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    type(win, "no3");
    press(win, Qt::Key_Return);
    QTRY_COMPARE(win->EditTotal_due->text(), QString("12.50"));
    press(win, Qt::Key_Down);
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    type(win, "IOC");
    press(win, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(win->EditTotal_due->text(), QString("92.50"));
    QCOMPARE(win->EditBalance->text(), QString("92.50"));
    w->user->answer(Button::Yes);  // Are you done with this Record
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QCOMPARE(labMoney(lab, "Total_due"), m("92.50"));

    // The results, on the lab found again.
    fill(win->Edit_LabLocate, lab);
    QTest::mouseClick(win->BitBtn_Locate, Qt::LeftButton);
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    const int results = TForm_Lab1::FindColIndex(*grid, QStringLiteral("Results"));
    const int dated = TForm_Lab1::FindColIndex(*grid, QStringLiteral("Analysis_Date"));
    const auto cell = [&](int row, int column, const QString &text) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        press(win, Qt::Key_F2);
        type(win, text);
        press(win, Qt::Key_Return);
        QTRY_VERIFY(grid->viewport()->findChildren<QLineEdit *>().isEmpty());
    };
    for (int row = 0; row < 4; ++row) {
        cell(row, results, QStringList{"", "ND@0.001", "0.004", "3.2"}[row]);
        cell(row, dated, "11/09/2009");
    }
    QCOMPARE(grid->model()->index(1, results).data().toString(), QString("ND@0.001"));
    win->PageControl1->setCurrentWidget(win->TabSheetResults);
    fill(win->EditDate_analysis, "11/09/2009");
    fill(win->EditReport_nox, "1");
    win->DBComboBoxTech2->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(win->DBComboBoxTech2, "KL");
    QTest::keyClick(win->DBComboBoxTech2, Qt::Key_Tab);
    w->user->answer(Button::Yes);
    QTest::mouseClick(win->BitBtn_Save, Qt::LeftButton);
    QCOMPARE(w->labColumn(lab, "Tech").toString(), QString("KL"));
    QCOMPARE(w->labColumn(lab, "Report_nox").toString(), QString("1"));

    // Chem1: saved as PDF and printed from print control's window.
    fill(win->Edit_LabLocate, lab);
    QTest::mouseClick(win->BitBtn_Locate, Qt::LeftButton);
    answerPrints(6);
    const int lastJob = testsupport::lastJob(testsupport::PdfQueue);
    QTest::mouseClick(win->BitBtn_Report, Qt::LeftButton);
    QVERIFY2(printControlWindows == 1, qPrintable(w->user->texts().join(" | ")));
    const QString report = testsupport::pdfText(pdfFile);
    for (const char *shown : {"20091107-001", "Nitrate", "3.2", "ND@0.001", "Arsenic", "Lead"})
        QVERIFY2(report.contains(QLatin1String(shown)), qPrintable(shown + QStringLiteral(" missing in\n") + report));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::lastJob(testsupport::PdfQueue) > lastJob, 60000);
    QVERIFY(w->labColumn(lab, "Date_reported").toDate().isValid());
    win->hide();

    // The invoice on demand for the customer, from the reports window.
    TfrmReports *reports = w->app().reports.get();
    QVERIFY(active(reports));
    QTest::mouseClick(reports->cbReportList->viewport(), Qt::LeftButton, {},
                      reports->cbReportList->visualItemRect(reports->cbReportList->item(0)).center());
    fill(reports->DBEdit1, "11/30/2009");  // cut-off
    fill(reports->DBEdit2, "12/01/2009");  // invoice date
    fill(reports->DBEdit3, "ROAD1");
    printControlWindows = 0;
    answerPrints(4);
    QTest::mouseClick(reports->Button_Process, Qt::LeftButton);
    QVERIFY2(w->labColumn(lab, "Invoice_no").toInt() == 7001, qPrintable(w->messages().join('\n')));
    QCOMPARE(invoiceMoney(7001, "Total"), m("92.50"));
    QCOMPARE(invoiceMoney(7001, "Balance"), m("92.50"));
    reports->hide();

    // 25.00 paid on the invoice.
    WorkingDate = QDateTime(QDate(2009, 12, 10), QTime(9, 0));
    TForm_Payments *pay = w->app().payments.get();
    QVERIFY(active(pay));
    fill(pay->Edit_Date, "12/10/2009");
    fill(pay->Edit_Invoice_no, "7001");
    fill(pay->Edit_paid, "25");
    fill(pay->Edit_CheckNo, "1204");
    QCOMPARE(pay->Edit_paid->text(), QString("25.00"));
    QTest::mouseClick(pay->Button_Save, Qt::LeftButton);
    QTest::mouseClick(pay->BitBtn_Post, Qt::LeftButton);
    QCOMPARE(w->user->lastText(), QString("Posting Complete"));
    pay->hide();
    QCOMPARE(invoiceMoney(7001, "Paid"), m("25"));
    QCOMPARE(invoiceMoney(7001, "Balance"), m("67.50"));
    QCOMPARE(labMoney(lab, "Paid"), m("25"));
    QCOMPARE(labMoney(lab, "Balance"), m("67.50"));
    QCOMPARE(labMoney(lab, "Total_due"), m("92.50"));
}

VELMORA_DB_TEST_MAIN(TestRoad)
#include "tst_road.moc"
