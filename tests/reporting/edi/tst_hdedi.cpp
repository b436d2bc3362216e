// The health department's EDI file on both engines: each field rule as a
// table of cases, the exact bytes of small files (the golden micro and
// chemistry records), the source lookups, the chemistry line shape, the stops
// (no water-system id; a double quote, control character or character outside
// Latin-1 in a value), Save to Disk through the file dialog (refused after a
// stop, Cancel, replacing confirmed, a missing folder, a write failing part-way
// leaving the earlier file whole), Print to the CUPS test server, and the
// window reached from the reports window's Process.
#include "core/WorkingDate.h"
#include "platform/data/DataSource.h"
#include "platform/data/QueryDataset.h"
#include "reporting/edi/HDEDIFile.h"
#include "reporting/edi/HDEDIx.h"
#include "reporting/reports/Reports.h"
#include "samples/labs/DataModule_Lab1.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/AccountsFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <csignal>
#include <sys/resource.h>

using accountsfixture::World;
using Seam = ui::Seam;
using Kind = ui::ScriptedSeam::Kind;

namespace {

// The March dates the tests share: mar5 and mar6 are collection dates, mar1 to mar31 is the window
// selectChem passes to the report criteria, and mar15 is both the chemistry report date and the
// day behind the proposed name LAB123-03152024.
const QDate mar1(2024, 3, 1), mar5(2024, 3, 5), mar6(2024, 3, 6), mar15(2024, 3, 15), mar31(2024, 3, 31);

// The expected record for ACME's lab 24065-0012. ID XX00123456 gives 00123, the dash leaves the
// lab number, Repeat becomes P and keeps the previous lab with an underscore, the apostrophe
// leaves the location, and Present/absent become Y/N. The method enzsub maps to SM9223B, and WL001
// and SP-01 come from source A.
const QString GoldenMicro1 = QStringLiteral(
    "\"00123\",\"03/05/2024\",\"240650012\",\"P\",\"Owners kitchen tap\",\"LAB123\",\"Y\",\"N\",\"E\",\"24060_0007\","
    "\"1\",\"0.4\",\"SM9223B\",\"WL001\",\"SP-01\"");
// The expected record for BETA's lab 24066-0001. ID AB123 gives "123  ", and Routine drops the
// previous lab. N/A and an unknown method leave fields 12 and 13 empty. The sample point DS-3 is
// the lab's own, since BETA's source A has none.
const QString GoldenMicro2 = QStringLiteral(
    "\"123  \",\"03/06/2024\",\"240660001\",\"R\",\"Main St hydrant\",\"LAB123\",\"N\",\"N\",\"E\",\"\",\"1\",\"\",\"\","
    "\"WL001\",\"DS-3\"");
// The chemistry sample line ends in a comma and a lone opening quote, the ending SampleRecord adds
// (see the fileBytes case "sample record").
const QString GoldenChemSample = QStringLiteral(
    "\"chemSAMPLE\",\"00123\",\"WL001\",\"Pump house\",\"LAB123\",\"240660003\",\"03/06/2024\",\"");
// Only the 1040 result appears: the second result row of chemGolden has a NULL Results and writes
// no line. 03/06/2024 is the collection date, not the report date.
const QString GoldenChemResult = QStringLiteral(
    "\"chem_result\",\"00123\",\"WL001\",\"Pump house\",\"LAB123\",\"240660003\",\"03/06/2024\",\"1040\",\"EPA 300.0\","
    "\"MDL\",\"2.3\",\"mg/L\",\"ND\"");

// A file that cannot be opened yields a marker instead of empty bytes, so a missing file never
// passes a comparison with an expected empty file as in noLabs.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncate makes the file hold exactly these bytes, so a later read can prove they survived a
// failed save unchanged.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

// Each test slot starts from a fresh World, data module and EDI file made in init and dropped in
// cleanup, so no rows or global settings carry over between cases.
class TestHDEDI : public QObject {
    Q_OBJECT

    std::unique_ptr<World> w;
    // The data module is built on w's database and published through the global DataModule_Lab1,
    // so it must be dropped before w in cleanup.
    std::unique_ptr<TDataModule_Lab1> lab;
    std::unique_ptr<THDEDIFile> edi;
    // One temporary folder serves every test; cleanup empties its files between tests, including
    // hidden ones.
    QTemporaryDir dir;

    // ACME and BETA with their sources, the method codes and the accreditation number.
    void goldenCustomers()
    {
        // These two IDs drive the water-system id rule: ten characters give 00123, and five give
        // "123  " with two trailing blanks.
        w->customer(QStringLiteral("ACME"), {}, {{"ID", "XX00123456"}});
        w->customer(QStringLiteral("BETA"), {}, {{"ID", "AB123"}});
        // ACME's source A carries a sample point and a source name, while BETA's carries neither.
        // GoldenMicro2 therefore takes its point from the lab's own SamplePoint, or leaves it
        // empty.
        w->insert(QStringLiteral("CustSrc"), {{"Customer_code", "ACME"}, {"SouceID", "A"}, {"WSFSTATECODE", "WL001"},
                                              {"SAMPLEPOINT", "SP-01"}, {"SourceName", "WL001 Main well"}});
        w->insert(QStringLiteral("CustSrc"), {{"Customer_code", "BETA"}, {"SouceID", "A"}, {"WSFSTATECODE", "WL001"}});
        // The setting holds name=description (code). The micro pass turns a lab's method into the
        // code in parentheses, matching the name in any case.
        w->listSetting(QStringLiteral("MethodCode"), {"EnzSub=Enzyme substrate (SM9223B)"});
        // The accreditation number is written as field 6 of each micro record and as field 5 of
        // each chemistry line.
        edi->certLabId = QStringLiteral("LAB123");
    }
    // lab is taken by value so Cc_oshd and a default collection date of mar5 can be added. A
    // LabsH2o row, keyed by the lab number and customer, is written only when h2o has values,
    // which is how tests get a lab with no LabsH2o row.
    void microLab(const QString &labNo, const QString &customer, QVariantMap lab, const QVariantMap &h2o)
    {
        lab.insert(QStringLiteral("Cc_oshd"), QStringLiteral("Yes"));
        if (!lab.contains(QStringLiteral("Date_collected"))) lab.insert(QStringLiteral("Date_collected"), mar5);
        w->lab(labNo, customer, QStringLiteral("M"), lab);
        if (h2o.isEmpty()) return;
        QVariantMap row = h2o;
        row.insert(QStringLiteral("LabNo"), labNo);
        row.insert(QStringLiteral("Customer_code"), customer);
        w->insert(QStringLiteral("LabsH2o"), row);
    }
    // The inputs are chosen to exercise case-insensitive Present/absent, the method lookup in
    // lower case, an N/A residual, an unknown method and a lab's own sample point, all at once.
    void goldenMicroLabs()
    {
        microLab(QStringLiteral("24065-0012"), QStringLiteral("ACME"),
                 {{"Date_collected", mar5}, {"Location", "Owner's kitchen tap"}, {"SourceID", "A"}},
                 {{"Type_of_sample", "Repeat"}, {"TC_Abs_Prs", "Present"}, {"Fecal_Abs_Prs", "absent"},
                  {"Prev_Lab", "24060-0007"}, {"Residual_CL2", "0.4"}, {"Method", "enzsub"}});
        microLab(QStringLiteral("24066-0001"), QStringLiteral("BETA"),
                 {{"Date_collected", mar6}, {"Location", "Main St hydrant"}, {"SamplePoint", "DS-3"}},
                 {{"Type_of_sample", "Routine"}, {"TC_Abs_Prs", "ABSENT"}, {"Fecal_Abs_Prs", "ABSENT"},
                  {"Prev_Lab", "24060-0001"}, {"Residual_CL2", "N/A"}, {"Method", "Unknown"}});
    }
    // A reported chemistry lab of report number 2 with its result rows {LabID, StateCode, Method, Results, Units}.
    void chemLab(const QString &labNo, const QString &customer, const QString &location,
                 const QList<QStringList> &results, QVariantMap more = {})
    {
        // Location, report number 2 and the report date mar15 are always overwritten. Only the
        // collection date (mar6) and SourceID (A) can be given by the caller.
        more.insert(QStringLiteral("Location"), location);
        more.insert(QStringLiteral("Report_nox"), QStringLiteral("2"));
        more.insert(QStringLiteral("Date_reported"), mar15);
        if (!more.contains(QStringLiteral("Date_collected"))) more.insert(QStringLiteral("Date_collected"), mar6);
        if (!more.contains(QStringLiteral("SourceID"))) more.insert(QStringLiteral("SourceID"), QStringLiteral("A"));
        w->lab(labNo, customer, QStringLiteral("C"), more);
        // Test_Order numbers the result rows 10, 20, 30 in list order. A null Results string is
        // stored as SQL NULL rather than as an empty string.
        int order = 0;
        for (const QStringList &r : results)
            w->insert(QStringLiteral("LabsChem"),
                      {{"LabNo", labNo}, {"Customer_code", customer}, {"Test_Order", labfixture::order(qPrintable(QString::number(++order * 10)))},
                       {"LabID", r.value(0)}, {"StateCode", r.value(1)}, {"Method", r.value(2)},
                       {"Results", r.value(3).isNull() ? QVariant() : QVariant(r.value(3))}, {"Units", r.value(4)}});
    }
    // The micro selection: every microbiology lab, as report 7 leaves it.
    void selectMicro()
    {
        // The micro selection bypasses the report criteria. The shared query is closed before its
        // SQL changes, and its parameters are cleared so no earlier binding is left for the new
        // statement.
        data::QueryDataset &q = *w->acct->Query_BuildInv;
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM Labs WHERE TestType = 'M' ORDER BY LabNo"));
        q.clearParams();
        q.open();
    }
    // The chemistry selection goes through TReportSelections::OpenEdiChem with the whole of March,
    // as the reports window would open it.
    void selectChem()
    {
        TReportSelections sel(*w->acct, *w->reports, *lab);
        TReportCriteria c;
        c.SampleDate = mar1;
        c.EndDate = mar31;
        sel.OpenEdiChem(c);
    }
    // Takes a snapshot of Labs, LabsH2o and LabsChem as one pipe-joined string per row in LabNo
    // order. Comparing snapshots taken before and after a pass proves the pass wrote nothing back.
    QStringList labsTable()
    {
        QStringList rows;
        for (const char *table : {"Labs", "LabsH2o", "LabsChem"}) {
            QSqlQuery q = w->db().exec(QStringLiteral("SELECT * FROM %1 ORDER BY LabNo").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList v;
                for (int i = 0; i < q.record().count(); ++i) v << q.value(i).toString();
                rows << v.join(u'|');
            }
        }
        return rows;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // RunErr is a global that the window tests set, so it is emptied before each test.
    // DataModule_Lab1 is pointed at the new module before the EDI file is built.
    void init()
    {
        QVERIFY(dir.isValid());
        w = std::make_unique<World>();
        lab = std::make_unique<TDataModule_Lab1>(&w->db());
        DataModule_Lab1 = lab.get();
        edi = std::make_unique<THDEDIFile>(*w->acct);
        RunErr.clear();
    }
    // The teardown runs in reverse order of construction. CertLabID is a global the window tests
    // set, and the folder's files are removed so each Save to Disk starts from an empty folder.
    void cleanup()
    {
        edi.reset();
        lab.reset();
        w.reset();
        CertLabID.clear();
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(path(f));
    }

    // ---- field rules ------------------------------------------------------------------
    void fieldRules_data()
    {
        // Each row names one static rule, its input and the expected output. The rule name itself
        // carries a type code for PreviousLab.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        int n = 0;
        const auto row = [&n](const char *rule, const char *input, const char *expected) {
            QTest::addRow("%s %d", rule, ++n) << QString::fromLatin1(rule) << QString::fromUtf8(input)
                                              << QString::fromUtf8(expected);
        };
        // FixedLength pads with blanks or cuts to exactly n characters, so empty input gives three
        // blanks.
        row("FixedLength3", "ab", "ab ");
        row("FixedLength3", "abcdef", "abc");
        row("FixedLength3", "", "   ");
        row("WaterSystemId", "XX00123456", "00123");  // ten characters: 3 to 7
        row("WaterSystemId", "AB123", "123  ");        // five: 3 to 5 and two blanks
        row("WaterSystemId", "AB", "     ");           // two: none
        row("WaterSystemId", "", "     ");
        // The known words give their first letter, except Repeat, which gives P. As "triggered"
        // and "Raw" show, any other value of two or more characters gives R, while one character
        // stays as it is.
        row("SampleType", "Routine", "R");
        row("SampleType", "Repeat", "P");
        row("SampleType", "Special", "S");
        row("SampleType", "Confirmation", "C");
        row("SampleType", "Assessment", "A");
        row("SampleType", "Triggered", "T");
        row("SampleType", "triggered", "R");  // case matters: two or more characters
        row("SampleType", "Raw", "R");
        row("SampleType", "X", "X");          // one character unchanged
        row("SampleType", "", "");
        // The match ignores case but needs the whole word: a trailing blank or a lone P gives an
        // empty field.
        row("PresentAbsent", "PRESENT", "Y");
        row("PresentAbsent", "pReSeNt", "Y");
        row("PresentAbsent", "Absent", "N");
        row("PresentAbsent", "absent ", "");
        row("PresentAbsent", "P", "");
        // The type code is rule.mid(12): "PreviousLab " has 12 characters, so "PreviousLab T"
        // passes T and "PreviousLab " passes an empty type. Only T, P, C and A keep the lab, with
        // every dash turned into an underscore.
        row("PreviousLab T", "24060-0007", "24060_0007");
        row("PreviousLab P", "24-06-7", "24_06_7");
        row("PreviousLab C", "24060-0007", "24060_0007");
        row("PreviousLab A", "24060-0007", "24060_0007");
        row("PreviousLab R", "24060-0007", "");
        row("PreviousLab ", "24060-0007", "");
        // Only the exact upper-case N/A is blanked; n/a is written as typed.
        row("ResidualChlorine", "N/A", "");
        row("ResidualChlorine", "n/a", "n/a");
        row("ResidualChlorine", "0.4", "0.4");
        row("StateMethodCode", "enzsub", "SM9223B");           // name in any case; the code in parentheses
        row("StateMethodCode", "MF", "Membrane filter");       // no "(": the text whole
        row("StateMethodCode", "Long", "12345678901234567890");  // at most 20 characters after "("
        row("StateMethodCode", "Multi", "b");                  // the text after the last "="
        row("StateMethodCode", "Unknown", "");
        row("StateMethodCode", "", "");
        // Every dash is removed, however many there are.
        row("LabNumber", "24065-0012", "240650012");
        row("LabNumber", "2-4-6", "246");
        // Apostrophes are dropped, while commas stay, because quoting the field keeps them.
        row("MicroLocation", "Owner's kitchen tap", "Owners kitchen tap");
        row("MicroLocation", "Main, rear", "Main, rear");
        // The id is the text before the first blank of the source name. A name with no blank, or
        // one that starts with a blank, gives none.
        row("SourceIdText", "WL001 Main well", "WL001");
        row("SourceIdText", "Main", "");  // no blank: none
        row("SourceIdText", " lead", "");
        row("SourceIdText", "", "");
        row("Unwritable", "Main, rear", "");
        row("Unwritable", "Café", "");
        row("Unwritable", "say \"hi\"", "a double quote");
        row("Unwritable", "a\r\nb", "a control character");
        row("Unwritable", "a\tb", "a control character");
        row("Unwritable", "a\u0085b", "a control character");
        row("Unwritable", "Ωmega", "a character outside Latin-1");
    }
    void fieldRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The list uses the MethodCode setting's format. Long's code has 23 digits, of which 20
        // are kept. Multi has several "=" and its code is the text after the last one.
        const QStringList methods{"EnzSub=Enzyme substrate (SM9223B)", "MF=Membrane filter",
                                  "Long=x (12345678901234567890123)", "Multi=x=a=b"};
        QString got;
        // Dispatches by rule name. Only StateMethodCode takes the method list, and only
        // PreviousLab takes the type code cut from the name.
        if (rule == QLatin1String("FixedLength3")) got = THDEDIFile::FixedLength(input, 3);
        else if (rule == QLatin1String("WaterSystemId")) got = THDEDIFile::WaterSystemId(input);
        else if (rule == QLatin1String("SampleType")) got = THDEDIFile::SampleType(input);
        else if (rule == QLatin1String("PresentAbsent")) got = THDEDIFile::PresentAbsent(input);
        else if (rule.startsWith(QLatin1String("PreviousLab"))) got = THDEDIFile::PreviousLab(rule.mid(12), input);
        else if (rule == QLatin1String("ResidualChlorine")) got = THDEDIFile::ResidualChlorine(input);
        else if (rule == QLatin1String("StateMethodCode")) got = THDEDIFile::StateMethodCode(methods, input);
        else if (rule == QLatin1String("LabNumber")) got = THDEDIFile::LabNumber(input);
        else if (rule == QLatin1String("MicroLocation")) got = THDEDIFile::MicroLocation(input);
        else if (rule == QLatin1String("SourceIdText")) got = THDEDIFile::SourceIdText(input);
        else if (rule == QLatin1String("Unwritable")) got = THDEDIFile::Unwritable(input);
        else QFAIL("unknown rule");
        QCOMPARE(got, expected);
    }

    // Quoted fields, one comma, no blanks; the sample record's ending; CR LF
    // between lines, none after the last; trailing empty lines trimmed.
    void fileBytes_data()
    {
        // Each row gives the lines the passes would produce and the exact bytes FileBytes must
        // make of them.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        // No lines make an empty file: no line break and no byte-order mark.
        QTest::newRow("no lines") << QStringList{} << QByteArray();
        // Record quotes each field and joins with a bare comma, so the comma inside "b, c" stays
        // inside its quotes.
        QTest::newRow("one record") << QStringList{THDEDIFile::Record({"a", "", "b, c"})} << QByteArray("\"a\",\"\",\"b, c\"");
        QTest::newRow("sample record") << QStringList{THDEDIFile::SampleRecord({"chemSAMPLE", "x"})}
                                       << QByteArray("\"chemSAMPLE\",\"x\",\"");
        // An empty line in the middle is kept as its own CR LF pair; only trailing empty lines go,
        // and those through RTTrim.
        QTest::newRow("two lines and an empty one")
            << QStringList{"\"a\"", "", "\"b\""} << QByteArray("\"a\"\r\n\r\n\"b\"");
        // é is written as its single Latin-1 byte, not as two UTF-8 bytes.
        QTest::newRow("Latin-1") << QStringList{"\"Café\""} << QByteArray("\"Caf\xe9\"");
        // RTTrim drops trailing lines that are empty or hold only blanks and tabs, so one line
        // remains and no separator follows it.
        QTest::newRow("trimmed") << THDEDIFile::RTTrim({"\"a\"", "  ", "\t", ""}) << QByteArray("\"a\"");
    }
    void fileBytes()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        QString error;
        // The lines arrive joined by LF, as the passes' results are joined, and FileBytes turns
        // each separator into CR LF.
        QCOMPARE(THDEDIFile::FileBytes(lines.join(u'\n'), &error), bytes);
        QVERIFY(error.isEmpty());
        // The text view's own separators give the same bytes.
        QCOMPARE(THDEDIFile::FileBytes(lines.join(QChar::ParagraphSeparator)), bytes);
        QCOMPARE(THDEDIFile::FileBytes(QStringLiteral("ok\nΩ"), &error), QByteArray());
        QVERIFY2(error.startsWith(QStringLiteral("Line 2 holds a character")), qPrintable(error));
    }

    // ---- the passes ---------------------------------------------------------------------
    void microGolden()
    {
        // The full micro pass over the two golden labs, checked for its lines, its bytes, its
        // progress steps and what it leaves behind.
        goldenCustomers();
        goldenMicroLabs();
        selectMicro();
        const QStringList before = labsTable();
        QList<std::pair<int, int>> steps;
        // Each progress report is recorded as (value, max). With two labs the pass reports 0, 1
        // and 2 of 2, and then 0 of 2 again when it finishes.
        edi->OnProgress = [&](int value, int max) { steps << std::pair{value, max}; };
        const THDEDIFile::Result r = edi->RunEDIRpt();
        QCOMPARE(r.error, QString());
        QCOMPARE(r.lines, QStringList({GoldenMicro1, GoldenMicro2}));
        QCOMPARE(THDEDIFile::FileBytes(r.lines.join(u'\n')),
                 (GoldenMicro1 + QStringLiteral("\r\n") + GoldenMicro2).toLatin1());
        // The name is C:\DATA\, then the accreditation number, a dash, the date as MMddyyyy, and
        // .TXT; mar15 gives 03152024.
        QCOMPARE(THDEDIFile::ProposedFileName(QStringLiteral("LAB123"), mar15), QStringLiteral("C:\\DATA\\LAB123-03152024.TXT"));
        QCOMPARE(steps, (QList<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {0, 2}}));
        // After a pass that completes, the selection's data source is enabled. After a stop it is
        // left disabled (see noWaterSystemIdStops).
        QVERIFY(w->acct->DataSource_BuildInv->enabled());
        // A clean pass shows the user nothing: no source message and no stop.
        QVERIFY(w->user->shown().isEmpty());
        // Nothing written: the labs are not marked submitted.
        QCOMPARE(labsTable(), before);
        // Query_H2o follows its master again.
        QVERIFY(w->acct->Query_H2o->params().isEmpty());
    }

    // One chemistry lab with two results, the second with NULL Results, proves that a null result
    // writes no line.
    void chemGolden()
    {
        goldenCustomers();
        chemLab(QStringLiteral("24066-0003"), QStringLiteral("ACME"), QStringLiteral("Pump house"),
                {{"LAB123", "1040", "EPA 300.0", "2.3", "mg/L"}, {"LAB123", "1041", "EPA 300.0", QString(), "mg/L"}});
        selectChem();
        const QStringList before = labsTable();
        const THDEDIFile::Result r = edi->RunEDIChmRpt();
        QCOMPARE(r.error, QString());
        QCOMPARE(r.lines, QStringList({GoldenChemSample, GoldenChemResult}));
        QCOMPARE(THDEDIFile::FileBytes(r.lines.join(u'\n')),
                 (GoldenChemSample + QStringLiteral("\r\n") + GoldenChemResult).toLatin1());
        QCOMPARE(labsTable(), before);
    }

    // S sample, R result, _ empty line.
    void chemShape_data()
    {
        // Each inner list is one lab's results. An empty string becomes NULL Results, which writes
        // no result line.
        QTest::addColumn<QList<QStringList>>("labs");  // per lab its results
        QTest::addColumn<QString>("shape");
        QTest::newRow("two labs of two results") << QList<QStringList>{{"1", "2"}, {"3", "4"}} << "S R R _ S R R";
        QTest::newRow("only result empty") << QList<QStringList>{{""}} << "S";
        // Trace: lab 1 writes S R, and since two lines exist, an empty line comes before lab 2's
        // S. Lab 2 has no results, but four lines exist by then, so an empty line also comes
        // before lab 3's S R.
        QTest::newRow("then another lab") << QList<QStringList>{{"1"}, {""}, {"2"}} << "S R _ S _ S R";
        // One line only before the second lab: no empty line (the rule counts lines).
        QTest::newRow("single line first") << QList<QStringList>{{""}, {"1"}} << "S S R";
        // The middle NULL result writes nothing and leaves no empty line in its place.
        QTest::newRow("empty results skipped") << QList<QStringList>{{"1", "", "2"}} << "S R R";
    }
    void chemShape()
    {
        QFETCH(QList<QStringList>, labs);
        QFETCH(QString, shape);
        goldenCustomers();
        // Labs are numbered 24066-0001 upward, all for ACME at Pump house, each with one row per
        // result in the given order.
        for (int i = 0; i < labs.size(); ++i) {
            QList<QStringList> rows;
            for (const QString &result : labs[i])
                rows << QStringList{"LAB123", "1040", "EPA 300.0", result.isEmpty() ? QString() : result, "mg/L"};
            chemLab(QStringLiteral("24066-000%1").arg(i + 1), QStringLiteral("ACME"), QStringLiteral("Pump house"), rows);
        }
        selectChem();
        const THDEDIFile::Result r = edi->RunEDIChmRpt();
        QCOMPARE(r.error, QString());
        QStringList got;
        // Each line is reduced to S, R or _, so the row compares the layout alone and not the
        // field values.
        for (const QString &line : r.lines)
            got << (line.isEmpty() ? QStringLiteral("_")
                                   : line.startsWith(QLatin1String("\"chemSAMPLE\"")) ? QStringLiteral("S") : QStringLiteral("R"));
        QCOMPARE(got.join(u' '), shape);
    }

    // ---- source lookups -------------------------------------------------------------------
    void sourceLookups_data()
    {
        // Each row runs one of three lookups on a fixed ACME source table, giving the customer,
        // the lab, the source id, the expected result and the message expected, if any.
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("labNo");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        const QString noInfo = QStringLiteral(" has no Source Info - Please correct this data and run again");
        // The WSF lookup: a one-letter id matches SouceID, and an empty id counts as A. Of two
        // sources with one id the first wins. A missing id, or a customer with no sources at all
        // (BARE is never created), returns empty and says so once.
        QTest::newRow("WSF short id") << "WSF" << "ACME" << "" << "B" << "WL002" << "";
        QTest::newRow("WSF empty id is A") << "WSF" << "ACME" << "" << "" << "WL001" << "";
        QTest::newRow("WSF long id") << "WSF" << "ACME" << "" << "WL002" << "WL002" << "";
        QTest::newRow("WSF first of two") << "WSF" << "ACME" << "" << "C" << "WL003" << "";
        QTest::newRow("WSF missing id") << "WSF" << "ACME" << "" << "Z" << "" << QString("ACME" + noInfo);
        QTest::newRow("WSF no sources") << "WSF" << "BARE" << "" << "A" << "" << QString("BARE" + noInfo);
        // The sample point lookup: the lab's own SamplePoint wins over any source. Otherwise the
        // point comes from the matching source, and WL002 finds the source whose WSF code it is.
        // An id with two sources, or no match, gives empty and no message.
        QTest::newRow("point of the lab") << "Point" << "ACME" << "L1" << "B" << "DS-3" << "";
        QTest::newRow("point of the source") << "Point" << "ACME" << "L2" << "" << "SP-01" << "";
        QTest::newRow("point long id") << "Point" << "ACME" << "L2" << "WL002" << "SP-02" << "";
        QTest::newRow("point of two sources") << "Point" << "ACME" << "L2" << "C" << "" << "";
        QTest::newRow("point missing") << "Point" << "ACME" << "L2" << "Z" << "" << "";
        // The source id by name: it is taken from the source name's first word, and a long id
        // comes back as WL002. When the name is empty, the id is missing or two sources share it,
        // the first word of the third argument is used; an empty id gives empty.
        QTest::newRow("name short id") << "Name" << "ACME" << "" << "A" << "WL001" << "";
        QTest::newRow("name long id") << "Name" << "ACME" << "" << "WL002" << "WL002" << "";
        QTest::newRow("name without blank") << "Name" << "ACME" << "" << "D" << "" << "";
        QTest::newRow("name empty: system's sources") << "Name" << "ACME" << "" << "E" << "WL009" << "";
        QTest::newRow("name missing: system's sources") << "Name" << "ACME" << "" << "Z" << "WL009" << "";
        QTest::newRow("name of two: system's sources") << "Name" << "ACME" << "" << "C" << "WL009" << "";
        QTest::newRow("name empty id") << "Name" << "ACME" << "" << "" << "" << "";
    }
    void sourceLookups()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, customer);
        QFETCH(QString, labNo);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        w->customer(QStringLiteral("ACME"), {}, {{"ID", "XX00123456"}});
        // The table holds sources A and B once each, C twice with different codes, D whose name
        // "Main" has no blank, and E with an empty name.
        const auto src = [this](const char *id, const char *wsf, const char *point, const char *name) {
            w->insert(QStringLiteral("CustSrc"), {{"Customer_code", "ACME"}, {"SouceID", id}, {"WSFSTATECODE", wsf},
                                                  {"SAMPLEPOINT", point}, {"SourceName", name}});
        };
        src("A", "WL001", "SP-01", "WL001 Main well");
        src("B", "WL002", "SP-02", "WL002 East well");
        src("C", "WL003", "SP-03", "WL003 North");
        src("C", "WL004", "SP-04", "WL004 South");
        src("D", "WL005", "SP-05", "Main");
        src("E", "WL006", "SP-06", "");
        // L1 has its own sample point DS-3, which wins even for source B. L2 has none, so its
        // point comes from the sources.
        w->lab(QStringLiteral("L1"), QStringLiteral("ACME"), QStringLiteral("M"), {{"SamplePoint", "DS-3"}});
        w->lab(QStringLiteral("L2"), QStringLiteral("ACME"), QStringLiteral("M"));
        QString got;
        if (lookup == QLatin1String("WSF")) got = edi->GetSourceWSF(customer, source);
        if (lookup == QLatin1String("Point")) got = edi->GetSourceSamplePoint(customer, labNo, source);
        if (lookup == QLatin1String("Name")) got = edi->GetSourceID(customer, source, QStringLiteral("WL009 North field"));
        QCOMPARE(got, expected);
        // Only the WSF failures speak to the user. Point and name misses stay silent.
        QCOMPARE(w->user->texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // A missing source is said and the pass goes on with field 14 empty.
    void missingSourceGoesOn()
    {
        // Deleting BETA's only source empties field 14 of BETA's record. The sample point DS-3
        // still comes from the lab itself.
        goldenCustomers();
        goldenMicroLabs();
        w->db().exec(QStringLiteral("DELETE FROM CustSrc WHERE Customer_code = 'BETA'"));
        selectMicro();
        const THDEDIFile::Result r = edi->RunEDIRpt();
        QCOMPARE(r.error, QString());
        // Only BETA's "WL001" becomes "", and the message is said once while the pass still
        // returns both records.
        QCOMPARE(r.lines.value(1), QString(GoldenMicro2).replace(QStringLiteral("\"WL001\""), QStringLiteral("\"\"")));
        QCOMPARE(w->user->texts(),
                 QStringList{"BETA has no Source Info - Please correct this data and run again"});
    }

    // A selection of several customers' labs, each lab taking another road
    // through the lookups: a short and a long source id, the lab's own sample
    // point, two sources of one id, a customer without sources (said, the
    // pass goes on), no LabsH2o row; the labs of one customer apart in the
    // selection. The file's bytes, as the pass wrote them before it read its
    // rows in set-based statements.
    void microMixedSelection()
    {
        // NOSRC has a valid ID but no sources, so its lab writes empty fields 14 and 15 and the
        // pass says so without stopping.
        goldenCustomers();
        w->customer(QStringLiteral("NOSRC"), {}, {{"ID", "XX77777"}});
        // ACME gains B and two C sources, without source names, beside the golden source A.
        const auto src = [this](const char *id, const char *wsf, const char *point) {
            w->insert(QStringLiteral("CustSrc"), {{"Customer_code", "ACME"}, {"SouceID", id}, {"WSFSTATECODE", wsf},
                                                  {"SAMPLEPOINT", point}});
        };
        src("B", "WL002", "SP-02");
        src("C", "WL003", "SP-03");
        src("C", "WL004", "SP-04");
        // ACME's labs 0001, 0003 and 0005 are separated by BETA and NOSRC labs in LabNo order, so
        // results cannot rely on one customer's labs being adjacent.
        microLab(QStringLiteral("24065-0001"), QStringLiteral("ACME"), {{"Location", "Well A"}, {"SourceID", "B"}},
                 {{"Type_of_sample", "Routine"}, {"TC_Abs_Prs", "Absent"}, {"Fecal_Abs_Prs", "Absent"},
                  {"Residual_CL2", "0.2"}, {"Method", "EnzSub"}});
        // An empty h2o map writes no LabsH2o row, so fields 4, 7, 8, 12 and 13 of 24065-0002 are
        // empty and only the lab's DS-9 and BETA's WL001 fill the source fields.
        microLab(QStringLiteral("24065-0002"), QStringLiteral("BETA"), {{"Location", "Hydrant"}, {"SamplePoint", "DS-9"}}, {});
        // SourceID WL003 is a long id: it is written as it stands, and SP-03 is found through the
        // source with that code.
        microLab(QStringLiteral("24065-0003"), QStringLiteral("ACME"), {{"Location", "Owner's tap"}, {"SourceID", "WL003"}},
                 {{"Type_of_sample", "Repeat"}, {"TC_Abs_Prs", "Present"}, {"Fecal_Abs_Prs", "Present"},
                  {"Prev_Lab", "24060-0001"}, {"Residual_CL2", "N/A"}, {"Method", "Unknown"}});
        microLab(QStringLiteral("24065-0004"), QStringLiteral("NOSRC"), {{"Location", "Barn"}, {"SourceID", "A"}},
                 {{"Type_of_sample", "Special"}});
        // Source C has two rows. The WSF lookup takes the first (WL003), while the point lookup
        // refuses to choose and leaves field 15 empty.
        microLab(QStringLiteral("24065-0005"), QStringLiteral("ACME"), {{"Location", "Kitchen, rear"}, {"SourceID", "C"}},
                 {{"Type_of_sample", "Confirmation"}, {"Prev_Lab", "24065-0003"}});
        microLab(QStringLiteral("24065-0006"), QStringLiteral("BETA"), {{"Location", "Main St"}, {"SourceID", "A"}},
                 {{"Type_of_sample", "Triggered"}, {"TC_Abs_Prs", "PRESENT"}, {"Fecal_Abs_Prs", "absent"},
                  {"Prev_Lab", "24060-0009"}, {"Residual_CL2", "N/A"}, {"Method", "enzsub"}});
        selectMicro();
        const THDEDIFile::Result r = edi->RunEDIRpt();
        QCOMPARE(r.error, QString());
        const QStringList expected{
            R"("00123","03/05/2024","240650001","R","Well A","LAB123","N","N","E","","1","0.2","SM9223B","WL002","SP-02")",
            R"("123  ","03/05/2024","240650002","","Hydrant","LAB123","","","E","","1","","","WL001","DS-9")",
            R"("00123","03/05/2024","240650003","P","Owners tap","LAB123","Y","Y","E","24060_0001","1","","","WL003","SP-03")",
            R"("77777","03/05/2024","240650004","S","Barn","LAB123","","","E","","1","","","","")",
            R"("00123","03/05/2024","240650005","C","Kitchen, rear","LAB123","","","E","24065_0003","1","","","WL003","")",
            R"("123  ","03/05/2024","240650006","T","Main St","LAB123","Y","N","E","24060_0009","1","","SM9223B","WL001","")",
        };
        QCOMPARE(r.lines, expected);
        QCOMPARE(THDEDIFile::FileBytes(r.lines.join(u'\n')), expected.join(QStringLiteral("\r\n")).toLatin1());
        // Only one message appears, for NOSRC; the other labs find their sources.
        QCOMPARE(w->user->texts(), QStringList{"NOSRC has no Source Info - Please correct this data and run again"});
        QVERIFY(w->acct->DataSource_BuildInv->enabled());
    }

    // The pass reads its labs and customers by their keys, each table through its index.
    void readsUseTheirIndexes()
    {
        // The pass's row query is planned with one lab number and one customer code bound as
        // lists, the shape the pass uses.
        data::Db &db = w->db();
        const QString plan = testsupport::queryPlan(db, THDEDIFile::PassRowsSql(db),
                                                    {{QStringLiteral("labs"), data::textList(db, {QStringLiteral("24065-0001")})},
                                                     {QStringLiteral("codes"), data::textList(db, {QStringLiteral("ACME")})}});
        // On PostgreSQL no sequential scan may appear. On SQLite each of the aliases l, h, c and s
        // must be reached by SEARCH (an index lookup) and never by a full SCAN.
        if (db.isPostgres()) {
            QVERIFY2(!plan.contains(QLatin1String("Seq Scan")), qPrintable(plan));
        } else {
            static const QRegularExpression tableScan(QStringLiteral("\\bSCAN (l|h|c|s)\\b"));
            QVERIFY2(!plan.contains(tableScan), qPrintable(plan));
            for (const char *table : {"SEARCH l ", "SEARCH h ", "SEARCH c ", "SEARCH s "})
                QVERIFY2(plan.contains(QLatin1String(table)), qPrintable(plan));
        }
    }

    // ---- stops ------------------------------------------------------------------------------
    void noWaterSystemIdStops_data()
    {
        QTest::addColumn<bool>("chemistry");
        QTest::newRow("micro") << false;
        QTest::newRow("chemistry") << true;
    }
    void noWaterSystemIdStops()
    {
        // SHORT's two-character ID leaves no water-system id, which stops the pass at SHORT's
        // first lab.
        QFETCH(bool, chemistry);
        goldenCustomers();
        w->customer(QStringLiteral("SHORT"), {}, {{"ID", "AB"}});
        THDEDIFile::Result r;
        if (chemistry) {
            // The labs are ordered 0003 for ACME, 0004 for SHORT and 0005 for ACME. Only the first
            // lab's two lines survive, and lab 0005 is never reached.
            chemLab(QStringLiteral("24066-0003"), QStringLiteral("ACME"), QStringLiteral("Pump house"),
                    {{"LAB123", "1040", "EPA 300.0", "2.3", "mg/L"}});
            chemLab(QStringLiteral("24066-0004"), QStringLiteral("SHORT"), QStringLiteral("Shed"),
                    {{"LAB123", "1040", "EPA 300.0", "1", "mg/L"}});
            chemLab(QStringLiteral("24066-0005"), QStringLiteral("ACME"), QStringLiteral("Pump house"),
                    {{"LAB123", "1040", "EPA 300.0", "2", "mg/L"}});
            selectChem();
            r = edi->RunEDIChmRpt();
            QCOMPARE(r.lines, QStringList({GoldenChemSample, GoldenChemResult}));
        } else {
            // In LabNo order the labs are 24065-0012 (ACME), 24065-0013 (SHORT), 24066-0001 and
            // 24066-0002. The stop at the second leaves GoldenMicro1 alone.
            goldenMicroLabs();
            microLab(QStringLiteral("24065-0013"), QStringLiteral("SHORT"), {}, {{"Type_of_sample", "Routine"}});
            microLab(QStringLiteral("24066-0002"), QStringLiteral("ACME"), {}, {{"Type_of_sample", "Routine"}});
            selectMicro();
            r = edi->RunEDIRpt();
            QCOMPARE(r.lines, QStringList{GoldenMicro1});  // the labs before the stop stay
            // A stopped micro pass leaves the selection's data source disabled, unlike a finished
            // one.
            QVERIFY(!w->acct->DataSource_BuildInv->enabled());
        }
        // The stop message is both returned and shown, exactly once.
        QCOMPARE(r.error, QStringLiteral("SHORT has no Water System ID"));
        QCOMPARE(w->user->texts(), QStringList{r.error});
    }

    // A double quote, a line break or another control character, or a
    // character outside Latin-1, stops the pass at its lab; a comma and
    // Latin-1 letters are written as typed.
    void unwritableValues_data()
    {
        // Each row puts one value into a lab column or a LabsH2o column of the middle lab. A null
        // written means the pass must stop there.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");  // the field as written; null: the pass stops
        QTest::addColumn<QString>("what");
        // A comma and é are written inside the quotes as typed; the other rows each name the
        // phrase the stop message must carry.
        QTest::newRow("comma") << "Location" << "Main St, rear" << "Main St, rear" << "";
        QTest::newRow("Latin-1") << "Location" << "Café" << "Café" << "";
        QTest::newRow("quote") << "Location" << "The \"big\" tap" << QString() << "a double quote";
        QTest::newRow("line break") << "Location" << "Tap\r\nRear" << QString() << "a control character";
        QTest::newRow("outside Latin-1") << "Location" << "Ωmega" << QString() << "a character outside Latin-1";
        QTest::newRow("residual") << "Residual_CL2" << "0.4\"" << QString() << "a double quote";
        QTest::newRow("previous lab") << "Prev_Lab" << "24060\t7" << QString() << "a control character";
    }
    void unwritableValues()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, written);
        QFETCH(QString, what);
        goldenCustomers();
        // Triggered keeps the previous lab in field 10, so a bad Prev_Lab value reaches the writer
        // instead of being dropped by the type rule.
        QVariantMap labRow{{"Location", "Tap"}}, h2o{{"Type_of_sample", "Triggered"}, {"Prev_Lab", "24060-1"}};
        (column == QLatin1String("Location") ? labRow : h2o).insert(column, value);
        // Labs 0001 and 0003 are clean, so a stop shows that earlier lines stay and later labs are
        // never reached.
        microLab(QStringLiteral("24065-0001"), QStringLiteral("ACME"), {{"Location", "First"}}, {{"Type_of_sample", "Routine"}});
        microLab(QStringLiteral("24065-0002"), QStringLiteral("ACME"), labRow, h2o);
        microLab(QStringLiteral("24065-0003"), QStringLiteral("ACME"), {{"Location", "Third"}}, {{"Type_of_sample", "Routine"}});
        selectMicro();
        const THDEDIFile::Result r = edi->RunEDIRpt();
        // The message names the customer, the lab number, the column and the phrase from
        // Unwritable, as the format string builds it.
        if (written.isNull()) {
            const QString message = QStringLiteral("ACME lab 24065-0002: %1 holds %2 - Please correct this data and run again")
                                        .arg(column, what);
            QCOMPARE(r.error, message);
            QCOMPARE(w->user->texts(), QStringList{message});
            QCOMPARE(r.lines.size(), 1);
            QVERIFY(r.lines.first().contains(QLatin1String("\"First\"")));
            // Save to Disk is refused with the message; no dialog is shown.
            w->user->clear();
            QString box = QStringLiteral("C:\\DATA\\x.TXT");
            QVERIFY(!THDEDIFile::SaveToDisk(box, r.lines.join(u'\n'), r.error, dir.path()));
            QCOMPARE(w->user->texts(), QStringList{message});
            QCOMPARE(w->user->shown().size(), 1);
        } else {
            QCOMPARE(r.error, QString());
            QCOMPARE(r.lines.size(), 3);
            // The second line must carry the value in its own quotes; the first and third labs
            // make up the other two lines.
            QVERIFY2(r.lines.at(1).contains(QLatin1Char('"') + written + QLatin1Char('"')), qPrintable(r.lines.at(1)));
            QVERIFY(!THDEDIFile::FileBytes(r.lines.join(u'\n')).isEmpty());
        }
    }

    // A double quote in the second result stops the pass after the sample line and the first
    // result. The message names the Results column of LabsChem.
    void unwritableChemistryResult()
    {
        goldenCustomers();
        chemLab(QStringLiteral("24066-0003"), QStringLiteral("ACME"), QStringLiteral("Pump house"),
                {{"LAB123", "1040", "EPA 300.0", "2.3", "mg/L"}, {"LAB123", "1041", "EPA 300.0", "<0.5\"", "mg/L"}});
        selectChem();
        const THDEDIFile::Result r = edi->RunEDIChmRpt();
        QCOMPARE(r.error, QStringLiteral("ACME lab 24066-0003: Results holds a double quote - Please correct this data and run again"));
        QCOMPARE(r.lines, QStringList({GoldenChemSample, GoldenChemResult}));
    }

    // No LabsH2o row: fields 4, 7, 8, 10, 12 and 13 empty; no collection date: an empty date field.
    void labWithoutH2oOrDate()
    {
        // The lab is inserted directly, skipping microLab's default date and LabsH2o row, so field
        // 2 is empty and fields 14 and 15 still come from ACME's source A.
        goldenCustomers();
        w->lab(QStringLiteral("24065-0001"), QStringLiteral("ACME"), QStringLiteral("M"), {{"Location", "Tap"}, {"SourceID", "A"}});
        selectMicro();
        const THDEDIFile::Result r = edi->RunEDIRpt();
        QCOMPARE(r.lines, QStringList{"\"00123\",\"\",\"240650001\",\"\",\"Tap\",\"LAB123\",\"\",\"\",\"E\",\"\",\"1\",\"\",\"\","
                                      "\"WL001\",\"SP-01\""});
    }

    void noLabs()
    {
        // With no labs and no customers, the pass returns no lines and no error.
        selectMicro();
        const THDEDIFile::Result r = edi->RunEDIRpt();
        QCOMPARE(r.lines, QStringList{});
        QCOMPARE(r.error, QString());
        // The dialog's answer is queued before the save, so SaveToDisk writes to this file without
        // further prompts.
        w->user->answerFile(path(QStringLiteral("empty.TXT")));
        QString box = THDEDIFile::ProposedFileName(QStringLiteral("LAB123"), mar15);
        // An empty text still saves, as a zero-byte file. RunErr was cleared in init, so nothing
        // refuses the save.
        QVERIFY(THDEDIFile::SaveToDisk(box, QString(), RunErr, dir.path()));
        QCOMPARE(readAll(path(QStringLiteral("empty.TXT"))), QByteArray());
    }

    // ---- Save to Disk -------------------------------------------------------------------
    void saveToDisk()
    {
        // The golden pair joined by LF as the editor would hold them, and the CR LF bytes they
        // must become on disk.
        const QString text = GoldenMicro1 + u'\n' + GoldenMicro2;
        const QByteArray bytes = (GoldenMicro1 + QStringLiteral("\r\n") + GoldenMicro2).toLatin1();
        ui::ScriptedSeam &user = *w->user;

        // Cancel writes nothing; the dialog starts at the box's name mapped under the data folder.
        QString box = QStringLiteral("C:\\DATA\\LAB123-03152024.TXT");
        // No file answer is queued here, so the dialog ends as Cancel and SaveToDisk returns
        // false.
        QVERIFY(!THDEDIFile::SaveToDisk(box, text, {}, dir.path()));
        QCOMPARE(user.shown().size(), 1);
        QCOMPARE(user.shown().first().kind, Kind::SaveFile);
        // The Windows name maps under the data root: the drive letter becomes a lower-case folder
        // and the backslashes become slashes, so C:\DATA\LAB123-03152024.TXT becomes
        // <root>/c/DATA/LAB123-03152024.TXT.
        QCOMPARE(user.shown().first().text, dir.path() + QStringLiteral("/c/DATA/LAB123-03152024.TXT"));
        QCOMPARE(box, QStringLiteral("C:\\DATA\\LAB123-03152024.TXT"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // The choice is written and goes back into the box.
        const QString target = path(QStringLiteral("LAB123-03152024.TXT"));
        // The chosen path replaces the box's text, written with the platform's native separators.
        user.answerFile(target);
        QVERIFY(THDEDIFile::SaveToDisk(box, text, {}, dir.path()));
        QCOMPARE(box, QDir::toNativeSeparators(target));
        QCOMPARE(readAll(target), bytes);

        // Replacing asks first: No keeps the file, Yes replaces it.
        user.clear();
        user.answerFile(target);
        user.answer(Seam::Button::No);
        QVERIFY(!THDEDIFile::SaveToDisk(box, QStringLiteral("\"other\""), {}, dir.path()));
        QCOMPARE(user.lastText(), QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(target)));
        QCOMPARE(user.shown().last().defaultButton, Seam::Button::No);
        QCOMPARE(readAll(target), bytes);
        user.answerFile(target);
        user.answer(Seam::Button::Yes);
        QVERIFY(THDEDIFile::SaveToDisk(box, QStringLiteral("\"other\""), {}, dir.path()));
        QCOMPARE(readAll(target), QByteArray("\"other\""));

        // A missing folder is not made: the system's reason, nothing written.
        user.clear();
        user.answerFile(path(QStringLiteral("missing/x.TXT")));
        QVERIFY(!THDEDIFile::SaveToDisk(box, text, {}, dir.path()));
        QVERIFY2(user.lastText().contains(QStringLiteral("No such file or directory")), qPrintable(user.lastText()));
        QCOMPARE(user.shown().last().icon, Seam::Icon::Error);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));

        // A name with ".." or no drive: the dialog starts at the data folder or the name as given.
        user.clear();
        box = QStringLiteral("C:\\DATA\\..\\x.TXT");
        THDEDIFile::SaveToDisk(box, text, {}, dir.path());
        QCOMPARE(user.shown().last().text, dir.path());
        box = target;
        THDEDIFile::SaveToDisk(box, text, {}, dir.path());
        QCOMPARE(user.shown().last().text, target);
    }

    // The write fails part-way (file size limit): the failure is said, the
    // earlier file stays byte for byte, no temporary file is left.
    void saveFailingPartWayKeepsTheEarlierFile()
    {
        // The earlier file has two lines with CR LF, so its survival can be checked byte for byte.
        const QString target = path(QStringLiteral("LAB123.TXT"));
        const QByteArray earlier("\"earlier\",\"file\"\r\n\"kept\"");
        writeBytes(target, earlier);
        QString text;
        // Each GoldenMicro1 line plus LF is roughly a hundred characters, so 400 of them far
        // exceed the 8192-byte limit set below.
        for (int i = 0; i < 400; ++i) text += GoldenMicro1 + u'\n';  // about 40 kB
        w->user->answerFile(target);
        w->user->answer(Seam::Button::Yes);
        QString box = target;

        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring
        // the signal makes the write fail with a "File too large" error instead.
        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 8192;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = THDEDIFile::SaveToDisk(box, text, {}, dir.path());
        // The old limit and signal handler are restored right after the save, before any check can
        // fail and return, so later tests write normally.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QVERIFY2(w->user->lastText().startsWith(QStringLiteral("Cannot write")), qPrintable(w->user->lastText()));
        QVERIFY2(w->user->lastText().contains(QStringLiteral("too large")), qPrintable(w->user->lastText()));
        QCOMPARE(readAll(target), earlier);
        // Only the target remains in the folder, hidden files included, so no partial or temporary
        // file was left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"LAB123.TXT"});
    }

    // ---- Print ------------------------------------------------------------------------------
    void print()
    {
        VELMORA_REQUIRE_CUPS();
        // LPDEST names the destination lp prints to. It is unset so the job goes to the test
        // server's default queue.
        qunsetenv("LPDEST");
        QVERIFY(THDEDIFile::PrintText(GoldenMicro1 + u'\n' + GoldenMicro2));
        QVERIFY(w->user->shown().isEmpty());
        // A queue that refuses the job: said, not ignored.
        qputenv("LPDEST", "velmora-closed");
        QVERIFY(!THDEDIFile::PrintText(GoldenMicro1));
        qunsetenv("LPDEST");
        QVERIFY2(w->user->lastText().contains(QStringLiteral("did not accept")), qPrintable(w->user->lastText()));
        QCOMPARE(w->user->shown().last().icon, Seam::Icon::Error);
    }

    // ---- the window ---------------------------------------------------------------------------
    // Process on "OSHD - EDI Report" in the reports window shows the EDI
    // window on the selection; Save to Disk writes the file.
    void windowFromReportsWindow()
    {
        goldenCustomers();
        goldenMicroLabs();
        // The window reads the global CertLabID, and DataRoot maps the proposed C: name under the
        // temporary folder.
        CertLabID = QStringLiteral("LAB123");
        // The first list entry is "OSHD - EDI Report", the one that setCurrentRow(0) picks below.
        w->listSetting(QStringLiteral("Reportlist"), {"OSHD - EDI Report=1", "OSHD - EDI Chem=2"});
        // The program's reports window and EDI window, as the Reports action shows them.
        TfrmReports &reports = *w->program->reports;
        TForm_HDEDIx &window = *w->program->ediWindow;
        // A fixed Today keeps the proposed name at LAB123-03152024 whatever day the test runs.
        window.Today = [] { return mar15; };
        window.DataRoot = dir.path();
        const QString target = path(QStringLiteral("LAB123-03152024.TXT"));
        QString text, box, caption;
        QList<int> progressMax;
        bool caretOnLastLine = false, noWrapFixedPitch = false;
        // The window runs modally. This callback stands in for the user while it is open: it reads
        // the text, the box, the progress bar and the editor's state, saves to the queued target
        // and closes.
        w->user->onModal([&](QDialog &d) {
            caption = d.windowTitle();
            d.show();  // as exec() does: the caption picks the pass
            text = window.RichEdit1->toPlainText();
            box = window.Edit_Filename->text();
            // The bar's maximum is the number of labs (2) and its value is back at 0 when the
            // window shows, matching the final (0, 2) step of microGolden.
            progressMax << reports.ProgressBar1->maximum() << reports.ProgressBar1->value();
            // The caret sits at the start of the second line, block 1 counting from 0, that is the
            // last record.
            caretOnLastLine = window.RichEdit1->textCursor().blockNumber() == 1
                              && window.RichEdit1->textCursor().atBlockStart();
            noWrapFixedPitch = window.RichEdit1->lineWrapMode() == QPlainTextEdit::NoWrap
                               && QFontInfo(window.RichEdit1->font()).fixedPitch();
            w->user->answerFile(target);
            QTest::mouseClick(window.BitBtn_SaveDisk, Qt::LeftButton);
            if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
                window.grab().save(shots + QStringLiteral("/edi-window-%1.png").arg(testsupport::engineName()));
            QTest::mouseClick(window.BitBtn_Close, Qt::LeftButton);
            return d.result();
        });
        reports.show();
        reports.cbReportList->setCurrentRow(0);
        // The two date fields take the criteria as typed text. Process then opens the selection
        // and the EDI window.
        QTest::keyClicks(reports.DBEdit1, QStringLiteral("3/1/2024"));
        QTest::keyClicks(reports.DBEdit2, QStringLiteral("3/31/2024"));
        QTest::mouseClick(reports.Button_Process, Qt::LeftButton);

        // The caption is the micro report's title, the one that picks the micro pass.
        QCOMPARE(caption, Rpt7OSHDEDI);
        QCOMPARE(text, GoldenMicro1 + u'\n' + GoldenMicro2);
        QCOMPARE(box, QStringLiteral("C:\\DATA\\LAB123-03152024.TXT"));
        QCOMPARE(progressMax, (QList<int>{2, 0}));
        QVERIFY(caretOnLastLine);
        QVERIFY(noWrapFixedPitch);
        QCOMPARE(readAll(target), (GoldenMicro1 + QStringLiteral("\r\n") + GoldenMicro2).toLatin1());
        QCOMPARE(window.Edit_Filename->text(), QDir::toNativeSeparators(target));
        // The last two lines of the reports window's progress memo count the labs and report
        // completion.
        QCOMPARE(reports.Memo_Progress->toPlainText().section(u'\n', -2),
                 QStringLiteral("Building Report 2 labs\nReport Complete"));
        // Closing the window closes the shared selection query. A busy depth of zero shows the
        // busy cursor was released as often as it was set.
        QVERIFY(!w->acct->Query_BuildInv->active());  // closed with the window
        QCOMPARE(w->user->busyDepth(), 0);
    }

    // The window after a micro pass over a morning's labs (a picture of it in $VELMORA_SHOTS).
    void windowPicture()
    {
        goldenCustomers();
        goldenMicroLabs();
        const char *places[] = {"Kitchen tap", "Well head", "Main St, hydrant 4", "School fountain", "Pump house",
                                "Reservoir outlet", "Clinic sink", "Fire station"};
        const char *types[] = {"Routine", "Routine", "Repeat", "Special", "Routine", "Confirmation", "Routine", "Triggered"};
        // Eight more labs, 24067-0010 to 0017, alternate ACME and BETA. Their dates step mar6,
        // mar7 and mar8 by i/3, only the third is Present, and every third has an N/A residual.
        for (int i = 0; i < 8; ++i)
            microLab(QStringLiteral("24067-00%1").arg(i + 10), i % 2 ? QStringLiteral("BETA") : QStringLiteral("ACME"),
                     {{"Date_collected", mar6.addDays(i / 3)}, {"Location", places[i]}, {"SourceID", "A"}},
                     {{"Type_of_sample", types[i]}, {"TC_Abs_Prs", i == 2 ? "Present" : "Absent"},
                      {"Fecal_Abs_Prs", "Absent"}, {"Prev_Lab", "24060-0007"}, {"Residual_CL2", i % 3 ? "0.8" : "N/A"},
                      {"Method", "EnzSub"}});
        selectMicro();
        CertLabID = QStringLiteral("LAB123");
        // The window is built directly on the micro selection. SetPass then show runs the pass
        // without the reports window.
        TForm_HDEDIx window(*w->acct);
        window.Today = [] { return mar15; };
        window.SetPass(TEdiPass::Labs);
        window.show();
        // The two golden labs plus the eight new ones give ten lines in the editor.
        QCOMPARE(window.RichEdit1->document()->blockCount(), 10);
        QCOMPARE(window.Edit_Filename->text(), QStringLiteral("C:\\DATA\\LAB123-03152024.TXT"));
        if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
            QVERIFY(window.grab().save(shots + QStringLiteral("/edi-window-labs-%1.png").arg(testsupport::engineName())));
        window.close();
    }

    // The chemistry pass keeps the box; no pass runs nothing; after a stop the
    // box shows the message, Save repeats it, Print stays.
    void passPicksTheRun()
    {
        goldenCustomers();
        chemLab(QStringLiteral("24066-0003"), QStringLiteral("ACME"), QStringLiteral("Pump house"),
                {{"LAB123", "1040", "EPA 300.0", "2.3", "mg/L"}});
        selectChem();
        TForm_HDEDIx window(*w->acct);
        window.DataRoot = dir.path();
        // Before any pass the box holds A:\email.rpt, which the chemistry pass leaves unchanged.
        QCOMPARE(window.Edit_Filename->text(), QStringLiteral("A:\\email.rpt"));
        window.SetPass(TEdiPass::Chemistry);
        window.FormShow();
        QCOMPARE(window.RichEdit1->toPlainText(), GoldenChemSample + u'\n' + GoldenChemResult);
        QCOMPARE(window.Edit_Filename->text(), QStringLiteral("A:\\email.rpt"));
        // An empty answer cancels the dialog. Only the dialog's start is checked, mapped under the
        // data root as <root>/a/email.rpt.
        w->user->answerFile({});
        window.BitBtn_SaveDiskClick();
        QCOMPARE(w->user->shown().last().text, dir.path() + QStringLiteral("/a/email.rpt"));

        // With no pass chosen, FormShow runs nothing and the chemistry text stays in the editor.
        window.SetPass(TEdiPass::None);
        window.FormShow();
        QCOMPARE(window.RichEdit1->toPlainText(), GoldenChemSample + u'\n' + GoldenChemResult);

        // A stop: the micro pass's box shows the message.
        w->customer(QStringLiteral("SHORT"), {}, {{"ID", "AB"}});
        microLab(QStringLiteral("24065-0013"), QStringLiteral("SHORT"), {}, {{"Type_of_sample", "Routine"}});
        selectMicro();
        w->user->clear();
        window.SetPass(TEdiPass::Labs);
        window.FormShow();
        // The stop reaches the global RunErr. The box shows the message instead of a file name,
        // and the editor is emptied.
        QCOMPARE(RunErr, QStringLiteral("SHORT has no Water System ID"));
        QCOMPARE(window.Edit_Filename->text(), RunErr);
        QCOMPARE(window.RichEdit1->toPlainText(), QString());
        window.BitBtn_SaveDiskClick();
        // The message appears twice: once from the pass and once again when Save is clicked. The
        // box keeps it and no file dialog opens.
        QCOMPARE(w->user->texts(), QStringList({RunErr, RunErr}));
        QCOMPARE(window.Edit_Filename->text(), RunErr);

        // An accreditation number that would leave the folder proposes no name.
        w->db().exec(QStringLiteral("DELETE FROM Labs WHERE LabNo = '24065-0013'"));
        selectMicro();
        // A number containing ".." would lead the name out of the folder. No name is proposed, the
        // box is left empty and UnsafeFileNamePart's message is shown.
        CertLabID = QStringLiteral("../LAB");
        w->user->clear();
        window.FormShow();
        QCOMPARE(RunErr, QString());
        QCOMPARE(window.Edit_Filename->text(), QString());
        QCOMPARE(w->user->texts(), QStringList{THDEDIFile::UnsafeFileNamePart(CertLabID)});

        // No labs: an empty text, and still the proposed name.
        CertLabID = QStringLiteral("LAB123");
        window.Today = [] { return mar15; };
        window.FormShow();
        QCOMPARE(window.RichEdit1->toPlainText(), QString());
        QCOMPARE(window.Edit_Filename->text(), QStringLiteral("C:\\DATA\\LAB123-03152024.TXT"));
    }
};

VELMORA_DB_TEST_MAIN(TestHDEDI)
#include "tst_hdedi.moc"
