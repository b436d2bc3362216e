// The state laboratory form filled from a mapping file with the current lab
// (on a form the test writes with libqpdf, read back with qpdf --json and
// pdftotext), its failures and reports, printing the finished PDF through
// print control on the CUPS test server, and the PDF-definition windows.
#include "core/dmXAppl.h"
#include "core/dmxLookup.h"
#include "platform/data/DbGrid.h"
#include "platform/report/Output.h"
#include "reporting/templates/qrDrinkingWPDF.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "reporting/reports/BuildPDF.h"
#include "reporting/reports/BuildPdfDef.h"
#include "reporting/reports/PdfDefinitions.h"
#include "reporting/reports/StateLabForm.h"
#include "samples/labs/Lab1.h"
#include "tests/support/Checks.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/StateFormMaker.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using testsupport::StateFormFields;

namespace {
// Lab is the lab the world shows and the one that LABS and LABSH2O mapping lines read. OtherLab is
// read only by the FILLDTDS row, which expects its collection date in DistDate.
const QString Lab = QStringLiteral("26348-010");
const QString OtherLab = QStringLiteral("26348-011");
// Maps a short field name to the form's full field name through StateFormFields::name. Mapping
// lines, expected rows and read-backs all pass through it, so the tests name fields by their short
// part only.
QString n(const QString &partial) { return StateFormFields::name(partial); }
}  // namespace

// One NewLabWorld is built in initTestCase and shared by every slot, in the order the slots are
// declared. init restores the form, the Preview hook and the print capture before each slot. Fill
// reads pdflayout.txt and pdf/LabForm2010c.pdf from ProgramFolder, which points at the temporary
// folder, and writes output.pdf there.
class TestStateForm : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::NewLabWorld> world;
    // Borrowed from world through world->user.get() and not owned here. It stays usable until
    // cleanupTestCase resets world.
    ui::ScriptedSeam *user = nullptr;
    QTemporaryDir folder;  // the program's folder: pdflayout.txt, pdf/LabForm2010c.pdf, output.pdf
    // Blank forms written once by writeStateForm in initTestCase. useForm copies one of them into
    // place as the form that Fill reads.
    QString formFile, xfaForm;
    // What the fill sent to print: the file, whether it was there and owner-only then.
    QStringList printedFiles;
    // Starts true and is only ever ANDed. One print of a file that is missing, or that grants any
    // group or other permission, leaves it false for the rest of the slot, until init resets it.
    bool printedPrivate = true;
    // Counts calls to the PrintPdf hook. The failure and preview cases expect it to stay at 0.
    int printCalls = 0;

    // The state-form logic owned by the app's build-PDF window. initTestCase and init replace its
    // ProgramFolder, Preview and PrintPdf hooks, so a fill never reaches a real folder, dialog or
    // printer unless printOnCups puts one back.
    TStateLabForm &rules() { return world->app().buildPdf->rules(); }
    QString output() const { return folder.filePath("output.pdf"); }
    // Only what the scripted user was shown since its last clear, which is why fill and several
    // slots clear it first.
    QStringList messages() const { return testsupport::messages(*user); }

    // Joins the lines with CRLF and ends with one more. For example, {"X","TEXT,A,FILL,PLUS"}
    // becomes "X\r\nTEXT,A,FILL,PLUS\r\n". Truncate makes a shorter layout fully replace a longer
    // earlier one.
    void writeLayout(const QStringList &lines)
    {
        QFile f(folder.filePath("pdflayout.txt"));
        // A failed open records a test failure and leaves the helper before anything is written.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join("\r\n").toUtf8() + "\r\n");
    }
    // The old copy is removed first because QFile::copy does not overwrite an existing file. An
    // empty source leaves no form at all, which the "no form" failure row uses.
    void useForm(const QString &source)
    {
        QFile::remove(folder.filePath("pdf/LabForm2010c.pdf"));
        if (!source.isEmpty()) QVERIFY(QFile::copy(source, folder.filePath("pdf/LabForm2010c.pdf")));
    }
    // One fill of the lab with these mapping lines; output.pdf removed first.
    TStateLabForm::Outcome fill(const QStringList &lines)
    {
        // Removing output.pdf first means any later check of its existence or content reflects
        // this fill alone.
        QFile::remove(output());
        writeLayout(lines);
        // Cleared so that messages() afterwards holds only what this fill showed.
        user->clear();
        return rules().Fill();
    }
    testsupport::FilledField field(const QString &partial)
    {
        // Reads output.pdf again on each call. A name the form lacks yields a default FilledField,
        // whose value compares as empty.
        return testsupport::readForm(output()).fields.value(n(partial));
    }
    bool ticked(const testsupport::FilledForm &form, const QString &partial)
    {
        // Only the exact value "/1" counts as ticked. Both "/Off" and a missing field give false.
        return form.fields.value(n(partial)).value == QLatin1String("/1");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // The pdf subfolder must exist before useForm copies a form into it.
        QVERIFY(QDir(folder.path()).mkpath("pdf"));
        formFile = folder.filePath("blank.pdf");
        xfaForm = folder.filePath("blank-xfa.pdf");
        QString error;
        // The false call writes the plain blank form. The true call writes the variant that
        // xfaDropped expects to carry /XFA.
        QVERIFY2(testsupport::writeStateForm(formFile, false, &error), qPrintable(error));
        QVERIFY2(testsupport::writeStateForm(xfaForm, true, &error), qPrintable(error));

        world = std::make_unique<labfixture::NewLabWorld>();
        user = world->user.get();
        // WSName of customer SPRING1 is what CUSTOMER mapping lines read.
        world->insert("Customer", {{"Customer_code", "SPRING1"}, {"WSName", "Spring Creek Water"}});
        // Time_Collected "1430" is the value everyCommand expects after the collection date and
        // expects to tick the PM box.
        world->insert("Labs", {{"LabNo", Lab}, {"Customer_code", "SPRING1"}, {"TestType", "M"},
                               {"Date_collected", QDate(2026, 12, 14)}, {"Time_Collected", "1430"},
                               {"Sample_Type", "D"}, {"Location", "Kitchen tap"}});
        // A second lab of the same customer, holding only a collection date, for FILLDTDS.
        world->insert("Labs", {{"LabNo", OtherLab}, {"Customer_code", "SPRING1"}, {"TestType", "M"},
                               {"Date_collected", QDate(2026, 12, 1)}});
        // The Other column holds the text that everyCommand expects in SampleInvalidOther.
        world->insert("LabsH2o", {{"LabNo", Lab}, {"Customer_code", "SPRING1"}, {"Method", "Colilert"},
                                  {"Type_of_sample", "Routine"}, {"Other", "Leak at the tap"}});
        world->insert("H2oMethod", {{"Method", "Colilert"}, {"Colilert", true}, {"\"Colilert-18\"", true},
                                    {"SM9223", true}, {"SM9222B", false}});
        // The SYSTEM,StateFormLab mapping line reads this setting, and everyCommand expects its
        // value in SampleLocation.
        world->appl->ApplVarWithDefault("StateFormLab", "Velmora Water Lab");
        // Makes Lab the current lab, whose rows the LABS and LABSH2O lines read.
        world->showLab(Lab);

        // Before any hook is set, the plain blank form is put in place as the form fills use.
        useForm(formFile);
        // The lambda captures this. cleanupTestCase resets world before the test object and its
        // temporary folder go, so the hook never outlives the folder.
        rules().ProgramFolder = [this] { return folder.path(); };
        rules().Preview = [] { return false; };
        rules().PrintPdf = [this](const QString &file) {
            ++printCalls;
            printedFiles << file;
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                              | QFile::WriteOther | QFile::ExeOther;
            // Checked inside the hook, while the file still exists: printedCopyIsPrivate expects
            // the same file to be gone once the fill returns.
            printedPrivate = printedPrivate && QFileInfo::exists(file) && !(QFile::permissions(file) & others);
            return TPrintControl::PdfPrint{1, 0};
        };
    }
    // The world and its windows go before the QTemporaryDir member removes the folder they point
    // at.
    void cleanupTestCase() { world.reset(); }
    // Later slots change the form (failures, xfaDropped) and the Preview hook (preview). Restoring
    // both here keeps each slot independent of the ones before it.
    void init()
    {
        printedFiles.clear();
        printedPrivate = true;
        printCalls = 0;
        useForm(formFile);
        rules().Preview = [] { return false; };
    }

    // One fill with every command; the values as qpdf reads them back.
    void everyCommand_data()
    {
        // Each row names a short field and the value qpdf reads back for it after the single fill
        // below.
        QTest::addColumn<QString>("partial");
        QTest::addColumn<QString>("value");
        // These fields are targeted by no mapping line below, and each is expected to read back as
        // a single underscore.
        const QStringList blanked{"SampleInitialPositive", "SampleOriginalPostiveID", "MethodOther",
                                  "LabUseReviewedByDate", "LabUseReviewedBy", "SourceOriginalPositiveID",
                                  "SourceInitialPositive", "VelmoraFooter", "SampleAddress"};
        for (const QString &f : blanked) QTest::newRow(qPrintable("blanked " + f)) << f << "_";
        // "TEXT,A,FILL,PLUS" and the lower-case "TEXT,B,fill,plus" both add to the pending text,
        // and the FILL into Comment takes it. pendingEmptiedAtEachFill shows that one PLUS leaves
        // "  A", so A, B and C end as "A  B  C".
        QTest::newRow("PLUS PLUS FILL") << "Comment" << "A  B  C";
        // The literal text 0 filled into Zero is expected to read back as "_".
        QTest::newRow("FILL 0 keeps _") << "Zero" << "_";
        // The lab's Comments column, read through LABS, fills Empty, and the expected value is
        // "__".
        QTest::newRow("FILL empty") << "Empty" << "__";
        // The mapping line has empty words between its commas. They are skipped, so the command
        // and the target still reach Fill.
        QTest::newRow("run of commas") << "PWSname" << "Spring Creek Water";
        // PLUS leaves the collection date pending. FILLDT of the time then writes the date and the
        // time joined by a run of eight spaces.
        QTest::newRow("FILLDT date then time") << "Collected" << "12/14/2026        1430";
        QTest::newRow("SYSTEM setting") << "SampleLocation" << "Velmora Water Lab";
        // FILLDS picks one of its two targets. With the distribution CBFOUR line matched, the text
        // goes to DistAddress, and row "nothing for FILLDS' second target" expects SourceAddress
        // empty.
        QTest::newRow("FILLDS after the distribution match") << "DistAddress" << "12 Mill Rd";
        // FILLDTDS is given OtherLab's number, and DistDate gets that lab's collection date, not
        // the shown lab's.
        QTest::newRow("FILLDTDS of the other lab") << "DistDate" << "12/01/2026";
        QTest::newRow("two widgets") << "LabNo" << Lab;
        QTest::newRow("other invalidation") << "SampleInvalidOther" << "Leak at the tap";
        // Every box in this list is expected to read "/1" after the fill.
        for (const char *box : {"CBCollectedPM", "CBPresent", "CBYes", "CBNA", "CBDistRoutine", "CBMethodColiert",
                                   "CBMethodColiert18", "CBMethod9223", "cbSampleInvOther"})
            QTest::newRow(qPrintable(QStringLiteral("ticked ") + box)) << QString(box) << "/1";
        // Every box in this list is expected to read "/Off".
        for (const char *box : {"CBCollectedAM", "CBNotPresent", "CBNo", "CBNotNA", "CBSrcRaw", "CBMethod9222B",
                                   "CBMethod19"})
            QTest::newRow(qPrintable(QStringLiteral("not ticked ") + box)) << QString(box) << "/Off";
        QTest::newRow("nothing for FILLDS' second target") << "SourceAddress" << "";
    }
    // The fill runs once, when filled is still empty, and all rows compare against that one
    // read-back. If a check before filled is assigned fails, filled stays empty and the next row
    // tries the fill again.
    void everyCommand()
    {
        QFETCH(QString, partial);
        QFETCH(QString, value);
        static testsupport::FilledForm filled;
        if (filled.fields.isEmpty()) {
            // The first line starts with "--" and is skipped whole even though it holds a valid
            // command. The one-word "X" is also passed over here, while the "two words" failure
            // row shows that a two-word line ends the fill.
            const auto out = fill({
                "-- the state form, skipped whole: TEXT,X,FILL,F[0].P1[0].Comment[0]",
                "X",
                "TEXT,A,FILL,PLUS",
                "TEXT,B,fill,plus",
                "TEXT,C,FILL," + n("Comment"),
                "TEXT,0,FILL," + n("Zero"),
                "LABS,Comments,FILL," + n("Empty"),
                "CUSTOMER,WSName,,,FILL,,," + n("PWSname"),
                "LABS,Date_collected,FILLDT,PLUS",
                "LABS,Time_Collected,FILLDT," + n("Collected"),
                "LABS,Time_Collected,AMPM," + n("CBCollectedAM") + "," + n("CBCollectedPM"),
                "TEXT,PRESENT,CBSINGLE," + n("CBPresent"),
                "TEXT,PRESENT,CBSINGLE," + n("CBNotPresent") + ",not",
                "TEXT,True,NOYES," + n("CBNo") + "," + n("CBYes"),
                "TEXT,n/a,NOYESCL2," + n("CBNA") + "," + n("CBNotNA"),
                "SYSTEM,StateFormLab,FILL," + n("SampleLocation"),
                "LABSH2O,Type_of_sample,CBFOUR,ROUTINE,REPEAT,SPECIAL,OTHER," + n("CBDistRoutine") + "," + n("CBDistRepeat")
                    + "," + n("CBDistSpecial") + "," + n("CBDistOther"),
                "LABSH2O,Type_of_sample,CBFOUR,RAW,REPEAT-S,SPECIAL-S,OTHER-S," + n("CBSrcRaw") + "," + n("CBSrcRepeat")
                    + "," + n("CBSrcSpecial") + "," + n("CBSrcOther"),
                "TEXT,12 Mill Rd,FILLDS," + n("DistAddress") + "," + n("SourceAddress"),
                "TEXT," + OtherLab + ",FILLDTDS," + n("DistDate") + "," + n("SourceDate"),
                "LABS,LabNo,FILL," + n("LabNo"),
            });
            QVERIFY2(out.ok, qPrintable(out.error));
            // Empty lists mean every target exists on the form and every value could be drawn.
            QVERIFY(out.missing.isEmpty() && out.notShown.isEmpty());
            QCOMPARE(messages(), QStringList());
            filled = testsupport::readForm(output());
            QVERIFY2(filled.error.isEmpty(), qPrintable(filled.error));
            // No NeedAppearances, because every value got its appearance. reported expects the
            // flag only when some value was not shown.
            QVERIFY(!filled.needAppearances);
            // What a reader sees on the page.
            const QString text = testsupport::pdfText(output());
            // A regular expression, because the page text may space the pending pieces differently
            // from the field value.
            QVERIFY2(text.contains(QRegularExpression("A +B +C")), qPrintable(text));
            for (const char *shown : {"Spring Creek Water", "12/14/2026", "Leak at the tap", "12 Mill Rd"})
                QVERIFY2(text.contains(QLatin1String(shown)), shown);
            // ListBox1 holds one "full name=value" entry per filled field.
            QVERIFY(rules().ListBox1.contains(n("Comment") + "=A  B  C"));
        }
        QCOMPARE(filled.fields.value(n(partial)).value, value);
    }

    // CBSINGLE: "ABSENT" and "False" leave the box; anything else ticks it; NOT reverses.
    void cbSingle_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("isNot");
        QTest::addColumn<bool>("tick");
        QTest::newRow("PRESENT") << "TEXT,PRESENT" << false << true;
        QTest::newRow("ABSENT") << "TEXT,ABSENT" << false << false;
        QTest::newRow("False") << "TEXT,False" << false << false;
        // The comparison is case-sensitive: lower-case "absent" is not ABSENT, so the box is
        // ticked.
        QTest::newRow("absent in lower case ticks") << "TEXT,absent" << false << true;
        // An empty value is neither ABSENT nor False, so the box is ticked.
        QTest::newRow("empty") << "LABS,Comments" << false << true;
        QTest::newRow("PRESENT NOT") << "TEXT,PRESENT" << true << false;
        QTest::newRow("ABSENT NOT") << "TEXT,ABSENT" << true << true;
        QTest::newRow("empty NOT") << "LABS,Comments" << true << false;
    }
    void cbSingle()
    {
        QFETCH(QString, source);
        QFETCH(bool, isNot);
        QFETCH(bool, tick);
        // NOT is written here in upper case, while everyCommand uses lower-case "not"; both
        // reverse the box according to these expectations.
        QVERIFY(fill({source + ",CBSINGLE," + n("CBPresent") + (isNot ? ",NOT" : "")}).ok);
        QCOMPARE(field("CBPresent").value, tick ? "/1" : "/Off");
    }

    // AMPM: a time without ":" gets one before its last two digits.
    void amPm_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("pm");
        QTest::newRow("1430") << "TEXT,1430" << "/Off" << "/1";
        // "930" becomes "9:30", a morning time: AM is ticked. "1430" becomes "14:30": PM.
        QTest::newRow("930") << "TEXT,930" << "/1" << "/Off";
        QTest::newRow("12:00") << "TEXT,12:00" << "/Off" << "/1";
        // An empty time ticks neither box and does not fail the fill.
        QTest::newRow("empty") << "LABS,Comments" << "/Off" << "/Off";
    }
    void amPm()
    {
        QFETCH(QString, source);
        QFETCH(QString, am);
        QFETCH(QString, pm);
        QVERIFY(fill({source + ",AMPM," + n("CBCollectedAM") + "," + n("CBCollectedPM")}).ok);
        const auto back = testsupport::readForm(output());
        QCOMPARE(back.fields.value(n("CBCollectedAM")).value, am);
        QCOMPARE(back.fields.value(n("CBCollectedPM")).value, pm);
    }

    // CBFOUR: the first line that matches fixes the mark; no match ends as S.
    void cbFour_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("dist");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("box");
        QTest::newRow("distribution") << "Repeat" << "12 Mill Rd" << "" << "CBDistRepeat";
        QTest::newRow("source only") << "Raw" << "" << "12 Mill Rd" << "CBSrcRaw";
        QTest::newRow("neither") << "Unknown" << "" << "12 Mill Rd" << "";
    }
    void cbFour()
    {
        QFETCH(QString, kind);
        QFETCH(QString, dist);
        QFETCH(QString, source);
        QFETCH(QString, box);
        const auto out = fill({
            "TEXT," + kind + ",CBFOUR,ROUTINE,REPEAT,SPECIAL,OTHER," + n("CBDistRoutine") + "," + n("CBDistRepeat") + ","
                + n("CBDistSpecial") + "," + n("CBDistOther"),
            "TEXT," + kind + ",CBFOUR,RAW,REPEAT-S,SPECIAL-S,OTHER-S," + n("CBSrcRaw") + "," + n("CBSrcRepeat") + ","
                + n("CBSrcSpecial") + "," + n("CBSrcOther"),
            "TEXT,12 Mill Rd,FILLDS," + n("DistAddress") + "," + n("SourceAddress"),
        });
        QVERIFY(out.ok);
        const auto back = testsupport::readForm(output());
        QCOMPARE(back.fields.value(n("DistAddress")).value, dist);
        QCOMPARE(back.fields.value(n("SourceAddress")).value, source);
        // Every distribution and source box is counted, to prove exactly one tick, or none when
        // nothing matched.
        int ticks = 0;
        for (const QString &b : StateFormFields::checkBoxes())
            if (b.startsWith("CBDist") || b.startsWith("CBSrc")) ticks += ticked(back, b);
        QCOMPARE(ticks, box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) QVERIFY(ticked(back, box));
    }

    // A failure is shown and ends the fill: nothing saved, nothing printed.
    void failures_data()
    {
        // An empty list leaves pdflayout.txt absent. "blank" keeps the form that init put in
        // place.
        QTest::addColumn<QStringList>("lines");  // null: no mapping file
        QTest::addColumn<QString>("form");       // "": no form; "text": a text file named .pdf
        QTest::addColumn<QString>("says");
        QTest::newRow("no mapping file") << QStringList() << "blank" << "pdflayout.txt";
        QTest::newRow("no form") << QStringList{"TEXT,A,FILL," + n("Comment")} << "" << "LabForm2010c.pdf";
        QTest::newRow("text named .pdf") << QStringList{"TEXT,A,FILL," + n("Comment")} << "text" << "not a PDF form";
        // NOYES takes a source type, a value, the command and two targets. This line has only four
        // words.
        QTest::newRow("too few words") << QStringList{"TEXT,True,NOYES," + n("CBNo")} << "blank" << "NOYES needs 5";
        QTest::newRow("two words") << QStringList{"TEXT,A"} << "blank" << "at least 3";
        QTest::newRow("unknown column") << QStringList{"LABS,NoSuchColumn,FILL," + n("Comment")} << "blank"
                                        << "no column \"NoSuchColumn\"";
        QTest::newRow("unreadable time") << QStringList{"TEXT,25:99,AMPM," + n("CBCollectedAM") + "," + n("CBCollectedPM")}
                                         << "blank" << "\"25:99\" is not a valid time";
        // Both the owner's e-mail password column and the SmtpPassword setting are refused with a
        // message about the e-mail password, instead of being written into the form.
        QTest::newRow("owner password") << QStringList{"OWNER,OwnerEmailPassword,FILL," + n("Comment")} << "blank"
                                        << "e-mail password";
        QTest::newRow("password setting") << QStringList{"SYSTEM,SmtpPassword,FILL," + n("Comment")} << "blank"
                                          << "e-mail password";
    }
    void failures()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, form);
        QFETCH(QString, says);
        // The form is replaced before the fill; init puts the blank form back for the next row.
        if (form.isEmpty()) {
            useForm({});
        } else if (form == "text") {
            useForm({});
            QFile f(folder.filePath("pdf/LabForm2010c.pdf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a form\n");
        }
        QFile::remove(output());
        // The mapping file is removed, then written only when the row has lines, so "no mapping
        // file" really runs without one.
        QFile::remove(folder.filePath("pdflayout.txt"));
        if (!lines.isEmpty()) writeLayout(lines);
        user->clear();
        const auto out = rules().Fill();
        QVERIFY(!out.ok);
        // Exactly one message: the failure is shown once and the fill stops there.
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(says), qPrintable(messages().first()));
        // Ending the fill leaves no output.pdf and makes no print call.
        QVERIFY(!QFileInfo::exists(output()));
        QCOMPARE(printCalls, 0);
    }

    // A target the form lacks and values it cannot show are reported once;
    // the rest is filled, saved and printed; NeedAppearances only for the latter.
    void reported_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("notShown");
        // NotOnForm is targeted twice yet expected once in missing: each lacking target is
        // reported a single time.
        QTest::newRow("missing target") << QStringList{"TEXT,A,FILL," + n("NotOnForm"), "TEXT,B,FILL," + n("NotOnForm"),
                                                       "TEXT,C,FILL," + n("Comment")}
                                        << QStringList{n("NotOnForm")} << QStringList();
        // These letters lie outside WinAnsi, so the value cannot be drawn in City, but the fill
        // still succeeds.
        QTest::newRow("outside WinAnsi") << QStringList{QStringLiteral(u"TEXT,\u0141\u00f3d\u017a,FILL,") + n("City"),
                                                        "TEXT,C,FILL," + n("Comment")}
                                         << QStringList() << QStringList{n("City")};
        // The customer's WSName does not fit the Narrow field, so it is reported as not shown.
        QTest::newRow("too wide") << QStringList{"CUSTOMER,WSName,FILL," + n("Narrow"), "TEXT,C,FILL," + n("Comment")}
                                  << QStringList() << QStringList{n("Narrow")};
    }
    void reported()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, notShown);
        const auto out = fill(lines);
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(out.missing, missing);
        QCOMPARE(out.notShown, notShown);
        // All missing and not-shown names come together in one message.
        QCOMPARE(messages().size(), 1);
        for (const QString &f : missing + notShown) QVERIFY(messages().first().contains(f));
        QCOMPARE(printCalls, 1);
        const auto back = testsupport::readForm(output());
        QCOMPARE(back.fields.value(n("Comment")).value, QStringLiteral("C"));
        // NeedAppearances is set only when some value was left without an appearance, so a viewer
        // can draw it.
        QCOMPARE(back.needAppearances, !notShown.isEmpty());
        if (!notShown.isEmpty()) {
            // The second word of the first line is either the literal text or the WSName column.
            // For WSName the stored value is the customer's name, as inserted in initTestCase, so
            // a value that cannot be shown is still stored in its field.
            const QString kept = lines.first().section(',', 1, 1);
            QCOMPARE(back.fields.value(notShown.first()).value,
                     kept == "WSName" ? QStringLiteral("Spring Creek Water") : kept);
        }
    }

    // PLUS text left by one fill does not reach the next.
    void pendingEmptiedAtEachFill()
    {
        QVERIFY(fill({"TEXT,A,FILL,PLUS"}).ok);
        // One PLUS leaves two spaces and the value pending, for example "  A".
        QCOMPARE(rules().Pending, QStringLiteral("  A"));
        QVERIFY(fill({"TEXT,B,FILL," + n("Comment")}).ok);
        // The second fill gets only "B": pending text is emptied at the start of each fill.
        QCOMPARE(field("Comment").value, QStringLiteral("B"));
    }

    // The filled copy of an XFA form has no /XFA.
    void xfaDropped()
    {
        useForm(xfaForm);
        // Confirms the source form carries /XFA, so the check after the fill means something.
        QVERIFY(testsupport::readForm(folder.filePath("pdf/LabForm2010c.pdf")).hasXfa);
        QVERIFY(fill({"TEXT,C,FILL," + n("Comment")}).ok);
        const auto back = testsupport::readForm(output());
        // Dropping /XFA makes readers use the filled AcroForm fields instead of the XFA
        // description.
        QVERIFY(!back.hasXfa);
        QCOMPARE(back.fields.value(n("Comment")).value, QStringLiteral("C"));
    }

    // Preview: saved where the operator says, nothing printed; cancel saves nothing.
    void preview()
    {
        rules().Preview = [] { return true; };
        const QString chosen = folder.filePath("chosen");
        // The operator's answer has no extension; the expected saved name adds ".pdf".
        user->answerFile(chosen);
        auto out = fill({"TEXT,C,FILL," + n("Comment")});
        QVERIFY(out.ok);
        QCOMPARE(out.saved, chosen + ".pdf");
        QCOMPARE(testsupport::readForm(chosen + ".pdf").fields.value(n("Comment")).value, QStringLiteral("C"));
        // In preview no output.pdf is written in the program folder, and nothing is printed.
        QVERIFY(!QFileInfo::exists(output()));
        QCOMPARE(printCalls, 0);

        // An empty answer stands for a cancelled save dialog: the fill fails and saves nothing.
        user->answerFile(QString());
        out = fill({"TEXT,C,FILL," + n("Comment")});
        QVERIFY(!out.ok && out.saved.isEmpty());
        QVERIFY(!QFileInfo::exists(output()));
        QCOMPARE(printCalls, 0);
    }

    // Without preview the printed copy is a private temporary file, gone after
    // the print; no batch file is written.
    void printedCopyIsPrivate()
    {
        const auto out = fill({"TEXT,C,FILL," + n("Comment")});
        QVERIFY(out.ok);
        QCOMPARE(printCalls, 1);
        QVERIFY(printedPrivate);
        // The printed copy is not the output.pdf in the program folder but a separate file
        // elsewhere.
        QVERIFY(!printedFiles.first().startsWith(folder.path()));
        QVERIFY(!QFileInfo::exists(printedFiles.first()));
        // Both the program folder and the working directory are checked for .bat files.
        QVERIFY(QDir(folder.path()).entryList({"*.bat"}).isEmpty());
        QVERIFY(QDir::current().entryList({"*.bat"}).isEmpty());
        // output.pdf is still saved in the program folder; only the printed copy is temporary.
        QCOMPARE(out.saved, output());
    }

    // Through print control on the CUPS test server: the rows of ARTest and
    // "State Lab Form", else the default printer once; a refusal is shown.
    void printOnCups()
    {
        // This slot runs only where the CUPS test server is available.
        VELMORA_REQUIRE_CUPS();
        auto keep = rules().PrintPdf;
        auto restore = qScopeGuard([&] { rules().PrintPdf = keep; });
        TPrintControl &pc = world->app().printCtrl->rules();
        // Sends the file through the real print control as user ARTest under the report's name.
        rules().PrintPdf = [&](const QString &file) {
            printedFiles << file;
            return pc.PrintPdfFile(file, TStateLabForm::ReportName, QStringLiteral("ARTest"));
        };

        // No rows: once on the default printer (the PDF queue), one Letter page.
        // Other test programs print the same report meanwhile: this one's copy carries its process id.
        const QString mark = QStringLiteral("Printed copy %1").arg(QCoreApplication::applicationPid());
        // The queue's last job id before the fill, so jobsAfter returns only newer jobs.
        const int before = testsupport::lastJob(testsupport::PdfQueue);
        auto out = fill({"TEXT," + mark + ",FILL," + n("Comment")});
        QVERIFY(out.ok);
        QCOMPARE(out.print.printed, 1);
        QString pdf;
        // All new jobs of the report are scanned, and the one whose text holds this process's mark
        // is kept.
        for (const testsupport::Job &job : testsupport::jobsAfter(testsupport::PdfQueue, before, {TStateLabForm::ReportName})) {
            const QString file = testsupport::waitForPdf(job.id);
            if (!file.isEmpty() && testsupport::pdfText(file).contains(mark)) pdf = file;
        }
        QVERIFY2(!pdf.isEmpty(), "no printed copy shows the filled value");
        // 612 by 792 points is one US Letter page.
        QCOMPARE(testsupport::pdfPagesAndSize(pdf), QStringLiteral("1 612 x 792"));
        // The temporary copy handed to print control is gone after printing.
        QVERIFY(!QFileInfo::exists(printedFiles.last()));

        // Rows of the report: their printers and copies; a queue that refuses is shown, not counted.
        world->insert("printctrl", {{"PrintCtrlID", 9001}, {"PrintCtrlUserName", "ARTest"},
                                    {"PrintCtrlReportName", TStateLabForm::ReportName},
                                    {"PrintCtrlPrinterName", testsupport::TrayQueue}, {"PrintCtrlCopies", 2}});
        world->insert("printctrl", {{"PrintCtrlID", 9002}, {"PrintCtrlUserName", "ARTest"},
                                    {"PrintCtrlReportName", TStateLabForm::ReportName},
                                    {"PrintCtrlPrinterName", testsupport::ClosedQueue}, {"PrintCtrlCopies", 1}});
        const int trayBefore = testsupport::lastJob(testsupport::TrayQueue);
        out = fill({"TEXT,Two copies,FILL," + n("Comment")});
        QVERIFY(out.ok);
        QCOMPARE(out.print.printed, 1);
        QCOMPARE(out.print.failed, 1);
        const auto tray = testsupport::jobsAfter(testsupport::TrayQueue, trayBefore, {TStateLabForm::ReportName});
        QVERIFY(!tray.isEmpty());
        for (const testsupport::Job &job : tray) QCOMPARE(job.copies, 2);
        // The refusing queue is named to the user, and Memo1 sums it up as "1 refused".
        QVERIFY(messages().join('\n').contains(testsupport::ClosedQueue));
        QVERIFY(rules().Memo1.join('\n').contains("1 refused"));
        // The rows are removed so that later prints go to the default printer again.
        world->db().exec("DELETE FROM printctrl WHERE PrintCtrlID IN (9001, 9002)");
    }

    // The lab window's PDF button shows the state-form window, whose showing fills.
    void windowFromLabWindow()
    {
        writeLayout({"TEXT,Shown,FILL," + n("Comment")});
        QFile::remove(output());
        TForm_Lab1 &lab = *world->app().labWindow;
        QString shown, memo;
        QStringList list;
        // The modal handler shows the dialog as exec() would, which runs the fill, then reads its
        // lists and closes it.
        user->onModal([&](QDialog &d) {
            shown = d.objectName();
            d.show();  // as exec() shows it: the fill runs
            auto &w = dynamic_cast<TfrmBuildPDF &>(d);
            for (int i = 0; i < w.ListBox1->count(); ++i) list << w.ListBox1->item(i)->text();
            memo = w.Memo1->toPlainText();
            w.btnClose->click();
            return w.result();
        });
        lab.btnPDF->click();
        QCOMPARE(shown, QStringLiteral("frmBuildPDF"));
        QVERIFY2(memo.contains("printed on 1 printer"), qPrintable(memo));
        QVERIFY(list.contains(n("Comment") + "=Shown"));
        // The first list entry is the "Field=Value" heading.
        QCOMPARE(list.first(), QStringLiteral("Field=Value"));
        QCOMPARE(field("Comment").value, QStringLiteral("Shown"));
        // "Print PDF" fills again; the list is never cleared.
        TfrmBuildPDF &w = *world->app().buildPdf;
        // "Print PDF" runs another fill, and its entries are added after the earlier ones, since
        // the list is never cleared.
        const int lines = w.ListBox1->count();
        w.btnPrintPDF->click();
        QVERIFY(w.ListBox1->count() > lines);
    }

    // The drinking-water form's template: one Letter page with the form's
    // texts and the lab number; its answer boxes print blank.
    void drinkingWaterTemplate()
    {
        world->showLab(Lab);
        TqrDrinkingWPDF &form = world->app().drinkingWaterForm;
        // The global qrDrinkingWPDF pointer must be the app's own form.
        QCOMPARE(qrDrinkingWPDF, &form);
        QVERIFY(form.Answers.contains("PWSname") && form.Answers.contains("CBMethod9223")
                && form.Answers.contains("CBCollectedAM"));
        const QString path = folder.filePath("drinking.pdf");
        // The form is laid out into a one-book PDF; add and finish each report success.
        report::PdfBook book(path, form.title);
        QVERIFY(book.add(form));
        QVERIFY(book.finish());
        QCOMPARE(testsupport::pdfPagesAndSize(path), QStringLiteral("1 612 x 792"));
        const QString text = testsupport::pdfText(path);
        for (const char *shown : {"State Drinking Water Program", "Microbiology Laboratory Reporting Form", "Leak",
                                  "Heavy non-coliform growth", "Over 30 hours", "Colilert-18", "State Use Only"})
            QVERIFY2(text.contains(QLatin1String(shown)), shown);
        QVERIFY(text.contains(Lab));
        // The form is laid out without answers, so the customer's WSName does not appear.
        QVERIFY(!text.contains("Spring Creek Water"));  // answers stay blank
    }

    // ---- the PDF definitions -------------------------------------------------------

    void convertToPdf7_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("truck");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("newBody");
        QTest::addColumn<QStringList>("newTruck");
        // The form's field list as "full name - kind" lines, the input the conversion searches.
        const QStringList fields{"form1[0].#subform[0].Lab_Name[0] - Text", "form1[0].#subform[0].Truck_No[0] - Text",
                                 "form1[0].#subform[0].Paid[0] - CheckBox"};
        // "Lab Name" finds Lab_Name[0] and "Paid" finds Paid[0]. The blanks stand for underscores
        // in the short part of a full name. The "<POS1 3>" tag, the "|" pieces and the "[Trucks]"
        // heading are kept as they are.
        QTest::newRow("names with blanks")
            << QStringList{"Labs~LabNo => Lab Name - Text", "<POS1 3> Labs~Paid | Labs~Balance | => Paid - CheckBox"}
            << QStringList{"[Trucks]", "Trucks~No => Truck No - Text"} << fields
            << QStringList{"Labs~LabNo => form1[0].#subform[0].Lab_Name[0] - Text",
                           "<POS1 3> Labs~Paid | Labs~Balance | => form1[0].#subform[0].Paid[0] - CheckBox"}
            << QStringList{"[Trucks]", "Trucks~No => form1[0].#subform[0].Truck_No[0] - Text"};
        // "Lab Number" matches no field, so the line and the empty truck list come back unchanged.
        QTest::newRow("no entry holds the name")
            << QStringList{"Labs~LabNo => Lab Number - Text"} << QStringList() << fields
            << QStringList{"Labs~LabNo => Lab Number - Text"} << QStringList();
    }
    void convertToPdf7()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, truck);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, newBody);
        QFETCH(QStringList, newTruck);
        const pdfdef::Conversion c = pdfdef::convertToPdf7(body, truck, fields);
        QVERIFY(c.error.isEmpty());
        QCOMPARE(c.body, newBody);
        QCOMPARE(c.truck, newTruck);
        // Across these rows, changed is expected true exactly when the body differs.
        QCOMPARE(c.changed, newBody != body);
    }

    void functionTags_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("tag");
        // A POS caption takes the digits after its name: "<POSx>" with "12" gives "<POSx 12>". The
        // match ignores case, as "<posA>" shows.
        QTest::newRow("POS with digits") << "<POSx>" << "12" << "<POSx 12>";
        QTest::newRow("pos in lower case") << "<posA>" << "3" << "<posA 3>";
        // A POS caption without digits gives no tag at all.
        QTest::newRow("POS without digits") << "<POSx>" << "" << "";
        // Any other caption only loses its "&", and the digits do not apply.
        QTest::newRow("plain, & dropped") << "<&UPPER>" << "" << "<UPPER>";
    }
    void functionTags()
    {
        QFETCH(QString, caption);
        QFETCH(QString, digits);
        QFETCH(QString, tag);
        QCOMPARE(pdfdef::functionTag(caption, digits), tag);
    }

    // The definition window as the clerk uses it.
    void definitionWindow()
    {
        // Three definitions: a bare file name in the PDF folder, a full path, and a file that does
        // not exist.
        world->db().exec("DELETE FROM pdf");
        QDir(folder.path()).mkpath("forms");
        QVERIFY(QFile::copy(formFile, folder.filePath("forms/micro.pdf")));
        world->insert("pdf", {{"PdfID", 1}, {"PdfDocName", "Micro form"}, {"PdfFileName", "micro.pdf"},
                              {"PdfConversion", "Labs~LabNo => LabNo - Text\r\nCustomer~WSName | => PWSname - Text\r\n"
                                                "Labs~Paid => CBMethod9223 - CheckBox"},
                              {"PDFConversionTrucks", "[Trucks]\r\nTrucks~No => City - Text"},
                              {"PDFState", "OR"}, {"PDFCheckedValue", ""}});
        world->insert("pdf", {{"PdfID", 2}, {"PdfDocName", "Full path"}, {"PdfFileName", formFile}});
        world->insert("pdf", {{"PdfID", 3}, {"PdfDocName", "Missing"}, {"PdfFileName", "gone.pdf"}});
        // The lookup's PDF query is closed after the inserts and before the window is shown.
        lookupReset();

        TfrmBuildPdfDef &w = *world->app().buildPdfDef;
        QStringList opened;
        // Opened files are recorded instead of being handed to a viewer.
        w.OpenFile = [&](const QString &f) { opened << f; return true; };
        w.ProgramFolder = [this] { return folder.path(); };

        // PdfDir empty: "Define PDF Directory" asks; OK stores the folder.
        user->clear();
        // With PdfDir empty, showing the window asks through TfrmSetPDFDir. OK stores the folder
        // in both the pdfdir global and the PdfDir setting.
        user->onModal([&](QDialog &d) {
            auto &dir = dynamic_cast<TfrmSetPDFDir &>(d);
            dir.edPdfDir->setText(folder.filePath("forms"));
            dir.btnOK->click();
            return d.result();
        });
        w.show();
        QCOMPARE(pdfdir, folder.filePath("forms"));
        QCOMPARE(world->appl->ApplVar("PdfDir"), folder.filePath("forms"));
        // FunctionList did not exist: made empty; the popup holds only "Delete Line".
        QStringList visible;
        for (QAction *a : w.PopupMenu1->actions())
            if (a->isVisible()) visible << a->text();
        // Only "Delete Line" is visible, because the FunctionList made at this showing is empty.
        QCOMPARE(visible, QStringList{"Delete Line"});

        // A bare file name from the PDF folder.
        auto showRow = [&](int id) {
            QVERIFY(world->app().lookupModule.qPDFs_->locate("PdfID", id));
            const QModelIndex cell = w.dbgPDFList->currentIndex();
            doubleClick(w.dbgPDFList->viewport(), w.dbgPDFList->visualRect(cell).center());
        };
        showRow(1);
        // A bare file name is resolved against the PDF folder set above.
        QCOMPARE(w.edFileName->text(), folder.filePath("forms/micro.pdf"));
        QCOMPARE(w.edReportName->text(), QStringLiteral("Micro form"));
        QCOMPARE(w.edState->text(), QStringLiteral("OR"));
        // The form's fields are listed as "full name - kind"; the first is SampleInitialPositive.
        QCOMPARE(w.lbPdfFields->item(0)->text(), n("SampleInitialPositive") + " - Text");
        QCOMPARE(w.lbBuildList->count(), 3);
        QCOMPARE(w.lbTruckList->item(1)->text(), QStringLiteral("Trucks~No => City - Text"));

        // A double click on "PDF Form" writes the field list into pdfFields.txt.
        QFile::remove(folder.filePath("pdfFields.txt"));
        // A double click on the "PDF Form" label writes the same list to pdfFields.txt in the
        // program folder.
        doubleClick(w.lblPdfForm, w.lblPdfForm->rect().center());
        QFile list(folder.filePath("pdfFields.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(list.readLine()).trimmed(), n("SampleInitialPositive") + " - Text");

        // A check box: its allowed values in the label, and "1/Off/" on a double click.
        const auto box = w.lbPdfFields->findItems(n("CBMethod9223") + " - CheckBox", Qt::MatchExactly);
        QCOMPARE(box.size(), 1);
        w.lbPdfFields->setCurrentItem(box.first());
        // A single click shows the box's allowed values. A double click shows them as a message
        // ending in "/".
        QTest::mouseClick(w.lbPdfFields->viewport(), Qt::LeftButton, {}, w.lbPdfFields->visualItemRect(box.first()).center());
        QCOMPARE(w.lbChecked->text(), QStringLiteral("1/Off"));
        user->clear();
        doubleClick(w.lbPdfFields->viewport(), w.lbPdfFields->visualItemRect(box.first()).center());
        QCOMPARE(messages(), QStringList{"1/Off/"});

        // "Convert to PDF7": the names after the form's full names.
        w.ConvertToPDF71->trigger();
        QCOMPARE(w.lbBuildList->item(0)->text(), "Labs~LabNo => " + n("LabNo") + " - Text");
        QCOMPARE(w.lbBuildList->item(1)->text(), "Customer~WSName | => " + n("PWSname") + " - Text");
        QCOMPARE(w.lbTruckList->item(0)->text(), QStringLiteral("[Trucks]"));
        QCOMPARE(w.lbTruckList->item(1)->text(), "Trucks~No => " + n("City") + " - Text");

        // The line editor, "Delete Line", then Save stores the lines by PdfID.
        QListWidgetItem *second = w.lbBuildList->item(1);
        w.lbBuildList->setCurrentItem(second);
        doubleClick(w.lbBuildList->viewport(), w.lbBuildList->visualItemRect(second).center());
        QVERIFY(w.edBuildPDFText->isVisible());
        w.edBuildPDFText->setText("Customer~WSName => " + n("PWSname") + " - Text");
        w.btnSaveLine->click();
        QVERIFY(!w.edBuildPDFText->isVisible());
        w.lbBuildList->setCurrentRow(2);
        w.DeleteLine1->trigger();
        QCOMPARE(w.lbBuildList->count(), 2);
        w.btnSave->click();
        QCOMPARE(w.lbBuildList->count(), 0);  // emptied
        QCOMPARE(world->db().scalar("SELECT PdfConversion FROM pdf WHERE PdfID = 1").toString(),
                 "Labs~LabNo => " + n("LabNo") + " - Text\r\nCustomer~WSName => " + n("PWSname") + " - Text\r\n");
        showRow(1);
        QCOMPARE(w.lbBuildList->item(1)->text(), "Customer~WSName => " + n("PWSname") + " - Text");
        // After the reload the truck lines also come back in their converted form.
        QCOMPARE(w.lbTruckList->item(1)->text(), "Trucks~No => " + n("City") + " - Text");

        // A full path is opened from that path.
        showRow(2);
        QCOMPARE(w.edFileName->text(), formFile);
        QVERIFY(w.lbPdfFields->count() > 0);

        // A form that cannot be opened: its error, the window as it was.
        user->clear();
        showRow(3);
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().contains("gone.pdf"));
        QCOMPARE(w.edFileName->text(), formFile);
        showRow(1);

        // Print Sample: nothing with an empty file box; else every text field named, opened in the viewer.
        const QString file = w.edFileName->text();
        w.edFileName->clear();
        w.btnPrintSample->click();
        QVERIFY(opened.isEmpty());
        w.edFileName->setText(file);
        w.btnPrintSample->click();
        QCOMPARE(opened, QStringList{folder.filePath("output.pdf")});
        const auto sample = testsupport::readForm(opened.first());
        QCOMPARE(sample.fields.value(n("PWSname")).value, n("PWSname"));
        QCOMPARE(sample.fields.value(n("CBMethod9223")).value, QStringLiteral("/Off"));
        QCOMPARE(w.lbPdfFields->count(), 0);

        // Save with no stored definition shown says so and stores nothing.
        user->clear();
        showRow(1);
        w.btnSave->click();  // stores, empties: nothing shown now
        user->clear();
        w.btnSave->click();
        QCOMPARE(messages(), QStringList{"No stored definition is shown; nothing was saved."});

        // "Convert to PDF7" with an empty body: a message, no change.
        user->clear();
        w.ConvertToPDF71->trigger();
        QCOMPARE(messages().size(), 1);
        w.hide();
    }

    // Function items: "Please Select Item" without a line; a POS item asks for digits.
    void functionItems()
    {
        // FunctionList is fetched and then saved with two captions, which a fresh window turns
        // into popup items.
        world->appl->ApplVarGetList("FunctionList");
        world->appl->ApplSaveList("FunctionList", {"<POSx>", "<UPPER>"});
        // A fresh window builds its items at its first showing.
        TfrmBuildPdfDef w(world->app().lookupModule, world->app().applModule);
        w.ProgramFolder = [this] { return folder.path(); };
        w.show();
        QStringList visible;
        for (QAction *a : w.PopupMenu1->actions())
            if (a->isVisible()) visible << a->text();
        // "Delete Line" comes first, then one item per caption in list order.
        QCOMPARE(visible, (QStringList{"Delete Line", "<POSx>", "<UPPER>"}));
        QAction *pos = w.PopupMenu1->actions().at(2);
        // The item's object name is the caption without its angle brackets.
        QCOMPARE(pos->objectName(), QStringLiteral("POSx"));

        w.lbBuildList->addItems({"Labs~LabNo => X - Text", "Labs~Balance => Y - Text"});
        user->clear();
        // With no current row the item only says "Please Select Item" and changes nothing.
        pos->trigger();
        QCOMPARE(messages(), QStringList{"Please Select Item"});
        QCOMPARE(w.lbBuildList->item(0)->text(), QStringLiteral("Labs~LabNo => X - Text"));

        w.lbBuildList->setCurrentRow(0);
        // The POS item asks for digits, and "12" puts "<POSx 12> " in front of the selected line.
        user->answerInput("12");
        pos->trigger();
        QCOMPARE(w.lbBuildList->item(0)->text(), QStringLiteral("<POSx 12> Labs~LabNo => X - Text"));
        w.lbBuildList->setCurrentRow(1);
        // The UPPER item asks nothing and puts "<UPPER> " in front.
        w.PopupMenu1->actions().at(3)->trigger();
        QCOMPARE(w.lbBuildList->item(1)->text(), QStringLiteral("<UPPER> Labs~Balance => Y - Text"));
        w.hide();
    }

    // The main window's PDFSetup shows the definition window modally.
    void pdfSetupAction()
    {
        QString shown;
        // The handler rejects at once, after recording the dialog's object name and title.
        user->onModal([&](QDialog &d) {
            shown = d.objectName() + u'|' + d.windowTitle();
            return int(QDialog::Rejected);
        });
        QAction *setup = world->app().mainWindow.action("PDFSetup1");
        // Enabled by hand, because the test never runs the start-up that enables it.
        setup->setEnabled(true);  // as after the start-up reached the database
        setup->trigger();
        QCOMPARE(shown, QStringLiteral("frmBuildPdfDef|Build Pdf Definition"));
    }

private:
    // A double click as the mouse makes it: a press and release first.
    static void doubleClick(QWidget *viewport, const QPoint &at)
    {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }
    // Closes the lookup's PDF query, used after definitionWindow changes the pdf table.
    void lookupReset()
    {
        world->app().lookupModule.qPDFs_->close();
    }
};

// Runs each private slot in declaration order, with init before each. everyCommand's single fill
// and the settings that definitionWindow stores depend on this order.
QTEST_MAIN(TestStateForm)
#include "tst_stateform.moc"
