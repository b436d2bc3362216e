/*
 * Builds the program. App owns every data module, report, rule set and window holder as members,
 * and points the global pointers the rest of the code reads at them. Each window holder gets a
 * factory, a function that receives the made window (or {} for none) and the address of a global
 * pointer. The wiring functions connect windows to one another through callbacks and named
 * handlers. The main window's actions are bound by name, a connectionChanged signal from the main
 * module passes a new connection to every part, and the destructor resets the print-control port
 * and the billing review hook set here.
 */
#include "program/App.h"

#include "core/ktUtil.h"
#include "platform/ui/Seam.h"
#include "platform/ui/WidgetProgress.h"
#include "platform/report/Preview.h"
#include "reporting/billing/EOMBilling.h"
#include "reporting/labreports/RptFoot.h"
#include "reporting/billing/BillingSelections.h"
#include "reporting/templates/QR_Receipt1.h"
#include "samples/labs/LabPrintDialogs.h"

#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

// Members are built in their declaration order, not the order of this list, so each module must be
// declared before the reports and rules that take references to it.
App::App(const TfrmMain::Options &window, data::Db *db)
    : mainWindow(window),
      getDate(&mainModule),
      getDateQuestion(getDate),
      labNew(labModule, applModule, custModule),
      paymentRules(db, applModule),
      routesModule(applModule),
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
      chemWorksheet(labModule, custModule),
      routeSheet(routesModule),
      reqTestDueReport(custModule),
      reqTestWithoutDatesReport(custModule),
      chemStatusReport(combinedReportsModule),
      drinkingWaterForm(labModule, custModule)
{
    // From here on, code that reads these globals shares App's own module instances for as long as
    // App lives.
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

    // Holders that need no wiring pass {} as the second argument.
    addDialog.set([] { return std::make_unique<TForm_Add>(); }, {}, &Form_Add);
    customerLookup.set([this] { return std::make_unique<TForm_CustomerLookup>(&custModule); }, {}, &Form_CustomerLookup);
    Form_GetDate = &getDate;
    dateQuestion = &getDateQuestion;
    frmUnitSys = &unitSys;
    // The settings window; once made, the exit closes its tables before the grid layouts.
    applCtrl.set([this] { return std::make_unique<TfrmApplCtrl>(&applModule); },
                 [this](TfrmApplCtrl &made) {
                     made.setCorrectNegInvoice([this] { accountsModule.CorrectNegInvoice(); });
                     // Company Info: the sender's password store and its test window.
                     made.setPasswordStore(&emailPasswords);
                     made.setEmailTest([this] { ui::seam().execModal(*utilEmail); });
                     auto &modules = mainWindow.exitModules;
                     // The settings window is placed just before the grid layouts in the exit
                     // order. If the grid layouts are not in the list, std::find returns end() and
                     // the window goes last.
                     modules.insert(std::find(modules.begin(), modules.end(), &gridLayoutModule), &made);
                 },
                 &frmApplCtrl);
    custSourceLookup.set([this] { return std::make_unique<TfrmCustSourceLookup>(&custModule); }, {},
                         &frmCustSourceLookup);
    frmktuUtilobj = &utilObj;
    frmInsertDialog = &insertDialog;
    utilEmail.set([this] { return std::make_unique<TfrmUtilEmail>(mainModule.AdsConnection1()); }, {}, &frmUtilEmail);
    // Print control mails its PDFs through the e-mail module.
    printCtrl.set([this] { return std::make_unique<TfrmPrintCtrl>(&applModule); },
                  [this](TfrmPrintCtrl &made) {
                      // Print control's PDF and mail hooks call the e-mail window through
                      // utilEmail at the time of each call, not when print control is made.
                      TPrintControl &printing = made.rules();
                      printing.OpenPDF = [this](const QString &file, const QString &title) {
                          utilEmail->OpenPDF(file, title, -10, -20);
                      };
                      printing.ClosePDF = [this] { utilEmail->ClosePDF(); };
                      printing.SendMailWithAttachment = [this](const QString &recipients, const QString &subject,
                                                               const QString &body, const QString &attachment) {
                          return utilEmail->SendMailWithAttachment(recipients, subject, body, attachment);
                      };
                  },
                  &frmPrintCtrl);
    // Print control is reached through this port; the destructor unsets it only while it is still
    // this one.
    setPrintCtrlPort(&printCtrlWindowPort);
    frmUtilForm = &utilForm;
    testLookup.set([this] { return std::make_unique<TForm_TestLookup>(&testsModule); }, {}, &Form_TestLookup);
    tests.set([this] { return std::make_unique<TForm_Tests2>(&testsModule); }, {}, &Form_Tests2);
    h2oMethods.set([this] { return std::make_unique<TFrmH2oMethods>(labModule.DataSource_Method); }, {}, &FrmH2oMethods);
    Form_SetData = &setData;

    LabNew = &labNew;
    labNew.SetData = &setData;
    // New asks the program's customer lookup for the customer.
    labNew.ChooseCustomer = [](bool &added) {
        // Gives false when the lookup window is absent or not accepted. A tag of 1 on its Select
        // button reports a customer added in the lookup.
        if (!Form_CustomerLookup || ui::seam().execModal(*Form_CustomerLookup) != QDialog::Accepted) return false;
        added = Form_CustomerLookup->Button_Select->property("tag").toInt() == 1;
        return true;
    };
    // LabNumbering points into labNew, so it is valid only as long as App is.
    LabNumbering = &labNew.Numbering;
    // The main window's working-date prompt is the numbering's date dialog.
    mainWindow.workingDatePrompt = [this](QDateTime &date) { return labNew.Numbering.PromptWorkingDate(date); };
    reports.set([this] { return std::make_unique<TfrmReports>(accountsModule, combinedReportsModule, labModule); }, {},
                &frmReports);
    // The EDI window steps the reports window's progress bar.
    ediWindow.set([this] { return std::make_unique<TForm_HDEDIx>(accountsModule); },
                  [this](TForm_HDEDIx &edi) {
                      // frmReports is read when the EDI window is wired. If the reports window is
                      // not there yet, the progress has no bar, and its calls only process events
                      // and drop their text.
                      ediProgress = std::make_unique<ui::WidgetProgress>(frmReports ? frmReports->ProgressBar1 : nullptr);
                      edi.Progress = ediProgress.get();
                  },
                  &Form_HDEDIx);
    reviewInvoices.set([this] { return std::make_unique<TForm_ReviewInv>(accountsModule); }, {}, &Form_ReviewInv);
    // A static hook; the destructor resets it to empty.
    TEOMBilling::ReviewWindow = &TForm_ReviewInv::Review;

    // The lab window and its print: the print reads the window's results grid.
    labWindow.set([this] { return std::make_unique<TForm_Lab1>(labModule, applModule, custModule, labNew); },
                  [this](TForm_Lab1 &lab) { wireLabWindow(lab); }, &Form_Lab1);
    labPrint.set(
        [this] {
            // The print takes the lab window's results grid, reached through labWindow when the
            // print is made.
            return std::make_unique<TLabPrint>(labModule, custModule, accountsModule, applModule,
                                               labWindow->Entry().Results);
        },
        [this](TLabPrint &print) { wireLabPrint(print); });
    customerWindow.set([this] { return std::make_unique<TfrmCustomer>(&custModule, &applModule); },
                       [this](TfrmCustomer &customer) { wireCustomerWindow(customer); }, &frmCustomer);
    verifyTest.set([this] { return std::make_unique<TfrmVerifyTest>(custModule); }, {}, &frmVerifyTest);
    reqTestUpdate.set([this] { return std::make_unique<TfrmReqTestUpdate>(custModule, applModule); }, {},
                      &frmReqTestUpdate);
    // The lab history: "Information" shows the customer of its row, Invoices that customer's invoices.
    custHist.set([this] { return std::make_unique<TfrmCustHist>(accountsModule); },
                 [this](TfrmCustHist &history) {
                     history.OnInformation = [this](const QString &code) {
                         // custHist.get() is passed as the window the customer information is
                         // shown for.
                         customerWindow->ShowCustInfo(custHist.get(), code);
                     };
                     history.OnInvoices = [this](const QString &code) { showInvoicesOf(custHist.get(), code); };
                 },
                 &frmCustHist);
    microReport.set(
        [this] { return std::make_unique<TForm_MicroReport>(accountsModule, custModule, labModule, applModule); },
        [this](TForm_MicroReport &micro) {
            // made() is tested for null first, so a lab window not yet there counts as not
            // showing.
            micro.Run().LabWindowShowing = [this] { return labWindow.made() && labWindow.made()->isVisible(); };
        },
        &Form_MicroReport);
    frmVoidMess = &voidMess;
    // The customer invoices: modal to the main window (its parent).
    custInv.set([this] { return std::make_unique<TForm_CustInv>(accountsModule, &mainWindow); }, {}, &Form_CustInv);
    paySplit.set([this] { return std::make_unique<TForm_PaySplit>(paymentRules); }, {}, &Form_PaySplit);
    // Payments: a customer code typed shows that customer's invoices modally
    // (Query_Invoice keeps them); Comment asks through the void's comment dialog.
    payments.set([this] { return std::make_unique<TForm_Payments>(paymentRules, accountsModule, *paySplit); },
                 [this](TForm_Payments &made) {
                     made.ShowCustomerInvoices = [this](const QString &code) {
                         // The invoice window is given the customer through its code label before
                         // it runs.
                         custInv->Label_CustomerCode->setText(code);
                         custInv->Execute();
                     };
                     made.AskComment = [this]() -> std::optional<QString> {
                         QString comment;
                         // A cancelled comment dialog gives nullopt, so an accepted empty comment
                         // still comes back as an empty string.
                         if (!voidMess.Execute(comment)) return std::nullopt;
                         return comment;
                     };
                 },
                 &Form_Payments);
    // The find window receives labWindow.get() when it is made.
    findLabs.set([this] { return std::make_unique<TfrmFindLabs>(lookupModule, labWindow.get()); }, {}, &frmFindLabs);
    warning.set([this] { return std::make_unique<TfrmWarning>(labModule, &mainWindow); }, {}, &frmWarning);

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
    qrxReqTest2 = &reqTestDueReport;
    qrxReqTest1 = &reqTestWithoutDatesReport;
    reqTestRpt.set([this] {
        return std::make_unique<TfrmReqTestRpt>(custModule, applModule, reqTestDueReport, reqTestWithoutDatesReport,
                                                &mainWindow);
    },
                   {}, &frmReqTestRpt);
    qrxChemStatus = &chemStatusReport;
    // The chemistry status previews its rows under the test code; the business report.
    chemStatus.set([this] { return std::make_unique<TfrmChemStatus>(combinedReportsModule, applModule); },
                   [this](TfrmChemStatus &made) {
                       made.OnPreview = [this](const QString &testCode) {
                           // The test code becomes the report's title before the preview is
                           // opened.
                           chemStatusReport.QRLabelTitle->text = testCode;
                           report::preview(chemStatusReport);
                       };
                   },
                   &frmChemStatus);
    busReport.set([this] { return std::make_unique<TfrmBusReport>(accountsModule); }, {}, &frmBusReport);
    qrDrinkingWPDF = &drinkingWaterForm;

    // Every part with datasets runs on the connection the start-up opens.
    QObject::connect(&mainModule, &TdmxMain::connectionChanged, &mainWindow,
                     [this](data::Db *connection) { setConnection(connection); });
    // The exit closes these parts' tables in this order, then disconnects.
    mainWindow.exitModules = {&custModule,       &labModule,      &testsModule,           &lookupModule,
                              &changeCodeModule, &accountsModule, &combinedReportsModule, &gridLayoutModule,
                              &applModule,       &mainModule};

    // Each handler reaches its window through the holder when the action fires.
    mainWindow.setActionHandler(QStringLiteral("actTestEmail"), [this] { ui::seam().execModal(*utilEmail); });
    mainWindow.setActionHandler(QStringLiteral("actSettings"), [this] { ui::seam().execModal(*applCtrl); });
    mainWindow.setActionHandler(QStringLiteral("actTests"), [this] { showModeless(*tests); });
    mainWindow.setActionHandler(QStringLiteral("actReports"), [this] { ui::seam().execModal(*reports); });
    mainWindow.setActionHandler(QStringLiteral("actLabs"), [this] { showModeless(*labWindow); });
    mainWindow.setActionHandler(QStringLiteral("actLabHistory"), [this] { showModeless(*custHist); });
    // The customer invoices: the main window's Invoices (modal), the customer
    // window's and the history's Invoices for their customer.
    mainWindow.setActionHandler(QStringLiteral("actCustInvoices"), [this] { custInv->Execute(); });
    mainWindow.setActionHandler(QStringLiteral("H2oMethods1"), [this] { ui::seam().execModal(*h2oMethods); });
    mainWindow.setActionHandler(QStringLiteral("actCustomers"), [this] { showModeless(*customerWindow); });
    mainWindow.setActionHandler(QStringLiteral("Payments1"), [this] { ui::seam().execModal(*payments); });
    // wireRoutes sets the route globals and binds the Routes1 action along with the others here.
    wireRoutes();
    mainWindow.setActionHandler(QStringLiteral("actWarning"), [this] { ui::seam().execModal(*warning); });
    mainWindow.setActionHandler(QStringLiteral("UpdateReqdTests1"), [this] { reqTestUpdate->Run(); });
    mainWindow.setActionHandler(QStringLiteral("StatusReqdTests1"), [this] { ui::seam().execModal(*reqTestRpt); });
    dymoLabelWindow.set([] { return std::make_unique<TfrmDymoLabel>(); }, {}, &frmDymoLabel);
    mailingLabels.set([this] { return std::make_unique<TFormMailingL>(custModule, &mainWindow); }, {}, &FormMailingL);
    mainWindow.setActionHandler(QStringLiteral("MailingLabels1"), [this] { ui::seam().execModal(*mailingLabels); });
    mainWindow.setActionHandler(QStringLiteral("estStatus1"), [this] { ui::seam().execModal(*chemStatus); });
    mainWindow.setActionHandler(QStringLiteral("BusinessReport1"), [this] { ui::seam().execModal(*busReport); });
    // The state laboratory form prints through print control on ARTestUser's
    // rows of its report name; the PDF definitions from PDFSetup.
    buildPdf.set([this] { return std::make_unique<TfrmBuildPDF>(labModule, custModule, applModule); },
                 [](TfrmBuildPDF &form) {
                     form.rules().PrintPdf = [](const QString &file) {
                         // frmPrintCtrl is read each time a PDF is printed, not when the form is
                         // wired.
                         return frmPrintCtrl->rules().PrintPdfFile(file, TStateLabForm::ReportName, ARTestUser);
                     };
                 },
                 &frmBuildPDF);
    buildPdfDef.set([this] { return std::make_unique<TfrmBuildPdfDef>(lookupModule, applModule); }, {},
                    &frmBuildPdfDef);
    mainWindow.setActionHandler(QStringLiteral("PDFSetup1"), [this] { ui::seam().execModal(*buildPdfDef); });

    // With a null connection nothing is connected here; the modules wait for connectionChanged
    // from the main module.
    if (db) {
        mainModule.setConnection(db);
        setConnection(db);
    }
}

void App::showModeless(QWidget &window)
{
    // show, raise and activate together bring a window that is already open to the front instead
    // of leaving it behind others.
    window.show();
    window.raise();
    window.activateWindow();
}

void App::showInvoicesOf(QObject *sender, const QString &code)
{
    // An empty code shows nothing, leaving the invoice window as it was.
    if (code.isEmpty()) return;
    custInv->Label_CustomerCode->setText(code);
    custInv->FormShow(sender);
}

void App::wireLabWindow(TForm_Lab1 &lab)
{
    lab.watchExit(&mainWindow);
    // The lab window's Print, Footer and Button2: the lab's print.
    lab.setHandler(QStringLiteral("BitBtn_Report"), [this] { labPrint->BitBtn_ReportClick(); });
    lab.setHandler(QStringLiteral("BitBtnFoot"), [this] { labPrint->BitBtnFootClick(); });
    lab.setHandler(QStringLiteral("Button2"), [this] { labPrint->Button2Click(); });
    lab.setHandler(QStringLiteral("btnPDF"), [this] { labPrint->btnPDFClick(); });
    lab.setHandler(QStringLiteral("PrintWorksheet1"), [this] {
        printCtrl->PrnRptUser(chemWorksheet, QStringLiteral("Chem Worksheet"), QString(), true);
    });
    // Information: the customer window on the lab's customer; a customer just
    // added in the lookup is shown modally.
    lab.setHandler(QStringLiteral("Information1"), [this] {
        const data::Dataset *query = labModule.Query_Lab;
        // An inactive or empty lab query gives an empty code rather than reading a field with no
        // row.
        const QString code = query->active() && !query->isEmpty()
                                 ? query->fieldByName(QStringLiteral("Customer_code")).asString()
                                 : QString();
        customerWindow->ShowCustInfo(labWindow.get(), code);
    });
    lab.CustomerWindowModal = [this](const QString &code) { customerWindow->ShowModalFor(labWindow.get(), code); };
    // Route collection: the pop-up starts a run beside the lab window; "&Routes" brings it to the front.
    lab.setHandler(QStringLiteral("RouteCollection1"), [this] {
        // The pop-up shows the lab window's Routes button and sets labFromRouteCollection before
        // the collection appears; nothing here clears the flag.
        labWindow->bitbtn_Route->show();
        labFromRouteCollection = true;
        showModeless(*routeCollection);
    });
    lab.setHandler(QStringLiteral("bitbtn_Route"), [this] {
        // The Routes button shows the collection only when LabReadytoPost returns true; otherwise
        // it does nothing here.
        if (labNew.LabReadytoPost()) showModeless(*routeCollection);
    });
    // Find Labs: the popup's Find Lab and the speed button beside the lookup box.
    for (const char *name : {"FindLab1", "SpeedButton1"})
        lab.setHandler(QString::fromLatin1(name), [this] { ui::seam().execModal(*findLabs); });
}

void App::wireRoutes()
{
    dmRoutes = &routesModule;
    qrxroute = &routeSheet;
    routesWindow.set([this] { return std::make_unique<TForm_Routes>(routesModule); },
                     [this](TForm_Routes &routes) {
                         routes.PickupPrefix = [this](const QDate &date) {
                             // The pattern is read from the application variables on each call, so
                             // a changed setting applies to the next pickup.
                             const QString pattern = applModule.ApplVar(QStringLiteral("LabPrefixPattern"));
                             return TLabNumbering::LabPrefix(pattern, date);
                         };
                         routes.PrintSheet = [this](const QString &labNo, const QString &title) {
                             routeSheet.Prepare(labNo, title);
                             // The sheet is prepared for the lab number and title before print
                             // control prints it as the Route List report.
                             printCtrl->PrnRptUser(routeSheet, QStringLiteral("Route List"), QString(), true);
                         };
                     },
                     &Form_Routes);
    routeCollection.set(
        [this] { return std::make_unique<TfrmRouteCollection>(*labWindow, labModule, labNew, routesModule); },
        [this](TfrmRouteCollection &collection) { labNew.Route = &collection; }, &frmRouteCollection);
    mainWindow.setActionHandler(QStringLiteral("Routes1"), [this] { ui::seam().execModal(*routesWindow); });
}

void App::wireLabPrint(TLabPrint &print)
{
    print.Reporters = [this] {
        QStringList names;
        // The reporter names are the items of the technician combo box at the time of printing.
        for (int i = 0; i < labWindow->DBComboBoxTech->count(); ++i) names << labWindow->DBComboBoxTech->itemText(i);
        return names;
    };
    print.PrintRules = [] { return &frmPrintCtrl->rules(); };
    // Without a valid working date, today's date is used.
    print.WorkingDay = [] { return WorkingDate.isValid() ? WorkingDate.date() : QDate::currentDate(); };
    print.ShowLab = [this](const QString &labNo) { labWindow->ShowLab(labNo, QStringLiteral("Show")); };
    print.ShowStateForm = [this] { ui::seam().execModal(*buildPdf); };
    print.AskReportInformation = [](const QString &title, const QStringList &reporters, const QDate &reported,
                                    const QDate &workingDay, QString &reportedBy, QDate &date) {
        TForm_ReportInformation dialog;
        dialog.Prepare(title, reporters, reported, workingDay, reportedBy);
        // A rejected dialog returns false and leaves reportedBy and date unchanged.
        if (ui::seam().execModal(dialog) != QDialog::Accepted) return false;
        date = dialog.ReportDate();
        reportedBy = dialog.ReportedBy();
        return true;
    };
    print.AskChem1Options = [](bool &limits, bool &pwsid) {
        TChem1Dlg options;
        // A rejected dialog returns false and leaves both flags unchanged.
        if (ui::seam().execModal(options) != QDialog::Accepted) return false;
        limits = options.CheckBox_Max->isChecked();
        pwsid = options.CheckBox_PWSID->isChecked();
        return true;
    };
    print.PickLab = [](const QStringList &labs) {
        TfrmPickLab pick;
        pick.SetLabs(labs);
        // A rejected pick gives an empty lab number.
        return ui::seam().execModal(pick) == QDialog::Accepted ? pick.Chosen() : QString();
    };
    print.ShowFooter = [this] {
        // The footer opens only when the lab query is active and has a row.
        if (labModule.Query_Lab->active() && !labModule.Query_Lab->isEmpty()) TfrmRptFoot::Execute(labModule);
    };
    print.PrintReceipt = [this] {
        // Syncs the current lab's customer, checks the system-control table and enables both data
        // sources before the receipt is made from the two modules.
        custModule.Sync_Customer(labModule.Query_Lab->fieldByName(QStringLiteral("Customer_code")).asString());
        ktuCheckActive(*labModule.Table_SysControl);
        labModule.DataSource_SysControl->setEnabled(true);
        custModule.DataSource_Address->setEnabled(true);
        TQR_Receipt1 receipt(labModule, custModule);
        const QDateTime day = WorkingDate.isValid() ? WorkingDate : QDateTime::currentDateTime();
        // MM/dd/yy gives a two-digit month, day and year after the label text.
        receipt.QRLabel_DatePrinted->text = QStringLiteral("Date Printed:  ") + day.toString(QStringLiteral("MM/dd/yy"));
        const print::JobResult job = receipt.Print();
        // A failed job is shown as an error message; a successful one shows nothing.
        if (!job) ui::seam().message(job.error, ui::Seam::Icon::Error);
    };
}

void App::wireCustomerWindow(TfrmCustomer &customer)
{
    customer.watchExit(&mainWindow);
    // As with the micro report, made() is tested for null, so a lab window not yet there counts as
    // not showing.
    customer.LabWindowShowing = [this] { return labWindow.made() && labWindow.made()->isVisible(); };
    // "Lab History" lists that customer's labs; Invoices shows its invoices.
    customer.setHandler(QStringLiteral("LabHistory1"),
                        [this] { ShowCustomerLabHistory(customerWindow->CustomerCode()); });
    customer.setHandler(QStringLiteral("Invoices1"),
                        [this] { showInvoicesOf(customerWindow.get(), customerWindow->CustomerCode()); });
    // Required tests: WS, Well and the grids' popup ("Add Test" and "Split to Source A" do nothing);
    // "GoTo Lab" of the check opens the lab modally, then the lab module lets it go.
    customer.setHandler(QStringLiteral("BitBtn_WS"), [this] { customerWindow->BitBtn_WSClick(); });
    customer.setHandler(QStringLiteral("BitBtn_Well"), [this] { customerWindow->BitBtn_WellClick(); });
    customer.setHandler(QStringLiteral("FillTests1"), [this] { customerWindow->FillTests1Click(); });
    customer.setHandler(QStringLiteral("AddTest1"), [] {});
    customer.setHandler(QStringLiteral("SplittoSourceA1"), [] {});
    customer.setHandler(QStringLiteral("DeleteTest1"), [this] { customerWindow->DeleteTest1Click(); });
    customer.setHandler(QStringLiteral("CheckTests1"), [this] { customerWindow->CheckTests1Click(); });
    customer.GoToLab = [this](const QString &labNo) {
        // If the lab is not opened, the lab query is left as it is. Otherwise it is closed and its
        // data source disabled once the modal call returns.
        if (!labWindow->OpenLabModal(labNo)) return;
        labModule.Query_Lab->close();
        labModule.DataSource_Lab->setEnabled(false);
    };
    // Label: the display address on the label printer.
    customer.setHandler(QStringLiteral("btnDymo"), [this] {
        // The address is taken as plain text from the customer window's display memo.
        dymoLabelWindow->dymoLabel(QStringLiteral("Address"), customerWindow->DBMemoDisplayAddr->toPlainText(), true);
    });
}

App::~App()
{
    // The port is cleared only while it is still this App's own, so a port set elsewhere since
    // stays.
    if (printCtrlPort() == &printCtrlWindowPort) setPrintCtrlPort(nullptr);
    // Resets the review hook set in the constructor to empty.
    TEOMBilling::ReviewWindow = {};
}

void App::setConnection(data::Db *db)
{
    // The data modules, the password store, the payment rules and the routes always get the
    // connection, null included.
    custModule.setConnection(db);
    labModule.setConnection(db);
    changeCodeModule.setConnection(db);
    accountsModule.setConnection(db);
    combinedReportsModule.setConnection(db);
    applModule.setConnection(db);
    lookupModule.setConnection(db);
    gridLayoutModule.setConnection(db);
    testsModule.setConnection(db);
    // Print control and the e-mail window get the connection only when made() returns one.
    if (TfrmPrintCtrl *made = printCtrl.made()) made->setConnection(db);
    if (TfrmUtilEmail *made = utilEmail.made()) made->setConnection(db);
    emailPasswords.setConnection(db);
    paymentRules.setConnection(db);
    routesModule.setConnection(db);
}
