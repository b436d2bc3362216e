// What the lab report templates work out from a lab's values.
#include "reporting/templates/LabReport.h"

#include <QTest>

using namespace labreport;

// Data-driven tests of the labreport helpers. Each _data slot fills rows, and the matching slot
// fetches a row, calls one helper and compares.
class TestLabReport : public QObject {
    Q_OBJECT
private slots:
    void prevLabDate_data()
    {
        QTest::addColumn<QString>("prevLab");
        QTest::addColumn<QString>("shown");
        // The first eight characters are read as year, month and day and printed as
        // month/day/year.
        QTest::newRow("date prefix") << "20240315-001" << "03/15/2024";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("year only") << "2024" << "";
        // Seven characters are too short for a date prefix.
        QTest::newRow("seven characters") << "2024031" << "";
        // A year followed by a day of the year isn't read as a date.
        QTest::newRow("day of year prefix") << "2024075-003" << "";
        // A day the calendar doesn't have gives an empty text rather than a rolled-over date.
        QTest::newRow("no such day") << "20240230-001" << "";
        QTest::newRow("month 13") << "20241315-001" << "";
        QTest::newRow("letters") << "ABCD0315-001" << "";
        // The leap day is valid in that year, and eight digits with no suffix are enough.
        QTest::newRow("leap day") << "20240229" << "02/29/2024";
        // Full-width digits aren't taken as a date.
        QTest::newRow("full width digits") << QString::fromUtf8("２０２４０３１５") << "";
    }
    void prevLabDate()
    {
        QFETCH(QString, prevLab);
        QFETCH(QString, shown);
        QCOMPARE(PrevLabDate(prevLab), shown);
    }

    void methodChecks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("colilert");
        QTest::addColumn<bool>("colisure");
        QTest::addColumn<bool>("colilert18");
        // A method holding both codes checks both boxes; C18 adds the 18-hour box to Colilert.
        QTest::newRow("CL") << "CL" << true << false << false;
        QTest::newRow("CL C18") << "CL C18" << true << false << true;
        // Matching is case-sensitive, so lower-case codes check nothing.
        QTest::newRow("lower case") << "cl" << false << false << false;
        QTest::newRow("CS") << "CS" << false << true << false;
        QTest::newRow("C18 alone") << "C18" << false << false << true;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void methodChecks()
    {
        QFETCH(QString, method);
        const MethodBoxes b = MethodChecks(method);
        QTEST(b.colilert, "colilert");
        QTEST(b.colisure, "colisure");
        QTEST(b.colilert18, "colilert18");
    }

    void yesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("yes");
        // Accepted yes forms, in either case, for words and single letters.
        for (const char *t : {"Yes", "yes", "Y", "True", "t"}) QTest::newRow(t) << QString::fromLatin1(t) << true;
        // A leading blank or the digit 1 doesn't count as yes.
        for (const char *t : {"No", "", "n", "False", " Yes", "1"}) QTest::newRow(t) << QString::fromLatin1(t) << false;
    }
    void yesText()
    {
        QFETCH(QString, text);
        QTEST(YesText(text), "yes");
    }

    void splitNd_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("otherwise");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("limit");
        // A result starting "ND@" splits into "ND" and the text after the @, which becomes the
        // limit.
        QTest::newRow("ND@ limit") << "ND@0.5" << "" << "ND" << "0.5";
        QTest::newRow("ND@ two digits") << "ND@10" << "0.2" << "ND" << "10";
        // With "ND@" and nothing after it, the limit is empty and the given otherwise value is
        // ignored.
        QTest::newRow("ND@ nothing after") << "ND@" << "x" << "ND" << "";
        // A plain result keeps its text and takes the otherwise value as its limit.
        QTest::newRow("plain result") << "1.25" << "0.2" << "1.25" << "0.2";
        QTest::newRow("ND without @") << "ND" << "" << "ND" << "";
        // The prefix test is case-sensitive: "nd@5" stays whole.
        QTest::newRow("lower case nd@") << "nd@5" << "" << "nd@5" << "";
        // The limit is cut to its first 20 characters: a 24-digit tail keeps digits 1 to 20.
        QTest::newRow("long limit cut") << "ND@123456789012345678901234" << "" << "ND"
                                        << "12345678901234567890";
    }
    void splitNd()
    {
        QFETCH(QString, results);
        QFETCH(QString, otherwise);
        const SplitResult r = SplitNd(results, otherwise);
        QTEST(r.result, "result");
        QTEST(r.limit, "limit");
    }

    // The limit comes back without its surrounding @ signs.
    void detLimit() { QCOMPARE(DetLimit(QStringLiteral("@0.5@")), QStringLiteral("0.5")); }

    void source_data()
    {
        QTest::addColumn<QString>("labSource");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("waterSystem");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        // A lab source wins: its id and the customer source name are used, and the water-system
        // text is ignored.
        QTest::newRow("lab source") << "SRC01" << "Deep Well 2" << "WELL01/North Well" << "SRC01" << "Deep Well 2";
        // With no lab source, the water-system text splits at the slash into id and name.
        QTest::newRow("water system with slash") << "" << "Deep Well 2" << "WELL01/North Well" << "WELL01" << "North Well";
        // Only the first slash splits, so later slashes stay in the name.
        QTest::newRow("first slash only") << "" << "" << "A/B/C" << "A" << "B/C";
        // Water-system text without a slash gives both labels empty.
        QTest::newRow("no slash") << "" << "Deep Well 2" << "WELL01 North Well" << "" << "";
        QTest::newRow("nothing") << "" << "" << "" << "" << "";
    }
    void source()
    {
        QFETCH(QString, labSource);
        QFETCH(QString, sourceName);
        QFETCH(QString, waterSystem);
        const SourceLabels s = Source(labSource, sourceName, waterSystem);
        QTEST(s.id, "id");
        QTEST(s.name, "name");
    }

    void micro2Footer_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        const QStringList three{"Line one", "Line two", "Line three"};
        // List lines are joined by newlines, and a blank line separates them from a non-empty
        // memo.
        QTest::newRow("3 lines and memo") << three << "Lab note" << "Line one\nLine two\nLine three\n\nLab note";
        QTest::newRow("3 lines") << three << "" << "Line one\nLine two\nLine three";
        QTest::newRow("memo only") << QStringList() << "Lab note" << "Lab note";
        QTest::newRow("nothing") << QStringList() << "" << "";
    }
    void micro2Footer()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, memo);
        QTEST(Micro2Footer(list, memo), "text");
    }

    void receiptSampleType_data()
    {
        QTest::addColumn<QString>("testType");
        QTest::addColumn<QString>("text");
        // Only an upper-case "M" is microbiology; anything else, even "m" or empty, prints as
        // chemical.
        QTest::newRow("M") << "M" << "MicroBiological Test";
        QTest::newRow("C") << "C" << "Chemical Test";
        QTest::newRow("m") << "m" << "Chemical Test";
        QTest::newRow("empty") << "" << "Chemical Test";
    }
    void receiptSampleType()
    {
        QFETCH(QString, testType);
        QTEST(ReceiptSampleType(testType), "text");
    }

    // The two location parts are joined with no separator.
    void location() { QCOMPARE(Location(QStringLiteral("North"), QStringLiteral("Tap 2")), QStringLiteral("NorthTap 2")); }
};

QTEST_GUILESS_MAIN(TestLabReport)
#include "tst_labreport.moc"
