// The program's entry point: one instance per user, the global windows and
// data modules in their order, the event loop.
#include "core/FirstStart.h"
#include "core/GetDate.h"
#include "core/UnitSys.h"
#include "core/ktApplCtrl.h"
#include "core/dmMain.h"
#include "core/dmXAppl.h"
#include "core/dmxLookup.h"
#include "core/dmXUtilDG.h"
#include "core/ktMain.h"
#include "core/ktUtil.h"
#include "core/ktUtilForm.h"
#include "core/ktuUtilobj.h"
#include "platform/data/Db.h"
#include "reporting/ktUtilEmail.h"
#include "reporting/KTPrintCtrl.h"
#include "reporting/HDEDIx.h"
#include "reporting/RptFoot.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/Reports.h"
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
#include "samples/Add.h"
#include "samples/CustSourceLookup.h"
#include "samples/CustomerLookup.h"
#include "samples/DMAcctAr.h"
#include "samples/DM_ChangeCode.h"
#include "samples/DataModule_Lab1.h"
#include "samples/H2oMethods.h"
#include "samples/Lab1.h"
#include "samples/TestLookup.h"
#include "samples/Tests2.h"
#include "samples/LabNew.h"
#include "samples/SetData.h"
#include "samples/dmCombinedReports.h"
#include "samples/dmCust.h"
#include "samples/dmTests2.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/Seam.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts; name it once.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    // A second start tells the running program and ends at once.
    os::SingleInstance single(QStringLiteral("Pellora"));
    if (!single.tryLock()) return 0;

    // First start: the settings file and the embedded database, made together only.
    try {
        core::firstStart(core::settingsFilePath());
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
    }

    // The global instances, in the program's creation order.
    TfrmMain main(TfrmMain::Options{app.arguments().mid(1), {}, {}, {}});
    TdmxMain mainModule;
    dmxMain = &mainModule;
    TdmCust custModule;
    dmCust = &custModule;
    TDataModule_Lab1 labModule;
    DataModule_Lab1 = &labModule;
    TDM_ChangeCode changeCodeModule;
    DM_ChangeCode = &changeCodeModule;
    TDMAcctAr accountsModule;
    DMAcctAr = &accountsModule;
    TdmCombinedReports combinedReportsModule;
    dmCombinedReports = &combinedReportsModule;
    TdmXAppl applModule;
    dmXAppl = &applModule;
    TdmxLookup lookupModule;
    dmxLookup = &lookupModule;
    TdmXUtilDG gridLayoutModule;
    dmXUtilDG = &gridLayoutModule;
    TdmTests2 testsModule;
    dmTests2 = &testsModule;

    // The windows, after the data modules.
    TForm_Add addDialog;
    Form_Add = &addDialog;
    TForm_CustomerLookup customerLookup(&custModule);
    Form_CustomerLookup = &customerLookup;
    TForm_GetDate getDate(&mainModule);
    Form_GetDate = &getDate;
    TfrmUnitSys unitSys;
    frmUnitSys = &unitSys;
    TfrmApplCtrl applCtrl(&applModule);
    frmApplCtrl = &applCtrl;
    TfrmCustSourceLookup custSourceLookup(&custModule);
    frmCustSourceLookup = &custSourceLookup;
    TfrmktuUtilobj utilObj;
    frmktuUtilobj = &utilObj;
    TfrmInsertDialog insertDialog;
    frmInsertDialog = &insertDialog;
    TfrmPrintCtrl printCtrl;
    frmPrintCtrl = &printCtrl;
    TfrmUtilEmail utilEmail;
    frmUtilEmail = &utilEmail;
    TfrmUtilForm utilForm;
    frmUtilForm = &utilForm;
    TForm_TestLookup testLookup(&testsModule);
    Form_TestLookup = &testLookup;
    TForm_Tests2 tests(&testsModule);
    Form_Tests2 = &tests;
    TFrmH2oMethods h2oMethods(labModule.DataSource_Method);
    FrmH2oMethods = &h2oMethods;
    TForm_SetData setData;
    Form_SetData = &setData;

    // The rules of New, sets and lab numbers, which the lab window calls; the
    // main window's working-date prompt is the numbering's date dialog.
    TLabNew labNew(labModule, applModule, custModule);
    LabNew = &labNew;
    LabNumbering = &labNew.Numbering;
    main.workingDatePrompt = [&labNew](QDateTime &date) { return labNew.Numbering.PromptWorkingDate(date); };
    TfrmReports reports(accountsModule, combinedReportsModule, labModule);
    frmReports = &reports;
    // The EDI window, which the reports window's two OSHD reports show.
    TForm_HDEDIx ediWindow(accountsModule);
    Form_HDEDIx = &ediWindow;

    // The lab window (modeless), which the main window's Labs action opens.
    TForm_Lab1 labWindow(labModule, applModule, custModule, labNew);
    Form_Lab1 = &labWindow;
    labWindow.watchExit(&main);

    // The report templates, after the windows.
    TQR_AcctRec1 acctRecReport(accountsModule);
    QR_AcctRec1 = &acctRecReport;
    TQR_EOMBillable2 eomBillableReport(accountsModule, combinedReportsModule);
    QR_EOMBillable2 = &eomBillableReport;
    TQR_Invoice3 invoiceReport(accountsModule);
    QR_Invoice3 = &invoiceReport;
    TqrPrintCtrl printCtrlReport;
    qrPrintCtrl = &printCtrlReport;
    TqrxARWriteoff writeOffReport(accountsModule);
    qrxARWriteoff = &writeOffReport;
    TqrxDailyLog4 dailyLogReport(combinedReportsModule);
    qrxDailyLog4 = &dailyLogReport;
    TqrxNotReported notReportedReport(combinedReportsModule);
    qrxNotReported = &notReportedReport;
    TqrxMicro1Full micro1Report(labModule, custModule);
    qrxMicro1Full = &micro1Report;
    TQR_MicroRpt2 micro2Report(labModule, custModule);
    QR_MicroRpt2 = &micro2Report;
    TQR_Chem1 chem1Report(labModule, custModule);
    QR_Chem1 = &chem1Report;
    TQR_ChemOSHD chemOshdReport(labModule, custModule);
    QR_ChemOSHD = &chemOshdReport;
    TQR_ChemHD3 chemHd3Report(labModule, custModule);
    QR_ChemHD3 = &chemHd3Report;
    TqrxChemWks chemWorksheet(labModule, custModule);
    qrxChemWks = &chemWorksheet;

    // Every module and window with datasets runs on the connection the start-up opens.
    QObject::connect(&mainModule, &TdmxMain::connectionChanged, &app, [&](data::Db *db) {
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
    });
    main.exitModules = {&custModule,       &labModule,        &testsModule,      &lookupModule,
                        &changeCodeModule, &accountsModule,   &combinedReportsModule, &applCtrl,
                        &gridLayoutModule, &applModule,       &mainModule};

    applCtrl.setCorrectNegInvoice([&accountsModule] { accountsModule.CorrectNegInvoice(); });
    main.setActionHandler(QStringLiteral("actTestEmail"), [&utilEmail] { ui::seam().execModal(utilEmail); });
    main.setActionHandler(QStringLiteral("actSettings"), [&applCtrl] { ui::seam().execModal(applCtrl); });
    main.setActionHandler(QStringLiteral("actTests"), [&tests] {
        tests.show();
        tests.raise();
        tests.activateWindow();
    });
    main.setActionHandler(QStringLiteral("actReports"), [&reports] { ui::seam().execModal(reports); });
    main.setActionHandler(QStringLiteral("actLabs"), [&labWindow] {
        labWindow.show();
        labWindow.raise();
        labWindow.activateWindow();
    });
    main.setActionHandler(QStringLiteral("H2oMethods1"), [&h2oMethods] { ui::seam().execModal(h2oMethods); });
    // The lab window's Footer button: the report-footer window for the lab on
    // screen (the report-name check and the list defaults come with the lab's print).
    labWindow.setHandler(QStringLiteral("BitBtnFoot"), [&labModule] {
        if (labModule.Query_Lab->active() && !labModule.Query_Lab->isEmpty()) TfrmRptFoot::Execute(labModule);
    });

    main.show();
    const int code = app.exec();
    return code != 0 ? code : main.exitCode();
}
