#pragma once
// The program's parts in one place: the main window, the global data modules,
// windows and report templates, created in the program's order, each one's
// global instance set; every part with datasets put on the connection the
// start-up opens; the order in which the exit closes their tables. Destroyed
// in the reverse order. main() and the tests' fixture (tests/support/TestApp.h)
// both use it, so the program and its tests are wired alike.
//
// Adding a module or global window: a member below (after what it needs),
// its global instance set in the constructor, setConnection() when it has
// datasets, and its place in exitModules when the exit must close its tables.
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
#include "reporting/CustInv.h"
#include "reporting/KTPrintCtrl.h"
#include "reporting/FormMicroReportProcess.h"
#include "reporting/HDEDIx.h"
#include "reporting/LabPrint.h"
#include "reporting/PaymentRules.h"
#include "reporting/Payments.h"
#include "reporting/Reports.h"
#include "reporting/ReviewInv.h"
#include "reporting/VoidMess.h"
#include "reporting/ktUtilEmail.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/templates/QR_AcctRec1.h"
#include "reporting/templates/QR_Chem1.h"
#include "reporting/templates/QR_ChemHD3.h"
#include "reporting/templates/QR_ChemOSHD.h"
#include "reporting/templates/QR_EOMBillable2.h"
#include "reporting/templates/QR_Invoice3.h"
#include "reporting/templates/qrMicro1full.h"
#include "reporting/templates/qrPrintCtrl.h"
#include "reporting/templates/qrxARWriteoff.h"
#include "reporting/templates/qrxChemWks.h"
#include "reporting/templates/qrxDailyLog4.h"
#include "reporting/templates/qrxNotReported.h"
#include "reporting/templates/qrxStatement.h"
#include "samples/Add.h"
#include "samples/CustHist.h"
#include "samples/CustSourceLookup.h"
#include "samples/Customer.h"
#include "samples/CustomerLookup.h"
#include "samples/DMAcctAr.h"
#include "samples/DM_ChangeCode.h"
#include "samples/DataModule_Lab1.h"
#include "samples/H2oMethods.h"
#include "samples/Lab1.h"
#include "samples/LabNew.h"
#include "samples/SetData.h"
#include "samples/TestLookup.h"
#include "samples/Tests2.h"
#include "samples/dmCombinedReports.h"
#include "samples/dmCust.h"
#include "samples/dmTests2.h"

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

    TForm_Add addDialog;
    TForm_CustomerLookup customerLookup;
    TForm_GetDate getDate;
    TfrmUnitSys unitSys;
    TfrmApplCtrl applCtrl;
    TfrmCustSourceLookup custSourceLookup;
    TfrmktuUtilobj utilObj;
    TfrmInsertDialog insertDialog;
    TfrmUtilEmail utilEmail;
    TfrmPrintCtrl printCtrl;
    TfrmUtilForm utilForm;
    TForm_TestLookup testLookup;
    TForm_Tests2 tests;
    TFrmH2oMethods h2oMethods;
    TForm_SetData setData;

    // The rules of New, sets and lab numbers, which the lab window calls.
    TLabNew labNew;
    TfrmReports reports;
    // The health department's EDI file, which the reports window shows.
    TForm_HDEDIx ediWindow;
    // The review window of an invoice on demand.
    TForm_ReviewInv reviewInvoices;
    // The lab window (modeless), which the main window's Labs action opens.
    TForm_Lab1 labWindow;
    // The customer window (modeless): the main window's Customers action and
    // the lab window's Information open it; New shows it modally on a
    // customer just added in the lookup.
    TfrmCustomer customerWindow;
    // The lab history (modeless), which the main window's History action shows.
    TfrmCustHist custHist;
    // The lab window's print of a lab (Print, Footer, Button2).
    TLabPrint labPrint;
    // The micro report worker: microbiology reports and invoices per address.
    TForm_MicroReport microReport;
    // The void's comment dialog, and the customer invoices window: modal to
    // the main window (its parent) from the Invoices action; the customer
    // window's and the history's Invoices show it for their customer.
    TfrmVoidMess voidMess;
    TForm_CustInv custInv;
    // Payments (Alt+P): their rules, the split dialog and the window.
    TPaymentRules paymentRules;
    TForm_PaySplit paySplit;
    TForm_Payments payments;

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
};
