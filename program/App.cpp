#include "program/App.h"

#include "core/ktUtil.h"
#include "platform/ui/Seam.h"
#include "reporting/RptFoot.h"
#include "reporting/templates/QR_Receipt1.h"

#include <QComboBox>
#include <QLabel>

App::App(const TfrmMain::Options &window, data::Db *db)
    : mainWindow(window),
      customerLookup(&custModule),
      getDate(&mainModule),
      applCtrl(&applModule),
      custSourceLookup(&custModule),
      printCtrl(&applModule),
      testLookup(&testsModule),
      tests(&testsModule),
      h2oMethods(labModule.DataSource_Method),
      labNew(labModule, applModule, custModule),
      reports(accountsModule, combinedReportsModule, labModule),
      ediWindow(accountsModule),
      reviewInvoices(accountsModule),
      labWindow(labModule, applModule, custModule, labNew),
      customerWindow(&custModule, &applModule),
      custHist(accountsModule),
      labPrint(labModule, custModule, accountsModule, applModule, labWindow.Entry().Results),
      microReport(accountsModule, custModule, labModule, applModule),
      custInv(accountsModule, &mainWindow),
      paymentRules(db, applModule),
      paySplit(paymentRules),
      payments(paymentRules, accountsModule, paySplit),
      acctRecReport(accountsModule),
      eomBillableReport(accountsModule, combinedReportsModule),
      invoiceReport(accountsModule),
      writeOffReport(accountsModule),
      dailyLogReport(combinedReportsModule),
      notReportedReport(combinedReportsModule),
      statementReport(accountsModule, custModule),
      micro1Report(labModule, custModule),
      micro2Report(labModule, custModule),
      chem1Report(labModule, custModule),
      chemOshdReport(labModule, custModule),
      chemHd3Report(labModule, custModule),
      chemWorksheet(labModule, custModule)
{
    dmxMain = &mainModule;
    dmCust = &custModule;
    DataModule_Lab1 = &labModule;
    DM_ChangeCode = &changeCodeModule;
    DMAcctAr = &accountsModule;
    dmCombinedReports = &combinedReportsModule;
    dmXAppl = &applModule;
    dmxLookup = &lookupModule;
    dmXUtilDG = &gridLayoutModule;
    dmTests2 = &testsModule;

    Form_Add = &addDialog;
    Form_CustomerLookup = &customerLookup;
    Form_GetDate = &getDate;
    frmUnitSys = &unitSys;
    frmApplCtrl = &applCtrl;
    frmCustSourceLookup = &custSourceLookup;
    frmktuUtilobj = &utilObj;
    frmInsertDialog = &insertDialog;
    frmUtilEmail = &utilEmail;
    frmPrintCtrl = &printCtrl;
    frmUtilForm = &utilForm;
    Form_TestLookup = &testLookup;
    Form_Tests2 = &tests;
    FrmH2oMethods = &h2oMethods;
    Form_SetData = &setData;

    LabNew = &labNew;
    LabNumbering = &labNew.Numbering;
    // The main window's working-date prompt is the numbering's date dialog.
    mainWindow.workingDatePrompt = [this](QDateTime &date) { return labNew.Numbering.PromptWorkingDate(date); };
    frmReports = &reports;
    Form_HDEDIx = &ediWindow;
    Form_ReviewInv = &reviewInvoices;
    Form_Lab1 = &labWindow;
    frmCustHist = &custHist;
    Form_MicroReport = &microReport;
    Form_PaySplit = &paySplit;
    Form_Payments = &payments;
    microReport.LabWindowShowing = [this] { return labWindow.isVisible(); };
    frmVoidMess = &voidMess;
    Form_CustInv = &custInv;
    labWindow.watchExit(&mainWindow);
    frmCustomer = &customerWindow;
    customerWindow.watchExit(&mainWindow);

    QR_AcctRec1 = &acctRecReport;
    QR_EOMBillable2 = &eomBillableReport;
    QR_Invoice3 = &invoiceReport;
    qrPrintCtrl = &printCtrlReport;
    qrxARWriteoff = &writeOffReport;
    qrxDailyLog4 = &dailyLogReport;
    qrxNotReported = &notReportedReport;
    qrxStatement = &statementReport;
    qrxMicro1Full = &micro1Report;
    QR_MicroRpt2 = &micro2Report;
    QR_Chem1 = &chem1Report;
    QR_ChemOSHD = &chemOshdReport;
    QR_ChemHD3 = &chemHd3Report;
    qrxChemWks = &chemWorksheet;

    // Print control mails its PDFs through the e-mail module.
    TPrintControl &printing = printCtrl.rules();
    printing.OpenPDF = [this](const QString &file, const QString &title) { utilEmail.OpenPDF(file, title, -10, -20); };
    printing.ClosePDF = [this] { utilEmail.ClosePDF(); };
    printing.SendMailWithAttachment = [this](const QString &recipients, const QString &subject, const QString &body,
                                             const QString &attachment) {
        return utilEmail.SendMailWithAttachment(recipients, subject, body, attachment);
    };

    // Every part with datasets runs on the connection the start-up opens.
    QObject::connect(&mainModule, &TdmxMain::connectionChanged, &mainWindow,
                     [this](data::Db *connection) { setConnection(connection); });
    // The exit closes these parts' tables in this order, then disconnects.
    mainWindow.exitModules = {&custModule,       &labModule,      &testsModule,           &lookupModule,
                              &changeCodeModule, &accountsModule, &combinedReportsModule, &applCtrl,
                              &gridLayoutModule, &applModule,     &mainModule};

    applCtrl.setCorrectNegInvoice([this] { accountsModule.CorrectNegInvoice(); });

    mainWindow.setActionHandler(QStringLiteral("actTestEmail"), [this] { ui::seam().execModal(utilEmail); });
    mainWindow.setActionHandler(QStringLiteral("actSettings"), [this] { ui::seam().execModal(applCtrl); });
    mainWindow.setActionHandler(QStringLiteral("actTests"), [this] {
        tests.show();
        tests.raise();
        tests.activateWindow();
    });
    mainWindow.setActionHandler(QStringLiteral("actReports"), [this] { ui::seam().execModal(reports); });
    mainWindow.setActionHandler(QStringLiteral("actLabs"), [this] {
        labWindow.show();
        labWindow.raise();
        labWindow.activateWindow();
    });
    mainWindow.setActionHandler(QStringLiteral("actLabHistory"), [this] {
        custHist.show();
        custHist.raise();
        custHist.activateWindow();
    });
    // The customer window's "Lab History" lists that customer's labs; the
    // history's "Information" shows the customer of its row.
    customerWindow.setHandler(QStringLiteral("LabHistory1"),
                              [this] { ShowCustomerLabHistory(customerWindow.CustomerCode()); });
    custHist.OnInformation = [this](const QString &code) { customerWindow.ShowCustInfo(&custHist, code); };
    // The customer invoices: the main window's Invoices (modal), the customer
    // window's and the history's Invoices for their customer.
    mainWindow.setActionHandler(QStringLiteral("actCustInvoices"), [this] { custInv.Execute(); });
    const auto invoicesOf = [this](QObject *sender, const QString &code) {
        if (code.isEmpty()) return;
        custInv.Label_CustomerCode->setText(code);
        custInv.FormShow(sender);
    };
    customerWindow.setHandler(QStringLiteral("Invoices1"),
                              [this, invoicesOf] { invoicesOf(&customerWindow, customerWindow.CustomerCode()); });
    custHist.OnInvoices = [this, invoicesOf](const QString &code) { invoicesOf(&custHist, code); };
    // Payments: a customer code typed shows that customer's invoices modally
    // (Query_Invoice keeps them); Comment asks through the void's comment dialog.
    payments.ShowCustomerInvoices = [this](const QString &code) {
        custInv.Label_CustomerCode->setText(code);
        custInv.Execute();
    };
    payments.AskComment = [this]() -> std::optional<QString> {
        QString comment;
        if (!voidMess.Execute(comment)) return std::nullopt;
        return comment;
    };
    mainWindow.setActionHandler(QStringLiteral("H2oMethods1"), [this] { ui::seam().execModal(h2oMethods); });
    // The lab window's Print, Footer and Button2: the lab's print.
    labPrint.Reporters = [this] {
        QStringList names;
        for (int i = 0; i < labWindow.DBComboBoxTech->count(); ++i) names << labWindow.DBComboBoxTech->itemText(i);
        return names;
    };
    labPrint.ShowLab = [this](const QString &labNo) { labWindow.ShowLab(labNo, QStringLiteral("Show")); };
    labPrint.ShowFooter = [this] {
        if (labModule.Query_Lab->active() && !labModule.Query_Lab->isEmpty()) TfrmRptFoot::Execute(labModule);
    };
    labPrint.PrintReceipt = [this] {
        custModule.Sync_Customer(labModule.Query_Lab->fieldByName(QStringLiteral("Customer_code")).asString());
        ktuCheckActive(*labModule.Table_SysControl);
        labModule.DataSource_SysControl->setEnabled(true);
        custModule.DataSource_Address->setEnabled(true);
        TQR_Receipt1 receipt(labModule, custModule);
        const QDateTime day = WorkingDate.isValid() ? WorkingDate : QDateTime::currentDateTime();
        receipt.QRLabel_DatePrinted->text = QStringLiteral("Date Printed:  ") + day.toString(QStringLiteral("MM/dd/yy"));
        const print::JobResult job = receipt.Print();
        if (!job) ui::seam().message(job.error, ui::Seam::Icon::Error);
    };
    labWindow.setHandler(QStringLiteral("BitBtn_Report"), [this] { labPrint.BitBtn_ReportClick(); });
    labWindow.setHandler(QStringLiteral("BitBtnFoot"), [this] { labPrint.BitBtnFootClick(); });
    labWindow.setHandler(QStringLiteral("Button2"), [this] { labPrint.Button2Click(); });
    labWindow.setHandler(QStringLiteral("btnPDF"), [this] { labPrint.btnPDFClick(); });
    labWindow.setHandler(QStringLiteral("PrintWorksheet1"), [this] {
        printCtrl.PrnRptUser(chemWorksheet, QStringLiteral("Chem Worksheet"), QString(), true);
    });

    mainWindow.setActionHandler(QStringLiteral("actCustomers"), [this] {
        customerWindow.show();
        customerWindow.raise();
        customerWindow.activateWindow();
    });
    labWindow.setHandler(QStringLiteral("Information1"), [this] {
        const data::Dataset *lab = labModule.Query_Lab;
        const QString code = lab->active() && !lab->isEmpty() ? lab->fieldByName(QStringLiteral("Customer_code")).asString()
                                                              : QString();
        customerWindow.ShowCustInfo(&labWindow, code);
    });
    mainWindow.setActionHandler(QStringLiteral("Payments1"), [this] { ui::seam().execModal(payments); });
    labWindow.CustomerWindowModal = [this](const QString &code) { customerWindow.ShowModalFor(&labWindow, code); };

    if (db) {
        mainModule.setConnection(db);
        setConnection(db);
    }
}

App::~App() = default;

void App::setConnection(data::Db *db)
{
    custModule.setConnection(db);
    labModule.setConnection(db);
    changeCodeModule.setConnection(db);
    accountsModule.setConnection(db);
    combinedReportsModule.setConnection(db);
    applModule.setConnection(db);
    lookupModule.setConnection(db);
    gridLayoutModule.setConnection(db);
    testsModule.setConnection(db);
    printCtrl.setConnection(db);
    utilEmail.setConnection(db);
    paymentRules.setConnection(db);
}
