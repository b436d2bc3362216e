#pragma once
// The program's parts in one place: the main window, the global data modules,
// windows and report templates, created in the program's order, each one's
// global instance set; every part with datasets put on the connection the
// start-up opens; the order in which the exit closes their tables. Destroyed
// in the reverse order. main() and the tests' fixture (tests/support/TestApp.h)
// both use it, so the program and its tests are wired alike.
//
// Windows that start-up need not show are made when first used (ui::Lazy):
// the first access through the member or the global instance makes the
// window, then runs its wiring below; until then the global stands for it.
//
// Adding a module or global window: a member below (after what it needs),
// its global instance set in the constructor (a window that start-up does
// not need: a ui::Lazy member, its maker and wiring given in the
// constructor), setConnection() when it has datasets, and its place in
// exitModules when the exit must close its tables.
#include "core/GetDate.h"
#include "core/UnitSys.h"
#include "core/dmMain.h"
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/dmxLookup.h"
#include "core/ktApplCtrl.h"
#include "core/ktMain.h"
#include "core/ktUtilForm.h"
#include "core/ktuUtilobj.h"
#include "reporting/billing/CustInv.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/labreports/FormMicroReportProcess.h"
#include "reporting/edi/HDEDIx.h"
#include "reporting/labreports/LabPrint.h"
#include "reporting/payments/PaymentRules.h"
#include "reporting/payments/Payments.h"
#include "reporting/reports/Reports.h"
#include "reporting/reports/ReqTestRpt.h"
#include "reporting/reports/BuildPDF.h"
#include "reporting/reports/BuildPdfDef.h"
#include "reporting/billing/ReviewInv.h"
#include "reporting/billing/VoidMess.h"
#include "reporting/printing/ktUtilEmail.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/templates/QR_AcctRec1.h"
#include "reporting/templates/QR_Chem1.h"
#include "reporting/templates/QR_ChemHD3.h"
#include "reporting/templates/QR_ChemOSHD.h"
#include "reporting/templates/QR_EOMBillable2.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "reporting/printing/qrPrintCtrl.h"
#include "reporting/templates/qrxARWriteoff.h"
#include "reporting/templates/qrxChemWks.h"
#include "reporting/templates/qrDrinkingWPDF.h"
#include "reporting/templates/qrxDailyLog4.h"
#include "reporting/templates/qrxNotReported.h"
#include "reporting/templates/qrxReqTest.h"
#include "reporting/templates/qrxStatement.h"
#include "reporting/templates/qrxroute.h"
#include "core/Add.h"
#include "samples/labs/CustHist.h"
#include "samples/labs/ChemStatus.h"
#include "reporting/reports/BusReport.h"
#include "reporting/templates/qrxChemStatus.h"
#include "samples/customers/CustSourceLookup.h"
#include "samples/customers/Customer.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/customers/DM_ChangeCode.h"
#include "samples/customers/ReqTestWindows.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/catalogue/H2oMethods.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/LabNew.h"
#include "samples/labs/SetData.h"
#include "samples/labs/RouteCollection.h"
#include "samples/labs/RouteRules.h"
#include "samples/labs/Routes.h"
#include "samples/catalogue/TestLookup.h"
#include "samples/catalogue/Tests2.h"
#include "samples/labs/dmCombinedReports.h"
#include "samples/labs/FindLabs.h"
#include "samples/labs/Warning.h"
#include "samples/customers/dmCust.h"
#include "samples/customers/DymoLabel.h"
#include "samples/customers/FormMailingL.h"
#include "samples/catalogue/dmTests2.h"
#include "platform/ui/Lazy.h"

namespace data {
class Db;
}

class App {
public:
    // window: the main window's command line and files. db: a connection the
    // caller keeps, on which every part runs at once (tests); nullptr leaves
    // them to the start-up, which connects from the settings file.
    explicit App(const TfrmMain::Options &window, data::Db *db = nullptr);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Puts every module and window with datasets on db.
    void setConnection(data::Db *db);

    // In creation order: the main window, the data modules, the windows, the
    // rules the windows call, the windows that use those rules, the report
    // templates.
    TfrmMain mainWindow;
    TdmxMain mainModule;
    TdmCust custModule;
    TDataModule_Lab1 labModule;
    TDM_ChangeCode changeCodeModule;
    TDMAcctAr accountsModule;
    TdmCombinedReports combinedReportsModule;
    TdmXAppl applModule;
    TdmxLookup lookupModule;
    TdmXUtilDG gridLayoutModule;
    TdmTests2 testsModule;

    ui::Lazy<TForm_Add> addDialog;
    ui::Lazy<TForm_CustomerLookup> customerLookup;
    TForm_GetDate getDate;
    // The rules' date question, answered by getDate.
    DateDialogQuestion getDateQuestion;
    TfrmUnitSys unitSys;
    ui::Lazy<TfrmApplCtrl> applCtrl;
    ui::Lazy<TfrmCustSourceLookup> custSourceLookup;
    TfrmktuUtilobj utilObj;
    TfrmInsertDialog insertDialog;
    // The e-mail module: print control mails through it; Test Email shows it.
    ui::Lazy<TfrmUtilEmail> utilEmail;
    // The stored e-mail password, with the sender's key file, for the settings window
    // (an e-mail module not made yet has the default one: it is not made for this).
    TEmailPasswordStore emailPasswords{nullptr, [this] {
        TfrmUtilEmail *made = utilEmail.made();
        return made ? made->sender().keyFile : QString();
    }};
    ui::Lazy<TfrmPrintCtrl> printCtrl;
    // Print control as rules and templates reach it (printCtrlPort()): printCtrl.
    TfrmPrintCtrlPort printCtrlWindowPort;
    TfrmUtilForm utilForm;
    ui::Lazy<TForm_TestLookup> testLookup;
    ui::Lazy<TForm_Tests2> tests;
    ui::Lazy<TFrmH2oMethods> h2oMethods;
    TForm_SetData setData;

    // The rules of New, sets and lab numbers, which the lab window calls.
    TLabNew labNew;
    ui::Lazy<TfrmReports> reports;
    // The health department's EDI file, which the reports window shows, and
    // its progress in the reports window's bar.
    std::unique_ptr<ui::Progress> ediProgress;
    ui::Lazy<TForm_HDEDIx> ediWindow;
    // The review window of an invoice on demand.
    ui::Lazy<TForm_ReviewInv> reviewInvoices;
    // The lab window (modeless), which the main window's Labs action opens.
    ui::Lazy<TForm_Lab1> labWindow;
    // The customer window (modeless): the main window's Customers action and
    // the lab window's Information open it; New shows it modally on a
    // customer just added in the lookup.
    ui::Lazy<TfrmCustomer> customerWindow;
    // Required tests: the check window of the customer window's "Check Tests",
    // and the Chem Update of the main window's "Update Req'd Tests".
    ui::Lazy<TfrmVerifyTest> verifyTest;
    ui::Lazy<TfrmReqTestUpdate> reqTestUpdate;
    // The lab history (modeless), which the main window's History action shows.
    ui::Lazy<TfrmCustHist> custHist;
    // The lab window's print of a lab (Print, Footer, Button2).
    ui::Lazy<TLabPrint> labPrint;
    // The micro report worker: microbiology reports and invoices per address.
    ui::Lazy<TForm_MicroReport> microReport;
    // The void's comment dialog, and the customer invoices window: modal to
    // the main window (its parent) from the Invoices action; the customer
    // window's and the history's Invoices show it for their customer.
    TfrmVoidMess voidMess;
    ui::Lazy<TForm_CustInv> custInv;
    // Payments (Alt+P): their rules, the split dialog and the window.
    TPaymentRules paymentRules;
    ui::Lazy<TForm_PaySplit> paySplit;
    ui::Lazy<TForm_Payments> payments;
    // Routes: their datasets and rules, the routes window (modal, Routes
    // action) and the route collection beside the lab window (its pop-up).
    TdmRoutes routesModule;
    ui::Lazy<TForm_Routes> routesWindow;
    ui::Lazy<TfrmRouteCollection> routeCollection;
    // Find Labs (modal over the lab window: its Find Lab entry and speed
    // button) and the holding-time warning board (modal, Warning, Alt+W).
    ui::Lazy<TfrmFindLabs> findLabs;
    ui::Lazy<TfrmWarning> warning;
    // Labels: the address label window (the customer window's Label button)
    // and the mailing labels (the main window's MailingLabels, modal).
    ui::Lazy<TfrmDymoLabel> dymoLabelWindow;
    ui::Lazy<TFormMailingL> mailingLabels;
    // The chemistry status (Test Status) and the business report, both modal.
    ui::Lazy<TfrmChemStatus> chemStatus;
    ui::Lazy<TfrmBusReport> busReport;
    // The state laboratory form (the lab window's PDF button) and the PDF
    // definitions (the main window's PDFSetup).
    ui::Lazy<TfrmBuildPDF> buildPdf;
    ui::Lazy<TfrmBuildPdfDef> buildPdfDef;

    TQR_AcctRec1 acctRecReport;
    TQR_EOMBillable2 eomBillableReport;
    TQR_Invoice3 invoiceReport;
    TqrPrintCtrl printCtrlReport;
    TqrxARWriteoff writeOffReport;
    TqrxDailyLog4 dailyLogReport;
    TqrxNotReported notReportedReport;
    TqrxStatement statementReport;
    TqrxMicro1Full micro1Report;
    TQR_MicroRpt2 micro2Report;
    TQR_Chem1 chem1Report;
    TQR_ChemOSHD chemOshdReport;
    TQR_ChemHD3 chemHd3Report;
    TqrxChemWks chemWorksheet;
    Tqrxroute routeSheet;
    // The required-test lists and their window (the main window's "Status Req'd Tests").
    TqrxReqTest2 reqTestDueReport;
    TqrxReqTest1 reqTestWithoutDatesReport;
    ui::Lazy<TfrmReqTestRpt> reqTestRpt;
    // The chemistry status window's "To be Completed" list.
    TqrxChemStatus chemStatusReport;
    TqrDrinkingWPDF drinkingWaterForm;

private:
    // The wiring of the windows made on first use.
    void wireLabWindow(TForm_Lab1 &lab);
    void wireLabPrint(TLabPrint &print);
    void wireCustomerWindow(TfrmCustomer &customer);
    void wireRoutes();
    static void showModeless(QWidget &window);
    // The customer invoices window for a customer (the customer window's and the history's Invoices).
    void showInvoicesOf(QObject *sender, const QString &code);
};
