// A new laboratory's first day on a new database, through the windows only
// (keys and mouse on the real widgets), on a 1366x768 screen: a pick list and
// a lab default typed in the settings window take effect at once in the lab
// window, a new customer and lab are made there, and the reports window runs
// a report of its default list into a PDF. Every window that opens fits the
// screen. With VELMORA_SHOT_DIR set, pictures of the settings and lab windows.
#include "core/ktApplCtrl.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/billing/BillingSelections.h"
#include "reporting/reports/Reports.h"
#include "samples/customers/Customer.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/labs/Lab1.h"
#include "core/Add.h"
#include "program/App.h"
#include "tests/support/TestDb.h"
#include "tests/support/WidgetItems.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using testsupport::itemsOf;

// The window, frame included, lies within the screen's available area.
bool fitsScreen(const QWidget &w)
{
    const QRect area = w.screen()->availableGeometry();
    return w.frameGeometry().width() <= area.width() && w.frameGeometry().height() <= area.height();
}

}  // namespace

class TestFirstDay : public QObject {
    Q_OBJECT

    QStringList fitFailures;  // windows that did not fit when shown

    void showAndCheck(QWidget &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!fitsScreen(w))
            fitFailures << QStringLiteral("%1 %2x%3").arg(w.objectName()).arg(w.frameGeometry().width()).arg(w.frameGeometry().height());
    }

    // The memo editor of a setting on the settings window's current tab.
    static QPlainTextEdit *memo(TfrmApplCtrl &win, const QString &setting)
    {
        for (auto *m : win.pnlItemsContent->findChildren<QPlainTextEdit *>())
            if (m->property("hint").toString() == setting) return m;
        return nullptr;
    }
    static void clickTab(QTabBar &bar, const QString &text)
    {
        for (int i = 0; i < bar.count(); ++i)
            if (bar.tabText(i) == text) QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(i).center());
    }
    static void typeLines(QPlainTextEdit &m, const QStringList &lines)
    {
        QTest::mouseClick(m.viewport(), Qt::LeftButton);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(&m, Qt::Key_Return);
            QTest::keyClicks(&m, lines.at(i));
        }
    }

private slots:
    void firstDay()
    {
        testsupport::TestDb database;  // a new database, as the first start makes it
        QSettings(database.filePath(QStringLiteral("velmora.INI")), QSettings::IniFormat)
            .setValue(QStringLiteral("System/Data"), database.dataSetting());
        App app(TfrmMain::Options{{}, QCoreApplication::applicationFilePath(), database.filePath(QStringLiteral("velmora.INI")),
                                  database.filePath(QStringLiteral("velmora.USR"))});
        ui::ScriptedSeam user;
        const QString shots = qEnvironmentVariable("VELMORA_SHOT_DIR");
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        // The program starts on the new database as ./run starts it: from its settings file.
        QSignalSpy started(&app.mainWindow, &TfrmMain::startupFinished);
        showAndCheck(app.mainWindow);
        QVERIFY2(!started.isEmpty() || started.wait(120000), qPrintable(user.texts().join(" | ")));
        QVERIFY(app.mainWindow.databaseReady());
        const auto click = [&](const char *action) {
            QToolButton *b = app.mainWindow.button(QString::fromLatin1(action));
            QVERIFY(b && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        };

        // 1. Settings: a pick list and a lab default.
        bool settingsDone = false;
        QString settingsTrouble;
        user.onModal([&](QDialog &d) {
            auto &win = static_cast<TfrmApplCtrl &>(d);
            settingsTrouble = QStringLiteral("shown");
            showAndCheck(win);
            clickTab(*win.TabControl1, QStringLiteral("Pick Lists"));
            QPlainTextEdit *tech = memo(win, QStringLiteral("Tech"));
            if (!tech) {
                for (int i = 0; i < win.TabControl1->count(); ++i) settingsTrouble += win.TabControl1->tabText(i) + u'|';
                return int(QDialog::Rejected);
            }
            typeLines(*tech, {"AB", "CD"});
            clickTab(*win.TabControl1, QStringLiteral("Labs"));  // leaving the memo stores it
            QPlainTextEdit *defaults = memo(win, QStringLiteral("DefaultValuesNewLab"));
            if (!defaults) {
                settingsTrouble = QStringLiteral("no DefaultValuesNewLab editor");
                return int(QDialog::Rejected);
            }
            typeLines(*defaults, {"Billing_type=COM", "Tech=AB"});
            clickTab(*win.TabControl1, QStringLiteral("Pick Lists"));
            if (!shots.isEmpty()) {
                if (QPlainTextEdit *shown = memo(win, QStringLiteral("Tech"))) win.pnlItems->ensureWidgetVisible(shown);
                win.grab().save(shots + QStringLiteral("/settings-pick-lists.png"));
            }
            QTest::keyClick(&win, Qt::Key_Escape);
            settingsDone = !win.isVisible();
            if (!settingsDone) settingsTrouble = QStringLiteral("still shown after Escape; focus on ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            return win.result();
        });
        click("actSettings");
        QVERIFY2(settingsDone, qPrintable(settingsTrouble));
        QCOMPARE(database.db().scalar("SELECT ApplControlMemo FROM Appl WHERE ApplControlName = 'Tech'").toString()
                     .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts),
                 QStringList({"AB", "CD"}));

        // 2. The lab window, without a restart: a new customer added in New's lookup, then the lab.
        click("actLabs");
        TForm_Lab1 &lab = *app.labWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&lab));
        if (!fitsScreen(lab)) fitFailures << QStringLiteral("Form_Lab1");
        QCOMPARE(itemsOf(*lab.DBComboBoxTech), QStringList({"AB", "CD"}));
        QCOMPARE(itemsOf(*lab.DBComboBoxTestType), QStringList({"C", "M"}));

        user.onModal([&](QDialog &d) {  // the customer lookup: Add Customer
            auto &lookup = static_cast<TForm_CustomerLookup &>(d);
            showAndCheck(lookup);
            QTest::mouseClick(lookup.Button_Add, Qt::LeftButton);
            lookup.hide();
            return lookup.result();
        });
        user.onModal([&](QDialog &d) {  // the add dialog: code and name
            auto &add = static_cast<TForm_Add &>(d);
            showAndCheck(add);
            QTest::keyClicks(add.Edit_Code, "first");
            QTest::keyClicks(add.Edit_Desc, "First Water Co");
            QTest::mouseClick(add.BitBtn1, Qt::LeftButton);
            return add.result();
        });
        user.onModal([&](QDialog &d) {  // the customer window on the customer added: closed as it is
            showAndCheck(d);
            QTest::mouseClick(static_cast<TfrmCustomer &>(d).BitBtn_Close, Qt::LeftButton);
            return d.result();
        });
        user.answer(ui::Seam::Button::Yes);  // Assign Lab ... to FIRST
        QTest::mouseClick(lab.BitBtn_New, Qt::LeftButton);
        const QString labNo = lab.EditLab->text();
        QVERIFY2(labNo.contains('-'), qPrintable(user.texts().join(" | ")));
        QCOMPARE(database.db().scalar("SELECT Customer_code FROM Labs WHERE LabNo = :n", {{"n", labNo}}).toString(),
                 QStringLiteral("FIRST"));
        QCOMPARE(database.db().scalar("SELECT Billing_type FROM Labs WHERE LabNo = :n", {{"n", labNo}}).toString(),
                 QStringLiteral("COM"));
        QCOMPARE(database.db().scalar("SELECT Tech FROM Labs WHERE LabNo = :n", {{"n", labNo}}).toString(), QStringLiteral("AB"));
        QCOMPARE(lab.DBComboBoxTech2->currentText(), QStringLiteral("AB"));
        QTabBar *pages = lab.PageControl1->tabBar();  // the Results page shows the defaults taken
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(lab.PageControl1->indexOf(lab.TabSheetResults)).center());
        QCOMPARE(lab.EditBilling_type->text(), QStringLiteral("COM"));
        if (!shots.isEmpty()) QVERIFY(lab.grab().save(shots + QStringLiteral("/lab-first-day.png")));
        user.answer(ui::Seam::Button::Yes);  // Are you done with this Record
        QTest::mouseClick(lab.BitBtn_Save, Qt::LeftButton);
        QCOMPARE(lab.BitBtn_Save->text(), QStringLiteral("&Close"));

        // 3. The reports window lists the reports of a new database; Not Reported goes to a PDF.
        const QString pdf = out.filePath(QStringLiteral("not-reported.pdf"));
        bool listed = false;
        user.onModal([&](QDialog &d) {
            auto &reports = static_cast<TfrmReports &>(d);
            showAndCheck(reports);
            listed = itemsOf(*reports.cbReportList)
                     == QStringList({Rpt1EOMBillable, Rpt2EOMBills, Rpt3MicroBio, Rpt4InvoiceDmd, Rpt5DailyLog,
                                     Rpt6InvoiceSum, Rpt7OSHDEDI, Rpt8ARInvoices, Rpt9Statements, Rpt10COMbillable,
                                     Rpt11NotReported, Rpt12OSHDEDICHEM, Rpt13ARWriteoff});
            const QList<QListWidgetItem *> found = reports.cbReportList->findItems(Rpt11NotReported, Qt::MatchExactly);
            if (found.size() != 1) return int(QDialog::Rejected);
            QListWidget &list = *reports.cbReportList;
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found.first()).center());
            QTest::mouseClick(reports.Button_Process, Qt::LeftButton);
            QTest::keyClick(&reports, Qt::Key_Escape);
            return reports.result();
        });
        user.onModal([&](QDialog &d) {  // print control: Save As PDF
            showAndCheck(d);
            QTest::mouseClick(static_cast<TfrmPrintCtrl &>(d).btnSaveAsPDF, Qt::LeftButton);
            return d.result();
        });
        user.answerFile(pdf);
        click("actReports");
        QVERIFY(listed);
        QVERIFY2(QFile::exists(pdf), qPrintable(user.texts().join(" | ")));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");

        QVERIFY2(fitFailures.isEmpty(), qPrintable(fitFailures.join(", ")));
    }
};

int main(int argc, char **argv)
{
    testsupport::requireEngineOrSkip();
    // A screen of 1366x768 with window frames, as on a small office monitor.
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("screen.json"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(R"({"windowFrameMargins": true, "screens": [{"name": "office", "x": 0, "y": 0,
                   "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
    QApplication app(argc, argv);
    TestFirstDay tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_firstday.moc"
