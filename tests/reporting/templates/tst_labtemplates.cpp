// The lab report templates on both engines: a microbiology lab and a
// three-page chemistry lab rendered to PDF and read back with pdftotext, the
// handlers' rules through the templates, and the templates sent through print
// control to the PDF queue of ./test's CUPS server and to the local SMTP
// server (signature and review date on the e-mailed copy only, the
// identification text on paper only).
#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktApplCtrl.h"
#include "core/StartupValues.h"
#include "core/ktUtilForm.h"
#include "platform/data/Dates.h"
#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/print/Print.h"
#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/printing/ktUtilEmail.h"
#include "reporting/templates/QRMicroRpt2.h"
#include "reporting/templates/QR_Chem1.h"
#include "reporting/templates/QR_ChemHD3.h"
#include "reporting/templates/QR_ChemOSHD.h"
#include "reporting/templates/QR_Receipt1.h"
#include "reporting/templates/qrMicro1full.h"
#include "reporting/printing/qrPrintCtrl.h"
#include "reporting/templates/qrxChemWks.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/CustomerRules.h"
#include "samples/customers/dmCust.h"
#include "tests/support/MailPrintFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportGeometry.h"

#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QPushButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTextDocument>

#include <functional>

using testsupport::pdfImageSizes;
using testsupport::pdfText;

namespace {

// The lab numbers start with a date, which micro1 shows as the date of the initial positive.
const QString MicroLab = QStringLiteral("20240320-001");
const QString ChemLab = QStringLiteral("20240321-001");
// A second chemistry lab that fits on one page, used after the 90-row lab to check that page
// totals are recounted.
const QString SmallLab = QStringLiteral("20240321-002");
const QString Customer = QStringLiteral("SPRING1");
// The print control user name that addPrinterRow stores and PrnRptUser and PrnRptEmail are called
// with.
const QString Lab = QStringLiteral("ARTest");

using labfixture::money;

// The text with each line's blanks squeezed (and ligatures such as "fi" as letters).
QString squeezed(const QString &text)
{
    // NFKC normalising turns ligature glyphs from the PDF text back into letters. Blank lines are
    // dropped, so phrases can be matched across the column spacing.
    QStringList out;
    for (const QString &l : text.normalized(QString::NormalizationForm_KC).split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) out << s;
    }
    return out.join(QLatin1Char('\n'));
}

// The texts of a laid-out page as they print, one per item, in layout order.
QStringList pageTexts(const report::Document &doc, int index)
{
    QStringList out;
    for (const report::Item &it : doc.pages[size_t(index)].items) {
        // Page-dependent texts such as page numbers and totals are resolved for this page through
        // doc.pageText. Rich text contributes its plain text.
        if (it.kind == report::Item::Kind::Text) out << (it.pageText ? doc.pageText(it, index) : it.text);
        if (it.kind == report::Item::Kind::RichText && it.richText) out << it.richText->toPlainText();
    }
    return out;
}

// A picture file of a given size in a distinctive colour.
QString makePicture(const QString &path, QSize size, QColor colour)
{
    // The picture is found in the PDF by its pixel size, so each test gives it a size no other
    // image uses.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.drawLine(0, 0, size.width() - 1, size.height() - 1);
    p.end();
    image.save(path);
    return path;
}

using testsupport::geometryFaults;
using testsupport::longest;

}  // namespace

// Relies on MailPrintFixture for the database, the world, the scripted user, the temporary folder,
// the SMTP peer and the message log. init points the fields below at the new world's modules.
class TestLabTemplates : public QObject, private MailPrintFixture {
    Q_OBJECT

    // The lab and customer modules of the world.
    TdmCust *cust = nullptr;
    // Like cust, appl and w, this pointer is owned by the world and set again by each init.
    TDataModule_Lab1 *lab = nullptr;
    TdmXAppl *appl = nullptr;
    TfrmPrintCtrl *w = nullptr;  // the program's print control
    // Files made outside dir. cleanup deletes them.
    QStringList madeFiles;
    // A running count that makes each render's file name unique within the run.
    int files = 0;

    // Runs a statement straight on the fixture's database, bypassing the modules.
    void update(const QString &sql, const data::Params &p = {}) { db().exec(sql, p); }

    void setting(const QString &name, const QString &value)
    {
        // Both calls pass the same value, so the setting holds it whether or not the variable was
        // there before.
        appl->ApplVarWithDefault(name, value);
        appl->UpdateApplVar(name, value);
    }
    void setList(const QString &description, const QString &lines)
    {
        // Lists such as the micro footer lines live in the Appl memo column of the row named by
        // the description.
        update(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlDescription = :d"),
               {{"m", lines}, {"d", description}});
        // Refreshes the table when it is already open so its cached row shows the new memo.
        if (appl->tblAppl_->active()) appl->tblAppl_->refresh();
    }

    // The customer with its site address and a source.
    void customer()
    {
        // The Owner row supplies the lab's own heading: name, address lines, voice, fax and
        // contact, as micro1 prints them.
        update(QStringLiteral("UPDATE Owner SET OwnerBusName = :n, OwnerDisplayAddress = :a, OwnerPhone = :p, "
                              "OwnerFax = :f, OwnerContactPerson = :c"),
               {{"n", "Velmora Water Lab"},
                {"a", "Velmora Water Lab\n12 River Road\nSalem, OR  97301"},
                {"p", "503-555-0100"},
                {"f", "503-555-0101"},
                {"c", "Dana Reyes"}});
        // The water-system text "WELL01/North Well" is split at the slash for the source labels
        // when a lab names no source.
        insert("Customer", {{"Customer_code", Customer},
                            {"ID", "OR4100123"},
                            {"WSName", "Spring Creek Water"},
                            {"Water_System_Sources", "WELL01/North Well"}});
        // Address type 1 is the addressee the reports print. The column name add is quoted because
        // ADD is an SQL keyword.
        insert("CustAdd", {{"Customer_code", Customer},
                           {"Atype", "1"},
                           {"Name", "Spring Creek Water District"},
                           {"\"add\"", "400 Creek Lane"},
                           {"City_st", "Salem"},
                           {"St", "OR"},
                           {"Zip", "97302"}});
        // The source a lab names by SourceID prints with this name.
        insert("CustSrc", {{"Customer_code", Customer}, {"WSFSTATECODE", "SRC01"}, {"SourceName", "Deep Well 2"}});
    }

    void microLab(QVariantMap h2o = {}, QVariantMap labColumns = {})
    {
        // Values of a reported, absent/absent routine sample. The flags that control invalidation,
        // method and footers come from the two maps.
        QVariantMap l{{"LabNo", MicroLab},
                      {"Customer_code", Customer},
                      {"TestType", "M"},
                      {"Location", "North"},
                      {"Location2", "Tap 2"},
                      {"Date_collected", QDate(2024, 3, 20)},
                      {"Time_Collected", "08:15 AM"},
                      {"Col_by", "J. Ames"},
                      {"Date_received", QDate(2024, 3, 20)},
                      {"Time_received", "10:40 AM"},
                      {"Recvd_by", "KL"},
                      {"Date_analysis", QDate(2024, 3, 21)},
                      {"Time_analysis", "11:00 AM"},
                      {"Tech", "MB"},
                      {"Cc_oshd", "Yes"},
                      {"Date_reported", QDate(2024, 3, 22)},
                      {"Reported_by", "RR"},
                      {"LabsNotes", "Bottle arrived cold."}};
        // Each given lab column replaces or adds to the defaults. A null QVariant stores a null
        // value, which the data-driven rows use.
        for (auto it = labColumns.cbegin(); it != labColumns.cend(); ++it) l.insert(it.key(), it.value());
        insert("Labs", l);
        QVariantMap m{{"LabNo", MicroLab},
                      {"Customer_code", Customer},
                      {"Type_of_sample", "Routine"},
                      {"Test", "TC"},
                      {"Method", "CL"},
                      {"Residual_CL2", "0.4"},
                      {"TC_Abs_Prs", "Absent"},
                      {"Ecoli_Abs_Prs", "Absent"},
                      {"Date_Start", QDate(2024, 3, 20)},
                      {"Time_Start", "01:00 PM"},
                      {"Tech", "AT"},
                      {"Prev_Lab", "20240315-001"},
                      {"Temp", "4"}};
        // The water columns merge the same way, for example to change Method or ProperContainer.
        for (auto it = h2o.cbegin(); it != h2o.cend(); ++it) m.insert(it.key(), it.value());
        insert("LabsH2o", m);
    }

    // A chemistry lab of rows rows: the first an "ND@" result, the second a plain one.
    void chemLab(const QString &labNo, int rows, QVariantMap labColumns = {})
    {
        // Location2 starts with a blank, so the two parts join as "Plant Tap B".
        QVariantMap l{{"LabNo", labNo},
                      {"Customer_code", Customer},
                      {"TestType", "C"},
                      {"Location", "Plant"},
                      {"Location2", " Tap B"},
                      {"Date_collected", QDate(2024, 3, 21)},
                      {"Time_Collected", "07:30 AM"},
                      {"Col_by", "J. Ames"},
                      {"Date_received", QDate(2024, 3, 21)},
                      {"Time_received", "09:05 AM"},
                      {"Recvd_by", "KL"},
                      {"Po", "PO-778"},
                      {"Date_reported", QDate(2024, 4, 2)},
                      {"Reported_by", "RR"}};
        for (auto it = labColumns.cbegin(); it != labColumns.cend(); ++it) l.insert(it.key(), it.value());
        insert("Labs", l);
        // The up to 90 row inserts go through one transaction, committed after the loop.
        data::Transaction tx(db());
        for (int i = 1; i <= rows; ++i) {
            // Row values follow i: i = 3 gives result "3.3" and limit "0.4@". Rows 1 and 2 are
            // then replaced by the ND@ and plain results the tests check.
            QString result = QStringLiteral("%1.%2").arg(i % 7).arg(i % 10);
            QString detLimit = QStringLiteral("0.%1@").arg(i % 9 + 1);
            if (i == 1) result = QStringLiteral("ND@0.5");
            if (i == 2) result = QStringLiteral("1.25");
            insert("LabsChem", {{"LabNo", labNo},
                                {"Customer_code", Customer},
                                {"Test_Order", QVariant::fromValue(data::Hundredths::fromRaw(i * 100))},
                                {"Test_code", QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'))},
                                {"Test_desc", QStringLiteral("Analyte %1").arg(i)},
                                {"Results", result},
                                {"Units", "mg/l"},
                                {"Limits", "10"},
                                {"Method", "EPA 200.8"},
                                {"StateCode", QStringLiteral("10%1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"LabID", "OR100001"},
                                {"Certified", "Y"},
                                {"Qualifier", i == 3 ? "J" : ""},
                                {"DetLimit", detLimit},
                                {"Test_Date", QDate(2024, 3, 25)},
                                {"AnalysisTime", "14:10"},
                                {"Tech", "CH"}});
        }
        tx.commit();
    }

    // Positions the modules on the lab as the lab window does.
    void showLab(const QString &labNo)
    {
        // After the world moves to the lab, the customer module is synced to that lab's customer
        // and SourceID, so templates built afterwards read both.
        world->showLab(labNo);
        const QString code = lab->Query_Lab->fieldByName(QStringLiteral("Customer_code")).asString();
        const QString source = lab->Query_Lab->fieldByName(QStringLiteral("SourceID")).asString();
        cust->Sync_SourceID(code, source);
    }

    QString render(TReportTemplate &rpt)
    {
        // Report name, engine and counter make every file name distinct across engines and calls.
        const QString path = dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(rpt.objectName(), testsupport::engineName()).arg(++files));
        const print::Result r = report::exportPdf(rpt, path);
        // A failed export only logs a warning, and the caller's checks on the PDF then fail.
        if (!r) qWarning() << r.error;
        return path;
    }

    void addPrinterRow(const QString &reportName, const QString &printer, int copies, const QString &ident)
    {
        // Static, so ids keep rising across slots even though each slot gets a new database.
        static int id = 5000;
        insert("printctrl", {{"PrintCtrlID", ++id},
                             {"PrintCtrlUserName", Lab},
                             {"PrintCtrlReportName", reportName},
                             {"PrintCtrlPrinterName", printer},
                             {"PrintCtrlCopies", copies},
                             {"PrintCtrlDocIdent", ident}});
    }
    void onPrintWindow(std::function<void(TfrmPrintCtrl &)> act = {})
    {
        // Queues the answer to the next modal dialog, so it must be called before the call that
        // opens print control. It runs act, clicks Print and returns the dialog's result.
        user->onModal([act](QDialog &d) {
            auto &win = static_cast<TfrmPrintCtrl &>(d);
            if (act) act(win);
            win.findChild<QPushButton *>(QStringLiteral("bbnPrint"))->click();
            return win.result();
        });
    }

private slots:
    // Starts the fixture's peer services once, before all slots.
    void initTestCase() { startPeers(); }

    void init()
    {
        newWorld();
        cust = world->cust;
        lab = world->lab;
        appl = world->appl;
        w = world->app().printCtrl.get();
        // The developer flag prints the report name on the page, so each slot starts with it off.
        ktgisDeveloperPC = false;
        customer();
    }

    void cleanup()
    {
        w = nullptr;
        appl = nullptr;
        world.reset();
        ktgisDeveloperPC = false;
        // std::exchange empties the list, so a file is removed only once.
        for (const QString &f : std::exchange(madeFiles, {})) QFile::remove(f);
    }

    // The SMTP peer stops once, after the last slot.
    void cleanupTestCase() { smtp.stop(); }

    // ---- the full microbiology report -----------------------------------------------------

    void micro1PrintsTheLab()
    {
        // ProperContainer false shows the invalidation section with the bottle box checked. Leak
        // and Other fill its other lines.
        microLab({{"ProperContainer", false}, {"Leak", true}, {"Other", "cap cracked"}});
        showLab(MicroLab);
        TqrxMicro1Full rpt(*lab, *cust);
        // The site address is set by the caller, not read by the template.
        rpt.qrlSiteAddress->text = QStringLiteral("400 Creek Lane\nSalem, OR  97302");
        const QString pdf = render(rpt);
        QCOMPARE(testsupport::pdfInfo(pdf).pages, 1);
        const QString text = squeezed(pdfText(pdf));
        for (const char *expected :
             {"Spring Creek Water District", "400 Creek Lane", "Salem, OR 97302", "12 River Road", "Salem, OR 97301",
              "Voice: 503-555-0100", "FAX: 503-555-0101", "Contact: Dana Reyes", "PWS# OR4100123",
              "PWS Name Spring Creek Water", "Lab Sample ID#: 20240320-001", "SAMPLE INFORMATION",
              "Location: NorthTap 2", "Date/Time Collected: 03/20/2024 08:15 AM", "Sample Type: Routine",
              "Collected by: J. Ames", "Original Lab ID#: 20240315-001",
              "If Repeat, Date of Initial Positive: 03/15/2024", "State Accreditation #: OR100001", "LAB USE ONLY",
              "Colilert", "Colisure", "Colilert 18", "SM 20th Ed", "9223",
              "Sample Received Date/Time: 03/20/2024 10:40 AM Initials: KL",
              "Analysis Start Date/Time: 03/20/2024 01:00 PM Tech: AT",
              "Analysis Complete Date/Time: 03/21/2024 11:00 AM Analyst: MB", "Evidence of cooling:",
              "Cl2 Residual: 0.4 mg/l", "DWP/DHS: Yes", "Test Results", "Total Coliforms Absent", "E.coli Absent",
              "Comments by:", "Bottle arrived cold.", "Reported by: RR Date: 03/22/2024",
              "Reviewed by:_______________ Date:________", "Results do not meet NELAC Standards *",
              "Sample Invalidation:", "over 30 hours", "not received in lab-supplied bottle", "other:", "cap cracked",
              "Results relate only to the parameters tested"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // No page counting: "Page 1" and nothing after it.
        QVERIFY2(QRegularExpression(QStringLiteral("Page 1$"), QRegularExpression::MultilineOption).match(text).hasMatch(),
                 qPrintable(text.right(200)));
        // Micro1 prints a page number without a page total.
        QVERIFY(!text.contains(QStringLiteral("of 1")));
        // The report name appears only in developer mode; see developerModeShowsTheReportName.
        QVERIFY(!text.contains(QStringLiteral("Micro1")));  // the report name: developer mode only
    }

    void micro1MethodBoxes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("colilert");
        QTest::addColumn<bool>("colisure");
        QTest::addColumn<bool>("colilert18");
        QTest::newRow("CL") << "CL" << true << false << false;
        QTest::newRow("CL C18") << "CL C18" << true << false << true;
        QTest::newRow("cl") << "cl" << false << false << false;
    }
    void micro1MethodBoxes()
    {
        QFETCH(QString, method);
        microLab({{"Method", method}});
        showLab(MicroLab);
        TqrxMicro1Full rpt(*lab, *cust);
        // prepare lays out the report without writing a PDF, so the image fields can be compared
        // directly.
        rpt.prepare();
        QTEST(rpt.qrImageCL->image == rpt.qrImageChecked, "colilert");
        QTEST(rpt.qrImageCS->image == rpt.qrImageChecked, "colisure");
        QTEST(rpt.qrImageCL18->image == rpt.qrImageChecked, "colilert18");
    }

    void micro1PrevLabDate_data()
    {
        QTest::addColumn<QVariant>("prevLab");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date prefix") << QVariant("20240315-001") << "03/15/2024";
        QTest::newRow("empty") << QVariant("") << "";
        // A null Prev_Lab behaves like an empty one.
        QTest::newRow("null") << QVariant(QMetaType::fromType<QString>()) << "";
        QTest::newRow("2024") << QVariant("2024") << "";
        // A year followed by a day of the year gives no date.
        QTest::newRow("day of year prefix") << QVariant("2024075-001") << "";
    }
    void micro1PrevLabDate()
    {
        QFETCH(QVariant, prevLab);
        microLab({{"Prev_Lab", prevLab}});
        showLab(MicroLab);
        TqrxMicro1Full rpt(*lab, *cust);
        rpt.prepare();
        QTEST(rpt.qrlPrevDate->text, "shown");
    }

    void micro1Invalidation_data()
    {
        QTest::addColumn<QVariant>("properContainer");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("bottleChecked");
        // A null ProperContainer hides the whole section, the NELAC and temperature lines as well,
        // even though FailedNelac and PropertTemp are true.
        QTest::newRow("null") << QVariant(QMetaType::fromType<bool>()) << false << false;
        QTest::newRow("False") << QVariant(false) << true << true;
        QTest::newRow("True") << QVariant(true) << true << false;
    }
    void micro1Invalidation()
    {
        QFETCH(QVariant, properContainer);
        QFETCH(bool, shown);
        microLab({{"ProperContainer", properContainer}, {"FailedNelac", true}, {"PropertTemp", true}});
        showLab(MicroLab);
        TqrxMicro1Full rpt(*lab, *cust);
        const QString text = pdfText(render(rpt));
        QCOMPARE(text.contains(QStringLiteral("Sample Invalidation:")), shown);
        QCOMPARE(text.contains(QStringLiteral("Results do not meet NELAC Standards")), shown);
        QCOMPARE(text.contains(QStringLiteral("not incubated at proper temperature")), shown);
        if (shown) {
            // The bottle box follows ProperContainer: checked for false, unchecked for true.
            QTEST(rpt.qriBottle->image == rpt.qrImageChecked, "bottleChecked");
            QVERIFY(rpt.qrINelac->image == rpt.qrImageChecked);
            // The temperature and other boxes stay unchecked in both shown cases.
            QVERIFY(rpt.qriTemp->image == rpt.qrImageUnChecked);
            QVERIFY(rpt.qriOther->image == rpt.qrImageUnChecked);
        }
    }

    void micro1SecondFooter_data()
    {
        QTest::addColumn<QVariant>("ccOshd");
        QTest::addColumn<bool>("printed");
        // A yes in any accepted form suppresses the second footer. No, or a null value, prints it.
        QTest::newRow("Yes") << QVariant("Yes") << false;
        QTest::newRow("y") << QVariant("y") << false;
        QTest::newRow("True") << QVariant("T") << false;
        QTest::newRow("No") << QVariant("No") << true;
        QTest::newRow("null") << QVariant(QMetaType::fromType<QString>()) << true;
    }
    void micro1SecondFooter()
    {
        QFETCH(QVariant, ccOshd);
        QFETCH(bool, printed);
        microLab({}, {{"Cc_oshd", ccOshd}});
        showLab(MicroLab);
        TqrxMicro1Full rpt(*lab, *cust);
        rpt.qrMemoFooter1->text = QStringLiteral("FIRST FOOTER LINE");
        rpt.qrMemoFooter2->text = QStringLiteral("SECOND FOOTER LINE");
        const QString text = pdfText(render(rpt));
        QVERIFY(text.contains(QStringLiteral("FIRST FOOTER LINE")));
        QCOMPARE(text.contains(QStringLiteral("SECOND FOOTER LINE")), printed);
    }

    void developerModeShowsTheReportName()
    {
        microLab();
        showLab(MicroLab);
        ktgisDeveloperPC = true;
        TqrxMicro1Full rpt(*lab, *cust);
        QVERIFY(pdfText(render(rpt)).contains(QStringLiteral("Micro1")));
    }

    void addresseeFromOtherRowsForOnePrint()
    {
        // The micro report run binds the addressee to its own address rows for one print.
        insert("CustAdd", {{"Customer_code", Customer},
                           {"Atype", "2"},
                           {"Name", "Spring Creek Billing Office"},
                           {"\"add\"", "PO Box 9"},
                           {"City_st", "Salem"}});
        microLab();
        showLab(MicroLab);
        // A second address dataset, opened on the type 2 row of the same customer.
        data::QueryDataset billing(&db(), QStringLiteral("Query_AddressR"));
        billing.setSql(QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :c AND Atype = '2'"));
        billing.setParam(QStringLiteral("c"), Customer);
        billing.open();
        TqrxMicro1Full rpt(*lab, *cust);
        {
            // The binding lasts as long as bind. Inside this block, the render addresses the
            // billing row instead of the customer module's row.
            TLabReportTemplate::AddressRowsFor bind(rpt, billing);
            const QString text = squeezed(pdfText(render(rpt)));
            QVERIFY(text.contains(QStringLiteral("Spring Creek Billing Office")));
            QVERIFY(text.contains(QStringLiteral("PO Box 9")));
            QVERIFY(!text.contains(QStringLiteral("Spring Creek Water District")));
        }
        // The next print (the lab window's) addresses the customer data module's row again.
        const QString text = squeezed(pdfText(render(rpt)));
        QVERIFY(text.contains(QStringLiteral("Spring Creek Water District")));
        QVERIFY(!text.contains(QStringLiteral("Billing Office")));
    }

    // ---- the microbiology test report ---------------------------------------------------------

    void micro2PrintsTheLab()
    {
        // CaseNarrative fills the narrative section, and LabsRptFootMemo prints under the footer
        // list.
        microLab({}, {{"CaseNarrative", "Sample taken after main break."}, {"LabsRptFootMemo", "Resample in 30 days."}});
        showLab(MicroLab);
        // The footer list is read from the Appl memo when the template is built, so it is set
        // first.
        setList(TQR_MicroRpt2::FooterList, QStringLiteral("Footer line one\nFooter line two\nFooter line three"));
        TQR_MicroRpt2 rpt(*lab, *cust);
        rpt.QRLabelMethod1->text = QStringLiteral("SM 9223B");
        rpt.QRLabel_Contact->text = QStringLiteral("ATTN Lee Park");
        const QString pdf = render(rpt);
        const QString text = squeezed(pdfText(pdf));
        for (const char *expected :
             {"TEST REPORT", "Spring Creek Water District", "ATTN Lee Park", "SAMPLE INFORMATION", "Location: NorthTap 2",
              "Date Sampled: 03/20/2024", "Time Sampled: 08:15 AM", "Sample Type: Routine", "Collected by: J. Ames",
              "State Accreditation #: OR100001", "CASE NARRATIVE", "Sample taken after main break.",
              "TESTING INFORMATION", "Lab #: 20240320-001", "E.COLI COLIFORM BACTERIA RESULTS",
              "Analysis shows E. coli Bacteria to be: Absent", "TOTAL COLIFORM BACTERIA RESULTS",
              "Analysis shows Total Coliform Bacteria to be: Absent", "Absent= Acceptable", "Present= Unacceptable",
              "*Chlorine Residual: 0.4", "Amount of Sample Used: 100 mls", "Method Code: SM 9223B",
              "Date Received: 03/20/2024", "Tech: AT", "Date Read: 03/21/2024", "Reported By: RR",
              "Footer line one", "Footer line three", "Resample in 30 days.",
              "Approved by: ___________________________________", "Page 1 of 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The nitrate band stays hidden unless the caller shows it.
        QVERIFY(!text.contains(QStringLiteral("NITRATE RESULTS")));
        // The footer's memo above the approval line, the page line under it.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The memo line must come before the approval line in reading order.
        QVERIFY(lines.indexOf(QRegularExpression("^Resample in 30 days.*")) < lines.indexOf(QRegularExpression("^Approved by.*")));
    }

    void micro2NarrativeAndBands()
    {
        microLab();
        showLab(MicroLab);
        TQR_MicroRpt2 rpt(*lab, *cust);
        // Band visibility set by the caller holds through the render, so the coliform results
        // disappear and nitrate prints.
        rpt.Band2Coliform->visible = false;
        rpt.Band3SubDetailNitrate->visible = true;
        const QString text = squeezed(pdfText(render(rpt)));
        // With no CaseNarrative, the narrative heading doesn't print.
        QVERIFY(!text.contains(QStringLiteral("CASE NARRATIVE")));
        QVERIFY(!text.contains(QStringLiteral("COLIFORM BACTERIA RESULTS")));
        QVERIFY(text.contains(QStringLiteral("NITRATE RESULTS")));
        QVERIFY(text.contains(QStringLiteral("Method Code: EPA 300.0")));
        QVERIFY(text.contains(QStringLiteral("ND = None Detected at level indicated.")));
    }

    void micro2Footer_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("footer");
        // List lines, a blank line, then the memo. Either part alone prints without the blank
        // line.
        QTest::newRow("3 lines and memo") << "One\nTwo\nThree" << "Lab memo" << "One\nTwo\nThree\n\nLab memo";
        QTest::newRow("memo only") << "" << "Lab memo" << "Lab memo";
        QTest::newRow("3 lines") << "One\nTwo\nThree" << "" << "One\nTwo\nThree";
        QTest::newRow("none") << "" << "" << "";
    }
    void micro2Footer()
    {
        QFETCH(QString, list);
        QFETCH(QString, memo);
        microLab({}, {{"LabsRptFootMemo", memo}});
        showLab(MicroLab);
        setList(TQR_MicroRpt2::FooterList, list);
        TQR_MicroRpt2 rpt(*lab, *cust);
        rpt.prepare();
        QTEST(rpt.QRMemoFooter1->text, "footer");
        // Heights follow the text as measured; the approval line and the page line under it.
        const double height = report::measureText(rpt.QRMemoFooter1->text, rpt.QRMemoFooter1->font,
                                                  rpt.QRMemoFooter1->width, true)
                                  .height();
        // The footer memo's height is exactly its measured text height at its font and width.
        QCOMPARE(rpt.QRMemoFooter1->height, height);
        // The signature line sits below the memo and the page line below that. The signature image
        // never rises above the band's top.
        QVERIFY(rpt.QRLabelSigLine->y >= rpt.QRMemoFooter1->y + height);
        QVERIFY(rpt.qrlPage->y > rpt.QRLabelSigLine->y);
        QVERIFY(rpt.QRImageSig->y >= 0);
        QVERIFY(rpt.Band4PageFooter->height >= rpt.qrlPage->y + rpt.qrlPage->height);
        // The band is at least the text height plus Px(44). The 1e-9 allows for floating-point
        // rounding.
        QVERIFY(rpt.Band4PageFooter->height >= height + TReportTemplate::Px(44) - 1e-9);
        // The memo also reaches the PDF whenever there is one.
        if (!memo.isEmpty()) QVERIFY(pdfText(render(rpt)).contains(memo));
    }

    // ---- chemistry, layout 1 -------------------------------------------------------------------

    void chem1ThreePages()
    {
        // 90 rows run onto three pages. The two-line memo is the page footer on each of them.
        chemLab(ChemLab, 90, {{"CaseNarrative", "Composite of two taps."}, {"LabsRptFootMemo", "Footer A\nFooter B"}});
        showLab(ChemLab);
        TQR_Chem1 rpt(*lab, *cust);
        rpt.QRLabel_Contact->text = QStringLiteral("ATTN Lee Park");
        const QString pdf = render(rpt);
        QCOMPARE(testsupport::pdfInfo(pdf).pages, 3);
        const QString page1 = squeezed(pdfText(pdf, 1));
        // Chem1 prints the ND@ result as stored. The limit column shows the detection limit
        // without its @: row 1's "0.2@" prints as 0.2.
        for (const char *expected :
             {"TEST REPORT", "TO: Spring Creek Water District", "ATTN Lee Park", "PO#: PO-778", "Lab #: 20240321-001",
              "Collection Information", "Location: Plant Tap B", "By: J. Ames", "Lab Receipt Information",
              "Date: 03/21/2024", "Time: 09:05 AM", "Case Narrative", "Composite of two taps.", "Analyte", "Method",
              "Acc*", "Results", "Qual", "MRL", "Units", "EPA Limit", "Analysis", "Date Time", "Tech",
              "Analyte 1 EPA 200.8 Y ND@0.5 0.2 mg/l 10 03/25/2024 14:10 CH",
              "Analyte 2 EPA 200.8 Y 1.25 0.3 mg/l 10 03/25/2024 14:10 CH", "Analyte 3 EPA 200.8 Y 3.3 J 0.4",
              "Footer A", "Footer B", "Approved by: ___________________________________", "Page 1 of 3"})
            QVERIFY2(page1.contains(QString::fromUtf8(expected)), expected);
        // The first page has no continuation header.
        QVERIFY(!page1.contains(QStringLiteral("(Cont)")));
        for (int page = 2; page <= 3; ++page) {
            const QString text = squeezed(pdfText(pdf, page));
            // Later pages replace the collection block with a continuation line holding lab,
            // customer code and page number.
            QVERIFY2(text.contains(QStringLiteral("LAB # : 20240321-001 SPRING1 (Cont) Page: %1").arg(page)), qPrintable(text.left(400)));
            QVERIFY(text.contains(QStringLiteral("Page %1 of 3").arg(page)));
            QVERIFY(text.contains(QStringLiteral("Footer A")));
            QVERIFY(!text.contains(QStringLiteral("Collection Information")));
        }
        // The last row, Analyte 90, ends up on page 3.
        QVERIFY(squeezed(pdfText(pdf, 3)).contains(QStringLiteral("Analyte 90 ")));
    }

    void chem1WithoutNarrativeAndRowsWithoutCode()
    {
        chemLab(ChemLab, 3);
        // Clearing Test_code keeps Analyte 2 off the report, while rows 1 and 3 still print.
        update(QStringLiteral("UPDATE LabsChem SET Test_code = NULL WHERE Test_desc = 'Analyte 2'"));
        showLab(ChemLab);
        TQR_Chem1 rpt(*lab, *cust);
        const QString text = squeezed(pdfText(render(rpt)));
        QVERIFY(!text.contains(QStringLiteral("Case Narrative")));
        QVERIFY(text.contains(QStringLiteral("Analyte 1")));
        QVERIFY(!text.contains(QStringLiteral("Analyte 2")));
        QVERIFY(text.contains(QStringLiteral("Analyte 3")));
        // Three rows fit on a single page.
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
    }

    void chem1OptionalColumns()
    {
        chemLab(ChemLab, 2);
        showLab(ChemLab);
        TQR_Chem1 rpt(*lab, *cust);
        // Hiding both captions and the data fields removes the limit column and the PWS ID from
        // the page.
        for (report::Element *e : {static_cast<report::Element *>(rpt.QRLabel_Limit), static_cast<report::Element *>(rpt.QRLabel_Limit2),
                                   static_cast<report::Element *>(rpt.QRDBText_Limit), static_cast<report::Element *>(rpt.QRLabel_PWSID),
                                   static_cast<report::Element *>(rpt.QRDBText_PWSID)})
            e->visible = false;
        const QString text = squeezed(pdfText(render(rpt)));
        QVERIFY(!text.contains(QStringLiteral("EPA Limit")));
        QVERIFY(!text.contains(QStringLiteral("PWS ID#")));
        QVERIFY(!text.contains(QStringLiteral("OR4100123")));
    }

    void chem1Footer_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("lines");
        QTest::newRow("0 lines") << "" << 0;
        QTest::newRow("1 line") << "One paragraph." << 1;
        QTest::newRow("3 lines") << "One\nTwo\nThree" << 3;
        // A final newline doesn't count as a fourth line.
        QTest::newRow("3 lines, final break") << "One\nTwo\nThree\n" << 3;
    }
    void chem1Footer()
    {
        QFETCH(QString, memo);
        QFETCH(int, lines);
        chemLab(ChemLab, 2, {{"LabsRptFootMemo", memo}});
        showLab(ChemLab);
        TQR_Chem1 rpt(*lab, *cust);
        rpt.prepare();
        const auto px = [](double v) { return TReportTemplate::Px(v); };
        // Worked for 3 lines: band Px(109), rich text Px(64), signature line Px(64), page line
        // Px(86), image Px(29). With 0 lines the image's 18·0 − 25 is negative and clamps to 0.
        QCOMPARE(rpt.Band6PageFooter->height, px(18 * lines + 55));
        QCOMPARE(rpt.QRRichTextFooter->height, px(18 * lines + 10));
        QCOMPARE(rpt.QRLabelSigLine->y, px(18 * lines + 10));
        QCOMPARE(rpt.qrlPage->y, px(18 * lines + 32));
        QCOMPARE(rpt.QRImageSig->y, std::max(0.0, px(18 * lines - 25)));
    }

    void chem1LongFooterParagraphWraps()
    {
        const QString paragraph = QStringLiteral("This long standard paragraph of the laboratory's footer library runs "
                                                 "well past the width of one printed line, so it wraps onto a second "
                                                 "and a third line of the page footer before the approval line.");
        chemLab(ChemLab, 2, {{"LabsRptFootMemo", paragraph}});
        showLab(ChemLab);
        TQR_Chem1 rpt(*lab, *cust);
        rpt.prepare();
        // FooterLines counts wrapped lines, so a paragraph with no newline still counts two or
        // more.
        QVERIFY2(rpt.FooterLines(paragraph) >= 2, qPrintable(QString::number(rpt.FooterLines(paragraph))));
        // The signature line starts below the paragraph as laid out at the footer's font and
        // width.
        QVERIFY(rpt.QRLabelSigLine->y >= report::richTextHeightMm(*report::layoutRichText(paragraph, rpt.QRRichTextFooter->font,
                                                                                           rpt.QRRichTextFooter->width)));
    }

    // ---- chemistry, health-department layouts -------------------------------------------------

    void chemOshdThreePages()
    {
        chemLab(ChemLab, 90, {{"CaseNarrative", "Composite of two taps."}, {"LabsRptFootMemo", "Footer paragraph."}});
        showLab(ChemLab);
        TQR_ChemOSHD rpt(*lab, *cust);
        // The sample composition prints as set by the caller.
        rpt.QRLbBaseC->text = QStringLiteral("Raw water");
        const QString pdf = render(rpt);
        const int pages = testsupport::pdfInfo(pdf).pages;
        QCOMPARE(pages, 3);
        const QString page1 = squeezed(pdfText(pdf, 1));
        for (const char *expected :
             {"TEST REPORT", "Spring Creek Water District", "PWS ID#: OR4100123", "Source ID: WELL01",
              "Source Name: North Well", "Sample Identification", "Sampled at: Plant", "Sampled by: J. Ames",
              "Date Collected: 03/21/2024", "Time Collected: 07:30 AM", "Date Received: 03/21/2024",
              "Sample Composition:", "Raw water", "Lab Sample ID#: 20240321-001", "Case Narrative",
              "Composite of two taps.", "Analyte Code MCL mg/l Analysis mg/l EPA/SM Method", "Analyst",
              "Analyte 1 1001 10 ND 0.5 EPA 200.8 03/25/2024 14:10 CH OR100001",
              "Analyte 2 1002 10 1.25 EPA 200.8 03/25/2024", "DATE REPORTED: 04/02/2024",
              "Approved by: ___________________________________", "Page 1 of 3"})
            QVERIFY2(page1.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!page1.contains(QStringLiteral("Lab Sample ID# (cont)")));  // the group band never prints
        // No "Chemicals" heading appears on the first page.
        QVERIFY(!page1.contains(QStringLiteral("Chemicals")));
        for (int page = 2; page <= 3; ++page) {
            const QString text = squeezed(pdfText(pdf, page));
            QVERIFY(!text.contains(QStringLiteral("Case Narrative")));
            // Sample identification, column titles, date reported and page total repeat on every
            // page.
            QVERIFY(text.contains(QStringLiteral("Analyte Code MCL mg/l")));  // the column titles again
            QVERIFY(text.contains(QStringLiteral("Sample Identification")));
            QVERIFY(text.contains(QStringLiteral("DATE REPORTED: 04/02/2024")));
            QVERIFY(text.contains(QStringLiteral("Page %1 of 3").arg(page)));
        }
        // The footer memo prints only on the last page.
        QVERIFY(squeezed(pdfText(pdf, 3)).contains(QStringLiteral("Footer paragraph.")));
        QVERIFY(!page1.contains(QStringLiteral("Footer paragraph.")));
    }

    void chemOshdWithoutFooterMemo()
    {
        chemLab(ChemLab, 45);
        showLab(ChemLab);
        TQR_ChemOSHD rpt(*lab, *cust);
        const QString pdf = render(rpt);
        const int pages = testsupport::pdfInfo(pdf).pages;
        // 45 rows need at least a second page. The check holds for any page count the layout
        // gives.
        QVERIFY(pages >= 2);
        for (int page = 1; page <= pages; ++page) {
            const QString text = squeezed(pdfText(pdf, page));
            QVERIFY(text.contains(QStringLiteral("DATE REPORTED:")));
            QVERIFY(text.contains(QStringLiteral("Approved by:")));
            QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
        }
    }

    void chemOshdLimitNeverCarriesOver()
    {
        chemLab(ChemLab, 2);
        showLab(ChemLab);
        TQR_ChemOSHD rpt(*lab, *cust);
        rpt.prepare();
        // Texts in layout order. Those between the two analyte names belong to row 1.
        const QStringList texts = pageTexts(rpt.document(), 0);
        const qsizetype first = texts.indexOf(QStringLiteral("Analyte 1"));
        const qsizetype second = texts.indexOf(QStringLiteral("Analyte 2"));
        QVERIFY(first >= 0 && second > first);
        QVERIFY(texts.mid(first, second - first).contains(QStringLiteral("0.5")));
        const QStringList row2 = texts.mid(second);
        QVERIFY(row2.contains(QStringLiteral("1.25")));
        // Row 2's plain result leaves its limit empty rather than repeating row 1's 0.5.
        QVERIFY(!row2.contains(QStringLiteral("0.5")));
    }

    void sourceLabels_data()
    {
        QTest::addColumn<QVariant>("labSource");
        QTest::addColumn<QString>("waterSystem");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        // A lab SourceID takes its name from CustSrc. Without one, the customer's water-system
        // text is split at the slash; with no slash, both labels are empty.
        QTest::newRow("lab source") << QVariant("SRC01") << "WELL01/North Well" << "SRC01" << "Deep Well 2";
        QTest::newRow("water system with slash") << QVariant() << "WELL01/North Well" << "WELL01" << "North Well";
        QTest::newRow("no slash") << QVariant() << "WELL01 North Well" << "" << "";
    }
    void sourceLabels()
    {
        QFETCH(QVariant, labSource);
        QFETCH(QString, waterSystem);
        // Every customer row gets this water-system text before the lab is added.
        update(QStringLiteral("UPDATE Customer SET Water_System_Sources = :w"), {{"w", waterSystem}});
        chemLab(ChemLab, 1, {{"SourceID", labSource}});
        showLab(ChemLab);
        TQR_ChemOSHD oshd(*lab, *cust);
        TQR_ChemHD3 hd3(*lab, *cust);
        for (TReportTemplate *rpt : {static_cast<TReportTemplate *>(&oshd), static_cast<TReportTemplate *>(&hd3)}) {
            rpt->prepare();
            const report::Text *idLabel = rpt == &oshd ? oshd.qrlSourceID : hd3.qrlSourceID;
            const report::Text *nameLabel = rpt == &oshd ? oshd.qrlSourceName : hd3.qrlSourceName;
            QTEST(idLabel->text, "id");
            QTEST(nameLabel->text, "name");
            // Page 1's header carries this lab's source.
            QFETCH(QString, id);
            // The page check runs only when there is an id to look for.
            if (!id.isEmpty()) QVERIFY(pageTexts(rpt->document(), 0).contains(id));
        }
    }

    void chemHd3ThreePages()
    {
        chemLab(ChemLab, 90, {{"CaseNarrative", "Composite of two taps."}, {"LabsRptFootMemo", "Footer paragraph."}});
        showLab(ChemLab);
        TQR_ChemHD3 rpt(*lab, *cust);
        rpt.QRLbBaseC->text = QStringLiteral("Raw water");
        rpt.qrFooter2->text = QStringLiteral("Footer Chem HD line");
        const QString pdf = render(rpt);
        QCOMPARE(testsupport::pdfInfo(pdf).pages, 3);
        const QString page1 = squeezed(pdfText(pdf, 1));
        // HD3 prints the test date with a two-digit year and keeps both result and limit on row 2.
        for (const char *expected :
             {"TEST REPORT", "PWS ID#: OR4100123", "Source ID: WELL01", "Source Name: North Well",
              "Spring Creek Water District", "Lab Sample ID#: 20240321-001", "Sample Identification",
              "Sample Composition: Raw water", "Sampled at: Plant", "Date Collected: 03/21/2024",
              "Time Collected: 07:30 AM", "Date Received: 03/21/2024", "Time Received: 09:05 AM",
              "Sampled by: J. Ames", "Case Narrative", "Composite of two taps.",
              "Analyte Code mg/l mg/l MRL Method", "Analyte 1 1001 10 ND 0.5 EPA 200.8 03/25/24 14:10 CH OR100001",
              "Analyte 2 1002 10 1.25 0.3 EPA 200.8", "DATE REPORTED: 04/02/2024", "Page 1 of 3"})
            QVERIFY2(page1.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!page1.contains(QStringLiteral("of 3 Case")));  // qrlTotalPages of the detail prints nothing
        for (int page = 2; page <= 3; ++page) {
            const QString text = squeezed(pdfText(pdf, page));
            // Later pages drop sample identification, addressee and narrative but keep the PWS ID,
            // lab ID and column titles.
            QVERIFY(!text.contains(QStringLiteral("Sample Identification")));
            QVERIFY(!text.contains(QStringLiteral("Spring Creek Water District")));
            QVERIFY(!text.contains(QStringLiteral("Case Narrative")));
            QVERIFY(text.contains(QStringLiteral("PWS ID#: OR4100123")));
            QVERIFY(text.contains(QStringLiteral("Lab Sample ID#: 20240321-001")));
            QVERIFY(text.contains(QStringLiteral("Analyte Code mg/l mg/l MRL")));
            QVERIFY(text.contains(QStringLiteral("Page %1 of 3").arg(page)));
        }
        const QString page3 = squeezed(pdfText(pdf, 3));
        // The footer memo and footer line print on the last page.
        QVERIFY(page3.contains(QStringLiteral("Footer paragraph.")));
        QVERIFY(page3.contains(QStringLiteral("Footer Chem HD line")));
        // The header is 425 high on page 1 and 145 after.
        rpt.prepare();
        // After a fresh prepare the header band has the later-pages height, not the first page's.
        QCOMPARE(rpt.PageHeaderBand1->height, TReportTemplate::Px(TQR_ChemHD3::LaterHeader));
    }

    void chemHd3Results_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("detLimit");
        QTest::addColumn<QVariant>("testDate");
        QTest::addColumn<QString>("shownResult");
        QTest::addColumn<QString>("shownMrl");
        QTest::addColumn<QString>("shownDate");
        // HD3 takes the MRL from an ND@ tail or from DetLimit without its @ ("@0.5" gives 0.5).
        // With no test date, the date and time print empty although AnalysisTime is set.
        QTest::newRow("ND@ limit") << "ND@10" << "0.5@" << QVariant(QDate(2024, 3, 25)) << "ND" << "10" << "03/25/24 14:10";
        QTest::newRow("plain") << "3.2" << "@0.5" << QVariant(QDate(2024, 3, 25)) << "3.2" << "0.5" << "03/25/24 14:10";
        QTest::newRow("no test date") << "3.2" << "" << QVariant(QMetaType::fromType<QDate>()) << "3.2" << "" << "";
    }
    void chemHd3Results()
    {
        QFETCH(QString, results);
        QFETCH(QString, detLimit);
        QFETCH(QVariant, testDate);
        chemLab(ChemLab, 1);
        // The statement has no WHERE clause, so it changes every LabsChem row.
        update(QStringLiteral("UPDATE LabsChem SET Results = :r, DetLimit = :d, Test_Date = :t"),
               {{"r", results}, {"d", detLimit}, {"t", testDate}});
        showLab(ChemLab);
        TQR_ChemHD3 rpt(*lab, *cust);
        rpt.prepare();
        QTEST(rpt.qrlResults->text, "shownResult");
        QTEST(rpt.qrlResults2->text, "shownMrl");
        QTEST(rpt.qrlTestDate->text, "shownDate");
        // The same result on the other layout: the limit from the fourth character too.
        TQR_ChemOSHD oshd(*lab, *cust);
        oshd.prepare();
        QTEST(oshd.qrlResults->text, "shownResult");
        // OSHD shows a limit only after "ND@". A plain result leaves it empty.
        if (results.startsWith(QLatin1String("ND@"))) QTEST(oshd.qrlResults2->text, "shownMrl");
        else QCOMPARE(oshd.qrlResults2->text, QString());
    }

    void noNarrativeInAnyChemistryLayout()
    {
        // No CaseNarrative is set, so none of the three layouts may print the section.
        chemLab(ChemLab, 3);
        showLab(ChemLab);
        TQR_Chem1 chem1(*lab, *cust);
        TQR_ChemOSHD oshd(*lab, *cust);
        TQR_ChemHD3 hd3(*lab, *cust);
        for (TReportTemplate *rpt : {static_cast<TReportTemplate *>(&chem1), static_cast<TReportTemplate *>(&oshd),
                                     static_cast<TReportTemplate *>(&hd3)}) {
            const QString text = pdfText(render(*rpt));
            QVERIFY2(!text.contains(QStringLiteral("Case Narrative")), qPrintable(rpt->objectName()));
            QVERIFY2(text.contains(QStringLiteral("Analyte 3")), qPrintable(rpt->objectName()));
        }
    }

    void logoOrTheLaboratorysName()
    {
        microLab();
        showLab(MicroLab);
        TqrxMicro1Full micro1(*lab, *cust);
        TQR_MicroRpt2 micro2(*lab, *cust);
        TQR_Chem1 chem1(*lab, *cust);
        TQR_ChemOSHD oshd(*lab, *cust);
        TQR_ChemHD3 hd3(*lab, *cust);
        const QList<TReportTemplate *> layouts{&micro1, &micro2, &chem1, &oshd, &hd3};
        // No picture named: the drawn mark and the laboratory's name beside it.
        const QString mark = QStringLiteral("%1x%1").arg(TReportTemplate::Logo().width());
        for (TReportTemplate *rpt : layouts) {
            const QString pdf = render(*rpt);
            // The laboratory's name must be within the first three text lines of page 1.
            const QStringList head = squeezed(pdfText(pdf, 1)).split(QLatin1Char('\n')).mid(0, 3);
            QVERIFY2(head.join(QLatin1Char('\n')).contains(QStringLiteral("Velmora Water Lab")), qPrintable(rpt->objectName()));
            QVERIFY2(pdfImageSizes(pdf).contains(mark), qPrintable(rpt->objectName()));
        }
        // The laboratory's picture, on every layout, in place of the mark and the name.
        setting(QString::fromLatin1(TReportTemplate::kLogoSetting),
                makePicture(dir.filePath("logo.png"), QSize(53, 17), Qt::darkRed));
        for (TReportTemplate *rpt : layouts) {
            const QString pdf = render(*rpt);
            QVERIFY2(pdfImageSizes(pdf).contains(QStringLiteral("53x17")), qPrintable(rpt->objectName()));
            QVERIFY2(!pdfImageSizes(pdf).contains(mark), qPrintable(rpt->objectName()));
            QVERIFY2(!pdfText(pdf).contains(QStringLiteral("Velmora Water Lab")), qPrintable(rpt->objectName()));
        }
        // A file that cannot be read prints the name again.
        setting(QString::fromLatin1(TReportTemplate::kLogoSetting), dir.filePath("missing.png"));
        QVERIFY(pdfText(render(chem1)).contains(QStringLiteral("Velmora Water Lab")));
    }

    // ---- the longest values the columns allow --------------------------------------------------

    // Every lab layout with each value as long as its column allows: no text
    // draws outside its box or over a neighbour (the pages go to
    // VELMORA_SHOTS as pictures when it names a folder).
    void longestValuesStayInTheirBoxes()
    {
        // Each value is as long as longest() makes it for its column width. The widths given match
        // the lengths passed.
        update(QStringLiteral("UPDATE Customer SET WSName = :w, ID = :i, Water_System_Sources = :s"),
               {{"w", longest("Willow Mountain Mutual Water Co ", 50)},
                {"i", longest("OR41000123456", 12)},
                {"s", longest("WELL01/North Meadow Wellfield ", 30)}});
        update(QStringLiteral("UPDATE CustAdd SET Name = :n, \"add\" = :a, City_st = :c, St = :t, Zip = :z"),
               {{"n", longest("Willow Mountain Mutual Water Company District ", 65)},
                {"a", longest("12345 Northwest Mountain View Road ", 35)},
                {"c", longest("North Willamette Heights ", 26)},
                {"t", "OR"},
                {"z", "97301-1234"}});
        // These lab columns go to both labs, so the micro and chemistry layouts are tested with
        // the same long values.
        const QVariantMap sample{{"Location", longest("Kitchen Faucet North ", 20)},
                                 {"Location2", longest(" Building B Second Floor Break Room West ", 40)},
                                 {"Col_by", longest("Jonathan Ameswort", 17)},
                                 {"Recvd_by", "KLMNOP"},
                                 {"Reported_by", "RRWWMMX"},
                                 {"Tech", "MBWWMMX"},
                                 {"Po", longest("PO-77812345-WMX", 15)},
                                 {"Time_Collected", "12:45:30 PM"},
                                 {"Time_received", "11:05:59 AM"}};
        const QString attention = QStringLiteral("ATTN ") + longest("Maximilian Wetherington-Smythe ", 55);
        const QString composition = longest("Raw water from the north wellfield before treatment ", 60);

        microLab({{"Type_of_sample", longest("Routine Distribution ", 20)},
                  {"Method", "CL C18 CS"},
                  {"Prev_Lab", "20240315-00123"},
                  {"Residual_CL2", "0.45 mg/lW"},
                  {"Tech", "ATWWMMX"},
                  {"Temp", "14.5 C"},
                  {"TC_Abs_Prs", "Present"},
                  {"Ecoli_Abs_Prs", "Present"},
                  {"ProperContainer", false},
                  {"Other", longest("Cap cracked and bottle not sealed ", 40)}},
                 sample);
        chemLab(ChemLab, 3, sample);
        update(QStringLiteral("UPDATE LabsChem SET Test_desc = :d, Method = :m, Units = :u, Limits = :l, StateCode = :c, "
                              "LabID = :i, Tech = :t, Qualifier = :q, AnalysisTime = :a, Certified = :e"),
               {{"d", longest("Total Trihalomethanes and Haloacetic Acids ", 35)},
                {"m", longest("SM 4500-CN E WMX", 15)},
                {"u", longest("mg/l as CaCO3 total ", 20)},
                {"l", longest("0.080 or less WMX", 15)},
                {"c", "2950"},
                {"i", longest("OR100001-WMXWMXWMXWM", 20)},
                {"t", "CHWWMMX"},
                {"q", "JWM"},
                {"a", "12:45:30 PM"},
                {"e", "YWMX"}});
        // Only row 2, whose result was "1.25", gets the long result and long detection limit.
        update(QStringLiteral("UPDATE LabsChem SET Results = :r, DetLimit = :d WHERE Test_desc IS NOT NULL AND Results = '1.25'"),
               {{"r", "123456.78901"}, {"d", "0.0001234567"}});

        // When VELMORA_SHOTS names a folder, each page is saved as a picture there.
        const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
        QStringList faults;
        // Lays out a template and collects each geometry fault found on its pages, prefixed with
        // the report name. All layouts are checked before one assertion.
        const auto check = [&](TReportTemplate &rpt) {
            rpt.prepare();
            const report::Document &doc = rpt.document();
            for (const QString &f : geometryFaults(doc)) faults << rpt.objectName() + QStringLiteral(", ") + f;
            if (!shots.isEmpty())
                for (int page = 0; page < doc.pageCount(); ++page)
                    doc.pageImage(page, 80).save(QStringLiteral("%1/%2-%3-%4.png")
                                                     .arg(shots, rpt.objectName(), testsupport::engineName())
                                                     .arg(page + 1));
        };

        showLab(MicroLab);
        TqrxMicro1Full micro1(*lab, *cust);
        // The micro layout's site address comes from the customer rules with the long address
        // values.
        micro1.qrlSiteAddress->text = TCustomerRules(db()).SiteAddress(Customer, 2);
        check(micro1);
        TQR_MicroRpt2 micro2(*lab, *cust);
        micro2.QRLabelMethod1->text = longest("SM 9223B Colilert ", 15);
        micro2.QRLabel_Contact->text = attention;
        check(micro2);

        // The micro templates above are laid out while the micro lab is shown. The chemistry
        // templates need the chemistry lab shown first.
        showLab(ChemLab);
        TQR_Chem1 chem1(*lab, *cust);
        chem1.QRLabel_Contact->text = attention;
        check(chem1);
        TQR_ChemOSHD oshd(*lab, *cust);
        oshd.QRLabel_Contact->text = attention;
        oshd.QRLbBaseC->text = composition;
        check(oshd);
        TQR_ChemHD3 hd3(*lab, *cust);
        hd3.QRLabel_Contact->text = attention;
        hd3.QRLbBaseC->text = composition;
        check(hd3);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // ---- worksheet and receipt -------------------------------------------------------------------

    void worksheet()
    {
        chemLab(ChemLab, 3);
        showLab(ChemLab);
        // The worksheet reads the address through this datasource.
        cust->DataSource_Address->setDataset(cust->Query_Address);  // as the lab window shows the customer
        TqrxChemWks rpt(*lab, *cust);
        // The worksheet has no title.
        QCOMPARE(rpt.title, QString());
        const QString text = squeezed(pdfText(render(rpt)));
        for (const char *expected :
             {"20240321-001", "Plant", "SPRING1", "Spring Creek Water District", "Analyte", "Results", "Qual", "Units",
              "Suggested", "Maximum", "Analysis DTTM", "Tech", "Method", "Acc", "Detection", "Limits",
              "Analyte 1", "mg/l", "EPA 200.8", "0.2@", "DT", "TM", "Analyte 3"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The worksheet prints the raw detection limit "0.2@" but no results.
        QVERIFY(!text.contains(QStringLiteral("ND@0.5")));  // results are written by hand
    }

    void receiptTexts_data()
    {
        QTest::addColumn<QString>("testType");
        QTest::addColumn<QString>("sampleType");
        QTest::newRow("microbiology") << "M" << "MicroBiological Test";
        QTest::newRow("chemistry") << "C" << "Chemical Test";
    }
    void receiptTexts()
    {
        QFETCH(QString, testType);
        // The receipt's heading comes from sysctrl, not from Owner.
        update(QStringLiteral("UPDATE sysctrl SET Name = 'Velmora Water Lab', Address = '12 River Road', "
                              "City = 'Salem', St = 'OR', Zip = '97301', Phone = '503-555-0100'"));
        // A lab with no chemistry rows. TestType sets the sample type line, and the money columns
        // fill the totals.
        chemLab(ChemLab, 0,
                {{"TestType", testType}, {"Invoice_no", 4711}, {"Total_due", money("125.5")}, {"Paid", money("100")},
                 {"Balance", money("25.5")}});
        showLab(ChemLab);
        // The receipt reads the sysctrl table, so it is opened first.
        lab->Table_SysControl->open();
        cust->DataSource_Address->setDataset(cust->Query_Address);
        TQR_Receipt1 rpt(*lab, *cust);
        rpt.QRLabel_DatePrinted->text = QStringLiteral("Date Printed:  04/02/24");
        const QString text = squeezed(pdfText(render(rpt)));
        QFETCH(QString, sampleType);
        for (const QString &expected :
             {QStringLiteral("Velmora Water Lab"), QStringLiteral("12 River Road"), QStringLiteral("Salem, OR 97301"),
              QStringLiteral("503-555-0100"), QStringLiteral("Reciept"),
              QStringLiteral("400 Creek Lane"),
              QStringLiteral("Invoice No 4711"), QStringLiteral("Sample No 20240321-001"),
              QStringLiteral("Sample Type ") + sampleType, QStringLiteral("Date 03/21/2024"),
              QStringLiteral("Received By: KL"), QStringLiteral("Customer Code SPRING1"),
              QStringLiteral("Total Due 125.50"), QStringLiteral("Amount Paid 100.00"), QStringLiteral("Balance 25.50"),
              QStringLiteral("Date Printed: 04/02/24")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1String("\n---\n") + text));
        // The customer's name prints twice on the receipt.
        QCOMPARE(text.count(QStringLiteral("Spring Creek Water District")), 2);
    }

    void receiptPrintsOnTheDefaultPrinter()
    {
        VELMORA_REQUIRE_CUPS();
        chemLab(ChemLab, 0, {{"Paid", money("10")}});
        showLab(ChemLab);
        lab->Table_SysControl->open();
        TQR_Receipt1 rpt(*lab, *cust);
        // No print control row is set up, and the receipt goes to the system default printer.
        const print::JobResult r = rpt.Print();
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.printer, print::defaultPrinter());
    }

    // ---- through print control ----------------------------------------------------------------------

    void silentCallPrintsItsOwnPageTotal()
    {
        VELMORA_REQUIRE_CUPS();
        chemLab(ChemLab, 90);
        chemLab(SmallLab, 3);
        // Chem1 goes to the PDF queue, one copy, with no identification text.
        addPrinterRow(QStringLiteral("Chem1"), QStringLiteral("velmora-pdf"), 1, {});
        TQR_Chem1 rpt(*lab, *cust);
        showLab(ChemLab);
        onPrintWindow();
        // With true, print control opens its window, which onPrintWindow answers. The title
        // reports the page count of the large lab.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::Printed));
        QCOMPARE(w->windowTitle(), QStringLiteral("Chem1 (3 pages)"));
        QCOMPARE(rpt.document().pageCount(), 3);
        // A silent call for a one-page lab right after: its own total.
        showLab(SmallLab);
        // With false, no window opens. The document is laid out again for the one-page lab, so its
        // page total reads 1, not 3.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, false), int(TfrmPrintCtrl::Silent));
        QCOMPARE(rpt.document().pageCount(), 1);
        QVERIFY2(pageTexts(rpt.document(), 0).contains(QStringLiteral("of 1")), qPrintable(pageTexts(rpt.document(), 0).join('|')));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
    }

    void signatureOnTheEmailedCopyOnly()
    {
        VELMORA_REQUIRE_CUPS();
        mailThroughPeer();
        const QString signature = makePicture(dir.filePath("signature.png"), QSize(37, 11), Qt::darkBlue);
        // Signature setting before the report is built, with a picture of a size only the signed
        // copy should show.
        setting(QString::fromLatin1(TReportTemplate::kSignatureSetting), signature);
        microLab({{"ProperContainer", true}});
        showLab(MicroLab);
        addPrinterRow(QStringLiteral("Micro1"), QStringLiteral("velmora-pdf"), 1, QStringLiteral("FILE COPY"));

        TqrxMicro1Full rpt(*lab, *cust);
        struct Output {
            bool pdf;
            QString ident, reviewed;
            bool signature;
        };
        QList<Output> outputs;
        // Records, after each output, whether it was the signed PDF, the identification text, the
        // review date and whether the signature was shown.
        rpt.afterPrint = [&](report::Report &) {
            outputs << Output{rpt.SignedPdf(), TReportTemplate::PrintCtrlDocIdent(), rpt.QRDTTMReviewed->text, rpt.QRImageSig->visible};
        };
        // In the window, the operator first saves a copy as PDF, then prints.
        const QString saved = dir.filePath(QStringLiteral("saved-%1.pdf").arg(testsupport::engineName()));
        // The operator's save runs inside the window before Print. The file dialog is answered
        // with saved.
        onPrintWindow([&](TfrmPrintCtrl &win) {
            QVERIFY(win.cbSig->isChecked());
            user->answerFile(saved);
            win.btnSaveAsPDFClick();
        });
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), QStringLiteral("micro %1").arg(testsupport::engineName())),
                 int(TfrmPrintCtrl::Printed));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // The e-mailed PDF is written outside dir, so cleanup must remove it.
        madeFiles << w->rules().LastPdfFile;

        const QString today = data::formatLegacy(QStringLiteral("mm/dd/yy"), QDate::currentDate());
        // Three outputs in order: the operator's saved PDF, the paper print from the stored row,
        // and the e-mailed PDF.
        QCOMPARE(outputs.size(), 3);
        // Saved as PDF by the operator: no signature, the review date left open.
        QCOMPARE(outputs[0].pdf, false);
        QCOMPARE(outputs[0].reviewed, QStringLiteral("Date:________"));
        QCOMPARE(outputs[0].signature, false);
        // Paper (the stored row), then the e-mail row.
        QCOMPARE(outputs[1].pdf, false);
        QCOMPARE(outputs[1].ident, QStringLiteral("FILE COPY"));
        QCOMPARE(outputs[1].reviewed, QStringLiteral("Date:________"));
        QCOMPARE(outputs[1].signature, false);
        QCOMPARE(outputs[2].pdf, true);
        QCOMPARE(outputs[2].ident, QString());
        // Only the e-mailed copy fills in today's review date and shows the signature.
        QCOMPARE(outputs[2].reviewed, QStringLiteral("Date:__") + today);
        QCOMPARE(outputs[2].signature, true);

        // The e-mailed PDF as the customer reads it.
        const QString mailed = squeezed(pdfText(w->rules().LastPdfFile));
        QVERIFY(mailed.contains(QStringLiteral("Date:__") + today));
        // The paper-only identification text stays off the e-mailed PDF.
        QVERIFY(!mailed.contains(QStringLiteral("FILE COPY")));
        QVERIFY(pdfImageSizes(w->rules().LastPdfFile).contains(QStringLiteral("37x11")));
        QCOMPARE(smtp.messages().size(), 1);
        // One message, addressed only to the given recipient.
        QCOMPARE(smtp.messages().value(0).value("rcpt_tos").toVariant().toStringList(),
                 QStringList{"client@customer.test"});
        // The saved copy.
        QVERIFY(squeezed(pdfText(saved)).contains(QStringLiteral("Date:________")));
        QVERIFY(!pdfImageSizes(saved).contains(QStringLiteral("37x11")));
    }

    void signatureOnPaginatedTemplates()
    {
        const QString signature = makePicture(dir.filePath("sig2.png"), QSize(41, 13), Qt::darkGreen);
        setting(QString::fromLatin1(TReportTemplate::kSignatureSetting), signature);
        chemLab(ChemLab, 2);
        showLab(ChemLab);
        TQR_Chem1 chem1(*lab, *cust);
        TQR_ChemHD3 hd3(*lab, *cust);
        TQR_MicroRpt2 micro2(*lab, *cust);
        for (TReportTemplate *rpt : {static_cast<TReportTemplate *>(&chem1), static_cast<TReportTemplate *>(&hd3),
                                     static_cast<TReportTemplate *>(&micro2)}) {
            // The output kind alone decides the signature: none on paper, present on the signed
            // PDF, for each paginated layout.
            rpt->setOutput(TPrintedReport::OutputKind::Paper);
            QVERIFY2(!pdfImageSizes(render(*rpt)).contains(QStringLiteral("41x13")), qPrintable(rpt->objectName()));
            rpt->setOutput(TPrintedReport::OutputKind::SignedPdf);
            QVERIFY2(pdfImageSizes(render(*rpt)).contains(QStringLiteral("41x13")), qPrintable(rpt->objectName()));
        }
    }
};

VELMORA_DB_TEST_MAIN(TestLabTemplates)
#include "tst_labtemplates.moc"
