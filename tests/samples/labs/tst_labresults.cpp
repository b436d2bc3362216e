// Result entry on both engines: residual chlorine and nitrate on the
// microbiology row, the split location, copying a chemistry line and pasting
// it, detection limits from the catalogue, the checks before a chemistry
// print, the analysis date and the removal of keyless rows.
#include "samples/labs/LabResults.h"
#include "tests/support/NewLabFixture.h"

using labfixture::order;

// Qt Test calls init before and cleanup after every test function, so each one starts with a fresh
// NewLabWorld and TLabResults and shares nothing with the others but the lab number.
class TestLabResults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void residualChlorineOnTheMicrobiologyRow();
    void nitrateTakesTheSetting();
    void locationEntrySplitsIntoTwoColumns();
    void pasteBeforeCopyChangesNothing();
    void pasteOneAndPasteAll_data();
    void pasteOneAndPasteAll();
    void copyBufferKeepsTheLastLine();
    void detectionLimitsFromTheCatalogue();
    void verifyLabDataSaysEveryFailure();
    void verifyLabDataRefusesAnUnknownColumn();
    void analysisDate_data();
    void analysisDate();
    void deleteBlankRecords();

private:
    // Holds the database and the lab window whose datasets the tests drive; results keeps
    // references into it, so this world must outlive results.
    std::unique_ptr<labfixture::NewLabWorld> w;
    std::unique_ptr<TLabResults> results;
    // Every row a test inserts or reads belongs to this lab number.
    const QString lab = QStringLiteral("20091107-001");

    void microLab(const QVariantMap &h2o = {});
    // A chemistry lab of five rows: code, method, qualifier by row.
    void chemLabOfFive();
    // Reads one LabsChem column of this lab in Test_Order order as strings, so a NULL cell reads
    // as an empty string; the expected lists below rely on that.
    QStringList column(const QString &name)
    {
        QStringList out;
        QSqlQuery q = w->db().exec(
            QStringLiteral("SELECT %1 FROM LabsChem WHERE LabNo = :n ORDER BY Test_Order").arg(name), {{"n", lab}});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

// results is built from references to the world's lab window and application, so the world has to
// exist first.
void TestLabResults::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    results = std::make_unique<TLabResults>(*w->lab, *w->appl);
}

void TestLabResults::cleanup()
{
    // results goes first because it refers into the world that the next line destroys.
    results.reset();
    w.reset();
}

// Inserts a microbiology lab header (TestType M) and its LabsH2o row, then shows the lab so
// Query_LabsH2o sits on that row.
void TestLabResults::microLab(const QVariantMap &h2o)
{
    w->insert("Labs", {{"LabNo", lab}, {"Customer_code", "ACME"}, {"TestType", "M"}});
    QVariantMap row = h2o;
    // insert replaces any LabNo or Customer_code the caller passed, so the row always belongs to
    // this lab and customer.
    row.insert("LabNo", lab);
    row.insert("Customer_code", "ACME");
    w->insert("LabsH2o", row);
    w->showLab(lab);
}

// Five rows T1 to T5 at orders 1 to 5. An empty method or qualifier is stored as NULL, which
// leaves row 4 with neither and row 2 with a method but no qualifier; the paste and verify tests
// depend on that pattern.
void TestLabResults::chemLabOfFive()
{
    w->chemLab(lab, "ACME", QDate(2009, 11, 6), "0930");
    const char *methods[] = {"EPA 200.8", "SM 4500", "EPA 300", "", "EPA 524"};
    const char *qualifiers[] = {"J", "", "B", "", "U"};
    for (int i = 0; i < 5; ++i)
        w->insert("LabsChem", {{"LabNo", lab},
                               {"Customer_code", "ACME"},
                               {"Test_Order", order(QByteArray::number(i + 1).constData())},
                               {"Test_code", QStringLiteral("T%1").arg(i + 1)},
                               {"Test_desc", QStringLiteral("Test %1").arg(i + 1)},
                               {"Method", methods[i][0] ? QVariant(methods[i]) : QVariant()},
                               {"Qualifier", qualifiers[i][0] ? QVariant(qualifiers[i]) : QVariant()}});
    // Only T1 gets a result, date, technician, LabID and certification, which makes it the line
    // the paste tests copy.
    w->db().exec("UPDATE LabsChem SET Results = '5.1', Test_Date = :d, Tech = 'AB', LabID = 'OR100001', "
                 "Certified = 'C1' WHERE LabNo = :n AND Test_code = 'T1'",
                 {{"d", QDate(2009, 11, 8)}, {"n", lab}});
    // Shown after the direct SQL so the lab window's datasets read the updated rows.
    w->showLab(lab);
}

void TestLabResults::residualChlorineOnTheMicrobiologyRow()
{
    microLab({{"Residual_CL2", "N/A"}});
    data::Dataset &h2o = *w->lab->Query_LabsH2o;
    data::Field &cl2 = h2o["Residual_CL2"];

    // Not being written: nothing happens.
    QCOMPARE(results->EditResidual_CL2Change("X"), QString("X"));
    // With the dataset in browse state, the handler returns the text unchanged and gives no
    // message.
    QVERIFY(w->messages().isEmpty());

    h2o.edit();
    // Once the dataset is in edit, a refused letter clears both the returned text and the field.
    QCOMPARE(results->EditResidual_CL2Change("X"), QString());
    QCOMPARE(cl2.asString(), QString());
    // Lower-case nd is expanded and written to the field; the next check shows that only the X
    // refusal produced a message.
    QCOMPARE(results->EditResidual_CL2Change("nd"), QString("ND@0.1"));
    QCOMPARE(cl2.asString(), QString("ND@0.1"));
    QCOMPARE(w->messages(), QStringList{"Only N/A and numeric results allowed"});

    // Leaving: a number in its normal form, 150 kept although the typing warned.
    for (const auto &[typed, stored] : {std::pair{"0.2", "00.20"}, std::pair{"150", "150.00"}, std::pair{"N/A", "N/A"}}) {
        // Each pass sets the text and then leaves the box: 0.2 becomes 00.20, and 150 becomes
        // 150.00 even though typing it warned about values above 100.
        cl2.setAsString(typed);
        results->EditResidual_CL2Exit();
        QCOMPARE(cl2.asString(), QString(stored));
    }
    // An unrecognised value is left in the field, and the user is told which forms are accepted.
    cl2.setAsString("?");
    results->EditResidual_CL2Exit();
    QCOMPARE(cl2.asString(), QString("?"));
    QCOMPARE(w->user->lastText(), QString("Invalid input - N/A or xx.xx"));

    // Nothing is posted by these handlers.
    QVERIFY(h2o.inWriteState());
    // The stored row still holds the N/A it was inserted with, because nothing was posted.
    QCOMPARE(w->value("SELECT Residual_CL2 FROM LabsH2o WHERE LabNo = :n", {{"n", lab}}).toString(), QString("N/A"));

    // A stored row in browse state is put into edit when its value takes the normal form.
    cl2.setAsString("5");
    // After the post the dataset is in browse, so leaving the box with 5 has to put it back into
    // edit to write 05.00.
    h2o.post();
    results->EditResidual_CL2Exit();
    QVERIFY(h2o.inWriteState());
    QCOMPARE(cl2.asString(), QString("05.00"));
}

// The nitrate default comes from settings, so ReadSettings runs before the lab is shown and the
// handler is used.
void TestLabResults::nitrateTakesTheSetting()
{
    w->setting("NitrateDefault", "<0.5 mgL");
    results->ReadSettings();
    microLab({{"Nitrate", "ND"}});
    // The row was inserted with exactly ND, which is replaced by the text of the setting.
    results->EditNitrateExit();
    QCOMPARE((*w->lab->Query_LabsH2o)["Nitrate"].asString(), QString("<0.5 mgL"));

    // Posting and then editing again returns the dataset to a writable state so that a new value
    // can be typed.
    w->lab->Query_LabsH2o->post();
    (*w->lab->Query_LabsH2o).edit();
    (*w->lab->Query_LabsH2o)["Nitrate"].setAsString("nd");
    // Only upper-case ND is replaced; nd is left as it was typed.
    results->EditNitrateExit();
    QCOMPARE((*w->lab->Query_LabsH2o)["Nitrate"].asString(), QString("nd"));
}

void TestLabResults::locationEntrySplitsIntoTwoColumns()
{
    w->chemLab(lab, "ACME", {}, {});
    w->showLab(lab);
    // An empty location returns false and does not put the lab row into edit.
    QVERIFY(!results->edLocationExit(QString()));
    QVERIFY(!w->lab->Query_Lab->inWriteState());

    const QString typed = QStringLiteral("Well house by the north gate, kitchen faucets");
    // 45 characters: the first 20 go to Location and the remaining 25 to Location2.
    QCOMPARE(typed.size(), 45);
    QVERIFY(results->edLocationExit(typed));
    // The post stores the edited lab row so that labColumn can read it from the database.
    w->lab->Query_Lab->post();
    QCOMPARE(w->labColumn(lab, "Location").toString(), typed.left(20));
    QCOMPARE(w->labColumn(lab, "Location2").toString(), typed.mid(20));
}

// Neither paste runs without a copied line: each gives the same message, and the Method column
// stays as it was.
void TestLabResults::pasteBeforeCopyChangesNothing()
{
    chemLabOfFive();
    const QStringList before = column("Method");
    results->PasteOne();
    results->PasteAll(TLabResults::Paste::Method);
    QCOMPARE(w->messages(), (QStringList{"Please copy result line before pasteing", "Please copy result line before pasteing"}));
    QCOMPARE(column("Method"), before);
}

void TestLabResults::pasteOneAndPasteAll_data()
{
    // from is the record number moved to after row 1 was copied; a kind of -1 is Paste One, and
    // any other value is a TLabResults::Paste cast to int; after is the column in Test_Order
    // order.
    QTest::addColumn<int>("from");  // row the paste starts on (1-based)
    QTest::addColumn<int>("kind");  // -1: Paste One
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<QStringList>("after");

    const QString m1 = "EPA 200.8";
    QTest::newRow("Paste One: results into row 2") << 2 << -1 << "Results" << QStringList{"5.1", "5.1", "", "", ""};
    QTest::newRow("Paste One: the technician too") << 2 << -1 << "Tech" << QStringList{"AB", "AB", "", "", ""};
    // From row 3, only rows with a method are written: rows 3 and 5 take row 1's method, row 4 has
    // none, and row 2 lies before the start.
    QTest::newRow("All - Method from row 3: rows with a method") << 3 << int(TLabResults::Paste::Method) << "Method"
                                                                  << QStringList{m1, "SM 4500", m1, "", m1};
    // Results pasted from row 2: rows 2, 3 and 5 have methods and take 5.1, while row 4 stays
    // empty.
    QTest::newRow("All -Down: results of rows with a method") << 2 << int(TLabResults::Paste::Results) << "Results"
                                                               << QStringList{"5.1", "5.1", "5.1", "", "5.1"};
    // The LabID paste is checked through Certified: from row 4, row 4, which has no method, stays
    // empty and only row 5 takes C1.
    QTest::newRow("All - LabID from row 4") << 4 << int(TLabResults::Paste::LabID) << "Certified"
                                            << QStringList{"C1", "", "", "", "C1"};
    // The qualifier goes only to rows that already hold one, rows 3 and 5; row 2 has none and
    // stays empty.
    QTest::newRow("All - Qualifier: rows that have one") << 2 << int(TLabResults::Paste::Qualifier) << "Qualifier"
                                                         << QStringList{"J", "", "J", "", "J"};
}

void TestLabResults::pasteOneAndPasteAll()
{
    QFETCH(int, from);
    QFETCH(int, kind);
    QFETCH(QString, columnName);
    QFETCH(QStringList, after);
    chemLabOfFive();
    data::Dataset &chem = *w->lab->Query_LabChem;
    // Row 1, T1, is the only line with results, so it is the one copied in every case.
    chem.first();
    results->CopyChem();
    // setRecNo is 1-based, matching the from column.
    chem.setRecNo(from);
    if (kind < 0) results->PasteOne();
    else results->PasteAll(TLabResults::Paste(kind));
    // Every paste leaves the chem dataset posted and gives no message.
    QVERIFY(!chem.inWriteState());
    QCOMPARE(column(columnName), after);
    QVERIFY(w->messages().isEmpty());
}

void TestLabResults::copyBufferKeepsTheLastLine()
{
    chemLabOfFive();
    data::Dataset &chem = *w->lab->Query_LabChem;
    chem.first();
    results->CopyChem();
    chem.setRecNo(3);
    // A second copy replaces the buffer rather than adding to it, leaving one record, T3.
    results->CopyChem();
    QVERIFY(results->tblCopyChem_());
    QCOMPARE(results->tblCopyChem_()->recordCount(), 1);
    QCOMPARE((*results->tblCopyChem_())["Test_code"].asString(), QString("T3"));
    // Locate closes the buffer: a paste then asks for a copy first.
    results->CloseCopyBuffer();
    // Once the buffer is closed, a paste behaves as if nothing had been copied.
    results->PasteOne();
    QCOMPARE(w->user->lastText(), QString("Please copy result line before pasteing"));
}

void TestLabResults::detectionLimitsFromTheCatalogue()
{
    chemLabOfFive();
    // T1 to T3 carry catalogue limits, T4 has none, and T5 is left out of Tests.
    w->insert("Tests", {{"Test_Code", "T1"}, {"Test_Desc", "Test 1"}, {"TestsDetLimit", "0.1"}});
    w->insert("Tests", {{"Test_Code", "T2"}, {"Test_Desc", "Test 2"}, {"TestsDetLimit", "0.2"}});
    w->insert("Tests", {{"Test_Code", "T3"}, {"Test_Desc", "Test 3"}, {"TestsDetLimit", "0.3"}});
    w->insert("Tests", {{"Test_Code", "T4"}, {"Test_Desc", "Test 4"}});
    // T1: the first membership by group code; T2: an empty membership falls back to the test.
    w->insert("testsub", {{"Test_Code", "G2"}, {"Sub_Code", "T1"}, {"Test_order", 1}, {"TestsDetLimit", "0.07"}});
    w->insert("testsub", {{"Test_Code", "G1"}, {"Sub_Code", "T1"}, {"Test_order", 2}, {"TestsDetLimit", "0.05"}});
    w->insert("testsub", {{"Test_Code", "G1"}, {"Sub_Code", "T2"}, {"Test_order", 1}});
    // Every row starts as old, so a row the lookup skips is easy to spot.
    w->db().exec("UPDATE LabsChem SET DetLimit = 'old' WHERE LabNo = :n", {{"n", lab}});
    w->showLab(lab);
    results->GetDetectionLimits();
    // T4 has no limit, T5 is not in the catalogue: both keep theirs.
    QCOMPARE(column("DetLimit"), (QStringList{"0.05", "0.2", "0.3", "old", "old"}));
    // The limits are posted, and the dataset is back in browse.
    QVERIFY(!w->lab->Query_LabChem->inWriteState());
}

void TestLabResults::verifyLabDataSaysEveryFailure()
{
    // The empty entry in the list gives no message, and Col_by is filled below, so only Tech and
    // Po are named.
    w->list("RequiredFieldsLabBeforePrint", {"Tech", "Po", "", "Col_by"});
    results->ReadSettings();
    chemLabOfFive();
    w->db().exec("UPDATE Labs SET Col_by = 'JS' WHERE LabNo = :n", {{"n", lab}});
    // Rows 1 and 5 have dates; row 3 has a method and none.
    w->db().exec("UPDATE LabsChem SET Test_Date = :d WHERE LabNo = :n AND Test_code IN ('T2', 'T5')",
                 {{"d", QDate(2009, 11, 9)}, {"n", lab}});
    // Shown again so the datasets read the direct updates.
    w->showLab(lab);
    QDate last;
    // With T1, T2 and T5 dated, T3 is the only row with a method and no date; row 4 has no method
    // and needs no result.
    QVERIFY(!results->VerifyLabData(last));
    QCOMPARE(w->messages(), (QStringList{"Tech - is a Required before Printing.  It must have a value.",
                                         "Po - is a Required before Printing.  It must have a value.",
                                         "Not all lab results are reported / Test 3\nIf an analyte has a method it must have results"}));
    // last is the date of the last row, T5's 2009-11-09, not the latest date across all rows.
    QCOMPARE(last, QDate(2009, 11, 9));
    // The check leaves the chemistry data source switched on.
    QVERIFY(w->lab->DataSource_LabChem->enabled());

    // All there: true, and the last row's date.
    w->user->clear();
    w->db().exec("UPDATE Labs SET Tech = 'AB', Po = '77' WHERE LabNo = :n", {{"n", lab}});
    w->db().exec("UPDATE LabsChem SET Test_Date = :d WHERE LabNo = :n AND Test_code = 'T3'",
                 {{"d", QDate(2009, 11, 10)}, {"n", lab}});
    // T3 now has a date, and T5 loses both its date and its method, so it no longer needs results.
    w->db().exec("UPDATE LabsChem SET Test_Date = NULL WHERE LabNo = :n AND Test_code = 'T5'", {{"n", lab}});
    w->db().exec("UPDATE LabsChem SET Method = NULL WHERE LabNo = :n AND Test_code = 'T5'", {{"n", lab}});
    w->showLab(lab);
    QVERIFY(results->VerifyLabData(last));
    QVERIFY(w->messages().isEmpty());
    QVERIFY(!last.isValid());  // the last row has no date
}

void TestLabResults::verifyLabDataRefusesAnUnknownColumn()
{
    // Only the second entry is not a column; the lab is made with Tech set so that the first entry
    // passes.
    w->list("RequiredFieldsLabBeforePrint", {"Tech", "Tech; DROP TABLE Labs"});
    results->ReadSettings();
    w->chemLab(lab, "ACME", {}, {}, {{"Tech", "AB"}});
    w->showLab(lab);
    QDate last;
    // The whole check fails on a setting that names no column, with one message that quotes the
    // entry.
    QVERIFY(!results->VerifyLabData(last));
    QCOMPARE(w->messages(), QStringList{"Setting RequiredFieldsLabBeforePrint names \"Tech; DROP TABLE Labs\", which is "
                                        "not a column of Labs. Correct the setting."});
    // Labs still holds its single row after the check.
    QCOMPARE(w->value("SELECT COUNT(*) FROM Labs").toInt(), 1);
}

void TestLabResults::analysisDate_data()
{
    // stored is the date already on the lab, given is the date passed in, and after is what the
    // database holds once the lab is saved.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QDate>("given");
    QTest::addColumn<QDate>("after");
    const QDate d(2009, 11, 9), before(2009, 11, 1);
    QTest::newRow("chemistry without a date") << "C" << QDate() << d << d;
    // With no date given, there is nothing to write.
    QTest::newRow("chemistry, no last test date") << "C" << QDate() << QDate() << QDate();
    QTest::newRow("chemistry with a date keeps it") << "C" << before << d << before;
    // A microbiology lab never takes an analysis date.
    QTest::newRow("microbiology never") << "M" << QDate() << d << QDate();
}

void TestLabResults::analysisDate()
{
    QFETCH(QString, type);
    QFETCH(QDate, stored);
    QFETCH(QDate, given);
    QFETCH(QDate, after);
    // An invalid stored date is written as NULL.
    w->insert("Labs", {{"LabNo", lab}, {"TestType", type}, {"Date_analysis", stored.isValid() ? QVariant(stored) : QVariant()}});
    w->showLab(lab);
    results->DoAnalysisDate(given);
    // Saved before reading back, since labColumn reads the database.
    w->lab->LabPostChanges();
    QCOMPARE(w->labColumn(lab, "Date_analysis").toDate(), after);
}

void TestLabResults::deleteBlankRecords()
{
    // Three rows: one with neither key, one with a customer but no lab, and one with a lab but no
    // customer.
    w->insert("LabsChem", {{"Test_code", "T1"}});
    w->insert("LabsChem", {{"Customer_code", "ACME"}, {"Test_code", "T2"}});
    w->insert("LabsChem", {{"LabNo", lab}, {"Test_code", "T3"}});
    // With two columns, a row is deleted only when both are NULL: that removes the first row and
    // leaves 2.
    results->DeleteBlankRec("LabsChem", "customer_code", "labno");
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem").toInt(), 2);
    // With labno alone, the customer-only row is deleted too, leaving only the lab-only row.
    results->DeleteBlankRec("LabsChem", "labno");
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem").toInt(), 1);

    // Names that are no column or table, here with SQL text appended, throw UnknownName before
    // anything is deleted, as the unchanged count of 1 shows.
    for (const auto &[table, col] : {std::pair{"LabsChem", "labno IS NULL OR 1=1 --"}, std::pair{"LabsChem; --", "labno"}}) {
        try {
            results->DeleteBlankRec(table, col);
            // Reached only if the call did not throw.
            QFAIL("an unknown name was used");
        } catch (const data::DbError &e) {
            QCOMPARE(e.kind(), data::ErrorKind::UnknownName);
        }
    }
    QCOMPARE(w->value("SELECT COUNT(*) FROM LabsChem").toInt(), 1);
}

VELMORA_DB_TEST_MAIN(TestLabResults)
#include "tst_labresults.moc"
