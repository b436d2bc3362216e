// The program's parts wired in one place (App): each global instance is the
// part App made and is cleared with it; the start-up's connection reaches
// every part with datasets; the exit closes their tables and disconnects.
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

class TestAppWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    std::unique_ptr<ui::ScriptedSeam> seam;

    TfrmMain::Options window() const
    {
        return {{}, QCoreApplication::applicationFilePath(), t->filePath("velmora.INI"), t->filePath("velmora.USR")};
    }

    // The main window's files, the settings naming the test database, so that start-up connects to it.
    TfrmMain::Options startingWindow() const
    {
        QSettings(t->filePath("velmora.INI"), QSettings::IniFormat).setValue("System/Data", t->dataSetting());
        return window();
    }
    // Shows the main window and waits until its start-up has connected.
    static bool startUp(App &app)
    {
        QSignalSpy done(&app.mainWindow, &TfrmMain::startupFinished);
        app.mainWindow.show();
        return done.wait(120000) && app.mainWindow.databaseReady();
    }

private slots:
    void init()
    {
        t = std::make_unique<testsupport::TestDb>();
        seam = std::make_unique<ui::ScriptedSeam>();
    }
    void cleanup()
    {
        seam.reset();
        t.reset();
    }

    void globalsAreTheAppsParts()
    {
        {
            App app(window());
            const QList<QPair<const void *, const void *>> pairs = {
                {frmMain, &app.mainWindow},          {dmxMain, &app.mainModule},
                {dmCust, &app.custModule},           {dmXAppl, &app.applModule},
                {dmxLookup, &app.lookupModule},      {dmXUtilDG, &app.gridLayoutModule},
                {Form_Add, app.addDialog.get()},          {Form_CustomerLookup, app.customerLookup.get()},
                {Form_GetDate, &app.getDate},        {frmUnitSys, &app.unitSys},
                {frmApplCtrl, app.applCtrl.get()},        {frmCustSourceLookup, app.custSourceLookup.get()},
                {frmktuUtilobj, &app.utilObj},       {frmInsertDialog, &app.insertDialog},
                {frmUtilEmail, app.utilEmail.get()},  {frmPrintCtrl, app.printCtrl.get()},
                {frmUtilForm, &app.utilForm},        {qrPrintCtrl, &app.printCtrlReport},
                {DataModule_Lab1, &app.labModule},   {dmTests2, &app.testsModule},
                {Form_TestLookup, app.testLookup.get()},  {Form_Tests2, app.tests.get()},
                {FrmH2oMethods, app.h2oMethods.get()},{Form_SetData, &app.setData},
                {LabNew, &app.labNew},               {LabNumbering, &app.labNew.Numbering},
                {DM_ChangeCode, &app.changeCodeModule}, {DMAcctAr, &app.accountsModule},
                {dmCombinedReports, &app.combinedReportsModule}, {QR_AcctRec1, &app.acctRecReport},
                {QR_EOMBillable2, &app.eomBillableReport}, {QR_Invoice3, &app.invoiceReport},
                {qrxARWriteoff, &app.writeOffReport}, {qrxDailyLog4, &app.dailyLogReport},
                {qrxNotReported, &app.notReportedReport}, {frmReports, app.reports.get()},
                {Form_Lab1, app.labWindow.get()},         {qrxMicro1Full, &app.micro1Report},
                {QR_MicroRpt2, &app.micro2Report},   {QR_Chem1, &app.chem1Report},
                {QR_ChemOSHD, &app.chemOshdReport},  {QR_ChemHD3, &app.chemHd3Report},
                {qrxChemWks, &app.chemWorksheet},     {Form_HDEDIx, app.ediWindow.get()},
                {Form_ReviewInv, app.reviewInvoices.get()}, {frmCustomer, app.customerWindow.get()},
                {Form_CustInv, app.custInv.get()},        {frmVoidMess, &app.voidMess},
                {Form_Payments, app.payments.get()},      {Form_PaySplit, app.paySplit.get()},
            };
            QVERIFY(app.mainWindow.workingDatePrompt);
            for (int i = 0; i < pairs.size(); ++i) QVERIFY2(pairs[i].first == pairs[i].second, qPrintable(QString::number(i)));
        }
        for (const void *global : {static_cast<const void *>(frmMain), static_cast<const void *>(dmxMain),
                                   static_cast<const void *>(dmCust), static_cast<const void *>(dmXAppl),
                                   static_cast<const void *>(frmPrintCtrl), static_cast<const void *>(qrPrintCtrl),
                                   static_cast<const void *>(LabNew), static_cast<const void *>(LabNumbering),
                                   static_cast<const void *>(frmReports), static_cast<const void *>(Form_Lab1),
                                   static_cast<const void *>(qrxMicro1Full), static_cast<const void *>(qrxChemWks),
                                   static_cast<const void *>(Form_HDEDIx), static_cast<const void *>(Form_ReviewInv),
                                   static_cast<const void *>(frmCustomer), static_cast<const void *>(Form_CustInv),
                                   static_cast<const void *>(frmVoidMess), static_cast<const void *>(frmUtilEmail),
                                   static_cast<const void *>(FrmH2oMethods)})
            QVERIFY(!global);
    }

    // The windows that start-up does not show are made on first use, through
    // their member or their global alike, and wired as they are made.
    void windowsAreMadeOnFirstUse()
    {
        App app(startingWindow());
        QVERIFY(startUp(app));
        const auto made = [&app] {
            return QList<bool>{bool(app.addDialog.made()),      bool(app.customerLookup.made()),
                               bool(app.custSourceLookup.made()), bool(app.printCtrl.made()),
                               bool(app.testLookup.made()),     bool(app.tests.made()),
                               bool(app.reports.made()),        bool(app.ediWindow.made()),
                               bool(app.reviewInvoices.made()), bool(app.labWindow.made()),
                               bool(app.customerWindow.made()), bool(app.custHist.made()),
                               bool(app.labPrint.made()),       bool(app.microReport.made()),
                               bool(app.custInv.made()),        bool(app.paySplit.made()),
                               bool(app.payments.made()),       bool(app.applCtrl.made()),
                               bool(app.utilEmail.made()),      bool(app.h2oMethods.made())};
        };
        QVERIFY(!made().contains(true));

        // The global makes the payments window with its wiring (and the split
        // dialog it needs); the invoices window waits for its first use.
        QVERIFY(Form_Payments->ShowCustomerInvoices && Form_Payments->AskComment);
        QCOMPARE(Form_Payments.made(), app.payments.made());
        QVERIFY(app.paySplit.made());
        QVERIFY(!app.custInv.made());
        // The micro report worker and the customer window see the lab window
        // hidden without making it.
        QVERIFY(!Form_MicroReport->Run().LabWindowShowing());
        QVERIFY(!frmCustomer->LabWindowShowing());
        QVERIFY(!app.labWindow.made());
        // Print control, made by a report's print, mails through the e-mail module.
        QVERIFY(frmPrintCtrl->rules().SendMailWithAttachment);
        app.mainWindow.action(QStringLiteral("actLabs"))->trigger();
        QVERIFY(Form_MicroReport->Run().LabWindowShowing());
        QVERIFY(frmCustomer->LabWindowShowing());
        QCOMPARE(Form_Lab1.made(), app.labWindow.made());
        app.labWindow->hide();
        // The settings window, made by a footer's list, is closed at the exit
        // before the grid layouts.
        QVERIFY(!app.applCtrl.made());
        frmApplCtrl->GetList(QStringLiteral("Footer Chem HD"));
        const std::vector<QObject *> modules = app.mainWindow.exitModules;
        const auto settings = std::find(modules.begin(), modules.end(), app.applCtrl.made());
        QVERIFY(settings != modules.end());
        QCOMPARE(*(settings + 1), &app.gridLayoutModule);
        QCOMPARE(*(settings - 1), &app.combinedReportsModule);
        // The settings window reads the stored e-mail password's state without
        // making the e-mail module.
        QVERIFY(!app.utilEmail.made());
        (void)app.emailPasswords.status();
        QVERIFY(!app.utilEmail.made());
    }

    // The start-up connects from the settings file; every part then runs on that connection.
    void startupConnectsEveryPart()
    {
        App app(startingWindow());
        QVERIFY(startUp(app));
        data::Db *db = app.mainModule.AdsConnection1();
        QVERIFY(db && db->isOpen());
        QVERIFY(db != &t->db());
        QCOMPARE(app.custModule.connection(), db);
        QCOMPARE(app.applModule.connection(), db);
        QCOMPARE(app.lookupModule.qPDFs_->db(), db);
        QCOMPARE(app.gridLayoutModule.tblApplDG_->db(), db);
        QCOMPARE(app.labModule.Query_Lab->db(), db);
        QCOMPARE(app.testsModule.Query_Tests->db(), db);
        QCOMPARE(app.changeCodeModule.Query_LabLines->db(), db);
        QCOMPARE(app.accountsModule.connection(), db);
        QCOMPARE(app.combinedReportsModule.Query_LabsByDate->db(), db);

        // The Reports action runs the reports window modal; Labs shows the lab
        // window, Customers the customer window (blank until a lookup), History
        // the customer lab history.
        QList<QDialog *> opened;
        seam->onModal([&opened](QDialog &d) {
            opened << &d;
            return int(QDialog::Rejected);
        });
        app.mainWindow.action(QStringLiteral("actReports"))->trigger();
        QCOMPARE(opened, QList<QDialog *>{app.reports.get()});
        QVERIFY(!app.labWindow->isVisible());
        app.mainWindow.action(QStringLiteral("actLabs"))->trigger();
        QVERIFY(app.labWindow->isVisible());
        app.labWindow->hide();
        app.mainWindow.action(QStringLiteral("actCustomers"))->trigger();
        QVERIFY(app.customerWindow->isVisible());
        QVERIFY(app.customerWindow->CustomerCode().isEmpty());
        app.customerWindow->hide();
        app.mainWindow.action(QStringLiteral("actLabHistory"))->trigger();
        QVERIFY(app.custHist->isVisible());
        app.custHist->hide();
        // Alt+P: the payments window, modal.
        seam->onModal([&opened](QDialog &d) {
            opened << &d;
            return int(QDialog::Rejected);
        });
        QTest::keyClick(&app.mainWindow, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(opened, (QList<QDialog *>{app.reports.get(), app.payments.get()}));
        // Alt+W: the warning board, modal.
        seam->onModal([&opened](QDialog &d) {
            opened << &d;
            return int(QDialog::Rejected);
        });
        QTest::keyClick(&app.mainWindow, Qt::Key_W, Qt::AltModifier);
        QCOMPARE(opened, (QList<QDialog *>{app.reports.get(), app.payments.get(), app.warning.get()}));
        QCOMPARE(app.warning->windowTitle(), QString("Warning"));

        // The exit closes the parts' tables, then the connection.
        app.applModule.tblAppl_->open();
        app.custModule.Table_Customer->open();
        app.gridLayoutModule.tblApplDG_->open();
        app.mainWindow.close();
        QVERIFY(!app.applModule.tblAppl_->active());
        QVERIFY(!app.custModule.Table_Customer->active());
        QVERIFY(!app.gridLayoutModule.tblApplDG_->active());
        QVERIFY(!app.mainModule.connected());
    }

    // A connection given to App (the tests' fixture) reaches every part at once.
    void givenConnectionReachesEveryPart()
    {
        App app(window(), &t->db());
        QCOMPARE(app.mainModule.AdsConnection1(), &t->db());
        QCOMPARE(app.custModule.connection(), &t->db());
        QCOMPARE(app.applModule.connection(), &t->db());
        QCOMPARE(app.lookupModule.qPDFs_->db(), &t->db());
        QCOMPARE(app.gridLayoutModule.tblApplDG_->db(), &t->db());
        QCOMPARE(app.labModule.Query_Lab->db(), &t->db());
        QCOMPARE(app.testsModule.Query_Tests->db(), &t->db());
        QCOMPARE(app.changeCodeModule.Query_LabLines->db(), &t->db());
        QCOMPARE(app.accountsModule.connection(), &t->db());
        QCOMPARE(app.combinedReportsModule.Query_LabsByDate->db(), &t->db());
        QCOMPARE(app.applModule.ApplVarWithDefault("WiringCheck", "x"), QStringLiteral("x"));
    }

    // The lab window's Footer button opens the report-footer window for a
    // "Chem1" lab on screen, and nothing while no lab is shown.
    void footerButtonOpensTheLabsFooter()
    {
        App app(window(), &t->db());
        t->db().exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType, Tech, Report_nox) "
                                    "VALUES ('20240321-001', 'C1', 'C', 'JS', '1')"));
        QStringList opened;
        seam->onModal([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        QVERIFY(app.labWindow->BitBtnFoot->isEnabled());
        app.labWindow->BitBtnFoot->click();
        QVERIFY(opened.isEmpty());
        app.labModule.Query_Lab->setParam(TDataModule_Lab1::ParamLab, QStringLiteral("20240321-001"));
        app.labModule.Query_Lab->open();
        app.labWindow->BitBtnFoot->click();
        QCOMPARE(opened, QStringList{"frmRptFoot"});
    }

    // The windows that show a customer: the lab window's Information (the lab's customer) and its modal show of a
    // customer just added, the customer window's Lab History (that customer's
    // labs) and the history's Information (the customer of its row).
    void customerWindowsAreWiredToEachOther()
    {
        App app(window(), &t->db());
        t->db().exec(QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES ('C1', 'Lakeside Water')"));
        t->db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('C1', '1', 'Lakeside Water')"));
        t->db().exec(QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES ('C2', 'Hill Farm')"));
        t->db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name) VALUES ('C2', '1', 'Hill Farm')"));
        t->db().exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType) VALUES ('20240321-001', 'C1', 'C')"));
        t->db().exec(QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, TestType) VALUES ('20240321-002', 'C2', 'C')"));

        QVERIFY(app.labWindow->Information1->isEnabled());
        app.labModule.Query_Lab->setParam(TDataModule_Lab1::ParamLab, QStringLiteral("20240321-001"));
        app.labModule.Query_Lab->open();
        app.labWindow->Information1->trigger();
        QVERIFY(app.customerWindow->isVisible());
        QCOMPARE(app.customerWindow->CustomerCode(), QStringLiteral("C1"));

        QVERIFY(app.customerWindow->LabHistory1->isEnabled());
        app.customerWindow->LabHistory1->trigger();
        QVERIFY(app.custHist->isVisible());
        QCOMPARE(app.custHist->lblCustCode->text(), QStringLiteral("C1"));
        QCOMPARE(app.accountsModule.qryLabHist->recordCount(), 1);
        QCOMPARE(app.accountsModule.qryLabHist->fieldByName(QStringLiteral("LabNo")).asString(),
                 QStringLiteral("20240321-001"));

        app.custHist->SetLockCustomer(false);
        app.custHist->GetLabInformation(QStringLiteral("C2"));
        QVERIFY(app.custHist->OnInformation);
        app.custHist->Information1Click();
        QCOMPARE(app.customerWindow->CustomerCode(), QStringLiteral("C2"));

        QStringList shown;
        seam->onModal([&](QDialog &d) {
            shown << d.objectName() + QLatin1Char(' ') + app.customerWindow->Label_Customer->text();
            return int(QDialog::Accepted);
        });
        app.customerWindow->hide();
        app.labWindow->ShowCustomer(QStringLiteral("C1"));
        QCOMPARE(shown, QStringList{"frmCustomer C1"});
    }

    // Payments reach the customer invoices window and the void's comment dialog.
    void paymentsUseTheInvoicesWindowAndCommentDialog()
    {
        App app(window(), &t->db());
        for (const auto &[number, code] : {std::pair{5001, "C1"}, std::pair{5002, "C2"}, std::pair{5003, "C1"}})
            t->db().exec(QStringLiteral("INSERT INTO Invoices (Invoice_No, Customer_code, Date_Run) VALUES (:n, :c, :d)"),
                         {{"n", number}, {"c", QString::fromLatin1(code)}, {"d", QDate::currentDate()}});
        QVERIFY(app.payments->ShowCustomerInvoices && app.payments->AskComment);
        QStringList shown;
        seam->onModal([&](QDialog &d) {
            shown << d.objectName() + QLatin1Char(' ') + app.custInv->Label_CustomerCode->text();
            return int(QDialog::Accepted);
        });
        app.payments->ShowCustomerInvoices(QStringLiteral("C1"));
        QCOMPARE(shown, QStringList{"Form_CustInv C1"});
        QCOMPARE(app.accountsModule.Query_Invoice->recordCount(), 2);  // kept for the payments window

        seam->onModal([&](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Paid by phone"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(app.payments->AskComment(), std::optional<QString>(QStringLiteral("Paid by phone")));
        seam->onModal([](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(!app.payments->AskComment());
    }
};

VELMORA_DB_TEST_MAIN(TestAppWiring)
#include "tst_app.moc"
