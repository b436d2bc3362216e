// Labels on both engines: the address label window through the scripted
// label printer (the memo's lines, the field chosen, one print per label, a
// refusal told) and on the private CUPS server's queues (one job at the
// label's exact size with its media, the text read back from the PDF sent,
// a refusing queue, no queue, a layout name outside the folder, text too big);
// the mailing-labels selection as a table of options, the label sheet's
// addresses in order, its pages, its PDF and the window as the clerk uses it.
#include "platform/print/Label.h"
#include "platform/report/Document.h"
#include "platform/report/Preview.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/customers/Customer.h"
#include "samples/customers/DymoLabel.h"
#include "samples/customers/FormMailingL.h"
#include "samples/customers/LabelRules.h"
#include "samples/customers/MailingLabels.h"
#include "samples/customers/dmCust.h"
#include "tests/support/Checks.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ReportText.h"
#include "tests/support/TestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>

using testsupport::messages;

// Registers MailingOptions with Qt's meta-type system, which QTest::addColumn<MailingOptions> and
// QFETCH need in order to carry whole option sets in the selection rows.
Q_DECLARE_METATYPE(MailingOptions)

namespace {

// A scripted printer the test keeps hold of after the window lets go of it.
struct Script {
    // The fields the scripted printer reports. ADDRESS is the default, so a test that sets nothing
    // gets the address field.
    QStringList fields{QStringLiteral("ADDRESS")};
    // Handed to the printer as its printError. A non-empty value makes the Print command fail with
    // this text.
    QString printError;
    // Handed to the printer. fieldsUnreadable sets it so that reading the field list fails.
    bool fieldsFail = false;
    // Filled only in the printer's destructor, so it stays empty until the window has destroyed
    // the printer it was given.
    QStringList commands;
};

// Copies a Script into the scripted printer when built, and copies the recorded commands back when
// destroyed. Checks of script.commands made after dymoLabel returns therefore rely on the window
// having already released its printer.
class KeptScriptedPrinter : public print::ScriptedLabelPrinter {
public:
    explicit KeptScriptedPrinter(Script &script) : script_(script)
    {
        // Copied once, at construction: changing the Script afterwards does not reach a printer
        // that already exists.
        fieldList = script.fields;
        printError = script.printError;
        fieldsFail = script.fieldsFail;
    }
    ~KeptScriptedPrinter() override { script_.commands = commands; }

private:
    // Only a reference is kept, so the Script must outlive every printer made from it. Each test
    // keeps its Script on the stack for that reason.
    Script &script_;
};

// Three CRLF-ended lines with non-Latin letters, commas and parentheses. The tests expect them
// joined with | and the final line end dropped.
const QString Address3 = QStringLiteral("Zoë Ørsted (Well 2), Inc.\r\nAttention: Łódź, Plant\r\n12 Rue Ça Va (B), Αθήνα\r\n");

}  // namespace

// Slots run in declaration order. init clears what the scripted user was told. cleanup drops the
// window's printer factory and blanks the label settings, so each test starts from the built-in
// behaviour.
class TestLabels : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestApp> app;
    // Stands in for the user: messages(*user) reads what was shown, and onModal and answerFile
    // supply the answers to dialogs.
    std::unique_ptr<ui::ScriptedSeam> user;
    // Shared by all tests. It holds rendered sheets and PDFs, and a layout placed outside the
    // layout folder.
    QTemporaryDir files;

    data::Db &db() { return app->db(); }

    // The label queue and layout folder of this desk's settings file.
    void labelSettings(const QString &queue, const QString &folder = {})
    {
        // Writes the desk's ini file. labelSettings({}) in cleanup blanks both keys, since folder
        // defaults to empty.
        QSettings ini(AppIniName, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Labels/Queue"), queue);
        ini.setValue(QStringLiteral("Labels/LayoutFolder"), folder);
    }
    // The desk's printer with a job title of this run's own.
    void deskPrinter(const QString &title)
    {
        // Every print calls the factory again, so a fresh CUPS printer reads the current settings;
        // labelSettings must therefore come before the print. The job title is what lets jobsAfter
        // pick out only this run's jobs.
        frmDymoLabel->MakePrinter = [title] {
            std::unique_ptr<print::LabelPrinter> p = labels::makeLabelPrinter(AppIniName);
            static_cast<print::CupsLabelPrinter &>(*p).jobTitle = title;
            return p;
        };
    }
    static QString uniqueTitle(const QString &base)
    {
        // A counter shared by all calls. Together with the engine name and process id it keeps
        // titles distinct across rows and runs, for example "Address label <engine> 4321-1", then
        // "-2".
        static int n = 0;
        return QStringLiteral("%1 %2 %3-%4").arg(base, testsupport::engineName()).arg(QCoreApplication::applicationPid()).arg(++n);
    }

    void customer(const QString &code, const QVariantMap &columns = {})
    {
        // Customer_code is always bound as :c. Extra columns get :v0, :v1 in the map's key order,
        // so {{"Statecode","O"},{"ID","W100"}} gives columns Customer_code,ID,Statecode and values
        // :c,:v0,:v1.
        QStringList cols{QStringLiteral("Customer_code")}, marks{QStringLiteral(":c")};
        data::Params p{{"c", code}};
        int i = 0;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
            cols << it.key();
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        // Column names are spliced into the SQL text; only the values are bound.
        db().exec(QStringLiteral("INSERT INTO Customer (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), p);
    }
    void address(const QString &code, const QString &type, const QString &name, const QString &street,
                 const QString &city, const QString &st = QStringLiteral("OR"), const QString &zip = QStringLiteral("97301"))
    {
        // The add column is quoted so its name is not read as the SQL keyword ADD.
        db().exec(QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name, \"add\", City_st, St, Zip) "
                                 "VALUES (:c, :t, :n, :a, :ci, :s, :z)"),
                  {{"c", code}, {"t", type}, {"n", name}, {"a", street}, {"ci", city}, {"s", st}, {"z", zip}});
    }
    void source(const QString &code, const QString &id, const QString &name, const QVariant &organicDue = {})
    {
        db().exec(QStringLiteral("INSERT INTO CustSrc (Customer_code, WSFSTATECODE, SourceName, Next_organic_due_orlast) "
                                 "VALUES (:c, :i, :n, :d)"),
                  {{"c", code}, {"i", id}, {"n", name}, {"d", organicDue.isValid() ? organicDue : QVariant(QMetaType::fromType<QDate>())}});
    }
    void stop(const QString &route, const QString &code)
    {
        db().exec(QStringLiteral("INSERT INTO Route1 (Route_name, Customer_code) VALUES (:r, :c)"), {{"r", route}, {"c", code}});
    }
    void emptyCustomers()
    {
        // Child tables are emptied before Customer, so rows that refer to a customer go first.
        for (const char *t : {"Route1", "CustSrc", "CustAdd", "Customer"}) db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }

    // Five customers: A and B of state code O due organic in 2025 (A its own
    // date, B a source's), C of O not (own 2026, source 2024), D of W due in
    // 2025, E with nothing; A has two stops on R1, E one on R2; IDs: A, D,
    // B blank, C and E none.
    void seed()
    {
        // Starts from empty tables so the expected code lists in selection are exact.
        emptyCustomers();
        customer("MLA", {{"Statecode", "O"}, {"ID", "W100"}, {"Cust_Cat", "2"}, {"Next_organic_due_orlast", QDate(2025, 3, 10)}});
        customer("MLB", {{"Statecode", "O"}, {"ID", ""}, {"Cust_Cat", "1"}, {"Next_organic_due_orlast", QDate(2024, 5, 1)}});
        customer("MLC", {{"Statecode", "O"}, {"Next_organic_due_orlast", QDate(2026, 1, 1)}});
        customer("MLD", {{"Statecode", "W"}, {"ID", "W400"}, {"Next_organic_due_orlast", QDate(2025, 12, 31)}});
        customer("MLE", {});
        address("MLA", "1", "Alder Water Co", "1 Site Rd", "Salem");
        address("MLA", "2", "Alder Billing", "PO Box 2", "Albany");
        address("MLB", "1", "Birch Well", "2 Birch Ln", "Bend");
        address("MLC", "3", "Cedar Admin", "3 Admin Way", "Corvallis");
        address("MLD", "1", "Dogwood Spring", "4 Spring St", "Dallas");
        source("MLB", "SRC01", "Birch Well 1", QDate(2025, 11, 30));
        source("MLB", "SRC02", "Birch Well 2");
        source("MLC", "SRC03", "Cedar Intake", QDate(2024, 6, 1));
        // The same stop twice, so the route option must still list MLA only once.
        stop("R1", "MLA");
        stop("R1", "MLA");
        stop("R2", "MLE");
    }

    QStringList selected(const MailingOptions &o)
    {
        // BuildLabelList fills the data module's Query_MailingLabels. The codes are read back in
        // that query's order, so the expected lists fix the order as well as the members.
        TMailingLabels(app->custModule).BuildLabelList(o);
        QStringList codes;
        data::Dataset &q = *app->custModule.Query_MailingLabels;
        for (q.first(); !q.eof(); q.next()) codes << q[QStringLiteral("Customer_code")].asString();
        return codes;
    }

private slots:
    void initTestCase()
    {
        // The seam is made before the app and dropped after it in cleanupTestCase.
        user = std::make_unique<ui::ScriptedSeam>();
        app = std::make_unique<testsupport::TestApp>();
    }
    void init() { user->clear(); }
    void cleanup()
    {
        // made() keeps cleanup from creating the window just to clear its factory. Clearing drops
        // any lambda that captured a finished test's Script by reference.
        if (frmDymoLabel.made()) frmDymoLabel->MakePrinter = {};
        labelSettings({});
    }
    void cleanupTestCase()
    {
        app.reset();
        user.reset();
    }

    // ---- the label window on the scripted printer ---------------------------------------------

    void convertLines_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("lines");
        // CRLF and LF both end lines. Trailing empty lines are dropped, while a leading empty line
        // stays as an empty first part.
        QTest::newRow("three lines and a line end") << "Name\r\nAttention: Ann\r\n1 Main St\r\n" << "Name|Attention: Ann|1 Main St";
        QTest::newRow("empty last lines vanish") << "Name\n1 Main St\n\n\n" << "Name|1 Main St";
        QTest::newRow("an empty line inside stays") << "\nStreet\nCity" << "|Street|City";
        QTest::newRow("one line") << "Only" << "Only";
        QTest::newRow("nothing") << "" << "";
    }
    void convertLines()
    {
        QFETCH(QString, memo);
        QFETCH(QString, lines);
        // ConvertLines reads Memo1, so the memo is set first.
        frmDymoLabel->Memo1->setPlainText(memo);
        QCOMPARE(frmDymoLabel->ConvertLines(), lines);
    }

    // dymoLabel: the fields read, the text into the field asked for (else the
    // first), one print, the window closed; the address is never a layout name.
    void dymoLabelOnTheScriptedPrinter_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("printError");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("printed");
        const QString text = QStringLiteral("Zoë Ørsted (Well 2), Inc.|Attention: Łódź, Plant|12 Rue Ça Va (B), Αθήνα");
        // ADDRESS is chosen even though TEXT is listed first.
        QTest::newRow("ADDRESS and TEXT: ADDRESS")
            << QStringList{"TEXT", "ADDRESS"} << QString()
            << QStringList{"Fields", "SetObjectText(ADDRESS," + text + ")", "Print"} << true;
        // With no ADDRESS field, the text goes into the first field listed.
        QTest::newRow("only TEXT: TEXT") << QStringList{"TEXT"} << QString()
                                         << QStringList{"Fields", "SetObjectText(TEXT," + text + ")", "Print"} << true;
        // A refused print is not retried: still exactly one Print, and the reason is told.
        QTest::newRow("refused: one print, told")
            << QStringList{"ADDRESS"} << QStringLiteral("Printer \"x\" did not accept the job: closed")
            << QStringList{"Fields", "SetObjectText(ADDRESS," + text + ")", "Print"} << false;
    }
    void dymoLabelOnTheScriptedPrinter()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, printError);
        QFETCH(QStringList, commands);
        QFETCH(bool, printed);
        Script script;
        script.fields = fields;
        script.printError = printError;
        // The factory captures the local script by reference; cleanup clears it once this row
        // ends.
        frmDymoLabel->MakePrinter = [&script] { return std::make_unique<KeptScriptedPrinter>(script); };
        // Whatever the outcome, the window closes and CheckBox1 ends up ticked, the third argument
        // being true here.
        QCOMPARE(frmDymoLabel->dymoLabel(QStringLiteral("Address"), Address3, true), printed);
        QCOMPARE(script.commands, commands);
        QVERIFY(!frmDymoLabel->isVisible());
        QVERIFY(frmDymoLabel->CheckBox1->isChecked());
        if (printed) {
            // On success nothing is told and the error label reads No error. On refusal the same
            // reason appears in the message and in ErrorText.
            QCOMPARE(messages(*user), QStringList());
            QCOMPARE(frmDymoLabel->ErrorText->text(), QStringLiteral("No error"));
        } else {
            QCOMPARE(messages(*user), QStringList{"The label was not printed: " + printError});
            QCOMPARE(frmDymoLabel->ErrorText->text(), printError);
        }
    }

    void fieldsUnreadable()
    {
        Script script;
        script.fieldsFail = true;
        frmDymoLabel->MakePrinter = [&script] { return std::make_unique<KeptScriptedPrinter>(script); };
        // A failed field read stops at the Fields command, with no SetObjectText or Print. Two
        // messages follow, in this order.
        QVERIFY(!frmDymoLabel->dymoLabel(QStringLiteral("Address"), QStringLiteral("A\nB"), false));
        QCOMPARE(script.commands, QStringList{"Fields"});
        QCOMPARE(messages(*user).value(0), QStringLiteral("Error reading Fields list"));
        QVERIFY(messages(*user).value(1).startsWith(QStringLiteral("The label was not printed: ")));
    }

    // The customer window's Label prints the display address shown.
    void customerWindowLabelButton()
    {
        // Only this customer exists, so the UPDATE below without WHERE touches only its address
        // row.
        emptyCustomers();
        customer("DYMO1", {{"WSName", "Dymo Water"}});
        address("DYMO1", "1", "Dymo Water", "5 Label Ave", "Salem");
        // The expected label carries "Attention: Kim", which only CustAddDisplayAddr holds. This
        // shows the button prints the display address, not one built from the Name, add and
        // City_st columns.
        db().exec(QStringLiteral("UPDATE CustAdd SET CustAddDisplayAddr = :d"),
                  {{"d", "Dymo Water\r\nAttention: Kim\r\n5 Label Ave\r\nSalem, OR  97301\r\n"}});
        Script script;
        frmDymoLabel->MakePrinter = [&script] { return std::make_unique<KeptScriptedPrinter>(script); };
        QObject other;
        // A throwaway QObject serves as the caller passed to ShowCustInfo.
        app->customerWindow->ShowCustInfo(&other, QStringLiteral("DYMO1"));
        QVERIFY(app->customerWindow->btnDymo->isEnabled());
        QTest::mouseClick(app->customerWindow->btnDymo, Qt::LeftButton);
        QCOMPARE(script.commands, (QStringList{"Fields", "SetObjectText(ADDRESS,Dymo Water|Attention: Kim|5 Label Ave|Salem, OR  97301)", "Print"}));
        // Hidden so later tests do not find the customer window open.
        app->customerWindow->hide();
    }

    // ---- the label window on the CUPS server --------------------------------------------------

    // The built-in layout on the PDF queue: one job of one 89 x 28 mm page,
    // asked with its media, the text as typed in the PDF sent.
    void addressLabelOnThePdfQueue()
    {
        // Skips the test when no CUPS server is available.
        VELMORA_REQUIRE_CUPS();
        labelSettings(testsupport::PdfQueue);
        const QString title = uniqueTitle(QStringLiteral("Address label"));
        deskPrinter(title);
        // The newest job id before printing; only later jobs with this run's title are counted.
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        QVERIFY(frmDymoLabel->dymoLabel(QStringLiteral("Address"), Address3, true));
        QCOMPARE(messages(*user), QStringList());
        QCOMPARE(frmDymoLabel->ErrorText->text(), QStringLiteral("No error"));
        const QList<testsupport::Job> jobs = testsupport::jobsAfter(testsupport::PdfQueue, before, {title});
        QCOMPARE(jobs.size(), 1);
        // The job asks for the label's exact size as a custom media name.
        QCOMPARE(testsupport::jobAttributes(testsupport::PdfQueue, jobs[0].id).media, QStringLiteral("Custom.89x28mm"));
        const QString file = testsupport::waitForPdf(jobs[0].id);
        QVERIFY2(!file.isEmpty(), "velmora-pdf wrote no file for the job");
        const testsupport::PdfInfo info = testsupport::pdfInfo(file);
        QCOMPARE(info.pages, 1);
        // 89 mm is 89 / 25.4 * 72 ≈ 252.3 pt, rounded to 252. 28 mm is about 79.4 pt, rounded to
        // 79.
        QCOMPARE(qRound(info.sizes[0].width()), 252);
        QCOMPARE(qRound(info.sizes[0].height()), 79);
        // The text read back from the PDF matches the typed lines, non-Latin letters included.
        QCOMPARE(reporttext::squeezed(testsupport::pdfText(file)),
                 (QStringList{"Zoë Ørsted (Well 2), Inc.", "Attention: Łódź, Plant", "12 Rue Ça Va (B), Αθήνα"}));
    }

    // A label that did not print is told, with the reason; a layout name never leaves the folder.
    void labelRefused_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("queue refuses jobs") << testsupport::ClosedQueue << "A\nB" << "did not accept the job";
        QTest::newRow("no queue set") << QString() << "A\nB" << "No label printer is set: name its CUPS queue as Queue in section [Labels]";
        QTest::newRow("no such queue") << "velmora-nowhere" << "A\nB" << "velmora-nowhere";
        // Twelve lines plus a thirteenth do not fit even at the smallest type. The label is
        // refused rather than printed with lines cut off.
        QTest::newRow("too much text, never cut") << testsupport::PdfQueue
                                                 << QString("Line\n").repeated(12) + "Anything"
                                                 << "The text of ADDRESS does not fit the label, even in 6.5 pt type.";
    }
    void labelRefused()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(QString, queue);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        labelSettings(queue);
        const QString title = uniqueTitle(QStringLiteral("Refused label"));
        deskPrinter(title);
        // With no queue set, every job id counts as after. Either way, only the PDF queue is
        // checked for jobs with this title.
        const int before = queue.isEmpty() ? 0 : testsupport::lastJob(testsupport::PdfQueue);
        QVERIFY(!frmDymoLabel->dymoLabel(QStringLiteral("Address"), text, false));
        QCOMPARE(messages(*user).size(), 1);
        QVERIFY2(messages(*user)[0].startsWith(QStringLiteral("The label was not printed: ")) && messages(*user)[0].contains(reason),
                 qPrintable(messages(*user)[0]));
        // No job with this title reached the PDF queue, whatever the reason for refusal.
        QCOMPARE(testsupport::jobsAfter(testsupport::PdfQueue, before, {title}).size(), 0);
    }

    // The media asked: the queue's own name for the size, either way round, else a custom size.
    void labelMedia_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("media");
        // A4 is matched to the queue's own name in either orientation, and so is a size a few
        // tenths of a millimetre off.
        QTest::newRow("the queue's A4") << QSizeF(210, 297) << "iso_a4_210x297mm";
        QTest::newRow("A4 turned") << QSizeF(297.2, 209.8) << "iso_a4_210x297mm";
        QTest::newRow("an address label") << QSizeF(89, 28) << "Custom.89x28mm";
        // Other sizes become a custom name that keeps one decimal place.
        QTest::newRow("tenths kept") << QSizeF(101.6, 25.7) << "Custom.101.6x25.7mm";
    }
    void labelMedia()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(QSizeF, size);
        QFETCH(QString, media);
        // labelMedia asks the queue for its sizes, hence the CUPS requirement.
        QCOMPARE(print::labelMedia(testsupport::PdfQueue, size), media);
    }

    // Too wide: smaller type down to the floor, then wrapped; too much: nothing.
    void fitting_data()
    {
        QTest::addColumn<QString>("text");
        // The four outcomes that can be classified below.
        QTest::addColumn<QString>("fit");  // "as is", "smaller", "wrapped at the floor", "refused"
        QTest::newRow("fits as it is") << "Name\nStreet\nCity, OR  97301" << "as is";
        QTest::newRow("a long line shrinks") << QString(50, QLatin1Char('x')) << "smaller";
        QTest::newRow("longer: wraps at the floor") << QString("word ").repeated(30) << "wrapped at the floor";
        QTest::newRow("too many lines") << QString("Line\n").repeated(13) << "refused";
    }
    void fitting()
    {
        QFETCH(QString, text);
        QFETCH(QString, fit);
        // The first field of the built-in address layout, with its font and its rectangle.
        const print::LabelField field = print::addressLayout().fields.at(0);
        const auto fitted = print::fitLabelText(text, field.font, field.rect.size());
        QString got = QStringLiteral("refused");
        // No result means refused. A wrapped result must sit exactly at the floor size. An
        // unwrapped one counts as as is at exactly 10 pt and as smaller above the floor otherwise.
        // Anything else fitted is unexpected.
        if (fitted && fitted->wrap && fitted->font.pointSizeF() == report::FitFloorPt) got = QStringLiteral("wrapped at the floor");
        else if (fitted && !fitted->wrap && fitted->font.pointSizeF() == 10) got = QStringLiteral("as is");
        else if (fitted && !fitted->wrap && fitted->font.pointSizeF() > report::FitFloorPt) got = QStringLiteral("smaller");
        else if (fitted) got = QStringLiteral("unexpected");
        QCOMPARE(got, fit);
    }

    // Layouts from the folder; a name with a folder in it is refused and leaves the layout as it was.
    void layoutsFromTheFolder()
    {
        QTemporaryDir folder;
        QFile f(folder.filePath(QStringLiteral("Shipping.label")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two fields, the first named "Text" in mixed case. The window lists them upper-cased,
        // ADDRESS before TEXT.
        f.write(R"({"width": 101, "height": 54, "fields": [
                   {"name": "Text", "x": 2, "y": 2, "width": 97, "height": 10},
                   {"name": "ADDRESS", "x": 2, "y": 14, "width": 97, "height": 38, "size": 12}]})");
        f.close();
        // A copy outside the layout folder, so the escaping names below would find a real file if
        // they were followed.
        QFile(folder.filePath(QStringLiteral("Shipping.label"))).copy(files.filePath(QStringLiteral("Outside.label")));
        labelSettings(QStringLiteral("velmora-pdf"), folder.path());
        // The window is shown so its buttons can be clicked.
        frmDymoLabel->show();
        frmDymoLabel->Memo1->setPlainText(QStringLiteral("Shipping"));
        QTest::mouseClick(frmDymoLabel->TemplateButton, Qt::LeftButton);
        QCOMPARE(frmDymoLabel->ErrorText->text(), QStringLiteral("No error"));
        QCOMPARE(frmDymoLabel->Fields->count(), 2);
        QCOMPARE(frmDymoLabel->Fields->itemText(0), QStringLiteral("ADDRESS"));
        QCOMPARE(frmDymoLabel->Fields->itemText(1), QStringLiteral("TEXT"));
        // A relative path climbing into files, a bare "..", and an absolute path. Each must be
        // rejected, leaving the Shipping layout and its two fields in place.
        for (const QString &name : {QStringLiteral("../") + QFileInfo(files.path()).fileName() + QStringLiteral("/Outside"),
                                    QStringLiteral(".."), files.filePath(QStringLiteral("Outside"))}) {
            frmDymoLabel->Memo1->setPlainText(name);
            QTest::mouseClick(frmDymoLabel->TemplateButton, Qt::LeftButton);
            QVERIFY2(frmDymoLabel->ErrorText->text().contains(QStringLiteral("is not a layout name")), qPrintable(name));
            QCOMPARE(frmDymoLabel->Fields->count(), 2);  // still Shipping
        }
        // The message names the layout as "Missing", without the .label suffix typed.
        frmDymoLabel->Memo1->setPlainText(QStringLiteral("Missing.label"));
        QTest::mouseClick(frmDymoLabel->OpenFileButton, Qt::LeftButton);
        QVERIFY(frmDymoLabel->ErrorText->text().startsWith(QStringLiteral("There is no layout \"Missing\"")));
        QTest::mouseClick(frmDymoLabel->CloseButton, Qt::LeftButton);
        QVERIFY(!frmDymoLabel->isVisible());
        // Closing the window also releases its printer.
        QCOMPARE(frmDymoLabel->printer(), nullptr);
    }

    // ---- mailing labels -----------------------------------------------------------------------

    void selection_data()
    {
        QTest::addColumn<MailingOptions>("options");
        QTest::addColumn<QStringList>("codes");
        MailingOptions none;
        // No options: all five customers, in code order.
        QTest::newRow("no options: everyone") << none << QStringList{"MLA", "MLB", "MLC", "MLD", "MLE"};
        MailingOptions o = none;
        o.stateCode = "O";
        o.organic = "2025";
        // MLA qualifies by its own 2025 date. MLB qualifies through SRC01's 2025-11-30 despite its
        // own 2024 date. MLC has only 2026 and 2024, and MLD's state is W.
        QTest::newRow("state O, organic 2025: own date and a source's") << o << QStringList{"MLA", "MLB"};
        o = none;
        o.organic = "2025-06";
        // Only the year counts, so MLD's 2025-12-31 falls inside the range as the last day of
        // 2025.
        QTest::newRow("2025-06 counts as 2025") << o << QStringList{"MLA", "MLB", "MLD"};
        o = none;
        o.route = "R1";
        QTest::newRow("route: two stops, listed once") << o << QStringList{"MLA"};
        o = none;
        o.hasId = true;
        // MLB's blank ID and the null IDs of MLC and MLE are all excluded.
        QTest::newRow("has ID: not blank, not null") << o << QStringList{"MLA", "MLD"};
        o = none;
        o.custCat = "1";
        o.radiological = "2025";
        // MLB has category 1 but no customer has any radiological date, so nobody is listed.
        QTest::newRow("category and a year nobody is due") << o << QStringList();
        o = none;
        o.route = "R2";
        o.organic = "2025";
        // MLE is the only stop on R2 and has no dates, so the two options together match no one.
        QTest::newRow("route and year together") << o << QStringList();
    }
    void selection()
    {
        QFETCH(MailingOptions, options);
        QFETCH(QStringList, codes);
        seed();
        QCOMPARE(selected(options), codes);
    }

    // Empty CustSrc and Route1 hide nobody whose options do not need them.
    void emptySourcesAndRoutes()
    {
        seed();
        db().exec(QStringLiteral("DELETE FROM Route1"));
        db().exec(QStringLiteral("DELETE FROM CustSrc"));
        // With no routes or sources, options that need neither still list all five.
        QCOMPARE(selected({}).size(), 5);
        MailingOptions o;
        o.organic = "2025";
        // Without sources, MLB loses its 2025 match; only own dates remain.
        QCOMPARE(selected(o), (QStringList{"MLA", "MLD"}));
    }

    void buildDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("from");
        // The range runs from 1 January to 31 December of the four-digit year found after
        // trimming. A month part is ignored.
        QTest::newRow("year") << "2025" << QDate(2025, 1, 1);
        QTest::newRow("year and month") << "2025-06" << QDate(2025, 1, 1);
        QTest::newRow("blanks around") << " 1999 " << QDate(1999, 1, 1);
        QTest::newRow("letters") << "abcd" << QDate();
        // Two digits or a leading letter give no range at all.
        QTest::newRow("two digits") << "25" << QDate();
        QTest::newRow("digits after a letter") << "y2025" << QDate();
    }
    void buildDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, from);
        const auto range = TMailingLabels::BuildDates(text);
        // An invalid expected date in a row means no range is expected.
        QCOMPARE(range.has_value(), from.isValid());
        if (range) {
            QCOMPARE(range->first, from);
            QCOMPARE(range->second, QDate(from.year(), 12, 31));
        }
    }

    // The sheet: one label per customer in order, the chosen address or the
    // first, a blank label without any, the sources when asked; the customer
    // data module's address rows stay where they stood.
    void sheetReadBack()
    {
        seed();
        TdmCust &cust = app->custModule;
        // Puts the data module's Query_Address on MLA's rows and moves to the last. The name noted
        // there shows that the sheet leaves this position alone.
        cust.Sync_Address(QStringLiteral("MLA"));
        cust.Query_Address->last();
        const QString standing = cust.Query_Address->fieldByName(QStringLiteral("Name")).asString();
        MailingOptions o;
        o.stateCode = "O";
        TMailingLabels(cust).BuildLabelList(o);
        TqrMailLabel sheet(db(), *cust.Query_MailingLabels);
        // Type 2 is MLA's billing address. MLB and MLC have no type 2, so each gets its first
        // address: type 1 and type 3.
        sheet.SelAddress = 2;
        // Adds a line of source names joined by ", ". MLA has no sources, so it gets no such line.
        sheet.PrnSource = true;
        const QList<QStringList> pages = reporttext::render(sheet, files, QStringLiteral("sheet-") + testsupport::engineName());
        QCOMPARE(pages.size(), 1);
        // State O selects MLA, MLB and MLC. The city line is "City, ST Zip" with single spaces.
        QCOMPARE(pages[0], (QStringList{"Alder Billing", "PO Box 2", "Albany, OR 97301",
                                        "Birch Well", "2 Birch Ln", "Bend, OR 97301", "Birch Well 1, Birch Well 2",
                                        "Cedar Admin", "3 Admin Way", "Corvallis, OR 97301", "Cedar Intake"}));
        QCOMPARE(cust.Query_Address->fieldByName(QStringLiteral("Name")).asString(), standing);
        QCOMPARE(cust.Query_Address->param(QStringLiteral("Customer_code")).toString(), QStringLiteral("MLA"));
        // A customer without any address: a blank label, not the one before.
        o = {};
        TMailingLabels(cust).BuildLabelList(o);
        TqrMailLabel all(db(), *cust.Query_MailingLabels);
        const QList<QStringList> allPages = reporttext::render(all, files, QStringLiteral("all-") + testsupport::engineName());
        QCOMPARE(allPages.value(0).count(QStringLiteral("Dogwood Spring")), 1);
        // MLA, MLB, MLC and MLD give three lines each, 12 in all. Dogwood Spring appears once.
        QCOMPARE(allPages.value(0).size(), 12);  // four customers of three lines, MLE blank
    }

    // 25 customers: three Letter pages through the window's PDF; a year that is no year is refused.
    void mailingWindow()
    {
        emptyCustomers();
        for (int i = 1; i <= 25; ++i) {
            // Codes M001 to M025, zero-padded to three digits, so code order matches number order.
            const QString code = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
            customer(code, {{"Statecode", "O"}});
            address(code, "1", "Customer " + code, QStringLiteral("%1 Main St").arg(i), "Salem");
        }
        // The main window's MailingLabels, after the program's start-up on this database, shows the
        // window modally; the clerk types and clicks there.
        QSettings(AppIniName, QSettings::IniFormat).setValue("System/Data", app->testDb().dataSetting());
        QSignalSpy started(&app->mainWindow, &TfrmMain::startupFinished);
        app->mainWindow.show();
        // Waits up to 120 s for start-up before the menu action is checked.
        QVERIFY(started.wait(120000));
        QVERIFY(app->mainWindow.databaseReady());
        QVERIFY(app->mainWindow.action(QStringLiteral("MailingLabels1"))->isEnabled());
        int previewPages = 0;
        QSizeF previewPage;
        QString title, pdfPages, lastPageFirst, abcd, nowhere;
        int lastPageLines = 0;
        const QString pdf = files.filePath(QStringLiteral("labels-%1.pdf").arg(testsupport::engineName()));
        // The first modal handler receives the mailing window. The preview opened by BitBtn1 goes
        // to the next handler queued below.
        user->onModal([&](QDialog &d) {
            auto &w = static_cast<TFormMailingL &>(d);
            title = w.windowTitle();
            QTest::keyClicks(w.edStateCode, "O");
            QTest::mouseClick(w.rbBilling, Qt::LeftButton);
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);  // the preview: the next handler
            // Supplies the path the PDF button's file dialog will return.
            user->answerFile(pdf);
            QTest::mouseClick(w.btnPdf, Qt::LeftButton);
            pdfPages = testsupport::pdfPagesAndSize(pdf);
            // Page 3 of the PDF. With 25 labels, pages 1 and 2 take ten each, so page 3 starts at
            // M021 and holds five labels of three lines, 15 in all.
            const QStringList last = reporttext::squeezed(testsupport::pdfText(pdf, 3));
            lastPageFirst = last.value(0);
            lastPageLines = int(last.size());
            // A non-year in edOrganic is refused. It is then cleared, and the messages too, so the
            // next check sees only its own message.
            QTest::keyClicks(w.edOrganic, "abcd");
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            abcd = testsupport::messages(*user).join('\n');
            w.edOrganic->clear();
            user->clear();
            // No customer stops on route Nowhere, so nothing is found.
            QTest::keyClicks(w.edRoute, "Nowhere");
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            nowhere = testsupport::messages(*user).join('\n');
            // Rejecting closes the mailing window and lets trigger() return.
            return int(QDialog::Rejected);
        });
        // The preview's Print: on the CUPS server, the default queue, on Letter paper.
        const bool cups = testsupport::haveCups();
        // The newest job id is read only when a CUPS server is there to print to.
        const int before = cups ? testsupport::lastJob(testsupport::PdfQueue) : 0;
        user->onModal([&](QDialog &d) {
            auto &p = static_cast<report::PreviewDialog &>(d);
            previewPages = p.pageCount();
            previewPage = p.document().pageSizeMm();
            // Print is clicked only when CUPS is available; otherwise the preview is just
            // measured.
            if (cups) QTest::mouseClick(p.findChild<QPushButton *>(QStringLiteral("btnPrint")), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        app->mainWindow.action(QStringLiteral("MailingLabels1"))->trigger();
        QCOMPARE(title, QStringLiteral("Print Mailing Labels"));
        QCOMPARE(previewPages, 3);
        // Letter is 215.9 x 279.4 mm, so times ten and rounded it gives 2159 and 2794.
        QCOMPARE(qRound(previewPage.width() * 10), 2159);
        QCOMPARE(qRound(previewPage.height() * 10), 2794);
        // 612 x 792 pt is 8.5 x 11 in at 72 pt per inch, on three pages.
        QCOMPARE(pdfPages, QStringLiteral("3 612 x 792"));
        QCOMPARE(lastPageFirst, QStringLiteral("Customer M021"));
        QCOMPARE(lastPageLines, 15);
        QCOMPARE(abcd, QStringLiteral("Next_organic_due_orlast: enter a year of four digits (such as 2025)."));
        QCOMPARE(nowhere, QStringLiteral("Sorry no records found with your options."));
        if (cups) {
            // Every job titled "Mailing Labels" since before must ask for Letter media.
            const QList<testsupport::Job> jobs = testsupport::jobsAfter(testsupport::PdfQueue, before, {"Mailing Labels"});
            QVERIFY(!jobs.isEmpty());
            for (const testsupport::Job &j : jobs)
                QCOMPARE(testsupport::jobAttributes(testsupport::PdfQueue, j.id).media, QStringLiteral("Letter"));
        }
        app->mainWindow.hide();
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
